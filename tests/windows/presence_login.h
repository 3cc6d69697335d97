// The presence client logged in as ann (user 7) on a presence test server, for the tests that drive
// the application window.
#pragma once

#include "net/net_transport_client_ipw_txt.h"
#include "platform/thread_test_util.h"
#include "platform/tht_thread.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_protocol_line.h"
#include "support/presence_test_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Waits for the condition while the presence client takes its server's lines.
template <class F> bool PresenceUntil(F done)
{
    return WaitUntil(
        [&]
        {
            SGP_PresenceController::GetInstance()->Heartbeat(20.0f);
            OS_YieldApplicationLock();
            return done();
        });
}

// Starts the server and logs the client in; the caller holds the application lock from here until it
// disconnects the client, also when this fails.
inline void LogInPresence(std::unique_ptr<prototest::PresenceTestServer>& server)
{
    using Text = MOS_StringT<24, 1>;
    server = std::make_unique<prototest::PresenceTestServer>(std::string(ANW_GetDefaultMessageKey()));
    prototest::PresenceTestServer::Login login;
    login.id = "7";
    login.name = "ann";
    server->setLogin(login);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    presence->Marshaler_Disconnect(1);
    presence->m_LoggedIn = 0;
    presence->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
    presence->Marshaler_Connect(Text(u"127.0.0.1"), Text(std::to_string(server->port()).c_str()), 0);
    OS_EnterApplicationLock();
    ASSERT_TRUE(PresenceUntil([&] { return presence->Marshaler_IsConnected() != 0; }));
    presence->SendMessageString(Text(u"authsa logintoken machine key \"{}\""), 1);
    ASSERT_TRUE(PresenceUntil([&] { return presence->Marshaler_IsLoggedIn() != 0; }));
}
