/*
 * Shows a tutorial tip with pages of text and keeps its arrow on a target: a visual, a menu's node
 * or rectangle, or a point of a scene. The PointAt methods store the target, work out a screen
 * rectangle and pass it to TutorialMenu_PlaceAt, which tries the eight arrow sides and moves the
 * menu. TutorialMenu_Update repeats this from the stored target, so the tip follows what moves.
 * TutorialMenu_Layout comes first, since the other methods look up their nodes in the started
 * layout; where a node isn't of the type they need, they skip that part.
 */
#include "windows/notifications/tutorial/sgs_tutorial_menu.h"

#include "base/mat_coordinate_system.h"
#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_render_area.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_visitors.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "scene/sgs_web_pages.h"
#include "ui/usi_device.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <climits>
#include <cmath>

RTTI_DEFINE_CLASS(SGS_TutorialMenu, "SGS_TutorialMenu", SGS_Menu)

namespace
{
constexpr float kTutorialMenuFade = 0.2f;
// Leaves an earned goal on view before the fade begins.
constexpr float kTutorialMenuGoalDelay = 1.5f;
// A side whose shift is this long or longer is not taken; if no side does better, the arrow code
// asked for remains the choice.
constexpr int64_t kTutorialMenuNoFit = 200000000; // the squared length of (10000, 10000)

// The codes tried for each arrow code, best first.
constexpr int32_t kTutorialMenuOrder[8][8] = {
    {0, 1, 3, 2, 6, 7, 4, 5}, {1, 0, 3, 2, 7, 6, 5, 4}, {2, 3, 0, 1, 4, 6, 5, 7}, {3, 2, 0, 1, 6, 4, 7, 5},
    {4, 5, 6, 7, 0, 1, 3, 2}, {5, 4, 7, 6, 1, 0, 2, 3}, {6, 7, 4, 5, 0, 1, 3, 2}, {7, 6, 5, 4, 1, 0, 3, 2},
};

// The spot on the target that the arrow touches. For {100, 50, 200, 90} code 0 gives the middle of
// the right edge, (200, 70), and code 4 the upper right corner, (200, 50).
PIG_Point TutorialMenuAnchor(int32_t code, const PIG_Rectangle& r)
{
    const int32_t midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    switch (code)
    {
    case 0: return {r.right, midY};
    case 1: return {r.left, midY};
    case 2: return {midX, r.top};
    case 3: return {midX, r.bottom};
    case 4: return {r.right, r.top};
    case 5: return {r.left, r.top};
    case 6: return {r.right, r.bottom};
    default: return {r.left, r.bottom};
    }
}

// The end of the arrow around the menu's background, whose corner is (bx, by). It lies on the side
// opposite to the anchor, so the menu ends up beside the target and not over it. With the corner
// at (0, 0) and a size of 200 by 100, code 0 gives (-28, 50) and code 2 gives (132, 124).
MAT_Vector2 TutorialMenuArrowPoint(int32_t code, float bx, float by, float w, float h)
{
    switch (code)
    {
    case 0: return {bx - 28.0f, by + h / 2.0f};
    case 1: return {bx + w + 28.0f, by + h / 2.0f};
    case 2: return {bx + w / 2.0f + 32.0f, by + h + 24.0f};
    case 3: return {bx + w / 2.0f + 32.0f, by - 16.0f};
    case 4: return {bx - 6.0f, by + h};
    case 5: return {bx + w + 22.0f, by + h};
    case 6: return {bx - 6.0f, by - 12.0f};
    default: return {bx + w + 22.0f, by + 4.0f};
    }
}

template <class T> T* TutorialMenuCast(USI_Node* node)
{
    // Null for a node of another type, so a layout that uses one under the expected name loses
    // just that feature.
    return RTTI_IsKindOf(node, T::GetStaticClass()) ? static_cast<T*>(node) : nullptr;
}

void TutorialMenuEnable(USI_Node* node, int32_t on)
{
    if (auto* button = TutorialMenuCast<USI_Node_Button>(node))
    {
        if (on)
            button->Enable();
        else
            button->Disable();
    }
}

void TutorialMenuShowText(USI_Node* node, const MOS_StringT<24, 1>& text)
{
    auto* shown = TutorialMenuCast<USI_Node_Text>(node);
    if (!shown) return;
    shown->Text = text;
    // The resources were built for the old text, so they are made again for the new one to show.
    shown->ReleaseResources();
    shown->CreateResources(1);
}
} // namespace

