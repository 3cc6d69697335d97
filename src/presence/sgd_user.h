// The data of a user. Only what the visuals and the floor's drops read lives here until the user
// data comes whole: the user id and the presence state. Main thread only.
#pragma once

#include "data/dab_node.h"

#include <cstdint>

class SGD_User : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGD_User)

public:
    SGD_User();
    ~SGD_User() override;

    // -1 until known.
    int32_t m_UserId = -1;
    // -1 until known; 0 offline, 1 or more online, 3 a state in which nothing is sent to the user.
    int32_t m_PresenceState = -1;
};
