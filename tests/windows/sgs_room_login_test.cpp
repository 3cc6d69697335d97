// The room login window on the program's layout: the password and payment pages for prices and
// balances, the answers of its buttons and the password field, one answer per window, a cancel
// when it is hidden without an answer, and a layout without its dialog.
#include "windows/box_world.h"

#include "platform/os_input_message.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/usi_node_edit.h"
#include "windows/sgs_room_login.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// Records the window's answers in order.
class LoginAnswers : public RTTI_Node
{
public:
    // Start calls this for each window, so the three handlers and the one list serve all windows
    // of a test. A test that checks several windows in turn clears m_Lines between them.
    void Watch(SGS_RoomLogin* window)
    {
        EVS_Connect(window->RoomLoginCompleted, window, this, m_Handlers[0], &LoginAnswers::OnCompleted);
        EVS_Connect(window->RoomLoginPay, window, this, m_Handlers[1], &LoginAnswers::OnPay);
        EVS_Connect(window->RoomLoginCanceled, window, this, m_Handlers[2], &LoginAnswers::OnCanceled);
    }
    void OnCompleted(const EVS_RecordT<SGS_RoomLogin::Text>& r)
    {
        // The quotes keep an empty password visible: it is recorded as completed ''.
        m_Lines.push_back("completed '" + Narrow(r.Arg<0>()) + "'");
    }
    void OnPay(const EVS_RecordT<int32_t>& r) { m_Lines.push_back("pay " + std::to_string(r.Arg<0>())); }
    void OnCanceled(const EVS_RecordT<>&) { m_Lines.push_back("canceled"); }

    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<LoginAnswers> m_Handlers[3];
};

// Each test gets a presence controller with one user under it. The tests put the balances into
// m_User before they start a window, and read the answers from m_Answers.
class RoomLoginWindow : public BoxWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only returns from that function, so the macro is
        // needed to stop this one as well.
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        m_Presence = static_cast<SGP_PresenceController*>(
            m_Factory.Node_Create(u"sgp_presencecontroller", u"presencecontroller", 0));
        // Creating the node must also make it the controller that GetInstance returns. One left
        // over from an earlier test would show up here.
        ASSERT_EQ(SGP_PresenceController::GetInstance(), m_Presence);
        m_User = static_cast<SGD_User*>(m_Factory.Node_Create(u"sgd_user", u"user", 0));
        m_Presence->Node_ChildAttach(m_User);
    }
    void TearDown() override
    {
        DeleteNode(m_Presence);
        BoxWorld::TearDown();
    }
    // Makes the window from the layout, listens to it and starts it with the two prices. Returns
    // null when the window could not be made, so callers check the result before using it.
    SGS_RoomLogin* Start(int32_t titleFlag, int32_t qx, int32_t qz, const char* usi = "gui/roomlogin.usi")
    {
        SGS_RoomLogin* window = Make<SGS_RoomLogin>(u"chatscenelogin", usi);
        if (!window) return nullptr;
        // Connected before the start, so that an answer raised while starting would be recorded
        // too.
        m_Answers.Watch(window);
        window->RoomLogin_Start(titleFlag, PIG_Point{0, 0}, qx, qz);
        return window;
    }
    static USI_Node_Edit* Edit(SGS_RoomLogin* window)
    {
        return USI_Node_Edit::DynamicCast(Find(window, u"PasswordEdit"));
    }
    static USI_Node_Button* Button(SGS_RoomLogin* window, const char16_t* name)
    {
        return USI_Node_Button::DynamicCast(Find(window, name));
    }
    // Runs until the window has gone; 1 when it went.
    int32_t Gone(SGS_RoomLogin* window)
    {
        // The reference has to become null by itself when the window dies, as the raw pointer
        // cannot tell. After a result of 1 the caller's window pointer must not be used again.
        RTTI_Reference<SGS_Member> alive(window);
        // Half a second is longer than the longest hide used here, 0.2 seconds. The collection at
        // the end comes after the steps, so that a window which has finished hiding is really
        // deleted.
        Step(0.5f);
        Step(0.1f);
        m_Factory.Factory_GarbageCollect();
        return alive.Get() ? 0 : 1;
    }

    SGP_PresenceController* m_Presence = nullptr;
    SGD_User* m_User = nullptr;
    LoginAnswers m_Answers;
};
} // namespace

