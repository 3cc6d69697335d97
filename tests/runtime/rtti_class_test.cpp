/*
 * Tests the runtime class records: which log levels their switches let through, how log lines
 * look, and how parents, indices and live instances are kept. The filter tests put a SwitchTable
 * in place first and then build a fresh Hierarchy, because a record keeps the switches it has once
 * read. The record tests use classes declared with the macros, whose records are made at the first
 * lookup and shared from then on. Lookups are also raced from many threads and repeated during
 * exit. Tests that end the process or fill the class table run as death tests.
 */
#include "runtime/rtti_class.h"
#include "runtime/rtti_instance_count.h"
#include "runtime/rtti_node.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

namespace
{
// Stands for a record in the table rows, which are written before any Hierarchy exists.
enum Who
{
    NONE,
    ROOT, // T_Root, derived from RTTI_Node
    C,    // T_C : T_Root
    D,    // T_D : T_C
    E,    // T_E : T_D
    F,    // T_F : T_Root (a sibling of T_C)
};

// A fresh hierarchy of records per case, so that each reads its switches anew.
struct Hierarchy
{
    // Parents come first, since each record is given a pointer to its parent's.
    Hierarchy()
    {
        RTTI_Class* node = RTTI_Node::GetStaticClass();
        root = std::make_unique<RTTI_Class>("T_Root", 8, node);
        c = std::make_unique<RTTI_Class>("T_C", 8, root.get());
        d = std::make_unique<RTTI_Class>("T_D", 8, c.get());
        e = std::make_unique<RTTI_Class>("T_E", 8, d.get());
        f = std::make_unique<RTTI_Class>("T_F", 8, root.get());
    }
    RTTI_Class* Get(Who who) const
    {
        switch (who)
        {
        case ROOT:
            return root.get();
        case C:
            return c.get();
        case D:
            return d.get();
        case E:
            return e.get();
        case F:
            return f.get();
        // NONE becomes a null record: the call is made without an object.
        default:
            return nullptr;
        }
    }
    // Members are destroyed in reverse order, so each child record goes before its parent.
    std::unique_ptr<RTTI_Class> root, c, d, e, f;
};

struct FilterCase
{
    std::map<std::string, std::string> switches;
    // The class whose method logs; object below is the class of the object that the method runs
    // on.
    Who method;
    int32_t level;
    Who object;
    int expected;
};

TEST(RttiClassLog, FilterTable)
{
    const std::map<std::string, std::string> defaults = {{"-T_Root", "wd,ed,id,nd"}};
    // A token is a level letter and an optional scope: none for the class's own methods, d for
    // derived classes, b for base-class methods on its objects, x for off. So "d" is DEBUG for the
    // class itself and "dd" DEBUG for the classes below. With "db" on T_C, a T_Root method logs on
    // a T_E, which derives from T_C, but not on a T_F, which doesn't. With "wd" on T_Root and "wx"
    // on T_C, T_C is silent while T_D still gets WARN from T_Root.
    const FilterCase cases[] = {
        // The default: WARN, ERROR, INFO and DUMP for derived classes only.
        {defaults, C, RTTI_Class::LOG_WARN, NONE, 1},
        {defaults, E, RTTI_Class::LOG_INFO, NONE, 1},
        {defaults, C, RTTI_Class::LOG_DEBUG, NONE, 0},
        {defaults, C, RTTI_Class::LOG_TIME, NONE, 0},
        {defaults, ROOT, RTTI_Class::LOG_WARN, NONE, 0},
        // "x": off for the class's own methods, derived classes keep the inherited level.
        {{{"-T_Root", "wd"}, {"-T_C", "wx"}}, C, RTTI_Class::LOG_WARN, NONE, 0},
        {{{"-T_Root", "wd"}, {"-T_C", "wx"}}, D, RTTI_Class::LOG_WARN, NONE, 1},
        // Own levels: not inherited without "d".
        {{{"-T_D", "t,d"}}, D, RTTI_Class::LOG_TIME, NONE, 1},
        {{{"-T_D", "t,d"}}, D, RTTI_Class::LOG_DEBUG, NONE, 1},
        {{{"-T_D", "t,d"}}, E, RTTI_Class::LOG_DEBUG, NONE, 0},
        {{{"-T_D", "t,d"}}, C, RTTI_Class::LOG_DEBUG, NONE, 0},
        // "d": every derived class, not the class itself.
        {{{"-T_C", "dd"}}, C, RTTI_Class::LOG_DEBUG, NONE, 0},
        {{{"-T_C", "dd"}}, D, RTTI_Class::LOG_DEBUG, NONE, 1},
        {{{"-T_C", "dd"}}, E, RTTI_Class::LOG_DEBUG, NONE, 1},
        {{{"-T_C", "dd"}}, F, RTTI_Class::LOG_DEBUG, NONE, 0},
        // "b": base-class methods running on objects of the class or below.
        {{{"-T_C", "db"}}, ROOT, RTTI_Class::LOG_DEBUG, C, 1},
        {{{"-T_C", "db"}}, ROOT, RTTI_Class::LOG_DEBUG, E, 1},
        {{{"-T_C", "db"}}, ROOT, RTTI_Class::LOG_DEBUG, F, 0},
        {{{"-T_C", "db"}}, ROOT, RTTI_Class::LOG_DEBUG, NONE, 0},
        {{{"-T_C", "db"}}, C, RTTI_Class::LOG_DEBUG, C, 0},
        // Token forms: case folded, long tokens keep the plain level, unknown letters ignored.
        {{{"-T_C", "W"}}, C, RTTI_Class::LOG_WARN, NONE, 1},
        {{{"-T_C", "wdx"}}, C, RTTI_Class::LOG_WARN, NONE, 1},
        {{{"-T_C", "wdx"}}, D, RTTI_Class::LOG_WARN, NONE, 0},
        {{{"-T_C", "q,wz"}}, C, RTTI_Class::LOG_WARN, NONE, 1},
        {{{"-T_C", "q,wz"}}, C, RTTI_Class::LOG_INFO, NONE, 0},
        {{{"-T_C", "ND"}}, E, RTTI_Class::LOG_DUMP, NONE, 1},
        // Reading stops at the first empty token.
        {{{"-T_C", "w,,e"}}, C, RTTI_Class::LOG_WARN, NONE, 1},
        {{{"-T_C", "w,,e"}}, C, RTTI_Class::LOG_ERROR, NONE, 0},
        // A switch without a value clears nothing and sets nothing; ancestors' "d" still count.
        {{{"-T_Root", "ed"}, {"-T_C", ""}}, C, RTTI_Class::LOG_ERROR, NONE, 1},
        // Levels outside 0 to 5.
        {defaults, C, 6, NONE, 0},
        {defaults, C, -1, NONE, 0},
    };
    int row = 0;
    for (const FilterCase& tc : cases)
    {
        // The rows have no names; a failure is found by its number, counted from 0.
        SCOPED_TRACE(row++);
        // The table must be in place before the first question to a record, and the records are
        // new for each row. Shared ones would answer with the switches of an earlier row.
        SwitchTable table;
        table.m_Values = tc.switches;
        Hierarchy h;
        EXPECT_EQ(tc.expected, h.Get(tc.method)->Class_IsLogEnabled(tc.level, h.Get(tc.object)));
    }
}

TEST(RttiClassLog, SwitchIsReadOnce)
{
    SwitchTable table;
    table.m_Values = {{"-T_C", "w"}};
    Hierarchy h;
    EXPECT_TRUE(h.c->Class_IsLogEnabled(RTTI_Class::LOG_WARN, nullptr));
    // Comes too late: WARN stays on and ERROR off, as the first question has fixed the answer.
    table.m_Values = {{"-T_C", "e"}};
    EXPECT_TRUE(h.c->Class_IsLogEnabled(RTTI_Class::LOG_WARN, nullptr));
    EXPECT_FALSE(h.c->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, nullptr));
}

