/*
 * Holds the state of one user and raises events as it changes. A complete record goes through
 * User_Set, a partial one through User_Update, and a copy of another node through User_Assign; all
 * three hand the image address, country and motto to the single setters, which raise the events.
 * Values are stored before their event is fired, so a handler that reads the node finds the new
 * value.
 */
#include "presence/sgd_user.h"

RTTI_DEFINE_CLASS(SGD_User, "SGD_User", DAB_Node)

SGD_User::SGD_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_User::~SGD_User()
{
    // The events are disconnected in the reverse of their declaration order; one added to the
    // class needs its line here too.
    XPCountChanged.Event_DisconnectAll();
    XPLevelChanged.Event_DisconnectAll();
    IgnoreChanged.Event_DisconnectAll();
    SlotLockFailed.Event_DisconnectAll();
    RoomChanged.Event_DisconnectAll();
    UserImageURLChanged.Event_DisconnectAll();
    ChatMessageReceived.Event_DisconnectAll();
    TypingNotificationReceived.Event_DisconnectAll();
    UnlockedSlot.Event_DisconnectAll();
    LockedSlot.Event_DisconnectAll();
    AvatarChanged.Event_DisconnectAll();
    UserMottoChanged.Event_DisconnectAll();
    UserCountryChanged.Event_DisconnectAll();
    CreditsChanged.Event_DisconnectAll();
    PresenceStateChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_User::User_SetPresenceState(int32_t state)
{
    // Repeated reports of the same state end here, so listeners hear only of real changes.
    if (state == m_PresenceState) return;
    m_PresenceState = state;
    PresenceStateChanged.Event_Fire();
}

void SGD_User::User_SetImageURL(const Text& text)
{
    m_ImageURL = text;
    UserImageURLChanged.Event_Fire();
}

void SGD_User::User_SetCountry(const Text& text)
{
    m_Country = text;
    UserCountryChanged.Event_Fire();
}

void SGD_User::User_SetMotto(const Text& text)
{
    m_Motto = text;
    UserMottoChanged.Event_Fire();
}

void SGD_User::User_SetLockedSlot(const Text& slot)
{
    m_SlotLockKey = slot;
    if (!m_SlotLockKey.StringMemory_IsEmpty())
        LockedSlot.Event_Fire();
    else
        UnlockedSlot.Event_Fire();
}

void SGD_User::User_SetPermissionText(const Text& text)
{
    m_PermissionText = text;
    UserMottoChanged.Event_Fire();
}

void SGD_User::User_Set(int32_t userId, const Text& name, int32_t fstate, int32_t tstate, int32_t avatarTemplateId,
                        const Text& imageURL, int32_t acg, int32_t acp, int32_t gender, const Text& country,
                        const Text& motto, int32_t afid, int32_t djLevel, int32_t xpLevel, int32_t xpCount,
                        const Text& displayName)
{
    m_UserId = userId;
    m_Name = name;
    // Needs m_Name stored first, as it is the last fallback. With nothing stored, name "user7" and
    // no display name give "user7"; a later record with name "user8" and still no display name
    // leaves "user7" standing.
    if (!displayName.StringMemory_IsEmpty())
        m_DisplayName = displayName;
    else if (m_DisplayName.StringMemory_IsEmpty())
        m_DisplayName = m_Name;
    // From here numbers are stored as they come: a -1 overwrites the field, whereas User_Update
    // skips it.
    m_Relation = fstate;
    m_ReverseRelation = tstate;
    m_AvatarTemplateId = avatarTemplateId;
    User_SetImageURL(imageURL);
    m_Acg = acg;
    m_Acp = acp;
    m_Gender = gender;
    User_SetCountry(country);
    User_SetMotto(motto);
    m_Afid = afid;
    m_DJLevel = djLevel;
    m_Level = xpLevel;
    XPLevelChanged.Event_Fire();
    m_XPCount = xpCount;
    XPCountChanged.Event_Fire();
}

namespace
{
// Stores a sent number (-1: not sent) that differs; 1 when stored.
bool SgdUserTake(int32_t& field, int32_t value)
{
    // Since -1 is reserved for "not sent", an update can never put a field back to -1. The result
    // tells the caller whether an event is due.
    if (value == -1 || value == field) return false;
    field = value;
    return true;
}

// A sent text (empty: not sent) that differs.
bool SgdUserDiffers(const SGD_User::Text& field, const SGD_User::Text& value)
{
    return !value.StringMemory_IsEmpty() && !(value == field);
}
} // namespace

void SGD_User::User_Update(int32_t avatarId, int32_t avatarTemplateId, const Text& imageURL, int32_t creditsQX,
                           int32_t creditsQZ, int32_t acg, int32_t acp, int32_t gender, const Text& country,
                           const Text& motto, int32_t afid, int32_t djLevel, int32_t xpLevel, int32_t xpCount,
                           const Text& displayName)
{
    if (SgdUserTake(m_AvatarId, avatarId)) AvatarChanged.Event_Fire(m_AvatarId);
    // A changed template id is stored without an event; AvatarChanged follows the avatar id alone.
    SgdUserTake(m_AvatarTemplateId, avatarTemplateId);
    if (SgdUserDiffers(m_ImageURL, imageURL)) User_SetImageURL(imageURL);
    // Each balance raises the shared event by itself. From 50 and 5, an update with 40 and -1
    // fires once and leaves 40 and 5; one with 40 and 3 fires twice.
    if (SgdUserTake(m_CreditsQX, creditsQX)) CreditsChanged.Event_Fire();
    if (SgdUserTake(m_CreditsQZ, creditsQZ)) CreditsChanged.Event_Fire();
    SgdUserTake(m_Acg, acg);
    SgdUserTake(m_Acp, acp);
    SgdUserTake(m_Gender, gender);
    if (SgdUserDiffers(m_Country, country)) User_SetCountry(country);
    // An empty motto is sent: it clears the motto.
    if (!(motto == m_Motto)) User_SetMotto(motto);
    SgdUserTake(m_Afid, afid);
    SgdUserTake(m_DJLevel, djLevel);
    if (SgdUserTake(m_Level, xpLevel)) XPLevelChanged.Event_Fire();
    if (SgdUserTake(m_XPCount, xpCount)) XPCountChanged.Event_Fire();
    if (!displayName.StringMemory_IsEmpty()) m_DisplayName = displayName;
}

void SGD_User::User_Assign(const SGD_User* other)
{
    // Without the test for itself, a self-assignment would change nothing yet still raise the
    // events of the text setters and the XP fields.
    if (!other || other == this) return;
    m_UserId = other->m_UserId;
    m_Name = other->m_Name;
    m_DisplayName = other->m_DisplayName;
    m_AvatarId = other->m_AvatarId;
    m_AvatarTemplateId = other->m_AvatarTemplateId;
    User_SetPresenceState(other->m_PresenceState);
    m_Relation = other->m_Relation;
    m_ReverseRelation = other->m_ReverseRelation;
    User_SetImageURL(other->m_ImageURL);
    // The balances, like the avatar id and the room fields, are copied without raising
    // CreditsChanged, AvatarChanged or RoomChanged.
    m_CreditsQX = other->m_CreditsQX;
    m_CreditsQZ = other->m_CreditsQZ;
    m_RoomId = other->m_RoomId;
    m_RoomName = other->m_RoomName;
    m_Acg = other->m_Acg;
    m_Acp = other->m_Acp;
    m_Gender = other->m_Gender;
    User_SetCountry(other->m_Country);
    User_SetMotto(other->m_Motto);
    m_Afid = other->m_Afid;
    User_SetLockedSlot(other->m_SlotLockKey);
    m_RoomPermissions = other->m_RoomPermissions;
    User_SetPermissionText(other->m_PermissionText);
    // The other flag bits belong to this node and survive the copy. Own flags 0011 and the other's
    // 1100 give 1011: the low bits stay, bit 3 is taken over and the other's bit 2 is dropped.
    m_UserFlags = (m_UserFlags & ~UF_AUTO_TRANSLATE) | (other->m_UserFlags & UF_AUTO_TRANSLATE);
    m_DJLevel = other->m_DJLevel;
    m_Level = other->m_Level;
    XPLevelChanged.Event_Fire();
    m_XPCount = other->m_XPCount;
    XPCountChanged.Event_Fire();
}
