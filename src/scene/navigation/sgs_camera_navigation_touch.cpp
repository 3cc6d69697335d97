// The touch side of the camera navigation: pan and pinch gestures, the glide back after a pinch and
// the stepped sniper zoom.
#include "scene/navigation/sgs_camera_navigation.h"

#include "platform/os_input_message.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_gesture.h"
#include "scene/sgs_scene.h"
#include "window/aio_input.h"
#include "window/aio_touch.h"

#include <cmath>

namespace
{
// Passed negated and as is for the last two parameters of both drag gestures, so it works as a
// symmetric pair; it stays well below the largest float.
constexpr float kTouchBound = 4.2535293e37f;

// Null when there is no input object or it has no touch device; the pinch update and the start of
// the glide both do nothing then.
AIO_Touch* TouchDevice()
{
    AIO_Input* input = AIO_Input::GetStatic();
    return input ? input->Input_GetTouch() : nullptr;
}

// The glide's ease: slow at both ends, e(0.5) = 0.5.
float TouchEase(float t)
{
    // Two quartic halves that meet at 0.5. At t = 0.25, u is 0.5 and the result 0.03125; at t =
    // 0.75 it is 0.96875. At t = 1, u is 0 and the result exactly 1, which the end test of the
    // glide relies on.
    if (t < 0.5f)
    {
        const float u = 2.0f * t;
        return 0.5f * u * u * u * u;
    }
    const float u = 2.0f - 2.0f * t;
    return 1.0f - 0.5f * u * u * u * u;
}

// The gesture state of a pan or pinch message: its four phases wait for begin, begin, handle and end
// follow each other from waitForBegin on in the gestures' order; -1 for any other type.
int32_t TouchGestureState(int32_t type, int32_t waitForBegin)
{
    // Works by plain subtraction, so the message types of one gesture must stay consecutive and in
    // the order of the gesture states; inserting or reordering either enum breaks the mapping.
    const int32_t state = type - waitForBegin;
    return state >= SGS_Gesture::GS_WAIT_FOR_BEGIN && state <= SGS_Gesture::GS_ENDED ? state : -1;
}
} // namespace

int32_t SGS_CameraNavigation::CameraNavigation_IsGestureActive() const
{
    // Empty slots are skipped here, whereas the pan, pinch and drag feel code uses its gestures
    // without a null test.
    for (const SGS_Gesture* gesture : m_Gestures)
        if (gesture && gesture->Gesture_IsActive()) return 1;
    return 0;
}

void SGS_CameraNavigation::CameraNavigation_SetDragFeel(const MAT_Vector2& scale, const MAT_Vector2& damping,
                                                        const MAT_Vector2& follow)
{
    // Both drag gestures must exist by now. Only the scale, damping and follow differ between the
    // two directions.
    m_Gestures[GESTURE_DRAG_X]->Gesture_SetParameters(0, scale.x, damping.x, follow.x, 0.3f, -kTouchBound,
                                                      kTouchBound);
    m_Gestures[GESTURE_DRAG_Y]->Gesture_SetParameters(0, scale.y, damping.y, follow.y, 0.3f, -kTouchBound,
                                                      kTouchBound);
}

void SGS_CameraNavigation::CameraNavigation_SetAutoReset(int32_t zoom, int32_t position, float delay,
                                                         float duration)
{
    // Only the two choices change here. Delay and duration are read afresh on each update, so new
    // values also affect a glide that is already waiting or running.
    m_NavigationFlags =
        zoom ? (m_NavigationFlags | NF_RESET_ZOOM) : (m_NavigationFlags & ~uint32_t(NF_RESET_ZOOM));
    m_NavigationFlags = position ? (m_NavigationFlags | NF_RESET_POSITION)
                                 : (m_NavigationFlags & ~uint32_t(NF_RESET_POSITION));
    m_ResetDelay = delay;
    m_ResetDuration = duration;
}

