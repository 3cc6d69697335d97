/*
 * Keeps the presence client's data as a tree of named child nodes, turns server messages into
 * changes and events, and tracks the server's clock. Presence_Start builds the tree and joins the
 * heart-beat; Presence_ConnectTo then opens the connection. Lookups go by name or dotted path each
 * time, so no node pointer is stored and a missing node reads as null. Hello sets the clock, a
 * ping asks for a first correction, and from then on the heart-beat renews it. The heart-beat also
 * switches the own user between present and away by idle time.
 */
#include "presence/sgp_presence_controller.h"

#include "base/mos_string_tokenizer.h"
#include "base/mos_unicode.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "net/net_md5.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "runtime/rtti_heart_beat.h"

#include <algorithm>
#include <climits>

RTTI_DEFINE_CLASS(SGP_PresenceController, "SGP_PresenceController", ANW_Connection_Presence)

namespace
{
// The controller built last, or null. It does not own the object.
SGP_PresenceController* g_PresenceController = nullptr;

// A signed decimal: leading blanks skipped, an optional minus, digits up to the first other unit;
// 0 without digits. Values beyond 32 bits saturate.
int32_t PresenceParseDecimal(const MOS_StringT<24, 1>& text)
{
    const char16_t* s = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    while (i < n && s[i] == u' ') ++i;
    bool negative = false;
    if (i < n && s[i] == u'-')
    {
        negative = true;
        ++i;
    }
    int64_t value = 0;
    // Digits stop being added once the value is past the 32-bit range, so a long text cannot
    // overflow the 64-bit sum. "99999999999" stops at 9999999999 and returns INT32_MAX; " -12a"
    // returns -12.
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i)
        if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (s[i] - u'0');
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}
} // namespace

// Uses the text transport's factory; the other constructor lets the caller supply a different one.
SGP_PresenceController::SGP_PresenceController()
    : SGP_PresenceController(&NET_Transport_Client_IPW_Txt::Transport_Create)
{
}

SGP_PresenceController::SGP_PresenceController(NET_TransportFactory transportFactory)
    : ANW_Connection_Presence(std::move(transportFactory))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // A later controller takes over as the instance, even while an earlier one is still alive.
    g_PresenceController = this;
    SGA_PresenceEvents::Role_Install(this);

    EVS_Connect(Disconnected, this, this, m_DisconnectedHandler,
                &SGP_PresenceController::OnDisconnectedImplementation);
}

