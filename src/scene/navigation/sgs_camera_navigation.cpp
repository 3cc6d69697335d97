/*
 * Turns input into camera motion for one scene: drags, touch gestures, wheel and keys become steps
 * on a yaw, a pitch and a zoom axis, and those steps are applied to the camera. The axes load from
 * and save to rows of a text channel, so a view can be kept and swapped. Start must run before
 * channel saving works, while keyboard, pinch and wheel handlers depend on the input setting made
 * separately. Each simulation call then adds automatic rotation, visual fitting, touch motion and
 * following. A camera in frame mode bypasses the axes and uses a frame zoom and a frame angle
 * instead.
 */
#include "scene/navigation/sgs_camera_navigation.h"

#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "render/scene/ren_visual.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_gesture.h"
#include "scene/sgs_room_editing.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_tutorial_reports.h"
#include "window/aio_input.h"
#include "window/aio_touch.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGS_CameraNavigation, "SGS_CameraNavigation", SGS_Logic)

namespace
{
constexpr float kDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;
// Stands in for "no bound" in the gesture table: the gestures take it as their maximum, and its
// negative as the minimum of those that may run both ways.
constexpr float kGestureBound = 4.2535293e37f;

enum : int32_t
{
    KEY_PAGE_UP = 0x21,
    KEY_PAGE_DOWN = 0x22,
    KEY_LEFT = 0x25,
    KEY_UP = 0x26,
    KEY_RIGHT = 0x27,
    KEY_DOWN = 0x28,
};

bool NavigationHasTouch()
{
    AIO_Input* input = AIO_Input::GetStatic();
    // Without an input object the answer is false, so callers fall back to the mouse path.
    return input && input->Input_GetTouch();
}

bool NavigationSwitch(int32_t which)
{
    return SGS_SceneSwitches::SceneSwitches_On(which);
}

// Connects the handler to the event; one that is connected there already, and only there, stays as
// it is, so that settings applied again while the event fires (the applet's, when its scene takes the
// focus in the wheel's handler of its other navigation) leave it in that firing.
template <class Event, class Function>
void NavigationConnectOnce(Event& event, SGS_Scene* scene, SGS_CameraNavigation* navigation,
                           EVS_HandlerTemplate<SGS_CameraNavigation>& handler, Function function)
{
    // A parked or sleeping handler does not count as connected here and is connected anew, as is
    // one that hangs on a second event.
    if (handler.Handler_GetEventCount() == 1 && event.Event_IsConnected(&handler) &&
        !handler.Handler_IsParked() && !handler.Handler_IsAsleep())
        return;
    // Old connections go first, so that the handler ends up on exactly this one event.
    handler.Handler_DisconnectAll();
    EVS_Connect(event, scene, navigation, handler, function);
}
} // namespace

SGS_CameraNavigation::SGS_CameraNavigation()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // (mode, scale, damping, follow, minimum, maximum) of the two drags, the pinch and its centre.
    const struct
    {
        // Row i sets up m_Gestures[i], so the rows must stay in the order of the GESTURE_ numbers.
        // The pinch is the one row with a minimum of 0; the others are open in both directions.
        uint32_t mode;
        float scale, damping, follow, minimum;
    } gestures[GESTURE_COUNT] = {{0, 1.0f, 0.04f, 0.85f, -kGestureBound},
                                 {0, 1.0f, 0.06f, 0.85f, -kGestureBound},
                                 {SGS_Gesture::FLAG_ABSOLUTE_START, 0.01f, 0.35f, 0.5f, 0.0f},
                                 {SGS_Gesture::FLAG_ABSOLUTE_START, 1.0f, 1.0f, 0.95f, -kGestureBound},
                                 {SGS_Gesture::FLAG_ABSOLUTE_START, 1.0f, 1.0f, 0.95f, -kGestureBound}};
    for (int32_t i = 0; i < GESTURE_COUNT; ++i)
    {
        m_Gestures[i] = new SGS_Gesture;
        m_Gestures[i]->Gesture_SetParameters(gestures[i].mode, gestures[i].scale, gestures[i].damping,
                                             gestures[i].follow, 0.3f, gestures[i].minimum, kGestureBound);
    }
}

