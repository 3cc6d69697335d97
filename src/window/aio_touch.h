// The touch device and its gesture recognisers (tap, pan, pinch). Pointer events wait until the
// next update; each recogniser's state changes become gesture messages delivered to the viewport
// where the gesture began. Distances are millimetres, turned into pixels with the screen's density.
// Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "platform/os_input_message.h"
#include "runtime/con_enum_by_string.h"
#include "runtime/rtti_instance_count.h"
#include "runtime/rtti_node.h"
#include "window/aio_input.h"
#include "window/aio_viewport.h"

#include <cstdint>
#include <vector>

namespace EVS_Tag
{
struct GestureStateChanged;
}

class AIO_Touch;

struct AIO_TouchPointer
{
    enum POINTER_STATE : int32_t
    {
        PS_NONE = 0,
        PS_PRESSED = 1,
        PS_MOVED = 2,
        PS_RELEASED = 3,
        PS_CANCELED = 4,
    };
    struct Sample
    {
        MAT_Vector2 m_Point{0.0f, 0.0f};
        float m_Time = 0.0f;
    };

    bool Pointer_IsValid() const { return m_State != PS_NONE; }
    bool Pointer_IsLifted() const { return m_State == PS_RELEASED || m_State == PS_CANCELED; }
    bool Pointer_IsActive() const { return m_State == PS_PRESSED || m_State == PS_MOVED; }
    bool Pointer_IsOther(const AIO_TouchPointer& other) const
    {
        return Pointer_IsValid() && other.Pointer_IsValid() && m_Id != other.m_Id;
    }
    bool Pointer_IsSame(const AIO_TouchPointer& other) const
    {
        return Pointer_IsValid() && other.Pointer_IsValid() && m_Id == other.m_Id;
    }
    // 1 when the transition is allowed (then samples, state and text are updated), else 0.
    int Pointer_Update(int32_t state, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text);

    int64_t m_Id = -1;
    MOS_StringT<24, 1> m_Text;
    int32_t m_State = PS_NONE;
    Sample m_Samples[3]; // press, previous, latest
};

struct AIO_TouchEvent
{
    enum : int32_t
    {
        KIND_PRESSED = 0,
        KIND_MOVED = 1,
        KIND_RELEASED = 2,
        KIND_CANCELED = 3,
    };
    int32_t m_Kind = KIND_PRESSED;
    int64_t m_Id = 0;
    MAT_Vector2 m_Point{0.0f, 0.0f};
    float m_Time = 0.0f;
    MOS_StringT<24, 1> m_Text;
};

// The defaults that new recognisers take.
struct AIO_GestureDefaults
{
    float m_LongTapDuration = 0.75f;    // seconds
    float m_TapDistanceTolerance = 2.0f; // millimetres
    float m_PanDistanceThreshold = 1.6f;
    float m_PinchDistanceThreshold = 1.2f;
};
AIO_GestureDefaults& AIO_GetGestureDefaults();

// JSON text with one of the objects "tap", "pan" or "pinch"; 1 when taken, 0 when refused.
int AIO_SetGestureSensitivity(MOS_StringTemp jsonText);
// Pixels of the main canvas (326 dots per inch without one).
float AIO_MillimetresToPixels(float millimetres);

class AIO_Gesture : public RTTI_Node
{
    RTTI_DECLARE_CLASS(AIO_Gesture)

public:
    enum GESTURE_TYPE : int32_t
    {
        GT_TAP = 0,
        GT_PAN = 1,
        GT_PINCH = 2,
        GT_NONE = 3,
    };
    enum GESTURE_STATE : int32_t
    {
        GS_WAIT_FOR_POINTERS = 0,
        GS_WAIT_FOR_BEGIN = 1,
        GS_BEGAN = 2,
        GS_CHANGED = 3,
        GS_ENDED = 4,
        GS_FAILED = 5,
        GS_CANCELED = 6,
    };

    static CON_EnumByString<GESTURE_TYPE, 3>* GetStaticTypes();
    static CON_EnumByString<GESTURE_STATE, 7>* GetStaticStates();

    AIO_Gesture(RTTI_Node* owner, int32_t type, int32_t requiredPointers);
    ~AIO_Gesture() override;

    EVS_Event0<AIO_Gesture, EVS_Tag::GestureStateChanged> GestureStateChanged;

