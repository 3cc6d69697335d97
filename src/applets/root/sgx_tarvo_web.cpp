// The root applet's web pages: own pages in the large browser panel, "tarvo:" links to the named
// pipe's link mode, other addresses to the user's browser (after a warning for untrusted ones), and
// the plain browser windows.
#include "applets/root/sgx_tarvo.h"

#include "applets/sgx_applet_services.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/os_log.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_factory.h"
#include "net/net_url.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_pick.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_dj_browser.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_quiz_browser.h"
#include "web/sgs_web_browser_cef.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/sgs_message_box.h"

namespace
{
using Text = SGX_Tarvo::Text;

bool StartsWithNoCase(const Text& text, const char16_t* prefix)
{
    const MOS_StringTemp head(prefix);
    return text.StringMemory_GetLength() >= head.m_Length &&
           MOS_StringTemp(text.StringMemory_GetText(), head.m_Length).StringTemp_CompareNoCase(head) == 0;
}

// The address up to its first "?".
Text BeforeQuery(const Text& address)
{
    // The scan is bounded by the length, so an address without "?" comes back whole. "a/b?x=1"
    // stops at length 3 and gives "a/b", while "?x=1" gives an empty text.
    const char16_t* text = address.StringMemory_GetText();
    int32_t length = 0;
    while (length < address.StringMemory_GetLength() && text[length] != u'?') ++length;
    return Text(MOS_StringTemp(text, length));
}

Text LanguageCode()
{
    return SGX_AppletHost::AppletHost_Get().AppletHost_GetLanguageCode();
}

// The panel browser (DJ or quiz) of the name opens the address of the kind when the scene has it;
// else, unless windows are off, a new one is made and started there.
template <class Browser>
void OpenPanelBrowser(SGS_Scene* scene, const Text& name, const Text& address, const PIG_Point& size,
                      const PIG_Point& position, int32_t kind, int32_t noWindows,
                      void (Browser::*start)(const Text&, const PIG_Point&, const PIG_Point&))
{
    // The lookup goes by class and name together, so a DJ and a quiz browser of the same name do
    // not find each other.
    if (Browser* open = scene->FindMember<Browser>(MOS_StringTemp(name)))
    {
        // An open browser gets the new address, size and kind but no position, so it isn't moved
        // here. This also happens while windows are off, since that test comes later.
        open->WebBrowser_Open(address, size, kind);
        return;
    }
    if (noWindows) return;
    // The start method comes in as a member pointer because the two browser classes name theirs
    // differently. If the member can't be made, the request ends silently.
    if (Browser* made = scene->CreateMember<Browser>(MOS_StringTemp(name), nullptr, 0))
        (made->*start)(address, size, position);
}

// The level is tested before the line is built, so a disabled level costs no text work. The
// address goes through OS_LogAddress rather than into the log directly.
void WebLog(int32_t level, const char* method, const char16_t* text, const Text& address)
{
    RTTI_Class* record = SGX_Tarvo::GetStaticClass();
    if (!record->Class_IsLogEnabled(level, record)) return;
    Text line(text);
    line += OS_LogAddress(address);
    record->Class_Log(level, method, MOS_StringTemp(line));
}
} // namespace

// Adds the login text at most once. The address comes back unchanged when it is foreign, when
// there is no presence controller, or when its query already holds a login, so calling this again
// on such an address does no harm.
Text SGX_Tarvo::Tarvo_WithAutoLogin(const Text& address) const
{
    // The login proof goes only to the own site.
    if (!NET_URL_IsOwnSite(MOS_StringTemp(address))) return address;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (!presence) return address;
    bool hasLogin = false;
    // The call returns whether there is a query and fills hasLogin by reference, so both answers
    // must be read after it.
    const bool hasQuery = NET_URL_HasQuery(MOS_StringTemp(address), hasLogin);
    if (hasQuery && hasLogin) return address;
    Text out(address);
    // The argument tells the presence controller what it is appending to: 0 when the address
    // already has a query, 1 when the login text is the first part of one.
    out += presence->Presence_GetAutoLoginString(hasQuery ? 0 : 1);
    return out;
}

// Passes the address on unchanged. It neither adds the login text nor asks the user, so a caller
// that wants either must do it before this call.
void SGX_Tarvo::Tarvo_OpenExternal(const Text& address)
{
    SGI_Role<SGI_Commands>().Commands_OpenDocument(address);
}

