/*
 * Turns a body's world placement, several zoom channels and the scene's screen position into a
 * camera system and a projection, then reports what moved. Camera_Update drives it: it saves the
 * last results, advances the channels, corrects the screen position or solves the frame placement,
 * rebuilds the projection and compares it with what was saved. The setters mostly store targets
 * that show at the next update, while the focus and orbit calls steer the body's dynamics. Change
 * ticks, counted in scene steps, are shared by the change events and by Camera_ChangedWithin.
 */
#include "scene/sgs_camera.h"

#include "platform/os_windows.h"
#include "render/material/dob_screen.h"
#include "scene/ady_body.h"
#include "scene/sgs_lanes.h"
#include "scene/sgs_scene.h"

#include <bit>
#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(SGS_Camera, "SGS_Camera", SGS_Body)

namespace
{
constexpr float kCameraNear = 9.5367431640625e-7f; // 2^-20
// Used for both angles outside frame mode, where the zoom factors and not m_FieldOfView set how
// much is seen.
constexpr float kCameraWideAngle = 2.0943952f;     // 120 degrees

// A difference of exactly the limit counts as near. NaN on either side makes the test false, so it
// counts as a change.
bool CameraNear(float a, float b)
{
    return std::fabs(a - b) <= kCameraNear;
}

bool CameraNearVector(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return CameraNear(a.x, b.x) && CameraNear(a.y, b.y) && CameraNear(a.z, b.z);
}

const DOB_Canvas* CameraMainCanvas()
{
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    return screen ? screen->Screen_GetMainCanvas() : nullptr;
}

// The main window's size in pixels: the main canvas, else the screen; 0 when unknown.
MAT_Vector2 CameraWindowSize()
{
    if (const DOB_Canvas* canvas = CameraMainCanvas())
    {
        // A rectangle without area falls through to the screen's size.
        const PIG_Rectangle& rect = canvas->Canvas_GetRect(0);
        if (rect.right > rect.left && rect.bottom > rect.top)
            return {float(rect.right - rect.left), float(rect.bottom - rect.top)};
    }
    if (const DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
        return {float(screen->Screen_GetSize().x), float(screen->Screen_GetSize().y)};
    // Callers test the width and height before dividing by them.
    return {0.0f, 0.0f};
}

// The camera's beat rate: 30 on machines of power class 0 or less, else 60; taken once.
int32_t CameraFrameRate()
{
    static const int32_t rate = [] {
        // Without an OS instance at the first call the rate is 30, and it stays so for the rest of
        // the run.
        OS_Windows* os = OS_GetInstance();
        return os && os->OS_GetMachinePowerClass() > 0 ? 60 : 30;
    }();
    return rate;
}
} // namespace

SGS_Camera::SGS_Camera()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_ViewTransformation.Transformation_Reset();
    // Seeds the previous values from the reset transformation, so they are defined before the
    // first update.
    m_PreviousCamera = m_ViewTransformation.Transformation_GetCameraCoordinateSystem();
    m_PreviousProjection = m_ViewTransformation.Transformation_GetProjectionMatrix();
}

SGS_Camera::~SGS_Camera()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const float& SGS_Camera::GetStaticHalfPi()
{
    static const float halfPi = kHalfPi;
    return halfPi;
}

void SGS_Camera::Camera_Reset()
{
    // Makes the next Camera_Update run the dynamics itself, so the body's new target is reached in
    // that update.
    m_CameraFlags |= CF_SETTLE;
    // A tick of 0 reads as a change in step 0, so while the scene's step count is still small all
    // three kinds count as recently changed.
    for (uint32_t& tick : m_ChangeTicks) tick = 0;
    m_ScreenOffset = {0.0f, 0.0f};
    m_FocusPoint = {0.0f, 0.0f, 0.0f};
    m_ZoomAnchor = {0.0f, 0.0f};
    m_Zoom = {1.0f, 1.0f, 1.0f};
    m_PreviousZoom = {1.0f, 1.0f, 1.0f};
    for (ADY_Channel* group : {m_ZoomA, m_OffsetChannels, m_ZoomC})
        for (int32_t i = 0; i < 2; ++i) group[i].Channel_SetTarget(1.0f, 0.0f, 0.0f, -1.0f);
    for (ADY_Channel& channel : m_ZoomD) channel.Channel_SetTarget(1.0f, 0.0f, 0.0f, -1.0f);
    // Only frame mode reads these angles.
    m_FieldOfView = {kHalfPi, kHalfPi};
    m_FrameA = MAT_CoordinateSystem::GetStaticIdentity();
    m_FrameB = MAT_CoordinateSystem::GetStaticIdentity();
    m_FrameOffset = {0.0f, 0.0f, 0.0f};
    m_FrameScale = {1.0f, 1.0f};
    m_FrameAngle.Angle_SetZero();
    Body_ResetCoordinateSystems();
    Body_GetDynamics()->Body_SetTargetPosition({0.0f, -1.0f, 1.0f}, 0, 0.0f);
}

