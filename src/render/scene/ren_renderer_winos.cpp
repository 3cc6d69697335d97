/*
 * Runs the frame cycle on the process's device and rebuilds the window, device and buffers when a
 * quality or the display changes. Renderer_FinishFrame marks a visible frame as pending; the next
 * Renderer_PresentAndBeginFrame, Renderer_PresentPendingFrame or paint event takes the mark away
 * and may show the frame. The device is looked up anew in each method and not kept in a member, so
 * each use has to allow for null. The frame flags decide the clears, and m_FrameCount holds back
 * the first frames after a start or a restored device.
 */
#include "render/scene/ren_renderer_winos.h"

#include "base/os_string_conversion.h"
#include "platform/os_windows.h"
#include "render/dre_resource_manager.h"
#include "render/dx11_device.h"
#include "render/dx11_frame_buffer.h"
#include "render/dx11_shadow_buffer.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_render_pass.h"
#include "render/scene/ren_scene.h"

#include <cmath>

RTTI_DEFINE_CLASS(REN_Renderer_WinOS, "REN_Renderer_WinOS", REN_Renderer)

namespace
{
void WinRendererLog(RTTI_Class* cls, int32_t level, const char* method, const char* text)
{
    cls->Class_LogIfEnabled(level, method, text);
}

// Without a device the answer is 0, the same as for a working one, so a 0 here does not spare the
// caller its own null test.
int32_t WinRendererSuspended()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    return device && device->Device_GetState() == DRE_Device::STATE_LOST ? 1 : 0;
}

// Changes the letters A to Z alone and leaves every other character as it is, which is enough for
// the two-letter language prefixes.
char16_t WinRendererLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Gives a buffer that is replaced back to its manager, so that resizes do not pile up buffers.
void WinRendererGiveBack(DRE_FrameBuffer* buffer)
{
    // Accepts null, so callers can pass on whatever the device held. A buffer that has no manager
    // is left as it is.
    if (!buffer) return;
    if (DRE_ResourceManager* manager = buffer->Resource_GetResourceManager())
        manager->ResourceManager_ReleaseResource(buffer);
}

// Takes the device's frame or shadow buffer off the device and gives it back.
template <class Get, class Set> void WinRendererDropBuffer(DX11_Device& device, Get get, Set set)
{
    // The old buffer is read before the setter clears it, and is given back last, so the device no
    // longer points to it when the manager releases it.
    DRE_FrameBuffer* old = (device.*get)();
    (device.*set)(nullptr);
    WinRendererGiveBack(old);
}

// A draw area that holds no pixel: nothing is redrawn.
const port::gpu::Rect kNoPixels{};
} // namespace

std::u16string REN_Renderer_WinOS::Renderer_GetFailureText(std::u16string_view localeCode)
{
    static const struct
    {
        const char16_t* prefix;
        const char16_t* text;
    } texts[] = {
        {u"de_",
         u"Tarvo Land konnte deine Grafikhardware nicht initialisieren.\n\nBitte installiere die aktuellsten "
         u"Grafiktreiber sowie den OpenGL-4.5-Grafiktreiber."},
        {u"pt_", u"Tarvo Land n\u00e3o foi poss\u00edvel inicializar o hardware gr\u00e1fico.\n\nPor favor, "
                 u"instale os "
                 u"drivers mais recentes para sua placa de v\u00eddeo e o driver gr\u00e1fico OpenGL 4.5."},
        {u"es_", u"Tarvo Land no ha podido inicializar tu hardware gr\u00e1fico.\n\nPor favor, instala los "
                 u"controladores m\u00e1s recientes para tu tarjeta gr\u00e1fica y el controlador "
                 u"gr\u00e1fico OpenGL "
                 u"4.5."},
        {u"tr_",
         u"Tarvo Land grafik donan\u0131m\u0131n\u0131z\u0131 ba\u015flatamad\u0131.\n\nL\u00fctfen grafik "
         u"kart\u0131n\u0131z ve OpenGL 4.5 grafik s\u00fcr\u00fcc\u00fcs\u00fc i\u00e7in en son "
         u"s\u00fcr\u00fcc\u00fcleri y\u00fckleyin."},
    };
    // The length is tested first because three characters are read below. Letter case is ignored
    // but the underscore is required: "DE_at" finds the "de_" text, while "de" and "de-DE" fall
    // through to English.
    if (localeCode.size() >= 3)
        for (const auto& entry : texts)
            if (WinRendererLower(localeCode[0]) == entry.prefix[0] &&
                WinRendererLower(localeCode[1]) == entry.prefix[1] && localeCode[2] == u'_')
                return entry.text;
    return u"Tarvo Land could not initialize your graphics hardware.\n\nPlease install the latest drivers "
           u"for your "
           u"graphics card and the OpenGL 4.5 graphics driver.";
}

