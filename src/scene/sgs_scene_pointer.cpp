// A scene's pointer input: the per-button press, release and drag state of its pointer record, and
// the mouse, touch and gesture handlers of its step with their events and input channels.
#include "scene/sgs_scene.h"

#include "platform/os_input_message.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_scene_timer.h"
#include "window/aio_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Each value is the first bit of a group of three in m_ButtonFlags, and the button number is added
// to it: dragging with the right button is bit 6 + 2 = 8, or 0x100. The groups must stay three
// apart or they overlap.
enum : int32_t
{
    POINTER_DOWN = 0,
    POINTER_DOUBLE = 3,
    POINTER_DRAGGING = 6,
    POINTER_WAS_DRAGGING = 9,
    POINTER_DRAG_ENDED = 12,
    POINTER_RELEASE_PENDING = 15,
};

// The button must be 0 to 2. With BT_ANY (3) the sum would land on the left button's bit of the
// next group, so callers check the range first.
uint32_t PointerBit(int32_t group, int32_t button)
{
    return 1u << uint32_t(group + button);
}

// The bit of the button in the group; for button 3 any of the three.
int32_t PointerTest(uint32_t flags, int32_t group, int32_t button)
{
    if (button == SGS_ScenePick::BT_ANY) return (flags >> uint32_t(group)) & 7u ? 1 : 0;
    // Any other number outside the three buttons reads as not set, which keeps the shift within
    // the group.
    if (button < 0 || button > 2) return 0;
    return flags & PointerBit(group, button) ? 1 : 0;
}

SGS_Member* PointerAsMember(RTTI_Node* node)
{
    return RTTI_IsKindOf(node, SGS_Member::GetStaticClass()) ? static_cast<SGS_Member*>(node) : nullptr;
}

// A member queued for deletion counts as none.
SGS_Member* PointerLive(SGS_Member* member)
{
    return member && !(member->m_Flags & DAB_Node::FLAG_GARBAGE) ? member : nullptr;
}

bool PointerTouchInput()
{
    AIO_Input* input = AIO_Input::GetStatic();
    return input && (input->Input_GetOptions() & AIO_Input::OPTION_TOUCH_MODE) != 0;
}

void PointerHideToolTip()
{
    if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get()) events->SceneEvents_HideToolTip();
}
} // namespace

// ---- the pointer record ----

SGS_ScenePick::BUTTON_TYPE SGS_ScenePick::ScenePick_GetButtonType(int32_t type)
{
    // Moves, the wheel and leaving end up as BT_ANY, which is no valid index into the per-button
    // arrays; the mouse handler uses the result only in its button cases.
    switch (type)
    {
    case OS_InputMessage::MT_MOUSELBUTTONUP:
    case OS_InputMessage::MT_MOUSELBUTTONDOWN:
        return BT_LEFT;
    case OS_InputMessage::MT_MOUSEMBUTTONUP:
    case OS_InputMessage::MT_MOUSEMBUTTONDOWN:
        return BT_MIDDLE;
    case OS_InputMessage::MT_MOUSERBUTTONUP:
    case OS_InputMessage::MT_MOUSERBUTTONDOWN:
        return BT_RIGHT;
    default:
        return BT_ANY;
    }
}

void SGS_ScenePick::ScenePick_GetMousePosition(MAT_Vector2& out, int32_t relative) const
{
    out = relative ? MAT_Vector2{m_Position.x - m_Origin.x, m_Position.y - m_Origin.y} : m_Position;
}

void SGS_ScenePick::ScenePick_GetPressPosition(MAT_Vector2& out, int32_t button, int32_t relative) const
{
    // For BT_ANY or a button out of range the output keeps what the caller had in it.
    if (button < 0 || button > 2) return;
    const MAT_Vector2& press = m_PressPositions[button];
    // The origin is the one stored with the latest pointer event, not the one at the time of the
    // press, so both relative positions share one frame.
    out = relative ? MAT_Vector2{press.x - m_Origin.x, press.y - m_Origin.y} : press;
}

int32_t SGS_ScenePick::ScenePick_IsDown(int32_t button) const
{
    return PointerTest(m_ButtonFlags, POINTER_DOWN, button);
}

