#include "ui/usi_device.h"

#include "base/mem_prefetch.h"
#include "base/mos_terminate.h"
#include "platform/app_memorys.h"
#include "platform/os_time.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "ui/usi_file.h"
#include "ui/usi_node_action.h"
#include "ui/usi_node_anchor3d.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_bounded_group.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_reference.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_scroll_box.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_tooltip.h"
#include "ui/usi_node_video.h"
#include "ui/usi_node_window.h"

#include <cmath>
#include <type_traits>
#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Device, "USI_Device", RTTI_Node)

namespace
{
// Never destroyed: a device that a fatal stop leaves in place stays reachable to the process's end.
RTTI_Reference<USI_Device>& UsiDeviceStatic()
{
    static auto* const reference = new RTTI_Reference<USI_Device>();
    return *reference;
}

// The creatable type names in the order they are compared, with the class definition of each type
// that exists.
struct NodeType
{
    const char16_t* name;
    const RTI_ClassDefinition* (*definition)();
};

const NodeType kNodeTypes[] = {
    {u"Group", &USI_Node_Group::GetStaticClassDefinition},
    {u"BoundedGroup", &USI_Node_BoundedGroup::GetStaticClassDefinition},
    {u"Replicator", &USI_Node_Replicator::GetStaticClassDefinition},
    {u"Switch", &USI_Node_Switch::GetStaticClassDefinition},
    {u"Bitmap", &USI_Node_Bitmap::GetStaticClassDefinition},
    {u"Text", &USI_Node_Text::GetStaticClassDefinition},
    {u"ComplexText", &USI_Node_ComplexText::GetStaticClassDefinition},
    {u"RichText", &USI_Node_RichText::GetStaticClassDefinition},
    {u"Anchor3D", &USI_Node_Anchor3D::GetStaticClassDefinition},
    {u"Window", &USI_Node_Window::GetStaticClassDefinition},
    {u"Animation", &USI_Node_Animation::GetStaticClassDefinition},
    {u"Button", &USI_Node_Button::GetStaticClassDefinition},
    {u"Edit", &USI_Node_Edit::GetStaticClassDefinition},
    {u"ShowHideButton", &USI_Node_ShowHideButton::GetStaticClassDefinition},
    {u"Choice", &USI_Node_Choice::GetStaticClassDefinition},
    {u"Slider", &USI_Node_Slider::GetStaticClassDefinition},
    {u"ListRing", &USI_Node_ListRing::GetStaticClassDefinition},
    {u"ListBox", &USI_Node_ListBox::GetStaticClassDefinition},
    {u"ListBoxItem", &USI_Node_ListBoxItem::GetStaticClassDefinition},
    {u"Reference", &USI_Node_Reference::GetStaticClassDefinition},
    {u"Video", &USI_Node_Video::GetStaticClassDefinition},
    {u"Action", &USI_Node_Action::GetStaticClassDefinition},
    {u"StateAnimator", &USI_Node_StateAnimator::GetStaticClassDefinition},
    {u"Stopper", &USI_Node_Stopper::GetStaticClassDefinition},
    {u"ToolTip", &USI_Node_ToolTip::GetStaticClassDefinition},
    {u"ScalableBitmap", &USI_Node_ScalableBitmap::GetStaticClassDefinition},
    {u"Menu", &USI_Node_Menu::GetStaticClassDefinition},
    {u"MenuItem", &USI_Node_MenuItem::GetStaticClassDefinition},
    {u"ScrollBox", &USI_Node_ScrollBox::GetStaticClassDefinition},
    {u"ScrollBoxItem", &USI_Node_ScrollBoxItem::GetStaticClassDefinition},
};

const char* const kEventNames[] = {
    "Anchor3DRendered",
    "ButtonCanceled",
    "ButtonDoubleClicked",
    "ButtonPressed",
    "ButtonReleased",
    "ButtonReleasedRight",
    "ChoiceToggled",
    "ChoiceToggledBackward",
    "ChoiceToggledForward",
    "ControlActivated",
    "ControlDeactivated",
    "ControlDisabled",
    "ControlEnabled",
    "ControlFocused",
    "ControlUnfocused",
    "EditCanceled",
    "EditFinished",
    "EditReleased",
    "EditStarting",
    "EnterPressed",
    "LinkClicked",
    "LinkEntered",
    "LinkLeft",
    "ListBoxScrollDown",
    "ListBoxScrollUp",
    "ListBoxSelectionChanged",
    "ListItemDeselected",
    "ListItemSelected",
    "MovieEnded",
    "ToolTipHide",
    "ToolTipShow",
    "SliderValueChanged",
    "TextChanged",
    "WindowHidden",
    "WindowHiding",
    "WindowShowing",
    "WindowShown",
};

// What a deletion asks for of the next node in the queue: about a bitmap node, of which most
// layouts are made.
constexpr size_t kDeletePrefetchBytes = 1280;
constexpr size_t kQueuePrefetchBytes = sizeof(USI_Node_Group);

// The node as a group, or null. The node types most layouts are made of answer from the address of
// their exact type's record; any other type (or a type with two records) asks its class definitions.
USI_Node_Group* DeviceQueueGroupOf(USI_Node* node, const std::type_info* type)
{
    if (type == &typeid(USI_Node_Bitmap) || type == &typeid(USI_Node_Text)) return nullptr;
    if (type == &typeid(USI_Node_Group) || type == &typeid(USI_Node_Switch) ||
        type == &typeid(USI_Node_Window) || type == &typeid(USI_Node_Button))
        return static_cast<USI_Node_Group*>(node);
    return USI_Node_Group::DynamicCast(node);
}

// Exact node classes that keep the base's empty garbage hook.
template <class... T> struct DeviceQuietGarbageClasses
{
    static_assert((std::is_same_v<decltype(&T::Node_OnGarbage), void (RTTI_Node::*)()> && ...),
                  "a listed class has a garbage hook of its own");
    static bool Contains(const std::type_info* type) { return ((type == &typeid(T)) || ...); }
};
using DeviceQuietGarbage =
    DeviceQuietGarbageClasses<USI_Node_Bitmap, USI_Node_Group, USI_Node_Switch, USI_Node_Text,
                              USI_Node_Window, USI_Node_ComplexText, USI_Node_Button>;

// Node_MarkGarbage; for a class whose hook is the empty one of the base, without the hook's call,
// which would read the line of the node's first table pointer for nothing.
void DeviceMarkGarbage(USI_Node* node, const std::type_info* type)
{
    if (!DeviceQuietGarbage::Contains(type))
    {
        node->Node_MarkGarbage();
        return;
    }
    node->m_ReferenceFlags |= RTTI_Node::REFERENCE_GARBAGE;
    node->NodeGetsDeleted.Event_Fire();
}
// The render engine's reach of the current device's UI renderer.
class UsiRenderReach final : public REN_UiDevice
{
public:
    void UiDevice_ReleaseDeviceResources() override
    {
        if (USI_Renderer* r = USI_Device::GetCurrentRenderer()) r->Renderer_ReleaseDeviceResources();
    }
    void UiDevice_SetScreenSize(PIG_Point size) override
    {
        if (USI_Renderer* r = USI_Device::GetCurrentRenderer()) r->Renderer_SetScreenSize(size);
    }
};

UsiRenderReach& UsiDeviceRenderReach()
{
    static UsiRenderReach reach;
    return reach;
}
} // namespace

