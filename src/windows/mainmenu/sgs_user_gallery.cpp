/*
 * Fills a paged gallery with the user's own animations, smileys and pokes, outfits and scene
 * items, and handles clicks, info icons and drags on them. Pages are not built at once: a request
 * connects a fill method to a scene tick, and that method disconnects itself, lists and filters
 * the entries and writes the buttons and item helpers. Clicks and drags run the other way, from a
 * button's index through its helper to an entry id, which is looked up again in the animation list
 * or the inventory. The active tab kept by m_Observer decides which of the two is used.
 */
#include "windows/mainmenu/sgs_user_gallery.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "render/material/dob_screen.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_switches.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "windows/mainmenu/sgs_outfit_filter.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <algorithm>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGS_UserGallery, "SGS_UserGallery", SGS_GalleryBase)

namespace
{
using UserText = SGS_UserGallery::Text;

// These kinds are handed to AssetController_MakeThumbURL and choose the sort of thumbnail address;
// animations have their own, and inventory items are sorted into the other three by their type.
constexpr int32_t kThumbAnimation = 0;
constexpr int32_t kThumbVisual = 1;
constexpr int32_t kThumbSmiley = 5;
constexpr int32_t kThumbPoke = 6;
constexpr const char16_t* kUnnamed = u"????????";

// This table and the two below are indexed by the tab number, so their order must follow the TAB_
// constants: animations, smileys, outfits, items. In each of these texts row 0 is the tab's name
// and rows 1 and 2 are its detailed info.
constexpr const char16_t* kTabTexts[SGS_UserGallery::TAB_COUNT] = {u"animationtab", u"smileytab", u"outfittab",
                                                                   u"itemtab"};
constexpr const char16_t* kShopSections[SGS_UserGallery::TAB_COUNT] = {u"anim", u"smiley", u"outfit", u"item"};
constexpr int32_t kPullTypes[SGS_UserGallery::TAB_COUNT] = {SGS_Member::PULL_ANIMATION, SGS_Member::PULL_SMILEY,
                                                            SGS_Member::PULL_OUTFIT, SGS_Member::PULL_ROOM_ITEM};

SGP_PresenceController* UserPresence()
{
    return SGP_PresenceController::GetInstance();
}

SGA_AssetController* UserAssets()
{
    return SGA_GetAssetServices().assetController;
}

// Without a presence controller the answer is -1, which no positive template equals; then just the
// entries made for any avatar count as fitting.
int32_t UserCurrentTemplate()
{
    SGP_PresenceController* presence = UserPresence();
    return presence ? presence->Presence_GetCurrentAvatarTemplateId() : -1;
}

// Decides whether tool tips show the asset name and the key in place of the help line.
bool UserDoNotTell()
{
    return SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_DO_NOT_TELL);
}

UserText UserNumber(int64_t value)
{
    return UserText(std::to_string(value).c_str());
}

// Returns a reference either to the argument or to the static placeholder, so the argument has to
// outlive the use of the result. The fills pass names held by the listed records, not temporaries.
const UserText& UserShownName(const UserText& name)
{
    static const UserText unnamed(kUnnamed);
    return name.StringMemory_IsEmpty() ? unnamed : name;
}

// Name, a line break and either the technical details or the tab's help line.
UserText UserToolTip(const UserText& name, const UserText& asset, int64_t key, const UserText& help)
{
    UserText tip(name);
    tip += u"\n";
    if (UserDoNotTell())
    {
        // An asset "hat" with the key 12 gives the second line "hat (12)".
        tip += MOS_StringTemp(asset);
        tip += u" (";
        tip += MOS_StringTemp(UserNumber(key));
        tip += u")";
    }
    else
        tip += MOS_StringTemp(help);
    return tip;
}

// Compares the first five characters without regard to case. Shorter names are turned away first,
// because the view covers five characters in any case.
bool UserIsPairName(const UserText& asset)
{
    if (asset.StringMemory_GetLength() < 5) return false;
    return MOS_StringTemp(asset.StringMemory_GetText(), 5).StringTemp_CompareNoCase(MOS_StringTemp(u"pair-")) == 0;
}

// Made for the current avatar: for any (0) or for the template the own avatar wears.
bool UserFitsCurrentAvatar(int32_t avatarTemplateId)
{
    return avatarTemplateId <= 0 || avatarTemplateId == UserCurrentTemplate();
}

// The exact opposite of UserFitsCurrentAvatar; a change to one has to be made in the other, or
// entries marked as foreign and entries that refuse a click would no longer be the same.
bool UserForOtherAvatar(int32_t avatarTemplateId)
{
    return avatarTemplateId > 0 && avatarTemplateId != UserCurrentTemplate();
}

