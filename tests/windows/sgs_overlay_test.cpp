// The photo overlay on the program's layout: the stencils and the frame for an area, the frame
// that follows the avatars only on larger moves, starts for avatars of one scene, the input router,
// clicks reported two updates later, the snapshot through the scene controller and a picture that
// cannot be read.
#include "windows/chat_scene_avatar.h"
#include "windows/media_window_world.h"

#include "scene/sgs_scene_controller.h"
#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "windows/sgs_overlay.h"

#include <memory>

namespace overlay_test
{
using Text = MOS_StringT<24, 1>;

// Turns on the overlay's log before the first test. The switch is added in the constructor, and
// SetUp installs the switches and only then lets the class read its own; read earlier, the class
// would not see it. The picture test looks for warnings in that log.
class OverlayLogSwitches : public ::testing::Environment
{
public:
    OverlayLogSwitches() { TestLogSwitches::Add({"-SGS_Overlay"}); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGS_Overlay::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// The initialiser runs before main, which is early enough to register the environment. The test
// library takes ownership of it, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_OverlayLogSwitches =
    ::testing::AddGlobalTestEnvironment(new OverlayLogSwitches);

// The overlay's events in firing order.
class OverlayRecorder : public RTTI_Node
{
public:
    // Each event has its own handler, but both write to one list, so the order between a snapshot
    // and a click stays visible.
    void Watch(SGS_Overlay* overlay)
    {
        EVS_Connect(overlay->OverlayClicked, overlay, this, h[0], &OverlayRecorder::OnClicked);
        EVS_Connect(overlay->OverlaySnapshotCreated, overlay, this, h[1], &OverlayRecorder::OnSnapshot);
    }
    void OnClicked(const EVS_RecordT<>&) { lines.push_back("clicked"); }
    void OnSnapshot(const EVS_RecordT<MOS_FileName>& r)
    {
        lines.push_back("snapshot " + Narrow(MOS_FileName(r.Arg<0>()).FileName_GetFullName()));
    }
    // Hands over the lines and leaves the list empty, so each call shows only what was fired since
    // the one before.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<OverlayRecorder> h[2];
};

// Adds to the media window world a scene controller and two avatars in the same scene, which is
// what an overlay needs to start following.
class OverlayWorld : public MediaWindowWorld
{
protected:
    OverlayWorld() : MediaWindowWorld(false) {}
    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        m_Controller = std::make_unique<SGS_SceneController>();
        // Overlays get their controller through this hook. It captures the fixture, so TearDown
        // empties it before the controller is released.
        TST_GetSceneHost().sceneController = [this] { return m_Controller.get(); };
        m_First = MakeSceneAvatar(Factory(), m_Holder, m_Scene, 7, u"7");
        m_Second = MakeSceneAvatar(Factory(), m_Holder, m_Scene, 9, u"9");
        StepScene(0.1f);
    }
    void TearDown() override
    {
        // The order counts: the recorder lets go of the overlay first, then the hook is emptied,
        // then the base takes down its world, and the controller is released last, so it outlives
        // the base's teardown.
        for (auto& h : m_Recorder.h) h.Handler_DisconnectAll();
        TST_GetSceneHost().sceneController = nullptr;
        MediaWindowWorld::TearDown();
        m_Controller.reset();
    }
    // Uses EXPECT with an explicit return, because the ASSERT macros need a function that returns
    // nothing. The recorder is connected after the start, so events raised during the start are
    // not recorded.
    SGS_Overlay* StartOverlay()
    {
        auto* overlay = m_Scene->CreateMember<SGS_Overlay>(MOS_StringTemp(u"0"), nullptr, 1);
        EXPECT_NE(overlay, nullptr);
        if (!overlay) return nullptr;
        overlay->Menu_Start();
        EXPECT_NE(overlay->Menu_GetWindow(), nullptr);
        m_Recorder.Watch(overlay);
        return overlay;
    }
    // Needs an overlay that has its window. Callers use the result without a check, so the name
    // has to exist in the layout.
    static USI_Node* NodeOf(SGS_Overlay* overlay, const char16_t* name)
    {
        return overlay->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name));
    }
    // Stores the corners as given and does not sort them, which lets a test pass them the wrong
    // way round.
    static REN_RenderArea Area(float x0, float y0, float x1, float y1)
    {
        REN_RenderArea area;
        area.m_Rect[0] = x0;
        area.m_Rect[1] = y0;
        area.m_Rect[2] = x1;
        area.m_Rect[3] = y1;
        return area;
    }
    static PIG_Point ScreenPosition(SGS_Overlay* overlay)
    {
        PIG_Point p;
        overlay->Menu_GetScreenPosition(p, 0, 0);
        return p;
    }
    // Compares x and y to within 0.001 and leaves z alone; where z matters it is checked apart.
    static void ExpectVector(const MAT_Vector3& v, float x, float y, const char* what)
    {
        EXPECT_NEAR(v.x, x, 1e-3f) << what;
        EXPECT_NEAR(v.y, y, 1e-3f) << what;
    }

