/*
 * Gives the nodes of a layout tree their common behaviour: life and counting, loading and saving,
 * cloning, searching, transforms and change detection for rendering. Much of it climbs the parent
 * chain: events, state lists, paths, handlers and world transforms go from a node to its parent
 * until the root ends the recursion. The property list is costly and is made on first use; until
 * then the text ids and comments of a clone wait in m_DeferredTexts, and GetPropertyList moves
 * them over. Code that writes a name must advance the tree stamp, as the name property and the
 * archive reader do.
 */
#include "ui/usi_node.h"

#include "base/mos_terminate.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "files/rti_archive.h"
#include "platform/os_windows.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "ui/usi_renderer.h"
#include "ui/usi_visitor.h"

#include <bit>
#include <cmath>
#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node, "USI_Node", RTTI_Node)

RTI_Class* USI_Node::BaseNewInstance()
{
    return USI_AbstractInstance("USI_Node::BaseNewInstance()");
}

static RTI_ClassDefinition USI_Node_ClassDefinition(u"RTI_Class", u"USI_Node", &USI_Node::BaseNewInstance,
                                                    sizeof(USI_Node));

const RTI_ClassDefinition* USI_Node::GetStaticClassDefinition()
{
    return &USI_Node_ClassDefinition;
}

int32_t USI_Node::Debug_Level = 0;
int32_t USI_Node::Debug_NoBitmap = 0;
int32_t USI_Node::Debug_NoText = 0;
int32_t USI_Node::Debug_NoOutline = 0;
int32_t USI_Node::Debug_NoVideo = 0;

namespace
{
// Nodes now alive. When it is 0, the next node constructed reads the debug switches again.
int32_t g_NodeCount = 0;

void WriteCount(const char* format, int32_t count)
{
    MOS_StringT<24, 1> text;
    text.StringT_Format(format, int(count));
    USI_Node::Debug_WriteLog(text);
}

void WriteNamed(const char* prefix, const MOS_StringT<24, 1>& name)
{
    MOS_StringT<24, 1> text(prefix);
    text += name;
    USI_Node::Debug_WriteLog(text);
}

// The debug switches in the order they are read: the value each sets and the message (followed by
// the file shown instead, for the switches that name one).
struct DebugSwitch
{
    const char16_t* name;
    int32_t* value;
    int32_t setting;
    const char* message;
    const char* file;
};

const char kNoBitmapFile[] = "gui\\picture\\dbg_nobmp.tga";

// The order matters where two rows set the same value: with both -usi_dbg1 and -usi_dbg2 given,
// the second row is applied later and the level ends as 2.
const DebugSwitch kDebugSwitches[] = {
    {u"-usi_dbg1", &USI_Node::Debug_Level, 1, "debug level 1 activated", nullptr},
    {u"-usi_dbg2", &USI_Node::Debug_Level, 2, "debug level 2 activated", nullptr},
    {u"-usi_nobmp", &USI_Node::Debug_NoBitmap, 1,
     "no bitmap activated, all bitmaps are now: ", kNoBitmapFile},
    {u"-usi_notxt", &USI_Node::Debug_NoText, 1, "no text activated, all text boxes are now 8x8", nullptr},
    {u"-usi_noout", &USI_Node::Debug_NoOutline, 1, "no outline activated, all outlines will be discarded",
     nullptr},
    {u"-usi_novid", &USI_Node::Debug_NoVideo, 1,
     "no video activated, all videos are now: ", "gui\\video\\dbg_novid.vid"},
};

// The debug switches of the command line, when there is a platform object.
void ReadDebugSwitches()
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return;
    const OS_CommandLine& line = os->OS_GetCommandLine();
    for (const DebugSwitch& s : kDebugSwitches)
    {
        // A switch that is absent leaves its value alone, so a later reading does not turn
        // anything off.
        if (!line.CommandLine_HasParameter(s.name)) continue;
        *s.value = s.setting;
        MOS_StringT<24, 1> text(s.message);
        if (s.file) text += MOS_FileName(s.file).FileName_GetFullName();
        USI_Node::Debug_WriteLog(text);
    }
}

