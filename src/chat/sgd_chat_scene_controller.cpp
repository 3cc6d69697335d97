/*
 * Runs one room session: it splits a server address and connects, sends the login lines, and
 * passes errors, replies and the loss of the connection on as events. The server's clock is kept
 * as two anchors, a server time and the local time it belongs to; the current server time is the
 * first plus the local time elapsed since the second. ChatSceneController_Start registers the
 * heartbeat that renews this clock and connects the API reply handler, and
 * ChatSceneController_Stop ends the heartbeat. While the room is not connected, commands go out
 * through the presence controller.
 */
#include "chat/sgd_chat_scene_controller.h"

#include "asset/sga_asset_services.h"
#include "chat/chat_proxy.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "data/jsn_writer.h"
#include "platform/os_windows.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_message_params.h"
#include "runtime/rtti_heart_beat.h"

RTTI_DEFINE_CLASS(SGD_ChatSceneController, "SGD_ChatSceneController", ANW_Connection_Scene)

namespace
{
using Text = SGD_ChatSceneController::Text;

void ChatSceneWarn(const char* method, const MOS_StringTemp& text)
{
    SGD_LogWarning(SGD_ChatSceneController::GetStaticClass(), method, text);
}
} // namespace

SGD_ChatSceneController::SGD_ChatSceneController()
    : SGD_ChatSceneController(&NET_Transport_Client_IPW_Txt::Transport_Create)
{
}

SGD_ChatSceneController::SGD_ChatSceneController(NET_TransportFactory transportFactory)
    : ANW_Connection_Scene(std::move(transportFactory))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The session listens to its own Disconnected event from construction on, not only after
    // ChatSceneController_Start.
    EVS_Connect(Disconnected, this, this, m_DisconnectedHandler,
                &SGD_ChatSceneController::OnDisconnectedImplementation);
}

