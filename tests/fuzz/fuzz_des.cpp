// DES documents: the text form (first byte even) or the binary form (odd). A text document that
// parses must also survive the binary form: written and read back with the same counts.
#include "data/des_data.h"
#include "data/des_file.h"
#include "data/des_parser.h"
#include "fuzz_common.h"
#include "support/des_binary_encode.h"

#include <cstdlib>

namespace
{
// Touches every name and value of the tree, as the readers of sections do.
size_t Walk(const DES_Data::SectionNode* section, int32_t depth)
{
    size_t units = 0;
    for (; section; section = section->nextSibling)
    {
        for (const char16_t* p = section->name; p && *p; ++p) ++units;
        for (const DES_Data::DataNode* item = section->firstData; item; item = item->next)
        {
            for (const char16_t* p = item->name; p && *p; ++p) ++units;
            if (item->type == DES_Data::DT_STRING)
                for (const char16_t* p = item->value.string; p && *p; ++p) ++units;
        }
        if (depth < DES_Data::MAX_SECTION_DEPTH + 8) units += Walk(section->firstChild, depth + 1);
    }
    return units;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size == 0) return 0;
    const bool binary = data[0] & 1;
    ++data;
    --size;
    if (!binary)
    {
        DES_File file; // for its default delimiter pair
        DES_Parser parser;
        std::unique_ptr<DES_Data> text = parser.Parse(data, size, file.File_GetStringDelimiters());
        if (!text)
        {
            (void)parser.Parser_GetErrorText();
            return 0;
        }
        Walk(text->Data_GetRoot(), 0);
        const std::vector<uint8_t> bytes = DesBinaryEncoder().Encode(*text);
        DES_Data back;
        if (!back.Data_ReadBinary(bytes.data(), bytes.size(), u"fuzz.des~")) std::abort();
        if (Walk(back.Data_GetRoot(), 0) != Walk(text->Data_GetRoot(), 0)) std::abort();

        DES_File loaded;
        DES_Section root;
        if (loaded.Load(data, size, u"fuzz.des", &root, 0) && root.Section_IsValid())
        {
            DES_String s;
            int32_t n;
            float v[4];
            root.Section_GetString(u"name", s, 0);
            root.Section_GetS32(u"count", n, 0);
            root.Section_GetVector4(u"colour", v, 0);
            root.Section_GetNumOfIndexedSections(u"item");
        }
        return 0;
    }
    DES_Data read;
    if (read.Data_ReadBinary(data, size, u"fuzz.des~")) Walk(read.Data_GetRoot(), 0);
    return 0;
}
