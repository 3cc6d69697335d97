// Bitmap storage and picture nodes on the render device: GPU bitmaps shared by file name and reused
// by memory pictures, the depth kinds, bounding boxes, and the kit frame of data.big loaded from its
// text and its cache and drawn at a size and with the missing-picture substitute, read back pixel by
// pixel.
#include "ui/usi_node_bitmap.h"

#include "platform/os_windows.h"
#include "ui/drawing/ui_drawing_support.h"
#include "ui/ui_picture_support.h"
#include "ui/usi_file.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ui_test;

namespace
{

class BitmapDrawing : public UiDrawing
{
protected:
    void TearDown() override
    {
        USI_Node::Debug_NoBitmap = 0;
        UiDrawing::TearDown();
    }
    // A bitmap node of the file (depth "32") at the position, inserted into the group.
    USI_Node_Bitmap* Add(USI_Node* group, const MOS_FileName& file, MAT_Vector3 position, int32_t depth = 1)
    {
        auto* bitmap = USI_Node_Bitmap::DynamicCast(m_Ui->CreateObjectByName(u"Bitmap"));
        bitmap->FileName = file;
        bitmap->BitPerPixel = depth;
        bitmap->m_Position = position;
        static_cast<USI_Node_Group*>(group)->InsertChild(bitmap, -1);
        return bitmap;
    }
    void DrawOnGrey(USI_Node* root)
    {
        Clear(40, 40, 40);
        Draw(USI_Node_Window::DynamicCast(root));
        ReadBack();
    }
    static PIG_Bitmap32 SolidPicture(int32_t w, int32_t h, Rgba c)
    {
        PIG_Bitmap32 picture;
        picture.Reconstruct(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.Bitmap_At(x, y) = {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.a)};
        return picture;
    }
    // The kit frame of data.big loaded through the layout file: from its text (and its cache
    // written into the scratch folder, the current folder) with compile set, else from what the
    // lookup finds first.
    USI_Node_ScalableBitmap* KitFrame(bool compile)
    {
        std::unique_ptr<OS_Windows> os;
        if (compile)
        {
            os = std::make_unique<OS_Windows>();
            os->OS_GetCommandLine().CommandLine_AddParameter(u"-compileusi", u"");
        }
        USI_File file;
        auto node = Own(file.Load(MOS_FileName("gui\\kit\\frame.usi"), 1, 0));
        EXPECT_NE(node, nullptr);
        if (!node) return nullptr;
        EXPECT_EQ(node->Validate(1), 1);
        return USI_Node_ScalableBitmap::DynamicCast(node.release());
    }

    // The kit frame at 120 x 48 centred on (100, 75) of a window, drawn on grey.
    std::unique_ptr<USI_Node> DrawKitFrame(bool compile = false)
    {
        auto root = Own(Window("root"));
        USI_Node_ScalableBitmap* frame = KitFrame(compile);
        EXPECT_NE(frame, nullptr);
        if (!frame) return root;
        static_cast<USI_Node_Group*>(root.get())->InsertChild(frame, -1);
        frame->m_Position = {100, 75, 0};
        frame->CreateResources(1);
        frame->SetSize(120, 48);
        DrawOnGrey(root.get());
        return root;
    }

    TempFolder m_Folder;
};

TEST_F(BitmapDrawing, AMemoryPictureKeepsItsGpuBitmapWhileItsSizeStays)
{
    USI_BitmapStorage storage;
    auto load = [&](const PIG_Bitmap32* picture)
    {
        storage.SetPicture(picture, nullptr, 0, PIG_Point::GetStaticUndefined());
        EXPECT_EQ(storage.IsPending(), 1);
        storage.ClearPending();
        storage.LoadBitmap();
    };
    const PIG_Bitmap32 small = SolidPicture(64, 32, {255, 0, 0}), wide = SolidPicture(128, 32, {0, 255, 0});
    const PIG_Bitmap32 none;
    load(&small);
    RTTI_Reference<DRE_Bitmap> first;
    first.Reference_Assign(storage.GetBitmap());
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(storage.GetDepthKind(), USI_BitmapStorage::DEPTH_32);
    EXPECT_EQ(first->Bitmap_GetSize(), (PIG_Point{64, 32}));
    EXPECT_EQ(first->Resource_IsReady(), 1);
    load(&small);
    EXPECT_EQ(storage.GetBitmap(), first.Get());
    load(&wide);
    ASSERT_NE(storage.GetBitmap(), nullptr);
    EXPECT_NE(storage.GetBitmap(), first.Get());
    EXPECT_EQ(storage.GetBitmapRef().size, (PIG_Point{128, 32}));
    load(&none);
    EXPECT_EQ(storage.GetBitmap(), nullptr);
    EXPECT_EQ(storage.GetPictureSize(), (PIG_Point{0, 0}));
}

TEST_F(BitmapDrawing, NodesOfOneFileShareOneBitmapReadOnce)
{
    auto root = Own(Window("root"));
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 20, 10, {255, 0, 0});
    USI_Node_Bitmap* a = Add(root.get(), file, {50, 40, 0});
    USI_Node_Bitmap* b = Add(root.get(), file, {150, 40, 0});
    a->CreateResources(1);
    ASSERT_NE(a->Storage.GetBitmap(), nullptr);
    // The second node finds the engine's bitmap of that name with its pixels: no file is read.
    std::filesystem::remove(m_Folder.Path("pic.tga"));
    b->CreateResources(1);
    EXPECT_EQ(b->Storage.GetBitmap(), a->Storage.GetBitmap());
    EXPECT_EQ(b->Storage.GetPictureSize(), (PIG_Point{20, 10}));
    DrawOnGrey(root.get());
    ExpectRectangle(41, 36, 60, 45, {255, 0, 0});
    ExpectRectangle(141, 36, 160, 45, {255, 0, 0});