SGD_ChatSceneController::~SGD_ChatSceneController()
{
    // The heartbeat must not go on calling a destroyed node. The pointer is null when the session
    // was never started or was already stopped.
    if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- life cycle and connection ----

void SGD_ChatSceneController::ChatSceneController_Start()
{
    ChatSceneController_Reset();
    if (RTTI_HeartBeat* heartBeat = SGA_GetAssetServices().heartBeat)
    {
        // A second start without a stop first leaves the old heartbeat, so the session is not
        // registered twice.
        if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
        m_HeartBeat = heartBeat;
        heartBeat->HeartBeat_AddNode(this, 25, RTTI_HeartBeat::MODE_LATEST);
    }
    EVS_Connect(GenericAPICallBack, this, this, m_ApiHandler,
                &SGD_ChatSceneController::OnGenericAPICallBackImplementation);
    Text pokeSizes;
    // Without the switch the poke sizes stay as they are.
    if (SGA_GetSwitchString(u"-pokesize", pokeSizes)) Scene_SetPokeSizes(pokeSizes);
    // The login line's stealth switch and the operating-system description.
    const OS_Windows* os = OS_GetInstance();
    Scene_SetLoginOptions(SGP_PresenceHost::PresenceHost_StealthMode() ? 1 : 0,
                          os ? os->OS_GetOSDescription() : Text());
    Marshaler_SetFeatureList(ChatSceneController_GetTunnelFeatures());
}

void SGD_ChatSceneController::ChatSceneController_Stop()
{
    SendMessages();
    if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
    m_HeartBeat = nullptr;
    ChatSceneController_Reset();
}

// Looks up the "tunnelscene" entry of the presence options; without options or without the entry
// the feature list is empty.
Text SGD_ChatSceneController::ChatSceneController_GetTunnelFeatures()
{
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const DAB_String* node = options ? SGD_FindChild<DAB_String>(options, MOS_StringTemp(u"tunnelscene")) : nullptr;
    return node ? Text(node->String_GetValue(0)) : Text();
}

// The two busy states are treated differently: an open connection is closed and the request goes
// on, while a connection still being made causes the new request to be refused. The private-chat
// store is saved in either case, even when the address then proves unusable.
void SGD_ChatSceneController::ChatSceneController_RequestConnection(const Text& address)
{
    const char* method = "SGD_ChatSceneController::ChatSceneController_RequestConnection";
    // A room change: what the private-chat store holds goes to its files first.
    if (ChatProxy* store = ChatProxy::GetInstance()) store->ChatProxy_Save();
    if (Marshaler_IsConnected())
    {
        ChatSceneWarn(method, MOS_StringTemp(u"already connected"));
        Marshaler_Disconnect(0);
    }
    if (m_Connecting)
    {
        ChatSceneWarn(method, MOS_StringTemp(u"already connecting"));
        return;
    }
    // The address is checked before the session counts as connecting: a bad address from a
    // server's reply must not block every later request.
    const int32_t colon = address.StringMemory_FindChar(u':', 0);
    if (colon < 0)
    {
        ChatSceneWarn(method, MOS_StringTemp(u"could not find delimiter"));
        return;
    }
    // Stays set until ChatSceneController_SetServerTime clears it; requests made in between are
    // refused.
    m_Connecting = 1;
    const char16_t* text = address.StringMemory_GetText();
    // Splits at the first colon: for "host:5000" the colon is at 4, which gives "host" and the 9 -
    // 4 - 1 = 4 characters "5000".
    Marshaler_Connect(Text(MOS_StringTemp(text, colon)),
                      Text(MOS_StringTemp(text + colon + 1, address.StringMemory_GetLength() - colon - 1)), 0);
}

// The type line goes out ahead of the login line that carries the token.
void SGD_ChatSceneController::ChatSceneController_Login(const Text& token)
{
    Marshaler_SendType(0, 1);
    SendLoginLine(token);
}

int64_t SGD_ChatSceneController::ChatSceneController_Now()
{
    return SGP_PresenceController::Presence_GetLocalClockMs();
}

// Noting the moment of the request restarts the minute that the heartbeat handler waits before it
// asks again.
void SGD_ChatSceneController::ChatSceneController_SendTime()
{
    m_LastTimeRequest = ChatSceneController_Now();
    Marshaler_SendTime(ANW_Decimal(ChatSceneController_GetServerTime()));
}

void SGD_ChatSceneController::ChatSceneController_SetServerTime(uint64_t serverMs)
{
    // Cleared before the test for 0, so that a call without a usable time still ends the
    // connecting state while the clock anchors stay untouched.
    m_Connecting = 0;
    if (serverMs == 0) return;
    m_ServerAnchor = static_cast<int64_t>(serverMs);
    // Both anchors must describe the same moment, so they are always replaced together.
    m_LocalAnchor = ChatSceneController_Now();
}

void SGD_ChatSceneController::ChatSceneController_SetUserId(int32_t userId)
{
    ChatSceneController_SetInteger(u"userid", userId, 0);
}

int64_t SGD_ChatSceneController::ChatSceneController_GetServerTime() const
{
    // INT64_MAX in either anchor means that the server time is not known yet, and callers get the
    // same value back.
    if (m_ServerAnchor == INT64_MAX || m_LocalAnchor == INT64_MAX) return INT64_MAX;
    // Unsigned, so that an anchor near the largest value cannot overflow.
    const uint64_t elapsed = static_cast<uint64_t>(ChatSceneController_Now()) - static_cast<uint64_t>(m_LocalAnchor);
    // With a server anchor of 1000, a local anchor of 200 and a local clock of 250, the result is
    // 1050.
    return static_cast<int64_t>(static_cast<uint64_t>(m_ServerAnchor) + elapsed);
}

// Corrects the clock from the reply to a time request, allowing for the travel time. The sent
// value is this client's own estimate when it asked, so the estimate now minus that value is the
// round trip, and half of it is added to the server's time. With anchors 10000 and 500, a request
// at local 600 carries 10100; a reply at local 680 finds the estimate at 10180, a round trip of
// 80, so a server time of 10200 becomes the anchor 10240.
void SGD_ChatSceneController::OnEventTime(int64_t sent, int64_t server)
{
    const int64_t now = ChatSceneController_Now();
    const __int128 estimate = __int128(m_ServerAnchor) + now - m_LocalAnchor;
    const __int128 anchor = __int128(server) + (estimate - sent) / 2;
    // A value beyond 64 bits answers no request of this client.
    if (anchor >= INT64_MAX || anchor < INT64_MIN)
    {
        ChatSceneWarn("SGD_ChatSceneController::OnEventTime", MOS_StringTemp(u"server time out of range"));
        return;
    }
    m_ServerAnchor = int64_t(anchor);
    m_LocalAnchor = now;
}

// Answers with the current estimate but leaves the time of the last request alone, so pings do not
// postpone the regular time request.
void SGD_ChatSceneController::OnEventPing()
{
    Marshaler_SendTime(ANW_Decimal(ChatSceneController_GetServerTime()));
}

void SGD_ChatSceneController::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float, float)
{
    // Asks for the time again once more than 60000 ms have passed: after a request at 5000, a beat
    // at 65000 does nothing and one at 65001 sends. Nothing is sent before the first
    // ChatSceneController_SendTime or while the server time is unknown. The wide type keeps the
    // addition from overflowing.
    if (Marshaler_IsConnected() && ChatSceneController_GetServerTime() != INT64_MAX &&
        m_LastTimeRequest != INT64_MAX && __int128(ChatSceneController_Now()) > __int128(m_LastTimeRequest) + 60000)
    {
        m_LastTimeRequest = ChatSceneController_Now();
        Marshaler_SendTime(ANW_Decimal(ChatSceneController_GetServerTime()));
    }
    // Runs on every beat, whether or not a time request was due.
    Heartbeat(float(rate));
}

