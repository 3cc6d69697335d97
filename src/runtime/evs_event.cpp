#include "runtime/evs_event.h"

#include "base/mem_allocator.h"
#include "base/mos_static.h"
#include "runtime/rtti_node.h"

#include <cfloat>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define EVS_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define EVS_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define EVS_POISON(block, size) ((void)(block), (void)(size))
#define EVS_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace
{
// Freed records of one type, kept by each thread for its next connections (the block freed last is
// taken first, still in the cache). At most kEvsSpareCount are kept; the others go back to the heap,
// and so do all of them when the thread ends. A kept block is poisoned for the address sanitizer.
constexpr int32_t kEvsSpareCount = 256;

template <class T> class EvsSpares
{
public:
    EvsSpares() = default;
    EvsSpares(const EvsSpares&) = delete;
    EvsSpares& operator=(const EvsSpares&) = delete;
    ~EvsSpares()
    {
        // Blocks freed later on this thread (by static destructors) go straight to the heap.
        m_Closed = true;
        while (Block* block = m_First)
        {
            EVS_UNPOISON(block, sizeof(T));
            m_First = block->m_Next;
            ::operator delete(block);
        }
        m_Count = 0;
    }

    static EvsSpares& Get()
    {
        static thread_local EvsSpares spares;
        return spares;
    }

    void* Take(size_t size)
    {
        Block* block = m_First;
        if (!block || size != sizeof(T)) return ::operator new(size);
        EVS_UNPOISON(block, sizeof(T));
        m_First = block->m_Next;
        --m_Count;
        return block;
    }

    void Give(void* memory)
    {
        if (!memory) return;
        if (m_Closed || m_Count >= kEvsSpareCount)
        {
            ::operator delete(memory);
            return;
        }
        Block* block = static_cast<Block*>(memory);
        block->m_Next = m_First;
        m_First = block;
        ++m_Count;
        EVS_POISON(block, sizeof(T));
    }

private:
    struct Block
    {
        Block* m_Next;
    };
    static_assert(sizeof(T) >= sizeof(Block), "a kept block holds the link to the next");

    Block* m_First = nullptr;
    int32_t m_Count = 0;
    bool m_Closed = false;
};

// A record made in a kept block of its type, and destroyed and given back.
template <class T, class... A> T* EvsMake(A... args)
{
    return new (EvsSpares<T>::Get().Take(sizeof(T))) T(args...);
}

template <class T> void EvsFree(T* record)
{
    if (!record) return;
    record->~T();
    EvsSpares<T>::Get().Give(record);
}

class EvsLink;

// One of a connection's two entries: released by its list, it lets go of the connection.
template <class T> class EvsLinkEntry : public CON_ListDLL<T>::Node
{
public:
    EvsLinkEntry(T* item, EvsLink* link) : CON_ListDLL<T>::Node(item), m_Link(link) {}
    inline void NodeBase_Release() override;
    EvsLink* m_Link;
};

// A connection: the handler's entry in the event's handlers list and the event's entry in the
// handler's events list, in one block that goes when both entries are released.
class EvsLink
{
public:
    EvsLink(EVS_Handler* handler, EVS_Event* event) : m_HandlerEntry(handler, this), m_EventEntry(event, this)
    {
    }
    EvsLink(const EvsLink&) = delete;
    EvsLink& operator=(const EvsLink&) = delete;

    static void* operator new(size_t size) { return EvsSpares<EvsLink>::Get().Take(size); }
    static void operator delete(void* block) { EvsSpares<EvsLink>::Get().Give(block); }

    void Link_Drop()
    {
        if (--m_Held == 0) delete this;
    }

    EvsLinkEntry<EVS_Handler> m_HandlerEntry;
    EvsLinkEntry<EVS_Event> m_EventEntry;

private:
    int32_t m_Held = 2;
};

template <class T> void EvsLinkEntry<T>::NodeBase_Release()
{
    if (CON_ListDLL<T>* list = this->Node_GetList()) list->ListBase_Unlink(this);
    m_Link->Link_Drop();
}

// A parked handler's entry in an event's order: the handler's address with the low bit set.
bool EvsIsParkedEntry(const EVS_Handler* entry)
{
    return (reinterpret_cast<uintptr_t>(entry) & 1u) != 0;
}

EVS_Handler* EvsParkedEntry(EVS_Handler* handler)
{
    return reinterpret_cast<EVS_Handler*>(reinterpret_cast<uintptr_t>(handler) | 1u);
}

EVS_Handler* EvsEntryHandler(EVS_Handler* entry)
{
    return reinterpret_cast<EVS_Handler*>(reinterpret_cast<uintptr_t>(entry) & ~uintptr_t(1));
}

// Starts fetching what the coming handlers of a firing read; each step reads only what the step
// before fetched a handler earlier.
void EvsPrefetchAhead(EVS_Handler* const* entries, int32_t next, int32_t end)
{
    if (next + 1 < end)
        if (EVS_Handler* ahead = entries[next + 1]; !EvsIsParkedEntry(ahead)) __builtin_prefetch(ahead);
    if (next < end)
        if (const EVS_Handler* coming = entries[next]; coming && !EvsIsParkedEntry(coming))
            if (const RTTI_Node* receiver = coming->Handler_GetReceiver())
                __builtin_prefetch(&receiver->m_NodeFlags);
}

template <class T> typename CON_ListDLL<T>::Node* EvsFindEntry(const CON_ListDLL<T>& list, const T* item)
{
    for (typename CON_ListDLL<T>::Node* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (n->Node_GetItem() == item) return n;
    return nullptr;
}

// EvsCollected pointers: on the stack up to 32, else on the heap.
template <class T> class EvsCollected
{
public:
    explicit EvsCollected(int32_t capacity) : m_Items(capacity > 32 ? new T*[capacity] : m_Inline) {}
    ~EvsCollected()
    {
        if (m_Items != m_Inline) delete[] m_Items;
    }
    EvsCollected(const EvsCollected&) = delete;
    EvsCollected& operator=(const EvsCollected&) = delete;
    void Add(T* item) { m_Items[m_Count++] = item; }
    int32_t Count() const { return m_Count; }
    T* operator[](int32_t i) const { return m_Items[i]; }

private:
    T* m_Inline[32];
    T** m_Items;
    int32_t m_Count = 0;
};
} // namespace

// ---- records ----

EVS_Event::HandlerArray::HandlerArray(int32_t count) : CON_ListDLL<HandlerArray>::Node(this), m_End(count)
{
    if (count > INLINE_COUNT) m_Heap = new EVS_Handler*[count];
}

EVS_Event::HandlerArray::~HandlerArray()
{
    if (CON_ListDLL<HandlerArray>* list = Node_GetList()) list->ListBase_Unlink(this);
    delete[] m_Heap;
}

EVS_Event::EventConnections::EventConnections(EVS_Event* event, RTTI_Node* sender)
    : m_SenderLink(event), m_Handlers(sender), m_Firings(this)
{
}

EVS_Handler::HandlerConnections::HandlerConnections(EVS_Handler* handler, RTTI_Node* receiver)
    : m_ReceiverLink(handler), m_Events(receiver)
{
}

// ---- event ----

EVS_Event::~EVS_Event()
{
    Event_DisconnectAll();
    Event_ReleaseData();
}

RTTI_Node* EVS_Event::Event_GetSender() const
{
    return m_Connections ? static_cast<RTTI_Node*>(m_Connections->m_Handlers.ListDLL_GetOwner()) : nullptr;
}

int32_t EVS_Event::Event_GetHandlerCount() const
{
    return m_Connections ? m_Connections->m_Handlers.ListDLL_GetCount() : 0;
}

void EVS_Event::Event_SetSender(RTTI_Node* sender)
{
    if (!sender)
    {
        Event_ReleaseData();
        return;
    }
    if (m_Connections) return;
    m_Connections = EvsMake<EventConnections>(this, sender);
    sender->m_Events.ListDLL_AppendNode(&m_Connections->m_SenderLink);
}

void EVS_Event::Event_ReleaseData()
{
    EventConnections* record = m_Connections;
    if (!record) return;
    for (CON_ListDLL<HandlerArray>::Node* n = record->m_Firings.ListDLL_GetFirst(); n; n = n->Node_GetNext())
    {
        HandlerArray* firing = n->Node_GetItem();
        firing->m_End = firing->m_Current;
    }
    if (record->m_Handlers.ListDLL_GetCount() != 0) return;
    MEM_Allocator::Allocator_Lock();
    m_Connections = nullptr;
    MEM_Allocator::Allocator_Unlock();
    while (CON_ListDLL<HandlerArray>::Node* first = record->m_Firings.ListDLL_GetFirst())
        record->m_Firings.ListBase_Unlink(first);
    EvsFree(record); // the sender link leaves the sender's events list
}

void EVS_Event::Event_Fire(const EVS_Record* record)
{
    EventConnections* connections = m_Connections;
    if (!connections) return;
    int32_t count = connections->m_Handlers.ListDLL_GetCount();
    if (count == 0) return;
    if (count == 1)
    {
        EVS_Handler* only = connections->m_Handlers.ListDLL_GetFirst()->Node_GetItem();
        if (!only->Handler_IsAsleep()) only->Invoke(record);
        return;
    }
    if (!connections->m_OrderValid || connections->m_Order.size() != size_t(count)) Event_RebuildOrder();
    HandlerArray firing(count);
    std::memcpy(&firing.At(0), connections->m_Order.data(), sizeof(EVS_Handler*) * size_t(count));
    connections->m_Firings.ListDLL_AppendNode(&firing);
    // The parked entries of this snapshot stay asleep while these hold.
    const uint32_t unparks = connections->m_Unparks;
    const float* parkClock = connections->m_ParkClock;
    const float parkMark = connections->m_ParkMark;
    EVS_Handler* const* entries = &firing.At(0);
    while (firing.m_Current < firing.m_End)
    {
        EVS_Handler* handler = entries[firing.m_Current++];
        if (EvsIsParkedEntry(handler))
        {
            if (connections->m_Unparks == unparks && *parkClock < parkMark) continue;
            handler = EvsEntryHandler(handler);
        }
        // The coming handlers are fetched while this one runs: the handler after next, the receiver's
        // flags of the next.
        EvsPrefetchAhead(entries, firing.m_Current, firing.m_End);
        if (!handler) continue;
        if (handler->Handler_IsAsleep())
        {
            if (!handler->m_Parked) handler->Handler_Park();
            continue;
        }
        // Its mark reached: the next firings read it again.
        if (handler->m_Parked) handler->Handler_Unpark();
        handler->Invoke(record);
        // A firing that was ended (the event released or destroyed) no longer touches the event.
        if (firing.m_Current >= firing.m_End) break;
        if (!Event_IsFireable()) break;
    }
}

void EVS_Event::Event_RebuildOrder()
{
    EventConnections* connections = m_Connections;
    if (!connections) return;
    connections->m_Order.clear();
    connections->m_ParkClock = nullptr;
    connections->m_ParkMark = FLT_MAX;
    for (CON_ListDLL<EVS_Handler>::Node* n = connections->m_Handlers.ListDLL_GetFirst(); n;
         n = n->Node_GetNext())
    {
        EVS_Handler* handler = n->Node_GetItem();
        // Entries on one clock only, so that one comparison tells whether any may have woken.
        if (handler->m_Parked && handler->m_SleepClock &&
            (!connections->m_ParkClock || connections->m_ParkClock == handler->m_SleepClock))
        {
            connections->m_ParkClock = handler->m_SleepClock;
            if (handler->m_SleepUntil < connections->m_ParkMark)
                connections->m_ParkMark = handler->m_SleepUntil;
            connections->m_Order.push_back(EvsParkedEntry(handler));
        }
        else
            connections->m_Order.push_back(handler);
    }
    connections->m_OrderValid = true;
}

int EVS_Event::Event_Connect(RTTI_Node* sender, RTTI_Node* receiver, EVS_Handler* handler)
{
    if (!sender || !sender->Node_IsAlive() || !receiver || !receiver->Node_IsConnectable() || !handler)
        return 0;
    Event_SetSender(sender);
    handler->Handler_SetReceiver(receiver);
    if (Event_IsConnected(handler)) return 0;
    handler->Handler_Wake();
    EvsLink* link = new EvsLink(handler, this);
    m_Connections->m_Handlers.ListDLL_AppendNode(&link->m_HandlerEntry);
    m_Connections->m_OrderValid = false;
    handler->m_Connections->m_Events.ListDLL_AppendNode(&link->m_EventEntry);
    return 1;
}

int EVS_Event::Event_MoveConnection(RTTI_Node* sender, RTTI_Node* receiver, EVS_Handler* handler)
{
    EVS_Handler::HandlerConnections* record = handler ? handler->m_Connections : nullptr;
    CON_ListDLL<EVS_Event>::Node* eventEntry =
        record && record->m_Events.ListDLL_GetCount() == 1 ? record->m_Events.ListDLL_GetFirst() : nullptr;
    EVS_Event* old = eventEntry ? eventEntry->Node_GetItem() : nullptr;
    CON_ListDLL<EVS_Handler>::Node* handlerEntry =
        eventEntry ? &static_cast<EvsLinkEntry<EVS_Event>*>(eventEntry)->m_Link->m_HandlerEntry : nullptr;
    const bool movable = old && old != this && old->m_Connections &&
                         handlerEntry->Node_GetList() == &old->m_Connections->m_Handlers &&
                         handler->m_Receiver == receiver && sender && sender->Node_IsAlive() && receiver &&
                         receiver->Node_IsConnectable();
    if (!movable)
    {
        if (handler) handler->Handler_DisconnectAll();
        return Event_Connect(sender, receiver, handler);
    }
    // Off the old event as Event_Disconnect takes it off, the old event's record going with its last
    // handler.
    old->Event_ClearHandlerInFirings(handler);
    old->m_Connections->m_Handlers.ListBase_Unlink(handlerEntry);
    old->m_Connections->m_OrderValid = false;
    if (old->m_Connections->m_Handlers.ListDLL_GetCount() == 0) old->Event_ReleaseData();
    // Onto this one as Event_Connect puts it on: woken, last of the handlers, a fresh record's count.
    // The wake is Handler_Wake's on a handler without events: the old event is left alone.
    Event_SetSender(sender);
    record->m_RemainingCalls = 0;
    handler->m_Counting = false;
    handler->m_Parked = false;
    handler->m_SleepClock = nullptr;
    eventEntry->Node_SetItem(this);
    m_Connections->m_Handlers.ListDLL_AppendNode(handlerEntry);
    m_Connections->m_OrderValid = false;
    return 1;
}

int EVS_Event::Event_IsConnected(const EVS_Handler* handler) const
{
    if (!m_Connections || !handler || !handler->m_Connections) return 0;
    const CON_ListDLL<EVS_Handler>& handlers = m_Connections->m_Handlers;
    const CON_ListDLL<EVS_Event>& events = handler->m_Connections->m_Events;
    if (handlers.ListDLL_GetCount() < events.ListDLL_GetCount())
        return EvsFindEntry(handlers, handler) ? 1 : 0;
    return EvsFindEntry(events, this) ? 1 : 0;
}

int EVS_Event::Event_Disconnect(EVS_Handler* handler)
{
    if (!m_Connections || m_Connections->m_Handlers.ListDLL_GetCount() == 0 || !handler ||
        !handler->m_Connections || handler->m_Connections->m_Events.ListDLL_GetCount() == 0)
        return 0;
    CON_ListDLL<EVS_Event>& events = handler->m_Connections->m_Events;
    CON_ListDLL<EVS_Event>::Node* eventEntry = EvsFindEntry(events, this);
    if (!eventEntry) return 0;
    // The other entry of the connection, read while the event's entry still holds it.
    CON_ListDLL<EVS_Handler>::Node* handlerEntry =
        &static_cast<EvsLinkEntry<EVS_Event>*>(eventEntry)->m_Link->m_HandlerEntry;
    if (handlerEntry->Node_GetList() != &m_Connections->m_Handlers) handlerEntry = nullptr;
    events.ListBase_Remove(eventEntry);
    if (!handlerEntry) handlerEntry = EvsFindEntry(m_Connections->m_Handlers, handler);
    if (handlerEntry)
    {
        Event_ClearHandlerInFirings(handler);
        m_Connections->m_Handlers.ListBase_Remove(handlerEntry);
        m_Connections->m_OrderValid = false;
    }
    if (handler->m_Connections->m_Events.ListDLL_GetCount() == 0) handler->Handler_ReleaseData();
    if (m_Connections->m_Handlers.ListDLL_GetCount() == 0) Event_ReleaseData();
    return 1;
}

void EVS_Event::Event_DisconnectAll()
{
    while (m_Connections)
    {
        CON_ListDLL<EVS_Handler>::Node* first = m_Connections->m_Handlers.ListDLL_GetFirst();
        if (!first) break;
        EVS_Handler* handler = first->Node_GetItem();
        if (!Event_Disconnect(handler))
        {
            // A one-sided entry: drop it so that the loop ends.
            Event_ClearHandlerInFirings(handler);
            m_Connections->m_Handlers.ListBase_Remove(first);
            m_Connections->m_OrderValid = false;
        }
    }
}

void EVS_Event::Event_ClearHandlerInFirings(const EVS_Handler* handler)
{
    if (!m_Connections) return;
    for (CON_ListDLL<HandlerArray>::Node* n = m_Connections->m_Firings.ListDLL_GetFirst(); n;
         n = n->Node_GetNext())
    {
        HandlerArray* firing = n->Node_GetItem();
        for (int32_t i = firing->m_Current; i < firing->m_End; ++i)
        {
            if (EvsEntryHandler(firing->At(i)) == handler)
            {
                firing->At(i) = nullptr;
                break;
            }
        }
    }
}

// ---- handler ----

EVS_Handler::~EVS_Handler()
{
    Handler_DisconnectAll();
    Handler_ReleaseData();
}

int32_t EVS_Handler::Handler_GetEventCount() const
{
    return m_Connections ? m_Connections->m_Events.ListDLL_GetCount() : 0;
}

void EVS_Handler::Handler_SetReceiver(RTTI_Node* receiver)
{
    if (!receiver)
    {
        Handler_DisconnectAll();
        Handler_ReleaseData();
        return;
    }
    if (m_Connections) return;
    m_Connections = EvsMake<HandlerConnections>(this, receiver);
    receiver->m_Handlers.ListDLL_AppendNode(&m_Connections->m_ReceiverLink);
    m_Receiver = receiver;
    m_Counting = false;
}

void EVS_Handler::Handler_ReleaseData()
{
    HandlerConnections* record = m_Connections;
    if (!record) return;
    if (record->m_Events.ListDLL_GetCount() != 0)
    {
        // Never leave events pointing at a handler without its record.
        Handler_DisconnectAll();
        return;
    }
    if (CON_ListDLL<EVS_Handler>* list = record->m_ReceiverLink.Node_GetList())
        list->ListBase_Unlink(&record->m_ReceiverLink);
    MEM_Allocator::Allocator_Lock();
    m_Connections = nullptr;
    m_Receiver = nullptr;
    m_Counting = false;
    MEM_Allocator::Allocator_Unlock();
    EvsFree(record);
}

void EVS_Handler::Handler_DisconnectAll()
{
    while (m_Connections)
    {
        CON_ListDLL<EVS_Event>::Node* first = m_Connections->m_Events.ListDLL_GetFirst();
        if (!first) break;
        EVS_Event* event = first->Node_GetItem();
        if (!event->Event_Disconnect(this)) m_Connections->m_Events.ListBase_Remove(first);
    }
}

void EVS_Handler::Handler_DisconnectFromSender(RTTI_Node* sender)
{
    if (!m_Connections || !sender) return;
    CON_ListDLL<EVS_Event>& events = m_Connections->m_Events;
    int32_t count = events.ListDLL_GetCount();
    if (count == 1)
    {
        EVS_Event* event = events.ListDLL_GetFirst()->Node_GetItem();
        if (event->Event_GetSender() == sender) event->Event_Disconnect(this);
        return;
    }
    EvsCollected<EVS_Event> matching(count);
    for (CON_ListDLL<EVS_Event>::Node* n = events.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (n->Node_GetItem()->Event_GetSender() == sender) matching.Add(n->Node_GetItem());
    for (int32_t i = 0; i < matching.Count(); ++i) matching[i]->Event_Disconnect(this);
}

namespace
{
// Each event the handler is connected to rebuilds its order before its next firing; unparked counts
// one more unparked handler on each.
void MarkOrdersStale(EVS_Handler::HandlerConnections* handler, bool unparked)
{
    if (!handler) return;
    for (CON_ListDLL<EVS_Event>::Node* n = handler->m_Events.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (EVS_Event::EventConnections* connections = n->Node_GetItem()->m_Connections)
        {
            connections->m_OrderValid = false;
            if (unparked) ++connections->m_Unparks;
        }
}
} // namespace

void EVS_Handler::Handler_Park()
{
    m_Parked = true;
    MarkOrdersStale(m_Connections, false);
}

void EVS_Handler::Handler_Unpark()
{
    m_Parked = false;
    MarkOrdersStale(m_Connections, true);
}

RTTI_Node* EVS_Handler::Handler_PrepareCountedInvoke(const EVS_Record* record)
{
    RTTI_Node* receiver = m_Receiver;
    if (!receiver || !receiver->Node_IsConnectable()) return nullptr;
    int32_t was = m_Connections->m_RemainingCalls--;
    m_Counting = was != 1;
    if (was == 1 && record && record->m_Event)
        Handler_DisconnectFromSender(record->m_Event->Event_GetSender());
    return receiver;
}

// ---- event system ----

EVS_EventSystem* EVS_EventSystem::GetStaticInstance()
{
    static MOS_Static::Node<EVS_EventSystem, 1> node;
    return node.Node_GetInstance();
}

void EVS_EventSystem::EventSystem_DisconnectAllHandlers(RTTI_Node* node)
{
    if (!node || node->m_Handlers.ListDLL_GetCount() == 0) return;
    EvsCollected<EVS_Handler> handlers(node->m_Handlers.ListDLL_GetCount());
    for (CON_ListDLL<EVS_Handler>::Node* n = node->m_Handlers.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        handlers.Add(n->Node_GetItem());
    for (int32_t i = 0; i < handlers.Count(); ++i) handlers[i]->Handler_DisconnectAll();
}

void EVS_EventSystem::EventSystem_DisconnectHandlers(RTTI_Node* receiver, RTTI_Node* sender)
{
    if (!receiver || !sender || receiver->m_Handlers.ListDLL_GetCount() == 0) return;
    EvsCollected<EVS_Handler> handlers(receiver->m_Handlers.ListDLL_GetCount());
    for (CON_ListDLL<EVS_Handler>::Node* n = receiver->m_Handlers.ListDLL_GetFirst(); n;
         n = n->Node_GetNext())
        handlers.Add(n->Node_GetItem());
    for (int32_t i = 0; i < handlers.Count(); ++i) handlers[i]->Handler_DisconnectFromSender(sender);
}