// Tells that an avatar wears the item, not which one; the inventory fill compares m_Aid with the
// own avatar's id for that.
bool UserIsWorn(const SGD_Object& item)
{
    return item.m_Aid > 0;
}
} // namespace

SGS_UserGallery::SGS_UserGallery()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserGallery::~SGS_UserGallery()
{
    // The connections are cut before the members go, so that no event reaches an object that is
    // half destroyed.
    for (EVS_HandlerTemplate<SGS_UserGallery>& handler : m_UserHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_UserGallery::UserGallery_Log(int32_t level, const char* method, const char16_t* text) const
{
    GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

SGS_UserGallery::Text SGS_UserGallery::UserGallery_GetText(const char16_t* name, int32_t row) const
{
    // A name with a dot is looked up as a path and one without as a direct child. A node that is
    // not a string, or a row outside its values, gives an empty text, so callers need no check of
    // their own.
    const MOS_StringTemp key(name);
    DAB_Node* node = nullptr;
    bool dotted = false;
    for (int32_t i = 0; i < key.m_Length; ++i) dotted = dotted || key.m_Text[i] == u'.';
    node = dotted ? Node_GetChildByPath(key, 0) : Node_GetChild(key, 0);
    if (!RTTI_IsKindOf(node, DAB_String::GetStaticClass())) return Text();
    auto* text = static_cast<DAB_String*>(node);
    if (row < 0 || row >= text->Value_GetCount()) return Text();
    return Text(text->String_GetValue(row));
}

// -1 stands for an index without an item helper, for example when no button was hit.
int32_t SGS_UserGallery::UserGallery_EntryId(int32_t index) const
{
    ItemHelper* helper = Gallery_GetItemHelper(index);
    return helper ? helper->ItemHelper_GetEntryId() : -1;
}

bool SGS_UserGallery::UserGallery_Matches(const Text& name, const Text& filter)
{
    return UserGallery_Matches(
        std::u16string_view(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength())), filter);
}

// Looks for the filter anywhere in the name, without regard to the case of the letters A to Z. An
// empty filter matches all names. For "Red Hat" and the filter "HA" the first letter fits at index
// 4, the next at 5, and k reaches 2, so the name matches.
bool SGS_UserGallery::UserGallery_Matches(std::u16string_view name, const Text& filter)
{
    const int32_t m = filter.StringMemory_GetLength();
    const int32_t n = int32_t(name.size());
    if (m == 0) return true;
    if (m > n) return false;
    const char16_t* a = name.data();
    const char16_t* b = filter.StringMemory_GetText();
    // Letters outside A to Z are left as they are, so an accented capital does not match its small
    // form.
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    const char16_t first = fold(b[0]);
    // The bound keeps a[i + k] inside the name, since k stays below m.
    for (int32_t i = 0; i + m <= n; ++i)
    {
        if (fold(a[i]) != first) continue;
        int32_t k = 1;
        while (k < m && fold(a[i + k]) == fold(b[k])) ++k;
        if (k == m) return true;
    }
    return false;
}

// ---- start and show ----

void SGS_UserGallery::UserGallery_Start(const PIG_Point& position)
{
    // The base is started with the given position, and then the frame is centred in the room area,
    // so the place on the screen comes from UserGallery_Place.
    Gallery_Start(position);
    UserGallery_Place();
    // The room area can change with the resolution, so the frame is centred again on that event.
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this,
                    m_UserHandlers[U_DISPLAY_RESOLUTION_CHANGED],
                    &SGS_UserGallery::OnDisplayResolutionChangedGalleryImplementation);
    m_Observer.SetTabNames(UserGallery_GetText(kTabTexts[0], 0), UserGallery_GetText(kTabTexts[1], 0),
                           UserGallery_GetText(kTabTexts[2], 0), UserGallery_GetText(kTabTexts[3], 0));
    m_Observer.SetTitle(UserGallery_GetText(u"title", 0));
    // Set before the fill, which reads the active tab to decide what to list.
    m_Observer.SetActiveTab(TAB_ANIMATIONS);
    Gallery_FillActivePage();
    SGP_PresenceController* presence = UserPresence();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (own) UserGallery_ShowCredits(*own);
    Gallery_ConnectFilterText(&m_Observer, 0);
    AUI_GalleryControlObserver* o = &m_Observer;
    EVS_Connect(o->ShopButtonClicked, o, this, m_UserHandlers[U_SHOP_BUTTON_CLICKED],
                &SGS_UserGallery::OnShopButtonClickedImplementation);
    EVS_Connect(o->OutfitFilterShowing, o, this, m_UserHandlers[U_OUTFIT_FILTER_SHOWING],
                &SGS_UserGallery::OnOutfitFilterShowingImplementation);
    EVS_Connect(o->OutfitFilterChanged, o, this, m_UserHandlers[U_OUTFIT_FILTER_CHANGED],
                &SGS_UserGallery::OnOutfitFilterChangedImplementation);
    // Without a presence controller the window still has its texts, filter and buttons; what is
    // left out is the listening for changes of credits, animations and inventory.
    if (!presence) return;
    if (own)
        EVS_Connect(own->CreditsChanged, own, this, m_UserHandlers[U_CREDITS_CHANGED],
                    &SGS_UserGallery::OnCreditsChangedImplementation);
    if (SGP_AnimationList* anims = presence->Presence_GetAnimationList())
        EVS_Connect(anims->AnimationListChanged, anims, this, m_UserHandlers[U_ANIMATION_LIST_CHANGED],
                    &SGS_UserGallery::OnAnimationListChangedImplementation);
    if (SGP_Inventory* inventory = presence->Presence_GetInventory())
        EVS_Connect(inventory->InventoryChanged, inventory, this, m_UserHandlers[U_INVENTORY_CHANGED],
                    &SGS_UserGallery::OnInventoryChangedImplementation);
}

void SGS_UserGallery::UserGallery_Place()
{
    Menu_CentreNodeInArea(USI_Node_ScalableBitmap::DynamicCast(Menu_FindNode(u"Frame")),
                          SGS_Tarvo::GetStaticRoomArea());
}

void SGS_UserGallery::OnDisplayResolutionChangedGalleryImplementation(
    const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    UserGallery_Place();
}

// The credits are shown after the base has reported that the window is up. Otherwise its answer is
// returned unchanged.
int32_t SGS_UserGallery::UserGallery_Show(int32_t bringToFront, int32_t takeFocus)
{
    const int32_t shown = Menu_Show(bringToFront, takeFocus, kShowDuration);
    if (!shown) return shown;
    m_Observer.ShowCredits(1);
    return 1;
}

// ---- page fills ----

void SGS_UserGallery::Gallery_FillActivePage()
{
    // Title, help and filter switch are set at once, while the list itself is merely requested
    // here and filled on a later scene tick. UserGallery_SetFlashItem relies on that delay.
    const int32_t tab = m_Observer.GetActiveTab();
    if (tab >= 0 && tab < TAB_COUNT)
    {
        m_Observer.SetTitle(UserGallery_GetText(u"title", tab));
        m_Observer.SetFilterOptionsSwitch(tab == TAB_OUTFITS ? 1 : 0);
        if (tab == TAB_ANIMATIONS)
            UserGallery_RequestAnimationFill();
        else
            UserGallery_RequestInventoryFill();
        m_Observer.SetDetailedInfo(UserGallery_GetText(kTabTexts[tab], 1), UserGallery_GetText(kTabTexts[tab], 2));
    }
    else
        UserGallery_Log(RTTI_Class::LOG_WARN, "SGS_UserGallery::Gallery_FillActivePage", u"illegal active tab");
    m_Observer.ShowContent(1);
}

// A connected handler means that a fill is waiting, so several requests before the next tick lead
// to one fill. The inventory's waiting fill is dropped in exchange, which leaves no more than one
// of the two pending. Without a scene nothing is connected and the page stays as it is.
void SGS_UserGallery::UserGallery_RequestAnimationFill()
{
    EVS_HandlerTemplate<SGS_UserGallery>& handler = m_UserHandlers[U_FILL_ANIMATIONS];
    if (handler.Handler_GetEventCount() > 0) return;
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->SceneCallsPerSecond4, scene, this, handler, &SGS_UserGallery::UserGallery_FillAnimationPage);
    m_UserHandlers[U_FILL_INVENTORY].Handler_DisconnectAll();
}