SGS_CameraNavigation::~SGS_CameraNavigation()
{
    // Handlers are cut before anything else is released, so no event can reach a half-destroyed
    // object.
    for (EVS_HandlerTemplate<SGS_CameraNavigation>& handler : m_Handlers) handler.Handler_DisconnectAll();
    SGS_Camera* camera = m_Camera.Get();
    // The camera may have been given to another navigation since; its back pointer is cleared only
    // while it still names this one.
    if (camera && camera->Camera_GetNavigation() == this) camera->Camera_SetNavigation(nullptr);
    m_Camera = nullptr;
    m_Channel = nullptr;
    m_FollowedVisual = nullptr;
    for (SGS_Gesture*& gesture : m_Gestures)
    {
        delete gesture;
        gesture = nullptr;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_CameraNavigation::Node_OnGarbage()
{
    // A yaw of 0 switches fitting off, which puts back the scene's screen position and the
    // camera's zoom while both can still be reached. The margin is passed through unchanged.
    CameraNavigation_SetFitVisuals(0.0f, m_FitMargin, 0);
    SGS_Logic::Node_OnGarbage();
}

// ---- start, stop and configuration ----

void SGS_CameraNavigation::CameraNavigation_SetCamera(SGS_Camera* camera)
{
    SGS_Camera* previous = m_Camera.Get();
    // The former camera is released only if it still points here, so a navigation that took it
    // over keeps it. Assigning the same camera again just registers this object once more.
    if (previous && previous != camera && previous->Camera_GetNavigation() == this)
        previous->Camera_SetNavigation(nullptr);
    m_Camera.Reference_Assign(camera);
    if (camera) camera->Camera_SetNavigation(this);
}

SGS_Camera* SGS_CameraNavigation::CameraNavigation_GetCamera() const
{
    return m_Camera.Get();
}

DAB_String* SGS_CameraNavigation::CameraNavigation_GetChannel() const
{
    return m_Channel.Get();
}

bool SGS_CameraNavigation::CameraNavigation_IsFlat() const
{
    const SGS_Camera* camera = m_Camera.Get();
    // Without a camera the navigation counts as not flat.
    return camera && (camera->Camera_GetFlags() & SGS_Camera::CF_FRAME_MODE);
}

DAB_String* SGS_CameraNavigation::CameraNavigation_FindOwnChannel() const
{
    // The channel is the first child named "navchannel"; a child of another type gives null, as
    // does none.
    DAB_Node* node = Node_GetChild(MOS_StringTemp(u"navchannel"), 0);
    return RTTI_IsKindOf(node, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(node) : nullptr;
}

void SGS_CameraNavigation::CameraNavigation_Start(SGS_Camera* camera)
{
    // The order matters: the camera must be set before the flat test, and the channel must be
    // found before the axes load their values from it. Keyboard, pinch and wheel are not connected
    // here but in CameraNavigation_SetInputs.
    Member_StartSimulation();
    if (camera) CameraNavigation_SetCamera(camera);
    // A restart drops any automatic rotation left from before, both its flag and its count.
    // NF_STARTED is what lets CameraNavigation_SaveChannel write.
    m_NavigationFlags = (m_NavigationFlags | NF_STARTED) & ~uint32_t(NF_AUTO_ROTATING);
    m_AutoRotationSteps = 0;
    m_Channel = CameraNavigation_FindOwnChannel();
    CameraNavigation_SetupAxes();

    SGS_Scene* scene = Member_GetScene();
    SGS_SceneServices& services = SGS_GetSceneServices();
    if (CameraNavigation_IsFlat())
    {
        // A flat camera has no axis values to start from, so the reset target is the middle of the
        // screen with zoom 0.
        m_ResetTargetPosition = {0.5f, 0.5f};
        m_ResetTargetZoom = 0.0f;
        m_PinchReferenceZoom = 0.0f;
    }
    else
    {
        // The loaded axes are written to the camera without a camera update at this point; the 0
        // leaves that to later.
        CameraNavigation_ApplyAxes(0);
        if (scene)
        {
            const MAT_Vector2& position = scene->Scene_GetScreenPosition();
            const MAT_Vector2& offset = scene->Scene_GetScreenOffset();
            m_ResetTargetPosition = {position.x + offset.x, position.y + offset.y};
        }
        // The starting zoom serves both as the value to return to and as the reference for the
        // first pinch.
        m_ResetTargetZoom = m_PinchReferenceZoom = m_Axes[AXIS_ZOOM].NavChannel_GetValue();
        m_SniperCentre = {0.0f, 0.0f};
        m_SniperLevel = 0;
        if (scene)
        {
            EVS_Connect(scene->MouseDoubleClicked, scene, this, m_Handlers[H_DOUBLE_CLICK],
                        &SGS_CameraNavigation::OnMouseDoubleClickedImplementation);
            EVS_Connect(scene->MouseReleased, scene, this, m_Handlers[H_RELEASE],
                        &SGS_CameraNavigation::OnMouseReleasedImplementation);
        }
        // Both the sending object and its event are needed for a connection, so a service set
        // without either one simply goes without this handler.
        if (services.webInterface && services.inputSniperCancel)
            EVS_Connect(*services.inputSniperCancel, services.webInterface, this, m_Handlers[H_SNIPER_CANCEL],
                        &SGS_CameraNavigation::OnInputSniperCancelImplementation);
        if (services.applicationObject && services.configFileGetsSaved)
            EVS_Connect(*services.configFileGetsSaved, services.applicationObject, this,
                        m_Handlers[H_CONFIG_SAVE],
                        &SGS_CameraNavigation::OnConfigFileGetsSavedImplementation);
    }
    if (!scene) return;
    // Only one of the two is connected: with touch the pan gesture drives dragging, otherwise the
    // mouse does. This holds for flat cameras too.
    if (NavigationHasTouch())
        EVS_Connect(scene->GesturePan, scene, this, m_Handlers[H_PAN],
                    &SGS_CameraNavigation::OnGesturePanImplementation);
    else
        EVS_Connect(scene->MouseDragged, scene, this, m_Handlers[H_DRAG],
                    &SGS_CameraNavigation::OnMouseDraggedImplementation);
}

void SGS_CameraNavigation::CameraNavigation_Stop()
{
    // The open camera action is ended and the axes are saved before the handlers go, so that the
    // scene gets its closing 0 and the channel holds the last view.
    CameraNavigation_EndCameraAction();
    CameraNavigation_SaveChannel();
    for (EVS_HandlerTemplate<SGS_CameraNavigation>& handler : m_Handlers) handler.Handler_DisconnectAll();
    if (SGS_Scene* scene = Member_GetScene()) scene->Scene_SetSimulated(this, 0);
}

void SGS_CameraNavigation::CameraNavigation_SetEnabled(int32_t enabled)
{
    // Disabling and locking use separate bits on each axis. If both are set and
    // CameraNavigation_SetLocked(0) is called, FLAG_LOCKED stays, and the axes remain held until
    // this method enables them as well.
    if (enabled)
        m_NavigationFlags &= ~uint32_t(NF_DISABLED);
    else
        m_NavigationFlags |= NF_DISABLED;
    for (SGS_NavChannel& axis : m_Axes)
        axis.flags = enabled ? (axis.flags & ~uint32_t(SGS_NavChannel::FLAG_LOCKED))
                             : (axis.flags | SGS_NavChannel::FLAG_LOCKED);
}

void SGS_CameraNavigation::CameraNavigation_SetLocked(int32_t locked)
{
    // Besides the second lock bit on the axes, NF_LOCKED makes CameraNavigation_MayDragCamera
    // refuse every mouse drag.
    if (locked)
        m_NavigationFlags |= NF_LOCKED;
    else
        m_NavigationFlags &= ~uint32_t(NF_LOCKED);
    for (SGS_NavChannel& axis : m_Axes)
        axis.flags = locked ? (axis.flags | SGS_NavChannel::FLAG_LOCKED_2)
                            : (axis.flags & ~uint32_t(SGS_NavChannel::FLAG_LOCKED_2));
}

void SGS_CameraNavigation::CameraNavigation_SetInputs(int32_t horizontal, int32_t vertical, int32_t input,
                                                      int32_t sceneDrag)
{
    // Each flag is set or cleared outright, so a call replaces all four settings and cannot change
    // just one.
    const auto set = [this](uint32_t flag, int32_t on)
    { m_NavigationFlags = on ? (m_NavigationFlags | flag) : (m_NavigationFlags & ~flag); };
    set(NF_HORIZONTAL, horizontal);
    set(NF_VERTICAL, vertical);
    set(NF_INPUT, input);
    set(NF_SCENE_DRAG, sceneDrag);
    SGS_Scene* scene = Member_GetScene();
    if (!input || !scene)
    {
        // These three handlers exist only while input is on and there is a scene. That is why the
        // wheel and key handlers need not test NF_INPUT themselves.
        for (int32_t h : {H_KEYBOARD, H_PINCH, H_WHEEL}) m_Handlers[h].Handler_DisconnectAll();
        return;
    }
    NavigationConnectOnce(scene->UserInputKeyboard, scene, this, m_Handlers[H_KEYBOARD],
                          &SGS_CameraNavigation::OnUserInputKeyboardImplementation);
    NavigationConnectOnce(scene->GesturePinch, scene, this, m_Handlers[H_PINCH],
                          &SGS_CameraNavigation::OnGesturePinchImplementation);
    NavigationConnectOnce(scene->MouseWheeled, scene, this, m_Handlers[H_WHEEL],
                          &SGS_CameraNavigation::OnMouseWheeledImplementation);
}

void SGS_CameraNavigation::CameraNavigation_SetRotationLimits(float yawMinimum, float yawMaximum,
                                                              float pitchMinimum, float pitchMaximum)
{
    // The limits are handed to the axis by CameraNavigation_Rotate. The automatic rotation in
    // Member_Simulate passes open bounds instead and does not observe them.
    m_YawLimits = {yawMinimum, yawMaximum};
    m_PitchLimits = {pitchMinimum, pitchMaximum};
}

void SGS_CameraNavigation::CameraNavigation_SetWheelZoom(int32_t on, float step, float lowerBound)
{
    const bool wasOn = (m_NavigationFlags & NF_WHEEL_LIMITS) != 0;
    // Only a change between on and off has an effect. While on, a further call keeps the step and
    // bound in force; to change them, switch off first.
    if (wasOn == (on != 0)) return;
    if (on)
    {
        m_NavigationFlags |= NF_WHEEL_LIMITS;
        m_WheelStep = step;
        m_WheelLowerBound = lowerBound;
    }
    else
    {
        m_NavigationFlags &= ~uint32_t(NF_WHEEL_LIMITS);
        // Off means whole steps and no extra lower bound; the zoom axis still has its own range.
        m_WheelStep = 1.0f;
        m_WheelLowerBound = -kNone;
    }
}

void SGS_CameraNavigation::CameraNavigation_SetFlatZoomRange(float defaultZoom, float spareFactor,
                                                             float minimum, float maximum, int32_t horizontal)
{
    m_DefaultFrameAngle = defaultZoom;
    m_FlatSpareFactor = spareFactor;
    // The limits come first because CameraNavigation_SetFrameZoom clamps against them.
    CameraNavigation_SetFrameZoomLimits(minimum, maximum);
    if (horizontal)
        m_NavigationFlags |= NF_HORIZONTAL;
    else
        m_NavigationFlags &= ~uint32_t(NF_HORIZONTAL);
    // A negative frame zoom stands for "not chosen yet" and takes the default; a zoom already in
    // use is kept but clamped to the new limits.
    CameraNavigation_SetFrameZoom(m_FrameZoom < 0.0f ? m_DefaultFrameAngle : m_FrameZoom, 1);
}

void SGS_CameraNavigation::CameraNavigation_SetAutoRotation(float speed, float second)
{
    // The speed is an amount per simulation call, not scaled by the elapsed time. Its sign gives
    // the direction, negative adding to the yaw, and 0 turns the rotation off.
    m_AutoRotationSpeed = speed;
    m_AutoRotationSecond = second;
}

void SGS_CameraNavigation::CameraNavigation_SetVideoMode(int32_t on, float a, float b)
{
    m_VideoMode = on;
    m_VideoModeValues = {a, b};
}

int32_t SGS_CameraNavigation::CameraNavigation_GetVideoMode(float* a, float* b) const
{
    if (a) *a = m_VideoModeValues.x;
    if (b) *b = m_VideoModeValues.y;
    return m_VideoMode;
}

void SGS_CameraNavigation::CameraNavigation_SetFollowedVisual(SGS_Visual* visual)
{
    // Member_Simulate focuses the camera on this visual at each call; null ends that.
    m_FollowedVisual.Reference_Assign(visual);
}

void SGS_CameraNavigation::CameraNavigation_SetPanHold(int32_t on)
{
    if (on)
        m_NavigationFlags |= NF_PAN_HOLD;
    else
        m_NavigationFlags &= ~uint32_t(NF_PAN_HOLD);
}

// ---- axes and rows ----

void SGS_CameraNavigation::CameraNavigation_SetupAxes()
{
    // The fallback values are base, step, speed, minimum and maximum, as in
    // CameraNavigation_ConfigureChannel. Angles are in radians, hence kDegree. The yaw range of
    // 2000 pi is 1000 full turns either way, so it is practically endless, while the pitch stays
    // between 5 and 80 degrees.
    DAB_String* channel = m_Channel.Get();
    m_Axes[AXIS_YAW].NavChannel_Load(channel, AXIS_YAW, 0.0f, 30.0f * kDegree, 0.4f, -2000.0f * kPi,
                                     2000.0f * kPi);
    m_Axes[AXIS_PITCH].NavChannel_Load(channel, AXIS_PITCH, 10.0f * kDegree, 15.0f * kDegree, 0.3f,
                                       5.0f * kDegree, 80.0f * kDegree);
    m_Axes[AXIS_ZOOM].NavChannel_Load(channel, AXIS_ZOOM, 3.525f, 1.6875f, 0.3f, 1.5f, 15.0f);
}

void SGS_CameraNavigation::CameraNavigation_SaveChannel()
{
    DAB_String* channel = m_Channel.Get();
    // Nothing is written before the start, when the axes may not have been loaded yet, nor for a
    // flat camera, which does not use them. Row i of the channel belongs to axis i.
    if (!(m_NavigationFlags & NF_STARTED) || !channel || CameraNavigation_IsFlat()) return;
    for (int32_t i = 0; i < 3; ++i)
        channel->String_SetValue(MOS_StringTemp(m_Axes[i].NavChannel_ToText()), i);
}

void SGS_CameraNavigation::CameraNavigation_SetChannel(DAB_Node* node)
{
    // A null node means "back to the own channel". Asking for the channel already in use does
    // nothing, so the current view is not reloaded.
    DAB_Node* target = node ? node : CameraNavigation_FindOwnChannel();
    if (!target || target == m_Channel.Get()) return;
    // Saving must precede the switch, because it writes to whatever m_Channel names; afterwards
    // the old view would land in the new channel.
    CameraNavigation_SaveChannel();
    m_Channel =
        RTTI_IsKindOf(target, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(target) : nullptr;
    // The values are loaded first and then shown at once, so switching channels jumps to the
    // stored view.
    CameraNavigation_SetupAxes();
    CameraNavigation_ApplyAxes(1);
}

void SGS_CameraNavigation::CameraNavigation_ConfigureChannel(DAB_String* node, int32_t axis, float base,
                                                             float step, float speed, float minimum,
                                                             float maximum)
{
    // The number indexes m_Axes directly, so anything outside yaw to zoom is refused here.
    if (axis < AXIS_YAW || axis > AXIS_ZOOM) return;
    m_Axes[axis].NavChannel_Load(node, axis, base, step, speed, minimum, maximum);
}

void SGS_CameraNavigation::CameraNavigation_Step(int32_t axis, int32_t operation, float amount,
                                                 int32_t immediate, float minimum, float maximum)
{
    // All axis changes go through this call. The axis must lie between AXIS_YAW and AXIS_ZOOM, as
    // it is not checked. The two bounds apply to this step; callers without a limit of their own
    // pass -kNone and kNone.
    m_Axes[axis].NavChannel_Apply(operation, m_Camera.Get(), amount, immediate, minimum, maximum);
}

void SGS_CameraNavigation::CameraNavigation_ApplyAxes(int32_t updateNow)
{
    SGS_Camera* camera = m_Camera.Get();
    if (!camera) return;
    // OP_KEEP leaves the axis values alone and hands them to the camera, with the immediate flag
    // set.
    for (int32_t i = 0; i < 3; ++i) CameraNavigation_Step(i, SGS_NavChannel::OP_KEEP, 1.0f, 1, -kNone, kNone);
    if (!updateNow) return;
    camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_SETTLE);
    camera->Camera_Update();
}

void SGS_CameraNavigation::CameraNavigation_ResetAxes(int32_t yaw, int32_t pitch, int32_t zoom,
                                                      int32_t updateNow)
{
    SGS_Camera* camera = m_Camera.Get();
    if (!camera) return;
    const int32_t chosen[3] = {yaw, pitch, zoom};
    // Unlike CameraNavigation_ApplyAxes, the chosen axes are reset without the immediate flag.
    // Axes passed as 0 are left out.
    for (int32_t i = 0; i < 3; ++i)
        if (chosen[i]) CameraNavigation_Step(i, SGS_NavChannel::OP_RESET_2, 1.0f, 0, -kNone, kNone);
    if (!updateNow) return;
    camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_SETTLE);
    camera->Camera_Update();
}

// ---- moves ----

void SGS_CameraNavigation::CameraNavigation_Rotate(const MAT_Vector2& amount, int32_t immediate)
{
    // The amount is a pointer motion. It is scaled by 0.01, so a motion of 40 gives a step of 0.4.
    // A motion of zero ends here and fires no event.
    if (std::fabs(amount.x) <= MAT_kZero && std::fabs(amount.y) <= MAT_kZero) return;
    SGS_Camera* camera = m_Camera.Get();
    float sx = 1.0f, sy = 1.0f;
    if (camera && NavigationHasTouch() && !CameraNavigation_IsFlat())
    {
        // With touch, the turn gets slower the closer the view is zoomed: the camera's scale is
        // compared with the smallest zoom and damped by the square root. A scale of 4 times the
        // minimum halves the turn, so 40 gives 0.2 instead of 0.4. Ratios below 1 count as 1, so
        // the turn is never sped up.
        const float smallest = m_Axes[AXIS_ZOOM].NavChannel_GetMinimum();
        const float ex = camera->Camera_GetZoomScaleChannel(0).Channel_GetValue() *
                         camera->Camera_GetSniperScaleChannel(0).Channel_GetValue();
        const float ey = camera->Camera_GetZoomScaleChannel(2).Channel_GetValue() *
                         camera->Camera_GetSniperScaleChannel(1).Channel_GetValue();
        // Guards the divisions; without a positive minimum the turn stays undamped.
        if (smallest > 0.0f)
        {
            sx = 1.0f / std::sqrt(std::fmax(ex / smallest, 1.0f));
            sy = 1.0f / std::sqrt(std::fmax(ey / smallest, 1.0f));
        }
    }
    const float fx = sx * 0.01f * amount.x, fy = sy * 0.01f * amount.y;
    if (std::fabs(fx) <= MAT_kZero && std::fabs(fy) <= MAT_kZero) return;
    const auto yaw = [&]
    {
        // Steps carry a size and an operation, not a sign: a motion to the left, which is
        // negative, adds to the yaw, and one to the right subtracts.
        CameraNavigation_Step(AXIS_YAW, fx < 0.0f ? SGS_NavChannel::OP_ADD : SGS_NavChannel::OP_SUBTRACT,
                              std::fabs(fx), immediate, m_YawLimits.x, m_YawLimits.y);
    };
    if (m_NavigationFlags & NF_VERTICAL)
    {
        // With vertical motion allowed, only the stronger direction turns the camera, so a
        // slightly slanted drag does not tilt it. Motions of equal strength turn neither axis.
        if (std::fabs(fx) > std::fabs(fy))
            yaw();
        else if (std::fabs(fy) > std::fabs(fx))
            CameraNavigation_Step(AXIS_PITCH,
                                  fy > 0.0f ? SGS_NavChannel::OP_ADD : SGS_NavChannel::OP_SUBTRACT,
                                  std::fabs(fy), immediate, m_PitchLimits.x, m_PitchLimits.y);
    }
    else if (m_NavigationFlags & NF_HORIZONTAL)
        yaw();
    else
        return;
    // A handler of the event may delete this object; the reference then becomes empty and nothing
    // more may be touched.
    RTTI_Reference<SGS_CameraNavigation> alive(this);
    CameraRotated.Event_Fire();
    if (!alive) return;
    if (SGS_TutorialReports* tutorial = SGS_TutorialReports::Role_Get())
        tutorial->TutorialReports_AppletRotated(amount);
}

void SGS_CameraNavigation::CameraNavigation_ReportZoom()
{
    RTTI_Reference<SGS_CameraNavigation> alive(this);
    CameraZoomed.Event_Fire();
    if (!alive) return;
    if (SGS_TutorialReports* tutorial = SGS_TutorialReports::Role_Get())
        tutorial->TutorialReports_AppletZoomed();
}

void SGS_CameraNavigation::CameraNavigation_ZoomStep(int32_t zoomIn, float step, int32_t immediate,
                                                     float minimum, float maximum, int32_t force)
{
    // The force flag lets code move the zoom while user input is off.
    if (!force && !(m_NavigationFlags & NF_INPUT)) return;
    if (!m_Camera) return;
    // A smaller axis value is a closer view, so zooming in subtracts.
    CameraNavigation_Step(AXIS_ZOOM, zoomIn ? SGS_NavChannel::OP_SUBTRACT : SGS_NavChannel::OP_ADD, step,
                          immediate, minimum, maximum);
    CameraNavigation_ReportZoom();
}

void SGS_CameraNavigation::CameraNavigation_SetZoom(float value, int32_t immediate)
{
    if (!(m_NavigationFlags & NF_INPUT) || !m_Camera) return;
    CameraNavigation_Step(AXIS_ZOOM, SGS_NavChannel::OP_SET, value, immediate, -kNone, kNone);
    CameraNavigation_ReportZoom();
}

void SGS_CameraNavigation::CameraNavigation_SetFitVisuals(float yaw, float margin, int32_t)
{
    // The values are stored even if fitting is already on, and the next
    // CameraNavigation_UpdateFitVisuals uses them. A yaw of 0 means off, so that heading itself
    // cannot be asked for.
    m_FitYaw = yaw;
    m_FitMargin = margin;
    const bool wanted = yaw != 0.0f;
    if (wanted == ((m_NavigationFlags & NF_FIT) != 0)) return;
    SGS_Scene* scene = Member_GetScene();
    if (wanted)
    {
        m_NavigationFlags |= NF_FIT;
        if (!scene) return;
        // Saved only on the change from off to on. Saving on each call would overwrite the user's
        // position with the centred one set just below.
        m_SavedScreenPosition = scene->Scene_GetScreenPosition();
        scene->Scene_SetScreenPosition({0.5f, m_SavedScreenPosition.y}, 1);
        return;
    }
    m_NavigationFlags &= ~uint32_t(NF_FIT);
    if (scene) scene->Scene_SetScreenPosition(m_SavedScreenPosition, 1);
    // The fitting scale is taken back to 1, or the last fitted size would stay.
    if (SGS_Camera* camera = m_Camera.Get()) camera->Camera_SetZoomA(1.0f, 1.0f, 0.0f);
}

void SGS_CameraNavigation::CameraNavigation_UpdateFitVisuals()
{
    SGS_Camera* camera = m_Camera.Get();
    SGS_Scene* scene = Member_GetScene();
    if (!(m_NavigationFlags & NF_FIT) || !camera || !scene) return;
    GEO_Box box;
    scene->Scene_GetVisualsBoundingBox(box, 0);
    // A box turned inside out on all three axes holds no visuals, and the zoom is left as it is.
    if (box.minimum.x > box.maximum.x && box.minimum.y > box.maximum.y && box.minimum.z > box.maximum.z)
        return;
    // Half of the mean of width and depth, used as a half-width that does not depend on the
    // heading. A box of 4 by 2 gives 6 * 0.25 = 1.5.
    const float h = ((box.maximum.x - box.minimum.x) + (box.maximum.y - box.minimum.y)) * 0.25f;
    const ADY_Body* dynamics = camera->Body_GetDynamics();
    const MAT_Vector3 target{dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_CENTRE).Channel_GetValue(),
                             dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_CENTRE + 1).Channel_GetValue(),
                             dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_CENTRE + 2).Channel_GetValue()};
    // The distance from the camera to its orbit centre is the depth at which the half-width gets
    // projected.
    const float g = std::sqrt((camera->Body_GetWorld().origin - target).Vector3_GetLengthSquared());
    // Camera space rows: origin, x (right), y (forward), z (up).
    const MAT_Matrix4& projection =
        camera->Camera_GetViewTransformation()->Transformation_GetProjectionMatrix();
    // Gives the horizontal screen distance from the centre of a point x to the side at depth g.
    // The division by w is left out when w is about zero.
    const auto project = [&](float x)
    {
        const MAT_Vector4& o = projection.row[0];
        const MAT_Vector4& r = projection.row[1];
        const MAT_Vector4& f = projection.row[2];
        const float px = o.x + r.x * x + f.x * g, pw = o.w + r.w * x + f.w * g;
        return std::fabs(std::fabs(pw) <= MAT_kZero ? px : px / pw);
    };
    const float viewScale = camera->Camera_GetViewScaleChannel(0).Channel_GetValue();
    // The wider side decides. With a projected 0.5, a margin of 0.25 and a view scale of 1, j is
    // 0.4 and the zoom becomes 2.5. Dividing by the view scale takes out scaling that the
    // projection already contains.
    const float j = std::fmax(project(h), project(-h)) / (m_FitMargin + 1.0f) / viewScale;
    // A zero or infinite j would give an unusable zoom, so this call then changes nothing.
    if (!std::isfinite(j) || std::fabs(j) <= MAT_kZero) return;
    camera->Camera_SetZoomA(1.0f / j, 1.0f / j, 0.05f);
    ADY_Body* body = camera->Body_GetDynamics();
    body->Body_SetPositionMode(ADY_Body::PM_ORBIT);
    body->Body_SetOrbitHeading(m_FitYaw, 0, 0.1f);
}

