// The outfit tab's filter by avatar slot groups: the seven groups of slot names, which options of
// the filter menu are offered for the user's wearables, and the slot names of the checked options.
// Slot lists are searched case-sensitively for a name anywhere in them. Main thread only.
#pragma once

#include "base/mos_string.h"

#include <cstdint>
#include <vector>

class AUI_GalleryControlObserver;
class SGD_Object;

class SGS_OutfitFilter
{
public:
    using Text = MOS_StringT<24, 1>;

    // Groups in their order; the option of group g is g + FIRST_GROUP_OPTION.
    enum GROUP : int32_t
    {
        GROUP_HEAD,
        GROUP_FACE,
        GROUP_CHEST,
        GROUP_HANDS,
        GROUP_LEGS,
        GROUP_FEET,
        GROUP_ACCESSORIES,
        GROUP_COUNT,
    };
    static constexpr int32_t FIRST_GROUP_OPTION = 2;

    // The group of the first slot name, in group order, that the slot list holds; -1 for none.
    static int32_t OutfitFilter_Classify(const Text& slotList);
    // Enables the group options that the items cover and disables the others; all of them when
    // there are no items.
    static void OutfitFilter_OfferOptions(AUI_GalleryControlObserver& observer,
                                          const std::vector<SGD_Object*>& items);
    // The slot names of the checked group options, in option order.
    static void OutfitFilter_GetCheckedSlotNames(AUI_GalleryControlObserver& observer, std::vector<Text>& out);
};
