// The version check on the real asset pipeline downloading from a loopback host: the version
// comparison, the signed version file with its asset paths, the signature checks, and the update
// bundle's download, digest check, install in place with undo and restart request.
#include "windows/media_window_world.h"

#include "support/log_capture.h"
#include "support/update_test_key.h"

#include "asset/sga_asset_loader.h"
#include "asset/sga_file.h"
#include "data/dab_value.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_signature.h"
#include "support/ui_roles_stand_ins.h"
#include "windows/notifications/update/sgs_update.h"
#include "windows/sgs_message_box.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace
{
// The update's events in the order they came, and the manual address.
class UpdateEventsRecord : public RTTI_Node
{
public:
    // Gives each of the six signals its own slot in m_Handlers, so watching one more event also
    // means enlarging that array.
    void Watch(SGS_Update* update)
    {
        EVS_Connect(update->CheckCompleted, update, this, m_Handlers[0], &UpdateEventsRecord::OnCompleted);
        EVS_Connect(update->CheckFailed, update, this, m_Handlers[1], &UpdateEventsRecord::OnFailed);
        EVS_Connect(update->UpdateManual, update, this, m_Handlers[2], &UpdateEventsRecord::OnManual);
        EVS_Connect(update->UpdateCanceled, update, this, m_Handlers[3], &UpdateEventsRecord::OnCanceled);
        EVS_Connect(update->DownloadCompleted, update, this, m_Handlers[4],
                    &UpdateEventsRecord::OnDownloaded);
        EVS_Connect(update->DownloadFailed, update, this, m_Handlers[5],
                    &UpdateEventsRecord::OnDownloadFailed);
    }
    void OnCompleted(const EVS_RecordT<>&) { m_Events.push_back("CheckCompleted"); }
    void OnFailed(const EVS_RecordT<>&) { m_Events.push_back("CheckFailed"); }
    void OnManual(const EVS_RecordT<SGS_Update::Text>& r)
    {
        // The address joins the event name in one string, so a single comparison checks both, for
        // example "UpdateManual updates/bundle.tar.gz".
        m_Events.push_back("UpdateManual " + Narrow(r.Arg<0>()));
    }
    void OnCanceled(const EVS_RecordT<>&) { m_Events.push_back("UpdateCanceled"); }
    void OnDownloaded(const EVS_RecordT<>&) { m_Events.push_back("DownloadCompleted"); }
    void OnDownloadFailed(const EVS_RecordT<>&) { m_Events.push_back("DownloadFailed"); }

    // Grows until a test clears it. UpdateTest::Check() waits for this list to become non-empty,
    // so an entry left from an earlier check would end the next wait at once.
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<UpdateEventsRecord> m_Handlers[6];
};

// The asset paths that reach the asset controller.
class UpdatePathsRecord : public RTTI_Node
{
public:
    void On(const EVS_RecordT<int32_t, SGS_Update::Text>& r)
    {
        // Number and path become one string in the order of arrival: a version file with
        // path_texture = "tx" gives "7 tx".
        m_Calls.push_back(std::to_string(r.Arg<0>()) + " " + Narrow(r.Arg<1>()));
    }
    std::vector<std::string> m_Calls;
    EVS_HandlerTemplate<UpdatePathsRecord> m_Handler;
};

// Wraps the body in the [version] section. Each line of the body must bring its own line break,
// otherwise the closing brace would land on the last entry's line.
std::string UpdateVersionFile(const std::string& body)
{
    return "[version]\n{\n" + body + "}\n";
}

// Runs one SGS_Update against the loopback server and a throwaway program folder. A test sets the
// running version and the switches in members, serves a signed file, calls Check(), then compares
// the recorded events, paths, log lines and folder content.
class UpdateTest : public MediaWindowWorld
{
protected:
    UpdateTest() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function, so this one has to stop
        // by itself before it uses the world.
        if (HasFatalFailure()) return;
        m_Switches.m_Values["-SGS_Update"] = "i,w,e";
        // The callback reads m_Running and m_VersionKnown each time it is called, so a test
        // changes the running version by assigning the member, without registering again.
        SGS_Update::Update_SetVersionSource(
            [this](std::array<uint16_t, 4>& fields)
            {
                fields = m_Running;
                return m_VersionKnown;
            });
        SetKey(update_test::kPublicKeyHex);
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Clearing it first drops what an earlier run with the same id may have left.
        m_Program = fs::temp_directory_path() / ("tarvo_update_" + std::to_string(::getpid()));
        fs::remove_all(m_Program);
        fs::create_directories(m_Program);
        WriteProgramFile("tarvo", "#!/bin/sh\necho old\n", fs::perms(0755));
        WriteProgramFile("data.big", "old data", fs::perms(0644));
        WriteProgramFile("keep.txt", "kept", fs::perms(0644));
        // Points the update at the temporary folder, so an install replaces the files written
        // above and not those beside the test program.
        TST_GetProgramRun().programFile = [this] { return port::kernel::ProgramPath((m_Program / "tarvo").string()); };
        // A restart request is only counted; the test process keeps running.
        TST_GetProgramRun().requestRestart = [this] { ++m_Restarts; };
        TST_GetProgramRun().isNoVersionCheck = [this] { return m_NoVersionCheck; };
        EVS_Connect(m_Ui->SetAssetPath, m_Ui, &m_Paths, m_Paths.m_Handler, &UpdatePathsRecord::On);
        m_Update = m_Scene->CreateMember<SGS_Update>(u"updatelogic", nullptr, 0);
        ASSERT_NE(m_Update, nullptr);
        // Comes after the null check because Watch() dereferences the update, and before any check
        // is started, so no event is missed.
        m_Events.Watch(m_Update);
    }
    void TearDown() override
    {
        // A test that leaves through a fatal assertion can skip its own reset, and an armed rename
        // fault would then reach the next test.
        port::kernel::SetFileFault(port::kernel::FileFault::Rename, 0, 0);
        // This callback and the three hooks below capture the fixture, so they are dropped before
        // it is destroyed.
        SGS_Update::Update_SetVersionSource(nullptr);
        TST_GetProgramRun().programFile = nullptr;
        TST_GetProgramRun().requestRestart = nullptr;
        TST_GetProgramRun().isNoVersionCheck = nullptr;
        MediaWindowWorld::TearDown();
        // A test may leave the folder at mode 0555, and entries can't be deleted from a folder
        // without write permission.
        fs::permissions(m_Program, fs::perms::owner_all);
        std::error_code ignored;
        fs::remove_all(m_Program, ignored);
    }
    // Finds or creates the connection node and its updatekey string under the root, then
    // overwrites the value. Repeated calls therefore change the one key instead of attaching a
    // second node with the same name.
    void SetKey(const std::string& hex)
    {
        DAB_Node* connection = Root()->FindNode<DAB_Node>(u"connection");
        if (!connection)
        {
            connection = Factory()->Node_Create(u"dab_node", u"connection", 0);
            Root()->Node_ChildAttach(connection);
        }
        auto* key = connection->FindNode<DAB_String>(u"updatekey");
        if (!key)
        {
            key = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"updatekey", 0));
            // A newly created string node gets room for its one value before the value is set
            // below.
            key->Value_SetCount(1);
            connection->Node_ChildAttach(key);
        }
        key->String_SetValue(MOS_StringTemp(W(hex)), 0);
    }
    void WriteProgramFile(const std::string& name, const std::string& content, fs::perms perms)
    {
        // The temporary stream closes at the end of this statement, so the content is written
        // before the mode changes. An existing file is truncated and replaced.
        std::ofstream(m_Program / name, std::ios::binary) << content;
        // The mode is set explicitly because the process's umask would otherwise shape it, and the
        // snapshots compare modes.
        fs::permissions(m_Program / name, perms);
    }
    // The program folder, every file with its content and mode.
    std::map<std::string, std::string> ProgramSnapshot() const
    {
        // Keys are paths relative to the program folder. Comparing two of these maps therefore
        // finds a changed, missing or additional file as well as a changed mode.
        std::map<std::string, std::string> out;
        for (const auto& item : fs::recursive_directory_iterator(m_Program))
        {
            if (!item.is_regular_file())
            {
                // Folders get an entry too, so an empty staging folder left behind would make two
                // snapshots differ.
                out[item.path().lexically_relative(m_Program).string()] = "folder";
                continue;
            }
            std::ifstream in(item.path(), std::ios::binary);
            // The mode is printed as a decimal number: 0644 is 420, so data.big starts as "420:old
            // data". Expected values go through std::to_string(0644) for the same reason.
            out[item.path().lexically_relative(m_Program).string()] =
                std::to_string(int(fs::status(item.path()).permissions())) + ":" +
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }
    // Serves the version file with its signature.
    void Serve(const std::string& file)
    {
        // File and signature are set together because the signature covers the exact bytes served;
        // changing the text by even one line break needs a new call.
        m_Server.serveFile("/int/files/version.des", file);
        m_Server.serveFile("/int/files/version.des.sig", update_test::SignHex(file) + "\n");
    }
    // A newer version (1.0.0.0 running, latest 2.0.0.0) whose bundle is at the address.
    std::string NewerFile(const std::string& bundle, const std::string& minimum = "1.0.0.0")
    {
        // Besides returning the text, this serves the bundle and sets the running version. The
        // text still has to go through Serve(), and a test that wants another bundle or version in
        // place must set it after this call.
        const port::kernel::Sha256Digest digest =
            port::kernel::Sha256(std::span(reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size()));
        const std::string hex = update_test::ToHex(digest.data(), digest.size());
        m_Server.serveFile("/int/updates/bundle.tar.gz", bundle);
        m_Running = {1, 0, 0, 0};
        return UpdateVersionFile("tarvo_version_64 = \"2.0.0.0\"\nmin_version_64 = \"" + minimum +
                                 "\"\nurl_update1 = \"updates/bundle.tar.gz\"\nsha256_update1 = \"" + hex +
                                 "\"\nurl_full1 = \"updates/bundle.tar.gz\"\nsha256_full1 = \"" + hex +
                                 "\"\n");
    }
    bool Check()
    {
        // Pumps until the first recorded event of whatever kind, so m_Events must be empty
        // beforehand. Tests that inspect the message box call Update_Check() themselves and wait
        // for an earlier condition.
        m_Update->Update_Check(1);
        return PumpAssets([&] { return !m_Events.m_Events.empty(); });
    }
    // Lines of the update's log, without their prefix.
    std::vector<std::string> UpdateLines() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Log.m_Lines)
        {
            const std::size_t at = line.find("SGS_Update::");
            if (at != std::string::npos) out.push_back(line.substr(at));
        }
        return out;
    }
    bool LogHas(const std::string& text) const { return m_Log.Has(text); }

    LogCapture m_Log;
    SwitchTable m_Switches;
    std::array<uint16_t, 4> m_Running{1, 2, 3, 4};
    bool m_VersionKnown = true;
    int32_t m_NoVersionCheck = 0;
    int m_Restarts = 0;
    fs::path m_Program;
    // Created as a member of m_Scene. The fixture doesn't delete it; the test that deletes it
    // early clears this pointer first.
    SGS_Update* m_Update = nullptr;
    UpdateEventsRecord m_Events;
    UpdatePathsRecord m_Paths;
};
} // namespace

