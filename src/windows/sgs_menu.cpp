/*
 * Gives a window loaded from a layout file its life inside a scene: it is placed, scaled, stacked,
 * drawn, fed with input and removed. Menu_Start must run first; it loads and wraps the window,
 * creates the render menu, places it, connects the events and leaves the menu hidden. Scene input
 * is queued by the event handlers and delivered in Menu_Update, while Menu_UpdateRender carries
 * position, scale and colour to the window and the render menu. Position and scale live in
 * channels, whose targets Menu_MoveTo and Menu_ScaleTo set and Menu_ApplyPlacement writes out.
 * Sub-menus hang in a list of their parent, and the group is hidden, raised and lowered together.
 */
#include "windows/sgs_menu.h"

#include "base/geo_box.h"
#include "base/mat_rng_uniform.h"
#include "base/mos_date_time.h"
#include "base/mos_terminate.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_input.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_switches.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_tooltip.h"
#include "ui/usi_node_window.h"
#include "ui/usi_renderer.h"
#include "window/vis_viewport.h"
#include "windows/sgs_cut_paste_menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

RTTI_DEFINE_CLASS(SGS_Menu, "SGS_Menu", SGS_Member)

namespace
{
// Length of the show and hide scaling for a member without an INT_ShowHide.
constexpr float kMenuShowHideFallback = 0.5f;
// Time in which a started menu's scale runs from 0 to 1; unused when the hidden scale is 1.
constexpr float kMenuGrowDuration = 0.2f;
// Most characters of a refused link that go into the warning, so that a long link can't flood the
// log.
constexpr int32_t kMenuLinkLogLength = 64;

// Equal bit patterns, so that any write of a new value counts.
bool SgsMenuSameBits(const MAT_Vector3& a, const MAT_Vector3& b)
{
    // Unlike ==, a NaN here equals the same NaN, so a broken position doesn't count as moved each
    // frame; 0.0 and -0.0 differ, which costs one more collection of the areas.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Float to int without undefined conversions: saturating, NaN as 0.
int32_t SgsMenuTrunc(double value)
{
    // NaN must go first: both range tests below are false for it, and it would reach the cast.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// A whole pixel that went to screen-relative units and back can come back a hair below or above
// itself; within 1/1024 of a whole pixel it counts as that pixel before the truncation.
int32_t SgsMenuTruncPixel(double value)
{
    // 299.9995 lies 0.0005 from 300, less than 1/1024, and gives 300; 299.99 is too far off and
    // truncates to 299. NaN and infinity fail the test and are left to SgsMenuTrunc.
    const double whole = std::nearbyint(value);
    if (std::fabs(value - whole) < 1.0 / 1024.0) value = whole;
    return SgsMenuTrunc(value);
}

// Saturating sum of two whole pixels.
int32_t SgsMenuAdd(int32_t a, int32_t b)
{
    // The sum of two int32 values is exact in a double, so it can be clipped instead of
    // overflowing. This matters while Menu_GetOffsetOrigin has no canvas and answers the largest
    // int: a positive offset added to it stays there.
    return SgsMenuTrunc(double(a) + double(b));
}

// Makes text fit for a log or message: a unit outside printable ASCII becomes one "?", so a
// surrogate pair gives two. The limit counts UTF-16 units.
std::string SgsMenuNarrow(const MOS_StringTemp& text, int32_t limit)
{
    std::string out;
    for (int32_t i = 0; i < text.m_Length && i < limit; ++i)
    {
        const char16_t c = text.m_Text[i];
        out += c >= 0x20 && c < 0x7f ? char(c) : '?';
    }
    return out;
}

bool SgsMenuStartsWith(const MOS_StringTemp& text, const char* prefix, bool noCase)
{
    int32_t i = 0;
    for (; prefix[i]; ++i)
    {
        if (i >= text.m_Length) return false;
        char16_t a = text.m_Text[i];
        char16_t b = char16_t(prefix[i]);
        if (noCase && a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
        if (a != b) return false;
    }
    return true;
}

// Equal in length with A to Z compared without case.
bool SgsMenuSameNoCase(const MOS_StringTemp& a, const char* b)
{
    // With equal lengths a matching prefix is a match of the whole. As in SgsMenuStartsWith, b
    // must be in lower case.
    const int32_t length = int32_t(std::char_traits<char>::length(b));
    return a.m_Length == length && SgsMenuStartsWith(a, b, true);
}

void SgsMenuWarn(const char* method, const std::string& text)
{
    SGS_Menu::GetStaticClass()->Class_Warn(method, text.c_str());
}

[[noreturn]] void SgsMenuStop(const char* method, const char* message, const MOS_StringTemp& name)
{
    // Turns off the checks in Menu_Start and Menu_LoadUSI, so that menu code running during the
    // termination doesn't stop a second time.
    MOS_CheckFlag = 0;
    const std::string text = std::string(message) + SgsMenuNarrow(name, 1 << 20);
    MOS_Terminate(method, text.c_str());
}

DOB_Screen* SgsMenuScreen()
{
    return DOB_Screen::Screen_GetInstance();
}

// Without a screen the size is 16 by 16, so that placement still works out to finite pixels.
MAT_Vector2 SgsMenuScreenSize()
{
    DOB_Screen* screen = SgsMenuScreen();
    const PIG_Point size = screen ? screen->Screen_GetSize() : PIG_Point{16, 16};
    return {float(size.x), float(size.y)};
}

// Without a screen the point comes back unchanged, here and in SgsMenuRelativeToPixel, so that
// going there and back still gives the same point.
MAT_Vector2 SgsMenuPixelToRelative(const MAT_Vector2& p)
{
    DOB_Screen* screen = SgsMenuScreen();
    return screen ? screen->Screen_PixelToRelative(p) : p;
}

MAT_Vector2 SgsMenuRelativeToPixel(const MAT_Vector2& p)
{
    DOB_Screen* screen = SgsMenuScreen();
    return screen ? screen->Screen_RelativeToPixel(p) : p;
}

SGI_InterfaceController* SgsMenuInterface()
{
    return SGI_InterfaceController::GetInstance();
}
} // namespace

// ---- class values ----

int32_t& SGS_Menu::GetStaticRunStamp()
{
    // 0 means not drawn yet; the first constructor draws a stamp of at least 1, which then holds
    // for the rest of the run.
    static int32_t stamp = 0;
    return stamp;
}

PIG_Point& SGS_Menu::GetStaticOffsetOrigin()
{
    // The largest int in x marks an origin that is not computed yet.
    static PIG_Point origin{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
    return origin;
}

// The point that stored offsets count from: half the width of the main canvas's rectangle 1, and
// its height less 64. A rectangle of 1920 by 1080 gives (960, 1016). It is computed once and kept,
// so that offsets saved during the run keep their meaning when the canvas changes. Without a
// canvas the mark for "not computed" is returned and the next call tries again.
const PIG_Point& SGS_Menu::Menu_GetOffsetOrigin()
{
    PIG_Point& origin = GetStaticOffsetOrigin();
    if (origin.x != std::numeric_limits<int32_t>::max()) return origin;
    DOB_Screen* screen = SgsMenuScreen();
    DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr;
    if (!canvas) return origin;
    const PIG_Rectangle& rect = canvas->Canvas_GetRect(1);
    origin.x = SgsMenuTrunc((double(rect.right) - double(rect.left)) / 2);
    origin.y = SgsMenuTrunc(double(rect.bottom) - double(rect.top) - 64.0);
    return origin;
}

SGS_Menu::SGS_Menu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (ADY_Channel& channel : m_Channels) channel.Channel_Rest(0.0f);
    int32_t& stamp = GetStaticRunStamp();
    if (stamp == 0)
    {
        // The stamp comes from the milliseconds within the minute: at 12.345 seconds d is 12345
        // and the stamp lies in 1 to 12345. A d of 0 is caught first, as the remainder would
        // divide by zero. Menu_PlaceFromData compares the stamp with a stored one to tell this
        // run's offsets from older ones.
        MOS_DateTime now;
        if (OS_Windows* os = OS_GetInstance()) os->OS_GetCurrentDateTime(now);
        const uint32_t d = now.DateTime_GetMillisecond() + 1000u * now.DateTime_GetSecond();
        stamp = d == 0 ? 1 : int32_t(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next() % d) + 1;
    }
    SetHandler(&m_Handler);
}

SGS_Menu::~SGS_Menu()
{
    // The render menu goes first, as it was given the root window that is handed to the device's
    // collector next.
    if (REN_Menu* menu = m_RenderMenu.Get()) menu->Menu_DeleteFromScene();
    if (USI_Device* device = USI_Device::GetInstance())
    {
        device->AddToGarbageCollector(m_Window.Get(), 0, 0);
        device->AddToGarbageCollector(m_ToolTipWindow.Get(), 0, 0);
    }
    m_Offset.Reference_Assign(nullptr);
    // Both this menu's own link and the links of its sub-menus are taken out, as the link and the
    // list are part of this object and no list may keep a node into it.
    if (CON_ListDLL<SGS_Menu>* parent = m_SubMenuLink.Node_GetList()) parent->ListBase_Unlink(&m_SubMenuLink);
    while (CON_ListDLL<SGS_Menu>::Node* last = m_SubMenus.ListDLL_GetLast()) m_SubMenus.ListBase_Unlink(last);
    m_CutPasteMenu.Reference_Assign(nullptr);
    m_RenderMenu.Reference_Assign(nullptr);
    m_Anchor.Reference_Assign(nullptr);
    m_Handler.SetRootWindow(nullptr);
    m_ToolTipWindow = nullptr;
    m_Window = nullptr;
    // The scene, the renderer and other senders can outlive this menu, so their connections are
    // cut before the object is gone.
    for (int32_t i = HANDLER_COUNT - 1; i >= 0; --i) m_MenuHandlers[i].Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- start ----

SGS_Menu::Text SGS_Menu::Menu_GetLayoutFile()
{
    // Value 0 of the "usi" node is the layout file; value 1, read in Menu_Start, names the default
    // control. Without the node the name is empty, which Menu_LoadUSI treats as a file not found.
    if (auto* usi = FindNode<DAB_String>(MOS_StringTemp(u"usi"))) return Text(usi->String_GetValue(0));
    return Text();
}

// Loads a layout and returns its root if that is a window, otherwise null. The file counts as
// present under its own name or with ".bin" added; the load gets the plain name in both cases. A
// missing file stops the program when it is required and MOS_CheckFlag is set, so callers must
// still handle null.
USI_Node_Window* SGS_Menu::Menu_LoadUSI(const MOS_StringTemp& fileName, int32_t required)
{
    MOS_FileName name;
    name.FileName_Set(fileName);
    bool found = fileName.m_Length > 0 && MOS_FileName_Exists(name, 0);
    if (!found && fileName.m_Length > 0)
    {
        MOS_FileName compiled;
        compiled.FileName_Set(MOS_StringTemp(Text(fileName) += Text(u".bin")));
        found = MOS_FileName_Exists(compiled, 0);
    }
    if (!found)
    {
        if (required && MOS_CheckFlag) SgsMenuStop("SGS_Menu::Menu_LoadUSI", "File not found: ", fileName);
        return nullptr;
    }
    USI_File file;
    USI_Node* root = file.Load(name, 1, 0);
    if (!root) return nullptr;
    USI_Node_Window* window = USI_Node_Window::DynamicCast(root);
    if (!window)
    {
        // A root of another kind is of no use here, but the loaded tree must still be given up to
        // the collector.
        if (USI_Device* device = USI_Device::GetInstance()) device->AddToGarbageCollector(root, 0, 0);
        return nullptr;
    }
    // Menu_ApplyPlacement writes the position to the root window. Once this window sits in the
    // tool-tip wrapper, a position from the file would be added to the wrapper's.
    window->m_Position = {0.0f, 0.0f, 0.0f};
    window->InitiallyVisible = 1;
    return window;
}

void SGS_Menu::Menu_ConnectToolTipNode(USI_Node_ToolTip* node, int32_t callLimit)
{
    if (!node) return;
    EVS_Connect(node->ShowToolTip, node, this, m_MenuHandlers[H_SHOW_TOOL_TIP],
                &SGS_Menu::OnShowToolTipImplementation, callLimit);
}

// Starts the menu once; a second call stops the program while MOS_CheckFlag is set. The steps
// build on each other: the wrapping decides the handler's root window, the render menu takes that
// root, and the placement needs both. The default position counts just when the data nodes hold
// none. The menu ends hidden, and Menu_Show makes it visible.
void SGS_Menu::Menu_Start(const PIG_Point& defaultPosition, int32_t defaultIsViewportRelative,
                          int32_t takeInputFocus, int32_t bringToFront)
{
    if (MOS_CheckFlag && m_Started)
        SgsMenuStop("SGS_Menu::Menu_Start()", "menu has already been started: ", Node_GetName());
    m_Started = 1;
    Member_StartSimulation();

    const Text layout = Menu_GetLayoutFile();
    m_Window = Menu_LoadUSI(layout, 1);
    USI_Node_Window* window = m_Window.Get();
    m_Handler.SetRootWindow(window);

    auto* usi = FindNode<DAB_String>(MOS_StringTemp(u"usi"));
    m_DefaultControl = nullptr;
    if (window)
    {
        const Text controlName = usi ? Text(usi->String_GetValue(1)) : Text();
        // Menu_ApplyFocus falls back on this control when there is no last focused one. It stays
        // null when the name belongs to no control.
        m_DefaultControl = USI_Node_Control::DynamicCast(window->FindNodeByName(MOS_StringTemp(controlName)));
    }

    // The wrapper: every window but the tool tip's own.
    const Text usiName = usi ? Text(usi->String_GetValue(0)) : Text();
    if (window && !SgsMenuSameNoCase(MOS_StringTemp(usiName), "gui/tooltip2.usi"))
        m_ToolTipWindow = Menu_LoadUSI(MOS_StringTemp(u"gui/tooltip.usi"), 0);
    USI_Node_Window* wrapper = m_ToolTipWindow.Get();
    USI_Node_ToolTip* tip =
        wrapper ? USI_Node_ToolTip::DynamicCast(wrapper->FindNodeByName(MOS_StringTemp(u"ToolTip")))
                : nullptr;
    if (wrapper && tip)
    {
        USI_Node_Group* anchor =
            USI_Node_Group::DynamicCast(wrapper->FindNodeByName(MOS_StringTemp(u"ToolTipAnchor")));
        if (anchor)
        {
            // From here the wrapper is the root: it takes the position, while the scale still goes
            // to the window inside it. Hence the wrapper's tool-tip node is not scaled with the
            // menu.
            m_Handler.SetRootWindow(wrapper);
            anchor->InsertChild(window, -1);
            Menu_ConnectToolTipNode(tip, 0);
            EVS_Connect(tip->HideToolTip, tip, this, m_MenuHandlers[H_HIDE_TOOL_TIP],
                        &SGS_Menu::OnHideToolTipImplementation);
            tip->ToolTip_SetEventMode(1);
        }
        else
        {
            SgsMenuWarn("SGS_Menu::Menu_Start()",
                        "tool-tip layout without ToolTipAnchor: window left unwrapped");
            if (USI_Device* device = USI_Device::GetInstance()) device->AddToGarbageCollector(wrapper, 0, 0);
            // Cleared because the wrapper is already with the collector; the destructor would hand
            // it over again.
            m_ToolTipWindow = nullptr;
        }
    }
    else if (wrapper && !tip)
    {
        // Kept for the device's collection at destruction; the window stays the root.
    }

    // Without a render scene there is no render menu, and the drawing, area and hit-test methods
    // return early.
    if (REN_Scene* renderScene = Member_GetRenderScene())
    {
        REN_Menu* menu = renderScene->Scene_CreateMenu();
        m_RenderMenu.Reference_Assign(menu);
        if (menu)
        {
            // Must follow the wrapping above, which may have replaced the root window.
            menu->Menu_SetWindow(m_Handler.rootWindow.Get());
            menu->Menu_SetOrder(Menu_GetLayer());
            menu->Menu_SetOrderStamp(0);
        }
    }

    m_Handler.SetKeyboardNavigation(1);
    if (window)
    {
        m_Handler.SetActiveWindow(window);
        m_Handler.ShowRootWindow(1);
        window->observer = this;
    }

    // The two scales start at 0 so that Menu_ScaleTo at the end finds a target other than 1; with
    // equal targets it would return without growing the menu.
    Menu_SetChannel(CHANNEL_SHOW_SCALE, 1.0f, 0.0f, -1.0f);
    Menu_SetChannel(CHANNEL_SCALE_X, 0.0f, 0.0f, -1.0f);
    Menu_SetChannel(CHANNEL_SCALE_Y, 0.0f, 0.0f, -1.0f);
    Menu_PlaceFromData(defaultPosition, defaultIsViewportRelative);
    // Forced, so that a stored or default position off the screen is corrected for the whole
    // window, whatever share the class wants visible.
    Menu_KeepOnScreen(1);

    // Each event has its own slot in m_MenuHandlers, and a slot must not be used for two. Hiding
    // and minimizing the scene lead to the same handler. Without a scene these four are left out,
    // so no mouse or keyboard input is queued, while the member's own events are still connected.
    SGS_Scene* scene = Member_GetScene();
    if (scene)
    {
        EVS_Connect(scene->UserInputMouse, scene, this, m_MenuHandlers[H_USER_INPUT_MOUSE],
                    &SGS_Menu::OnUserInputMouseImplementation);
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_MenuHandlers[H_USER_INPUT_KEYBOARD],
                    &SGS_Menu::OnUserInputKeyboardImplementation);
        EVS_Connect(scene->SceneHidden, scene, this, m_MenuHandlers[H_SCENE_HIDDEN],
                    &SGS_Menu::OnSceneHiddenImplementation);
        EVS_Connect(scene->SceneMinimized, scene, this, m_MenuHandlers[H_SCENE_MINIMIZED],
                    &SGS_Menu::OnSceneHiddenImplementation);
    }
    EVS_Connect(MemberTouched, this, this, m_MenuHandlers[H_MEMBER_TOUCHED],
                &SGS_Menu::OnMemberTouchedImplementation);
    EVS_Connect(MemberPicked, this, this, m_MenuHandlers[H_MEMBER_PICKED],
                &SGS_Menu::OnMemberPickedImplementation);
    EVS_Connect(MemberDragged, this, this, m_MenuHandlers[H_MEMBER_DRAGGED],
                &SGS_Menu::OnMemberDraggedImplementation);
    EVS_Connect(MemberFocused, this, this, m_MenuHandlers[H_MEMBER_FOCUSED],
                &SGS_Menu::OnMemberFocusedImplementation);
    EVS_Connect(NodeGetsDeleted, this, this, m_MenuHandlers[H_NODE_GETS_DELETED],
                &SGS_Menu::OnNodeGetsDeletedImplementation);
    EVS_Connect(MemberShowing, this, this, m_MenuHandlers[H_MEMBER_SHOWING],
                &SGS_Menu::OnMemberShowingImplementation);
    EVS_Connect(MemberShown, this, this, m_MenuHandlers[H_MEMBER_SHOWN],
                &SGS_Menu::OnMemberShownImplementation);
    EVS_Connect(MemberHiding, this, this, m_MenuHandlers[H_MEMBER_HIDING],
                &SGS_Menu::OnMemberHidingImplementation);
    EVS_Connect(MemberHidden, this, this, m_MenuHandlers[H_MEMBER_HIDDEN],
                &SGS_Menu::OnMemberHiddenImplementation);
    if (USI_Handler* uiHandler = handler.Get())
    {
        EVS_Connect(uiHandler->LinkEvent, uiHandler, this, m_MenuHandlers[H_LINK_EVENT],
                    &SGS_Menu::OnLinkEventImplementation);
        EVS_Connect(uiHandler->ChangeMouseCursor, uiHandler, this, m_MenuHandlers[H_CHANGE_MOUSE_CURSOR],
                    &SGS_Menu::OnChangeMouseCursorImplementation);
        EVS_Connect(uiHandler->ShowEditContextMenu, uiHandler, this, m_MenuHandlers[H_SHOW_EDIT_CONTEXT_MENU],
                    &SGS_Menu::OnShowEditContextMenuImplementation);
        EVS_Connect(uiHandler->StartEditing, uiHandler, this, m_MenuHandlers[H_START_EDITING],
                    &SGS_Menu::OnStartEditingImplementation);
        EVS_Connect(uiHandler->ChangeCursorPos, uiHandler, this, m_MenuHandlers[H_CHANGE_CURSOR_POS],
                    &SGS_Menu::OnChangeCursorPosImplementation);
        EVS_Connect(uiHandler->StopEditing, uiHandler, this, m_MenuHandlers[H_STOP_EDITING],
                    &SGS_Menu::OnStopEditingImplementation);
    }
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this,
                    m_MenuHandlers[H_DISPLAY_RESOLUTION_CHANGED],
                    &SGS_Menu::OnDisplayResolutionChangedImplementation);

    if (scene) scene->Scene_SetRendered(this, 1);
    // Grows from 0 to full size. A menu whose hidden scale is 1 doesn't scale when shown or
    // hidden, so it gets its size at once.
    Menu_ScaleTo(MAT_Vector2{1.0f, 1.0f}, Menu_GetHiddenScale() == 1.0f ? 0.0f : kMenuGrowDuration);
    Menu_Hide(0.0f, 0.0f);
    if (bringToFront || takeInputFocus) Menu_BringToFront(takeInputFocus, 0);
}

// Finds the first position in this order: "offset", "offset_init", "position", then the caller's
// default. Offsets are pixels from Menu_GetOffsetOrigin: with the origin at (960, 1016), an offset
// of (-100, -200) gives (860, 816).
void SGS_Menu::Menu_PlaceFromData(const PIG_Point& defaultPosition, int32_t defaultIsViewportRelative)
{
    const PIG_Point& origin = Menu_GetOffsetOrigin();
    const MAT_Vector2 zero{0.0f, 0.0f};
    auto* offset = FindNode<DAB_S32>(MOS_StringTemp(u"offset"));
    auto* initial = FindNode<DAB_S32>(MOS_StringTemp(u"offset_init"));
    if (offset)
    {
        // Kept before the position is set, because Menu_MoveTo writes later moves back through
        // this reference. The same holds for m_Anchor below.
        m_Offset.Reference_Assign(offset);
        PIG_Point point;
        if (offset->S32_GetValue(0) == GetStaticRunStamp())
            point = {SgsMenuAdd(origin.x, offset->S32_GetValue(1)),
                     SgsMenuAdd(origin.y, offset->S32_GetValue(2))};
        else
        {
            // Values saved under another stamp belong to another run and are dropped: the menu
            // starts at "offset_init", or at the origin itself without it. The stamp written here
            // makes the offsets stored from now on count for the rest of this run.
            offset->S32_SetValue(GetStaticRunStamp(), 0);
            point = {SgsMenuAdd(origin.x, initial ? initial->S32_GetValue(0) : 0),
                     SgsMenuAdd(origin.y, initial ? initial->S32_GetValue(1) : 0)};
        }
        Menu_SetPosition(MAT_Vector2{float(point.x), float(point.y)}, 0, 0.0f, zero);
        return;
    }
    if (initial)
    {
        const PIG_Point point{SgsMenuAdd(origin.x, initial->S32_GetValue(0)),
                              SgsMenuAdd(origin.y, initial->S32_GetValue(1))};
        Menu_SetPosition(MAT_Vector2{float(point.x), float(point.y)}, 0, 0.0f, zero);
        return;
    }
    auto* position = FindNode<DAB_Vector3>(MOS_StringTemp(u"position"));
    if (position)
    {
        m_Anchor.Reference_Assign(position);
        const DAB_Vector3Value value = position->Vector3_GetValue(0);
        PIG_Point point;
        // With z at 0, x and y are screen-relative units, as Menu_MoveTo stores them. With another
        // z they are shares of the main canvas's rectangle 1: (0.5, 0.25) in a rectangle of 1920
        // by 1040 at the origin gives (960, 260). z is set to 0 here so that the shares are
        // converted just once.
        if (value.z == 0.0f)
        {
            const MAT_Vector2 pixels = SgsMenuRelativeToPixel(MAT_Vector2{value.x, value.y});
            point = {SgsMenuTrunc(pixels.x), SgsMenuTrunc(pixels.y)};
        }
        else
        {
            position->Vector3_SetValue(value.x, value.y, 0.0, 0);
            DOB_Screen* screen = SgsMenuScreen();
            DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr;
            const PIG_Rectangle rect = canvas ? canvas->Canvas_GetRect(1) : PIG_Rectangle{};
            point = {SgsMenuTrunc(double(rect.left) +
                                  double(SgsMenuTrunc((double(rect.right) - rect.left) * value.x))),
                     SgsMenuTrunc(double(rect.top) +
                                  double(SgsMenuTrunc((double(rect.bottom) - rect.top) * value.y)))};
        }
        Menu_SetPosition(MAT_Vector2{float(point.x), float(point.y)}, Menu_IsViewportRelative(), 0.0f, zero);
        return;
    }
    Menu_SetPosition(MAT_Vector2{float(defaultPosition.x), float(defaultPosition.y)},
                     defaultIsViewportRelative, 0.0f, zero);
}

// ---- states ----

int32_t SGS_Menu::Menu_IsHidden() const
{
    const uint32_t state = Member_GetChannel(CH_HIDDEN).state;
    return state == ST_ENTERED || state == ST_REPEATED ? 1 : 0;
}

int32_t SGS_Menu::Menu_IsShown() const
{
    const uint32_t state = Member_GetChannel(CH_SHOWN).state;
    return state == ST_ENTERED || state == ST_REPEATED ? 1 : 0;
}

int32_t SGS_Menu::Menu_IsTouched() const
{
    const uint32_t state = Member_GetChannel(CH_TOUCHED).state;
    return state == ST_ENTERED || state == ST_REPEATED ? 1 : 0;
}

int32_t SGS_Menu::Menu_IsFocused() const
{
    const uint32_t state = Member_GetChannel(CH_FOCUSED).state;
    return state == ST_ENTERED || state == ST_REPEATED ? 1 : 0;
}

// Start time for the channels; 0 without a scene.
float SGS_Menu::Menu_GetTime() const
{
    SGS_Scene* scene = Member_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

void SGS_Menu::Menu_SetChannel(int32_t index, float target, float duration, float startTime)
{
    Menu_Channel(index).Channel_SetTarget(target, 0.0f, duration, startTime);
}

MAT_Vector2 SGS_Menu::Menu_GetSceneOriginPixels() const
{
    SGS_Scene* scene = Member_GetScene();
    return scene ? scene->Scene_GetOrigin() : MAT_Vector2{0.0f, 0.0f};
}

MAT_Vector2 SGS_Menu::Menu_GetSceneOriginRelative() const
{
    return SgsMenuPixelToRelative(Menu_GetSceneOriginPixels());
}

// ---- frame ----

void SGS_Menu::Menu_Update(float, float)
{
    // A menu that closes when hidden is deleted here and not in its hidden handler, because there
    // the event is still being sent to it. The factory may destroy this object in the call, so
    // nothing of it is touched afterwards. A menu without a parent node is not deleted.
    if (m_CloseRequested)
    {
        Member_ClearInputMessages();
        if (Node_GetParent())
            if (auto* factory = static_cast<DAB_Factory*>(Node_GetListOwner()))
            {
                DAB_Node* node = this;
                factory->Factory_DeleteNode(&node, 0, 0);
            }
        return;
    }
    // Input comes before the window's update, so that the update sees its effects. A 0 answer
    // means that the menu was deleted or marked as garbage meanwhile, and no member may be used
    // after it.
    if (const InputMessages* queued = Member_GetInputMessages(); queued && queued->m_Count > 0)
        if (!Menu_DeliverQueuedInput()) return;
    // The handler's update, without its call; the queue is read again, as the update may fill it.
    if (USI_Node_Window* root = m_Handler.rootWindow.Get()) root->Update();
    if (Member_GetInputMessages()) Member_ClearInputMessages();
}

// Kept out of Menu_Update, whose frame stays small without the message and the reference.
[[gnu::noinline]] int32_t SGS_Menu::Menu_DeliverQueuedInput()
{
    // Handling a message can delete this menu, for instance by a click that closes it; the
    // reference tells so after each call.
    RTTI_Reference<SGS_Member> alive(this);
    for (int32_t i = 0;; ++i)
    {
        // The queue is fetched anew for each message and the message is copied, since the handling
        // may add to the queue or clear it. Messages added meanwhile are delivered in the same
        // pass.
        const InputMessages* queue = Member_GetInputMessages();
        if (!queue || i >= queue->m_Count) break;
        const OS_InputMessage message = queue->m_Messages[i];
        m_Handler.ProcessInputMessage(&message);
        if (!alive) return 0;
        // Raw keys go to Menu_OnRawKey as well, after the window handler had them. That call can
        // delete the menu too, so both tests follow it.
        if (message.m_Type == OS_InputMessage::MT_KEYRAW) Menu_OnRawKey(message);
        if (!alive || Menu_IsGarbage()) return 0;
    }
    return 1;
}

// Called to draw: it decides whether the menu shows, advances the position and scale channels by
// one step, and hands colour and order to the render menu.
void SGS_Menu::Menu_UpdateRender()
{
    REN_Menu* menu = m_RenderMenu.Get();
    if (!menu) return;
    const uint32_t flags = Member_GetFlags();
    const bool videoMode = SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_VIDEO_MODE);
    if (Menu_IsHidden() || (flags & MF_FILTERED) || !(flags & MF_DRAWN) ||
        (!Menu_ShowsInVideoMode() && videoMode))
    {
        // The areas go together with the picture: Menu_HitTest works on them, and a menu that
        // isn't drawn must not take the pointer. Clearing m_AreasKept makes the next check in
        // Menu_KeepOnScreen collect them afresh.
        menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 0);
        menu->Menu_ResetRenderAreas();
        m_AreasKept = 0;
        return;
    }
    Menu_ApplyPlacement(1);
    const PIG_Color::RGBA_F32& c0 = Member_GetColor(0);
    const PIG_Color::RGBA_F32& c1 = Member_GetColor(1);
    // The second colour is added to the first, but alpha comes from the first colour and the
    // visibility alone.
    float r = c0.r + c1.r, g = c0.g + c1.g, b = c0.b + c1.b;
    float a = c0.a * Member_GetVisibility();
    // While a sub-menu hangs on this menu, it is dimmed to a quarter.
    if (m_SubMenus.ListDLL_GetFirst())
    {
        r *= 0.25f;
        g *= 0.25f;
        b *= 0.25f;
        a *= 0.25f;
    }
    // Menu_Blink sets 40 and each drawn update takes one off. The menu is dark while the counter
    // divided by 5 is odd: from 39 to 35, 29 to 25, 19 to 15 and 9 to 5, that is four times for
    // five updates. While the menu isn't drawn the counter stands still.
    if (m_BlinkCounter > 0)
    {
        if ((m_BlinkCounter / 5) % 2 == 1)
        {
            r *= 0.6f;
            g *= 0.6f;
            b *= 0.6f;
            a *= 0.6f;
        }
        --m_BlinkCounter;
    }
    // A menu that doesn't scale away is drawn with full alpha. This overrides the visibility and
    // the dimming of alpha above, while the dimmed colours stay.
    if (Menu_GetHiddenScale() == 1.0f) a = 1.0f;
    menu->Menu_SetColor(r, g, b, a);
    menu->Menu_SetFlag(REN_Menu::FLAG_FRONT, Menu_IsInFrontOfScene() ? 1 : 0);
    menu->Menu_SetOrder(Menu_GetLayer());
    menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
}

// Gives the menu's box on the screen, or an empty area when the menu is hidden or the renderer's
// state leaves it out. During a screenshot a menu needs MF_MARKED; while menus are switched off it
// needs MF_ALWAYS_SHOWN_WINDOW. Without a renderer, menus count as switched on.
void SGS_Menu::Menu_GetScreenArea(REN_RenderArea& out, int32_t fresh)
{
    out = REN_RenderArea();
    REN_Menu* menu = m_RenderMenu.Get();
    if (!menu || Menu_IsHidden()) return;
    SGS_Scene* scene = Member_GetScene();
    SGS_Renderer* renderer = scene ? scene->Scene_GetRenderer() : nullptr;
    const uint32_t state = renderer ? renderer->Renderer_GetState() : SGS_Renderer::STATE_MENUS;
    const uint32_t flags = Member_GetFlags();
    if ((state & SGS_Renderer::STATE_SCREENSHOT) && !(flags & MF_MARKED)) return;
    if (!(state & SGS_Renderer::STATE_MENUS) && !(flags & MF_ALWAYS_SHOWN_WINDOW)) return;
    menu->Menu_UpdateRenderArea(fresh);
    out = menu->Menu_GetBounds();
}

// Makes this menu the pick's candidate when the point lies in one of its active quads and no menu
// in front already holds it. Returns 1 when it took the pick.
int32_t SGS_Menu::Menu_HitTest(SGS_ScenePick& pick)
{
    REN_Menu* menu = m_RenderMenu.Get();
    if (!menu) return 0;
    const float x = float(pick.m_PickPoint.x), y = float(pick.m_PickPoint.y);
    const float* bounds = menu->Menu_GetBounds().m_Rect;
    // The quick test against the whole box, edges included. Written as a negation so that a NaN
    // bound counts as a miss.
    if (!(x >= bounds[0] && x <= bounds[2] && y >= bounds[1] && y <= bounds[3])) return 0;
    // A quad area keeps its quad's area bit as its flag (1: active).
    const auto covers = [x, y](const std::vector<REN_RenderArea>& areas)
    {
        for (const REN_RenderArea& area : areas)
        {
            const float* rect = area.m_Rect;
            if (area.m_Flag && x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3]) return true;
        }
        return false;
    };
    if (!covers(menu->Menu_GetQuadAreas())) return 0;
    // A lifted part (a bar's open menu) is drawn above every window, and takes the pointer so.
    const bool lifted = covers(menu->Menu_GetLiftedAreas());
    // Decides between this menu and the one that already holds the pick. A lifted part under the
    // pointer beats one that isn't lifted. With both alike, the lower order is in front, then the
    // lower stamp: at order 3 for both, a holder with stamp 7 stays against this menu's 9. On a
    // full tie, or when the holder has no render menu, this menu takes over.
    if (SGS_Member* held = pick.m_Menu.Get(); held && held != this)
    {
        SGS_SceneWindow* other = SGS_SceneWindow::SceneWindow_Of(held);
        REN_Menu* otherMenu = other ? other->SceneWindow_GetRenderMenu() : nullptr;
        const bool otherLifted = otherMenu && covers(otherMenu->Menu_GetLiftedAreas());
        if (otherLifted && !lifted) return 0;
        if (otherMenu && lifted == otherLifted &&
            (otherMenu->Menu_GetOrder() < menu->Menu_GetOrder() ||
             (otherMenu->Menu_GetOrder() == menu->Menu_GetOrder() &&
              otherMenu->Menu_GetOrderStamp() < menu->Menu_GetOrderStamp())))
            return 0;
    }
    pick.ScenePick_SetMenuCandidate(this);
    return 1;
}

