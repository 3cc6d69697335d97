// The scene layer's node in front of the scene renderer, the application window and the viewport
// manager: window events become application events, the render-quality options reach the
// renderer, each scene gets its viewport and render scene, and the render state word says what is
// drawn in this beat (menus, visuals, screenshot mode, throttled rendering). Main thread only.
#pragma once

#include "data/dab_node.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"

#include <cstdint>

class REN_Scene;
class SGS_Scene;
class VIS_Viewport;

namespace EVS_Tag
{
struct DisplayResolutionChanged;
struct RenderAcceptanceChanged;
} // namespace EVS_Tag

class SGS_Renderer : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_Renderer)

public:
    enum : uint32_t
    {
        STATE_SCREENSHOT = 0x1,
        STATE_RESUMED = 0x2,
        STATE_RENDER_DUE = 0x4,
        STATE_VISUALS = 0x8,
        STATE_MENUS = 0x10,
    };

    SGS_Renderer();
    ~SGS_Renderer() override;

    // Once, by the application controller: menus and visuals on, the handlers connected to the
    // sources that exist, the scene renderer's quality from the option "renderquality".
    void Renderer_Start();
    void Renderer_SetRenderAcceptance(int32_t menus, int32_t visuals);
    // Called every beat by the scene controller; raises the render quality for screenshots on
    // machines with more than 1.5 GiB and outside arc mode.
    void Renderer_SetScreenShotMode(int32_t on, int32_t arcMode);
    // The throttling step at the start of each rendered beat.
    void Renderer_BeginRenderBeat();
    int32_t Renderer_IsSceneSkipped(SGS_Scene* scene) const;
    void Renderer_PresentAndBeginFrame(int32_t screenshot);
    void Renderer_FinishFrame();
    // A new render scene; the caller holds it.
    REN_Scene* Renderer_RenderSceneCreate();
    // Draws the scene's viewport with its camera and lights through the scene renderer.
    void Renderer_RenderScene(SGS_Scene* scene);
    // The scene's new viewport; a second one for the same scene is a consistency failure.
    VIS_Viewport* Renderer_ViewportCreate(SGS_Scene* scene);
    // 1 when the scene's viewport was deleted.
    int32_t Renderer_ViewportDelete(SGS_Scene* scene);

    uint32_t Renderer_GetState() const { return m_State; }
    float Renderer_GetSuspendInterval() const { return m_SuspendInterval; }

    EVS_Event2<PIG_Point, PIG_Point, SGS_Renderer, EVS_Tag::DisplayResolutionChanged>
        DisplayResolutionChanged;
    EVS_Event0<SGS_Renderer, EVS_Tag::RenderAcceptanceChanged> RenderAcceptanceChanged;

    void OnDisplayModifiedImplementation(const EVS_RecordT<PIG_Point, PIG_Point, int>& record);
    void OnActivatedImplementation(const EVS_RecordT<>& record);
    void OnDeactivatedImplementation(const EVS_RecordT<>& record);
    void OnMinimizedImplementation(const EVS_RecordT<>& record);
    void OnRestoredImplementation(const EVS_RecordT<>& record);
    void OnClosedImplementation(const EVS_RecordT<>& record);
    void OnRestoreInfoChangedImplementation(const EVS_RecordT<MOS_StringT<24, 1>*>& record);
    void OnToggleFullscreenImplementation(const EVS_RecordT<>& record);
    void OnSetRenderQualityImplementation(const EVS_RecordT<int32_t>& record);
    void OnSetShadowQualityImplementation(const EVS_RecordT<int32_t>& record);
    // An interval that is not finite and above 0 is refused (logged) and changes nothing.
    void OnRenderSuspendImplementation(const EVS_RecordT<float>& record);
    void OnRenderResumeImplementation(const EVS_RecordT<>& record);

private:
    EVS_HandlerTemplate<SGS_Renderer> m_Handlers[12];
    uint32_t m_State = STATE_RESUMED;
    float m_SuspendInterval = 1.0f;
    float m_FirstSuspendedTime = -1.0f;
    int32_t m_SavedRenderQuality = 6;
};

// The integer option of the options node (0 when missing or not an integer).
int32_t SGS_GetIntegerOption(const char16_t* name);
