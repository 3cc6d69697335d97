/*
 * Builds the menu for one buddy's avatar, keeps its entries in step with the buddy's room and
 * presence, and carries out the picked action. The base class holds the target, an avatar and the
 * user behind it, along with number parsing, pair animation checks and web pages. SGS_BuddyMenu
 * fills the entries in BuddyMenu_Start and then connects two handlers to the buddy, which redo the
 * entries that depend on the changed value. A pick arrives as an action word, some with a number
 * at the end, and leaves as an event or a presence request.
 */
#include "windows/sgs_buddy_menu.h"

#include "net/net_net_code.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"

#include <cstring>
#include <limits>

RTTI_DEFINE_CLASS(SGS_BuddyMenu_Base, "SGS_BuddyMenu_Base", SGS_ContextMenu)
RTTI_DEFINE_CLASS(SGS_BuddyMenu, "SGS_BuddyMenu", SGS_BuddyMenu_Base)

namespace
{
// The pair animation that the item information window offers for sale.
bool BuddyMenuIsPairAnimForSale(const SGD_ObjectTemplate& t)
{
    // One price of at least 1 is enough. With both prices at 0 the template is not for sale, and
    // BuddyMenu_Base_HandlePairAnim lets the caller go on with it.
    return t.m_TemplateType == 0 && t.m_ObjectKind == 7 && t.m_Category == 6 && t.m_Subcategory == 7 &&
           (t.m_PriceQX >= 1 || t.m_PriceQZ >= 1);
}
} // namespace

// ---- SGS_BuddyMenu_Base ----

