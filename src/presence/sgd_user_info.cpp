/*
 * Keeps one user's profile as a data node: a single call overwrites all eight fields and then
 * fires one event, so a handler reads values that all come from the same call.
 */
#include "presence/sgd_user_info.h"

RTTI_DEFINE_CLASS(SGD_UserInfo, "SGD_UserInfo", DAB_Node)

SGD_UserInfo::SGD_UserInfo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_UserInfo::~SGD_UserInfo()
{
    DataChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_UserInfo::UserInfo_Set(int32_t userId, const Text& name, const Text& motto, int32_t gender,
                                const Text& imageURL, int32_t acg, int32_t acp, const Text& country)
{
    m_UserId = userId;
    m_Name = name;
    m_Motto = motto;
    m_Gender = gender;
    m_ImageURL = imageURL;
    m_Acg = acg;
    m_Acp = acp;
    m_Country = country;
    DataChanged.Event_Fire();
}
