#include "applets/root/sgx_user.h"

#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"

#include <numbers>

RTTI_DEFINE_CLASS(SGX_User, "SGX_User", SGX_Applet)

SGX_User::SGX_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_User::~SGX_User()
{
    m_PresenceHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_User* SGX_User::User_GetAvatar() const
{
    return m_Avatar.Get();
}

SGS_Visual* SGX_User::Applet_GetMainVisual()
{
    return m_Avatar.Get();
}

GEO_Box SGX_User::Applet_GetShadowBox()
{
    GEO_Box box;
    box.minimum = {-2.0f, -2.0f, 0.0f};
    box.maximum = {2.0f, 2.0f, 0.0f};
    return box;
}

void SGX_User::Applet_UpdateVisual(SGS_Visual* visual)
{
    if (!visual) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    visual->Visual_SetFaded(own && own->UserData_GetPresenceState() > 0 ? 0 : 1);
}

void SGX_User::User_Start()
{
    Applet_Start(nullptr);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    SGD_Visual* visual = own ? presence->Presence_GetAvatarVisual(own->m_UserId) : nullptr;
    SGS_Scene* scene = Applet_GetScene();
    if (!visual || !scene)
    {
        RTTI_Class* record = GetStaticClass();
        if (record->Class_IsLogEnabled(RTTI_Class::LOG_WARN, record))
            record->Class_Log(RTTI_Class::LOG_WARN, "SGX_User::User_Start", MOS_StringTemp(u"avatar visual data not found"));
        return;
    }
    const MOS_StringT<24, 1> name(int32_t(own->m_UserId));
    m_Avatar.Reference_Assign(scene->CreateMember<SGS_User>(MOS_StringTemp(name), nullptr, 0));
    if (SGS_User* avatar = m_Avatar.Get())
    {
        avatar->User_Start(visual, own, 0, -1, 1, 0);
        avatar->Body_SetRotation(
            MAT_Matrix3::Matrix3_SetEulerAngles(MAT_Angle(std::numbers::pi_v<float>), MAT_Angle(0.0f), MAT_Angle(0.0f)),
            0);
    }
    Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
    EVS_Connect(own->PresenceStateChanged, own, this, m_PresenceHandler, &SGX_User::OnPresenceStateChangedImplementation);
    scene->UserInputFocusSet.Event_Fire();
    Applet_UpdateVisuals();
}

void SGX_User::OnPresenceStateChangedImplementation(const EVS_RecordT<>&)
{
    Applet_UpdateVisuals();
}
