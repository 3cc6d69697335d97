// Coded payloads: the input holds a context model (a word count, then that many little-endian
// 32-bit words, as its file holds them) and the coded bytes after it. The model is data
// read from a file, so a damaged one is as much outside input as the bytes.
#include "fuzz_common.h"
#include "protocol/anw_coded_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzBytes in(data, size);
    const size_t words = in.Word() % 4096;
    const std::vector<uint8_t> table = in.Take(words * 4);
    std::vector<int32_t> model(table.size() / 4);
    for (size_t i = 0; i < model.size(); ++i)
        model[i] = int32_t(uint32_t(table[4 * i]) | uint32_t(table[4 * i + 1]) << 8 |
                           uint32_t(table[4 * i + 2]) << 16 | uint32_t(table[4 * i + 3]) << 24);
    const ANW_ContextModel context(std::move(model));
    const std::vector<uint8_t> coded = in.Rest();
    ANW_CodedPayload_DecodeWithModel(context, coded, 2048);
    return 0;
}
