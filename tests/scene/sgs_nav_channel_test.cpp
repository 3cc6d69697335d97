// The camera-navigation channels: their operations on a scene's camera, their stored rows and the
// frame-mode road through the navigation.
#include "camera_world.h"
#include "scene/ady_body.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_nav_channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float kNavPi = 3.14159265f;

class NavChannelTest : public CameraWorld
{
protected:
    // The switch value must be in place before the class reads it, since reading is what applies
    // it. The test of ignored rows looks for a log line and depends on this. The step lets the
    // camera run once before a test touches it.
    void SetUp() override
    {
        CameraWorld::SetUp();
        m_Switches.m_Values["-SGS_CameraNavigation"] = "e,w";
        SGS_CameraNavigation::GetStaticClass()->Class_ReadLogSwitch();
        Step(1);
    }
    bool LogHas(const std::string& text) const
    {
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The requested target is available as soon as an operation has been applied, so tests can
    // check it without stepping the scene until the camera arrives.
    float OrbitTarget(int32_t channel)
    {
        return m_Camera->Body_GetDynamics()->Body_GetChannel(channel).Channel_GetRequestedTarget();
    }
    // The three values are the rows for heading, pitch and zoom: a channel loads the row whose
    // index is its kind. The nodes are remembered here, and each test that makes rows ends with
    // TearDownRows.
    DAB_String* MakeRows()
    {
        auto* node = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"navchannel", 0));
        node->Value_SetCount(3);
        m_Rows.push_back(node);
        return node;
    }
    void TearDownRows()
    {
        for (DAB_String* node : m_Rows) DeleteNode(node);
        m_Rows.clear();
    }

    std::vector<DAB_String*> m_Rows;
};
} // namespace

