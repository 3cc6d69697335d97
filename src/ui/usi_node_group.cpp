#include "ui/usi_node_group.h"

#include "base/mem_prefetch.h"
#include "base/mos_terminate.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_node_action.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_bounded_group.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_reference.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_tooltip.h"
#include "ui/usi_node_window.h"
#include "ui/usi_renderer.h"
#include "ui/usi_visitor.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Group, "USI_Node_Group", USI_Node)
RTI_DEFINE_CLASS(USI_Node_Group, "USI_Node_Group", "USI_Node")

namespace
{
// Asks for the lines a walk reads of a node next: its class pointer (for a call through the class
// table) and the base's transform and colour, which every class follows with the fields its render
// and update read first.
inline void GroupPrefetchWalkedNode(const USI_Node* node, bool virtualCall)
{
    if (virtualCall) __builtin_prefetch(node);
    MEM_PrefetchRange(&node->m_Position, 128);
}

[[noreturn]] void GroupStop(const char* where, const char* message)
{
    MOS_CheckFlag = 0;
    MOS_Terminate(where, message);
}

// Whether the class's Update is the group's walk or the primitive's empty one.
template <class T>
constexpr bool GroupUpdateIsInherited = std::is_same_v<decltype(&T::Update), void (USI_Node_Group::*)()> ||
                                        std::is_same_v<decltype(&T::Update), void (USI_Node_Primitive::*)()>;

// The node classes whose Update does nothing but walk the children, or nothing at all. Only these
// exact classes count: a class derived from one of them may update on its own.
template <class... T> struct GroupExactClasses
{
    static bool Contains(const std::type_info& type) { return ((type == typeid(T)) || ...); }
};
template <class... T> struct GroupIdleUpdateClasses : GroupExactClasses<T...>
{
    static_assert((GroupUpdateIsInherited<T> && ...), "a listed class updates on its own");
};
using GroupIdleUpdate =
    GroupIdleUpdateClasses<USI_Node_Group, USI_Node_Reference, USI_Node_ComplexText, USI_Node_ScalableBitmap,
                           USI_Node_Switch, USI_Node_Action, USI_Node_StateAnimator, USI_Node_Control,
                           USI_Node_Edit, USI_Node_BoundedGroup, USI_Node_Replicator, USI_Node_Stopper,
                           USI_Node_Bitmap, USI_Node_Text, USI_Node_RichText>;

// How the render walk calls a child: through the class table, or straight to the Render of its
// exact class, which spares the read of the child's first line. A derived class may render on its
// own, so only these exact classes count.
enum GroupRenderCall : uint32_t
{
    GROUP_RENDER_VIRTUAL = 0,
    GROUP_RENDER_BITMAP = 1,
    GROUP_RENDER_GROUP = 2,
    GROUP_RENDER_TEXT = 3,
};
constexpr size_t kGroupRenderCallSlots = 16;
// How many children the render walk asks for ahead of their visits.
constexpr size_t kGroupRenderPrefetchAhead = 12;

// The prefetches of the render walk are forced inline: the compiler takes a call whose only effect
// is a prefetch for a call without effect and drops it.
// The lines the walk reads of a child: its class pointer's for a virtual call, and the base's
// transform and colour with the first fields of the class.
[[gnu::always_inline]] inline void GroupPrefetchRenderChild(const USI_Node* child, uint32_t call)
{
    if (!child) return;
    if (call == GROUP_RENDER_VIRTUAL) __builtin_prefetch(child);
    const char* lines = reinterpret_cast<const char*>(&child->m_Position);
    __builtin_prefetch(lines);
    __builtin_prefetch(lines + 64);
    __builtin_prefetch(lines + 127);
}

// The first lines (up to 256 bytes) of a child array.
[[gnu::always_inline]] inline void GroupPrefetchChildArray(const std::vector<USI_Node*>& children)
{
    if (children.empty()) return;
    const char* start = reinterpret_cast<const char*>(children.data());
    const size_t bytes = std::min<size_t>(children.size() * sizeof(USI_Node*), 256);
    __builtin_prefetch(start);
    if (bytes > 64) __builtin_prefetch(start + 64);
    if (bytes > 128) __builtin_prefetch(start + 128);
    if (bytes > 192) __builtin_prefetch(start + 192);
    __builtin_prefetch(start + bytes - 1);
}

template <class T>
constexpr bool GroupRenderIsInherited = std::is_same_v<decltype(&T::Render), void (USI_Node_Group::*)()>;
template <class... T> struct GroupPlainRenderClasses : GroupExactClasses<T...>
{
    static_assert((GroupRenderIsInherited<T> && ...), "a listed class renders on its own");
};
using GroupPlainRender =
    GroupPlainRenderClasses<USI_Node_Group, USI_Node_Reference, USI_Node_ScalableBitmap, USI_Node_Animation,
                            USI_Node_Button, USI_Node_Action, USI_Node_StateAnimator, USI_Node_ToolTip>;

uint32_t GroupRenderCallOf(const USI_Node* child)
{
    if (!child) return GROUP_RENDER_VIRTUAL;
    const std::type_info& type = typeid(*child);
    if (type == typeid(USI_Node_Bitmap)) return GROUP_RENDER_BITMAP;
    if (type == typeid(USI_Node_Text)) return GROUP_RENDER_TEXT;
    return GroupPlainRender::Contains(type) ? GROUP_RENDER_GROUP : GROUP_RENDER_VIRTUAL;
}

// How the update walk calls a listed child: through the class table, or straight to the Update of
// its exact class, which spares the read of the child's first line. A derived class may update on
// its own, so only these exact classes count.
enum GroupUpdateCall : uint32_t
{
    GROUP_UPDATE_VIRTUAL = 0,
    GROUP_UPDATE_GROUP = 1,
    GROUP_UPDATE_WINDOW = 2,
    GROUP_UPDATE_ANIMATION = 3,
    GROUP_UPDATE_TOOLTIP = 4,
};

uint32_t GroupUpdateCallOf(const USI_Node& child)
{
    const std::type_info& type = typeid(child);
    if (type == typeid(USI_Node_Window)) return GROUP_UPDATE_WINDOW;
    if (type == typeid(USI_Node_Animation)) return GROUP_UPDATE_ANIMATION;
    if (type == typeid(USI_Node_ToolTip)) return GROUP_UPDATE_TOOLTIP;
    if (type == typeid(USI_Node_Group)) return GROUP_UPDATE_GROUP;
    return GROUP_UPDATE_VIRTUAL;
}

// The child's Update as the class table would call it.
inline void GroupUpdateChild(USI_Node* child, uint32_t call)
{
    switch (call)
    {
    case GROUP_UPDATE_GROUP:
        static_cast<USI_Node_Group*>(child)->USI_Node_Group::Update();
        break;
    case GROUP_UPDATE_WINDOW:
        static_cast<USI_Node_Window*>(child)->USI_Node_Window::Update();
        break;
    case GROUP_UPDATE_ANIMATION:
        static_cast<USI_Node_Animation*>(child)->USI_Node_Animation::Update();
        break;
    case GROUP_UPDATE_TOOLTIP:
        static_cast<USI_Node_ToolTip*>(child)->USI_Node_ToolTip::Update();
        break;
    default:
        child->Update();
    }
}

// The node classes whose own part of Update does something only in some states: a window while it
// shows or hides, an animation while it plays, a button while it is held down, a tool tip while an
// activation, a deactivation or a shown tip is pending. Each calls UpdateNeedChanged on its parent
// when it enters such a state. Exact classes only, as above.
bool GroupIdleInState(const USI_Node& node)
{
    const std::type_info& type = typeid(node);
    if (type == typeid(USI_Node_Window))
    {
        const int32_t state = static_cast<const USI_Node_Window&>(node).state;
        return state == USI_Node_Window::STATE_SHOWN || state == USI_Node_Window::STATE_HIDDEN;
    }
    if (type == typeid(USI_Node_Animation))
        return !static_cast<const USI_Node_Animation&>(node).CurrentSequence;
    if (type == typeid(USI_Node_Button)) return !static_cast<const USI_Node_Button&>(node).pressed;
    if (type == typeid(USI_Node_ToolTip))
    {
        const auto& tip = static_cast<const USI_Node_ToolTip&>(node);
        return tip.ActivationTime == -1.0f && tip.DeactivationTime == -1.0f && !(tip.ShownTime > 0.0f);
    }
    return false;
}

// A clone as a group, or null. The group types most layouts are made of answer from the address of
// their exact type's record; any other type (or a type with two records) asks its class definitions.
USI_Node_Group* GroupCloneAsGroup(USI_Node* clone)
{
    if (!clone) return nullptr;
    const std::type_info* type = &typeid(static_cast<RTI_Class&>(*clone));
    if (type == &typeid(USI_Node_Group) || type == &typeid(USI_Node_Switch) ||
        type == &typeid(USI_Node_Window) || type == &typeid(USI_Node_Button))
        return static_cast<USI_Node_Group*>(clone);
    return USI_Node_Group::DynamicCast(clone);
}

// A child's clone. The kinds most layouts are made of are told by their exact type's record, on the
// line the clone reads first, and cloned by a direct call: the line of the node's first table
// pointer is then not read. Any other type takes the virtual call.
USI_Node* GroupCloneChild(USI_Node* child)
{
    const std::type_info* type = &typeid(static_cast<RTI_Class&>(*child));
    if (type == &typeid(USI_Node_Bitmap))
        return static_cast<USI_Node_Bitmap*>(child)->USI_Node_Bitmap::Clone();
    if (type == &typeid(USI_Node_Group)) return static_cast<USI_Node_Group*>(child)->USI_Node_Group::Clone();
    if (type == &typeid(USI_Node_Switch))
        return static_cast<USI_Node_Switch*>(child)->USI_Node_Switch::Clone();
    if (type == &typeid(USI_Node_Text)) return static_cast<USI_Node_Text*>(child)->USI_Node_Text::Clone();
    if (type == &typeid(USI_Node_Window))
        return static_cast<USI_Node_Window*>(child)->USI_Node_Window::Clone();
    if (type == &typeid(USI_Node_Button))
        return static_cast<USI_Node_Button*>(child)->USI_Node_Button::Clone();
    return child->Clone();
}
} // namespace

