// The snapshot, tooltip and avatar applets over the program's templates with the real applet and
// scene controllers: the snapshot router's message types, its camera turn on right-button drags,
// its target and the menu's forms, showing and hiding; the tooltip layer without input; the avatar
// applet's deactivation.
#include "applets/presence_chat_world.h"

#include <functional>

#include "applets/service/sgx_avatar.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/service/sgx_tool_tip.h"
#include "platform/os_input_message.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_renderer.h"
#include "window/vis_viewport.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"
#include "support/scene_host_stand_ins.h"

namespace
{
class SnapInputCounter : public SGS_SceneInput::InputRouter
{
public:
    SnapInputCounter() : SGS_SceneInput::InputRouter(MOS_StringTemp(u"snapcounter")) {}
    int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t*) override
    {
        m_Types.push_back(message->m_Type);
        return 1;
    }
    std::vector<int32_t> m_Types;
};

class SnapEventSource : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(SnapEventSource, "SnapEventSource", RTTI_Node)

public:
    EVS_EventT<> Fired;
};

class ServiceApplets : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        m_Viewports = new VIS_ViewportManager_WinOS(0);
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        m_Glue = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        ASSERT_NE(m_Glue, nullptr);
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
    }
    void TearDown() override
    {
        PresenceChatWorld::TearDown();
        delete m_Viewports;
    }
    template <class T> T* Made(const char16_t* className, const char16_t* name = u"0")
    {
        // A fresh applet, also where the root applet's start made one of the name.
        m_Applets->AppletController_AppletDelete(m_Applets->AppletController_GetApplet(className, name));
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(className, name);
        EXPECT_TRUE(RTTI_IsKindOf(applet, T::GetStaticClass())) << Narrow(className);
        return RTTI_IsKindOf(applet, T::GetStaticClass()) ? static_cast<T*>(applet) : nullptr;
    }
    static OS_InputMessage SnapMessage(int32_t type)
    {
        OS_InputMessage message;
        message.m_Type = static_cast<OS_InputMessage::MESSAGE_TYPE>(type);
        return message;
    }

    VIS_ViewportManager* m_Viewports = nullptr;
    SGS_Renderer* m_Glue = nullptr;
};
} // namespace

TEST_F(ServiceApplets, SnapshotRouterPassesTheWheelAndTheGestures)
{
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"77");
    ASSERT_NE(room, nullptr);
    room->Applet_Start(nullptr);
    SGS_Scene* target = room->Applet_GetScene();
    ASSERT_NE(target, nullptr);
    SnapInputCounter counter;
    target->Scene_GetInput().SceneInput_AddRouter(&counter, 9);
    SGX_SnapShot::InputRouter router(u"SGX_SnapShot", target);
    struct Row
    {
        int32_t type;
        int32_t passes;
    };
    std::vector<Row> rows = {{17, 1}, {1, 0}, {16, 0}, {18, 0}, {28, 0}, {29, 0}, {37, 0}, {53, 0}};
    for (int32_t type = 38; type <= 52; ++type) rows.push_back({type, 1});
    int32_t passed = 0;
    for (const Row& row : rows)
    {
        const OS_InputMessage message = SnapMessage(row.type);
        EXPECT_EQ(router.InputRouter_Route(&message, nullptr), row.passes) << row.type;
        passed += row.passes;
    }
    EXPECT_EQ(int32_t(counter.m_Types.size()), passed);
    // A node that is no scene gives no target; a deleted target answers 0.
    SGX_SnapShot::InputRouter none(u"SGX_SnapShot", room);
    const OS_InputMessage wheel = SnapMessage(OS_InputMessage::MT_MOUSEWHEEL);
    EXPECT_EQ(none.InputRouter_Route(&wheel, nullptr), 0);
    m_Applets->AppletController_AppletDelete(room);
    Frame();
    EXPECT_EQ(router.InputRouter_Route(&wheel, nullptr), 0);
}

