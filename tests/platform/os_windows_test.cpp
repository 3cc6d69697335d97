/*
 * Tests the platform object from its creation to its end: storage folders, directory listings,
 * file times, log file, crash information, registered resources, machine reports and date
 * conversion. SetUp prepares only the temporary folders and the environment, and a test calls Make
 * when its own files, variables or switches are ready, because the object reads some of them once.
 * Most results are then read back from disk under that folder. Tests that expect a fatal stop run
 * it in a child process, which shares the folder through an environment variable, so the parent
 * can read the log and crash information the child left.
 */
#include "platform/os_windows.h"

#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using port::kernel::ProgramPath;

namespace
{

// Binary mode keeps each carriage return, which the log tests compare. A file that cannot be
// opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A temporary HOME with its own XDG folders; the platform object is made inside it.
class PlatformFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A death test's child re-runs the test in a new process and must use the parent's folders.
        if (const char* parent = std::getenv("TARVO_PLATFORM_TEST_ROOT"))
            root = parent;
        else
        {
            char pattern[] = "/tmp/platform_XXXXXX";
            ASSERT_NE(::mkdtemp(pattern), nullptr);
            root = pattern;
            ::setenv("TARVO_PLATFORM_TEST_ROOT", root.c_str(), 1);
        }
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::unsetenv("TARVO_SAVES");
    }
    void TearDown() override
    {
        // Deleting null does nothing, so tests that never call Make, or that delete the object and
        // reset the pointer, end here without harm.
        delete os;
        fs::remove_all(root);
        ::unsetenv("TARVO_PLATFORM_TEST_ROOT");
    }
    // Kept out of SetUp so that a test can first set variables, or check that no instance exists
    // yet. TearDown deletes the object.
    OS_Windows& Make()
    {
        os = new OS_Windows();
        // The entry's default per-class log settings.
        os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-RTTI_Node wd,ed,id,nd");
        // Skip the processor measurement of the start-up.
        os->OS_GetCpuInfo().detected = 1;
        return *os;
    }
    // The host path of storage location 2, where the log and the crash dumps are.
    std::string LocalFolder() const { return root + "/data/Tarvoland/"; }

    std::string root;
    OS_Windows* os = nullptr;
};

// Starts from 0, so the daylight-saving flag stays clear and whole values can be compared.
MOS_DateTime Stamp(int year, int month, int day, int hour, int minute, int second, int ms)
{
    MOS_DateTime v(0);
    v.DateTime_SetYear(uint32_t(year));
    v.DateTime_SetMonth(uint32_t(month));
    v.DateTime_SetDay(uint32_t(day));
    v.DateTime_SetHour(uint32_t(hour));
    v.DateTime_SetMinute(uint32_t(minute));
    v.DateTime_SetSecond(uint32_t(second));
    v.DateTime_SetMillisecond(uint32_t(ms));
    return v;
}

// Turns a host path into the program's own path form, which the platform calls expect.
MOS_FileName NativeName(const std::string& native)
{
    MOS_FileName name;
    name.FileName_Set(OS_ToTemp(ProgramPath(native)));
    return name;
}

std::u16string TempStd(MOS_StringTemp text)
{
    return OS_ToStd(text);
}

} // namespace

TEST_F(PlatformFixture, InstanceLifetimeAndConstantQueries)
{
    EXPECT_EQ(OS_GetInstance(), nullptr);
    EXPECT_EQ(OS_Instance.Get(), nullptr);
    OS_Windows& w = Make();
    EXPECT_EQ(OS_GetInstance(), &w);
    EXPECT_EQ(OS_Instance.Get(), &w);
    EXPECT_EQ(OS_Windows::GetStaticClass()->Class_GetInstanceCount(0), 1);
    EXPECT_TRUE(w.Node_IsKindOf(OS_Base::GetStaticClass()));
    // Making the platform object also creates the global application clock; deleting it sets that
    // pointer back to null, as checked at the end.
    EXPECT_EQ(OS_ApplicationTime.load()->GetClass(), OS_Time_Windows::GetStaticClass());
    // These values are filled in by the OS_Info_Log calls. Before those run, they are zero or
    // empty.
    EXPECT_EQ(w.OS_GetNumberOfProcessors(), 0);
    EXPECT_EQ(w.OS_GetTotalPhysicalMemory(), 0u);
    EXPECT_TRUE(w.OS_GetOSDescription().StringMemory_IsEmpty());
    EXPECT_TRUE(w.OS_GetCpuDescription().StringMemory_IsEmpty());
    EXPECT_EQ(w.OS_IsReducedPerformanceMode(), 0);
    EXPECT_EQ(w.OS_Is64BitBuild(), 1);
    // The fatal stop without a recovery point: crash information 0 and exit code 4.
    EXPECT_EXIT(OS_Windows second, ::testing::ExitedWithCode(4), "");
    MOS_StringT<24, 1> where, message, version;
    std::int32_t kind = -1;
    // The child wrote this record before it exited. The parent finds it because both use the same
    // temporary folder.
    ASSERT_EQ(w.OS_ReadCrashInfo(0, where, kind, message, version), 1);
    EXPECT_EQ(TempStd(where), u"OS_Windows::OS_Windows()");
    EXPECT_EQ(TempStd(message), u"singleton already created");
    // The pointer is cleared after the delete, or TearDown would delete the object a second time.
    delete os;
    os = nullptr;
    EXPECT_EQ(OS_GetInstance(), nullptr);
    EXPECT_EQ(OS_Instance.Get(), nullptr);
    EXPECT_EQ(OS_ApplicationTime.load(), nullptr);
}