// The expected results are 0 when the text is newer than the running version, 1 when they are
// equal, 2 when the running version is newer, and 3 when no comparison is possible.
TEST_F(UpdateTest, VersionTextsCompareFieldByFieldAsSixteenBitNumbers)
{
    struct Row
    {
        const char16_t* text;
        char16_t separator;
        std::array<uint16_t, 4> running;
        int32_t result;
    } rows[] = {
        {u"1.2.3.4", u'.', {1, 2, 3, 4}, 1},
        {u"1.2.10.0", u'.', {1, 2, 9, 7}, 0},
        {u"1.2. 7.0", u'.', {1, 2, 7, 0}, 1},
        {u"1.2.7a.0", u'.', {1, 2, 7, 0}, 1},
        {u"1.2.a.0", u'.', {1, 2, 0, 0}, 1},
        {u"2_0_0_0", u'_', {1, 9, 9, 9}, 0},
        {u"1.2.3.65537", u'.', {1, 2, 3, 1}, 1},
        {u"1.2.3.-1", u'.', {1, 2, 3, 65535}, 1},
        {u"1.2.3.1234567890123456789012345678901234567890", u'.', {1, 2, 3, 0}, 0}, // 40 digits mod 65536
        {u"1.2.3.4.9", u'.', {1, 2, 3, 4}, 1},
        {u"1.2.3.3", u'.', {1, 2, 3, 4}, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.text));
        // Must be set before the call below, which fetches the running version through the version
        // source.
        m_Running = row.running;
        EXPECT_EQ(SGS_Update::Update_CompareVersion(MOS_StringTemp(row.text), row.separator), row.result);
    }
    // 1234567890123456789012345678901234567890 mod 65536.
    m_Running = {1, 2, 3, 2770};
    // The row above with running field 0 would pass for any non-zero reading of the 40 digits.
    // Equality with 2770 proves that the number wraps and isn't clamped to 65535.
    EXPECT_EQ(SGS_Update::Update_CompareVersion(u"1.2.3.1234567890123456789012345678901234567890", u'.'), 1);
    // Has to come before the three-field text below, which logs exactly this message; the log
    // isn't cleared in between.
    EXPECT_FALSE(LogHas("empty version string token"));
    m_Running = {1, 2, 3, 4};
    EXPECT_EQ(SGS_Update::Update_CompareVersion(u"1.2.3", u'.'), 3);
    EXPECT_TRUE(LogHas("SGS_Update::Update_CompareVersion() - empty version string token"));
    // Without a running version even a complete four-field text gives 3.
    m_VersionKnown = false;
    EXPECT_EQ(SGS_Update::Update_CompareVersion(u"1.2.3.4", u'.'), 3);
    EXPECT_TRUE(LogHas("could not retrieve product version"));
}

