// The light run-time types of serialisable objects: class definitions (name, parent, creator),
// the object base RTI_Class and weak pointers RTI_Pointer<T> that read null once the object dies.
#pragma once

#include "base/mos_string_temp.h"

#include <cstdint>

class RTI_Class;
class RTI_Archive;

class RTI_ClassDefinition
{
public:
    using Creator = RTI_Class* (*)();

    // Links the definition into the process-wide list, ordered by name without ASCII case; a name
    // defined twice is a fatal stop.
    RTI_ClassDefinition(MOS_StringTemp parentName, MOS_StringTemp name, Creator creator, uint32_t objectSize);
    RTI_ClassDefinition(const RTI_ClassDefinition&) = delete;
    RTI_ClassDefinition& operator=(const RTI_ClassDefinition&) = delete;
    ~RTI_ClassDefinition();

    int32_t ClassDefinition_GetIndex() const { return m_Index; }
    const MOS_StringTemp& ClassDefinition_GetName() const { return m_Name; }
    const RTI_ClassDefinition* ClassDefinition_GetParent() const { return m_Parent; }
    RTI_Class* ClassDefinition_Create() const { return m_Creator ? m_Creator() : nullptr; }

    static RTI_ClassDefinition* ClassDefinition_GetFirst();
    static int32_t ClassDefinition_GetCount();
    RTI_ClassDefinition* ClassDefinition_GetNext() const { return m_Next; }
    uint32_t ClassDefinition_GetObjectSize() const { return m_ObjectSize; }

private:
    Creator m_Creator;
    MOS_StringTemp m_ParentName;
    MOS_StringTemp m_Name;
    int32_t m_Index = -1;
    uint32_t m_ObjectSize;
    RTI_ClassDefinition* m_Parent = nullptr;
    RTI_ClassDefinition* m_Previous = nullptr;
    RTI_ClassDefinition* m_Next = nullptr;
    bool m_Linked = false;
};

class RTI_PointerBase
{
public:
    RTI_PointerBase() = default;
    RTI_PointerBase(const RTI_PointerBase&) = delete;
    RTI_PointerBase& operator=(const RTI_PointerBase&) = delete;
    virtual ~RTI_PointerBase() { Pointer_Set(nullptr); }

    void Pointer_Set(RTI_Class* target);
    RTI_Class* Pointer_Get() const { return m_Target; }

private:
    friend class RTI_Class;
    RTI_Class* m_Target = nullptr;
    RTI_PointerBase* m_Previous = nullptr;
    RTI_PointerBase* m_Next = nullptr;
};

template <class T> class RTI_Pointer : public RTI_PointerBase
{
public:
    RTI_Pointer() = default;
    explicit RTI_Pointer(T* target) { Pointer_Set(target); }
    RTI_Pointer& operator=(T* target)
    {
        Pointer_Set(target);
        return *this;
    }
    T* Get() const { return static_cast<T*>(Pointer_Get()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Pointer_Get() != nullptr; }
};

class RTI_Class
{
public:
    RTI_Class() = default;
    RTI_Class(const RTI_Class&) = delete;
    RTI_Class& operator=(const RTI_Class&) = delete;

    virtual const RTI_ClassDefinition* GetClassDefinition() const { return GetStaticClassDefinition(); }
    // Empties every weak pointer to the object.
    virtual ~RTI_Class();
    // Reads or writes the object's state in the archive's direction; nothing here.
    virtual void RTI_Serialize(RTI_Archive& archive);

    static const RTI_ClassDefinition* GetStaticClassDefinition();
    static RTI_Class* RTI_NewInstance();

    // 1 when the object's class is the given one or derives from it.
    int RTI_IsKindOf(const RTI_ClassDefinition* definition) const;
    RTI_Class* RTI_CreateSameClass() const;

private:
    friend class RTI_PointerBase;
    RTI_PointerBase* m_Pointers = nullptr;
};

// In the class body of an RTI_Class: its definition getter and query.
#define RTI_DECLARE_CLASS(Cls)                                                                               \
public:                                                                                                      \
    static const RTI_ClassDefinition* GetStaticClassDefinition();                                            \
    const RTI_ClassDefinition* GetClassDefinition() const override                                           \
    {                                                                                                        \
        return Cls::GetStaticClassDefinition();                                                              \
    }                                                                                                        \
    static RTI_Class* RTI_NewInstance()                                                                      \
    {                                                                                                        \
        return new Cls;                                                                                      \
    }

// In a source file: the static definition (built during static initialisation) and its getter.
#define RTI_DEFINE_CLASS(Cls, Name, ParentName)                                                              \
    static RTI_ClassDefinition Cls##_ClassDefinition(u"" ParentName, u"" Name, &Cls::RTI_NewInstance,        \
                                                     sizeof(Cls));                                           \
    const RTI_ClassDefinition* Cls::GetStaticClassDefinition()                                               \
    {                                                                                                        \
        return &Cls##_ClassDefinition;                                                                       \
    }
