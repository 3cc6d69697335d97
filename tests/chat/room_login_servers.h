// The room login's servers on loopback: ann (7) and bob (9), bob's room 31 "Lounge" on the room
// test server, and the presence test server that logs ann in and hands out the room's tokens; and
// the presence client's login there.
#pragma once

#include "net/net_transport_client_ipw_txt.h"
#include "platform/thread_test_util.h"
#include "platform/tht_thread.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "support/presence_test_server.h"
#include "support/room_test_server.h"

#include <memory>
#include <string>

namespace roomlogin
{
inline void StartRoomLoginServers(worldtest::World& world, std::unique_ptr<roomtest::RoomTestServer>& room,
                                  std::unique_ptr<prototest::PresenceTestServer>& presence)
{
    world.addUser({7, "ann", "avatar-f", 0, 0, 0, 0, ""});
    world.addUser({9, "bob", "avatar-m", 0, 0, 0, 0, ""});
    worldtest::Room lounge;
    lounge.id = 31;
    lounge.name = "Lounge";
    lounge.owner = 9;
    world.addRoom(lounge);
    room = std::make_unique<roomtest::RoomTestServer>(std::string(ANW_GetDefaultMessageKey()), world, 31);
    room->setClock(1700000000000);
    world.setRoomServer(31, room->address());
    presence = std::make_unique<prototest::PresenceTestServer>(std::string(ANW_GetDefaultMessageKey()));
    prototest::PresenceTestServer::Login login;
    login.id = "7";
    login.name = "ann";
    presence->setLogin(login);
    presence->serveRooms(&world);
}

// Connects the presence client to the presence test server over loopback and logs it in with a
// login token, pumping its connection. From the connect on the calling thread holds the
// application lock, as the program's main thread does, also when this answers false (the
// connection or the login took too long).
inline bool LogInOnPresenceTestServer(SGP_PresenceController& presence, uint16_t port)
{
    presence.Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
    presence.Marshaler_Connect(W("127.0.0.1"), W(std::to_string(port)), 0);
    OS_EnterApplicationLock();
    if (!WaitUntil(
            [&]
            {
                presence.Heartbeat(20.0f);
                return presence.Marshaler_IsConnected() != 0;
            }))
        return false;
    presence.SendMessageString(W("authsa logintoken machine key \"{}\""), 1);
    return WaitUntil(
        [&]
        {
            presence.Heartbeat(20.0f);
            return presence.Marshaler_IsLoggedIn() != 0;
        });
}
} // namespace roomlogin