    // Released and created again with the same key: the shared bitmap comes back, still without
    // the file.
    a->ReleaseResources();
    EXPECT_EQ(a->Storage.GetBitmap(), nullptr);
    DrawOnGrey(root.get());
    EXPECT_EQ(ScreenRgb(51, 41), kGrey);
    a->CreateResources(1);
    EXPECT_EQ(a->Storage.GetBitmap(), b->Storage.GetBitmap());
    DrawOnGrey(root.get());
    ExpectRectangle(41, 36, 60, 45, {255, 0, 0});
}

TEST_F(BitmapDrawing, TheDepthKindsAndTheRowOrderOfFilePictures)
{
    // Colours that 4:4:4:4 pixels hold exactly; the top half differs from the bottom half.
    const Rgba top = {255, 136, 0}, bottom = {0, 68, 255};
    const struct
    {
        int32_t depth;
        bool drawn;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depth);
        auto root = Own(Window("root"));
        const std::string leaf = "kind" + std::to_string(c.depth) + ".tga";
        const MOS_FileName file = WriteTga(m_Folder, leaf, 20, 10, TwoHalves(20, 10, top, bottom));
        USI_Node_Bitmap* node = Add(root.get(), file, {100, 75, 0}, c.depth);
        node->CreateResources(1);
        // A GPU bitmap of the picture's size exists for every kind; "4" and "16(dithered)" upload
        // nothing into it.
        ASSERT_NE(node->Storage.GetBitmap(), nullptr);
        EXPECT_EQ(node->Storage.GetBitmapRef().size, (PIG_Point{20, 10}));
        DrawOnGrey(root.get());
        if (c.drawn)
        {
            ExpectRectangle(91, 71, 110, 75, {top.r, top.g, top.b}, 0);
            ExpectRectangle(91, 76, 110, 80, {bottom.r, bottom.g, bottom.b}, 0);
        }
        else
            EXPECT_EQ(ScreenRgb(100, 75), kGrey);
    }
}

TEST_F(BitmapDrawing, BoundingBoxesLeaveOutInvisibleNodes)
{
    auto root = Own(Window("root"));
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 20, 10);
    USI_Node_Bitmap* node = Add(root.get(), file, {5, 0, 0});
    node->m_Scale = {2, 1, 1};
    node->CreateResources(1);
    GEO_Box box;
    box.Box_SetEmpty();
    ASSERT_EQ(node->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 1);
    EXPECT_EQ(box.minimum.x, -15.0f);
    EXPECT_EQ(box.maximum.x, 25.0f);
    EXPECT_EQ(box.minimum.y, -5.0f);
    EXPECT_EQ(box.maximum.y, 5.0f);

    const struct
    {
        float alpha;
        MAT_Vector3 scale;
        int32_t adds;
    } cases[] = {
        {1.9f / 255, {1, 1, 1}, 0}, {2.0f / 255, {1, 1, 1}, 1}, {1, {1, 1, 0}, 0}, {1, {0, 1, 1}, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.alpha << " " << c.scale.x << "," << c.scale.z);
        node->m_Color.a = c.alpha;
        node->m_Scale = c.scale;
        GEO_Box other;
        other.Box_SetEmpty();
        EXPECT_EQ(node->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), other), c.adds);
    }
}

