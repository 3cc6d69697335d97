// The root applet's login cycle: login start, login completion and the main menu, the post-login
// start, lost connections and server errors, the logout, crash uploads and the analytics datum.
#include "applets/root/sgx_tarvo.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/service/sgx_system_tray.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_applet_services.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_string_tokenizer.h"
#include "data/dab_value.h"
#include "platform/os_command_line.h"
#include "platform/os_execution_buffer.h"
#include "files/mos_file.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "platform/os_thread.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_roster.h"
#include "render/dre_device.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_device.h"
#include "ui/usi_node_edit.h"
#include "web/sgs_maxi_browser.h"
#include "window/vis_app_window.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_message_box.h"


namespace
{
// Cleared the first time the welcome page opens: once per run.
int32_t s_WelcomePage = 1;
// The thread that started the root applet; the login completion makes scene members only there.
uint32_t s_MainThread = 0;

[[maybe_unused]] void LoginLog(int32_t level, const char* method, const char16_t* text)
{
    SGX_Tarvo::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

int32_t HasSwitch(const char16_t* name)
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_GetCommandLine().CommandLine_HasParameter(MOS_StringTemp(name)) ? 1 : 0;
}

// The rest of a login completion, run on the main thread; the applet is followed, not kept.
class CompleteLoginCommand : public OS_ExecutionBuffer::Command
{
public:
    explicit CompleteLoginCommand(SGX_Tarvo* tarvo) : m_Tarvo(tarvo) {}
    void Command_Execute() override
    {
        if (SGX_Tarvo* tarvo = m_Tarvo.Get()) tarvo->Tarvo_CompleteLogin();
    }

private:
    RTTI_Reference<SGX_Tarvo> m_Tarvo;
};

// A file's size in bytes; -1 when it cannot be opened.
int64_t FileSize(const MOS_FileName& file)
{
    MOS_FileBase reader;
    if (!reader.File_OpenInFileSystem(file, MOS_FileBase::MODE_READ, MOS_FileBase::FLAG_BINARY, 0,
                                      MOS_FileBase::kInvalidSize))
        return -1;
    const uint32_t size = reader.File_GetSize();
    reader.File_Close();
    // A size that cannot be read counts as not 0.
    return size == MOS_FileBase::kInvalidSize ? 1 : int64_t(size);
}
void RemoveAt(CON_Array1D<MOS_FileName>& files, int32_t index)
{
    const int32_t count = files.Array_GetCount();
    for (int32_t i = index; i + 1 < count; ++i) files[i] = files[i + 1];
    files.Resize(count - 1, 1);
}
} // namespace

void SGX_Tarvo::Tarvo_ResetWelcomeFlag()
{
    s_WelcomePage = 1;
}

