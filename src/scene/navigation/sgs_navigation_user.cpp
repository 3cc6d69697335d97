/*
 * Turns picks and drags on scene visuals into actions of one user: walking, turning, sitting down,
 * leaving through a door or rotating with the mouse. NavigationUser_Start connects the scene's
 * events to thin handlers; a pick passes a chain of filters and then branches on what was hit,
 * while a drag runs from press to release with its state kept in m_Flags, m_DragX and
 * m_DragRotation. The periodic scene step serves the queued pair animations and, once switched on,
 * the random walk. The user, the seat or this object may be gone after a call into a behavior, so
 * references are tested again before further use.
 */
#include "scene/navigation/sgs_navigation_user.h"

#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_leave.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_tutorial_reports.h"
#include "window/aio_input.h"

#include <cmath>
#include <functional>

namespace
{
constexpr float kTurnDuration = 0.25f;
constexpr float kDragEndDuration = 0.2f;
constexpr float kNearDistance = 0.3f;
constexpr int32_t kChatRoomApplet = 4;

// Maps a clicked part to the visual that owns the root of its graph, so a hit on something
// attached to an avatar counts as a hit on the avatar. Without a root the visual stands for
// itself, and null gives null.
SGS_Visual* NavUserRootOf(SGS_Visual* visual)
{
    SGS_VisualGraph* root = visual ? visual->Visual_GetGraph()->VisualGraph_GetRoot(0) : nullptr;
    return root ? root->VisualGraph_GetOwner() : visual;
}

// Without an event hub the event is dropped silently.
void NavUserFire(const char16_t* name)
{
    if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get())
        events->SceneEvents_FireEvent(MOS_StringTemp(name));
}

void NavUserFireInteger(const char16_t* name, int32_t value)
{
    if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get())
        events->SceneEvents_FireIntegerEvent(MOS_StringTemp(name), value);
}

// 1 for a VIP own user ("acp" 1).
bool NavUserIsVip()
{
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    const SGS_UserData* own = view ? view->PresenceView_GetOwnUser() : nullptr;
    return own && own->UserData_GetAccessLevel() == 1;
}

// Tells the refusal of a DJ or quiz seat check (results 2 to 6); false for any other result. The
// limit event says 1 when a VIP user would get more than the own user.
bool NavUserTellSeatRefusal(int32_t result, const char16_t* limitEvent, int32_t forcedTimeout,
                            const std::function<void(int32_t&, int32_t&)>& limits)
{
    // Both start at zero, so limits that the callback leaves unset compare as equal and the event
    // carries 0.
    int32_t limit = 0, vipLimit = 0;
    switch (result)
    {
    case 2:
        NavUserFire(u"LevelUnauthorized");
        return true;
    case 3:
        limits(limit, vipLimit);
        // For a non-VIP user with limit 3 and vipLimit 10 the event carries 1; with 10 and 10, or
        // for a VIP, it carries 0.
        NavUserFireInteger(limitEvent, NavUserIsVip() || limit >= vipLimit ? 0 : 1);
        return true;
    case 4:
        NavUserFireInteger(u"StationForcedTimeout", forcedTimeout);
        return true;
    case 5:
        NavUserFire(u"ItemAccessUnauthorized");
        return true;
    // Counts as told although no event is fired, so the caller neither tries another seat behavior
    // nor walks to the seat.
    case 6:
        return true;
    default:
        return false;
    }
}

// A kind of station seat: its check, its behaviour (by name) and sitting down, and what
// NavUserTellSeatRefusal needs to tell its refusals.
template <class Seat> struct NavUserStation
{
    // Result 1 means the seat may be taken, 2 to 6 are refusals, and any other value means that
    // the seat is not this kind of station.
    int32_t (*check)(SGS_VisualItem* object, SGS_Scene* scene, float time);
    const char16_t* behavior;
    int32_t (Seat::*sitDown)(SGS_Visual* seat, const MAT_Vector3& point);
    const char16_t* limitEvent;
    // Value sent with StationForcedTimeout. DJ and quiz seats share that event, and this number (1
    // for DJ, 0 for quiz) tells them apart.
    int32_t forcedTimeout;
    bool (*limits)(SGS_VisualItem* object, int32_t& limit, int32_t& vipLimit);
};

