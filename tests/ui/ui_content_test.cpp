// The program's own layouts: every layout under content/gui loads from data.big in each of the six
// languages and passes its checks.
#include "base/mos_locale.h"
#include "base/mos_unicode.h"
#include "data/des_file.h"
#include "files/mos_pack_file.h"
#include "picture/pig_bitmap.h"
#include "picture/pig_picture.h"
#include "support/test_paths.h"
#include "ui/layout_test_support.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_scroll_box.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <typeinfo>
#include <vector>

using namespace ui_test;

namespace
{

// The layouts of the content folder, as the program names them ("gui/kit/frame.usi").
std::vector<std::string> ContentLayouts()
{
    const std::filesystem::path content = std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content";
    std::vector<std::string> layouts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content / "gui"))
        if (entry.is_regular_file() && entry.path().extension() == ".usi")
            layouts.push_back(entry.path().lexically_relative(content).generic_string());
    std::sort(layouts.begin(), layouts.end());
    return layouts;
}

int32_t g_Language = 0;

// Every control of a tree whose tool tip would read the marker of a text the layout's text resource
// lacks, or the text of a property left to its parent: the tool tip node shows any text not empty.
struct UnresolvedToolTips : USI_Visitor
{
    std::vector<std::string> names;
    int32_t VisitControl(USI_Node_Control* control) override
    {
        if (USI_IsEqual(control->ToolTipText, USI_File::kMissingText) ||
            USI_IsEqual(control->ToolTipText, u"HANDLED_BY_PARENT"))
            names.push_back(Narrow(control->m_Name.Get()) + ": " + Narrow(control->ToolTipText));
        return 1;
    }
    int32_t PassBarrier() override { return 1; }
};

class ContentTest : public LayoutTest
{
};

TEST_F(ContentTest, EveryLayoutLoadsInEveryLanguageAndPassesItsChecks)
{
    const std::vector<std::string> layouts = ContentLayouts();
    // The kit ships with the program: a content folder without it was not found or lost files.
    ASSERT_TRUE(std::find(layouts.begin(), layouts.end(), "gui/kit/frame.usi") != layouts.end());
    ASSERT_TRUE(std::find(layouts.begin(), layouts.end(), "gui/kit/window.usi") != layouts.end());
    const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
    auto* depot = new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22);
    ASSERT_TRUE(depot->Depot_IsOpen()) << big;
    ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    m_Device->m_CreateCallback = nullptr;
    USI_File::LanguageIndex = [] { return g_Language; };
    for (g_Language = 0; g_Language < MOS_Locale::LANGUAGE_COUNT; ++g_Language)
        for (const std::string& layout : layouts)
        {
            SCOPED_TRACE(layout + " in " + ui_test::Narrow(MOS_Locale::GetLanguageCode(g_Language)));
            auto root = Own(Load(layout.c_str(), 0));
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->Validate(1), 1);
            UnresolvedToolTips tips;
            root->VisitSubtree(tips, 0);
            EXPECT_EQ(tips.names, std::vector<std::string>{});
            root.reset();
            USI_File::DeleteLoadedFiles();
            m_Device->GarbageCollect();
        }
}

TEST_F(ContentTest, TheKitWindowFadesTheKitFrameInAndOut)
{
    const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
    auto* depot = new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22);
    ASSERT_TRUE(depot->Depot_IsOpen()) << big;
    ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    m_Device->m_CreateCallback = nullptr;
    auto root = Own(Load("gui/kit/window.usi", 0));
    auto* window = USI_Node_Window::DynamicCast(root.get());
    ASSERT_NE(window, nullptr);
    auto* fade = USI_Node_Animation::DynamicCast(window->FindNodeByName(u"fade"));
    ASSERT_NE(fade, nullptr);
    for (const auto& [from, to] : {std::pair{u"BeforeAppear", u"Normal"}, std::pair{u"Normal", u"Normal"},
                                   std::pair{u"Normal", u"AfterDisappear"}})
        EXPECT_NE(fade->FindSequence(from, to), nullptr) << Narrow(from) << " " << Narrow(to);
    // The appear transition starts transparent and ends opaque; the disappear one the other way.
    EXPECT_EQ(fade->FindSequence(u"BeforeAppear", u"Normal")->Keyframes[0].Value.Color.a, 0.0f);
    EXPECT_EQ(fade->FindSequence(u"Normal", u"AfterDisappear")->Keyframes[1].Value.Color.a, 0.0f);
    USI_Node* frame = window->FindNodeByName(u"frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(static_cast<USI_Node_Group*>(frame)->GetNumOfChildren(), 1);
    root.reset();
    USI_File::DeleteLoadedFiles();
    m_Device->GarbageCollect();
}

TEST_F(ContentTest, TheKitListBoxPagesAndTheKitScrollBoxScrollsThroughTheirButtons)
{
    const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
    auto* depot = new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22);
    ASSERT_TRUE(depot->Depot_IsOpen()) << big;
    ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    m_Device->m_CreateCallback = nullptr;
    auto* window = USI_Node_Window::DynamicCast(m_Device->CreateObjectByName(u"Window"));
    auto owned = Own(window);
    auto handler = std::make_unique<USI_Handler>();
    handler->SetRootWindow(window);
    USI_Node* listTree = Load("gui/kit/listbox.usi", 0);
    USI_Node* scrollTree = Load("gui/kit/scrollbox.usi", 0);
    ASSERT_NE(listTree, nullptr);
    ASSERT_NE(scrollTree, nullptr);
    window->InsertChild(listTree, -1);
    window->InsertChild(scrollTree, -1);

    USI_Node_ListBox* list = USI_Node_ListBox::DynamicCast(listTree);
    ASSERT_NE(list, nullptr);
    list->itemCount = 23;
    list->UpdateItems();
    ASSERT_NE(list->GetVisibleListBoxItem(4), nullptr);
    USI_Node* down = list->FindNodeByName(list->ScrollDownButton);
    for (int32_t expected : {5, 10, 15, 18})
    {
        handler->SendNotificationEvent(u"ButtonReleased", down);
        EXPECT_EQ(list->firstItem, expected);
    }
    handler->SendNotificationEvent(u"ButtonReleased", list->FindNodeByName(list->ScrollUpButton));
    EXPECT_EQ(list->firstItem, 15);
    handler->SendNotificationEvent(u"ButtonReleased", list->GetVisibleListBoxItem(2));
    EXPECT_EQ(list->selectedItem, 17);
    list->itemCount = 3;
    list->UpdateItems();
    EXPECT_EQ(list->GetVisibleListBoxItem(4)->empty, 1);

    USI_Node_ScrollBox* box = USI_Node_ScrollBox::DynamicCast(scrollTree);
    ASSERT_NE(box, nullptr);
    for (int32_t i = 0; i < 10; ++i) ASSERT_NE(box->AddItem(Wide("Item" + std::to_string(i)).c_str()), nullptr);
    box->CreateResources(1);
    EXPECT_EQ(box->stops, (std::vector<float>{0, 20, 40, 60, 80, 100}));
    handler->SendNotificationEvent(u"ButtonReleased", box->FindNodeByName(u"NextButton"));
    EXPECT_EQ(box->currentStop, 1);
    auto* slider = USI_Node_Slider::DynamicCast(box->FindNodeByName(u"ScrollSlider"));
    slider->ChangeValue(0);
    EXPECT_EQ(box->currentStop, 0);
    handler.reset();
    owned.reset();
    USI_File::DeleteLoadedFiles();
    m_Device->GarbageCollect();
}

} // namespace

