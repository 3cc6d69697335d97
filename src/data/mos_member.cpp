#include "data/mos_member.h"

#include "base/os_critical_section.h"
#include "base/os_log.h"
#include "data/jsn_json.h"
#include "data/mos_member_visitors.h"

#include <unordered_set>

namespace
{
// Every member alive now, so that a pointer can be judged without reading through it.
struct LiveMembers
{
    OS_CriticalSection lock;
    std::unordered_set<const void*> members;
};

LiveMembers& Live()
{
    static LiveMembers* live = new LiveMembers; // kept to the end: members may die in static destructors
    return *live;
}

bool IsTrimmed(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13);
}

MOS_StringT<24, 1> Trimmed(const char16_t* text, int32_t length)
{
    int32_t from = 0, to = length;
    while (from < to && IsTrimmed(text[from])) ++from;
    while (to > from && IsTrimmed(text[to - 1])) --to;
    MOS_StringT<24, 1> out;
    out.StringMemory_SetWide(text + from, to - from, 0);
    return out;
}

MOS_StringT<24, 1> FlagsKey(const MOS_StringTemp& key)
{
    MOS_StringT<24, 1> name;
    name += key;
    name += "::Flags";
    return name;
}
} // namespace

MOS_Member::MEMBER_FLAG::Table* MOS_Member::MEMBER_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "MOS_Member::MEMBER_FLAG::ITEM",
                                      {{MF_FLAG_0, ""},
                                       {MF_CHANGED, ""},
                                       {MF_FLAG_2, ""},
                                       {MF_FLAG_3, ""},
                                       {MF_IS_WRITE_PROTECTED, "IsWriteProtected"}});
}

// ---- tags ----

void MOS_Member::Tags::Tags_Clear()
{
    delete m_Single;
    m_Single = nullptr;
    delete m_Several;
    m_Several = nullptr;
}

int32_t MOS_Member::Tags::Tags_Set(MOS_StringTemp text, int allowQualified)
{
    Tags_Clear();
    if (text.m_Length <= 0) return 0;
    std::u16string_view view(text.m_Text, size_t(text.m_Length));
    if (!allowQualified && (view.find(u"::") != view.npos || view.find(u'#') != view.npos)) return 0;
    if (view.find(u',') == view.npos)
    {
        m_Single = new MOS_StringT<24, 1>(Trimmed(text.m_Text, text.m_Length));
        return 1;
    }
    m_Several = new MOS_StringArray;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = view.find(u',', start);
        const size_t end = comma == view.npos ? view.size() : comma;
        MOS_StringArray_Append(*m_Several, Trimmed(text.m_Text + start, int32_t(end - start)));
        if (comma == view.npos) break;
        start = comma + 1;
    }
    return m_Several->Array_GetCount();
}

int32_t MOS_Member::Tags::Tags_GetCount() const
{
    if (m_Several) return m_Several->Array_GetCount();
    return m_Single ? 1 : 0;
}

const MOS_StringT<24, 1>& MOS_Member::Tags::Tags_GetItem(int32_t index) const
{
    if (index < 0 || index >= Tags_GetCount()) return MOS_StringT_GetEmpty();
    if (index == 0 && m_Single) return *m_Single;
    return (*m_Several)[index];
}

// ---- member ----

MOS_Member::MOS_Member() : m_Link(this)
{
    LiveMembers& live = Live();
    live.lock.CriticalSection_Enter();
    live.members.insert(this);
    live.lock.CriticalSection_Leave();
}

MOS_Member::~MOS_Member()
{
    LiveMembers& live = Live();
    live.lock.CriticalSection_Enter();
    live.members.erase(this);
    live.lock.CriticalSection_Leave();
    if (m_Children)
    {
        while (CON_ListDLL<MOS_Member>::Node* first = m_Children->ListDLL_GetFirst())
            m_Children->ListBase_Unlink(first);
        delete m_Children;
        m_Children = nullptr;
    }
    m_Flags = 0;
    if (CON_ListDLL<MOS_Member>* list = m_Link.Node_GetList()) list->ListBase_Unlink(&m_Link);
}

const MOS_Member::Tags& MOS_Member::Member_GetTags() const
{
    static const Tags* empty = new Tags;
    return *empty;
}

int MOS_Member::Member_IsValidPointer(const void* pointer)
{
    if (reinterpret_cast<uintptr_t>(pointer) < 1024) return 0;
    LiveMembers& live = Live();
    live.lock.CriticalSection_Enter();
    const bool known = live.members.count(pointer) != 0;
    live.lock.CriticalSection_Leave();
    if (!known) return 0;
    const MOS_Member* member = static_cast<const MOS_Member*>(pointer);
    return member->m_Link.Node_GetItem() == member ? 1 : 0;
}

MOS_Member* MOS_Member::Member_GetParent() const
{
    CON_ListDLL<MOS_Member>* list = m_Link.Node_GetList();
    return list ? static_cast<MOS_Member*>(list->ListDLL_GetOwner()) : nullptr;
}

