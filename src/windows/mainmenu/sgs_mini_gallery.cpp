// The strip: start, type switching, the six lists with their pinned entries first, smiley packs
// and animation states.
#include "windows/mainmenu/sgs_mini_gallery.h"

#include "asset/kinds/sga_smiley.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

RTTI_DEFINE_CLASS(SGS_MiniGallery, "SGS_MiniGallery", SGS_Logic)

namespace
{
using MiniText = SGS_MiniGallery::Text;

MiniText MiniNumber(int64_t value)
{
    return MiniText(std::to_string(value).c_str());
}

MiniText MiniAction(const char16_t* prefix, int32_t id)
{
    MiniText text(prefix);
    text += MiniNumber(id);
    return text;
}

SGP_PresenceController* MiniPresence()
{
    return SGP_PresenceController::GetInstance();
}

SGA_AssetController* MiniAssets()
{
    return SGA_GetAssetServices().assetController;
}

int32_t MiniCurrentAvatarTemplate()
{
    SGP_PresenceController* presence = MiniPresence();
    return presence ? presence->Presence_GetCurrentAvatarTemplateId() : -1;
}

// Made for an avatar template other than the one the own avatar wears.
bool MiniForOtherAvatar(int32_t avatarTemplateId)
{
    return avatarTemplateId > 0 && avatarTemplateId != MiniCurrentAvatarTemplate();
}

void MiniLog(int32_t level, const char* method, const MOS_StringTemp& text)
{
    SGS_MiniGallery::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

// The entries of the sticky list that still exist (found by lookup), then the others in their
// order, each once; vanished sticky entries leave the in-memory list.
template <class T, class Lookup, class IdOf>
void MiniStickyPrefix(SGS_MiniGallery::StickyList& sticky, const std::vector<T*>& all, Lookup lookup,
                      IdOf idOf, std::vector<T*>& out)
{
    out.clear();
    out.reserve(all.size() + sticky.size());
    size_t kept = 0;
    for (size_t i = 0; i < sticky.size(); ++i)
        if (T* found = lookup(sticky[i]))
        {
            out.push_back(found);
            if (kept != i) sticky[kept] = std::move(sticky[i]);
            ++kept;
        }
    sticky.resize(kept);
    std::unordered_set<int32_t> taken;
    for (const T* entry : out) taken.insert(idOf(*entry));
    for (T* entry : all)
        if (!taken.count(idOf(*entry))) out.push_back(entry);
}
} // namespace

SGS_MiniGallery::SGS_MiniGallery()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_MiniGallery::~SGS_MiniGallery()
{
    for (EVS_HandlerTemplate<SGS_MiniGallery>& handler : m_Handlers) handler.Handler_DisconnectAll();
    PairAnimSelected.Event_DisconnectAll();
    SmileySelected.Event_DisconnectAll();
    TypeChanged.Event_DisconnectAll();
    m_Slots.clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_MiniGallery::Item* SGS_MiniGallery::MiniGallery_GetSlot(int32_t index) const
{
    return index >= 0 && index < int32_t(m_Slots.size()) ? m_Slots[size_t(index)].get() : nullptr;
}

DAB_Node* SGS_MiniGallery::MiniGallery_GetUserStickyNode() const
{
    return m_UserStickyNode.Get();
}

float SGS_MiniGallery::MiniGallery_Now() const
{
    return Member_GetSceneTime();
}

USI_Node* SGS_MiniGallery::MiniGallery_FindNode(const char16_t* name) const
{
    USI_Node_Window* window = m_Window.Get();
    return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
}

USI_Node_ListBox* SGS_MiniGallery::MiniGallery_FindListBox() const
{
    return USI_Node_ListBox::DynamicCast(MiniGallery_FindNode(u"MiniGalleryListBox"));
}

void SGS_MiniGallery::MiniGallery_SetWindowSwitch(const char16_t* name, int32_t index)
{
    if (auto* node = USI_Node_Switch::DynamicCast(MiniGallery_FindNode(name))) node->SetActiveChild(index);
}

// ---- start and type ----

void SGS_MiniGallery::MiniGallery_Start(USI_Node* window)
{
    if (!window) return;
    USI_Node_Window* node = USI_Node_Window::DynamicCast(window);
    if (!node) return;
    m_Window = node;
    USI_Node_ListBox* box = MiniGallery_FindListBox();
    if (!box) return;
    Member_StartSimulation();
    node->observer = this;
    box->CreateVisibleItems();
    m_Slots.clear();
    for (int32_t k = 0; k < box->NumOfVisibleItems && k < int32_t(box->visibleItems.size()); ++k)
    {
        auto slot = std::make_unique<Item>();
        slot->Item_Bind(box->GetVisibleListBoxItem(k));
        m_Slots.push_back(std::move(slot));
    }
    MiniGallery_LoadSticky();
    MiniGallery_Refresh();
    if (SGP_PresenceController* presence = MiniPresence())
    {
        if (SGP_AnimationList* anims = presence->Presence_GetAnimationList())
            EVS_Connect(anims->AnimationListChanged, anims, this, m_Handlers[H_ANIMATION_LIST_CHANGED],
                        &SGS_MiniGallery::OnAnimationListChangedImplementation);
        if (SGP_Inventory* inventory = presence->Presence_GetInventory())
            EVS_Connect(inventory->InventoryChanged, inventory, this, m_Handlers[H_INVENTORY_CHANGED],
                        &SGS_MiniGallery::OnInventoryChangedImplementation);
        if (SGD_Shop* shop = presence->Presence_GetPreviewShop())
            EVS_Connect(shop->TemplateChanged, shop, this, m_Handlers[H_TEMPLATE_CHANGED],
                        &SGS_MiniGallery::OnTemplateChangedImplementation);
    }
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->MemberTouchedOrDropped, scene, this, m_Handlers[H_MEMBER_TOUCHED_OR_DROPPED],
                    &SGS_MiniGallery::OnMemberTouchedOrDroppedImplementation);
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        EVS_Connect(ui->AnimationEvent, ui, this, m_Handlers[H_ANIMATION_EVENT],
                    &SGS_MiniGallery::OnAnimationEventImplementation);
}

void SGS_MiniGallery::MiniGallery_SetType(int32_t type)
{
    int32_t next = 0;
    if (type == NEXT)
        next = m_GalleryType + 1 > PREVIEWS ? OUTFITS : m_GalleryType + 1;
    else if (type == PREVIOUS)
        next = m_GalleryType - 1 < OUTFITS ? PREVIEWS : m_GalleryType - 1;
    else if (type >= OUTFITS && type <= PREVIEWS)
        next = type;
    m_GalleryType = next;
    if (next != SMILEYS) MiniGallery_DisconnectSmileys();
    MiniGallery_SetWindowSwitch(u"StickyModeSwitch", next == SMILEYS ? 0 : 1);
    MiniGallery_SetWindowSwitch(u"MiniGalleryTypeSwitch", next);
    MiniGallery_SetWindowSwitch(u"MiniGalleryScrollSwitch", next == SMILEYS ? 1 : 0);
    if (USI_Node_ListBox* box = MiniGallery_FindListBox()) box->firstItem = 0;
    if (next != PREVIEWS)
        if (DAB_Node* stored = Node_GetChild(MOS_StringTemp(u"type"), 0))
            if (RTTI_IsKindOf(stored, DAB_S32::GetStaticClass()))
            {
                auto* value = static_cast<DAB_S32*>(stored);
                if (value->Value_GetCount() < 1) value->Value_SetCount(1);
                value->S32_SetValue(next, 0);
            }
    MiniGallery_Refresh();
    TypeChanged.Event_Fire(MINI_GALLERY_TYPE(next));
}

void SGS_MiniGallery::MiniGallery_ClearItems()
{
    for (auto& slot : m_Slots) slot->Item_Clear();
}

// ---- lists ----

SGS_MiniGallery::Text SGS_MiniGallery::MiniGallery_MakeThumbnail(SGD_Object& object)
{
    SGA_AssetController* assets = MiniAssets();
    if (!assets) return Text();
    int32_t flag = 0;
    Text texture;
    if (UGT_GetObjectTextureName(object.m_ObjectId, flag, texture))
        return assets->AssetController_MakeThumbURL(SGA_Asset::KIND_TEXTURE, texture, false);
    return assets->AssetController_MakeThumbURL(
        SGA_Asset::KIND_VISUAL, object.m_Image.StringMemory_IsEmpty() ? object.m_AssetName : object.m_Image,
        false);
}

void SGS_MiniGallery::MiniGallery_BuildOutfits(std::vector<SGD_Object*>& out)
{
    out.clear();
    SGP_PresenceController* presence = MiniPresence();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    if (!inventory) return;
    std::vector<SGD_Object*> all;
    inventory->Inventory_GetWearablesBySlots(all, {});
    if (all.empty()) return;
    MiniStickyPrefix<SGD_Object>(
        m_StickyOutfits, all, [&](const StickyEntry& e) { return inventory->Inventory_FindItem(e.id); },
        [](const SGD_Object& o) { return o.m_ObjectId; }, out);
}

void SGS_MiniGallery::MiniGallery_BuildAnims(std::vector<SGP_Animation*>& out)
{
    out.clear();
    SGP_PresenceController* presence = MiniPresence();
    SGP_AnimationList* anims = presence ? presence->Presence_GetAnimationList() : nullptr;
    if (!anims) return;
    const SGD_User* own = presence->Presence_GetUser();
    const int32_t pairs = own && (own->m_Acg == 1 || own->m_Acg == 5) ? 1 : 0;
    std::vector<SGP_Animation*> all;
    anims->AnimationList_GetAnimations(all, pairs);
    MiniStickyPrefix<SGP_Animation>(
        m_StickyAnims, all, [&](const StickyEntry& e) { return anims->AnimationList_FindAnimation(e.id); },
        [](const SGP_Animation& a) { return a.m_AnimationId; }, out);
}

void SGS_MiniGallery::MiniGallery_BuildItems(std::vector<SGD_Object*>& out)
{
    out.clear();
    SGP_PresenceController* presence = MiniPresence();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    if (!inventory) return;
    std::vector<SGD_Object*> all;
    inventory->Inventory_GetFilteredItems(all, Text(u"scene"), -1, SGP_Inventory::ANY_KIND, 1, 0, 1);
    if (all.empty()) return;
    std::unordered_map<int32_t, SGD_Object*> firstUnplaced;
    if (!m_StickyItems.empty()) inventory->Inventory_GetUnplacedItemsByTemplate(firstUnplaced);
    const auto lookup = [&](StickyEntry& e) -> SGD_Object*
    {
        SGD_Object* object = inventory->Inventory_FindItem(e.id);
        if (!object) return nullptr;
        int32_t flag = 0;
        Text texture;
        SGD_Object* shown = nullptr;
        if (UGT_GetObjectTextureName(object->m_ObjectId, flag, texture) && UGT_HasValidTexture(object))
            shown = object;
        else if (const auto first = firstUnplaced.find(e.value); first != firstUnplaced.end())
            shown = first->second;
        // Placed objects are not offered.
        if (!shown || shown->m_RoomId != 0) return nullptr;
        e.id = shown->m_ObjectId;
        return shown;
    };
    MiniStickyPrefix<SGD_Object>(
        m_StickyItems, all, lookup, [](const SGD_Object& o) { return o.m_ObjectId; }, out);
}

void SGS_MiniGallery::MiniGallery_BuildRooms(std::vector<SGP_Room*>& out)
{
    out.clear();
    SGP_PresenceController* presence = MiniPresence();
    SGP_RoomList* rooms = presence ? presence->Presence_GetRoomList() : nullptr;
    if (!rooms) return;
    std::vector<SGP_Room*> all;
    rooms->RoomList_GetRooms(all, true);
    MiniStickyPrefix<SGP_Room>(
        m_StickyRooms, all, [&](const StickyEntry& e) { return rooms->RoomList_FindRoom(e.id); },
        [](const SGP_Room& r) { return r.m_RoomId; }, out);
}

void SGS_MiniGallery::MiniGallery_FillOutfit(Item& slot, SGD_Object& object, bool sticky)
{
    const Text thumbnail = MiniGallery_MakeThumbnail(object);
    // The object's "sp" mark is its highlight.
    if (object.m_Sp > 0) slot.Item_SetHighlight(1);
    if (MiniForOtherAvatar(object.m_AvatarTemplateId)) slot.Item_SetHighlight(2);
    slot.Item_SetSticky(sticky, false);
    slot.Item_SetFromFile(thumbnail, object.m_Name, MiniAction(u"outfit-", object.m_ObjectId));
}

void SGS_MiniGallery::MiniGallery_FillItem(Item& slot, SGD_Object& object, bool sticky)
{
    const Text thumbnail = MiniGallery_MakeThumbnail(object);
    slot.Item_SetSticky(sticky, false);
    Text tooltip = object.m_Name;
    SGP_PresenceController* presence = MiniPresence();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    const SGD_Object* first =
        inventory ? inventory->Inventory_FindUnplacedItemByTemplate(object.m_TemplateId) : nullptr;
    if (first && !first->m_GroupedIds.empty())
    {
        tooltip += u" (";
        tooltip += MiniNumber(int64_t(first->m_GroupedIds.size()) + 1);
        tooltip += u")";
    }
    slot.Item_SetFromFile(thumbnail, tooltip, MiniAction(u"item-", object.m_ObjectId));
}

void SGS_MiniGallery::MiniGallery_FillRoom(Item& slot, SGP_Room& room, bool sticky)
{
    slot.Item_SetSticky(sticky, false);
    const Text action = MiniAction(u"room-", room.m_RoomId);
    if (room.m_ImageURL.StringMemory_IsEmpty())
    {
        if (USI_Node_ListBoxItem* item = slot.Item_GetListItem())
        {
            slot.Item_SetTexts(room.m_RoomName, action);
            item->CreateResources(1);
        }
        slot.Item_SetImageState(3);
        return;
    }
    SGA_AssetController* assets = MiniAssets();
    const Text file =
        assets ? assets->AssetController_MakeThumbFileName(MOS_FileName(room.m_ImageURL), 3, Text())
               : room.m_ImageURL;
    slot.Item_SetFromFile(file, room.m_RoomName, action);
}

void SGS_MiniGallery::MiniGallery_Refresh()
{
    USI_Node_ListBox* box = MiniGallery_FindListBox();
    if (!box) return;
    MiniGallery_ClearItems();
    const auto setCount = [&](size_t count)
    {
        box->itemCount = int32_t(std::min<size_t>(count, size_t(INT32_MAX)));
        box->UpdateItems();
    };
    const auto visible = [&](size_t count)
    {
        const int32_t first = std::max(0, box->firstItem);
        int32_t n = std::min<int32_t>(box->NumOfVisibleItems, int32_t(m_Slots.size()));
        n = int32_t(std::max<int64_t>(0, std::min<int64_t>(n, int64_t(count) - first)));
        return std::pair<int32_t, int32_t>(first, n);
    };
    switch (m_GalleryType)
    {
    case OUTFITS:
    {
        std::vector<SGD_Object*> list;
        MiniGallery_BuildOutfits(list);
        setCount(list.size());
        const auto [first, n] = visible(list.size());
        for (int32_t k = 0; k < n; ++k)
            MiniGallery_FillOutfit(*m_Slots[size_t(k)], *list[size_t(first + k)],
                                   size_t(first + k) < m_StickyOutfits.size());
        break;
    }
    case ANIMS:
    {
        std::vector<SGP_Animation*> list;
        MiniGallery_BuildAnims(list);
        setCount(list.size());
        const auto [first, n] = visible(list.size());
        SGA_AssetController* assets = MiniAssets();
        for (int32_t k = 0; k < n; ++k)
        {
            SGP_Animation& anim = *list[size_t(first + k)];
            Item& slot = *m_Slots[size_t(k)];
            if (MiniForOtherAvatar(anim.m_AvatarTemplateId)) slot.Item_SetHighlight(2);
            slot.Item_SetSticky(size_t(first + k) < m_StickyAnims.size(), false);
            const Text thumbnail = assets ? assets->AssetController_MakeThumbURL(SGA_Asset::KIND_ANIMATION,
                                                                                 anim.m_AssetName, false)
                                          : Text();
            slot.Item_SetFromFile(thumbnail, anim.m_Name, MiniAction(u"anim-", anim.m_AnimationId));
            MiniGallery_UpdateAnimState(k, anim.m_AnimationId);
        }
        break;
    }
    case SMILEYS:
        MiniGallery_RefreshSmileys();
        break;
    case ITEMS:
    {
        std::vector<SGD_Object*> list;
        MiniGallery_BuildItems(list);
        setCount(list.size());
        const auto [first, n] = visible(list.size());
        for (int32_t k = 0; k < n; ++k)
            MiniGallery_FillItem(*m_Slots[size_t(k)], *list[size_t(first + k)],
                                 size_t(first + k) < m_StickyItems.size());
        break;
    }
    case ROOMS:
    {
        std::vector<SGP_Room*> list;
        MiniGallery_BuildRooms(list);
        setCount(list.size());
        const auto [first, n] = visible(list.size());
        for (int32_t k = 0; k < n; ++k)
            MiniGallery_FillRoom(*m_Slots[size_t(k)], *list[size_t(first + k)],
                                 size_t(first + k) < m_StickyRooms.size());
        break;
    }
    case PREVIEWS:
        MiniGallery_RefreshPreviews(*box);
        break;
    default:
        MiniLog(RTTI_Class::LOG_WARN, "SGS_MiniGallery::MiniGallery_Refresh",
                MOS_StringTemp(u"unhandled mini gallery type"));
        break;
    }
}

void SGS_MiniGallery::MiniGallery_RefreshPreviews(USI_Node_ListBox& box)
{
    SGP_PresenceController* presence = MiniPresence();
    std::vector<SGD_ObjectTemplate*> list;
    if (presence) presence->Presence_GetPreviewTemplates(list);
    box.itemCount = int32_t(list.size());
    box.UpdateItems();
    SGD_Visual* visual = SGI_Role<SGI_SessionApplets>().SessionApplets_GetPreviewUserVisual();
    SGA_AssetController* assets = MiniAssets();
    const int32_t first = std::max(0, box.firstItem);
    for (int32_t k = 0;
         k < box.NumOfVisibleItems && k < int32_t(m_Slots.size()) && first + k < int32_t(list.size()); ++k)
    {
        SGD_ObjectTemplate& shown = *list[size_t(first + k)];
        Item& slot = *m_Slots[size_t(k)];
        int32_t flag = 0;
        Text texture;
        Text thumbnail;
        if (assets)
            thumbnail =
                UGT_GetTemplateTextureName(&shown, flag, texture)
                    ? assets->AssetController_MakeThumbURL(SGA_Asset::KIND_TEXTURE, texture, false)
                    : assets->AssetController_MakeThumbURL(
                          SGA_Asset::KIND_VISUAL,
                          shown.m_Image.StringMemory_IsEmpty() ? shown.m_AssetName : shown.m_Image, false);
        if (visual)
        {
            MOS_StringArray slotNames;
            MOS_StringTemp names(shown.m_SlotNames);
            int32_t start = 0;
            bool worn = false;
            for (int32_t i = 0; i <= names.m_Length && !worn; ++i)
                if (i == names.m_Length || names.m_Text[i] == u',')
                {
                    const MOS_StringTemp slotName(names.m_Text + start, i - start);
                    if (slotName.m_Length > 0 &&
                        visual->Visual_FindAttachment(slotName, MOS_StringTemp(shown.m_Meta),
                                                      MOS_StringTemp(shown.m_AssetName)))
                        worn = true;
                    start = i + 1;
                }
            if (worn) slot.Item_SetHighlight(1);
        }
        slot.Item_SetFromFile(thumbnail, shown.m_Name, MiniAction(u"preview-", shown.m_TemplateId));
    }
}

// ---- smiley packs ----

void SGS_MiniGallery::MiniGallery_ListSmileyPacks(std::vector<SGD_Object*>& out)
{
    out.clear();
    SGP_PresenceController* presence = MiniPresence();
    if (SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr)
        inventory->Inventory_GetFilteredItems(out, Text(), -1, SGS_VisualItem::TYPE_SMILEY, 1, 0, 0);
}

SGD_Object* SGS_MiniGallery::MiniGallery_GetSmileyPack(int32_t packId)
{
    std::vector<SGD_Object*> packs;
    MiniGallery_ListSmileyPacks(packs);
    for (SGD_Object* pack : packs)
        if (pack->m_TemplateId == packId) return pack;
    if (packs.empty()) return nullptr;
    SGD_Object* pack = packs.front();
    if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
        if (DAB_Node* stored = options->Node_GetChild(MOS_StringTemp(u"smileypackid"), 0))
            if (RTTI_IsKindOf(stored, DAB_S32::GetStaticClass()))
            {
                auto* value = static_cast<DAB_S32*>(stored);
                if (value->Value_GetCount() < 1) value->Value_SetCount(1);
                value->S32_SetValue(pack->m_TemplateId, 0);
            }
    return pack;
}

void SGS_MiniGallery::MiniGallery_RequestSmileyPack(SGD_Object& pack)
{
    SGA_AssetController* assets = MiniAssets();
    SGA_Asset* asset =
        assets ? assets->AssetController_RequestSmiley(MOS_StringTemp(pack.m_AssetName), 0, 1) : nullptr;
    if (!asset) return;
    m_SmileyPackAsset.Reference_Assign(asset);
    EVS_Connect(asset->AssetEvent, asset, this, m_Handlers[H_SMILEY_PACK_ASSET],
                &SGS_MiniGallery::OnSmileyPackAssetEventImplementation);
}

void SGS_MiniGallery::MiniGallery_RefreshSmileys()
{
    SGP_PresenceController* presence = MiniPresence();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        EVS_Connect(ui->SelectSmileyPack, ui, this, m_Handlers[H_SELECT_SMILEY_PACK],
                    &SGS_MiniGallery::OnSelectSmileyPackImplementation);
    if (inventory)
        EVS_Connect(inventory->SmileyPackRemoved, inventory, this, m_Handlers[H_SMILEY_PACK_REMOVED],
                    &SGS_MiniGallery::OnSmileyPackRemovedImplementation);
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (SGD_Object* pack = MiniGallery_GetSmileyPack(options ? options->Options_GetSmileyPackId() : 0))
        MiniGallery_RequestSmileyPack(*pack);
    std::vector<SGD_Object*> packs;
    MiniGallery_ListSmileyPacks(packs);
    for (const char16_t* name : {u"SmileUpButton", u"SmileDownButton"})
        if (auto* button = USI_Node_Control::DynamicCast(MiniGallery_FindNode(name)))
        {
            if (packs.size() < 2)
                button->Disable();
            else
                button->Enable();
        }
}

void SGS_MiniGallery::MiniGallery_FillSmileys(SGA_Asset* asset, int32_t assetEvent)
{
    if (assetEvent != 0 || !asset || asset != m_SmileyPackAsset.Get()) return;
    m_Handlers[H_SMILEY_PACK_ASSET].Handler_DisconnectAll();
    if (m_GalleryType != SMILEYS) return;
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    SGD_Object* pack = MiniGallery_GetSmileyPack(options ? options->Options_GetSmileyPackId() : 0);
    USI_Node_ListBox* box = MiniGallery_FindListBox();
    if (!pack || !box) return;
    const SGA_Smiley* smiley =
        RTTI_IsKindOf(asset, SGA_Smiley::GetStaticClass()) ? static_cast<SGA_Smiley*>(asset) : nullptr;
    const int32_t count = smiley ? smiley->Smiley_GetCount() : 0;
    box->itemCount = count;
    box->UpdateItems();
    const int32_t first = std::max(0, box->firstItem);
    for (int32_t k = 0; k < box->NumOfVisibleItems && k < int32_t(m_Slots.size()) && first + k < count; ++k)
    {
        const int32_t u = first + k;
        Item& slot = *m_Slots[size_t(k)];
        slot.Item_SetSticky(false, true);
        Text action(u"smiley-");
        action += pack->m_AssetName;
        action += u" ";
        action += MiniNumber(u);
        slot.Item_SetFromPicture(smiley->Smiley_GetPicture(u), smiley->Smiley_GetText(u), action);
    }
}

void SGS_MiniGallery::MiniGallery_DisconnectSmileys()
{
    m_Handlers[H_SELECT_SMILEY_PACK].Handler_DisconnectAll();
    m_Handlers[H_SMILEY_PACK_REMOVED].Handler_DisconnectAll();
    m_Handlers[H_SMILEY_PACK_ASSET].Handler_DisconnectAll();
}

// ---- animation states ----

void SGS_MiniGallery::MiniGallery_UpdateAnimState(int32_t slot, int32_t animationId)
{
    Item* target = nullptr;
    if (slot >= 0)
    {
        target = MiniGallery_GetSlot(slot);
        if (!target) return;
        target->Item_SetAnimState(0);
    }
    else
    {
        const Text action = MiniAction(u"anim-", animationId);
        for (auto& candidate : m_Slots)
            if (USI_Node_ListBoxItem* item = candidate->Item_GetListItem())
                if (MOS_StringTemp(item->Action).StringTemp_IsEqual(MOS_StringTemp(action)))
                {
                    target = candidate.get();
                    break;
                }
        if (!target) return;
    }
    int32_t state = 0;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
    {
        const int32_t status = ui->InterfaceController_GetAnimationStatus(animationId);
        if (status == 1)
        {
            int32_t playing = 0;
            if (ui->InterfaceController_CheckAnimation(animationId, playing) != 1)
                state = 1;
            else
                state = playing ? 3 : 2;
        }
        else if (status == 2)
            state = 4;
    }
    target->Item_SetAnimState(state);
}

// ---- handlers ----

void SGS_MiniGallery::OnAnimationListChangedImplementation(const EVS_RecordT<>&)
{
    if (m_GalleryType == ANIMS) MiniGallery_Refresh();
}

void SGS_MiniGallery::OnInventoryChangedImplementation(const EVS_RecordT<>&)
{
    if (m_GalleryType == OUTFITS || m_GalleryType == SMILEYS || m_GalleryType == ITEMS) MiniGallery_Refresh();
}

void SGS_MiniGallery::OnTemplateChangedImplementation(const EVS_RecordT<int32_t>&)
{
    if (m_GalleryType == PREVIEWS) MiniGallery_Refresh();
}

void SGS_MiniGallery::OnSelectSmileyPackImplementation(const EVS_RecordT<int32_t>& record)
{
    if (m_GalleryType != SMILEYS) return;
    MiniGallery_ClearItems();
    if (SGD_Object* pack = MiniGallery_GetSmileyPack(record.Arg<0>())) MiniGallery_RequestSmileyPack(*pack);
}

void SGS_MiniGallery::OnSmileyPackRemovedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (m_GalleryType != SMILEYS) return;
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (!options || record.Arg<0>() != options->Options_GetSmileyPackId()) return;
    SGD_Object* pack = MiniGallery_GetSmileyPack(-1);
    if (!pack) return;
    MiniGallery_ClearItems();
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireIntegerEvent(MOS_StringTemp(u"SelectSmileyPack"), pack->m_TemplateId);
}

void SGS_MiniGallery::OnSmileyPackAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    SGA_Asset* asset =
        RTTI_IsKindOf(sender, SGA_Asset::GetStaticClass()) ? static_cast<SGA_Asset*>(sender) : nullptr;
    MiniGallery_FillSmileys(asset, record.Arg<0>());
}

void SGS_MiniGallery::OnAnimationEventImplementation(const EVS_RecordT<>&)
{
    if (m_GalleryType != ANIMS) return;
    USI_Node_ListBox* box = MiniGallery_FindListBox();
    if (!box) return;
    std::vector<SGP_Animation*> list;
    MiniGallery_BuildAnims(list);
    const int32_t first = std::max(0, box->firstItem);
    for (int32_t k = 0;
         k < box->NumOfVisibleItems && k < int32_t(m_Slots.size()) && first + k < int32_t(list.size()); ++k)
        MiniGallery_UpdateAnimState(k, list[size_t(first + k)]->m_AnimationId);
}