int32_t SGS_ScenePick::ScenePick_IsDoubleClick(int32_t button) const
{
    return PointerTest(m_ButtonFlags, POINTER_DOUBLE, button);
}

int32_t SGS_ScenePick::ScenePick_IsDragging(int32_t button) const
{
    return PointerTest(m_ButtonFlags, POINTER_DRAGGING, button);
}

int32_t SGS_ScenePick::ScenePick_WasDragging(int32_t button) const
{
    return PointerTest(m_ButtonFlags, POINTER_WAS_DRAGGING, button);
}

int32_t SGS_ScenePick::ScenePick_IsReleasePending(int32_t button) const
{
    return PointerTest(m_ButtonFlags, POINTER_RELEASE_PENDING, button);
}

int32_t SGS_ScenePick::ScenePick_TakeDragEnded(int32_t button, int32_t clear)
{
    const int32_t ended = PointerTest(m_ButtonFlags, POINTER_DRAG_ENDED, button);
    // For BT_ANY one set bit is enough to answer 1, and clearing then drops the marks of all three
    // buttons together.
    if (ended && clear)
        m_ButtonFlags &= button == BT_ANY ? ~(7u << uint32_t(POINTER_DRAG_ENDED))
                                          : ~PointerBit(POINTER_DRAG_ENDED, button);
    return ended;
}

void SGS_ScenePick::ScenePick_Move(const MAT_Vector2& position, const MAT_Vector2& origin)
{
    // The dragging bits are copied before anything else, even for a pointer that has not moved. A
    // drag that starts in this call thus has its was-dragging bit still 0, and the next move sets
    // it; Scene_InputUpdateDrags tells the first drag event from the repeated ones by that.
    m_ButtonFlags = (m_ButtonFlags & ~(7u << uint32_t(POINTER_WAS_DRAGGING))) |
                    (((m_ButtonFlags >> uint32_t(POINTER_DRAGGING)) & 7u) << uint32_t(POINTER_WAS_DRAGGING));
    m_Movement = {position.x - m_Position.x, position.y - m_Position.y};
    // Without real movement the stored position and origin stay as they are, and no drag can
    // start.
    if (std::fabs(m_Movement.x) <= MAT_kZero && std::fabs(m_Movement.y) <= MAT_kZero) return;
    m_Origin = origin;
    m_Position = position;
    for (int32_t b = 0; b < 3; ++b)
    {
        // A button with a pending release counts as down but is physically up, so it must not
        // start a drag.
        if (!ScenePick_IsDown(b) || ScenePick_IsDragging(b) || ScenePick_IsReleasePending(b)) continue;
        const float dx = m_PressPositions[b].x - m_Position.x, dy = m_PressPositions[b].y - m_Position.y;
        // The distance runs from the press, not from the last move, so slow movement adds up. Both
        // sides are squared to save the root: with a threshold of 1, a press at (10, 10) and a
        // move to (10.6, 10.6) give 0.72 and no drag, while (11, 10) gives 1 and starts one.
        if (dx * dx + dy * dy < m_DragThreshold * m_DragThreshold) continue;
        SGS_Member* pressed = m_PressedMembers[b].Get();
        // The drag channels of the three buttons follow each other, so the button number picks the
        // channel. A member that refuses the state is not carried, yet the button still goes into
        // dragging.
        const bool carries = pressed && pressed->Member_StateCanBeEntered(SGS_Member::CH_DRAGGED + b);
        m_DraggedMembers[b].Reference_Assign(carries ? pressed : nullptr);
        m_ButtonFlags |= PointerBit(POINTER_DRAGGING, b);
    }
}

