// The scene renderer: the process-wide object that turns scenes into frames. It owns the frame
// flags, the render and shadow qualities, the render flags, the screen-wide pixel projection and
// the four default lighting textures. Device work lives in REN_Renderer_WinOS. Main thread only.
#pragma once

#include "picture/pig_bitmap.h"
#include "render/dre_bitmap.h"
#include "render/dre_texture.h"
#include "render/material/dob_transformation.h"
#include "render/scene/ren_render_area.h"
#include "render/scene/ren_render_queue.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "runtime/rtti_role.h"

#include <cstdint>
#include <string>

class DOB_Screen;
class REN_RenderPass;
class REN_Renderer;
class REN_Scene;

namespace EVS_Tag
{
struct ShadowQualityChanged;
}

// What the renderer needs of the window layer (application window, viewport manager, viewports),
// which sits above it. The window layer installs one at start-up with REN_SetWindowHost.
class REN_WindowHost
{
public:
    virtual ~REN_WindowHost() = default;
    // Creates the viewport manager, then the application window. 1 when both exist.
    virtual int32_t Host_CreateWindow() = 0;
    // Deletes the application window, then the viewport manager, each when it exists.
    virtual void Host_ReleaseWindow() = 0;
    // The application window's native window, or null without one.
    virtual void* Host_GetNativeWindow() = 0;
    // The application window's paint event and its sender, or null.
    virtual EVS_EventT<>* Host_GetPaintEvent(RTTI_Node** sender) = 0;
    // The viewport manager's current display mode.
    virtual int32_t Host_GetDisplayMode() = 0;
    // Lets every viewport adjust to the display.
    virtual void Host_AdjustViewports() = 0;
    // The viewport manager's display-modified event.
    virtual void Host_FireDisplayModified(PIG_Point oldSize, PIG_Point newSize) = 0;
    // 1 when the node is a viewport.
    virtual int32_t Host_IsViewport(RTTI_Node* node) = 0;
    // The render scene that the viewport's call-back answers, or null.
    virtual REN_Scene* Host_GetRenderScene(RTTI_Node* viewport) = 0;
    virtual void Host_SetViewportHidden(RTTI_Node* viewport, int32_t hidden) = 0;
};

REN_WindowHost* REN_GetWindowHost();
// The previous host is returned; the caller keeps ownership.
REN_WindowHost* REN_SetWindowHost(REN_WindowHost* host);

// What the renderer asks of the UI device, which sits above it: the UI renderer gives back
// everything it holds on the render device, and takes the back buffer's size. The UI device is the
// one owner: it installs itself while it exists. Without an owner nothing is asked.
class REN_UiDevice : public RTTI_Role<REN_UiDevice>
{
public:
    virtual ~REN_UiDevice() = default;

    virtual void UiDevice_ReleaseDeviceResources() {}
    virtual void UiDevice_SetScreenSize(PIG_Point size) { (void)size; }
};

class REN_Renderer : public RTTI_Node
{
    RTTI_DECLARE_CLASS(REN_Renderer)

public:
    enum RENDER_QUALITY : int32_t
    {
        RQ_OFF = 0,
        RQ_LOW = 1,
        RQ_MEDIUM = 2,
        RQ_HIGH = 3,
        RQ_ULTRA = 4,
        RQ_5 = 5,
        RQ_6 = 6,
    };
    enum : uint32_t
    {
        FRAME_HIDDEN = 0x1,
        FRAME_RESIZE_PENDING = 0x2,
        FRAME_CLEAR_ONCE = 0x8,
        FRAME_CLEAR_COLOR = 0x10,
        FRAME_CLEAR_DEPTH = 0x20,
        FRAME_ALT_CLEAR_COLOR = 0x40,
        FRAME_ALT_CLEAR_DEPTH = 0x80,
        FRAME_USE_ALT_CLEARS = 0x100,
    };

    REN_Renderer();
    ~REN_Renderer() override;

    // The last renderer built, or null.
    static REN_Renderer* GetStaticRenderer();
    // The quality's name in the web interface: "off" ... "ultra"; any other value "off".
    static const char* Renderer_GetQualityName(int32_t quality);