namespace
{

// What the layout check finds wrong in one tree, one line per fault.
class LayoutCheck
{
public:
    explicit LayoutCheck(MOS_PackFile::Depot* big) : m_Big(big) {}

    std::vector<std::string> Run(USI_Node* root)
    {
        m_Faults.clear();
        m_Names.clear();
        m_Areas.clear();
        m_Extents.clear();
        m_WindowIndex.clear();
        m_Backs.clear();
        m_Labels.clear();
        m_Captions.clear();
        m_TextAreas.clear();
        m_Pictures.clear();
        m_BackFills.clear();
        m_Inks.clear();
        m_Outer = USI_Node_Window::DynamicCast(root) ? root : nullptr;
        CollectNames(root);
        Walk(root, {0.0f, 0.0f}, nullptr, "");
        FindOverlaps();
        FindButtonsOnTexts();
        FindControlsOffTheirBack();
        FindTextsOffTheirBack();
        FindPicturesOffTheirBack();
        FitLabelsOnPlates();
        SpaceBarCaptions(root);
        FindTextsThatDoNotStandOutFromTheirBack();
        return m_Faults;
    }

    // The size of what each window of the last tree draws, around its own origin: every picture and
    // text that it, its switches or its lists can show, but for its inner windows' own.
    struct Extent
    {
        std::string window;
        MAT_Vector2 origin, low, high;
    };
    const std::vector<Extent>& Extents() const { return m_Extents; }
    // 1 when the last tree's outer window has a back (its "Back" or "Frame" of nine pieces).
    bool OuterWindowHasBack() const { return m_Outer && m_Backs.count(m_Outer) > 0; }

private:
    // A control's click area in the tree's coordinates, with the path it was reached by.
    struct Area
    {
        std::string name;
        float x0, y0, x1, y1;
        const USI_Node* window;
        std::vector<const USI_Node*> path;
    };

    void CollectNames(USI_Node* node)
    {
        if (!Narrow(node->m_Name.Get()).empty()) m_Names.insert(Narrow(node->m_Name.Get()));
        if (auto* group = USI_Node_Group::DynamicCast(node))
            for (USI_Node* child : group->m_Children)
                if (child) CollectNames(child);
    }

    void Walk(USI_Node* node, MAT_Vector2 at, const USI_Node* window, const std::string& where)
    {
        const std::string name = where + "/" + Narrow(node->m_Name.Get());
        at = {at.x + node->m_Position.x, at.y + node->m_Position.y};
        m_Path.push_back(node);
        if (USI_Node_Window::DynamicCast(node))
        {
            window = node;
            m_WindowIndex[node] = m_Extents.size();
            m_Extents.push_back({name, at, at, at});
        }
        // A window's back of a fixed size (its "Back" or "Frame" of nine pieces): its controls lie on it.
        if (auto* back = USI_Node_ScalableBitmap::DynamicCast(node);
            back && window && m_Path.size() >= 2 && m_Path[m_Path.size() - 2] == window &&
            (Narrow(node->m_Name.Get()) == "Back" || Narrow(node->m_Name.Get()) == "Frame"))
        {
            m_Backs[window] = {name, at.x - back->Size.x / 2, at.y - back->Size.y / 2, at.x + back->Size.x / 2,
                               at.y + back->Size.y / 2, window, {}};
            if (auto* middle = USI_Node_Bitmap::DynamicCast(back->FindNodeByName(u"4")))
                m_BackFills[window] = middle->FileName;
        }
        if (auto* text = USI_Node_Text::DynamicCast(node))
        {
            CheckText(text, name, at);
            if (window) m_Inks.push_back({name, at, text->TextColor, window});
        }
        if (auto* bitmap = USI_Node_Bitmap::DynamicCast(node)) CheckPicture(bitmap, name, at, window);
        if (auto* control = USI_Node_Control::DynamicCast(node)) AddArea(control, at, window, name);
        if (auto* group = USI_Node_Group::DynamicCast(node))
            for (USI_Node* child : group->m_Children)
                if (child) Walk(child, at, window, name);
        m_Path.pop_back();
    }

