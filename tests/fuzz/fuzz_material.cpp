// Material records from downloaded data: the JSON form (first byte even) or the DES text form (odd).
// A record that reads is brought up to date, written as JSON and read again.
#include "data/des_file.h"
#include "data/jsn_json.h"
#include "render/material/dre_material_properties.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    DRE_MaterialProperties material;
    JSN_Json document;
    DES_File file;
    if ((data[0] & 1) == 0)
    {
        std::u16string text;
        for (size_t i = 1; i < size; ++i) text += char16_t(data[i]);
        if (!document.Json_ReadFromString(JSN_View(text.data(), int32_t(text.size())), 0)) return 0;
        const JSN_Array* ignore = document.Section_LookupArray(u"ignore", 0);
        material.MaterialProperties_ReadJson(&document, ignore);
    }
    else
    {
        DES_Section root;
        if (!file.Load(data + 1, size - 1, u"fuzz.des", &root, 0)) return 0;
        material.MaterialProperties_ReadDes(root);
    }
    material.MaterialProperties_DataWasModified();
    JSN_Json written;
    material.MaterialProperties_WriteJson(&written);
    const JSN_String text = written.Json_WriteToString(1);
    JSN_Json again;
    if (again.Json_ReadFromString(MOS_StringTemp(text), 0))
    {
        DRE_MaterialProperties copy;
        copy.MaterialProperties_ReadJson(&again, nullptr);
    }
    return 0;
}
