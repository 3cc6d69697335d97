#include "application/src/application_main/app_switch.h"

#include "base/mos_string_tokenizer.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"

#include <algorithm>

namespace
{
std::atomic<int32_t> g_VideoModeState{0};

// The items of a value split at ",".
void SplitItems(const MOS_StringT<24, 1>& value, CON_Array1D<MOS_StringT<24, 1>>& items)
{
    MOS_StringTokenizer tokenizer(value, 0, u',');
    tokenizer.Tokenizer_GetAllTokens(items);
}

// The item's float, or the default when the item is missing or empty.
float ItemFloat(const CON_Array1D<MOS_StringT<24, 1>>& items, int32_t i, float defaultValue)
{
    if (i >= items.Array_GetCount() || items[i].StringMemory_IsEmpty()) return defaultValue;
    return items[i].StringT_ToFloat(defaultValue);
}
} // namespace

APP_SwitchSet::APP_SwitchSet(const OS_CommandLine* commandLine, int doNotTell)
    : m_CommandLine(commandLine), m_DoNotTell(doNotTell ? 1 : 0)
{
}

APP_SwitchSet& APP_SwitchSet::Switches_GetProcess()
{
    // No command line of its own: the platform object's is looked up on each use.
    static APP_SwitchSet set(nullptr, OS_GetDoNotTellFlag());
    return set;
}

bool APP_SwitchSet::Switch_ParseNumber(MOS_StringTemp text, int64_t& out)
{
    int32_t i = 0;
    while (i < text.m_Length && text.m_Text[i] == u' ') ++i;
    bool negative = false;
    for (; i < text.m_Length && !(text.m_Text[i] >= u'0' && text.m_Text[i] <= u'9'); ++i)
        negative = text.m_Text[i] == u'-' ? !negative : false;
    if (i >= text.m_Length) return false;
    uint64_t value = 0;
    for (; i < text.m_Length && text.m_Text[i] >= u'0' && text.m_Text[i] <= u'9'; ++i)
        if (value < (uint64_t(1) << 62)) value = value * 10 + uint64_t(text.m_Text[i] - u'0');
    // Negated unsigned: the lowest number, whose magnitude no int64_t holds, comes out as written.
    out = int64_t(negative ? 0 - value : value);
    return true;
}

const OS_CommandLine* APP_SwitchSet::Line() const
{
    if (m_CommandLine) return m_CommandLine;
    OS_Windows* os = OS_GetInstance();
    return os ? &os->OS_GetCommandLine() : nullptr;
}

int APP_SwitchSet::Has(const char16_t* name) const
{
    const OS_CommandLine* line = Line();
    return line && line->CommandLine_HasParameter(name) ? 1 : 0;
}

MOS_StringT<24, 1> APP_SwitchSet::Value(const char16_t* name) const
{
    const OS_CommandLine* line = Line();
    return line ? MOS_StringT<24, 1>(line->CommandLine_GetValue(name)) : MOS_StringT<24, 1>();
}

int APP_SwitchSet::CachedFlag(Cached& cache, const char16_t* name)
{
    std::call_once(cache.once, [&] { cache.value = Has(name); });
    return int(cache.value);
}

int APP_SwitchSet::IsNoVersionCheck()
{
    return m_DoNotTell ? Has(u"-noversioncheck") : 0;
}
int APP_SwitchSet::IsMultipleInstancesAllowed()
{
    return Has(u"-allow_multiple_instances");
}

int APP_SwitchSet::GetDebugChoreo(int64_t* id)
{
    if (!CachedFlag(m_DebugChoreoPresent, u"-debugchoreo")) return 0;
    std::call_once(m_DebugChoreoNumber.once,
                   [&]
                   {
                       int64_t number = 0;
                       if (!Switch_ParseNumber(Value(u"-debugchoreo"), number) || number == 0) number = -1;
                       m_DebugChoreoNumber.value = number;
                   });
    if (id) *id = m_DebugChoreoNumber.value;
    return 1;
}

