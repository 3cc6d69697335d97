// Entry of the program. It grows into the full start-up as the application shell is built.

#include "data/os_registry_store.h"
#include "platform/app_memorys.h"
#include "platform/os_screen.h"
#include "platform/os_windows.h"
#include "render/material/dob_screen.h"

int main(int /*argc*/, char** /*argv*/)
{
    OS_RegistryStore::RegistryStore_Install();
    auto* os = new OS_Windows();
    os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-RTTI_Node wd,ed,id,nd");
    os->OS_GetSupplementaryCommandLine().CommandLine_AddArgumentsFromFile(u"cmd_memory.txt", u" ");
    os->OS_Resource_StartupInit(1);
    os->OS_Info_LogOS();
    os->OS_Info_LogSysMem();
    os->OS_Info_LogCpu();
    DOB_Screen_InstallMonitorHook();
    OS_WIN32_DetermineScreenParameters();
    APP_MemoryS::MemoryS_GetInstance()->MemoryS_StartCollector();

    APP_MemoryS::MemoryS_GetInstance()->MemoryS_StopCollector();

    os->OS_Resource_DestructAll();
    delete os;
    return 0;
}
