// The applet placement beside the main menu: the positions remembered per mode, rooms linked but
// never moved, the scene flags saved and restored, and the release when the applet is deleted.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_user.h"
#include "applets/service/sgx_applet_placement.h"
#include "data/dab_value.h"
#include "render/scene/ren_renderer.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "support/ui_roles_stand_ins.h"
#include "window/vis_viewport.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "support/scene_host_stand_ins.h"

#include <string>
#include <vector>

namespace
{
// A plain window drawn in the main menu's layer, so that it can stand in front of the menu.
class PlMenuLayerWindow : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(PlMenuLayerWindow, "TST_PlMenuLayerWindow", SGS_Menu)

public:
    int32_t Menu_GetLayer() override { return s_Layer; }
    static inline int32_t s_Layer = 0;
};

class PlacementWorld : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        m_Viewports = new VIS_ViewportManager_WinOS(0);
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        if (!REN_Renderer::GetStaticRenderer()) m_Renderer = std::make_unique<REN_Renderer>();
        // The renderer glue gives the scenes their viewports, whose focus the placement reads.
        m_Glue = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        ASSERT_NE(m_Glue, nullptr);
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        SGS_Scene* scene = m_Root->Applet_GetScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->Scene_GetViewport(), nullptr);
        SGS_Member* made = scene->Scene_CreateMember(u"SGS_Tarvo", u"0", scene->Scene_GetMemberNode());
        ASSERT_TRUE(RTTI_IsKindOf(made, SGS_Tarvo::GetStaticClass()));
        m_Menu = static_cast<SGS_Tarvo*>(made);
        m_Placement.AppletPlacement_SetMainMenu(m_Menu, m_Applets);
        Factory()->Factory_RegisterClass<PlMenuLayerWindow>();
        PlMenuLayerWindow::s_Layer = m_Menu->Menu_GetLayer();
    }
    void TearDown() override
    {
        m_Placement.AppletPlacement_Release(nullptr);
        m_Placement.AppletPlacement_SetMainMenu(nullptr, nullptr);
        for (SGX_Applet* applet : m_Hand)
            if (DAB_Node* list = applet->Node_GetParent())
            {
                applet->Applet_Stop();
                list->Node_ChildDetach(applet);
                delete applet;
            }
        PresenceChatWorld::TearDown();
        m_Renderer.reset();
        delete m_Viewports;
    }
    static void PlStarted(SGX_Applet* applet)
    {
        applet->SGX_Applet::Applet_Start(nullptr);
        if (!applet->Applet_GetCameraNavigation(0)) applet->Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
    }
    SGX_Applet* PlFromTemplate(const char16_t* className, const std::string& name)
    {
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(className, W(name));
        EXPECT_NE(applet, nullptr);
        if (applet) PlStarted(applet);
        return applet;
    }
    SGX_User* PlUser()
    {
        auto* user = new SGX_User();
        user->Node_SetName(u"user-0");
        m_Root->Node_GetParent()->Node_ChildAttach(user);
        m_Hand.push_back(user);
        PlStarted(user);
        return user;
    }
    // A started window of the main menu's scene with a layout of the content.
    template <class T> T* PlWindow(const char16_t* className, const char16_t* name)
    {
        SGS_Scene* scene = m_Menu->Member_GetScene();
        auto* window =
            static_cast<T*>(scene->Scene_CreateMember(className, name, scene->Scene_GetMemberNode()));
        if (!window) return nullptr;
        auto* usi = new DAB_String();
        usi->Node_SetName(u"usi");
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(u"gui/label.usi"), 0);
        window->Node_ChildAttach(usi);
        window->Menu_Start({0, 0}, 0, 0, 1);
        window->Member_SetFlags(window->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
        return window;
    }
    // Scene time of the main menu's scene, at 30 beats a second.
    void PlStepMenuScene(float seconds)
    {
        SGS_Scene* scene = m_Menu->Member_GetScene();
        for (uint32_t i = 0, beats = uint32_t(seconds * 30.0f + 0.5f); i < beats; ++i)
        {
            ++m_Beat;
            scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
            scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        }
    }
    static MAT_Vector2 At(SGX_Applet* applet) { return applet->Applet_GetScene()->Scene_GetScreenPosition(); }
    static void Move(SGX_Applet* applet, float x, float y)
    {
        applet->Applet_GetScene()->Scene_SetScreenPosition(MAT_Vector2{x, y}, 1);
    }

    VIS_ViewportManager* m_Viewports = nullptr;
    std::unique_ptr<REN_Renderer> m_Renderer;
    SGS_Renderer* m_Glue = nullptr;
    SGS_Tarvo* m_Menu = nullptr;
    SGX_AppletPlacement m_Placement;
    std::vector<SGX_Applet*> m_Hand;
};

