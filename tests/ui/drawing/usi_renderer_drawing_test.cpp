// The UI renderer on the render device: trees of groups and test primitives drawn through the
// bitmap programs of data.big, read back pixel by pixel.
#include "ui/usi_renderer.h"

#include "files/rti_archive.h"
#include "render/dre_device.h"
#include "render/dre_texture.h"
#include "render/dx11_bitmap.h"
#include "render/render_shader_fixture.h"
#include "support/log_capture.h"
#include "ui/drawing/ui_drawing_support.h"
#include "ui/usi_file.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace ui_test;

namespace
{

TEST_F(UiDrawing, TheFrameTakesTheDevicesPixelCorrection)
{
    // The render device is the Direct3D 11 one: a correction of half a pixel back.
    ASSERT_EQ(DRE_Device::GetStaticDevice()->Device_IsType(1), 1);
    DOB_Transformation expected;
    expected.Transformation_Reset();
    expected.Transformation_SetPixelPerspective(kWidth, kHeight, 0.1f, 10000.0f, 0.1f, {-0.5f, -0.5f});
    const MAT_Matrix4& p = m_Renderer->GetProjectionMatrix();
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(p.row[r].x, expected.Transformation_GetProjectionMatrix().row[r].x) << r;
        EXPECT_EQ(p.row[r].y, expected.Transformation_GetProjectionMatrix().row[r].y) << r;
        EXPECT_EQ(p.row[r].w, expected.Transformation_GetProjectionMatrix().row[r].w) << r;
    }
    EXPECT_EQ(m_Renderer->m_ScreenSize, (PIG_Point{kWidth, kHeight}));
    const MAT_Vector2 ui = m_Renderer->ScreenToUI({100, 50});
    EXPECT_EQ(ui.x, 100.0f);
    EXPECT_EQ(ui.y, 50.0f);
}

TEST_F(UiDrawing, APrimitiveLandsOnThePixelsOfTheHalfPixelRule)
{
    auto root = Own(Window("root"));
    USI_Node_Group* group = static_cast<USI_Node_Group*>(m_Ui->CreateObjectByName(u"Group"));
    group->m_Position = {100, 50, 0};
    group->m_Scale = {2, 2, 1};
    auto* pic = new TestBitmap();
    pic->m_Position = {10, 20, 0};
    pic->m_Bitmap = Solid(4, 2, {255, 0, 0});
    group->InsertChild(pic, -1);
    static_cast<USI_Node_Group*>(root.get())->InsertChild(group, -1);

    Clear(40, 40, 40);
    Draw(USI_Node_Window::DynamicCast(root.get()));
    ReadBack();
    // The quad's centre lies at 0.5 + 100 + 2 * 10 = 120.5 and 0.5 + 50 + 2 * 20 = 90.5, its half
    // sizes are 4 and 2: x from 116.5 to 124.5, y from 88.5 to 92.5. The device's correction moves
    // it half a pixel on, to 117 .. 125 and 89 .. 93: the pixels whose centres lie inside.
    ExpectRectangle(117, 89, 124, 92, {255, 0, 0});
}

TEST_F(UiDrawing, AVectorDrawReplacesTheTintedDraw)
{
    auto root = Own(Window("root"));
    auto* pic = new TestBitmap();
    pic->m_Position = {100, 75, 0};
    pic->m_Bitmap = Solid(160, 120, {255, 0, 0});
    static_cast<USI_Node_Group*>(root.get())->InsertChild(pic, -1);
    USI_Node_Window* window = USI_Node_Window::DynamicCast(root.get());

    Clear(200, 200, 200);
    Draw(window);
    ReadBack();
    EXPECT_EQ(ScreenRgb(100, 75), (Rgb{255, 0, 0}));

    // The vector draw darkens the corners of what lies below and ignores the picture.
    pic->m_DrawVector = {0.8f, 2.0f, 1.5f, 0.5f};
    Clear(200, 200, 200);
    Draw(window);
    ReadBack();
    const Rgb centre = ScreenRgb(100, 75), corner = ScreenRgb(22, 17);
    EXPECT_EQ(centre[0], centre[1]);
    EXPECT_GE(centre[0], 150);
    EXPECT_LT(corner[0], centre[0]);
}

