// A weak reference read every tick: it keeps the target it last found with the list its link was in
// then. A reference's target is the owner of the reference list that holds its link, and a node owns
// its reference list for all its life, so while the link is in the same list the target found then
// is the target still (a new assignment forgets it): the list's owner, on a line of the target's own, is read again only after the
// link moved. What a read takes (the list and target kept, the link's list) spans its first 48 bytes.
#pragma once

#include "runtime/rtti_node.h"

template <class T> class SGS_TickReference
{
public:
    SGS_TickReference& operator=(RTTI_Node* node)
    {
        m_Reference = node;
        m_List = nullptr;
        m_Target = nullptr;
        return *this;
    }
    T* Get() const
    {
        const void* list = m_Reference.m_Link.Node_GetList();
        if (list != m_List)
        {
            m_Target = m_Reference.Get();
            m_List = list;
        }
        return m_Target;
    }
    T* operator->() const { return Get(); }

private:
    mutable const void* m_List = nullptr;
    mutable T* m_Target = nullptr;
    RTTI_Reference<T> m_Reference;
};
