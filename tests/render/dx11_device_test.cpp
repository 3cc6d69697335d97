#include "render/dx11_device.h"

#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/picture_test_util.h"
#include "picture/pig_picture.h"
#include "base/mos_terminate.h"
#include "render/dre_texture.h"
#include "render/dre_texture_manager.h"
#include "render/dx11_frame_buffer.h"
#include "render/dx11_resource_manager.h"
#include "render/dx11_shadow_buffer.h"
#include "render/dx11_texture.h"
#include "render_painter.h"
#include "support/log_capture.h"

#include <algorithm>

using namespace render_test;

namespace
{

std::string Narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Sets the recovery point so that a failed consistency check throws; restores everything after.
struct FatalStopCatcher
{
    FatalStopCatcher() { MOS_RecoveryPoint_Set(); }
    ~FatalStopCatcher()
    {
        MOS_RecoveryPoint_Clear();
        MOS_Terminate_ClearTexts();
        MOS_CheckFlag = 1;
    }
    static std::string Where() { return Narrow(MOS_TerminateWhereText); }
    static std::string Message() { return Narrow(MOS_TerminateMessageText); }
};

class Counter : public RTTI_Node
{
public:
    void OnLost(const EVS_RecordT<>&) { ++m_Count; }
    int m_Count = 0;
    EVS_HandlerTemplate<Counter> m_Handler;
};

const std::string kCreate = "DX11_Device::CreateDevice() - ";

using RenderDevice = DeviceTest;

TEST_F(RenderDevice, CreationLogsTheLevelTheSampleCountsAndTheAdapter)
{
    LogCapture log;
    Create(1);
    EXPECT_EQ(log.m_Lines.at(0), "[INFO]  " + kCreate + "Device created, feature level: 11.0");
    const uint32_t largestBlock = m_Device->GetDeviceD3D()->MaxUniformBlockSize();
    EXPECT_GE(largestBlock, 16384u);
    EXPECT_EQ(log.m_Lines.at(1),
              "[INFO]  " + kCreate + "Largest constant buffer: " + std::to_string(largestBlock) + " bytes");
    EXPECT_TRUE(Contains(log.m_Lines, "[INFO]  " + kCreate + "MSAA 1x w/ 1 quality levels supported"));
    // The choice: 4 when 4 samples can be rendered, else 2, else 1.
    uint32_t levels4 = 0, levels2 = 0;
    m_Device->GetDeviceD3D()->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 4, &levels4);
    m_Device->GetDeviceD3D()->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 2, &levels2);
    EXPECT_EQ(m_Device->Device_GetSampleCount(), levels4 ? 4u : levels2 ? 2u : 1u);
    if (levels4)
    {
        EXPECT_TRUE(Contains(log.m_Lines, "[INFO]  " + kCreate + "MSAA 4x w/ 1 quality levels supported"));
    }
    for (const std::string& line : log.m_Lines) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;

    AdapterDesc adapter;
    ASSERT_EQ(m_Device->GetDeviceD3D()->GetAdapterDesc(&adapter), Result::Ok);
    const std::string name = Narrow(adapter.description) + " (" + Narrow(adapter.vendor) + ")";
    EXPECT_TRUE(Contains(log.m_Lines, "[INFO]  " + kCreate + "Display adapter: " + name +
                                          " (vid mem: " + std::to_string(adapter.dedicatedVideoMemory >> 20) +
                                          " MB, sys mem: 0 MB, shared mem: 0 MB)"));
    EXPECT_TRUE(Contains(log.m_Lines, "[INFO]  " + kCreate +
                                          "Display adapter: vendor id 0x0, device id 0x0, subsys id 0x0, revision 0x0"));
    EXPECT_EQ(m_Device->Device_IsType(1), 1);
    EXPECT_EQ(m_Device->Device_IsType(0), 0);
    EXPECT_EQ(DRE_Device::GetStaticDevice(), m_Device.get());
    EXPECT_EQ(DX11_Device::GetStaticDevice(), m_Device.get());
    EXPECT_EQ(m_Device->Device_GetTextureManager()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BUDGET),
              1073741824u);

    const MOS_StringT<24, 1> a("mesh"), b("material"), c("");
    EXPECT_EQ(m_Device->Device_AddReport(3, a, b, c, 1), 1);
    EXPECT_EQ(m_Device->Device_AddReport(3, a, b, c, 1), 0);
    EXPECT_EQ(m_Device->Device_AddReport(3, a, b, c, 0), 1);
    EXPECT_EQ(m_Device->Device_AddReport(4, a, b, c, 1), 1);
    EXPECT_EQ(m_Device->Device_GetReportCount(), 3);
}

