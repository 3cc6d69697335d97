#include "scene/avatar/sgs_user.h"

#include "asset/kinds/sga_avatar.h"
#include "asset/kinds/sga_face.h"
#include "asset/kinds/sga_texture.h"
#include "base/mat_matrix3.h"
#include "data/dab_factory.h"
#include "platform/app_memorys.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_label.h"
#include "scene/sgs_scene_switches.h"

#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGS_User, "SGS_User", SGS_Visual)

namespace
{
const char16_t* const kAvatarLabelClass = u"SGS_Label";
const char16_t* const kAvatarLabelName = u"userlabel";
// The square of 1.5, so the distance test in User_Simulate needs no root. Offsets of 1 and 1 give
// 2 and hide the avatar; 1.5 and 0 give 2.25 and do not.
const float kAvatarHiddenDistanceSquared = 2.25f;
const int32_t kAvatarAppletChatRoom = 4;

// Hands a member to its factory's deletion when it is still in the data tree.
void AvatarDeleteNode(DAB_Node* node)
{
    // Null and dead nodes are ignored, so callers can pass on the result of a search unchecked.
    if (!node || !node->Node_IsAlive()) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}

bool AvatarNameContains(const MOS_StringT<24, 1>& text, const char16_t* part)
{
    const std::u16string whole(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
    return whole.find(part) != std::u16string::npos;
}

bool AvatarIsZero(const MAT_Vector3& v)
{
    // The tolerance is 2 to the power of -20, just under one millionth, and is applied to each
    // component on its own.
    const float zero = 1.0f / 1048576.0f;
    return std::fabs(v.x) <= zero && std::fabs(v.y) <= zero && std::fabs(v.z) <= zero;
}

// Returns 0 and leaves id untouched when there is no presence view, so callers set a default
// before the call.
int32_t AvatarOwnId(int32_t& id)
{
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    return view ? view->PresenceView_GetOwnUserId(id) : 0;
}
} // namespace

SGS_User::SGS_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_User::~SGS_User()
{
    m_ArcVisual = nullptr;
    m_PendingChanges.clear();
    // The faces are held as plain pointers and owned by this object, so they are deleted here.
    for (SGS_Face*& face : m_Faces)
    {
        delete face;
        face = nullptr;
    }
    m_FaceCount = 0;
    m_SkinTexture = nullptr;
    m_UserData = nullptr;
    for (EVS_HandlerTemplate<SGS_User>& handler : m_UserHandlers) handler.Handler_DisconnectAll();
    m_SkinHandler.Handler_DisconnectAll();
    m_SlotHandler.Handler_DisconnectAll();
    UserCanBeScreenShooted.Event_DisconnectAll();
    FaceTextureAvailable.Event_DisconnectAll();
    AttachmentEvent.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- start ----

void SGS_User::User_Start(DAB_Node* visualData, DAB_Node* userData, int32_t inRoom, int32_t labelIndex,
                          int32_t withLabel, int32_t sendIdleState)
{
    // A node of another class is stored as null; the user then has the id -1.
    m_UserData.Reference_Assign(dynamic_cast<SGS_UserData*>(userData) ? userData : nullptr);
    m_UserFlags = inRoom ? (m_UserFlags | UF_IN_ROOM) : (m_UserFlags & ~uint32_t(UF_IN_ROOM));
    m_UserFlags = withLabel ? (m_UserFlags | UF_WANTS_LABEL) : (m_UserFlags & ~uint32_t(UF_WANTS_LABEL));
    User_RecreateFaces();
    m_NextBlinkTime = 0.0f;
    // Cleared before the new data is set, so that the avatar has to become renderable and prepared
    // again before another screenshot event, and nothing set in response to the data is wiped.
    m_VisualFlags &= ~uint32_t(VF_CAN_BE_RENDERED);
    m_UserFlags &= ~uint32_t(UF_PREPARED_ONCE | UF_SCREENSHOT_FIRED);
    Visual_SetData(visualData, 2, 0);

    const int32_t userId = User_GetUserId();
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    // A negative answer, also used here for a missing view, means "not known" and keeps the flag
    // as it was.
    if (const int32_t ignored = view ? view->PresenceView_IsIgnored(userId) : -1; ignored >= 0)
        m_UserFlags = ignored ? (m_UserFlags | UF_IGNORED) : (m_UserFlags & ~uint32_t(UF_IGNORED));
    int32_t ownId = -1;
    // Both ids use -1 for "none". The first test keeps an avatar without user data from being
    // taken for the own one.
    const bool own = userId != -1 && AvatarOwnId(ownId) && ownId == userId;
    m_VisualFlags = own ? (m_VisualFlags | VF_OWN) : (m_VisualFlags & ~uint32_t(VF_OWN));

    // Outside chat rooms, or when asked, the idle state is applied here.
    SGS_Scene* scene = Member_GetScene();
    if (!scene || scene->Scene_GetAppletType() != kAvatarAppletChatRoom || sendIdleState)
        if (SGS_BehaviorManager* manager = Visual_GetBehaviorManager())
            manager->BehaviorManager_SendIdleState(1);

    if (withLabel) User_StartLabel(labelIndex);
    // Connecting comes last because it reads the visual data from the data node that was set
    // above.
    User_Connect();
}

// Builds the label's flags from ownership, index and room. The own avatar in a room with an index
// gets 0x65, 0x8, 0x2, 0x1180 and 0x200, together 0x13EF; another user's in a room without an
// index gets 0x11E5.
void SGS_User::User_StartLabel(int32_t labelIndex)
{
    SGS_Scene* scene = Member_GetScene();
    uint64_t flags = 0x65;
    const bool own = (m_VisualFlags & VF_OWN) != 0;
    if (own) flags |= 0x8;
    if (labelIndex >= 0) flags |= 0x2;
    if (m_UserFlags & UF_IN_ROOM)
    {
        flags |= 0x1180;
        if (own) flags |= 0x200;
    }
    const MOS_StringTemp className(kAvatarLabelClass), name(kAvatarLabelName);
    SGS_Member* label = nullptr;
    if (scene)
    {
        // The label has a fixed name, so one left from an earlier start is deleted first. A
        // restart thus gets a fresh label.
        AvatarDeleteNode(scene->Scene_FindMember(className, name, this));
        label = scene->Scene_CreateMember(className, name, this);
    }
    SGS_SceneLabel* start = SGS_SceneLabel::SceneLabel_Of(label);
    // Reached with a null label too, for instance without a scene. The avatar then goes on without
    // one.
    if (!start)
    {
        // A member of another class is no label: it goes again.
        AvatarDeleteNode(label);
        RTTI_Class* cls = GetStaticClass();
        cls->Class_LogIfEnabled(RTTI_Class::LOG_INFO, "SGS_User::User_Start",
                                MOS_StringTemp(u"could not create user label"), GetClass());
        return;
    }
    start->Label_Start(flags, this, m_UserData.Get());
    start->Label_SetIndex(labelIndex);
}

void SGS_User::User_Connect()
{
    // Everything is cut first, so that a second call does not leave an event connected twice.
    for (EVS_HandlerTemplate<SGS_User>& handler : m_UserHandlers) handler.Handler_DisconnectAll();
    User_ConnectDrops();
    EVS_Connect(VisualAssetEvent, this, this, m_UserHandlers[UH_ASSET], &SGS_User::OnVisualAssetEventImplementation);
    EVS_Connect(VisualCanBeRendered, this, this, m_UserHandlers[UH_CAN_BE_RENDERED],
                &SGS_User::OnCanBeRenderedImplementation);
    // These connections belong to the visual data present at this moment; without any they are
    // left out, while the others are still made.
    if (SGS_VisualData* data = User_GetVisualData())
    {
        EVS_Connect(data->VisualData_GetVisualChanged(), data->VisualData_GetNode(), this,
                    m_UserHandlers[UH_VISUAL_CHANGED], &SGS_User::OnVisualChangedImplementation);
        User_ConnectAttachmentEvents();
        User_ConnectFaceChanged();
    }
    EMB_Embeds* embeds = Visual_GetEmbeds(1);
    EMB_Embed* embed = embeds ? EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Animation"), 1) : nullptr;
    // The embed may be missing or of another kind; the animation events are then not connected,
    // and the head offset is not updated from here.
    if (RTTI_IsKindOf(embed, EMB_Animation::GetStaticClass()))
    {
        auto* animation = static_cast<EMB_Animation*>(embed);
        EVS_Connect(animation->AnimationBlended, animation, this, m_UserHandlers[UH_ANIMATION_BLENDED],
                    &SGS_User::OnAnimationBlendedImplementation);
        EVS_Connect(animation->AnimationStarted, animation, this, m_UserHandlers[UH_ANIMATION_STARTED],
                    &SGS_User::OnAnimationStartedImplementation);
    }
    EVS_Connect(m_Graph.ChildChained, &m_Graph, this, m_UserHandlers[UH_CHILD_CHAINED],
                &SGS_User::OnChildChainedImplementation);
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    RTTI_Node* presence = nullptr;
    // The view returns the event and fills in presence, which is needed as the sender for the
    // connection.
    if (EVS_EventT<int32_t, int32_t>* ignore =
            view ? view->PresenceView_GetBuddyIgnoreStateChanged(presence) : nullptr)
        EVS_Connect(*ignore, presence, this, m_UserHandlers[UH_BUDDY_IGNORE],
                    &SGS_User::OnBuddyIgnoreStateChangedImplementation);
}

// ---- reactions ----

void SGS_User::OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>&)
{
    // An event that arrives while there is no current asset is of no use, since the slots are
    // built from that asset.
    if (!Visual_GetCurrentAsset()) return;
    User_BuildSlots(1);
    // Cleared after the build on purpose: the next tick that finds the avatar unready runs the
    // build block again, which also announces the attachments and updates the face textures.
    m_UserFlags &= ~uint32_t(UF_SLOTS_BUILT);
}

void SGS_User::OnCanBeRenderedImplementation(const EVS_RecordT<>&)
{
    // Heard once for each User_Connect. The slots are then due for another pass in User_Simulate.
    m_UserHandlers[UH_CAN_BE_RENDERED].Handler_DisconnectAll();
    m_UserFlags &= ~uint32_t(UF_SLOTS_BUILT);
}

void SGS_User::OnVisualChangedImplementation(const EVS_RecordT<>&)
{
    // The node stays the same but its content has changed, so the asset is requested anew from it.
    Visual_SetDataAndRequest(Visual_GetDataNode(), 1, 0);
}


// Takes the origin of the "nose" slot as the head's place after each blend. Without that slot the
// offset becomes zero, which the anchor point methods read as "head not known".
void SGS_User::OnAnimationBlendedImplementation(const EVS_RecordT<const EMB_AnimationRequest*>&)
{
    MAT_CoordinateSystem nose;
    m_HeadOffset = Visual_GetSlotTransformByType(MOS_StringTemp(u"nose"), 0, 0, nose, this) ? nose.origin
                                                                                           : MAT_Vector3{0.0f, 0.0f, 0.0f};
}

void SGS_User::OnAnimationStartedImplementation(
    const EVS_RecordT<const EMB_AnimationRequest*, const EMB_AnimationRequest*>& record)
{
    User_OnAnimationStarted(const_cast<EMB_AnimationRequest*>(record.Arg<1>()));
}

void SGS_User::OnChildChainedImplementation(const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record)
{
    SGS_VisualGraph* child = record.Arg<0>();
    SGS_Visual* visual = child ? child->VisualGraph_GetOwner() : nullptr;
    if (!visual) return;
    // State 0 is handled as unchained and state 2 as chained; any other state is passed over.
    if (record.Arg<1>() == 0)
        User_OnChildUnchained(visual);
    else if (record.Arg<1>() == 2)
        User_OnChildChained(visual);
}

void SGS_User::OnBuddyIgnoreStateChangedImplementation(const EVS_RecordT<int32_t, int32_t>& record)
{
    // The event reports changes for other users too, so the id is compared before the flag is
    // touched.
    if (record.Arg<0>() != User_GetUserId()) return;
    m_UserFlags = record.Arg<1>() ? (m_UserFlags | UF_IGNORED) : (m_UserFlags & ~uint32_t(UF_IGNORED));
}

// ---- per tick ----

void SGS_User::User_Simulate(float time, float tick)
{
    User_Blink(time);

    SGS_Scene* scene = Member_GetScene();
    // Hiding is worked out afresh on each tick: cleared here and set again below when a reason
    // still holds, so no event is needed to end it.
    User_SetHidden(false);
    if (scene)
    {
        bool hidden = (scene->Scene_GetFlags() & SGS_Scene::FLAG_AVATARS_HIDDEN) != 0;
        // An ignored user is hidden just while close to the local user. The distance uses x and y
        // alone, so a difference in height does not count.
        if (!hidden && (m_UserFlags & UF_IGNORED))
            if (SGS_User* local = scene->Scene_GetLocalUser(); local && local != this)
            {
                const MAT_Vector3& a = local->Body_GetWorld().origin;
                const MAT_Vector3& b = Body_GetWorld().origin;
                const float dx = a.x - b.x, dy = a.y - b.y;
                hidden = dx * dx + dy * dy < kAvatarHiddenDistanceSquared;
            }
        if (hidden) User_SetHidden(true);
    }

    // Activation happens once; nothing in this method takes it back. The own avatar is activated
    // at once, others when they can be rendered, and in a chat room only without memory pressure
    // and with a local user or the stealth switch on.
    if (!(m_UserFlags & UF_ACTIVATED))
    {
        bool activate = (m_VisualFlags & VF_OWN) != 0;
        if (!activate && (m_VisualFlags & VF_CAN_BE_RENDERED))
        {
            if (!scene || scene->Scene_GetAppletType() != 4)
                activate = true;
            else if (APP_MemoryS::MemoryS_GetMemoryPressure() == 0)
            {
                activate = scene->Scene_GetLocalUser() ||
                           (SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_STEALTH_MODE));
            }
        }
        // The slots are marked as not built, so that the block below runs once more with the
        // avatar active and can set UF_PREPARED_ONCE.
        if (activate) m_UserFlags = (m_UserFlags | UF_ACTIVATED) & ~uint32_t(UF_SLOTS_BUILT);
    }

