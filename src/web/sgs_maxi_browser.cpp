/*
 * Slides a web panel in from the left of the screen and keeps its page, canvas and position in
 * step with the display. MaxiBrowser_Start has to run first: it enters the panel in a shared list
 * and connects the handlers. Showing, hiding and relayout then take their numbers from
 * MaxiBrowser_Fit, while m_Open decides whether a call is a change that listeners hear of. The two
 * static width queries walk the list of started panels. A crash of the page ends with the panel
 * asking for its own deletion.
 */
#include "web/sgs_maxi_browser.h"

#include "data/dab_factory.h"
#include "net/net_url.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_edit.h"
#include "web/net_web_browser_cef.h"
#include "web/spa_web_interface.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <algorithm>

RTTI_DEFINE_CLASS(SGS_MaxiBrowser, "SGS_MaxiBrowser", SGS_WebBrowserCef)

namespace
{
constexpr uint16_t kKeyF5 = 0x74;
constexpr uint16_t kKeyR = 0x52;

int32_t MaxiDisplayMode()
{
    REN_WindowHost* host = REN_GetWindowHost();
    return host ? host->Host_GetDisplayMode() : 0;
}

// Built on the first call and shared by all large panels. A panel joins in MaxiBrowser_Start, not
// in its constructor, so one that was never started counts in neither width query.
CON_ListDLL<SGS_MaxiBrowser>& MaxiList()
{
    static CON_ListDLL<SGS_MaxiBrowser> list;
    return list;
}
} // namespace

SGS_MaxiBrowser::SGS_MaxiBrowser()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_MaxiBrowser::~SGS_MaxiBrowser()
{
    // The bridge is given the browser it was attached with, which m_Bridged remembers, not
    // whichever one the panel holds now.
    if (SPA_WebInterface* bridge = SPA_WebInterface::GetInstance())
        bridge->WebInterface_DetachBrowser(m_Bridged);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Positions are centres. On a 1920 wide screen the width is capped at 572; a docked panel gets x =
// 572 / 2 - 1 = 285, so its left edge lies at -1, and type 0 gets x = 960. The 16 extra units only
// matter on narrow screens: 500 wide in mode 1 gives a width of 516 and a docked x of 257.
SGS_MaxiBrowser::Geometry
SGS_MaxiBrowser::MaxiBrowser_ComputeGeometry(int32_t screenWidth, int32_t windowMode, int32_t contentType)
{
    Geometry g;
    const int32_t widened = screenWidth + (windowMode == 1 || windowMode == 2 ? 16 : 0);
    g.width = std::min(widened, kMaxWidth);
    g.x = contentType != 0 ? g.width / 2 - 1 : screenWidth / 2;
    return g;
}

// The added 1 rounds odd heights up: 1080 gives 540 - 7 = 533, and 1081 gives 541 - 7 = 534.
int32_t SGS_MaxiBrowser::MaxiBrowser_GetCentreY(const Geometry& geometry, int32_t screenHeight)
{
    return (screenHeight + 1) / 2 + geometry.yOffset;
}

int32_t SGS_MaxiBrowser::MaxiBrowser_GetReloadForKey(const OS_InputMessage& message, int32_t control,
                                                     int32_t shift)
{
    if (message.m_Type != OS_InputMessage::MT_KEYDOWN) return RELOAD_NONE;
    // Control matters for R alone; F5 reloads with or without it. Shift is looked at afterwards,
    // so Control+Shift+R reloads past the cache just as Shift+F5 does.
    if (message.m_Code != kKeyF5 && !(message.m_Code == kKeyR && control)) return RELOAD_NONE;
    return shift ? RELOAD_IGNORING_CACHE : RELOAD;
}

void SGS_MaxiBrowser::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || !Menu_IsShown() || !WebBrowser_GetBrowser()) return;
    OS_Windows* os = OS_GetInstance();
    // With no OS instance both modifiers read as up, which leaves a plain F5 as the one key that
    // still reloads.
    const int32_t control = os ? os->OS_IsControlDown(1, 1) : 0;
    const int32_t shift = os ? os->OS_IsShiftDown(1, 1) : 0;
    const int32_t reload = MaxiBrowser_GetReloadForKey(*message, control, shift);
    if (reload != RELOAD_NONE) WebBrowser_GetBrowser()->Reload(reload);
}

