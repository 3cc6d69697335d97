#include "application/src/application_main/sgb_application_controller.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_applet_services.h"
#include "applets/sgx_presence_chat.h"
#include "application/src/application_main/app_application.h"
#include "application/src/application_main/app_locale.h"
#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_sample.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_sound.h"
#include "application/src/application_main/app_switch.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_lower_roles.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "application/src/application_main/sgb_sound.h"
#include "application/src/application_main/sgb_ui_roles.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/mos_terminate.h"
#include "chat/chat_proxy.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "net/net_transport_client_ipw_txt.h"
#include "net/net_url.h"
#include "platform/os_command_line.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_roster.h"
#include "runtime/rtti_heart_beat.h"
#include "runtime/rtti_role_publish.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_room_editing.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_web_application.h"
#include "scene/sgs_web_pages.h"
#include "ui/observers/sgi_interface_controller.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_maxi_browser.h"
#include "web/spa_arc_interface.h"
#include "web/spa_web_interface.h"
#include "window/vis_app_window.h"
#include "window/vis_tray_icon.h"
#include "windows/notifications/sgs_navigation_edit_controls.h"
#include "windows/sgs_menu.h"

#include <climits>

RTTI_DEFINE_CLASS(SGB_ApplicationController, "SGB_ApplicationController", DAB_Node)

namespace
{
SGB_ApplicationController* g_ApplicationController = nullptr;

constexpr const char* kCreateMethod = "SGB_ApplicationController::ApplicationController_CreateControllers";
constexpr float kAutoSaveSeconds = 600.0f;
// How long the shutdown waits for the applets before it quits anyway.
constexpr float kShutdownBoundSeconds = 10.0f;

// The database whose factory made the node, else the scene graph's.
DAB_DataBase* AppControllerDataBase(DAB_Node* node)
{
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        if (DAB_DataBase* base = factory->m_DataBase.Get()) return base;
    APP_SceneGraph* graph = APP_GetServices().sceneGraph;
    return graph ? graph->SceneGraph_GetDataBase() : nullptr;
}

// Hands the node to the factory that made it; the delete happens at the frame's garbage collection.
void AppControllerDelete(DAB_Node* node)
{
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

// A text of the connection settings; empty when missing.
SGB_ApplicationController::Text AppControllerConnectionSetting(DAB_Node* node, const char16_t* path)
{
    DAB_DataBase* dataBase = AppControllerDataBase(node);
    DAB_Node* root = dataBase ? dataBase->DataBase_GetRoot() : nullptr;
    const auto* setting = root ? root->FindNode<DAB_String>(MOS_StringTemp(path)) : nullptr;
    return setting ? SGB_ApplicationController::Text(setting->String_GetValue(0))
                   : SGB_ApplicationController::Text();
}

// Every row of the string setting at the path of the program's database; empty when there is none.
std::vector<SGB_ApplicationController::Text> AppControllerConnectionList(DAB_Node* node, const char16_t* path)
{
    DAB_DataBase* dataBase = AppControllerDataBase(node);
    DAB_Node* root = dataBase ? dataBase->DataBase_GetRoot() : nullptr;
    const auto* setting = root ? root->FindNode<DAB_String>(MOS_StringTemp(path)) : nullptr;
    std::vector<SGB_ApplicationController::Text> rows;
    for (int32_t i = 0; setting && i < setting->Value_GetCount(); ++i)
        rows.emplace_back(setting->String_GetValue(i));
    return rows;
}

// The command-line switch of the scenes' switches that carry a text; empty for the others.
SGB_ApplicationController::Text ControllerSwitchName(int32_t which)
{
    switch (which)
    {
    case SGS_SceneSwitches::SWITCH_DEBUG_CHOREO:
        return SGB_ApplicationController::Text(u"-debugchoreo");
    case SGS_SceneSwitches::SWITCH_SEEK_CHOREO:
        return SGB_ApplicationController::Text(u"-seekchoreo");
    case SGS_SceneSwitches::SWITCH_CONTENT_CREATION:
        return SGB_ApplicationController::Text(u"-contentcreation");
    case SGS_SceneSwitches::SWITCH_RANDOM_WALK:
        return SGB_ApplicationController::Text(u"-randomwalk");
    default:
        return SGB_ApplicationController::Text();
    }
}

// The command line's switches as the scenes read them.
class AppSceneSwitches final : public SGS_SceneSwitches
{
public:
    using Text = MOS_StringT<24, 1>;

    int32_t SceneSwitches_IsOn(int32_t which) override
    {
        switch (which)
        {
        case SWITCH_SHOW_RENDER_ORDER_AUTOMATIC:
            return APP_Switch_IsShowRenderOrderAutomatic();
        case SWITCH_SHOW_RENDER_ORDER:
            return APP_Switch_IsShowRenderOrder();
        case SWITCH_SHOW_RENDER_ORDER_MOUSE:
            return APP_Switch_IsShowRenderOrderMouse();
        case SWITCH_RENDER_RENDER_AREA:
            return APP_Switch_IsRenderRenderArea();
        case SWITCH_DO_NOT_TELL:
            return OS_GetDoNotTellFlag();
        case SWITCH_VIEWER:
            return APP_Switch_IsViewer();
        case SWITCH_STEALTH_MODE:
            return APP_Switch_IsStealthMode();
        case SWITCH_VIDEO_MODE:
            return APP_Switch_IsVideoMode();
        case SWITCH_AUTOROTATE:
        {
            OS_Windows* os = OS_GetInstance();
            return os && os->OS_GetCommandLine().CommandLine_HasParameter(MOS_StringTemp(Text("-autorotate")))
                       ? 1
                       : 0;
        }
        case SWITCH_DEBUG_CHOREO:
        case SWITCH_SEEK_CHOREO:
        case SWITCH_CONTENT_CREATION:
        case SWITCH_RANDOM_WALK:
        {
            OS_Windows* os = OS_GetInstance();
            return os && os->OS_GetCommandLine().CommandLine_HasParameter(
                             MOS_StringTemp(ControllerSwitchName(which)))
                       ? 1
                       : 0;
        }
        default:
            return 0;
        }
    }
    Text SceneSwitches_GetText(int32_t which) override
    {
        OS_Windows* os = OS_GetInstance();
        const Text name = ControllerSwitchName(which);
        if (!os || name.StringMemory_IsEmpty() ||
            !os->OS_GetCommandLine().CommandLine_HasParameter(MOS_StringTemp(name)))
            return Text();
        return os->OS_GetCommandLine().CommandLine_GetValue(MOS_StringTemp(name));
    }
};

AppSceneSwitches& AppControllerSceneSwitches()
{
    static AppSceneSwitches switches;
    return switches;
}

// The asset layer's questions: the interface language, the video mode and the chat data of a file message.
class AppAssetHost final : public SGA_AssetHost
{
public:
    int32_t AssetHost_GetLanguageIndex() override { return APP_Locale ? APP_Locale->Locale_GetIndex() : 0; }
    bool AssetHost_IsVideoMode() override { return APP_Switch_IsVideoMode() != 0; }
    Text AssetHost_MakeChatData(const Text& key, const Text& text) override
    {
        return SGC_ChatMessage_MakeData(key, text);
    }
};

AppAssetHost& AppControllerAssetHost()
{
    static AppAssetHost host;
    return host;
}

// The room session's and the room applet's answers while editing a room or dropping on its floor.
class AppRoomEditing final : public SGS_RoomEditing
{
public:
    int32_t RoomEditing_HasEditPermission(DAB_Node* roomController) override
    {
        return SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf(roomController);
    }
    int32_t RoomEditing_MayEditItem(DAB_Node* room, int32_t itemId) override
    {
        return SGD_ChatSceneController::ChatSceneController_CanMoveItemOf(room, itemId);
    }
    SGS_NavigationEdit* RoomEditing_GetNavigationEdit(DAB_Node* ownerApplet) override
    {
        return SGX_ChatScene::ChatScene_GetEditNavigationOf(ownerApplet);
    }
    SGS_NavigationEditControlsBase* RoomEditing_MakeEditControls(SGS_NavigationEdit* editLogic) override
    {
        return new SGS_NavigationEditControls(editLogic);
    }
    bool RoomEditing_GetDropAnswers(DAB_Node* room, SGS_RoomDropAnswers& out) override
    {
        return SGD_ChatSceneController::ChatSceneController_GetDropAnswers(room, out);
    }
};

AppRoomEditing& AppControllerRoomEditing()
{
    static AppRoomEditing editing;
    return editing;
}
} // namespace

// The controller's parts that the scenes reach.
class SGB_ApplicationController::AppSceneHost final : public SGS_SceneHost
{
public:
    explicit AppSceneHost(SGB_ApplicationController& owner) : m_Owner(owner) {}

