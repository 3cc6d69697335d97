// The files the client keeps for the user, read where the client reads them (the platform object's
// roaming folder below a private HOME): the first byte picks the file (modulo 4: the configuration,
// the login-token file, the registry file, a crash-information file), the rest is its content.
#include "application/src/application_main/app_config.h"
#include "data/os_registry_store.h"
#include "fuzz_common.h"
#include "platform/os_windows.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    OS_Windows& os = FuzzHomePlatform();
    const uint8_t* content = data + 1;
    const size_t length = size - 1;
    APP_Config config;
    switch (data[0] % 4)
    {
    case 0:
    {
        const MOS_FileName file = config.Config_GetFileName(1);
        FuzzPutFile(file, content, length);
        APP_Config::Config_IsValidFile(file);
        config.Config_GetFileNameToUse(1);
        break;
    }
    case 1:
        FuzzPutFile(config.Config_GetTokenFileName(), content, length);
        config.Config_LoadToken();
        break;
    case 2:
    {
        const std::string path = FuzzScratch::Get().Write("registry.des", content, length);
        OS_RegistryStore store(FuzzWiden(path));
        for (const char16_t* key : {u"Software\\Tarvoland", u"software/tarvoland/", u""})
            for (const char16_t* name : {u"Language", u"b", u""})
                store.Registry_Get(0x80000001u, key, name);
        break;
    }
    default:
    {
        const int index = (data[0] >> 2) & 1;
        MOS_FileName file;
        os.OS_GetCrashInfoFileName(file, index);
        FuzzPutFile(file, content, length);
        MOS_StringT<24, 1> where, message, version;
        int32_t kind = 0;
        os.OS_ReadCrashInfo(index, where, kind, message, version);
        break;
    }
    }
    return 0;
}