void SGX_Tarvo::Tarvo_StartLogin(int32_t retry)
{
    if (!s_MainThread) s_MainThread = OS_Thread::GetCurrentThreadId();
    m_Resetting = 0;
    Tarvo_StopStream();
    m_State &= ~uint32_t(STATE_STREAM | STATE_LOGOUT | STATE_SERVER_ERROR);
    m_SecondCounter = 0;
    m_ActiveApplet.ActiveApplet_Reset();
    Tarvo_SetBuddyOnlineNotifications(0);

    SGS_Scene* scene = Applet_GetScene();
    if (scene)
    {
        m_PopupEvents.Reference_Assign(scene->CreateMember<SGS_PopupEvents>(u"0", nullptr, 0));
        if (SGS_PopupEvents* popups = m_PopupEvents.Get())
        {
            popups->PopupEvents_Start();
            // The balloons stay clear of the controls of an open browser panel.
            popups->PopupEvents_SetKeepClear(
                [this]
                {
                    SGS_Tarvo* menu = m_MainMenu.Get();
                    return menu ? menu->Tarvo_GetBrowserControlsRect() : PIG_Rectangle{};
                });
        }
    }
    // Windows need the UI device; a start without one makes none.
    SGX_AppletController* applets = USI_Device::GetInstance() ? Applet_GetController() : nullptr;
    if (applets)
    {
        applets->AppletController_DeleteAllOfClass<SGX_BackGround>();
        SGX_BackGround* background = applets->AppletController_GetOrCreate<SGX_BackGround>(u"0");
        if (background && background->Applet_IsBeingDeleted())
        {
            SGX_Applet* made = applets->AppletController_AppletCreate(
                MOS_StringTemp(SGX_BackGround::GetStaticClass()->Class_GetName()), u"0");
            background = RTTI_IsKindOf(made, SGX_BackGround::GetStaticClass()) ? static_cast<SGX_BackGround*>(made)
                                                                                 : nullptr;
        }
        if (background) background->BackGround_Start();
    }

    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (ui)
    {
        Connect(TH_AUTO_LOGIN_RECEIVED, ui, ui->AutoLoginReceived, &SGX_Tarvo::OnAutoLoginReceivedImplementation);
        Connect(TH_OPEN_IN_WEB_BROWSER_SECURE, ui, ui->OpenInWebBrowserSecure,
                &SGX_Tarvo::OnOpenInWebBrowserSecureImplementation);
        Connect(TH_OPEN_TARVO_WEBSITE, ui, ui->OpenTarvoWebsiteInWebBrowser,
                &SGX_Tarvo::OnOpenTarvoWebsiteInWebBrowserImplementation);
        Connect(TH_SHOW_HIDE_WEB_BROWSER, ui, ui->ShowHideWebBrowser, &SGX_Tarvo::OnShowHideWebBrowserImplementation);
        Connect(TH_HIDE_WEB_BROWSER, ui, ui->HideWebBrowser, &SGX_Tarvo::OnHideWebBrowserImplementation);
        Connect(TH_FOCUS_WEB_BROWSER, ui, ui->FocusWebBrowser, &SGX_Tarvo::OnFocusWebBrowserImplementation);
    }
    if (presence)
        Connect(TH_LOGIN_COMPLETED, presence, presence->LoginCompleted, &SGX_Tarvo::OnLoginCompletedPRCImplementation);
    SGX_SystemTray* tray = m_SystemTrayApplet.Get();
    if (tray) Connect(TH_LOGIN_ERROR, tray, tray->LoginError, &SGX_Tarvo::OnLoginErrorImplementation);

    // A login that would reach no presence client, interface controller or web site does nothing.
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    const bool site = assets && !assets->AssetController_GetWebsitePath().StringMemory_IsEmpty();
    if (m_AutoLoginToken.StringMemory_IsEmpty() && tray && presence && ui && site && tray->SystemTray_GetTrayIcon())
        tray->SystemTray_InitiateLogin(m_AutoLoginToken, 1, retry);
    if (scene) scene->Scene_SetViewportFocus(1);
}

void SGX_Tarvo::OnAutoLoginReceivedImplementation(const EVS_RecordT<Text>& record)
{
    m_AutoLoginToken = record.Arg<0>();
    if (SGX_AppletWeb* web = SGX_AppletWeb::Role_Get()) web->AppletWeb_SetToken(m_AutoLoginToken);
}

void SGX_Tarvo::OnLoginErrorImplementation(const EVS_RecordT<Text>&)
{
    Disconnect(TH_LOGIN_COMPLETED);
    Disconnect(TH_LOGIN_ERROR);
    Tarvo_StartLogin(1);
}

void SGX_Tarvo::OnLoginCompletedPRCImplementation(const EVS_RecordT<>& record)
{
    // The one-shot part where it is fired; the rest makes scene members, on the main thread.
    Disconnect(TH_LOGIN_COMPLETED);
    Disconnect(TH_LOGIN_ERROR);
    if (record.m_Event && s_MainThread && OS_Thread::GetCurrentThreadId() != s_MainThread)
    {
        OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Post(new CompleteLoginCommand(this));
        return;
    }
    Tarvo_CompleteLogin();
}