// Each row serves a validly signed file, so a failure here comes from the content. The failing
// rows each lack one more thing further along the reading order: section, latest version, minimum,
// then address or digest.
TEST_F(UpdateTest, SignedVersionFilesGiveTheirResultAddressAndPaths)
{
    struct Row
    {
        const char* what;
        std::array<uint16_t, 4> running;
        std::string body;
        SGS_Update::UPDATE_RESULT result;
        const char* event;
        const char* line; // a log line that must come
        // The calls come in a fixed order, not in that of the file: the last row lists path_sound
        // first and path_texture last, yet texture (7) arrives first and sound (8) last.
        std::vector<std::string> paths;
    };
    // Well-formed digests of no real bundle. That is enough, because no row here gets as far as a
    // download.
    const std::string sums = "sha256_update1 = \"" + std::string(64, 'a') + "\"\nsha256_full1 = \"" +
                             std::string(64, 'b') + "\"\n";
    const std::string urls = "url_update1 = \"u/inc.tar.gz\"\nurl_full1 = \"u/full.tar.gz\"\n" + sums;
    const Row rows[] = {
        {"up to date",
         {1, 2, 3, 4},
         "tarvo_version_64 = \"1.2.3.4\"\n",
         SGS_Update::UPDATE_NONE,
         "CheckCompleted",
         "INFO",
         {}},
        {"no section",
         {1, 2, 3, 4},
         "",
         SGS_Update::UPDATE_FAILED,
         "CheckFailed",
         "could not load DES section",
         {}},
        {"no latest",
         {1, 2, 3, 4},
         "tarvo_version = \"9.0.0.0\"\n",
         SGS_Update::UPDATE_FAILED,
         "CheckFailed",
         "could not read version string (latest)",
         {}},
        {"three fields",
         {1, 2, 3, 4},
         "tarvo_version_64 = \"1.2.3\"\n",
         SGS_Update::UPDATE_FAILED,
         "CheckFailed",
         "could not compare versions",
         {}},
        {"no minimum",
         {1, 0, 0, 0},
         "tarvo_version_64 = \"2.0.0.0\"\n" + urls,
         SGS_Update::UPDATE_FAILED,
         "CheckFailed",
         "could not read version string (min)",
         {}},
        {"no address",
         {1, 0, 0, 0},
         "tarvo_version_64 = \"2.0.0.0\"\nmin_version_64 = \"1.5.0.0\"\n" + sums,
         SGS_Update::UPDATE_FAILED,
         "CheckFailed",
         "could not read full download address string",
         {}},
        {"no digest",
         {1, 0, 0, 0},
         "tarvo_version_64 = \"2.0.0.0\"\nmin_version_64 = \"1.0.0.0\"\nurl_update1 = \"u/inc.tar.gz\"\n",
         SGS_Update::UPDATE_FAILED,
         "CheckFailed",
         "could not read incremental download address string",
         {}},
        {"texture path",
         {1, 2, 3, 4},
         "tarvo_version_64 = \"1.2.3.4\"\npath_texture = \"http://t/\"\n",
         SGS_Update::UPDATE_NONE,
         "CheckCompleted",
         "latest version: 1.2.3.4",
         {"7 http://t/"}},
        {"all paths",
         {1, 2, 3, 4},
         "tarvo_version_64 = \"1.2.3.4\"\npath_sound = \"s\"\npath_file = \"f\"\npath_scene = \"sc\"\n"
         "path_visual = \"v\"\npath_smiley = \"sm\"\npath_poke = \"p\"\npath_face = \"fa\"\n"
         "path_avatar = \"av\"\npath_animation = \"an\"\npath_texture = \"t\"\n",
         SGS_Update::UPDATE_NONE,
         "CheckCompleted",
         "latest version",
         {"7 t", "0 an", "2 av", "4 fa", "6 p", "5 sm", "1 v", "9 sc", "3 f", "8 s"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Running = row.running;
        m_Events.m_Events.clear();
        m_Paths.m_Calls.clear();
        // Events, paths and log are emptied for each row, so a line logged by an earlier row can't
        // satisfy this one.
        m_Log.m_Lines.clear();
        // An empty body stands for a file that has a section, but not [version]. It is still
        // signed, so the check gets past the signature and fails on the missing section.
        Serve(row.body.empty() ? "[other]\n{\n}\n" : UpdateVersionFile(row.body));
        ASSERT_TRUE(Check());
        EXPECT_EQ(m_Update->Update_GetResult(), row.result);
        EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{row.event});
        EXPECT_TRUE(LogHas(row.line));
        EXPECT_EQ(m_Paths.m_Calls, row.paths);
    }
    // Reads what the last row logged, as the log is cleared only at the start of a row.
    EXPECT_TRUE(LogHas("SGS_Update::Update_ReadVersionFile() - latest version: 1.2.3.4"));
}

TEST_F(UpdateTest, NewerVersionsChooseTheirBundleAndTheSwitchSkipsTheDownload)
{
    // An installed layout that the user may write (root's, or a prefix in the home folder) is the
    // package manager's: no download, the address goes to the user, no file of it changes.
    WriteProgramFile("tarvo.installed", "installed\n", fs::perms::owner_read | fs::perms::owner_write);
    // Taken after the marker file is written, so the marker itself belongs to the expected state.
    const auto installed = ProgramSnapshot();
    Serve(NewerFile("bundle", "1.5.0.0"));
    ASSERT_TRUE(Check());
    EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{"UpdateManual updates/bundle.tar.gz"});
    EXPECT_EQ(m_Update->Update_GetInstaller(), nullptr);
    EXPECT_EQ(ProgramSnapshot(), installed);
    // The marker goes while the folder is still writable, and its absence leaves the folder's mode
    // as the only reason for the manual address in the next case.
    fs::remove(m_Program / "tarvo.installed");
    m_Events.m_Events.clear();
    // A folder the program may not write: no download, the address goes to the user.
    fs::permissions(m_Program, fs::perms(0555));
    Serve(NewerFile("bundle", "1.5.0.0"));
    ASSERT_TRUE(Check());
    EXPECT_EQ(m_Update->Update_GetResult(), SGS_Update::UPDATE_FULL);
    EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{"UpdateManual updates/bundle.tar.gz"});
    EXPECT_EQ(m_Update->Update_GetInstaller(), nullptr);
    EXPECT_TRUE(LogHas("minimum version: 1.5.0.0"));
    m_Events.m_Events.clear();
    // The folder is still read-only, so this check also ends with the manual address and needs no
    // download. The minimum now equals the running version, which selects the incremental bundle.
    Serve(NewerFile("bundle", "1.0.0.0") + "\n");
    ASSERT_TRUE(Check());
    EXPECT_EQ(m_Update->Update_GetResult(), SGS_Update::UPDATE_INCREMENTAL);
    EXPECT_EQ(Narrow(m_Update->Update_GetDownloadAddress()), "updates/bundle.tar.gz");
    // With the version check off a newer version completes the check; paths still apply.
    m_Events.m_Events.clear();
    m_NoVersionCheck = 1;
    Serve(NewerFile("bundle") + "[x]\n{\n}\n");
    // Names a newer version but no minimum and no address. With the version check on, this file
    // would fail at the missing minimum, so completing shows that the switch takes effect before
    // those are read.
    const std::string withPath = UpdateVersionFile("tarvo_version_64 = \"2.0.0.0\"\npath_texture = \"tx\"\n");
    Serve(withPath);
    ASSERT_TRUE(Check());
    EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{"CheckCompleted"});
    // The list was never cleared in this test; one entry also shows that the earlier files, which
    // name no paths, set none.
    EXPECT_EQ(m_Paths.m_Calls, std::vector<std::string>{"7 tx"});
}

