// The client's side of the presence protocol: the dispatcher that turns each received presence line
// into one call of an event operation, and the senders of the presence requests.
//
// The event operations are empty here; the presence controller derives from this class and
// overrides them. Everything runs on the main thread (the senders also on the presence login
// thread while it holds the application lock).
#pragma once

#include "protocol/anw_marshaler_base.h"
#include "protocol/anw_message_params.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The three 67-character alphabets that scramble the login fingerprint: lookup, the login
// direction (1) and the other direction (0). They are a setting shared with the server; the
// default is a test value. Each must list the ten digits, the 26 small and 26 capital letters and
// "+-_/=" once each; 0 (and nothing changed) otherwise.
int ANW_SetLoginAlphabets(std::u16string_view lookup, std::u16string_view login, std::u16string_view other);
void ANW_ResetLoginAlphabets();

class ANW_Connection_Presence : public ANW_Marshaler_Base
{
    RTTI_DECLARE_CLASS(ANW_Connection_Presence)

public:
    using String = MOS_StringT<24, 1>;

    enum TEMPLATE_TYPE : int32_t
    {
        TEMPLATE_ANIMATION = 0,
        TEMPLATE_ITEM = 1,
        TEMPLATE_ROOM = 2,
    };

    // "usru": every value but "age", in message order.
    struct UserUpdate
    {
        int32_t id;
        String n;
        int32_t aid, atid, qx, qz;
        String img;
        int32_t acg, acp, g;
        String c, m;
        int32_t afid, djl, xpl, xp;
        String dname;
        int32_t fstate, tstate;
    };

    // "usri": the first eight values.
    struct UserInfo
    {
        int32_t id;
        String name, motto;
        int32_t gender;
        String imageurl;
        int32_t acg, acp;
        String country;
    };

    // "itmu" of any kind but "anim"; "de" is at least 0, der is the flag "der" == 1.
    struct ItemUpdate
    {
        int32_t id, tid;
        String tt, ta, tn, ts;
        int32_t oid, sid, aid;
        String data, meta, metat;
        int32_t atid, de, sp, acg, acp, der;
        String menu, image;
    };

    // "sceu"; ap and p are flags (value not 0).
    struct SceneUpdate
    {
        int32_t id, tid, oid;
        String name, imageurl, ac, country;
        int32_t pu, aa, ap, tqx, tqz, p;
    };

    // "scei"; ap and p are flags (value not 0).
    struct SceneInfo
    {
        int32_t id, oid;
        String name, oname, tags, imageurl, ac;
        int32_t users, maxusers;
        String country;
        int32_t visits, pu, aa, ap, tqx, tqz, p;
        String meta;
    };

    // "itti", "scti": every value but "na"; de at least 0, ugt and der flags.
    struct ObjectTemplate
    {
        int32_t id;
        String type, asset, name, info, slots;
        int32_t shopid, qx, qz, qxo, qzo, dimx, dimy, atid, acg, acp, ts, te, de, sp, mi, ugt, ownerid;
        String meta;
        int32_t der, atype, cat, catsub;
        String image;
    };

    // "noti".
    using Notification = ANW_Notification;

    // "invi", "invi2".
    struct RoomInvitation
    {
        int32_t fid, tid, id;
        String name, ticket, ac, fname, tname;
    };

    // The values of a login reply ("auth", "auths"), as the login thread reads them.
    struct LoginReply
    {
        int32_t id = -1;
        String key, rc, name, dname, img;
    };

    explicit ANW_Connection_Presence(NET_TransportFactory transportFactory);
    ~ANW_Connection_Presence() override;

    int ProcessMessage(const String& message) override;
    // After a server move: the login line again with the move token as the login token.
    void Marshaler_SendLogin() override;

    // A login is accepted only with the result "ok" exactly; the connection's logged-in flag and
    // the login thread both decide by this.
    static int IsLoginAccepted(const String& rc);
    // Reads a login reply line (command and named values); 0 when it is no login reply.
    static int DecodeLoginReply(const String& line, LoginReply& reply);