    void CheckText(USI_Node_Text* text, const std::string& name, MAT_Vector2 at)
    {
        AddTextArea(text, name, at);
        const std::string shown = Narrow(text->Text);
        if (shown.empty()) return;
        if (m_Names.count(shown) && IsIdentifier(shown))
            m_Faults.push_back(name + " shows the layout name \"" + shown + "\"");
        // Texts that wrap grow with their owners, formats are filled in at run time, and the message
        // box's templates ("\\b0Yes\\mAre you sure?") are commands that the box lays out itself.
        // The message box's templates are parked off its window and laid out where they show.
        if (shown.find("\\m") != std::string::npos)
        {
            CollectButtonLabels(text->Text.StringMemory_GetText());
            return;
        }
        // A button's caption on the button's plate of nine pieces: the labels that the message
        // templates put in there are measured in it.
        if (auto* button = text->m_Parent ? USI_Node_Button::DynamicCast(text->m_Parent) : nullptr)
            if (auto* plate = USI_Node_ScalableBitmap::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"body"))))
                m_Captions.push_back({text, name, plate->Size.x});
        MAT_Vector2 offset, size;
        text->CreateResources(1);
        if (text->GetExtent(offset, size)) Cover({at.x + offset.x, at.y + offset.y}, size);
        if (text->WrapText || shown.find('%') != std::string::npos) return;
        if (text->GetTextWidth() > int32_t(text->TextAreaSize.x))
            m_Faults.push_back(name + " clips \"" + shown + "\": " + std::to_string(text->GetTextWidth()) + " x " +
                               std::to_string(text->GetTextHeight()) + " in " +
                               std::to_string(int(text->TextAreaSize.x)) + " x " +
                               std::to_string(int(text->TextAreaSize.y)));
    }

    // A name as the layouts write them and no word does: a capital inside it ("TutorialHint"), an
    // underscore or a digit. Names such as "Info" are also the words their menu entries show.
    static bool IsIdentifier(const std::string& text)
    {
        if (text.find(' ') != std::string::npos ||
            std::none_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            return false;
        for (size_t i = 0; i < text.size(); ++i)
            if ((i > 0 && std::isupper(static_cast<unsigned char>(text[i]))) || text[i] == '_' ||
                std::isdigit(static_cast<unsigned char>(text[i])))
                return true;
        return false;
    }

    void CheckPicture(USI_Node_Bitmap* bitmap, const std::string& name, MAT_Vector2 at, const USI_Node* window)
    {
        // Pictures that the program draws into a node of the empty picture and picks clicks on, as
        // a click area takes them: the face editor's colours (64 x 64).
        static const std::pair<const char*, float> kDrawn[] = {{"/GalleryWindow/ElementShaperWindow/ColorBitmap", 64.0f}};
        for (const auto& [drawn, side] : kDrawn)
            if (name == drawn)
                m_Areas.push_back({name, at.x - side / 2, at.y - side / 2, at.x + side / 2, at.y + side / 2, window, m_Path});
        if (Narrow(bitmap->FileName.FileName_GetFullName()).empty()) return;
        if (!m_Big->Depot_HasFile(bitmap->FileName))
        {
            m_Faults.push_back(name + " names the missing picture " + Narrow(bitmap->FileName.FileName_GetFullName()));
            return;
        }
        // The empty picture of a click area draws nothing; a scaled picture covers its scale.
        MAT_Vector2 offset, size;
        bitmap->CreateResources(1);
        if (!bitmap->GetExtent(offset, size)) return;
        const float sx = std::fabs(bitmap->m_Scale.x), sy = std::fabs(bitmap->m_Scale.y);
        if (Narrow(bitmap->FileName.FileName_GetFullName()).find("empty.tga") != std::string::npos) return;
        Cover({at.x + offset.x * sx, at.y + offset.y * sy}, {size.x * sx, size.y * sy});
        // The pieces of a back of nine pieces are the back itself.
        if (m_Path.size() < 2 ||
            !USI_Node_ScalableBitmap::DynamicCast(const_cast<USI_Node*>(m_Path[m_Path.size() - 2])))
            m_Pictures.push_back({name, at.x + offset.x * sx, at.y + offset.y * sy,
                                  at.x + (offset.x + size.x) * sx, at.y + (offset.y + size.y) * sy, window,
                                  m_Path});
    }

    // Widens the extent of the innermost window that holds the node: the program places inner
    // windows of their own.
    void Cover(MAT_Vector2 corner, MAT_Vector2 size)
    {
        if (size.x <= 0.0f || size.y <= 0.0f) return;
        for (auto node = m_Path.rbegin(); node != m_Path.rend(); ++node)
            if (auto found = m_WindowIndex.find(*node); found != m_WindowIndex.end())
            {
                Extent& e = m_Extents[found->second];
                e.low = {std::min(e.low.x, corner.x), std::min(e.low.y, corner.y)};
                e.high = {std::max(e.high.x, corner.x + size.x), std::max(e.high.y, corner.y + size.y)};
                return;
            }
    }

    // A button's, a choice's or a slider's click area: the bitmap its ClickArea names, scaled from
    // its picture of one pixel.
    void AddArea(USI_Node_Control* control, MAT_Vector2 at, const USI_Node* window, const std::string& name)
    {
        // Menu entries and list items are laid out by their owners.
        auto* button = USI_Node_Button::DynamicCast(control);
        if (!button || Narrow(button->ClickArea).empty() ||
            (typeid(*control) != typeid(USI_Node_Button) && typeid(*control) != typeid(USI_Node_Choice) &&
             typeid(*control) != typeid(USI_Node_Slider)))
            return;
        USI_Node* area = button->FindNodeByName(button->ClickArea);
        if (!area) return;
        const float cx = at.x + area->m_Position.x, cy = at.y + area->m_Position.y;
        const float hw = std::fabs(area->m_Scale.x) * 0.5f, hh = std::fabs(area->m_Scale.y) * 0.5f;
        m_Areas.push_back({name, cx - hw, cy - hh, cx + hw, cy + hh, window, m_Path});
    }

    // A text's area as the layout gives it (not what the text draws: names and captions set at run
    // time fill it), placed by its alignment and centred on its line.
    void AddTextArea(USI_Node_Text* text, const std::string& name, MAT_Vector2 at)
    {
        const float w = text->TextAreaSize.x, h = text->TextAreaSize.y;
        if (w <= 0.0f || h <= 0.0f) return;
        const float x0 = text->Alignment == 0 ? at.x : text->Alignment == 1 ? at.x - w : at.x - w / 2;
        m_TextAreas.push_back({name, x0, at.y - h / 2, x0 + w, at.y + h / 2, m_Path.empty() ? nullptr : m_Path.front(), m_Path});
    }

    // Buttons lying on a text of the control that holds both, such as a tab's close cross on the tab's
    // name ("row×n"). A button's own caption is its own, and a text that shows where the button does
    // not is no fault.
    void FindButtonsOnTexts()
    {
        for (const Area& button : m_Areas)
            for (const Area& text : m_TextAreas)
            {
                size_t common = 0;
                while (common < button.path.size() && common < text.path.size() &&
                       button.path[common] == text.path[common])
                    ++common;
                // A menu entry's own control (under its "CustomContentAnchor") stands at the end of
                // the entry's row, which the menu lays out beyond the entry's text.
                if (std::any_of(button.path.begin() + long(common), button.path.end(), [](const USI_Node* node)
                                { return Narrow(node->m_Name.Get()) == "CustomContentAnchor"; }))
                    continue;
                if (common == button.path.size() || !ShowTogether(button.path, text.path) ||
                    std::none_of(button.path.begin(), button.path.begin() + long(common), [](const USI_Node* node)
                                 { return USI_Node_Control::DynamicCast(const_cast<USI_Node*>(node)) != nullptr; }))
                    continue;
                const float w = std::min(button.x1, text.x1) - std::max(button.x0, text.x0);
                const float h = std::min(button.y1, text.y1) - std::max(button.y0, text.y0);
                if (w > 1.0f && h > 1.0f && !Intended(text.name, button.name) && !Intended(button.name, text.name))
                    m_Faults.push_back(button.name + " lies on the text " + text.name);
            }
    }

    // The overlaps that a layout means: a badge lying on a face that it is drawn after, so that it is
    // picked first (a group picks its last child first). Face first, badge second.
    static bool Intended(const std::string& face, const std::string& badge)
    {
        static const std::pair<const char*, const char*> kIntended[] = {
            // The notification balloons' close crosses and report buttons lie on the balloon's face,
            // which opens the event; the balloon code places them on the face's edge.
            {"/SystemEventBalloon/BalloonButton", "/SystemEventBalloon/CloseButton"},
            {"/SystemEventBalloon/BalloonButton", "/SystemEventBalloon/ReportButtonSwitch/ReportButton"},
            {"/Notification/Noti/NotiButton", "/Notification/Noti/CloseButton"},
            {"/Notification/Noti/NotiButton", "/Notification/Noti/ReportButtonSwitch/ReportButton"},
            // The XP bar's slider shows the progress across its button; the button's caption (empty
            // in every language) stands on it.
            {"/RootMenuWindow/UserStatsPos/XPLevelBarButton/caption",
             "/RootMenuWindow/UserStatsPos/XPLevelBarButton/XPLevelBarSlider"},
        };
        for (const auto& [first, second] : kIntended)
            if (face == first && badge == second) return true;
        return false;
    }

    // Controls that share a place in the layout and that the window's code never shows together
    // there: each is switched on in a branch that excludes the other's, or moved away first.
    static bool Apart(const std::string& a, const std::string& b)
    {
        static const std::pair<const char*, const char*> kApart[] = {
            // The owner's info button shows for an item in a room, the creator's only outside one.
            {"/ItemInfoWindow/OwnerInfoButtonSwitch/OwnerInfoButton",
             "/ItemInfoWindow/CreatorInfoButtonSwitch/CreatorInfoButton"},
            // Deleting is offered for one's own copy (an instance), the wish list only for a shop
            // item without one.
            {"/ItemInfoWindow/SellButtonSwitch/DeleteButton", "/ItemInfoWindow/WishlistButtonSwitch/WishlistButton"},
            // The external link's box shows no check box: only the boxes of a purchase and of a
            // report set one.
            {"/MessageBoxWindow/MessageTypeSwitch/ExternalPage/ExternalURLButton",
             "/MessageBoxWindow/CheckboxSwitch/SilentReportChoice"},
            {"/MessageBoxWindow/MessageTypeSwitch/ExternalPage/ExternalURLButton",
             "/MessageBoxWindow/CheckboxSwitch/ConfirmBuyChoice"},
            // The layout places the chat tabs for a strip without the room tab; showing the room tab
            // moves "ChatTabPos" past it first.
            {"/RootMenuWindow/TabWindowPos/TabWindow/SceneButtonSwitch/RoomTab/SceneTabButton",
             "/RootMenuWindow/TabWindowPos/TabWindow/ChatTabPos/NewChatSwitch/NewChatButton"},
            // The chat tabs' back button shows only while the tabs scroll, when the window's code moves
            // "ChatTabPos" 19 pixels right, past the user tab.
            {"/RootMenuWindow/TabWindowPos/TabWindow/UserTabButton",
             "/RootMenuWindow/TabWindowPos/TabWindow/ChatTabPos/TabListBox/TabScrollButtonSwitch/Scroll/TabScrollUpButton"},
        };
        for (const auto& [first, second] : kApart)
            if ((a == first && b == second) || (a == second && b == first)) return true;
        return false;
    }

    // Two click areas of one window that can show together and share more than a pixel's edge. The
    // areas are listed in the order the tree draws them.
    void FindOverlaps()
    {
        for (size_t i = 0; i < m_Areas.size(); ++i)
            for (size_t j = i + 1; j < m_Areas.size(); ++j)
            {
                const Area& a = m_Areas[i];
                const Area& b = m_Areas[j];
                if (a.window != b.window || !ShowTogether(a.path, b.path)) continue;
                const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                if (w > 1.0f && h > 1.0f && !Intended(a.name, b.name) && !Apart(a.name, b.name))
                    m_Faults.push_back(a.name + " overlaps " + b.name);
            }
    }

    // The labels of a message template's buttons ("\\b0Yes\\b1No\\mAre you sure?"): each runs from
    // its "\\b" and digit to the next command.
    void CollectButtonLabels(std::u16string_view text)
    {
        for (size_t at = text.find(u"\\b"); at != std::u16string_view::npos; at = text.find(u"\\b", at + 1))
        {
            const size_t from = at + 3, to = text.find(u'\\', from);
            if (from < text.size()) m_Labels.emplace_back(text.substr(from, to == std::u16string_view::npos ? to : to - from));
        }
    }

    // Every template label measured in every caption of a button plate: it fits the caption's
    // area and the plate inside its border of two pixels on each side.
    void FitLabelsOnPlates()
    {
        for (const Caption& caption : m_Captions)
        {
            const MOS_StringT<24, 1> kept = caption.text->Text;
            for (const std::u16string& label : m_Labels)
            {
                caption.text->Text = MOS_StringTemp(label.c_str());
                caption.text->CreateResources(1);
                const int32_t width = caption.text->GetTextWidth();
                if (float(width) > caption.text->TextAreaSize.x || float(width) > caption.plate - 4.0f)
                    m_Faults.push_back(caption.name + " clips the button label \"" + Narrow(label.c_str()) + "\": " +
                                       std::to_string(width) + " on a plate of " + std::to_string(int(caption.plate)));
            }
            caption.text->Text = kept;
            caption.text->CreateResources(1);
        }
    }

    // The menu bar's buttons stand in one row, each an icon and its caption: from every caption's
    // measured end to the next button's icon there is at least the bar's gap, so that the words
    // read as apart in every language. The bar hangs from the window's bottom centre and the user's
    // counters from its right edge, as the layout update places their anchors: at the program's
    // window sizes, and at 1024 x 600 where the counters share the bar's row, the row lies inside the
    // window and ends the gap before the counters. Narrower windows show the icons alone (the layout
    // update packs them; the main menu's tests hold that).
    void SpaceBarCaptions(USI_Node* root)
    {
        constexpr float kBarGap = 12.0f;
        auto* anchor = root->FindNodeByName(u"MainMenuPos");
        auto* bar = USI_Node_Group::DynamicCast(root->FindNodeByName(u"MenuBarWindow"));
        auto* stats = USI_Node_Group::DynamicCast(root->FindNodeByName(u"UserStatsPos"));
        if (!anchor || !bar) return;
        std::vector<Span> row;
        for (USI_Node* child : bar->m_Children)
            if (auto* button = child ? USI_Node_Button::DynamicCast(child) : nullptr)
                if (auto span = ButtonSpan(button, false)) row.push_back(*span);
        std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.iconLeft < b.iconLeft; });
        for (size_t i = 0; i + 1 < row.size(); ++i)
            if (row[i + 1].iconLeft - row[i].captionEnd < kBarGap)
                m_Faults.push_back(row[i].name + "'s caption ends " +
                                   std::to_string(int(row[i + 1].iconLeft - row[i].captionEnd)) + " px before " +
                                   row[i + 1].name + "'s icon, less than the bar's gap of " +
                                   std::to_string(int(kBarGap)));
        if (row.empty()) return;
        std::vector<Span> counters;
        if (stats)
            for (USI_Node* child : stats->m_Children)
                if (auto* button = child ? USI_Node_Button::DynamicCast(child) : nullptr)
                    if (auto span = ButtonSpan(button, true)) counters.push_back(*span);
        static const std::pair<int, int> kWindows[] = {{1024, 600}, {1024, 768}, {1280, 800}};
        for (const auto& [width, height] : kWindows)
        {
            const std::string size = " at " + std::to_string(width) + " x " + std::to_string(height);
            // The anchors where the layout update puts them: the bar's at the bottom centre, the
            // counters' at the right edge.
            const MAT_Vector2 barAt{bar->m_Position.x, std::ceil(float(height) * 0.5f) + bar->m_Position.y};
            const float half = std::ceil(float(width) * 0.5f);
            if (barAt.x + row.front().iconLeft < -float(width) * 0.5f)
                m_Faults.push_back(row.front().name + " begins " +
                                   std::to_string(int(-float(width) * 0.5f - barAt.x - row.front().iconLeft)) +
                                   " px left of the window" + size);
            if (barAt.x + row.back().captionEnd > float(width) * 0.5f)
                m_Faults.push_back(row.back().name + "'s caption ends right of the window" + size);
            for (const Span& counter : counters)
                for (const Span& button : row)
                {
                    const float top = barAt.y + button.top, bottom = barAt.y + button.bottom;
                    if (std::min(bottom, counter.bottom) - std::max(top, counter.top) <= 0.0f) continue;
                    const float left = half + counter.iconLeft, right = half + counter.captionEnd;
                    const float end = barAt.x + button.captionEnd, begin = barAt.x + button.iconLeft;
                    if (begin < right + kBarGap && end + kBarGap > left)
                        m_Faults.push_back(button.name + " lies within the bar's gap of " + counter.name + size);
                }
        }
    }

    // What a button of the bar's row draws along the row, from its icon's left edge to its caption's
    // measured end (with its click area: the wider of both), and its click area's height. None for a
    // button without a click area, or without an icon and caption where the area does not count.
    struct Span
    {
        std::string name;
        float iconLeft, captionEnd, top, bottom;
    };
    static std::optional<Span> ButtonSpan(USI_Node_Button* button, bool withArea)
    {
        USI_Node* area = Narrow(button->ClickArea).empty() ? nullptr : button->FindNodeByName(button->ClickArea);
        auto* icon = USI_Node_Bitmap::DynamicCast(button->FindNodeByName(u"Icon"));
        auto* caption = USI_Node_Text::DynamicCast(button->FindNodeByName(u"caption"));
        MAT_Vector2 offset, size;
        if (icon) icon->CreateResources(1);
        const bool hasIcon = icon && icon->GetExtent(offset, size);
        if (!area || (!withArea && (!hasIcon || !caption))) return std::nullopt;
        const float x = button->m_Position.x, y = button->m_Position.y;
        const float hw = std::fabs(area->m_Scale.x) * 0.5f, hh = std::fabs(area->m_Scale.y) * 0.5f;
        Span span{Narrow(button->m_Name.Get()), x + area->m_Position.x - hw, x + area->m_Position.x + hw,
                  y + area->m_Position.y - hh, y + area->m_Position.y + hh};
        if (!withArea) span.iconLeft = std::numeric_limits<float>::max(), span.captionEnd = -span.iconLeft;
        if (hasIcon) span.iconLeft = std::min(span.iconLeft, x + icon->m_Position.x + offset.x);
        if (caption)
        {
            caption->CreateResources(1);
            const float width = float(caption->GetTextWidth());
            const float left = caption->Alignment == 0 ? caption->m_Position.x
                               : caption->Alignment == 1 ? caption->m_Position.x - width
                                                         : caption->m_Position.x - width / 2;
            span.captionEnd = std::max(span.captionEnd, x + left + width);
        }
        return span;
    }

    // The relative luminance of a colour of 0..1 channels (sRGB).
    static double Luminance(double r, double g, double b)
    {
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    }

    // Every text that lies on its window's back of nine pieces reads on the back's middle piece:
    // the contrast of the two colours is at least 4.5 to 1, as small text needs.
    void FindTextsThatDoNotStandOutFromTheirBack()
    {
        constexpr double kLeastContrast = 4.5;
        for (const Ink& ink : m_Inks)
        {
            const auto back = m_Backs.find(ink.window);
            const auto fill = m_BackFills.find(ink.window);
            if (back == m_Backs.end() || fill == m_BackFills.end() || ink.colour.a <= 0.0f) continue;
            const Area& b = back->second;
            if (ink.at.x < b.x0 || ink.at.x > b.x1 || ink.at.y < b.y0 || ink.at.y > b.y1) continue;
            PIG_Bitmap32 picture;
            if (!PIG_Bitmap32::Bitmap_LoadFromFile(fill->second, picture, 1, PIG_Picture::NO_PIXEL_LIMIT, 0) ||
                picture.Bitmap_GetWidth() <= 0 || picture.Bitmap_GetHeight() <= 0)
            {
                m_Faults.push_back(b.name + "'s middle piece cannot be read");
                continue;
            }
            const PIG_Color::BGRA_U8 p =
                picture.Bitmap_At(picture.Bitmap_GetWidth() / 2, picture.Bitmap_GetHeight() / 2);
            const double paper = Luminance(p.r / 255.0, p.g / 255.0, p.b / 255.0);
            const double letters = Luminance(ink.colour.r, ink.colour.g, ink.colour.b);
            const double contrast = (std::max(paper, letters) + 0.05) / (std::min(paper, letters) + 0.05);
            if (contrast < kLeastContrast)
                m_Faults.push_back(ink.name + " does not stand out from " + b.name + ": contrast " +
                                   std::to_string(contrast).substr(0, 4) + " to 1");
        }
    }

    // The click areas of a window with a back that lie (more than a pixel) beyond its edge.
    void FindControlsOffTheirBack()
    {
        for (const Area& a : m_Areas)
            if (auto back = m_Backs.find(a.window); back != m_Backs.end())
            {
                const Area& b = back->second;
                if (a.x0 < b.x0 - 1.0f || a.y0 < b.y0 - 1.0f || a.x1 > b.x1 + 1.0f || a.y1 > b.y1 + 1.0f)
                    m_Faults.push_back(a.name + " lies off its window's back " + b.name);
            }
    }

    // Texts that the layout keeps off the window's back and the window's code lays out where they
    // show: the message box's templates, each copied into the box's text when its message shows.
    static bool Parked(const std::string& text)
    {
        return text.rfind("/MessageBoxWindow/MessageSwitch/", 0) == 0;
    }

    // The areas of the list that lie (more than a pixel) beyond the back of the nearest window around
    // them that has one, but for those the filter leaves to the window's code.
    void FindOffTheirBack(const std::vector<Area>& areas, bool (*placed)(const std::string&),
                          const char* fault)
    {
        for (const Area& t : areas)
            for (auto node = t.path.rbegin(); !placed(t.name) && node != t.path.rend(); ++node)
                if (auto back = m_Backs.find(*node); back != m_Backs.end())
                {
                    const Area& b = back->second;
                    if (t.x0 < b.x0 - 1.0f || t.y0 < b.y0 - 1.0f || t.x1 > b.x1 + 1.0f || t.y1 > b.y1 + 1.0f)
                        m_Faults.push_back(t.name + fault + b.name);
                    break;
                }
    }

    // The text areas off their back: an inner window without a back of its own (a credits line)
    // stands on its outer window's back.
    void FindTextsOffTheirBack() { FindOffTheirBack(m_TextAreas, &Parked, " lies off its window's back "); }

    // Pictures that the window's code places at run time, whose layout places are only start values:
    // the image editor lays its crop view's lines and the picture's centre mark out over the view.
    static bool PlacedAtRunTime(const std::string& picture)
    {
        static const char* const kPlaced[] = {
            "/ImageEditorWindow/CropOrigin/CropLine-2", "/ImageEditorWindow/CropOrigin/CropLine-4",
            "/ImageEditorWindow/CropOrigin/CropLine-8", "/ImageEditorWindow/CropOrigin/Handle-PicCenter"};
        return std::find(std::begin(kPlaced), std::end(kPlaced), picture) != std::end(kPlaced);
    }

    // The pictures off their back: a picture scaled as if it had one pixel (a selection marker, a
    // handle) is drawn many times its size.
    void FindPicturesOffTheirBack()
    {
        FindOffTheirBack(m_Pictures, &PlacedAtRunTime, " draws off its window's back ");
    }

    // False where one holds the other (a close cross on its tab), where the two are different
    // children of one switch (it shows one child at a time) or where a list's items lie between them
    // and their common group (the list places its items). A list's scroll buttons keep the layout's
    // place and are compared. A switch further down shows its child beside the other control.
    static bool ShowTogether(const std::vector<const USI_Node*>& a, const std::vector<const USI_Node*>& b)
    {
        size_t common = 0;
        while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
        if (common == 0 || common == a.size() || common == b.size()) return false;
        if (USI_Node_Switch::DynamicCast(const_cast<USI_Node*>(a[common - 1]))) return false;
        for (const auto* path : {&a, &b})
            for (size_t k = common - 1; k + 1 < path->size(); ++k)
            {
                USI_Node* node = const_cast<USI_Node*>((*path)[k]);
                if (USI_Node_ScrollBox::DynamicCast(node)) return false;
                if (auto* list = USI_Node_ListBox::DynamicCast(node); list && !ListScrollButton(*list, *path, k + 1))
                    return false;
            }
        return true;
    }
    // Whether the path below the list, from index from, passes one of the list's scroll buttons. A ring
    // places its buttons itself, around its shown slots.
    static bool ListScrollButton(const USI_Node_ListBox& list, const std::vector<const USI_Node*>& path, size_t from)
    {
        if (dynamic_cast<const USI_Node_ListRing*>(&list)) return false;
        for (size_t k = from; k < path.size(); ++k)
            for (const auto* name : {&list.ScrollUpButton, &list.ScrollDownButton})
                if (!name->StringMemory_IsEmpty() && USI_IsEqual(path[k]->m_Name, *name)) return true;
        return false;
    }

    MOS_PackFile::Depot* m_Big;
    const USI_Node* m_Outer = nullptr;
    std::set<std::string> m_Names;
    std::vector<Area> m_Areas;
    std::vector<Area> m_TextAreas;
    std::vector<Area> m_Pictures;
    std::vector<const USI_Node*> m_Path;
    std::vector<std::string> m_Faults;
    std::vector<Extent> m_Extents;
    std::map<const USI_Node*, size_t> m_WindowIndex;
    std::map<const USI_Node*, Area> m_Backs;
    struct Caption
    {
        USI_Node_Text* text;
        std::string name;
        float plate;
    };
    std::vector<Caption> m_Captions;
    std::vector<std::u16string> m_Labels;
    // The middle piece of each window's back, and every text of a window with its colour.
    std::map<const USI_Node*, MOS_FileName> m_BackFills;
    struct Ink
    {
        std::string name;
        MAT_Vector2 at;
        PIG_Color::RGBA_F32 colour;
        const USI_Node* window;
    };
    std::vector<Ink> m_Inks;
};

} // namespace