// Mirrors UserGallery_RequestAnimationFill for the three inventory tabs. They share one handler,
// because the fill reads the active tab when it runs.
void SGS_UserGallery::UserGallery_RequestInventoryFill()
{
    EVS_HandlerTemplate<SGS_UserGallery>& handler = m_UserHandlers[U_FILL_INVENTORY];
    if (handler.Handler_GetEventCount() > 0) return;
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->SceneCallsPerSecond4, scene, this, handler, &SGS_UserGallery::UserGallery_FillInventoryPage);
    m_UserHandlers[U_FILL_ANIMATIONS].Handler_DisconnectAll();
}

// The output is emptied first, so a missing presence or animation list gives an empty result and
// not a stale one. UserGallery_SetFlashItem asks without the filter, so that an entry is found
// even if the typed text would hide it.
void SGS_UserGallery::UserGallery_ListAnimations(std::vector<SGP_Animation*>& out, bool filtered) const
{
    out.clear();
    SGP_PresenceController* presence = UserPresence();
    SGP_AnimationList* anims = presence ? presence->Presence_GetAnimationList() : nullptr;
    if (!anims) return;
    const SGD_User* own = presence->Presence_GetUser();
    // An m_Acg of 1 or 5 asks for the restricted listing; a missing user does not.
    const int32_t restricted = own && (own->m_Acg == 1 || own->m_Acg == 5) ? 1 : 0;
    anims->AnimationList_GetAnimations(out, restricted);
    if (filtered && !m_FilterText.StringMemory_IsEmpty())
        std::erase_if(out, [&](const SGP_Animation* a) { return !UserGallery_Matches(a->m_Name, m_FilterText); });
}

