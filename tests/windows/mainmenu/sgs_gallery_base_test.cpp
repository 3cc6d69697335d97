// The gallery base on the program's gallery layout: paging, range-checked selection, tab changes
// and hiding, flashing on the scene clock, preview loading from the asset host, the drag answers
// and the delayed free-text filter. A small subclass shows a number of entries and records calls.
#include "windows/mainmenu/user_gallery_world.h"

#include "asset/sga_asset_controller.h"
#include "windows/notifications/sgs_drag_label.h"

namespace
{
// Shows entries 0 to count - 1 with the previews the test names and records what it is asked.
class TestGallery : public SGS_GalleryBase
{
    RTTI_DECLARE_CLASS_INLINE(TestGallery, "TST_TestGallery", SGS_GalleryBase)

public:
    Text Menu_GetLayoutFile() override { return Text(u"gui/usergallery.usi"); }
    // Gallery_SetTotalItemCount gives the first entry of the current page and sets how many
    // helpers the page has. With 25 entries, ten per page and page 2, first is 20 and five helpers
    // are filled with entries 20 to 24.
    void Gallery_FillActivePage() override
    {
        ++m_Fills;
        const int32_t first = Gallery_SetTotalItemCount(m_Count);
        m_First = first;
        for (int32_t i = 0; i < Gallery_GetItemHelperCount(); ++i)
        {
            const int32_t entry = first + i;
            USI_Node_Button* widget = m_Observer.GetItemButton(i);
            // Stops at the first slot without a button, so a layout with fewer buttons than
            // helpers passes no null widget on.
            if (!widget) break;
            // Entry ids are the entry number plus 100, so entry 0 has id 100 and stays distinct
            // from the flash id 0, which means that nothing flashes.
            if (m_FlashEntryId > 0 && m_FlashEntryId == entry + 100)
            {
                m_FlashWidgetIndex = i;
                m_Observer.SetItemFlash(i, 1);
            }
            const Text preview = m_Preview ? m_Preview(entry) : Text();
            Gallery_GetItemHelper(i)->ItemHelper_Set(this, entry + 100, &m_Observer, preview, widget, m_NoPreview);
        }
        // A tab change hides the content before it refills, so the fill itself has to show it
        // again.
        m_Observer.ShowContent(1);
    }
    void Gallery_HandleItemSelection(int32_t index) override
    {
        // Records the slot and the entry behind it, so a wrong page offset shows up in the
        // recorded line.
        Add("item " + std::to_string(index) + " entry " + std::to_string(m_First + index));
    }
    void Gallery_HandleItemSelectionRight(int32_t index) override { Add("right " + std::to_string(index)); }
    void Gallery_HandleIconSelection(int32_t index, const Text& text) override
    {
        Add("icon " + std::to_string(index) + " " + Narrow(text));
    }
    int32_t DragItem_GetPullType() override { return m_PullType; }
    // Arms the flash for the entry until the time.
    void Arm(int32_t entry, float until)
    {
        // Adds the same 100 as the page fill, or the comparison there would not match. The flash
        // starts at the next fill, not here.
        m_FlashEntryId = entry + 100;
        m_FlashEndTime = until;
    }
    void Add(const std::string& line) { m_Calls.push_back(line); }

