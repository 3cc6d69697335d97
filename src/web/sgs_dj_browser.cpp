/*
 * Runs the DJ page as a sliding side panel and carries messages both ways between the page and the
 * client. DjBrowser_Start connects the handlers; from then on show and hide events end in
 * DjBrowser_Slide, delivered frames are cut into the two region pictures, and page commands pass
 * through DjBrowser_RunCommand. A look-up spans several calls: the command stores its parameters
 * and requests a page, the received page goes to the worker of SGS_DjSearch, and Menu_Update
 * collects the matches and replies. m_SearchCounter ties these steps together: an answer with
 * another id is dropped.
 */
#include "web/sgs_dj_browser.h"

#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "data/jsn_reader.h"
#include "data/jsn_text.h"
#include "net/net_url.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_handler.h"
#include "ui/usi_node.h"
#include "ui/usi_node_bitmap.h"
#include "web/net_web_browser_cef.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <algorithm>
#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(SGS_DjBrowser, "SGS_DjBrowser", SGS_WebBrowserCef)

namespace
{
using DjText = SGS_DjBrowser::Text;

// Labels for log lines only. DjBrowser_TakeSearchResult logs under kDjSearchMethod too, so that
// label does not tell which of the two steps wrote a line.
const char* const kDjCommandMethod = "SGS_DjBrowser::OnCallbackWebToClientImplementation";
const char* const kDjSearchMethod = "SGS_DjBrowser::OnDJSearchReceivedImplementation";

// The view borrows the text's memory, so the text must outlive it and stay unchanged meanwhile.
std::u16string_view DjView(const DjText& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

DjText DjNumber(uint64_t value)
{
    return DjText(std::to_string(value).c_str());
}

void DjLog(int32_t level, const char* method, const MOS_StringTemp& text)
{
    SGS_DjBrowser::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

DjText DjFromU16(const std::u16string& text)
{
    return DjText(MOS_StringTemp(text.data(), int32_t(text.size())));
}

// The page's numbers are read as 64-bit integers and a plain cast would wrap: 5000000000 becomes
// 2147483647 here, not 705032704.
int32_t DjClamp(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
} // namespace

SGS_DjBrowser::SGS_DjBrowser()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DjBrowser::~SGS_DjBrowser()
{
    // Joins the search worker while the rest of the panel still exists; this can wait for the
    // match attempt in progress.
    m_Search.reset();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The class is checked after the name because the static_cast alone would accept a node of another
// kind. Null for no parent, no such node or another class.
SGS_DjBrowser* SGS_DjBrowser::DjBrowser_Find(DAB_Node* parent, const MOS_StringTemp& name)
{
    DAB_Node* node = parent ? parent->Node_FindNode(name) : nullptr;
    return RTTI_IsKindOf(node, GetStaticClass()) ? static_cast<SGS_DjBrowser*>(node) : nullptr;
}

void SGS_DjBrowser::DjBrowser_Start(const Text& url, const PIG_Point& canvasSize, const PIG_Point& position)
{
    m_Shown = 0;
    m_SearchCounter = 0;
    // Negative positions make DjBrowser_CutRegion refuse, so neither picture event fires until the
    // page has sent its regions.
    for (int32_t i = 0; i < 2; ++i) m_RegionPosition[i] = m_RegionSize[i] = {-1, -1};
    WebBrowser_Start(WebBrowser_AppendUrlParameter(url, WebBrowser_GetVersionParameter()), canvasSize, BCT_DJ, position, 0, 1);
    DjBrowser_SetCloseButtonState(2);
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
    {
        EVS_Connect(ui->ShowDjBrowser, ui, this, m_ShowHandler, &SGS_DjBrowser::OnShowDjBrowserImplementation);
        EVS_Connect(ui->HideDjBrowser, ui, this, m_HideHandler, &SGS_DjBrowser::OnHideDjBrowserImplementation);
    }
    EVS_Connect(WindowFrameResized, static_cast<SGS_WebBrowserCef*>(this), this, m_ResizedHandler,
                &SGS_DjBrowser::OnDjFrameResizedImplementation);
    EVS_Connect(MemberPicked, static_cast<SGS_Member*>(this), this, m_PickHandler,
                &SGS_DjBrowser::OnDjPickedImplementation);
    SGS_SceneServices& services = SGS_GetSceneServices();
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this, m_DisplayHandler,
                    &SGS_DjBrowser::OnDjDisplayChangedImplementation);
    // The first slide after the start jumps to its place with time 0; DjBrowser_Slide clears the
    // flag once it has placed the window.
    m_Instant = 1;
    if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser())
    {
        EVS_Connect(browser->LinkClicked, browser, this, m_LinkHandler, &SGS_DjBrowser::OnDjLinkClickedImplementation);
        EVS_Connect(browser->CallbackWebToClient, browser, this, m_PageHandler,
                    &SGS_DjBrowser::OnDjPageCallImplementation);
    }
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->SceneCallsPerSecond1, scene, this, m_SecondHandler, &SGS_DjBrowser::OnDjSecondImplementation);
    if (services.soundVolumeSet && services.optionsSender)
        EVS_Connect(*services.soundVolumeSet, services.optionsSender, this, m_VolumeHandler,
                    &SGS_DjBrowser::OnDjVolumeImplementation);
}

// Odd sizes are rounded up: an area of 1280 x 801 gives 500 x 740 (801 - 62 = 739, then 740). The
// width stays within kMaxWidth only because that limit is itself even.
PIG_Point SGS_DjBrowser::DjBrowser_GetFitSize(const PIG_Point& area)
{
    int32_t w = std::min(area.x, kMaxWidth);
    int32_t h = area.y - 62;
    w += w & 1;
    h += h & 1;
    return {w, h};
}

void SGS_DjBrowser::DjBrowser_FitToScreen()
{
    NET_WebBrowserCef* browser = WebBrowser_GetBrowser();
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (!browser || !screen) return;
    const PIG_Point size = DjBrowser_GetFitSize(screen->Screen_GetSize());
    const PIG_Point view = browser->GetWebViewSize();
    // This runs for each delivered frame, so the page is resized only when the wanted size really
    // differs.
    if (size.x == view.x && size.y == view.y) return;
    browser->ResizeWebView(size.x, size.y);
    WebBrowser_SetCanvasSize(size, 0);
}

bool SGS_DjBrowser::DjBrowser_IsCallerAllowed(NET_WebBrowserCef* browser, const Text& name, const char* method)
{
    const Text caller = browser ? browser->GetPageCallURL() : Text();
    if (NET_URL_IsOwnSite(caller)) return true;
    // The name comes from the page, so at most its first 64 characters go into the log line.
    Text line(u"page command refused: ");
    line += name.StringMemory_GetLength() > 64 ? Text(MOS_StringTemp(name.StringMemory_GetText(), 64)) : name;
    line += u" from ";
    line += WebBrowser_CallerOrigin(caller);
    DjLog(RTTI_Class::LOG_WARN, method, line);
    return false;
}

// The own-page test stands before both messages because the second carries session keys. It looks
// at the address at the time of sending, so a browser that has moved to another site gets nothing
// from the next call on.
void SGS_DjBrowser::DjBrowser_SendAudioAndAuthTo(NET_WebBrowserCef* browser, const Text& roomKey)
{
    if (!browser || !NET_URL_IsOwnSite(browser->GetCurrentURL())) return;
    DAB_Node* options = SGS_SceneHost::SceneHost_Options();
    const DAB_F32* volume = options ? options->FindNode<DAB_F32>(u"volume") : nullptr;
    // Row 0 is the master volume and scales the other two; a missing node or row counts as 0. The
    // products are cut to whole percent: music 0.75 with master 0.75 is 56.25 and goes out as 56.
    const auto row = [volume](int32_t i) { return volume && i < volume->Value_GetCount() ? volume->F32_GetValue(i) : 0.0f; };
    const float master = row(0), effects = row(1), music = row(2);
    JSN_Json audio;
    audio.Section_SetInteger(JSN_View(u"music"), int64_t(music * master * 100.0f));
    audio.Section_SetInteger(JSN_View(u"effects"), int64_t(effects * master * 100.0f));
    browser->CallClientToWeb(Text(u"audio.volume"), audio.Json_WriteToString(1));
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    // Without a presence view the key is empty, yet "sessionID" and "pskey" are still set.
    const Text presenceKey = view ? view->PresenceView_GetSessionKey() : Text();
    JSN_Json auth;
    auth.Section_SetString(JSN_View(u"sessionID"), JSN_ToView(presenceKey));
    auth.Section_SetString(JSN_View(u"pskey"), JSN_ToView(presenceKey));
    if (!roomKey.StringMemory_IsEmpty()) auth.Section_SetString(JSN_View(u"sskey"), JSN_ToView(roomKey));
    browser->CallClientToWeb(Text(u"c2wAuth"), auth.Json_WriteToString(1));
}

void SGS_DjBrowser::DjBrowser_SendAudioAndAuth()
{
    DjBrowser_SendAudioAndAuthTo(WebBrowser_GetBrowser(), m_SessionKey);
}

// The repetition lets a page that has loaded since the last call get its volumes and keys without
// asking, and a changed session key goes out with the next call.
void SGS_DjBrowser::OnDjSecondImplementation(const EVS_RecordT<>&)
{
    DjBrowser_SendAudioAndAuth();
}

void SGS_DjBrowser::OnDjVolumeImplementation(const EVS_RecordT<int32_t, float>&)
{
    DjBrowser_SendAudioAndAuth();
}

// Both outputs stay as they were when the section is missing, so a command with only "video" keeps
// the ticker's region. A section without "width" gives width 0, which DjBrowser_CutRegion refuses,
// so that picture gets no further updates.
bool SGS_DjBrowser::DjBrowser_ReadRegion(const JSN_Section& document, const char16_t* section, PIG_Point& position,
                                         PIG_Point& size)
{
    JSN_Section* part = const_cast<JSN_Section&>(document).Section_GetSection(JSN_View(section), 0);
    if (!part) return false;
    const auto read = [part](const char16_t* name) { return DjClamp(part->Section_GetInt(JSN_View(name), 0, 1)); };
    position = {read(u"left"), read(u"top")};
    size = {read(u"width"), read(u"height")};
    return true;
}

// Nothing fires when the region misses the frame. Listeners receive a pointer to the panel's own
// picture, which the next cut overwrites, so whoever needs the pixels longer has to copy them.
void SGS_DjBrowser::DjBrowser_ExtractRegion(int32_t index, const SGS_SceneWebView::Picture& frame)
{
    Picture& out = index == 0 ? m_Video : m_Ticker;
    if (!DjBrowser_CutRegion(frame, m_RegionPosition[index & 1], m_RegionSize[index & 1], out)) return;
    Picture* picture = &out;
    if (index == 0)
        VideoUpdated.Event_Fire(picture);
    else
        TitleUpdated.Event_Fire(picture);
}

// The frame in hand was made before any resize done here, so the cuts clip against the frame's own
// size and not the new one. A null frame skips only the cuts; the base class still gets the
// record.
void SGS_DjBrowser::OnBitmapUpdatedImplementation(
    const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record)
{
    DjBrowser_FitToScreen();
    if (const SGS_SceneWebView::Picture* frame = record.Arg<0>())
    {
        DjBrowser_ExtractRegion(0, *frame);
        DjBrowser_ExtractRegion(1, *frame);
    }
    SGS_WebBrowserCef::OnBitmapUpdatedImplementation(record);
}

void SGS_DjBrowser::DjBrowser_SetCloseButtonState(int32_t child)
{
    Menu_SetSwitchIndex(MOS_StringTemp(u"CloseButtonSwitch"), child);
}

// The new state is recorded before the frame is looked up, so m_Shown and the tutorial state
// change even when the result is false. m_Instant is then kept for the next slide.
bool SGS_DjBrowser::DjBrowser_Slide(int32_t shown)
{
    m_Shown = shown;
    if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
        hub->TutorialAppState_SetBrowserState(BCT_DJ, shown);
    USI_Node_Window* window = Menu_GetWindow();
    USI_Node* frame = window ? window->FindNodeByName(MOS_StringTemp(u"WindowFrame")) : nullptr;
    if (!frame) return false;
    const MAT_Vector2 size = WebBrowser_FrameSize(frame);
    // A frame 400 wide and 600 high goes to x 193 when shown and -196 when hidden, with y 308 both
    // times, so it travels its width less 11.
    const float x = shown ? size.x / 2 - 7.0f : 4.0f - size.x / 2;
    Menu_SetPosition({x, size.y / 2 + 8.0f}, 0, m_Instant ? 0.0f : kSlideTime, {0.0f, 0.0f});
    m_Instant = 0;
    DjBrowser_SetCloseButtonState(shown ? 2 : 1);
    return true;
}

// m_Shown turns a repeated show event into nothing. The paint is asked for only after the window
// could be placed.
void SGS_DjBrowser::OnShowDjBrowserImplementation(const EVS_RecordT<>&)
{
    if (m_Shown || !DjBrowser_Slide(1)) return;
    if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser()) browser->DeliverPaint(1);
}

