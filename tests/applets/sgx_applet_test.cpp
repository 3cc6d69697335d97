// The applet base and the controller over the program's templates with the real scene controller:
// names and look-up, creation of an existing applet, deletion with the active applet, the active
// applet's translucency, the viewport order keys, the class values, the start with its cameras,
// the loading progress, the arc mode with the web side's camera state (hostile values included),
// dragging of the scene, Print Screen, video mode and the stream item.
#include "applets/presence_chat_world.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/service/sgx_tool_tip.h"
#include "applets/sgx_auto_screen_shot.h"
#include "applets/sgx_marker_interface.h"
#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "render/material/dob_illumination.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_renderer.h"
#include "support/applet_roles_stand_ins.h"
#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"
#include "web/spa_arc_interface.h"
#include "window/vis_viewport.h"
#include "scene/sgs_scene_switches.h"

#include <cmath>
#include <limits>

namespace
{
// The base's warnings, read before any applet class reads its base's switch.
class AppletBaseLogSwitches : public ::testing::Environment
{
public:
    // The constructor runs while the globals are initialised, before GoogleTest calls any SetUp.
    // The switch is therefore in the list by the time some environment installs it.
    AppletBaseLogSwitches() { TestLogSwitches::Add({"-SGX_Applet"}); }
    void SetUp() override
    {
        // Install has to come before Class_ReadLogSwitch, since the class can only read a switch
        // that is already in place.
        TestLogSwitches::Install();
        SGX_Applet::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// GoogleTest takes ownership of the environment and deletes it. The variable exists just so that
// its initialiser registers the object before main.
[[maybe_unused]] ::testing::Environment* const g_AppletBaseLogSwitches =
    ::testing::AddGlobalTestEnvironment(new AppletBaseLogSwitches);

// Writes the different events into one trace, so tests can check their order among each other and
// not only their number. Loading progress is kept apart in m_Loading because it is compared as
// numbers.
class AppletBaseRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AppletBaseRecorder, "AppletBaseRecorder", RTTI_Node)

public:
    void OnCount(const EVS_RecordT<int32_t>& r) { m_Trace.push_back("count " + std::to_string(r.Arg<0>())); }
    void OnDeleted(const EVS_RecordT<SGX_Applet*>& r)
    {
        m_Trace.push_back("deleted " + Narrow(r.Arg<0>()->Node_GetName()));
        // While m_Controller is set, deletion is requested again from inside the deletion event. A
        // single "deleted" line in the trace then proves that the nested request was ignored.
        if (m_Controller) m_Controller->AppletController_AppletDelete(r.Arg<0>()); // asks again
    }
    void OnSceneDeleted(const EVS_RecordT<SGS_Scene*>&) { m_Trace.push_back("scene"); }
    void OnFocus(const EVS_RecordT<SGX_Applet*>& r)
    {
        m_Trace.push_back("focus " + Narrow(r.Arg<0>()->Node_GetName()));
    }
    void OnLoading(const EVS_RecordT<float, float, SGX_Applet::APPLET_LOADING_USAGE>& r)
    {
        // Only the second value of the event is kept; the tests compare it with the progress,
        // where 1 means fully loaded.
        m_Loading.push_back(r.Arg<1>());
    }
    void OnMusicRequest(const EVS_RecordT<SGX_Applet*, int32_t, MOS_StringT<24, 1>>& r)
    {
        // Gives one line of applet name, number and text, for example "music presencechat-9 12
        // song".
        m_Trace.push_back("music " + Narrow(r.Arg<0>()->Node_GetName()) + " " + std::to_string(r.Arg<1>()) +
                          " " + Narrow(r.Arg<2>()));
    }

    // A tick of the watched applet's scene: the applet's loading progress as this handler finds it.
    void OnTick(const EVS_RecordT<>&)
    {
        // Without a watched applet the line shows -1, which no progress value in these tests
        // equals. std::to_string prints six decimals, so a progress of 0 reads "tick 0.000000".
        m_Trace.push_back("tick " +
                          std::to_string(m_Watched ? m_Watched->Applet_GetLoadingProgress() : -1.0f));
    }

