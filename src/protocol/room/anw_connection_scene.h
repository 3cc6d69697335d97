// The room-server side of a room session: the dispatcher that turns each received room line into
// one call of an event operation, and the senders of the room requests.
//
// The event operations are empty here; the room session client derives from this class and
// overrides them. Dispatch runs on the main thread; the senders also on the room login job while
// it holds the application lock.
#pragma once

#include "base/mat_vector.h"
#include "protocol/anw_marshaler_base.h"
#include "protocol/anw_message_params.h"

#include <cstdint>
#include <vector>

class ANW_Connection_Scene : public ANW_Marshaler_Base
{
    RTTI_DECLARE_CLASS(ANW_Connection_Scene)

public:
    using String = MOS_StringT<24, 1>;

    // A user {user id, 0} or an item {0, item id}; {0, 0} names nothing.
    struct Subject
    {
        int32_t userId;
        int32_t itemId;
    };

    // "usru": every value but "age", in message order.
    struct UserUpdate
    {
        int32_t id;
        String n;
        int32_t atid;
        String img;
        int32_t acg, acp, g;
        String c, m;
        int32_t afid, djl, xpl, xp;
        String dname;
        int32_t fstate, tstate;
    };

    // "itmu"; de is at least 0, der is the flag "der" == 1.
    struct ItemUpdate
    {
        int32_t id, tid;
        String tt, ta, tn, ts;
        int32_t oid;
        String data, meta, metat;
        int32_t de, sp, acg, acp, der;
        String menu, image;
    };

    // "noti".
    using Notification = ANW_Notification;

    explicit ANW_Connection_Scene(NET_TransportFactory transportFactory);
    ~ANW_Connection_Scene() override;

    // Settings of the login line and the pokes: the stealth switch, the operating-system
    // description, and the "-pokesize" value (empty: the received sizes stay).
    void Scene_SetLoginOptions(int stealthMode, const String& osDescription);
    void Scene_SetPokeSizes(const String& switchValue);

    int ProcessMessage(const String& message) override;
    // After a server move: the login line with the move token.
    void Marshaler_SendLogin() override;

    // Event operations, called by the dispatcher; empty here.
    virtual void OnEventCacheBegin(const String& kind, int32_t count);
    virtual void OnEventCacheEnd(const String& kind, int32_t count);
    virtual void OnEventSceneUpdate(int32_t id, const String& name, int32_t oid, int32_t dx, int32_t dy,
                                    int32_t pu, const String& metat);
    virtual void OnEventPermissionChange(int32_t id, const String& r, int32_t c, const String& t, int32_t pm);
    virtual void OnEventStatusChange(int32_t id, int32_t stat);
    virtual void OnEventUserUpdate(const UserUpdate& user);
    virtual void OnEventUserDelete(int32_t id);
    // features: the values of the feature entry of the command, or null. Non-zero: tunnel the line.
    virtual int32_t OnEventItemUpdate(const ItemUpdate& item, const std::vector<String>* features);
    virtual void OnEventItemMenuUpdate(int32_t id, const String& menu);
    virtual int32_t OnEventItemDelete(int32_t id, const std::vector<String>* features);
    virtual void OnEventVisualUpdate(int32_t id, const String& atn, const String& slots, const String& face);
    virtual void OnEventPokeResult(int32_t trid, int32_t success);
    virtual void OnEventPoke(Subject& from, Subject& to, const String& asset, const String& text,
                             float scale);
    virtual void OnEventPokeAll(Subject& from, const String& asset, const String& text, float scale,
                                int32_t flag);
    virtual void OnEventNotification(const String& kind, const Notification& notification);
    virtual void OnEventBehavior(Subject& subject, int32_t tid, const String& value);
    virtual void OnEventSlotLock(const String& name, int32_t uid, const String& rc);
    virtual void OnEventSlotUnlock(const String& name, int32_t uid, const String& rc);
    virtual void OnEventArPosUpdate(int32_t uid, MAT_Vector3& first, MAT_Vector3& second, const String& text);

    // Login and state after a login.
    void SendLoginLine(const String& login);
    void SendCacheAll(const String& text);
    void ResendBehavior();
    int RelockSlot();

    // Positions and items.
    void SendArPos(const MAT_Vector3& first, const MAT_Vector3& second);
    void SendItemAdd(const String& item, const String& json);
    void SendItemPut(const String& item, const String& json);
    void SendPick(const String& item);
    void SendSimulate(uint64_t value);

    // Behaviours, pokes, slot locks.
    void SendBehavior(const Subject& subject, const String& value);
    void SendPoke(const String& transaction, const String& target, const String& poke, int flag);
    void SendSlotLock(const String& name);
    void SendSlotUnlock(const String& name);

    // Chat, discussion, ban.
    uint64_t SendChatMessageViaAPI(const String& data, int32_t sceneId, int32_t fromId, int32_t toId,
                                   int64_t time, int32_t sessionId);
    void SendDiscussion(const String& topic);
    void SendBan(const String& user, const String& duration);

    const String& Scene_GetLastBehaviorLine() const { return m_LastBehaviorLine; }
    const String& Scene_GetPendingSlotLock() const { return m_PendingSlotLock; }

protected:
    void Scene_Warn(const char* where, const char16_t* text);

    String m_LastBehaviorLine;
    String m_PendingSlotLock;

private:
    void HandleLoginReply(const String& rest);
    int HandleNamed(const String& command, const String& rest, const String& message);
    int HandlePositional(const String& command, MOS_StringTokenizer& reader);
    // The size of a received poke: the "-pokesize" value at index (0 to 2) when set, else size.
    int32_t PokeSize(int32_t size, int32_t index) const;
    const std::vector<String>* FeatureValues(const String& command) const;

    int m_StealthMode = 0;
    String m_OSDescription;
    int m_HasPokeSizes = 0;
    int32_t m_PokeSizes[3] = {100, 70, 50};
};