SGS_Visual* SGS_CameraNavigation::CameraNavigation_GetPointerVisual() const
{
    SGS_Scene* scene = Member_GetScene();
    // The touched member may be something other than a visual or may be marked for deletion; both
    // give null, which callers treat as "nothing under the pointer".
    SGS_Member* member = scene ? scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED) : nullptr;
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()) || (member->m_Flags & DAB_Node::FLAG_GARBAGE))
        return nullptr;
    return static_cast<SGS_Visual*>(member);
}

int32_t SGS_CameraNavigation::CameraNavigation_MayDragCamera(SGS_Member* visual)
{
    // Returns 1 when a drag may move the camera. The order of tests is lock, kind of member,
    // avatar, then edit mode; outside edit mode whatever passes the first three may be dragged on.
    // Null is valid and stands for empty space.
    if (m_NavigationFlags & NF_LOCKED) return 0;
    if (visual && !RTTI_IsKindOf(visual, SGS_Visual::GetStaticClass())) return 0;
    // A drag on a turnable avatar turns the avatar instead.
    if (visual)
    {
        // The test uses the owner of the root graph, so a drag on something worn by an avatar
        // counts as a drag on the avatar.
        SGS_VisualGraph* graph = static_cast<SGS_Visual*>(visual)->Visual_GetGraph()->VisualGraph_GetRoot(0);
        SGS_Visual* root = graph ? graph->VisualGraph_GetOwner() : static_cast<SGS_Visual*>(visual);
        if (RTTI_IsKindOf(root, SGS_User::GetStaticClass()) &&
            SGS_NavigationUser::NavigationUser_IsTurnable(root))
            return 0;
    }
    SGS_Scene* scene = Member_GetScene();
    if (!scene || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return 1;
    SGS_RoomEditing* editing = SGS_RoomEditing::Role_Get();
    SGS_NavigationEdit* editor =
        editing ? editing->RoomEditing_GetNavigationEdit(scene->Scene_GetOwnerApplet()) : nullptr;
    if (!editor) return 1;
    // The cast relies on the type test above, which already refused members that are not visuals.
    auto* shown = static_cast<SGS_Visual*>(visual);
    SGS_Visual* picked = editor->NavigationEdit_GetPickedVisual();
    if (shown && picked)
    {
        const int32_t kind = shown->Visual_GetKind();
        if (kind == SGS_Visual::VK_ATTACHMENT)
        {
            // An attachment belongs to the item at its root: dragging it while that item is picked
            // moves the item, so the camera stays still.
            SGS_VisualGraph* root = shown->Visual_GetGraph()->VisualGraph_GetRoot(0);
            if (root && root->VisualGraph_GetOwner() == picked) return 0;
        }
        else if (kind != SGS_Visual::VK_FLOOR && shown == picked)
            return 0;
    }
    const AIO_Input* input = AIO_Input::GetStatic();
    if (input && (input->Input_GetDeviceFlags() & AIO_Input::DEVICE_KEYBOARD))
    {
        const uint32_t flags = editor->NavigationEdit_GetEditFlags();
        switch (editor->NavigationEdit_GetGizmoMode())
        {
        case 5:
            return (flags & SGS_NavigationEdit::EF_LIFT) ? 0 : 1;
        case 0:
        case 1:
        case 2:
        case 3:
            // The mode number selects the flag: mode 2 tests EF_AXIS_0 shifted left by 2. If the
            // flag is set, the drag belongs to the editing gizmo and the camera must not move.
            return (flags & (SGS_NavigationEdit::EF_AXIS_0 << editor->NavigationEdit_GetGizmoMode())) ? 0 : 1;
        default:
            return 1;
        }
    }
    if (!shown) return 1;
    if (shown->Visual_GetKind() == SGS_Visual::VK_VIEWER_DUMMY) return 0;
    // Only a floor showing a placed item lets the camera move.
    return shown->Visual_GetKind() == SGS_Visual::VK_FLOOR && shown->Visual_GetObjectData() ? 1 : 0;
}

void SGS_CameraNavigation::CameraNavigation_StopDragTimers()
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    scene->Scene_StopTimer(MOS_StringT<24, 1>(u"dragtimer_start"));
    scene->Scene_StopTimer(MOS_StringT<24, 1>(u"dragtimer_stop"));
}