void SGX_Tarvo::Tarvo_CompleteLogin()
{
    if (SGS_Scene* scene = Applet_GetScene())
        if (SGS_MessageBox* lost = scene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"connectionlost")))
        {
            if (m_MessageBox.Get() == lost) m_MessageBox.Reference_Assign(nullptr);
            Tarvo_DeleteNode(lost);
        }
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence)
    {
        Connect(TH_ERROR_RECEIVED, presence, presence->ErrorReceived, &SGX_Tarvo::OnErrorReceivedImplementation);
        Connect(TH_CONNECTION_CLOSED, presence, presence->ConnectionClosed,
                &SGX_Tarvo::OnConnectionClosedImplementation);
    }
    RTTI_Class* record = GetStaticClass();
    if (record->Class_IsLogEnabled(RTTI_Class::LOG_TIME, record))
    {
        const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
        Text line(u"server login completed. user = ");
        line += Text(int32_t(user ? user->m_UserId : -1));
        record->Class_Log(RTTI_Class::LOG_TIME, "SGX_Tarvo::OnLoginCompletedPRCImplementation", MOS_StringTemp(line));
    }
    m_State |= STATE_LOGGED_IN;
    Tarvo_UpdateMainCanvas();

    SGS_Scene* scene = Applet_GetScene();
    if (scene && !SGX_AppletSwitches::AppletSwitches_Get().AppletSwitches_IsNoGui())
    {
        Tarvo_DeleteNode(scene->Scene_FindMember(MOS_StringTemp(SGS_Tarvo::GetStaticClass()->Class_GetName()),
                                                 MOS_StringTemp(u"tarvomenu")));
        SGS_Member* made = scene->Scene_CreateMember(MOS_StringTemp(SGS_Tarvo::GetStaticClass()->Class_GetName()),
                                                     MOS_StringTemp(u"tarvomenu"), scene->Scene_GetMemberNode());
        m_MainMenu.Reference_Assign(RTTI_IsKindOf(made, SGS_Tarvo::GetStaticClass()) ? made : nullptr);
        if (SGS_Tarvo* menu = m_MainMenu.Get())
        {
            menu->Tarvo_Start();
            Connect(TH_MENU_USER_TAB_CLICKED, menu, menu->TarvoMenuUserTabClicked,
                    &SGX_Tarvo::OnTarvoMenuUserTabClickedImplementation);
            Connect(TH_MENU_SCENE_TAB_CLICKED, menu, menu->TarvoMenuSceneTabClicked,
                    &SGX_Tarvo::OnTarvoMenuSceneTabClickedImplementation);
            Connect(TH_MENU_SCENE_TAB_CLOSED, menu, menu->TarvoMenuSceneTabClosed,
                    &SGX_Tarvo::OnTarvoMenuSceneTabClosedImplementation);
            Connect(TH_MENU_CHAT_TAB_CLICKED, menu, menu->TarvoMenuChatTabClicked,
                    &SGX_Tarvo::OnTarvoMenuChatTabClickedImplementation);
            Connect(TH_MENU_CHAT_TAB_CLOSED, menu, menu->TarvoMenuChatTabClosed,
                    &SGX_Tarvo::OnTarvoMenuChatTabClosedImplementation);
            if (SGX_BackGround* background = SGX_BackGround::BackGround_GetInstance())
                background->BackGround_SetMenuBarSwitch(0);
            menu->Menu_Show(0, 0, 0.2f);
            menu->Menu_ShowWindow(MOS_StringTemp(u"RootMenuWindow"), 1);
            menu->Tarvo_SetViewMode(0);
        }
    }
    SGX_AppletController* applets = Applet_GetController();
    if (!m_SnapShotApplet.Get() && applets)
    {
        m_SnapShotApplet.Reference_Assign(applets->AppletController_GetOrCreate<SGX_SnapShot>(u"0"));
        if (SGX_SnapShot* snapshot = m_SnapShotApplet.Get()) snapshot->SnapShot_Start();
    }
    Tarvo_ConnectSession();
    if (Tarvo_UploadCrashReport(1))
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        {
            Connect(TH_CRASH_DUMP_UPLOAD_SUCCESS, ui, ui->CrashDumpUploadSuccess,
                    &SGX_Tarvo::OnCrashDumpUploadSuccessImplementation);
            Connect(TH_CRASH_DUMP_UPLOAD_FAILURE, ui, ui->CrashDumpUploadFailure,
                    &SGX_Tarvo::OnCrashDumpUploadFailureImplementation);
        }
    if (SGS_MaxiBrowser* panel = m_MaxiBrowser.Get())
    {
        panel->MaxiBrowser_SetNavigationLock(1);
        Connect(TH_MAXI_BROWSER_GETS_DELETED, panel, panel->NodeGetsDeleted,
                &SGX_Tarvo::OnMaxiBrowserGetsDeletedImplementation);
        panel->Menu_Hide(0.2f, 0.0f);
    }
    else
        Tarvo_StartClient();
}