constexpr MAT_Matrix3 kUnturnedAxes{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// No turn (zero below 2^-20) about +z, the default axis with both zeros positive: the rotation part
// is then the identity, bit for bit what the general formula gives. Most nodes have it.
bool IsUnturned(float angle, const MAT_Vector3& axis)
{
    // The bits are compared because -0.0f == 0.0f holds: an axis with a negative zero has a sign
    // bit set and takes the general formula, whose result may differ in the signs of its zeros.
    return std::fabs(angle) <= MAT_kZero && std::bit_cast<uint32_t>(axis.x) == 0u &&
           std::bit_cast<uint32_t>(axis.y) == 0u && axis.z == 1.0f;
}

// The rotation part: wrapped angle, zero below 2^-20, about the (normalised) axis.
MAT_Matrix3 RotationMatrix(float angle, const MAT_Vector3& axis)
{
    if (IsUnturned(angle, axis)) return kUnturnedAxes;
    MAT_Angle a;
    a.Angle_Set(angle);
    return MAT_Matrix3::Matrix3_SetAxisAngle(a, axis);
}

// The reciprocal of a scale, for the inverse transform: 0.5 gives 2. A scale of nearly zero, of
// either sign, gives 1e20, so a node scaled to nothing does not bring an infinity into the matrix
// through this division.
float Inverse(float s)
{
    return std::fabs(s) <= MAT_kZero ? 1e20f : 1.0f / s;
}

// The node's "Name": loading it or copying another value into it advances the tree stamp.
class UsiNameProperty : public USI_Property::PropertyString
{
public:
    explicit UsiNameProperty(MOS_StringT<24, 1>* field) : PropertyString(field) {}
    void Load(DES_Section& section, USI_File* file) override
    {
        PropertyString::Load(section, file);
        USI_Node::TreeChanged();
    }
    void AssignData(const USI_Property& source) override
    {
        PropertyString::AssignData(source);
        USI_Node::TreeChanged();
    }
};

// Whether an object made for a clone is a node. The node types most layouts are made of answer from
// the address of their exact type's record; any other type (or a type with two records) asks its
// class definitions.
bool NodeMadeIsNode(const RTI_Class* made)
{
    // made must not be null: typeid of a dereferenced null pointer throws. Clone tests for null
    // before it calls this.
    const std::type_info* type = &typeid(*made);
    if (type == &typeid(USI_Node_Bitmap) || type == &typeid(USI_Node_Text) ||
        type == &typeid(USI_Node_Group) || type == &typeid(USI_Node_Switch) ||
        type == &typeid(USI_Node_Window) || type == &typeid(USI_Node_Button))
        return true;
    return made->RTI_IsKindOf(USI_Node::GetStaticClassDefinition()) != 0;
}

// The node as a window, or null. The node types most layouts are made of answer from the address of
// their exact type's record; any other type (or a type with two records) asks its class definitions.
USI_Node_Window* NodeWindowOf(USI_Node* node)
{
    const std::type_info* type = &typeid(static_cast<RTI_Class&>(*node));
    if (type == &typeid(USI_Node_Window)) return static_cast<USI_Node_Window*>(node);
    // The comparison is with the exact type, so null is right for these even if other classes
    // derive from them: a derived type has its own record and goes on to the cast below.
    if (type == &typeid(USI_Node_Bitmap) || type == &typeid(USI_Node_Text) ||
        type == &typeid(USI_Node_Group) || type == &typeid(USI_Node_Switch) ||
        type == &typeid(USI_Node_Button))
        return nullptr;
    return USI_Node_Window::DynamicCast(node);
}
} // namespace

USI_Node::USI_Node()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Read before the count rises and before the level is tested, so that even the first node is
    // logged when level 2 is asked for.
    if (g_NodeCount == 0) ReadDebugSwitches();
    ++g_NodeCount;
    if (Debug_Level >= 2) WriteCount("node created (%d)", g_NodeCount);
}