// The inventory's side of the listing: the tab chooses the kinds and filtered adds the typed text,
// the worn-only option and the checked outfit slots. The output is empty when there is no
// inventory or the tab is not one of the three.
void SGS_UserGallery::UserGallery_ListInventory(int32_t tab, std::vector<SGD_Object*>& out, bool filtered)
{
    out.clear();
    SGP_PresenceController* presence = UserPresence();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    if (!inventory) return;
    // The typed text and the worn-only option, tested by the listing on each entry before it sorts.
    SGP_Inventory::Keep keep;
    if (filtered)
    {
        const bool byText = !m_FilterText.StringMemory_IsEmpty();
        const bool wornOnly =
            tab == TAB_OUTFITS && m_Observer.GetOutfitFilterOption(AUI_GalleryControlObserver::FILTER_EQUIPPED);
        // With neither test wanted keep remains empty and the listing has no function to call.
        // Otherwise an entry has to pass each test that is switched on.
        if (byText || wornOnly)
            keep = [this, byText, wornOnly](const SGD_Object& o, std::u16string_view name)
            { return (!byText || UserGallery_Matches(name, m_FilterText)) && (!wornOnly || UserIsWorn(o)); };
    }
    switch (tab)
    {
    case TAB_SMILEYS:
    {
        // The tab shows two types, which are listed one after the other: all smileys come first
        // and the pokes follow, so the two are not sorted into each other.
        std::vector<SGD_Object*> pokes;
        inventory->Inventory_GetFilteredItems(out, Text(), -1, SGS_VisualItem::TYPE_SMILEY, 1, 0, 1, keep);
        inventory->Inventory_GetFilteredItems(pokes, Text(), -1, SGS_VisualItem::TYPE_POKE, 1, 0, 1, keep);
        out.insert(out.end(), pokes.begin(), pokes.end());
        break;
    }
    case TAB_OUTFITS:
        // The filtered page goes by the slots checked in the filter menu, while the unfiltered
        // list takes all wearables. That is why UserGallery_SetFlashItem resets the menu before it
        // uses a position from the unfiltered list.
        if (filtered)
        {
            std::vector<Text> names;
            SGS_OutfitFilter::OutfitFilter_GetCheckedSlotNames(m_Observer, names);
            inventory->Inventory_GetWearablesBySlots(out, names, keep);
        }
        else
            inventory->Inventory_GetFilteredItems(out, Text(), -1, SGS_VisualItem::TYPE_WEAR, 1, 0, 1);
        break;
    case TAB_ITEMS:
        inventory->Inventory_GetFilteredItems(out, Text(u"scene"), -1, SGP_Inventory::ANY_KIND, 1, 0, 1, keep);
        break;
    default:
        return;
    }
}