// With both prices zero the password page shows, otherwise the payment page. A pay button is
// enabled when its price is above zero and the balance covers it: 100 of 100 is enough, 99 of 100
// is not, and prices of 0 or -5 cannot be paid whatever the balance.
TEST_F(RoomLoginWindow, PricesAndBalancesChooseThePageAndThePayButtons)
{
    const struct
    {
        const char* name;
        int32_t qx, qz, balanceQX, balanceQZ, titleFlag;
        int32_t page, title;
        // On the password page both pay buttons are expected to be enabled although there is
        // nothing to pay. The price rule counts on the payment page only.
        bool qxEnabled, qzEnabled, editEnabled, editing;
        const char* qxText;
    } cases[] = {
        {"a password for a room not yet entered", 0, 0, 0, 0, 1, 0, 1, true, true, true, true, nullptr},
        {"a password", 0, 0, 0, 0, 0, 0, 0, true, true, true, true, nullptr},
        {"the first currency affordable", 100, 0, 100, 0, 1, 1, 0, true, false, false, false, "Pay 100 QX"},
        {"the first currency short by one", 100, 40, 99, 40, 0, 1, 0, false, true, false, false,
         "Pay 100 QX"},
        {"a negative price", -5, INT_MAX, INT_MAX, INT_MAX, 0, 1, 0, false, true, false, false, "Pay -5 QX"},
        {"the largest prices", INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX, 0, 1, 0, false, true, false, false,
         "Pay 2147483647 QX"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The balances are set before Start, and no step runs between the start and the checks, so
        // page, title and buttons must be settled when RoomLogin_Start returns.
        m_User->m_CreditsQX = c.balanceQX;
        m_User->m_CreditsQZ = c.balanceQZ;
        SGS_RoomLogin* window = Start(c.titleFlag, c.qx, c.qz);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->RoomLogin_GetDialog(), nullptr);
        EXPECT_EQ(KindOf(window), 0);
        EXPECT_FLOAT_EQ(DurationOf(window), 0.2f);
        EXPECT_EQ(ActiveChild(window, u"PasswordOrAdmissionSwitch"), c.page);
        // The title flag counts on the password page only: the affordable case passes 1 and still
        // expects title 0.
        EXPECT_EQ(ActiveChild(window, u"TitleSwitch"), c.title);
        EXPECT_EQ(Button(window, u"PayQXButton")->IsEnabled() != 0, c.qxEnabled);
        EXPECT_EQ(Button(window, u"PayQZButton")->IsEnabled() != 0, c.qzEnabled);
        EXPECT_EQ(Edit(window)->IsEnabled() != 0, c.editEnabled);
        // The password field is in typing mode from the start, without a click. The typing test
        // below relies on this.
        EXPECT_EQ(Edit(window)->IsEditing != 0, c.editing);
        if (c.qxText)
        {
            EXPECT_EQ(Narrow(Button(window, u"PayQXButton")->Text), c.qxText);
        }
        EXPECT_EQ(window->Member_IsFocusable(), 1);
        EXPECT_EQ(window->Menu_ClosesWhenHidden(), 1);
        // Each case hides its window and waits until it is gone, because the next one is made
        // under the same name.
        window->Menu_Hide(0.0f, 0.0f);
        EXPECT_EQ(Gone(window), 1);
    }
}

