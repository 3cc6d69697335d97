// The top logic node "base.applicationcontroller": creates the options node, finds and starts the
// feature controllers, is the hub through which they reach one another, and owns the shutdown
// road (request, applets deleted, quit), the minimized state and the autosave. Main thread.
#pragma once

#include "data/dab_node.h"
#include "platform/os_global_events.h"

#include <cstdint>
#include <memory>

class DAB_DataBase;
class RTTI_HeartBeat;
class SGA_AssetController;
class SGA_InterfaceEvents;
class SGP_PresenceController;
class SGB_NamedPipe;
class SGB_Sound;
class SGB_UiRoles;
class SGB_WebRequester;
class SGB_AppletHost;
class SGB_ChatHost;
class SGC_ChatController;
class SGD_Options;
class SGI_InterfaceController;
class SGS_Renderer;
class SGS_SceneController;
class SGX_AppletController;
class SPA_ArcInterface;
class SPA_WebInterface;
class ANW_Marshaler_Base;

namespace EVS_Tag
{
struct ApplicationMinimized;
struct ApplicationMaximized;
struct ApplicationActivated;
} // namespace EVS_Tag

class SGB_ApplicationController : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGB_ApplicationController)

public:
    using Text = MOS_StringT<24, 1>;

    enum : int32_t
    {
        WINDOW_MINIMIZED = 0,
        WINDOW_NORMAL = 1,
        WINDOW_OTHER = 3,
    };

    // A second live instance is a fatal stop while checks are on.
    SGB_ApplicationController();
    ~SGB_ApplicationController() override;

    // The live instance, or null.
    static SGB_ApplicationController* GetInstance();

    // Creates "options" from "data.template.options", points the references at the controllers of
    // the database and starts those that exist (an absent one is skipped with a warning), then
    // listens to the global events and beats 10 times a second.
    void ApplicationController_CreateControllers();
    // Leaves the heart-beat, ends the controllers and hands them to their factory for deletion.
    void ApplicationController_Shutdown();

    // Each resolves its reference: null when the node is missing or of another class.
    SGA_AssetController* ApplicationController_GetAssetController();
    SGS_SceneController* ApplicationController_GetSceneController();
    SGS_Renderer* ApplicationController_GetRenderer();
    // The quiz room page ("connection.quizroomurl") for the current language; empty when unset.
    Text ApplicationController_GetQuizRoomAddress();
    // The DJ room page: the website path and "dj/room2/" in the current language's form.
    Text ApplicationController_GetDjRoomAddress();
    SGB_Sound* ApplicationController_GetSound();
    SGB_WebRequester* ApplicationController_GetWebRequester();
    SGB_NamedPipe* ApplicationController_GetNamedPipe();
    SGX_AppletController* ApplicationController_GetAppletController();
    // The web side's camera state "base.arcinterface"; null while there is none.
    SPA_ArcInterface* ApplicationController_GetArcInterface();
    // The web-application bridge "base.webinterface"; null while there is none.
    SPA_WebInterface* ApplicationController_GetWebInterface();
    // A server connection by scene id: 0 the presence connection, -1 the first room connection,
    // else the room connection of that scene id; null for none.
    ANW_Marshaler_Base* ApplicationController_FindChatScene(int64_t sceneId);
    SGD_Options* ApplicationController_GetOptions();
    // The presence client "presence.presencecontroller".
    SGP_PresenceController* ApplicationController_GetPresenceController();
    // The chat controller "chat.chatcontroller" (resolved only: it has no start).
    SGC_ChatController* ApplicationController_GetChatController();
    // The interface controller "interface.interfacecontroller" (resolved only: it has no start).
    SGI_InterfaceController* ApplicationController_GetInterfaceController();

    // Request 0 minimize, 1 restore, 2 toggle, any other value state 3.
    void ApplicationController_SetMinimized(int32_t request);
    int32_t ApplicationController_GetWindowState() const { return m_WindowState; }
    // Row 0 of "countrynames.<code>"; the shared empty text when either is missing.
    const Text& ApplicationController_GetCountryName(const MOS_StringTemp& code);

    // Autosave, the file-dialog hand-over and the shutdown step.
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;
    void ApplicationController_ProcessShutdownRequest();

    void OnRequestShutDownImplementation(const EVS_RecordT<Text, int32_t>& record);
    void OnApplicationActivatedImplementation(const EVS_RecordT<int32_t>& record);
    void OnApplicationSuspendResumeExitImplementation(
        const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record);
    void OnNumOfAppletsChangedImplementation(const EVS_RecordT<int32_t>& record);

    EVS_Event0<SGB_ApplicationController, EVS_Tag::ApplicationMinimized> ApplicationMinimized;
    EVS_Event0<SGB_ApplicationController, EVS_Tag::ApplicationMaximized> ApplicationMaximized;
    EVS_Event0<SGB_ApplicationController, EVS_Tag::ApplicationActivated> ApplicationActivated;

    EVS_HandlerTemplate<SGB_ApplicationController> m_ShutDownHandler;
    EVS_HandlerTemplate<SGB_ApplicationController> m_AppletCountHandler;
    EVS_HandlerTemplate<SGB_ApplicationController> m_ActivatedHandler;
    EVS_HandlerTemplate<SGB_ApplicationController> m_SuspendHandler;

    // The controllers of later subsystems (web and camera-state interfaces) join with their
    // classes.
    DAB_PathReference<SGA_AssetController> m_AssetController;
    DAB_PathReference<SGS_SceneController> m_SceneController;
    DAB_PathReference<SGS_Renderer> m_Renderer;
    DAB_PathReference<SGB_Sound> m_Sound;
    DAB_PathReference<SGB_WebRequester> m_WebRequester;
    DAB_PathReference<SGB_NamedPipe> m_NamedPipe;
    DAB_PathReference<SGX_AppletController> m_AppletController;
    DAB_PathReference<SPA_ArcInterface> m_ArcInterface;
    DAB_PathReference<SPA_WebInterface> m_WebInterface;
    DAB_PathReference<SGD_Options> m_Options;
    DAB_PathReference<SGP_PresenceController> m_PresenceController;
    DAB_PathReference<SGC_ChatController> m_ChatController;
    DAB_PathReference<SGI_InterfaceController> m_InterfaceController;

    int32_t m_ShutdownRequested = 0;
    int32_t m_ShutdownStepDone = 0;
    int32_t m_WindowState = 0;