int APP_SwitchSet::IsFileLoaderThreadsDisabled()
{
    return Has(u"-disable_file_loader_threads");
}
int APP_SwitchSet::IsSharedRenderResourcesDisabled()
{
    return Has(u"-disable_shared_render_resources");
}
int APP_SwitchSet::IsDumpCacheFiles()
{
    return CachedFlag(m_DumpCacheFiles, u"-dumpcachefiles");
}
int APP_SwitchSet::IsDumpVersionFiles()
{
    return CachedFlag(m_DumpVersionFiles, u"-dumpversionfiles");
}

int64_t APP_SwitchSet::GetRoomStartAnim()
{
    int64_t number = 0;
    return Switch_ParseNumber(Value(u"-roomstartanim"), number) ? number : 0;
}

void APP_SwitchSet::GetSpectatorModeParameters(float* first, float* second)
{
    CON_Array1D<MOS_StringT<24, 1>> items;
    SplitItems(Value(GetSpectatorMode() == 1 ? u"-spectatormode" : u"-spectatormode2"), items);
    if (first) *first = ItemFloat(items, 0, 0.02f);
    if (second) *second = ItemFloat(items, 1, 0.0f);
}

int APP_SwitchSet::GetVideoMode(float* first, float* second)
{
    const MOS_StringT<24, 1> value = Value(u"-videomode");
    if (value.StringMemory_IsEmpty()) return 0;
    CON_Array1D<MOS_StringT<24, 1>> items;
    SplitItems(value, items);
    if (first) *first = ItemFloat(items, 0, *first);
    if (second) *second = ItemFloat(items, 1, *second);
    return 1;
}

int APP_SwitchSet::IsContentCreation()
{
    return CachedFlag(m_ContentCreation, u"-contentcreation");
}
int APP_SwitchSet::IsNoCryptedCacheFileNames()
{
    return Has(u"-nocryptedcachefilenames");
}
int APP_SwitchSet::IsIgnoreFileManipulations()
{
    return Has(u"-ignorefilemanipulations");
}

int APP_SwitchSet::GetUrl(MOS_StringT<24, 1>& out)
{
    if (!m_DoNotTell) return 0;
    const MOS_StringT<24, 1> value = Value(u"-url");
    if (value.StringMemory_IsEmpty()) return 0;
    out = value;
    return 1;
}

int APP_SwitchSet::IsApiDownload()
{
    return m_DoNotTell ? CachedFlag(m_ApiDownload, u"-api_download") : 0;
}
int APP_SwitchSet::IsAutoRotate()
{
    return m_DoNotTell ? CachedFlag(m_AutoRotate, u"-autorotate") : 0;
}
int APP_SwitchSet::IsFavourites()
{
    return Has(u"-favourites");
}
int APP_SwitchSet::IsFullscreen()
{
    return Has(u"-fullscreen");
}

int APP_SwitchSet::StealthAnswer()
{
    std::call_once(m_Stealth.once, [&]
                   { m_Stealth.value = m_DoNotTell && (GetSpectatorMode() == 1 || Has(u"-stealthmode")); });
    return int(m_Stealth.value);
}

int APP_SwitchSet::IsNoGui()
{
    return CachedFlag(m_NoGui, u"-nogui") ? 1 : StealthAnswer();
}
int APP_SwitchSet::IsItemProcessingMode()
{
    return m_DoNotTell ? CachedFlag(m_ItemProcessing, u"-itemprocessingmode") : 0;
}
int APP_SwitchSet::IsLogMessages()
{
    return CachedFlag(m_LogMessages, u"-logmessages");
}
int APP_SwitchSet::IsNoWelcome()
{
    std::call_once(m_NoWelcome.once, [&] { m_NoWelcome.value = Has(u"-nowelcome") || IsNoGui(); });
    return int(m_NoWelcome.value);
}
int APP_SwitchSet::IsRandomWalk()
{
    return CachedFlag(m_RandomWalk, u"-randomwalk");
}
int APP_SwitchSet::IsRenderRenderArea()
{
    return CachedFlag(m_RenderRenderArea, u"-renderrenderarea");
}
int APP_SwitchSet::GetSpectatorMode()
{
    std::call_once(m_SpectatorMode.once,
                   [&] {
                       m_SpectatorMode.value = Has(u"-spectatormode") ? 1 : Has(u"-spectatormode2") ? 2 : 0;
                   });
    return int(m_SpectatorMode.value);
}
int APP_SwitchSet::IsStealthMode()
{
    return m_DoNotTell ? StealthAnswer() : 0;
}
int APP_SwitchSet::IsTestServer()
{
    return Has(u"-testserver");
}
int APP_SwitchSet::IsVideoMode()
{
    return CachedFlag(m_VideoModePresent, u"-videomode") && APP_VideoMode_GetState() != 0 ? 1 : 0;
}
int APP_SwitchSet::IsViewer()
{
    return Has(u"-viewer");
}

