/*
 * Keeps an avatar's slots filled with child visuals and swaps each one once its replacement is
 * ready. A request enters at the slot list, which turns a slot name and a source into an asset
 * name and perhaps an item. The slot then picks its base or worn side, and the slot visual creates
 * a scene member and holds it as pending. When that member reports that it can be rendered,
 * pending becomes current and an event climbs back: the slot chains and enables the visual, and
 * the list fires the change on with the slot's name. Handlers of that last event may rebuild the
 * list, so loops that set visuals work with copied names and re-check the size.
 */
#include "scene/avatar/sgs_slots.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "data/dab_factory.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGS_SlotVisual, "SGS_SlotVisual", RTTI_Node)
RTTI_DEFINE_CLASS(SGS_Slot, "SGS_Slot", RTTI_Node)
RTTI_DEFINE_CLASS(SGS_Slots, "SGS_Slots", RTTI_Node)

namespace
{
// The colour for visuals that come from the avatar's own slot table, in Slots_Build and
// Slots_ApplyDressCode. Other callers of Slots_SetSlotVisual bring their own.
const PIG_Color::RGBA_F32 kSlotsWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// The asset name of the item's "visual" child; empty without one.
MOS_StringT<24, 1> SlotsItemVisualName(SGS_VisualItem* item)
{
    DAB_Node* node = item ? item->VisualItem_GetNode() : nullptr;
    auto* visual = node ? dynamic_cast<SGS_VisualData*>(node->Node_GetChild(u"visual", 0)) : nullptr;
    return visual ? visual->VisualData_GetAssetName() : MOS_StringT<24, 1>();
}

// The node stands for the item when records are compared. A null item gives a null node, so "no
// item" compares equal to "no item" without a special case.
DAB_Node* SlotsItemNode(SGS_VisualItem* item)
{
    return item ? item->VisualItem_GetNode() : nullptr;
}

bool SlotsEqual(const MOS_StringT<24, 1>& a, const MOS_StringTemp& b)
{
    return MOS_StringTemp(a).StringTemp_IsEqual(b);
}
} // namespace

// ---- SGS_SlotVisual::Visual ----

void SGS_SlotVisual::Visual::Visual_Set(SGS_Visual* visual, SGS_VisualItem* item, const MOS_StringTemp& assetName)
{
    m_Visual.Reference_Assign(visual);
    m_Item.Reference_Assign(SlotsItemNode(item));
    m_ItemId = item ? item->VisualItem_GetId() : -1;
    m_AssetName = assetName;
    // An empty name falls back to the item's own visual name. SlotVisual_Matches uses the same
    // fallback, so a later call with an empty name still finds this record.
    if (m_AssetName.StringMemory_IsEmpty() && item) m_AssetName = SlotsItemVisualName(item);
}

void SGS_SlotVisual::Visual::Visual_Clear()
{
    if (SGS_Visual* visual = m_Visual.Get())
    {
        // The reference is dropped before the deletion, so the record does not point at the node
        // while the factory takes it away. The local pointer carries it from here.
        m_Visual.Reference_Assign(nullptr);
        DAB_Node* node = visual;
        auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner());
        // A node without owner list or parent, or already marked as garbage, is on its way out by
        // other means and must not be handed to the factory again.
        if (factory && node->Node_GetParent() && !(node->m_Flags & DAB_Node::FLAG_GARBAGE))
            factory->Factory_DeleteNode(&node, 0, 0);
    }
    m_Item.Reference_Assign(nullptr);
    m_AssetName = MOS_StringTemp();
    m_ItemId = -1;
}

// ---- SGS_SlotVisual ----

