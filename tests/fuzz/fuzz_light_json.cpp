// Light descriptions from downloaded assets: read every kind, write the set back, read that again.
#include "render/material/dob_illumination.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i < size; ++i) text += char16_t(data[i]);
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_View(text.data(), int32_t(text.size())), 0)) return 0;
    DOB_Illumination set(1, 1, 2147483647);
    DOB_Illumination::LightGroup group;
    set.Illumination_LightsFromJson(&document, DOB_Illumination::KB_ALL, group);
    set.Illumination_EnableLights(group);
    DOB_Illumination::Handle* handle = set.Illumination_CreateHandle();
    handle->Handle_Refresh(MAT_CoordinateSystem::GetStaticIdentity(), {{-1, -0.5f, 0}, {1, 0.5f, 2}}, 32);
    JSN_String written;
    set.Illumination_ToJson(written, 1);
    JSN_Json again;
    again.Json_ReadFromString(JSN_ToView(written), 0);
    return 0;
}
