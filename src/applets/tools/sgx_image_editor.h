// The image editor applet: for now its class record and applet type.
#pragma once

#include "applets/sgx_applet.h"

class SGX_ImageEditor : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_ImageEditor)

public:
    SGX_ImageEditor();
    ~SGX_ImageEditor() override;

    int32_t Applet_GetType() const override { return 11; }
};
