/*
 * Runs the quiz page in one web view and cuts regions out of each painted frame: the menu goes
 * onto the panel's own canvas, the video out through an event. The page says where the regions lie
 * with a command, and they are used from the next frame on. Showing and hiding travel as events
 * through the interface controller and come back to this panel's handlers, where m_Shown stops
 * repeats, m_Instant skips the slide and m_Reshow lets a tab click bring the panel back.
 * QuizBrowser_Start sets this state and connects the handlers before it fires the first show.
 */
#include "web/sgs_quiz_browser.h"

#include "data/jsn_json.h"
#include "data/jsn_reader.h"
#include "data/jsn_text.h"
#include "render/material/dob_screen.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_handler.h"
#include "ui/usi_node.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_text.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_dj_browser.h"
#include "windows/mainmenu/sgs_main_menu_applet.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <algorithm>
#include <climits>
#include <string>

RTTI_DEFINE_CLASS(SGS_QuizBrowser, "SGS_QuizBrowser", SGS_WebBrowserCef)

namespace
{
using QuizText = SGS_QuizBrowser::Text;

// The method name passed along with warnings and with the caller check for page commands.
const char* const kQuizCommandMethod = "SGS_QuizBrowser::OnCallbackWebToClientImplementation";

std::u16string_view QuizView(const QuizText& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

// Takes the picture off the canvas and rebuilds its resources. WebBrowser_SetCanvasSize does this
// before m_Menu is cut anew, so the canvas does not point at the picture while it is being
// rewritten.
void QuizEmptyCanvas(USI_Node_Bitmap* canvas)
{
    if (!canvas) return;
    canvas->SourceBitmap = nullptr;
    canvas->SourceRegions = nullptr;
    canvas->SourceSize = {0, 0};
    canvas->SourceFlag = 0;
    canvas->FileName = MOS_FileName();
    canvas->CreateResources(0);
}
} // namespace

SGS_QuizBrowser::SGS_QuizBrowser()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_QuizBrowser::~SGS_QuizBrowser()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Reads the first number in the text and ignores what follows it. Only an empty text fails and
// leaves state alone; a text without digits succeeds with 0.
bool SGS_QuizBrowser::QuizBrowser_ParseState(const Text& text, int32_t& state)
{
    const std::u16string_view v = QuizView(text);
    if (v.empty()) return false;
    size_t i = 0;
    while (i < v.size() && v[i] == u' ') ++i;
    bool negative = false;
    if (i < v.size() && v[i] == u'-')
    {
        negative = true;
        ++i;
    }
    // Skips to the first digit. A minus counts only directly before it: " -12x" gives -12, while
    // "-a5" gives 5.
    for (; i < v.size() && (v[i] < u'0' || v[i] > u'9'); ++i) negative = false;
    int64_t value = 0;
    // Held at 2147483648, one above INT32_MAX, so long digit runs cannot overflow the 64-bit
    // value. The extra one lets "-2147483648" come out exact; without the minus the clamp below
    // brings it to 2147483647.
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (v[i] - u'0'), int64_t(INT32_MAX) + 1);
    if (negative) value = -value;
    state = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

void SGS_QuizBrowser::QuizBrowser_Start(const Text& url, const PIG_Point& canvasSize, const PIG_Point& position)
{
    m_Shown = 0;
    m_QuizState = 2;
    // Negative values mean that the page has not named a region yet: the menu is not cut and the
    // web view is not resized until it has.
    for (int32_t i = 0; i < 3; ++i) m_RegionPosition[i] = m_RegionSize[i] = {-1, -1};
    WebBrowser_Start(WebBrowser_AppendUrlParameter(url, WebBrowser_GetVersionParameter()), canvasSize, BCT_QUIZ, position, 1, 0);
    Menu_SetSwitchIndex(MOS_StringTemp(u"CloseButtonSwitch"), 4);
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    // Connected ahead of the first QuizBrowser_Fire below, which reaches this panel only through
    // these events when there is a controller.
    if (ui)
    {
        EVS_Connect(ui->ShowQuizBrowser, ui, this, m_ShowHandler, &SGS_QuizBrowser::OnShowQuizBrowserImplementation);
        EVS_Connect(ui->HideQuizBrowser, ui, this, m_HideHandler, &SGS_QuizBrowser::OnHideQuizBrowserImplementation);
    }
    EVS_Connect(WindowFrameResized, static_cast<SGS_WebBrowserCef*>(this), this, m_ResizedHandler,
                &SGS_QuizBrowser::OnQuizFrameResizedImplementation);
    EVS_Connect(MemberPicked, static_cast<SGS_Member*>(this), this, m_PickHandler,
                &SGS_QuizBrowser::OnQuizPickedImplementation);
    SGS_SceneServices& services = SGS_GetSceneServices();
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this, m_DisplayHandler,
                    &SGS_QuizBrowser::OnQuizDisplayChangedImplementation);
    SGS_Scene* scene = Member_GetScene();
    if (SGS_Tarvo* menu = scene ? scene->Scene_FindMemberOfClass<SGS_Tarvo>(MOS_StringTemp(u"tarvomenu")) : nullptr)
        EVS_Connect(menu->TarvoMenuSceneTabClicked, menu, this, m_TabHandler,
                    &SGS_QuizBrowser::OnQuizTabClickedImplementation);
    // The first show goes to its place without a slide. Should it be turned down because no chat
    // scene is current, both flags stay set, and a later tab click can still show the panel, again
    // at once.
    m_Instant = 1;
    m_Reshow = 1;
    QuizBrowser_Fire(1);
    if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser())
        EVS_Connect(browser->CallbackWebToClient, browser, this, m_PageHandler,
                    &SGS_QuizBrowser::OnQuizPageCallImplementation);
    if (scene)
        EVS_Connect(scene->SceneCallsPerSecond1, scene, this, m_SecondHandler,
                    &SGS_QuizBrowser::OnQuizSecondImplementation);
    if (services.soundVolumeSet && services.optionsSender)
        EVS_Connect(*services.soundVolumeSet, services.optionsSender, this, m_VolumeHandler,
                    &SGS_QuizBrowser::OnQuizVolumeImplementation);
}

