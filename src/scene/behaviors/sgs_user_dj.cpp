/*
 * Runs the seat of a DJ station: static checks decide whether the own user may take an item, and
 * the behaviour turns lock, poke, tick and animation events into seat messages. The poke, tick and
 * animation events meet in UserDJ_SetDJAnimation, which stores the entry to play, refreshes the
 * active flag from the room's DJ battle and decides whether a message is due.
 * UserSlot_AddSeatAnimations writes that state into the message as a posture plus an optional
 * animation, then clears the entry. The animation tables and the list of left stations are shared
 * by all instances.
 */
#include "scene/behaviors/sgs_user_dj.h"

#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_tutorial_reports.h"

#include <array>

RTTI_DEFINE_CLASS(SGS_UserDJ, "SGS_UserDJ", SGS_UserSlot)

namespace
{
// The node flag of an avatar that sends DJ station messages.
constexpr uint32_t kDJNodeFlag = 0x4;

using DJTable = std::array<SGS_Behavior::AnimationLock, 4>;

DJTable& DJGetTable(int32_t female)
{
    static DJTable tables[2];
    return tables[female ? 1 : 0];
}

// Fills the entries in the order DJ_PASSIVE, DJ_ACTIVE, DJ_VOTE, because they are later indexed by
// those values. The fourth entry, DJ_REQUESTED, is left alone here and is handed to
// StationSeat_TakeRequest instead.
void DJBuildTables()
{
    const struct
    {
        const char16_t* male;
        const char16_t* female;
        int32_t mode;
        int32_t order;
    } entries[3] = {{u"dj-passive-ma-000", u"dj-passive-fa-000", EMB_AnimationRequest::MODE_LOOP, 2},
                    {u"dj-active-ma-000", u"dj-active-fa-000", EMB_AnimationRequest::MODE_LOOP, 2},
                    {u"dj-vote-ma-000", u"dj-vote-fa-000", EMB_AnimationRequest::MODE_ONCE, 1}};
    for (int32_t female = 0; female < 2; ++female)
    {
        DJTable& table = DJGetTable(female);
        // The tables outlive the instances, so a named passive entry tells later constructors that
        // this table is already filled.
        if (!table[0].m_Animation.m_Name.StringMemory_IsEmpty()) continue;
        for (int32_t i = 0; i < 3; ++i)
            table[size_t(i)].AnimationLock_Assign(EMB_AnimationRequest::Animation_ByName(
                SGS_Behavior::Text(female ? entries[i].female : entries[i].male), entries[i].mode,
                entries[i].order, 0, 1.0f, SGS_User::kAnimationTime, SGS_User::kAnimationBlend,
                SGS_Behavior::Text()));
    }
}

// The meta's "djSeat" section; false without item, readable meta or section.
bool DJReadMeta(SGS_VisualItem* object, SGS_StationMeta& meta, const char* where)
{
    return object && meta.StationMeta_ReadSection(object->VisualItem_GetMeta(), u"djSeat", u"djseat", where);
}
} // namespace

SGS_UserDJ::SGS_UserDJ() : SGS_StationSeat(UserDJ_GetDepartures())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    DJBuildTables();
}

SGS_UserDJ::~SGS_UserDJ()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Behavior::AnimationLock* SGS_UserDJ::UserDJ_GetAnimationTable(int32_t gender)
{
    // Callers pass -1 when there is no user, which selects the male table like every value other
    // than 1.
    return DJGetTable(gender == 1 ? 1 : 0).data();
}

SGS_StationDepartures& SGS_UserDJ::UserDJ_GetDepartures()
{
    static SGS_StationDepartures departures;
    return departures;
}

bool SGS_UserDJ::UserDJ_IsDeparted(int32_t stationId)
{
    return UserDJ_GetDepartures().Departures_Contains(stationId, SGS_StationDepartures::Departures_Now());
}

// ---- static checks ----