TEST_F(UpdateTest, AVersionFileIsUsedOnlyWithAValidSignature)
{
    const std::string file = UpdateVersionFile("tarvo_version_64 = \"1.2.3.4\"\npath_texture = \"tx\"\n");
    std::string changed = file;
    // Flips one bit of the line break before the closing brace (10 becomes 11). Length and entries
    // stay the same, so only the signature can tell the two files apart.
    changed[changed.size() - 3] ^= 1;
    const std::string valid = update_test::SignHex(file);
    struct Row
    {
        const char* what;
        std::string served;
        std::string signature; // "<none>": not served
        std::string key;
        bool ok;
    };
    // White space around the signature is accepted, as the first row shows with leading blanks and
    // a trailing CR LF, but other text after it is not. Dropping one of the 128 digits, or one
    // byte of the key, is refused as well.
    const Row rows[] = {
        {"valid", file, "  " + valid + "\r\n", update_test::kPublicKeyHex, true},
        {"file changed", changed, valid, update_test::kPublicKeyHex, false},
        {"other file", file, update_test::SignHex("other"), update_test::kPublicKeyHex, false},
        {"127 digits", file, valid.substr(1), update_test::kPublicKeyHex, false},
        {"not hexadecimal", file, std::string(128, 'g'), update_test::kPublicKeyHex, false},
        {"text around", file, valid + " x", update_test::kPublicKeyHex, false},
        {"missing", file, "<none>", update_test::kPublicKeyHex, false},
        {"key too short", file, valid, std::string(update_test::kPublicKeyHex).substr(2), false},
    };
    // Runs all rows with the version check on and off, since switching off the comparison must not
    // switch off the signature check.
    for (int32_t noCheck : {0, 1})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.what) + (noCheck ? " without check" : ""));
            m_NoVersionCheck = noCheck;
            m_Events.m_Events.clear();
            m_Paths.m_Calls.clear();
            m_Log.m_Lines.clear();
            // Set for every row because the last one leaves a shortened key, which would spoil the
            // first row of the second round.
            SetKey(row.key);
            m_Server.serveFile("/int/files/version.des", row.served);
            nettest::HttpReply missing;
            missing.status = 404;
            missing.reason = "Not Found";
            if (row.signature == "<none>")
                m_Server.route("/int/files/version.des.sig", missing);
            else
                m_Server.serveFile("/int/files/version.des.sig", row.signature);
            ASSERT_TRUE(Check());
            EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{row.ok ? "CheckCompleted" : "CheckFailed"});
            EXPECT_EQ(
                LogHas("SGS_Update::OnVersionFileEventImplementation() - version file signature not valid"),
                !row.ok);
            // A refused file must not redirect assets: its path_texture never reaches the
            // controller, although the entry itself is readable.
            EXPECT_EQ(m_Paths.m_Calls,
                      row.ok ? std::vector<std::string>{"7 tx"} : std::vector<std::string>{});
        }
}