USI_Device::USI_Device() : USI_Device(nullptr) {}

USI_Device::USI_Device(USI_Renderer* renderer) : m_Renderer(renderer ? renderer : new USI_Renderer())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    UsiDeviceStatic().Reference_Assign(this);
    REN_UiDevice::Role_Install(&UsiDeviceRenderReach());
}

USI_Device::~USI_Device()
{
    USI_File::DeleteLoadedFiles();
    GarbageCollect();
    if (UsiDeviceStatic().Get() == this)
    {
        UsiDeviceStatic().Reference_Assign(nullptr);
        REN_UiDevice::Role_Remove(&UsiDeviceRenderReach());
    }
    delete m_Renderer;
    m_Renderer = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Device* USI_Device::GetInstance()
{
    return UsiDeviceStatic().Get();
}

USI_Node* USI_Device::CreateObjectByName(const MOS_StringTemp& name)
{
    if (m_CreateCallback)
        if (USI_Node* node = m_CreateCallback(name)) return node;
    for (const NodeType& type : kNodeTypes)
    {
        if (!USI_IsEqual(type.name, name)) continue;
        if (!type.definition) break;
        RTI_Class* made = type.definition()->ClassDefinition_Create();
        if (made && made->RTI_IsKindOf(USI_Node::GetStaticClassDefinition()))
            return static_cast<USI_Node*>(made);
        delete made;
        return nullptr;
    }
    if (MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate_TextConcat("USI_Device::CreateObjectByName()",
                                 "Invalid object type: " + MOS_ConcatPiece(name));
    }
    return new USI_Node_Group();
}

USI_Node* USI_Device::CloneObject(USI_Node* node)
{
    if (!node) return nullptr;
    USI_Node* clone = node->Clone();
    if (clone) clone->CreateResources(1);
    return clone;
}

void USI_Device::Device_Queue(USI_Node* node, int32_t keepNode, CON_ListDLL<USI_Node>& target)
{
    // The exact class through the class record's table pointer, on the name's cache line.
    const std::type_info* type = &typeid(static_cast<RTI_Class&>(*node));
    if (USI_Node_Group* group = DeviceQueueGroupOf(node, type))
        while (!group->m_Children.empty())
        {
            USI_Node* child = group->m_Children.front();
            if (!child || child == node)
            {
                group->m_Children.erase(group->m_Children.begin());
                group->ChildrenChanged();
                if (child) child->m_Parent = nullptr;
                continue;
            }
            // The queue reads a node's first lines (class, name, parent, handler, deletion entry,
            // children): the next sibling's are asked for while this child's subtree is queued.
            if (group->m_Children.size() > 1 && group->m_Children[1])
                MEM_PrefetchRange(group->m_Children[1], kQueuePrefetchBytes);
            Device_Queue(child, 0, target);
            // A child queued before and put back into the group leaves it here.
            if (!group->m_Children.empty() && group->m_Children.front() == child) group->RemoveChild(child);
        }
    if (keepNode) return;
    if (!node->m_DeletionEntry.Node_GetList()) DeviceMarkGarbage(node, type);
    if (node->m_DeletionEntry.Node_GetList() == &target) return;
    target.ListDLL_AppendNode(&node->m_DeletionEntry);
    if (node->m_Parent) node->m_Parent->RemoveChild(node);
}

void USI_Device::Device_DeleteList(CON_ListDLL<USI_Node>& list, const char* activity)
{
    const char* previous = MOS_MemoryActivityText;
    MOS_MemoryActivityText = activity;
    while (CON_ListDLL<USI_Node>::Node* first = list.ListDLL_GetFirst())
    {
        USI_Node* node = first->Node_GetItem();
        // A queued node is deleted long after it was last read, and its destructors read all of
        // it: the next one's lines are asked for while this one goes.
        if (const CON_ListDLL<USI_Node>::Node* next = first->Node_GetNext())
            MEM_PrefetchRange(next->Node_GetItem(), kDeletePrefetchBytes);
        list.ListBase_Remove(first);
        delete node;
    }
    MOS_MemoryActivityText = previous;
}

void USI_Device::AddToGarbageCollector(USI_Node* node, int32_t keepNode, int32_t immediately)
{
    if (!node) return;
    if (!immediately)
    {
        Device_Queue(node, keepNode, *m_GarbageList);
        return;
    }
    CON_ListDLL<USI_Node> now;
    Device_Queue(node, keepNode, now);
    Device_DeleteList(now, "USI_Device::AddToGarbageCollector");
}

int32_t USI_Device::GarbageCollect()
{
    if (m_GarbageList->ListDLL_GetCount() == 0) return 0;
    // Nodes queued while these are deleted wait for the next collection.
    const int32_t count = m_GarbageList->ListDLL_GetCount();
    if (!m_Collecting)
    {
        // The queue becomes the list deleted as it is: its nodes are not relinked one by one.
        CON_ListDLL<USI_Node>* taken = m_GarbageList;
        m_GarbageList = taken == &m_GarbageLists[0] ? &m_GarbageLists[1] : &m_GarbageLists[0];
        m_Collecting = true;
        Device_DeleteList(*taken, "USI_Device::GarbageCollect");
        m_Collecting = false;
        return count;
    }
    // A collection inside another's deletions: the other list is still being deleted.
    CON_ListDLL<USI_Node> taken;
    taken.ListDLL_AppendAll(*m_GarbageList);
    Device_DeleteList(taken, "USI_Device::GarbageCollect");
    return count;
}

USI_Renderer* USI_Device::GetCurrentRenderer()
{
    USI_Device* device = GetInstance();
    return device ? device->Device_GetRenderer() : nullptr;
}

float USI_Device::GetCurrentTime()
{
    USI_Device* device = GetInstance();
    return device ? device->GetTime() : 0.0f;
}

float USI_Device::GetTime() const
{
    if (!(m_ClockFlags & 1u)) return m_ClockValue;
    OS_Time* clock = OS_ApplicationTime.load();
    return (clock ? clock->Time_GetSecondsF() : 0.0f) - m_ClockValue;
}

float USI_Device::ScaleByScreenDpi(float size)
{
    const DOB_Canvas* canvas = DOB_Screen::Screen_GetInstance()->Screen_GetMainCanvas();
    const float dpi = canvas ? canvas->m_Dpi : 0.0f;
    if (!(dpi > 0.0f)) return size;
    float factor = std::floor(dpi / 94.34f * 8.0f + 0.5f) * 0.125f;
    factor = std::max(factor, 1.0f);
    return std::fabs(factor - 1.0f) <= 0.25f ? size : factor * size;
}

const CON_Array1D<MOS_StringT<24, 1>>& USI_Device::GetNotificationEventNames()
{
    if (m_EventNames.Array_GetCount() == 0)
        for (const char* name : kEventNames) m_EventNames.Array_Append(MOS_StringT<24, 1>(name));
    return m_EventNames;
}