int32_t SGS_UserDJ::UserDJ_CheckSeat(SGS_VisualItem* object, SGS_Scene* scene, float time)
{
    // The general station check comes first, and its refusal wins over the DJ rules. The code
    // below uses the item without a null test, so it depends on this early return.
    const int32_t check = SGS_StationCheck::StationCheck_Template(
        object, UserDJ_GetDepartures(), u"djSeat", u"djseat", "SGS_UserDJ::UserDJ_CheckSeat()");
    if (check != CHECK_ALLOWED) return check;

    SGS_StationMeta meta;
    if (meta.StationMeta_Read(object->VisualItem_GetMeta()) != SGS_StationMeta::READ_OK) return CHECK_ALLOWED;
    const JSN_Section* section = meta.StationMeta_GetSection(u"djSeat");
    if (!section) return CHECK_NO_DATA;

    const SGS_UserData* own = SGS_StationUser::StationUser_GetOwn(scene);
    const int32_t ownId = own ? own->UserData_GetId() : -1;
    // The access rules apply to unranked stations, and a missing "ranked" counts as unranked. The
    // level and limit rules further down hold for ranked stations too.
    if (SGS_StationMeta::StationMeta_GetInt(section, u"ranked", 0) == 0)
    {
        bool hasAccess = false;
        const int32_t access = SGS_StationMeta::StationMeta_GetInt(section, u"access", 0, &hasAccess);
        const int32_t ownerId = object->VisualItem_GetOwnerId();
        // The owner and holders of kAccessPermission skip the access rules. Without an own user
        // ownId is -1.
        if (hasAccess && ownerId != ownId &&
            !(SGS_StationUser::StationUser_GetPermissions(scene) & kAccessPermission))
        {
            // Access 1 admits the owner's buddies, and without a presence view nobody can be shown
            // to be one, so the seat is refused. Access 2 refuses everyone who got this far; other
            // values admit.
            if (access == 1)
            {
                SGS_PresenceView* view = SGS_PresenceView::Role_Get();
                if (!view || view->PresenceView_GetBuddyStatus(ownerId) != 1) return CHECK_ACCESS;
            }
            else if (access == 2)
            {
                return CHECK_ACCESS;
            }
        }
    }
    const int32_t level = SGS_StationMeta::StationMeta_GetInt(section, u"level", 0);
    // A missing own user counts as level 0. With "level" 5, a user of level 4 is refused and one
    // of level 5 passes; a value below 1 sets no minimum.
    if (level >= 1 && (own ? own->UserData_GetLevel() : 0) < level) return CHECK_LEVEL;
    const float limit = object->VisualItem_GetLimitReachedTime();
    // A time of 0 means no limit to wait for. With a limit reached at 100, the seat is refused
    // while time is below 160 and free again from 160 on, so time must come from the same clock as
    // the stored value.
    if (limit > 0.0f && time < limit + kLimitSeconds) return CHECK_LIMIT;
    return CHECK_ALLOWED;
}

int32_t SGS_UserDJ::UserDJ_GetAccessPermission(SGS_VisualItem* object)
{
    SGS_StationMeta meta;
    if (!DJReadMeta(object, meta, "SGS_UserDJ::UserDJ_GetAccessPermission()")) return 3;
    const int32_t access =
        SGS_StationMeta::StationMeta_GetInt(meta.StationMeta_GetReadSection(), u"access", 0);
    return access == 1 || access == 2 ? access : 0;
}

bool SGS_UserDJ::UserDJ_GetMinMaxLevel(SGS_VisualItem* object, int32_t& level, int32_t& maxLevel)
{
    return SGS_StationMeta::StationMeta_ReadPair(object, u"djSeat", u"djseat",
                                                 "SGS_UserDJ::UserDJ_GetMinMaxLevel()", u"level", level,
                                                 u"maxlevel", maxLevel);
}

