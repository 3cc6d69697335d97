// The unattended workers' reading of their web-API replies and the item pictures' file names.
#include "presence/tht_presence_workers.h"

#include "base/mos_unicode.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

Text U(const std::string& s)
{
    Text out;
    MOS_StringT_SetFromUTF8(out, s.data(), int32_t(s.size()));
    return out;
}
} // namespace

TEST(PresenceTours, RoomSearchReplies)
{
    struct Case
    {
        const char* what;
        std::string body;
        bool found;
        int32_t id;
        const char* name;
        const char* owner;
    } cases[] = {
        {"room", R"({"error":false,"msg":{"res":[{"id":31,"name":"Room","owner_name":"Owner"},{"id":5}]}})", true,
         31, "Room", "Owner"},
        {"boolean id", R"({"error":0,"msg":{"res":[{"id":true}]}})", true, 1, "", ""},
        {"empty res", R"({"error":false,"msg":{"res":[]}})", false, 0, "", ""},
        {"no res", R"({"error":false,"msg":{}})", false, 0, "", ""},
        {"id 0", R"({"error":false,"msg":{"res":[{"id":0,"name":"x"}]}})", false, 0, "", ""},
        {"id as text", R"({"error":false,"msg":{"res":[{"id":"31"}]}})", false, 0, "", ""},
        {"id missing", R"({"error":false,"msg":{"res":[{"name":"x"}]}})", false, 0, "", ""},
        {"huge id", R"({"error":false,"msg":{"res":[{"id":99999999999}]}})", false, 0, "", ""},
        {"real id", R"({"error":false,"msg":{"res":[{"id":1e300}]}})", false, 0, "", ""},
        {"error reply", R"({"error":true,"msg":{"reason":"nope","res":[{"id":31}]}})", false, 0, "", ""},
        {"broken", R"({"error":false,"msg":{"res":[{"id":31})", false, 0, "", ""},
        {"name not text", R"({"error":false,"msg":{"res":[{"id":7,"name":5,"owner_name":null}]}})", true, 7, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        THT_SpectatorMode::Room room;
        EXPECT_EQ(THT_SpectatorMode::SpectatorMode_ReadRoom(U(c.body), room), c.found);
        EXPECT_EQ(room.id, c.id);
        EXPECT_EQ(Narrow(room.name), c.name);
        EXPECT_EQ(Narrow(room.ownerName), c.owner);
    }
}

TEST(PresenceTours, TemplateSearchReplies)
{
    std::vector<int64_t> ids;
    EXPECT_TRUE(THT_ItemProcessing::ItemProcessing_ReadTemplates(
        U(R"({"error":false,"msg":{"templates":[{"id":4711},{"id":-5},{"id":true},{"id":"9"},{},3,{"id":1e40}]}})"),
        ids));
    EXPECT_EQ(ids, (std::vector<int64_t>{4711, -5, 1, 0, 0, 0, 0}));
    for (const char* body : {R"({"error":false,"msg":{}})", R"({"error":false,"msg":{"templates":{}}})",
                             R"({"error":true,"msg":{"templates":[{"id":1}]}})", "not json"})
    {
        SCOPED_TRACE(body);
        EXPECT_FALSE(THT_ItemProcessing::ItemProcessing_ReadTemplates(U(body), ids));
        EXPECT_TRUE(ids.empty());
    }
    // Thousands of templates are read in order.
    std::string many = R"({"error":false,"msg":{"templates":[)";
    for (int i = 0; i < 5000; ++i) many += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
    many += "]}}";
    ASSERT_TRUE(THT_ItemProcessing::ItemProcessing_ReadTemplates(U(many), ids));
    ASSERT_EQ(ids.size(), 5000u);
    EXPECT_EQ(ids.back(), 4999);
}

TEST(PresenceTours, PictureFileNames)
{
    EXPECT_EQ(Narrow(THT_ItemProcessing::ItemProcessing_GetFileName(U("pics\\picture\\"), 4711)),
              "pics\\picture\\item4711.png");
    EXPECT_EQ(Narrow(THT_ItemProcessing::ItemProcessing_GetFileName(Text(), -5)), "item-5.png");
}
