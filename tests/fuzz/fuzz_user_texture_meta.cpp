// User-texture meta: the input's texts (split at NUL bytes) go into the meta's texts in turn; then
// the meta is read and written.
#include "asset/kinds/ugt_user_texture_meta.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UGT_UserTextureMeta meta;
    size_t start = 0;
    int32_t index = 0;
    for (size_t i = 0; i <= size && index < UGT_Meta::NUM_OF_TEXTS; ++i)
    {
        if (i < size && data[i] != 0) continue;
        MOS_StringT<24, 1> text;
        text.StringMemory_SetChars(reinterpret_cast<const char*>(data + start), int32_t(i - start), 0);
        meta.Meta_SetText(index++, text, false);
        start = i + 1;
    }
    MOS_StringT<24, 1> out;
    meta.UserTextureMeta_WriteJson(out);
    meta.UserTextureMeta_HasUploadsLeft();
    return 0;
}
