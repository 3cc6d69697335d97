/*
 * Seats an avatar on a numbered slot of a visual and keeps it there. For the own avatar,
 * UserSlot_SitDown picks a seat and starts the movement, UserWalk_OnMotionCompleted asks the room
 * for the slot lock, and the lock event sends the seat message. Behavior_OnMessage then either
 * moves the avatar onto the seat or lets it follow an animated one. The event handlers in
 * m_SlotHandlers carry the state between these steps, and a connected HANDLER_UNLOCKED is what
 * counts as holding the lock. Derived stations change the course by overriding
 * UserSlot_OnLockChanged and UserSlot_AddSeatAnimations.
 */
#include "scene/behaviors/sgs_user_slot.h"

#include "asset/kinds/sga_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/behaviors/sgs_station.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGS_UserSlot, "SGS_UserSlot", SGS_UserWalk)

namespace
{
using SlotAnimation = EMB_AnimationRequest;

// A seat animation of the slot's list: play once, or repeat for a "looped-" name.
SlotAnimation SlotSeatAnimation(const SGS_Behavior::Text& name)
{
    const bool looped = name.StringMemory_ContainsCharsNoCase("looped-", 0) != 0;
    return SlotAnimation::Animation_ByName(
        name, looped ? SlotAnimation::MODE_LOOP : SlotAnimation::MODE_ONCE, SlotAnimation::START_AFTER_BLEND,
        0, 1.0f, SGS_User::kAnimationTime, SGS_User::kAnimationBlend, SGS_Behavior::Text());
}

// Must use the same test as SlotSeatAnimation: the mode set there and the decision here whether an
// animation ends by itself have to agree.
bool SlotIsLooped(const SGS_Behavior::Text& name)
{
    return name.StringMemory_ContainsCharsNoCase("looped-", 0) != 0;
}

// Type NONE means that the animation is identified by its name instead of a built-in type. The
// name itself can still be empty, so callers test that separately.
bool SlotIsNamed(const SlotAnimation& animation)
{
    return animation.m_Type.m_Value == SlotAnimation::Type::NONE;
}

// The slot table of the visual's loaded asset; null while it is not loaded.
SGA_Slots* SlotTableOf(const SGS_Visual* visual)
{
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    return asset ? asset->Visual_GetSlots() : nullptr;
}

// Sorts the inclusive range lo to hi by ascending distance, in place. Seats at equal distance may
// change their order.
void SlotSortRange(std::vector<SGS_UserSlot::Candidate>& c, int32_t lo, int32_t hi)
{
    while (lo < hi)
    {
        // The pivot is copied as a value because the swaps below can move its element.
        const float pivot = c[size_t(lo + (hi - lo) / 2)].first;
        int32_t i = lo;
        int32_t j = hi;
        while (i <= j)
        {
            while (c[size_t(i)].first < pivot) ++i;
            while (c[size_t(j)].first > pivot) --j;
            // Distances 3, 1, 2 have pivot 1: i stays at 0, j stops at 1, and the swap gives 1, 3,
            // 2. The steps past the swapped pair also apply when i equals j, which is what ends
            // the loop.
            if (i <= j)
            {
                std::swap(c[size_t(i)], c[size_t(j)]);
                ++i;
                --j;
            }
        }
        // Recursion handles the left part, and the loop goes on with the right part in place of a
        // second call.
        if (lo < j) SlotSortRange(c, lo, j);
        lo = i;
    }
}
} // namespace

MAT_Vector3 SGS_UserSlot::SeatInfo::SeatInfo_GetSeatPoint() const
{
    // Moves the placement's origin along its second axis, the one UserSlot_SitDown takes the
    // heading from. Distances compared with a slot's m_Snap are measured to this point, not to the
    // origin.
    return placement.origin + placement.axes.row[1] * kSeatPointLift;
}

SGS_UserSlot::SGS_UserSlot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The fallback for seats that offer no animation of their own, and what follows a requested
    // animation that doesn't last.
    m_SitAnimation =
        Animation::Animation_ByType(Animation::Type::SIT, Animation::MODE_LOOP, Animation::START_AFTER_BLEND,
                                    0, 1.0f, SGS_User::kAnimationTime, SGS_User::kAnimationBlend, Text());
}

SGS_UserSlot::~SGS_UserSlot()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- seats ----