    SGS_Renderer* SceneHost_GetRenderer() override { return m_Owner.ApplicationController_GetRenderer(); }
    SGS_SceneController* SceneHost_GetSceneController() override
    {
        return m_Owner.ApplicationController_GetSceneController();
    }
    DAB_Node* SceneHost_GetOptions() override { return m_Owner.ApplicationController_GetOptions(); }
    void SceneHost_SetMinimized(int32_t state) override { m_Owner.ApplicationController_SetMinimized(state); }
    void SceneHost_CycleVideoModeLevel() override { APP_VideoMode_Cycle(); }

private:
    SGB_ApplicationController& m_Owner;
};

// The options, switches, machine keys and room requests that the presence layer asks for.
class SGB_ApplicationController::AppPresenceHost final : public SGP_PresenceHost
{
public:
    explicit AppPresenceHost(SGB_ApplicationController& owner) : m_Owner(owner) {}

    SGD_Options* PresenceHost_GetOptions() override { return m_Owner.ApplicationController_GetOptions(); }
    int PresenceHost_GetSpectatorMode() override { return APP_Switch_GetSpectatorMode(); }
    int PresenceHost_IsStealthMode() override { return APP_Switch_IsStealthMode(); }
    int PresenceHost_IsItemProcessingMode() override { return APP_Switch_IsItemProcessingMode(); }
    int PresenceHost_IsNoGui() override { return APP_Switch_IsNoGui(); }
    Text PresenceHost_GetMachineId() override
    {
        return APP_Tarvo::GetTarvo() ? APP_Tarvo::GetTarvo()->App_GetMachineId() : Text();
    }
    Text PresenceHost_GetMachineKey() override
    {
        return APP_Tarvo::GetTarvo() ? APP_Tarvo::GetTarvo()->App_GetVolumeId() : Text();
    }
    // A room asked for by a worker goes the named pipe's road.
    void PresenceHost_SceneRequestReceived(const Text& text, int32_t roomId) override
    {
        if (const auto& request = APP_GetServices().sceneRequestReceived) request(text, roomId);
    }

private:
    SGB_ApplicationController& m_Owner;
};

// The presence controller of the moment as the scene layer sees it; each answer is nothing while
// there is none.
class SGB_ApplicationController::AppPresenceView final : public SGS_PresenceView
{
public:
    explicit AppPresenceView(SGB_ApplicationController& owner) : m_Owner(owner) {}

