// The main menu window; for now its class record, which the applet placement holds.
#pragma once

#include "windows/sgs_menu.h"

class SGS_Tarvo : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_Tarvo)

public:
    SGS_Tarvo();
    ~SGS_Tarvo() override;
};
