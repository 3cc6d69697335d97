// The room controller of a chat room: what the room lets the signed-in user do. Only the item
// edit permission, the answers that drops on the floor need, the room's web-API messages, the
// connection's session id, the room clock and the behaviour texts live here until the room session
// comes whole; the room's integer children "permissions", "putmax", "ownerid" and "userid", its
// "items" (items by id, each with its "visual") and "avatarvisuals" (visual data by user id) are its data. The room
// connection is an SGD_ChatSceneConnection that hands its behaviour lines here. Main thread only.
#pragma once

#include "data/dab_node.h"
#include "protocol/room/anw_connection_scene.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_scene_services.h"

#include <cstdint>
#include <vector>

class SGD_ChatSceneConnection;
class SGS_PokeData;
class SGS_UserData;
class SGS_VisualData;

namespace EVS_Tag
{
struct ApiMessageReceived;
struct PairAnimChatMessageReceived;
struct PokeReceived;
} // namespace EVS_Tag

class SGD_ChatSceneController : public DAB_Node, public SGS_RoomSession
{
    RTTI_DECLARE_CLASS(SGD_ChatSceneController)

public:
    SGD_ChatSceneController();
    ~SGD_ChatSceneController() override;

    // 1 when the user may edit the room's item of that id.
    int32_t ChatScene_MayEditItem(int32_t itemId) const;
    // The room session grants or takes back editing of an item.
    void ChatScene_SetItemEditable(int32_t itemId, int32_t editable);
    // The permission of the room node when it is a room controller; 0 otherwise.
    static int32_t ChatScene_MayEditItemOf(DAB_Node* room, int32_t itemId);

    // The room's items: their count, whether one is a floor and whether one is a background.
    int32_t ChatSceneController_GetItemCount() const { return m_ItemCount; }
    int32_t ChatSceneController_HasFloorItem() const { return m_HasFloorItem; }
    int32_t ChatSceneController_HasBackgroundItem() const { return m_HasBackgroundItem; }
    void ChatSceneController_SetItems(int32_t count, int32_t hasFloor, int32_t hasBackground);
    // The own user's item limit "putmax" (0 or less: none; 0 when missing).
    int32_t ChatSceneController_GetPutMax() const;
    // 1 when the room's "ownerid" equals the own "userid" (both present).
    int32_t ChatSceneController_IsOwnRoom() const;
    // Row 0 of the integer child of the name; 0 when missing.
    int32_t ChatSceneController_GetInteger(const MOS_StringTemp& name, int32_t* found = nullptr) const;
    // The answers a drop on the floor needs of the room node; false when it is no room controller.
    static bool ChatSceneController_GetDropAnswers(DAB_Node* room, SGS_SceneServices::RoomDropAnswers& out);

    // ---- web-API messages and the connection's session id ----
    using Text = MOS_StringT<24, 1>;
    // A web-API message of the room server: id, name, body.
    EVS_Event3<int32_t, Text, Text, SGD_ChatSceneController, EVS_Tag::ApiMessageReceived> ApiMessageReceived;
    void ChatSceneController_SetSessionId(const Text& id) { m_SessionId = id; }
    Text RoomSession_GetSessionId() const override { return m_SessionId; }
    EVS_EventT<int32_t, Text, Text>& RoomSession_GetApiMessageReceived() override { return ApiMessageReceived; }

    // ---- the room connection, the room clock and behaviours ----
    using Subject = ANW_Connection_Scene::Subject;
    // The room connection (null: none); it hands its behaviour lines to this controller.
    void ChatSceneController_SetConnection(SGD_ChatSceneConnection* connection);
    SGD_ChatSceneConnection* ChatSceneController_GetConnection() const;
    // The server's milliseconds at the call (0 leaves the clock unsynchronised).
    void ChatSceneController_SetServerTime(uint64_t serverMs);
    // The room server's milliseconds; the largest 64-bit value until the clock is synchronised.
    int64_t ChatSceneController_GetServerTimeMs() const;
    // The visual data of the user {user id, 0} ("avatarvisuals") or the item {0, item id}; null
    // when there is none.
    SGS_VisualData* ChatSceneController_FindVisual(const Subject& subject) const;
    // A behaviour line: the subject's visual carries the text with the room time; logged when the
    // subject has none.
    void OnEventBehavior(Subject& subject, int32_t tid, const Text& value);
    // Applies the text locally, then sends it to the room without its local-origin chunk.
    void ChatSceneController_SendBehavior(const Subject& subject, const Text& text);
    int64_t RoomSession_GetServerTimeMs() const override { return ChatSceneController_GetServerTimeMs(); }
    void RoomSession_SendBehavior(int32_t userId, int32_t itemId, const Text& text) override
    {
        ChatSceneController_SendBehavior(Subject{userId, itemId}, text);
    }

