// One 1280 x 720 frame of a window of 400 bitmap nodes in 20 groups, showing 4 pictures shared by
// file name, a third of them faded: drawn through the UI renderer's tree walk ("ours") and as a
// plain loop of bitmap draws with precomputed transforms and colours on the same GPU bitmaps
// ("peer"). Both wait for the rasteriser at the end of the frame. The recording pass (draw
// disabled, render records listed) is timed on its own.
#include "gl_frame.h"
#include "picture/pig_picture_tga.h"
#include "ui/usi_bitmap_storage.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace port::gpu;

namespace
{

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kGroups = 20, kPerGroup = 20, kPictures = 4, kPictureW = 48, kPictureH = 32;
const MAT_Vector3 kContrast{0.5f, 0.5f, 0.5f};

// The four pictures as TGA files of a folder that lives as long as the object.
class PictureFiles
{
public:
    PictureFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo_ui_draw_XXXXXX").string();
        m_Folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        for (int32_t p = 0; p < kPictures; ++p)
        {
            std::vector<PIG_Color::BGRA_U8> pixels;
            for (int32_t y = 0; y < kPictureH; ++y)
                for (int32_t x = 0; x < kPictureW; ++x)
                    pixels.push_back({uint8_t(x * 5 + p * 60), uint8_t(y * 7), uint8_t(200 - p * 40),
                                      uint8_t(p % 2 ? 160 : 255)});
            MOS_FileName name = Name(p);
            m_Ok = m_Ok && !m_Folder.empty() &&
                   PIG_PictureTGA::WriteData_BGRA8888(kPictureW, kPictureH, pixels.data(), name, 1);
        }
    }
    ~PictureFiles()
    {
        std::error_code ec;
        if (!m_Folder.empty()) std::filesystem::remove_all(m_Folder, ec);
    }
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;
    MOS_FileName Name(int32_t p) const
    {
        return MOS_FileName((m_Folder + "/picture" + std::to_string(p) + ".tga").c_str());
    }
    bool Ok() const { return m_Ok; }

private:
    std::string m_Folder;
    bool m_Ok = true;
};

// Group g is row g; node i of a group sits in column i. Every third node is faded.
MAT_Vector3 GroupPosition(int32_t g)
{
    return {0.0f, 20.0f + 35.0f * float(g), 0.0f};
}
MAT_Vector3 NodePosition(int32_t i)
{
    return {34.0f + 63.0f * float(i), 0.0f, 0.0f};
}
PIG_Color::RGBA_F32 NodeColour(int32_t g, int32_t i)
{
    const float a = (g * kPerGroup + i) % 3 == 0 ? 0.5f : 1.0f;
    return {1.0f, 0.6f + 0.02f * float(i), 1.0f - 0.03f * float(g), a};
}
int32_t NodePicture(int32_t g, int32_t i)
{
    return (g + i) % kPictures;
}

// The window tree: a window with kGroups groups of kPerGroup bitmap nodes, resources created.
USI_Node_Window* MakeWindow(USI_Device& ui, const PictureFiles& files)
{
    auto* window = USI_Node_Window::DynamicCast(ui.CreateObjectByName(u"Window"));
    for (int32_t g = 0; g < kGroups; ++g)
    {
        auto* group = USI_Node_Group::DynamicCast(ui.CreateObjectByName(u"Group"));
        group->m_Position = GroupPosition(g);
        window->InsertChild(group, -1);
        for (int32_t i = 0; i < kPerGroup; ++i)
        {
            auto* bitmap = USI_Node_Bitmap::DynamicCast(ui.CreateObjectByName(u"Bitmap"));
            bitmap->FileName = files.Name(NodePicture(g, i));
            bitmap->BitPerPixel = 1;
            bitmap->m_Position = NodePosition(i);
            bitmap->m_Color = NodeColour(g, i);
            group->InsertChild(bitmap, -1);
        }
    }
    window->CreateResources(1);
    return window;
}

double FrameSum(DX11_Device& device)
{
    PIG_Bitmap32 picture;
    device.Device_ReadRectangle({0, 0}, {0, 0}, &picture);
    double sum = 0;
    const size_t count = size_t(picture.Bitmap_GetWidth()) * size_t(picture.Bitmap_GetHeight());
    const PIG_Color::BGRA_U8* pixels = picture.Bitmap_GetRow(0);
    for (size_t i = 0; i < count; ++i) sum += pixels[i].b + 3.0 * pixels[i].g + 7.0 * pixels[i].r;
    return count ? sum / double(count) : 0.0;
}

