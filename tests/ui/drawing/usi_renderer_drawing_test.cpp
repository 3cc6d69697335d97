// The UI renderer on the render device: trees of groups and test primitives drawn through the
// bitmap programs of data.big, read back pixel by pixel.
#include "ui/usi_renderer.h"

#include "files/rti_archive.h"
#include "render/dre_texture.h"
#include "ui/drawing/ui_drawing_support.h"

#include <gtest/gtest.h>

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

} // namespace
