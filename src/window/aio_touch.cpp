/*
 * Turns pointer events into tap, pan and pinch gestures and their messages. Events are only queued
 * when they arrive; Touch_Update applies them to the pointer list and hands a copy of the changed
 * pointer to each gesture that is not finished. A gesture moves through its states with
 * Gesture_SetState, whose event leads to OnGestureStateChangedImplementation, and that handler
 * cancels rivals and queues the message. When a gesture has ended or the pointer list is empty,
 * Touch_Rearm makes new gestures and presses the fingers still down again. The order of steps in
 * Touch_Update matters, because gestures and pointers are deleted only at fixed points in it.
 */
#include "window/aio_touch.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "data/jsn_json.h"
#include "platform/app_memorys.h"
#include "render/material/dob_screen.h"

#include <cmath>
#include <utility>

RTTI_DEFINE_CLASS(AIO_Gesture, "AIO_Gesture", RTTI_Node)
RTTI_DEFINE_CLASS(AIO_GestureTap, "AIO_GestureTap", AIO_Gesture)
RTTI_DEFINE_CLASS(AIO_GesturePan, "AIO_GesturePan", AIO_Gesture)
RTTI_DEFINE_CLASS(AIO_GesturePinch, "AIO_GesturePinch", AIO_Gesture)
RTTI_DEFINE_CLASS(AIO_Touch, "AIO_Touch", AIO_Device)

namespace
{
MAT_Vector2 TouchSub(const MAT_Vector2& a, const MAT_Vector2& b)
{
    return {a.x - b.x, a.y - b.y};
}

float TouchLength(const MAT_Vector2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float TouchLengthSquared(const MAT_Vector2& v)
{
    return v.x * v.x + v.y * v.y;
}

void TouchCheckFailed(const char* message)
{
    MOS_CheckFlag = 0;
    MOS_Terminate("AIO_Touch::Touch_HandlePointerEvent", message);
}

void TouchLogError(const char* method, MOS_StringTemp text)
{
    AIO_Touch::GetStaticClass()->Class_LogIfEnabled(3, method, text);
}
} // namespace

// One set of defaults for the process. Touch_CreateGesture passes the values to each new gesture,
// which keeps its own, so a change takes effect only on gestures made afterwards.
AIO_GestureDefaults& AIO_GetGestureDefaults()
{
    static MOS_Static::Node<AIO_GestureDefaults, 1> node;
    return *node.Node_GetInstance();
}

float AIO_MillimetresToPixels(float millimetres)
{
    if (const DOB_Canvas* canvas = DOB_Screen::Screen_GetInstance()->Screen_GetMainCanvas())
        if (canvas->m_Dpi > 0.0f) return millimetres * canvas->m_DotsPerMillimetre;
    // Without a canvas, or when its m_Dpi is not above zero, a fixed factor of about 12.83 pixels
    // per millimetre applies: 2 mm become about 25.7 pixels.
    return millimetres * 326.0f * 0.39370078f / 10.0f;
}

int AIO_SetGestureSensitivity(MOS_StringTemp jsonText)
{
    JSN_Json document;
    if (!document.Json_ReadFromString(jsonText, 0))
    {
        TouchLogError("AIO_SetGestureSensitivity", u"touch sensitivity is not JSON text");
        return 0;
    }
    AIO_GestureDefaults& defaults = AIO_GetGestureDefaults();
    // One call sets one gesture: "tap" wins over "pan", and "pan" over "pinch", so a text with
    // both "tap" and "pan" changes the tap values only. Both tap numbers are checked before either
    // is stored, so a refused text leaves the defaults as they were. A text with none of the three
    // sections changes nothing and returns 1.
    if (JSN_Section* tap = document.Section_GetSection(u"tap", 0))
    {
        if (!tap->Section_HasNumber(u"durationlongtap") || !tap->Section_HasNumber(u"distancetolerance"))
        {
            TouchLogError("AIO_SetGestureSensitivity", u"\"tap\" needs \"durationlongtap\" and \"distancetolerance\"");
            return 0;
        }
        defaults.m_LongTapDuration = tap->Section_GetFloat(u"durationlongtap", defaults.m_LongTapDuration, 1);
        defaults.m_TapDistanceTolerance =
            tap->Section_GetFloat(u"distancetolerance", defaults.m_TapDistanceTolerance, 1);
        return 1;
    }
    JSN_Section* pan = document.Section_GetSection(u"pan", 0);
    JSN_Section* pinch = pan ? nullptr : document.Section_GetSection(u"pinch", 0);
    if (!pan && !pinch) return 1;
    JSN_Section* section = pan ? pan : pinch;
    float& target = pan ? defaults.m_PanDistanceThreshold : defaults.m_PinchDistanceThreshold;
    if (!section->Section_HasNumber(u"distancethreshold"))
    {
        TouchLogError("AIO_SetGestureSensitivity", u"\"distancethreshold\" is not a number");
        return 0;
    }
    target = section->Section_GetFloat(u"distancethreshold", target, 1);
    return 1;
}

// ---- pointer ----

int AIO_TouchPointer::Pointer_Update(int32_t state, const MAT_Vector2& point, float time,
                                     const MOS_StringT<24, 1>& text)
{
    // Sample 0 is the press, 1 the previous event and 2 the latest. A press fills all three, so
    // offsets start at zero; later events shift 2 into 1 and leave 0 alone. Press at (10, 10),
    // then moves to (14, 10) and (20, 10) leave exactly these three points. A released or canceled
    // pointer takes nothing more, and a refused event changes nothing.
    if (m_State == PS_NONE)
    {
        if (state != PS_PRESSED) return 0;
        for (Sample& s : m_Samples) s = {point, time};
    }
    else if (m_State == PS_PRESSED || m_State == PS_MOVED)
    {
        if (state != PS_MOVED && state != PS_RELEASED && state != PS_CANCELED) return 0;
        m_Samples[1] = m_Samples[2];
        m_Samples[2] = {point, time};
    }
    else
        return 0;
    m_State = state;
    m_Text = text;
    return 1;
}

// ---- gesture ----

CON_EnumByString<AIO_Gesture::GESTURE_TYPE, 3>* AIO_Gesture::GetStaticTypes()
{
    static MOS_Static::Node<CON_EnumByString<GESTURE_TYPE, 3>, 1> node;
    return CON_EnumByString_GetStatic(node, "AIO_Gesture::GESTURE_TYPE", {{0, "tap"}, {1, "pan"}, {2, "pinch"}});
}

CON_EnumByString<AIO_Gesture::GESTURE_STATE, 7>* AIO_Gesture::GetStaticStates()
{
    static MOS_Static::Node<CON_EnumByString<GESTURE_STATE, 7>, 1> node;
    return CON_EnumByString_GetStatic(node, "AIO_Gesture::GESTURE_STATE",
                                      {{0, "wait_for_pointers"},
                                       {1, "wait_for_begin"},
                                       {2, "began"},
                                       {3, "changed"},
                                       {4, "ended"},
                                       {5, "failed"},
                                       {6, "canceled"}});
}

AIO_Gesture::AIO_Gesture(RTTI_Node* owner, int32_t type, int32_t requiredPointers)
    : m_Type(type), m_RequiredPointers(requiredPointers)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // An owner of another class leaves m_Owner empty. Gesture_HasRequiredPointers is then false,
    // so the gesture never gets past waiting for pointers. The check also makes the cast in
    // Gesture_GetOwner valid.
    if (RTTI_IsKindOf(owner, AIO_Touch::GetStaticClass())) m_Owner.Reference_Assign(owner);
    GetStaticTypes();
    GetStaticStates();
}

