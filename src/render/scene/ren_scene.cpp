/*
 * Holds the content of one render scene and hands it to the render passes. Visuals, menus,
 * emitters and mesh records are linked through nodes inside the objects themselves and are deleted
 * with the scene, while debug drawings stay with the resource manager. Visuals that have a
 * batching key are grouped under a mesh record for that key, and the records' batches are merged
 * into one cached list for drawing. Looking up a record makes it when it is absent, so code that
 * removes visuals also deletes records left empty.
 */
#include "render/scene/ren_scene.h"

#include "render/dre_device.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/material/dob_illumination.h"
#include "render/scene/ren_renderer.h"

#include <cstdint>

RTTI_DEFINE_CLASS(REN_Scene, "REN_Scene", RTTI_Node)

REN_Scene::REN_Scene()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The scene starts with the renderer's default lighting. A scene built before there is a
    // renderer gets no maps here.
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
    {
        m_EnvironmentMap.Reference_Assign(renderer->Renderer_GetDefaultEnvironmentMap());
        m_IrradianceMap.Reference_Assign(renderer->Renderer_GetDefaultIrradianceMap());
        m_SpecularMap.Reference_Assign(renderer->Renderer_GetDefaultSpecularMap());
        m_BRDFTable.Reference_Assign(renderer->Renderer_GetDefaultBRDFTable());
    }
}

REN_Scene::~REN_Scene()
{
    // These loops take the first item until the list is empty, so they rely on each deleted object
    // leaving its list. The lookup uses the first record's own key and so finds that very record.
    while (CON_ListDLL<REN_Mesh>::Node* node = m_Meshes.ListDLL_GetFirst())
        delete Scene_GetMesh(node->Node_GetItem()->m_Key, kLookupThreshold);
    while (CON_ListDLL<REN_Menu>::Node* node = m_Menus.ListDLL_GetFirst()) delete node->Node_GetItem();
    while (CON_ListDLL<REN_Visual>::Node* node = m_Visuals.ListDLL_GetFirst())
    {
        REN_Visual* visual = node->Node_GetItem();
        if (visual->m_BatchingKey != REN_Visual::kNoBatchingKey)
        {
            // The records were deleted above, so this lookup can make a fresh, empty one. The
            // count test below deletes it again, or it would outlive the scene.
            REN_Mesh* mesh = Scene_GetMesh(visual->m_BatchingKey, kLookupThreshold);
            mesh->Mesh_RemoveVisual(visual);
            if (mesh->Mesh_GetVisualCount() == 0) delete mesh;
        }
        delete visual;
    }
    while (CON_ListDLL<REN_Emitter>::Node* node = m_Emitters.ListDLL_GetFirst()) delete node->Node_GetItem();
    // The cached list holds plain pointers to visuals and does not own them, so clearing it
    // deletes nothing.
    m_MeshVisuals.clear();
    m_WindowQuads.clear();
    m_BRDFTable.Reference_Assign(nullptr);
    m_SpecularMap.Reference_Assign(nullptr);
    m_IrradianceMap.Reference_Assign(nullptr);
    m_EnvironmentMap.Reference_Assign(nullptr);
    m_SkyBox.Reference_Assign(nullptr);
    m_Illumination.Reference_Assign(nullptr);
    // The debug drawings belong to the resource manager: only unlinked here.
    while (CON_ListDLL<DRE_Debug>::Node* node = m_Debugs.ListDLL_GetFirst()) m_Debugs.ListBase_Unlink(node);
    // This list is a second link to visuals that m_Visuals owns. Deleting through it as well would
    // free them twice.
    while (CON_ListDLL<REN_Visual>::Node* node = m_TopLevelVisuals.ListDLL_GetFirst())
        m_TopLevelVisuals.ListBase_Unlink(node);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void REN_Scene::Scene_SetFrameParameters(PIG_Point screenSize, float originX, float originY,
                                         DOB_Transformation* camera, RTTI_Node* lights)
{
    // Adding a half before the cut rounds origins from 0 upwards to the nearest pixel: 10.4 gives
    // 10 and 10.6 gives 11.
    m_PixelOrigin = {int32_t(originX + 0.5f), int32_t(originY + 0.5f)};
    // A plain pointer, unlike the light set below: the caller must keep the camera alive for as
    // long as the scene uses it.
    m_Transformation = camera;
    m_Illumination.Reference_Assign(lights);
    // The last pixel's index, not the size: 1920 by 1080 gives 1919 and 1079.
    m_PixelMaximum = {screenSize.x - 1, screenSize.y - 1};
}

void REN_Scene::Scene_SetMap(RTTI_Reference<DRE_Texture>& map, RTTI_Node* texture, DRE_Texture* (*fallback)())
{
    // A node that is not a texture is treated like null and selects the default map.
    if (texture && !texture->Node_IsKindOf(DRE_Texture::GetStaticClass())) texture = nullptr;
    if (!texture)
    {
        // Without a renderer the current map stays. The test also protects the fallback functions,
        // which use the static renderer without checking it themselves.
        if (!REN_Renderer::GetStaticRenderer()) return;
        map.Reference_Assign(fallback());
        return;
    }
    map.Reference_Assign(texture);
}

void REN_Scene::Scene_SetEnvironmentMap(RTTI_Node* texture)
{
    Scene_SetMap(m_EnvironmentMap, texture,
                 [] { return REN_Renderer::GetStaticRenderer()->Renderer_GetDefaultEnvironmentMap(); });
}

void REN_Scene::Scene_SetIrradianceMap(RTTI_Node* texture)
{
    Scene_SetMap(m_IrradianceMap, texture,
                 [] { return REN_Renderer::GetStaticRenderer()->Renderer_GetDefaultIrradianceMap(); });
}

void REN_Scene::Scene_SetSpecularMap(RTTI_Node* texture)
{
    Scene_SetMap(m_SpecularMap, texture,
                 [] { return REN_Renderer::GetStaticRenderer()->Renderer_GetDefaultSpecularMap(); });
}

DRE_Debug* REN_Scene::Scene_CreateDebug()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    DRE_Debug* debug = manager ? manager->ResourceManager_GetDebug(MOS_StringT<24, 1>(), 2) : nullptr;
    // Linking lets the scene find the drawing, but the resource manager still owns it.
    if (debug) m_Debugs.ListDLL_AppendNode(&debug->m_ListNode);
    return debug;
}

