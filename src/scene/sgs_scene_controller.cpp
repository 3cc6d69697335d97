#include "scene/sgs_scene_controller.h"

#include "base/os_log.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "platform/os_windows.h"
#include "render/dre_device.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "window/vis_viewport.h"

#include <algorithm>
#include <string_view>

RTTI_DEFINE_CLASS(SGS_SceneController, "SGS_SceneController", DAB_Node)

namespace
{
// The frames-per-second count: frames and seconds since the last sample, and the last beat time.
struct SgsSceneControllerFrameRate
{
    int32_t count = 0;
    float total = 0.0f;
    float last = 0.0f;
};

SgsSceneControllerFrameRate& SgsSceneControllerRate()
{
    static SgsSceneControllerFrameRate rate;
    return rate;
}

bool SgsSceneControllerIsLive(const DAB_Node* node)
{
    return RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()) && !(node->m_Flags & DAB_Node::FLAG_GARBAGE);
}
} // namespace

SGS_SceneController::SGS_SceneController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_SceneController::~SGS_SceneController()
{
    if (m_Registered)
        if (RTTI_HeartBeat* heartBeat = SGS_GetSceneServices().heartBeat)
            heartBeat->HeartBeat_RemoveNodeRate(this, m_BeatRate);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_SceneController::SceneController_Start()
{
    m_Scenes.PathReference_Set(this, u"scenes");
    if (RTTI_HeartBeat* heartBeat = SGS_GetSceneServices().heartBeat)
        m_Registered =
            heartBeat->HeartBeat_AddNode(this, SceneController_GetBeatRate(), RTTI_HeartBeat::MODE_LATEST);
}

int32_t SGS_SceneController::SceneController_GetBeatRate()
{
    if (m_BeatRate == 0)
    {
        OS_Windows* os = OS_GetInstance();
        m_BeatRate = os && os->OS_GetMachinePowerClass() > 0 ? 60 : 30;
    }
    return m_BeatRate;
}

SGS_Scene* SGS_SceneController::SceneController_SceneCreate(SGS_SceneOwner* applet)
{
    DAB_Node* owner = applet ? applet->SceneOwner_GetNode() : nullptr;
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    if (!owner || !scenes || !base) return nullptr;
    const DAB_Text& name = owner->Node_GetName();
    if (RTTI_IsKindOf(scenes->Node_GetChild(MOS_StringTemp(name), 0), SGS_Scene::GetStaticClass()))
    {
        DAB_Text line(u"SceneController_SceneCreate(): scene already existing: ");
        line += name;
        MOS_LogWriteString(line);
    }
    int32_t code = 0;
    DAB_Node* node = base->DataBase_ReadNodeFromString(u"scene.template.scene", MOS_StringTemp(name), &code);
    if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()))
    {
        if (node)
            if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
                factory->Factory_DeleteNode(&node, 0, 1);
        return nullptr;
    }
    auto* scene = static_cast<SGS_Scene*>(node);
    scenes->Node_ChildAttach(scene);
    scene->Scene_Begin(applet);
    return scene;
}

void SGS_SceneController::SceneController_SceneDelete(SGS_Scene* scene)
{
    if (!scene) return;
    scene->Scene_End();
    DAB_Node* node = scene;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

SGS_Scene* SGS_SceneController::SceneController_FindScene(const MOS_StringTemp& name)
{
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    if (!scenes) return nullptr;
    const std::u16string_view text(name.m_Text, size_t(name.m_Length));
    DAB_Node* node =
        text.find(u'.') != text.npos ? scenes->Node_GetChildByPath(name, 0) : scenes->Node_GetChild(name, 0);
    return RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()) ? static_cast<SGS_Scene*>(node) : nullptr;
}

void SGS_SceneController::SceneController_GetOrderedScenes(int32_t reversed, CON_Array1D<SGS_Scene*>& out)
{
    out.Resize(0, 0);
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    if (!scenes) return;
    for (int32_t i = 0; i < scenes->Node_GetNumOfChildren(); ++i)
        if (DAB_Node* child = scenes->Node_GetChildAt(i); SgsSceneControllerIsLive(child))
            out.Array_Append(static_cast<SGS_Scene*>(child));
    if (out.Array_GetCount() > 1)
        std::stable_sort(out.begin(), out.end(),
                         [](SGS_Scene* a, SGS_Scene* b)
                         {
                             VIS_Viewport* va = a->Scene_GetViewport();
                             VIS_Viewport* vb = b->Scene_GetViewport();
                             if (!va || !vb) return va != nullptr && vb == nullptr;
                             return VIS_Viewport::Viewport_IsBefore(va, vb);
                         });
    if (reversed) std::reverse(out.begin(), out.end());
}

void SGS_SceneController::SceneController_RenderScenes(float beatTime)
{
    SGS_SceneServices& services = SGS_GetSceneServices();
    SGS_Renderer* renderer = services.renderer ? services.renderer() : nullptr;
    if (!renderer) return;
    renderer->Renderer_BeginRenderBeat();
    renderer->Renderer_PresentAndBeginFrame(0);
    for (int32_t i = 0; i < m_Order.Array_GetCount(); ++i)
    {
        SGS_Scene* scene = m_Order[i];
        if (renderer->Renderer_IsSceneSkipped(scene)) continue;
        renderer->Renderer_SetRenderAcceptance(1, 1);
        scene->Scene_Render(0);
    }
    renderer->Renderer_FinishFrame();

    SgsSceneControllerFrameRate& rate = SgsSceneControllerRate();
    ++rate.count;
    rate.total += beatTime - rate.last;
    rate.last = beatTime;
    if (rate.total >= 0.25f)
    {
        if (services.addFrameRateSample) services.addFrameRateSample(float(rate.count) / rate.total);
        rate.count = 0;
        rate.total = 0.0f;
    }
}

void SGS_SceneController::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t, float beatTime, float)
{
    if (DRE_Device* device = DRE_Device::GetStaticDevice()) device->Device_NextFrame();
    SceneController_GetOrderedScenes(1, m_Order);
    SGS_SceneServices& services = SGS_GetSceneServices();
    if (SGS_Renderer* renderer = services.renderer ? services.renderer() : nullptr)
        renderer->Renderer_SetScreenShotMode(0, services.arcState && services.arcState() != 0 ? 1 : 0);
    SceneController_RenderScenes(beatTime);
}

SGS_Scene* SGS_SceneController::SceneController_GetPointerScene() const
{
    return m_PointerScene.Get();
}

void SGS_SceneController::SceneController_SetPointerScene(SGS_Scene* scene)
{
    m_PointerScene.Reference_Assign(scene);
}
