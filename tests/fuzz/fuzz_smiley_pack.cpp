// Smiley packs: a "pack.des" text read as a pack whose pictures lie in a scratch folder (one
// readable picture, "a.png"); the pack's triggers are then looked up.
#include "asset/kinds/sga_smiley.h"
#include "base/os_string_conversion.h"
#include "data/des_file.h"
#include "fuzz_common.h"

namespace
{
// A 1 x 1 PNG.
const uint8_t kFuzzSmileyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
} // namespace

// Parses the input as a DES document, loads it as a pack and checks each entry the pack kept;
// input that fails to parse or load ends early with 0, and only a broken check traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch& scratch = FuzzScratch::Get();
    // The static initialiser runs once per process, so the picture is written for the first input
    // and reused by later ones.
    static const bool written = [&]
    {
        scratch.Write("a.png", kFuzzSmileyPng, sizeof kFuzzSmileyPng);
        return true;
    }();
    (void)written;
    DES_File file;
    DES_Section root;
    if (!file.Load(data, size, MOS_StringTemp(u"pack.des"), &root, 0) || !root.Section_IsValid()) return 0;
    SGA_AssetFiles files;
    files.m_Mode = SGA_AssetFiles::MODE_RAR;
    // The slash is appended so that the whole scratch path is taken as a directory, not its last
    // part as a file name.
    files.m_BaseFolder.FileName_SetDirectory(MOS_StringTemp(OS_ToTemp(scratch.Folder().u16string() + u"/")));
    SGA_Smiley smiley;
    auto* pack = new SGA_Smiley::Data(SGA_Asset::Text(u"en"));
    const int32_t result = pack->Data_LoadPack(root, files);
    // The pack is handed over before the result is tested, so a failed load leaves it with the
    // asset too.
    smiley.Asset_SetLoadData(pack);
    if (result != 0) return 0;
    for (int32_t i = 0; i < smiley.Smiley_GetCount(); ++i)
    {
        const SGA_Smiley::Data::SmileyEntry* entry = smiley.Smiley_GetEntry(i);
        // The one picture provided is 1 pixel wide, so any other width means an entry was kept
        // without its picture.
        if (!entry || entry->m_Picture.Bitmap_GetWidth() != 1) __builtin_trap();
        // Every word of an entry's triggers finds that entry or an earlier one.
        const SGA_Asset::Text& triggers = entry->m_Triggers;
        const char16_t* text = triggers.StringMemory_GetText();
        const int32_t length = triggers.StringMemory_GetLength();
        // Splits at spaces: "ab  cd" gives start 0 with length 2, then start 4 with length 2.
        for (int32_t p = 0; p < length;)
        {
            while (p < length && text[p] == u' ') ++p;
            const int32_t start = p;
            while (p < length && text[p] != u' ') ++p;
            // Trailing spaces leave an empty word with p at length, which ends the loop.
            if (p == start) continue;
            const int32_t found = smiley.Smiley_FindByTrigger(MOS_StringTemp(text + start, p - start));
            // A word shared by entries 0 and 2 may give 0 when i is 2, but never -1 or 3.
            if (found < 0 || found > i) __builtin_trap();
        }
    }
    return 0;
}