// Works in a fixed order: make the address absolute, send pages that aren't internal away, apply
// the switch address, add the login, then choose between the user's browser and the panel. A flag
// of 0 asks for the login text and also decides the name and start mode of a new panel.
void SGX_Tarvo::OnOpenTarvoWebsiteInWebBrowserImplementation(const EVS_RecordT<Text, int32_t>& record)
{
    const Text& text = record.Arg<0>();
    const int32_t flag = record.Arg<1>();
    Text address;
    // Only these two schemes count as absolute. Anything else, such as "users/my", is taken as a
    // path and appended to the site address.
    if (StartsWithNoCase(text, u"http:") || StartsWithNoCase(text, u"https:"))
        address = text;
    else
    {
        SGA_AssetController* assets = SGA_GetAssetServices().assetController;
        Text site = assets ? assets->AssetController_GetWebsitePath() : Text();
        // Only the site part is localized. The text is appended afterwards as it stands and
        // without a separator, so the join depends on how the site address ends.
        address = SGC_ChatHost::ChatHost_Get().ChatHost_LocalizeUrl(site);
        address += text;
    }
    // This comes before the switch address and the login are applied, so a page leaving here
    // carries neither.
    if (!NET_URL_IsInternalPage(MOS_StringTemp(address)))
    {
        Tarvo_OpenExternal(address);
        return;
    }
    // A non-empty address from the switches replaces whichever internal page was asked for. It
    // must be set before the login step, so that the own-site test there judges the address that
    // will really be opened.
    Text replaced;
    if (SGX_AppletSwitches::AppletSwitches_Get().AppletSwitches_GetUrl(replaced) &&
        !replaced.StringMemory_IsEmpty())
        address = replaced;
    if (flag == 0) address = Tarvo_WithAutoLogin(address);

    OS_Windows* os = OS_GetInstance();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // Without a presence controller or user the role is -1, which matches none of the roles below,
    // so holding Alt then changes nothing.
    const int32_t role = own ? own->UserData_GetRole() : -1;
    // Holding Alt sends the page to the user's browser for these four roles only. The login text
    // is already in the address at this point when the flag is 0.
    if (os && os->OS_IsAltDown(1, 1) && (role == 1 || role == 2 || role == 3 || role == 7))
    {
        Tarvo_OpenExternal(address);
        return;
    }
    // Only an own page opens inside the client.
    if (!NET_URL_IsOwnSite(MOS_StringTemp(address)))
    {
        Tarvo_OpenExternal(address);
        return;
    }
    // One panel is kept in m_MaxiBrowser and used again, so its events are connected only once,
    // when it is made.
    if (SGS_MaxiBrowser* panel = m_MaxiBrowser.Get())
    {
        NET_WebBrowserCef* browser = panel->WebBrowser_GetBrowser();
        const Text current = browser ? browser->GetCurrentURL() : Text();
        const Text base = BeforeQuery(address);
        // The empty test is needed because an empty base would match whatever page is loaded. If
        // there is no browser yet, current is empty, the match fails and the address is opened.
        if (!base.StringMemory_IsEmpty() && StartsWithNoCase(current, base.StringMemory_GetText()))
            panel->Menu_Show(1, 1, 0.2f);
        else
            panel->MaxiBrowser_Open(address);
        if (SGS_Tarvo* menu = m_MainMenu.Get()) menu->Tarvo_ShowBrowserControls(1);
        return;
    }
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    // The member name follows the flag: "1" for flag 0 and "0" for any other value.
    auto* panel = scene->CreateMember<SGS_MaxiBrowser>(flag == 0 ? u"1" : u"0", nullptr, 0);
    // The reference is assigned before the null test, so a failed creation leaves it empty and the
    // next request tries again.
    m_MaxiBrowser.Reference_Assign(panel);
    if (!panel) return;
    panel->MaxiBrowser_Start(address, flag == 0 ? 4 : 0, 1, 1);
    // The reference is asked again after the start, so that nothing is connected to a panel that
    // has gone away in the meantime.
    if (!m_MaxiBrowser.Get()) return;
    // Both events are connected after the start, so one fired during it isn't heard here. That is
    // why the menu's browser controls are switched on directly below.
    Connect(TH_MAXI_BROWSER_OPENED_CLOSED, panel, panel->MaxiBrowserOpenedClosed,
            &SGX_Tarvo::OnMaxiBrowserOpenedClosedImplementation);
    Connect(TH_UPDATE_BROWSER_CONTROLS, panel, panel->UpdateBrowserControls,
            &SGX_Tarvo::OnUpdateBrowserControlsImplementation);
    if (SGS_Tarvo* menu = m_MainMenu.Get()) menu->Tarvo_ShowBrowserControls(1);
}