// ---- show, hide and order ----

int32_t SGS_Menu::Menu_Show(int32_t bringToFront, int32_t takeInputFocus, float duration)
{
    if (bringToFront) Menu_BringToFront(takeInputFocus, 0);
    if (!Member_Show(duration, 0.0f)) return 0;
    // OnMemberHiddenImplementation hid the root window, so it must be shown again.
    m_Handler.ShowRootWindow(1);
    return 1;
}

// Starts hiding and returns 1, or 0 when the menu is already hidden or the member refuses. An open
// tool tip is closed too, since its control is about to go.
int32_t SGS_Menu::Menu_Hide(float duration, float delay)
{
    if (Menu_IsHidden()) return 0;
    if (!Member_Hide(duration, delay)) return 0;
    if (SGI_InterfaceController* ui = SgsMenuInterface())
        ui->HideToolTip.Event_Fire(static_cast<DAB_Node*>(this));
    // The hide is handed to the next sibling and the first sub-menu, which hand it on in the same
    // way. Hiding a sub-menu thus also reaches the siblings linked after it.
    if (CON_ListDLL<SGS_Menu>::Node* next = m_SubMenuLink.Node_GetNext())
        next->Node_GetItem()->Menu_Hide(duration, delay);
    if (CON_ListDLL<SGS_Menu>::Node* first = m_SubMenus.ListDLL_GetFirst())
        first->Node_GetItem()->Menu_Hide(duration, delay);
    return 1;
}