void SGS_CameraNavigation::CameraNavigation_SetSniper(int32_t levelCount, float factor, float duration)
{
    m_SniperLevelCount = levelCount;
    m_SniperFactor = factor;
    m_SniperDuration = duration;
}

// Without a camera nothing changes and 0 is returned. Otherwise the level, the centre and the
// gesture mode are updated even if the level stays the same.
int32_t SGS_CameraNavigation::CameraNavigation_SniperZoom(int32_t level, const MAT_Vector2& point)
{
    SGS_Camera* camera = m_Camera.Get();
    if (!camera) return 0;
    // From the top level any request goes back to 0, so repeated calls cycle. Otherwise negative
    // requests become 0 and large ones are capped: with 3 levels, a request for 5 from level 1
    // gives 3.
    const int32_t target = (m_SniperLevel == m_SniperLevelCount || level < 0)
                               ? 0
                               : (level < m_SniperLevelCount ? level : m_SniperLevelCount);
    m_LastSniperPoint = point;
    if (target < 1)
    {
        // Level 0 is the unzoomed view, so the centre is dropped as well. The way back takes
        // longer from deeper levels: from level 3 at 0.25 per level it lasts 3 * 0.25 / 1.5 = 0.5.
        // Already at 0, the camera is left alone.
        m_SniperCentre = {0.0f, 0.0f};
        if (target != m_SniperLevel)
            camera->Camera_SetZoomAndOffset(
                1.0f, 1.0f, 0.0f, 0.0f, float(std::abs(target - m_SniperLevel)) * m_SniperDuration / 1.5f);
    }
    else
    {
        const float s = std::pow(m_SniperFactor, float(target));
        // Asking for the current level again gives k = 0, which keeps the centre whatever the
        // point is.
        const float k = target == m_SniperLevel ? 0.0f : 1.0f - m_SniperFactor;
        // For one level up this keeps the point in place under x * s + centre. With factor 2,
        // centre 0 and point 100 the new centre is -100, and 100 * 2 - 100 is 100 again. The next
        // level at the same point gives -100 + 200 * -1 = -300, and 100 * 4 - 300 is still 100.
        m_SniperCentre = {m_SniperCentre.x + (point.x - m_SniperCentre.x) * k,
                          m_SniperCentre.y + (point.y - m_SniperCentre.y) * k};
        camera->Camera_SetZoomAndOffset(s, s, m_SniperCentre.x, m_SniperCentre.y, m_SniperDuration);
    }
    // Stored only now because the duration and k above compare the target with the old level.
    m_SniperLevel = target;
    CameraNavigation_StopDragTimers();
    m_GestureMode = 2;
    // 0 tells the caller that the request was capped or turned into a return to level 0.
    return target == level ? 1 : 0;
}

void SGS_CameraNavigation::OnGesturePanImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message) return;
    const int32_t type = message->m_Type;
    // While disabled no new pan may begin, but handle and end still pass so that a pan already
    // under way can finish.
    if ((m_NavigationFlags & NF_DISABLED) && type != OS_InputMessage::MT_GESTURE_PAN_HANDLE &&
        type != OS_InputMessage::MT_GESTURE_PAN_END)
        return;
    // The refusal is decided once, at the begin, and holds for the handle messages that follow.
    // The end clears it before the test below, so the end of a refused pan is still fed.
    if (type == OS_InputMessage::MT_GESTURE_PAN_WAIT_FOR_POINTERS ||
        type == OS_InputMessage::MT_GESTURE_PAN_WAIT_FOR_BEGIN || type == OS_InputMessage::MT_GESTURE_PAN_END)
        m_NavigationFlags &= ~uint32_t(NF_PAN_REFUSED);
    else if (type == OS_InputMessage::MT_GESTURE_PAN_BEGIN)
    {
        if (CameraNavigation_MayDragCamera(CameraNavigation_GetPointerVisual()))
            m_NavigationFlags &= ~uint32_t(NF_PAN_REFUSED);
        else
            m_NavigationFlags |= NF_PAN_REFUSED;
    }
    if (!(m_NavigationFlags & NF_PAN_REFUSED)) CameraNavigation_FeedPan(*message);
}

