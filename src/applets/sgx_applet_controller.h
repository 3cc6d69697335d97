// Keeps every applet as a child of its node "applets": creates them from the templates
// "applet.template.<key>", finds them by class and instance name, deletes them one at a time or all
// in their delete order, and tells them when the application is minimized. Main thread only.
#pragma once

#include "base/con_array.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_node.h"
#include "presence/sgp_presence_services.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <memory>

class SGS_Scene;
class SGX_Applet;
class SGX_ChatScene;
class SGX_PresenceChat;
class SGX_RootView;
class SGX_Tarvo;
class SGX_ToolTip;
struct MAT_CoordinateSystem;
struct MAT_Matrix4;

namespace EVS_Tag
{
struct AppletGetsDeleted;
struct AppletSceneGetsDeleted;
struct NumOfAppletsChanged;
struct UserInputFocusSet;
struct UserInputFocusLost;
struct MusicRequest;
struct MusicStarted;
struct MusicStopped;
struct AppletsMinimized;
struct AROnOff;
struct ARTransformations;
} // namespace EVS_Tag

// It is the presence layer's reach of the screenshot applets (SGP_ScreenShotApplets) and the chat
// layer's of the root applet's text balloons (SGC_TextBalloons) while it is published there.
class SGX_AppletController : public DAB_Node, public SGP_ScreenShotApplets, public SGC_TextBalloons
{
    RTTI_DECLARE_CLASS(SGX_AppletController)

public:
    SGX_AppletController();
    ~SGX_AppletController() override;

    // Once, by the application controller: finds or creates the root applet ("SGX_Tarvo", "0")
    // and starts it; "-fullscreen" toggles the window once.
    void AppletController_Start();
    // Empties the scene hooks, then deletes every remaining applet.
    void AppletController_End();
    // Removes the scene layer's reach of the applets where it is this controller's (and its presence
    // and chat roles).
    void AppletController_ClearSceneServices();
    // Installs (1) or removes (0) this controller as the presence client's reach of the first
    // automatic-screenshot applet and the chat layer's of the root applet's text balloons. At the start.
    void AppletController_PublishToLowerLayers(int32_t publish);
    SGP_ScreenShotApplet* ScreenShotApplets_GetFirst() override;
    // The root applet's balloon of the text; nothing without a root applet.
    void TextBalloons_Show(const MOS_StringT<24, 1>& text, int32_t key) override;
    // A new applet from its template, attached and relaying its focus, not started; null when the
    // template yields none. An applet that exists already is answered as it is.
    SGX_Applet* AppletController_AppletCreate(const MOS_StringTemp& className,
                                              const MOS_StringTemp& instanceName);
    // With an empty class name the instance name is the node name; a name with "." is a path.
    SGX_Applet* AppletController_GetApplet(const MOS_StringTemp& className,
                                           const MOS_StringTemp& instanceName);
    SGX_Tarvo* AppletController_GetTarvoApplet();
    // The same as the applets beside it see it.
    SGX_RootView* AppletController_GetRootView();
    // The first applet (attach order) whose scene it is; null otherwise.
    SGX_Applet* AppletController_GetAppletByScene(SGS_Scene* scene);
    // Nothing for null, a garbage node or an applet whose deletion has begun; else the applet
    // stops, its node goes, its scene is deleted and the scene's room session stopped.
    void AppletController_AppletDelete(SGX_Applet* applet);
    // Smallest delete order first; on equal orders the earlier entry, the last moved into its place.
    void AppletController_DeleteAll();
    // Every other applet with a scene is drawn at 0.33 (tray, tool tip and tutorial stay at 1.0);
    // null draws all at 1.0.
    void AppletController_SetActiveApplet(SGX_Applet* applet);
    SGX_Applet* AppletController_GetActiveApplet() const;
    // The last user, room or private-chat applet that took the input focus.
    SGX_Applet* AppletController_GetFocusedApplet() const;
    void AppletController_ClearInputFocus();
    void AppletController_SetMinimized(int32_t minimized);
    // 1 when another live applet with a scene is in a chat.
    int32_t AppletController_HasChatApplet(SGX_Applet* leaveOut);
    // The viewport order key of the applet's class (smaller in front).
    static int32_t AppletController_GetViewportOrder(const SGX_Applet* applet);
    // The option "topmost".
    static int32_t AppletController_IsTopmost();
    // The applets in attach order; returns the count.
    int32_t AppletController_GetApplets(CON_Array1D<SGX_Applet*>& out);
    // The applets of class T (or derived), in attach order; returns the count.
    template <class T> int32_t AppletController_GetAppletsOfClass(CON_Array1D<T*>& out)
    {
        CON_Array1D<SGX_Applet*> all;
        AppletController_GetApplets(all);
        out.Resize(0, 0);
        for (SGX_Applet* applet : all)
            if (RTTI_IsKindOf(applet, T::GetStaticClass())) out.Array_Append(static_cast<T*>(applet));
        return out.Array_GetCount();
    }
    // AppletController_DeleteAll over the applets of class T.
    template <class T> void AppletController_DeleteAllOfClass()
    {
        CON_Array1D<SGX_Applet*> work;
        CON_Array1D<T*> typed;
        AppletController_GetAppletsOfClass(typed);
        for (T* applet : typed) work.Array_Append(applet);
        AppletController_DeleteInOrder(work);
    }
    // The applet of class T and the name, created when there is none; null when it is no T.
    template <class T> T* AppletController_GetOrCreate(const MOS_StringTemp& name)
    {
        const MOS_StringTemp className(T::GetStaticClass()->Class_GetName());
        SGX_Applet* applet = AppletController_GetApplet(className, name);
        if (!RTTI_IsKindOf(applet, T::GetStaticClass()))
            applet = AppletController_AppletCreate(className, name);
        return RTTI_IsKindOf(applet, T::GetStaticClass()) ? static_cast<T*>(applet) : nullptr;
    }
    template <class T> T* AppletController_GetTyped(const MOS_StringTemp& name)
    {
        SGX_Applet* applet =
            AppletController_GetApplet(MOS_StringTemp(T::GetStaticClass()->Class_GetName()), name);
        return RTTI_IsKindOf(applet, T::GetStaticClass()) ? static_cast<T*>(applet) : nullptr;
    }
    int32_t AppletController_GetNumOfApplets();

