// Delivery of input messages to viewports: to the viewport under the pointer (hover), the one that
// took the pointer at a press (capture) or the focused one. Queued mode collects entries between
// frames and executes them at the flush; immediate mode executes each entry when it is added.
// Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/mat_vector.h"
#include "platform/os_input_message.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class AIO_Viewport
{
public:
    enum : int32_t
    {
        MODE_IMMEDIATE = 0,
        MODE_QUEUED = 1,
    };
    enum COMMAND : int32_t
    {
        CMD_RAISE_HOVER = 0,
        CMD_RAISE_AND_FOCUS_HOVER = 1,
        CMD_SET_HOVER_AT = 2,
        CMD_CLEAR_HOVER = 3,
        CMD_SET_CAPTURE_AT = 4,
        CMD_CLEAR_CAPTURE = 5,
        CMD_CLEAR_HOVER_AND_CAPTURE = 6,
        CMD_DELIVER = 7,
    };
    enum TARGET : int32_t
    {
        TARGET_HOVER = 0,
        TARGET_CAPTURE = 1,
        TARGET_FOCUS = 2,
    };

    // One queued entry: a message to deliver (command 7) or a command.
    struct Message
    {
        Message() : m_Message(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_NONE) {}
        CON_ListDLL<Message>::Node m_Node{this};
        OS_InputMessage m_Message;
        int32_t m_Command = CMD_DELIVER;
        MAT_Vector2 m_Point = MAT_Vector2::GetStaticMaximum();
        int32_t m_Target = TARGET_HOVER;
    };

    explicit AIO_Viewport(int32_t mode);
    virtual ~AIO_Viewport();
    AIO_Viewport(const AIO_Viewport&) = delete;
    AIO_Viewport& operator=(const AIO_Viewport&) = delete;

    int Viewport_QueueMessage(const OS_InputMessage& message, int32_t target);
    // Commands 2 and 4 only.
    int Viewport_QueueCommandAt(int32_t command, const MAT_Vector2& point);
    // Any command but 2 and 4; the value is the entry's target.
    int Viewport_QueueCommand(int32_t command, int32_t value);
    // Takes the entry: executes and frees it (immediate) or queues it, collapsing pointer moves.
    int Viewport_AddEntry(Message* entry);
    int Viewport_Execute(const Message& entry);
    void Viewport_Flush();
    void Viewport_Update(int clearHover, int clearCapture);

    int Viewport_RaiseHover(int focus);
    int Viewport_SetHoverAt(const MAT_Vector2& point);
    int Viewport_SetCaptureAt(const MAT_Vector2& point);
    void Viewport_ReleaseHover() { m_Hover.Reference_Set(nullptr); }
    void Viewport_ReleaseCapture() { m_Capture.Reference_Set(nullptr); }

    RTTI_Node* Viewport_GetHover() const { return m_Hover.Get(); }
    RTTI_Node* Viewport_GetCapture() const { return m_Capture.Get(); }
    const MAT_Vector2& Viewport_GetLastPoint() const { return m_LastPoint; }
    // Entries waiting for the flush; 0 without a queue.
    int32_t Viewport_GetQueuedCount() const { return m_Queue ? m_Queue->ListDLL_GetCount() : 0; }
    bool Viewport_HasQueue() const { return m_Queue != nullptr; }

    // Whether the point is the empty point (FLT_MAX, FLT_MAX) within 2^-20 in each coordinate.
    static bool Viewport_IsEmptyPoint(const MAT_Vector2& point);

private:
    int Viewport_SetReferenceAt(RTTI_Reference<RTTI_Node>& reference, const MAT_Vector2& point);
    static void Viewport_FreeList(CON_ListDLL<Message>& list);

    int32_t m_Mode;
    RTTI_Reference<RTTI_Node> m_Hover;
    RTTI_Reference<RTTI_Node> m_Capture;
    RTTI_Reference<RTTI_Node> m_FocusCache;
    // The viewport that got the last pointer message for the hover target: told when the pointer
    // moves on to where no viewport lies.
    RTTI_Reference<RTTI_Node> m_PointerViewport;
    MAT_Vector2 m_LastPoint = MAT_Vector2::GetStaticMaximum();
    CON_ListDLL<Message>* m_Queue = nullptr;
};

// Fires the message on every viewport at once; true when a manager with at least one viewport exists.
bool AIO_BroadcastMessage(const OS_InputMessage& message);
