#include "scene/navigation/sgs_navigation_user.h"

#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGS_NavigationUser, "SGS_NavigationUser", SGS_Logic)

SGS_NavigationUser::SGS_NavigationUser() : m_PairAnimQueues(kRequestLifetime)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_NavigationUser::~SGS_NavigationUser()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_NavigationUser::NavigationUser_SetUser(SGS_Member* member)
{
    m_User = member;
}

SGS_User* SGS_NavigationUser::NavigationUser_GetUser() const
{
    return m_User.Get();
}

void SGS_NavigationUser::NavigationUser_Start() {}

SGS_NavigationUser* SGS_NavigationUser::NavigationUser_Of(SGS_Scene*)
{
    return nullptr;
}

void SGS_NavigationUser::OnPairAnimChatMessageReceivedImplementation(
    const EVS_RecordT<uint64_t, int32_t, int32_t, int32_t, int32_t, Text>&)
{
}

void SGS_NavigationUser::OnSceneStepImplementation(const EVS_RecordT<>&) {}
