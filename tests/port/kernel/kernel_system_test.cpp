/*
 * Checks the kernel port's system queries and clock conversions. Facts about the running machine,
 * such as memory, host name or release, are only tested for plausibility, while parsers and
 * conversions get fixed inputs with exact answers. Two tests steer the code through environment
 * variables, which belong to the whole process. The battery test needs no real battery: it builds
 * folders below the temporary directory and passes their path to the query.
 */
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace port::kernel;

TEST(KernelSystem, OsReleaseName)
{
    // PRETTY_NAME wins although NAME comes first in the text, and the quotes are stripped.
    EXPECT_EQ(
        ParseOsReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
        "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ParseOsReleaseName("NAME=Arch\n"), "Arch");
    // With neither NAME nor PRETTY_NAME the result is an empty string.
    EXPECT_EQ(ParseOsReleaseName("ID=x\n"), "");
    const OsInfo info = GetOsInfo();
    EXPECT_FALSE(info.name.empty());
    EXPECT_FALSE(info.kernel.empty());
    EXPECT_GT(info.processor_count, 0);
}

TEST(KernelSystem, MemoryAndProcess)
{
    MemoryStatus m;
    ASSERT_TRUE(GetMemoryStatus(m));
    EXPECT_GT(m.total_physical, 0u);
    EXPECT_LE(m.available_physical, m.total_physical);
    EXPECT_LE(m.load_percent, 100u);
    std::uint64_t rss = 0, peak = 0;
    ASSERT_TRUE(GetProcessMemory(rss, peak));
    EXPECT_GT(rss, 0u);
    // The peak is the high-water mark of the resident size, so it can equal the current size but
    // not lie below it.
    EXPECT_GE(peak, rss);
}

TEST(KernelSystem, IdentityQueries)
{
    EXPECT_FALSE(GetHostName().empty());
    EXPECT_FALSE(GetUserName().empty());
    // A machine that reports no adapters passes, as the loop then has no rounds.
    for (const auto& a : GetAdapters()) EXPECT_FALSE(a.name.empty());

    struct Case
    {
        const char* lang;
        const char* language;
        const char* country;
    } cases[] = {{"de_DE.UTF-8", "de", "DE"},
                 {"en_US", "en", "US"},
                 {"fr", "fr", ""},
                 {"C", "", ""},
                 {"pt_BR.utf8@euro", "pt", "BR"}};
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    // LC_ALL and LC_MESSAGES outrank LANG in the usual locale lookup. Left set, they could hide
    // the value each round writes.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lang);
        ::setenv("LANG", c.lang, 1);
        // Declared inside the loop so that a result left from the previous case cannot satisfy
        // this one.
        std::string language, country;
        GetLocale(language, country);
        EXPECT_EQ(language, c.language);
        // For "pt_BR.utf8@euro" the codeset and modifier are cut off, leaving "pt" and "BR"; "fr"
        // has no country and "C" yields neither.
        EXPECT_EQ(country, c.country);
    }
    std::u16string native, english;
    GetLanguageNames("de", native, english);
    EXPECT_EQ(native, u"Deutsch");
    EXPECT_EQ(english, u"German");
    // An unknown language code comes back unchanged as both names.
    GetLanguageNames("xx", native, english);
    EXPECT_EQ(native, u"xx");
    EXPECT_EQ(english, u"xx");
}

TEST(KernelClock, FileTimeCivilConversions)
{
    CivilTime c;
    // File time counts 100 ns ticks from the start of 1601, so zero is a valid moment, not an
    // error.
    ASSERT_TRUE(FileTimeToCivil(0, c));
    EXPECT_EQ(c.year, 1601);
    EXPECT_EQ(c.month, 1);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.day_of_week, 1); // Monday
    // 1970-01-01 and a leap day with milliseconds.
    ASSERT_TRUE(FileTimeToCivil(UnixToFileTime(0), c));
    EXPECT_EQ(c.year, 1970);
    EXPECT_EQ(c.day_of_week, 4); // Thursday
    // The trailing 0 does not match this date, a Thursday; the 4 read back below is worked out
    // from the date.
    CivilTime leap{2024, 2, 29, 13, 45, 10, 123, 0};
    std::uint64_t ft = 0;
    ASSERT_TRUE(CivilToFileTime(leap, ft));
    ASSERT_TRUE(FileTimeToCivil(ft, c));
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 29);
    EXPECT_EQ(c.hour, 13);
    EXPECT_EQ(c.minute, 45);
    EXPECT_EQ(c.second, 10);
    EXPECT_EQ(c.millisecond, 123);
    EXPECT_EQ(c.day_of_week, 4);
    // The second argument is in nanoseconds: 123 ms is 123000000.
    EXPECT_EQ(ft, UnixToFileTime(1709214310, 123000000));
    // 2023 has no 29 February, and 1600 lies before the first file time.
    EXPECT_FALSE(CivilToFileTime({2023, 2, 29, 0, 0, 0, 0, 0}, ft));
    EXPECT_FALSE(CivilToFileTime({1600, 1, 1, 0, 0, 0, 0, 0}, ft));
    // The top bit is set, which would be negative as a signed 64-bit value; such times are
    // refused.
    EXPECT_FALSE(FileTimeToCivil(0x8000000000000000ULL, c));
}

