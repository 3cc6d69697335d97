// The base of every named GPU resource: its name, its state word and the device hooks.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class DRE_ResourceManager;

class DRE_Resource : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DRE_Resource)

public:
    enum : uint32_t
    {
        RESOURCE_NEW = 1,      // set at construction; cleared when a later request finds the resource
        RESOURCE_MODIFIED = 4, // the device copy is out of date
    };

    explicit DRE_Resource(const MOS_StringT<24, 1>& name);
    ~DRE_Resource() override;

    virtual int32_t Resource_IsReady() { return 0; }
    virtual int32_t Resource_OnDeviceLost() { return Resource_ReleaseDeviceObjects(); }
    virtual int32_t Resource_OnDeviceRestored() { return Resource_Prepare(); }
    // 1 when a device exists and is not lost.
    virtual int32_t Resource_Prepare();
    // 1 when a device exists.
    virtual int32_t Resource_ReleaseDeviceObjects();
    // Flag 0: refuses further references and empties every reference to it.
    virtual void Resource_DisconnectReferences(int32_t flag);

    // The manager that holds the resource, when it is a resource manager.
    DRE_ResourceManager* Resource_GetResourceManager() const;
    bool Resource_IsNew() const { return (m_ResourceState & RESOURCE_NEW) != 0; }
    const MOS_StringT<24, 1>& Resource_GetName() const { return m_Name; }

    uint32_t m_ResourceState = RESOURCE_NEW;
    MOS_StringT<24, 1> m_Name;
    MOS_StringT<24, 1> m_SourceName;
};

// Declares a resource class that adds nothing yet but its class record and its name constructor.
#define DRE_DECLARE_RESOURCE_CLASS(Cls, Parent)                                                              \
    class Cls : public Parent                                                                                \
    {                                                                                                        \
        RTTI_DECLARE_CLASS(Cls)                                                                              \
                                                                                                             \
    public:                                                                                                  \
        explicit Cls(const MOS_StringT<24, 1>& name);                                                        \
        ~Cls() override;                                                                                     \
    };

// Its class record and instance counting.
#define DRE_DEFINE_RESOURCE_CLASS(Cls, Name, Parent)                                                         \
    RTTI_DEFINE_CLASS(Cls, Name, Parent)                                                                     \
    Cls::Cls(const MOS_StringT<24, 1>& name) : Parent(name)                                                  \
    {                                                                                                        \
        GetStaticClass()->Class_IncreaseInstanceCount();                                                     \
    }                                                                                                        \
    Cls::~Cls()                                                                                              \
    {                                                                                                        \
        GetStaticClass()->Class_DecreaseInstanceCount();                                                     \
    }
