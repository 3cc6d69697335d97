// The registry of GPU resources: one find-or-create request per resource class, keyed by name or
// by a unique key, and deletion of what nobody references.
//
// Find-or-create may be called from any thread (the manager's lock serialises it). Garbage
// collection, release of device objects, release of one resource and destruction take no lock:
// they run on the main thread only. The device's main manager checks this in sanitizer builds
// (a call from another thread is a consistency failure).
#pragma once

#include "base/os_critical_section.h"
#include "runtime/rtti_manager.h"

#include <cstdint>
#include <thread>

class DRE_Resource;
class DRE_Texture;
class DRE_Shader;
class DRE_Bitmap;
class DRE_Mesh;
class DRE_FrameBuffer;
class DRE_SkyBox;
class DRE_Color;
class DRE_Particle;
class DRE_Material;
class DRE_Debug;
class DRE_VertexBuffer;
class DRE_TriangleBuffer;
class DRE_Geometry;
class DRE_VertexDeclaration;

class DRE_ResourceManager : public RTTI_Manager
{
    RTTI_DECLARE_CLASS(DRE_ResourceManager)

public:
    enum : uint32_t
    {
        FLAG_SHARE = 1, // mode 2 shares resources by name
    };

    DRE_ResourceManager();
    ~DRE_ResourceManager() override;

    virtual void ResourceManager_GetMaxTextureSize(int32_t& width, int32_t& height) const;
    virtual int32_t ResourceManager_GetMaxTriangles() const { return 16384; }
    virtual int32_t ResourceManager_GetMaxVertices() const { return 16384; }

    // Find-or-create. Mode 0: a resource of the caller's own; 2: by name when the share flag is
    // set, else of its own; any other: by name. An empty name always gets one of its own. The
    // manager owns the result; null when it could not be registered.
    virtual DRE_Texture* ResourceManager_GetTexture(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Shader* ResourceManager_GetShader(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Bitmap* ResourceManager_GetBitmap(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Mesh* ResourceManager_GetMesh(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_FrameBuffer* ResourceManager_GetFrameBuffer(const MOS_StringT<24, 1>& name, int32_t mode);
    // Here the same as the frame buffer; the device's manager answers its shadow buffer class.
    virtual DRE_FrameBuffer* ResourceManager_GetShadowBuffer(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_SkyBox* ResourceManager_GetSkyBox(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Color* ResourceManager_GetColor(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Particle* ResourceManager_GetParticle(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Material* ResourceManager_GetMaterial(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Debug* ResourceManager_GetDebug(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_VertexBuffer* ResourceManager_GetVertexBuffer(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_TriangleBuffer* ResourceManager_GetTriangleBuffer(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_Geometry* ResourceManager_GetGeometry(const MOS_StringT<24, 1>& name, int32_t mode);
    virtual DRE_VertexDeclaration* ResourceManager_GetVertexDeclaration(const MOS_StringT<24, 1>& name, int32_t mode);

    // Deletes every resource that is not referenced. Main thread.
    void ResourceManager_CollectGarbage();
    // Every resource releases its device objects; then garbage is collected. Main thread.
    void ResourceManager_ReleaseDeviceObjects();
    // Every resource makes its device objects again (after the device came back). Main thread.
    void ResourceManager_RestoreDeviceObjects();
    // Detaches the resource (may be null) from every holder; the next collection deletes it.
    void ResourceManager_ReleaseResource(DRE_Resource* resource);

    // The key of a request (see find-or-create); 1 in *unique when it is a unique key.
    MOS_StringT<24, 1> ResourceManager_MakeKey(const MOS_StringT<24, 1>& name, int32_t mode, int* unique) const;
    // The calling thread becomes the only one allowed to collect, release and destroy.
    void ResourceManager_SetMainThreadOnly();
    // In sanitizer builds, a call from another thread than that one is a consistency failure.
    void ResourceManager_CheckThread(const char* method) const;

    uint32_t m_Flags = FLAG_SHARE;

protected:
    using Maker = DRE_Resource* (*)(const MOS_StringT<24, 1>& name);
    template <class T> static DRE_Resource* Make(const MOS_StringT<24, 1>& name) { return new T(name); }
    // The steps of every find-or-create: the key is looked up in the class and its derived
    // classes; when nothing is found, make builds a resource that is registered under the key.
    DRE_Resource* ResourceManager_FindOrCreate(const RTTI_Class* cls, const MOS_StringT<24, 1>& name, int32_t mode,
                                               Maker make);

    OS_CriticalSection m_Lock;

private:
    int m_MainThreadOnly = 0;
    std::thread::id m_MainThread;
};