USI_Node::~USI_Node()
{
    // Logged before the count falls, so the number still includes this node: the last of 3 to be
    // made says 3 when created, and the first of them to go says 3 as well.
    if (Debug_Level >= 2) WriteCount("node deleted (%d)", g_NodeCount);
    --g_NodeCount;
    TreeChanged(); // a later node may take this one's address
    // The parent gives up its pointer to this node here; otherwise it would be left with a
    // dangling child.
    if (m_Parent) m_Parent->ClearSlot(this);
    m_Parent = nullptr;
    // The properties hold addresses of this node's fields, so the list goes while the fields of
    // this class still exist.
    delete m_PropertyList;
    m_PropertyList = nullptr;
    m_HandlerReference.Reference_Release();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t USI_Node::GetNodeCount()
{
    return g_NodeCount;
}

void USI_Node::Debug_WriteLog(const MOS_StringTemp& text)
{
    GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_INFO, "USI_Node::Debug_WriteLog", text);
}

MOS_FileName USI_Node::GetNoBitmapFileName()
{
    return MOS_FileName(kNoBitmapFile);
}

// ---- virtual operations ----

int32_t USI_Node::ProcessInputEvent(USI_InputEvent& event)
{
    // The plain node handles no input: the event climbs to the parent, and 1 is the answer when
    // the root is reached. The call is still virtual after the cast, so an ancestor's override can
    // handle the event and end the climb. Notifications take the same way.
    return m_Parent ? static_cast<USI_Node*>(m_Parent)->ProcessInputEvent(event) : 1;
}

int32_t USI_Node::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    return m_Parent ? static_cast<USI_Node*>(m_Parent)->ProcessNotificationEvent(event) : 1;
}

// A plain node has no children to visit, so its subtree is itself; with skipSelf nothing happens.
// The visitor's answer is not used here, while in VisitAncestors it decides whether to go on.
void USI_Node::VisitSubtree(USI_Visitor& visitor, int32_t skipSelf)
{
    if (!skipSelf) Accept(visitor);
}

void USI_Node::VisitAncestors(USI_Visitor& visitor, int32_t skipSelf)
{
    // A zero from Accept stops the climb. skipSelf leaves out only the node the call began with:
    // it climbs without asking the visitor, and the parents are called with 0 and so visited.
    if ((skipSelf || Accept(visitor)) && m_Parent)
        static_cast<USI_Node*>(m_Parent)->VisitAncestors(visitor, 0);
}

void USI_Node::DefineProperties(USI_PropertyList& list)
{
    // The list starts empty each time. An override that builds on this one must call it before
    // adding its own properties, or they are removed here.
    list.RemoveAllProperties();
    list.AddProperty(u"Name", NewNameProperty());
    list.AddProperty(u"Position", new USI_Property::PropertyPosition(&m_Position));
    list.AddProperty(u"Rotation", new USI_Property::PropertyRotation(&m_Rotation));
    list.AddProperty(u"Scale", new USI_Property::PropertyVector3(&m_Scale));
    list.AddProperty(u"Color", new USI_Property::PropertyColor(&m_Color));
    // Bound to no field of the node: this text is reached only through the property list, which is
    // why Clone copies it separately.
    list.AddProperty(u"_EditorData_", new USI_Property::PropertyString());
}

void USI_Node::Load(DES_Section& section, USI_File* file)
{
    DES_Section properties;
    // Without a Properties section the node keeps the values it has, and nothing is reported.
    if (!section.Section_FindSection(u"Properties", properties, 1)) return;
    GetPropertyList().LoadProperties(properties, file);
    if (Debug_Level >= 2) WriteNamed("warning, ascii node read: ", m_Name);
}

int32_t USI_Node::Save(DES_Writer& writer, USI_File* file)
{
    writer.Writer_WriteString(u"Type", GetClassName());
    writer.Writer_BeginSection(u"Properties");
    GetPropertyList().SaveProperties(writer, file);
    return writer.Writer_EndSection();
}