bool SGS_UserSlot::UserSlot_ReadSeatInfo(SGS_Visual* visual, int32_t number, SGS_RoomSession* room,
                                         const SGS_UserData* own, SeatInfo& out)
{
    if (!visual || !visual->Visual_GetDataNode() || number < 0) return false;
    MAT_CoordinateSystem placement;
    // A number without a seat gives false, which is also how UserSlot_FindNearest recognises the
    // end of the seats.
    if (!visual->Visual_GetSlotTransformByType(MOS_StringTemp(u"seat"), number, 1, placement, nullptr))
        return false;
    SGA_Slots* table = SlotTableOf(visual);
    out.seatNumber = number;
    // Stays null while the asset isn't loaded, although the function still returns true. Callers
    // that need the snap distance or the animations must test it.
    out.slot = table ? table->Slots_FindSlot(MOS_StringTemp(u"seat"), number) : nullptr;
    out.placement = placement;
    const auto* data = dynamic_cast<SGS_VisualData*>(visual->Visual_GetDataNode());
    const int32_t id = data ? data->VisualData_GetId() : -1;
    const int32_t group = out.slot ? out.slot->m_Group : -1;
    // Visual id 42 and group 3 give "i.42.3". Seats of one group share the key, so locking one of
    // them occupies the whole group.
    out.key = Text((std::string("i.") + std::to_string(id) + "." + std::to_string(group)).c_str());
    // A holder of -1 means nobody. Without a room the seat never counts as free, only as the own
    // one or another's.
    if (room && room->RoomSession_GetSlotHolder(out.key) == -1)
        out.occupancy = OCCUPANCY_FREE;
    else
        out.occupancy =
            own && MOS_StringTemp(own->UserData_GetSlotLockKey()).StringTemp_IsEqual(MOS_StringTemp(out.key))
                ? OCCUPANCY_OWN
                : OCCUPANCY_OTHER;
    return true;
}

void SGS_UserSlot::UserSlot_SortCandidates(std::vector<Candidate>& candidates)
{
    if (candidates.size() > 1) SlotSortRange(candidates, 0, int32_t(candidates.size()) - 1);
}

bool SGS_UserSlot::UserSlot_FindNearest(SGS_Visual* visual, const MAT_Vector3& point, int32_t skipTaken,
                                        SGS_RoomSession* room, const SGS_UserData* own, SeatInfo& out)
{
    std::vector<Candidate> candidates;
    SeatInfo info;
    // Seat numbers are read upwards from 0 and the first missing one ends the search, so seats
    // behind a gap aren't found.
    for (int32_t number = 0; UserSlot_ReadSeatInfo(visual, number, room, own, info); ++number)
    {
        // Seats held by others are left out only on request. A seat without slot data is always
        // left out, as it has no snap distance to compare.
        if ((skipTaken && info.occupancy == OCCUPANCY_OTHER) || !info.slot) continue;
        const float distance = std::sqrt((info.SeatInfo_GetSeatPoint() - point).Vector3_GetLengthSquared());
        if (distance <= info.slot->m_Snap) candidates.emplace_back(distance, number);
    }
    if (candidates.empty()) return false;
    UserSlot_SortCandidates(candidates);
    // The chosen seat is read again because info holds the last seat read, not the nearest.
    return UserSlot_ReadSeatInfo(visual, candidates.front().second, room, own, out);
}

bool SGS_UserSlot::UserSlot_GetSeatInfo(SGS_Visual* visual, int32_t number, SeatInfo& out) const
{
    return UserSlot_ReadSeatInfo(visual, number, Behavior_GetRoomConnection(), UserSlot_GetOwnUser(), out);
}

bool SGS_UserSlot::UserSlot_FindNearestSeat(SGS_Visual* visual, const MAT_Vector3& point, int32_t skipTaken,
                                            SeatInfo& out) const
{
    return UserSlot_FindNearest(visual, point, skipTaken, Behavior_GetRoomConnection(), UserSlot_GetOwnUser(),
                                out);
}

SGS_UserData* SGS_UserSlot::UserSlot_GetOwnUser() const
{
    return SGS_StationUser::StationUser_GetOwn(Behavior_GetScene());
}

int32_t SGS_UserSlot::UserSlot_GetSeatObjectId() const
{
    SGS_Visual* seat = m_SeatVisual.Get();
    SGS_VisualItem* item = seat ? seat->Visual_GetObjectData() : nullptr;
    return item ? item->VisualItem_GetId() : -1;
}

SGS_Visual* SGS_UserSlot::UserSlot_GetSeatVisual() const
{
    return m_SeatVisual.Get();
}