int32_t SGS_MaxiBrowser::MaxiBrowser_OpenLink(const Text& url)
{
    // Both tests must hold for a link to stay inside; an internal page of another site, or a page
    // of the own site that is not internal, goes out.
    if (NET_URL_IsInternalPage(url) && NET_URL_IsOwnSite(url))
    {
        // A locked panel still answers 1: the link counts as dealt with and must not fall through
        // to the user's browser.
        if (m_NavigationLock) return 1;
        if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser()) browser->LoadUrl(url);
        Menu_Show(1, 1, 0.0f);
        return 1;
    }
    // Without an interface controller the link is dropped, and the answer is 0 all the same.
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenInWebBrowserSecure.Event_Fire(url, 0);
    return 0;
}

void SGS_MaxiBrowser::OnLinkClickedImplementation(const EVS_RecordT<Text>& record)
{
    MaxiBrowser_OpenLink(record.Arg<0>());
}

SGS_MaxiBrowser::Geometry SGS_MaxiBrowser::MaxiBrowser_GetGeometry()
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const int32_t width = screen ? screen->Screen_GetSize().x : 0;
    return MaxiBrowser_ComputeGeometry(width, MaxiDisplayMode(), WebBrowser_GetContentType());
}

// Reads the screen once for the caller and fills all three outputs. With no screen the size is 0
// by 0, so callers need no check of their own before doing arithmetic with it.
void SGS_MaxiBrowser::MaxiBrowser_Fit(Geometry& g, PIG_Point& screen, int32_t& y)
{
    DOB_Screen* display = DOB_Screen::Screen_GetInstance();
    screen = display ? display->Screen_GetSize() : PIG_Point{0, 0};
    g = MaxiBrowser_GetGeometry();
    y = MaxiBrowser_GetCentreY(g, screen.y);
}

void SGS_MaxiBrowser::MaxiBrowser_Start(const Text& url, int32_t contentType, int32_t connectWebToClient,
                                        int32_t show)
{
    // Starting the same panel again must not link its node a second time, hence the test for a
    // list it is already in.
    if (!m_ListLink.Node_GetList()) MaxiList().ListDLL_AppendNode(&m_ListLink);
    DOB_Screen* display = DOB_Screen::Screen_GetInstance();
    const int32_t height = display ? display->Screen_GetSize().y : 0;
    // Computed from the contentType argument instead of through MaxiBrowser_GetGeometry, which
    // asks the base class for its type; the new type is handed to the base only in
    // WebBrowser_Start below.
    const Geometry g = MaxiBrowser_ComputeGeometry(display ? display->Screen_GetSize().x : 0,
                                                   MaxiDisplayMode(), contentType);
    // Before the start, which may show the panel at once.
    EVS_Connect(MemberShown, static_cast<SGS_Member*>(this), this, m_ShownHandler,
                &SGS_MaxiBrowser::OnMaxiShownImplementation);
    EVS_Connect(MemberHidden, static_cast<SGS_Member*>(this), this, m_HiddenHandler,
                &SGS_MaxiBrowser::OnMaxiHiddenImplementation);
    WebBrowser_Start(url, {g.width, height + g.heightOffset}, contentType, {1024, 1024}, connectWebToClient,
                     show);
    WebBrowser_ConnectClickBrowserButton(SGI_GetInterfaceController(), 0);
    // The browser is asked for after WebBrowser_Start, so that the handlers sit on the one that
    // start left in place.
    if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser())
    {
        EVS_Connect(browser->LinkClicked, browser, this, m_LinkHandler,
                    &SGS_MaxiBrowser::OnLinkClickedImplementation);
        EVS_Connect(browser->HasCrashed, browser, this, m_CrashHandler,
                    &SGS_MaxiBrowser::OnMaxiCrashedImplementation);
    }
    // The web application's panels speak to the bridge.
    SPA_WebInterface* bridge = SPA_WebInterface::GetInstance();
    // Only content types 0 and 4 use the bridge. Comparing with m_Bridged keeps a repeated start
    // on the same browser from attaching it twice; a different browser first takes the old one
    // off.
    if (bridge && (contentType == 0 || contentType == 4) && WebBrowser_GetBrowser() != m_Bridged)
    {
        bridge->WebInterface_DetachBrowser(m_Bridged);
        m_Bridged = WebBrowser_GetBrowser();
        bridge->WebInterface_AttachBrowser(m_Bridged);
    }
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_KeyHandler,
                    &SGS_MaxiBrowser::OnUserInputKeyboardImplementation);
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this, m_DisplayHandler,
                    &SGS_MaxiBrowser::OnDisplayChangedImplementation);
}

