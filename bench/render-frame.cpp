// Whole 1280 x 720 frames of the scene renderer: 50 or 200 lit spheres of 256 triangles with a
// 512 x 512 mip-mapped texture under a full-screen alpha-blended bitmap, and an empty scene with its
// sky box. "ours" draws them through the renderer's frame cycle on the application window; "peer"
// draws the same with the same programs, textures and states in raw OpenGL calls. Both end every
// frame by waiting for the rasteriser. Besides the wall time, each reports its CPU time per frame, of
// the main thread and of the whole process.
#include "gl_frame.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "platform/os_windows.h"
#include "render/dre_bitmap.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/dx11_device.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material.h"
#include "render/mesh/msh_mesh.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "window/vis_render_host.h"
#include "window/vis_viewport.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace port::gpu;

namespace
{

// The overlay tiles below divide this size exactly: 5 x 256 = 1280 and 3 x 240 = 720.
constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kTexture = 512, kSkyFace = 512;
constexpr int32_t kTileW = 256, kTileH = 240, kColumns = 5, kRows = 3;
// With 20 spheres to a row, 200 make ten full rows and 50 make two and a half.
constexpr int32_t kGridColumns = 20;
constexpr float kRadius = 0.8f, kDistance = 20.0f;

// A checkerboard in two colours.
PIG_Bitmap32 FrameChecker()
{
    PIG_Bitmap32 p;
    p.Reconstruct(kTexture, kTexture);
    for (int32_t y = 0; y < kTexture; ++y)
        for (int32_t x = 0; x < kTexture; ++x)
        {
            // The lowest bit of the XOR flips at every 32-pixel border. Pixel (40, 10) lies in
            // square (1, 0) and is dark; (40, 40) lies in (1, 1) and is light. This gives 16
            // squares to a side.
            const bool dark = ((x / 32) ^ (y / 32)) & 1;
            p.Bitmap_At(x, y) = {180, uint8_t(dark ? 90 : 200), uint8_t(dark ? 60 : 230), 255};
        }
    return p;
}

// The full-screen overlay: a gradient at half coverage, premultiplied.
PIG_Bitmap32 FrameOverlay()
{
    PIG_Bitmap32 p;
    p.Reconstruct(kWidth, kHeight);
    // The divisors keep the colours within the alpha of 128, as premultiplied pixels require: x /
    // 10 ends at 127, y / 6 at 119, and the third channel is 64.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            p.Bitmap_At(x, y) = {uint8_t(x / 10), uint8_t(y / 6), 64, 128};
    return p;
}

// Where sphere i stands: a grid 2 units apart, 20 units ahead.
MAT_Vector3 FrameSphereAt(int32_t i)
{
    // Sphere 0 is at (-19, 20, 9), sphere 19 at x = 19, and sphere 20 starts the next row at z =
    // 7. The last of 200 is at (19, 20, -9). At distance 20 the view reaches 20 units to each side
    // and 11.25 up and down, so all centres are in view. Both sides use this function.
    return {-19.0f + 2.0f * float(i % kGridColumns), kDistance, 9.0f - 2.0f * float(i / kGridColumns)};
}

// The camera at the origin looking along +y with a 90-degree horizontal view.
void FrameCamera(DOB_Transformation& t)
{
    t.Transformation_Reset();
    DOB_Frustum frustum;
    // The vertical angle follows from the aspect ratio: 2 * atan(720 / 1280) is about 1.025
    // radians or 58.7 degrees, which keeps the pixels square.
    frustum.Frustum_SetPerspective({0, 0}, 1.5707964f, 2.0f * std::atan(float(kHeight) / kWidth), 1, 1, 0.1f, 100.0f,
                                   1);
    // The same near and far distances, 0.1 and 100, that the frustum was built with.
    t.Transformation_SetProjection(frustum.m_Projection, 0.1f, 100.0f);
    t.Transformation_SetCameraCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
}

// ---- ours: the renderer on the application window ----

// Answers one render scene for a viewport.
class FrameCallBack : public VIS_Viewport::CallBack
{
    RTTI_DECLARE_CLASS_INLINE(FrameCallBack, "FrameCallBack", VIS_Viewport::CallBack)

public:
    RTTI_Node* CallBack_GetRenderScene() override { return m_Scene; }
    // Not owned. FrameOurs keeps the scene and deletes the viewport before it frees the scene.
    RTTI_Node* m_Scene = nullptr;
};

// The renderer with its window and device at 1280 x 720, data.big as a depot, a scene on a viewport.
struct FrameOurs
{
    FrameOurs()
    {
        // The window host is installed before the renderer is constructed.
        VIS_RenderHost::Install();
        renderer = std::make_unique<REN_Renderer_WinOS>();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // Existing canvases are removed first, so the 1280 x 720 one is the only canvas left.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, 32, 0.0f, 1.0f);
        // Called once the canvas has its size.
        renderer->Renderer_UpdateScreenSize();
        device = DX11_Device::GetStaticDevice();
        // Leaving here keeps manager null, so Ready answers false. Callers must test that first,
        // because scene and viewport are not there either.
        if (!device || !pack.open) return;
        manager = device->Device_GetResourceManager();
        scene = std::make_unique<REN_Scene>();
        callBack.m_Scene = scene.get();
        // The viewport is registered under this object's address and deleted under the same key,
        // so a FrameOurs must stay where it was constructed.
        viewport = VIS_ViewportManager::ViewportManager_GetInstance()->Viewport_Create(this);
        viewport->Viewport_SetCallBack(&callBack);
        FrameCamera(camera);
        ambient = lights.Illumination_CreateAmbientLight();
        ambient->m_Color = {0.3f, 0.3f, 0.3f};
        lights.Illumination_EnableLight(ambient);
        sun = lights.Illumination_CreateParallelLight();
        // Not quite of unit length; the peer divides the same vector by its length of about 1.001
        // before using it.
        sun->m_WorldDirection = {-0.4f, 0.8f, -0.45f};
        lights.Illumination_EnableLight(sun);
    }
    ~FrameOurs()
    {
        // The viewport goes first, since its callback still answers with the scene. Scene,
        // renderer and window host follow in that order. The test covers a constructor that left
        // early.
        if (viewport) VIS_ViewportManager::ViewportManager_GetInstance()->ViewportManager_DeleteViewport(this);
        scene.reset();
        renderer.reset();
        REN_SetWindowHost(nullptr);
        // Deletes the PNG files the benchmark wrote. If the folder was never created, this does
        // nothing.
        std::filesystem::remove_all(folder);
    }
    bool Ready() const { return manager != nullptr; }
    MOS_FileName File(const std::string& name) const { return MOS_FileName((folder / name).string().c_str()); }