    // Done before the step bits are tested, so a bit that these changes touch counts in this same
    // tick.
    User_ApplyAttachmentChanges();

    // All step bits must be set; a single missing one takes readiness away again. Steps finished
    // further down therefore count from the next tick on.
    if ((m_UserFlags & UF_STEPS) == UF_STEPS)
        m_UserFlags |= UF_READY;
    else
        m_UserFlags &= ~uint32_t(UF_READY);

    if (!(m_UserFlags & UF_READY))
    {
        // The slots come first, then the attachments are announced and the face textures updated.
        // UF_PREPARED_ONCE waits for activation, so an inactive avatar cannot reach the
        // screenshot.
        if (!(m_UserFlags & UF_SLOTS_BUILT))
        {
            User_BuildSlots();
            if (m_UserFlags & UF_ACTIVATED) m_UserFlags |= UF_PREPARED_ONCE;
            if (SGS_VisualData* data = User_GetVisualData()) data->VisualData_AnnounceAttachments();
            User_UpdateFaceTextures();
            m_UserFlags |= UF_SLOTS_BUILT;
        }
        if (!(m_UserFlags & UF_FACES_ANNOUNCED)) User_AnnounceFaceTextures();
        if (!(m_UserFlags & UF_FACE_ELEMENTS)) User_ApplyFaceElements();
        if (!(m_UserFlags & UF_HEAD_TEXTURE)) User_ApplyHeadTexture();
        if (!(m_UserFlags & UF_SKIN_TEXTURE)) User_UpdateSkinTexture();
        // The bit is set when the call succeeds and the step is tried again otherwise. Covered
        // slots stay open in this way as long as a worn visual is not drawn.
        if (!(m_UserFlags & UF_DRESS_CODE) && m_Slots.Slots_ApplyDressCode()) m_UserFlags |= UF_DRESS_CODE;
        if (!(m_UserFlags & UF_COVERED_SLOTS) && m_Slots.Slots_ApplyCoveredSlots()) m_UserFlags |= UF_COVERED_SLOTS;
        // This bit and the next record that a behavior was active and an animation playing at some
        // tick; they are not cleared here when either one ends.
        if (!(m_UserFlags & UF_BEHAVIOR_SEEN) && Visual_GetActiveBehavior()) m_UserFlags |= UF_BEHAVIOR_SEEN;
        if (!(m_UserFlags & UF_ANIMATION_SEEN))
            if (EMB_Animation* animation = Visual_GetEmbeds(0) ? Visual_GetAnimationEmbed() : nullptr;
                animation && animation->Animation_IsPlaying())
                m_UserFlags |= UF_ANIMATION_SEEN;
    }
    else if (!(m_UserFlags & UF_SCREENSHOT_FIRED) && (m_UserFlags & UF_PREPARED_ONCE) &&
             (m_UserFlags & UF_SLOT_CHANGED))
    {
        // Zero means "not started": the first ready tick loads the counter and later ones lower
        // it. With a start value of 3 the event fires on the fourth tick. Ticks that are not ready
        // leave the counter alone, so it pauses and does not start over.
        if (m_ScreenshotCountdown == 0)
            m_ScreenshotCountdown = kScreenshotCountdown;
        else if (--m_ScreenshotCountdown == 0)
        {
            // Set before the event, so that a handler calling User_ResetScreenshotState has the
            // last word.
            m_UserFlags |= UF_SCREENSHOT_FIRED;
            UserCanBeScreenShooted.Event_Fire();
        }
    }