bool SGS_UserSlot::UserSlot_IsLocked() const
{
    // OnLockedSlotImplementation connects this handler once the room grants the lock.
    // Disconnecting it, also through UserSlot_DisconnectAll, makes the behaviour count as unlocked
    // without telling the room.
    return m_SlotHandlers[HANDLER_UNLOCKED].Handler_GetEventCount() > 0;
}

// ---- helpers ----

void SGS_UserSlot::UserSlot_DisconnectAll()
{
    for (EVS_HandlerTemplate<SGS_UserSlot>& handler : m_SlotHandlers) handler.Handler_DisconnectAll();
}

void SGS_UserSlot::UserSlot_ReturnToIdle()
{
    if (SGS_BehaviorManager* manager = Behavior_GetManager()) manager->BehaviorManager_PlayIdleDefault(0);
}

void SGS_UserSlot::UserSlot_Unlock(const Text& key)
{
    // An empty key means that nothing was locked, so callers may pass m_SeatKey at any time.
    if (key.StringMemory_IsEmpty()) return;
    if (SGS_RoomSession* room = Behavior_GetRoomConnection()) room->RoomSession_UnlockSlot(key);
}

bool SGS_UserSlot::UserSlot_SeatListsAnimation(const Text& name) const
{
    const SGA_Slots* table = SlotTableOf(m_SeatVisual.Get());
    // False also while the seat is gone or its asset isn't loaded.
    return table && table->Slots_HasAnimation(MOS_StringTemp(name));
}

// Finds the seat by the object id in the current message, since scene members are named by their
// id: 42 is looked up as "42". Null when the scene has no such member.
SGS_Visual* SGS_UserSlot::UserSlot_FindMessageSeat() const
{
    SGS_Scene* scene = Behavior_GetScene();
    if (!scene) return nullptr;
    const int32_t id = Behavior_GetMessage().Message_GetInteger(CHUNK_OBJECT, 0);
    return scene->FindMember<SGS_Visual>(MOS_StringTemp(Text(std::to_string(id).c_str())));
}

// ---- taking a seat ----

int32_t SGS_UserSlot::UserSlot_SitDown(SGS_Visual* seat, const MAT_Vector3& point)
{
    // Returns 1 when the avatar already has the seat or has started towards it, and 0 otherwise.
    // The lock isn't requested here but on arrival.
    if (!seat) return 0;
    SeatInfo info;
    // The search comes before anything is given up, so a click with no seat in reach leaves the
    // current seat as it is.
    if (!UserSlot_FindNearestSeat(seat, point, 1, info)) return 0;

    // Choosing the same seat again doesn't move the avatar. If it plays one of the seat's
    // animations, a new seat message moves on to the next one in the list.
    if (seat == m_SeatVisual.Get() && info.seatNumber == m_SeatNumber)
    {
        EMB_Animation* embed = Behavior_FindAnimationEmbed();
        if (embed &&
            UserSlot_SeatListsAnimation(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Name))
            return UserSlot_SendSeatMessage() ? 1 : 0;
        return 1;
    }

    // Leave the current seat.
    UserSlot_DisconnectAll();
    // The key is needed for unlocking, so it is cleared only after this call.
    UserSlot_Unlock(m_SeatKey);
    m_SeatNumber = -1;
    m_SeatVisual.Reference_Assign(nullptr);
    m_Approaching = 1;
    m_SeatKey = Text();

    if (info.occupancy != OCCUPANCY_FREE && info.occupancy != OCCUPANCY_OWN) return 0;
    m_SeatVisual.Reference_Assign(seat);
    m_SeatNumber = info.seatNumber;
    // These handlers are connected before the avatar moves, so a seat that is deleted, moved or
    // turned on the way also ends the approach.
    EVS_Connect(seat->NodeGetsDeleted, seat, this, m_SlotHandlers[HANDLER_SEAT_DELETED],
                &SGS_UserSlot::OnSeatDeletedImplementation);
    if (SGS_VisualItem* item = seat->Visual_GetObjectData())
    {
        RTTI_Node* node = item->VisualItem_GetNode();
        EVS_Connect(item->VisualItem_GetPositionChanged(), node, this, m_SlotHandlers[HANDLER_ITEM_POSITION],
                    &SGS_UserSlot::OnItemMovedImplementation);
        EVS_Connect(item->VisualItem_GetRotationChanged(), node, this, m_SlotHandlers[HANDLER_ITEM_ROTATION],
                    &SGS_UserSlot::OnItemMovedImplementation);
    }

    // m_SeatKey covers only the lock this behaviour asked for; the user's data may still name
    // another one, which is released here.
    if (SGS_UserData* own = UserSlot_GetOwnUser()) UserSlot_Unlock(own->UserData_GetSlotLockKey());

    bool moved = false;
    SGS_Visual* visual = Behavior_GetVisual();
    const MAT_Vector3 position = visual ? visual->Body_GetWorld().origin : MAT_Vector3{0.0f, 0.0f, 0.0f};
    // Close to the seat the avatar is moved straight to it in kNearSeatDuration, already turned to
    // the seat's heading; from farther away it walks.
    if (std::sqrt((position - info.placement.origin).Vector3_GetLengthSquared()) < kNearSeatDistance)
    {
        // The seat placement's own heading: the seat message places the avatar with it anyway.
        const float heading =
            MAT_Vector2{info.placement.axes.row[1].x, info.placement.axes.row[1].y}.Vector2_GetHeading();
        moved = UserWalk_MoveTo(heading, info.placement.origin, kNearSeatDuration);
    }
    else
    {
        moved = UserWalk_WalkTo(info.placement.origin);
    }
    if (!moved)
    {
        // Without a movement there will be no arrival. The seat reference and its handlers go, so
        // later changes of the item don't affect this avatar.
        m_SeatVisual.Reference_Assign(nullptr);
        UserSlot_DisconnectAll();
        return 0;
    }
    return 1;
}

