// The presence controller: the client's side of the presence server on its connection. For now it
// is the connection and offers itself to the asset pipeline for web-API downloads while it lives.
// Main thread.
#pragma once

#include "protocol/presence/anw_connection_presence.h"

#include <optional>
#include <utility>
#include <vector>

class SGP_PresenceController : public ANW_Connection_Presence
{
    RTTI_DECLARE_CLASS(SGP_PresenceController)

public:
    explicit SGP_PresenceController(NET_TransportFactory transportFactory);
    ~SGP_PresenceController() override;

    // ---- uploads: the signed-in user and private messages, as far as they stand ----
    using Text = MOS_StringT<24, 1>;
    // The user number of the "user" node; false while nobody is signed in.
    bool Presence_GetUserNumber(int32_t& out) const;
    void Presence_SetUser(std::optional<int32_t> userNumber) { m_UserNumber = userNumber; }
    // The session key the web API gave at sign-in.
    const Text& Presence_GetSessionKey() const { return m_SessionKey; }
    void Presence_SetSessionKey(const Text& key) { m_SessionKey = key; }
    // A private text message to the user; kept in the sent list until the connection sends it. An
    // empty text sends nothing.
    void Presence_SendTextMessage(int32_t userNumber, const Text& data);
    const std::vector<std::pair<int32_t, Text>>& Presence_GetSentMessages() const { return m_SentMessages; }

private:
    std::optional<int32_t> m_UserNumber;
    Text m_SessionKey;
    std::vector<std::pair<int32_t, Text>> m_SentMessages;
};