    void OnUserInputFocusSetImplementation(const EVS_RecordT<>& record);
    void OnUserInputFocusLostImplementation(const EVS_RecordT<>& record);

    EVS_Event1<SGX_Applet*, SGX_AppletController, EVS_Tag::AppletGetsDeleted> AppletGetsDeleted;
    EVS_Event1<int32_t, SGX_AppletController, EVS_Tag::NumOfAppletsChanged> NumOfAppletsChanged;
    EVS_Event1<SGX_Applet*, SGX_AppletController, EVS_Tag::UserInputFocusSet> UserInputFocusSet;
    EVS_Event1<SGX_Applet*, SGX_AppletController, EVS_Tag::UserInputFocusLost> UserInputFocusLost;
    // The applet, the stream item, the text.
    EVS_Event3<SGX_Applet*, int32_t, MOS_StringT<24, 1>, SGX_AppletController, EVS_Tag::MusicRequest>
        MusicRequest;
    EVS_Event2<SGX_Applet*, int32_t, SGX_AppletController, EVS_Tag::MusicStarted> MusicStarted;
    EVS_Event0<SGX_AppletController, EVS_Tag::MusicStopped> MusicStopped;
    EVS_Event1<int32_t, SGX_AppletController, EVS_Tag::AppletsMinimized> AppletsMinimized;
    EVS_Event1<int32_t, SGX_AppletController, EVS_Tag::AROnOff> AROnOff;
    EVS_Event4<const MAT_Matrix4*, const MAT_CoordinateSystem*, const MAT_CoordinateSystem*, float,
               SGX_AppletController, EVS_Tag::ARTransformations>
        ARTransformations;
    // Right after AppletGetsDeleted: the deleted applet's scene (null without), for the scene layer.
    EVS_Event1<SGS_Scene*, SGX_AppletController, EVS_Tag::AppletSceneGetsDeleted> AppletSceneGetsDeleted;

private:
    void AppletController_DeleteInOrder(CON_Array1D<SGX_Applet*>& work);

    // The scene layer's reach of the applets, installed from the start to the end.
    class SceneApplets;
    std::unique_ptr<SceneApplets> m_SceneApplets;

    // The focus relays of one applet each: the receiver learns the sender from the record.
    EVS_HandlerTemplate<SGX_AppletController> m_FocusHandlers[2];
    DAB_PathReference<DAB_Node> m_Applets;
    // The applets of m_Applets as AppletController_GetApplets found them at the children's stamp.
    CON_Array1D<SGX_Applet*> m_AppletList;
    uint64_t m_AppletListStamp = 0;
    RTTI_Reference<SGX_Applet> m_ActiveApplet;
    RTTI_Reference<SGX_Applet> m_FocusedApplet;
};

// The key of an applet class: the name without its four-letter prefix, A-Z lowered.
DAB_Text SGX_GetAppletKey(const MOS_StringTemp& className);
