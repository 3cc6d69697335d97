// The own-avatar applet: for now its class record and applet type.
#pragma once

#include "applets/sgx_applet.h"

class SGX_User : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_User)

public:
    SGX_User();
    ~SGX_User() override;

    int32_t Applet_GetType() const override { return 1; }
};