void SGS_Camera::Camera_Update()
{
    // Saved before anything below changes them: Camera_KeepAnchor needs the old zoom for its ratio
    // and Camera_FireChanges compares against all three.
    m_PreviousCamera = m_ViewTransformation.Transformation_GetCameraCoordinateSystem();
    m_PreviousProjection = m_ViewTransformation.Transformation_GetProjectionMatrix();
    m_PreviousZoom = m_Zoom;
    // A request becomes the changed flag for one update and is cleared by the next, unless it was
    // made again in between.
    if (m_CameraFlags & CF_CHANGE_REQUESTED)
        m_CameraFlags = (m_CameraFlags & ~uint32_t(CF_CHANGE_REQUESTED)) | CF_CHANGED;
    else
        m_CameraFlags &= ~uint32_t(CF_CHANGED);

    const float t = Body_GetSceneTime();
    if (m_CameraFlags & CF_SETTLE)
    {
        // Twice, so that targets set for "at once" are reached now.
        m_CameraFlags &= ~uint32_t(CF_SETTLE);
        ADY_Body* dynamics = Body_GetDynamics();
        dynamics->Body_Simulate(t);
        dynamics->Body_Simulate(t + 0.001f);
    }

    float d[3], a[2], c[2];
    for (int32_t i = 0; i < 3; ++i) d[i] = m_ZoomD[i].Channel_Update(t);
    for (int32_t i = 0; i < 2; ++i) a[i] = m_ZoomA[i].Channel_Update(t);
    for (int32_t i = 0; i < 2; ++i) c[i] = m_ZoomC[i].Channel_Update(t);
    m_ScreenOffset.x = m_OffsetChannels[0].Channel_Update(t);
    m_ScreenOffset.y = m_OffsetChannels[1].Channel_Update(t);
    // The x and z factors are each a product of three channels, while y comes from m_ZoomD[1]
    // alone. The second channel of the two-element groups feeds z: a = {2, 1}, d = {1.5, 1, 1} and
    // c = {1, 1} give {3, 1, 1}.
    m_Zoom = {a[0] * d[0] * c[0], d[1], a[1] * d[2] * c[1]};

    // This must come before the world and the projection are read: one branch may move the scene's
    // screen position, which Camera_UpdateProjection uses, and the other writes the body's own
    // system.
    if (!(m_CameraFlags & CF_FRAME_MODE))
        Camera_KeepAnchor();
    else
        Camera_UpdateFrame();

    const MAT_CoordinateSystem& world = Body_GetWorld();
    m_ViewTransformation.Transformation_SetCameraCoordinateSystem(world);
    Camera_UpdateProjection();
    Camera_FireChanges();
}

// Shifts the scene's screen position when the zoom changes, so that what lies under the anchor
// stays there. With the anchor at 0.75, the position at 0.5 and the zoom going from 1 to 2, the
// position becomes 0.5 - 1 * 0.25 = 0.25, twice as far from the anchor as before.
void SGS_Camera::Camera_KeepAnchor()
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    // An anchor at 0, 0 means that none is set.
    if (CameraNear(m_ZoomAnchor.x, 0.0f) && CameraNear(m_ZoomAnchor.y, 0.0f)) return;
    if (CameraNearVector(m_Zoom, m_PreviousZoom)) return;
    MAT_Vector2 p = scene->Scene_GetScreenPosition();
    // A factor that was 0 has no ratio; that axis stays.
    if (m_PreviousZoom.x != 0.0f) p.x -= (m_Zoom.x / m_PreviousZoom.x - 1.0f) * (m_ZoomAnchor.x - p.x);
    // The screen's vertical follows the zoom's z, not its y.
    if (m_PreviousZoom.z != 0.0f) p.y -= (m_Zoom.z / m_PreviousZoom.z - 1.0f) * (m_ZoomAnchor.y - p.y);
    scene->Scene_SetScreenPosition(p, 1);
}

