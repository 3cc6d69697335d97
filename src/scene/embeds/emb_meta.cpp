/*
 * Gathers the meta texts of a visual and its placed item into a record and rebuilds it only when
 * needed. The fills from a visual or an item first compare the sources with the record, then
 * prepare a full set of texts, overwrite those the sources give and assign the set in one go.
 * Meta_FillFromText sets its single text directly.
 */
#include "scene/embeds/emb_meta.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"

namespace
{
// Null and empty differ: null means the assets are not valid yet, so text 0 is left alone, while
// an empty text means there is no meta and replaces an old text 0.
const UGT_Meta::Text* MetaVisualText(SGS_Visual* visual)
{
    if (!visual || !visual->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0)) return nullptr;
    const SGA_Visual* asset = visual->Visual_GetCurrentAsset();
    const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
    return file && file->m_Meta ? file->m_Meta.get() : &MOS_StringT_GetEmpty();
}

// Seeds all the texts, so that those without a source, such as 1 and 4, survive the assignment
// unless an empty start is asked for.
void MetaPrepare(const UGT_Meta& record, int32_t startEmpty, UGT_Meta::Text (&texts)[UGT_Meta::NUM_OF_TEXTS])
{
    for (int32_t i = 0; i < UGT_Meta::NUM_OF_TEXTS; ++i)
        texts[i] = startEmpty ? UGT_Meta::Text() : record.Meta_GetText(i);
}

void MetaTakeItem(SGS_VisualItem* item, UGT_Meta::Text (&texts)[UGT_Meta::NUM_OF_TEXTS])
{
    if (!item) return;
    texts[EMB_Meta::TEXT_TEMPLATE_META] = item->VisualItem_GetEmbedMeta();
    texts[EMB_Meta::TEXT_META] = item->VisualItem_GetMeta();
}

bool MetaEqual(const UGT_Meta::Text& a, const UGT_Meta::Text& b)
{
    return MOS_StringTemp(a).StringTemp_IsEqual(MOS_StringTemp(b));
}

// Whether the record already holds what the visual's text and the item's texts would give (the
// common case of a pass: nothing to copy).
bool MetaHolds(const UGT_Meta& record, const UGT_Meta::Text* visualText, SGS_VisualItem* item)
{
    if (visualText && !MetaEqual(record.Meta_GetText(EMB_Meta::TEXT_VISUAL), *visualText)) return false;
    return !item ||
           (MetaEqual(record.Meta_GetText(EMB_Meta::TEXT_TEMPLATE_META), item->VisualItem_GetEmbedMeta()) &&
            MetaEqual(record.Meta_GetText(EMB_Meta::TEXT_META), item->VisualItem_GetMeta()));
}

int32_t MetaSet(UGT_Meta& record, const UGT_Meta::Text (&texts)[UGT_Meta::NUM_OF_TEXTS])
{
    // The document is rebuilt only when the assignment reports a change.
    return record.Meta_AssignTexts(texts) ? record.Meta_Update() : 0;
}
} // namespace

EMB_Meta::EMB_Meta(SGS_Visual* visual)
{
    // Virtual calls made during this constructor do not reach a derived class, so an override of
    // Meta_Update does not run for this first fill.
    Meta_FillFromVisual(visual, *this, 0);
}

EMB_Meta::~EMB_Meta()
{
    Meta_Reset();
}

int32_t EMB_Meta::Meta_VisualHasMeta(SGS_Visual* visual)
{
    if (!visual) return 0;
    if (const Text* text = MetaVisualText(visual); text && !text->StringMemory_IsEmpty()) return 1;
    // The item is asked even while the visual's assets are not valid.
    SGS_VisualItem* item = visual->Visual_GetObjectData();
    return item && (!item->VisualItem_GetEmbedMeta().StringMemory_IsEmpty() ||
                    !item->VisualItem_GetMeta().StringMemory_IsEmpty())
               ? 1
               : 0;
}

int32_t EMB_Meta::Meta_FillFromVisual(SGS_Visual* visual, UGT_Meta& record, int32_t startEmpty)
{
    const Text* visualText = visual ? MetaVisualText(visual) : nullptr;
    SGS_VisualItem* item = visual ? visual->Visual_GetObjectData() : nullptr;
    // An empty start skips this shortcut because texts 1 and 4 must be cleared even when the
    // others match. With a null visual, a plain fill ends here with 0, while an empty start clears
    // every text.
    if (!startEmpty && MetaHolds(record, visualText, item)) return 0;
    Text texts[NUM_OF_TEXTS];
    MetaPrepare(record, startEmpty, texts);
    if (visualText) texts[TEXT_VISUAL] = *visualText;
    MetaTakeItem(item, texts);
    return MetaSet(record, texts);
}

int32_t EMB_Meta::Meta_FillFromObjectData(SGS_VisualItem* item, UGT_Meta& record, int32_t startEmpty)
{
    // The null visual text keeps text 0 out of the comparison.
    if (!startEmpty && MetaHolds(record, nullptr, item)) return 0;
    Text texts[NUM_OF_TEXTS];
    MetaPrepare(record, startEmpty, texts);
    MetaTakeItem(item, texts);
    return MetaSet(record, texts);
}

int32_t EMB_Meta::Meta_FillFromText(const Text& templateMeta, UGT_Meta& record, int32_t startEmpty)
{
    return record.Meta_SetText(TEXT_TEMPLATE_META, templateMeta, startEmpty != 0);
}
