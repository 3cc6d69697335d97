// An item's two meta texts through its visual's embeds: the input is split at its first NUL into
// the template meta and the own meta of a placed item; its visual's synchronisation pass makes,
// keeps and removes the embeds, then the own meta changes to the template meta (the item's event
// runs the pass again), the embeds are activated, and the item's meta queries answer. The visual
// stands outside the scene (no info label window, whose layout the world does not hold), so its
// embeds are not ticked.
#include "fuzz_scene_world.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"

#include <cstdlib>

namespace
{
struct FuzzEmbedMetaWorld : FuzzSceneWorld
{
    int32_t made = 0;

    // A fresh item with its visual in the scene; the one before is deleted.
    SGS_Visual* Item(const MOS_StringT<24, 1>& templateMeta, const MOS_StringT<24, 1>& meta)
    {
        Clear();
        item = static_cast<SGD_Object*>(factory.Node_Create(u"SGD_Object", u"item", 0));
        auto* data = static_cast<SGD_Visual*>(factory.Node_Create(u"SGD_Visual", u"visual", 0));
        if (!item || !data) std::abort();
        item->m_ObjectId = ++made;
        item->m_Type = MOS_StringTemp(made % 2 ? u"deco" : u"obstacle");
        item->Object_SetTemplateMetaText(templateMeta);
        item->m_Meta = meta;
        item->Node_ChildAttach(data);
        DAB_Node* node = factory.Node_Create(u"SGS_Visual", u"visual", 0);
        if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) std::abort();
        visual = static_cast<SGS_Visual*>(node);
        visual->Visual_SetDataNode(data);
        return visual;
    }
    void Clear()
    {
        if (visual)
        {
            DAB_Node* node = visual;
            factory.Factory_DeleteNode(&node, 0, 1);
            visual = nullptr;
        }
        if (item)
        {
            DAB_Node* node = item;
            factory.Factory_DeleteNode(&node, 0, 1);
            item = nullptr;
        }
        factory.Factory_GarbageCollect();
    }

    SGD_Object* item = nullptr;
    SGS_Visual* visual = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzEmbedMetaWorld* world = new FuzzEmbedMetaWorld();
    std::u16string texts[2];
    FuzzSplitAtNul(data, size, texts);
    const MOS_StringT<24, 1> templateMeta(MOS_StringTemp(texts[0].data(), int32_t(texts[0].size())));
    const MOS_StringT<24, 1> meta(MOS_StringTemp(texts[1].data(), int32_t(texts[1].size())));
    SGS_Visual* visual = world->Item(templateMeta, meta);
    EMB_Embeds* embeds = visual->Visual_GetEmbeds(1);
    if (!embeds) std::abort();
    embeds->Embeds_StartStandard();
    embeds->Embeds_StartStandard();
    world->item->Object_SetMetaText(templateMeta);
    visual->Visual_ActivateEmbeds();
    (void)visual->Visual_HasActiveEmbed();
    MOS_StringT<24, 1> out;
    for (int32_t kind = 0; kind < EMB_KIND_COUNT; ++kind) embeds->Embeds_WriteSection(kind, out);
    (void)EMB_IsNpcObject(world->item);
    (void)EMB_HasEnvSection(world->item);
    (void)EMB_HasUserTexture(world->item);
    int32_t canUpload = 0;
    (void)EMB_GetUserTextureSubmitter(world->item, canUpload, out);
    world->Clear();
    return 0;
}
