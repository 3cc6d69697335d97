// The presence client: the client's side of the presence server on its connection, and the node
// "presence.presencecontroller" of the data tree that owns everything the server tells about the
// signed-in user as its children (the own user, roster, inventory, owned animations, shops and the
// list nodes), reached through the typed accessors. It offers itself to the asset pipeline for
// web-API downloads while it lives and carries the asset-cache events and requests that the asset
// loader uses. One per process. Main thread.
#pragma once

#include "asset/sga_asset_services.h"
#include "protocol/presence/anw_connection_presence.h"

#include <functional>
#include <memory>
#include <cstdint>
#include <utility>
#include <vector>

class JSN_Array;

namespace EVS_Tag
{
struct BuddyIgnoreStateChanged;
} // namespace EVS_Tag
class SGD_ObjectTemplate;
class SGD_Shop;
class SGD_User;
class SGD_UserInfo;
class SGD_Visual;
class SGP_AnimationList;
class SGP_Inventory;
class SGP_RandomChat;
class SGP_RoomList;
class SGP_Roster;

class SGP_PresenceController : public ANW_Connection_Presence, public SGA_PresenceEvents
{
    RTTI_DECLARE_CLASS(SGP_PresenceController)

public:
    using Text = MOS_StringT<24, 1>;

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

    // Connects through the real line transport (the factory's way of making it).
    SGP_PresenceController();
    explicit SGP_PresenceController(NET_TransportFactory transportFactory);
    ~SGP_PresenceController() override;

    // The presence client made last that still lives, or null.
    static SGP_PresenceController* GetInstance();

    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    // The cache request of the asset type with the version, over the presence connection.
    void Presence_RequestCache(int32_t version) override;
    // Crash information: over the presence connection while it is connected, else through the
    // web requester (type = number, text = title, keys = text and address).
    void Presence_ReportProblem(const Text& title, int32_t number, const Text& text, const Text& address) override;

    // The web requester's answers to the asset-cache request.
    void OnCacheAssetDataReceivedImplementation(const EVS_RecordT<uint32_t, const JSN_Array*>& record);
    void OnCacheAssetDataFailedImplementation(const EVS_RecordT<Text>& record);
    // The web requester's reply to an item purchase (transaction number).
    void OnItemBuyReceivedImplementation(const EVS_RecordT<uint64_t>& record);

    // The web requester's crash-info request (text, type, first key, second key); filled by the
    // application controller.
    std::function<void(const Text&, int32_t, const Text&, const Text&)> m_SendCrashInfoByWeb;
    EVS_HandlerTemplate<SGP_PresenceController> m_CacheAssetDataReceivedHandler;
    EVS_HandlerTemplate<SGP_PresenceController> m_CacheAssetDataFailedHandler;
    EVS_HandlerTemplate<SGP_PresenceController> m_ItemBuyReceivedHandler;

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
    int32_t m_PurchaseCounter = 0;
    uint32_t m_PendingPurchase = 0;
    int32_t m_PendingEquip = 0;
    // Running numbers that name the notification and poke nodes, and the invitation nodes.
    int32_t m_NodeCounter = 0;
    int32_t m_InvitationCounter = 0;
    // The presence state last requested automatically; -1 none.
    int32_t m_AutomaticPresenceState = -1;
    // Server milliseconds at the last synchronisation and the local milliseconds then; INT64_MAX
    // until synchronised.
    int64_t m_ServerClock = INT64_MAX;
    int64_t m_LocalClockAtSync = INT64_MAX;

    // ---- uploads: the signed-in user and private messages, as far as they stand ----
    // The user id of the "user" child; false while nobody is signed in (no child or id -1).
    bool Presence_GetUserNumber(int32_t& out) const;
    // The session key the web API gave at sign-in.
    const Text& Presence_GetSessionKey() const { return m_SessionKey; }
    void Presence_SetSessionKey(const Text& key) { m_SessionKey = key; }
    // A private text message to the user; kept in the sent list until the connection sends it. An
    // empty text sends nothing.
    void Presence_SendTextMessage(int32_t userNumber, const Text& data);
    const std::vector<std::pair<int32_t, Text>>& Presence_GetSentMessages() const { return m_SentMessages; }

    // ---- auto-login query ----
    // The query that lets the web pages know the signed-in user: "?" (first 1) or "&", then "lu=",
    // the login name, "&lt=" the server seconds, "&ls=" the next sequence number and "&lm=" the
    // digest of salt, session key, lt and ls. Empty (with the warning "not yet available!") while
    // there is no session key.
    Text Presence_GetAutoLoginString(int32_t first);
    void Presence_SetLoginName(const Text& name) { m_LoginName = name; }
    // The salt the web pages check the digest with (a connection setting).
    void Presence_SetAutoLoginSalt(const Text& salt) { m_AutoLoginSalt = salt; }

    // ---- server clock ----
    // The server's milliseconds: the last synchronised value plus the local milliseconds since;
    // the local milliseconds until the first synchronisation.
    uint64_t Presence_GetServerTimeMs() const;
    // The server told its time in milliseconds now.
    void Presence_SynchroniseServerTime(uint64_t serverMs);

    // ---- buddies and invitations ----
    // How the user stands to the own user, from the roster's relation pair: 0 not in the buddy
    // list, 1 buddies of each other, 2 to 9 the other pairs, 10 an illegal relation (logged).
    int32_t Presence_GetBuddyStatus(int32_t userId) const;
    // Invites the user into the room.
    void Presence_SendRequest(int32_t userId, int32_t roomId);

    // ---- ignoring ----
    // True when the roster's buddy list holds the user with relation 3 (ignore) in either direction.
    bool Presence_IsIgnored(int32_t userId) const;
    // The ignore relation with a user changed (user id, ignored 0 or 1).
    EVS_Event2<int32_t, int32_t, SGP_PresenceController, EVS_Tag::BuddyIgnoreStateChanged> BuddyIgnoreStateChanged;
    // ---- behaviours ----
    // The own user's text goes to this client's own behaviour handler as if received; any other
    // user's as a behaviour line to that user.
    void Presence_SendBehavior(int32_t userId, const Text& text);
    // A behaviour line: the sender's avatar visual carries the text without time (-1).
    void OnEventBehavior(int32_t fid, int32_t tid, const String& val) override;

private:
    static uint64_t Presence_GetLocalMs();
    // The child by name, or by dotted path when the name holds a ".", when it is of the class.
    template <class T> T* Presence_Find(const MOS_StringTemp& nameOrPath) const;
    // Creates the child from the template when it is missing (kept only with the class); the
    // child, or null.
    template <class T> T* Presence_CreateChild(const char16_t* name, const char16_t* templatePath, bool* created);
    // The members both the set-up and the reset clear.
    void Presence_ResetMembers();

    Text m_SessionKey;
    Text m_LoginName;
    Text m_AutoLoginSalt;
    uint32_t m_AutoLoginSequence = 0;
    std::vector<std::pair<int32_t, Text>> m_SentMessages;
};