AIO_Gesture::~AIO_Gesture()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

AIO_Touch* AIO_Gesture::Gesture_GetOwner() const
{
    return static_cast<AIO_Touch*>(m_Owner.Get());
}

void AIO_Gesture::Gesture_SetState(int32_t state, int fire)
{
    const int32_t current = m_State;
    // The previous state is stored even when the call then returns early; the handler reads it to
    // decide whether a cancel is worth a message. Setting the current state again fires nothing,
    // except for GS_CHANGED, which has to fire for every move of a running gesture.
    m_PreviousState = current;
    if (state == current && state != GS_CHANGED) return;
    m_State = state;
    if (fire) GestureStateChanged.Event_Fire();
}

void AIO_Gesture::Gesture_Reset(int fire)
{
    m_PreviousState = m_State;
    if (m_State == GS_WAIT_FOR_POINTERS) return;
    m_State = GS_WAIT_FOR_POINTERS;
    if (fire) GestureStateChanged.Event_Fire();
}

// This does not look at whether the gesture is finished: an ended one would become canceled and
// fire again. Callers therefore test Gesture_IsFinal first.
void AIO_Gesture::Gesture_Cancel(int fire)
{
    m_PreviousState = m_State;
    if (m_State == GS_CANCELED) return;
    m_State = GS_CANCELED;
    if (fire) GestureStateChanged.Event_Fire();
}

void AIO_Gesture::Gesture_Update()
{
    m_Delivery.Viewport_Update(0, 0);
}

// The count has to match exactly. With two fingers down, tap and pan cannot start, and with one
// finger pinch cannot.
bool AIO_Gesture::Gesture_HasRequiredPointers() const
{
    const AIO_Touch* owner = Gesture_GetOwner();
    return owner && owner->Touch_GetActivePointerCount() == m_RequiredPointers;
}

bool AIO_Gesture::Gesture_TrackFirstPointer(AIO_TouchPointer& tracked, const AIO_TouchPointer& pointer)
{
    // True when a pointer is already tracked or tracking has just begun. A move can start it as
    // well as a press: when one of two fingers has lifted, the next move of the other is taken,
    // with its offset still counted from its own press. The state is read again after
    // Gesture_SetState because the handlers of its event may have changed it.
    if (m_State != GS_WAIT_FOR_POINTERS) return true;
    if (!Gesture_HasRequiredPointers() || pointer.Pointer_IsLifted()) return false;
    tracked = pointer;
    Gesture_SetState(GS_WAIT_FOR_BEGIN, 1);
    return m_State == GS_WAIT_FOR_BEGIN;
}

bool AIO_Gesture::Gesture_FollowTrackedPointer(AIO_TouchPointer& tracked, const AIO_TouchPointer& pointer,
                                               int32_t stateOnOther)
{
    if (pointer.Pointer_IsOther(tracked))
    {
        Gesture_SetState(stateOnOther, 1);
        return false;
    }
    tracked = pointer;
    return true;
}

