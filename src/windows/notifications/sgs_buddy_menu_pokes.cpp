/*
 * Fills the buddy menu's poke and pair animation sub menus from the poke shop. Three thin methods
 * each pass an enum value to PokeBuild, which picks a table row with the layout names and then
 * runs one shared loop. Shop, template list, layout item and sub menus are all checked before the
 * first clone, so a failed check adds nothing. Small helpers decide which templates are taken,
 * their text and whether they are enabled. Items are appended, and nothing here clears the groups
 * first.
 */
#include "windows/sgs_buddy_menu.h"

#include "presence/sgd_object_template.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/usi_device.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"

#include <string>

// The poke shop's templates as sub-menu items: one clone of the layout's item template per
// template the builder takes, with its price, marker icon and enabled state.

namespace
{
// The values index kPokeBuilders, so both must keep the same order.
enum PokeBuilder
{
    BUILD_PAIR_ANIMS,
    BUILD_POKES,
    BUILD_POKES_FOR_ALL,
};

// The names that differ between the builders. Only the first subMenuCount entries of subMenus are
// looked up; the rest stay null.
struct PokeBuilderRecord
{
    const char* method;
    const char16_t* itemTemplate;
    const char16_t* subMenus[2];
    int32_t subMenuCount;
    // Prefix of the item's action, followed by the template id: "poke" and id 12 give "poke12".
    const char* action;
};

const PokeBuilderRecord kPokeBuilders[] = {
    {"SGS_BuddyMenu_Base::BuddyMenu_Base_SetPairAnims", u"PairAnimMenuItemTemplate",
     {u"PairAnimSubMenu1", u"PairAnimSubMenu2"}, 2, "pairanim"},
    {"SGS_BuddyMenu_Base::BuddyMenu_Base_SetPokes", u"PokeMenuItemTemplate", {u"PokeSubMenu1", u"PokeSubMenu2"},
     2, "poke"},
    {"SGS_BuddyMenu_Base::BuddyMenu_Base_SetPokesForAll", u"PokeAllMenuItemTemplate", {u"PokeAllSubMenu", nullptr},
     1, "pokm"},
};

// The part may stand anywhere in the name; position 0 counts as a hit.
bool PokeNameContains(const SGD_ObjectTemplate& t, const char16_t* part)
{
    return t.m_Name.FindText(MOS_StringTemp(part), 0) >= 0;
}

// A pair name goes to the pair builder alone. The other two also drop "-dj-" and "-quiz-" names
// and split the remainder by subcategory, 0 for BUILD_POKES and 1 for BUILD_POKES_FOR_ALL; other
// subcategories appear in neither.
bool PokeTaken(PokeBuilder builder, const SGD_ObjectTemplate& t)
{
    const bool pair = PokeNameContains(t, u"pair-expression-") || PokeNameContains(t, u"pair-pose-");
    if (builder == BUILD_PAIR_ANIMS) return pair;
    if (pair || PokeNameContains(t, u"-dj-") || PokeNameContains(t, u"-quiz-")) return false;
    return t.m_Subcategory == (builder == BUILD_POKES ? 0 : 1);
}

// The pair animation the item information offers for sale.
bool PokeIsForSale(const SGD_ObjectTemplate& t)
{
    return t.m_TemplateType == 0 && t.m_ObjectKind == 7 && t.m_Category == 6 && t.m_Subcategory == 7 &&
           (t.m_PriceQX > 0 || t.m_PriceQZ > 0);
}

// The label and the use price ("Hug (10 QX)").
MOS_StringT<24, 1> PokeItemText(const SGD_ObjectTemplate& t)
{
    MOS_StringT<24, 1> text(t.m_Info);
    std::string price;
    // QX wins when both prices are set, and without a use price the label stands alone.
    if (t.m_SecondPriceQX > 0)
        price = " (" + std::to_string(t.m_SecondPriceQX) + " QX)";
    else if (t.m_SecondPriceQZ > 0)
        price = " (" + std::to_string(t.m_SecondPriceQZ) + " QZ)";
    text.StringT_AppendAnsi(price.c_str());
    return text;
}

// Without a user, level and credits count as 0, so each template with a use price is disabled. A
// price equal to the credits is affordable: price 10 disables at 9 credits and not at 10.
bool PokeItemDisabled(PokeBuilder builder, const SGD_ObjectTemplate& t, const SGD_User* own)
{
    const int32_t ownLevel = own ? own->m_Acp : 0;
    const int32_t ownQX = own ? own->m_CreditsQX : 0;
    const int32_t ownQZ = own ? own->m_CreditsQZ : 0;
    const bool usePrice = t.m_SecondPriceQX > 0 || t.m_SecondPriceQZ > 0;
    // Templates with m_Acp 1 need a user whose m_Acp is 1, except pair animations without a use
    // price.
    if (t.m_Acp == 1 && ownLevel != 1 && (builder != BUILD_PAIR_ANIMS || usePrice)) return true;
    if (t.m_SecondPriceQX > 0 && t.m_SecondPriceQX > ownQX) return true;
    return t.m_SecondPriceQZ > 0 && t.m_SecondPriceQZ > ownQZ;
}

bool PokeBuild(SGS_BuddyMenu_Base* menu, PokeBuilder builder)
{
    const PokeBuilderRecord& record = kPokeBuilders[builder];
    RTTI_Class* cls = menu->GetClass();
    const auto warn = [&](const char* text) { cls->Class_Warn(record.method, text); };
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_Shop* shop = presence ? presence->Presence_GetPokeShop() : nullptr;
    if (!shop)
    {
        warn("shop data not found");
        return false;
    }
    DAB_Node* list = shop->Shop_GetTemplateList();
    if (!list)
    {
        warn("template list not found");
        return false;
    }
    if (list->Node_GetNumOfChildren() == 0)
    {
        warn("no templates in list");
        return false;
    }
    USI_Node_Window* window = menu->Menu_GetWindow();
    USI_Node* itemTemplate = window ? window->FindNodeByName(MOS_StringTemp(record.itemTemplate)) : nullptr;
    if (!USI_Node_MenuItem::DynamicCast(itemTemplate))
    {
        warn("menu template not found");
        return false;
    }
    USI_Node* subMenus[2] = {nullptr, nullptr};
    USI_Node_Group* groups[2] = {nullptr, nullptr};
    // All groups are resolved before cloning starts, so a missing second sub menu cannot leave the
    // first one half filled.
    for (int32_t i = 0; i < record.subMenuCount; ++i)
    {
        subMenus[i] = window->FindNodeByName(MOS_StringTemp(record.subMenus[i]));
        // The search starts at the sub menu, not the window, because each sub menu has its own
        // group of this name.
        groups[i] = subMenus[i] ? USI_Node_Group::DynamicCast(subMenus[i]->FindNodeByName(MOS_StringTemp(u"MenuItems")))
                                : nullptr;
        if (!groups[i])
        {
            warn("sub menu not found");
            return false;
        }
    }
    const SGD_User* own = presence->Presence_GetUser();
    USI_Device* device = USI_Device::GetInstance();
    int32_t made = 0;
    for (int32_t i = 0; i < list->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = list->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGD_ObjectTemplate::GetStaticClass())) continue;
        const SGD_ObjectTemplate& t = *static_cast<SGD_ObjectTemplate*>(child);
        if (!PokeTaken(builder, t)) continue;
        USI_Node_MenuItem* item =
            device ? USI_Node_MenuItem::DynamicCast(device->CloneObject(itemTemplate)) : nullptr;
        // A failed clone is skipped silently and not counted in made.
        if (!item) continue;
        item->Text = PokeItemText(t);
        item->Action = MOS_StringT<24, 1>((record.action + std::to_string(t.m_TemplateId)).c_str());
        item->CreateResources(1);
        // The first match decides: for sale, then m_De, then m_Acp. With -1 the clone keeps the
        // switch setting it came with.
        int32_t icon = -1;
        if (builder == BUILD_PAIR_ANIMS && PokeIsForSale(t))
            icon = 3;
        else if (t.m_De == 1)
            icon = 1;
        else if (t.m_Acp == 1)
            icon = 2;
        if (icon >= 0)
            if (auto* icons = USI_Node_Switch::DynamicCast(item->FindNodeByName(MOS_StringTemp(u"IconSwitch"))))
                icons->SetActiveChild(icon);
        if (PokeItemDisabled(builder, t, own)) item->Disable();
        // With two sub menus the items alternate by made, not by i, so skipped templates do not
        // unbalance them: five items end up as three and two.
        groups[record.subMenuCount == 2 ? made % 2 : 0]->InsertChild(item, -1);
        ++made;
    }
    for (int32_t i = 0; i < record.subMenuCount; ++i) subMenus[i]->CreateResources(0);
    // False without a warning when the builder took no template.
    return made > 0;
}
} // namespace

bool SGS_BuddyMenu_Base::BuddyMenu_Base_SetPokes()
{
    return PokeBuild(this, BUILD_POKES);
}

bool SGS_BuddyMenu_Base::BuddyMenu_Base_SetPokesForAll()
{
    return PokeBuild(this, BUILD_POKES_FOR_ALL);
}

bool SGS_BuddyMenu_Base::BuddyMenu_Base_SetPairAnims()
{
    return PokeBuild(this, BUILD_PAIR_ANIMS);
}