SGP_PresenceController::~SGP_PresenceController()
{
    // Leaves the heart-beat first, so that no beat reaches an object being torn down. m_HeartBeat
    // is set only by Presence_Start and may still be null.
    if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
    SGA_PresenceEvents::Role_Remove(this);
    // Cleared only when it still points here; otherwise the destruction of an old controller would
    // hide a newer one.
    if (g_PresenceController == this) g_PresenceController = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGP_PresenceController* SGP_PresenceController::GetInstance()
{
    return g_PresenceController;
}

void SGP_PresenceController::OnCacheAssetDataReceivedImplementation(
    const EVS_RecordT<uint32_t, const JSN_Array*>& record)
{
    // The announced count goes into the begin and end events only; the loop runs by the array's
    // own length, which may differ.
    const int32_t count = int32_t(record.Arg<0>());
    CacheBegin.Event_Fire(CACHE_ASSETS, count);
    const JSN_Array* array = record.Arg<1>();
    // A reply without an array still closes what CacheBegin opened, with a count of 0, so that
    // listeners do not wait for more.
    if (!array)
    {
        RTTI_Class* cls = GetStaticClass();
        cls->Class_LogIfEnabled(RTTI_Class::LOG_WARN,
                                "SGP_PresenceController::OnCacheAssetDataReceivedImplementation",
                                Text("no cache data received!"));
        CacheEnd.Event_Fire(CACHE_ASSETS, 0);
        return;
    }
    const Text empty;
    for (int32_t i = 0; i < array->Node_GetCount(); ++i)
    {
        const JSN_Section* section = JSN_Node::Node_AsSection(array->Array_GetNode(i));
        // An array element that is no section is skipped and fires nothing, though the announced
        // count is not lowered.
        if (!section) continue;
        const Text name(section->Section_GetStringOrDefault(JSN_View(u"N"), empty));
        // The numbers arrive as strings. A missing key gives the empty default, which parses to 0.
        const int32_t t = PresenceParseDecimal(section->Section_GetStringOrDefault(JSN_View(u"T"), empty));
        const int32_t v = PresenceParseDecimal(section->Section_GetStringOrDefault(JSN_View(u"V"), empty));
        const int32_t c = PresenceParseDecimal(section->Section_GetStringOrDefault(JSN_View(u"C"), empty));
        // The event's argument order is name, C, T, V, which is not the order in which the keys
        // are read.
        AssetCacheData.Event_Fire(name, c, t, v);
    }
    CacheEnd.Event_Fire(CACHE_ASSETS, count);
}

void SGP_PresenceController::OnCacheAssetDataFailedImplementation(const EVS_RecordT<Text>&)
{
    // A failed request has fired no CacheBegin, so listeners must accept an end on its own.
    CacheEnd.Event_Fire(CACHE_ASSETS, 0);
}

bool SGP_PresenceController::Presence_GetUserNumber(int32_t& out) const
{
    const SGD_User* user = Presence_GetUser();
    // A user node exists as soon as the tree is set up; an id of -1 tells that it has no number
    // yet. out is left untouched in that case.
    if (!user || user->m_UserId == -1) return false;
    out = user->m_UserId;
    return true;
}

// ---- behaviours ----

void SGP_PresenceController::OnEventBehavior(int32_t fid, int32_t, const String& val)
{
    // A behaviour for a user without an avatar visual is dropped.
    if (SGD_Visual* visual = Presence_GetAvatarVisual(fid)) visual->BehaviorChanged.Event_Fire(val, int64_t(-1));
}

// ---- the data tree ----

template <class T> T* SGP_PresenceController::Presence_Find(const MOS_StringTemp& nameOrPath) const
{
    // Shared by all typed getters below. They return null when the node is absent, so callers have
    // to check.
    return FindNode<T>(nameOrPath);
}

template <class T>
T* SGP_PresenceController::Presence_CreateChild(const char16_t* name, const char16_t* templatePath, bool* created)
{
    // Set first, so that every early return reports that nothing new was made.
    if (created) *created = false;
    // An existing child of the right class is handed back as it is, which lets the setup run again
    // without losing data.
    if (T* existing = Presence_Find<T>(MOS_StringTemp(name))) return existing;
    T* child = SGD_CreateFromTemplate<T>(this, MOS_StringTemp(templatePath), MOS_StringTemp(name));
    if (!child) return nullptr;
    // Attaching can be refused; the parent check that follows is what detects it.
    Node_ChildAttach(child);
    // A child of that name but another class keeps its place; the copy goes.
    if (child->Node_GetParent() != this)
    {
        SGD_DeleteNode(child);
        return nullptr;
    }
    if (created) *created = true;
    return child;
}

// Leaves the clock values, the last request time and the connection name alone.
// Presence_SetupDataTree resets those itself, so they survive Presence_ResetDataTree.
void SGP_PresenceController::Presence_ResetMembers()
{
    m_Flags = 0;
    m_SessionKey = Text();
    m_PurchaseCounter = 0;
    m_PendingPurchase = 0;
    m_PendingEquip = 0;
    m_NodeCounter = 0;
    m_InvitationCounter = 0;
    m_AutomaticPresenceState = -1;
}

void SGP_PresenceController::Presence_SetupDataTree()
{
    Presence_ResetMembers();
    m_ConnectionName = Text();
    // INT64_MAX stands for "not known" in all three: no request sent yet, and no server time to
    // compute with.
    m_LastTimeRequest = INT64_MAX;
    m_ServerClock = INT64_MAX;
    m_LocalClockAtSync = INT64_MAX;

    Presence_CreateChild<SGP_Roster>(u"roster", u"presence.template.roster", nullptr);
    Presence_CreateChild<SGD_User>(u"user", u"data.template.user", nullptr);

    if (SGP_ChatStore* store = SGP_ChatStore::Role_Get()) store->ChatStore_Create();

    Presence_CreateChild<SGP_Inventory>(u"inventory", u"presence.template.inventory", nullptr);
    Presence_CreateChild<SGP_AnimationList>(u"animationlist", u"presence.template.animationlist", nullptr);
    Presence_CreateChild<SGP_RoomList>(u"roomlist", u"presence.template.roomlist", nullptr);
    Presence_CreateChild<SGP_RoomList>(u"roominfolist", u"presence.template.roomlist", nullptr);
    Presence_CreateChild<SGD_Shop>(u"pokeshop", u"data.template.shop", nullptr);
    bool created = false;
    // The preview shop gets its fixed values only when it was made just now; one that already
    // existed keeps its own.
    if (SGD_Shop* preview = Presence_CreateChild<SGD_Shop>(u"previewshop", u"data.template.shop", &created);
        preview && created)
        preview->Shop_Set(0, Text(u"user"), Text(u"Cart"), 0, 0, 0, 0);

    SGP_PresenceWeb* web = SGP_PresenceWeb::Role_Get();
    // Without a web role or its sender there is nothing to listen to, and the tree is still
    // complete.
    if (RTTI_Node* requester = web ? web->PresenceWeb_GetSender() : nullptr)
    {
        const SGP_PresenceWeb::Events events = web->PresenceWeb_GetEvents();
        // Each handler is connected only if it is not yet connected, because this setup may run
        // more than once.
        if (events.cacheAssetDataReceived &&
            !events.cacheAssetDataReceived->Event_IsConnected(&m_CacheAssetDataReceivedHandler))
            EVS_Connect(*events.cacheAssetDataReceived, requester, this, m_CacheAssetDataReceivedHandler,
                        &SGP_PresenceController::OnCacheAssetDataReceivedImplementation);
        if (events.cacheAssetDataFailed &&
            !events.cacheAssetDataFailed->Event_IsConnected(&m_CacheAssetDataFailedHandler))
            EVS_Connect(*events.cacheAssetDataFailed, requester, this, m_CacheAssetDataFailedHandler,
                        &SGP_PresenceController::OnCacheAssetDataFailedImplementation);
        if (events.itemBuyReceived && !events.itemBuyReceived->Event_IsConnected(&m_ItemBuyReceivedHandler))
            EVS_Connect(*events.itemBuyReceived, requester, this, m_ItemBuyReceivedHandler,
                        &SGP_PresenceController::OnItemBuyReceivedImplementation);
    }
}

// Empties the tree but keeps its structure: the roster, inventory, shops and lists stay as nodes,
// so pointers to those containers are not invalidated. Only the user node is exchanged.
void SGP_PresenceController::Presence_ResetDataTree()
{
    Presence_ResetMembers();
    if (SGP_Roster* roster = Presence_GetRoster()) roster->Roster_Clear();

    // The old user has to go before the new one is requested, because Presence_CreateChild returns
    // a child that already bears the name.
    SGD_DeleteNode(Presence_Find<DAB_Node>(MOS_StringTemp(u"user")));
    Presence_CreateChild<SGD_User>(u"user", u"data.template.user", nullptr);

    if (SGP_Inventory* inventory = Presence_GetInventory()) inventory->Inventory_Clear();
    if (SGP_AnimationList* animations = Presence_GetAnimationList()) animations->AnimationList_Clear();
    if (SGP_RoomList* rooms = Presence_GetRoomList()) rooms->RoomList_Clear();
    if (SGP_RoomList* rooms = Presence_GetRoomInfoList()) rooms->RoomList_Clear();
    if (SGD_Shop* shop = Presence_GetPreviewShop()) shop->Shop_ClearTemplates();
    if (SGD_Shop* shop = Presence_GetPokeShop()) shop->Shop_ClearTemplates();

    static const char16_t* const kLists[] = {u"avatarlist",    u"avatarvisuals", u"userinfos",
                                             u"userinfos2",    u"notifications", u"pokes",
                                             u"invitations",   u"randomchats",   u"objecttemplates"};
    // Only the children are deleted; the named list nodes remain for the next session's records.
    for (const char16_t* name : kLists) SGD_DeleteChildren(Presence_Find<DAB_Node>(MOS_StringTemp(name)));
}

SGD_User* SGP_PresenceController::Presence_GetUser() const
{
    return Presence_Find<SGD_User>(MOS_StringTemp(u"user"));
}

SGP_Roster* SGP_PresenceController::Presence_GetRoster() const
{
    return Presence_Find<SGP_Roster>(MOS_StringTemp(u"roster"));
}

SGP_Inventory* SGP_PresenceController::Presence_GetInventory() const
{
    return Presence_Find<SGP_Inventory>(MOS_StringTemp(u"inventory"));
}

SGP_AnimationList* SGP_PresenceController::Presence_GetAnimationList() const
{
    return Presence_Find<SGP_AnimationList>(MOS_StringTemp(u"animationlist"));
}

SGP_RoomList* SGP_PresenceController::Presence_GetRoomList() const
{
    return Presence_Find<SGP_RoomList>(MOS_StringTemp(u"roomlist"));
}

// A second list of the same class and template as "roomlist", kept apart by its name alone.
SGP_RoomList* SGP_PresenceController::Presence_GetRoomInfoList() const
{
    return Presence_Find<SGP_RoomList>(MOS_StringTemp(u"roominfolist"));
}

SGD_Shop* SGP_PresenceController::Presence_GetPokeShop() const
{
    return Presence_Find<SGD_Shop>(MOS_StringTemp(u"pokeshop"));
}

SGD_Shop* SGP_PresenceController::Presence_GetPreviewShop() const
{
    return Presence_Find<SGD_Shop>(MOS_StringTemp(u"previewshop"));
}

SGP_Invitation* SGP_PresenceController::Presence_GetInvitation(int32_t invitationId) const
{
    // Builds a dotted path, so invitation 12 is looked up as "invitations.12".
    MOS_StringT<24, 1> path(u"invitations.");
    path += MOS_StringT<24, 1>(invitationId);
    return Presence_Find<SGP_Invitation>(MOS_StringTemp(path));
}

SGD_ObjectTemplate* SGP_PresenceController::Presence_FindPreviewShopTemplate(int32_t templateId) const
{
    SGD_Shop* shop = Presence_GetPreviewShop();
    // A missing preview shop and an unknown template both give null.
    return shop ? shop->Shop_FindObjectTemplate(templateId) : nullptr;
}

void SGP_PresenceController::Presence_AddPreviewShopTemplate(const SGD_ObjectTemplate* objectTemplate)
{
    // A null template or a missing shop makes the call do nothing.
    if (SGD_Shop* shop = Presence_GetPreviewShop(); shop && objectTemplate) shop->Shop_AddObjectTemplate(objectTemplate);
}

DAB_Node* SGP_PresenceController::Presence_GetAvatarList() const
{
    return Presence_Find<DAB_Node>(MOS_StringTemp(u"avatarlist"));
}

SGD_Visual* SGP_PresenceController::Presence_GetAvatarVisual(int32_t userId) const
{
    Text path(u"avatarvisuals.");
    path += SGD_Decimal(userId);
    return Presence_Find<SGD_Visual>(MOS_StringTemp(path));
}

SGD_UserInfo* SGP_PresenceController::Presence_GetUserInfoById(int32_t userId) const
{
    // Reads "userinfos2", whose children are named by user id; "userinfos" is a separate list.
    Text path(u"userinfos2.");
    path += SGD_Decimal(userId);
    return Presence_Find<SGD_UserInfo>(MOS_StringTemp(path));
}

SGP_RandomChat* SGP_PresenceController::Presence_GetRandomChat(int32_t number) const
{
    // The number is the request's node name: 0 for the own request, 1 for a received one.
    Text path(u"randomchats.");
    path += SGD_Decimal(number);
    return Presence_Find<SGP_RandomChat>(MOS_StringTemp(path));
}

SGD_ObjectTemplate* SGP_PresenceController::Presence_GetObjectTemplate(int32_t kind, int32_t templateId) const
{
    // Indexed by the kind, so the order has to follow the TEMPLATE_ constants. Kind 1 with id 42
    // gives the path "objecttemplates.item42"; the prefix keeps equal ids of different kinds
    // apart.
    static const char16_t* const kPrefixes[] = {u"objecttemplates.anim", u"objecttemplates.item",
                                                u"objecttemplates.room"};
    // Checked before the table is indexed, since the kind comes from the caller.
    if (kind < TEMPLATE_ANIMATION || kind > TEMPLATE_ROOM)
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_GetObjectTemplate",
                       MOS_StringTemp(u"illegal template type"));
        return nullptr;
    }
    Text path(kPrefixes[kind]);
    path += SGD_Decimal(templateId);
    return Presence_Find<SGD_ObjectTemplate>(MOS_StringTemp(path));
}

