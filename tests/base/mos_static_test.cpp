#include "base/mem_allocator.h"
#include "base/mos_static.h"
#include "base/mos_zero_float.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

bool InStatics(MOS_Static::NodeBase* node)
{
    CON_ListDLL<MOS_Static::NodeBase>::Iterator it;
    for (MOS_Static::NodeBase* p = it.Iterator_First(MOS_Static::Static_GetNodeList()); p;
         p = it.Iterator_Next())
        if (p == node) return true;
    return false;
}

int IndexInStatics(MOS_Static::NodeBase* node)
{
    CON_ListDLL<MOS_Static::NodeBase>::Iterator it;
    for (MOS_Static::NodeBase* p = it.Iterator_First(MOS_Static::Static_GetNodeList()); p;
         p = it.Iterator_Next())
        if (p == node) return it.Iterator_GetIndex();
    return -1;
}

std::atomic<int> g_built{0};
volatile int sink = 0;

struct Slow
{
    Slow()
    {
        g_built.fetch_add(1);
        // Widen the window in which a second thread could also decide to build.
        for (int i = 0; i < 200000; ++i) sink = sink + 1;
    }
    int value = 7;
};

MOS_Static::Node<Slow, 1>& SlowNode()
{
    static MOS_Static::Node<Slow, 1> s_node;
    return s_node;
}

TEST(Statics, RacingFirstCallsBuildOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        SlowNode().Node_DestroyInstance();
        g_built = 0;
        std::atomic<int> go{0};
        Slow* got[2] = {};
        std::thread t1(
            [&]
            {
                while (!go)
                {
                }
                got[0] = SlowNode().Node_GetInstance();
            });
        std::thread t2(
            [&]
            {
                while (!go)
                {
                }
                got[1] = SlowNode().Node_GetInstance();
            });
        go = 1;
        t1.join();
        t2.join();
        ASSERT_EQ(g_built.load(), 1);
        ASSERT_EQ(got[0], got[1]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(got[0]) % 16, 0u);
    }
}

struct Inner
{
    int v = 3;
};
MOS_Static::Node<Inner, 1>& InnerNode()
{
    static MOS_Static::Node<Inner, 1> s_node;
    return s_node;
}
struct Outer
{
    Outer() : inner(InnerNode().Node_GetInstance()) {}
    Inner* inner;
};

TEST(Statics, NestedBuildRegistersInnerFirst)
{
    static MOS_Static::Node<Outer, 1> s_outer;
    Outer* o = s_outer.Node_GetInstance();
    EXPECT_EQ(o->inner->v, 3);
    EXPECT_LT(IndexInStatics(&InnerNode()), IndexInStatics(&s_outer));
}

TEST(Statics, DestroyUnregistersAndNextGetBuildsAgain)
{
    static MOS_Static::Node<int, 5> s_five;
    s_five.Node_DestroyInstance();
    int* first = s_five.Node_GetInstance(
        [](int* p)
        {
            for (int i = 0; i < 5; ++i) new (p + i) int(i * 10);
        });
    EXPECT_EQ(first[4], 40);
    EXPECT_TRUE(InStatics(&s_five));
    s_five.Node_DestroyInstance();
    EXPECT_FALSE(InStatics(&s_five));
    EXPECT_EQ(s_five.Node_PeekInstance(), nullptr);
    EXPECT_EQ(s_five.Node_GetInstance(), first);
    EXPECT_TRUE(InStatics(&s_five));
}

TEST(Statics, InvalidIndex)
{
    EXPECT_EQ(MOS_GetInvalidIndex(), 0xFFFFFFFFu);
    // One shared zero: every call gives the same object.
    EXPECT_EQ(MOS_GetZeroFloat(), 0.0f);
    EXPECT_EQ(&MOS_GetZeroFloat(), &MOS_GetZeroFloat());
}

TEST(Allocator, NullFieldsAndDelete)
{
    int* field = nullptr;
    MEM_Allocator::Allocator_FreeAndClear(&field);
    EXPECT_EQ(MEM_Allocator::Allocator_Delete<int>(nullptr), 0);

    field = static_cast<int*>(MEM_Allocator::Allocator_Alloc(64));
    MEM_Allocator::Allocator_FreeAndClear(&field);
    EXPECT_EQ(field, nullptr);

    struct Obj
    {
        int* flag;
        ~Obj() { *flag = 1; }
    };
    int destroyed = 0;
    Obj* o = new (MEM_Allocator::Allocator_Alloc(sizeof(Obj))) Obj{&destroyed};
    EXPECT_EQ(MEM_Allocator::Allocator_Delete(o), 1);
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    o = new (MEM_Allocator::Allocator_Alloc(sizeof(Obj))) Obj{&destroyed};
    MEM_Allocator::Allocator_DeleteAndClear(&o);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(destroyed, 1);
}

struct First
{
    virtual ~First() = default;
    int a = 1;
};
struct Second
{
    virtual ~Second() = default;
    int b = 2;
};
struct Both : First, Second
{
    ~Both() override { *destroyed = 1; }
    int* destroyed = nullptr;
};

TEST(Allocator, DeleteThroughASecondBaseFreesTheWholeBlock)
{
    int destroyed = 0;
    Both* both = new (MEM_Allocator::Allocator_Alloc(sizeof(Both))) Both;
    both->destroyed = &destroyed;
    Second* second = both;
    ASSERT_NE(static_cast<void*>(second), static_cast<void*>(both));
    EXPECT_EQ(MEM_Allocator::Allocator_Delete(second), 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(Allocator, GetInstanceIsAStatic)
{
    EXPECT_EQ(MEM_Allocator::GetInstance(), MEM_Allocator::GetInstance());
    EXPECT_NE(MEM_Allocator::Allocator_GetLock(), nullptr);
}

} // namespace