void SGS_CameraNavigation::CameraNavigation_FeedPan(const OS_InputMessage& message)
{
    // Scene drag alone lets the message through: it then stops the drag timers and sets the
    // gesture mode, but feeds neither drag gesture.
    if (!(m_NavigationFlags & (NF_HORIZONTAL | NF_VERTICAL | NF_SCENE_DRAG))) return;
    const int32_t state = TouchGestureState(message.m_Type, OS_InputMessage::MT_GESTURE_PAN_WAIT_FOR_BEGIN);
    if (state < 0) return;
    if (state == SGS_Gesture::GS_BEGAN)
    {
        // A new pan lifts the hold before it is tested below. A hold set in the middle of a pan
        // therefore drops the rest of that pan, its end included, and no later one.
        m_NavigationFlags &= ~uint32_t(NF_PAN_HOLD);
        CameraNavigation_StopDragTimers();
        m_GestureMode = 0;
    }
    if (state != SGS_Gesture::GS_WAIT_FOR_BEGIN && (m_NavigationFlags & NF_PAN_HOLD)) return;
    // Point 0 is the start of the pan and point 2 the current position; both are scaled to the
    // design screen before they reach the gestures.
    const MAT_Vector2 start = SGS_ScaleToDesignScreen(message.m_PanPoints[0]);
    const MAT_Vector2 current = SGS_ScaleToDesignScreen(message.m_PanPoints[2]);
    SGS_Scene* scene = Member_GetScene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    // Samples are only queued here, stamped with the scene time.
    if (m_NavigationFlags & NF_HORIZONTAL)
        m_Gestures[GESTURE_DRAG_X]->Gesture_PushCommand(uint32_t(state), now, start.x, current.x);
    if (m_NavigationFlags & NF_VERTICAL)
        m_Gestures[GESTURE_DRAG_Y]->Gesture_PushCommand(uint32_t(state), now, start.y, current.y);
}

void SGS_CameraNavigation::OnGesturePinchImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    // A running glide owns the zoom and the position, so pinch messages are dropped until it ends.
    if (!message || !(m_NavigationFlags & NF_INPUT) || (m_NavigationFlags & NF_RESETTING)) return;
    const int32_t type = message->m_Type;
    if ((m_NavigationFlags & NF_DISABLED) && type != OS_InputMessage::MT_GESTURE_PINCH_HANDLE &&
        type != OS_InputMessage::MT_GESTURE_PINCH_END)
        return;
    const int32_t state = TouchGestureState(type, OS_InputMessage::MT_GESTURE_PINCH_WAIT_FOR_BEGIN);
    if (state < 0) return;
    // Waiting for a begin already stops the drag timers, but the gesture mode changes only once
    // the pinch has really begun.
    if (state == SGS_Gesture::GS_WAIT_FOR_BEGIN || state == SGS_Gesture::GS_BEGAN)
        CameraNavigation_StopDragTimers();
    if (state == SGS_Gesture::GS_BEGAN) m_GestureMode = 3;
    SGS_Scene* scene = Member_GetScene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    // The pinch value and both centre coordinates get the same state and time, which keeps the
    // three gestures in step.
    m_Gestures[GESTURE_PINCH]->Gesture_PushCommand(uint32_t(state), now, message->m_PinchValues[0],
                                                   message->m_PinchValues[2]);
    m_Gestures[GESTURE_CENTRE_X]->Gesture_PushCommand(uint32_t(state), now, message->m_PinchPoints[0].x,
                                                      message->m_PinchPoints[2].x);
    m_Gestures[GESTURE_CENTRE_Y]->Gesture_PushCommand(uint32_t(state), now, message->m_PinchPoints[0].y,
                                                      message->m_PinchPoints[2].y);
}