void APP_SwitchSet::GetPokeSize(int32_t type, int32_t* out)
{
    const MOS_StringT<24, 1> value = Value(u"-pokesize");
    if (value.StringMemory_IsEmpty() || !out || type < 0 || type > 2) return;
    static const int32_t defaults[3] = {100, 70, 50};
    CON_Array1D<MOS_StringT<24, 1>> items;
    SplitItems(value, items);
    int64_t number = defaults[type];
    if (type >= items.Array_GetCount() || !Switch_ParseNumber(items[type], number)) number = defaults[type];
    *out = int32_t(number);
}

int APP_SwitchSet::GetSeekChoreo(MOS_StringT<24, 1>& out)
{
    std::call_once(m_SeekChoreo.once, [&] { m_SeekChoreoText = Value(u"-seekchoreo"); });
    if (m_SeekChoreoText.StringMemory_IsEmpty()) return 0;
    out = m_SeekChoreoText;
    return 1;
}

int APP_SwitchSet::IsShowRenderOrderAutomatic()
{
    return CachedFlag(m_ShowRenderOrderAutomatic, u"-showrenderorderautomatic");
}
int APP_SwitchSet::IsShowRenderOrder()
{
    return CachedFlag(m_ShowRenderOrder, u"-showrenderorder");
}
int APP_SwitchSet::IsShowRenderOrderMouse()
{
    return CachedFlag(m_ShowRenderOrderMouse, u"-showrenderordermouse");
}
int APP_SwitchSet::IsUseBillboardPokes()
{
    return CachedFlag(m_UseBillboardPokes, u"-usebillboardpokes");
}

// ---- the process's getters ----

namespace
{
APP_SwitchSet& Process()
{
    return APP_SwitchSet::Switches_GetProcess();
}
} // namespace

