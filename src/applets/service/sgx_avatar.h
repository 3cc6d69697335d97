// The avatar and model applets: main-view applets without behaviour of their own beyond their
// members, shown around one avatar. Main thread only.
#pragma once

#include "applets/sgx_applet.h"

#include <cstdint>

class SGS_User;

namespace EVS_Tag
{
struct AvatarReady;
struct ModelReady;
} // namespace EVS_Tag

class SGX_Avatar : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Avatar)

public:
    SGX_Avatar();
    ~SGX_Avatar() override;

    int32_t Applet_GetType() const override { return 9; }
    int32_t Applet_SupportsArc() override { return 1; }
    // The fixed box from (-2, -2, 0) to (2, 2, 0).
    GEO_Box Applet_GetShadowBox() override;
    // The second handler leaves every event first, then the base's deactivation.
    void Applet_Deactivate() override;

    EVS_HandlerTemplate<SGX_Avatar>& Avatar_GetHandler(int32_t index) { return m_AvatarHandlers[index]; }

    EVS_Event0<SGX_Avatar, EVS_Tag::AvatarReady> AvatarReady;

private:
    EVS_HandlerTemplate<SGX_Avatar> m_AvatarHandlers[2];
    RTTI_Reference<SGS_User> m_User;
};

class SGX_Model : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Model)

public:
    SGX_Model();
    ~SGX_Model() override;

    int32_t Applet_GetType() const override { return 9; }
    int32_t Applet_SupportsArc() override { return 1; }
    // The avatar of the user reference.
    SGS_Visual* Applet_GetMainVisual() override;
    GEO_Box Applet_GetShadowBox() override;

    EVS_Event0<SGX_Model, EVS_Tag::ModelReady> ModelReady;

private:
    EVS_HandlerTemplate<SGX_Model> m_ModelHandler;
    RTTI_Reference<SGS_User> m_User;
    MOS_StringT<24, 1> m_Texts[3];
};