SGS_SlotVisual::SGS_SlotVisual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_SlotVisual::~SGS_SlotVisual()
{
    // The connections go before the two records, so that no callback can arrive while the records
    // are being released.
    m_Handler.Handler_DisconnectAll();
    m_Pending.reset();
    m_Current.reset();
    SlotVisualModified.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// One counter for all slot visuals of the process. The caller raises it after use, so that
// successive members get different names even for the same asset.
uint32_t& SGS_SlotVisual::SlotVisual_GetNameCounter()
{
    static uint32_t counter = 0;
    return counter;
}

SGS_Visual* SGS_SlotVisual::SlotVisual_GetVisual() const
{
    return m_Current ? m_Current->m_Visual.Get() : nullptr;
}

// Tells whether the wanted visual is already there or on its way. It is not a pure query: on a
// match it also applies the colour, so a change of colour alone needs no new member.
int32_t SGS_SlotVisual::SlotVisual_Matches(const MOS_StringTemp& assetName, const PIG_Color::RGBA_F32& colour,
                                           SGS_VisualItem* item)
{
    // Pending is looked at before current, because it is what the slot will show next. A record
    // whose visual is gone counts as no record.
    Visual* record = m_Pending && m_Pending->m_Visual.Get()   ? m_Pending.get()
                     : m_Current && m_Current->m_Visual.Get() ? m_Current.get()
                                                              : nullptr;
    if (!record || record->m_Item.Get() != SlotsItemNode(item)) return 0;
    if (!item)
    {
        if (!SlotsEqual(record->m_AssetName, assetName)) return 0;
    }
    else
    {
        // The same node is not enough: the id must agree too, since the record keeps the id that
        // the item had when it was set.
        if (record->m_ItemId != item->VisualItem_GetId()) return 0;
        // Without a given name the item's present visual name is compared with the recorded one,
        // so an item whose visual child has changed since then no longer matches.
        const bool named = assetName.m_Length > 0 ? SlotsEqual(record->m_AssetName, assetName)
                                                  : SlotsEqual(record->m_AssetName, SlotsItemVisualName(item));
        if (!named) return 0;
    }
    record->m_Visual->Member_SetColor(colour, 0);
    return 1;
}

int32_t SGS_SlotVisual::SlotVisual_Set(const MOS_StringTemp& assetName, int32_t requestOption, uint32_t requestFlags,
                                       const PIG_Color::RGBA_F32& colour, int32_t marked, int32_t position,
                                       SGS_VisualItem* item, SGS_Visual* owner)
{
    (void)position;
    // Returns 0 when nothing had to be done as well as on failure; 1 means that a new request is
    // under way.
    if (SlotVisual_Matches(assetName, colour, item)) return 0;
    // An older pending record is replaced here, while m_Current is left alone and stays in place
    // if any step below fails.
    m_Pending = std::make_unique<Visual>();
    MOS_StringT<24, 1> name(assetName);
    // With the counter at 5 the asset "hat" gives the member name "hat(5)". Without the number,
    // Scene_FindMember could return the member that the slot is showing right now, and it would be
    // reset below.
    name += u"(";
    name += MOS_StringT<24, 1>(SlotVisual_GetNameCounter()++);
    name += u")";
    SGS_Scene* scene = owner ? owner->Member_GetScene() : nullptr;
    SGS_Member* member = scene ? scene->Scene_FindMember(SGS_Visual::GetStaticClass()->Class_GetName(), name, owner)
                               : nullptr;
    if (!member && scene) member = scene->Scene_CreateMember(SGS_Visual::GetStaticClass()->Class_GetName(), name, owner);
    // A member of another class counts as no visual, and the attempt ends a few lines further
    // down.
    SGS_Visual* visual = RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()) ? static_cast<SGS_Visual*>(member) : nullptr;
    m_Pending->Visual_Set(visual, item, assetName);
    if (!visual)
    {
        m_Pending.reset();
        return 0;
    }
    visual->Visual_Reset(SGS_Visual::VK_ATTACHMENT, marked);
    DAB_Node* itemNode = SlotsItemNode(item);
    visual->Visual_SetDataNode(itemNode ? itemNode->Node_GetChild(u"visual", 0) : nullptr);
    visual->Member_SetColor(colour, 0);
    // Placed where the owner stands, so that it can become renderable before its chain places it.
    if (owner) visual->Body_SetCoordinateSystem(owner->Body_GetWorld(), 0);
    // The visual starts without VF_ENABLED. SGS_Slot sets the flag once the visual has become
    // current and is chained to its slot.
    visual->Visual_SetFlags(visual->Visual_GetFlags() & ~uint32_t(SGS_Visual::VF_ENABLED));
    visual->Member_Show(0.0f, 0.0f);
    if (!visual->Visual_RequestAsset(assetName, requestFlags, requestOption, 0))
    {
        m_Pending.reset();
        return 0;
    }
    // Connected after the request has been accepted, so a refused request leaves no connection
    // behind.
    EVS_Connect(visual->VisualCanBeRendered, visual, this, m_Handler,
                &SGS_SlotVisual::OnVisualCanBeRenderedImplementation);
    return 1;
}

