// Reflected members of data blocks: a tree of members, each with key names (tags), a type name, a
// class name and flags, read from and written to DES sections and JSON nodes, walked by visitors.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "data/des_file.h"
#include "runtime/con_enum_by_string.h"

#include <cstdint>

class DES_Writer;
class JSN_Node;
class MOS_MemberVisitor;

class MOS_Member
{
public:
    struct MEMBER_FLAG : MOS_StaticEnum<MEMBER_FLAG, 5>
    {
        enum ITEM : int32_t
        {
            MF_FLAG_0,
            MF_CHANGED, // the value changed during the last read
            MF_FLAG_2,
            MF_FLAG_3,
            MF_IS_WRITE_PROTECTED, // reads leave the member and its children untouched
            MF_NUMOF
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
    };

    // The key names of a member class: the first is written, all are accepted when reading.
    class Tags
    {
    public:
        Tags() = default;
        Tags(MOS_StringTemp text, int allowQualified) { Tags_Set(text, allowQualified); }
        Tags(const Tags&) = delete;
        Tags& operator=(const Tags&) = delete;
        ~Tags() { Tags_Clear(); }

        // Comma-separated names, each trimmed; "::" or "#" give no names unless allowed. The count.
        int32_t Tags_Set(MOS_StringTemp text, int allowQualified);
        int32_t Tags_GetCount() const;
        // The empty string for an index outside the names.
        const MOS_StringT<24, 1>& Tags_GetItem(int32_t index) const;
        void Tags_Clear();

    private:
        MOS_StringT<24, 1>* m_Single = nullptr;
        MOS_StringArray* m_Several = nullptr;
    };

    // What a lookup of a member's tags found in a DES section.
    struct FoundDes
    {
        MOS_Member* member = nullptr;
        int32_t index = -1;  // of the tag found
        DES_Section section; // the sub-section of that name, when there is one
        int32_t hasItem = 0; // a plain item of that name exists
    };
    // What a lookup of a member's tags found in a JSON node.
    struct FoundJson
    {
        MOS_Member* member = nullptr;
        int32_t index = -1;
        JSN_Node* node = nullptr;
    };

    MOS_Member();
    MOS_Member(const MOS_Member&) = delete;
    MOS_Member& operator=(const MOS_Member&) = delete;

    virtual const char* Member_GetTypeName() const { return ""; }
    virtual const char* Member_GetClassName() const { return ""; }
    // Result codes: 1 not found (or wrong kind), 2 unchanged, 3 changed. An empty key means the tag
    // that the member's lookup finds.
    virtual int Member_ReadJson(JSN_Node* node, const MOS_StringTemp& key) = 0;
    virtual int Member_ReadDes(DES_Section& section, const MOS_StringTemp& key) = 0;
    // Under the first tag: 2 written, 1 no tag, 0 failed.
    virtual int Member_WriteJson(JSN_Node* node) = 0;
    virtual int Member_WriteDes(DES_Writer& writer) = 0;
    virtual const Tags& Member_GetTags() const;
    // Children leave the list and stay alive; the member leaves its parent.
    virtual ~MOS_Member();

    // 1 when the walk completed, 0 when the visitor stopped it.
    int Member_AcceptVisitor(MOS_MemberVisitor& visitor);
    void Member_AddMember(MOS_Member* child);
    MOS_Member* Member_GetParent() const;
    CON_ListDLL<MOS_Member>* Member_GetChildren() const { return m_Children; }
    bool Member_HasChildren() const { return m_Children && m_Children->ListDLL_GetCount() > 0; }

    bool Member_HasFlag(int32_t flag) const { return flag >= 0 && flag < 32 && (m_Flags >> flag & 1u); }
    uint32_t Member_GetFlags() const { return m_Flags; }
    void Member_SetFlag(int32_t flag, int ancestors, int descendants);
    void Member_ClearFlag(int32_t flag, int ancestors, int descendants);

    void Member_AppendPath(MOS_StringT<24, 1>& path, const MOS_Member* stop, int includeStop, int classNames,
                           char16_t separator) const;
    MOS_StringT<24, 1> Member_GetPath(const MOS_Member* stop, int includeStop) const;

    static FoundDes Member_FindInDes(MOS_Member* member, DES_Section& section);
    static FoundJson Member_FindInJson(MOS_Member* member, JSN_Node* node);
    static int Member_ReadFlagsDes(MOS_Member* member, DES_Section& section, const MOS_StringTemp& key);
    static int Member_ReadFlagsJson(MOS_Member* member, JSN_Node* node, const MOS_StringTemp& key);

    // 1 when the pointer is a member that is alive now; decided without reading through it.
    static int Member_IsValidPointer(const void* pointer);

    // A JSON key on an array: the decimal index (spaces skipped, "-" flips the sign), -1 for none.
    static int32_t Member_ParseIndex(const MOS_StringTemp& key);

protected:
    uint32_t m_Flags = 0;

private:
    int Member_WalkPreOrder(MOS_MemberVisitor& visitor, int32_t depth);
    int Member_WalkPostOrder(MOS_MemberVisitor& visitor, int32_t depth);
    // The phase before the children and, unless it skips them, the children's walks (pre-order);
    // 0 when the walk stops.
    int Member_WalkChildren(MOS_MemberVisitor& visitor, int32_t depth);
    void Member_ChangeFlag(int32_t flag, int set, int ancestors, int descendants);
    // Reads each named flag of the member through read (an adapter's read of a flag's name); a
    // failed read restores the flags and answers 0, else the highest result.
    template <class Read> static int Member_ReadFlagBits(MOS_Member* member, Read&& read);

    CON_ListDLL<MOS_Member>* m_Children = nullptr;
    CON_ListDLL<MOS_Member>::Node m_Link;
};

class MOS_MemberVisitor
{
public:
    enum PHASE : int32_t
    {
        PHASE_START = 0,
        PHASE_MEMBER = 1,
        PHASE_BEFORE_CHILDREN = 2,
        PHASE_AFTER_CHILDREN = 3,
        PHASE_END = 4
    };

    MOS_MemberVisitor(int32_t postOrder, int32_t trace) : m_PostOrder(postOrder), m_Trace(trace) {}
    virtual ~MOS_MemberVisitor() = default;
    // 0 stops the walk; in phases 1 to 3, 2 and 3 skip the children; anything else goes on.
    virtual int Visitor_Visit(MOS_Member* member, int32_t depth, int32_t phase) = 0;

    // Writes one log line for the member read when tracing; returns the result unchanged.
    int Visitor_Trace(MOS_Member* member, int32_t depth, const MOS_StringTemp& key, int result) const;

    int32_t m_PostOrder;
    int32_t m_Trace;
};