REN_Renderer_WinOS::REN_Renderer_WinOS()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // A failure does not stop construction: the renderer then exists without a device, which is
    // why the methods below test the device before using it.
    if (!Renderer_CreateWindowAndDevice())
        WinRendererLog(GetClass(), RTTI_Class::LOG_ERROR, "REN_Renderer_WinOS::REN_Renderer_WinOS",
                       "could not create renderer.");
}

REN_Renderer_WinOS::~REN_Renderer_WinOS()
{
    Renderer_ReleaseWindowAndDevice();
    m_PaintHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t REN_Renderer_WinOS::Renderer_CreateWindowAndDevice()
{
    // Starting from the released state lets this be called again on a renderer that already has a
    // window and a device.
    Renderer_ReleaseWindowAndDevice();
    REN_WindowHost* host = REN_GetWindowHost();
    int32_t windowMade = host ? host->Host_CreateWindow() : 0;
    if (host)
    {
        // The paint event is connected before there is a device. A paint that arrives in between
        // does nothing, since the handler tests for the device.
        RTTI_Node* sender = nullptr;
        if (EVS_EventT<>* paint = host->Host_GetPaintEvent(&sender))
            EVS_Connect(*paint, sender, this, m_PaintHandler,
                        &REN_Renderer_WinOS::OnPaintEventImplementation);
    }
    // The device is created on the native window, so it is not tried when the window could not be
    // made.
    if (windowMade && Renderer_CreateOrResizeDevice(1, 0)) return 1;
    // Whatever was made before the failure is taken down first, so the message box does not appear
    // over a half-made window, and a paint during it no longer reaches this object.
    Renderer_ReleaseWindowAndDevice();
    MOS_StringT<24, 1> locale;
    OS_Windows* os = OS_GetInstance();
    if (os) locale = os->OS_GetSystemLocaleCode();
    const std::u16string text = Renderer_GetFailureText(OS_ToStd(locale));
    if (os) os->OS_ShowMessageBox(0, 3, MOS_StringTemp(u"Tarvo Land"), OS_ToTemp(text));
    return 0;
}

void REN_Renderer_WinOS::Renderer_ReleaseWindowAndDevice()
{
    // The order matters: the UI gives back its resources while the device still exists, the
    // handler leaves the device before its sender is deleted, and the window goes last because the
    // device was created on it.
    if (REN_UiDevice* ui = REN_UiDevice::Role_Get()) ui->UiDevice_ReleaseDeviceResources();
    m_DeviceHandler.Handler_DisconnectAll();
    delete DRE_Device::GetStaticDevice();
    m_PaintHandler.Handler_DisconnectAll();
    if (REN_WindowHost* host = REN_GetWindowHost()) host->Host_ReleaseWindow();
    // A frame still waiting was drawn on the deleted device and cannot be shown any more.
    m_PresentPending = 0;
}

int32_t REN_Renderer_WinOS::Renderer_CreateOrResizeDevice(int32_t create, int32_t displayMode)
{
    // Disconnected here and connected again at the end, so repeated resizes do not stack up
    // connections and a deleted device is not left with a handler.
    m_DeviceHandler.Handler_DisconnectAll();
    REN_WindowHost* host = REN_GetWindowHost();
    void* nativeWindow = host ? host->Host_GetNativeWindow() : nullptr;
    if (create)
    {
        delete DX11_Device::GetStaticDevice();
        auto* device = new DX11_Device(1024, 1024);
        if (displayMode < 0 || displayMode > 2) return 0;
        if (nativeWindow && device->CreateDevice(1, nativeWindow, m_ScreenSize.x, m_ScreenSize.y,
                                                 m_RenderQuality > 0 ? 1 : 0))
        {
            // The default textures are made once the device has been created, and again for each
            // new device. A plain resize keeps those it has.
            Render_CreateDefaultEnvironmentMap();
            Render_CreateDefaultIrradianceSpecularPBRMapAndBRDFLUT();
        }
        else
            delete device;
    }
    DX11_Device* device = DX11_Device::GetStaticDevice();
    if (!device) return 0;
    // On a resize the host's current mode replaces the argument, so the displayMode passed in
    // counts for creation alone. Without a host it is 0.
    if (!create) displayMode = host ? host->Host_GetDisplayMode() : 0;
    if (displayMode < 0 || displayMode > 2 || !nativeWindow) return 0;
    // This has to come before the resize: whether the back buffer is multisampled depends on
    // whether the device now has a frame buffer.
    Render_CreateFrameBuffer();
    // A frame buffer's picture reaches the back buffer as one blit over every pixel, which more
    // samples per pixel cannot change: the back buffer is multisampled only when drawn into itself.
    const int32_t multisample = m_RenderQuality > 0 && !device->Device_GetFrameBuffer() ? 1 : 0;
    device->ResizeDevice(1, nativeWindow, m_ScreenSize.x, m_ScreenSize.y, multisample);
    // The buffers are new and hold nothing: the first frame into them clears them, whether or not
    // the frames clear their colour, and a frame drawn into the old ones is not presented from them.
    m_FrameFlags |= FRAME_CLEAR_ONCE;
    m_PresentPending = 0;
    m_BackBufferKept = 0;
    REN_FramePacer::GetInstance().Pacer_MarkChanged();
    if (REN_UiDevice* ui = REN_UiDevice::Role_Get()) ui->UiDevice_SetScreenSize(m_ScreenSize);
    // Connected last, when the device has taken its new size; the early returns above leave the
    // handler disconnected.
    EVS_Connect(device->DeviceRestored, device, static_cast<REN_Renderer*>(this), m_DeviceHandler,
                &REN_Renderer_WinOS::OnDeviceRestoredImplementation);
    return 1;
}

int32_t REN_Renderer_WinOS::Renderer_GetBufferLevel(BUFFER_KIND kind) const
{
    const int32_t quality = kind == BUFFER_FRAME ? m_RenderQuality : m_ShadowQuality;
    return quality >= 1 && quality <= 5 ? quality : 0;
}

void REN_Renderer_WinOS::Render_CreateFrameBuffer()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    if (!device) return;
    // The old buffer goes whatever the new quality is, so a change from RQ_HIGH to RQ_LOW leaves
    // the device without one and the frames are drawn straight into the back buffer.
    WinRendererDropBuffer(*device, &DX11_Device::Device_GetFrameBuffer, &DX11_Device::Device_SetFrameBuffer);
    // Of the named qualities, RQ_MEDIUM to RQ_5 get past this test and use their own number as the
    // buffer level, for example 3 for RQ_HIGH.
    if (m_RenderQuality == RQ_OFF || m_RenderQuality == RQ_LOW || m_RenderQuality == RQ_6) return;
    DRE_ResourceManager* manager = device->Device_GetResourceManager();
    DRE_FrameBuffer* buffer =
        manager ? manager->ResourceManager_GetFrameBuffer(MOS_StringT<24, 1>("framebuffer"), 2) : nullptr;
    if (!buffer) return;
    // The manager looks buffers up by name and may hand back one that is already set up. A new one
    // is created at the screen size, and its new mark is cleared first, even if creation then
    // fails and it is given back.
    if (buffer->Resource_IsNew())
    {
        buffer->m_ResourceState &= ~DRE_Resource::RESOURCE_NEW;
        if (!buffer->FrameBuffer_Create(m_ScreenSize, Renderer_GetBufferLevel(BUFFER_FRAME)))
        {
            WinRendererGiveBack(buffer);
            return;
        }
    }
    device->Device_SetFrameBuffer(buffer);
}

