// The observers' windows on the real application window and render device. A gallery of 12 slots
// with tabs and the outfit menu in a scene window, played by the test as its owner: the next button
// clicked through the application window's mouse messages pages through 30 items, a click on the
// eleventh slot selects item 10, and the outfit menu's button opens and closes the menu. An upload
// dialog's drop-down lists only its enabled targets, and its upload button sends the comment typed
// on the keyboard to the own gallery's wall. The drag label started in the scene shows its drop
// icon and its text framed by its background.
#include "windows/scene_window_world.h"

#include "application/src/application_main/sgb_factory.h"
#include "data/dab_value.h"
#include "support/narrow.h"
#include "support/window_layouts.h"
#include "ui/observers/aui_gallery_control_observer.h"
#include "ui/observers/aui_upload_observer.h"
#include "ui/observers/observer_layouts.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "window/vis_viewport.h"
#include "windows/notifications/sgs_drag_label.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace observer_windows_capability_test
{
namespace desk = port::desktop;
using observer_test::LayoutNode;

constexpr int kGalleryItems = 30;
constexpr int kGallerySlots = 12;

// The gallery's scene window: the observer attaches once the window has started.
class GalleryCapabilityWindow : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(GalleryCapabilityWindow, "TST_GalleryCapabilityWindow", SGS_Menu)

public:
    AUI_GalleryControlObserver m_Gallery;
};

// A clickable control of the type: an 8 x 8 skin picture, doubled, is its click area.
LayoutNode Clickable(const std::string& type, const std::string& name, float x, float y,
                     std::vector<LayoutNode> children = {}, const std::string& extra = "")
{
    const std::string properties =
        "ClickArea_String = \"ClickArea\"\nPosition_Vector3 = " + std::to_string(x) + "," +
        std::to_string(y) + ",0.0\n" + extra;
    children.insert(children.begin(),
                    {"Bitmap",
                     "ClickArea",
                     "Scale_Vector3 = 2.0,2.0,1.0\nFileName_String = "
                     "\"gui\\\\default\\\\skin\\\\frame_4.tga\"\nBitPerPixel_Enum = \"32\"\n",
                     {}});
    return {type, name, properties, std::move(children)};
}

LayoutNode ClickableButton(const std::string& name, float x, float y, std::vector<LayoutNode> children = {},
                           bool subControls = false)
{
    return Clickable("Button", name, x, y, std::move(children),
                     subControls ? "AllowSubControls_Enum = \"True\"\n" : "");
}

// Four columns of three rows of slots, the page buttons below them, the counter, the tab strips
// and the outfit menu.
std::string GalleryCapabilityLayout()
{
    using namespace observer_test;
    LayoutNode items = WindowNode("ItemWindow", true, {});
    for (int i = 0; i < kGallerySlots; ++i)
    {
        const std::string n = std::to_string(i);
        items.children.push_back(ClickableButton(
            "Item-" + n, -60.0f + float(i % 4) * 40.0f, -60.0f + float(i / 4) * 36.0f,
            {{"Bitmap", "Thumbnail", "FileName_String = \"gui\\\\default\\\\common\\\\empty.tga\"\n", {}},
             SwitchNode("BitmapSwitch", 3),
             SwitchNode("BackgroundSwitch", 2),
             {"Button",
              "ItemNameButton",
              "Position_Vector3 = 0.0,14.0,0.0\n",
              {TextNode("ItemName" + n, 36.0f)}}},
            true));
    }
    LayoutNode tabs{"Switch", "TabSwitch", "", {}};
    for (int n = 1; n <= 4; ++n) tabs.children.push_back(TabStrip(n));
    LayoutNode gallery =
        WindowNode("GalleryWindow", true,
                   {items, tabs, TextNode("ItemCountText", 60.0f),
                    ClickableButton("PrevButton", -80.0f, 80.0f), ClickableButton("NextButton", 80.0f, 80.0f),
                    ClickableButton("OutfitFilterOptionsButton", 0.0f, 80.0f), OutfitMenu()});
    return LayoutFile(WindowNode("GalleryRoot", true, {gallery}));
}