USI_Node_Group::USI_Node_Group()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Node_Group::~USI_Node_Group()
{
    if (!m_Children.empty())
    {
        if (USI_Device* device = USI_Device::GetInstance())
            device->AddToGarbageCollector(this, 1, 0);
        else
        {
            // Without a device the children go at once.
            std::vector<USI_Node*> children;
            children.swap(m_Children);
            for (USI_Node* child : children)
                if (child && child != this)
                {
                    child->m_Parent = nullptr;
                    delete child;
                }
        }
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void USI_Node_Group::AdoptChild(USI_Node* child)
{
    child->m_Parent = this;
    ReleaseHandlerReferences(child);
    ChildrenChanged();
}

void USI_Node_Group::ChildrenChanged()
{
    TreeChanged();
    for (USI_Node_Group* group = this; group; group = group->m_Parent)
    {
        ++group->m_ChildrenChanges;
        if (group->m_UpdateListStale) break; // its ancestors are stale already
        group->m_UpdateListStale = 1;
    }
}

void USI_Node_Group::UpdateNeedChanged()
{
    // Every ancestor, stale or not: a walk in progress above must see the change.
    for (USI_Node_Group* group = this; group; group = group->m_Parent)
    {
        ++group->m_ChildrenChanges;
        group->m_UpdateListStale = 1;
    }
}

int32_t USI_Node_Group::HasStaticSubtree()
{
    return m_UpdateListStale ? RefreshUpdateList() : m_StaticSubtree;
}

int32_t USI_Node_Group::RefreshUpdateList()
{
    m_UpdateCount = 0;
    m_UpdateMore.clear();
    uint32_t renderCalls = 0;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        USI_Node* child = m_Children[i];
        if (i < kGroupRenderCallSlots) renderCalls |= GroupRenderCallOf(child) << (2 * i);
        if (!child) continue;
        USI_Node_Group* group = DynamicCast(child);
        const bool idle = (GroupIdleUpdate::Contains(typeid(*child)) || GroupIdleInState(*child)) &&
                          (!group || group->HasStaticSubtree());
        if (idle) continue;
        const UpdateEntry entry{child, uint32_t(i), GroupUpdateCallOf(*child)};
        if (m_UpdateCount++ == 0)
            m_UpdateFirst = entry;
        else
            m_UpdateMore.push_back(entry);
    }
    m_RenderCalls = renderCalls;
    m_UpdateListStale = 0;
    m_StaticSubtree = m_UpdateCount == 0 && !m_HasEmptySlots ? 1 : 0;
    return m_StaticSubtree;
}

void USI_Node_Group::InsertChild(USI_Node* child, int32_t index)
{
    if (!child) return;
    if (index < 0 || index > GetNumOfChildren()) index = GetNumOfChildren();
    m_Children.insert(m_Children.begin() + index, child);
    AdoptChild(child);
}

void USI_Node_Group::RemoveChild(USI_Node* child)
{
    const auto at = std::find(m_Children.begin(), m_Children.end(), child);
    if (!child || at == m_Children.end())
    {
        if (MOS_CheckFlag) GroupStop("USI_Node_Group::RemoveChild()", "Delete attempt of invalid child");
        return;
    }
    m_Children.erase(at);
    child->m_Parent = nullptr;
    ReleaseHandlerReferences(child);
    ChildrenChanged();
}

void USI_Node_Group::DeleteChildren()
{
    if (m_Children.empty()) return;
    if (USI_Device* device = USI_Device::GetInstance())
    {
        device->AddToGarbageCollector(this, 1, 1);
        return;
    }
    for (USI_Node* child : std::vector<USI_Node*>(m_Children))
        if (child && child != this)
        {
            RemoveChild(child);
            delete child;
        }
}

void USI_Node_Group::CompactChildren()
{
    if (!m_HasEmptySlots) return;
    m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), nullptr), m_Children.end());
    m_HasEmptySlots = 0;
    ChildrenChanged(); // the update list holds indices
}

