/*
 * Holds a tree of JSON nodes, with named members in sections, numbered slots in arrays and scalars
 * in values, and searches, edits, copies, merges and frees it. A parent is tied to a child by a
 * connector built in storage inside the child, and destroying a parent destroys its children.
 * Nodes come from the heap or, during a read, from an arena that cuts them out of counted chunks;
 * a header before each node tells the delete code which. Setters detach a node from its old parent
 * before they link it to the new one.
 */
#include "data/jsn_json.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "base/mem_heap.h"
#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "base/os_critical_section.h"

// ---- node memory ----

// The member names of one read. Every chunk of the read holds the table, and so does the arena while
// it reads; the last to let go deletes it.
class JSN_NameTable
{
public:
    struct Entry
    {
        explicit Entry(JSN_View text) : string(text) {}
        JSN_String string;
        Entry* next = nullptr; // the name that came after this one when it last came
    };
    // The first hold is the arena's own. NodeArena_Alloc adds one for each chunk, and
    // DropFromChunk gives it back after the chunk is freed.
    std::atomic<int64_t> holds{1};
    // A deque keeps its elements in place when one is added at the end. The slots, the next links
    // and the pointers handed out by NodeArena_Intern all rely on that.
    std::deque<Entry> entries;
    size_t count = 0; // entries
    // While the read goes on: open addressing over the entries (the hash and the entry, or null),
    // and the name looked up last. Objects of one kind repeat their names in the same order, so
    // that the name after the last one is most often the one that came after it before.
    struct Slot
    {
        uint64_t hash;
        Entry* entry;
    };
    // The size is zero or a power of two, so that a mask can pick the slot.
    std::vector<Slot> slots;
    Entry* last = nullptr;

