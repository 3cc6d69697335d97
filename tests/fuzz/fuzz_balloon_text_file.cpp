// A shared text file of another user as a chat balloon shows it: the bytes by their byte-order
// mark as text, never longer than the balloon's limit.
#include "fuzz_common.h"
#include "ui/observers/aui_balloon.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    AUI_Balloon::Text text;
    const int32_t result = AUI_Balloon::Balloon_DecodeTextFile(
        size ? data : nullptr, uint32_t(std::min<size_t>(size, 0xFFFFFFFFu)), text);
    if (result == 0 && text.StringMemory_GetLength() != 0) std::abort();
    if (text.StringMemory_GetLength() > AUI_Balloon::kMaximumFileTextLength) std::abort();
    return 0;
}