const uint8_t kClear[4] = {30, 30, 60, 255};

// The UI device, its window and a handler that shows it, on a render device of the frame's size.
struct UiScene
{
    UiScene() : ours(kWidth, kHeight)
    {
        if (!ours.ready || !files.Ok()) return;
        ui = std::make_unique<USI_Device>();
        window = MakeWindow(*ui, files);
        handler.rootWindow = window;
        ready = true;
    }
    // False, and the benchmark skipped, without a device, data.big or the picture files.
    bool Ready(benchmark::State& state) const
    {
        if (!ready) state.SkipWithError("no device, no data.big or no picture files");
        return ready;
    }
    ~UiScene()
    {
        if (ui) ui->AddToGarbageCollector(window, 0, 1);
        ui.reset();
    }
    GlFrameOurs ours;
    PictureFiles files;
    std::unique_ptr<USI_Device> ui;
    USI_Node_Window* window = nullptr;
    USI_Handler handler;
    bool ready = false;
};

void Ours(benchmark::State& state)
{
    UiScene scene;
    if (!scene.Ready(state)) return;
    USI_Renderer* renderer = scene.ui->Device_GetRenderer();
    auto frame = [&]
    {
        scene.ours.device->ClearBuffers(kClear, 0);
        renderer->BeginFrame({kWidth, kHeight});
        renderer->RenderTree(&scene.handler, 0, 0, 1, nullptr);
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
    state.counters["picture"] = FrameSum(*scene.ours.device);
    for (auto _ : state) frame();
}

void RecordingPass(benchmark::State& state)
{
    UiScene scene;
    if (!scene.Ready(state)) return;
    USI_Renderer* renderer = scene.ui->Device_GetRenderer();
    USI_Renderer::RecordList records;
    int32_t pass = 0;
    renderer->BeginFrame({kWidth, kHeight});
    renderer->RenderTree(&scene.handler, pass++, 0, 0, &records);
    state.counters["records"] = double(records.size());
    for (auto _ : state)
    {
        renderer->BeginFrame({kWidth, kHeight});
        renderer->RenderTree(&scene.handler, pass++, 0, 0, &records);
        benchmark::DoNotOptimize(records.data());
    }
}

// The same draws without the tree: each node's bitmap, transform and colour taken once.
void Peer(benchmark::State& state)
{
    UiScene scene;
    if (!scene.Ready(state)) return;
    struct Draw
    {
        DRE_Bitmap* bitmap;
        PIG_Point size;
        MAT_CoordinateSystem model;
        MAT_Vector4 colour;
    };
    std::vector<Draw> draws;
    MAT_CoordinateSystem base = MAT_CoordinateSystem::GetStaticIdentity();
    base.origin = {0.5f, 0.5f, 0.0f};
    for (USI_Node* groupNode : scene.window->m_Children)
    {
        auto* group = USI_Node_Group::DynamicCast(groupNode);
        for (USI_Node* node : group->m_Children)
        {
            auto* bitmap = USI_Node_Bitmap::DynamicCast(node);
            MAT_CoordinateSystem world;
            bitmap->GetWorldTransform(world);
            const PIG_Color::RGBA_F32& c = bitmap->m_Color;
            draws.push_back({bitmap->Storage.GetBitmap(),
                             bitmap->Storage.GetBitmapRef().size,
                             base.CoordinateSystem_Multiply(world),
                             {c.r, c.g, c.b, c.a}});
        }
    }
    DOB_Transformation t;
    t.Transformation_Reset();
    t.Transformation_SetPixelPerspective(kWidth, kHeight, 0.1f, 10000.0f, 0.1f, {-0.5f, -0.5f});
    auto frame = [&]
    {
        scene.ours.device->ClearBuffers(kClear, 0);
        for (const Draw& d : draws)
        {
            t.Transformation_SetModelCoordinateSystem(d.model);
            d.bitmap->Bitmap_Draw(&t, float(d.size.x), float(d.size.y), 1, d.colour, 0, 1.0f, kContrast);
        }
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) frame();
    state.counters["picture"] = FrameSum(*scene.ours.device);
    for (auto _ : state) frame();
}

} // namespace

// Wall time: the software rasteriser draws on its own threads; both sides finish every frame.
BENCHMARK(Peer)->Name("peer:frame_ui_tree")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours)->Name("ours:frame_ui_tree")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordingPass)->Name("figure:ui_tree_recording_pass")->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return GlFrameMain(argc, argv);
}
