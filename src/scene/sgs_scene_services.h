// What the scene layer needs of the application controller and the application object, which sit
// above it: each member is filled by its owner at start-up and answers nothing while it is empty.
// The application controller's own parts are reached through SGS_SceneHost, the command line's
// switches through SGS_SceneSwitches, the applets (the background applet, the private chats'
// partners, the root scene offset, an applet's deletion) through SGS_SceneApplets, and the clock
// that tests set through SGS_SceneClock. The interface controller's side is reached through its roles: SGS_SceneEvents (GUI events) and
// SGS_RoomPanels (the DJ and quiz panels); the tutorial hub's through SGS_TutorialReports; the
// presence client's through SGS_PresenceView; the room session's edit answers through
// SGS_RoomEditing; the web pages (off-screen pages, the web application's host, the DJ and quiz
// room pages, the open panels' width) through SGS_WebPages; the web application's arc-mode
// state and item context through SGS_WebApplication. The application object's side is reached
// through SGS_FrameReports (presented frames, frame-rate samples).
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
class SGS_Scene;
class SGS_SceneBackgroundApplet;
class SGS_SceneController;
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

    // Event sources of the renderer glue: the options' "SetRenderQuality" and "SetShadowQuality",
    // the named pipe's "ToggleFullscreen", the web interface's "RenderSuspend" and "RenderResume".
    RTTI_Node* optionsSender = nullptr;
    EVS_EventT<int32_t>* setRenderQuality = nullptr;
    EVS_EventT<int32_t>* setShadowQuality = nullptr;
    // The options' SoundVolumeSet (channel, volume), sent by optionsSender.
    EVS_EventT<int32_t, float>* soundVolumeSet = nullptr;
    RTTI_Node* namedPipe = nullptr;
    EVS_EventT<>* toggleFullscreen = nullptr;
    RTTI_Node* webInterface = nullptr;
    // The web interface's "PetPartyRequestAutoAim" with the message's JSON text (its sender is
    // webInterface).
    EVS_EventT<MOS_StringT<24, 1>>* petPartyRequestAutoAim = nullptr;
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

    // Scene windows sit above the scene layer: the class record of the scene windows (null: no
    // member is one). Room editing: SGS_RoomEditing.
    RTTI_Class* sceneWindowClass = nullptr;
};

// The process's hooks.
SGS_SceneServices& SGS_GetSceneServices();