TEST(KernelClock, CalendarAndMonotonic)
{
    std::tm t{};
    ASSERT_TRUE(UtcTime(86400 * 365, t));
    // 365 days after the start of 1970 is the start of 1971, and tm_year counts from 1900.
    EXPECT_EQ(t.tm_year, 71);
    // Read before the tick source, so the later reading may be equal or larger.
    const std::int64_t a = MonotonicMilliseconds();
    EXPECT_GE(MonotonicTickSource().Ticks(), a);
    EXPECT_GT(UnixTimeSeconds(), 1600000000);
}

TEST(KernelSystem, TheSoftwareRasteriserGetsHalfTheProcessorsUnlessTheUserChose)
{
    // Half, rounded down, but at least one: 15 gives 7, while 0 and 1 still give 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 7}, {16, 8}, {64, 32}};
    for (const auto& [processors, threads] : cases)
        EXPECT_EQ(port::kernel::SoftwareRasteriserThreads(processors), threads) << processors;

    const char* before = std::getenv("LP_NUM_THREADS");
    // Copied because the pointer from getenv may become invalid once the variable is changed;
    // afterwards the pointer is only tested for null.
    const std::string saved = before ? before : "";
    ::unsetenv("LP_NUM_THREADS");
    port::kernel::LimitSoftwareRasteriserThreads();
    const char* set = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(set, nullptr);
    const int chosen = std::atoi(set);
    EXPECT_GE(chosen, 1);
    // hardware_concurrency may return 0 when the count is unknown, and max keeps the bound at 1
    // then.
    EXPECT_LE(chosen, std::max(1, int(std::thread::hardware_concurrency()) / 2));
    // The user's own value stays, whatever it is.
    ::setenv("LP_NUM_THREADS", "13", 1);
    port::kernel::LimitSoftwareRasteriserThreads();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "13");
    // The saved string is empty both for an unset and for an empty variable; the pointer tells the
    // two apart.
    if (before)
        ::setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
        ::unsetenv("LP_NUM_THREADS");
}

// A power-supply folder as the kernel lays it out: one folder per supply with its type and state.
TEST(KernelSystem, BatteryPowerIsADischargingBatteryWithNoMainsOnline)
{
    struct Supply
    {
        const char* name;
        const char* type;
        const char* file;
        const char* value;
    };
    const struct
    {
        std::vector<Supply> supplies;
        // A mains supply that reads 0 leaves the answer true; a single one that reads 1 turns it
        // false.
        bool battery;
    } cases[] = {
        {{{"BAT0", "Battery", "status", "Discharging\n"}}, true},
        {{{"BAT0", "Battery", "status", "Discharging\n"}, {"AC", "Mains", "online", "1\n"}}, false},
        {{{"BAT0", "Battery", "status", "Discharging\n"}, {"AC", "Mains", "online", "0\n"}}, true},
        {{{"BAT0", "Battery", "status", "Charging\n"}}, false},
        {{{"BAT0", "Battery", "status", "Full\n"}, {"AC", "Mains", "online", "1\n"}}, false},
        {{{"hidpp_battery_0", "Battery", "status", "Discharging"}, {"AC", "Mains", "online", "1"}}, false},
        {{}, false},
    };
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tarvo_power_" + std::to_string(::getpid()));
    int index = 0;
    for (const auto& c : cases)
    {
        // A folder per case keeps supplies of earlier cases out of the query.
        const std::filesystem::path folder = root / std::to_string(index++);
        std::filesystem::create_directories(folder);
        for (const Supply& s : c.supplies)
        {
            std::filesystem::create_directories(folder / s.name);
            // The temporary stream is closed at the end of the statement, so the content is on
            // file before the query reads it.
            std::ofstream(folder / s.name / "type") << s.type << "\n";
            std::ofstream(folder / s.name / s.file) << s.value;
        }
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(port::kernel::OnBatteryPower(folder.string()), c.battery);
    }
    EXPECT_FALSE(port::kernel::OnBatteryPower((root / "missing").string()));
    // With an error code remove_all reports a failure instead of throwing, so cleanup cannot fail
    // the test.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