TEST_F(RenderDevice, MultisampleChoice)
{
    uint32_t levels = 0, levels2 = 0;
    {
        Ref<Device> probe;
        ASSERT_EQ(CreateDevice({}, probe.put(), nullptr, nullptr), Result::Ok);
        probe->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 4, &levels);
        probe->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 2, &levels2);
    }
    if (!levels) GTEST_SKIP() << "the driver renders no 4 samples";
    const uint32_t two = levels2 ? 2 : 1; // where the driver cannot render 2 samples, the choice falls to 1
    struct Case
    {
        std::vector<uint32_t> failing;
        int32_t multisample;
        uint32_t choice, backBufferSamples;
    };
    const Case cases[] = {{{}, 1, 4, 4}, {{4}, 1, two, two}, {{4, 2}, 1, 1, 1}, {{}, 0, 4, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "failing " << c.failing.size() << " flag " << c.multisample);
        for (uint32_t n : c.failing) InjectMultisampleFailure(n);
        m_Device.reset();
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        LogCapture log;
        Create(c.multisample);
        InjectMultisampleFailure(0);
        EXPECT_EQ(m_Device->Device_GetSampleCount(), c.choice);
        Texture2DDesc desc;
        m_Device->GetBackBufferD3D()->GetDesc(&desc);
        EXPECT_EQ(desc.sampleDesc.count, c.backBufferSamples);
        EXPECT_EQ(std::count(log.m_Lines.begin(), log.m_Lines.end(),
                             "[ERROR] " + kCreate + "CheckMultisampleQualityLevels() failed, error = -2147467259"),
                  std::ptrdiff_t(c.failing.size()));
        // Drawing and read-back work at every count.
        Clear(0, 255, 0, 255);
        PIG_Bitmap32 bitmap;
        ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
        EXPECT_EQ(At(bitmap, 5, 5), (Pixel{0, 255, 0, 255}));
    }
}

TEST_F(RenderDevice, ConsistencyFailures)
{
    FatalStopCatcher catcher;
    EXPECT_THROW(m_Device->GetDeviceD3D(), MOS_TerminateException);
    EXPECT_EQ(catcher.Where(), "DX11_Device::GetDeviceD3D");
    EXPECT_EQ(catcher.Message(), "Device not created.");
    MOS_CheckFlag = 1;
    EXPECT_THROW(DX11_Device(1, 1), MOS_TerminateException);
    EXPECT_EQ(catcher.Where(), "DX11_Device::DX11_Device");
    EXPECT_EQ(catcher.Message(), "Cannot create two devices simultaneously.");
    EXPECT_EQ(DX11_Device::GetStaticDevice(), m_Device.get());
    EXPECT_EQ(DRE_Device::GetStaticDevice(), m_Device.get());
}

TEST_F(RenderDevice, FailedCreationAndMissingViews)
{
    LogCapture log;
    InjectCreateDeviceFailure(Result::Fail);
    EXPECT_EQ(m_Device->CreateDevice(1, m_Handle, kW, kH, 0), 0);
    InjectCreateDeviceFailure(Result::Ok);
    m_Device->ClearBuffers(nullptr, 1);
    m_Device->ResetViewportAndRenderTarget();
    EXPECT_EQ(m_Device->Device_Present(), 0);
    PIG_Bitmap32 bitmap;
    EXPECT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 0);
    EXPECT_EQ(log.m_Lines,
              (std::vector<std::string>{
                  "[ERROR] " + kCreate + "Direct3D Device creation failed, error = -2147467259",
                  "[WARN]  DX11_Device::ClearBuffers() - render target view or depth-stencil view is NULL!",
                  "[WARN]  DX11_Device::ResetViewportAndRenderTarget() - render target view or depth-stencil view is "
                  "NULL!"}));
}

