// What the ui, windows and web layers need of the layers above them, one role per purpose: the
// running application, the program's run, the user's settings, commands and links, the sound
// system, the web requests, the applets the tutorial asks about, the session's applets and the
// background applet. The application controller is the one owner of each: it installs them when it
// publishes its interface controller and removes them with it. Each answer of a role without an
// owner is the one its default gives (nothing, 0, empty); SGI_Role<Role>() hands out the installed
// owner, else such an answerer. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ANW_Marshaler_Base;
class SGI_AnimationInterface;
class SGI_InterfaceController;
class SGI_SoundSample;
class SGD_Visual;
class SGS_Scene;
class SGS_Tarvo;
class SGS_User;
class SGX_Applet;
class DAB_Node;
class RTTI_Node;

// The installed owner of the role, else one that answers as no owner does.
template <class Role> Role& SGI_Role()
{
    static Role none;
    Role* owner = Role::Role_Get();
    return owner ? *owner : none;
}

// The running application: its interface controller (null before it exists and after shutdown), the
// country name of a code (empty when unknown), the language index it runs in (-1 unknown), the mean
// of its last 16 frame-rate samples and its latest one (0 without application), and a server
// connection by scene id (0 the presence connection, -1 the first room connection, else the room
// connection of that scene id; null for none).
class SGI_UiHost : public RTTI_Role<SGI_UiHost>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGI_UiHost() = default;
    virtual SGI_InterfaceController* UiHost_GetInterfaceController() { return nullptr; }
    virtual Text UiHost_GetCountryName(const MOS_StringTemp& /*code*/) { return Text(); }
    virtual int32_t UiHost_GetLanguageIndex() { return -1; }
    virtual float UiHost_GetFrameRateMean() { return 0.0f; }
    virtual float UiHost_GetFrameRateLatest() { return 0.0f; }
    virtual ANW_Marshaler_Base* UiHost_FindConnection(int64_t /*sceneId*/) { return nullptr; }
};

// The program's run: the argument vector as given at start (the program first), the program file
// as recorded at start (program form; empty when unknown), whether the version check is switched
// off ("-noversioncheck" with "-donottell"; not 0 when off), a start again once it has ended, and the
// code it ends with.
class SGI_ProgramRun : public RTTI_Role<SGI_ProgramRun>
{
public:
    virtual ~SGI_ProgramRun() = default;
    virtual std::vector<std::string> ProgramRun_GetArguments() { return {}; }
    virtual std::u16string ProgramRun_GetProgramFile() { return {}; }
    virtual int32_t ProgramRun_IsNoVersionCheck() { return 0; }
    virtual void ProgramRun_RequestRestart() {}
    virtual void ProgramRun_SetExitCode(int32_t /*code*/) {}
};

// What the user keeps between runs: the login token file's token (empty when none) and writing it
// at once, saving the configuration file, and the autostart entry (whether it is set; setting it, 0
// on failure).
class SGI_UserSettings : public RTTI_Role<SGI_UserSettings>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGI_UserSettings() = default;
    virtual Text UserSettings_LoadToken() { return Text(); }
    virtual void UserSettings_SaveToken(const MOS_StringTemp& /*token*/) {}
    virtual void UserSettings_SaveConfiguration() {}
    virtual int32_t UserSettings_IsAutostartSet() { return 0; }
    virtual int32_t UserSettings_SetAutostart(int32_t /*on*/) { return 0; }
};

// Where commands and links go: the named pipe's command handler (mode 0 runs every command, 1 only
// what a clicked link may) and a web address opened with the user's own browser, which without an
// owner of its own goes to the platform object's opener.
class SGI_Commands : public RTTI_Role<SGI_Commands>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGI_Commands() = default;
    virtual void Commands_Handle(const Text& /*command*/, int32_t /*mode*/) {}
    virtual void Commands_OpenDocument(const Text& address);
};

// The sound system: a new sound sample (null while sound is off) and a channel's volume.
class SGI_SoundSystem : public RTTI_Role<SGI_SoundSystem>
{
public:
    virtual ~SGI_SoundSystem() = default;
    virtual SGI_SoundSample* SoundSystem_CreateSample() { return nullptr; }
    virtual void SoundSystem_SetVolume(int32_t /*channel*/, float /*volume*/) {}
};