// With a controller the request goes out as an event, so other listeners hear it too; without one
// the handler is called directly with an empty record.
void SGS_QuizBrowser::QuizBrowser_Fire(int32_t show)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    EVS_RecordT<> none;
    if (show)
        ui ? ui->ShowQuizBrowser.Event_Fire() : OnShowQuizBrowserImplementation(none);
    else
        ui ? ui->HideQuizBrowser.Event_Fire() : OnHideQuizBrowserImplementation(none);
}

// Puts the panel in its place again after a size change. The handlers return early when the state
// already matches, so m_Shown is flipped first: a shown panel goes 1 to 0, the show runs and sets
// it back to 1; a hidden one goes 0 to 1 and is hidden again.
void SGS_QuizBrowser::QuizBrowser_Reapply()
{
    m_Instant = 1;
    const int32_t wasShown = m_Shown;
    m_Shown = wasShown ? 0 : 1;
    QuizBrowser_Fire(wasShown);
}

// Null when there is no scene, no menu or no current applet, so callers have to test the answer.
SGS_MainMenuApplet* SGS_QuizBrowser::QuizBrowser_GetCurrentApplet() const
{
    SGS_Scene* scene = Member_GetScene();
    SGS_Tarvo* menu = scene ? scene->Scene_FindMemberOfClass<SGS_Tarvo>(MOS_StringTemp(u"tarvomenu")) : nullptr;
    return menu ? SGS_GetMainMenuApplet(menu->Tarvo_GetCurrentApplet()) : nullptr;
}

void SGS_QuizBrowser::OnShowQuizBrowserImplementation(const EVS_RecordT<>&)
{
    if (m_Shown) return;
    SGS_MainMenuApplet* applet = QuizBrowser_GetCurrentApplet();
    if (!applet || applet->MainMenuApplet_GetKind() != SGS_MainMenuApplet::KIND_CHAT_SCENE) return;
    SGS_Scene* room = applet->MainMenuApplet_GetScene();
    // A room with the lowest flag bit set does not get the panel.
    if (!room || (room->Scene_GetFlags() & 1u)) return;
    USI_Node_Window* window = Menu_GetWindow();
    USI_Node* frame = window ? window->FindNodeByName(MOS_StringTemp(u"WindowFrame")) : nullptr;
    if (!frame) return;
    const MAT_Vector2 size = WebBrowser_FrameSize(frame);
    // The position is the centre, so the left edge comes to -8: a frame 300 wide and 800 high goes
    // to 142, 404.
    Menu_SetPosition({size.x / 2 - 8.0f, size.y / 2 + 4.0f}, 0, m_Instant ? 0.0f : kSlideTime, {0.0f, 0.0f});
    m_Shown = 1;
    m_Reshow = 1;
    // Cleared only once a show has gone through, so a refused one does not use up the instant
    // placement.
    m_Instant = 0;
    Menu_SetSwitchIndex(MOS_StringTemp(u"CloseButtonSwitch"), 4);
    // Frames that arrived while hidden left the canvas empty, so a paint is requested now. m_Shown
    // must be set by then, as the menu is cut only for a shown panel.
    if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser()) browser->DeliverPaint(1);
}