void REN_Renderer_WinOS::Render_CreateShadowBuffer()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    if (!device) return;
    WinRendererDropBuffer(*device, &DX11_Device::Device_GetShadowBuffer, &DX11_Device::Device_SetShadowBuffer);
    // Unlike the frame buffer, RQ_LOW does get a shadow buffer here, with level 1.
    if (m_ShadowQuality == RQ_OFF || m_ShadowQuality == RQ_6) return;
    DRE_ResourceManager* manager = device->Device_GetResourceManager();
    DRE_FrameBuffer* buffer =
        manager ? manager->ResourceManager_GetShadowBuffer(MOS_StringT<24, 1>("shadowbuffer"), 2) : nullptr;
    if (!buffer || !buffer->Resource_IsNew()) return;
    buffer->m_ResourceState &= ~DRE_Resource::RESOURCE_NEW;
    // The manager returns the base type, and ShadowBuffer_Create is called on the DX11 class. A
    // buffer of another kind takes the same path as a failed creation: given back and logged.
    auto* shadow = buffer->Node_IsKindOf(DX11_ShadowBuffer::GetStaticClass())
                       ? static_cast<DX11_ShadowBuffer*>(buffer)
                       : nullptr;
    if (shadow && shadow->ShadowBuffer_Create(Renderer_GetBufferLevel(BUFFER_SHADOW)))
    {
        device->Device_SetShadowBuffer(shadow);
        return;
    }
    WinRendererGiveBack(buffer);
    WinRendererLog(GetClass(), RTTI_Class::LOG_WARN, "REN_Renderer_WinOS::Render_CreateShadowBuffer",
                   "could not create shadow buffer (or disabled)!");
}