    // Event operations, called by the dispatcher; empty here.
    virtual void OnEventRosterUpdate(int32_t id, const String& name, int32_t relation,
                                     int32_t reverseRelation, const String& fifth);
    virtual void OnEventSync(int32_t value);
    virtual void OnEventUserUpdate(const UserUpdate& user);
    virtual void OnEventStatusChange(int32_t id, int32_t stat, const String& name, const String& img,
                                     const String& dname);
    virtual void OnEventEquip(int32_t trid, int32_t success);
    virtual void OnEventAvatarUpdate(int32_t id, int32_t tid, const String& ta, const String& tn,
                                     int32_t oid);
    virtual void OnEventAnimationUpdate(int32_t id, int32_t tid, const String& ta, const String& tn,
                                        int32_t atid, int32_t atype);
    virtual void OnEventItemUpdate(const ItemUpdate& item);
    virtual void OnEventItemDelete(int32_t id);
    virtual void OnEventVisualUpdate(int32_t id, const String& atn, const String& slots, const String& face);
    virtual void OnEventSceneUpdate(const SceneUpdate& scene);
    virtual void OnEventPokeResult(int32_t trid, int32_t success);
    virtual void OnEventPoke(int64_t& first, int64_t& second, const String& asset, const String& text,
                             float scale);
    virtual void OnEventCacheBegin(const String& kind, int32_t count);
    virtual void OnEventCacheEnd(const String& kind, int32_t count);
    virtual void OnEventAsset(const String& n, int32_t c, int32_t t, int32_t v);
    virtual void OnEventObserveStart(int32_t id, const String& rc);
    virtual void OnEventObserveStart(const String& name, const String& rc);
    virtual void OnEventObserveEnd(int32_t id, const String& rc);
    virtual void OnEventSceneTicket(int32_t id);
    virtual void OnEventUserInfo(const UserInfo& info);
    virtual void OnEventBuddyJoinRoom(int32_t id, int32_t sid, const String& sname);
    virtual void OnEventBuddyLeaveRoom(int32_t id, int32_t sid);
    virtual void OnEventSceneInfo(const SceneInfo& scene);
    virtual void OnEventObjectTemplate(TEMPLATE_TYPE type, const ObjectTemplate& objectTemplate);
    virtual void OnEventItemBuy(int32_t trid, int32_t id, int32_t success);
    virtual void OnEventItemSell(int32_t trid, int32_t success);
    virtual void OnEventRoomBuy(int32_t trid, int32_t id, int32_t success);
    virtual void OnEventObjectGive(TEMPLATE_TYPE type, int32_t trid, const String& result);
    virtual void OnEventObjectReceive(TEMPLATE_TYPE type, int32_t fid, const String& fname, int32_t id);
    virtual void OnEventNotification(const String& kind, const Notification& notification);
    virtual void OnEventRoomInvitation(const RoomInvitation& invitation);
    virtual void OnEventRandomChatStatus(const String& state);
    virtual void OnEventRandomChatQuery(int32_t ttl);
    virtual void OnEventBehavior(int32_t fid, int32_t tid, const String& val);
    virtual void OnEventAssetHost(const String& type, const String& host, int32_t recoveryDelay,
                                  int32_t reset);

    // Login and identity.
    // Queues "authsa"; 0 (nothing queued, logged) when the token or a machine key is empty.
    int SendAutoLogin(const String& loginToken, const String& machineId, const String& machineKey,
                      const String& fingerprint);
    static String SubstituteCharacters(const String& text, int32_t direction);
    void SendLanguage(const String& code);
    void SendCrashInfo(const String& text, int32_t type, const String& hardwareKey1,
                       const String& hardwareKey2);
    void ResendPresenceState();

    // Users and roster.
    void SendStatus(const String& state);
    void SendSync(const String& text);
    void SendUserInfoRequest(const String& name);
    void SendUserInfoRequestById(uint32_t id);
    void SendVisualRequest();
    void SendVisualInfoRequest(const String& id);
    void SendFace(const String& face);
    void SendObserveStartByName(const String& name);
    void SendObserveStart(int32_t id);
    void SendObserveEnd(int32_t id);
    void SendRosterChangeFriend(int32_t id, int32_t status);

    // Items and transactions.
    void SendCache(int32_t kind, const String& text);
    void SendEquip(const String& transaction, const String& first, const String& second);
    void SendItemSell(const String& transaction, const String& itemId);
    void SendItemGive(const String& transaction, const String& objectId, const String& receiverId);
    void SendItemPresent(const String& transaction, const String& objectId, const String& receiverId);
    void SendRoomPresent(const String& transaction, const String& roomId, const String& receiverId);
    void DecodeItemTransaction(const String& command, const String& rest);

    // Object templates.
    void SendItemTemplateRequest(const String& id);
    void DecodeObjectTemplateMessage(TEMPLATE_TYPE type, const String& rest);

    // Rooms, invitations, random chat.
    void SendSceneInfoRequest(const String& id);
    void SendInvitation(int32_t userId, int32_t roomId);
    void SendInvitation2(const String& userName, int32_t roomId);
    void SendRandomChatRequest(const String& language, int64_t roomId, int32_t number, int32_t preference);
    void SendRandomChatAnswer(int32_t accept);
    void SendRandomChatLanguage(const String& text);

    // Pokes, behaviours, private chat.
    void SendPoke(const String& transaction, const String& receiverId, const String& pokeId);
    void SendBehavior(int64_t id, const String& value);
    uint64_t SendChatMessageViaAPI(const String& data, uint64_t fromId, uint64_t toId, uint64_t time,
                                   int32_t sessionId);

    const String& Presence_GetLastStateLine() const { return m_LastStateLine; }
    const std::vector<int64_t>& Presence_GetObservedUsers() const { return m_ObservedUsers; }
    const std::vector<String>& Presence_GetPendingObserveNames() const { return m_PendingObserveNames; }

protected:
    void Presence_Warn(const char* where, const char16_t* text);

    String m_LastStateLine;
    std::vector<int64_t> m_ObservedUsers;
    std::vector<String> m_PendingObserveNames;
    // Kept for the login after a server move.
    String m_KeptMachineId;
    String m_KeptMachineKey;
    String m_KeptFingerprint;

private:
    void HandleLoginReply(const String& rest);
    void HandleNamed(const String& command, const String& rest, int32_t& handled);
    void HandlePositional(const String& command, MOS_StringTokenizer& reader, int32_t& handled);
};