TEST_F(UiDrawing, TransparentStatesAndEmptyBitmapsDrawAndRecordNothing)
{
    auto root = Own(Window("root"));
    auto* faint = new TestBitmap();
    faint->m_Position = {50, 50, 0};
    faint->m_Color.a = 1e-7f;
    faint->m_Bitmap = Solid(20, 20, {255, 0, 0});
    auto* empty = new TestBitmap();
    empty->m_Position = {150, 50, 0};
    empty->m_Bitmap = Solid(20, 20, {255, 0, 0});
    empty->m_Bitmap.size = {0, 0};
    static_cast<USI_Node_Group*>(root.get())->InsertChild(faint, -1);
    static_cast<USI_Node_Group*>(root.get())->InsertChild(empty, -1);

    USI_Renderer::RecordList records;
    Clear(40, 40, 40);
    Draw(USI_Node_Window::DynamicCast(root.get()), 1, 1, &records);
    ReadBack();
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(ScreenRgb(50, 50), kGrey);
    EXPECT_EQ(ScreenRgb(150, 50), kGrey);
    EXPECT_EQ(faint->m_RenderRecord.passNumber, -1);
}

TEST_F(UiDrawing, ARecordingPassListsTheVisiblePrimitivesInPixels)
{
    auto root = Own(Window("root"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    USI_Node_Group* hidden = static_cast<USI_Node_Group*>(m_Ui->CreateObjectByName(u"Group"));
    hidden->m_Color.a = 0.0f;
    auto* inHidden = new TestBitmap();
    inHidden->m_Bitmap = Solid(4, 4, {0, 0, 255});
    hidden->InsertChild(inHidden, -1);
    auto* a = new TestBitmap();
    a->m_Position = {20, 30, 0};
    a->m_Bitmap = Solid(10, 6, {255, 0, 0});
    auto* b = new TestBitmap();
    b->m_Position = {100, 40, 0};
    b->m_Color = {1, 0.5f, 1, 1};
    b->m_Bitmap = Solid(4, 4, {0, 255, 0});
    group->InsertChild(a, -1);
    group->InsertChild(hidden, -1);
    group->InsertChild(b, -1);

    USI_Renderer::RecordList records(3);
    Clear(40, 40, 40);
    Draw(USI_Node_Window::DynamicCast(root.get()), 7, 0, &records);
    ReadBack();
    ASSERT_EQ(records.size(), 2u);
    // a: centre (20.5, 30.5), 10 x 6 pixels.
    const USI_Node::RenderRecord& r = records[0];
    EXPECT_EQ(r.passNumber, 7);
    EXPECT_EQ(r.flags & 2u, 0u);
    EXPECT_NEAR(r.corners[0].x, 15.5f, 1e-3f);
    EXPECT_NEAR(r.corners[0].y, 27.5f, 1e-3f);
    EXPECT_NEAR(r.corners[1].y, 33.5f, 1e-3f);
    EXPECT_NEAR(r.corners[2].x, 25.5f, 1e-3f);
    EXPECT_EQ(records[1].colour.g, 0.5f);
    // Nothing drawn, and the nodes keep their own records.
    EXPECT_EQ(ScreenRgb(20, 30), kGrey);
    EXPECT_EQ(ScreenRgb(100, 40), kGrey);
    EXPECT_EQ(a->m_RenderRecord.passNumber, -1);
    EXPECT_EQ(a->m_RenderRecord.flags, 12u);

    // Drawn passes keep their records: the next pass finds a unchanged.
    Draw(USI_Node_Window::DynamicCast(root.get()), 8, 1, &records);
    Draw(USI_Node_Window::DynamicCast(root.get()), 9, 1, &records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].flags & 2u, 2u);
    EXPECT_EQ(a->m_RenderRecord.passNumber, 9);
}

TEST_F(UiDrawing, TheUploadOptionsReachTheEngineUpload)
{
    // A 4 x 4 picture: rows 0 and 1 red, rows 2 and 3 blue, of the given alpha.
    auto picture = [](uint8_t alpha)
    {
        PIG_Bitmap32 p;
        p.Reconstruct(4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                p.Bitmap_At(x, y) =
                    y < 2 ? PIG_Color::BGRA_U8{0, 0, 255, alpha} : PIG_Color::BGRA_U8{255, 0, 0, alpha};
        return p;
    };
    auto root = Own(Window("root"));
    auto* pic = new TestBitmap();
    pic->m_Position = {100, 75, 0};
    pic->m_Bitmap = m_Renderer->LoadBitmapRef({4, 4}, MOS_FileName());
    static_cast<USI_Node_Group*>(root.get())->InsertChild(pic, -1);
    USI_Node_Window* window = USI_Node_Window::DynamicCast(root.get());
    // The quad covers the pixels 99 .. 102 and 74 .. 77: rows 74 and 75 are its upper half.
    auto upperAndLower = [&]
    {
        Clear(40, 40, 40);
        Draw(window);
        ReadBack();
        return std::make_pair(ScreenRgb(100, 74), ScreenRgb(100, 77));
    };
    const Rgb red = {255, 0, 0}, blue = {0, 0, 255};
    const PIG_Point whole = PIG_Point::GetStaticUndefined();

    // Option A takes the rows from the first down: the picture shows as written.
    m_Renderer->UploadBitmapDirect(pic->m_Bitmap, picture(255), nullptr, 1, 1, whole);
    EXPECT_EQ(upperAndLower(), std::make_pair(red, blue));
    m_Renderer->UploadBitmapDirect(pic->m_Bitmap, picture(255), nullptr, 0, 1, whole);
    EXPECT_EQ(upperAndLower(), std::make_pair(blue, red));

    // The options byte as the engine's texture keeps it, for a half transparent picture (which the
    // engine takes as opaque only when told).
    struct Case
    {
        int32_t a, b;
        uint32_t flags;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 16}, {0, 1, 128}, {1, 1, 144}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        m_Renderer->UploadBitmapDirect(pic->m_Bitmap, picture(128), nullptr, c.a, c.b, whole);
        DRE_Texture* texture = pic->m_Bitmap.bitmap.Get()->Bitmap_GetTileTexture(0, 0, 0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->m_Flags & (DRE_Texture::FLAG_FLIP | DRE_Texture::FLAG_OPAQUE), c.flags);
    }
}

TEST_F(UiDrawing, LockedPicturesShowTheirNewPixelsOnceUnlocked)
{
    auto root = Own(Window("root"));
    auto* pic = new TestBitmap();
    pic->m_Position = {100, 75, 0};
    pic->m_Bitmap = m_Renderer->LoadBitmapRef({8, 4}, MOS_FileName());
    static_cast<USI_Node_Group*>(root.get())->InsertChild(pic, -1);
    const std::vector<PIG_Rectangle> halves = {{0, 0, 4, 4}, {4, 0, 8, 4}};

    USI_Renderer::Picture* picture = m_Renderer->LockBitmap(pic->m_Bitmap, USI_Renderer::PIXEL_4444);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->pixels16.Bitmap_GetWidth(), 8);
    ASSERT_EQ(picture->pixels16.Bitmap_GetHeight(), 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) picture->pixels16.Bitmap_At(x, y) = 0xFF00; // opaque red
    m_Renderer->UnlockBitmap(pic->m_Bitmap, &halves);
    Clear(40, 40, 40);
    Draw(USI_Node_Window::DynamicCast(root.get()));
    ReadBack();
    EXPECT_EQ(ScreenRgb(98, 75), (Rgb{255, 0, 0}));
    EXPECT_EQ(ScreenRgb(103, 76), (Rgb{255, 0, 0}));

    picture = m_Renderer->LockBitmap(pic->m_Bitmap, USI_Renderer::PIXEL_8888);
    ASSERT_NE(picture, nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) picture->pixels32.Bitmap_At(x, y) = {0, 255, 0, 255};
    m_Renderer->UnlockBitmap(pic->m_Bitmap, &halves);
    Clear(40, 40, 40);
    Draw(USI_Node_Window::DynamicCast(root.get()));
    ReadBack();
    EXPECT_EQ(ScreenRgb(98, 75), (Rgb{0, 255, 0}));
    EXPECT_EQ(ScreenRgb(103, 76), (Rgb{0, 255, 0}));
}