// ---- flat camera ----

void SGS_CameraNavigation::CameraNavigation_SetFrameZoomLimits(float lower, float upper)
{
    m_FrameZoomLower = lower;
    m_FrameZoomUpper = upper;
}

void SGS_CameraNavigation::CameraNavigation_SetFrameZoom(float zoom, int32_t)
{
    // Clamps to the limits: with 1 and 4, a zoom of 5 becomes 4 and 0.5 becomes 1. The value is
    // kept even without a camera.
    m_FrameZoom =
        zoom < m_FrameZoomLower ? m_FrameZoomLower : (zoom < m_FrameZoomUpper ? zoom : m_FrameZoomUpper);
    if (SGS_Camera* camera = m_Camera.Get()) camera->Camera_SetFrameZoom(m_FrameZoom);
}

void SGS_CameraNavigation::CameraNavigation_TurnFrame(float amount, int32_t operation)
{
    switch (operation)
    {
    case 0:
    case 5:
        m_FrameAngle = m_DefaultFrameAngle;
        break;
    case 1:
        m_FrameAngle = amount;
        break;
    case 2:
        m_FrameAngle += amount;
        break;
    case 3:
        m_FrameAngle -= amount;
        break;
    default:
        break;
    }
    SGS_Camera* camera = m_Camera.Get();
    if (!camera) return;
    // m_FrameAngle itself keeps running past a full turn; only the copy for the camera is reduced.
    // An angle of 7.0 leaves about 0.717 after the fmod.
    const float angle = MAT_WrapAngle(std::fmod(m_FrameAngle, 6.2831855f));
    if (std::fabs(angle - camera->Camera_GetFrameAngle().angle) <= MAT_kZero)
    {
        // The frame already stands at this angle, so a pending change request is withdrawn instead
        // of a new one being made.
        camera->Camera_SetFlags(camera->Camera_GetFlags() & ~uint32_t(SGS_Camera::CF_CHANGE_REQUESTED));
        return;
    }
    MAT_Angle turned;
    turned.Angle_Set(angle);
    camera->Camera_SetFrameAngle(turned);
    // The request flag is set only after the new angle is in place.
    camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_CHANGE_REQUESTED);
}

