#include "application/src/application_main/app_application.h"

#include "platform/os_input_message.h"
#include "platform/os_windows.h"

RTTI_DEFINE_CLASS(APP_Application, "APP_Application", RTTI_Node)

int32_t APP_ExitCode = 0;

namespace
{
APP_Application* g_ApplicationInstance = nullptr;
}

APP_Application::APP_Application()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    if (g_ApplicationInstance != this) g_ApplicationInstance = this;
}

APP_Application::~APP_Application()
{
    if (g_ApplicationInstance == this) g_ApplicationInstance = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

APP_Application* APP_Application::GetInstance()
{
    return g_ApplicationInstance;
}

int32_t APP_Application::App_Begin()
{
    if (OS_Windows* os = OS_GetInstance()) os->OS_Resource_StartupInit(1);
    return 1;
}

void APP_Application::App_PostInputMessage()
{
    OS_InputMessage message(OS_InputMessage_GetMinusOne(), OS_InputMessage::MT_NONE);
    OS_InputMessage_Post(message);
}