// Copies the name, the placement, the colour and the editor text into a new object of the same
// class. Parent, handler reference and render record are not copied and stay as the constructor
// left them. Null when no object could be made or when what was made is not a node; the caller
// owns the result.
USI_Node* USI_Node::Clone()
{
    RTI_Class* made = RTI_CreateSameClass();
    if (!made) return nullptr;
    if (!NodeMadeIsNode(made))
    {
        delete made;
        return nullptr;
    }
    USI_Node* clone = static_cast<USI_Node*>(made);
    clone->SetName(m_Name);
    clone->m_Position = m_Position;
    clone->m_Rotation = m_Rotation;
    clone->m_Scale = m_Scale;
    clone->m_Color = m_Color;
    // An empty editor text is what the clone's own list starts with: the list, which defines every
    // property of the node, is then made only when the clone needs it.
    if (m_PropertyList)
        if (USI_Property* from = FindProperty(u"_EditorData_"))
        {
            // A property of that name that is not a string is copied without the test for
            // emptiness. When this node has no list it has no editor text either, so neither list
            // is made for it.
            const auto* text = USI_Property::PropertyString::DynamicCast(from);
            if (!text || !text->GetValue().StringMemory_IsEmpty())
                if (USI_Property* to = clone->FindProperty(u"_EditorData_")) to->AssignData(*from);
        }
    if (Debug_Level >= 2) WriteNamed("node cloned: ", m_Name);
    return clone;
}

USI_Node* USI_Node::FindNode(USI_Node* node)
{
    return node == this ? this : nullptr;
}

USI_Node* USI_Node::FindNodeByName(const MOS_StringTemp& name)
{
    return USI_IsEqual(m_Name, name) ? this : nullptr;
}

USI_Node* USI_Node::FindNodeByClassName(const MOS_StringTemp& name)
{
    return USI_IsEqual(GetClassName(), name) ? this : nullptr;
}

// Adds nothing for the plain node itself and lets the ancestors add theirs.
void USI_Node::CollectStates(StateList& list)
{
    if (m_Parent) static_cast<USI_Node*>(m_Parent)->CollectStates(list);
}

// Changes only the mark and answers the whole flag word, including the flags CompareRenderRecord
// keeps there.
uint32_t USI_Node::SetMarked(int32_t on)
{
    if (on)
        m_RenderRecord.flags |= RenderRecord::FLAG_MARKED;
    else
        m_RenderRecord.flags &= ~uint32_t(RenderRecord::FLAG_MARKED);
    return m_RenderRecord.flags;
}

// 0 means no extent: both arguments are left untouched, so a caller must look at the answer before
// using them.
int32_t USI_Node::GetExtent(MAT_Vector2&, MAT_Vector2&)
{
    return 0;
}

// The names from the root down, joined by slashes: "OK" in "Menu" in "Main" gives "Main/Menu/OK".
// The parent's call clears the string and fills it first, so out must not be a string that the
// path is still to be added to.
void USI_Node::GetPath(MOS_StringT<24, 1>& out)
{
    out.StringMemory_ClearWide();
    if (m_Parent)
    {
        static_cast<USI_Node*>(m_Parent)->GetPath(out);
        out += "/";
    }
    if (m_Name.StringMemory_IsEmpty())
        out += "UNNAMED";
    else
    {
        out += m_Name;
        // Such a name may be one that RTI_Serialize cut to three characters: "_ti" is shown as
        // "_ti..." to say that more may have followed.
        if (m_Name.StringMemory_GetLength() == 3 && m_Name[0] == u'_') out += "...";
    }
}

int32_t USI_Node::Accept(USI_Visitor& visitor)
{
    return visitor.VisitNode(this);
}

