/*
 * Leads an embed from its container to what surrounds it: the owning visual, then the scene, the
 * render scene, the placed item or the user. The accessors build on one another and turn a missing
 * link into null or -1, so a caller needs to test only the final result. Two free functions do the
 * work behind the seeded random value and the picture substitution, and can be used without an
 * embed.
 */
#include "scene/embeds/emb_embed.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "base/mat_rng_uniform.h"
#include "data/jsn_json.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_meta.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(EMB_Embed, "EMB_Embed", DAB_Node)

EMB_Embed::EMB_Embed()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Embed::~EMB_Embed()
{
    m_Embeds = nullptr;
    m_SectionText = Text();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Embed::Embed_SetEmbeds(EMB_Embeds* embeds)
{
    if (m_Embeds.Get() != embeds) m_Embeds = embeds;
}

EMB_Embeds* EMB_Embed::Embed_GetEmbeds() const
{
    return m_Embeds.Get();
}

int32_t EMB_Embed::Embed_HasEmbeds() const
{
    // The accessors ask here, so a call on an unlinked embed logs a warning; Embed_GetEmbeds is
    // the quiet test.
    if (m_Embeds.Get()) return 1;
    RTTI_Class* cls = EMB_Embed::GetStaticClass();
    cls->Class_Warn("EMB_Embed::Embed_HasEmbeds", MOS_StringTemp(u"EmbedEmbeds is not set"), GetClass());
    return 0;
}

SGS_Visual* EMB_Embed::Embed_GetVisual() const
{
    return Embed_HasEmbeds() ? m_Embeds.Get()->Embeds_GetOwner() : nullptr;
}

SGS_Scene* EMB_Embed::Embed_GetScene() const
{
    SGS_Visual* visual = Embed_GetVisual();
    return visual ? visual->Member_GetScene() : nullptr;
}

REN_Scene* EMB_Embed::Embed_GetRenderScene() const
{
    SGS_Scene* scene = Embed_GetScene();
    return scene ? scene->Scene_GetRenderScene() : nullptr;
}

SGS_VisualItem* EMB_Embed::Embed_GetObjectData() const
{
    SGS_Visual* visual = Embed_GetVisual();
    return visual ? visual->Visual_GetObjectData() : nullptr;
}

int32_t EMB_Embed::Embed_GetObjectId() const
{
    SGS_VisualItem* item = Embed_GetObjectData();
    return item ? item->VisualItem_GetId() : -1;
}

SGS_User* EMB_Embed::Embed_GetUser() const
{
    SGS_Visual* visual = Embed_GetVisual();
    // The owner may be a visual that is no user; the class check guards the cast and gives null
    // for it.
    return RTTI_IsKindOf(visual, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(visual) : nullptr;
}

int32_t EMB_Embed::Embed_GetUserId() const
{
    SGS_User* user = Embed_GetUser();
    SGS_UserData* data = user ? user->User_GetUserData() : nullptr;
    return data ? data->UserData_GetId() : -1;
}

EMB_Meta* EMB_Embed::Embed_GetMeta() const
{
    return Embed_HasEmbeds() ? m_Embeds.Get()->Embeds_GetMeta() : nullptr;
}

JSN_Json* EMB_Embed::Embed_GetMetaJson() const
{
    return Embed_HasEmbeds() ? m_Embeds.Get()->Embeds_GetMetaJson() : nullptr;
}

void EMB_Embed::Embed_WarnOldMetaStyle(const char* method, const JSN_Json& document) const
{
    RTTI_Class* cls = GetClass();
    // Tested first so that the whole document is written to text only when the warning will be
    // logged.
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls)) return;
    Text line(u"old meta template style no longer supported! ");
    line += document.Json_WriteToString(1);
    cls->Class_Log(RTTI_Class::LOG_WARN, method, MOS_StringTemp(line));
}

float EMB_GetRandomForSeed(uint32_t seed)
{
    // Reseeded before every draw, so the value depends on the seed alone.
    static MAT_RNG_Uniform generator;
    generator.RNG_Uniform_Seed(seed);
    // The factor is 2 to the power -32: a draw of 2147483648 gives 0.5. A draw of 4294967295
    // rounds up as a float and gives exactly 1.0, so the upper end is included.
    return static_cast<float>(generator.RNG_Uniform_Next()) * (1.0f / 4294967296.0f);
}

float EMB_Embed::Embed_GetRandom(float fallback) const
{
    // Settled up front, so an unlinked embed warns once and not again for each id lookup.
    if (!Embed_HasEmbeds()) return fallback;
    if (const int32_t id = Embed_GetObjectId(); id != -1) return EMB_GetRandomForSeed(uint32_t(id));
    // Reached only when there is no item id; -1 alone marks a missing id, so 0 is a valid seed.
    if (const int32_t id = Embed_GetUserId(); id != -1) return EMB_GetRandomForSeed(uint32_t(id));
    return fallback;
}

int32_t EMB_SetVisualTextureSubstitution(SGS_Visual* visual, DRE_Texture* texture)
{
    // Any missing link ends with 0 and nothing changed; while the visual's assets are not valid
    // yet, a caller has to try again later.
    if (!visual || !visual->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0)) return 0;
    const SGA_Visual* asset = visual->Visual_GetCurrentAsset();
    const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
    if (!file || !file->m_SpecialTextures) return 0;
    // The name to replace comes from the visual's own description; with an empty one there is
    // nothing to substitute.
    const MOS_StringT<24, 1> name =
        (*file->m_SpecialTextures)[SGA_VisFile::ST_PICTURE].SpecialTextures_GetSubstitutionName();
    REN_Visual* render = visual->Visual_GetRenderVisual();
    if (name.StringMemory_IsEmpty() || !render) return 0;
    DRE_Substitution* substitution = render->Visual_GetSubstitution(1);
    if (!substitution) return 0;
    if (texture)
        substitution->Substitution_Set(name, texture);
    else
        substitution->Substitution_Remove(name);
    return 1;
}

int32_t EMB_Embed::Embed_SetTextureSubstitution(DRE_Texture* texture) const
{
    return Embed_HasEmbeds() ? EMB_SetVisualTextureSubstitution(Embed_GetVisual(), texture) : 0;
}

int32_t EMB_Embed::Embed_SetSectionText(const MOS_StringTemp& text)
{
    // Comparing first lets a caller redo dependent work only when the answer is 1.
    if (MOS_StringTemp(m_SectionText).StringTemp_IsEqual(text)) return 0;
    m_SectionText = Text(text);
    return 1;
}
