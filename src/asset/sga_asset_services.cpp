/*
 * Keeps the one record of hooks the application hands to the asset layer, and answers switch and
 * host questions through whatever is installed at that moment, with a fallback for each missing
 * piece.
 */
#include "asset/sga_asset_services.h"

#include "platform/os_command_line.h"
#include "platform/os_windows.h"

SGA_AssetServices& SGA_GetAssetServices()
{
    // Constructed on the first call, so it is ready even for callers running during static
    // initialisation.
    static SGA_AssetServices services;
    return services;
}

namespace
{
const OS_CommandLine* ServicesCommandLine()
{
    // Looked up anew on each query, so a command line installed later takes effect at once.
    const OS_CommandLine* line = SGA_GetAssetServices().commandLine;
    if (!line)
    {
        OS_Windows* os = OS_GetInstance();
        line = os ? &os->OS_GetCommandLine() : nullptr;
    }
    return line;
}
} // namespace

bool SGA_HasSwitch(const char16_t* name)
{
    const OS_CommandLine* line = ServicesCommandLine();
    return line && line->CommandLine_HasParameter(MOS_StringTemp(name));
}

bool SGA_GetSwitchInt(const char16_t* name, int32_t& out)
{
    const OS_CommandLine* line = ServicesCommandLine();
    // With no command line, && stops before the call and out keeps its value.
    return line && line->CommandLine_GetInt(MOS_StringTemp(name), out) != 0;
}

bool SGA_GetSwitchString(const char16_t* name, MOS_StringT<24, 1>& out)
{
    const OS_CommandLine* line = ServicesCommandLine();
    return line && line->CommandLine_GetString(MOS_StringTemp(name), out) != 0;
}

int32_t SGA_AssetHost::AssetHost_LanguageIndex()
{
    SGA_AssetHost* host = Role_Get();
    return host ? host->AssetHost_GetLanguageIndex() : 0;
}

bool SGA_AssetHost::AssetHost_VideoMode()
{
    SGA_AssetHost* host = Role_Get();
    return host && host->AssetHost_IsVideoMode();
}

int SGA_AssetHost::AssetHost_MachinePowerClass()
{
    int power = 0;
    SGA_AssetHost* host = Role_Get();
    // The bool decides, not the number: a host returning true with power 0 yields 0 without asking
    // the platform object.
    if (host && host->AssetHost_GetMachinePowerClass(power)) return power;
    OS_Windows* os = OS_GetInstance();
    return os ? os->OS_GetMachinePowerClass() : 0;
}
