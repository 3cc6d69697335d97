// The speech bubble of a tutorial step: help pages with Prev and Next, OK for information hints,
// Skip, a goal window for an earned step, and an arrow at the step's target (a visual, a node or
// rectangle of another window, or a point of a scene). Every frame it places itself beside its
// target on the first side, in the order its arrow code prefers, where it fits on a canvas, and
// smooths the box of a moving visual. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class SGS_Visual;
class SGS_Scene;
class USI_Node;

namespace EVS_Tag
{
struct TutorialSkipped;
struct OkClicked;
} // namespace EVS_Tag

class SGS_TutorialMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_TutorialMenu)

public:
    // A ring of 32 points whose mean steadies a moving corner.
    struct MovingAverage
    {
        static constexpr int32_t kSamples = 32;
        MovingAverage();
        void Push(const MAT_Vector2& sample);

        MAT_Vector2 m_Samples[kSamples];
        MAT_Vector2 m_Sum{0.0f, 0.0f};
        MAT_Vector2 m_Mean{0.0f, 0.0f};
        int32_t m_Counter = kSamples;
    };

    static constexpr float kNoTouchRelease = 1.7014117e38f;

    SGS_TutorialMenu();
    ~SGS_TutorialMenu() override;

    int32_t Member_IsTouchable() const override { return 1; }
    int32_t Member_IsHoverable() const override { return 0; }
    int32_t Member_IsPickable() const override { return 0; }
    int32_t Member_IsSelectable() const override { return 1; }
    int32_t Member_IsMarked() const override { return 0; }
    // 1.0 by the screen density; 1.
    int32_t Menu_GetDensityScale(float& scale) override;

    // Input passes through and the menu is not dragged exactly while it points at a scene point.
    int32_t Member_IsDraggable() const override { return TutorialMenu_HasSceneTarget(); }
    int32_t Member_IsEditable() const override { return TutorialMenu_HasSceneTarget(); }
    int32_t TutorialMenu_HasSceneTarget() const;

    void Menu_Update(float time, float tickLength) override { TutorialMenu_Update(time, tickLength); }
    int32_t Menu_GetLayer() override { return TutorialMenu_GetOrder(); }
    Text Menu_GetLayoutFile() override { return TutorialMenu_GetLayoutName(); }
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override { return TutorialMenu_OnButton(event); }

    void TutorialMenu_Update(float time, float tickLength);
    int32_t TutorialMenu_GetOrder();
    // Row 0 of "usi", row 2 for the variant; empty without it.
    Text TutorialMenu_GetLayoutName();
    int32_t TutorialMenu_OnButton(USI_NotificationEvent& event);

    // ---- filling ----
    void TutorialMenu_Layout(int32_t variant);
    void TutorialMenu_SetArrowCode(int32_t code) { m_ArrowCode = code; }
    int32_t TutorialMenu_GetArrowCode() const { return m_ArrowCode; }
    void TutorialMenu_SetPages(const CON_Array1D<Text>& pages);
    void TutorialMenu_ShowOkButton(int32_t on);

    // ---- pointing; 1 when placed ----
    int32_t TutorialMenu_PointAtVisual(SGS_Visual* visual);
    int32_t TutorialMenu_PointAtMenuNode(SGS_Menu* menu, USI_Node* node);
    int32_t TutorialMenu_PointAtNamedNode(SGS_Menu* menu, USI_Node* parent, const MOS_StringTemp& name);
    int32_t TutorialMenu_PointAtMenuRect(SGS_Menu* menu, const PIG_Rectangle& rect);
    int32_t TutorialMenu_PointAtScenePoint(SGS_Scene* scene, const PIG_Point& point);
    // x0, y0, x1, y1 in screen pixels.
    void TutorialMenu_PlaceAt(const PIG_Rectangle& rect);
    // A visual's box steadied: the corners' averages follow only a move of about 14 pixels or
    // more; the target is the first 0.8 of the width and 0.95 of the height.
    PIG_Rectangle TutorialMenu_SmoothBox(const PIG_Rectangle& box);

    // The step's end: the arrow gives way; earned shows the goal window, then fades out.
    void TutorialMenu_Finish(int32_t earned);

    // ---- pages ----
    int32_t TutorialMenu_ShowPage(int32_t page);
    void TutorialMenu_UpdatePageButtons();
    void TutorialMenu_SetArrow(int32_t code);
    int32_t TutorialMenu_GetPage() const { return m_Page; }
    int32_t TutorialMenu_GetPageCount() const { return m_Pages.Array_GetCount(); }
    const PIG_Rectangle& TutorialMenu_GetTargetRect() const { return m_TargetRect; }
    const PIG_Point& TutorialMenu_GetTargetPoint() const { return m_TargetPoint; }
    const MovingAverage& TutorialMenu_GetAverage(int32_t corner) const { return corner ? m_Corner1 : m_Corner0; }
    float TutorialMenu_GetTouchReleaseTime() const { return m_TouchReleaseTime; }

    // Never raised: Skip only hides the window.
    EVS_Event0<SGS_TutorialMenu, EVS_Tag::TutorialSkipped> TutorialSkipped;
    EVS_Event0<SGS_TutorialMenu, EVS_Tag::OkClicked> OkClicked;

    void TutorialMenu_OnMemberTouched(const EVS_RecordT<STATE_TRANSITION>& record);

private:
    void TutorialMenuClearTargets();
    void TutorialMenuMoveTo(const PIG_Point& point);
    PIG_Point TutorialMenuSceneOrigin(SGS_Scene* scene) const;

    EVS_HandlerTemplate<SGS_TutorialMenu> m_TouchedHandler;
    int32_t m_Variant = 0;
    CON_Array1D<Text> m_Pages;
    int32_t m_Page = 0;
    float m_TouchReleaseTime = kNoTouchRelease;
    int32_t m_ArrowCode = 0;
    RTTI_Reference<SGS_Visual> m_TargetVisual;
    RTTI_Reference<SGS_Menu> m_TargetMenu;
    RTTI_Reference<SGS_Scene> m_TargetScene;
    PIG_Point m_TargetPoint{0, 0};
    // Weak, so that a node gone with its layout is never followed.
    RTTI_Reference<USI_Node> m_TargetNodeParent;
    Text m_TargetNodeName;
    RTTI_Reference<USI_Node> m_TargetNode;
    PIG_Rectangle m_TargetRect{0, 0, 1, 1};
    MovingAverage m_Corner0;
    MovingAverage m_Corner1;
};

// Row 0 of the options' "tutorialtouched" when it exists.
void SGS_TutorialMenu_SetTouchedOption(int32_t value);
