#include "windows/sgs_back_ground.h"

#include "chat/sgc_chat_services.h"
#include "render/dre_bitmap.h"
#include "render/dre_device.h"
#include "render/dre_mip_map_chain.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "window/vis_viewport.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(SGS_BackGround, "SGS_BackGround", SGS_Menu)

namespace
{
constexpr const char16_t* kBackGroundFolder = u"gui/default/background/";

DRE_ResourceManager* BackGroundResources()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    return device ? device->Device_GetResourceManager() : nullptr;
}

PIG_Point BackGroundScreenSize()
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    return screen ? screen->Screen_GetSize() : PIG_Point{0, 0};
}

// The picture's own size: the first chain's; (0, 0) when it has none.
PIG_Point BackGroundTextureSize(DRE_Texture* texture)
{
    if (!texture || texture->Texture_GetChainCount() == 0 || !texture->Texture_GetChain(0)) return {0, 0};
    return texture->Texture_GetChain(0)->m_PictureSize;
}

MOS_FileName BackGroundFile(const char16_t* name)
{
    MOS_StringT<24, 1> path(kBackGroundFolder);
    path += MOS_StringT<24, 1>(name);
    return MOS_FileName(path);
}
} // namespace

SGS_BackGround::SGS_BackGround()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BackGround::~SGS_BackGround()
{
    for (EVS_HandlerTemplate<SGS_BackGround>& handler : m_BackGroundHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Node_Bitmap* SGS_BackGround::BackGround_GetCanvas() const
{
    return m_Canvas.Get();
}

void SGS_BackGround::Menu_Start()
{
    SGS_Menu::Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    static const char16_t* const kFiles[kSlotCount] = {nullptr,
                                                       u"background_default_01.png",
                                                       u"background_default_01.png",
                                                       u"background_default_01.png",
                                                       u"background_assettool_02.png",
                                                       u"try-on_background_01.png",
                                                       u"try-on_background_02.png",
                                                       nullptr,
                                                       nullptr};
    for (int32_t i = 0; i < kSlotCount; ++i)
        m_Slots[i].pictureFile = kFiles[i] ? BackGroundFile(kFiles[i]) : MOS_FileName();
    if (DRE_ResourceManager* manager = BackGroundResources())
        m_Bitmap.Reference_Assign(manager->ResourceManager_GetBitmap(MOS_StringT<24, 1>(), 2));
    m_Canvas = Menu_FindBitmap(MOS_StringTemp(u"Canvas"));
    m_Canvas2 = Menu_FindBitmap(MOS_StringTemp(u"Canvas2"));
    for (USI_Node_Bitmap* canvas : {m_Canvas.Get(), m_Canvas2.Get()})
        if (canvas) canvas->m_Scale = MAT_Vector3{1.0f, 1.0f, 1.0f};
    // The canvas draws only the window's bitmap, at that bitmap's size.
    if (USI_Node_Bitmap* canvas = m_Canvas.Get())
    {
        canvas->FileName = MOS_FileName();
        canvas->SourceBitmap = nullptr;
        canvas->CreateResources(0);
    }
    Menu_SetPosition(MAT_Vector2{0.0f, 0.0f}, 1, 0.0f, MAT_Vector2{0.0f, 0.0f});
    Menu_Show(0, 0, 0.0f);
    if (SGC_ChatHost::ChatHost_Get().ChatHost_IsNoGui()) BackGround_ShowMenuBar(0);
    BackGround_Layout();
    SGS_Scene* scene = Member_GetScene();
    if (scene) scene->Scene_SetFlags(scene->Scene_GetFlags() | SGS_Scene::FLAG_SNAP_BACKGROUND);
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this, m_BackGroundHandlers[BH_DISPLAY],
                    &SGS_BackGround::OnResolutionChangedImplementation);
    if (SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance())
        EVS_Connect(ui->SnapBackground, ui, this, m_BackGroundHandlers[BH_SNAP],
                    &SGS_BackGround::OnSnapBackgroundImplementation);
}

void SGS_BackGround::Menu_Update(float, float)
{
    if ((m_BackGroundFlags & BF_REFRESH) && BackGround_Refresh()) m_BackGroundFlags &= ~uint32_t(BF_REFRESH);
}

int32_t SGS_BackGround::Menu_HitTest(SGS_ScenePick& pick)
{
    if (SGS_Member* held = pick.m_Menu.Get(); held && held != this) return 0;
    pick.ScenePick_SetMenuCandidate(this);
    return 1;
}

void SGS_BackGround::BackGround_SetFlag(uint32_t flag, int32_t on)
{
    m_BackGroundFlags = on ? (m_BackGroundFlags | flag) : (m_BackGroundFlags & ~flag);
    m_BackGroundFlags |= BF_REFRESH;
}

void SGS_BackGround::BackGround_SetMode(int32_t mode, SGS_Scene* scene)
{
    m_BackGroundFlags &= ~uint32_t(BF_CUSTOM_PICTURE);
    m_BackGroundFlags |= BF_REFRESH;
    static const int32_t kModeSlots[5] = {0, 3, 4, 5, 6};
    if (mode < 0 || mode > 4) mode = 1;
    m_Mode = mode;
    m_Slots[kModeSlots[mode]].scene.Reference_Assign(scene);
}

void SGS_BackGround::BackGround_SetOverlayMode(int32_t on)
{
    const bool was = (m_BackGroundFlags & BF_OVERLAY) != 0;
    m_BackGroundFlags |= BF_REFRESH;
    if (was == (on != 0)) return;
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    if (on)
    {
        m_BackGroundFlags |= BF_OVERLAY;
        if (renderer)
        {
            renderer->m_FrameFlags &=
                ~uint32_t(REN_Renderer::FRAME_ALT_CLEAR_COLOR | REN_Renderer::FRAME_ALT_CLEAR_DEPTH);
            renderer->m_FrameFlags |= REN_Renderer::FRAME_USE_ALT_CLEARS;
        }
    }
    else
    {
        m_BackGroundFlags &= ~uint32_t(BF_OVERLAY);
        if (renderer) renderer->m_FrameFlags &= ~uint32_t(REN_Renderer::FRAME_USE_ALT_CLEARS);
    }
}

void SGS_BackGround::BackGround_SetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* scene)
{
    BackGround_ClearSlot();
    Slot& slot = m_Slots[kCustomSlot];
    if (skyBox) slot.skyBox.Reference_Assign(skyBox);
    if (scene)
    {
        slot.scene.Reference_Assign(scene);
        if (!skyBox)
            if (REN_Scene* render = scene->Scene_GetRenderScene()) render->m_SkyBox = nullptr;
    }
    if (skyBox && scene)
        m_BackGroundFlags |= BF_CUSTOM_PICTURE;
    else
        m_BackGroundFlags &= ~uint32_t(BF_CUSTOM_PICTURE);
    m_BackGroundFlags |= BF_REFRESH;
}

