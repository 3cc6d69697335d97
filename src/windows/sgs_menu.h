// The base of the scene windows. Drawing, layers and input come with the windows' own classes.
// Main thread only.
#pragma once

#include "scene/sgs_member.h"

class SGS_Menu : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_Menu)

public:
    SGS_Menu();
    ~SGS_Menu() override;

    // Windows are never edited.
    int32_t Member_IsEditable() const override { return 0; }
};