    // Slots by index: 0 applet count, 1 applet deleted, 2 scene deleted, 3 focus, 4 music request,
    // 5 loading. Two events that are watched in the same test need different slots.
    EVS_HandlerTemplate<AppletBaseRecorder> m_Handlers[6];
    // Kept outside m_Handlers, so TearDown's loop does not reach it. A test that connects it has
    // to disconnect it itself before it ends.
    EVS_HandlerTemplate<AppletBaseRecorder> m_TickHandler;
    SGX_Applet* m_Watched = nullptr;
    SGX_AppletController* m_Controller = nullptr;
    std::vector<std::string> m_Trace;
    std::vector<float> m_Loading;
};

// Puts the applets into the presence chat world with a real renderer and viewport manager, and
// answers the host's questions from fixture members. A test steers the window state, the arc
// interface and video mode by changing those members.
class AppletBase : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // Created before the world's set-up and deleted after its tear-down, so that it spans the
        // life of the viewports the scenes make in between.
        m_Viewports = new VIS_ViewportManager_WinOS(0);
        // A fatal assertion inside the base's SetUp only leaves that function. The wrapper makes
        // this one stop as well, before it uses a world that is half built.
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        m_Renderer = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        ASSERT_NE(m_Renderer, nullptr);
        TST_GetSceneHost().renderer = [this] { return m_Renderer; };
        // The callbacks read the members when they are called and do not copy them now. A test can
        // therefore change m_WindowState or m_VideoMode midway and the next question gets the new
        // answer.
        TST_GetAppletHost().windowState = [this] { return m_WindowState; };
        TST_GetAppletHost().arcInterface = [this] { return &m_Arc; };
        // Only the first value is written. The second keeps what the caller put there, which the
        // video mode test reads back as 0.01.
        TST_GetAppletSwitches().videoModeValues = [](float& first, float&) { first = 2.5f; };
        TST_GetSceneSwitches().isSwitchOn = [this](int32_t which)
        { return which == SGS_SceneSwitches::SWITCH_VIDEO_MODE && m_VideoMode ? 1 : 0; };
    }
    // The order matters: handlers go while the controller and applets still exist, then the world
    // with its scenes, then the callbacks, which capture this fixture, and last the viewport
    // manager.
    void TearDown() override
    {
        for (auto& h : m_Recorder.m_Handlers) h.Handler_DisconnectAll();
        PresenceChatWorld::TearDown();
        TST_ClearAppletStandIns();
        delete m_Viewports;
    }
    // Deletes an applet of that name if there is one, then creates and starts a new one. Deleting
    // is skipped by the controller when the look-up gives null. On a failed creation the test is
    // marked as failed and null is returned, so callers that go on have to check.
    SGX_Applet* Started(const char16_t* className, const char16_t* name)
    {
        // A fresh applet, also where the root applet's start made one of the name.
        m_Applets->AppletController_AppletDelete(m_Applets->AppletController_GetApplet(className, name));
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(className, name);
        EXPECT_NE(applet, nullptr);
        if (applet) applet->Applet_Start(nullptr);
        return applet;
    }
    // Reads how visible an applet's scene is: 1 is full, 0.33 is the translucency of an applet
    // that is not active. The result is -1 if applet, scene or viewport is missing, so a missing
    // viewport does not pass for an invisible one.
    static float Alpha(SGX_Applet* applet)
    {
        SGS_Scene* scene = applet ? applet->Applet_GetScene() : nullptr;
        VIS_Viewport* viewport = scene ? scene->Scene_GetViewport() : nullptr;
        return viewport ? viewport->Viewport_GetShowHide().ShowHide_GetScale() : -1.0f;
    }
    // Asks for the active ambient lights by rising index until null comes back and keeps the last
    // one, because that is the light the arc colour correction changes. Gives null if the light
    // found is of another class.
    static DOB_LightAmbient* Ambient(SGS_Scene* scene)
    {
        DOB_Light* last = nullptr;
        for (int32_t n = 0; DOB_Light* light = scene->Scene_GetIllumination().Illumination_GetLight(
                                n, DOB_Light::KIND_AMBIENT, DOB_Illumination::LIST_ACTIVE);
             ++n)
            last = light;
        return RTTI_IsKindOf(last, DOB_LightAmbient::GetStaticClass()) ? static_cast<DOB_LightAmbient*>(last)
                                                                       : nullptr;
    }
    // Counts the lines that hold both the method's name and "WARN". The log is not cleared in
    // between, so callers compare running totals and not the warnings of one step.
    int32_t WarnCount(const std::string& method) const
    {
        int32_t n = 0;
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(method) != std::string::npos && line.find("WARN") != std::string::npos) ++n;
        return n;
    }

    SGS_Renderer* m_Renderer = nullptr;
    VIS_ViewportManager* m_Viewports = nullptr;
    SPA_ArcInterface m_Arc;
    // 1 is the usual state and starts viewports with the maximized flag; 0 is a minimized window.
    // It is read when an applet starts, so it has to be set before that.
    int32_t m_WindowState = 1;
    bool m_VideoMode = false;
    AppletBaseRecorder m_Recorder;
};
} // namespace

TEST_F(AppletBase, NamesLookUpAndCreationOfAnExistingApplet)
{
    // The key drops the "SGX_" in front and turns the rest to lower case; a later underscore and
    // digits stay.
    EXPECT_EQ(Narrow(SGX_GetAppletKey(u"SGX_Ab_C9")), "ab_c9");
    EVS_Connect(m_Applets->NumOfAppletsChanged, m_Applets, &m_Recorder, m_Recorder.m_Handlers[0],
                &AppletBaseRecorder::OnCount);
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"1234");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(Narrow(room->Node_GetName()), "chatscene-1234");
    EXPECT_EQ(m_Applets->AppletController_GetApplet(u"SGX_ChatScene", u"1234"), room);
    EXPECT_EQ(m_Applets->AppletController_GetApplet(u"", u"chatscene-1234"), room);
    EXPECT_EQ(m_Applets->AppletController_GetTyped<SGX_ChatScene>(u"1234"), room);
    // A dotted name is a path below the list; what it finds there is no applet.
    EXPECT_EQ(m_Applets->AppletController_GetApplet(u"", u"chatscene-1234.controller"), nullptr);
    // The root applet's start made the tooltip, tray and background applets.
    EXPECT_EQ(m_Recorder.m_Trace, (std::vector<std::string>{"count 5"}));

    // Asked again: the log line and the same applet, no second node and no count.
    EXPECT_EQ(m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"1234"), room);
    EXPECT_TRUE(m_Log.Has(
        "SGX_AppletController::AppletController_AppletCreate(): applet already created: SGX_ChatScene,1234"));
    EXPECT_EQ(m_Applets->AppletController_GetNumOfApplets(), 5);
    // A missing template: null, and the count all the same.
    EXPECT_EQ(m_Applets->AppletController_AppletCreate(u"SGX_Nothing", u"1"), nullptr);
    EXPECT_EQ(m_Recorder.m_Trace, (std::vector<std::string>{"count 5", "count 5"}));

    // The tool tip is made once by its typed accessor.
    SGX_ToolTip* tip = m_Applets->AppletController_GetOrCreate<SGX_ToolTip>(u"0");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(m_Applets->AppletController_GetOrCreate<SGX_ToolTip>(u"0"), tip);
}

