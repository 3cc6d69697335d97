// The data of a user. Only what the visuals and the drops read lives here until the user data
// comes whole: the user id, name, gender, relations, presence state and what gifts check. Main thread only.
#pragma once

#include "data/dab_node.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>

namespace EVS_Tag
{
struct LockedSlot;
struct UnlockedSlot;
struct SlotLockFailed;
} // namespace EVS_Tag

class SGD_User : public DAB_Node, public SGS_UserData
{
    RTTI_DECLARE_CLASS(SGD_User)

public:
    using Text = SGS_UserData::Text;

    SGD_User();
    ~SGD_User() override;

    DAB_Node* UserData_GetNode() override { return this; }
    int32_t UserData_GetId() const override { return m_UserId; }
    int32_t UserData_GetPresenceState() const override { return m_PresenceState; }
    const Text& UserData_GetName() const override { return m_Name; }
    int32_t UserData_GetGender() const override { return m_Gender; }
    int32_t UserData_GetLevel() const override { return m_Level; }
    const Text& UserData_GetSlotLockKey() const override { return m_SlotLockKey; }
    EVS_EventT<>& UserData_GetLockedSlot() override { return LockedSlot; }
    EVS_EventT<>& UserData_GetUnlockedSlot() override { return UnlockedSlot; }
    EVS_EventT<>& UserData_GetSlotLockFailed() override { return SlotLockFailed; }

    // The room server's answers to the own user's seat locks.
    EVS_Event0<SGD_User, EVS_Tag::LockedSlot> LockedSlot;
    EVS_Event0<SGD_User, EVS_Tag::UnlockedSlot> UnlockedSlot;
    EVS_Event0<SGD_User, EVS_Tag::SlotLockFailed> SlotLockFailed;
    int32_t UserData_GetCredits() const override { return m_CreditsQX; }
    int32_t UserData_GetModelNumber() const override { return m_AvatarTemplateId; }
    // The gift checks read "acp" as the give permission and "acg" as the access level.
    int32_t UserData_GetGivePermission() const override { return m_Acp; }
    int32_t UserData_GetAccessLevel() const override { return m_Acg; }

    // -1 until known.
    int32_t m_UserId = -1;
    // -1 until known; 0 offline, 1 or more online, 3 a state in which nothing is sent to the user.
    int32_t m_PresenceState = -1;
    // ---- name, gender and relations ----
    Text m_Name;
    // 0 male, 1 female, -1 until known.
    int32_t m_Gender = -1;
    // The buddy relation of the own user to this one and back (3 ignore).
    int32_t m_Relation = 0;
    int32_t m_ReverseRelation = 0;
    int32_t m_Level = 0;
    // The seat key the user holds (compared exactly); empty when none.
    Text m_SlotLockKey;
    // ---- gifts ----
    // The avatar template the user wears ("atid").
    int32_t m_AvatarTemplateId = -1;
    // The first currency balance ("qx").
    int32_t m_CreditsQX = 0;
    int32_t m_Acg = -1;
    int32_t m_Acp = -1;
};