    // ---- seat locks and pokes ----
    // For a non-empty key: "locu" with the key over the room connection (kept for re-sending after
    // a re-login).
    void ChatSceneController_LockSlot(const Text& key);
    // For a non-empty key: "locd" with the key.
    void ChatSceneController_UnlockSlot(const Text& key);
    // The id of the first user under "users" whose slot-lock key equals the key ignoring case;
    // -1 for an empty key, without "users" or when nobody holds it.
    int32_t ChatSceneController_GetSlotHolder(const Text& key) const;
    // The child of "pokes" named by the decimal id when it is a poke (an SGD_Poke); else null.
    SGS_PokeData* ChatSceneController_GetPoke(int32_t pokeId) const;
    // The child of "users" named by the room's "userid" (an SGD_User); null when either is missing.
    SGS_UserData* ChatSceneController_GetOwnUser() const;
    // A poke arrived in the room: its number.
    EVS_Event1<int32_t, SGD_ChatSceneController, EVS_Tag::PokeReceived> PokeReceived;

    RTTI_Node* RoomSession_GetNode() override { return this; }
    void RoomSession_LockSlot(const Text& key) override { ChatSceneController_LockSlot(key); }
    void RoomSession_UnlockSlot(const Text& key) override { ChatSceneController_UnlockSlot(key); }
    int32_t RoomSession_GetSlotHolder(const Text& key) const override { return ChatSceneController_GetSlotHolder(key); }
    bool RoomSession_GetPoke(int32_t pokeId, Text& name, int32_t& receiverId) const override;
    EVS_EventT<int32_t>* RoomSession_GetPokeReceived() override { return &PokeReceived; }
    SGS_UserData* RoomSession_GetOwnUser() const override { return ChatSceneController_GetOwnUser(); }
    int32_t RoomSession_GetPermissions() const override
    {
        return ChatSceneController_GetInteger(MOS_StringTemp(u"permissions"));
    }

    // ---- pair-animation chat messages ----
    // A pair-animation chat message of the room: chat message id, type (11 asked, 12 named, 13
    // withdrawn), addressed user id, other user id, value and text.
    EVS_Event6<uint64_t, int32_t, int32_t, int32_t, int32_t, Text, SGD_ChatSceneController,
               EVS_Tag::PairAnimChatMessageReceived>
        PairAnimChatMessageReceived;
    EVS_EventT<uint64_t, int32_t, int32_t, int32_t, int32_t, Text>* RoomSession_GetPairAnimChatMessageReceived() override
    {
        return &PairAnimChatMessageReceived;
    }
    // The chat-edit line with the state, and the answer line with the text, over the room
    // connection (nothing without one).
    void RoomSession_SendChatEditState(uint64_t id, const Text& state) override;
    void RoomSession_SendCommand(uint64_t id, const Text& text) override;

private:
    // Milliseconds of the application clock.
    static int64_t ChatSceneController_GetLocalMs();

    RTTI_Reference<SGD_ChatSceneConnection> m_Connection;
    int64_t m_ServerAnchor = INT64_MAX;
    int64_t m_LocalAnchor = INT64_MAX;
    std::vector<int32_t> m_EditableItems;
    int32_t m_ItemCount = 0;
    int32_t m_HasFloorItem = 0;
    int32_t m_HasBackgroundItem = 0;
    Text m_SessionId;
};
