#include "runtime/con_enum_by_string.h"

#include <cstdio>

CON_EnumByStringBase::CON_EnumByStringBase(const char* enumName, int32_t count,
                                           CON_TreeAVL::NodeKeyString* items)
    : m_EnumName(enumName), m_Count(count), m_Items(items)
{
}

CON_EnumByStringBase::~CON_EnumByStringBase() = default;

void CON_EnumByStringBase::EnumByString_SetAll(std::initializer_list<Pair> pairs)
{
    for (const Pair& pair : pairs)
        EnumByString_SetString(static_cast<uint32_t>(pair.value), MOS_StringT<24, 1>(pair.text));
}

void CON_EnumByStringBase::Warn(const char* method, const MOS_StringT<24, 1>& text)
{
    RTTI_Class* cls = GetClass();
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls)) return;
    char name[256];
    std::snprintf(name, sizeof name, "CON_EnumByString<enum %s,%d>::%s", m_EnumName,
                  static_cast<int>(m_Count), method);
    cls->Class_Log(RTTI_Class::LOG_WARN, name, text);
}

int32_t CON_EnumByStringBase::EnumByString_GetEnumIndex(uint32_t value)
{
    if (value < static_cast<uint32_t>(m_Count)) return static_cast<int32_t>(value);
    MOS_StringT<24, 1> text("enum does not fit range (num): ");
    text += MOS_StringT<24, 1>(value);
    Warn("EnumByString_GetEnumIndex", text);
    return -1;
}

bool CON_EnumByStringBase::EnumByString_SetString(uint32_t value, MOS_StringTemp text)
{
    int32_t i = EnumByString_GetEnumIndex(value);
    if (i < 0) return false;
    CON_TreeAVL::NodeKeyString& item = m_Items[i];
    if (!item.m_Tree)
    {
        item.m_Value = value;
        item.NodeKeyString_SetKey(MOS_StringT<24, 1>(text));
        return m_Tree.TreeAVL_Insert(&item) != 0;
    }
    if (MOS_StringTemp(item.NodeKeyString_GetKey()).StringTemp_Compare(text) == 0) return true;
    MOS_StringT<24, 1> message("enum already added with different string (enum/string): ");
    message += MOS_StringT<24, 1>(value);
    message += "/";
    message += item.NodeKeyString_GetKey();
    Warn("EnumByString_SetString", message);
    return false;
}

int32_t CON_EnumByStringBase::EnumByString_GetEnumByString(MOS_StringTemp text, int32_t defaultValue) const
{
    CON_TreeAVL::NodeKeyString* item = m_Tree.TreeAVL_FindByString(text);
    return item ? static_cast<int32_t>(item->m_Value) : defaultValue;
}

const MOS_StringT<24, 1>& CON_EnumByStringBase::EnumByString_GetString(uint32_t value)
{
    int32_t i = EnumByString_GetEnumIndex(value);
    if (i < 0) return MOS_StringT_GetEmpty();
    return m_Items[i].NodeKeyString_GetKey();
}
