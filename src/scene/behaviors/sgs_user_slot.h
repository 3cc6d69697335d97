// The seat behaviour: puts an avatar on a "seat" slot of a room item. The own avatar picks the
// nearest free seat of the clicked item, walks or turns to it, asks the room server for the seat's
// lock and, once granted, sends a seat message that places the avatar on the seat and plays the
// seat's animations on every client. It leaves the seat when the lock goes, when the item is
// moved, turned or deleted, or when a seat animation that does not repeat has played out. Other
// avatars only follow the messages. The DJ and quiz stations derive from it. Main thread only.
#pragma once

#include "asset/kinds/sga_slots.h"
#include "base/mat_coordinate_system.h"
#include "scene/behaviors/sgs_user_walk.h"

#include <cstdint>
#include <utility>
#include <vector>

class SGS_RoomSession;
class SGS_UserData;
class SGS_Visual;

class SGS_UserSlot : public SGS_UserWalk
{
    RTTI_DECLARE_CLASS(SGS_UserSlot)

public:
    // The seat point lies this far along the seat's Y axis from its origin.
    static constexpr float kSeatPointLift = 0.01f;
    // Closer than this to the seat the avatar moves onto it instead of walking, in this time.
    static constexpr float kNearSeatDistance = 0.275f;
    static constexpr float kNearSeatDuration = 0.25f;
    // The move onto the seat in a seat message, and the longest catch-up of a rider.
    static constexpr float kSeatMoveDuration = 0.4f;
    static constexpr float kFollowDuration = 0.6f;

    enum OCCUPANCY : int32_t
    {
        OCCUPANCY_FREE = 1,
        OCCUPANCY_OWN = 2,
        OCCUPANCY_OTHER = 3,
    };
    // Seat message states beside the walk's 1.
    enum : int32_t
    {
        STATE_MOVE_ONTO_SEAT = 2,
        STATE_RIDE_SEAT = 3,
    };
    enum : uint32_t
    {
        SLOT_FLAG_REQUESTED_ANIMATION = 0x1,
    };

    // One seat of an item, filled by UserSlot_GetSeatInfo.
    struct SeatInfo
    {
        int32_t seatNumber = -1;
        SGA_Slots::Slot* slot = nullptr;
        int32_t occupancy = 0;
        // "i." + the item's data id + "." + the slot's group.
        Text key;
        MAT_CoordinateSystem placement = MAT_CoordinateSystem::GetStaticIdentity();

        MAT_Vector3 SeatInfo_GetSeatPoint() const;
    };
    // Distance and seat number of a seat in reach.
    using Candidate = std::pair<float, int32_t>;

    SGS_UserSlot();
    ~SGS_UserSlot() override;

    int32_t Behavior_CheckAnimation(const Animation& animation) override;
    int32_t Behavior_PlayAnimation(const Animation& animation, int32_t local, int32_t flag) override;
    void Behavior_Start() override;
    int32_t Behavior_OnMessage() override;
    void Behavior_Stop() override;
    void UserWalk_OnMotionCompleted() override;
    bool UserWalk_WatchesPath() override { return m_Approaching != 0; }

    // Base: unlocked clears the seat visual.
    virtual void UserSlot_OnLockChanged(int32_t locked);
    // 0 written, 1 nothing written, 2 nothing written and back to idle.
    virtual int32_t UserSlot_AddSeatAnimations(const SeatInfo& info, Message& message);

    // 1 when the avatar is on its way to the seat or already on it.
    int32_t UserSlot_SitDown(SGS_Visual* seat, const MAT_Vector3& point);
    // With this behaviour's room session and own user.
    bool UserSlot_GetSeatInfo(SGS_Visual* visual, int32_t number, SeatInfo& out) const;
    bool UserSlot_FindNearestSeat(SGS_Visual* visual, const MAT_Vector3& point, int32_t skipTaken,
                                  SeatInfo& out) const;
    // The same with the room session and the own user given (either may be null).
    static bool UserSlot_ReadSeatInfo(SGS_Visual* visual, int32_t number, SGS_RoomSession* room,
                                      const SGS_UserData* own, SeatInfo& out);
    static bool UserSlot_FindNearest(SGS_Visual* visual, const MAT_Vector3& point, int32_t skipTaken,
                                     SGS_RoomSession* room, const SGS_UserData* own, SeatInfo& out);
    // Sorts the candidates by distance with the quicksort every client runs: middle pivot, Hoare
    // partition; the order it leaves among equal distances decides the seat.
    static void UserSlot_SortCandidates(std::vector<Candidate>& candidates);