    std::unique_ptr<SGS_SceneController> m_Controller;
    SGS_User* m_First = nullptr;
    SGS_User* m_Second = nullptr;
    OverlayRecorder m_Recorder;
    LogCapture m_Log;
};

TEST_F(OverlayWorld, StencilsFrameGroupAndButtonFollowTheAreaSize)
{
    SGS_Overlay* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    // A small area is framed at 256 plus its margin of 10/512.
    overlay->Overlay_LayoutStencils(100.0f, 100.0f);
    // Sides of 100 are raised to 256, and the margin adds 256 * 10 / 512 = 5, giving 261.
    EXPECT_FLOAT_EQ(overlay->Overlay_GetFrameSize().x, 261.0f);
    EXPECT_FLOAT_EQ(overlay->Overlay_GetFrameSize().y, 261.0f);
    ExpectVector(NodeOf(overlay, u"StencilWindowTop")->m_Scale, 8000.0f, 8000.0f, "top scale");
    // A stencil is 8000 long and centred on its position, so it sits half of itself plus half the
    // frame away: 4000 + 130.5 = 4130.5. Its inner edge then lies exactly on the edge of the
    // frame.
    ExpectVector(NodeOf(overlay, u"StencilWindowTop")->m_Position, 0.0f, -4130.5f, "top");
    ExpectVector(NodeOf(overlay, u"StencilWindowBottom")->m_Scale, 8000.0f, 8000.0f, "bottom scale");
    ExpectVector(NodeOf(overlay, u"StencilWindowBottom")->m_Position, 0.0f, 4130.5f, "bottom");
    // The side stencils are only as high as the frame, 261, because the top and bottom ones
    // already cover everything above and below it.
    ExpectVector(NodeOf(overlay, u"StencilWindowLeft")->m_Scale, 8000.0f, 261.0f, "left scale");
    ExpectVector(NodeOf(overlay, u"StencilWindowLeft")->m_Position, -4130.5f, 0.0f, "left");
    ExpectVector(NodeOf(overlay, u"StencilWindowRight")->m_Scale, 8000.0f, 261.0f, "right scale");
    ExpectVector(NodeOf(overlay, u"StencilWindowRight")->m_Position, 4130.5f, 0.0f, "right");
    // The group is scaled by the size without the margin, 256 / 512 = 0.5, while the button below
    // uses the frame with its margin.
    ExpectVector(NodeOf(overlay, u"OverlayGroup")->m_Scale, 0.5f, 0.5f, "group");
    EXPECT_FLOAT_EQ(NodeOf(overlay, u"OverlayGroup")->m_Scale.z, 1.0f);
    ExpectVector(NodeOf(overlay, u"OverlaySnapshotButton")->m_Scale, 261.0f / 256.0f, 261.0f / 256.0f,
                 "button");
    // A wide area: each axis on its own, the button after the longer side.
    overlay->Overlay_LayoutStencils(1024.0f, 300.0f);
    // Here 1024 is above the least size, so the margin is 1024 * 10 / 512 = 20. The height gets
    // its own margin from 300, about 5.86.
    EXPECT_FLOAT_EQ(overlay->Overlay_GetFrameSize().x, 1044.0f);
    EXPECT_FLOAT_EQ(overlay->Overlay_GetFrameSize().y, 300.0f + 300.0f * 10.0f / 512.0f);
    ExpectVector(NodeOf(overlay, u"StencilWindowLeft")->m_Position, -4522.0f, 0.0f, "wide left");
    ExpectVector(NodeOf(overlay, u"OverlayGroup")->m_Scale, 2.0f, 300.0f / 512.0f, "wide group");
    // The button keeps its shape: both axes take the longer side, 1044, although the frame is only
    // about 306 high.
    ExpectVector(NodeOf(overlay, u"OverlaySnapshotButton")->m_Scale, 1044.0f / 256.0f, 1044.0f / 256.0f,
                 "wide button");
}