void USI_Node_Group::ClearSlot(USI_Node* child)
{
    for (USI_Node*& slot : m_Children)
        if (slot == child)
        {
            slot = nullptr;
            m_HasEmptySlots = 1;
        }
    ChildrenChanged();
}

void USI_Node_Group::Update()
{
    CompactChildren();
    if (m_UpdateListStale) RefreshUpdateList();
    const uint32_t changes = m_ChildrenChanges;
    // The entries hold the children themselves: while the list is valid no slot has changed.
    for (uint32_t k = 0; k < m_UpdateCount; ++k)
    {
        const UpdateEntry entry = k == 0 ? m_UpdateFirst : m_UpdateMore[k - 1];
        const size_t i = entry.slot;
        if (k + 1 < m_UpdateCount)
            GroupPrefetchWalkedNode(m_UpdateMore[k].child, m_UpdateMore[k].call == GROUP_UPDATE_VIRTUAL);
        GroupUpdateChild(entry.child, entry.call);
        if (m_ChildrenChanges == changes) continue;
        for (size_t j = i + 1; j < m_Children.size(); ++j)
            if (USI_Node* child = m_Children[j]) child->Update();
        return;
    }
}

void USI_Node_Group::Render()
{
    if (IsInvisible()) return;
    // The child array is read right after: ask for its start first.
    GroupPrefetchChildArray(m_Children);
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    CompactChildren();
    // Without children the pushed state would be popped unread.
    if (m_Children.empty()) return;
    // The call of slot i; read again at each child, as a child's render may change the children.
    auto callOf = [this](size_t i) -> uint32_t
    { return i < kGroupRenderCallSlots && !m_UpdateListStale ? (m_RenderCalls >> (2 * i)) & 3u : 0u; };
    // The children are asked for a window of visits ahead, before the transform work, so that their
    // lines come in together rather than one wait after another.
    for (size_t i = 0; i < std::min(m_Children.size(), kGroupRenderPrefetchAhead); ++i)
        GroupPrefetchRenderChild(m_Children[i], callOf(i));
    PushLocalState(*renderer);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        USI_Node* child = m_Children[i];
        if (const size_t ahead = i + kGroupRenderPrefetchAhead; ahead < m_Children.size())
            GroupPrefetchRenderChild(m_Children[ahead], callOf(ahead));
        // A group two visits ahead has its lines by now: ask for the start of its own children's
        // array (null when it has none, which a prefetch may be given).
        if (i + 2 < m_Children.size() && callOf(i + 2) == GROUP_RENDER_GROUP)
            __builtin_prefetch(static_cast<USI_Node_Group*>(m_Children[i + 2])->m_Children.data());
        if (MOS_CheckFlag && !child) GroupStop("Tarvo Land", "render safety1 check failed");
        if (MOS_CheckFlag && child == this) GroupStop("Tarvo Land", "render safety2 check failed");
        if (!child || child == this || child == renderer->m_LeftOut) continue;
        switch (callOf(i))
        {
        case GROUP_RENDER_BITMAP:
            static_cast<USI_Node_Bitmap*>(child)->USI_Node_Bitmap::Render();
            break;
        case GROUP_RENDER_GROUP:
            static_cast<USI_Node_Group*>(child)->USI_Node_Group::Render();
            break;
        case GROUP_RENDER_TEXT:
            static_cast<USI_Node_Text*>(child)->USI_Node_Text::Render();
            break;
        default:
            child->Render();
        }
    }
    renderer->PopState();
}