int APP_Switch_IsNoVersionCheck()
{
    return Process().IsNoVersionCheck();
}
int APP_Switch_IsMultipleInstancesAllowed()
{
    return Process().IsMultipleInstancesAllowed();
}
int APP_Switch_GetDebugChoreo(int64_t* id)
{
    return Process().GetDebugChoreo(id);
}
int APP_Switch_IsFileLoaderThreadsDisabled()
{
    return Process().IsFileLoaderThreadsDisabled();
}
int APP_Switch_IsSharedRenderResourcesDisabled()
{
    return Process().IsSharedRenderResourcesDisabled();
}
int APP_Switch_IsDumpCacheFiles()
{
    return Process().IsDumpCacheFiles();
}
int APP_Switch_IsDumpVersionFiles()
{
    return Process().IsDumpVersionFiles();
}
int64_t APP_Switch_GetRoomStartAnim()
{
    return Process().GetRoomStartAnim();
}
void APP_Switch_GetSpectatorModeParameters(float* first, float* second)
{
    Process().GetSpectatorModeParameters(first, second);
}
int APP_Switch_GetVideoMode(float* first, float* second)
{
    return Process().GetVideoMode(first, second);
}
int APP_Switch_IsContentCreation()
{
    return Process().IsContentCreation();
}
int APP_Switch_IsNoCryptedCacheFileNames()
{
    return Process().IsNoCryptedCacheFileNames();
}
int APP_Switch_IsIgnoreFileManipulations()
{
    return Process().IsIgnoreFileManipulations();
}
int APP_Switch_GetUrl(MOS_StringT<24, 1>& out)
{
    return Process().GetUrl(out);
}
int APP_Switch_IsApiDownload()
{
    return Process().IsApiDownload();
}
int APP_Switch_IsAutoRotate()
{
    return Process().IsAutoRotate();
}
int APP_Switch_IsFavourites()
{
    return Process().IsFavourites();
}
int APP_Switch_IsFullscreen()
{
    return Process().IsFullscreen();
}
int APP_Switch_IsNoGui()
{
    return Process().IsNoGui();
}
int APP_Switch_IsItemProcessingMode()
{
    return Process().IsItemProcessingMode();
}
int APP_Switch_IsLogMessages()
{
    return Process().IsLogMessages();
}
int APP_Switch_IsNoWelcome()
{
    return Process().IsNoWelcome();
}
int APP_Switch_IsRandomWalk()
{
    return Process().IsRandomWalk();
}
int APP_Switch_IsRenderRenderArea()
{
    return Process().IsRenderRenderArea();
}
int APP_Switch_GetSpectatorMode()
{
    return Process().GetSpectatorMode();
}
int APP_Switch_IsStealthMode()
{
    return Process().IsStealthMode();
}
int APP_Switch_IsTestServer()
{
    return Process().IsTestServer();
}
int APP_Switch_IsVideoMode()
{
    return Process().IsVideoMode();
}
int APP_Switch_IsViewer()
{
    return Process().IsViewer();
}
int APP_Switch_IsDoNotTell()
{
    return OS_GetDoNotTellFlag();
}
void APP_Switch_GetPokeSize(int32_t type, int32_t* out)
{
    Process().GetPokeSize(type, out);
}
int APP_Switch_GetSeekChoreo(MOS_StringT<24, 1>& out)
{
    return Process().GetSeekChoreo(out);
}
int APP_Switch_IsShowRenderOrderAutomatic()
{
    return Process().IsShowRenderOrderAutomatic();
}
int APP_Switch_IsShowRenderOrder()
{
    return Process().IsShowRenderOrder();
}
int APP_Switch_IsShowRenderOrderMouse()
{
    return Process().IsShowRenderOrderMouse();
}
int APP_Switch_IsUseBillboardPokes()
{
    return Process().IsUseBillboardPokes();
}

// ---- the known switches ----

