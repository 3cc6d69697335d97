/*
 * Feeds messages and commands to an AIO_Viewport and checks which viewport of a small WinWorld
 * receives them. In queued mode entries wait until Viewport_Update or Viewport_Flush hands them
 * out; in immediate mode the message goes out during the call that brings it. The recorders of the
 * world keep what arrived, so a test compares Recorder(0) and Recorder(1) with its expected
 * message types. The queue count has to be read before the update, because the update empties the
 * queue.
 */
#include "window/aio_viewport.h"

#include "window_test_util.h"

#include <cfloat>
#include <cmath>

namespace
{
// One call to make on the delivery. The kind decides which fields count: MESSAGE uses code, point
// and target, COMMAND uses code and target, COMMAND_AT uses code and point.
struct DeliveryStep
{
    enum Kind
    {
        MESSAGE,
        COMMAND,
        COMMAND_AT,
    } kind;
    int32_t code; // message type or command
    MAT_Vector2 point;
    // In the tables 0 addresses the viewport under the pointer, 1 the one that holds the capture
    // and 2 the focused one; 3 stands for a target the delivery does not know.
    int32_t target;
};

struct DeliveryCase
{
    const char* name;
    int32_t mode;
    std::vector<DeliveryStep> steps;
    // Accepted commands count as entries too: a capture command, a press and a move make 3. Ten
    // moves in a row make 1, and a refused command makes none.
    int32_t queued; // entries waiting before the flush
    std::vector<int32_t> receivedA;
    std::vector<int32_t> receivedB;
};

// These must fit the viewports the tests add: kAtA lies in the first, kAtB in the second and
// kNowhere in neither.
constexpr MAT_Vector2 kAtA{50, 50};
constexpr MAT_Vector2 kAtB{250, 50};
constexpr MAT_Vector2 kNowhere{500, 500};
} // namespace