void SGS_TutorialMenu_SetTouchedOption(int32_t value)
{
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (auto* touched = options ? options->FindNode<DAB_S32>(u"tutorialtouched") : nullptr)
        touched->S32_SetValue(value, 0);
}

SGS_TutorialMenu::MovingAverage::MovingAverage()
{
    for (MAT_Vector2& sample : m_Samples) sample = {0.0f, 0.0f};
}

void SGS_TutorialMenu::MovingAverage::Push(const MAT_Vector2& sample)
{
    // The counter picks the slots in turn, so a new sample replaces the oldest.
    m_Samples[m_Counter % kSamples] = sample;
    ++m_Counter;
    // Summed afresh, so rounding errors don't pile up. The mean divides by the full ring even at
    // first, when the slots not yet filled still hold zeros.
    m_Sum = {0.0f, 0.0f};
    for (const MAT_Vector2& each : m_Samples) m_Sum = {m_Sum.x + each.x, m_Sum.y + each.y};
    m_Mean = {m_Sum.x / float(kSamples), m_Sum.y / float(kSamples)};
}

SGS_TutorialMenu::SGS_TutorialMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialMenu::~SGS_TutorialMenu()
{
    m_TouchedHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_TutorialMenu::Menu_GetDensityScale(float& scale)
{
    scale = USI_Device::ScaleByScreenDpi(1.0f);
    return 1;
}

int32_t SGS_TutorialMenu::TutorialMenu_HasSceneTarget() const
{
    return m_TargetScene.Get() ? 1 : 0;
}

SGS_Menu::Text SGS_TutorialMenu::TutorialMenu_GetLayoutName()
{
    const auto* usi = FindNode<DAB_String>(u"usi");
    if (!usi) return Text();
    // Index 2 of the "usi" value names the layout for variant 1, index 0 the one for variant 0.
    return usi->String_GetValue(m_Variant ? 2 : 0);
}

void SGS_TutorialMenu::TutorialMenu_Layout(int32_t variant)
{
    // Set before the menu starts, as TutorialMenu_GetLayoutName chooses by it.
    m_Variant = variant ? 1 : 0;
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    // Without both groups the layout isn't set up further, and touches aren't followed.
    if (!TutorialMenuCast<USI_Node_Group>(Menu_FindNode(u"Area"))) return;
    if (!TutorialMenuCast<USI_Node_Group>(Menu_FindNode(u"PosHints"))) return;
    // Both buttons begin disabled; TutorialMenu_ShowOkButton enables the second when a step wants
    // it.
    TutorialMenuEnable(Menu_FindNode(u"CloseButton"), 0);
    TutorialMenuEnable(Menu_FindNode(u"OkButton"), 0);
    if (auto* arrows = TutorialMenuCast<USI_Node_Switch>(Menu_FindNode(u"ArrowSwitch")))
        for (int32_t i = 0; i < arrows->GetNumOfChildren(); ++i)
            if (USI_Node* child = arrows->GetChild(i)) child->SetMarked(0);
    EVS_Connect(MemberTouched, this, this, m_TouchedHandler, &SGS_TutorialMenu::TutorialMenu_OnMemberTouched);
}

void SGS_TutorialMenu::TutorialMenu_SetPages(const CON_Array1D<Text>& pages)
{
    // An empty list leaves the present pages and the goal window as they are.
    if (pages.Array_GetCount() == 0) return;
    Menu_ShowWindow(u"GoalWindow", 0);
    m_Pages.Array_Clear();
    for (const Text& page : pages) m_Pages.Array_Append(page);
    m_Page = 0;
    TutorialMenuShowText(Menu_FindNode(u"HelpText"), m_Pages[0]);
    TutorialMenu_UpdatePageButtons();
}

int32_t SGS_TutorialMenu::TutorialMenu_ShowPage(int32_t page)
{
    if (page < 0 || page >= m_Pages.Array_GetCount()) return 0;
    TutorialMenuShowText(Menu_FindNode(u"HelpText"), m_Pages[page]);
    // TutorialMenu_UpdatePageButtons reads m_Page, so the shown page is put there for the call and
    // the old one restored afterwards. The caller moves m_Page itself when 1 is returned.
    const int32_t kept = m_Page;
    m_Page = page;
    TutorialMenu_UpdatePageButtons();
    m_Page = kept;
    return 1;
}

void SGS_TutorialMenu::TutorialMenu_UpdatePageButtons()
{
    USI_Node* previous = Menu_FindNode(u"PrevButton");
    if (!previous) return;
    // With three pages, page 0 enables just Next, page 1 both and page 2 just Prev; with a single
    // page both are off.
    TutorialMenuEnable(previous, m_Page >= 1 ? 1 : 0);
    TutorialMenuEnable(Menu_FindNode(u"NextButton"), m_Page < m_Pages.Array_GetCount() - 1 ? 1 : 0);
}

void SGS_TutorialMenu::TutorialMenu_ShowOkButton(int32_t on)
{
    TutorialMenuEnable(Menu_FindNode(u"OkButton"), on);
}

void SGS_TutorialMenu::TutorialMenu_SetArrow(int32_t code)
{
    auto* arrows = TutorialMenuCast<USI_Node_Switch>(Menu_FindNode(u"ArrowSwitch"));
    if (!arrows) return;
    // The arrows are children 1 to 8, so code 3 selects child 4; child 0 is the one
    // TutorialMenu_Finish selects. Codes outside -1 to 7 change nothing.
    if (code >= 0 && code <= 7)
        arrows->SetActiveChild(code + 1);
    else if (code == -1)
        arrows->SetActiveChild(255);
}

void SGS_TutorialMenu::TutorialMenu_Finish(int32_t earned)
{
    if (auto* arrows = TutorialMenuCast<USI_Node_Switch>(Menu_FindNode(u"ArrowSwitch")))
    {
        arrows->SetActiveChild(0);
        if (earned && Menu_FindNode(u"GoalWindow"))
        {
            Menu_ShowWindow(u"GoalWindow", 1);
            Menu_Hide(kTutorialMenuFade, kTutorialMenuGoalDelay);
            return;
        }
    }
    // An earned step waits here as well, though there is no goal window to show; an unearned one
    // fades without delay.
    Menu_Hide(kTutorialMenuFade, earned ? kTutorialMenuGoalDelay : 0.0f);
}

int32_t SGS_TutorialMenu::TutorialMenu_OnButton(USI_NotificationEvent& event)
{
    auto* button = TutorialMenuCast<USI_Node_Button>(event.source);
    if (!button || !MOS_StringTemp(event.name).StringTemp_EqualsChars("ButtonReleased")) return 0;
    // The button's action names it, else its node name.
    const MOS_StringTemp name = button->Action.StringMemory_GetLength() > 0 ? MOS_StringTemp(button->Action)
                                                                           : MOS_StringTemp(button->m_Name);
    if (name.StringTemp_EqualsChars("Skip"))
        Menu_Hide(kTutorialMenuFade, 0.0f);
    else if (name.StringTemp_EqualsChars("Prev"))
    {
        // On the first page the call returns 0 and m_Page stays, so it can't leave the range.
        if (TutorialMenu_ShowPage(m_Page - 1)) --m_Page;
        TutorialMenu_UpdatePageButtons();
    }
    else if (name.StringTemp_EqualsChars("Next"))
    {
        if (TutorialMenu_ShowPage(m_Page + 1)) ++m_Page;
        TutorialMenu_UpdatePageButtons();
    }
    else if (name.StringTemp_EqualsChars("OK") && OkClicked.Event_GetHandlerCount() > 0)
        OkClicked.Event_Fire();
    // The answer is 0 in each case, also for a button acted on above.
    return 0;
}

void SGS_TutorialMenu::TutorialMenu_OnMemberTouched(const EVS_RecordT<STATE_TRANSITION>& record)
{
    if (record.Arg<0>() == ST_ENTERED)
    {
        SGS_TutorialMenu_SetTouchedOption(1);
        Menu_ShowWindow(u"ToolTipWindow", 1);
    }
    else if (record.Arg<0>() == ST_LEFT)
    {
        // The heading shows only while the tip is touched.
        Menu_ShowWindow(u"ToolTipWindow", 0);
        // The option stays at 1 for now; TutorialMenu_Update clears it once enough scene time has
        // passed.
        m_TouchReleaseTime = Member_GetSceneTime();
    }
}

void SGS_TutorialMenu::TutorialMenu_Update(float time, float tickLength)
{
    if (SGS_Scene* scene = Member_GetScene()) scene->Scene_MarkUserActivity();
    // A touch that ended at 20.0 clears the option in the first update later than 21.0. Afterwards
    // kNoTouchRelease marks that no release is pending.
    if (Member_GetSceneTime() > m_TouchReleaseTime + 1.0f)
    {
        SGS_TutorialMenu_SetTouchedOption(0);
        m_TouchReleaseTime = kNoTouchRelease;
    }
    // The PointAt methods clear the other kinds of target when they set one, so this order settles
    // no conflict between them.
    if (SGS_Visual* visual = m_TargetVisual.Get())
        TutorialMenu_PointAtVisual(visual);
    else if (SGS_Menu* menu = m_TargetMenu.Get())
    {
        PIG_Rectangle rect;
        // Looked up by name on each update, so a node replaced by another of the same name is
        // still followed. While it isn't found, the menu stays where it is.
        if (m_TargetNodeName.StringMemory_GetLength() > 0)
        {
            USI_Node* parent = m_TargetNodeParent.Get();
            USI_Node* named = parent ? parent->FindNodeByName(MOS_StringTemp(m_TargetNodeName)) : nullptr;
            if (named && Menu_GetNodeScreenRect(named, rect)) TutorialMenu_PointAtMenuRect(menu, rect);
        }
        else if (USI_Node* node = m_TargetNode.Get())
        {
            // Once the node is gone, the last rectangle stored by TutorialMenu_PointAtMenuRect
            // stands in for it below.
            if (Menu_GetNodeScreenRect(node, rect)) TutorialMenu_PointAtMenuRect(menu, rect);
        }
        else
            TutorialMenu_PointAtMenuRect(menu, m_TargetRect);
    }
    else if (SGS_Scene* scene = m_TargetScene.Get())
        TutorialMenu_PointAtScenePoint(scene, m_TargetPoint);
    SGS_Menu::Menu_Update(time, tickLength);
}

int32_t SGS_TutorialMenu::TutorialMenu_GetOrder()
{
    SGS_Menu* target = m_TargetMenu.Get();
    // One less than the target menu's layer, such as 11 for 12; 40 when the target is no menu.
    return target ? target->Menu_GetLayer() - 1 : 40;
}

void SGS_TutorialMenu::TutorialMenuClearTargets()
{
    m_TargetVisual.Reference_Assign(nullptr);
    m_TargetMenu.Reference_Assign(nullptr);
    m_TargetScene.Reference_Assign(nullptr);
    m_TargetNodeParent.Reference_Assign(nullptr);
    m_TargetNodeName = Text();
    m_TargetNode.Reference_Assign(nullptr);
}

int32_t SGS_TutorialMenu::TutorialMenu_PointAtMenuNode(SGS_Menu* menu, USI_Node* node)
{
    TutorialMenuClearTargets();
    // The target is kept even if its node has no screen rectangle yet: the call returns 0 and
    // later updates try again.
    m_TargetMenu.Reference_Assign(menu);
    m_TargetNode.Reference_Assign(node);
    PIG_Rectangle rect;
    return Menu_GetNodeScreenRect(node, rect) ? TutorialMenu_PointAtMenuRect(menu, rect) : 0;
}

int32_t SGS_TutorialMenu::TutorialMenu_PointAtNamedNode(SGS_Menu* menu, USI_Node* parent, const MOS_StringTemp& name)
{
    TutorialMenuClearTargets();
    m_TargetMenu.Reference_Assign(menu);
    m_TargetNodeParent.Reference_Assign(parent);
    m_TargetNodeName = Text(name);
    USI_Node* named = parent ? parent->FindNodeByName(name) : nullptr;
    PIG_Rectangle rect;
    return named && Menu_GetNodeScreenRect(named, rect) ? TutorialMenu_PointAtMenuRect(menu, rect) : 0;
}

int32_t SGS_TutorialMenu::TutorialMenu_PointAtMenuRect(SGS_Menu* menu, const PIG_Rectangle& rect)
{
    // The node references are left alone here: TutorialMenu_Update passes a node's rectangle
    // through this method and must find the node again next time.
    m_TargetMenu.Reference_Assign(menu);
    m_TargetRect = rect;
    m_TargetVisual.Reference_Assign(nullptr);
    m_TargetScene.Reference_Assign(nullptr);
    SGS_Menu* target = m_TargetMenu.Get();
    if (!target || !target->Member_GetScene()) return 0;
    TutorialMenu_PlaceAt(rect);
    return 1;
}

PIG_Point SGS_TutorialMenu::TutorialMenuSceneOrigin(SGS_Scene* scene) const
{
    // The scene's origin on the screen in pixels, from which a visual's render area is placed too
    // (the scene's placement area holds pixels around that origin, not shares of the canvas).
    if (!scene) return {0, 0};
    const MAT_Vector2 origin = scene->Scene_GetOrigin();
    return {int32_t(origin.x), int32_t(origin.y)};
}

int32_t SGS_TutorialMenu::TutorialMenu_PointAtScenePoint(SGS_Scene* scene, const PIG_Point& point)
{
    TutorialMenuClearTargets();
    m_TargetScene.Reference_Assign(scene);
    m_TargetPoint = point;
    const PIG_Point origin = TutorialMenuSceneOrigin(scene);
    const PIG_Point at{point.x + origin.x, point.y + origin.y};
    // A rectangle without size, so all eight sides share one anchor. Point (30, 40) with the
    // scene's origin at (100, 10) gives (130, 50).
    TutorialMenu_PlaceAt(PIG_Rectangle{at.x, at.y, at.x, at.y});
    return 1;
}

PIG_Rectangle SGS_TutorialMenu::TutorialMenu_SmoothBox(const PIG_Rectangle& box)
{
    const int32_t x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
    const auto squared = [](int32_t x, int32_t y, const MAT_Vector2& mean)
    {
        const double dx = double(x) - double(mean.x), dy = double(y) - double(mean.y);
        return dx * dx + dy * dy;
    };
    const double d1 = squared(x0, y0, m_Corner0.m_Mean), d2 = squared(x1, y1, m_Corner1.m_Mean);
    // The larger move decides for both corners, so their rings advance together. The cap keeps the
    // conversion to an integer in range.
    const int32_t m = int32_t(std::min(std::max(d1, d2), double(INT32_MAX)));
    // Beyond a ring's worth of pushes every sample is the new corner already.
    const int32_t pushes = m >= 200 ? std::min(m / 100 - 1, MovingAverage::kSamples + 1) : 0;
    // A move of 14 pixels (196 squared) pushes nothing, so small jitter leaves the arrow still.
    // One of 20 pixels (400) pushes 3 samples, and a far jump fills the ring and arrives at once.
    for (int32_t i = 0; i < pushes; ++i)
    {
        m_Corner0.Push({float(x0), float(y0)});
        m_Corner1.Push({float(x1), float(y1)});
    }
    const int32_t a0 = int32_t(m_Corner0.m_Mean.x), b0 = int32_t(m_Corner0.m_Mean.y);
    const int32_t a1 = int32_t(m_Corner1.m_Mean.x), b1 = int32_t(m_Corner1.m_Mean.y);
    // Width and height are cut to 80% and 95%, measured from the upper left: means of (100, 50)
    // and (200, 150) give {100, 50, 180, 145}.
    return {a0, b0, a0 + int32_t(0.8 * double(a1 - a0)), b0 + int32_t(0.95 * double(b1 - b0))};
}

int32_t SGS_TutorialMenu::TutorialMenu_PointAtVisual(SGS_Visual* visual)
{
    TutorialMenuClearTargets();
    m_TargetVisual.Reference_Assign(visual);
    SGS_Visual* target = m_TargetVisual.Get();
    if (!target) return 0;
    SGS_VisualVisitors::DetermineRenderArea united;
    SGS_VisualGraph::VisualGraph_Walk(target->Visual_GetGraph(), united, 1);
    const REN_RenderArea& box = united.DetermineRenderArea_GetArea();
    // An inverted box means that the walk found no area. The visual stays the target, so a later
    // update can still succeed.
    if (box.m_Rect[2] < box.m_Rect[0] || box.m_Rect[3] < box.m_Rect[1]) return 0;
    // Far-off corners are clamped so that no integer overflows.
    const auto corner = [](float v) { return int32_t(std::clamp(v, -1.0e9f, 1.0e9f)); };
    const PIG_Rectangle corners{corner(box.m_Rect[0]), corner(box.m_Rect[1]), corner(box.m_Rect[2]),
                                corner(box.m_Rect[3])};
    // Smoothed before the origin is added, so the arrow follows a moved scene at once and just the
    // visual's own movement is damped.
    PIG_Rectangle rect = TutorialMenu_SmoothBox(corners);
    // A visual's render area is relative to its scene's origin on the screen.
    SGS_Scene* scene = target->Member_GetScene();
    const MAT_Vector2 at = scene ? scene->Scene_GetOrigin() : MAT_Vector2{0.0f, 0.0f};
    const PIG_Point origin{int32_t(at.x), int32_t(at.y)};
    rect.left += origin.x;
    rect.right += origin.x;
    rect.top += origin.y;
    rect.bottom += origin.y;
    m_TargetRect = rect;
    TutorialMenu_PlaceAt(rect);
    return 1;
}

void SGS_TutorialMenu::TutorialMenuMoveTo(const PIG_Point& point)
{
    Menu_SetPosition(MAT_Vector2{float(point.x), float(point.y)}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
}

void SGS_TutorialMenu::TutorialMenu_PlaceAt(const PIG_Rectangle& r)
{
    // A menu that is hidden or on its way out is not moved, so it fades where it stood.
    if (Menu_IsHidden()) return;
    if (const INT_ShowHide* fade = Member_FindShowHide())
        if (fade->ShowHide_GetState() == INT_ShowHide::HIDING || fade->ShowHide_GetState() == INT_ShowHide::HIDDEN)
            return;
    USI_Node* back = TutorialMenuCast<USI_Node_Bitmap>(Menu_FindNode(u"ToolTipBack"));
    MAT_Vector2 corner{0.0f, 0.0f}, size{0.0f, 0.0f};
    if (!back || !back->GetExtent(corner, size)) return;
    if (m_ArrowCode == -1)
    {
        TutorialMenu_SetArrow(-1);
        // Code -1 has no side: the menu's position becomes the target's middle, (150, 70) for
        // {100, 50, 200, 90}.
        TutorialMenuMoveTo({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return;
    }
    if (m_ArrowCode < 0 || m_ArrowCode > 7) return;
    // The arrow points on screen with the window at (0, 0): relative to the window's root, whose
    // position (and show animation) is left out.
    MAT_CoordinateSystem transform, rootInverse;
    back->GetWorldTransform(transform);
    if (USI_Node_Window* root = Menu_GetWindow()) root->GetInverseWorldTransform(rootInverse);
    MAT_Vector2 points[8];
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int32_t code = 0; code < 8; ++code)
    {
        // The bounds of all eight arrow points stand for the menu's size in the fit test, which
        // leaves room for an arrow on whichever side is chosen.
        const MAT_Vector2 local = TutorialMenuArrowPoint(code, corner.x, corner.y, size.x, size.y);
        const MAT_Vector3 world = rootInverse.CoordinateSystem_Transform(
            transform.CoordinateSystem_Transform(MAT_Vector3{local.x, local.y, 0.0f}));
        points[code] = {world.x, world.y};
        minX = code ? std::min(minX, world.x) : world.x;
        minY = code ? std::min(minY, world.y) : world.y;
        maxX = code ? std::max(maxX, world.x) : world.x;
        maxY = code ? std::max(maxY, world.y) : world.y;
    }
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    // Rounded up, so a pixel partly under the panel counts as covered.
    const int32_t panelRight = pages ? int32_t(std::ceil(pages->WebPages_GetOpenPanelRightEdge())) : 0;
    int32_t best = m_ArrowCode;
    int64_t bestLength = kTutorialMenuNoFit;
    // Each row of the table begins with its own code, so the side asked for is tried first.
    for (int32_t code : kTutorialMenuOrder[m_ArrowCode])
    {
        const PIG_Point anchor = TutorialMenuAnchor(code, r);
        // The move that brings this arrow point onto its anchor: from (-28, 50) to (200, 70) it is
        // (228, 20).
        const float dx = float(anchor.x) - points[code].x, dy = float(anchor.y) - points[code].y;
        const PIG_Rectangle box{int32_t(minX + dx), int32_t(minY + dy), int32_t(maxX + dx), int32_t(maxY + dy)};
        PIG_Point shift = screen ? screen->Screen_GetOffsetToFitCanvas(anchor, 0, box, PIG_Point{0, 0})
                                 : PIG_Point{0, 0};
        // An open panel docked at the left edge takes its part of the canvas: a side that would
        // reach under it does not fit.
        if (box.left + shift.x < panelRight) shift.x += panelRight - (box.left + shift.x);
        // The first side that needs no shift ends the search, even if a later one would fit too.
        if (shift.x == 0 && shift.y == 0)
        {
            best = code;
            break;
        }
        // Worked out in 64 bits, as a shift of 50000 squares to more than an int32_t holds. On a
        // tie the earlier side stays.
        const int64_t length = int64_t(shift.x) * shift.x + int64_t(shift.y) * shift.y;
        if (length < bestLength)
        {
            bestLength = length;
            best = code;
        }
    }
    // The shift served just to compare the sides: the menu is placed without it, so the arrow
    // stays on the target even where no side fits fully. m_ArrowCode is unchanged, so the next
    // call starts again from the side asked for.
    const PIG_Point anchor = TutorialMenuAnchor(best, r);
    TutorialMenuMoveTo({int32_t(float(anchor.x) - points[best].x), int32_t(float(anchor.y) - points[best].y)});
    TutorialMenu_SetArrow(best);
}
