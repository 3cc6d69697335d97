#include "app_entry_support.h"
#include "app_test_support.h"

#include "application/src/application_main/app_config.h"
#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_tarvo.h"
#include "platform/os_global_events.h"
#include "platform/os_registry.h"
#include "port/desktop/desktop_messages.h"
#include "port/kernel/kernel_instance.h"
#include "port/kernel/kernel_local_socket.h"
#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"

#include <signal.h>

#include <exception>
#include <fstream>

namespace desk = port::desktop;

namespace
{
constexpr const char16_t* kRunKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Records the phases and ends the loop at the first frame that says so.
struct EntryPhases
{
    std::vector<int32_t> phases;
    int32_t frameAnswer = 0;
    int32_t operator()(int32_t phase)
    {
        phases.push_back(phase);
        return phase == APP_PHASE_END ? 1 : (phase == APP_PHASE_FRAME ? frameAnswer : 0);
    }
};

class EntryLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desk::WaitMessage(0);
        desk::DiscardMessages();
    }
    void TearDown() override { desk::DiscardMessages(); }
};

TEST_F(EntryLoopTest, QuitInTheMiddleOfTheQueueEndsWithoutAFrameAndLeavesTheRest)
{
    ASSERT_TRUE(desk::PostThreadMessage(0x401, 1, 0));
    ASSERT_TRUE(desk::PostThreadMessage(APP_WM_QUIT, 0, 0));
    ASSERT_TRUE(desk::PostThreadMessage(0x402, 2, 0));
    EntryPhases phases;
    APP_RunMainLoop(std::ref(phases), 0);
    EXPECT_EQ(phases.phases, std::vector<int32_t>{APP_PHASE_END});
    desk::Message rest;
    ASSERT_TRUE(desk::PeekMessage(rest));
    EXPECT_EQ(rest.message, 0x402u);
}

TEST_F(EntryLoopTest, WakeUpMessageIsDroppedAndOneFrameRuns)
{
    ASSERT_TRUE(desk::PostThreadMessage(1691, 0, 0));
    EntryPhases phases;
    phases.frameAnswer = 1;
    APP_RunMainLoop(std::ref(phases), 0);
    EXPECT_EQ(phases.phases, (std::vector<int32_t>{APP_PHASE_FRAME, APP_PHASE_END}));
    desk::Message rest;
    EXPECT_FALSE(desk::PeekMessage(rest));
}

TEST_F(EntryLoopTest, QuitSetByTheStartRunsNoLoop)
{
    EntryPhases phases;
    APP_RunMainLoop(std::ref(phases), 1);
    EXPECT_TRUE(phases.phases.empty());
}

class EntryEndRecorder : public APP_Application
{
public:
    explicit EntryEndRecorder(int* ends) : m_Ends(ends) {}
    void App_End() override { ++*m_Ends; }
    int* m_Ends;
};

