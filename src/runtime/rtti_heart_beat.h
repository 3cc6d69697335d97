// Calls registered nodes at fixed rates from the frame: modes 0 one-shot, 1 catch-up, 2 latest.
#pragma once

#include "base/con_list_dll.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class RTTI_HeartBeat
{
public:
    enum MODE : int32_t
    {
        MODE_ONE_SHOT = 0,
        MODE_CATCH_UP = 1,
        MODE_LATEST = 2,
        NUM_OF_MODES = 3
    };

    // One registration: node, rate, start time, next beat and call counter.
    class NodeBeater : public CON_ListDLL<NodeBeater>::Node
    {
    public:
        NodeBeater(RTTI_Node* node, int32_t rate);
        ~NodeBeater() override;

        // 1 to keep the beater, 0 to end it.
        int NodeBeater_Beat(int32_t mode, float time);

        RTTI_Reference<RTTI_Node> m_Node;
        int32_t m_Rate;
        float m_Start = -1.0f;
        uint32_t m_NextBeat = 1;
        uint32_t m_CallCounter = 1;

    private:
        bool NodeBeater_IsLive() const
        {
            RTTI_Node* node = m_Node.Get();
            return node && !node->Node_IsGarbage();
        }
    };

    RTTI_HeartBeat() = default;
    RTTI_HeartBeat(const RTTI_HeartBeat&) = delete;
    RTTI_HeartBeat& operator=(const RTTI_HeartBeat&) = delete;
    virtual ~RTTI_HeartBeat();

    // 1 when registered; 0 for a rate below 1 or the same node and rate already in that mode.
    int HeartBeat_AddNode(RTTI_Node* node, int32_t rate, int32_t mode);
    // Ends the first registration of the node in each pending and each active list.
    void HeartBeat_RemoveNode(RTTI_Node* node);
    // Ends the first registration of the node at that rate in each pending and each active list.
    void HeartBeat_RemoveNodeRate(RTTI_Node* node, int32_t rate);
    // Beats once with the application time in seconds.
    void HeartBeat_Tick(float time);
    static NodeBeater* HeartBeat_FindNode(const CON_ListDLL<NodeBeater>& list, const RTTI_Node* node);
    static NodeBeater* HeartBeat_FindNodeRate(const CON_ListDLL<NodeBeater>& list, const RTTI_Node* node,
                                              int32_t rate);
    void HeartBeat_DeleteRemoved();

    CON_ListDLL<NodeBeater>& HeartBeat_GetPending(int32_t mode) { return m_Lists[mode * 2]; }
    CON_ListDLL<NodeBeater>& HeartBeat_GetActive(int32_t mode) { return m_Lists[mode * 2 + 1]; }
    CON_ListDLL<NodeBeater>& HeartBeat_GetRemoved() { return m_Lists[6]; }

private:
    void HeartBeat_Retire(NodeBeater* beater);

    // Per mode a pending and an active list, then the removal list.
    CON_ListDLL<NodeBeater> m_Lists[7];
};