void SGS_UserGallery::UserGallery_FillAnimationPage(const EVS_RecordT<>&)
{
    // Disconnecting first makes this a single run per request and lets the next request connect
    // again; otherwise the page would be rebuilt on each tick.
    m_UserHandlers[U_FILL_ANIMATIONS].Handler_DisconnectAll();
    ++m_FillCount;
    std::vector<SGP_Animation*> list;
    UserGallery_ListAnimations(list, true);
    if (list.empty())
    {
        // The total has to be set to zero as well, so that the paging does not keep the count of
        // the former list.
        Gallery_SetTotalItemCount(0);
        return;
    }
    // Returns the list index of the page's first entry. The helper count is read after this call,
    // and first + i stays inside the list as long as that count does not exceed the entries left
    // from first on.
    const int32_t first = Gallery_SetTotalItemCount(int32_t(list.size()));
    const Text help = UserGallery_GetText(u"helptext", TAB_ANIMATIONS);
    SGA_AssetController* assets = UserAssets();
    for (int32_t i = 0; i < Gallery_GetItemHelperCount(); ++i)
    {
        USI_Node_Button* widget = m_Observer.GetItemButton(i);
        if (!widget) break;
        const SGP_Animation& a = *list[size_t(first + i)];
        const Text& name = UserShownName(a.m_Name);
        m_Observer.SetItemTexts(UserToolTip(name, a.m_AssetName, a.m_TemplateId, help), name, widget, Text());
        m_Observer.SetItemInfoButton(1, widget);
        // Entries for another avatar stay on the page with a mark; a click on such an animation
        // does nothing.
        if (UserForOtherAvatar(a.m_AvatarTemplateId)) m_Observer.SetItemIconLowCenter(1, widget, Text());
        // The id was left by UserGallery_SetFlashItem. The button's index is noted beside it,
        // since the flash belongs to a button and the entry may stand on any of them.
        if (m_FlashEntryId > 0 && m_FlashEntryId == a.m_AnimationId)
        {
            m_FlashWidgetIndex = i;
            m_Observer.SetItemFlash(i, 1);
        }
        const Text preview = assets ? assets->AssetController_MakeThumbURL(kThumbAnimation, a.m_AssetName, false) : Text();
        Gallery_GetItemHelper(i)->ItemHelper_Set(this, a.m_AnimationId, &m_Observer, preview, widget, 0);
    }
}

void SGS_UserGallery::UserGallery_FillInventoryPage(const EVS_RecordT<>&)
{
    m_UserHandlers[U_FILL_INVENTORY].Handler_DisconnectAll();
    // The tab is read now and not at the time of the request, so a change between the inventory
    // tabs in the meantime fills the page that is open. On another tab the fill ends without
    // touching the page.
    const int32_t tab = m_Observer.GetActiveTab();
    if (tab < TAB_SMILEYS || tab > TAB_ITEMS) return;
    ++m_FillCount;
    std::vector<SGD_Object*> list;
    UserGallery_ListInventory(tab, list, true);
    if (list.empty())
    {
        Gallery_SetTotalItemCount(0);
        return;
    }
    const int32_t first = Gallery_SetTotalItemCount(int32_t(list.size()));
    const Text help = UserGallery_GetText(u"helptext", tab);
    SGP_PresenceController* presence = UserPresence();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // Without a user the id is -1. A worn item has an m_Aid above 0, so none is then taken for the
    // own avatar's.
    const int32_t ownAvatar = own ? own->m_AvatarId : -1;
    SGA_AssetController* assets = UserAssets();
    for (int32_t i = 0; i < Gallery_GetItemHelperCount(); ++i)
    {
        USI_Node_Button* widget = m_Observer.GetItemButton(i);
        if (!widget) break;
        const SGD_Object& o = *list[size_t(first + i)];
        const Text& name = UserShownName(o.m_Name);
        m_Observer.SetItemTexts(UserToolTip(name, o.m_AssetName, o.m_TemplateId, help), name, widget, Text());
        m_Observer.SetItemInfoButton(1, widget);
        // One button can stand for a group of equal items; the number is written when there is
        // more than one.
        if (o.m_GroupCount > 1) m_Observer.SetItemStock(o.m_GroupCount, widget);
        // Being worn by the own avatar comes before the mark for another avatar, as both use the
        // same icon place. An item worn by a different avatar gets no worn mark.
        if (UserIsWorn(o) && o.m_Aid == ownAvatar)
            m_Observer.SetItemIconLowCenter(2, widget, Text());
        else if (UserForOtherAvatar(o.m_AvatarTemplateId))
            m_Observer.SetItemIconLowCenter(1, widget, Text());
        if (o.m_Sp >= 1 && o.m_Sp <= 5) m_Observer.SetItemIconUpperLeft(o.m_Sp, widget);
        if (o.m_De == 1) m_Observer.SetItemBackground(1, widget);
        // The wanted id may belong to an item that is hidden inside a group, so the grouped ids
        // are searched as well as the one the button carries.
        if (m_FlashEntryId > 0 &&
            (m_FlashEntryId == o.m_ObjectId ||
             std::find(o.m_GroupedIds.begin(), o.m_GroupedIds.end(), m_FlashEntryId) != o.m_GroupedIds.end()))
        {
            m_FlashWidgetIndex = i;
            m_Observer.SetItemFlash(i, 1);
        }
        Text preview;
        int32_t flag = 0;
        Text texture;
        // A texture name found for the object takes precedence over the thumbnail and is appended
        // to the texture path. An empty one falls through to the thumbnail.
        if (UGT_GetObjectTextureName(o.m_ObjectId, flag, texture) && !texture.StringMemory_IsEmpty())
        {
            if (assets) preview = assets->AssetController_GetTexturePath();
            preview += MOS_StringTemp(texture);
        }
        else if (assets)
        {
            const int32_t kind = SGD_Object::Object_GetTypeFromString(MOS_StringTemp(o.m_Type));
            const int32_t thumbKind = kind == SGS_VisualItem::TYPE_SMILEY ? kThumbSmiley
                                      : kind == SGS_VisualItem::TYPE_POKE ? kThumbPoke
                                                                          : kThumbVisual;
            // The item's own image is preferred for the thumbnail, and the asset name serves when
            // it has none.
            preview = assets->AssetController_MakeThumbURL(
                thumbKind, o.m_Image.StringMemory_IsEmpty() ? o.m_AssetName : o.m_Image, false);
        }
        Gallery_GetItemHelper(i)->ItemHelper_Set(this, o.m_ObjectId, &m_Observer, preview, widget, 6);
    }
}