void SGS_ScenePick::ScenePick_Press(int32_t button, const MAT_Vector2& position, const MAT_Vector2& origin,
                                    float time, RTTI_Node* member)
{
    if (button < 0 || button > 2) return;
    m_Position = position;
    m_Movement = {0.0f, 0.0f};
    m_Origin = origin;
    // The old time is read before it is overwritten below. FLT_MAX marks a button that was never
    // pressed; it is replaced by the current time so that the difference is 0 and not a huge
    // negative number.
    const float previous = m_LastPressTimes[button] == FLT_MAX ? time : m_LastPressTimes[button];
    m_PressPositions[button] = position;
    m_LastPressTimes[button] = time;
    m_DraggedMembers[button].Reference_Assign(nullptr);
    m_ButtonFlags |= PointerBit(POINTER_DOWN, button);
    // The release-pending bit is left out of this mask on purpose, because the double click test
    // below still reads it.
    m_ButtonFlags &= ~(PointerBit(POINTER_DOUBLE, button) | PointerBit(POINTER_DRAGGING, button) |
                       PointerBit(POINTER_WAS_DRAGGING, button) | PointerBit(POINTER_DRAG_ENDED, button));
    const float interval = m_DoubleClickIntervals[button];
    // With the default interval of 0.3, a press at 10.0 whose release is pending and a second
    // press at 10.2 make a double click. Without a pending release the second press is a plain
    // one, however quick it was.
    if (interval > 0.0f && ScenePick_IsReleasePending(button) && time - previous <= interval)
        m_ButtonFlags |= PointerBit(POINTER_DOUBLE, button); // the member of the first press stays
    else
        m_PressedMembers[button].Reference_Assign(PointerAsMember(member));
}

void SGS_ScenePick::ScenePick_Release(int32_t button, const MAT_Vector2& position, const MAT_Vector2& origin,
                                      int32_t pending)
{
    if (button < 0 || button > 2) return;
    m_Position = position;
    m_Movement = {0.0f, 0.0f};
    m_Origin = origin;
    m_DraggedMembers[button].Reference_Assign(nullptr);
    // The dragging bit has to be read before it is cleared below. The drag-ended mark is how
    // Scene_InputUpdateDrags later learns that it must report the end of the drag.
    if (ScenePick_IsDragging(button))
        m_ButtonFlags |= PointerBit(POINTER_DRAG_ENDED, button);
    else
        m_ButtonFlags &= ~PointerBit(POINTER_DRAG_ENDED, button);
    m_ButtonFlags &= ~PointerBit(POINTER_DRAGGING, button);
    if (pending)
    {
        // The button stays down and keeps its pressed member, so a second press can become a
        // double click on the same member. A later call without pending finishes the release.
        m_ButtonFlags |= PointerBit(POINTER_RELEASE_PENDING, button);
        return;
    }
    m_ButtonFlags &= ~(PointerBit(POINTER_DOWN, button) | PointerBit(POINTER_DOUBLE, button) |
                       PointerBit(POINTER_RELEASE_PENDING, button));
    m_PressedMembers[button].Reference_Assign(nullptr);
}

// Works like a final release of each button, but keeps the position and origin. Drags that were
// running leave their drag-ended marks behind for the next reader.
void SGS_ScenePick::ScenePick_ReleaseAll()
{
    m_Movement = {0.0f, 0.0f};
    for (int32_t b = 0; b < 3; ++b)
    {
        m_DraggedMembers[b].Reference_Assign(nullptr);
        if (ScenePick_IsDragging(b))
            m_ButtonFlags |= PointerBit(POINTER_DRAG_ENDED, b);
        else
            m_ButtonFlags &= ~PointerBit(POINTER_DRAG_ENDED, b);
        m_ButtonFlags &= ~(PointerBit(POINTER_DRAGGING, b) | PointerBit(POINTER_DOWN, b) |
                           PointerBit(POINTER_DOUBLE, b) | PointerBit(POINTER_RELEASE_PENDING, b));
        m_PressedMembers[b].Reference_Assign(nullptr);
    }
}

void SGS_ScenePick::ScenePick_SetDoubleClickInterval(int32_t button, float seconds)
{
    if (button < 0 || button > 2) return;
    m_DoubleClickIntervals[button] = seconds < 0.0f ? 0.3f : seconds;
}

void SGS_ScenePick::ScenePick_SetCapturedMember(int32_t kind, int32_t button, RTTI_Node* member)
{
    if (kind < 0 || kind > 3 || button < 0 || button > 2) return;
    m_CapturedMembers[kind][button].Reference_Assign(PointerAsMember(member));
}

SGS_Member* SGS_ScenePick::ScenePick_TakeCapturedMember(int32_t kind, int32_t button, int32_t clear)
{
    if (kind < 0 || kind > 3 || button < 0 || button > 2) return nullptr;
    SGS_Member* member = m_CapturedMembers[kind][button].Get();
    // The member is read before the slot is emptied, so a caller that clears still receives it,
    // and the next call gets null.
    if (clear) m_CapturedMembers[kind][button].Reference_Assign(nullptr);
    return member;
}