int32_t REN_Scene::Scene_DeleteDebug(DRE_Debug* debug)
{
    if (!debug) return 0;
    // Released through its manager and not deleted directly. The result 1 says that a drawing was
    // given, not that a manager took it.
    if (DRE_ResourceManager* manager = debug->Resource_GetResourceManager())
        manager->ResourceManager_ReleaseResource(debug);
    return 1;
}

DRE_ResourceManager* REN_Scene::VisualHost_GetResourceManager() const
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    return device ? device->Device_GetResourceManager() : nullptr;
}

DRE_Texture* REN_Scene::PassScene_GetMap(int32_t which) const
{
    switch (which)
    {
    case 0: return m_EnvironmentMap.Get();
    case 1: return m_IrradianceMap.Get();
    case 2: return m_SpecularMap.Get();
    case 3: return m_BRDFTable.Get();
    default: return nullptr;
    }
}

void REN_Scene::PassScene_CollectMeshVisuals(std::vector<REN_Visual*>& out)
{
    const std::vector<REN_Visual*>& merged = Scene_CollectMeshVisuals();
    // Appends copies of the pointers, so entries already in the caller's list stay and the cached
    // list is not changed.
    out.insert(out.end(), merged.begin(), merged.end());
}

REN_Emitter* REN_Scene::Scene_CreateEmitter()
{
    auto* emitter = new REN_Emitter();
    m_Emitters.ListDLL_AppendNode(&emitter->m_SceneNode);
    return emitter;
}

int32_t REN_Scene::Scene_RemoveEmitter(REN_Emitter* emitter)
{
    // An emitter that is linked to another scene, or to none, is refused and not deleted.
    if (!emitter || emitter->m_SceneNode.Node_GetList() != &m_Emitters) return 0;
    delete emitter;
    return 1;
}

REN_Visual* REN_Scene::Scene_CreateVisual()
{
    auto* visual = new REN_Visual();
    // Each new visual enters two lists: this one, through which the scene deletes it, and the
    // top-level list, where it also starts.
    m_Visuals.ListDLL_AppendNode(&visual->m_SceneNode);
    m_TopLevelVisuals.ListDLL_AppendNode(&visual->m_TopLevelNode);
    return visual;
}

int32_t REN_Scene::Scene_DeleteVisual(REN_Visual* visual)
{
    if (!visual) return 0;
    // Must come before the delete, or the mesh record would keep a pointer to a visual that is
    // gone.
    Scene_RemoveVisualFromMesh(visual);
    delete visual;
    return 1;
}

