// The base of every UI node: name, parent, transform (position, rotation about an axis, scale),
// colour, the property list built on first use, the cached handler reference and the render record
// that the renderer compares from pass to pass. Nodes load from and save to DES sections, serialise
// into the compiled archive, clone, search and walk their trees. The node module also keeps the live
// node count and the debug switches, read by the first node constructed. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/geo_box.h"
#include "base/mat_coordinate_system.h"
#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/rti_class.h"
#include "runtime/rtti_node.h"
#include "ui/usi_property.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

class DES_Section;
class DES_Writer;
class RTI_Archive;
class USI_File;
class USI_Handler;
class USI_InputEvent;
class USI_Node_Group;
class USI_Node_Window;
class USI_NotificationEvent;
class USI_Renderer;
class USI_Visitor;

// A node's name, read as a string. Only the node writes it (USI_Node::SetName, loading, reading an
// archive, the "Name" property), and every write advances the tree stamp.
class USI_NodeName
{
public:
    using Text = MOS_StringT<24, 1>;

    operator const Text&() const { return m_Text; }
    operator MOS_StringTemp() const { return m_Text; }
    const Text& Get() const { return m_Text; }
    const char16_t* StringMemory_GetText() const { return m_Text.StringMemory_GetText(); }
    int32_t StringMemory_GetLength() const { return m_Text.StringMemory_GetLength(); }
    bool StringMemory_IsEmpty() const { return m_Text.StringMemory_IsEmpty(); }
    char16_t operator[](int32_t index) const { return m_Text[index]; }

private:
    friend class USI_Node;
    Text m_Text;
};

// A member that counts the live instances of Cls on its class record while it lives.
template <class Cls> struct USI_CountedInstance
{
    USI_CountedInstance() { Cls::GetStaticClass()->Class_IncreaseInstanceCount(); }
    USI_CountedInstance(const USI_CountedInstance&) : USI_CountedInstance() {}
    USI_CountedInstance& operator=(const USI_CountedInstance&) { return *this; }
    ~USI_CountedInstance() { Cls::GetStaticClass()->Class_DecreaseInstanceCount(); }
};

class USI_Node : public RTTI_Node, public RTI_Class
{
    RTTI_DECLARE_CLASS(USI_Node)

public:
    // What the renderer saw at the node's last draw.
    struct RenderRecord
    {
        enum : uint32_t
        {
            FLAG_PASS_FLAG = 1,       // the renderer's flag at the last comparison
            FLAG_UNCHANGED = 2,       // the last comparison found the node unchanged
            FLAG_CONTENT_CHANGED = 4, // the drawn content changed; the next comparison reports it
            FLAG_MARKED = 8,
        };
        uint32_t flags = FLAG_CONTENT_CHANGED | FLAG_MARKED;
        PIG_Color::RGBA_F32 colour{0.0f, 0.0f, 0.0f, 0.0f};
        MAT_Vector3 corners[4]{};
        int32_t passNumber = -1;
    };

    // One transition a node can animate: the state left and the state entered.
    struct StateEntry
    {
        MOS_StringT<24, 1> stateLeft;
        MOS_StringT<24, 1> stateEntered;
    };
    using StateList = std::vector<StateEntry>;

    USI_Node();
    // Detaches the node from a parent that still holds it (its slot reads null until compaction).
    ~USI_Node() override;

    static const RTI_ClassDefinition* GetStaticClassDefinition();
    const RTI_ClassDefinition* GetClassDefinition() const override { return GetStaticClassDefinition(); }
    // The abstract class makes no instance: the fatal stop with checks on, else null.
    static RTI_Class* BaseNewInstance();