void SGS_QuizBrowser::OnHideQuizBrowserImplementation(const EVS_RecordT<>&)
{
    if (!m_Shown) return;
    m_Shown = 0;
    Menu_SetSwitchIndex(MOS_StringTemp(u"CloseButtonSwitch"), 3);
    USI_Node_Window* window = Menu_GetWindow();
    if (USI_Node* frame = window ? window->FindNodeByName(MOS_StringTemp(u"WindowFrame")) : nullptr)
    {
        const MAT_Vector2 size = WebBrowser_FrameSize(frame);
        // Puts the right edge at 0, just out of view: a frame 300 wide goes to -150. The panel is
        // moved and not closed, so the page runs on and the video can still be cut.
        Menu_SetPosition({-size.x / 2, size.y / 2 + 4.0f}, 0, m_Instant ? 0.0f : kSlideTime, {0.0f, 0.0f});
    }
    m_Instant = 0;
}

void SGS_QuizBrowser::OnQuizFrameResizedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record)
{
    // WebBrowser_SetCanvasSize fires this event for every menu frame, mostly with equal sizes.
    // Reapplying on those would put the panel in place at once and cut a running slide short.
    if (record.Arg<0>().x != record.Arg<1>().x || record.Arg<0>().y != record.Arg<1>().y) QuizBrowser_Reapply();
}

void SGS_QuizBrowser::OnQuizDisplayChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    QuizBrowser_Reapply();
}

void SGS_QuizBrowser::OnQuizPickedImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // Hides without touching m_Reshow, so unlike the close button this lets the next tab click
    // show the panel again.
    if (int32_t(record.Arg<0>()) == 3 && int32_t(record.Arg<1>()) == 2 && m_Shown) QuizBrowser_Fire(0);
}

void SGS_QuizBrowser::OnQuizTabClickedImplementation(const EVS_RecordT<int32_t>&)
{
    SGS_MainMenuApplet* applet = QuizBrowser_GetCurrentApplet();
    if (!applet || applet->MainMenuApplet_GetKind() != SGS_MainMenuApplet::KIND_CHAT_SCENE ||
        !applet->MainMenuApplet_GetScene())
        return;
    SGS_Visual* own = applet->MainMenuApplet_GetOwnAvatar();
    SGS_Behavior* active = own ? own->Visual_GetActiveBehavior() : nullptr;
    // A running quiz brings the panel back even after the user closed it; otherwise m_Reshow
    // decides.
    if (RTTI_IsKindOf(active, SGS_UserQuiz::GetStaticClass()) || m_Reshow) QuizBrowser_Fire(1);
}

// Answers 1 for events it leaves alone and 0 for a release of CloseButton, even when the switch
// index matches no case. The index doubles as the button's meaning: the show handler sets 4, so a
// click hides, and the hide handler sets 3, so a click shows.
int32_t SGS_QuizBrowser::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (QuizView(event.name) != u"ButtonReleased" || !event.source) return 1;
    if (QuizView(event.source->m_Name.Get()) != u"CloseButton") return 1;
    switch (Menu_GetSwitchIndex(MOS_StringTemp(u"CloseButtonSwitch")))
    {
    case 0:
        Menu_Hide(0.2f, 0.0f);
        break;
    case 3:
        if (SGS_MainMenuApplet* applet = QuizBrowser_GetCurrentApplet())
            if (applet->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE)
                applet->MainMenuApplet_SetSceneFocus(1);
        QuizBrowser_Fire(1);
        break;
    case 4:
        QuizBrowser_Fire(0);
        // Only the close button clears this, which keeps tab clicks from reopening the panel
        // outside a quiz. The next successful show sets it again.
        m_Reshow = 0;
        break;
    default:
        break;
    }
    return 0;
}

void SGS_QuizBrowser::OnQuizPageCallImplementation(const EVS_RecordT<const Text*, const Text*>& record)
{
    if (!record.Arg<0>() || !record.Arg<1>()) return;
    QuizBrowser_RunCommand(*record.Arg<0>(), *record.Arg<1>());
}