TEST_F(RenderDevice, ResizeClearAndReadBack)
{
    Create();
    Clear(0, 0, 255, 255);
    Painter painter(*m_Device);
    const float red[4] = {1, 0, 0, 1};
    painter.Draw(Painter::Quad(-1, -1, 0, 0, 0.5f), true, red); // the bottom-left quarter

    struct Case
    {
        PIG_Point first, last;
        int32_t answer, w, h;
    };
    const Case cases[] = {{{0, 0}, {0, 0}, 1, kW, kH},
                          {{10, 10}, {10, 20}, 0, 0, 0},
                          {{20, 10}, {10, 20}, 0, 0, 0},
                          {{-5, -5}, {kW + 5, kH + 5}, 1, kW, kH},
                          {{2, 30}, {5, 40}, 1, 4, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first.x << "," << c.first.y << " " << c.last.x << "," << c.last.y);
        PIG_Bitmap32 bitmap;
        EXPECT_EQ(m_Device->Device_ReadRectangle(c.first, c.last, &bitmap), c.answer);
        EXPECT_EQ(bitmap.Bitmap_GetWidth(), c.w);
        EXPECT_EQ(bitmap.Bitmap_GetHeight(), c.h);
        if (!c.answer) continue;
        // The first row is the rectangle's bottom row; red arrives as bytes 0, 0, 255, 255.
        EXPECT_EQ(At(bitmap, 0, 0), (Pixel{0, 0, 255, 255}));
        if (c.h == kH)
        {
            EXPECT_EQ(At(bitmap, 0, c.h - 1), (Pixel{255, 0, 0, 255}));
        }
        if (c.w == kW)
        {
            EXPECT_EQ(At(bitmap, c.w - 1, 0), (Pixel{255, 0, 0, 255}));
        }
    }
    EXPECT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, nullptr), 0);

    ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, 32, 24, 0), 1);
    Clear(10, 20, 30, 255);
    PIG_Bitmap32 bitmap;
    ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
    EXPECT_EQ(bitmap.Bitmap_GetSize(), (PIG_Point{32, 24}));
    EXPECT_EQ(At(bitmap, 31, 23), (Pixel{30, 20, 10, 255}));
    EXPECT_EQ(m_Device->Device_Present(), 1);
}

TEST_F(RenderDevice, MultisampledBackBufferIsResolvedForReadBack)
{
    Create(1);
    if (m_Device->Device_GetSampleCount() < 2) GTEST_SKIP() << "no multisampling";
    Clear(0, 0, 0, 255);
    Painter painter(*m_Device);
    const float white[4] = {1, 1, 1, 1};
    painter.Draw(Painter::Quad(-1, -1, 0, 1, 0.5f), true, white); // the left half
    PIG_Bitmap32 bitmap;
    ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
    EXPECT_EQ(At(bitmap, 3, 3), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(bitmap, kW - 3, 3), (Pixel{0, 0, 0, 255}));
}

