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

private:
    RTTI_Reference<DAB_Node> m_UserData;
};