    // The base class runs last, after visibility and preparation have been settled for this tick.
    Visual_Simulate(time, tick);
}

// ---- answers ----

void SGS_User::User_SetDataNode(DAB_Node* node)
{
    m_UserData.Reference_Assign(dynamic_cast<SGS_UserData*>(node) ? node : nullptr);
}

int32_t SGS_User::User_GetUserId() const
{
    SGS_UserData* user = User_GetUserData();
    return user ? user->UserData_GetId() : -1;
}

// Returns 1 for female, 0 for male and -1 when unknown. The user data decides if it knows;
// otherwise the name of the avatar asset is searched.
int32_t SGS_User::User_GetGender() const
{
    if (SGS_UserData* user = User_GetUserData(); user && user->UserData_GetGender() != -1)
        return user->UserData_GetGender();
    SGA_Visual* asset = Visual_GetCurrentAsset();
    if (!RTTI_IsKindOf(asset, SGA_Avatar::GetStaticClass())) return -1;
    const MOS_StringT<24, 1>& name = asset->Node_GetName();
    // Must be tested before "male", because "female" contains it: "female_a" would otherwise give
    // 0. The search is case-sensitive.
    if (AvatarNameContains(name, u"female")) return 1;
    if (AvatarNameContains(name, u"male")) return 0;
    return -1;
}

