// The unattended workers' reading of their web-API replies and the item pictures' file names, and
// the spectator-mode tour run by its real worker on the presence client over the in-memory line
// transport, with a manual application clock for its pauses and countdowns.
#include "presence/presence_world.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/tht_presence_workers.h"

#include "asset/sga_asset_services.h"
#include "base/mos_unicode.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "platform/thread_test_util.h"
#include "protocol/connection_test_support.h"
#include "support/narrow.h"
#include "support/presence_roles_stand_ins.h"
#include "support/protocol_test_server.h"

#include <deque>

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

namespace
{
// The window titles the countdown posts (from the worker, under the application lock).
std::vector<std::string>& TourTitles()
{
    static std::vector<std::string> titles;
    return titles;
}
void TourPostTitle(const Text& title)
{
    TourTitles().push_back(Narrow(title));
}

class TourWorkers : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        m_Client = std::make_unique<Queued<SGP_PresenceController>>(
            [](const Text&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); });
        Factory()->m_Live.ListDLL_AppendNode(&m_Client->m_ListLink);
        m_Client->Presence_SetupDataTree();
        TST_GetPresenceHost().sceneRequestReceived = [this](const Text& text, int32_t roomId)
        { m_Requests.push_back("scene '" + Narrow(text) + "' " + std::to_string(roomId)); };
        TourTitles().clear();
        SGA_GetAssetServices().commandLine = &m_CommandLine;
        OS_EnterApplicationLock();
    }
    void TearDown() override
    {
        m_Client->m_SpectatorModeThread.Thread_Cancel();
        m_Client->m_SpectatorModeThread.Thread_WaitForEnd();
        m_Client->m_ItemProcessingThread.Thread_Cancel();
        m_Client->m_ItemProcessingThread.Thread_WaitForEnd();
        OS_LeaveApplicationLock();
        DAB_Node* node = m_Client.get();
        Factory()->Factory_DeleteNode(&node, 1, 0);
        Frame();
        m_Client.reset();
        TST_ClearPresenceStandIns();
        SGA_GetAssetServices().commandLine = nullptr;
        PresenceWorld::TearDown();
    }
    template <class F> static bool YieldUntil(F condition)
    {
        return WaitUntil(
            [&]
            {
                OS_YieldApplicationLock();
                return condition();
            });
    }
    // The next queued api call of the client, the clock moving a tenth of a second per look: its
    // words ("api", id, name, body, flag). The seconds it took go to waited.
    std::vector<std::string> NextCall(double* waited = nullptr)
    {
        double seconds = 0.0;
        YieldUntil(
            [&]
            {
                for (const std::string& line : m_Client->Queue_Take())
                    if (line.rfind("api ", 0) == 0) m_Calls.push_back(prototest::Words(line));
                if (m_Calls.empty() && m_Clock.AdvanceAfterRead(0.1)) seconds += 0.1;
                return !m_Calls.empty();
            });
        if (waited) *waited = seconds;
        if (m_Calls.empty()) return {};
        std::vector<std::string> words = std::move(m_Calls.front());
        m_Calls.pop_front();
        return words;
    }
    void Reply(const std::vector<std::string>& call, const std::string& body)
    {
        m_Client->ProcessMessage(W(prototest::ProtocolTestServer::apiLine(
            std::strtoull(call[1].c_str(), nullptr, 10), call[2], nlohmann::json::parse(body),
            call.size() > 4 ? call[4] : std::string())));
    }

    std::unique_ptr<OS_Windows> m_Os = OS_GetInstance() ? nullptr : std::make_unique<OS_Windows>();
    ManualClock m_Clock;
    OS_CommandLine m_CommandLine;
    std::unique_ptr<Queued<SGP_PresenceController>> m_Client;
    std::vector<std::string> m_Requests;
    std::deque<std::vector<std::string>> m_Calls;
};
} // namespace

