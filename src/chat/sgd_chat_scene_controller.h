// The client side of one room: the room connection to the room server, the server clock and its
// keep-alive, the room's users, items, avatar visuals, notifications and pokes as children of this
// node, and the events that the room applet, its windows, the behaviours and the embeds listen to.
// Children (from the template "data.template.chatscenecontroller"): the lists "users", "items",
// "avatarvisuals", "notifications" and "pokes", and the values "userid", "sceneid", "scenename",
// "ownerid", "dimension", "dresscode", "permissions", "putmax", "itemcount" and "decoitemcount".
// Main thread only; the room login job calls the clock, time, login and user-id operations while
// it holds the application lock.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mat_quaternion.h"
#include "protocol/room/anw_connection_scene.h"
#include "scene/sgs_room_editing.h"
#include "scene/sgs_room_session.h"

#include <cstdint>
#include <vector>

class JSN_Node;
class JSN_Section;
class RTTI_HeartBeat;
class SGD_Object;
class SGD_Poke;
class SGD_User;
class SGD_Visual;
class SGP_Notification;

// Item kinds the room's decoration rules look at.
inline constexpr int32_t kChatSceneKindFloor = 2;
inline constexpr int32_t kChatSceneKindBackground = 8;

namespace EVS_Tag
{
struct ConnectionClosed;
struct CacheItemBegin;
struct CacheItemEnd;
struct PermissionsChanged;
struct NotificationReceived;
struct PokeReceived;
struct UserAdded;
struct UserRemoved;
struct UserVisualAdded;
struct ItemAdded;
struct ItemChanged;
struct ItemRemoved;
struct ItemSongLimitReached;
struct ItemAnswerLimitReached;
struct ErrorReceived;
struct PairAnimChatMessageReceived;
struct SimuItemUpdate;
struct ArPosUpdate;
struct ApiMessageReceived;
} // namespace EVS_Tag

// The own user of the presence client as a chat sender (id, name, display name, image address);
// empty without a presence client or own user.
ANW_ChatSender SGD_MakeOwnSenderRecord();

class SGD_ChatSceneController : public ANW_Connection_Scene, public SGS_RoomSession
{
    RTTI_DECLARE_CLASS(SGD_ChatSceneController)

public:
    using Text = MOS_StringT<24, 1>;

    // Room rights, the bits of "permissions".
    enum : int32_t
    {
        PERMISSION_BAN = 1 << 0,
        PERMISSION_PUT = 1 << 1,
        PERMISSION_PICK = 1 << 2,
        PERMISSION_MOD = 1 << 3,
        PERMISSION_PICKM = 1 << 4,
        PERMISSION_MODM = 1 << 5,
        PERMISSION_LINKM = 1 << 6,
        PERMISSION_DJM = 1 << 7,
        PERMISSION_PICKO = 1 << 8,
        PERMISSION_MODO = 1 << 9,
    };

    // ---- events, in their order ----
    EVS_Event0<SGD_ChatSceneController, EVS_Tag::ConnectionClosed> ConnectionClosed;
    // The cache window's number.
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::CacheItemBegin> CacheItemBegin;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::CacheItemEnd> CacheItemEnd;
    EVS_Event0<SGD_ChatSceneController, EVS_Tag::PermissionsChanged> PermissionsChanged;
    // The running number of the notification or poke node.
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::NotificationReceived> NotificationReceived;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::PokeReceived> PokeReceived;
    // The user id.
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::UserAdded> UserAdded;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::UserRemoved> UserRemoved;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::UserVisualAdded> UserVisualAdded;
    // The item id.
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::ItemAdded> ItemAdded;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::ItemChanged> ItemChanged;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::ItemRemoved> ItemRemoved;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::ItemSongLimitReached> ItemSongLimitReached;
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::ItemAnswerLimitReached> ItemAnswerLimitReached;
    // The server's error: code and text.
    EVS_Event2<int32_t, Text, SGD_ChatSceneController, EVS_Tag::ErrorReceived> ErrorReceived;
    // A pair-animation chat message of the room: chat message id, type (11 asked, 12 named, 13
    // withdrawn), addressed user id, other user id, value and text.
    EVS_Event6<uint64_t, int32_t, int32_t, int32_t, int32_t, Text, SGD_ChatSceneController,
               EVS_Tag::PairAnimChatMessageReceived>
        PairAnimChatMessageReceived;
    // The simulated item's id and the push's top section (valid during the event only).
    EVS_Event2<uint64_t, JSN_Section*, SGD_ChatSceneController, EVS_Tag::SimuItemUpdate> SimuItemUpdate;
    // The user id and the two points of an augmented-reality position.
    EVS_Event3<int32_t, MAT_Vector3, MAT_Vector3, SGD_ChatSceneController, EVS_Tag::ArPosUpdate> ArPosUpdate;
    // Every api reply not tagged "e": transaction id, api name and body (valid during the event).
    EVS_Event3<uint64_t, const Text*, const Text*, SGD_ChatSceneController, EVS_Tag::ApiMessageReceived>
        ApiMessageReceived;

