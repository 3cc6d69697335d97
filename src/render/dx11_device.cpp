#include "render/dx11_device.h"

#include "base/mos_terminate.h"
#include "render/dx11_frame_buffer.h"
#include "render/dx11_resource_manager.h"
#include "render/dx11_shadow_buffer.h"
#include "render/dx11_state_objects.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace port::gpu;

RTTI_DEFINE_CLASS(DX11_Device, "DX11_Device", DRE_Device)

namespace
{
RTTI_Reference<DX11_Device>& Dx11StaticDevice()
{
    static RTTI_Reference<DX11_Device> reference;
    return reference;
}

void Log(RTTI_Class* cls, int32_t level, const char* method, const std::string& text)
{
    cls->Class_LogIfEnabled(level, method, text.c_str());
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

const char* LevelName(FeatureLevel level)
{
    switch (level)
    {
    case FeatureLevel::Level_9_1: return "9.1";
    case FeatureLevel::Level_9_2: return "9.2";
    case FeatureLevel::Level_9_3: return "9.3";
    case FeatureLevel::Level_10_0: return "10.0";
    case FeatureLevel::Level_10_1: return "10.1";
    case FeatureLevel::Level_11_0: return "11.0";
    case FeatureLevel::Level_11_1: return "11.1";
    }
    return "???";
}
} // namespace

int DX11_Device::CheckSingleInstance()
{
    if (MOS_CheckFlag && Dx11StaticDevice().Get())
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("DX11_Device::DX11_Device", "Cannot create two devices simultaneously.");
    }
    return 0;
}

// The single-instance check runs before any part of the device is built.
DX11_Device::DX11_Device(uint32_t mainMemoryMiB, uint32_t videoMemoryMiB)
    : DRE_Device((CheckSingleInstance(), mainMemoryMiB), videoMemoryMiB)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    Dx11StaticDevice() = this;
    m_SwapChainDesc = SwapChainDesc{};
}

