// The data of one user: the signed-in user, a buddy or a user of a room, filled from the presence
// and room servers' user records. Every change that the interface follows raises one of the
// node's events, so windows subscribe to the node instead of to protocol lines. Main thread only.
#pragma once

#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>

namespace EVS_Tag
{
struct PresenceStateChanged;
struct CreditsChanged;
struct UserCountryChanged;
struct UserMottoChanged;
struct AvatarChanged;
struct LockedSlot;
struct UnlockedSlot;
struct TypingNotificationReceived;
struct ChatMessageReceived;
struct UserImageURLChanged;
struct RoomChanged;
struct SlotLockFailed;
struct IgnoreChanged;
struct XPLevelChanged;
struct XPCountChanged;
} // namespace EVS_Tag

class SGD_User : public DAB_Node, public SGS_UserData
{
    RTTI_DECLARE_CLASS(SGD_User)

public:
    using Text = SGS_UserData::Text;

    // Bits of the user flags word, written by the room, the roster, the balloons and the menus.
    enum : uint32_t
    {
        UF_LEADING = 1u << 0,
        UF_OBSERVED = 1u << 1,
        UF_BALLOON_CLICKED = 1u << 2,
        UF_AUTO_TRANSLATE = 1u << 3,
    };

    SGD_User();
    ~SGD_User() override;

    // ---- setters of one value ----
    // Stores and raises PresenceStateChanged only when the state differs.
    void User_SetPresenceState(int32_t state);
    // The text setters store and raise their event on every call.
    void User_SetImageURL(const Text& text);
    void User_SetCountry(const Text& text);
    void User_SetMotto(const Text& text);
    // LockedSlot for a non-empty slot name, UnlockedSlot for an empty one.
    void User_SetLockedSlot(const Text& slot);
    // The room permission text; raises UserMottoChanged.
    void User_SetPermissionText(const Text& text);

    // Fills the node from a complete record; an empty display name keeps a stored one, or takes
    // the name when none is stored. Avatar id, presence, credits, room, locked slot and
    // permissions stay.
    void User_Set(int32_t userId, const Text& name, int32_t fstate, int32_t tstate, int32_t avatarTemplateId,
                  const Text& imageURL, int32_t acg, int32_t acp, int32_t gender, const Text& country,
                  const Text& motto, int32_t afid, int32_t djLevel, int32_t xpLevel, int32_t xpCount,
                  const Text& displayName);
    // Applies a partial record: -1 numbers and empty texts were not sent, but an empty motto
    // clears the motto.
    void User_Update(int32_t avatarId, int32_t avatarTemplateId, const Text& imageURL, int32_t creditsQX,
                     int32_t creditsQZ, int32_t acg, int32_t acp, int32_t gender, const Text& country,
                     const Text& motto, int32_t afid, int32_t djLevel, int32_t xpLevel, int32_t xpCount,
                     const Text& displayName);
    // Copies another user (nothing for itself); of the flags only the translation bit.
    void User_Assign(const SGD_User* other);

    // ---- what the scene layer reads ----
    DAB_Node* UserData_GetNode() override { return this; }
    int32_t UserData_GetId() const override { return m_UserId; }
    int32_t UserData_GetPresenceState() const override { return m_PresenceState; }
    const Text& UserData_GetName() const override { return m_Name; }
    int32_t UserData_GetGender() const override { return m_Gender; }
    int32_t UserData_GetCredits() const override { return m_CreditsQX; }
    int32_t UserData_GetModelNumber() const override { return m_AvatarTemplateId; }
    // "acp" is both the give permission (1 may give) and the access level, compared in order.
    int32_t UserData_GetGivePermission() const override { return m_Acp; }
    int32_t UserData_GetAccessLevel() const override { return m_Acp; }
    int32_t UserData_GetLevel() const override { return m_Level; }
    const Text& UserData_GetSlotLockKey() const override { return m_SlotLockKey; }
    int32_t UserData_GetRole() const override { return m_Acg; }
    EVS_EventT<>& UserData_GetLockedSlot() override { return LockedSlot; }
    EVS_EventT<>& UserData_GetUnlockedSlot() override { return UnlockedSlot; }
    EVS_EventT<>& UserData_GetSlotLockFailed() override { return SlotLockFailed; }

    // ---- events, in their order ----
    EVS_Event0<SGD_User, EVS_Tag::PresenceStateChanged> PresenceStateChanged;
    EVS_Event0<SGD_User, EVS_Tag::CreditsChanged> CreditsChanged;
    EVS_Event0<SGD_User, EVS_Tag::UserCountryChanged> UserCountryChanged;
    EVS_Event0<SGD_User, EVS_Tag::UserMottoChanged> UserMottoChanged;
    // The new avatar id.
    EVS_Event1<int32_t, SGD_User, EVS_Tag::AvatarChanged> AvatarChanged;
    EVS_Event0<SGD_User, EVS_Tag::LockedSlot> LockedSlot;
    EVS_Event0<SGD_User, EVS_Tag::UnlockedSlot> UnlockedSlot;
    // The user id the typing notice was addressed to.
    EVS_Event1<int32_t, SGD_User, EVS_Tag::TypingNotificationReceived> TypingNotificationReceived;
    EVS_Event0<SGD_User, EVS_Tag::ChatMessageReceived> ChatMessageReceived;
    EVS_Event0<SGD_User, EVS_Tag::UserImageURLChanged> UserImageURLChanged;
    EVS_Event0<SGD_User, EVS_Tag::RoomChanged> RoomChanged;
    EVS_Event0<SGD_User, EVS_Tag::SlotLockFailed> SlotLockFailed;
    EVS_Event0<SGD_User, EVS_Tag::IgnoreChanged> IgnoreChanged;
    EVS_Event0<SGD_User, EVS_Tag::XPLevelChanged> XPLevelChanged;
    EVS_Event0<SGD_User, EVS_Tag::XPCountChanged> XPCountChanged;

    // ---- fields, in their order; -1 and empty texts until known ----
    uint32_t m_UserFlags = 0;
    int32_t m_UserId = -1;
    // The login name ("n").
    Text m_Name = Text(u"default");
    Text m_DisplayName;
    int32_t m_AvatarId = -1;
    // The avatar template the user wears ("atid").
    int32_t m_AvatarTemplateId = -1;
    // 0 offline, 1 or more online, 3 a state in which nothing is sent to the user.
    int32_t m_PresenceState = -1;
    // The buddy relation as the own user set it ("fstate", 3 ignore) and as this user set it ("tstate").
    int32_t m_Relation = -1;
    int32_t m_ReverseRelation = -1;
    Text m_ImageURL;
    // The first and second currency balances ("qx", "qz").
    int32_t m_CreditsQX = 0;
    int32_t m_CreditsQZ = 0;
    int32_t m_RoomId = 0;
    Text m_RoomName = Text(u"default");
    // A group code that chat lines carry ("acg").
    int32_t m_Acg = -1;
    // The premium level ("acp").
    int32_t m_Acp = -1;
    // 0 male, 1 female.
    int32_t m_Gender = -1;
    Text m_Country;
    Text m_Motto;
    int32_t m_Afid = -1;
    // The seat slot the user holds in the room (compared exactly); empty when none.
    Text m_SlotLockKey;
    int32_t m_RoomPermissions = 0;
    Text m_PermissionText;
    int32_t m_DJLevel = 0;
    // The XP level ("xpl").
    int32_t m_Level = 0;
    int32_t m_XPCount = 0;
};