// One routine for both directions, so the order of the calls is the layout of the data: name,
// position, rotation, scale, colour. Changing it makes archives already written unreadable.
void USI_Node::RTI_Serialize(RTI_Archive& archive)
{
    if (archive.Archive_IsReading())
    {
        archive.Archive_SerializeString(m_Name.m_Text);
        // The name was written straight into the text, past SetName, so the stamp is advanced
        // here.
        TreeChanged();
    }
    else if (m_Name.StringMemory_GetLength() > 3 && m_Name[0] == u'_')
    {
        // Only the copy is shortened: "_title" is written as "_ti" while the node keeps its full
        // name. Names without the underscore, or no longer than three characters, are written
        // whole.
        MOS_StringT<24, 1> shortened(MOS_StringTemp(m_Name.StringMemory_GetText(), 3));
        archive.Archive_SerializeString(shortened);
    }
    else
        archive.Archive_SerializeString(m_Name.m_Text);
    archive.Archive_Serialize12(&m_Position);
    // The rotation travels as four floats, angle first and then the axis. Reading fills the array,
    // so its values are put back into the node afterwards.
    float rotation[4] = {m_Rotation.angle, m_Rotation.axis.x, m_Rotation.axis.y, m_Rotation.axis.z};
    archive.Archive_Serialize16(rotation);
    m_Rotation = {rotation[0], {rotation[1], rotation[2], rotation[3]}};
    archive.Archive_Serialize12(&m_Scale);
    archive.Archive_Serialize16(&m_Color);
    if (archive.Archive_IsReading() && Debug_Level >= 2) WriteNamed("node read: ", m_Name);
}

// ---- non-virtual operations ----

USI_Property* USI_Node::NewNameProperty()
{
    // The property gets the text inside m_Name and writes there without SetName; its own overrides
    // advance the stamp instead.
    return new UsiNameProperty(&m_Name.m_Text);
}

// Makes the list on the first call and then hands it the waiting text ids and comments. From then
// on they live in the properties: m_DeferredTexts holds entries only while there is no list, and
// CloneText depends on that to know where to look.
USI_PropertyList& USI_Node::GetPropertyList()
{
    if (!m_PropertyList)
    {
        m_PropertyList = new USI_PropertyList();
        DefineProperties(*m_PropertyList);
        // An entry whose property is not found as a text property is dropped.
        for (const DeferredText& deferred : m_DeferredTexts)
            if (auto* text =
                    USI_Property::PropertyText::DynamicCast(m_PropertyList->FindProperty(deferred.property)))
            {
                text->m_TextID = deferred.textID;
                text->m_Comment = deferred.comment;
            }
        m_DeferredTexts.clear();
        m_DeferredTexts.shrink_to_fit();
    }
    return *m_PropertyList;
}

// Looking up a property makes the list if there is none. Code that wants to avoid that cost tests
// m_PropertyList first, as Clone and CloneText do.
USI_Property* USI_Node::FindProperty(const MOS_StringTemp& name)
{
    return GetPropertyList().FindProperty(name);
}

// The node's own handler, or else that of the nearest ancestor holding one, which is then kept in
// the node's own reference. Later calls answer from there without climbing, so a node that moves
// to another parent goes on answering the old handler until ReleaseHandlerReferences is called.
// The nodes passed on the way keep no reference.
USI_Handler* USI_Node::GetHandler()
{
    if (USI_Handler* own = m_HandlerReference.Get()) return own;
    for (USI_Node* node = m_Parent; node; node = node->m_Parent)
        if (USI_Handler* handler = node->m_HandlerReference.Get())
        {
            m_HandlerReference.Reference_Assign(handler);
            return handler;
        }
    return nullptr;
}

// Drops the references of the node and of everything below it, whether assigned directly or
// remembered by GetHandler: the two look the same. Null is accepted, so the loop over the children
// needs no test.
void USI_Node::ReleaseHandlerReferences(USI_Node* node)
{
    if (!node) return;
    node->m_HandlerReference.Reference_Release();
    if (USI_Node_Window* window = NodeWindowOf(node))
        for (USI_Node* child : window->m_Children) ReleaseHandlerReferences(child);
}

