// The scene background window on the start scene of the real application window and render
// device, with its layout and the generated pictures from data.big: the bars and back bitmaps for
// the screen size, the scene's placement, the slot each mode and flag chooses, the overlay mode's
// renderer flags, the custom slot's texture and sky box, pictures covering the screen or at their
// own size, the parallax of the slot's scene, a picture that is not loaded yet, the snapshot
// switch, the menu bar without interface and a layout without its windows; pixels read back show
// the room picture, its shift with a scene move and a try-on picture.
#include "windows/scene_window_world.h"

#include "data/dab_value.h"
#include "render/dre_bitmap.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene_pick.h"
#include "support/chat_roles_stand_ins.h"
#include "support/window_layouts.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_back_ground.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using BackGroundRgb = std::array<int, 3>;

// The room picture is blue-grey, the first try-on picture rose.
bool BackGroundIsRoomBlue(const BackGroundRgb& c)
{
    return c[2] > c[1] + 15 && c[1] > c[0] + 10;
}

bool BackGroundIsTryOnRose(const BackGroundRgb& c)
{
    return c[0] > c[2] + 30 && c[2] > c[1] + 15;
}

class BackGroundWindow : public SceneWindowTest
{
protected:
    void SetUp() override
    {
        SceneWindowTest::SetUp();
        m_Interface = std::make_unique<SGI_InterfaceController>();
        m_Camera = m_Scene->Scene_GetCurrentCamera();
        if (!m_Camera)
        {
            m_Scene->Scene_SetCamera(m_Scene->Scene_GetCamera(MOS_StringTemp(u"camera"), 1));
            m_Camera = m_Scene->Scene_GetCurrentCamera();
        }
        ASSERT_NE(m_Camera, nullptr);
    }
    void TearDown() override
    {
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        for (auto& made : m_Made)
            if (DAB_Node* node = made->Get()) factory->Factory_DeleteNode(&node, 0, 1);
        m_Made.clear();
        m_Layouts.reset();
        TST_ClearChatHost();
        if (REN_Scene* render = m_Scene->Scene_GetRenderScene()) render->m_SkyBox = nullptr;
        m_Interface.reset();
        SceneWindowTest::TearDown();
    }
    // A background window of the scene from its template, started; with a layout file in place of
    // the template's.
    SGS_BackGround* Start(const char16_t* name = u"0", const char* layout = nullptr)
    {
        auto* window = m_Scene->CreateMember<SGS_BackGround>(MOS_StringTemp(name), nullptr, 1);
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        m_Made.push_back(std::make_unique<RTTI_Reference<SGS_Member>>(window));
        if (layout)
        {
            auto* usi = static_cast<DAB_String*>(window->Node_GetChild(MOS_StringTemp(u"usi"), 0));
            EXPECT_NE(usi, nullptr);
            if (usi) usi->String_SetValue(MOS_StringTemp(SGS_Menu::Text(layout)), 0);
        }
        window->Menu_Start();
        EXPECT_NE(window->Menu_GetWindow(), nullptr);
        return window;
    }
    USI_Node* Node(SGS_BackGround* window, const char16_t* name)
    {
        return window->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name));
    }
    // A loaded texture of the size in one colour.
    static DRE_Texture* Picture(int32_t w, int32_t h, PIG_Color::BGRA_U8 colour)
    {
        DRE_ResourceManager* manager = DRE_Device::GetStaticDevice()->Device_GetResourceManager();
        DRE_Texture* texture = manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2);
        PIG_Bitmap32 pixels;
        pixels.Bitmap_ReconstructToSize({w, h});
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixels.Bitmap_At(x, y) = colour;
        EXPECT_EQ(texture->Texture_CreateFromBitmap(DRE_Texture::FLAG_OPAQUE, pixels), 1);
        return texture;
    }
    // The camera's view and sniper scales at once.
    void Zoom(float view, float sniper)
    {
        m_Camera->Camera_SetZoomA(view, view, 0.0f);
        m_Camera->Camera_SetZoomAndOffset(sniper, sniper, 0.0f, 0.0f, 0.0f);
        m_Camera->Camera_Update();
    }

    std::unique_ptr<SGI_InterfaceController> m_Interface;
    std::unique_ptr<WindowLayouts> m_Layouts;
    std::vector<std::unique_ptr<RTTI_Reference<SGS_Member>>> m_Made;
    SGS_Camera* m_Camera = nullptr;
};
} // namespace

