// The tests' stand-ins of the ui layer's roles above it. Each answer comes from its entry, and an
// empty entry answers as no owner does. Each has one instance that installs itself whenever a test
// reaches it (TST_GetUiHost … TST_GetBackground; an owner installed since, such as an application
// controller, is replaced); TST_ClearUiStandIns empties them all.
#pragma once

#include "support/role_stand_in.h"
#include "ui/observers/sgi_animation_interface.h"
#include "ui/observers/sgi_ui_services.h"

#include <functional>

// With no entries the ui sees a host without controller or connections, an empty country name and
// frame rates of zero. Each override tests its entry first, because calling an empty std::function
// throws std::bad_function_call.
class TST_UiHost final : public TST_InstanceStandIn<SGI_UiHost>
{
public:
    std::function<SGI_InterfaceController*()> interfaceController;
    std::function<Text(const MOS_StringTemp& code)> countryName;
    std::function<int32_t()> languageIndex;
    std::function<float()> frameRateMean;
    std::function<float()> frameRateLatest;
    // Answers UiHost_FindConnection, despite the different name; it gets the full 64-bit scene id.
    std::function<ANW_Marshaler_Base*(int64_t sceneId)> findChatScene;

    SGI_InterfaceController* UiHost_GetInterfaceController() override
    {
        return interfaceController ? interfaceController() : nullptr;
    }
    Text UiHost_GetCountryName(const MOS_StringTemp& code) override
    {
        return countryName ? countryName(code) : Text();
    }
    // Without an entry the answer is -1, not 0, so that it differs from an entry that returns
    // index 0.
    int32_t UiHost_GetLanguageIndex() override { return languageIndex ? languageIndex() : -1; }
    // The mean and the latest rate are independent: a test that sets only one still gets 0.0f from
    // the other.
    float UiHost_GetFrameRateMean() override { return frameRateMean ? frameRateMean() : 0.0f; }
    float UiHost_GetFrameRateLatest() override { return frameRateLatest ? frameRateLatest() : 0.0f; }
    ANW_Marshaler_Base* UiHost_FindConnection(int64_t sceneId) override
    {
        return findChatScene ? findChatScene(sceneId) : nullptr;
    }
};

// The reference is to the one shared instance, so an entry set through it outlives the test's
// scope. A lambda that captures locals by reference has to be emptied with TST_ClearUiStandIns
// before those locals go away.
inline TST_UiHost& TST_GetUiHost()
{
    return TST_GetStandIn<TST_UiHost>();
}

// Nothing here touches the running process: a restart request or an exit code only reaches the
// test's entry, and is dropped when there is none.
class TST_ProgramRun final : public TST_InstanceStandIn<SGI_ProgramRun>
{
public:
    std::function<std::vector<std::string>()> arguments;
    std::function<std::u16string()> programFile;
    std::function<int32_t()> isNoVersionCheck;
    std::function<void()> requestRestart;
    std::function<void(int32_t code)> setExitCode;

    std::vector<std::string> ProgramRun_GetArguments() override
    {
        // Without an entry the list is wholly empty, with not even a program name at index 0. A
        // test whose code reads positions has to supply every element itself.
        return arguments ? arguments() : std::vector<std::string>();
    }
    std::u16string ProgramRun_GetProgramFile() override
    {
        return programFile ? programFile() : std::u16string();
    }
    int32_t ProgramRun_IsNoVersionCheck() override { return isNoVersionCheck ? isNoVersionCheck() : 0; }
    void ProgramRun_RequestRestart() override
    {
        if (requestRestart) requestRestart();
    }
    void ProgramRun_SetExitCode(int32_t code) override
    {
        if (setExitCode) setExitCode(code);
    }
};

inline TST_ProgramRun& TST_GetProgramRun()
{
    return TST_GetStandIn<TST_ProgramRun>();
}

class TST_UserSettings final : public TST_InstanceStandIn<SGI_UserSettings>
{
public:
    std::function<Text()> loadToken;
    std::function<void(const MOS_StringTemp& token)> saveToken;
    std::function<void()> saveConfiguration;
    std::function<int32_t()> isAutostartSet;
    std::function<int32_t(int32_t on)> setAutostart;

    Text UserSettings_LoadToken() override { return loadToken ? loadToken() : Text(); }
    void UserSettings_SaveToken(const MOS_StringTemp& token) override
    {
        if (saveToken) saveToken(token);
    }
    void UserSettings_SaveConfiguration() override
    {
        if (saveConfiguration) saveConfiguration();
    }
    int32_t UserSettings_IsAutostartSet() override { return isAutostartSet ? isAutostartSet() : 0; }
    // The result is the entry's own, not the value of on; without an entry it is 0 whether
    // autostart is switched on or off.
    int32_t UserSettings_SetAutostart(int32_t on) override { return setAutostart ? setAutostart(on) : 0; }
};

