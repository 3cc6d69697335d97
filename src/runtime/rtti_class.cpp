/*
 * Builds one record per managed class, counts live instances and decides which log lines a class
 * may write. A record is built after its parent's, gets the next table index, and copies the
 * parent's ancestry marks, so indices rise from base to derived. Counting goes to per-thread
 * tables under that index and is summed only when queried. Logging reads a class's switch once,
 * caches it as flag bits and combines it with the flags of related classes. Where both locks are
 * needed, the statics lock is taken before the count registry's lock.
 */
#include "runtime/rtti_class.h"

#include "base/mos_string_tokenizer.h"
#include "base/mos_terminate.h"
#include "base/os_log.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
// One bit for each of the six log levels; the same six bits shifted by the LOG_*_SHIFT values hold
// the off, base and derived settings.
constexpr uint32_t LevelBits = 0x3F;

// The live-instance counts change without the statics lock: every managed object counts itself at
// each level of its construction and deletion.
std::atomic_ref<int32_t> RTTI_Counter(int32_t& count)
{
    return std::atomic_ref<int32_t>(count);
}

// Each thread counts into its own table by class index, without a locked instruction; a query sums
// the tables of the running threads and what ended threads left. Counts of a thread whose table is
// gone (its exit handlers) and of records without an index go to the record's own counter.
struct RTTI_ThreadCounts
{
    enum : uint8_t
    {
        // Must stay zero, because a new thread's table starts zero-filled and has to read as not
        // yet bound.
        UNBOUND = 0,
        BOUND = 1,
        ENDED = 2,
    };
    // A single entry may be negative: an object created on one thread and deleted on another
    // leaves +1 here and -1 there, and only the sum of 0 means anything.
    int32_t counts[RTTI_MAX_NUM_OF_CLASSES];
    RTTI_ThreadCounts* prev;
    RTTI_ThreadCounts* next;
    uint8_t state;
};

// Constant initialisation lets the counting path reach the table without a check for first use on
// the thread.
constinit thread_local RTTI_ThreadCounts t_RTTI_Counts{};

// The running threads' tables and the counts of ended threads; built on first use and never
// destroyed, since threads end after the statics.
struct RTTI_CountRegistry
{
    OS_CriticalSection lock;
    RTTI_ThreadCounts* live = nullptr;
    int32_t ended[RTTI_MAX_NUM_OF_CLASSES] = {};
};

RTTI_CountRegistry& RTTI_Counts()
{
    alignas(RTTI_CountRegistry) static unsigned char storage[sizeof(RTTI_CountRegistry)];
    // Only the pointer is a static with a trivial end; the registry it points to has no destructor
    // registered, so it can still be used late in the exit.
    static RTTI_CountRegistry* registry = new (storage) RTTI_CountRegistry();
    return *registry;
}

// Leaves the thread's counts to the registry when the thread ends.
struct RTTI_ThreadCountsReaper
{
    ~RTTI_ThreadCountsReaper()
    {
        RTTI_CountRegistry& registry = RTTI_Counts();
        OS_CriticalSectionGuard guard(registry.lock);
        RTTI_ThreadCounts& mine = t_RTTI_Counts;
        for (int32_t i = 0; i < RTTI_MAX_NUM_OF_CLASSES; ++i)
        {
            // Moving the counts and unlinking the table happen under one hold of the lock, so a
            // query finds each count either in the table or in the ended sums, not in both or
            // neither.
            registry.ended[i] += RTTI_Counter(mine.counts[i]).load(std::memory_order_relaxed);
            RTTI_Counter(mine.counts[i]).store(0, std::memory_order_relaxed);
        }
        if (mine.prev)
            mine.prev->next = mine.next;
        else
            registry.live = mine.next;
        if (mine.next) mine.next->prev = mine.prev;
        mine.prev = mine.next = nullptr;
        // The table's memory goes away with the thread, so this state stops later destructors on
        // the thread from linking it again.
        mine.state = RTTI_ThreadCounts::ENDED;
    }
};