namespace
{
constexpr APP_SwitchInfo kKnownSwitches[] = {
    {u"-help", u"", u"print this list and end"},
    {u"--help", u"", u"the same as -help"},
    {u"-h", u"", u"the same as -help"},
    {u"-?", u"", u"the same as -help"},
    // Log and messages.
    {u"-logfile", u"<file>", u"write the log to this file instead of Log.txt in the data folder"},
    {u"-nologfile", u"", u"write no log file"},
    {u"-odb", u"", u"copy the log lines to standard error"},
    {u"-nomessagebox", u"", u"show no message boxes; their texts go to the log"},
    {u"-debugger", u"", u"stop in the debugger at a fatal stop"},
    {u"-logmessages", u"", u"log the server protocol's messages"},
    // Start and modes.
    {u"-donottell", u"", u"open the developer switches marked (dev)"},
    {u"-viewer", u"", u"run as the viewer (its own instance and pipe)"},
    {u"-allow_multiple_instances", u"", u"start even when another instance runs"},
    {u"-autostart", u"", u"set by the desktop's autostart entry"},
    {u"-rsw", u"", u"kept in the autostart entry when autostart is switched on"},
    {u"-connection", u"", u"load the connection settings dab-connection.des"},
    {u"-testserver", u"", u"use the test server of the web API"},
    {u"-tutorialtest", u"",
     u"(dev) offer every tutorial step again; left Alt restarts the step, right Alt the type"},
    {u"-tutorialfast", u"", u"(dev) end tutorial steps without their finish pause"},
    {u"-fullscreen", u"", u"start in full screen"},
    {u"-sizex", u"<pixels>", u"width of the window"},
    {u"-sizey", u"<pixels>", u"height of the window"},
    {u"-dresx", u"<pixels>", u"screen width to assume (with -dresy and -dppi)"},
    {u"-dresy", u"<pixels>", u"screen height to assume (with -dresx and -dppi)"},
    {u"-dppi", u"<dpi>", u"screen resolution to assume (with -dresx and -dresy)"},
    {u"-nogui", u"", u"show no user interface"},
    {u"-nowelcome", u"", u"show no welcome"},
    {u"-notutorial", u"", u"start no tutorial"},
    {u"-nocrashdumps", u"", u"(dev) with -donottell, upload no crash dumps"},
    {u"-noversioncheck", u"", u"(dev) do not check for a new version"},
    {u"-url", u"<address>", u"(dev) open this address after the start"},
    {u"-spectatormode", u"<a,b>", u"spectator mode 1 with its two parameters"},
    {u"-spectatormode2", u"<a,b>", u"spectator mode 2 with its two parameters"},
    {u"-stealthmode", u"", u"(dev) stealth mode"},
    {u"-itemprocessingmode", u"", u"(dev) item-processing mode"},
    {u"-favourites", u"", u"show the favourites"},
    {u"-randomwalk", u"", u"let the avatar walk at random"},
    {u"-autorotate", u"", u"(dev) turn the camera by itself"},
    {u"-videomode", u"<a,b>", u"video mode, switched on by its key"},
    {u"-roomstartanim", u"<id>", u"animation to play when a room is entered"},
    {u"-pokesize", u"<a,b,c>", u"sizes of the three kinds of pokes"},
    {u"-usebillboardpokes", u"", u"show pokes as billboards"},
    {u"-debugchoreo", u"<id>", u"debug this choreography"},
    {u"-seekchoreo", u"<time>", u"start choreographies at this time"},
    // Network, assets and cache.
    {u"-no_ip6", u"", u"connect over IPv4 only"},
    {u"-local", u"", u"load assets from local files only"},
    {u"-reload", u"", u"load every asset again"},
    {u"-api_download", u"", u"(dev) download corrupt files through the server API"},
    {u"-showgarbage", u"", u"(dev) show the assets that wait for deletion"},
    {u"-contentcreation", u"", u"content-creation mode: local asset files win"},
    {u"-filecachesize", u"<MiB>", u"size of the download cache (1024)"},
    {u"-nocryptedcachefilenames", u"", u"keep the cache's file names readable"},
    {u"-ignorefilemanipulations", u"", u"do not check the cached files for changes"},
    {u"-disable_file_loader_threads", u"", u"download on the main thread"},
    {u"-dumpcachefiles", u"", u"list the cache's files at the end"},
    {u"-dumpversionfiles", u"", u"list the version index's files at the end"},
    // Rendering.
    {u"-disable_shared_render_resources", u"", u"share no render resources between windows"},
    {u"-maxtexmainmem", u"<MiB>", u"(dev) texture budget in main memory"},
    {u"-maxtexvideomem", u"<MiB>", u"(dev) texture budget in video memory"},
    {u"-texturecoarser", u"", u"(dev) log the texture coarsening"},
    {u"-noerrortexture", u"", u"(dev) no error picture for missing textures"},
    {u"-renderrenderarea", u"", u"draw the render areas"},
    {u"-showrenderorder", u"", u"show the render order"},
    {u"-showrenderorderautomatic", u"", u"show the render order, stepping by itself"},
    {u"-showrenderordermouse", u"", u"show the render order of the object under the mouse"},
    // User interface.
    {u"-compileusi", u"", u"(dev) write the compiled cache of every layout file that is loaded"},
};

constexpr std::u16string_view kClassSwitch = u"-<CLASS_Name>";
constexpr std::u16string_view kClassSwitchValue = u"<levels>";
constexpr std::u16string_view kClassSwitchText =
    u"log levels of one class, e.g. -SGS_Scene d,w,e: t time, i info, w warn, e error, n dump, d debug";

bool IsUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

bool IsWordChar(char16_t c)
{
    return IsUpper(c) || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// "-" and a class name: a module prefix of capitals (and digits after the first), "_", a name.
bool IsClassSwitch(std::u16string_view name)
{
    if (name.size() < 4 || name[0] != u'-' || !IsUpper(name[1])) return false;
    const std::size_t underscore = name.find(u'_');
    if (underscore == std::u16string_view::npos || underscore < 3 || underscore > 6 ||
        underscore + 1 == name.size())
        return false;
    for (std::size_t i = 2; i < underscore; ++i)
        if (!IsUpper(name[i]) && !(name[i] >= u'0' && name[i] <= u'9')) return false;
    for (std::size_t i = underscore + 1; i < name.size(); ++i)
        if (!IsWordChar(name[i])) return false;
    return true;
}

std::u16string_view View(const MOS_StringT<24, 1>& text)
{
    return std::u16string_view(text.StringMemory_GetText(), std::size_t(text.StringMemory_GetLength()));
}
} // namespace

std::span<const APP_SwitchInfo> APP_Switch_GetKnown()
{
    return kKnownSwitches;
}

int APP_Switch_IsKnown(std::u16string_view name)
{
    for (const APP_SwitchInfo& known : kKnownSwitches)
        if (name == known.name) return 1;
    return IsClassSwitch(name) ? 1 : 0;
}

int APP_Switch_IsHelpAsked(const OS_CommandLine& line)
{
    for (const char16_t* name : {u"-help", u"--help", u"-h", u"-?"})
        if (line.CommandLine_HasParameter(name)) return 1;
    return 0;
}

std::u16string APP_Switch_GetHelpText()
{
    std::size_t width = kClassSwitch.size() + 1 + kClassSwitchValue.size();
    for (const APP_SwitchInfo& known : kKnownSwitches)
        width = std::max(width, std::u16string_view(known.name).size() + 1 +
                                    std::u16string_view(known.value).size());
    std::u16string text = u"Usage: tarvo [switch [value]]... [tarvo: link]\n";
    auto line = [&](std::u16string_view name, std::u16string_view value, std::u16string_view what)
    {
        std::u16string head = u"  " + std::u16string(name);
        if (!value.empty()) head += u" " + std::u16string(value);
        head.resize(std::max(head.size(), width + 4), u' ');
        text += head + std::u16string(what) + u"\n";
    };
    for (const APP_SwitchInfo& known : kKnownSwitches) line(known.name, known.value, known.text);
    line(kClassSwitch, kClassSwitchValue, kClassSwitchText);
    return text;
}

std::vector<std::u16string> APP_Switch_GetUnknown(const OS_CommandLine& line)
{
    std::vector<std::u16string> unknown;
    const CON_Array1D<OS_CommandLine::Parameter*>& parameters = line.CommandLine_GetParameters();
    for (int32_t i = 1; i < parameters.Array_GetCount(); ++i)
    {
        const std::u16string_view name = View(parameters[i]->Parameter_GetKey());
        if (!name.empty() && name[0] == u'-' && !APP_Switch_IsKnown(name)) unknown.emplace_back(name);
    }
    return unknown;
}

std::vector<std::pair<std::u16string, std::u16string>> APP_Switch_GetUnreadable(const OS_CommandLine& line)
{
    // The switches of one number: their readers skip what comes before the first digit, so a value
    // without a digit is read as nothing.
    std::vector<std::pair<std::u16string, std::u16string>> unreadable;
    const CON_Array1D<OS_CommandLine::Parameter*>& parameters = line.CommandLine_GetParameters();
    for (int32_t i = 1; i < parameters.Array_GetCount(); ++i)
    {
        const std::u16string_view name = View(parameters[i]->Parameter_GetKey());
        for (const APP_SwitchInfo& known : kKnownSwitches)
        {
            const std::u16string_view form = known.value;
            if (name != known.name ||
                (form != u"<pixels>" && form != u"<dpi>" && form != u"<MiB>" && form != u"<id>"))
                continue;
            const std::u16string_view value = View(parameters[i]->Parameter_GetValue());
            if (std::none_of(value.begin(), value.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
                unreadable.emplace_back(name, value);
        }
    }
    return unreadable;
}

int32_t APP_VideoMode_GetState()
{
    return g_VideoModeState.load();
}

void APP_VideoMode_Cycle()
{
    g_VideoModeState.store((g_VideoModeState.load() + 1) % 3);
}