// The sub-menu list's owner is the parent menu; a link in no list means a menu without a parent.
SGS_Menu* SGS_Menu::Menu_GetParentMenu() const
{
    CON_ListDLL<SGS_Menu>* list = m_SubMenuLink.Node_GetList();
    return list ? static_cast<SGS_Menu*>(list->ListDLL_GetOwner()) : nullptr;
}

// Appends later siblings first, then sub-menus, then the menu itself, so a parent comes after what
// hangs on it. A root R with the sub-menus A and B gives B, A, R. With fromRoot the search first
// climbs to the topmost menu, whose own siblings are not followed.
void SGS_Menu::Menu_CollectGroup(SGS_Menu* menu, CON_Array1D<SGS_Menu*>& out, int32_t fromRoot)
{
    if (!menu) return;
    if (fromRoot)
        while (SGS_Menu* parent = menu->Menu_GetParentMenu()) menu = parent;
    if (!fromRoot)
        if (CON_ListDLL<SGS_Menu>::Node* next = menu->m_SubMenuLink.Node_GetNext())
            Menu_CollectGroup(next->Node_GetItem(), out, 0);
    if (CON_ListDLL<SGS_Menu>::Node* first = menu->m_SubMenus.ListDLL_GetFirst())
        Menu_CollectGroup(first->Node_GetItem(), out, 0);
    out.Array_Append(menu);
}