// The swap. Each sender is heard once: its connection is cut first, whether or not its visual is
// still wanted.
void SGS_SlotVisual::OnVisualCanBeRenderedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event->Event_GetSender();
    m_Handler.Handler_DisconnectFromSender(sender);
    // A visual that a later SlotVisual_Set has replaced may still report. If "hat(5)" gave way to
    // "hat(6)", the event of the former ends here and pending stays as it is.
    if (!m_Pending || m_Pending->m_Visual.Get() != sender) return;
    // The move releases the old current record in the same step, and the event follows afterwards,
    // so listeners already find the new visual in place.
    m_Current = std::move(m_Pending);
    SlotVisualModified.Event_Fire();
}

// Drops both records and fires once, after they are gone, so listeners see an empty slot visual.
// An already empty one returns 0 and fires nothing.
int32_t SGS_SlotVisual::SlotVisual_Clear()
{
    if (!m_Pending && !m_Current) return 0;
    m_Pending.reset();
    m_Current.reset();
    m_Handler.Handler_DisconnectAll();
    SlotVisualModified.Event_Fire();
    return 1;
}

// A current visual alone decides the answer, by whether it is drawn, even while a replacement is
// pending. Pending without current is unsettled, and a slot visual with neither is settled.
int32_t SGS_SlotVisual::SlotVisual_IsSettled() const
{
    if (SGS_Visual* visual = m_Current ? m_Current->m_Visual.Get() : nullptr) return visual->Member_IsDrawn() ? 1 : 0;
    if (m_Pending && m_Pending->m_Visual.Get()) return 0;
    return 1;
}

void SGS_SlotVisual::SlotVisual_SetTexture(int32_t specialIndex, DRE_Texture* texture)
{
    // The index goes straight into the file's array of special textures below, so the range is
    // checked here.
    if (specialIndex < 0 || specialIndex >= SGA_VisFile::ST_NUMOF) return;
    // Both records get the texture, so that a replacement already carries it when it takes over. A
    // record whose asset or render visual is not there yet is passed over.
    for (Visual* record : {m_Pending.get(), m_Current.get()})
    {
        SGS_Visual* visual = record ? record->m_Visual.Get() : nullptr;
        SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
        if (!asset) continue;
        const SGA_VisFile* file = asset->Visual_GetVisFile();
        if (!file->m_SpecialTextures) continue;
        // The asset's file names the texture that may be replaced at this index; the render
        // visual's substitution list then maps that name to the given texture.
        const MOS_StringT<24, 1> target =
            (*file->m_SpecialTextures)[size_t(specialIndex)].SpecialTextures_GetSubstitutionName();
        REN_Visual* render = visual->Visual_GetRenderVisual();
        if (target.StringMemory_IsEmpty() || !render) continue;
        if (DRE_Substitution* list = render->Visual_GetSubstitution(1)) list->Substitution_Set(target, texture);
    }
}

// ---- SGS_Slot ----

