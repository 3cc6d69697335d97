// A scene member with a place in the world. Its coordinate systems and dynamics come with the body's
// own classes. Main thread only.
#pragma once

#include "scene/sgs_member.h"

class SGS_Body : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_Body)

public:
    SGS_Body();
    ~SGS_Body() override;
};