void SGS_MaxiBrowser::MaxiBrowser_Open(const Text& url)
{
    Geometry g;
    PIG_Point screen;
    int32_t y = 0;
    MaxiBrowser_Fit(g, screen, y);
    // The content type of the start is kept, so a new address does not turn a docked panel into a
    // centred one. The centre height from the fit is not used here.
    WebBrowser_Open(url, {g.width, screen.y + g.heightOffset}, WebBrowser_GetContentType());
}

void SGS_MaxiBrowser::OnMaxiShownImplementation(const EVS_RecordT<>&)
{
    Menu_BringToFront(MaxiBrowser_FieldKeepsKeys() ? 0 : 1, 0);
    MaxiBrowserShownHidden.Event_Fire(1);
}

void SGS_MaxiBrowser::OnMaxiHiddenImplementation(const EVS_RecordT<>&)
{
    MaxiBrowserShownHidden.Event_Fire(0);
}

void SGS_MaxiBrowser::OnMaxiCrashedImplementation(const EVS_RecordT<>&)
{
    // The scene and display handlers go first, so no key or resolution change reaches the panel
    // while it waits for deletion. A panel without a parent or list owner stops here and is not
    // deleted.
    if (SGS_Scene* scene = Member_GetScene()) m_KeyHandler.Handler_DisconnectFromSender(scene);
    m_DisplayHandler.Handler_DisconnectAll();
    // Deleted at the end of the frame: the crashed browser is still firing.
    if (Node_GetParent())
        if (auto* factory = static_cast<DAB_Factory*>(Node_GetListOwner()))
        {
            DAB_Node* node = this;
            factory->Factory_DeleteNode(&node, 0, 0);
        }
}

// Called only when m_Open really changes, and after it has changed, so a listener that asks
// MaxiBrowser_IsOpen gets the new state, and each opening is told once.
void SGS_MaxiBrowser::MaxiBrowser_Tell(int32_t open)
{
    MaxiBrowserOpenedClosed.Event_Fire(open);
    if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
        hub->TutorialAppState_SetBrowserState(WebBrowser_GetContentType(), open);
}

int32_t SGS_MaxiBrowser::MaxiBrowser_FieldKeepsKeys()
{
    SGS_Scene* scene = Member_GetScene();
    SGS_Member* focused = scene ? scene->Scene_GetChannelMember(CH_FOCUSED) : nullptr;
    // The panel's own focus does not count as a field to protect. The kind test has to come before
    // the cast to SGS_Menu below, since the focused member may be something other than a menu.
    if (!focused || focused == this || !RTTI_IsKindOf(focused, SGS_Menu::GetStaticClass())) return 0;
    return USI_Node_Edit::DynamicCast(static_cast<SGS_Menu*>(focused)->Menu_GetHandler().focusControl.Get()) ? 1 : 0;
}

// All three arguments are ignored: the panel always comes to the front, and whether it takes the
// keyboard depends on MaxiBrowser_FieldKeepsKeys.
int32_t SGS_MaxiBrowser::Menu_Show(int32_t, int32_t, float)
{
    Geometry g;
    PIG_Point screen;
    int32_t y = 0;
    MaxiBrowser_Fit(g, screen, y);
    const int32_t wasOpen = m_Open;
    // A closed panel is first put just outside the left edge without a slide. At width 572 and x
    // 285 the start is -287, so its right edge is at -1. An open panel skips this and moves on
    // from where it is, without a jump.
    if (!wasOpen) Menu_SetPosition({float(-g.x - 2), float(y)}, 0, 0.0f, {0.0f, 0.0f});
    Menu_SetPosition({float(g.x), float(y)}, 0, 0.35f, {0.0f, 0.0f});
    if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser())
        browser->ResizeWebView(g.width, screen.y + g.heightOffset);
    WebBrowser_SetCanvasSize({g.width, screen.y + g.heightOffset}, 0);
    m_Open = 1;
    if (!wasOpen) MaxiBrowser_Tell(1);
    // A text field that has the keyboard (the chat's) keeps it: what the user goes on typing reaches
    // it, not a page without a field in focus. A click into the page gives the panel the keyboard.
    const int32_t answer = SGS_WebBrowserCef::Menu_Show(1, MaxiBrowser_FieldKeepsKeys() ? 0 : 1, 0.0f);
    UpdateBrowserControls.Event_Fire(m_Reload, m_CanGoBack, m_CanGoForward);
    return answer;
}

