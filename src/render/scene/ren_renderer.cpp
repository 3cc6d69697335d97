/*
 * Drives the drawing of one viewport's scene and keeps the state that spans frames: screen size,
 * quality, option flags and default lighting textures. The window host maps a viewport to its
 * scene; Renderer_BeginScene stores the viewport and hands the scene its frame parameters,
 * Renderer_RenderFrame draws the layers in a fixed order, and Renderer_EndScene lets the viewport
 * go. A change of screen size only sets a flag, and Renderer_RenderFrame draws nothing until
 * Renderer_UpdateScreenSize has dealt with it. The scene is looked up anew in each step, so
 * without a host or viewport the steps do nothing.
 */
#include "render/scene/ren_renderer.h"

#include "base/mos_file_name.h"
#include "platform/os_windows.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/material/dob_screen.h"
#include "render/material/dre_material_texture.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_render_pass.h"
#include "render/scene/ren_scene.h"

RTTI_DEFINE_CLASS(REN_Renderer, "REN_Renderer", RTTI_Node)

namespace
{
// A function-local static is built on the first call, so it is ready even if another static
// initialiser asks for it.
RTTI_Reference<REN_Renderer>& RendererStatic()
{
    static RTTI_Reference<REN_Renderer> reference;
    return reference;
}

// Returns the slot by reference so that the getter and the setter share one variable. It is a
// plain pointer: whoever sets the host keeps it alive, and it stays null until then.
REN_WindowHost*& RendererHostSlot()
{
    static REN_WindowHost* host = nullptr;
    return host;
}

void RendererLog(RTTI_Class* cls, int32_t level, const char* method, const std::string& text)
{
    cls->Class_LogIfEnabled(level, method, text.c_str());
}
} // namespace

REN_WindowHost* REN_GetWindowHost()
{
    return RendererHostSlot();
}

// Returns the host that was set before, so a caller can put it back later.
REN_WindowHost* REN_SetWindowHost(REN_WindowHost* host)
{
    REN_WindowHost* previous = RendererHostSlot();
    RendererHostSlot() = host;
    return previous;
}

REN_Renderer::REN_Renderer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Transformation.Transformation_Reset();
    // The last renderer built is the singleton.
    if (RendererStatic().Get() != this) RendererStatic().Reference_Assign(this);
    // Only the size is read here; the projection that depends on it is set by Renderer_Initialize.
    // Without a screen the size keeps its initial value and no size changes are heard.
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (screen)
    {
        m_ScreenSize = screen->Screen_GetSize();
        EVS_Connect(screen->ScreenSizeChanged, screen, this, m_ScreenHandler,
                    &REN_Renderer::OnScreenSizeChangedImplementation);
    }
}

REN_Renderer::~REN_Renderer()
{
    for (int i = 3; i >= 0; --i) m_DefaultTextures[i].Reference_Assign(nullptr);
    m_RenderAreaBitmap.Reference_Assign(nullptr);
    m_Viewport.Reference_Assign(nullptr);
    ShadowQualityChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

REN_Renderer* REN_Renderer::GetStaticRenderer()
{
    return RendererStatic().Get();
}

// Any value outside 0 to 4, negative ones included, reads as "off". The text is static and must
// not be freed.
const char* REN_Renderer::Renderer_GetQualityName(int32_t quality)
{
    static const char* const names[] = {"off", "low", "medium", "high", "ultra"};
    return quality >= 0 && quality < 5 ? names[quality] : "off";
}

// A missing device counts as not suspended, so callers still have to test the device pointer
// themselves.
int32_t REN_Renderer::Renderer_IsDeviceSuspended()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    return device && device->Device_GetState() == DRE_Device::STATE_LOST ? 1 : 0;
}

// The sizes in the event are ignored. Renderer_UpdateScreenSize asks the screen again, so several
// events between two calls become one resize.
void REN_Renderer::OnScreenSizeChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    m_FrameFlags |= FRAME_RESIZE_PENDING;
}

// Sets the pixel projection from m_ScreenSize, and so has to run again after each change of that
// size. The half-pixel offset depends on the device type: positive for types 2 and 3, negative for
// D3D11, and zero for other types or without a device.
int32_t REN_Renderer::Renderer_Initialize()
{
    MAT_Vector2 offset{0.0f, 0.0f};
    if (DRE_Device* device = DRE_Device::GetStaticDevice())
    {
        if (device->Device_IsType(2) || device->Device_IsType(3))
            offset = {0.5f, 0.5f};
        else if (device->Device_IsType(DRE_Device::TYPE_D3D11))
            offset = {-0.5f, -0.5f};
    }
    m_Transformation.Transformation_SetPixelPerspective(m_ScreenSize.x, m_ScreenSize.y, 0.1f, 10000.0f, 0.1f,
                                                        offset);
    return 1;
}

