// Typed events owned by their sender node and handlers bound to a receiver node.
//
// A connection is two intrusive entries: the handler in the event's handlers list and the event in
// the handler's events list. Firing calls every connected handler synchronously; either side may be
// destroyed during a firing: a handler that goes is not called any more, an event that goes ends its
// firing after the current handler, and so does a sender that stops being alive.
#pragma once

#include "base/con_list_dll.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

class RTTI_Node;
class EVS_Event;
class EVS_Handler;

// Tag classes that name the events of the run-time classes.
namespace EVS_Tag
{
struct NodeGetsDeleted;
}

// Argument record of a firing: the event, then the address of each argument.
struct EVS_Record
{
    EVS_Event* m_Event;
};

template <class... A> struct EVS_RecordT : EVS_Record
{
    const void* m_Values[sizeof...(A) > 0 ? sizeof...(A) : 1];

    template <size_t I> const std::remove_reference_t<std::tuple_element_t<I, std::tuple<A...>>>& Arg() const
    {
        return *static_cast<const std::remove_reference_t<std::tuple_element_t<I, std::tuple<A...>>>*>(
            m_Values[I]);
    }
};

class EVS_Event
{
public:
    // The snapshot of one firing; lives on the firing call's stack.
    class HandlerArray : public CON_ListDLL<HandlerArray>::Node
    {
    public:
        enum : int32_t
        {
            INLINE_COUNT = 507
        };
        explicit HandlerArray(int32_t count);
        ~HandlerArray() override;
        HandlerArray(const HandlerArray&) = delete;
        HandlerArray& operator=(const HandlerArray&) = delete;
        EVS_Handler*& At(int32_t i) { return m_Heap ? m_Heap[i] : m_Inline[i]; }

        int32_t m_Current = 0;
        int32_t m_End;
        EVS_Handler** m_Heap = nullptr;
        EVS_Handler* m_Inline[INLINE_COUNT];
    };

    // One per connected event.
    class EventConnections
    {
    public:
        explicit EventConnections(EVS_Event* event, RTTI_Node* sender);
        CON_ListDLL<EVS_Event>::Node m_SenderLink; // in the sender's events list
        CON_ListDLL<EVS_Handler> m_Handlers;       // owner: the sender node
        CON_ListDLL<HandlerArray> m_Firings;       // running firings, oldest first
        // The handlers in list order, copied into each firing's snapshot; rebuilt after any change of
        // the list or of a handler's parking. A parked handler's entry has its low bit set: a firing
        // passes it by without reading the handler while no handler of the event was unparked since
        // the snapshot and the park clock is before the park mark.
        std::vector<EVS_Handler*> m_Order;
        bool m_OrderValid = false;
        uint32_t m_Unparks = 0;             // counts unparked handlers
        const float* m_ParkClock = nullptr; // the clock of every tagged entry
        float m_ParkMark = 0.0f;            // the earliest mark of a tagged entry
    };

    EVS_Event() = default;
    EVS_Event(const EVS_Event&) = delete;
    EVS_Event& operator=(const EVS_Event&) = delete;
    virtual ~EVS_Event();

    inline bool Event_IsFireable() const;
    void Event_Fire(const EVS_Record* record);
    int Event_Connect(RTTI_Node* sender, RTTI_Node* receiver, EVS_Handler* handler);
    // What the handler's Handler_DisconnectAll and then Event_Connect leave; a handler with one
    // connection, to another event and from the same receiver, has it moved here instead (its record
    // and the connection's block kept rather than freed and made again).
    int Event_MoveConnection(RTTI_Node* sender, RTTI_Node* receiver, EVS_Handler* handler);
    int Event_IsConnected(const EVS_Handler* handler) const;
    int Event_Disconnect(EVS_Handler* handler);
    void Event_DisconnectAll();
    void Event_SetSender(RTTI_Node* sender);
    void Event_ReleaseData();
    void Event_ClearHandlerInFirings(const EVS_Handler* handler);
    void Event_RebuildOrder();

    // The sender node, or null without connections.
    RTTI_Node* Event_GetSender() const;
    int32_t Event_GetHandlerCount() const;