TEST_F(OverlayWorld, TheFrameFollowsOnlyMovesBeyondItsThresholds)
{
    SGS_Overlay* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    // 200 x 150 grows by 5 % of its diagonal (12.5) on every side.
    overlay->Overlay_ApplyArea(Area(100.0f, 100.0f, 300.0f, 250.0f));
    // The diagonal of 200 x 150 is 250, and 5 % of it is 12.5. That is taken off the lower corner
    // and added to the upper one on both axes, so the box runs from 87.5 to 312.5 in x and to
    // 262.5 in y.
    EXPECT_FLOAT_EQ(overlay->Overlay_GetArea().minimum.x, 87.5f);
    EXPECT_FLOAT_EQ(overlay->Overlay_GetArea().maximum.x, 312.5f);
    EXPECT_FLOAT_EQ(overlay->Overlay_GetArea().minimum.y, 87.5f);
    EXPECT_FLOAT_EQ(overlay->Overlay_GetArea().maximum.y, 262.5f);
    EXPECT_EQ(ScreenPosition(overlay), (PIG_Point{200, 175}));
    // The grown box is 225 x 175, still under 256 on both axes, so the frame keeps its least size.
    EXPECT_FLOAT_EQ(overlay->Overlay_GetFrameSize().x, 261.0f);
    // Reversed corners are ordered first.
    overlay->Overlay_ApplyArea(Area(300.0f, 250.0f, 100.0f, 100.0f));
    EXPECT_FLOAT_EQ(overlay->Overlay_GetArea().minimum.x, 87.5f);
    struct Row
    {
        // The moves are clear of the limit whether it is taken from the plain or the grown size: 5
        // % of 200 and 225 is 10 and 11.25, between 8 and 12; 5 % of 150 and 175 is 7.5 and 8.75,
        // between 6 and 9.
        float dx, dy, grow;
        bool movesX, movesY;
    } rows[] = {
        {8.0f, 6.0f, 1.0f, false, false},  // under 5 % of the size in both axes
        {12.0f, 0.0f, 1.0f, true, false},  // x by more than 5 %
        {0.0f, 9.0f, 1.0f, false, true},   // y by more than 5 %
        {0.0f, 0.0f, 1.06f, false, false}, // sizes by 6 %
        {0.0f, 0.0f, 1.08f, true, true},   // sizes by 8 %
    };
    for (const Row& r : rows)
    {
        // The starting area is applied again for each row, so a row does not build on the move of
        // the one before.
        overlay->Overlay_ApplyArea(Area(100.0f, 100.0f, 300.0f, 250.0f));
        // A copy, since the next call can change the overlay's own box.
        const GEO_Box before = overlay->Overlay_GetArea();
        // The area is rebuilt from its centre and half sizes. For a growth of 1.08 the halves are
        // 108 and 81, so the corners are 92 and 308 in x and 94 and 256 in y.
        const float cx = 200.0f + r.dx, cy = 175.0f + r.dy, hw = 100.0f * r.grow, hh = 75.0f * r.grow;
        overlay->Overlay_ApplyArea(Area(cx - hw, cy - hh, cx + hw, cy + hh));
        const GEO_Box& after = overlay->Overlay_GetArea();
        // The axes are judged apart: a move in x must leave y where it was, and the other way
        // round.
        EXPECT_EQ(after.minimum.x != before.minimum.x, r.movesX) << r.dx << " " << r.grow;
        EXPECT_EQ(after.minimum.y != before.minimum.y, r.movesY) << r.dy << " " << r.grow;
    }
    // An empty area changes nothing.
    overlay->Overlay_ApplyArea(Area(100.0f, 100.0f, 300.0f, 250.0f));
    overlay->Overlay_ApplyArea(REN_RenderArea());
    EXPECT_FLOAT_EQ(overlay->Overlay_GetArea().minimum.x, 87.5f);
}

