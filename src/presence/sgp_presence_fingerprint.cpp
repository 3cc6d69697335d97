// The hardware fingerprint: the machine described as a JSON text for the login and crash reports.
#include "presence/sgp_presence_controller.h"

#include "data/jsn_json.h"
#include "platform/os_windows.h"
#include "presence/sgd_nodes.h"
#include "render/scene/ren_renderer.h"

#include <string>
#include <utility>

namespace
{
using Text = SGP_PresenceController::Text;

Text FromUtf8(const std::string& text)
{
    return Text(text.c_str());
}
} // namespace

SGP_PresenceController::Text SGP_PresenceController::Presence_GetHardwareFingerprint()
{
    HardwareInfo info;
    if (OS_Windows* os = OS_GetInstance())
    {
        std::pair<int32_t, int32_t> screen{0, 0};
        os->OS_GetScreenSize(screen);
        info.width = screen.first;
        info.height = screen.second;
        info.os = os->OS_GetOSDescription();
        info.language = os->OS_GetSystemLanguageName();
        info.language += u" (";
        info.language += os->OS_GetSystemLocaleCode();
        info.language += u")";
        info.cpu = os->OS_GetCpuDescription();
        info.cores = os->OS_GetNumberOfProcessors();
        info.memoryBytes = os->OS_GetTotalPhysicalMemory();
        info.computer = os->OS_GetComputerName();
        info.user = os->OS_GetUserName();
        info.version = os->OS_GetVersionText(1);
    }
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
    {
        info.gpu = FromUtf8(renderer->Renderer_GetGpuDescription());
        info.texture = FromUtf8(renderer->Renderer_GetTextureDescription());
        info.renderer = FromUtf8(renderer->Renderer_GetRendererDescription());
    }
    return Presence_WriteHardwareFingerprint(info);
}

SGP_PresenceController::Text SGP_PresenceController::Presence_WriteHardwareFingerprint(const HardwareInfo& info)
{
    Text resolution(std::to_string(info.width).c_str());
    resolution += u"x";
    resolution += Text(std::to_string(info.height).c_str());
    const std::pair<const char16_t*, Text> members[] = {
        {u"os", info.os},
        {u"lang", info.language},
        {u"cpu", info.cpu},
        {u"cores", Text(std::to_string(info.cores).c_str())},
        {u"mem", Text(std::to_string(info.memoryBytes >> 10).c_str())},
        {u"gpu", info.gpu},
        {u"tex", info.texture},
        {u"renderer", info.renderer},
        {u"res", resolution},
        {u"info1", info.computer},
        {u"info2", info.user},
        {u"version", info.version},
    };
    JSN_Json json;
    for (const auto& [key, value] : members)
    {
        if (value.StringMemory_IsEmpty() && key == std::u16string_view(u"version")) continue;
        json.Section_GetValue(JSN_View(key), 1)->Value_SetString(value);
    }
    const Text text = json.Json_WriteToString(1);
    JSN_Json check;
    if (!check.Json_ReadFromString(JSN_View(text), 0))
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_GetHardwareFingerprint",
                       MOS_StringTemp(u"illegal JSON!"));
        return Text();
    }
    return text;
}