DX11_Device::~DX11_Device()
{
    if (DRE_ResourceManager* manager = Device_GetResourceManager())
    {
        manager->ResourceManager_ReleaseDeviceObjects();
        Device_SetResourceManager(nullptr);
        Device_ResourceManagerDelete(&manager);
    }
    Device_SetShadowBuffer(nullptr);
    m_FrameBuffer = nullptr;
    if (m_Device) m_Device->SetLostHandler(nullptr);
    DX11_ReleaseSharedStates();
    m_DepthStencil.reset();
    m_DepthStencilView.reset();
    m_Context.reset();
    m_BackBufferView.reset();
    m_BackBuffer.reset();
    m_SwapChain.reset();
    m_Device.reset();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

DX11_Device* DX11_Device::GetStaticDevice()
{
    return Dx11StaticDevice().Get();
}

DX11_SamplerState* DX11_Device::GetStaticSamplerStates()
{
    return DX11_GetSharedSamplerStates();
}

Device* DX11_Device::GetDeviceD3D()
{
    if (!m_Device && MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("DX11_Device::GetDeviceD3D", "Device not created.");
    }
    return m_Device.get();
}

int32_t DX11_Device::Device_IsType(int32_t type) const
{
    return type == TYPE_D3D11 ? 1 : 0;
}

DRE_ResourceManager* DX11_Device::Device_CreateResourceManager()
{
    return new DX11_ResourceManager();
}

int32_t DX11_Device::CreateDevice(int32_t windowed, WindowHandle& window, int32_t width, int32_t height,
                                  int32_t multisample)
{
    RTTI_Class* cls = GetClass();
    const char* method = "DX11_Device::CreateDevice";
    FeatureLevel level{};
    if (!MakeDevice(method, level)) return 0;
    Log(cls, RTTI_Class::LOG_INFO, method, std::string("Device created, feature level: ") + LevelName(level));
    m_ApiText = std::string("Direct3D 11 (") + LevelName(level) + ")";
    Log(cls, RTTI_Class::LOG_INFO, method,
        "Largest constant buffer: " + std::to_string(m_Device->MaxUniformBlockSize()) + " bytes");

    Result r = Result::Ok;
    uint32_t qualities[33] = {};
    for (uint32_t n = 1; n <= 32; ++n)
    {
        r = m_Device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, n, &qualities[n]);
        if (Failed(r))
        {
            qualities[n] = 0;
            Log(cls, RTTI_Class::LOG_ERROR, method,
                "CheckMultisampleQualityLevels() failed, error = " + std::to_string(ResultCode(r)));
        }
        else if (qualities[n] > 0)
            Log(cls, RTTI_Class::LOG_INFO, method,
                "MSAA " + std::to_string(n) + "x w/ " + std::to_string(qualities[n]) + " quality levels supported");
    }
    m_SampleCount = qualities[4] > 0 ? 4 : qualities[2] > 0 ? 2 : 1;

    m_SwapChainDesc = SwapChainDesc{};
    m_SwapChainDesc.bufferDesc = {uint32_t(width), uint32_t(height), {60, 1}, Format::R8G8B8A8_UNORM, 0, 0};
    m_SwapChainDesc.sampleDesc = {multisample ? m_SampleCount : 1u, 0};
    m_SwapChainDesc.bufferUsage = UsageFlags::RenderTargetOutput;
    m_SwapChainDesc.bufferCount = 2;
    m_SwapChainDesc.outputWindow = window;
    m_SwapChainDesc.windowed = windowed != 0;
    m_SwapChainDesc.swapEffect = SwapEffect::Discard;
    if (!MakeSwapChain()) return 0;

    AdapterDesc adapter;
    if (!Failed(m_Device->GetAdapterDesc(&adapter)))
    {
        char line[512];
        std::string name = Narrow(adapter.description);
        m_AdapterDescription = name;
        if (!adapter.vendor.empty()) name += " (" + Narrow(adapter.vendor) + ")";
        std::snprintf(line, sizeof line, "Display adapter: %s (vid mem: %.0f MB, sys mem: %.0f MB, shared mem: %.0f MB)",
                      name.c_str(), double(adapter.dedicatedVideoMemory) / 1048576.0,
                      double(adapter.dedicatedSystemMemory) / 1048576.0, double(adapter.sharedSystemMemory) / 1048576.0);
        Log(cls, RTTI_Class::LOG_INFO, method, line);
        std::snprintf(line, sizeof line, "Display adapter: vendor id 0x%x, device id 0x%x, subsys id 0x%x, revision 0x%x",
                      adapter.vendorId, adapter.deviceId, adapter.subSysId, adapter.revision);
        Log(cls, RTTI_Class::LOG_INFO, method, line);
        if (adapter.vendorId == 0x1414 && adapter.deviceId == 0x8C)
            Log(cls, RTTI_Class::LOG_WARN, method,
                "WARNING: Microsoft Basic Render Driver is active! Performance of this application may be "
                "unsatisfactory.");
    }

    DRE_ResourceManager* manager = Device_CreateResourceManager();
    if (RTTI_IsKindOf(manager, DRE_ResourceManager::GetStaticClass()))
    {
        manager->ResourceManager_SetMainThreadOnly();
        Device_SetResourceManager(manager);
    }
    return 1;
}

int32_t DX11_Device::MakeDevice(const char* method, FeatureLevel& level)
{
    const FeatureLevel levels[] = {FeatureLevel::Level_11_0, FeatureLevel::Level_10_1, FeatureLevel::Level_10_0};
    Ref<Device> device;
    Ref<DeviceContext> context;
    const Result r = port::gpu::CreateDevice(levels, device.put(), &level, context.put());
    if (Failed(r))
    {
        if (method)
            Log(GetClass(), RTTI_Class::LOG_ERROR, method,
                "Direct3D Device creation failed, error = " + std::to_string(ResultCode(r)));
        return 0;
    }
    if (m_Device) m_Device->SetLostHandler(nullptr);
    m_Context = std::move(context);
    m_Device = std::move(device);
    // A lost or reset device is found by a present; readers stop drawing from then on.
    m_Device->SetLostHandler([this](Result) { Device_SetLost(); });
    return 1;
}

