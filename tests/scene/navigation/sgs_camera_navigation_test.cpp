// The camera navigation on a real scene: drags, keys, the wheel and the main menu's buttons move its
// axes and the camera; its rows in the configuration; fit and follow; the flat camera.
#include "navigation_world.h"

#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_timer.h"
#include "support/scene_host_stand_ins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using M = OS_InputMessage;
using Lines = std::vector<std::string>;

// A visual that takes (or passes on) the messages offered to it.
class TST_WheelVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(TST_WheelVisual, "TST_WheelVisual", SGS_Visual)

public:
    int32_t Member_ProcessInput(const OS_InputMessage& message) override
    {
        m_Offered.push_back(message.m_WheelDelta);
        return m_Consume;
    }
    std::vector<int32_t> m_Offered;
    int32_t m_Consume = 1;
};

// A listener of the scene's wheel that notes its call among the navigation's events.
class TST_WheelListener : public RTTI_Node
{
public:
    void Listen(SGS_Scene* scene)
    {
        EVS_Connect(scene->MouseWheeled, scene, this, m_Handler, &TST_WheelListener::OnWheeled);
    }
    void OnWheeled(const EVS_RecordT<PIG_Point>&)
    {
        m_Log->push_back("listener");
        if (m_Action) m_Action();
    }
    std::vector<std::string>* m_Log = nullptr;
    std::function<void()> m_Action;
    EVS_HandlerTemplate<TST_WheelListener> m_Handler;
};

class CameraNavigationTest : public NavigationWorld
{
protected:
    static std::u16string Text(const MOS_StringT<24, 1>& text) { return text.StringMemory_GetText(); }
    static std::u16string Row(DAB_String* node, int32_t row)
    {
        return node->String_GetValue(row).StringMemory_GetText();
    }
};
} // namespace

TEST_F(CameraNavigationTest, StartsFromTheDefaultAxesAndItsOwnRows)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    DAB_String* rows = nav->CameraNavigation_GetChannel();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(Narrow(rows->Node_GetName()), "navchannel");
    EXPECT_EQ(rows->Value_GetCount(), 3);
    EXPECT_EQ(m_Camera->Camera_GetNavigation(), nav);
    EXPECT_NE(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_STARTED, 0u);
    EXPECT_FLOAT_EQ(Value(0), 0.0f);
    EXPECT_FLOAT_EQ(Value(1), 10.0f * kDeg);
    EXPECT_FLOAT_EQ(Value(2), 3.525f);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetResetTargetZoom(), 2.0f / 3.525f);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetZoomScaleChannel(0).Channel_GetRequestedTarget(), 2.0f / 3.525f);
}