class LayoutCheckTest : public LayoutTest
{
protected:
    // The build's data.big, added to the pack files: the real fonts and pictures.
    MOS_PackFile::Depot* AddDataBig()
    {
        const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        auto* depot = new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22);
        if (!depot->Depot_IsOpen() || !MOS_PackFile::GetInstance().PackFile_AddDepot(depot))
        {
            ADD_FAILURE() << "cannot open " << big;
            return nullptr;
        }
        m_Device->m_CreateCallback = nullptr;
        return depot;
    }
};

// Every layout in every language with the real fonts and pictures of data.big: no text larger than
// its area, no text that is a node's name, no missing picture, no two click areas over each other,
// no control, text or picture of a window off the window's back, nothing larger than the application window
// at 1024 x 768 and 1280 x 800.
TEST_F(LayoutCheckTest, EveryLayoutFitsItsTextsAndFindsItsPicturesInEveryLanguage)
{
    MOS_PackFile::Depot* depot = AddDataBig();
    ASSERT_NE(depot, nullptr);
    USI_File::LanguageIndex = [] { return g_Language; };
    // The smallest and the common window sizes the program is used at.
    static const std::pair<int, int> kApplicationWindows[] = {{1024, 768}, {1280, 800}};
    LayoutCheck check(depot);
    for (g_Language = 0; g_Language < MOS_Locale::LANGUAGE_COUNT; ++g_Language)
        for (const std::string& layout : ContentLayouts())
        {
            SCOPED_TRACE(layout + " in " + ui_test::Narrow(MOS_Locale::GetLanguageCode(g_Language)));
            auto root = Own(Load(layout.c_str(), 0));
            ASSERT_NE(root, nullptr);
            std::vector<std::string> faults = check.Run(root.get());
            // A window larger than the application window cannot be kept inside it, wherever the
            // program places it.
            for (const LayoutCheck::Extent& e : check.Extents())
            {
                const float w = e.high.x - e.low.x, h = e.high.y - e.low.y;
                for (const auto& [width, height] : kApplicationWindows)
                    if (w > float(width) || h > float(height))
                        faults.push_back(e.window + " draws " + std::to_string(int(w)) + " x " +
                                         std::to_string(int(h)) + ", more than the application window of " +
                                         std::to_string(width) + " x " + std::to_string(height));
            }
            EXPECT_EQ(faults, std::vector<std::string>{});
            root.reset();
            USI_File::DeleteLoadedFiles();
            m_Device->GarbageCollect();
        }
}