// The applets are created but not started here, so each value has to come from the class alone and
// may not depend on a scene.
TEST_F(AppletBase, ClassValuesAndViewportOrderKeys)
{
    struct Row
    {
        const char16_t* className;
        int32_t type, chat, arc, printScreen, deleteOrder, topmost, order;
    };
    // Applet_IsChat is 1 for SGX_ChatScene but 0 for SGX_PresenceChat, although the latter can
    // become the focused applet. The order 2147483615 is 32 below the largest int32_t; it is the
    // value of classes without a place of their own, and the null applet below gets it too.
    const Row rows[] = {
        {u"SGX_Tarvo", 0, 0, 0, 0, 2, 0, 40},
        {u"SGX_PresenceChat", 3, 0, 1, 1, 0, 0, 2147483615},
        {u"SGX_ChatScene", 4, 1, 1, 1, 0, 0, 2147483615},
        {u"SGX_ToolTip", 5, 0, 0, 0, 0, 1, 0},
        {u"SGX_AutoScreenShot", 8, 0, 0, 0, 0, 0, 2147483615},
    };
    for (const Row& row : rows)
    {
        // The look-up comes first so that an instance "7" that exists is reused. SGX_Tarvo gets a
        // second applet, "tarvo-7", beside the real root applet "tarvo-0".
        SGX_Applet* applet = m_Applets->AppletController_GetApplet(row.className, u"7");
        if (!applet) applet = m_Applets->AppletController_AppletCreate(row.className, u"7");
        ASSERT_NE(applet, nullptr) << Narrow(row.className);
        EXPECT_EQ(applet->Applet_GetType(), row.type) << Narrow(row.className);
        EXPECT_EQ(applet->Applet_IsChat(), row.chat) << Narrow(row.className);
        EXPECT_EQ(applet->Applet_SupportsArc(), row.arc) << Narrow(row.className);
        EXPECT_EQ(applet->Applet_AllowsPrintScreen(), row.printScreen) << Narrow(row.className);
        EXPECT_EQ(applet->Applet_GetDeleteOrder(), row.deleteOrder) << Narrow(row.className);
        EXPECT_EQ(applet->Applet_IsTopmost(), row.topmost) << Narrow(row.className);
        EXPECT_EQ(SGX_AppletController::AppletController_GetViewportOrder(applet), row.order)
            << Narrow(row.className);
    }
    EXPECT_EQ(SGX_AppletController::AppletController_GetViewportOrder(nullptr), 2147483615);
    const GEO_Box box =
        m_Applets->AppletController_GetApplet(u"SGX_PresenceChat", u"7")->Applet_GetShadowBox();
    EXPECT_EQ(box.minimum.x, -3.0f);
    EXPECT_EQ(box.maximum.y, 2.0f);
    // Without a scene the base's box is the zero box.
    const GEO_Box zero = m_Applets->AppletController_GetApplet(u"SGX_ChatScene", u"7")->Applet_GetShadowBox();
    EXPECT_EQ(zero.minimum.x, 0.0f);
    EXPECT_EQ(zero.maximum.x, 0.0f);
}

