// The private one-to-one chat applet (type 3): the applet of a private chat's scene. Only its
// partner lives here until the private chat comes whole. Main thread only.
#pragma once

#include "applets/sgx_applet.h"

#include <cstdint>

class SGD_User;

class SGX_PresenceChat : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_PresenceChat)

public:
    static constexpr int32_t kTypePresenceChat = 3;

    SGX_PresenceChat();
    ~SGX_PresenceChat() override;

    int32_t Applet_GetType() const override { return kTypePresenceChat; }
    // The chat partner's user data; null without partner.
    void PresenceChat_SetPartner(SGD_User* partner);
    SGD_User* PresenceChat_GetPartner() const;
    // The partner's user id; 0 without partner.
    int32_t PresenceChat_GetPartnerId() const;

private:
    RTTI_Reference<SGD_User> m_Partner;
};
