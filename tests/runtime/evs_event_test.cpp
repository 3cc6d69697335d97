/*
 * Exercises events that call member functions of receivers, above all when the set of connections
 * changes while a firing runs. Connecting links a sender's event to a handler that belongs to a
 * receiver; firing passes a record with the arguments to the handlers in connection order. The
 * receivers append each call to a shared list, and an optional action lets them disconnect,
 * destroy, fire again or put handlers to sleep from within the call. The tests then compare that
 * list, and the connection counts, with what must be left. Sender and receiver both know their
 * connections, so either may be destroyed first.
 */
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The tags are declared but never defined: they serve as template arguments, making Ping and Ping2
// distinct types although sender and argument are the same.
struct PingTag;
struct Ping2Tag;
struct PongTag;

class Sender : public RTTI_Node
{
public:
    EVS_Event1<int, Sender, PingTag> Ping;
    EVS_Event1<int, Sender, Ping2Tag> Ping2;
    EVS_Event0<Sender, PongTag> Pong;
};

// A receiver that logs its calls as name and argument, for instance "a:7". The list is borrowed,
// so it has to outlive the receiver.
class Receiver : public RTTI_Node
{
public:
    Receiver(std::string name, std::vector<std::string>* calls) : m_Name(std::move(name)), m_Calls(calls) {}

    void OnPingImplementation(const EVS_RecordT<int>& record)
    {
        // The call is logged and the event stored before the action runs, because the action may
        // destroy this receiver; no member may be touched after it.
        m_Calls->push_back(m_Name + ":" + std::to_string(record.Arg<0>()));
        m_LastEvent = record.m_Event;
        if (m_Action) m_Action(record.Arg<0>());
    }
    void OnPongImplementation(const EVS_RecordT<>&) { m_Calls->push_back(m_Name + ":pong"); }

    // Returns 1 when the connection was made and 0 when it was refused. A remainingCalls of 0
    // means no limit.
    int Connect(Sender& sender, int32_t remainingCalls = 0)
    {
        return EVS_Connect(sender.Ping, &sender, this, OnPing, &Receiver::OnPingImplementation,
                           remainingCalls);
    }

    std::string m_Name;
    std::vector<std::string>* m_Calls;
    // Runs inside the firing, with the fired argument; when empty, the receiver just logs.
    std::function<void(int)> m_Action;
    EVS_Event* m_LastEvent = nullptr;
    // The handlers are members, so they go with the receiver, and their connections with them.
    EVS_HandlerTemplate<Receiver> OnPing;
    EVS_HandlerTemplate<Receiver> OnPong;
};

// Holds one sender, the receivers and the list of calls. The members are destroyed in reverse
// order, so the receivers go first, while the list they write to and the sender still exist.
class EventFiring : public ::testing::Test
{
protected:
    Receiver* Make(const std::string& name)
    {
        // Each receiver is allocated on its own, so the returned pointer stays valid when the
        // vector grows.
        m_Receivers.push_back(std::make_unique<Receiver>(name, &m_Calls));
        return m_Receivers.back().get();
    }
    void Destroy(Receiver* receiver)
    {
        // The slot is emptied but not erased, so the indices of the other receivers stay as they
        // are, even when this runs during a firing.
        for (auto& r : m_Receivers)
            if (r.get() == receiver) r.reset();
    }

    std::unique_ptr<Sender> m_Sender = std::make_unique<Sender>();
    std::vector<std::string> m_Calls;
    std::vector<std::unique_ptr<Receiver>> m_Receivers;
};

using Calls = std::vector<std::string>;

TEST_F(EventFiring, CallsHandlersInConnectionOrderWithTheArgumentRecord)
{
    for (const char* name : {"a", "b", "c"}) ASSERT_EQ(1, Make(name)->Connect(*m_Sender));
    m_Sender->Ping.Event_Fire(7);
    EXPECT_EQ((Calls{"a:7", "b:7", "c:7"}), m_Calls);
    // The record names the event that fired, so a handler connected to several can tell them
    // apart.
    EXPECT_EQ(&m_Sender->Ping, m_Receivers[0]->m_LastEvent);
    EXPECT_EQ(m_Sender.get(), m_Sender->Ping.Event_GetSender());
}

TEST_F(EventFiring, ConnectingTwiceIsRefused)
{
    Receiver* a = Make("a");
    EXPECT_EQ(1, a->Connect(*m_Sender));
    // The same handler on the same event is refused with 0 and gains no second call per firing.
    EXPECT_EQ(0, a->Connect(*m_Sender));
    m_Sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1"}), m_Calls);
    EXPECT_EQ(1, m_Sender->Ping.Event_GetHandlerCount());
}

