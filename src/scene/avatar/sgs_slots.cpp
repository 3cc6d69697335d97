#include "scene/avatar/sgs_slots.h"

RTTI_DEFINE_CLASS(SGS_Slot, "SGS_Slot", RTTI_Node)
RTTI_DEFINE_CLASS(SGS_Slots, "SGS_Slots", RTTI_Node)

SGS_Slot::SGS_Slot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Slot::~SGS_Slot()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Slots::SGS_Slots(SGS_User* owner) : m_Owner(owner)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Slots::~SGS_Slots()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_Slots::Slots_Build(int32_t)
{
    return 0;
}

SGS_Slot* SGS_Slots::Slots_FindSlot(const MOS_StringTemp&)
{
    return nullptr;
}

int32_t SGS_Slots::Slots_SetSlotVisual(const MOS_StringTemp&, SGS_Slot::SLOT_VISUAL, int32_t, const MOS_StringTemp&,
                                       const PIG_Color::RGBA_F32&)
{
    return 0;
}

int32_t SGS_Slots::Slots_ClearWorn(const MOS_StringTemp&)
{
    return 0;
}

int32_t SGS_Slots::Slots_IsWorn(const MOS_StringTemp&)
{
    return 0;
}

void SGS_Slots::Slots_SetTexture(int32_t, DRE_Texture*) {}

SGS_Visual* SGS_Slots::Slots_FindWornVisualByItemId(int32_t)
{
    return nullptr;
}

int32_t SGS_Slots::Slots_ApplyDressCode()
{
    return 1;
}

int32_t SGS_Slots::Slots_ApplyCoveredSlots()
{
    return 1;
}

// Stand-ins until the slot visuals land.
SGS_Visual* SGS_Slot::Slot_GetVisual(SLOT_VISUAL) const
{
    return nullptr;
}

void SGS_Slot::Slot_SetTexture(int32_t, DRE_Texture*) {}