    SGS_UserData* PresenceView_GetOwnUser() override
    {
        return Presence() ? Presence()->Presence_GetUser() : nullptr;
    }
    int32_t PresenceView_GetOwnUserId(int32_t& id) override
    {
        const SGD_User* user = Presence() ? Presence()->Presence_GetUser() : nullptr;
        if (!user || user->m_UserId == -1) return 0;
        id = user->m_UserId;
        return 1;
    }
    int32_t PresenceView_GetBuddyStatus(int32_t userId) override
    {
        return Presence() ? Presence()->Presence_GetBuddyStatus(userId) : 0;
    }
    bool PresenceView_FindBuddy(int32_t userId, int32_t& presenceState) override
    {
        const SGD_User* buddy =
            Presence() ? SGP_Roster::Roster_FindBuddy(Presence()->Presence_GetRoster(), userId) : nullptr;
        if (buddy) presenceState = buddy->m_PresenceState;
        return buddy != nullptr;
    }
    int32_t PresenceView_IsIgnored(int32_t userId) override
    {
        return Presence() && Presence()->Presence_IsIgnored(userId) ? 1 : 0;
    }
    EVS_EventT<int32_t, int32_t>* PresenceView_GetBuddyIgnoreStateChanged(RTTI_Node*& sender) override
    {
        sender = Presence();
        return Presence() ? &Presence()->BuddyIgnoreStateChanged : nullptr;
    }
    bool PresenceView_FindInventoryItem(int32_t itemId, int32_t& itemType) override
    {
        SGD_Object* item = FindItem(itemId);
        if (item) itemType = item->VisualItem_GetType();
        return item != nullptr;
    }
    SGS_VisualItem* PresenceView_FindOwnedItem(int32_t itemId) override { return FindItem(itemId); }
    bool PresenceView_FindOwnedAnimation(int32_t animationId, int32_t& templateId,
                                         int32_t& modelNumber) override
    {
        const SGP_AnimationList* list = Presence() ? Presence()->Presence_GetAnimationList() : nullptr;
        const SGP_Animation* animation = list ? list->AnimationList_FindAnimation(animationId) : nullptr;
        if (!animation) return false;
        templateId = animation->m_TemplateId;
        modelNumber = animation->m_AvatarTemplateId;
        return true;
    }
    Text PresenceView_GetSessionKey() override
    {
        return Presence() ? Presence()->Presence_GetSessionKey() : Text();
    }
    Text PresenceView_GetAutoLoginString(int32_t first) override
    {
        return Presence() ? Presence()->Presence_GetAutoLoginString(first) : Text();
    }
    // Without a presence controller, the platform's server clock.
    bool PresenceView_GetServerTimeMs(uint64_t& milliseconds) override
    {
        milliseconds = Presence() ? Presence()->Presence_GetServerClockMs() : uint64_t(OS_GetServerTime());
        return true;
    }
    int32_t PresenceView_IsConnected() override
    {
        return Presence() && Presence()->Marshaler_IsConnected() ? 1 : 0;
    }
    void PresenceView_SendRoomInvitation(int32_t userId, int32_t roomId) override
    {
        if (Presence()) Presence()->Presence_SendRequest(userId, roomId);
    }
    void PresenceView_SendBehavior(int32_t userId, const Text& text) override
    {
        if (Presence()) Presence()->Presence_SendBehavior(userId, text);
    }
    void PresenceView_SendVisualUpdate() override
    {
        if (Presence()) Presence()->Presence_SendVisualUpdate();
    }
    void PresenceView_AddLocalNotification(const Text& kind, const Text& text, const Text& second, int32_t id,
                                           int32_t shortDisplay) override
    {
        if (Presence()) Presence()->Presence_AddLocalNotification(kind, text, second, id, shortDisplay);
    }

private:
    SGP_PresenceController* Presence() { return m_Owner.Presence(); }
    SGD_Object* FindItem(int32_t itemId)
    {
        const SGP_Inventory* inventory = Presence() ? Presence()->Presence_GetInventory() : nullptr;
        return inventory ? inventory->Inventory_FindItem(itemId) : nullptr;
    }

    SGB_ApplicationController& m_Owner;
};

// The camera bridge's state and the web interface's item context as the scene layer reaches them.
class SGB_ApplicationController::AppWebApplication final : public SGS_WebApplication
{
public:
    explicit AppWebApplication(SGB_ApplicationController& owner) : m_Owner(owner) {}

    int32_t WebApplication_GetArcState() override
    {
        SPA_ArcInterface* arc = m_Owner.ApplicationController_GetArcInterface();
        return arc ? arc->ArcInterface_GetState() : 0;
    }
    void WebApplication_SendItemContext(DAB_Node* item, int32_t sceneId, const Text& action) override
    {
        if (SPA_WebInterface* bridge = m_Owner.ApplicationController_GetWebInterface())
            bridge->WebInterface_SendItemContext(item, sceneId, action);
    }

private:
    SGB_ApplicationController& m_Owner;
};

// The web pages of the connection settings and the web layer as the scene layer opens them.
class SGB_ApplicationController::AppWebPages final : public SGS_WebPages
{
public:
    explicit AppWebPages(SGB_ApplicationController& owner) : m_Owner(owner) {}

    SGS_SceneWebView* WebPages_CreateWebView() override { return NET_CreateWebBrowserCef(); }
    Text WebPages_GetWebApplicationHost() override
    {
        DAB_Node* root = m_Owner.Node_GetRoot();
        const auto* setting = root ? root->FindNode<DAB_String>(u"connection.webdomain") : nullptr;
        return setting ? Text(setting->String_GetValue(0)) : Text();
    }
    Text WebPages_GetQuizRoomAddress() override { return m_Owner.ApplicationController_GetQuizRoomAddress(); }
    Text WebPages_GetDjRoomAddress() override { return m_Owner.ApplicationController_GetDjRoomAddress(); }
    int32_t WebPages_GetDjAutoShowOwner(int32_t unset) override
    {
        DAB_DataBase* dataBase = AppControllerDataBase(&m_Owner);
        DAB_Node* root = dataBase ? dataBase->DataBase_GetRoot() : nullptr;
        const auto* owner = root ? root->FindNode<DAB_S32>(u"connection.djautoshowowner") : nullptr;
        return owner ? owner->S32_GetValue(0) : unset;
    }
    float WebPages_GetOpenPanelWidth() override { return SGS_MaxiBrowser::MaxiBrowser_GetCoveredWidth(); }
    float WebPages_GetOpenPanelRightEdge() override { return SGS_MaxiBrowser::MaxiBrowser_GetOpenRightEdge(); }

private:
    SGB_ApplicationController& m_Owner;
};

SGB_ApplicationController::SGB_ApplicationController()
{
    if (MOS_CheckFlag && g_ApplicationController)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("SGB_ApplicationController::SGB_ApplicationController()",
                      "more than one controller created");
    }
    GetStaticClass()->Class_IncreaseInstanceCount();
    g_ApplicationController = this;
}