TEST_F(EventFiring, ConnectRefusedForDeadSenderOrUnconnectableReceiver)
{
    Receiver* a = Make("a");
    // The flag is cleared by hand, so the sender object still exists and just the refusal is
    // tested.
    m_Sender->m_NodeFlags &= ~RTTI_Node::NODE_ALIVE;
    EXPECT_EQ(0, a->Connect(*m_Sender));
    // A refusal must leave nothing half made: no record on the event, none on the handler, no
    // entry in the sender's list.
    EXPECT_EQ(nullptr, m_Sender->Ping.m_Connections);
    EXPECT_EQ(nullptr, a->OnPing.m_Connections);
    EXPECT_EQ(0, m_Sender->m_Events.ListDLL_GetCount());

    m_Sender->m_NodeFlags |= RTTI_Node::NODE_ALIVE;
    a->m_NodeFlags &= ~RTTI_Node::NODE_CONNECTABLE;
    // The same rule from the other side: the sender is alive again, but the receiver no longer
    // accepts connections.
    EXPECT_EQ(0, a->Connect(*m_Sender));
    EXPECT_EQ(nullptr, a->OnPing.m_Connections);
    EXPECT_EQ(0, a->m_Handlers.ListDLL_GetCount());
}

TEST_F(EventFiring, SingleHandlerOfUnconnectableReceiverIsNotCalled)
{
    Receiver* a = Make("a");
    a->Connect(*m_Sender);
    // The flag changes after connecting, so the firing itself has to look at it. With one handler
    // the firing does not take the path used for two or more, hence a test of its own.
    a->m_NodeFlags &= ~RTTI_Node::NODE_CONNECTABLE;
    m_Sender->Ping.Event_Fire(1);
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(EventFiring, DisconnectingALaterHandlerDuringTheFiring)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    Receiver* c = Make("c");
    for (Receiver* r : {a, b, c}) r->Connect(*m_Sender);
    // c is still connected when the firing starts and is dropped before its turn, so it must not
    // be called.
    a->m_Action = [&](int) { EXPECT_EQ(1, m_Sender->Ping.Event_Disconnect(&c->OnPing)); };
    m_Sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1", "b:1"}), m_Calls);
    // The connection is already gone, so a second disconnect finds nothing and returns 0.
    EXPECT_EQ(0, m_Sender->Ping.Event_Disconnect(&c->OnPing));
}

TEST_F(EventFiring, HandlerConnectedDuringTheFiringRunsFromTheNextFiring)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    Receiver* d = Make("d");
    a->Connect(*m_Sender);
    b->Connect(*m_Sender);
    // d joins while the firing runs; its handler is behind a and b, yet this firing must not reach
    // it.
    a->m_Action = [&](int) { d->Connect(*m_Sender); };
    m_Sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1", "b:1"}), m_Calls);
    m_Calls.clear();
    a->m_Action = nullptr;
    m_Sender->Ping.Event_Fire(2);
    EXPECT_EQ((Calls{"a:2", "b:2", "d:2"}), m_Calls);
}

TEST_F(EventFiring, DestroyingTheSenderEndsTheFiring)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    a->Connect(*m_Sender);
    b->Connect(*m_Sender);
    // Both the event and its connections vanish inside a's call. The firing must notice this
    // without reading the destroyed event, and b is not called.
    a->m_Action = [&](int) { m_Sender.reset(); };
    // The firing runs inside the sender that is destroyed: copy the pointer out first.
    Sender* sender = m_Sender.get();
    sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1"}), m_Calls);
    // The destroyed sender has also removed its connection from the receiver's side.
    EXPECT_EQ(nullptr, a->OnPing.m_Connections);
    EXPECT_EQ(0, a->m_Handlers.ListDLL_GetCount());
}

TEST_F(EventFiring, DestroyingReceiversDuringTheFiring)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    Receiver* c = Make("c");
    for (Receiver* r : {a, b, c}) r->Connect(*m_Sender);
    // a destroys itself (and its handler) and b; c is still called.
    a->m_Action = [&](int)
    {
        // b goes before a because a's m_Action holds the running lambda: once a is destroyed,
        // nothing of the lambda may be used.
        Destroy(b);
        Destroy(a);
    };
    m_Sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1", "c:1"}), m_Calls);
    // The destroyed receivers took their connections with them, which leaves c alone.
    EXPECT_EQ(1, m_Sender->Ping.Event_GetHandlerCount());
}

TEST_F(EventFiring, LastHandlerGoingEndsTheFiring)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    a->Connect(*m_Sender);
    b->Connect(*m_Sender);
    a->m_Action = [&](int)
    {
        // b is dropped before its turn, then a drops itself in the middle of its own call, so the
        // event has no handler left.
        m_Sender->Ping.Event_Disconnect(&b->OnPing);
        m_Sender->Ping.Event_Disconnect(&a->OnPing);
    };
    m_Sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1"}), m_Calls);
    // With the last handler the event's record goes too, and the event leaves its sender's list.
    EXPECT_EQ(nullptr, m_Sender->Ping.m_Connections);
    EXPECT_EQ(0, m_Sender->m_Events.ListDLL_GetCount());
}