double FixedClock()
{
    // The fourth decimal shows that the line carries three: 12.345.
    return 12.3454;
}

TEST(RttiClassLog, LineFormat)
{
    LogCapture log;
    // The clock is global. It is put back below, or later tests would log the fixed time.
    OS_LogClock previous = OS_SetLogClock(&FixedClock);
    RTTI_Class* cls = RTTI_Node::GetStaticClass();
    // No switches are set here: Class_Log writes at any level from 0 to 5 without asking them.
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_INFO, "DAB_Node::Node_ChildAttach", u"child added"));
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_WARN, "DAB_Node::Node_ChildAttach", u"no name"));
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_ERROR, "A::B", u"x"));
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_DEBUG, "A::B", u"y"));
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_TIME, "A::B", u"tick"));
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_DUMP, "A::B", u"raw dump"));
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_ERROR, "A::B", u""));
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_INFO, "A::B", u"\u00fcber \U0001F600"));
    // Level 6 does not exist, so the result is 0 and no line is added.
    EXPECT_EQ(0, cls->Class_Log(6, "A::B", u"never"));
    MOS_StringT<24, 1> name("x.des");
    EXPECT_EQ(1, cls->Class_Log(RTTI_Class::LOG_ERROR, "A::B", "cannot read " + name + u" now"));
    OS_SetLogClock(previous);

    // The dump line carries its text alone, and an empty text gives an empty line without mark or
    // place. The emoji is a surrogate pair in UTF-16 and must come out as one character of four
    // UTF-8 bytes. The literal is split after \xBC because the b and e of "ber" would be read as
    // more hex digits.
    const std::vector<std::string> expected = {
        "[INFO]  DAB_Node::Node_ChildAttach() - child added",
        "[WARN]  DAB_Node::Node_ChildAttach() - no name",
        "[ERROR] A::B() - x",
        "[DEBUG] A::B() - y",
        "[TIME]  12.345 A::B() - tick",
        "raw dump",
        "",
        "[INFO]  A::B() - \xC3\xBC"
        "ber \xF0\x9F\x98\x80",
        "[ERROR] A::B() - cannot read x.des now",
    };
    EXPECT_EQ(expected, log.m_Lines);
}

