#include "applets/root/sgx_tarvo.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_applet_placement.h"
#include "applets/service/sgx_avatar.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/service/sgx_system_tray.h"
#include "applets/service/sgx_tool_tip.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_applet_services.h"
#include "applets/sgx_auto_screen_shot.h"
#include "applets/sgx_presence_chat.h"
#include "applets/tools/sgx_asset_viewer.h"
#include "applets/tools/sgx_image_editor.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_data_loader.h"
#include "asset/sga_asset_services.h"
#include "data/dab_factory.h"
#include "platform/os_thread.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "render/material/dob_screen.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_device.h"
#include "web/sgs_dj_browser.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_quiz_browser.h"
#include "web/sgs_web_browser_cef.h"
#include "window/vis_app_window.h"
#include "window/vis_tray_icon.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/sgs_message_box.h"

RTTI_DEFINE_CLASS(SGX_Tarvo, "SGX_Tarvo", SGX_Applet)

SGX_Tarvo::SGX_Tarvo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_ActiveApplet.ActiveApplet_SetOwner(this);
}

SGX_Tarvo::~SGX_Tarvo()
{
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    if (SGS_PopupEvents* popups = m_PopupEvents.Get()) popups->PopupEvents_SetKeepClear(nullptr);
    delete m_AppletPlacement;
    m_AppletPlacement = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_Tarvo::Disconnect(HANDLER row)
{
    m_Handlers[row].Handler_DisconnectAll();
}

int32_t SGX_Tarvo::Tarvo_GetConnectionCount(HANDLER row) const
{
    return m_Handlers[row].Handler_GetEventCount();
}

void SGX_Tarvo::Tarvo_DeleteNode(DAB_Node* node)
{
    if (!node || !node->Node_GetParent()) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}

namespace
{
void ApplyRestoreInfo()
{
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    DAB_Node* node = SGS_SceneHost::SceneHost_Options();
    if (!window || !RTTI_IsKindOf(node, SGD_Options::GetStaticClass())) return;
    window->AppWindow_ApplyRestoreInfo(
        MOS_StringT<24, 1>(MOS_StringTemp(static_cast<SGD_Options*>(node)->Options_GetAppWindowRestoreInfo())));
}
} // namespace

void SGX_Tarvo::Tarvo_Start()
{
    Applet_Start(nullptr);
    SGX_AppletController* applets = Applet_GetController();
    if (SGX_AppletSwitches::AppletSwitches_Get().AppletSwitches_IsViewer())
    {
        if (applets)
        {
            if (SGX_AssetViewer* viewer = applets->AppletController_GetOrCreate<SGX_AssetViewer>(u"0"))
                viewer->AssetViewer_Start();
            m_ToolTipApplet.Reference_Assign(applets->AppletController_GetOrCreate<SGX_ToolTip>(u"0"));
            if (SGX_ToolTip* tip = m_ToolTipApplet.Get())
            if (USI_Device::GetInstance()) tip->ToolTip_Start();
            // Nothing else makes the background applet in this mode.
            if (!SGX_BackGround::BackGround_GetInstance())
                if (SGX_BackGround* background = applets->AppletController_GetOrCreate<SGX_BackGround>(u"0"))
                    background->BackGround_Start();
        }
        if (SGX_BackGround* background = SGX_BackGround::BackGround_GetInstance())
            background->BackGround_SetMenuBarSwitch(0);
        ApplyRestoreInfo();
        return;
    }
    if (!m_AppletPlacement) m_AppletPlacement = new SGX_AppletPlacement();
    if (applets)
    {
        m_ToolTipApplet.Reference_Assign(applets->AppletController_GetOrCreate<SGX_ToolTip>(u"0"));
        if (SGX_ToolTip* tip = m_ToolTipApplet.Get())
            if (USI_Device::GetInstance()) tip->ToolTip_Start();
        m_SystemTrayApplet.Reference_Assign(applets->AppletController_GetOrCreate<SGX_SystemTray>(u"0"));
        if (SGX_SystemTray* tray = m_SystemTrayApplet.Get()) tray->SystemTray_Start();
    }
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance())
        if (VIS_TrayIcon* icon = window->AppWindow_GetTrayIcon())
            EVS_Connect(icon->TrayIconButtonDown, icon, this, m_Handlers[TH_TRAY_ICON_BUTTON_DOWN],
                        &SGX_Tarvo::OnTrayIconButtonDownImplementation);
    Connect(TH_APPLET_CHANGED, &m_ActiveApplet, m_ActiveApplet.AppletChanged, &SGX_Tarvo::OnAppletChangedImplementation);
    m_State &= ~uint32_t(STATE_STREAM);
    m_StreamId = -1;
    ApplyRestoreInfo();
    if (RTTI_HeartBeat* beat = SGS_GetSceneServices().heartBeat)
    {
        beat->HeartBeat_AddNode(this, 5, RTTI_HeartBeat::MODE_LATEST);
        beat->HeartBeat_AddNode(this, 1, RTTI_HeartBeat::MODE_LATEST);
    }
    Tarvo_StartLogin(0);
}

