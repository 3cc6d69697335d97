// The avatar's slot list: one slot per slot definition of its avatar asset, each with a base visual
// (the slot's base part) and a worn visual (what the avatar wears there), shown as child visuals of
// the avatar chained to the slot. A slot visual keeps what it shows until its replacement can be
// rendered. Main thread only.
#pragma once

#include "asset/kinds/sga_slots.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class DAB_Node;
class DRE_Texture;
class SGS_User;
class SGS_Visual;
class SGS_VisualItem;

namespace EVS_Tag
{
struct SlotModified;
struct SlotVisualModified;
} // namespace EVS_Tag

// One of a slot's two visuals: what it shows (current) and what is loading to replace it (pending).
class SGS_SlotVisual : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_SlotVisual)

public:
    using Text = MOS_StringT<24, 1>;

    // What a slot visual shows or loads: the child visual of the asset and the worn item, if any.
    class Visual
    {
    public:
        Visual() = default;
        Visual(const Visual&) = delete;
        Visual& operator=(const Visual&) = delete;
        virtual ~Visual() { Visual_Clear(); }

        // The name is the asset name or, when empty, the item's visual name.
        void Visual_Set(SGS_Visual* visual, SGS_VisualItem* item, const MOS_StringTemp& assetName);
        // Deletes the child visual's member while it is still in the data tree and forgets everything.
        void Visual_Clear();

        Text m_AssetName;
        RTTI_Reference<SGS_Visual> m_Visual;
        RTTI_Reference<DAB_Node> m_Item;
        int32_t m_ItemId = -1;
    };

    SGS_SlotVisual();
    ~SGS_SlotVisual() override;

    // 1 when a new visual was requested; 0 when it already shows or loads that, or the request failed.
    int32_t SlotVisual_Set(const MOS_StringTemp& assetName, int32_t requestOption, uint32_t requestFlags,
                           const PIG_Color::RGBA_F32& colour, int32_t marked, int32_t position,
                           SGS_VisualItem* item, SGS_Visual* owner);
    // 1 when it already shows or loads exactly that; the colour is applied then.
    int32_t SlotVisual_Matches(const MOS_StringTemp& assetName, const PIG_Color::RGBA_F32& colour,
                               SGS_VisualItem* item);
    // 1 when there was something to clear.
    int32_t SlotVisual_Clear();
    int32_t SlotVisual_IsSettled() const;
    // Substitutes the texture for the target of the special texture in the pending and current visual.
    void SlotVisual_SetTexture(int32_t specialIndex, DRE_Texture* texture);
    const Visual* SlotVisual_GetPending() const { return m_Pending.get(); }
    const Visual* SlotVisual_GetCurrent() const { return m_Current.get(); }
    // The current record's visual; null when nothing is shown.
    SGS_Visual* SlotVisual_GetVisual() const;
    int32_t SlotVisual_IsEmpty() const { return !m_Pending && !m_Current; }

    void OnVisualCanBeRenderedImplementation(const EVS_RecordT<>& record);

    EVS_Event0<SGS_SlotVisual, EVS_Tag::SlotVisualModified> SlotVisualModified;

    // The process-wide counter of the member names, raised for every new record.
    static uint32_t& SlotVisual_GetNameCounter();

private:
    EVS_HandlerTemplate<SGS_SlotVisual> m_Handler;
    std::unique_ptr<Visual> m_Pending;
    std::unique_ptr<Visual> m_Current;
};

class SGS_Slot : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_Slot)