// The calling thread's table, or null once its exit handlers have taken it away.
RTTI_ThreadCounts* RTTI_BindThreadCounts()
{
    RTTI_ThreadCounts& mine = t_RTTI_Counts;
    if (mine.state == RTTI_ThreadCounts::ENDED) return nullptr;
    // The first pass through this line registers the reaper's destructor for the thread's end;
    // without it the registry would keep a pointer into freed thread storage.
    static thread_local RTTI_ThreadCountsReaper reaper;
    (void)reaper;
    RTTI_CountRegistry& registry = RTTI_Counts();
    OS_CriticalSectionGuard guard(registry.lock);
    mine.prev = nullptr;
    mine.next = registry.live;
    if (registry.live) registry.live->prev = &mine;
    registry.live = &mine;
    mine.state = RTTI_ThreadCounts::BOUND;
    return &mine;
}

// Adds delta to the calling thread's count of the record: a bound thread's table at once, the rest
// (the first count of a thread, a thread at its exit, a record without an index) through a call.
[[gnu::noinline]] void RTTI_AddInstancesSlow(int32_t index, int32_t& own, int32_t delta)
{
    RTTI_ThreadCounts* mine = &t_RTTI_Counts;
    if (mine->state != RTTI_ThreadCounts::BOUND) mine = RTTI_BindThreadCounts();
    // Without a usable table entry the count goes to the record itself, which several threads may
    // change at once, so a real atomic addition is needed here.
    if (!mine || index < 0)
    {
        RTTI_Counter(own).fetch_add(delta, std::memory_order_relaxed);
        return;
    }
    auto count = RTTI_Counter(mine->counts[index]);
    count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

inline void RTTI_AddInstances(int32_t index, int32_t& own, int32_t delta)
{
    RTTI_ThreadCounts& mine = t_RTTI_Counts;
    // Both tests matter: an unbound table is not yet seen by queries, and a negative index would
    // write outside the array.
    if (mine.state != RTTI_ThreadCounts::BOUND || index < 0) return RTTI_AddInstancesSlow(index, own, delta);
    // Only this thread writes its table; queries read it.
    auto count = RTTI_Counter(mine.counts[index]);
    // A separate load and store are enough with a single writer; the atomic access is there for
    // queries that read the entry at the same moment.
    count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Shifts the characters within the range in place and leaves others alone: with delta 32, A (65)
// becomes a (97), while digits and non-ASCII letters stay as they are.
void FoldAsciiCase(MOS_StringT<24, 1>& s, char16_t from, char16_t to, int delta)
{
    int32_t n = s.StringMemory_GetLength();
    char16_t* chars = s.StringMemory_GetBuffer();
    for (int32_t i = 0; i < n; ++i)
        if (chars[i] >= from && chars[i] <= to) chars[i] = static_cast<char16_t>(chars[i] + delta);
}
} // namespace

// The class system's own statics are built on first use in storage that is never destroyed: class
// records outlive the exit's destructors, and so must what they use.
CON_Array1D<RTTI_Class*, 0>* RTTI_Class::GetStaticClassTable()
{
    alignas(CON_Array1D<RTTI_Class*, 0>) static unsigned char storage[sizeof(CON_Array1D<RTTI_Class*, 0>)];
    static CON_Array1D<RTTI_Class*, 0>* table = []
    {
        auto* built = new (storage) CON_Array1D<RTTI_Class*, 0>();
        // Room for the largest number of classes is requested up front; the record constructor
        // does not append beyond that number.
        built->EnsureCapacity(RTTI_MAX_NUM_OF_CLASSES, 0);
        return built;
    }();
    return table;
}

OS_CriticalSection* RTTI_Class::GetStaticLock()
{
    alignas(OS_CriticalSection) static unsigned char storage[sizeof(OS_CriticalSection)];
    static OS_CriticalSection* lock = new (storage) OS_CriticalSection();
    return lock;
}

const MOS_StringT<24, 1>* RTTI_Class::GetStaticLevelMarks()
{
    alignas(MOS_StringT<24, 1>) static unsigned char storage[6 * sizeof(MOS_StringT<24, 1>)];
    static const MOS_StringT<24, 1>* marks = []
    {
        // Class_Log uses the level as an index into these texts, so their order must match the
        // LOG_ values. They are padded to equal width so that log lines align.
        static const char* const texts[6] = {"[TIME]  ", "[INFO]  ", "[WARN]  ",
                                             "[ERROR] ", "[DUMP]  ", "[DEBUG] "};
        auto* built = reinterpret_cast<MOS_StringT<24, 1>*>(storage);
        for (int i = 0; i < 6; ++i)
        {
            new (built + i) MOS_StringT<24, 1>();
            built[i].StringMemory_SetChars(texts[i], -1, 0);
        }
        return built;
    }();
    return marks;
}

RTTI_Class* RTTI_BuildStaticClass(std::atomic<RTTI_Class*>& slot, void* storage, const char* name,
                                  uint32_t objectSize, RTTI_Class* (*parent)())
{
    // The parent's getter takes the lock itself when it builds.
    RTTI_Class* parentRecord = parent ? parent() : nullptr;
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    // Another thread may have built the record while this one waited for the lock; a second
    // construction in the same storage would ruin a record already in use.
    if (RTTI_Class* record = slot.load(std::memory_order_relaxed)) return record;
    RTTI_Class* record = new (storage) RTTI_Class(name, objectSize, parentRecord);
    // The release store comes after the construction, so a thread that loads the slot with acquire
    // order sees a complete record.
    slot.store(record, std::memory_order_release);
    return record;
}

RTTI_Class::RTTI_Class(const char* name, uint32_t objectSize, RTTI_Class* parent)
    : m_ObjectSize(objectSize), m_Parent(nullptr)
{
    m_Name.StringMemory_SetChars(name, -1, 0);
    m_LowerName.StringMemory_SetChars(name, -1, 0);
    m_UpperName.StringMemory_SetChars(name, -1, 0);
    FoldAsciiCase(m_LowerName, u'A', u'Z', 32);
    FoldAsciiCase(m_UpperName, u'a', u'z', -32);

    // RTTI_BuildStaticClass already holds this lock when it constructs a record, so the lock must
    // allow its owner to enter again.
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    CON_Array1D<RTTI_Class*, 0>* table = GetStaticClassTable();
    // Entries are cleared on destruction but not removed, so the count does not shrink and an
    // index is not given out twice.
    int32_t index = table->Array_GetCount();
    if (index >= RTTI_MAX_NUM_OF_CLASSES)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("RTTI_Class::RTTI_Class",
                          "max num of classes reached, increase RTTI_MAX_NUM_OF_CLASSES variable.");
        }
        // With the checks off the record works without a table entry and is of no class.
        index = -1;
    }
    else
    {
        table->Array_Append(this);
    }
    m_Index = index;
    m_Parent = parent;
    // The parent's marks already cover its own ancestors, so one copy and one added mark are
    // enough: under a root with index 0, a class with index 3 has marks 0 and 3.
    if (parent)
        std::memcpy(m_IsA, parent->m_IsA, sizeof m_IsA);
    else
        std::memset(m_IsA, 0, sizeof m_IsA);
    if (index >= 0) m_IsA[index] = 1;
    // Every ancestor gets the new record, not just the direct parent, so queries over derived
    // classes need no recursion.
    for (RTTI_Class* a = parent; a; a = a->m_Parent) a->m_Derived.Array_Append(this);
}

