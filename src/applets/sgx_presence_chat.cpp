#include "applets/sgx_presence_chat.h"

#include "presence/sgd_user.h"

RTTI_DEFINE_CLASS(SGX_PresenceChat, "SGX_PresenceChat", SGX_Applet)

SGX_PresenceChat::SGX_PresenceChat()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_PresenceChat::~SGX_PresenceChat()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_PresenceChat::PresenceChat_SetPartner(SGD_User* partner)
{
    m_Partner.Reference_Assign(partner);
}

SGD_User* SGX_PresenceChat::PresenceChat_GetPartner() const
{
    return m_Partner.Get();
}

int32_t SGX_PresenceChat::PresenceChat_GetPartnerId() const
{
    const SGD_User* partner = m_Partner.Get();
    return partner ? partner->m_UserId : 0;
}