void SGP_PresenceController::Presence_GetPreviewTemplates(std::vector<SGD_ObjectTemplate*>& out) const
{
    out.clear();
    const SGD_Shop* shop = Presence_GetPreviewShop();
    const DAB_Node* list = shop ? shop->Node_GetChild(MOS_StringTemp(u"templatelist"), 0) : nullptr;
    // Walks from the last child to the first, so the template attached last comes out first.
    // Without a list the index starts at -1 and the loop does not run.
    for (int32_t i = list ? list->Node_GetNumOfChildren() - 1 : -1; i >= 0; --i)
    {
        DAB_Node* child = list->Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, SGD_ObjectTemplate::GetStaticClass()))
            out.push_back(static_cast<SGD_ObjectTemplate*>(child));
    }
}

// Folds the two directions of a relation, the own one and the other user's, into one status
// number. The own relation decides first; the reverse one matters only when the own is 0 or 1.
// Relation 1 with reverse 2 gives 5, relation 0 with reverse 1 gives 2, and relation 2 gives 4
// whatever the reverse is.
int32_t SGP_PresenceController::Presence_GetBuddyStatus(int32_t userId) const
{
    const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), userId);
    // A user who is not in the roster reads the same as one with relation 0 and no reverse
    // relation of 1.
    if (!buddy) return 0;
    const char16_t* warning = nullptr;
    // Stays 10 when either relation is out of range, so callers can tell bad data from a real
    // status.
    int32_t status = 10;
    switch (buddy->m_Relation)
    {
    case 0:
        status = buddy->m_ReverseRelation == 1 ? 2 : 0;
        break;
    case 1:
    {
        // Indexed by the reverse relation 0 to 4; the range check below guards the access.
        static const int32_t kByReverse[] = {3, 1, 5, 8, 9};
        const int32_t reverse = buddy->m_ReverseRelation;
        if (reverse >= 0 && reverse <= 4)
            status = kByReverse[reverse];
        else
            warning = u"illegal reverse relation";
        break;
    }
    case 2:
        status = 4;
        break;
    case 3:
        status = 6;
        break;
    case 4:
        status = 7;
        break;
    default:
        warning = u"illegal user relation";
        break;
    }
    if (warning)
    {
        GetClass()->Class_LogIfEnabled(
            RTTI_Class::LOG_WARN, "SGP_PresenceController::Presence_GetBuddyStatus", MOS_StringTemp(warning));
    }
    return status;
}

