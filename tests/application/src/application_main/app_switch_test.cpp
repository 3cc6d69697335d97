/*
 * Checks how a command line becomes the answers of the application's switch getters, and that the
 * switch table, the help text and the program's sources agree. The getter tests follow one path: a
 * text is parsed into an OS_CommandLine, an APP_SwitchSet is built on a pointer to it together
 * with the gate flag, and the getters are asked. The set goes on reading that command line after
 * construction, so the line has to outlive it. The help tests need no set and put names or a
 * parsed line to free functions. The video mode state lies outside the set and is shared across
 * the process.
 */
#include "app_test_support.h"
#include "application/src/application_main/app_switch.h"
#include "platform/os_command_line.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// One row of the table. All answers are compared as a single text, so a switch that also changes
// another getter's answer shows up in the same row.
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
    // -9 marks "not written": without a usable -pokesize the getter leaves the caller's value
    // alone, and the -9 comes out in the answers.
    int32_t poke[3] = {-9, -9, -9};
    for (int32_t t = 0; t < 3; ++t) set.GetPokeSize(t, &poke[t]);
    add(poke[0]);
    add(poke[1]);
    add(poke[2]);
    // 77 plays the same part for the id. It survives when -debugchoreo is absent, while a bare
    // -debugchoreo overwrites it with -1.
    int64_t choreo = 77;
    // Has to be asked before the id is added, since this call is what fills it.
    add(set.GetDebugChoreo(&choreo));
    add(choreo);
    add(set.GetSpectatorMode());
    add(set.IsStealthMode());
    add(set.IsNoGui());
    add(set.IsNoWelcome());
    // Only the getter's return value goes into the answers, not the text it leaves here.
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
    // Missing or digitless parts of -pokesize fall back to 100, 70 and 50 by position: "80" gives
    // 80 70 50, "x,5" gives 100 5 50. Number readers skip leading letters, and a minus counts only
    // directly before a digit, so "x-12y" is -12 but "a-b5" is 5. -stealthmode, -url and
    // -noversioncheck answer 0 unless -donottell opens the gate; -nogui works without it and
    // brings nowelcome along. With the gate open, -spectatormode also turns on stealth, nogui and
    // nowelcome, which -spectatormode2 does not.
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
        // The gate is handed in by the caller, here taken from the same line, so each row decides
        // for itself whether it is open.
        APP_SwitchSet set(&line, line.CommandLine_HasParameter(u"-donottell"));
        EXPECT_EQ(Answers(set), c.expected);
    }
}

TEST(AppSwitch, SpectatorParametersAndVideoModeKeepWhatIsMissing)
{
    OS_CommandLine line;
    line.CommandLine_ParseText(u"-spectatormode 0.5 -videomode 3");
    APP_SwitchSet set(&line, 0);
    // 9 is neither a default nor a value on the line, so it tells an output that was written from
    // one that was left alone.
    float a = 9, b = 9;
    set.GetSpectatorModeParameters(&a, &b);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    // Set again because the call above wrote 0 to b; without this the check that the video mode
    // keeps a missing second value at 9 would fail.
    a = 9, b = 9;
    EXPECT_EQ(set.GetVideoMode(&a, &b), 1);
    EXPECT_FLOAT_EQ(a, 3.0f);
    EXPECT_FLOAT_EQ(b, 9.0f);

    OS_CommandLine bare;
    bare.CommandLine_ParseText(u"-spectatormode2");
    APP_SwitchSet defaults(&bare, 0);
    // a and b enter as 3 and 9 from the checks above, so 0.02 and 0 can only come from this call
    // writing its defaults.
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
    // Counted from state 0, which the loop above establishes whatever ran before: state 0 answers
    // 0, the next two answer 1, and the third step is back at 0.
    const int expected[] = {0, 1, 1, 0, 1};
    for (int answer : expected)
    {
        EXPECT_EQ(set.IsVideoMode(), answer);
        // The fifth step ends two past state 0, so the loop below takes one more to hand the
        // shared state back at 0 to later tests.
        APP_VideoMode_Cycle();
    }
    while (APP_VideoMode_GetState() != 0) APP_VideoMode_Cycle();
}