int32_t DX11_Device::Device_Restore()
{
    if (Device_GetState() != STATE_LOST) return 1;
    const char* method = "DX11_Device::Device_Restore";
    // Nothing made on the lost device can be used again.
    if (DRE_ResourceManager* manager = Device_GetResourceManager()) manager->ResourceManager_ReleaseDeviceObjects();
    DX11_ReleaseSharedStates();
    m_DepthStencilView.reset();
    m_DepthStencil.reset();
    m_BackBufferView.reset();
    m_BackBuffer.reset();
    m_SwapChain.reset();
    m_Occluded = 0;

    FeatureLevel level{};
    const SwapChainDesc kept = m_SwapChainDesc;
    WindowHandle window = kept.outputWindow;
    // A device made by an earlier try whose buffers failed is kept. A failure is said once per
    // loss: the renderer asks again every frame.
    const bool lost = !m_Device || Failed(m_Device->RemovedReason());
    const int32_t made = lost ? MakeDevice(m_RestoreFailureLogged ? nullptr : method, level) : 1;
    if (!made || !ResizeDevice(kept.windowed ? 1 : 0, window, int32_t(kept.bufferDesc.width),
                               int32_t(kept.bufferDesc.height), kept.sampleDesc.count > 1 ? 1 : 0))
    {
        m_RestoreFailureLogged = 1;
        return 0;
    }
    m_RestoreFailureLogged = 0;
    Log(GetClass(), RTTI_Class::LOG_INFO, method, "Device restored");
    Device_SetRestored();
    return 1;
}

int32_t DX11_Device::MakeSwapChain()
{
    m_SwapChain.reset();
    return Failed(m_Device->CreateSwapChain(m_SwapChainDesc, m_SwapChain.put())) ? 0 : 1;
}

int32_t DX11_Device::ResizeDevice(int32_t windowed, WindowHandle& window, int32_t width, int32_t height,
                                  int32_t multisample)
{
    const char* method = "DX11_Device::ResizeDevice";
    if (MOS_CheckFlag && window != m_SwapChainDesc.outputWindow)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate(method, "hwnd has changed");
    }
    if (!m_Device) return 0;
    m_SwapChainDesc.bufferDesc.width = uint32_t(width);
    m_SwapChainDesc.bufferDesc.height = uint32_t(height);
    m_SwapChainDesc.windowed = windowed != 0;
    m_SwapChainDesc.sampleDesc.count = multisample ? m_SampleCount : 1;
    if (!MakeSwapChain()) return 0;

    m_BackBuffer.reset();
    m_BackBufferView.reset();
    m_DepthStencil.reset();
    m_DepthStencilView.reset();
    if (m_Context) m_Context->OMSetRenderTargets(0, nullptr, nullptr);
    Result r = m_SwapChain->ResizeBuffers(0, uint32_t(width), uint32_t(height), Format::Unknown, 0);
    if (Failed(r))
    {
        RTTI_Class* cls = GetClass();
        if (r == Result::InvalidCall)
            Log(cls, RTTI_Class::LOG_ERROR, method, "ResizeBuffers() failed with DXGI_ERROR_INVALID_CALL");
        Log(cls, RTTI_Class::LOG_ERROR, method, "ResizeBuffers() failed with error: " + std::to_string(ResultCode(r)));
        return 0;
    }
    if (Failed(m_SwapChain->GetBuffer(0, m_BackBuffer.put())) ||
        Failed(m_Device->CreateRenderTargetView(m_BackBuffer.get(), nullptr, m_BackBufferView.put())))
        return 0;

    SwapChainDesc actual;
    m_SwapChain->GetDesc(&actual);
    Texture2DDesc depth;
    depth.width = uint32_t(width);
    depth.height = uint32_t(height);
    depth.mipLevels = 1;
    depth.arraySize = 1;
    depth.format = Format::D24_UNORM_S8_UINT;
    depth.sampleDesc = actual.sampleDesc;
    depth.usage = Usage::Default;
    depth.bindFlags = Bind::DepthStencil;
    if (Failed(m_Device->CreateTexture2D(depth, m_DepthStencil.put()))) return 0;
    DepthStencilViewDesc view;
    view.format = Format::D24_UNORM_S8_UINT;
    view.viewDimension = actual.sampleDesc.count < 2 ? ViewDimension::Texture2D : ViewDimension::Texture2DMS;
    if (Failed(m_Device->CreateDepthStencilView(m_DepthStencil.get(), &view, m_DepthStencilView.put()))) return 0;
    ResetViewportAndRenderTarget();
    return 1;
}

