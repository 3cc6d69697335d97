/*
 * Hands out GPU resources by class and name, building one when none is registered yet, and later
 * deletes those without references. Each typed getter passes its class record and a matching maker
 * to one find-or-create step, which turns name and mode into a key, looks it up and registers a
 * new resource under the manager's lock. On device loss the resources drop their device objects
 * and a collection follows; restoring walks those that remain. These sweeps take no lock and check
 * the calling thread instead.
 */
#include "render/dre_resource_manager.h"

#include "base/mos_terminate.h"
#include "render/dre_bitmap.h"
#include "render/dre_color.h"
#include "render/dre_debug.h"
#include "render/dre_frame_buffer.h"
#include "render/dre_mesh.h"
#include "render/dre_particle.h"
#include "render/dre_shader.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"
#include "render/material/dre_material.h"

RTTI_DEFINE_CLASS(DRE_ResourceManager, "DRE_ResourceManager", RTTI_Manager)

DRE_ResourceManager::DRE_ResourceManager()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DRE_ResourceManager::~DRE_ResourceManager()
{
    // Deletes the resources here, while the members of this class still exist; the base destructor
    // runs only after they are gone.
    Manager_DeleteAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DRE_ResourceManager::ResourceManager_SetMainThreadOnly()
{
    m_MainThreadOnly = 1;
    m_MainThread = std::this_thread::get_id();
}

void DRE_ResourceManager::ResourceManager_CheckThread([[maybe_unused]] const char* method) const
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Without a prior ResourceManager_SetMainThreadOnly the check passes on any thread.
    if (m_MainThreadOnly && MOS_CheckFlag && std::this_thread::get_id() != m_MainThread)
    {
        // Cleared before terminating, so a check reached during termination does not fail again.
        MOS_CheckFlag = 0;
        MOS_Terminate(method, "main thread only");
    }
#endif
}

void DRE_ResourceManager::ResourceManager_GetMaxTextureSize(int32_t& width, int32_t& height) const
{
    width = 256;
    height = 256;
}

MOS_StringT<24, 1> DRE_ResourceManager::ResourceManager_MakeKey(const MOS_StringT<24, 1>& name, int32_t mode,
                                                                int* unique) const
{
    // With the name "rock", modes 1 and 3 give the key "rock"; mode 2 gives it only while
    // FLAG_SHARE is set, and mode 0 asks for a unique key. The caller may pass null for unique.
    bool byName = !name.StringMemory_IsEmpty() && mode != 0 && (mode != 2 || (m_Flags & FLAG_SHARE));
    if (unique) *unique = byName ? 0 : 1;
    return byName ? name : RTTI_Manager::Manager_MakeUniqueName(name);
}

DRE_Resource* DRE_ResourceManager::ResourceManager_FindOrCreate(const RTTI_Class* cls,
                                                                const MOS_StringT<24, 1>& name, int32_t mode,
                                                                Maker make)
{
    int unique = 0;
    MOS_StringT<24, 1> key = ResourceManager_MakeKey(name, mode, &unique);
    // Lookup, construction and registration share one hold of the lock. Released in between, two
    // threads asking for the same name could both miss and build the resource twice.
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_Lock);
    // A unique key never hands out a resource registered by name under the same text.
    while (unique && Manager_FindNode(RTTI_Node::GetStaticClass(), key))
        key = RTTI_Manager::Manager_MakeUniqueName(name);
    // Only nodes of cls or a class derived from it are found here, which the casts in the typed
    // getters rely on.
    if (!unique)
        if (RTTI_Node* found = Manager_FindNode(cls, key))
        {
            DRE_Resource* resource = static_cast<DRE_Resource*>(found);
            // The flag belongs to the shared resource: after a second request Resource_IsNew
            // answers false for the first caller as well.
            resource->m_ResourceState &= ~DRE_Resource::RESOURCE_NEW;
            return resource;
        }
    // Built from the requested name, not the key, so a resource with a unique key still carries
    // the name it was asked for.
    DRE_Resource* resource = make(name);
    // A resource that could not be registered has no owner yet, so it is deleted here and the
    // caller gets null.
    if (Manager_InsertNode(resource, key, 0) != INSERT_RESULT::IR_SUCCEEDED)
    {
        delete resource;
        return nullptr;
    }
    return resource;
}

// The getters below follow the same pattern. Class record, maker and cast must name the same type,
// because the static cast is not checked at run time.
DRE_Texture* DRE_ResourceManager::ResourceManager_GetTexture(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Texture*>(
        ResourceManager_FindOrCreate(DRE_Texture::GetStaticClass(), name, mode, &Make<DRE_Texture>));
}

DRE_Shader* DRE_ResourceManager::ResourceManager_GetShader(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Shader*>(
        ResourceManager_FindOrCreate(DRE_Shader::GetStaticClass(), name, mode, &Make<DRE_Shader>));
}

DRE_Bitmap* DRE_ResourceManager::ResourceManager_GetBitmap(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Bitmap*>(
        ResourceManager_FindOrCreate(DRE_Bitmap::GetStaticClass(), name, mode, &Make<DRE_Bitmap>));
}

DRE_Mesh* DRE_ResourceManager::ResourceManager_GetMesh(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Mesh*>(
        ResourceManager_FindOrCreate(DRE_Mesh::GetStaticClass(), name, mode, &Make<DRE_Mesh>));
}