TEST_F(RenderDevice, CaptureCropsFlipsAndSaves)
{
    Create();
    PIG_Bitmap32 bitmap;
    bitmap.Reconstruct(3, 3);
    Clear(0, 0, 0, 4); // no content: every byte at most the threshold
    EXPECT_EQ(m_Device->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 1, &bitmap), 0);
    EXPECT_EQ(bitmap.Bitmap_GetSize(), (PIG_Point{0, 0}));
    bitmap.Reconstruct(3, 3);
    EXPECT_EQ(m_Device->Device_CaptureBitmap(MOS_FileName(), {10, 10}, {10, 20}, 0, 0, &bitmap), 0);
    EXPECT_EQ(bitmap.Bitmap_GetSize(), (PIG_Point{0, 0}));

    // Content in pixels 16..31 of the columns and 12..23 of the rows (top row first), red on top.
    Clear(0, 0, 0, 0);
    Painter painter(*m_Device);
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    painter.Draw(Painter::Quad(-0.5f, 0.0f, 0.0f, 0.5f, 0.5f), true, green);
    painter.Draw(Painter::Quad(-0.5f, 0.25f, 0.0f, 0.5f, 0.4f), true, red);
    ASSERT_EQ(m_Device->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 1, &bitmap), 1);
    EXPECT_EQ(bitmap.Bitmap_GetSize(), (PIG_Point{16, 12}));
    EXPECT_EQ(At(bitmap, 0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(At(bitmap, 15, 11), (Pixel{0, 0, 255, 255}));
    ASSERT_EQ(m_Device->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 1, 1, &bitmap), 1);
    EXPECT_EQ(At(bitmap, 0, 0), (Pixel{0, 0, 255, 255})); // flipped: top row first

    // Saved as PNG and read back equal; no bitmap of the caller's needed.
    TempFolder dir;
    ASSERT_EQ(m_Device->Device_CaptureBitmap(dir.Name("shot.png"), {0, 0}, {0, 0}, 0, 0, nullptr), 1);
    ASSERT_EQ(m_Device->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &bitmap), 1);
    PIG_Bitmap32 back;
    ASSERT_EQ(PIG_Bitmap32::Bitmap_LoadFromFile(dir.Name("shot.png"), back, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
    EXPECT_TRUE(SameBitmap(back, bitmap));
}

TEST_F(RenderDevice, ALostDeviceStopsPresentingAndTellsOnce)
{
    Create();
    Counter counter;
    ASSERT_EQ(EVS_Connect(m_Device->DeviceLost, m_Device.get(), &counter, counter.m_Handler, &Counter::OnLost), 1);
    EXPECT_EQ(m_Device->Device_Present(), 1);
    EXPECT_EQ(m_Device->Device_GetState(), DRE_Device::STATE_USABLE);
    m_Device->GetDeviceD3D()->InjectLoss(Result::DeviceRemoved);
    EXPECT_EQ(m_Device->Device_Present(), 0);
    EXPECT_EQ(m_Device->Device_GetState(), DRE_Device::STATE_LOST);
    EXPECT_EQ(counter.m_Count, 1);
    EXPECT_EQ(m_Device->Device_Present(), 0);
    m_Device->Device_SetLost();
    EXPECT_EQ(counter.m_Count, 1);
    // Resources report themselves not ready while the device is lost.
    DRE_Texture* texture = m_Device->Device_GetResourceManager()->ResourceManager_GetTexture(MOS_StringT<24, 1>("t"), 1);
    EXPECT_EQ(texture->Resource_Prepare(), 0);
}

TEST_F(RenderDevice, ALostDeviceComesBackWithTheResourcesOfItsManager)
{
    Create();
    Counter lost, restored;
    ASSERT_EQ(EVS_Connect(m_Device->DeviceLost, m_Device.get(), &lost, lost.m_Handler, &Counter::OnLost), 1);
    ASSERT_EQ(EVS_Connect(m_Device->DeviceRestored, m_Device.get(), &restored, restored.m_Handler, &Counter::OnLost),
              1);
    // A white texture of the main manager with its device copy.
    PIG_Bitmap32 white;
    white.Reconstruct(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) white.Bitmap_At(x, y) = {255, 255, 255, 255};
    auto* texture = static_cast<DX11_Texture*>(
        m_Device->Device_GetResourceManager()->ResourceManager_GetTexture(MOS_StringT<24, 1>("white"), 1));
    RTTI_Reference<DRE_Texture> held;
    held = texture; // in use, as a drawn visual's texture is
    texture->m_Flags = uint32_t(DRE_Texture::SOURCE_BITMAP) << 8;
    texture->Texture_AllocateMipMapChains(1);
    ASSERT_EQ(texture->Texture_GetChain(0)->MipMapChain_CreateFromBitmap(white), 1);
    texture->m_Flags |= DRE_Texture::FLAG_LOADED;
    ASSERT_EQ(texture->Resource_Prepare(), 1);
    ASSERT_TRUE(texture->m_Texture);
    Ref<Device> old;
    *old.put() = m_Device->GetDeviceD3D();
    old->AddRef();

    LogCapture log;
    old->InjectLoss(Result::DeviceReset);
    EXPECT_EQ(m_Device->Device_Present(), 0);
    EXPECT_EQ(lost.m_Count, 1);
    // While no device can be made it stays lost, says so once, and keeps nothing of the old one.
    port::gpu::InjectCreateDeviceFailure(Result::Fail);
    EXPECT_EQ(m_Device->Device_Restore(), 0);
    EXPECT_EQ(m_Device->Device_Restore(), 0);
    port::gpu::InjectCreateDeviceFailure(Result::Ok);
    EXPECT_EQ(m_Device->Device_GetState(), DRE_Device::STATE_LOST);
    EXPECT_FALSE(texture->m_Texture);
    EXPECT_EQ(std::count(log.m_Lines.begin(), log.m_Lines.end(),
                         "[ERROR] DX11_Device::Device_Restore() - Direct3D Device creation failed, error = -2147467259"),
              1)
        << ::testing::PrintToString(log.m_Lines);
    EXPECT_EQ(restored.m_Count, 0);

    EXPECT_EQ(m_Device->Device_Restore(), 1);
    EXPECT_EQ(m_Device->Device_GetState(), DRE_Device::STATE_USABLE);
    EXPECT_EQ(restored.m_Count, 1);
    ASSERT_NE(m_Device->GetDeviceD3D(), old.get());
    EXPECT_EQ(m_Device->GetDeviceD3D()->RemovedReason(), Result::Ok);
    // The manager's texture has its device copy again, with its picture.
    ASSERT_TRUE(texture->m_Texture);
    PIG_Bitmap32 back;
    ASSERT_EQ(m_Device->Device_ReadTextureRows(texture->m_Texture.get(), 0, 3, 4, 4, 0, &back), 1);
    EXPECT_EQ(At(back, 2, 2), (Pixel{255, 255, 255, 255}));
    // The back buffer takes drawing and presents again; the old device goes last.
    Clear(0, 255, 0, 255);
    PIG_Bitmap32 screen;
    ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &screen), 1);
    EXPECT_EQ(screen.Bitmap_GetSize(), (PIG_Point{kW, kH}));
    EXPECT_EQ(At(screen, kW - 1, kH - 1), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(m_Device->Device_Present(), 1);
    old.reset();
    EXPECT_EQ(m_Device->Device_Restore(), 1);
    EXPECT_EQ(restored.m_Count, 1);
}