// The single entrance for addresses that need a check. The tests run from special to general:
// empty, "tarvo:" link, untrusted address, then trusted. A trusted address goes to the panel when
// the second argument is 0 and to the user's browser otherwise.
void SGX_Tarvo::OnOpenInWebBrowserSecureImplementation(const EVS_RecordT<Text, int32_t>& record)
{
    const Text& address = record.Arg<0>();
    const int32_t external = record.Arg<1>();
    if (address.StringMemory_IsEmpty()) return;
    // This test must stay ahead of the trust check, otherwise such links would be treated as web
    // addresses and could end in the warning box.
    if (StartsWithNoCase(address, u"tarvo:"))
    {
        // A clicked link runs only what the pipe's link mode allows.
        SGI_Role<SGI_Commands>().Commands_Handle(address, 1);
        return;
    }
    // The language code is part of the question, so the same address can be judged differently for
    // different languages.
    if (!NET_URL_IsTrusted(MOS_StringTemp(address), MOS_StringTemp(LanguageCode())))
    {
        SGS_Scene* scene = Applet_GetScene();
        if (!scene) return;
        // The address has to outlive this call because the user answers later. A further untrusted
        // request overwrites it.
        m_ExternalUrl = address;
        m_ExternalWebsiteBox.Reference_Assign(
            scene->CreateMember<SGS_MessageBox>(u"openexternalwebsite", nullptr, 1));
        SGS_MessageBox* box = m_ExternalWebsiteBox.Get();
        if (!box) return;
        // Without a screen or main canvas the box starts at 0, 0. Otherwise it gets the middle of
        // the canvas: a rectangle from 0, 0 to 1280, 720 gives 640, 360.
        PIG_Point centre{0, 0};
        if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
            if (DOB_Canvas* canvas = screen->Screen_GetMainCanvas())
            {
                const PIG_Rectangle& rect = canvas->Canvas_GetRect(0);
                centre = PIG_Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
            }
        const SGS_MessageBox::Arguments texts{address};
        box->MessageBox_Start(centre, 0, 28, &texts);
        box->Menu_BringToFront(1, 0);
        // Nothing is opened in this call. The answer arrives through this event, and its handler
        // disconnects it again.
        Connect(TH_SELECTED_OPEN_EXTERNAL_WEBSITE, box, box->Selected,
                &SGX_Tarvo::OnSelectedOpenExternalWebsiteImplementation);
        WebLog(RTTI_Class::LOG_TIME, "SGX_Tarvo::OnOpenInWebBrowserSecureImplementation", u"asking before ", address);
        return;
    }
    if (external == 0)
    {
        // The login text isn't added here because the receiving handler does so itself for flag 0.
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
            ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(address, 0);
        return;
    }
    // Tarvo_WithAutoLogin leaves foreign addresses alone, so a trusted page of another site gets
    // no login text.
    Tarvo_OpenExternal(Tarvo_WithAutoLogin(address));
}

// The event is disconnected before its sender, the box, is deleted. The address is kept in
// m_ExternalUrl and not in the box, so it is still there for the last step.
void SGX_Tarvo::OnSelectedOpenExternalWebsiteImplementation(const EVS_RecordT<int32_t>& record)
{
    Disconnect(TH_SELECTED_OPEN_EXTERNAL_WEBSITE);
    Tarvo_DeleteNode(m_ExternalWebsiteBox.Get());
    m_ExternalWebsiteBox.Reference_Assign(nullptr);
    // Only the answer 0 opens the page. With any other value the request ends here.
    if (record.Arg<0>() == 0) Tarvo_OpenExternal(m_ExternalUrl);
}