#define EXPECT_AT(applet, px, py)                                                                            \
    do                                                                                                       \
    {                                                                                                        \
        EXPECT_NEAR(At(applet).x, px, 1e-4f);                                                                \
        EXPECT_NEAR(At(applet).y, py, 1e-4f);                                                                \
    } while (0)
} // namespace

// A first private chat takes the own avatar's last position; a moved and released chat gives the
// next chat its place and goes back where it was; a room is linked but stays where it is.
TEST_F(PlacementWorld, ChatsComeBackWhereTheyWereLeftAndRoomsStay)
{
    SGX_User* user = PlUser();
    SGX_Applet* first = PlFromTemplate(u"SGX_PresenceChat", "5");
    SGX_Applet* second = PlFromTemplate(u"SGX_PresenceChat", "6");
    SGX_Applet* room = PlFromTemplate(u"SGX_ChatScene", "7");
    ASSERT_TRUE(first && second && room);
    Move(first, 0.1f, 0.1f);
    Move(room, 0.7f, 0.8f);

    m_Placement.AppletPlacement_SetApplet(user);
    EXPECT_EQ(m_Placement.AppletPlacement_GetMode(), 0);
    EXPECT_EQ(user->Applet_GetScene()->Scene_GetParentScene(), m_Menu->Member_GetScene());
    Move(user, 0.25f, 0.5f);
    m_Placement.AppletPlacement_Release(user);
    EXPECT_EQ(user->Applet_GetScene()->Scene_GetParentScene(), nullptr);
    EXPECT_EQ(m_Placement.AppletPlacement_IsPlaced(nullptr), 1);

    m_Placement.AppletPlacement_SetApplet(first);
    EXPECT_EQ(m_Placement.AppletPlacement_IsPlaced(first), 1);
    EXPECT_AT(first, 0.25f, 0.5f);
    Move(first, 0.6f, 0.3f);
    m_Placement.AppletPlacement_SetApplet(second); // releases the first
    EXPECT_AT(first, 0.1f, 0.1f);
    EXPECT_AT(second, 0.6f, 0.3f);

    m_Placement.AppletPlacement_SetApplet(room);
    EXPECT_EQ(m_Placement.AppletPlacement_GetMode(), 2);
    EXPECT_AT(room, 0.7f, 0.8f);
    EXPECT_EQ(room->Applet_GetScene()->Scene_GetParentScene(), m_Menu->Member_GetScene());

    // Other classes and a missing main menu place nothing.
    m_Placement.AppletPlacement_SetApplet(m_Root);
    EXPECT_EQ(m_Placement.AppletPlacement_IsPlaced(nullptr), 1);
    m_Placement.AppletPlacement_SetMainMenu(nullptr, nullptr);
    m_Placement.AppletPlacement_SetApplet(user);
    EXPECT_EQ(m_Placement.AppletPlacement_IsPlaced(nullptr), 1);
}

// Flag 0x8 is set while placed and restored as saved; 0x40 is kept as it was.
TEST_F(PlacementWorld, ReleaseRestoresTheSceneFlags)
{
    SGX_Applet* room = PlFromTemplate(u"SGX_ChatScene", "7");
    SGX_Applet* chat = PlFromTemplate(u"SGX_PresenceChat", "5");
    ASSERT_TRUE(room && chat);
    struct Row
    {
        SGX_Applet* applet;
        uint32_t before, whilePlaced, after;
    } rows[] = {
        {room, 0x40, 0x48, 0x40},
        {room, 0x8, 0x8, 0x8},
        {room, 0x18, 0x18, 0x10}, // 0x8 with 0x10 is not saved
        {chat, 0x0, 0x8, 0x0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.before);
        SGS_Scene* scene = row.applet->Applet_GetScene();
        const uint32_t others = scene->Scene_GetFlags() & ~uint32_t(0x58);
        scene->Scene_SetFlags(others | row.before);
        m_Placement.AppletPlacement_SetApplet(row.applet);
        EXPECT_EQ(scene->Scene_GetFlags() & 0x58u, row.whilePlaced);
        m_Placement.AppletPlacement_Release(row.applet);
        EXPECT_EQ(scene->Scene_GetFlags() & 0x58u, row.after);
    }
}

