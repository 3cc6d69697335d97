// The presence client: the client's side of the presence server on its connection, and the node
// "presence.presencecontroller" of the data tree that owns everything the server tells about the
// signed-in user as its children (the own user, roster, inventory, owned animations, shops and the
// list nodes), reached through the typed accessors. It offers itself to the asset pipeline for
// web-API downloads while it lives and carries the asset-cache events and requests that the asset
// loader uses. One per process. Main thread.
#pragma once

#include "asset/sga_asset_services.h"
#include "presence/tht_presence_workers.h"
#include "protocol/presence/anw_connection_presence.h"

#include <functional>
#include <memory>
#include <cstdint>
#include <utility>
#include <vector>

class JSN_Array;
class RTTI_HeartBeat;

namespace EVS_Tag
{
struct ConnectionEstablished;
struct ConnectionFailed;
struct LoginCompleted;
struct LoginFailed;
struct AutoLoginFailed;
struct UserBanned;
struct UserCanceled;
struct ConnectionClosed;
struct DoubleLogin;
struct TimeReceived;
struct AvatarEntryReceived;
struct RosterSyncCompleted;
struct ErrorReceived;
struct UserVisualChanged;
struct RoomInvitationReceived;
struct RoomInvitationConfirmed;
struct UserPresenceChanged;
struct BuddyIgnoreStateChanged;
struct BuddyPresenceChanged;
struct ObserveUserStart;
struct ObserveUserEnd;
struct ChatMessageReceived;
struct NotificationReceived;
struct PokeReceived;
struct PurchasePending;
struct PurchaseSuccess;
struct SaleSuccess;
struct GiveSuccess;
struct GiveFailure;
struct GiveForbidden;
struct RandomChatRequestSent;
struct RandomChatRequestFailed;
struct RandomChatRequestReceived;
struct RandomChatRequestTimeout;
struct RoomEnterAdvice;
struct RandomChatRequestError;
} // namespace EVS_Tag
class SGD_ObjectTemplate;
class SGP_Invitation;
class SGD_Shop;
class SGD_User;
class SGD_UserInfo;
class SGD_Visual;
class SGP_Animation;
class SGP_AnimationList;
class SGP_Inventory;
class SGP_RandomChat;
class SGP_RoomList;
class SGP_Roster;

class SGP_PresenceController : public ANW_Connection_Presence, public SGA_PresenceEvents
{
    RTTI_DECLARE_CLASS(SGP_PresenceController)

public:
    // The kinds of a cache transfer.
    enum CACHE_DATA_TYPE : int32_t
    {
        CACHE_INVENTORY = 0,
        CACHE_POKES = 1,
        CACHE_SEND = 2,
        CACHE_ASSETS = 3,
    };

    // Bits of the flags word.
    enum : uint32_t
    {
        FLAG_AUTOMATIC_PRESENCE = 1u << 0,
        FLAG_POKESHOP_COMPLETE = 1u << 1,
        FLAG_INVENTORY_TRANSFER = 1u << 2,
    };

