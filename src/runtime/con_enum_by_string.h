// Tables between the values 0 to N-1 of an enumeration and their texts, and the wrapper of one value.
#pragma once

#include "runtime/con_tree_avl.h"

#include <cstdint>
#include <initializer_list>

// The table's behaviour; the items live in the derived template.
class CON_EnumByStringBase : public RTTI_Node
{
public:
    struct Pair
    {
        int32_t value;
        const char* text;
    };

    // 0 to N-1 for a value in range; -1 with a warning otherwise.
    int32_t EnumByString_GetEnumIndex(uint32_t value);
    // Sets the text of a value; a second, different text is refused with a warning.
    bool EnumByString_SetString(uint32_t value, MOS_StringTemp text);
    // The value of a text, or the default.
    int32_t EnumByString_GetEnumByString(MOS_StringTemp text, int32_t defaultValue) const;
    // The text of a value (the shared empty string when out of range, after the warning).
    const MOS_StringT<24, 1>& EnumByString_GetString(uint32_t value);
    int32_t EnumByString_GetCount() const { return m_Count; }
    const CON_TreeAVL& EnumByString_GetTree() const { return m_Tree; }

protected:
    CON_EnumByStringBase(const char* enumName, int32_t count, CON_TreeAVL::NodeKeyString* items);
    ~CON_EnumByStringBase() override;
    void EnumByString_SetAll(std::initializer_list<Pair> pairs);

    const char* m_EnumName; // "MAT_Pose::POSE_DES_TAG::ITEM"
    CON_TreeAVL m_Tree;
    int32_t m_Count;
    CON_TreeAVL::NodeKeyString* m_Items;

private:
    void Warn(const char* method, const MOS_StringT<24, 1>& text);
};

template <class E, int N> class CON_EnumByString : public CON_EnumByStringBase
{
    RTTI_DECLARE_CLASS_INLINE(CON_EnumByString, "CON_EnumByString", RTTI_Node)

public:
    // pairs in value order; enumName is the enumeration's full name for the log.
    CON_EnumByString(const char* enumName, std::initializer_list<Pair> pairs)
        : CON_EnumByStringBase(enumName, N, m_ItemStorage)
    {
        GetStaticClass()->Class_IncreaseInstanceCount();
        EnumByString_SetAll(pairs);
    }
    ~CON_EnumByString() override
    {
        for (int i = 0; i < N; ++i)
            if (m_ItemStorage[i].m_Tree) m_Tree.TreeAVL_Remove(&m_ItemStorage[i]);
        GetStaticClass()->Class_DecreaseInstanceCount();
    }

private:
    CON_TreeAVL::NodeKeyString m_ItemStorage[N];
};

// One enumeration value, converted from and to text through its table.
struct MOS_StaticEnumBase
{
    int32_t m_Value = 0;

    virtual ~MOS_StaticEnumBase() = default;
    // False (value unchanged) when the text is not in the table.
    virtual bool StaticEnumBase_FromString(MOS_StringTemp text) = 0;
    // The text of the value; the empty string when out of range.
    virtual const MOS_StringT<24, 1>& StaticEnumBase_ToString() = 0;
    // Stores the value when it is below N as unsigned.
    virtual bool StaticEnumBase_SetValue(int32_t value) = 0;
    virtual int32_t StaticEnumBase_GetValue() const { return m_Value; }
};

// The wrapper of an enumeration struct X: X derives from MOS_StaticEnum<X, N> and gives
// static CON_EnumByStringBase* GetStaticEnumByString().
template <class X, int N> struct MOS_StaticEnum : MOS_StaticEnumBase
{
    bool StaticEnumBase_FromString(MOS_StringTemp text) override
    {
        int32_t v = X::GetStaticEnumByString()->EnumByString_GetEnumByString(text, -1);
        if (v < 0) return false;
        m_Value = v;
        return true;
    }
    const MOS_StringT<24, 1>& StaticEnumBase_ToString() override
    {
        return X::GetStaticEnumByString()->EnumByString_GetString(static_cast<uint32_t>(m_Value));
    }
    bool StaticEnumBase_SetValue(int32_t value) override
    {
        if (static_cast<uint32_t>(value) >= static_cast<uint32_t>(N)) return false;
        m_Value = value;
        return true;
    }
};

// The getter body of a table: built once under the statics lock.
template <class Table>
Table* CON_EnumByString_GetStatic(MOS_Static::Node<Table, 1>& node, const char* enumName,
                                  std::initializer_list<CON_EnumByStringBase::Pair> pairs)
{
    return node.Node_GetInstance([&](Table* table) { new (table) Table(enumName, pairs); });
}