void SGX_Tarvo::OnShowHideWebBrowserImplementation(const EVS_RecordT<int32_t>& record)
{
    SGS_MaxiBrowser* panel = m_MaxiBrowser.Get();
    if (record.Arg<0>() == 0)
    {
        // Hiding leaves m_MaxiBrowser assigned, so a later show can bring the same panel back.
        if (panel && panel->Menu_IsShown()) panel->Menu_Hide(0.2f, 0.0f);
        return;
    }
    if (!panel)
    {
        // With no panel there is nothing to show, so the start page "users/my" is requested by
        // event, and the handler of that event builds the panel and its connections.
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
            ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(Text(u"users/my"), 0);
    }
    else
        panel->Menu_Show(0, 0, 0.2f);
}

void SGX_Tarvo::OnHideWebBrowserImplementation(const EVS_RecordT<>&)
{
    if (SGS_MaxiBrowser* panel = m_MaxiBrowser.Get()) panel->Menu_Hide(0.2f, 0.0f);
}

void SGX_Tarvo::OnFocusWebBrowserImplementation(const EVS_RecordT<>&)
{
    if (SGS_MaxiBrowser* panel = m_MaxiBrowser.Get()) panel->Menu_BringToFront(1, 1);
}

// Keeps the menu's browser controls in step with the panel by passing its opened or closed state
// on unchanged.
void SGX_Tarvo::OnMaxiBrowserOpenedClosedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (SGS_Tarvo* menu = m_MainMenu.Get()) menu->Tarvo_ShowBrowserControls(record.Arg<0>());
}

