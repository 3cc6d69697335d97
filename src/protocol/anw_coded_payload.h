// Decoder of coded payloads: 30-bit range arithmetic over a fixed context model (a trie of
// context nodes with symbol counts), as the "c " containers of the servers carry them.
//
// The model table is data: it is read from a file, never built into the program, and checked
// while it is walked, so a damaged table ends a decode early instead of reading out of bounds.
#pragma once

#include "base/mos_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ANW_RangeDecoder
{
public:
    static constexpr int32_t HALF = 0x20000000;
    static constexpr int32_t QUARTER = 0x10000000;
    static constexpr int32_t THREE_QUARTERS = 0x30000000;

    void RangeDecoder_Init(std::span<const unsigned char> bytes);
    // Narrows the interval to [low count, high count) of the current step and renormalises.
    void RangeDecoder_Narrow(int32_t lowCount, int32_t highCount);

    int32_t RangeDecoder_NextBit();

    std::vector<unsigned char> m_Bytes;
    int64_t m_BitPosition = 0;
    int32_t m_Low = 0;
    int32_t m_High = 0x3FFFFFFF;
    int32_t m_Step = 0;
    int32_t m_Value = 0;
};

class ANW_ContextModel
{
public:
    ANW_ContextModel() = default;
    explicit ANW_ContextModel(std::vector<int32_t> table, int32_t root = 0)
        : m_Table(std::move(table)), m_Root(root)
    {
    }

    // Reads a table of little-endian signed 32-bit integers; 0 when the file cannot be read or its
    // size is no whole number of integers (logged).
    int ContextModel_LoadFromFile(const char* path);

    // The deepest node that the bytes before position lead to (256 marks the start); -1 when the
    // table is damaged on the way.
    int32_t ContextModel_FindNode(int32_t node, const unsigned char* decoded, int32_t position) const;

    const std::vector<int32_t>& ContextModel_GetTable() const { return m_Table; }
    int32_t ContextModel_GetRoot() const { return m_Root; }
    bool ContextModel_IsEmpty() const { return m_Table.empty(); }

private:
    std::vector<int32_t> m_Table;
    int32_t m_Root = 0;
};

// Decodes with a model, at most limit bytes; the text up to the first zero byte, empty when the
// bytes are no valid UTF-8 or the model is damaged.
MOS_StringT<24, 1> ANW_CodedPayload_DecodeWithModel(const ANW_ContextModel& model,
                                                    std::span<const unsigned char> bytes, int32_t limit);
// Decodes with the installed model, at most 2,048 bytes. ok is 0 when no model is installed.
MOS_StringT<24, 1> ANW_CodedPayload_Decode(std::span<const unsigned char> bytes, int& ok);
// The name of the model the client announces.
const char* ANW_CodedPayload_GetModelName();

// The process-wide model, read from its data file at start-up; null until installed.
void ANW_CodedPayload_SetModel(std::shared_ptr<const ANW_ContextModel> model);
std::shared_ptr<const ANW_ContextModel> ANW_CodedPayload_GetModel();
