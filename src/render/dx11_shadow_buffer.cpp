#include "render/dx11_shadow_buffer.h"

#include "render/dx11_device.h"

#include <string>

using namespace port::gpu;

RTTI_DEFINE_CLASS(DX11_ShadowBuffer, "DX11_ShadowBuffer", DRE_FrameBuffer)

namespace
{
void ShadowBufferWarn(const char* method, const std::string& text)
{
    DX11_ShadowBuffer::GetStaticClass()->Class_Warn(method, text.c_str());
}
} // namespace

DX11_ShadowBuffer::DX11_ShadowBuffer(const MOS_StringT<24, 1>& name) : DRE_FrameBuffer(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DX11_ShadowBuffer::~DX11_ShadowBuffer()
{
    ReleaseObjects();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DX11_ShadowBuffer::ReleaseObjects()
{
    m_SavedDepthStencil.reset();
    m_SavedRenderTarget.reset();
    m_ShaderView.reset();
    m_DepthStencilView.reset();
    m_ShadowMap.reset();
}

int32_t DX11_ShadowBuffer::Resource_ReleaseDeviceObjects()
{
    ReleaseObjects();
    return DRE_FrameBuffer::Resource_ReleaseDeviceObjects();
}

int32_t DX11_ShadowBuffer::Resource_Prepare()
{
    if (m_ShadowMap && m_DepthStencilView && m_ShaderView) return 1;
    return ShadowBuffer_Create(m_Quality);
}

int32_t DX11_ShadowBuffer::ShadowBuffer_GetSide(int32_t quality)
{
    switch (quality)
    {
    case 0:
        return 0;
    case 1:
        return 1024;
    case 2:
        return 2048;
    case 3:
        return 4096;
    case 4:
        return 8192;
    default:
        return 2048;
    }
}

int32_t DX11_ShadowBuffer::ShadowBuffer_Create(int32_t quality)
{
    const char* method = "DX11_ShadowBuffer::ShadowBuffer_Create";
    if (!DRE_Resource::Resource_Prepare()) return 0;
    ReleaseObjects();
    const int32_t side = ShadowBuffer_GetSide(quality);
    if (side == 0) return 0;
    DRE_FrameBuffer::FrameBuffer_Create({side, side}, quality);
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    Device* device = owner ? owner->GetDeviceD3D() : nullptr;
    if (!device) return 0;

    Texture2DDesc desc;
    desc.width = desc.height = uint32_t(side);
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = Format::R24G8_TYPELESS;
    desc.sampleDesc = {1, 0};
    desc.usage = Usage::Default;
    desc.bindFlags = Bind::DepthStencil | Bind::ShaderResource;
    // Whether the creation went well; a warning with its error when not.
    const auto created = [method](Result r, const char* what)
    {
        if (!Failed(r)) return true;
        ShadowBufferWarn(method, std::string("could not create ") + what +
                                     ", error = " + std::to_string(ResultCode(r)));
        return false;
    };
    if (!created(device->CreateTexture2D(desc, m_ShadowMap.put()), "shadow map texture")) return 0;
    DepthStencilViewDesc depth;
    depth.format = Format::D24_UNORM_S8_UINT;
    depth.viewDimension = ViewDimension::Texture2D;
    if (!created(device->CreateDepthStencilView(m_ShadowMap.get(), &depth, m_DepthStencilView.put()),
                 "depth-stencil view"))
        return 0;
    ShaderResourceViewDesc view;
    view.format = Format::R24_UNORM_X8_TYPELESS;
    view.viewDimension = ViewDimension::Texture2D;
    view.mostDetailedMip = 0;
    view.mipLevels = 1;
    return created(device->CreateShaderResourceView(m_ShadowMap.get(), &view, m_ShaderView.put()),
                   "shadow map texture")
               ? 1
               : 0;
}

int32_t DX11_ShadowBuffer::ShadowBuffer_BeginRendering()
{
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    DeviceContext* context = owner ? owner->GetContextD3D() : nullptr;
    if (!m_ShadowMap || !m_DepthStencilView || !context)
    {
        ShadowBufferWarn("DX11_ShadowBuffer::ShadowBuffer_BeginRendering", "shadow framebuffer not set");
        return 0;
    }
    context->ClearDepthStencilView(m_DepthStencilView.get(), ClearFlags::Depth | ClearFlags::Stencil, 1.0f,
                                   0);
    // A second begin before the finish keeps the targets saved by the first.
    if (!m_SavedRenderTarget && !m_SavedDepthStencil)
    {
        context->OMGetRenderTargets(1, m_SavedRenderTarget.put(), m_SavedDepthStencil.put());
        uint32_t count = 1;
        m_SavedViewport = Viewport{0, 0, 0, 0, 0, 0};
        context->RSGetViewports(&count, &m_SavedViewport);
    }
    context->OMSetRenderTargets(0, nullptr, m_DepthStencilView.get());
    const Viewport viewport{0.0f, 0.0f, float(m_Size.x), float(m_Size.y), 0.0f, 1.0f};
    context->RSSetViewports(1, &viewport);
    return 1;
}

int32_t DX11_ShadowBuffer::ShadowBuffer_FinishRendering()
{
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    DeviceContext* context = owner ? owner->GetContextD3D() : nullptr;
    if (!m_SavedRenderTarget || !m_SavedDepthStencil || !context) return 0;
    RenderTargetView* targets[] = {m_SavedRenderTarget.get()};
    context->OMSetRenderTargets(1, targets, m_SavedDepthStencil.get());
    context->RSSetViewports(1, &m_SavedViewport);
    m_SavedRenderTarget.reset();
    m_SavedDepthStencil.reset();
    return 1;
}