    void NameTable_Drop()
    {
        // The value returned is the one before the subtraction, so 1 means this was the last hold.
        // The acquire-release order makes the work of the other holders visible before the delete.
        if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

// A chunk's count starts at the arena's hold and goes down by one for every node deleted; when the
// arena lets go, the hold is exchanged for the number of nodes it made there.
struct JSN_NodeArena::Chunk
{
    // Say 500 nodes are made and 20 of them deleted during the read: the count is the hold less
    // 20. The release takes off the hold less 500, which leaves 480, the nodes still alive.
    std::atomic<int64_t> live;
    JSN_NameTable* names; // the names of the read that made the chunk's nodes
};

namespace
{

constexpr std::size_t kChunkBytes = 64 * 1024 - 64;
// Far more than the number of nodes a chunk has room for, so deletions alone cannot bring the
// count to zero while the arena still fills the chunk.
constexpr int64_t kArenaHold = int64_t(1) << 40;
// Every node is preceded by the chunk it lies in, null for a heap node.
constexpr std::size_t kNodeHeader = 8;

static_assert(alignof(JSN_Value) <= kNodeHeader && alignof(JSN_Section) <= kNodeHeader &&
                  alignof(JSN_Array) <= kNodeHeader,
              "nodes are placed at multiples of the header size");
static_assert(sizeof(JSN_NodeArena::Chunk*) == kNodeHeader, "header holds a chunk pointer");

void* PlaceNode(unsigned char* block, JSN_NodeArena::Chunk* chunk)
{
    // The caller passes a block aligned to the header size; the object then starts one header
    // further on and is aligned as well.
    std::memcpy(block, &chunk, sizeof chunk);
    return block + kNodeHeader;
}

// Takes count off the chunk's count; the chunk goes back to the heap when that was the rest.
void DropFromChunk(JSN_NodeArena::Chunk* chunk, int64_t count)
{
    // fetch_sub returns the old count, so equality with the amount taken off means that nothing is
    // left.
    if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count)
    {
        // Read out before the chunk is freed, because the pointer lies inside it. The hold on the
        // table goes last.
        JSN_NameTable* names = chunk->names;
        chunk->~Chunk();
        MEM_HeapFree(chunk);
        names->NameTable_Drop();
    }
}

uint64_t HashName(const char16_t* text, int32_t length)
{
    uint64_t h = 0xcbf29ce484222325ull ^ uint64_t(length);
    for (int32_t i = 0; i < length; ++i) h = (h ^ text[i]) * 0x100000001b3ull;
    // Only the low bits choose a slot, so higher bits are folded into them.
    return h ^ (h >> 29);
}

} // namespace

void* JSN_NodeArena::NodeArena_Alloc(std::size_t size)
{
    // Header plus object, rounded up to a multiple of 8: a size of 20 needs 28 bytes and takes 32.
    // The next node therefore starts aligned too.
    const std::size_t need = (size + kNodeHeader + kNodeHeader - 1) & ~(kNodeHeader - 1);
    // Without a chunk both pointers are null and the room is zero, so the first node takes this
    // path as well.
    if (need > std::size_t(m_End - m_Next))
    {
        // An object too large for an empty chunk becomes a heap node with a null header. The
        // current chunk stays in use, and m_Made does not count the object.
        if (need > kChunkBytes - sizeof(Chunk)) return JSN_Node::operator new(size);
        // The unused end of the old chunk is given up; from here on the chunk lives only as long
        // as its nodes.
        NodeArena_Release();
        if (!m_Names) m_Names = new JSN_NameTable;
        unsigned char* block = static_cast<unsigned char*>(MEM_HeapAlloc(kChunkBytes));
        // Relaxed order is enough, since the arena's own hold keeps the table alive during the
        // call.
        m_Names->holds.fetch_add(1, std::memory_order_relaxed);
        m_Chunk = new (block) Chunk{{kArenaHold}, m_Names};
        m_Next = block + sizeof(Chunk);
        m_End = block + kChunkBytes;
    }
    unsigned char* block = m_Next;
    m_Next += need;
    // Has to match the nodes placed in this chunk exactly, because NodeArena_Release puts this
    // number in place of the hold.
    ++m_Made;
    return PlaceNode(block, m_Chunk);
}

JSN_NodeArena::~JSN_NodeArena()
{
    // Nodes may outlive the arena. Their chunk keeps its count and its hold on the name table, so
    // the names they point to stay as well.
    NodeArena_Release();
    if (!m_Names) return;
    std::vector<JSN_NameTable::Slot>().swap(m_Names->slots); // only the read looks names up
    m_Names->NameTable_Drop();
}

// Returns one shared string for equal names. It first tries the name that followed the last one
// before, then the hash table, and adds an entry when both fail. The pointer belongs to the table
// and is good while the arena or one of its chunks holds it.
const JSN_String* JSN_NodeArena::NodeArena_Intern(JSN_View name)
{
    if (!m_Names) m_Names = new JSN_NameTable;
    JSN_NameTable& table = *m_Names;
    // Keeps at least half of the slots empty, so that the probing loops below always meet an empty
    // one and end. The first call makes 64 slots; once 32 names are in, the next call makes 128.
    if (table.count * 2 >= table.slots.size())
    {
        // Twice the size, the strings placed again.
        std::vector<JSN_NameTable::Slot> slots(table.slots.empty() ? 64 : table.slots.size() * 2,
                                               JSN_NameTable::Slot{0, nullptr});
        const size_t mask = slots.size() - 1;
        for (const JSN_NameTable::Slot& s : table.slots)
        {
            if (!s.entry) continue;
            size_t i = s.hash & mask;
            while (slots[i].entry) i = (i + 1) & mask;
            // The stored hash is used again and the entry itself does not move, so pointers to its
            // string stay good.
            slots[i] = s;
        }
        table.slots.swap(slots);
    }
    auto same = [&name](const JSN_String& string) { return JSN_Equals(JSN_ToView(string), name); };
    // With objects {x, y} read over and over, the first three names go through the hash. By then x
    // leads to y and y leads to x, and from the fourth name on this guess hits.
    if (table.last && table.last->next && same(table.last->next->string))
    {
        table.last = table.last->next;
        return &table.last->string;
    }
    const uint64_t hash = HashName(name.m_Text, name.m_Length);
    const size_t mask = table.slots.size() - 1;
    size_t i = hash & mask;
    JSN_NameTable::Entry* entry = nullptr;
    for (; table.slots[i].entry; i = (i + 1) & mask)
        if (table.slots[i].hash == hash && same(table.slots[i].entry->string))
        {
            entry = table.slots[i].entry;
            break;
        }
    if (!entry)
    {
        entry = &table.entries.emplace_back(name);
        ++table.count;
        table.slots[i] = JSN_NameTable::Slot{hash, entry};
    }
    // Also runs after a wrong guess, so the link follows the latest order of names.
    if (table.last) table.last->next = entry;
    table.last = entry;
    return &entry->string;
}

void JSN_NodeArena::NodeArena_Release()
{
    if (!m_Chunk) return;
    // When all nodes of the chunk are already deleted, this takes off exactly what remains and the
    // chunk is freed here.
    DropFromChunk(m_Chunk, kArenaHold - m_Made);
    m_Chunk = nullptr;
    m_Next = m_End = nullptr;
    m_Made = 0;
}

void* JSN_Node::operator new(std::size_t size)
{
    // The null header marks a heap node, which operator delete returns to the heap block by block.
    return PlaceNode(static_cast<unsigned char*>(MEM_HeapAlloc(size + kNodeHeader)), nullptr);
}

void* JSN_Node::operator new(std::size_t size, JSN_NodeArena& arena)
{
    return arena.NodeArena_Alloc(size);
}

void JSN_Node::operator delete(void* object)
{
    if (!object) return;
    // The header lies before the object, so it can still be read after the destructor has run.
    unsigned char* block = static_cast<unsigned char*>(object) - kNodeHeader;
    JSN_NodeArena::Chunk* chunk;
    std::memcpy(&chunk, block, sizeof chunk);
    if (!chunk)
        MEM_HeapFree(block);
    else
        DropFromChunk(chunk, 1);
}

// C++ calls this form when a constructor throws after an allocation from the arena. The header
// already tells where the memory came from.
void JSN_Node::operator delete(void* object, JSN_NodeArena&)
{
    JSN_Node::operator delete(object);
}

namespace
{

// Deletes the children of a container that is cleared: a run of nodes from one chunk takes the
// chunk's count down once, not once per node.
class JsnNodeFreeRun
{
public:
    JsnNodeFreeRun() = default;
    JsnNodeFreeRun(const JsnNodeFreeRun&) = delete;
    JsnNodeFreeRun& operator=(const JsnNodeFreeRun&) = delete;
    ~JsnNodeFreeRun() { FreeRun_Flush(); }

    void FreeRun_Delete(JSN_Node* node)
    {
        // Nodes made through the node allocation start at their object; one that starts elsewhere
        // (a document held as a member) has its own allocation.
        if (dynamic_cast<void*>(node) != static_cast<void*>(node))
        {
            delete node;
            return;
        }
        // Only the destructor runs here; the memory is handed back below through the header. The
        // caller has already cut the node's connector, so the destructor finds no parent to report
        // to.
        node->~JSN_Node();
        unsigned char* block = reinterpret_cast<unsigned char*>(node) - kNodeHeader;
        JSN_NodeArena::Chunk* chunk;
        std::memcpy(&chunk, block, sizeof chunk);
        if (!chunk)
        {
            MEM_HeapFree(block);
            return;
        }
        // A run covers one chunk only, so the nodes gathered for the former chunk are settled
        // before the next one starts.
        if (chunk != m_Chunk)
        {
            FreeRun_Flush();
            m_Chunk = chunk;
        }
        // Until the flush the chunk's count still includes these nodes, so the chunk cannot be
        // freed in the middle of the run.
        ++m_Count;
    }

