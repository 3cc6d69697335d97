/*
 * Checks which configuration file is chosen, how a save replaces it and how the token is stored,
 * using real files in the roaming folder. Two names on disk are candidates: dab-config(2).des is
 * preferred and is the one a save writes, while dab-config.des is only a fallback. When neither
 * holds a usable configuration, the packed file is named without any folder. The tests prepare
 * files or a scene graph, call APP_Config, then compare the folder listing, the file contents and
 * the log. Injected file faults and left-over temporary files show that the previous file survives
 * a save that fails or is cut off.
 */
#include "app_test_support.h"
#include "application/src/application_main/app_config.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "data/dab_value.h"

#include <sys/stat.h>

namespace
{
// The smallest text these tests treat as a real configuration: a "dab_node" named "config" with
// one integer child. Cut pieces of it also serve as broken files.
const std::string kValidConfig = AppRecord(0, "dab_node", "config", "", AppRecord(0, "DAB_S32", "volume", "d0 = \"3\"\n"));

class ConfigFiles : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        // Files() iterates over this folder, and the iterator throws if the folder does not exist.
        std::filesystem::create_directories(Roaming(""));
    }
    std::string ToUse()
    {
        MOS_FileName name = m_Config.Config_GetFileNameToUse(1);
        return AppNarrow(name.FileName_GetFullName());
    }
    // A scene graph whose "config" holds the integer "volume" and the text "motto".
    void BuildTree(int32_t volume, const std::string& motto)
    {
        // Tests call this repeatedly on the same graph. Creating it again drops the earlier tree,
        // which the test of failed saves also uses to get a graph without "config".
        m_Graph.SceneGraph_Create(u"tarvo");
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        DAB_Node* config = factory->Node_Create(u"dab_node", u"config", 0);
        m_Graph.SceneGraph_GetRoot()->Node_ChildAttach(config);
        // The cast is unchecked, so the type name given to the factory must be the one that
        // produces a DAB_S32. The same holds for the text below.
        auto* value = static_cast<DAB_S32*>(factory->Node_Create(u"dab_s32", u"volume", 1));
        config->Node_ChildAttach(value);
        value->S32_SetValue(volume, 0);
        auto* text = static_cast<DAB_String*>(factory->Node_Create(u"dab_string", u"motto", 1));
        config->Node_ChildAttach(text);
        text->String_SetValue(OS_ToString(port::kernel::Utf8ToUtf16(motto)), 0);
    }
    // The files of the roaming folder, sorted.
    std::string Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Roaming("")))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so sorting is what allows comparison with a fixed
        // string. An opening parenthesis sorts before a dot, which puts "dab-config(2).des" ahead
        // of "dab-config.des". Folders are listed as well as files.
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
        return out;
    }

    APP_Config m_Config;
    APP_SceneGraph m_Graph;
};
} // namespace

