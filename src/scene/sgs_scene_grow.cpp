// A scene's grow-in: every visual scales to a target while the scene's textures stay uncoarsened
// and the asset loader holds back its data step; and the scene's local user.
#include "scene/sgs_scene.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene_timer.h"

namespace
{
constexpr uint32_t kGrowVisualScaling = 0x4; // the visual is growing in

void SgsGrowHoldLoader(bool hold)
{
    if (SGA_AssetController* assets = SGA_GetAssetServices().assetController)
        if (SGA_AssetLoader* loader = assets->AssetController_GetAssetLoader())
            loader->AssetLoader_SetDataLoadingPaused(hold);
}

// The duration over which a visual grows: none in the asset viewer, for obstacles and shadow
// planes, and for visuals that hang on a slot of another visual.
float SgsGrowDuration(const SGS_Scene& scene, SGS_Visual& visual, float duration)
{
    if (scene.Scene_GetFlags() & SGS_Scene::FLAG_ASSET_VIEWER) return 0.0f;
    if (visual.Visual_GetKind() == 6 || visual.Visual_GetKind() == 10) return 0.0f;
    SGS_VisualGraph* graph = visual.Visual_GetGraph();
    graph->VisualGraph_IsChainResolved();
    if (graph->VisualGraph_GetLinkMode() == 2) return 0.0f;
    return duration;
}
} // namespace

void SGS_Scene::Scene_ScaleVisuals(const MAT_Vector3& scale, float duration, int32_t done)
{
    if (RTTI_List* visuals = Scene_GetGraphList(SCENE_LIST::SL_VISUAL, 0))
    {
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
        {
            if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) continue;
            auto* visual = static_cast<SGS_Visual*>(node);
            ADY_Body* dynamics = visual->Body_GetDynamics();
            // The active targets: a visual still parked small grows to the scale it is heading for.
            const MAT_Vector3 base = dynamics ? dynamics->Body_GetScaleChannels(1) : visual->Body_GetScale(0);
            const MAT_Vector3 target{scale.x * base.x, scale.y * base.y, scale.z * base.z};
            if (dynamics) dynamics->Body_SetTargetScale(target, 0, SgsGrowDuration(*this, *visual, duration));
        }
    }
    m_SceneFlags |= FLAG_GROW_IN | FLAG_GROW_IN_2;
    SgsGrowHoldLoader(true);
    Scene_SetVisualsScaling(0);
    if (duration < 0.0f) return;
    auto* timer = new ScaleTimer(this, &SGS_Scene::Scene_OnScaleTimer, done);
    if (!Scene_StartTimer(MOS_StringT<24, 1>(u"scaletimer"), duration, timer, 1)) delete timer;
}

void SGS_Scene::Scene_OnScaleTimer(SGS_Scene* scene, float, ScaleTimer*)
{
    scene->m_SceneFlags &= ~uint32_t(FLAG_GROW_IN | FLAG_GROW_IN_2);
    scene->m_SceneFlags |= FLAG_GROW_IN_DONE | FLAG_RECOARSEN;
    scene->Scene_SetVisualsScaling(1);
    if (RTTI_List* visuals = scene->Scene_GetGraphList(SCENE_LIST::SL_VISUAL, 0))
    {
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
            if (RTTI_IsKindOf(node, SGS_Body::GetStaticClass())) static_cast<SGS_Body*>(node)->Body_OnWorldChanged();
    }
    SgsGrowHoldLoader(false);
}

void SGS_Scene::Scene_SetVisualsScaling(int32_t flag)
{
    RTTI_List* visuals = Scene_GetGraphList(SCENE_LIST::SL_VISUAL, 0);
    if (!visuals) return;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
    {
        if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) continue;
        auto* visual = static_cast<SGS_Visual*>(node);
        const uint32_t flags = visual->Visual_GetFlags();
        visual->Visual_SetFlags(flag ? flags & ~kGrowVisualScaling : flags | kGrowVisualScaling);
    }
}

SGS_User* SGS_Scene::Scene_GetLocalUser()
{
    if (SGS_User* cached = m_LocalUser.Get()) return cached;
    RTTI_List* users = Scene_GetGraphList(SCENE_LIST::SL_USER, 0);
    if (!users) return nullptr;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*users); node; node = walk.Iterator_Next())
        if (RTTI_IsKindOf(node, SGS_User::GetStaticClass()) &&
            (static_cast<SGS_User*>(node)->Visual_GetFlags() & 0x1))
        {
            m_LocalUser.Reference_Assign(node);
            return m_LocalUser.Get();
        }
    return nullptr;
}
