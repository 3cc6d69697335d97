/*
 * Loads the files of a visual asset into one SGA_Visual::Data and answers queries about the
 * result. Step 0 of LoadData_Load takes in the description, mesh, materials, skeleton, voxels,
 * slots and palettes in a fixed order, because later parts use earlier ones; other steps only let
 * the slots request their assets. m_LoadedMesh is the shared intermediate from which the render
 * mesh and the collision mesh are built, and it is dropped once both exist. A loader returns 0 to
 * fail the whole load and 1 otherwise, which includes an absent optional file. The getters of the
 * asset go through Visual_GetData and fall back to null, zero or the default description while
 * there is no data.
 */
#include "asset/kinds/sga_visual.h"

#include "asset/kinds/sga_color_palettes.h"
#include "asset/kinds/sga_default_animations.h"
#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/mos_static.h"
#include "files/mos_file.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_resources.h"
#include "render/material/dre_mesh_material_serialize.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/msh_mesh.h"
#include "render/mesh/obb_tree.h"
#include "render/mesh/vox_grid.h"
#include "window/vis_app_window.h"

#include <string>
#include <typeinfo>

RTTI_DEFINE_CLASS(SGA_Visual, "SGA_Visual", SGA_Asset)

namespace
{
std::u16string VisualToU16(const MOS_FileName& name)
{
    const MOS_StringT<24, 1>& text = name.FileName_GetFullName();
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// An empty full name stands for "no such file"; the results of the AssetFiles_Find calls are
// tested with this before a path is built from them.
bool VisualIsMissing(const MOS_FileName& name)
{
    return name.FileName_GetFullName().StringMemory_IsEmpty();
}

// The name with its extension replaced (the extension given with its dot).
MOS_FileName VisualWithExtension(const MOS_FileName& name, const char16_t* extension)
{
    // No separator is added between folder and name, so the directory has to bring its own. With
    // ".mat.json", "a\b.msh" becomes "a\b.mat.json".
    MOS_StringT<24, 1> text(name.FileName_GetDirectory());
    text += name.FileName_GetName();
    text += extension;
    return MOS_MakeFileName(MOS_StringTemp(text));
}

void VisualLogError(const char* method, const MOS_StringT<24, 1>& text)
{
    SGA_Visual::GetStaticClass()->Class_Error(method, MOS_StringTemp(text));
}

// The box around the eight corners of the box transformed.
GEO_Box VisualTransformedBox(const GEO_Box& box, const MAT_CoordinateSystem& transformation)
{
    // All eight corners are needed, because after a rotation the old minimum and maximum corners
    // no longer bound the box. A 1 by 1 square turned by 45 degrees needs a box about 1.41 wide
    // and high.
    MAT_Vector3 corners[8];
    box.Box_GetTransformedCorners(corners, transformation);
    GEO_Box out;
    out.Box_SetFromPoints(corners, 8);
    return out;
}
} // namespace

// ---- load data ----

SGA_Visual::Data::Data() = default;

SGA_Visual::Data::~Data()
{
    // Clears the mesh here, before the members are destroyed in reverse order of their
    // declaration.
    m_Mesh = nullptr;
}

const MOS_StringArray* SGA_Visual::Data::GetStaticNamesToReject()
{
    return DRE_TextureResources::GetStaticNamesToReject();
}

MOS_FileName SGA_Visual::Data::Data_GetLocalFileName(const SGA_AssetFiles& files, const MOS_FileName& file)
{
    // Only in RAR mode are names taken relative to the base folder: "C:\cache" and "a\b.msh" give
    // "C:\cache\a\b.msh". In other modes the name is used as it is, and an empty name stays empty
    // instead of turning into the bare folder.
    if (files.m_Mode != SGA_AssetFiles::MODE_RAR || VisualIsMissing(file)) return file;
    MOS_StringT<24, 1> path(files.m_BaseFolder.FileName_GetFullName());
    if (!files.m_BaseFolder.FileName_EndsWithSeparator(1)) path += u"\\";
    path += file.FileName_GetFullName();
    return MOS_MakeFileName(MOS_StringTemp(path));
}

int32_t SGA_Visual::Data::LoadData_Load(int32_t step, SGA_AssetFiles& files)
{
    // The slots exist only after step 0 and only when the asset has a slot file, hence the null
    // test.
    if (step != 0)
    {
        if (m_Slots) m_Slots->Slots_RequestAssets();
        return STEP_CONTINUE;
    }
    // The order matters. The description comes first because its flags decide on voxels and its
    // transformation shapes the box in Data_CreateMesh; the materials must reach the loaded mesh
    // before the render mesh is created from it. The chain stops at the first loader that returns
    // 0.
    if (!Data_LoadVisFileBegin(files) || !Data_LoadMeshFile(files) || !Data_LoadMaterialFile(files) ||
        !Data_LoadSkeleton(files) || !Data_CreateMesh(files) || !Data_CreateCollisionMesh(files) ||
        !Data_LoadVoxels(files))
        return STEP_FAILED;
    // Nothing below needs the loaded geometry. Dropping it also makes the second
    // Data_LoadMaterialFile skip its first half and write to the render mesh alone.
    m_LoadedMesh.reset();
    // The material file is read again after the description's entries have been applied to the
    // mesh, so its values go on top of them.
    if (!Data_LoadVisFileEnd(files) || !Data_LoadMaterialFile(files) || !Data_LoadSlots(files) ||
        !Data_LoadPalettes(files))
        return STEP_FAILED;
    return STEP_CONTINUE;
}

// Never fails: without a description of its own, the shared default one is returned. The reference
// to an own description ends when Data_LoadVisFileBegin resets it.
const SGA_VisFile& SGA_Visual::Data::Data_GetVisFile() const
{
    return m_VisFile ? *m_VisFile : SGA_VisFile::VisFile_GetDefault();
}

GEO_Box SGA_Visual::Data::Data_TransformBox(const GEO_Box& box) const
{
    const MAT_CoordinateSystem* transformation = Data_GetVisFile().m_ModelTransformation.get();
    return VisualTransformedBox(box,
                                transformation ? *transformation : MAT_CoordinateSystem::GetStaticIdentity());
}

int32_t SGA_Visual::Data::Data_LoadVisFileBegin(SGA_AssetFiles& files)
{
    m_VisFile.reset();
    const MOS_FileName found = files.AssetFiles_FindByExtension(MOS_StringTemp(u".vis"));
    if (VisualIsMissing(found)) return 1;
    const MOS_FileName name = Data_GetLocalFileName(files, found);
    m_VisFile = std::make_unique<SGA_VisFile>();
    // A description that cannot be read is logged and dropped but does not fail the load; the
    // visual goes on with the default description.
    if (!m_VisFile->VisFile_Load(name, LoadData_GetResourceManager()))
    {
        m_VisFile.reset();
        MOS_StringT<24, 1> text("vis file has invalid data structure: ");
        text += name.FileName_GetFullName();
        VisualLogError("SGA_Visual::Data::Data_LoadVisFileBegin", text);
        return 1;
    }
    // Only the skin variations are copied into the local texture folder. Freshly downloaded files
    // overwrite the copies in any case; otherwise a picture is copied only when the sizes differ.
    if (m_VisFile->m_SpecialTextures)
    {
        MOS_StringT<24, 1> folder;
        if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
            if (SGA_AssetLoader* loader = controller->AssetController_GetAssetLoader())
                folder = loader->AssetLoader_GetLocalFolder(KIND_TEXTURE);
        (*m_VisFile->m_SpecialTextures)[SGA_VisFile::ST_SKIN].SpecialTextures_CopyVariations(
            MOS_MakeFileName(MOS_StringTemp(folder)),
            (files.m_Flags & REQUEST_FLAG::FILES_DOWNLOADED) ? 1 : 0);
    }
    return 1;
}

int32_t SGA_Visual::Data::Data_LoadMeshFile(SGA_AssetFiles& files)
{
    const MOS_FileName found = files.AssetFiles_FindMeshFile();
    if (VisualIsMissing(found)) return 0;
    const MOS_FileName name = Data_GetLocalFileName(files, found);
    const MOS_StringT<24, 1>& meshName = name.FileName_GetName();
    m_LoadedMesh = std::make_unique<MSH_Mesh>(
        std::u16string(meshName.StringMemory_GetText(), size_t(meshName.StringMemory_GetLength())));
    bool loaded = false;
    if (name.FileName_HasExtension(MOS_StringTemp(u".msh"), 1))
    {
        loaded = MSH_Loader::LoadFromFile(VisualToU16(name), *m_LoadedMesh) ==
                 MSH_Mesh::CREATION_RESULT::CR_SUCCEEDED;
        // When the ".msh" file cannot be read, the ".msb" file of the same name is tried. The mesh
        // object is replaced first, so that nothing from the failed read remains in it.
        if (!loaded)
        {
            const MOS_FileName binary = VisualWithExtension(name, u".msb");
            m_LoadedMesh = std::make_unique<MSH_Mesh>(m_LoadedMesh->m_Name);
            loaded = MOS_FileName_Exists(binary, 0) &&
                     MSH_Mesh::Mesh_ReadBinaryFile(*m_LoadedMesh, VisualToU16(binary), 1) != 0;
        }
    }
    else
        loaded = MOS_FileName_Exists(name, 0) &&
                 MSH_Mesh::Mesh_ReadBinaryFile(*m_LoadedMesh, VisualToU16(name), 1) != 0;
    if (!loaded)
    {
        m_LoadedMesh.reset();
        return 0;
    }
    // A readable file without geometry counts as success. m_LoadedMesh is then null, and the
    // render mesh and collision mesh steps pass without creating anything.
    if (!m_LoadedMesh->Mesh_HasGeometry()) m_LoadedMesh.reset();
    return 1;
}

// Runs twice per load, before and after the render mesh is made, and writes to whichever meshes
// exist at that time. The results of the reads are not looked at, so the material file cannot fail
// the load.
int32_t SGA_Visual::Data::Data_LoadMaterialFile(SGA_AssetFiles& files)
{
    const MOS_FileName found = files.AssetFiles_FindMeshFile();
    if (VisualIsMissing(found)) return 1;
    const MOS_FileName json = VisualWithExtension(Data_GetLocalFileName(files, found), u".mat.json");
    if (!MOS_FileName_Exists(json, 0)) return 1;
    if (m_LoadedMesh)
    {
        // Raw materials and fragments go through separate serializers, each with the other part
        // null, and a part the mesh lacks is not read.
        MSH_Mesh::MaterialSerialize raw(m_LoadedMesh->m_RawMaterials.get(), nullptr);
        MSH_Mesh::MaterialSerialize fragments(nullptr, m_LoadedMesh->m_Fragments.get());
        if (m_LoadedMesh->m_RawMaterials) DRE_MeshMaterialSerialize_ReadJsonFile(raw, json, 0, nullptr, 0);
        if (m_LoadedMesh->m_Fragments) DRE_MeshMaterialSerialize_ReadJsonFile(fragments, json, 0, nullptr, 0);
    }
    if (DRE_Mesh* mesh = m_Mesh.Get())
        DRE_MeshMaterialSerialize_ReadJsonFile(mesh->Mesh_GetMaterialSerialize(), json, 0, nullptr, 0);
    return 1;
}

// A skeleton file that exists but cannot be read fails the load, while an absent one does not. The
// ".brh" form is looked for only with the content creation switch and only when there is no ".brb"
// file.
int32_t SGA_Visual::Data::Data_LoadSkeleton(SGA_AssetFiles& files)
{
    m_Skeleton.reset();
    const MOS_FileName binary = files.AssetFiles_FindByExtension(MOS_StringTemp(u".brb"));
    if (!VisualIsMissing(binary))
    {
        m_Skeleton = std::make_unique<KIN_Tree_DataStatic>();
        if (!m_Skeleton->Read(VisualToU16(Data_GetLocalFileName(files, binary))))
        {
            m_Skeleton.reset();
            return 0;
        }
    }
    else if (SGA_HasSwitch(u"-contentcreation"))
    {
        const MOS_FileName text = files.AssetFiles_FindByExtension(MOS_StringTemp(u".brh"));
        if (!VisualIsMissing(text))
        {
            m_Skeleton = std::make_unique<KIN_Tree_DataStatic>();
            if (!m_Skeleton->LoadFromDES(VisualToU16(Data_GetLocalFileName(files, text))))
            {
                m_Skeleton.reset();
                return 0;
            }
        }
    }
    // A skeleton without bones is treated as none, so users of m_Skeleton need only the null test.
    if (m_Skeleton && m_Skeleton->DataStatic_GetBoneCount() == 0) m_Skeleton.reset();
    return 1;
}

int32_t SGA_Visual::Data::Data_CreateMesh(SGA_AssetFiles& files)
{
    m_MeshBox = GEO_Box::GetStaticZero();
    m_TransformedBox = GEO_Box::GetStaticZero();
    m_Mesh = nullptr;
    if (!m_LoadedMesh) return 1;
    const MOS_FileName name = Data_GetLocalFileName(files, files.AssetFiles_FindMeshFile());
    DRE_ResourceManager* manager = LoadData_GetResourceManager();
    const int32_t mode = (files.m_Flags & REQUEST_RELOAD) ? 0 : 2;
    DRE_Mesh* mesh = manager ? manager->ResourceManager_GetMesh(name.FileName_GetFullName(), mode) : nullptr;
    // Without a mesh resource there is nothing to build or measure.
    if (!mesh) return 0;
    m_Mesh = mesh;
    // The manager can hand out a mesh that already exists under this name. Only a new one is
    // filled from the loaded geometry; the others keep what they have.
    if (mesh->Resource_IsNew())
    {
        DRE_TextureResources resources;
        resources.m_BaseFolder = name.FileName_GetDirectory();
        resources.m_Locations = DRE_TextureResources::Locations::GetStaticLocations();
        resources.m_NamesToReject = GetStaticNamesToReject();
        if (!mesh->Mesh_Create(*m_LoadedMesh, &resources))
        {
            m_Mesh = nullptr;
            return 0;
        }
    }
    const GEO_Box& box = mesh->Mesh_GetBoundingBox();
    // A box whose maximum lies below its minimum on any axis, such as minimum 1 and maximum -1, is
    // not taken over, and m_MeshBox stays zero.
    if (box.maximum.x >= box.minimum.x && box.maximum.y >= box.minimum.y && box.maximum.z >= box.minimum.z)
        m_MeshBox = box;
    // Depends on the description's model transformation, so Data_LoadVisFileBegin must have run. A
    // zero box is transformed too and ends up as the point to which the origin moves.
    m_TransformedBox = Data_TransformBox(m_MeshBox);
    return 1;
}

int32_t SGA_Visual::Data::Data_CreateCollisionMesh(SGA_AssetFiles& files)
{
    m_CollisionMesh.reset();
    // Built from the loaded geometry, not from the render mesh, so this has to run before
    // m_LoadedMesh is dropped. Without geometry or when the request excludes collision, the visual
    // simply has none.
    if ((files.m_Flags & REQUEST_NO_COLLISION) || !m_LoadedMesh) return 1;
    m_CollisionMesh = std::make_unique<OBB_Mesh>();
    if (!m_CollisionMesh->Mesh_Build(*m_LoadedMesh))
    {
        m_CollisionMesh.reset();
        return 0;
    }
    return 1;
}

void SGA_Visual::Data::Data_DeleteVoxels()
{
    m_Voxels.reset();
}

int32_t SGA_Visual::Data::Data_LoadVoxels(SGA_AssetFiles& files)
{
    Data_DeleteVoxels();
    // NoVoxel has the value 3, so the mask is 8. The default flags 0x41 have bits 0 and 6 set, so
    // a visual without a description does load voxels.
    if ((files.m_Flags & REQUEST_NO_VOXELS) ||
        (Data_GetVisFile().m_Flags & (1u << SGA_VisFile::VISUAL_FLAG::NoVoxel)))
        return 1;
    const MOS_FileName found = files.AssetFiles_FindMeshFile();
    if (VisualIsMissing(found)) return 0;
    const MOS_FileName name = Data_GetLocalFileName(files, found);
    auto spaces = std::make_unique<std::vector<std::unique_ptr<VOX_Grid>>>();
    const MOS_FileName single = VisualWithExtension(name, u".vox");
    // A single ".vox" file takes precedence. If it exists but cannot be read, the visual has no
    // voxels and the numbered files are not tried.
    if (MOS_FileName_Exists(single, 0))
    {
        auto space = std::make_unique<VOX_Grid>();
        if (!space->Grid_Load(VisualToU16(single))) return 1;
        spaces->push_back(std::move(space));
        m_Voxels = std::move(spaces);
        return 1;
    }
    // Numbered files run from "name(0).vox" to the first gap: with 0, 1 and 3 present, only 0 and
    // 1 are loaded.
    for (int32_t n = 0;; ++n)
    {
        const std::string digits = std::to_string(n);
        const std::u16string suffix = u"(" + std::u16string(digits.begin(), digits.end()) + u").vox";
        const MOS_FileName numbered = VisualWithExtension(name, suffix.c_str());
        if (!MOS_FileName_Exists(numbered, 0)) break;
        auto space = std::make_unique<VOX_Grid>();
        // An unreadable file leaves a null entry, so that the index in the list still equals the
        // number in the file name. Readers of the list must expect null entries.
        if (!space->Grid_Load(VisualToU16(numbered))) space.reset();
        spaces->push_back(std::move(space));
    }
    if (!spaces->empty()) m_Voxels = std::move(spaces);
    return 1;
}

int32_t SGA_Visual::Data::Data_LoadVisFileEnd(SGA_AssetFiles& files)
{
    if (!m_VisFile) return 1;
    m_VisFile->VisFile_ApplyMaterials(MOS_StringTemp(files.m_AssetFileName), m_Mesh.Get());
    SGA_DefaultAnimations* animations = m_VisFile->m_DefaultAnimations.get();
    // For a local file request the animations are searched below the base folder, and the folder
    // of the main file is recorded as their folder name.
    if (animations && (files.m_Flags & REQUEST_LOCAL_FILE))
    {
        MOS_StringT<24, 1> prefix(files.m_BaseFolder.FileName_GetFullName());
        prefix += u"\\";
        animations->m_FolderPrefix = prefix;
        animations->DefaultAnimations_FindLocalFiles(prefix);
        MOS_FileName folder;
        folder.FileName_SetDirectory(MOS_StringTemp(files.m_MainFile.FileName_GetDirectory()));
        animations->m_FolderName = folder;
    }
    return 1;
}

int32_t SGA_Visual::Data::Data_LoadSlots(SGA_AssetFiles& files)
{
    m_Slots.reset();
    const MOS_FileName found = files.AssetFiles_FindByExtension(MOS_StringTemp(u".slt"));
    if (VisualIsMissing(found)) return 1;
    m_Slots = std::make_unique<SGA_Slots>();
    // The slots are loaded against the skeleton, so Data_LoadSkeleton must come first; the pointer
    // is null for a visual without bones. A slot file that cannot be loaded fails the whole
    // visual.
    if (m_Slots->Slots_LoadThreaded(
            MOS_StringTemp(Data_GetLocalFileName(files, found).FileName_GetFullName()), m_Skeleton.get()) <=
        0)
    {
        m_Slots.reset();
        return 0;
    }
    return 1;
}

int32_t SGA_Visual::Data::Data_LoadPalettes(SGA_AssetFiles& files)
{
    m_Palettes.reset();
    const MOS_FileName found = files.AssetFiles_FindByExtension(MOS_StringTemp(u".pal"));
    if (VisualIsMissing(found)) return 1;
    m_Palettes = std::make_unique<SGA_ColorPalettes>();
    // Unlike slots, palettes that cannot be loaded are dropped and the visual loads without them.
    if (m_Palettes->ColorPalettes_Load(Data_GetLocalFileName(files, found)) <= 0) m_Palettes.reset();
    return 1;
}

// ---- asset ----

SGA_Visual::SGA_Visual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_Visual::~SGA_Visual()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Holds data back while the application window is minimized. Without a window nothing is held
// back.
bool SGA_Visual::Asset_IsReadyForData() const
{
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    return !(window && window->AppWindow_IsMinimized());
}

// Null can also mean that the data is there but the mesh file had no geometry.
DRE_Mesh* SGA_Visual::Visual_GetMesh() const
{
    const Data* data = Visual_GetData();
    return data ? data->m_Mesh.Get() : nullptr;
}

// Never null, so callers can read the description without a test even before the data has arrived.
const SGA_VisFile* SGA_Visual::Visual_GetVisFile() const
{
    const Data* data = Visual_GetData();
    return data ? &data->Data_GetVisFile() : &SGA_VisFile::VisFile_GetDefault();
}

// Returns 0 without data, which differs from the default description: a loaded visual without a
// ".vis" file reports 0x41.
uint32_t SGA_Visual::Visual_GetVisualFlags() const
{
    const Data* data = Visual_GetData();
    return data ? uint32_t(data->Data_GetVisFile().m_Flags) : 0;
}

GEO_Box SGA_Visual::Visual_GetMeshBox() const
{
    const Data* data = Visual_GetData();
    return data ? data->m_MeshBox : GEO_Box::GetStaticZero();
}

GEO_Box SGA_Visual::Visual_GetTransformedBox() const
{
    const Data* data = Visual_GetData();
    return data ? data->m_TransformedBox : GEO_Box::GetStaticZero();
}

KIN_Tree_DataStatic* SGA_Visual::Visual_GetSkeleton() const
{
    const Data* data = Visual_GetData();
    return data ? data->m_Skeleton.get() : nullptr;
}

OBB_Mesh* SGA_Visual::Visual_GetCollisionMesh() const
{
    const Data* data = Visual_GetData();
    return data ? data->m_CollisionMesh.get() : nullptr;
}

SGA_ColorPalettes* SGA_Visual::Visual_GetPalettes() const
{
    const Data* data = Visual_GetData();
    return data ? data->m_Palettes.get() : nullptr;
}

// The pointer is valid only until the voxels are flushed or loaded again.
const std::vector<std::unique_ptr<VOX_Grid>>* SGA_Visual::Visual_GetVoxels() const
{
    const Data* data = Visual_GetData();
    return data ? data->m_Voxels.get() : nullptr;
}

// Frees the voxels while the rest of the data stays. A second call finds m_Voxels null and returns
// without firing the event.
void SGA_Visual::Visual_FlushVoxels()
{
    Data* data = Visual_GetData();
    if (!data || !data->m_Voxels) return;
    // Handlers may still read the spaces.
    VoxelGetsFlushed.Event_Fire();
    // Must follow the event: pointers obtained from Visual_GetVoxels dangle from here on, so
    // handlers have to let go of them before they return.
    data->Data_DeleteVoxels();
}