    // ---- events; the cache events and the asset host come with the asset loader's interface ----
    using Template = ANW_Connection_Presence::TEMPLATE_TYPE;
    // The server greeted the client (server version, protocol version).
    EVS_Event2<Text, Text, SGP_PresenceController, EVS_Tag::ConnectionEstablished> ConnectionEstablished;
    // A login attempt failed (remaining attempts, reason, transport error code and text, address).
    EVS_Event5<int32_t, Text, int32_t, Text, Text, SGP_PresenceController, EVS_Tag::ConnectionFailed>
        ConnectionFailed;
    EVS_Event0<SGP_PresenceController, EVS_Tag::LoginCompleted> LoginCompleted;
    // The reason.
    EVS_Event1<Text, SGP_PresenceController, EVS_Tag::LoginFailed> LoginFailed;
    EVS_Event0<SGP_PresenceController, EVS_Tag::AutoLoginFailed> AutoLoginFailed;
    EVS_Event0<SGP_PresenceController, EVS_Tag::UserBanned> UserBanned;
    EVS_Event0<SGP_PresenceController, EVS_Tag::UserCanceled> UserCanceled;
    // The connection reported its end.
    EVS_Event0<SGP_PresenceController, EVS_Tag::ConnectionClosed> ConnectionClosed;
    // Declared for the account logged in elsewhere; never fired by the client.
    EVS_Event0<SGP_PresenceController, EVS_Tag::DoubleLogin> DoubleLogin;
    // The server clock was synchronised.
    EVS_Event0<SGP_PresenceController, EVS_Tag::TimeReceived> TimeReceived;
    EVS_Event0<SGP_PresenceController, EVS_Tag::AvatarEntryReceived> AvatarEntryReceived;
    EVS_Event0<SGP_PresenceController, EVS_Tag::RosterSyncCompleted> RosterSyncCompleted;
    // The server's error (code, text).
    EVS_Event2<int32_t, Text, SGP_PresenceController, EVS_Tag::ErrorReceived> ErrorReceived;
    // The user id.
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::UserVisualChanged> UserVisualChanged;
    // Inviter id, invitation number, inviter name.
    EVS_Event3<int32_t, int32_t, Text, SGP_PresenceController, EVS_Tag::RoomInvitationReceived>
        RoomInvitationReceived;
    // Invitee id, invitation number, invitee name.
    EVS_Event3<int32_t, int32_t, Text, SGP_PresenceController, EVS_Tag::RoomInvitationConfirmed>
        RoomInvitationConfirmed;
    EVS_Event0<SGP_PresenceController, EVS_Tag::UserPresenceChanged> UserPresenceChanged;
    // The ignore relation with a user changed (user id, ignored 0 or 1).
    EVS_Event2<int32_t, int32_t, SGP_PresenceController, EVS_Tag::BuddyIgnoreStateChanged>
        BuddyIgnoreStateChanged;
    // The user id in each of the following.
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::BuddyPresenceChanged> BuddyPresenceChanged;
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::ObserveUserStart> ObserveUserStart;
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::ObserveUserEnd> ObserveUserEnd;
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::ChatMessageReceived> ChatMessageReceived;
    // The notification's or poke's number.
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::NotificationReceived> NotificationReceived;
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::PokeReceived> PokeReceived;
    // 1 when a purchase starts, 0 when it ends.
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::PurchasePending> PurchasePending;
    // Kind and object id.
    EVS_Event2<Template, int32_t, SGP_PresenceController, EVS_Tag::PurchaseSuccess> PurchaseSuccess;
    EVS_Event1<Template, SGP_PresenceController, EVS_Tag::SaleSuccess> SaleSuccess;
    EVS_Event1<Template, SGP_PresenceController, EVS_Tag::GiveSuccess> GiveSuccess;
    EVS_Event1<Template, SGP_PresenceController, EVS_Tag::GiveFailure> GiveFailure;
    EVS_Event1<Template, SGP_PresenceController, EVS_Tag::GiveForbidden> GiveForbidden;
    EVS_Event0<SGP_PresenceController, EVS_Tag::RandomChatRequestSent> RandomChatRequestSent;
    EVS_Event0<SGP_PresenceController, EVS_Tag::RandomChatRequestFailed> RandomChatRequestFailed;
    EVS_Event0<SGP_PresenceController, EVS_Tag::RandomChatRequestReceived> RandomChatRequestReceived;
    EVS_Event0<SGP_PresenceController, EVS_Tag::RandomChatRequestTimeout> RandomChatRequestTimeout;
    // The room id.
    EVS_Event1<int32_t, SGP_PresenceController, EVS_Tag::RoomEnterAdvice> RoomEnterAdvice;
    // The server refused a random-chat request (error 238).
    EVS_Event0<SGP_PresenceController, EVS_Tag::RandomChatRequestError> RandomChatRequestError;

    // The connection's end, and the web requester's answers (connected at the set-up).
    EVS_HandlerTemplate<SGP_PresenceController> m_DisconnectedHandler;
    EVS_HandlerTemplate<SGP_PresenceController> m_CacheAssetDataReceivedHandler;
    EVS_HandlerTemplate<SGP_PresenceController> m_CacheAssetDataFailedHandler;
    EVS_HandlerTemplate<SGP_PresenceController> m_ItemBuyReceivedHandler;

    // Connects through the real line transport (the factory's way of making it).
    SGP_PresenceController();
    explicit SGP_PresenceController(NET_TransportFactory transportFactory);
    ~SGP_PresenceController() override;