namespace
{

// The bytes of a stored string (the DES reader keeps one byte a unit): the file's UTF-8.
std::string StoredBytes(const char16_t* text)
{
    std::string bytes;
    for (const char16_t* c = text; *c; ++c) bytes += char(*c & 0xFF);
    return bytes;
}

// The texts of one table ("content/gui/fr/mainmenu.loc"): key to text, as UTF-8. Empty where the
// file is missing or does not read.
std::map<std::string, std::string> TextTable(const std::filesystem::path& path)
{
    std::map<std::string, std::string> texts;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DES_File file;
    DES_Section root, resource;
    if (bytes.empty() ||
        !file.Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), Wide(path.string()).c_str(),
                   &root, 0) ||
        !root.Section_FindSection(u"TextResource", resource, 0))
        return texts;
    for (const DES_Data::DataNode* data = resource.section->firstData; data; data = data->next)
    {
        const std::string key = Narrow(data->name);
        if (data->type != DES_Data::DT_STRING || !key.ends_with("_text")) continue;
        texts[key] = StoredBytes(data->value.string);
    }
    return texts;
}

// The strings of a settings tree (its "dab_string" nodes, values d0, d1 ...) by their dotted names.
void SettingStrings(const DES_Data::SectionNode* node, const std::string& prefix,
                    std::map<std::string, std::vector<std::string>>& out)
{
    for (const DES_Data::SectionNode* child = node->firstChild; child; child = child->nextSibling)
    {
        std::string type, name;
        std::vector<std::string> values;
        for (const DES_Data::DataNode* data = child->firstData; data; data = data->next)
        {
            if (data->type != DES_Data::DT_STRING) continue;
            const std::string key = Narrow(data->name);
            if (key == "t")
                type = StoredBytes(data->value.string);
            else if (key == "n")
                name = StoredBytes(data->value.string);
            else if (key.size() > 1 && key[0] == 'd' && std::isdigit(static_cast<unsigned char>(key[1])))
                values.push_back(StoredBytes(data->value.string));
        }
        const std::string path = prefix.empty() ? name : prefix + "." + name;
        if (type == "dab_string") out[path] = values;
        SettingStrings(child, path, out);
    }
}

