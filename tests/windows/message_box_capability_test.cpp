// A message box of the web-address warning on the real application window and render device: the
// box shows the warning page with the address on its button and its first button active, draws
// over the empty scene, and a click on its second button through the application window's mouse
// messages hides it, answers after the hide and deletes it at the next tick. The room login window
// takes a password typed on the keyboard into its blind field, and Enter sends it.
#include "windows/scene_window_world.h"

#include "application/src/application_main/sgb_factory.h"
#include "data/dab_value.h"
#include "support/narrow.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "window/vis_viewport.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_room_login.h"

#include <cmath>

namespace
{
namespace desk = port::desktop;

// Records the box's answers and whether the box had been hidden when each came.
class BoxSelections : public RTTI_Node
{
public:
    void Watch(SGS_MessageBox* box)
    {
        m_Box = box;
        EVS_Connect(box->Selected, box, this, m_Handler, &BoxSelections::On);
    }
    void On(const EVS_RecordT<int32_t>& record)
    {
        m_Selected.push_back(record.Arg<0>());
        m_HiddenWhenAnswered.push_back(m_Box->Menu_IsHidden());
    }

    SGS_MessageBox* m_Box = nullptr;
    std::vector<int32_t> m_Selected;
    std::vector<bool> m_HiddenWhenAnswered;
    EVS_HandlerTemplate<BoxSelections> m_Handler;
};

int BoxPixelDistance(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class MessageBoxOnScreen : public SceneWindowTest
{
protected:
    // A screen that holds the whole box.
    int ScreenWidth() const override { return kBoxWidth; }
    int ScreenHeight() const override { return kBoxHeight; }
    void TearDown() override
    {
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        if (DAB_Node* node = m_Box.Get()) factory->Factory_DeleteNode(&node, 0, 1);
        SceneWindowTest::TearDown();
    }
    void Send(desk::SystemEvent::Kind kind, int x, int y, uint32_t key = 0)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y, key));
        Beats(1);
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
        {
            ASSERT_TRUE(PostWindowEvent(desk::SystemEvent::Text, 0, 0, 0, 0, std::string(1, *c)));
            Beats(1);
        }
    }
    // A window of the class in the root scene with the program's layout, not started.
    template <class T> T* MakeWindow(const char16_t* name, const char* usi)
    {
        auto* window = static_cast<T*>(m_Scene->Scene_CreateMember(T::GetStaticClass()->Class_GetName(), name,
                                                                   m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        m_Box.Reference_Assign(window);
        if (!window->template FindNode<DAB_String>(MOS_StringTemp(u"usi")))
        {
            auto* value = static_cast<DAB_String*>(
                m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_string", u"usi", 1));
            value->Value_SetCount(1);
            value->String_SetValue(MOS_StringTemp(SGS_Menu::Text(usi)), 0);
            window->Node_ChildAttach(value);
        }
        return window;
    }
    USI_Node* Find(const char16_t* name)
    {
        auto* box = static_cast<SGS_Menu*>(m_Box.Get());
        USI_Node_Window* root = box ? box->Menu_GetHandler().rootWindow.Get() : nullptr;
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }

    static constexpr int kBoxWidth = 640, kBoxHeight = 480;
    RTTI_Reference<SGS_Member> m_Box;
    BoxSelections m_Answers;
};
} // namespace

TEST_F(MessageBoxOnScreen, TheAddressWarningShowsTheAddressAndAClickOnTwoAnswersAfterTheHide)
{
    using E = desk::SystemEvent;
    const PIG_Bitmap32 empty = Capture();

    auto* box = MakeWindow<SGS_MessageBox>(u"openaddress", "gui/messagebox.usi");
    ASSERT_NE(box, nullptr);
    m_Answers.Watch(box);
    const SGS_MessageBox::Arguments arguments = {SGS_MessageBox::Text(u"https://example.test/x")};
    box->MessageBox_Start(PIG_Point{kBoxWidth / 2, kBoxHeight / 2}, 0, 28, &arguments);
    Beats(20);
    ASSERT_TRUE(box->Menu_IsShown());

    // The warning page with the address on the button; the first button answers Enter.
    USI_Node_Switch* page = USI_Node_Switch::DynamicCast(Find(u"MessageTypeSwitch"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ActiveChild, 1);
    USI_Node* link = Find(u"ExternalURLButton");
    ASSERT_NE(link, nullptr);
    USI_Node_Button* linkButton = USI_Node_Button::DynamicCast(link);
    ASSERT_NE(linkButton, nullptr);
    EXPECT_EQ(Narrow(linkButton->Text), "https://example.test/x");
    EXPECT_EQ(box->Menu_GetHandler().activeControl.Get(),
              box->MessageBox_GetObserver().MessageBoxObserver_GetButton(0));
    EXPECT_EQ(box->Member_IsDraggable(), 0);

    // The box draws where its second button lies.
    USI_Node_Button* two = box->MessageBox_GetObserver().MessageBoxObserver_GetButton(1);
    ASSERT_NE(two, nullptr);
    PIG_Rectangle rect;
    ASSERT_EQ(SGS_Menu::Menu_GetBitmapScreenRect(two, u"ClickArea", rect), 1);
    const PIG_Point at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < kBoxWidth && at.y < kBoxHeight) << at.x << "," << at.y;
    const PIG_Bitmap32 shown = Capture();
    EXPECT_GT(BoxPixelDistance(Rgb(shown, at.x, at.y), Rgb(empty, at.x, at.y)), 30);

    // A click on "Two" through the application window: hidden first, then the answer, then gone.
    Send(E::PointerMove, at.x, at.y);
    Beats(2);
    Send(E::ButtonDown, at.x, at.y);
    Send(E::ButtonUp, at.x, at.y);
    EXPECT_TRUE(m_Answers.m_Selected.empty());
    EXPECT_EQ(box->Member_GetShowHide()->ShowHide_GetActive().kind, 1);
    EXPECT_FALSE(box->Menu_IsHidden());
    for (int i = 0; i < 30 && m_Answers.m_Selected.empty(); ++i) Beats(1);
    EXPECT_EQ(m_Answers.m_Selected, std::vector<int32_t>{1});
    EXPECT_EQ(m_Answers.m_HiddenWhenAnswered, std::vector<bool>{true});
    Beats(1);
    m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_EQ(m_Box.Get(), nullptr);
    EXPECT_EQ(m_Answers.m_Selected, std::vector<int32_t>{1});
    Beats(2);
    const PIG_Bitmap32 closed = Capture();
    EXPECT_LE(BoxPixelDistance(Rgb(closed, at.x, at.y), Rgb(empty, at.x, at.y)), 6);
}

namespace
{
class LoginAnswer : public RTTI_Node
{
public:
    void Watch(SGS_RoomLogin* window)
    {
        EVS_Connect(window->RoomLoginCompleted, window, this, m_Handler, &LoginAnswer::On);
    }
    void On(const EVS_RecordT<SGS_RoomLogin::Text>& record) { m_Lines.push_back(Narrow(record.Arg<0>())); }

    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<LoginAnswer> m_Handler;
};
} // namespace

TEST_F(MessageBoxOnScreen, ThePasswordTypedOnTheKeyboardReachesTheBlindFieldAndEnterSendsIt)
{
    using E = desk::SystemEvent;
    auto* window = MakeWindow<SGS_RoomLogin>(u"chatscenelogin", "gui/roomlogin.usi");
    ASSERT_NE(window, nullptr);
    LoginAnswer answers;
    answers.Watch(window);
    window->RoomLogin_Start(1, PIG_Point{kBoxWidth / 2, kBoxHeight / 2}, 0, 0);
    m_Scene->Scene_GetViewport()->Viewport_Raise(1);
    Beats(20);
    ASSERT_TRUE(window->Menu_IsShown());
    auto* edit = USI_Node_Edit::DynamicCast(Find(u"PasswordEdit"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->BlindMode, 0);

    Type("pa ss");
    EXPECT_EQ(Narrow(edit->Text), "pa ss");
    EXPECT_TRUE(answers.m_Lines.empty());
    Send(E::KeyDown, 0, 0, 0x0D);
    Send(E::KeyUp, 0, 0, 0x0D);
    EXPECT_EQ(answers.m_Lines, std::vector<std::string>{"pa ss"});
    EXPECT_EQ(window->Member_GetShowHide()->ShowHide_GetActive().kind, 1);
}
