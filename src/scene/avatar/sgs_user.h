// The avatar: the visual that shows one user. It binds to the user's data, keeps two faces and
// blinks, shows its body parts and worn items in the slots of its avatar asset, prepares itself step
// by step over the simulation ticks and keeps the animations of the visuals chained to it in step.
// Faces and skin live in sgs_user_face.cpp, slots and attachments in sgs_user_slots.cpp, animation
// sync in sgs_user_animation.cpp. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "scene/avatar/sgs_face.h"
#include "scene/avatar/sgs_slots.h"
#include "scene/avatar/sgs_visual.h"

#include <cstdint>
#include <vector>

class DRE_Texture;
class EMB_Animation;
class EMB_AnimationRequest;
class SGA_Texture;
class SGS_SceneDragLabel;
class SGS_UserData;
class SGS_VisualData;

namespace EVS_Tag
{
struct UserCanBeScreenShooted;
struct FaceTextureAvailable;
struct AttachmentEvent;
struct LinkDropped;
} // namespace EVS_Tag

class SGS_User : public SGS_Visual
{
    RTTI_DECLARE_CLASS(SGS_User)

public:
    SGS_User();
    ~SGS_User() override;

    // User flags.
    enum : uint32_t
    {
        UF_IN_ROOM = 0x1,
        UF_PREPARED_ONCE = 0x2,
        UF_SLOT_CHANGED = 0x4,
        UF_SCREENSHOT_FIRED = 0x8,
        UF_ACTIVATED = 0x10,
        UF_WANTS_LABEL = 0x20,
        // Takes part in a running private chat session.
        UF_IN_CHAT = 0x40,
        UF_SLOTS_BUILT = 0x80,
        UF_FACES_ANNOUNCED = 0x100,
        UF_FACE_ELEMENTS = 0x200,
        UF_HEAD_TEXTURE = 0x400,
        UF_SKIN_TEXTURE = 0x800,
        UF_DRESS_CODE = 0x1000,
        UF_COVERED_SLOTS = 0x2000,
        UF_BEHAVIOR_SEEN = 0x4000,
        UF_ANIMATION_SEEN = 0x8000,
        UF_READY = 0x10000,
        UF_IGNORED = 0x20000,
        UF_HIDDEN = 0x40000,
        UF_STEPS = 0xFF80,
    };

    // Defaults of every animation record the avatar and the seat behaviours build.
    static constexpr float kAnimationTime = -1.0f;
    static constexpr float kAnimationBlend = 0.35f;
    // The ticks from the first eligible one to UserCanBeScreenShooted.
    static constexpr uint8_t kScreenshotCountdown = 1;

    // ---- avatar ----
    // Starts or restarts the avatar: data, faces, screenshot state, asset, flags, label, connections.
    void User_Start(DAB_Node* visualData, DAB_Node* userData, int32_t inRoom, int32_t labelIndex,
                    int32_t withLabel, int32_t sendIdleState);
    void User_Simulate(float time, float tick);
    // The user data's user id; -1 without user data.
    int32_t User_GetUserId() const;
    // 1 female, 0 male, -1 when neither is found.
    int32_t User_GetGender() const;
    void User_ResetScreenshotState();
    void User_UpdateArcVisual(const MAT_Vector3& position, const MAT_Vector3& rotation, float duration);
    // The position the behaviours use for this avatar.
    const MAT_Vector3* User_GetArcPosition();
    int32_t User_CanBeRendered();
    int32_t User_IsEnabled() const;
    int32_t User_CollectAssets(CON_Array1D<SGA_Asset*>& list);
    int32_t User_GetAnchorPoint(MAT_Vector3& out, int32_t anchor, int32_t screen);
    void User_OnArcModeChanged(int32_t on);

    // The user's data (null without) with its node, and the visual data (null without).
    SGS_UserData* User_GetUserData() const;
    DAB_Node* User_GetDataNode() const;
    SGS_VisualData* User_GetVisualData() const;
    // Binds the user data alone, without a start.
    void User_SetDataNode(DAB_Node* node);
    uint32_t User_GetUserFlags() const { return m_UserFlags; }
    void User_SetUserFlags(uint32_t flags)
    {
        m_UserFlags = flags;
        Visual_SetHiddenByClass((flags & UF_HIDDEN) != 0);
    }
    // The own avatar's origin of the slot of type "nose" (zero without one).
    const MAT_Vector3& User_GetHeadOffset() const { return m_HeadOffset; }
    // The head point of an avatar whose visual has not yet given its nose slot.
    void User_SetHeadOffset(const MAT_Vector3& offset) { m_HeadOffset = offset; }
    SGS_Visual* User_GetArcVisual() const { return m_ArcVisual.Get(); }
    uint8_t User_GetScreenshotCountdown() const { return m_ScreenshotCountdown; }