DRE_FrameBuffer* DRE_ResourceManager::ResourceManager_GetFrameBuffer(const MOS_StringT<24, 1>& name,
                                                                     int32_t mode)
{
    return static_cast<DRE_FrameBuffer*>(
        ResourceManager_FindOrCreate(DRE_FrameBuffer::GetStaticClass(), name, mode, &Make<DRE_FrameBuffer>));
}

DRE_FrameBuffer* DRE_ResourceManager::ResourceManager_GetShadowBuffer(const MOS_StringT<24, 1>& name,
                                                                      int32_t mode)
{
    // The qualified name bypasses virtual dispatch: a derived manager that overrides only
    // ResourceManager_GetFrameBuffer still gets a plain DRE_FrameBuffer here.
    return DRE_ResourceManager::ResourceManager_GetFrameBuffer(name, mode);
}

DRE_SkyBox* DRE_ResourceManager::ResourceManager_GetSkyBox(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_SkyBox*>(
        ResourceManager_FindOrCreate(DRE_SkyBox::GetStaticClass(), name, mode, &Make<DRE_SkyBox>));
}

DRE_Color* DRE_ResourceManager::ResourceManager_GetColor(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Color*>(
        ResourceManager_FindOrCreate(DRE_Color::GetStaticClass(), name, mode, &Make<DRE_Color>));
}

DRE_Particle* DRE_ResourceManager::ResourceManager_GetParticle(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Particle*>(
        ResourceManager_FindOrCreate(DRE_Particle::GetStaticClass(), name, mode, &Make<DRE_Particle>));
}

DRE_Material* DRE_ResourceManager::ResourceManager_GetMaterial(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Material*>(
        ResourceManager_FindOrCreate(DRE_Material::GetStaticClass(), name, mode, &Make<DRE_Material>));
}

DRE_Debug* DRE_ResourceManager::ResourceManager_GetDebug(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Debug*>(
        ResourceManager_FindOrCreate(DRE_Debug::GetStaticClass(), name, mode, &Make<DRE_Debug>));
}

DRE_VertexBuffer* DRE_ResourceManager::ResourceManager_GetVertexBuffer(const MOS_StringT<24, 1>& name,
                                                                       int32_t mode)
{
    return static_cast<DRE_VertexBuffer*>(ResourceManager_FindOrCreate(DRE_VertexBuffer::GetStaticClass(),
                                                                       name, mode, &Make<DRE_VertexBuffer>));
}

DRE_TriangleBuffer* DRE_ResourceManager::ResourceManager_GetTriangleBuffer(const MOS_StringT<24, 1>& name,
                                                                           int32_t mode)
{
    return static_cast<DRE_TriangleBuffer*>(ResourceManager_FindOrCreate(
        DRE_TriangleBuffer::GetStaticClass(), name, mode, &Make<DRE_TriangleBuffer>));
}

DRE_Geometry* DRE_ResourceManager::ResourceManager_GetGeometry(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Geometry*>(
        ResourceManager_FindOrCreate(DRE_Geometry::GetStaticClass(), name, mode, &Make<DRE_Geometry>));
}

DRE_VertexDeclaration*
DRE_ResourceManager::ResourceManager_GetVertexDeclaration(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_VertexDeclaration*>(ResourceManager_FindOrCreate(
        DRE_VertexDeclaration::GetStaticClass(), name, mode, &Make<DRE_VertexDeclaration>));
}

void DRE_ResourceManager::ResourceManager_CollectGarbage()
{
    ResourceManager_CheckThread("DRE_ResourceManager::ResourceManager_CollectGarbage");
    Manager_DeleteUnreferenced();
}

void DRE_ResourceManager::ResourceManager_ReleaseDeviceObjects()
{
    ResourceManager_CheckThread("DRE_ResourceManager::ResourceManager_ReleaseDeviceObjects");
    {
        // The resources are gathered first, so the callbacks do not run while the registry is
        // being walked. The inner scope drops this list of raw pointers before the collection
        // deletes resources.
        CON_Array1D<RTTI_Node*, 0> resources;
        Manager_CollectNodes(DRE_Resource::GetStaticClass(), resources);
        for (RTTI_Node* node : resources) static_cast<DRE_Resource*>(node)->Resource_OnDeviceLost();
    }
    ResourceManager_CollectGarbage();
}

void DRE_ResourceManager::ResourceManager_RestoreDeviceObjects()
{
    ResourceManager_CheckThread("DRE_ResourceManager::ResourceManager_RestoreDeviceObjects");
    CON_Array1D<RTTI_Node*, 0> resources;
    Manager_CollectNodes(DRE_Resource::GetStaticClass(), resources);
    // The result of each call is ignored, so a resource that fails to restore does not keep the
    // others from being tried.
    for (RTTI_Node* node : resources) static_cast<DRE_Resource*>(node)->Resource_OnDeviceRestored();
}

void DRE_ResourceManager::ResourceManager_ReleaseResource(DRE_Resource* resource)
{
    ResourceManager_CheckThread("DRE_ResourceManager::ResourceManager_ReleaseResource");
    // Flag 0 is the value that detaches; with another one the base method returns at once. The
    // resource stays registered until a collection runs.
    if (resource) resource->Resource_DisconnectReferences(0);
}