// Finds the placement that relates the two frames, given the offset, scale and angle, and writes
// it into the body, where Camera_Update reads it right afterwards.
void SGS_Camera::Camera_UpdateFrame()
{
    const float length = std::sqrt(m_FrameOffset.x * m_FrameOffset.x + m_FrameOffset.y * m_FrameOffset.y);
    // Only the offset's x and y count for the length, and a length near 0 is replaced by 1 to
    // avoid dividing by it. An offset of 3, 4 with scales 1 and 10 gives 10 / 5 = 2.
    const float s = m_FrameScale.y * m_FrameScale.x / (length <= kCameraNear ? 1.0f : length);
    MAT_CoordinateSystem m = m_FrameB;
    // Only the axes are scaled; the origin of m_FrameB stays where it is.
    for (MAT_Vector3& row : m.axes.row) row = row * s;
    MAT_Angle turn;
    turn.Angle_Set(-m_FrameAngle.angle);
    m.axes.Matrix3_RotateZ(turn);
    const MAT_CoordinateSystem x = m.CoordinateSystem_GetInverse().CoordinateSystem_Multiply(m_FrameA);
    MAT_CoordinateSystem y = x.CoordinateSystem_GetInverse();
    // The offset is measured along the rows of the inverse system, so it is taken off there and
    // the result inverted back.
    y.origin = y.origin - (y.axes.row[0] * m_FrameOffset.x + y.axes.row[1] * m_FrameOffset.y +
                           y.axes.row[2] * m_FrameOffset.z);
    Body_SetCoordinateSystem(y.CoordinateSystem_GetInverse(), 0);
}

void SGS_Camera::Camera_UpdateProjection()
{
    SGS_Scene* scene = Member_GetScene();
    const bool frame = (m_CameraFlags & CF_FRAME_MODE) != 0;
    // Without a scene the centre is the middle of the window and the scale is 1.
    MAT_Vector2 centre{0.5f, 0.5f};
    float sceneScale = 1.0f;
    if (scene)
    {
        const MAT_Vector2& position = scene->Scene_GetScreenPosition();
        const MAT_Vector2& offset = scene->Scene_GetScreenOffset();
        centre = {position.x + offset.x, position.y + offset.y};
        sceneScale = scene->Scene_GetScale();
    }
    const MAT_Vector2 window = CameraWindowSize();
    MAT_Vector2 shift{0.0f, 0.0f};
    MAT_Vector2 angles = m_FieldOfView;
    if (!frame)
    {
        // The offset channels hold pixels.
        if (window.x > 0.0f) centre.x += m_ScreenOffset.x / window.x;
        if (window.y > 0.0f) centre.y += m_ScreenOffset.y / window.y;
        angles = {kCameraWideAngle, kCameraWideAngle};
        // The frustum's window moves against its offset: this puts the view axis on the centre.
        shift = {-(2.0f * centre.x - 1.0f), 2.0f * centre.y - 1.0f};
    }
    // Frame mode stores the scene's centre without the pixel offset.
    m_ProjectionCentre = centre;
    const uint32_t inputs[4] = {std::bit_cast<uint32_t>(shift.x), std::bit_cast<uint32_t>(shift.y),
                                std::bit_cast<uint32_t>(angles.x), std::bit_cast<uint32_t>(angles.y)};
    // The frustum is rebuilt only when the bits of its four inputs differ. Comparing bits also
    // lets a NaN match itself. m_ViewKnown covers the first call, when m_ViewInputs holds nothing
    // to compare with.
    if (!m_ViewKnown || std::memcmp(inputs, m_ViewInputs, sizeof inputs) != 0)
    {
        m_View.Frustum_SetPerspective(shift, angles.x, angles.y, 1.0f, 1.0f, 0.1f, 96.0f, 1.0f);
        std::memcpy(m_ViewInputs, inputs, sizeof inputs);
        m_ViewKnown = true;
    }
    // Height over width: 1920 by 1080 gives 0.5625. An unknown width gives 1.
    const float aspect = window.x > 0.0f ? window.y / window.x : 1.0f;
    // The height is negative because pixels count downwards while the projection's vertical points
    // up.
    m_ViewTransformation.Transformation_SetViewport(window.x / 2.0f, window.y / 2.0f, window.x, -window.y);
    // Rows: origin, then x (right), y (forward), z (up).
    MAT_Matrix4 projection = m_View.m_Projection;
    // These scale a copy, so m_View stays valid for later updates when only the zoom, scene scale
    // or window shape changes. With scene scale 1, zoom x 2 and aspect 0.5625 the x row is
    // multiplied by 1.125.
    const float factors[3] = {frame ? aspect : sceneScale * m_Zoom.x * aspect, frame ? 1.0f : m_Zoom.y,
                              frame ? 1.0f : sceneScale * m_Zoom.z};
    for (int32_t i = 0; i < 3; ++i)
    {
        MAT_Vector4& row = projection.row[i + 1];
        row = {row.x * factors[i], row.y * factors[i], row.z * factors[i], row.w * factors[i]};
    }
    m_ViewTransformation.Transformation_SetProjection(projection, m_View.m_Near, m_View.m_Far);
}