MAT_Vector2 AIO_Gesture::Gesture_GetPointerPoint(int32_t pointer, int32_t sample, int relative) const
{
    const AIO_TouchPointer* p = Gesture_GetPointer(pointer);
    if (!p || sample < 0 || sample > 2) return OS_InputMessage_GetMinusOne();
    const MAT_Vector2& point = p->m_Samples[sample].m_Point;
    return relative ? TouchSub(point, p->m_Samples[0].m_Point) : point;
}

MAT_Vector2 AIO_Gesture::Gesture_GetCenter(int32_t sample, int relative) const
{
    if (sample < 0 || sample > 2) return OS_InputMessage_GetMinusOne();
    MAT_Vector2 sum{0.0f, 0.0f};
    MAT_Vector2 sumPress{0.0f, 0.0f};
    int32_t count = 0;
    // The count is also the index of the next pointer, and the first null ends the loop. Latest
    // points (10, 0) and (30, 20) give the centre (20, 10); with presses at (10, 0) and (20, 20),
    // whose centre is (15, 10), the relative result is (5, 0).
    for (const AIO_TouchPointer* p = Gesture_GetPointer(0); p; p = Gesture_GetPointer(++count))
    {
        sum.x += p->m_Samples[sample].m_Point.x;
        sum.y += p->m_Samples[sample].m_Point.y;
        sumPress.x += p->m_Samples[0].m_Point.x;
        sumPress.y += p->m_Samples[0].m_Point.y;
    }
    if (count == 0) return OS_InputMessage_GetMinusOne();
    MAT_Vector2 center{sum.x / float(count), sum.y / float(count)};
    if (relative) center = TouchSub(center, {sumPress.x / float(count), sumPress.y / float(count)});
    return center;
}

OS_InputMessage AIO_Gesture::Gesture_NewMessage(int32_t firstType) const
{
    OS_InputMessage message;
    // Each gesture has five consecutive message types starting at firstType. Ended, failed and
    // canceled, states 4 to 6, share the last one, so the type alone does not tell the receiver
    // which of them it was.
    const int32_t offset = m_State >= GS_ENDED ? 4 : m_State;
    message.m_Type = OS_InputMessage::MESSAGE_TYPE(firstType + offset);
    if (const AIO_TouchPointer* first = Gesture_GetPointer(0)) message.m_Text = first->m_Text;
    return message;
}

// ---- tap ----

AIO_GestureTap::AIO_GestureTap(RTTI_Node* owner, float longTapDuration, float distanceTolerance)
    : AIO_Gesture(owner, GT_TAP, 1), m_LongTapDuration(longTapDuration),
      m_DistanceTolerance(distanceTolerance)
{
}

AIO_GestureTap::~AIO_GestureTap() = default;

OS_InputMessage AIO_GestureTap::Gesture_BuildMessage() const
{
    OS_InputMessage message = Gesture_NewMessage(OS_InputMessage::MT_GESTURE_TAP_WAIT_FOR_POINTERS);
    if (m_State == GS_WAIT_FOR_POINTERS)
    {
        message.m_Text.StringMemory_ClearWide();
        for (int i = 3; i < 6; ++i) message.m_PointerPoints[i] = OS_InputMessage_GetMinusOne();
        message.m_TapValue = 0;
        return message;
    }
    for (int i = 0; i < 3; ++i) message.m_PointerPoints[3 + i] = m_Tracked.m_Samples[i].m_Point;
    message.m_TapValue = m_Quick;
    return message;
}

void AIO_GestureTap::Gesture_HandlePointer(const AIO_TouchPointer& pointer)
{
    if (!Gesture_TrackFirstPointer(m_Tracked, pointer)) return;
    if (m_State != GS_WAIT_FOR_BEGIN ||
        !Gesture_FollowTrackedPointer(m_Tracked, pointer, GS_WAIT_FOR_POINTERS))
        return;
    const float tolerance = AIO_MillimetresToPixels(m_DistanceTolerance);
    const MAT_Vector2 moved = TouchSub(m_Tracked.m_Samples[2].m_Point, m_Tracked.m_Samples[0].m_Point);
    if (TouchLengthSquared(moved) >= tolerance * tolerance)
        Gesture_SetState(GS_FAILED, 1);
    else if (m_Tracked.Pointer_IsLifted())
    {
        // Example: with a long-tap duration of 0.5, a press at 10.0 and a lift at 10.25 give 1, a
        // lift at 10.75 gives 0. Both are taps; the length is known only at the lift. m_Quick is
        // set before the state because the handler builds the message from it.
        m_Quick = m_LongTapDuration > m_Tracked.m_Samples[2].m_Time - m_Tracked.m_Samples[0].m_Time ? 1 : 0;
        Gesture_SetState(GS_BEGAN, 1);
    }
}

void AIO_GestureTap::Gesture_Update()
{
    // A tap begins with the lift, so no further pointer event would end it; the next update does.
    // This comes before the base update so that the ended message is handed to m_Delivery before
    // that runs.
    if (m_State == GS_BEGAN) Gesture_SetState(GS_ENDED, 1);
    AIO_Gesture::Gesture_Update();
}

