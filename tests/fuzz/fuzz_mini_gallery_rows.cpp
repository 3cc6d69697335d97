// The quick-pick strip's stored pin rows and the ids of its action texts: each line of the input
// (bytes taken as UTF-16 units) is read as a row and as an action key.
#include "fuzz_common.h"
#include "windows/mainmenu/sgs_mini_gallery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::u16string text = FuzzWiden(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        const MOS_StringTemp line(text.data() + start, int32_t(end - start));
        SGS_MiniGallery::StickyEntry entry;
        if (SGS_MiniGallery::MiniGallery_ParseStickyRow(line, entry))
        {
            if (entry.row.StringMemory_GetLength() != line.m_Length) __builtin_trap();
        }
        else if (line.m_Length <= 64)
            __builtin_trap();
        const SGS_MiniGallery::Text action(line);
        (void)SGS_MiniGallery::MiniGallery_ReadId(
            MOS_StringTemp(SGS_MiniGallery::MiniGallery_StripPrefix(action, u"outfit-")));
        start = end + 1;
    }
    return 0;
}