SGB_ApplicationController::~SGB_ApplicationController()
{
    if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
    if (g_ApplicationController == this)
    {
        PublishToUiLayer(0);
        PublishInterfaceController(0);
        PublishToSceneLayer(0);
        PublishToChatLayer(0);
        PublishToAppletLayer(0);
        PublishToPresenceLayer(0);
        ForgetPublishedServices();
        g_ApplicationController = nullptr;
    }
    SGS_WebApplication::Role_Remove(m_WebApplication.get());
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGB_ApplicationController* SGB_ApplicationController::GetInstance()
{
    return g_ApplicationController;
}

void SGB_ApplicationController::Warn(const char* method, const MOS_StringTemp& text)
{
    RTTI_Class* cls = GetClass();
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
        cls->Class_Log(RTTI_Class::LOG_WARN, method, text);
}

// ---- start-up and end ----

void SGB_ApplicationController::ApplicationController_CreateControllers()
{
    m_ShutdownRequested = 0;
    m_ShutdownStepDone = 0;
    m_WindowState = WINDOW_NORMAL;

    DAB_DataBase* dataBase = AppControllerDataBase(this);
    int32_t result = 0;
    DAB_Node* options =
        dataBase ? dataBase->DataBase_ReadNodeFromString(u"data.template.options", u"options", &result)
                 : nullptr;
    if (options && RTTI_IsKindOf(options, SGD_Options::GetStaticClass()))
        m_Options.PathReference_SetTarget(options);
    if (options) Node_ChildAttach(options);

    DAB_Node* root = dataBase ? dataBase->DataBase_GetRoot() : nullptr;
    const auto point = [root](auto& reference, const char16_t* path)
    {
        if (root)
            reference.PathReference_Set(root, MOS_StringTemp(path));
        else
            reference.PathReference_Clear();
    };
    point(m_AssetController, u"asset.assetcontroller");
    point(m_Renderer, u"scene.renderer");
    point(m_SceneController, u"scene.scenecontroller");
    point(m_NamedPipe, u"base.namedpipe");
    point(m_Sound, u"base.sound");
    point(m_WebRequester, u"base.webrequester");
    point(m_InterfaceController, u"interface.interfacecontroller");
    point(m_AppletController, u"applet.appletcontroller");
    point(m_ArcInterface, u"base.arcinterface");
    point(m_WebInterface, u"base.webinterface");
    point(m_ChatController, u"chat.chatcontroller");
    point(m_PresenceController, u"presence.presencecontroller");
    // The maker's web domain decides, for the whole client, which pages are the maker's own.
    const auto* webDomain = root ? root->FindNode<DAB_String>(u"connection.webdomain") : nullptr;
    NET_URL_SetOwnDomain(webDomain ? MOS_StringTemp(webDomain->String_GetValue(0)) : MOS_StringTemp(u""));

    // The shell's nodes and the asset pipeline reach the options and one another through hooks.
    APP_Services& services = APP_GetServices();
    services.options = ApplicationController_GetOptions();
    SGA_AssetServices& assets = SGA_GetAssetServices();
    assets.options = services.options;
    assets.assetController = ApplicationController_GetAssetController();
    SGA_AssetHost::Role_Install(&AppControllerAssetHost());
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    m_PublishedHeartBeat = services.heartBeat;
    m_PublishedDataBase = dataBase;
    if (!assets.heartBeat) assets.heartBeat = m_PublishedHeartBeat;
    if (!assets.dataBase) assets.dataBase = m_PublishedDataBase;
    if (!scenes.heartBeat) scenes.heartBeat = m_PublishedHeartBeat;
    if (!scenes.dataBase) scenes.dataBase = m_PublishedDataBase;
    PublishToSceneLayer(1);
    PublishToChatLayer(1);

    const auto absent = [this](const char16_t* path)
    {
        Text line(u"controller not found, skipped: ");
        line += path;
        Warn(kCreateMethod, line);
    };
    if (SGB_NamedPipe* pipe = ApplicationController_GetNamedPipe())
        pipe->NamedPipe_Start();
    else
        absent(u"base.namedpipe");
    // Second, with no start of its own: the lower layers' hooks lead to it from here on.
    PublishInterfaceController(1);
    PublishToUiLayer(1);
    PublishToPresenceLayer(1);
    SGP_PresenceController* presence = ApplicationController_GetPresenceController();
    if (presence)
    {
        presence->Presence_SetAutoLoginSalt(
            AppControllerConnectionSetting(this, u"connection.autologinsalt"));
        presence->Presence_SetSignUpLinks(AppControllerConnectionList(this, u"connection.signuplinks"));
        presence->m_ItemProcessingThread.m_PictureFolder =
            AppControllerConnectionSetting(this, u"connection.itempicturefolder");
        presence->Presence_Start();
    }
    else
    {
        absent(u"presence.presencecontroller");
    }
    if (SGB_WebRequester* requester = ApplicationController_GetWebRequester())
    {
        requester->WebRequester_Start();
        SGA_WebRequests::Role_Install(requester);
    }
    else
    {
        absent(u"base.webrequester");
    }
    if (SGA_AssetController* asset = ApplicationController_GetAssetController())
        asset->AssetController_Start();
    else
        absent(u"asset.assetcontroller");
    if (SGS_Renderer* renderer = ApplicationController_GetRenderer())
        renderer->Renderer_Start();
    else
        absent(u"scene.renderer");
    if (SGB_Sound* sound = ApplicationController_GetSound())
        sound->Sound_Start();
    else
        absent(u"base.sound");
    if (SPA_WebInterface* web = ApplicationController_GetWebInterface())
    {
        SPA_SetClientKeySecret(AppControllerConnectionSetting(this, u"connection.clientkeysecret"));
        services.clientKey = [](int fresh) { return SPA_GetClientKey(fresh); };
        web->WebInterface_Start(services.heartBeat);
        if (SGA_AssetController* asset = ApplicationController_GetAssetController())
            if (SGA_AssetLoader* loader = asset->AssetController_GetAssetLoader())
                loader->AssetLoader_ListenToWebHosts(&web->AssetHostSet, web);
    }
    else
    {
        absent(u"base.webinterface");
    }
    if (SPA_ArcInterface* arc = ApplicationController_GetArcInterface())
        arc->ArcInterface_Start(ApplicationController_GetWebInterface());
    else
        absent(u"base.arcinterface");
    // The camera state as the scene layer reads it.
    if (!m_WebApplication) m_WebApplication = std::make_unique<AppWebApplication>(*this);
    SGS_WebApplication::Role_Install(m_WebApplication.get());
    if (SGS_SceneController* scene = ApplicationController_GetSceneController())
        scene->SceneController_Start();
    else
        absent(u"scene.scenecontroller");
    PublishToAppletLayer(1);
    SGS_TutorialAppState::TutorialAppState_InstallReports(1);
    if (SGX_AppletController* applets = ApplicationController_GetAppletController())
        applets->AppletController_Start();
    else
        absent(u"applet.appletcontroller");

    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestShutDown, events, this, m_ShutDownHandler,
                &SGB_ApplicationController::OnRequestShutDownImplementation);
    EVS_Connect(events->ApplicationActivated, events, this, m_ActivatedHandler,
                &SGB_ApplicationController::OnApplicationActivatedImplementation);
    EVS_Connect(events->ApplicationSuspendResumeExit, events, this, m_SuspendHandler,
                &SGB_ApplicationController::OnApplicationSuspendResumeExitImplementation);

    m_HeartBeat = services.heartBeat;
    if (m_HeartBeat) m_HeartBeat->HeartBeat_AddNode(this, 10, RTTI_HeartBeat::MODE_LATEST);
}

