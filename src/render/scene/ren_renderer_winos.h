// The renderer the application creates: it makes the window (through the window host) and the
// render device on it, loads the default lighting textures, keeps the frame and shadow buffers
// that the qualities ask for, and runs the frame cycle on the device. Main thread only.
#pragma once

#include "render/scene/ren_renderer.h"

#include <string>

class REN_Renderer_WinOS : public REN_Renderer
{
    RTTI_DECLARE_CLASS(REN_Renderer_WinOS)

public:
    enum BUFFER_KIND : int32_t
    {
        BUFFER_FRAME = 0,
        BUFFER_SHADOW = 1,
    };

    REN_Renderer_WinOS();
    ~REN_Renderer_WinOS() override;

    // The failure text for a locale code ("de_DE" ...): German, Portuguese, Spanish, Turkish or English.
    static std::u16string Renderer_GetFailureText(std::u16string_view localeCode);

    int32_t Renderer_Initialize() override;
    void Renderer_PresentAndBeginFrame(int32_t hidden) override;
    void Renderer_PresentPendingFrame() override;
    void Renderer_BeginFrame(const uint8_t* colour, int32_t clearDepth) override;
    void Renderer_FinishFrame() override;
    void Renderer_SetRenderQuality(RENDER_QUALITY quality) override;
    void Renderer_SetShadowQuality(RENDER_QUALITY quality) override;
    // The shadow pass first when the device has a shadow buffer and the light set asks for shadows.
    void Renderer_RenderScene() override;
    // The device's adapter description and its API text; empty without a device.
    std::string Renderer_GetGpuDescription() override;
    std::string Renderer_GetRendererDescription() override;

    int32_t Renderer_CreateWindowAndDevice();
    void Renderer_ReleaseWindowAndDevice();
    int32_t Renderer_CreateOrResizeDevice(int32_t create, int32_t displayMode);
    void Render_CreateFrameBuffer();
    void Render_CreateShadowBuffer();
    void Renderer_BeginNextFrame();
    // 1 to 5 of the frame buffer's (render) or shadow buffer's quality; 0 for any other value.
    int32_t Renderer_GetBufferLevel(BUFFER_KIND kind) const;

    int32_t m_PresentPending = 0;

protected:
    // Shows the last finished frame on the device; 1 when it was handed to the window.
    virtual int32_t Renderer_PresentDevice();
    void OnPaintEventImplementation(const EVS_RecordT<>& record);

private:
    // The clear choice of the frame flags when no hidden or clear-once frame overrides it.
    const uint8_t* Renderer_ChooseClears(int32_t& clearDepth) const;

    EVS_HandlerTemplate<REN_Renderer_WinOS> m_PaintHandler;
};