void REN_Renderer::Renderer_PresentAndBeginFrame(int32_t hidden)
{
    // Counts the frames since the device was last suspended: each suspended frame puts the count
    // back to 0.
    if (Renderer_IsDeviceSuspended())
        m_FrameCount = 0;
    else
        ++m_FrameCount;
    // The flag holds until Renderer_FinishFrame. Until then Renderer_BeginScene passes it to the
    // viewport and Render_RenderDebug draws nothing.
    if (hidden)
        m_FrameFlags |= FRAME_HIDDEN;
    else
        m_FrameFlags &= ~FRAME_HIDDEN;
}

void REN_Renderer::Renderer_BeginFrame(const uint8_t*, int32_t) {}

void REN_Renderer::Renderer_FinishFrame()
{
    m_FrameFlags &= ~FRAME_HIDDEN;
    if (DRE_Device* device = DRE_Device::GetStaticDevice())
    {
        // The running counters are copied before they are zeroed, so the Last values hold a
        // finished frame's totals while the next frame counts up from 0.
        device->m_LastDrawCalls = device->m_DrawCalls;
        device->m_LastTriangles = device->m_Triangles;
        device->m_DrawCalls = 0;
        device->m_Triangles = 0;
    }
}

void REN_Renderer::Renderer_SetRenderQuality(RENDER_QUALITY quality)
{
    m_RenderQuality = quality;
}

// Handlers run after the new value is stored. The event also fires when the quality is set to the
// value it already had.
void REN_Renderer::Renderer_SetShadowQuality(RENDER_QUALITY quality)
{
    m_ShadowQuality = quality;
    if (ShadowQualityChanged.Event_GetHandlerCount() > 0) ShadowQualityChanged.Event_Fire(quality);
}

void REN_Renderer::Renderer_UpdateScreenSize()
{
    // Returning before the flag is cleared keeps the resize pending until the device is back.
    if (Renderer_IsDeviceSuspended()) return;
    if (!(m_FrameFlags & FRAME_RESIZE_PENDING)) return;
    // Cleared before the host is told, so a size change raised during that call sets the flag
    // again and is handled next time.
    m_FrameFlags &= ~FRAME_RESIZE_PENDING;
    const PIG_Point old = m_ScreenSize;
    if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance()) m_ScreenSize = screen->Screen_GetSize();
    // A size that changed and changed back before this call needs no new projection, and the host
    // hears nothing.
    if (old == m_ScreenSize) return;
    // The host is called with m_ScreenSize already new but the projection still old; that is
    // rebuilt by the next line.
    if (REN_WindowHost* host = REN_GetWindowHost()) host->Host_FireDisplayModified(old, m_ScreenSize);
    Renderer_Initialize();
}

// Null without a host and outside the span from Renderer_BeginScene to Renderer_EndScene, when no
// viewport is held.
REN_Scene* REN_Renderer::Renderer_GetRenderScene() const
{
    REN_WindowHost* host = REN_GetWindowHost();
    return host && m_Viewport ? host->Host_GetRenderScene(m_Viewport.Get()) : nullptr;
}

void REN_Renderer::Renderer_BeginScene(RTTI_Node* viewport, float originX, float originY,
                                       DOB_Transformation* camera, RTTI_Node* lights, int32_t clearDepthFirst,
                                       int32_t renderMask)
{
    // A null viewport changes nothing: the viewport and the mask of an earlier call stay in force.
    if (!viewport) return;
    m_RenderMask = renderMask;
    REN_WindowHost* host = REN_GetWindowHost();
    // The viewport is kept only if the host recognises it. Later steps find their scene through
    // the kept one, while the calls below use the argument.
    if (host && host->Host_IsViewport(viewport) && m_Viewport.Get() != viewport)
        m_Viewport.Reference_Assign(viewport);
    if (clearDepthFirst) Renderer_BeginFrame(nullptr, 1);
    if (!host) return;
    // Passes the masked bit itself, so a hidden frame arrives as nonzero rather than as 1 for
    // certain.
    host->Host_SetViewportHidden(viewport, int32_t(m_FrameFlags & FRAME_HIDDEN));
    if (REN_Scene* scene = host->Host_GetRenderScene(viewport))
        scene->Scene_SetFrameParameters(m_ScreenSize, originX, originY, camera, lights);
}

