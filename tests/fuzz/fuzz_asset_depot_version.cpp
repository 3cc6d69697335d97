// The file loader's readers of depot and cache texts: the version text of an installed depot, the
// texture-format index of a texture path, and the depot item name of a local cache file. A version
// is the signed first run of digits, clamped to 32 bits; an item name, when there is one, starts at
// a "cache" folder and ends with the local file's extension.
#include "asset/sga_asset_file_loader.h"
#include "base/mos_unicode.h"
#include "fuzz_common.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int32_t version = SGA_AssetFileLoader::FileLoader_ParseDepotVersion(bytes);
    if (bytes.find_first_of("123456789") == std::string_view::npos && version != 0) std::abort();

    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, bytes.data(), int32_t(bytes.size()));
    const int32_t format = SGA_AssetFileLoader::FileLoader_GetTextureFormatIndex(text);
    if (format < 0 || format > SGA_AssetFileLoader::TEXTURE_FORMAT_NONE) std::abort();

    NET_RemoteFile file;
    file.localFile.FileName_Set(MOS_StringTemp(text.StringMemory_GetText(), text.StringMemory_GetLength()));
    const MOS_FileName item =
        SGA_AssetFileLoader::FileLoader_GetDepotItemName(file, MOS_FileName("name.tmp"));
    const MOS_StringT<24, 1>& full = item.FileName_GetFullName();
    if (!full.StringMemory_IsEmpty())
    {
        const std::u16string_view view(full.StringMemory_GetText(), size_t(full.StringMemory_GetLength()));
        if (view.size() < 6 || (view[0] | 0x20) != u'c' || (view[5] != u'/' && view[5] != u'\\'))
            std::abort();
    }
    return 0;
}
