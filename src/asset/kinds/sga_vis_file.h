// The visual description of a visual asset (".vis"): flags for picking, collision, voxels and
// shadows, a model transformation, material overrides, the default face, default animations,
// covered slots, a private lighting, a sky box, an environment map, special textures with their
// variations and free JSON meta data. Filled once on a data-loader thread, then only read.
// Also the process-wide no-shadow-caster list read once from the shadow set-up file.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/con_enum_by_string.h"
#include "runtime/rtti_node.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DES_Section;
class DOB_Illumination;
class DRE_Mesh;
class DRE_ResourceManager;
class DRE_SkyBox;
class DRE_Texture;
class SGA_DefaultAnimations;
struct GEO_Box;

class SGA_VisFile
{
public:
    using Text = MOS_StringT<24, 1>;
    using NameList = std::vector<Text>;

    struct VISUAL_FLAG : MOS_StaticEnum<VISUAL_FLAG, 10>
    {
        enum ITEM : int32_t
        {
            IsObstacle,
            NotPickable,
            NeverPickable,
            NoVoxel,
            NoFloorOffset,
            NoShadowBoundingBox,
            FitScene,
            DisableDressCode,
            AutoUnequip,
            IsFaceToCamera,
        };
        using Table = CON_EnumByString<ITEM, 10>;
        static Table* GetStaticEnumByString();
    };
    static VISUAL_FLAG::Table* GetStaticVisualFlagTable() { return VISUAL_FLAG::GetStaticEnumByString(); }

    // Blending mode of an entry that did not say.
    static constexpr int32_t BLENDING_NOT_GIVEN = 4;

    struct MaterialEntry
    {
        uint32_t m_Flags = 0; // DRE_MaterialBase::MATERIAL_FLAG bits 0 to 6
        Text m_Name;          // empty: every material
        float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        int32_t m_BlendingMode = BLENDING_NOT_GIVEN;
        int32_t m_ShadowKeysGiven = 0;
    };

    struct TextureVariation
    {
        MOS_FileName m_Path;     // the description's folder joined with the name as written
        MOS_FileName m_FileName; // name and extension of the picture found; empty when none
    };

    enum SPECIAL_TEXTURE : int32_t
    {
        ST_FACE,
        ST_SKIN,
        ST_PICTURE,
        ST_COLOR,
        ST_NUMOF
    };

    struct SpecialTextures
    {
        // 1 when a picture file was found for the name; the variation is added either way.
        int32_t SpecialTextures_AddVariation(const MOS_FileName& path);
        // Copies each variation's picture into the folder (always, or only when the sizes differ); a
        // failed copy empties its file name. The number of variations that still have a file.
        int32_t SpecialTextures_CopyVariations(const MOS_FileName& folder, int32_t always);
        // The key under which a texture replaces the target's: the name compares with the mesh's
        // texture file names as it is, but a drawn texture is looked up by its file's name part
        // ("skin-tone.png" and "skin-tone" both give "skin-tone").
        Text SpecialTextures_GetSubstitutionName() const;

        Text m_Name;
        std::unique_ptr<std::vector<TextureVariation>> m_Variations;
    };

    SGA_VisFile();
    virtual ~SGA_VisFile();
    // The class record whose log switch governs the description's log lines.
    static RTTI_Class* GetStaticClass();
    SGA_VisFile(const SGA_VisFile&) = delete;
    SGA_VisFile& operator=(const SGA_VisFile&) = delete;

    // 1 when the whole file was taken in. The manager creates the sky box and the environment map.
    // Data-loader thread.
    int32_t VisFile_Load(const MOS_FileName& file, DRE_ResourceManager* manager);
    // The same from a DES root already loaded; the file name gives the folder and the log texts.
    int32_t VisFile_LoadFromRoot(DES_Section& root, const MOS_FileName& file, DRE_ResourceManager* manager);
    // Applies the material entries and the special-texture settings to the mesh's materials; 1.
    int32_t VisFile_ApplyMaterials(const MOS_StringTemp& assetName, DRE_Mesh* mesh);
    void VisFile_ApplyShadowDefaults(const MOS_StringTemp& assetName, DRE_Mesh* mesh);

