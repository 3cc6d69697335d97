#include "data/dab_node_config.h"

#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"

namespace
{
// The entry's last row is a stamp of either kind.
bool LastRowIsStamp(DAB_String* entry)
{
    const int32_t count = entry->Value_GetCount();
    if (count <= 0 || entry->Value_GetState(count - 1) != 1) return false;
    const DAB_Text& last = entry->String_GetValue(count - 1);
    if (last.StringMemory_GetLength() <= 3) return false;
    const MOS_StringTemp head(last.StringMemory_GetText(), 3);
    return head.StringTemp_EqualsChars("ts:") || head.StringTemp_EqualsChars("te:");
}

bool IsStampText(const DAB_Text& text)
{
    if (text.StringMemory_GetLength() <= 3) return false;
    const MOS_StringTemp head(text.StringMemory_GetText(), 3);
    return head.StringTemp_EqualsChars("ts:") || head.StringTemp_EqualsChars("te:");
}

void LogNeedsData(DAB_Node* entry)
{
    RTTI_Class* cls = DAB_Node::GetStaticClass();
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, entry->GetClass())) return;
    DAB_Text line("config nodes need data: ");
    line += entry->Node_GetName();
    cls->Class_Log(RTTI_Class::LOG_ERROR, "DAB_NodeConfig::NodeConfig_HasTimeStamp", MOS_StringTemp(line));
}
} // namespace

uint64_t DAB_NodeConfig::NodeConfig_GetStampTime()
{
    OS_Time* clock = OS_ApplicationTime.load();
    // Without the application clock, the system's time.
    int64_t now = clock ? 0 : port::kernel::UnixTimeSeconds();
    if (clock)
    {
        const uint64_t frequency = clock->Time_GetFrequency();
        now = clock->Time_GetCreationTime() +
              int64_t(frequency ? clock->Time_GetElapsedCount() / frequency : 0);
    }
    return uint64_t(now - STAMP_EPOCH);
}

const char* DAB_NodeConfig::NodeConfig_GetStampPrefix(int32_t kind)
{
    return kind == STAMP_TS ? "ts:" : kind == STAMP_TE ? "te:" : "";
}

DAB_Text DAB_NodeConfig::NodeConfig_MakeStamp(int32_t kind)
{
    DAB_Text stamp(NodeConfig_GetStampPrefix(kind));
    char digits[24];
    stamp.StringMemory_SetChars(digits, MOS_FormatDecimal(NodeConfig_GetStampTime(), digits), 1);
    return stamp;
}

