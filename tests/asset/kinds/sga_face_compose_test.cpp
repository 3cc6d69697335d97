/*
 * Checks how a face picture is made, from the tint of one element to the finished texture. The
 * first tests run single steps: an SGA_ElementInstance job colours a bitmap, and SGA_FaceInstance
 * shrinks and draws layers. The FaceTexture fixture joins them: it loads a template, hands out
 * pictures through a static hook, fires the file events by hand and ticks the executor until the
 * face announces a texture. Its tests keep to one order: create an instance, request a texture,
 * report the files, pump. FaceOnTheRoad repeats the built-in faces with the asset loader in place
 * of the hook and the hand-fired events.
 */
#include "asset/asset_road.h"
#include "asset/kinds/sga_face.h"
#include "asset/kinds/sga_face_jobs.h"
#include "asset/sga_asset_data_loader.h"
#include "asset/sga_face_executor.h"
#include "asset/sga_file.h"
#include "picture/png_test_util.h"
#include "render/dre_texture.h"
#include "render/dx11_device.h"
#include "render/dx11_state_objects.h"
#include "render/render_painter.h"
#include "support/net_test_servers.h"
#include "support/rar_writer.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <map>
#include <thread>

namespace
{
using Text = SGA_Face::Text;
using Pixel = PIG_Color::BGRA_U8;

// A picture of one colour keeps that colour when it is scaled or halved, so the tests can compare
// exact pixels away from the edges.
PIG_Bitmap32 ComposePicture(int32_t w, int32_t h, Pixel p)
{
    PIG_Bitmap32 bitmap;
    bitmap.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bitmap.Bitmap_At(x, y) = p;
    return bitmap;
}

bool ComposeSame(Pixel a, Pixel b)
{
    // Pixel literals list blue, green, red, alpha: {0, 0, 255, 255} is opaque red. The float
    // colours of the jobs run the other way, red first.
    return a.b == b.b && a.g == b.g && a.r == b.r && a.a == b.a;
}

// ---- colouring ----

TEST(FaceColoring, TintsByColourAndMask)
{
    struct Case
    {
        const char* what;
        Pixel source;
        int maskAlpha; // -1: no mask; -2: a mask of another size
        float color[4];
        Pixel expected;
    };
    // Under an opaque mask a channel becomes source * colour * 1.2, capped at 255: 200 * 0.5 * 1.2
    // = 120, and 220 * 1.2 = 264 gives 255. Alpha is only multiplied by the colour's alpha: 200 *
    // 0.5 = 100. Without a mask the colour replaces the pixel, 0.5 * 255 giving 127, and nothing
    // is capped: 2.0 * 255 = 510 is stored as 254, alpha 200 * 1.5 = 300 as 44. Mask alpha 0
    // leaves the pixel alone, its alpha included.
    const Case cases[] = {
        {"mask alpha 0 keeps the pixel", {50, 100, 200, 128}, 0, {0.0f, 0.0f, 0.0f, 0.0f}, {50, 100, 200, 128}},
        {"mask alpha 1 brightens", {100, 100, 100, 255}, 1, {0.0f, 0.0f, 0.0f, 1.0f}, {119, 119, 119, 255}},
        {"opaque mask, white", {200, 220, 10, 255}, 255, {1.0f, 1.0f, 1.0f, 1.0f}, {240, 255, 12, 255}},
        {"opaque mask, tinted", {200, 200, 200, 200}, 255, {0.5f, 0.0f, 1.0f, 0.5f}, {240, 0, 120, 100}},
        {"no mask", {10, 20, 30, 77}, -1, {0.5f, 0.5f, 0.5f, 1.0f}, {127, 127, 127, 77}},
        {"no mask wraps", {10, 20, 30, 200}, -1, {2.0f, -0.5f, 0.0f, 1.5f}, {0, 128, 254, 44}},
        {"mask of another size", {10, 20, 30, 77}, -2, {0.5f, 0.5f, 0.5f, 1.0f}, {127, 127, 127, 77}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PIG_Bitmap32 bitmap = ComposePicture(1, 1, c.source);
        // For -2 the mask is 2 x 1 against a 1 x 1 picture, and the job must then act as if there
        // were none. For -1 a mask is built too, but not passed on.
        const PIG_Bitmap32 mask = ComposePicture(c.maskAlpha == -2 ? 2 : 1, 1, {9, 9, 9, uint8_t(c.maskAlpha)});
        SGA_ElementInstance job(c.color, 1, &bitmap, c.maskAlpha == -1 ? nullptr : &mask);
        ASSERT_EQ(job.Executable_Run(), 1);
        ASSERT_NE(job.m_Result, nullptr);
        const Pixel p = job.m_Result->Bitmap_At(0, 0);
        EXPECT_TRUE(ComposeSame(p, c.expected)) << int(p.b) << "," << int(p.g) << "," << int(p.r) << "," << int(p.a);
        // The sum adds up the pixel words of the result; with a single pixel it equals that
        // pixel's word.
        EXPECT_EQ(job.m_ResultSum, int64_t(PIG_PixelWord(p)));
        EXPECT_EQ(job.m_Bitmap, nullptr); // the copies are gone
    }
    const float white[4] = {1, 1, 1, 1};
    // A missing bitmap is no error: the run succeeds and yields an empty bitmap, not a null one,
    // with sum 0.
    SGA_ElementInstance none(white, 1, nullptr, nullptr);
    ASSERT_EQ(none.Executable_Run(), 1);
    EXPECT_EQ(none.m_Result->Bitmap_GetWidth(), 0);
    EXPECT_EQ(none.m_ResultSum, 0);
}

// ---- layers ----

TEST(FaceLayers, HalveSmallLayersBeforeDrawing)
{
    struct Case
    {
        int32_t w, h;
        float sx, sy;
        int32_t halvesX, halvesY;
        float outX, outY;
    };
    // Each halving doubles the scale, and it stops before the scale would pass 1: 0.1 goes to 0.2,
    // 0.4, 0.8 in three steps, while 0.6 stays. The axes count separately, as 1.0 and 0.3 show. A
    // width of 2 allows one halving only. A width of 1 or a scale of 0 on one axis leaves both
    // axes as they are.
    const Case cases[] = {
        {256, 256, 0.1f, 0.1f, 3, 3, 0.8f, 0.8f}, {256, 256, 1.0f, 0.3f, 0, 1, 1.0f, 0.6f},
        {256, 256, 0.6f, 0.6f, 0, 0, 0.6f, 0.6f}, {2, 256, 0.1f, 0.1f, 1, 3, 0.2f, 0.8f},
        {1, 256, 0.1f, 0.1f, 0, 0, 0.1f, 0.1f},   {256, 256, 0.0f, 0.1f, 0, 0, 0.0f, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " " + std::to_string(c.sx));
        const PIG_Bitmap32 source = ComposePicture(c.w, c.h, {1, 2, 3, 4});
        PIG_Bitmap32 reduced;
        float sx = c.sx, sy = c.sy;
        // The scales are passed by reference and changed in place. The drawn size stays the same:
        // 256 * 0.1 and 32 * 0.8 are both 25.6.
        const PIG_Point halves = SGA_FaceInstance::FaceInstance_ReduceLayer(source, sx, sy, reduced);
        EXPECT_EQ(halves.x, c.halvesX);
        EXPECT_EQ(halves.y, c.halvesY);
        EXPECT_FLOAT_EQ(sx, c.outX);
        EXPECT_FLOAT_EQ(sy, c.outY);
        // With no halving the test expects nothing of the reduced bitmap; the caller then has to
        // draw the source itself.
        if (halves.x || halves.y)
        {
            EXPECT_EQ(reduced.Bitmap_GetWidth(), c.w >> halves.x);
            EXPECT_EQ(reduced.Bitmap_GetHeight(), c.h >> halves.y);
        }
    }
}

TEST(FaceLayers, DrawInRenderOrderAtTheirPlaces)
{
    // The vector runs against the render order (2, 1, 0), so drawing it as it stands would put
    // green on top. Positions are centres as fractions of the target: 0.25 and 0.75 of 32 give (8,
    // 24). The red square covers 12 to 20 and the blue one 8 to 24, so (10, 16) hits blue alone.
    std::vector<SGA_FaceInstance::Layer> layers(3);
    layers[0] = {2.0f, new PIG_Bitmap32(ComposePicture(8, 8, {0, 0, 255, 255})), 0.5f, 0.5f, 1.0f, 1.0f, 0.0f};
    layers[1] = {1.0f, new PIG_Bitmap32(ComposePicture(16, 16, {255, 0, 0, 255})), 0.5f, 0.5f, 1.0f, 1.0f, 0.0f};
    layers[2] = {0.0f, new PIG_Bitmap32(ComposePicture(4, 4, {0, 255, 0, 255})), 0.25f, 0.75f, 1.0f, 1.0f, 0.0f};
    PIG_Bitmap32 target = ComposePicture(32, 32, {9, 9, 9, 9});
    SGA_FaceInstance::FaceInstance_DrawLayers(layers, target);
    EXPECT_TRUE(ComposeSame(target.Bitmap_At(16, 16), {0, 0, 255, 255})); // last in render order on top
    EXPECT_TRUE(ComposeSame(target.Bitmap_At(10, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(ComposeSame(target.Bitmap_At(8, 24), {0, 255, 0, 255}));
    EXPECT_TRUE(ComposeSame(target.Bitmap_At(1, 1), {0, 0, 0, 0})); // cleared first
    // Drawing uses the layers up: their bitmap pointers are null afterwards, so the same vector
    // cannot be drawn twice.
    for (const auto& layer : layers) EXPECT_EQ(layer.m_Bitmap, nullptr);
}

// ---- the texture of a face instance ----

class FaceEvents : public RTTI_Node
{
public:
    // The record carries only a pointer to the name, so the text is copied. The three vectors grow
    // together, and one index describes one event.
    void OnTexture(const EVS_RecordT<const Text*, DRE_Texture*, int32_t>& record)
    {
        names.push_back(*record.Arg<0>());
        textures.push_back(record.Arg<1>());
        changed.push_back(record.Arg<2>());
    }
    // Counts finished compositions, including those whose result the face does not announce
    // because another build follows.
    void OnComposed(const EVS_RecordT<SGA_FaceInstance*, MOS_Executable::EXECUTABLE_RESULT>&) { ++composed; }
    void OnElement(const EVS_RecordT<int32_t>& record) { elementChanged.push_back(record.Arg<0>()); }

    std::vector<Text> names;
    std::vector<DRE_Texture*> textures;
    std::vector<int32_t> changed;
    std::vector<int32_t> elementChanged;
    int composed = 0;
    EVS_HandlerTemplate<FaceEvents> textureHandler;
    EVS_HandlerTemplate<FaceEvents> composedHandler;
    EVS_HandlerTemplate<FaceEvents> elementHandler;
};

std::string ComposeState(int index, const std::string& name, int steps, int defaultStep)
{
    // Default is a step number, not a value. With Max = 1 a step stands for step / (steps - 1):
    // step 255 of 256 is 1.0, step 2 of 5 is 0.5.
    return "[State" + std::to_string(index) + "]\n{\nName = \"" + name + "\"\nMax = 1\nDefault = " +
           std::to_string(defaultStep) + "\nNumOfSteps = " + std::to_string(steps) + "\n}\n";
}

// Test world with a window, a device, one face under test and the events it gives. The file
// pictures come from m_Pictures, so in this class no picture is read or decoded from disk.
class FaceTexture : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_Face"] = "w,e";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("face", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        m_Handle = m_Window;
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        ASSERT_EQ(m_Device->CreateDevice(1, m_Handle, 64, 64, 0), 1);
        m_Executor = SGA_Face::GetStaticExecutor();
        ASSERT_NE(m_Executor, nullptr);
        EVS_Connect(m_Executor->FaceInstanceEvent, m_Executor, &m_Events, m_Events.composedHandler, &FaceEvents::OnComposed);

        // Head: a white square coloured red without a mask; Eyes: a grey square under an opaque
        // mask, tinted blue, drawn later, movable.
        m_Pictures["head.png"] = ComposePicture(64, 64, {255, 255, 255, 255});
        m_Pictures["eye.png"] = ComposePicture(16, 16, {200, 200, 200, 255});
        m_Pictures["eye_m.png"] = ComposePicture(16, 16, {0, 0, 0, 255});
        // Finds a picture by the end of the requested name, whatever folder stands before it, and
        // answers null for an unknown one. The pointer leads into m_Pictures; a std::map keeps its
        // elements in place, so pictures added later do not invalidate it.
        SGA_Face::GetStaticFilePicture() = [this](SGA_File* file) -> const PIG_Bitmap32*
        {
            const std::string name = Narrow(std::u16string(file->m_RequestedName.StringMemory_GetText(),
                                                           size_t(file->m_RequestedName.StringMemory_GetLength())));
            for (auto& [key, bitmap] : m_Pictures)
                if (name.size() >= key.size() && name.compare(name.size() - key.size(), key.size(), key) == 0)
                    return &bitmap;
            return nullptr;
        };
        // States 0 to 3 are the colour, and the steps given here are the defaults a new instance
        // starts with. The eyes get px and py as states 4 and 5, with default step 2 of 5, which
        // is the middle.
        const std::string colours = ComposeState(0, "cr", 256, 255) + ComposeState(1, "cg", 256, 0) +
                                    ComposeState(2, "cb", 256, 0) + ComposeState(3, "ca", 256, 255);
        const std::string blue = ComposeState(0, "cr", 256, 0) + ComposeState(1, "cg", 256, 0) +
                                 ComposeState(2, "cb", 256, 255) + ComposeState(3, "ca", 256, 255);
        Load("[Element0]\n{\nName = \"Head\"\n[View]\n{\nB0 = \"head.png\"\n}\n" + colours + "}\n"
             "[Element1]\n{\nName = \"Eyes\"\n[View]\n{\nB0 = \"eye.png\"\nM0 = \"eye_m.png\"\n}\n" + blue +
             ComposeState(4, "px", 5, 2) + ComposeState(5, "py", 5, 2) + "}\n");
        EVS_Connect(m_Face.FaceTextureAvailable, &m_Face, &m_Events, m_Events.textureHandler, &FaceEvents::OnTexture);
    }
    // gtest calls this even when SetUp stopped at a failed assertion, hence the check of the
    // window. The hook captured this fixture and is static, so it must be cleared before the
    // fixture goes. The face's data goes while the device still exists, and the device before its
    // window.
    void TearDown() override
    {
        m_Face.Asset_SetLoadData(nullptr);
        SGA_Face::GetStaticFilePicture() = nullptr;
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        AssetWorld::TearDown();
    }
    // The pictures lie beside the template unless another folder (or address) is given.
    void Load(const std::string& elements, const Text& pictures = Text())
    {
        const std::filesystem::path folder = m_Folder / "face";
        std::filesystem::create_directories(folder);
        // The temporary stream closes the file at the end of the statement, so the template is
        // complete on disk before LoadData_Load reads it.
        std::ofstream(folder / "template.des", std::ios::binary)
            << "[FaceTemplate]\n{\nLogo = \"logo.png\"\n" << elements << "}\n";
        m_Face.m_RequestedName = MOS_StringTemp(u"face-template-boy-02");
        const Text local((folder.u16string() + u"/").c_str());
        auto* data = new SGA_Face::Data(pictures.StringMemory_IsEmpty() ? local : pictures, Text(u"en"),
                                        m_Face.m_RequestedName);
        SGA_AssetFiles files;
        files.m_BaseFolder.FileName_SetDirectory(local);
        ASSERT_EQ(data->LoadData_Load(0, files), 0);
        m_Face.Asset_SetLoadData(data);
    }
    // The file assets announce their end, as the loader does for a finished request.
    int ReportFiles()
    {
        // Fires only for views that have a handler connected, meaning a build is waiting for them,
        // and returns how many files it announced. For the template of SetUp that is 3: head.png,
        // eye.png and eye_m.png. It looks at the first view and the empty view of each element, no
        // others.
        int reported = 0;
        for (const SGA_Face::Element& element : m_Face.Face_GetData()->m_Elements)
            for (SGA_Face::ElementView* view : {element.m_Views.empty() ? nullptr : element.m_Views[0].get(),
                                               element.m_EmptyView.get()})
            {
                if (!view) continue;
                for (SGA_File* file : {view->m_BitmapFile.Get(), view->m_MaskFile.Get()})
                    if (file && (view->m_BitmapHandler.Handler_GetEventCount() || view->m_MaskHandler.Handler_GetEventCount()))
                    {
                        file->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
                        ++reported;
                    }
            }
        return reported;
    }
    // Updates the executor until the face has announced count textures (or 10 s passed).
    void Pump(size_t count)
    {
        // The limit is measured in real time, because the clock that Tick moves is the test's own.
        // The short sleep gives the executor's threads time to work. The count is the total since
        // the event vectors were last cleared, not the number of new textures.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Events.changed.size() < count && std::chrono::steady_clock::now() < end)
        {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The extra ticks let a surplus event arrive, which the exact comparison then reports just
        // like a missing one.
        for (int i = 0; i < 20; ++i) Tick(); // nothing further may come
        ASSERT_EQ(m_Events.changed.size(), count);
        ASSERT_EQ(m_Events.textures.size(), count);
    }
    // One update of the executor, as the loader's heart-beat gives it, a little later each time;
    // on the road a whole frame of the loader.
    void Tick()
    {
        if (m_Road)
        {
            SGA_AssetLoader* loader = m_Controller->AssetController_GetAssetLoader();
            AssetRoadFrame(m_Clock, loader);
            loader->RTTI_HeartBeatHandler(0, 0, 15, 0.0f, 0.0f); // the face executor's beat
            return;
        }
        // The time is kept in the fixture and only grows, so the clock does not jump back between
        // two pumps of a test.
        m_Now += 0.01;
        m_Clock.SetSeconds(m_Now);
        m_Executor->Executor_Update(FLT_MAX);
    }
    // Takes x and y from the top left and reads the current texture of the instance "me". With 256
    // rows, y = 64 is stored in row 191.
    Pixel TexturePixel(int32_t x, int32_t y)
    {
        DRE_Texture* texture = m_Face.Face_GetInstance(u"me")->m_Texture.Get();
        const PIG_Bitmap32& level = *texture->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Bitmap;
        return level.Bitmap_At(x, level.Bitmap_GetHeight() - 1 - y); // the texture's rows run bottom up
    }

    // The folder (or address) of the pictures of the face named; empty: beside the template.
    virtual Text PictureFolder(const std::string&) { return Text(); }
    void ShowBuiltInFaces();

    bool m_Road = false; // the file assets come from the loader, which announces them itself
    double m_Now = 0.0;
    SDL_Window* m_Window = nullptr;
    port::gpu::WindowHandle m_Handle = nullptr;
    std::unique_ptr<DX11_Device> m_Device;
    // Borrowed from SGA_Face, not owned by the fixture.
    SGA_FaceExecutor* m_Executor = nullptr;
    // The hook hands out pointers into this map, so a picture must stay in it as long as a build
    // may use it.
    std::map<std::string, PIG_Bitmap32> m_Pictures;
    SGA_Face m_Face;
    FaceEvents m_Events;
};

TEST_F(FaceTexture, ComposesColouredLayersIntoATexture)
{
    ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
    EXPECT_EQ(ReportFiles(), 3);
    ASSERT_NO_FATAL_FAILURE(Pump(1));
    EXPECT_EQ(m_Events.composed, 1);
    EXPECT_EQ(Narrow(std::u16string(m_Events.names[0].StringMemory_GetText())), "me");
    EXPECT_EQ(m_Events.changed[0], 1);
    DRE_Texture* texture = m_Events.textures[0];
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_Flags & 0x8FFFFu, 0x80719u | DRE_Texture::FLAG_LOADED);
    ASSERT_EQ(texture->Texture_GetChainCount(), 1);
    const PIG_Bitmap32& level = *texture->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Bitmap;
    ASSERT_EQ(level.Bitmap_GetWidth(), 256);
    // The head in red around the middle, the eyes in blue on top of it, nothing elsewhere.
    EXPECT_TRUE(ComposeSame(TexturePixel(100, 128), {0, 0, 255, 255}));
    // The 16-pixel eyes cover 120 to 136 and the 64-pixel head 96 to 160, so x = 100 hits the head
    // alone. The eyes' blue is 240 and not 255 because their mask applies: 200 * 1.0 * 1.2.
    EXPECT_TRUE(ComposeSame(TexturePixel(128, 128), {240, 0, 0, 255}));
    EXPECT_TRUE(ComposeSame(TexturePixel(10, 10), {0, 0, 0, 0}));
    EXPECT_EQ(m_Face.Face_GetInstance(u"me")->m_RequestCount, 0);

    // On the device: the texture drawn over the 64 x 64 frame shows the same layers.
    ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, 64, 64, 0), 1);
    ASSERT_EQ(texture->Resource_Prepare(), 1);
    ASSERT_NE(texture->Texture_GetShaderView(), nullptr);
    // The frame starts grey so that 0, 0, 0, 0 at (2, 2) can only come from the quad: it writes
    // the texture's empty part over the background. The frame is a quarter of the texture's size,
    // so frame x 26 shows texture x 104, inside the head, and 32 shows 128, inside the eyes.
    const uint8_t grey[4] = {50, 50, 50, 255};
    m_Device->ClearBuffers(grey, 1);
    render_test::Painter painter(*m_Device);
    const float whole[4] = {1, 1, 0, 0};
    painter.Draw(render_test::Painter::Quad(-1, -1, 1, 1, 0.5f), true, whole, texture->Texture_GetShaderView(),
                 DX11_Device::GetStaticSamplerStates()[5].SamplerState_GetStateD3D());
    PIG_Bitmap32 frame;
    ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {63, 63}, &frame), 1);
    EXPECT_TRUE(ComposeSame(frame.Bitmap_At(32, 32), {240, 0, 0, 255}));
    EXPECT_TRUE(ComposeSame(frame.Bitmap_At(26, 32), {0, 0, 255, 255}));
    EXPECT_TRUE(ComposeSame(frame.Bitmap_At(2, 2), {0, 0, 0, 0}));

    // Moved eyes: a new texture with the eyes at their new place, changed 0 (the sums are equal).
    ASSERT_EQ(m_Face.Face_SetStateStep(u"me", u"Eyes", u"px", 1, 0), 1);
    ASSERT_EQ(m_Face.Face_SetStateStep(u"me", u"Eyes", u"py", 1, 0), 1);
    ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
    EXPECT_EQ(ReportFiles(), 3);
    ASSERT_NO_FATAL_FAILURE(Pump(2));
    // Changed compares the sums of the coloured elements, not the composed picture. A 0 therefore
    // does not mean that the texture looks the same: here the eyes have moved.
    EXPECT_EQ(m_Events.changed[1], 0);
    EXPECT_TRUE(ComposeSame(TexturePixel(64, 64), {240, 0, 0, 255}));
    EXPECT_TRUE(ComposeSame(TexturePixel(128, 128), {0, 0, 255, 255}));

    // A new colour changes the sums.
    ASSERT_EQ(m_Face.Face_SetStateStep(u"me", u"Head", u"cg", 255, 0), 255);
    ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
    ReportFiles();
    ASSERT_NO_FATAL_FAILURE(Pump(3));
    EXPECT_EQ(m_Events.changed[2], 1);
    EXPECT_TRUE(ComposeSame(TexturePixel(100, 128), {0, 255, 255, 255}));
}

