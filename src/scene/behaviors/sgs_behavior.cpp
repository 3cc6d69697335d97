/*
 * Keeps one current message for a behaviour, plays the animation it carries and reacts to what the
 * visual's animation embed reports. The visual, user and scene are reached through the parent
 * node, so those accessors give null until the behaviour is attached to a manager. Behavior_Start
 * connects two embed handlers and Behavior_Stop disconnects them. In between, a started pair
 * animation sets the placement flag that Behavior_Update reads, and a passed animation that does
 * not loop gets a successor. Requests leave through Behavior_Request, and the manager passes them
 * on as text instead of keeping the message object.
 */
#include "scene/behaviors/sgs_behavior.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mat_coordinate_system.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_animation_request.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGS_Behavior, "SGS_Behavior", DAB_Node)

SGS_Behavior::SGS_Behavior()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Behavior::~SGS_Behavior()
{
    delete m_Message;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGS_Behavior::Behavior_IsLastingAnimation(const EMB_AnimationRequest& animation)
{
    if (animation.m_Mode == EMB_AnimationRequest::MODE_ONCE ||
        animation.m_Mode == EMB_AnimationRequest::MODE_NONE)
        return false;
    if (animation.m_Flags & EMB_AnimationRequest::FLAG_HELD) return false;
    // The literal has the value of kFilterNotLasting and includes the 0x10 of kFilterPair, so a
    // looping pair animation is still not lasting. A change to that constant has to be made here
    // too.
    return !animation.Animation_MatchesFilter(0x41C);
}

SGS_Visual* SGS_Behavior::Behavior_GetVisual() const
{
    SGS_BehaviorManager* manager = Behavior_GetManager();
    return manager ? manager->BehaviorManager_GetVisual() : nullptr;
}

SGS_Scene* SGS_Behavior::Behavior_GetScene() const
{
    SGS_Visual* visual = Behavior_GetVisual();
    return visual ? visual->Member_GetScene() : nullptr;
}

const SGS_Behavior::Message& SGS_Behavior::Behavior_GetMessage() const
{
    // The reference into m_Message ends with the next Behavior_SetMessage that brings another
    // message, so callers must not keep it across messages.
    return m_Message ? *m_Message : Message::GetStaticEmpty();
}

bool SGS_Behavior::Behavior_SetMessage(Message* message)
{
    // Handing in the message already held must not reach the delete below, or m_Message would
    // point at freed memory. For any other pointer the behaviour becomes the owner.
    if (message == m_Message) return message != nullptr;
    delete m_Message;
    m_Message = message;
    return message != nullptr;
}

// ---- animation lock ----

void SGS_Behavior::AnimationLock::AnimationLock_Assign(const Animation& animation)
{
    m_Animation = animation;
    AnimationLock_SetAssetName(animation.m_Name);
}

void SGS_Behavior::AnimationLock::AnimationLock_SetAssetName(const Text& name)
{
    // An unchanged name leaves the held reference as it is, so assigning the same animation again
    // makes no new asset request.
    if (MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(m_AssetName))) return;
    m_AssetName = name;
    if (name.StringMemory_IsEmpty())
    {
        m_Asset = nullptr;
        return;
    }
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        MOS_StringTemp(u"SGA_Animation"), MOS_StringTemp(name), 0, 1)
                                  : nullptr;
    // The class test guards the cast: a missing controller, a null asset or an asset of another
    // class all leave the lock without an asset, while the name stays stored.
    m_Asset =
        RTTI_IsKindOf(asset, SGA_Animation::GetStaticClass()) ? static_cast<SGA_Animation*>(asset) : nullptr;
}

// ---- overridable ----

int32_t SGS_Behavior::Behavior_CheckAnimation(const Animation&)
{
    // With this 2 the manager skips Behavior_PlayAnimation and goes straight to the idle
    // behaviour, so a subclass that wants to play animations itself must override both methods.
    return 2;
}

int32_t SGS_Behavior::Behavior_PlayAnimation(const Animation& animation, int32_t, int32_t)
{
    // Typed animations have values below NONE and give 2 even when a name is set. The manager
    // turns the 1 into a failed request and the 2 into a call on the idle behaviour.
    const bool named =
        animation.m_Type.m_Value >= Animation::Type::NONE && !animation.m_Name.StringMemory_IsEmpty();
    return named ? 1 : 2;
}

