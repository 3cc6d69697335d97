// Command lines and parameter files: the first byte picks the road (bit 0: a parameter file read
// from disk, else the text; bit 1: the separators are the next up to 4 bytes up to a zero; bit 2:
// the "-donottell" gate), the rest is the line as UTF-8. Every switch the client asks for is then
// read from it, values as numbers included.
#include "application/src/application_main/app_switch.h"
#include "fuzz_common.h"
#include "platform/os_command_line.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    size_t at = 1;
    MOS_StringT<24, 1> separators;
    if (pick & 2)
        for (; at < size && at < 5 && data[at] != 0; ++at) separators.StringMemory_AppendChar(char16_t(data[at]));
    if (pick & 2 && at < size) ++at; // the zero after the separators
    const char* text = reinterpret_cast<const char*>(data + at);
    const int32_t length = int32_t(size - at);

    OS_CommandLine line;
    if (pick & 1)
    {
        const std::string path = FuzzScratch::Get().Write("parameters.txt", data + at, size - at);
        line.CommandLine_ParseFile(MOS_StringTemp(MOS_StringT<24, 1>(FuzzWiden(path).c_str())), separators);
    }
    else
    {
        MOS_StringT<24, 1> wide;
        MOS_StringT_SetFromUTF8(wide, text, length);
        line.CommandLine_ParseText(wide, separators);
    }

    // Each parameter: found again by its name, its value as number and text.
    const CON_Array1D<OS_CommandLine::Parameter*>& parameters = line.CommandLine_GetParameters();
    for (int32_t i = 0; i < parameters.Array_GetCount(); ++i)
    {
        OS_CommandLine::Parameter* p = parameters[i];
        if (line.CommandLine_FindParameter(p->Parameter_GetKey()) != p) std::abort();
        (void)p->Parameter_GetInt();
        (void)p->Parameter_GetFloat();
        int64_t number = 0;
        APP_SwitchSet::Switch_ParseNumber(p->Parameter_GetValue(), number);
    }
    (void)line.CommandLine_GetText();

    APP_SwitchSet set(&line, pick & 4);
    MOS_StringT<24, 1> text16;
    int64_t id = 0;
    float a = 0.0f, b = 0.0f;
    int32_t sizes[2] = {0, 0};
    set.IsNoVersionCheck();
    set.IsMultipleInstancesAllowed();
    set.GetDebugChoreo(&id);
    set.IsFileLoaderThreadsDisabled();
    set.IsSharedRenderResourcesDisabled();
    set.IsDumpCacheFiles();
    set.IsDumpVersionFiles();
    set.GetRoomStartAnim();
    set.GetSpectatorModeParameters(&a, &b);
    set.GetVideoMode(&a, &b);
    set.IsContentCreation();
    set.IsNoCryptedCacheFileNames();
    set.IsIgnoreFileManipulations();
    set.GetUrl(text16);
    set.IsApiDownload();
    set.IsAutoRotate();
    set.IsFavourites();
    set.IsFullscreen();
    set.IsNoGui();
    set.IsItemProcessingMode();
    set.IsLogMessages();
    set.IsNoWelcome();
    set.IsRandomWalk();
    set.IsRenderRenderArea();
    set.GetSpectatorMode();
    set.IsStealthMode();
    set.IsTestServer();
    set.IsVideoMode();
    set.IsViewer();
    for (int32_t type = 0; type < 4; ++type) set.GetPokeSize(type, sizes);
    set.GetSeekChoreo(text16);
    set.IsShowRenderOrderAutomatic();
    set.IsShowRenderOrder();
    set.IsShowRenderOrderMouse();
    set.IsUseBillboardPokes();
    return 0;
}