    // The presence client made last that still lives, or null.
    static SGP_PresenceController* GetInstance();

    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    ANW_Marshaler_Base* PresenceEvents_GetConnection() override { return this; }
    Text PresenceEvents_GetConnectionName() override { return m_ConnectionName; }
    // The override of this client's own connection, whichever name is asked for.
    bool PresenceEvents_GetRemotePathOverride(const Text&, Text& path) override
    {
        return Presence_GetRemotePathOverride(path);
    }
    bool PresenceEvents_GetSignedInUser(int32_t& userNumber) override { return Presence_GetUserNumber(userNumber); }
    Text PresenceEvents_GetSessionKey() override { return m_SessionKey; }
    void PresenceEvents_SendTextMessage(int32_t userNumber, const Text& data) override
    {
        Presence_SendTextMessage(userNumber, data);
    }

    // The web requester's answers to the asset-cache request.
    void OnCacheAssetDataReceivedImplementation(const EVS_RecordT<uint32_t, const JSN_Array*>& record);
    void OnCacheAssetDataFailedImplementation(const EVS_RecordT<Text>& record);
    // The web requester's reply to an item purchase (transaction number).
    void OnItemBuyReceivedImplementation(const EVS_RecordT<uint64_t>& record);


    // ---- the data tree ----
    // Resets the members, creates the missing children from their templates ("roster", "user",
    // "inventory", "animationlist", "roomlist", "roominfolist", "pokeshop", "previewshop"; a child
    // the definition holds is kept), makes the private-chat store and connects the web
    // requester's handlers. Once, at the start.
    void Presence_SetupDataTree();
    // At logout: resets the members, empties the lists (the list nodes stay), replaces "user" by
    // a fresh one from its template and deletes the children of the keyed list nodes.
    void Presence_ResetDataTree();

    // Each accessor looks the name up as a dotted path when it holds a ".", else as a child, and
    // answers the node only when it is of the class; null otherwise.
    SGD_User* Presence_GetUser() const;
    SGP_Roster* Presence_GetRoster() const;
    SGP_Inventory* Presence_GetInventory() const;
    SGP_AnimationList* Presence_GetAnimationList() const;
    SGP_RoomList* Presence_GetRoomList() const;
    SGP_RoomList* Presence_GetRoomInfoList() const;
    SGD_Shop* Presence_GetPokeShop() const;
    SGD_Shop* Presence_GetPreviewShop() const;
    // "invitations.<id>"; null when absent or of another class.
    SGP_Invitation* Presence_GetInvitation(int32_t invitationId) const;
    // The template of the id in the preview shop; null without shop or template.
    SGD_ObjectTemplate* Presence_FindPreviewShopTemplate(int32_t templateId) const;
    // A copy of the template added to the preview shop; nothing without that shop.
    void Presence_AddPreviewShopTemplate(const SGD_ObjectTemplate* objectTemplate);
    // Of any class.
    DAB_Node* Presence_GetAvatarList() const;
    SGD_Visual* Presence_GetAvatarVisual(int32_t userId) const;
    // Named by the Base64 text of the name's UTF-8 bytes.
    SGD_UserInfo* Presence_GetUserInfoByName(const Text& name) const;
    SGD_UserInfo* Presence_GetUserInfoById(int32_t userId) const;
    SGP_RandomChat* Presence_GetRandomChat(int32_t number) const;
    // "objecttemplates.anim<id>", ".item<id>" or ".room<id>"; another kind is logged and null.
    SGD_ObjectTemplate* Presence_GetObjectTemplate(int32_t kind, int32_t templateId) const;
    // The preview shop's templates, newest first; out is emptied first.
    void Presence_GetPreviewTemplates(std::vector<SGD_ObjectTemplate*>& out) const;

    // ---- the members the set-up and the reset touch ----
    uint32_t m_Flags = 0;
    // The override node's name below "connections" (the "-connection" switch).
    Text m_ConnectionName;
    // Server milliseconds at the last synchronisation and the local milliseconds then; INT64_MAX
    // until synchronised. The time of the last time request is the connection's m_LastTimeRequest.
    int64_t m_ServerClock = INT64_MAX;
    int64_t m_LocalClockAtSync = INT64_MAX;
    int32_t m_PurchaseCounter = 0;
    uint32_t m_PendingPurchase = 0;
    int32_t m_PendingEquip = 0;
    // Running numbers that name the notification and poke nodes, and the invitation nodes.
    int32_t m_NodeCounter = 0;
    int32_t m_InvitationCounter = 0;
    // The presence state last requested automatically; -1 none.
    int32_t m_AutomaticPresenceState = -1;