    // One heart-beat: the window cannot be shown here, so frames are hidden ones, never presented.
    void Frame(const std::function<void()>& inFront)
    {
        // The steps depend on their order: the frame is begun, then the scene, and inFront draws
        // after the scene has been rendered but before it is ended, which places the overlay on
        // top.
        renderer->Renderer_UpdateScreenSize();
        renderer->Renderer_PresentAndBeginFrame(1);
        renderer->Renderer_BeginScene(viewport, 0.0f, 0.0f, &camera, &lights, 0, 2147483647);
        renderer->Renderer_RenderFrame();
        // The empty-scene benchmark passes nullptr, which makes an empty function that must not be
        // called.
        if (inFront) inFront();
        renderer->Renderer_EndScene();
        renderer->Renderer_FinishFrame();
        // Waits until OpenGL has carried out everything, so that the measured time includes the
        // rasterising and not just the issuing of commands.
        gl::Finish();
    }

    OS_Windows os;
    // Constructed before the constructor's body runs, which is why the body can already test
    // pack.open.
    GlFramePack pack;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_render_frame";
    std::unique_ptr<REN_Renderer_WinOS> renderer;
    // device, manager, viewport and the two lights are plain pointers to objects kept elsewhere;
    // the unique_ptrs here own only the renderer and the scene.
    DX11_Device* device = nullptr;
    DRE_ResourceManager* manager = nullptr;
    std::unique_ptr<REN_Scene> scene;
    FrameCallBack callBack;
    VIS_Viewport* viewport = nullptr;
    DOB_Transformation camera;
    DOB_Illumination lights{1, 1, 4};
    DOB_LightAmbient* ambient = nullptr;
    DOB_LightParallel* sun = nullptr;
};

// A sphere mesh of one part whose material is lit and textured.
DRE_Mesh* FrameSphereMesh(DRE_ResourceManager& manager, DRE_Texture* texture)
{
    // The mesh description is needed only while Mesh_Create runs; what the function returns is the
    // mesh obtained from the manager.
    MSH_Mesh file(u"sphere");
    file.m_Fragments = std::make_unique<std::vector<std::unique_ptr<MSH_Fragment>>>();
    auto part = GlFrameSpherePart(u"skin", kRadius);
    file.m_Fragments->push_back(std::move(part));
    // Mesh_Create reports success with 1. Any other result, or no mesh at all, gives null, which
    // the caller has to test.
    DRE_Mesh* mesh = manager.ResourceManager_GetMesh(u"sphere", 1);
    if (!mesh || mesh->Mesh_Create(file, nullptr) != 1) return nullptr;
    // The description has one fragment, so its material has index 0.
    DRE_MaterialProperties& m = mesh->Mesh_GetMaterial(0)->m_Properties;
    // IsEnabled is a bit position and has to be shifted into a mask. ORing it in leaves the other
    // flags as they were.
    const uint32_t on = 1u << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
    m.Base.m_Value.PropertyFlags.m_Value |= on;
    m.Diffuse.m_Value.PropertyFlags.m_Value |= on;
    // Enabled level by level: the diffuse part and the texture inside it carry separate flags.
    m.Diffuse.m_Value.DiffuseTexture.m_Value.PropertyFlags.m_Value |= on;
    m.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_SetTexture(texture);
    m.Specular.m_Value.PropertyFlags.m_Value |= on;
    // The peer puts the same 0.5 and 0.6 into its SpecularLevelGlossinessTextureOnOff constant.
    m.Specular.m_Value.SpecularLevel.m_Value = 0.5f;
    m.Specular.m_Value.SpecularGlossiness.m_Value = 0.6f;
    return mesh;
}

void OursSpheres(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    // Declared before the texture, mesh and overlay references. Locals are destroyed in reverse
    // order, so those are released while the renderer still exists.
    FrameOurs ours;
    // The folder must exist before the checkerboard can be saved into it.
    std::filesystem::create_directories(ours.folder);
    const uint32_t noFlags = 0;
    RTTI_Reference<DRE_Texture> texture;
    // Without a device the reference stays null, and the test below then stops before it touches
    // the file or the texture. Texture_CreateFromFile reports success with 0, unlike Mesh_Create.
    if (ours.Ready()) texture = ours.manager->ResourceManager_GetTexture(u"checker", 1);
    if (!texture ||
        !PIG_SaveBitmapToFile(ours.File("checker.png"), FrameChecker(), 0, MOS_StringTemp(u".png"), 0) ||
        texture->Texture_CreateFromFile(ours.File("checker.png"), &noFlags, -1) != 0)
    {
        state.SkipWithError("no device, data.big or texture");
        return;
    }
    RTTI_Reference<DRE_Mesh> mesh(FrameSphereMesh(*ours.manager, texture.Get()));
    if (!mesh)
    {
        state.SkipWithError("no mesh");
        return;
    }
    // Every visual gets the same mesh and differs only in its placement.
    for (int32_t i = 0; i < count; ++i)
    {
        REN_Visual* visual = ours.scene->Scene_CreateVisual();
        visual->Visual_SetVisible(1);
        MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
        at.origin = FrameSphereAt(i);
        visual->Visual_SetPlacement(at, MAT_CoordinateSystem::GetStaticIdentity());
        visual->Visual_SetMesh(REN_Visual::kNoBatchingKey, mesh.Get(), 2147483647);
    }
    // The overlay drawn in front, as a front menu draws its window.
    const std::vector<PIG_Rectangle> all;
    RTTI_Reference<DRE_Bitmap> overlay(ours.manager->ResourceManager_GetBitmap(MOS_StringT<24, 1>("overlay"), 2));
    // Split into 256 x 240 tiles, the size the peer cuts its overlay into.
    overlay->Bitmap_SetFromBitmap(FrameOverlay(), nullptr, &all, {kTileW, kTileH});
    DOB_Transformation pixels;
    pixels.Transformation_Reset();
    pixels.Transformation_SetPixelPerspective(kWidth, kHeight, 1.0f, 1000.0f, 100.0f, {0.0f, 0.0f});
    MAT_CoordinateSystem centre = MAT_CoordinateSystem::GetStaticIdentity();
    // The bitmap is placed by its centre, so the middle of the screen at (640, 360) makes it cover
    // the whole frame.
    centre.origin = {kWidth / 2.0f, kHeight / 2.0f, 0.0f};
    pixels.Transformation_SetModelCoordinateSystem(centre);
    const auto inFront = [&]
    {
        overlay->Bitmap_Draw(&pixels, float(kWidth), float(kHeight), 0, {1, 1, 1, 1}, 0, 1.0f, {0.5f, 0.5f, 0.5f});
    };
    // The triangle check below reads the count these frames leave behind: at least 12,800 for 50
    // spheres and 51,200 for 200. If it falls short, SkipWithError makes the timed loop run no
    // iterations.
    for (int i = 0; i < 3; ++i) ours.Frame(inFront); // driver shader variants and heap growth, untimed
    // The spheres may share draws: what counts is that every sphere's 256 triangles were drawn.
    if (int64_t(ours.device->m_LastTriangles) < int64_t(count) * 256)
        state.SkipWithError("the renderer drew too little");
    {
        // The block limits this object's life to the timed loop, so warm-up and teardown stay out
        // of the CPU figures.
        GlFrameCpu cpu(state);
        for (auto _ : state) ours.Frame(inFront);
    }
}

// Six faces of one colour each, written as sky*.png.
bool FrameSkyFaces(const FrameOurs& ours)
{
    // The suffix goes between "sky" and the extension, which gives names such as sky_rt.png.
    for (const char* suffix : {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"})
    {
        PIG_Bitmap32 face;
        face.Reconstruct(kSkyFace, kSkyFace);
        // The second channel rises from 150 in the top row to 213 in the last, one step every 8
        // rows.
        for (int32_t y = 0; y < kSkyFace; ++y)
            for (int32_t x = 0; x < kSkyFace; ++x) face.Bitmap_At(x, y) = {230, uint8_t(150 + y / 8), 120, 255};
        if (!PIG_SaveBitmapToFile(ours.File(std::string("sky") + suffix + ".png"), face, 0, MOS_StringTemp(u".png"),
                                  0))
            return false;
    }
    return true;
}

void OursEmpty(benchmark::State& state)
{
    FrameOurs ours;
    std::filesystem::create_directories(ours.folder);
    // The faces are written only when the device is there, since || stops at the first true
    // operand.
    if (!ours.Ready() || !FrameSkyFaces(ours))
    {
        state.SkipWithError("no device or data.big");
        return;
    }
    // The scene holds the reference, so the sky box is released together with it.
    ours.scene->m_SkyBox.Reference_Assign(ours.manager->ResourceManager_GetSkyBox(MOS_StringT<24, 1>("sky"), 2));
    // The name passed is sky.png, although the files written are the six with a suffix. Success is
    // 1 here.
    if (!ours.scene->m_SkyBox || ours.scene->m_SkyBox->SkyBox_CreateFromFile(ours.File("sky.png"), 0) != 1)
    {
        state.SkipWithError("no sky box");
        return;
    }
    // Three untimed frames, as in the sphere benchmark, so that first-use costs do not count.
    for (int i = 0; i < 3; ++i) ours.Frame(nullptr);
    {
        GlFrameCpu cpu(state);
        for (auto _ : state) ours.Frame(nullptr);
    }
}

// ---- peer: the same frames in raw OpenGL ----

// The peer's clear colour.
constexpr float kFramePeerClear[4] = {0.8f, 0.9f, 1.0f, 0.0f};

void PeerSpheres(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    // Comes before every object that makes OpenGL calls, so it exists when they are created and is
    // destroyed after them.
    GlPeerContext context;
    GlFramePack pack;
    GlFramePipeline mesh, bitmap;
    // Checked from left to right: the programs are built only with a working context and an open
    // pack.
    if (!context.Ready() || !pack.open || !mesh.Make("mesh_rigid", "mesh") || !bitmap.Make("bitmap", "bitmap"))
    {
        state.SkipWithError("no OpenGL context or the programs of data.big do not build");
        return;
    }
    const GlFrameTarget target(kWidth, kHeight);

    std::vector<GlFrameMeshVertex> sphere;
    std::vector<uint32_t> indices;
    GlFrameSphere(sphere, indices);
    // Only the positions are scaled; the normals keep their length. Ours hands the same radius to
    // GlFrameSpherePart.
    for (GlFrameMeshVertex& v : sphere)
        for (float& p : v.position) p *= kRadius;
    // The last number of each attribute is its byte offset. Three floats take 12 bytes and two
    // take 8, so the fields start at 0, 12, 24, 36 and 44. They must match GlFrameMeshVertex.
    const GLuint sphereArray = GlFrameVertexArray(
        mesh.vertex.program, GlFrameBuffer(sphere.data(), sphere.size() * sizeof sphere[0]),
        GlFrameBuffer(indices.data(), indices.size() * 4), sizeof(GlFrameMeshVertex),
        {{"POSITION", 3, 0},
         {"NORMAL", 3, 12},
         {"TANGENT", 3, 24},
         {"TEXCOORD0", 2, 36},
         {"TEXCOORD1", 2, 44}});
    // Built with mip levels, which the trilinear sampler on the next line reads.
    const GLuint checker = GlFrameTexture(FrameChecker(), true);
    const GLuint meshSampler = GlFrameSampler(GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT);

    // The constants that stay: lights, material, texture transforms.
    const float s = 1.0f / std::sqrt(0.16f + 0.64f + 0.2025f);
    // s brings the light direction to unit length: the squares 0.16, 0.64 and 0.2025 add up to
    // 1.0025. Light colour, direction and specular values repeat those that FrameOurs and
    // FrameSphereMesh set.
    const std::pair<const char*, std::vector<float>> fixed[] = {
        {"TransformationML", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"IlluminationVS", {0.3f, 0.3f, 0.3f, 0, 1, 1, 1, 0, 0, 0, 0, 0, -0.4f * s, 0.8f * s, -0.45f * s, 0}},
        {"TangentSpaceFlips", {1, 1, 1, 1}},
        {"IlluminationPS", std::vector<float>(44, 0.0f)},
        {"LightDirectionParallelW", {-0.4f * s, 0.8f * s, -0.45f * s, 0}},
        {"PositionCameraW", {0, 0, 0, 0}},
        {"UseShadowMap", {0, 0, 0, 0}},
        {"SamplerDiffuseMaterialColor", {1, 1, 1, 1}},
        {"SamplerDiffuseTextureMode", {2, 0, 0, 0}},
        {"SamplerDiffuseAlphaThresholdAlphaOffset", {148 / 255.0f, 96 / 255.0f, 0, 0}},
        {"SamplerDiffuseTextureTranslation", {0, 0, 0, 0}},
        {"SamplerDiffuseTextureRotation", {1, 0, 0, 1}},
        {"SamplerOcclusionTextureRotation", {1, 0, 0, 1}},
        {"SamplerEmissiveTextureRotation", {1, 0, 0, 1}},
        {"SamplerNormalMapFlipSwap", {1, 1, 1, 0}},
        {"SamplerNormalMapRotation", {1, 0, 0, 1}},
        {"SamplerNormalTextureRotation", {1, 0, 0, 1}},
        {"SpecularColor", {1, 1, 1, 1}},
        {"SpecularLevelGlossinessTextureOnOff", {0.5f, 0.6f, 0, 0}},
        {"SamplerSpecularTextureRotation", {1, 0, 0, 1}},
        {"SamplerReflectionTextureRotation", {1, 0, 0, 1}},
    };
    // Set once before the frames. The frame itself changes only the two matrices, so these values
    // remain in the pipeline's constants.
    for (const auto& [name, values] : fixed) mesh.Set(name, values.data(), values.size());
    DOB_Transformation camera;
    FrameCamera(camera);

    // The overlay in 5 x 3 tiles, as the bitmap keeps it.
    const PIG_Bitmap32 overlay = FrameOverlay();
    // Fifteen textures, stored row by row, as the index in the draw loop expects.
    const std::vector<GLuint> tiles = GlFrameTiles(overlay, kTileW, kTileH);
    const GLuint quad = GlFrameBitmapQuad();
    const GLuint bitmapSampler = GlFrameSampler(GL_LINEAR_MIPMAP_NEAREST, GL_CLAMP_TO_EDGE);
    DOB_Transformation pixels;
    pixels.Transformation_Reset();
    pixels.Transformation_SetPixelPerspective(kWidth, kHeight, 1.0f, 1000.0f, 100.0f, {0.0f, 0.0f});
    GlFrameBitmapVertexConstants vc{};
    // The same pixel projection and the same centre, (640, 360), as the overlay of ours.
    GlFrameBitmapPlace(pixels.Transformation_GetModelToClipMatrix(), kWidth / 2.0f, kHeight / 2.0f, vc);
    const float flip[4] = {0, 1, 0, 1}, unit[4] = {1, 1, 0, 0};
    std::memcpy(vc.flip, flip, 16);
    std::memcpy(vc.textureScale, unit, 16);
    const GlFrameBitmapPixelConstants pc{{1, 1, 1, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f / 255, 0, 0, 0}};
    // Copies no more than the program's constant block can hold. That block is counted in 4-byte
    // values, hence the * 4.
    std::memcpy(bitmap.pixel.constants.data(), &pc, std::min(sizeof pc, bitmap.pixel.constants.size() * 4));

    auto frame = [&]
    {
        target.Begin(kFramePeerClear);
        gl::BindVertexArray(sphereArray);
        for (int32_t i = 0; i < count; ++i)
        {
            // Set again for every sphere. The first one needs it in any case, because the previous
            // frame ended with the overlay's blending on and depth test off.
            GlFrameOpaqueStates();
            MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
            at.origin = FrameSphereAt(i);
            // The matrix read below combines this placement with the fixed camera, so the
            // placement has to be set first.
            camera.Transformation_SetModelCoordinateSystem(at);
            float mc[16], mw[12];
            GlFrameMatrixRows(camera.Transformation_GetModelToClipMatrix(), mc);
            GlFrameRows(at, mw);
            // Both matrices must be stored before Use, so that the draw works with this sphere's
            // values and not the last one's.
            mesh.Set("TransformationMC", mc, 16);
            mesh.Set("TransformationMW", mw, 12);
            mesh.Use();
            gl::BindTextureUnit(0, checker);
            gl::BindSampler(0, meshSampler);
            gl::DrawElementsBaseVertex(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr, 0);
        }
        // The overlay lies flat in front of everything, so neither facing nor depth may reject it.
        gl::Disable(GL_CULL_FACE);
        gl::Disable(GL_DEPTH_TEST);
        gl::Enable(GL_BLEND);
        // The source factor is ONE because the overlay's colours are premultiplied. With alpha 128
        // the scene behind keeps 1 - 128/255, about half of its brightness.
        gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl::BindVertexArray(quad);
        gl::BindSampler(0, bitmapSampler);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kColumns; ++c)
            {
                // Half a tile in each direction, since the offset names the tile's centre.
                const float scale[4] = {kTileW / 2.0f, kTileH / 2.0f, 1, 1};
                // Measured from the middle of the screen: the first tile is centred at (-512,
                // -240) and the last one, c = 4 and r = 2, at (512, 240).
                const float offset[4] = {-kWidth / 2.0f + kTileW * (c + 0.5f), -kHeight / 2.0f + kTileH * (r + 0.5f), 0,
                                         0};
                std::memcpy(vc.scale, scale, 16);
                std::memcpy(vc.offset, offset, 16);
                // Scale and offset differ for each tile, so the block is copied again before each
                // Use.
                std::memcpy(bitmap.vertex.constants.data(), &vc, std::min(sizeof vc, bitmap.vertex.constants.size() * 4));
                bitmap.Use();
                // Row by row: row 1, column 2 is tile 7.
                gl::BindTextureUnit(0, tiles[size_t(r * kColumns + c)]);
                gl::DrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, 0);
            }
        // Ends the frame as FrameOurs::Frame does, so both sides time finished pictures.
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
    {
        GlFrameCpu cpu(state);
        for (auto _ : state) frame();
    }
}

void PeerEmpty(benchmark::State& state)
{
    GlPeerContext context;
    GlFramePack pack;
    GlFramePipeline sky;
    if (!context.Ready() || !pack.open || !sky.Make("skybox", "skybox"))
    {
        state.SkipWithError("no OpenGL context or the sky box programs of data.big do not build");
        return;
    }
    const GlFrameTarget target(kWidth, kHeight);
    // The sky box cube: 4 units wide, its faces seen from inside.
    const float corners[8][3] = {{-2, -2, -2}, {-2, 2, -2}, {2, 2, -2}, {2, -2, -2},
                                 {-2, -2, 2},  {-2, 2, 2},  {2, 2, 2},  {2, -2, 2}};
    // Two triangles for each side of the cube, as indices into the eight corners above. The first
    // six indices use corners 0 to 3, the side at z = -2.
    const uint32_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 4, 7, 0, 7, 3,
                                    1, 6, 5, 1, 2, 6, 3, 7, 6, 3, 6, 2, 0, 5, 4, 0, 1, 5};
    // A vertex is just a position, three floats, hence the stride of 12 bytes.
    const GLuint cube =
        GlFrameVertexArray(sky.vertex.program, GlFrameBuffer(corners, sizeof corners),
                           GlFrameBuffer(triangles, sizeof triangles), 12, {{"POSITION", 3, 0}});
    GLuint texture;
    gl::CreateTextures(GL_TEXTURE_CUBE_MAP, 1, &texture);
    // One level is enough, as the sampler below does not use mip levels. For a cube map this call
    // allocates all six faces.
    gl::TextureStorage2D(texture, 1, GL_RGBA8, kSkyFace, kSkyFace);
    std::vector<uint8_t> face;
    // The colour of FrameSkyFaces with the first and third bytes exchanged, because GL_RGBA
    // expects red first.
    for (int32_t y = 0; y < kSkyFace; ++y)
        for (int32_t x = 0; x < kSkyFace; ++x) face.insert(face.end(), {120, uint8_t(150 + y / 8), 230, 255});
    // The layer index f selects the face. All six receive the same pixels.
    for (int f = 0; f < 6; ++f)
        gl::TextureSubImage3D(texture, 0, 0, 0, f, kSkyFace, kSkyFace, 1, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
    const GLuint sampler = GlFrameSampler(GL_LINEAR, GL_CLAMP_TO_EDGE);
    DOB_Transformation camera;
    FrameCamera(camera);
    camera.Transformation_SetModelCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
    float mc[16], mw[12];
    const float eye[4] = {0, 0, 0, 0};
    // Camera and cube never move, so the matrices are worked out once here and not in every frame,
    // as the spheres need.
    GlFrameMatrixRows(camera.Transformation_GetModelToClipMatrix(), mc);
    GlFrameRows(MAT_CoordinateSystem::GetStaticIdentity(), mw);

    auto frame = [&]
    {
        target.Begin(kFramePeerClear);
        // Cull front, no depth, opaque.
        gl::Enable(GL_CULL_FACE);
        // The camera stands inside the cube, so the culling mode and the winding together decide
        // that the inner sides remain visible.
        gl::CullFace(GL_FRONT);
        gl::FrontFace(GL_CW);
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_BLEND);
        sky.Set("TransformationMC", mc, 16);
        sky.Set("TransformationMW", mw, 12);
        sky.Set("PositionCameraW", eye, 4);
        sky.Use();
        gl::BindVertexArray(cube);
        gl::BindTextureUnit(0, texture);
        gl::BindSampler(0, sampler);
        gl::DrawElementsBaseVertex(GL_TRIANGLES, 36, GL_UNSIGNED_INT, nullptr, 0);
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) frame();
    {
        GlFrameCpu cpu(state);
        for (auto _ : state) frame();
    }
}

} // namespace

// Wall time: the software rasteriser draws on its own threads; both sides finish every frame.
BENCHMARK(PeerSpheres)->Name("peer:frame_spheres")->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each Arg is a sphere count, which the function reads through state.range(0), so both sides run
// once with 50 and once with 200.
BENCHMARK(OursSpheres)->Name("ours:frame_spheres")->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeerEmpty)->Name("peer:frame_empty_sky")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursEmpty)->Name("ours:frame_empty_sky")->Unit(benchmark::kMillisecond)->UseRealTime();

// Start-up and the benchmark run are left to the shared GlFrameMain, whose result becomes the exit
// code.
int main(int argc, char** argv)
{
    return GlFrameMain(argc, argv);
}