void SGS_Behavior::Behavior_Start()
{
    // Set before the embed is looked up, so a behaviour without an embed still counts as started
    // and the manager keeps updating it.
    m_BehaviorFlags |= FLAG_STARTED;
    EMB_Animation* embed = Behavior_GetAnimationEmbed(1);
    if (!embed) return;
    EVS_Connect(embed->AnimationStarted, embed, this, m_AnimationStartHandler,
                &SGS_Behavior::OnAnimationStartedImplementation);
    EVS_Connect(embed->AnimationPassed, embed, this, m_AnimationPassedHandler,
                &SGS_Behavior::OnAnimationPassedImplementation);
}

int32_t SGS_Behavior::Behavior_OnMessage()
{
    SGS_User* user = Behavior_GetUser();
    // Messages for other users' avatars must not count as activity of the local user, hence the
    // test for the own-avatar flag.
    if (user && (user->Visual_GetFlags() & SGS_Visual::VF_OWN))
        if (SGS_Scene* scene = user->Member_GetScene()) scene->Scene_MarkUserActivity();
    return 0;
}

void SGS_Behavior::Behavior_Stop()
{
    // The embed can outlive the behaviour, which the manager deletes soon after this call; its
    // events must not reach a deleted object.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectAllHandlers(this);
    m_BehaviorFlags &= ~uint32_t(FLAG_STARTED);
}

void SGS_Behavior::Behavior_Update()
{
    if (!(m_BehaviorFlags & FLAG_PAIR_PLACEMENT)) return;
    EMB_Animation* embed = Behavior_FindAnimationEmbed();
    const Animation* current = embed ? embed->Animation_GetLatest() : nullptr;
    // No new duration: the placement follows a moving partner.
    if (current && current->Animation_MatchesFilter(kFilterPair))
    {
        // Works on a copy, so the placement does not depend on the embed's record staying
        // unchanged during the call.
        const Animation playing = *current;
        Behavior_PlaceForPair(playing, kPairDistance, -1.0f);
    }
}

// Picks one animation, then plays it either on both users of a pair or on this visual's own embed.
// The message's animation wins if Behavior_IsAnimationAllowed accepts it; a refused or missing one
// is replaced by the default.
void SGS_Behavior::Behavior_PlayMessageAnimation()
{
    Animation animation;
    bool fromMessage = false;
    if (m_Message)
    {
        animation = m_Message->Message_GetAnimation(CHUNK_ANIMATION);
        fromMessage = Behavior_IsAnimationAllowed(animation);
    }
    if (!fromMessage)
        animation = Behavior_GetDefaultAnimation(Animation::MODE_NONE, Animation::START_DEFAULT);
    if (animation.m_Mode == Animation::MODE_NONE) return;
    if (animation.Animation_MatchesFilter(kFilterPair))
    {
        SGS_Scene* scene = Behavior_GetScene();
        SGS_User* first = animation.Animation_GetActiveUser(scene);
        SGS_User* second = animation.Animation_GetPassiveUser(scene);
        // Both users must be present in the scene. With one missing nothing is played, so no
        // avatar performs half of a pair.
        if (!first || !second) return;
        EMB_Animation* firstEmbed = SGS_User::User_GetAnimationEmbed(first, 1);
        // A result of 2 from the first embed ends the attempt before the second user's embed is
        // touched. Otherwise both get the same record, whose serial Behavior_EndPairAnimation
        // later compares.
        if (!firstEmbed || firstEmbed->Animation_Play(animation, 0) == 2) return;
        if (EMB_Animation* secondEmbed = SGS_User::User_GetAnimationEmbed(second, 1))
            secondEmbed->Animation_Play(animation, 0);
        return;
    }
    if (EMB_Animation* embed = Behavior_GetAnimationEmbed(1)) embed->Animation_Play(animation, 0);
}

// ---- accessors ----

SGS_BehaviorManager* SGS_Behavior::Behavior_GetManager() const
{
    DAB_Node* parent = Node_GetParent();
    // The class test lets a behaviour that is detached, or sits under some other node, answer null
    // here; the accessors built on this method pass that null on.
    return RTTI_IsKindOf(parent, SGS_BehaviorManager::GetStaticClass())
               ? static_cast<SGS_BehaviorManager*>(parent)
               : nullptr;
}

SGS_User* SGS_Behavior::Behavior_GetUser() const
{
    SGS_BehaviorManager* manager = Behavior_GetManager();
    return manager ? manager->BehaviorManager_GetUser() : nullptr;
}

SGS_UserData* SGS_Behavior::Behavior_GetUserData() const
{
    SGS_User* user = Behavior_GetUser();
    return user ? user->User_GetUserData() : nullptr;
}

SGS_RoomSession* SGS_Behavior::Behavior_GetRoomConnection() const
{
    SGS_Scene* scene = Behavior_GetScene();
    return scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr;
}