USI_Node_Window* USI_Node::GetWindow() const
{
    for (USI_Node* node = m_Parent; node; node = node->m_Parent)
        if (USI_Node_Window* window = USI_Node_Window::DynamicCast(node)) return window;
    return nullptr;
}

// The node itself does not count as its own ancestor, and null gives 0, since the loop ends before
// it could be compared.
int32_t USI_Node::HasAncestor(const USI_Node* node) const
{
    for (const USI_Node* a = m_Parent; a; a = a->m_Parent)
        if (a == node) return 1;
    return 0;
}

int32_t USI_Node::HasNearestAncestorOfClass(const USI_Node* node) const
{
    if (!node) return 0;
    const RTI_ClassDefinition* definition = node->GetClassDefinition();
    // Only the first ancestor of exactly that class decides. For a text in group B, itself in
    // group A, the answer is 1 for B and 0 for A. A class derived from the node's class is passed
    // over, as definitions are compared by address.
    for (const USI_Node* a = m_Parent; a; a = a->m_Parent)
        if (a->GetClassDefinition() == definition) return a == node ? 1 : 0;
    return 0;
}

void USI_Node::AddStateEntry(StateList& list, const MOS_StringTemp& stateLeft,
                             const MOS_StringTemp& stateEntered)
{
    // A pair is listed once and the first entry keeps its place. Entries that share only one of
    // the two states are different pairs.
    for (const StateEntry& entry : list)
        if (USI_IsEqual(entry.stateLeft, stateLeft) && USI_IsEqual(entry.stateEntered, stateEntered)) return;
    list.push_back({MOS_StringT<24, 1>(stateLeft), MOS_StringT<24, 1>(stateEntered)});
}

void USI_Node::GetLocalTransform(MAT_CoordinateSystem& out) const
{
    out.origin = m_Position;
    out.axes = IsUnturned(m_Rotation.angle, m_Rotation.axis) ? kUnturnedAxes
                                                              : RotationMatrix(m_Rotation.angle, m_Rotation.axis);
    // Scaling the rows by exactly 1 would change nothing, so the usual node skips it. With scale
    // (2, 1, 1) and no turn, row 0 becomes (2, 0, 0).
    if (m_Scale.x != 1.0f || m_Scale.y != 1.0f || m_Scale.z != 1.0f)
    {
        // The rows' scaling of MAT_Matrix3::Matrix3_ScaleRows, here without the call.
        out.axes.row[0] = out.axes.row[0] * m_Scale.x;
        out.axes.row[1] = out.axes.row[1] * m_Scale.y;
        out.axes.row[2] = out.axes.row[2] * m_Scale.z;
    }
}

void USI_Node::PushLocalState(USI_Renderer& renderer) const
{
    MAT_CoordinateSystem local;
    GetLocalTransform(local);
    renderer.PushState(local, m_Color);
}

// Undoes GetLocalTransform without a general matrix inversion. The forward axes are the rotation
// with its rows scaled, so the inverse is the opposite rotation with its columns scaled by the
// reciprocals. Both methods must be changed together.
void USI_Node::GetInverseLocalTransform(MAT_CoordinateSystem& out) const
{
    out.axes = RotationMatrix(-m_Rotation.angle, m_Rotation.axis);
    const MAT_Vector3 inverse = {Inverse(m_Scale.x), Inverse(m_Scale.y), Inverse(m_Scale.z)};
    for (MAT_Vector3& row : out.axes.row)
    {
        row.x *= inverse.x;
        row.y *= inverse.y;
        row.z *= inverse.z;
    }
    // The negated position has to pass through the inverse axes: position (10, 0, 0) with scale 2
    // and no turn gives the origin (-5, 0, 0).
    out.origin = out.axes.Matrix3_Transform({-m_Position.x, -m_Position.y, -m_Position.z});
}