void SGB_ApplicationController::ApplicationController_Shutdown()
{
    if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
    m_HeartBeat = nullptr;

    if (SPA_WebInterface* web = ApplicationController_GetWebInterface())
    {
        web->WebInterface_Stop();
        if (SGA_AssetController* asset = ApplicationController_GetAssetController())
            if (SGA_AssetLoader* loader = asset->AssetController_GetAssetLoader())
                loader->AssetLoader_ListenToWebHosts(nullptr, nullptr);
        APP_GetServices().clientKey = nullptr;
    }
    if (SPA_ArcInterface* arc = ApplicationController_GetArcInterface()) arc->ArcInterface_Stop();
    SGS_WebApplication::Role_Remove(m_WebApplication.get());
    if (SGA_AssetController* asset = ApplicationController_GetAssetController())
        asset->AssetController_Shutdown();
    if (SGB_WebRequester* requester = ApplicationController_GetWebRequester()) requester->WebRequester_Stop();
    if (SGX_AppletController* applets = ApplicationController_GetAppletController())
        applets->AppletController_End();
    PublishToAppletLayer(0);
    SGS_TutorialAppState::TutorialAppState_InstallReports(0);

    APP_Services& services = APP_GetServices();
    SGA_AssetServices& assets = SGA_GetAssetServices();
    if (services.options == ApplicationController_GetOptions()) services.options = nullptr;
    if (assets.options == ApplicationController_GetOptions()) assets.options = nullptr;
    if (assets.assetController == ApplicationController_GetAssetController())
        assets.assetController = nullptr;
    SGA_WebRequests::Role_Remove(ApplicationController_GetWebRequester());
    SGA_AssetHost::Role_Remove(&AppControllerAssetHost());
    ForgetPublishedServices();

    PublishToUiLayer(0);
    PublishInterfaceController(0);
    PublishToSceneLayer(0);
    PublishToChatLayer(0);
    PublishToPresenceLayer(0);

    AppControllerDelete(ApplicationController_GetAppletController());
    AppControllerDelete(ApplicationController_GetWebInterface());
    AppControllerDelete(ApplicationController_GetSceneController());
    AppControllerDelete(ApplicationController_GetAssetController());
    AppControllerDelete(ApplicationController_GetPresenceController());
    AppControllerDelete(ApplicationController_GetRenderer());
    AppControllerDelete(ApplicationController_GetChatController());
    AppControllerDelete(ApplicationController_GetWebRequester());
    AppControllerDelete(ApplicationController_GetNamedPipe());
    AppControllerDelete(ApplicationController_GetSound());
    AppControllerDelete(ApplicationController_GetOptions());
}

void SGB_ApplicationController::ForgetPublishedServices()
{
    SGA_AssetServices& assets = SGA_GetAssetServices();
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    if (m_PublishedHeartBeat && assets.heartBeat == m_PublishedHeartBeat) assets.heartBeat = nullptr;
    if (m_PublishedHeartBeat && scenes.heartBeat == m_PublishedHeartBeat) scenes.heartBeat = nullptr;
    if (m_PublishedDataBase && assets.dataBase == m_PublishedDataBase) assets.dataBase = nullptr;
    if (m_PublishedDataBase && scenes.dataBase == m_PublishedDataBase) scenes.dataBase = nullptr;
    m_PublishedHeartBeat = nullptr;
    m_PublishedDataBase = nullptr;
}