// ---- ignoring ----

bool SGP_PresenceController::Presence_IsIgnored(int32_t userId) const
{
    const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), userId);
    // True in either direction: the own user ignores the other, or is ignored by them.
    // Presence_IsIgnoredByOwnUser tests the first direction alone.
    return buddy && (buddy->m_Relation == 3 || buddy->m_ReverseRelation == 3);
}

bool SGP_PresenceController::Presence_IsIgnoredByOwnUser(int32_t userId) const
{
    const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), userId);
    return buddy && buddy->m_Relation == 3;
}

void SGP_PresenceController::Presence_RequestIgnoreUser(int32_t userId, bool send)
{
    // With send the server is asked and no event fires here. Without it nothing goes out, and only
    // listeners are told that the user is now ignored.
    if (send)
        SendRosterChangeFriend(userId, 3);
    else
        BuddyIgnoreStateChanged.Event_Fire(userId, 1);
}

void SGP_PresenceController::Presence_RequestUnignoreUser(int32_t userId, bool send)
{
    // The counterpart of Presence_RequestIgnoreUser: change code 4 goes to the server, or the
    // event carries 0 locally.
    if (send)
        SendRosterChangeFriend(userId, 4);
    else
        BuddyIgnoreStateChanged.Event_Fire(userId, 0);
}