TEST_F(CameraNavigationTest, RotationAndZoomByDragKeysAndWheel)
{
    const struct
    {
        const char* name;
        int32_t horizontal, vertical;
        std::function<void()> input;
        int32_t axis; // the axis that moves (-1 none)
        float value;  // its value afterwards
        float blend;  // the camera channel's blend
        Lines events;
    } cases[] = {
        {"drag (1000, 1), horizontal: 300 degrees back, wrapped",
         1,
         0,
         [this] { RightDrag(1000.0f, 1.0f); },
         0,
         60.0f * kDeg,
         0.0f,
         {"rotated", "tutorial rotated 1000,1"}},
        {"the same with the vertical flag",
         1,
         1,
         [this] { RightDrag(1000.0f, 1.0f); },
         0,
         60.0f * kDeg,
         0.0f,
         {"rotated", "tutorial rotated 1000,1"}},
        {"(3, 3) vertical: no step, still told",
         1,
         1,
         [this] { RightDrag(3.0f, 3.0f); },
         -1,
         0.0f,
         0.0f,
         {"rotated", "tutorial rotated 3,3"}},
        {"Alt + Right",
         1,
         0,
         [this]
         {
             HoldAlt(true);
             Send({Key(0x27)});
             HoldAlt(false);
         },
         0,
         -12.0f * kDeg,
         0.16f,
         {"rotated", "tutorial rotated 40,0"}},
        {"Alt + Left",
         1,
         0,
         [this]
         {
             HoldAlt(true);
             Send({Key(0x25)});
             HoldAlt(false);
         },
         0,
         12.0f * kDeg,
         0.16f,
         {"rotated", "tutorial rotated -40,0"}},
        {"Right without Alt", 1, 0, [this] { Send({Key(0x27)}); }, -1, 0.0f, 0.0f, {}},
        {"Page Down", 1, 0, [this] { Send({Key(0x22)}); }, 2, 1.8375f, 0.3f, {"zoomed", "tutorial zoomed"}},
        {"a key going up", 1, 0, [this] { Send({Key(0x22, M::MT_KEYUP)}); }, -1, 0.0f, 0.0f, {}},
        {"wheel towards the user zooms in",
         1,
         0,
         [this] { Send({Wheel(-120)}); },
         2,
         1.8375f,
         0.3f,
         {"zoomed", "tutorial zoomed"}},
        {"wheel away zooms out",
         1,
         0,
         [this] { Send({Wheel(120)}); },
         2,
         3.525f + 1.6875f,
         0.3f,
         {"zoomed", "tutorial zoomed"}},
        {"a left-button drag",
         1,
         1,
         [this]
         {
             Send({At(M::MT_MOUSELBUTTONDOWN, 100.0f, 100.0f), At(M::MT_MOUSEMOVE, 600.0f, 100.0f)});
             Send({At(M::MT_MOUSELBUTTONUP, 600.0f, 100.0f)});
         },
         -1,
         0.0f,
         0.0f,
         {}},
        {"neither flag", 0, 0, [this] { RightDrag(500.0f, 0.0f); }, -1, 0.0f, 0.0f, {}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        SGS_CameraNavigation* nav = Started(k.horizontal, k.vertical);
        ASSERT_NE(nav, nullptr);
        TakeEvents();
        k.input();
        EXPECT_EQ(TakeEvents(), k.events);
        const float defaults[3] = {0.0f, 10.0f * kDeg, 3.525f};
        for (int32_t axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(Value(axis), axis == k.axis ? k.value : defaults[axis], 1e-4f) << axis;
        if (k.axis == 0)
        {
            EXPECT_NEAR(Heading().Channel_GetRequestedTarget(), k.value, 1e-4f);
            EXPECT_NEAR(Heading().Channel_GetRequestedDuration(), k.blend, 1e-6f);
        }
        if (k.axis == 2)
        {
            // The camera's zoom scale is 2 / value; the step lands on a whole range unit.
            EXPECT_FLOAT_EQ(m_Camera->Camera_GetZoomScaleChannel(0).Channel_GetRequestedTarget(),
                            2.0f / k.value);
            EXPECT_NEAR(m_Camera->Camera_GetZoomScaleChannel(0).Channel_GetRequestedDuration(), k.blend,
                        1e-6f);
            EXPECT_EQ(nav->CameraNavigation_GetAxis(2).position % kOne, 0);
        }
        m_Events.Stop();
        DeleteNode(nav);
        m_Nav = nullptr;
    }
}

TEST_F(CameraNavigationTest, ZoomAndPitchStopAtTheirBounds)
{
    SGS_CameraNavigation* nav = Started(1, 1);
    ASSERT_NE(nav, nullptr);
    nav->CameraNavigation_SetZoom(100.0f, 1);
    EXPECT_NEAR(Value(2), 15.0f, 1e-4f);
    Send({Key(0x21)}); // Page Up at the maximum
    EXPECT_NEAR(Value(2), 15.0f, 1e-4f);
    for (int i = 0; i < 20; ++i) Send({Key(0x22)});
    EXPECT_NEAR(Value(2), 1.5f, 1e-4f);

    for (int i = 0; i < 4; ++i)
    {
        RightDrag(0.0f, 300.0f); // 45 degrees a drag
        EXPECT_LE(Value(1), 80.0f * kDeg + 1e-5f);
    }
    EXPECT_NEAR(Value(1), 80.0f * kDeg, 1e-5f);
    for (int i = 0; i < 4; ++i)
    {
        RightDrag(0.0f, -300.0f);
        EXPECT_GE(Value(1), 5.0f * kDeg - 1e-5f);
    }
    EXPECT_NEAR(Value(1), 5.0f * kDeg, 1e-5f);
    // The camera's pitch is the axis's value, downwards.
    EXPECT_NEAR(Pitch().Channel_GetRequestedTarget(), -5.0f * kDeg, 1e-5f);
}

TEST_F(CameraNavigationTest, MainMenuButtonsAndForcedZoomSteps)
{
    SGS_CameraNavigation* nav = Started(1, 1, 0);
    ASSERT_NE(nav, nullptr);
    const struct
    {
        MAT_Vector2 amount;
        int32_t axis;
        float value;
    } buttons[] = {{{0.0f, -20.0f}, 1, 7.0f * kDeg},
                   {{0.0f, 20.0f}, 1, 10.0f * kDeg},
                   {{-20.0f, 0.0f}, 0, 6.0f * kDeg},
                   {{20.0f, 0.0f}, 0, 0.0f}};
    for (const auto& b : buttons)
    {
        nav->CameraNavigation_Rotate(b.amount, 0);
        EXPECT_NEAR(Value(b.axis), b.value, 1e-5f);
    }
    // Blended over 0.2 units x the axis speed.
    EXPECT_NEAR(Heading().Channel_GetRequestedDuration(), 0.2f * 0.4f, 1e-6f);
    EXPECT_NEAR(Pitch().Channel_GetRequestedDuration(), 0.2f * 0.3f, 1e-6f);
    TakeEvents();
    // Without the input flag only a forced step zooms.
    nav->CameraNavigation_ZoomStep(1, 1.0f, 0, -kNone, kNone, 0);
    nav->CameraNavigation_SetZoom(3.0f, 0);
    EXPECT_FLOAT_EQ(Value(2), 3.525f);
    EXPECT_TRUE(TakeEvents().empty());
    nav->CameraNavigation_ZoomStep(1, 1.0f, 0, -kNone, kNone, 1);
    EXPECT_NEAR(Value(2), 1.8375f, 1e-5f);
    EXPECT_EQ(TakeEvents(), (Lines{"zoomed", "tutorial zoomed"}));
    // The main menu's reset takes yaw and pitch back to their bases.
    nav->CameraNavigation_Rotate({500.0f, 0.0f}, 1);
    nav->CameraNavigation_ResetAxes(1, 1, 0, 1);
    EXPECT_FLOAT_EQ(Value(0), 0.0f);
    EXPECT_FLOAT_EQ(Value(1), 10.0f * kDeg);
    EXPECT_NEAR(Value(2), 1.8375f, 1e-5f);
}

TEST_F(CameraNavigationTest, LockedDisabledAndTheDragRule)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->CameraNavigation_MayDragCamera(nullptr), 1);
    EXPECT_EQ(nav->CameraNavigation_MayDragCamera(m_Camera), 0); // not a visual
    nav->CameraNavigation_SetLocked(1);
    EXPECT_EQ(nav->CameraNavigation_MayDragCamera(nullptr), 0);
    RightDrag(500.0f, 0.0f);
    EXPECT_FLOAT_EQ(Value(0), 0.0f);
    nav->CameraNavigation_SetLocked(0);
    // Disabled: the axes are locked, so programmatic steps do not move the camera either.
    nav->CameraNavigation_SetEnabled(0);
    nav->CameraNavigation_Rotate({500.0f, 0.0f}, 1);
    Send({Key(0x22)});
    EXPECT_FLOAT_EQ(Value(0), 0.0f);
    EXPECT_FLOAT_EQ(Value(2), 3.525f);
    nav->CameraNavigation_SetEnabled(1);
    nav->CameraNavigation_Rotate({-500.0f, 0.0f}, 1);
    EXPECT_NEAR(Value(0), 150.0f * kDeg, 1e-4f);
}