// ---- the scene's handlers ----

void SGS_Scene::Scene_InputProcessMouse(const SGS_SceneInput::Input& input)
{
    // Each case first brings the pointer record up to date, then fires the raw event, then the
    // specific one, then updates channels or drags. Handlers therefore see the new state, and
    // anything they change is seen by the steps after them.
    const OS_InputMessage& message = input.m_Message;
    const int32_t type = message.m_Type;
    const SGS_ScenePick::BUTTON_TYPE button = SGS_ScenePick::ScenePick_GetButtonType(type);
    MAT_Vector2 position = m_Pick.m_Position;
    message.InputMessage_GetPosition(&position);
    const MAT_Vector2 origin = Scene_GetOrigin();
    // Event handlers may destroy the scene. This reference is tested after an event has fired and
    // before members are used again.
    RTTI_Reference<SGS_Scene> alive(this);
    // Reads the record at the time of the call, so it has to be called after the press or release
    // has stored the new position.
    const auto relative = [this]
    {
        MAT_Vector2 at;
        m_Pick.ScenePick_GetMousePosition(at, 1);
        return at;
    };
    switch (type)
    {
    case OS_InputMessage::MT_MOUSEMOVE:
    case OS_InputMessage::MT_MOUSELEAVE:
        // Moves are dropped entirely while a release waits: the position stays put and no event is
        // fired until the click is settled.
        if (m_Pick.ScenePick_IsReleasePending(SGS_ScenePick::BT_ANY)) return;
        m_Pick.ScenePick_Move(position, origin);
        UserInputMouse.Event_Fire(&message);
        if (alive) MouseMoved.Event_Fire(m_Pick.m_Position, message.m_Flags);
        if (alive) Scene_InputUpdateDrags(input);
        return;
    case OS_InputMessage::MT_MOUSEWHEEL:
        // In this mode the wheel also changes the step: down lowers it but not below 1, and up
        // raises it until INT32_MAX, where 0 is added instead of overflowing. From 1, down gives
        // max(0, 1) = 1 and up gives 2. A delta of 0 counts as up.
        if (m_SceneFlags & FLAG_RENDER_ORDER_WHEEL)
            m_RenderOrderStep = message.m_WheelDelta < 0 ? std::max(m_RenderOrderStep - 1, 1)
                                                          : m_RenderOrderStep + (m_RenderOrderStep < INT32_MAX);
        UserInputMouse.Event_Fire(&message);
        if (alive) MouseWheeled.Event_Fire(PIG_Point{0, message.m_WheelDelta});
        return;
    case OS_InputMessage::MT_MOUSELBUTTONDOWN:
    case OS_InputMessage::MT_MOUSERBUTTONDOWN:
    case OS_InputMessage::MT_MOUSEMBUTTONDOWN:
    {
        m_Pick.ScenePick_Press(button, position, origin, Scene_GetTime(),
                               PointerLive(m_ChannelMembers[SGS_Member::CH_TOUCHED].Get()));
        UserInputMouse.Event_Fire(&message);
        if (alive) MousePressed.Event_Fire(button, relative());
        if (!alive) return;
        // The second press of a double click fires its event and stops: focus, selection and tool
        // tip were dealt with by the first press, whose member is still the pressed one.
        if (m_Pick.ScenePick_IsDoubleClick(button))
        {
            MouseDoubleClicked.Event_Fire(button, relative());
            return;
        }
        SGS_Member* pressed = m_Pick.m_PressedMembers[button].Get();
        const int32_t selected = SGS_Member::CH_SELECTED + int32_t(button);
        SGS_Member* holder = m_ChannelMembers[selected].Get();
        // Pressing on another member, or on none, ends the selection held for this button;
        // pressing the selected member again keeps it.
        if (holder && holder != pressed) Scene_ReleaseInputChannel(selected);
        Scene_SetInputFocus(SGS_Member::CH_PICKED + int32_t(button), pressed);
        PointerHideToolTip();
        if (alive) Scene_InputUpdateDrags(input);
        return;
    }
    case OS_InputMessage::MT_MOUSELBUTTONUP:
    case OS_InputMessage::MT_MOUSERBUTTONUP:
    case OS_InputMessage::MT_MOUSEMBUTTONUP:
    {
        const float interval = m_Pick.m_DoubleClickIntervals[button];
        RTTI_Class* windows = SGS_GetSceneServices().sceneWindowClass;
        // The release is final when waiting for a second press is pointless: it is the deferred
        // one coming back, one is already pending, the button was dragging or double clicked, its
        // interval is 0, or a scene window was pressed. Otherwise it is put off for the interval.
        const bool final = (input.m_Header & SGS_SceneInput::HEADER_DEFERRED_RELEASE) ||
                           m_Pick.ScenePick_IsReleasePending(button) || m_Pick.ScenePick_IsDragging(button) ||
                           !(interval > 0.0f) || m_Pick.ScenePick_IsDoubleClick(button) ||
                           (windows && RTTI_IsKindOf(m_Pick.m_PressedMembers[button].Get(), windows));
        if (final)
        {
            // The move comes first so that a pointer which crossed the drag threshold just before
            // the release still counts as a drag when the release is finished.
            m_Pick.ScenePick_Move(position, origin);
            Scene_InputFinishRelease(button, position, origin);
        }
        else
        {
            m_Pick.ScenePick_Release(button, position, origin, 1);
            // The timer carries this input along; when it runs out, Scene_OnDeferredRelease queues
            // the same message again.
            Scene_StartTimer(MOS_StringT<24, 1>(u"MouseReleased"), interval,
                             new ReleaseTimer(this, &SGS_Scene::Scene_OnDeferredRelease, input), 1);
        }
        if (!alive) return;
        // The raw event and MouseReleased belong to the physical release. The deferred one skips
        // them, so listeners do not hear one release twice.
        if (!(input.m_Header & SGS_SceneInput::HEADER_DEFERRED_RELEASE))
        {
            UserInputMouse.Event_Fire(&message);
            if (alive) MouseReleased.Event_Fire(button, relative());
        }
        if (alive) Scene_InputUpdateDrags(input);
        return;
    }
    default:
        return;
    }
}