int32_t USI_Node_Group::ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box)
{
    if (IsInvisible()) return 0;
    MAT_CoordinateSystem local;
    GetLocalTransform(local);
    const MAT_CoordinateSystem combined = transform.CoordinateSystem_Multiply(local);
    CompactChildren();
    int32_t any = 0;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* child = m_Children[i])
            if (child->ComputeBoundingBox(combined, box)) any = 1;
    return any;
}

void USI_Node_Group::VisitSubtree(USI_Visitor& visitor, int32_t skipSelf)
{
    if (!skipSelf && !Accept(visitor)) return;
    CompactChildren();
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* child = m_Children[i]) child->VisitSubtree(visitor, 0);
}

void USI_Node_Group::CreateResources(int32_t flag)
{
    if (!flag) return;
    CompactChildren();
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* child = m_Children[i]) child->CreateResources(flag);
}

int32_t USI_Node_Group::Validate(int32_t flag)
{
    if (!flag) return 1;
    CompactChildren();
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* child = m_Children[i])
            if (!child->Validate(flag)) return 0;
    return 1;
}

void USI_Node_Group::Load(DES_Section& section, USI_File* file)
{
    USI_Node::Load(section, file);
    USI_Device* device = USI_Device::GetInstance();
    DES_Section childSection;
    for (int32_t i = 0; section.Section_GetIndexedSection(u"Child", i, childSection, 0); ++i)
    {
        DES_String type;
        childSection.Section_GetString(u"Type", type, 1);
        USI_Node* child = device ? device->CreateObjectByName(type) : nullptr;
        if (!child)
        {
            if (MOS_CheckFlag) GroupStop("USI_Node_Group::Load()", "Invalid class type");
            continue;
        }
        std::unique_ptr<USI_Node> held(child); // a fatal stop below the child deletes it
        child->Load(childSection, file);
        m_Children.push_back(held.release());
        AdoptChild(child);
    }
}