    // ---- uploads: the signed-in user and private messages, as far as they stand ----
    // The user id of the "user" child; false while nobody is signed in (no child or id -1).
    bool Presence_GetUserNumber(int32_t& out) const;
    // The session key the server gave at login (the marshaller's).
    const Text& Presence_GetSessionKey() const { return m_SessionKey; }

    // ---- server clock ----
    // The local milliseconds: the application clock's elapsed count in milliseconds (0 without a
    // clock).
    static int64_t Presence_GetLocalClockMs();
    // The server's milliseconds: the last synchronised value plus the local milliseconds since
    // (held to 0 .. INT64_MAX); the local milliseconds until the first synchronisation.
    uint64_t Presence_GetServerClockMs() const;
    // The server's seconds, truncated toward zero; INT64_MAX until the first synchronisation.
    int64_t Presence_GetServerTime() const;
    // Notes the request time and sends "time" with the current server milliseconds.
    void Presence_SendTimeSync();

    // ---- buddies and invitations ----
    // How the user stands to the own user, from the roster's relation pair: 0 not in the buddy
    // list, 1 buddies of each other, 2 to 9 the other pairs, 10 an illegal relation (logged).
    int32_t Presence_GetBuddyStatus(int32_t userId) const;

    // ---- ignoring, observing, the own avatar and shortcuts ----
    // True when the roster's buddy list holds the user with relation 3 (ignore) in either direction.
    bool Presence_IsIgnored(int32_t userId) const;
    // True when the buddy list holds the user and the own user set relation 3.
    bool Presence_IsIgnoredByOwnUser(int32_t userId) const;
    // With send: the web-API call "roster_change_friend" with status 3 (ignore) or 4 (end), and
    // the server's roster update does the rest. Without: only BuddyIgnoreStateChanged (1 or 0).
    void Presence_RequestIgnoreUser(int32_t userId, bool send);
    void Presence_RequestUnignoreUser(int32_t userId, bool send);
    // An observed buddy answers ObserveUserStart at once; otherwise the server is asked.
    void Presence_RequestObserveStart(int32_t userId);
    void Presence_RequestObserveStartByName(const Text& name);
    // A buddy that is not observed answers ObserveUserEnd at once; otherwise the server is asked.
    void Presence_RequestObserveEnd(int32_t userId);
    // The template id of the own user's avatar entry; 0 (logged) without one.
    int32_t Presence_GetCurrentAvatarTemplateId() const;
    // The first owned animation of the current avatar template whose name holds the chat text's
    // first word without its first character (A to Z folded); null for an empty word or no match.
    SGP_Animation* Presence_FindAnimationByShortcut(const Text& chatText) const;
    // Replaces every blank-separated word that holds the pattern (A to Z folded) by the
    // replacement; blanks and the other words stay as they are. An empty pattern matches nothing.
    static void Presence_ReplaceMatchingWords(Text& text, const Text& pattern, const Text& replacement);

    // ---- start and heart-beat ----
    // Sets up the data tree, takes the "-connection" switch, starts the spectator-mode and
    // item-processing workers when their modes are on, registers the heart-beat (20 per second,
    // latest beat) and hands the option "tunnelpresence" to the connection's feature list.
    void Presence_Start();
    // Records the address and port in the children "address" and "port" and connects.
    void Presence_ConnectTo(const Text& address, const Text& port);
    // The overrides of the connection named by "-connection" below "connections".
    bool Presence_GetRemotePathOverride(Text& path) const;
    bool Presence_GetSceneAddressOverride(Text& address, Text& port) const;
    // Sends "stat" with the state 0 to 3 (another is logged as "state" and not sent). Only (2,
    // automatic) marks the state as switched automatically; every other request clears the mark.
    void Presence_RequestPresenceState(int32_t state, bool automatic);
    // Automatic away and back, the time synchronisation every minute, then the connection's beat.
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // ---- session handlers ----
    // "hello": the clock pair from the server's time, then ConnectionEstablished.
    void OnEventHello(const String& sv, const String& pv, const String& key, int64_t t) override;
    // "erro": ErrorReceived; 238 fires RandomChatRequestError, another code is logged.
    void OnEventErrorReceived(int32_t code, const String& text) override;
    // "time" (the echoed request value, the server milliseconds): the new clock pair and
    // TimeReceived; a reply whose clock does not fit 64 bits is logged and changes nothing.
    void OnEventTime(int64_t echoed, int64_t server) override;
    // "ping": a time request.
    void OnEventPing() override;
    // The connection's end: no buddy stays observed, ConnectionClosed fires.
    void OnDisconnectedImplementation(const EVS_RecordT<>& record);