// Deleting the placed applet through the applet controller releases it first.
TEST_F(PlacementWorld, DeletingThePlacedAppletReleasesIt)
{
    SGX_Applet* chat = PlFromTemplate(u"SGX_PresenceChat", "5");
    ASSERT_NE(chat, nullptr);
    m_Placement.AppletPlacement_SetApplet(chat);
    SGS_Scene* menuScene = m_Menu->Member_GetScene();
    EXPECT_NE(menuScene->Scene_GetParentScene(), nullptr);
    m_Applets->AppletController_AppletDelete(chat);
    EXPECT_EQ(m_Placement.AppletPlacement_IsPlaced(nullptr), 1);
    EXPECT_EQ(menuScene->Scene_GetParentScene(), nullptr);
}

// "globalcameranavigation" as a text ties a placed chat's navigation to it; missing or of another
// class, the chat keeps its own channel, and the release gives the own channel back.
TEST_F(PlacementWorld, ChatNavigationSharesTheGlobalChannelOnlyWhenItIsAText)
{
    SGX_Applet* chat = PlFromTemplate(u"SGX_PresenceChat", "5");
    ASSERT_NE(chat, nullptr);
    SGS_CameraNavigation* navigation = chat->Applet_GetCameraNavigation(0);
    ASSERT_NE(navigation, nullptr);
    DAB_String* own = navigation->CameraNavigation_GetChannel();

    DAB_Node options;
    auto* shared = new DAB_String();
    shared->Node_SetName(u"globalcameranavigation");
    TST_GetSceneHost().options = [&options] { return &options; };

    m_Placement.AppletPlacement_SetApplet(chat); // no such child yet
    EXPECT_EQ(navigation->CameraNavigation_GetChannel(), own);
    m_Placement.AppletPlacement_Release(chat);

    options.Node_ChildAttach(shared);
    m_Placement.AppletPlacement_SetApplet(chat);
    EXPECT_EQ(navigation->CameraNavigation_GetChannel(), shared);
    m_Placement.AppletPlacement_Release(chat);
    EXPECT_EQ(navigation->CameraNavigation_GetChannel(), own);
    TST_GetSceneHost().options = nullptr;
    options.Node_ChildDetach(shared);
    delete shared;
}

// Four times a second of the main menu's scene time, the focused channel goes back to the main
// menu while the scene has the viewport focus and nobody (or a garbage member) holds the channel.
TEST_F(PlacementWorld, FocusedChannelGoesBackToTheMainMenuFourTimesASecond)
{
    SGS_Scene* scene = m_Menu->Member_GetScene();
    auto* other = PlWindow<SGS_Menu>(u"SGS_Menu", u"other");
    ASSERT_NE(other, nullptr);
    m_Menu->Member_SetFlags(m_Menu->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    SGX_Applet* elsewhere = PlFromTemplate(u"SGX_ChatScene", "7");
    ASSERT_NE(elsewhere, nullptr);
    enum Holder
    {
        NONE,
        LIVE,
        GARBAGE
    };
    struct Row
    {
        const char* what;
        int32_t viewportFocus;
        Holder holder;
        bool toMenu;
    } rows[] = {
        {"free channel", 1, NONE, true},
        {"held by another window", 1, LIVE, false},
        {"held by a garbage member", 1, GARBAGE, true},
        {"viewport not focused", 0, NONE, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        SGS_Member* garbage = nullptr;
        scene->Scene_ClearInputFocus(SGS_Member::CH_FOCUSED);
        if (row.holder == LIVE) scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, other);
        if (row.holder == GARBAGE)
        {
            garbage = PlWindow<SGS_Menu>(u"SGS_Menu", u"gone");
            ASSERT_NE(garbage, nullptr);
            scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, garbage);
            ASSERT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED),
                      static_cast<SGS_Member*>(garbage));
            garbage->Node_MarkGarbage();
        }
        if (row.viewportFocus)
            scene->Scene_SetViewportFocus(1);
        else
            elsewhere->Applet_GetScene()->Scene_SetViewportFocus(1);
        ASSERT_EQ(scene->Scene_HasViewportFocus(1), row.viewportFocus);
        SGS_Member* before = scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED);
        PlStepMenuScene(0.3f);
        SGS_Member* after = scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED);
        EXPECT_EQ(after == static_cast<SGS_Member*>(m_Menu), row.toMenu);
        if (!row.toMenu)
        {
            EXPECT_EQ(after, before);
        }
        Frame();
    }
}