// Turns the queued pinch samples into camera zoom and, with scene drag on, into a shift of the
// scene. It also arms the glide that the auto-reset update later runs.
void SGS_CameraNavigation::CameraNavigation_UpdatePinch(float time)
{
    if (!TouchDevice() || !(m_NavigationFlags & NF_INPUT) || (m_NavigationFlags & NF_RESETTING)) return;
    SGS_Camera* camera = m_Camera.Get();
    SGS_Scene* scene = Member_GetScene();
    const bool flat = CameraNavigation_IsFlat();
    if (camera && !flat)
    {
        // The centre gestures are updated before the pinch, so the anchor is already in place when
        // the zoom changes below. Their change since the previous value is how far the scene
        // moves.
        SGS_Gesture* cx = m_Gestures[GESTURE_CENTRE_X];
        SGS_Gesture* cy = m_Gestures[GESTURE_CENTRE_Y];
        cx->Gesture_Update(time, 1);
        cy->Gesture_Update(time, 1);
        if ((m_NavigationFlags & NF_SCENE_DRAG) && scene)
            scene->Scene_MoveScreenPosition({cx->Gesture_GetValue() - cx->Gesture_GetPreviousValue(),
                                             cy->Gesture_GetValue() - cy->Gesture_GetPreviousValue()},
                                            0);
        // The zoom keeps the pinch centre in place while the pinch moves; once its gestures rest the
        // anchor stays as it is, so that a glide back that just ended is not moved off its target.
        if (cx->Gesture_IsActive() || cy->Gesture_IsActive())
            camera->Camera_SetZoomAnchor({cx->Gesture_GetValue(), cy->Gesture_GetValue()});
    }
    SGS_Gesture* pinch = m_Gestures[GESTURE_PINCH];
    // Collects movement over the whole loop, so several samples in one tick raise a single zoom
    // report.
    bool moved = false;
    // Every queued sample is taken one by one; a refused one is dropped, so the loop ends.
    for (int32_t guard = pinch->Gesture_GetCommandCount() + 1; guard > 0; --guard)
    {
        // Comparing the state before and after each single sample catches the begin and the end
        // once each, even when both were queued within one tick.
        const int32_t before = pinch->Gesture_GetState();
        pinch->Gesture_Update(time, 0);
        if (pinch->Gesture_IsActive())
        {
            moved = true;
            const int32_t state = pinch->Gesture_GetState();
            const uint32_t reset = NF_RESET_ZOOM | NF_RESET_POSITION;
            if (state == SGS_Gesture::GS_BEGAN && before != SGS_Gesture::GS_BEGAN)
            {
                // The zoom at the begin is the reference for the whole pinch. A glide still
                // waiting for its delay is called off, so it cannot pull the view away during the
                // new pinch.
                m_PinchReferenceZoom = flat ? m_FrameZoom : m_Axes[AXIS_ZOOM].NavChannel_GetValue();
                if ((m_NavigationFlags & reset) && (m_NavigationFlags & (NF_RESET_ARMED | NF_RESETTING)))
                    m_NavigationFlags &= ~uint32_t(NF_RESET_ARMED | NF_RESETTING);
            }
            if (state == SGS_Gesture::GS_ENDED && before != SGS_Gesture::GS_ENDED &&
                (m_NavigationFlags & reset))
            {
                // The end only arms the glide. The start time of -1 means not yet counting; the
                // delay starts later, when no finger is down.
                m_NavigationFlags = (m_NavigationFlags | NF_RESET_ARMED) & ~uint32_t(NF_RESETTING);
                m_ResetStartTime = -1.0f;
            }
            // Zoom follows the ratio to the start of the pinch, not to the last sample, so errors
            // do not add up: reference 1.5, start 200 and value 300 give 2.25. A start near zero
            // is skipped to avoid the division.
            const float start = pinch->Gesture_GetStartValue();
            if (std::fabs(start) > MAT_kZero)
                m_Axes[AXIS_ZOOM].NavChannel_SetZoom(camera, m_PinchReferenceZoom *
                                                                 pinch->Gesture_GetValue() / start);
        }
        if (pinch->Gesture_GetCommandCount() == 0) break;
    }
    // Told only when a pinch moved in this tick.
    if (moved) CameraNavigation_ReportZoom();
}