TEST_F(RenderDevice, TheMainManagerDeletesAtTheNextFrame)
{
    Create();
    DRE_ResourceManager* manager = m_Device->Device_GetResourceManager();
    ASSERT_TRUE(RTTI_IsKindOf(manager, DX11_ResourceManager::GetStaticClass()));
    RTTI_Class* textures = DX11_Texture::GetStaticClass();
    const int32_t before = textures->Class_GetInstanceCount(1);
    DRE_Texture* texture = manager->ResourceManager_GetTexture(MOS_StringT<24, 1>("frame"), 1);
    EXPECT_EQ(texture->GetClass(), textures);
    EXPECT_EQ(texture->Resource_Prepare(), 0); // empty: nothing to upload
    EXPECT_EQ(textures->Class_GetInstanceCount(1), before + 1);
    const uint32_t frame = m_Device->m_FrameNumber;
    m_Device->Device_NextFrame();
    EXPECT_EQ(textures->Class_GetInstanceCount(1), before);
    EXPECT_EQ(m_Device->m_FrameNumber, frame + 1);

    // The device's manager answers the device's buffer classes; the device keeps only those.
    DRE_FrameBuffer* shadow = manager->ResourceManager_GetShadowBuffer(MOS_StringT<24, 1>("shadowbuffer"), 2);
    DRE_FrameBuffer* frameBuffer = manager->ResourceManager_GetFrameBuffer(MOS_StringT<24, 1>("shadowbuffer"), 2);
    EXPECT_EQ(shadow->GetClass(), DX11_ShadowBuffer::GetStaticClass());
    EXPECT_EQ(frameBuffer->GetClass(), DX11_FrameBuffer::GetStaticClass());
    m_Device->Device_SetShadowBuffer(shadow);
    EXPECT_EQ(m_Device->Device_GetShadowBuffer(), shadow);
    m_Device->Device_SetShadowBuffer(frameBuffer);
    EXPECT_EQ(m_Device->Device_GetShadowBuffer(), nullptr);
    m_Device->Device_SetFrameBuffer(frameBuffer);
    EXPECT_EQ(m_Device->Device_GetFrameBuffer(), frameBuffer);
    PIG_Bitmap32 bitmap;
    EXPECT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 0); // the frame buffer's own read-back
    m_Device->Device_SetFrameBuffer(nullptr);
    EXPECT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
}