// Stamps each kind that changed with the current step, then fires for each kind whose stamp is
// recent. One change is thus reported on every update until its age reaches kModifiedTicks.
void SGS_Camera::Camera_FireChanges()
{
    SGS_Scene* scene = Member_GetScene();
    const uint32_t n = scene ? scene->Scene_GetStepCount() : 0;
    // The near checks four floats at a time (the twelve floats of a system: origin, then the axes).
    const float* now = &m_ViewTransformation.Transformation_GetCameraCoordinateSystem().origin.x;
    const float* before = &m_PreviousCamera.origin.x;
    // The mask keeps three lanes, since the fourth float already belongs to the axes.
    if ((SGS_NearLanes(SGS_Load4(now), SGS_Load4(before), kCameraNear) & 7) != 7)
        m_ChangeTicks[CHANGE_POSITION] = n;
    // The nine axis floats are 3 to 11: two groups of four, and the last compared alone, as a
    // third group from there would read past the system.
    const bool turned = (SGS_NearLanes(SGS_Load4(now + 3), SGS_Load4(before + 3), kCameraNear) &
                         SGS_NearLanes(SGS_Load4(now + 7), SGS_Load4(before + 7), kCameraNear)) != 15 ||
                        !CameraNear(now[11], before[11]);
    if (turned) m_ChangeTicks[CHANGE_ROTATION] = n;
    const float* projection = &m_ViewTransformation.Transformation_GetProjectionMatrix().row[0].x;
    const float* previous = &m_PreviousProjection.row[0].x;
    // A zoom change counts as a projection change even if the matrix stays near: starting from 0,
    // the masks below cannot bring any bit back.
    int32_t same = CameraNearVector(m_Zoom, m_PreviousZoom) ? 15 : 0;
    for (int32_t i = 0; i < 16; i += 4)
        same &= SGS_NearLanes(SGS_Load4(projection + i), SGS_Load4(previous + i), kCameraNear);
    if (same != 15) m_ChangeTicks[CHANGE_PROJECTION] = n;
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        // Unsigned subtraction keeps the age right when the step count wraps around.
        const uint32_t age = n - m_ChangeTicks[kind];
        if (age >= kModifiedTicks) continue;
        CameraModified.Event_Fire(age, kind == CHANGE_POSITION ? 1 : 0, kind == CHANGE_ROTATION ? 1 : 0,
                                  kind == CHANGE_PROJECTION ? 1 : 0);
    }
}