void SGS_BackGround::BackGround_SetTexture(DRE_Texture* texture, int32_t fit, SGS_Scene* scene)
{
    BackGround_ClearSlot();
    Slot& slot = m_Slots[kCustomSlot];
    if (texture) slot.texture.Reference_Assign(texture);
    slot.fit = fit;
    slot.scene.Reference_Assign(scene);
    if (texture)
        m_BackGroundFlags |= BF_CUSTOM_PICTURE;
    else
        m_BackGroundFlags &= ~uint32_t(BF_CUSTOM_PICTURE);
    m_BackGroundFlags |= BF_REFRESH;
}

void SGS_BackGround::BackGround_ShowMenuBar(int32_t index)
{
    USI_Node_Window* window = Menu_GetWindow();
    USI_Node_Switch* bar =
        window ? USI_Node_Switch::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"MenuBarSwitch")))
               : nullptr;
    if (!bar || bar->ActiveChild == index) return;
    bar->SetActiveChild(index);
}

void SGS_BackGround::BackGround_ClearSlot()
{
    Slot& slot = m_Slots[kCustomSlot];
    if (slot.skyBox.Get())
        if (SGS_Scene* scene = slot.scene.Get())
            if (REN_Scene* render = scene->Scene_GetRenderScene()) render->m_SkyBox = nullptr;
    slot.texture = nullptr;
    slot.skyBox = nullptr;
    slot.scene = nullptr;
    slot.fit = 0;
}