// Positions are whole numbers in which kOneStep, 32767, is one step, and the value is base +
// position / kOneStep x step. Adding a single step snaps to a whole one: 16054 is 0.49 steps, so
// +1 gives 1.49 and snaps to 1, while 16712 is 0.51 and goes to 2. Heading wraps around at pi,
// while pitch is limited and the position is pulled back with it: 3 steps of 0.25 stop at 0.5,
// which is 2 steps.
TEST_F(NavChannelTest, ApplyMovesThePositionAndTheCamera)
{
    const float none = SGS_NavChannel::kNoLimit;
    const int32_t one = SGS_NavChannel::kOneStep;
    const struct
    {
        const char* name;
        int32_t kind;
        float step, minimum, maximum;
        int32_t start;
        int32_t operation;
        // Lower and upper are limits for this one call. An infinite-style kNoLimit leaves the
        // channel's own limit in force, and a tighter number replaces it.
        float amount, lower, upper;
        int32_t position; // expected
        float value;
    } cases[] = {
        {"a little under half a step, +1, snaps to one", 0, 0.25f, -none, none, 16054, 2, 1.0f, -none, none, one,
         0.25f},
        {"a little over half a step, +1, snaps to two", 0, 0.25f, -none, none, 16712, 2, 1.0f, -none, none, 2 * one,
         0.5f},
        {"+1.5 steps does not snap", 0, 0.25f, -none, none, 0, 2, 1.5f, -none, none, 49150, 0.375f},
        {"-2 steps", 0, 0.25f, -none, none, 0, 3, 2.0f, -none, none, -2 * one, -0.5f},
        {"set", 0, 0.25f, -none, none, 5, 1, 3.0f, -none, none, 3 * one, 0.75f},
        {"reset", 0, 0.25f, -none, none, 7 * one, 0, 2.0f, -none, none, 0, 0.0f},
        {"keep", 0, 0.25f, -none, none, one, 4, 1.0f, -none, none, one, 0.25f},
        {"pi + 0.1 wraps to -pi + 0.1", 0, 1.0f, -none, none, 0, 1, kNavPi + 0.1f, -none, none,
         int32_t((-kNavPi + 0.1f) * float(one)), -kNavPi + 0.1f},
        {"above the maximum", 1, 0.25f, -0.5f, 0.5f, 0, 1, 3.0f, -none, none, 2 * one, 0.5f},
        {"below the minimum", 1, 0.25f, -0.5f, 0.5f, 0, 1, -3.0f, -none, none, -2 * one, -0.5f},
        {"upper override", 1, 0.25f, -0.5f, 0.5f, 0, 1, 3.0f, -none, 0.25f, one, 0.25f},
        {"lower override", 1, 0.25f, -0.5f, 0.5f, 0, 1, -3.0f, -0.25f, none, -one, -0.25f},
        {"no limits at all", 1, 0.25f, -none, none, 0, 1, 3.0f, -none, none, 3 * one, 0.75f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        SGS_NavChannel channel;
        channel.NavChannel_Load(nullptr, k.kind, 0.0f, k.step, 0.5f, k.minimum, k.maximum);
        // The start is written after the load, so the operation begins from the row's position and
        // not from the one the load left.
        channel.position = k.start;
        channel.NavChannel_Apply(k.operation, m_Camera, k.amount, 0, k.lower, k.upper);
        // The position is computed through floats and cut to a whole number, so it may be off by a
        // unit or two, far less than a visible amount.
        EXPECT_NEAR(double(channel.position), double(k.position), 2.0);
        EXPECT_NEAR(channel.NavChannel_GetValue(), k.value, 1e-4f);
        // Heading goes to the orbit's heading, pitch negated to its pitch.
        if (k.kind == 0)
        {
            EXPECT_NEAR(OrbitTarget(ADY_Body::CH_ORBIT_ANGLES + 2), k.value, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(OrbitTarget(ADY_Body::CH_ORBIT_ANGLES), -k.value, 1e-4f);
        }
    }
    // Operations on a channel count as user activity and stamp it with the current scene time.
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetLastUserActivity(), m_Scene->Scene_GetTime());
}

TEST_F(NavChannelTest, ZoomDurationsAndLocks)
{
    // The zoom channel: value 0.3 + steps * 0.1, zoom factor 2 / value.
    SGS_NavChannel zoom;
    // Step and speed lose their sign on loading. With no stored row the base stays at the 1.0
    // given here, so the rows below run through 0.8, 0.9, 0.7, 1.0 and 0.5, which are the zoom
    // factors 2.5, 2.22, 2.86, 2 and 4.
    zoom.NavChannel_Load(nullptr, SGS_NavChannel::KIND_ZOOM, 1.0f, -0.1f, -0.3f, 0.12f, 1.0f);
    EXPECT_FLOAT_EQ(zoom.step, 0.1f);
    EXPECT_FLOAT_EQ(zoom.speed, 0.3f);
    const struct
    {
        int32_t operation;
        float amount;
        int32_t immediate;
        // The expected duration is the amount times the speed of 0.3: two steps take 0.6 seconds
        // and five take 1.5. The immediate flag and a reset skip the movement.
        float duration;
    } cases[] = {
        {3, 2.0f, 0, 0.6f}, // amount x speed
        {2, 1.0f, 1, 0.0f}, // immediate
        {3, 2.0f, 0, 0.6f},
        {0, 1.0f, 0, 0.0f}, // reset
        {3, 5.0f, 0, 1.5f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.operation) + " " + std::to_string(k.amount));
        zoom.NavChannel_Apply(k.operation, m_Camera, k.amount, k.immediate, -SGS_NavChannel::kNoLimit,
                              SGS_NavChannel::kNoLimit);
        const float target = zoom.NavChannel_GetValue();
        Step(1);
        if (k.duration == 0.0f)
        {
            EXPECT_NEAR(m_Camera->Camera_GetZoom().x, target, 1e-4f);
            EXPECT_FLOAT_EQ(m_Camera->Camera_GetZoom().z, m_Camera->Camera_GetZoom().x);
            continue;
        }
        // After a single step the camera must still be on its way. Without this a jump would pass
        // the check at the end of the duration too.
        EXPECT_GT(std::fabs(m_Camera->Camera_GetZoom().x - target), 1e-3f);
        // The scene runs 30 steps a second. The extra step makes up for the fraction lost in the
        // conversion to a whole number.
        Step(int(k.duration * 30.0f) + 1);
        EXPECT_NEAR(m_Camera->Camera_GetZoom().x, target, 1e-4f);
    }

    // A locked channel ignores every operation and zoom.
    zoom.flags = SGS_NavChannel::FLAG_LOCKED_2;
    const int32_t held = zoom.position;
    const float zoomHeld = m_Camera->Camera_GetZoom().x;
    // The loop covers each operation number used in these tests, including reset, and the direct
    // zoom below it has to respect the lock as well.
    for (int32_t operation = 0; operation <= 5; ++operation)
        zoom.NavChannel_Apply(operation, m_Camera, 3.0f, 1, -SGS_NavChannel::kNoLimit, SGS_NavChannel::kNoLimit);
    zoom.NavChannel_SetZoom(m_Camera, 10.0f);
    Step(1);
    EXPECT_EQ(zoom.position, held);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetZoom().x, zoomHeld);
    // And without a camera nothing happens either.
    zoom.flags = 0;
    // The lock is lifted first, so it is the missing camera that stops the operation. The position
    // must stay too, or the channel and the camera would disagree later.
    zoom.NavChannel_Apply(1, nullptr, 3.0f, 1, -SGS_NavChannel::kNoLimit, SGS_NavChannel::kNoLimit);
    EXPECT_EQ(zoom.position, held);
}