TEST_F(OverlayWorld, StartsNeedBothAvatarsInTheOverlaysScene)
{
    SGS_Overlay* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    SGS_Scene* other = MakeMediaScene(1);
    SGS_User* away = MakeSceneAvatar(Factory(), m_Holder, other, 11, u"11");
    const Text border(u"gui/default/overlay/polaroid-border.png");
    EXPECT_EQ(overlay->Overlay_Start(m_First, away, 0.2f, border, Text()), 0);
    EXPECT_EQ(overlay->Overlay_Start(m_First, nullptr, 0.2f, border, Text()), 0);
    // The refused starts must leave no trace: no avatar is kept, although the first one was valid
    // both times.
    EXPECT_EQ(overlay->Overlay_GetFirstAvatar(), nullptr);
    EXPECT_EQ(overlay->Overlay_GetFlags() & SGS_Overlay::OF_FOLLOWING, 0u);
    EXPECT_EQ(overlay->Overlay_Start(m_First, m_Second, 0.2f, border, Text()), 1);
    EXPECT_EQ(overlay->Overlay_GetFirstAvatar(), m_First);
    EXPECT_EQ(overlay->Overlay_GetSecondAvatar(), m_Second);
    // The tilt may go either way, so its size is compared with the limit of 0.2 passed to the
    // start.
    EXPECT_LE(std::fabs(overlay->Overlay_GetTilt()), 0.2f);
    EXPECT_NE(overlay->Overlay_GetFlags() & SGS_Overlay::OF_FOLLOWING, 0u);
    EXPECT_EQ(overlay->Overlay_GetPicture().Bitmap_GetSize(), (PIG_Point{256, 256}));
    // A refused start stops the following.
    EXPECT_EQ(overlay->Overlay_Start(away, m_Second, 0.2f, border, Text()), 0);
    EXPECT_EQ(overlay->Overlay_GetFlags() & SGS_Overlay::OF_FOLLOWING, 0u);
}

TEST_F(OverlayWorld, TheRouterKeepsWheelAndKeysFromTheRoomUntilTheOverlayGoes)
{
    SGS_Overlay* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    SGS_SceneInput& input = m_Scene->Scene_GetInput();
    ASSERT_NE(input.SceneInput_FindRouter(MOS_StringTemp(u"SGS_Overlay")), nullptr);
    // Tells whether a message got past the router: it sends one of the given type and checks
    // whether the write queue grew. The queue is not emptied in between, so the count from just
    // before is what matters.
    const auto queued = [&](OS_InputMessage::MESSAGE_TYPE type)
    {
        const int32_t before = input.SceneInput_GetWriteQueue().Array_GetCount();
        OS_InputMessage message;
        message.m_Type = type;
        input.SceneInput_Enqueue(&message, nullptr);
        return input.SceneInput_GetWriteQueue().Array_GetCount() > before;
    };
    EXPECT_FALSE(queued(OS_InputMessage::MT_MOUSEWHEEL));
    EXPECT_FALSE(queued(OS_InputMessage::MT_KEYDOWN));
    EXPECT_FALSE(queued(OS_InputMessage::MT_CHARACTER));
    EXPECT_TRUE(queued(OS_InputMessage::MT_MOUSEMOVE));
    // The factory takes the address of a base class pointer, hence the extra variable. The overlay
    // must not be used after this call.
    DAB_Node* node = overlay;
    Factory()->Factory_DeleteNode(&node, 0, 1);
    // The router has to go with its overlay; left behind, it would go on holding back the wheel
    // and the keys.
    EXPECT_EQ(input.SceneInput_FindRouter(MOS_StringTemp(u"SGS_Overlay")), nullptr);
    EXPECT_TRUE(queued(OS_InputMessage::MT_MOUSEWHEEL));
}

TEST_F(OverlayWorld, AClickIsReportedTwoUpdatesLater)
{
    SGS_Overlay* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    m_Scene->MouseSingleClicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(0), MAT_Vector2{5.0f, 5.0f});
    // The delay is counted in updates, not in time: both values passed are 0, and the click is
    // still reported on the second call. The third call shows that it is reported once.
    overlay->Menu_Update(0.0f, 0.0f);
    EXPECT_TRUE(m_Recorder.Take().empty());
    overlay->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"clicked"}));
    overlay->Menu_Update(0.0f, 0.0f);
    EXPECT_TRUE(m_Recorder.Take().empty());
    // Every point is claimed.
    SGS_ScenePick pick;
    pick.m_PickPoint = {3, 4};
    EXPECT_EQ(overlay->Menu_HitTest(pick), 1);
    EXPECT_EQ(pick.m_Menu.Get(), overlay);
}

