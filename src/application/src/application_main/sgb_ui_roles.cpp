/*
 * Answers the user interface's role interfaces by passing each call to the object that does the
 * work: the application, the sound system, the named pipe, the web requester or an applet.
 * UiRoles_Install makes one object the provider of all these roles, and UiRoles_Remove takes it
 * back. The target is looked up anew on each call and nothing is cached here. If the target does
 * not exist, commands do nothing and queries give a neutral value such as 0, null or an empty
 * text.
 */
#include "application/src/application_main/sgb_ui_roles.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_animation_interface.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "application/src/application_main/app_application.h"
#include "application/src/application_main/app_locale.h"
#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_sample.h"
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_sound.h"
#include "application/src/application_main/app_switch.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "windows/mainmenu/sgs_tarvo.h"

namespace
{
// Each role of the owner installed, or removed where it is still the one installed.
template <class... Roles> void UiRolesPublish(SGB_UiRoles* owner, int publish)
{
    ((publish ? Roles::Role_Install(owner) : Roles::Role_Remove(owner)), ...);
}

// Installing and removing share this one list, so a role added here is handled in both directions.
// The roles are taken from left to right in both cases.
void UiRolesPublishAll(SGB_UiRoles* owner, int publish)
{
    UiRolesPublish<SGI_UiHost, SGI_ProgramRun, SGI_UserSettings, SGI_Commands, SGI_SoundSystem, SGI_UiWeb,
                   SGI_TutorialApplets, SGI_SessionApplets, SGI_Background>(owner, publish);
}
} // namespace

// The roles are given this very object, so it has to stay alive until UiRoles_Remove has run.
void SGB_UiRoles::UiRoles_Install()
{
    UiRolesPublishAll(this, 1);
}

// A role that another owner has taken over in the meantime stays with that owner.
void SGB_UiRoles::UiRoles_Remove()
{
    UiRolesPublishAll(this, 0);
}

// ---- the running application ----

SGI_InterfaceController* SGB_UiRoles::UiHost_GetInterfaceController()
{
    return m_Owner.ApplicationController_GetInterfaceController();
}

SGB_UiRoles::Text SGB_UiRoles::UiHost_GetCountryName(const MOS_StringTemp& code)
{
    return Text(m_Owner.ApplicationController_GetCountryName(code));
}

int32_t SGB_UiRoles::UiHost_GetLanguageIndex()
{
    // Index 0 could be a real language, so -1 stands for a locale that does not exist yet.
    return APP_Locale ? APP_Locale->Locale_GetIndex() : -1;
}

float SGB_UiRoles::UiHost_GetFrameRateMean()
{
    APP_Tarvo* app = APP_Tarvo::GetTarvo();
    // 0 means that there is no application object, so a caller must not divide by the result
    // unchecked.
    return app ? app->App_GetFrameRate() : 0.0f;
}

float SGB_UiRoles::UiHost_GetFrameRateLatest()
{
    APP_Tarvo* app = APP_Tarvo::GetTarvo();
    return app ? app->App_GetLatestFrameRate() : 0.0f;
}

// Searches the chat scenes only, by scene id.
ANW_Marshaler_Base* SGB_UiRoles::UiHost_FindConnection(int64_t sceneId)
{
    return m_Owner.ApplicationController_FindChatScene(sceneId);
}

// ---- the program's run and the user's settings ----

std::vector<std::string> SGB_UiRoles::ProgramRun_GetArguments()
{
    return APP_GetArguments();
}

std::u16string SGB_UiRoles::ProgramRun_GetProgramFile()
{
    return APP_GetProgramFile();
}

int32_t SGB_UiRoles::ProgramRun_IsNoVersionCheck()
{
    return int32_t(APP_Switch_IsNoVersionCheck());
}

void SGB_UiRoles::ProgramRun_RequestRestart()
{
    // Without an application object the request is lost; it is not kept for later.
    if (APP_Tarvo* app = APP_Tarvo::GetTarvo()) app->App_SetRestart();
}

// Writes the global directly, so it works without an application object too, and the last code
// written wins.
void SGB_UiRoles::ProgramRun_SetExitCode(int32_t code)
{
    APP_ExitCode = code;
}

SGB_UiRoles::Text SGB_UiRoles::UserSettings_LoadToken()
{
    APP_Tarvo* app = APP_Tarvo::GetTarvo();
    // The empty text also covers a missing application object, so it does not prove that no token
    // is stored.
    return app ? app->App_LoadToken() : Text();
}