DAB_String* DAB_NodeConfig::NodeConfig_FindConfigNode(DAB_Node* node, int create)
{
    if (!node || !(node->m_Flags & DAB_Node::FLAG_CONFIG)) return nullptr;
    auto* owner = static_cast<RTTI_Node*>(node->Node_GetListOwner());
    if (!RTTI_IsKindOf(owner, DAB_Factory::GetStaticClass())) return nullptr;
    auto* factory = static_cast<DAB_Factory*>(owner);
    DAB_DataBase* database = factory->m_DataBase.Get();
    if (!database || !(factory->m_Flags & DAB_Factory::FLAG_MIRROR)) return nullptr;
    if (node->Node_GetRoot() != database->DataBase_GetRoot()) return nullptr;
    DAB_Node* configRoot = factory->m_ConfigLocation.PathReference_Get();
    if (!configRoot) return nullptr;
    const DAB_Text path = node->Node_GetPath(nullptr);
    DAB_Node* entry = configRoot->Node_GetChild(MOS_StringTemp(path), 0);
    if (!entry && create)
    {
        entry = factory->Node_Create(u"DAB_String", MOS_StringTemp(path), node->Value_GetCount() + 1);
        if (entry)
        {
            // The name is a whole path: set it without taking prefix characters.
            entry->m_ChildEntry.NodeKeyString_SetKey(path);
            entry->m_Flags &= ~(DAB_Node::FLAG_CONFIG | DAB_Node::FLAG_HASH | DAB_Node::FLAG_CONFIG_STAMPED);
            configRoot->Node_ChildAttach(entry);
        }
    }
    if (!entry) return nullptr;
    entry->m_Flags |= DAB_Node::FLAG_CONFIG_ENTRY;
    return RTTI_IsKindOf(entry, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(entry) : nullptr;
}

void DAB_NodeConfig::NodeConfig_Mirror(DAB_Node* node, DAB_String* entry, int32_t row)
{
    if (!node || !entry) return;
    const int32_t count = node->Value_GetCount();
    // The stamp always ends the entry: rows beyond a shrunk node are cut away.
    entry->Value_SetCount(count + 1);
    if (row < 0)
    {
        for (int32_t i = 0; i < count; ++i)
            if (node->Value_GetState(i) == 1)
                entry->String_SetValue(MOS_StringTemp(node->Value_GetAsText(i)), i);
    }
    else if (row < count && node->Value_GetState(row) == 1)
        entry->String_SetValue(MOS_StringTemp(node->Value_GetAsText(row)), row);
    const int32_t kind = (node->m_Flags & DAB_Node::FLAG_CONFIG_STAMPED) ? STAMP_TS : STAMP_TE;
    entry->String_SetValue(MOS_StringTemp(NodeConfig_MakeStamp(kind)), count);
}

void DAB_NodeConfig::NodeConfig_Apply(DAB_Node* node)
{
    if (!node) return;
    if (DAB_String* entry = NodeConfig_FindConfigNode(node, 0))
    {
        int32_t n = entry->Value_GetCount();
        if (NodeConfig_HasTimeStamp(entry)) --n;
        // Rows behind an earlier stamp (files of older versions) are not values.
        for (int32_t i = 0; i < n; ++i)
            if (entry->Value_GetState(i) == 1 && IsStampText(entry->String_GetValue(i)))
            {
                n = i;
                break;
            }
        node->m_Flags &= ~DAB_Node::FLAG_CONFIG;
        if (node->Value_GetCount() < n) node->Value_SetCount(n);
        for (int32_t i = 0; i < n; ++i)
            if (entry->Value_GetState(i) == 1) node->Value_SetFromText(i, entry->String_GetValue(i));
        node->m_Flags |= DAB_Node::FLAG_CONFIG;
        if (node->m_Flags & DAB_Node::FLAG_CONFIG_STAMPED)
        {
            const int32_t count = entry->Value_GetCount();
            if (NodeConfig_HasTimeStamp(entry, STAMP_TS, 0, nullptr))
                entry->String_SetValue(MOS_StringTemp(NodeConfig_MakeStamp(STAMP_TS)), count - 1);
            else if (!NodeConfig_HasTimeStamp(entry))
            {
                entry->Value_SetCount(count + 1);
                entry->String_SetValue(MOS_StringTemp(NodeConfig_MakeStamp(STAMP_TS)), count);
            }
        }
    }
    for (int32_t i = 0; i < node->Node_GetNumOfChildren(); ++i) NodeConfig_Apply(node->Node_GetChildAt(i));
}

int DAB_NodeConfig::NodeConfig_HasTimeStamp(DAB_Node* node)
{
    if (!RTTI_IsKindOf(node, DAB_String::GetStaticClass())) return 0;
    auto* entry = static_cast<DAB_String*>(node);
    if (!(entry->m_Flags & DAB_Node::FLAG_CONFIG_ENTRY)) return 0;
    if (entry->Value_GetCount() == 0)
    {
        LogNeedsData(entry);
        return 0;
    }
    return LastRowIsStamp(entry) ? 1 : 0;
}

int DAB_NodeConfig::NodeConfig_HasTimeStamp(DAB_Node* node, int32_t kind, int skipChecks, uint64_t* number)
{
    if (!RTTI_IsKindOf(node, DAB_String::GetStaticClass())) return 0;
    auto* entry = static_cast<DAB_String*>(node);
    const int32_t count = entry->Value_GetCount();
    if (!skipChecks)
    {
        if (!(entry->m_Flags & DAB_Node::FLAG_CONFIG_ENTRY)) return 0;
        if (count == 0)
        {
            LogNeedsData(entry);
            return 0;
        }
    }
    else if (count == 0)
        return 0;
    const DAB_Text& last = entry->String_GetValue(count - 1);
    const MOS_CStringTemp prefix(NodeConfig_GetStampPrefix(kind));
    if (prefix.m_Length == 0 || last.StringMemory_GetLength() <= prefix.m_Length) return 0;
    if (!MOS_StringTemp(last.StringMemory_GetText(), prefix.m_Length).StringTemp_EqualsChars(prefix))
        return 0;
    if (number)
    {
        uint64_t value = 0;
        int32_t negative = 0;
        if (!last.StringT_ParseInteger(prefix.m_Length, -1, value, negative)) value = 0;
        *number = negative ? 0 - value : value;
    }
    return 1;
}

int DAB_NodeConfig::NodeConfig_IsExpired(DAB_Node* entry, int64_t maximumAge)
{
    uint64_t stamp = 0;
    if (!NodeConfig_HasTimeStamp(entry, STAMP_TE, 1, &stamp)) return 0;
    if (entry->Value_GetCount() == 1) return 1;
    const int64_t now = int64_t(NodeConfig_GetStampTime());
    const int64_t t = int64_t(stamp);
    if (now >= t) return t + maximumAge < now ? 1 : 0;
    return 1;
}

void DAB_NodeConfig::NodeConfig_StampOnSave(DAB_Node* node)
{
    if (!RTTI_IsKindOf(node, DAB_String::GetStaticClass())) return;
    auto* entry = static_cast<DAB_String*>(node);
    if (!(entry->m_Flags & DAB_Node::FLAG_CONFIG_ENTRY)) return;
    if (entry->Value_GetCount() > 0 && LastRowIsStamp(entry)) return;
    const int32_t count = entry->Value_GetCount();
    entry->Value_SetCount(count + 1);
    entry->String_SetValue(MOS_StringTemp(NodeConfig_MakeStamp(STAMP_TE)), count);
}