void SGS_DjBrowser::OnHideDjBrowserImplementation(const EVS_RecordT<>&)
{
    if (m_Shown) DjBrowser_Slide(0);
}

// Firing the interface's events lets their other listeners follow the panel; its own handlers are
// reached through the connections made in DjBrowser_Start. Without a controller the handler is
// called directly, so the panel still moves.
void SGS_DjBrowser::DjBrowser_Fire(int32_t show)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    EVS_RecordT<> none;
    if (show)
        ui ? ui->ShowDjBrowser.Event_Fire() : OnShowDjBrowserImplementation(none);
    else
        ui ? ui->HideDjBrowser.Event_Fire() : OnHideDjBrowserImplementation(none);
}

// Places the panel anew in its current state, without the slide time. The handlers ignore a state
// that is already set, so m_Shown is flipped first: a shown panel goes to 0, the show event then
// passes the test in its handler, and DjBrowser_Slide(1) sets it back to 1.
void SGS_DjBrowser::DjBrowser_Reapply()
{
    m_Instant = 1;
    const int32_t wasShown = m_Shown;
    m_Shown = wasShown ? 0 : 1;
    DjBrowser_Fire(wasShown);
}

// An event whose two sizes are equal is ignored, since the panel's place depends only on the
// frame's size.
void SGS_DjBrowser::OnDjFrameResizedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record)
{
    if (record.Arg<0>().x != record.Arg<1>().x || record.Arg<0>().y != record.Arg<1>().y) DjBrowser_Reapply();
}