TEST(RttiClassLog, NothingWrittenWhileTheLogIsInactive)
{
    LogCapture log;
    log.m_Active = 0;
    // The result is 1 although nothing is written: it does not tell whether a line reached the
    // log.
    EXPECT_EQ(1, RTTI_Node::GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "A::B", u"x"));
    EXPECT_TRUE(log.m_Lines.empty());
}

// The guarded forms write exactly what Class_Log writes, and only when the switches let the level through.
TEST(RttiClassLog, GuardedLinesFollowTheSwitches)
{
    SwitchTable table;
    // T_C lets its own warnings through. T_D lets through errors of base-class methods that run on
    // its objects.
    table.m_Values = {{"-T_C", "w"}, {"-T_D", "eb"}};
    Hierarchy h;
    LogCapture log;
    EXPECT_EQ(1, h.c->Class_Warn("T_C::Load", u"no name"));
    EXPECT_EQ(1, h.c->Class_Warn("T_C::Load", "8-bit text"));
    EXPECT_EQ(0, h.c->Class_Error("T_C::Load", u"error is off"));
    EXPECT_EQ(0, h.c->Class_LogIfEnabled(RTTI_Class::LOG_INFO, "T_C::Load", "info is off"));
    MOS_StringT<24, 1> name("x.des");
    EXPECT_EQ(1, h.c->Class_LogIfEnabled(RTTI_Class::LOG_WARN, "T_C::Load", "cannot read " + name));
    // The base class's method on an object of T_D: T_D's "b" switch counts only with the object's class.
    EXPECT_EQ(0, h.root->Class_Error("T_Root::Load", u"no object class"));
    // T_Root has no switch of its own. The line passes only because the object's record, T_D, is
    // given and has "eb".
    EXPECT_EQ(1, h.root->Class_Error("T_Root::Load", u"on a T_D", h.d.get()));
    // Calls that returned 0 have left no line.
    const std::vector<std::string> expected = {
        "[WARN]  T_C::Load() - no name",
        "[WARN]  T_C::Load() - 8-bit text",
        "[WARN]  T_C::Load() - cannot read x.des",
        "[ERROR] T_Root::Load() - on a T_D",
    };
    EXPECT_EQ(expected, log.m_Lines);
}

