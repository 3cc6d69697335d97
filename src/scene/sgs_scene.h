// One scene of an applet: its viewport (made through the renderer glue), its render scene and sky
// box, its camera, its light set with the default lights, its placement on the canvas and its
// render entry. Members, input and the step come with their own classes. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_transformation.h"
#include "scene/sgs_renderer.h"
#include "window/vis_viewport.h"

#include <cstdint>

class REN_Scene;
class SGS_Renderer;
class SGS_Scene;

namespace EVS_Tag
{
struct SceneVisibilityChanged;
struct SceneHidden;
struct SceneShown;
struct SceneMinimized;
struct SceneMaximized;
} // namespace EVS_Tag

// What a scene asks of the applet that owns it; the applet layer fills it.
class SGS_SceneOwner
{
public:
    virtual ~SGS_SceneOwner() = default;
    // The owner's node (its name names the scene).
    virtual DAB_Node* SceneOwner_GetNode() = 0;
    // The applet type: 0 root applet ... 14 plain applet.
    virtual int32_t SceneOwner_GetAppletType() const = 0;
};

// The scene's answers to its viewport: no point hits a member yet, its render scene, its time.
class SGS_SceneCallBack : public VIS_Viewport::CallBack
{
    RTTI_DECLARE_CLASS(SGS_SceneCallBack)

public:
    explicit SGS_SceneCallBack(SGS_Scene* scene) : m_Scene(scene) {}
    RTTI_Node* CallBack_GetRenderScene() override;
    float CallBack_GetTime() override;

private:
    SGS_Scene* m_Scene;
};

class SGS_Scene : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_Scene)

public:
    enum : uint32_t
    {
        FLAG_KEEP_ON_CANVAS = 0x8,
        FLAG_BACKGROUND_FOLLOWS = 0x40,
        FLAG_ACTIVE = 0x1000,
        FLAG_NOT_VISIBLE = 0x2000,
        FLAG_COARSENED = 0x40000,
    };
    static constexpr int32_t kNoOwnerType = 14;

    SGS_Scene();
    ~SGS_Scene() override;

    // Start with the owning applet (the scene controller calls it right after creation).
    void Scene_Begin(SGS_SceneOwner* owner);
    // Stores the screen position and lets go of the parent, the viewport and its events.
    void Scene_End();

    int32_t Scene_GetAppletType() const;
    DAB_Node* Scene_GetOwnerApplet() const { return m_OwnerNode.Get(); }
    // The viewport, made through the application's renderer glue on first use; null without one.
    VIS_Viewport* Scene_GetViewport();
    // The render scene, made through the renderer glue on first use; null without one.
    REN_Scene* Scene_GetRenderScene();
    SGS_Renderer* Scene_GetRenderer() const { return m_Renderer.Get(); }
    // Loads the six faces named after the file into the render scene's sky box; 1 when loaded.
    int32_t Scene_SetSkyBox(const MOS_FileName& file);

    // The camera: the world-to-screen transformation of a view at the eye with a heading (0 looks
    // along +y), and the relative canvas point that the view is centred on.
    void Scene_SetCameraView(const MAT_Vector3& eye, float heading);
    DOB_Transformation* Scene_GetCameraTransformation() { return &m_Camera; }
    const MAT_Vector2& Scene_GetCameraAnchor() const { return m_CameraAnchor; }

    // Renders the scene into the current frame; without force an invisible scene is skipped.
    void Scene_Render(int32_t force);
    void Scene_SetActive(int32_t on);
    void Scene_UpdateVisibility();
    // Position in relative canvas coordinates.
    void Scene_SetScreenPosition(const MAT_Vector2& relative);
    const MAT_Vector2& Scene_GetScreenPosition() const { return m_Position; }
    float Scene_GetTime() const { return m_Time; }
    void Scene_SetTime(float seconds) { m_Time = seconds; }

    DOB_Illumination& Scene_GetIllumination() { return m_Lights; }
    uint32_t Scene_GetFlags() const { return m_SceneFlags; }
    uint32_t Scene_GetRenderCount() const { return m_RenderCount; }
    int32_t Scene_GetDrawLimit() const { return m_RenderOrderStep; }

    EVS_Event1<int32_t, SGS_Scene, EVS_Tag::SceneVisibilityChanged> SceneVisibilityChanged;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneHidden> SceneHidden;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneShown> SceneShown;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneMinimized> SceneMinimized;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneMaximized> SceneMaximized;
    EVS_Event0<SGS_Scene, EVS_Tag::ReceivedClose> ReceivedClose;

    void OnViewportReceivedCloseImplementation(const EVS_RecordT<>& record);
    void OnViewportMinimizedImplementation(const EVS_RecordT<>& record);
    void OnViewportMaximizedImplementation(const EVS_RecordT<>& record);
    void OnViewportShownImplementation(const EVS_RecordT<>& record);
    void OnViewportHiddenImplementation(const EVS_RecordT<>& record);

private:
    EVS_HandlerTemplate<SGS_Scene> m_ViewportHandlers[5];
    uint32_t m_SceneFlags = 0;
    RTTI_Reference<DAB_Node> m_OwnerNode;
    SGS_SceneOwner* m_Owner = nullptr; // used only while m_OwnerNode holds its node
    float m_Time = 0.0f;
    RTTI_Reference<VIS_Viewport> m_Viewport;
    RTTI_Reference<SGS_Renderer> m_Renderer;
    RTTI_Reference<REN_Scene> m_RenderScene;
    SGS_SceneCallBack m_CallBack{this};
    DAB_PathReference<DAB_Node> m_Members;
    MAT_Vector2 m_Position{0.0f, 0.0f};
    uint32_t m_RenderCount = 0;
    DOB_Illumination m_Lights{1, 1, 2147483647};
    int32_t m_RenderOrderStep = 2147483647;
    DOB_Transformation m_Camera;
    MAT_Vector2 m_CameraAnchor{0.5f, 0.5f};
};