EMB_Animation* SGS_Behavior::Behavior_FindAnimationEmbed() const
{
    return SGS_User::User_GetAnimationEmbed(Behavior_GetVisual(), 0);
}

EMB_Animation* SGS_Behavior::Behavior_GetAnimationEmbed(int32_t create) const
{
    return SGS_User::User_GetAnimationEmbed(Behavior_GetVisual(), create);
}

SGS_Behavior::Animation SGS_Behavior::Behavior_GetDefaultAnimation(int32_t mode, int32_t order) const
{
    SGS_BehaviorManager* manager = Behavior_GetManager();
    return manager ? manager->BehaviorManager_GetDefaultAnimation(mode, order) : GetStaticEmptyAnimation();
}

SGS_Behavior::Animation SGS_Behavior::Behavior_GetLastingAnimation(int32_t mode, int32_t order) const
{
    if (!m_Message || !m_Message->Message_HasChunk(CHUNK_LASTING_ANIMATION)) return GetStaticEmptyAnimation();
    Animation lasting = m_Message->Message_GetAnimation(CHUNK_LASTING_ANIMATION);
    // MODE_NONE and START_DEFAULT mean "keep what the message says". The play code is updated
    // last, once mode and start have their final values.
    if (mode != Animation::MODE_NONE) lasting.m_Mode = mode;
    if (order != Animation::START_DEFAULT) lasting.m_Start = order;
    lasting.Animation_UpdatePlayCode();
    return lasting;
}

bool SGS_Behavior::Behavior_IsLocal() const
{
    if (Behavior_IsLocalOnly()) return true;
    SGS_Scene* scene = Behavior_GetScene();
    // Without a scene the type is -1, which makes the behaviour local.
    const int32_t type = scene ? scene->Scene_GetAppletType() : -1;
    return type != 3 && type != 4;
}

bool SGS_Behavior::Behavior_IsOwnAvatar() const
{
    SGS_Visual* visual = Behavior_GetVisual();
    return visual && (visual->Visual_GetFlags() & SGS_Visual::VF_OWN);
}

// ---- operations ----

bool SGS_Behavior::Behavior_Request(Message& message, int32_t local)
{
    SGS_BehaviorManager* manager = Behavior_GetManager();
    if (!manager) return false;
    SGS_Scene* scene = Behavior_GetScene();
    const int32_t applet = scene ? scene->Scene_GetAppletType() : -1;
    // For example, local 0 in a scene of type 4 gives request type 2, while local 1 or a scene of
    // type 1 gives type 1. Without a scene the type is also 1, but the manager then refuses the
    // request.
    const bool send = local == 0 && !Behavior_IsLocalOnly() && (applet == 3 || applet == 4);
    // The manager works on this very object and may add or remove chunks, so the caller's message
    // can come back changed.
    return manager->BehaviorManager_BehaviorRequest(message, send ? 2 : 1);
}

bool SGS_Behavior::Behavior_ApplyMessageMotion(int32_t sinceCreation)
{
    const Message::Chunk* path = m_Message ? m_Message->Message_GetChunk(CHUNK_PATH) : nullptr;
    if (!path || path->m_Type != 0 || path->m_Text.StringMemory_IsEmpty()) return false;
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return false;
    const float age =
        sinceCreation ? m_Message->Message_GetAgeSinceCreation(this) : m_Message->Message_GetAge(this);
    return visual->Body_ApplyMovementText(path->m_Text, age) != 0;
}

bool SGS_Behavior::Behavior_IsAnimationAllowed(const Animation& animation)
{
    if (animation.m_Mode == Animation::MODE_NONE) return false;
    // Typed animations need no name, so they are accepted before the name test.
    if (animation.m_Type.m_Value < Animation::Type::NONE) return true;
    if (animation.m_Name.StringMemory_IsEmpty()) return false;
    SGS_Scene* scene = Behavior_GetScene();
    const bool chatRoom = scene && scene->Scene_GetAppletType() == 4;
    if (Behavior_GetUser() && !chatRoom) return true;
    // A play-once animation is not replayed for avatars that were in the room before.
    SGS_BehaviorManager* manager = Behavior_GetManager();
    // The manager raises its count before it calls Behavior_OnMessage. During the first message
    // the count is 1 and a play-once animation is refused; during the second it is 2 and the
    // animation plays. The own avatar is exempt.
    if (animation.m_Mode == Animation::MODE_ONCE && !Behavior_IsOwnAvatar() && chatRoom && manager &&
        manager->BehaviorManager_GetAppliedCount() < 2)
        return false;
    return true;
}