    virtual int32_t Renderer_Initialize();
    virtual void Renderer_PresentAndBeginFrame(int32_t hidden);
    // A beat that draws nothing still shows the frame finished last, once; nothing else changes.
    virtual void Renderer_PresentPendingFrame() {}
    // colour: red, green, blue, alpha bytes, or null for no colour clear.
    virtual void Renderer_BeginFrame(const uint8_t* colour, int32_t clearDepth);
    virtual void Renderer_FinishFrame();
    // 1 when the next frame may redraw a part of the last one and keep the rest: the last frame
    // was drawn and shown from a buffer that persists, and the frame is drawn straight into it in
    // one pass (no image pass after it, no shadows that a change may cast elsewhere).
    virtual int32_t Renderer_CanDrawArea() const { return 0; }
    // Keeps the frame's draws and clears inside the area (pixels, rows top first); null draws the
    // whole frame again. 1 when the area is kept to (0: the frame is drawn whole).
    virtual int32_t Renderer_SetDrawArea(const REN_RenderArea* area)
    {
        (void)area;
        return 0;
    }
    virtual void Renderer_SetRenderQuality(RENDER_QUALITY quality);
    RENDER_QUALITY Renderer_GetRenderQuality() const { return m_RenderQuality; }
    virtual void Renderer_SetShadowQuality(RENDER_QUALITY quality);
    RENDER_QUALITY Renderer_GetShadowQuality() const { return m_ShadowQuality; }
    DRE_Texture* Renderer_GetDefaultEnvironmentMap() const { return m_DefaultTextures[0].Get(); }
    DRE_Texture* Renderer_GetDefaultIrradianceMap() const { return m_DefaultTextures[1].Get(); }
    DRE_Texture* Renderer_GetDefaultSpecularMap() const { return m_DefaultTextures[2].Get(); }
    DRE_Texture* Renderer_GetDefaultBRDFTable() const { return m_DefaultTextures[3].Get(); }
    virtual void Renderer_RenderSkyBox();
    virtual void Renderer_RenderMenus(int32_t layer);
    virtual void Renderer_RenderScene();
    virtual void Renderer_RenderRenderAreas();
    virtual void Renderer_RenderEmitters();
    virtual void Render_RenderDebug();
    int32_t Renderer_ToggleFlag(int32_t bit);
    void Renderer_SetFlag(int32_t bit, int32_t on);
    int32_t Renderer_GetFlag(int32_t bit) const;
    void Renderer_SetShadingFactor1(float f) { m_ShadingFactors[0] = f; }
    void Renderer_SetShadingFactor2(float f) { m_ShadingFactors[1] = f; }
    void Renderer_SetShadingFactor3(float f) { m_ShadingFactors[2] = f; }
    virtual std::string Renderer_GetGpuDescription() { return {}; }
    virtual std::string Renderer_GetTextureDescription() { return {}; }
    virtual std::string Renderer_GetRendererDescription() { return {}; }

    void Renderer_UpdateScreenSize();
    void Renderer_BeginScene(RTTI_Node* viewport, float originX, float originY, DOB_Transformation* camera,
                             RTTI_Node* lights, int32_t clearDepthFirst, int32_t renderMask);
    void Renderer_RenderFrame();
    void Renderer_EndScene();
    // Fills the menu queue with the scene's visible menus of the layer, in drawing order.
    void Renderer_CollectMenus(int32_t layer);

    // The default lighting textures; 1 when created (results are for tests and logs only).
    int32_t Render_CreateDefaultEnvironmentMap();
    int32_t Render_CreateDefaultIrradianceSpecularPBRMapAndBRDFLUT();

    // The render scene of the viewport being drawn, or null.
    REN_Scene* Renderer_GetRenderScene() const;
    // A colour pass takes the render flags as its options and the three shading factors.
    void Renderer_SetColorPassOptions(REN_RenderPass& pass) const;

    EVS_Event1<RENDER_QUALITY, REN_Renderer, EVS_Tag::ShadowQualityChanged> ShadowQualityChanged;

    // The pixels (rows top first) the frame's draws are kept to while m_DrawAreaKept is 1 (set by
    // Renderer_SetDrawArea); a menu whose box lies outside them is not drawn.
    REN_RenderArea m_DrawArea;
    int32_t m_DrawAreaKept = 0;

    uint32_t m_FrameFlags = 0x38;
    uint32_t m_RenderFlags = 0;
    int32_t m_FrameCount = 0;
    int32_t m_RenderMask = 2147483647;
    PIG_Point m_ScreenSize{0, 0};
    uint8_t m_HiddenClearColor[4] = {0, 0, 0, 0};
    uint8_t m_ClearColor[4] = {206, 234, 255, 0};
    float m_ShadingFactors[3] = {0, 0, 0};

protected:
    void OnScreenSizeChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    // The device's restored event needs nothing of the renderer.
    void OnDeviceRestoredImplementation(const EVS_RecordT<>&) {}
    // 1 when the process's device reports the suspended state.
    static int32_t Renderer_IsDeviceSuspended();

    EVS_HandlerTemplate<REN_Renderer> m_ScreenHandler;
    EVS_HandlerTemplate<REN_Renderer> m_DeviceHandler;
    RTTI_Reference<RTTI_Node> m_Viewport;
    RENDER_QUALITY m_RenderQuality = RQ_OFF;
    RENDER_QUALITY m_ShadowQuality = RQ_OFF;
    RTTI_Reference<DRE_Bitmap> m_RenderAreaBitmap;
    DOB_Transformation m_Transformation;
    REN_RenderQueue m_MenuQueue;
    RTTI_Reference<DRE_Texture> m_DefaultTextures[4];
};
