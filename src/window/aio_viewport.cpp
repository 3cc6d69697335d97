#include "window/aio_viewport.h"

#include "window/vis_viewport.h"

#include <cmath>

AIO_Viewport::AIO_Viewport(int32_t mode) : m_Mode(mode) {}

AIO_Viewport::~AIO_Viewport()
{
    if (m_Queue)
    {
        Viewport_FreeList(*m_Queue);
        delete m_Queue;
        m_Queue = nullptr;
    }
    m_Hover.Reference_Set(nullptr);
    m_Capture.Reference_Set(nullptr);
    m_FocusCache.Reference_Set(nullptr);
    m_PointerViewport.Reference_Set(nullptr);
}

void AIO_Viewport::Viewport_FreeList(CON_ListDLL<Message>& list)
{
    while (CON_ListDLL<Message>::Node* first = list.ListDLL_GetFirst())
    {
        list.ListBase_Unlink(first);
        delete first->Node_GetItem();
    }
}

bool AIO_Viewport::Viewport_IsEmptyPoint(const MAT_Vector2& point)
{
    const MAT_Vector2& empty = MAT_Vector2::GetStaticMaximum();
    const float tolerance = 9.536743e-7f;
    return std::fabs(point.x - empty.x) <= tolerance && std::fabs(point.y - empty.y) <= tolerance;
}

int AIO_Viewport::Viewport_QueueMessage(const OS_InputMessage& message, int32_t target)
{
    Message* entry = new Message;
    entry->m_Message = message;
    entry->m_Command = CMD_DELIVER;
    entry->m_Target = target;
    return Viewport_AddEntry(entry);
}

int AIO_Viewport::Viewport_QueueCommandAt(int32_t command, const MAT_Vector2& point)
{
    if (command != CMD_SET_HOVER_AT && command != CMD_SET_CAPTURE_AT) return 0;
    Message* entry = new Message;
    entry->m_Command = command;
    entry->m_Point = point;
    return Viewport_AddEntry(entry);
}

int AIO_Viewport::Viewport_QueueCommand(int32_t command, int32_t value)
{
    if (command == CMD_SET_HOVER_AT || command == CMD_SET_CAPTURE_AT) return 0;
    Message* entry = new Message;
    entry->m_Command = command;
    entry->m_Target = value;
    return Viewport_AddEntry(entry);
}

int AIO_Viewport::Viewport_AddEntry(Message* entry)
{
    if (!entry) return 0;
    if (!(m_Mode & MODE_QUEUED))
    {
        const int result = Viewport_Execute(*entry);
        delete entry;
        return result;
    }
    MAT_Vector2 position;
    bool mayReplace = true;
    if (entry->m_Command == CMD_DELIVER && entry->m_Message.InputMessage_GetPosition(&position))
        m_LastPoint = position;
    else if (Viewport_IsEmptyPoint(entry->m_Point))
        mayReplace = false;
    else
        m_LastPoint = entry->m_Point;

    if (mayReplace && m_Queue && m_Queue->ListDLL_GetCount() > 0)
    {
        CON_ListDLL<Message>::Node* lastNode = m_Queue->ListDLL_GetLast();
        const Message* last = lastNode->Node_GetItem();
        bool replace = false;
        if (entry->m_Command == CMD_SET_HOVER_AT || entry->m_Command == CMD_SET_CAPTURE_AT)
            replace = last->m_Command == entry->m_Command;
        else if (entry->m_Command == CMD_DELIVER && entry->m_Message.m_Type == OS_InputMessage::MT_MOUSEMOVE)
            replace = last->m_Command == CMD_DELIVER && last->m_Message.m_Type == OS_InputMessage::MT_MOUSEMOVE;
        if (replace)
        {
            m_Queue->ListBase_Unlink(lastNode);
            delete lastNode->Node_GetItem();
        }
    }
    if (!m_Queue) m_Queue = new CON_ListDLL<Message>(this);
    m_Queue->ListDLL_AppendNode(&entry->m_Node);
    return 1;
}

int AIO_Viewport::Viewport_RaiseHover(int focus)
{
    RTTI_Node* hover = m_Hover.Get();
    if (!RTTI_IsKindOf(hover, VIS_Viewport::GetStaticClass())) return 0;
    static_cast<VIS_Viewport*>(hover)->Viewport_Raise(focus ? 1 : 0);
    return 1;
}