TEST(EntryPhaseTest, PhasesAnswerByTheApplicationObject)
{
    ASSERT_EQ(APP_Application::GetInstance(), nullptr);
    for (int32_t phase : {1, 3, 4, 5, 6}) EXPECT_EQ(APP_RunPhase(phase), 1) << phase;
    EXPECT_EQ(APP_RunPhase(2), 0);

    int ends = 0;
    auto* app = new EntryEndRecorder(&ends);
    EXPECT_EQ(APP_Application::GetInstance(), app);
    for (int32_t phase : {2, 3, 4, 6, -1}) EXPECT_EQ(APP_RunPhase(phase), 0) << phase;
    EXPECT_EQ(APP_RunPhase(1), 0); // the base's frame step answers 1: go on
    EXPECT_EQ(APP_RunPhase(5), 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(APP_Application::GetInstance(), nullptr);
}

class EntryAppTest : public AppShellTest
{
};

class EntrySoundListener : public RTTI_Node
{
public:
    explicit EntrySoundListener(std::vector<std::string>* sounds) : m_Sounds(sounds)
    {
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        EVS_Connect(events->RequestSound, events, this, m_Handler, &EntrySoundListener::OnSound);
    }
    void OnSound(const EVS_RecordT<MOS_StringT<24, 1>>& record)
    {
        m_Sounds->push_back(AppNarrow(record.Arg<0>()));
    }
    std::vector<std::string>* m_Sounds;
    EVS_HandlerTemplate<EntrySoundListener> m_Handler;
};

TEST_F(EntryAppTest, FlagFourIsTakenOnceAndQuitEndsTheNextFrameStep)
{
    APP_Tarvo app;
    EXPECT_EQ(APP_Tarvo::GetTarvo(), &app);
    EXPECT_EQ(app.App_TakeFlag4(1), 0);
    app.App_SetFlag4();
    app.App_SetFlag4();
    EXPECT_EQ(app.App_TakeFlag4(0), 1);
    EXPECT_EQ(app.App_TakeFlag4(1), 1);
    EXPECT_EQ(app.App_TakeFlag4(1), 0);
    EXPECT_EQ(app.App_TakeFlag4(0), 0);

    std::vector<std::string> sounds;
    EntrySoundListener listener(&sounds);
    EXPECT_EQ(app.App_FrameStep(), 1);
    app.App_Quit();
    app.App_Quit();
    EXPECT_EQ(app.App_FrameStep(), 2);
    EXPECT_EQ(app.App_GetRunFlags() & APP_Tarvo::RUN_QUIT, APP_Tarvo::RUN_QUIT);
    EXPECT_EQ(sounds, (std::vector<std::string>{"TarvoQuit", "TarvoQuit"}));
}

// The value names the program file (the file this process runs) by its absolute path.
TEST_F(EntryAppTest, AutostartValueNamesTheProgramFileWithItsSwitchesAndIsMirrored)
{
    APP_Tarvo app;
    m_Os->OS_GetCommandLine().CommandLine_AddParameter(u"-rsw", u"");
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();

    EXPECT_EQ(app.App_IsAutostartSet(), 0);
    EXPECT_EQ(app.App_SetApplicationAutostart(0), 1); // nothing to remove
    EXPECT_NE(app.App_SetApplicationAutostart(1), 0);
    MOS_StringT<24, 1> value;
    ASSERT_TRUE(m_Os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                          MOS_StringTemp(u"Tarvoland"), value));
    EXPECT_EQ(AppNarrow(value), "\"" + program + "\" -rsw -autostart");
    const std::string entry = ReadText(m_Root + "/config/autostart/tarvo.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + program + "\" \"-rsw\" \"-autostart\"\n"), std::string::npos) << entry;

    EXPECT_EQ(app.App_IsAutostartSet(), 1);
    EXPECT_NE(app.App_SetApplicationAutostart(0), 0);
    EXPECT_EQ(app.App_IsAutostartSet(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/config/autostart/tarvo.desktop"));
}

// Started by a relative name from a folder whose name holds a blank, the program still names its own
// file: the test above, run in such a child.
TEST_F(EntryAppTest, AutostartOfAProgramStartedByARelativeNameInAFolderWithABlank)
{
    AppChild child;
    const std::string folder = m_Root + "/a b";
    ASSERT_TRUE(
        child.UseProgramIn(folder, std::filesystem::read_symlink("/proc/self/exe").string(), "tarvo tests"));
    child.argv0 = "./tarvo tests";
    child.output = m_Root + "/child.txt";
    EXPECT_EQ(
        child.Run(
            folder,
            {"--gtest_filter=EntryAppTest.AutostartValueNamesTheProgramFileWithItsSwitchesAndIsMirrored"}),
        0)
        << ReadText(child.output);
}

TEST(EntryTextTest, AlreadyRunningTextsAndMachineIdentifier)
{
    const std::u16string english = APP_Tarvo::App_GetAlreadyRunningText(u"1033", u"https://f.example");
    EXPECT_NE(english.find(u"terminate it via the system monitor."), std::u16string::npos);
    EXPECT_EQ(english.substr(english.size() - 20), u"\n\nhttps://f.example.");
    const std::u16string german = APP_Tarvo::App_GetAlreadyRunningText(u"1031", u"https://f.example");
    EXPECT_EQ(german.find(u"Task"), std::u16string::npos);
    EXPECT_EQ(german.substr(0, 30), u"Tarvo Land l\u00e4uft bereits, reag");
    EXPECT_EQ(german.substr(german.size() - 19), u"\nhttps://f.example.");

    // MD5 of the first adapter and the salt; without adapters the salt alone.
    EXPECT_EQ(AppNarrow(APP_Tarvo::App_MakeMachineId(u"", u"")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(AppNarrow(APP_Tarvo::App_MakeMachineId(u"a;b", u"bc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(AppNarrow(APP_Tarvo::App_MakeMachineId(u"", u"abc")), "900150983cd24fb0d6963f7d28e17f72");
}
} // namespace

namespace
{
// The program as a child in a private home: its log, its registry and its pipes.
class EntryChildTest : public AppShellTest
{
protected:
    std::string LogOfChild() const { return ReadText(m_Root + "/data/Tarvoland/Log.txt"); }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    // The first message that arrives on the pipe's listener, as 8-bit text.
    static std::string Received(int listener)
    {
        int err = 0;
        if (port::kernel::LocalWaitReadable(listener, 5000, err) != 1) return "<nothing>";
        const int fd = port::kernel::LocalAccept(listener, err);
        if (fd < 0) return "<no connection>";
        std::string bytes;
        char buffer[256];
        while (port::kernel::LocalWaitReadable(fd, 2000, err) == 1)
        {
            const long n = port::kernel::LocalRead(fd, buffer, sizeof buffer, err);
            if (n <= 0) break;
            bytes.append(buffer, std::size_t(n));
        }
        port::kernel::LocalClose(fd);
        std::string text;
        for (std::size_t i = 0; i + 1 < bytes.size() && (bytes[i] || bytes[i + 1]); i += 2) text += bytes[i];
        return text;
    }
    AppChild m_Child;
};

// A second copy hands its links to the first through the pipe and ends before it touches the
// files they share: the first copy's log, its start-up marker and its autostart entry stay as they were.
TEST_F(EntryChildTest, SecondInstanceHandsItsLinksToTheFirstAndLeavesItsFilesAlone)
{
    struct Case
    {
        const char16_t* mutex;
        const char16_t* pipe;
        std::vector<std::string> arguments;
    };
    const std::string data = m_Root + "/data/Tarvoland/";
    for (const Case& c :
         {Case{u"Local\\Tarvo", u"\\\\.\\pipe\\tarvo", {"-nomessagebox"}},
          Case{u"Local\\TarvoViewer", u"\\\\.\\pipe\\tarvo_viewer", {"-nomessagebox", "-viewer"}}})
    {
        port::kernel::InstanceLock first;
        ASSERT_EQ(first.Acquire(c.mutex), port::kernel::InstanceLockState::Created);
        int err = 0;
        const int listener = port::kernel::LocalListen(c.pipe, err);
        ASSERT_GE(listener, 0);
        // The first copy is still starting: its log has begun and its marker is there.
        std::filesystem::remove_all(data);
        WriteText(data + "Log.txt", "the first copy's line\r\n");
        WriteText(data + "startup_crash.des", "");
        ASSERT_TRUE(m_Os->OS_SetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                              MOS_StringTemp(u"Tarvoland"),
                                              MOS_StringTemp(u"\"/usr/bin/tarvo\" -autostart")));
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"tarvo://EnterScene(42)", "TARVO://StartChat(b\xC3\xB6"
                                                                     "b)"});
        m_Child.errors = m_Root + "/stderr.txt";
        EXPECT_EQ(m_Child.Run(TARVO_BUILD_DIR, arguments), 2);
        const std::string said = ReadText(m_Child.errors);
        EXPECT_EQ(Count(said, "already running; this start was handed to it."), 1) << said;
        EXPECT_EQ(Count(said, "\n"), 1) << said;
        EXPECT_EQ(Received(listener), "tarvo://ToFront()");
        EXPECT_EQ(Received(listener), "tarvo://EnterScene(42)");
        EXPECT_EQ(Received(listener), "TARVO://StartChat(b\xF6"
                                      "b)");
        port::kernel::LocalClose(listener);
        port::kernel::LocalUnlink(c.pipe);
        EXPECT_EQ(ReadText(data + "Log.txt"), "the first copy's line\r\n");
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(data))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"Log.txt", "startup_crash.des"}));
        MOS_StringT<24, 1> value;
        EXPECT_TRUE(m_Os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                              MOS_StringTemp(u"Tarvoland"), value));
    }
}