TEST_F(CameraNavigationTest, AWheelOverAVisualThatTakesItZoomsNothing)
{
    m_Factory.Factory_RegisterClass<TST_WheelVisual>();
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    auto* visual = static_cast<TST_WheelVisual*>(
        m_Scene->Scene_CreateMember(u"TST_WheelVisual", u"wheel", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(visual, nullptr);
    visual->Member_SetFlags(visual->Member_GetFlags() | SGS_Member::MF_TOUCHABLE);
    // Under the pointer, as the controller's pick leaves it for its pointer scene.
    auto* controller =
        static_cast<SGS_SceneController*>(m_Factory.Node_Create(u"sgs_scenecontroller", u"controller", 0));
    ASSERT_NE(controller, nullptr);
    TST_GetSceneHost().sceneController = [controller] { return controller; };
    controller->SceneController_SetPointerScene(m_Scene);
    m_Scene->Scene_GetPick().m_Member.Reference_Assign(visual);
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, visual);
    ASSERT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), visual);
    TakeEvents();
    Send({Wheel(-120)});
    EXPECT_EQ(visual->m_Offered, std::vector<int32_t>{-120});
    EXPECT_FLOAT_EQ(Value(2), 3.525f);
    EXPECT_TRUE(TakeEvents().empty());
    // One that passes the wheel on leaves it to the camera.
    visual->m_Consume = 0;
    Send({Wheel(-120)});
    EXPECT_NEAR(Value(2), 1.8375f, 1e-5f);
    // With a wheel step and bound the zoom stops there.
    nav->CameraNavigation_SetWheelZoom(1, 0.5f, 1.7f);
    Send({Wheel(-120)});
    EXPECT_NEAR(Value(2), 1.7f, 1e-4f);
    TST_GetSceneHost().sceneController = nullptr;
    DeleteNode(controller);
}