private:
    // The application's quit, once.
    void Quit();
    void Warn(const char* method, const MOS_StringTemp& text);
    // Points the scene layer's hooks at this controller and its nodes, or clears them.
    void PublishToSceneLayer(int publish);
    // Fills the presence layer's hooks (options, web requester and its events), or clears them.
    void PublishToPresenceLayer(int publish);
    // Installs the applet layer's roles (this controller's host and switches, its web requester and
    // its named pipe), or removes them.
    void PublishToAppletLayer(int publish);
    // Installs the chat layer's roles (this controller's host and its web requester), or removes them.
    void PublishToChatLayer(int publish);
    // Fills the hooks of the lower layers that lead to the interface controller (scene, asset,
    // chat, presence through the shell), or clears them.
    void PublishInterfaceController(int publish);
    // Installs the ui layer's roles (SGB_UiRoles), or removes them.
    void PublishToUiLayer(int publish);
    SGP_PresenceController* Presence() { return ApplicationController_GetPresenceController(); }
    // Clears the heart-beat and database that this controller handed to the asset and scene
    // layers, where they still stand: both die with the application's end.
    void ForgetPublishedServices();

    // Seconds since the registration of the last autosave, and of the shutdown step (-1: none).
    float m_LastAutoSave = 0.0f;
    float m_BeatTime = 0.0f;
    float m_ShutdownStepTime = -1.0f;
    int32_t m_QuitCalled = 0;
    RTTI_HeartBeat* m_HeartBeat = nullptr;
    RTTI_HeartBeat* m_PublishedHeartBeat = nullptr;
    DAB_DataBase* m_PublishedDataBase = nullptr;
    SGA_InterfaceEvents* m_PublishedInterfaceEvents = nullptr;
    // The scene layer's view of the presence controller, installed while published.
    class AppPresenceView;
    std::unique_ptr<AppPresenceView> m_PresenceView;
    // The presence layer's reach of this controller, installed while published.
    class AppPresenceHost;
    std::unique_ptr<AppPresenceHost> m_PresenceHost;
    // The scene layer's reach of this controller, installed while published.
    class AppSceneHost;
    std::unique_ptr<AppSceneHost> m_SceneHost;
    // The scene layer's web pages, installed while published.
    class AppWebPages;
    std::unique_ptr<AppWebPages> m_WebPages;
    // The applet and chat layers' reach of this controller, installed while published.
    std::unique_ptr<SGB_AppletHost> m_AppletHost;
    std::unique_ptr<SGB_ChatHost> m_ChatHost;
    // The scene layer's view of the web application's bridges, installed from start to shutdown.
    class AppWebApplication;
    std::unique_ptr<AppWebApplication> m_WebApplication;
    // The ui layer's roles, installed while published.
    std::unique_ptr<SGB_UiRoles> m_UiRoles;
};

// 1 unless the application is minimized and the platform skips frames then (it never does here).
int32_t APP_IsFrameAllowed();
