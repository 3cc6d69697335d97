/*
 * Drives the application clock with ticks that the test moves by hand, so elapsed time is exact
 * and nothing sleeps. The mode 0 tests build a clock on such a source, advance it and compare the
 * reading; pause and resume decide which ticks count. The others check the year-start table, the
 * process-wide server time and mode 1, which runs on the real counter.
 */
#include "platform/os_time.h"

#include "port/kernel/kernel_clock.h"

#include <gtest/gtest.h>

namespace
{
class ManualTicks : public port::kernel::TickSource
{
public:
    std::int64_t Ticks() override { return now; }
    std::int64_t now = 5000; // arbitrary origin
};
} // namespace

TEST(OS_Time, FirstReadingIsOffsetAndTicksAdvance)
{
    ManualTicks ticks;
    OS_Time_Windows clock(0, 2.0, &ticks);
    ticks.now += 700; // before the first reading: does not count
    // The first reading fixes the origin: the 700 ticks before it are dropped and the offset of
    // 2.0 comes back alone.
    EXPECT_EQ(clock.Time_GetSeconds(), 2.0);
    ticks.now += 1500;
    // 1500 ticks at 1000 per second are 1.5 s, added to the offset 2.0.
    EXPECT_EQ(clock.Time_GetSeconds(), 3.5);
    EXPECT_EQ(clock.Time_GetSecondsF(), 3.5f);
    EXPECT_EQ(clock.Time_GetElapsedCount(), 1500u);
    EXPECT_EQ(clock.Time_GetFrequency(), 1000u);
}

TEST(OS_Time, PauseHoldsStillAndResumeNeverGoesBack)
{
    ManualTicks ticks;
    OS_Time_Windows clock(0, 0.0, &ticks);
    EXPECT_EQ(clock.Time_GetSeconds(), 0.0);
    ticks.now += 10000;
    EXPECT_EQ(clock.Time_Pause(), 1);
    EXPECT_EQ(clock.Time_Pause(), 0); // already paused
    ticks.now += 1000;
    EXPECT_EQ(clock.Time_GetSeconds(), 10.0); // holds still
    ticks.now += 1000;
    const double last_in_pause = clock.Time_GetSeconds();
    EXPECT_EQ(clock.Time_Resume(), 1);
    EXPECT_GE(clock.Time_GetSeconds(), last_in_pause);
    // The 2000 ticks of the pause are cut out, so time goes on from 10.0, where the pause began.
    EXPECT_EQ(clock.Time_GetSeconds(), 10.0);
    ticks.now += 500;
    EXPECT_EQ(clock.Time_GetSeconds(), 10.5);
    EXPECT_EQ(clock.Time_Resume(), 0); // not paused
    EXPECT_EQ(clock.Time_GetSeconds(), 10.5);
}

TEST(OS_Time, PauseBeforeFirstReading)
{
    ManualTicks ticks;
    OS_Time_Windows clock(0, 1.0, &ticks);
    EXPECT_EQ(clock.Time_Pause(), 1);
    // These ticks fall inside the pause and never count; only the 250 after the resume do.
    ticks.now += 3000;
    EXPECT_EQ(clock.Time_GetSeconds(), 1.0);
    EXPECT_EQ(clock.Time_Resume(), 1);
    ticks.now += 250;
    EXPECT_EQ(clock.Time_GetSeconds(), 1.25);
}

TEST(OS_Time, YearTableAndServerTime)
{
    const auto& table = OS_Time::GetStaticYearStarts();
    ASSERT_EQ(table.size(), 51u);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 31536000);   // 1971
    // Two years of 365 days and one of 366 are 1096 days of 86400 seconds.
    EXPECT_EQ(table[3], 94694400);   // 1973, after the leap year 1972
    EXPECT_EQ(table[30], 946684800); // 2000
    EXPECT_EQ(table[49], 1546300800);
    EXPECT_EQ(OS_Time::Time_FindYearStart(1552608000), 1546300800); // 15 March 2019
    // The table ends with 2020, so a time in 2026 gets the start of 2020. A time before 1970 gives
    // -1.
    EXPECT_EQ(OS_Time::Time_FindYearStart(1780000000), 1577836800); // 2026
    EXPECT_EQ(OS_Time::Time_FindYearStart(-5), -1);
    OS_Time clock(0.0);
    EXPECT_EQ(clock.Time_GetYearStart(), 1577836800);

    EXPECT_EQ(OS_GetServerTime(), 9223372036854775807LL);
    OS_SetServerTime(42);
    EXPECT_EQ(OS_GetServerTime(), 42);
    // The server time outlives the test, so the value read at its start is put back.
    OS_SetServerTime(9223372036854775807LL);
}

TEST(OS_Time, PerformanceCounterMode)
{
    OS_Time_Windows clock(1, 0.0);
    EXPECT_EQ(clock.Time_Windows_GetMode(), 1);
    EXPECT_EQ(clock.Time_GetFrequency(), 1000000000u);
    EXPECT_EQ(clock.Time_GetSeconds(), 0.0);
    // Real time has passed by now, so only a lower bound can be checked.
    EXPECT_GE(clock.Time_GetSeconds(), 0.0);
}