TEST_F(BackGroundWindow, BarsBackBitmapsAndTheScenePlacementFollowTheScreenSize)
{
    SGS_BackGround* window = Start();
    ASSERT_NE(window, nullptr);
    const struct
    {
        int w, h;
        float bar;
    } cases[] = {{1280, 720, 360.0f}, {1280, 721, 361.0f}, {160, 120, 60.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        SetScreen(c.w, c.h);
        // The renderer's resolution change lays the window out again.
        m_Glue->DisplayResolutionChanged.Event_Fire(PIG_Point{c.w, c.h}, PIG_Point{c.w, c.h});
        EXPECT_FLOAT_EQ(Node(window, u"UpperBarPos")->m_Position.y, -c.bar);
        EXPECT_FLOAT_EQ(Node(window, u"LowerBarPos")->m_Position.y, c.bar);
        for (const char16_t* name :
             {u"MenuBackBitmap0", u"MenuBackBitmap1", u"MenuBackBitmap2", u"MenuBackBitmap3"})
        {
            const MAT_Vector3& scale = Node(window, name)->m_Scale;
            EXPECT_FLOAT_EQ(scale.x, float(c.w + 10));
            EXPECT_FLOAT_EQ(scale.z, 0.0f);
        }
        // The render device here is of neither kind 2 nor 3: x is pulled back by 0.9999999.
        const MAT_Vector2 at = m_Scene->Scene_GetScreenPosition();
        EXPECT_NEAR(at.x * float(c.w), float(c.w) / 2.0f - 0.9999999f, 0.01f);
        EXPECT_NEAR(at.y * float(c.h), float(c.h) / 2.0f, 0.01f);
    }
    SetScreen(kWidth, kHeight);
}

TEST_F(BackGroundWindow, TheModeTheOverlayModeAndTheFlagsChooseTheSlot)
{
    SGS_BackGround* window = Start();
    ASSERT_NE(window, nullptr);
    const struct
    {
        int mode;
        int storedMode;
        int slot;
    } modes[] = {{0, 0, 0}, {1, 1, 3}, {2, 2, 4}, {3, 3, 5}, {4, 4, 6}, {7, 1, 3}, {-1, 1, 3}};
    for (const auto& c : modes)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        window->BackGround_SetMode(c.mode, m_Scene);
        EXPECT_EQ(window->BackGround_GetMode(), c.storedMode);
        EXPECT_EQ(window->BackGround_ChooseSlot(), c.slot);
        EXPECT_EQ(window->BackGround_GetSlot(c.slot).scene.Get(), m_Scene);
    }

    // Overlay mode hides the picture whatever the mode, and switches the renderer's clears.
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->m_FrameFlags |= REN_Renderer::FRAME_ALT_CLEAR_COLOR | REN_Renderer::FRAME_ALT_CLEAR_DEPTH;
    window->BackGround_SetMode(3, nullptr);
    window->BackGround_SetOverlayMode(1);
    EXPECT_EQ(window->BackGround_ChooseSlot(), 0);
    EXPECT_EQ(renderer->m_FrameFlags & 0x1C0u, 0x100u);
    // The orientation flag wins over the overlay mode: slot 2 on a wide screen, 1 on a tall one.
    window->BackGround_SetOrientation(1);
    EXPECT_EQ(window->BackGround_ChooseSlot(), 2);
    SetScreen(100, 200);
    EXPECT_EQ(window->BackGround_ChooseSlot(), 1);
    SetScreen(kWidth, kHeight);
    window->BackGround_SetOrientation(0);
    window->BackGround_SetOverlayMode(0);
    EXPECT_EQ(renderer->m_FrameFlags & 0x100u, 0u);
    EXPECT_EQ(window->BackGround_ChooseSlot(), 5);
    EXPECT_NE(window->BackGround_GetFlags() & SGS_BackGround::BF_REFRESH, 0u);
    // Setting the state it already has changes nothing but asks for a refresh.
    renderer->m_FrameFlags |= REN_Renderer::FRAME_ALT_CLEAR_COLOR;
    window->BackGround_SetOverlayMode(0);
    EXPECT_NE(renderer->m_FrameFlags & REN_Renderer::FRAME_ALT_CLEAR_COLOR, 0u);
    renderer->m_FrameFlags &=
        ~uint32_t(REN_Renderer::FRAME_ALT_CLEAR_COLOR | REN_Renderer::FRAME_ALT_CLEAR_DEPTH);

    // A custom picture goes before the mode; a new mode clears it.
    DRE_Texture* texture = Picture(8, 8, {0, 0, 255, 255});
    window->BackGround_SetTexture(texture, 2, m_Scene);
    EXPECT_EQ(window->BackGround_ChooseSlot(), SGS_BackGround::kCustomSlot);
    window->BackGround_SetMode(1, nullptr);
    EXPECT_EQ(window->BackGround_ChooseSlot(), 3);
}

TEST_F(BackGroundWindow, PicturesCoverTheScreenOrKeepTheirSizeAndTheCustomSlotSwapsTextureForSkyBox)
{
    SGS_BackGround* window = Start();
    ASSERT_NE(window, nullptr);
    SetScreen(1920, 1080);
    RTTI_Reference<DRE_Texture> texture(Picture(1024, 512, {0, 0, 255, 255}));
    window->BackGround_SetTexture(texture.Get(), 3, m_Scene);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(window->BackGround_GetFlags() & SGS_BackGround::BF_REFRESH, 0u);
    EXPECT_EQ(window->BackGround_GetShownSlot(), SGS_BackGround::kCustomSlot);
    // Scaled by 2.109375 from the height.
    EXPECT_EQ(window->BackGround_GetBitmap()->Bitmap_GetSize(), (PIG_Point{2160, 1080}));
    ASSERT_NE(window->BackGround_GetCanvas(), nullptr);
    EXPECT_EQ(window->BackGround_GetCanvas()->ExternalBitmap.Get(), window->BackGround_GetBitmap());
    EXPECT_EQ(window->BackGround_GetCanvas()->Fit, 3);
    EXPECT_EQ(window->Menu_SnapsToPixels(), 1);

    // The fixed picture keeps its own size, and the window then does not snap to pixels.
    window->BackGround_SetFixedPicture(1);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(window->BackGround_GetBitmap()->Bitmap_GetSize(), (PIG_Point{1024, 512}));
    EXPECT_EQ(window->Menu_SnapsToPixels(), 0);
    window->BackGround_SetFixedPicture(0);

    // A sky box for the custom slot drops the texture and goes to the scene's render scene; clearing
    // the slot takes it away again.
    REN_Scene* render = m_Scene->Scene_GetRenderScene();
    ASSERT_NE(render, nullptr);
    DRE_ResourceManager* manager = DRE_Device::GetStaticDevice()->Device_GetResourceManager();
    RTTI_Reference<DRE_SkyBox> sky(manager->ResourceManager_GetSkyBox(MOS_StringT<24, 1>(), 2));
    ASSERT_NE(sky.Get(), nullptr);
    window->BackGround_SetSkyBox(sky.Get(), m_Scene);
    const SGS_BackGround::Slot& custom = window->BackGround_GetSlot(SGS_BackGround::kCustomSlot);
    EXPECT_EQ(custom.texture.Get(), nullptr);
    EXPECT_EQ(custom.fit, 0);
    EXPECT_NE(window->BackGround_GetFlags() & SGS_BackGround::BF_CUSTOM_PICTURE, 0u);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(render->m_SkyBox.Get(), sky.Get());
    EXPECT_EQ(window->BackGround_GetBitmap()->Bitmap_GetSize(), (PIG_Point{0, 0}));
    window->BackGround_SetTexture(nullptr, 0, nullptr);
    EXPECT_EQ(render->m_SkyBox.Get(), nullptr);
    EXPECT_EQ(custom.skyBox.Get(), nullptr);
    EXPECT_EQ(window->BackGround_GetFlags() & SGS_BackGround::BF_CUSTOM_PICTURE, 0u);
    // A scene without a sky box loses the one its render scene had.
    render->m_SkyBox = sky.Get();
    window->BackGround_SetSkyBox(nullptr, m_Scene);
    EXPECT_EQ(render->m_SkyBox.Get(), nullptr);
    EXPECT_EQ(window->BackGround_GetFlags() & SGS_BackGround::BF_CUSTOM_PICTURE, 0u);
    SetScreen(kWidth, kHeight);
}

TEST_F(BackGroundWindow, APictureNotLoadedYetShowsNothingAndIsTriedAgainAtTheNextUpdate)
{
    SGS_BackGround* window = Start();
    ASSERT_NE(window, nullptr);
    DRE_ResourceManager* manager = DRE_Device::GetStaticDevice()->Device_GetResourceManager();
    RTTI_Reference<DRE_Texture> pending(manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2));
    ASSERT_EQ(pending.Get()->m_Flags & DRE_Texture::FLAG_LOADED, 0u);
    window->BackGround_SetTexture(pending.Get(), 0, nullptr);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(window->BackGround_GetBitmap()->Bitmap_GetSize(), (PIG_Point{0, 0}));
    EXPECT_NE(window->BackGround_GetFlags() & SGS_BackGround::BF_REFRESH, 0u);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_NE(window->BackGround_GetFlags() & SGS_BackGround::BF_REFRESH, 0u);

    PIG_Bitmap32 pixels;
    pixels.Bitmap_ReconstructToSize({320, 240});
    ASSERT_EQ(pending.Get()->Texture_CreateFromBitmap(DRE_Texture::FLAG_OPAQUE, pixels), 1);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(window->BackGround_GetFlags() & SGS_BackGround::BF_REFRESH, 0u);
    // 320 x 240 covering 160 x 120: scale 0.5.
    EXPECT_EQ(window->BackGround_GetBitmap()->Bitmap_GetSize(), (PIG_Point{160, 120}));
}

TEST_F(BackGroundWindow, TheParallaxFollowsTheSlotScenesPositionAndZoom)
{
    SGS_BackGround* window = Start();
    ASSERT_NE(window, nullptr);
    SetScreen(1280, 720);
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_BACKGROUND_FOLLOWS);
    Zoom(1.0f, 1.0f);
    window->BackGround_SetMode(1, m_Scene);
    window->Menu_Update(0.0f, 0.0f);
    m_Scene->Scene_SetScreenPosition(MAT_Vector2{0.75f, 0.5f}, 1);
    USI_Node_Bitmap* canvas = window->BackGround_GetCanvas();
    ASSERT_NE(canvas, nullptr);
    // k = (1.15 - 1) x 0.25.
    EXPECT_NEAR(window->BackGround_GetParallax(), 0.0375f, 1e-6f);
    EXPECT_NEAR(canvas->m_Scale.x, 1.0375f, 1e-6f);
    EXPECT_NEAR(canvas->m_Scale.y, 1.0375f, 1e-6f);
    EXPECT_FLOAT_EQ(canvas->m_Scale.z, 1.0f);
    EXPECT_NEAR(canvas->m_Position.x, 12.0f, 1e-3f);
    EXPECT_NEAR(canvas->m_Position.y, 0.0f, 1e-3f);

    // A zoom by 2 gives k = (1.15 - 0.5) x 0.25 once the camera reports it.
    Zoom(2.0f, 1.0f);
    window->BackGround_UpdateParallax();
    EXPECT_NEAR(window->BackGround_GetParallax(), 0.1625f, 1e-6f);

    // Without the scene's follow flag, and with the fixed picture, the canvas stays.
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_BACKGROUND_FOLLOWS));
    m_Scene->Scene_SetScreenPosition(MAT_Vector2{0.25f, 0.5f}, 1);
    EXPECT_FLOAT_EQ(window->BackGround_GetParallax(), 0.0f);
    EXPECT_FLOAT_EQ(canvas->m_Scale.x, 1.0f);
    EXPECT_FLOAT_EQ(canvas->m_Position.x, 0.0f);
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_BACKGROUND_FOLLOWS);
    window->BackGround_SetFixedPicture(1);
    m_Scene->Scene_SetScreenPosition(MAT_Vector2{0.75f, 0.5f}, 1);
    EXPECT_FLOAT_EQ(canvas->m_Position.x, 0.0f);
    SetScreen(kWidth, kHeight);
}

TEST_F(BackGroundWindow, HitsSnapshotSwitchAndTheMenuBarWithoutInterface)
{
    TST_GetChatHost().noGui = [] { return 1; };
    SGS_BackGround* window = Start();
    ASSERT_NE(window, nullptr);
    auto* bar = USI_Node_Switch::DynamicCast(Node(window, u"MenuBarSwitch"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->ActiveChild, 0);
    window->BackGround_ShowMenuBar(1);
    EXPECT_EQ(bar->ActiveChild, 1);
    window->BackGround_ShowMenuBar(5);
    EXPECT_EQ(bar->ActiveChild, 5);
    EXPECT_EQ(bar->GetActiveChild(), nullptr);

    EXPECT_NE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_SNAP_BACKGROUND, 0u);
    m_Interface->SnapBackground.Event_Fire(0);
    EXPECT_EQ(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_SNAP_BACKGROUND, 0u);
    m_Interface->SnapBackground.Event_Fire(1);
    EXPECT_NE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_SNAP_BACKGROUND, 0u);

    // Every point nobody claimed is the window's; a point another window claimed is not.
    SGS_ScenePick free;
    free.m_PickPoint = {10, 10};
    EXPECT_EQ(window->Menu_HitTest(free), 1);
    EXPECT_EQ(free.m_Menu.Get(), window);
    SGS_BackGround* other = Start(u"other");
    ASSERT_NE(other, nullptr);
    SGS_ScenePick claimed;
    claimed.m_PickPoint = {10, 10};
    claimed.ScenePick_SetMenuCandidate(other);
    EXPECT_EQ(window->Menu_HitTest(claimed), 0);
    EXPECT_EQ(claimed.m_Menu.Get(), other);
}

TEST_F(BackGroundWindow, ALayoutWithoutItsWindowsOnlySkipsTheirSteps)
{
    m_Layouts = std::make_unique<WindowLayouts>();
    m_Layouts->Layout("bareback", WindowLayouts::Root("BareRoot"));
    SGS_BackGround* window = Start(u"bare", "gui/bareback.usi");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->BackGround_GetCanvas(), nullptr);
    SetScreen(1280, 720);
    window->BackGround_Layout();
    window->BackGround_ShowMenuBar(0);
    window->BackGround_SetMode(3, m_Scene);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(window->BackGround_GetShownSlot(), 5);
    EXPECT_NEAR(m_Scene->Scene_GetScreenPosition().x * 1280.0f, 640.0f - 0.9999999f, 0.01f);
    SetScreen(kWidth, kHeight);
}

TEST_F(BackGroundWindow, TheRoomPictureShowsShiftsWithTheSceneAndTheTryOnPictureForMode3)
{
    SGS_BackGround* window = Start();
    ASSERT_NE(window, nullptr);
    window->BackGround_SetMode(1, m_Scene);
    // Past the window's show zoom.
    Beats(12);
    EXPECT_EQ(window->BackGround_GetShownSlot(), 3);
    const PIG_Bitmap32 room = Capture();
    const int cx = kWidth / 2, cy = kHeight / 2;
    for (const PIG_Point p : {PIG_Point{cx, cy}, PIG_Point{10, 10}, PIG_Point{kWidth - 10, kHeight - 10}})
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_TRUE(BackGroundIsRoomBlue(Rgb(room, p.x, p.y)));
    }
    // The picture grows lighter to the right.
    EXPECT_GT(Rgb(room, kWidth - 10, cy)[2], Rgb(room, 10, cy)[2] + 20);

    // The scene moved to the right with the follow flag: the canvas, zoomed by k = 0.225 for a view
    // scale of 4, shifts right by 18 pixels, so the centre shows a darker part of the picture.
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_BACKGROUND_FOLLOWS);
    Zoom(4.0f, 1.0f);
    window->BackGround_SetMode(1, m_Scene);
    Beats(1);
    m_Scene->Scene_SetScreenPosition(MAT_Vector2{1.0f, 0.5f}, 1);
    Beats(2);
    EXPECT_NEAR(window->BackGround_GetCanvas()->m_Position.x, 18.0f, 1e-3f);
    const PIG_Bitmap32 moved = Capture();
    EXPECT_LT(Rgb(moved, cx, cy)[2], Rgb(room, cx, cy)[2] - 2);

    window->BackGround_SetMode(3, m_Scene);
    Beats(3);
    EXPECT_EQ(window->BackGround_GetShownSlot(), 5);
    EXPECT_TRUE(BackGroundIsTryOnRose(Rgb(Capture(), cx, cy)));
}