void SGS_User::User_ResetScreenshotState()
{
    // Resets the same three things as User_Start, so the screenshot event can come again once the
    // avatar is renderable and prepared anew.
    m_NextBlinkTime = 0.0f;
    m_VisualFlags &= ~uint32_t(VF_CAN_BE_RENDERED);
    m_UserFlags &= ~uint32_t(UF_PREPARED_ONCE | UF_SCREENSHOT_FIRED);
}

int32_t SGS_User::User_CanBeRendered()
{
    // UF_READY was worked out by the last User_Simulate, so a step that was reopened since then
    // shows up here one tick later.
    return Visual_CanBeRendered() && (m_UserFlags & UF_READY) ? 1 : 0;
}

int32_t SGS_User::User_IsEnabled() const
{
    return Visual_IsEnabled();
}

void SGS_User::User_SetHidden(bool hidden)
{
    // The flag and the base class's hidden state are changed together here, so that both tell the
    // same.
    m_UserFlags = hidden ? (m_UserFlags | UF_HIDDEN) : (m_UserFlags & ~uint32_t(UF_HIDDEN));
    Visual_SetHiddenByClass(hidden);
}

// Appends to the list and returns how many entries were added, the base class's included. Null
// assets are skipped, and an asset that occurs twice is listed twice.
int32_t SGS_User::User_CollectAssets(CON_Array1D<SGA_Asset*>& list)
{
    int32_t added = Visual_CollectAssets(list);
    const auto add = [&](SGA_Asset* asset)
    {
        if (!asset) return;
        list.Array_Append(asset);
        ++added;
    };
    add(m_SkinTexture.Get());
    for (SGS_Face* face : m_Faces)
        if (face)
        {
            add(face->Face_GetPendingAsset());
            add(face->Face_GetCurrentAsset());
        }
    return added;
}