void SGX_Tarvo::Applet_Stop()
{
    SGX_Applet::Applet_Stop();
    delete m_AppletPlacement;
    m_AppletPlacement = nullptr;
    Tarvo_Reset();
}

void SGX_Tarvo::Tarvo_Reset()
{
    m_Resetting = 1;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence) presence->Presence_Logout(1, 0);
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_StopRestoreInfo();
    Tarvo_StopStream();
    m_State &= ~uint32_t(STATE_STREAM);
    if (SGX_BackGround* background = SGX_BackGround::BackGround_GetInstance())
        background->BackGround_SetMenuBarSwitch(1);

    Tarvo_CancelGive(0);
    SGS_Scene* scene = Applet_GetScene();
    Tarvo_DeleteNode(m_MainMenu.Get());
    if (scene) Tarvo_DeleteNode(scene->Scene_FindMember(MOS_StringTemp(u"SGS_ItemInfo"), MOS_StringTemp(u"0")));
    Tarvo_DeleteNode(m_MessageBox.Get());
    Tarvo_DeleteNode(m_ExternalWebsiteBox.Get());
    Tarvo_DeleteNode(m_MaxiBrowser.Get());
    if (SGS_PopupEvents* popups = m_PopupEvents.Get())
    {
        popups->PopupEvents_Clear();
        Tarvo_DeleteNode(popups);
    }

    EVS_EventSystem* events = EVS_EventSystem::GetStaticInstance();
    SGX_AppletController* applets = Applet_GetController();
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (applets) events->EventSystem_DisconnectHandlers(this, applets);
    if (presence) events->EventSystem_DisconnectHandlers(this, presence);
    if (ui) events->EventSystem_DisconnectHandlers(this, ui);
    if (SGX_PipeRequests* pipe = SGX_PipeRequests::Role_Get())
        if (RTTI_Node* sender = pipe->PipeRequests_GetSender())
            events->EventSystem_DisconnectHandlers(this, sender);

    if (scene)
    {
        scene->Scene_DeleteMembersOfClass<SGS_WebBrowserCef>();
        scene->Scene_DeleteMembersOfClass<SGS_DjBrowser>();
        scene->Scene_DeleteMembersOfClass<SGS_QuizBrowser>();
    }

    if (applets)
    {
        applets->AppletController_DeleteAllOfClass<SGX_Tutorial>();
        applets->AppletController_DeleteAllOfClass<SGX_SnapShot>();
        applets->AppletController_DeleteAllOfClass<SGX_User>();
        applets->AppletController_DeleteAllOfClass<SGX_AutoScreenShot>();
        applets->AppletController_DeleteAllOfClass<SGX_PresenceChat>();
        // Rooms one at a time: the lowest delete order, the first in the list on a tie.
        for (;;)
        {
            CON_Array1D<SGX_ChatScene*> rooms;
            if (applets->AppletController_GetAppletsOfClass(rooms) == 0) break;
            SGX_ChatScene* next = nullptr;
            for (SGX_ChatScene* room : rooms)
                if (!room->Applet_IsBeingDeleted() &&
                    (!next || room->Applet_GetDeleteOrder() < next->Applet_GetDeleteOrder()))
                    next = room;
            if (!next) break;
            applets->AppletController_AppletDelete(next);
        }
        applets->AppletController_DeleteAllOfClass<SGX_Preview>();
        applets->AppletController_DeleteAllOfClass<SGX_Avatar>();
        applets->AppletController_DeleteAllOfClass<SGX_Model>();
        applets->AppletController_DeleteAllOfClass<SGX_ImageEditor>();
        applets->AppletController_DeleteAllOfClass<SGX_BackGround>();
    }
    if (SGA_AssetController* assets = SGA_GetAssetServices().assetController)
        assets->AssetController_DeleteTextureSubmitter();
    if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
}

