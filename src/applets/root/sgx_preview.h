// The preview applet: for now its class record and applet type.
#pragma once

#include "applets/sgx_applet.h"

class SGX_Preview : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Preview)

public:
    SGX_Preview();
    ~SGX_Preview() override;

    int32_t Applet_GetType() const override { return 2; }
};