    void FreeRun_Flush()
    {
        if (m_Chunk) DropFromChunk(m_Chunk, m_Count);
        m_Chunk = nullptr;
        m_Count = 0;
    }

private:
    JSN_NodeArena::Chunk* m_Chunk = nullptr;
    int64_t m_Count = 0;
};

} // namespace

// ---- JSN_Node ----

JSN_Node::~JSN_Node()
{
    // A node that is deleted directly takes itself out of its parent this way, so the parent keeps
    // no pointer to it. SetMember and SetAt depend on this when they delete the element they
    // replace.
    Node_Detach();
}

void JSN_Node::Node_Detach()
{
    // The owner's Node_RemoveChild destroys the connector and sets m_Connector to null. Ownership
    // then lies with the caller, and a second detach does nothing.
    if (m_Connector) m_Connector->Connector_GetOwner()->Node_RemoveChild(this);
}

int JSN_Node::Node_RemoveChild(JSN_Node*)
{
    return 0;
}
int JSN_Node::Node_CopyFrom(JSN_Node*, int)
{
    return 0;
}
JSN_Node* JSN_Node::Node_Clone() const
{
    return nullptr;
}
int JSN_Node::Node_Merge(const JSN_Node*, int)
{
    return 0;
}

// The casts go by the type number and return null for another type. The node itself must not be
// null, as it is asked for its type.
JSN_Section* JSN_Node::Node_AsSection(JSN_Node* node)
{
    return node->Node_GetType() == TYPE_SECTION ? static_cast<JSN_Section*>(node) : nullptr;
}
JSN_Array* JSN_Node::Node_AsArray(JSN_Node* node)
{
    return node->Node_GetType() == TYPE_ARRAY ? static_cast<JSN_Array*>(node) : nullptr;
}
JSN_Value* JSN_Node::Node_AsValue(JSN_Node* node)
{
    return node->Node_GetType() == TYPE_VALUE ? static_cast<JSN_Value*>(node) : nullptr;
}
const JSN_Section* JSN_Node::Node_AsSection(const JSN_Node* node)
{
    return node->Node_GetType() == TYPE_SECTION ? static_cast<const JSN_Section*>(node) : nullptr;
}
const JSN_Array* JSN_Node::Node_AsArray(const JSN_Node* node)
{
    return node->Node_GetType() == TYPE_ARRAY ? static_cast<const JSN_Array*>(node) : nullptr;
}
const JSN_Value* JSN_Node::Node_AsValue(const JSN_Node* node)
{
    return node->Node_GetType() == TYPE_VALUE ? static_cast<const JSN_Value*>(node) : nullptr;
}

namespace
{

// True when the node lies below the container (so deleting a child of the container may delete it).
bool IsBelow(const JSN_Node* node, const JSN_Node* container)
{
    // Climbs from owner to owner up to the root. The container does not count as lying below
    // itself.
    for (const JSN_Node::ConnectorBase* c = node->Node_GetConnector(); c;
         c = c->Connector_GetOwner()->Node_GetConnector())
        if (c->Connector_GetOwner() == container) return true;
    return false;
}

} // namespace

static_assert(sizeof(JSN_Section::Connector) <= JSN_Node::CONNECTOR_SIZE, "connector storage too small");
static_assert(sizeof(JSN_Array::Connector) <= JSN_Node::CONNECTOR_SIZE, "connector storage too small");

// ---- JSN_Section ----

JSN_Section::~JSN_Section()
{
    // Done here, while the member list still exists; the base destructor afterwards only detaches
    // the section itself.
    Section_Clear();
}

// Makes a copy of the name and sets the lowest bit of its address to mark it as owned. Heap
// strings are aligned, so that bit is otherwise zero.
JSN_Section::Connector::Connector(JSN_Section* owner, JSN_Node* child, JSN_View name)
    : ConnectorBase(owner, child), m_Name(reinterpret_cast<uintptr_t>(new JSN_String(name)) | 1)
{
}

JSN_Section::Connector::~Connector()
{
    // A name with the bit clear belongs to someone else and is left alone.
    if (m_Name & 1) delete Connector_GetNameString();
}

// Each conditional picks the pointer to patch: the neighbour's, or the section's own end when
// there is no neighbour. Taking out the only member sets m_First and m_Last to null.
void JSN_Section::Section_Unlink(Connector* c)
{
    (c->m_Previous ? c->m_Previous->m_Next : m_First) = c->m_Next;
    (c->m_Next ? c->m_Next->m_Previous : m_Last) = c->m_Previous;
    c->m_Previous = c->m_Next = nullptr;
    --m_Count;
}

int JSN_Section::Node_RemoveChild(JSN_Node* node)
{
    if (!node || !node->m_Connector || node->m_Connector->Connector_GetOwner() != this) return 0;
    Connector* c = static_cast<Connector*>(node->m_Connector);
    node->m_Connector = nullptr;
    Section_Unlink(c);
    // Ends the connector without freeing memory, since it was built inside the node. The node
    // itself is not deleted and now belongs to the caller.
    c->~Connector();
    return 1;
}

// Adds without looking for the name or for a former parent. The caller must pass a node that is
// not attached, and a name not yet in use if names are to stay unique.
JSN_Section::Connector* JSN_Section::Section_AppendMember(JSN_View name, JSN_Node* node)
{
    return Section_Link(new (node->Node_GetConnectorStorage()) Connector(this, node, name));
}

JSN_Section::Connector* JSN_Section::Section_Link(Connector* c)
{
    c->m_Child->m_Connector = c;
    c->m_Previous = m_Last;
    c->m_Next = nullptr;
    (m_Last ? m_Last->m_Next : m_First) = c;
    m_Last = c;
    ++m_Count;
    return c;
}

void JSN_Section::Section_TakeMembers(JSN_Section& other)
{
    if (&other == this || !other.m_First) return;
    // Owners are changed one by one, then the whole chain is hooked on at the end. Names are not
    // compared: if both sections have a member "a", both stay and Section_FindMember finds the one
    // that was here first.
    for (Connector* c = other.m_First; c; c = c->m_Next) c->m_Owner = this;
    other.m_First->m_Previous = m_Last;
    (m_Last ? m_Last->m_Next : m_First) = other.m_First;
    m_Last = other.m_Last;
    m_Count += other.m_Count;
    other.m_First = other.m_Last = nullptr;
    other.m_Count = 0;
}

// Takes ownership of the node on success. Null means the name was empty or the node was null or
// this section, and the node then stays with the caller. A replaced member is not kept in place:
// the new one goes to the end of the list.
JSN_Section::Connector* JSN_Section::Section_SetMember(JSN_View name, JSN_Node* node)
{
    if (name.m_Length == 0 || !node || node == this) return nullptr;
    Connector* existing = Section_FindMember(name);
    if (existing && existing->m_Child == node) return existing;
    // When a member goes or the node moves, the name may be one that goes with them: copy it.
    JSN_String copy;
    if (existing || node->m_Connector)
    {
        copy = name;
        name = JSN_ToView(copy);
    }
    node->Node_Detach(); // before the old member goes: the node may lie inside it
    // The destructor of the child unlinks the old member, so the connector must not be used after
    // this.
    if (existing) delete existing->m_Child;
    return Section_AppendMember(name, node);
}

JSN_Section::Connector* JSN_Section::Section_FindMember(JSN_View name) const
{
    // A walk from the front that compares names exactly, so the cost grows with the number of
    // members and the first of equal names wins.
    for (Connector* c = Section_GetFirst(); c; c = c->Connector_GetNext())
        if (JSN_Equals(JSN_ToView(*c->Connector_GetNameString()), name)) return c;
    return nullptr;
}

JSN_Section* JSN_Section::Section_GetSection(JSN_View name, int create)
{
    // A member of another type does not count as found. With create set it is then deleted and
    // replaced by an empty section; without create it stays and the result is null.
    // Section_GetValue and Section_LookupArray work the same way.
    if (Connector* c = Section_FindMember(name))
        if (JSN_Section* s = Node_AsSection(c->m_Child)) return s;
    if (!create || name.m_Length == 0) return nullptr;
    JSN_Section* s = new JSN_Section();
    Section_SetMember(name, s);
    return s;
}

JSN_Value* JSN_Section::Section_GetValue(JSN_View name, int create)
{
    if (Connector* c = Section_FindMember(name))
        if (JSN_Value* v = Node_AsValue(c->m_Child)) return v;
    if (!create || name.m_Length == 0) return nullptr;
    JSN_Value* v = new JSN_Value();
    Section_SetMember(name, v);
    return v;
}

JSN_Array* JSN_Section::Section_LookupArray(JSN_View name, int create)
{
    if (Connector* c = Section_FindMember(name))
        if (JSN_Array* a = Node_AsArray(c->m_Child)) return a;
    if (!create || name.m_Length == 0) return nullptr;
    JSN_Array* a = new JSN_Array();
    Section_SetMember(name, a);
    return a;
}

JSN_Array* JSN_Section::Section_GetArray(JSN_View name, int32_t capacity)
{
    JSN_Array* a = nullptr;
    if (Connector* c = Section_FindMember(name)) a = Node_AsArray(c->m_Child);
    if (!a)
    {
        a = new JSN_Array();
        // An empty name is refused, and the new array then still belongs to this method.
        if (!Section_SetMember(name, a))
        {
            delete a;
            return nullptr;
        }
    }
    a->Array_Reserve(capacity);
    return a;
}

int32_t JSN_Section::Section_Clear()
{
    const int32_t former = m_Count;
    JsnNodeFreeRun run;
    while (Connector* c = m_First)
    {
        JSN_Node* child = c->m_Child;
        // A read makes nodes one after another in memory and they go in the same order: the
        // memory a little ahead is asked for while this member goes.
        JSN_PrefetchNode(reinterpret_cast<const char*>(child) + 1024);
        // The member leaves the list before its node goes, as a removal would take it out.
        m_First = c->m_Next;
        (m_First ? m_First->m_Previous : m_Last) = nullptr;
        --m_Count;
        // Cut before the delete, so that the node's destructor does not call back into
        // Node_RemoveChild for a member already unlinked.
        child->m_Connector = nullptr;
        c->~Connector();
        run.FreeRun_Delete(child);
    }
    return former;
}

JSN_Section* JSN_Section::Section_GetSectionOr(JSN_Node* section, JSN_View name, JSN_Node* fallback)
{
    if (section)
    {
        if (JSN_Section* s = Node_AsSection(section))
        {
            // A member that exists but is not a section gives null, not the fallback. The fallback
            // serves when the name is missing or the first node is null or no section.
            if (Connector* c = s->Section_FindMember(name)) return Node_AsSection(c->m_Child);
        }
    }
    return fallback ? Node_AsSection(fallback) : nullptr;
}

JSN_Node* JSN_Section::Section_FindNumbered(JSN_View name, int32_t number, int plainName,
                                            JSN_Node* fallback) const
{
    // For "Item" and 3 this looks up "Item3", then "Item" if plainName is set, and returns the
    // fallback when neither exists.
    JSN_String numbered(name);
    const std::string digits = std::to_string(number);
    numbered += digits.c_str();
    if (Connector* c = Section_FindMember(JSN_ToView(numbered))) return c->m_Child;
    if (plainName)
        if (Connector* c = Section_FindMember(name)) return c->m_Child;
    return fallback;
}

int64_t JSN_Section::Section_GetInt(JSN_View name, int64_t fallback, int acceptBoolean) const
{
    Connector* c = Section_FindMember(name);
    if (!c) return fallback;
    const JSN_Value* v = Node_AsValue(static_cast<const JSN_Node*>(c->m_Child));
    if (!v) return fallback;
    // Reals are not converted: a member stored as the number 2.0 gives the fallback. Booleans give
    // 0 or 1, and only when they are accepted.
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER) return v->Value_GetInteger();
    if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN && acceptBoolean) return v->Value_GetFlag();
    return fallback;
}