void SGS_DjBrowser::OnDjDisplayChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    DjBrowser_Reapply();
}

// The transition and the button must both match; the pick then toggles the panel, and other picks
// leave it alone.
void SGS_DjBrowser::OnDjPickedImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (int32_t(record.Arg<0>()) == 3 && int32_t(record.Arg<1>()) == 2) DjBrowser_Fire(m_Shown ? 0 : 1);
}

// The link is handed to the interface controller and not loaded by this handler; without a
// controller the click has no effect.
void SGS_DjBrowser::OnDjLinkClickedImplementation(const EVS_RecordT<Text>& record)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenInWebBrowserSecure.Event_Fire(record.Arg<0>(), 0);
}

int32_t SGS_DjBrowser::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (DjView(event.name) != u"ButtonReleased" || !event.source) return 1;
    if (DjView(event.source->m_Name.Get()) != u"CloseButton") return 1;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    // DjBrowser_Slide leaves child 2 on a shown panel and child 1 on a hidden one, so a click asks
    // for the opposite state. The switch is changed by the slide that follows, not here.
    switch (Menu_GetSwitchIndex(MOS_StringTemp(u"CloseButtonSwitch")))
    {
    case 0:
        Menu_Hide(0.2f, 0.0f);
        break;
    case 1:
        if (ui) ui->ShowDjBrowser.Event_Fire();
        break;
    case 2:
        if (ui) ui->HideDjBrowser.Event_Fire();
        break;
    default:
        break;
    }
    return 0;
}