// Puts the avatar at half the distance from the midpoint between both users, turned towards that
// midpoint. Each partner's behaviour moves its own visual; together they end up the full distance
// apart.
bool SGS_Behavior::Behavior_PlaceForPair(const Animation& animation, float distance, float duration)
{
    if (!animation.Animation_MatchesFilter(kFilterPair)) return false;
    SGS_Visual* visual = Behavior_GetVisual();
    SGS_Scene* scene = Behavior_GetScene();
    SGS_User* second = animation.Animation_GetPassiveUser(scene);
    SGS_User* first = animation.Animation_GetActiveUser(scene);
    if (!second || !first || !visual) return false;

    const MAT_CoordinateSystem& firstPlace = first->Body_GetCoordinateSystem(0);
    const MAT_CoordinateSystem& secondPlace = second->Body_GetCoordinateSystem(0);
    const MAT_CoordinateSystem& placement = visual->Body_GetCoordinateSystem(0);
    // With users at x 0 and 2 the midpoint is x 1. For the avatar at 0 and distance 0.9, dx is -1
    // and the scale 0.45, so it goes to 0.55; its partner goes to 1.45.
    const MAT_Vector3 mid{(firstPlace.origin.x + secondPlace.origin.x) * 0.5f,
                          (firstPlace.origin.y + secondPlace.origin.y) * 0.5f,
                          (firstPlace.origin.z + secondPlace.origin.z) * 0.5f};
    const float dx = placement.origin.x - mid.x;
    const float dy = placement.origin.y - mid.y;
    const float dd = dx * dx + dy * dy;
    const float half = distance * 0.5f;
    MAT_Vector3 spot{mid.x, mid.y, mid.z};
    // The limit applies to the squared distance, so it stands for 0.01 from the midpoint. Closer
    // than that the direction is too short to scale reliably.
    if (dd >= 0.0001f)
    {
        // Each avatar keeps its side of the midpoint.
        const float scale = MAT_DivideBySquareRoot(half, dd);
        spot.x = mid.x + dx * scale;
        spot.y = mid.y + dy * scale;
    }
    else
    {
        // On the midpoint: split along the bisector of the first user's facing and the second
        // user's reversed facing.
        const MAT_Vector3& firstForward = firstPlace.axes.row[1];
        const MAT_Vector3& secondForward = secondPlace.axes.row[1];
        const float v = MAT_Vector2{firstForward.x, firstForward.y}.Vector2_GetHeading();
        const float u = MAT_Vector2{-secondForward.x, -secondForward.y}.Vector2_GetHeading();
        const float w = MAT_AngleDifference(v, u);
        const float bisector = MAT_WrapAngle(v + w * 0.5f);
        float sine = 0.0f, cosine = 1.0f;
        if (std::fabs(bisector) > MAT_kZero) MAT_SinCos(bisector, &sine, &cosine);
        // Both partners compute the same bisector, and the opposite signs send them to opposite
        // sides. At bisector 0 and half 0.45 the first user goes to mid.y - 0.45 and the other to
        // mid.y + 0.45.
        const float side = visual == first ? 1.0f : -1.0f;
        spot.x = mid.x + side * half * sine;
        spot.y = mid.y - side * half * cosine;
    }
    MAT_CoordinateSystem target;
    target.origin = spot;
    target.axes = MAT_Matrix3::Matrix3_SetFromDirectionAndRoll(
        MAT_Vector3{mid.x - spot.x, mid.y - spot.y, mid.z - spot.z}, MAT_Angle{});
    // The motion is relative to the current placement, which is why the target is multiplied by
    // the inverse. An identity motion later takes the avatar back.
    visual->Body_SetMotion(placement.CoordinateSystem_GetInverse().CoordinateSystem_Multiply(target),
                           duration, 1);
    return true;
}

void SGS_Behavior::Behavior_EndPairAnimation(const Animation& animation)
{
    if (!animation.Animation_MatchesFilter(kFilterPair)) return;
    SGS_User* partner = animation.Animation_GetPartner(Behavior_GetUser());
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(partner, 0);
    if (!embed) return;
    // The partner must still be on this pair animation.
    const Animation& next = embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT);
    const Animation& current = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
    // A valid queued record decides alone; the current one is looked at when nothing valid is
    // queued. A different serial means the partner has moved on to another animation, which must
    // not be interrupted.
    if (!next.Animation_IsValid())
    {
        if (current.Animation_IsValid() && current.m_Serial != animation.m_Serial) return;
    }
    else if (next.m_Serial != animation.m_Serial)
        return;
    // An active behaviour supplies its own looping default, started at once. Without one the
    // partner's manager is asked for the idle state, marked local.
    if (SGS_Behavior* active = partner->Visual_GetActiveBehavior())
    {
        embed->Animation_Play(
            active->Behavior_GetDefaultAnimation(Animation::MODE_LOOP, Animation::START_AT_ONCE), 0);
        return;
    }
    if (SGS_BehaviorManager* manager = partner->Visual_GetBehaviorManager())
        manager->BehaviorManager_SendIdleState(1);
}