void SGS_Camera::Camera_ShowArea(const MAT_Vector3& centre, const MAT_Vector3& extent)
{
    m_FocusPoint = centre;
    ADY_Body* dynamics = Body_GetDynamics();
    dynamics->Body_SetRotationMode(ADY_Body::RM_BLEND);
    dynamics->Body_SetLookAtPoint(centre, 0, 0.0f);
    dynamics->Body_SetLookAtBlend(0.0f);
    dynamics->Body_SetRotationMode(ADY_Body::RM_LOOK_AT);
    // An area without extent gets distance 0. Otherwise it is the diagonal of the half extents,
    // each widened by 0.5: 6 by 8 gives sqrt(4.5 * 4.5 + 3.5 * 3.5), about 5.7, and with the fixed
    // 4 the body stands about 9.7 before the centre along y.
    float d = 0.0f;
    if (!CameraNearVector(extent, {0.0f, 0.0f, 0.0f}))
    {
        const float y = extent.y / 2.0f + 0.5f, x = extent.x / 2.0f + 0.5f;
        d = std::sqrt(y * y + x * x);
    }
    dynamics->Body_SetPositionMode(ADY_Body::PM_CHANNELS);
    dynamics->Body_SetTargetPosition({centre.x, centre.y - d - 4.0f, centre.z}, 0, 0.0f);
    dynamics->Body_SetOrbitCentre(centre, 0, 0.0f);
    dynamics->Body_SetOrbitAngles({0.0f, 0.0f, 0.0f}, 0, 0.0f);
    dynamics->Body_SetOrbitDistance(-1.0f, 0.0f);
    dynamics->Body_SetPositionMode(ADY_Body::PM_ORBIT);
}

void SGS_Camera::Camera_FocusOn(const MAT_Vector3* point, float minimumDistance, float duration)
{
    // Null means the point last given to Camera_ShowArea, or the origin after a reset. A point
    // passed here is not remembered.
    const MAT_Vector3 p = point ? *point : m_FocusPoint;
    ADY_Body* dynamics = Body_GetDynamics();
    if (dynamics->Body_GetPositionMode() != ADY_Body::PM_CHANNELS)
    {
        // The requested target is compared, not the current value, so a glide already on its way
        // close to the point is left alone. In channel mode this test is skipped.
        const MAT_Vector3 lookAt{dynamics->Body_GetChannel(ADY_Body::CH_LOOK_AT).Channel_GetRequestedTarget(),
                                 dynamics->Body_GetChannel(ADY_Body::CH_LOOK_AT + 1).Channel_GetRequestedTarget(),
                                 dynamics->Body_GetChannel(ADY_Body::CH_LOOK_AT + 2).Channel_GetRequestedTarget()};
        const MAT_Vector3 apart = lookAt - p;
        if (apart.Vector3_GetLengthSquared() <= minimumDistance * minimumDistance) return;
    }
    const MAT_Matrix3 orbit = dynamics->Body_GetOrbitRotation(1);
    const float distance = dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_DISTANCE).Channel_GetRequestedTarget();
    // Steps back from the point along the orbit's second row: a row of 0, 1, 0 and distance 5 put
    // the body 5 lower in y. Position and look-at glide together, while the orbit centre jumps at
    // once.
    dynamics->Body_SetTargetPosition(p - orbit.row[1] * distance, 0, duration);
    dynamics->Body_SetLookAtPoint(p, 0, duration);
    dynamics->Body_SetOrbitCentre(p, 0, 0.0f);
    dynamics->Body_SetPositionMode(ADY_Body::PM_CHANNELS);
}

// Sets the orbit's targets without switching the position mode, so the caller must have the body
// in orbit for them to steer it.
void SGS_Camera::Camera_OrbitToHeading(float heading, float distance, float duration)
{
    ADY_Body* dynamics = Body_GetDynamics();
    dynamics->Body_SetOrbitDistance(distance, duration);
    dynamics->Body_SetOrbitHeading(heading, 0, duration);
}

void SGS_Camera::Camera_OrbitToPitch(float pitch, float distance, float duration)
{
    ADY_Body* dynamics = Body_GetDynamics();
    dynamics->Body_SetOrbitDistance(distance, duration);
    // The orbit's pitch has the opposite sign: a pitch of 0.3 is requested as -0.3.
    dynamics->Body_SetOrbitPitch(-pitch, 0, duration);
}