    // ---- roster and users ----
    // "rosu": a relation of 0 both ways removes the buddy, any other adds or refills it;
    // BuddyIgnoreStateChanged (ignored when either relation is 3) in every case.
    void OnEventRosterUpdate(int32_t id, const String& name, int32_t fstate, int32_t tstate,
                             const String& dname) override;
    // "sync", "sync2": RosterSyncCompleted.
    void OnEventSync(int32_t value) override;
    // "usru": the relations first when one is set, then the own user's record or the buddy's.
    void OnEventUserUpdate(const UserUpdate& user) override;
    // "stat": the own user's state (UserPresenceChanged always) or a buddy's; an unknown user
    // becomes a mutual buddy. BuddyPresenceChanged when a buddy came online or back to state 1.
    void OnEventStatusChange(int32_t id, int32_t stat, const String& name, const String& img,
                             const String& dname) override;
    // "equip": the reply to the pending equip request ends it.
    void OnEventEquip(int32_t trid, int32_t success) override;
    // "avau": the entry "avatarlist.<id>" made or refilled; AvatarEntryReceived.
    void OnEventAvatarUpdate(int32_t id, int32_t tid, const String& ta, const String& tn, int32_t oid) override;
    // "visu": the visual "avatarvisuals.<id>" made or updated; UserVisualChanged.
    void OnEventVisualUpdate(int32_t id, const String& atn, const String& slots, const String& face) override;
    // "usri": the profiles asked for by name and by id; id 0 is no result.
    void OnEventUserInfo(const UserInfo& info) override;

    // ---- cache transfers, inventory and object templates ----
    // "cacheb", "cachee": CacheBegin / CacheEnd of the kind; the inventory transfer and the poke
    // shop's completeness are kept in the flags. An unknown kind is logged.
    void OnEventCacheBegin(const String& kind, int32_t count) override;
    void OnEventCacheEnd(const String& kind, int32_t count) override;
    // "asst": AssetCacheData.
    void OnEventAsset(const String& n, int32_t c, int32_t t, int32_t v) override;
    // "host": AssetHostSet.
    void OnEventAssetHost(const String& type, const String& host, int32_t recoveryDelay, int32_t reset) override;
    // "itmu" of an animation: the owned animation; outside an inventory transfer the poke shop is
    // asked for again.
    void OnEventAnimationUpdate(int32_t id, int32_t tid, const String& ta, const String& tn, int32_t atid,
                                int32_t atype) override;
    // "itmu" of an item: the own user's items only.
    void OnEventItemUpdate(const ItemUpdate& item) override;
    // "itmd": gone from the owned animations and the inventory.
    void OnEventItemDelete(int32_t id) override;
    // "itti", "scti": poke and animation templates fill the poke shop while it is incomplete;
    // every template but a poke is kept under "objecttemplates".
    void OnEventObjectTemplate(TEMPLATE_TYPE type, const ObjectTemplate& objectTemplate) override;

    // ---- purchases, sales and gifts ----
    void OnEventItemBuy(int32_t trid, int32_t id, int32_t success) override;
    void OnEventItemSell(int32_t trid, int32_t success) override;
    void OnEventRoomBuy(int32_t trid, int32_t id, int32_t success) override;
    // "itmg", "itmp", "scep": the result word of a gift sent.
    void OnEventObjectGive(TEMPLATE_TYPE type, int32_t trid, const String& result) override;
    // "itmr", "scer": a received gift becomes a notification.
    void OnEventObjectReceive(TEMPLATE_TYPE type, int32_t fid, const String& fname, int32_t id) override;

