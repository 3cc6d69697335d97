// The avatar: a visual that shows one user. Its start, faces, slots and behaviours come with the
// avatar's own classes. Main thread only.
#pragma once

#include "scene/avatar/sgs_visual.h"

class SGS_User : public SGS_Visual
{
    RTTI_DECLARE_CLASS(SGS_User)

public:
    SGS_User();
    ~SGS_User() override;

    // The user's data node (null until the avatar starts).
    DAB_Node* User_GetDataNode() const { return m_UserData.Get(); }
    void User_SetDataNode(DAB_Node* node) { m_UserData.Reference_Assign(node); }
    // The user's id as the user data gives it (-1 until known).
    int32_t User_GetUserId() const { return m_UserId; }
    void User_SetUserId(int32_t id) { m_UserId = id; }
    // The avatar's own flags (0x8: its parts count fully towards the loading progress).
    uint32_t User_GetUserFlags() const { return m_UserFlags; }
    void User_SetUserFlags(uint32_t flags) { m_UserFlags = flags; }

private:
    RTTI_Reference<DAB_Node> m_UserData;
    int32_t m_UserId = -1;
    uint32_t m_UserFlags = 0;
};
