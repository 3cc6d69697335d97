// The own-avatar applet: the user's own avatar alone in its own scene, the main view while the
// user is in no room and no private chat. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "runtime/evs_event.h"

class SGS_User;

class SGX_User : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_User)

public:
    SGX_User();
    ~SGX_User() override;

    int32_t Applet_GetType() const override { return 1; }
    int32_t Applet_AllowsPrintScreen() override { return 1; }
    SGS_Visual* Applet_GetMainVisual() override;
    // Faded while the own user's presence state is 0 or below.
    void Applet_UpdateVisual(SGS_Visual* visual) override;
    GEO_Box Applet_GetShadowBox() override;

    // The base's start, then the own avatar "<own id>" from the own visual data, turned half a
    // turn; WARN "avatar visual data not found" without the data.
    void User_Start();
    SGS_User* User_GetAvatar() const;

    void OnPresenceStateChangedImplementation(const EVS_RecordT<>& record);

private:
    RTTI_Reference<SGS_User> m_Avatar;
    EVS_HandlerTemplate<SGX_User> m_PresenceHandler;
};