inline TST_UserSettings& TST_GetUserSettings()
{
    return TST_GetStandIn<TST_UserSettings>();
}

// An empty opener entry goes to the platform object's opener, as without an owner.
class TST_Commands final : public TST_InstanceStandIn<SGI_Commands>
{
public:
    std::function<void(const Text& command, int32_t mode)> handleCommand;
    std::function<void(const Text& address)> openDocument;

    // Without an entry a command is dropped silently, so a test that expects one has to record it
    // in handleCommand.
    void Commands_Handle(const Text& command, int32_t mode) override
    {
        if (handleCommand) handleCommand(command, mode);
    }
    void Commands_OpenDocument(const Text& address) override
    {
        // Unlike the other roles' actions, an unset entry here does not mean that nothing happens.
        // A test that must keep documents from being opened sets an entry, even one with an empty
        // body; the base is then not called.
        if (openDocument)
            openDocument(address);
        else
            SGI_Commands::Commands_OpenDocument(address);
    }
};

inline TST_Commands& TST_GetCommands()
{
    return TST_GetStandIn<TST_Commands>();
}

// Without entries no sample is made and volume changes are dropped. The sample is handed over as a
// raw pointer, so the test that creates one in createSample has to settle who deletes it.
class TST_SoundSystem final : public TST_InstanceStandIn<SGI_SoundSystem>
{
public:
    std::function<SGI_SoundSample*()> createSample;
    std::function<void(int32_t channel, float volume)> setSoundVolume;

    SGI_SoundSample* SoundSystem_CreateSample() override { return createSample ? createSample() : nullptr; }
    void SoundSystem_SetVolume(int32_t channel, float volume) override
    {
        if (setSoundVolume) setSoundVolume(channel, volume);
    }
};

inline TST_SoundSystem& TST_GetSoundSystem()
{
    return TST_GetStandIn<TST_SoundSystem>();
}

// The overrides fall back in two ways. Requests and wishes without an entry do nothing, while the
// progress values and the three event getters go to the base class, which then deals with the
// reference parameters.
class TST_UiWeb final : public TST_InstanceStandIn<SGI_UiWeb>
{
public:
    std::function<void()> requestXPProgress;
    // The entry replaces the base call entirely, so it has to write both outputs; one it leaves
    // alone keeps the value the caller passed in.
    std::function<void(int32_t& levelUpXp, int32_t& levelPercent)> xpProgress;
    // An event entry has two results: the returned event and the sender it writes through the
    // reference. If it returns an event without setting sender, the caller's variable stays as it
    // was. The same holds for the other two event entries.
    std::function<EVS_EventT<>*(RTTI_Node*& sender)> xpProgressEvent;
    std::function<void(int32_t templateId)> addWish;
    std::function<EVS_EventT<Text>*(RTTI_Node*& sender)> wishlistItemAddedEvent;
    // No search runs and no answer follows by itself: a test that wants one also sets
    // djSearchReceived and raises that event with the id it was given here.
    std::function<void(uint64_t id, const Text& url, const Text& query)> requestDJSearch;
    std::function<EVS_EventT<uint64_t, Text, Text>*(RTTI_Node*& sender)> djSearchReceived;

    void UiWeb_RequestXPProgress() override
    {
        if (requestXPProgress) requestXPProgress();
    }
    void UiWeb_GetXPProgress(int32_t& levelUpXp, int32_t& levelPercent) override
    {
        if (xpProgress)
            xpProgress(levelUpXp, levelPercent);
        else
            SGI_UiWeb::UiWeb_GetXPProgress(levelUpXp, levelPercent);
    }
    EVS_EventT<>* UiWeb_GetXPProgressEvent(RTTI_Node*& sender) override
    {
        return xpProgressEvent ? xpProgressEvent(sender) : SGI_UiWeb::UiWeb_GetXPProgressEvent(sender);
    }
    void UiWeb_AddWish(int32_t templateId) override
    {
        if (addWish) addWish(templateId);
    }
    EVS_EventT<Text>* UiWeb_GetWishlistItemAddedEvent(RTTI_Node*& sender) override
    {
        return wishlistItemAddedEvent ? wishlistItemAddedEvent(sender)
                                      : SGI_UiWeb::UiWeb_GetWishlistItemAddedEvent(sender);
    }
    void UiWeb_RequestDJSearch(uint64_t id, const Text& url, const Text& query) override
    {
        if (requestDJSearch) requestDJSearch(id, url, query);
    }
    EVS_EventT<uint64_t, Text, Text>* UiWeb_GetDJSearchReceived(RTTI_Node*& sender) override
    {
        return djSearchReceived ? djSearchReceived(sender) : SGI_UiWeb::UiWeb_GetDJSearchReceived(sender);
    }
};