RTTI_Class::~RTTI_Class()
{
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    CON_Array1D<RTTI_Class*, 0>* table = GetStaticClassTable();
    int32_t count = table->Array_GetCount();
    // Ancestors are built before their descendants and so have lower indices; entries from m_Index
    // on need no search.
    for (int32_t i = 0; i < count && i < m_Index; ++i)
    {
        RTTI_Class* other = (*table)[i];
        if (!other) continue;
        CON_Array1D<RTTI_Class*, 0>& derived = other->m_Derived;
        int32_t n = derived.Array_GetCount();
        for (int32_t k = 0; k < n; ++k)
        {
            if (derived[k] != this) continue;
            // Later entries move down by one, which keeps the list in order of construction.
            for (int32_t j = k + 1; j < n; ++j) derived[j - 1] = derived[j];
            derived.Resize(n - 1, 1);
            break;
        }
    }
    // The slot is emptied instead of removed, because the other records' indices are positions in
    // this table.
    if (m_Index >= 0 && m_Index < count) (*table)[m_Index] = nullptr;
}

RTTI_Class* RTTI_Class::Class_GetParent() const
{
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    return m_Parent;
}

int32_t RTTI_Class::Class_GetClassIndices(int32_t* buffer, int includeSelf) const
{
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    int32_t count = 0;
    // The first element is kept for the count: a class with index 4 and derived classes 7 and 9
    // gives 3, 4, 7, 9, or 2, 7, 9 without itself. The buffer needs room for
    // RTTI_MAX_NUM_OF_CLASSES + 1 values.
    if (includeSelf) buffer[1 + count++] = m_Index;
    int32_t n = m_Derived.Array_GetCount();
    for (int32_t i = 0; i < n && count < RTTI_MAX_NUM_OF_CLASSES; ++i)
        buffer[1 + count++] = m_Derived[i]->m_Index;
    buffer[0] = count;
    return count;
}