// ---- pan ----

AIO_GesturePan::AIO_GesturePan(RTTI_Node* owner, float distanceThreshold)
    : AIO_Gesture(owner, GT_PAN, 1), m_DistanceThreshold(distanceThreshold)
{
}

AIO_GesturePan::~AIO_GesturePan() = default;

OS_InputMessage AIO_GesturePan::Gesture_BuildMessage() const
{
    OS_InputMessage message = Gesture_NewMessage(OS_InputMessage::MT_GESTURE_PAN_WAIT_FOR_POINTERS);
    if (m_State == GS_WAIT_FOR_POINTERS)
    {
        for (MAT_Vector2& p : message.m_PanPoints) p = OS_InputMessage_GetMinusOne();
        return message;
    }
    // Once the pan has begun, the way the finger needed to reach the threshold is taken out, so
    // the content does not jump. Press at (100, 100) and begin at (130, 100) give an offset of
    // (30, 0): the latest point is reported as (100, 100), and a move to (135, 100) as (105, 100).
    const MAT_Vector2 reference = m_State == GS_WAIT_FOR_BEGIN ? MAT_Vector2{0.0f, 0.0f} : m_BeginOffset;
    message.m_PanPoints[0] = m_Tracked.m_Samples[0].m_Point;
    message.m_PanPoints[1] = TouchSub(m_Tracked.m_Samples[1].m_Point, reference);
    message.m_PanPoints[2] = TouchSub(m_Tracked.m_Samples[2].m_Point, reference);
    return message;
}

void AIO_GesturePan::Gesture_HandlePointer(const AIO_TouchPointer& pointer)
{
    if (!Gesture_TrackFirstPointer(m_Tracked, pointer)) return;
    if (m_State == GS_WAIT_FOR_BEGIN)
    {
        if (!Gesture_FollowTrackedPointer(m_Tracked, pointer, GS_WAIT_FOR_POINTERS)) return;
        if (m_Tracked.Pointer_IsLifted())
        {
            Gesture_SetState(GS_WAIT_FOR_POINTERS, 1);
            return;
        }
        // Written on every event until the pan begins and then left alone, so it ends up as the
        // offset at the begin. It has to be stored before Gesture_SetState, since the message for
        // GS_BEGAN already uses it.
        m_BeginOffset = TouchSub(m_Tracked.m_Samples[2].m_Point, m_Tracked.m_Samples[0].m_Point);
        if (TouchLength(m_BeginOffset) >= AIO_MillimetresToPixels(m_DistanceThreshold))
            Gesture_SetState(GS_BEGAN, 1);
        return;
    }
    if (m_State == GS_BEGAN || m_State == GS_CHANGED)
    {
        if (!Gesture_FollowTrackedPointer(m_Tracked, pointer, GS_ENDED)) return;
        if (m_Tracked.Pointer_IsLifted())
            Gesture_SetState(GS_ENDED, 1);
        else if (m_Tracked.m_State == AIO_TouchPointer::PS_MOVED)
            Gesture_SetState(GS_CHANGED, 1);
    }
}

// ---- pinch ----

AIO_GesturePinch::AIO_GesturePinch(RTTI_Node* owner, float distanceThreshold)
    : AIO_Gesture(owner, GT_PINCH, 2), m_DistanceThreshold(distanceThreshold)
{
}

AIO_GesturePinch::~AIO_GesturePinch() = default;

// With relative set, the result is the change since the presses and is negative when the fingers
// close: 100 apart at the press and 80 now give -20.
float AIO_GesturePinch::GesturePinch_GetDistance(int32_t sample, int relative) const
{
    if (!m_First.Pointer_IsValid() || !m_Second.Pointer_IsValid() || sample < 0 || sample > 2) return -1.0f;
    const float distance = TouchLength(TouchSub(m_Second.m_Samples[sample].m_Point, m_First.m_Samples[sample].m_Point));
    if (!relative) return distance;
    return distance - TouchLength(TouchSub(m_Second.m_Samples[0].m_Point, m_First.m_Samples[0].m_Point));
}