TEST_F(UpdateTest, AVerifiedFullBundleReplacesItsFilesAndAsksForTheRestart)
{
    const auto before = ProgramSnapshot();
    // Entries without a mode are expected as 0644 after the install. No entry names the gui
    // folder, so the install has to create it for new.usi.
    const std::string bundle = update_test::WriteBundle(
        {{"tarvo", "#!/bin/sh\necho new\n", 0755}, {"data.big", "new data"}, {"gui/new.usi", "layout"}});
    Serve(NewerFile(bundle, "1.5.0.0"));
    m_Update->Update_Check(1);
    // Stops as soon as the installer asset exists, because the message box has to be examined
    // before the download completes and closes it.
    ASSERT_TRUE(PumpAssets([&] { return m_Update->Update_GetInstaller() != nullptr; }));
    SGS_MessageBox* box = m_Update->Update_GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m_Scene->FindMember<SGS_MessageBox>(u"updateavailable", m_Update), box);
    EXPECT_EQ(box->MessageBox_GetObserver().MessageBoxObserver_GetType(), 8);
    EXPECT_EQ(box->MessageBox_GetTrackedAsset(), m_Update->Update_GetInstaller());
    ASSERT_TRUE(PumpAssets([&] { return !m_Events.m_Events.empty(); }));
    EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{"DownloadCompleted"});
    EXPECT_EQ(m_Restarts, 1);
    EXPECT_EQ(m_Update->Update_GetMessageBox(), nullptr);
    auto after = ProgramSnapshot();
    EXPECT_EQ(after["tarvo"], std::to_string(0755) + ":#!/bin/sh\necho new\n");
    EXPECT_EQ(after["data.big"], std::to_string(0644) + ":new data");
    EXPECT_EQ(after["gui/new.usi"], std::to_string(0644) + ":layout");
    EXPECT_EQ(after["keep.txt"], before.at("keep.txt"));
    // Three entries before and five after, the additions being gui and gui/new.usi. A temporary or
    // backup file left by the install would raise the count.
    EXPECT_EQ(after.size(), before.size() + 2); // the new folder and its file; nothing staged or kept
}

