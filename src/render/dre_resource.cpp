/*
 * Counts the live resources of the class, answers whether the device can be used, and detaches a
 * resource from its holders, which is how the manager's release leads to deletion at the next
 * collection.
 */
#include "render/dre_resource.h"

#include "render/dre_device.h"
#include "render/dre_resource_manager.h"

RTTI_DEFINE_CLASS(DRE_Resource, "DRE_Resource", RTTI_Node)

DRE_Resource::DRE_Resource(const MOS_StringT<24, 1>& name) : m_Name(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DRE_Resource::~DRE_Resource()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t DRE_Resource::Resource_Prepare()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    return device && device->Device_GetState() != DRE_Device::STATE_LOST ? 1 : 0;
}

int32_t DRE_Resource::Resource_ReleaseDeviceObjects()
{
    return DRE_Device::GetStaticDevice() ? 1 : 0;
}

void DRE_Resource::Resource_DisconnectReferences(int32_t flag)
{
    if (flag != 0) return;
    // Accepting is switched off first, so no holder can attach again while the existing references
    // are released.
    m_ReferenceFlags &= ~REFERENCE_ACCEPT;
    Node_ReleaseReferences();
}

DRE_ResourceManager* DRE_Resource::Resource_GetResourceManager() const
{
    RTTI_Manager* manager = Node_GetManager();
    // Any other kind of manager gives null.
    return RTTI_IsKindOf(manager, DRE_ResourceManager::GetStaticClass()) ? static_cast<DRE_ResourceManager*>(manager)
                                                                         : nullptr;
}