int32_t SGS_User::User_GetAnchorPoint(MAT_Vector3& out, int32_t anchor, int32_t screen)
{
    // Anchors 3, 5 and 9 are measured from the head. Others, and all of them while the head offset
    // is zero, are left to the base class.
    if ((anchor != 3 && anchor != 5 && anchor != 9) || AvatarIsZero(m_HeadOffset))
        return SGS_Visual::Visual_GetAnchorPoint(out, anchor, screen);
    // The offset is in the avatar's own coordinates and is moved to world space before the lift
    // along z. A head at height 1.60 gives 1.82 for anchor 3 and 1.87 for 5 and 9.
    out = Body_GetCoordinateSystem(0).CoordinateSystem_Transform(m_HeadOffset);
    out.z += anchor == 3 ? 0.22f : 0.27f;
    if (screen)
        if (SGS_Scene* scene = Member_GetScene()) out = scene->Scene_WorldToScreen(out);
    return 1;
}

int32_t SGS_User::Visual_GetAnchorPoints(MAT_Vector3& first, int32_t firstAnchor, MAT_Vector3& second,
                                         int32_t secondAnchor, int32_t screen)
{
    const auto atHead = [this](int32_t anchor)
    { return (anchor == 3 || anchor == 5 || anchor == 9) && !AvatarIsZero(m_HeadOffset); };
    // If neither anchor is at the head, the base class works out the pair in one go; otherwise
    // each point is taken separately.
    if (!atHead(firstAnchor) && !atHead(secondAnchor))
        return SGS_Visual::Visual_GetAnchorPoints(first, firstAnchor, second, secondAnchor, screen);
    const int32_t given = User_GetAnchorPoint(first, firstAnchor, screen);
    // The first result goes to bit 0 and the second to bit 1: both found gives 3, the second alone
    // gives 2.
    return given | (User_GetAnchorPoint(second, secondAnchor, screen) << 1);
}