TEST_F(FaceTexture, MergesRequestsDuringABuildIntoOneMoreBuild)
{
    ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    // Three requests before any file has reported: the first starts the build, the others only
    // raise the count.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
    EXPECT_EQ(m_Face.Face_GetInstance(u"me")->m_RequestCount, 3);
    ReportFiles();
    // The first build ends without an event and starts the second, whose files report again.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_Events.composed < 1 && std::chrono::steady_clock::now() < end) Tick();
    EXPECT_TRUE(m_Events.changed.empty());
    // The two requests made during the build have shrunk to one, which the second build will
    // answer.
    EXPECT_EQ(m_Face.Face_GetInstance(u"me")->m_RequestCount, 1);
    EXPECT_EQ(ReportFiles(), 3);
    ASSERT_NO_FATAL_FAILURE(Pump(1));
    // Two compositions but a single texture event: the result of the first was already out of date
    // when it ended.
    EXPECT_EQ(m_Events.composed, 2);
}

TEST_F(FaceTexture, UnchangedInputsSkipTheColouring)
{
    ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    SGA_Face::ElementInstance* head = m_Face.Face_GetElementInstance(u"me", u"Head");
    EVS_Connect(head->ElementDataCompleted, head, &m_Events, m_Events.elementHandler, &FaceEvents::OnElement);
    const PIG_Bitmap32& bitmap = m_Pictures["head.png"];
    // Starts the colouring directly with a picture in hand, without a texture request or files.
    head->ElementInstance_StartColoring(nullptr, &bitmap, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_Events.elementChanged.empty() && std::chrono::steady_clock::now() < end) Tick();
    ASSERT_EQ(m_Events.elementChanged, std::vector<int32_t>{1});
    ASSERT_NE(head->m_Result, nullptr);
    head->ElementInstance_StartColoring(nullptr, &bitmap, nullptr); // same inputs, result held
    // The second event has arrived although no tick lies between: with the same inputs and a
    // result still held, the call answers at once with 0 and queues no job.
    EXPECT_EQ(m_Events.elementChanged, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(m_Executor->Executor_GetJobCount(), 0);
    ASSERT_EQ(m_Face.Face_SetStateStep(u"me", u"Head", u"cr", 7, 0), 7);
    head->ElementInstance_StartColoring(nullptr, &bitmap, nullptr); // another colour: a new job
    // The job is only counted here; the test ends without running it.
    EXPECT_EQ(m_Executor->Executor_GetJobCount(), 1);
}

TEST_F(FaceTexture, RequestCountRules)
{
    // A build that finds nothing dirty answers with the current texture and changed 0, and the
    // next request builds again.
    ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
    ReportFiles();
    ASSERT_NO_FATAL_FAILURE(Pump(1));
    SGA_Face::FaceInstance* instance = m_Face.Face_GetInstance(u"me");
    ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
    ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
    // The colouring is skipped only while an element holds a result, so each gets one. An empty
    // bitmap will do, because with nothing changed no layer is composed from it.
    for (SGA_Face::ElementInstance* element : instance->m_Elements) element->m_Result = new PIG_Bitmap32();
    ReportFiles(); // same pictures and colours with results held: nothing to colour or compose
    // Two requests are answered by one event; the count of 2 includes the one from the first
    // build.
    ASSERT_NO_FATAL_FAILURE(Pump(2));
    EXPECT_EQ(m_Events.changed[1], 0);
    EXPECT_EQ(m_Events.textures[1], m_Events.textures[0]);
    EXPECT_EQ(m_Events.composed, 1);
    EXPECT_EQ(instance->m_RequestCount, 0);

    // A request that finds no picture to wait for takes back its count.
    Load("");
    ASSERT_EQ(m_Face.Face_CreateInstance(u"none", 256, 256), 1);
    EXPECT_EQ(m_Face.Face_RequestTexture(u"none", 3, 0), 0);
    EXPECT_EQ(m_Face.Face_GetInstance(u"none")->m_RequestCount, 0);
    EXPECT_EQ(m_Face.Face_RequestTexture(u"nobody", 3, 0), 0);
}
} // namespace