TEST(RttiClassLog, LevelMarksAreEightUnitsWide)
{
    const MOS_StringT<24, 1>* marks = RTTI_Class::GetStaticLevelMarks();
    // "[INFO]" is filled up with two spaces and "[ERROR]" with one, so the text after the mark
    // starts in the same column.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(8, marks[i].StringMemory_GetLength());
}

// ---- records ----

class T_Base : public RTTI_Node
{
    RTTI_DECLARE_CLASS(T_Base)

public:
    // Each constructor counts for its own class only. A T_Derived runs both constructors and so
    // counts once in T_Base and once in T_Derived; the destructors must take back the same.
    T_Base() { GetStaticClass()->Class_IncreaseInstanceCount(); }
    ~T_Base() override { GetStaticClass()->Class_DecreaseInstanceCount(); }
};
RTTI_DEFINE_CLASS(T_Base, "T_Base", RTTI_Node)

class T_Derived : public T_Base
{
    RTTI_DECLARE_CLASS(T_Derived)

public:
    T_Derived() { GetStaticClass()->Class_IncreaseInstanceCount(); }
    ~T_Derived() override { GetStaticClass()->Class_DecreaseInstanceCount(); }
};
RTTI_DEFINE_CLASS(T_Derived, "T_Derived", T_Base)

TEST(RttiClassRecord, IsATableAndNames)
{
    RTTI_Class* node = RTTI_Node::GetStaticClass();
    RTTI_Class* base = T_Base::GetStaticClass();
    RTTI_Class* derived = T_Derived::GetStaticClass();
    // The root record has the first index. A parent's record is made before its child's, so the
    // parent's index is the lower one.
    EXPECT_EQ(0, node->Class_GetIndex());
    EXPECT_EQ(node, base->Class_GetParent());
    EXPECT_LT(base->Class_GetIndex(), derived->Class_GetIndex());
    EXPECT_TRUE(derived->Class_IsKindOf(node));
    EXPECT_TRUE(derived->Class_IsKindOf(base));
    EXPECT_TRUE(derived->Class_IsKindOf(derived));
    EXPECT_FALSE(base->Class_IsKindOf(derived));
    EXPECT_FALSE(node->Class_IsKindOf(base));
    // A null class is no ancestor of anything, not even of the root.
    EXPECT_FALSE(node->Class_IsKindOf(nullptr));
    EXPECT_EQ(sizeof(T_Derived), derived->Class_GetObjectSize());

    // Has no parent and lives on the stack; it serves only the case folding of the names.
    RTTI_Class mixed("Ab_cD", 4, nullptr);
    EXPECT_EQ(0, MOS_StringTemp(mixed.Class_GetLowerName()).StringTemp_Compare(u"ab_cd"));
    EXPECT_EQ(0, MOS_StringTemp(mixed.Class_GetUpperName()).StringTemp_Compare(u"AB_CD"));

    T_Derived object;
    EXPECT_TRUE(RTTI_IsKindOf(&object, base));
    // A null object gives false, so callers need no check of their own.
    EXPECT_FALSE(RTTI_IsKindOf(nullptr, node));
    EXPECT_EQ(derived->Class_GetIndex(), object.Node_GetClassIndex());
}