int32_t REN_Renderer_WinOS::Renderer_Initialize()
{
    REN_Renderer::Renderer_Initialize();
    REN_WindowHost* host = REN_GetWindowHost();
    if (host) host->Host_AdjustViewports();
    // A renderer whose device could not be made stays that way: this path resizes an existing
    // device and does not create one.
    if (!DX11_Device::GetStaticDevice()) return 0;
    return Renderer_CreateOrResizeDevice(0, host ? host->Host_GetDisplayMode() : 0);
}

void REN_Renderer_WinOS::Renderer_SetRenderQuality(RENDER_QUALITY quality)
{
    if (quality == m_RenderQuality) return;
    // Stored before the rebuild, because the resize reads m_RenderQuality both for the frame
    // buffer's level and for the back buffer's multisampling.
    m_RenderQuality = quality;
    Renderer_Initialize();
}

void REN_Renderer_WinOS::Renderer_SetShadowQuality(RENDER_QUALITY quality)
{
    if (quality == m_ShadowQuality) return;
    // The base class goes first, since Render_CreateShadowBuffer takes its level from
    // m_ShadowQuality and not from an argument.
    REN_Renderer::Renderer_SetShadowQuality(quality);
    Render_CreateShadowBuffer();
}

// Shows the frame finished last and then opens the next one, so a frame appears one call after it
// was drawn. The order cannot be turned round: beginning a frame clears the buffer that would be
// presented.
void REN_Renderer_WinOS::Renderer_PresentAndBeginFrame(int32_t hidden)
{
    // A lost device is made again here. The frame pending from the lost device is dropped and the
    // count starts over: the first frame drawn after it is dropped too, the second is presented.
    if (WinRendererSuspended() && DX11_Device::GetStaticDevice()->Device_Restore())
    {
        m_PresentPending = 0;
        m_BackBufferKept = 0;
        m_FrameCount = 0;
    }
    REN_Renderer::Renderer_PresentAndBeginFrame(hidden);
    // While the device is still lost nothing is shown or begun. The pending mark may stay set, and
    // the restore above drops it later.
    if (WinRendererSuspended()) return;
    DX11_Device* device = DX11_Device::GetStaticDevice();
    if (m_PresentPending)
    {
        m_PresentPending = 0;
        // The base call has already raised the count. After a restore it starts at 0: the first
        // call makes it 1, the second 2 and drops the first frame, the third 3 and shows the
        // second frame. A frame held back loses its pending mark too.
        if (device && m_FrameCount >= 3 && !(m_FrameFlags & FRAME_HIDDEN)) Renderer_PresentDevice();
    }
    Renderer_BeginNextFrame();
}