void SGX_Tarvo::Tarvo_ConnectSession()
{
    using R = SGX_Tarvo;
    if (SGS_Scene* scene = Applet_GetScene())
    {
        Connect(TH_SCENE_CALLS_PER_SECOND_1, scene, scene->SceneCallsPerSecond1,
                &R::OnSceneCallsPerSecond1Implementation);
        Connect(TH_SCENE_CALLS_PER_MINUTE_8, scene, scene->SceneCallsPerMinute8,
                &R::OnSceneCallsPerMinute8Implementation);
    }
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        Connect(TH_OBSERVE_USER_START, presence, presence->ObserveUserStart, &R::OnObserveUserStartImplementation);
    if (SGX_AppletController* applets = Applet_GetController())
    {
        Connect(TH_MUSIC_REQUEST, applets, applets->MusicRequest, &R::OnMusicRequestImplementation);
        Connect(TH_APPLET_GETS_DELETED, applets, applets->AppletGetsDeleted, &R::OnAppletGetsDeletedImplementation);
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
    {
        // Each row's handler takes the record of its event.
#define TARVO_LATER(row, event)                                                                                    \
    Connect(row, ui, ui->event, &R::OnLaterImplementation<std::remove_reference_t<decltype(ui->event)>::Record>)
        Connect(TH_SHOW_BUDDY_AVATAR, ui, ui->ShowBuddyAvatar, &R::OnShowBuddyAvatarImplementation);
        Connect(TH_SHOW_USER_GALLERY, ui, ui->ShowUserGallery, &R::OnShowUserGalleryImplementation);
        Connect(TH_SHOW_USER_GALLERY_TOGGLING, ui, ui->ShowUserGalleryToggling, &R::OnShowUserGalleryTogglingImplementation);
        Connect(TH_SHOW_ANIM_IN_USER_GALLERY, ui, ui->ShowAnimInUserGallery, &R::OnShowAnimInUserGalleryImplementation);
        Connect(TH_SHOW_SMILEY_IN_USER_GALLERY, ui, ui->ShowSmileyInUserGallery, &R::OnShowSmileyInUserGalleryImplementation);
        Connect(TH_SHOW_OUTFIT_IN_USER_GALLERY, ui, ui->ShowOutfitInUserGallery, &R::OnShowOutfitInUserGalleryImplementation);
        Connect(TH_SHOW_ITEM_IN_USER_GALLERY, ui, ui->ShowItemInUserGallery, &R::OnShowItemInUserGalleryImplementation);
        Connect(TH_SHOW_FACE_EDITOR, ui, ui->ShowFaceEditor, &R::OnShowFaceEditorImplementation);
        Connect(TH_SHOW_ROOM_INFO, ui, ui->ShowRoomInfo, &R::OnShowRoomInfoImplementation);
        Connect(TH_ROOM_INVITATION_CLICKED, ui, ui->RoomInvitationClicked, &R::OnRoomInvitationClickedImplementation);
        Connect(TH_SHOW_NICK_PAGE, ui, ui->ShowNickPage, &R::OnShowNickPageImplementation);
        Connect(TH_SHOW_WEB_SHOP, ui, ui->ShowWebShop, &R::OnShowWebShopImplementation);
        Connect(TH_SHOW_SNAPSHOT_MENU, ui, ui->ShowSnapshotMenu, &R::OnShowSnapshotMenuImplementation);
        Connect(TH_SHOW_SNAPSHOT_MENU_WITH_IMAGE, ui, ui->ShowSnapshotMenuWithImage, &R::OnShowSnapshotMenuWithImageImplementation);
        Connect(TH_PRESENCE_CHAT_STATE_CHANGED, ui, ui->PresenceChatStateChanged,
                &R::OnPresenceChatStateChangedImplementation);
        Connect(TH_SHOW_OBJECT_INFO, ui, ui->ShowObjectInfo, &R::OnShowObjectInfoImplementation);
        Connect(TH_SHOW_TEMPLATE_INFO, ui, ui->ShowTemplateInfo, &R::OnShowTemplateInfoImplementation);
        Connect(TH_SHOW_IMAGE_EDITOR, ui, ui->ShowImageEditor, &R::OnShowImageEditorImplementation);
        Connect(TH_GIVE_EXISTING, ui, ui->GiveExisting, &R::OnGiveExistingImplementation);
        Connect(TH_GIVE_NEW, ui, ui->GiveNew, &R::OnGiveNewImplementation);
        Connect(TH_SCENE_REQUEST_RECEIVED, ui, ui->SceneRequestReceived, &R::OnSceneRequestReceivedImplementation);
        Connect(TH_SHOW_LINK_EDIT, ui, ui->ShowLinkEdit, &R::OnShowLinkEditImplementation);
        Connect(TH_SHOW_WEB_BROWSER, ui, ui->ShowWebBrowser, &R::OnShowWebBrowserImplementation);
        Connect(TH_DELETE_WEB_BROWSER, ui, ui->DeleteWebBrowser, &R::OnDeleteWebBrowserImplementation);
        Connect(TH_PREVIEW_AVATAR_SET_ANIM, ui, ui->PreviewAvatarSetAnim, &R::OnPreviewAvatarSetAnimImplementation);
        Connect(TH_PREVIEW_AVATAR_SET_OUTFIT, ui, ui->PreviewAvatarSetOutfit,
                &R::OnPreviewAvatarSetOutfitImplementation);
        Connect(TH_REPORT_VIOLATION, ui, ui->ReportViolation, &R::OnReportViolationImplementation);
#undef TARVO_LATER
    }
    SGX_PipeRequests* requests = SGX_PipeRequests::Role_Get();
    if (RTTI_Node* pipe = requests ? requests->PipeRequests_GetSender() : nullptr)
    {
        const SGX_PipeRequests::Events services = requests->PipeRequests_GetEvents();
        const auto connect = [&](HANDLER row, auto* event, auto handler)
        {
            if (event) EVS_Connect(*event, pipe, this, m_Handlers[row], handler);
        };
        connect(TH_CHAT_REQUEST_RECEIVED, services.chatRequestReceived, &R::OnChatRequestReceivedImplementation);
        connect(TH_SHOP_REQUEST_RECEIVED, services.shopRequestReceived, &R::OnShopRequestReceivedImplementation);
        connect(TH_TRY_ITEM_REQUEST_RECEIVED, services.tryItemRequestReceived,
                &R::OnTryItemRequestReceivedImplementation);
        connect(TH_TRY_ANIM_REQUEST_RECEIVED, services.tryAnimRequestReceived,
                &R::OnTryAnimRequestReceivedImplementation);
        connect(TH_EQUIP_ITEM_REQUEST_RECEIVED, services.equipItemRequestReceived,
                &R::OnEquipItemRequestReceivedImplementation);
        connect(TH_PLAY_ANIM_REQUEST_RECEIVED, services.playAnimRequestReceived,
                &R::OnPlayAnimRequestReceivedImplementation);
        connect(TH_TO_FRONT_RECEIVED, services.toFrontReceived, &R::OnToFrontReceivedImplementation);
    }
    OS_GlobalEvents* global = OS_GlobalEvents::GetInstance();
    Connect(TH_REQUEST_LOGOUT, global, global->RequestLogout, &R::OnRequestLogoutImplementation);
}

void SGX_Tarvo::OnMaxiBrowserGetsDeletedImplementation(const EVS_RecordT<>&)
{
    Disconnect(TH_MAXI_BROWSER_GETS_DELETED);
    Tarvo_StartClient();
}

void SGX_Tarvo::Tarvo_StartClient()
{
    m_MaxiBrowser.Reference_Assign(nullptr);
    Tarvo_SetExclusiveInputMember(nullptr);
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
    {
        Connect(TH_BACK_GROUND_PICKED, ui, ui->BackGroundPicked, &SGX_Tarvo::OnBackGroundPickedImplementation);
        DAB_Node* node = SGS_SceneHost::SceneHost_Options();
        const int32_t newUser =
            RTTI_IsKindOf(node, SGD_Options::GetStaticClass()) ? static_cast<SGD_Options*>(node)->Options_IsNewUser() : 0;
        if (!newUser && !SGX_AppletSwitches::AppletSwitches_Get().AppletSwitches_IsNoWelcome() &&
            s_WelcomePage)
        {
            s_WelcomePage = 0;
            ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(Text(u"client/start"), 0);
            if (SGS_MaxiBrowser* panel = m_MaxiBrowser.Get())
                Connect(TH_MAXI_BROWSER_SHOWN_HIDDEN, panel, panel->MaxiBrowserShownHidden,
                        &SGX_Tarvo::OnMaxiBrowserShownHiddenImplementation);
        }
    }
    Tarvo_FinishStart();
    // The own user's windows that the finish shows come after the welcome page: it stays in front.
    if (SGS_MaxiBrowser* panel = m_MaxiBrowser.Get())
        if (panel->MaxiBrowser_IsOpen()) panel->Menu_BringToFront(0, 0);
}

void SGX_Tarvo::OnMaxiBrowserShownHiddenImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>() == 0)
    {
        Disconnect(TH_MAXI_BROWSER_SHOWN_HIDDEN);
        Tarvo_FinishStart();
    }
}

