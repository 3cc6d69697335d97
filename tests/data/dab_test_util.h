// A factory with its database and configuration root, a fake application clock, and tree helpers.
#pragma once

#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_node_config.h"
#include "data/dab_value.h"
#include "platform/os_time.h"

#include <gtest/gtest.h>

#include <string>

inline std::string DabNarrow(const DAB_Text& text)
{
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) out += text[i] < 0x80 ? char(text[i]) : '?';
    return out;
}

inline DAB_Text DabWiden(const std::string& text)
{
    DAB_Text out;
    for (char c : text) out.StringT_AppendChar(char16_t(uint8_t(c)));
    return out;
}

// An application clock standing still until advanced; one counter unit per second.
class DabFakeClock : public OS_Time
{
public:
    explicit DabFakeClock(int64_t unixTime) : OS_Time(0.0)
    {
        m_CreationTime = unixTime;
        m_StartCount = 0;
        m_Previous = OS_ApplicationTime.exchange(this);
    }
    ~DabFakeClock() override { OS_ApplicationTime.store(m_Previous); }
    uint64_t Time_GetFrequency() override { return 1; }
    int64_t Time_GetCounter() override { return m_Seconds; }

    int64_t m_Seconds = 0;
    OS_Time* m_Previous;
};

// Stamp time of a Unix time.
inline uint64_t DabStampOf(int64_t unixTime)
{
    return uint64_t(unixTime - DAB_NodeConfig::STAMP_EPOCH);
}

class DabTree : public ::testing::Test
{
protected:
    static constexpr int64_t kNow = 1700000000;

    DabTree() : m_Clock(kNow), m_DataBase(u"tarvo", &m_Factory)
    {
        m_Factory.m_DataBase.Reference_Assign(&m_DataBase);
        m_Root = m_DataBase.DataBase_GetRoot();
        m_Config = Make("dab_node", "config", m_Root);
        m_Factory.Factory_SetConfigLocation(m_Root, u"config");
    }
    ~DabTree() override { m_Factory.Factory_GarbageCollect(); }

    DAB_Node* Make(const char* type, const std::string& name, DAB_Node* parent = nullptr, int32_t rows = 0)
    {
        DAB_Node* node = m_Factory.Node_Create(DabWiden(type), DabWiden(name), rows);
        if (node && parent) parent->Node_ChildAttach(node);
        return node;
    }
    template <class T> T* MakeT(const char* type, const std::string& name, DAB_Node* parent, int32_t rows)
    {
        return static_cast<T*>(Make(type, name, parent, rows));
    }
    // Deletes a node that is in no tree (or any node) at once.
    void Drop(DAB_Node* node) { m_Factory.Factory_DeleteNode(&node, 0, 1); }

    // "a,b,c": names of the children in array order.
    static std::string ChildNames(DAB_Node* node)
    {
        std::string out;
        for (int32_t i = 0; i < node->Node_GetNumOfChildren(); ++i)
        {
            if (i) out += ',';
            out += DabNarrow(node->Node_GetChildAt(i)->Node_GetName());
        }
        return out;
    }
    static std::string Rows(DAB_Node* node)
    {
        std::string out;
        for (int32_t i = 0; i < node->Value_GetCount(); ++i)
        {
            if (i) out += '|';
            out += node->Value_GetState(i) == 1 ? DabNarrow(node->Value_GetAsText(i)) : "<unset>";
        }
        return out;
    }

    DabFakeClock m_Clock;
    DAB_Factory m_Factory;
    DAB_DataBase m_DataBase;
    DAB_Node* m_Root;
    DAB_Node* m_Config;
};