std::map<std::string, std::vector<std::string>> SettingStrings(const std::filesystem::path& path)
{
    std::map<std::string, std::vector<std::string>> strings;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DES_File file;
    DES_Section root;
    if (!bytes.empty() && file.Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    Wide(path.string()).c_str(), &root, 0))
        SettingStrings(root.section, "", strings);
    return strings;
}

// Texts that a language writes as English does, and the languages that do.
struct KeptText
{
    const char* text;
    const char* languages;
};
constexpr const char* kEvery = "de fr es pt tr";
constexpr KeptText kKeptTexts[] = {
    // Names, marks and addresses.
    {"Tarvo Land", kEvery},
    {"OK", kEvery},
    {"DJ", kEvery},
    {"HD", kEvery},
    {"Radar", kEvery},
    {"English", kEvery},
    {"Deutsch", kEvery},
    {"Français", kEvery},
    {"Español", kEvery},
    {"Português", kEvery},
    {"Türkçe", kEvery},
    {"https://tarvo.example.org/help/snapshot", kEvery},
    // Words the language shares with English.
    {"Info", "de fr es pt"},
    {"Credits", "de"},
    {"Browser", "de"},
    {"Status", "de"},
    {"Link", "de"},
    {"Magnet", "de"},
    {"Video", "de tr"},
    {"Admin", "de"},
    {"Version %1", "de fr"},
    {"Outfits", "de"},
    {"Smileys", "de fr"},
    {"Details", "de"},
    {"Outfit", "de"},
    {"Code", "de fr"},
    {"Filter", "de"},
    {"Pause", "de fr"},
    {"Position", "de fr"},
    {"Volume", "fr pt"},
    {"Options", "fr"},
    {"Points", "fr"},
    {"Photo", "fr"},
    {"Message", "fr"},
    {"Animations", "fr"},
    {"Visible", "fr es"},
    {"Invisible", "fr es"},
    {"Saturation", "fr"},
    {"Texture 1", "fr"},
    {"Texture 2", "fr"},
    {"Texture 3", "fr"},
    {"Texture 4", "fr"},
    {"Rare", "fr"},
    {"Unique", "fr"},
    {"Portrait", "fr"},
    {"Menu", "fr pt"},
    {"Item", "pt"},
    {"Tutorial", "es pt"},
    {"No", "es"},
    {"Portugal", "de fr es pt"},
    {"France", "fr"},
    {"Austria", "es"},
};