// Connections dropped during a firing and made again at once, so that the new ones may stand in the
// memory of the old: the running firing passes the dropped handlers by and calls none of the new.
TEST_F(EventFiring, ConnectionsRemadeDuringTheFiring)
{
    // One way of swapping handlers, with the calls expected in the running firing and in the next
    // one.
    struct Row
    {
        const char* what;
        bool dropAll; // every handler goes (the event's record too) before the new ones come
        Calls during;
        Calls after;
    };
    const Row rows[] = {
        {"one handler swapped", false, {"a:1", "c:1"}, {"a:2", "c:2", "d:2", "e:2"}},
        {"all handlers swapped", true, {"a:1"}, {"d:2", "e:2"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The receivers go before their sender is replaced, so each row begins without connections
        // from the row before.
        m_Receivers.clear();
        m_Calls.clear();
        m_Sender = std::make_unique<Sender>();
        Receiver* a = Make("a");
        Receiver* b = Make("b");
        Receiver* c = Make("c");
        Receiver* d = Make("d");
        Receiver* e = Make("e");
        for (Receiver* r : {a, b, c}) ASSERT_EQ(1, r->Connect(*m_Sender));
        bool once = true;
        a->m_Action = [&](int)
        {
            // The swap may happen once only: in the first row a stays connected and is called by
            // the second firing as well.
            if (!std::exchange(once, false)) return;
            EXPECT_EQ(1, m_Sender->Ping.Event_Disconnect(&b->OnPing));
            if (row.dropAll)
            {
                // a is disconnected last, while its own call is running; after that the event has
                // no record until d connects.
                EXPECT_EQ(1, m_Sender->Ping.Event_Disconnect(&c->OnPing));
                EXPECT_EQ(1, m_Sender->Ping.Event_Disconnect(&a->OnPing));
                EXPECT_EQ(nullptr, m_Sender->Ping.m_Connections);
            }
            EXPECT_EQ(nullptr, b->OnPing.m_Connections);
            EXPECT_EQ(1, d->Connect(*m_Sender));
            EXPECT_EQ(1, e->Connect(*m_Sender));
        };
        m_Sender->Ping.Event_Fire(1);
        // In the first row, dropping b leaves a and c, and d and e line up behind them: "a:1",
        // "c:1", then a, c, d, e. In the second row the running firing ends after a, and the next
        // one calls d and e.
        EXPECT_EQ(row.during, m_Calls);
        m_Calls.clear();
        m_Sender->Ping.Event_Fire(2);
        EXPECT_EQ(row.after, m_Calls);
        EXPECT_EQ(int32_t(row.after.size()), m_Sender->Ping.Event_GetHandlerCount());
        // b's old connection must not be confused with one of the new ones, even if they use the
        // same memory.
        EXPECT_EQ(0, m_Sender->Ping.Event_Disconnect(&b->OnPing));
        EXPECT_EQ(1, d->OnPing.Handler_GetEventCount());
    }
}

// A connection made on one thread and dropped on another, many times over: the records are shared
// out again correctly on both, and nothing stays behind when the other thread ends.
TEST_F(EventFiring, ConnectionsDroppedOnAnotherThread)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    for (int round = 0; round < 300; ++round)
    {
        ASSERT_EQ(1, a->Connect(*m_Sender));
        // A second connection, on another event and receiver, stays in place while the other
        // thread drops the first.
        ASSERT_EQ(1,
                  EVS_Connect(m_Sender->Pong, m_Sender.get(), b, b->OnPong, &Receiver::OnPongImplementation));
        // The thread is joined at once, so the two threads never work on the event at the same
        // time; what is tested is a record made on one and given up on the other.
        std::thread other([&] { EXPECT_EQ(1, m_Sender->Ping.Event_Disconnect(&a->OnPing)); });
        other.join();
        EXPECT_EQ(nullptr, a->OnPing.m_Connections);
        // Connecting right after the drop lets the new connection reuse what the other thread gave
        // up; the calls show whether it is intact.
        ASSERT_EQ(1, b->Connect(*m_Sender));
        m_Sender->Ping.Event_Fire(round);
        m_Sender->Pong.Event_Fire();
        ASSERT_EQ((Calls{"b:" + std::to_string(round), "b:pong"}), m_Calls);
        m_Calls.clear();
        b->OnPing.Handler_DisconnectAll();
        b->OnPong.Handler_DisconnectAll();
        // Each round ends with both events empty, so a record left behind shows up in the round
        // where it happens.
        ASSERT_EQ(nullptr, m_Sender->Ping.m_Connections);
        ASSERT_EQ(nullptr, m_Sender->Pong.m_Connections);
    }
}

TEST_F(EventFiring, SenderThatStopsBeingAliveEndsTheFiring)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    a->Connect(*m_Sender);
    b->Connect(*m_Sender);
    // The sender object stays in memory here, but its events are cut off: the firing stops before
    // b, and later connections are refused.
    a->m_Action = [&](int) { RTTI_Node::Node_DisconnectEvents(m_Sender.get()); };
    m_Sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1"}), m_Calls);
    EXPECT_FALSE(m_Sender->Ping.Event_IsFireable());
    EXPECT_EQ(0, a->Connect(*m_Sender));
}

TEST_F(EventFiring, NestedFiringUsesItsOwnSnapshot)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    Receiver* c = Make("c");
    for (Receiver* r : {a, b, c}) r->Connect(*m_Sender);
    a->m_Action = [&](int depth)
    {
        // The argument doubles as the depth; without this check each firing would start another
        // one.
        if (depth == 1) m_Sender->Ping.Event_Fire(2);
    };
    // The inner firing removes c: the outer one sees the removal too.
    b->m_Action = [&](int depth)
    {
        // Traced: the outer firing calls a with 1, which fires 2; that calls a and b, and b drops
        // c. The inner firing ends without c, and the outer one goes on to b with 1 and passes c
        // by as well.
        if (depth == 2) m_Sender->Ping.Event_Disconnect(&c->OnPing);
    };
    m_Sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1", "a:2", "b:2", "b:1"}), m_Calls);
}

