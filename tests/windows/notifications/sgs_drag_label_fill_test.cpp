// The drag label filled from drag items with real pull records: a file asset's thumbnail at once
// or when it arrives, failing and foreign assets, pictures in memory and in files, fixed icons,
// nothing at all, a later fill over a pending one, the drop icon and the answers from the record.
#include "windows/media_window_world.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_file.h"
#include "presence/sgd_object_template.h"
#include "support/recording_drag_label.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/sgs_drag_label.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// An asset that is no file.
class TstPlainAsset : public SGA_Asset
{
    // The own class record is what lets a type check tell this asset from an SGA_File.
    RTTI_DECLARE_CLASS_INLINE(TstPlainAsset, "TST_PlainAsset", SGA_Asset)

public:
    int32_t Asset_GetKind() const override { return 0; }
    // No load is needed: the test sets m_State and fires AssetEvent by hand.
    LoadData* Asset_CreateLoadData() override { return nullptr; }
};

const PIG_Color::BGRA_U8 kLabelBlue{255, 0, 0, 255};

// Each test fills one started label from a pull record and then reads which child the window's
// named switches show.
class DragLabelFillTest : public MediaWindowWorld
{
protected:
    DragLabelFillTest() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        // A fatal failure inside the base SetUp ends only that function, so it has to be passed on
        // here before the scene and the server are used.
        ASSERT_NO_FATAL_FAILURE(MediaWindowWorld::SetUp());
        // The value has to stand before Class_ReadLogSwitch reads it; the log checks below look
        // for this class's lines.
        m_Switches.m_Values["-SGS_DragLabel"] = "w,e";
        SGS_DragLabel::GetStaticClass()->Class_ReadLogSwitch();
        m_Server.serveFile("/p/item.png", SolidPng(96, 64, kLabelBlue));
        m_Server.serveFile("/p/late.png", SolidPng(20, 20, kLabelBlue));
        m_Label = static_cast<SGS_DragLabel*>(
            m_Scene->Scene_CreateMember(u"SGS_DragLabel", u"0", m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(m_Label, nullptr);
        // Creating the member may already have started the label, and it is started only once.
        if (!m_Label->DragLabel_IsStarted()) m_Label->DragLabel_Start();
        ASSERT_NE(Window(), nullptr);
    }
    USI_Node_Window* Window() { return m_Label->DragLabel_GetObserver().GetLabelWindow(); }
    // A missing node or one of another class gives -1, so it cannot pass for child 0, the empty
    // picture area.
    int32_t Active(const char16_t* name)
    {
        auto* node = USI_Node_Switch::DynamicCast(Window()->FindNodeByName(MOS_StringTemp(name)));
        return node ? node->ActiveChild : -1;
    }
    // Gives the size as text, such as "48x48", or "none" when the image node is missing or draws
    // no bitmap.
    std::string ImageSize()
    {
        auto* image = USI_Node_Bitmap::DynamicCast(Window()->FindNodeByName(MOS_StringTemp(u"Image")));
        if (!image || !image->SourceBitmap) return "none";
        const PIG_Point size = image->SourceBitmap->Bitmap_GetSize();
        return std::to_string(size.x) + "x" + std::to_string(size.y);
    }
    SGA_File* Request(const char* path)
    {
        return m_Assets->AssetController_RequestFile(MOS_StringTemp(W(m_Server.url(path))), 0, 1);
    }
    // Waits for the loaded state alone, so it suits only paths the server has; a missing file ends
    // in another state and is waited for separately.
    bool Loaded(SGA_File* file)
    {
        return PumpAssets([&] { return file->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded; });
    }
    // The item lives only for this call. Pictures that arrive later are therefore shown after the
    // item is gone, from what the label took out of the record.
    bool Fill(const SGS_PullRecord& record)
    {
        TestDragItem item;
        item.m_Record = record;
        return m_Label->DragLabel_Fill(&item) != 0;
    }
    // A record with no asset, picture or template; icon 0 counts as no icon, which the "nothing"
    // row below relies on.
    static SGS_PullRecord Record(const char16_t* name, int32_t icon = 0)
    {
        SGS_PullRecord record;
        record.m_PullType = 3;
        record.m_Id = 77;
        record.m_Name = MOS_StringT<24, 1>(name);
        record.m_IconIndex = icon;
        return record;
    }
    std::filesystem::path Folder()
    {
        const std::filesystem::path folder = Saves() / "draglabel";
        std::filesystem::create_directories(folder);
        return folder;
    }

    SGS_DragLabel* m_Label = nullptr;
};
} // namespace