TEST_F(BitmapDrawing, MemoryPicturesExternalBitmapsAndClonesWithoutAPicture)
{
    auto root = Own(Window("root"));
    const PIG_Bitmap32 green = SolidPicture(16, 8, {0, 255, 0});
    auto* fed = USI_Node_Bitmap::DynamicCast(m_Ui->CreateObjectByName(u"Bitmap"));
    static_cast<USI_Node_Group*>(root.get())->InsertChild(fed, -1);
    fed->m_Position = {100, 75, 0};
    fed->BitPerPixel = 0; // a memory picture is taken as 32-bit whatever the node says
    fed->SourceBitmap = &green;
    fed->SourceSize = {16, 8};
    fed->CreateResources(1);
    EXPECT_EQ(fed->Storage.GetDepthKind(), USI_BitmapStorage::DEPTH_32);
    DrawOnGrey(root.get());
    ExpectRectangle(93, 72, 108, 79, {0, 255, 0});

    // An external bitmap is drawn at the storage bitmap's size instead of it.
    fed->ExternalBitmap.Reference_Assign(Solid(4, 4, {0, 0, 255}).bitmap.Get());
    DrawOnGrey(root.get());
    ExpectRectangle(93, 72, 108, 79, {0, 0, 255});
    fed->ExternalBitmap.Reference_Release();

    // The clone has no source: it draws nothing until code hands it a picture.
    auto cloneWindow = Own(Window("clones"));
    USI_Node* clone = m_Ui->CloneObject(fed);
    static_cast<USI_Node_Group*>(cloneWindow.get())->InsertChild(clone, -1);
    auto* cloned = USI_Node_Bitmap::DynamicCast(clone);
    EXPECT_TRUE(cloned->FileName.FileName_GetFullName().StringMemory_IsEmpty());
    EXPECT_EQ(cloned->SourceBitmap, nullptr);
    DrawOnGrey(cloneWindow.get());
    EXPECT_EQ(ScreenRgb(100, 75), kGrey);
    cloned->SourceBitmap = &green;
    cloned->SourceSize = {16, 8};
    cloned->CreateResources(1);
    DrawOnGrey(cloneWindow.get());
    ExpectRectangle(93, 72, 108, 79, {0, 255, 0});

    // Taking the picture away leaves nothing to draw.
    fed->SourceBitmap = nullptr;
    fed->CreateResources(1);
    DrawOnGrey(root.get());
    EXPECT_EQ(ScreenRgb(100, 75), kGrey);

    // Without a picture of its own an external bitmap is drawn at its own size.
    USI_Renderer::BitmapRef blue = Solid(6, 4, {0, 0, 255});
    fed->ExternalBitmap.Reference_Assign(blue.bitmap.Get());
    blue.bitmap.Get()->Bitmap_SetTexture(blue.bitmap.Get()->Bitmap_GetTileTexture(0, 0, 0), {10, 6});
    DrawOnGrey(root.get());
    ExpectRectangle(96, 73, 105, 78, {0, 0, 255});
    EXPECT_EQ(ScreenRgb(94, 75), kGrey);
    EXPECT_EQ(ScreenRgb(100, 80), kGrey);
    fed->ExternalBitmap.Reference_Release();
}

TEST_F(BitmapDrawing, TheKitFrameOfDataBigDrawsAtAnySizeFromItsTextThenItsCache)
{
    struct InFolder
    {
        explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
        ~InFolder() { std::filesystem::current_path(previous); }
        std::filesystem::path previous = std::filesystem::current_path();
    } scratch(m_Folder.m_Path);
    for (const bool compile : {true, false})
    {
        SCOPED_TRACE(compile ? "text, cache written" : "cache");
        // The second run finds the cache that the first wrote (before the text, which only the
        // pack holds).
        EXPECT_EQ(std::filesystem::exists(m_Folder.Path("gui/kit/frame.usi.bin")), !compile);
        const auto root = DrawKitFrame(compile);
        // The frame covers x 41 .. 160 and y 52 .. 99 (the quads fall on the pixels of the half-pixel
        // rule): a border of two pixels with rounded corners around the fill.
        const Rgb border = {70, 90, 120}, fill = {235, 240, 248};
        const struct
        {
            int32_t x, y;
            Rgb colour;
        } probes[] = {
            {41, 52, kGrey},   {43, 54, border},  {45, 56, fill},    {160, 99, kGrey},  {158, 97, border},
            {101, 51, kGrey},  {101, 52, border}, {101, 53, border}, {101, 54, fill},   {101, 76, fill},
            {40, 76, kGrey},   {41, 76, border},  {43, 76, fill},    {160, 76, border}, {161, 76, kGrey},
            {101, 99, border}, {101, 100, kGrey}, {61, 61, fill},    {159, 53, kGrey},  {42, 98, kGrey},
        };
        for (const auto& p : probes) EXPECT_EQ(ScreenRgb(p.x, p.y), p.colour) << p.x << "," << p.y;
        USI_File::DeleteLoadedFiles();
    }
    EXPECT_TRUE(std::filesystem::exists(m_Folder.Path("gui/kit/frame.usi.bin")));
}

TEST_F(BitmapDrawing, WithNoBitmapTheKitFrameShowsTheChecker)
{
    USI_Node::Debug_NoBitmap = 1;
    const auto root = DrawKitFrame();
    // Every piece is the 32 x 32 checker of squares of 8, magenta at its top left: the top-left
    // corner covers x 41 .. 72 and y 52 .. 83, its rows above 68 lie under no other piece.
    const Rgb magenta = {255, 0, 255}, black = {0, 0, 0};
    EXPECT_EQ(ScreenRgb(44, 55), magenta);
    EXPECT_EQ(ScreenRgb(52, 55), black);
    EXPECT_EQ(ScreenRgb(44, 63), black);
    EXPECT_EQ(ScreenRgb(52, 63), magenta);
    EXPECT_EQ(ScreenRgb(40, 55), kGrey);
    EXPECT_EQ(ScreenRgb(44, 51), kGrey);
}

} // namespace
