#include "ui/usi_device.h"

#include "render/scene/ren_renderer.h"

RTTI_DEFINE_CLASS(USI_Renderer, "USI_Renderer", RTTI_Node)
RTTI_DEFINE_CLASS(USI_Device, "USI_Device", RTTI_Node)

namespace
{
// Never destroyed: a device that a fatal stop leaves in place stays reachable to the process's end.
RTTI_Reference<USI_Device>& UsiDeviceStatic()
{
    static auto* const reference = new RTTI_Reference<USI_Device>();
    return *reference;
}

USI_Renderer* UsiCurrentRenderer()
{
    USI_Device* device = USI_Device::GetInstance();
    return device ? device->Device_GetRenderer() : nullptr;
}
} // namespace

USI_Renderer::USI_Renderer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Renderer::~USI_Renderer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Device::USI_Device() : USI_Device(new USI_Renderer()) {}

USI_Device::USI_Device(USI_Renderer* renderer)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Renderer.Reference_Assign(renderer);
    UsiDeviceStatic().Reference_Assign(this);
    REN_UiHooks& hooks = REN_GetUiHooks();
    hooks.releaseDeviceResources = []
    {
        if (USI_Renderer* r = UsiCurrentRenderer()) r->Renderer_ReleaseDeviceResources();
    };
    hooks.setScreenSize = [](PIG_Point size)
    {
        if (USI_Renderer* r = UsiCurrentRenderer()) r->Renderer_SetScreenSize(size);
    };
}

USI_Device::~USI_Device()
{
    if (UsiDeviceStatic().Get() == this)
    {
        UsiDeviceStatic().Reference_Assign(nullptr);
        REN_GetUiHooks() = REN_UiHooks{};
    }
    delete m_Renderer.Get();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Device* USI_Device::GetInstance()
{
    return UsiDeviceStatic().Get();
}
