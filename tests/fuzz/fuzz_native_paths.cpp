// Paths in a text for a person: the input (UTF-8, other users' text in a log line) is rewritten
// with its absolute program-form paths as they lie on disk. A text without a backslash comes out
// unchanged, and no text grows by more than the paths it may look up.
#include "fuzz_common.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::u16string text =
        port::kernel::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
    const std::u16string out = port::kernel::NativePathsInText(text);
    if (text.find(u'\\') == std::u16string::npos && out != text) __builtin_trap();
    if (out.size() > text.size() + 16 * 4096) __builtin_trap();
    return 0;
}