TEST_F(TourWorkers, SpectatorModeWaitsForTheLoginSearchesAndCountsEachRoomDown)
{
    THT_SpectatorMode& tour = m_Client->m_SpectatorModeThread;
    tour.m_CountdownLength = 3;
    tour.m_PostTitle = &TourPostTitle;
    ASSERT_EQ(tour.Thread_StartJob("spectatormode_thread"), 1);
    // Not connected: no search, however long.
    m_Clock.Advance(30.0);
    for (int i = 0; i < 50; ++i) OS_YieldApplicationLock();
    EXPECT_TRUE(m_Client->Queue_Take().empty());

    m_Client->Marshaler_Connect(Text(u"presence.test"), Text(u"1864"), 0);
    m_Client->m_LoggedIn = 1;
    // The first search after a 10-second pause (and at most one second of polling).
    double waited = 0.0;
    std::vector<std::string> call = NextCall(&waited);
    ASSERT_GE(call.size(), 4u);
    EXPECT_GE(waited, 9.9);
    EXPECT_LE(waited, 11.5);
    EXPECT_EQ(call[2], "scene_search");
    EXPECT_EQ(prototest::Unquote(call[3]), R"({"filter" : "active", "random_room" : 1})");

    // An empty result: another 10-second pause, then a new search.
    Reply(call, R"({"error":false,"msg":{"res":[]}})");
    call = NextCall(&waited);
    ASSERT_GE(call.size(), 4u);
    EXPECT_GE(waited, 9.9);
    EXPECT_LE(waited, 10.5) << "the reply was taken, no time-out";
    EXPECT_EQ(call[2], "scene_search");
    EXPECT_TRUE(m_Requests.empty());

    // A room: the request and its countdown, then at once the next search.
    Reply(call, R"({"error":false,"msg":{"res":[{"id":45,"name":"Room","owner_name":"Owner"}]}})");
    ASSERT_TRUE(YieldUntil([&] { return TourTitles().size() == 1; }));
    EXPECT_EQ(m_Requests, (std::vector<std::string>{"scene '' 45"}));
    for (size_t shown = 2; shown <= 3; ++shown)
    {
        m_Clock.Advance(1.0);
        ASSERT_TRUE(YieldUntil([&] { return TourTitles().size() == shown; }));
    }
    m_Clock.Advance(1.0);
    call = NextCall(&waited);
    EXPECT_LT(waited, 1.0) << "the next search follows the countdown at once";
    ASSERT_GE(call.size(), 4u);
    EXPECT_EQ(call[2], "scene_search");
    EXPECT_EQ(TourTitles(), (std::vector<std::string>{"Room by Owner - 3", "Room by Owner - 2", "Room by Owner - 1"}));
}

TEST_F(TourWorkers, ItemPicturesEquipEachTemplateAndIdleAfterTheLast)
{
    THT_ItemProcessing& items = m_Client->m_ItemProcessingThread;
    items.m_PictureFolder = Text(u"pictures\\");
    m_Client->Marshaler_Connect(Text(u"presence.test"), Text(u"1864"), 0);
    m_Client->m_LoggedIn = 1;
    ASSERT_EQ(items.Thread_StartJob("itemprocessing_thread"), 1);
    double waited = 0.0;
    std::vector<std::string> call = NextCall(&waited);
    ASSERT_GE(call.size(), 4u);
    EXPECT_GE(waited, 1.9) << "after a 2-second pause";
    EXPECT_EQ(call[2], "itemtemplatesearch");
    EXPECT_EQ(prototest::Unquote(call[3]), R"({"slot" : "chest"})");
    // Without the screenshot applet no attachment is waited for: each template is equipped in turn.
    Reply(call, R"({"error":false,"msg":{"templates":[{"id":4711},{"id":-5}]}})");
    for (const char* body : {R"({"template_id": 4711})", R"({"template_id": -5})"})
    {
        call = NextCall();
        ASSERT_GE(call.size(), 4u);
        EXPECT_EQ(call[2], "itemtemplateequip");
        EXPECT_EQ(prototest::Unquote(call[3]), body);
    }
    // Then the job idles until it is cancelled.
    m_Clock.Advance(60.0);
    for (int i = 0; i < 50; ++i) OS_YieldApplicationLock();
    EXPECT_EQ(items.Thread_GetJobState(), THT_Thread::JOB_RUNNING);
    EXPECT_TRUE(m_Client->Queue_Take().empty());
}

TEST_F(TourWorkers, ItemPicturesEndWithoutATemplateList)
{
    THT_ItemProcessing& items = m_Client->m_ItemProcessingThread;
    m_Client->Marshaler_Connect(Text(u"presence.test"), Text(u"1864"), 0);
    m_Client->m_LoggedIn = 1;
    ASSERT_EQ(items.Thread_StartJob("itemprocessing_thread"), 1);
    const std::vector<std::string> call = NextCall();
    ASSERT_GE(call.size(), 4u);
    Reply(call, R"({"error":false,"msg":{"templates":"none"}})");
    EXPECT_TRUE(YieldUntil([&] { return items.Thread_GetJobState() == THT_Thread::JOB_FAILED; }));
    EXPECT_TRUE(m_Client->Queue_Take().empty());
}

TEST_F(TourWorkers, SpectatorModeSearchesTheBookmarksWithTheFavouritesSwitch)
{
    m_CommandLine.CommandLine_AddParameter(u"-favourites", u"");
    m_Client->Marshaler_Connect(Text(u"presence.test"), Text(u"1864"), 0);
    m_Client->m_LoggedIn = 1;
    ASSERT_EQ(m_Client->m_SpectatorModeThread.Thread_StartJob("spectatormode_thread"), 1);
    const std::vector<std::string> call = NextCall();
    ASSERT_GE(call.size(), 4u);
    EXPECT_EQ(call[2], "scene_search");
    EXPECT_EQ(prototest::Unquote(call[3]), R"({"filter" : "bookmarks", "random_room" : 2})");
    // A reply without a room id: no request, another search after the pause.
    Reply(call, R"({"error":false,"msg":{"res":[{"id":0,"name":"Room"}]}})");
    ASSERT_GE(NextCall().size(), 4u);
    EXPECT_TRUE(m_Requests.empty());
    EXPECT_TRUE(TourTitles().empty());
}