    void OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnCanBeRenderedImplementation(const EVS_RecordT<>& record);
    void OnVisualChangedImplementation(const EVS_RecordT<>& record);
    void OnAnimationBlendedImplementation(const EVS_RecordT<const EMB_AnimationRequest*>& record);
    void OnAnimationStartedImplementation(
        const EVS_RecordT<const EMB_AnimationRequest*, const EMB_AnimationRequest*>& record);
    void OnChildChainedImplementation(const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record);
    void OnBuddyIgnoreStateChangedImplementation(const EVS_RecordT<int32_t, int32_t>& record);

    int32_t Member_IsDrawn() const override { return const_cast<SGS_User*>(this)->User_CanBeRendered(); }
    int32_t Member_CollectAssets(CON_Array1D<SGA_Asset*>& list) override { return User_CollectAssets(list); }
    void Member_Simulate(float time, float tick) override { User_Simulate(time, tick); }
    int32_t Visual_GetVisualType() const override { return 2; }
    int32_t Visual_GetAnchorPoint(MAT_Vector3& out, int32_t anchor, int32_t screen) override
    {
        return User_GetAnchorPoint(out, anchor, screen);
    }
    int32_t Visual_GetAnchorPoints(MAT_Vector3& first, int32_t firstAnchor, MAT_Vector3& second,
                                   int32_t secondAnchor, int32_t screen) override;
    void Visual_OnArcModeChanged(int32_t on) override { User_OnArcModeChanged(on); }

    EVS_Event0<SGS_User, EVS_Tag::UserCanBeScreenShooted> UserCanBeScreenShooted;

    // ---- faces, blink and skin ----
    // The blink, first step of every tick.
    void User_Blink(float time);
    // Requests the two face textures; also the reaction to the visual data's FaceChanged.
    void User_UpdateFaceTextures();
    // Preparation step 0x100: when both faces are ready, FaceTextureAvailable for face 0 then face 1;
    // 1 when announced.
    int32_t User_AnnounceFaceTextures();
    void User_ApplyFaceElements();
    void User_ApplyHeadTexture();
    void User_UpdateSkinTexture();
    SGS_Face* User_GetFace(int32_t index) const { return (index == 0 || index == 1) ? m_Faces[index] : nullptr; }
    // Deletes both faces and makes two new ones (the start's step 3); the next blink time becomes 0.
    void User_RecreateFaces();
    SGA_Texture* User_GetSkinTexture() const;
    void OnSkinAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    // Connects the visual data's FaceChanged to User_UpdateFaceTextures (nothing without visual data).
    void User_ConnectFaceChanged();
    void OnFaceChangedImplementation(const EVS_RecordT<>& record);

    EVS_Event3<const MOS_StringT<24, 1>*, DRE_Texture*, int32_t, SGS_User, EVS_Tag::FaceTextureAvailable>
        FaceTextureAvailable;