// The second value drives the zoom's z, the screen's vertical, as it does in
// Camera_SetZoomAndOffset.
void SGS_Camera::Camera_SetZoomA(float x, float y, float duration)
{
    const float t = Body_GetSceneTime();
    m_ZoomA[0].Channel_SetTarget(x, 0.0f, duration, t);
    m_ZoomA[1].Channel_SetTarget(y, 0.0f, duration, t);
}

// The middle channel, which alone makes up the zoom's y, is left as it is.
void SGS_Camera::Camera_SetZoomD(float x, float z, float duration)
{
    const float t = Body_GetSceneTime();
    m_ZoomD[0].Channel_SetTarget(x, 0.0f, duration, t);
    m_ZoomD[2].Channel_SetTarget(z, 0.0f, duration, t);
}

// The offsets are in pixels and are divided by the window's size in Camera_UpdateProjection. All
// four channels share one start time, so zoom and offset move together.
void SGS_Camera::Camera_SetZoomAndOffset(float zoomX, float zoomY, float offsetX, float offsetY, float duration)
{
    const float t = Body_GetSceneTime();
    m_ZoomC[0].Channel_SetTarget(zoomX, 0.0f, duration, t);
    m_ZoomC[1].Channel_SetTarget(zoomY, 0.0f, duration, t);
    m_OffsetChannels[0].Channel_SetTarget(offsetX, 0.0f, duration, t);
    m_OffsetChannels[1].Channel_SetTarget(offsetY, 0.0f, duration, t);
}

void SGS_Camera::Camera_SetZoomAnchor(const MAT_Vector2& point)
{
    const DOB_Canvas* canvas = CameraMainCanvas();
    // The anchor is kept relative to the canvas, the unit of the scene's screen position; without
    // a canvas the point is stored unconverted.
    m_ZoomAnchor = canvas ? canvas->Canvas_PixelToRelative(point) : point;
}

void SGS_Camera::Camera_SetFieldOfView(float a, float b)
{
    const MAT_Vector2 window = CameraWindowSize();
    // A window wider than tall takes the smaller angle, any other the larger, and both directions
    // get the same value. For 1.0 and 1.5, a 1920 by 1080 window takes 1.0 and a square one 1.5.
    const float angle = window.x > window.y ? (a < b ? a : b) : (a > b ? a : b);
    m_FieldOfView = {angle, angle};
}

// Sets only the y part of the scale; the x part, which multiplies it, and the frame angle keep
// their values. Frame mode is not switched on here.
void SGS_Camera::Camera_SetFrames(const MAT_CoordinateSystem& frameA, const MAT_CoordinateSystem& frameB,
                                  const MAT_Vector3& offset, float scale)
{
    m_FrameA = frameA;
    m_FrameB = frameB;
    m_FrameOffset = offset;
    m_FrameScale.y = scale;
}

bool SGS_Camera::Camera_ChangedWithin(float seconds, int32_t position, int32_t rotation, int32_t projection) const
{
    if (!(seconds >= 0.0f)) return false; // negative or NaN
    const SGS_Scene* scene = Member_GetScene();
    const int64_t now = scene ? int64_t(scene->Scene_GetStepCount()) : 0;
    const double ticks = double(seconds) * double(CameraFrameRate());
    // Capped at 2^32, which spans every possible tick, because converting an infinite or huge
    // double to an integer is undefined.
    const int64_t span = ticks >= 4294967296.0 ? int64_t(4294967296) : int64_t(ticks);
    // Signed 64-bit, so a span longer than the scene has run gives a negative bound that all ticks
    // meet. Half a second at 60 is 30 steps: at step 100, a change in step 70 still counts.
    const int64_t since = now - span;
    return (position && int64_t(m_ChangeTicks[CHANGE_POSITION]) >= since) ||
           (rotation && int64_t(m_ChangeTicks[CHANGE_ROTATION]) >= since) ||
           (projection && int64_t(m_ChangeTicks[CHANGE_PROJECTION]) >= since);
}
