// The data of a user. Only the id lives here until the user data comes whole. Main thread only.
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
};