TEST_F(AppletBase, StartMakesCamerasOrderAndInterfaces)
{
    m_WindowState = 0; // minimized
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    ASSERT_NE(chat, nullptr);
    SGS_Scene* scene = chat->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    VIS_Viewport* viewport = scene->Scene_GetViewport();
    ASSERT_NE(viewport, nullptr);
    // The layer is the viewport order key of the class, the same number as in the SGX_PresenceChat
    // row of the test above.
    EXPECT_EQ(viewport->Viewport_GetLayer(), 2147483615);
    EXPECT_NE(viewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED, 0u);
    EXPECT_EQ(viewport->Viewport_GetFlags() & VIS_Viewport::VF_MAXIMIZED, 0u);
    // "cam-main" is current; the arc navigation exists disabled, its camera in frame mode.
    SGS_Camera* main = scene->FindMember<SGS_Camera>(u"cam-main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(scene->Scene_GetCurrentCamera(), main);
    // Index 1 is the arc navigation and index 0 the usual one. The base's start makes only the
    // first, disabled until arc mode is switched on.
    SGS_CameraNavigation* arc = chat->Applet_GetCameraNavigation(1);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(chat->Applet_GetCameraNavigation(0), nullptr); // the class makes it in its own start
    EXPECT_NE(arc->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_DISABLED, 0u);
    SGS_Camera* arcCamera = scene->FindMember<SGS_Camera>(u"cam-arc");
    ASSERT_NE(arcCamera, nullptr);
    EXPECT_NE(arcCamera->Camera_GetFlags() & SGS_Camera::CF_FRAME_MODE, 0u);
    ASSERT_NE(chat->Applet_GetMarkerInterface(), nullptr);
    EXPECT_EQ(chat->Applet_GetMarkerInterface()->MarkerInterface_GetCount(), 0);
    // No own avatar: no animation interface answers.
    EXPECT_EQ(chat->Applet_GetAnimationInterface(), nullptr);

    // The tool tip is topmost by its class; a restored window leaves it unminimized.
    m_WindowState = 1;
    SGX_Applet* tip = Started(u"SGX_ToolTip", u"0");
    VIS_Viewport* tipViewport = tip->Applet_GetScene()->Scene_GetViewport();
    ASSERT_NE(tipViewport, nullptr);
    // The tool tip's order key is 0, so its layer is 0.
    EXPECT_EQ(tipViewport->Viewport_GetLayer(), 0);
    EXPECT_NE(tipViewport->Viewport_GetFlags() & VIS_Viewport::VF_MAXIMIZED, 0u);
    EXPECT_EQ(tipViewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED, 0u);
    EXPECT_EQ(chat->Applet_GetCameraNavigation(5), nullptr);
}

TEST_F(AppletBase, ActiveAppletFocusRelayAndDeletion)
{
    SGX_Applet* tip = Started(u"SGX_ToolTip", u"0");
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    SGX_Applet* shot = Started(u"SGX_AutoScreenShot", u"0");
    ASSERT_NE(chat->Applet_GetScene(), nullptr);

    // A camera drag in the chat (its navigation's right-button drag) makes it active: the others
    // are translucent, the tool tip not; the drag's end clears the active applet.
    using Drag = EVS_EventT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2,
                            MAT_Vector2, MAT_Vector2>;
    // A reference to the scene's own event, so firing it stands in for real mouse input and
    // reaches the applet's handlers in their usual order.
    Drag& dragged = chat->Applet_GetScene()->MouseDragged;
    // The points are the pointer, its movement since the last event and the place where the drag
    // began: 50 - 45 = 5 here. In the next event the pointer is at 60, so the movement is 10 while
    // the start stays at 45.
    dragged.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::ST_ENTERED, {50.0f, 50.0f}, {5.0f, 0.0f},
                       {45.0f, 50.0f});
    EXPECT_EQ(m_Applets->AppletController_GetActiveApplet(), chat);
    dragged.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::ST_REPEATED, {60.0f, 50.0f}, {10.0f, 0.0f},
                       {45.0f, 50.0f});
    EXPECT_EQ(m_Applets->AppletController_GetActiveApplet(), chat);
    EXPECT_FLOAT_EQ(Alpha(chat), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(tip), 1.0f);
    // The root applet and the screen shot applet are dimmed like any other; the tool tip keeps 1
    // because its class is topmost.
    EXPECT_FLOAT_EQ(Alpha(shot), 0.33f);
    EXPECT_FLOAT_EQ(Alpha(m_Root), 0.33f);
    dragged.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::ST_LEFT, {60.0f, 50.0f}, {0.0f, 0.0f},
                       {45.0f, 50.0f});
    EXPECT_EQ(m_Applets->AppletController_GetActiveApplet(), nullptr);
    EXPECT_FLOAT_EQ(Alpha(shot), 1.0f);

    // The focus relay: every applet's focus is raised, only chat applets become the focused one.
    EVS_Connect(m_Applets->UserInputFocusSet, m_Applets, &m_Recorder, m_Recorder.m_Handlers[3],
                &AppletBaseRecorder::OnFocus);
    // The screen shot applet raises UserInputFocusSet on the controller as well, but the focused
    // applet stays null. Relaying the event and remembering the applet are separate steps.
    shot->Applet_GetScene()->UserInputFocusSet.Event_Fire();
    EXPECT_EQ(m_Applets->AppletController_GetFocusedApplet(), nullptr);
    chat->Applet_GetScene()->UserInputFocusSet.Event_Fire();
    EXPECT_EQ(m_Applets->AppletController_GetFocusedApplet(), chat);
    EXPECT_EQ(m_Recorder.m_Trace,
              (std::vector<std::string>{"focus autoscreenshot-0", "focus presencechat-9"}));
    // Cleared between the sections so that each comparison holds just the events of its own step.
    m_Recorder.m_Trace.clear();

    // The scene's music request goes out as the controller's.
    EVS_Connect(m_Applets->MusicRequest, m_Applets, &m_Recorder, m_Recorder.m_Handlers[4],
                &AppletBaseRecorder::OnMusicRequest);
    chat->Applet_GetScene()->MusicRequested.Event_Fire(12, MOS_StringT<24, 1>(u"song"));
    EXPECT_EQ(m_Recorder.m_Trace, (std::vector<std::string>{"music presencechat-9 12 song"}));
    m_Recorder.m_Trace.clear();

    // Deleting the active applet first brings the others back; a second request changes nothing.
    m_Applets->AppletController_SetActiveApplet(shot);
    EXPECT_FLOAT_EQ(Alpha(chat), 0.33f);
    // Set only now, so that from here on OnDeleted requests the same deletion again from inside
    // the event.
    m_Recorder.m_Controller = m_Applets;
    EVS_Connect(m_Applets->AppletGetsDeleted, m_Applets, &m_Recorder, m_Recorder.m_Handlers[1],
                &AppletBaseRecorder::OnDeleted);
    EVS_Connect(m_Applets->AppletSceneGetsDeleted, m_Applets, &m_Recorder, m_Recorder.m_Handlers[2],
                &AppletBaseRecorder::OnSceneDeleted);
    EVS_Connect(m_Applets->NumOfAppletsChanged, m_Applets, &m_Recorder, m_Recorder.m_Handlers[0],
                &AppletBaseRecorder::OnCount);
    m_Applets->AppletController_AppletDelete(shot);
    EXPECT_EQ(m_Applets->AppletController_GetActiveApplet(), nullptr);
    EXPECT_FLOAT_EQ(Alpha(chat), 1.0f);
    // The applet is announced first, then its scene, and the count comes last. There were six
    // applets: the root applet, its three, the chat and the screen shot; five are left.
    EXPECT_EQ(m_Recorder.m_Trace, (std::vector<std::string>{"deleted autoscreenshot-0", "scene", "count 5"}));
    m_Applets->AppletController_AppletDelete(shot);
    m_Applets->AppletController_AppletDelete(nullptr);
    EXPECT_EQ(m_Recorder.m_Trace.size(), 3u);
    EXPECT_EQ(m_Applets->AppletController_HasChatApplet(nullptr), 0);
}