TEST_F(CameraNavigationTest, ReleaseRestartsTheStopTimerAndStopDeletesBoth)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    // Timers the scene does not have are ignored.
    RightDrag(50.0f, 0.0f);
    nav->CameraNavigation_StopDragTimers();
    const MOS_StringT<24, 1> start(u"dragtimer_start"), stop(u"dragtimer_stop");
    m_Scene->Scene_StartTimer(start, 5.0f, new SGS_SceneTimer(), 1);
    m_Scene->Scene_StartTimer(stop, 5.0f, new SGS_SceneTimer(), 1);
    nav->CameraNavigation_SetDragStopDelay(0.75f);
    RightDrag(50.0f, 0.0f);
    EXPECT_EQ(m_Scene->Scene_FindTimer(start), nullptr);
    ASSERT_NE(m_Scene->Scene_FindTimer(stop), nullptr);
    EXPECT_FLOAT_EQ(m_Scene->Scene_FindTimer(stop)->SceneTimer_GetPeriod(), 0.75f);
    m_Scene->Scene_StartTimer(start, 5.0f, new SGS_SceneTimer(), 1);
    nav->CameraNavigation_StopDragTimers();
    EXPECT_EQ(m_Scene->Scene_FindTimer(start), nullptr);
    EXPECT_EQ(m_Scene->Scene_FindTimer(stop), nullptr);
}