// ---- observing ----

void SGP_PresenceController::Presence_RequestObserveStart(int32_t userId)
{
    const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), userId);
    // A buddy already flagged as observed needs no server request, so the event fires at once.
    // Someone outside the roster has no flag to consult and always goes to the server.
    if (buddy && (buddy->m_UserFlags & SGD_User::UF_OBSERVED))
        ObserveUserStart.Event_Fire(userId);
    else
        SendObserveStart(userId);
}

void SGP_PresenceController::Presence_RequestObserveStartByName(const Text& name)
{
    const SGP_Roster* roster = Presence_GetRoster();
    const SGD_User* buddy = roster ? roster->Roster_FindBuddyByName(MOS_StringTemp(name)) : nullptr;
    // Stricter than the request by id: the buddy must also have status 1, which
    // Presence_GetBuddyStatus gives only when both relations are 1. Otherwise the server resolves
    // the name.
    if (buddy && (buddy->m_UserFlags & SGD_User::UF_OBSERVED) &&
        Presence_GetBuddyStatus(buddy->m_UserId) == 1)
        ObserveUserStart.Event_Fire(buddy->m_UserId);
    else
        SendObserveStartByName(name);
}

void SGP_PresenceController::Presence_RequestObserveEnd(int32_t userId)
{
    const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), userId);
    // Mirrors the start: a known buddy who is not observed is reported as ended right away. An
    // unknown user is sent to the server, since the roster cannot tell.
    if (buddy && !(buddy->m_UserFlags & SGD_User::UF_OBSERVED))
        ObserveUserEnd.Event_Fire(userId);
    else
        SendObserveEnd(userId);
}

void SGP_PresenceController::OnDisconnectedImplementation(const EVS_RecordT<>&)
{
    // The observed flags are cleared before ConnectionClosed fires, so its handlers no longer find
    // anyone marked as observed.
    if (SGP_Roster* roster = Presence_GetRoster()) roster->Roster_ClearObserved();
    ConnectionClosed.Event_Fire();
}

// ---- the own avatar and chat shortcuts ----

namespace
{
// Whether the pattern occurs in the text, A to Z folded; an empty pattern never does.
bool PresenceContainsNoCase(MOS_StringTemp text, MOS_StringTemp pattern)
{
    // The length test also keeps the loop below from reading past the end of the text.
    if (pattern.m_Length <= 0 || pattern.m_Length > text.m_Length) return false;
    // Compares the pattern at each position: "WAV" is found in "big wave" at position 4.
    for (int32_t pos = 0; pos + pattern.m_Length <= text.m_Length; ++pos)
        if (MOS_StringTemp(text.m_Text + pos, pattern.m_Length).StringTemp_CompareNoCase(pattern) == 0)
            return true;
    return false;
}
} // namespace

int32_t SGP_PresenceController::Presence_GetCurrentAvatarTemplateId() const
{
    const SGD_User* user = Presence_GetUser();
    const DAB_Node* list = Presence_GetAvatarList();
    // Avatars are children named by decimal id, so the user's m_AvatarId leads straight to the
    // node.
    const SGD_Avatar* avatar =
        user && list ? SGD_FindChild<SGD_Avatar>(list, MOS_StringTemp(SGD_Decimal(user->m_AvatarId)))
                     : nullptr;
    if (avatar) return avatar->m_TemplateId;
    // The fallback of 0 is logged because a caller cannot tell it from a template whose id is 0.
    SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_GetCurrentAvatarTemplateId",
                   MOS_StringTemp(u"avatar data not found"));
    return 0;
}