OS_InputMessage AIO_GesturePinch::Gesture_BuildMessage() const
{
    OS_InputMessage message = Gesture_NewMessage(OS_InputMessage::MT_GESTURE_PINCH_WAIT_FOR_POINTERS);
    if (m_State == GS_WAIT_FOR_POINTERS)
    {
        for (MAT_Vector2& p : message.m_PinchPoints) p = OS_InputMessage_GetMinusOne();
        for (float& v : message.m_PinchValues) v = 0.0f;
        return message;
    }
    for (int i = 0; i < 3; ++i)
    {
        MAT_Vector2 p = m_First.m_Samples[i].m_Point;
        MAT_Vector2 q = m_Second.m_Samples[i].m_Point;
        // Each finger's way up to the begin is taken out, so the distance starts at its press
        // value. Presses at x = 0 and 100 that begin at -10 and 110 report 100; a further spread
        // to -20 and 120 reports 120, not 140. Sample 0 is the press itself and stays as it is.
        if (i > 0 && m_State != GS_WAIT_FOR_BEGIN)
        {
            p = TouchSub(p, m_FirstBeginOffset);
            q = TouchSub(q, m_SecondBeginOffset);
        }
        const MAT_Vector2 d = TouchSub(q, p);
        message.m_PinchValues[i] = TouchLength(d);
        message.m_PinchValues[3 + i] = d.Vector2_GetAngle();
        message.m_PinchPoints[i] = {(p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f};
    }
    return message;
}

void AIO_GesturePinch::Gesture_HandlePointer(const AIO_TouchPointer& pointer)
{
    if (m_State == GS_WAIT_FOR_POINTERS)
    {
        const AIO_Touch* owner = Gesture_GetOwner();
        if (!Gesture_HasRequiredPointers() || pointer.Pointer_IsLifted() || !owner) return;
        // Both fingers come from the owner's list, because the event brings only one of them. The
        // list keeps the order of the presses, so m_First is the older finger.
        const AIO_TouchPointer* a = owner->Touch_GetPointer(0);
        const AIO_TouchPointer* b = owner->Touch_GetPointer(1);
        if (!a || !b) return;
        m_First = *a;
        m_Second = *b;
        Gesture_SetState(GS_WAIT_FOR_BEGIN, 1);
        if (m_State != GS_WAIT_FOR_BEGIN) return;
    }
    // The pointer replaces the one of the two it matches; any other pointer sets the state.
    const auto follow = [&](bool first, bool second, int32_t stateOnOther)
    {
        if (first)
            m_First = pointer;
        else if (second)
            m_Second = pointer;
        else
        {
            Gesture_SetState(stateOnOther, 1);
            return false;
        }
        return true;
    };
    if (m_State == GS_WAIT_FOR_BEGIN)
    {
        if (!follow(pointer.Pointer_IsSame(m_First), pointer.Pointer_IsSame(m_Second), GS_WAIT_FOR_POINTERS))
            return;
        if (m_First.Pointer_IsLifted() || m_Second.Pointer_IsLifted())
        {
            Gesture_SetState(GS_WAIT_FOR_POINTERS, 1);
            return;
        }
        const float threshold = AIO_MillimetresToPixels(m_DistanceThreshold);
        // Either a change of distance or a shift of the centre begins the gesture. Two fingers
        // that both move 40 pixels to the right keep their distance, but their centre moves by 40,
        // so a parallel drag can begin it too. The absolute value lets closing fingers count like
        // spreading ones.
        if (std::fabs(GesturePinch_GetDistance(2, 1)) >= threshold || TouchLength(Gesture_GetCenter(2, 1)) >= threshold)
        {
            m_FirstBeginOffset = TouchSub(m_First.m_Samples[2].m_Point, m_First.m_Samples[0].m_Point);
            m_SecondBeginOffset = TouchSub(m_Second.m_Samples[2].m_Point, m_Second.m_Samples[0].m_Point);
            Gesture_SetState(GS_BEGAN, 1);
        }
        return;
    }
    if (m_State == GS_BEGAN || m_State == GS_CHANGED)
    {
        if (!follow(pointer.m_Id == m_First.m_Id, pointer.m_Id == m_Second.m_Id, GS_ENDED)) return;
        if (m_First.Pointer_IsLifted() || m_Second.Pointer_IsLifted())
            Gesture_SetState(GS_ENDED, 1);
        else if (m_First.m_State == AIO_TouchPointer::PS_MOVED || m_Second.m_State == AIO_TouchPointer::PS_MOVED)
            Gesture_SetState(GS_CHANGED, 1);
    }
}

// ---- touch device ----

AIO_Touch::AIO_Touch()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // A new touch device starts from the built-in values, so whatever AIO_SetGestureSensitivity
    // stored before is lost here.
    AIO_GetGestureDefaults() = AIO_GestureDefaults();
}

