/*
 * Calls RTTI_HeartBeatHandler on registered nodes at whole-number rates per second, driven by the
 * time passed to HeartBeat_Tick. A registration starts in its mode's pending list, moves to the
 * active list when a tick reaches that mode, and is beaten there until NodeBeater_Beat returns 0
 * or it is removed. Ended registrations go to one shared removal list, which the tick empties
 * after the last mode, because a handler may remove the very beater that is calling it.
 */
#include "runtime/rtti_heart_beat.h"

#include <cmath>

RTTI_HeartBeat::NodeBeater::NodeBeater(RTTI_Node* node, int32_t rate)
    : CON_ListDLL<NodeBeater>::Node(this), m_Rate(rate)
{
    // With a null node the reference stays empty, so the first beat finds nothing live and ends
    // the registration.
    if (node) m_Node.Reference_Set(node);
}

RTTI_HeartBeat::NodeBeater::~NodeBeater()
{
    m_Node.Reference_Release();
    if (CON_ListDLL<NodeBeater>* list = Node_GetList()) list->ListBase_Unlink(this);
}

int RTTI_HeartBeat::NodeBeater::NodeBeater_Beat(int32_t mode, float time)
{
    if (!NodeBeater_IsLive()) return 0;
    // The clock starts at the first beat, not at registration, so that beat has elapsed 0 and
    // calls no handler.
    if (m_Start < 0.0f) m_Start = time;
    const float elapsed = time - m_Start;
    const float dueTime = static_cast<float>(m_Rate) * elapsed;
    // A clock that went back is no beat due (not a wrapped-around huge one).
    if (!(dueTime >= 1.0f)) return 1;
    // Converting a float of 2^32 or more to uint32_t is undefined, so the value is capped at
    // 4294967040, which is 0xFFFFFF00 and the largest float below 2^32. The cap also leaves room
    // for due + 1 without wrapping.
    const uint32_t due = dueTime >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(dueTime);
    if (due < m_NextBeat) return 1;

    const double rate = static_cast<double>(m_Rate);
    // At rate 10 with 0.375 s elapsed, dueTime is 3.75 and due is 3. From m_NextBeat 1, mode 1
    // calls beats 1, 2 and 3 (0.1, 0.2 and 0.3 s), mode 2 calls only beat 3, and both leave
    // m_NextBeat at 4. Mode 0 calls beat 1 and ends.
    switch (mode)
    {
    case 0:
        m_Node.Get()->RTTI_HeartBeatHandler(1, 1, m_Rate, static_cast<float>(1.0 / rate), elapsed);
        return 0;
    case 1:
        for (;;)
        {
            m_Node.Get()->RTTI_HeartBeatHandler(m_CallCounter, m_NextBeat, m_Rate,
                                                static_cast<float>(m_NextBeat / rate), elapsed);
            ++m_CallCounter;
            // The handler may have removed or garbaged the node, so liveness is tested before
            // m_Node is used again.
            if (!NodeBeater_IsLive()) break;
            ++m_NextBeat;
            if (m_NextBeat > due) break;
        }
        break;
    case 2:
        m_Node.Get()->RTTI_HeartBeatHandler(m_CallCounter, due, m_Rate, static_cast<float>(due / rate),
                                            elapsed);
        ++m_CallCounter;
        m_NextBeat = due + 1;
        break;
    default:
        return 0;
    }
    return NodeBeater_IsLive() ? 1 : 0;
}

RTTI_HeartBeat::~RTTI_HeartBeat()
{
    for (int32_t i = 0; i < 6; ++i)
        while (CON_ListDLL<NodeBeater>::Node* first = m_Lists[i].ListDLL_GetFirst())
            HeartBeat_Retire(first->Node_GetItem());
    HeartBeat_DeleteRemoved();
}

RTTI_HeartBeat::NodeBeater* RTTI_HeartBeat::HeartBeat_FindNode(const CON_ListDLL<NodeBeater>& list,
                                                               const RTTI_Node* node)
{
    if (!node) return nullptr;
    for (CON_ListDLL<NodeBeater>::Node* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (n->Node_GetItem()->m_Node.Get() == node) return n->Node_GetItem();
    return nullptr;
}

RTTI_HeartBeat::NodeBeater* RTTI_HeartBeat::HeartBeat_FindNodeRate(const CON_ListDLL<NodeBeater>& list,
                                                                   const RTTI_Node* node, int32_t rate)
{
    if (!node) return nullptr;
    for (CON_ListDLL<NodeBeater>::Node* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (n->Node_GetItem()->m_Node.Get() == node && n->Node_GetItem()->m_Rate == rate)
            return n->Node_GetItem();
    return nullptr;
}

int RTTI_HeartBeat::HeartBeat_AddNode(RTTI_Node* node, int32_t rate, int32_t mode)
{
    if (rate <= 0 || mode < 0 || mode >= NUM_OF_MODES) return 0;
    if (HeartBeat_FindNodeRate(HeartBeat_GetPending(mode), node, rate) ||
        HeartBeat_FindNodeRate(HeartBeat_GetActive(mode), node, rate))
        return 0;
    // New beaters wait in pending, so one added by a handler does not join the active list being
    // walked.
    HeartBeat_GetPending(mode).ListDLL_AppendNode(new NodeBeater(node, rate));
    return 1;
}

void RTTI_HeartBeat::HeartBeat_Retire(NodeBeater* beater)
{
    // Emptying the reference makes NodeBeater_IsLive false, which ends a beat still running on
    // this beater.
    beater->m_Node.Reference_Release();
    HeartBeat_GetRemoved().ListDLL_AppendNode(beater);
}

void RTTI_HeartBeat::HeartBeat_RemoveNode(RTTI_Node* node)
{
    for (int32_t i = 0; i < 6; ++i)
        if (NodeBeater* beater = HeartBeat_FindNode(m_Lists[i], node)) HeartBeat_Retire(beater);
}

void RTTI_HeartBeat::HeartBeat_RemoveNodeRate(RTTI_Node* node, int32_t rate)
{
    for (int32_t i = 0; i < 6; ++i)
        if (NodeBeater* beater = HeartBeat_FindNodeRate(m_Lists[i], node, rate)) HeartBeat_Retire(beater);
}

void RTTI_HeartBeat::HeartBeat_Tick(float time)
{
    for (int32_t mode = 0; mode < NUM_OF_MODES; ++mode)
    {
        CON_ListDLL<NodeBeater>& pending = HeartBeat_GetPending(mode);
        CON_ListDLL<NodeBeater>& active = HeartBeat_GetActive(mode);
        while (CON_ListDLL<NodeBeater>::Node* first = pending.ListDLL_GetFirst())
            active.ListDLL_AppendNode(first);

        CON_ListDLL<NodeBeater>::Iterator it;
        for (NodeBeater* beater = it.Iterator_First(active); beater; beater = it.Iterator_Next())
            if (!beater->NodeBeater_Beat(mode, time)) HeartBeat_Retire(beater);
    }
    HeartBeat_DeleteRemoved();
}

void RTTI_HeartBeat::HeartBeat_DeleteRemoved()
{
    CON_ListDLL<NodeBeater>& removed = HeartBeat_GetRemoved();
    while (CON_ListDLL<NodeBeater>::Node* first = removed.ListDLL_GetFirst())
    {
        removed.ListBase_Unlink(first);
        delete first->Node_GetItem();
    }
}
