// The UI window node: a group that scene windows draw through their menus. Its menu colour is the
// node's colour. Showing, hiding and the window's own drawing come with the window's full
// behaviour; until then a window collects and draws nothing for its menu. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "render/scene/ren_menu.h"
#include "ui/usi_node_group.h"

class USI_Node_Window : public USI_Node_Group, public REN_MenuWindow
{
    RTTI_DECLARE_CLASS(USI_Node_Window)
    RTI_DECLARE_CLASS(USI_Node_Window)

public:
    USI_Node_Window();
    ~USI_Node_Window() override;

    // The node as a window when its class is a window's or derives from it, else null.
    static USI_Node_Window* DynamicCast(USI_Node* node);

    const char16_t* GetClassName() const override { return u"Window"; }
    // VisitWindow, then the group's chain.
    int32_t Accept(USI_Visitor& visitor) override;

    void MenuWindow_Render(int32_t, int32_t, MODE, std::vector<REN_WindowQuad>*) override {}
    MAT_Vector4 MenuWindow_GetColor() const override;
    void MenuWindow_SetColor(const MAT_Vector4& colour) override;
};