// Each record counts only its own instances; a class's derived count is summed at the query.
void RTTI_Class::Class_IncreaseInstanceCount()
{
    RTTI_AddInstances(m_Index, m_InstanceCount, 1);
}

void RTTI_Class::Class_DecreaseInstanceCount()
{
    RTTI_AddInstances(m_Index, m_InstanceCount, -1);
}

int32_t RTTI_Class::Class_GetInstanceCount(int includeDerived) const
{
    RTTI_CountRegistry& registry = RTTI_Counts();
    // Adds up the record's own counter, the sums of ended threads and the tables of running ones.
    // The caller must hold the registry lock so that no table is linked or unlinked during the
    // walk; running threads go on counting, so the result is a snapshot.
    const auto count = [&registry](const RTTI_Class* record)
    {
        int32_t total =
            RTTI_Counter(const_cast<int32_t&>(record->m_InstanceCount)).load(std::memory_order_relaxed);
        const int32_t index = record->m_Index;
        if (index < 0) return total;
        total += registry.ended[index];
        for (RTTI_ThreadCounts* table = registry.live; table; table = table->next)
            total += RTTI_Counter(table->counts[index]).load(std::memory_order_relaxed);
        return total;
    };
    if (!includeDerived)
    {
        OS_CriticalSectionGuard counts(registry.lock);
        return count(this);
    }
    // The statics lock keeps m_Derived from changing during the sum. A query for this class alone
    // does not read that list and gets by with the registry lock.
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    OS_CriticalSectionGuard counts(registry.lock);
    int32_t total = count(this);
    const int32_t n = m_Derived.Array_GetCount();
    for (int32_t i = 0; i < n; ++i) total += count(m_Derived[i]);
    return total;
}

