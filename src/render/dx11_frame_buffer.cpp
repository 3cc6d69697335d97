#include "render/dx11_frame_buffer.h"

#include "render/dre_bitmap.h"
#include "render/dre_mip_map_chain.h"
#include "render/dre_resource_manager.h"
#include "render/dx11_device.h"
#include "render/dx11_texture.h"
#include "render/material/dob_transformation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace port::gpu;

RTTI_DEFINE_CLASS(DX11_FrameBuffer, "DX11_FrameBuffer", DRE_FrameBuffer)

namespace
{
const char* const kFrameBufferCreate = "DX11_FrameBuffer::FrameBuffer_Create";
constexpr uint32_t kFrameBufferColourFlags = 0x20081; // render target, clamped, opaque
constexpr uint32_t kFrameBufferResolveFlags = 0x81;   // clamped, opaque

// The named texture of the manager with content of the render size; 0 and the failure text when
// any step fails.
DX11_Texture* FrameBufferTexture(DRE_ResourceManager* manager, const char* name, const char* content,
                                 PIG_Point size, uint32_t samples, uint32_t flags, const char** failure,
                                 const char* allocateFailure, const char* contentFailure)
{
    DRE_Texture* texture =
        manager ? manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(name), 2) : nullptr;
    if (!texture || !RTTI_IsKindOf(texture, DX11_Texture::GetStaticClass()))
    {
        *failure = allocateFailure;
        return nullptr;
    }
    auto* colour = static_cast<DX11_Texture*>(texture);
    // The texture is shared by name: whatever an earlier frame buffer made of it goes.
    colour->Resource_ReleaseDeviceObjects();
    colour->m_SampleCount = int32_t(samples);
    const uint32_t wishes = flags;
    if (colour->Texture_CreateRenderTarget(MOS_StringT<24, 1>(content), size, DRE_MipMapChain::TF_BGRA8,
                                           &wishes) != 0)
    {
        *failure = contentFailure;
        return nullptr;
    }
    return colour;
}

// Holds a bitmap of the manager (null without one) and shows the texture in it; false and the
// failure text when a step fails.
bool FrameBufferBitmap(DRE_ResourceManager* manager, DX11_Texture* texture, PIG_Point size,
                       RTTI_Reference<DRE_Bitmap>& held, const char** failure, const char* bitmapFailure,
                       const char* textureFailure)
{
    DRE_Bitmap* bitmap = manager->ResourceManager_GetBitmap(MOS_StringT<24, 1>(""), 2);
    held = bitmap && RTTI_IsKindOf(bitmap, DRE_Bitmap::GetStaticClass()) ? bitmap : nullptr;
    *failure = !held ? bitmapFailure : !held->Bitmap_SetTexture(texture, size) ? textureFailure : nullptr;
    return !*failure;
}
} // namespace