AIO_Touch::~AIO_Touch()
{
    for (RTTI_Reference<AIO_Gesture>& gesture : m_Gestures) delete gesture.Get();
    Touch_DeleteAllPointers();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int AIO_Touch::Touch_PointerPressed(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text)
{
    return Touch_QueuePointerEvent(AIO_TouchEvent::KIND_PRESSED, id, point, time, text);
}

int AIO_Touch::Touch_PointerMoved(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text)
{
    return Touch_QueuePointerEvent(AIO_TouchEvent::KIND_MOVED, id, point, time, text);
}

int AIO_Touch::Touch_PointerReleased(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text)
{
    return Touch_QueuePointerEvent(AIO_TouchEvent::KIND_RELEASED, id, point, time, text);
}

int AIO_Touch::Touch_PointerCanceled(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text)
{
    return Touch_QueuePointerEvent(AIO_TouchEvent::KIND_CANCELED, id, point, time, text);
}

// Only stores the event and returns 1 whatever it holds. Whether the id and the order fit is found
// out in Touch_Update, where an event that does not fit cancels everything.
int AIO_Touch::Touch_QueuePointerEvent(int32_t kind, int64_t id, const MAT_Vector2& point, float time,
                                       const MOS_StringT<24, 1>& text)
{
    AIO_TouchEvent event;
    event.m_Kind = kind;
    event.m_Id = id;
    event.m_Point = point;
    event.m_Time = time;
    event.m_Text = text;
    m_Pending.push_back(std::move(event));
    return 1;
}

int32_t AIO_Touch::Touch_GetActivePointerCount() const
{
    // Lifted pointers stay in the list until Touch_RemoveFinishedPointers, so m_PointerCount can
    // be larger: with one of two fingers just lifted it is still 2 and the result is 1.
    int32_t count = 0;
    for (int32_t i = 0; i < m_PointerCount; ++i)
        if (m_Pointers[i] && m_Pointers[i]->Pointer_IsActive()) ++count;
    return count;
}

const AIO_TouchPointer* AIO_Touch::Touch_GetPointer(int32_t index) const
{
    return index >= 0 && index < m_PointerCount ? m_Pointers[index] : nullptr;
}

AIO_Gesture* AIO_Touch::Touch_GetGesture(int32_t type) const
{
    return type >= 0 && type < 3 ? m_Gestures[type].Get() : nullptr;
}

int32_t AIO_Touch::Touch_FindPointer(int64_t id) const
{
    for (int32_t i = 0; i < m_PointerCount; ++i)
        if (m_Pointers[i] && m_Pointers[i]->m_Id == id) return i;
    return -1;
}

void AIO_Touch::Touch_DeleteAllPointers()
{
    for (int32_t i = 0; i < m_PointerCount; ++i)
    {
        delete m_Pointers[i];
        m_Pointers[i] = nullptr;
    }
    m_PointerCount = 0;
}

void AIO_Touch::Touch_DeleteFinishedGestures()
{
    for (RTTI_Reference<AIO_Gesture>& gesture : m_Gestures)
        if (AIO_Gesture* g = gesture.Get(); g && g->Gesture_IsFinal()) delete g;
}

void AIO_Touch::Touch_Update()
{
    Touch_DeleteFinishedGestures();
    for (RTTI_Reference<AIO_Gesture>& gesture : m_Gestures)
        if (AIO_Gesture* g = gesture.Get()) g->Gesture_Update();
    if (!m_Pending.empty())
    {
        // The events are moved out first because handling one can call Touch_CancelAll, which
        // clears m_Pending and would break a loop over it. The rest of this batch is still handled
        // after such a cancel.
        std::vector<AIO_TouchEvent> events;
        events.swap(m_Pending);
        for (const AIO_TouchEvent& event : events) Touch_HandleEvent(event);
    }
    Touch_RemoveFinishedPointers();
    // An empty pointer list leads to the rearm one update later, not at once. A tap needs this:
    // the lift puts it in GS_BEGAN, and only Gesture_Update in the next call takes it to GS_ENDED.
    // An immediate rearm would cancel it in between. A gesture that has ended sets TF_REARM itself
    // and is served in the same update.
    if (m_Flags & TF_REARM)
        Touch_Rearm();
    else if (m_Flags & TF_ALL_LIFTED)
        m_Flags |= TF_REARM;
}

void AIO_Touch::Touch_HandleEvent(const AIO_TouchEvent& event)
{
    if (event.m_Kind == AIO_TouchEvent::KIND_PRESSED)
    {
        Touch_HandlePress(event);
        return;
    }
    const int32_t index = Touch_FindPointer(event.m_Id);
    if (index < 0)
    {
        // A move or lift without a known press means the list no longer matches the fingers, so
        // everything is dropped. Moves of fingers that stayed down through an earlier cancel end
        // here as well.
        Touch_CancelAll();
        return;
    }
    const int32_t state = event.m_Kind == AIO_TouchEvent::KIND_MOVED      ? AIO_TouchPointer::PS_MOVED
                          : event.m_Kind == AIO_TouchEvent::KIND_RELEASED ? AIO_TouchPointer::PS_RELEASED
                                                                          : AIO_TouchPointer::PS_CANCELED;
    if (!m_Pointers[index]->Pointer_Update(state, event.m_Point, event.m_Time, event.m_Text))
    {
        Touch_CancelAll();
        return;
    }
    Touch_HandlePointerEvent(this, index);
}

void AIO_Touch::Touch_HandlePress(const AIO_TouchEvent& event)
{
    // A second press of a known id cancels everything, and the new pointer then starts an empty
    // list. A lifted pointer still counts as known until the end of the update, so a release and a
    // new press of the same id in one update come here too.
    if (Touch_FindPointer(event.m_Id) >= 0) Touch_CancelAll();
    if (m_PointerCount >= MAX_POINTERS)
    {
        // Pointer ids come from outside: a press beyond the slots is dropped.
        if (!m_OverflowLogged)
            TouchLogError("AIO_Touch::Touch_HandlePress", u"more than ten touch pointers: press ignored");
        m_OverflowLogged = true;
        return;
    }
    AIO_TouchPointer* pointer = new AIO_TouchPointer;
    pointer->m_Id = event.m_Id;
    pointer->Pointer_Update(AIO_TouchPointer::PS_PRESSED, event.m_Point, event.m_Time, event.m_Text);
    m_Pointers[m_PointerCount++] = pointer;
    Touch_HandlePointerEvent(this, m_PointerCount - 1);
}

int AIO_Touch::Touch_HandlePointerEvent(AIO_Touch* touch, int32_t index)
{
    if (MOS_CheckFlag)
    {
        if (!touch) TouchCheckFailed("this pointer");
        if (index >= 0 && index < touch->m_PointerCount && !touch->m_Pointers[index])
            TouchCheckFailed("touchPointer");
        if (APP_MemoryS::MemoryS_IsGlobal())
        {
            APP_MemoryS* memory = APP_MemoryS::MemoryS_GetInstance();
            if (!memory->Memory_IsValidBlock(touch)) TouchCheckFailed("memory error1");
            for (RTTI_Reference<AIO_Gesture>& gesture : touch->m_Gestures)
                if (!memory->Memory_IsValidBlock(gesture.Get())) TouchCheckFailed("memory error2");
        }
    }
    if (!touch || index < 0 || index >= touch->m_PointerCount || !touch->m_Pointers[index]) return 0;
    // The recognisers may change the list (cancel) while they run: each gets its own copy.
    const AIO_TouchPointer pointer = *touch->m_Pointers[index];
    // The test for a finished gesture is made just before each call, because a gesture that begins
    // in this loop cancels the others, and those must not see the pointer any more.
    for (RTTI_Reference<AIO_Gesture>& gesture : touch->m_Gestures)
        if (AIO_Gesture* g = gesture.Get(); g && !g->Gesture_IsFinal()) g->Gesture_HandlePointer(pointer);
    return 1;
}

void AIO_Touch::Touch_RemoveFinishedPointers()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_PointerCount; ++i)
    {
        if (m_Pointers[i] && m_Pointers[i]->Pointer_IsActive())
            m_Pointers[kept++] = m_Pointers[i];
        else
            delete m_Pointers[i];
    }
    // After closing the gaps the tail still holds old values: from A, a lifted B and C, the loop
    // leaves A, C, C. Clearing the last slot keeps C from being named twice.
    for (int32_t i = kept; i < m_PointerCount; ++i) m_Pointers[i] = nullptr;
    m_PointerCount = kept;
    // The flag is set for an empty list even when nothing was lifted in this update, so a device
    // without fingers gets its gestures through Touch_Rearm in the next one.
    if (m_PointerCount == 0) m_Flags |= TF_ALL_LIFTED;
}