// ---- arc visual ----

void SGS_User::User_UpdateArcVisual(const MAT_Vector3& position, const MAT_Vector3& rotation, float duration)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_ARC_MODE) || (m_VisualFlags & VF_OWN)) return;
    // Created on the first call and reused afterwards, so later calls just give it a new target.
    if (!m_ArcVisual.Get())
    {
        const std::string id = std::to_string(User_GetUserId());
        // The user id keeps the name apart from other users' visuals, as in "arc-visual(42)". The
        // id is plain digits and a sign, so widening it character by character is enough.
        const std::u16string name = u"arc-visual(" + std::u16string(id.begin(), id.end()) + u")";
        const MOS_StringTemp className(u"SGS_Visual"), text(name.c_str());
        SGS_Member* member = scene->Scene_FindMember(className, text, this);
        if (!member) member = scene->Scene_CreateMember(className, text, this);
        if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
        auto* arc = static_cast<SGS_Visual*>(member);
        m_ArcVisual = arc;
        arc->Visual_Reset(VK_ATTACHMENT, 1);
        arc->Visual_SetFlags(arc->Visual_GetFlags() | VF_NOT_PICKABLE_PARENT);
        arc->Visual_RequestAsset(MOS_StringTemp(scene->Scene_GetArcVisualName()), 0x300, 1, 0);
    }
    MAT_Angle angles[3];
    const float components[3] = {rotation.x, rotation.y, rotation.z};
    // Each angle is wrapped into range before it is stored, so the rotation passed in may exceed a
    // full turn.
    for (int i = 0; i < 3; ++i) angles[i].Angle_Set(MAT_WrapAngle(components[i]));
    MAT_CoordinateSystem target;
    target.origin = position;
    target.axes = MAT_Matrix3::Matrix3_SetEulerAngles(angles[0], angles[1], angles[2]);
    // The visual is not placed directly: its dynamics get the target and the duration for getting
    // there.
    m_ArcVisual->Body_GetDynamics()->Body_SetTargetCoordinateSystem(target, 0, duration);
}

void SGS_User::User_OnArcModeChanged(int32_t on)
{
    // Switching on needs no work here, since the next User_UpdateArcVisual creates the visual.
    if (on) return;
    SGS_Visual* arc = m_ArcVisual.Get();
    // The reference is cleared before the deletion, so m_ArcVisual does not name a node that is
    // being removed.
    m_ArcVisual = nullptr;
    AvatarDeleteNode(arc);
}

// Returns a pointer into a body, not a copy: it follows later moves and is good only as long as
// that body exists. The avatar's own position is the fallback in each case.
const MAT_Vector3* SGS_User::User_GetArcPosition()
{
    const SGS_Scene* scene = Member_GetScene();
    if (!scene || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_ARC_MODE)) return &Body_GetWorld().origin;
    if (m_VisualFlags & VF_OWN)
    {
        const SGS_Camera* camera = scene->Scene_GetCurrentCamera();
        // In arc mode the own user is where the camera is, provided the camera has flag 0x4 set.
        return camera && (camera->Camera_GetFlags() & 0x4) ? &camera->Body_GetWorld().origin : &Body_GetWorld().origin;
    }
    const SGS_Visual* arc = m_ArcVisual.Get();
    return arc ? &arc->Body_GetWorld().origin : &Body_GetWorld().origin;
}

// ---- data ----

SGS_UserData* SGS_User::User_GetUserData() const
{
    return dynamic_cast<SGS_UserData*>(m_UserData.Get());
}

DAB_Node* SGS_User::User_GetDataNode() const
{
    return m_UserData.Get();
}

SGS_VisualData* SGS_User::User_GetVisualData() const
{
    // The visual data is the base class's data node seen as its own type. It is null when no node
    // is set or the node is of another class, so callers check it.
    return dynamic_cast<SGS_VisualData*>(Visual_GetDataNode());
}
