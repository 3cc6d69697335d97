// The UI window node as far as scene windows draw through it: the node's colour and its render
// operation (collect the rectangles it draws, or draw). The node tree comes with the UI toolkit;
// until then a window collects and draws nothing. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "render/scene/ren_menu.h"

class USI_Node_Window : public REN_MenuWindow
{
public:
    void MenuWindow_Render(int32_t, int32_t, MODE, std::vector<REN_WindowQuad>*) override {}
    MAT_Vector4 MenuWindow_GetColor() const override { return m_Color; }
    void MenuWindow_SetColor(const MAT_Vector4& colour) override { m_Color = colour; }

    // Red, green, blue, alpha.
    MAT_Vector4 m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
};