// The upload dialog: the drop-down button with its list of entries, the wall choice, the comment
// field and the upload button, each clickable.
std::string UploadCapabilityLayout()
{
    using namespace observer_test;
    LayoutNode entry = Clickable("ListBoxItem", "ListItem", 0.0f, 0.0f, {TextNode("EntryText", 120.0f)});
    LayoutNode box{
        "ListBox",
        "ListBox",
        "Position_Vector3 = -30.0,-36.0,0.0\nListBoxItem_String = \"ListItem\"\n"
        "ItemOffset_Vector3 = 0.0,24.0,0.0\nNumOfVisibleItems_S32 = 1\nNumOfItemsPerPage_S32 = 1\n",
        {entry, {"Group", "Items", "", {}}}};
    // Inside the dialog, so that its entries' presses reach the dialog's observer.
    LayoutNode list = WindowNode("ListWindow", false, {box});
    LayoutNode comment =
        EditNode("CommentEdit", "ClickArea_String = \"ClickArea\"\nPosition_Vector3 = 40.0,0.0,0.0\n");
    comment.children.push_back(Clickable("Bitmap", "ClickArea", 0.0f, 0.0f).children.front());
    LayoutNode dialog = WindowNode(
        "UploadWindow", true,
        {TextNode("SelectionText"), SwitchNode("BackgroundSwitch", 2),
         Clickable("Choice", "UploadToWallChoice", -30.0f, 60.0f, {SwitchNode("WallSwitch", 2)},
                   "Choices_String = \"WallSwitch\"\n"),
         comment, ClickableButton("ListButtonOpen", -30.0f, -60.0f),
         Clickable("Button", "UploadButton", 80.0f, 60.0f, {}, "Action_String = \"Upload\"\n"), list});
    return LayoutFile(WindowNode("UploadRoot", true, {dialog}));
}

class UploadCapabilityWindow : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(UploadCapabilityWindow, "TST_UploadCapabilityWindow", SGS_Menu)

public:
    // It takes the keyboard for its comment field.
    int32_t Member_IsFocusable() const override { return 1; }
    AUI_UploadObserver m_Upload;
};

// The answers of the upload dialog.
class UploadAnswers : public RTTI_Node
{
public:
    void Watch(AUI_UploadObserver* upload)
    {
        EVS_Connect(upload->UploadPressed, upload, this, m_Handlers[0], &UploadAnswers::OnUpload);
        EVS_Connect(upload->UploadToWallPressed, upload, this, m_Handlers[1], &UploadAnswers::OnWall);
    }
    void OnUpload(const EVS_RecordT<AUI_UploadObserver::Text>& r)
    {
        m_Lines.push_back("upload " + Narrow(r.Arg<0>()));
    }
    void OnWall(const EVS_RecordT<AUI_UploadObserver::Text>& r)
    {
        m_Lines.push_back("wall " + Narrow(r.Arg<0>()));
    }

    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<UploadAnswers> m_Handlers[2];
};