int32_t USI_Node_Group::Save(DES_Writer& writer, USI_File* file)
{
    int32_t result = USI_Node::Save(writer, file);
    CompactChildren();
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        writer.Writer_BeginSection(u"Child", int32_t(i));
        m_Children[i]->Save(writer, file);
        result = writer.Writer_EndSection();
    }
    return result;
}

USI_Node* USI_Node_Group::Clone()
{
    USI_Node* clone = USI_Node::Clone();
    USI_Node_Group* group = GroupCloneAsGroup(clone);
    if (!group) return clone;
    CompactChildren();
    group->m_Children.reserve(group->m_Children.size() + m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* child = GroupCloneChild(m_Children[i]))
        {
            group->m_Children.push_back(child);
            child->m_Parent = group;
        }
    return clone;
}

USI_Node* USI_Node_Group::FindNode(USI_Node* node)
{
    if (node == this) return this;
    CompactChildren();
    for (USI_Node* child : m_Children)
        if (child == node) return child;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* found = m_Children[i]->FindNode(node)) return found;
    return nullptr;
}

namespace
{
// Exact node classes whose search by name is the group's (Group) or only compares their own name
// (Node). A class derived from one of them may search on its own and takes the virtual call.
template <class Owner, class... T> struct GroupSearchClasses
{
    static_assert(
        (std::is_same_v<decltype(&T::FindNodeByName), USI_Node* (Owner::*)(const MOS_StringTemp&)> && ...),
        "a listed class searches on its own");
    // Compares the addresses of the type records: a class with two records takes the virtual call.
    static bool Contains(const std::type_info* type) { return ((type == &typeid(T)) || ...); }
};
using GroupSearchAsGroup =
    GroupSearchClasses<USI_Node_Group, USI_Node_Group, USI_Node_Switch, USI_Node_Button, USI_Node_Window>;
using GroupSearchOwnNameOnly = GroupSearchClasses<USI_Node, USI_Node_Text, USI_Node_Bitmap>;

// The search below a group whose own name is not the one looked for: the children's names, then
// each child's subtree in turn (a child's own name is known not to match there). The walk keeps the
// open levels' remaining children on a small stack of its own; a subtree deeper than that is
// searched by a nested call. Searching changes no child array but a visited group's own compaction.
[[gnu::noinline]] USI_Node* GroupFindChildByName(USI_Node_Group* group, const MOS_StringTemp& name)
{
    struct Level
    {
        USI_Node* const* next;
        USI_Node* const* end;
    };
    constexpr int32_t kLevels = 32;
    Level levels[kLevels];
    int32_t depth = 0;
    const int32_t length = name.m_Length;
    USI_Node* const* next = group->m_Children.data();
    USI_Node* const* end = next + group->m_Children.size();
    for (;;)
    {
        // The length first: most names differ in it, and their text need not be located. The lines
        // the subtree search reads of each child next are asked for here: the class record's table
        // pointer and a group's child array, which follows the base's last field.
        for (USI_Node* const* at = next; at != end; ++at)
        {
            USI_Node* child = *at;
            if (child->m_Name.StringMemory_GetLength() == length && USI_IsEqual(child->m_Name, name))
                return child;
            __builtin_prefetch(static_cast<const RTI_Class*>(child));
            MEM_PrefetchRange(&child->m_Color + 1, 32);
        }
        for (;;)
        {
            if (next == end)
            {
                if (depth == 0) return nullptr;
                --depth;
                next = levels[depth].next;
                end = levels[depth].end;
                continue;
            }
            USI_Node* child = *next++;
            // The exact class through the class record's table pointer, on the name's cache line.
            const std::type_info* type = &typeid(static_cast<RTI_Class&>(*child));
            if (GroupSearchAsGroup::Contains(type))
            {
                auto* below = static_cast<USI_Node_Group*>(child);
                below->CompactChildren();
                if (below->m_Children.empty()) continue;
                if (depth == kLevels)
                {
                    if (USI_Node* found = GroupFindChildByName(below, name)) return found;
                    continue;
                }
                levels[depth++] = {next, end};
                next = below->m_Children.data();
                end = next + below->m_Children.size();
                break;
            }
            if (!GroupSearchOwnNameOnly::Contains(type))
                if (USI_Node* found = child->FindNodeByName(name)) return found;
        }
    }
}

USI_Node* GroupFindBelowName(USI_Node_Group* group, const MOS_StringTemp& name)
{
    group->CompactChildren();
    return group->m_Children.empty() ? nullptr : GroupFindChildByName(group, name);
}
} // namespace

