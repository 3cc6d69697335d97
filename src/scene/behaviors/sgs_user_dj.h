// The DJ station: the seat behaviour for items whose template meta has a "djSeat" section. While
// the user holds the seat the avatar shows a passive posture, the active one while the room's DJ
// battle names this user as its DJ, votes when another user sends a DJ poke and plays requested
// "dj-" animations. The static checks read the station's settings from the item's meta texts
// (other users' texts: a text the JSON reader refuses counts as unreadable). A station the own user
// left stays blocked for that user for 60 seconds. Main thread only.
#pragma once

#include "scene/behaviors/sgs_station.h"

#include <cstdint>

class SGS_DJBattle;
class SGS_VisualItem;

class SGS_UserDJ : public SGS_StationSeat
{
    RTTI_DECLARE_CLASS(SGS_UserDJ)

public:
    using StationDeparture = SGS_StationDepartures::Entry;

    // Station check codes.
    enum CHECK : int32_t
    {
        CHECK_NO_STATION = SGS_StationCheck::NO_STATION,
        CHECK_ALLOWED = SGS_StationCheck::ALLOWED,
        CHECK_LEVEL = SGS_StationCheck::LEVEL,
        CHECK_LIMIT = SGS_StationCheck::LIMIT,
        CHECK_DEPARTED = SGS_StationCheck::DEPARTED,
        CHECK_ACCESS = SGS_StationCheck::ACCESS,
        CHECK_NO_DATA = SGS_StationCheck::NO_DATA,
    };
    // Entries of the animation tables; DJ_NONE: nothing new to play.
    enum : int32_t
    {
        DJ_PASSIVE = 0,
        DJ_ACTIVE = 1,
        DJ_VOTE = 2,
        DJ_REQUESTED = 3,
        DJ_NONE = 4,
    };
    enum : uint32_t
    {
        DJ_FLAG_LOCK_GRANTED = 0x1,
        DJ_FLAG_ACTIVE = 0x2,
    };
    // The room permission that lifts the access rules.
    static constexpr int32_t kAccessPermission = 0x80;
    // Seconds a reported song limit blocks the station.
    static constexpr float kLimitSeconds = 60.0f;

    SGS_UserDJ();
    ~SGS_UserDJ() override;

    // ---- static checks (the item may be null) ----
    static int32_t UserDJ_CheckSeat(SGS_VisualItem* object, SGS_Scene* scene, float time);
    // "access" 1 or 2; 0 for other values and when absent; 3 without item, readable meta or section.
    static int32_t UserDJ_GetAccessPermission(SGS_VisualItem* object);
    static bool UserDJ_GetMinMaxLevel(SGS_VisualItem* object, int32_t& level, int32_t& maxLevel);
    // 0 ranked ("ranked" above 0), 1 not ranked, 2 unknown.
    static int32_t UserDJ_GetRankedState(SGS_VisualItem* object);
    static bool UserDJ_GetSongLength(SGS_VisualItem* object, int32_t& duration, int32_t& vipDuration);
    static bool UserDJ_GetSongLimits(SGS_VisualItem* object, int32_t& songs, int32_t& vipSongs);
    static bool UserDJ_IsDeparted(int32_t stationId);
    // The process-wide list of stations the own user left.
    static SGS_StationDepartures& UserDJ_GetDepartures();

    // ---- behaviour ----
    int32_t UserDJ_SitDown(SGS_Visual* seat, const MAT_Vector3& point);
    void UserDJ_SetDJAnimation(int32_t entry);
    void UserDJ_Depart(int32_t record);

    int32_t Behavior_CheckAnimation(const Animation& animation) override;
    int32_t Behavior_PlayAnimation(const Animation& animation, int32_t local, int32_t flag) override;
    void Behavior_Start() override;
    void Behavior_Stop() override;
    void UserSlot_OnLockChanged(int32_t locked) override;
    int32_t UserSlot_AddSeatAnimations(const SeatInfo& info, Message& message) override;

    // The table of the gender (1 female, else the other): entries 0 to 3.
    static AnimationLock* UserDJ_GetAnimationTable(int32_t gender);

    uint32_t UserDJ_GetFlags() const { return m_DJFlags; }
    int32_t UserDJ_GetDJAnimation() const { return m_DJAnimation; }
    const Text& UserDJ_GetOwnName() const { return m_OwnName; }

    void OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record) override;
    void OnSecondImplementation(const EVS_RecordT<>& record) override;

private:
    static void UserDJ_TellTutorial(int32_t locked);

    uint32_t m_DJFlags = 0;
    RTTI_Reference<SGS_DJBattle> m_DJBattle;
    int32_t m_DJAnimation = DJ_NONE;
    Text m_OwnName;
};