TEST_F(CameraNavigationTest, ACameraDragIsTheScenesCameraActionFromItsFirstMoveToItsEnd)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    m_Events.WatchActions(m_Scene);
    const auto actions = [this]
    {
        std::vector<std::string> out;
        for (const std::string& e : m_Events.m_Events)
            if (e.rfind("action", 0) == 0) out.push_back(e);
        m_Events.m_Events.clear();
        return out;
    };
    using Lines = std::vector<std::string>;
    RightDrag(50.0f, 0.0f);
    EXPECT_EQ(actions(), (Lines{"action 1", "action 0"}));
    // Held: raised once for all its moves; the release ends it.
    RightDrag(50.0f, 0.0f, false);
    Send({At(OS_InputMessage::MT_MOUSEMOVE, 180.0f, 100.0f),
          At(OS_InputMessage::MT_MOUSEMOVE, 190.0f, 100.0f)});
    EXPECT_EQ(actions(), (Lines{"action 1"}));
    Send({At(OS_InputMessage::MT_MOUSERBUTTONUP, 190.0f, 100.0f)});
    EXPECT_EQ(actions(), (Lines{"action 0"}));
    // A left drag and a drag that may not move the camera are none; a stop ends a running one.
    Send({At(OS_InputMessage::MT_MOUSELBUTTONDOWN, 100.0f, 100.0f),
          At(OS_InputMessage::MT_MOUSEMOVE, 150.0f, 100.0f),
          At(OS_InputMessage::MT_MOUSELBUTTONUP, 150.0f, 100.0f)});
    nav->CameraNavigation_SetLocked(1);
    RightDrag(50.0f, 0.0f);
    EXPECT_TRUE(actions().empty());
    nav->CameraNavigation_SetLocked(0);
    RightDrag(50.0f, 0.0f, false);
    nav->CameraNavigation_Stop();
    EXPECT_EQ(actions(), (Lines{"action 1", "action 0"}));
    Send({At(OS_InputMessage::MT_MOUSERBUTTONUP, 150.0f, 100.0f)});
    EXPECT_TRUE(actions().empty());
}

TEST_F(CameraNavigationTest, AutoRotationByArrowKeysAndBySpeed)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    // Without the switch the arrows start nothing.
    Send({Key(0x25)});
    EXPECT_EQ(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_AUTO_ROTATING, 0u);
    m_AutoRotate = 1;
    Send({Key(0x25), Key(0x25)});
    EXPECT_NE(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_AUTO_ROTATING, 0u);
    EXPECT_EQ(nav->CameraNavigation_GetAutoRotationSteps(), -2);
    Send({Key(0x27), Key(0x27), Key(0x27)});
    EXPECT_EQ(nav->CameraNavigation_GetAutoRotationSteps(), 1);
    // One step up: each tick turns the yaw by 0.0005 range units (a positive count subtracts).
    int32_t before = nav->CameraNavigation_GetAxis(0).position;
    Step(1);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position - before, -int32_t(0.0005f * kOne));
    Send({Key(0x26)});
    EXPECT_EQ(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_AUTO_ROTATING, 0u);
    before = nav->CameraNavigation_GetAxis(0).position;
    Step(2);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position, before);

    // The applet's own rotation needs no switch; speed 0 ends it.
    m_AutoRotate = 0;
    nav->CameraNavigation_SetAutoRotation(0.002f, 0.0f);
    before = nav->CameraNavigation_GetAxis(0).position;
    Step(3);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position - before, -3 * int32_t(0.002f * kOne));
    nav->CameraNavigation_SetAutoRotation(0.0f, 0.0f);
    before = nav->CameraNavigation_GetAxis(0).position;
    Step(2);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position, before);
}