TEST(RttiClassRecord, SameNameRecordsAreDistinct)
{
    RTTI_Class parent("T_Parent", 8, RTTI_Node::GetStaticClass());
    // Two records may share name and parent. Only the index tells them apart.
    RTTI_Class first("T_Same", 8, &parent);
    RTTI_Class second("T_Same", 8, &parent);
    EXPECT_NE(first.Class_GetIndex(), second.Class_GetIndex());
    // One entry more than there can be classes, because the indices are stored from entry 1 on.
    int32_t indices[RTTI_MAX_NUM_OF_CLASSES + 1];
    // With 1 the class itself comes first and then its two children, three in all; with 0 it is
    // left out and two remain.
    ASSERT_EQ(3, parent.Class_GetClassIndices(indices, 1));
    EXPECT_EQ(parent.Class_GetIndex(), indices[1]);
    EXPECT_EQ(first.Class_GetIndex(), indices[2]);
    EXPECT_EQ(second.Class_GetIndex(), indices[3]);
    EXPECT_EQ(2, parent.Class_GetClassIndices(indices, 0));
}

TEST(RttiClassRecord, InstanceCounts)
{
    RTTI_Class* node = RTTI_Node::GetStaticClass();
    RTTI_Class* base = T_Base::GetStaticClass();
    RTTI_Class* derived = T_Derived::GetStaticClass();
    // Counts are compared with their values before the test, since objects elsewhere may add to
    // them. The argument 0 asks for the class alone, 1 adds the classes derived from it.
    const int32_t n0 = node->Class_GetInstanceCount(0), n1 = node->Class_GetInstanceCount(1);
    const int32_t b0 = base->Class_GetInstanceCount(0), b1 = base->Class_GetInstanceCount(1);
    const int32_t d0 = derived->Class_GetInstanceCount(0);
    {
        T_Derived object;
        EXPECT_EQ(n0 + 1, node->Class_GetInstanceCount(0));
        // One T_Derived counts once each in RTTI_Node, T_Base and T_Derived, so the root's sum
        // rises by 3 and that of T_Base by 2.
        EXPECT_EQ(n1 + 3, node->Class_GetInstanceCount(1)); // derived-instance count of the root: +2
        EXPECT_EQ(b0 + 1, base->Class_GetInstanceCount(0));
        EXPECT_EQ(b1 + 2, base->Class_GetInstanceCount(1));
        EXPECT_EQ(d0 + 1, derived->Class_GetInstanceCount(0));
    }
    EXPECT_EQ(n0, node->Class_GetInstanceCount(0));
    EXPECT_EQ(n1, node->Class_GetInstanceCount(1));
    EXPECT_EQ(b1, base->Class_GetInstanceCount(1));
    EXPECT_EQ(d0, derived->Class_GetInstanceCount(0));
}

// Has no counting code of its own; the private base does it, with the class as its template
// argument to tell whose count it keeps.
class T_Counted : public T_Base, private RTTI_InstanceCount<T_Counted>
{
    RTTI_DECLARE_CLASS(T_Counted)
};
RTTI_DEFINE_CLASS(T_Counted, "T_Counted", T_Base)

// A class whose count its instance-count base keeps: each instance while it lives, one deleted
// through a pointer to its base too.
TEST(RttiClassRecord, InstanceCountBaseCountsLiveInstances)
{
    RTTI_Class* counted = T_Counted::GetStaticClass();
    const int32_t c0 = counted->Class_GetInstanceCount(0);
    {
        T_Counted first;
        std::unique_ptr<T_Base> second = std::make_unique<T_Counted>();
        EXPECT_EQ(c0 + 2, counted->Class_GetInstanceCount(0));
        // Deleted through T_Base, whose virtual destructor makes sure that the instance-count base
        // is destroyed as well.
        second.reset();
        EXPECT_EQ(c0 + 1, counted->Class_GetInstanceCount(0));
    }
    EXPECT_EQ(c0, counted->Class_GetInstanceCount(0));
}