bool SGS_Behavior::Behavior_SendMovementText(SGS_Behavior* behavior, const Text& text)
{
    if (!behavior || text.StringMemory_IsEmpty()) return false;
    // The message can live on the stack because Behavior_Request does not take it over. In scenes
    // of types 1 to 3 the manager strips the path chunk, so the text has no effect there.
    Message message(behavior, 0);
    message.Message_SetText(CHUNK_PATH, text);
    return behavior->Behavior_Request(message, 0);
}

// ---- handlers ----

void SGS_Behavior::OnAnimationStartedImplementation(
    const EVS_RecordT<const Animation*, const Animation*>& record)
{
    const Animation* previous = record.Arg<0>();
    const Animation* next = record.Arg<1>();
    const bool previousPair = previous && previous->Animation_MatchesFilter(kFilterPair);
    if (next && next->Animation_MatchesFilter(kFilterPair))
    {
        Behavior_PlaceForPair(*next, kPairDistance, kPairPlaceDuration);
        m_BehaviorFlags |= FLAG_PAIR_PLACEMENT;
    }
    else
    {
        // Cleared first so that Behavior_Update stops renewing the placement, which would work
        // against the motion back to identity.
        m_BehaviorFlags &= ~uint32_t(FLAG_PAIR_PLACEMENT);
        if (previousPair)
            if (SGS_Visual* visual = Behavior_GetVisual())
                visual->Body_SetMotion(MAT_CoordinateSystem::GetStaticIdentity(), kPairReleaseDuration, 1);
    }
    // Reached for pair-to-pair changes too; the serial test in Behavior_EndPairAnimation spares a
    // partner that is already on the new animation. The return skips the idle fallback below.
    if (previousPair)
    {
        Behavior_EndPairAnimation(*previous);
        return;
    }
    if ((!next || !next->Animation_IsValid()) && Behavior_IsOwnAvatar())
    {
        // Behavior_IsOwnAvatar has just proved that the visual exists, so it is used without a
        // null test.
        SGS_Behavior* idle = Behavior_GetVisual()->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserIdle"), 0);
        if (RTTI_IsKindOf(idle, SGS_UserIdle::GetStaticClass()))
            static_cast<SGS_UserIdle*>(idle)->UserIdle_PlayDefault(0);
    }
}

void SGS_Behavior::OnAnimationPassedImplementation(const EVS_RecordT<const Animation*>& record)
{
    const Animation* passed = record.Arg<0>();
    // A loop goes on by itself and needs no successor.
    if (!passed || passed->m_Mode == Animation::MODE_LOOP) return;
    // The embed that sent the event is preferred; the visual's current embed serves when the event
    // has no usable sender.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    EMB_Animation* embed = RTTI_IsKindOf(sender, EMB_Animation::GetStaticClass())
                               ? static_cast<EMB_Animation*>(sender)
                               : Behavior_FindAnimationEmbed();
    // Something is queued already.
    if (!embed || embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT).m_Asset) return;
    // The message's lasting animation comes before the manager's default. If neither is valid,
    // nothing is queued.
    const Animation lasting = Behavior_GetLastingAnimation(Animation::MODE_NONE, Animation::START_DEFAULT);
    if (lasting.Animation_IsValid())
    {
        embed->Animation_Play(lasting, 1);
        return;
    }
    const Animation fallback = Behavior_GetDefaultAnimation(Animation::MODE_NONE, Animation::START_DEFAULT);
    if (fallback.Animation_IsValid()) embed->Animation_Play(fallback, 1);
}

// ---- process-wide values ----

float SGS_Behavior::GetStaticTwoPi()
{
    static const float twoPi = 2.0f * MAT_GetPi();
    return twoPi;
}

float SGS_Behavior::GetStaticInverseTwoPi()
{
    static const float inverse = 1.0f / (2.0f * MAT_GetPi());
    return inverse;
}

const SGS_Behavior::Animation& SGS_Behavior::GetStaticEmptyAnimation()
{
    // Built on the first call and shared afterwards, so a reference to it stays valid while the
    // program runs.
    static const Animation empty;
    return empty;
}
