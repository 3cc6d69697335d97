// A plain scene window with no behaviour of its own beyond the window base: made by name from
// data, it keeps every answer of SGS_Menu. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

class SGS_Finder : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_Finder)

public:
    SGS_Finder();
    ~SGS_Finder() override;
};