TEST_F(AppletBase, LoadingProgress)
{
    EVS_HandlerTemplate<AppletBaseRecorder>& loading = m_Recorder.m_Handlers[5];
    // The tool tip's type is not tracked: loaded at once, no event.
    SGX_Applet* tip = Started(u"SGX_ToolTip", u"0");
    EVS_Connect(tip->AppletLoading, tip, &m_Recorder, loading, &AppletBaseRecorder::OnLoading);
    tip->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    EXPECT_EQ(tip->Applet_IsLoaded(), 1);
    EXPECT_EQ(tip->Applet_GetFlags() & SGX_Applet::FLAG_AVATAR_STAGES, 0u);
    EXPECT_EQ(tip->Applet_IsHidden(), 0);
    tip->Applet_GetScene()->SceneCallsPerSimulation.Event_Fire();
    EXPECT_TRUE(m_Recorder.m_Loading.empty());

    // A room without visuals and without room session: the target stays 0, nothing is raised.
    SGX_Applet* room = Started(u"SGX_ChatScene", u"55");
    ASSERT_NE(room->Applet_GetScene(), nullptr);
    SGS_Scene* roomScene = room->Applet_GetScene();
    // A visual that has been reset is not ready yet, so the room has something to wait for and
    // cannot count as loaded at once.
    SGS_Visual* waiting = roomScene->CreateMember<SGS_Visual>(u"waiting", nullptr, 0);
    ASSERT_NE(waiting, nullptr);
    waiting->Visual_Reset(0, 0);
    EVS_Connect(room->AppletLoading, room, &m_Recorder, loading, &AppletBaseRecorder::OnLoading);
    room->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    EXPECT_EQ(room->Applet_IsLoaded(), 0);
    EXPECT_EQ(room->Applet_GetFlags() & SGX_Applet::FLAG_AVATAR_STAGES, 0u);
    // Read before the tick, because the two checks below hold only while the scene reports no
    // loaded share. With any other share the target may rise, and they are left out.
    const float share = roomScene->Scene_GetVisualsLoadedFraction(1);
    roomScene->SceneCallsPerSimulation.Event_Fire();
    if (share == 0.0f)
    {
        EXPECT_EQ(room->Applet_GetLoadingTarget(), 0.0f);
        EXPECT_TRUE(m_Recorder.m_Loading.empty());
    }

    // The private chat counts avatar stages; with every visual ready the progress ends at 1.
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    EVS_Connect(chat->AppletLoading, chat, &m_Recorder, loading, &AppletBaseRecorder::OnLoading);
    m_Recorder.m_Loading.clear();
    chat->Applet_Activate(0, SGX_Applet::ALU_NONE, 0);
    EXPECT_NE(chat->Applet_GetFlags() & SGX_Applet::FLAG_AVATAR_STAGES, 0u);
    EXPECT_EQ(chat->Applet_IsLoaded(), 0);
    chat->Applet_GetScene()->SceneCallsPerSimulation.Event_Fire();
    // Exactly one event is expected: the progress goes to 1 in a single tick, since no visual is
    // left to wait for.
    ASSERT_EQ(m_Recorder.m_Loading, (std::vector<float>{1.0f}));
    EXPECT_EQ(chat->Applet_GetFlags() & 0x30u, 0x30u);
    chat->Applet_GetScene()->SceneCallsPerSimulation.Event_Fire(); // the step is no longer subscribed
    EXPECT_EQ(m_Recorder.m_Loading.size(), 1u);
}

// A start while the loading tick of an earlier one is still subscribed leaves one subscription, at
// the end of the scene's list as a new one would be: the tick reports once, after a handler that
// subscribed in between.
TEST_F(AppletBase, LoadingStartedAgainTicksOnceAfterLaterSubscribers)
{
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    SGS_Scene* scene = chat->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    EVS_Connect(chat->AppletLoading, chat, &m_Recorder, m_Recorder.m_Handlers[5],
                &AppletBaseRecorder::OnLoading);
    chat->Applet_Activate(0, SGX_Applet::ALU_NONE, 0);
    // Taken after the first start, so it already includes the loading tick. The second start must
    // leave the number as it is; one more would mean two ticks and two reports per simulation
    // step.
    const int32_t subscribed = scene->SceneCallsPerSimulation.Event_GetHandlerCount();
    chat->Applet_Activate(0, SGX_Applet::ALU_NONE, 1);
    EXPECT_EQ(scene->SceneCallsPerSimulation.Event_GetHandlerCount(), subscribed);
    scene->SceneCallsPerSimulation.Event_Fire();
    EXPECT_EQ(m_Recorder.m_Loading, (std::vector<float>{1.0f}));

    // The tick before ended the loading and dropped its subscription, so this start subscribes
    // anew, ahead of the recorder connected next. The start after that has to move the loading
    // tick behind the recorder.
    chat->Applet_Activate(0, SGX_Applet::ALU_NONE, 1);
    m_Recorder.m_Watched = chat;
    EVS_Connect(scene->SceneCallsPerSimulation, scene, &m_Recorder, m_Recorder.m_TickHandler,
                &AppletBaseRecorder::OnTick);
    chat->Applet_Activate(0, SGX_Applet::ALU_NONE, 1);
    EXPECT_EQ(scene->SceneCallsPerSimulation.Event_GetHandlerCount(), subscribed + 1);
    scene->SceneCallsPerSimulation.Event_Fire();
    // The recorder still finds 0, so it ran before the loading tick. Had the tick kept its earlier
    // place in the list, the progress would already read 1 here. It also shows that a new start
    // sets the progress back.
    EXPECT_EQ(m_Recorder.m_Trace, (std::vector<std::string>{"tick " + std::to_string(0.0f)}));
    EXPECT_EQ(m_Recorder.m_Loading, (std::vector<float>{1.0f, 1.0f}));
    m_Recorder.m_TickHandler.Handler_DisconnectAll();
}