void MOS_Member::Member_AddMember(MOS_Member* child)
{
    if (!child || child == this) return;
    if (!m_Children) m_Children = new CON_ListDLL<MOS_Member>(this);
    m_Children->ListDLL_AppendNode(&child->m_Link);
}

void MOS_Member::Member_ChangeFlag(int32_t flag, int set, int ancestors, int descendants)
{
    if (flag < 0 || flag >= 32) return;
    const uint32_t bit = 1u << flag;
    m_Flags = set ? m_Flags | bit : m_Flags & ~bit;
    if (ancestors)
        for (MOS_Member* a = Member_GetParent(); a; a = a->Member_GetParent())
            a->m_Flags = set ? a->m_Flags | bit : a->m_Flags & ~bit;
    if (descendants && m_Children)
        for (CON_ListDLL<MOS_Member>::Node* n = m_Children->ListDLL_GetFirst(); n; n = n->Node_GetNext())
            n->Node_GetItem()->Member_ChangeFlag(flag, set, 0, 1);
}

void MOS_Member::Member_SetFlag(int32_t flag, int ancestors, int descendants)
{
    Member_ChangeFlag(flag, 1, ancestors, descendants);
}

void MOS_Member::Member_ClearFlag(int32_t flag, int ancestors, int descendants)
{
    Member_ChangeFlag(flag, 0, ancestors, descendants);
}

void MOS_Member::Member_AppendPath(MOS_StringT<24, 1>& path, const MOS_Member* stop, int includeStop,
                                   int classNames, char16_t separator) const
{
    if (this == stop && !includeStop) return;
    if (this != stop)
        if (MOS_Member* parent = Member_GetParent())
            parent->Member_AppendPath(path, stop, includeStop, classNames, separator);
    if (!path.StringMemory_IsEmpty()) path.StringT_AppendChar(separator);
    if (classNames)
        path += Member_GetClassName();
    else
        path += MOS_StringTemp(Member_GetTags().Tags_GetItem(0));
}

MOS_StringT<24, 1> MOS_Member::Member_GetPath(const MOS_Member* stop, int includeStop) const
{
    MOS_StringT<24, 1> path;
    Member_AppendPath(path, stop, includeStop, 0, u'.');
    return path;
}

// ---- walks ----

int MOS_Member::Member_AcceptVisitor(MOS_MemberVisitor& visitor)
{
    const int r = visitor.Visitor_Visit(this, 0, MOS_MemberVisitor::PHASE_START);
    if (r == 0) return 0;
    if (r != 1) return 1;
    const int walked =
        visitor.m_PostOrder ? Member_WalkPostOrder(visitor, 0) : Member_WalkPreOrder(visitor, 0);
    if (!walked) return 0;
    return visitor.Visitor_Visit(this, 0, MOS_MemberVisitor::PHASE_END) != 0 ? 1 : 0;
}

int MOS_Member::Member_WalkChildren(MOS_MemberVisitor& visitor, int32_t depth)
{
    const int b = visitor.Visitor_Visit(this, depth, MOS_MemberVisitor::PHASE_BEFORE_CHILDREN);
    if (b == 0) return 0;
    if (b != 2 && b != 3)
    {
        CON_ListDLL<MOS_Member>::Iterator it;
        for (MOS_Member* child = it.Iterator_First(*m_Children); child; child = it.Iterator_Next())
            if (!child->Member_WalkPreOrder(visitor, depth + 1)) return 0;
    }
    return 1;
}

int MOS_Member::Member_WalkPreOrder(MOS_MemberVisitor& visitor, int32_t depth)
{
    const int a = visitor.Visitor_Visit(this, depth, MOS_MemberVisitor::PHASE_MEMBER);
    if (a == 0) return 0;
    if (a == 2 || a == 3) return 1;
    if (!Member_HasChildren()) return 1;
    if (!Member_WalkChildren(visitor, depth)) return 0;
    return visitor.Visitor_Visit(this, depth, MOS_MemberVisitor::PHASE_AFTER_CHILDREN) != 0 ? 1 : 0;
}

int MOS_Member::Member_WalkPostOrder(MOS_MemberVisitor& visitor, int32_t depth)
{
    if (!Member_HasChildren())
        return visitor.Visitor_Visit(this, depth, MOS_MemberVisitor::PHASE_MEMBER) != 0;
    if (!Member_WalkChildren(visitor, depth)) return 0;
    return visitor.Visitor_Visit(this, depth, MOS_MemberVisitor::PHASE_MEMBER) != 0 &&
           visitor.Visitor_Visit(this, depth, MOS_MemberVisitor::PHASE_AFTER_CHILDREN) != 0;
}

// ---- lookups ----

int32_t MOS_Member::Member_ParseIndex(const MOS_StringTemp& key)
{
    int32_t i = 0;
    while (i < key.m_Length && key.m_Text[i] == u' ') ++i;
    bool negative = false;
    for (; i < key.m_Length && !(key.m_Text[i] >= u'0' && key.m_Text[i] <= u'9'); ++i)
        negative = key.m_Text[i] == u'-' ? !negative : false;
    if (i >= key.m_Length) return -1;
    int64_t value = 0;
    for (; i < key.m_Length && key.m_Text[i] >= u'0' && key.m_Text[i] <= u'9'; ++i)
    {
        value = value * 10 + (key.m_Text[i] - u'0');
        if (value > INT32_MAX) return -1; // no element has such an index
    }
    return negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
}

