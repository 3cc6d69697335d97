// The room connection of a room session: the room-protocol connection whose dispatched behaviour
// lines go to the room controller it serves. Main thread only.
#pragma once

#include "protocol/room/anw_connection_scene.h"

#include <cstdint>

class SGD_ChatSceneController;

class SGD_ChatSceneConnection : public ANW_Connection_Scene
{
    RTTI_DECLARE_CLASS(SGD_ChatSceneConnection)

public:
    explicit SGD_ChatSceneConnection(NET_TransportFactory transportFactory);
    ~SGD_ChatSceneConnection() override;

    // The room controller the connection serves; null when none (set by the controller).
    SGD_ChatSceneController* ChatSceneConnection_GetSession() const;
    void ChatSceneConnection_SetSession(SGD_ChatSceneController* session);

    void OnEventBehavior(Subject& subject, int32_t tid, const String& value) override;

private:
    RTTI_Reference<SGD_ChatSceneController> m_Session;
};