void SGS_Scene::Scene_OnDeferredRelease(SGS_Scene* scene, float, ReleaseTimer* timer)
{
    // The added header bit makes the mouse handler treat the repeated message as final; without it
    // the release could be put off again. Going through the queue keeps it in order with other
    // input.
    const uint32_t header = timer->m_Value.m_Header | SGS_SceneInput::HEADER_DEFERRED_RELEASE;
    scene->m_Input.SceneInput_Enqueue(&timer->m_Value.m_Message, &header);
}

void SGS_Scene::Scene_InputUpdateDrags(const SGS_SceneInput::Input& input)
{
    // Mouse messages made up from taps carry this bit. The touch handler calls this method itself
    // with the touch message where a pan needs drag events.
    if (input.m_Header & SGS_SceneInput::HEADER_MADE_UP) return;
    const bool release = OS_InputMessage::InputMessage_IsRelease(input.m_Message.m_Type) != 0;
    RTTI_Reference<SGS_Scene> alive(this);
    for (int32_t b = 0; b < 3 && alive; ++b)
    {
        const auto button = SGS_ScenePick::BUTTON_TYPE(b);
        MAT_Vector2 press;
        m_Pick.ScenePick_GetPressPosition(press, b, 0);
        if (release)
        {
            // Taking the mark makes sure that ST_LEFT is sent once per drag. Buttons without a
            // mark are skipped, so releasing one button does not end the drag of another.
            if (!m_Pick.ScenePick_TakeDragEnded(b, 1)) continue;
            MouseDragged.Event_Fire(button, SGS_Member::ST_LEFT, m_Pick.m_Position, m_Pick.m_Movement, press);
            if (alive) Scene_ReleaseInputChannel(SGS_Member::CH_DRAGGED + b);
        }
        else if (m_Pick.ScenePick_IsDragging(b))
        {
            SGS_Member* dragged = m_Pick.m_DraggedMembers[b].Get();
            // When the pressed member could not be carried, it is still the one offered to the
            // drag channel.
            if (!dragged) dragged = m_Pick.m_PressedMembers[b].Get();
            Scene_SetInputFocus(SGS_Member::CH_DRAGGED + b, dragged);
            // The move that crosses the threshold reports ST_ENTERED; from the next move on,
            // was-dragging is set and the state is ST_REPEATED.
            const auto state = m_Pick.ScenePick_WasDragging(b) ? SGS_Member::ST_REPEATED : SGS_Member::ST_ENTERED;
            if (alive) MouseDragged.Event_Fire(button, state, m_Pick.m_Position, m_Pick.m_Movement, press);
        }
    }
}