void AIO_Touch::Touch_Rearm()
{
    // Copies are taken because the replayed releases and the cancel below delete the pointers
    // themselves. The ended type is saved for the same reason: Touch_OnFocusGained resets
    // m_LastEndedType before it is needed.
    AIO_TouchPointer copies[MAX_POINTERS];
    int32_t count = 0;
    for (int32_t i = 0; i < m_PointerCount && count < MAX_POINTERS; ++i)
        if (m_Pointers[i] && m_Pointers[i]->Pointer_IsActive()) copies[count++] = *m_Pointers[i];
    const int32_t endedType = m_LastEndedType;
    if (count > 0 && (endedType < 0 || endedType > 2))
    {
        // Due because all pointers were lifted, but fingers are down again and no gesture ended:
        // the recognisers already follow the new fingers; only the missing ones are made.
        for (int32_t type = 0; type < 3; ++type)
            if ((m_Enabled & (1u << type)) && !m_Gestures[type].Get()) Touch_CreateGesture(type);
        m_Flags &= ~uint32_t(TF_ALL_LIFTED | TF_REARM);
        m_LastEndedType = AIO_Gesture::GT_NONE;
        return;
    }
    // An event of the kind at the copy's latest point, time and text.
    auto replay = [this](int32_t kind, const AIO_TouchPointer& copy)
    {
        AIO_TouchEvent event;
        event.m_Kind = kind;
        event.m_Id = copy.m_Id;
        event.m_Point = copy.m_Samples[2].m_Point;
        event.m_Time = copy.m_Samples[2].m_Time;
        event.m_Text = copy.m_Text;
        Touch_HandleEvent(event);
    };
    for (int32_t i = count - 1; i >= 0; --i) replay(AIO_TouchEvent::KIND_RELEASED, copies[i]);
    Touch_OnFocusGained();
    if (count > 0)
    {
        // The mask has a bit for each gesture that may follow the one that ended: bit 0 tap, 1
        // pan, 2 pinch. With a mask of 2 after a pinch, a finger still down can go on to pan but
        // not to tap. The index is within 0 to 2 here, as other values with fingers down returned
        // above.
        const uint32_t keep = m_KeepMasks[endedType];
        for (int32_t type = 0; type < 3; ++type)
            if (!(keep & (1u << type))) delete m_Gestures[type].Get();
        // The presses are replayed at the latest points, so a finger that has already travelled
        // far starts its new gesture with no movement. They come after the deletion so that the
        // unwanted gestures never see them.
        for (int32_t i = 0; i < count; ++i) replay(AIO_TouchEvent::KIND_PRESSED, copies[i]);
    }
    m_Flags &= ~uint32_t(TF_ALL_LIFTED | TF_REARM);
    m_LastEndedType = AIO_Gesture::GT_NONE;
}

void AIO_Touch::Touch_OnFocusGained()
{
    Touch_CancelAll();
    for (int32_t type = 0; type < 3; ++type)
        if ((m_Enabled & (1u << type)) && !m_Gestures[type].Get()) Touch_CreateGesture(type);
    m_LastEndedType = AIO_Gesture::GT_NONE;
}

