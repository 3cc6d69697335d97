// Layout text loaded through the layout loader with the consistency checks off: with the first
// byte even the rest is the layout ("x.usi") beside a fixed text resource; odd, the rest is the
// text resource (".loc") of a fixed layout, and its texts are also read one by one.
#include "data/des_file.h"
#include "fuzz_usi.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    USI_Device* device = FuzzUsiSetUp(
        {{"gui/en/l.loc", FuzzUsiTexts()},
         {"gui/t.usi", "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"Root\"\n}\n"
                       "[Child0]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"G\"\n}\n}\n}\n"}});
    if (size == 0) return 0;
    const bool texts = data[0] & 1;
    FuzzScratch::Get().Write(texts ? "gui/en/t.loc" : "gui/l.usi", data + 1, size - 1);
    {
        USI_File file;
        std::unique_ptr<USI_Node> tree(file.Load(MOS_FileName(texts ? "gui/t.usi" : "gui/l.usi"), 1, 1));
    }
    if (texts)
    {
        DES_File des;
        DES_Section root, resource;
        if (des.Load(data + 1, size - 1, u"t.loc", &root, 0) && root.Section_FindSection(u"TextResource", resource, 0))
        {
            USI_File file;
            file.m_TextResource = &resource;
            MOS_StringT<24, 1> comment;
            for (int32_t id = -1; id < 10; ++id) file.LoadTextResource(id, comment);
            file.m_TextResource = nullptr;
        }
    }
    FuzzUsiForget(device);
    return 0;
}