void SGB_ApplicationController::PublishToSceneLayer(int publish)
{
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    SGD_Options* options = publish ? ApplicationController_GetOptions() : nullptr;
    SGB_NamedPipe* pipe = publish ? ApplicationController_GetNamedPipe() : nullptr;
    scenes.optionsSender = options;
    scenes.setRenderQuality = options ? &options->SetRenderQuality : nullptr;
    scenes.setShadowQuality = options ? &options->SetShadowQuality : nullptr;
    scenes.soundVolumeSet = options ? &options->SoundVolumeSet : nullptr;
    scenes.namedPipe = pipe;
    scenes.toggleFullscreen = pipe ? &pipe->ToggleFullscreen : nullptr;
    scenes.applicationController = publish ? this : nullptr;
    scenes.applicationMinimized = publish ? &ApplicationMinimized : nullptr;
    APP_Tarvo* application = publish ? APP_Tarvo::GetTarvo() : nullptr;
    scenes.applicationObject = application;
    scenes.configFileGetsSaved = application ? &application->ConfigFileGetsSaved : nullptr;
    // The web-application bridge's events that the renderer, the camera and the pets listen to.
    SPA_WebInterface* web = publish ? ApplicationController_GetWebInterface() : nullptr;
    scenes.webInterface = web;
    scenes.renderSuspend = web ? &web->RenderSuspend : nullptr;
    scenes.renderResume = web ? &web->RenderResume : nullptr;
    scenes.inputSniperCancel = web ? &web->InputSniperCancel : nullptr;
    scenes.petPartyRequestAutoAim = web ? &web->PetPartyRequestAutoAim : nullptr;
    if (!m_PresenceView) m_PresenceView = std::make_unique<AppPresenceView>(*this);
    if (!m_WebPages) m_WebPages = std::make_unique<AppWebPages>(*this);
    if (!m_SceneHost) m_SceneHost = std::make_unique<AppSceneHost>(*this);
    RTTI_PublishRole<SGS_PresenceView>(publish, m_PresenceView.get());
    RTTI_PublishRole<SGS_RoomEditing>(publish, &AppControllerRoomEditing());
    RTTI_PublishRole<SGS_WebPages>(publish, m_WebPages.get());
    RTTI_PublishRole<SGS_SceneHost>(publish, m_SceneHost.get());
    RTTI_PublishRole<SGS_SceneSwitches>(publish, &AppControllerSceneSwitches());
    scenes.sceneWindowClass = publish ? SGS_Menu::GetStaticClass() : nullptr;
}

// ---- accessors ----

SGB_ApplicationController::Text SGB_ApplicationController::ApplicationController_GetQuizRoomAddress()
{
    const Text address = AppControllerConnectionSetting(this, u"connection.quizroomurl");
    if (address.StringMemory_IsEmpty() || !APP_Locale) return address;
    Text localized;
    APP_Locale->Locale_LocalizeURL(localized, address);
    return localized;
}

SGB_ApplicationController::Text SGB_ApplicationController::ApplicationController_GetDjRoomAddress()
{
    SGA_AssetController* assets = ApplicationController_GetAssetController();
    Text address = assets ? assets->AssetController_GetWebsitePath() : Text();
    address += u"dj/room2/";
    if (!APP_Locale) return address;
    Text localized;
    APP_Locale->Locale_LocalizeURL(localized, address);
    return localized;
}

SGA_AssetController* SGB_ApplicationController::ApplicationController_GetAssetController()
{
    return m_AssetController.PathReference_Get();
}

SGS_SceneController* SGB_ApplicationController::ApplicationController_GetSceneController()
{
    return m_SceneController.PathReference_Get();
}

SGS_Renderer* SGB_ApplicationController::ApplicationController_GetRenderer()
{
    return m_Renderer.PathReference_Get();
}

SGX_AppletController* SGB_ApplicationController::ApplicationController_GetAppletController()
{
    return m_AppletController.PathReference_Get();
}

SPA_ArcInterface* SGB_ApplicationController::ApplicationController_GetArcInterface()
{
    return m_ArcInterface.PathReference_Get();
}

SPA_WebInterface* SGB_ApplicationController::ApplicationController_GetWebInterface()
{
    return m_WebInterface.PathReference_Get();
}

ANW_Marshaler_Base* SGB_ApplicationController::ApplicationController_FindChatScene(int64_t sceneId)
{
    if (sceneId == 0) return ApplicationController_GetPresenceController();
    SGX_AppletController* applets = ApplicationController_GetAppletController();
    if (!applets) return nullptr;
    CON_Array1D<SGX_ChatScene*> rooms;
    applets->AppletController_GetAppletsOfClass(rooms);
    for (SGX_ChatScene* room : rooms)
    {
        SGD_ChatSceneController* session = room ? room->ChatScene_GetRoomSession() : nullptr;
        if (!session) continue;
        if (sceneId == -1 || session->RoomSession_GetSceneId() == sceneId) return session;
    }
    return nullptr;
}

SGB_Sound* SGB_ApplicationController::ApplicationController_GetSound()
{
    return m_Sound.PathReference_Get();
}

SGB_WebRequester* SGB_ApplicationController::ApplicationController_GetWebRequester()
{
    return m_WebRequester.PathReference_Get();
}

SGB_NamedPipe* SGB_ApplicationController::ApplicationController_GetNamedPipe()
{
    return m_NamedPipe.PathReference_Get();
}

SGD_Options* SGB_ApplicationController::ApplicationController_GetOptions()
{
    return m_Options.PathReference_Get();
}

SGP_PresenceController* SGB_ApplicationController::ApplicationController_GetPresenceController()
{
    return m_PresenceController.PathReference_Get();
}

SGC_ChatController* SGB_ApplicationController::ApplicationController_GetChatController()
{
    return m_ChatController.PathReference_Get();
}

SGI_InterfaceController* SGB_ApplicationController::ApplicationController_GetInterfaceController()
{
    return m_InterfaceController.PathReference_Get();
}