TEST_F(RoomLoginWindow, APayTextWithThePriceTwiceShowsItTwice)
{
    // The program's layout with its first pay text naming the price twice.
    const std::filesystem::path content =
        std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content";
    std::ifstream usi(content / "gui" / "roomlogin.usi", std::ios::binary);
    std::ifstream loc(content / "gui" / "en" / "roomlogin.loc", std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    std::string texts((std::istreambuf_iterator<char>(loc)), std::istreambuf_iterator<char>());
    const std::string pay = "ID008_text = \"Pay %1 QX\"";
    // Without this check a changed text file would hand npos to replace, which throws instead of
    // giving a clear failure. A file that cannot be opened reads as empty and stops here too.
    ASSERT_NE(texts.find(pay), std::string::npos);
    texts.replace(texts.find(pay), pay.size(), "ID008_text = \"%1 QX: pay %1\"");
    // The layout and its texts are written under the same base name, one in gui and one in gui/en,
    // as the originals are laid out.
    m_Layouts->Write("gui/paytwice.usi",
                     std::string((std::istreambuf_iterator<char>(usi)), std::istreambuf_iterator<char>()));
    m_Layouts->Write("gui/en/paytwice.loc", texts);
    m_User->m_CreditsQX = 100;
    SGS_RoomLogin* window = Start(0, 100, 0, "gui/paytwice.usi");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Narrow(Button(window, u"PayQXButton")->Text), "100 QX: pay 100");
}

TEST_F(RoomLoginWindow, EachButtonAnswersOnceAndTheWindowCloses)
{
    const struct
    {
        const char16_t* button;
        const char* answer;
    } cases[] = {{u"OkButton", "completed 'SECRETPW'"},
                 {u"CancelButton", "canceled"},
                 {u"CancelButton2", "canceled"},
                 {u"PayQXButton", "pay 1"},
                 {u"PayQZButton", "pay 0"}};
    // Both balances lie well above the price of 10, so that both pay buttons are enabled.
    m_User->m_CreditsQX = 500;
    m_User->m_CreditsQZ = 500;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.button));
        m_Answers.m_Lines.clear();
        // The names of the two pay buttons begin with P. Only they get prices, which brings up the
        // payment page; the others need the password page.
        const bool pay = c.button[0] == u'P';
        SGS_RoomLogin* window = Start(0, pay ? 10 : 0, pay ? 10 : 0);
        ASSERT_NE(window, nullptr);
        Step(0.5f);
        // The field is filled in every case, so the cancel and pay answers also show that they do
        // not turn into a completed one.
        Edit(window)->SetText(MOS_StringTemp(u"SECRETPW"), 1);
        USI_NotificationEvent released;
        released.name = u"ButtonReleased";
        released.source = Find(window, c.button);
        // Called directly rather than through the handler, to see that the window reports the
        // notification as handled.
        EXPECT_EQ(window->ProcessNotificationEvent(released), 1);
        // The answer is there as soon as the call returns, while the window only begins to hide.
        EXPECT_EQ(m_Answers.m_Lines, std::vector<std::string>{c.answer});
        EXPECT_EQ(KindOf(window), 1);
        // A second press raises nothing; nor does the hide.
        Release(window, Find(window, u"CancelButton"));
        EXPECT_EQ(Gone(window), 1);
        // Checked again once the window is gone: hiding after an answer must not add a cancel.
        EXPECT_EQ(m_Answers.m_Lines, std::vector<std::string>{c.answer});
    }
}