void SGX_Tarvo::Tarvo_FinishStart()
{
    Disconnect(TH_MAXI_BROWSER_SHOWN_HIDDEN);
    SGX_AppletController* applets = Applet_GetController();
    if (!m_UserApplet.Get() && applets)
    {
        m_UserApplet.Reference_Assign(applets->AppletController_GetOrCreate<SGX_User>(u"0"));
        if (SGX_User* user = m_UserApplet.Get())
        {
            user->User_Start();
            m_ActiveApplet.ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
        }
    }
    if (!HasSwitch(u"-notutorial"))
    {
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance()) hub->TutorialAppState_SetMainApplet(this);
        if (!m_TutorialApplet.Get() && applets)
        {
            m_TutorialApplet.Reference_Assign(applets->AppletController_GetOrCreate<SGX_Tutorial>(u"0"));
            if (SGX_Tutorial* tutorial = m_TutorialApplet.Get()) tutorial->Tutorial_Start();
        }
    }
    const Text parameters = SGX_AppletHost::AppletHost_Get().AppletHost_GetCommandLineParameters();
    if (!parameters.StringMemory_IsEmpty() && !(m_State & STATE_CLIENT_STARTED))
    {
        CON_Array1D<Text> tokens;
        OS_CommandLine::CommandLine_SplitText(MOS_StringTemp(parameters), tokens, MOS_StringTemp(u" "));
        const MOS_StringTemp scheme(u"tarvo:");
        for (const Text& token : tokens)
            if (token.StringMemory_GetLength() >= scheme.m_Length &&
                MOS_StringTemp(token.StringMemory_GetText(), scheme.m_Length)
                        .StringTemp_CompareNoCase(scheme) == 0)
                SGI_Role<SGI_Commands>().Commands_Handle(token, 0);
    }
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
    {
        Connect(TH_ROOM_ENTER_ADVICE, presence, presence->RoomEnterAdvice,
                &SGX_Tarvo::OnRoomEnterAdviceImplementation);
        if (SGP_Roster* roster = presence->Presence_GetRoster()) roster->Roster_CountInvitationsReceived();
    }
    if (SGS_Scene* scene = Applet_GetScene())
        Connect(TH_SECOND_PASSED, scene, scene->SceneCallsPerSecond1, &SGX_Tarvo::OnSecondPassedImplementation);
    m_State |= STATE_CLIENT_STARTED;
    // Back into the room the lost connection closed: the history's last room.
    if (m_ReenterRoom)
    {
        m_ReenterRoom = 0;
        if (SGS_Tarvo* menu = m_MainMenu.Get()) menu->Tarvo_RestoreRoomLine(m_HeldRoomLine);
        Tarvo_CreateChatScene(-1, Text(), Text(), nullptr);
    }
    Disconnect(TH_HELD_LINE_KEYS);
    m_HeldRoomLine = Text();
}

