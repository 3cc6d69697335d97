/*
 * Turns range-coded bytes back into text with the help of a table of symbol counts. For each
 * output byte the model finds the node that fits the bytes decoded so far, the node's counts
 * divide the decoder's interval, and the part holding the current value names the symbol.
 * Narrowing to that part consumes input bits and prepares the next round, so model and decoder
 * must advance in step. The installed model is shared by the process behind a lock, while each
 * decode keeps its own reference to it.
 */
#include "protocol/anw_coded_payload.h"

#include "base/mos_unicode.h"
#include "protocol/anw_marshaler_base.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{
// One above the largest byte value, so it cannot collide with data. It ends the output and also
// serves as the context key for the start of the text.
constexpr int32_t kEndSymbol = 256;
constexpr int32_t kDefaultLimit = 2048;

std::mutex g_ModelLock;
std::shared_ptr<const ANW_ContextModel> g_Model;
} // namespace

// Delivers the lowest bit of each byte first: 0x05 gives 1, 0, 1 and then zeros. Past the end it
// keeps returning 0, because the decoder reads ahead of the symbol it is resolving.
int32_t ANW_RangeDecoder::RangeDecoder_NextBit()
{
    int64_t n = m_BitPosition++;
    size_t byte = static_cast<size_t>(n >> 3);
    if (byte >= m_Bytes.size()) return 0;
    return (m_Bytes[byte] >> (n & 7)) & 1;
}

void ANW_RangeDecoder::RangeDecoder_Init(std::span<const unsigned char> bytes)
{
    m_Bytes.assign(bytes.begin(), bytes.end());
    m_BitPosition = 0;
    m_Low = 0;
    m_High = 0x3FFFFFFF;
    m_Step = 0;
    m_Value = 0;
    // Fills the 30-bit window, first bit highest. A single byte 0x01 gives 1 followed by 29 zeros,
    // which is HALF.
    for (int i = 0; i < 30; ++i) m_Value = m_Value * 2 + RangeDecoder_NextBit();
}

void ANW_RangeDecoder::RangeDecoder_Narrow(int32_t lowCount, int32_t highCount)
{
    // Products stay below 2^30 when the counts lie inside the node's total.
    m_High = m_Low + m_Step * highCount - 1;
    m_Low = m_Low + m_Step * lowCount;
    // While the interval lies in one half its top bit is settled, so that bit is shifted out and a
    // new one read into the value. An interval from HALF to HALF + 99 becomes 0 to 199.
    for (;;)
    {
        if (m_High < HALF)
        {
            m_Low = 2 * m_Low;
            m_High = 2 * m_High + 1;
            m_Value = 2 * m_Value + RangeDecoder_NextBit();
        }
        else if (m_Low >= HALF)
        {
            m_Low = 2 * m_Low - 2 * HALF;
            m_High = 2 * m_High - 2 * HALF + 1;
            m_Value = 2 * m_Value - 2 * HALF + RangeDecoder_NextBit();
        }
        else
            break;
    }
    // Here the interval straddles the middle but may be too narrow to divide, so it is doubled
    // around the middle. It still straddles the middle afterwards, so the loop above need not run
    // again, and more than a quarter of the full range is left for the next step.
    while (m_Low >= QUARTER && m_High < THREE_QUARTERS)
    {
        m_Low = 2 * m_Low - HALF;
        m_High = 2 * m_High - HALF + 1;
        m_Value = 2 * m_Value - HALF + RangeDecoder_NextBit();
    }
}