MOS_Member::FoundDes MOS_Member::Member_FindInDes(MOS_Member* member, DES_Section& section)
{
    FoundDes found;
    found.member = member;
    if (!member || !section.Section_IsValid()) return found;
    const Tags& tags = member->Member_GetTags();
    for (int32_t i = 0; i < tags.Tags_GetCount(); ++i)
    {
        const MOS_StringTemp tag = MOS_StringTemp(tags.Tags_GetItem(i));
        DES_Section sub;
        const int32_t hasSection = section.Section_FindSection(tag, sub, 0);
        const int32_t hasItem = section.Section_HasData(tag);
        if (hasSection || hasItem)
        {
            found.index = i;
            if (hasSection) found.section = sub;
            found.hasItem = hasItem;
            return found;
        }
    }
    return found;
}

MOS_Member::FoundJson MOS_Member::Member_FindInJson(MOS_Member* member, JSN_Node* node)
{
    FoundJson found;
    found.member = member;
    if (!member || !node) return found;
    const Tags& tags = member->Member_GetTags();
    for (int32_t i = 0; i < tags.Tags_GetCount(); ++i)
    {
        JSN_Node* hit = MOS_MemberAdapter_GetJsonNode(node, MOS_StringTemp(tags.Tags_GetItem(i)));
        if (hit)
        {
            found.index = i;
            found.node = hit;
            return found;
        }
    }
    return found;
}

template <class Read> int MOS_Member::Member_ReadFlagBits(MOS_Member* member, Read&& read)
{
    const uint32_t saved = member->m_Flags;
    int result = 1;
    MEMBER_FLAG::Table* table = MEMBER_FLAG::GetStaticEnumByString();
    for (int32_t flag = 0; flag < MEMBER_FLAG::MF_NUMOF; ++flag)
    {
        const MOS_StringT<24, 1>& text = table->EnumByString_GetString(uint32_t(flag));
        if (text.StringMemory_IsEmpty()) continue;
        bool on = member->Member_HasFlag(flag);
        const int r = read(MOS_StringTemp(text), &on);
        if (r == 0)
        {
            member->m_Flags = saved;
            return 0;
        }
        if (r == 1) continue;
        member->Member_ChangeFlag(flag, on ? 1 : 0, 0, 0);
        result = r > result ? r : result;
    }
    return result;
}

int MOS_Member::Member_ReadFlagsDes(MOS_Member* member, DES_Section& section, const MOS_StringTemp& key)
{
    if (!member) return 1;
    MOS_StringTemp tag = key;
    if (tag.m_Length == 0)
    {
        FoundDes found = Member_FindInDes(member, section);
        if (found.index < 0) return 1;
        tag = MOS_StringTemp(member->Member_GetTags().Tags_GetItem(found.index));
    }
    DES_Section flags;
    const MOS_StringT<24, 1> name = FlagsKey(tag);
    if (!section.Section_IsValid() || !section.Section_FindSection(MOS_StringTemp(name), flags, 0)) return 1;

    return Member_ReadFlagBits(member, [&](const MOS_StringTemp& text, bool* on)
                               { return MOS_MemberAdapter_ReadDesBool(flags, text, on); });
}

int MOS_Member::Member_ReadFlagsJson(MOS_Member* member, JSN_Node* node, const MOS_StringTemp& key)
{
    if (!member || !node) return 1;
    MOS_StringTemp tag = key;
    if (tag.m_Length == 0)
    {
        FoundJson found = Member_FindInJson(member, node);
        if (found.index < 0) return 1;
        tag = MOS_StringTemp(member->Member_GetTags().Tags_GetItem(found.index));
    }
    const MOS_StringT<24, 1> name = FlagsKey(tag);
    JSN_Node* flags = MOS_MemberAdapter_FindJsonSection(node, MOS_StringTemp(name), 1);

    return Member_ReadFlagBits(member, [&](const MOS_StringTemp& text, bool* on)
                               { return MOS_MemberAdapter_ReadJsonBool(flags, text, on); });
}

// ---- visitor ----

int MOS_MemberVisitor::Visitor_Trace(MOS_Member* member, int32_t depth, const MOS_StringTemp& key,
                                     int result) const
{
    if (!m_Trace || !OS_IsLogFileActiveStatic() || !member) return result;
    const char* mark = nullptr;
    switch (result)
    {
    case 3:
        mark = "* ";
        break;
    case 2:
        mark = "  ";
        break;
    case 1:
        mark = "x ";
        break;
    case 0:
        mark = "! ";
        break;
    default:
        return result;
    }
    MOS_StringT<24, 1> line;
    for (int32_t i = 0; i < depth; ++i) line += "   ";
    line += mark;
    line += member->Member_GetClassName();
    line += " : ";
    line += key;
    MOS_LogWriteString(line);
    return result;
}