    virtual void Gesture_Reset(int fire);
    virtual void Gesture_Cancel(int fire);
    virtual const AIO_TouchPointer* Gesture_GetPointer(int32_t) const { return nullptr; }
    virtual OS_InputMessage Gesture_BuildMessage() const = 0;
    virtual void Gesture_HandlePointer(const AIO_TouchPointer&) {}
    virtual void Gesture_Update();

    void Gesture_SetState(int32_t state, int fire);
    bool Gesture_HasRequiredPointers() const;
    // While the gesture waits for its pointers: takes the pointer as the tracked one and waits for
    // the begin once the required pointers are down. False when the pointer's event ends there.
    bool Gesture_TrackFirstPointer(AIO_TouchPointer& tracked, const AIO_TouchPointer& pointer);
    // The pointer, when it is the tracked one, becomes it; another pointer sets the state instead
    // and gives false.
    bool Gesture_FollowTrackedPointer(AIO_TouchPointer& tracked, const AIO_TouchPointer& pointer,
                                      int32_t stateOnOther);
    MAT_Vector2 Gesture_GetPointerPoint(int32_t pointer, int32_t sample, int relative) const;
    MAT_Vector2 Gesture_GetCenter(int32_t sample, int relative) const;

    bool Gesture_IsFinal() const { return m_State >= GS_ENDED; }
    int32_t Gesture_GetType() const { return m_Type; }
    int32_t Gesture_GetState() const { return m_State; }
    int32_t Gesture_GetPreviousState() const { return m_PreviousState; }
    AIO_Viewport& Gesture_GetDelivery() { return m_Delivery; }

protected:
    AIO_Touch* Gesture_GetOwner() const;
    // The message with the type of the current state: first + state, the final states as first + 4.
    OS_InputMessage Gesture_NewMessage(int32_t firstType) const;

    RTTI_Reference<RTTI_Node> m_Owner;
    int32_t m_Type;
    int32_t m_PreviousState = GS_WAIT_FOR_POINTERS;
    int32_t m_State = GS_WAIT_FOR_POINTERS;
    int32_t m_RequiredPointers;
    AIO_Viewport m_Delivery{AIO_Viewport::MODE_IMMEDIATE};
};

class AIO_GestureTap : public AIO_Gesture, private RTTI_InstanceCount<AIO_GestureTap>
{
    RTTI_DECLARE_CLASS(AIO_GestureTap)

public:
    AIO_GestureTap(RTTI_Node* owner, float longTapDuration, float distanceTolerance);
    ~AIO_GestureTap() override;

    const AIO_TouchPointer* Gesture_GetPointer(int32_t index) const override { return index == 0 ? &m_Tracked : nullptr; }
    OS_InputMessage Gesture_BuildMessage() const override;
    void Gesture_HandlePointer(const AIO_TouchPointer& pointer) override;
    void Gesture_Update() override;

    AIO_TouchPointer m_Tracked;
    float m_LongTapDuration;
    float m_DistanceTolerance;
    int32_t m_Quick = 0;
};

class AIO_GesturePan : public AIO_Gesture, private RTTI_InstanceCount<AIO_GesturePan>
{
    RTTI_DECLARE_CLASS(AIO_GesturePan)

public:
    AIO_GesturePan(RTTI_Node* owner, float distanceThreshold);
    ~AIO_GesturePan() override;

    const AIO_TouchPointer* Gesture_GetPointer(int32_t index) const override { return index == 0 ? &m_Tracked : nullptr; }
    OS_InputMessage Gesture_BuildMessage() const override;
    void Gesture_HandlePointer(const AIO_TouchPointer& pointer) override;
    void Gesture_Update() override {}

    AIO_TouchPointer m_Tracked;
    MAT_Vector2 m_BeginOffset{0.0f, 0.0f};
    float m_DistanceThreshold;
};

class AIO_GesturePinch : public AIO_Gesture, private RTTI_InstanceCount<AIO_GesturePinch>
{
    RTTI_DECLARE_CLASS(AIO_GesturePinch)

public:
    AIO_GesturePinch(RTTI_Node* owner, float distanceThreshold);
    ~AIO_GesturePinch() override;

