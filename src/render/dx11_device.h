// The render device on the GPU port: device, immediate context and swap chain on the main window,
// the multisample choice, clears, present with occlusion tracking, resize, read-back, and the
// frame and shadow buffers the renderer draws into. Main thread only.
#pragma once

#include "port/gpu/gpu_device.h"
#include "render/dre_device.h"

#include <string>

class DX11_FrameBuffer;
class DX11_SamplerState;
class DX11_ShadowBuffer;

class DX11_Device : public DRE_Device
{
    RTTI_DECLARE_CLASS(DX11_Device)

public:
    // Only one may exist at a time (a second is a consistency failure).
    DX11_Device(uint32_t mainMemoryMiB, uint32_t videoMemoryMiB);
    ~DX11_Device() override;

    static DX11_Device* GetStaticDevice();
    // The 15 shared samplers: entry 5a + f is SamplerState_Init(a, f).
    static DX11_SamplerState* GetStaticSamplerStates();

    // The window is an SDL window made for OpenGL. 1 created, 0 failed (logged).
    int32_t CreateDevice(int32_t windowed, port::gpu::WindowHandle& window, int32_t width, int32_t height,
                         int32_t multisample);
    // (Re)makes the swap chain, the back-buffer view and the depth buffer. 1 done, 0 failed.
    int32_t ResizeDevice(int32_t windowed, port::gpu::WindowHandle& window, int32_t width, int32_t height,
                         int32_t multisample);
    void ResetViewportAndRenderTarget();
    // colour: red, green, blue, alpha bytes, or null.
    void ClearBuffers(const uint8_t* colour, int32_t clearDepth);
    // 1 when the frame was handed to the window (not while occluded or lost).
    int32_t Device_Present();
    // 1 when a frame may redraw a rectangle of the last one: no frame buffer, or one whose
    // single-sample picture the last frame drew.
    int32_t Device_CanDrawRect() const;
    // Keeps the frame's draws and clears inside the rectangle of the screen: in the back buffer and
    // in the frame buffer's picture (the part under it); null lifts it. 1 when set.
    int32_t Device_SetDrawRect(const port::gpu::Rect* rect);
    // After a loss: lets go of every object of the lost device (the resources' device objects, the
    // shared states, the swap chain and its buffers), makes a new device with the swap chain and
    // buffers the old one had, and marks the device restored (Device_SetRestored). 1 when usable;
    // 0 while it stays lost (a later call tries again).
    int32_t Device_Restore();
    // A consistency failure before the device exists.
    port::gpu::Device* GetDeviceD3D();
    port::gpu::DeviceContext* GetContextD3D() const { return m_Context.get(); }
    port::gpu::Texture2D* GetBackBufferD3D() const { return m_BackBuffer.get(); }
    port::gpu::SwapChain* GetSwapChainD3D() const { return m_SwapChain.get(); }
    uint32_t Device_GetSampleCount() const { return m_SampleCount; }
    // The display adapter's description as read at creation; empty before.
    const std::string& Device_GetAdapterDescription() const { return m_AdapterDescription; }
    // "Direct3D 11 (" + the obtained feature level + ")"; empty before creation.
    const std::string& Device_GetApiText() const { return m_ApiText; }

    int32_t Device_IsType(int32_t type) const override;
    DRE_ResourceManager* Device_CreateResourceManager() override;
    void Device_SetFrameBuffer(DRE_FrameBuffer* frameBuffer) override;
    DRE_FrameBuffer* Device_GetFrameBuffer() override;
    int32_t Device_ReadRectangle(PIG_Point first, PIG_Point last, PIG_Bitmap32* bitmap) override;
    // Reads w x h pixels of the texture (resolving a multisampled one) from column x0, the bitmap's
    // first row being texture row y1 and the rest going up; swapRedBlue turns RGBA into the
    // bitmap's BGRA. 1 when the bitmap holds them.
    int32_t Device_ReadTextureRows(port::gpu::Texture2D* texture, int32_t x0, int32_t y1, int32_t w, int32_t h,
                                   int32_t swapRedBlue, PIG_Bitmap32* bitmap);
    void Device_SetShadowBuffer(DRE_FrameBuffer* shadowBuffer) override;
    DRE_FrameBuffer* Device_GetShadowBuffer() override;
    int32_t Device_IsOccluded() const override { return int32_t(m_Occluded); }
    void Device_BeginPass(int32_t kind) override;
    void Device_FinishPass(int32_t kind) override;

private:
    static int CheckSingleInstance();
    int32_t MakeSwapChain();
    // Makes the device and its immediate context in place of the old ones; logs a failure under the
    // method (none: silently).
    int32_t MakeDevice(const char* method, port::gpu::FeatureLevel& level);

    port::gpu::Ref<port::gpu::Device> m_Device;
    port::gpu::Ref<port::gpu::SwapChain> m_SwapChain;
    port::gpu::Ref<port::gpu::DeviceContext> m_Context;
    port::gpu::Ref<port::gpu::Texture2D> m_BackBuffer;
    port::gpu::Ref<port::gpu::RenderTargetView> m_BackBufferView;
    port::gpu::Ref<port::gpu::Texture2D> m_DepthStencil;
    port::gpu::Ref<port::gpu::DepthStencilView> m_DepthStencilView;
    port::gpu::SwapChainDesc m_SwapChainDesc;
    uint32_t m_SampleCount = 1;
    uint32_t m_Occluded = 0;
    uint32_t m_RestoreFailureLogged = 0;
    std::string m_AdapterDescription;
    std::string m_ApiText;
    RTTI_Reference<DX11_FrameBuffer> m_FrameBuffer;
    RTTI_Reference<DX11_ShadowBuffer> m_ShadowBuffer;
};
