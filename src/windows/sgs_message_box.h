// A message box of the scene windows: started with its box type (25 is a room's access warning),
// it reports the chosen button through Selected. Its layout comes with the windows' own layouts.
// Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct Selected;
} // namespace EVS_Tag

class SGS_MessageBox : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_MessageBox)

public:
    using Text = MOS_StringT<24, 1>;

    static constexpr int32_t kTypeAccessWarning = 25;

    SGS_MessageBox();
    ~SGS_MessageBox() override;

    // The box's layout name, its screen position (none: centred), the modal flag, the box type and
    // the node it speaks for (none).
    void MessageBox_Start(const Text& box, const MAT_Vector2* position, int32_t modal, int32_t type,
                          RTTI_Node* owner);

    // The chosen button (0 the first).
    EVS_Event1<int32_t, SGS_MessageBox, EVS_Tag::Selected> Selected;

    Text m_Box;
    int32_t m_Modal = 0;
    int32_t m_Type = 0;
    RTTI_Reference<RTTI_Node> m_Owner;
};