void SGS_Menu::Menu_BringToFront(int32_t takeInputFocus, int32_t focusViewport)
{
    SGS_Scene* scene = Member_GetScene();
    if (focusViewport && scene) scene->Scene_SetViewportFocus(takeInputFocus);
    if (Menu_IsGarbage() || !scene) return;
    CON_Array1D<SGS_Menu*> group;
    Menu_CollectGroup(this, group, 1);
    // Runs from the back of the list: the root is raised first and the sub-menus after it, so that
    // they end up in front of it. A menu already at the front of its layer is left alone.
    for (int32_t i = group.Array_GetCount() - 1; i >= 0; --i)
    {
        SGS_Menu* menu = group[i];
        if (scene->Scene_GetFrontMenuOfLayer(this) != menu) scene->Scene_BringMenuToFront(menu);
    }
    // The focus goes to the menu that was asked for, not to the one that ended up in front.
    if (takeInputFocus) scene->Scene_SetInputFocus(CH_FOCUSED, this);
}

void SGS_Menu::Menu_SendToBack()
{
    SGS_Scene* scene = Member_GetScene();
    if (Menu_IsGarbage() || !scene) return;
    CON_Array1D<SGS_Menu*> group;
    Menu_CollectGroup(this, group, 1);
    if (group.Array_GetCount() == 0) return;
    // Must be read before the group moves. The list is then walked forward, so that the root is
    // sent back last and lies behind its sub-menus.
    SGS_Member* before = scene->Scene_GetFrontMenuOfLayer(this);
    for (int32_t i = 0; i < group.Array_GetCount(); ++i) scene->Scene_SendMenuToBack(group[i]);
    // group[0] is the group's foremost menu. If it was at the front of the layer, the menu that
    // now follows is raised with its own group, and it takes the focus just if it had it already.
    if (before != group[0]) return;
    SGS_Member* front = scene->Scene_GetFrontMenuOfLayer(this);
    if (!front || front == group[0] || !RTTI_IsKindOf(front, GetStaticClass())) return;
    auto* next = static_cast<SGS_Menu*>(front);
    next->Menu_BringToFront(next->Menu_IsFocused(), 0);
}