int32_t SGS_UserDJ::UserDJ_GetRankedState(SGS_VisualItem* object)
{
    SGS_StationMeta meta;
    if (!DJReadMeta(object, meta, "SGS_UserDJ::UserDJ_GetRankedState()")) return 2;
    bool present = false;
    const int32_t ranked =
        SGS_StationMeta::StationMeta_GetInt(meta.StationMeta_GetReadSection(), u"ranked", 0, &present);
    // The presence flag separates a missing "ranked" (2, unknown) from an explicit 0 (1, not
    // ranked).
    if (!present) return 2;
    return ranked > 0 ? 0 : 1;
}

bool SGS_UserDJ::UserDJ_GetSongLength(SGS_VisualItem* object, int32_t& duration, int32_t& vipDuration)
{
    return SGS_StationMeta::StationMeta_ReadPair(object, u"djSeat", u"djseat",
                                                 "SGS_UserDJ::UserDJ_GetSongLength()", u"songDurationMax",
                                                 duration, u"songDurationMaxVip", vipDuration);
}

bool SGS_UserDJ::UserDJ_GetSongLimits(SGS_VisualItem* object, int32_t& songs, int32_t& vipSongs)
{
    return SGS_StationMeta::StationMeta_ReadPair(object, u"djSeat", u"djseat",
                                                 "SGS_UserDJ::UserDJ_GetSongLimits()", u"maxSongs", songs,
                                                 u"maxSongsVip", vipSongs);
}

// ---- behaviour ----

void SGS_UserDJ::UserDJ_TellTutorial(int32_t locked)
{
    if (SGS_TutorialReports* tutorial = SGS_TutorialReports::Role_Get())
        tutorial->TutorialReports_DJStationLocked(locked);
}

int32_t SGS_UserDJ::UserDJ_SitDown(SGS_Visual* seat, const MAT_Vector3& point)
{
    return StationSeat_SitDown(seat, point);
}

void SGS_UserDJ::UserDJ_Depart(int32_t record)
{
    UserDJ_TellTutorial(0);
    // Both flags go, so a later lock starts with a fresh grant and the active state is worked out
    // again from the battle.
    m_DJFlags &= ~(DJ_FLAG_LOCK_GRANTED | DJ_FLAG_ACTIVE);
    StationSeat_Depart(record);
}

// Stores the entry and refreshes the active flag before any message is sent, since
// UserSlot_AddSeatAnimations reads both. DJ_NONE therefore serves as a poll: it sends nothing
// unless the active state flipped or a lock grant is still unanswered.
void SGS_UserDJ::UserDJ_SetDJAnimation(int32_t entry)
{
    m_DJAnimation = entry;
    // The lookup is repeated while the reference is empty, so a battle that appears after the user
    // sat down is still found by a later call.
    if (!m_DJBattle.Get())
        if (SGS_Scene* scene = Behavior_GetScene())
            m_DJBattle.Reference_Assign(scene->FindMember<SGS_DJBattle>(MOS_StringTemp(u"0")));
    const uint32_t wasActive = m_DJFlags & DJ_FLAG_ACTIVE;
    SGS_DJBattle* battle = m_DJBattle.Get();
    if (battle && MOS_StringTemp(battle->DJBattle_GetDJName()).StringTemp_IsEqual(MOS_StringTemp(m_OwnName)))
        m_DJFlags |= DJ_FLAG_ACTIVE;
    else
        m_DJFlags &= ~DJ_FLAG_ACTIVE;
    // The first call after a lock grant sends unconditionally, even for DJ_NONE with an unchanged
    // active state; otherwise the passive posture would not be announced. Clearing the flag makes
    // this happen once per grant.
    if (m_DJFlags & DJ_FLAG_LOCK_GRANTED)
    {
        m_DJFlags &= ~DJ_FLAG_LOCK_GRANTED;
        UserSlot_SendSeatMessage();
        return;
    }
    if (entry == DJ_NONE && (m_DJFlags & DJ_FLAG_ACTIVE) == wasActive) return;
    UserSlot_SendSeatMessage();
}

