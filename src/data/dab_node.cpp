#include "data/dab_node.h"

#include "base/mos_unicode.h"
#include "data/dab_factory.h"
#include "data/dab_node_config.h"
#include "data/des_file.h"
#include "data/des_writer.h"

#include <atomic>

RTTI_DEFINE_CLASS(DAB_Node, "DAB_Node", RTTI_Node)

namespace
{
void NodeLog(const DAB_Node* node, int32_t level, const char* method, const char* text,
             const DAB_Text* name = nullptr)
{
    RTTI_Class* cls = DAB_Node::GetStaticClass();
    if (!cls->Class_IsLogEnabled(level, node->GetClass())) return;
    DAB_Text line;
    line += text;
    if (name) line += *name;
    cls->Class_Log(level, method, MOS_StringTemp(line));
}

// The element [start, end) of a path, end at the next "." or the end of the text.
int32_t FindDot(const MOS_StringTemp& path, int32_t start)
{
    for (int32_t i = start; i < path.m_Length; ++i)
        if (path.m_Text[i] == u'.') return i;
    return -1;
}
} // namespace

uint64_t DAB_NodeChildren::Children_NextStamp()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

DAB_NodeChildren::~DAB_NodeChildren()
{
    // Entries still present belong to their nodes; only the links are dropped.
    for (Child* entry : m_Array) TreeAVL_Remove(entry);
}

