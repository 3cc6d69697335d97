// What the scene layer needs of the application controller and the application object, which sit
// above it: each member is filled by its owner at start-up and answers nothing while it is empty.
// The interface controller's side is reached through its roles: SGS_SceneEvents (GUI events) and
// SGS_RoomPanels (the DJ and quiz panels); the tutorial hub's through SGS_TutorialReports; the
// presence client's through SGS_PresenceView.
// Event sources are the events themselves with their sender node; they must outlive the renderer
// glue's start or be cleared before they die. Main thread.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>

class DAB_DataBase;
class DAB_Node;
class RTTI_Class;
class RTTI_HeartBeat;
class RTTI_Node;
class SGS_Renderer;
class SGS_NavigationEdit;
class SGS_NavigationEditControlsBase;
class SGS_Scene;
class SGS_SceneBackgroundApplet;
class SGS_SceneController;
class SGS_SceneWebView;
class SGS_ShopTemplate;
class SGS_UserData;
class SGS_Visual;
class SGS_VisualItem;

// The interface controller's browser parameters: page address, size, panel kind (2 DJ, 3 quiz),
// placement, position, window number (-1 none) and the exclusive-input flag.
struct SGS_BrowserParams
{
    MOS_StringT<24, 1> address;
    int32_t width = 256;
    int32_t height = 256;
    int32_t kind = 0;
    int32_t placement = 0;
    int32_t positionX = 0;
    int32_t positionY = 0;
    int32_t window = -1;
    int32_t exclusive = 0;
};

struct SGS_SceneServices
{
    // The application's heart-beat and the database of its data tree (templates).
    RTTI_HeartBeat* heartBeat = nullptr;
    DAB_DataBase* dataBase = nullptr;

    // Application controller: its renderer glue and scene controller (null when absent), its
    // options node, and its minimize request (0 minimized, 1 restored, 2 toggle).
    std::function<SGS_Renderer*()> renderer;
    std::function<SGS_SceneController*()> sceneController;
    std::function<DAB_Node*()> options;
    std::function<void(int32_t state)> setMinimized;

    // Application object: run flag 4 (a frame was presented) and one frames-per-second sample.
    std::function<void()> setFlag4;
    std::function<void(float framesPerSecond)> addFrameRateSample;

    // Event sources of the renderer glue: the options' "SetRenderQuality" and "SetShadowQuality",
    // the named pipe's "ToggleFullscreen", the web interface's "RenderSuspend" and "RenderResume".
    RTTI_Node* optionsSender = nullptr;
    EVS_EventT<int32_t>* setRenderQuality = nullptr;
    EVS_EventT<int32_t>* setShadowQuality = nullptr;
    // The options' SoundVolumeSet (channel, volume), sent by optionsSender.
    EVS_EventT<int32_t, float>* soundVolumeSet = nullptr;
    // A new off-screen web page, owned by the caller (empty or null: no page can be made), and the
    // host of the web application's pages.
    std::function<SGS_SceneWebView*()> createWebView;
    std::function<MOS_StringT<24, 1>()> webApplicationHost;
    RTTI_Node* namedPipe = nullptr;
    EVS_EventT<>* toggleFullscreen = nullptr;
    RTTI_Node* webInterface = nullptr;
    // The web interface's "PetPartyRequestAutoAim" with the message's JSON text (its sender is
    // webInterface).
    EVS_EventT<MOS_StringT<24, 1>>* petPartyRequestAutoAim = nullptr;
    // Sends the item context message: the item's node (null: none, "id" 0), the scene id and the
    // action.
    std::function<void(DAB_Node* item, int32_t sceneId, const MOS_StringT<24, 1>& action)> sendItemContext;
    EVS_EventT<float>* renderSuspend = nullptr;
    EVS_EventT<>* renderResume = nullptr;
    // The web interface's "InputSniperCancel" (its sender is webInterface).
    EVS_EventT<>* inputSniperCancel = nullptr;
    // The application object's "ConfigFileGetsSaved" with its sender.
    RTTI_Node* applicationObject = nullptr;
    EVS_EventT<>* configFileGetsSaved = nullptr;
    // The application controller's "ApplicationMinimized" with its sender.
    RTTI_Node* applicationController = nullptr;
    EVS_EventT<>* applicationMinimized = nullptr;
    // The web application's arc-mode state (0 off).
    std::function<int32_t()> arcState;