const NavUserStation<SGS_UserDJ> kNavUserDJ{&SGS_UserDJ::UserDJ_CheckSeat, u"SGS_UserDJ",
                                            &SGS_UserDJ::UserDJ_SitDown, u"SongLimitReached", 1,
                                            &SGS_UserDJ::UserDJ_GetSongLimits};
const NavUserStation<SGS_UserQuiz> kNavUserQuiz{&SGS_UserQuiz::UserQuiz_CheckSeat, u"SGS_UserQuiz",
                                                &SGS_UserQuiz::UserQuiz_SitDown, u"AnswerLimitReached", 0,
                                                &SGS_UserQuiz::UserQuiz_GetMaxAnswers};

// 1 when the user sat down on the seat as the station, or the station's refusal was told (told is
// then set); 0 when the seat is no such station or sitting down failed.
template <class Seat>
int32_t NavUserTakeStation(const NavUserStation<Seat>& station, SGS_User* user, SGS_Visual* seat,
                           const RTTI_Reference<SGS_Visual>& seatAlive, SGS_VisualItem* object,
                           SGS_Scene* scene, float time, const MAT_Vector3& target, bool& told)
{
    // The check runs before any behavior is created, so a refusal leaves the user's present
    // behavior alone.
    const int32_t result = station.check(object, scene, time);
    if (result == 1)
    {
        auto* behavior = static_cast<Seat*>(user->Visual_CreateBehavior(MOS_StringTemp(station.behavior), 0));
        // The behavior is created by name, so its class is verified before the cast pointer is
        // used. The seat is tested again because creating the behavior can run code that removes
        // it.
        return RTTI_IsKindOf(behavior, Seat::GetStaticClass()) && seatAlive.Get() &&
                       (behavior->*station.sitDown)(seat, target)
                   ? 1
                   : 0;
    }
    // The limits are wrapped in a callback so that they are looked up only for result 3, the one
    // refusal that needs them.
    if (!NavUserTellSeatRefusal(result, station.limitEvent, station.forcedTimeout,
                                [&](int32_t& limit, int32_t& vipLimit)
                                { station.limits(object, limit, vipLimit); }))
        return 0;
    told = true;
    return 1;
}

// Heading in the ground plane: z is ignored, so a height difference between two points does not
// affect the turn.
float NavUserHeadingOf(const MAT_Vector3& d)
{
    return MAT_WrapAngle(MAT_Vector2{d.x, d.y}.Vector2_GetHeading());
}

// Tells the tutorial hub that the own user walked (or turned) when it did.
void NavUserTellWalked(bool walked)
{
    if (!walked) return;
    if (SGS_TutorialReports* tutorial = SGS_TutorialReports::Role_Get())
        tutorial->TutorialReports_UserWalked();
}
} // namespace

RTTI_DEFINE_CLASS(SGS_NavigationUser, "SGS_NavigationUser", SGS_Logic)