USI_Node* USI_Node_Group::FindNodeByName(const MOS_StringTemp& name)
{
    return USI_IsEqual(m_Name, name) ? this : GroupFindBelowName(this, name);
}

USI_Node* USI_Node_Group::FindNodeByClassName(const MOS_StringTemp& name)
{
    if (USI_IsEqual(GetClassName(), name)) return this;
    CompactChildren();
    for (USI_Node* child : m_Children)
        if (USI_IsEqual(child->GetClassName(), name)) return child;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* found = m_Children[i]->FindNodeByClassName(name)) return found;
    return nullptr;
}

void USI_Node_Group::ReleaseResources()
{
    CompactChildren();
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* child = m_Children[i]) child->ReleaseResources();
}

USI_Node* USI_Node_Group::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    CompactChildren();
    for (size_t i = m_Children.size(); i-- > 0;)
    {
        USI_Node* child = m_Children[i];
        MAT_CoordinateSystem inverse;
        child->GetInverseLocalTransform(inverse);
        if (USI_Node* found = child->PickNode(inverse.CoordinateSystem_Transform(point), flags)) return found;
    }
    return nullptr;
}

uint32_t USI_Node_Group::SetMarked(int32_t on)
{
    for (USI_Node* child : m_Children)
        if (child) child->SetMarked(on);
    return m_RenderRecord.flags;
}