void SGS_DjBrowser::DJPanel_PlaceAndShow(const MAT_Vector2& position)
{
    Menu_SetPosition(position, 0, 0.0f, {0.0f, 0.0f});
    Menu_Show(1, 0, 0.0f);
}

void SGS_DjBrowser::OnDjPageCallImplementation(const EVS_RecordT<const Text*, const Text*>& record)
{
    if (!record.Arg<0>() || !record.Arg<1>()) return;
    DjBrowser_RunCommand(*record.Arg<0>(), *record.Arg<1>());
}

// Unknown names are dropped before the caller check, so they cause no refusal lines in the log.
// The data is parsed only once the caller has been accepted.
void SGS_DjBrowser::DjBrowser_RunCommand(const Text& name, const Text& data)
{
    const bool region = WebBrowser_IsCommand(name, u"dj.view.region");
    const bool state = WebBrowser_IsCommand(name, u"dj.state");
    const bool scrape = WebBrowser_IsCommand(name, u"p2c_scrape");
    if (!region && !state && !scrape) return;
    if (!DjBrowser_IsCallerAllowed(WebBrowser_GetBrowser(), name, kDjCommandMethod)) return;
    JSN_Json document;
    if (!WebBrowser_ReadPageData(data, document)) return;
    if (region)
    {
        DjBrowser_ReadRegion(document, u"video", m_RegionPosition[0], m_RegionSize[0]);
        DjBrowser_ReadRegion(document, u"ticker", m_RegionPosition[1], m_RegionSize[1]);
        return;
    }
    if (state)
    {
        JSN_Section* dj = document.Section_GetSection(JSN_View(u"dj"), 0);
        // A state without a "dj" section clears the name instead of keeping the previous one.
        m_DJName = dj ? Text(dj->Section_GetStringOrDefault(JSN_View(u"name"), JSN_GetEmptyString())) : Text();
        return;
    }
    // The new id outdates an earlier look-up at once, whether its page is still awaited or its
    // search still runs. The parameters below exist only once, so just the latest look-up can be
    // answered.
    m_SearchId = ++m_SearchCounter;
    m_SearchHandle = document.Section_GetStringOrDefault(JSN_View(u"handle"), JSN_GetEmptyString());
    m_SearchPattern = document.Section_GetStringOrDefault(JSN_View(u"regex"), JSN_GetEmptyString());
    m_SearchStrip = document.Section_GetBool(JSN_View(u"stripslashes"), false, 1) ? 1 : 0;
    const std::u16string_view url = DjView(document.Section_GetStringOrDefault(JSN_View(u"url"), JSN_GetEmptyString()));
    // Splits at the first question mark and drops everything from the second on: "a/b?x=1?y=2"
    // gives the address "a/b" and the query "x=1". Without a question mark the query is empty.
    const size_t first = url.find(u'?');
    const std::u16string_view address = url.substr(0, first);
    std::u16string_view query;
    if (first != std::u16string_view::npos)
    {
        query = url.substr(first + 1);
        query = query.substr(0, query.find(u'?'));
    }
    m_SearchAddress = Text(MOS_StringTemp(address.data(), int32_t(address.size())));
    m_SearchQuery = Text(MOS_StringTemp(query.data(), int32_t(query.size())));
    SGI_UiWeb& web = SGI_Role<SGI_UiWeb>();
    RTTI_Node* sender = nullptr;
    // Connected before the request, so an answer fired from inside UiWeb_RequestDJSearch is not
    // lost. For the same reason the id and parameters have to be stored by now.
    if (auto* received = web.UiWeb_GetDJSearchReceived(sender))
        EVS_Connect(*received, sender, this, m_SearchHandler, &SGS_DjBrowser::OnDJSearchReceivedImplementation);
    web.UiWeb_RequestDJSearch(m_SearchId, m_SearchAddress, m_SearchQuery);
}