SGS_NavigationUser::SGS_NavigationUser() : m_PairAnimQueues(kRequestLifetime)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_NavigationUser::~SGS_NavigationUser()
{
    // The handlers call methods of this object, so they are disconnected before its members go
    // away.
    m_PairAnimHandler.Handler_DisconnectAll();
    m_SelectHandler.Handler_DisconnectAll();
    m_DragHandler.Handler_DisconnectAll();
    m_StepHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_NavigationUser::NavigationUser_SetUser(SGS_Member* member)
{
    m_User = member;
}

SGS_User* SGS_NavigationUser::NavigationUser_GetUser() const
{
    return m_User.Get();
}

void SGS_NavigationUser::NavigationUser_Start()
{
    // The base start runs first, and it runs even when there is no scene to connect to.
    Member_StartSimulation();
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    EVS_Connect(scene->MemberSelected, scene, this, m_SelectHandler,
                &SGS_NavigationUser::OnMemberSelectedImplementation);
    EVS_Connect(scene->MemberDragged, scene, this, m_DragHandler,
                &SGS_NavigationUser::OnMemberDraggedImplementation);
    EVS_Connect(scene->SceneCallsPerSecond8, scene, this, m_StepHandler,
                &SGS_NavigationUser::OnSceneStepImplementation);
    SGS_RoomSession* room = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController());
    // The pair animation event is optional: without a room, its event or its node, picks, drags
    // and steps still work.
    if (room && room->RoomSession_GetPairAnimChatMessageReceived() && room->RoomSession_GetNode())
        EVS_Connect(*room->RoomSession_GetPairAnimChatMessageReceived(), room->RoomSession_GetNode(), this,
                    m_PairAnimHandler, &SGS_NavigationUser::OnPairAnimChatMessageReceivedImplementation);
}

// Finds the instance by its member name in the scene; a missing scene gives null.
SGS_NavigationUser* SGS_NavigationUser::NavigationUser_Of(SGS_Scene* scene)
{
    return scene ? scene->FindMember<SGS_NavigationUser>(MOS_StringTemp(u"navigationuser")) : nullptr;
}

// One counter for the whole process, shared by all instances and scenes. NavigationUser_Pick
// raises it and SGS_SetNavigationPickCount resets it.
uint32_t& SGS_NavigationUser::GetStaticPickCount()
{
    static uint32_t count = 0;
    return count;
}

void SGS_SetNavigationPickCount(SGS_Scene*, int32_t flag)
{
    // A nonzero flag sets 0, so the next counted pick makes it 1 and only selects. Zero sets 2, so
    // the next pick makes it 3 and acts at once.
    SGS_NavigationUser::GetStaticPickCount() = flag ? 0u : 2u;
}

void SGS_NavigationUser::OnPairAnimChatMessageReceivedImplementation(
    const EVS_RecordT<uint64_t, int32_t, int32_t, int32_t, int32_t, Text>& record)
{
    if (!m_User.Get()) return;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    int32_t ownId = 0;
    // Only messages whose third argument is the own user's id are handled; those meant for others
    // are ignored.
    if (!view || !view->PresenceView_GetOwnUserId(ownId) || record.Arg<2>() != ownId) return;
    const uint64_t chatMessageId = record.Arg<0>();
    // The chat message id ties the three kinds together: 11 queues an answer, 12 gives that answer
    // its animation name and 13 drops it. A name that comes before its answer finds no entry and
    // is only logged.
    switch (record.Arg<1>())
    {
    case 11:
        if (!m_PairAnimQueues.PairAnimQueues_AddAnswer(Member_GetScene(), chatMessageId, record.Arg<3>()))
            GetStaticClass()->Class_Log(
                RTTI_Class::LOG_WARN, "SGS_NavigationUser::OnPairAnimChatMessageReceived",
                MOS_StringTemp(
                    u"A pair animation asked by a user not in the room, or beyond the queue's limit"));
        break;
    case 12:
        if (!m_PairAnimQueues.PairAnimQueues_SetAnswerAnimation(chatMessageId, record.Arg<5>()))
            GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN,
                                        "SGS_NavigationUser::OnPairAnimChatMessageReceived",
                                        MOS_StringTemp(u"A pair animation name for an unknown chat message"));
        break;
    case 13:
        m_PairAnimQueues.PairAnimQueues_DropAnswer(chatMessageId);
        break;
    default:
        break;
    }
}