// The owner's side: the events seen and the page changes they ask for.
class GalleryOwner : public RTTI_Node
{
public:
    void Watch(AUI_GalleryControlObserver* gallery)
    {
        m_Gallery = gallery;
        EVS_Connect(gallery->NextPage, gallery, this, m_Handlers[0], &GalleryOwner::OnNext);
        EVS_Connect(gallery->ItemSelected, gallery, this, m_Handlers[1], &GalleryOwner::OnSelected);
        EVS_Connect(gallery->OutfitFilterShowing, gallery, this, m_Handlers[2],
                    &GalleryOwner::OnOutfitShowing);
    }
    // As the galleries show a page: the counter, the page buttons and the page's items.
    void ShowPage(int page)
    {
        const int pages = (kGalleryItems + kGallerySlots - 1) / kGallerySlots;
        m_Page = page;
        m_Gallery->SetCurrentPage(page);
        m_Gallery->RefreshItems();
        m_Gallery->SetPageCount(pages);
        m_Gallery->EnableNextButton(pages >= 2 && page < pages - 1);
        m_Gallery->EnablePrevButton(pages >= 2 && page > 0);
        if (m_Thumbnail.Bitmap_GetWidth() == 0) m_Thumbnail.Reconstruct(16, 16);
        for (int i = 0; i < kGallerySlots && page * kGallerySlots + i < kGalleryItems; ++i)
        {
            USI_Node_Button* slot = m_Gallery->GetItemButton(i);
            const AUI_GalleryControlObserver::Text name(
                ("Item " + std::to_string(page * kGallerySlots + i)).c_str());
            m_Gallery->SetItemTexts(name, name, slot, AUI_GalleryControlObserver::Text());
            m_Gallery->SetItemThumbnail(&m_Thumbnail, slot);
            m_Gallery->SetItemStock(i + 1, slot);
        }
    }
    void OnNext(const EVS_RecordT<>&)
    {
        m_Lines.push_back("next");
        ShowPage(m_Page + 1);
    }
    void OnSelected(const EVS_RecordT<int32_t>& record)
    {
        m_Lines.push_back("selected " + std::to_string(record.Arg<0>()));
    }
    void OnOutfitShowing(const EVS_RecordT<>&) { m_Lines.push_back("outfit showing"); }

    AUI_GalleryControlObserver* m_Gallery = nullptr;
    PIG_Bitmap32 m_Thumbnail;
    int m_Page = 0;
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<GalleryOwner> m_Handlers[3];
};

