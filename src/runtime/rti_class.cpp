/*
 * Keeps a process-wide list of class definitions sorted by name, and the weak pointer lists that
 * hang on each object. A definition links itself in its constructor, finds its parent by name and
 * adopts children that were built before it, so the order of static initialisation across source
 * files does not matter. Type queries then follow the parent links, and creation goes through the
 * definition of the object's own class.
 */
#include "runtime/rti_class.h"

#include "base/mos_string.h"
#include "base/mos_terminate.h"

namespace
{
struct DefinitionList
{
    RTI_ClassDefinition* head = nullptr;
    int32_t count = 0;
};

DefinitionList& Definitions()
{
    static DefinitionList list; // built on first use, so static definitions may come in any order
    return list;
}

} // namespace

RTI_ClassDefinition* RTI_ClassDefinition::ClassDefinition_GetFirst()
{
    return Definitions().head;
}

int32_t RTI_ClassDefinition::ClassDefinition_GetCount()
{
    return Definitions().count;
}

RTI_ClassDefinition::RTI_ClassDefinition(MOS_StringTemp parentName, MOS_StringTemp name, Creator creator,
                                         uint32_t objectSize)
    : m_Creator(creator), m_ParentName(parentName), m_Name(name), m_ObjectSize(objectSize)
{
    DefinitionList& list = Definitions();
    // The walk stops at the first name that is not smaller than the new one, or at the last entry.
    // With A and C in the list, B stops at C and goes before it, while D also stops at C but goes
    // after it.
    RTI_ClassDefinition* at = list.head;
    while (at && m_Name.StringTemp_CompareNoCase(at->m_Name) > 0 && at->m_Next) at = at->m_Next;
    if (at && m_Name.StringTemp_CompareNoCase(at->m_Name) == 0)
    {
        if (MOS_CheckFlag)
        {
            // With the flag cleared first, another duplicate met during the stop takes the quiet
            // return below.
            MOS_CheckFlag = 0;
            MOS_Terminate_TextString("RTI_ClassDefinition::RTI_ClassDefinition() - duplicate classname",
                                     m_Name);
        }
        return; // checks off: the duplicate stays out of the list
    }
    // The parent may not be built yet; then m_Parent stays null until the parent's own constructor
    // fills it in.
    for (RTI_ClassDefinition* d = list.head; d; d = d->m_Next)
        if (d->m_Name.StringTemp_CompareNoCase(m_ParentName) == 0 && d != this)
        {
            m_Parent = d;
            break;
        }
    // Children that came earlier are still without a parent and are claimed here by the parent
    // name they stored.
    for (RTI_ClassDefinition* d = list.head; d; d = d->m_Next)
        if (!d->m_Parent && MOS_StringTemp(d->m_ParentName).StringTemp_IsEqual(m_Name) &&
            !MOS_StringTemp(d->m_Name).StringTemp_IsEqual(m_Name))
            d->m_Parent = this;

    if (!at)
        list.head = this;
    else if (m_Name.StringTemp_CompareNoCase(at->m_Name) < 0)
    {
        m_Previous = at->m_Previous;
        m_Next = at;
        if (at->m_Previous)
            at->m_Previous->m_Next = this;
        else
            list.head = this;
        at->m_Previous = this;
    }
    else
    {
        m_Previous = at;
        at->m_Next = this;
    }
    m_Linked = true;
    ++list.count;
    // An index is the position in the sorted list, so it may change whenever another definition is
    // linked and is no lasting key.
    int32_t index = 0;
    for (RTI_ClassDefinition* d = list.head; d; d = d->m_Next) d->m_Index = index++;
}

RTI_ClassDefinition::~RTI_ClassDefinition()
{
    // A rejected duplicate was not linked, so it must not touch its neighbours or the count.
    if (!m_Linked) return;
    DefinitionList& list = Definitions();
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        list.head = m_Next;
    if (m_Next) m_Next->m_Previous = m_Previous;
    // Children may outlive their parent at exit, so their links to it are cleared instead of left
    // dangling.
    for (RTI_ClassDefinition* d = list.head; d; d = d->m_Next)
        if (d->m_Parent == this) d->m_Parent = nullptr;
    --list.count;
    m_Linked = false;
}

// ---- weak pointers ----

void RTI_PointerBase::Pointer_Set(RTI_Class* target)
{
    if (target == m_Target) return;
    if (m_Target)
    {
        // The pointer sits in a doubly linked list owned by its target, so it can leave without a
        // search; when it was the head, the target must be given the next one.
        if (m_Previous) m_Previous->m_Next = m_Next;
        if (m_Next) m_Next->m_Previous = m_Previous;
        if (m_Target->m_Pointers == this) m_Target->m_Pointers = m_Next;
    }
    m_Target = target;
    m_Previous = nullptr;
    m_Next = nullptr;
    if (!target) return;
    m_Next = target->m_Pointers;
    if (m_Next) m_Next->m_Previous = this;
    target->m_Pointers = this;
}

// ---- object base ----

static RTI_ClassDefinition RTI_Class_ClassDefinition(u"RTI_Class", u"RTI_Class", &RTI_Class::RTI_NewInstance,
                                                     sizeof(RTI_Class));

const RTI_ClassDefinition* RTI_Class::GetStaticClassDefinition()
{
    return &RTI_Class_ClassDefinition;
}

RTI_Class* RTI_Class::RTI_NewInstance()
{
    return new RTI_Class;
}

RTI_Class::~RTI_Class()
{
    // Each pointer is unhooked and emptied, so its own later Pointer_Set finds no target and does
    // not touch this dead list. Destructors of derived classes have already run by now, and weak
    // pointers still read non-null during them.
    while (RTI_PointerBase* head = m_Pointers)
    {
        m_Pointers = head->m_Next;
        if (m_Pointers) m_Pointers->m_Previous = nullptr;
        head->m_Target = nullptr;
        head->m_Previous = nullptr;
        head->m_Next = nullptr;
    }
}

void RTI_Class::RTI_Serialize(RTI_Archive&) {}

int RTI_Class::RTI_IsKindOf(const RTI_ClassDefinition* definition) const
{
    // Definitions are compared by address, and the walk includes the object's own class; a null
    // definition gives 0.
    for (const RTI_ClassDefinition* d = GetClassDefinition(); d; d = d->ClassDefinition_GetParent())
        if (d == definition) return 1;
    return 0;
}

RTI_Class* RTI_Class::RTI_CreateSameClass() const
{
    // The new object comes from the creator in its starting state, without a copy of this
    // object's; null when the definition has no creator.
    return GetClassDefinition()->ClassDefinition_Create();
}
