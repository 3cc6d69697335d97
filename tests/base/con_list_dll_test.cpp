#include "base/con_list_dll.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

struct Item
{
    explicit Item(char n) : name(n), node(this) {}
    char name;
    CON_ListDLL<Item>::Node node;
};

struct Counted : CON_ListDLL<Item>::Node
{
    explicit Counted(std::string* log, char n) : CON_ListDLL<Item>::Node(nullptr), log(log), name(n) {}
    void NodeBase_Release() override { log->push_back(name); }
    std::string* log;
    char name;
};

std::string Names(CON_ListDLL<Item>& list)
{
    std::string s;
    CON_ListDLL<Item>::Iterator it;
    for (Item* p = it.Iterator_First(list); p; p = it.Iterator_Next()) s += p->name;
    return s;
}

struct ListFixture : ::testing::Test
{
    Item a{'a'}, b{'b'}, c{'c'}, d{'d'}, e{'e'};
    CON_ListDLL<Item> list;
    void SetUp() override
    {
        for (Item* p : {&a, &b, &c, &d, &e}) list.ListDLL_AppendNode(&p->node);
    }
};

TEST_F(ListFixture, AppendMovesWithinAndBetweenLists)
{
    list.ListDLL_AppendNode(&e.node);
    EXPECT_EQ(list.ListDLL_GetCount(), 5);
    list.ListDLL_AppendNode(&b.node);
    EXPECT_EQ(Names(list), "acdeb");
    EXPECT_EQ(list.ListDLL_GetCount(), 5);

    CON_ListDLL<Item> other;
    other.ListDLL_AppendNode(&a.node);
    EXPECT_EQ(Names(list), "cdeb");
    EXPECT_EQ(Names(other), "a");
    EXPECT_EQ(list.ListDLL_GetCount(), 4);
    EXPECT_EQ(other.ListDLL_GetCount(), 1);
}

TEST_F(ListFixture, RemoveReleasesEvenForeignNodes)
{
    std::string log;
    Counted foreign(&log, 'x');
    CON_ListDLL<Item> other;
    other.ListDLL_AppendNode(&foreign);
    EXPECT_EQ(list.ListBase_Remove(nullptr), 0);
    EXPECT_EQ(list.ListBase_Remove(&foreign), 1);
    EXPECT_EQ(log, "x");
    EXPECT_EQ(other.ListDLL_GetCount(), 1);
    EXPECT_EQ(list.ListDLL_GetCount(), 5);
    other.ListBase_Unlink(&foreign);
}