SGS_Slot::SGS_Slot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Slot::~SGS_Slot()
{
    m_Handler.Handler_DisconnectAll();
    SlotModified.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Prepares a fresh slot from its definition. A null definition leaves it without name and
// connections; Slots_Build still stores such a slot, so that list index and table position stay
// equal.
int32_t SGS_Slot::Slot_Init(const SGA_Slots::Slot* definition, int32_t position)
{
    if (!definition) return 0;
    m_Name = definition->m_Type;
    // The position lives in the low bits of m_Flags under the SF_POSITION mask. This assignment
    // also wipes all other flags, so SF_MARKED has to be added afterwards.
    m_Flags = uint32_t(position) & SF_POSITION;
    if (definition->m_Flags & SGA_Slots::FLAG_VISIBLE) m_Flags |= SF_MARKED;
    // Both slot visuals report to the same handler, which tells them apart by the sender's
    // address.
    for (SGS_SlotVisual& visual : m_Visuals)
        EVS_Connect(visual.SlotVisualModified, &visual, this, m_Handler, &SGS_Slot::OnSlotVisualModifiedImplementation);
    return 1;
}

int32_t SGS_Slot::Slot_IsSettled() const
{
    return m_Visuals[0].SlotVisual_IsSettled() && m_Visuals[1].SlotVisual_IsSettled() ? 1 : 0;
}

int32_t SGS_Slot::Slot_IsEmpty(SLOT_VISUAL which) const
{
    return Slot_GetSlotVisual(which).SlotVisual_IsEmpty();
}

int32_t SGS_Slot::Slot_SetVisual(SLOT_VISUAL which, const MOS_StringTemp& assetName, int32_t requestOption,
                                 const PIG_Color::RGBA_F32& colour, SGS_VisualItem* item, SGS_Visual* owner)
{
    const uint32_t flags = which == SV_BASE ? 0x10u : 0u;
    return Slot_GetSlotVisual(which).SlotVisual_Set(assetName, requestOption, flags, colour,
                                                    (m_Flags & SF_MARKED) ? 1 : 0, Slot_GetPosition(), item, owner);
}

int32_t SGS_Slot::Slot_Clear(SLOT_VISUAL which)
{
    return Slot_GetSlotVisual(which).SlotVisual_Clear();
}

void SGS_Slot::Slot_SetTexture(int32_t specialIndex, DRE_Texture* texture)
{
    for (SGS_SlotVisual& visual : m_Visuals) visual.SlotVisual_SetTexture(specialIndex, texture);
}

// Finishes what SlotVisual_Set began. After a clear there is no visual left, and the event is
// simply passed on.
void SGS_Slot::OnSlotVisualModifiedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event->Event_GetSender();
    const SLOT_VISUAL which = sender == &m_Visuals[1] ? SV_WORN : SV_BASE;
    if (SGS_Visual* visual = Slot_GetVisual(which))
    {
        DAB_Node* parent = visual->Node_GetParent();
        // Chaining comes before enabling, so that the visual hangs at its slot position by the
        // time it is enabled. Until then it has just the place copied from the owner.
        if (RTTI_IsKindOf(parent, SGS_Visual::GetStaticClass()))
            visual->Visual_GetGraph()->VisualGraph_ChainTo(static_cast<SGS_Visual*>(parent)->Visual_GetGraph(),
                                                          Slot_GetPosition());
        visual->Visual_SetFlags(visual->Visual_GetFlags() | SGS_Visual::VF_ENABLED);
    }
    SlotModified.Event_Fire(which);
}

// ---- SGS_Slots ----