AIO_Gesture* AIO_Touch::Touch_CreateGesture(int32_t type)
{
    const AIO_GestureDefaults& defaults = AIO_GetGestureDefaults();
    AIO_Gesture* gesture = nullptr;
    if (type == AIO_Gesture::GT_TAP)
        gesture = new AIO_GestureTap(this, defaults.m_LongTapDuration, defaults.m_TapDistanceTolerance);
    else if (type == AIO_Gesture::GT_PAN)
        gesture = new AIO_GesturePan(this, defaults.m_PanDistanceThreshold);
    else if (type == AIO_Gesture::GT_PINCH)
        gesture = new AIO_GesturePinch(this, defaults.m_PinchDistanceThreshold);
    if (!gesture) return nullptr;
    // The old gesture goes only once the new one exists, so an unknown type returns above without
    // touching the array.
    delete m_Gestures[type].Get();
    EVS_Connect(gesture->GestureStateChanged, gesture, this, m_StateHandler, &AIO_Touch::OnGestureStateChangedImplementation);
    m_Gestures[type].Reference_Assign(gesture);
    return gesture;
}

// Indices and pointers into the list are invalid after this, so callers must return or look them
// up again. The gestures are canceled first, while the list is still there for handlers of their
// events, and deleted after that. Events queued since the last update are dropped.
void AIO_Touch::Touch_CancelAll()
{
    m_Flags &= ~uint32_t(TF_ALL_LIFTED | TF_REARM);
    for (RTTI_Reference<AIO_Gesture>& gesture : m_Gestures)
        if (AIO_Gesture* g = gesture.Get(); g && !g->Gesture_IsFinal()) g->Gesture_Cancel(1);
    Touch_DeleteFinishedGestures();
    Touch_DeleteAllPointers();
    m_Pending.clear();
}

void AIO_Touch::OnGestureStateChangedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, AIO_Gesture::GetStaticClass())) return;
    AIO_Gesture* g = static_cast<AIO_Gesture*>(sender);
    const int32_t state = g->Gesture_GetState();
    const int32_t type = g->Gesture_GetType();

    // The first gesture to begin wins. Each cancel fires the other gesture's own event, which
    // comes back to this handler with GS_CANCELED. The others are canceled and not deleted here,
    // because one of them may be running further up the call stack.
    if (state == AIO_Gesture::GS_BEGAN)
        for (int32_t other = 0; other < 3; ++other)
            if (AIO_Gesture* o = m_Gestures[other].Get(); o && o != g && !o->Gesture_IsFinal()) o->Gesture_Cancel(1);

    AIO_Viewport& delivery = g->Gesture_GetDelivery();
    bool deliver = false;
    switch (state)
    {
    case AIO_Gesture::GS_WAIT_FOR_POINTERS:
        // The message is addressed to the hover target, so it has to be queued before the command
        // that clears it.
        delivery.Viewport_QueueMessage(g->Gesture_BuildMessage(), AIO_Viewport::TARGET_HOVER);
        delivery.Viewport_QueueCommand(AIO_Viewport::CMD_CLEAR_HOVER_AND_CAPTURE, 0);
        break;
    case AIO_Gesture::GS_WAIT_FOR_BEGIN:
    {
        const MAT_Vector2 at =
            type == AIO_Gesture::GT_PINCH ? g->Gesture_GetCenter(2, 0) : g->Gesture_GetPointerPoint(0, 2, 0);
        // The hover is set under the fingers first, since this message and the later ones of the
        // gesture go to the hover target.
        delivery.Viewport_QueueCommandAt(AIO_Viewport::CMD_SET_HOVER_AT, at);
        delivery.Viewport_QueueCommand(AIO_Viewport::CMD_RAISE_AND_FOCUS_HOVER, 0);
        deliver = true;
        break;
    }
    case AIO_Gesture::GS_BEGAN:
    case AIO_Gesture::GS_ENDED:
        deliver = true;
        break;
    case AIO_Gesture::GS_CHANGED:
        deliver = type != AIO_Gesture::GT_TAP;
        break;
    case AIO_Gesture::GS_CANCELED:
    {
        // A tap reports its cancel once it tracked a pointer, a pan only once it had begun. So
        // when a pan begins, the waiting tap sends a cancel; when a tap begins, the waiting pan
        // goes silently.
        const int32_t previous = g->Gesture_GetPreviousState();
        if (type == AIO_Gesture::GT_TAP)
            deliver = previous >= AIO_Gesture::GS_WAIT_FOR_BEGIN && previous <= AIO_Gesture::GS_CHANGED;
        else if (type == AIO_Gesture::GT_PAN)
            deliver = previous == AIO_Gesture::GS_BEGAN || previous == AIO_Gesture::GS_CHANGED;
        break;
    }
    default:
        break;
    }
    if (deliver) delivery.Viewport_QueueMessage(g->Gesture_BuildMessage(), AIO_Viewport::TARGET_HOVER);

    if (state == AIO_Gesture::GS_ENDED)
    {
        // Touch_Rearm uses the type to choose which gestures may follow. The flag is tested at the
        // end of Touch_Update, after the gesture updates and the events, so the rearm comes in the
        // same call.
        m_LastEndedType = type;
        m_Flags |= TF_REARM;
    }
}
