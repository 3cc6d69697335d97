// The message box's preview picture from real file assets on the loopback asset host: a file loaded
// before the request shows at once, one still loading shows the wait animation and then its
// picture, failing and picture-less files log their warning and stop the animation, and the shown
// picture outlives its asset.
#include "windows/media_window_world.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_file.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "windows/sgs_message_box.h"

namespace message_box_preview_test
{
const PIG_Color::BGRA_U8 kPreviewRed{0, 0, 255, 255};
const PIG_Color::BGRA_U8 kPreviewGreen{0, 255, 0, 255};

class MessageBoxPreview : public MediaWindowWorld
{
protected:
    MessageBoxPreview() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MediaWindowWorld::SetUp());
        m_Switches.m_Values["-SGS_MessageBox"] = "w,e";
        SGS_MessageBox::GetStaticClass()->Class_ReadLogSwitch();
        m_Server.serveFile("/p/square.png", SolidPng(96, 96, kPreviewRed));
        m_Server.serveFile("/p/wide.png", SolidPng(120, 60, kPreviewGreen));
        m_Server.serveFile("/p/late.png", SolidPng(16, 16, kPreviewGreen));
        m_Server.serveFile("/p/notes.txt", "some notes");
    }
    SGS_MessageBox* OpenBox(const char16_t* name)
    {
        auto* box = m_Scene->CreateMember<SGS_MessageBox>(MOS_StringTemp(name), nullptr, 1);
        EXPECT_NE(box, nullptr);
        if (box) box->MessageBox_Start(PIG_Point{0, 0}, 1, 4, nullptr);
        return box;
    }
    static USI_Node* BoxNode(SGS_MessageBox* box, const char16_t* name)
    {
        USI_Node_Window* root = box->Menu_GetHandler().rootWindow.Get();
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    static int32_t LoadingShown(SGS_MessageBox* box)
    {
        USI_Node_Switch* loading = USI_Node_Switch::DynamicCast(BoxNode(box, u"LoadingAnimSwitch"));
        return loading ? loading->ActiveChild : -2;
    }
    // The picture the box's image node draws.
    static const PIG_Bitmap32* ShownPicture(SGS_MessageBox* box)
    {
        USI_Node_Bitmap* image = USI_Node_Bitmap::DynamicCast(BoxNode(box, u"ImageBitmap"));
        return image ? image->SourceBitmap : nullptr;
    }
    ChatText Url(const char* path) { return W(m_Server.url(path)); }
    static bool SameColour(const PIG_Color::BGRA_U8& a, const PIG_Color::BGRA_U8& b)
    {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
};

TEST_F(MessageBoxPreview, ALoadedFileShowsAtOnceFittedIntoTheBox)
{
    SGA_File* file = m_Assets->AssetController_RequestFile(MOS_StringTemp(Url("/p/square.png")), 0, 1);
    ASSERT_NE(file, nullptr);
    RTTI_Reference<SGA_File> held(file);
    ASSERT_TRUE(PumpAssets([&] { return file->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded; }));

    SGS_MessageBox* box = OpenBox(u"buypreview");
    ASSERT_NE(box, nullptr);
    box->MessageBox_SetPreviewImage(Url("/p/square.png"));
    EXPECT_EQ(box->MessageBox_GetPreviewAsset(), file);
    EXPECT_EQ(LoadingShown(box), 0);
    ASSERT_EQ(ShownPicture(box), &box->MessageBox_GetPreview());
    EXPECT_EQ(box->MessageBox_GetPreview().Bitmap_GetSize(), PIG_Point(48, 48));
    EXPECT_TRUE(SameColour(box->MessageBox_GetPreview().Bitmap_At(24, 24), kPreviewRed));
    EXPECT_FALSE(m_Log.Has("preview image"));

    // An empty name changes nothing.
    box->MessageBox_SetPreviewImage(ChatText());
    EXPECT_EQ(box->MessageBox_GetPreviewAsset(), file);
    EXPECT_EQ(ShownPicture(box), &box->MessageBox_GetPreview());
}

TEST_F(MessageBoxPreview, AFileStillLoadingShowsTheWaitThenItsPicture)
{
    SGS_MessageBox* box = OpenBox(u"buypreview");
    ASSERT_NE(box, nullptr);
    box->MessageBox_SetPreviewImage(Url("/p/wide.png"));
    SGA_Asset* asset = box->MessageBox_GetPreviewAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_NE(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    EXPECT_EQ(LoadingShown(box), 1);
    EXPECT_EQ(box->MessageBox_GetPreview().Bitmap_GetWidth(), 0);

    ASSERT_TRUE(PumpAssets([&] { return LoadingShown(box) == 0; }));
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    // 120 x 60 fitted into 48 x 48.
    ASSERT_EQ(ShownPicture(box), &box->MessageBox_GetPreview());
    EXPECT_EQ(box->MessageBox_GetPreview().Bitmap_GetSize(), PIG_Point(48, 24));
    EXPECT_TRUE(SameColour(box->MessageBox_GetPreview().Bitmap_At(24, 12), kPreviewGreen));
    EXPECT_FALSE(m_Log.Has("preview image"));
}

TEST_F(MessageBoxPreview, FailedAndPictureLessFilesWarnAndStopTheWait)
{
    const struct
    {
        const char16_t* box;
        const char* path;
        bool cancel; // the loader's cancel, raised while the file still loads
        const char* line;
    } cases[] = {
        {u"gonepreview", "/p/gone.png", false, "error loading preview image"}, // 404: corrupted
        {u"latepreview", "/p/late.png", true, "error loading preview image"},
        {u"textpreview", "/p/notes.txt", false, "no preview image"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        m_Log.m_Lines.clear();
        SGS_MessageBox* box = OpenBox(c.box);
        ASSERT_NE(box, nullptr);
        box->MessageBox_SetPreviewImage(Url(c.path));
        SGA_Asset* asset = box->MessageBox_GetPreviewAsset();
        ASSERT_NE(asset, nullptr);
        ASSERT_EQ(LoadingShown(box), 1);
        if (c.cancel) asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_CANCELED);
        ASSERT_TRUE(PumpAssets(
            [&]
            {
                const int32_t s = asset->m_State.m_Value;
                return LoadingShown(box) == 0 &&
                       (s == SGA_Asset::ASSET_STATE::loaded || s == SGA_Asset::ASSET_STATE::corrupted);
            }));
        EXPECT_TRUE(m_Log.Has(c.line));
        // The first answer decides: a cancelled file that loads later shows nothing.
        EXPECT_EQ(box->MessageBox_GetPreview().Bitmap_GetWidth(), 0);
        EXPECT_NE(ShownPicture(box), &box->MessageBox_GetPreview());
    }
}

TEST_F(MessageBoxPreview, TheShownPictureOutlivesItsAsset)
{
    SGS_MessageBox* box = OpenBox(u"buypreview");
    ASSERT_NE(box, nullptr);
    box->MessageBox_SetPreviewImage(Url("/p/square.png"));
    ASSERT_TRUE(PumpAssets([&] { return LoadingShown(box) == 0; }));
    ASSERT_EQ(ShownPicture(box), &box->MessageBox_GetPreview());

    // The asset goes as its collection takes it: released by the loader, deleted by its factory.
    DAB_Node* doomed = box->MessageBox_GetPreviewAsset();
    ASSERT_NE(doomed, nullptr);
    m_Assets->AssetController_GetAssetLoader()->AssetLoader_ReleaseAsset(static_cast<SGA_Asset*>(doomed));
    Factory()->Factory_DeleteNode(&doomed, 0, 0);
    Frame();
    EXPECT_EQ(box->MessageBox_GetPreviewAsset(), nullptr);

    // The box still draws its own copy (a read of freed pixels would stop the sanitizer here).
    const PIG_Bitmap32* shown = ShownPicture(box);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->Bitmap_GetSize(), PIG_Point(48, 48));
    EXPECT_TRUE(SameColour(shown->Bitmap_At(0, 0), kPreviewRed));
    EXPECT_TRUE(SameColour(shown->Bitmap_At(47, 47), kPreviewRed));
    // Its resources are made again from the copy.
    USI_Node_Bitmap* image = USI_Node_Bitmap::DynamicCast(BoxNode(box, u"ImageBitmap"));
    ASSERT_NE(image, nullptr);
    image->CreateResources(1);
    StepScene(0.5f);
    EXPECT_EQ(ShownPicture(box), &box->MessageBox_GetPreview());
}
} // namespace message_box_preview_test