void SGS_BackGround::BackGround_Layout()
{
    const PIG_Point size = BackGroundScreenSize();
    const float w = float(size.x), h = float(size.y);
    USI_Node_Window* window = Menu_GetWindow();
    if (window)
    {
        USI_Node* upper = window->FindNodeByName(MOS_StringTemp(u"UpperBarPos"));
        USI_Node* lower = window->FindNodeByName(MOS_StringTemp(u"LowerBarPos"));
        if (upper && lower)
        {
            const float half = std::ceil(h * 0.5f);
            upper->m_Position = MAT_Vector3{0.0f, -half, 0.0f};
            lower->m_Position = MAT_Vector3{0.0f, half, 0.0f};
        }
        static const char16_t* const kBackBitmaps[4] = {u"MenuBackBitmap0", u"MenuBackBitmap1",
                                                        u"MenuBackBitmap2", u"MenuBackBitmap3"};
        for (const char16_t* name : kBackBitmaps)
            if (USI_Node* node = window->FindNodeByName(MOS_StringTemp(name)))
                node->m_Scale = MAT_Vector3{w + 10.0f, node->m_Scale.y, 0.0f};
    }
    if (SGS_Scene* scene = Member_GetScene())
    {
        DRE_Device* device = DRE_Device::GetStaticDevice();
        const bool exact = device && (device->Device_IsType(2) || device->Device_IsType(3));
        scene->Scene_SetScreenPosition(MAT_Vector2{w / 2.0f - (exact ? 0.0f : 0.9999999f), h / 2.0f}, 0);
    }
    Menu_SetPosition(MAT_Vector2{0.0f, 0.0f}, 1, 0.0f, MAT_Vector2{0.0f, 0.0f});
    BackGround_Refresh();
}

int32_t SGS_BackGround::BackGround_ChooseSlot() const
{
    if (m_BackGroundFlags & BF_ORIENTATION)
    {
        const PIG_Point size = BackGroundScreenSize();
        return size.x < size.y ? 1 : 2;
    }
    if ((m_BackGroundFlags & BF_OVERLAY) && (m_BackGroundFlags & BF_OVERLAY_ALLOWED)) return 0;
    if (m_BackGroundFlags & BF_CUSTOM_PICTURE) return kCustomSlot;
    switch (m_Mode)
    {
    case 0:
        return 0;
    case 2:
        return 4;
    case 3:
        return 5;
    case 4:
        return 6;
    default:
        return 3;
    }
}

int32_t SGS_BackGround::BackGround_Refresh()
{
    const int32_t index = BackGround_ChooseSlot();
    if (!BackGround_ActivateSlot(index)) return 0;
    m_BackGroundHandlers[BH_SCENE].Handler_DisconnectAll();
    m_BackGroundHandlers[BH_CAMERA].Handler_DisconnectAll();
    if (USI_Node_Bitmap* canvas = m_Canvas.Get())
    {
        canvas->m_Position = MAT_Vector3{0.0f, 0.0f, 0.0f};
        canvas->m_Scale = MAT_Vector3{1.0f, 1.0f, 1.0f};
    }
    if (SGS_Scene* scene = m_Slots[index].scene.Get())
    {
        EVS_Connect(scene->SceneMoved, scene, this, m_BackGroundHandlers[BH_SCENE],
                    &SGS_BackGround::OnSceneMovedImplementation);
        if (SGS_Camera* camera = scene->Scene_GetCurrentCamera())
            EVS_Connect(camera->CameraModified, camera, this, m_BackGroundHandlers[BH_CAMERA],
                        &SGS_BackGround::OnCameraModifiedImplementation);
    }
    BackGround_UpdateParallax();
    return 1;
}