bool Kept(const std::string& text, const std::string& language)
{
    for (const KeptText& kept : kKeptTexts)
        if (text == kept.text &&
            (" " + std::string(kept.languages) + " ").find(" " + language + " ") != std::string::npos)
            return true;
    return false;
}

} // namespace

// Every text table of the English texts has its twin in every other language, with every key of
// the English table, each text in the language's own words: a text that reads as the English one
// is a text left untranslated, unless the language writes it so. Texts without words (numbers,
// arrows, empty) are the same everywhere.
TEST(TextTableTest, EveryLanguageHasEveryEnglishTextInItsOwnWords)
{
    const std::filesystem::path gui =
        std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content" / "gui";
    std::vector<std::filesystem::path> english;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(gui))
        if (entry.is_regular_file() && entry.path().extension() == ".loc" &&
            entry.path().parent_path().filename() == "en")
            english.push_back(entry.path());
    std::sort(english.begin(), english.end());
    ASSERT_GE(english.size(), 40u);
    std::vector<std::string> faults;
    for (const std::filesystem::path& path : english)
    {
        const std::map<std::string, std::string> texts = TextTable(path);
        ASSERT_FALSE(texts.empty()) << path;
        for (int32_t language = 1; language < MOS_Locale::LANGUAGE_COUNT; ++language)
        {
            const std::string code = Narrow(MOS_Locale::GetLanguageCode(language));
            const std::filesystem::path twin = path.parent_path().parent_path() / code / path.filename();
            const std::string name = twin.lexically_relative(gui).generic_string();
            const std::map<std::string, std::string> own = TextTable(twin);
            if (own.empty())
            {
                faults.push_back(name + " is missing");
                continue;
            }
            for (const auto& [key, text] : texts)
            {
                const auto found = own.find(key);
                const bool words =
                    std::count_if(text.begin(), text.end(),
                                  [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) >= 2;
                if (found == own.end())
                    faults.push_back(name + " lacks " + key);
                else if (words && found->second == text && !Kept(text, code))
                    faults.push_back(name + " " + key + " is the English \"" + text + "\"");
            }
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// The program's messages (the settings' strings that each language's table replaces): every
// language replaces the same strings, each a string of the English settings, in its own words.
TEST(TextTableTest, EveryLanguageHasEveryMessageOfTheOthersInItsOwnWords)
{
    const std::filesystem::path content =
        std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content";
    const auto english = SettingStrings(content / "dab-tarvo.des");
    ASSERT_FALSE(english.empty());
    std::map<std::string, std::map<std::string, std::vector<std::string>>> languages;
    std::set<std::string> names;
    for (int32_t language = 1; language < MOS_Locale::LANGUAGE_COUNT; ++language)
    {
        const std::string code = Narrow(MOS_Locale::GetLanguageCode(language));
        for (const auto& [name, values] :
             SettingStrings(content / "gui" / code / ("dab-loca-" + code + ".des")))
            if (name.rfind(code + ".", 0) == 0)
            {
                languages[code][name.substr(code.size() + 1)] = values;
                names.insert(name.substr(code.size() + 1));
            }
    }
    ASSERT_GE(names.size(), 50u);
    std::vector<std::string> faults;
    for (const auto& [code, strings] : languages)
        for (const std::string& name : names)
        {
            const auto own = strings.find(name);
            const auto base = english.find(name);
            if (own == strings.end())
                faults.push_back(code + " lacks " + name);
            else if (base == english.end())
                faults.push_back(code + " names " + name + ", which the English settings lack");
            else
                for (size_t i = 0; i < own->second.size() && i < base->second.size(); ++i)
                {
                    const std::string& text = own->second[i];
                    const bool words = std::count_if(text.begin(), text.end(),
                                                     [](char c) {
                                                         return std::isalpha(static_cast<unsigned char>(c));
                                                     }) >= 2;
                    if (words && text == base->second[i] && !Kept(text, code))
                        faults.push_back(code + " " + name + " d" + std::to_string(i) + " is the English \"" +
                                         text + "\"");
                }
        }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// The user gallery's own texts come from its settings, each language's from its table: each tab
// title fits its tab, each window title the title row and each shop label its button, in every
// language, and every language has them in its own words.
TEST_F(LayoutCheckTest, TheGalleryTextsFitTheirControlsInEveryLanguage)
{
    MOS_PackFile::Depot* depot = AddDataBig();
    ASSERT_NE(depot, nullptr);
    const std::filesystem::path content = std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content";
    const auto english = SettingStrings(content / "dab-tarvo.des");
    const std::string base = "scene.template.usergallery.";
    // Text node, setting and its rows.
    struct Place
    {
        const char16_t* text;
        const char* setting;
        std::vector<int32_t> rows;
    };
    const Place places[] = {
        {u"Tab0", "animationtab", {0}},        {u"Tab1", "smileytab", {0}},
        {u"Tab2", "outfittab", {0}},           {u"Tab3", "itemtab", {0}},
        {u"TitleText", "title", {0, 1, 2, 3}}, {u"DetailedInfoText", "animationtab", {2}},
        {u"DetailedInfoText", "smileytab", {2}}, {u"DetailedInfoText", "outfittab", {2}},
        {u"DetailedInfoText", "itemtab", {2}},
    };
    USI_File::LanguageIndex = [] { return g_Language; };
    std::vector<std::string> faults;
    for (g_Language = 0; g_Language < MOS_Locale::LANGUAGE_COUNT; ++g_Language)
    {
        const std::string code = Narrow(MOS_Locale::GetLanguageCode(g_Language));
        auto strings = english;
        if (g_Language > 0)
            for (const auto& [name, values] : SettingStrings(content / "gui" / code / ("dab-loca-" + code + ".des")))
                if (name.rfind(code + ".", 0) == 0) strings[name.substr(code.size() + 1)] = values;
        auto root = Own(Load("gui/usergallery.usi", 0));
        ASSERT_NE(root, nullptr);
        USI_Node* strip = root->FindNodeByName(u"Strip4");
        ASSERT_NE(strip, nullptr);
        for (const Place& place : places)
        {
            USI_Node* from = std::u16string_view(place.text).starts_with(u"Tab") ? strip : root.get();
            auto* text = USI_Node_Text::DynamicCast(from->FindNodeByName(MOS_StringTemp(place.text)));
            ASSERT_NE(text, nullptr) << Narrow(place.text);
            const auto found = strings.find(base + place.setting);
            ASSERT_NE(found, strings.end()) << place.setting;
            for (int32_t row : place.rows)
            {
                ASSERT_LT(size_t(row), found->second.size()) << place.setting;
                const std::string& shown = found->second[size_t(row)];
                const std::string where = code + " " + place.setting + " d" + std::to_string(row);
                if (g_Language > 0 && shown == english.at(base + place.setting)[size_t(row)] && !Kept(shown, code))
                    faults.push_back(where + " is the English \"" + shown + "\"");
                MOS_StringT<24, 1> wide;
                MOS_StringT_SetFromUTF8(wide, shown.data(), int32_t(shown.size()));
                text->Text = wide;
                text->CreateResources(1);
                if (float(text->GetTextWidth()) > text->TextAreaSize.x)
                    faults.push_back(where + " \"" + shown + "\" is " + std::to_string(text->GetTextWidth()) +
                                     " wide in " + Narrow(place.text) + " of " +
                                     std::to_string(int(text->TextAreaSize.x)));
            }
        }
        root.reset();
        USI_File::DeleteLoadedFiles();
        m_Device->GarbageCollect();
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// The tool and message windows stand on a back of their own like every framed window, so that
// their controls do not float over the room.
TEST_F(LayoutCheckTest, TheToolWindowsStandOnABack)
{
    MOS_PackFile::Depot* depot = AddDataBig();
    ASSERT_NE(depot, nullptr);
    LayoutCheck check(depot);
    for (const char* layout : {"gui/assetviewer.usi", "gui/faceeditor.usi", "gui/imageeditor.usi",
                               "gui/imageviewer.usi", "gui/iteminfo.usi", "gui/messagebox.usi",
                               "gui/roomlogin.usi", "gui/videocontrols.usi"})
    {
        SCOPED_TRACE(layout);
        auto root = Own(Load(layout, 0));
        ASSERT_NE(root, nullptr);
        check.Run(root.get());
        EXPECT_TRUE(check.OuterWindowHasBack());
        root.reset();
        USI_File::DeleteLoadedFiles();
        m_Device->GarbageCollect();
    }
}

// A tutorial tip names the mouse button that its action takes (only a right click opens another
// avatar's menu): where the English tip names the left or the right button or the wheel, each
// language's tip names the same one in its own words.
TEST(TextTableTest, EveryLanguagesTutorialTipNamesTheMouseButtonOfTheEnglishTip)
{
    const std::filesystem::path content =
        std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content";
    struct Button
    {
        const char* what;
        std::map<std::string, std::vector<const char*>> words; // any of them, by language
    };
    const Button buttons[] = {
        {"left", {{"en", {"left mouse button"}}, {"de", {"linke Maustaste"}}, {"fr", {"bouton gauche"}},
                  {"es", {"botón izquierdo"}}, {"pt", {"botão esquerdo"}}, {"tr", {"sol tuş"}}}},
        {"right", {{"en", {"right mouse button", "Right-click"}}, {"de", {"rechte Maustaste", "rechten Maustaste"}},
                   {"fr", {"bouton droit", "clic droit"}}, {"es", {"botón derecho", "clic derecho"}},
                   {"pt", {"botão direito"}}, {"tr", {"sağ tuş", "sağ tıkla"}}}},
        {"wheel", {{"en", {"mouse wheel"}}, {"de", {"Mausrad"}}, {"fr", {"molette"}}, {"es", {"rueda del ratón"}},
                   {"pt", {"roda do rato"}}, {"tr", {"fare tekerleğ"}}}},
    };
    const auto names = [](const std::string& text, const std::vector<const char*>& words)
    { return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string::npos; }); };
    const auto english = SettingStrings(content / "dab-tarvo.des");
    std::vector<std::string> faults;
    size_t tips = 0;
    for (int32_t language = 1; language < MOS_Locale::LANGUAGE_COUNT; ++language)
    {
        const std::string code = Narrow(MOS_Locale::GetLanguageCode(language));
        const auto own = SettingStrings(content / "gui" / code / ("dab-loca-" + code + ".des"));
        for (const auto& [path, values] : own)
        {
            // The language's table names each string as the English settings do, after its code.
            const std::string name = path.rfind(code + ".", 0) == 0 ? path.substr(code.size() + 1) : path;
            if (name.find("tutorial.") == std::string::npos || values.empty()) continue;
            const auto base = std::find_if(english.begin(), english.end(),
                                           [&](const auto& entry)
                                           {
                                               const std::string& key = entry.first;
                                               return key == name || (key.size() > name.size() &&
                                                                      key.compare(key.size() - name.size() - 1,
                                                                                  std::string::npos, "." + name) == 0);
                                           });
            if (base == english.end() || base->second.empty()) continue;
            for (const Button& button : buttons)
                if (names(base->second[0], button.words.at("en")))
                {
                    ++tips;
                    if (!names(values[0], button.words.at(code)))
                        faults.push_back(code + " " + name + " does not name the " + button.what + " button: \"" +
                                         values[0] + "\"");
                }
        }
    }
    EXPECT_GE(tips, 5u * 4u) << "the tips that name a button";
    EXPECT_EQ(faults, std::vector<std::string>{});
}