namespace
{
// A real (or an integer when accepted) as a float, else the fallback.
float JsnValueAsFloat(const JSN_Value* v, float fallback, int acceptIntegers)
{
    if (!v) return fallback;
    if (v->Value_GetKind() == JSN_Value::KIND_NUMBER)
    {
        // Reals beyond the float range become infinities, as the hardware would round them.
        const double d = v->Value_GetNumber();
        // C++ leaves the conversion of a double outside the float range undefined, so the limits
        // are tested first: 1e39 gives infinity. NaN fails both comparisons and is converted as
        // NaN.
        if (d > double(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
        if (d < -double(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(d);
    }
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER && acceptIntegers)
        return static_cast<float>(v->Value_GetInteger());
    return fallback;
}
} // namespace

float JSN_Section::Section_GetFloat(JSN_View name, float fallback, int acceptIntegers) const
{
    Connector* c = Section_FindMember(name);
    if (!c) return fallback;
    return JsnValueAsFloat(Node_AsValue(static_cast<const JSN_Node*>(c->m_Child)), fallback, acceptIntegers);
}

int JSN_Section::Section_HasString(JSN_View name) const
{
    Connector* c = Section_FindMember(name);
    if (!c) return 0;
    const JSN_Value* v = Node_AsValue(static_cast<const JSN_Node*>(c->m_Child));
    return v && v->Value_GetKind() == JSN_Value::KIND_STRING ? 1 : 0;
}

bool JSN_Section::Section_HasNumber(JSN_View name) const
{
    Connector* c = Section_FindMember(name);
    if (!c) return false;
    const JSN_Value* v = Node_AsValue(static_cast<const JSN_Node*>(c->m_Child));
    return v &&
           (v->Value_GetKind() == JSN_Value::KIND_INTEGER || v->Value_GetKind() == JSN_Value::KIND_NUMBER);
}

uint64_t JSN_Section::Section_GetU64(JSN_View name, uint64_t fallback, int acceptBoolean) const
{
    Connector* c = Section_FindMember(name);
    if (!c) return fallback;
    const JSN_Value* v = Node_AsValue(static_cast<const JSN_Node*>(c->m_Child));
    if (!v) return fallback;
    // The bits are kept and negative integers wrap: -1 comes out as 18446744073709551615. This way
    // values above the signed range survive storage as a signed integer.
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER) return static_cast<uint64_t>(v->Value_GetInteger());
    if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN && acceptBoolean) return v->Value_GetFlag() ? 1u : 0u;
    return fallback;
}

bool JSN_Section::Section_GetBool(JSN_View name, bool fallback, int acceptIntegers) const
{
    Connector* c = Section_FindMember(name);
    if (!c) return fallback;
    const JSN_Value* v = Node_AsValue(static_cast<const JSN_Node*>(c->m_Child));
    if (!v) return fallback;
    if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN) return v->Value_GetFlag() != 0;
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER && acceptIntegers) return v->Value_GetInteger() != 0;
    return fallback;
}