void SGS_NavigationUser::OnSceneStepImplementation(const EVS_RecordT<>&)
{
    // Updating the queues can lead to the destruction of this object, so nothing of it is touched
    // afterwards until the reference is tested.
    RTTI_Reference<SGS_NavigationUser> alive(this);
    m_PairAnimQueues.PairAnimQueues_Update(m_User.Get());
    if (!alive.Get()) return;
    // The flag latches: once the switch has been seen on, turning it off does not stop the walking
    // here.
    if (!(m_Flags & FLAG_RANDOM_WALK) && SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_RANDOM_WALK))
        m_Flags |= FLAG_RANDOM_WALK;
    if (m_Flags & FLAG_RANDOM_WALK) NavigationUser_RandomWalkStep();
}

void SGS_NavigationUser::OnMemberSelectedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    NavigationUser_Pick(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

void SGS_NavigationUser::OnMemberDraggedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    NavigationUser_DragUser(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

SGS_Visual* SGS_NavigationUser::NavigationUser_GetSelectedVisual() const
{
    return m_Selected.Get();
}

// True while the camera is in frame mode or a camera gesture is active, so that one mouse movement
// does not steer both camera and user. A scene without a camera is never busy.
bool SGS_NavigationUser::NavigationUser_IsCameraBusy() const
{
    SGS_Scene* scene = Member_GetScene();
    SGS_Camera* camera = scene ? scene->Scene_GetCurrentCamera() : nullptr;
    if (!camera) return false;
    if (camera->Camera_GetFlags() & SGS_Camera::CF_FRAME_MODE) return true;
    const SGS_CameraNavigation* navigation = camera->Camera_GetNavigation();
    return navigation && navigation->CameraNavigation_IsGestureActive();
}

// Returns 1 only for a shown visual in a chat room applet whose active behavior is not
// SGS_UserSlot, so a user sitting in a slot cannot be rotated by dragging.
int32_t SGS_NavigationUser::NavigationUser_IsTurnable(SGS_Member* member)
{
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return 0;
    auto* visual = static_cast<SGS_Visual*>(member);
    SGS_Scene* scene = visual->Member_GetScene();
    if (!(visual->Visual_GetFlags() & SGS_Visual::VF_SHOWN) || !scene ||
        scene->Scene_GetAppletType() != kChatRoomApplet)
        return 0;
    return RTTI_IsKindOf(visual->Visual_GetActiveBehavior(), SGS_UserSlot::GetStaticClass()) ? 0 : 1;
}

// ---- the pick ----

bool SGS_NavigationUser::NavigationUser_WalkOrTurn(const MAT_Vector3& target)
{
    SGS_User* user = m_User.Get();
    SGS_UserWalk* walk = user ? user->Visual_CreateWalkBehavior(0) : nullptr;
    if (!walk) return false;
    const MAT_Vector3 d = target - user->Body_GetCoordinateSystem(0).origin;
    // Closer than 0.3 in the plane, the user turns on the spot instead of walking. A target 0.2
    // away gives a turn and one exactly 0.3 away a walk; height does not count.
    if (std::sqrt(d.x * d.x + d.y * d.y) < kNearDistance)
        return walk->UserWalk_TurnTo(NavUserHeadingOf(d), kTurnDuration);
    return walk->UserWalk_WalkTo(target);
}

// Tries the seat as a DJ station, then as a quiz station, then as a plain slot. Returns 1 when the
// pick is dealt with and 0 when the caller should walk to the seat instead; told is set when a
// refusal took the place of sitting down.
int32_t SGS_NavigationUser::NavigationUser_TakeSeat(SGS_Visual* seat, const MAT_Vector3& target, bool& told)
{
    SGS_User* user = m_User.Get();
    SGS_Scene* scene = Member_GetScene();
    SGS_VisualItem* object = seat->Visual_GetObjectData();
    const float time = scene ? scene->Scene_GetTime() : 0.0f;
    RTTI_Reference<SGS_Visual> seatAlive(seat);
    if (NavUserTakeStation(kNavUserDJ, user, seat, seatAlive, object, scene, time, target, told)) return 1;
    // A failed attempt can still have removed the seat or the user. Returning 1 then keeps the
    // caller from walking to a seat that is gone, and keeps the raw pointers from being used
    // again.
    if (!seatAlive.Get() || !m_User.Get()) return 1;
    if (NavUserTakeStation(kNavUserQuiz, user, seat, seatAlive, object, scene, time, target, told)) return 1;
    if (!seatAlive.Get() || !m_User.Get()) return 1;
    auto* slot = static_cast<SGS_UserSlot*>(user->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserSlot"), 0));
    return RTTI_IsKindOf(slot, SGS_UserSlot::GetStaticClass()) && seatAlive.Get() &&
                   slot->UserSlot_SitDown(seat, target)
               ? 1
               : 0;
}

void SGS_NavigationUser::NavigationUser_Pick(SGS_Member* member, int32_t transition, int32_t button)
{
    SGS_User* user = m_User.Get();
    SGS_Scene* scene = Member_GetScene();
    if (!user || !scene || button != SGS_ScenePick::BT_LEFT ||
        (transition != SGS_Member::ST_ENTERED && transition != SGS_Member::ST_REPEATED) ||
        NavigationUser_IsCameraBusy())
        return;
    const bool isVisual = RTTI_IsKindOf(member, SGS_Visual::GetStaticClass());
    // The selection is updated before the later filters, so it also changes for picks that cause
    // no movement. Picking something that is no visual clears it.
    m_Selected.Reference_Assign(isVisual ? static_cast<SGS_Visual*>(member) : nullptr);
    if (!isVisual) return;
    auto* visual = static_cast<SGS_Visual*>(member);
    // Counted before the checks below, so picks on the own avatar count too. The pick that brings
    // the counter to 1 ends here, after selecting.
    if (++GetStaticPickCount() == 1) return;
    SGS_Visual* root = NavUserRootOf(visual);
    if (root == user) return;
    // In edit mode a click on an editable visual belongs to editing and must not move the user.
    if ((scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) &&
        SGS_NavigationEdit::NavigationEdit_IsEditable(visual))
        return;
    // Visuals with one of these embeds are left alone: a click on them does not also make the user
    // walk.
    if (EMB_Embeds* embeds = visual->Visual_GetEmbeds(0))
        for (const char16_t* name : {u"WebLink", u"Music", u"Pickup", u"EditorVisual"})
            if (embeds->Node_GetChild(MOS_StringTemp(name), 0)) return;
    // Taken before the first behavior call, because afterwards the raw pointers alone cannot show
    // whether their objects still exist.
    RTTI_Reference<SGS_NavigationUser> alive(this);
    RTTI_Reference<SGS_Visual> visualAlive(visual);
    const MAT_Vector3 own = user->Body_GetCoordinateSystem(0).origin;
    MAT_Vector3 target{0.0f, 0.0f, 0.0f};
    bool acted = false;
    if (RTTI_IsKindOf(root, SGS_User::GetStaticClass()))
    {
        const MAT_Vector3 other = root->Body_GetCoordinateSystem(0).origin;
        const MAT_Vector3 apart = own - other;
        const float d = std::sqrt(apart.Vector3_GetLengthSquared());
        // Within distance 1 of another user there is no room to approach, so the user only turns
        // to face them. This also keeps a zero distance away from the division below.
        if (d < 1.0f)
        {
            SGS_UserWalk* walk = user->Visual_CreateWalkBehavior(0);
            acted = walk && walk->UserWalk_TurnTo(NavUserHeadingOf(other - own), kTurnDuration);
            NavUserTellWalked(acted && alive.Get());
            return;
        }
        // Stops one unit short of the other user, on the line between them. With own at (5,0,0)
        // and the other at (2,0,0), apart is (3,0,0), d is 3 and the target is (3,0,0). From 1.2
        // away the target is only 0.2 off, so the call below turns the user towards the other one.
        target = other + apart * (1.0f / d);
        acted = NavigationUser_WalkOrTurn(target);
    }
    else
    {
        MAT_Vector2 pointer;
        scene->Scene_GetPick().ScenePick_GetMousePosition(pointer, 0);
        SGS_Visual::PickHit hit;
        // The exact point under the pointer is needed as target, so the ray is cast again on this
        // visual; a miss ends the pick.
        if (!visual->Visual_PickRay(scene->Scene_ScreenToWorldRay(pointer, 0), hit, nullptr,
                                    MOS_StringTemp(u"")))
            return;
        target = hit.point;
        if (visual->Visual_GetKind() == SGS_Visual::VK_SEAT)
        {
            bool told = false;
            if (NavigationUser_TakeSeat(visual, target, told))
                acted = !told;
            else if (alive.Get() && m_User.Get())
                acted = NavigationUser_WalkOrTurn(target);
        }
        else if (EMB_Embeds_HasDoor(visual->Visual_GetEmbeds(0)))
        {
            auto* leave =
                static_cast<SGS_UserLeave*>(user->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserLeave"), 0));
            // If the user cannot start walking to the door, its embeds are activated directly,
            // provided the visual still exists.
            if (RTTI_IsKindOf(leave, SGS_UserLeave::GetStaticClass()) && visualAlive.Get() &&
                leave->UserLeave_WalkToTarget(visual))
                acted = true;
            else if (visualAlive.Get())
                visual->Visual_ActivateEmbeds();
        }
        else if (visual->Visual_GetKind() != SGS_Visual::VK_PET && visual->Visual_HasActiveEmbed())
            return;
        else
            acted = NavigationUser_WalkOrTurn(target);
    }
    NavUserTellWalked(acted && alive.Get());
}

// ---- the avatar drag ----

void SGS_NavigationUser::NavigationUser_DragUser(SGS_Member* member, int32_t transition, int32_t button)
{
    SGS_User* user = m_User.Get();
    SGS_Scene* scene = Member_GetScene();
    if (!user || !scene || NavigationUser_IsCameraBusy()) return;
    SGS_Camera* camera = scene->Scene_GetCurrentCamera();
    SGS_CameraNavigation* navigation = camera ? camera->Camera_GetNavigation() : nullptr;
    // Each drag event that gets this far first unlocks the camera, and only a running avatar drag
    // locks it again below. A release, or a drag on something else, therefore leaves the camera
    // free.
    if (navigation) navigation->CameraNavigation_SetLocked(0);
    const AIO_Input* input = AIO_Input::GetStatic();
    const bool keyboard = input && (input->Input_GetDeviceFlags() & AIO_Input::DEVICE_KEYBOARD);
    // The button that drags the avatar is the left one when the input has a keyboard and the right
    // one otherwise.
    const int32_t counted = keyboard ? SGS_ScenePick::BT_LEFT : SGS_ScenePick::BT_RIGHT;
    if (button != counted || !RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()) ||
        NavUserRootOf(static_cast<SGS_Visual*>(member)) != user)
        return;
    SGS_ScenePick& pick = scene->Scene_GetPick();
    MAT_Vector2 now, press;
    pick.ScenePick_GetMousePosition(now, 0);
    pick.ScenePick_GetPressPosition(press, button, 0);
    // Horizontal offset from the press position, not from the previous event;
    // NavigationUser_TurnByMouse forms the difference itself.
    const float moved = now.x - press.x;
    if (transition == SGS_Member::ST_ENTERED)
    {
        // Whether the user can be turned is decided once, at the press; the later events of the
        // drag rely on the flag alone.
        m_Flags = NavigationUser_IsTurnable(user) ? (m_Flags | FLAG_DRAGGING)
                                                  : (m_Flags & ~uint32_t(FLAG_DRAGGING));
        if (!(m_Flags & FLAG_DRAGGING)) return;
        if (navigation) navigation->CameraNavigation_SetLocked(1);
        // The current offset and rotation become the starting point, so the avatar does not jump
        // by the distance the mouse had already moved.
        m_DragX = moved;
        m_DragRotation = user->Body_GetCoordinateSystem(0).axes;
    }
    else if (transition == SGS_Member::ST_REPEATED)
    {
        if (!(m_Flags & FLAG_DRAGGING)) return;
        if (navigation) navigation->CameraNavigation_SetLocked(1);
        NavigationUser_TurnByMouse(moved);
    }
    else if (transition == SGS_Member::ST_LEFT)
    {
        if (m_Flags & FLAG_DRAGGING)
        {
            // Row 1 of the axes is the forward direction. The drag ends with a short turn to the
            // heading already reached, so the final direction also goes through the walk behavior
            // and not just through the body's rotation.
            const MAT_Vector3& forward = user->Body_GetCoordinateSystem(0).axes.row[1];
            if (SGS_UserWalk* walk = user->Visual_CreateWalkBehavior(0))
                walk->UserWalk_TurnTo(NavUserHeadingOf(forward), kDragEndDuration);
        }
        m_Flags &= ~uint32_t(FLAG_DRAGGING);
    }
}

void SGS_NavigationUser::NavigationUser_TurnByMouse(float x)
{
    SGS_User* user = m_User.Get();
    if (!user) return;
    MAT_Angle angle;
    // One unit of mouse movement turns the user by one degree: going from offset 10 to offset 40
    // adds 30 degrees about z.
    angle.Angle_Set(MAT_WrapAngle((x - m_DragX) * MAT_GetStaticDegreesToRadians()));
    // The turn accumulates in m_DragRotation, and m_DragX moves along with it, so each event adds
    // only its own share.
    m_DragRotation.Matrix3_RotateZ(angle);
    m_DragX = x;
    user->Body_SetRotation(m_DragRotation, 0);
}

// ---- random walk ----

void SGS_NavigationUser::NavigationUser_RandomWalkStep()
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene || !(m_NextWalkTime < scene->Scene_GetTime())) return;
    constexpr float kScale = 1.0f / 4294967296.0f;
    // The next time is set before the checks below, so a step that finds no user or no place to go
    // also waits. The pause runs from 0.5 to 5: a draw of 2147483648 scales to 0.5 and gives 0.5 +
    // 2.25 = 2.75.
    m_NextWalkTime =
        scene->Scene_GetTime() + 0.5f + 4.5f * (static_cast<float>(m_Random.RNG_Uniform_Next()) * kScale);
    SGS_User* user = m_User.Get();
    if (!user) return;
    GEO_Box box;
    box.Box_SetEmpty();
    // The box starts out empty, and a box that stays empty has its minimum above its maximum. The
    // negated comparisons below also reject NaN bounds.
    scene->Scene_GetVisualsBoundingBox(box, 0);
    // No visual counts: there is nowhere to go.
    if (!(box.minimum.x <= box.maximum.x) || !(box.minimum.y <= box.maximum.y)) return;
    // The y fraction is drawn before the x fraction; swapping the two lines would change the
    // points that a given generator state leads to.
    const float u2 = static_cast<float>(m_Random.RNG_Uniform_Next()) * kScale;
    const float u1 = static_cast<float>(m_Random.RNG_Uniform_Next()) * kScale;
    const MAT_Vector3 point{box.minimum.x + u1 * (box.maximum.x - box.minimum.x),
                            box.minimum.y + u2 * (box.maximum.y - box.minimum.y), 0.0f};
    // Infinite or extremely large bounds can pass the box check and still give an infinite or NaN
    // point, which must not become a walk target.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    NavigationUser_WalkOrTurn(point);
}