// ---- placement ----

void SGS_Menu::Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative,
                                float duration, const MAT_Vector2&)
{
    Menu_MoveTo(pixelPoint, pointIsViewportRelative, Menu_IsViewportRelative() != 0, duration);
}

// Sets the position's target in the menu's own space, viewport or screen. With the scene's origin
// at (100, 50), the screen point (500, 400) becomes (400, 350) for a viewport-relative menu, and
// that viewport point becomes (500, 400) for a screen-relative one.
void SGS_Menu::Menu_MoveTo(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative,
                           bool viewportRelative, float duration)
{
    MAT_Vector2 p = pixelPoint;
    // A viewport-relative point for a viewport-relative menu needs no origin.
    if (!pointIsViewportRelative || !viewportRelative)
    {
        const MAT_Vector2 o = Menu_GetSceneOriginPixels();
        if (!pointIsViewportRelative) p = MAT_Vector2{p.x - o.x, p.y - o.y};
        if (!viewportRelative) p = MAT_Vector2{p.x + o.x, p.y + o.y};
    }
    const MAT_Vector2 q = SgsMenuPixelToRelative(p);
    // The same target with the same duration is no new move. Going on would restart a movement
    // that is still running.
    if (std::fabs(q.x - Menu_Channel(CHANNEL_X).Channel_GetRequestedTarget()) <= MAT_kZero &&
        std::fabs(q.y - Menu_Channel(CHANNEL_Y).Channel_GetRequestedTarget()) <= MAT_kZero &&
        std::fabs(duration - m_PositionDuration) <= MAT_kZero)
        return;
    // The stored position follows each accepted move, so that Menu_PlaceFromData finds it later. z
    // stays 0 to mark screen-relative units, and of the offset just the values 1 and 2 are
    // written, as value 0 is the run stamp.
    if (DAB_Vector3* anchor = m_Anchor.Get()) anchor->Vector3_SetValue(q.x, q.y, 0.0, 0);
    if (DAB_S32* offset = m_Offset.Get())
    {
        const PIG_Point& origin = Menu_GetOffsetOrigin();
        offset->S32_SetValue(SgsMenuTrunc(double(p.x) - double(origin.x)), 1);
        offset->S32_SetValue(SgsMenuTrunc(double(p.y) - double(origin.y)), 2);
    }
    m_PositionDuration = duration;
    Menu_SetChannel(CHANNEL_X, q.x, duration, -1.0f);
    Menu_SetChannel(CHANNEL_Y, q.y, duration, -1.0f);
    // A move without duration is applied at once, so that the windows are in place before the next
    // drawn frame.
    if (std::fabs(duration) <= MAT_kZero) Menu_ApplyPlacement(0);
}

void SGS_Menu::Menu_ScaleTo(const MAT_Vector2& scale, float duration)
{
    // Unlike in Menu_MoveTo, the duration isn't compared: the same scale with another duration
    // changes nothing.
    if (std::fabs(scale.x - Menu_Channel(CHANNEL_SCALE_X).Channel_GetRequestedTarget()) <= MAT_kZero &&
        std::fabs(scale.y - Menu_Channel(CHANNEL_SCALE_Y).Channel_GetRequestedTarget()) <= MAT_kZero)
        return;
    const float now = Menu_GetTime();
    Menu_SetChannel(CHANNEL_SCALE_X, scale.x, duration, now);
    Menu_SetChannel(CHANNEL_SCALE_Y, scale.y, duration, now);
    if (std::fabs(duration) <= MAT_kZero) Menu_ApplyPlacement(0);
}

// Writes the channels' values into the windows. With advance they are moved on to the present time
// and their animated values are used; without it the targets are used and the channels are left as
// they are, so a running movement goes on at the next drawn frame.
void SGS_Menu::Menu_ApplyPlacement(int32_t advance)
{
    const float t = Menu_GetTime();
    auto value = [&](int32_t index) {
        return advance ? Menu_Channel(index).Channel_Update(t) : Menu_Channel(index).Channel_GetRequestedTarget();
    };
    float x = value(CHANNEL_X), y = value(CHANNEL_Y);
    if (Menu_IsViewportRelative())
    {
        const MAT_Vector2 origin = Menu_GetSceneOriginRelative();
        x += origin.x;
        y += origin.y;
    }
    const MAT_Vector2 size = SgsMenuScreenSize();
    float px = size.x * x, py = size.y * y;
    if (Menu_SnapsToPixels())
    {
        // Whole pixels keep a resting window sharp: 100.5 becomes 101 and 100.4 becomes 100. While
        // the channel still moves, rounding would make the movement jerk.
        if (Menu_Channel(CHANNEL_X).Channel_IsIdle()) px = std::floor(px + 0.5f);
        if (Menu_Channel(CHANNEL_Y).Channel_IsIdle()) py = std::floor(py + 0.5f);
    }
    // The render menu's areas stand for the placement they were collected at.
    bool moved = false;
    if (USI_Node_Window* root = m_Handler.rootWindow.Get())
    {
        const MAT_Vector3 position{px, py, 0.0f};
        moved = !SgsMenuSameBits(position, root->m_Position);
        root->m_Position = position;
    }
    const float s = value(CHANNEL_SHOW_SCALE), sx = value(CHANNEL_SCALE_X), sy = value(CHANNEL_SCALE_Y);
    if (USI_Node_Window* window = m_Window.Get())
    {
        // The show scale multiplies both axes, so hiding shrinks the window whatever its own scale
        // is.
        const MAT_Vector3 scale{s * sx, s * sy, s};
        moved = moved || !SgsMenuSameBits(scale, window->m_Scale);
        window->m_Scale = scale;
    }
    if (moved) m_AreasKept = 0;
    Menu_KeepOnScreen(0);
}