bool JSN_Section::Section_IsIntegerOrBool(JSN_View name) const
{
    Connector* c = Section_FindMember(name);
    if (!c) return false;
    const JSN_Value* v = Node_AsValue(static_cast<const JSN_Node*>(c->m_Child));
    return v && v->Value_IsBool(1);
}

JSN_Section& JSN_Section::Section_SetBool(JSN_View name, bool value)
{
    // Section_GetValue returns null for an empty name, and nothing is set then. A section or array
    // under the name is replaced by a value. The other setters share this, and all return the
    // section so that calls can be chained.
    if (JSN_Value* v = Section_GetValue(name, 1)) v->Value_SetBoolean(value);
    return *this;
}

JSN_Section& JSN_Section::Section_SetReal(JSN_View name, double value)
{
    if (JSN_Value* v = Section_GetValue(name, 1)) v->Value_SetNumber(value);
    return *this;
}

JSN_Section& JSN_Section::Section_SetInteger(JSN_View name, int64_t value)
{
    if (JSN_Value* v = Section_GetValue(name, 1)) v->Value_SetInteger(value);
    return *this;
}

JSN_Section& JSN_Section::Section_SetString(JSN_View name, JSN_View value)
{
    if (JSN_Value* v = Section_GetValue(name, 1)) v->Value_SetString(value);
    return *this;
}

const JSN_String& JSN_Section::Section_GetStringOrDefault(JSN_View name, const JSN_String& fallback) const
{
    if (Connector* c = Section_FindMember(name))
        if (const JSN_Value* v = Node_AsValue(static_cast<const JSN_Node*>(c->m_Child)))
            return v->Value_GetString(fallback);
    // The fallback is returned as its copy in the string pool, so the reference stays good after a
    // temporary passed as fallback is gone.
    return JSN_Value::StringReferences::StringReferences_Get(JSN_ToView(fallback));
}

JSN_Node* JSN_Section::Node_GetChild(int32_t index)
{
    if (index < 0) return nullptr;
    Connector* c = Section_GetFirst();
    // Walks the list for each call, so visiting all children by index takes quadratic time. An
    // index past the end gives null.
    for (; c && index > 0; --index) c = c->Connector_GetNext();
    return c ? c->m_Child : nullptr;
}

const JSN_Node* JSN_Section::Node_GetChildConst(int32_t index) const
{
    return const_cast<JSN_Section*>(this)->Node_GetChild(index);
}

// With copy set the members are cloned; without it they move and leave the other section. A member
// here with the same name is replaced. The result is the number of members set.
int JSN_Section::Node_CopyFrom(JSN_Node* other, int copy)
{
    JSN_Section* o = Node_AsSection(other);
    if (!o || o == this) return 0;
    int set = 0;
    Connector* c = o->Section_GetFirst();
    while (c)
    {
        Connector* next = c->Connector_GetNext(); // a move takes c out of the other section
        JSN_Node* node = copy ? c->m_Child->Node_Clone() : c->m_Child;
        if (Section_SetMember(JSN_ToView(c->ConnectorBase_GetName()), node))
            ++set;
        else if (copy)
            delete node;
        // A node that was refused has been deleted if it was a clone; in a move it simply stays in
        // the other section.
        c = next;
    }
    return set;
}

JSN_Node* JSN_Section::Node_Clone() const
{
    JSN_Section* s = new JSN_Section();
    for (Connector* c = Section_GetFirst(); c; c = c->Connector_GetNext())
        s->Section_AppendMember(JSN_ToView(c->ConnectorBase_GetName()), c->m_Child->Node_Clone());
    return s;
}

