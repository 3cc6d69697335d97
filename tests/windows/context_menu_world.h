// The context menus' world: the chat tests' world (the program's database and layouts, the
// presence client with its own user 7 "ann", the interface controller) with the root applet and its
// scene, a main canvas of 800 x 600 pixels, the interface controller's named events logged, and
// helpers that start a menu of the root applet, step its scene, read its entries and choose them.
#pragma once

#include "chat/chat_world.h"
#include "windows/menu_entries.h"

#include "applets/sgx_applet_controller.h"
#include "applets/root/sgx_tarvo.h"
#include "platform/os_windows.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_context_menu.h"
#include "windows/sgs_generic_menu.h"
#include "support/scene_host_stand_ins.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CtxTarvo : public SGX_Tarvo
{
    RTTI_DECLARE_CLASS_INLINE(CtxTarvo, "CtxTarvo", SGX_Tarvo)

public:
    void Ctx_SetScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

// The menus' warnings are on before their classes read their switches (a platform made later
// answers the switches itself).
class CtxLogSwitches : public ::testing::Environment
{
public:
    CtxLogSwitches() { TestLogSwitches::Add({"-SGS_BalloonMenu", "-SGS_GenericMenu"}); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGS_BalloonMenu::GetStaticClass()->Class_ReadLogSwitch();
        SGS_GenericMenu::GetStaticClass()->Class_ReadLogSwitch();
    }
};
inline ::testing::Environment* const g_CtxLogSwitches =
    ::testing::AddGlobalTestEnvironment(new CtxLogSwitches);

// The platform with the desktop layer's clipboard (SDL's own while headless).
class CtxPlatform : public OS_Windows
{
public:
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
};

class ContextMenuWorld : public ChatWorld
{
protected:
    void SetUp() override
    {
        if (!OS_GetInstance()) m_Platform = std::make_unique<CtxPlatform>();
        ChatWorld::SetUp();
        m_UiLog.InterfaceEventLog_Watch(m_Ui);
        // The platform writes its own log; the menus' lines are read here.
        m_Lines = std::make_unique<LogCapture>();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
        SGS_Menu::GetStaticOffsetOrigin() = {std::numeric_limits<int32_t>::max(),
                                             std::numeric_limits<int32_t>::max()};
        SGD_User* own = m_Presence->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_DisplayName = ChatText(u"Ann A.");
        SGS_GetSceneServices().dataBase = DataBase();
        m_Applets = Root()->FindNode<SGX_AppletController>(u"applet.appletcontroller");
        ASSERT_NE(m_Applets, nullptr);
        DAB_Node* list = m_Applets->Node_GetChild(u"applets", 0);
        ASSERT_NE(list, nullptr);
        m_Root = new CtxTarvo();
        m_Root->Node_SetName(u"tarvo-0");
        list->Node_ChildAttach(m_Root);
        m_Applets->AppletController_Start();
        SGS_GetSceneServices().dataBase = DataBase();
        int32_t code = 0;
        DAB_Node* node =
            DataBase()->DataBase_ReadNodeFromString(u"scene.template.scene", u"rootscene", &code);
        ASSERT_TRUE(RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()));
        m_Scene = static_cast<SGS_Scene*>(node);
        m_Holder->Node_ChildAttach(m_Scene);
        m_Scene->Scene_Begin(m_Root);
        m_Root->Ctx_SetScene(m_Scene);
        Step(0.1f);
    }
    void TearDown() override
    {
        if (m_Root && !m_Root->Applet_IsBeingDeleted()) m_Applets->AppletController_AppletDelete(m_Root);
        Frame();
        if (m_Scene)
        {
            DAB_Node* node = m_Scene;
            Factory()->Factory_DeleteNode(&node, 0, 1);
        }
        Frame();
        SGS_GetSceneServices() = SGS_SceneServices();
        TST_ClearSceneHostStandIns();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        m_Lines.reset();
        ChatWorld::TearDown();
        m_Platform.reset();
    }

    // Advances the root scene's clock.
    void Step(float seconds)
    {
        m_Beat += uint32_t(seconds * 30.0f + 0.5f);
        m_Scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        m_Scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
    }
    // The pointer stands at the canvas point.
    void Pointer(float x, float y) { m_Scene->Scene_GetPick().m_Position = MAT_Vector2{x, y}; }

    template <class T> T* Menu(int32_t kind)
    {
        SGS_Menu* menu = m_Root->Tarvo_CreateContextMenu(kind);
        return RTTI_IsKindOf(menu, T::GetStaticClass()) ? static_cast<T*>(menu) : nullptr;
    }

    static USI_Node_MenuItem* Item(SGS_ContextMenu* menu, const char16_t* name)
    {
        return menu->ContextMenu_FindItem(name);
    }
    static std::string State(SGS_ContextMenu* menu, const char16_t* name)
    {
        return MenuEntryState(menu, name);
    }
    // Chooses the entry as a release of its button does.
    static int32_t Choose(SGS_ContextMenu* menu, USI_Node* item, const char16_t* event = u"ButtonReleased")
    {
        USI_NotificationEvent notification;
        notification.name = MOS_StringT<24, 1>(event);
        notification.source = item;
        return menu->ProcessNotificationEvent(notification);
    }
    // The kind (0 show, 1 hide) and duration of the last show or hide taken.
    static std::pair<int32_t, float> Fade(SGS_Menu* menu)
    {
        const auto& active = menu->Member_GetShowHide()->ShowHide_GetActive();
        return {active.kind, active.duration};
    }
    // Whether a member of the class and name lives in the root scene.
    bool Alive(const char16_t* className, const char16_t* name = u"0")
    {
        return m_Scene->Scene_FindMember(className, name) != nullptr;
    }
    // The server clock at the seconds (the landed clock anchor: server milliseconds at local 0).
    void ServerTime(int64_t seconds)
    {
        m_Presence->m_ServerClock = seconds * 1000;
        m_Presence->m_LocalClockAtSync = SGP_PresenceController::Presence_GetLocalClockMs();
    }
    std::vector<std::string> Fired() { return m_UiLog.InterfaceEventLog_Take(); }
    static PIG_Point Placed(SGS_Menu* menu)
    {
        PIG_Point p;
        menu->Menu_GetScreenPosition(p, 0, 0);
        return p;
    }
    static std::string Title(SGS_ContextMenu* menu) { return MenuTitle(menu); }

    std::unique_ptr<CtxPlatform> m_Platform;
    std::unique_ptr<LogCapture> m_Lines;
    SGX_AppletController* m_Applets = nullptr;
    CtxTarvo* m_Root = nullptr;
    SGS_Scene* m_Scene = nullptr;
    uint32_t m_Beat = 0;
};