void SGX_Tarvo::OnSecondPassedImplementation(const EVS_RecordT<>&)
{
    if (++m_SecondCounter < 10) return;
    Disconnect(TH_SECOND_PASSED);
    Tarvo_SetBuddyOnlineNotifications(1);
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        if (SGP_Roster* roster = presence->Presence_GetRoster()) roster->Roster_CountOnlineBuddies();
}

void SGX_Tarvo::OnConnectionClosedImplementation(const EVS_RecordT<>&)
{
    if (m_Resetting) return;
    Disconnect(TH_CONNECTION_CLOSED);
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        if (SGD_User* user = presence->Presence_GetUser()) user->User_SetPresenceState(-1);
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_SetFullScreen(0);
    if (SGX_AppletController* applets = Applet_GetController())
    {
        CON_Array1D<SGX_ChatScene*> rooms;
        applets->AppletController_GetAppletsOfClass(rooms);
        for (SGX_ChatScene* room : rooms)
            if (!room->Applet_IsBeingDeleted())
            {
                m_ReenterRoom = 1;
                room->ChatScene_KeepChatForReturn();
            }
    }
    // The menu goes with the reset: what its room chat field held waits for the room's return.
    SGS_Tarvo* menu = m_ReenterRoom ? m_MainMenu.Get() : nullptr;
    USI_Node_Edit* field = menu ? menu->Tarvo_GetRoomChatEdit() : nullptr;
    m_HeldRoomLine = field ? Text(field->Text) : Text();
    Tarvo_Reset();
    Tarvo_StartLogin((m_State & STATE_LOGOUT) ? 1 : 0);
    Tarvo_ShowConnectionLost();
    // No field takes the keys until the new menu is made: what is typed meanwhile joins the line
    // (connected once, however often the connection is lost before the room is back).
    Disconnect(TH_HELD_LINE_KEYS);
    if (m_ReenterRoom)
        if (SGS_Scene* scene = Applet_GetScene())
            Connect(TH_HELD_LINE_KEYS, scene, scene->UserInputKeyboard, &SGX_Tarvo::OnHeldLineKeysImplementation);
}