TEST_F(AppletBase, ArcModeFollowsTheCameraStateAndRefusesValuesThatAreNotFinite)
{
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    SGS_Scene* scene = chat->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    SGS_Camera* arcCamera = scene->FindMember<SGS_Camera>(u"cam-arc");
    SGS_Camera* main = scene->FindMember<SGS_Camera>(u"cam-main");
    ASSERT_NE(arcCamera, nullptr);

    // The applet listens to the web side's camera data only while arc mode is on. Nothing is
    // subscribed before, and switching on adds one handler to each of the three events.
    EXPECT_EQ(m_Arc.ArcFrustum.Event_GetHandlerCount(), 0);
    m_Arc.ArcInterface_SetState(1);
    EXPECT_EQ(m_Arc.ArcFrustum.Event_GetHandlerCount(), 1);
    EXPECT_EQ(m_Arc.ArcTransformationsChanged.Event_GetHandlerCount(), 1);
    EXPECT_EQ(m_Arc.ArcColorCorrectionChanged.Event_GetHandlerCount(), 1);
    EXPECT_EQ(scene->Scene_GetCurrentCamera(), arcCamera);
    EXPECT_EQ(scene->Scene_GetIllumination().Illumination_GetMode(), 1);
    EXPECT_NE(scene->Scene_GetFlags() & SGS_Scene::FLAG_ARC_MODE, 0u);
    EXPECT_EQ(chat->Applet_GetCameraNavigation(1)->CameraNavigation_GetFlags() &
                  SGS_CameraNavigation::NF_DISABLED,
              0u);

    // While the camera state is not 0 a drag leaves the scene where it is.
    const MAT_Vector2 before = scene->Scene_GetScreenPosition();
    // The pointer goes from (100, 100) to (150, 120), which would move the scene by 50 and 20
    // pixels outside arc mode.
    chat->Applet_Drag(1, {100.0f, 100.0f}, {100.0f, 100.0f});
    chat->Applet_Drag(3, {150.0f, 120.0f}, {100.0f, 100.0f});
    EXPECT_EQ(scene->Scene_GetScreenPosition().x, before.x);

    // The colour correction of the last enabled ambient light.
    DOB_LightAmbient* ambient = Ambient(scene);
    ASSERT_NE(ambient, nullptr);
    struct ColourRow
    {
        PIG_Color::RGB_F32 colour;
        float intensity;
        MAT_Vector3 expected;
    };
    // The colour is brought to length 1 before the intensity counts: (3, 4, 0) has length 5 and
    // gives (0.6, 0.8, 0). Black has no direction, so it is taken as white, (1, 1, 1) at intensity
    // 1, while intensity 0 gives black without dividing by the zero length.
    const ColourRow colours[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, 1.0f, {1.0f, 1.0f, 1.0f}},
        {{3.0f, 4.0f, 0.0f}, 0.466f, {0.6f, 0.8f, 0.0f}},
    };
    for (const ColourRow& row : colours)
    {
        m_Arc.ArcColorCorrectionChanged.Event_Fire(&row.colour, row.intensity);
        EXPECT_NEAR(ambient->m_Color.x, row.expected.x, 1e-5f);
        EXPECT_NEAR(ambient->m_Color.y, row.expected.y, 1e-5f);
        EXPECT_NEAR(ambient->m_Color.z, row.expected.z, 1e-5f);
    }

    // Values of the web side that are not finite: one WARN each, light and camera unchanged.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // What the last valid events left behind. Every refused event below has to leave exactly these
    // values.
    const MAT_Vector3 keptColour = ambient->m_Color;
    const MAT_Vector2 keptView = arcCamera->Camera_GetFieldOfView();
    int32_t colourWarnings = 0;
    int32_t frustumWarnings = 0;
    int32_t placementWarnings = 0;
    for (float value : bad)
    {
        // One component at a time is bad and the intensity is valid, then the colour is valid and
        // the intensity bad. This gives four events per value, so a check that is absent for one
        // input shows up as a count that is too low.
        const PIG_Color::RGB_F32 colours3[] = {{value, 0.0f, 0.0f}, {0.0f, value, 0.0f}, {0.0f, 0.0f, value}};
        for (const auto& colour : colours3)
        {
            m_Arc.ArcColorCorrectionChanged.Event_Fire(&colour, 1.0f);
            ++colourWarnings;
        }
        const PIG_Color::RGB_F32 grey{0.5f, 0.5f, 0.5f};
        m_Arc.ArcColorCorrectionChanged.Event_Fire(&grey, value);
        ++colourWarnings;
        m_Arc.ArcFrustum.Event_Fire(value, 1.0f);
        m_Arc.ArcFrustum.Event_Fire(1.0f, value);
        frustumWarnings += 2;
        const MAT_Matrix4* matrix = nullptr;
        // Twelve numbers per coordinate system, three of the origin and nine of the axes, in each
        // of two systems: 24 events per bad value and 72 in all.
        for (int element = 0; element < 12; ++element)
            for (int which = 0; which < 2; ++which)
            {
                // Both systems start again from identity in each round, so exactly one number is
                // bad and the warning can be put down to it.
                MAT_CoordinateSystem systems[2] = {MAT_CoordinateSystem::GetStaticIdentity(),
                                                   MAT_CoordinateSystem::GetStaticIdentity()};
                MAT_CoordinateSystem& s = systems[which];
                // Elements 0 to 2 are the origin, 3 to 11 the axes row by row. Element 7 gives row
                // (7 - 3) / 3 = 1 and column (7 - 3) % 3 = 1, the y of the second axis. This
                // relies on x, y and z lying next to each other in memory.
                float* slot = element < 3 ? &s.origin.x + element
                                          : &s.axes.row[(element - 3) / 3].x + (element - 3) % 3;
                *slot = value;
                const MAT_CoordinateSystem* first = &systems[0];
                const MAT_CoordinateSystem* second = &systems[1];
                m_Arc.ArcTransformationsChanged.Event_Fire(matrix, first, second, 1.0f);
                ++placementWarnings;
            }
    }
    // The totals have to match exactly: a lower count means a bad value was let through without a
    // word, a higher one that an event warned twice.
    EXPECT_EQ(WarnCount("OnArcColorCorrectionChangedImplementation"), colourWarnings);
    EXPECT_EQ(WarnCount("OnArcFrustumImplementation"), frustumWarnings);
    EXPECT_EQ(WarnCount("OnArcTransformationsChangedImplementation"), placementWarnings);
    EXPECT_EQ(ambient->m_Color.x, keptColour.x);
    EXPECT_EQ(ambient->m_Color.y, keptColour.y);
    EXPECT_EQ(arcCamera->Camera_GetFieldOfView().x, keptView.x);
    EXPECT_EQ(arcCamera->Camera_GetFieldOfView().y, keptView.y);
    // The field of view reaches the arc camera: on a landscape window both take the smaller.
    m_Arc.ArcFrustum.Event_Fire(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(arcCamera->Camera_GetFieldOfView().x, 0.5f);
    EXPECT_FLOAT_EQ(arcCamera->Camera_GetFieldOfView().y, 0.5f);
    // Extreme finite values pass.
    m_Arc.ArcFrustum.Event_Fire(0.0f, 0.0f);
    // Zero and very large angles are finite and so are not refused. The warning count after them
    // has to be the one from the loop.
    m_Arc.ArcFrustum.Event_Fire(1e30f, 1e30f);
    EXPECT_EQ(WarnCount("OnArcFrustumImplementation"), frustumWarnings);

    // Off again: the three subscriptions go, "cam-main" is current, the illumination back to 0.
    m_Arc.ArcInterface_SetState(0);
    EXPECT_EQ(m_Arc.ArcFrustum.Event_GetHandlerCount(), 0);
    EXPECT_EQ(m_Arc.ArcColorCorrectionChanged.Event_GetHandlerCount(), 0);
    EXPECT_EQ(scene->Scene_GetCurrentCamera(), main);
    EXPECT_EQ(scene->Scene_GetIllumination().Illumination_GetMode(), 0);
    EXPECT_EQ(scene->Scene_GetFlags() & SGS_Scene::FLAG_ARC_MODE, 0u);
    EXPECT_NE(chat->Applet_GetCameraNavigation(1)->CameraNavigation_GetFlags() &
                  SGS_CameraNavigation::NF_DISABLED,
              0u);
}