void REN_Renderer::Renderer_RenderFrame()
{
    // While a resize is pending, m_ScreenSize and the projection may not match the screen, so the
    // whole frame is skipped.
    if (Renderer_IsDeviceSuspended() || (m_FrameFlags & FRAME_RESIZE_PENDING) || !m_Viewport) return;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    if (device && device->Device_IsOccluded()) return;
    if (!Renderer_GetRenderScene()) return;
    // The order decides what covers what: the sky box comes first, layer 0 menus lie beneath the
    // scene, and layer 1 menus are drawn last, over the debug drawings too.
    Renderer_RenderSkyBox();
    Renderer_RenderMenus(0);
    Renderer_RenderScene();
    Renderer_RenderEmitters();
    OS_Windows* os = OS_GetInstance();
    if (os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-renderrenderarea")) Renderer_RenderRenderAreas();
    Render_RenderDebug();
    Renderer_RenderMenus(1);
}

void REN_Renderer::Renderer_EndScene()
{
    if (!m_Viewport) return;
    // The scene has to be fetched before the viewport is dropped, since the lookup goes through
    // m_Viewport.
    if (REN_Scene* scene = Renderer_GetRenderScene()) scene->Scene_IncrementChangeCount();
    m_Viewport.Reference_Assign(nullptr);
}

// Unlike the menus and emitters, the sky box is drawn without asking whether the scene is enabled.
void REN_Renderer::Renderer_RenderSkyBox()
{
    REN_Scene* scene = Renderer_GetRenderScene();
    if (scene && scene->m_SkyBox) scene->m_SkyBox->SkyBox_Draw(scene->Scene_GetTransformation());
}

void REN_Renderer::Renderer_RenderMenus(int32_t layer)
{
    REN_Scene* scene = Renderer_GetRenderScene();
    if (!scene || !scene->Scene_IsEnabled()) return;
    Renderer_CollectMenus(layer);
    // A window all of whose quads lie outside the kept pixels would change none of them. Its
    // quads' bounds (screen pixels, unclipped) are grown by a pixel for the filtered edges.
    const auto outside = [this](const REN_Menu* menu)
    {
        // With no kept area every collected menu is drawn.
        if (!m_DrawAreaKept) return false;
        const float* box = menu->Menu_GetBounds().m_Rect;
        const float* kept = m_DrawArea.m_Rect;
        // The rectangles hold left, top, right and bottom. With a kept left edge of 100, a menu
        // ending at 99 is skipped, since 99 + 1 <= 100, while one ending at 99.5 is drawn.
        return menu->Menu_GetBounds().RenderArea_IsEmpty() || m_DrawArea.RenderArea_IsEmpty() ||
               box[0] - 1.0f >= kept[2] || box[2] + 1.0f <= kept[0] || box[1] - 1.0f >= kept[3] ||
               box[3] + 1.0f <= kept[1];
    };
    for (int32_t i = 0; i < m_MenuQueue.Queue_GetMenuCount(); ++i)
        if (REN_Menu* menu = m_MenuQueue.Queue_GetMenu(i); !outside(menu)) menu->Menu_Render();
    // Lifted parts (a bar's open menu) above every menu of the layer, leaving the order as it is.
    for (int32_t i = 0; i < m_MenuQueue.Queue_GetMenuCount(); ++i)
        if (REN_Menu* menu = m_MenuQueue.Queue_GetMenu(i); !menu->Menu_GetLiftedAreas().empty() && !outside(menu))
            menu->Menu_Render(1);
}

void REN_Renderer::Renderer_CollectMenus(int32_t layer)
{
    // Emptied before the scene is looked up, so that without a scene the queue holds no menus from
    // an earlier call.
    m_MenuQueue.Queue_BeginMenus();
    REN_Scene* scene = Renderer_GetRenderScene();
    if (!scene) return;
    CON_ListDLL<REN_Menu>::Iterator it;
    for (REN_Menu* menu = it.Iterator_First(scene->Scene_GetMenus()); menu; menu = it.Iterator_Next())
    {
        // The render area is updated before the layer is compared, so each call updates every menu
        // of the scene, not just those of the wanted layer. Swapping the two tests would leave the
        // other layers' menus without that update.
        if (!menu->Menu_UpdateRenderArea(0) || menu->Menu_GetLayer() != layer) continue;
        REN_MenuWindow* window = menu->Menu_GetWindow();
        if (window && window->MenuWindow_GetColor().w >= REN_Menu::kVisibleAlpha) m_MenuQueue.Queue_AddMenu(menu);
    }
    m_MenuQueue.Queue_SortMenus();
}

// The pass is made with its default BUILD_QUEUE and lives only for this call; the queue it uses
// belongs to the scene and keeps its storage.
void REN_Renderer::Renderer_RenderScene()
{
    REN_Scene* scene = Renderer_GetRenderScene();
    if (!scene) return;
    REN_RenderPassColor colour;
    Renderer_SetColorPassOptions(colour);
    colour.Pass_Bind(scene);
    // The mask given to Renderer_BeginScene arrives here as the limit on the number of items, so a
    // mask of 0 draws none.
    colour.Pass_Draw(m_RenderMask);
}

// This is where the bits set through Renderer_SetFlag and Renderer_ToggleFlag take effect: they
// are copied whole into the pass's options, so a change shows the next time a pass is set up.
void REN_Renderer::Renderer_SetColorPassOptions(REN_RenderPass& pass) const
{
    pass.m_Options = m_RenderFlags;
    for (int i = 0; i < 3; ++i) pass.m_Factors[i] = m_ShadingFactors[i];
}

void REN_Renderer::Renderer_RenderRenderAreas()
{
    REN_Scene* scene = Renderer_GetRenderScene();
    if (!scene || scene->m_RenderAreas.empty()) return;
    // The frame bitmap is made on first use and then kept until the renderer is destroyed.
    if (!m_RenderAreaBitmap)
    {
        DRE_Device* device = DRE_Device::GetStaticDevice();
        DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
        if (manager)
            m_RenderAreaBitmap.Reference_Assign(
                manager->ResourceManager_GetBitmap(MOS_StringT<24, 1>("renderareabitmap"), 2));
        if (!m_RenderAreaBitmap) return;
        // A white one-pixel frame around a transparent inside, stretched over each area.
        constexpr int32_t kSide = 128;
        PIG_Bitmap32 frame;
        PIG_Color::BGRA_U8* pixels = frame.Reconstruct(kSide, kSide);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1) pixels[y * kSide + x] = {255, 255, 255, 255};
        const uint32_t flags = DRE_Texture::FLAG_POWER_OF_TWO;
        m_RenderAreaBitmap->Bitmap_SetFromBitmap(frame, &flags, nullptr, {2147483647, 2147483647});
    }
    const PIG_Point origin = scene->Scene_GetPixelOrigin();
    for (const REN_RenderArea& area : scene->m_RenderAreas)
    {
        float centreX = 0.0f, centreY = 0.0f, width = 0.0f, height = 0.0f;
        // An empty area keeps its zeros and is drawn with no width or height.
        if (!area.RenderArea_IsEmpty())
        {
            // Areas are stored relative to the scene's pixel origin. A rectangle of 10, 20, 110,
            // 70 with origin 100, 50 becomes 110, 70, 210, 120, which gives centre 160, 95 and
            // size 100 by 50.
            const float left = area.m_Rect[0] + float(origin.x), top = area.m_Rect[1] + float(origin.y);
            const float right = area.m_Rect[2] + float(origin.x), bottom = area.m_Rect[3] + float(origin.y);
            centreX = (left + right) / 2;
            centreY = (top + bottom) / 2;
            width = right - left;
            height = bottom - top;
        }
        MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
        model.origin = {centreX, centreY, 0.0f};
        m_Transformation.Transformation_SetModelCoordinateSystem(model);
        m_RenderAreaBitmap->Bitmap_Draw(&m_Transformation, width, height, 0, {1.0f, 1.0f, 1.0f, 1.0f}, 0, 1.0f,
                                        {0.5f, 0.5f, 0.5f});
    }
}