TEST_F(NavChannelTest, RowsRoundTripAndTheZoomRowIsFixed)
{
    DAB_String* rows = MakeRows();
    SGS_NavChannel heading;
    heading.NavChannel_Load(nullptr, 0, 0.25f, 0.5f, 0.3f, -1.5f, 2.0f);
    heading.position = -12345;
    // The fields are base, position, step, speed, minimum and maximum. This order is what stored
    // rows rely on.
    EXPECT_EQ(Narrow(heading.NavChannel_ToText()), "0.25,-12345,0.5,0.3,-1.5,2.0");
    rows->String_SetValue(heading.NavChannel_ToText(), 0);
    SGS_NavChannel read;
    // The arguments are all 9, so a field that was not taken from the row would stand out in the
    // text.
    read.NavChannel_Load(rows, 0, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(Narrow(read.NavChannel_ToText()), "0.25,-12345,0.5,0.3,-1.5,2.0");

    // A stored zoom row keeps only its position; the rest takes the fixed zoom values.
    rows->String_SetValue(u"0.5,98301,0.2,0.7,0.5,3.0", 2);
    SGS_NavChannel zoom;
    zoom.NavChannel_Load(rows, SGS_NavChannel::KIND_ZOOM, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(Narrow(zoom.NavChannel_ToText()), "0.3,98301,0.1,0.3,0.12,1.0");
    // The zoom factor is 2 / value, which turns the limits around: the largest value, 1.0, gives
    // the smallest factor, 2, and the smallest, 0.12, gives 16.67.
    EXPECT_FLOAT_EQ(zoom.NavChannel_GetMinimum(), 2.0f);
    // Its zoom factor stays between 2 and 16.67.
    zoom.NavChannel_SetZoom(m_Camera, 100.0f);
    EXPECT_NEAR(zoom.NavChannel_GetValue(), 16.6667f, 1e-3f);
    Step(1);
    EXPECT_NEAR(m_Camera->Camera_GetZoom().x, 16.6667f, 1e-3f);
    zoom.NavChannel_SetZoom(m_Camera, 0.5f);
    EXPECT_NEAR(zoom.NavChannel_GetValue(), 2.0f, 1e-4f);
    zoom.NavChannel_SetZoom(m_Camera, 4.0f);
    EXPECT_NEAR(zoom.NavChannel_GetValue(), 4.0f, 1e-3f);
    // Without a stored row the zoom channel keeps its arguments.
    SGS_NavChannel plain;
    plain.NavChannel_Load(nullptr, SGS_NavChannel::KIND_ZOOM, 0.5f, 0.2f, 0.4f, 0.25f, 2.0f);
    EXPECT_EQ(Narrow(plain.NavChannel_ToText()), "0.5,0,0.2,0.4,0.25,2.0");

    // A row that matches only partly keeps the given values for the rest.
    rows->String_SetValue(u"0.75,3", 1);
    SGS_NavChannel pitch;
    // The row holds just base and position, so the remaining four fields come from the arguments.
    pitch.NavChannel_Load(rows, 1, 0.0f, 0.1f, 0.2f, -1.0f, 1.0f);
    EXPECT_EQ(Narrow(pitch.NavChannel_ToText()), "0.75,3,0.1,0.2,-1.0,1.0");
    TearDownRows();
}

TEST_F(NavChannelTest, HostileStoredRowsAreIgnored)
{
    DAB_String* rows = MakeRows();
    // One bad field discards the whole row, including its usable position of 5. In the last row
    // each number is fine alone, but 2147483647 is about 65538 steps, and that times 1e38 is too
    // large for a float.
    const char16_t* hostile[] = {
        u"1.0,5,0,0.3,0,1",          // step 0: positions would be divided by it
        u"nan,5,0.1,0.3,0,1",
        u"1.0,5,inf,0.3,0,1",
        u"1.0,5,0.1,0.3,-1e39,1",    // beyond float
        u"1.0,5,0.1,0.3,0,nan",
        u"1e38,2147483647,1e38,0.3,0,1", // a value beyond float
    };
    for (const char16_t* text : hostile)
    {
        SCOPED_TRACE(Narrow(MOS_StringT<24, 1>(text)));
        // The message is the same for each row, so a line left from the row before would satisfy
        // the check.
        m_Log.m_Lines.clear();
        rows->String_SetValue(text, 1);
        SGS_NavChannel channel;
        channel.NavChannel_Load(rows, 1, 0.5f, -0.25f, 0.3f, -1.0f, 1.0f);
        // What remains are the arguments with position 0, and the step -0.25 has lost its sign
        // here too.
        EXPECT_EQ(Narrow(channel.NavChannel_ToText()), "0.5,0,0.25,0.3,-1.0,1.0");
        EXPECT_TRUE(LogHas("stored channel 1 ignored"));
        // The kept values still work.
        channel.NavChannel_Apply(2, m_Camera, 1.0f, 1, -SGS_NavChannel::kNoLimit, SGS_NavChannel::kNoLimit);
        // One step on the kept values gives 0.5 + 0.25 = 0.75, which lies within the limits of -1
        // and 1.
        EXPECT_FLOAT_EQ(channel.NavChannel_GetValue(), 0.75f);
    }
    TearDownRows();
}

TEST_F(NavChannelTest, FrameModeGoesThroughTheNavigation)
{
    auto* navigation = m_Scene->CreateMember<SGS_CameraNavigation>(u"navigation", nullptr, 0);
    ASSERT_NE(navigation, nullptr);
    // This links both ways: the camera must know its navigation, because the channels reach the
    // frame through the camera they are given.
    navigation->CameraNavigation_SetCamera(m_Camera);
    EXPECT_EQ(m_Camera->Camera_GetNavigation(), navigation);
    navigation->CameraNavigation_SetFrameZoomLimits(0.5f, 2.0f);
    navigation->CameraNavigation_SetDefaultFrameAngle(0.0f);
    // The flag is added to those already set. With it on, the same Apply calls act on the frame
    // and no longer on the orbit.
    m_Camera->Camera_SetFlags(m_Camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);

    SGS_NavChannel heading, pitch, zoom;
    heading.NavChannel_Load(nullptr, 0, 0.0f, 0.1f, 0.3f, -1.0f, 1.0f);
    pitch.NavChannel_Load(nullptr, 1, 0.0f, 0.1f, 0.3f, -1.0f, 1.0f);
    zoom.NavChannel_Load(nullptr, 2, 0.3f, 0.1f, 0.3f, 0.12f, 1.0f);
    const float none = SGS_NavChannel::kNoLimit;

    // Heading turns the frame: set, add, subtract, reset; wrapped into [-pi, pi).
    const struct
    {
        int32_t operation;
        // Amounts are radians here, not steps, and the channel's limits of -1 and 1 do not apply.
        // From 0.5, adding 3 gives 3.5, which wraps to -2.78; subtracting 10 gives -12.78, which
        // wraps to -0.22. Each turn starts from the result of the one before, so their order
        // matters.
        float amount, angle;
    } turns[] = {{1, 0.5f, 0.5f}, {2, 3.0f, 3.5f - 2 * kNavPi}, {3, 10.0f, std::remainder(-6.5f, 2 * kNavPi)},
                 {5, 1.0f, 0.0f}};
    for (const auto& k : turns)
    {
        SCOPED_TRACE(std::to_string(k.operation) + " " + std::to_string(k.amount));
        heading.NavChannel_Apply(k.operation, m_Camera, k.amount, 0, -none, none);
        EXPECT_NEAR(m_Camera->Camera_GetFrameAngle().angle, k.angle, 1e-4f);
        EXPECT_NE(m_Camera->Camera_GetFlags() & SGS_Camera::CF_CHANGE_REQUESTED, 0u);
        // The update turns the request into this tick's change.
        Step(1);
        EXPECT_EQ(m_Camera->Camera_GetFlags() & SGS_Camera::CF_CHANGE_REQUESTED, 0u);
        EXPECT_NE(m_Camera->Camera_GetFlags() & SGS_Camera::CF_CHANGED, 0u);
        // The change is visible for exactly one tick. Code that reacts to it has to look in each
        // update, or it will miss the turn.
        Step(1);
        EXPECT_EQ(m_Camera->Camera_GetFlags() & SGS_Camera::CF_CHANGED, 0u);
    }
    // The angle is kept by the navigation, so the channel's own position stays unused and is still
    // valid for the orbit when frame mode ends.
    EXPECT_EQ(heading.position, 0);
    // The same angle again requests nothing.
    heading.NavChannel_Apply(1, m_Camera, 0.0f, 0, -none, none);
    EXPECT_EQ(m_Camera->Camera_GetFlags() & SGS_Camera::CF_CHANGE_REQUESTED, 0u);
    EXPECT_EQ(m_Camera->Camera_GetFrameAngle().isZero, 1);

    // Zoom is clamped into the frame-zoom limits; pitch does nothing.
    const struct
    {
        float zoom, kept;
    } zooms[] = {{0.1f, 0.5f}, {1.5f, 1.5f}, {7.0f, 2.0f}};
    for (const auto& k : zooms)
    {
        // The amount is taken as the zoom itself, without the 2 / value conversion of the orbit
        // zoom. The limits come from the navigation, so 0.1 becomes 0.5 and 7 becomes 2.
        zoom.NavChannel_Apply(1, m_Camera, k.zoom, 0, -none, none);
        EXPECT_FLOAT_EQ(m_Camera->Camera_GetFrameScale().x, k.kept);
    }
    // The direct zoom takes the same road, and the navigation reports the value that was set.
    zoom.NavChannel_SetZoom(m_Camera, 1.25f);
    EXPECT_FLOAT_EQ(navigation->CameraNavigation_GetFrameZoom(), 1.25f);
    pitch.NavChannel_Apply(1, m_Camera, 0.5f, 0, -none, none);
    EXPECT_EQ(pitch.position, 0);
    EXPECT_EQ(zoom.position, 0);
}