SGP_Animation* SGP_PresenceController::Presence_FindAnimationByShortcut(const Text& chatText) const
{
    // Only the first word counts: "/wave hello" is cut to "/wave", and the rest of the text is
    // ignored.
    MOS_StringTokenizer words(chatText, 0, u' ');
    const Text first = words.Tokenizer_NextToken(MOS_StringT_GetEmpty());
    // An empty word would be found in every name: a lone command character names nothing.
    if (first.StringMemory_GetLength() <= 1) return nullptr;
    // Drops the leading command character without looking at which one it is. The view points into
    // first, which must outlive it.
    const MOS_StringTemp word(first.StringMemory_GetText() + 1, first.StringMemory_GetLength() - 1);
    const SGP_AnimationList* list = Presence_GetAnimationList();
    if (!list) return nullptr;
    std::vector<SGP_Animation*> animations;
    list->AnimationList_GetAnimationsOfAvatarTemplate(Presence_GetCurrentAvatarTemplateId(), animations);
    // The first name that contains the word wins, so "/wa" may pick "Big Wave" ahead of "Walk",
    // depending on the order of the list.
    for (SGP_Animation* animation : animations)
        if (PresenceContainsNoCase(MOS_StringTemp(animation->m_Name), word)) return animation;
    return nullptr;
}

// Replaces each space-separated word that contains the pattern, as a whole and not just the
// matching part. "say foobar now" with pattern "oba" and replacement "x" becomes "say x now".
void SGP_PresenceController::Presence_ReplaceMatchingWords(Text& text, const Text& pattern,
                                                           const Text& replacement)
{
    // Leaves the text untouched when nothing matches, and also when the pattern is empty.
    if (!PresenceContainsNoCase(MOS_StringTemp(text), MOS_StringTemp(pattern))) return;
    const char16_t* units = text.StringMemory_GetText();
    const int32_t length = text.StringMemory_GetLength();
    // The result is collected apart, since units points into text and must stay valid until the
    // loop ends.
    Text out;
    int32_t i = 0;
    while (i < length)
    {
        if (units[i] == u' ')
        {
            // Spaces are copied one by one, so runs of them keep their length.
            out.StringT_AppendChar(u' ');
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < length && units[end] != u' ') ++end;
        const MOS_StringTemp word(units + i, end - i);
        // A word holds no space, so a pattern with a space in it matches no word here, even when
        // the check above found it in the text.
        if (PresenceContainsNoCase(word, MOS_StringTemp(pattern)))
            out += replacement;
        else
            out += word;
        i = end;
    }
    text = out;
}

// ---- server clock ----

namespace
{
// The same INT64_MAX that Presence_SetupDataTree stores. A real clock value must never equal it.
constexpr int64_t kUnsynchronised = INT64_MAX;

// Brings a 128-bit intermediate result back to 64 bits by clamping, where a plain cast would wrap
// round.
int64_t PresenceSaturate(__int128 value)
{
    if (value > INT64_MAX) return INT64_MAX;
    if (value < INT64_MIN) return INT64_MIN;
    return int64_t(value);
}
} // namespace

// Milliseconds from the application's time counter, or 0 while there is no clock or no frequency
// to divide by. With a frequency of 10000000, a count of 25000000 gives 2500.
int64_t SGP_PresenceController::Presence_GetLocalClockMs()
{
    OS_Time* clock = OS_ApplicationTime.load(std::memory_order_acquire);
    if (!clock) return 0;
    const uint64_t frequency = clock->Time_GetFrequency();
    if (frequency == 0) return 0;
    // The multiplication is done in 128 bits because the count times 1000 may exceed 64 bits.
    // Multiplying before dividing keeps the fraction of a second.
    const unsigned __int128 ms = (unsigned __int128)clock->Time_GetElapsedCount() * 1000u / frequency;
    return ms > (unsigned __int128)INT64_MAX ? INT64_MAX : int64_t(ms);
}

uint64_t SGP_PresenceController::Presence_GetServerClockMs() const
{
    const int64_t local = Presence_GetLocalClockMs();
    // Before the first synchronisation the local clock stands in, so the result is always a number
    // and never the marker.
    if (m_ServerClock == kUnsynchronised || m_LocalClockAtSync == kUnsynchronised) return uint64_t(local);
    // Server time at the sync plus the local time gone by since. With 1000000 stored at local
    // 5000, a local clock of 7500 gives 1002500.
    const int64_t now = PresenceSaturate(__int128(local) + m_ServerClock - m_LocalClockAtSync);
    return now < 0 ? 0u : uint64_t(now);
}

// The server time in whole seconds, so 1002500 milliseconds give 1002. Unlike
// Presence_GetServerClockMs it returns the INT64_MAX marker when not synchronised, which the
// caller has to test for.
int64_t SGP_PresenceController::Presence_GetServerTime() const
{
    if (m_ServerClock == kUnsynchronised || m_LocalClockAtSync == kUnsynchronised) return kUnsynchronised;
    // Thousandths of any sum of three 64-bit values fit 64 bits.
    return int64_t((__int128(m_ServerClock) + Presence_GetLocalClockMs() - m_LocalClockAtSync) / 1000);
}