// The transformation is tested up front because each emitter gets it by reference.
void REN_Renderer::Renderer_RenderEmitters()
{
    REN_Scene* scene = Renderer_GetRenderScene();
    if (!scene || !scene->Scene_IsEnabled() || !scene->Scene_GetTransformation()) return;
    CON_ListDLL<REN_Emitter>::Iterator it;
    for (REN_Emitter* emitter = it.Iterator_First(scene->Scene_GetEmitters()); emitter; emitter = it.Iterator_Next())
        emitter->Emitter_Render(*scene->Scene_GetTransformation());
}

void REN_Renderer::Render_RenderDebug()
{
    REN_Scene* scene = Renderer_GetRenderScene();
    if ((m_FrameFlags & FRAME_HIDDEN) || !scene || !scene->Scene_IsEnabled()) return;
    CON_ListDLL<DRE_Debug>::Iterator it;
    // A drawing that fails is logged as a warning and the loop goes on, so one failure does not
    // hide the others.
    for (DRE_Debug* debug = it.Iterator_First(scene->Scene_GetDebugs()); debug; debug = it.Iterator_Next())
        if (debug->m_Visible && !debug->Debug_Draw(scene->Scene_GetTransformation()))
            RendererLog(GetClass(), RTTI_Class::LOG_WARN, "REN_Renderer::Render_RenderDebug",
                        "did not render!");
}