TEST_F(UpdateTest, AnIncrementalBundleReplacesOnlyItsFile)
{
    auto expected = ProgramSnapshot();
    Serve(NewerFile(update_test::WriteBundle({{"data.big", "patched"}})));
    m_Update->Update_Check(1);
    ASSERT_TRUE(PumpAssets([&] { return !m_Events.m_Events.empty(); }));
    EXPECT_EQ(m_Update->Update_GetResult(), SGS_Update::UPDATE_INCREMENTAL);
    EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{"DownloadCompleted"});
    // Only this entry of the earlier snapshot is changed, so the comparison below also proves that
    // tarvo and keep.txt kept their content and mode.
    expected["data.big"] = std::to_string(0644) + ":patched";
    EXPECT_EQ(ProgramSnapshot(), expected);
}

TEST_F(UpdateTest, FailedDownloadsAndInstallsLeaveTheProgramFolderAsItWas)
{
    const auto before = ProgramSnapshot();
    // data.big comes first, so a failure at the second file happens when there is already a
    // replaced one to undo.
    const std::string good = update_test::WriteBundle({{"data.big", "new data"}, {"tarvo", "new", 0755}});
    struct Row
    {
        const char* what;
        std::string served;       // the bundle served
        // Left empty, the digest of the served bundle itself is signed. Such a row passes the
        // digest check and has to fail in the install step instead.
        std::string signedBundle; // the bundle whose digest is signed
        // With 3, the first three renames succeed and the fourth fails once with EACCES.
        int renamePass;           // renames passing before one fails; -1 none
        const char* line;
    };
    const Row rows[] = {
        {"digest mismatch", good + "x", good, -1, "installer digest does not match: "},
        {"second file's rename fails", good, good, 3, "could not start application: "},
        {"hostile entry", update_test::WriteBundle({{"data.big", "x"}, {"../x", "x"}}), "", -1,
         "could not start application: "},
        {"truncated", good.substr(0, good.size() / 2), "", -1, "could not start application: "},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Events.m_Events.clear();
        m_Log.m_Lines.clear();
        const std::string file = NewerFile(row.signedBundle.empty() ? row.served : row.signedBundle);
        // Must follow NewerFile(), which puts the signed bundle at this same address; in the
        // mismatch row the served copy has one more byte.
        m_Server.serveFile("/int/updates/bundle.tar.gz", row.served);
        Serve(file);
        if (row.renamePass >= 0)
            port::kernel::SetFileFault(port::kernel::FileFault::Rename, 1, EACCES, row.renamePass);
        ASSERT_TRUE(Check());
        // Disarmed right after the check, so that a fault that wasn't used up can't reach the next
        // row.
        port::kernel::SetFileFault(port::kernel::FileFault::Rename, 0, 0);
        EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{"DownloadFailed"});
        EXPECT_TRUE(LogHas(std::string("SGS_Update::OnInstallerFileEventImplementation() - ") + row.line));
        // The snapshot dates from before the first row, so anything a row leaves behind also shows
        // in the rows after it.
        EXPECT_EQ(ProgramSnapshot(), before);
        EXPECT_EQ(m_Restarts, 0);
    }
}