void DX11_Device::ResetViewportAndRenderTarget()
{
    if (!m_BackBufferView || !m_DepthStencilView || !m_Context)
    {
        Log(GetClass(), RTTI_Class::LOG_WARN, "DX11_Device::ResetViewportAndRenderTarget",
            "render target view or depth-stencil view is NULL!");
        return;
    }
    Viewport viewport{0.0f, 0.0f, float(m_SwapChainDesc.bufferDesc.width), float(m_SwapChainDesc.bufferDesc.height),
                      0.0f, 1.0f};
    m_Context->RSSetViewports(1, &viewport);
    RenderTargetView* views[] = {m_BackBufferView.get()};
    m_Context->OMSetRenderTargets(1, views, m_DepthStencilView.get());
}

void DX11_Device::ClearBuffers(const uint8_t* colour, int32_t clearDepth)
{
    if (!m_BackBufferView || !m_DepthStencilView || !m_Context)
    {
        Log(GetClass(), RTTI_Class::LOG_WARN, "DX11_Device::ClearBuffers",
            "render target view or depth-stencil view is NULL!");
        return;
    }
    if (colour)
    {
        const float rgba[4] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f};
        m_Context->ClearRenderTargetView(m_BackBufferView.get(), rgba);
    }
    if (clearDepth) m_Context->ClearDepthStencilView(m_DepthStencilView.get(), ClearFlags::Depth, 1.0f, 0);
}

int32_t DX11_Device::Device_Present()
{
    if (!m_Device || !m_SwapChain || Device_GetState() == STATE_LOST) return 0;
    if (m_Occluded)
    {
        if (m_SwapChain->Present(0, PresentFlags::Test) == Result::Ok) m_Occluded = 0;
        return 0;
    }
    Result r = m_SwapChain->Present(0, 0);
    if (r == Result::StatusOccluded) m_Occluded = 1;
    return r == Result::Ok ? 1 : 0;
}

void DX11_Device::Device_SetFrameBuffer(DRE_FrameBuffer* frameBuffer)
{
    m_FrameBuffer = frameBuffer;
}

DRE_FrameBuffer* DX11_Device::Device_GetFrameBuffer()
{
    return m_FrameBuffer.Get();
}

void DX11_Device::Device_SetShadowBuffer(DRE_FrameBuffer* shadowBuffer)
{
    m_ShadowBuffer = shadowBuffer;
}

DRE_FrameBuffer* DX11_Device::Device_GetShadowBuffer()
{
    return m_ShadowBuffer.Get();
}

void DX11_Device::Device_BeginPass(int32_t kind)
{
    if (kind == 1 && m_ShadowBuffer) m_ShadowBuffer->ShadowBuffer_BeginRendering();
}