    int32_t m_Count = 0;
    int32_t m_First = 0;
    int32_t m_Fills = 0;
    int32_t m_PullType = 0;
    int32_t m_NoPreview = 0;
    // May be left unset; the fill then passes an empty preview text.
    std::function<Text(int32_t)> m_Preview;
    std::vector<std::string> m_Calls;
};

class GalleryBaseTest : public UserGalleryWorld
{
protected:
    // Opens a shown gallery with the given number of entries. It returns a value, and the ASSERT
    // macros need a void function, so a failure is reported with EXPECT and a null return that the
    // caller asserts on.
    TestGallery* Open(int32_t count, int32_t perPage = 10)
    {
        // The scene creates the member through its class, so the test's own class must be known to
        // the factory first.
        Factory()->Factory_RegisterClass<TestGallery>();
        auto* gallery = m_Scene->CreateMember<TestGallery>(u"test", nullptr, 0);
        EXPECT_NE(gallery, nullptr);
        if (!gallery) return nullptr;
        m_Gallery = gallery;
        // The count and the page size are set before the start, so that the first fill already
        // works with them.
        gallery->m_Count = count;
        gallery->Gallery_GetObserver().SetItemsPerPage(perPage);
        gallery->Gallery_Start({400, 300});
        gallery->Menu_Show(1, 0, 0.0f);
        Advance(0.2f);
        return gallery;
    }
    // Valid only for a gallery made by Open, which is the one that stores a TestGallery in
    // m_Gallery.
    TestGallery* Test() { return static_cast<TestGallery*>(m_Gallery); }
    // Fills directly, without a page or tab request, so the pending action plays no part.
    void Fill() { Test()->Gallery_FillActivePage(); }
};

TEST_F(GalleryBaseTest, PagesFollowTheEntryCount)
{
    // The field before is the count at opening and count the one at the tested fill; loaders is
    // the number of item helpers expected on the page.
    struct Row
    {
        const char* name;
        int32_t before, count, perPage, page;
        int32_t pages, loaders, pageAfter;
        const char* text;
        int32_t next, prev;
    };
    // In the shrunk row, page 2 no longer exists once 8 entries fit on one page, so the fill falls
    // back to page 0 with 8 helpers. The page text stays empty when there are fewer than two
    // pages.
    const Row rows[] = {
        {"none", 0, 0, 10, 0, 0, 0, 0, "", 0, 0},
        {"third page of 25", 25, 25, 10, 2, 3, 5, 2, "3/3", 0, 1},
        {"first page of 25", 25, 25, 10, 0, 3, 10, 0, "1/3", 1, 0},
        {"shrunk to 8 on the third page", 25, 8, 10, 2, 1, 8, 0, "", 0, 0},
        {"twelve per page", 25, 25, 12, 1, 3, 12, 1, "2/3", 1, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(Open(row.before, row.perPage), nullptr);
        Observer().SetCurrentPage(row.page);
        // The gallery learns the new count only in the fill, so until then it stands on a page
        // chosen under the old one.
        Test()->m_Count = row.count;
        Fill();
        EXPECT_EQ(Observer().GetPageCount(), row.pages);
        EXPECT_EQ(Observer().GetCurrentPage(), row.pageAfter);
        EXPECT_EQ(m_Gallery->Gallery_GetItemHelperCount(), row.loaders);
        EXPECT_EQ(PageText(), row.text);
        EXPECT_EQ(Enabled(u"NextButton"), row.next);
        EXPECT_EQ(Enabled(u"PrevButton"), row.prev);
        if (row.loaders > 0)
        {
            // The first helper shows the first entry of the page: for page 2 with ten per page the
            // id is 100 + 2 * 10 = 120.
            EXPECT_EQ(m_Gallery->Gallery_GetItemHelper(0)->ItemHelper_GetEntryId(),
                      100 + row.pageAfter * row.perPage);
        }
        // Open uses the member name "test" again, so the old gallery is removed before the next
        // row.
        m_Scene->Scene_DeleteMembersOfClass<SGS_GalleryBase>();
        Frame();
    }
}

TEST_F(GalleryBaseTest, PageTurnsStopAtTheEnds)
{
    ASSERT_NE(Open(25), nullptr);
    const int32_t fills = Test()->m_Fills;
    // On page 0 there is nothing before, so the request for the previous page (action 4) stays
    // pending and no fill runs.
    Observer().PrevPage.Event_Fire();
    EXPECT_EQ(m_Gallery->Gallery_GetPendingAction(), 4);
    EXPECT_EQ(Test()->m_Fills, fills);
    // A turn that can be carried out replaces the pending request, fills once and leaves action 0.
    Observer().NextPage.Event_Fire();
    EXPECT_EQ(m_Gallery->Gallery_GetPendingAction(), 0);
    EXPECT_EQ(Observer().GetCurrentPage(), 1);
    EXPECT_EQ(Test()->m_Fills, fills + 1);
    Observer().NextPage.Event_Fire();
    EXPECT_EQ(PageText(), "3/3");
    // On the last page: unchanged, the request stays pending.
    Observer().NextPage.Event_Fire();
    EXPECT_EQ(Observer().GetCurrentPage(), 2);
    EXPECT_EQ(m_Gallery->Gallery_GetPendingAction(), 3);
    // Two turns succeeded, from page 0 to 1 and from 1 to 2, so there are two fills more than at
    // the start.
    EXPECT_EQ(Test()->m_Fills, fills + 2);
}

TEST_F(GalleryBaseTest, SelectionsOutsideThePageAreRefused)
{
    ASSERT_NE(Open(5), nullptr);
    // The limit is the number of helpers on the page, not the page size: with 5 entries, 0 to 4
    // are valid although a page could hold ten.
    ASSERT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 5);
    struct Row
    {
        int32_t index;
        const char* method;
        std::function<void(int32_t)> fire;
    };
    // Each row names the method expected in the warning, which shows that the three events check
    // the index separately. The row with -1 covers the lower end.
    const Row rows[] = {
        {7, "SGS_GalleryBase::OnItemSelectedImplementation", [&](int32_t i) { Observer().ItemSelected.Event_Fire(i); }},
        {7, "SGS_GalleryBase::OnItemSelectedRightImplementation",
         [&](int32_t i) { Observer().ItemSelectedRight.Event_Fire(i); }},
        {7, "SGS_GalleryBase::OnIconSelectedImplementation",
         [&](int32_t i) { Observer().IconSelected.Event_Fire(i, GalleryText(u"Info")); }},
        {-1, "SGS_GalleryBase::OnItemSelectedImplementation", [&](int32_t i) { Observer().ItemSelected.Event_Fire(i); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.method) + " " + std::to_string(row.index));
        // Emptied for each row, as the same message for index 7 from an earlier row would
        // otherwise satisfy the search.
        Log().m_Lines.clear();
        row.fire(row.index);
        const std::string line = LogLine("Item index out of range: " + std::to_string(row.index) + " of 5");
        EXPECT_NE(line.find(row.method), std::string::npos) << line;
        EXPECT_NE(line.find("WARN"), std::string::npos) << line;
        // A refused index must not reach the gallery's handlers, which would have recorded a call.
        EXPECT_TRUE(Test()->m_Calls.empty());
    }
    // Index 4 is the last valid one and 0 the first, so both ends of the range are shown to pass.
    Observer().ItemSelected.Event_Fire(4);
    Observer().ItemSelectedRight.Event_Fire(0);
    Observer().IconSelected.Event_Fire(2, GalleryText(u"Info"));
    EXPECT_EQ(Test()->m_Calls, (std::vector<std::string>{"item 4 entry 4", "right 0", "icon 2 Info"}));
}

TEST_F(GalleryBaseTest, TwelvePerPageReachTheEleventhSlot)
{
    ASSERT_NE(Open(30, 12), nullptr);
    ASSERT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 12);
    // Index 10 exists only with more than ten slots. On the second page, which starts at entry 12,
    // the same slot stands for entry 12 + 10 = 22.
    Observer().ItemSelected.Event_Fire(10);
    Observer().NextPage.Event_Fire();
    Observer().ItemSelected.Event_Fire(10);
    EXPECT_EQ(Test()->m_Calls, (std::vector<std::string>{"item 10 entry 10", "item 10 entry 22"}));
}