// ---- per tick ----

void SGS_CameraNavigation::Member_Simulate(float time, float)
{
    SGS_Camera* camera = m_Camera.Get();
    if (!camera) return;
    // Several steps below fire events whose handlers may delete this object, so the reference is
    // tested after each of them.
    RTTI_Reference<SGS_CameraNavigation> alive(this);
    // The arrow keys' count sets speed and direction: a count of -3, from three presses of the
    // left key, adds 0.0015 per call. The scene switch can suspend this without losing the count.
    if ((m_NavigationFlags & NF_AUTO_ROTATING) && m_AutoRotationSteps != 0 &&
        NavigationSwitch(SGS_SceneSwitches::SWITCH_AUTOROTATE))
        CameraNavigation_Step(AXIS_YAW,
                              m_AutoRotationSteps < 0 ? SGS_NavChannel::OP_ADD : SGS_NavChannel::OP_SUBTRACT,
                              float(std::abs(m_AutoRotationSteps)) * 0.0005f, 0, -kNone, kNone);
    // This rotation, set by CameraNavigation_SetAutoRotation, is independent of the keys and the
    // switch and adds to theirs.
    if (m_AutoRotationSpeed != 0.0f)
        CameraNavigation_Step(
            AXIS_YAW, m_AutoRotationSpeed < 0.0f ? SGS_NavChannel::OP_ADD : SGS_NavChannel::OP_SUBTRACT,
            std::fabs(m_AutoRotationSpeed), 0, -kNone, kNone);
    CameraNavigation_UpdateAutoReset();
    if (!alive) return;
    CameraNavigation_UpdateFitVisuals();
    // Touch rotation: the drag gestures' motion of this tick turns the camera at once.
    if (NavigationHasTouch())
    {
        SGS_Gesture* dragX = m_Gestures[GESTURE_DRAG_X];
        SGS_Gesture* dragY = m_Gestures[GESTURE_DRAG_Y];
        const bool horizontal = (m_NavigationFlags & NF_HORIZONTAL) != 0;
        const bool vertical = (m_NavigationFlags & NF_VERTICAL) != 0;
        // The gestures are updated in other gesture modes as well; only the turn itself is limited
        // to mode 0.
        if (horizontal) dragX->Gesture_Update(time, 1);
        if (vertical) dragY->Gesture_Update(time, 1);
        if (m_GestureMode == 0)
            CameraNavigation_Rotate(
                {horizontal ? dragX->Gesture_GetValue() - dragX->Gesture_GetPreviousValue() : 0.0f,
                 vertical ? dragY->Gesture_GetValue() - dragY->Gesture_GetPreviousValue() : 0.0f},
                1);
        if (!alive) return;
    }
    CameraNavigation_UpdatePinch(time);
    if (!alive) return;
    // Read again because an event handler may have replaced or removed the camera meanwhile.
    camera = m_Camera.Get();
    SGS_Visual* followed = m_FollowedVisual.Get();
    if (!camera || !followed) return;
    const REN_Visual* drawn = followed->Visual_GetRenderVisual();
    if (!(followed->Visual_GetFlags() & 0x1u) || (drawn && (drawn->m_Flags & 0x4u)))
        camera->Camera_FocusOn(nullptr, 0.0f, 0.0f);
    const MAT_Vector3 position = followed->Body_GetWorld().origin;
    camera->Camera_FocusOn(&position, 2.0f, 1.0f);
}

