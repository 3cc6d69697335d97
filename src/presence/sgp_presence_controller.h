// The presence controller: the client's side of the presence server on its connection. For now it
// is the connection, offers itself to the asset pipeline for web-API downloads while it lives, and
// carries the asset-cache events and requests that the asset loader uses. Main thread.
#pragma once

#include "asset/sga_asset_services.h"
#include "protocol/presence/anw_connection_presence.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class JSN_Array;

namespace EVS_Tag
{
struct BuddyIgnoreStateChanged;
} // namespace EVS_Tag
class SGD_User;
class SGD_Visual;
class SGP_AnimationList;
class SGP_Inventory;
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

    explicit SGP_PresenceController(NET_TransportFactory transportFactory);
    ~SGP_PresenceController() override;

    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    // The cache request of the asset type with the version, over the presence connection.
    void Presence_RequestCache(int32_t version) override;
    // Crash information: over the presence connection while it is connected, else through the
    // web requester (type = number, text = title, keys = text and address).
    void Presence_ReportProblem(const Text& title, int32_t number, const Text& text, const Text& address) override;

    // The web requester's answers to the asset-cache request.
    void OnCacheAssetDataReceivedImplementation(const EVS_RecordT<uint32_t, const JSN_Array*>& record);
    void OnCacheAssetDataFailedImplementation(const EVS_RecordT<Text>& record);

    // The web requester's crash-info request (text, type, first key, second key); filled by the
    // application controller.
    std::function<void(const Text&, int32_t, const Text&, const Text&)> m_SendCrashInfoByWeb;
    EVS_HandlerTemplate<SGP_PresenceController> m_CacheAssetDataReceivedHandler;
    EVS_HandlerTemplate<SGP_PresenceController> m_CacheAssetDataFailedHandler;

    // ---- uploads: the signed-in user and private messages, as far as they stand ----
    // The user number of the "user" node; false while nobody is signed in.
    bool Presence_GetUserNumber(int32_t& out) const;
    // Its id follows the signed-in user (-1 while nobody is).
    void Presence_SetUser(std::optional<int32_t> userNumber);
    // The own user; never null.
    SGD_User* Presence_GetUser() const { return m_User.get(); }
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

    // ---- presence data: the roster and the inventory (null until they arrive) ----
    SGP_Roster* Presence_GetRoster() const;
    SGP_Inventory* Presence_GetInventory() const;
    void Presence_SetData(SGP_Roster* roster, SGP_Inventory* inventory);

    // The owned animations (null until they arrive).
    SGP_AnimationList* Presence_GetAnimationList() const;
    void Presence_SetAnimationList(SGP_AnimationList* list);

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
    // The avatar visuals: SGD_Visual nodes named by the decimal user id under the list node.
    void Presence_SetAvatarVisuals(DAB_Node* list);
    SGD_Visual* Presence_GetAvatarVisual(int32_t userId) const;
    // A behaviour line: the sender's avatar visual carries the text without time (-1).
    void OnEventBehavior(int32_t fid, int32_t tid, const String& val) override;

private:
    static uint64_t Presence_GetLocalMs();

    RTTI_Reference<DAB_Node> m_Roster;
    RTTI_Reference<DAB_Node> m_Inventory;
    RTTI_Reference<DAB_Node> m_AnimationList;
    RTTI_Reference<DAB_Node> m_AvatarVisuals;

    std::optional<uint64_t> m_SyncServerMs;
    uint64_t m_SyncLocalMs = 0;
    std::optional<int32_t> m_UserNumber;
    std::unique_ptr<SGD_User> m_User;
    Text m_SessionKey;
    Text m_LoginName;
    Text m_AutoLoginSalt;
    uint32_t m_AutoLoginSequence = 0;
    std::vector<std::pair<int32_t, Text>> m_SentMessages;
};