TEST_F(ServiceApplets, SnapshotTargetFormsMenuAndCameraTurn)
{
    SGX_SnapShot* snapshot = Made<SGX_SnapShot>(u"SGX_SnapShot");
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->Applet_GetType(), 14);
    SGX_PresenceChat* chat = Start(5, 0);
    ASSERT_NE(chat, nullptr);
    // Before the start: nothing at all.
    snapshot->SnapShot_SetApplet(chat);
    snapshot->SnapShot_ShowMenu(1, OS_ToString(u"room"));
    EXPECT_EQ(snapshot->SnapShot_GetApplet(), nullptr);
    EXPECT_EQ(snapshot->SnapShot_GetMenu(), nullptr);

    snapshot->SnapShot_Start();
    SGS_SnapShot* menu = snapshot->SnapShot_GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->SnapShot_IsStarted(), 1);
    SGS_Scene* own = snapshot->Applet_GetScene();
    ASSERT_NE(own, nullptr);

    // Chat form for the private chat; the same target again keeps router, scene and form.
    snapshot->SnapShot_SetApplet(chat);
    SGS_SceneInput::InputRouter* router = own->Scene_GetInput().SceneInput_FindRouter(u"SGX_SnapShot");
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->m_Priority, 0u);
    EXPECT_EQ(menu->SnapShot_GetScene(), chat->Applet_GetScene());
    EXPECT_EQ(menu->SnapShot_GetChatMode(), 1);
    menu->SnapShot_SetChoiceMode(0);
    snapshot->SnapShot_SetApplet(chat);
    EXPECT_EQ(own->Scene_GetInput().SceneInput_FindRouter(u"SGX_SnapShot"), router);
    EXPECT_EQ(menu->SnapShot_GetChatMode(), 0);

    // A room takes the chat form too; an applet of another class (the avatar, the model) the plain
    // form.
    struct Row
    {
        const char16_t* className;
        int32_t chatForm;
    };
    for (const Row& row : {Row{u"SGX_ChatScene", 1}, Row{u"SGX_Avatar", 0}, Row{u"SGX_Model", 0}})
    {
        SCOPED_TRACE(Narrow(row.className));
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(row.className, u"31");
        ASSERT_NE(applet, nullptr);
        applet->Applet_Start(nullptr);
        snapshot->SnapShot_SetApplet(applet);
        EXPECT_EQ(menu->SnapShot_GetChatMode(), row.chatForm);
        EXPECT_EQ(menu->SnapShot_GetScene(), applet->Applet_GetScene());
        int32_t routers = 0;
        auto& list = own->Scene_GetInput().SceneInput_GetRouters();
        for (auto* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
            routers += n->Node_GetItem()->m_Name == MOS_StringT<24, 1>(u"SGX_SnapShot") ? 1 : 0;
        EXPECT_EQ(routers, 1);
    }

    // Right-button drags turn the target's main camera at once; left-button drags do not.
    snapshot->SnapShot_SetApplet(chat);
    SGS_CameraNavigation* navigation = chat->Applet_GetCameraNavigation(0);
    ASSERT_NE(navigation, nullptr);
    const float before = navigation->CameraNavigation_GetAxis(0).NavChannel_GetRawValue();
    const MAT_Vector2 zero{0.0f, 0.0f}, turn{60.0f, 0.0f};
    own->MouseDragged.Event_Fire(SGS_ScenePick::BT_LEFT, SGS_Member::STATE_TRANSITION(2), zero, turn, zero);
    EXPECT_EQ(navigation->CameraNavigation_GetAxis(0).NavChannel_GetRawValue(), before);
    own->MouseDragged.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::STATE_TRANSITION(2), zero, turn, zero);
    EXPECT_NE(navigation->CameraNavigation_GetAxis(0).NavChannel_GetRawValue(), before);

    // Showing sets the upload target; hiding fades over 0.2 s; with a picture it is loaded.
    snapshot->SnapShot_ShowMenu(1, OS_ToString(u"room"));
    EXPECT_EQ(menu->SnapShot_IsShown(), 1);
    EXPECT_EQ(Narrow(menu->SnapShot_GetUploadTarget()), "room");
    snapshot->SnapShot_ShowMenu(0, OS_ToString(u"ignored"));
    EXPECT_EQ(menu->SnapShot_IsShown(), 0);
    EXPECT_FLOAT_EQ(menu->SnapShot_GetHideSeconds(), 0.2f);
    snapshot->SnapShot_ShowMenuWithImage(OS_ToString(u"shot.png"));
    EXPECT_EQ(menu->SnapShot_IsShown(), 1);
    EXPECT_EQ(Narrow(menu->SnapShot_GetPicture().FileName_GetFullName()), "shot.png");

    // No target: the router goes.
    snapshot->SnapShot_SetApplet(nullptr);
    EXPECT_EQ(own->Scene_GetInput().SceneInput_FindRouter(u"SGX_SnapShot"), nullptr);
}