void SGX_Tarvo::Tarvo_UpdateMainCanvas()
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (!screen) return;
    if (SGS_Tarvo* menu = m_MainMenu.Get())
    {
        PIG_Point position{0, 0};
        menu->Menu_GetScreenPosition(position, 0, 1);
        if (DOB_Canvas* canvas = screen->Screen_GetCanvasAtPoint(position, 0))
        {
            screen->Screen_SetMainCanvas(canvas->m_Key);
            return;
        }
    }
    if (DOB_Canvas* current = screen->Screen_GetMainCanvas())
        screen->Screen_SetMainCanvas(current->m_Key);
    else if (DOB_Canvas* first = screen->Screen_GetFirstCanvas())
        screen->Screen_SetMainCanvas(first->m_Key);
}

void SGX_Tarvo::Tarvo_ApplyCurrentApplet(SGX_Applet* applet, int32_t flag)
{
    if (flag) m_CurrentApplet.Reference_Assign(applet);
    if (SGX_AppletPlacement* placement = m_AppletPlacement)
    {
        placement->AppletPlacement_SetMainMenu(m_MainMenu.Get(), Applet_GetController());
        if (!flag)
        {
            placement->AppletPlacement_Release(applet);
            return;
        }
        if (placement->AppletPlacement_IsPlaced(applet)) return;
        placement->AppletPlacement_SetApplet(applet);
    }
    else if (!flag)
        return;
    if (SGS_Tarvo* menu = m_MainMenu.Get())
    {
        menu->Tarvo_SetCurrentApplet(applet);
        if (RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()))
            menu->Tarvo_SetCurrentRoom(static_cast<SGX_ChatScene*>(applet)->ChatScene_GetSceneId());
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->InterfaceController_SetCurrentApplet(applet);
    if (SGX_SnapShot* snapshot = m_SnapShotApplet.Get()) snapshot->SnapShot_SetApplet(applet);
}

void SGX_Tarvo::Tarvo_ShiftAppletScenes(const MAT_Vector2& offset)
{
    SGX_AppletController* controller = Applet_GetController();
    if (!m_AppletPlacement || !controller) return;
    CON_Array1D<SGX_Applet*> applets;
    controller->AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
        if (SGS_Scene* scene = applet->Applet_GetScene())
            scene->Scene_MoveOffsetTo(
                m_AppletPlacement->AppletPlacement_IsPlaced(applet) ? offset : MAT_Vector2{0.0f, 0.0f}, 1, 0.1f);
}

void SGX_Tarvo::Tarvo_SetExclusiveInputMember(DAB_Node* node)
{
    if (node && !RTTI_IsKindOf(node, SGS_Member::GetStaticClass())) return;
    RTTI_Reference<SGS_Member>& exclusive = SGS_Member::GetExclusiveInputMember();
    auto* member = static_cast<SGS_Member*>(node);
    if (exclusive.Get() != member) exclusive.Reference_Assign(member);
}

void SGX_Tarvo::OnAppletChangedImplementation(const EVS_RecordT<SGX_Applet*>& record)
{
    Tarvo_ApplyCurrentApplet(record.Arg<0>(), 1);
}

void SGX_Tarvo::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float, float)
{
    if (rate == 1)
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        if (presence && !presence->Marshaler_IsConnected() && !m_AutoLoginToken.StringMemory_IsEmpty())
            presence->Presence_RequestLogin(m_AutoLoginToken);
    }
    else if (rate == 5)
    {
        if (SGX_Applet* active = m_ActiveApplet.ActiveApplet_GetActiveApplet())
            SGA_AssetData::AssetData_SetSchedulerEnabled(active->Applet_IsLoaded());
    }
}

void SGX_Tarvo::Tarvo_SetBuddyOnlineNotifications(int32_t value)
{
    DAB_Node* node = SGS_SceneHost::SceneHost_Options();
    if (RTTI_IsKindOf(node, SGD_Options::GetStaticClass()))
        static_cast<SGD_Options*>(node)->Options_SetBuddyOnlineNotifications(value);
}