TEST_F(CameraNavigationTest, RowsAreReadSavedAndSwitched)
{
    SGS_CameraNavigation* nav = MakeNavigation();
    ASSERT_NE(nav, nullptr);
    DAB_String* own = static_cast<DAB_String*>(nav->Node_GetChild(MOS_StringTemp(u"navchannel"), 0));
    ASSERT_NE(own, nullptr);
    own->String_SetValue(MOS_StringTemp(u"0.5,32767,0.25,0.5,-3,3"), 0);
    own->String_SetValue(MOS_StringTemp(u"0.2,100"), 1); // fields the scan does not reach keep the defaults
    own->String_SetValue(MOS_StringTemp(u"9,-32767,9,9,9,9"), 2);
    // Saving before the start writes nothing.
    nav->CameraNavigation_SaveChannel();
    EXPECT_EQ(Row(own, 0), u"0.5,32767,0.25,0.5,-3,3");
    nav->CameraNavigation_Start(m_Camera);
    nav->CameraNavigation_SetInputs(1, 0, 1, 0);
    m_Nav = nav;
    const SGS_NavChannel& yaw = nav->CameraNavigation_GetAxis(0);
    EXPECT_FLOAT_EQ(yaw.base, 0.5f);
    EXPECT_EQ(yaw.position, 32767);
    EXPECT_FLOAT_EQ(yaw.step, 0.25f);
    EXPECT_FLOAT_EQ(yaw.maximum, 3.0f);
    const SGS_NavChannel& pitch = nav->CameraNavigation_GetAxis(1);
    EXPECT_FLOAT_EQ(pitch.base, 0.2f);
    EXPECT_EQ(pitch.position, 100);
    EXPECT_FLOAT_EQ(pitch.step, 15.0f * kDeg);
    // The zoom row keeps only its position.
    const SGS_NavChannel& zoom = nav->CameraNavigation_GetAxis(2);
    EXPECT_EQ(zoom.position, -32767);
    EXPECT_FLOAT_EQ(zoom.base, 0.3f);
    EXPECT_FLOAT_EQ(zoom.step, 0.1f);
    EXPECT_FLOAT_EQ(zoom.speed, 0.3f);
    EXPECT_FLOAT_EQ(zoom.minimum, 0.12f);
    EXPECT_FLOAT_EQ(zoom.maximum, 1.0f);

    // The configuration save writes the three rows; a new navigation on the same node starts there.
    nav->CameraNavigation_Rotate({-100.0f, 0.0f}, 1);
    m_ConfigSaved.Event_Fire();
    const std::u16string saved0 = Row(own, 0);
    EXPECT_EQ(saved0, Text(yaw.NavChannel_ToText()));
    EXPECT_EQ(Row(own, 1), Text(pitch.NavChannel_ToText()));
    EXPECT_EQ(Row(own, 2), Text(zoom.NavChannel_ToText()));

    // Another node: the old rows saved, the new ones loaded and applied at once.
    auto* other =
        static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"globalcameranavigation", 0));
    other->Value_SetCount(3);
    other->String_SetValue(MOS_StringTemp(u"0,-32767,0.5235988,0.4,-6283.185,6283.185"), 0);
    nav->CameraNavigation_Rotate({-100.0f, 0.0f}, 1);
    const int32_t turned = yaw.position;
    nav->CameraNavigation_SetChannel(other);
    EXPECT_EQ(nav->CameraNavigation_GetChannel(), other);
    EXPECT_NE(Row(own, 0), saved0); // the second turn was saved
    EXPECT_NE(turned, yaw.position);
    EXPECT_EQ(yaw.position, -32767);
    EXPECT_NEAR(Heading().Channel_GetRequestedTarget(), -30.0f * kDeg, 1e-4f);
    EXPECT_EQ(Heading().Channel_GetRequestedDuration(), 0.0f);
    // None: back to the own rows.
    nav->CameraNavigation_SetChannel(nullptr);
    EXPECT_EQ(nav->CameraNavigation_GetChannel(), own);
    EXPECT_FALSE(Row(other, 1).empty()); // saved before the switch back
    EXPECT_EQ(yaw.position, turned);

    // The applet's stop saves too; a new navigation on the node starts from the saved rows.
    nav->CameraNavigation_Rotate({50.0f, 0.0f}, 1);
    const int32_t last = yaw.position;
    nav->CameraNavigation_Stop();
    auto* second = m_Scene->CreateMember<SGS_CameraNavigation>(u"second", nullptr, 0);
    ASSERT_NE(second, nullptr);
    second->CameraNavigation_Start(m_Camera);
    second->CameraNavigation_SetChannel(own);
    EXPECT_EQ(second->CameraNavigation_GetAxis(0).position, last);
    EXPECT_EQ(second->CameraNavigation_GetAxis(2).position, zoom.position);
    EXPECT_NEAR(Heading().Channel_GetRequestedTarget(),
                second->CameraNavigation_GetAxis(0).NavChannel_GetValue(), 1e-5f);
    second->CameraNavigation_ConfigureChannel(own, 0, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f);
    EXPECT_EQ(second->CameraNavigation_GetAxis(0).position, last);
    second->CameraNavigation_ConfigureChannel(nullptr, 1, 0.25f, 0.5f, 0.1f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(second->CameraNavigation_GetAxis(1).base, 0.25f);
    EXPECT_FLOAT_EQ(second->CameraNavigation_GetAxis(1).maximum, 2.0f);
    DeleteNode(other);
}