TEST_F(EntryChildTest, EveryHelpSwitchPrintsTheHelpAndEndsWithZero)
{
    m_Child.output = m_Root + "/stdout.txt";
    for (const char* help : {"-help", "-?", "--help", "-h"})
    {
        SCOPED_TRACE(help);
        EXPECT_EQ(m_Child.Run(TARVO_BUILD_DIR, {help}), 0);
        const std::string said = ReadText(m_Child.output);
        EXPECT_EQ(said.rfind("Usage: tarvo ", 0), 0u) << said;
        EXPECT_NE(said.find("\n  -nomessagebox "), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(m_Root + "/data/Tarvoland/Log.txt"));
    }
}

TEST_F(EntryChildTest, SecondInstanceWhoseFirstDoesNotAnswerShowsTheBox)
{
    port::kernel::InstanceLock first;
    ASSERT_EQ(first.Acquire(u"Local\\Tarvo"), port::kernel::InstanceLockState::Created);
    m_Child.errors = m_Root + "/stderr.txt";
    EXPECT_EQ(m_Child.Run(TARVO_BUILD_DIR, {"-nomessagebox"}), 2);
    const std::string said = ReadText(m_Child.errors);
    EXPECT_NE(said.find("Tarvo Land is already running, but does not respond."), std::string::npos) << said;
    EXPECT_NE(said.find("terminate it via the system monitor."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/data/Tarvoland/Log.txt"));
}

TEST_F(EntryChildTest, NoRenderDeviceEndsWithThreeAndTheFailureText)
{
    EXPECT_EQ(m_Child.Run(TARVO_BUILD_DIR, {"-nomessagebox"}, {"TARVO_GPU_FAIL_CREATE_DEVICE=1", "LC_ALL=C"}),
              3);
    const std::string log = LogOfChild();
    EXPECT_NE(log.find("Tarvo Land: "), std::string::npos) << log;
    EXPECT_NE(log.find("Done."), std::string::npos);
}

// The processes whose command line holds the text (a run's browser names its profile folder).
std::vector<int> EntryProcessesNaming(const std::string& text)
{
    std::vector<int> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc"))
    {
        const int pid = std::atoi(e.path().filename().c_str());
        if (pid <= 0) continue;
        // A process that ends meanwhile fails the read (ESRCH), which the stream reports by throwing.
        std::string line;
        try
        {
            std::ifstream f(e.path() / "cmdline", std::ios::binary);
            line.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        catch (const std::exception&)
        {
            continue;
        }
        if (line.find(text) != std::string::npos) out.push_back(pid);
    }
    return out;
}

TEST_F(EntryChildTest, BrowserStartsWithTheProgramAndNoneOfItIsLeftAtTheEnd)
{
    EXPECT_EQ(m_Child.Run(TARVO_BUILD_DIR, {"-nomessagebox"}, {"TARVO_GPU_FAIL_CREATE_DEVICE=1", "LC_ALL=C"}),
              3);
    const std::string data = m_Root + "/data/Tarvoland/";
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "cefbrowser.log"));
    EXPECT_TRUE(std::filesystem::is_directory(data + "Cache/web"));
    EXPECT_EQ(EntryProcessesNaming("--user-data-dir=" + data + "Cache/web"), std::vector<int>{});
}

TEST_F(EntryChildTest, BrowserThatCannotStartEndsTheProgramWith255)
{
    EXPECT_EQ(m_Child.Run(TARVO_BUILD_DIR, {"-nomessagebox"},
                          {"TARVO_BROWSER_PROGRAM=" + m_Root + "/no-such-browser", "LC_ALL=C"}),
              255);
    const std::string log = LogOfChild();
    EXPECT_NE(log.find("NET_WebBrowserCefInstance5414::InitEmbedded"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not initialize CEF!"), std::string::npos) << log;
}

TEST_F(EntryChildTest, MissingPackIsAFatalStopEndingWithFour)
{
    ASSERT_TRUE(m_Child.UseProgramIn(m_Root + "/bin"));
    m_Child.errors = m_Root + "/stderr.txt";
    EXPECT_EQ(m_Child.Run(m_Root, {"-nomessagebox"}), 4);
    const std::string log = LogOfChild();
    // One error, one box: logged by the stop and by its box, which the entry does not show again;
    // the log names the missing file as it lies on disk.
    EXPECT_EQ(Count(log, "Could not load data (BIG) file. Please re-install Tarvo Land."), 2) << log;
    EXPECT_EQ(Count(log, "the pack is missing: " + m_Root + "/bin/data.big"), 1) << log;
    const std::string said = ReadText(m_Child.errors);
    EXPECT_EQ(Count(said, "Could not load data (BIG) file. Please re-install Tarvo Land."), 1) << said;
    EXPECT_FALSE(std::filesystem::exists(Roaming("dab-config(2).des")));

    // A damaged pack: the same one line, the log naming the file it could not read.
    WriteText(m_Root + "/bin/data.big", std::string(4096, '\x5a'));
    std::filesystem::remove(m_Root + "/data/Tarvoland/Log.txt");
    EXPECT_EQ(m_Child.Run(m_Root, {"-nomessagebox"}), 4);
    const std::string damaged = ReadText(m_Child.errors);
    EXPECT_EQ(Count(damaged, "Could not load data (BIG) file. Please re-install Tarvo Land."), 1) << damaged;
    EXPECT_EQ(Count(LogOfChild(), "cannot read the pack " + m_Root + "/bin/data.big"), 1) << LogOfChild();
    EXPECT_EQ(damaged.find("Sanitizer"), std::string::npos) << damaged;
}

TEST_F(EntryChildTest, StartupCrashMarkerRemovesTheAutostartEntry)
{
    ASSERT_TRUE(m_Os->OS_SetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                          MOS_StringTemp(u"Tarvoland"),
                                          MOS_StringTemp(u"\"/usr/bin/tarvo\" -autostart")));
    const std::string desktopEntry = m_Root + "/config/autostart/tarvo.desktop";
    ASSERT_TRUE(std::filesystem::exists(desktopEntry));
    WriteText(m_Root + "/data/Tarvoland/startup_crash.des", "");
    ASSERT_TRUE(m_Child.UseProgramIn(m_Root + "/bin"));
    m_Child.Run(m_Root, {"-nomessagebox"});
    MOS_StringT<24, 1> value;
    EXPECT_FALSE(m_Os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                           MOS_StringTemp(u"Tarvoland"), value));
    EXPECT_FALSE(std::filesystem::exists(desktopEntry));
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/data/Tarvoland/startup_crash.des"));
}
} // namespace