// ---- handlers ----

void SGS_CameraNavigation::OnConfigFileGetsSavedImplementation(const EVS_RecordT<>&)
{
    CameraNavigation_SaveChannel();
}

void SGS_CameraNavigation::OnMouseDraggedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2, MAT_Vector2,
                      MAT_Vector2>& record)
{
    // Only the right button turns the camera; other buttons' drags are left to the scene.
    if (record.Arg<0>() != SGS_ScenePick::BT_RIGHT) return;
    const bool ending = record.Arg<1>() == SGS_Member::ST_LEFT;
    if (CameraNavigation_MayDragCamera(CameraNavigation_GetPointerVisual()))
    {
        // The scene's camera action lasts from the drag's first camera move to its end.
        SGS_Scene* scene = Member_GetScene();
        // The flag makes the opening 1 fire once per drag. The drag's last message opens no
        // action, since it would be closed again at once.
        if (!ending && !(m_NavigationFlags & NF_CAMERA_ACTION) && scene)
        {
            m_NavigationFlags |= NF_CAMERA_ACTION;
            RTTI_Reference<SGS_CameraNavigation> alive(this);
            scene->CameraActionOnOff.Event_Fire(1);
            if (!alive) return;
        }
        CameraNavigation_Rotate(record.Arg<3>(), 1);
    }
    // Done even if the pointer now rests on something that refuses the drag, so an opened action
    // always gets its closing 0.
    if (ending) CameraNavigation_EndCameraAction();
}