void REN_Renderer_WinOS::Renderer_PresentPendingFrame()
{
    // Clearing the mark is what makes a frame appear once, however many idle beats follow. On a
    // lost device the mark is kept.
    if (!m_PresentPending || WinRendererSuspended()) return;
    m_PresentPending = 0;
    // The count a drawing beat would have reached: the same frames are held back.
    if (DX11_Device::GetStaticDevice() && m_FrameCount + 1 >= 3 && !(m_FrameFlags & FRAME_HIDDEN))
        Renderer_PresentDevice();
}

// Example: the starting flags 0x38 hold clear-once, colour and depth. After the first visible
// frame 0x30 remains, giving m_ClearColor and a depth clear. Adding FRAME_USE_ALT_CLEARS without
// the two alternate bits gives null and 0, so nothing is cleared.
const uint8_t* REN_Renderer_WinOS::Renderer_ChooseClears(int32_t& clearDepth) const
{
    const bool alternate = (m_FrameFlags & FRAME_USE_ALT_CLEARS) != 0;
    const uint32_t colourBit = alternate ? FRAME_ALT_CLEAR_COLOR : FRAME_CLEAR_COLOR;
    const uint32_t depthBit = alternate ? FRAME_ALT_CLEAR_DEPTH : FRAME_CLEAR_DEPTH;
    clearDepth = (m_FrameFlags & depthBit) ? 1 : 0;
    return (m_FrameFlags & colourBit) ? m_ClearColor : nullptr;
}

void REN_Renderer_WinOS::Renderer_BeginNextFrame()
{
    // Tested before clear-once, so a hidden frame does not use up that flag: the next visible
    // frame still gets its full clear.
    if (m_FrameFlags & FRAME_HIDDEN)
    {
        Renderer_BeginFrame(m_HiddenClearColor, 1);
        return;
    }
    if (m_FrameFlags & FRAME_CLEAR_ONCE)
    {
        m_FrameFlags &= ~FRAME_CLEAR_ONCE;
        Renderer_BeginFrame(m_ClearColor, 1);
        return;
    }
    int32_t clearDepth = 0;
    const uint8_t* colour = Renderer_ChooseClears(clearDepth);
    Renderer_BeginFrame(colour, clearDepth);
}

void REN_Renderer_WinOS::Renderer_BeginFrame(const uint8_t* colour, int32_t clearDepth)
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    if (!device) return;
    // A frame buffer that cannot begin leaves the scenes to the back buffer, which is cleared as
    // without one: its depth is not cleared by the frame buffer's frames.
    if (DRE_FrameBuffer* buffer = device->Device_GetFrameBuffer())
        if (!buffer->Node_IsKindOf(DX11_FrameBuffer::GetStaticClass()) ||
            static_cast<DX11_FrameBuffer*>(buffer)->FrameBuffer_BeginRendering(colour, clearDepth))
            return;
    device->ClearBuffers(colour, clearDepth);
}

void REN_Renderer_WinOS::Renderer_FinishFrame()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DRE_FrameBuffer* buffer = device ? device->Device_GetFrameBuffer() : nullptr;
    if (buffer && buffer->Node_IsKindOf(DX11_FrameBuffer::GetStaticClass()))
    {
        int32_t clearDepth = 0;
        // The choice is made afresh from the flags, so the hidden and clear-once colours that
        // Renderer_BeginNextFrame may have used do not count here.
        const uint8_t* colour = Renderer_ChooseClears(clearDepth);
        static_cast<DX11_FrameBuffer*>(buffer)->FrameBuffer_FinishRendering(colour, clearDepth);
    }
    m_PresentPending = (m_FrameFlags & FRAME_HIDDEN) ? 0 : 1;
    // A hidden frame (a screenshot's) leaves its picture in the back buffer, not the window's.
    m_BackBufferKept = m_PresentPending && device && !WinRendererSuspended();
    REN_Renderer::Renderer_FinishFrame();
}

