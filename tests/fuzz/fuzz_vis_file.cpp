// Visual descriptions (".vis"): the input is a DES text read with the "<{ }>" strings. Every
// section is read into a description beside a scratch folder (so sky boxes, environment maps and
// variations name nothing that exists); the description is then applied to a small mesh.
#include "asset/kinds/sga_vis_file.h"
#include "data/des_file.h"
#include "fuzz_common.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/mesh/mesh_parts.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    DES_File file;
    file.File_SetStringDelimiters(1, MOS_StringTemp(u"<{"), MOS_StringTemp(u"}>"));
    DES_Section root;
    if (!file.Load(data, size, MOS_StringTemp(u"fuzz.vis"), &root, 0) || !root.Section_IsValid()) return 0;
    SGA_VisFile vis;
    DRE_ResourceManager manager;
    const int32_t loaded = vis.VisFile_LoadFromRoot(root, FuzzFileName(FuzzScratch::Get().Path("fuzz.vis")), &manager);
    if (loaded != 0 && loaded != 1) std::abort();
    if (vis.m_Materials)
        for (const SGA_VisFile::MaterialEntry& e : *vis.m_Materials)
        {
            if (e.m_Flags & ~0x7Fu) std::abort();
            for (float c : e.m_Color)
                if (std::fabs(c) > 1.0633823e37f) std::abort();
        }
    if (vis.m_CoveredSlots && vis.m_CoveredSlots->empty()) std::abort();

    MSH_Mesh source(u"fuzz");
    mesh_parts::AddParts(source, mesh_parts::Part(u"wood", 3, 1), mesh_parts::Part(u"glass", 2, 1));
    DRE_Mesh* mesh = manager.ResourceManager_GetMesh(u"fuzz", 0);
    if (mesh && mesh->Mesh_Create(source, nullptr)) vis.VisFile_ApplyMaterials(MOS_StringTemp(u"fuzz-lamp"), mesh);
    return 0;
}