SGS_Slots::SGS_Slots(SGS_User* owner) : m_Owner(owner)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Slots::~SGS_Slots()
{
    // The list stops listening before it destroys the slots, so nothing they might fire on the way
    // out comes back here.
    m_Handler.Handler_DisconnectAll();
    Slots_Destroy();
    SlotModified.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Slots::Slots_Destroy()
{
    // Destroyed back to front, so that no slot outlives a later one's handler.
    while (!m_Slots.empty()) m_Slots.pop_back();
    // -1 means "no list". It differs from any real count, so a running fill loop in Slots_Build
    // also notices that the list was destroyed.
    m_Count = -1;
}

// Works in two passes: first all slots are created and connected, then they are filled by name,
// which needs the list to be searchable. Returns 1 even when the second pass stops early.
int32_t SGS_Slots::Slots_Build(int32_t withEquip)
{
    SGA_Visual* asset = m_Owner ? m_Owner->Visual_GetCurrentAsset() : nullptr;
    // Checked before the old list is destroyed, so without a current asset the existing slots stay
    // as they are.
    if (!asset) return 0;
    Slots_Destroy();
    const SGA_Slots* table = asset->Visual_GetSlots();
    const int32_t count = table->Slots_GetCount();
    m_Slots.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        auto slot = std::make_unique<SGS_Slot>();
        // The same index is used for the table and for m_Slots. Slots_GetDefinition and
        // Slots_ApplyDressCode rely on it to get from a slot back to its definition.
        slot->Slot_Init(table->Slots_GetSlot(i), i);
        EVS_Connect(slot->SlotModified, slot.get(), this, m_Handler, &SGS_Slots::OnSlotModifiedImplementation);
        m_Slots.push_back(std::move(slot));
    }
    m_Count = count;
    for (int32_t i = 0; i < count; ++i)
    {
        // A handler of a slot change may rebuild the list: take the name first.
        const Text name = m_Slots[size_t(i)]->Slot_GetName();
        Slots_SetSlotVisual(name, SOURCE_BASE, 4, MOS_StringTemp(), kSlotsWhite);
        if (withEquip) Slots_SetSlotVisual(name, SOURCE_EQUIP, 3, MOS_StringTemp(), kSlotsWhite);
        // Guards the next index. If a handler rebuilt 12 slots as 9, going on to index 9 would
        // read past the end; the nested build has filled its own slots already.
        if (m_Count != count) break;
    }
    return 1;
}

SGS_Slot* SGS_Slots::Slots_GetSlot(int32_t position) const
{
    return position >= 0 && position < int32_t(m_Slots.size()) ? m_Slots[size_t(position)].get() : nullptr;
}

// A linear search in table order; with duplicate names the first slot wins.
SGS_Slot* SGS_Slots::Slots_FindSlot(const MOS_StringTemp& name) const
{
    for (const auto& slot : m_Slots)
        if (SlotsEqual(slot->Slot_GetName(), name)) return slot.get();
    return nullptr;
}

const SGA_Slots::Slot* SGS_Slots::Slots_GetDefinition(const MOS_StringTemp& slotName) const
{
    SGS_Slot* slot = Slots_FindSlot(slotName);
    SGA_Visual* asset = m_Owner ? m_Owner->Visual_GetCurrentAsset() : nullptr;
    return slot && asset ? asset->Visual_GetSlots()->Slots_GetSlot(slot->Slot_GetPosition()) : nullptr;
}

int32_t SGS_Slots::Slots_GetSlotAsset(const MOS_StringTemp& slotName, int32_t source, Text& assetName,
                                      SGS_VisualItem** item) const
{
    // Both outputs are emptied first, so an early return leaves no stale values with the caller.
    assetName = MOS_StringTemp();
    if (item) *item = nullptr;
    if (m_Slots.empty()) return 0;
    switch (source)
    {
    case SOURCE_BASE:
    case SOURCE_EQUIP:
        if (const SGA_Slots::Slot* definition = Slots_GetDefinition(slotName))
            assetName = source == SOURCE_BASE ? definition->m_Asset : definition->m_Equip;
        break;
    case SOURCE_ATTACHMENT:
    {
        SGS_VisualData* data = m_Owner ? m_Owner->User_GetVisualData() : nullptr;
        SGS_VisualItem* worn = data ? data->VisualData_GetSlotAttachment(slotName) : nullptr;
        if (!worn) return 0;
        assetName = SlotsItemVisualName(worn);
        // A worn item without a visual name is still handed out here, although the result is then
        // 0.
        if (item) *item = worn;
        break;
    }
    default:
        return 0;
    }
    return assetName.StringMemory_IsEmpty() ? 0 : 1;
}