    // ---- buddies, rooms and social messages ----
    // "usrj", "usrl": the user's room; a buddy's RoomChanged.
    void OnEventBuddyJoinRoom(int32_t id, int32_t sid, const String& sname) override;
    void OnEventBuddyLeaveRoom(int32_t id, int32_t sid) override;
    // "obss2" (by id), "obss" (by name), "obse2": the buddy's observed mark and the observe events.
    void OnEventObserveStart(int32_t id, const String& rc) override;
    void OnEventObserveStart(const String& name, const String& rc) override;
    void OnEventObserveEnd(int32_t id, const String& rc) override;
    // "scet": RoomEnterAdvice.
    void OnEventSceneTicket(int32_t id) override;
    // "scei": only rooms already in "roominfolist" are updated.
    void OnEventSceneInfo(const SceneInfo& scene) override;
    // "sceu": only the own user's rooms, in "roomlist".
    void OnEventSceneUpdate(const SceneUpdate& scene) override;
    // "noti" and the local notifications: a node "notifications.<n>"; NotificationReceived. Nothing
    // without a user interface or in stealth mode.
    void OnEventNotification(const String& kind, const Notification& notification) override;
    // "invi", "invi2": a node "invitations.<n>"; RoomInvitationConfirmed for an own invitation,
    // else RoomInvitationReceived.
    void OnEventRoomInvitation(const RoomInvitation& invitation) override;
    // "poked": a node "pokes.<n>"; PokeReceived.
    void OnEventPoke(int64_t& first, int64_t& second, const String& asset, const String& text,
                     float scale) override;
    // "rchat": the status of the own random-chat request "randomchats.0".
    void OnEventRandomChatStatus(const String& state) override;
    // "rchatq": another user's random-chat request "randomchats.1" and its time to live.
    void OnEventRandomChatQuery(int32_t ttl) override;

    // ---- private chat lines ----
    // Every private line, delivered by the private-chat store or the local echo of the own sending:
    // the sender found (a named stranger becomes a mutual buddy), the chat data decoded, sign-up
    // links replaced in other users' text, the line filed into the session of the two participants
    // and announced. A line neither sent by nor addressed to the own user is logged and dropped.
    void OnEventTextReceive(uint64_t messageId, uint64_t time, const ANW_ChatSender* sender, int32_t receiverId,
                            const String& data, int32_t read, int32_t local, int32_t notify) override;
    // The link texts whose words are replaced by "<Join Tarvo Land>" in received lines, in order.
    void Presence_SetSignUpLinks(std::vector<Text> links) { m_SignUpLinks = std::move(links); }

    // ---- behaviours ----
    // A behaviour line: the sender's avatar visual carries the text without time (-1).
    void OnEventBehavior(int32_t fid, int32_t tid, const String& val) override;

    // Requests
    // Every line goes out only while logged in (the marshaller drops it otherwise); transaction
    // numbers come from the purchase counter, one counter for purchases, sales, gifts, pokes and
    // equip requests.
    // Starts the login thread with the token while it does not run and the connection is down;
    // otherwise does nothing. The token is never logged.
    void Presence_RequestLogin(const Text& loginText);
    // Cancels the login thread, disconnects with the reason and, with reset, resets the data tree.
    void Presence_Logout(int32_t reset, int32_t reason);
    // "type 0 1", then the auto-login with the application's two machine keys and the hardware
    // fingerprint.
    void Presence_SendLogin(const Text& loginText);
    void Presence_RequestSync();
    void Presence_SendLanguage(const Text& text);
    void Presence_RequestCacheInventory(int32_t number);
    void Presence_RequestCachePokes(int32_t number);
    void Presence_RequestCacheAssets(int32_t number) override;
    // Shop purchases through the web requester; refused ("purchase already in progress") while one
    // is pending. A purchase without a reply for PURCHASE_GIVE_UP_MS is given up.
    void Presence_RequestItemBuy(int32_t templateId, int32_t currency);
    void Presence_RequestAnimationBuy(int32_t templateId, int32_t currency);
    void Presence_RequestRoomBuy(int32_t templateId, int32_t currency);
    // Gives up the pending purchase when its reply is overdue: pending 0, PurchasePending (0).
    void Presence_CheckPendingPurchase();
    void Presence_RequestItemSell(int32_t itemId);
    void Presence_RequestItemGive(int32_t itemId, int32_t receiverId);
    void Presence_RequestTemplateGift(int32_t templateId, int32_t receiverId);
    void Presence_RequestRoomGift(int32_t roomTemplateId, int32_t receiverId);
    void Presence_RequestPoke(int32_t userId, int32_t pokeId);
    // "itti" after making the placeholder "item<id>" / "anim<id>" (template id -1) when unknown.
    void Presence_RequestItemTemplate(int32_t templateId);
    void Presence_RequestAnimationTemplate(int32_t templateId);
    // Takes the item off when one of its usable slots holds it, else puts it on the first usable
    // slot; true when a line was sent.
    bool Presence_RequestEquip(int32_t itemId);
    void Presence_RequestUnequipSlot(const Text& slotName);
    void Presence_RequestUserInfoByName(const Text& name);
    void Presence_RequestUserInfoById(int32_t userId);
    void Presence_RequestRoomInfo(int32_t roomId);
    void Presence_RequestVisualInfo(int32_t userId);
    void Presence_SendVisualUpdate();
    void Presence_SendFace(const Text& face);
    // A private chat line ("chat_presence_send") echoed once through OnEventTextReceive; an empty
    // text sends nothing.
    void Presence_SendTextMessage(int32_t receiverId, const Text& data);
    void Presence_RequestRandomChatSession(const Text& language, int32_t roomId, int32_t age, int32_t gender);
    void Presence_AnswerRandomChatRequest(int32_t accept);
    void Presence_SendRandomChatLanguage(const Text& text);
    // Invites the user, or the user named by the text, into the room.
    void Presence_SendRequest(int32_t userId, int32_t roomId);
    void Presence_SendRequestByName(const Text& text, int32_t roomId);
    // The own user's text goes to this client's own behaviour handler as if received; any other
    // user's as a behaviour line to that user.
    void Presence_SendBehavior(int32_t userId, const Text& text);
    // A notification that no server sent, through OnEventNotification.
    void Presence_AddLocalNotification(const Text& icon, const Text& text, const Text& url, int32_t id,
                                       int32_t quick);
    // Over the presence line while connected, else through the web requester.
    void Presence_SendCrashInfo(const Text& text, int32_t type, const Text& key1, const Text& key2) override;
    // The crash records 0 and 1 that earlier runs left.
    void Presence_SendStoredCrashInfo();