    // ---- the node's virtual operations ----
    virtual void Update() = 0;
    virtual void Render() = 0;
    // Extends the box by the node's drawn corners under transform; 1 when it added any.
    virtual int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) = 0;
    // Passed to the parent; 1 (go on) without one.
    virtual int32_t ProcessInputEvent(USI_InputEvent& event);
    virtual int32_t ProcessNotificationEvent(USI_NotificationEvent& event);
    virtual void OnWindowShown() {}
    virtual void OnWindowHidden() {}
    virtual void VisitSubtree(USI_Visitor& visitor, int32_t skipSelf);
    // Climbs from this node (skipped when asked) while the nodes accept the visitor.
    virtual void VisitAncestors(USI_Visitor& visitor, int32_t skipSelf);
    // Empties the list, then adds Name, Position, Rotation, Scale, Color and _EditorData_.
    virtual void DefineProperties(USI_PropertyList& list);
    virtual void CreateResources(int32_t) {}
    virtual int32_t Validate(int32_t) { return 1; }
    // Reads the required "Properties" sub-section into the properties.
    virtual void Load(DES_Section& section, USI_File* file);
    // Writes "Type" and the "Properties" section; the writer's result of closing it.
    virtual int32_t Save(DES_Writer& writer, USI_File* file);
    // A new node of the same class with the base fields copied; no parent, no handler, no resources.
    virtual USI_Node* Clone();
    // The type name written under "Type" in layouts ("Group", "Window" ...).
    virtual const char16_t* GetClassName() const = 0;
    virtual USI_Node* FindNode(USI_Node* node);
    virtual USI_Node* FindNodeByName(const MOS_StringTemp& name);
    virtual USI_Node* FindNodeByClassName(const MOS_StringTemp& name);
    // The parents' transitions first.
    virtual void CollectStates(StateList& list);
    virtual void ReleaseResources() {}
    // The node under a point of its own space; flags nonzero picks primitives that skip hit tests.
    virtual USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) = 0;
    // Sets or clears the marked flag; answers the flags word.
    virtual uint32_t SetMarked(int32_t on);
    // The node's 2D rectangle; 0 when it has none.
    virtual int32_t GetExtent(MAT_Vector2& offset, MAT_Vector2& size);
    // The names from the root, joined by "/".
    virtual void GetPath(MOS_StringT<24, 1>& out);
    virtual int32_t Accept(USI_Visitor& visitor);
    // Name, position, rotation, scale and colour in the archive's direction.
    void RTI_Serialize(RTI_Archive& archive) override;

    // ---- non-virtual operations ----
    // A "Name" property bound to the node's name.
    USI_Property* NewNameProperty();
    USI_PropertyList& GetPropertyList();
    USI_Property* FindProperty(const MOS_StringTemp& name);
    // The handler of the nearest node that has one (cached here).
    USI_Handler* GetHandler();
    // 1 when the handler is cached here: GetHandler then answers it and changes nothing. Reads only
    // the node, not the handler.
    int32_t HasCachedHandler() const { return m_HandlerReference.m_Link.Node_GetList() ? 1 : 0; }
    // Clears the node's handler reference, and those below it inside windows.
    static void ReleaseHandlerReferences(USI_Node* node);
    USI_Node_Window* GetWindow() const;
    int32_t HasAncestor(const USI_Node* node) const;
    // 1 when the nearest ancestor of the given node's exact class is that node.
    int32_t HasNearestAncestorOfClass(const USI_Node* node) const;
    // Appends the pair unless an equal pair is listed.
    static void AddStateEntry(StateList& list, const MOS_StringTemp& stateLeft,
                              const MOS_StringTemp& stateEntered);
    // Scale, then rotate, then move by the position: node space to the parent's.
    void GetLocalTransform(MAT_CoordinateSystem& out) const;
    // Pushes the local transform with the node's colour onto the renderer's state.
    void PushLocalState(USI_Renderer& renderer) const;
    void GetInverseLocalTransform(MAT_CoordinateSystem& out) const;
    // Node space to the root's parent space.
    void GetWorldTransform(MAT_CoordinateSystem& out) const;
    void GetInverseWorldTransform(MAT_CoordinateSystem& out) const;
    // Alpha below 2/255, or a scale product equal to 0.
    int32_t IsInvisible() const
    {
        return m_Color.a < kInvisibleAlpha || m_Scale.x * m_Scale.y * m_Scale.z == 0.0f ? 1 : 0;
    }
    // Projects the corners (divided by w unless |w| <= 2^-20) and compares them and the colour with
    // the record; 1 when unchanged (then the record keeps its values), else records them and 0.
    int32_t CompareRenderRecord(int32_t passNumber, int32_t flag, const PIG_Color::RGBA_F32& colour,
                                const MAT_Vector3 corners[4], const MAT_Matrix4& projection);
    // The fatal stop "<type> [<path>] Consistency Failure" with the message while checks are on.
    void ReportConsistencyFailure(const MOS_StringTemp& message);
    // What a Validate answers: 1 for an empty message, else 0 after the message is reported.
    int32_t ConsistencyResult(const MOS_StringTemp& message);
    // A localized text into a clone: the field, and the named property's ID and comment when it has
    // them (held by the clone until its property list is made).
    void CloneText(USI_Node* clone, const char16_t* property, MOS_StringT<24, 1>& cloneField,
                   const MOS_StringT<24, 1>& field);
    // A localized text in the archive by the named property's ID; reading takes the text of the ID
    // from the layout being read (the archive's context), when there is one.
    void SerializeTextID(RTI_Archive& archive, const char16_t* property, MOS_StringT<24, 1>& field);

    // Anything a string can be assigned from (views, literals of either width, sums).
    template <class T> void SetName(const T& name)
    {
        m_Name.m_Text = name;
        ++Tree_Stamp;
    }
    void SetName(const USI_NodeName& name) { SetName(name.Get()); }
    // Advances whenever a node's name or a group's child list changes, or a node is destroyed: an
    // answer found by searching names stays valid while the stamp is unchanged.
    static uint64_t GetTreeStamp() { return Tree_Stamp; }
    static void TreeChanged() { ++Tree_Stamp; }

    static int32_t GetNodeCount();
    static int32_t GetDebugLevel() { return Debug_Level; }
    // Writes at INFO under "USI_Node" when that is on.
    static void Debug_WriteLog(const MOS_StringTemp& text);
    static MOS_FileName GetNoBitmapFileName();

    static constexpr float kInvisibleAlpha = 0.007843138f; // 2/255

    // Set by the debug switches; 2 logs every node's life.
    static int32_t Debug_Level;
    static int32_t Debug_NoBitmap;
    static int32_t Debug_NoText;
    static int32_t Debug_NoOutline;
    static int32_t Debug_NoVideo;

