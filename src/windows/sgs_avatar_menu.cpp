#include "windows/sgs_avatar_menu.h"

#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"

RTTI_DEFINE_CLASS(SGS_AvatarMenu, "SGS_AvatarMenu", SGS_ContextMenu)

SGS_AvatarMenu::SGS_AvatarMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_AvatarMenu::~SGS_AvatarMenu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_AvatarMenu::AvatarMenu_Start(int32_t sendFileMode)
{
    ContextMenu_Start();
    ContextMenu_RemoveItem(u"Details");
    ContextMenu_RemoveItem(u"MyShop");
    if (sendFileMode == 0 || sendFileMode == 2) ContextMenu_RemoveItem(u"SendFile");
    if (sendFileMode == 0 || sendFileMode == 1) ContextMenu_RemoveItem(u"SendFileAll");
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (SGD_User* own = presence ? presence->Presence_GetUser() : nullptr)
        ContextMenu_SetWildcard(0, own->m_DisplayName);
    ContextMenu_ShowAtPointer();
}

void SGS_AvatarMenu::ContextMenu_HandleMenuItem(const Text& action)
{
    const MOS_StringTemp word(action);
    auto is = [&word](const char* key) { return word.StringTemp_CompareNoCaseChars(key) == 0; };
    SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance();
    if (is("info") || is("profile"))
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
        if (ui && own) ui->FireStringEvent(u"ShowNickPage", MOS_StringTemp(own->m_Name));
    }
    else if (is("faceedit"))
    {
        if (ui) ui->FireEvent(u"ShowFaceEditor");
    }
    else if (is("snapshot"))
        ShowCameraNavigation.Event_Fire();
    else if (is("shop"))
    {
        if (ui) ui->FireStringEvent(u"ShowWebShop", u"outfit");
    }
    else if (is("stopanim"))
        StopAnimation.Event_Fire();
    else if (is("sendfile") || is("sendfileall"))
        SendFile.Event_Fire();
}