void RTTI_Class::Class_ReadLogSwitch()
{
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    // After the first successful look the flags are final, so a switch that changes later has no
    // effect.
    if (m_LogFlags & LOG_SWITCH_READ) return;
    // Before the command line is installed there is nothing to read yet: not cached.
    OS_LogSwitchSource* source = OS_GetLogSwitchSource();
    if (!source) return;
    m_LogFlags |= LOG_SWITCH_READ;

    // The switch is the class name behind a dash, so a class named X asks for the value of -X.
    MOS_StringT<24, 1> name;
    name.StringMemory_SetChars("-", 1, 0);
    name.StringMemory_SetWide(m_Name.StringMemory_GetText(), m_Name.StringMemory_GetLength(), 1);
    MOS_StringT<24, 1> value;
    if (source && source->LogSwitchSource_GetString(name, value))
    {
        // A value that is present replaces the earlier settings instead of adding to them; a class
        // without a switch keeps the flags it had.
        m_LogFlags &= ~(LevelBits | (0x3FFFFu << LOG_OFF_SHIFT));
        MOS_StringTokenizer tokenizer(value, 1, u',');
        for (;;)
        {
            MOS_StringT<24, 1> token = tokenizer.Tokenizer_NextToken(MOS_StringT_GetEmpty());
            int32_t length = token.StringMemory_GetLength();
            // An empty token ends the parsing.
            if (length == 0) break;
            const char16_t* t = token.StringMemory_GetText();
            auto lower = [](char16_t c)
            { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
            int bit;
            // The first letter selects the level in either case, and n stands for the dump level
            // because d is taken by debug. A token with an unknown letter is skipped and the next
            // one is read.
            switch (lower(t[0]))
            {
            case u't':
                bit = LOG_TIME;
                break;
            case u'i':
                bit = LOG_INFO;
                break;
            case u'w':
                bit = LOG_WARN;
                break;
            case u'e':
                bit = LOG_ERROR;
                break;
            case u'n':
                bit = LOG_DUMP;
                break;
            case u'd':
                bit = LOG_DEBUG;
                break;
            default:
                continue;
            }
            // Only a two-letter token has a modifier: x turns the level off, b and d select the
            // base and derived groups. So "e,wd" sets error for the class itself and warn for
            // classes derived from it, while a longer word counts by its first letter.
            if (length == 2)
            {
                switch (lower(t[1]))
                {
                case u'x':
                    bit += LOG_OFF_SHIFT;
                    break;
                case u'b':
                    bit += LOG_BASE_SHIFT;
                    break;
                case u'd':
                    bit += LOG_DERIVED_SHIFT;
                    break;
                default:
                    break;
                }
            }
            m_LogFlags |= 1u << bit;
        }
    }

    const uint32_t derivedMask = LevelBits << LOG_DERIVED_SHIFT;
    // Derived settings are handed down, so the cached flags also hold those of the ancestors; the
    // walk ends early once all six levels are set. The recursive call enters the statics lock
    // again on the same thread.
    for (RTTI_Class* a = m_Parent; a && (m_LogFlags & derivedMask) != derivedMask; a = a->m_Parent)
    {
        a->Class_ReadLogSwitch();
        m_LogFlags |= a->m_LogFlags & derivedMask;
    }
}

int RTTI_Class::Class_IsLogEnabled(int32_t level, const RTTI_Class* objectClass)
{
    if (level < 0 || level > LOG_DEBUG) return 0;
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    Class_ReadLogSwitch();
    // The tests run in order of precedence: an off setting on this class beats its own level bit
    // and whatever related classes enable.
    if (m_LogFlags & (1u << (level + LOG_OFF_SHIFT))) return 0;
    if (m_LogFlags & (1u << level)) return 1;
    for (RTTI_Class* a = m_Parent; a; a = a->m_Parent)
    {
        a->Class_ReadLogSwitch();
        // Only ancestors are asked for derived settings, so "wd" on a class enables warnings for
        // the classes below it but not for itself.
        if (a->m_LogFlags & (1u << (level + LOG_DERIVED_SHIFT))) return 1;
    }
    if (objectClass && objectClass != this)
    {
        // Covers a method of a base class that logs for an object of a derived one: a base setting
        // on a class between the object's class and this one enables the line. The cast is needed
        // because reading a switch stores flags in the record.
        for (RTTI_Class* o = const_cast<RTTI_Class*>(objectClass); o && o != this; o = o->m_Parent)
        {
            o->Class_ReadLogSwitch();
            if (o->m_LogFlags & (1u << (level + LOG_BASE_SHIFT))) return 1;
        }
    }
    return 0;
}

int RTTI_Class::Class_Log(int32_t level, const char* method, MOS_StringTemp text)
{
    if (level < 0 || level > LOG_DEBUG) return 0;
    // An empty text is treated as a dump, so it gets no mark or method name in front.
    if (text.m_Length == 0) level = LOG_DUMP;
    // With no active log file the call still reports 1; 0 is kept for a level out of range.
    if (!OS_IsLogFileActiveStatic()) return 1;
    if (level == LOG_DUMP)
    {
        // Dump text goes out as it is, which lets callers write blocks they have formatted
        // themselves.
        MOS_LogWriteN(text.m_Text, static_cast<size_t>(text.m_Length));
        return 1;
    }
    MOS_StringMemory<char16_t, 510, 1> line;
    const MOS_StringT<24, 1>& mark = GetStaticLevelMarks()[level];
    line.StringMemory_SetWide(mark.StringMemory_GetText(), mark.StringMemory_GetLength(), 0);
    if (level == LOG_TIME)
    {
        char seconds[64];
        // The largest float has 39 digits before the point, so with sign, decimals and space the
        // text stays below 64 characters and n is its true length. A line at 1.5 seconds begins
        // "[TIME]  1.500 ".
        int n = std::snprintf(seconds, sizeof seconds, "%.3f ",
                              static_cast<double>(static_cast<float>(OS_GetLogSeconds())));
        line.StringMemory_SetChars(seconds, n, 1);
    }
    line.StringMemory_SetChars(method, -1, 1);
    line.StringMemory_SetChars("() - ", 5, 1);
    line.StringMemory_SetWide(text.m_Text, text.m_Length, 1);
    MOS_LogWriteN(line.StringMemory_GetText(), static_cast<size_t>(line.StringMemory_GetLength()));
    return 1;
}

int RTTI_Class::Class_Log(int32_t level, const char* method, const MOS_StringConcat& text)
{
    if (level < 0 || level > LOG_DEBUG) return 0;
    MOS_StringMemory<char16_t, 510, 1> message;
    // The buffer is sized to the total length first, so the pieces are written straight into
    // place; the message stays alive until the inner call has returned.
    text.Concat_Write(message.StringMemory_SetLength(text.m_TotalLength, 0, 0));
    return Class_Log(level, method,
                     MOS_StringTemp(message.StringMemory_GetText(), message.StringMemory_GetLength()));
}

int RTTI_Class::Class_LogIfEnabled(int32_t level, const char* method, MOS_StringTemp text,
                                   const RTTI_Class* objectClass)
{
    // Without an object class the record stands for itself, and the search along the object's
    // classes is then skipped.
    if (!Class_IsLogEnabled(level, objectClass ? objectClass : this)) return 0;
    return Class_Log(level, method, text);
}

int RTTI_Class::Class_LogIfEnabled(int32_t level, const char* method, const MOS_StringConcat& text,
                                   const RTTI_Class* objectClass)
{
    // The test comes before Class_Log joins the pieces, so a disabled line does not pay for
    // building its text.
    if (!Class_IsLogEnabled(level, objectClass ? objectClass : this)) return 0;
    return Class_Log(level, method, text);
}

int RTTI_Class::Class_LogIfEnabled(int32_t level, const char* method, const char* text,
                                   const RTTI_Class* objectClass)
{
    if (!Class_IsLogEnabled(level, objectClass ? objectClass : this)) return 0;
    // The temporary string lives until the end of the full expression, so the text passed on
    // remains valid for the whole Class_Log call.
    return Class_Log(level, method, MOS_StringTemp(MOS_StringT<24, 1>(text)));
}