TEST(AppSwitch, CachedSwitchesAreReadOnce)
{
    OS_CommandLine line;
    line.CommandLine_ParseText(u"-other");
    APP_SwitchSet set(&line, 0);
    // These first calls must come before the parameters are added: they fix the answers of the
    // cached getters while the switches are still absent.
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

namespace
{
// The lines of the help text that name the switch (the switch, then a blank or the line's end).
int HelpLinesOf(const std::u16string& help, std::u16string_view name)
{
    int lines = 0;
    std::size_t start = 0;
    while (start < help.size())
    {
        std::size_t end = help.find(u'\n', start);
        // A last line without a line break ends with the text.
        if (end == std::u16string::npos) end = help.size();
        const std::u16string_view line(help.data() + start, end - start);
        const std::u16string head = u"  " + std::u16string(name);
        // The character after the name is checked so that "-spectatormode" does not also count the
        // line of "-spectatormode2".
        if (line.substr(0, head.size()) == head && (line.size() == head.size() || line[head.size()] == u' '))
            ++lines;
        // Steps over the line break; after the last line start is beyond the size, which ends the
        // loop.
        start = end + 1;
    }
    return lines;
}

TEST(SwitchHelpTest, HelpListsEverySwitchOnceAndTheUnknownAreFound)
{
    // The switches of the application's getters and of the platform layer.
    const char16_t* documented[] = {u"-noversioncheck",
                                    u"-allow_multiple_instances",
                                    u"-debugchoreo",
                                    u"-disable_file_loader_threads",
                                    u"-disable_shared_render_resources",
                                    u"-dumpcachefiles",
                                    u"-dumpversionfiles",
                                    u"-roomstartanim",
                                    u"-spectatormode",
                                    u"-spectatormode2",
                                    u"-videomode",
                                    u"-contentcreation",
                                    u"-nocryptedcachefilenames",
                                    u"-ignorefilemanipulations",
                                    u"-url",
                                    u"-api_download",
                                    u"-autorotate",
                                    u"-favourites",
                                    u"-fullscreen",
                                    u"-nogui",
                                    u"-itemprocessingmode",
                                    u"-logmessages",
                                    u"-nowelcome",
                                    u"-randomwalk",
                                    u"-renderrenderarea",
                                    u"-stealthmode",
                                    u"-testserver",
                                    u"-viewer",
                                    u"-donottell",
                                    u"-pokesize",
                                    u"-seekchoreo",
                                    u"-showrenderorderautomatic",
                                    u"-showrenderorder",
                                    u"-showrenderordermouse",
                                    u"-usebillboardpokes",
                                    u"-logfile",
                                    u"-nologfile",
                                    u"-odb",
                                    u"-nomessagebox",
                                    u"-debugger",
                                    u"-connection",
                                    u"-rsw",
                                    u"-autostart",
                                    u"-no_ip6",
                                    u"-sizex",
                                    u"-sizey",
                                    u"-filecachesize",
                                    u"-texturecoarser",
                                    u"-noerrortexture",
                                    u"-maxtexmainmem",
                                    u"-maxtexvideomem",
                                    u"-dresx",
                                    u"-dresy",
                                    u"-dppi",
                                    u"-help",
                                    u"--help",
                                    u"-h",
                                    u"-?"};
    const std::u16string help = APP_Switch_GetHelpText();
    for (const char16_t* name : documented)
    {
        SCOPED_TRACE(AppNarrow(name));
        // Exactly one: 0 means the help leaves the switch out, 2 that it is listed twice.
        EXPECT_EQ(HelpLinesOf(help, name), 1);
        EXPECT_EQ(APP_Switch_IsKnown(name), 1);
    }
    int lines = 0;
    // Counts line breaks, so the last help line must end with one too. A switch added to the table
    // without its own help line upsets the sum below.
    for (char16_t c : help) lines += c == u'\n';
    // A usage line, one line a listed switch, one for the per-class log switches.
    EXPECT_EQ(lines, int(APP_Switch_GetKnown().size()) + 2);
    EXPECT_EQ(HelpLinesOf(help, u"-<CLASS_Name>"), 1);

    for (const char16_t* name :
         {u"-RTTI_Node", u"-SGS_Scene", u"-DX11_Device", u"-NET_IPW_HTTP", u"-OS_Windows"})
        EXPECT_EQ(APP_Switch_IsKnown(name), 1) << AppNarrow(name);
    // Names match whole and by case: "-h" and "-nogui" are known, "-H", "-NOGUI" and "-nogui2" are
    // not. The class form is refused with a small-letter or one-letter prefix, with nothing after
    // the underscore, or with a hyphen in the name.
    for (const char16_t* name : {u"-frobnicate", u"-sgs_scene", u"-S_Scene", u"-SGS_", u"-SGS_Sc-ene", u"--",
                                 u"-", u"-H", u"-NOGUI", u"-nogui2"})
        EXPECT_EQ(APP_Switch_IsKnown(name), 0) << AppNarrow(name);

    OS_CommandLine line;
    line.CommandLine_ParseText(u"/usr/bin/tarvo tarvo://ToFront() -nomessagebox -frobnicate x -SGS_Scene d,w "
                               u"-logfile \"my log.txt\" --verbose -h2");
    EXPECT_EQ(APP_Switch_GetUnknown(line),
              (std::vector<std::u16string>{u"-frobnicate", u"--verbose", u"-h2"}));
    // "-h2" is not taken for "-h" with something attached.
    EXPECT_EQ(APP_Switch_IsHelpAsked(line), 0);
    // A help switch counts at any position, also beside an unknown switch or with a value behind
    // it.
    for (const char16_t* text : {u"tarvo --help", u"tarvo -nomessagebox -h", u"tarvo -h -frobnicate",
                                 u"tarvo -help", u"tarvo -?", u"tarvo -nogui -help x"})
    {
        OS_CommandLine asked;
        asked.CommandLine_ParseText(text);
        EXPECT_EQ(APP_Switch_IsHelpAsked(asked), 1) << AppNarrow(text);
        // Apart from the line with -frobnicate, nothing may be reported, which shows that the help
        // switches are themselves known.
        EXPECT_TRUE(APP_Switch_GetUnknown(asked).empty() || asked.CommandLine_HasParameter(u"-frobnicate"))
            << AppNarrow(text);
    }
}

TEST(SwitchHelpTest, ValuesOfNumberSwitchesWithoutADigitAreFound)
{
    using Found = std::vector<std::pair<std::u16string, std::u16string>>;
    struct Case
    {
        const char16_t* line;
        // Pairs of switch and value text in the order of the line; the value is empty when none
        // was given.
        Found found;
    };
    // One digit anywhere makes a value readable, so "12MiB" and "96.5" pass. In "-sizey -nogui"
    // the next switch is not taken as the value, so -sizey is reported with an empty one.
    const Case cases[] = {
        {u"tarvo -sizex abc", {{u"-sizex", u"abc"}}},
        {u"tarvo -sizex 800 -sizey 600 -dppi 96.5 -filecachesize 12MiB", {}},
        // The readers skip what comes before the first digit.
        {u"tarvo -sizex x12", {}},
        {u"tarvo -sizey -nogui -dppi high", {{u"-sizey", u""}, {u"-dppi", u"high"}}},
        {u"tarvo -maxtexmainmem lots -roomstartanim \"a b\" -debugchoreo none",
         {{u"-maxtexmainmem", u"lots"}, {u"-roomstartanim", u"a b"}, {u"-debugchoreo", u"none"}}},
        // Switches of other values and unknown switches are not read as numbers.
        {u"tarvo -logfile abc -url x -frobnicate y -spectatormode a,b", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(AppNarrow(c.line));
        OS_CommandLine line;
        line.CommandLine_ParseText(c.line);
        EXPECT_EQ(APP_Switch_GetUnreadable(line), c.found);
    }
}

// Every switch the program's code looks up on a command line is in the table, so that no switch the
// program reads is reported as unknown.
TEST(SwitchHelpTest, EverySwitchTheCodeLooksUpIsKnown)
{
    // Two levels up from the fixtures, then src. The fixtures path must not end in a slash, or the
    // first parent_path would remove only that slash.
    const std::filesystem::path sources =
        std::filesystem::path(TARVO_TEST_FIXTURES).parent_path().parent_path() / "src";
    // Stops here because the directory iterator below would throw on a missing folder.
    ASSERT_TRUE(std::filesystem::is_directory(sources));
    // Group 2 is the switch with its dash. Nothing anchors the start of the call name, so
    // CommandLine_HasParameter(u"-donottell") matches through its ending and yields "-donottell".
    // Other arguments may precede the literal as long as they hold no bracket or quote. A new
    // lookup helper has to be added to the names here to be covered.
    const std::regex lookup(
        R"re((HasParameter|FindParameter|GetValue|GetString|GetInt|GetFloat|HasSwitch|GetSwitchInt|ReadSwitch|CachedFlag|Has|Value)\([^()"]*u"(-[^"]*)")re");
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources))
    {
        if (entry.path().extension() != ".cpp" || entry.path().string().find("/port/") != std::string::npos)
            continue;
        std::ifstream in(entry.path());
        // Read line by line, so a call is found when its name and the switch literal stand on the
        // same line.
        for (std::string code; std::getline(in, code);)
        {
            // Spares most lines the slow regular expression; it drops no match, since the
            // expression itself demands this text.
            if (code.find("u\"-") == std::string::npos) continue;
            // The iterator refers to code and lookup without copying them, so both must stay
            // unchanged while it runs.
            for (auto it = std::sregex_iterator(code.begin(), code.end(), lookup);
                 it != std::sregex_iterator(); ++it)
            {
                const std::string name = (*it)[2];
                ++found;
                // Widening character by character is right for ASCII names only.
                EXPECT_EQ(APP_Switch_IsKnown(std::u16string(name.begin(), name.end())), 1)
                    << name << " in " << entry.path().string();
            }
        }
    }
    // Keeps the test from passing on nothing, should the expression or the folder stop matching.
    // Lookups are counted, not distinct switches.
    EXPECT_GT(found, 40);
}
} // namespace
