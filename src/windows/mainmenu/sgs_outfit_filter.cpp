/*
 * Sorts wearables into seven groups by the slot names found in their slot lists and ties these
 * groups to the options of a gallery filter. One constant table drives all three methods:
 * classifying walks it to find an item's group, offering options counts the items per group, and
 * reading the checked options turns groups back into slot names. The position in the table is the
 * group number, so the table and the GROUP enumeration must keep the same order.
 */
#include "windows/mainmenu/sgs_outfit_filter.h"

#include "presence/sgd_object.h"
#include "ui/observers/aui_gallery_control_observer.h"
#include "ui/usi_node_window.h"

#include <string_view>

namespace
{
// Points into one of the static name arrays below; it owns nothing.
struct OutfitGroup
{
    const char16_t* const* names;
    int32_t count;
};

constexpr const char16_t* kHead[] = {u"ears", u"hat", u"head", u"crown", u"earr", u"earl"};
constexpr const char16_t* kFace[] = {u"glasses", u"nose", u"mouth", u"beard", u"mask"};
constexpr const char16_t* kChest[] = {u"chest", u"jacket"};
constexpr const char16_t* kHands[] = {u"slhr",   u"slhl",   u"hands",   u"thumbr", u"thumbl",
                                      u"indexr", u"indexl", u"middler", u"middlel", u"ringr",
                                      u"ringl",  u"pinkyr", u"pinkyl"};
constexpr const char16_t* kLegs[] = {u"legs"};
constexpr const char16_t* kFeet[] = {u"feet"};
constexpr const char16_t* kAccessories[] = {u"neck",   u"bag",    u"belt",   u"tail",       u"back",
                                            u"wings",  u"arml",   u"armr",   u"wristl",     u"wristr",
                                            u"navel",  u"background", u"pet", u"beltbuckle"};

// Takes the array by reference, so the count is deduced and cannot drift from the names.
template <size_t N> constexpr OutfitGroup Group(const char16_t* const (&names)[N])
{
    return {names, int32_t(N)};
}

constexpr OutfitGroup kGroups[SGS_OutfitFilter::GROUP_COUNT] = {
    Group(kHead), Group(kFace), Group(kChest), Group(kHands), Group(kLegs), Group(kFeet), Group(kAccessories)};

// A plain substring search: "back" is also found in a list that holds just "background".
bool OutfitHolds(std::u16string_view slots, const char16_t* name)
{
    return slots.find(std::u16string_view(name)) != std::u16string_view::npos;
}
} // namespace

// Group order decides, not the order in the list: "legs,hat" gives group 0, since the head names
// are tried first.
int32_t SGS_OutfitFilter::OutfitFilter_Classify(const Text& slotList)
{
    const std::u16string_view slots(slotList.StringMemory_GetText(), size_t(slotList.StringMemory_GetLength()));
    for (int32_t g = 0; g < GROUP_COUNT; ++g)
        for (int32_t k = 0; k < kGroups[g].count; ++k)
            if (OutfitHolds(slots, kGroups[g].names[k])) return g;
    return -1;
}

void SGS_OutfitFilter::OutfitFilter_OfferOptions(AUI_GalleryControlObserver& observer,
                                                 const std::vector<SGD_Object*>& items)
{
    int32_t counts[GROUP_COUNT] = {};
    for (const SGD_Object* item : items)
        if (item)
            if (const int32_t g = OutfitFilter_Classify(item->m_SlotNames); g >= 0) ++counts[g];
    // Group 4 belongs to option 6. With no items the counts stay 0 and the seven options are
    // disabled.
    for (int32_t g = 0; g < GROUP_COUNT; ++g)
        observer.EnableOutfitFilterOption(g + FIRST_GROUP_OPTION, counts[g] > 0 ? 1 : 0);
}

// Replaces the contents of out. With nothing checked it comes back empty.
void SGS_OutfitFilter::OutfitFilter_GetCheckedSlotNames(AUI_GalleryControlObserver& observer,
                                                        std::vector<Text>& out)
{
    out.clear();
    for (int32_t g = 0; g < GROUP_COUNT; ++g)
    {
        if (!observer.GetOutfitFilterOption(g + FIRST_GROUP_OPTION)) continue;
        for (int32_t k = 0; k < kGroups[g].count; ++k) out.emplace_back(kGroups[g].names[k]);
    }
}