    bool UserSlot_RequestLock();
    bool UserSlot_SendSeatMessage();
    // 0 written (or waiting for the end of an animation), 1 nothing written.
    int32_t UserSlot_AddSlotAnimations(const SeatInfo& info, Message& message);
    void UserSlot_FollowSeat(SGS_Scene* scene);
    // True while the lock is held.
    bool UserSlot_IsLocked() const;
    // The seat item's id; -1 without seat visual or item.
    int32_t UserSlot_GetSeatObjectId() const;
    // The own user (the room's node of the own user first); null when there is none.
    SGS_UserData* UserSlot_GetOwnUser() const;

    SGS_Visual* UserSlot_GetSeatVisual() const;
    int32_t UserSlot_GetSeatNumber() const { return m_SeatNumber; }
    const Text& UserSlot_GetSeatKey() const { return m_SeatKey; }
    int32_t UserSlot_GetApproaching() const { return m_Approaching; }
    uint32_t UserSlot_GetFlags() const { return m_SlotFlags; }
    const Animation& UserSlot_GetSitAnimation() const { return m_SitAnimation; }

    // ---- handlers ----
    void OnSeatDeletedImplementation(const EVS_RecordT<>& record);
    void OnItemMovedImplementation(const EVS_RecordT<>& record);
    void OnLockedSlotImplementation(const EVS_RecordT<>& record);
    void OnUnlockedSlotImplementation(const EVS_RecordT<>& record);
    void OnSlotLockFailedImplementation(const EVS_RecordT<>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
    void OnSeatAnimationPassedImplementation(const EVS_RecordT<const Animation*>& record);

protected:
    enum : int32_t
    {
        HANDLER_SEAT_DELETED = 0,
        HANDLER_ITEM_POSITION = 1,
        HANDLER_ITEM_ROTATION = 2,
        HANDLER_LOCKED = 3,
        HANDLER_UNLOCKED = 4,
        HANDLER_LOCK_FAILED = 5,
        HANDLER_FOLLOW = 6,
        HANDLER_ANIMATION_PASSED = 7,
        HANDLER_COUNT = 8,
    };

    // A station's answer to a requested animation: pair, typed and unnamed ones it plays; while
    // locked only its own (matching the filter), before the lock those end the seat and others go on.
    static int32_t UserSlot_CheckStationAnimation(const Animation& animation, uint32_t filter, bool locked);
    // Keeps a named animation as the requested one with its asset locked, else clears both; whether
    // it was named.
    static bool UserSlot_KeepRequestedAnimation(const Animation& animation, Animation& kept,
                                                AnimationLock& requested);
    // The poke's name when the room knows the poke, it is addressed to the own user and its name
    // holds the kind (ignoring case).
    bool UserSlot_GetOwnPoke(int32_t pokeId, const char* kind, Text& name) const;

    void UserSlot_DisconnectAll();
    void UserSlot_ReturnToIdle();
    // Releases the key through the room session (nothing for an empty key or without session).
    void UserSlot_Unlock(const Text& key);
    // The seat item's asset lists the animation name (the item's slot table).
    bool UserSlot_SeatListsAnimation(const Text& name) const;
    // The current message's object chunk as the scene's visual member; null when none.
    SGS_Visual* UserSlot_FindMessageSeat() const;

    EVS_HandlerTemplate<SGS_UserSlot> m_SlotHandlers[HANDLER_COUNT];
    RTTI_Reference<SGS_Visual> m_SeatVisual;
    int32_t m_SeatNumber = -1;
    uint32_t m_SlotFlags = 0;
    int32_t m_Approaching = 1;
    Text m_SeatKey;
    Animation m_RequestedAnimation;
    Animation m_SitAnimation;
};