void SGB_UiRoles::UserSettings_SaveToken(const MOS_StringTemp& token)
{
    // There is no return value, so a caller can't tell from here whether the token was written.
    if (APP_Tarvo* app = APP_Tarvo::GetTarvo()) app->App_SaveToken(token);
}

void SGB_UiRoles::UserSettings_SaveConfiguration()
{
    if (APP_Tarvo* app = APP_Tarvo::GetTarvo()) app->App_SaveConfiguration();
}

int32_t SGB_UiRoles::UserSettings_IsAutostartSet()
{
    APP_Tarvo* app = APP_Tarvo::GetTarvo();
    return app ? app->App_IsAutostartSet() : 0;
}

int32_t SGB_UiRoles::UserSettings_SetAutostart(int32_t on)
{
    APP_Tarvo* app = APP_Tarvo::GetTarvo();
    // 0 also comes back when there is no application object, and then the setting was not touched.
    return app ? app->App_SetApplicationAutostart(on) : 0;
}

// ---- commands and sound ----

void SGB_UiRoles::Commands_Handle(const Text& command, int32_t mode)
{
    // The mode goes through unchanged and decides which commands are allowed: 0 runs every
    // command, 1 is for links the user clicked. A caller that passes on a link must therefore give
    // 1. The command runs within this call and does not go through the pipe's queue.
    if (SGB_NamedPipe* pipe = m_Owner.ApplicationController_GetNamedPipe())
        pipe->HandleCommand(command, mode);
}

SGI_SoundSample* SGB_UiRoles::SoundSystem_CreateSample()
{
    APP_Sound* sound = APP_GetServices().sound;
    // Callers must be ready for null, which they get whenever the sound system does not exist.
    return sound ? sound->Sound_CreateSample() : nullptr;
}

// The channel is the category of Sound_SetVolume; SGB_Sound fills categories 0 to 2 from the
// options at its start.
void SGB_UiRoles::SoundSystem_SetVolume(int32_t channel, float volume)
{
    if (APP_Sound* sound = APP_GetServices().sound) sound->Sound_SetVolume(channel, volume);
}

// ---- the web requester ----

void SGB_UiRoles::UiWeb_RequestXPProgress()
{
    if (SGB_WebRequester* web = m_Owner.ApplicationController_GetWebRequester())
        web->WebRequester_RequestXPProgress();
}

// Reads what the requester holds now and asks the server for nothing. For fresh numbers call
// UiWeb_RequestXPProgress and read again when the event arrives. Both outputs are written in every
// case, with 0 if there is no requester.
void SGB_UiRoles::UiWeb_GetXPProgress(int32_t& levelUpXp, int32_t& levelPercent)
{
    SGB_WebRequester* web = m_Owner.ApplicationController_GetWebRequester();
    levelUpXp = web ? web->m_LevelUpXp : 0;
    levelPercent = web ? web->m_LevelPercent : 0;
}

// Connecting a handler takes both the event and its sender, so the two are handed out together.
// They are either both set or both null.
EVS_EventT<>* SGB_UiRoles::UiWeb_GetXPProgressEvent(RTTI_Node*& sender)
{
    SGB_WebRequester* web = m_Owner.ApplicationController_GetWebRequester();
    sender = web;
    return web ? &web->XPProgressUpdateReceived : nullptr;
}

void SGB_UiRoles::UiWeb_AddWish(int32_t templateId)
{
    if (SGB_WebRequester* web = m_Owner.ApplicationController_GetWebRequester())
        web->WebRequester_AddWishlistItem(templateId);
}

EVS_EventT<SGB_UiRoles::Text>* SGB_UiRoles::UiWeb_GetWishlistItemAddedEvent(RTTI_Node*& sender)
{
    SGB_WebRequester* web = m_Owner.ApplicationController_GetWebRequester();
    sender = web;
    // The test comes before the member's address is taken, because that address formed from a null
    // requester would not be a usable null.
    return web ? &web->WishlistItemAdded : nullptr;
}

// Returns nothing itself; the results come through the event from UiWeb_GetDJSearchReceived, so
// connect to that before asking.
void SGB_UiRoles::UiWeb_RequestDJSearch(uint64_t id, const Text& url, const Text& query)
{
    if (SGB_WebRequester* web = m_Owner.ApplicationController_GetWebRequester())
        web->WebRequester_RequestDJSearch(id, url, query);
}