// A visual left (clicked) in the placed scene brings the main menu to the front when another
// window is in front of it; other transitions, other members and a front main menu change nothing.
// Placing tells the tutorial hub which applet is placed.
TEST_F(PlacementWorld, ClickedVisualBringsTheMainMenuToTheFrontAndTheHubLearnsThePlacedApplet)
{
    SGS_TutorialAppState hub;
    TST_GetTutorialApplets().appletNode = [](SGX_Applet* applet) -> DAB_Node* { return applet; };
    SGS_Scene* menuScene = m_Menu->Member_GetScene();
    auto* usi = new DAB_String();
    usi->Node_SetName(u"usi");
    usi->Value_SetCount(1);
    usi->String_SetValue(MOS_StringTemp(u"gui/label.usi"), 0);
    m_Menu->Node_ChildAttach(usi);
    m_Menu->Menu_Start({0, 0}, 0, 0, 1);
    m_Menu->Member_SetFlags(m_Menu->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    auto* other = PlWindow<PlMenuLayerWindow>(u"TST_PlMenuLayerWindow", u"other");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(menuScene->Scene_GetFrontMenuOfLayer(m_Menu), static_cast<SGS_Member*>(other));

    SGX_Applet* chat = PlFromTemplate(u"SGX_PresenceChat", "5");
    ASSERT_NE(chat, nullptr);
    SGS_Scene* chatScene = chat->Applet_GetScene();
    auto* visual = static_cast<SGS_Visual*>(
        chatScene->Scene_CreateMember(u"SGS_Visual", u"clicked", chatScene->Scene_GetMemberNode()));
    ASSERT_NE(visual, nullptr);
    auto* window = PlWindow<PlMenuLayerWindow>(u"TST_PlMenuLayerWindow", u"notvisual");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(menuScene->Scene_GetFrontMenuOfLayer(m_Menu), static_cast<SGS_Member*>(window));

    // Not placed yet: the click is not heard.
    chatScene->MemberPicked.Event_Fire(visual, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    EXPECT_NE(menuScene->Scene_GetFrontMenuOfLayer(m_Menu), static_cast<SGS_Member*>(m_Menu));

    m_Placement.AppletPlacement_SetApplet(chat);
    EXPECT_EQ(hub.TutorialAppState_GetActiveApplet(), chat);
    chatScene->MemberPicked.Event_Fire(visual, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    chatScene->MemberPicked.Event_Fire(window, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    EXPECT_NE(menuScene->Scene_GetFrontMenuOfLayer(m_Menu), static_cast<SGS_Member*>(m_Menu));
    chatScene->MemberPicked.Event_Fire(visual, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(menuScene->Scene_GetFrontMenuOfLayer(m_Menu), static_cast<SGS_Member*>(m_Menu));
    EXPECT_EQ(menuScene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), static_cast<SGS_Member*>(m_Menu));

    // Released: the click is not heard any more.
    m_Placement.AppletPlacement_Release(chat);
    other->Menu_BringToFront(0, 0);
    chatScene->MemberPicked.Event_Fire(visual, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(menuScene->Scene_GetFrontMenuOfLayer(m_Menu), static_cast<SGS_Member*>(other));
    TST_GetTutorialApplets().appletNode = nullptr;
}