void SGD_ChatSceneController::OnDisconnectedImplementation(const EVS_RecordT<>&)
{
    // When the connection is already up again by the time the event is handled, listeners are not
    // told of a closed one.
    if (!Marshaler_IsConnected()) ConnectionClosed.Event_Fire();
}

// Lets commands work without a room connection by sending them through the presence controller;
// with neither at hand the command is dropped silently.
void SGD_ChatSceneController::Marshaler_SendCommand(uint64_t id, const Text& text)
{
    if (Marshaler_IsConnected())
        ANW_Marshaler_Base::Marshaler_SendCommand(id, text);
    else if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        presence->Marshaler_SendCommand(id, text);
}

void SGD_ChatSceneController::RoomSession_SendChatEditState(uint64_t id, const Text& state)
{
    Marshaler_SendChatEditState(id, state);
}

// ---- handlers of this connection's own lines ----

void SGD_ChatSceneController::OnEventErrorReceived(int32_t code, const Text& text)
{
    ErrorReceived.Event_Fire(code, text);
}

void SGD_ChatSceneController::OnEventApiReply(uint64_t transactionId, const Text& apiName, const Text& body)
{
    // The event carries pointers to the caller's texts, so a listener has to copy what it wants to
    // keep.
    ApiMessageReceived.Event_Fire(transactionId, &apiName, &body);
}

void SGD_ChatSceneController::OnGenericAPICallBackImplementation(const EVS_RecordT<Text*, Text*, uint64_t>& record)
{
    const Text* name = record.Arg<0>();
    const Text* body = record.Arg<1>();
    const uint64_t transactionId = record.Arg<2>();
    if (!name || !body) return;
    // Only a message with transaction id 0 counts as an item update. Handling does not end here:
    // the same body is also searched for "show_text" below.
    if (transactionId == 0 && ANW_EqualsNoCase(*name, "simu_item"))
    {
        JSN_Json json;
        if (json.Json_ReadFromString(MOS_StringTemp(*body), 0))
        {
            const int64_t id = json.Section_GetInt(u"id", 0, 1);
            // A missing id reads as 0 and raises no event. The JSON object is local to this block,
            // so handlers must not keep the pointer.
            if (id != 0) SimuItemUpdate.Event_Fire(static_cast<uint64_t>(id), &json);
        }
    }
    ANW_Marshaler_Base::API_Parser parser(*body, *name, 0);
    if (!parser.m_Msg) return;
    const JSN_Section::Connector* member = parser.m_Msg->Section_FindMember(u"show_text");
    // Each step may yield null: no such member, a child that is no plain value, or a value that is
    // no string. All of these, like an empty text, show no balloon.
    const JSN_Value* value = member ? JSN_Node::Node_AsValue(member->Connector_GetChild()) : nullptr;
    const JSN_String* text = value ? value->Value_GetStringPointer() : nullptr;
    if (!text || text->StringMemory_IsEmpty()) return;
    if (SGC_TextBalloons* balloons = SGC_TextBalloons::Role_Get())
        balloons->TextBalloons_Show(*text, int32_t(uint32_t(transactionId & 0xffffffffu)));
}

// ---- thin senders ----

void SGD_ChatSceneController::ChatSceneController_RequestCache(int32_t number)
{
    SendCacheAll(ANW_Decimal(number));
}

void SGD_ChatSceneController::ChatSceneController_SendDisc(const Text& text)
{
    SendDiscussion(text);
}

void SGD_ChatSceneController::ChatSceneController_Ban(int32_t userId, int32_t seconds)
{
    SendBan(ANW_Decimal(userId), ANW_Decimal(seconds));
}

void SGD_ChatSceneController::ChatSceneController_SendSimulation(uint64_t itemId)
{
    SendSimulate(itemId);
}

// Gives 0 as long as the session has no "sceneid" node.
int32_t SGD_ChatSceneController::RoomSession_GetSceneId() const
{
    const DAB_S32* id = FindNode<DAB_S32>(u"sceneid");
    return id ? id->S32_GetValue(0) : 0;
}

// The call goes out even without a node or when writing it fails; the body is then empty.
void SGD_ChatSceneController::ChatSceneController_SendApiJson(const Text& apiName, const JSN_Node* node)
{
    Text body;
    if (node)
    {
        JSN_Writer writer(1);
        if (node->Node_Write(writer)) body = writer.Writer_GetText();
    }
    Marshaler_CallApi(apiName, body);
}