void SGS_Scene::Scene_InputFinishRelease(SGS_ScenePick::BUTTON_TYPE button, const MAT_Vector2& position,
                                         const MAT_Vector2& origin)
{
    // A button that is already up has nothing to finish, for example when a deferred release
    // arrives after ScenePick_ReleaseAll.
    if (!m_Pick.ScenePick_IsDown(button)) return;
    // Both values must be taken before the final release, which clears the double click and
    // dragging bits. The drag-ended mark is only looked at here, since Scene_InputUpdateDrags
    // still has to take it.
    const bool doubleClick = m_Pick.ScenePick_IsDoubleClick(button) != 0;
    const bool quiet = doubleClick || m_Pick.ScenePick_IsDragging(button) || m_Pick.ScenePick_TakeDragEnded(button, 0);
    m_Pick.ScenePick_Release(button, position, origin, 0);
    const int32_t pickedChannel = SGS_Member::CH_PICKED + int32_t(button);
    SGS_Member* picked = PointerLive(m_ChannelMembers[pickedChannel].Get());
    RTTI_Reference<SGS_Scene> alive(this);
    // A click selects only when the pointer is still over the member it was pressed on; releasing
    // elsewhere, a drag or a double click leaves the selection alone.
    if (!quiet && picked && picked == PointerLive(m_ChannelMembers[SGS_Member::CH_TOUCHED].Get()))
        Scene_SetInputFocus(SGS_Member::CH_SELECTED + int32_t(button), picked);
    // The picked channel is let go after the selection is made, and is read again because handlers
    // may have emptied it meanwhile.
    if (alive && m_ChannelMembers[pickedChannel]) Scene_ReleaseInputChannel(pickedChannel);
    if (!alive) return;
    if (!doubleClick)
    {
        MAT_Vector2 at;
        m_Pick.ScenePick_GetMousePosition(at, 1);
        MouseSingleClicked.Event_Fire(button, at);
    }
    // A lifted finger leaves no hovering pointer behind, so in touch mode a leave message is
    // queued once the last button is up. The mouse handler treats it as a move.
    if (alive && !m_Pick.ScenePick_IsDown(SGS_ScenePick::BT_ANY) && PointerTouchInput())
    {
        OS_InputMessage leave;
        Scene_InitInput(leave, OS_InputMessage::MT_MOUSELEAVE, OS_InputMessage_GetMinusOne());
        const uint32_t header = 0;
        m_Input.SceneInput_Enqueue(&leave, &header);
    }
}