DX11_FrameBuffer::DX11_FrameBuffer(const MOS_StringT<24, 1>& name) : DRE_FrameBuffer(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DX11_FrameBuffer::~DX11_FrameBuffer()
{
    ReleaseTargets();
    m_SavedRenderTarget.reset();
    m_SavedDepthStencil.reset();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DX11_FrameBuffer::Warn(const char* method, const std::string& text)
{
    GetClass()->Class_Warn(method, text.c_str());
}

DRE_Bitmap* DX11_FrameBuffer::FrameBuffer_GetRenderBitmap() const
{
    return m_RenderBitmap.Get();
}

DRE_Bitmap* DX11_FrameBuffer::FrameBuffer_GetResolveBitmap() const
{
    return m_ResolveBitmap.Get();
}

DX11_Texture* DX11_FrameBuffer::ColourTexture() const
{
    DRE_Texture* texture = m_RenderBitmap ? m_RenderBitmap->Bitmap_GetTileTexture(0, 0, 0) : nullptr;
    return texture && RTTI_IsKindOf(texture, DX11_Texture::GetStaticClass())
               ? static_cast<DX11_Texture*>(texture)
               : nullptr;
}

void DX11_FrameBuffer::ReleaseTargets()
{
    // A texture made again may take the old one's address: it holds no finished picture.
    m_FinishedPicture = nullptr;
    m_RenderTargetView.reset();
    m_DepthStencilView.reset();
    m_DepthStencil.reset();
}

int32_t DX11_FrameBuffer::Resource_ReleaseDeviceObjects()
{
    ReleaseTargets();
    m_SavedRenderTarget.reset();
    m_SavedDepthStencil.reset();
    return DRE_FrameBuffer::Resource_ReleaseDeviceObjects();
}

int32_t DX11_FrameBuffer::Resource_Prepare()
{
    if (m_RenderBitmap && m_DepthStencil && m_DepthStencilView && m_RenderTargetView) return 1;
    return FrameBuffer_Create(m_Size, m_Quality);
}

PIG_Point DX11_FrameBuffer::FrameBuffer_ComputeRenderSize(PIG_Point size, int32_t quality)
{
    static const float kFactors[6] = {0.0f, 0.33f, 0.66f, 1.0f, 1.5f, 2.0f};
    const float factor = quality >= 1 && quality <= 5 ? kFactors[quality] : 0.0f;
    int32_t w = int32_t(float(size.x) * factor), h = int32_t(float(size.y) * factor);
    if (w > kMaxSide || h > kMaxSide)
    {
        // The larger side becomes 4096, the aspect stays.
        const float scale = 1.0f / (float(std::max(w, h)) * 0x1p-12f);
        w = int32_t(float(w) * scale);
        h = int32_t(float(h) * scale);
    }
    return {w, h};
}

int32_t DX11_FrameBuffer::FrameBuffer_Create(PIG_Point size, int32_t quality)
{
    if (!DRE_Resource::Resource_Prepare()) return 0;
    ReleaseTargets();
    DRE_FrameBuffer::FrameBuffer_Create(size, quality);
    m_RenderSize = FrameBuffer_ComputeRenderSize(size, quality);
    if (m_RenderSize == PIG_Point{0, 0})
    {
        Warn(kFrameBufferCreate, "quality not set or zero!");
        return 0;
    }
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    Device* device = owner ? owner->GetDeviceD3D() : nullptr;
    if (!device) return 0;
    m_SampleCount = 1;
    uint32_t support = 0;
    if (quality == 5 && !Failed(device->CheckFormatSupport(Format::B8G8R8A8_UNORM, &support)) &&
        (support & FormatSupport::MultisampleResolve))
        for (uint32_t i = 1; i <= 32; ++i)
        {
            uint32_t levels = 0;
            if (!Failed(device->CheckMultisampleQualityLevels(Format::B8G8R8A8_UNORM, i, &levels)) &&
                levels > 0)
                m_SampleCount = i;
        }

    DRE_ResourceManager* manager = Resource_GetResourceManager();
    if (!manager) manager = owner->Device_GetResourceManager();
    const char* failure = nullptr;
    DX11_Texture* colour = FrameBufferTexture(
        manager, "fb-tex-0", "framebuffertexture", m_RenderSize, m_SampleCount, kFrameBufferColourFlags,
        &failure, "could not allocate texture", "could not create texture from parameters");
    if (!colour)
    {
        Warn(kFrameBufferCreate, failure);
        return 0;
    }
    if (!FrameBufferBitmap(manager, colour, m_RenderSize, m_RenderBitmap, &failure,
                           "could not create render bitmap!", "could not create bitmap from given texture"))
    {
        Warn(kFrameBufferCreate, failure);
        return 0;
    }
    m_ResolveBitmap = nullptr;
    if (m_SampleCount > 1)
    {
        DX11_Texture* resolve = FrameBufferTexture(
            manager, "fb-tex-1", "framebuffertexture-ms", m_RenderSize, 1, kFrameBufferResolveFlags, &failure,
            "could not allocate multisample texture", "could not create multisample texture from parameters");
        if (!resolve)
        {
            Warn(kFrameBufferCreate, failure);
            return 0;
        }
        if (!FrameBufferBitmap(manager, resolve, m_RenderSize, m_ResolveBitmap, &failure,
                               "could not create multisample render bitmap!",
                               "could not create multisample bitmap from given texture"))
        {
            Warn(kFrameBufferCreate, failure);
            return 0;
        }
    }

    Texture2DDesc depth;
    depth.width = uint32_t(m_RenderSize.x);
    depth.height = uint32_t(m_RenderSize.y);
    depth.mipLevels = 1;
    depth.arraySize = 1;
    depth.format = Format::D24_UNORM_S8_UINT;
    depth.sampleDesc = {m_SampleCount, 0};
    depth.usage = Usage::Default;
    depth.bindFlags = Bind::DepthStencil;
    if (Failed(device->CreateTexture2D(depth, m_DepthStencil.put())))
    {
        Warn(kFrameBufferCreate, "could not create depth-stencil texture");
        return 0;
    }
    const ViewDimension dimension = m_SampleCount < 2 ? ViewDimension::Texture2D : ViewDimension::Texture2DMS;
    DepthStencilViewDesc depthView;
    depthView.format = Format::D24_UNORM_S8_UINT;
    depthView.viewDimension = dimension;
    if (Failed(device->CreateDepthStencilView(m_DepthStencil.get(), &depthView, m_DepthStencilView.put())))
    {
        Warn(kFrameBufferCreate, "could not create depth-stencil view");
        return 0;
    }
    colour->Resource_Prepare();
    RenderTargetViewDesc targetView;
    targetView.format = Format::B8G8R8A8_UNORM;
    targetView.viewDimension = dimension;
    const Result r = colour->m_Texture ? device->CreateRenderTargetView(colour->m_Texture.get(), &targetView,
                                                                        m_RenderTargetView.put())
                                       : Result::InvalidArg;
    if (Failed(r))
    {
        Warn(kFrameBufferCreate,
             "could not create framebuffer render target view, error = " + std::to_string(ResultCode(r)));
        return 0;
    }
    return 1;
}

int32_t DX11_FrameBuffer::FrameBuffer_BeginRendering(const uint8_t* colour, int32_t clearDepth)
{
    const char* method = "DX11_FrameBuffer::FrameBuffer_BeginRendering";
    if (!m_RenderBitmap)
    {
        Warn(method, "framebuffer bitmap not set");
        return 0;
    }
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    DeviceContext* context = owner ? owner->GetContextD3D() : nullptr;
    if (!m_RenderTargetView || !m_DepthStencilView || !context)
    {
        Warn(method, "render target / depth stencil view not set");
        return 0;
    }
    // A second begin before the finish keeps the targets saved by the first, so that the finish
    // still returns to them.
    if (!m_SavedRenderTarget && !m_SavedDepthStencil)
    {
        uint32_t count = 1;
        m_SavedViewport = Viewport{0, 0, 0, 0, 0, 0};
        context->RSGetViewports(&count, &m_SavedViewport);
        context->OMGetRenderTargets(1, m_SavedRenderTarget.put(), m_SavedDepthStencil.put());
    }
    const Viewport viewport{0.0f, 0.0f, float(m_RenderSize.x), float(m_RenderSize.y), 0.0f, 1.0f};
    context->RSSetViewports(1, &viewport);
    RenderTargetView* targets[] = {m_RenderTargetView.get()};
    context->OMSetRenderTargets(1, targets, m_DepthStencilView.get());
    if (colour)
    {
        const float rgba[4] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f,
                               colour[3] / 255.0f};
        context->ClearRenderTargetView(m_RenderTargetView.get(), rgba);
    }
    if (clearDepth) context->ClearDepthStencilView(m_DepthStencilView.get(), ClearFlags::Depth, 1.0f, 0);
    return 1;
}

int32_t DX11_FrameBuffer::FrameBuffer_FinishRendering(const uint8_t* colour, int32_t clearDepth)
{
    const char* method = "DX11_FrameBuffer::FrameBuffer_FinishRendering";
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    DeviceContext* context = owner ? owner->GetContextD3D() : nullptr;
    if (!m_SavedRenderTarget || !m_SavedDepthStencil || !context)
    {
        Warn(method, "original framebuffer views not set!");
        return 0;
    }
    RenderTargetView* targets[] = {m_SavedRenderTarget.get()};
    context->OMSetRenderTargets(1, targets, m_SavedDepthStencil.get());
    context->RSSetViewports(1, &m_SavedViewport);
    m_SavedRenderTarget.reset();
    m_SavedDepthStencil.reset();
    if (!m_RenderBitmap)
    {
        Warn(method, "render bitmap not set");
        return 0;
    }
    // The colour clear is what shows where the picture is transparent. The depth is not cleared:
    // the picture is drawn without a depth test and is the last draw into the back buffer, and a
    // frame drawn into the back buffer itself clears it first.
    (void)clearDepth;
    owner->ClearBuffers(colour, 0);
    DOB_Transformation transformation;
    transformation.Transformation_Reset();
    DX11_Texture* texture = ColourTexture();
    if (texture) texture->Resource_Prepare();
    Texture2DDesc desc;
    if (texture && texture->m_Texture) texture->m_Texture->GetDesc(&desc);
    const MAT_Vector4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    const MAT_Vector3 grey = {0.5f, 0.5f, 0.5f};
    if (desc.sampleDesc.count > 1 && m_ResolveBitmap)
    {
        DRE_Texture* target = m_ResolveBitmap->Bitmap_GetTileTexture(0, 0, 0);
        auto* resolve = target && RTTI_IsKindOf(target, DX11_Texture::GetStaticClass())
                            ? static_cast<DX11_Texture*>(target)
                            : nullptr;
        if (resolve) resolve->Resource_Prepare();
        if (resolve && resolve->m_Texture)
            context->ResolveSubresource(resolve->m_Texture.get(), 0, texture->m_Texture.get(), 0,
                                        desc.format);
        if (!m_ResolveBitmap->Bitmap_Draw(&transformation, 2.0f, 2.0f, 1, white, 0, 1.0f, grey))
        {
            Warn(method, "resolved bitmap rendering failed!");
            return 0;
        }
        return 1;
    }
    if (!m_RenderBitmap->Bitmap_Draw(&transformation, 2.0f, 2.0f, 1, white, 0, 1.0f, grey))
    {
        Warn(method, "native bitmap rendering failed!");
        return 0;
    }
    m_FinishedPicture = texture ? texture->m_Texture.get() : nullptr;
    return 1;
}

int32_t DX11_FrameBuffer::FrameBuffer_CanDrawRect() const
{
    const DX11_Texture* texture = ColourTexture();
    return m_SampleCount == 1 && texture && texture->m_Texture &&
                   texture->m_Texture.get() == m_FinishedPicture && m_RenderTargetView
               ? 1
               : 0;
}

int32_t DX11_FrameBuffer::FrameBuffer_SetDrawRect(const port::gpu::Rect& screenRect, PIG_Point screen)
{
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    DeviceContext* context = owner ? owner->GetContextD3D() : nullptr;
    DX11_Texture* texture = ColourTexture();
    if (!context || !texture || !texture->m_Texture || screen.x <= 0 || screen.y <= 0) return 0;
    const float sx = float(m_RenderSize.x) / float(screen.x), sy = float(m_RenderSize.y) / float(screen.y);
    const port::gpu::Rect rect{
        int32_t(std::floor(float(screenRect.left) * sx)), int32_t(std::floor(float(screenRect.top) * sy)),
        int32_t(std::ceil(float(screenRect.right) * sx)), int32_t(std::ceil(float(screenRect.bottom) * sy))};
    return context->SetDrawRect(texture->m_Texture.get(), rect) ? 1 : 0;
}

int32_t DX11_FrameBuffer::FrameBuffer_ReadRect(PIG_Point first, PIG_Point last, PIG_Bitmap32* bitmap)
{
    if (!bitmap || !m_RenderBitmap) return 0;
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    DX11_Texture* texture = ColourTexture();
    if (!owner || !texture) return 0;
    texture->Resource_Prepare();
    if (!texture->m_Texture) return 0;
    Texture2DDesc desc;
    texture->m_Texture->GetDesc(&desc);
    const int32_t W = int32_t(desc.width), H = int32_t(desc.height);
    int32_t x0 = 0, y0 = 0, x1 = W - 1, y1 = H - 1;
    if (first != PIG_Point{0, 0} || last != PIG_Point{0, 0})
    {
        if (m_Size.x <= 0 || m_Size.y <= 0) return 0;
        const float sx = float(m_RenderSize.x) / float(m_Size.x),
                    sy = float(m_RenderSize.y) / float(m_Size.y);
        x0 = int32_t(float(first.x) * sx);
        y0 = int32_t(float(first.y) * sy);
        x1 = int32_t(float(last.x) * sx);
        y1 = int32_t(float(last.y) * sy);
        if (x0 >= x1 || y0 >= y1) return 0;
        x0 = std::clamp(x0, 0, W - 1);
        x1 = std::clamp(x1, 0, W - 1);
        y0 = std::clamp(y0, 0, H - 1);
        y1 = std::clamp(y1, 0, H - 1);
    }
    const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (x0 < 0 || x0 >= W || y0 < 0 || y0 >= H || w < 1 || w > W || h < 1 || h > H) return 0;

    return owner->Device_ReadTextureRows(texture->m_Texture.get(), x0, y1, w, h, 0, bitmap);
}
