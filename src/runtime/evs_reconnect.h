// Whether a receiver's handlers, each dropped from its event of one sender and connected to it again
// in the same order, would find every list as it left it. Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstddef>

// True when each handler has its one connection, uncounted and awake, as the last handler of its
// event of the sender, no firing of these events is under way, the handlers' records close the
// receiver's handlers list in this order, and the events that would lose their record (the handler
// their only one) close the sender's events list in this order.
template <std::size_t N>
bool EVS_ReconnectLeavesListsAsTheyAre(const RTTI_Node& receiver, const RTTI_Node& sender,
                                       const EVS_Event* const (&events)[N],
                                       const EVS_Handler* const (&handlers)[N])
{
    if (!sender.Node_IsAlive() || !receiver.Node_IsConnectable()) return false;
    const CON_ListDLL<EVS_Handler>::Node* receiverTail = receiver.m_Handlers.ListDLL_GetLast();
    const CON_ListDLL<EVS_Event>::Node* senderTail = sender.m_Events.ListDLL_GetLast();
    for (std::size_t i = N; i-- > 0;)
    {
        const EVS_Handler& handler = *handlers[i];
        const EVS_Handler::HandlerConnections* own = handler.m_Connections;
        const EVS_Event::EventConnections* connections = events[i]->m_Connections;
        if (!own || !connections || handler.Handler_GetReceiver() != &receiver ||
            own->m_RemainingCalls != 0 || handler.Handler_IsParked() || handler.Handler_IsAsleep() ||
            own->m_Events.ListDLL_GetCount() != 1 ||
            own->m_Events.ListDLL_GetFirst()->Node_GetItem() != events[i] ||
            connections->m_Firings.ListDLL_GetCount() != 0 ||
            connections->m_Handlers.ListDLL_GetOwner() != &sender ||
            connections->m_Handlers.ListDLL_GetLast()->Node_GetItem() != &handler)
            return false;
        if (receiverTail != &own->m_ReceiverLink) return false;
        receiverTail = receiverTail->Node_GetPrevious();
        if (connections->m_Handlers.ListDLL_GetCount() == 1)
        {
            if (senderTail != &connections->m_SenderLink) return false;
            senderTail = senderTail->Node_GetPrevious();
        }
    }
    return true;
}