    // The query that lets the web pages know the signed-in user: "?" (first 1) or "&", then "lu="
    // and the percent-encoded UTF-8 user name, "&lt=" the server seconds, "&ls=" the next
    // sequence number and "&lm=" the MD5 of salt, session key, lt and ls. Empty (with the warning
    // "not yet available!") while there is no session key. Never logged.
    Text Presence_GetAutoLoginString(int32_t first);
    // The salt the web pages check the digest with (a connection setting).
    void Presence_SetAutoLoginSalt(const Text& salt) { m_AutoLoginSalt = salt; }
    // The machine as JSON ("os", "lang", "cpu", "cores", "mem", "gpu", "tex", "renderer", "res",
    // "info1", "info2", "version"); empty when it does not parse back. Never logged.
    Text Presence_GetHardwareFingerprint();
    struct HardwareInfo
    {
        Text os, language, cpu;
        int32_t cores = 0;
        uint64_t memoryBytes = 0;
        Text gpu, texture, renderer;
        int32_t width = 0, height = 0;
        Text computer, user, version;
    };
    // The fingerprint of the values; empty (with the warning "illegal JSON!") when the text does
    // not parse back.
    Text Presence_WriteHardwareFingerprint(const HardwareInfo& info);

    static constexpr uint64_t PURCHASE_GIVE_UP_MS = 60000;

private:
    // The child by name, or by dotted path when the name holds a ".", when it is of the class.
    template <class T> T* Presence_Find(const MOS_StringTemp& nameOrPath) const;
    // Creates the child from the template when it is missing (kept only with the class); the
    // child, or null.
    template <class T> T* Presence_CreateChild(const char16_t* name, const char16_t* templatePath, bool* created);
    // The members both the set-up and the reset clear.
    void Presence_ResetMembers();


    // Request state
    Text m_AutoLoginSalt;
    std::vector<Text> m_SignUpLinks;
    // Local milliseconds when the pending purchase was asked for.
    uint64_t m_PurchaseStartMs = 0;
    // The heart-beat the client registered with, and the beat time (seconds) of the last
    // presence-state check.
    RTTI_HeartBeat* m_HeartBeat = nullptr;
    float m_LastStateCheckTime = 0.0f;

    // The user-info node's name below "userinfos" for the user name.
    static Text Presence_GetUserInfoKey(const Text& name);
    // Purchase of any kind under its log name.
    void Presence_RequestPurchase(const char* where, int32_t templateId, int32_t currency);
    void Presence_RequestTemplate(int32_t kind, const char* where, int32_t templateId);

public:
    // The workers, last so that they stop before anything they use goes.
    THT_SpectatorMode m_SpectatorModeThread{this};
    THT_PresenceLogin m_LoginThread{this};
    THT_ItemProcessing m_ItemProcessingThread{this};
};