// Mode 0 goes into shared names and adds the missing ones, mode 2 replaces shared names and adds
// nothing, and other modes only go into shared names. In mode 0, {a:1, b:{c:2}} merged with
// {b:{d:3}, e:4} gives {a:1, b:{c:2, d:3}, e:4}. Where the types differ, modes other than 2 keep
// the member that is here.
int JSN_Section::Node_Merge(const JSN_Node* other, int mode)
{
    const JSN_Section* o = Node_AsSection(other);
    if (!o) return 0;
    if (o == this) return 1;
    // A source below this section could be deleted by a replacement: merge from a copy then.
    std::unique_ptr<JSN_Node> copy;
    if (IsBelow(o, this))
    {
        copy.reset(o->Node_Clone());
        o = static_cast<const JSN_Section*>(copy.get());
    }
    // Additions wait until the walk is over, so the lookups see only members that were here
    // before. The connectors noted belong to the source, and a copy made above has to live until
    // they are used.
    std::vector<std::pair<const Connector*, JSN_Node*>> added;
    for (const Connector* c = o->Section_GetFirst(); c; c = c->Connector_GetNext())
    {
        Connector* mine = Section_FindMember(JSN_ToView(c->ConnectorBase_GetName()));
        if (mine)
        {
            if (mode == 2)
                Section_SetMember(JSN_ToView(c->ConnectorBase_GetName()), c->m_Child->Node_Clone());
            else
                mine->m_Child->Node_Merge(c->m_Child, mode);
        }
        else if (mode == 0)
        {
            added.emplace_back(c, c->m_Child->Node_Clone());
        }
    }
    for (auto& [c, node] : added) Section_AppendMember(JSN_ToView(c->ConnectorBase_GetName()), node);
    return 1;
}

// ---- JSN_Array ----

JSN_Array::Slots::~Slots()
{
    // The pointer table was allocated like a node, on the heap or in a chunk, so it goes back the
    // same way, through its header.
    if (m_Data) JSN_Node::operator delete(m_Data);
}

void JSN_Array::Slots::Slots_Grow(size_t capacity, JSN_NodeArena* arena)
{
    const size_t bytes = capacity * sizeof(Connector*);
    auto** data =
        static_cast<Connector**>(arena ? arena->NodeArena_Alloc(bytes) : JSN_Node::operator new(bytes));
    // Connectors know their slot by index and not by address, so moving the table requires no
    // change in them.
    if (m_Count) std::memcpy(data, m_Data, m_Count * sizeof(Connector*));
    if (m_Data) JSN_Node::operator delete(m_Data);
    m_Data = data;
    m_Capacity = static_cast<uint32_t>(capacity);
}

void JSN_Array::Slots::resize(size_t count)
{
    // Grows at least to double: from a capacity of 8, a count of 9 gives 16 and a count of 40
    // gives 40. When shrinking, only the count drops; the elements must have been deleted before.
    if (count > m_Capacity)
        Slots_Grow(count > size_t(m_Capacity) * 2 ? count : size_t(m_Capacity) * 2, nullptr);
    for (size_t i = m_Count; i < count; ++i) m_Data[i] = nullptr;
    m_Count = static_cast<uint32_t>(count);
}

JSN_Array::~JSN_Array()
{
    Array_Resize(0);
}

int JSN_Array::Node_RemoveChild(JSN_Node* node)
{
    if (!node || !node->m_Connector || node->m_Connector->Connector_GetOwner() != this) return 0;
    Connector* c = static_cast<Connector*>(node->m_Connector);
    node->m_Connector = nullptr;
    // The slot stays as an empty one, so the array keeps its length and the other elements keep
    // their indexes.
    m_Slots[c->m_Index] = nullptr;
    c->~Connector();
    return 1;
}

// Puts the node behind the last slot without detaching or checking it, so it must be non-null and
// without a parent.
void JSN_Array::Array_Append(JSN_Node* node)
{
    Connector* c =
        new (node->Node_GetConnectorStorage()) Connector(this, node, static_cast<int32_t>(m_Slots.size()));
    node->m_Connector = c;
    m_Slots.push_back(c);
}

JSN_Array::Connector* JSN_Array::Array_SetAt(int32_t index, JSN_Node* node)
{
    // A refused node stays with the caller; on success the array owns it.
    if (index < 0 || !node || node == this) return nullptr;
    if (index < static_cast<int32_t>(m_Slots.size()))
    {
        Connector* slot = m_Slots[index];
        if (slot && slot->m_Child == node) return slot;
    }
    node->Node_Detach(); // first: the node may lie inside the element it replaces
    if (index < static_cast<int32_t>(m_Slots.size()))
    {
        // The destructor of the old element empties the slot through Node_RemoveChild, and the new
        // connector fills it below.
        if (Connector* slot = m_Slots[index]) delete slot->m_Child;
    }
    else
    {
        // Slots skipped on the way stay null: setting index 5 in an array of 2 makes the length 6
        // and leaves 2, 3 and 4 empty.
        m_Slots.resize(static_cast<size_t>(index) + 1);
    }
    Connector* c = new (node->Node_GetConnectorStorage()) Connector(this, node, index);
    node->m_Connector = c;
    m_Slots[index] = c;
    return c;
}

JSN_Node* JSN_Array::Array_GetNode(int32_t index) const
{
    // Null means an index outside the array or an empty slot; the two look the same to the caller.
    if (index < 0 || index >= static_cast<int32_t>(m_Slots.size())) return nullptr;
    Connector* c = m_Slots[index];
    return c ? c->m_Child : nullptr;
}

JSN_Section* JSN_Array::Array_GetSection(int32_t index)
{
    if (JSN_Node* n = Array_GetNode(index))
        if (JSN_Section* s = Node_AsSection(n)) return s;
    // Always creates for an index of zero or more: it lengthens the array if needed and replaces
    // an element of another type. Array_GetArray and Array_GetValue do so only with create set.
    if (index < 0) return nullptr;
    JSN_Section* s = new JSN_Section();
    Array_SetAt(index, s);
    return s;
}

