// The render-side half of one scene: it owns the scene's visuals and the mesh records that batch
// them, embeds the render queue the passes fill, and refers to what the renderer draws for it (sky
// box, light set, environment textures, debug drawings). It also carries the frame parameters the
// renderer sets and the change counter that advances once per rendered frame. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "picture/pig_bitmap.h"
#include "render/dre_debug.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/material/dob_illumination.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_emitter.h"
#include "render/scene/ren_mesh.h"
#include "render/scene/ren_render_area.h"
#include "render/scene/ren_render_pass.h"
#include "render/scene/ren_render_queue.h"
#include "render/scene/ren_visual.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class DOB_Transformation;

class REN_Scene : public RTTI_Node, public REN_PassScene
{
    RTTI_DECLARE_CLASS(REN_Scene)

public:
    enum : uint32_t
    {
        FLAG_ENABLED = 0x1, // the draw flag: while clear, both passes draw nothing
    };
    // The threshold of lookups that only look for an existing mesh record.
    static constexpr int32_t kLookupThreshold = 2147483647;
    // Batching age of the per-frame collection of merged visuals.
    static constexpr int32_t kMeshVisualAge = 20;

    // Takes the renderer's four default textures when a renderer exists.
    REN_Scene();
    // Deletes mesh records, menus, visuals and emitters in that order; leaves the debug drawings to
    // the resource manager.
    ~REN_Scene() override;

    // Pixel origin: each coordinate plus 0.5, truncated; pixel maximum: the screen size minus one.
    void Scene_SetFrameParameters(PIG_Point screenSize, float originX, float originY,
                                  DOB_Transformation* camera, RTTI_Node* lights);
    void Scene_IncrementChangeCount() { ++m_ChangeCount; }

    // Null selects the renderer's default (no change without a renderer).
    void Scene_SetEnvironmentMap(RTTI_Node* texture);
    void Scene_SetIrradianceMap(RTTI_Node* texture);
    void Scene_SetSpecularMap(RTTI_Node* texture);

    // A new debug drawing of the device's resource manager, appended to the debug list; null without one.
    DRE_Debug* Scene_CreateDebug();
    // Gives the drawing back to the resource manager, whose collection destroys it. 0 for null.
    int32_t Scene_DeleteDebug(DRE_Debug* debug);
    CON_ListDLL<DRE_Debug>& Scene_GetDebugs() { return m_Debugs; }

    // A new menu at the tail of the menu list. The scene owns it.
    REN_Menu* Scene_CreateMenu();
    CON_ListDLL<REN_Menu>& Scene_GetMenus() { return m_Menus; }
    // Deletes the object, whose destructor takes it out of the scene's list. 0 for null.
    int32_t Scene_DeleteNode(RTTI_Node* node);
    // Recomputes the menu's areas from its window's quads; 1 when its screen area is non-empty.
    int32_t Scene_UpdateMenuRenderArea(REN_Menu* menu);
    // A new emitter at the tail of the emitter list. The scene owns it; deleting it takes it out.
    REN_Emitter* Scene_CreateEmitter();
    // Deletes an emitter of this scene; 1, or 0 for null or another scene's emitter.
    int32_t Scene_RemoveEmitter(REN_Emitter* emitter);
    CON_ListDLL<REN_Emitter>& Scene_GetEmitters() { return m_Emitters; }

    // A new visual at the tail of the scene's visuals and of its top level. The scene owns it.
    REN_Visual* Scene_CreateVisual();
    // Takes the visual out of its mesh record and deletes it. 0 for null.
    int32_t Scene_DeleteVisual(REN_Visual* visual);
    // The first record of the key; a miss makes one with the threshold at the tail.
    REN_Mesh* Scene_GetMesh(uintptr_t key, int32_t threshold);
    void Scene_DeleteMesh(uintptr_t key);
    // Nothing for null or a visual without a batching key.
    void Scene_AddVisualToMesh(REN_Visual* visual, int32_t threshold);
    // An emptied record is deleted. Nothing for null or a visual without a batching key.
    void Scene_RemoveVisualFromMesh(REN_Visual* visual);
    // The merged visuals of every record's groups, collected once per change count.
    const std::vector<REN_Visual*>& Scene_CollectMeshVisuals();
    void Scene_InvalidateMeshVisuals();
    // Marks every visual of the scene for refresh (stamp and changed bit).
    void RenderScene_InvalidateVisuals();
    // Releases the drawable data of every distinct mesh of the visuals, each once.
    void Scene_ReleaseMeshes();

    CON_ListDLL<REN_Visual>& Scene_GetVisuals() { return m_Visuals; }
    CON_ListDLL<REN_Visual>& Scene_GetTopLevelVisuals() { return m_TopLevelVisuals; }
    CON_ListDLL<REN_Mesh>& Scene_GetMeshes() { return m_Meshes; }
    REN_RenderQueue& Scene_GetQueue() { return m_Queue; }