inline TST_UiWeb& TST_GetUiWeb()
{
    return TST_GetStandIn<TST_UiWeb>();
}

// Only the type query falls back to the base class. The node, scene and user of an applet are null
// without an entry, even for an applet that has them, so a test sets each one its code follows.
class TST_TutorialApplets final : public TST_InstanceStandIn<SGI_TutorialApplets>
{
public:
    std::function<int32_t(SGX_Applet* applet)> tutorialAppletType;
    std::function<DAB_Node*(SGX_Applet* applet)> appletNode;
    std::function<SGS_Scene*(SGX_Applet* applet)> appletScene;
    std::function<SGS_User*(SGX_Applet* applet)> appletUser;
    std::function<int32_t(SGS_Scene* scene)> ownAvatarOwnsScene;

    int32_t TutorialApplets_GetType(SGX_Applet* applet) override
    {
        return tutorialAppletType ? tutorialAppletType(applet)
                                  : SGI_TutorialApplets::TutorialApplets_GetType(applet);
    }
    DAB_Node* TutorialApplets_GetNode(SGX_Applet* applet) override
    {
        return appletNode ? appletNode(applet) : nullptr;
    }
    SGS_Scene* TutorialApplets_GetScene(SGX_Applet* applet) override
    {
        return appletScene ? appletScene(applet) : nullptr;
    }
    SGS_User* TutorialApplets_GetUser(SGX_Applet* applet) override
    {
        return appletUser ? appletUser(applet) : nullptr;
    }
    // The question is about the scene, not an applet; without an entry the own avatar owns no
    // scene.
    int32_t TutorialApplets_OwnAvatarOwnsScene(SGS_Scene* scene) override
    {
        return ownAvatarOwnsScene ? ownAvatarOwnsScene(scene) : 0;
    }
};

inline TST_TutorialApplets& TST_GetTutorialApplets()
{
    return TST_GetStandIn<TST_TutorialApplets>();
}

class TST_SessionApplets final : public TST_InstanceStandIn<SGI_SessionApplets>
{
public:
    std::function<SGS_Tarvo*()> tarvoMenu;
    std::function<int32_t(int32_t userId)> presenceChatState;
    std::function<SGD_Visual*()> previewUserVisual;
    // The caller owns each interface the entry returns, so the entry has to make a new one per
    // call. A test that wants to look at it later keeps a raw pointer, valid only while the caller
    // holds the object.
    std::function<std::unique_ptr<SGI_AnimationInterface>(SGS_Scene* scene, int32_t userId)>
        makeAnimationInterface;

    SGS_Tarvo* SessionApplets_GetTarvoMenu() override { return tarvoMenu ? tarvoMenu() : nullptr; }
    int32_t SessionApplets_GetPresenceChatState(int32_t userId) override
    {
        return presenceChatState ? presenceChatState(userId) : 0;
    }
    SGD_Visual* SessionApplets_GetPreviewUserVisual() override
    {
        return previewUserVisual ? previewUserVisual() : nullptr;
    }
    std::unique_ptr<SGI_AnimationInterface> SessionApplets_MakeAnimationInterface(SGS_Scene* scene,
                                                                                  int32_t userId) override
    {
        // nullptr converts to an empty unique_ptr, which gives both arms of the conditional the
        // same type.
        return makeAnimationInterface ? makeAnimationInterface(scene, userId) : nullptr;
    }
};

inline TST_SessionApplets& TST_GetSessionApplets()
{
    return TST_GetStandIn<TST_SessionApplets>();
}

// Both calls are pure notifications with no result, so a test sees them only through its entries,
// for example by counting picks.
class TST_Background final : public TST_InstanceStandIn<SGI_Background>
{
public:
    std::function<void(int32_t active)> backgroundSetArActive;
    std::function<void()> backgroundHandlePick;

    void Background_SetArActive(int32_t active) override
    {
        // The value of active is passed on unchanged, and no state is kept between calls.
        if (backgroundSetArActive) backgroundSetArActive(active);
    }
    void Background_HandlePick() override
    {
        if (backgroundHandlePick) backgroundHandlePick();
    }
};

inline TST_Background& TST_GetBackground()
{
    return TST_GetStandIn<TST_Background>();
}

// Empties every entry of them all (where a test empties the ui layer's roles).
inline void TST_ClearUiStandIns()
{
    TST_ClearStandIns<TST_UiHost, TST_ProgramRun, TST_UserSettings, TST_Commands, TST_SoundSystem, TST_UiWeb,
                      TST_TutorialApplets, TST_SessionApplets, TST_Background>();
}
