// The one tool tip window: it shows the tip that any scene window reports for its widgets, laid
// out to the text below the pointer and inside the screen, and hides it when its owner asks, when
// the application is minimized or when another scene than the owner's gets input. Its layout holds
// the text "ToolTipText" over the frame "ToolTipBackground". Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "windows/sgs_menu.h"

class OS_InputMessage;
class SGS_Scene;

class SGS_ToolTip : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ToolTip)

public:
    using Text = MOS_StringT<24, 1>;

    // Tips never leave the screen: whole-window keep-on-screen share, in percent.
    static constexpr int32_t kKeepVisible = 100;
    // The tip's top edge lies this far below the pointer, and it keeps this margin to the canvas.
    static constexpr int32_t kPointerGap = 20;
    static constexpr int32_t kScreenMargin = 4;
    // The widest text area on a screen of standard density, in pixels.
    static constexpr float kMaximumWidth = 320.0f;
    static constexpr float kFadeDuration = 0.2f;

    SGS_ToolTip();
    ~SGS_ToolTip() override;

    // Neither touched, hovered, picked, selected nor dragged.
    int32_t Member_IsTouchable() const override { return 0; }
    int32_t Member_IsHoverable() const override { return 0; }
    int32_t Member_IsPickable() const override { return 0; }
    int32_t Member_IsSelectable() const override { return 0; }
    int32_t Member_IsDraggable() const override { return 0; }

    int32_t Menu_GetDensityScale(float& scale) override;
    int32_t Menu_IsPopup() override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return kKeepVisible; }
    int32_t Menu_GetKeepVisibleHeight() override { return kKeepVisible; }
    // Kept inside the canvases' pixel rectangles.
    int32_t Menu_KeepsInsideLayoutArea() override { return 0; }

    // Starts the window hidden at (0, 0) and connects it to the interface controller's tips, the
    // application's minimizing and the scene controller's input, where they exist.
    void ToolTip_Start();
    // Lays the current text out and places the tip for a pointer at the anchor (pixels). Nothing
    // without a "ToolTipText" in the layout.
    void ToolTip_Layout(const PIG_Point& anchor);

    DAB_Node* ToolTip_GetOwner() const { return m_Owner.Get(); }
    const Text& ToolTip_GetText() const { return m_Text; }
    // The window's size in pixels after the last layout (even numbers).
    PIG_Point ToolTip_GetSize() const { return PIG_Point{m_Width, m_Height}; }

    void OnShowToolTipImplementation(const EVS_RecordT<DAB_Node*, Text, PIG_Point>& record);
    void OnHideToolTipImplementation(const EVS_RecordT<DAB_Node*>& record);
    void OnApplicationMinimizedImplementation(const EVS_RecordT<>& record);
    void OnUserInputImplementation(const EVS_RecordT<SGS_Scene*, const OS_InputMessage*>& record);

protected:
    // The tip is never picked.
    int32_t Menu_HitTest(SGS_ScenePick&) override { return 0; }

private:
    enum : int32_t
    {
        H_SHOW_TOOL_TIP,
        H_HIDE_TOOL_TIP,
        H_APPLICATION_MINIMIZED,
        H_USER_INPUT,
        H_COUNT,
    };

    void ToolTip_HideAndForget(float duration);

    EVS_HandlerTemplate<SGS_ToolTip> m_Handlers[H_COUNT];
    RTTI_Reference<DAB_Node> m_Owner; // the window whose tip is shown
    Text m_Text;
    int32_t m_Width = 4;
    int32_t m_Height = 4;
    float m_HorizontalMargin = 4.0f; // added to the text width; also the narrowest text
    float m_MaximumWidth;            // the widest text area
    float m_VerticalMargin = 4.0f;
    int32_t m_MarginFromLayoutPending = 1; // the first layout reads both margins from the frame
};