TEST_F(CameraNavigationTest, NoRowsNodeMeansDefaultsAndNothingSaved)
{
    SGS_CameraNavigation* nav = MakeNavigation();
    ASSERT_NE(nav, nullptr);
    DeleteNode(nav->Node_GetChild(MOS_StringTemp(u"navchannel"), 0));
    nav->CameraNavigation_Start(m_Camera);
    EXPECT_EQ(nav->CameraNavigation_GetChannel(), nullptr);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetAxis(2).NavChannel_GetRawValue(), 3.525f);
    nav->CameraNavigation_SaveChannel();
    nav->CameraNavigation_SetChannel(nullptr); // still none: nothing happens
    EXPECT_EQ(nav->CameraNavigation_GetChannel(), nullptr);
    nav->CameraNavigation_Stop();
}

TEST_F(CameraNavigationTest, HostileRowsFallBackToTheDefaults)
{
    const std::string big(10240, '7');
    const std::u16string bigRow(big.begin(), big.end());
    const std::u16string rows[] = {u"nan,1,1,1,1,1", u"1e39,1,1,1,1,1",        u"1,2",
                                   bigRow,           u"1,99999999999,1,1,1,1", u"1,5,0,1,1,1"};
    for (const std::u16string& row : rows)
    {
        SCOPED_TRACE(std::string(row.begin(), row.begin() + std::min<size_t>(row.size(), 24)));
        SGS_CameraNavigation* nav = MakeNavigation();
        ASSERT_NE(nav, nullptr);
        auto* own = static_cast<DAB_String*>(nav->Node_GetChild(MOS_StringTemp(u"navchannel"), 0));
        for (int32_t i = 0; i < 3; ++i) own->String_SetValue(MOS_StringTemp(row.c_str()), i);
        nav->CameraNavigation_Start(m_Camera);
        for (int32_t i = 0; i < 3; ++i)
        {
            const SGS_NavChannel& axis = nav->CameraNavigation_GetAxis(i);
            EXPECT_TRUE(std::isfinite(axis.NavChannel_GetRawValue())) << i;
            EXPECT_NE(axis.step, 0.0f) << i;
        }
        Step(1);
        m_Events.Stop();
        DeleteNode(nav);
    }
}

TEST_F(CameraNavigationTest, FlatCameraTurnsAndZoomsThroughTheFrame)
{
    m_Camera->Camera_SetFlags(m_Camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetResetTargetZoom(), 0.0f);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetPinchReferenceZoom(), 0.0f);
    nav->CameraNavigation_SetFlatZoomRange(0.02f, 1.125f, 0.01f, 0.5f, 1);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetFrameZoom(), 0.02f);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetFrameScale().x, 0.02f);
    const struct
    {
        int32_t type;
        float amount, angle;
    } turns[] = {{1, 1.0f, 1.0f}, {2, 0.5f, 1.5f}, {3, 2.0f, -0.5f}, {0, 9.0f, 0.02f}, {4, 7.0f, 0.02f}};
    for (const auto& t : turns)
    {
        SCOPED_TRACE(t.type);
        nav->CameraNavigation_TurnFrame(t.amount, t.type);
        EXPECT_NEAR(nav->CameraNavigation_GetFrameAngle(), t.angle, 1e-6f);
        EXPECT_NEAR(m_Camera->Camera_GetFrameAngle().angle, t.angle, 1e-6f);
    }
    // An angle within 2^-20 of the camera's clears only the change request.
    m_Camera->Camera_SetFlags(m_Camera->Camera_GetFlags() | SGS_Camera::CF_CHANGE_REQUESTED |
                              SGS_Camera::CF_SETTLE);
    nav->CameraNavigation_TurnFrame(0.02f + 4e-7f, 1);
    EXPECT_EQ(m_Camera->Camera_GetFlags() & SGS_Camera::CF_CHANGE_REQUESTED, 0u);
    EXPECT_NE(m_Camera->Camera_GetFlags() & SGS_Camera::CF_SETTLE, 0u);
    // Zoom steps hand their amount over, clamped into the flat range; the pitch does nothing.
    nav->CameraNavigation_ZoomStep(1, 1.0f, 0, -kNone, kNone, 1);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetFrameScale().x, 0.5f);
    nav->CameraNavigation_ZoomStep(0, 0.001f, 0, -kNone, kNone, 1);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetFrameScale().x, 0.01f);
    // Rotation steps the flat angle; the rows are never written.
    nav->CameraNavigation_Rotate({-10.0f, 0.0f}, 1);
    EXPECT_NEAR(nav->CameraNavigation_GetFrameAngle(), 0.02f + 0.1f, 1e-6f);
    DAB_String* own = nav->CameraNavigation_GetChannel();
    ASSERT_NE(own, nullptr);
    m_ConfigSaved.Event_Fire();
    EXPECT_TRUE(Row(own, 0).empty());
}

