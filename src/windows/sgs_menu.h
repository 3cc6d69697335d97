// The base of the scene windows: a scene member with a render-side record in its scene's render
// scene, a sort layer and a hit that wins over a visual hit. Drawing and input come with the
// windows' own classes. Main thread only.
#pragma once

#include "picture/pig_bitmap.h"
#include "render/scene/ren_menu.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_window.h"

class USI_Node_Window;

class SGS_Menu : public SGS_Member, public SGS_SceneWindow
{
    RTTI_DECLARE_CLASS(SGS_Menu)

public:
    static constexpr int32_t kLayer = 50;

    SGS_Menu();
    ~SGS_Menu() override;

    // Windows are never edited.
    int32_t Member_IsEditable() const override { return 0; }
    // A window under the pick's point offers itself as the window candidate.
    int32_t Member_Pick(SGS_ScenePick& pick) override;

    // Makes the render-side record in the scene's render scene (once); 1 when there is one.
    int32_t Menu_Start();
    // Starts the window once: its layout (row 0 of "usi", required), the render-side record and
    // the default point (absolute or scene-relative pixels). The window stays hidden; with
    // bringToFront it goes to the front of its layer.
    void Menu_Start(const PIG_Point& defaultPosition, int32_t defaultIsViewportRelative,
                    int32_t takeInputFocus, int32_t bringToFront);
    // Row 0 of the window's "usi" text, else empty.
    virtual MOS_StringT<24, 1> Menu_GetLayoutFile();
    // The layout's root when it is a window (placed at 0, initially visible); null otherwise. A
    // required layout that exists neither as named nor with ".bin" appended is a fatal stop while
    // checks are on.
    static USI_Node_Window* Menu_LoadUSI(const MOS_StringTemp& fileName, int32_t required);
    // The root window of the window's own layout; null before the start or without a layout.
    USI_Node_Window* Menu_GetWindow() const;
    // Shows the window over the duration, with bringToFront at the front of its layer first; 1 when
    // a new show began.
    virtual int32_t Menu_Show(int32_t bringToFront, int32_t takeInputFocus, float duration);
    // To the front of its layer; focusViewport hands the scene's viewport the focus flag first,
    // takeInputFocus gives the window the scene's input focus.
    virtual void Menu_BringToFront(int32_t takeInputFocus, int32_t focusViewport);
    // Places the window at the pixel point (absolute, or relative to the scene's origin).
    virtual void Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative,
                                  float duration, const MAT_Vector2& spare);
    // The placed point in whole pixels: absolute, or with relativeToViewport from the scene's origin.
    void Menu_GetScreenPosition(PIG_Point& out, int32_t relativeToViewport, int32_t current) const;

    // Class properties: a density scale (1 when written), whether the window is a pop-up, the share
    // of width and height kept on screen (percent) and whether layout rectangles bound it.
    virtual int32_t Menu_GetDensityScale(float&) { return 0; }
    virtual int32_t Menu_IsPopup() { return 0; }
    virtual int32_t Menu_GetKeepVisibleWidth() { return 20; }
    virtual int32_t Menu_GetKeepVisibleHeight() { return 20; }
    virtual int32_t Menu_KeepsInsideLayoutArea() { return 1; }
    virtual int32_t Menu_IsViewportRelative() { return 0; }
    // Shows the window over the duration; with arrange and focus the scene's viewport takes the
    // input focus first (the windows are not re-arranged yet). 1.
    int32_t Menu_ArrangeAndShow(int32_t arrange, int32_t focus, float duration);
    // Shows the window at the scene-relative point (kept until the windows lay themselves out).
    void Menu_ShowAt(const MAT_Vector2& position, float duration);
    const MAT_Vector2& Menu_GetShownAt() const { return m_ShownAt; }

    // Places the window again (re-layout, flag, duration); counted until the windows lay themselves
    // out.
    virtual void Menu_MoveTo(int32_t relayout, int32_t flag, float duration);
    int32_t Menu_Hide(float duration, float delay) { return Member_Hide(duration, delay); }
    // The top-left corner of the window's screen area; (0, 0) before it is started.
    MAT_Vector2 Menu_GetScreenPosition() const;
    // The window's state: 0 shown, 1 and 2 while it hides or is hidden.
    int32_t Menu_GetWindowState() const { return m_WindowState; }
    void Menu_SetWindowState(int32_t state) { m_WindowState = state; }
    int32_t Menu_GetMoveCount() const { return m_MoveCount; }

    // 1 when the pointer passes through the window to the scene.
    virtual int32_t Menu_HasNoWindow() { return 0; }
    // The pointer state over the window (0: the scene's own).
    virtual int32_t Menu_GetPointerState() { return 0; }
    // A wheel delta at the canvas point; 1 when the window handled it.
    virtual int32_t Menu_OnMouseWheel(int32_t, const MAT_Vector2&) { return 0; }
    // Whether the window stays in the scene's debug display, and whether it stays above the
    // scene's input.
    virtual int32_t Menu_IsShownInDebugDisplay() { return 0; }
    virtual int32_t Menu_IsInputOverlay() { return 0; }

    SGS_Member* SceneWindow_GetMember() override { return this; }
    REN_Menu* SceneWindow_GetRenderMenu() const override { return m_RenderMenu.Get(); }
    int32_t SceneWindow_GetLayer() override { return kLayer; }
    int32_t SceneWindow_TakesPrecedence() override { return 1; }

protected:
    // 1 when the scene-relative point lies on the window; the record's screen area until the
    // windows draw themselves.
    virtual int32_t Menu_HitTest(const MAT_Vector2& point);

private:
    RTTI_Reference<REN_Menu> m_RenderMenu; // owned by the render scene
    RTTI_Reference<USI_Node_Window> m_Window; // the layout's tree, owned by the UI device
    MAT_Vector2 m_Position{0.0f, 0.0f};       // placed point, absolute or scene-relative pixels
    int32_t m_WindowState = 0;
    int32_t m_MoveCount = 0;
    MAT_Vector2 m_ShownAt{0.0f, 0.0f};
};