    // Scene windows and room controllers sit above the scene layer: the class record of the scene
    // windows (null: no member is one); the room controller's edit permission (empty: denied).
    RTTI_Class* sceneWindowClass = nullptr;
    std::function<int32_t(DAB_Node* roomController)> hasEditPermission;
    // The room session's permission to edit the item of the id in the room (empty: denied), and
    // the room applet's editor navigation of the scene owner (empty or null: none).
    std::function<int32_t(DAB_Node* room, int32_t itemId)> mayEditItem;
    std::function<SGS_NavigationEdit*(DAB_Node* ownerApplet)> navigationEdit;
    // The room edit controls the windows layer makes for the edit logic (empty or null: the
    // logic makes the controls base); the logic owns what it gets.
    std::function<SGS_NavigationEditControlsBase*(SGS_NavigationEdit* editLogic)> makeEditControls;
    // The background applet's one instance as the background embeds reach it (empty or null: none).
    std::function<SGS_SceneBackgroundApplet*()> backgroundApplet;
    // The presence controller's local notification: kind, text, second text, id, short display.
    std::function<void(const MOS_StringT<24, 1>& kind, const MOS_StringT<24, 1>& text,
                       const MOS_StringT<24, 1>& second, int32_t id, int32_t shortDisplay)>
        addLocalNotification;
    // Drops on a room's floor. The room session's answers for the room controller node (false
    // without a room session): its permission bits (0x2 may put items), item count, item limit
    // "putmax" (0 or less: none), whether it is the user's own room and whether it already holds
    // a floor item and a background item.
    struct RoomDropAnswers
    {
        int32_t permissions = 0;
        int32_t itemCount = 0;
        int32_t putMax = 0;
        int32_t ownRoom = 0;
        int32_t hasFloorItem = 0;
        int32_t hasBackgroundItem = 0;
    };
    std::function<bool(DAB_Node* room, RoomDropAnswers& out)> roomDropAnswers;
    // The application's video-mode level 0 -> 1 -> 2 -> 0.
    std::function<void()> cycleVideoModeLevel;
    // The command-line switches that the scenes and their windows read (empty: all off).
    enum : int32_t
    {
        SWITCH_SHOW_RENDER_ORDER_AUTOMATIC,
        SWITCH_SHOW_RENDER_ORDER,
        SWITCH_SHOW_RENDER_ORDER_MOUSE,
        SWITCH_RENDER_RENDER_AREA,
        SWITCH_DO_NOT_TELL, // the developer switch "-donottell"
        SWITCH_VIEWER,      // the program runs as the viewer
        SWITCH_STEALTH_MODE,
        SWITCH_VIDEO_MODE, // "-videomode": windows that do not show in video mode are not drawn
        SWITCH_AUTOROTATE, // "-autorotate": the arrow keys start and stop the camera's turning
        // "-debugchoreo" (its text: an optional id), "-seekchoreo" (its text: a duration) and
        // "-contentcreation" (placeholders open the file dialog).
        SWITCH_DEBUG_CHOREO,
        SWITCH_SEEK_CHOREO,
        SWITCH_CONTENT_CREATION,
        SWITCH_RANDOM_WALK, // "-randomwalk": the own avatar wanders through the room
    };
    std::function<int32_t(int32_t which)> isSwitchOn;
    // The text given with the switch; empty while it is unset or has none.
    std::function<MOS_StringT<24, 1>(int32_t which)> switchText;

    // Scene controller: the root applet's scene offset (canvas units) and the width in pixels of
    // the open large browser panels.
    // Behaviour messages: the private chat applet that owns the scene (the applet controller's
    // look-up) with its partner's user id, 0 when the scene has none.
    std::function<int32_t(SGS_Scene* scene, int32_t& partnerId)> presenceChatPartner;
    std::function<void(const MAT_Vector2& offset)> setRootSceneOffset;
    std::function<float()> openPanelWidth;

    // Quiz rooms: the quiz room page address of the connection settings in the current language
    // (empty when it is not configured). Their panels: SGS_RoomPanels.
    std::function<MOS_StringT<24, 1>()> quizRoomAddress;
    // DJ rooms: the DJ room page address in the current language; the owner whose rooms open the
    // DJ panel slid in (the connection setting).
    std::function<MOS_StringT<24, 1>()> djRoomAddress;
    std::function<int32_t()> djAutoShowOwner;

    // The applet controller's deletion of an applet, as the scene of the deleted applet (null for
    // an applet without one), with its sender.
    RTTI_Node* appletController = nullptr;
    EVS_EventT<SGS_Scene*>* appletSceneGetsDeleted = nullptr;

    // The application clock in seconds and the main thread's sleep (empty: the platform's).
    std::function<double()> clock;
    std::function<void(uint32_t milliseconds)> sleep;
};

// The process's hooks.
SGS_SceneServices& SGS_GetSceneServices();
