/*
 * Recolours mesh materials by entering a colour resource for each into the render visual's
 * substitution list. Embed_Start makes one Material per section, and Embed_Handle rewrites the
 * colours each tick. The list entry and m_Resource stand for the same DRE_Color, so a tick changes
 * what is drawn without touching the list. Deleting the materials takes the entries back, which
 * needs the visual to be still reachable.
 */
#include "scene/embeds/emb_material.h"

#include "asset/kinds/sga_visual.h"
#include "data/jsn_json.h"
#include "render/dre_color.h"
#include "render/dre_device.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_substitution.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_visual.h"

RTTI_DEFINE_CLASS(EMB_Material, "EMB_Material", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Material::Material, "Material", RTTI_Node)

namespace
{
void MaterialLog(const char* where, const MOS_StringTemp& text)
{
    EMB_Material::GetStaticClass()->Class_Error(where, text);
}

} // namespace

EMB_Material::Material::Material()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Material::Material::~Material()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Name, mesh material and colour are checked before the list is touched, so a section that fails
// leaves no entry behind.
int32_t EMB_Material::Material::Material_Create(SGS_Visual* visual, const JSN_Section* section)
{
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    DRE_Mesh* mesh = asset ? asset->Visual_GetMesh() : nullptr;
    if (!mesh || !section) return 0;
    const char* where = "EMB_Material::Material::Material_Create";
    m_Name = section->Section_GetStringOrDefault(JSN_View(u"n"), JSN_String());
    if (m_Name.StringMemory_IsEmpty())
    {
        MaterialLog(where, MOS_StringTemp(u"no material name found."));
        return 0;
    }
    if (!mesh->Mesh_FindMaterialByName(JSN_ToView(m_Name)))
    {
        Text line(u"material name not found in mesh (");
        line += m_Name;
        line += u").";
        MaterialLog(where, MOS_StringTemp(line));
        return 0;
    }
    if (!EMB_ReadPaletteColor(section, u"c", m_Color, m_Palette))
    {
        MaterialLog(where, MOS_StringTemp(u"no color section in material found."));
        return 0;
    }
    // The substitution needs the render object; without one the override is not made.
    REN_Visual* render = visual->Visual_GetRenderVisual();
    DRE_Substitution* list = render ? render->Visual_GetSubstitution(1) : nullptr;
    if (!list) return 0;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    DRE_Color* color = manager ? manager->ResourceManager_GetColor(Text(), 2) : nullptr;
    // Anything that is not a DRE_Color is held as null, and both Embed_Handle and
    // Material_DeleteMaterials pass over such a material.
    m_Resource.Reference_Assign(RTTI_IsKindOf(color, DRE_Color::GetStaticClass()) ? color : nullptr);
    // Only the resource is entered here; its colour is first written by the next Embed_Handle.
    list->Substitution_Set(m_Name, m_Resource.Get());
    return 1;
}

EMB_Material::EMB_Material()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Material::~EMB_Material()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Material::Node_OnGarbage()
{
    // Goes before the base class's teardown because the substitution list is found through
    // Embed_GetVisual.
    Material_DeleteMaterials();
    EMB_Embed::Node_OnGarbage();
}

int32_t EMB_Material::Embed_Start()
{
    return Material_CreateMaterials(Embed_GetMetaJson()) > 0 ? 1 : 0;
}

int32_t EMB_Material::Material_CreateMaterials(const JSN_Json* document)
{
    // The callback makes the old overrides go through Material_DeleteMaterials, so their list
    // entries are taken back too. Without a document nothing is replaced and the count is that of
    // the materials already held.
    if (document)
        EMB_ReplaceNumberedParts(m_Materials, document, u"material", Embed_GetVisual(),
                                 &Material::Material_Create, [this] { Material_DeleteMaterials(); });
    return Material_GetCount();
}

void EMB_Material::Material_DeleteMaterials()
{
    // The render visual would keep drawing the last colour: each override takes back its entry,
    // unless a newer one replaced it.
    SGS_Visual* visual = Embed_GetVisual();
    REN_Visual* render = visual ? visual->Visual_GetRenderVisual() : nullptr;
    DRE_Substitution* list = render ? render->Visual_GetSubstitution(0) : nullptr;
    // When two sections name the same material, the second one's resource is in the list: the
    // first finds a foreign colour and leaves it, the second finds its own and removes it.
    for (const std::unique_ptr<Material>& material : m_Materials)
        if (list && material->m_Resource.Get() &&
            list->Substitution_FindColor(material->m_Name) == material->m_Resource.Get())
            list->Substitution_Remove(material->m_Name);
    // Cleared last, since the loop needs each material's name and resource to find its entry.
    m_Materials.clear();
}

int32_t EMB_Material::Embed_Handle()
{
    SGS_Visual* visual = Embed_GetVisual();
    if (!visual) return 1;
    for (const std::unique_ptr<Material>& material : m_Materials)
    {
        DRE_Color* resource = material->m_Resource.Get();
        if (!resource) continue;
        // Works on a copy so that m_Color stays the fixed factor for the next tick.
        MAT_Vector4 c = material->m_Color;
        if (material->m_Palette)
        {
            const MAT_Vector4 p =
                material->m_Palette->PaletteColor_GetColor(visual, 2, 0, {0.0f, 0.0f, 0.0f, 0.0f});
            // Alpha is multiplied as well, and nothing is clamped here: a palette alpha of 0.5
            // with a section alpha of 0.8 gives 0.4.
            c = {p.x * c.x, p.y * c.y, p.z * c.z, p.w * c.w};
        }
        resource->Color_Set({c.x, c.y, c.z, c.w});
    }
    return 1;
}
