// Lazily built process-wide objects (MOS_Static::Node), the statics registry and its lock.
#pragma once

#include "base/con_list_dll.h"
#include "base/os_critical_section.h"

#include <atomic>
#include <memory>
#include <new>

namespace MOS_Static
{

class NodeBase;

// The statics lock: a re-entrant function-local static, built on first use and deleted at exit.
OS_CriticalSection& Static_GetLock();
void Static_Lock();
void Static_Unlock();
// The list of built statics; starts empty, its exit destructor is registered by the first call.
CON_ListDLL<NodeBase>& Static_GetNodeList();
// Appends a node at the tail of the statics list (moving it there); null is ignored.
void Static_RegisterNode(NodeBase* node);
// Unlinks a node from the statics list and calls its release; null is ignored.
void Static_UnregisterNode(NodeBase* node);

class NodeBase : public CON_ListDLL<NodeBase>::Node
{
public:
    NodeBase() : CON_ListDLL<NodeBase>::Node(this) {}
    ~NodeBase() override = default;
};

// Storage for N objects of T, built on first use under the statics lock and registered in the
// statics list. Declare it as a function-local static of the getter: the language's guarded
// initialisation makes the first touch thread-safe and registers the exit destructor, which only
// unlinks the node; the objects stay in place at exit.
template <class T, int N = 1> class Node : public NodeBase
{
public:
    Node() = default;
    ~Node() override = default;

    // Builds the objects with make(T* first) the first time; returns the first object.
    template <class Make> T* Node_GetInstance(Make make)
    {
        T* p = m_Instance.load(std::memory_order_acquire);
        if (p) return p;
        Static_Lock();
        p = m_Instance.load(std::memory_order_relaxed);
        if (!p)
        {
            T* first = Objects();
            make(first);
            Static_RegisterNode(this);
            m_Instance.store(first, std::memory_order_release);
            p = first;
        }
        Static_Unlock();
        return p;
    }
    // Builds the objects with their default constructors the first time.
    T* Node_GetInstance()
    {
        return Node_GetInstance(
            [](T* first)
            {
                for (int i = 0; i < N; ++i) new (first + i) T();
            });
    }

    // Destroys the objects first to last, marks the static unbuilt and unregisters it.
    void Node_DestroyInstance()
    {
        Static_Lock();
        if (T* p = m_Instance.load(std::memory_order_relaxed))
        {
            for (int i = 0; i < N; ++i) std::destroy_at(p + i);
            m_Instance.store(nullptr, std::memory_order_release);
            Static_UnregisterNode(this);
        }
        Static_Unlock();
    }

    T* Node_PeekInstance() const { return m_Instance.load(std::memory_order_acquire); }

private:
    T* Objects() { return std::launder(reinterpret_cast<T*>(m_Storage)); }

    std::atomic<T*> m_Instance{nullptr};
    alignas(alignof(T) > 16 ? alignof(T) : 16) unsigned char m_Storage[sizeof(T) * N];
};

} // namespace MOS_Static

// The index value meaning none or any (0xFFFFFFFF), a shared static.
unsigned int MOS_GetInvalidIndex();