SGS_BuddyMenu_Base::SGS_BuddyMenu_Base()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BuddyMenu_Base::~SGS_BuddyMenu_Base()
{
    m_UserData.Reference_Assign(nullptr);
    m_Avatar.Reference_Assign(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_User* SGS_BuddyMenu_Base::BuddyMenu_Base_GetAvatar() const
{
    return m_Avatar.Get();
}

// Gives null once the user or this menu is garbage, so actions picked late do nothing. The code
// that fills the entries reads m_UserData directly and skips this test.
SGD_User* SGS_BuddyMenu_Base::BuddyMenu_Base_GetUser() const
{
    SGD_User* user = m_UserData.Get();
    return user && !user->Node_IsGarbage() && !Node_IsGarbage() ? user : nullptr;
}

// The user is derived from the avatar just stored, so the two stay a pair: a null avatar, or one
// without user data, clears the user too.
void SGS_BuddyMenu_Base::BuddyMenu_Base_SetTarget(SGS_User* avatar)
{
    m_Avatar.Reference_Assign(avatar);
    SGS_User* set = m_Avatar.Get();
    SGS_UserData* data = set ? set->User_GetUserData() : nullptr;
    m_UserData.Reference_Assign(data ? data->UserData_GetNode() : nullptr);
}

// Reads a signed number after optional spaces and stops at the first other character: "poke12"
// from 4 gives 12, "poke -3" gives -3. Without digits, or with a start past the end, the result is
// 0.
int32_t SGS_BuddyMenu_Base::BuddyMenu_Base_ReadNumber(const MOS_StringTemp& text, int32_t start)
{
    int32_t i = start < 0 ? 0 : start;
    while (i < text.m_Length && text.m_Text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.m_Length && text.m_Text[i] == u'-')
    {
        negative = true;
        ++i;
    }
    // Counted in 64 bits and held at the 32-bit limits, so a long run of digits cannot overflow.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t value = 0;
    for (; i < text.m_Length && text.m_Text[i] >= u'0' && text.m_Text[i] <= u'9'; ++i)
    {
        value = value * 10 + int64_t(text.m_Text[i] - u'0');
        // Clamping after each digit keeps the next step small: from 2147483647 another digit gives
        // at most 21474836479, which 64 bits hold easily.
        if (value > limit) value = limit;
    }
    // The negation is done in 64 bits because the negative limit, 2147483648, has no positive
    // 32-bit form.
    return int32_t(negative ? -value : value);
}

// The length is tested first, so the view of the leading characters cannot reach past the text.
// Anything may follow the prefix, such as the number in "poke12".
bool SGS_BuddyMenu_Base::BuddyMenu_Base_HasPrefix(const MOS_StringTemp& text, const char* prefix)
{
    const int32_t length = int32_t(std::strlen(prefix));
    return text.m_Length >= length && MOS_StringTemp(text.m_Text, length).StringTemp_EqualsChars(prefix);
}

// Switches both entries together and returns the choice as 1 or 0, which BuddyMenu_UpdatePairAnims
// hands on.
int32_t SGS_BuddyMenu_Base::BuddyMenu_Base_OfferPairAnims(bool offered)
{
    for (const char16_t* name : {u"PairAnimMenu1", u"PairAnimMenu2"})
    {
        if (offered)
            ContextMenu_EnableItem(name);
        else
            ContextMenu_DisableItem(name);
    }
    return offered ? 1 : 0;
}

// True tells the caller to go on with the animation. False means there is nothing left to do: the
// shop or template was not found, or the template is for sale and its information window was
// requested instead.
bool SGS_BuddyMenu_Base::BuddyMenu_Base_HandlePairAnim(int32_t templateId, const char* method)
{
    RTTI_Class* record = GetClass();
    auto warn = [&](const char* text) { record->Class_Warn(method, MOS_StringTemp(Text(text))); };
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_Shop* shop = presence ? presence->Presence_GetPokeShop() : nullptr;
    if (!shop)
    {
        warn("shop data not found");
        return false;
    }
    SGD_ObjectTemplate* found = shop->Shop_FindObjectTemplate(templateId);
    if (!found)
    {
        warn("selected animation not found");
        return false;
    }
    if (BuddyMenuIsPairAnimForSale(*found))
    {
        if (SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance())
            ui->ShowTemplateInfo.Event_Fire(found, nullptr);
        return false;
    }
    return true;
}

// True means the word was a page action, even if no page could be opened, so the caller must not
// try it against its other actions.
bool SGS_BuddyMenu_Base::BuddyMenu_Base_HandlePageAction(const MOS_StringTemp& action)
{
    auto is = [&action](const char* key) { return action.StringTemp_CompareNoCaseChars(key) == 0; };
    if (is("info") || is("profile"))
        BuddyMenu_Base_ShowNickPage();
    else if (is("outfit"))
        BuddyMenu_Base_OpenUserPage(u"users/avatar/");
    else if (is("rooms"))
        BuddyMenu_Base_OpenUserPage(u"users/scenes/");
    else
        return false;
    return true;
}

void SGS_BuddyMenu_Base::BuddyMenu_Base_ShowNickPage()
{
    SGD_User* user = BuddyMenu_Base_GetUser();
    SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance();
    if (user && ui) ui->FireStringEvent(u"ShowNickPage", MOS_StringTemp(user->m_Name));
}

void SGS_BuddyMenu_Base::BuddyMenu_Base_OpenUserPage(const char16_t* path)
{
    SGD_User* user = BuddyMenu_Base_GetUser();
    SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance();
    if (!user || !ui) return;
    // Another user's nick must not change the path or the query of the page.
    const Text segment = NET_NetCode_EncodePathSegment(user->m_Name);
    // An empty segment would leave just the folder, such as "users/avatar/", with no user in the
    // address.
    if (segment.StringMemory_IsEmpty()) return;
    Text address(path);
    address += segment;
    ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(address, 0);
}

// ---- SGS_BuddyMenu ----

SGS_BuddyMenu::SGS_BuddyMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BuddyMenu::~SGS_BuddyMenu()
{
    // Both handlers call methods of this menu, so they are cut before its members are destroyed.
    m_PresenceHandler.Handler_DisconnectAll();
    m_RoomHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_BuddyMenu::BuddyMenu_Start(SGS_User* buddyAvatar, int32_t sendFileOff)
{
    ContextMenu_Start();
    BuddyMenu_Base_SetTarget(buddyAvatar);
    SGD_User* buddy = m_UserData.Get();
    ContextMenu_SetWildcard(0, buddy ? buddy->m_DisplayName : Text());
    // Each start disables exactly one of the two: a nonzero sendFileOff turns off SendFile, zero
    // turns off Chat.
    ContextMenu_DisableItem(sendFileOff != 0 ? u"SendFile" : u"Chat");
    ContextMenu_RemoveItem(u"Details");
    ContextMenu_SetItemChecked(u"Translate",
                               buddy && (buddy->m_UserFlags & SGD_User::UF_AUTO_TRANSLATE) ? 1 : 0);
    // Without pokes to list, both submenus are removed. With pokes they stay, disabled while the
    // buddy's state is below 1, the same threshold that BuddyMenu_UpdatePokes uses later.
    if (BuddyMenu_Base_SetPokes())
    {
        if (!buddy || buddy->m_PresenceState < 1)
        {
            ContextMenu_DisableItem(u"PokeMenu1");
            ContextMenu_DisableItem(u"PokeMenu2");
        }
    }
    else
    {
        ContextMenu_RemoveItem(u"PokeMenu1");
        ContextMenu_RemoveItem(u"PokeMenu2");
    }
    // Pokes for everybody belong to the room's menu.
    ContextMenu_RemoveItem(u"PokeAllMenu");
    BuddyMenu_UpdatePairAnims();
    // Without a user the menu still opens, with an empty name and no handlers to update it.
    if (buddy)
    {
        EVS_Connect(buddy->RoomChanged, buddy, this, m_RoomHandler,
                    &SGS_BuddyMenu::OnRoomChangedImplementation);
        EVS_Connect(buddy->PresenceStateChanged, buddy, this, m_PresenceHandler,
                    &SGS_BuddyMenu::OnPresenceStateChangedImplementation);
    }
    BuddyMenu_UpdateRoomItems();
    ContextMenu_ShowAtPointer();
}

// A missing user counts as state -1 and room 0, values that fail the tests below, so no separate
// null checks are needed there.
void SGS_BuddyMenu::BuddyMenu_UpdateRoomItems()
{
    SGD_User* buddy = m_UserData.Get();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    const int32_t buddyState = buddy ? buddy->m_PresenceState : -1;
    const int32_t buddyRoom = buddy ? buddy->m_RoomId : 0;
    const int32_t ownState = own ? own->m_PresenceState : -1;
    const int32_t ownRoom = own ? own->m_RoomId : 0;
    // A nonzero room also proves that the user exists, which is what makes reading the room name
    // valid here and in the next line.
    ContextMenu_SetWildcard(1, buddyRoom != 0 ? buddy->m_RoomName : Text());
    ContextMenu_SetWildcard(2, ownRoom != 0 ? own->m_RoomName : Text());
    // Join needs the buddy in a room other than the user's own: rooms 7 and 5 enable it, 7 and 7
    // do not, and neither does a buddy in room 0.
    if (buddyRoom != 0 && buddyRoom != ownRoom && ownState > 0)
        ContextMenu_EnableItem(u"Join");
    else
        ContextMenu_DisableItem(u"Join");
    // Invite needs a room of the user's own to offer. With the user in room 5 and the buddy in
    // room 0 at state 1, Invite is on while Join is off.
    if (ownRoom != 0 && buddyRoom != ownRoom && ownState > 0 && (buddyState == 1 || buddyState == 2))
        ContextMenu_EnableItem(u"Invite");
    else
        ContextMenu_DisableItem(u"Invite");
}

// The room entries are redone as well, since Invite depends on the buddy's presence state.
void SGS_BuddyMenu::BuddyMenu_UpdatePokes()
{
    BuddyMenu_UpdateRoomItems();
    SGD_User* buddy = m_UserData.Get();
    if (buddy && buddy->m_PresenceState > 0)
    {
        ContextMenu_EnableItem(u"PokeMenu1");
        ContextMenu_EnableItem(u"PokeMenu2");
    }
    else
    {
        ContextMenu_DisableItem(u"PokeMenu1");
        ContextMenu_DisableItem(u"PokeMenu2");
    }
    BuddyMenu_UpdatePairAnims();
}

int32_t SGS_BuddyMenu::BuddyMenu_UpdatePairAnims()
{
    SGS_User* avatar = m_Avatar.Get();
    bool offered = avatar && avatar->User_GetPairAnimationReachability() == 3;
    // A negative m_PairAnimsFilled means not tried yet, 0 that there was nothing to list, 1 that
    // the list is filled. An avatar out of reach does not use up the one attempt, but a result of
    // 0 stays for later calls.
    if (offered)
    {
        // Filled once: later changes only enable or disable the entries, so nothing is listed twice.
        if (m_PairAnimsFilled < 0) m_PairAnimsFilled = BuddyMenu_Base_SetPairAnims() ? 1 : 0;
        offered = m_PairAnimsFilled == 1;
    }
    return BuddyMenu_Base_OfferPairAnims(offered);
}

void SGS_BuddyMenu::OnRoomChangedImplementation(const EVS_RecordT<>&)
{
    BuddyMenu_UpdateRoomItems();
}

void SGS_BuddyMenu::OnPresenceStateChangedImplementation(const EVS_RecordT<>&)
{
    BuddyMenu_UpdatePokes();
}

void SGS_BuddyMenu::ContextMenu_HandleMenuItem(const Text& action)
{
    SGD_User* buddy = BuddyMenu_Base_GetUser();
    if (!buddy) return;
    const MOS_StringTemp word(action);
    // The pages share no key or prefix with the other actions.
    if (BuddyMenu_Base_HandlePageAction(word)) return;
    auto is = [&word](const char* key) { return word.StringTemp_CompareNoCaseChars(key) == 0; };
    SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance();
    if (is("chat"))
        StartChat.Event_Fire();
    else if (BuddyMenu_Base_HasPrefix(word, "poke"))
        PokeButtonClicked.Event_Fire(BuddyMenu_Base_ReadNumber(word, 4));
    else if (BuddyMenu_Base_HasPrefix(word, "pairanim"))
    {
        // Skips the 8 letters of the prefix: "pairanim250" gives template 250. Pokes and pair
        // animations then share PokeButtonClicked, so its number can be either.
        const int32_t templateId = BuddyMenu_Base_ReadNumber(word, 8);
        if (BuddyMenu_Base_HandlePairAnim(templateId, "SGS_BuddyMenu::ContextMenu_HandleMenuItem"))
            PokeButtonClicked.Event_Fire(templateId);
    }
    else if (is("join"))
    {
        // The room id is read at the click, so a buddy who moved while the menu was open is
        // followed to the current room.
        SGS_Scene* scene = Member_GetScene();
        if (ui && scene)
            ui->SceneRequestReceived.Event_Fire(Text(scene->Node_GetName()), buddy->m_RoomId, nullptr);
    }
    else if (is("invite"))
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
        // The user's own room is tested again because it may have been left since the entry was
        // enabled; room 0 sends no request.
        if (own && own->m_RoomId != 0) presence->Presence_SendRequest(buddy->m_UserId, own->m_RoomId);
    }
    else if (is("sendfile"))
        SendFile.Event_Fire();
    else if (is("translate"))
        AutoTranslateToggled.Event_Fire();
    else if (is("hide"))
        CloseBuddy.Event_Fire();
}