namespace
{
// Starts the program in the folder, waits until its start phase ended (the start-up marker is gone
// again), and ends it with SIGTERM; the exit code (also when it ended by itself before).
int EntryRunUntilStartedThenTerminate(AppChild& child, const std::string& root,
                                      const std::vector<std::string>& arguments,
                                      const std::string& folder = TARVO_BUILD_DIR)
{
    const std::string marker = root + "/data/Tarvoland/startup_crash.des";
    if (!child.Start(folder, arguments)) return -2000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!std::filesystem::exists(marker) && !child.Ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (std::filesystem::exists(marker) && !child.Ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The marker goes once the start phase has ended, its windows made: from there an end request
    // closes them the normal way, whenever the main loop takes it up.
    if (!child.Ended()) ::kill(child.pid, SIGTERM);
    return child.Wait();
}

// Started from a folder without data.big, the program finds its pack beside itself. Its log stays
// in the data folder, with dated copies of the last 10 starts' logs, its configuration in the
// configuration folder and its cache in the cache folder; the folder it was started from gets nothing.
TEST_F(EntryChildTest, StartedFromAnyFolderRunsAndKeepsEachFileInItsFolder)
{
    const std::string elsewhere = m_Root + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    // Eleven copies of earlier starts and the log of the last start.
    const std::string data = m_Root + "/data/Tarvoland/";
    for (int i = 0; i < 11; ++i)
        WriteText(data + "Log_2024-01-01-00-00-00-00" + std::to_string(10 + i) + ".txt",
                  "start " + std::to_string(i));
    WriteText(data + "Log.txt", "the last start's log\r\n");
    EXPECT_EQ(EntryRunUntilStartedThenTerminate(m_Child, m_Root, {"-nomessagebox"}, elsewhere), 0);
    std::vector<std::string> copies;
    std::string lastCopy;
    for (const auto& entry : std::filesystem::directory_iterator(data))
    {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("Log_")) continue;
        copies.push_back(name);
        if (ReadText(entry.path().string()) == "the last start's log\r\n") lastCopy = name;
    }
    // The seeds were made within a few milliseconds, the clock of the copies' order: which two of
    // them go is not fixed, only that the newest copy stays.
    EXPECT_EQ(copies.size(), 10u);
    EXPECT_FALSE(lastCopy.empty());
    const std::string log = LogOfChild();
    EXPECT_NE(log.find("Done."), std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_TRUE(APP_Config::Config_IsValidFile(
        OS_ToFileName(port::kernel::ProgramPath(Roaming("dab-config(2).des")))));
    // The asset loader's folders (their names reach the disk in lower case).
    EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/cache/Tarvoland/cache/texture"));
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/data/Tarvoland/cache"));
    EXPECT_FALSE(std::filesystem::exists(Roaming("Log.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(EntryChildTest, TerminationEndsThroughTheShutdownWithTheConfigurationSaved)
{
    // A switch value that cannot be read is reported once, on standard error and in the log.
    m_Child.errors = m_Root + "/stderr.txt";
    EXPECT_EQ(
        EntryRunUntilStartedThenTerminate(m_Child, m_Root, {"-nomessagebox", "-donottell", "-sizex", "abc"}),
        0);
    const std::string log = LogOfChild();
    EXPECT_NE(log.find("Done."), std::string::npos) << log;
    const std::string said = ReadText(m_Child.errors);
    EXPECT_EQ(Count(said, "switch value that cannot be read ignored: -sizex \"abc\""), 1) << said;
    EXPECT_EQ(Count(log, "switch value that cannot be read ignored: -sizex \"abc\""), 1);
    EXPECT_TRUE(APP_Config::Config_IsValidFile(
        OS_ToFileName(port::kernel::ProgramPath(Roaming("dab-config(2).des")))));
}

TEST_F(EntryChildTest, SecondViewerThatIsToldNothingStartsAnyway)
{
    port::kernel::InstanceLock first;
    ASSERT_EQ(first.Acquire(u"Local\\TarvoViewer"), port::kernel::InstanceLockState::Created);
    EXPECT_EQ(EntryRunUntilStartedThenTerminate(m_Child, m_Root, {"-nomessagebox", "-donottell", "-viewer"}),
              0);
    EXPECT_TRUE(std::filesystem::exists(Roaming("dab-config(2).des")));
}

TEST_F(EntryChildTest, ConfigurationCrashMarkerLoadsThePackedDefault)
{
    // A configuration of an earlier run, whose load crashed that run.
    WriteText(Roaming("dab-config(2).des"),
              AppRecord(0, "dab_node", "config", "", AppRecord(0, "dab_s32", "leftover", "d0 = \"7\"\n")));
    WriteText(m_Root + "/data/Tarvoland/config_crash.des", "");
    EXPECT_EQ(EntryRunUntilStartedThenTerminate(m_Child, m_Root, {"-nomessagebox", "-donottell"}), 0);
    const std::string log = LogOfChild();
    EXPECT_NE(log.find("recovering from configuration crash"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/data/Tarvoland/config_crash.des"));
    const std::string saved = ReadText(Roaming("dab-config(2).des"));
    EXPECT_EQ(saved.find("leftover"), std::string::npos) << saved;
    EXPECT_TRUE(APP_Config::Config_IsValidFile(
        OS_ToFileName(port::kernel::ProgramPath(Roaming("dab-config(2).des")))));
}

// A fatal stop inside a frame: no end phase, no configuration saved, the texts shown once more by
// the entry, exit code 4 (the code stood at 0). Runs the whole entry in a re-run of this program;
// with defaults, the re-run gets the sanitizers' default options instead of those of the test run.
void EntryStopInAFrame(bool defaults)
{
    std::string root;
    if (const char* given = std::getenv("ENTRY_STOP_HOME"))
        root = given;
    else
    {
        char pattern[] = "/tmp/entrystop_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        ::setenv("ENTRY_STOP_HOME", root.c_str(), 1);
    }
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    auto run = [&]
    {
        if (::chdir(TARVO_BUILD_DIR) != 0) std::exit(90);
        int frames = 0;
        char program[] = "tarvo";
        char quiet[] = "-nomessagebox";
        char* argv[] = {program, quiet, nullptr};
        std::exit(APP_Main(2, argv,
                           [&](int32_t phase)
                           {
                               if (phase == APP_PHASE_END) std::exit(91);
                               if (phase == APP_PHASE_FRAME && ++frames == 3)
                               {
                                   MOS_CheckFlag = 0;
                                   MOS_Terminate("Frame", "stopped inside a frame");
                               }
                               return APP_RunPhase(phase);
                           }));
    };
    std::vector<std::pair<std::string, std::string>> kept;
    if (defaults)
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
            {
                kept.emplace_back(name, value);
                ::unsetenv(name);
            }
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(4), "");
    for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
    std::ifstream in(root + "/data/Tarvoland/Log.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    int boxes = 0;
    for (std::size_t at = log.find("Frame: stopped inside a frame"); at != std::string::npos;
         at = log.find("Frame: stopped inside a frame", at + 1))
        ++boxes;
    // One error, one box: the stop shows it, the entry's end does not show it again.
    EXPECT_EQ(boxes, 1) << log;
    EXPECT_NE(log.find("Done."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root + "/config/Tarvoland/dab-config(2).des"));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ::unsetenv("ENTRY_STOP_HOME");
}

// The end with a browser still closing: the entry works until the browser reports it closed; a
// browser that hangs (its process stopped) is waited for the wait's timeout (5 s, here shortened to
// kEntryHungBrowserWaitMs), then ended with a warning. Runs the whole entry in a re-run of this
// program and writes the seconds from the end phase to the entry's return.
constexpr int32_t kEntryHungBrowserWaitMs = 400;

void EntryBrowserAtTheEnd(bool hang, const std::string& root)
{
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    auto run = [&]
    {
        if (::chdir(TARVO_BUILD_DIR) != 0) std::exit(90);
        int frames = 0;
        std::chrono::steady_clock::time_point quit;
        char program[] = "tarvo";
        char quiet[] = "-nomessagebox";
        char* argv[] = {program, quiet, nullptr};
        if (hang) APP_GetBrowserCloseWait().timeoutMs = kEntryHungBrowserWaitMs;
        APP_Main(2, argv,
                 [&](int32_t phase)
                 {
                     if (phase == APP_PHASE_END)
                     {
                         const int32_t result = APP_RunPhase(phase);
                         quit = std::chrono::steady_clock::now();
                         return result;
                     }
                     if (phase != APP_PHASE_FRAME || ++frames != 3) return APP_RunPhase(phase);
                     NET_WebBrowserCef* browser = NET_CreateWebBrowserCef();
                     browser->CreateWebView({64, 64}, 0);
                     if (hang) ::kill(NET_GetBrowserHost().ProcessId(), SIGSTOP);
                     browser->Shutdown();
                     delete browser;
                     APP_RunPhase(phase);
                     return 1;
                 });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
        std::ofstream(root + "/seconds.txt") << seconds << " " << NET_WebBrowserCef_OpenBrowserCount;
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(EntryBrowserTest, BrowserClosingAtTheEndIsWaitedForAndAHungOneIsEnded)
{
    for (bool hang : {false, true})
    {
        SCOPED_TRACE(hang);
        // The re-run of the program takes the folder of this run.
        const char* name = hang ? "ENTRY_BROWSER_HOME_HUNG" : "ENTRY_BROWSER_HOME";
        std::string root;
        if (const char* given = std::getenv(name))
            root = given;
        else
        {
            char pattern[] = "/tmp/entrybrowser_XXXXXX";
            ASSERT_NE(::mkdtemp(pattern), nullptr);
            root = pattern;
            ::setenv(name, root.c_str(), 1);
        }
        EntryBrowserAtTheEnd(hang, root);
        std::ifstream in(root + "/seconds.txt");
        double seconds = -1;
        int open = -1;
        in >> seconds >> open;
        EXPECT_EQ(open, 0);
        // A hung browser is waited for the whole timeout and ended within a second after it; one
        // that closes ends the wait before the timeout of 5 s.
        const double timeout = kEntryHungBrowserWaitMs / 1000.0;
        if (hang)
        {
            EXPECT_GE(seconds, timeout * 0.9);
            EXPECT_LT(seconds, timeout + 1.0);
        }
        else
            EXPECT_LT(seconds, 4.5);
        std::ifstream logFile(root + "/data/Tarvoland/Log.txt");
        const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
        EXPECT_EQ(log.find("browser did not close; ended") != std::string::npos, hang) << log;
        EXPECT_EQ(EntryProcessesNaming("--user-data-dir=" + root + "/data/Tarvoland/Cache/web"),
                  std::vector<int>{});
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        ::unsetenv(name);
    }
}

TEST(EntryStopTest, FatalStopInAFrameEndsWithFourAndNoSave)
{
    EntryStopInAFrame(false);
}

// The sanitizers' default options check for leaks at exit, which makes the exit slow: threads that
// still run meanwhile must find what they use, and what the stop leaves in place stays reachable.
TEST(EntryStopTest, FatalStopInAFrameEndsWithFourUnderDefaultSanitizerOptions)
{
    EntryStopInAFrame(true);
}
} // namespace