void DX11_Device::Device_FinishPass(int32_t kind)
{
    if (kind == 1 && m_ShadowBuffer) m_ShadowBuffer->ShadowBuffer_FinishRendering();
}

int32_t DX11_Device::Device_ReadRectangle(PIG_Point first, PIG_Point last, PIG_Bitmap32* bitmap)
{
    if (!bitmap) return 0;
    if (m_FrameBuffer) return m_FrameBuffer->FrameBuffer_ReadRect(first, last, bitmap);
    if (!m_BackBuffer || !m_Context) return 0;
    Texture2DDesc desc;
    m_BackBuffer->GetDesc(&desc);
    const int32_t W = int32_t(desc.width), H = int32_t(desc.height);
    int32_t x0 = first.x, y0 = first.y, x1 = last.x, y1 = last.y;
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0)
    {
        x1 = W - 1;
        y1 = H - 1;
    }
    else
    {
        if (x0 >= x1 || y0 >= y1) return 0;
        auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
        x0 = clamp(x0, W - 1);
        x1 = clamp(x1, W - 1);
        y0 = clamp(y0, H - 1);
        y1 = clamp(y1, H - 1);
    }
    const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w < 1 || w > W || h < 1 || h > H) return 0;

    return Device_ReadTextureRows(m_BackBuffer.get(), x0, y1, w, h, 1, bitmap);
}

int32_t DX11_Device::Device_ReadTextureRows(Texture2D* texture, int32_t x0, int32_t y1, int32_t w, int32_t h,
                                            int32_t swapRedBlue, PIG_Bitmap32* bitmap)
{
    if (!texture || !bitmap || !m_Device || !m_Context) return 0;
    Texture2DDesc desc;
    texture->GetDesc(&desc);
    Ref<Texture2D> resolved;
    Texture2D* source = texture;
    if (desc.sampleDesc.count >= 2)
    {
        Texture2DDesc single = desc;
        single.sampleDesc = {1, 0};
        uint32_t support = 0;
        if (Failed(m_Device->CreateTexture2D(single, resolved.put())) ||
            Failed(m_Device->CheckFormatSupport(desc.format, &support)) ||
            !(support & FormatSupport::MultisampleResolve))
            return 0;
        m_Context->ResolveSubresource(resolved.get(), 0, texture, 0, desc.format);
        source = resolved.get();
    }
    Texture2DDesc stagingDesc = desc;
    stagingDesc.sampleDesc = {1, 0};
    stagingDesc.usage = Usage::Staging;
    stagingDesc.bindFlags = 0;
    stagingDesc.cpuAccessFlags = CpuAccess::Read;
    stagingDesc.miscFlags = 0;
    Ref<Texture2D> staging;
    if (Failed(m_Device->CreateTexture2D(stagingDesc, staging.put()))) return 0;
    m_Context->CopyResource(staging.get(), source);
    MappedSubresource mapped;
    if (Failed(m_Context->Map(staging.get(), 0, MapKind::Read, 0, &mapped))) return 0;

    // The bitmap's first row is the rectangle's bottom row.
    bitmap->Bitmap_ReconstructToSize({w, h});
    if (bitmap->Bitmap_GetWidth() == w && bitmap->Bitmap_GetHeight() == h)
        for (int32_t i = 0; i < h; ++i)
        {
            const uint8_t* in = static_cast<const uint8_t*>(mapped.data) + size_t(y1 - i) * mapped.rowPitch + size_t(x0) * 4;
            PIG_Color::BGRA_U8* out = bitmap->Bitmap_GetRow(i);
            if (swapRedBlue)
                for (int32_t x = 0; x < w; ++x, in += 4) out[x] = {in[2], in[1], in[0], in[3]};
            else
                std::memcpy(out, in, size_t(w) * 4);
        }
    m_Context->Unmap(staging.get(), 0);
    return bitmap->Bitmap_HoldsStorage() && bitmap->Bitmap_GetWidth() == w ? 1 : 0;
}