TEST_F(EventFiring, NestedFiringEndsWhenTheSenderDies)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    Receiver* c = Make("c");
    for (Receiver* r : {a, b, c}) r->Connect(*m_Sender);
    a->m_Action = [&](int depth)
    {
        if (depth == 1) m_Sender->Ping.Event_Fire(2);
    };
    // b is first reached by the inner firing, so the sender dies two firings deep. Both must stop:
    // there is no "b:1".
    b->m_Action = [&](int) { m_Sender.reset(); };
    // The raw pointer starts the firing because m_Sender is emptied while it runs.
    Sender* sender = m_Sender.get();
    sender->Ping.Event_Fire(1);
    EXPECT_EQ((Calls{"a:1", "a:2", "b:2"}), m_Calls);
}

TEST_F(EventFiring, SixHundredHandlersAreAllCalled)
{
    // So many handlers go beyond what the firing keeps off the heap.
    for (int i = 0; i < 600; ++i) Make("r" + std::to_string(i))->Connect(*m_Sender);
    // One of them removes the last while the snapshot lives on the heap.
    m_Receivers[10]->m_Action = [&](int) { Destroy(m_Receivers[599].get()); };
    m_Sender->Ping.Event_Fire(3);
    // r599 is destroyed before its turn, which leaves 599 calls and r598 as the last.
    ASSERT_EQ(599u, m_Calls.size());
    EXPECT_EQ("r0:3", m_Calls.front());
    EXPECT_EQ("r598:3", m_Calls.back());
}

TEST_F(EventFiring, OneShotHandlerLeavesEveryEventOfThatSender)
{
    // A second sender shows how far the effect of a used-up handler reaches.
    Sender other;
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    ASSERT_EQ(1, EVS_Connect(other.Ping, &other, a, a->OnPing, &Receiver::OnPingImplementation));
    ASSERT_EQ(1, EVS_Connect(m_Sender->Ping2, m_Sender.get(), a, a->OnPing, &Receiver::OnPingImplementation));
    ASSERT_EQ(1, a->Connect(*m_Sender, 1)); // the remaining calls belong to the handler
    b->Connect(*m_Sender);
    // The single call is used up here, and a leaves Ping and also Ping2 of this sender. Firings 2
    // and 3 therefore miss it.
    m_Sender->Ping.Event_Fire(1);
    m_Sender->Ping.Event_Fire(2);
    m_Sender->Ping2.Event_Fire(3);
    EXPECT_EQ((Calls{"a:1", "b:1", "b:2"}), m_Calls);
    // What remains is the connection to the other sender, which still calls a although the count
    // had run out.
    EXPECT_EQ(1, a->OnPing.Handler_GetEventCount());
    other.Ping.Event_Fire(5);
    EXPECT_EQ("a:5", m_Calls.back());
}

TEST_F(EventFiring, HandlerWithTwoCallsAndAnUnlimitedOne)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    // a drops out after its second call, while b, with a count of 0, goes on.
    a->Connect(*m_Sender, 2);
    b->Connect(*m_Sender, 0);
    for (int i = 1; i <= 3; ++i) m_Sender->Ping.Event_Fire(i);
    EXPECT_EQ((Calls{"a:1", "b:1", "a:2", "b:2", "b:3"}), m_Calls);
}