// Moves the menu so that the middle of one of its nodes lies over the middle of the area, as far
// as the node then stays on the screen.
void SGS_Menu::Menu_CentreNodeInArea(USI_Node* node, const PIG_Rectangle& area)
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    USI_Node* root = m_Handler.rootWindow.Get();
    MAT_Vector2 corner{0.0f, 0.0f}, extent{0.0f, 0.0f};
    if (!screen || !node || !root || !node->GetExtent(corner, extent)) return;
    const PIG_Point size = screen->Screen_GetSize();
    MAT_Vector2 offset{corner.x + extent.x * 0.5f, corner.y + extent.y * 0.5f};
    // Adds up the positions from the node to the root to find the node's middle within the menu.
    // The root's own position is left out, as it is what gets set here.
    for (USI_Node* n = node; n && n != root; n = n->m_Parent)
        offset = MAT_Vector2{offset.x + n->m_Position.x, offset.y + n->m_Position.y};
    const auto middle = [](int32_t low, int32_t high, float length, int32_t screenLength)
    {
        const float half = length * 0.5f;
        const float wanted = (float(low) + float(high)) * 0.5f;
        // For a length of 300 on a screen of 1000, an area from 0 to 200 wants 100, and the clamp
        // moves that to 150. A node longer than the screen is centred on it; this case must go
        // first, as the clamp needs its lower limit not above the upper one.
        if (float(screenLength) < length) return float(screenLength) * 0.5f;
        return std::clamp(wanted, half, float(screenLength) - half);
    };
    const float x = middle(area.left, area.right, extent.x, size.x);
    const float y = middle(area.top, area.bottom, extent.y, size.y);
    Menu_SetPosition(MAT_Vector2{std::floor(x - offset.x), std::floor(y - offset.y)}, 0, 0.0f,
                     MAT_Vector2{0.0f, 0.0f});
}

// Moves the window back when too little of it is on a canvas. h and v are the percentages of width
// and height that must stay visible. Background and viewport-relative menus are left where they
// are.
void SGS_Menu::Menu_KeepOnScreen(int32_t force)
{
    if ((Member_GetFlags() & MF_BACKGROUND) || Menu_IsViewportRelative()) return;
    int32_t h = Menu_GetKeepVisibleWidth(), v = Menu_GetKeepVisibleHeight();
    ++m_KeepOnScreenCounter;
    // Forced calls want the whole window visible, and so do the first nine calls after a start or
    // a change of resolution, unless both shares are 0. Later calls use the class's shares; two
    // shares of 0 turn the check off.
    if (force)
        h = v = 100;
    else if (m_KeepOnScreenCounter < 10 && !(h == 0 && v == 0))
        h = v = 100;
    if (h == 0 && v == 0) return;
    DOB_Screen* screen = SgsMenuScreen();
    if (!screen) return;
    const MAT_Vector2 size = SgsMenuScreenSize();
    const int32_t px = SgsMenuTrunc(double(size.x) * Menu_Channel(CHANNEL_X).Channel_GetRequestedTarget());
    const int32_t py = SgsMenuTrunc(double(size.y) * Menu_Channel(CHANNEL_Y).Channel_GetRequestedTarget());
    // A window that did not move keeps its areas until the scene's next frame.
    REN_RenderArea area;
    Menu_GetScreenArea(area, force || !m_AreasKept);
    m_AreasKept = 1;
    // Without a collected area the box is just the point of the position's target, so that a
    // window not drawn yet is still kept in reach.
    int64_t box[4] = {px, py, px, py};
    if (!area.RenderArea_IsEmpty())
        for (int i = 0; i < 4; ++i) box[i] = SgsMenuTrunc(area.m_Rect[i]);
    // A box off the screen (stored placements are outside input) is first pulled to touch its
    // edge, so that the nearest canvas is found and no sum overflows.
    const PIG_Point origin = screen->Screen_GetOrigin();
    const PIG_Point extent = screen->Screen_GetSize();
    // Returns the shift that makes an interval touch the range: 2000 to 2300 against 0 to 1920
    // gives -80, which leaves 1920 to 2220. An interval that already meets the range gives 0.
    auto pull = [](int64_t low, int64_t high, int64_t lowest, int64_t highest) -> int64_t
    {
        if (low > highest) return highest - low;
        if (high < lowest) return lowest - high;
        return 0;
    };
    const int64_t preX = pull(box[0], box[2], origin.x, int64_t(origin.x) + extent.x);
    const int64_t preY = pull(box[1], box[3], origin.y, int64_t(origin.y) + extent.y);
    // The cap at 2^28 keeps the products below far inside 64 bits; SgsMenuTrunc clips the edges.
    const int64_t width = std::min<int64_t>(box[2] - box[0], 1 << 28);
    const int64_t height = std::min<int64_t>(box[3] - box[1], 1 << 28);
    const PIG_Rectangle pulled{SgsMenuTrunc(double(box[0] + preX)), SgsMenuTrunc(double(box[1] + preY)),
                               SgsMenuTrunc(double(box[0] + preX + width)),
                               SgsMenuTrunc(double(box[1] + preY + height))};
    const PIG_Point fit =
        screen->Screen_GetOffsetToNearestCanvas(Menu_KeepsInsideLayoutArea() ? 1 : 0, pulled, m_Overhang);
    // Takes off the part of the window that may stay outside. With a width of 400 and h at 25 that
    // is 300: a needed shift of -350 shrinks to -50, and one of -200 to 0. At h 100 the whole
    // shift remains.
    auto reduce = [](int64_t value, int64_t share) -> int64_t
    {
        if (value > 0) return std::max<int64_t>(0, value - share);
        if (value < 0) return std::min<int64_t>(0, value + share);
        return 0;
    };
    const int64_t shiftX = reduce(preX + fit.x, width * (100 - h) / 100);
    const int64_t shiftY = reduce(preY + fit.y, height * (100 - v) / 100);
    if (shiftX == 0 && shiftY == 0) return;
    const MAT_Vector2 q = SgsMenuPixelToRelative(
        MAT_Vector2{float(double(px) + double(shiftX)), float(double(py) + double(shiftY))});
    // The channels are set directly and not through Menu_MoveTo: the correction isn't stored as
    // the user's position, and Menu_ApplyPlacement, which calls this method, isn't entered again.
    // A running movement ends here.
    Menu_Channel(CHANNEL_X).Channel_SetTarget(q.x, 0.0f, 0.0f, -1.0f);
    Menu_Channel(CHANNEL_Y).Channel_SetTarget(q.y, 0.0f, 0.0f, -1.0f);
    // The collected areas are moved by the same shift, so that hit tests and the next check match
    // the new place without collecting again.
    if (REN_Menu* menu = m_RenderMenu.Get())
        menu->Menu_MoveRenderAreas(SgsMenuTrunc(double(shiftX)), SgsMenuTrunc(double(shiftY)));
}

// Gives the position in whole pixels, either as animated now or as the target. It is first brought
// to viewport-relative units, whichever space the menu keeps, and the scene's origin is added back
// for a screen point.
void SGS_Menu::Menu_GetScreenPosition(PIG_Point& out, int32_t relativeToViewport, int32_t current)
{
    float x = current ? Menu_Channel(CHANNEL_X).Channel_GetValue()
                      : Menu_Channel(CHANNEL_X).Channel_GetRequestedTarget();
    float y = current ? Menu_Channel(CHANNEL_Y).Channel_GetValue()
                      : Menu_Channel(CHANNEL_Y).Channel_GetRequestedTarget();
    const MAT_Vector2 origin = Menu_GetSceneOriginRelative();
    if (!Menu_IsViewportRelative())
    {
        x -= origin.x;
        y -= origin.y;
    }
    if (!relativeToViewport)
    {
        x += origin.x;
        y += origin.y;
    }
    const MAT_Vector2 pixels = SgsMenuRelativeToPixel(MAT_Vector2{x, y});
    out = {SgsMenuTruncPixel(pixels.x), SgsMenuTruncPixel(pixels.y)};
}

void SGS_Menu::Menu_GetScaleTarget(MAT_Vector2& out, int32_t current) const
{
    out.x = current ? Menu_Channel(CHANNEL_SCALE_X).Channel_GetValue()
                    : Menu_Channel(CHANNEL_SCALE_X).Channel_GetRequestedTarget();
    out.y = current ? Menu_Channel(CHANNEL_SCALE_Y).Channel_GetValue()
                    : Menu_Channel(CHANNEL_SCALE_Y).Channel_GetRequestedTarget();
}