TEST_F(UiDrawing, ARecordWhoseBitmapDiedIsSkipped)
{
    auto root = Own(Window("root"));
    auto* pic = new TestBitmap();
    pic->m_Position = {100, 75, 0};
    pic->m_Bitmap = Solid(10, 10, {255, 0, 0});
    static_cast<USI_Node_Group*>(root.get())->InsertChild(pic, -1);
    delete pic->m_Bitmap.bitmap.Get();
    EXPECT_EQ(pic->m_Bitmap.bitmap.Get(), nullptr);
    USI_Renderer::RecordList records;
    Clear(40, 40, 40);
    Draw(USI_Node_Window::DynamicCast(root.get()), 1, 1, &records);
    ReadBack();
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(ScreenRgb(100, 75), kGrey);
    EXPECT_EQ(m_Renderer->LockBitmap(pic->m_Bitmap, USI_Renderer::PIXEL_8888), nullptr);
}

TEST_F(UiDrawing, ATreeMadeByTheFactoryRoundTripsAndDraws)
{
    // Root window > panel (moved and scaled) > red and blue test bitmaps.
    auto original = Own(Window("Root"));
    auto* panel = static_cast<USI_Node_Group*>(m_Ui->CreateObjectByName(u"Group"));
    panel->SetName("Panel");
    panel->m_Position = {40, 30, 0};
    panel->m_Scale = {2, 2, 1};
    for (const char* name : {"Red", "Blue"})
    {
        USI_Node* pic = m_Ui->CreateObjectByName(u"TestBitmap");
        pic->SetName(name);
        pic->m_Position = {name[0] == 'R' ? 5.0f : 30.0f, 10, 0};
        panel->InsertChild(pic, -1);
    }
    static_cast<USI_Node_Group*>(original.get())->InsertChild(panel, -1);

    // As DES text and back.
    const std::string text = SaveTree(original.get());
    auto fromDes = Own(LoadTree(m_Ui, text));
    EXPECT_EQ(SaveTree(fromDes.get()), text);

    // Through the archive and back.
    const std::string file = ::testing::TempDir() + "ui_tree.usi.bin";
    {
        RTI_Archive archive(MOS_FileName(file.c_str()), RTI_Archive::MODE_WRITE);
        original->RTI_Serialize(archive);
    }
    auto fromArchive = Own(m_Ui->CreateObjectByName(u"Window"));
    {
        RTI_Archive archive(MOS_FileName(file.c_str()), RTI_Archive::MODE_READ);
        fromArchive->RTI_Serialize(archive);
        EXPECT_EQ(archive.Archive_GetBytesLeft(), 0);
    }
    std::remove(file.c_str());
    auto clone = Own(m_Ui->CloneObject(original.get()));

    for (USI_Node* root : {original.get(), fromDes.get(), fromArchive.get(), clone.get()})
    {
        SCOPED_TRACE(Narrow(root->m_Name));
        static_cast<TestBitmap*>(root->FindNodeByName(u"Red"))->m_Bitmap = Solid(6, 4, {255, 0, 0});
        static_cast<TestBitmap*>(root->FindNodeByName(u"Blue"))->m_Bitmap = Solid(6, 4, {0, 0, 255});
        Clear(40, 40, 40);
        Draw(USI_Node_Window::DynamicCast(root));
        ReadBack();
        // Red at 0.5 + 40 + 2 * 5 = 50.5 (x) and 0.5 + 30 + 2 * 10 = 50.5 (y), 12 x 8 pixels: 45 .. 56
        // and 47 .. 54 after the correction; blue 50 pixels further right.
        ExpectRectangle(45, 47, 56, 54, {255, 0, 0}, 2);
        ExpectRectangle(95, 47, 106, 54, {0, 0, 255}, 2);
    }
    m_Ui->GarbageCollect();
}


