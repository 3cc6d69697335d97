/*
 * Implements two applets built around an avatar that take their shadow box from the same base
 * routine and disconnect their own handlers on destruction.
 */
#include "applets/service/sgx_avatar.h"

#include "scene/avatar/sgs_user.h"

RTTI_DEFINE_CLASS(SGX_Avatar, "SGX_Avatar", SGX_Applet)
RTTI_DEFINE_CLASS(SGX_Model, "SGX_Model", SGX_Applet)

SGX_Avatar::SGX_Avatar()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Avatar::~SGX_Avatar()
{
    for (auto& handler : m_AvatarHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

GEO_Box SGX_Avatar::Applet_GetShadowBox()
{
    return Applet_GetAvatarShadowBox();
}

void SGX_Avatar::Applet_Deactivate()
{
    // The first handler stays connected through a deactivation; only the destructor disconnects
    // it.
    m_AvatarHandlers[1].Handler_DisconnectAll();
    SGX_Applet::Applet_Deactivate();
}

SGX_Model::SGX_Model()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Model::~SGX_Model()
{
    m_ModelHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* SGX_Model::Applet_GetMainVisual()
{
    // Null while no user is referenced, so callers have to expect an applet without a main visual.
    return m_User.Get();
}

GEO_Box SGX_Model::Applet_GetShadowBox()
{
    return Applet_GetAvatarShadowBox();
}