    // The connection's end and its api pushes.
    EVS_HandlerTemplate<SGD_ChatSceneController> m_DisconnectedHandler;
    EVS_HandlerTemplate<SGD_ChatSceneController> m_ApiHandler;

    // Connects through the real line transport.
    SGD_ChatSceneController();
    explicit SGD_ChatSceneController(NET_TransportFactory transportFactory);
    ~SGD_ChatSceneController() override;

    // ---- life cycle and connection ----
    // Resets, registers with the heart-beat (25 per second, latest beat), listens to its own api
    // pushes, takes the option "tunnelscene" as the feature list and gives the login line the stealth
    // switch and the operating-system description.
    void ChatSceneController_Start();
    // Sends what is queued, leaves the heart-beat and resets.
    void ChatSceneController_Stop();
    // Connects to "host:port". Refused while connecting ("already connecting"); a connected
    // session is closed first ("already connected"); an address without ':' is refused ("could not
    // find delimiter") and leaves the session idle.
    void ChatSceneController_RequestConnection(const Text& address);
    // "type 0 1", then the login line with the token.
    void ChatSceneController_Login(const Text& token);
    // Notes the keep-alive time and sends "time" with the server clock.
    void ChatSceneController_SendTime();
    // Ends the connecting state; a value other than 0 anchors the server clock at now.
    void ChatSceneController_SetServerTime(uint64_t serverMs);
    void ChatSceneController_SetUserId(int32_t userId);
    // The server's milliseconds; INT64_MAX until the clock is anchored.
    int64_t ChatSceneController_GetServerTime() const;
    // The option "tunnelscene"; empty without options.
    static Text ChatSceneController_GetTunnelFeatures();
    // 1 from a connection request until the server clock is set or the session is reset.
    int32_t ChatSceneController_IsConnecting() const { return m_Connecting; }

    // ---- senders ----
    void ChatSceneController_RequestCache(int32_t number);
    void ChatSceneController_SendDisc(const Text& text);
    void ChatSceneController_Ban(int32_t userId, int32_t seconds);
    void ChatSceneController_SendSimulation(uint64_t itemId);
    void ChatSceneController_SendApiJson(const Text& apiName, const JSN_Node* node);
    // "put" / "itma" with {"posH": [...], "rotH": [...]} (each value x 65536, rounded half up).
    void ChatSceneController_PutItem(int32_t itemId, float x, float y, float z, float a, float b, float c);
    void ChatSceneController_MoveItem(int32_t itemId, float x, float y, float z, float a, float b, float c);
    // "itma" with the position, the axes as a quaternion and their Euler angles.
    void ChatSceneController_MoveItemTo(int32_t itemId, const MAT_CoordinateSystem& transform);
    void ChatSceneController_PickItem(int32_t itemId);
    // Own only: every own item. Else, in the own room: every item of another owner (owner 0 stays).
    void ChatSceneController_PickAllItems(int32_t ownOnly);
    void ChatSceneController_PickOtherBackgrounds(int32_t keptItemId);
    void ChatSceneController_PickOtherFloors(int32_t keptItemId);
    // Applies the text at once, then sends it without its local-origin chunk.
    void ChatSceneController_SendBehavior(const Subject& subject, const Text& text);
    void ChatSceneController_SendArPosition(const MAT_Vector3& first, const MAT_Vector3& second);
    // "poke", the process-wide poke number, the poke id, the user id and the flag.
    void ChatSceneController_SendPoke(int32_t userId, int32_t pokeId, int32_t flag);
    void ChatSceneController_PokeAllEntry(Subject& from, const Text& asset, const Text& text, float scale,
                                          int32_t skipSender);
    // For a non-empty slot name: the pending lock name and "locu".
    void ChatSceneController_LockSlot(const Text& slot);
    // For a non-empty slot name: "locd".
    void ChatSceneController_UnlockSlot(const Text& slot);