// Draws a window one draw per picture, then in batches, on the same clear screen.
class BatchDrawing : public UiDrawing
{
protected:
    struct BothWays
    {
        uint32_t draws[2] = {}; // one each, batched
        int32_t differ = 0;     // pixels that differ
        int32_t drawn = 0;      // pixels not of the clear colour
    };
    BothWays DrawBothWays(USI_Node_Window* window)
    {
        BothWays out;
        DRE_Device* device = DRE_Device::GetStaticDevice();
        if (!device) return ADD_FAILURE() << "no render device", out;
        PIG_Bitmap32 single;
        for (int32_t batch = 0; batch < 2; ++batch)
        {
            window->BatchDraws = batch;
            Clear(40, 90, 140);
            const uint32_t before = device->m_DrawCalls;
            Draw(window);
            out.draws[batch] = device->m_DrawCalls - before;
            ReadBack();
            if (!batch) single = m_Screen;
        }
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const PIG_Color::BGRA_U8 a = single.Bitmap_At(x, y), b = m_Screen.Bitmap_At(x, y);
                out.differ += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
                out.drawn += ScreenRgb(x, y) != Rgb{40, 90, 140};
            }
        return out;
    }
};

// A window that batches its draws shows the pixels that one draw per picture shows, in fewer draws:
// up to 16 textures and 32 pictures go in one draw, a vignette draws alone between its neighbours.
TEST_F(BatchDrawing, ABatchingWindowDrawsThePixelsOfOneDrawEachInFewerDraws)
{
    // A picture whose colour and alpha run across it, so that tints, contrast, the alpha test,
    // stretching and the blending of overlaps all show in the pixels.
    const auto gradient = [&](int32_t w, int32_t h, int32_t seed)
    {
        USI_Renderer::BitmapRef record = m_Renderer->LoadBitmapRef({w, h}, MOS_FileName());
        PIG_Bitmap32 picture;
        picture.Reconstruct(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.Bitmap_At(x, y) = {uint8_t(37 * seed + 9 * x), uint8_t(255 - 13 * y), uint8_t(61 * seed + 7 * y),
                                           uint8_t(x == 0 ? 0 : 96 + (23 * (x + y + seed)) % 160)};
        m_Renderer->UploadBitmapDirect(record, picture, nullptr, 0, 0, PIG_Point::GetStaticUndefined());
        return record;
    };
    struct Case
    {
        const char* what;
        int32_t pictures, textures; // picture i shows texture i % textures
        int32_t vignetteAfter;      // -1: none
        int32_t batchedDraws;
    };
    const Case cases[] = {
        {"twelve pictures of their own, as a name plate", 12, 12, -1, 1},
        {"a vignette after the sixth", 12, 12, 5, 3},
        {"twenty textures", 20, 20, -1, 2},
        {"forty pictures of one texture", 40, 1, -1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto root = Own(Window("root"));
        USI_Node_Window* window = USI_Node_Window::DynamicCast(root.get());
        std::vector<USI_Renderer::BitmapRef> textures;
        for (int32_t t = 0; t < c.textures; ++t) textures.push_back(gradient(10 + t % 5, 8 + t % 3, t));
        int32_t nodes = 0;
        for (int32_t i = 0; i < c.pictures; ++i)
        {
            auto* pic = new TestBitmap();
            // Overlapping neighbours on a grid, some stretched, tinted, half clear, with their
            // contrast changed or the alpha test on.
            pic->m_Position = {20.0f + float(i % 8) * 21.0f, 20.0f + float(i / 8) * 25.0f, 0.0f};
            if (i % 3 == 1) pic->m_Scale = {2.5f, 1.5f, 1.0f};
            if (i % 4 == 2) pic->m_Color = {0.9f, 0.6f, 1.0f, 0.9f};
            if (i % 5 == 3) pic->m_DrawTint = {0.3f, 0.6f, 0.2f, 1.7f};
            if (i % 6 == 4) pic->m_RenderOptions |= 1u;
            pic->m_Bitmap = textures[size_t(i % c.textures)];
            static_cast<USI_Node_Group*>(root.get())->InsertChild(pic, -1);
            ++nodes;
            if (i == c.vignetteAfter)
            {
                auto* vignette = new TestBitmap();
                vignette->m_Position = {100.0f, 40.0f, 0.0f};
                vignette->m_DrawVector = {0.8f, 2.0f, 1.5f, 0.5f};
                vignette->m_Bitmap = textures[0];
                vignette->m_Scale = {8.0f, 4.0f, 1.0f};
                static_cast<USI_Node_Group*>(root.get())->InsertChild(vignette, -1);
                ++nodes;
            }
        }
        const BothWays drawn = DrawBothWays(window);
        EXPECT_EQ(drawn.draws[0], uint32_t(nodes));
        EXPECT_EQ(drawn.draws[1], uint32_t(c.batchedDraws));
        EXPECT_EQ(drawn.differ, 0);
        EXPECT_GT(drawn.drawn, 10 * 8 * c.pictures / 2);
    }
    m_Ui->GarbageCollect();
}

// The avatar label's layout: the name plate (nine frame pieces, the role icon, the level, the
// separator and the name) and the country flag, fourteen pictures, go in one draw.
TEST_F(BatchDrawing, TheLabelsPlateAndFlagGoInOneDrawWithTheSamePixels)
{
    auto root = Own(USI_File().Load(MOS_FileName("gui/label.usi"), 1, 0));
    USI_Node_Window* window = USI_Node_Window::DynamicCast(root.get());
    ASSERT_NE(window, nullptr);
    window->m_Position = {100.0f, 60.0f, 0.0f};
    for (const char16_t* shown : {u"TypeUsernameWindow", u"TypeCountryWindow"})
    {
        USI_Node_Window* type = USI_Node_Window::DynamicCast(window->FindNodeByName(shown));
        ASSERT_NE(type, nullptr);
        type->SetShownState();
    }
    // What the label sets for a user: the name, the level and a role's icon.
    auto* name = USI_Node_Text::DynamicCast(window->FindNodeByName(u"UserNameText"));
    auto* level = USI_Node_Text::DynamicCast(window->FindNodeByName(u"UserXPLevelText"));
    auto* icons = USI_Node_Switch::DynamicCast(window->FindNodeByName(u"UserIconSwitch"));
    ASSERT_TRUE(name && level && icons);
    name->Text = u"Annabelle";
    name->CreateResources(1);
    level->Text = u"12";
    level->CreateResources(1);
    icons->SetActiveChild(1);
    const BothWays drawn = DrawBothWays(window);
    EXPECT_EQ(drawn.draws[0], 14u);
    EXPECT_EQ(drawn.draws[1], 1u);
    EXPECT_EQ(drawn.differ, 0);
    // The plate's 60 x 18 pixels at least are drawn.
    EXPECT_GT(drawn.drawn, 60 * 18);
    m_Ui->GarbageCollect();
}

// A batch program that does not build: each picture draws alone with the same pixels, one error
// is logged and the program is not asked for again at every draw.
TEST_F(BatchDrawing, WithoutTheBatchProgramEachPictureDrawsAlone)
{
    render_test::ShaderPrograms programs;
    programs.Add("bitmap_batch", "not a program", "not a program");
    {
        // The bitmap's errors on; a class reads its switch once and keeps it.
        SwitchTable switches;
        switches.m_Values["-DX11_Bitmap"] = "e";
        DX11_Bitmap::GetStaticClass()->Class_ReadLogSwitch();
    }
    LogCapture lines;
    auto root = Own(Window("root"));
    USI_Node_Window* window = USI_Node_Window::DynamicCast(root.get());
    const Rgb colours[] = {{255, 0, 0}, {0, 200, 0}, {0, 0, 255}};
    for (size_t i = 0; i < std::size(colours); ++i)
    {
        auto* pic = new TestBitmap();
        pic->m_Position = {30.0f + 40.0f * float(i), 50.0f, 0.0f};
        pic->m_Bitmap = Solid(20, 10, colours[i]);
        static_cast<USI_Node_Group*>(root.get())->InsertChild(pic, -1);
    }
    const BothWays drawn = DrawBothWays(window);
    EXPECT_EQ(drawn.draws[0], 3u);
    EXPECT_EQ(drawn.draws[1], 3u);
    EXPECT_EQ(drawn.differ, 0);
    EXPECT_EQ(ScreenRgb(70, 50), (Rgb{0, 200, 0}));
    EXPECT_TRUE(lines.Has("bitmap_batch program did not build"));
    EXPECT_EQ(std::count(programs.m_Requests.begin(), programs.m_Requests.end(), "shader/dx11_bitmap_batch_vs.cso"),
              1);
    m_Ui->GarbageCollect();
}

} // namespace