TEST(AioViewport, DeliveryTable)
{
    using M = OS_InputMessage;
    using S = DeliveryStep;
    std::vector<S> tenMoves;
    // Only x changes, from 0 to 9, so all ten points lie in the first viewport and nothing but the
    // collapsing can reduce their number.
    for (int i = 0; i < 10; ++i) tenMoves.push_back({S::MESSAGE, M::MT_MOUSEMOVE, {float(i), 50}, 0});
    // Mode 1 queues and mode 0 delivers at once. The count separates two ways of losing an entry:
    // a command of the wrong form is refused when it is queued (count 0), while a move to kNowhere
    // is accepted (count 1) and dropped at the flush, when its viewport is looked up.
    const DeliveryCase cases[] = {
        {"ten moves collapse into the newest", 1, tenMoves, 1, {M::MT_MOUSEMOVE}, {}},
        {"commands 2 and 4 need a point", 1, {{S::COMMAND, 2, {}, 0}, {S::COMMAND, 4, {}, 0}}, 0, {}, {}},
        {"only commands 2 and 4 take a point", 1, {{S::COMMAND_AT, 5, kAtA, 0}, {S::COMMAND_AT, 1, kAtA, 0}},
         0, {}, {}},
        {"capture keeps the viewport of the press",
         1,
         {{S::COMMAND_AT, 4, kAtA, 0}, {S::MESSAGE, M::MT_MOUSELBUTTONDOWN, kAtA, 1}, {S::MESSAGE, M::MT_MOUSEMOVE, kAtB, 1}},
         3,
         {M::MT_MOUSELBUTTONDOWN, M::MT_MOUSEMOVE},
         {}},
        {"hover follows the newest position",
         1,
         {{S::MESSAGE, M::MT_MOUSEWHEEL, kAtA, 0}, {S::MESSAGE, M::MT_MOUSEMOVE, kAtB, 0}},
         2,
         {},
         {M::MT_MOUSEWHEEL, M::MT_MOUSEMOVE}},
        {"moves apart from each other stay apart",
         1,
         {{S::MESSAGE, M::MT_MOUSEMOVE, kAtA, 0}, {S::MESSAGE, M::MT_MOUSELBUTTONUP, kAtA, 0}, {S::MESSAGE, M::MT_MOUSEMOVE, kAtA, 0}},
         3,
         {M::MT_MOUSEMOVE, M::MT_MOUSELBUTTONUP, M::MT_MOUSEMOVE},
         {}},
        {"no viewport under the point: dropped", 1, {{S::MESSAGE, M::MT_MOUSEMOVE, kNowhere, 0}}, 1, {}, {}},
        {"capture cleared: dropped",
         1,
         {{S::COMMAND_AT, 4, kAtA, 0}, {S::COMMAND, 5, {}, 0}, {S::MESSAGE, M::MT_MOUSEMOVE, kAtA, 1}},
         3,
         {},
         {}},
        {"focus target in queued mode", 1, {{S::MESSAGE, M::MT_KEYDOWN, {}, 2}}, 1, {}, {M::MT_KEYDOWN}},
        {"immediate: focus target at once", 0, {{S::MESSAGE, M::MT_CHARACTER, {}, 2}}, 0, {}, {M::MT_CHARACTER}},
        {"immediate: hover set by a command", 0,
         {{S::COMMAND_AT, 2, kAtA, 0}, {S::MESSAGE, M::MT_MOUSEMOVE, kAtB, 0}}, 0, {M::MT_MOUSEMOVE}, {}},
        {"unknown target dropped", 0, {{S::MESSAGE, M::MT_KEYDOWN, {}, 3}}, 0, {}, {}},
    };
    for (const DeliveryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WinWorld world;
        world.Add(1, 0, 0, 100, 100);
        // Raising the second viewport gives it the focus, so the rows with target 2 expect their
        // message in receivedB.
        world.Add(2, 200, 0, 300, 100)->Viewport_Raise(1);
        AIO_Viewport delivery(c.mode);
        for (const S& s : c.steps)
        {
            if (s.kind == S::MESSAGE)
                delivery.Viewport_QueueMessage(OS_InputMessage(s.point, M::MESSAGE_TYPE(s.code)), s.target);
            else if (s.kind == S::COMMAND)
                delivery.Viewport_QueueCommand(s.code, s.target);
            else
                delivery.Viewport_QueueCommandAt(s.code, s.point);
        }
        // Must come before Viewport_Update, which hands the entries out.
        EXPECT_EQ(c.queued, delivery.Viewport_GetQueuedCount());
        if (c.mode == 0) { EXPECT_FALSE(delivery.Viewport_HasQueue()); }
        delivery.Viewport_Update(1, 0);
        EXPECT_EQ(c.receivedA, world.Recorder(0).Types());
        EXPECT_EQ(c.receivedB, world.Recorder(1).Types());
        // The update puts the last point back to the empty mark, also when the messages were
        // dropped.
        EXPECT_TRUE(AIO_Viewport::Viewport_IsEmptyPoint(delivery.Viewport_GetLastPoint()));
    }
}

TEST(AioViewport, CollapsedMoveIsTheNewest)
{
    WinWorld world;
    world.Add(1, 0, 0, 100, 100);
    AIO_Viewport delivery(AIO_Viewport::MODE_QUEUED);
    for (int i = 0; i < 10; ++i)
        delivery.Viewport_QueueMessage(OS_InputMessage({float(i), 7}, OS_InputMessage::MT_MOUSEMOVE), 0);
    // The last point follows the newest move as soon as it is queued, before anything is flushed:
    // the loop ends with x = 9.
    EXPECT_FLOAT_EQ(9.0f, delivery.Viewport_GetLastPoint().x);
    delivery.Viewport_Flush();
    ASSERT_EQ(1u, world.Recorder(0).m_Messages.size());
    EXPECT_FLOAT_EQ(9.0f, world.Recorder(0).m_Messages[0].m_Position.x);
}

TEST(AioViewport, EmptyPointWithinTolerance)
{
    struct Case
    {
        MAT_Vector2 point;
        bool empty;
    };
    // Both coordinates have to match FLT_MAX. Neighbouring floats up there lie about 2e31 apart,
    // so subtracting 9e-7 changes nothing, while the next smaller float is already far outside the
    // tolerance. Infinity is not FLT_MAX either.
    const Case cases[] = {
        {{FLT_MAX, FLT_MAX}, true},
        {{FLT_MAX - 9e-7f, FLT_MAX}, true}, // rounds to FLT_MAX
        {{std::nextafter(FLT_MAX, 0.0f), FLT_MAX}, false},
        {{FLT_MAX, 0}, false},
        {{-FLT_MAX, -FLT_MAX}, false},
        {{INFINITY, INFINITY}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(c.empty, AIO_Viewport::Viewport_IsEmptyPoint(c.point));
    }
}

namespace
{
// Queues a key for the focused viewport every time the viewport receives a message.
class AioRequeuer : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AioRequeuer, "AioRequeuer", RTTI_Node)

public:
    AioRequeuer(VIS_Viewport* viewport, AIO_Viewport* delivery) : m_Delivery(delivery)
    {
        EVS_Connect(viewport->UserInput, viewport, this, m_Handler, &AioRequeuer::OnInput);
    }
    void OnInput(const EVS_RecordT<const OS_InputMessage*>&)
    {
        // Runs inside the delivery's own update. The key it queues triggers this handler again
        // when it arrives, so a flush that also took in new entries would never end.
        m_Delivery->Viewport_QueueMessage(OS_InputMessage(kAtA, OS_InputMessage::MT_KEYDOWN), 2);
    }
    AIO_Viewport* m_Delivery;
    EVS_HandlerTemplate<AioRequeuer> m_Handler;
};
} // namespace

TEST(AioViewport, EntriesQueuedDuringAFlushWaitForTheNext)
{
    WinWorld world;
    VIS_Viewport* a = world.Add(1, 0, 0, 100, 100);
    // Without the focus the requeued key, sent to target 2, would not reach this viewport and its
    // recorder.
    a->Viewport_Raise(1);
    AIO_Viewport delivery(AIO_Viewport::MODE_QUEUED);
    AioRequeuer requeuer(a, &delivery);
    delivery.Viewport_QueueMessage(OS_InputMessage(kAtA, OS_InputMessage::MT_MOUSEMOVE), 0);
    delivery.Viewport_Update(1, 0);
    EXPECT_EQ(1u, world.Recorder(0).m_Messages.size());
    // The move was delivered; the key queued while it was being delivered is the one entry still
    // waiting.
    EXPECT_EQ(1, delivery.Viewport_GetQueuedCount());
    delivery.Viewport_Update(1, 0);
    // The recorder is not cleared in between, so 2 is the move from the first update plus the key
    // from the second.
    EXPECT_EQ(2u, world.Recorder(0).m_Messages.size());
}

TEST(AioViewport, BroadcastNeedsAManagerWithViewports)
{
    const OS_InputMessage leave(OS_InputMessage_GetMinusOne(), OS_InputMessage::MT_MOUSELEAVE);
    EXPECT_FALSE(AIO_BroadcastMessage(leave));
    {
        // A manager without viewports counts as nobody to send to. The scope ends it before the
        // world is set up.
        VIS_ViewportManager_WinOS manager(0);
        EXPECT_FALSE(AIO_BroadcastMessage(leave));
    }
    WinWorld world;
    world.Add(1, 0, 0, 1, 1);
    EXPECT_TRUE(AIO_BroadcastMessage(leave));
}

