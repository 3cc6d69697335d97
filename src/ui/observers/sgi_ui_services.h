// What the ui and windows layers need of the application layer above them: each member is filled
// by the application controller at start-up, emptied at its shutdown, and answers nothing while it
// is empty. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>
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

struct SGI_UiServices
{
    // The application's interface controller (null before it exists and after shutdown).
    std::function<SGI_InterfaceController*()> interfaceController;
    // The application controller's country name of a code; empty when unknown.
    std::function<MOS_StringT<24, 1>(const MOS_StringTemp& code)> countryName;
    // A short-lived animation interface aimed at the avatar of the user id in the scene, for
    // replays on another user's avatar (null when none can be made).
    std::function<std::unique_ptr<SGI_AnimationInterface>(SGS_Scene* scene, int32_t userId)>
        makeAnimationInterface;
    // A new sound sample of the sound system; null while sound is off.
    std::function<SGI_SoundSample*()> createSample;
    // Not 0 when the version check is switched off ("-noversioncheck" with "-donottell").
    std::function<int32_t()> isNoVersionCheck;
    // The client's argument vector as given at start, the program first.
    std::function<std::vector<std::string>()> arguments;
    // Asks the application to start the program again once it has ended.
    std::function<void()> requestRestart;
    // The program file as recorded at start (program form); empty when unknown.
    std::function<std::u16string()> programFile;
    // The visual data of the preview applet's avatar; null without preview applet.
    std::function<SGD_Visual*()> previewUserVisual;
    // The named pipe's command handler; mode 0 runs every command, 1 only what a clicked link may.
    std::function<void(const MOS_StringT<24, 1>& command, int32_t mode)> handleCommand;
    // Sets the code the program ends with.
    std::function<void(int32_t code)> setExitCode;
    // The application's login token file: its token (empty when none), writing it at once, and
    // saving the configuration file.
    std::function<MOS_StringT<24, 1>()> loadToken;
    std::function<void(const MOS_StringTemp& token)> saveToken;
    std::function<void()> saveConfiguration;
    // A server connection by scene id: 0 the presence connection, -1 the first room connection,
    // else the room connection of that scene id; null for none.
    std::function<ANW_Marshaler_Base*(int64_t sceneId)> findChatScene;
    // Opens a web address with the user's own browser (empty: the platform object's opener).
    std::function<void(const MOS_StringT<24, 1>& address)> openDocument;
    // The background applet's camera-state mode of the web side (1 on, 0 off); nothing without one.
    std::function<void(int32_t active)> backgroundSetArActive;
    // The background applet's pick: it chooses what shows behind the scenes again; nothing without one.
    std::function<void()> backgroundHandlePick;
    // For the tutorial hub: an applet's tutorial applet type (7 another class) and its data node.
    std::function<int32_t(SGX_Applet* applet)> tutorialAppletType;
    std::function<DAB_Node*(SGX_Applet* applet)> appletNode;
    // An applet's scene and its own avatar (null for none).
    std::function<SGS_Scene*(SGX_Applet* applet)> appletScene;
    std::function<SGS_User*(SGX_Applet* applet)> appletUser;
    // 1 when the own-avatar applet exists and the scene is its scene.
    std::function<int32_t(SGS_Scene* scene)> ownAvatarOwnsScene;
    // For the main menu: the autostart entry (whether it is set; setting it, 0 on failure), a
    // channel volume of the sound system, the language index the program runs in (-1 unknown), the
    // web requester's XP request, its last level_up_xp and level_percent, and its
    // XPProgressUpdateReceived with the sender.
    std::function<int32_t()> isAutostartSet;
    std::function<int32_t(int32_t on)> setAutostart;
    std::function<void(int32_t channel, float volume)> setSoundVolume;
    std::function<int32_t()> languageIndex;
    std::function<void()> requestXPProgress;
    std::function<void(int32_t& levelUpXp, int32_t& levelPercent)> xpProgress;
    std::function<EVS_EventT<>*(RTTI_Node*& sender)> xpProgressEvent;
    // The application's mean frame rate of its last 16 samples (0 without application).
    std::function<float()> frameRateMean;
    // Its latest frame-rate sample (0 without application).
    std::function<float()> frameRateLatest;
    // Adds the shop template of the id to the user's wish list through the web requester.
    std::function<void(int32_t templateId)> addWish;
    // The web requester's DJ look-up (request number, address, query) and its answer event
    // DJSearchReceived (request number, page text, error text) with its sender (null: none).
    std::function<void(uint64_t id, const MOS_StringT<24, 1>& url, const MOS_StringT<24, 1>& query)>
        requestDJSearch;
    std::function<EVS_EventT<uint64_t, MOS_StringT<24, 1>, MOS_StringT<24, 1>>*(RTTI_Node*& sender)>
        djSearchReceived;
    // The web requester's WishlistItemAdded (the web API's result text) with the sender.
    std::function<EVS_EventT<MOS_StringT<24, 1>>*(RTTI_Node*& sender)> wishlistItemAddedEvent;
    // The private chat with the user: 0 no private-chat applet for that user, 1 the applet exists,
    // 2 it exists and its chat session runs.
    std::function<int32_t(int32_t userId)> presenceChatState;
    // The main menu of the first root applet of the applet controller (null when there is none).
    std::function<SGS_Tarvo*()> tarvoMenu;
};

// The process's hooks.
SGI_UiServices& SGI_GetUiServices();
// The interface controller through the hooks; null while the hook is empty or answers none.
SGI_InterfaceController* SGI_GetInterfaceController();
// The language the program runs in: the hook's index, else the interface files'; an index outside
// the languages counts as English (0), as at start.
int32_t SGI_GetLanguageIndex();