void SGS_UserSlot::UserWalk_OnMotionCompleted()
{
    const Animation stand = UserWalk_GetStandAnimation();
    if (EMB_Animation* embed = Behavior_GetAnimationEmbed(1)) embed->Animation_Play(stand, 0);
    // Every avatar plays the stand animation, but only the own one may ask for the lock. If asking
    // fails, the avatar goes idle with that same animation.
    if (!Behavior_IsOwnAvatar()) return;
    if (!UserSlot_RequestLock())
        if (SGS_BehaviorManager* manager = Behavior_GetManager())
            manager->BehaviorManager_PlayIdleAnimation(stand, 0);
}

// Returns true when the lock was requested, not when it was granted. The room's answer arrives as
// a locked or lock failed event.
bool SGS_UserSlot::UserSlot_RequestLock()
{
    SeatInfo info;
    if (!UserSlot_GetSeatInfo(m_SeatVisual.Get(), m_SeatNumber, info) || !info.slot) return false;
    // The seat was free when the approach began, but another user may have taken it in the
    // meantime, so it is read and tested again.
    if (info.occupancy != OCCUPANCY_FREE && info.occupancy != OCCUPANCY_OWN) return false;
    SGS_Visual* visual = Behavior_GetVisual();
    // The avatar must have arrived within the slot's snap distance, measured to the raised seat
    // point.
    if (!visual ||
        std::sqrt(
            (visual->Body_GetWorld().origin - info.SeatInfo_GetSeatPoint()).Vector3_GetLengthSquared()) >
            info.slot->m_Snap)
        return false;
    m_Approaching = 0;
    if (SGS_UserData* own = UserSlot_GetOwnUser())
    {
        RTTI_Node* node = own->UserData_GetNode();
        // Both outcomes are connected before the request below, so that an answer can't come
        // before its handler.
        EVS_Connect(own->UserData_GetLockedSlot(), node, this, m_SlotHandlers[HANDLER_LOCKED],
                    &SGS_UserSlot::OnLockedSlotImplementation);
        EVS_Connect(own->UserData_GetSlotLockFailed(), node, this, m_SlotHandlers[HANDLER_LOCK_FAILED],
                    &SGS_UserSlot::OnSlotLockFailedImplementation);
    }
    // Cleared first, so that without a room no key remains for Behavior_Stop to unlock.
    m_SeatKey = Text();
    SGS_RoomSession* room = Behavior_GetRoomConnection();
    if (!room) return false;
    m_SeatKey = info.key;
    room->RoomSession_LockSlot(m_SeatKey);
    return true;
}

// ---- lock events ----

void SGS_UserSlot::UserSlot_OnLockChanged(int32_t locked)
{
    // Only the loss of the lock matters here. Derived classes that override this must still pass 0
    // on, or the seat reference stays set.
    if (!locked) m_SeatVisual.Reference_Assign(nullptr);
}