    // ---- slots and attachments ----
    struct AttachmentChange
    {
        int32_t add = 0;
        MOS_StringT<24, 1> slotName;
        int32_t requestOption = 0;
    };
    SGS_Slots& User_GetSlots() { return m_Slots; }
    // Builds the slot list with default equipment when it is not built (always with rebuild, as on
    // the avatar's asset event), connecting to its SlotModified.
    void User_BuildSlots(int32_t rebuild = 0);
    // Connects the visual data's AttachmentAdded and AttachmentRemoved to the queue (nothing without
    // visual data).
    void User_ConnectAttachmentEvents();
    // 1 when queued.
    int32_t User_QueueAttachmentChange(const AttachmentChange& change);
    void User_ApplyAttachmentChanges();
    const std::vector<AttachmentChange>& User_GetPendingAttachmentChanges() const { return m_PendingChanges; }
    void OnAttachmentAddedImplementation(const EVS_RecordT<MOS_StringT<24, 1>>& record);
    void OnAttachmentRemovedImplementation(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& record);
    int32_t User_SetAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& text,
                               const MOS_StringTemp& assetName);
    MOS_StringT<24, 1> User_GetAttachment(const MOS_StringTemp& slotName) const;
    int32_t User_ClearAttachment(const MOS_StringTemp& slotName);
    int32_t User_IsDressCodeActive() const;
    int32_t Visual_IsDressCodeActive() const override { return User_IsDressCodeActive(); }
    void OnSlotModifiedImplementation(const EVS_RecordT<MOS_StringT<24, 1>, SGS_Slot::SLOT_VISUAL>& record);

    EVS_Event3<SGS_Visual*, SGA_Asset::ASSET_EVENT, int32_t, SGS_User, EVS_Tag::AttachmentEvent> AttachmentEvent;

    // ---- animation sync ----
    const SGA_DefaultAnimations::Entry* User_GetDefaultAnimation(
        const SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE& type, SGS_Visual** out);
    const SGA_DefaultAnimations::Entry* Visual_GetDefaultAnimation(
        const SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE& type, SGS_Visual** out) override
    {
        return User_GetDefaultAnimation(type, out);
    }
    void User_OnAnimationStarted(EMB_AnimationRequest* started);
    void User_OnChildChained(SGS_Visual* child);
    void User_OnChildUnchained(SGS_Visual* child);
    void User_UpdateAutoUnequip();
    static EMB_Animation* User_GetAnimationEmbed(SGS_Visual* visual, int32_t create);

    // ---- drop target ----
    // The answer to a drag label over or dropped on a member of this avatar's visual graph: 0
    // nothing to say (no user data, the item or animation is not owned), 1 accepted, 2 refused.
    // With touch only the answer is computed and nothing is done.
    int32_t User_HandleDragLabel(SGS_SceneDragLabel* label, SGS_Member* member, int32_t touchOnly);
    // Whether pair animations with this user are offered: 0 without an own avatar in the scene; in
    // the chat room 3 when the own avatar can walk to this user, else 2; elsewhere 3.
    int32_t User_GetPairAnimationReachability();
    // The quick-pick strip's item click (kind 8 or 9, item id).
    void User_PickQuickItem(int32_t kind, int32_t id);
    // Connects the scene's MemberTouchedOrDropped (nothing without scene).
    void User_ConnectDrops();
    void OnMemberTouchedOrDroppedImplementation(
        const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record);

    // Pull type and data text of a drop the applet carries out.
    EVS_Event2<SGS_Member::PULL_TYPE, MOS_StringT<24, 1>, SGS_User, EVS_Tag::LinkDropped> LinkDropped;
    EVS_HandlerTemplate<SGS_User> m_DropHandler;

private:
    // ---- avatar fields ----
    enum : int32_t
    {
        UH_ASSET,
        UH_CAN_BE_RENDERED,
        UH_VISUAL_CHANGED,
        UH_ATTACHMENT_ADDED,
        UH_ATTACHMENT_REMOVED,
        UH_FACE_CHANGED,
        UH_ANIMATION_BLENDED,
        UH_ANIMATION_STARTED,
        UH_CHILD_CHAINED,
        UH_BUDDY_IGNORE,
        UH_COUNT,
    };
    // Reconnects every handler of the connection table for the current data.
    void User_Connect();
    // Sets or clears the hidden flag and the visual's hiding with it.
    void User_SetHidden(bool hidden);
    // The start's label: "userlabel" made anew with the flags word, or left alone without label.
    void User_StartLabel(int32_t labelIndex);

    uint32_t m_UserFlags = UF_WANTS_LABEL;
    RTTI_Reference<DAB_Node> m_UserData;
    uint8_t m_ScreenshotCountdown = kScreenshotCountdown;
    MAT_Vector3 m_HeadOffset{0.0f, 0.0f, 0.0f};
    RTTI_Reference<SGS_Visual> m_ArcVisual;
    EVS_HandlerTemplate<SGS_User> m_UserHandlers[UH_COUNT];

    // ---- face, blink and skin fields ----
    SGS_Face* m_Faces[2] = {nullptr, nullptr};
    int32_t m_FaceCount = 0;
    int32_t m_BlinkState = 0;
    float m_NextBlinkTime = 0.0f;
    RTTI_Reference<SGA_Texture> m_SkinTexture;
    uint8_t m_LastSkinIndex = 255;
    EVS_HandlerTemplate<SGS_User> m_SkinHandler;
    EVS_HandlerTemplate<SGS_User> m_FaceChangedHandler;
    // The last skin file name refused, logged once.
    MOS_StringT<24, 1> m_RefusedSkinName;

    // ---- slot and attachment fields ----
    SGS_Slots m_Slots{this};
    std::vector<AttachmentChange> m_PendingChanges;
    EVS_HandlerTemplate<SGS_User> m_SlotHandler;
    EVS_HandlerTemplate<SGS_User> m_AttachmentAddedHandler;
    EVS_HandlerTemplate<SGS_User> m_AttachmentRemovedHandler;

    // ---- animation sync fields ----
};
