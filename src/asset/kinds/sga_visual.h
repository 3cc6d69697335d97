// The visual asset (kind 1): a 3D object of a room or of an avatar's outfit. Its load data reads the
// asset's files on a data-loader thread (description, mesh, material file, skeleton, render mesh,
// collision tree, voxel spaces, slot table, palettes); a short main-thread step then requests the
// slots' assets. Other code reads the results through the accessors below, on the main thread.
#pragma once

#include "asset/kinds/sga_slots.h"
#include "asset/sga_asset.h"
#include "base/geo_box.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

class DRE_Mesh;
class KIN_Tree_DataStatic;
class MSH_Mesh;
class OBB_Mesh;
class SGA_ColorPalettes;
class SGA_VisFile;
class VOX_Grid;

namespace EVS_Tag
{
struct VoxelGetsFlushed;
}

class SGA_Visual : public SGA_Asset
{
    RTTI_DECLARE_CLASS(SGA_Visual)

public:
    // Request flags read by the load.
    enum : uint32_t
    {
        REQUEST_NO_VOXELS = 0x100,
        REQUEST_NO_COLLISION = 0x200,
    };

    class Data : public TwoStepLoadData
    {
    public:
        Data();
        ~Data() override;

        // Step 0 (data-loader thread): the files; any other step (main thread): the slots' assets.
        // 0 done, 2 failed.
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;

        // The name to open for a listed file: below the base folder for an extracted archive.
        static MOS_FileName Data_GetLocalFileName(const SGA_AssetFiles& files, const MOS_FileName& file);
        // The sub-steps of step 0: 1 to go on, 0 to fail the load.
        int32_t Data_LoadVisFileBegin(SGA_AssetFiles& files);
        int32_t Data_LoadMeshFile(SGA_AssetFiles& files);
        int32_t Data_LoadMaterialFile(SGA_AssetFiles& files);
        int32_t Data_LoadSkeleton(SGA_AssetFiles& files);
        int32_t Data_CreateMesh(SGA_AssetFiles& files);
        int32_t Data_CreateCollisionMesh(SGA_AssetFiles& files);
        int32_t Data_LoadVoxels(SGA_AssetFiles& files);
        int32_t Data_LoadVisFileEnd(SGA_AssetFiles& files);
        int32_t Data_LoadSlots(SGA_AssetFiles& files);
        int32_t Data_LoadPalettes(SGA_AssetFiles& files);
        // The description, or the process-wide default one.
        const SGA_VisFile& Data_GetVisFile() const;
        // The box transformed by the description's model transformation.
        GEO_Box Data_TransformBox(const GEO_Box& box) const;
        // Deletes the voxel spaces.
        void Data_DeleteVoxels();

        // The texture look-up lists of mesh creation.
        static const MOS_StringArray* GetStaticNamesToReject();

        RTTI_Reference<DRE_Mesh> m_Mesh;
        GEO_Box m_MeshBox = GEO_Box::GetStaticZero();
        GEO_Box m_TransformedBox = GEO_Box::GetStaticZero();
        std::unique_ptr<KIN_Tree_DataStatic> m_Skeleton;
        std::unique_ptr<SGA_ColorPalettes> m_Palettes;
        std::unique_ptr<SGA_Slots> m_Slots;
        std::unique_ptr<SGA_VisFile> m_VisFile;
        std::unique_ptr<MSH_Mesh> m_LoadedMesh; // only during step 0
        std::unique_ptr<OBB_Mesh> m_CollisionMesh;
        // Null without voxel spaces; an entry is null for a numbered file that did not load.
        std::unique_ptr<std::vector<std::unique_ptr<VOX_Grid>>> m_Voxels;
    };

    SGA_Visual();
    ~SGA_Visual() override;

    int32_t Asset_GetKind() const override { return KIND_VISUAL; }
    bool Asset_UsesQualitySuffix(int32_t level) const override { return level == 0 || level == 1; }
    LoadData* Asset_CreateLoadData() override { return new Data; }
    // Not while the application window is minimized.
    bool Asset_IsReadyForData() const override;

    // The load data, or null while the asset is not loaded. Read on every slot and mesh look-up:
    // the exact type is tested before the full cast.
    Data* Visual_GetData() const
    {
        LoadData* data = Asset_GetLoadData();
        if (!data) return nullptr;
        if (typeid(*data) == typeid(Data)) return static_cast<Data*>(data);
        return dynamic_cast<Data*>(data);
    }
    DRE_Mesh* Visual_GetMesh() const;
    // Never null: the default description while there is none.
    const SGA_VisFile* Visual_GetVisFile() const;
    // 0 while not loaded; else the description's flags.
    uint32_t Visual_GetVisualFlags() const;
    // The default box while not loaded.
    GEO_Box Visual_GetMeshBox() const;
    GEO_Box Visual_GetTransformedBox() const;
    KIN_Tree_DataStatic* Visual_GetSkeleton() const;
    OBB_Mesh* Visual_GetCollisionMesh() const;
    // The process-wide empty table while there is none.
    SGA_Slots* Visual_GetSlots() const
    {
        const Data* data = Visual_GetData();
        return data && data->m_Slots ? data->m_Slots.get() : SGA_Slots::GetInstance();
    }
    // Null while there are none.
    SGA_ColorPalettes* Visual_GetPalettes() const;
    const std::vector<std::unique_ptr<VOX_Grid>>* Visual_GetVoxels() const;
    // Fires VoxelGetsFlushed, then deletes the voxel spaces; nothing without them.
    void Visual_FlushVoxels();

    EVS_Event0<SGA_Visual, EVS_Tag::VoxelGetsFlushed> VoxelGetsFlushed;
};