    // ---- room chat lines ----
    // Each queues "chat_scene_send" (tagged "e") and shows the line at once through
    // OnEventTextReceive (read, local); an empty data text sends and shows nothing. The whisper goes
    // to the first receiver text read as a number (0, the whole room, for an empty list); the
    // pair-animation request to the pointed user (nothing for null).
    void ChatSceneController_SendChatMessage(const Text& data);
    void ChatSceneController_SendChatMessageTo(const std::vector<Text>& receivers, const Text& data);
    void ChatSceneController_SendPairAnimation(const int32_t* receiverId, int64_t pairAnimationId);
    // "chat_scene_get_history" (tagged "e") for the room from time 0.
    void ChatSceneController_RequestChatHistory();
    // A receiver text's number: blanks skipped, each '-' before the first digit toggles the sign
    // and any other character clears it, then the digits; 0 without digits.
    static int32_t ChatSceneController_ReadReceiver(const Text& text);
    // Every room chat line: the own echo, another user's line and a history entry. It lands in the
    // room's chat session (none: "no chat data found"), raises ChatMessageAppended with the notify
    // value, the sound for a new own or unread notified line, and the pair-animation events.
    void OnEventTextReceive(uint64_t messageId, uint64_t time, const ANW_ChatSender* sender, int32_t receiverId,
                            const Text& data, int32_t read, int32_t local, int32_t notify) override;

    // ---- room data ----
    // Back to idle: disconnected, clock and lists emptied, the room values at their reset values.
    void ChatSceneController_Reset();
    DAB_Node* ChatSceneController_GetUsers() const;
    SGD_User* ChatSceneController_GetUser(int32_t userId) const;
    Text ChatSceneController_GetUserName(int32_t userId) const;
    DAB_Node* ChatSceneController_GetItems() const;
    SGD_Object* ChatSceneController_GetItem(int32_t itemId) const;
    SGP_Notification* ChatSceneController_GetNotification(int32_t number) const;
    SGD_Poke* ChatSceneController_GetPoke(int32_t number) const;
    // Row 0 of "itemcount" (own not 0) or row 1.
    int32_t ChatSceneController_GetItemCount(int32_t own) const;
    int32_t ChatSceneController_GetDecoItemCount() const;
    int32_t ChatSceneController_GetOwnerId() const;
    int32_t ChatSceneController_IsOwnRoom() const;
    // The avatar visual of {user id, 0}, else the "visual" of the item {0, item id}; null when none.
    SGD_Visual* ChatSceneController_GetTargetVisual(const Subject& subject) const;
    // The first room user whose locked slot equals the text (A-Z folded); -1 for none.
    int32_t ChatSceneController_FindUserBySlotLock(const Text& slot) const;
    int32_t ChatSceneController_HasDecoBackground() const;
    int32_t ChatSceneController_HasDecoFloor() const;
    // Row 0 of the integer child; 0 when missing.
    int32_t ChatSceneController_GetInteger(const char16_t* name) const;
    // The signed-in user's id: the presence client's, else the room's "userid".
    int32_t ChatSceneController_GetOwnUserId() const;
    // The room user of the own id.
    SGD_User* ChatSceneController_GetOwnUser() const;

    // ---- rights ----
    int32_t ChatSceneController_CanLinkItem(int32_t itemId) const;
    int32_t ChatSceneController_CanMoveItem(int32_t itemId) const;
    int32_t ChatSceneController_CanPickUpItem(int32_t itemId) const;
    int32_t ChatSceneController_HasEditPermission() const;
    // The scene services' answers for the room node; 0 / false when it is no room session.
    static int32_t ChatSceneController_HasEditPermissionOf(DAB_Node* room);
    static int32_t ChatSceneController_CanMoveItemOf(DAB_Node* room, int32_t itemId);
    static bool ChatSceneController_GetDropAnswers(DAB_Node* room, SGS_RoomDropAnswers& out);