TEST_F(OverlayWorld, TheSnapshotAsksForTheFramedAreaAndEndsTheOverlay)
{
    SGS_Overlay* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    overlay->Menu_SetPosition(MAT_Vector2{400.0f, 300.0f}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    overlay->Overlay_LayoutStencils(100.0f, 100.0f);
    auto* button = USI_Node_Button::DynamicCast(NodeOf(overlay, u"OverlaySnapshotButton"));
    ASSERT_NE(button, nullptr);
    // A click carrying another button's name must not ask for a picture, so the controller's flags
    // stay at 0.
    button->ButtonClicked.Event_Fire(Text(u"Other"));
    EXPECT_EQ(m_Controller->SceneController_GetScreenShot().m_Flags, 0u);
    // A click seen before the press does not end the overlay.
    m_Scene->MouseSingleClicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(0), MAT_Vector2{5.0f, 5.0f});
    button->ButtonClicked.Event_Fire(Text(u"Snapshot"));
    const SGS_SceneController::ScreenShot& shot = m_Controller->SceneController_GetScreenShot();
    EXPECT_EQ(shot.m_Flags, 268u | 0x1u);
    EXPECT_EQ(shot.m_Scene.Get(), m_Scene);
    // The corners span 364 on both axes. In x they lie evenly around the overlay's 400; in y their
    // middle is 332, which is 32 more than its 300.
    EXPECT_EQ(shot.m_CornerA, (PIG_Point{218, 150}));
    EXPECT_EQ(shot.m_CornerB, (PIG_Point{582, 514}));
    EXPECT_EQ(overlay->Menu_GetSwitchIndex(MOS_StringTemp(u"OverlayButtonSwitch")), 0);
    overlay->Menu_Update(0.0f, 0.0f);
    // Two updates would have been enough to report the earlier click. Nothing comes, so the press
    // has cancelled it and the overlay waits for its picture.
    overlay->Menu_Update(0.0f, 0.0f);
    EXPECT_TRUE(m_Recorder.Take().empty());
    // The test fires the scene's event itself to play the part of a finished screenshot.
    m_Scene->SceneScreenShotEvent.Event_Fire(1, MOS_FileName("shot.tga"), nullptr);
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"snapshot shot.tga"}));
    EXPECT_EQ(overlay->Menu_GetSwitchIndex(MOS_StringTemp(u"OverlayButtonSwitch")), 1);
    overlay->Menu_Update(0.0f, 0.0f);
    // After the result one update is enough, unlike the two that a click in the scene takes.
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"clicked"}));
    // The result handler went with its call.
    m_Scene->SceneScreenShotEvent.Event_Fire(1, MOS_FileName("late.tga"), nullptr);
    EXPECT_TRUE(m_Recorder.Take().empty());

    // A failed screenshot only ends the overlay.
    overlay->Overlay_Snapshot(Text(u"Snapshot"));
    m_Scene->SceneScreenShotEvent.Event_Fire(0, MOS_FileName("failed.tga"), nullptr);
    overlay->Menu_Update(0.0f, 0.0f);
    // A failure gives no snapshot line, but the overlay still ends after one update, so whoever
    // waits for it is not left hanging.
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"clicked"}));
}

TEST_F(OverlayWorld, APictureThatCannotBeReadKeepsTheBitmapAndWarns)
{
    SGS_Overlay* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    overlay->Overlay_SetImage(Text(u"gui/default/overlay/polaroid-border.png"));
    // This loaded picture is the one that has to survive both failures below, so the test stops
    // here if it is missing.
    ASSERT_EQ(overlay->Overlay_GetPicture().Bitmap_GetWidth(), 256);
    const std::filesystem::path broken = Saves() / "broken.png";
    std::filesystem::create_directories(Saves());
    {
        std::FILE* f = std::fopen(broken.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The file begins like a PNG but has no valid content after that, so it can be opened and
        // fails only when it is decoded.
        std::fputs("\x89PNG not really", f);
        std::fclose(f);
    }
    // Two different failures, a file with bad content and one that does not exist, must end the
    // same way.
    for (const std::string& name : {broken.string(), std::string("gui/default/overlay/missing.png")})
    {
        // The log is emptied on each pass, so the second name cannot pass on the warnings of the
        // first.
        m_Log.m_Lines.clear();
        overlay->Overlay_SetImage(W(name));
        EXPECT_TRUE(m_Log.Has("error loading bitmap data!")) << name;
        EXPECT_TRUE(m_Log.Has("SGS_Overlay::Overlay_SetImage")) << name;
        EXPECT_EQ(overlay->Overlay_GetPicture().Bitmap_GetWidth(), 256) << name;
    }
}
} // namespace overlay_test