    EventConnections* m_Connections = nullptr;
};

class EVS_Handler
{
public:
    // One per bound handler.
    class HandlerConnections
    {
    public:
        explicit HandlerConnections(EVS_Handler* handler, RTTI_Node* receiver);
        int32_t m_RemainingCalls = 0;                  // 0 unlimited; N: disconnect at the N-th call from now
        CON_ListDLL<EVS_Handler>::Node m_ReceiverLink; // in the receiver's handlers list
        CON_ListDLL<EVS_Event> m_Events;               // owner: the receiver node
    };

    EVS_Handler() = default;
    EVS_Handler(const EVS_Handler&) = delete;
    EVS_Handler& operator=(const EVS_Handler&) = delete;
    virtual ~EVS_Handler();
    virtual void Invoke(const EVS_Record* /*record*/) {}

    void Handler_SetReceiver(RTTI_Node* receiver);
    void Handler_ReleaseData();
    void Handler_DisconnectAll();
    void Handler_DisconnectFromSender(RTTI_Node* sender);

    // The receiver node, or null while unbound.
    RTTI_Node* Handler_GetReceiver() const { return m_Receiver; }
    int32_t Handler_GetEventCount() const;
    void Handler_SetRemainingCalls(int32_t calls)
    {
        if (!m_Connections) return;
        m_Connections->m_RemainingCalls = calls;
        m_Counting = calls != 0;
    }
    // Firings pass the handler by while *clock < mark: for a receiver whose call would change nothing
    // until its clock reaches the mark. The receiver wakes it whenever that no longer holds; a new
    // connection wakes it too.
    void Handler_SleepUntil(const float* clock, float mark)
    {
        if (m_Parked)
        {
            if (clock == m_SleepClock && mark == m_SleepUntil) return;
            Handler_Unpark();
        }
        m_SleepClock = clock;
        m_SleepUntil = mark;
    }
    void Handler_Wake()
    {
        if (m_Parked) Handler_Unpark();
        m_SleepClock = nullptr;
    }
    bool Handler_IsAsleep() const { return m_SleepClock && *m_SleepClock < m_SleepUntil; }
    // A firing that found the handler asleep parks it: its events' firings then pass it by without
    // reading it until it sleeps anew, wakes, or its mark is reached.
    void Handler_Park();
    void Handler_Unpark();
    bool Handler_IsParked() const { return m_Parked; }

    HandlerConnections* m_Connections = nullptr;

private:
    friend class EVS_Event;
    // The receiver while the connections record exists: a call reads it here, not through the record.
    RTTI_Node* m_Receiver = nullptr;
    // Written only through Handler_SleepUntil and Handler_Wake: a parked handler keeps them.
    const float* m_SleepClock = nullptr;
    float m_SleepUntil = 0.0f;
    bool m_Parked = false;
    // Whether the record counts remaining calls: only then does a call read the record.
    bool m_Counting = false;

    RTTI_Node* Handler_PrepareCountedInvoke(const EVS_Record* record);

protected:
    // Before the call: the receiver when it may be called (counting down the remaining calls), or null.
    // Inline in rtti_node.h, where the receiver's class is complete.
    inline RTTI_Node* Handler_PrepareInvoke(const EVS_Record* record);
};

// A handler that calls a member function of its receiver of class T.
template <class T> class EVS_HandlerTemplate : public EVS_Handler
{
public:
    template <class R> void Handler_SetFunction(void (T::*function)(const R&))
    {
        static_assert(std::is_base_of_v<EVS_Record, R>, "handlers take an argument record");
        static_assert(sizeof(function) == sizeof(m_Function), "member function pointers of one class");
        std::memcpy(m_Function, &function, sizeof m_Function);
        m_Call = &Call<R>;
    }

    void Invoke(const EVS_Record* record) override
    {
        if (!m_Call) return;
        auto call = m_Call;
        unsigned char function[sizeof m_Function];
        std::memcpy(function, m_Function, sizeof function);
        RTTI_Node* receiver = Handler_PrepareInvoke(record);
        if (receiver) call(static_cast<T*>(receiver), function, record);
    }

private:
    template <class R> static void Call(T* receiver, const unsigned char* stored, const EVS_Record* record)
    {
        void (T::*function)(const R&);
        std::memcpy(&function, stored, sizeof function);
        (receiver->*function)(*static_cast<const R*>(record));
    }

    // The member function, kept as bytes: its record type is known only to Call.
    alignas(void (T::*)()) unsigned char m_Function[sizeof(void(T::*)())] = {};
    void (*m_Call)(T*, const unsigned char*, const EVS_Record*) = nullptr;
};