TEST_F(RenderDevice, ResourceCreationThroughTheDeviceManager)
{
    Create();
    auto* manager = static_cast<DX11_ResourceManager*>(m_Device->Device_GetResourceManager());
    EXPECT_EQ(manager->ResourceManager_GetMaxTriangles(), 2147483647);
    EXPECT_EQ(manager->ResourceManager_GetMaxVertices(), 2147483647);
    LogCapture log;
    struct Case
    {
        int32_t w, h, usage, samples;
        bool made;
        uint32_t bind, count;
    };
    const Case cases[] = {
        {16384, 4, 0, 4, true, Bind::ShaderResource, 1},     {4, 16384, 0, 1, true, Bind::ShaderResource, 1},
        {16385, 4, 0, 1, false, 0, 0},                       {4, 16385, 0, 1, false, 0, 0},
        {8, 8, 2, 4, true, Bind::ShaderResource | Bind::RenderTarget, 4},
        {8, 8, 3, 1, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " kind " << c.usage);
        Ref<Texture2D> texture;
        *texture.put() = manager->CreateTexture(c.w, c.h, 1, Format::R8G8B8A8_UNORM, c.usage, c.samples);
        ASSERT_EQ(bool(texture), c.made);
        if (!texture) continue;
        Texture2DDesc desc;
        texture->GetDesc(&desc);
        EXPECT_EQ(desc.bindFlags, c.bind);
        EXPECT_EQ(desc.sampleDesc.count, c.count);
    }
    Ref<Texture2D> cube;
    EXPECT_EQ(manager->CreateCubeTexture(16385, 1, Format::R8G8B8A8_UNORM, 0), nullptr);
    *cube.put() = manager->CreateCubeTexture(8, 1, Format::R8G8B8A8_UNORM, 2);
    ASSERT_TRUE(cube);
    Texture2DDesc desc;
    cube->GetDesc(&desc);
    EXPECT_EQ(desc.arraySize, 6u);
    EXPECT_EQ(desc.miscFlags, ResourceMisc::TextureCube);
    EXPECT_EQ(desc.sampleDesc.count, 1u);
    EXPECT_EQ(manager->CreateTexture(8, 8, 1, Format::Unknown, 0, 1), nullptr);

    Ref<Buffer> indices, vertices;
    *indices.put() = manager->CreateIndexBuffer(12 * 100);
    *vertices.put() = manager->CreateVertexBuffer(64);
    ASSERT_TRUE(indices && vertices);
    BufferDesc bd;
    indices->GetDesc(&bd);
    EXPECT_EQ(bd.byteWidth, 1200u);
    EXPECT_EQ(bd.bindFlags, Bind::IndexBuffer);
    vertices->GetDesc(&bd);
    EXPECT_EQ(bd.bindFlags, Bind::VertexBuffer);
    EXPECT_EQ(manager->CreateVertexBuffer(0), nullptr);

    EXPECT_EQ(log.m_Lines,
              (std::vector<std::string>{
                  "[WARN]  DX11_ResourceManager::CreateTexture() - Illegal texture usage specified.",
                  "[WARN]  DX11_ResourceManager::CreateTexture() - could not create texture, error = -2147024809",
                  "[WARN]  DX11_ResourceManager::CreateVertexBuffer() - could not create vertex buffer, error = "
                  "-2147024809"}));
}

} // namespace
