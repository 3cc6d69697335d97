#include "applets/sgx_auto_screen_shot.h"

#include "scene/avatar/sgs_user.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"

#include <string>

RTTI_DEFINE_CLASS(SGX_AutoScreenShot, "SGX_AutoScreenShot", SGX_Applet)

namespace
{
// The own user's avatar in the scene; null when nobody is signed in or the scene has none.
SGS_User* AutoScreenShotOwnAvatar(SGS_Scene* scene)
{
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    int32_t ownId = 0;
    if (!scene || !view || !view->PresenceView_GetOwnUserId(ownId)) return nullptr;
    return scene->Scene_FindUserById(ownId);
}

// Whether the avatar still changes its outfit: attachment changes wait to be applied, or a slot
// loads the visual it will show.
bool AutoScreenShotOutfitLoading(SGS_User& avatar)
{
    if (!avatar.User_GetPendingAttachmentChanges().empty()) return true;
    SGS_Slots& slots = avatar.User_GetSlots();
    for (int32_t i = 0; i < slots.Slots_GetCount(); ++i)
        if (const SGS_Slot* slot = slots.Slots_GetSlot(i))
            for (const auto which : {SGS_Slot::SV_BASE, SGS_Slot::SV_WORN})
                if (slot->Slot_GetSlotVisual(which).SlotVisual_GetPending()) return true;
    return false;
}
} // namespace

SGX_AutoScreenShot::SGX_AutoScreenShot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_AutoScreenShot::~SGX_AutoScreenShot()
{
    AutoScreenShot_Disconnect();
    ScreenShotEvent.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const SGX_AutoScreenShot::Text& SGX_AutoScreenShot::AutoScreenShot_GetRequestText()
{
    static const Text text(u"cam-autoscreenshot");
    return text;
}

void SGX_AutoScreenShot::AutoScreenShot_SetAvatar(SGS_User* avatar)
{
    m_Avatar.Reference_Assign(avatar);
}

SGS_User* SGX_AutoScreenShot::AutoScreenShot_GetAvatar() const
{
    return m_Avatar.Get();
}

SGX_AutoScreenShot::Text SGX_AutoScreenShot::AutoScreenShot_GetMarkerName() const
{
    return Text(std::to_string(Node_GetId()).c_str());
}

void SGX_AutoScreenShot::AutoScreenShot_Disconnect()
{
    m_AnimationHandler.Handler_DisconnectAll();
    m_StepHandler.Handler_DisconnectAll();
    m_ScreenShotHandler.Handler_DisconnectAll();
}

int32_t SGX_AutoScreenShot::AutoScreenShot_Request(const MOS_FileName& file, float zoom)
{
    m_PictureFile = file;
    m_Zoom = zoom;
    if (!m_Avatar.Get()) AutoScreenShot_SetAvatar(AutoScreenShotOwnAvatar(Applet_GetScene()));
    return AutoScreenShot_Start(SCREEN_SHOT_FILE);
}

int32_t SGX_AutoScreenShot::AutoScreenShot_Start(int32_t mode)
{
    AutoScreenShot_Disconnect();
    m_Mode = SCREEN_SHOT_IDLE;
    SGS_User* avatar = m_Avatar.Get();
    if (mode >= SCREEN_SHOT_IDLE || !avatar) return 0;
    m_Mode = mode;
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 1);
    if (!embed) return 0;
    EMB_Animation::Animation marker = EMB_Animation::Animation::Animation_ByType(
        EMB_Animation::Animation::Type::NONE, EMB_Animation::Animation::MODE_ONCE, 0, 0, 1.0f, -1.0f,
        EMB_Animation::Animation::kDefaultBlendTime, EMB_Animation::Animation::Text());
    marker.m_Name = AutoScreenShot_GetMarkerName();
    if (embed->Animation_Play(marker, 0) != 0) return 0;
    EVS_Connect(embed->AnimationStarted, embed, this, m_AnimationHandler, &SGX_AutoScreenShot::OnAnimationStarted);
    return 1;
}

void SGX_AutoScreenShot::OnAnimationStarted(
    const EVS_RecordT<const EMB_Animation::Animation*, const EMB_Animation::Animation*>& record)
{
    const EMB_Animation::Animation* started = record.Arg<1>();
    if (!started || !MOS_StringTemp(started->m_Name).StringTemp_IsEqual(MOS_StringTemp(AutoScreenShot_GetMarkerName())))
        return;
    m_AnimationHandler.Handler_DisconnectAll();
    if (SGS_Scene* scene = Applet_GetScene())
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_StepHandler,
                    &SGX_AutoScreenShot::OnSceneCallsPerSimulation);
}

void SGX_AutoScreenShot::OnSceneCallsPerSimulation(const EVS_RecordT<>&)
{
    SGS_User* avatar = m_Avatar.Get();
    if (!avatar || !(avatar->Member_GetFlags() & SGS_Member::MF_PICKABLE)) return;
    // The marker only says that the changes before it were taken; the items they asked for may
    // still be loading, and the picture would show the former outfit.
    if (AutoScreenShotOutfitLoading(*avatar)) return;
    m_StepHandler.Handler_DisconnectAll();
    SGS_Scene* scene = Applet_GetScene();
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    if (!scene || !controller) return;
    scene->m_CameraZoomFactor = m_Zoom;
    // The whole picture, cropped to what was drawn: two equal corners at the origin (equal corners
    // anywhere else read as an empty rectangle and no picture would ever be taken).
    const PIG_Point whole{0, 0};
    controller->SceneController_ScreenShotRequest(scene, m_PictureFile, kShotFlags, whole, whole,
                                                  AutoScreenShot_GetRequestText());
    EVS_Connect(scene->SceneScreenShotEvent, scene, this, m_ScreenShotHandler, &SGX_AutoScreenShot::OnSceneScreenShot);
}

void SGX_AutoScreenShot::OnSceneScreenShot(
    const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record)
{
    m_ScreenShotHandler.Handler_DisconnectAll();
    if (SGS_Scene* scene = Applet_GetScene()) scene->m_CameraZoomFactor = 1.0f;
    if (record.Arg<0>() != 0) ScreenShotEvent.Event_Fire(SCREEN_SHOT_FILE, 1);
}