int AIO_Viewport::Viewport_SetReferenceAt(RTTI_Reference<RTTI_Node>& reference, const MAT_Vector2& point)
{
    if (reference.Get()) return 1;
    VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
    if (Viewport_IsEmptyPoint(point) || !manager) return 0;
    reference.Reference_Assign(manager->ViewportManager_GetViewportAt(point.x, point.y));
    return reference.Get() ? 1 : 0;
}

int AIO_Viewport::Viewport_SetHoverAt(const MAT_Vector2& point)
{
    return Viewport_SetReferenceAt(m_Hover, point);
}

int AIO_Viewport::Viewport_SetCaptureAt(const MAT_Vector2& point)
{
    return Viewport_SetReferenceAt(m_Capture, point);
}

int AIO_Viewport::Viewport_Execute(const Message& entry)
{
    switch (entry.m_Command)
    {
    case CMD_RAISE_HOVER:
        return Viewport_RaiseHover(0);
    case CMD_RAISE_AND_FOCUS_HOVER:
        return Viewport_RaiseHover(1);
    case CMD_SET_HOVER_AT:
        Viewport_ReleaseHover();
        return Viewport_SetHoverAt(entry.m_Point);
    case CMD_CLEAR_HOVER:
        Viewport_ReleaseHover();
        m_PointerViewport.Reference_Set(nullptr);
        return 1;
    case CMD_SET_CAPTURE_AT:
        Viewport_ReleaseCapture();
        return Viewport_SetCaptureAt(entry.m_Point);
    case CMD_CLEAR_CAPTURE:
        Viewport_ReleaseCapture();
        return 1;
    case CMD_CLEAR_HOVER_AND_CAPTURE:
        Viewport_ReleaseHover();
        Viewport_ReleaseCapture();
        m_PointerViewport.Reference_Set(nullptr);
        return 1;
    case CMD_DELIVER:
    {
        RTTI_Node* receiver = nullptr;
        if (entry.m_Target == TARGET_HOVER)
            receiver = m_Hover.Get();
        else if (entry.m_Target == TARGET_CAPTURE)
            receiver = m_Capture.Get();
        else if (entry.m_Target == TARGET_FOCUS)
        {
            m_FocusCache.Reference_Assign(VIS_Viewport::Viewport_GetFocused());
            receiver = m_FocusCache.Get();
        }
        if (!RTTI_IsKindOf(receiver, VIS_Viewport::GetStaticClass())) return 0;
        if (entry.m_Target == TARGET_HOVER && entry.m_Message.InputMessage_GetPosition(nullptr))
            m_PointerViewport.Reference_Set(receiver);
        return static_cast<VIS_Viewport*>(receiver)->Viewport_FireUserInput(&entry.m_Message);
    }
    default:
        return 0;
    }
}

void AIO_Viewport::Viewport_Flush()
{
    if (!m_Queue) return;
    Viewport_SetHoverAt(m_LastPoint);
    CON_ListDLL<Message> running;
    while (CON_ListDLL<Message>::Node* first = m_Queue->ListDLL_GetFirst()) running.ListDLL_AppendNode(first);
    // The pointer moved on to where no viewport lies: the viewport it was over hears that it left,
    // as when it leaves the window, so that nothing there stays under the pointer.
    if (!m_Hover.Get())
        if (RTTI_Node* left = m_PointerViewport.Get(); RTTI_IsKindOf(left, VIS_Viewport::GetStaticClass()))
            for (auto* node = running.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            {
                const Message& entry = *node->Node_GetItem();
                if (entry.m_Command != CMD_DELIVER || entry.m_Target != TARGET_HOVER ||
                    !entry.m_Message.InputMessage_GetPosition(nullptr))
                    continue;
                m_PointerViewport.Reference_Set(nullptr);
                const OS_InputMessage leave(OS_InputMessage_GetMinusOne(), OS_InputMessage::MT_MOUSELEAVE);
                static_cast<VIS_Viewport*>(left)->Viewport_FireUserInput(&leave);
                break;
            }
    while (CON_ListDLL<Message>::Node* first = running.ListDLL_GetFirst())
    {
        running.ListBase_Unlink(first);
        Message* entry = first->Node_GetItem();
        Viewport_Execute(*entry);
        delete entry;
    }
    m_LastPoint = MAT_Vector2::GetStaticMaximum();
}

void AIO_Viewport::Viewport_Update(int clearHover, int clearCapture)
{
    Viewport_Flush();
    if (clearHover) Viewport_ReleaseHover();
    if (clearCapture) Viewport_ReleaseCapture();
}

bool AIO_BroadcastMessage(const OS_InputMessage& message)
{
    VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
    if (!manager) return false;
    return manager->ViewportManager_BroadcastInput(&message) > 0;
}
