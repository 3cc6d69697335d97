// The drag label with its observer on the program's own layout: the background sized around the
// text, the empty text, the drop icon, the picture from a file or from memory, and the label's
// drop sign shown by its switch.
#include "scene/scene_world.h"
#include "support/data_big_depot.h"
#include "ui/ui_text_support.h"

#include "base/mos_terminate.h"
#include "render/material/dob_screen.h"
#include "support/narrow.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/sgs_drag_label.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
class DragLabelTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        MOS_RecoveryPoint_Set();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
        StartRenderer();
        ASSERT_TRUE(ui_test::MountDataBig());
        // The program's own layout in place of the scene world's small one.
        std::ifstream in(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/draglabel.usi",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        m_Layouts->Write("gui/draglabel.usi", text.str());
        m_Scene = MakeScene(14);
        m_Label = static_cast<SGS_DragLabel*>(
            m_Scene->Scene_CreateMember(u"SGS_DragLabel", u"0", m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(m_Label, nullptr);
        m_Label->DragLabel_Start();
        ASSERT_NE(Observer().GetLabelWindow(), nullptr);
        // Shown, so that its text window can show.
        m_Label->Menu_Show(0, 0, 0.0f);
    }
    void TearDown() override
    {
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        test_data_big::DeleteDepots();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        MOS_RecoveryPoint_Clear();
        SceneWorld::TearDown();
    }

    AUI_DragLabelObserver& Observer() { return m_Label->DragLabel_GetObserver(); }
    template <class T> T* Part(const char16_t* name)
    {
        return T::DynamicCast(Observer().GetLabelWindow()->FindNodeByName(name));
    }
    int32_t Active(const char16_t* name) { return Part<USI_Node_Switch>(name)->ActiveChild; }
    MAT_Vector2 BackgroundSize() { return Part<USI_Node_ScalableBitmap>(u"Background")->Size; }

    // The width the label's text node lays the text out.
    int32_t Measure(const std::u16string& text)
    {
        Observer().SetText(MOS_StringT<24, 1>(text.c_str()));
        return Part<USI_Node_Text>(u"Text")->GetTextWidth();
    }
    // A text of one line that the label lays out the width wide, made of up to two letters and
    // runs of "a" and "i"; empty when there is none.
    std::u16string TextOfWidth(int32_t width)
    {
        const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz";
        std::vector<int32_t> single;
        for (char16_t c : letters) single.push_back(Measure(std::u16string(1, c)));
        const int32_t wa = Measure(u"a"), wi = Measure(u"i");
        for (size_t x = 0; x <= letters.size(); ++x)
            for (size_t y = x; y <= letters.size(); ++y)
                for (int a = 0; a < 8; ++a)
                    for (int i = 0; i < 14; ++i)
                    {
                        const int32_t guess = (x < letters.size() ? single[x] : 0) +
                                              (y < letters.size() ? single[y] : 0) + a * wa + i * wi;
                        if (guess != width) continue;
                        std::u16string text;
                        if (x < letters.size()) text += letters[x];
                        if (y < letters.size()) text += letters[y];
                        text += std::u16string(size_t(a), u'a') + std::u16string(size_t(i), u'i');
                        if (!text.empty() && Measure(text) == width) return text;
                    }
        return std::u16string();
    }

    SGS_Scene* m_Scene = nullptr;
    SGS_DragLabel* m_Label = nullptr;
};

TEST_F(DragLabelTest, TheBackgroundGrowsAroundTheText)
{
    EXPECT_EQ(BackgroundSize().x, 40.0f);
    EXPECT_EQ(BackgroundSize().y, 24.0f);
    const std::u16string odd = TextOfWidth(51);
    ASSERT_FALSE(odd.empty());
    Observer().SetText(MOS_StringT<24, 1>(odd.c_str()));
    auto* text = Part<USI_Node_Text>(u"Text");
    // 51 is laid out as 52; the frame adds it to its own 40, and one line stays within its 24.
    EXPECT_EQ(text->TextAreaSize.x, 52.0f);
    EXPECT_LE(text->GetTextHeight(), 24);
    EXPECT_EQ(BackgroundSize().x, 92.0f);
    EXPECT_EQ(BackgroundSize().y, 24.0f);
    const int32_t state = Part<USI_Node_Window>(u"TextWindow")->state;
    EXPECT_TRUE(state == USI_Node_Window::STATE_SHOWN || state == USI_Node_Window::STATE_SHOWING);

    // A longer text after a short one is measured whole; the frame's own size stays the least.
    const std::u16string wide(40, u'm');
    Observer().SetText(MOS_StringT<24, 1>(u"i"));
    Observer().SetText(MOS_StringT<24, 1>(wide.c_str()));
    const int32_t w = text->GetTextWidth();
    EXPECT_GT(w, 40 * 5);
    EXPECT_EQ(text->TextAreaSize.x, float(w + w % 2));
    EXPECT_EQ(BackgroundSize().x, float(40 + w + w % 2));

    // An empty text hides the text window and leaves the frame.
    const MAT_Vector2 before = BackgroundSize();
    Observer().SetText(MOS_StringT<24, 1>());
    const int32_t hidden = Part<USI_Node_Window>(u"TextWindow")->state;
    EXPECT_TRUE(hidden == USI_Node_Window::STATE_HIDING || hidden == USI_Node_Window::STATE_HIDDEN);
    EXPECT_EQ(BackgroundSize().x, before.x);
    EXPECT_EQ(BackgroundSize().y, before.y);
}

TEST_F(DragLabelTest, IconAndPictureSwitches)
{
    for (int32_t index : {2, 1, 0})
    {
        Observer().SetIcon(index);
        EXPECT_EQ(Active(u"IconSwitch"), index);
    }
    Observer().SetIcon(1);
    Observer().SetIcon(3);
    Observer().SetIcon(-1);
    EXPECT_EQ(Active(u"IconSwitch"), 1);

    auto* image = Part<USI_Node_Bitmap>(u"Image");
    const std::string layoutPicture = Narrow(image->FileName.FileName_GetFullName());
    // An empty name at index 2 changes nothing; index 0 only switches.
    Observer().SetImageFile(MOS_FileName(), 2);
    EXPECT_EQ(Active(u"BitmapSwitch"), 0);
    EXPECT_EQ(Narrow(image->FileName.FileName_GetFullName()), layoutPicture);
    Observer().SetImageFile(MOS_FileName(), 1);
    EXPECT_EQ(Active(u"BitmapSwitch"), 1);
    Observer().SetImageFile(MOS_FileName("gui\\default\\skin\\drop_allowed.tga"), 0);
    EXPECT_EQ(Active(u"BitmapSwitch"), 0);
    EXPECT_EQ(Narrow(image->FileName.FileName_GetFullName()), layoutPicture);
    Observer().SetImageFile(MOS_FileName("gui\\default\\skin\\drop_allowed.tga"), 2);
    EXPECT_EQ(Active(u"BitmapSwitch"), 2);
    EXPECT_NE(Narrow(image->FileName.FileName_GetFullName()), layoutPicture);

    // A picture from memory: none at index 2 changes nothing.
    Observer().SetImageFile(MOS_FileName(), 1);
    Observer().SetImageBitmap(nullptr, 2);
    EXPECT_EQ(Active(u"BitmapSwitch"), 1);
    PIG_Bitmap32 picture;
    picture.Reconstruct(48, 48);
    Observer().SetImageBitmap(&picture, 2);
    EXPECT_EQ(Active(u"BitmapSwitch"), 2);
    EXPECT_EQ(image->SourceBitmap, &picture);
    EXPECT_EQ(image->SourceSize, (PIG_Point{48, 48}));
    EXPECT_TRUE(image->FileName.FileName_GetFullName().StringMemory_IsEmpty());
    Observer().SetImageFile(MOS_FileName(), 0);
    image->SourceBitmap = nullptr;
}

TEST_F(DragLabelTest, TheLabelShowsWhetherADropIsAllowed)
{
    m_Label->DragLabel_SetDropIcon(1);
    EXPECT_EQ(Active(u"IconSwitch"), 1);
    m_Label->DragLabel_SetDropIcon(0);
    EXPECT_EQ(Active(u"IconSwitch"), 2);
    EXPECT_EQ(Observer().GetHandler(), &m_Label->Menu_GetHandler());
}

} // namespace
