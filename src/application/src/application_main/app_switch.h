// The command-line switches of the client: one getter per switch, with its value form, default,
// caching and the "-donottell" gate. Any thread.
#pragma once

#include "base/mos_string.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class OS_CommandLine;

// The switches of one command line with their cached answers. The process's set reads the
// platform object's command line; tests make their own.
class APP_SwitchSet
{
public:
    // doNotTell: the gate, decided by the caller once. A null command line stands for the platform
    // object's.
    APP_SwitchSet(const OS_CommandLine* commandLine, int doNotTell);
    APP_SwitchSet(const APP_SwitchSet&) = delete;
    APP_SwitchSet& operator=(const APP_SwitchSet&) = delete;

    // The set of the process (the platform's command line, the gate of OS_GetDoNotTellFlag).
    static APP_SwitchSet& Switches_GetProcess();

    int IsNoVersionCheck();
    int IsMultipleInstancesAllowed();
    int GetDebugChoreo(int64_t* id);
    int IsFileLoaderThreadsDisabled();
    int IsSharedRenderResourcesDisabled();
    int IsDumpCacheFiles();
    int IsDumpVersionFiles();
    int64_t GetRoomStartAnim();
    void GetSpectatorModeParameters(float* first, float* second);
    int GetVideoMode(float* first, float* second);
    int IsContentCreation();
    int IsNoCryptedCacheFileNames();
    int IsIgnoreFileManipulations();
    int GetUrl(MOS_StringT<24, 1>& out);
    int IsApiDownload();
    int IsAutoRotate();
    int IsFavourites();
    int IsFullscreen();
    int IsNoGui();
    int IsItemProcessingMode();
    int IsLogMessages();
    int IsNoWelcome();
    int IsRandomWalk();
    int IsRenderRenderArea();
    int GetSpectatorMode();
    int IsStealthMode();
    int IsTestServer();
    int IsVideoMode();
    int IsViewer();
    int IsDoNotTell() const { return m_DoNotTell; }
    void GetPokeSize(int32_t type, int32_t* out);
    int GetSeekChoreo(MOS_StringT<24, 1>& out);
    int IsShowRenderOrderAutomatic();
    int IsShowRenderOrder();
    int IsShowRenderOrderMouse();
    int IsUseBillboardPokes();

    // Decimal value of a switch text: leading blanks skipped, each "-" before the first digit
    // flips the sign and any other character there cancels it; false when there is no digit.
    static bool Switch_ParseNumber(MOS_StringTemp text, int64_t& out);

    // A value evaluated once, also under concurrent first calls.
    struct Cached
    {
        std::once_flag once;
        int64_t value = 0;
    };

private:
    const OS_CommandLine* Line() const;
    int Has(const char16_t* name) const;
    MOS_StringT<24, 1> Value(const char16_t* name) const;
    int CachedFlag(Cached& cache, const char16_t* name);
    int StealthAnswer();

    const OS_CommandLine* m_CommandLine;
    int m_DoNotTell;
    Cached m_DebugChoreoPresent, m_DebugChoreoNumber, m_DumpCacheFiles, m_DumpVersionFiles, m_ContentCreation,
        m_ApiDownload, m_AutoRotate, m_NoGui, m_Stealth, m_ItemProcessing, m_LogMessages, m_NoWelcome,
        m_RandomWalk, m_RenderRenderArea, m_SpectatorMode, m_VideoModePresent, m_SeekChoreo,
        m_ShowRenderOrderAutomatic, m_ShowRenderOrder, m_ShowRenderOrderMouse, m_UseBillboardPokes;
    MOS_StringT<24, 1> m_SeekChoreoText;
};

// The getters of the process's switches.
int APP_Switch_IsNoVersionCheck();
int APP_Switch_IsMultipleInstancesAllowed();
int APP_Switch_GetDebugChoreo(int64_t* id);
int APP_Switch_IsFileLoaderThreadsDisabled();
int APP_Switch_IsSharedRenderResourcesDisabled();
int APP_Switch_IsDumpCacheFiles();
int APP_Switch_IsDumpVersionFiles();
int64_t APP_Switch_GetRoomStartAnim();
void APP_Switch_GetSpectatorModeParameters(float* first, float* second);
int APP_Switch_GetVideoMode(float* first, float* second);
int APP_Switch_IsContentCreation();
int APP_Switch_IsNoCryptedCacheFileNames();
int APP_Switch_IsIgnoreFileManipulations();
int APP_Switch_GetUrl(MOS_StringT<24, 1>& out);
int APP_Switch_IsApiDownload();
int APP_Switch_IsAutoRotate();
int APP_Switch_IsFavourites();
int APP_Switch_IsFullscreen();
int APP_Switch_IsNoGui();
int APP_Switch_IsItemProcessingMode();
int APP_Switch_IsLogMessages();
int APP_Switch_IsNoWelcome();
int APP_Switch_IsRandomWalk();
int APP_Switch_IsRenderRenderArea();
int APP_Switch_GetSpectatorMode();
int APP_Switch_IsStealthMode();
int APP_Switch_IsTestServer();
int APP_Switch_IsVideoMode();
int APP_Switch_IsViewer();
int APP_Switch_IsDoNotTell();
void APP_Switch_GetPokeSize(int32_t type, int32_t* out);
int APP_Switch_GetSeekChoreo(MOS_StringT<24, 1>& out);
int APP_Switch_IsShowRenderOrderAutomatic();
int APP_Switch_IsShowRenderOrder();
int APP_Switch_IsShowRenderOrderMouse();
int APP_Switch_IsUseBillboardPokes();

// A switch the program reads: its name, the form of its value (empty: none) and what it does.
struct APP_SwitchInfo
{
    const char16_t* name;
    const char16_t* value;
    const char16_t* text;
};

// Every switch the program reads, whatever layer reads it, in the order of the help text. The
// per-class log switches ("-" and a class name) are one family and not listed one by one.
std::span<const APP_SwitchInfo> APP_Switch_GetKnown();
// 1 when the name is a listed switch or a per-class log switch.
int APP_Switch_IsKnown(std::u16string_view name);
// 1 when the command line asks for the help text ("-help", "--help", "-h" or "-?").
int APP_Switch_IsHelpAsked(const OS_CommandLine& line);
// The help text: a usage line, then one line a switch, each ended by a line feed.
std::u16string APP_Switch_GetHelpText();
// The switches of the command line the program does not know, in order. The first parameter is the
// program itself and no switch; values and other tokens that do not begin with "-" are none either.
std::vector<std::u16string> APP_Switch_GetUnknown(const OS_CommandLine& line);
// The switches of one number whose value holds no digit (read as nothing), each with its value, in order.
std::vector<std::pair<std::u16string, std::u16string>> APP_Switch_GetUnreadable(const OS_CommandLine& line);

// The video-mode state 0 -> 1 -> 2 -> 0 (main thread).
int32_t APP_VideoMode_GetState();
void APP_VideoMode_Cycle();