int32_t USI_Node_Group::Accept(USI_Visitor& visitor)
{
    return visitor.VisitGroup(this) && visitor.VisitNode(this) ? 1 : 0;
}

void USI_Node_Group::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node::RTI_Serialize(archive);
    if (!archive.Archive_IsReading())
    {
        CompactChildren();
        int32_t count = GetNumOfChildren();
        archive.Archive_SerializeInt(&count);
        for (USI_Node* child : m_Children)
        {
            MOS_StringT<24, 1> type(child->GetClassName());
            archive.Archive_SerializeString(type);
            child->RTI_Serialize(archive);
        }
        return;
    }
    USI_Device* device = USI_Device::GetInstance();
    DeleteChildren();
    m_Children.clear();
    ChildrenChanged();
    int32_t count = 0;
    if (!archive.Archive_SerializeInt(&count)) return;
    if (count < 0)
    {
        CON_Check(true, "CON_Array1::Resize()", "Negative size not allowed");
        archive.Archive_SetCorrupt("a group has a negative child count");
        return;
    }
    // Every child needs at least its type name's count: a larger count is not believed.
    if (int64_t(count) * 4 > archive.Archive_GetBytesLeft())
    {
        archive.Archive_SetCorrupt("a group has more children than the rest of the file holds");
        return;
    }
    m_Children.reserve(size_t(count));
    for (int32_t i = 0; i < count && !archive.Archive_IsCorrupt(); ++i)
    {
        MOS_StringT<24, 1> type;
        if (!archive.Archive_SerializeString(type)) return;
        USI_Node* child = device ? device->CreateObjectByName(type) : nullptr;
        if (!child)
        {
            if (MOS_CheckFlag) GroupStop("USI_Node_Group::Serialize()", "Invalid class type");
            archive.Archive_SetCorrupt("a child of an unknown type");
            return;
        }
        m_Children.push_back(child);
        child->RTI_Serialize(archive);
        child->m_Parent = this;
        ChildrenChanged();
    }
}
