// The camera navigation: the invisible member that steers one scene's camera. Right-button drags
// orbit and tilt it, the wheel and Page Up / Page Down zoom it, Alt with the arrows turns it; on touch
// screens a pan rotates it with inertia and a pinch zooms it, and the scene glides back after a pinch.
// It keeps its three axes (yaw, pitch, zoom) as rows of a string node of the data tree, fits all
// visuals into the view, follows a visual, and steps a sniper zoom towards a screen point. A flat
// camera (frame mode) is turned and zoomed through the frame operations instead. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"
#include "scene/sgs_nav_channel.h"
#include "scene/sgs_scene_pick.h"

#include <cfloat>
#include <cstdint>

class DAB_Node;
class DAB_String;
class OS_InputMessage;
struct PIG_Point;
class SGS_Camera;
class SGS_Gesture;
class SGS_Visual;

namespace EVS_Tag
{
struct CameraZoomed;
struct CameraRotated;
} // namespace EVS_Tag

class SGS_CameraNavigation : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_CameraNavigation)

public:
    enum : uint32_t
    {
        NF_INPUT = 0x1,           // keyboard, wheel and pinch are handled
        NF_HORIZONTAL = 0x2,      // drags change the yaw
        NF_VERTICAL = 0x4,        // drags change the pitch (the dominant direction wins)
        NF_SCENE_DRAG = 0x8,      // the pinch centre moves the scene on the canvas
        NF_RESET_ZOOM = 0x10,     // auto-reset glides the zoom back
        NF_RESET_POSITION = 0x20, // auto-reset glides the scene's position back
        NF_RESET_ARMED = 0x40,    // a glide waits for its delay
        NF_AUTO_ROTATING = 0x80,
        NF_RESETTING = 0x100, // a glide runs; pinches are ignored
        NF_DISABLED = 0x200,
        NF_LOCKED = 0x400, // drags may not move the camera
        NF_PAN_HOLD = 0x800,
        NF_FIT = 0x1000,
        NF_PAN_REFUSED = 0x2000, // the pan began on something that keeps the drag
        NF_WHEEL_LIMITS = 0x4000,
        NF_STARTED = 0x8000,
        NF_CAMERA_ACTION = 0x10000, // a right-button drag moves the camera (CameraActionOnOff 1 raised)
    };
    enum AXIS : int32_t
    {
        AXIS_YAW = 0,
        AXIS_PITCH = 1,
        AXIS_ZOOM = 2,
    };
    enum GESTURE : int32_t
    {
        GESTURE_DRAG_X = 0,
        GESTURE_DRAG_Y = 1,
        GESTURE_PINCH = 2,
        GESTURE_CENTRE_X = 3,
        GESTURE_CENTRE_Y = 4,
        GESTURE_COUNT = 5,
    };
    static constexpr float kNone = SGS_NavChannel::kNoLimit;

    SGS_CameraNavigation();
    // Disconnects every handler and deletes the gestures.
    ~SGS_CameraNavigation() override;
    // Switches fit mode off.
    void Node_OnGarbage() override;
    // Auto-rotation, auto-reset, fit, touch rotation, pinch and follow.
    void Member_Simulate(float time, float tick) override;

    // ---- start, stop and configuration ----
    // Starts simulating, attaches the camera and the own "navchannel", sets up and applies the axes
    // and connects the handlers (the pan handler with a touch device, else the drag handler).
    void CameraNavigation_Start(SGS_Camera* camera);
    // Saves the rows, disconnects the handlers and stops simulating.
    void CameraNavigation_Stop();
    // Links this navigation and the camera both ways (null unlinks).
    void CameraNavigation_SetCamera(SGS_Camera* camera);
    SGS_Camera* CameraNavigation_GetCamera() const;
    // 0 disables all input and locks the three axes; 1 undoes both.
    void CameraNavigation_SetEnabled(int32_t enabled);
    // 1: drags may not move the camera and the axes take their second lock.
    void CameraNavigation_SetLocked(int32_t locked);
    // Flags horizontal, vertical, input and scene drag; input connects the keyboard, wheel and pinch.
    void CameraNavigation_SetInputs(int32_t horizontal, int32_t vertical, int32_t input, int32_t sceneDrag);
    void CameraNavigation_SetRotationLimits(float yawMinimum, float yawMaximum, float pitchMinimum,
                                            float pitchMaximum);
    // On: the wheel steps by the step and stops at the lower bound; off: step 1, no bound. Only a
    // change of the on state changes anything.
    void CameraNavigation_SetWheelZoom(int32_t on, float step, float lowerBound);
    // The flat camera's zoom default, spare factor and range; flag horizontal. An unset flat zoom
    // becomes the default; the zoom is then clamped and handed to the camera.
    void CameraNavigation_SetFlatZoomRange(float defaultZoom, float spareFactor, float minimum, float maximum,
                                           int32_t horizontal);
    void CameraNavigation_SetDragStopDelay(float seconds) { m_DragStopDelay = seconds; }
    // Speed per tick in yaw range units (its sign gives the direction), 0 ends; the second value is kept.
    void CameraNavigation_SetAutoRotation(float speed, float second);
    // Kept and answered; no effect on the camera.
    void CameraNavigation_SetVideoMode(int32_t on, float a, float b);
    int32_t CameraNavigation_GetVideoMode(float* a, float* b) const;
    void CameraNavigation_SetFollowedVisual(SGS_Visual* visual);
    void CameraNavigation_SetPanHold(int32_t on);

    // ---- axes and rows ----
    // Each axis from its default, then from its row of the channel when that row is not empty.
    void CameraNavigation_SetupAxes();
    // The three rows into the channel; only when started, with a channel and a perspective camera.
    void CameraNavigation_SaveChannel();
    // Saves into the old channel, takes the node (none: the own "navchannel") and applies it at once.
    void CameraNavigation_SetChannel(DAB_Node* node);
    // Loads the axis from the node's row (none: the given values only).
    void CameraNavigation_ConfigureChannel(DAB_String* node, int32_t axis, float base, float step,
                                           float speed, float minimum, float maximum);
    // Re-applies the three axes immediately; with updateNow the camera takes them at once.
    void CameraNavigation_ApplyAxes(int32_t updateNow);
    // Back to the base for each chosen axis, blended over its speed.
    void CameraNavigation_ResetAxes(int32_t yaw, int32_t pitch, int32_t zoom, int32_t updateNow);

    // ---- moves ----
    // One unit of amount turns the yaw by 0.01 of its range and the pitch likewise.
    void CameraNavigation_Rotate(const MAT_Vector2& amount, int32_t immediate);
    void CameraNavigation_ZoomStep(int32_t zoomIn, float step, int32_t immediate, float minimum,
                                   float maximum, int32_t force);
    // The zoom position becomes value range units above the base (only with NF_INPUT).
    void CameraNavigation_SetZoom(float value, int32_t immediate);
    // A yaw other than 0 switches fit mode on; 0 switches it off.
    void CameraNavigation_SetFitVisuals(float yaw, float margin, int32_t argument);
    void CameraNavigation_UpdateFitVisuals();
    // 1 when a drag on the visual (or none) may move the camera.
    int32_t CameraNavigation_MayDragCamera(SGS_Member* visual);
    void CameraNavigation_StopDragTimers();

    // ---- flat camera ----
    // Frame-mode zoom: clamped into the flat range, stored and handed to the camera. The operation is
    // not used.
    void CameraNavigation_SetFrameZoom(float zoom, int32_t operation);
    // Frame-mode heading: 0 and 5 reset the angle to the flat default, 1 sets it, 2 adds, 3 subtracts;
    // the camera takes the angle wrapped into [-pi, pi) unless it already has it.
    void CameraNavigation_TurnFrame(float amount, int32_t operation);
    void CameraNavigation_SetFrameZoomLimits(float lower, float upper);
    void CameraNavigation_SetDefaultFrameAngle(float angle) { m_DefaultFrameAngle = angle; }
    float CameraNavigation_GetFrameZoom() const { return m_FrameZoom; }
    float CameraNavigation_GetFrameAngle() const { return m_FrameAngle; }

    // ---- touch and sniper zoom ----
    // 1 while any gesture moves faster than 0.001 per tick or is not idle.
    int32_t CameraNavigation_IsGestureActive() const;
    // Reconfigures the two drag gestures: first components horizontal, second vertical.
    void CameraNavigation_SetDragFeel(const MAT_Vector2& scale, const MAT_Vector2& damping,
                                      const MAT_Vector2& follow);
    void CameraNavigation_SetAutoReset(int32_t zoom, int32_t position, float delay, float duration);
    void CameraNavigation_SetSniper(int32_t levelCount, float factor, float duration);
    // 1 when the level reached is the one asked for.
    int32_t CameraNavigation_SniperZoom(int32_t level, const MAT_Vector2& point);
    void CameraNavigation_FeedPan(const OS_InputMessage& message);
    void CameraNavigation_UpdatePinch(float time);
    void CameraNavigation_UpdateAutoReset();

    // ---- state ----
    uint32_t CameraNavigation_GetFlags() const { return m_NavigationFlags; }
    const SGS_NavChannel& CameraNavigation_GetAxis(int32_t axis) const { return m_Axes[axis % 3]; }
    DAB_String* CameraNavigation_GetChannel() const;
    SGS_Gesture* CameraNavigation_GetGesture(int32_t gesture) const
    {
        return m_Gestures[gesture % GESTURE_COUNT];
    }
    int32_t CameraNavigation_GetGestureMode() const { return m_GestureMode; }
    int32_t CameraNavigation_GetAutoRotationSteps() const { return m_AutoRotationSteps; }
    int32_t CameraNavigation_GetSniperLevel() const { return m_SniperLevel; }
    const MAT_Vector2& CameraNavigation_GetSniperCentre() const { return m_SniperCentre; }
    float CameraNavigation_GetPinchReferenceZoom() const { return m_PinchReferenceZoom; }
    const MAT_Vector2& CameraNavigation_GetResetTargetPosition() const { return m_ResetTargetPosition; }
    float CameraNavigation_GetResetTargetZoom() const { return m_ResetTargetZoom; }
    float CameraNavigation_GetDragStopDelay() const { return m_DragStopDelay; }

    EVS_Event0<SGS_CameraNavigation, EVS_Tag::CameraZoomed> CameraZoomed;
    EVS_Event0<SGS_CameraNavigation, EVS_Tag::CameraRotated> CameraRotated;

    void OnConfigFileGetsSavedImplementation(const EVS_RecordT<>& record);
    void
    OnMouseDraggedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION,
                                                   MAT_Vector2, MAT_Vector2, MAT_Vector2>& record);
    void
    OnMouseDoubleClickedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& record);
    void OnMouseReleasedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& record);
    void OnMouseWheeledImplementation(const EVS_RecordT<PIG_Point>& record);
    void OnGesturePanImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnInputSniperCancelImplementation(const EVS_RecordT<>& record);
    void OnGesturePinchImplementation(const EVS_RecordT<const OS_InputMessage*>& record);

