/*
 * Fills the context menu of a room user from presence data and the caller's flags, then turns the
 * picked entry into an event carrying that user's id. The start opens the base menu, sets the
 * target, adjusts the items and shows the menu last, so every change is in place before it
 * appears. A handler on the user's data ties the menu's life to it. Picked actions return as text,
 * which is matched first against the shared pages and then against this menu's own keys.
 */
#include "windows/sgs_chat_scene_buddy_menu.h"

#include "data/dab_factory.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"

RTTI_DEFINE_CLASS(SGS_ChatSceneBuddyMenu, "SGS_ChatSceneBuddyMenu", SGS_BuddyMenu_Base)

SGS_ChatSceneBuddyMenu::SGS_ChatSceneBuddyMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ChatSceneBuddyMenu::~SGS_ChatSceneBuddyMenu()
{
    m_UserDeletedHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_ChatSceneBuddyMenu::ChatSceneBuddyMenu_Start(SGS_User* avatar, int32_t ignorable, int32_t canKick,
                                                      uint64_t lastMessageTime)
{
    ContextMenu_Start();
    BuddyMenu_Base_SetTarget(avatar);
    m_LastMessageTime = lastMessageTime;
    SGD_User* user = m_UserData.Get();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    // Without user data the id is 0 and the name wildcard empty. Without the presence client
    // nobody counts as ignored and the status is 0.
    const int32_t userId = user ? user->m_UserId : 0;
    // Blocked: one side ignores the other; ignored: the own user ignores this one.
    const bool blocked = presence && presence->Presence_IsIgnored(userId);
    const bool ignored = presence && presence->Presence_IsIgnoredByOwnUser(userId);
    const int32_t status = presence ? presence->Presence_GetBuddyStatus(userId) : 0;
    ContextMenu_SetWildcard(0, user ? user->m_DisplayName : Text());
    if (ignored) ContextMenu_SetItemChecked(u"Ignore", 1);
    if (ignorable == 0 || status == 1) ContextMenu_DisableItem(u"Ignore");
    if (canKick == 0) ContextMenu_DisableItem(u"KickMenu");
    // A line after the server's time counts as old, even one so late that the difference wraps
    // around to a small age.
    const uint64_t serverTime = presence ? uint64_t(presence->Presence_GetServerTime()) : uint64_t(INT64_MAX);
    // Example: at server time 10000 a line from 6400 is 3600 seconds old and can still be
    // reported, one from 6399 cannot. Without the presence client the time is INT64_MAX, which
    // makes any ordinary line too old.
    if (lastMessageTime == kNoMessage || lastMessageTime > serverTime ||
        serverTime - lastMessageTime > kReportWindowSeconds)
        ContextMenu_DisableItem(u"ReportAbuse");
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (own && own->m_Acp == 1)
        ContextMenu_EnableItem(u"Kick120Item");
    else
        ContextMenu_DisableItem(u"Kick120Item");
    if (user && (user->m_UserFlags & SGD_User::UF_AUTO_TRANSLATE))
        ContextMenu_SetItemChecked(u"Translate", 1);

    bool pokesForAll = false;
    // A blocked user skips both poke calls through the short circuit. When BuddyMenu_Base_SetPokes
    // finds nothing for an unblocked user, only the two personal poke menus go, and the pokes for
    // everybody still get their own try.
    if (!blocked && BuddyMenu_Base_SetPokes())
        pokesForAll = BuddyMenu_Base_SetPokesForAll();
    else
    {
        ContextMenu_RemoveItem(u"PokeMenu1");
        ContextMenu_RemoveItem(u"PokeMenu2");
        if (!blocked) pokesForAll = BuddyMenu_Base_SetPokesForAll();
    }
    if (!pokesForAll) ContextMenu_RemoveItem(u"PokeAllMenu");
    if (blocked)
    {
        // Neither pokes nor pair animations, whispers, files or translations for a blocked user.
        for (const char16_t* name :
             {u"Whisper", u"SendFile", u"Translate", u"PairAnimMenu1", u"PairAnimMenu2"})
            ContextMenu_RemoveItem(name);
    }
    else
        ChatSceneBuddyMenu_UpdatePairAnims();

    for (const char16_t* name : {u"Present", u"Add", u"InfoOld", u"UserShop"}) ContextMenu_RemoveItem(name);
    // From here on the deletion of the user's data also ends the menu, so the connection is made
    // before the menu is shown.
    if (user)
        EVS_Connect(user->NodeGetsDeleted, user, this, m_UserDeletedHandler,
                    &SGS_ChatSceneBuddyMenu::OnNodeGetsDeletedImplementation);
    ContextMenu_ShowAtPointer();
}

int32_t SGS_ChatSceneBuddyMenu::ChatSceneBuddyMenu_UpdatePairAnims()
{
    SGD_User* user = m_UserData.Get();
    SGS_User* avatar = m_Avatar.Get();
    // The conditions run from left to right, so BuddyMenu_Base_SetPairAnims fills the menus only
    // for a user with a positive presence state whose avatar reports reachability 3. The result
    // goes to the base either way, so a refusal is applied too.
    const bool offered = user && user->m_PresenceState > 0 && avatar &&
                         avatar->User_GetPairAnimationReachability() == 3 && BuddyMenu_Base_SetPairAnims();
    return BuddyMenu_Base_OfferPairAnims(offered);
}

void SGS_ChatSceneBuddyMenu::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    // The connection goes first, while the event is still being handled. The deletion comes last
    // because it may end this object, so no member may be touched after it. The cast relies on the
    // menu's list owner being a DAB_Factory.
    m_UserDeletedHandler.Handler_DisconnectAll();
    DAB_Node* node = this;
    if (auto* factory = static_cast<DAB_Factory*>(Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

void SGS_ChatSceneBuddyMenu::ContextMenu_HandleMenuItem(const Text& action)
{
    // A user who has left finds no menu; a click in the same frame finds no user.
    SGD_User* user = BuddyMenu_Base_GetUser();
    if (!user) return;
    // The id is copied before any event fires, so the branches below need neither the user nor his
    // data again.
    const int32_t userId = user->m_UserId;
    const MOS_StringTemp word(action);
    // The pages share no key or prefix with the other actions.
    if (BuddyMenu_Base_HandlePageAction(word)) return;
    auto is = [&word](const char* key) { return word.StringTemp_CompareNoCaseChars(key) == 0; };
    // Whole keys are compared without regard to case. Prefixed keys carry a template id behind the
    // prefix: "poke17" is read from index 4 and fires this user's id with 17, while "pokm17" fires
    // user 0 with 17. An unknown action falls through without an event.
    if (is("whisper"))
        WhisperButtonClicked.Event_Fire(userId);
    else if (BuddyMenu_Base_HasPrefix(word, "poke"))
        PokeButtonClicked.Event_Fire(userId, BuddyMenu_Base_ReadNumber(word, 4));
    else if (BuddyMenu_Base_HasPrefix(word, "pokm"))
        PokeButtonClicked.Event_Fire(0, BuddyMenu_Base_ReadNumber(word, 4));
    else if (BuddyMenu_Base_HasPrefix(word, "pairanim"))
    {
        const int32_t templateId = BuddyMenu_Base_ReadNumber(word, 8);
        // A pair animation travels through the same event as a poke, and only if the base lets
        // this template pass.
        if (BuddyMenu_Base_HandlePairAnim(templateId, "SGS_ChatSceneBuddyMenu::ContextMenu_HandleMenuItem"))
            PokeButtonClicked.Event_Fire(userId, templateId);
    }
    else if (is("ignore"))
        IgnoreUserClicked.Event_Fire(userId);
    else if (is("sendfile"))
        SendFile.Event_Fire(userId);
    else if (is("translate"))
        AutoTranslateToggled.Event_Fire(userId);
    else if (is("report"))
        ReportUserClicked.Event_Fire(userId, m_LastMessageTime);
    else if (is("kick"))
        KickUserClicked.Event_Fire(userId);
    else if (is("ban5"))
        BanUserShortClicked.Event_Fire(userId);
    else if (is("ban30"))
        BanUserLongClicked.Event_Fire(userId);
    else if (is("ban120"))
        BanUserVeryLongClicked.Event_Fire(userId);
}
