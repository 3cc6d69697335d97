// Class records: one per managed class, with its is-a table, live-instance counts and log switches.
#pragma once

#include "base/con_array.h"
#include "base/mos_static.h"
#include "base/mos_string.h"
#include "base/os_critical_section.h"

#include <atomic>
#include <cstdint>
#include <new>

constexpr int32_t RTTI_MAX_NUM_OF_CLASSES = 512;

class RTTI_Class
{
public:
    enum LOG_LEVEL : int32_t
    {
        LOG_TIME = 0,
        LOG_INFO = 1,
        LOG_WARN = 2,
        LOG_ERROR = 3,
        LOG_DUMP = 4,
        LOG_DEBUG = 5,
    };

    enum : uint32_t
    {
        LOG_SWITCH_READ = 1u << 6,
        LOG_OFF_SHIFT = 7,      // "x": level off for this class
        LOG_BASE_SHIFT = 13,    // "b": on for base-class methods on objects of this class
        LOG_DERIVED_SHIFT = 19, // "d": on for every derived class
    };

    // name: 8-bit text, each byte widened to one unit. The parent's record must be built already.
    RTTI_Class(const char* name, uint32_t objectSize, RTTI_Class* parent);
    RTTI_Class(const RTTI_Class&) = delete;
    RTTI_Class& operator=(const RTTI_Class&) = delete;
    virtual ~RTTI_Class();

    static CON_Array1D<RTTI_Class*, 0>* GetStaticClassTable();
    static OS_CriticalSection* GetStaticLock();
    static const MOS_StringT<24, 1>* GetStaticLevelMarks();

    bool Class_IsKindOf(const RTTI_Class* other) const
    {
        return other && other->m_Index >= 0 && other->m_Index < RTTI_MAX_NUM_OF_CLASSES &&
               m_IsA[other->m_Index] != 0;
    }
    RTTI_Class* Class_GetParent() const;
    // Writes count, [own index], derived indices into buffer (room for 513); returns the count.
    int32_t Class_GetClassIndices(int32_t* buffer, int includeSelf) const;
    void Class_IncreaseInstanceCount();
    void Class_DecreaseInstanceCount();
    int32_t Class_GetInstanceCount(int includeDerived) const;

    int Class_IsLogEnabled(int32_t level, const RTTI_Class* objectClass);
    // Writes one log line; method is "Class::Method" without parentheses. 0 for a level above 5.
    int Class_Log(int32_t level, const char* method, MOS_StringTemp text);
    int Class_Log(int32_t level, const char* method, const MOS_StringConcat& text);
    // Class_Log when the level is on for this class (objectClass: the object's own class, for the
    // base-class switch); 8-bit text is widened only then. 0 when the level is off.
    int Class_LogIfEnabled(int32_t level, const char* method, MOS_StringTemp text,
                           const RTTI_Class* objectClass = nullptr);
    int Class_LogIfEnabled(int32_t level, const char* method, const MOS_StringConcat& text,
                           const RTTI_Class* objectClass = nullptr);
    int Class_LogIfEnabled(int32_t level, const char* method, const char* text,
                           const RTTI_Class* objectClass = nullptr);
    template <class Text>
    int Class_Warn(const char* method, const Text& text, const RTTI_Class* objectClass = nullptr)
    {
        return Class_LogIfEnabled(LOG_WARN, method, text, objectClass);
    }
    template <class Text>
    int Class_Error(const char* method, const Text& text, const RTTI_Class* objectClass = nullptr)
    {
        return Class_LogIfEnabled(LOG_ERROR, method, text, objectClass);
    }
    void Class_ReadLogSwitch();