void SGS_UserSlot::OnLockedSlotImplementation(const EVS_RecordT<>&)
{
    UserSlot_OnLockChanged(1);
    m_SlotHandlers[HANDLER_LOCKED].Handler_DisconnectAll();
    m_SlotHandlers[HANDLER_LOCK_FAILED].Handler_DisconnectAll();
    // This connection marks the seat as locked, so it must exist before UserSlot_SendSeatMessage
    // below, which returns at once without it.
    if (SGS_UserData* own = UserSlot_GetOwnUser())
        EVS_Connect(own->UserData_GetUnlockedSlot(), own->UserData_GetNode(), this,
                    m_SlotHandlers[HANDLER_UNLOCKED], &SGS_UserSlot::OnUnlockedSlotImplementation);
    UserSlot_SendSeatMessage();
}

void SGS_UserSlot::OnUnlockedSlotImplementation(const EVS_RecordT<>&)
{
    // The seat is dropped and the handler disconnected before going idle, so the behaviour already
    // counts as unlocked when the manager is called.
    UserSlot_OnLockChanged(0);
    m_SlotHandlers[HANDLER_UNLOCKED].Handler_DisconnectAll();
    UserSlot_ReturnToIdle();
}

void SGS_UserSlot::OnSlotLockFailedImplementation(const EVS_RecordT<>&)
{
    // A refused request ends like a lost lock, except that the two waiting handlers are removed
    // instead of HANDLER_UNLOCKED.
    UserSlot_OnLockChanged(0);
    m_SlotHandlers[HANDLER_LOCKED].Handler_DisconnectAll();
    m_SlotHandlers[HANDLER_LOCK_FAILED].Handler_DisconnectAll();
    UserSlot_ReturnToIdle();
}

void SGS_UserSlot::OnSeatDeletedImplementation(const EVS_RecordT<>&)
{
    UserSlot_ReturnToIdle();
}

// An item that is moved or turned makes the avatar leave. Movement from the seat's own animation
// is handled differently, by UserSlot_FollowSeat.
void SGS_UserSlot::OnItemMovedImplementation(const EVS_RecordT<>&)
{
    UserSlot_ReturnToIdle();
}

// ---- the seat message ----

bool SGS_UserSlot::UserSlot_SendSeatMessage()
{
    if (!UserSlot_IsLocked()) return false;
    SGS_Visual* seat = m_SeatVisual.Get();
    if (!seat)
    {
        // The seat vanished while its lock was held; releasing the lock keeps the slot from
        // staying occupied with nobody on it.
        if (SGS_UserData* own = UserSlot_GetOwnUser()) UserSlot_Unlock(own->UserData_GetSlotLockKey());
        return false;
    }
    Message message(this, 2147483647);
    SeatInfo info;
    UserSlot_GetSeatInfo(seat, m_SeatNumber, info);
    const int32_t added = UserSlot_AddSeatAnimations(info, message);
    // 0 means that the message has its animations. Any other value stops the sending, and 2 also
    // takes the avatar off the seat.
    if (added != 0)
    {
        if (added == 2) UserSlot_ReturnToIdle();
        return false;
    }
    EMB_Animation* seatEmbed = seat->Visual_GetAnimationEmbed();
    // A playing seat has no fixed place to move to, so the path is left empty and the avatar
    // follows the seat at each simulation step.
    if (seatEmbed && seatEmbed->Animation_IsPlaying())
    {
        message.Message_SetText(CHUNK_PATH, Text());
        message.Message_SetInt(CHUNK_STATE, STATE_RIDE_SEAT);
    }
    else
    {
        message.Message_SetInt(CHUNK_STATE, STATE_MOVE_ONTO_SEAT);
        // A path onto a still seat is sent only while the room data names the own user as holder.
        if (info.occupancy != OCCUPANCY_OWN)
        {
            m_Approaching = 1;
            return false;
        }
        Text path;
        SGS_Visual* visual = Behavior_GetVisual();
        if (visual && visual->Body_WriteMoveText(info.placement, kSeatMoveDuration, 0, path))
            message.Message_SetText(CHUNK_PATH, path);
    }
    const auto* data = dynamic_cast<SGS_VisualData*>(seat->Visual_GetDataNode());
    // Object id and seat number are what UserSlot_FindMessageSeat and UserSlot_FollowSeat use to
    // find the seat from the message.
    message.Message_SetInt(CHUNK_OBJECT, data ? data->VisualData_GetId() : -1);
    message.Message_SetInt(CHUNK_SLOT, m_SeatNumber);
    Behavior_Request(message, 0);
    return true;
}

// Chooses in a fixed order: a requested animation, then the seat's own list, then the plain sit
// animation.
int32_t SGS_UserSlot::UserSlot_AddSeatAnimations(const SeatInfo& info, Message& message)
{
    if (m_SlotFlags & SLOT_FLAG_REQUESTED_ANIMATION)
    {
        // The flag is used up by one message, so the next one returns to the seat's own
        // animations.
        m_SlotFlags &= ~SLOT_FLAG_REQUESTED_ANIMATION;
        message.Message_SetAnimation(m_RequestedAnimation, CHUNK_ANIMATION, true);
        // A requested animation that ends needs something to continue with, so sitting is added as
        // the lasting one.
        if (!Behavior_IsLastingAnimation(m_RequestedAnimation))
            message.Message_SetAnimation(m_SitAnimation, CHUNK_LASTING_ANIMATION, false);
        return 0;
    }
    if (UserSlot_AddSlotAnimations(info, message) == 0) return 0;
    return message.Message_SetAnimation(m_SitAnimation, CHUNK_ANIMATION, true) ? 0 : 1;
}

// Picks an animation from the seat's list for the user's gender and returns 0 when the message has
// what it needs, or 1 to let the caller fall back to sitting.
int32_t SGS_UserSlot::UserSlot_AddSlotAnimations(const SeatInfo& info, Message& message)
{
    // A handler left from an earlier message would take the avatar off the seat when that
    // animation passes, although a new one was chosen.
    m_SlotHandlers[HANDLER_ANIMATION_PASSED].Handler_DisconnectAll();
    EMB_Animation* embed = Behavior_FindAnimationEmbed();
    SGS_User* user = Behavior_GetUser();
    if (!info.slot || !embed || !user || !user->User_GetVisualData()) return 1;
    const int32_t gender = user->User_GetGender();
    if (gender < -1 || gender > 1) return 1;
    // Gender 1 uses the female list, 0 the male one and -1 the common one.
    const SGA_Slots::TextList& list = gender == 1   ? info.slot->m_FemaleAnimations
                                      : gender == 0 ? info.slot->m_MaleAnimations
                                                    : info.slot->m_CommonAnimations;
    if (list.empty()) return 1;

    // From the animation the avatar plays now when the seat lists it, else from the list's first.
    const Text current = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Name;
    Text first;
    Text follow;
    if (UserSlot_SeatListsAnimation(current))
    {
        first =
            info.slot->Slot_GetNextAnimation(current, SGA_Slots::NEXT_LOOPED | SGA_Slots::NEXT_NOT_LOOPED);
        // Without a next animation in the list the current one is played again.
        if (first.StringMemory_IsEmpty()) first = current;
        if (!first.StringMemory_IsEmpty() && !SlotIsLooped(first))
            follow = info.slot->Slot_GetNextAnimation(current, SGA_Slots::NEXT_LOOPED);
    }
    else
    {
        first = list.front();
        // If the list starts with "sit-a", it plays once and a "looped-" animation is looked for
        // to follow it; if it starts with "looped-sit", that one is enough.
        if (!SlotIsLooped(first)) follow = info.slot->Slot_GetNextAnimation(first, SGA_Slots::NEXT_LOOPED);
    }
    if (!first.StringMemory_IsEmpty())
    {
        if (SlotIsLooped(first))
            return message.Message_SetAnimation(SlotSeatAnimation(first), CHUNK_ANIMATION, true) ? 0 : 1;
        message.Message_SetAnimation(SlotSeatAnimation(first), CHUNK_ANIMATION, true);
        if (!follow.StringMemory_IsEmpty())
            return message.Message_SetAnimation(SlotSeatAnimation(follow), CHUNK_LASTING_ANIMATION, true) ? 0
                                                                                                          : 1;
    }
    // Nothing repeats after it: the seat ends when the animation has passed.
    if (EMB_Animation* own = Behavior_GetAnimationEmbed(1))
        EVS_Connect(own->AnimationPassed, own, this, m_SlotHandlers[HANDLER_ANIMATION_PASSED],
                    &SGS_UserSlot::OnSeatAnimationPassedImplementation);
    // Reached when the chosen animation plays once with no looped one behind it, or when there was
    // no name to play.
    return 0;
}