int32_t SGS_BackGround::BackGround_ActivateSlot(int32_t index)
{
    if (index < 0 || index > kCustomSlot) return 0;
    m_ShownSlot = index;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (i == index) continue;
        if ((index == 1 || index == 2) && i == kCustomSlot) continue;
        m_Slots[i].texture = nullptr;
    }
    Slot& slot = m_Slots[index];
    DRE_Bitmap* bitmap = m_Bitmap.Get();
    if (slot.skyBox.Get())
    {
        if (bitmap) bitmap->Bitmap_SetTexture(nullptr, {0, 0});
        if (SGS_Scene* scene = slot.scene.Get())
            if (REN_Scene* render = scene->Scene_GetRenderScene()) render->m_SkyBox = slot.skyBox.Get();
    }
    else
    {
        if (!slot.texture.Get() && !slot.pictureFile.FileName_GetFullName().StringMemory_IsEmpty())
            if (DRE_ResourceManager* manager = BackGroundResources())
                if (DRE_Texture* texture = manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2))
                {
                    slot.texture.Reference_Assign(texture);
                    const uint32_t options = DRE_Texture::FLAG_OPAQUE;
                    // A file not there yet is looked for again at the next refresh.
                    if (texture->Texture_CreateFromFile(slot.pictureFile, &options, -1) != 0)
                        slot.texture = nullptr;
                }
        DRE_Texture* texture = slot.texture.Get();
        const PIG_Point own = BackGroundTextureSize(texture);
        if (!texture || !(texture->m_Flags & DRE_Texture::FLAG_LOADED) || own.x <= 0 || own.y <= 0)
        {
            if (bitmap) bitmap->Bitmap_SetTexture(nullptr, {0, 0});
            if (USI_Node_Bitmap* canvas = m_Canvas.Get()) canvas->ExternalBitmap.Reference_Assign(bitmap);
            // Without a picture file the slot shows nothing by intent; a picture still missing
            // fails the refresh, which then runs again at the next update.
            if (texture || !slot.pictureFile.FileName_GetFullName().StringMemory_IsEmpty()) return 0;
        }
        else if (bitmap)
        {
            PIG_Point shown = own;
            if (!(m_BackGroundFlags & BF_FIXED_PICTURE))
            {
                const PIG_Point screen = BackGroundScreenSize();
                const float s = std::max(float(screen.x) / float(own.x), float(screen.y) / float(own.y));
                shown = {int32_t(std::lround(float(own.x) * s)), int32_t(std::lround(float(own.y) * s))};
            }
            bitmap->Bitmap_SetTexture(texture, shown);
        }
    }
    if (bitmap) bitmap->m_TextureScale = MAT_Vector2{1.0f, 1.0f};
    if (USI_Node_Bitmap* canvas = m_Canvas.Get())
    {
        canvas->ExternalBitmap.Reference_Assign(bitmap);
        canvas->Fit = slot.fit;
    }
    return 1;
}

void SGS_BackGround::BackGround_UpdateParallax()
{
    if (m_BackGroundFlags & BF_FIXED_PICTURE) return;
    const int32_t index = m_ShownSlot;
    SGS_Scene* scene = index >= 0 && index < kSlotCount ? m_Slots[index].scene.Get() : nullptr;
    float k = 0.0f;
    if (index != 1 && index != 2 && scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_BACKGROUND_FOLLOWS))
    {
        VIS_Viewport* viewport = scene->Scene_GetViewport();
        SGS_Camera* camera = scene->Scene_GetCurrentCamera();
        if (camera && !(viewport && (viewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED)))
        {
            const float st = camera->Camera_GetViewScaleChannel(1).Channel_GetValue() *
                             camera->Camera_GetSniperScaleChannel(1).Channel_GetValue();
            if (std::fabs(st) > 0.0f) k = (1.15f - 1.0f / st) * 0.25f;
        }
    }
    m_Parallax = k;
    USI_Node_Bitmap* canvas = m_Canvas.Get();
    if (!canvas) return;
    canvas->m_Scale = MAT_Vector3{1.0f + k, 1.0f + k, 1.0f};
    MAT_Vector2 at{0.5f, 0.5f};
    if (scene)
    {
        const MAT_Vector2& position = scene->Scene_GetScreenPosition();
        const MAT_Vector2& offset = scene->Scene_GetScreenOffset();
        at = MAT_Vector2{position.x + offset.x, position.y + offset.y};
    }
    const PIG_Point size = BackGroundScreenSize();
    const float w = float(size.x), h = float(size.y);
    canvas->m_Position = MAT_Vector3{(w * std::clamp(at.x, 0.0f, 1.0f) - float(int32_t(w * 0.5f))) * k,
                                     (h * std::clamp(at.y, 0.0f, 1.0f) - float(int32_t(h * 0.5f))) * k, 0.0f};
}

void SGS_BackGround::OnResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    BackGround_Layout();
    m_BackGroundFlags |= BF_REFRESH;
}

void SGS_BackGround::OnSnapBackgroundImplementation(const EVS_RecordT<int32_t>& record)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    const uint32_t flags = scene->Scene_GetFlags();
    scene->Scene_SetFlags(record.Arg<0>() ? flags | SGS_Scene::FLAG_SNAP_BACKGROUND
                                          : flags & ~uint32_t(SGS_Scene::FLAG_SNAP_BACKGROUND));
}

void SGS_BackGround::OnSceneMovedImplementation(const EVS_RecordT<>&)
{
    BackGround_UpdateParallax();
}

void SGS_BackGround::OnCameraModifiedImplementation(
    const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record)
{
    if (record.Arg<0>() == 0) BackGround_UpdateParallax();
}