// The handle and address come from the members and the id is ignored, so callers must first check
// that the answer belongs to the current look-up. A null result fills in no matches.
void SGS_DjBrowser::DjBrowser_SendSearchReply(uint64_t, const SGS_DjSearch::Result* result, const Text& error)
{
    NET_WebBrowserCef* browser = WebBrowser_GetBrowser();
    JSN_Json reply;
    reply.Section_SetString(JSN_View(u"handle"), JSN_ToView(m_SearchHandle));
    reply.Section_SetString(JSN_View(u"url"), JSN_ToView(m_SearchAddress));
    JSN_Array* matches = reply.Section_GetArray(JSN_View(u"matches"), result ? int32_t(result->matches.size()) : 0);
    // Each match becomes an array of its capture groups by position: the pattern (a)(b)? on "a ab"
    // gives [["a",""],["a","b"]].
    if (result && matches)
        for (size_t i = 0; i < result->matches.size(); ++i)
        {
            JSN_Array* groups = matches->Array_GetArray(int32_t(i), 1);
            if (!groups) break;
            for (size_t g = 0; g < result->matches[i].size(); ++g)
                if (JSN_Value* value = groups->Array_GetValue(int32_t(g), 1))
                    value->Value_SetString(JSN_ToView(DjFromU16(result->matches[i][g])));
        }
    reply.Section_SetString(JSN_View(u"error"), JSN_ToView(error));
    if (browser) browser->CallClientToWeb(Text(u"c2p_scrape"), reply.Json_WriteToString(1));
}