TEST_F(AppletBase, DraggingTheSceneByMouseAndPan)
{
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    SGS_Scene* scene = chat->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    // Starts from a known place away from the corner. The position read back is a fraction of the
    // window size, which is why the differences below are multiplied by 1280 and 720.
    scene->Scene_SetScreenPosition({200.0f, 100.0f}, 0);
    const MAT_Vector2 start = scene->Scene_GetScreenPosition();
    using Drag = EVS_EventT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2,
                            MAT_Vector2, MAT_Vector2>;
    Drag& dragged = scene->MouseDragged;
    // The right button does nothing.
    dragged.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::ST_ENTERED, {10.0f, 10.0f}, {0.0f, 0.0f},
                       {10.0f, 10.0f});
    dragged.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::ST_LEFT, {60.0f, 30.0f}, {0.0f, 0.0f},
                       {10.0f, 10.0f});
    EXPECT_EQ(scene->Scene_GetScreenPosition().x, start.x);
    // The left button moves the scene by the pointer's movement (50, 20 pixels).
    dragged.Event_Fire(SGS_ScenePick::BT_LEFT, SGS_Member::ST_ENTERED, {10.0f, 10.0f}, {0.0f, 0.0f},
                       {10.0f, 10.0f});
    // The movement argument is zero in both events, so the result must come from the pointer and
    // the place where it was pressed: 60 - 10 = 50 and 30 - 10 = 20 pixels.
    dragged.Event_Fire(SGS_ScenePick::BT_LEFT, SGS_Member::ST_LEFT, {60.0f, 30.0f}, {0.0f, 0.0f},
                       {10.0f, 10.0f});
    const MAT_Vector2 moved = scene->Scene_GetScreenPosition();
    EXPECT_NEAR((moved.x - start.x) * 1280.0f, 50.0f, 0.01f);
    EXPECT_NEAR((moved.y - start.y) * 720.0f, 20.0f, 0.01f);

    // Pan messages 50, 51, 52 drag; 49 does nothing; huge coordinates stay harmless.
    OS_InputMessage pan;
    const int32_t types[] = {49, 50, 51, 52};
    const MAT_Vector2 afterMouse = scene->Scene_GetScreenPosition();
    for (int32_t type : types)
    {
        SGS_Scene::Scene_InitInput(pan, type, {0.0f, 0.0f});
        pan.m_PanPoints[0] = {0.0f, 0.0f};
        // Type 49 carries a large offset so that a scene wrongly moved by it would be noticed. The
        // three drag types all carry the same offset of -40.
        pan.m_PanPoints[2] = type == 49 ? MAT_Vector2{500.0f, 500.0f} : MAT_Vector2{-40.0f, 0.0f};
        const OS_InputMessage* message = &pan;
        scene->GesturePan.Event_Fire(message);
        if (type == 49)
        {
            EXPECT_EQ(scene->Scene_GetScreenPosition().x, afterMouse.x);
        }
    }
    // Three messages with the same points move the scene by 40 pixels once and not by 120: the
    // offset counts from where the pan began and is not added up per message.
    EXPECT_NEAR((scene->Scene_GetScreenPosition().x - afterMouse.x) * 1280.0f, -40.0f, 0.01f);
    for (int32_t type : {50, 52})
    {
        SGS_Scene::Scene_InitInput(pan, type, {0.0f, 0.0f});
        // 2147483648 is 2 to the power of 31, one more than an int32_t can hold, and the way
        // between the two points is twice that. No position is compared afterwards; the step has
        // to pass without harm and leave no dragged member.
        pan.m_PanPoints[0] = {2147483648.0f, -2147483648.0f};
        pan.m_PanPoints[2] = {-2147483648.0f, 2147483648.0f};
        const OS_InputMessage* message = &pan;
        scene->GesturePan.Event_Fire(message);
    }
    EXPECT_EQ(chat->Applet_GetDraggedMember(), nullptr);
}