private:
    enum HANDLER : int32_t
    {
        H_CONFIG_SAVE,
        H_DRAG,
        H_DOUBLE_CLICK,
        H_RELEASE,
        H_WHEEL,
        H_PAN,
        H_KEYBOARD,
        H_SNIPER_CANCEL,
        H_PINCH,
        H_SPARE,
        H_COUNT,
    };

    bool CameraNavigation_IsFlat() const;
    // The visual the scene tracks under the pointer (none when it is marked for deletion).
    SGS_Visual* CameraNavigation_GetPointerVisual() const;
    DAB_String* CameraNavigation_FindOwnChannel() const;
    void CameraNavigation_Step(int32_t axis, int32_t operation, float amount, int32_t immediate,
                               float minimum, float maximum);
    void CameraNavigation_ReportZoom();
    // Raises the scene's CameraActionOnOff (0) when a camera drag had raised (1).
    void CameraNavigation_EndCameraAction();
    // The glide's start, captured once its delay has passed; false while it waits.
    bool CameraNavigation_BeginGlide(float now);

    EVS_HandlerTemplate<SGS_CameraNavigation> m_Handlers[H_COUNT];
    uint32_t m_NavigationFlags = 0;
    RTTI_Reference<DAB_String> m_Channel;
    RTTI_Reference<SGS_Visual> m_FollowedVisual;
    RTTI_Reference<SGS_Camera> m_Camera;
    SGS_NavChannel m_Axes[3];
    SGS_Gesture* m_Gestures[GESTURE_COUNT] = {};
    int32_t m_AutoRotationSteps = 0;
    float m_AutoRotationSpeed = 0.0f;
    float m_AutoRotationSecond = 0.0f;
    int32_t m_GestureMode = 4;
    MAT_Vector2 m_ResetTargetPosition{-1.0f, -1.0f};
    float m_ResetTargetZoom = 1.0f;
    MAT_Vector2 m_ResetStartPosition{0.0f, 0.0f};
    float m_ResetStartZoom = 1.0f;
    float m_ResetStartTime = -1.0f;
    float m_ResetDelay = 0.5f;
    float m_ResetDuration = 0.3f;
    float m_PinchReferenceZoom = 1.0f;
    int32_t m_SniperLevel = 0;
    MAT_Vector2 m_SniperCentre{0.0f, 0.0f};
    MAT_Vector2 m_LastSniperPoint{0.0f, 0.0f};
    int32_t m_SniperLevelCount = 1;
    float m_SniperFactor = 2.0f;
    float m_SniperDuration = 0.25f;
    float m_DragStopDelay = 0.5f;
    float m_FitYaw = 0.0f;
    float m_FitMargin = 0.0f;
    float m_WheelLowerBound = -kNone;
    float m_WheelStep = 1.0f;
    MAT_Vector2 m_SavedScreenPosition{0.0f, 0.0f};
    float m_FrameAngle = 0.0f;
    float m_FrameZoom = -1.0f;
    float m_DefaultFrameAngle = 0.02f; // the flat default, also the first flat zoom
    float m_FlatSpareFactor = 1.125f;
    float m_FrameZoomLower = 0.01f;
    float m_FrameZoomUpper = 0.5f;
    MAT_Vector2 m_YawLimits{-kNone, kNone};
    MAT_Vector2 m_PitchLimits{-kNone, kNone};
    int32_t m_VideoMode = 0;
    MAT_Vector2 m_VideoModeValues{0.0f, 0.0f};
};