void SGS_UserDJ::OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    Text name;
    if (UserSlot_GetOwnPoke(record.Arg<0>(), "poke-dj", name)) UserDJ_SetDJAnimation(DJ_VOTE);
}

void SGS_UserDJ::OnSecondImplementation(const EVS_RecordT<>&)
{
    // Picks up a change of the battle's DJ: when the name becomes the own one, the flag flips and
    // one message goes out, and the following ticks stay silent.
    UserDJ_SetDJAnimation(DJ_NONE);
}

void SGS_UserDJ::UserSlot_OnLockChanged(int32_t locked)
{
    if (!locked)
    {
        SGS_UserSlot::UserSlot_OnLockChanged(0);
        return;
    }
    UserDJ_TellTutorial(1);
    m_DJAnimation = DJ_NONE;
    // Assigns rather than adds, so an active flag from an earlier lock is dropped too. The seat
    // message is not sent here but by the next UserDJ_SetDJAnimation.
    m_DJFlags = DJ_FLAG_LOCK_GRANTED;
    StationSeat_ConnectHandlers();
}

int32_t SGS_UserDJ::UserSlot_AddSeatAnimations(const SeatInfo&, Message& message)
{
    if (SGS_Visual* visual = Behavior_GetVisual()) visual->m_NodeFlags |= kDJNodeFlag;
    SGS_User* user = Behavior_GetUser();
    const AnimationLock* table = UserDJ_GetAnimationTable(user ? user->User_GetGender() : -1);
    const Animation& posture = table[(m_DJFlags & DJ_FLAG_ACTIVE) ? DJ_ACTIVE : DJ_PASSIVE].m_Animation;
    // A requested animation comes from m_RequestedAnimation, not from the table. The clamp keeps
    // any other entry inside the four table slots.
    const Animation* play = m_DJAnimation == DJ_NONE ? nullptr
                            : m_DJAnimation == DJ_REQUESTED
                                ? &m_RequestedAnimation
                                : &table[size_t(std::clamp(m_DJAnimation, 0, 3))].m_Animation;
    StationSeat_SetAnimations(message, posture, play);
    // The entry is used up by one message. Without this, a vote would be played again when a later
    // change of the active state sends the next message.
    m_DJAnimation = DJ_NONE;
    return 0;
}

int32_t SGS_UserDJ::Behavior_CheckAnimation(const Animation& animation)
{
    return UserSlot_CheckStationAnimation(animation, Animation::MATCH_DJ, UserSlot_IsLocked());
}

int32_t SGS_UserDJ::Behavior_PlayAnimation(const Animation& animation, int32_t, int32_t)
{
    SGS_User* user = Behavior_GetUser();
    bool named = false;
    const int32_t taken = StationSeat_TakeRequest(
        animation, UserDJ_GetAnimationTable(user ? user->User_GetGender() : -1)[DJ_REQUESTED], named);
    // An accepted request without a name becomes DJ_NONE, so it causes no message by itself. A
    // nonzero result is passed back and leaves the station state untouched.
    if (taken == 0) UserDJ_SetDJAnimation(named ? DJ_REQUESTED : DJ_NONE);
    return taken;
}

void SGS_UserDJ::Behavior_Start()
{
    UserDJ_Depart(0);
    // The name is stored before the base start, so it is ready for the comparison with the
    // battle's DJ name. It is read once per start.
    if (const SGS_UserData* own = UserSlot_GetOwnUser()) m_OwnName = own->UserData_GetName();
    SGS_UserSlot::Behavior_Start();
}

void SGS_UserDJ::Behavior_Stop()
{
    // Other users' avatars skip the departure, because the departure list holds the stations the
    // own user left.
    if (Behavior_IsOwnAvatar()) UserDJ_Depart(1);
    SGS_UserSlot::Behavior_Stop();
}