    const AIO_TouchPointer* Gesture_GetPointer(int32_t index) const override
    {
        return index == 0 ? &m_First : index == 1 ? &m_Second : nullptr;
    }
    OS_InputMessage Gesture_BuildMessage() const override;
    void Gesture_HandlePointer(const AIO_TouchPointer& pointer) override;
    void Gesture_Update() override {}

    // Distance of the two pointers at the sample (minus that at the press when relative); -1 when
    // either is missing.
    float GesturePinch_GetDistance(int32_t sample, int relative) const;

    AIO_TouchPointer m_First;
    AIO_TouchPointer m_Second;
    MAT_Vector2 m_FirstBeginOffset{0.0f, 0.0f};
    MAT_Vector2 m_SecondBeginOffset{0.0f, 0.0f};
    float m_DistanceThreshold;
};

class AIO_Touch : public AIO_Device
{
    RTTI_DECLARE_CLASS(AIO_Touch)

public:
    enum : uint32_t
    {
        TF_ALL_LIFTED = 8,
        TF_REARM = 16,
    };
    enum : int32_t
    {
        MAX_POINTERS = 10,
    };
    // Sets of gesture types: bit 1 tap, 2 pan, 4 pinch.
    enum : uint32_t
    {
        GESTURES_TAP = 1,
        GESTURES_PAN = 2,
        GESTURES_PINCH = 4,
    };

    // Restores the process-wide recogniser defaults.
    AIO_Touch();
    ~AIO_Touch() override;

    void Device_OnFocusGained() override { Touch_OnFocusGained(); }
    void Device_OnFocusLost() override { Touch_CancelAll(); }
    void Device_Update() override { Touch_Update(); }

    int Touch_PointerPressed(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text);
    int Touch_PointerMoved(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text);
    int Touch_PointerReleased(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text);
    int Touch_PointerCanceled(int64_t id, const MAT_Vector2& point, float time, const MOS_StringT<24, 1>& text);
    int Touch_QueuePointerEvent(int32_t kind, int64_t id, const MAT_Vector2& point, float time,
                                const MOS_StringT<24, 1>& text);

    int32_t Touch_GetActivePointerCount() const;
    int32_t Touch_GetPointerCount() const { return m_PointerCount; }
    const AIO_TouchPointer* Touch_GetPointer(int32_t index) const;
    int32_t Touch_GetPendingCount() const { return int32_t(m_Pending.size()); }

    void Touch_OnFocusGained();
    void Touch_CancelAll();
    void Touch_Update();

    // The recognisers that focus and re-arm create (0 after construction).
    void Touch_SetEnabledGestures(uint32_t set) { m_Enabled = set; }
    uint32_t Touch_GetEnabledGestures() const { return m_Enabled; }
    AIO_Gesture* Touch_GetGesture(int32_t type) const;
    AIO_Gesture* Touch_CreateGesture(int32_t type);
    uint32_t Touch_GetFlags() const { return m_Flags; }

    void Touch_DeleteFinishedGestures();
    void Touch_HandleEvent(const AIO_TouchEvent& event);
    // Passes the pointer at the index to the live recognisers; 0 past the end of the list.
    static int Touch_HandlePointerEvent(AIO_Touch* touch, int32_t index);
    void Touch_RemoveFinishedPointers();
    void Touch_Rearm();

private:
    void Touch_HandlePress(const AIO_TouchEvent& event);
    int32_t Touch_FindPointer(int64_t id) const;
    void Touch_DeleteAllPointers();
    void OnGestureStateChangedImplementation(const EVS_RecordT<>& record);

    EVS_HandlerTemplate<AIO_Touch> m_StateHandler;
    uint32_t m_Flags = 0;
    std::vector<AIO_TouchEvent> m_Pending;
    int32_t m_PointerCount = 0;
    AIO_TouchPointer* m_Pointers[MAX_POINTERS] = {};
    RTTI_Reference<AIO_Gesture> m_Gestures[3];
    uint32_t m_KeepMasks[3] = {GESTURES_TAP | GESTURES_PAN | GESTURES_PINCH, GESTURES_TAP | GESTURES_PINCH,
                               GESTURES_PINCH};
    uint32_t m_Enabled = 0;
    int32_t m_LastEndedType = AIO_Gesture::GT_NONE;
    bool m_OverflowLogged = false;
};