TEST_F(CameraNavigationTest, VideoModeIsKept)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    nav->CameraNavigation_SetVideoMode(1, 0.25f, 4.0f);
    float a = 0.0f, b = 0.0f;
    EXPECT_EQ(nav->CameraNavigation_GetVideoMode(&a, &b), 1);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 4.0f);
}

// Inputs set again keep the connections the navigation has (a handler is connected to an event once):
// its wheel handler keeps its place before a listener connected since, and a firing under way, in
// which the listener sets the inputs again before the navigation's turn (as the room's settings are
// applied again when its scene takes the focus), still calls it; without input it is gone.
TEST_F(CameraNavigationTest, InputsSetAgainKeepTheirConnections)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    const Lines zoom = {"zoomed", "tutorial zoomed"};
    TakeEvents();
    nav->CameraNavigation_SetInputs(1, 0, 1, 0);
    nav->CameraNavigation_SetInputs(1, 0, 1, 0);
    Send({Wheel(120)});
    EXPECT_EQ(TakeEvents(), zoom);
    EXPECT_EQ(m_Scene->MouseWheeled.Event_GetHandlerCount(), 1);

    TST_WheelListener listener;
    listener.m_Log = &m_Events.m_Events;
    listener.Listen(m_Scene);
    Send({Wheel(120)});
    EXPECT_EQ(TakeEvents(), (Lines{"zoomed", "tutorial zoomed", "listener"}));
    nav->CameraNavigation_SetInputs(1, 0, 1, 0);
    Send({Wheel(120)});
    EXPECT_EQ(TakeEvents(), (Lines{"zoomed", "tutorial zoomed", "listener"}));

    // Without input it is gone; with input again it comes after the listener.
    nav->CameraNavigation_SetInputs(1, 0, 0, 0);
    Send({Wheel(120)});
    EXPECT_EQ(TakeEvents(), (Lines{"listener"}));
    EXPECT_EQ(m_Scene->MouseWheeled.Event_GetHandlerCount(), 1);
    nav->CameraNavigation_SetInputs(1, 0, 1, 0);
    Send({Wheel(120)});
    EXPECT_EQ(TakeEvents(), (Lines{"listener", "zoomed", "tutorial zoomed"}));

    // Set again by the listener while the wheel is fired, before the navigation's turn: the
    // navigation still zooms in that firing.
    bool once = true;
    listener.m_Action = [&]
    {
        if (std::exchange(once, false)) nav->CameraNavigation_SetInputs(1, 0, 1, 0);
    };
    Send({Wheel(120)});
    EXPECT_EQ(TakeEvents(), (Lines{"listener", "zoomed", "tutorial zoomed"}));
    listener.m_Handler.Handler_DisconnectAll();
}