void SGP_PresenceController::Presence_SendTimeSync()
{
    // Starts the interval that RTTI_HeartBeatHandler measures before it sends the next request.
    m_LastTimeRequest = Presence_GetLocalClockMs();
    // Sends the current estimate of the server clock; OnEventTime gets it back as echoed and takes
    // the round trip from it.
    Marshaler_SendTime(Text(std::to_string(Presence_GetServerClockMs()).c_str()));
}

// ---- session handlers ----

void SGP_PresenceController::OnEventHello(const String& sv, const String& pv, const String&, int64_t t)
{
    // The connection keeps the key and its prefix before it calls here.
    m_ServerClock = t;
    // The two clocks form a pair taken at the same moment; changing one without the other would
    // shift all later times.
    m_LocalClockAtSync = Presence_GetLocalClockMs();
    // Fired after the clock is set, so handlers can already ask for the server time.
    ConnectionEstablished.Event_Fire(sv, pv);
}

void SGP_PresenceController::OnEventErrorReceived(int32_t code, const String& text)
{
    // Fires for every code, before any special treatment.
    ErrorReceived.Event_Fire(code, text);
    // Code 238 gets an event of its own on top and is left out of the warning log.
    if (code == 238)
    {
        RandomChatRequestError.Event_Fire();
        return;
    }
    Text line(std::to_string(code).c_str());
    line.StringT_AppendChar(u' ');
    line += text;
    SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventErrorReceived", MOS_StringTemp(line));
}

void SGP_PresenceController::OnEventTime(int64_t echoed, int64_t server)
{
    // Both values are needed for an offset. Without them the estimate is the bare local clock,
    // which is also what Presence_GetServerClockMs sent, so the echo stays comparable.
    const bool synchronised = m_ServerClock != kUnsynchronised && m_LocalClockAtSync != kUnsynchronised;
    const __int128 estimate = __int128(Presence_GetLocalClockMs()) +
                              (synchronised ? __int128(m_ServerClock) - m_LocalClockAtSync : 0);
    const __int128 roundTrip = estimate - echoed;
    // The answer is taken to have travelled for half the round trip. With an echo of 1000, an
    // estimate of 1200 and a server time of 5000, the round trip is 200 and the clock becomes
    // 5100.
    const __int128 clock = server + roundTrip / 2;
    // A round trip or a clock beyond 64 bits is no answer to a request of this client.
    if (roundTrip > INT64_MAX || roundTrip < INT64_MIN || clock >= kUnsynchronised || clock < INT64_MIN)
    {
        // The old synchronisation stays in force and TimeReceived does not fire.
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventTime",
                       MOS_StringTemp(u"server time out of range"));
        return;
    }
    m_ServerClock = int64_t(clock);
    // Read again here, next to the new server value, to form the pair that later calls measure
    // from.
    m_LocalClockAtSync = Presence_GetLocalClockMs();
    TimeReceived.Event_Fire();
}

void SGP_PresenceController::OnEventPing()
{
    // Answers a ping with a time request. This also sets m_LastTimeRequest, without which the
    // heart-beat would send no requests of its own.
    Presence_SendTimeSync();
}

// ---- start and heart-beat ----

void SGP_PresenceController::Presence_Start()
{
    Presence_SetupDataTree();
    // Has to follow the setup, which clears m_ConnectionName.
    SGA_GetSwitchString(u"-connection", m_ConnectionName);
    if (SGP_PresenceHost::PresenceHost_SpectatorMode())
    {
        // The countdown length is set before the thread starts, so the job sees it from the
        // beginning: 120 in stealth mode, otherwise 45.
        m_SpectatorModeThread.m_CountdownLength = SGP_PresenceHost::PresenceHost_StealthMode() ? 120 : 45;
        m_SpectatorModeThread.Thread_StartJob("spectatormode_thread");
    }
    if (SGP_PresenceHost::PresenceHost_ItemProcessingMode())
        m_ItemProcessingThread.Thread_StartJob("itemprocessing_thread");
    if (RTTI_HeartBeat* heartBeat = SGA_GetAssetServices().heartBeat)
    {
        // Leaves a heart-beat joined by an earlier start, so that a second start does not register
        // the node twice.
        if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
        m_HeartBeat = heartBeat;
        heartBeat->HeartBeat_AddNode(this, 20, RTTI_HeartBeat::MODE_LATEST);
    }
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    // Without options an empty feature list is set, which also replaces an earlier one.
    Marshaler_SetFeatureList(options ? options->Options_GetTunnelPresence() : Text());
}

void SGP_PresenceController::Presence_ConnectTo(const Text& address, const Text& port)
{
    // The address and port nodes are optional: they record the values when present, and the
    // connection is made either way.
    if (DAB_String* node = SGD_FindChild<DAB_String>(this, MOS_StringTemp(u"address")))
        node->String_SetValue(MOS_StringTemp(address), 0);
    if (DAB_String* node = SGD_FindChild<DAB_String>(this, MOS_StringTemp(u"port")))
        node->String_SetValue(MOS_StringTemp(port), 0);
    Marshaler_Connect(address, port, 0);
}