int32_t REN_Renderer_WinOS::Renderer_CanDrawArea() const
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    // Each condition is a case where the last picture cannot be built upon: none was kept, there
    // is no working device, or a full clear is still due. The device has the final word.
    if (!m_BackBufferKept || !device || WinRendererSuspended() || (m_FrameFlags & FRAME_CLEAR_ONCE)) return 0;
    return device->Device_CanDrawRect();
}

int32_t REN_Renderer_WinOS::Renderer_SetDrawArea(const REN_RenderArea* area)
{
    // Reset before anything can fail, so a missing device or a refused area means that the whole
    // frame is drawn.
    m_DrawAreaKept = 0;
    m_DrawArea.RenderArea_Reset();
    DX11_Device* device = DX11_Device::GetStaticDevice();
    if (!device) return 0;
    if (!area || area->RenderArea_IsEmpty())
    {
        // An empty kept area: nothing is redrawn, no menu either.
        m_DrawAreaKept = device->Device_SetDrawRect(area ? &kNoPixels : nullptr);
        return m_DrawAreaKept;
    }
    // Rounded outwards so that partly covered pixels are redrawn too: left 10.4, top 5.9, right
    // 20.2, bottom 8.0 becomes 10, 5, 21, 8.
    const port::gpu::Rect rect{int32_t(std::floor(area->m_Rect[0])), int32_t(std::floor(area->m_Rect[1])),
                               int32_t(std::ceil(area->m_Rect[2])), int32_t(std::ceil(area->m_Rect[3]))};
    m_DrawAreaKept = device->Device_SetDrawRect(&rect);
    if (m_DrawAreaKept)
    {
        // The rounded rectangle is stored, not the caller's. Menus are tested against it, and one
        // that touches just the added edge pixels must still be drawn, since the device redraws
        // those pixels.
        m_DrawArea.m_Rect[0] = float(rect.left);
        m_DrawArea.m_Rect[1] = float(rect.top);
        m_DrawArea.m_Rect[2] = float(rect.right);
        m_DrawArea.m_Rect[3] = float(rect.bottom);
    }
    return m_DrawAreaKept;
}

void REN_Renderer_WinOS::OnPaintEventImplementation(const EVS_RecordT<>&)
{
    // The paint shows the last finished frame itself, so the next beat must not present it a
    // second time.
    m_PresentPending = 0;
    DX11_Device* device = DX11_Device::GetStaticDevice();
    // The count has not yet been raised for the frame drawn last, so 2 here holds back the same
    // frames as 3 in Renderer_PresentAndBeginFrame.
    if (device && m_FrameCount >= 2 && !(m_FrameFlags & FRAME_HIDDEN) && !WinRendererSuspended())
        Renderer_PresentDevice();
}

void REN_Renderer_WinOS::Renderer_RenderScene()
{
    REN_Scene* scene = Renderer_GetRenderScene();
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DOB_Illumination* lights = scene ? scene->Scene_GetIllumination() : nullptr;
    // Shadows need a device with a shadow buffer and a light set with the shadow state. If any
    // part is missing, the base class draws the scene without a shadow pass.
    if (!device || !device->Device_GetShadowBuffer() || !lights || !(lights->m_State & DOB_Illumination::STATE_SHADOW))
    {
        REN_Renderer::Renderer_RenderScene();
        return;
    }
    // The shadow pass must be finished before the colour pass is bound, because the colour pass
    // uses its result. Both take the same scene and render mask, so what is masked out casts no
    // shadow either.
    REN_RenderPassShadow shadow;
    shadow.Pass_Bind(scene);
    shadow.Pass_Draw(m_RenderMask);
    shadow.Pass_Finish();
    REN_RenderPassColor colour;
    Renderer_SetColorPassOptions(colour);
    colour.Pass_Bind(scene);
    colour.Pass_Draw(m_RenderMask);
}

std::string REN_Renderer_WinOS::Renderer_GetGpuDescription()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    return device ? device->Device_GetAdapterDescription() : std::string();
}

std::string REN_Renderer_WinOS::Renderer_GetRendererDescription()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    return device ? device->Device_GetApiText() : std::string();
}

int32_t REN_Renderer_WinOS::Renderer_PresentDevice()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    return device ? device->Device_Present() : 0;
}