void SGS_CameraNavigation::CameraNavigation_EndCameraAction()
{
    if (!(m_NavigationFlags & NF_CAMERA_ACTION)) return;
    // Cleared before the event fires, so a handler that comes back here does not fire a second 0.
    m_NavigationFlags &= ~uint32_t(NF_CAMERA_ACTION);
    if (SGS_Scene* scene = Member_GetScene()) scene->CameraActionOnOff.Event_Fire(0);
}

void SGS_CameraNavigation::OnMouseDoubleClickedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>&)
{
}

void SGS_CameraNavigation::OnMouseReleasedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>&)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    // A release before the start timer runs out cancels the pending drag start; the stop timer
    // begins anew with the full delay.
    scene->Scene_StopTimer(MOS_StringT<24, 1>(u"dragtimer_start"));
    scene->Scene_RestartTimer(MOS_StringT<24, 1>(u"dragtimer_stop"), m_DragStopDelay);
}

void SGS_CameraNavigation::OnMouseWheeledImplementation(const EVS_RecordT<PIG_Point>& record)
{
    // Fitting sets the zoom by itself at each simulation call, so the wheel is ignored while it is
    // on.
    if (m_NavigationFlags & NF_FIT) return;
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    AIO_Input* input = AIO_Input::GetStatic();
    if (input && input->Input_GetMouse() && !scene->Scene_HasViewportFocus(0))
        scene->Scene_SetViewportFocus(1);
    const int32_t amount = record.Arg<0>().y;
    if (SGS_Visual* visual = CameraNavigation_GetPointerVisual())
    {
        OS_InputMessage message;
        // The visual under the pointer is offered the wheel first. If it takes the message, the
        // camera does not zoom.
        SGS_Scene::Scene_InitInput(message, OS_InputMessage::MT_MOUSEWHEEL,
                                   scene->Scene_GetPick().m_Position);
        message.m_WheelDelta = amount;
        RTTI_Reference<SGS_CameraNavigation> alive(this);
        if (visual->Member_ProcessInput(message) || !alive) return;
    }
    // A negative wheel amount subtracts and so zooms in. Only its sign counts; the size of the
    // step is m_WheelStep.
    CameraNavigation_Step(AXIS_ZOOM, amount < 0 ? SGS_NavChannel::OP_SUBTRACT : SGS_NavChannel::OP_ADD,
                          m_WheelStep, 0, m_WheelLowerBound, kNone);
    CameraNavigation_ReportZoom();
}