void SGS_DjBrowser::OnDJSearchReceivedImplementation(const EVS_RecordT<uint64_t, Text, Text>& record)
{
    const uint64_t id = record.Arg<0>();
    // A page that arrives after a newer command must not be searched, because m_SearchPattern and
    // m_SearchStrip already belong to the newer one.
    if (id != m_SearchCounter)
    {
        Text line(u"result no longer required. id = ");
        line += DjNumber(id);
        line += u", current search id = ";
        line += DjNumber(m_SearchCounter);
        DjLog(RTTI_Class::LOG_INFO, kDjSearchMethod, line);
        return;
    }
    const Text& page = record.Arg<1>();
    const Text& error = record.Arg<2>();
    // An empty page counts as a failure even without an error text; replying at once lets the page
    // close the look-up by its handle.
    if (page.StringMemory_IsEmpty() || !error.StringMemory_IsEmpty())
    {
        Text line(u"empty result or error received: ");
        line += error;
        DjLog(RTTI_Class::LOG_WARN, kDjSearchMethod, line);
        DjBrowser_SendSearchReply(id, nullptr, error);
        return;
    }
    if (!m_Search) m_Search = std::make_unique<SGS_DjSearch>();
    // The worker gets its own copies, since it reads them after this call has returned, when a new
    // command may have replaced the members.
    m_Search->Search_Start(id, std::u16string(DjView(page)), std::u16string(DjView(m_SearchPattern)),
                           m_SearchStrip != 0);
}

void SGS_DjBrowser::DjBrowser_TakeSearchResult()
{
    std::optional<SGS_DjSearch::Result> result = m_Search ? m_Search->Search_TakeResult() : std::nullopt;
    if (!result) return;
    // The id is checked a second time because a new command may have come in while the worker was
    // searching.
    if (result->id != m_SearchCounter)
    {
        Text line(u"result no longer required. id = ");
        line += DjNumber(result->id);
        line += u", current search id = ";
        line += DjNumber(m_SearchCounter);
        DjLog(RTTI_Class::LOG_INFO, kDjSearchMethod, line);
        return;
    }
    const Text error = DjFromU16(result->error);
    // An error does not hold back the matches: a search broken off midway sends those found before
    // it together with the error text.
    if (!error.StringMemory_IsEmpty())
    {
        Text line(u"regex exception: ");
        line += error;
        DjLog(RTTI_Class::LOG_ERROR, kDjSearchMethod, line);
    }
    DjBrowser_SendSearchReply(result->id, &*result, error);
}

// Waits for the worker only. If the page itself has not arrived yet, there is no result to take
// and nothing is sent.
void SGS_DjBrowser::DjBrowser_FinishSearch()
{
    if (m_Search) m_Search->Search_WaitIdle();
    DjBrowser_TakeSearchResult();
}

// Polling here keeps the reply on the thread that updates the menu; the worker only leaves its
// result to be picked up.
void SGS_DjBrowser::Menu_Update(float time, float tickLength)
{
    DjBrowser_TakeSearchResult();
    SGS_WebBrowserCef::Menu_Update(time, tickLength);
}