void SGX_Tarvo::OnHeldLineKeysImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || m_MainMenu.Get() || !m_ReenterRoom) return;
    // Keys that a window holding the keyboard takes (a sign-in page among them) are not the line's.
    SGS_Scene* scene = Applet_GetScene();
    const SGS_Member* focus = scene ? scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED) : nullptr;
    if (focus && !(focus->m_Flags & DAB_Node::FLAG_GARBAGE) && focus != m_MessageBox.Get()) return;
    if (const SGS_MaxiBrowser* panel = m_MaxiBrowser.Get(); panel && panel->Menu_IsShown()) return;
    const int32_t length = m_HeldRoomLine.StringMemory_GetLength();
    const char16_t* text = m_HeldRoomLine.StringMemory_GetText();
    if (message->m_Type == OS_InputMessage::MT_CHARACTER)
    {
        // Printable characters only, as the field takes them; control characters and Delete are keys.
        const char16_t c = char16_t(message->m_Code);
        if (c < 0x20 || c == 0x7f || length >= kHeldRoomLineMaxChars) return;
        m_HeldRoomLine += MOS_StringTemp(&c, 1);
    }
    else if (message->m_Type == OS_InputMessage::MT_KEYDOWN && message->m_Code == 8 && length > 0)
    {
        // A surrogate pair goes as one character.
        const int32_t cut = length >= 2 && text[length - 1] >= 0xdc00 && text[length - 1] <= 0xdfff &&
                                    text[length - 2] >= 0xd800 && text[length - 2] <= 0xdbff
                                ? 2
                                : 1;
        m_HeldRoomLine = Text(MOS_StringTemp(text, length - cut));
    }
}

void SGX_Tarvo::Tarvo_ShowConnectionLost()
{
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    Tarvo_DeleteNode(m_MessageBox.Get());
    m_MessageBox.Reference_Assign(scene->CreateMember<SGS_MessageBox>(u"connectionlost", nullptr, 1));
    if (SGS_MessageBox* box = m_MessageBox.Get())
    {
        box->MessageBox_Start(PIG_Point{0, 0}, 1, AUI_MessageBoxObserver::kTypeConnectionLost, nullptr);
        box->Menu_BringToFront(0, 0);
    }
}

void SGX_Tarvo::OnErrorReceivedImplementation(const EVS_RecordT<int32_t, Text>& record)
{
    const int32_t code = record.Arg<0>();
    if (code == 206)
    {
        m_AutoLoginToken = Text();
        Disconnect(TH_CONNECTION_CLOSED);
        Tarvo_Reset();
        SGS_Scene* scene = Applet_GetScene();
        if (!scene) return;
        m_MessageBox.Reference_Assign(scene->CreateMember<SGS_MessageBox>(u"doublelogin", nullptr, 1));
        if (SGS_MessageBox* box = m_MessageBox.Get())
        {
            box->MessageBox_Start(PIG_Point{0, 0}, 1, 15, nullptr);
            box->Menu_BringToFront(1, 0);
            Connect(TH_SELECTED_DOUBLE_LOGIN, box, box->Selected, &SGX_Tarvo::OnSelectedDoubleLoginImplementation);
        }
        return;
    }
    if (code != 210 && code != 211 && code != 212) return;
    m_AutoLoginToken = Text();
    m_State |= code == 212 ? STATE_LOGOUT : STATE_SERVER_ERROR;
    Tarvo_Reset();
    Tarvo_StartLogin(1);
}

