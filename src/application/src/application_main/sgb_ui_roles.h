// The application controller's side of the ui layer's roles (ui/observers/sgi_ui_services.h): the
// running application, the program's run, the user's settings, commands, the sound system, the web
// requester's requests, the applets and the background. One instance per controller; every answer
// looks its part up at the moment it is asked, and is nothing while that part is missing. Main
// thread.
#pragma once

#include "ui/observers/sgi_ui_services.h"

class SGB_ApplicationController;

class SGB_UiRoles final : public SGI_UiHost,
                          public SGI_ProgramRun,
                          public SGI_UserSettings,
                          public SGI_Commands,
                          public SGI_SoundSystem,
                          public SGI_UiWeb,
                          public SGI_TutorialApplets,
                          public SGI_SessionApplets,
                          public SGI_Background
{
public:
    using Text = MOS_StringT<24, 1>;

    explicit SGB_UiRoles(SGB_ApplicationController& owner) : m_Owner(owner) {}
    ~SGB_UiRoles() override { UiRoles_Remove(); }
    SGB_UiRoles(const SGB_UiRoles&) = delete;
    SGB_UiRoles& operator=(const SGB_UiRoles&) = delete;

    // Installs every role in place of any other owner, or removes those still installed.
    void UiRoles_Install();
    void UiRoles_Remove();

    SGI_InterfaceController* UiHost_GetInterfaceController() override;
    Text UiHost_GetCountryName(const MOS_StringTemp& code) override;
    int32_t UiHost_GetLanguageIndex() override;
    float UiHost_GetFrameRateMean() override;
    float UiHost_GetFrameRateLatest() override;
    ANW_Marshaler_Base* UiHost_FindConnection(int64_t sceneId) override;

    std::vector<std::string> ProgramRun_GetArguments() override;
    std::u16string ProgramRun_GetProgramFile() override;
    int32_t ProgramRun_IsNoVersionCheck() override;
    void ProgramRun_RequestRestart() override;
    void ProgramRun_SetExitCode(int32_t code) override;

    Text UserSettings_LoadToken() override;
    void UserSettings_SaveToken(const MOS_StringTemp& token) override;
    void UserSettings_SaveConfiguration() override;
    int32_t UserSettings_IsAutostartSet() override;
    int32_t UserSettings_SetAutostart(int32_t on) override;

    void Commands_Handle(const Text& command, int32_t mode) override;

    SGI_SoundSample* SoundSystem_CreateSample() override;
    void SoundSystem_SetVolume(int32_t channel, float volume) override;

    void UiWeb_RequestXPProgress() override;
    void UiWeb_GetXPProgress(int32_t& levelUpXp, int32_t& levelPercent) override;
    EVS_EventT<>* UiWeb_GetXPProgressEvent(RTTI_Node*& sender) override;
    void UiWeb_AddWish(int32_t templateId) override;
    EVS_EventT<Text>* UiWeb_GetWishlistItemAddedEvent(RTTI_Node*& sender) override;
    void UiWeb_RequestDJSearch(uint64_t id, const Text& url, const Text& query) override;
    EVS_EventT<uint64_t, Text, Text>* UiWeb_GetDJSearchReceived(RTTI_Node*& sender) override;

    int32_t TutorialApplets_GetType(SGX_Applet* applet) override;
    DAB_Node* TutorialApplets_GetNode(SGX_Applet* applet) override;
    SGS_Scene* TutorialApplets_GetScene(SGX_Applet* applet) override;
    SGS_User* TutorialApplets_GetUser(SGX_Applet* applet) override;
    int32_t TutorialApplets_OwnAvatarOwnsScene(SGS_Scene* scene) override;

    SGS_Tarvo* SessionApplets_GetTarvoMenu() override;
    int32_t SessionApplets_GetPresenceChatState(int32_t userId) override;
    std::unique_ptr<SGI_AnimationInterface> SessionApplets_MakeAnimationInterface(SGS_Scene* scene,
                                                                                  int32_t userId) override;

    void Background_SetArActive(int32_t active) override;
    void Background_HandlePick() override;

private:
    SGB_ApplicationController& m_Owner;
};