// The fire operation of an event with arguments A...
template <class... A> class EVS_EventT : public EVS_Event
{
public:
    using Record = EVS_RecordT<A...>;

    void Event_Fire(const std::remove_reference_t<A>&... args)
    {
        const EventConnections* connections = m_Connections;
        if (!connections || connections->m_Handlers.ListDLL_GetCount() == 0 || !Event_IsFireable()) return;
        Record record;
        record.m_Event = this;
        size_t i = 0;
        ((record.m_Values[i++] = static_cast<const void*>(&args)), ...);
        (void)i;
        EVS_Event::Event_Fire(&record);
    }
};

template <class S, class Tag> class EVS_Event0 : public EVS_EventT<>
{
};
template <class A1, class S, class Tag> class EVS_Event1 : public EVS_EventT<A1>
{
};
template <class A1, class A2, class S, class Tag> class EVS_Event2 : public EVS_EventT<A1, A2>
{
};
template <class A1, class A2, class A3, class S, class Tag> class EVS_Event3 : public EVS_EventT<A1, A2, A3>
{
};
template <class A1, class A2, class A3, class A4, class S, class Tag>
class EVS_Event4 : public EVS_EventT<A1, A2, A3, A4>
{
};
template <class A1, class A2, class A3, class A4, class A5, class S, class Tag>
class EVS_Event5 : public EVS_EventT<A1, A2, A3, A4, A5>
{
};
template <class A1, class A2, class A3, class A4, class A5, class A6, class S, class Tag>
class EVS_Event6 : public EVS_EventT<A1, A2, A3, A4, A5, A6>
{
};
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class S, class Tag>
class EVS_Event7 : public EVS_EventT<A1, A2, A3, A4, A5, A6, A7>
{
};
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9, class A10,
          class S, class Tag>
class EVS_Event10 : public EVS_EventT<A1, A2, A3, A4, A5, A6, A7, A8, A9, A10>
{
};

// Connects handler (a member of receiver) to event with the member function; remainingCalls 0 keeps it
// connected, N disconnects it from the sender's events at the N-th call. Returns 1 for a new connection.
template <class T, class... A>
int EVS_Connect(EVS_EventT<A...>& event, RTTI_Node* sender, T* receiver, EVS_HandlerTemplate<T>& handler,
                void (T::*function)(const EVS_RecordT<A...>&), int32_t remainingCalls = 0)
{
    if (!event.Event_Connect(sender, receiver, &handler)) return 0;
    handler.Handler_SetFunction(function);
    handler.Handler_SetRemainingCalls(remainingCalls);
    return 1;
}

// EVS_Connect after the handler's Handler_DisconnectAll, moving its one connection where it can.
template <class T, class... A>
int EVS_MoveConnect(EVS_EventT<A...>& event, RTTI_Node* sender, T* receiver, EVS_HandlerTemplate<T>& handler,
                    void (T::*function)(const EVS_RecordT<A...>&), int32_t remainingCalls = 0)
{
    if (!event.Event_MoveConnection(sender, receiver, &handler)) return 0;
    handler.Handler_SetFunction(function);
    handler.Handler_SetRemainingCalls(remainingCalls);
    return 1;
}

// Bulk disconnections; a process-wide singleton.
class EVS_EventSystem
{
public:
    virtual ~EVS_EventSystem() = default;
    static EVS_EventSystem* GetStaticInstance();
    void EventSystem_DisconnectAllHandlers(RTTI_Node* node);
    void EventSystem_DisconnectHandlers(RTTI_Node* receiver, RTTI_Node* sender);
};