int32_t SGS_MaxiBrowser::Menu_Hide(float, float)
{
    Geometry g;
    PIG_Point screen;
    int32_t y = 0;
    MaxiBrowser_Fit(g, screen, y);
    // Goes a little further out than the start of the show: with x 285 the centre ends at -293 and
    // the right edge at -7.
    Menu_SetPosition({float(-g.x - 8), float(y)}, 0, 0.25f, {0.0f, 0.0f});
    if (m_Open)
    {
        // Cleared before the slide has ended, so both width queries leave the panel out from the
        // moment it begins to go.
        m_Open = 0;
        MaxiBrowser_Tell(0);
    }
    // The delay of 0.26 s outlasts the 0.25 s slide; a shorter one would make the panel vanish on
    // the way.
    return SGS_WebBrowserCef::Menu_Hide(0.0f, 0.26f);
}

int32_t SGS_MaxiBrowser::MaxiBrowser_Relayout()
{
    if (!m_Open) return 1;
    Geometry g;
    PIG_Point screen;
    int32_t y = 0;
    MaxiBrowser_Fit(g, screen, y);
    Menu_SetPosition({float(g.x), float(y)}, 0, 0.0f, {0.0f, 0.0f});
    if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser())
        browser->ResizeWebView(g.width, screen.y + g.heightOffset);
    WebBrowser_SetCanvasSize({g.width, screen.y + g.heightOffset}, 0);
    // Calls the base class directly, because the override would start the 0.35 s slide that a
    // relayout avoids.
    SGS_WebBrowserCef::Menu_Show(1, 1, 0.0f);
    UpdateBrowserControls.Event_Fire(m_Reload, m_CanGoBack, m_CanGoForward);
    return 0;
}

void SGS_MaxiBrowser::OnDisplayChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    MaxiBrowser_Relayout();
}

void SGS_MaxiBrowser::MaxiBrowser_Toggle()
{
    if (SGS_Member::GetExclusiveInputMember().Get() == this) return;
    if (m_Open)
        Menu_Hide(0.0f, 0.0f);
    else
        Menu_Show(1, 1, 0.0f);
}

void SGS_MaxiBrowser::OnIsNowLoadingImplementation(const EVS_RecordT<int32_t>& record)
{
    SGS_WebBrowserCef::OnIsNowLoadingImplementation(record);
    NET_WebBrowserCef* browser = WebBrowser_GetBrowser();
    // The three values are kept in members because Menu_Show and MaxiBrowser_Relayout send them
    // again, so controls are up to date without waiting for the next load.
    m_Reload = record.Arg<0>() ? 1 : 2;
    m_CanGoBack = browser && browser->CanGoBack() ? 1 : 0;
    m_CanGoForward = browser && browser->CanGoForward() ? 1 : 0;
    UpdateBrowserControls.Event_Fire(m_Reload, m_CanGoBack, m_CanGoForward);
}

float SGS_MaxiBrowser::MaxiBrowser_GetCoveredWidth()
{
    float widest = 0.0f;
    for (auto* node = MaxiList().ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        SGS_MaxiBrowser* panel = node->Node_GetItem();
        // A panel taken out of picking does not cover the scene.
        if (!panel->m_Open || !(panel->Member_GetFlags() & MF_PICKABLE)) continue;
        PIG_Point at{0, 0};
        // Takes the position on the screen at this moment, so the answer grows while a panel
        // slides in. At rest, x 285 and width 572 give 285 + 286 = 571; a panel still outside
        // gives a negative edge, and the starting 0 wins.
        panel->Menu_GetScreenPosition(at, 0, 0);
        widest = std::max(widest, float(at.x) + float(panel->MaxiBrowser_GetGeometry().width) / 2);
    }
    return widest;
}

float SGS_MaxiBrowser::MaxiBrowser_GetOpenRightEdge()
{
    float right = 0.0f;
    for (auto* node = MaxiList().ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        SGS_MaxiBrowser* panel = node->Node_GetItem();
        if (!panel->m_Open) continue;
        // Uses the geometry and not the live position, and counts panels taken out of picking too.
        // A centred panel on a 1920 wide screen reaches 960 + 286 = 1246.
        const Geometry g = panel->MaxiBrowser_GetGeometry();
        right = std::max(right, float(g.x) + float(g.width) / 2);
    }
    return right;
}