// Objects made on threads that have ended, deleted on another, are counted while they live.
TEST(RttiClassRecord, InstanceCountsAcrossThreads)
{
    RTTI_Class* base = T_Base::GetStaticClass();
    RTTI_Class* derived = T_Derived::GetStaticClass();
    const int32_t b1 = base->Class_GetInstanceCount(1), d0 = derived->Class_GetInstanceCount(0);
    std::unique_ptr<T_Derived> made[2];
    // This thread has ended before the counts are read, and its object must still be counted.
    std::thread maker([&] { made[0] = std::make_unique<T_Derived>(); });
    maker.join();
    std::unique_ptr<T_Derived> local = std::make_unique<T_Derived>();
    // Keeps the two threads in step: 1 means the holder has made its object, 2 lets it delete it.
    // Without it the counts in between would depend on timing.
    std::atomic<int> step{0};
    std::thread holder(
        [&]
        {
            made[1] = std::make_unique<T_Derived>();
            step = 1;
            while (step != 2) std::this_thread::yield();
            made[1].reset();
        });
    while (step != 1) std::this_thread::yield();
    EXPECT_EQ(d0 + 3, derived->Class_GetInstanceCount(0));
    // Three objects, each counted once in T_Derived and once in T_Base, make 6.
    EXPECT_EQ(b1 + 6, base->Class_GetInstanceCount(1)); // each counts in base and derived
    // Made on the ended thread and deleted on this one, so a count may fall on another thread than
    // it rose on.
    made[0].reset();
    EXPECT_EQ(d0 + 2, derived->Class_GetInstanceCount(0));
    step = 2;
    // Only after the join is the holder's delete sure to be done.
    holder.join();
    EXPECT_EQ(d0 + 1, derived->Class_GetInstanceCount(0));
    local.reset();
    EXPECT_EQ(d0, derived->Class_GetInstanceCount(0));
    EXPECT_EQ(b1, base->Class_GetInstanceCount(1));
}
} // namespace

namespace
{
// Looked up nowhere else: the first lookups of the race below are the first of the process.
class T_Raced : public T_Base
{
    RTTI_DECLARE_CLASS(T_Raced)
};
RTTI_DEFINE_CLASS(T_Raced, "T_Raced", T_Base)

template <int N> class T_RacedTemplate : public RTTI_Node
{
    // Each template argument makes a class with a record of its own, but all these records share
    // one name.
    RTTI_DECLARE_CLASS_INLINE(T_RacedTemplate, "T_RacedTemplate", RTTI_Node)
};

// Records in the class table under the name.
int CountRecordsNamed(const char16_t* name)
{
    // Other threads may add records, so the table is walked under its lock.
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    const CON_Array1D<RTTI_Class*, 0>& table = *RTTI_Class::GetStaticClassTable();
    int count = 0;
    // A slot of the table can be null and is then skipped.
    for (int32_t i = 0; i < table.Array_GetCount(); ++i)
        if (table[i] && MOS_StringTemp(table[i]->Class_GetName()).StringTemp_Compare(name) == 0) ++count;
    return count;
}

TEST(RttiClassRecord, FirstLookupsOnManyThreadsShareOneRecord)
{
    constexpr int kThreads = 16;
    // Sized beforehand: each thread writes only its own element, which needs no lock.
    std::vector<RTTI_Class*> raced(kThreads), templated(kThreads);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Each thread reports in and then waits for go, so that all 16 start their first
                // lookup as close together as possible. Started one by one, the first might finish
                // before the last exists.
                ready.fetch_add(1);
                while (!go.load()) std::this_thread::yield();
                // Half start with each class, so that both builds are raced from both sides.
                if (i % 2)
                {
                    raced[i] = T_Raced::GetStaticClass();
                    templated[i] = T_RacedTemplate<1>::GetStaticClass();
                }
                else
                {
                    templated[i] = T_RacedTemplate<1>::GetStaticClass();
                    raced[i] = T_Raced::GetStaticClass();
                }
            });
    while (ready.load() != kThreads) std::this_thread::yield();
    go.store(true);
    // After the joins all results are written and can be read without a lock.
    for (std::thread& thread : threads) thread.join();

    for (int i = 0; i < kThreads; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, raced[i]);
        EXPECT_EQ(raced[0], raced[i]);
        ASSERT_NE(nullptr, templated[i]);
        EXPECT_EQ(templated[0], templated[i]);
    }
    EXPECT_EQ(1, CountRecordsNamed(u"T_Raced"));
    // Must come before the lookup of T_RacedTemplate<2> below, which adds a second record of this
    // name.
    EXPECT_EQ(1, CountRecordsNamed(u"T_RacedTemplate"));
    EXPECT_EQ(0, MOS_StringTemp(raced[0]->Class_GetName()).StringTemp_Compare(u"T_Raced"));
    EXPECT_EQ(T_Base::GetStaticClass(), raced[0]->Class_GetParent());
    EXPECT_TRUE(raced[0]->Class_IsKindOf(T_Base::GetStaticClass()));
    EXPECT_EQ(RTTI_Node::GetStaticClass(), templated[0]->Class_GetParent());
    EXPECT_NE(templated[0], T_RacedTemplate<2>::GetStaticClass()); // one record per instance
    T_Raced object;
    EXPECT_EQ(raced[0], object.GetClass());
    EXPECT_TRUE(RTTI_IsKindOf(&object, T_Base::GetStaticClass()));
}

