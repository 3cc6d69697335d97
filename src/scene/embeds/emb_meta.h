// An object's meta record: the JSON document the embeds read their sections from, merged in index
// order from five texts: 0 the visual description's meta text, 2 the placed item's template meta
// ("metat"), 3 its own meta ("meta"); 1 and 4 keep what they hold. A later text's member wins over
// an earlier one's. Main thread only.
#pragma once

#include "asset/kinds/ugt_user_texture_meta.h"

#include <cstdint>

class SGS_Visual;
class SGS_VisualItem;

class EMB_Meta : public UGT_Meta
{
public:
    EMB_Meta() = default;
    // Filled from the visual (start-empty 0).
    explicit EMB_Meta(SGS_Visual* visual);
    ~EMB_Meta() override;

    // 1 when the visual's description has a meta text while its assets are valid, or its placed
    // item has a meta text.
    static int32_t Meta_VisualHasMeta(SGS_Visual* visual);
    // Texts 0, 2 and 3 from the visual (those it cannot give stay, or are empty with startEmpty 1);
    // 0 when no text changed, else the record's rebuild.
    static int32_t Meta_FillFromVisual(SGS_Visual* visual, UGT_Meta& record, int32_t startEmpty);
    // Texts 2 and 3 from the item alone.
    static int32_t Meta_FillFromObjectData(SGS_VisualItem* item, UGT_Meta& record, int32_t startEmpty);
    // Text 2 from an item template's meta text.
    static int32_t Meta_FillFromText(const Text& templateMeta, UGT_Meta& record, int32_t startEmpty);

    enum : int32_t
    {
        TEXT_VISUAL = 0,
        TEXT_TEMPLATE_META = 2,
        TEXT_META = 3,
    };
};