// Returns the new state as 1 or 0. Only the low five bits of the number count, which keeps the
// shift within 32 bits: bit 33 acts on bit 1.
int32_t REN_Renderer::Renderer_ToggleFlag(int32_t bit)
{
    const uint32_t mask = 1u << (uint32_t(bit) & 31u);
    m_RenderFlags ^= mask;
    return (m_RenderFlags & mask) ? 1 : 0;
}

void REN_Renderer::Renderer_SetFlag(int32_t bit, int32_t on)
{
    const uint32_t mask = 1u << (uint32_t(bit) & 31u);
    if (on)
        m_RenderFlags |= mask;
    else
        m_RenderFlags &= ~mask;
}

int32_t REN_Renderer::Renderer_GetFlag(int32_t bit) const
{
    return (m_RenderFlags >> (uint32_t(bit) & 31u)) & 1u;
}

// ---- default lighting textures ----

namespace
{
// The purpose is stored in the texture before it is loaded; the message is the start of the log
// line, with the file name appended.
struct RendererDefaultMap
{
    const char* folder;
    const char* file;
    int32_t purpose;
    const char* message;
};

// The index is shared with m_DefaultTextures: 0 environment, 1 irradiance, 2 specular, 3 BRDF
// table. Reordering one means reordering the other.
const RendererDefaultMap kRendererDefaultMaps[4] = {
    {"gui/default/background/", "em_default_bc1.dds", 7, "could not load default environment map: "},
    {"gui/default/pbr/", "Tarvo_irr.dds", 11, "could not load irradiance map: "},
    {"gui/default/pbr/", "Tarvo_spec.dds", 12, "could not load specular PBR map: "},
    {"gui/default/pbr/", "brdfLUT.png", 13, "could not load BRDF LUT: "},
};

// A set reference is not enough: a texture whose file failed to load stays referenced, and only
// the loaded flag tells the two apart.
int32_t RendererTextureCreated(const RTTI_Reference<DRE_Texture>& texture)
{
    return texture && (texture->m_Flags & DRE_Texture::FLAG_LOADED) ? 1 : 0;
}

// 0 when the texture could not be made or its file not loaded (logged under method).
int32_t RendererLoadDefaultMap(RTTI_Class* cls, const char* method, RTTI_Reference<DRE_Texture>& texture,
                               const RendererDefaultMap& map)
{
    // A texture made earlier counts as done even if its file failed to load, so the file is not
    // tried again. The callers check the loaded flag for that reason.
    if (texture) return 1;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    if (manager) texture.Reference_Assign(manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2));
    if (!texture) return 0;
    texture->m_Purpose = map.purpose;
    std::string name = map.folder;
    // A separator is added only when the folder lacks one; the folders in the table already end in
    // a slash.
    if (!name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
    name += map.file;
    const uint32_t flags = 128;
    // Any result other than 0 means that the file was not loaded.
    if (texture->Texture_CreateFromFile(MOS_FileName(name.c_str()), &flags, -1) != 0)
    {
        RendererLog(cls, RTTI_Class::LOG_ERROR, method, map.message + name);
        return 0;
    }
    return 1;
}
} // namespace

int32_t REN_Renderer::Render_CreateDefaultEnvironmentMap()
{
    // The loader's result is not used, because the loaded flag answers for both a first and a
    // repeated call.
    RendererLoadDefaultMap(GetClass(), "REN_Renderer::Render_CreateDefaultEnvironmentMap",
                           m_DefaultTextures[0], kRendererDefaultMaps[0]);
    return RendererTextureCreated(m_DefaultTextures[0]);
}

int32_t REN_Renderer::Render_CreateDefaultIrradianceSpecularPBRMapAndBRDFLUT()
{
    const char* method = "REN_Renderer::Render_CreateDefaultIrradianceSpecularPBRMapAndBRDFLUT";
    // Stops at the first map that fails, so the maps after it are not requested in this call.
    for (int i = 1; i < 4; ++i)
        if (!RendererLoadDefaultMap(GetClass(), method, m_DefaultTextures[i], kRendererDefaultMaps[i]))
            return 0;
    return RendererTextureCreated(m_DefaultTextures[1]) && RendererTextureCreated(m_DefaultTextures[2]) &&
                   RendererTextureCreated(m_DefaultTextures[3])
               ? 1
               : 0;
}