TEST_F(EventFiring, RemainingCallsAcrossChangesAndReconnections)
{
    // One scenario: it gets the receiver, the main sender and a second sender, and is judged by
    // the calls that reach the receiver.
    struct Case
    {
        const char* name;
        std::function<void(Receiver*, Sender&, Sender&)> run;
        Calls expected;
    };
    // Both ends are included, and the argument numbers the firing, so the log shows which firings
    // reached the receiver.
    const auto fire = [](Sender& sender, int from, int to)
    {
        for (int i = from; i <= to; ++i) sender.Ping.Event_Fire(i);
    };
    const Case cases[] = {
        {"used up, then connected again without a limit",
         [&](Receiver* a, Sender& sender, Sender&)
         {
             a->Connect(sender, 2);
             fire(sender, 1, 3);
             // The third firing found no connection. Connecting again without a count must not
             // bring back the used-up limit, so 4 to 6 arrive.
             EXPECT_EQ(nullptr, a->OnPing.m_Connections);
             a->Connect(sender);
             fire(sender, 4, 6);
         },
         {"a:1", "a:2", "a:4", "a:5", "a:6"}},
        {"limit lifted after one call",
         [&](Receiver* a, Sender& sender, Sender&)
         {
             a->Connect(sender, 3);
             fire(sender, 1, 1);
             // One of three calls is used; setting 0 removes the limit altogether, so it does not
             // mean that no calls remain.
             a->OnPing.Handler_SetRemainingCalls(0);
             fire(sender, 2, 5);
         },
         {"a:1", "a:2", "a:3", "a:4", "a:5"}},
        {"limit set on an unlimited connection",
         [&](Receiver* a, Sender& sender, Sender&)
         {
             a->Connect(sender);
             fire(sender, 1, 2);
             // The new limit counts from now on: the two earlier calls do not matter, 3 is
             // delivered and 4 is not.
             a->OnPing.Handler_SetRemainingCalls(1);
             fire(sender, 3, 4);
         },
         {"a:1", "a:2", "a:3"}},
        {"the last call leaves one sender, the other calls on without a limit",
         [&](Receiver* a, Sender& sender, Sender& other)
         {
             a->Connect(sender, 1);
             ASSERT_EQ(1, EVS_Connect(other.Ping, &other, a, a->OnPing, &Receiver::OnPingImplementation));
             // The second connection was made without a count, so the limit is set again for the
             // handler as a whole.
             a->OnPing.Handler_SetRemainingCalls(1);
             fire(sender, 1, 2);
             for (int i = 7; i <= 8; ++i) other.Ping.Event_Fire(i);
         },
         {"a:1", "a:7", "a:8"}},
        {"a limit on an unconnectable receiver is not used up",
         [&](Receiver* a, Sender& sender, Sender&)
         {
             a->Connect(sender, 1);
             // Firings 1 and 2 skip the receiver and must not use up its one call; 3 uses it, and
             // 4 finds no connection.
             a->m_NodeFlags &= ~RTTI_Node::NODE_CONNECTABLE;
             fire(sender, 1, 2);
             a->m_NodeFlags |= RTTI_Node::NODE_CONNECTABLE;
             fire(sender, 3, 4);
         },
         {"a:3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Calls.clear();
        // Replacing the sender also drops the connection of the b left over from the case before.
        m_Sender = std::make_unique<Sender>();
        Sender other;
        Receiver* a = Make("a");
        Make("b")->Connect(*m_Sender); // a firing of two handlers takes the snapshot path
        c.run(a, *m_Sender, other);
        // b is logged too, so a's calls are picked out by their first letter.
        Calls ofA;
        for (const std::string& call : m_Calls)
            if (call[0] == 'a') ofA.push_back(call);
        EXPECT_EQ(c.expected, ofA);
        // a goes before the local second sender does, and the next case makes a new one.
        Destroy(a);
    }
}

TEST_F(EventFiring, UnconnectableReceiversAmongOthersAreNotCalled)
{
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    Receiver* c = Make("c");
    for (Receiver* r : {a, b, c}) r->Connect(*m_Sender);
    b->m_NodeFlags &= ~RTTI_Node::NODE_CONNECTABLE;
    m_Sender->Ping.Event_Fire(1);
    // Made unconnectable by the first handler during the firing.
    b->m_NodeFlags |= RTTI_Node::NODE_CONNECTABLE;
    // c loses the flag after the firing has begun, so the flag has to be read at each handler's
    // turn and not once at the start.
    a->m_Action = [&](int) { c->m_NodeFlags &= ~RTTI_Node::NODE_CONNECTABLE; };
    m_Sender->Ping.Event_Fire(2);
    EXPECT_EQ((Calls{"a:1", "c:1", "a:2", "b:2"}), m_Calls);
}

TEST_F(EventFiring, AHandlerConnectedAgainCallsItsNewReceiver)
{
    // This handler is not a member of a receiver, so it can serve first one and then another.
    auto handler = std::make_unique<EVS_HandlerTemplate<Receiver>>();
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    EXPECT_EQ(nullptr, handler->Handler_GetReceiver());
    ASSERT_EQ(1, EVS_Connect(m_Sender->Ping, m_Sender.get(), a, *handler, &Receiver::OnPingImplementation));
    // A second receiver while connected is ignored: the handler keeps its first.
    ASSERT_EQ(1, EVS_Connect(m_Sender->Ping2, m_Sender.get(), b, *handler, &Receiver::OnPingImplementation));
    EXPECT_EQ(a, handler->Handler_GetReceiver());
    // The event was connected with b, but the call goes to a, the receiver the handler already
    // had.
    m_Sender->Ping2.Event_Fire(1);
    // Dropping the connections also clears the receiver, which is what lets the handler take b
    // afterwards. Firing 2 reaches nobody.
    handler->Handler_DisconnectAll();
    EXPECT_EQ(nullptr, handler->Handler_GetReceiver());
    m_Sender->Ping.Event_Fire(2);
    ASSERT_EQ(1, EVS_Connect(m_Sender->Ping, m_Sender.get(), b, *handler, &Receiver::OnPingImplementation));
    EXPECT_EQ(b, handler->Handler_GetReceiver());
    m_Sender->Ping.Event_Fire(3);
    EXPECT_EQ((Calls{"a:1", "b:3"}), m_Calls);
}

// Moving a handler's connection leaves what dropping its connections and connecting it again leaves:
// every case run both ways, the calls and the handler counts compared.
TEST_F(EventFiring, MovingAConnectionLeavesWhatDroppingAndConnectingLeaves)
{
    // Everything one run needs, so two runs share no state. The list comes first and is destroyed
    // last, after the receivers that point to it.
    struct World
    {
        std::vector<std::string> calls;
        Sender a, b;
        Receiver first{"first", &calls}, second{"second", &calls}, mover{"mover", &calls};
        bool move = false;
        float clock = 0.0f;
        // The step under comparison: one call that moves the connection, or a full disconnect
        // followed by a connect. The rest of a case is the same for both.
        void Reconnect(EVS_EventT<int>& event, Sender& sender, int32_t remainingCalls = 0)
        {
            if (move)
                EVS_MoveConnect(event, &sender, &mover, mover.OnPing, &Receiver::OnPingImplementation,
                                remainingCalls);
            else
            {
                mover.OnPing.Handler_DisconnectAll();
                EVS_Connect(event, &sender, &mover, mover.OnPing, &Receiver::OnPingImplementation,
                            remainingCalls);
            }
        }
        // The counts go into the same list as the calls, so a connection left behind makes the
        // traces differ even if it is never fired.
        void Counts()
        {
            calls.push_back("counts " + std::to_string(a.Ping.Event_GetHandlerCount()) + " " +
                            std::to_string(a.Ping2.Event_GetHandlerCount()) + " " +
                            std::to_string(b.Ping.Event_GetHandlerCount()));
        }
    };
    const struct
    {
        const char* name;
        std::function<void(World&)> run;
    } cases[] = {
        {"to another sender's event, after its handler",
         [](World& w)
         {
             w.mover.Connect(w.a);
             w.first.Connect(w.b);
             w.Reconnect(w.b.Ping, w.b);
             w.a.Ping.Event_Fire(1);
             w.b.Ping.Event_Fire(2);
         }},
        {"during the old event's firing, which then passes it by",
         [](World& w)
         {
             w.first.Connect(w.a);
             w.mover.Connect(w.a);
             // The move happens while the old event is firing and before the mover's turn, so the
             // running firing must leave it out.
             w.first.m_Action = [&w](int) { w.Reconnect(w.b.Ping, w.b); };
             w.a.Ping.Event_Fire(1);
             w.first.m_Action = nullptr;
             w.b.Ping.Event_Fire(2);
         }},
        {"from two events at once",
         [](World& w)
         {
             w.mover.Connect(w.a);
             // The mover now stands on two events, and the move has to take it off both.
             EVS_Connect(w.a.Ping2, &w.a, &w.mover, w.mover.OnPing, &Receiver::OnPingImplementation);
             w.Reconnect(w.b.Ping, w.b);
             w.a.Ping.Event_Fire(1);
             w.a.Ping2.Event_Fire(2);
             w.b.Ping.Event_Fire(3);
         }},
        {"to the event it is on, behind the others",
         [](World& w)
         {
             w.mover.Connect(w.a);
             w.first.Connect(w.a);
             // The target is the event it already stands on. Dropping and connecting would put it
             // at the end, so the move must do so too and not keep the old place.
             w.Reconnect(w.a.Ping, w.a);
             w.a.Ping.Event_Fire(1);
         }},
        {"asleep and parked: woken on the new event",
         [](World& w)
         {
             w.first.Connect(w.a);
             w.mover.Connect(w.a);
             w.second.Connect(w.a);
             w.mover.OnPing.Handler_SleepUntil(&w.clock, 1.0f);
             // This firing finds the mover asleep, and the parked state is logged before and after
             // the move so that both ways can be compared.
             w.a.Ping.Event_Fire(1);
             w.calls.push_back(w.mover.OnPing.Handler_IsParked() ? "parked" : "not parked");
             w.Reconnect(w.b.Ping, w.b);
             w.calls.push_back(w.mover.OnPing.Handler_IsParked() ? "parked" : "not parked");
             w.a.Ping.Event_Fire(2);
             w.b.Ping.Event_Fire(3);
         }},
        {"with a call count: the new connection's own",
         [](World& w)
         {
             w.mover.Connect(w.a, 1);
             // The single call is still unused and must not follow the handler: the new connection
             // has no limit, so firings 1 and 2 both arrive. The move back brings a limit of 1,
             // which firing 3 uses up.
             w.Reconnect(w.b.Ping, w.b);
             w.b.Ping.Event_Fire(1);
             w.b.Ping.Event_Fire(2);
             w.Reconnect(w.a.Ping, w.a, 1);
             w.a.Ping.Event_Fire(3);
             w.a.Ping.Event_Fire(4);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Index 0 holds the trace of disconnecting and connecting, index 1 that of moving.
        std::vector<std::string> traces[2];
        for (int move = 0; move < 2; ++move)
        {
            World w;
            w.move = move != 0;
            c.run(w);
            w.Counts();
            traces[move] = w.calls;
        }
        EXPECT_EQ(traces[1], traces[0]);
        // Counts alone adds one line, so a trace of one line would mean that the case logged
        // nothing itself.
        EXPECT_GT(traces[0].size(), 1u);
    }
}

TEST_F(EventFiring, HandlerOutlivingItsReceiverIsDisconnected)
{
    // The handler lives outside the receiver and is still there when the receiver's scope ends.
    auto handler = std::make_unique<EVS_HandlerTemplate<Receiver>>();
    {
        Receiver receiver("r", &m_Calls);
        ASSERT_EQ(1, EVS_Connect(m_Sender->Ping, m_Sender.get(), &receiver, *handler,
                                 &Receiver::OnPingImplementation));
        EXPECT_EQ(&receiver, handler->Handler_GetReceiver());
    }
    // The dying receiver has to cut off handlers that are not its members, or the next firing
    // would call into a destroyed object.
    EXPECT_EQ(nullptr, handler->m_Connections);
    EXPECT_EQ(0, m_Sender->Ping.Event_GetHandlerCount());
    m_Sender->Ping.Event_Fire(1);
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(EventFiring, EventOutlivingItsSenderIsDisconnected)
{
    // The event is not a member of the sender; the link between them is made when connecting.
    auto event = std::make_unique<EVS_Event1<int, Sender, PingTag>>();
    Receiver* a = Make("a");
    {
        Sender sender;
        ASSERT_EQ(1, EVS_Connect(*event, &sender, a, a->OnPing, &Receiver::OnPingImplementation));
    }
    // The sender's end clears both sides, and firing the event afterwards calls nobody.
    EXPECT_EQ(nullptr, event->m_Connections);
    EXPECT_EQ(nullptr, a->OnPing.m_Connections);
    event->Event_Fire(1);
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(EventFiring, BulkDisconnections)
{
    Sender other;
    Receiver* a = Make("a");
    a->Connect(*m_Sender);
    // OnPong gets the function that takes an int, because the handler type is not bound to one
    // signature. a now has one handler on each sender.
    EVS_Connect(other.Ping, &other, a, a->OnPong, &Receiver::OnPingImplementation);
    // This drops just the connections between a and the other sender; the one to m_Sender stays.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(a, &other);
    EXPECT_EQ(1, m_Sender->Ping.Event_GetHandlerCount());
    EXPECT_EQ(0, other.Ping.Event_GetHandlerCount());
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectAllHandlers(a);
    EXPECT_EQ(0, a->m_Handlers.ListDLL_GetCount());
    // Dropping all handlers does not make the receiver unconnectable; it can be connected again.
    EXPECT_TRUE(a->Node_IsConnectable());
}

// Counts how often the garbage hook runs.
class GarbageCounter : public RTTI_Node
{
public:
    void Node_OnGarbage() override { ++m_Garbage; }
    int m_Garbage = 0;
};

TEST_F(EventFiring, MarkGarbageFiresNodeGetsDeletedEachTime)
{
    GarbageCounter node;
    Receiver* a = Make("a");
    ASSERT_EQ(1, EVS_Connect(node.NodeGetsDeleted, &node, a, a->OnPong, &Receiver::OnPongImplementation));
    node.Node_MarkGarbage();
    // Marking a second time is not filtered out: the hook and the event run again, which gives two
    // of each.
    node.Node_MarkGarbage();
    EXPECT_TRUE(node.Node_IsGarbage());
    EXPECT_EQ(2, node.m_Garbage);
    EXPECT_EQ((Calls{"a:pong", "a:pong"}), m_Calls);
}
} // namespace

TEST_F(EventFiring, ASleepingHandlerIsPassedByUntilItsClockReachesTheMark)
{
    float clock = 1.0f;
    Receiver* b = Make("b");
    ASSERT_EQ(1, b->Connect(*m_Sender));
    // The handler watches the variable itself, so changing clock is enough to wake it. It sleeps
    // while the clock is below the mark.
    b->OnPing.Handler_SleepUntil(&clock, 2.0f);
    m_Sender->Ping.Event_Fire(1); // alone on the event
    ASSERT_EQ(1, Make("a")->Connect(*m_Sender));
    m_Sender->Ping.Event_Fire(2); // among others
    clock = 2.0f;                 // the mark reached: called again, in its place
    m_Sender->Ping.Event_Fire(3);
    EXPECT_EQ((Calls{"a:2", "b:3", "a:3"}), m_Calls);

    // Woken before the mark, by a call or by a new connection.
    m_Calls.clear();
    b->OnPing.Handler_SleepUntil(&clock, 3.0f);
    m_Sender->Ping.Event_Fire(4);
    b->OnPing.Handler_Wake();
    m_Sender->Ping.Event_Fire(5);
    b->OnPing.Handler_SleepUntil(&clock, 3.0f);
    // A new connection ends the sleep but also costs the place: b was in front of a and is now
    // behind it, as "a:6", "b:6" shows.
    b->OnPing.Handler_DisconnectAll();
    ASSERT_EQ(1, b->Connect(*m_Sender));
    m_Sender->Ping.Event_Fire(6);
    EXPECT_EQ((Calls{"a:4", "b:5", "a:5", "a:6", "b:6"}), m_Calls);
}

// A handler found asleep is passed by in later firings without being looked at; every way it can
// wake still has it called in its place, in the firing where it wakes too.
TEST_F(EventFiring, ASleepingHandlerWakesInItsPlaceEvenDuringAFiring)
{
    float clock = 1.0f;
    Receiver* a = Make("a");
    Receiver* b = Make("b");
    Receiver* c = Make("c");
    for (Receiver* r : {a, b, c}) ASSERT_EQ(1, r->Connect(*m_Sender));
    // Each row: what the first handler does on that firing, then the calls of the firing.
    struct Row
    {
        const char* what;
        std::function<void()> action;
        Calls calls;
    };
    // The clock is 3 from the sixth row on. A mark of 5 then puts b to sleep, while a mark of 2 is
    // already passed and leaves it awake. In the row where c connects again it is not called,
    // since it joined during that firing.
    const std::vector<Row> rows = {
        {"falls asleep", [&] { b->OnPing.Handler_SleepUntil(&clock, 3.0f); }, {"a:0", "c:0"}},
        {"stays asleep", [] {}, {"a:1", "c:1"}},
        {"the same sleep again", [&] { b->OnPing.Handler_SleepUntil(&clock, 3.0f); }, {"a:2", "c:2"}},
        {"woken by an earlier handler", [&] { b->OnPing.Handler_Wake(); }, {"a:3", "b:3", "c:3"}},
        {"asleep again", [&] { b->OnPing.Handler_SleepUntil(&clock, 3.0f); }, {"a:4", "c:4"}},
        {"its clock reaches the mark", [&] { clock = 3.0f; }, {"a:5", "b:5", "c:5"}},
        {"sleeps on past the clock", [] {}, {"a:6", "b:6", "c:6"}},
        {"a later mark", [&] { b->OnPing.Handler_SleepUntil(&clock, 5.0f); }, {"a:7", "c:7"}},
        {"an earlier mark", [&] { b->OnPing.Handler_SleepUntil(&clock, 2.0f); }, {"a:8", "b:8", "c:8"}},
        {"the last one asleep", [&] { c->OnPing.Handler_SleepUntil(&clock, 9.0f); }, {"a:9", "b:9"}},
        {"both asleep", [&] { b->OnPing.Handler_SleepUntil(&clock, 9.0f); }, {"a:10"}},
        {"a sleeper goes", [&] { c->OnPing.Handler_DisconnectAll(); }, {"a:11"}},
        {"and comes back awake", [&] { ASSERT_EQ(1, c->Connect(*m_Sender)); }, {"a:12"}},
        {"from the next firing", [] {}, {"a:13", "c:13"}},
    };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        // a is connected first, so what it does takes effect before b and c have their turn in the
        // same firing.
        a->m_Action = [&](int) { rows[i].action(); };
        m_Calls.clear();
        m_Sender->Ping.Event_Fire(int(i));
        EXPECT_EQ(rows[i].calls, m_Calls);
    }
}

TEST_F(EventFiring, SleepersOnTwoClocksWakeEachByItsOwn)
{
    // a and d watch the first clock, b watches the second, and c never sleeps.
    float early = 1.0f, late = 1.0f;
    std::vector<Receiver*> r;
    for (const char* name : {"a", "b", "c", "d"})
    {
        r.push_back(Make(name));
        ASSERT_EQ(1, r.back()->Connect(*m_Sender));
    }
    r[0]->OnPing.Handler_SleepUntil(&early, 2.0f);
    r[1]->OnPing.Handler_SleepUntil(&late, 2.0f);
    r[3]->OnPing.Handler_SleepUntil(&early, 4.0f);
    for (int i = 1; i <= 2; ++i) m_Sender->Ping.Event_Fire(i);
    // a and b have the same mark of 2, but just a's clock has reached it, so b sleeps on until the
    // other one does.
    early = 2.0f;
    m_Sender->Ping.Event_Fire(3);
    late = 2.0f;
    m_Sender->Ping.Event_Fire(4);
    early = 4.0f;
    m_Sender->Ping.Event_Fire(5);
    EXPECT_EQ((Calls{"c:1", "c:2", "a:3", "c:3", "a:4", "b:4", "c:4", "a:5", "b:5", "c:5", "d:5"}), m_Calls);
}

TEST_F(EventFiring, DestroyingASleeperDuringTheFiringLeavesTheOthersInOrder)
{
    float clock = 0.0f;
    for (int i = 0; i < 600; ++i)
    {
        Receiver* r = Make("r" + std::to_string(i));
        ASSERT_EQ(1, r->Connect(*m_Sender));
        // Every second receiver sleeps, so sleepers and waking handlers alternate along the event.
        if (i % 2) r->OnPing.Handler_SleepUntil(&clock, 1.0f);
    }
    // This firing finds the 300 sleepers, so the next one starts with them already known to be
    // asleep.
    m_Sender->Ping.Event_Fire(1);
    // r599 is a sleeper that is destroyed in mid-firing; the order of the others must not suffer.
    m_Receivers[0]->m_Action = [&](int) { Destroy(m_Receivers[599].get()); };
    // The clock moves in r2's call: r1 has already been passed by, and the odd ones from r3 on are
    // called in this same firing. That makes 600 less r1 and r599, or 598 calls.
    m_Receivers[2]->m_Action = [&](int) { clock = 1.0f; };
    m_Calls.clear();
    m_Sender->Ping.Event_Fire(2);
    // The even ones, then from r3 on every one but the destroyed r599.
    ASSERT_EQ(599u - 1u, m_Calls.size());
    EXPECT_EQ((Calls{"r0:2", "r2:2", "r3:2", "r4:2"}), Calls(m_Calls.begin(), m_Calls.begin() + 4));
    EXPECT_EQ("r598:2", m_Calls.back());
}