namespace
{
// The slot of the name when there is an asset for it: name when set, else the slot's asset of the
// source (and item, for an attachment).
SGS_Slot* SlotWithAsset(const SGS_Slots& slots, const MOS_StringTemp& slotName, int32_t source,
                        SGS_Slots::Text& name, SGS_VisualItem*& item)
{
    SGS_Slot* slot = slots.Slots_FindSlot(slotName);
    if (!slot) return nullptr;
    // A name given by the caller skips the lookup. The item then stays null even for
    // SOURCE_ATTACHMENT, and the visual is later matched by its name alone.
    if (name.StringMemory_IsEmpty() && !slots.Slots_GetSlotAsset(slotName, source, name, &item))
        return nullptr;
    return name.StringMemory_IsEmpty() ? nullptr : slot;
}
} // namespace

// Asks the same question as Slots_SetSlotVisual without requesting anything. It answers 0 for a
// missing slot or asset too, and recolours the visual when it already matches.
int32_t SGS_Slots::Slots_NeedsChange(const MOS_StringTemp& slotName, int32_t source, const MOS_StringTemp& assetName,
                                     const PIG_Color::RGBA_F32& colour)
{
    Text name(assetName);
    SGS_VisualItem* item = nullptr;
    SGS_Slot* slot = SlotWithAsset(*this, slotName, source, name, item);
    if (!slot) return 0;
    // Attachment and equip share the worn visual, so setting one replaces the other. Only the base
    // source goes to the base visual.
    SGS_SlotVisual& visual = slot->Slot_GetSlotVisual(source == SOURCE_BASE ? SGS_Slot::SV_BASE : SGS_Slot::SV_WORN);
    return visual.SlotVisual_Matches(name, colour, item) ? 0 : 1;
}

int32_t SGS_Slots::Slots_SetSlotVisual(const MOS_StringTemp& slotName, int32_t source, int32_t requestOption,
                                       const MOS_StringTemp& assetName, const PIG_Color::RGBA_F32& colour)
{
    Text name(assetName);
    SGS_VisualItem* item = nullptr;
    SGS_Slot* slot = SlotWithAsset(*this, slotName, source, name, item);
    if (!slot) return 0;
    // The user's own avatar uses option 4 whatever the caller passed in.
    const int32_t option = (m_Owner && (m_Owner->Visual_GetFlags() & SGS_Visual::VF_OWN)) ? 4 : requestOption;
    return slot->Slot_SetVisual(source == SOURCE_BASE ? SGS_Slot::SV_BASE : SGS_Slot::SV_WORN, name, option, colour,
                                item, m_Owner);
}

// The result says that the slot exists, not that something was worn in it.
int32_t SGS_Slots::Slots_ClearWorn(const MOS_StringTemp& slotName)
{
    SGS_Slot* slot = Slots_FindSlot(slotName);
    if (!slot) return 0;
    slot->Slot_Clear(SGS_Slot::SV_WORN);
    return 1;
}

int32_t SGS_Slots::Slots_IsWorn(const MOS_StringTemp& slotName) const
{
    SGS_Slot* slot = Slots_FindSlot(slotName);
    return slot && !slot->Slot_IsEmpty(SGS_Slot::SV_WORN) ? 1 : 0;
}

int32_t SGS_Slots::Slots_IsSettled() const
{
    for (const auto& slot : m_Slots)
        if (!slot->Slot_IsSettled()) return 0;
    return 1;
}

void SGS_Slots::Slots_SetTexture(int32_t specialIndex, DRE_Texture* texture)
{
    for (const auto& slot : m_Slots) slot->Slot_SetTexture(specialIndex, texture);
}

SGS_Visual* SGS_Slots::Slots_FindWornVisualByItemId(int32_t itemId) const
{
    // Records without an item carry the id -1, so a negative id stands for "no item" and must not
    // find anything.
    if (itemId < 0) return nullptr;
    for (const auto& slot : m_Slots)
    {
        SGS_Visual* visual = slot->Slot_GetVisual(SGS_Slot::SV_WORN);
        SGS_VisualItem* item = visual ? visual->Visual_GetObjectData() : nullptr;
        if (item && item->VisualItem_GetId() == itemId) return visual;
    }
    return nullptr;
}