JSN_Array* JSN_Array::Array_GetArray(int32_t index, int create)
{
    if (JSN_Node* n = Array_GetNode(index))
        if (JSN_Array* a = Node_AsArray(n)) return a;
    if (!create || index < 0) return nullptr;
    JSN_Array* a = new JSN_Array();
    Array_SetAt(index, a);
    return a;
}

JSN_Value* JSN_Array::Array_GetValue(int32_t index, int create)
{
    if (JSN_Node* n = Array_GetNode(index))
        if (JSN_Value* v = Node_AsValue(n)) return v;
    if (!create || index < 0) return nullptr;
    JSN_Value* v = new JSN_Value();
    Array_SetAt(index, v);
    return v;
}

JSN_Array* JSN_Array::Array_Resize(int32_t count)
{
    if (count < 0)
    {
        // With checks on, a negative count clears the flag and goes to MOS_Terminate; with checks
        // off the array is returned unchanged.
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("CON_Array1::Resize()", "Negative size not allowed");
        }
        return this;
    }
    // The elements go in the order they were made in, so that the walk follows the memory.
    const size_t size = m_Slots.size();
    JsnNodeFreeRun run;
    for (size_t i = static_cast<size_t>(count); i < size; ++i)
    {
        // A connector lies in its node, after the node's header and start.
        if (i + 4 < size && m_Slots[i + 4])
            JSN_PrefetchNode(reinterpret_cast<const char*>(m_Slots[i + 4]) - 32);
        if (Connector* c = m_Slots[i])
        {
            // The slot is emptied before its node goes, as a removal would empty it.
            JSN_Node* child = c->m_Child;
            m_Slots[i] = nullptr;
            child->m_Connector = nullptr;
            c->~Connector();
            run.FreeRun_Delete(child);
        }
    }
    // The slots beyond the count are null by now, so dropping them loses no node. When the array
    // grows, the new slots start out null.
    m_Slots.resize(static_cast<size_t>(count));
    return this;
}

JSN_Array* JSN_Array::Array_Reserve(int32_t capacity)
{
    if (capacity > 0) m_Slots.reserve(capacity);
    return this;
}

int32_t JSN_Array::Array_GetFloats(float* output, int32_t maximum) const
{
    int32_t n = 0;
    const int32_t count = static_cast<int32_t>(m_Slots.size());
    // The maximum limits the slots looked at, not the floats found. Results are packed: [1, "a",
    // 2] gives 1 and 2 with a maximum of 3, but only 1 with a maximum of 2.
    for (int32_t i = 0; i < count && i < maximum; ++i)
    {
        const JSN_Node* node = Array_GetNode(i);
        const JSN_Value* v = node ? Node_AsValue(node) : nullptr;
        if (!v) continue;
        if (v->Value_GetKind() == JSN_Value::KIND_NUMBER)
            output[n++] = static_cast<float>(v->Value_GetNumber());
        else if (v->Value_GetKind() == JSN_Value::KIND_INTEGER)
            output[n++] = static_cast<float>(v->Value_GetInteger());
    }
    return n;
}

float JSN_Array::Array_GetFloat(int32_t index, float fallback, int acceptIntegers) const
{
    const JSN_Node* node = Array_GetNode(index);
    return JsnValueAsFloat(node ? Node_AsValue(node) : nullptr, fallback, acceptIntegers);
}

int32_t JSN_Array::Array_SetFloats(const float* values, int32_t count)
{
    if (count < 0) return 0;
    Array_Resize(count);
    // Values already in place are reused; empty slots and elements of other types get a new value.
    // After this the array holds exactly count elements.
    for (int32_t i = 0; i < count; ++i) Array_GetValue(i, 1)->Value_SetFloat(values[i]);
    return count;
}

JSN_Value* JSN_Array::Array_FindString(JSN_View text, int ignoreCase) const
{
    // Folds only A to Z, so letters outside ASCII have to match exactly even when case is ignored.
    auto fold = [](char16_t u) -> char16_t
    { return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u; };
    for (Connector* c : m_Slots)
    {
        if (!c) continue;
        JSN_Value* v = Node_AsValue(c->m_Child);
        const JSN_String* s = v ? v->Value_GetStringPointer() : nullptr;
        // Different lengths rule a string out before its units are compared. Empty slots,
        // containers and values without a string are passed over.
        if (!s || s->StringMemory_GetLength() != text.m_Length) continue;
        const char16_t* t = s->StringMemory_GetText();
        bool equal = true;
        for (int32_t i = 0; i < text.m_Length && equal; ++i)
            equal = ignoreCase ? fold(t[i]) == fold(text.m_Text[i]) : t[i] == text.m_Text[i];
        if (equal) return v;
    }
    return nullptr;
}

int JSN_Array::Node_CopyFrom(JSN_Node* other, int copy)
{
    JSN_Array* o = Node_AsArray(other);
    if (!o || o == this) return 0;
    const int32_t n = static_cast<int32_t>(o->m_Slots.size());
    // Only lengthens: elements beyond the source's length stay as they are.
    if (static_cast<int32_t>(m_Slots.size()) < n) Array_Resize(n);
    for (int32_t i = 0; i < n; ++i)
    {
        JSN_Node* node = o->Array_GetNode(i);
        if (!node) continue;
        // A moved node leaves an empty slot in the other array. Empty source slots were skipped
        // above and do not clear the element here, yet the result counts them.
        Array_SetAt(i, copy ? node->Node_Clone() : node);
    }
    return n;
}

JSN_Node* JSN_Array::Node_Clone() const
{
    JSN_Array* a = new JSN_Array();
    // Sized first, with empty slots, so that gaps in the source stay gaps at the same indexes.
    a->m_Slots.resize(m_Slots.size());
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i])
        {
            JSN_Node* node = m_Slots[i]->m_Child->Node_Clone();
            Connector* c = new (node->Node_GetConnectorStorage()) Connector(a, node, static_cast<int32_t>(i));
            node->m_Connector = c;
            a->m_Slots[i] = c;
        }
    return a;
}

