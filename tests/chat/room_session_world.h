// The room session tests' world: the program's own database with its templates (the presence
// world), a room session made as a copy of "data.template.chatscenecontroller" over the in-memory
// line transport, lines fed through the real room dispatcher, the lines the session queued or sent,
// and a trace of the session's events.
#pragma once

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/presence_world.h"
#include "presence/sgd_object.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_list_records.h"
#include "protocol/connection_test_support.h"
#include "support/chat_events_stand_in.h"
#include "support/chat_roles_stand_ins.h"
#include "support/room_session.h"

#include <string>
#include <vector>

using RoomText = MOS_StringT<24, 1>;

// The outgoing queue of any connection, taken.
struct RoomQueueAccess : ANW_Marshaler_Base
{
    static std::vector<std::string> Take(ANW_Marshaler_Base& connection)
    {
        auto& queue = connection.*(&RoomQueueAccess::m_Queue);
        std::vector<std::string> out;
        for (const auto& m : queue) out.push_back(U8(m.m_Text));
        queue.clear();
        return out;
    }
};

// The in-memory transport, connected while the world says so.
class RoomLineTransport : public FakeLineTransport
{
public:
    int Transport_IsConnected() override { return m_Up && *m_Up ? 1 : 0; }
    const bool* m_Up = nullptr;
};

class RoomSessionWorld : public PresenceWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PresenceWorld::SetUp());
        ConnectionLogSwitches();
        m_Room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"controller");
        ASSERT_NE(m_Room, nullptr);
        m_Room->Marshaler_SetTransportFactory(
            [this](const RoomText& host, uint16_t port)
            {
                m_Dials.push_back(Narrow(host) + ":" + std::to_string(port));
                auto transport = std::make_unique<RoomLineTransport>();
                transport->m_Up = &m_TransportUp;
                return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::move(transport));
            });
        m_Room->ChatSceneController_Reset();
        m_Trace.Watch(m_Room->UserAdded, m_Room, "UserAdded");
        m_Trace.Watch(m_Room->UserRemoved, m_Room, "UserRemoved");
        m_Trace.Watch(m_Room->UserVisualAdded, m_Room, "UserVisualAdded");
        m_Trace.Watch(m_Room->ItemAdded, m_Room, "ItemAdded");
        m_Trace.Watch(m_Room->ItemChanged, m_Room, "ItemChanged");
        m_Trace.Watch(m_Room->ItemRemoved, m_Room, "ItemRemoved");
        m_Trace.Watch(m_Room->PokeReceived, m_Room, "PokeReceived");
        m_Trace.Watch(m_Room->NotificationReceived, m_Room, "NotificationReceived");
        m_Trace.Watch(m_Room->CacheItemBegin, m_Room, "CacheItemBegin");
        m_Trace.Watch(m_Room->CacheItemEnd, m_Room, "CacheItemEnd");
        m_Trace.Watch(m_Room->PermissionsChanged, m_Room, "PermissionsChanged");
        m_Trace.Watch(m_Room->ItemSongLimitReached, m_Room, "ItemSongLimitReached");
        m_Trace.Watch(m_Room->ItemAnswerLimitReached, m_Room, "ItemAnswerLimitReached");
        m_ChatEvents.fireEvent = [this](const MOS_StringTemp& name) { m_Gui.push_back(Narrow(RoomText(name))); };
        m_ChatEvents.fireIntegerEvent = [this](const MOS_StringTemp& name, int32_t value)
        { m_Gui.push_back(Narrow(RoomText(name)) + " " + std::to_string(value)); };
    }
    void TearDown() override
    {
        TST_ClearChatHost();
        PresenceWorld::TearDown();
    }

    // Connected and logged in over the in-memory transport.
    void Connect()
    {
        m_Room->Marshaler_Connect(RoomText(u"host.test"), RoomText(u"5000"), 0);
        m_Room->m_LoggedIn = 1;
    }
    // Connected, in the room 31 of the owner 8 as the user 5.
    void EnterRoom()
    {
        Connect();
        Feed("sceu id=31 name=Lounge oid=8 dx=12 dy=14 pu=0");
        m_Room->ChatSceneController_SetUserId(5);
    }
    void Feed(const std::string& line) { m_Room->ProcessMessage(W(line)); }
    std::vector<std::string> Queued() { return RoomQueueAccess::Take(*m_Room); }
    // The bodies of the lines the transport was given (signature and number taken off).
    std::vector<std::string> Sent()
    {
        auto* transport = dynamic_cast<FakeLineTransport*>(m_Room->Marshaler_GetTransport());
        std::vector<std::string> out;
        if (!transport) return out;
        for (const std::string& line : transport->m_Sent)
        {
            const size_t first = line.find(' ');
            const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
            out.push_back(second == std::string::npos ? line : line.substr(second + 1));
        }
        transport->m_Sent.clear();
        return out;
    }
    int32_t Integer(const char16_t* name, int32_t row = 0)
    {
        const DAB_S32* node = m_Room->FindNode<DAB_S32>(MOS_StringTemp(name));
        return node ? node->S32_GetValue(row) : -12345;
    }
    void SetInteger(const char16_t* name, int32_t value, int32_t row = 0)
    {
        DAB_S32* node = m_Room->FindNode<DAB_S32>(MOS_StringTemp(name));
        ASSERT_NE(node, nullptr) << Narrow(name);
        node->S32_SetValue(value, row);
    }
    // A user line with the id, the name and the experience.
    void User(int32_t id, const std::string& name, int32_t xpl = 0, int32_t xp = 0, const std::string& more = "")
    {
        Feed("usru id=" + std::to_string(id) + " n=" + name + " dname=" + name + " xpl=" + std::to_string(xpl) +
             " xp=" + std::to_string(xp) + (more.empty() ? "" : " " + more));
    }
    // An item line with the id, the owner and the rest of the fields.
    void Item(int32_t id, int32_t owner, const std::string& more = "")
    {
        Feed("itmu id=" + std::to_string(id) + " tid=1 tt=deco ta=lamp oid=" + std::to_string(owner) +
             (more.empty() ? "" : " " + more));
    }
    std::vector<std::string> Gui() { return std::exchange(m_Gui, {}); }
    bool Logged(const std::string& text) const { return m_Log.Has(text); }

    SGD_ChatSceneController* m_Room = nullptr;
    std::vector<std::string> m_Gui;
    TST_ChatEvents m_ChatEvents;
    // The addresses the session connected to, and whether its transports count as connected.
    std::vector<std::string> m_Dials;
    bool m_TransportUp = true;
};