void SGX_Tarvo::OnUpdateBrowserControlsImplementation(const EVS_RecordT<int32_t, int32_t, int32_t>& record)
{
    SGS_Tarvo* menu = m_MainMenu.Get();
    SGS_MaxiBrowser* panel = m_MaxiBrowser.Get();
    // Updates from a hidden panel are dropped, so a page loading in the background doesn't change
    // the navigation state in the menu.
    if (menu && panel && panel->Menu_IsShown())
        menu->Tarvo_SetBrowserNavigation(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

// First works out the position, then splits by kind. Kinds 2 and 3 go to the DJ and quiz browsers;
// every other kind is a plain window, found by name or newly made. The position matters only for a
// new browser, since one already open is given just address and size.
void SGX_Tarvo::OnShowWebBrowserImplementation(const EVS_RecordT<SGS_BrowserParams>& record)
{
    const SGS_BrowserParams& params = record.Arg<0>();
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    PIG_Point position{0, 0};
    if (params.placement == 1)
    {
        if (SGS_Tarvo* menu = m_MainMenu.Get())
        {
            // Placement 1 puts the window 24 to the right of the menu's position and half its own
            // height up. A menu position of 100, 400 and a height of 200 give 124, 300.
            menu->Menu_GetScreenPosition(position, 0, 1);
            position.x += 24;
            position.y -= params.height / 2;
        }
        else if (DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr)
        {
            // Placement 1 without a main menu falls back to the middle of the main canvas, or to
            // 0, 0 if there is none.
            const PIG_Rectangle& rect = canvas->Canvas_GetRect(0);
            position = PIG_Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        }
    }
    else if (params.placement == 2)
        position = PIG_Point{params.positionX, params.positionY};
    else
    {
        MAT_Vector2 mouse{0.0f, 0.0f};
        scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
        // Half the width plus 12 is added to the mouse's x: a mouse at 300, 200 and a width of 400
        // give 512, 200. The y is taken as it is.
        position = PIG_Point{int32_t(mouse.x) + params.width / 2 + 12, int32_t(mouse.y)};
        if (screen)
        {
            const PIG_Rectangle box{position.x, position.y, position.x + params.width, position.y + params.height};
            // The shift is computed from the unshifted box and added together with the screen's
            // origin. Without a screen neither is applied and the mouse position stands.
            const PIG_Point shift = screen->Screen_GetOffsetToFitCanvas(position, 0, box, PIG_Point{0, 0});
            position.x += shift.x + screen->Screen_GetOrigin().x;
            position.y += shift.y + screen->Screen_GetOrigin().y;
        }
    }
    const Text name(params.window);
    const PIG_Point size{params.width, params.height};
    SGX_AppletSwitches& switches = SGX_AppletSwitches::AppletSwitches_Get();
    // Either switch is enough to stop OpenPanelBrowser from making a new browser. One that is
    // already open still gets the address.
    const int32_t noWindows = switches.AppletSwitches_IsStealthMode() || switches.AppletSwitches_IsNoGui();
    if (params.kind == 2)
        return OpenPanelBrowser(scene, name, params.address, size, position, 2, noWindows,
                                &SGS_DjBrowser::DjBrowser_Start);
    if (params.kind == 3)
        return OpenPanelBrowser(scene, name, params.address, size, position, 3, noWindows,
                                &SGS_QuizBrowser::QuizBrowser_Start);
    // Plain windows show only own pages; any other address takes the checked road.
    if (!NET_URL_IsOwnSite(MOS_StringTemp(params.address)))
    {
        // The argument 1 means that a trusted address goes to the user's browser and an untrusted
        // one to the warning box, so neither comes back to this handler.
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
            ui->OpenInWebBrowserSecure.Event_Fire(params.address, 1);
        return;
    }
    if (SGS_WebBrowserCef* window = scene->FindMember<SGS_WebBrowserCef>(MOS_StringTemp(name)))
    {
        NET_WebBrowserCef* browser = window->WebBrowser_GetBrowser();
        const Text current = browser ? browser->GetCurrentURL() : Text();
        const Text base = BeforeQuery(params.address);
        // Same rule as for the large panel: a window already on this page, whatever its query, is
        // shown and not loaded again.
        if (!base.StringMemory_IsEmpty() && StartsWithNoCase(current, base.StringMemory_GetText()))
            window->Menu_Show(1, 0, 0.2f);
        else
            window->WebBrowser_Open(params.address, size, params.kind);
        return;
    }
    SGS_WebBrowserCef* window = scene->CreateMember<SGS_WebBrowserCef>(MOS_StringTemp(name), nullptr, 0);
    if (!window) return;
    // Exclusive input is set before the start and only for a new window. Showing one that exists
    // doesn't change it.
    if (params.exclusive) Tarvo_SetExclusiveInputMember(window);
    window->WebBrowser_Start(params.address, size, params.kind, position, 1, 1);
}

// The kind has to be the one used to show the window, because it selects the class for the lookup.
// The same name with another kind finds a different member or none.
void SGX_Tarvo::OnDeleteWebBrowserImplementation(const EVS_RecordT<SGS_BrowserParams>& record)
{
    const SGS_BrowserParams& params = record.Arg<0>();
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    const Text name(params.window);
    const MOS_StringTemp member(name);
    if (params.kind == 2) Tarvo_DeleteNode(scene->FindMember<SGS_DjBrowser>(member));
    else if (params.kind == 3) Tarvo_DeleteNode(scene->FindMember<SGS_QuizBrowser>(member));
    else Tarvo_DeleteNode(scene->FindMember<SGS_WebBrowserCef>(member));
}

namespace
{
// The path is relative to the site and the flag is 0, so the handler adds site address and login
// text. Without an interface controller the request is dropped.
void OpenSitePage(const Text& path)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(path, 0);
}

// Copies any narrow string, not only digits. The report and edit pages pass whole paths through
// it.
Text DecimalText(const std::string& digits)
{
    Text out;
    out.StringMemory_SetChars(digits.data(), int32_t(digits.size()), 0);
    return out;
}

void WebLog(const char* method, const char16_t* text)
{
    SGX_Tarvo::GetStaticClass()->Class_Warn(method, MOS_StringTemp(text));
}
} // namespace

// The category only selects a row, and its own text never enters the path. "Item" gives
// "market/shop?cat=furniture", while an unknown or empty category opens the plain shop page.
void SGX_Tarvo::OnShowWebShopImplementation(const EVS_RecordT<Text>& record)
{
    static const char16_t* const kCategories[][2] = {{u"item", u"?cat=furniture"}, {u"outfit", u"?cat=cloth"},
                                                     {u"anim", u"?cat=anim"},       {u"smiley", u"?cat=smiley"},
                                                     {u"room", u"?cat=scene"}};
    Text path(u"market/shop");
    const Text& category = record.Arg<0>();
    const MOS_StringTemp view(category.StringMemory_GetText(), category.StringMemory_GetLength());
    for (const auto& row : kCategories)
    {
        const std::u16string_view name(row[0]);
        // Lengths must agree before the characters are compared, so the loop can't run past the
        // view and "items" doesn't match "item".
        if (size_t(view.m_Length) != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
        {
            char16_t c = view.m_Text[i];
            // Folds only A to Z, which is enough because the table names are plain lower-case
            // letters.
            if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
            same = c == name[i];
        }
        if (!same) continue;
        path += Text(row[1]);
        break;
    }
    OpenSitePage(path);
}

void SGX_Tarvo::OnShopRequestReceivedImplementation(const EVS_RecordT<int32_t>&)
{
    OpenSitePage(Text(u"market/shop"));
}

void SGX_Tarvo::OnShowNickPageImplementation(const EVS_RecordT<Text>& record)
{
    const Text& name = record.Arg<0>();
    // The name is another user's: one encoded path segment, never a path or a query of its own.
    const Text path =
        name.StringMemory_IsEmpty() ? Text(u"users/view/") : SGC_Chat::Chat_UserProfilePath(name);
    // An empty path means that the profile path builder refused the name. An empty name never gets
    // this far, as it was given the bare "users/view/" path.
    if (path.StringMemory_IsEmpty())
    {
        WebLog("SGX_Tarvo::OnShowNickPageImplementation", u"illegal user name");
        return;
    }
    OpenSitePage(path);
}

void SGX_Tarvo::OnShowRoomInfoImplementation(const EVS_RecordT<int32_t>& record)
{
    Text path(u"scenes/view/");
    path += DecimalText(std::to_string(record.Arg<0>()));
    OpenSitePage(path);
}

void SGX_Tarvo::OnReportViolationImplementation(
    const EVS_RecordT<SGI_InterfaceController::ABUSE_REPORT_TYPE, uint64_t, int32_t, int32_t>& record)
{
    // Every value is a number, so nothing needs encoding. Time 100, type 2 and the last two
    // arguments 5 and 7 give "report/?time=100&type=2&vid=5&eid=7".
    const std::string path = "report/?time=" + std::to_string(record.Arg<1>()) +
                             "&type=" + std::to_string(int32_t(record.Arg<0>())) +
                             "&vid=" + std::to_string(record.Arg<2>()) + "&eid=" + std::to_string(record.Arg<3>());
    OpenSitePage(DecimalText(path));
}

void SGX_Tarvo::OnShowLinkEditImplementation(const EVS_RecordT<DAB_Node*>& record)
{
    static const char* const kMethod = "SGX_Tarvo::OnShowLinkEditImplementation";
    DAB_Node* node = record.Arg<0>();
    // The static cast below relies on this test, since the event carries a plain node.
    if (!RTTI_IsKindOf(node, SGD_Object::GetStaticClass()))
    {
        WebLog(kMethod, u"cast failed");
        return;
    }
    auto* item = static_cast<SGD_Object*>(node);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    const int32_t role = own ? own->m_Acg : -1;
    // An object with the NPC slot counts only for roles 1 and 5. For them it passes the next test
    // even when it has no editable slots.
    const bool npc = item->Object_HasSlot(SGD_Object::SLOT_NPC) && (role == 1 || role == 5);
    if (!item->Object_HasEditableSlots() && !npc)
    {
        WebLog(kMethod, u"illegal item type (or not set)");
        return;
    }
    // The order decides when an object has several of these slots, because the first match wins:
    // door and web together open the door page.
    static const std::pair<int32_t, const char*> kPages[] = {
        {SGD_Object::SLOT_DOOR, "item/door/edit/"},   {SGD_Object::SLOT_WEB, "item/web/edit/"},
        {SGD_Object::SLOT_MUSIC, "item/radio/edit/"}, {SGD_Object::SLOT_VIDEO, "item/video/edit/"},
        {SGD_Object::SLOT_PET, "item/pet/edit/"},     {SGD_Object::SLOT_DJ_SEAT, "item/seat/edit/"}};
    const std::string id = std::to_string(item->m_ObjectId);
    for (const auto& [kind, page] : kPages)
        if (item->Object_HasSlot(kind))
        {
            OpenSitePage(DecimalText(page + id));
            return;
        }
    // Reached only if no slot in the table matched, so an NPC object that also has a door slot
    // gets the door page.
    if (npc) OpenSitePage(DecimalText("item/npc/edit/" + id));
}