TEST(AioViewport, ThePointerMovingToWhereNoViewportLiesLeavesTheViewportItWasOver)
{
    using M = OS_InputMessage;
    // Frame by frame: what the mouse queues, then what A and B receive at the flush.
    struct Frame
    {
        const char* what;
        std::vector<DeliveryStep> steps;
        std::vector<int32_t> receivedA;
        std::vector<int32_t> receivedB;
    };
    using S = DeliveryStep;
    // The frames share one delivery, so their order matters: each starts with the viewport
    // remembered from the frames before. Going straight from A to B sends A no leave; the leave
    // comes when a move for target 0 finds no viewport. During the drag the moves have target 1,
    // so A hears of leaving only at the first plain move after the release.
    const Frame frames[] = {
        {"over A", {{S::MESSAGE, M::MT_MOUSEMOVE, kAtA, 0}}, {M::MT_MOUSEMOVE}, {}},
        {"off A: A hears it left", {{S::MESSAGE, M::MT_MOUSEMOVE, kNowhere, 0}}, {M::MT_MOUSELEAVE}, {}},
        {"still nowhere: nothing more", {{S::MESSAGE, M::MT_MOUSEMOVE, kNowhere, 0}}, {}, {}},
        {"over A again", {{S::MESSAGE, M::MT_MOUSEWHEEL, kAtA, 0}}, {M::MT_MOUSEWHEEL}, {}},
        {"from A straight over B", {{S::MESSAGE, M::MT_MOUSEMOVE, kAtB, 0}}, {}, {M::MT_MOUSEMOVE}},
        {"a key is no pointer message", {{S::MESSAGE, M::MT_KEYDOWN, {}, 0}}, {}, {}},
        {"off B", {{S::MESSAGE, M::MT_MOUSEMOVE, kNowhere, 0}}, {}, {M::MT_MOUSELEAVE}},
        {"over A", {{S::MESSAGE, M::MT_MOUSEMOVE, kAtA, 0}}, {M::MT_MOUSEMOVE}, {}},
        // A drag keeps to the viewport of its press wherever the pointer goes.
        {"drag off A",
         {{S::COMMAND_AT, 4, kAtA, 0},
          {S::MESSAGE, M::MT_MOUSELBUTTONDOWN, kAtA, 1},
          {S::MESSAGE, M::MT_MOUSEMOVE, kNowhere, 1}},
         {M::MT_MOUSELBUTTONDOWN, M::MT_MOUSEMOVE},
         {}},
        {"released off A",
         {{S::MESSAGE, M::MT_MOUSELBUTTONUP, kNowhere, 1}, {S::COMMAND, 5, {}, 0}},
         {M::MT_MOUSELBUTTONUP},
         {}},
        {"then moved", {{S::MESSAGE, M::MT_MOUSEMOVE, kNowhere, 0}}, {M::MT_MOUSELEAVE}, {}},
        // Focus lost: the window broadcasts the leave itself and the delivery forgets A.
        {"over A", {{S::MESSAGE, M::MT_MOUSEMOVE, kAtA, 0}}, {M::MT_MOUSEMOVE}, {}},
        {"focus lost", {{S::COMMAND, 6, {}, 0}}, {}, {}},
        {"back, nowhere", {{S::MESSAGE, M::MT_MOUSEMOVE, kNowhere, 0}}, {}, {}},
    };
    WinWorld world;
    world.Add(1, 0, 0, 100, 100);
    world.Add(2, 200, 0, 300, 100);
    AIO_Viewport delivery(AIO_Viewport::MODE_QUEUED);
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.what);
        // The world lives through all frames, so the records of the last one have to go before
        // this one is compared.
        world.Recorder(0).m_Messages.clear();
        world.Recorder(1).m_Messages.clear();
        for (const S& s : f.steps)
        {
            if (s.kind == S::MESSAGE)
                delivery.Viewport_QueueMessage(OS_InputMessage(s.point, M::MESSAGE_TYPE(s.code)), s.target);
            else if (s.kind == S::COMMAND)
                delivery.Viewport_QueueCommand(s.code, s.target);
            else
                delivery.Viewport_QueueCommandAt(s.code, s.point);
        }
        delivery.Viewport_Update(1, 0);
        EXPECT_EQ(f.receivedA, world.Recorder(0).Types());
        EXPECT_EQ(f.receivedB, world.Recorder(1).Types());
        for (const OS_InputMessage& m : world.Recorder(0).m_Messages)
            if (m.m_Type == M::MT_MOUSELEAVE)
            {
                // The leave carries -1 and not the position of the move that caused it, which was
                // 500.
                EXPECT_EQ(m.m_Position.x, -1.0f);
            }
    }
}
