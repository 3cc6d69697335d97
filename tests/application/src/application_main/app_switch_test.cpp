#include "application/src/application_main/app_switch.h"
#include "app_test_support.h"
#include "platform/os_command_line.h"

#include <gtest/gtest.h>

namespace
{
struct SwitchCase
{
    const char16_t* line;
    const char* expected; // the answers of Answers() joined by " "
};

// The answers of the switches the cases cover, in a fixed order.
std::string Answers(APP_SwitchSet& set)
{
    std::string out;
    auto add = [&](int64_t v)
    {
        if (!out.empty()) out += ' ';
        out += std::to_string(v);
    };
    int32_t poke[3] = {-9, -9, -9};
    for (int32_t t = 0; t < 3; ++t) set.GetPokeSize(t, &poke[t]);
    add(poke[0]);
    add(poke[1]);
    add(poke[2]);
    int64_t choreo = 77;
    add(set.GetDebugChoreo(&choreo));
    add(choreo);
    add(set.GetSpectatorMode());
    add(set.IsStealthMode());
    add(set.IsNoGui());
    add(set.IsNoWelcome());
    MOS_StringT<24, 1> url(u"untouched");
    add(set.GetUrl(url));
    add(set.GetRoomStartAnim());
    add(set.IsNoVersionCheck());
    return out;
}
} // namespace

// poke0 poke1 poke2 | debugchoreo id | spectator stealth nogui nowelcome | url roomstartanim noversioncheck
TEST(AppSwitch, ValueFormsDefaultsAndTheGate)
{
    const SwitchCase cases[] = {
        {u"", "-9 -9 -9 0 77 0 0 0 0 0 0 0"},
        {u"-pokesize 80", "80 70 50 0 77 0 0 0 0 0 0 0"},
        {u"-pokesize 1,2,3", "1 2 3 0 77 0 0 0 0 0 0 0"},
        {u"-pokesize x,5", "100 5 50 0 77 0 0 0 0 0 0 0"},
        {u"-pokesize", "-9 -9 -9 0 77 0 0 0 0 0 0 0"},
        {u"-debugchoreo", "-9 -9 -9 1 -1 0 0 0 0 0 0 0"},
        {u"-debugchoreo 0", "-9 -9 -9 1 -1 0 0 0 0 0 0 0"},
        {u"-debugchoreo 1234567890123", "-9 -9 -9 1 1234567890123 0 0 0 0 0 0 0"},
        {u"-debugchoreo x-9223372036854775808", "-9 -9 -9 1 -9223372036854775808 0 0 0 0 0 0 0"},
        {u"-spectatormode", "-9 -9 -9 0 77 1 0 0 0 0 0 0"},
        {u"-spectatormode -donottell", "-9 -9 -9 0 77 1 1 1 1 0 0 0"},
        {u"-spectatormode2 -donottell", "-9 -9 -9 0 77 2 0 0 0 0 0 0"},
        {u"-stealthmode", "-9 -9 -9 0 77 0 0 0 0 0 0 0"},
        {u"-stealthmode -donottell", "-9 -9 -9 0 77 0 1 1 1 0 0 0"},
        {u"-nogui", "-9 -9 -9 0 77 0 0 1 1 0 0 0"},
        {u"-url http://a", "-9 -9 -9 0 77 0 0 0 0 0 0 0"},
        {u"-url http://a -donottell", "-9 -9 -9 0 77 0 0 0 0 1 0 0"},
        {u"-roomstartanim abc", "-9 -9 -9 0 77 0 0 0 0 0 0 0"},
        {u"-roomstartanim x-12y", "-9 -9 -9 0 77 0 0 0 0 0 -12 0"},
        {u"-roomstartanim a-b5", "-9 -9 -9 0 77 0 0 0 0 0 5 0"},
        {u"-roomstartanim --5", "-9 -9 -9 0 77 0 0 0 0 0 0 0"}, // "--5" is a switch, not the value
        {u"-noversioncheck", "-9 -9 -9 0 77 0 0 0 0 0 0 0"},
        {u"-noversioncheck -donottell", "-9 -9 -9 0 77 0 0 0 0 0 0 1"},
    };
    for (const SwitchCase& c : cases)
    {
        SCOPED_TRACE(AppNarrow(c.line));
        OS_CommandLine line;
        line.CommandLine_ParseText(c.line);
        APP_SwitchSet set(&line, line.CommandLine_HasParameter(u"-donottell"));
        EXPECT_EQ(Answers(set), c.expected);
    }
}

TEST(AppSwitch, SpectatorParametersAndVideoModeKeepWhatIsMissing)
{
    OS_CommandLine line;
    line.CommandLine_ParseText(u"-spectatormode 0.5 -videomode 3");
    APP_SwitchSet set(&line, 0);
    float a = 9, b = 9;
    set.GetSpectatorModeParameters(&a, &b);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    a = 9, b = 9;
    EXPECT_EQ(set.GetVideoMode(&a, &b), 1);
    EXPECT_FLOAT_EQ(a, 3.0f);
    EXPECT_FLOAT_EQ(b, 9.0f);

    OS_CommandLine bare;
    bare.CommandLine_ParseText(u"-spectatormode2");
    APP_SwitchSet defaults(&bare, 0);
    defaults.GetSpectatorModeParameters(&a, &b);
    EXPECT_FLOAT_EQ(a, 0.02f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    EXPECT_EQ(defaults.GetVideoMode(&a, &b), 0);
}

TEST(AppSwitch, VideoModeCyclesThroughThreeStates)
{
    OS_CommandLine line;
    line.CommandLine_ParseText(u"-videomode");
    APP_SwitchSet set(&line, 0);
    while (APP_VideoMode_GetState() != 0) APP_VideoMode_Cycle();
    const int expected[] = {0, 1, 1, 0, 1};
    for (int answer : expected)
    {
        EXPECT_EQ(set.IsVideoMode(), answer);
        APP_VideoMode_Cycle();
    }
    while (APP_VideoMode_GetState() != 0) APP_VideoMode_Cycle();
}

TEST(AppSwitch, CachedSwitchesAreReadOnce)
{
    OS_CommandLine line;
    line.CommandLine_ParseText(u"-other");
    APP_SwitchSet set(&line, 0);
    EXPECT_EQ(set.IsLogMessages(), 0);
    MOS_StringT<24, 1> seek;
    EXPECT_EQ(set.GetSeekChoreo(seek), 0);
    EXPECT_EQ(set.IsViewer(), 0);
    line.CommandLine_AddParameter(u"-logmessages", u"");
    line.CommandLine_AddParameter(u"-seekchoreo", u"abc");
    line.CommandLine_AddParameter(u"-viewer", u"");
    EXPECT_EQ(set.IsLogMessages(), 0); // cached
    EXPECT_EQ(set.GetSeekChoreo(seek), 0);
    EXPECT_EQ(set.IsViewer(), 1); // read on every call
}

TEST(AppSwitch, TheProcessGateIsThePlatformFlag)
{
    EXPECT_EQ(APP_Switch_IsDoNotTell(), OS_GetDoNotTellFlag());
}