void SGB_ApplicationController::PublishInterfaceController(int publish)
{
    SGI_InterfaceController* ui = ApplicationController_GetInterfaceController();
    APP_Services& shell = APP_GetServices();
    SGA_AssetServices& assets = SGA_GetAssetServices();
    if (!publish)
    {
        if (ui)
        {
            ui->InterfaceController_PublishToSceneLayer(0);
            ui->InterfaceController_PublishToChatLayer(0);
        }
        // The controller may be gone already: what was handed out is compared, never used.
        if (m_PublishedInterfaceEvents && assets.interfaceController == m_PublishedInterfaceEvents)
            assets.interfaceController = nullptr;
        m_PublishedInterfaceEvents = nullptr;
        shell.fireEvent = nullptr;
        shell.fireStringEvent = nullptr;
        shell.sceneRequestReceived = nullptr;
        shell.openWebsiteInBrowser = nullptr;
        shell.openInWebBrowserSecure = nullptr;
        shell.stopAnimation = nullptr;
        return;
    }
    if (!ui) return;
    ui->InterfaceController_PublishToSceneLayer(1);
    ui->InterfaceController_PublishToChatLayer(1);
    assets.interfaceController = ui;
    m_PublishedInterfaceEvents = ui;
    // The shell's nodes and, through the presence layer's hook, the presence client's workers.
    shell.fireEvent = [this](const char16_t* name)
    {
        if (SGI_InterfaceController* controller = ApplicationController_GetInterfaceController())
            controller->FireEvent(MOS_StringTemp(name));
    };
    shell.fireStringEvent = [this](const char16_t* name, const Text& text)
    {
        if (SGI_InterfaceController* controller = ApplicationController_GetInterfaceController())
            controller->FireStringEvent(MOS_StringTemp(name), MOS_StringTemp(text));
    };
    shell.sceneRequestReceived = [this](const Text& text, int32_t roomId)
    {
        if (SGI_InterfaceController* controller = ApplicationController_GetInterfaceController())
            controller->SceneRequestReceived.Event_Fire(text, roomId, nullptr);
    };
    shell.openWebsiteInBrowser = [this](const Text& address, int32_t flag)
    {
        if (SGI_InterfaceController* controller = ApplicationController_GetInterfaceController())
            controller->OpenTarvoWebsiteInWebBrowser.Event_Fire(address, flag);
    };
    shell.openInWebBrowserSecure = [this](const Text& address, int32_t flag)
    {
        if (SGI_InterfaceController* controller = ApplicationController_GetInterfaceController())
            controller->OpenInWebBrowserSecure.Event_Fire(address, flag);
    };
    shell.stopAnimation = [this](int32_t animation)
    {
        if (SGI_InterfaceController* controller = ApplicationController_GetInterfaceController())
            controller->InterfaceController_StopAnimation(animation);
    };
}

void SGB_ApplicationController::PublishToUiLayer(int publish)
{
    if (!m_UiRoles) m_UiRoles = std::make_unique<SGB_UiRoles>(*this);
    if (publish)
        m_UiRoles->UiRoles_Install();
    else
        m_UiRoles->UiRoles_Remove();
}

void SGB_ApplicationController::PublishToPresenceLayer(int publish)
{
    // Another controller published since: its roles stay.
    const auto* installed = dynamic_cast<const AppPresenceHost*>(SGP_PresenceHost::Role_Get());
    if (!publish && installed && installed != m_PresenceHost.get()) return;
    if (!m_PresenceHost) m_PresenceHost = std::make_unique<AppPresenceHost>(*this);
    RTTI_PublishRole<SGP_PresenceHost>(publish, m_PresenceHost.get());
    RTTI_PublishRole<SGP_PresenceWeb>(publish, ApplicationController_GetWebRequester());
    ChatProxy::ChatProxy_PublishToPresenceLayer(publish);
    APP_Tarvo* application = publish ? APP_Tarvo::GetTarvo() : nullptr;
    ChatProxy::ChatProxy_SetConfigurationSave(application, application ? &application->ConfigFileGetsSaved : nullptr);
    SGC_ChatController::ChatController_PublishToPresenceLayer(publish);

    // The presence client's answers for the shell.
    APP_Services& shell = APP_GetServices();
    shell.sessionKey = nullptr;
    shell.autoLoginString = nullptr;
    shell.sendInvite = nullptr;
    shell.hardwareFingerprint = nullptr;
    if (!publish) return;
    shell.sessionKey = [this] { return Presence() ? Presence()->Presence_GetSessionKey() : Text(); };
    shell.autoLoginString = [this](int flag)
    { return Presence() ? Presence()->Presence_GetAutoLoginString(flag) : Text(); };
    // "InviteToScene(": into the own user's room, only while online in one.
    shell.sendInvite = [this](const Text& userName)
    {
        const SGD_User* own = Presence() ? Presence()->Presence_GetUser() : nullptr;
        if (userName.StringMemory_IsEmpty() || !own || own->m_RoomId == 0 || own->m_PresenceState < 1) return;
        Presence()->Presence_SendRequestByName(userName, own->m_RoomId);
    };
    shell.hardwareFingerprint = [this]
    { return Presence() ? Presence()->Presence_GetHardwareFingerprint() : Text(); };
}

const SGB_ApplicationController::Text&
SGB_ApplicationController::ApplicationController_GetCountryName(const MOS_StringTemp& code)
{
    DAB_Node* names = Node_FindNode(u"countrynames");
    if (!names) return MOS_StringT_GetEmpty();
    auto* name = static_cast<DAB_String*>(names->Node_GetChild(code, 0));
    if (!RTTI_IsKindOf(name, DAB_String::GetStaticClass()) || name->Value_GetCount() < 1)
        return MOS_StringT_GetEmpty();
    return name->String_GetValue(0);
}

// ---- window state ----

