// Material records of downloaded mesh files. The first byte picks the form: 0 the keyed binary
// record (read as Material0, then Material1 with the key handed on), 1 to 4 the binary legacy
// record of format version 0 to 3, 5 to 8 the legacy record in DES text of version 0 to 3. A
// material that reads is given its resources and exports its textures.
#include "data/des_file.h"
#include "fuzz_common.h"
#include "render/material/dre_material_properties.h"
#include "render/mesh/msh_byte_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    const int mode = data[0] % 9;
    MSH_ByteReadStream stream(data + 1, size - 1);
    DRE_MaterialProperties material, next;
    if (mode == 0)
    {
        uint64_t pending = UINT64_MAX;
        if (!material.MaterialProperties_ReadBinary(stream, u"Material0", 0, 0, &pending)) return 0;
        next.MaterialProperties_ReadBinary(stream, u"Material1", 1, 0, &pending);
    }
    else if (mode <= 4)
    {
        if (!material.Properties_ReadLegacyBinary(stream, 0, mode - 1, u"fuzz\\mesh.msh")) return 0;
    }
    else
    {
        DES_File file;
        DES_Section root;
        if (!file.Load(data + 1, size - 1, u"fuzz.des", &root, 0)) return 0;
        if (!material.MaterialProperties_ReadLegacy(root, MOS_StringTemp(), 0, uint32_t(mode - 5))) return 0;
    }
    material.MaterialProperties_AllocateResources(nullptr, nullptr);
    CON_Array1D<DRE_Texture*> textures;
    material.MaterialProperties_ExportTextureResources(textures, DRE_MaterialProperties::EXPORT_CLEAR);
    return 0;
}