int ANW_ContextModel::ContextModel_LoadFromFile(const char* path)
{
    // Cleared first, so a failed load leaves an empty model, not the previous table.
    m_Table.clear();
    std::FILE* file = std::fopen(path, "rbe");
    if (!file)
    {
        ANW_Log(RTTI_Class::LOG_ERROR, "ANW_ContextModel::ContextModel_LoadFromFile",
                u"cannot open the model file");
        return 0;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (bytes.empty() || bytes.size() % 4 != 0)
    {
        ANW_Log(RTTI_Class::LOG_ERROR, "ANW_ContextModel::ContextModel_LoadFromFile",
                u"model file has a wrong size");
        return 0;
    }
    m_Table.resize(bytes.size() / 4);
    for (size_t i = 0; i < m_Table.size(); ++i)
    {
        // Assembled byte by byte, so the result does not depend on the machine's byte order. Four
        // bytes of 0xFF give -1, the mark that ends a list.
        uint32_t v = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                     static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                     static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
        m_Table[i] = static_cast<int32_t>(v);
    }
    m_Root = 0;
    return 1;
}

// A node holds the index of its child list (0 for none), its total, then pairs of symbol and count
// up to -1. A child list holds pairs of key and child node in ascending key order. The search goes
// backwards through the text: after "ab" the keys are "b", "a" and then the start mark.
int32_t ANW_ContextModel::ContextModel_FindNode(int32_t node, const unsigned char* decoded,
                                                int32_t position) const
{
    const int64_t size = static_cast<int64_t>(m_Table.size());
    int32_t key = position > 0 ? decoded[position - 1] : kEndSymbol;
    int32_t back = position - 1;
    // There is one key for each earlier byte and one for the start, so the bound also stops a
    // damaged table whose nodes point in a circle.
    for (int depth = 0; depth <= position + 1; ++depth)
    {
        // Both the list index and the total after it must exist, because the caller reads the
        // total without a check of its own.
        if (node < 0 || node + 1 >= size) return -1;
        int32_t list = m_Table[static_cast<size_t>(node)];
        if (list == 0) return node;
        if (list < 0 || list >= size) return -1;
        int32_t child = -1;
        for (int64_t c = list; c < size; c += 2)
        {
            int32_t k = m_Table[static_cast<size_t>(c)];
            if (k == -1 || k > key) break;
            if (c + 1 >= size) return -1;
            if (k == key)
            {
                child = m_Table[static_cast<size_t>(c + 1)];
                break;
            }
        }
        // No longer context is known, so the counts of the shorter one reached so far apply.
        if (child < 0) return node;
        node = child;
        if (key == kEndSymbol) break;
        --back;
        key = back >= 0 ? decoded[back] : kEndSymbol;
    }
    // The last child taken has not passed the check at the top of the loop.
    if (node < 0 || node + 1 >= size) return -1;
    return node;
}

MOS_StringT<24, 1> ANW_CodedPayload_DecodeWithModel(const ANW_ContextModel& model,
                                                    std::span<const unsigned char> bytes, int32_t limit)
{
    const std::vector<int32_t>& table = model.ContextModel_GetTable();
    const int64_t size = static_cast<int64_t>(table.size());
    std::vector<unsigned char> out;
    if (limit > 0 && size > 0)
    {
        out.reserve(200);
        ANW_RangeDecoder decoder;
        decoder.RangeDecoder_Init(bytes);
        for (int32_t i = 0; i < limit; ++i)
        {
            // The search starts at the root for each symbol. Each earlier round appended exactly
            // one byte, so i equals the size of out and the bytes before it are valid.
            int32_t node = model.ContextModel_FindNode(model.ContextModel_GetRoot(), out.data(), i);
            if (node < 0) return MOS_StringT<24, 1>();
            int32_t total = table[static_cast<size_t>(node) + 1];
            int64_t range = static_cast<int64_t>(decoder.m_High) - decoder.m_Low + 1;
            // A total above the range would make the step 0 and the next division fail.
            if (total <= 0 || total > range) return MOS_StringT<24, 1>();
            // The division may leave a remainder at the top of the interval. With range 1000 and
            // total 3 the step is 333, and an offset of 999 gives target 3, which the checks
            // against the total reject.
            decoder.m_Step = static_cast<int32_t>(range / total);
            int64_t target = (static_cast<int64_t>(decoder.m_Value) - decoder.m_Low) / decoder.m_Step;
            // Walk the symbols in order: listed ones carry their count, the gaps count 1 each.
            int64_t c0 = 0;
            int32_t symbol = -1;
            int32_t next = 0; // first symbol not yet counted
            int64_t p = static_cast<int64_t>(node) + 2;
            // For a node listing only 97 with count 5, targets 0 to 96 are the symbols 0 to 96, 97
            // to 101 all mean 97, and 102 to 260 are 98 to 256; the total is 261.
            for (;;)
            {
                if (p >= size) return MOS_StringT<24, 1>();
                int32_t listed = table[static_cast<size_t>(p)];
                int32_t gapEnd = listed == -1 ? kEndSymbol + 1 : listed;
                // Listed symbols must ascend without repeats, or a gap would have a negative size.
                if (listed != -1 && (listed < next || listed > kEndSymbol || p + 1 >= size))
                    return MOS_StringT<24, 1>();
                if (target < c0 + (gapEnd - next))
                {
                    symbol = next + static_cast<int32_t>(target - c0);
                    c0 = target;
                    if (c0 + 1 > total) return MOS_StringT<24, 1>();
                    decoder.RangeDecoder_Narrow(static_cast<int32_t>(c0), static_cast<int32_t>(c0 + 1));
                    break;
                }
                c0 += gapEnd - next;
                if (listed == -1) return MOS_StringT<24, 1>(); // target beyond the total
                int32_t count = table[static_cast<size_t>(p + 1)];
                if (count < 0) return MOS_StringT<24, 1>();
                // A count of 0 never matches, as target is at least c0 here, so the interval is
                // never narrowed to nothing.
                if (target < c0 + count)
                {
                    symbol = listed;
                    if (c0 + count > total) return MOS_StringT<24, 1>();
                    decoder.RangeDecoder_Narrow(static_cast<int32_t>(c0), static_cast<int32_t>(c0 + count));
                    break;
                }
                c0 += count;
                next = listed + 1;
                p += 2;
            }
            if (symbol >= kEndSymbol) break;
            out.push_back(static_cast<unsigned char>(symbol));
        }
    }
    size_t n = 0;
    while (n < out.size() && out[n] != 0) ++n;
    MOS_StringT<24, 1> text;
    if (n > 0)
        MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(out.data()), static_cast<int32_t>(n));
    return text;
}

MOS_StringT<24, 1> ANW_CodedPayload_Decode(std::span<const unsigned char> bytes, int& ok)
{
    // This copy of the pointer keeps the table alive through the decode even if another model is
    // installed meanwhile. ok reports only whether a model was there; a damaged payload gives an
    // empty text with ok at 1.
    std::shared_ptr<const ANW_ContextModel> model = ANW_CodedPayload_GetModel();
    ok = model ? 1 : 0;
    if (!model) return MOS_StringT<24, 1>();
    return ANW_CodedPayload_DecodeWithModel(*model, bytes, kDefaultLimit);
}

const char* ANW_CodedPayload_GetModelName()
{
    return "prod2";
}

void ANW_CodedPayload_SetModel(std::shared_ptr<const ANW_ContextModel> model)
{
    std::lock_guard<std::mutex> lock(g_ModelLock);
    // The lock covers the pointer, not the table, which is constant once installed. A replaced
    // model lives on until the last decode using it lets go.
    g_Model = std::move(model);
}

std::shared_ptr<const ANW_ContextModel> ANW_CodedPayload_GetModel()
{
    std::lock_guard<std::mutex> lock(g_ModelLock);
    return g_Model;
}