void SGB_ApplicationController::ApplicationController_SetMinimized(int32_t request)
{
    int32_t state = WINDOW_OTHER;
    if (request == 0)
        state = WINDOW_MINIMIZED;
    else if (request == 1)
        state = WINDOW_NORMAL;
    else if (request == 2)
        state = m_WindowState == WINDOW_NORMAL ? WINDOW_MINIMIZED : WINDOW_NORMAL;
    if (request != 2 && state == m_WindowState) return;
    m_WindowState = state;
    const int minimized = state == WINDOW_MINIMIZED ? 1 : 0;
    if (SGX_AppletController* applets = ApplicationController_GetAppletController())
        applets->AppletController_SetMinimized(minimized);
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance())
        window->AppWindow_SetMinimized(minimized);
    if (SGD_Options* options = ApplicationController_GetOptions()) options->Options_SetMinimized(minimized);
    if (minimized)
        ApplicationMinimized.Event_Fire();
    else
        ApplicationMaximized.Event_Fire();
}

// ---- heart-beat and shutdown road ----

void SGB_ApplicationController::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t, float beatTime, float)
{
    if (beatTime - m_LastAutoSave > kAutoSaveSeconds)
    {
        m_LastAutoSave = beatTime;
        if (APP_Tarvo* app = APP_Tarvo::GetTarvo()) app->App_SaveConfiguration();
    }
    OS_GlobalEvents::GetInstance()->GlobalEvents_DeliverFileDialogResult();
    m_BeatTime = beatTime;
    ApplicationController_ProcessShutdownRequest();
    if (m_ShutdownStepDone && !m_QuitCalled && beatTime - m_ShutdownStepTime >= kShutdownBoundSeconds)
    {
        Warn("SGB_ApplicationController::RTTI_HeartBeatHandler",
             MOS_StringTemp(u"applets did not end in time, quitting"));
        Quit();
    }
}

void SGB_ApplicationController::ApplicationController_ProcessShutdownRequest()
{
    if (m_ShutdownRequested != 1 || m_ShutdownStepDone != 0) return;
    m_ShutdownStepDone = 1;
    m_ShutdownStepTime = m_BeatTime;
    if (SGA_AssetController* asset = ApplicationController_GetAssetController())
        if (SGA_AssetLoader* loader = asset->AssetController_GetAssetLoader()) loader->AssetLoader_Stop();
    // The quit follows the last applet's deletion; without applets to wait for it comes at once.
    SGX_AppletController* applets = ApplicationController_GetAppletController();
    if (applets)
    {
        EVS_Connect(applets->NumOfAppletsChanged, applets, this, m_AppletCountHandler,
                    &SGB_ApplicationController::OnNumOfAppletsChangedImplementation);
        auto* root = static_cast<SGX_Tarvo*>(applets->AppletController_GetApplet(u"SGX_Tarvo", u"0"));
        if (RTTI_IsKindOf(root, SGX_Tarvo::GetStaticClass()) && (root->m_State & SGX_Tarvo::STATE_LOGGED_IN))
            if (SGD_Options* options = ApplicationController_GetOptions()) options->Options_SetNewUser(0);
        applets->AppletController_DeleteAll();
    }
    if (!applets || applets->AppletController_GetNumOfApplets() <= 0)
    {
        m_AppletCountHandler.Handler_DisconnectAll();
        Quit();
    }
}

void SGB_ApplicationController::OnRequestShutDownImplementation(const EVS_RecordT<Text, int32_t>& record)
{
    m_ShutDownHandler.Handler_DisconnectAll();
    const Text& name = record.Arg<0>();
    const int32_t flag = record.Arg<1>();
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    auto* message = static_cast<DAB_String*>(Node_FindNode(name));
    if (RTTI_IsKindOf(message, DAB_String::GetStaticClass()))
    {
        // The text is row 1 when that row exists; "\n" in it stands for a line break.
        Text text;
        if (message->Value_GetCount() > 1)
        {
            text = message->String_GetValue(1);
            text.Replace(MOS_StringTemp(u"\\n"), MOS_StringTemp(u"\n"), INT_MAX);
        }
        const Text title = message->Value_GetCount() > 0 ? message->String_GetValue(0) : Text();
        if (VIS_TrayIcon* tray = window ? window->AppWindow_GetTrayIcon() : nullptr)
            tray->TrayIcon_ShowBalloon(title, text, 5000, 1);
    }
    SGD_Options* options = ApplicationController_GetOptions();
    if (flag)
    {
        APP_ExitCode = 1;
        if (APP_Tarvo* app = APP_Tarvo::GetTarvo()) app->App_SetRestart();
        if (options) options->Options_SetForceShutdown(1);
    }
    if (APP_Switch_IsDoNotTell() && options) options->Options_SetForceShutdown(1);
    m_ShutdownRequested = 1;
    if (window) window->AppWindow_Hide(0);
}

void SGB_ApplicationController::OnApplicationActivatedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>() != 0) ApplicationActivated.Event_Fire();
}

void SGB_ApplicationController::OnApplicationSuspendResumeExitImplementation(
    const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record)
{
    switch (record.Arg<0>())
    {
    case OS_GlobalEvents::SUSPEND:
    case OS_GlobalEvents::EXIT:
        if (APP_Tarvo* app = APP_Tarvo::GetTarvo()) app->App_SaveConfiguration();
        break;
    case OS_GlobalEvents::RESUME:
        ApplicationActivated.Event_Fire();
        break;
    default:
        Warn("SGB_ApplicationController::OnApplicationSuspendResumeExitImplementation",
             MOS_StringTemp(u"unhandled type!"));
        break;
    }
}

void SGB_ApplicationController::OnNumOfAppletsChangedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>() > 0) return;
    m_AppletCountHandler.Handler_DisconnectAll();
    Quit();
}

void SGB_ApplicationController::Quit()
{
    if (m_QuitCalled) return;
    m_QuitCalled = 1;
    if (APP_Tarvo* app = APP_Tarvo::GetTarvo()) app->App_Quit();
}

int32_t APP_IsFrameAllowed()
{
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    if (!controller ||
        controller->ApplicationController_GetWindowState() != SGB_ApplicationController::WINDOW_MINIMIZED)
        return 1;
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_IsReducedPerformanceMode() ? 0 : 1;
}