TEST_F(PlatformFixture, DataStorageLocations)
{
    fs::create_directories(root + "/saves");
    ::setenv("TARVO_SAVES", (root + "/saves").c_str(), 1);
    OS_Windows& w = Make();
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(0)), ProgramPath(root + "/saves/Tarvoland/"));
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(1)), ProgramPath(root + "/Pictures/Tarvoland/"));
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(2)), ProgramPath(LocalFolder()));
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(3)), ProgramPath(root + "/config/Tarvoland/"));
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(4)), ProgramPath(root + "/cache/Tarvoland/"));
    // Location 7 is the bare root, while 5 and 6 have no folder and give an empty name.
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(7)), u"\\");
    EXPECT_TRUE(OS_FullName(w.OS_GetDataStorageLocation(5)).empty());
    EXPECT_TRUE(OS_FullName(w.OS_GetDataStorageLocation(6)).empty());
    // Created on demand, base folders included.
    for (const char* folder :
         {"/saves/Tarvoland", "/Pictures/Tarvoland", "/data/Tarvoland", "/config/Tarvoland", "/cache/Tarvoland"})
        EXPECT_TRUE(fs::is_directory(root + folder)) << folder;
    // The value is read once per object.
    ::setenv("TARVO_SAVES", "/elsewhere", 1);
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(0)), ProgramPath(root + "/saves/Tarvoland/"));
}

TEST_F(PlatformFixture, MissingSavesFolderIsNotCreated)
{
    ::setenv("TARVO_SAVES", (root + "/no/such").c_str(), 1);
    OS_Windows& w = Make();
    // The start-up tries to create the storage folders, and the failure for the saves folder goes
    // to the log.
    w.OS_Resource_StartupInit(1);
    EXPECT_EQ(OS_FullName(w.OS_GetDataStorageLocation(0)), ProgramPath(root + "/no/such/Tarvoland/"));
    // The other locations are created with their base folders, but a saves base that is missing
    // stays missing: not even its first part may appear.
    EXPECT_FALSE(fs::exists(root + "/no"));
    // The error number is the Windows one for a missing path.
    EXPECT_NE(ReadAll(LocalFolder() + "Log.txt").find("could not create directory! err: 3\r"),
              std::string::npos);
    ::unsetenv("TARVO_SAVES");
}

