// The presence controller: the client's side of the presence server on its connection. For now it
// is the connection and offers itself to the asset pipeline for web-API downloads while it lives.
// Main thread.
#pragma once

#include "protocol/presence/anw_connection_presence.h"

class SGP_PresenceController : public ANW_Connection_Presence
{
    RTTI_DECLARE_CLASS(SGP_PresenceController)

public:
    explicit SGP_PresenceController(NET_TransportFactory transportFactory);
    ~SGP_PresenceController() override;
};