TEST_F(ConfigFiles, TheFileToLoadIsTheFirstRealConfiguration)
{
    const std::string second = Roaming("dab-config(2).des");
    const std::string first = Roaming("dab-config.des");
    const struct
    {
        const char* name;
        // Null and "" differ: "" creates an empty file, which must be passed over just like a
        // broken one.
        const char* secondText; // null: no file
        const char* firstText;
        const char* expected;
    } cases[] = {
        {"none", nullptr, nullptr, "packed"},
        {"both valid", kValidConfig.c_str(), kValidConfig.c_str(), "(2)"},
        {"only the first", nullptr, kValidConfig.c_str(), "first"},
        {"second empty", "", kValidConfig.c_str(), "first"},
        {"second of another node", "[n0]\n{\nt = \"dab_node\"\nn = \"base\"\n}\n", kValidConfig.c_str(), "first"},
        {"second unparsable", "[n0]\n{\nt = \"dab", kValidConfig.c_str(), "first"},
        {"capitals", "[N0]\n{\nt = \"DAB_NODE\"\nn = \"Config\"\n}\n", nullptr, "(2)"},
        {"both broken", "", "[n1]\n{\n}\n", "packed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both files go first, so that a case with a null text does not find the file of the case
        // before it.
        std::filesystem::remove(second);
        std::filesystem::remove(first);
        if (c.secondText) WriteText(second, c.secondText);
        if (c.firstText) WriteText(first, c.firstText);
        const std::string chosen = ToUse();
        // "packed" and "first" expect the same ending, so this comparison alone cannot tell them
        // apart. The check for a folder separator below does: a file on disk comes with its path,
        // the packed one as a bare name.
        const std::string expected = std::string(c.expected) == "packed" ? "dab-config.des"
                                     : std::string(c.expected) == "(2)" ? "dab-config(2).des"
                                                                        : "dab-config.des";
        EXPECT_TRUE(chosen.ends_with(expected)) << chosen;
        EXPECT_EQ(chosen.find('\\') == std::string::npos && chosen.find('/') == std::string::npos,
                  std::string(c.expected) == "packed")
            << chosen;
    }
    // Numbers beyond either end of the candidates give an empty name rather than a neighbouring
    // file.
    EXPECT_TRUE(AppNarrow(m_Config.Config_GetFileName(2).FileName_GetFullName()).empty());
    EXPECT_TRUE(AppNarrow(m_Config.Config_GetFileName(-1).FileName_GetFullName()).empty());
}

TEST_F(ConfigFiles, SaveWritesTheSecondNameThroughOneTemporaryFile)
{
    WriteText(Roaming("dab-config.des"), kValidConfig);
    // A left-over temporary file that cannot be deleted makes the next number the one in use;
    // a folder in the way of "<file>.tmp" shows that no second temporary file is made.
    std::filesystem::create_directories(Roaming("dab-config(2).des(0).tmp/x"));
    // The entry inside makes the folder non-empty, so a plain delete or a rename onto it cannot
    // clear it away.
    std::filesystem::create_directories(Roaming("dab-config(2).des.tmp/x"));
    EXPECT_TRUE(AppNarrow(APP_Config::Config_GetTemporaryName(m_Config.Config_GetFileName(1)).FileName_GetFullName())
                    .ends_with("dab-config(2).des(1).tmp"));
    std::filesystem::remove_all(Roaming("dab-config(2).des(0).tmp"));
    EXPECT_TRUE(AppNarrow(APP_Config::Config_GetTemporaryName(m_Config.Config_GetFileName(1)).FileName_GetFullName())
                    .ends_with("dab-config(2).des(0).tmp"));

    BuildTree(7, "plain motto");
    ASSERT_EQ(m_Config.Config_Save(&m_Graph), 1) << LogText();
    // The blocking folder is still there, and the numbered temporary file is gone because it was
    // renamed to the target.
    EXPECT_EQ(Files(), "dab-config(2).des,dab-config(2).des.tmp,dab-config.des");
    EXPECT_EQ(ReadText(Roaming("dab-config.des")), kValidConfig);
    EXPECT_TRUE(ToUse().ends_with("dab-config(2).des"));

    // Loads into a separate graph, so that the values compared below can only have come from the
    // file.
    APP_SceneGraph loaded;
    loaded.SceneGraph_Create(u"tarvo");
    ASSERT_EQ(loaded.Append(OS_ToString(port::kernel::ProgramPath(Roaming("dab-config(2).des"))), 1,
                            loaded.SceneGraph_GetRoot(), 0),
              1);
    auto* volume = loaded.SceneGraph_GetRoot()->FindNode<DAB_S32>(u"config.volume");
    auto* motto = loaded.SceneGraph_GetRoot()->FindNode<DAB_String>(u"config.motto");
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(motto, nullptr);
    EXPECT_EQ(volume->S32_GetValue(0), 7);
    EXPECT_EQ(port::kernel::Utf16ToUtf8(OS_ToStd(motto->String_GetValue(0))), "plain motto");
}

TEST_F(ConfigFiles, LineBreaksAndTabsSurviveTheRoundTrip)
{
    // Holds a real line feed, tab and carriage return, then a backslash followed by the letter n.
    // That last pair must come back as two characters and not turn into a line feed.
    const std::string text = "line one\nline\ttwo\r\\n";
    BuildTree(7, text);
    ASSERT_EQ(m_Config.Config_Save(&m_Graph), 1) << LogText();
    APP_SceneGraph loaded;
    loaded.SceneGraph_Create(u"tarvo");
    ASSERT_EQ(loaded.Append(OS_ToString(port::kernel::ProgramPath(Roaming("dab-config(2).des"))), 1,
                            loaded.SceneGraph_GetRoot(), 0),
              1);
    auto* motto = loaded.SceneGraph_GetRoot()->FindNode<DAB_String>(u"config.motto");
    ASSERT_NE(motto, nullptr);
    EXPECT_EQ(port::kernel::Utf16ToUtf8(OS_ToStd(motto->String_GetValue(0))), text);

    // The token is stored by another call, so the same text is sent through it as well.
    ASSERT_EQ(m_Config.Config_SaveToken(OS_ToString(port::kernel::Utf8ToUtf16(text))), 1);
    EXPECT_EQ(port::kernel::Utf16ToUtf8(OS_ToStd(m_Config.Config_LoadToken())), text);
}

TEST_F(ConfigFiles, AFailedSaveKeepsThePreviousFileAndSaysSo)
{
    BuildTree(1, "first");
    ASSERT_EQ(m_Config.Config_Save(&m_Graph), 1);
    const std::string before = ReadText(Roaming("dab-config(2).des"));
    BuildTree(2, "second");
    // Breaks the save at three successive stages. Whichever fails, the target must keep its old
    // bytes, and the temporary file must be gone.
    for (auto fault : {port::kernel::FileFault::Write, port::kernel::FileFault::Flush, port::kernel::FileFault::Rename})
    {
        SCOPED_TRACE(int(fault));
        port::kernel::SetFileFault(fault, 1, 28 /* ENOSPC */);
        EXPECT_EQ(m_Config.Config_Save(&m_Graph), 0);
        // Resets the fault before the checks, so that it cannot affect them or the next round.
        port::kernel::SetFileFault(fault, 0, 0);
        EXPECT_EQ(ReadText(Roaming("dab-config(2).des")), before);
        EXPECT_EQ(Files(), "dab-config(2).des");
        EXPECT_TRUE(APP_Config::Config_IsValidFile(m_Config.Config_GetFileName(1)));
        EXPECT_TRUE(Logged("configuration not saved, previous file kept")) << LogText();
    }
    // Without a "config" node nothing is written either.
    m_Graph.SceneGraph_Create(u"tarvo");
    EXPECT_EQ(m_Config.Config_Save(&m_Graph), 0);
    EXPECT_EQ(m_Config.Config_Save(nullptr), 0);
    EXPECT_EQ(ReadText(Roaming("dab-config(2).des")), before);
}

TEST_F(ConfigFiles, AnInterruptedSaveLeavesALoadableFile)
{
    // What a process killed between writing and renaming leaves: the old target and a cut temporary file.
    BuildTree(1, "first");
    ASSERT_EQ(m_Config.Config_Save(&m_Graph), 1);
    // The first 20 characters are no complete record. The temporary name is not a candidate
    // either, so the choice of file stays with the old target.
    WriteText(Roaming("dab-config(2).des(0).tmp"), kValidConfig.substr(0, 20));
    EXPECT_TRUE(ToUse().ends_with("dab-config(2).des"));
    EXPECT_TRUE(APP_Config::Config_IsValidFile(m_Config.Config_GetFileName(1)));
    // The next save takes the left-over name again.
    BuildTree(2, "second");
    ASSERT_EQ(m_Config.Config_Save(&m_Graph), 1);
    // The left-over file is gone too: the save reused its name and renamed it to the target.
    EXPECT_EQ(Files(), "dab-config(2).des");
}

// What the save would replace but cannot read is kept beside it, and standard error says so.
TEST_F(ConfigFiles, AnUnreadableConfigurationIsKeptBesideTheSavedOne)
{
    const struct
    {
        const char* label;
        std::string stored;
        // Whether a ".bad" copy is expected. An empty file has nothing worth keeping, and a valid
        // configuration is simply replaced; the second row parses, but its node is not "config".
        bool kept;
    } cases[] = {
        {"not a DES text", "\x01\x02 settings of the user {{{", true},
        {"another database", AppRecord(0, "dab_node", "scene", "", ""), true},
        {"cut short", kValidConfig.substr(0, kValidConfig.size() / 2), true},
        {"empty", "", false},
        {"a configuration", kValidConfig, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Clears the ".bad" copy of the case before, which would otherwise be found by the search
        // below and appear in the listing.
        std::filesystem::remove_all(Roaming(""));
        std::filesystem::create_directories(Roaming(""));
        WriteText(Roaming("dab-config(2).des"), c.stored);
        BuildTree(5, "new");
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(m_Config.Config_Save(&m_Graph), 1) << LogText();
        // Ends the capture begun before the save. Only one capture of standard error can be active
        // at a time, so each round must finish its own.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(APP_Config::Config_IsValidFile(m_Config.Config_GetFileName(1)));
        std::string bad;
        for (const auto& entry : std::filesystem::directory_iterator(Roaming("")))
            if (entry.path().filename().string().ends_with(".bad")) bad = entry.path().filename().string();
        if (!c.kept)
        {
            EXPECT_EQ(Files(), "dab-config(2).des");
            EXPECT_EQ(said.find("could not be read"), std::string::npos) << said;
            continue;
        }
        // "dab-config(2).des." + year-month-day-hour-minute-second-millisecond + ".bad"
        ASSERT_EQ(bad.size(), std::string("dab-config(2).des.2024-05-17-13-45-10-0123.bad").size()) << Files();
        EXPECT_EQ(bad.rfind("dab-config(2).des.20", 0), 0u) << bad;
        EXPECT_EQ(ReadText(Roaming(bad)), c.stored);
        // The saved name is the beginning of the copy's name and therefore sorts first.
        EXPECT_EQ(Files(), "dab-config(2).des," + bad);
        EXPECT_NE(said.find("configuration file could not be read and is kept as "), std::string::npos) << said;
        EXPECT_NE(said.find(bad), std::string::npos) << said;
        EXPECT_TRUE(Logged("configuration file could not be read and is kept as ")) << LogText();
    }
}

TEST_F(ConfigFiles, DeleteFilesRemovesBothCandidates)
{
    WriteText(Roaming("dab-config.des"), kValidConfig);
    WriteText(Roaming("dab-config(2).des"), kValidConfig);
    WriteText(Roaming("dab-token.des"), "x");
    m_Config.Config_DeleteFiles();
    m_Config.Config_DeleteFiles(); // missing files are no error
    // The token has its own file and must outlive the deletion of the configuration.
    EXPECT_EQ(Files(), "dab-token.des");
}

TEST_F(ConfigFiles, TheTokenRoundTripsInAPrivateFileAndIsNeverLogged)
{
    // The quotes and the backslash would break the stored text if they were not escaped. The word
    // SECRET, also part of the second token, is what the log is searched for at the end.
    const std::string secret = "tok-SECRET-4711 \"q\" \\ end";
    EXPECT_EQ(AppNarrow(m_Config.Config_LoadToken()), ""); // no file
    const MOS_StringT<24, 1> token = OS_ToString(port::kernel::Utf8ToUtf16(secret));
    ASSERT_EQ(m_Config.Config_SaveToken(token), 1);
    EXPECT_EQ(port::kernel::Utf16ToUtf8(OS_ToStd(m_Config.Config_LoadToken())), secret);
    struct stat st;
    ASSERT_EQ(::stat(Roaming("dab-token.des").c_str(), &st), 0);
    // The mask keeps the nine permission bits: the owner may read and write, group and others get
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Files(), "dab-token.des");

    // A failed save keeps the stored token.
    port::kernel::SetFileFault(port::kernel::FileFault::Rename, 1, 5);
    // The fault hits this one save; the save of the empty token further down succeeds without a
    // reset.
    EXPECT_EQ(m_Config.Config_SaveToken(u"other-SECRET"), 0);
    EXPECT_EQ(port::kernel::Utf16ToUtf8(OS_ToStd(m_Config.Config_LoadToken())), secret);
    EXPECT_EQ(Files(), "dab-token.des");

    // Saving an empty token is how the stored one is cleared: it succeeds and reads back as empty.
    ASSERT_EQ(m_Config.Config_SaveToken(u""), 1);
    EXPECT_EQ(AppNarrow(m_Config.Config_LoadToken()), "");
    EXPECT_EQ(LogText().find("SECRET"), std::string::npos) << LogText();
}

TEST_F(ConfigFiles, ATokenFileWithoutDataIsNoToken)
{
    WriteText(Roaming("dab-token.des"), "[other]\n{\ntoken = \"abc\"\n}\n");
    EXPECT_EQ(AppNarrow(m_Config.Config_LoadToken()), "");
    EXPECT_TRUE(Logged("token file without section \"data\"")) << LogText();
    // The section is present this time, but the text ends inside the value. The part that was
    // read, "ab", must not be returned as a token.
    WriteText(Roaming("dab-token.des"), "[data]\n{\ntoken = \"ab");
    EXPECT_EQ(AppNarrow(m_Config.Config_LoadToken()), "");
}