// ---- clicks ----

void SGS_UserGallery::Gallery_HandleItemSelection(int32_t index)
{
    // The click reaches the record through the entry id, so an entry that has gone from the list
    // since the page was filled is not found and nothing is started. What a click does depends on
    // the tab.
    const char* method = "SGS_UserGallery::Gallery_HandleItemSelection";
    const int32_t entry = UserGallery_EntryId(index);
    SGP_PresenceController* presence = UserPresence();
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    switch (m_Observer.GetActiveTab())
    {
    case TAB_ANIMATIONS:
    {
        SGP_AnimationList* anims = presence ? presence->Presence_GetAnimationList() : nullptr;
        SGP_Animation* a = anims ? anims->AnimationList_FindAnimation(entry) : nullptr;
        if (!a || !UserFitsCurrentAvatar(a->m_AvatarTemplateId) || !ui) return;
        // An animation whose asset name begins with "pair-" is requested through an event and is
        // not started from here.
        if (UserIsPairName(a->m_AssetName))
        {
            ui->FireIntegerEvent(MOS_StringTemp(u"AnimRequested"), entry);
            return;
        }
        // A click toggles: an animation that is reported as playing is stopped, and in all other
        // cases it is started.
        int32_t playing = 0;
        if (ui->InterfaceController_CheckAnimation(a->m_AnimationId, playing) == 1 && playing != 0)
            ui->InterfaceController_StopAnimation(a->m_AnimationId);
        else
            ui->InterfaceController_StartAnimation(a->m_AnimationId, Text(), -1, 0, Text());
        return;
    }
    case TAB_SMILEYS:
    {
        SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
        SGD_Object* item = inventory ? inventory->Inventory_FindItem(entry) : nullptr;
        if (!item)
        {
            UserGallery_Log(RTTI_Class::LOG_WARN, method, u"item data not found");
            return;
        }
        if (!ui) return;
        // The mini gallery is switched to its type 2 before the pack is selected. The pack is
        // named by the item's template id, not by the object id that the button carries.
        ui->SetMiniGalleryType.Event_Fire(2);
        ui->FireIntegerEvent(MOS_StringTemp(u"SelectSmileyPack"), item->m_TemplateId);
        return;
    }
    case TAB_OUTFITS:
        // The entry id is passed on without a look into the inventory.
        if (presence) presence->Presence_RequestEquip(entry);
        return;
    // A click on a scene item has no effect; these items are taken from the gallery by dragging.
    case TAB_ITEMS:
        return;
    default:
        UserGallery_Log(RTTI_Class::LOG_WARN, method, u"illegal active tab");
    }
}