private:
    static inline uint64_t Tree_Stamp = 0;

public:
    // A localized text's ID and comment that a clone holds until its property list is made.
    struct DeferredText
    {
        DeferredText(const char16_t* name, int32_t id, const MOS_StringT<24, 1>& text)
            : property(name), textID(id), comment(text)
        {
        }
        const char16_t* property; // the property's name, a literal
        int32_t textID;
        MOS_StringT<24, 1> comment;
    };

    // First, beside the class record's table pointer: a search by name reads a node's name and class
    // from one cache line (names up to 13 units).
    USI_NodeName m_Name;
    USI_Node_Group* m_Parent = nullptr; // not owned
    uint32_t m_RenderOptions = 0; // bit 0 goes to the renderer with every draw
    USI_PropertyList* m_PropertyList = nullptr;
    // Given to the text properties when the list is made.
    std::vector<DeferredText> m_DeferredTexts;
    // The primitive draw's contrast reference (x, y, z) and factor (w).
    MAT_Vector4 m_DrawTint{0.5f, 0.5f, 0.5f, 1.0f};
    // Replaces the draw tint when w is above 0: the vector draw's parameters.
    MAT_Vector4 m_DrawVector{0.0f, 0.0f, 0.0f, 0.0f};
    RenderRecord m_RenderRecord;
    CON_ListDLL<USI_Node>::Node m_DeletionEntry{this}; // in the UI device's deletion queue
    // Last, beside the first fields of the derived classes, which are those their render and update
    // walks read: the walks then touch few cache lines of each node. The handler link, read by
    // every window's update, shares a line with the position.
    RTTI_Reference<USI_Handler> m_HandlerReference;
    MAT_Vector3 m_Position{0.0f, 0.0f, 0.0f};
    USI_Rotation m_Rotation;
    MAT_Vector3 m_Scale{1.0f, 1.0f, 1.0f};
    PIG_Color::RGBA_F32 m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};

// The node as a Cls (or a node derived from one), else null. The exact class answers from its type's
// record, without a walk of the class definitions.
template <class Cls> Cls* USI_NodeCast(USI_Node* node)
{
    if (node && &typeid(static_cast<RTI_Class&>(*node)) == &typeid(Cls)) return static_cast<Cls*>(node);
    return node && node->RTI_IsKindOf(Cls::GetStaticClassDefinition()) ? static_cast<Cls*>(node) : nullptr;
}

// The clone that Base makes of node; when it is a Node (or derived from one), copy(clone) copies onto
// it what Node adds to Base.
template <class Base, class Node, class Copy> USI_Node* USI_CloneNode(Node* node, Copy copy)
{
    USI_Node* clone = node->Base::Clone();
    if (Node* made = USI_NodeCast<Node>(clone)) copy(made);
    return clone;
}

// A name that a layout must not use for a node it refers to.
inline bool USI_NameBeginsWithUnderscore(const MOS_StringT<24, 1>& name)
{
    return !name.StringMemory_IsEmpty() && name.StringMemory_GetText()[0] == u'_';
}

// head + "'" + name + "'" + tail: a consistency message about a named thing.
MOS_StringT<24, 1> USI_QuotedMessage(const char* head, const MOS_StringTemp& name, const char* tail);

// Two names equal in length and units.
inline bool USI_IsEqual(const MOS_StringTemp& a, const MOS_StringTemp& b)
{
    return a.StringTemp_IsEqual(b);
}