    // What visuals, mesh records and passes ask of their scene.
    int32_t VisualHost_GetChangeCount() const override { return m_ChangeCount; }
    CON_ListDLL<REN_Visual>& VisualHost_GetTopLevelVisuals() override { return m_TopLevelVisuals; }
    CON_ListDLL<REN_Visual>* VisualHost_GetAllVisuals() override { return &m_Visuals; }
    DOB_Transformation* VisualHost_GetTransformation() const override { return m_Transformation; }
    DRE_ResourceManager* VisualHost_GetResourceManager() const override;
    void VisualHost_AddVisualToMesh(REN_Visual* visual, int32_t threshold) override
    {
        Scene_AddVisualToMesh(visual, threshold);
    }
    void VisualHost_RemoveVisualFromMesh(REN_Visual* visual) override { Scene_RemoveVisualFromMesh(visual); }
    void VisualHost_DeleteVisual(REN_Visual* visual) override { Scene_DeleteVisual(visual); }
    int32_t PassScene_IsEnabled() const override { return Scene_IsEnabled(); }
    DOB_Illumination* PassScene_GetIllumination() const override { return m_Illumination.Get(); }
    DRE_Texture* PassScene_GetMap(int32_t which) const override;
    float PassScene_GetShadowIntensity() const override { return m_ShadowIntensity; }
    REN_RenderQueue& PassScene_GetQueue() override { return m_Queue; }
    void PassScene_CollectMeshVisuals(std::vector<REN_Visual*>& out) override;

    int32_t Scene_IsEnabled() const { return int32_t(m_Flags & FLAG_ENABLED); }
    DOB_Transformation* Scene_GetTransformation() const { return m_Transformation; }
    DOB_Illumination* Scene_GetIllumination() const { return m_Illumination.Get(); }
    DRE_Texture* Scene_GetEnvironmentMap() const { return m_EnvironmentMap.Get(); }
    DRE_Texture* Scene_GetIrradianceMap() const { return m_IrradianceMap.Get(); }
    DRE_Texture* Scene_GetSpecularMap() const { return m_SpecularMap.Get(); }
    DRE_Texture* Scene_GetBRDFTable() const { return m_BRDFTable.Get(); }
    const PIG_Point& Scene_GetPixelOrigin() const { return m_PixelOrigin; }
    const PIG_Point& Scene_GetPixelMaximum() const { return m_PixelMaximum; }
    int32_t Scene_GetChangeCount() const { return m_ChangeCount; }

    uint32_t m_Flags = FLAG_ENABLED;
    RTTI_Reference<DRE_SkyBox> m_SkyBox;
    // How much light a full shadow takes (0 none), set by the scene's applet.
    float m_ShadowIntensity = 0.0f;
    int32_t m_MeshVisualChangeCount = -1;
    // The screen rectangles the scene draws into, rebuilt by the scene core each frame.
    std::vector<REN_RenderArea> m_RenderAreas;

private:
    void Scene_SetMap(RTTI_Reference<DRE_Texture>& map, RTTI_Node* texture, DRE_Texture* (*fallback)());

    // The owner of the visual and mesh lists is the host interface that visuals and records ask.
    CON_ListDLL<REN_Visual> m_TopLevelVisuals{static_cast<REN_VisualHost*>(this)};
    CON_ListDLL<REN_Visual> m_Visuals{static_cast<REN_VisualHost*>(this)}; // owned
    CON_ListDLL<REN_Menu> m_Menus{this}; // owned
    CON_ListDLL<REN_Mesh> m_Meshes{static_cast<REN_VisualHost*>(this)}; // owned
    CON_ListDLL<REN_Emitter> m_Emitters{this}; // owned
    CON_ListDLL<DRE_Debug> m_Debugs{this}; // not owned
    DOB_Transformation* m_Transformation = nullptr;
    RTTI_Reference<DOB_Illumination> m_Illumination;
    RTTI_Reference<DRE_Texture> m_EnvironmentMap;
    RTTI_Reference<DRE_Texture> m_IrradianceMap;
    RTTI_Reference<DRE_Texture> m_SpecularMap;
    RTTI_Reference<DRE_Texture> m_BRDFTable;
    PIG_Point m_PixelOrigin{0, 0};
    PIG_Point m_PixelMaximum{0, 0};
    std::vector<REN_WindowQuad> m_WindowQuads; // scratch of the menus' area updates
    std::vector<REN_Visual*> m_MeshVisuals;
    REN_RenderQueue m_Queue;
    int32_t m_ChangeCount = 0;
};