TEST_F(ListFixture, RemovalDuringForwardIteration)
{
    struct Case
    {
        const char* name;
        char at;    // item on which the loop removes
        int offset; // 0: the current item, 1: the one after it
        const char* seen;
        const char* left;
    };
    const Case cases[] = {
        {"current", 'b', 0, "abcde", "acde"},
        {"next", 'b', 1, "abde", "abde"},
        {"next is last", 'd', 1, "abcd", "abcd"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        TearDown();
        CON_ListDLL<Item> fresh;
        for (Item* p : {&a, &b, &c, &d, &e}) fresh.ListDLL_AppendNode(&p->node);
        std::string seen;
        CON_ListDLL<Item>::Iterator it;
        for (Item* p = it.Iterator_First(fresh); p; p = it.Iterator_Next())
        {
            seen += p->name;
            if (p->name != k.at) continue;
            CON_ListDLL<Item>::Node* victim = k.offset == 0 ? &p->node : p->node.Node_GetNext();
            fresh.ListBase_Remove(victim);
            if (std::string(k.name) == "next is last")
            {
                EXPECT_EQ(it.Iterator_GetState(), 2);
                EXPECT_EQ(it.Iterator_GetItem(), nullptr);
            }
        }
        EXPECT_EQ(seen, k.seen);
        EXPECT_EQ(Names(fresh), k.left);
    }
}

TEST_F(ListFixture, ManyIteratorsAllSurviveRemovals)
{
    // Five iterators stand on a, b, c, d and e; removing every "next" node must keep them all valid.
    CON_ListDLL<Item>::Iterator its[5];
    for (int i = 0; i < 5; ++i)
    {
        its[i].Iterator_First(list);
        for (int k = 0; k < i; ++k) its[i].Iterator_Next();
    }
    EXPECT_EQ(list.ListBase_GetIteratorCount(), 5);
    list.ListBase_Remove(&b.node);
    list.ListBase_Remove(&d.node);
    std::string walked;
    for (auto& it : its)
    {
        std::string s;
        for (Item* p = it.Iterator_GetItem(); p; p = it.Iterator_Next()) s += p->name;
        walked += s + "|";
    }
    EXPECT_EQ(walked, "ace|bce|ce|de|e|");
    EXPECT_EQ(list.ListBase_GetIteratorCount(), 0);
}

TEST(ListDLL, BackwardIterationIndexes)
{
    Item a('a'), b('b'), c('c');
    CON_ListDLL<Item> list;
    for (Item* p : {&a, &b, &c}) list.ListDLL_AppendNode(&p->node);
    std::string s;
    std::vector<int> idx;
    CON_ListDLL<Item>::Iterator it;
    for (Item* p = it.Iterator_Last(list); p; p = it.Iterator_Next())
    {
        s += p->name;
        idx.push_back(it.Iterator_GetIndex());
    }
    EXPECT_EQ(s, "cba");
    EXPECT_EQ(idx, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(it.Iterator_GetIndex(), -1);
}

TEST(ListDLL, DestroyReleasesLastToFirstAndFreesNodes)
{
    std::string log;
    Counted x(&log, 'x'), y(&log, 'y'), z(&log, 'z');
    {
        CON_ListDLL<Item> list;
        for (Counted* p : {&x, &y, &z}) list.ListDLL_AppendNode(p);
    }
    EXPECT_EQ(log, "zyx");
    EXPECT_EQ(x.Node_GetList(), nullptr);
    EXPECT_EQ(z.Node_GetPrevious(), nullptr);
}

TEST(ListDLL, NodeDestroyedWhileLinkedLeavesListConsistent)
{
    Item a('a'), c('c');
    CON_ListDLL<Item> list;
    list.ListDLL_AppendNode(&a.node);
    {
        Item b('b');
        list.ListDLL_AppendNode(&b.node);
        list.ListDLL_AppendNode(&c.node);
    }
    EXPECT_EQ(list.ListDLL_GetCount(), 2);
    EXPECT_EQ(Names(list), "ac");
}

TEST(ListDLL, IteratorOutlivingItsListIsDetached)
{
    Item a('a');
    CON_ListDLL<Item>::Iterator it;
    {
        CON_ListDLL<Item> list;
        list.ListDLL_AppendNode(&a.node);
        Item b('b');
        list.ListDLL_AppendNode(&b.node);
        it.Iterator_First(list);
        EXPECT_EQ(it.IteratorBase_GetList(), &list);
        list.ListBase_Unlink(&b.node);
    }
    EXPECT_EQ(it.IteratorBase_GetList(), nullptr);
}

TEST(ListDLL, EmptyListEndsAtOnce)
{
    CON_ListDLL<Item> list;
    CON_ListDLL<Item>::Iterator it;
    EXPECT_EQ(it.Iterator_First(list), nullptr);
    EXPECT_EQ(it.Iterator_GetState(), 2);
    EXPECT_EQ(list.ListBase_GetIteratorCount(), 0);
}

} // namespace

TEST_F(ListFixture, InsertBeforeMovesTheNodeInFrontOfAnother)
{
    list.ListDLL_InsertBefore(&e.node, &a.node); // to the head
    EXPECT_EQ(Names(list), "eabcd");
    list.ListDLL_InsertBefore(&a.node, &d.node); // within the list
    EXPECT_EQ(Names(list), "ebcad");
    CON_ListDLL<Item> other;
    Item f{'f'};
    other.ListDLL_AppendNode(&f.node);
    list.ListDLL_InsertBefore(&f.node, nullptr); // no target: at the tail, out of the other list
    EXPECT_EQ(Names(list), "ebcadf");
    EXPECT_EQ(other.ListDLL_GetCount(), 0);
    EXPECT_EQ(list.ListDLL_GetCount(), 6);
    EXPECT_EQ(list.ListDLL_InsertBefore(&b.node, &b.node), 0);
    EXPECT_EQ(list.ListDLL_GetLast(), &f.node);
    EXPECT_EQ(list.ListDLL_GetFirst(), &e.node);
    list.ListBase_Unlink(&f.node);
}

// A whole list appended keeps its order behind the nodes there and leaves its source empty; the
// nodes then belong to the new list. A walk on either list sees what appending node by node shows.
TEST_F(ListFixture, AppendAllMovesEveryNodeInOrder)
{
    Item f{'f'}, g{'g'};
    CON_ListDLL<Item> other;
    other.ListDLL_AppendNode(&f.node);
    other.ListDLL_AppendNode(&g.node);
    list.ListDLL_AppendAll(other);
    EXPECT_EQ(Names(list), "abcdefg");
    EXPECT_EQ(list.ListDLL_GetCount(), 7);
    EXPECT_EQ(list.ListDLL_GetLast(), &g.node);
    EXPECT_EQ(other.ListDLL_GetCount(), 0);
    EXPECT_EQ(other.ListDLL_GetFirst(), nullptr);
    EXPECT_EQ(other.ListDLL_GetLast(), nullptr);
    EXPECT_EQ(f.node.Node_GetList(), &list);
    EXPECT_EQ(f.node.Node_GetPrevious(), &e.node);
    list.ListBase_Unlink(&f.node);
    EXPECT_EQ(Names(list), "abcdeg");

    CON_ListDLL<Item> empty;
    empty.ListDLL_AppendAll(other);
    empty.ListDLL_AppendAll(empty);
    EXPECT_EQ(empty.ListDLL_GetCount(), 0);
    empty.ListDLL_AppendAll(list);
    EXPECT_EQ(Names(empty), "abcdeg");
    EXPECT_EQ(empty.ListDLL_GetFirst()->Node_GetPrevious(), nullptr);
    EXPECT_EQ(list.ListDLL_GetCount(), 0);
    EXPECT_EQ(g.node.Node_GetList(), &empty);

    // A walk of the source or of the target, at its second node when the lists are joined.
    for (const bool walkSource : {true, false})
    {
        SCOPED_TRACE(walkSource);
        std::string seen[2];
        for (const bool whole : {true, false})
        {
            Item p{'p'}, q{'q'}, r{'r'}, x{'x'}, y{'y'};
            CON_ListDLL<Item> from, to;
            for (Item* i : {&p, &q, &r}) from.ListDLL_AppendNode(&i->node);
            for (Item* i : {&x, &y}) to.ListDLL_AppendNode(&i->node);
            std::string& out = seen[whole ? 0 : 1];
            CON_ListDLL<Item>::Iterator it;
            int step = 0;
            for (Item* i = it.Iterator_First(walkSource ? from : to); i; i = it.Iterator_Next())
            {
                out += i->name;
                if (++step != 2) continue;
                if (whole)
                    to.ListDLL_AppendAll(from);
                else
                    while (CON_ListDLL<Item>::Node* n = from.ListDLL_GetFirst()) to.ListDLL_AppendNode(n);
            }
            out += "|" + Names(to) + "|" + std::to_string(from.ListDLL_GetCount());
        }
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_NE(seen[0].find("|xypqr|0"), std::string::npos);
    }
}

namespace
{
// A list of a to e that keeps a mirror, or a plain one: both must walk alike.
struct MirrorFixture : ::testing::Test
{
    Item a{'a'}, b{'b'}, c{'c'}, d{'d'}, e{'e'}, f{'f'}, x{'x'};
    std::string Walk(CON_ListDLL<Item>& list, char at, void (*change)(MirrorFixture&, CON_ListDLL<Item>&, Item*))
    {
        std::string seen;
        CON_ListDLL<Item>::Iterator it;
        for (Item* p = it.Iterator_First(list); p; p = it.Iterator_Next())
        {
            seen += p->name;
            EXPECT_EQ(it.Iterator_GetCurrent()->Node_GetItem(), p);
            if (p->name == at) change(*this, list, p);
        }
        return seen;
    }
};

TEST_F(MirrorFixture, ChangesDuringAForwardWalk)
{
    using Change = void (*)(MirrorFixture&, CON_ListDLL<Item>&, Item*);
    struct Case
    {
        const char* name;
        char at;
        Change change;
        const char* seen;
        const char* left;
    };
    const Case cases[] = {
        {"remove current", 'b', [](MirrorFixture&, CON_ListDLL<Item>& l, Item* p) { l.ListBase_Remove(&p->node); },
         "abcde", "acde"},
        {"remove next", 'b', [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListBase_Remove(&m.c.node); },
         "abde", "abde"},
        {"remove last", 'b', [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListBase_Remove(&m.e.node); },
         "abcd", "abcd"},
        {"remove one seen", 'c', [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListBase_Remove(&m.a.node); },
         "abcde", "bcde"},
        {"append", 'b', [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_AppendNode(&m.f.node); },
         "abcdef", "abcdef"},
        {"append at the last", 'e', [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_AppendNode(&m.f.node); },
         "abcde", "abcdef"},
        {"insert before next", 'b',
         [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_InsertBefore(&m.f.node, &m.c.node); }, "abcde",
         "abfcde"},
        {"insert further on", 'b',
         [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_InsertBefore(&m.f.node, &m.d.node); }, "abcfde",
         "abcfde"},
        {"insert at the head", 'b',
         [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_InsertBefore(&m.f.node, &m.a.node); }, "abcde",
         "fabcde"},
        {"move one seen to the tail", 'b',
         [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_AppendNode(&m.a.node); }, "abcdea", "bcdea"},
        {"move current to the tail", 'b', [](MirrorFixture&, CON_ListDLL<Item>& l, Item* p) { l.ListDLL_AppendNode(&p->node); },
         "abcdeb", "acdeb"},
        {"move next to the tail", 'b', [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_AppendNode(&m.c.node); },
         "abdec", "abdec"},
        {"move one ahead to the front", 'b',
         [](MirrorFixture& m, CON_ListDLL<Item>& l, Item*) { l.ListDLL_InsertBefore(&m.d.node, &m.a.node); }, "abce",
         "dabce"},
        {"new item in a node ahead", 'b', [](MirrorFixture& m, CON_ListDLL<Item>&, Item*) { m.d.node.Node_SetItem(&m.x); },
         "abcxe", "abcxe"},
        {"next taken by another list", 'b',
         [](MirrorFixture& m, CON_ListDLL<Item>&, Item*)
         {
             static CON_ListDLL<Item> other;
             other.ListDLL_AppendNode(&m.c.node);
             other.ListBase_Unlink(&m.c.node);
         },
         "abde", "abde"},
    };
    for (const bool mirrored : {false, true})
        for (const Case& k : cases)
        {
            SCOPED_TRACE(std::string(k.name) + (mirrored ? " (mirrored)" : " (plain)"));
            for (Item* p : {&a, &b, &c, &d, &e, &f, &x}) p->node.Node_SetItem(p);
            CON_ListDLL<Item> list;
            if (mirrored) list.ListDLL_KeepMirror();
            for (Item* p : {&a, &b, &c, &d, &e}) list.ListDLL_AppendNode(&p->node);
            // A first walk, so that the mirror is in use when the second one starts.
            EXPECT_EQ(Names(list), "abcde");
            EXPECT_EQ(Walk(list, k.at, k.change), k.seen);
            EXPECT_EQ(Names(list), k.left);
            EXPECT_EQ(Names(list), k.left);
            list.ListDLL_KeepMirror();
            EXPECT_EQ(Names(list), k.left);
            for (Item* p : {&a, &b, &c, &d, &e, &f}) list.ListBase_Unlink(&p->node);
        }
}

TEST_F(MirrorFixture, ChangesBetweenWalksAreSeen)
{
    CON_ListDLL<Item> list;
    list.ListDLL_KeepMirror();
    EXPECT_EQ(Names(list), "");
    for (Item* p : {&a, &b, &c}) list.ListDLL_AppendNode(&p->node);
    EXPECT_EQ(Names(list), "abc");
    list.ListDLL_AppendNode(&d.node); // at the tail
    EXPECT_EQ(Names(list), "abcd");
    list.ListBase_Unlink(&d.node); // the last
    EXPECT_EQ(Names(list), "abc");
    list.ListBase_Unlink(&a.node); // the first
    EXPECT_EQ(Names(list), "bc");
    list.ListDLL_InsertBefore(&a.node, &c.node);
    list.ListDLL_AppendNode(&e.node);
    EXPECT_EQ(Names(list), "bace");
    {
        Item g('g');
        list.ListDLL_InsertBefore(&g.node, &b.node);
        EXPECT_EQ(Names(list), "gbace");
    } // g's node leaves as it dies
    EXPECT_EQ(Names(list), "bace");
    b.node.Node_SetItem(&x);
    EXPECT_EQ(Names(list), "xace");
    b.node.Node_SetItem(&b);
    // Enough appends to outgrow any first capacity, each walked.
    std::vector<std::unique_ptr<Item>> many;
    std::string expected = "bace";
    for (int i = 0; i < 40; ++i)
    {
        many.push_back(std::make_unique<Item>(char('A' + i % 26)));
        list.ListDLL_AppendNode(&many.back()->node);
        expected += many.back()->name;
        EXPECT_EQ(Names(list), expected);
    }
    while (list.ListDLL_GetCount()) list.ListBase_Unlink(list.ListDLL_GetLast());
    EXPECT_EQ(Names(list), "");
}

TEST_F(MirrorFixture, NestedWalksAndTheIteratorCount)
{
    CON_ListDLL<Item> list;
    list.ListDLL_KeepMirror();
    list.ListDLL_KeepMirror();
    for (Item* p : {&a, &b, &c, &d, &e}) list.ListDLL_AppendNode(&p->node);
    EXPECT_EQ(list.ListBase_GetIteratorCount(), 0);
    std::string seen;
    CON_ListDLL<Item>::Iterator outer;
    for (Item* p = outer.Iterator_First(list); p; p = outer.Iterator_Next())
    {
        seen += p->name;
        seen += '(';
        CON_ListDLL<Item>::Iterator inner;
        for (Item* q = inner.Iterator_First(list); q; q = inner.Iterator_Next())
        {
            seen += q->name;
            EXPECT_EQ(list.ListBase_GetIteratorCount(), 2);
            // The inner walk takes out the node after the outer walk's current one.
            if (p == &b && q == &c) list.ListBase_Unlink(&d.node);
        }
        seen += ')';
    }
    EXPECT_EQ(seen, "a(abcde)b(abce)c(abce)e(abce)");
    EXPECT_EQ(list.ListBase_GetIteratorCount(), 0);
    for (Item* p : {&a, &b, &c, &e}) list.ListBase_Unlink(&p->node);
}

TEST_F(MirrorFixture, ListDyingUnderAWalk)
{
    // The walk stands on the first node, then at the last, when the list with its mirror dies.
    for (const int steps : {0, 2})
    {
        CON_ListDLL<Item>::Iterator it;
        {
            CON_ListDLL<Item> list;
            list.ListDLL_KeepMirror();
            for (Item* p : {&a, &b, &c}) list.ListDLL_AppendNode(&p->node);
            EXPECT_EQ(Names(list), "abc");
            it.Iterator_First(list);
            for (int i = 0; i < steps; ++i) it.Iterator_Next();
        }
        EXPECT_EQ(it.IteratorBase_GetList(), nullptr);
        EXPECT_EQ(it.Iterator_Next(), nullptr);
        EXPECT_EQ(it.Iterator_GetState(), 2);
    }
}
} // namespace