// Puts the equip assets on while the dress code is active and takes them off when it is not.
// Returns 0 without a current asset, so that User_Simulate tries again on a later tick.
int32_t SGS_Slots::Slots_ApplyDressCode()
{
    SGA_Visual* asset = m_Owner ? m_Owner->Visual_GetCurrentAsset() : nullptr;
    if (!asset) return 0;
    const int32_t active = m_Owner->Visual_IsDressCodeActive();
    SGS_VisualData* data = m_Owner->User_GetVisualData();
    const SGA_Slots* table = asset->Visual_GetSlots();
    // Slot changes may rebuild the list: walk it by position and re-check the count.
    for (int32_t i = 0; i < int32_t(m_Slots.size()); ++i)
    {
        const Text name = m_Slots[size_t(i)]->Slot_GetName();
        // What the user wears as an attachment goes before the dress code: such a slot is neither
        // dressed nor cleared.
        if (data && !SlotsItemVisualName(data->VisualData_GetSlotAttachment(name)).StringMemory_IsEmpty()) continue;
        const SGA_Slots::Slot* definition = table->Slots_GetSlot(i);
        if (!definition || definition->m_Equip.StringMemory_IsEmpty()) continue;
        if (active)
            Slots_SetSlotVisual(name, SOURCE_EQUIP, 3, MOS_StringTemp(), kSlotsWhite);
        else
            Slots_ClearWorn(name);
    }
    return 1;
}

// Works in three passes: clear the flags, collect them from all worn visuals, then show or hide. A
// slot may be covered by one that comes later in the list, so nothing can be decided in a single
// pass.
int32_t SGS_Slots::Slots_ApplyCoveredSlots()
{
    if (m_Slots.empty()) return 1;
    int32_t result = 1;
    for (const auto& slot : m_Slots) slot->Slot_SetFlags(slot->Slot_GetFlags() & ~uint32_t(SGS_Slot::SF_COVERED));
    for (const auto& slot : m_Slots)
    {
        SGS_Visual* worn = slot->Slot_GetVisual(SGS_Slot::SV_WORN);
        if (!worn) continue;
        if (!worn->Member_IsDrawn())
        {
            // A worn visual that is not drawn yet covers nothing, so the slot below stays visible
            // meanwhile. The 0 makes the caller repeat the whole work on a later tick.
            result = 0;
            continue;
        }
        SGA_Visual* asset = worn->Visual_GetCurrentAsset();
        const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
        if (!file || !file->m_CoveredSlots) continue;
        for (const Text& name : *file->m_CoveredSlots)
            if (SGS_Slot* covered = Slots_FindSlot(name))
                covered->Slot_SetFlags(covered->Slot_GetFlags() | SGS_Slot::SF_COVERED);
    }
    for (const auto& slot : m_Slots)
    {
        // In the "hair" slot the worn visual is hidden, in other slots the base part. A drawn hat
        // that lists "hair" hides the hair being worn; one that lists another slot hides that
        // slot's base.
        const bool hair = SlotsEqual(slot->Slot_GetName(), MOS_StringTemp(u"hair"));
        SGS_Visual* visual = slot->Slot_GetVisual(hair ? SGS_Slot::SV_WORN : SGS_Slot::SV_BASE);
        if (!visual) continue;
        // Both directions are applied on each run, so a part comes back once the piece that
        // covered it is gone.
        if (slot->Slot_GetFlags() & SGS_Slot::SF_COVERED)
            visual->Member_Hide(0.0f, 0.0f);
        else
            visual->Member_Show(0.0f, 0.0f);
    }
    return result;
}

void SGS_Slots::OnSlotModifiedImplementation(const EVS_RecordT<SGS_Slot::SLOT_VISUAL>& record)
{
    auto* slot = static_cast<SGS_Slot*>(record.m_Event->Event_GetSender());
    // The name is copied because a handler of the event may rebuild the list and destroy this slot
    // while the event is still being delivered.
    const Text name = slot->Slot_GetName();
    SlotModified.Event_Fire(name, record.Arg<0>());
}