// The web requester's requests and answers: the XP request, its last level_up_xp and level_percent
// and its XPProgressUpdateReceived; a shop template added to the wish list and WishlistItemAdded
// (the web API's result text); the DJ look-up (request number, address, query) and DJSearchReceived
// (request number, page text, error text). Each event comes with its sender (null: none).
class SGI_UiWeb : public RTTI_Role<SGI_UiWeb>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGI_UiWeb() = default;
    virtual void UiWeb_RequestXPProgress() {}
    virtual void UiWeb_GetXPProgress(int32_t& levelUpXp, int32_t& levelPercent)
    {
        levelUpXp = levelPercent = 0;
    }
    virtual EVS_EventT<>* UiWeb_GetXPProgressEvent(RTTI_Node*& sender) { return None(sender); }
    virtual void UiWeb_AddWish(int32_t /*templateId*/) {}
    virtual EVS_EventT<Text>* UiWeb_GetWishlistItemAddedEvent(RTTI_Node*& sender) { return None(sender); }
    virtual void UiWeb_RequestDJSearch(uint64_t /*id*/, const Text& /*url*/, const Text& /*query*/) {}
    virtual EVS_EventT<uint64_t, Text, Text>* UiWeb_GetDJSearchReceived(RTTI_Node*& sender)
    {
        return None(sender);
    }

private:
    static std::nullptr_t None(RTTI_Node*& sender)
    {
        sender = nullptr;
        return nullptr;
    }
};

// What the tutorial hub and the editors ask about an applet: its tutorial applet type (7 another
// class), its data node, its scene and its own avatar (null for none), and whether the own-avatar
// applet exists and the scene is its scene (1).
class SGI_TutorialApplets : public RTTI_Role<SGI_TutorialApplets>
{
public:
    virtual ~SGI_TutorialApplets() = default;
    virtual int32_t TutorialApplets_GetType(SGX_Applet* /*applet*/) { return 7; }
    virtual DAB_Node* TutorialApplets_GetNode(SGX_Applet* /*applet*/) { return nullptr; }
    virtual SGS_Scene* TutorialApplets_GetScene(SGX_Applet* /*applet*/) { return nullptr; }
    virtual SGS_User* TutorialApplets_GetUser(SGX_Applet* /*applet*/) { return nullptr; }
    virtual int32_t TutorialApplets_OwnAvatarOwnsScene(SGS_Scene* /*scene*/) { return 0; }
};

// The session's applets as the windows see them: the main menu of the first root applet (null when
// there is none), the private chat with a user (0 no private-chat applet for that user, 1 the applet
// exists, 2 it exists and its chat session runs), the visual data of the preview applet's avatar
// (null without preview applet), and a short-lived animation interface aimed at the avatar of the
// user id in the scene, for replays on another user's avatar (null when none can be made).
class SGI_SessionApplets : public RTTI_Role<SGI_SessionApplets>
{
public:
    virtual ~SGI_SessionApplets() = default;
    virtual SGS_Tarvo* SessionApplets_GetTarvoMenu() { return nullptr; }
    virtual int32_t SessionApplets_GetPresenceChatState(int32_t /*userId*/) { return 0; }
    virtual SGD_Visual* SessionApplets_GetPreviewUserVisual() { return nullptr; }
    virtual std::unique_ptr<SGI_AnimationInterface> SessionApplets_MakeAnimationInterface(SGS_Scene* scene,
                                                                                          int32_t userId);
};

// The background applet: the web side's camera-state mode (1 on, 0 off), and its pick, which
// chooses what shows behind the scenes again. Nothing without one.
class SGI_Background : public RTTI_Role<SGI_Background>
{
public:
    virtual ~SGI_Background() = default;
    virtual void Background_SetArActive(int32_t /*active*/) {}
    virtual void Background_HandlePick() {}
};

// The interface controller of the running application; null while there is none.
SGI_InterfaceController* SGI_GetInterfaceController();
// The language the program runs in: the running application's index, else the interface files';
// an index outside the languages counts as English (0), as at start.
int32_t SGI_GetLanguageIndex();