class ObserverWindowsOnScreen : public SceneWindowTest
{
protected:
    int ScreenWidth() const override { return kScreenWidth; }
    int ScreenHeight() const override { return kScreenHeight; }
    void SetUp() override
    {
        SceneWindowTest::SetUp();
        m_Layouts = std::make_unique<WindowLayouts>();
        m_Layouts->Layout("capgallery", GalleryCapabilityLayout());
        m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<GalleryCapabilityWindow>();
    }
    void TearDown() override
    {
        m_Owner.reset();
        if (DAB_Node* node = m_Window.Get()) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 1);
        if (m_Targets) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&m_Targets, 0, 1);
        m_Layouts.reset();
        SceneWindowTest::TearDown();
    }
    // A click at the centre of the button's click area through the application window.
    // A click at the centre of the control's click area through the application window.
    void Click(USI_Node* control)
    {
        using E = desk::SystemEvent;
        ASSERT_NE(control, nullptr);
        PIG_Rectangle rect;
        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(control->FindNodeByName(u"ClickArea"), rect), 1)
            << ::Narrow(control->m_Name);
        const PIG_Point at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < kScreenWidth && at.y < kScreenHeight)
            << at.x << "," << at.y;
        for (E::Kind kind : {E::PointerMove, E::ButtonDown, E::ButtonUp})
        {
            ASSERT_TRUE(PostWindowEvent(kind, at.x, at.y));
            Beats(2);
        }
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
        {
            ASSERT_TRUE(PostWindowEvent(desk::SystemEvent::Text, 0, 0, 0, 0, std::string(1, *c)));
            Beats(1);
        }
    }
    USI_Node* Find(const char16_t* name)
    {
        auto* window = static_cast<SGS_Menu*>(m_Window.Get());
        USI_Node_Window* root = window ? window->Menu_GetHandler().rootWindow.Get() : nullptr;
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    std::string Counter()
    {
        USI_Node_Text* text = USI_Node_Text::DynamicCast(Find(u"ItemCountText"));
        return text ? Narrow(text->Text) : "<none>";
    }
    int32_t MenuState()
    {
        USI_Node_Window* menu = USI_Node_Window::DynamicCast(Find(u"OutfitFilterOptionsMenuWindow"));
        return menu ? menu->state : -1;
    }
    GalleryCapabilityWindow* StartGallery()
    {
        auto* window = static_cast<GalleryCapabilityWindow*>(m_Scene->Scene_CreateMember(
            u"TST_GalleryCapabilityWindow", u"gallery", m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        m_Window.Reference_Assign(window);
        auto* value =
            static_cast<DAB_String*>(m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_string", u"usi", 1));
        value->Value_SetCount(1);
        value->String_SetValue(MOS_StringTemp(SGS_Menu::Text("gui/capgallery.usi")), 0);
        window->Node_ChildAttach(value);
        window->Menu_Start({kScreenWidth / 2, kScreenHeight / 2}, 0, 0, 1);
        window->m_Gallery.SetItemsPerPage(kGallerySlots);
        window->m_Gallery.AttachToGalleryWindow(&window->Menu_GetHandler());
        m_Owner = std::make_unique<GalleryOwner>();
        m_Owner->Watch(&window->m_Gallery);
        m_Owner->ShowPage(0);
        window->Menu_Show(1, 0, 0.0f);
        Beats(10);
        return window;
    }

    // The upload dialog with the targets "user" (on), "room" (off) and "gallery" (on).
    UploadCapabilityWindow* StartUpload()
    {
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        factory->Factory_RegisterClass<UploadCapabilityWindow>();
        m_Layouts->Layout("capupload", UploadCapabilityLayout());
        auto* window = static_cast<UploadCapabilityWindow*>(m_Scene->Scene_CreateMember(
            u"TST_UploadCapabilityWindow", u"upload", m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        m_Window.Reference_Assign(window);
        auto* value = static_cast<DAB_String*>(factory->Node_Create(u"dab_string", u"usi", 1));
        value->Value_SetCount(1);
        value->String_SetValue(MOS_StringTemp(SGS_Menu::Text("gui/capupload.usi")), 0);
        window->Node_ChildAttach(value);
        m_Targets = factory->Node_Create(u"dab_node", u"targets", 0);
        struct Target
        {
            const char16_t* index;
            const char16_t* key;
            const char16_t* text;
            int32_t enabled;
        };
        for (const Target& t :
             {Target{u"0", u"user", u"My pictures", 1}, Target{u"1", u"room", u"This room", 0},
              Target{u"2", u"gallery", u"My gallery", 1}})
        {
            auto* target = static_cast<DAB_String*>(factory->Node_Create(u"dab_string", t.index, 1));
            target->Value_SetCount(1);
            target->String_SetValue(MOS_StringTemp(t.key), 0);
            auto* text = static_cast<DAB_String*>(factory->Node_Create(u"dab_string", u"text", 1));
            text->Value_SetCount(1);
            text->String_SetValue(MOS_StringTemp(t.text), 0);
            target->Node_ChildAttach(text);
            auto* enabled = static_cast<DAB_S32*>(factory->Node_Create(u"dab_s32", u"enabled", 1));
            enabled->Value_SetCount(1);
            enabled->S32_SetValue(t.enabled, 0);
            target->Node_ChildAttach(enabled);
            m_Targets->Node_ChildAttach(target);
        }
        window->Menu_Start({kScreenWidth / 2, kScreenHeight / 2}, 0, 0, 1);
        window->m_Upload.AttachToUploadWindow(&window->Menu_GetHandler());
        window->m_Upload.LoadOptions(m_Targets);
        // The owner starts with an empty comment; the dialog takes the keyboard.
        if (auto* comment = USI_Node_Edit::DynamicCast(Find(u"CommentEdit")))
            comment->SetText(MOS_StringTemp(u""), 1);
        m_Scene->Scene_GetViewport()->Viewport_Raise(1);
        window->Menu_Show(1, 1, 0.0f);
        Beats(10);
        return window;
    }

    static constexpr int kScreenWidth = 320, kScreenHeight = 240;
    std::unique_ptr<WindowLayouts> m_Layouts;
    RTTI_Reference<SGS_Member> m_Window;
    std::unique_ptr<GalleryOwner> m_Owner;
    DAB_Node* m_Targets = nullptr;
};

TEST_F(ObserverWindowsOnScreen, ClicksPageThroughTheItemsSelectASlotAndOpenAndCloseTheOutfitMenu)
{
    GalleryCapabilityWindow* window = StartGallery();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Menu_IsShown());
    AUI_GalleryControlObserver& gallery = window->m_Gallery;
    gallery.SetTabNames(AUI_GalleryControlObserver::Text(u"Clothes"),
                        AUI_GalleryControlObserver::Text(u"Furniture"), AUI_GalleryControlObserver::Text(),
                        AUI_GalleryControlObserver::Text());
    USI_Node_Switch* tabs = USI_Node_Switch::DynamicCast(Find(u"TabSwitch"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->ActiveChild, 1);
    EXPECT_EQ(Counter(), "1/3");

    USI_Node_Button* next = USI_Node_Button::DynamicCast(Find(u"NextButton"));
    Click(next);
    EXPECT_EQ(m_Owner->m_Lines, std::vector<std::string>{"next"});
    EXPECT_EQ(Counter(), "2/3");

    // The eleventh slot of the second page.
    m_Owner->m_Lines.clear();
    Click(gallery.GetItemButton(10));
    EXPECT_EQ(m_Owner->m_Lines, std::vector<std::string>{"selected 10"});

    m_Owner->m_Lines.clear();
    Click(next);
    EXPECT_EQ(m_Owner->m_Lines, std::vector<std::string>{"next"});
    EXPECT_EQ(Counter(), "3/3");
    // The last page: six items, the rest of the slots cleared and disabled; no further page.
    EXPECT_TRUE(gallery.GetItemButton(5)->IsEnabled());
    EXPECT_FALSE(gallery.GetItemButton(6)->IsEnabled());
    m_Owner->m_Lines.clear();
    Click(next);
    EXPECT_TRUE(m_Owner->m_Lines.empty());
    EXPECT_EQ(Counter(), "3/3");

    // The outfit menu's button opens the menu, and a second click closes it.
    USI_Node_Button* outfit = USI_Node_Button::DynamicCast(Find(u"OutfitFilterOptionsButton"));
    EXPECT_NE(MenuState(), USI_Node_Window::STATE_SHOWN);
    Click(outfit);
    Beats(10);
    EXPECT_EQ(m_Owner->m_Lines, std::vector<std::string>{"outfit showing"});
    EXPECT_EQ(MenuState(), USI_Node_Window::STATE_SHOWN);
    Click(outfit);
    Beats(10);
    EXPECT_EQ(m_Owner->m_Lines, std::vector<std::string>{"outfit showing"});
    EXPECT_EQ(MenuState(), USI_Node_Window::STATE_HIDDEN);
}

TEST_F(ObserverWindowsOnScreen, TheDragLabelShowsItsDropIconAndItsTextFramedByItsBackground)
{
    const PIG_Bitmap32 empty = Capture();
    auto* label = static_cast<SGS_DragLabel*>(
        m_Scene->Scene_CreateMember(u"SGS_DragLabel", u"0", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(label, nullptr);
    m_Window.Reference_Assign(label);
    label->DragLabel_Start();
    AUI_DragLabelObserver& observer = label->DragLabel_GetObserver();
    USI_Node_Window* labelWindow = observer.GetLabelWindow();
    ASSERT_NE(labelWindow, nullptr);
    observer.SetText(AUI_GalleryControlObserver::Text(u"Teapot"));
    label->DragLabel_SetDropIcon(1);
    label->Menu_SetPosition({float(kScreenWidth / 2), float(kScreenHeight / 2)}, 0, 0.0f, {0.0f, 0.0f});
    label->Menu_Show(1, 0, 0.0f);
    Beats(10);
    ASSERT_TRUE(label->Menu_IsShown());

    // The drop icon, and the background around the text: its frame 40 wider than the text's even
    // width, as high as the text's even height but at least 24.
    USI_Node_Switch* icon = USI_Node_Switch::DynamicCast(labelWindow->FindNodeByName(u"IconSwitch"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->ActiveChild, 1);
    USI_Node_Text* text = USI_Node_Text::DynamicCast(labelWindow->FindNodeByName(u"Text"));
    auto* background = USI_Node_ScalableBitmap::DynamicCast(labelWindow->FindNodeByName(u"Background"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(background, nullptr);
    ASSERT_GT(text->GetTextWidth(), 0);
    EXPECT_EQ(int32_t(background->Size.x), 40 + text->GetTextWidth() + text->GetTextWidth() % 2);
    EXPECT_EQ(int32_t(background->Size.y), std::max(24, text->GetTextHeight() + text->GetTextHeight() % 2));
    USI_Node_Window* textWindow = USI_Node_Window::DynamicCast(labelWindow->FindNodeByName(u"TextWindow"));
    ASSERT_NE(textWindow, nullptr);
    EXPECT_EQ(textWindow->state, USI_Node_Window::STATE_SHOWN);

    // The label draws where it stands.
    const float* bounds = label->Menu_GetRenderMenu()->Menu_GetBounds().m_Rect;
    ASSERT_LT(bounds[0], bounds[2]);
    const PIG_Point centre{int((bounds[0] + bounds[2]) / 2), int((bounds[1] + bounds[3]) / 2)};
    ASSERT_TRUE(centre.x >= 0 && centre.y >= 0 && centre.x < kScreenWidth && centre.y < kScreenHeight);
    const PIG_Bitmap32 shown = Capture();
    const auto a = Rgb(shown, centre.x, centre.y), b = Rgb(empty, centre.x, centre.y);
    EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 30);

    // A refused drop shows the other sign.
    label->DragLabel_SetDropIcon(0);
    EXPECT_EQ(icon->ActiveChild, 2);
}

TEST_F(ObserverWindowsOnScreen, TheUploadListsItsEnabledTargetsAndSendsTheTypedCommentToTheWall)
{
    UploadCapabilityWindow* window = StartUpload();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Menu_IsShown());
    UploadAnswers answers;
    answers.Watch(&window->m_Upload);

    // The drop-down lists the two enabled targets.
    Click(Find(u"ListButtonOpen"));
    USI_Node_Window* list = window->m_Upload.GetListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->state, USI_Node_Window::STATE_SHOWN);
    USI_Node_ListBox* box = window->m_Upload.GetListBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->itemCount, 2);
    auto* first = USI_Node_ListBoxItem::DynamicCast(box->FindNodeByName(u"ListItem0"));
    auto* second = USI_Node_ListBoxItem::DynamicCast(box->FindNodeByName(u"ListItem1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Narrow(first->Text), "My pictures");
    EXPECT_EQ(Narrow(second->Text), "My gallery");

    // The own gallery chosen from the list.
    Click(second);
    EXPECT_EQ(Narrow(window->m_Upload.GetSelectedKey()), "gallery");
    EXPECT_NE(list->state, USI_Node_Window::STATE_SHOWN);

    // The comment typed into its field, then the upload goes to the wall with it.
    auto* comment = USI_Node_Edit::DynamicCast(Find(u"CommentEdit"));
    ASSERT_NE(comment, nullptr);
    Click(comment);
    Type("Nice");
    EXPECT_EQ(Narrow(comment->Text), "Nice");
    Click(Find(u"UploadButton"));
    EXPECT_EQ(answers.m_Lines, std::vector<std::string>{"wall Nice"});
}
} // namespace observer_windows_capability_test