TEST_F(AppletBase, PrintScreenVideoModeAndStreamItem)
{
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    SGX_Applet* tip = Started(u"SGX_ToolTip", u"0");
    SGS_Scene* scene = chat->Applet_GetScene();
    ASSERT_NE(scene, nullptr);

    // Print Screen: only key-up of 0x2C in an applet that allows it.
    OS_InputMessage key;
    SGS_Scene::Scene_InitInput(key, OS_InputMessage::MT_KEYDOWN, {0.0f, 0.0f});
    key.m_Character = 0x2C;
    // Points at key itself, so the changes to type and character below are seen by the later
    // events without a new pointer.
    const OS_InputMessage* message = &key;
    scene->UserInputKeyboard.Event_Fire(message);
    EXPECT_EQ(m_Scenes->SceneController_GetScreenShot().m_Scene.Get(), nullptr);
    key.m_Type = OS_InputMessage::MT_KEYUP;
    key.m_Character = 0x2D;
    scene->UserInputKeyboard.Event_Fire(message);
    key.m_Character = 0x2C;
    // The right key and the right message type, but the tool tip's class does not allow Print
    // Screen, so no shot may be requested.
    tip->Applet_GetScene()->UserInputKeyboard.Event_Fire(message);
    EXPECT_EQ(m_Scenes->SceneController_GetScreenShot().m_Scene.Get(), nullptr);
    scene->UserInputKeyboard.Event_Fire(message);
    const SGS_SceneController::ScreenShot& shot = m_Scenes->SceneController_GetScreenShot();
    EXPECT_EQ(shot.m_Scene.Get(), scene);
    // The pending and crop flags are masked out, so the comparison covers just the remaining bits
    // of the request.
    EXPECT_EQ(shot.m_Flags & ~uint32_t(SGS_SceneController::SHOT_PENDING | SGS_SceneController::SHOT_CROP),
              398u);
    EXPECT_EQ(shot.m_CornerB.x, 0);

    // Video mode follows the switch on navigation 0.
    SGS_CameraNavigation* navigation = chat->Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(chat->Applet_CreateCameraNavigation(0, 0, 0, 0, 0), navigation); // made once
    // Made, it fits "cam-main": without a grid at (0, 0, 0.75).
    ASSERT_NE(scene->Scene_GetCurrentCamera(), nullptr);
    const MAT_Vector3& focus = scene->Scene_GetCurrentCamera()->Camera_GetFocusPoint();
    EXPECT_EQ(focus.x, 0.0f);
    EXPECT_EQ(focus.y, 0.0f);
    EXPECT_FLOAT_EQ(focus.z, 0.75f);
    m_VideoMode = true;
    // The switch is looked at on each simulation tick, not when it changes, so a tick has to be
    // fired before the navigation shows the new mode.
    scene->SceneCallsPerSimulation.Event_Fire();
    float a = 0.0f;
    float b = 0.0f;
    EXPECT_EQ(navigation->CameraNavigation_GetVideoMode(&a, &b), 1);
    EXPECT_FLOAT_EQ(a, 2.5f);
    EXPECT_FLOAT_EQ(b, 0.01f);
    m_VideoMode = false;
    scene->SceneCallsPerSimulation.Event_Fire();
    EXPECT_EQ(navigation->CameraNavigation_GetVideoMode(&a, &b), 0);

    // The stream item: the playing applet gets it, every other -1; an applet without the child
    // writes nothing.
    auto* item = static_cast<DAB_S32*>(Factory()->Node_Create(u"dab_s32", u"streamitem", 0));
    // Gives the value node one entry, so that index 0 can be written and read below.
    item->Value_SetCount(1);
    chat->Node_ChildAttach(item);
    // Starts with 3, a value that the music events here do not write, so both the later 7 and the
    // -1 are seen to come from them.
    item->S32_SetValue(3, 0);
    ASSERT_EQ(item->S32_GetValue(0), 3);
    SGX_Applet* chatApplet = chat;
    m_Applets->MusicStarted.Event_Fire(chatApplet, 7);
    EXPECT_EQ(item->S32_GetValue(0), 7);
    EXPECT_EQ(scene->Scene_GetMusicPlaying(), 7);
    EXPECT_EQ(tip->Applet_GetScene()->Scene_GetMusicPlaying(), -1);
    SGX_Applet* tipApplet = tip;
    // The tool tip has no "streamitem" child and still gets 8 in its scene. The chat, no longer
    // the playing applet, has its item set back to -1.
    m_Applets->MusicStarted.Event_Fire(tipApplet, 8);
    EXPECT_EQ(item->S32_GetValue(0), -1);
    EXPECT_EQ(tip->Applet_GetScene()->Scene_GetMusicPlaying(), 8);
    m_Applets->MusicStopped.Event_Fire();
    EXPECT_EQ(tip->Applet_GetScene()->Scene_GetMusicPlaying(), -1);

    // Stop: the interfaces go.
    m_Applets->AppletController_AppletDelete(chat);
    EXPECT_EQ(chat->Applet_GetMarkerInterface(), nullptr);
}

TEST_F(AppletBase, FitAimsTheMainCameraAtTheGrid)
{
    SGX_Applet* chat = Started(u"SGX_PresenceChat", u"9");
    SGS_Scene* scene = chat->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    auto* grid =
        static_cast<SGS_Grid*>(scene->Scene_CreateMember(u"SGS_Grid", u"grid", scene->Scene_GetMemberNode()));
    ASSERT_NE(grid, nullptr);
    grid->Grid_SetCells(10, 6, 1.0f, 1.0f);
    // The centre of this box is (5, 3, 1). The camera takes x and y from it, but z stays at 0.75,
    // the same height as without a grid.
    ASSERT_EQ(grid->Grid_SetBox({0.0f, 0.0f, 0.0f}, {10.0f, 6.0f, 2.0f}), 1);
    ASSERT_EQ(scene->Scene_GetGrid(), grid);
    chat->Applet_FitCamera();
    SGS_Camera* main = scene->FindMember<SGS_Camera>(u"cam-main");
    ASSERT_NE(main, nullptr);
    const MAT_Vector3& focus = main->Camera_GetFocusPoint();
    EXPECT_FLOAT_EQ(focus.x, 5.0f);
    EXPECT_FLOAT_EQ(focus.y, 3.0f);
    EXPECT_FLOAT_EQ(focus.z, 0.75f);
    // The size shows in where the camera goes: as a camera shown that centre with (10, 6, 2).
    SGS_Camera* reference = scene->Scene_GetCamera(MOS_StringTemp(u"cam-reference"), 1);
    ASSERT_NE(reference, nullptr);
    reference->Camera_ShowArea({5.0f, 3.0f, 0.75f}, {10.0f, 6.0f, 2.0f});
    // Both position channels of the camera's body are compared, so a camera that agrees in one of
    // them and differs in the other does not pass.
    for (int32_t target : {0, 1})
    {
        const MAT_Vector3 got = main->Body_GetDynamics()->Body_GetPositionChannels(target);
        const MAT_Vector3 want = reference->Body_GetDynamics()->Body_GetPositionChannels(target);
        EXPECT_FLOAT_EQ(got.x, want.x) << target;
        EXPECT_FLOAT_EQ(got.y, want.y) << target;
        EXPECT_FLOAT_EQ(got.z, want.z) << target;
    }
}