REN_Mesh* REN_Scene::Scene_GetMesh(uintptr_t key, int32_t threshold)
{
    // A linear search, so the cost grows with the number of keys. The threshold counts when the
    // record is made: an existing record keeps its own, whatever is passed. The result is not
    // null.
    for (CON_ListDLL<REN_Mesh>::Node* node = m_Meshes.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        if (node->Node_GetItem()->m_Key == key) return node->Node_GetItem();
    auto* mesh = new REN_Mesh(key, threshold);
    m_Meshes.ListDLL_AppendNode(&mesh->m_SceneNode);
    return mesh;
}

void REN_Scene::Scene_DeleteMesh(uintptr_t key)
{
    // For an unknown key the lookup makes a record and this deletes it at once, so the list ends
    // as it was.
    delete Scene_GetMesh(key, kLookupThreshold);
}

void REN_Scene::Scene_AddVisualToMesh(REN_Visual* visual, int32_t threshold)
{
    // Visuals without a batching key belong to no record, so the key has to be set before this
    // call.
    if (!visual || visual->m_BatchingKey == REN_Visual::kNoBatchingKey) return;
    Scene_GetMesh(visual->m_BatchingKey, threshold)->Mesh_AddVisual(visual);
}

void REN_Scene::Scene_RemoveVisualFromMesh(REN_Visual* visual)
{
    if (!visual || visual->m_BatchingKey == REN_Visual::kNoBatchingKey) return;
    REN_Mesh* mesh = Scene_GetMesh(visual->m_BatchingKey, kLookupThreshold);
    mesh->Mesh_RemoveVisual(visual);
    // Also removes a record that the lookup has just made.
    if (mesh->Mesh_GetVisualCount() == 0) Scene_DeleteMesh(visual->m_BatchingKey);
}

const std::vector<REN_Visual*>& REN_Scene::Scene_CollectMeshVisuals()
{
    // The merged list is rebuilt when the change count has moved since the last call. Callers get
    // a reference to the member itself, whose contents a later call may replace.
    if (m_MeshVisualChangeCount == m_ChangeCount) return m_MeshVisuals;
    // Noted before collecting, so a change counted during the collection makes the next call
    // rebuild the list.
    m_MeshVisualChangeCount = m_ChangeCount;
    m_MeshVisuals.clear();
    CON_ListDLL<REN_Mesh>::Iterator it;
    for (REN_Mesh* mesh = it.Iterator_First(m_Meshes); mesh; mesh = it.Iterator_Next())
        mesh->Mesh_CollectBatches(kMeshVisualAge, m_MeshVisuals);
    return m_MeshVisuals;
}

void REN_Scene::Scene_InvalidateMeshVisuals()
{
    for (CON_ListDLL<REN_Mesh>::Node* node = m_Meshes.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        node->Node_GetItem()->Mesh_InvalidateBatches();
}

void REN_Scene::RenderScene_InvalidateVisuals()
{
    for (CON_ListDLL<REN_Visual>::Node* node = m_Visuals.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        node->Node_GetItem()->Visual_MarkChanged();
}

void REN_Scene::Scene_ReleaseMeshes()
{
    // Several visuals can share one mesh, so marks left by an earlier call are cleared on all of
    // them before any mesh is released.
    for (CON_ListDLL<REN_Visual>::Node* node = m_Visuals.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        if (DRE_Mesh* mesh = node->Node_GetItem()->Visual_GetMesh()) mesh->m_MeshFlags &= ~DRE_Mesh::MESH_RELEASE_MARK;
    for (CON_ListDLL<REN_Visual>::Node* node = m_Visuals.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        DRE_Mesh* mesh = node->Node_GetItem()->Visual_GetMesh();
        // With visuals A and B on the same mesh, A releases and marks it, and B then finds the
        // mark and skips it, so the mesh is released once.
        if (!mesh || (mesh->m_MeshFlags & DRE_Mesh::MESH_RELEASE_MARK)) continue;
        mesh->Mesh_Release();
        mesh->m_MeshFlags |= DRE_Mesh::MESH_RELEASE_MARK;
    }
}

REN_Menu* REN_Scene::Scene_CreateMenu()
{
    auto* menu = new REN_Menu();
    m_Menus.ListDLL_AppendNode(&menu->m_SceneNode);
    return menu;
}

int32_t REN_Scene::Scene_DeleteNode(RTTI_Node* node)
{
    // Deletes any node without looking at its kind or its scene. A visual with a batching key
    // should go through Scene_DeleteVisual instead, which takes it out of its mesh record first.
    if (!node) return 0;
    delete node;
    return 1;
}

int32_t REN_Scene::Scene_UpdateMenuRenderArea(REN_Menu* menu)
{
    // Uses the pixel maximum stored by Scene_SetFrameParameters, so that must have been called for
    // the current screen size. A null menu gives 0.
    return menu ? menu->Menu_ComputeRenderAreas(m_WindowQuads, m_PixelMaximum) : 0;
}
