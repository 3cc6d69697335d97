// The avatar's slot list: one slot per slot definition of its avatar asset, each with a base visual
// (the slot's base part) and a worn visual (what the avatar wears there), shown as child visuals of
// the avatar chained to the slot. A slot visual keeps what it shows until its replacement can be
// rendered. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class DRE_Texture;
class SGS_User;
class SGS_Visual;

namespace EVS_Tag
{
struct SlotModified;
} // namespace EVS_Tag

class SGS_Slot : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_Slot)

public:
    enum SLOT_VISUAL : int32_t
    {
        SV_BASE = 0,
        SV_WORN = 1,
    };

    SGS_Slot();
    ~SGS_Slot() override;

    // The slot's base or worn visual; null when it has none.
    SGS_Visual* Slot_GetVisual(SLOT_VISUAL which) const;
    // Sets the special texture (0 face, 1 skin) on both slot visuals.
    void Slot_SetTexture(int32_t specialIndex, DRE_Texture* texture);
};

class SGS_Slots : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_Slots)

public:
    using Text = MOS_StringT<24, 1>;

    explicit SGS_Slots(SGS_User* owner);
    ~SGS_Slots() override;

    // 1, or 0 when the owner has no current asset.
    int32_t Slots_Build(int32_t withEquip);
    int32_t Slots_IsBuilt() const { return m_Built; }
    SGS_Slot* Slots_FindSlot(const MOS_StringTemp& name);
    // 1 when the source (0 base, 1 attachment, 2 equip) names an asset; the item for source 1.
    int32_t Slots_SetSlotVisual(const MOS_StringTemp& slotName, SGS_Slot::SLOT_VISUAL source,
                                int32_t requestOption, const MOS_StringTemp& assetName,
                                const PIG_Color::RGBA_F32& colour);
    int32_t Slots_ClearWorn(const MOS_StringTemp& slotName);
    int32_t Slots_IsWorn(const MOS_StringTemp& slotName);
    void Slots_SetTexture(int32_t specialIndex, DRE_Texture* texture);
    SGS_Visual* Slots_FindWornVisualByItemId(int32_t itemId);
    int32_t Slots_ApplyDressCode();
    int32_t Slots_ApplyCoveredSlots();

    EVS_Event2<Text, SGS_Slot::SLOT_VISUAL, SGS_Slots, EVS_Tag::SlotModified> SlotModified;

private:
    SGS_User* m_Owner = nullptr;
    int32_t m_Built = 0;
};