TEST_F(UpdateTest, AnyButtonCancelsTheDownloadAndDestructionCancelsWhatIsPending)
{
    const auto before = ProgramSnapshot();
    Serve(NewerFile(update_test::WriteBundle({{"data.big", "new"}})));
    nettest::HttpReply held; // the bundle's reply waits
    held.body = "never installed";
    // Holding the reply keeps the download pending, so the box stays open for as long as the test
    // needs it.
    held.hold = true;
    m_Server.route("/int/updates/bundle.tar.gz", held);
    m_Update->Update_Check(1);
    ASSERT_TRUE(PumpAssets([&] { return m_Update->Update_GetMessageBox() != nullptr; }));
    SGA_Asset* installer = m_Update->Update_GetInstaller();
    ASSERT_NE(installer, nullptr);
    // Calls the handler directly with a default record. No particular button is passed, and the
    // download is canceled all the same.
    m_Update->OnMessageBoxSelectedImplementation(EVS_RecordT<int32_t>());
    EXPECT_EQ(m_Events.m_Events, std::vector<std::string>{"UpdateCanceled"});
    EXPECT_EQ(installer->m_State.m_Value, SGA_Asset::ASSET_STATE::canceled);
    EXPECT_EQ(m_Update->Update_GetMessageBox(), nullptr);
    // The server answers only after the cancel, so its late body must not reach the program
    // folder.
    m_Server.release();
    EXPECT_EQ(ProgramSnapshot(), before);

    // A check still waiting for its version file: the destructor cancels it and nothing follows.
    m_Events.m_Events.clear();
    m_Update->Update_Check(1);
    SGA_Asset* version = m_Update->Update_GetVersionFile();
    ASSERT_NE(version, nullptr);
    // Holds the asset beyond the update's destruction, so its state can still be read below.
    RTTI_Reference<SGA_Asset> keep(version);
    // The factory takes the address of a DAB_Node pointer, hence the separate variable. m_Update
    // is cleared first so that no dangling pointer remains in the fixture.
    DAB_Node* node = m_Update;
    m_Update = nullptr;
    Factory()->Factory_DeleteNode(&node, 0, 0);
    Frame();
    EXPECT_EQ(SGS_Update::GetStaticClass()->Class_GetInstanceCount(0), 0);
    EXPECT_EQ(keep.Get()->m_State.m_Value, SGA_Asset::ASSET_STATE::canceled);
    // The condition is expected never to come true: it would mean the canceled asset changed state
    // again. The result is ignored because the pumping itself matters, giving a late event the
    // chance to show up.
    PumpAssets([&] { return keep.Get()->m_State.m_Value != SGA_Asset::ASSET_STATE::canceled; });
    EXPECT_TRUE(m_Events.m_Events.empty());
}
