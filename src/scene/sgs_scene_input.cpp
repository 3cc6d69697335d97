/*
 * Sorts a viewport's messages between routers and queues, and hands the scene one batch at a time.
 * Two queues take turns as the write queue, while the third holds the batch being handled, so a
 * message that arrives during handling waits for the next take. SceneInput_PeekPickPosition
 * belongs before SceneInput_TakeQueue: it remembers the first waiting position, and the take stops
 * at the first message that lies elsewhere. A batch therefore fits a single pick.
 */
#include "scene/sgs_scene_input.h"

#include <cmath>

namespace
{
bool SceneInputIsDrop(int32_t type)
{
    return type == OS_InputMessage::MT_DROP_FILE || type == OS_InputMessage::MT_DROP_URL ||
           type == OS_InputMessage::MT_DROP_TEXT;
}

bool SceneInputDiffers(const MAT_Vector2& a, const MAT_Vector2& b)
{
    return std::fabs(a.x - b.x) > MAT_kZero || std::fabs(a.y - b.y) > MAT_kZero;
}
} // namespace

SGS_SceneInput::~SGS_SceneInput()
{
    while (CON_ListDLL<InputRouter>::Node* link = m_Routers.ListDLL_GetFirst())
    {
        // The link is part of the router, so it is unlinked before the router may be deleted, and
        // the loop starts again from the head instead of stepping on from a freed link.
        InputRouter* router = link->Node_GetItem();
        m_Routers.ListBase_Unlink(link);
        if (router->m_OwnedByScene) delete router;
    }
}

MAT_Vector2& SGS_SceneInput::GetStaticLastPointerPosition()
{
    static MAT_Vector2 position{0.0f, 0.0f};
    return position;
}

void SGS_SceneInput::SceneInput_Enqueue(const OS_InputMessage* message, const uint32_t* header)
{
    if (!message) return;
    CON_ListDLL<InputRouter>::Iterator walk;
    for (InputRouter* router = walk.Iterator_First(m_Routers); router; router = walk.Iterator_Next())
        if (router->InputRouter_Route(message, header)) return;

    Queue& queue = m_Queues[m_WriteIndex];
    const uint32_t word = header ? *header : 0;
    const int32_t count = queue.Array_GetCount();
    if (count > 0 && !SceneInputIsDrop(message->m_Type))
    {
        // Only the last entry is compared, so order across types survives: moves to (10,10) and
        // (12,11) leave one entry at (12,11), but move, press, move stays three entries.
        Input& last = queue[count - 1];
        if (last.m_Message.m_Type == message->m_Type && message->InputMessage_GetPosition(nullptr))
        {
            last.m_Header = word;
            last.m_Message = *message;
            return;
        }
    }
    queue.Resize(count + 1, 1);
    queue[count].m_Header = word;
    queue[count].m_Message = *message;
}

SGS_SceneInput::Queue& SGS_SceneInput::SceneInput_TakeQueue()
{
    const int32_t old = m_WriteIndex;
    m_WriteIndex = 1 - old;
    Queue& taken = m_Queues[old];
    // Without a remembered pick position the whole queue is handled.
    int32_t keep = taken.Array_GetCount();
    if (m_Flags & FLAG_PICK_POSITION)
        for (int32_t i = 0; i < taken.Array_GetCount(); ++i)
        {
            MAT_Vector2 at;
            if (taken[i].m_Message.InputMessage_GetPosition(&at) && SceneInputDiffers(at, m_PickPosition))
            {
                keep = i;
                break;
            }
        }
    if (keep < taken.Array_GetCount())
    {
        // The messages from the new position on wait for a pick there, ahead of newer ones.
        Queue& next = m_Queues[m_WriteIndex];
        const int32_t later = taken.Array_GetCount() - keep;
        const int32_t newer = next.Array_GetCount();
        next.Resize(later + newer, 1);
        // Copied from the back, since a forward copy would overwrite entries not yet moved. With
        // five taken, three kept and one newer, the newer entry moves from 0 to 2 and the two held
        // back fill 0 and 1.
        for (int32_t i = newer - 1; i >= 0; --i) next[later + i] = next[i];
        for (int32_t i = 0; i < later; ++i) next[i] = taken[keep + i];
    }
    Queue& processing = m_Queues[2];
    processing.Resize(keep, 0);
    for (int32_t i = 0; i < keep; ++i) processing[i] = taken[i];
    taken.Array_Clear();
    // The caller gets the shared third queue, whose contents last only until the next take.
    return processing;
}

int32_t SGS_SceneInput::SceneInput_PeekPickPosition(MAT_Vector2& out)
{
    m_Flags |= FLAG_PICK_POSITION;
    const Queue& queue = m_Queues[m_WriteIndex];
    for (int32_t i = 0; i < queue.Array_GetCount(); ++i)
    {
        MAT_Vector2 at;
        if (!queue[i].m_Message.InputMessage_GetPosition(&at)) continue;
        m_PickPosition = at;
        GetStaticLastPointerPosition() = at;
        out = at;
        return 1;
    }
    m_PickPosition = OS_InputMessage_GetMinusOne();
    m_Flags &= ~uint32_t(FLAG_PICK_POSITION);
    return 0;
}

SGS_SceneInput::InputRouter* SGS_SceneInput::SceneInput_FindRouter(MOS_StringTemp name)
{
    for (auto* link = m_Routers.ListDLL_GetFirst(); link; link = link->Node_GetNext())
        if (MOS_StringTemp(link->Node_GetItem()->m_Name).StringTemp_IsEqual(name)) return link->Node_GetItem();
    return nullptr;
}

void SGS_SceneInput::SceneInput_AddRouter(InputRouter* router, uint32_t priority)
{
    if (!router) return;
    if (router->m_Link.Node_GetList() == &m_Routers && router->m_Priority == priority) return;
    if (CON_ListDLL<InputRouter>* list = router->m_Link.Node_GetList()) list->ListBase_Unlink(&router->m_Link);
    router->m_Priority = priority;
    // Routers of equal priority keep their order of arrival: with 5, 3, 3 in the list, a new 3
    // goes last and a new 4 goes after the 5.
    auto* before = m_Routers.ListDLL_GetFirst();
    while (before && before->Node_GetItem()->m_Priority >= priority) before = before->Node_GetNext();
    m_Routers.ListDLL_InsertBefore(&router->m_Link, before);
}