bool SGS_CameraNavigation::CameraNavigation_BeginGlide(float now)
{
    // Lifted fingers are required because the end of a pinch can leave one finger on the screen.
    AIO_Touch* touch = TouchDevice();
    if (!touch || touch->Touch_GetActivePointerCount() > 0 || !(m_NavigationFlags & NF_RESET_ARMED))
        return false;
    // The first call that gets this far starts the delay; later calls measure from that same time.
    if (m_ResetStartTime == -1.0f) m_ResetStartTime = now;
    if (now - m_ResetStartTime < m_ResetDelay) return false;
    m_NavigationFlags &= ~uint32_t(NF_RESET_ARMED);
    m_ResetStartZoom = m_Axes[AXIS_ZOOM].NavChannel_GetValue();
    if (SGS_Scene* scene = Member_GetScene())
    {
        // Position and offset are summed because the glide blends the scene's total displacement
        // towards its target.
        const MAT_Vector2& position = scene->Scene_GetScreenPosition();
        const MAT_Vector2& offset = scene->Scene_GetScreenOffset();
        m_ResetStartPosition = {position.x + offset.x, position.y + offset.y};
    }
    // The pinch anchor is cleared before the first glide step, so the zoom back no longer holds
    // the old pinch centre in place.
    if (SGS_Camera* camera = m_Camera.Get()) camera->Camera_SetZoomAnchor({0.0f, 0.0f});
    m_NavigationFlags |= NF_RESETTING;
    return true;
}

void SGS_CameraNavigation::CameraNavigation_UpdateAutoReset()
{
    if (!(m_NavigationFlags & (NF_RESET_ZOOM | NF_RESET_POSITION))) return;
    SGS_Scene* scene = Member_GetScene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    // When the glide begins in this call, the code goes on and takes the first step at once.
    if (!(m_NavigationFlags & NF_RESETTING) && !CameraNavigation_BeginGlide(now)) return;
    // A duration of 0 or less ends the glide at once.
    float e = 1.0f;
    if (m_ResetDuration > 0.0f)
    {
        // The start time still marks the start of the delay, so the delay is subtracted. Started
        // at 10.0 with delay 0.5 and duration 0.3, the glide runs from 10.5 to 10.8; at 10.65, t
        // and e are 0.5, and a zoom from 2 to 1 stands at 1.5.
        float t = (now - m_ResetStartTime - m_ResetDelay) / m_ResetDuration;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        e = TouchEase(t);
    }
    const float f = 1.0f - e;
    if (m_NavigationFlags & NF_RESET_ZOOM)
        m_Axes[AXIS_ZOOM].NavChannel_SetZoom(m_Camera.Get(), f * m_ResetStartZoom + e * m_ResetTargetZoom);
    if ((m_NavigationFlags & NF_RESET_POSITION) && scene)
        scene->Scene_SetScreenPosition({f * m_ResetStartPosition.x + e * m_ResetTargetPosition.x,
                                        f * m_ResetStartPosition.y + e * m_ResetTargetPosition.y},
                                       1);
    // The exact comparison works because e becomes exactly 1 at t = 1. The targets have just been
    // applied with f = 0, so the view rests on them before pinches are let in again.
    if (e == 1.0f)
    {
        m_NavigationFlags &= ~uint32_t(NF_RESETTING);
        m_ResetStartTime = -1.0f;
    }
}
