// A room session made for a test: the real room session class over the in-memory line transport,
// known to the data factory like a node it made (the factory deletes it), with its outgoing queue
// open to the test.
#pragma once

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "protocol/connection_test_support.h"

#include <memory>

using TestRoomSession = Queued<SGD_ChatSceneController>;

inline NET_TransportFactory TestRoomTransport()
{
    return [](const MOS_StringT<24, 1>&, uint16_t)
    { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); };
}

// A session of the name; connected and logged in with connect.
inline TestRoomSession* MakeTestRoomSession(DAB_Factory& factory, const char16_t* name, int connect)
{
    auto* room = new TestRoomSession(TestRoomTransport());
    room->Node_SetName(MOS_StringTemp(name));
    factory.m_Live.ListDLL_AppendNode(&room->m_ListLink);
    if (connect)
    {
        room->Marshaler_Connect(MOS_StringT<24, 1>(u"host.test"), MOS_StringT<24, 1>(u"5000"), 0);
        room->m_LoggedIn = 1;
    }
    return room;
}