    static int32_t VisFile_IsUnitSquare(const GEO_Box& box);
    static const std::array<Text, ST_NUMOF>& VisFile_GetSpecialTextureNames();
    // The shared description of visuals without a file; never loaded.
    static const SGA_VisFile& VisFile_GetDefault();
    // The two built-in faces.
    static const Text& VisFile_GetDefaultBoyFace();
    static const Text& VisFile_GetDefaultGirlFace();

    // Fills the list from the root section "noshadowcaster" of the DES file (texts "n0", "n1", ...
    // up to the first missing index) and publishes it whole. 1 when the list is filled or was
    // filled already; 0 when the file cannot be read or has no such section. Main thread.
    static int32_t VisFile_LoadNoShadowCasters(const MOS_FileName& file);
    // The published list, or null before it is filled; never changes once published. Any thread.
    static const NameList* VisFile_GetNoShadowCasters();
    // Appends the names of the root's section "noshadowcaster" to out; 0 without that section.
    static int32_t VisFile_ReadNoShadowCasters(DES_Section& root, NameList& out);

    uint32_t m_Flags = 0x41;
    int32_t m_RenderOrder = 0;
    int32_t m_MagnetAxis = 2;
    std::unique_ptr<MAT_CoordinateSystem> m_ModelTransformation; // absent: identity
    std::unique_ptr<Text> m_SkinningModifier;
    std::unique_ptr<SGA_DefaultAnimations> m_DefaultAnimations;
    std::unique_ptr<NameList> m_CoveredSlots;
    std::unique_ptr<std::vector<MaterialEntry>> m_Materials;
    std::unique_ptr<std::array<SpecialTextures, ST_NUMOF>> m_SpecialTextures;
    std::unique_ptr<RTTI_Reference<DRE_SkyBox>> m_SkyBox;
    std::unique_ptr<RTTI_Reference<DRE_Texture>> m_EnvironmentMap;
    std::unique_ptr<Text> m_DefaultFace;
    std::unique_ptr<DOB_Illumination> m_Illumination;
    std::unique_ptr<Text> m_Meta;
    MOS_FileName m_FileName;

private:
    int32_t VisFile_LoadRenderOrderAndFlags(DES_Section& root);
    int32_t VisFile_LoadMeta(DES_Section& root);
    int32_t VisFile_LoadModelTransformation(DES_Section& root);
    int32_t VisFile_LoadSkinningModifier(DES_Section& root);
    int32_t VisFile_LoadMaterials(DES_Section& root);
    int32_t VisFile_LoadMaterial(DES_Section& root, int32_t index, MaterialEntry& entry);
    int32_t VisFile_LoadFace(DES_Section& root);
    int32_t VisFile_LoadDefaultAnimations(DES_Section& root);
    int32_t VisFile_LoadCoveredSlots(DES_Section& root);
    int32_t VisFile_LoadLighting(DES_Section& root);
    int32_t VisFile_LoadSkyBox(DES_Section& root, DRE_ResourceManager* manager);
    int32_t VisFile_LoadEnvironmentMap(DES_Section& root, DRE_ResourceManager* manager);
    int32_t VisFile_LoadCubeMap(const MOS_FileName& path, DRE_ResourceManager* manager);
    int32_t VisFile_LoadSpecialTextures(DES_Section& root);
    // The path of the non-empty text key of "visual"; 0 when none is named or the name is refused.
    int32_t VisFile_GetVisualPath(DES_Section& root, const char* method, const char16_t* key, MOS_FileName& path) const;
    // The description's folder joined with a relative name; 0 (with an ERROR line) for any other.
    int32_t VisFile_MakeRelativePath(const char* method, const char16_t* key, const Text& name,
                                     MOS_FileName& out) const;
};