namespace
{
// The override node of the connection, or null (logged under the method when the name is set).
DAB_Node* PresenceConnectionNode(const SGP_PresenceController& presence, const char* method)
{
    // No name means that no override was asked for, which is the usual case and not worth a
    // warning. A name whose node is missing is logged.
    if (presence.m_ConnectionName.StringMemory_IsEmpty()) return nullptr;
    SGP_PresenceController::Text path(u"connections.");
    path += presence.m_ConnectionName;
    DAB_Node* node = presence.Node_FindNode(MOS_StringTemp(path));
    if (!node) SGD_LogWarning(presence.GetClass(), method, MOS_StringTemp(u"connection data node not found"));
    return node;
}
} // namespace

bool SGP_PresenceController::Presence_GetRemotePathOverride(Text& path) const
{
    const DAB_Node* node =
        PresenceConnectionNode(*this, "SGP_PresenceController::Presence_GetRemotePathOverride");
    const DAB_String* remote = node ? node->FindNode<DAB_String>(MOS_StringTemp(u"remotepath")) : nullptr;
    // A connection node without a remote path is accepted in silence, and path keeps the caller's
    // value.
    if (!remote) return false;
    path = remote->String_GetValue(0);
    return true;
}

bool SGP_PresenceController::Presence_GetSceneAddressOverride(Text& address, Text& port) const
{
    static const char* const kMethod = "SGP_PresenceController::Presence_GetSceneAddressOverride";
    const DAB_Node* node = PresenceConnectionNode(*this, kMethod);
    if (!node) return false;
    const DAB_String* host = node->FindNode<DAB_String>(MOS_StringTemp(u"sceneaddress"));
    const DAB_String* number = node->FindNode<DAB_String>(MOS_StringTemp(u"sceneport"));
    // The address counts only together with its port. If one is missing, neither output is written
    // and the lack is logged.
    if (!host || !number)
    {
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"address/port node not found"));
        return false;
    }
    address = host->String_GetValue(0);
    port = number->String_GetValue(0);
    return true;
}

void SGP_PresenceController::Presence_RequestPresenceState(int32_t state, bool automatic)
{
    // The automatic argument matters only for state 2; with any other state the request is treated
    // as a manual one.
    if (state == 2 && automatic)
    {
        // Remembers that the away state was set by idle time, which permits the heart-beat to undo
        // it.
        m_Flags |= FLAG_AUTOMATIC_PRESENCE;
        SendStatus(Text(u"2"));
        return;
    }
    // Cleared before the range check, so even a refused state ends the automatic mode. A manual 2
    // also lands here and is therefore never undone by the heart-beat.
    m_Flags &= ~uint32_t(FLAG_AUTOMATIC_PRESENCE);
    if (state < 0 || state > 3)
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_RequestPresenceState",
                       MOS_StringTemp(u"state"));
        return;
    }
    SendStatus(Text(std::to_string(state).c_str()));
}

void SGP_PresenceController::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float beatTime, float)
{
    constexpr uint32_t kAwayAfterMs = 600000;
    const bool connected = Marshaler_IsConnected() != 0;
    // Idle time is looked at only after beatTime has advanced by more than 2.0, not on each beat,
    // and only while connected.
    if (connected && beatTime - m_LastStateCheckTime > 2.0f)
    {
        m_LastStateCheckTime = beatTime;
        OS_Windows* os = OS_GetInstance();
        // Without a system object the user counts as active, so no automatic away is requested.
        const uint32_t idle = os ? os->OS_GetIdleTimeMs() : 0;
        const SGD_User* user = Presence_GetUser();
        const int32_t state = user ? user->m_PresenceState : -1;
        // The state comes from the user node, which may lag behind a request.
        // m_AutomaticPresenceState blocks the same request from being sent again at each check
        // until then. At 600001 ms idle state 2 is requested; at exactly 600000 neither branch
        // acts.
        if (state == 1 && idle > kAwayAfterMs && m_AutomaticPresenceState != 2)
        {
            Presence_RequestPresenceState(2, true);
            m_AutomaticPresenceState = 2;
        }
        else if (state == 2 && (m_Flags & FLAG_AUTOMATIC_PRESENCE) && idle < kAwayAfterMs &&
                 m_AutomaticPresenceState != 1)
        {
            // Returns to state 1 only from an away state that idle time had set. The call also
            // clears the flag.
            Presence_RequestPresenceState(1, false);
            m_AutomaticPresenceState = 1;
        }
    }
    // At least one request must have been sent before; then the next follows once more than 60000
    // ms have passed. The sum is made in 128 bits so that it cannot overflow.
    if (connected && m_LastTimeRequest != INT64_MAX &&
        __int128(Presence_GetLocalClockMs()) > __int128(m_LastTimeRequest) + 60000)
        Presence_SendTimeSync();
    // Runs on each beat, also while disconnected, as does the base class's Heartbeat after it.
    Presence_CheckPendingPurchase();
    Heartbeat(float(rate));
}
