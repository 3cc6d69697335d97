// Emitter definitions from objects' meta data: read one into an emitter, build its pool and run
// a few steps of simulation over times taken from the input.
#include "data/jsn_json.h"
#include "fuzz_common.h"
#include "render/dre_particle.h"
#include "render/dre_resource_manager.h"
#include "render/scene/ren_emitter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    // The first eight bytes pick the seed and a time scale, the rest is the definition.
    uint32_t seed = 0, scale = 0;
    if (size >= 8)
    {
        std::memcpy(&seed, data, 4);
        std::memcpy(&scale, data + 4, 4);
        data += 8;
        size -= 8;
    }
    std::u16string text;
    for (size_t i = 0; i < size; ++i) text += char16_t(data[i]);
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_View(text.data(), int32_t(text.size())), 0)) return 0;
    DRE_ResourceManager manager;
    REN_Emitter emitter;
    emitter.Emitter_Initialize(&document, int32_t(seed));
    emitter.m_ParticleResource = manager.ResourceManager_GetParticle(MOS_StringT<24, 1>("fuzz"), 2);
    const float step = float(scale % 100000) * 0.01f;
    MAT_CoordinateSystem frame = MAT_CoordinateSystem::GetStaticIdentity();
    for (int32_t i = 0; i < 4; ++i)
    {
        frame.origin.x = float(i);
        emitter.Emitter_Simulate(float(i) * step, frame);
    }
    return 0;
}