void SGS_UserGallery::Gallery_HandleIconSelection(int32_t index, const Text&)
{
    // Finds the record behind the info icon and passes it to ShowObjectInfo. Animations and
    // inventory items travel as the same node type, so one event serves all tabs. The avatar is
    // not tested, so details are also available for entries made for another one.
    const char* method = "SGS_UserGallery::Gallery_HandleIconSelection";
    SGP_PresenceController* presence = UserPresence();
    if (!presence) return;
    const int32_t entry = UserGallery_EntryId(index);
    const int32_t tab = m_Observer.GetActiveTab();
    DAB_Node* record = nullptr;
    if (tab == TAB_ANIMATIONS)
    {
        SGP_AnimationList* anims = presence->Presence_GetAnimationList();
        record = anims ? anims->AnimationList_FindAnimation(entry) : nullptr;
        if (!record)
        {
            UserGallery_Log(RTTI_Class::LOG_WARN, method, u"anim data not found");
            return;
        }
    }
    else if (tab >= TAB_SMILEYS && tab <= TAB_ITEMS)
    {
        SGP_Inventory* inventory = presence->Presence_GetInventory();
        record = inventory ? inventory->Inventory_FindItem(entry) : nullptr;
        if (!record)
        {
            UserGallery_Log(RTTI_Class::LOG_WARN, method, u"item data not found");
            return;
        }
    }
    else
    {
        UserGallery_Log(RTTI_Class::LOG_WARN, method, u"illegal active tab");
        return;
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->ShowObjectInfo.Event_Fire(record, nullptr, this);
}

// ---- drags ----

int32_t SGS_UserGallery::DragItem_GetPullType()
{
    // An illegal tab gives 0, which DragItem_GetPullData treats as no type and refuses.
    const int32_t tab = m_Observer.GetActiveTab();
    if (tab >= 0 && tab < TAB_COUNT) return kPullTypes[tab];
    UserGallery_Log(RTTI_Class::LOG_WARN, "SGS_UserGallery::DragItem_GetPullType", u"illegal active tab");
    return 0;
}

// Describes the entry under the pointer for a drag. The record is written after all lookups have
// succeeded, so with a result of 0 it is as the caller left it.
int32_t SGS_UserGallery::DragItem_GetPullData(SGS_PullRecord& record)
{
    const char* method = "SGS_UserGallery::DragItem_GetPullData";
    const int32_t index = Gallery_GetItemIndexAtPointer();
    ItemHelper* helper = Gallery_GetItemHelper(index);
    if (!helper) return 0;
    const int32_t type = DragItem_GetPullType();
    if (type == 0)
    {
        UserGallery_Log(RTTI_Class::LOG_WARN, method, u"no pull type specified");
        return 0;
    }
    const int32_t entry = helper->ItemHelper_GetEntryId();
    SGP_PresenceController* presence = UserPresence();
    const Text* name = nullptr;
    // Outfits, smileys and scene items are all found in the inventory; animations have their own
    // list.
    if (type == PULL_ROOM_ITEM || type == PULL_OUTFIT || type == PULL_SMILEY)
    {
        SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
        SGD_Object* item = inventory ? inventory->Inventory_FindItem(entry) : nullptr;
        if (!item)
        {
            UserGallery_Log(RTTI_Class::LOG_WARN, method, u"item data not found");
            return 0;
        }
        name = &item->m_Name;
    }
    else if (type == PULL_ANIMATION)
    {
        SGP_AnimationList* anims = presence ? presence->Presence_GetAnimationList() : nullptr;
        SGP_Animation* a = anims ? anims->AnimationList_FindAnimation(entry) : nullptr;
        if (!a)
        {
            UserGallery_Log(RTTI_Class::LOG_WARN, method, u"anim data not found");
            return 0;
        }
        name = &a->m_Name;
    }
    else
    {
        UserGallery_Log(RTTI_Class::LOG_WARN, method, u"unhandled pull type");
        return 0;
    }
    record.m_Id = entry;
    record.m_Name = *name;
    // The preview goes along if it is a file asset. Otherwise m_Asset is not assigned, and the
    // icon index tells what to show in its place.
    if (RTTI_IsKindOf(helper->ItemHelper_GetAsset(), SGA_File::GetStaticClass()))
        record.m_Asset.Reference_Assign(helper->ItemHelper_GetAsset());
    record.m_IconIndex = helper->ItemHelper_GetNoPreviewState();
    return 1;
}

// ---- other events ----

void SGS_UserGallery::OnShopButtonClickedImplementation(const EVS_RecordT<>&)
{
    // The tab number is checked before it is used as an index into kShopSections.
    const int32_t tab = m_Observer.GetActiveTab();
    if (tab < 0 || tab >= TAB_COUNT)
    {
        UserGallery_Log(RTTI_Class::LOG_WARN, "SGS_UserGallery::OnShopButtonClickedImplementation",
                        u"illegal active tab");
        return;
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireStringEvent(MOS_StringTemp(u"ShowWebShop"), MOS_StringTemp(kShopSections[tab]));
}

void SGS_UserGallery::OnOutfitFilterShowingImplementation(const EVS_RecordT<>&)
{
    SGP_PresenceController* presence = UserPresence();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    std::vector<SGD_Object*> items;
    // Collects the wearables without the typed text or the worn-only test, so that the menu's
    // options do not depend on the filter now in force. Without an inventory the list is empty.
    if (inventory)
        inventory->Inventory_GetFilteredItems(items, Text(), -1, SGS_VisualItem::TYPE_WEAR, 0, 0, 0);
    SGS_OutfitFilter::OutfitFilter_OfferOptions(m_Observer, items);
}

void SGS_UserGallery::OnOutfitFilterChangedImplementation(const EVS_RecordT<>&)
{
    // The options concern outfits alone, so on other tabs the event changes nothing. On the outfit
    // tab the page is requested again and the menu is closed.
    if (m_Observer.GetActiveTab() != TAB_OUTFITS) return;
    UserGallery_RequestInventoryFill();
    m_Observer.ShowOutfitFilterMenu(0);
}

void SGS_UserGallery::OnCreditsChangedImplementation(const EVS_RecordT<>&)
{
    SGP_PresenceController* presence = UserPresence();
    // The balances are read from the user again, as the event carries no values.
    if (const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr) UserGallery_ShowCredits(*own);
}

// The observer writes its second number first: the first currency goes there, so that the window
// reads the first balance, then the second, and the tool tip's "%0" is the first.
void SGS_UserGallery::UserGallery_ShowCredits(const SGD_User& own)
{
    m_Observer.SetCredits(own.m_CreditsQZ, own.m_CreditsQX);
}

void SGS_UserGallery::OnAnimationListChangedImplementation(const EVS_RecordT<>&)
{
    // Changes are followed up just while their tab is open. The lists are built anew at each fill,
    // so nothing has to be remembered for the other tabs.
    if (m_Observer.GetActiveTab() == TAB_ANIMATIONS) UserGallery_RequestAnimationFill();
}

void SGS_UserGallery::OnInventoryChangedImplementation(const EVS_RecordT<>&)
{
    const int32_t tab = m_Observer.GetActiveTab();
    if (tab >= TAB_SMILEYS && tab <= TAB_ITEMS) UserGallery_RequestInventoryFill();
}

// ---- flashing on request ----

void SGS_UserGallery::UserGallery_SetFlashItem(int32_t tab, int32_t entryId)
{
    // Opens the tab and the page that hold the entry and makes its button flash. The position is
    // counted in the unfiltered list, and the first hit ends the search. An entry that is not
    // found leaves the present tab and page alone.
    int32_t position = -1;
    if (tab == TAB_ANIMATIONS)
    {
        std::vector<SGP_Animation*> list;
        UserGallery_ListAnimations(list, false);
        for (size_t i = 0; i < list.size() && position < 0; ++i)
            if (list[i]->m_AnimationId == entryId) position = int32_t(i);
    }
    else if (tab >= TAB_SMILEYS && tab <= TAB_ITEMS)
    {
        std::vector<SGD_Object*> list;
        UserGallery_ListInventory(tab, list, false);
        for (size_t i = 0; i < list.size() && position < 0; ++i)
        {
            const SGD_Object& o = *list[i];
            // As in the inventory fill, an id inside a group leads to the button that stands for
            // the group.
            if (o.m_ObjectId == entryId ||
                std::find(o.m_GroupedIds.begin(), o.m_GroupedIds.end(), entryId) != o.m_GroupedIds.end())
                position = int32_t(i);
        }
    }
    else
    {
        UserGallery_Log(RTTI_Class::LOG_INFO, "SGS_UserGallery::UserGallery_SetFlashItem", u"unhandled item type");
        return;
    }
    if (position < 0) return;
    // The position counts all outfits, so the slot filter is reset; with some slots unchecked the
    // entry could be on another page or on none.
    if (tab == TAB_OUTFITS)
    {
        m_Observer.RefreshItems();
        m_Observer.ResetOutfitFilter();
    }
    m_Observer.SetActiveTab(tab);
    const int32_t perPage = m_Observer.GetItemsPerPage();
    // The division rounds down to a page counted from zero: position 14 with six items per page is
    // page 2. A page size of zero gives page 0 and avoids the division.
    m_Observer.SetCurrentPage(perPage > 0 ? position / perPage : 0);
    Gallery_FillActivePage();
    // Setting the id after the call above is early enough, since the fill runs on a later tick and
    // reads it there. The fills ignore ids of 0 and below.
    m_FlashEntryId = entryId;
    m_FlashEndTime = Gallery_Now() + kFlashDuration;
}
