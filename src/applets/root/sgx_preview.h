// The shop preview applet "previewapplet": its own scene with one avatar, a copy of the user's own,
// on which the shop's items and animations are tried without touching the real avatar. Items put on
// change only the applet's "userdata" and "uservisual" copies; every item applied from the queue is
// added to the presence data's preview shop. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_pick.h"

#include <cstdint>
#include <vector>

class EMB_Animation;
class EMB_AnimationRequest;
class SGD_ObjectTemplate;
class SGD_User;
class SGD_Visual;
class SGS_AvatarMenu;
class SGS_User;

class SGX_Preview : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Preview)

public:
    using Text = MOS_StringT<24, 1>;

    // One outfit change waiting for the scene's next simulation step.
    struct OutfitEntry
    {
        int32_t templateId = 0; // 0 or below: none
        Text assetName;
        Text slotName;
        Text metaText;
    };

    SGX_Preview();
    ~SGX_Preview() override;

    int32_t Applet_SupportsArc() override { return 1; }
    // The open avatar menu goes, then the base's deactivation.
    void Applet_Deactivate() override;
    int32_t Applet_GetType() const override { return 2; }
    KIND MainMenuApplet_GetKind() const override { return KIND_PREVIEW; }
    int32_t Applet_AllowsPrintScreen() override { return 1; }
    SGS_Visual* Applet_GetMainVisual() override;
    GEO_Box Applet_GetShadowBox() override;

    // Once, right after creation: the data copies, the avatar "previewavatar" turned half a turn,
    // the camera navigation and the subscriptions.
    void Preview_Start();
    // The data copies made anew from the own user and the own avatar's visual data, without the
    // "background" slot; WARN "user visual data not found" keeps the previous copies.
    void Preview_ResetUserData();
    // Tries the template (fetched first when not held yet); refused silently when it is not
    // offered to the own user.
    void Preview_TryItem(int32_t templateId);
    void Preview_TryAnim(int32_t templateId);
    // Queues one change; a queued change of the same slot is overwritten.
    void Preview_SetOutfit(int32_t templateId, const Text& assetName, const Text& slotName, const Text& metaText);
    void Preview_SetAnimByName(const Text& name);
    // Each simulation step: puts the queued items on, or takes an item worn in its slot off.
    void Preview_ApplyOutfitQueue();
    // The "uservisual" child when it is an SGD_Visual; else null.
    SGD_Visual* Preview_GetUserVisual() const;
    SGD_User* Preview_GetUserData() const;
    SGS_User* Preview_GetAvatar() const;
    SGS_AvatarMenu* Preview_GetAvatarMenu() const;
    const std::vector<OutfitEntry>& Preview_GetOutfitQueue() const { return m_OutfitQueue; }
    // 1 when the template is offered to the own user now.
    static int32_t Preview_IsAvailable(const SGD_ObjectTemplate& objectTemplate);

    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnMemberSelectedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
    void OnAnimationPassedImplementation(const EVS_RecordT<const EMB_AnimationRequest*>& record);
    void OnAttachmentAddedImplementation(const EVS_RecordT<Text>& record);
    void OnAttachmentRemovedImplementation(const EVS_RecordT<Text, int32_t>& record);
    void OnFaceChangedImplementation(const EVS_RecordT<>& record);
    void OnStopAnimationImplementation(const EVS_RecordT<>& record);
    void OnTemplateDataChangedImplementation(const EVS_RecordT<>& record);

private:
    enum HANDLER : int32_t
    {
        H_MEMBER_PICKED,
        H_MEMBER_SELECTED,
        H_SCENE_CALLS_PER_SIMULATION,
        H_ANIMATION_PASSED,
        H_ATTACHMENT_ADDED,
        H_ATTACHMENT_REMOVED,
        H_FACE_CHANGED,
        H_STOP_ANIMATION,
        H_TEMPLATE_DATA_CHANGED,
        H_COUNT,
    };
    EMB_Animation* AnimationEmbed();
    void Try(int32_t kind, int32_t templateId);
    void Apply(const SGD_ObjectTemplate& objectTemplate);
    void DeleteAvatarMenu();

    EVS_HandlerTemplate<SGX_Preview> m_Handlers[H_COUNT];
    RTTI_Reference<SGS_User> m_Avatar;
    RTTI_Reference<SGS_AvatarMenu> m_AvatarMenu;
    std::vector<OutfitEntry> m_OutfitQueue;
};