// The root applet's scene shares the snapshot applet's order key; after a click on the main menu
// (its viewport raised and focused) the opened menu still lies in front of it, and the focus stays.
TEST_F(ServiceApplets, TheOpenedSnapshotMenuLiesInFrontOfTheMainMenu)
{
    SGX_SnapShot* snapshot = Made<SGX_SnapShot>(u"SGX_SnapShot");
    ASSERT_NE(snapshot, nullptr);
    snapshot->SnapShot_Start();
    ASSERT_NE(m_Root, nullptr);
    SGS_Scene* root = m_Root->Applet_GetScene();
    SGS_Scene* own = snapshot->Applet_GetScene();
    ASSERT_TRUE(root && own);
    VIS_Viewport* main = root->Scene_GetViewport();
    VIS_Viewport* menu = own->Scene_GetViewport();
    ASSERT_TRUE(main && menu);
    // The fixture's root applet is not started: its viewport gets its order key as the start gives it.
    main->Viewport_SetLayer(SGX_AppletController::AppletController_GetViewportOrder(m_Root));
    ASSERT_EQ(main->Viewport_GetLayer(), menu->Viewport_GetLayer());
    const auto opened = [&](const std::function<void()>& open)
    {
        main->Viewport_Raise(1);
        EXPECT_TRUE(VIS_Viewport::Viewport_IsBefore(main, menu));
        open();
        EXPECT_TRUE(VIS_Viewport::Viewport_IsBefore(menu, main));
        EXPECT_EQ(VIS_Viewport::Viewport_GetFocused(), main);
        snapshot->SnapShot_ShowMenu(0, OS_ToString(u""));
    };
    opened([&] { snapshot->SnapShot_ShowMenu(1, OS_ToString(u"room")); });
    opened([&] { snapshot->SnapShot_ShowMenuWithImage(OS_ToString(u"shot.png")); });
}

TEST_F(ServiceApplets, TheToolTipLayerTakesNoInput)
{
    SGX_ToolTip* tip = Made<SGX_ToolTip>(u"SGX_ToolTip");
    ASSERT_NE(tip, nullptr);
    tip->ToolTip_Start();
    SGS_Scene* scene = tip->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    VIS_Viewport* viewport = scene->Scene_GetViewport();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->Viewport_IsInputEnabled(), 0);
    const OS_InputMessage wheel = SnapMessage(OS_InputMessage::MT_MOUSEWHEEL);
    EXPECT_EQ(viewport->Viewport_FireUserInput(&wheel), 0);
    EXPECT_EQ(scene->Scene_GetInput().SceneInput_GetWriteQueue().Array_GetCount(), 0);
    ASSERT_NE(tip->ToolTip_GetWindow(), nullptr);
    EXPECT_EQ(tip->Applet_IsTopmost(), 1);

    // Its window still shows the interface controller's tips and hides them for their owner.
    SGS_ToolTip* window = tip->ToolTip_GetWindow();
    DAB_Node owner, other;
    const auto kind = [window] { return window->Member_GetShowHide()->ShowHide_GetActive().kind; };
    m_Ui->ShowToolTip.Event_Fire(&owner, MOS_StringT<24, 1>(u"tip"), PIG_Point{10, 10});
    EXPECT_EQ(kind(), 0);
    m_Ui->HideToolTip.Event_Fire(&other);
    EXPECT_EQ(kind(), 0);
    m_Ui->HideToolTip.Event_Fire(&owner);
    EXPECT_EQ(kind(), 1);
}

TEST_F(ServiceApplets, AvatarAndModelValuesAndTheAvatarsDeactivation)
{
    SGX_Avatar* avatar = Made<SGX_Avatar>(u"SGX_Avatar", u"17");
    SGX_Model* model = Made<SGX_Model>(u"SGX_Model", u"17");
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(model, nullptr);
    for (SGX_Applet* applet : {static_cast<SGX_Applet*>(avatar), static_cast<SGX_Applet*>(model)})
    {
        EXPECT_EQ(applet->Applet_GetType(), 9);
        EXPECT_EQ(applet->Applet_SupportsArc(), 1);
        const GEO_Box box = applet->Applet_GetShadowBox();
        EXPECT_EQ(box.minimum.x, -2.0f);
        EXPECT_EQ(box.minimum.y, -2.0f);
        EXPECT_EQ(box.maximum.x, 2.0f);
        EXPECT_EQ(box.maximum.z, 0.0f);
    }
    EXPECT_EQ(model->Applet_GetMainVisual(), nullptr);
    avatar->Applet_Start(nullptr);
    SnapEventSource source;
    using Member = void (SGX_Avatar::*)(const EVS_RecordT<>&);
    const Member shown = &SGX_Applet::OnSceneShownImplementation;
    EVS_Connect(source.Fired, &source, avatar, avatar->Avatar_GetHandler(0), shown);
    EVS_Connect(source.Fired, &source, avatar, avatar->Avatar_GetHandler(1), shown);
    avatar->Applet_Deactivate();
    EXPECT_EQ(avatar->Avatar_GetHandler(0).Handler_GetEventCount(), 1);
    EXPECT_EQ(avatar->Avatar_GetHandler(1).Handler_GetEventCount(), 0);
    EXPECT_EQ(avatar->Applet_IsHidden(), 1);
    avatar->Avatar_GetHandler(0).Handler_DisconnectAll();
}