// Looked up first after the exit handler below is registered, so that the exit's destructors of
// whatever the first lookup leaves run before the handler.
class T_Late : public T_Base
{
    // No other test may look this class up, or its record could exist before the exit handler is
    // registered.
    RTTI_DECLARE_CLASS(T_Late)
};
RTTI_DEFINE_CLASS(T_Late, "T_Late", T_Base)

RTTI_Class* g_LateRecord = nullptr;

void LookUpLate()
{
    RTTI_Class* record = T_Late::GetStaticClass();
    // Parent, name and ancestry are read as well as the pointer compared: the same address alone
    // would not show that the record is still usable.
    const bool same = record == g_LateRecord && record->Class_IsKindOf(T_Base::GetStaticClass()) &&
                      record->Class_GetParent() == T_Base::GetStaticClass() &&
                      MOS_StringTemp(record->Class_GetName()).StringTemp_Compare(u"T_Late") == 0;
    // Ends the process at once with a code that the test takes for a failure. Calling exit again
    // from an exit handler is undefined.
    if (!same) std::_Exit(3);
}

TEST(RttiClassRecordDeathTest, LookupAfterTheExitDestructorsFindsTheRecord)
{
    // The statement runs in a child process, so its exit does not end the test run.
    EXPECT_EXIT(
        {
            std::atexit(&LookUpLate);
            g_LateRecord = T_Late::GetStaticClass();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
void FillTheClassTable()
{
    // Records live to the end of the process, as the statics that hold them do.
    static RTTI_Class* records[RTTI_MAX_NUM_OF_CLASSES + 1];
    // One record more than the limit, with RTTI_Node's already in the table, so the limit is
    // passed before the loop ends.
    for (RTTI_Class*& record : records) record = new RTTI_Class("T_Many", 8, RTTI_Node::GetStaticClass());
}

TEST(RttiClassRecordDeathTest, TheRecordBeyondTheLimitIsAFatalStop)
{
    // No recovery point is set here, so the fatal stop ends the process, with code 4. The child
    // process also keeps the full table away from the other tests.
    EXPECT_EXIT(
        FillTheClassTable(), ::testing::ExitedWithCode(4),
        "RTTI_Class::RTTI_Class - max num of classes reached, increase RTTI_MAX_NUM_OF_CLASSES variable.");
}
} // namespace
