// The owner of every scene: creates them from the template "scene.template.scene" below its node
// "scenes", and on each heart-beat orders them back to front and renders them into one frame.
// Picking, stepping, cursors, texture coarsening and screenshots come with their own classes.
// Main thread only.
#pragma once

#include "base/con_array.h"
#include "data/dab_node.h"

#include <cstdint>

class SGS_Scene;
class SGS_SceneOwner;

class SGS_SceneController : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_SceneController)

public:
    SGS_SceneController();
    ~SGS_SceneController() override;

    // Once, by the application controller: the node "scenes" and the heart-beat registration.
    void SceneController_Start();
    // 30 beats per second on machines of power class 0 or less, else 60; computed once.
    int32_t SceneController_GetBeatRate();
    // The scene of an applet, named after the applet's node; null when the template yields none.
    SGS_Scene* SceneController_SceneCreate(SGS_SceneOwner* applet);
    // Ends the scene and hands it to the deferred deletion; null is ignored.
    void SceneController_SceneDelete(SGS_Scene* scene);
    SGS_Scene* SceneController_FindScene(const MOS_StringTemp& name);
    // The live scenes in display order: front-most first, or back-most first with reversed.
    void SceneController_GetOrderedScenes(int32_t reversed, CON_Array1D<SGS_Scene*>& out);
    void SceneController_RenderScenes(float beatTime);
    // The scene under the pointer, found by the pointer tracking of each beat; null when none.
    SGS_Scene* SceneController_GetPointerScene() const;
    void SceneController_SetPointerScene(SGS_Scene* scene);

    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

private:
    DAB_PathReference<DAB_Node> m_Scenes;
    int32_t m_BeatRate = 0;
    int32_t m_Registered = 0;
    CON_Array1D<SGS_Scene*> m_Order;
    RTTI_Reference<SGS_Scene> m_PointerScene;
};