    const MOS_StringT<24, 1>& Class_GetName() const { return m_Name; }
    const MOS_StringT<24, 1>& Class_GetLowerName() const { return m_LowerName; }
    const MOS_StringT<24, 1>& Class_GetUpperName() const { return m_UpperName; }
    int32_t Class_GetIndex() const { return m_Index; }
    uint32_t Class_GetObjectSize() const { return m_ObjectSize; }
    uint32_t Class_GetLogFlags() const { return m_LogFlags; }
    const CON_Array1D<RTTI_Class*, 0>& Class_GetDerivedClasses() const { return m_Derived; }

private:
    uint32_t m_LogFlags = 0;
    MOS_StringT<24, 1> m_Name;
    MOS_StringT<24, 1> m_LowerName;
    MOS_StringT<24, 1> m_UpperName;
    int32_t m_Index = -1;
    uint32_t m_ObjectSize;
    uint8_t m_IsA[RTTI_MAX_NUM_OF_CLASSES];
    CON_Array1D<RTTI_Class*, 0> m_Derived;
    RTTI_Class* m_Parent;
    int32_t m_InstanceCount = 0;
};

// The slow path of a class-record getter: builds the record once, after the parent's, into storage
// that is never destroyed, publishes it in slot and returns it. Threads racing for the first lookup
// all get the one record. The record outlives the exit's destructors, so late lookups stay valid.
RTTI_Class* RTTI_BuildStaticClass(std::atomic<RTTI_Class*>& slot, void* storage, const char* name,
                                  uint32_t objectSize, RTTI_Class* (*parent)());

// A record kept by a getter outside a class body (the log records of plain classes): one per Cls.
template <class Cls> RTTI_Class* RTTI_GetStaticClass(const char* name, RTTI_Class* (*parent)())
{
    static constinit std::atomic<RTTI_Class*> slot{nullptr};
    if (RTTI_Class* record = slot.load(std::memory_order_acquire)) return record;
    alignas(RTTI_Class) static unsigned char storage[sizeof(RTTI_Class)];
    return RTTI_BuildStaticClass(slot, storage, name, sizeof(Cls), parent);
}

// The class body's part that both forms share: the static getter, the class query and the slot of
// the record. The getter reads the slot inline; the first lookup builds the record.
#define RTTI_CLASS_ACCESSORS(Cls)                                                                            \
public:                                                                                                      \
    static RTTI_Class* GetStaticClass()                                                                      \
    {                                                                                                        \
        if (RTTI_Class* record = s_StaticClass.load(std::memory_order_acquire)) return record;               \
        return BuildStaticClass();                                                                           \
    }                                                                                                        \
    RTTI_Class* GetClass() const override                                                                    \
    {                                                                                                        \
        return Cls::GetStaticClass();                                                                        \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    static inline constinit std::atomic<RTTI_Class*> s_StaticClass{nullptr};

// The first lookup's build of the record.
#define RTTI_CLASS_BUILD(Cls, Name, Parent)                                                                  \
    {                                                                                                        \
        alignas(RTTI_Class) static unsigned char storage[sizeof(RTTI_Class)];                                \
        return RTTI_BuildStaticClass(s_StaticClass, storage, Name, sizeof(Cls), &Parent::GetStaticClass);    \
    }

// In the class body: the static getter and the class query (the build is RTTI_DEFINE_CLASS).
#define RTTI_DECLARE_CLASS(Cls)                                                                              \
    RTTI_CLASS_ACCESSORS(Cls)                                                                                \
    static RTTI_Class* BuildStaticClass();                                                                   \
                                                                                                             \
public:

// In a source file: the first lookup's build.
#define RTTI_DEFINE_CLASS(Cls, Name, Parent)                                                                 \
    RTTI_Class* Cls::BuildStaticClass() RTTI_CLASS_BUILD(Cls, Name, Parent)

// Both in the class body, for class templates.
#define RTTI_DECLARE_CLASS_INLINE(Cls, Name, Parent)                                                         \
    RTTI_CLASS_ACCESSORS(Cls)                                                                                \
    static RTTI_Class* BuildStaticClass() RTTI_CLASS_BUILD(Cls, Name, Parent)                                \
                                                                                                             \
public:
