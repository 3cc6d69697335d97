// One frame of a render scene drawn by the renderer on the real window and device: a sky box, a
// lit ground and two lit tops of one merged group that cast shadows on it, and scene windows behind
// and in front of them, read back at chosen points; the renderer's description texts; and items of
// one mesh drawn together, whose frame is the frame of the items drawn one by one.
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/picture_test_util.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "render/dre_mesh.h"
#include "render/dre_render_pass.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/dx11_device.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material.h"
#include "render/mesh/mesh_parts.h"
#include "render/render_drawing.h"
#include "render/scene/ren_frame.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "ui/usi_node_window.h"
#include "window/vis_render_host.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FrameRgb = std::array<int, 3>;

constexpr int32_t kFrameSize = 128;
const FrameRgb kFrameSky{90, 40, 160};

// A horizontal quad from (x0, y0) to (x1, y1) at height z, facing up.
DRE_Mesh* FrameQuad(DRE_ResourceManager& manager, const char16_t* name, float x0, float y0, float x1, float y1,
                    float z)
{
    MSH_Mesh file(name);
    auto part = mesh_parts::QuadPart(u"paint", {{x0, y1, z}, {x1, y1, z}, {x0, y0, z}, {x1, y0, z}}, {0.0f, 0.0f, 1.0f});
    mesh_parts::AddParts(file, std::move(part));
    DRE_Mesh* mesh = manager.ResourceManager_GetMesh(name, 1);
    EXPECT_EQ(mesh->Mesh_Create(file, nullptr), 1);
    if (DRE_Material* material = mesh->Mesh_GetMaterial(0))
        material->m_Properties.Diffuse.m_Value.PropertyFlags.m_Value |= 1u
                                                                        << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
    return mesh;
}

// A camera at (0, -4, 4) that looks along +y, 30 degrees down, with a 90-degree view.
const RenFrameEye kFrameEye{{0, -4, 4},
                            {1, 0, 0},
                            {0, std::cos(0.5235988f), -std::sin(0.5235988f)},
                            {0, std::sin(0.5235988f), std::cos(0.5235988f)},
                            kFrameSize};

// Ambient light and a sun that shines down and towards +x (the light-box direction kFrameSun).
const MAT_Vector3 kFrameSun{0.70710677f, 0.0f, -0.70710677f};
void FrameLights(DOB_Illumination& lights)
{
    DOB_LightAmbient* ambient = lights.Illumination_CreateAmbientLight();
    ambient->m_Color = {0.3f, 0.3f, 0.3f};
    ASSERT_EQ(lights.Illumination_EnableLight(ambient), 1);
    DOB_LightParallel* sun = lights.Illumination_CreateParallelLight();
    sun->m_WorldDirection = kFrameSun;
    ASSERT_EQ(lights.Illumination_EnableLight(sun), 1);
}

// A viewport of the owner that shows the scene through the call-back.
VIS_Viewport* FrameViewport(void* owner, RenSceneCallBack& callBack, REN_Scene* scene)
{
    VIS_Viewport* viewport = VIS_ViewportManager::ViewportManager_GetInstance()->Viewport_Create(owner);
    callBack.m_Scene = scene;
    viewport->Viewport_SetCallBack(&callBack);
    return viewport;
}

class SceneFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port::desktop::DiscardMessages();
        m_Os = std::make_unique<OS_Windows>();
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        m_Renderer = new REN_Renderer_WinOS();
        // The window sets the screen to its own size: a square screen from here on.
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kFrameSize, kFrameSize}, {0, 0, kFrameSize, kFrameSize}, 32, 0.0f,
                                 1.0f);
        m_Renderer->Renderer_UpdateScreenSize();
    }
    void TearDown() override
    {
        delete m_Renderer;
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        m_Os.reset();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        port::desktop::DiscardMessages();
    }
    static DX11_Device* Device() { return DX11_Device::GetStaticDevice(); }

    std::unique_ptr<OS_Windows> m_Os;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    REN_Renderer_WinOS* m_Renderer = nullptr;
};

// A window that covers one screen rectangle and draws a bitmap of one colour over it.
class FrameBitmapWindow : public USI_Node_Window
{
public:
    FrameBitmapWindow(DRE_ResourceManager& manager, const char16_t* name, FrameRgb colour, float x0, float y0,
                      float x1, float y1)
        : m_Rect{x0, y0, x1, y1}
    {
        PIG_Bitmap32 picture;
        picture.Reconstruct(4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                picture.Bitmap_At(x, y) = {uint8_t(colour[2]), uint8_t(colour[1]), uint8_t(colour[0]), 255};
        m_Bitmap = manager.ResourceManager_GetBitmap(MOS_StringT<24, 1>(name), 2);
        const uint32_t opaque = DRE_Texture::FLAG_OPAQUE;
        EXPECT_EQ(m_Bitmap->Bitmap_SetFromBitmap(picture, &opaque, nullptr, {0, 0}), 1);
        m_Transformation.Transformation_Reset();
        m_Transformation.Transformation_SetPixelPerspective(kFrameSize, kFrameSize, 1.0f, 1000.0f, 100.0f, {0, 0});
    }
    void MenuWindow_Render(int32_t, int32_t, MODE mode, std::vector<REN_WindowQuad>* quads) override
    {
        const float* r = m_Rect;
        if (mode == MODE_COLLECT)
        {
            quads->push_back({0, {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[3]}, {r[2], r[1]}}});
            return;
        }
        MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
        model.origin = {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2, 0.0f};
        m_Transformation.Transformation_SetModelCoordinateSystem(model);
        ++m_Draws;
        EXPECT_EQ(m_Bitmap->Bitmap_Draw(&m_Transformation, r[2] - r[0], r[3] - r[1], 0, MenuWindow_GetColor(), 0,
                                        1.0f, {0.5f, 0.5f, 0.5f}),
                  1);
    }

    float m_Rect[4];
    RTTI_Reference<DRE_Bitmap> m_Bitmap;
    DOB_Transformation m_Transformation;
    int m_Draws = 0;
};

FrameRgb FrameAt(const PIG_Bitmap32& screen, std::array<int32_t, 2> p)
{
    return kFrameEye.At(screen, p);
}
} // namespace

TEST_F(SceneFrame, SkyBehindLitMeshesInFrontShadowOnTheGround)
{
    ASSERT_NE(Device(), nullptr);
    DRE_ResourceManager* manager = Device()->Device_GetResourceManager();
    ASSERT_EQ(m_Renderer->m_ScreenSize, (PIG_Point{kFrameSize, kFrameSize}));

    // The sky: one colour on every face.
    TempFolder dir;
    for (const char* suffix : {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"})
    {
        PIG_Bitmap32 face;
        face.Reconstruct(4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                face.Bitmap_At(x, y) = {uint8_t(kFrameSky[2]), uint8_t(kFrameSky[1]), uint8_t(kFrameSky[0]), 255};
        ASSERT_EQ(PIG_SaveBitmapToFile(dir.Name(std::string("sky") + suffix + ".png"), face, 0,
                                       MOS_StringTemp(u".png"), 0),
                  1);
    }
    auto scene = std::make_unique<REN_Scene>();
    scene->m_SkyBox.Reference_Assign(manager->ResourceManager_GetSkyBox(MOS_StringT<24, 1>("sky"), 2));
    ASSERT_TRUE(scene->m_SkyBox);
    ASSERT_EQ(scene->m_SkyBox->SkyBox_CreateFromFile(dir.Name("sky.png"), 0), 1);

    // A green ground, and two red tops a unit above it that share one mesh and merge.
    RTTI_Reference<DRE_Mesh> groundMesh(FrameQuad(*manager, u"ground", -5, -2, 5, 8, 0));
    RTTI_Reference<DRE_Mesh> topMesh(FrameQuad(*manager, u"top", -0.5f, -0.5f, 0.5f, 0.5f, 0));
    REN_Visual* ground = scene->Scene_CreateVisual();
    ground->Visual_SetVisible(1);
    ground->Visual_SetColor({0.2f, 0.8f, 0.2f, 1.0f}, 0.0f);
    ground->Visual_SetMesh(REN_Visual::kNoBatchingKey, groundMesh.Get(), 1);
    REN_Visual* tops[2];
    const MAT_Vector3 topAt[2] = {{-2, 2, 1}, {2, 2, 1}};
    for (int i = 0; i < 2; ++i)
    {
        tops[i] = scene->Scene_CreateVisual();
        tops[i]->Visual_SetVisible(1);
        tops[i]->Visual_SetColor({0.9f, 0.1f, 0.1f, 1.0f}, 0.0f);
        MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
        at.origin = topAt[i];
        tops[i]->Visual_SetPlacement(at, MAT_CoordinateSystem::GetStaticIdentity());
        tops[i]->Visual_SetMesh(uintptr_t(topMesh.Get()), topMesh.Get(), 2);
    }
    // Unchanged for two batching ages: the first frame's collection merges the tops.
    for (int i = 0; i < 40; ++i) scene->Scene_IncrementChangeCount();

    // Ambient light and a sun that shines down and towards +x: each top's shadow lies one unit
    // to its right on the ground.
    DOB_Illumination lights(1, 1, 4);
    ASSERT_NO_FATAL_FAILURE(FrameLights(lights));
    scene->m_ShadowIntensity = 1.0f;

    const RenFrameEye& eye = kFrameEye;
    DOB_Transformation camera;
    eye.Look(camera);
    camera.Transformation_SetLightFromBox(kFrameSun, MAT_Angle(), GEO_Box{{-6, -3, -1}, {6, 9, 3}});

    VIS_ViewportManager* viewports = VIS_ViewportManager::ViewportManager_GetInstance();
    RenSceneCallBack callBack;
    VIS_Viewport* viewport = FrameViewport(this, callBack, scene.get());

    const auto sky = eye.Pixel({0, 40, 12});
    const auto shadowOfLeft = eye.Pixel({-1, 2, 0});
    const auto litGround = eye.Pixel({1, 2, 0});
    const std::array<int32_t, 2> topPixels[2] = {eye.Pixel(topAt[0]), eye.Pixel(topAt[1])};
    struct Case
    {
        const char* what;
        REN_Renderer::RENDER_QUALITY shadowQuality;
        uint32_t lightState;
        bool shadowed;
    } cases[] = {
        {"shadow pass on", REN_Renderer::RQ_LOW, DOB_Illumination::STATE_SHADOW, true},
        {"light set asks for no shadow", REN_Renderer::RQ_LOW, 0, false},
        {"no shadow buffer", REN_Renderer::RQ_OFF, DOB_Illumination::STATE_SHADOW, false},
    };
    auto drawFrame = [&](PIG_Bitmap32& screen) { RenDrawFirstFrame(*m_Renderer, viewport, &camera, &lights, screen); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Renderer->Renderer_SetShadowQuality(c.shadowQuality);
        lights.m_State = c.lightState;
        PIG_Bitmap32 screen;
        ASSERT_NO_FATAL_FAILURE(drawFrame(screen));

        // The tops are drawn through their merged group.
        ASSERT_EQ(scene->Scene_CollectMeshVisuals().size(), 1u);
        EXPECT_NE(tops[0]->m_Flags & tops[1]->m_Flags & REN_Visual::FLAG_BATCHED, 0u);
        for (const auto& p : topPixels)
        {
            const FrameRgb top = FrameAt(screen, p);
            EXPECT_GT(top[0], 150) << p[0] << "," << p[1];
            EXPECT_LT(top[1], top[0] / 3);
        }
        const FrameRgb behind = FrameAt(screen, sky);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(behind[i], kFrameSky[i], 3) << "sky channel " << i;
        const FrameRgb lit = FrameAt(screen, litGround);
        const FrameRgb dark = FrameAt(screen, shadowOfLeft);
        EXPECT_GT(lit[1], 150);
        EXPECT_LT(lit[0], lit[1] / 2);
        if (c.shadowed)
            EXPECT_LT(dark[1], lit[1] / 2) << "lit " << lit[1] << " shadow " << dark[1];
        else
            EXPECT_NEAR(dark[1], lit[1], 8);
    }

    // Scene windows: one behind the 3D content over the whole screen, one in front over the right
    // top. The sky box is covered, the meshes are drawn over the back window, the front one on top.
    const FrameRgb backColour{20, 60, 200}, frontColour{230, 220, 20};
    const float size = float(kFrameSize);
    const std::array<int32_t, 2> right = topPixels[1];
    FrameBitmapWindow back(*manager, u"backwindow", backColour, 0.0f, 0.0f, size, size);
    FrameBitmapWindow front(*manager, u"frontwindow", frontColour, float(right[0] - 4), float(right[1] - 4),
                            float(right[0] + 4), float(right[1] + 4));
    for (FrameBitmapWindow* window : {&front, &back})
    {
        REN_Menu* menu = scene->Scene_CreateMenu();
        menu->Menu_SetWindow(window);
        menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
        menu->Menu_SetFlag(REN_Menu::FLAG_FRONT, window == &front);
    }
    PIG_Bitmap32 screen;
    ASSERT_NO_FATAL_FAILURE(drawFrame(screen));
    EXPECT_EQ(back.m_Draws, 1);
    EXPECT_EQ(front.m_Draws, 1);
    const FrameRgb behind = FrameAt(screen, sky);
    const FrameRgb onTop = FrameAt(screen, right);
    const FrameRgb left = FrameAt(screen, topPixels[0]);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(behind[i], backColour[i], 3) << "back window channel " << i;
        EXPECT_NEAR(onTop[i], frontColour[i], 3) << "front window channel " << i;
    }
    EXPECT_GT(left[0], 150);
    EXPECT_LT(left[1], left[0] / 3);
    EXPECT_GT(FrameAt(screen, litGround)[1], 150);
    viewports->ViewportManager_DeleteViewport(this);
}

namespace
{
// One item of the instancing cases: its tile (0 or 1, each of its own material), where it stands,
// its tilt about x, and its colour's alpha and red.
struct FrameCopy
{
    int tile;
    MAT_Vector3 at;
    float tilt = 0.0f;
    float alpha = 1.0f;
    float red = 0.9f;
};

// The frames with the items drawn together and one by one, and their draws.
struct FramePair
{
    PIG_Bitmap32 together, alone;
    int32_t drawsTogether = 0, drawsAlone = 0;
};

// The number of pixels in which the two frames differ.
int32_t FrameDifferences(const PIG_Bitmap32& a, const PIG_Bitmap32& b)
{
    int32_t differ = 0;
    for (int32_t y = 0; y < kFrameSize; ++y)
        for (int32_t x = 0; x < kFrameSize; ++x)
        {
            const PIG_Color::BGRA_U8 p = a.Bitmap_At(x, y), q = b.Bitmap_At(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) ++differ;
        }
    return differ;
}

class SceneFrameCopies : public SceneFrame
{
protected:
    // Draws a lit, shadowed ground with the copies on it, once with the renderer's instancing and
    // once with every item on its own.
    void DrawBoth(const std::vector<FrameCopy>& copies, FramePair& out)
    {
        DRE_ResourceManager* manager = Device()->Device_GetResourceManager();
        RTTI_Reference<DRE_Mesh> groundMesh(FrameQuad(*manager, u"copyground", -5, -2, 5, 8, 0));
        RTTI_Reference<DRE_Mesh> tiles[2] = {
            RTTI_Reference<DRE_Mesh>(FrameQuad(*manager, u"tile0", -0.5f, -0.5f, 0.5f, 0.5f, 0)),
            RTTI_Reference<DRE_Mesh>(FrameQuad(*manager, u"tile1", -0.3f, -0.6f, 0.3f, 0.6f, 0))};
        auto scene = std::make_unique<REN_Scene>();
        REN_Visual* ground = scene->Scene_CreateVisual();
        ground->Visual_SetVisible(1);
        ground->Visual_SetColor({0.2f, 0.8f, 0.2f, 1.0f}, 0.0f);
        ground->Visual_SetMesh(REN_Visual::kNoBatchingKey, groundMesh.Get(), 1);
        for (const FrameCopy& c : copies)
        {
            REN_Visual* v = scene->Scene_CreateVisual();
            v->Visual_SetVisible(1);
            v->Visual_SetColor({c.red, c.tile ? 0.3f : 0.1f, c.tile ? 0.9f : 0.1f, c.alpha}, 0.0f);
            MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
            at.origin = c.at;
            const float cs = std::cos(c.tilt), sn = std::sin(c.tilt);
            at.axes.row[1] = {0.0f, cs, sn};
            at.axes.row[2] = {0.0f, -sn, cs};
            v->Visual_SetPlacement(at, MAT_CoordinateSystem::GetStaticIdentity());
            v->Visual_SetMesh(REN_Visual::kNoBatchingKey, tiles[c.tile].Get(), 1);
        }
        // The sun casts the tiles' shadows.
        DOB_Illumination lights(1, 1, 4);
        ASSERT_NO_FATAL_FAILURE(FrameLights(lights));
        lights.m_State = DOB_Illumination::STATE_SHADOW;
        scene->m_ShadowIntensity = 1.0f;
        m_Renderer->Renderer_SetShadowQuality(REN_Renderer::RQ_LOW);
        DOB_Transformation camera;
        kFrameEye.Look(camera);
        camera.Transformation_SetLightFromBox(kFrameSun, MAT_Angle(), GEO_Box{{-6, -3, -1}, {6, 9, 3}});

        RenSceneCallBack callBack;
        VIS_Viewport* viewport = FrameViewport(this, callBack, scene.get());
        const int32_t bit = 13; // DRE_RenderPass::OPTION_NO_INSTANCING
        ASSERT_EQ(1u << bit, uint32_t(DRE_RenderPass::OPTION_NO_INSTANCING));
        for (bool alone : {true, false})
        {
            m_Renderer->Renderer_SetFlag(bit, alone ? 1 : 0);
            ASSERT_NO_FATAL_FAILURE(
                RenDrawFirstFrame(*m_Renderer, viewport, &camera, &lights, alone ? out.alone : out.together));
            (alone ? out.drawsAlone : out.drawsTogether) = int32_t(Device()->m_LastDrawCalls);
        }
        m_Renderer->Renderer_SetFlag(bit, 0);
        VIS_ViewportManager::ViewportManager_GetInstance()->ViewportManager_DeleteViewport(this);
    }
};
} // namespace

TEST_F(SceneFrameCopies, ItemsOfOneMeshDrawnTogetherLookAsDrawnOneByOne)
{
    ASSERT_NE(Device(), nullptr);
    ASSERT_TRUE(Device()->GetDeviceD3D()->SupportsInstancing());
    // Rows of tiles that overlap as seen from the eye, at three heights above the ground, some
    // tilted. (None lies in the ground's plane: of two surfaces at exactly one depth the one drawn
    // later shows, so only such surfaces may change with the order of the draws.)
    std::vector<FrameCopy> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back({0, {-3.0f + 0.75f * float(i), 1.0f + 0.5f * float(i % 3), 0.05f + 0.3f * float(i % 3)},
                        0.4f * float(i % 2)});
    std::vector<FrameCopy> mixed;
    for (int i = 0; i < 8; ++i)
        mixed.push_back({i % 2, {-3.0f + 0.8f * float(i), 2.0f + 0.4f * float(i % 4), 0.05f + 0.2f * float(i % 3)},
                         -0.3f * float(i % 3)});
    std::vector<FrameCopy> transparent(rows.begin(), rows.begin() + 5);
    transparent[2].alpha = 0.5f;
    std::vector<FrameCopy> highlighted(rows.begin(), rows.begin() + 5);
    highlighted[3].red = 0.3f; // the touched item's colour
    struct Case
    {
        const char* what;
        const std::vector<FrameCopy>& copies;
        int32_t drawsSaved; // the items drawn together, less the draws that take them
    };
    const Case cases[] = {
        {"one mesh in many places", rows, 9 - 1},
        {"two meshes of two materials, interleaved", mixed, 8 - 2},
        {"a transparent item among them draws on its own", transparent, 4 - 1},
        {"a highlighted item among them draws on its own", highlighted, 4 - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePair frames;
        ASSERT_NO_FATAL_FAILURE(DrawBoth(c.copies, frames));
        EXPECT_EQ(FrameDifferences(frames.together, frames.alone), 0);
        EXPECT_EQ(frames.drawsAlone - frames.drawsTogether, c.drawsSaved)
            << frames.drawsAlone << " draws one by one, " << frames.drawsTogether << " together";
    }
}

TEST_F(SceneFrameCopies, WithoutInstancedDrawsTheItemsDrawOneByOne)
{
    ASSERT_NE(Device(), nullptr);
    // Set-up: the device answers as a driver without instanced draws.
    Device()->GetDeviceD3D()->InjectNoInstancing();
    std::vector<FrameCopy> copies;
    for (int i = 0; i < 6; ++i) copies.push_back({0, {-2.5f + float(i), 2.0f, 0.05f + 0.25f * float(i % 2)}});
    FramePair frames;
    ASSERT_NO_FATAL_FAILURE(DrawBoth(copies, frames));
    EXPECT_EQ(FrameDifferences(frames.together, frames.alone), 0);
    EXPECT_EQ(frames.drawsTogether, frames.drawsAlone);
}

TEST_F(SceneFrame, DescriptionsOfTheDevice)
{
    ASSERT_NE(Device(), nullptr);
    EXPECT_FALSE(m_Renderer->Renderer_GetGpuDescription().empty());
    EXPECT_EQ(m_Renderer->Renderer_GetRendererDescription().rfind("Direct3D 11 (", 0), 0u)
        << m_Renderer->Renderer_GetRendererDescription();
    EXPECT_EQ(m_Renderer->Renderer_GetRendererDescription().back(), ')');
    EXPECT_TRUE(m_Renderer->Renderer_GetTextureDescription().empty());
    m_Renderer->Renderer_ReleaseWindowAndDevice();
    EXPECT_TRUE(m_Renderer->Renderer_GetGpuDescription().empty());
    EXPECT_TRUE(m_Renderer->Renderer_GetRendererDescription().empty());
}
