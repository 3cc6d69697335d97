// Keeps every applet as a child of its node "applets": creates them from the templates
// "applet.template.<key>", finds them by class and instance name, deletes them one at a time or all
// in their delete order, and tells them when the application is minimized. Main thread only.
#pragma once

#include "base/con_array.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>

class SGS_Scene;
class SGX_Applet;
class SGX_PresenceChat;
class SGX_Tarvo;

namespace EVS_Tag
{
struct AppletGetsDeleted;
struct AppletSceneGetsDeleted;
struct NumOfAppletsChanged;
} // namespace EVS_Tag

class SGX_AppletController : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGX_AppletController)

public:
    SGX_AppletController();
    ~SGX_AppletController() override;

    // Once, by the application controller: finds or creates the root applet ("SGX_Tarvo", "0")
    // and starts it.
    void AppletController_Start();
    // Deletes every remaining applet.
    void AppletController_End();
    // Empties the scene hooks this controller filled (and its presence hook).
    void AppletController_ClearSceneServices();
    // Fills (1) or empties (0) the presence client's hook to the first automatic-screenshot applet.
    // At the start.
    void AppletController_PublishToPresenceLayer(int32_t publish);
    // A new applet from its template, attached but not started; null when the template yields none.
    SGX_Applet* AppletController_AppletCreate(const MOS_StringTemp& className,
                                              const MOS_StringTemp& instanceName);
    // With an empty class name the instance name is the node name.
    SGX_Applet* AppletController_GetApplet(const MOS_StringTemp& className,
                                           const MOS_StringTemp& instanceName);
    SGX_Tarvo* AppletController_GetTarvoApplet();
    // The applet whose scene is the scene when it is a private chat; null otherwise.
    SGX_PresenceChat* AppletController_FindAppletOfScene(SGS_Scene* scene);
    // Nothing for null, a garbage node or an applet whose deletion has begun.
    void AppletController_AppletDelete(SGX_Applet* applet);
    // Smallest delete order first; on equal orders the earlier entry.
    void AppletController_DeleteAllApplets();
    void AppletController_SetMinimized(int32_t minimized);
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
    int32_t AppletController_GetNumOfApplets();

    EVS_Event1<SGX_Applet*, SGX_AppletController, EVS_Tag::AppletGetsDeleted> AppletGetsDeleted;
    // Right after AppletGetsDeleted: the deleted applet's scene (null without), for the scene layer.
    EVS_Event1<SGS_Scene*, SGX_AppletController, EVS_Tag::AppletSceneGetsDeleted> AppletSceneGetsDeleted;
    EVS_Event1<int32_t, SGX_AppletController, EVS_Tag::NumOfAppletsChanged> NumOfAppletsChanged;

private:
    DAB_PathReference<DAB_Node> m_Applets;
};

// The key of an applet class: the name without its four-letter prefix, A-Z lowered.
DAB_Text SGX_GetAppletKey(const MOS_StringTemp& className);
