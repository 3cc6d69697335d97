// The base of every applet: a node of the applet controller's "applets" list that owns one scene.
// Cameras, input, loading progress and the per-class behaviour come with their own classes.
// Main thread only.
#pragma once

#include "base/geo_box.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_animation_interface.h"

#include <cstdint>

class SGS_Visual;
class SGX_AppletController;

namespace EVS_Tag
{
struct AppletLoading;
} // namespace EVS_Tag

class SGX_Applet : public DAB_Node, public SGS_SceneOwner, public SGI_AnimationSource
{
    RTTI_DECLARE_CLASS(SGX_Applet)

public:
    enum : uint32_t
    {
        FLAG_BEING_DELETED = 0x1,
    };
    static constexpr int32_t kTypePlain = 14;

    // What the loading progress is shown for; passed through to the receivers of AppletLoading.
    enum APPLET_LOADING_USAGE : int32_t
    {
        ALU_NONE = 0,
        ALU_DEFAULT = 1,
    };

    SGX_Applet();
    ~SGX_Applet() override;

    // Creates the applet's scene through the scene controller (placed at the pixel position when
    // one is given).
    virtual void Applet_Start(const PIG_Point* screenPosition);
    virtual void Applet_Stop();
    virtual int32_t Applet_GetType() const { return kTypePlain; }
    // Smaller orders are deleted first.
    virtual int32_t Applet_GetDeleteOrder() const { return 0; }
    // 1 when the applet's avatar takes part (chat applets); 0 here.
    virtual int32_t Applet_IsAvatarActive() { return 0; }
    // The avatar the applet's animation interface works on; null here.
    virtual SGS_Visual* Applet_GetAvatar() { return nullptr; }
    // The applet's animation interface bound to its own avatar; none here.
    RTTI_Node* Applet_GetAnimationInterface() override { return nullptr; }
    // Another applet became the active one: hides at once.
    virtual void Applet_Deactivate();
    // The look of one visual of the scene; clears its dimmed look here.
    virtual void Applet_UpdateVisual(SGS_Visual* visual);
    // Nothing here; chat applets delete themselves.
    virtual void Applet_Close() {}
    // The box the scene's shadow and camera fit; the scene's visuals' box here.
    virtual void Applet_GetSceneBounds(GEO_Box& out);
    void Applet_Minimize();
    void Applet_Maximize();
    // The viewport shows or hides over the seconds (a negative time: at once).
    void Applet_Show(float seconds);
    void Applet_Hide(float seconds);
    // 1 without scene or when the viewport is hidden.
    int32_t Applet_IsHidden();
    // Applet_UpdateVisual for every visual of the scene, in list order.
    void Applet_UpdateVisuals();
    // Makes sure the camera of the index (0 "cam-main", 1 "cam-arc") exists; camera 0 becomes the
    // scene's camera. The switches are kept for the camera navigation.
    SGS_Camera* Applet_CreateCameraNavigation(int32_t index, int32_t switch1, int32_t switch2,
                                              int32_t switch3, int32_t switch4);
    // Raises AppletLoading when the progress moved.
    void Applet_SetLoadingProgress(float progress);

    SGS_Scene* Applet_GetScene() const { return m_Scene.Get(); }
    // The applet controller whose list holds the applet; null when it is in none.
    SGX_AppletController* Applet_GetController() const;
    int32_t Applet_IsBeingDeleted() const { return (m_AppletFlags & FLAG_BEING_DELETED) ? 1 : 0; }
    void Applet_SetBeingDeleted() { m_AppletFlags |= FLAG_BEING_DELETED; }

    DAB_Node* SceneOwner_GetNode() override { return this; }
    int32_t SceneOwner_GetAppletType() const override { return Applet_GetType(); }

    // Previous progress, progress, usage.
    EVS_Event3<float, float, APPLET_LOADING_USAGE, SGX_Applet, EVS_Tag::AppletLoading> AppletLoading;

protected:
    uint32_t m_AppletFlags = 0;
    RTTI_Reference<SGS_Scene> m_Scene;
    float m_LoadingProgress = 0.0f;
    APPLET_LOADING_USAGE m_LoadingUsage = ALU_DEFAULT;
    int32_t m_CameraSwitches[2][4] = {};
};