void SGX_Tarvo::OnSelectedDoubleLoginImplementation(const EVS_RecordT<int32_t>& record)
{
    Disconnect(TH_SELECTED_DOUBLE_LOGIN);
    Tarvo_DeleteNode(m_MessageBox.Get());
    m_MessageBox.Reference_Assign(nullptr);
    if (record.Arg<0>() == 0)
        Tarvo_StartLogin(0);
    else
        OS_GlobalEvents::GetInstance()->RequestShutDown.Event_Fire(Text(), 0);
}

void SGX_Tarvo::OnRequestLogoutImplementation(const EVS_RecordT<>&)
{
    m_AutoLoginToken = Text();
    if (auto* stored = FindNode<DAB_String>(u"autologintoken")) stored->String_SetValue(MOS_StringTemp(u""), 0);
    m_State |= STATE_LOGOUT;
    m_ReenterRoom = 0;
    Disconnect(TH_HELD_LINE_KEYS);
    m_HeldRoomLine = Text();
    Tarvo_Reset();
    Tarvo_StartLogin(1);
}

void SGX_Tarvo::OnSceneCallsPerSecond1Implementation(const EVS_RecordT<>&)
{
    Tarvo_UpdateMainCanvas();
}

void SGX_Tarvo::OnSceneCallsPerMinute8Implementation(const EVS_RecordT<>&)
{
    Disconnect(TH_SCENE_CALLS_PER_MINUTE_8);
    Text datum;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    const int32_t mode = window ? window->AppWindow_GetMode() : -1;
    if (device && device->Device_IsType(2))
        datum = Text(u":1,9");
    else if (device && device->Device_IsType(3))
        datum = Text(u":1,10");
    else if (mode >= 0 && mode <= 2)
        datum = Text(u":1,2");
    if (SGX_AppletWeb* web = SGX_AppletWeb::Role_Get()) web->AppletWeb_SendAnalytics(datum);
}

int32_t SGX_Tarvo::Tarvo_UploadCrashReport(int32_t listDumps)
{
    OS_Windows* os = OS_GetInstance();
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    if (listDumps && os)
    {
        m_CrashDumpFiles.Resize(0, 0);
        os->OS_ListCrashDumps(m_CrashDumpFiles);
    }
    // Dumps that are skipped or empty leave the list at once; the next file follows in this call.
    while (m_CrashDumpFiles.Array_GetCount() > 0)
    {
        const MOS_FileName file = m_CrashDumpFiles[0];
        const int64_t size = FileSize(file);
        if (size == 0)
        {
            MOS_FileBase::File_Delete(file, true);
            RemoveAt(m_CrashDumpFiles, 0);
            continue;
        }
        if (OS_GetDoNotTellFlag() && HasSwitch(u"-nocrashdumps"))
        {
            RemoveAt(m_CrashDumpFiles, 0);
            continue;
        }
        if (!assets) return 0;
        assets->AssetController_UploadCrashDump(file);
        return 1;
    }
    if (!os || m_CrashReportStarted) return 0;
    Text reportName(os->OS_GetDataStorageLocation(2).FileName_GetFullName());
    reportName += Text(u"CrashData.des.gz");
    const MOS_FileName report(reportName);
    const int64_t size = FileSize(report);
    if (size < 0) return 0;
    m_CrashReportStarted = 1;
    if (size == 0)
    {
        MOS_FileBase::File_Delete(report, true);
        return 0;
    }
    if (!assets) return 0;
    assets->AssetController_UploadCrashDump(report);
    return 1;
}

void SGX_Tarvo::OnCrashDumpUploadSuccessImplementation(const EVS_RecordT<Text>& record)
{
    const MOS_FileName file(record.Arg<0>());
    MOS_FileBase::File_Delete(file, true);
    for (int32_t i = m_CrashDumpFiles.Array_GetCount() - 1; i >= 0; --i)
        if (MOS_StringTemp(m_CrashDumpFiles[i].FileName_GetFullName())
                .StringTemp_CompareNoCase(MOS_StringTemp(file.FileName_GetFullName())) == 0)
            RemoveAt(m_CrashDumpFiles, i);
    if (!Tarvo_UploadCrashReport(0))
    {
        Disconnect(TH_CRASH_DUMP_UPLOAD_SUCCESS);
        Disconnect(TH_CRASH_DUMP_UPLOAD_FAILURE);
    }
}

void SGX_Tarvo::OnCrashDumpUploadFailureImplementation(const EVS_RecordT<>&)
{
    Disconnect(TH_CRASH_DUMP_UPLOAD_SUCCESS);
    Disconnect(TH_CRASH_DUMP_UPLOAD_FAILURE);
}