// Works by index as the section merge does by name, with the same modes. Mode 0 fills empty slots
// and lengthens the array, mode 2 replaces elements present on both sides, and other modes only
// merge into them.
int JSN_Array::Node_Merge(const JSN_Node* other, int mode)
{
    const JSN_Array* o = Node_AsArray(other);
    if (!o) return 0;
    if (o == this) return 1;
    std::unique_ptr<JSN_Node> copy;
    if (IsBelow(o, this))
    {
        copy.reset(o->Node_Clone());
        o = static_cast<const JSN_Array*>(copy.get());
    }
    std::vector<std::pair<int32_t, JSN_Node*>> added;
    const int32_t n = static_cast<int32_t>(o->m_Slots.size());
    for (int32_t i = 0; i < n; ++i)
    {
        const JSN_Node* theirs = o->Array_GetNode(i);
        if (!theirs) continue;
        JSN_Node* mine = Array_GetNode(i);
        if (mine)
        {
            if (mode == 2)
                Array_SetAt(i, theirs->Node_Clone());
            else
                mine->Node_Merge(theirs, mode);
        }
        else if (mode == 0)
        {
            added.emplace_back(i, theirs->Node_Clone());
        }
    }
    // Filled in after the walk; an index past the end lengthens the array.
    for (auto& [i, node] : added) Array_SetAt(i, node);
    return 1;
}

// ---- JSN_Value ----

namespace
{

struct StringPool
{
    OS_CriticalSection lock;
    // Each string is allocated by itself, so references handed out stay good when the vector
    // grows.
    std::vector<std::unique_ptr<JSN_String>> strings;
};

StringPool& GetStringPool()
{
    static MOS_Static::Node<StringPool, 1> node;
    return *node.Node_GetInstance();
}

} // namespace

void JSN_LogWarning(const char* method, const JSN_View& text)
{
    JSN_Json::GetStaticClass()->Class_Warn(method, text);
}

const JSN_String& JSN_Value::StringReferences::StringReferences_Get(JSN_View text)
{
    if (text.m_Length == 0) return JSN_GetEmptyString();
    StringPool& pool = GetStringPool();
    // The lock covers search and insertion together, so that two threads cannot both add the same
    // text.
    OS_CriticalSectionGuard guard(pool.lock);
    for (const auto& s : pool.strings)
        if (JSN_Equals(JSN_ToView(*s), text)) return *s;
    // Nothing here takes strings out again, so each distinct text keeps its memory and lengthens
    // the search. Fallbacks suit this best when they come from a small fixed set.
    pool.strings.push_back(std::make_unique<JSN_String>(text));
    return *pool.strings.back();
}

JSN_Value::~JSN_Value()
{
    Value_FreeString();
}

void JSN_Value::Value_ReleaseString()
{
    // A string built in the node's own room is only destroyed, since its memory belongs to the
    // node; one from the heap is deleted.
    if (m_HasStringRoom && static_cast<void*>(m_String) == Value_GetStringRoom())
        std::destroy_at(m_String);
    else
        delete m_String;
    m_String = nullptr;
}

void JSN_Value::Value_Clear()
{
    Value_FreeString();
    m_Kind = KIND_NONE;
}

void JSN_Value::Value_SetString(JSN_View text)
{
    // A value that already holds a string assigns to it and keeps the object, so a pointer to that
    // string then shows the new text.
    if (m_Kind == KIND_STRING && m_String)
        *m_String = text;
    else
    {
        Value_FreeString();
        m_String = m_HasStringRoom ? new (Value_GetStringRoom()) JSN_String(text) : new JSN_String(text);
    }
    m_Kind = KIND_STRING;
}

void JSN_Value::Value_SetInteger(int64_t value)
{
    // The string goes first, since a value that is no longer of the string kind must not keep one.
    // The other setters follow the same order.
    Value_FreeString();
    m_Integer = value;
    m_Kind = KIND_INTEGER;
}

void JSN_Value::Value_SetBoolean(bool value)
{
    Value_FreeString();
    m_Flag = value ? 1 : 0;
    m_Kind = KIND_BOOLEAN;
}

void JSN_Value::Value_SetNumber(double value)
{
    Value_FreeString();
    m_Number = value;
    m_Kind = KIND_NUMBER;
}

void JSN_Value::Value_SetNull()
{
    Value_FreeString();
    m_Kind = KIND_NULL;
}

const JSN_String& JSN_Value::Value_GetString(const JSN_String& fallback) const
{
    if (m_Kind == KIND_STRING && m_String) return *m_String;
    // Returns the pooled copy of the fallback for all other kinds; numbers are not turned into
    // text.
    return StringReferences::StringReferences_Get(JSN_ToView(fallback));
}

void JSN_Value::Value_CopyFrom(const JSN_Value& other)
{
    // Without this check the clear below would drop the string before it could be copied.
    if (&other == this) return;
    Value_Clear();
    m_Kind = static_cast<int8_t>(other.m_Kind);
    m_Integer = other.m_Integer;
    m_Number = other.m_Number;
    m_Flag = other.m_Flag;
    if (other.m_Kind == KIND_STRING && other.m_String)
        m_String = m_HasStringRoom ? new (Value_GetStringRoom()) JSN_String(*other.m_String)
                                   : new JSN_String(*other.m_String);
}

JSN_Node* JSN_Value::Node_Clone() const
{
    JSN_Value* v = new JSN_Value();
    v->Value_CopyFrom(*this);
    return v;
}

int JSN_Value::Node_Merge(const JSN_Node* other, int)
{
    const JSN_Value* o = Node_AsValue(other);
    if (!o) return 0;
    // The source always wins, whatever the mode; a source that is no value leaves this one
    // unchanged and returns 0.
    Value_CopyFrom(*o);
    return 1;
}

// ---- JSN_Json ----

RTTI_DEFINE_CLASS(JSN_Json, "JSN_Json", RTTI_Node)

JSN_Json::JSN_Json()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

JSN_Json::~JSN_Json()
{
    // Members go while the source text still exists; the base destructor then finds an empty
    // section.
    Section_Clear();
    Json_FreeSourceText();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void JSN_Json::Json_FreeSourceText()
{
    // Deleting null does nothing, so this may be called again or when no text was kept.
    delete m_SourceText;
    m_SourceText = nullptr;
}