public:
    using Text = MOS_StringT<24, 1>;

    enum SLOT_VISUAL : int32_t
    {
        SV_BASE = 0,
        SV_WORN = 1,
    };

    enum : uint32_t
    {
        SF_POSITION = 0xFF,
        SF_COVERED = 0x100,
        SF_MARKED = 0x200,
    };

    SGS_Slot();
    ~SGS_Slot() override;

    // 0 without definition, else 1.
    int32_t Slot_Init(const SGA_Slots::Slot* definition, int32_t position);
    int32_t Slot_IsSettled() const;
    int32_t Slot_IsEmpty(SLOT_VISUAL which) const;
    int32_t Slot_SetVisual(SLOT_VISUAL which, const MOS_StringTemp& assetName, int32_t requestOption,
                           const PIG_Color::RGBA_F32& colour, SGS_VisualItem* item, SGS_Visual* owner);
    int32_t Slot_Clear(SLOT_VISUAL which);
    void Slot_SetTexture(int32_t specialIndex, DRE_Texture* texture);

    const Text& Slot_GetName() const { return m_Name; }
    uint32_t Slot_GetFlags() const { return m_Flags; }
    void Slot_SetFlags(uint32_t flags) { m_Flags = flags; }
    int32_t Slot_GetPosition() const { return int32_t(m_Flags & SF_POSITION); }
    SGS_SlotVisual& Slot_GetSlotVisual(SLOT_VISUAL which) { return m_Visuals[which == SV_WORN ? 1 : 0]; }
    const SGS_SlotVisual& Slot_GetSlotVisual(SLOT_VISUAL which) const { return m_Visuals[which == SV_WORN ? 1 : 0]; }
    // The visual shown by that slot visual (its current record); null when none.
    SGS_Visual* Slot_GetVisual(SLOT_VISUAL which) const { return Slot_GetSlotVisual(which).SlotVisual_GetVisual(); }

    void OnSlotVisualModifiedImplementation(const EVS_RecordT<>& record);

    EVS_Event1<SLOT_VISUAL, SGS_Slot, EVS_Tag::SlotModified> SlotModified;

private:
    EVS_HandlerTemplate<SGS_Slot> m_Handler;
    uint32_t m_Flags = 0;
    Text m_Name;
    SGS_SlotVisual m_Visuals[2];
};

class SGS_Slots : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_Slots)

public:
    using Text = MOS_StringT<24, 1>;

    // Sources of a slot's asset name.
    enum : int32_t
    {
        SOURCE_BASE = 0,
        SOURCE_ATTACHMENT = 1,
        SOURCE_EQUIP = 2,
    };

    explicit SGS_Slots(SGS_User* owner);
    ~SGS_Slots() override;

    // 1, or 0 when the owner has no current asset.
    int32_t Slots_Build(int32_t withEquip);
    int32_t Slots_IsBuilt() const { return m_Count >= 0 ? 1 : 0; }
    // -1 while not built.
    int32_t Slots_GetCount() const { return m_Count; }
    SGS_Slot* Slots_GetSlot(int32_t position) const;
    // The first slot of exactly that name; null when none.
    SGS_Slot* Slots_FindSlot(const MOS_StringTemp& name) const;
    // 1 when the source (0 base, 1 attachment, 2 equip) names an asset; the item for source 1.
    int32_t Slots_GetSlotAsset(const MOS_StringTemp& slotName, int32_t source, Text& assetName,
                               SGS_VisualItem** item) const;
    int32_t Slots_NeedsChange(const MOS_StringTemp& slotName, int32_t source, const MOS_StringTemp& assetName,
                              const PIG_Color::RGBA_F32& colour);
    // 1 when a new visual was requested.
    int32_t Slots_SetSlotVisual(const MOS_StringTemp& slotName, int32_t source, int32_t requestOption,
                                const MOS_StringTemp& assetName, const PIG_Color::RGBA_F32& colour);
    int32_t Slots_ClearWorn(const MOS_StringTemp& slotName);
    int32_t Slots_IsWorn(const MOS_StringTemp& slotName) const;
    // 1 when every slot is settled.
    int32_t Slots_IsSettled() const;
    void Slots_SetTexture(int32_t specialIndex, DRE_Texture* texture);
    SGS_Visual* Slots_FindWornVisualByItemId(int32_t itemId) const;
    int32_t Slots_ApplyDressCode();
    int32_t Slots_ApplyCoveredSlots();

    void OnSlotModifiedImplementation(const EVS_RecordT<SGS_Slot::SLOT_VISUAL>& record);

    EVS_Event2<Text, SGS_Slot::SLOT_VISUAL, SGS_Slots, EVS_Tag::SlotModified> SlotModified;

private:
    void Slots_Destroy();
    const SGA_Slots::Slot* Slots_GetDefinition(const MOS_StringTemp& slotName) const;

    EVS_HandlerTemplate<SGS_Slots> m_Handler;
    SGS_User* m_Owner = nullptr;
    std::vector<std::unique_ptr<SGS_Slot>> m_Slots;
    int32_t m_Count = -1;
};