    // A placement JSON read: position, angles in radians, and the quaternion when one was given.
    struct Placement
    {
        MAT_Vector3 position = {0.0f, 0.0f, 0.0f};
        MAT_Vector3 angles = {0.0f, 0.0f, 0.0f};
        MAT_Quaternion quaternion = {0.0f, 0.0f, 0.0f, 1.0f};
        bool hasQuaternion = false;
    };
    // False (out at zero) when the text is no JSON.
    static bool ChatSceneController_ReadPlacement(const Text& data, Placement& out);

    // ---- handlers of the room lines ----
    void OnEventErrorReceived(int32_t code, const Text& text) override;
    void OnEventApiReply(uint64_t transactionId, const Text& apiName, const Text& body) override;
    void OnEventTime(int64_t sent, int64_t server) override;
    void OnEventPing() override;
    void Marshaler_SendCommand(uint64_t id, const Text& text) override;
    void OnEventCacheBegin(const Text& kind, int32_t number) override;
    void OnEventCacheEnd(const Text& kind, int32_t number) override;
    void OnEventSceneUpdate(int32_t id, const Text& name, int32_t oid, int32_t dx, int32_t dy, int32_t pu,
                            const Text& metat) override;
    void OnEventPermissionChange(int32_t id, const Text& r, int32_t c, const Text& t, int32_t pm) override;
    void OnEventStatusChange(int32_t id, int32_t stat) override;
    void OnEventUserUpdate(const UserUpdate& user) override;
    void OnEventUserDelete(int32_t id) override;
    int32_t OnEventItemUpdate(const ItemUpdate& item, const std::vector<Text>* features) override;
    void OnEventItemMenuUpdate(int32_t id, const Text& menu) override;
    int32_t OnEventItemDelete(int32_t id, const std::vector<Text>* features) override;
    void OnEventVisualUpdate(int32_t id, const Text& atn, const Text& slots, const Text& face) override;
    void OnEventPoke(Subject& from, Subject& to, const Text& asset, const Text& text, float scale) override;
    void OnEventPokeAll(Subject& from, const Text& asset, const Text& text, float scale, int32_t skipSender) override;
    void OnEventNotification(const Text& kind, const Notification& notification) override;
    void OnEventBehavior(Subject& subject, int32_t tid, const Text& value) override;
    void OnEventSlotLock(const Text& name, int32_t uid, const Text& rc) override;
    void OnEventSlotUnlock(const Text& name, int32_t uid, const Text& rc) override;
    void OnEventArPosUpdate(int32_t uid, MAT_Vector3& first, MAT_Vector3& second, const Text& text) override;
    // Sets the top-experience marker (bit 0 of the flags) of the room's most experienced user.
    void ChatSceneController_MarkTopXpUser();

    // The keep-alive, then the connection's beat.
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;
    void OnDisconnectedImplementation(const EVS_RecordT<>& record);
    // "simu_item" pushes and "show_text" texts.
    void OnGenericAPICallBackImplementation(const EVS_RecordT<Text*, Text*, uint64_t>& record);