void SGS_UserSlot::OnSeatAnimationPassedImplementation(const EVS_RecordT<const Animation*>& record)
{
    const Animation* passed = record.Arg<0>();
    // Other animations can pass on the same embed, such as the stand animation. Only one that the
    // seat lists and that doesn't repeat ends the sitting.
    if (!passed || !UserSlot_SeatListsAnimation(passed->m_Name) || SlotIsLooped(passed->m_Name)) return;
    m_SlotHandlers[HANDLER_ANIMATION_PASSED].Handler_DisconnectAll();
    UserSlot_ReturnToIdle();
}

// ---- messages and riding ----

int32_t SGS_UserSlot::Behavior_OnMessage()
{
    // Each new message ends the following of the previous seat; STATE_RIDE_SEAT below connects it
    // again.
    m_SlotHandlers[HANDLER_FOLLOW].Handler_DisconnectAll();
    // The walking behaviour looks at the message first, and a 1 from it means that nothing is left
    // to do here.
    if (SGS_UserWalk::Behavior_OnMessage()) return 1;
    const Message::Chunk* state = Behavior_GetMessage().Message_GetChunk(CHUNK_STATE);
    if (!state || state->m_Type != Message::Chunk::TYPE_INT) return 0;
    if (state->m_Int == STATE_MOVE_ONTO_SEAT)
    {
        // The motion now belongs to the seat message, so the handler of an earlier walk is removed
        // before the new motion is applied.
        UserWalk_DisconnectMotionHandler(nullptr);
        Behavior_ApplyMessageMotion(0);
        Behavior_PlayMessageAnimation();
        return 1;
    }
    if (state->m_Int != STATE_RIDE_SEAT) return 0;
    UserWalk_DisconnectMotionHandler(nullptr);
    // The own avatar keeps the seat from UserSlot_SitDown; for other users it is known only from
    // the message.
    if (!Behavior_IsOwnAvatar()) m_SeatVisual.Reference_Assign(UserSlot_FindMessageSeat());
    if (m_SeatVisual.Get()) Behavior_PlayMessageAnimation();
    // Connected even if the seat wasn't found, because UserSlot_FollowSeat keeps looking for it
    // and then starts the animation.
    if (SGS_Scene* scene = Behavior_GetScene())
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_SlotHandlers[HANDLER_FOLLOW],
                    &SGS_UserSlot::OnSceneCallsPerSimulationImplementation);
    return 1;
}

void SGS_UserSlot::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    UserSlot_FollowSeat(Behavior_GetScene());
}

void SGS_UserSlot::UserSlot_FollowSeat(SGS_Scene* scene)
{
    if (!scene) return;
    if (!m_SeatVisual.Get())
    {
        // While the seat is missing, the scene is searched about once a second instead of at every
        // step.
        if (!scene->Scene_HasPeriodElapsed(1.0f, 0.0f)) return;
        m_SeatVisual.Reference_Assign(UserSlot_FindMessageSeat());
        if (!m_SeatVisual.Get()) return;
        Behavior_PlayMessageAnimation();
    }
    const Message& message = Behavior_GetMessage();
    // The seat number comes from the message, since m_SeatNumber is set only where
    // UserSlot_SitDown ran.
    const Message::Chunk* slot = message.Message_GetChunk(CHUNK_SLOT);
    SeatInfo info;
    if (!slot || slot->m_Type != Message::Chunk::TYPE_INT ||
        !UserSlot_GetSeatInfo(m_SeatVisual.Get(), slot->m_Int, info) || !info.slot)
        return;
    // The time to reach the seat shrinks with the message's age: a new message gives the full
    // kFollowDuration, and from that age on it is 0 and the avatar stays directly on the seat.
    const float duration = std::clamp(kFollowDuration - message.Message_GetAge(this), 0.0f, kFollowDuration);
    SGS_Visual* visual = Behavior_GetVisual();
    Text text;
    if (visual && visual->Body_WriteMoveText(info.placement, duration, 0, text))
        visual->Body_ApplyMovementText(text, 0.0f);
}

// ---- animation requests ----

int32_t SGS_UserSlot::Behavior_CheckAnimation(const Animation& animation)
{
    // Of the results, 1 lets Behavior_PlayAnimation go on, 2 is handed back by it unchanged, and 0
    // makes it return 1.
    if (animation.m_Mode == Animation::MODE_NONE) return 0;
    if (animation.Animation_MatchesFilter(Animation::MATCH_PAIR) || !SlotIsNamed(animation) ||
        animation.m_Name.StringMemory_IsEmpty())
        return 1;
    // A name that is neither a sit animation nor in the seat's list gives 2, whether or not the
    // seat is locked.
    if (!animation.Animation_MatchesFilter(Animation::MATCH_SIT) &&
        !UserSlot_SeatListsAnimation(animation.m_Name))
        return 2;
    return UserSlot_IsLocked() ? 1 : 0;
}