void SGS_QuizBrowser::QuizBrowser_RunCommand(const Text& name, const Text& data)
{
    const bool region = WebBrowser_IsCommand(name, u"quiz.view.region");
    const bool state = WebBrowser_IsCommand(name, u"quiz.state");
    if (!region && !state)
    {
        Text line(u"unhandled command: ");
        // The name comes from the page and can be of any length, so the warning carries at most 64
        // units of it.
        line += name.StringMemory_GetLength() > 64 ? Text(MOS_StringTemp(name.StringMemory_GetText(), 64)) : name;
        WebBrowser_Warn(kQuizCommandMethod, line);
        return;
    }
    // The caller is checked before the data is parsed, so a page that is refused changes neither
    // the regions nor the state.
    if (!SGS_DjBrowser::DjBrowser_IsCallerAllowed(WebBrowser_GetBrowser(), name, kQuizCommandMethod)) return;
    JSN_Json document;
    if (!WebBrowser_ReadPageData(data, document)) return;
    if (region)
    {
        SGS_DjBrowser::DjBrowser_ReadRegion(document, u"view", m_RegionPosition[REGION_VIEW], m_RegionSize[REGION_VIEW]);
        SGS_DjBrowser::DjBrowser_ReadRegion(document, u"menu", m_RegionPosition[REGION_MENU], m_RegionSize[REGION_MENU]);
        SGS_DjBrowser::DjBrowser_ReadRegion(document, u"video", m_RegionPosition[REGION_VIDEO],
                                            m_RegionSize[REGION_VIDEO]);
        return;
    }
    JSN_Section* room = document.Section_GetSection(JSN_View(u"room"), 0);
    if (!room) return;
    Text text = room->Section_GetStringOrDefault(JSN_View(u"state"), JSN_GetEmptyString());
    // The page may send the state as text or as a number. A number is turned into text, 3 into
    // "3", so that both take the same way through QuizBrowser_ParseState.
    if (text.StringMemory_IsEmpty() && room->Section_IsIntegerOrBool(JSN_View(u"state")))
        text = Text(std::to_string(room->Section_GetInt(JSN_View(u"state"), 0, 1)).c_str());
    int32_t parsed = 0;
    // An empty or absent state keeps the last one.
    if (QuizBrowser_ParseState(text, parsed)) m_QuizState = parsed;
}

void SGS_QuizBrowser::QuizBrowser_SendAudioAndAuth()
{
    SGS_DjBrowser::DjBrowser_SendAudioAndAuthTo(WebBrowser_GetBrowser(), m_SessionKey);
}

void SGS_QuizBrowser::OnQuizSecondImplementation(const EVS_RecordT<>&)
{
    QuizBrowser_SendAudioAndAuth();
}

void SGS_QuizBrowser::OnQuizVolumeImplementation(const EVS_RecordT<int32_t, float>&)
{
    // Sends at once, so the page need not wait for the next timed call. The values in the record
    // are not used.
    QuizBrowser_SendAudioAndAuth();
}

// Lays out the window around a menu of the given size; the second argument is ignored. Sides are
// held to at least 250 by 70 and rounded up to even numbers, so 301 by 95 becomes 302 by 96.
void SGS_QuizBrowser::WebBrowser_SetCanvasSize(const PIG_Point& size, int32_t)
{
    int32_t w = std::clamp(size.x, 250, PIG_BITMAP_MAX_SIDE);
    int32_t h = std::clamp(size.y, 70, PIG_BITMAP_MAX_SIDE);
    w += w & 1;
    h += h & 1;
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    // The frame is at least as high as the screen: a menu 400 high on a 1080 screen gets a frame
    // height of 1080, while m_LayoutSize keeps the 400.
    const int32_t frameHeight = std::max(h, screen ? screen->Screen_GetSize().y : 0);
    m_LayoutSize = {w, h};
    const float W = float(w), F = float(frameHeight);
    QuizEmptyCanvas(WebBrowser_GetCanvas());
    const LayoutMargins m = WebBrowser_GetMargins();
    // Both stay zero when the margins were not measured or the frame is not found; the event below
    // then carries equal sizes and moves nothing.
    PIG_Point oldFrame{0, 0}, newFrame{0, 0};
    if (USI_Node* frame = m.measured ? WebBrowser_Node(u"WindowFrame") : nullptr)
    {
        const MAT_Vector2 before = WebBrowser_FrameSize(frame);
        oldFrame = {int32_t(before.x), int32_t(before.y)};
        if (USI_Node_ScalableBitmap* bitmap = USI_Node_ScalableBitmap::DynamicCast(frame))
            bitmap->SetSize(W + m.frame.x, F + m.frame.y);
        newFrame = {int32_t(W + m.frame.x), int32_t(F + m.frame.y)};
        frame->m_Position = m.frameOffset;
    }
    if (USI_Node* button = WebBrowser_Node(u"CanvasButton"))
        button->m_Position = {0.0f, float(size.y / 2) - (m.frame.y + F) / 2 - 24.0f + m.frame.y, 0.0f};
    // The offset of the controls is used only from the second measuring level on. It is taken from
    // half the width and height because positions here count from the centre.
    if (m.measured >= 2)
        if (USI_Node* controls = WebBrowser_Node(u"Controls"))
            controls->m_Position = {m.controlsOffset.x - W / 2, m.controlsOffset.y - F / 2, 0.0f};
    if (auto* title = USI_Node_Text::DynamicCast(WebBrowser_Node(u"TitleText")))
    {
        title->TextAreaSize.x = W + m.title;
        title->TextDirty = 1;
    }
    if (USI_Node* close = WebBrowser_Node(u"CloseButton")) close->m_Position = {W + m.close, close->m_Position.y, 0.0f};
    if (USI_Node* anchor = WebBrowser_Node(u"TutorialAnchor1")) anchor->m_Position = {2 - W / 2, 14 - F / 2, 0.0f};
    WindowFrameResized.Event_Fire(oldFrame, newFrame);
}