    // ---- the scene layer's room session ----
    EVS_EventT<uint64_t, const Text*, const Text*>& RoomSession_GetApiMessageReceived() override
    {
        return ApiMessageReceived;
    }
    Text RoomSession_GetSessionId() const override { return m_SessionKey; }
    int64_t RoomSession_GetServerTimeMs() const override { return ChatSceneController_GetServerTime(); }
    void RoomSession_SendBehavior(int32_t userId, int32_t itemId, const Text& text) override
    {
        ChatSceneController_SendBehavior(Subject{userId, itemId}, text);
    }
    RTTI_Node* RoomSession_GetNode() override { return this; }
    void RoomSession_LockSlot(const Text& slot) override { ChatSceneController_LockSlot(slot); }
    void RoomSession_UnlockSlot(const Text& slot) override { ChatSceneController_UnlockSlot(slot); }
    int32_t RoomSession_GetSlotHolder(const Text& slot) const override
    {
        return ChatSceneController_FindUserBySlotLock(slot);
    }
    bool RoomSession_GetPoke(int32_t number, Text& name, int32_t& receiverId) const override;
    EVS_EventT<int32_t>* RoomSession_GetPokeReceived() override { return &PokeReceived; }
    SGS_UserData* RoomSession_GetOwnUser() const override;
    int32_t RoomSession_GetPermissions() const override { return ChatSceneController_GetInteger(u"permissions"); }
    void RoomSession_PickItem(int32_t itemId) override { ChatSceneController_PickItem(itemId); }
    int32_t RoomSession_HasEditPermission() const override { return ChatSceneController_HasEditPermission(); }
    int32_t RoomSession_CanMoveItem(int32_t itemId) const override { return ChatSceneController_CanMoveItem(itemId); }
    int32_t RoomSession_CanPickUpItem(int32_t itemId) const override { return ChatSceneController_CanPickUpItem(itemId); }
    int32_t RoomSession_CanLinkItem(int32_t itemId) const override { return ChatSceneController_CanLinkItem(itemId); }
    void RoomSession_MoveItemTo(int32_t itemId, const MAT_CoordinateSystem& placement) override
    {
        ChatSceneController_MoveItemTo(itemId, placement);
    }
    void RoomSession_PutItem(int32_t itemId, const MAT_Vector3& p, float a, float b, float c) override
    {
        ChatSceneController_PutItem(itemId, p.x, p.y, p.z, a, b, c);
    }
    int32_t RoomSession_GetPutMax() const override { return ChatSceneController_GetInteger(u"putmax"); }
    int32_t RoomSession_GetItemCount(int32_t own) const override { return ChatSceneController_GetItemCount(own); }
    int32_t RoomSession_IsOwnRoom() const override { return ChatSceneController_IsOwnRoom(); }
    int32_t RoomSession_HasDecoFloor() const override { return ChatSceneController_HasDecoFloor(); }
    int32_t RoomSession_HasDecoBackground() const override { return ChatSceneController_HasDecoBackground(); }
    void RoomSession_PokeAllEntry(int32_t userId, int32_t itemId, const Text& asset, const Text& text, float scale,
                                  int32_t skipSender) override
    {
        Subject from{userId, itemId};
        ChatSceneController_PokeAllEntry(from, asset, text, scale, skipSender);
    }
    EVS_EventT<uint64_t, int32_t, int32_t, int32_t, int32_t, Text>* RoomSession_GetPairAnimChatMessageReceived() override
    {
        return &PairAnimChatMessageReceived;
    }
    void RoomSession_SendChatEditState(uint64_t id, const Text& state) override;
    void RoomSession_SendCommand(uint64_t id, const Text& text) override { Marshaler_SendCommand(id, text); }
    EVS_EventT<uint64_t, JSN_Section*>* RoomSession_GetSimuItemUpdate() override { return &SimuItemUpdate; }
    void RoomSession_SendSimulation(uint64_t itemId) override { ChatSceneController_SendSimulation(itemId); }
    int32_t RoomSession_GetSceneId() const override;

    // ---- state ----
    int32_t m_Connecting = 0;
    int64_t m_ServerAnchor = INT64_MAX;
    int64_t m_LocalAnchor = INT64_MAX;
    // The last number given to a notification or poke node.
    int32_t m_RunningNumber = 0;
    Text m_PendingLockName;
    int32_t m_LastItemCacheNumber = 0;
    std::vector<int32_t> m_IdsBeforeCache;
    std::vector<int32_t> m_IdsDuringCache;

private:
    // The local stopwatch in milliseconds.
    static int64_t ChatSceneController_Now();
    void ChatSceneController_SetInteger(const char16_t* name, int32_t value, int32_t row);
    void ChatSceneController_AddInteger(const char16_t* name, int32_t delta, int32_t row);
    // Item senders' shared body: "put" (put 1) or "itma".
    void ChatSceneController_SendPlacement(int32_t itemId, const Text& json, int32_t put);
    // 1 when the feature entry names an object member of the meta text's JSON.
    static int32_t ChatSceneController_FeatureTest(const Text& meta, const std::vector<Text>* features);
    // The own user's acg is 1 or 5.
    bool ChatSceneController_MayHandleDecoration() const;
    void ChatSceneController_RaiseOwnSlotLockFailed();

    RTTI_HeartBeat* m_HeartBeat = nullptr;
};