namespace
{
// Notes each answer of the data loader and, when a job has loaded, takes the load data out of it,
// so that the test can give it to the face. On any other answer data stays null.
class FaceDataReceiver : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        results.push_back(record.Arg<0>());
        if (record.Arg<0>() == SGA_AssetDataLoader::ADR_LOADED) data = record.Arg<1>()->AssetData_TakeLoadData();
    }
    std::vector<int32_t> results;
    SGA_Asset::LoadData* data = nullptr;
    EVS_HandlerTemplate<FaceDataReceiver> handler;
};

TEST_F(FaceTexture, LoadsItsTemplateFromAnArchiveOnADataLoader)
{
    const std::string text = "[FaceTemplate]\n{\nLogo = \"logo.png\"\n[Element0]\n{\nName = \"Head\"\n[View]\n{\n"
                             "B0 = \"head.png\"\n}\n}\n}\n";
    const std::filesystem::path archive = m_Folder / "face-template-girl-02.rar";
    // The content of head.png is not a picture, and the load must still succeed: this step reads
    // the template and only works out where the pictures lie.
    const std::vector<uint8_t> bytes = RarArchive({{"template.des", text}, {"head.png", "not read here"}});
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    SGA_Face face;
    face.m_RequestedName = MOS_StringTemp(u"face-template-girl-02");
    face.m_FileName = face.m_RequestedName;
    face.m_Compression = SGA_Asset::ASSET_COMPRESSION::RAR;
    // The local file already points at the archive, so the job starts from disk with no download
    // before it.
    face.m_RemoteFile.localFile.FileName_Set(MOS_StringTemp(archive.u16string().c_str()));

    SGA_AssetDataLoader loader(Text(u"SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f);
    FaceDataReceiver receiver;
    EVS_Connect(loader.AssetDataLoaded, &loader, &receiver, receiver.handler, &FaceDataReceiver::OnLoaded);
    auto* job = new SGA_AssetData;
    ASSERT_TRUE(job->AssetData_Init(&face));
    loader.Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The load runs as a job on the executor and its answer is delivered through Executor_Update,
    // so the loop has to keep ticking until a result is there.
    while (receiver.results.empty() && std::chrono::steady_clock::now() < end)
    {
        m_Now += 0.01;
        m_Clock.SetSeconds(m_Now);
        loader.Executor_Update(FLT_MAX);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(receiver.results, std::vector<int32_t>{SGA_AssetDataLoader::ADR_LOADED});
    face.Asset_SetLoadData(receiver.data);
    ASSERT_EQ(face.Face_GetNumOfElements(0), 1);
    // The pictures lie in the face kind's local folder, in the folder of the face's name.
    Text expected(m_Controller->AssetController_GetAssetLoader()->AssetLoader_GetLocalFolder(SGA_Asset::KIND_FACE));
    ASSERT_FALSE(expected.StringMemory_IsEmpty());
    // The expected folder comes from the loader and the face's name, not from the archive's place
    // in the test folder.
    expected += u"face-template-girl-02/head.png";
    EXPECT_EQ(Narrow(std::u16string(face.Face_GetView(u"Head", 0)->m_Bitmap.FileName_GetFullName().StringMemory_GetText())),
              Narrow(std::u16string(expected.StringMemory_GetText())));
}
} // namespace

namespace
{
// The face's name, followed by pairs of key and value. "e" opens an element, and the pairs up to
// the next "e" belong to it; the values are step numbers. Face_ToString must give back exactly
// this text, so the order of the pairs matters.
const char* const kComposeBoy =
    "face-template-boy-02;e;Head;b;0;cr;221;cg;183;cb;119;ca;0;e;hair;b;6;cr;119;cg;40;cb;5;ca;255;e;Eyebrows "
    "R;b;1;sc;3;px;4;py;6;rz;4;cr;51;cg;28;cb;5;ca;255;e;Eyebrows L;b;1;sc;3;px;4;py;6;rz;4;cr;51;cg;28;cb;5;ca;255;"
    "e;Eyes R;b;1;sc;7;px;11;py;10;rz;4;cr;122;cg;73;cb;0;ca;255;e;Eyes L;b;1;sc;7;px;5;py;10;rz;4;cr;122;cg;73;cb;"
    "0;ca;255;e;Mouth;b;8;sc;3;px;4;py;6;rz;4;cr;33;cg;15;cb;0;ca;255;e;Beard;b;0;sc;4;px;4;py;4;rz;4;cr;119;cg;56;"
    "cb;28;ca;255";
const char* const kComposeGirl =
    "face-template-girl-02;e;Head;b;0;cr;221;cg;183;cb;119;ca;0;e;hair;b;4;cr;119;cg;40;cb;5;ca;255;e;Eyebrows "
    "R;b;9;sc;4;px;4;py;4;rz;4;cr;96;cg;56;cb;12;ca;255;e;Eyebrows L;b;9;sc;4;px;4;py;4;rz;4;cr;96;cg;56;cb;12;ca;"
    "255;e;Eyes R;b;2;sc;8;px;12;py;5;rz;4;cr;122;cg;73;cb;0;ca;255;e;Eyes L;b;2;sc;8;px;4;py;5;rz;4;cr;122;cg;73;"
    "cb;0;ca;255;e;Mouth;b;6;sc;4;px;4;py;4;rz;4;cr;255;cg;163;cb;112;ca;255;e;Misc;b;0;sc;8;px;8;py;3;rz;4;cr;255;"
    "cg;0;cb;71;ca;255";

struct ComposeLayer
{
    std::string name;
    // Step numbers by state name; "b" is left out, since it is no state of the template.
    std::map<std::string, int> states;
};

std::vector<ComposeLayer> ComposeParse(const std::string& text)
{
    std::vector<std::string> fields;
    // Splits at each semicolon. The last field has none after it, which is where the loop ends.
    for (size_t start = 0;;)
    {
        const size_t end = text.find(';', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<ComposeLayer> layers;
    // Starts at 1 to skip the face's name and walks in pairs. A state goes to the layer opened
    // last, so an "e" has to come before the first state. "e;Head;b;0;cr;221" gives the layer Head
    // with cr = 221.
    for (size_t i = 1; i + 1 < fields.size(); i += 2)
        if (fields[i] == "e")
            layers.push_back({fields[i + 1], {}});
        else if (fields[i] != "b")
            layers.back().states[fields[i]] = std::stoi(fields[i + 1]);
    return layers;
}

// Builds a face with the elements and states that each built-in text names (one white square as
// every view) and checks the composed texture at each layer's centre.
void FaceTexture::ShowBuiltInFaces()
{
    // Has to be in the map before PictureFolder is called below, since an override may write this
    // picture to disk.
    m_Pictures["sq.png"] = ComposePicture(16, 16, {255, 255, 255, 255});
    // Steps of the states: colours over 256 steps, scale over 9, position over 16, no rotation.
    const std::map<std::string, std::pair<int, float>> steps = {{"cr", {256, 1}}, {"cg", {256, 1}}, {"cb", {256, 1}},
                                                                {"ca", {256, 1}}, {"sc", {9, 1}},   {"px", {16, 1}},
                                                                {"py", {16, 1}},  {"rz", {8, 0}}};
    for (const char* text : {kComposeBoy, kComposeGirl})
    {
        const std::string face(text);
        SCOPED_TRACE(face.substr(0, face.find(';')));
        const std::vector<ComposeLayer> layers = ComposeParse(face);
        std::string elements;
        for (size_t i = 0; i < layers.size(); ++i)
        {
            std::string body = "Name = \"" + layers[i].name + "\"\n[View]\n{\n";
            // The texts choose views up to 9, so ten are defined, each with the same picture.
            for (int v = 0; v < 10; ++v) body += "B" + std::to_string(v) + " = \"sq.png\"\n";
            body += "}\n";
            int s = 0;
            // Only the states that the text names are written, numbered without a gap through s.
            // They follow the order used in the texts, which the comparison with Face_ToString
            // below takes as a whole.
            for (const char* state : {"sc", "px", "py", "rz", "cr", "cg", "cb", "ca"})
                if (layers[i].states.count(state))
                    body += "[State" + std::to_string(s++) + "]\n{\nName = \"" + state + "\"\nMax = " +
                            std::to_string(steps.at(state).second) +
                            "\nNumOfSteps = " + std::to_string(steps.at(state).first) + "\n}\n";
            elements += "[Element" + std::to_string(i) + "]\n{\n" + body + "}\n";
        }
        m_Face.Asset_SetLoadData(nullptr);
        // Cleared for each face, because Pump counts from the start of the vectors.
        m_Events.changed.clear();
        m_Events.textures.clear();
        Load(elements, PictureFolder(face.substr(0, face.find(';'))));
        // Load sets the name of the boy's template, so the real name has to be set after it.
        m_Face.m_RequestedName = MOS_StringTemp(Text(face.substr(0, face.find(';')).c_str()));
        ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
        ASSERT_EQ(m_Face.Face_FromString(u"me", Text(text)), 1);
        EXPECT_EQ(Narrow(std::u16string(m_Face.Face_ToString(u"me").StringMemory_GetText())), face);
        ASSERT_EQ(m_Face.Face_RequestTexture(u"me", 3, 0), 1);
        if (!m_Road) ReportFiles();
        ASSERT_NO_FATAL_FAILURE(Pump(1));

        // At each layer's centre: the colour of the last layer drawn over that point.
        const auto value = [](const ComposeLayer& layer, const char* state, float fallback, int count)
        { return layer.states.count(state) ? float(layer.states.at(state)) / float(count - 1) : fallback; };
        int probes = 0;
        for (const ComposeLayer& probe : layers)
        {
            // Step 11 of 16 is 11 / 15, which gives pixel 187 of 256. A layer without px or py,
            // such as Head, sits in the middle at 128.
            const float x = value(probe, "px", 0.5f, 16) * 256.0f, y = value(probe, "py", 0.5f, 16) * 256.0f;
            const ComposeLayer* top = nullptr;
            for (const ComposeLayer& layer : layers)
            {
                // The square is 16 pixels wide, so half of it is 8 times the scale: step 3 of 9 is
                // 3 / 8 and reaches 3 pixels from the centre. One pixel is taken off to keep the
                // probe away from blended edges. Later layers cover earlier ones, so the last
                // match is the visible one.
                const float half = 8.0f * value(layer, "sc", 1.0f, 9);
                if (std::fabs(value(layer, "px", 0.5f, 16) * 256.0f - x) < half - 1.0f &&
                    std::fabs(value(layer, "py", 0.5f, 16) * 256.0f - y) < half - 1.0f)
                    top = &layer;
            }
            // Under a layer that is not opaque the colour would mix with what lies below, so such
            // a point is not compared.
            if (!top || top->states.at("ca") != 255) continue;
            SCOPED_TRACE(top->name);
            const Pixel p = TexturePixel(int32_t(x), int32_t(y));
            // One unit of tolerance covers the rounding of step to float and back to a byte.
            EXPECT_NEAR(p.r, top->states.at("cr"), 1);
            EXPECT_NEAR(p.g, top->states.at("cg"), 1);
            EXPECT_NEAR(p.b, top->states.at("cb"), 1);
            EXPECT_EQ(p.a, 255);
            ++probes;
        }
        // Makes sure the checks above really ran and were not all skipped.
        EXPECT_GE(probes, 4);
        EXPECT_TRUE(ComposeSame(TexturePixel(250, 5), {0, 0, 0, 0}));
        // Frees the name "me", which the next face uses again.
        m_Face.Face_ReleaseInstance(u"me");
    }
}

TEST_F(FaceTexture, TheBuiltInFacesShowTheirColouredLayersWhereTheStatesPutThem)
{
    ShowBuiltInFaces();
}

// The same faces taken on the whole road: the asset controller's file assets, read from the face's
// picture folder in the local cache and decoded by the loader's data loaders, announced from its
// pump, coloured and composed on the face executor that its heart-beat drives.
class FaceOnTheRoad : public FaceTexture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        AssetRoadPrepare(m_Server.url("/int/"), m_Presence);
        ASSERT_NO_FATAL_FAILURE(FaceTexture::SetUp());
        // The base class has just installed its hook; without it the pictures have to come from
        // files that were really loaded and decoded.
        SGA_Face::GetStaticFilePicture() = nullptr;
        // From here on Tick runs whole loader frames, and ShowBuiltInFaces leaves the announcing
        // of files to the loader.
        m_Road = true;
        m_Switches.m_Values["-SGA_Asset"] = "w,e";
        ASSERT_NO_FATAL_FAILURE(
            AssetRoadReleasePreloadWait(m_Presence, m_Clock, m_Controller->AssetController_GetAssetLoader()));
    }
    void TearDown() override
    {
        FaceTexture::TearDown();
        // The path is static and would otherwise reach into the tests that follow.
        SGA_AssetLoader::GetStaticAssetPathInternal() = Text();
    }
    // Writes the square as a real PNG into the cache folder of the face, because here the loader
    // decodes it, and returns that folder for the template's pictures.
    Text PictureFolder(const std::string& face) override
    {
        const PIG_Bitmap32& square = m_Pictures.at("sq.png");
        const std::vector<uint8_t> png =
            EncodePNG(uint32_t(square.Bitmap_GetWidth()), uint32_t(square.Bitmap_GetHeight()),
                      PNG_FORMAT_BGRA, square.Bitmap_GetPixels());
        const std::filesystem::path folder = m_Folder / "cache" / "face" / face;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "sq.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return Text((folder.u16string() + u"/").c_str());
    }

    nettest::LoopbackHttpServer m_Server;
    AssetRoadPresence m_Presence;
};

TEST_F(FaceOnTheRoad, TheBuiltInFacesShowTheirColouredLayersWhereTheStatesPutThem)
{
    ShowBuiltInFaces();
    // Their pictures are local files: the asset host is never asked for one.
    for (const auto& request : m_Server.requests())
        EXPECT_EQ(request.target.find("sq.png"), std::string::npos) << request.target;
}
} // namespace