void USI_Node::GetWorldTransform(MAT_CoordinateSystem& out) const
{
    GetLocalTransform(out);
    if (!m_Parent) return;
    MAT_CoordinateSystem parent;
    static_cast<const USI_Node*>(m_Parent)->GetWorldTransform(parent);
    // The parent's transform stands on the left. Nothing is remembered between calls, so each one
    // walks the chain up to the root.
    out = parent.CoordinateSystem_Multiply(out);
}

void USI_Node::GetInverseWorldTransform(MAT_CoordinateSystem& out) const
{
    GetInverseLocalTransform(out);
    if (!m_Parent) return;
    MAT_CoordinateSystem parent;
    static_cast<const USI_Node*>(m_Parent)->GetInverseWorldTransform(parent);
    // The inverse of a product has its factors reversed, so here the parent's stands on the right,
    // unlike in GetWorldTransform.
    out = out.CoordinateSystem_Multiply(parent);
}

// Answers 1 when the node would be drawn as in the pass directly before, otherwise 0 after
// recording the new state. It changes the record, so a second call with the same pass number
// answers 0.
int32_t USI_Node::CompareRenderRecord(int32_t passNumber, int32_t flag, const PIG_Color::RGBA_F32& colour,
                                      const MAT_Vector3 corners[4], const MAT_Matrix4& projection)
{
    MAT_Vector3 projected[4];
    for (int i = 0; i < 4; ++i)
    {
        const MAT_Vector4 p = projection.Matrix4_Transform({corners[i].x, corners[i].y, corners[i].z, 1.0f});
        // A w of nearly zero is not divided by; the corner is then compared undivided.
        projected[i] = std::fabs(p.w) <= MAT_kZero ? MAT_Vector3{p.x, p.y, p.z}
                                                   : MAT_Vector3{p.x / p.w, p.y / p.w, p.z / p.w};
    }
    RenderRecord& r = m_RenderRecord;
    // A record from pass 7 can match only in pass 8; a node left out for one pass counts as
    // changed. The sum is made in 64 bits so that the largest pass number does not overflow.
    bool unchanged = !(r.flags & RenderRecord::FLAG_CONTENT_CHANGED) &&
                     int64_t(passNumber) == int64_t(r.passNumber) + 1 &&
                     (flag != 0) == ((r.flags & RenderRecord::FLAG_PASS_FLAG) != 0);
    const float c[4] = {colour.r, colour.g, colour.b, colour.a};
    const float rc[4] = {r.colour.r, r.colour.g, r.colour.b, r.colour.a};
    // The colour may differ by 1/256 in each channel and the corners below by 1/32 in each
    // coordinate. A NaN fails these tests and counts as a change.
    for (int i = 0; i < 4 && unchanged; ++i) unchanged = std::fabs(c[i] - rc[i]) <= 0.00390625f;
    for (int i = 0; i < 4 && unchanged; ++i)
        unchanged = std::fabs(projected[i].x - r.corners[i].x) <= 0.03125f &&
                    std::fabs(projected[i].y - r.corners[i].y) <= 0.03125f &&
                    std::fabs(projected[i].z - r.corners[i].z) <= 0.03125f;
    r.flags &= ~uint32_t(RenderRecord::FLAG_CONTENT_CHANGED);
    r.passNumber = passNumber;
    // The old colour and corners stay in the record, so slow movement adds up: a corner that moves
    // 0.01 in each pass is unchanged at 0.01, 0.02 and 0.03, and changed at 0.04.
    if (unchanged) return 1;
    if (flag)
        r.flags |= RenderRecord::FLAG_PASS_FLAG;
    else
        r.flags &= ~uint32_t(RenderRecord::FLAG_PASS_FLAG);
    r.colour = colour;
    for (int i = 0; i < 4; ++i) r.corners[i] = projected[i];
    return 0;
}

MOS_StringT<24, 1> USI_QuotedMessage(const char* head, const MOS_StringTemp& name, const char* tail)
{
    MOS_StringT<24, 1> message(head);
    message += "'";
    message += name;
    message += "'";
    message += tail;
    return message;
}