DAB_Node::DAB_Node() : m_ChildEntry(this), m_ListLink(this)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DAB_Node::~DAB_Node()
{
    delete m_Children;
    m_Children = nullptr;
    if (CON_ListDLL<DAB_Node>* list = m_ListLink.Node_GetList()) list->ListBase_Unlink(&m_ListLink);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

DAB_Node* DAB_Node::Node_GetRoot()
{
    DAB_Node* node = this;
    while (DAB_Node* parent = node->Node_GetParent()) node = parent;
    return node;
}

// ---- values ----

void DAB_Node::Value_SetCount(int32_t) {}
int32_t DAB_Node::Value_GetCount() const
{
    return 0;
}
void DAB_Node::Value_SetFromText(int32_t, const DAB_Text&) {}
DAB_Text DAB_Node::Value_GetAsText(int32_t)
{
    return DAB_Text();
}
int32_t DAB_Node::Value_GetState(int32_t) const
{
    return 0;
}

void DAB_Node::Node_CopyValues(DAB_Node* from)
{
    if (!from || from == this) return;
    Value_SetCount(from->Value_GetCount());
    const int32_t count = Value_GetCount();
    for (int32_t i = 0; i < count; ++i) Value_SetFromText(i, from->Value_GetAsText(i));
}

int32_t DAB_Node::Node_FindValueText(const DAB_Text& text)
{
    const int32_t count = Value_GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (MOS_StringTemp(Value_GetAsText(i)).StringTemp_Compare(MOS_StringTemp(text)) == 0) return i;
    return -1;
}

int32_t DAB_Node::Node_RemoveValue(int32_t row)
{
    const int32_t count = Value_GetCount();
    if (row < 0 || row >= count) return 0;
    for (int32_t i = row + 1; i < count; ++i) Value_SetFromText(i - 1, Value_GetAsText(i));
    Value_SetCount(count - 1);
    return 1;
}

void DAB_Node::Node_OnValueChanged(int32_t row)
{
    if (row >= 0 && (row >= Value_GetCount() || Value_GetState(row) != 1)) return;
    if (DAB_String* entry = DAB_NodeConfig::NodeConfig_FindConfigNode(this, 0))
    {
        DAB_NodeConfig::NodeConfig_Mirror(this, entry, row);
        return;
    }
    if (DAB_String* entry = DAB_NodeConfig::NodeConfig_FindConfigNode(this, 1))
        DAB_NodeConfig::NodeConfig_Mirror(this, entry, -1);
}

// ---- tree ----

int DAB_Node::Node_AttachEntry(DAB_Node* child)
{
    if (!m_Children) m_Children = new DAB_NodeChildren(this);
    if (!m_Children->TreeAVL_Insert(&child->m_ChildEntry))
    {
        NodeLog(this, RTTI_Class::LOG_ERROR, "DAB_Node::Node_ChildAttach",
                "given child name already existing in tree: ", &child->Node_GetName());
        if (m_Children->Children_GetCount() == 0 && !(m_Flags & FLAG_KEEP_CHILDREN))
        {
            delete m_Children;
            m_Children = nullptr;
        }
        return 0;
    }
    child->m_ChildEntry.m_Position = m_Children->m_Array.Array_GetCount();
    m_Children->m_Array.Array_Append(&child->m_ChildEntry);
    m_Children->m_Stamp = DAB_NodeChildren::Children_NextStamp();
    return 1;
}

void DAB_Node::Node_ChildAttach(DAB_Node* child)
{
    if (!child) return;
    DAB_Node* parent = child->Node_GetParent();
    if (parent == this) return;
    if (parent)
    {
        NodeLog(this, RTTI_Class::LOG_WARN, "DAB_Node::Node_ChildAttach",
                "given child already attached to other node");
        return;
    }
    if (child == this) return;
    if (!Node_AttachEntry(child)) return;
    DAB_NodeConfig::NodeConfig_Apply(child);
}

void DAB_Node::Node_ChildDetach(DAB_Node* child)
{
    if (!child) return;
    if (!m_Children || child->m_ChildEntry.Node_GetTree() != m_Children)
    {
        NodeLog(this, RTTI_Class::LOG_WARN, "DAB_Node::Node_ChildDetach",
                "given child not attached to this node");
        return;
    }
    m_Children->TreeAVL_Remove(&child->m_ChildEntry);
    CON_Array1D<DAB_NodeChildren::Child*>& array = m_Children->m_Array;
    const int32_t position = child->m_ChildEntry.m_Position;
    const int32_t last = array.Array_GetCount() - 1;
    if (position >= 0 && position <= last)
    {
        if (position != last)
        {
            array[position] = array[last];
            array[position]->m_Position = position;
        }
        array.Resize(last, 1);
    }
    m_Children->m_Stamp = DAB_NodeChildren::Children_NextStamp();
    child->m_ChildEntry.m_Position = -1;
    if (array.Array_GetCount() == 0 && !(m_Flags & FLAG_KEEP_CHILDREN))
    {
        delete m_Children;
        m_Children = nullptr;
    }
}

DAB_Node* DAB_Node::Node_GetChild(const MOS_StringTemp& name, int deep) const
{
    if (!m_Children) return nullptr;
    if (auto* hit = m_Children->TreeAVL_FindByString(name))
        return static_cast<DAB_NodeChildren::Child*>(hit)->m_Node;
    if (!deep) return nullptr;
    const int32_t count = m_Children->Children_GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (DAB_Node* found = m_Children->Children_Get(i)->Node_GetChild(name, 1)) return found;
    return nullptr;
}

bool DAB_Node::Node_HasEditorVisual() const
{
    return Node_GetChild(MOS_StringTemp(u"EditorVisual"), 0) != nullptr;
}

DAB_Node* DAB_Node::Node_GetChildByPath(const MOS_StringTemp& path, int32_t start) const
{
    const DAB_Node* node = this;
    while (true)
    {
        if (path.m_Length == 0 || start >= path.m_Length || !node->m_Children) return nullptr;
        const int32_t dot = FindDot(path, start);
        if (path.m_Text[start] == u'*')
        {
            if (dot < 0) return nullptr;
            const int32_t count = node->m_Children->Children_GetCount();
            for (int32_t i = 0; i < count; ++i)
                if (DAB_Node* found = node->m_Children->Children_Get(i)->Node_GetChildByPath(path, dot + 1))
                    return found;
            return nullptr;
        }
        const int32_t end = dot < 0 ? path.m_Length : dot;
        DAB_Node* child = node->Node_GetChild(MOS_StringTemp(path.m_Text + start, end - start), 0);
        if (dot < 0 || !child) return child;
        node = child;
        start = dot + 1;
    }
}

namespace
{
void FindAll(DAB_Node* node, const MOS_StringTemp& path, int32_t position, CON_Array1D<DAB_Node*>& out)
{
    if (position >= path.m_Length)
    {
        out.Array_Append(node);
        return;
    }
    const int32_t count = node->Node_GetNumOfChildren();
    if (count == 0) return;
    const int32_t dot = FindDot(path, position);
    const int32_t end = dot < 0 ? path.m_Length : dot;
    const int32_t next = dot < 0 ? path.m_Length : dot + 1;
    if (path.m_Text[position] == u'*')
    {
        for (int32_t i = 0; i < node->Node_GetNumOfChildren(); ++i)
            FindAll(node->Node_GetChildAt(i), path, next, out);
        return;
    }
    if (DAB_Node* child = node->Node_GetChild(MOS_StringTemp(path.m_Text + position, end - position), 0))
        FindAll(child, path, next, out);
}
} // namespace

int32_t DAB_Node::Node_FindAllByPath(const MOS_StringTemp& path, CON_Array1D<DAB_Node*>& out)
{
    out.Array_Clear();
    FindAll(this, path, 0, out);
    return out.Array_GetCount();
}

DAB_Node* DAB_Node::Node_FindNode(const MOS_StringTemp& nameOrPath) const
{
    for (int32_t i = 0; i < nameOrPath.m_Length; ++i)
        if (nameOrPath.m_Text[i] == u'.') return Node_GetChildByPath(nameOrPath, 0);
    return Node_GetChild(nameOrPath, 0);
}

uint32_t DAB_Node::Node_CountChildren(int recursive) const
{
    const int32_t count = Node_GetNumOfChildren();
    uint32_t total = uint32_t(count);
    if (recursive)
        for (int32_t i = 0; i < count; ++i) total += m_Children->Children_Get(i)->Node_CountChildren(1);
    return total;
}

DAB_Text DAB_Node::Node_GetPath(const DAB_Node* relativeTo) const
{
    if (!Node_GetParent()) return Node_GetName();
    constexpr int32_t maxLevels = 256;
    const DAB_Node* chain[maxLevels];
    int32_t levels = 0;
    for (const DAB_Node* a = Node_GetParent(); a && a != relativeTo; a = a->Node_GetParent())
    {
        // Without a relative-to node the root's name is not part of the path.
        if (!relativeTo && !a->Node_GetParent()) break;
        if (levels == maxLevels) break;
        chain[levels++] = a;
    }
    DAB_Text path;
    for (int32_t i = levels; i-- > 0;)
    {
        path += chain[i]->Node_GetName();
        path += ".";
    }
    path += Node_GetName();
    return path;
}

void DAB_Node::Node_SetName(const MOS_StringTemp& text)
{
    const uint32_t formerFlags = m_Flags;
    m_Flags &= ~(FLAG_CONFIG | FLAG_HASH | FLAG_CONFIG_STAMPED);
    int32_t start = 0;
    bool colon = false;
    for (; start < 2 && start < text.m_Length; ++start)
    {
        const char16_t c = text.m_Text[start];
        if (c == u'#')
            m_Flags |= FLAG_HASH;
        else if (c == u':')
        {
            m_Flags |= colon ? FLAG_CONFIG_STAMPED : FLAG_CONFIG;
            colon = true;
        }
        else
            break;
    }
    const MOS_StringTemp name(text.m_Text + start, text.m_Length - start);
    if (MOS_StringTemp(Node_GetName()).StringTemp_Compare(name) == 0) return;
    DAB_Node* parent = Node_GetParent();
    if (!parent)
    {
        m_ChildEntry.NodeKeyString_SetKey(DAB_Text(name));
        return;
    }
    // A clash with a sibling keeps the node under its former name and flags.
    if (parent->Node_GetChild(name, 0))
    {
        m_Flags = formerFlags;
        const DAB_Text wanted(name);
        NodeLog(parent, RTTI_Class::LOG_ERROR, "DAB_Node::Node_ChildAttach",
                "given child name already existing in tree: ", &wanted);
        return;
    }
    const uint32_t keep = parent->m_Flags & FLAG_KEEP_CHILDREN;
    parent->m_Flags |= FLAG_KEEP_CHILDREN;
    parent->Node_ChildDetach(this);
    m_ChildEntry.NodeKeyString_SetKey(DAB_Text(name));
    parent->Node_ChildAttach(this);
    parent->m_Flags = (parent->m_Flags & ~FLAG_KEEP_CHILDREN) | keep;
}

DAB_Node* DAB_Node::Node_Clone(const MOS_StringTemp& name, int deep)
{
    auto* factory = static_cast<DAB_Factory*>(Node_GetListOwner());
    if (!factory) return nullptr;
    return factory->Factory_CloneNode(this, name, deep);
}

void DAB_Node::Node_MoveToList(CON_ListDLL<DAB_Node>* list, int skipSelf, int recursive, int mark)
{
    if (recursive)
        for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
            Node_GetChildAt(i)->Node_MoveToList(list, 0, 1, mark);
    if (skipSelf) return;
    if (mark && !(m_Flags & FLAG_GARBAGE))
    {
        m_Flags |= FLAG_GARBAGE;
        Node_MarkGarbage();
    }
    if (m_ListLink.Node_GetList() != list) list->ListDLL_AppendNode(&m_ListLink);
}

// ---- DES record ----

namespace
{
// Each unit of an item is one byte of UTF-8.
DAB_Text DecodeItemText(const DES_String& item)
{
    std::string bytes;
    const char16_t* text = item.StringMemory_GetText();
    const int32_t length = item.StringMemory_GetLength();
    bytes.reserve(size_t(length));
    for (int32_t i = 0; i < length; ++i) bytes += char(text[i] & 0xFF);
    DAB_Text out;
    MOS_StringT_SetFromUTF8(out, bytes.data(), int32_t(bytes.size()));
    return out;
}

DAB_Text EncodeItemText(const DAB_Text& text)
{
    MOS_StringMemory<char, 1024, 1> utf8;
    text.StringT_ToUTF8(utf8);
    DAB_Text out;
    const char* bytes = utf8.StringMemory_GetText();
    for (int32_t i = 0; i < utf8.StringMemory_GetLength(); ++i)
        out.StringT_AppendChar(char16_t(uint8_t(bytes[i])));
    return out;
}
} // namespace

void DAB_Node::Node_ReadValuesFromDes(DES_Section& record)
{
    DES_String text;
    DES_Data::DataNode* single = record.Section_FindData(u"d");
    if (single && single->type == DES_Data::DT_STRING)
    {
        record.Section_GetString(u"d", text, 0);
        Value_SetCount(1);
        if (Value_GetState(0) != 1) Value_SetFromText(0, DecodeItemText(text));
        return;
    }
    const int32_t count = record.Section_GetNumOfIndexedData(u"d");
    Value_SetCount(count);
    for (int32_t i = 0; i < count; ++i)
    {
        if (Value_GetState(i) == 1) continue;
        if (!record.Section_GetIndexedString(u"d", i, text, 0)) continue;
        Value_SetFromText(i, DecodeItemText(text));
    }
}

void DAB_Node::Node_WriteToDes(DES_Writer& writer)
{
    writer.Writer_WriteString(u"t", MOS_StringTemp(GetClass()->Class_GetName()));
    DAB_Text name;
    const DAB_Text& own = Node_GetName();
    for (int32_t i = 0; i < own.StringMemory_GetLength(); ++i) name.StringT_AppendChar(own[i] & 0xFF);
    writer.Writer_WriteString(u"n", MOS_StringTemp(name));
    const int32_t count = Value_GetCount();
    for (int32_t i = 0; i < count; ++i)
        writer.Writer_WriteIndexedString(u"d", i, MOS_StringTemp(EncodeItemText(Value_GetAsText(i))));
}