TEST_F(RoomLoginWindow, ThePasswordFieldAnswersEnterAndACancelledTypingCancelsAfterTheHide)
{
    SGS_RoomLogin* window = Start(1, 0, 0);
    ASSERT_NE(window, nullptr);
    Step(0.5f);
    // Notifications of other names or nodes leave it open.
    Release(window, Find(window, u"PasswordLabel"));
    // Right names from the wrong node, then a wrong name from the right node: both must match
    // before the window answers.
    window->Menu_GetHandler().SendNotificationEvent(u"EnterPressed", Find(window, u"OkButton"));
    window->Menu_GetHandler().SendNotificationEvent(u"EditCanceled", Find(window, u"OkButton"));
    window->Menu_GetHandler().SendNotificationEvent(u"ButtonPressed", Find(window, u"OkButton"));
    Step(0.5f);
    EXPECT_TRUE(window->Menu_IsShown());
    EXPECT_TRUE(m_Answers.m_Lines.empty());
    // Enter with an empty field sends the empty password.
    window->Menu_GetHandler().SendNotificationEvent(u"EnterPressed", Edit(window));
    EXPECT_EQ(m_Answers.m_Lines, std::vector<std::string>{"completed ''"});
    EXPECT_EQ(Gone(window), 1);

    m_Answers.m_Lines.clear();
    window = Start(0, 0, 0);
    ASSERT_NE(window, nullptr);
    Step(0.5f);
    window->Menu_GetHandler().SendNotificationEvent(u"EditCanceled", Edit(window));
    // Unlike the cancel button, which answers at once, a cancelled typing only starts the hide.
    // The list is still empty here, and the cancel arrives by the time the window has gone.
    EXPECT_EQ(KindOf(window), 1);
    EXPECT_TRUE(m_Answers.m_Lines.empty());
    EXPECT_EQ(Gone(window), 1);
    EXPECT_EQ(m_Answers.m_Lines, std::vector<std::string>{"canceled"});

    // Hidden by its scene or owner without an answer: a cancel as well.
    m_Answers.m_Lines.clear();
    window = Start(0, 0, 0);
    Step(0.5f);
    window->Menu_Hide(0.2f, 0.0f);
    EXPECT_EQ(Gone(window), 1);
    EXPECT_EQ(m_Answers.m_Lines, std::vector<std::string>{"canceled"});
}

TEST_F(RoomLoginWindow, ThePasswordIsTypedIntoTheBlindFieldAndEnterSendsIt)
{
    SGS_RoomLogin* window = Start(1, 0, 0);
    ASSERT_NE(window, nullptr);
    Step(0.5f);
    // A blind field still keeps the plain characters in Text, as the check after the typing shows.
    ASSERT_NE(Edit(window)->BlindMode, 0);
    USI_Handler& handler = window->Menu_GetHandler();
    for (char16_t c : std::u16string(u"pa ss"))
    {
        // One character message per letter, the space included. The field was never clicked and
        // takes them because it is already being edited.
        OS_InputMessage typed(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_CHARACTER);
        typed.m_Code = c;
        handler.ProcessInputMessage(&typed);
    }
    EXPECT_EQ(Narrow(Edit(window)->Text), "pa ss");
    EXPECT_TRUE(m_Answers.m_Lines.empty());
    OS_InputMessage enter(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_KEYDOWN);
    // Enter comes as a key press with code 13, not as a character, so it sends the password
    // without becoming part of it.
    enter.m_Code = 13;
    handler.ProcessInputMessage(&enter);
    EXPECT_EQ(m_Answers.m_Lines, std::vector<std::string>{"completed 'pa ss'"});
    EXPECT_EQ(Gone(window), 1);
}

TEST_F(RoomLoginWindow, ALayoutWithoutTheDialogStaysHiddenAndNeverAnswers)
{
    SGS_RoomLogin* window = Start(1, 0, 0, "gui/messagebox.usi");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->RoomLogin_GetDialog(), nullptr);
    Step(0.5f);
    EXPECT_FALSE(window->Menu_IsShown());
    USI_NotificationEvent released;
    released.name = u"ButtonReleased";
    released.source = Find(window, u"One");
    // The notification still counts as handled, but raises no answer.
    EXPECT_EQ(window->ProcessNotificationEvent(released), 1);
    // Hiding a window with a dialog and no answer raises a cancel. Without the dialog even that
    // must stay silent.
    window->Menu_Hide(0.0f, 0.0f);
    Step(0.5f);
    EXPECT_TRUE(m_Answers.m_Lines.empty());
}
