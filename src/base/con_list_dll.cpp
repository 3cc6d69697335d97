// Iterator registration of the intrusive lists.
#include "base/con_list_dll.h"

void DLL_IteratorBase::IteratorBase_Register(DLL_ListBase* list)
{
    IteratorBase_Unregister();
    if (!list) return;
    m_List = list;
    m_RegPrevious = nullptr;
    m_RegNext = list->m_Iterators;
    if (m_RegNext) m_RegNext->m_RegPrevious = this;
    list->m_Iterators = this;
}

void DLL_IteratorBase::IteratorBase_Unregister()
{
    if (!m_List) return;
    if (m_RegPrevious)
        m_RegPrevious->m_RegNext = m_RegNext;
    else
        m_List->m_Iterators = m_RegNext;
    if (m_RegNext) m_RegNext->m_RegPrevious = m_RegPrevious;
    m_RegPrevious = nullptr;
    m_RegNext = nullptr;
    m_List = nullptr;
}

DLL_ListBase::~DLL_ListBase()
{
    while (DLL_IteratorBase* it = m_Iterators)
    {
        m_Iterators = it->m_RegNext;
        it->m_List = nullptr;
        it->m_RegPrevious = nullptr;
        it->m_RegNext = nullptr;
    }
}

int DLL_ListBase::ListBase_GetIteratorCount() const
{
    int n = 0;
    for (const DLL_IteratorBase* it = m_Iterators; it; it = it->m_RegNext) n += it->m_IsMirror ? 0 : 1;
    return n;
}

void DLL_ListBase::ListBase_Tell(DLL_NodeBase* node, void (DLL_IteratorBase::*tell)(DLL_NodeBase*))
{
    // An iterator may end (and unregister itself) while it is told, so the next one is read first.
    DLL_IteratorBase* it = m_Iterators;
    while (it)
    {
        DLL_IteratorBase* next = it->m_RegNext;
        (it->*tell)(node);
        it = next;
    }
}

#include "base/mos_terminate.h"

void CON_ListDLL_ReportAssign()
{
    if (MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("CON_ListDLL()", "no assign operator possible");
    }
}
