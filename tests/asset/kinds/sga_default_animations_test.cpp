/*
 * Feeds short description texts to SGA_DefaultAnimations and checks the entry lists that come out,
 * each addressed by a target (0 to 2) and a type (0 to 4). DefaultsRead parses a text and passes
 * its root section to the reader; DefaultsList prints one list back as text, so expected results
 * can be plain strings. The later tests start from an object that has read a text, because a list
 * exists only after a name was found for it. They go on to add and find entries, match names with
 * files in a folder, and request the assets through the test world's controller.
 */
#include "asset/kinds/sga_default_animations.h"

#include "asset/asset_test_world.h"
#include "data/des_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Type = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;
using Target = SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET;

// Reads the description text; the answer of the reader.
bool DefaultsRead(SGA_DefaultAnimations& defaults, const std::string& text)
{
    // A text that does not parse is recorded as a failure here and the reader is not run. A case
    // that expects false therefore cannot pass by accident through a broken text.
    DES_File file;
    DES_Section root;
    const bool parsed = file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                  MOS_StringTemp(u"test.vis"), &root, 0) != 0;
    EXPECT_TRUE(parsed);
    return parsed && defaults.DefaultAnimations_ReadFromDES(root);
}

// "name runMin runMax blend" per entry of the list, or "-" when there is none.
std::string DefaultsList(const SGA_DefaultAnimations& defaults, int target, int type)
{
    // The numbers go straight into m_Value, which lets the tests pass values outside the enums,
    // such as 3 or -1.
    Target t;
    t.m_Value = target;
    Type y;
    y.m_Value = type;
    const SGA_DefaultAnimations::TypeList* list = defaults.DefaultAnimations_GetTypeList(t, y);
    if (!list) return "-";
    std::string out;
    for (const auto& entry : list->m_Entries)
    {
        char times[64];
        // %g drops trailing zeros, so the times 2, 4.5 and 1 print as " 2 4.5 1" and an unset time
        // as "-1".
        std::snprintf(times, sizeof times, " %g %g %g", entry->m_RunTimeMin, entry->m_RunTimeMax, entry->m_BlendTime);
        out += (out.empty() ? "" : ",") + Narrow(entry->m_Name) + times;
    }
    return out;
}
} // namespace

TEST(DefaultAnimations, ReadingSections)
{
    // What the cases pin down: numbering must be unbroken, so sit2 is lost when sit1 is missing. A
    // repeated name is dropped within its list but does not end the names (walk2 is still read),
    // and another target may use it again. Run and blend times go to each entry of their type and
    // stay -1 where not given. A number in place of a name, as in walk = 3, gives no list but
    // leaves the other types readable.
    const struct
    {
        const char* what;
        const char* text;
        // False whenever no list results, so a section that holds only times counts as not read.
        bool read;
        // Ordered by target, then type, like the loops below, not by the order in the text: "1 0"
        // stands before "1 4" although the text names active first.
        std::vector<std::string> lists; // "target type: entries" for every list present
    } cases[] = {
        {"no section", "[other]\n{\nwalk = \"w\"\n}\n", false, {}},
        {"a gap ends the names",
         "[animation-f]\n{\nsit = \"s0\"\nsit2 = \"s2\"\n}\n",
         true,
         {"2 2: s0 -1 -1 -1"}},
        {"a name once per list",
         "[animation]\n{\nwalk = \"w\"\nwalk1 = \"w\"\nwalk2 = \"v\"\n}\n[animation-m]\n{\nwalk = \"w\"\n}\n",
         true,
         {"0 1: w -1 -1 -1,v -1 -1 -1", "1 1: w -1 -1 -1"}},
        {"times without names add nothing",
         "[animation]\n{\nfaceblendtime = 0.5\nfaceruntime = 1, 2\ndefault = \"d\"\n}\n",
         true,
         {"0 0: d -1 -1 -1"}},
        {"times of a type",
         "[animation-m]\n{\nactive = \"a\"\nactive1 = \"b\"\nactiveruntime = 2, 4.5\nactiveblendtime = 1\n"
         "default = \"d\"\ndefaultblendtime = 0.25\n}\n",
         true,
         {"1 0: d -1 -1 0.25", "1 4: a 2 4.5 1,b 2 4.5 1"}},
        {"every type", "[animation]\n{\ndefault = \"a\"\nwalk = \"b\"\nsit = \"c\"\nface = \"d\"\nactive = \"e\"\n}\n",
         true,
         {"0 0: a -1 -1 -1", "0 1: b -1 -1 -1", "0 2: c -1 -1 -1", "0 3: d -1 -1 -1", "0 4: e -1 -1 -1"}},
        {"names of another type are not names", "[animation]\n{\nwalk = 3\nsit = \"s\"\n}\n", true,
         {"0 2: s -1 -1 -1"}},
        {"only times", "[animation]\n{\nfaceblendtime = 0.5\n}\n", false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGA_DefaultAnimations defaults;
        EXPECT_EQ(DefaultsRead(defaults, c.text), c.read);
        std::vector<std::string> lists;
        for (int target = 0; target < 3; ++target)
            for (int type = 0; type < 5; ++type)
            {
                const std::string list = DefaultsList(defaults, target, type);
                if (list != "-") lists.push_back(std::to_string(target) + " " + std::to_string(type) + ": " + list);
            }
        // Comparing the whole vector catches an unexpected list as well as a missing one.
        EXPECT_EQ(lists, c.lists);
    }

    // Out of range: no list.
    SGA_DefaultAnimations defaults;
    ASSERT_TRUE(DefaultsRead(defaults, "[animation]\n{\nwalk = \"w\"\n}\n"));
    EXPECT_EQ(DefaultsList(defaults, 0, 1), "w -1 -1 -1");
    EXPECT_EQ(DefaultsList(defaults, 3, 1), "-");
    EXPECT_EQ(DefaultsList(defaults, -1, 1), "-");
    EXPECT_EQ(DefaultsList(defaults, 0, 5), "-");
    // Target 0 and type 0 are both in range here; the answer is "-" because the text names no
    // default animation.
    EXPECT_EQ(DefaultsList(defaults, 0, 0), "-");
}

TEST(DefaultAnimations, EntriesAndLists)
{
    SGA_DefaultAnimations defaults;
    ASSERT_TRUE(DefaultsRead(defaults, "[animation]\n{\nsit = \"a\"\nsit1 = \"b\"\nsitruntime = 1, 3\n"
                                       "sitblendtime = 0.5\nwalk = \"w\"\n}\n"));
    SGA_DefaultAnimations::Target* target = defaults.m_Targets[0].get();
    ASSERT_NE(target, nullptr);
    // Refused entries answer 0: type 5 is out of range, and "b" is already in the list of type 2.
    // Only the third call adds something.
    EXPECT_EQ(target->Target_AddEntry(5, SGA_DefaultAnimations::Text("x"), -1, -1, -1), 0);
    EXPECT_EQ(target->Target_AddEntry(2, SGA_DefaultAnimations::Text("b"), -1, -1, -1), 0);
    EXPECT_EQ(target->Target_AddEntry(2, SGA_DefaultAnimations::Text("B"), -1, -1, -1), 1); // case counts

    const SGA_DefaultAnimations::TypeList* sit = defaults.DefaultAnimations_GetTypeList(Target(), Type(Type::SIT));
    ASSERT_NE(sit, nullptr);
    // Two entries from the text plus the added "B". Positions must equal the indexes, also for the
    // entry that was added after reading.
    ASSERT_EQ(sit->m_Entries.size(), 3u);
    for (size_t i = 0; i < sit->m_Entries.size(); ++i) EXPECT_EQ(sit->m_Entries[i]->m_Position, int32_t(i));
    EXPECT_EQ(sit->TypeList_FindEntry(SGA_DefaultAnimations::Text("b")), sit->m_Entries[1].get());
    EXPECT_EQ(sit->TypeList_FindEntry(SGA_DefaultAnimations::Text("c")), nullptr);
    EXPECT_EQ(sit->TypeList_FindEntry(SGA_DefaultAnimations::Text()), nullptr);

    float low = 0, high = 0, blend = 0;
    EXPECT_EQ(sit->m_Entries[0]->Entry_GetRunTime(low, high), 1);
    EXPECT_EQ(low, 1.0f);
    EXPECT_EQ(high, 3.0f);
    EXPECT_EQ(sit->m_Entries[0]->Entry_GetBlendTime(blend), 1);
    EXPECT_EQ(blend, 0.5f);
    const SGA_DefaultAnimations::Entry* walk =
        defaults.DefaultAnimations_GetTypeList(Target(), Type(Type::WALK))->m_Entries[0].get();
    // 7 marks the outputs as untouched: for times that were not given the getters answer 0 and
    // must leave the caller's values alone.
    low = high = blend = 7.0f;
    EXPECT_EQ(walk->Entry_GetRunTime(low, high), 0);
    EXPECT_EQ(walk->Entry_GetBlendTime(blend), 0);
    EXPECT_EQ(low, 7.0f);
    EXPECT_EQ(blend, 7.0f);
}

TEST(DefaultAnimations, LocalFiles)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tarvo_defaults_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* file : {"both.bah", "both.bab", "all", "all.bab", "all.bah", "des.bah"})
        std::ofstream(folder / file) << "x";

    SGA_DefaultAnimations defaults;
    ASSERT_TRUE(DefaultsRead(defaults, "[animation]\n{\nwalk = \"both\"\nwalk1 = \"all\"\nwalk2 = \"des\"\n"
                                       "walk3 = \"none\"\n}\n"));
    defaults.m_FolderPrefix = SGA_DefaultAnimations::Text((folder.string() + "\\").c_str());
    defaults.DefaultAnimations_FindLocalFiles(defaults.m_FolderPrefix);
    const SGA_DefaultAnimations::TypeList* walk = defaults.DefaultAnimations_GetTypeList(Target(), Type(Type::WALK));
    ASSERT_NE(walk, nullptr);
    const std::string prefix = folder.string() + "\\";
    // Extension 0 is the bare name, 1 is .bab, 2 is .bah, and that is also the order of
    // preference: "all" exists in the three forms and gets 0, "both" gets 1, "des" gets 2. "none"
    // has no file and still reports 0 with the bare name, so 0 does not prove that a file exists.
    const struct
    {
        int extension;
        std::string fileName;
    } expected[] = {{1, prefix + "both.bab"}, {0, prefix + "all"}, {2, prefix + "des.bah"}, {0, prefix + "none"}};
    ASSERT_EQ(walk->m_Entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(walk->m_Entries[i]->m_LocalExtension, expected[i].extension);
        EXPECT_EQ(Narrow(walk->m_Entries[i]->Entry_GetFileName()), expected[i].fileName);
    }
    // After the local search an entry is also found by its full file name, not just by the name
    // from the text.
    EXPECT_EQ(walk->TypeList_FindEntry(SGA_DefaultAnimations::Text((prefix + "both.bab").c_str())),
              walk->m_Entries[0].get());
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Requests through the asset controller of a test database.
using DefaultAnimationRequests = AssetWorld;

TEST_F(DefaultAnimationRequests, RequestsKeepOnlyAnimationAssets)
{
    // The test world's template makes another class: the asset is requested, no reference kept.
    SGA_DefaultAnimations other;
    ASSERT_TRUE(DefaultsRead(other, "[animation]\n{\nwalk = \"other\"\n}\n"));
    other.DefaultAnimations_RequestAnimations(2);
    EXPECT_FALSE(other.DefaultAnimations_GetTypeList(Target(), Type(Type::WALK))->m_Entries[0]->m_Animation);
    // The request did create an asset under the animation kind; only the entry's reference stayed
    // empty.
    EXPECT_EQ(List(SGA_Asset::KIND_ANIMATION)->Node_GetNumOfChildren(), 1);

    // With the real class, each entry holds its asset, requested with flags 0 and the priority.
    DAB_Node* templates = Root()->Node_GetChildByPath(u"asset.template", 0);
    DAB_Node* animation = templates->Node_GetChild(u"animation", 0);
    // The old template has to go before the new one of the same name is added, otherwise two
    // children would be called "animation".
    m_Factory.Factory_DeleteNode(&animation, 0, 1);
    Add(templates, u"SGA_Animation", u"animation");
    SGA_DefaultAnimations defaults;
    ASSERT_TRUE(DefaultsRead(defaults, "[animation]\n{\nwalk = \"stroll\"\n}\n[animation-f]\n{\nsit = \"perch\"\n}\n"));
    defaults.DefaultAnimations_RequestAnimations(3);
    const SGA_DefaultAnimations::Entry* stroll =
        defaults.DefaultAnimations_GetTypeList(Target(), Type(Type::WALK))->m_Entries[0].get();
    const SGA_DefaultAnimations::Entry* perch =
        defaults.DefaultAnimations_GetTypeList(Target(Target::FEMALE), Type(Type::SIT))->m_Entries[0].get();
    for (const SGA_DefaultAnimations::Entry* entry : {stroll, perch})
    {
        ASSERT_TRUE(entry->m_Animation);
        EXPECT_EQ(entry->m_Animation->m_RequestFlags, 0u);
        EXPECT_EQ(entry->m_Animation->m_RemoteFile.priority, 3);
    }
    // Asking again with the same class and name must give the very asset the entry holds, which
    // shows that the request went through the controller and was not made privately.
    EXPECT_EQ(stroll->m_Animation.Get(), m_Controller->AssetController_RequestAssetByClassName(
                                             MOS_StringTemp(u"SGA_Animation"), MOS_StringTemp(u"stroll"), 0, 3));
    EXPECT_NE(stroll->m_Animation.Get(), perch->m_Animation.Get());
}
