// The program's own layouts: every layout under content/gui loads from data.big in each of the six
// languages and passes its checks.
#include "base/mos_locale.h"
#include "files/mos_pack_file.h"
#include "support/test_paths.h"
#include "ui/layout_test_support.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_scroll_box.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