// Queues a pointer leave, and on request the release of all three buttons, for the next
// Menu_Update. Without them the window's controls would go on as if hovered or pressed.
void SGS_Menu::Menu_ReleasePointer(int32_t, int32_t releaseButtons)
{
    OS_InputMessage message;
    message.m_Type = OS_InputMessage::MT_MOUSELEAVE;
    Member_QueueInputMessage(message);
    if (releaseButtons)
        for (OS_InputMessage::MESSAGE_TYPE type :
             {OS_InputMessage::MT_MOUSELBUTTONUP, OS_InputMessage::MT_MOUSEMBUTTONUP,
              OS_InputMessage::MT_MOUSERBUTTONUP})
        {
            OS_InputMessage release;
            release.m_Type = type;
            Member_QueueInputMessage(release);
        }
    m_CursorKind = 2;
}

void SGS_Menu::Menu_ApplyFocus(STATE_TRANSITION transition)
{
    // Gaining the focus restores the control that had it last; when none takes it, the default
    // control from the layout data gets it.
    if (transition == ST_ENTERED || transition == ST_REPEATED)
    {
        m_Handler.SetFocus(m_Handler.lastFocusControl.Get());
        if (!m_Handler.focusControl.Get() && m_DefaultControl) m_Handler.SetFocus(m_DefaultControl);
        return;
    }
    // Clearing the focus may overwrite the handler's last control, so it is noted before and put
    // back after, ready for the next time the menu gains the focus. The pointer reads null if the
    // control is destroyed meanwhile.
    RTI_Pointer<USI_Node_Control> last(m_Handler.lastFocusControl.Get());
    m_Handler.SetFocus(nullptr);
    m_Handler.lastFocusControl = last.Get();
}

void SGS_Menu::Menu_Blink(int32_t on)
{
    // A blink that is still running isn't restarted, and a call with 0 leaves it to run out.
    if (on && m_BlinkCounter <= 0) m_BlinkCounter = 40;
}

// ---- sub-menus ----

void SGS_Menu::Menu_AddSubMenu(SGS_Menu* subMenu)
{
    if (!subMenu) return;
    if (subMenu->m_SubMenuLink.Node_GetList() && subMenu->Menu_GetParentMenu() != this)
        subMenu->Menu_RemoveFromParent();
    if (m_SubMenus.ListDLL_GetLast() != &subMenu->m_SubMenuLink)
        m_SubMenus.ListDLL_AppendNode(&subMenu->m_SubMenuLink);
    if (DAB_Node* parent = subMenu->Node_GetParent()) parent->Node_ChildDetach(subMenu);
    Node_ChildAttach(subMenu);
}

void SGS_Menu::Menu_RemoveFromParent()
{
    CON_ListDLL<SGS_Menu>* list = m_SubMenuLink.Node_GetList();
    // A menu that is no sub-menu keeps its place in the node tree.
    if (!list) return;
    if (list->ListDLL_GetOwner()) list->ListBase_Unlink(&m_SubMenuLink);
    if (DAB_Node* parent = Node_GetParent()) parent->Node_ChildDetach(this);
    // The freed menu becomes an ordinary member of the scene again. Without a scene it stays
    // detached.
    if (SGS_Scene* scene = Member_GetScene())
        if (DAB_Node* members = scene->Scene_GetMemberNode()) members->Node_ChildAttach(this);
}

// ---- named nodes ----

int32_t SGS_Menu::Menu_GetSwitchIndex(const MOS_StringTemp& name)
{
    USI_Node_Window* window = m_Window.Get();
    USI_Node_Switch* node = window ? USI_Node_Switch::DynamicCast(window->FindNodeByName(name)) : nullptr;
    if (!node) return -1;
    // -1 stands for a missing window, a name that is no switch, and an active child outside the
    // switch's children.
    return node->ActiveChild >= 0 && node->ActiveChild < node->GetNumOfChildren() ? node->ActiveChild : -1;
}

USI_Node* SGS_Menu::Menu_FindNode(const char16_t* name) const
{
    // The search begins at the menu's own window, so nodes of the tool-tip wrapper around it are
    // not found.
    USI_Node_Window* window = m_Window.Get();
    return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
}

void SGS_Menu::Menu_EnableControl(const char16_t* name, int32_t on)
{
    USI_Node_Control* control = USI_Node_Control::DynamicCast(Menu_FindNode(name));
    if (!control) return;
    if (on)
        control->Enable();
    else
        control->Disable();
}

void SGS_Menu::Menu_SetSwitchIndex(const MOS_StringTemp& name, int32_t index)
{
    USI_Node_Window* window = m_Window.Get();
    USI_Node_Switch* node = window ? USI_Node_Switch::DynamicCast(window->FindNodeByName(name)) : nullptr;
    if (!node || node->ActiveChild == index) return;
    node->SetActiveChild(index);
}

void SGS_Menu::Menu_ShowWindow(const MOS_StringTemp& name, int32_t show)
{
    USI_Node_Window* window = m_Window.Get();
    USI_Node_Window* node = window ? USI_Node_Window::DynamicCast(window->FindNodeByName(name)) : nullptr;
    if (!node) return;
    if (show)
        node->Show(0);
    else
        node->Hide();
}

USI_Node_Bitmap* SGS_Menu::Menu_FindBitmap(const MOS_StringTemp& name)
{
    USI_Node_Window* window = m_Window.Get();
    if (!window || name.m_Length == 0) return nullptr;
    return USI_Node_Bitmap::DynamicCast(window->FindNodeByName(name));
}

USI_Node_Button* SGS_Menu::Menu_FindButton(const MOS_StringTemp& name)
{
    USI_Node_Window* window = m_Window.Get();
    if (!window || name.m_Length == 0) return nullptr;
    return USI_Node_Button::DynamicCast(window->FindNodeByName(name));
}

// Gives the upright rectangle around the node on the screen. All corners of its box are
// transformed, so a scaled or turned node is enclosed too. Without a node or an extent out is left
// unchanged; a result of 0 also covers a rectangle without width or height after truncation, such
// as 10.2 to 10.9.
int32_t SGS_Menu::Menu_GetNodeScreenRect(USI_Node* node, PIG_Rectangle& out)
{
    if (!node) return 0;
    MAT_Vector2 corner{0.0f, 0.0f}, size{0.0f, 0.0f};
    if (!node->GetExtent(corner, size)) return 0;
    GEO_Box box;
    box.minimum = {corner.x, corner.y, 0.0f};
    box.maximum = {corner.x + size.x, corner.y + size.y, 1.0f};
    MAT_CoordinateSystem transform;
    node->GetWorldTransform(transform);
    MAT_Vector3 corners[8];
    box.Box_GetTransformedCorners(corners, transform);
    GEO_Box enclosing;
    enclosing.Box_SetFromPoints(corners, 8);
    out = {SgsMenuTrunc(enclosing.minimum.x), SgsMenuTrunc(enclosing.minimum.y),
           SgsMenuTrunc(enclosing.maximum.x), SgsMenuTrunc(enclosing.maximum.y)};
    return out.right != out.left && out.bottom != out.top ? 1 : 0;
}

int32_t SGS_Menu::Menu_GetBitmapScreenRect(USI_Node_Button* button, const MOS_StringTemp& name,
                                           PIG_Rectangle& out)
{
    if (!button) return 0;
    USI_Node_Bitmap* bitmap = USI_Node_Bitmap::DynamicCast(button->FindNodeByName(name));
    if (!bitmap)
        bitmap = USI_Node_Bitmap::DynamicCast(button->FindNodeByName(MOS_StringTemp(button->ClickArea)));
    return bitmap ? Menu_GetNodeScreenRect(bitmap, out) : 0;
}

void SGS_Menu::Menu_CollectUIGarbage()
{
    if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
}

// ---- handlers ----

void SGS_Menu::OnUserInputMouseImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || Menu_IsHidden()) return;
    // While the queued-input channel is captured, mouse messages stop here and raw keys pass.
    if (Member_IsInputCaptured(CH_QUEUED_INPUT) && message->m_Type != OS_InputMessage::MT_KEYRAW) return;
    SGS_Scene* scene = Member_GetScene();
    // Releasing the left button over the menu decides on text input: it begins when the picked
    // node is an edit field or lies inside one, hence the walk up the parents. Elsewhere, or with
    // nothing picked, it ends.
    if (message->m_Type == OS_InputMessage::MT_MOUSELBUTTONUP && Menu_IsTouched() && scene)
        if (VIS_Viewport* viewport = scene->Scene_GetViewport())
        {
            USI_Node* picked = nullptr;
            if (USI_Renderer* renderer = USI_Device::GetCurrentRenderer())
            {
                const PIG_Point point{SgsMenuTrunc(message->m_Position.x),
                                      SgsMenuTrunc(message->m_Position.y)};
                picked = m_Handler.PickNode(m_Handler.rootWindow.Get(), renderer->ScreenToUI(point), 0);
            }
            USI_Node* walk = picked;
            while (walk && !USI_Node_Edit::DynamicCast(walk)) walk = walk->m_Parent;
            if (walk)
                viewport->Viewport_BeginTextInput();
            else
                viewport->Viewport_EndTextInput();
        }
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    // Input is taken while the pointer is over this menu. During a drag it is taken anywhere, as
    // the window must see the movement and the release outside its own area.
    if (Menu_IsTouched() || (controller && controller->SceneController_GetDragScene()))
        Member_QueueInputMessage(*message);
}