void SGS_CameraNavigation::OnUserInputKeyboardImplementation(
    const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || message->m_Type != OS_InputMessage::MT_KEYDOWN) return;
    const int32_t key = message->m_Character;
    RTTI_Reference<SGS_CameraNavigation> alive(this);
    if (key == KEY_PAGE_DOWN || key == KEY_PAGE_UP)
    {
        // Page down zooms in and page up zooms out by one full step, without the wheel's step and
        // bound.
        CameraNavigation_Step(AXIS_ZOOM,
                              key == KEY_PAGE_DOWN ? SGS_NavChannel::OP_SUBTRACT : SGS_NavChannel::OP_ADD,
                              1.0f, 0, -kNone, kNone);
        CameraNavigation_ReportZoom();
        return;
    }
    OS_Windows* os = OS_GetInstance();
    if (os && os->OS_IsAltDown(1, 1))
    {
        // With Alt held, an arrow turns by 40, the same as a drag of that length, but without the
        // immediate flag. Other keys give a zero turn, which CameraNavigation_Rotate ignores.
        const MAT_Vector2 turn = key == KEY_LEFT    ? MAT_Vector2{-40.0f, 0.0f}
                                 : key == KEY_RIGHT ? MAT_Vector2{40.0f, 0.0f}
                                 : key == KEY_UP    ? MAT_Vector2{0.0f, -40.0f}
                                 : key == KEY_DOWN  ? MAT_Vector2{0.0f, 40.0f}
                                                    : MAT_Vector2{0.0f, 0.0f};
        CameraNavigation_Rotate(turn, 0);
        if (!alive) return;
    }
    if (!NavigationSwitch(SGS_SceneSwitches::SWITCH_AUTOROTATE)) return;
    if (key == KEY_LEFT || key == KEY_RIGHT)
    {
        m_NavigationFlags |= NF_AUTO_ROTATING;
        // Each press changes the speed by one step, so the opposite arrow first slows the
        // rotation, and equal presses cancel out at 0.
        m_AutoRotationSteps += key == KEY_LEFT ? -1 : 1;
    }
    else if (key == KEY_UP || key == KEY_DOWN)
        m_NavigationFlags &= ~uint32_t(NF_AUTO_ROTATING);
}

void SGS_CameraNavigation::OnInputSniperCancelImplementation(const EVS_RecordT<>&)
{
    // Level 0 with a zero centre is the same state that CameraNavigation_Start sets.
    CameraNavigation_SniperZoom(0, {0.0f, 0.0f});
}