// The video is cut whether or not the panel is shown; the menu needs m_Shown.
void SGS_QuizBrowser::QuizBrowser_ExtractRegion(int32_t index, const SGS_SceneWebView::Picture& frame)
{
    if (index == REGION_VIDEO)
    {
        if (!SGS_DjBrowser::DjBrowser_CutRegion(frame, m_RegionPosition[REGION_VIDEO], m_RegionSize[REGION_VIDEO],
                                                m_Video))
            return;
        // Listeners get a pointer to the member, which the next video cut overwrites, so the
        // picture has to be used or copied before then.
        Picture* picture = &m_Video;
        VideoUpdated.Event_Fire(picture);
        return;
    }
    const PIG_Point& at = m_RegionPosition[REGION_MENU];
    PIG_Point size = m_RegionSize[REGION_MENU];
    if (at.x < 0 || at.y < 0 || size.x <= 0 || size.y <= 0) return;
    // Rounded like the layout, so picture and canvas agree. Only a menu below 250 by 70 differs:
    // its layout grows to that minimum, while the cut keeps the smaller size.
    size = {std::min(size.x, PIG_BITMAP_MAX_SIDE), std::min(size.y, PIG_BITMAP_MAX_SIDE)};
    size.x += size.x & 1;
    size.y += size.y & 1;
    // Done for a hidden panel as well, so its frame already has the right size when it is shown.
    // It also empties the canvas, so it must come before the cut into m_Menu and not after the
    // picture is set.
    WebBrowser_SetCanvasSize(size, 1);
    if (!m_Shown || !SGS_DjBrowser::DjBrowser_CutRegion(frame, at, size, m_Menu)) return;
    if (USI_Node_Bitmap* canvas = WebBrowser_GetCanvas())
    {
        // The canvas is given the address of m_Menu, not a copy, so the member has to stay in
        // place as long as the canvas shows it.
        canvas->SourceBitmap = &m_Menu;
        canvas->SourceRegions = nullptr;
        canvas->SourceSize = m_Menu.Bitmap_GetSize();
        canvas->SourceFlag = 0;
        canvas->FileName = MOS_FileName();
        canvas->CreateResources(0);
    }
}

void SGS_QuizBrowser::OnBitmapUpdatedImplementation(
    const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record)
{
    const SGS_SceneWebView::Picture* frame = record.Arg<0>();
    NET_WebBrowserCef* browser = WebBrowser_GetBrowser();
    const PIG_Point& view = m_RegionSize[REGION_VIEW];
    // Comes before the test of the frame, so an update without a picture still applies the size
    // that the page asked for.
    if (browser && view.x > 0 && view.y > 0 && view.x <= PIG_BITMAP_MAX_SIDE && view.y <= PIG_BITMAP_MAX_SIDE)
    {
        const PIG_Point now = browser->GetWebViewSize();
        // Resizes only on a difference; otherwise each paint would ask for another resize. The
        // frame in hand was painted before the change and is still cut below.
        if (now.x != view.x || now.y != view.y) browser->ResizeWebView(view.x, view.y);
    }
    if (!frame) return;
    QuizBrowser_ExtractRegion(REGION_MENU, *frame);
    QuizBrowser_ExtractRegion(REGION_VIDEO, *frame);
}