void SGS_Menu::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || Menu_IsHidden() || Member_IsInputCaptured(CH_QUEUED_INPUT)) return;
    SGS_Scene* scene = Member_GetScene();
    // A menu that takes the keyboard claims a focus that nobody holds, or whose holder is garbage;
    // it doesn't take it from another live member.
    if (Menu_TakesKeyboardFocus() && scene)
    {
        SGS_Member* focus = scene->Scene_GetChannelMember(CH_FOCUSED);
        if (!focus || (focus->m_Flags & FLAG_GARBAGE) || focus == this)
            scene->Scene_SetInputFocus(CH_FOCUSED, this);
    }
    if (Menu_IsFocused()) Member_QueueInputMessage(*message);
}

void SGS_Menu::OnSceneHiddenImplementation(const EVS_RecordT<>&)
{
    if (REN_Menu* menu = m_RenderMenu.Get()) menu->Menu_ResetRenderAreas();
    m_AreasKept = 0;
}

int32_t SGS_Menu::Menu_IsOpenableLink(const MOS_StringTemp& link)
{
    return SgsMenuStartsWith(link, "http://", true) || SgsMenuStartsWith(link, "https://", true) ||
                   SgsMenuStartsWith(link, "www.", true) || SgsMenuStartsWith(link, "tarvo:", true)
               ? 1
               : 0;
}

void SGS_Menu::OnLinkEventImplementation(const EVS_RecordT<USI_Handler::LINK_EVENT, Text>& record)
{
    switch (record.Arg<0>())
    {
    case USI_Handler::LINK_ENTERED:
        m_CursorKind = 13;
        return;
    case USI_Handler::LINK_LEFT:
        m_CursorKind = 2;
        return;
    case USI_Handler::LINK_CLICKED:
        break;
    default:
        return;
    }
    // Link text comes from the layout's contents, so it is checked before it is passed to the
    // browser. A refused link is logged in shortened, printable form.
    const Text& link = record.Arg<1>();
    if (!Menu_IsOpenableLink(MOS_StringTemp(link)))
    {
        SgsMenuWarn("SGS_Menu::OnLinkEventImplementation()",
                    "link refused: " + SgsMenuNarrow(MOS_StringTemp(link), kMenuLinkLogLength));
        return;
    }
    if (SGI_InterfaceController* ui = SgsMenuInterface()) ui->OpenInWebBrowserSecure.Event_Fire(link, 0);
}

void SGS_Menu::OnChangeMouseCursorImplementation(const EVS_RecordT<USI_Handler::USI_CURSOR>& record)
{
    m_CursorKind = record.Arg<0>() ? 1 : 3;
}

void SGS_Menu::OnShowEditContextMenuImplementation(const EVS_RecordT<USI_Node_Edit*>& record)
{
    USI_Node_Edit* edit = record.Arg<0>();
    SGS_Scene* scene = Member_GetScene();
    if (!edit || !scene) return;
    auto remove = [](SGS_Member* member)
    {
        if (!member || !member->Node_GetParent()) return;
        if (auto* factory = static_cast<DAB_Factory*>(member->Node_GetListOwner()))
        {
            DAB_Node* node = member;
            factory->Factory_DeleteNode(&node, 0, 0);
        }
    };
    const MOS_StringTemp className(u"SGS_CutPasteMenu");
    const MOS_StringTemp name(u"cutpaste");
    // A scene has one cut and paste menu. The one this menu opened before goes, and so does one of
    // the same name that another menu opened.
    remove(m_CutPasteMenu.Get());
    remove(scene->Scene_FindMember(className, name));
    // Looked up again because the removal skips a member without a parent or factory; one that is
    // still there is used again.
    SGS_Member* made = scene->Scene_FindMember(className, name);
    if (!made) made = scene->Scene_CreateMember(className, name, scene->Scene_GetMemberNode());
    m_CutPasteMenu.Reference_Assign(made);
    if (RTTI_IsKindOf(made, SGS_CutPasteMenu::GetStaticClass()))
        static_cast<SGS_CutPasteMenu*>(made)->CutPasteMenu_Start(edit);
}

void SGS_Menu::OnStopEditingImplementation(const EVS_RecordT<USI_Node_Edit*>&)
{
    SGS_Scene* scene = Member_GetScene();
    if (VIS_Viewport* viewport = scene ? scene->Scene_GetViewport() : nullptr)
        viewport->Viewport_EndTextInput();
}

void SGS_Menu::OnMemberTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record)
{
    // The pointer has left, so the hover state must end; the buttons are not released, since a
    // drag may go on.
    if (record.Arg<0>() == ST_LEFT) Menu_ReleasePointer(0, 0);
}

void SGS_Menu::OnMemberPickedImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (record.Arg<1>() == SGS_ScenePick::BT_LEFT && record.Arg<0>() == ST_ENTERED) Menu_BringToFront(1, 0);
}

void SGS_Menu::OnMemberDraggedImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // Ends the period in which the whole window is kept on the screen: from the first drag on, the
    // user may push it outside up to the class's share.
    if (record.Arg<1>() == SGS_ScenePick::BT_LEFT) m_KeepOnScreenCounter = 10;
}

void SGS_Menu::OnMemberFocusedImplementation(const EVS_RecordT<STATE_TRANSITION>& record)
{
    Menu_ApplyFocus(record.Arg<0>());
}

namespace
{
float SgsMenuShowHideDuration(SGS_Member* member)
{
    const INT_ShowHide* fade = member->Member_FindShowHide();
    return fade ? fade->ShowHide_GetActive().duration : kMenuShowHideFallback;
}
} // namespace

void SGS_Menu::OnMemberHidingImplementation(const EVS_RecordT<>&)
{
    // The scaling takes as long as the member's own fade, so both end together.
    Menu_SetChannel(CHANNEL_SHOW_SCALE, Menu_GetHiddenScale(), SgsMenuShowHideDuration(this), Menu_GetTime());
}

void SGS_Menu::OnMemberHiddenImplementation(const EVS_RecordT<>&)
{
    // Brings the scale to its hidden value at once, so that the next show grows from there. The
    // deletion is just noted here and done by Menu_Update, once this event has been handled.
    Menu_SetChannel(CHANNEL_SHOW_SCALE, Menu_GetHiddenScale(), 0.0f, Menu_GetTime());
    Menu_SendToBack();
    m_Handler.HideRootWindow();
    if (Menu_ClosesWhenHidden()) m_CloseRequested = 1;
}

void SGS_Menu::OnMemberShowingImplementation(const EVS_RecordT<>&)
{
    // Without scaling the full size counts from the first moment.
    const float duration = Menu_GetHiddenScale() == 1.0f ? 0.0f : SgsMenuShowHideDuration(this);
    Menu_SetChannel(CHANNEL_SHOW_SCALE, 1.0f, duration, Menu_GetTime());
}

void SGS_Menu::OnMemberShownImplementation(const EVS_RecordT<>&)
{
    Menu_SetChannel(CHANNEL_SHOW_SCALE, 1.0f, 0.0f, Menu_GetTime());
}

void SGS_Menu::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    // The node may live on for a while before its destructor runs, so it must vanish from the
    // screen and from hit tests now. Leaving the parent's list also ends the dimming there if no
    // other sub-menu is left.
    if (REN_Menu* menu = m_RenderMenu.Get())
    {
        menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 0);
        menu->Menu_ResetRenderAreas();
    }
    m_AreasKept = 0;
    Menu_RemoveFromParent();
}

void SGS_Menu::OnShowToolTipImplementation(const EVS_RecordT<Text, PIG_Point>& record)
{
    SGS_Scene* scene = Member_GetScene();
    if (!Menu_IsShown() || !scene) return;
    // A tool tip needs a shown menu, a live member under the pointer and no drag in this scene;
    // otherwise a delayed one could open after the pointer has moved on.
    SGS_Member* pointer = scene->Scene_GetChannelMember(CH_HIT);
    if (!pointer || (pointer->m_Flags & FLAG_GARBAGE)) return;
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    if (controller && controller->SceneController_GetDragScene() == scene) return;
    // The tip opens at the pointer's last known position, not at the point that comes with the
    // event.
    const MAT_Vector2& last = SGS_SceneInput::GetStaticLastPointerPosition();
    if (SGI_InterfaceController* ui = SgsMenuInterface())
        ui->ShowToolTip.Event_Fire(static_cast<DAB_Node*>(this), record.Arg<0>(),
                                   PIG_Point{SgsMenuTrunc(last.x), SgsMenuTrunc(last.y)});
}

void SGS_Menu::OnHideToolTipImplementation(const EVS_RecordT<>&)
{
    if (SGI_InterfaceController* ui = SgsMenuInterface())
        ui->HideToolTip.Event_Fire(static_cast<DAB_Node*>(this));
}

void SGS_Menu::OnDisplayResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    // The channels hold screen-relative units, so the window keeps its place in proportion. The
    // counter is reset first, because the placement's own check is then the first of those that
    // want the whole window visible. The areas still hold old pixels and are dropped last.
    m_KeepOnScreenCounter = 0;
    Menu_ApplyPlacement(0);
    if (REN_Menu* menu = m_RenderMenu.Get()) menu->Menu_ResetRenderAreas();
    m_AreasKept = 0;
}