TEST_F(GalleryBaseTest, TabChangesCompleteWhenTheContentIsHidden)
{
    ASSERT_NE(Open(25), nullptr);
    m_Gallery->Gallery_ConnectFilterText(&Observer(), 0);
    Observer().SetTabNames(GalleryText(u"a"), GalleryText(u"b"), GalleryText(u"c"), GalleryText(u"d"));
    // Moves to page 1 and sets a filter, so that the reset to page 0 and to an empty filter can be
    // seen later.
    Observer().NextPage.Event_Fire();
    // Fired directly, this event sets the filter at once; the delay applies to text typed into the
    // edit field.
    m_Gallery->Gallery_GetObserver().FilterTextChanged.Event_Fire(GalleryText(u"old"));
    ASSERT_EQ(m_Gallery->Gallery_GetFilterText(), GalleryText(u"old"));
    struct Row
    {
        const char* name;
        std::function<void()> request;
        int32_t tab;
    };
    // Both ways to change the tab must go through the same pending action 2 and the same reset.
    const Row rows[] = {
        {"tab button", [&] { Observer().TabChanged.Event_Fire(2); }, 2},
        {"from outside", [&] { m_Gallery->Gallery_ShowTab(3); }, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const int32_t fills = Test()->m_Fills;
        row.request();
        EXPECT_EQ(m_Gallery->Gallery_GetPendingAction(), 2);
        EXPECT_EQ(ActiveTab(), row.tab);
        // The content may have finished hiding already, so either state is accepted.
        EXPECT_TRUE(ContentState() == USI_Node_Window::STATE_HIDING || ContentState() == USI_Node_Window::STATE_HIDDEN);
        // The old page must not be refilled while it can still be seen; the fill waits for the
        // hidden notification.
        EXPECT_EQ(Test()->m_Fills, fills);
        Advance(0.5f);
        // The hidden notification reset the page and the filter and refilled; the content shows.
        EXPECT_EQ(m_Gallery->Gallery_GetPendingAction(), 0);
        EXPECT_EQ(Observer().GetCurrentPage(), 0);
        EXPECT_TRUE(m_Gallery->Gallery_GetFilterText().StringMemory_IsEmpty());
        // A lower bound, as the test does not fix how many fills the reset causes.
        EXPECT_GE(Test()->m_Fills, fills + 1);
        // The edit field is cleared together with the filter, or it would show a text that no
        // longer applies.
        auto* edit = USI_Node_Edit::DynamicCast(Find(u"InfoEdit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(Narrow(edit->Text), "");
        // Puts the page and the filter back to non-default values, so the next row has something
        // to reset.
        Observer().NextPage.Event_Fire();
        m_Gallery->Gallery_GetObserver().FilterTextChanged.Event_Fire(GalleryText(u"old"));
    }
}

TEST_F(GalleryBaseTest, HideRequestHidesAndRemovesTheGallery)
{
    ASSERT_NE(Open(3), nullptr);
    // The request only leaves action 5 pending. The hidden notification, fired by hand here,
    // carries it out and sets the action to -1.
    Observer().HideGallery.Event_Fire();
    EXPECT_EQ(m_Gallery->Gallery_GetPendingAction(), 5);
    Observer().ContentHidden.Event_Fire();
    EXPECT_EQ(m_Gallery->Gallery_GetPendingAction(), -1);
    // The gallery stays in the scene while its menu is still hiding: it is there after 0.1 s and
    // gone once 0.5 s and a frame have passed.
    EXPECT_NE(m_Scene->FindMember<TestGallery>(u"test"), nullptr);
    Advance(0.1f);
    EXPECT_NE(m_Scene->FindMember<TestGallery>(u"test"), nullptr);
    Advance(0.4f);
    Frame();
    EXPECT_EQ(m_Scene->FindMember<TestGallery>(u"test"), nullptr);
    // The scene has deleted the gallery, so the fixture must not keep the old pointer.
    m_Gallery = nullptr;
}

TEST_F(GalleryBaseTest, FlashEndsAtTheFirstCheckAfterItsTime)
{
    ASSERT_NE(Open(5), nullptr);
    Test()->Arm(3, Now() + 1.0f);
    Fill();
    EXPECT_EQ(m_Gallery->Gallery_GetFlashWidgetIndex(), 3);
    EXPECT_EQ(Flashing(3), 1);
    EXPECT_EQ(Flashing(2), 0);
    // Steps in single frames to stop just past the end time. The flash is still on there, because
    // the end is noticed at a later check and not at the exact time.
    const float end = m_Gallery->Gallery_GetFlashEndTime();
    while (Now() <= end) Advance(1.0f / 30.0f);
    EXPECT_EQ(Flashing(3), 1);
    Advance(0.34f);
    EXPECT_EQ(Flashing(3), 0);
    EXPECT_EQ(m_Gallery->Gallery_GetFlashEntryId(), 0);
    // The loop passes the end by at most one frame of 1/30 s and 0.34 s follow, so the flash is
    // off within about 0.373 s; the last term allows for float rounding.
    EXPECT_LE(Now() - end, 0.34f + 1.0f / 30.0f + 1e-4f);

    // While the gallery is hidden the flash never ends.
    Test()->Arm(1, Now() + 0.5f);
    Fill();
    // The qualified name calls the base class version directly, without going to an override in
    // the gallery.
    m_Gallery->SGS_Menu::Menu_Hide(0.0f, 0.0f);
    Advance(0.2f);
    ASSERT_EQ(m_Gallery->Menu_IsHidden(), 1);
    // Far beyond the armed 0.5 s, so the flash would have ended if the gallery were visible. Entry
    // 1 keeps its id 101.
    Advance(2.0f);
    EXPECT_EQ(m_Gallery->Gallery_GetFlashEntryId(), 101);
    EXPECT_EQ(Flashing(1), 1);
}

TEST_F(GalleryBaseTest, PreviewsShowTheirPictureOrTheirState)
{
    ServeThumb(1, "coat", 48, 48);
    ServeThumb(1, "big", 96, 96);
    m_Server.serveFile("/k1/notes.txt", "plain text, no picture");
    // Opened empty, so no slot asks for a preview before the test has set its own.
    ASSERT_NE(Open(0), nullptr);
    const std::string coat = ThumbUrl(1, "coat");
    const std::string text = m_Server.url("/k1/notes.txt");
    const std::string missing = m_Server.url("/k1/missing_48.png");
    // The lambda refers to the local URLs, so fills that use it must run while this test's body is
    // active.
    Test()->m_Preview = [&](int32_t entry) -> GalleryText
    {
        switch (entry)
        {
        case 0: return GalleryText(coat.c_str());
        case 1: return GalleryText(text.c_str());
        case 2: return GalleryText(missing.c_str());
        default: return GalleryText();
        }
    };
    // The switch state for entries without a preview text, here entry 3; such a slot gets no asset
    // either.
    Test()->m_NoPreview = 6;
    Test()->m_Count = 4;
    Log().m_Lines.clear();
    Fill();
    EXPECT_EQ(SlotSwitch(0, u"BitmapSwitch"), 1);
    EXPECT_EQ(SlotSwitch(3, u"BitmapSwitch"), 6);
    EXPECT_EQ(m_Gallery->Gallery_GetItemHelper(3)->ItemHelper_GetAsset(), nullptr);
    // State 1 is shown while loading, 2 for a loaded picture and 0 for a failure. The three
    // downloads may end in any order, so the wait covers them together.
    ASSERT_TRUE(PumpAssets([&] { return SlotSwitch(0, u"BitmapSwitch") == 2 && SlotSwitch(1, u"BitmapSwitch") == 0 &&
                                        SlotSwitch(2, u"BitmapSwitch") == 0; }));
    auto* thumbnail = USI_Node_Bitmap::DynamicCast(FindIn(Slot(0), u"Thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_NE(thumbnail->SourceBitmap, nullptr);
    EXPECT_EQ(thumbnail->SourceBitmap->Bitmap_GetSize(), (PIG_Point{48, 48}));
    EXPECT_NE(LogLine("no preview image in file: "), "");
    EXPECT_NE(LogLine("no preview image in file: ").find("SGS_GalleryBase::ItemHelper::OnAssetEventImplementation"),
              std::string::npos);
    // The failed download answers with its event only: state 0 and no line of its own.
    EXPECT_EQ(LogLine("missing_48"), "");

    // A page fill with the thumbnail already loaded shows state 2 at once and the picture on its
    // event again.
    Fill();
    EXPECT_EQ(SlotSwitch(0, u"BitmapSwitch"), 2);
    ASSERT_TRUE(PumpAssets(
        [&]
        {
            // Looks the node up again on each try and checks each step for null, as the picture
            // may not be set yet.
            auto* t = USI_Node_Bitmap::DynamicCast(FindIn(Slot(0), u"Thumbnail"));
            return t && t->SourceBitmap && t->SourceBitmap->Bitmap_GetWidth() == 48;
        }));
}

TEST_F(GalleryBaseTest, DragAnswersFollowTheEntryUnderThePointer)
{
    ASSERT_NE(Open(3), nullptr);
    const MAT_Vector2 at{0.0f, 0.0f};
    // The menu's own answer is the reference, so the rows need no fixed number for the ordinary
    // cursor.
    const int32_t menuCursor = m_Gallery->SGS_Menu::Member_GetCursor(at);
    struct Row
    {
        const char* name;
        int32_t pullType;
        int32_t slot; // -1: nothing under the pointer, -2: the next button
        int32_t index, draggable, cursor;
    };
    // With no control under the pointer the gallery itself can be dragged, though the index is -1.
    // Another control, such as the next button, blocks dragging.
    const Row rows[] = {
        {"entry with a pull type", 5, 1, 1, 1, 11},
        {"entry without a pull type", 0, 1, 1, 0, menuCursor},
        {"no control", 5, -1, -1, 1, menuCursor},
        {"another control", 5, -2, -1, 0, menuCursor},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Test()->m_PullType = row.pullType;
        USI_Handler& handler = m_Gallery->Menu_GetHandler();
        if (row.slot >= 0)
            PointAtSlot(row.slot);
        else if (row.slot == -1)
            handler.activeControl = nullptr;
        else
            handler.activeControl = USI_Node_Button::DynamicCast(Find(u"NextButton"));
        EXPECT_EQ(m_Gallery->Gallery_GetItemIndexAtPointer(), row.index);
        EXPECT_EQ(m_Gallery->Member_IsDraggable(), row.draggable);
        EXPECT_EQ(m_Gallery->Member_GetCursor(at), row.cursor);
        // In these rows a label is accepted exactly where the drag cursor 11 is shown: over an
        // entry that has a pull type.
        EXPECT_EQ(m_Gallery->DragItem_AcceptsLabel(nullptr), row.cursor == 11 ? 1 : 0);
    }
}

TEST_F(GalleryBaseTest, DragLabelOverTheGalleryShowsNoDrop)
{
    ASSERT_NE(Open(3), nullptr);
    auto* label = m_Scene->CreateMember<SGS_DragLabel>(u"label", nullptr, 0);
    ASSERT_NE(label, nullptr);
    label->DragLabel_Start();
    // A member that is neither the gallery nor empty space, for the last check.
    auto* other = m_Scene->CreateMember<SGS_DragLabel>(u"other", nullptr, 0);
    ASSERT_NE(other, nullptr);
    struct Row
    {
        const char* name;
        SGS_Member* member;
    };
    const Row rows[] = {{"the gallery", m_Gallery}, {"empty space", nullptr}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Starts from another icon, so that icon 2 can only come from the event that follows.
        label->DragLabel_SetDropIcon(1);
        m_Scene->MemberTouchedOrDropped.Event_Fire(label, row.member, 0);
        USI_Node_Window* window = label->DragLabel_GetObserver().GetLabelWindow();
        ASSERT_NE(window, nullptr);
        auto* icons = USI_Node_Switch::DynamicCast(window->FindNodeByName(u"IconSwitch"));
        ASSERT_NE(icons, nullptr);
        EXPECT_EQ(icons->ActiveChild, 2);
        EXPECT_EQ(m_Gallery->Gallery_CheckDrop(label, row.member, 0), 2);
    }
    // Over a foreign member the gallery gives 0 and leaves the answer to others, while over itself
    // or empty space it gives 2.
    EXPECT_EQ(m_Gallery->Gallery_CheckDrop(label, other, 0), 0);
}

TEST_F(GalleryBaseTest, FilterTextAppliesOnceAfterTheTypingRests)
{
    ASSERT_NE(Open(3), nullptr);
    m_Gallery->Gallery_ConnectFilterText(&Observer(), 0);
    const int32_t fills = Test()->m_Fills;
    // Each new text starts the wait again: after three texts 0.1 s apart, 0.3 s have passed and
    // nothing has been applied.
    TypeFilter("t");
    Advance(0.1f);
    TypeFilter("to");
    Advance(0.1f);
    TypeFilter("top");
    Advance(0.1f);
    EXPECT_EQ(Test()->m_Fills, fills);
    EXPECT_TRUE(m_Gallery->Gallery_GetFilterText().StringMemory_IsEmpty());
    Advance(1.0f);
    // One fill for three texts, with the last one as the filter; "t" and "to" are never applied.
    EXPECT_EQ(Test()->m_Fills, fills + 1);
    EXPECT_EQ(m_Gallery->Gallery_GetFilterText(), GalleryText(u"top"));
    Advance(1.0f);
    // The wait does not repeat, so a further second without typing causes no other fill.
    EXPECT_EQ(Test()->m_Fills, fills + 1);
    // A null observer connects nothing.
    m_Gallery->Gallery_ConnectFilterText(nullptr, 0);
}
} // namespace