// Taps are turned into mouse messages and run through the mouse handler, while a pan drives the
// left button of the pointer record directly. Pinches only fire their event.
void SGS_Scene::Scene_InputProcessTouch(const SGS_SceneInput::Input& input)
{
    const OS_InputMessage& message = input.m_Message;
    RTTI_Reference<SGS_Scene> alive(this);
    UserInputTouch.Event_Fire(&message);
    if (!alive) return;
    const MAT_Vector2 origin = Scene_GetOrigin();
    // A mouse message made up at a point, handled at once without drag events.
    const auto mouse = [this](int32_t type, const MAT_Vector2& at)
    {
        SGS_SceneInput::Input made;
        made.m_Header = SGS_SceneInput::HEADER_MADE_UP;
        Scene_InitInput(made.m_Message, type, at);
        Scene_InputProcessMouse(made);
    };
    const MAT_Vector2& tap = message.m_PointerPoints[5];
    const MAT_Vector2& panStart = message.m_PanPoints[0];
    const MAT_Vector2& pan = message.m_PanPoints[2];
    const int32_t type = message.m_Type;
    switch (type)
    {
    case OS_InputMessage::MT_GESTURE_TAP_WAIT_FOR_BEGIN:
        GestureTap.Event_Fire(&message);
        // Brings the pointer to the tap point before the press of the next gesture step.
        if (alive) mouse(OS_InputMessage::MT_MOUSEMOVE, tap);
        break;
    case OS_InputMessage::MT_GESTURE_TAP_BEGIN:
        GestureTap.Event_Fire(&message);
        if (alive)
            mouse(message.m_TapValue ? OS_InputMessage::MT_MOUSELBUTTONDOWN : OS_InputMessage::MT_MOUSERBUTTONDOWN, tap);
        break;
    case OS_InputMessage::MT_GESTURE_TAP_END:
        GestureTap.Event_Fire(&message);
        if (!alive) break;
        // The button is checked first because it may have been released since the tap began, and
        // then no button-up message is made.
        if (message.m_TapValue && m_Pick.ScenePick_IsDown(SGS_ScenePick::BT_LEFT))
            mouse(OS_InputMessage::MT_MOUSELBUTTONUP, tap);
        else if (!message.m_TapValue && m_Pick.ScenePick_IsDown(SGS_ScenePick::BT_RIGHT))
            mouse(OS_InputMessage::MT_MOUSERBUTTONUP, tap);
        break;
    case OS_InputMessage::MT_GESTURE_PINCH_WAIT_FOR_POINTERS:
    case OS_InputMessage::MT_GESTURE_PINCH_WAIT_FOR_BEGIN:
    case OS_InputMessage::MT_GESTURE_PINCH_BEGIN:
    case OS_InputMessage::MT_GESTURE_PINCH_HANDLE:
    case OS_InputMessage::MT_GESTURE_PINCH_END:
        GesturePinch.Event_Fire(&message);
        break;
    case OS_InputMessage::MT_GESTURE_PAN_WAIT_FOR_POINTERS:
        GesturePan.Event_Fire(&message);
        break;
    case OS_InputMessage::MT_GESTURE_PAN_WAIT_FOR_BEGIN:
        // Remembers the member under the finger now, because the finger may be over another one by
        // the time the pan is recognised.
        m_Pick.ScenePick_SetCapturedMember(0, SGS_ScenePick::BT_LEFT,
                                           PointerLive(m_ChannelMembers[SGS_Member::CH_TOUCHED].Get()));
        GesturePan.Event_Fire(&message);
        break;
    case OS_InputMessage::MT_GESTURE_PAN_BEGIN:
    {
        SGS_Member* captured = m_Pick.ScenePick_TakeCapturedMember(0, SGS_ScenePick::BT_LEFT, 1);
        // The event below may destroy the member, so it is held by reference and read again when
        // the focus is set.
        RTTI_Reference<SGS_Member> member(captured);
        // Pressing at the start point and then moving to the current one counts the distance
        // already covered: from (100, 100) to (108, 100) is 8, past the default threshold of 1, so
        // dragging starts at once.
        m_Pick.ScenePick_Press(SGS_ScenePick::BT_LEFT, panStart, origin, Scene_GetTime(), captured);
        m_Pick.ScenePick_Move(pan, origin);
        GesturePan.Event_Fire(&message);
        if (!alive) break;
        Scene_SetInputFocus(SGS_Member::CH_PICKED, member.Get());
        if (alive) Scene_InputUpdateDrags(input);
        PointerHideToolTip();
        break;
    }
    case OS_InputMessage::MT_GESTURE_PAN_HANDLE:
        m_Pick.ScenePick_Move(pan, origin);
        Scene_InputUpdateDrags(input);
        if (alive) GesturePan.Event_Fire(&message);
        break;
    case OS_InputMessage::MT_GESTURE_PAN_END:
        // Ends the press without waiting for a double click. The release leaves the drag-ended
        // mark that the following update reads, and the picked channel is let go after it.
        m_Pick.ScenePick_Release(SGS_ScenePick::BT_LEFT, pan, origin, 0);
        Scene_InputUpdateDrags(input);
        if (alive && m_ChannelMembers[SGS_Member::CH_PICKED]) Scene_ReleaseInputChannel(SGS_Member::CH_PICKED);
        if (alive) GesturePan.Event_Fire(&message);
        break;
    default:
        break;
    }
}