int32_t SGS_UserSlot::Behavior_PlayAnimation(const Animation& animation, int32_t, int32_t)
{
    const int32_t check = Behavior_CheckAnimation(animation);
    if (check == 2) return 2;
    if (check != 1) return 1;
    // A named animation is kept for the next seat message. Anything else accepted removes an
    // earlier request, so the seat's own choice plays.
    if (SlotIsNamed(animation) && !animation.m_Name.StringMemory_IsEmpty())
    {
        m_RequestedAnimation = animation;
        m_SlotFlags |= SLOT_FLAG_REQUESTED_ANIMATION;
    }
    else
    {
        m_SlotFlags &= ~SLOT_FLAG_REQUESTED_ANIMATION;
    }
    // Without the lock nothing is sent, and the flag waits for the message that follows the lock
    // event.
    UserSlot_SendSeatMessage();
    return 0;
}

// ---- start and stop ----

void SGS_UserSlot::Behavior_Start()
{
    SGS_UserWalk::Behavior_Start();
    // A request that was never sent must not play at the next seat.
    m_SlotFlags &= ~SLOT_FLAG_REQUESTED_ANIMATION;
    m_Approaching = 1;
}

void SGS_UserSlot::Behavior_Stop()
{
    if (Behavior_IsOwnAvatar())
    {
        // Only the own avatar holds a lock. The key is passed on before it is cleared below, and
        // UserSlot_OnLockChanged lets a derived station react as well.
        UserSlot_Unlock(m_SeatKey);
        UserSlot_OnLockChanged(0);
        m_SeatKey = Text();
        m_SeatVisual.Reference_Assign(nullptr);
        m_SeatNumber = -1;
    }
    // Outside the test above because avatars of other users also have a handler, the one that
    // follows the seat.
    UserSlot_DisconnectAll();
    SGS_UserWalk::Behavior_Stop();
}

// The check shared by stations, where filter selects the station's own animations. A quiz
// animation checked with MATCH_QUIZ gives 1 on a locked seat and 0 before; a different named one
// gives 0 when locked and 2 when not.
int32_t SGS_UserSlot::UserSlot_CheckStationAnimation(const Animation& animation, uint32_t filter, bool locked)
{
    if (animation.m_Mode == Animation::MODE_NONE) return 0;
    if (animation.Animation_MatchesFilter(Animation::MATCH_PAIR) ||
        animation.m_Type.m_Value != Animation::Type::NONE || animation.m_Name.StringMemory_IsEmpty())
        return 1;
    const bool own = animation.Animation_MatchesFilter(filter);
    if (locked) return own ? 1 : 0;
    return own ? 0 : 2;
}

bool SGS_UserSlot::UserSlot_KeepRequestedAnimation(const Animation& animation, Animation& kept,
                                                   AnimationLock& requested)
{
    // The request is stored twice, as a copy for the behaviour and in the animation lock; the
    // result tells whether there was a name to keep.
    if (animation.m_Type.m_Value == Animation::Type::NONE && !animation.m_Name.StringMemory_IsEmpty())
    {
        kept = animation;
        requested.AnimationLock_Assign(animation);
        return true;
    }
    // Without a name both places are emptied, so an earlier request can't be played again.
    kept = Animation();
    requested.m_Animation = Animation();
    requested.AnimationLock_SetAssetName(Text());
    return false;
}

bool SGS_UserSlot::UserSlot_GetOwnPoke(int32_t pokeId, const char* kind, Text& name) const
{
    SGS_RoomSession* room = Behavior_GetRoomConnection();
    const SGS_UserData* own = UserSlot_GetOwnUser();
    int32_t receiver = -1;
    if (!room || !own || !room->RoomSession_GetPoke(pokeId, name, receiver)) return false;
    // The poke must be addressed to the own user and hold the kind in its name, in upper or lower
    // case. With kind "poke-quiz", "poke-quiz-answer-wrong" is accepted; name may be filled even
    // when the result is false.
    return receiver == own->UserData_GetId() && name.StringMemory_ContainsCharsNoCase(kind, 0);
}