TEST_F(DragLabelFillTest, AFileAssetShowsItsThumbnailAtOnceOrWhenItArrives)
{
    SGA_File* file = Request("/p/item.png");
    ASSERT_NE(file, nullptr);
    // Held from before the first pump, so the file stays referenced while the test still reads its
    // state.
    RTTI_Reference<SGA_File> held(file);
    ASSERT_TRUE(Loaded(file));
    SGS_PullRecord record = Record(u"Lamp");
    record.m_Asset.Reference_Assign(file);
    ASSERT_TRUE(Fill(record));
    EXPECT_EQ(Active(u"BitmapSwitch"), 2);
    // Both sources come out as 48 x 48: the 96 x 64 one here and the 20 x 20 one below, which is
    // enlarged.
    EXPECT_EQ(ImageSize(), "48x48");
    EXPECT_EQ(Active(u"IconSwitch"), 0);

    // Still requested: child 1 until it arrives, then the thumbnail.
    SGA_File* late = Request("/p/late.png");
    ASSERT_NE(late, nullptr);
    RTTI_Reference<SGA_File> heldLate(late);
    // If the file had already arrived, the fill would show it at once and the waiting child would
    // go untested.
    ASSERT_NE(late->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    record.m_Asset.Reference_Assign(late);
    ASSERT_TRUE(Fill(record));
    EXPECT_EQ(Active(u"BitmapSwitch"), 1);
    ASSERT_TRUE(Loaded(late));
    // No fill happens between the two checks, so the move from child 1 to child 2 comes from the
    // asset's arrival.
    EXPECT_EQ(Active(u"BitmapSwitch"), 2);
    EXPECT_EQ(ImageSize(), "48x48");

    // One that ends corrupted leaves the picture area empty.
    SGA_File* missing = Request("/p/missing.png");
    ASSERT_NE(missing, nullptr);
    RTTI_Reference<SGA_File> heldMissing(missing);
    record.m_Asset.Reference_Assign(missing);
    ASSERT_TRUE(Fill(record));
    EXPECT_EQ(Active(u"BitmapSwitch"), 1);
    // The server has no such path. Either failed state ends the wait, since both must clear the
    // waiting child.
    ASSERT_TRUE(PumpAssets([&] { return missing->m_State.m_Value == SGA_Asset::ASSET_STATE::corrupted ||
                                        missing->m_State.m_Value == SGA_Asset::ASSET_STATE::canceled; }));
    EXPECT_EQ(Active(u"BitmapSwitch"), 0);
}

TEST_F(DragLabelFillTest, ASecondFillForgetsThePendingPicture)
{
    SGA_File* late = Request("/p/late.png");
    ASSERT_NE(late, nullptr);
    RTTI_Reference<SGA_File> held(late);
    SGS_PullRecord first = Record(u"First");
    first.m_Asset.Reference_Assign(late);
    ASSERT_TRUE(Fill(first));
    // Replaces the record while the first one's asset is still loading; icon 3 selects child 3.
    ASSERT_TRUE(Fill(Record(u"Second", 3)));
    EXPECT_EQ(Active(u"BitmapSwitch"), 3);
    // The first asset now finishes. A label still listening to it would switch to child 2 and
    // cover the icon.
    ASSERT_TRUE(Loaded(late));
    EXPECT_EQ(Active(u"BitmapSwitch"), 3);
    EXPECT_EQ(Narrow(m_Label->DragLabel_GetText()), "Second");
}

TEST_F(DragLabelFillTest, AnAssetThatIsNoFileShowsNothing)
{
    TstPlainAsset plain;
    // Set by hand so that the fill takes the path of an asset already loaded.
    plain.m_State.m_Value = SGA_Asset::ASSET_STATE::loaded;
    SGS_PullRecord record = Record(u"Odd");
    record.m_Asset.Reference_Assign(&plain);
    ASSERT_TRUE(Fill(record));
    EXPECT_EQ(Active(u"BitmapSwitch"), 0);
    EXPECT_TRUE(m_Log.Has("SGS_DragLabel::DragLabel_Fill"));
    EXPECT_TRUE(m_Log.Has("Asset is no SGA_File"));

    // By the event: its own method text.
    plain.m_State.m_Value = SGA_Asset::ASSET_STATE::requested;
    ASSERT_TRUE(Fill(record));
    EXPECT_EQ(Active(u"BitmapSwitch"), 1);
    // Only the event is fired and m_State stays requested, so the change from child 1 to 0 is the
    // event handler's work.
    plain.AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    EXPECT_EQ(Active(u"BitmapSwitch"), 0);
    // The log was not cleared, so the warning text could be left from the first fill; the method
    // name is what tells the two apart.
    EXPECT_TRUE(m_Log.Has("SGS_DragLabel::OnAssetEventImplementation"));
    // The asset lives on the stack. This fill replaces it in the label while it is still alive,
    // before the test returns.
    ASSERT_TRUE(Fill(Record(u"Plain", 3)));
}

TEST_F(DragLabelFillTest, PicturesFilesIconsAndNothing)
{
    const std::filesystem::path folder = Folder();
    const std::string png = SolidPng(30, 20, kLabelBlue);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // fill reads them; binary mode keeps Windows from changing line-end bytes.
    std::ofstream(folder / "good.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
    std::ofstream(folder / "empty.png", std::ios::binary).close();
    // A path that exists and has the right ending but cannot be read as a file.
    std::filesystem::create_directories(folder / "folder.png");
    PIG_Bitmap32 ready;
    // Unlike an asset's thumbnail, a picture from memory or from a file keeps its own size: 12 x
    // 10 here, 30 x 20 for good.png.
    ready.Bitmap_ReconstructToSize(PIG_Point{12, 10});

    const auto file = [&](const char* name)
    {
        SGS_PullRecord record = Record(u"File");
        record.m_PictureFile = MOS_FileName(MOS_StringT<24, 1>(W((folder / name).string())));
        return record;
    };
    SGS_PullRecord withPicture = Record(u"Ready");
    // The record carries only the address, so the bitmap has to stay in place through every fill
    // that uses it.
    withPicture.m_Picture = &ready;
    const struct
    {
        const char* what;
        SGS_PullRecord record;
        int32_t child;
        const char* size;
    } rows[] = {
        {"ready picture", withPicture, 2, "12x10"},
        {"file that loads", file("good.png"), 2, "30x20"},
        {"file of 0 bytes", file("empty.png"), 0, nullptr},
        {"file that is a folder", file("folder.png"), 0, nullptr},
        {"icon 3", Record(u"Icon", 3), 3, nullptr},
        {"nothing", Record(u"Nothing"), 1, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Cleared for each row, so a line from an earlier row cannot count for this one.
        m_Log.Clear();
        ASSERT_TRUE(Fill(row.record));
        EXPECT_EQ(Active(u"BitmapSwitch"), row.child);
        if (row.size) { EXPECT_EQ(ImageSize(), row.size); }
        // Compared both ways: the last row must log the line and the other five must not.
        EXPECT_EQ(m_Log.Has("no image data"), std::string(row.what) == "nothing");
    }
    // The label keeps its own copy of a picture in memory.
    ASSERT_TRUE(Fill(withPicture));
    // Emptied in place: a label still pointing at this bitmap would no longer report 12 x 10.
    ready = PIG_Bitmap32();
    EXPECT_EQ(ImageSize(), "12x10");
}

TEST_F(DragLabelFillTest, TheAnswersComeFromTheRecordAndTheDropIconSwitches)
{
    auto* hat = static_cast<SGD_ObjectTemplate*>(Factory()->Node_Create(u"SGD_ObjectTemplate", u"801", 0));
    ASSERT_NE(hat, nullptr);
    hat->m_TemplateId = 801;
    SGS_PullRecord record = Record(u"Hat", 2);
    record.m_PullType = 4;
    record.m_Id = 12;
    record.m_ShopTemplate = hat;
    ASSERT_TRUE(Fill(record));
    EXPECT_EQ(m_Label->DragLabel_GetKind(), 4);
    EXPECT_EQ(m_Label->DragLabel_GetId(), 12);
    EXPECT_EQ(Narrow(m_Label->DragLabel_GetText()), "Hat");
    EXPECT_EQ(m_Label->DragLabel_GetTemplate(), static_cast<SGS_ShopTemplate*>(hat));
    m_Label->DragLabel_SetDropIcon(1);
    // The child is not simply the argument: 1 shows child 1 and 0 shows child 2, while child 0 is
    // what a fill leaves, as the first test sees.
    EXPECT_EQ(Active(u"IconSwitch"), 1);
    m_Label->DragLabel_SetDropIcon(0);
    EXPECT_EQ(Active(u"IconSwitch"), 2);
    // A deleted template is not handed out.
    DAB_Node* node = hat;
    // The factory takes the address of a DAB_Node pointer, hence the second variable. From here on
    // hat dangles and must not be read.
    Factory()->Factory_DeleteNode(&node, 0, 1);
    EXPECT_EQ(m_Label->DragLabel_GetTemplate(), nullptr);

    // An item that fills no record leaves the label as it was and answers 0.
    TestDragItem refusing;
    // Makes the item answer that it filled nothing, which the label has to treat like the null
    // item below.
    refusing.m_Fills = 0;
    EXPECT_EQ(m_Label->DragLabel_Fill(&refusing), 0);
    EXPECT_EQ(m_Label->DragLabel_Fill(nullptr), 0);
}