TEST(OS_Windows, BuildFolderIsStripped)
{
    struct Case
    {
        const char16_t* folder;
        const char16_t* expected;
    } cases[] = {
        {u"\\opt\\tarvo\\Release64\\", u"\\opt\\tarvo\\"},
        {u"\\opt\\tarvo\\release64\\", u"\\opt\\tarvo\\"},
        {u"\\opt\\tarvo\\Release64\\sub\\", u"\\opt\\tarvo\\Release64\\sub\\"},
        {u"\\opt\\Debug\\Release\\", u"\\opt\\Debug\\"},
        {u"\\opt\\tarvo\\", u"\\opt\\tarvo\\"},
        {u"\\x\\DebugWebMenu64\\", u"\\x\\"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(port::kernel::Utf16ToUtf8(c.folder));
        EXPECT_EQ(OS_Windows::OS_StripBuildFolder(c.folder), c.expected);
    }
}

TEST_F(PlatformFixture, ListingTempFilesAndFileTimes)
{
    OS_Windows& w = Make();
    fs::create_directories(root + "/list/sub");
    std::ofstream(root + "/list/a.txt") << "a";
    std::ofstream(root + "/list/.hidden") << "h";
    CON_Array1D<OS_DirectoryEntry> entries;
    EXPECT_EQ(w.OS_ListDirectory(entries, OS_ToTemp(ProgramPath(root + "/list"))), 1);
    // Three entries are on disk, but the hidden one is left out: a.txt and sub remain.
    EXPECT_EQ(size_t(entries.Array_GetCount()), 2u);
    EXPECT_EQ(w.OS_ListDirectory(entries, OS_ToTemp(ProgramPath(root + "/list"))), 1);
    EXPECT_EQ(size_t(entries.Array_GetCount()), 4u); // appended again
    // A missing folder is not an error: the call answers 1 and adds nothing.
    EXPECT_EQ(w.OS_ListDirectory(entries, OS_ToTemp(ProgramPath(root + "/missing"))), 1);
    EXPECT_EQ(size_t(entries.Array_GetCount()), 4u);

    CON_Array1D<MOS_FileName> dumps;
    // Unlike OS_ListDirectory, which appends, the dump listing empties the array first, so this
    // entry must vanish.
    dumps.Array_Append(NativeName("/old"));
    w.OS_ListCrashDumps(dumps);
    EXPECT_EQ(dumps.Array_GetCount(), 0);
    std::ofstream(LocalFolder() + "CrashData-1.mdmp") << "d";
    w.OS_ListCrashDumps(dumps);
    ASSERT_EQ(dumps.Array_GetCount(), 1);
    EXPECT_EQ(OS_FullName(dumps[0]), ProgramPath(LocalFolder() + "CrashData-1.mdmp"));

    ::setenv("TMPDIR", root.c_str(), 1);
    MOS_FileName temp;
    ASSERT_EQ(w.OS_GetTempFileName(temp), 1);
    // The call does not just make up a name: the file exists afterwards.
    EXPECT_TRUE(fs::exists(port::kernel::NativePath(OS_FullName(temp))));
    ::unsetenv("TMPDIR");

    const MOS_FileName file = NativeName(root + "/list/a.txt");
    const MOS_DateTime accessed = Stamp(2023, 7, 1, 10, 20, 30, 400),
                       written = Stamp(2024, 2, 29, 23, 59, 58, 7);
    // A null pointer means that this time is left alone. Here the creation time is skipped.
    ASSERT_EQ(w.OS_SetFileDateTimes(file, nullptr, &accessed, &written), 1);
    MOS_DateTime a(1), wr(0); // the daylight-saving flag of an output stays
    ASSERT_EQ(w.OS_GetFileDateTimes(file, nullptr, &a, &wr), 1);
    // The output began with the flag set, so the expected value has it added; the other output
    // began at 0.
    EXPECT_EQ(a.m_Value, accessed.m_Value | 1);
    EXPECT_EQ(wr.m_Value, written.m_Value);
    // With nothing to set, the call still succeeds.
    EXPECT_EQ(w.OS_SetFileDateTimes(file, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(w.OS_GetFileDateTimes(NativeName(root + "/none"), nullptr, &a, nullptr), 0);

    MOS_DateTime t(1);
    EXPECT_EQ(w.OS_FileTimeToDateTime(0, t), 1);
    // Zero file time is the start of 1601, zero seconds the start of 1970. The value began with
    // the flag set and compares equal to one without it, so this conversion clears the flag, which
    // OS_GetFileDateTimes keeps.
    EXPECT_EQ(t.m_Value, Stamp(1601, 1, 1, 0, 0, 0, 0).m_Value);
    EXPECT_EQ(w.OS_GetSecondsAsDateTime(0, &t, 0), 1);
    EXPECT_EQ(t.m_Value, Stamp(1970, 1, 1, 0, 0, 0, 0).m_Value);
}

TEST_F(PlatformFixture, LogHeaderLinesAndRotation)
{
    OS_Windows& w = Make();
    const std::string log = LocalFolder() + "Log.txt";
    fs::create_directories(LocalFolder());
    std::ofstream(log) << "previous run\r\n";
    const MOS_DateTime written = Stamp(2024, 5, 17, 13, 45, 10, 123);
    // The rotated name is built from the time the log was last written, so that time is fixed
    // here. Its milliseconds are padded to four digits: 123 becomes 0123.
    ASSERT_EQ(w.OS_SetFileDateTimes(NativeName(log), nullptr, nullptr, &written), 1);

    w.OS_Resource_StartupInit(1);
    EXPECT_EQ(OS_FullName(w.OS_GetLogFileName()), ProgramPath(log));
    EXPECT_EQ(ReadAll(LocalFolder() + "Log_2024-05-17-13-45-10-0123.txt"), "previous run\r\n");
    // The old log has moved away and the new one is not created until the first line is written.
    EXPECT_FALSE(fs::exists(log));

    MOS_LogWrite(u"first \u00e9");
    OS_Log(OS_LOG_WARN, "OS_Windows::Test", u"second");
    const std::string text = ReadAll(log);
    std::istringstream lines(text);
    std::string dashes, header, dashes2, first, second;
    // getline removes the line feed only, so each expected line below still ends in a carriage
    // return.
    std::getline(lines, dashes);
    std::getline(lines, header);
    std::getline(lines, dashes2);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(header.rfind("Tarvo Land ", 0), 0u);
    // The date depends on the day of the run, so only the length is compared.
    EXPECT_EQ(header.size(), std::string("Tarvo Land MM/DD/YY HH:MM:SS\r").size());
    // The dashes are as long as the header without its carriage return.
    EXPECT_EQ(dashes, std::string(header.size() - 1, '-') + "\r");
    EXPECT_EQ(dashes2, dashes);
    EXPECT_EQ(first, "first \xC3\xA9\r");
    EXPECT_EQ(second, "[WARN]  OS_Windows::Test() - second\r");
    EXPECT_EQ(text.find("Tarvo Land", text.find("Tarvo Land") + 1), std::string::npos); // one header per run
}

TEST_F(PlatformFixture, LogIsKeptWhenItsCopyFails)
{
    OS_Windows& w = Make();
    const std::string log = LocalFolder() + "Log.txt";
    fs::create_directories(LocalFolder());
    std::ofstream(log) << "keep me\r\n";
    const MOS_DateTime written = Stamp(2024, 1, 2, 3, 4, 5, 6);
    ASSERT_EQ(w.OS_SetFileDateTimes(NativeName(log), nullptr, nullptr, &written), 1);
    // A folder where the copy should go makes the copy fail.
    fs::create_directories(LocalFolder() + "Log_2024-01-02-03-04-05-0006.txt");
    w.OS_Resource_StartupInit(1);
    // The old text stays at the front, since a log that could not be copied must not be lost. The
    // file may have grown after it, so only these nine bytes are compared.
    EXPECT_EQ(ReadAll(log).substr(0, 9), "keep me\r\n");
}

TEST_F(PlatformFixture, NoLogFileSwitchLeavesTheLogAlone)
{
    OS_Windows& w = Make();
    // The switch has to be set before the start-up, which is when the old log would be rotated.
    w.OS_GetCommandLine().CommandLine_AddParameter(u"-nologfile", u"");
    const std::string log = LocalFolder() + "Log.txt";
    fs::create_directories(LocalFolder());
    std::ofstream(log) << "old\r\n";
    w.OS_Resource_StartupInit(1);
    MOS_LogWrite(u"nothing");
    EXPECT_EQ(w.OS_IsLogFileActive(), 0);
    // The old log is neither rotated nor extended.
    EXPECT_EQ(ReadAll(log), "old\r\n");
}

TEST_F(PlatformFixture, LogFileSwitchAndCleanUpKeepsTen)
{
    OS_Windows& w = Make();
    // The log goes to another file, so Log.txt is not this run's log and stays where it is.
    w.OS_GetCommandLine().CommandLine_AddParameter(u"-logfile", OS_ToTemp(ProgramPath(root + "/mylog.txt")));
    fs::create_directories(LocalFolder());
    // Twelve rotated files, created in this order, and a folder that matches the pattern.
    for (int i = 0; i < 12; ++i)
        std::ofstream(LocalFolder() + "Log_" + std::to_string(100 + i) + ".txt") << i;
    fs::create_directories(LocalFolder() + "log_folder.txt");
    // Does not match the rotated names, so it neither counts towards the ten nor is deleted.
    std::ofstream(LocalFolder() + "Log.txt") << "current";
    w.OS_Resource_StartupInit(1);
    EXPECT_EQ(OS_FullName(w.OS_GetLogFileName()), ProgramPath(root + "/mylog.txt"));
    int left = 0;
    for (int i = 0; i < 12; ++i)
        left += fs::exists(LocalFolder() + "Log_" + std::to_string(100 + i) + ".txt");
    // Twelve rotated files less the two deleted. The folder with a matching name must not use up
    // one of the ten places.
    EXPECT_EQ(left, 10);
    EXPECT_TRUE(fs::exists(LocalFolder() + "Log.txt"));
    EXPECT_TRUE(fs::is_directory(LocalFolder() + "log_folder.txt"));
    MOS_LogWrite(u"here");
    EXPECT_NE(ReadAll(root + "/mylog.txt").find("here\r\n"), std::string::npos);
}

TEST_F(PlatformFixture, CrashInfoRoundTripAndCorruptFiles)
{
    OS_Windows& w = Make();
    // Index 0: the first write of the run wins.
    EXPECT_EQ(
        w.OS_WriteCrashInfo(0, "CON_Array1::Resize()", "Negative size not allowed", 0, MOS_StringT<24, 1>()),
        1);
    // Only index 0 is locked after its first write, so that a later failure cannot hide the first
    // one. Index 1 is written several times below.
    EXPECT_EQ(w.OS_WriteCrashInfo(0, "other", "other", 0, MOS_StringT<24, 1>()), 0);
    MOS_StringT<24, 1> where, message, version;
    std::int32_t kind = -1;
    ASSERT_EQ(w.OS_ReadCrashInfo(0, where, kind, message, version), 1);
    EXPECT_EQ(TempStd(where), u"CON_Array1::Resize()");
    // Without a report text the detail becomes the message; with one, as below, it joins the place
    // instead.
    EXPECT_EQ(TempStd(message), u"Negative size not allowed");
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(TempStd(version).rfind(TempStd(w.OS_GetVersionText(1)) + u" running time ", 0), 0u);
    // The word 64bit has five characters and must stand directly before the running time.
    EXPECT_EQ(TempStd(version).find(u"64bit"), TempStd(version).find(u" running") - 5);
    MOS_FileName fileName;
    w.OS_GetCrashInfoFileName(fileName, 0);
    std::u16string name = OS_FullName(fileName);
    EXPECT_EQ(name, ProgramPath(root + "/config/Tarvoland/crash_info0.txt"));
    EXPECT_FALSE(port::kernel::Exists(name)); // deleted after reading

    // Detail and message: detail joins the where text.
    ASSERT_EQ(w.OS_WriteCrashInfo(1, "APP_Memory::Memory_HandleOutOfMemory()", "no memory", 1,
                                  MOS_StringT<24, 1>(u"report")),
              1);
    ASSERT_EQ(w.OS_ReadCrashInfo(1, where, kind, message, version), 1);
    EXPECT_EQ(TempStd(where), u"APP_Memory::Memory_HandleOutOfMemory() no memory");
    EXPECT_EQ(TempStd(message), u"report");
    EXPECT_EQ(kind, 1);
    // Null for place and detail is allowed and reads back as empty text.
    ASSERT_EQ(w.OS_WriteCrashInfo(1, nullptr, nullptr, 2, MOS_StringT<24, 1>()), 1);
    ASSERT_EQ(w.OS_ReadCrashInfo(1, where, kind, message, version), 1);
    EXPECT_TRUE(where.StringMemory_IsEmpty());
    EXPECT_TRUE(message.StringMemory_IsEmpty());

    // Truncated, and a length that runs past the end: rejected and left on disk.
    ASSERT_EQ(w.OS_WriteCrashInfo(1, "where", "detail", 0, MOS_StringT<24, 1>()), 1);
    w.OS_GetCrashInfoFileName(fileName, 1);
    name = OS_FullName(fileName);
    auto bytes = *port::kernel::ReadWholeFile(name);
    // The second damage starts from this intact copy, so the two faults are tested one at a time.
    const auto full = bytes;
    bytes.resize(bytes.size() - 2);
    ASSERT_TRUE(port::kernel::WriteWholeFile(name, bytes.data(), bytes.size()));
    where = u"untouched";
    EXPECT_EQ(w.OS_ReadCrashInfo(1, where, kind, message, version), 0);
    // A rejected file must not change the outputs, not even in part.
    EXPECT_EQ(TempStd(where), u"untouched");
    EXPECT_TRUE(port::kernel::Exists(name));
    bytes = full;
    // Sets the length at the start of the file to 0x7FFFFFFF, lowest byte first, which is far more
    // than the file holds. The reader has to compare it with the remaining bytes before using it.
    bytes[0] = 0xFF, bytes[1] = 0xFF, bytes[2] = 0xFF, bytes[3] = 0x7F;
    ASSERT_TRUE(port::kernel::WriteWholeFile(name, bytes.data(), bytes.size()));
    EXPECT_EQ(w.OS_ReadCrashInfo(1, where, kind, message, version), 0);
    EXPECT_TRUE(port::kernel::Exists(name));
    EXPECT_EQ(w.OS_DeleteCrashInfo(1), 1);
    // Deleting a record that is already gone also counts as success.
    EXPECT_EQ(w.OS_DeleteCrashInfo(1), 1);
    EXPECT_EQ(w.OS_ReadCrashInfo(1, where, kind, message, version), 0);
}

namespace
{
// Adds its name and 1 or 2 to a shared string at each notification, so one comparison shows which
// resources were called and in what order. The deletion counter may be null, as it is for the
// objects on the stack.
class TestResource : public OS_Resource
{
public:
    TestResource(const char16_t* name, int* deleted, std::string* calls)
        : name(name), deleted(deleted), calls(calls)
    {
    }
    ~TestResource() override
    {
        if (deleted) ++*deleted;
    }
    MOS_StringT<24, 1>& Resource_GetName(MOS_StringT<24, 1>& out) override
    {
        out = OS_ToTemp(name);
        return out;
    }
    void Resource_NotifyFirst() override { *calls += port::kernel::Utf16ToUtf8(name) + "1 "; }
    void Resource_NotifySecond() override { *calls += port::kernel::Utf16ToUtf8(name) + "2 "; }
    std::u16string name;
    int* deleted;
    std::string* calls;
};
} // namespace

TEST_F(PlatformFixture, ResourceRegistry)
{
    OS_Windows& w = Make();
    w.OS_Resource_StartupInit(0);
    int deleted = 0;
    std::string calls;
    // These live on the stack, so they must be unregistered before OS_Resource_DestructAll, which
    // deletes whatever is still in the table.
    TestResource a(u"A", nullptr, &calls), b(u"B", nullptr, &calls), c(u"C", nullptr, &calls),
        d(u"D", nullptr, &calls);
    EXPECT_EQ(w.OS_RegisterResource(nullptr), nullptr);
    w.OS_RegisterResource(&a);
    w.OS_RegisterResource(&b);
    w.OS_RegisterResource(&c);
    EXPECT_EQ(w.OS_UnregisterResource(&b), &b);
    // The second attempt finds no entry and answers null.
    EXPECT_EQ(w.OS_UnregisterResource(&b), nullptr);
    w.OS_RegisterResource(&d);
    EXPECT_EQ(w.OS_GetResource(1), &d); // the first free entry
    w.OS_Resource_NotifyAllFirst();
    w.OS_Resource_NotifyAllSecond();
    // The order is that of the table and not of registration: D took the entry B had left and so
    // comes before C.
    EXPECT_EQ(calls, "A1 D1 C1 A2 D2 C2 ");
    // The same pointer twice uses two entries; unregistering empties the first.
    w.OS_RegisterResource(&a);
    // Entries 0 to 2 hold A, D and C, so the second A goes to entry 3.
    EXPECT_EQ(w.OS_GetResource(3), &a);
    w.OS_UnregisterResource(&a);
    EXPECT_EQ(w.OS_GetResource(0), nullptr);
    EXPECT_EQ(w.OS_GetResource(3), &a);
    w.OS_UnregisterResource(&a);
    w.OS_UnregisterResource(&c);
    w.OS_UnregisterResource(&d);
    // A full table refuses.
    std::vector<std::unique_ptr<TestResource>> many;
    // The table has to be empty here, or it would be full before the loop ends.
    for (int i = 0; i < OS_Base::kResourceCount; ++i)
    {
        many.push_back(std::make_unique<TestResource>(u"M", nullptr, &calls));
        EXPECT_EQ(w.OS_RegisterResource(many.back().get()), many.back().get());
    }
    TestResource extra(u"X", nullptr, &calls);
    // The stop happens in a child process, so the table here stays as it was and the test can go
    // on. The child's log line is in the shared folder.
    EXPECT_EXIT(w.OS_RegisterResource(&extra), ::testing::ExitedWithCode(4), "");
    EXPECT_NE(ReadAll(LocalFolder() + "Log.txt")
                  .find("[ERROR] MOS_Terminate() - [TERMINATION] OS_RegisterResource() - resource overflow"),
              std::string::npos);
    for (auto& m : many) w.OS_UnregisterResource(m.get());

    // What is left at shutdown is warned about and deleted.
    w.OS_RegisterResource(new TestResource(u"Leftover", &deleted, &calls));
    // The table owns what is left at this point: it deletes the resource, so the test must not.
    w.OS_Resource_DestructAll();
    EXPECT_EQ(deleted, 1);
    EXPECT_NE(
        ReadAll(LocalFolder() + "Log.txt")
            .find("[WARN]  OS_Base::OS_Resource_DestructAll() - resource Leftover was not unregistered"),
        std::string::npos);
}

TEST_F(PlatformFixture, ReportsRecordValues)
{
    OS_Windows& w = Make();
    w.OS_Resource_StartupInit(1);
    w.OS_Info_LogOS();
    w.OS_Info_LogSysMem();
    w.OS_Info_LogCpu();
    // The three calls above have recorded the values that InstanceLifetimeAndConstantQueries finds
    // at zero.
    EXPECT_GT(w.OS_GetNumberOfProcessors(), 0);
    EXPECT_GT(w.OS_GetTotalPhysicalMemory(), 0u);
    const std::u16string os_text = TempStd(w.OS_GetOSDescription());
    EXPECT_EQ(os_text.substr(os_text.size() - 4), u" x64");
    const std::u16string cpu = TempStd(w.OS_GetCpuDescription());
    // A machine may give no processor name; if there is one, blanks at both ends must have been
    // removed.
    if (!cpu.empty())
    {
        EXPECT_NE(cpu.front(), u' ');
        EXPECT_NE(cpu.back(), u' ');
    }
    const std::string log = ReadAll(LocalFolder() + "Log.txt");
    EXPECT_NE(log.find("[INFO]  OS_Windows::OS_Info_LogOS() - Operating System:\r\n"), std::string::npos);
    EXPECT_NE(log.find("[INFO]  OS_Windows::OS_Info_LogSysMem() - TotalPhys : "), std::string::npos);
    EXPECT_NE(log.find("[INFO]  OS_Windows::OS_Info_LogCpu() - Speed   : "), std::string::npos);
    EXPECT_EQ(TempStd(w.OS_GetVersionText(0)), u"0.1.0.0"); // the build's version
    EXPECT_EQ(TempStd(w.OS_GetVersionText(0)).find(u" 64bit"), std::u16string::npos);
    EXPECT_EQ(TempStd(w.OS_GetVersionText(1)), TempStd(w.OS_GetVersionText(0)) + u" 64bit");
    w.OS_Info_LogTypes();
    EXPECT_NE(ReadAll(LocalFolder() + "Log.txt").find("\r\nb32 : 32 ok.\r\nu8   : 8 ok.\r\n"),
              std::string::npos);
}

// The family is the base family plus the extended family when the base is 15.
TEST_F(PlatformFixture, ProcessorFamilyInTheReport)
{
    OS_Windows& w = Make();
    w.OS_Resource_StartupInit(1);
    struct Case
    {
        int family, extendedFamily;
        const char* line;
    } cases[] = {{15, 11, "Family  : 26\r"}, {15, 0, "Family  : 15\r"}, {6, 3, "Family  : 6\r"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The values set here survive the report because Make marked the processor as already
        // measured.
        w.OS_GetCpuInfo().family = c.family;
        w.OS_GetCpuInfo().extendedFamily = c.extendedFamily;
        // Lines of earlier rounds stay in the log, so the search starts at its present end.
        const size_t before = ReadAll(LocalFolder() + "Log.txt").size();
        w.OS_Info_LogCpu();
        EXPECT_NE(ReadAll(LocalFolder() + "Log.txt").find(c.line, before), std::string::npos);
    }
}

TEST(OS_Windows, SpeedRoundingAndProcessorNames)
{
    // A speed goes to the nearest of unevenly spaced steps, and a tie goes up. 2010 lies midway
    // between 2000 and 2020 and gives 2020; 2026 is 6 from 2020 but 7 from 2033 and gives 2020,
    // while 2027 gives 2033.
    struct Speed
    {
        std::uint32_t raw, rounded;
    } speeds[] = {{1997, 2000}, {2664, 2666}, {2133, 2133}, {2010, 2020}, {2009, 2000}, {2027, 2033},
                  {2026, 2020}, {2095, 2100}, {2085, 2090}, {2063, 2066}, {0, 0}};
    for (const auto& s : speeds)
    {
        SCOPED_TRACE(s.raw);
        EXPECT_EQ(OS_Windows::CpuInfo::CpuInfo_RoundSpeed(s.raw), s.rounded);
    }
    // The name depends on all four numbers. Type 1 gives the OverDrive name for family 5, model 2,
    // but not for model 3, and an extended family of 1 makes the known family 15, model 9 unknown.
    struct Name
    {
        int type, family, model, extendedFamily;
        const char* name;
    } names[] = {
        {0, 4, 8, 0, "DX4(TM) processor"},
        {1, 4, 8, 0, "DX4(TM) OverDrive(R) processor"},
        {1, 5, 2, 0, "Pentium(R) OverDrive(R) processor"},
        {1, 5, 3, 0, "Pentium(R) processor"},
        {0, 6, 28, 0, "Atom\xE2\x84\xA2 Pineview / Silverthorne"},
        {0, 6, 60, 0, "Haswell"},
        {0, 6, 167, 0, "Unknown processor"},
        {0, 15, 9, 0, "Pentium(R) 4 processor"},
        {0, 15, 9, 1, "Unknown processor"},
        {0, 3, 0, 0, "Unknown processor"},
    };
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.name);
        OS_Windows::CpuInfo info;
        info.type = n.type, info.family = n.family, info.model = n.model,
        info.extendedFamily = n.extendedFamily;
        EXPECT_STREQ(info.CpuInfo_GetProcessorName(), n.name);
    }
}

TEST_F(PlatformFixture, PowerClassAndIdentity)
{
    OS_Windows& w = Make();
    EXPECT_EQ(w.OS_GetMachinePowerClass(), 0); // nothing recorded yet
    w.OS_Info_LogOS();
    const int n = w.OS_GetNumberOfProcessors();
    // Fewer than two processors give class 0, two or three give 1, and four or more give 2.
    EXPECT_EQ(w.OS_GetMachinePowerClass(), n < 2 ? 0 : n < 4 ? 1 : 2);

    const std::u16string macs = TempStd(w.OS_GetMacAddress());
    if (!macs.empty())
    {
        EXPECT_EQ(macs.back(), u';');
        // Each address takes 17 characters and a semicolon, so the length is a multiple of 18. A
        // machine without one gives an empty text.
        EXPECT_EQ(macs.size() % 18, 0u);
    }
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    // LC_ALL and LC_MESSAGES outrank LANG, so both had to be removed. The encoding after the dot
    // is cut off.
    EXPECT_EQ(TempStd(w.OS_GetSystemLocaleCode()), u"de_DE");
    EXPECT_EQ(TempStd(w.OS_GetSystemLanguageName()), u"Deutsch (German)");
    ::setenv("LANG", "en_US.UTF-8", 1);
    // The English name in brackets is added only for other languages.
    EXPECT_EQ(TempStd(w.OS_GetSystemLanguageName()), u"English");
    EXPECT_FALSE(w.OS_GetUserName().StringMemory_IsEmpty());
    EXPECT_FALSE(w.OS_GetComputerName().StringMemory_IsEmpty());
    EXPECT_EQ(w.OS_FormatDateTime(0).StringMemory_GetLength(), 16);
    MOS_StringT<24, 1> minutes, zone;
    // Called once in whatever zone is set and again after the change: the second answer must
    // follow TZ and not a value kept from the first.
    w.OS_GetLocalTimeAndZone(nullptr, nullptr, &zone, &minutes);
    ::setenv("TZ", "UTC", 1);
    w.OS_GetLocalTimeAndZone(nullptr, nullptr, &zone, &minutes);
    EXPECT_EQ(TempStd(minutes), u"0");
    EXPECT_EQ(TempStd(zone), u"+0000");
    ::unsetenv("TZ");
}

TEST_F(PlatformFixture, SecondsAndDateTimes)
{
    OS_Windows& w = Make();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    MOS_DateTime t(0);
    // The last argument asks for local time, which is the same as UTC here because of the TZ set
    // above.
    ASSERT_EQ(w.OS_GetSecondsAsDateTime(1709214310, &t, 1), 1);
    EXPECT_EQ(t.m_Value, Stamp(2024, 2, 29, 13, 45, 10, 0).m_Value);
    std::int64_t seconds = 0;
    ASSERT_EQ(w.OS_GetDateTimeAsSeconds(t, seconds), 1);
    EXPECT_EQ(seconds, 1709214310);
    MOS_DateTime now;
    w.OS_GetCurrentDateTime(now);
    EXPECT_GE(now.DateTime_GetYear(), 2024u);
    // Without the zone's data file the C library would fall back to UTC and the checks would fail
    // for no fault of the code.
    if (fs::exists("/usr/share/zoneinfo/Europe/Berlin"))
    {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        ASSERT_EQ(w.OS_GetSecondsAsDateTime(1719835200, &t, 1), 1); // 1 July 2024 12:00 UTC
        EXPECT_EQ(t.DateTime_GetDaylightSaving(), 1u);
        // 12:00 UTC is 14:00 in Berlin in summer.
        EXPECT_EQ(t.DateTime_GetHour(), 14u);
        // With 0 as the last argument the daylight-saving flag left by the call before is cleared.
        ASSERT_EQ(w.OS_GetSecondsAsDateTime(1719835200, &t, 0), 1);
        EXPECT_EQ(t.DateTime_GetDaylightSaving(), 0u);
        MOS_StringT<24, 1> zone, minutes;
        w.OS_GetLocalTimeAndZone(nullptr, nullptr, &zone, &minutes);
        const std::u16string z = TempStd(zone), m = TempStd(minutes);
        // Which pair applies depends on the day the test runs. The minutes are UTC less local
        // time, so their sign is opposite to that of the zone text: +0100 goes with -60.
        EXPECT_TRUE((z == u"+0100" && m == u"-60") || (z == u"+0200" && m == u"-120"))
            << TempStd(zone).size();
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(PlatformFixture, DebuggerOutputAndLinesFromManyThreads)
{
    OS_Windows& w = Make();
    w.OS_GetCommandLine().CommandLine_AddParameter(u"-odb", u"");
    w.OS_Resource_StartupInit(0);
    ::testing::internal::CaptureStderr();
    MOS_LogWrite(u"to the debugger");
    // On standard error the line ends in a line feed alone, while the log file adds a carriage
    // return.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to the debugger\n");

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t]
            {
                // The lines differ in one letter only, so all have the same length and a torn or
                // mixed line shows up by its size.
                const std::u16string line =
                    u"thread " + std::u16string(1, char16_t(u'A' + t)) + u" line of some length";
                for (int i = 0; i < 50; ++i) MOS_LogWrite(line.c_str());
            });
    ::testing::internal::CaptureStderr();
    for (auto& t : threads) t.join();
    ::testing::internal::GetCapturedStderr();
    // Read only after the join, when all threads have finished writing.
    std::istringstream lines(ReadAll(LocalFolder() + "Log.txt"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        // Skips the header and other lines that the threads did not write.
        if (line.rfind("thread ", 0) != 0) continue;
        ++count;
        EXPECT_EQ(line.size(), std::string("thread A line of some length\r").size()) << line;
    }
    // Four threads with 50 lines each: none may be lost.
    EXPECT_EQ(count, 200);
}