EVS_EventT<uint64_t, SGB_UiRoles::Text, SGB_UiRoles::Text>*
SGB_UiRoles::UiWeb_GetDJSearchReceived(RTTI_Node*& sender)
{
    SGB_WebRequester* web = m_Owner.ApplicationController_GetWebRequester();
    sender = web;
    return web ? &web->DJSearchReceived : nullptr;
}

// ---- the applets ----

int32_t SGB_UiRoles::TutorialApplets_GetType(SGX_Applet* applet)
{
    return SGX_Tutorial::Tutorial_GetAppletType(applet);
}

DAB_Node* SGB_UiRoles::TutorialApplets_GetNode(SGX_Applet* applet)
{
    // An applet is itself a data node, so this is a plain conversion to the base class, and null
    // stays null.
    return applet;
}

SGS_Scene* SGB_UiRoles::TutorialApplets_GetScene(SGX_Applet* applet)
{
    return applet ? applet->Applet_GetScene() : nullptr;
}

SGS_User* SGB_UiRoles::TutorialApplets_GetUser(SGX_Applet* applet)
{
    return SGX_Tutorial::Tutorial_GetAppletUser(applet);
}

int32_t SGB_UiRoles::TutorialApplets_OwnAvatarOwnsScene(SGS_Scene* scene)
{
    SGX_AppletController* applets = m_Owner.ApplicationController_GetAppletController();
    SGX_Applet* own =
        applets ? applets->AppletController_GetApplet(MOS_StringTemp(u"SGX_User"), MOS_StringTemp(u"0"))
                : nullptr;
    // The given scene is tested as well, so that a missing scene does not count as equal to an own
    // applet that has no scene.
    return own && scene && own->Applet_GetScene() == scene ? 1 : 0;
}

// Goes from the applet controller to the root applet and on to its main menu. Null if a step is
// missing or if the menu is of another kind than SGS_Tarvo.
SGS_Tarvo* SGB_UiRoles::SessionApplets_GetTarvoMenu()
{
    SGX_AppletController* applets = m_Owner.ApplicationController_GetAppletController();
    SGX_Tarvo* root = applets ? applets->AppletController_GetTarvoApplet() : nullptr;
    SGS_Menu* menu = root ? root->Tarvo_GetMainMenu() : nullptr;
    return RTTI_IsKindOf(menu, SGS_Tarvo::GetStaticClass()) ? static_cast<SGS_Tarvo*>(menu) : nullptr;
}

// Gives 0 if this user has no chat applet, 1 if there is one whose session is not running, and 2
// if the session runs. The applet is looked up by class name and by the user id written as text,
// so user 42 is searched as "42".
int32_t SGB_UiRoles::SessionApplets_GetPresenceChatState(int32_t userId)
{
    SGX_AppletController* applets = m_Owner.ApplicationController_GetAppletController();
    SGX_Applet* applet = applets ? applets->AppletController_GetApplet(
                                       MOS_StringTemp(SGX_PresenceChat::GetStaticClass()->Class_GetName()),
                                       MOS_StringTemp(Text(userId)))
                                 : nullptr;
    // A missing applet leaves here too, so the cast below only sees a real chat applet.
    if (!RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass())) return 0;
    const auto* chat = static_cast<SGX_PresenceChat*>(applet);
    return (chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING) ? 2 : 1;
}

// The caller owns the result, which is a new object on each call and never null. The user is set
// before it is handed over.
std::unique_ptr<SGI_AnimationInterface> SGB_UiRoles::SessionApplets_MakeAnimationInterface(SGS_Scene* scene,
                                                                                           int32_t userId)
{
    auto animations = std::make_unique<SGX_AnimationInterface>();
    animations->AnimationInterface_SetUserById(userId, scene);
    return animations;
}

void SGB_UiRoles::Background_SetArActive(int32_t active)
{
    // The background may not exist at the moment; the change is then dropped and not made up for
    // later.
    if (SGX_BackGround* background = SGX_BackGround::BackGround_GetInstance())
        background->BackGround_SetArActive(active);
}

void SGB_UiRoles::Background_HandlePick()
{
    // Takes the instance afresh on each pick, so no pointer to a background that has gone is used.
    if (SGX_BackGround* background = SGX_BackGround::BackGround_GetInstance())
        background->BackGround_HandlePick();
}