// An empty message means that the node is consistent and gives 1. A failure gives 0 even when the
// checks are off and nothing is reported.
int32_t USI_Node::ConsistencyResult(const MOS_StringTemp& message)
{
    if (message.m_Length == 0) return 1;
    ReportConsistencyFailure(message);
    return 0;
}

void USI_Node::ReportConsistencyFailure(const MOS_StringTemp& message)
{
    if (!MOS_CheckFlag) return;
    // Cleared before the path and the message are built, so a further failure met on the way
    // returns at the test above instead of reporting again.
    MOS_CheckFlag = 0;
    MOS_StringT<24, 1> path;
    GetPath(path);
    MOS_StringT<24, 1> where(GetClassName());
    where += " [";
    where += path;
    where += "] Consistency Failure";
    MOS_Terminate_StringConcat(where, MOS_ConcatPiece(message) + MOS_ConcatPiece(u""));
}

// Copies one text field with its id and comment to a clone, making neither node's property list if
// it can be avoided.
void USI_Node::CloneText(USI_Node* clone, const char16_t* property, MOS_StringT<24, 1>& cloneField,
                         const MOS_StringT<24, 1>& field)
{
    int32_t id = 0;
    const MOS_StringT<24, 1>* comment = nullptr;
    // Without a list the id and comment can only be waiting in m_DeferredTexts. If there is no
    // entry, they are 0 and none.
    if (!m_PropertyList)
    {
        for (const DeferredText& deferred : m_DeferredTexts)
            if (USI_IsEqual(MOS_StringTemp(deferred.property), MOS_StringTemp(property)))
            {
                id = deferred.textID;
                comment = &deferred.comment;
                break;
            }
    }
    else
    {
        USI_Property* mine = FindProperty(property);
        const auto* text = USI_Property::PropertyText::DynamicCast(mine);
        // The property is not a text or shows another string than the given field, so the copy is
        // left to the property itself, and cloneField is not assigned here.
        if (!text || &text->GetValue() != &field)
        {
            USI_Property* theirs = clone->FindProperty(property);
            if (mine && theirs) theirs->AssignData(*mine);
            return;
        }
        id = text->m_TextID;
        comment = &text->m_Comment;
    }
    cloneField = field;
    if (id == 0 && (!comment || comment->StringMemory_IsEmpty())) return;
    // The clone's list, which defines every property of the node, is made only when it is needed.
    if (!clone->m_PropertyList)
    {
        // A node has a few text properties: one block for them. The entry is made in place: the
        // strings have no move, and a temporary would copy the comment twice.
        if (clone->m_DeferredTexts.empty()) clone->m_DeferredTexts.reserve(4);
        // comment is not null here: it is null only when no entry was found, and then id is 0 and
        // the test above has returned.
        clone->m_DeferredTexts.emplace_back(property, id, *comment);
        return;
    }
    if (auto* theirs = USI_Property::PropertyText::DynamicCast(clone->FindProperty(property)))
    {
        theirs->m_TextID = id;
        theirs->m_Comment = *comment;
    }
}

// Writes or reads the id of a text property; after reading, the text and its comment are fetched
// by that id. Both directions make the property list.
void USI_Node::SerializeTextID(RTI_Archive& archive, const char16_t* property, MOS_StringT<24, 1>& field)
{
    auto* text = USI_Property::PropertyText::DynamicCast(FindProperty(property));
    int32_t id = text ? text->m_TextID : 0;
    archive.Archive_SerializeTextID(&id);
    // Writing ends here. A corrupt archive also stops before the id that was read can replace the
    // old one.
    if (!archive.Archive_IsReading() || archive.Archive_IsCorrupt()) return;
    if (text) text->m_TextID = id;
    // The text comes from the layout being read; an archive without one leaves the text as it is.
    if (auto* file = static_cast<USI_File*>(archive.m_Context))
    {
        MOS_StringT<24, 1> comment;
        field = file->LoadTextResource(id, comment);
        if (text) text->m_Comment = comment;
    }
}
