// The frame buffer on the GPU device: a colour target (multisampled at the highest quality, with a
// single-sample texture to resolve into) and a depth-stencil target at the render size; rendering
// is redirected into it between begin and finish, and finish draws the picture over the whole
// back buffer. Main thread only.
#pragma once

#include "port/gpu/gpu_device.h"
#include "render/dre_frame_buffer.h"

#include <string>

class DRE_Bitmap;
class DX11_Texture;

class DX11_FrameBuffer : public DRE_FrameBuffer
{
    RTTI_DECLARE_CLASS(DX11_FrameBuffer)

public:
    // The side no render size exceeds.
    static constexpr int32_t kMaxSide = 4096;

    explicit DX11_FrameBuffer(const MOS_StringT<24, 1>& name);
    ~DX11_FrameBuffer() override;

    // 1 when the bitmap and the three device objects exist, else creates them again.
    int32_t Resource_Prepare() override;
    int32_t Resource_ReleaseDeviceObjects() override;
    // Quality 1 to 5 scales the size by 0.33, 0.66, 1, 1.5 and 2 (5 also multisamples); any other
    // value fails. 1 when everything was made (failures are logged).
    int32_t FrameBuffer_Create(PIG_Point size, int32_t quality) override;
    // Corners in the logical size (both (0, 0): the whole image); the bitmap's first row is the
    // rectangle's bottom row, pixels as stored (blue, green, red, alpha).
    int32_t FrameBuffer_ReadRect(PIG_Point first, PIG_Point last, PIG_Bitmap32* bitmap) override;

    // Binds the frame buffer's targets (after saving the bound ones) and clears them: the colour
    // (red, green, blue, alpha bytes) when given, the depth when clearDepth is set.
    virtual int32_t FrameBuffer_BeginRendering(const uint8_t* colour, int32_t clearDepth);
    // Binds the saved targets again, clears the back buffer's colour when given and draws the
    // picture over it; the back buffer's depth is left as it is (clearDepth is not used).
    virtual int32_t FrameBuffer_FinishRendering(const uint8_t* colour, int32_t clearDepth);
    virtual PIG_Point FrameBuffer_GetRenderSize() const { return m_RenderSize; }

    // The render size for a size and a quality ((0, 0) for a quality outside 1..5).
    static PIG_Point FrameBuffer_ComputeRenderSize(PIG_Point size, int32_t quality);
    DRE_Bitmap* FrameBuffer_GetRenderBitmap() const;
    DRE_Bitmap* FrameBuffer_GetResolveBitmap() const;
    uint32_t FrameBuffer_GetSampleCount() const { return m_SampleCount; }
    // 1 when the next frame may redraw a part of the picture and keep the rest: a single-sample
    // picture that the last finish drew, not made again since.
    int32_t FrameBuffer_CanDrawRect() const;
    // Keeps the picture's draws and clears inside the part under a rectangle of the screen (pixels
    // of a screen of that size), rounded outward. 1 when set.
    int32_t FrameBuffer_SetDrawRect(const port::gpu::Rect& screenRect, PIG_Point screen);

private:
    void ReleaseTargets();
    DX11_Texture* ColourTexture() const;
    void Warn(const char* method, const std::string& text);

    PIG_Point m_RenderSize{0, 0};
    uint32_t m_SampleCount = 1;
    const port::gpu::Texture2D* m_FinishedPicture = nullptr; // compared only
    RTTI_Reference<DRE_Bitmap> m_RenderBitmap;
    RTTI_Reference<DRE_Bitmap> m_ResolveBitmap;
    port::gpu::Ref<port::gpu::Texture2D> m_DepthStencil;
    port::gpu::Ref<port::gpu::DepthStencilView> m_DepthStencilView;
    port::gpu::Ref<port::gpu::RenderTargetView> m_RenderTargetView;
    port::gpu::Viewport m_SavedViewport;
    port::gpu::Ref<port::gpu::RenderTargetView> m_SavedRenderTarget;
    port::gpu::Ref<port::gpu::DepthStencilView> m_SavedDepthStencil;
};
