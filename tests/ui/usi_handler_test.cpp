// The input handler: messages translated into UI events, delivery to the node under the pointer,
// the focus and active controls and windows, activation that follows the pointer, keyboard
// navigation, the stack of input windows and notifications climbing to the windows' observers.
#include "ui/usi_handler.h"

#include "ui/ui_input_support.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{
using M = OS_InputMessage;

class HandlerTest : public InputTest
{
protected:
    // The root shown with exclusive input and observed by "root"; two controls A and B.
    void ShowRoot()
    {
        m_Root->observer = &m_RootObserver;
        m_A = AddControl(m_Root, "A", 10, 10);
        m_B = AddControl(m_Root, "B", 30, 10);
        m_Handler->ShowRootWindow(1);
        UpdateAt(0.0f);
        ASSERT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
        Take();
    }

    TraceObserver m_RootObserver{"root"};
    TraceControl* m_A = nullptr;
    TraceControl* m_B = nullptr;
};

// ---- translation ----

TEST_F(HandlerTest, MessagesTranslateByTheTable)
{
    struct Case
    {
        M::MESSAGE_TYPE message;
        uint16_t code;
        int32_t type; // -1: not translated
        int32_t modifier = 0;
        int32_t shiftAfter = 0;
    };
    const Case cases[] = {
        {M::MT_KEYUP, 65, 0},
        {M::MT_KEYDOWN, 65, 1},
        {M::MT_CHARACTER, 0x00E9, 3},
        {M::MT_MOUSEMOVE, 0, 4},
        {M::MT_MOUSELBUTTONUP, 0, 5},
        {M::MT_MOUSELBUTTONDOWN, 0, 6},
        {M::MT_MOUSERBUTTONUP, 0, 7},
        {M::MT_MOUSERBUTTONDOWN, 0, 8},
        {M::MT_MOUSEMBUTTONUP, 0, 9},
        {M::MT_MOUSEMBUTTONDOWN, 0, 10},
        {M::MT_MOUSEENTER, 0, 11},
        {M::MT_MOUSELEAVE, 0, 12},
        {M::MT_MOUSEWHEEL, 0, 13},
        {M::MT_SELECTALL, 0, 34},
        {M::MT_CUT, 0, 35},
        {M::MT_COPY, 0, 36},
        {M::MT_PASTE, 0, 37},
        {M::MT_MOUSELBUTTONDBLCLK, 0, -1},
        {M::MT_UNDO, 0, -1},
        {M::MT_KEYDOWN, 8, 23},
        {M::MT_KEYDOWN, 9, 27},
        {M::MT_KEYDOWN, 13, 18},
        {M::MT_KEYUP, 13, 19},
        {M::MT_KEYDOWN, 27, 20},
        {M::MT_KEYDOWN, 33, 26},
        {M::MT_KEYDOWN, 34, 27},
        {M::MT_KEYDOWN, 35, 25},
        {M::MT_KEYDOWN, 36, 24},
        {M::MT_KEYDOWN, 37, 16},
        {M::MT_KEYDOWN, 38, 14},
        {M::MT_KEYDOWN, 39, 17},
        {M::MT_KEYDOWN, 40, 15},
        {M::MT_KEYDOWN, 46, 22},
        // Shift pressed: Tab goes back until Shift is released.
        {M::MT_KEYDOWN, 16, 1, 41, 1},
        {M::MT_KEYDOWN, 9, 26, 0, 1},
        {M::MT_KEYUP, 16, 0, 41, 0},
        {M::MT_KEYDOWN, 9, 27},
        {M::MT_KEYDOWN, 160, 1, 41, 1},
        {M::MT_KEYUP, 160, 0, 41, 0},
        {M::MT_KEYDOWN, 161, 1, 41, 1},
        {M::MT_KEYUP, 161, 0, 41, 0},
        {M::MT_KEYDOWN, 17, 1, 28},
        {M::MT_KEYDOWN, 162, 1, 28},
        {M::MT_KEYUP, 163, 0, 28},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.message)) + " key " + std::to_string(c.code));
        M message = Message(c.message, 12.75f, 7.5f, c.code);
        message.m_KeyFlag = 0x5A;
        USI_InputEvent event;
        const int32_t translated = m_Handler->TranslateInputMessage(message, event);
        EXPECT_EQ(translated, c.type < 0 ? 0 : 1);
        if (!translated) continue;
        EXPECT_EQ(event.type, c.type);
        EXPECT_EQ(event.modifierKey, c.modifier);
        EXPECT_EQ(m_Handler->shiftDown, c.shiftAfter);
        EXPECT_EQ(event.keyCode, c.code);
        EXPECT_EQ(event.keyByte, 0x5A);
        // Truncated to whole pixels; the renderer without a screen maps them unchanged.
        EXPECT_EQ(event.position.x, 12.0f);
        EXPECT_EQ(event.position.y, 7.0f);
    }
    USI_InputEvent event;
    M wheel = Message(M::MT_MOUSEWHEEL);
    wheel.m_WheelDelta = -120;
    m_Handler->TranslateInputMessage(wheel, event);
    EXPECT_EQ(event.wheelDelta, -120.0f);
    m_Handler->TranslateInputMessage(Message(M::MT_MOUSEMOVE, 0, 0, 0, 3), event);
    EXPECT_EQ(event.buttons, 3u);
}

TEST_F(HandlerTest, PositionsGoThroughTheRenderersScreenToUi)
{
    USI_Renderer* renderer = m_Device->Device_GetRenderer();
    renderer->m_ScreenSize = {200, 100};
    renderer->m_TargetSize = {400, 100};
    renderer->m_Offset = {10.0f, 0.0f};
    USI_InputEvent event;
    m_Handler->TranslateInputMessage(Message(M::MT_MOUSEMOVE, 50.9f, 20.2f), event);
    // x: 400 * 50 / 200 - 10; y unchanged at scale 1.
    EXPECT_EQ(event.position.x, 90.0f);
    EXPECT_EQ(event.position.y, 20.0f);
}

TEST_F(HandlerTest, EveryPressIsFollowedByAMoveWithItsButtonAndNothingComesBeforeARoot)
{
    ShowRoot();
    MoveTo(10, 10);
    Take();
    const std::pair<M::MESSAGE_TYPE, std::string> presses[] = {
        {M::MT_MOUSELBUTTONDOWN, "6"}, {M::MT_MOUSERBUTTONDOWN, "8"}, {M::MT_MOUSEMBUTTONDOWN, "10"}};
    uint32_t button = 1;
    for (const auto& [type, code] : presses)
    {
        Send(Message(type, 10, 10));
        const Trace trace = Take();
        ASSERT_GE(trace.size(), 2u);
        EXPECT_EQ(trace.front(), "A.bmp:" + code);
        EXPECT_NE(std::find(trace.begin(), trace.end(), "A.bmp:4/" + std::to_string(button)), trace.end());
        EXPECT_EQ(m_Handler->pointerPosition.x, 10.0f);
        button *= 2;
    }
    // Without a root window nothing is translated or delivered.
    USI_Handler bare;
    const M press = Message(M::MT_MOUSELBUTTONDOWN, 10, 10);
    bare.ProcessInputMessage(&press);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(bare.pointerPosition.x, 0.0f);
}

// ---- delivery ----

TEST_F(HandlerTest, EventsReachNodeActiveControlAndWindowsInOrderUntilOneConsumes)
{
    ShowRoot();
    MoveTo(10, 10);
    EXPECT_EQ((Take()),
              (Trace{"A activate", "root ControlActivated from A", "A.bmp:4", "A:4", "root:4", "root:4"}));
    Send(Message(M::MT_MOUSEWHEEL, 10, 10));
    EXPECT_EQ((Take()), (Trace{"A.bmp:13", "A:13", "root:13", "root:13"}));
    // The first receiver answering 0 ends the delivery.
    static_cast<TraceBitmap*>(m_A->GetChild(0))->m_Answer = 0;
    Send(Message(M::MT_MOUSEWHEEL, 10, 10));
    EXPECT_EQ((Take()), (Trace{"A.bmp:13"}));
    static_cast<TraceBitmap*>(m_A->GetChild(0))->m_Answer = 1;
    m_A->m_Answer = 0;
    Send(Message(M::MT_MOUSEWHEEL, 10, 10));
    EXPECT_EQ((Take()), (Trace{"A.bmp:13", "A:13"}));
    m_A->m_Answer = 1;
    m_RootObserver.m_InputAnswer = 0;
    Send(Message(M::MT_MOUSEWHEEL, 10, 10));
    EXPECT_EQ((Take()), (Trace{"A.bmp:13", "A:13", "root:13"}));
    // Page Up, Page Down and Tab only navigate.
    for (uint16_t key : {33, 34, 9}) Key(key);
    EXPECT_TRUE(Take().empty());
}

TEST_F(HandlerTest, TheFocusControlIsAReceiverWhenItIsNotTheNode)
{
    ShowRoot();
    TraceControl* edit = AddControl(m_Root, "E", 50, 10, 1);
    MoveTo(50, 10);
    Send(Message(M::MT_MOUSELBUTTONDOWN, 50, 10));
    ASSERT_EQ(m_Handler->focusControl.Get(), edit);
    Take();
    // Under the pointer the edit hears the event as the focus control and as the active control.
    Send(Message(M::MT_MOUSEWHEEL, 50, 10));
    EXPECT_EQ((Take()), (Trace{"E.bmp:13", "E:13", "E:13", "root:13", "root:13"}));
    MoveTo(10, 10);
    Take();
    Send(Message(M::MT_MOUSEWHEEL, 10, 10));
    EXPECT_EQ((Take()), (Trace{"A.bmp:13", "E:13", "A:13", "root:13", "root:13"}));
}

TEST_F(HandlerTest, MovingBetweenControlsDeactivatesFirstAndTheOldNodeHearsTheLeave)
{
    ShowRoot();
    MoveTo(10, 10);
    Take();
    MoveTo(30, 10);
    EXPECT_EQ((Take()),
              (Trace{"A deactivate 0", "root ControlDeactivated from A", "B activate",
                     "root ControlActivated from B", "A.bmp:12", "B.bmp:4", "B:4", "root:4", "root:4"}));
    EXPECT_EQ(m_Handler->activeControl.Get(), m_B);
    // A disabled control under the pointer deactivates the active one and gets nothing.
    m_A->Disable();
    Take();
    MoveTo(10, 10);
    EXPECT_EQ((Take()), (Trace{"B deactivate 0", "root ControlDeactivated from B"}));
    EXPECT_EQ(m_Handler->pointerNode.Get(), m_B->GetChild(0));
    EXPECT_EQ(m_Handler->activeControl.Get(), nullptr);
    EXPECT_EQ(m_A->IsActive(), 0);
}

// ---- focus and navigation ----

TEST_F(HandlerTest, APressOnAPlainControlKeepsTheFocus)
{
    ShowRoot();
    TraceControl* edit = AddControl(m_Root, "E", 50, 10, 1);
    MoveTo(50, 10);
    Send(Message(M::MT_MOUSELBUTTONDOWN, 50, 10));
    const Trace focused = Take();
    EXPECT_NE(std::find(focused.begin(), focused.end(), "root ControlFocused from E"), focused.end());
    MoveTo(10, 10);
    Send(Message(M::MT_MOUSELBUTTONDOWN, 10, 10));
    EXPECT_EQ(m_Handler->focusControl.Get(), edit);
    for (const std::string& line : Take())
    {
        EXPECT_EQ(line.find("Focused"), std::string::npos) << line;
        EXPECT_EQ(line.find("focus"), std::string::npos) << line;
    }
}

TEST_F(HandlerTest, TabFollowsTheListsOfItsDirectionAndFallsBack)
{
    ShowRoot();
    TraceControl* origin = AddControl(m_Root, "O", 50, 10, 1);
    TraceControl* targets[4];
    const char* names[] = {"U", "L", "D", "R"};
    for (int i = 0; i < 4; ++i) targets[i] = AddControl(m_Root, names[i], 70 + 20.0f * i, 10, 1);
    struct Case
    {
        bool shift;
        bool emptyFirst; // the direction's first list is empty
        TraceControl* expected;
    };
    const Case cases[] = {{true, false, targets[0]},
                          {true, true, targets[1]},
                          {false, false, targets[2]},
                          {false, true, targets[3]}};
    for (const Case& c : cases)
    {
        origin->NextControlUp = c.shift && c.emptyFirst ? "" : "U";
        origin->NextControlLeft = "L";
        origin->NextControlDown = !c.shift && c.emptyFirst ? "" : "D";
        origin->NextControlRight = "R";
        m_Handler->SetFocus(origin);
        if (c.shift) Key(16);
        Key(9);
        if (c.shift) Key(16, false);
        EXPECT_EQ(m_Handler->focusControl.Get(), c.expected) << Narrow(c.expected->m_Name);
        EXPECT_EQ(m_Handler->activeControl.Get(), c.expected);
        EXPECT_EQ(c.expected->IsActive(), 1);
    }
}

TEST_F(HandlerTest, NavigationSkipsWhatItCannotUse)
{
    ShowRoot();
    // The input window W is nested in the root; H lies in a hidden window inside W, Out outside W.
    auto* w = Make<USI_Node_Window>("Window", "W");
    w->InitiallyVisible = 0;
    Add(m_Root, w);
    auto* hidden = Make<USI_Node_Window>("Window", "Hidden");
    hidden->InitiallyVisible = 0;
    Add(w, hidden);
    AddControl(hidden, "H", 0, 0, 1);
    AddControl(m_Root, "Out", 0, 40, 1);
    TraceControl* origin = AddControl(w, "O", 0, 0, 1);
    TraceControl* disabled = AddControl(w, "Dis", 0, 20, 1);
    TraceControl* target = AddControl(w, "T", 0, 30, 1);
    disabled->Disable();
    w->Show(1);
    ASSERT_EQ(m_Handler->inputWindow.Get(), w);
    origin->NextControlDown = "Out,H,Dis,,Missing,T";
    m_Handler->SetFocus(origin);
    Key(34);
    EXPECT_EQ(m_Handler->focusControl.Get(), target);
}

TEST_F(HandlerTest, WithoutAFocusOriginTabDoesNothingAndUnfocusingKeepsTheOrigin)
{
    ShowRoot();
    TraceControl* origin = AddControl(m_Root, "O", 50, 10, 1);
    TraceControl* next = AddControl(m_Root, "N", 70, 10, 1);
    origin->NextControlDown = "N";
    Key(9);
    Key(34);
    EXPECT_EQ(m_Handler->focusControl.Get(), nullptr);
    EXPECT_EQ(m_Handler->activeControl.Get(), nullptr);
    EXPECT_TRUE(Take().empty());

    m_Handler->SetFocus(origin);
    Take();
    m_Handler->SetFocus(nullptr);
    EXPECT_EQ((Take()), (Trace{"O focus 0", "root ControlUnfocused from O"}));
    EXPECT_EQ(m_Handler->lastFocusControl.Get(), origin);
    Key(9);
    EXPECT_EQ(m_Handler->focusControl.Get(), next);
}

TEST_F(HandlerTest, NavigationMovesTheFocusOnlyWhileSwitchedOnAndANewRootSwitchesItOn)
{
    ShowRoot();
    TraceControl* origin = AddControl(m_Root, "O", 50, 10, 1);
    TraceControl* next = AddControl(m_Root, "N", 70, 10, 1);
    origin->NextControlDown = "N";
    next->NextControlDown = "O";
    m_Handler->SetFocus(origin);
    m_Handler->SetKeyboardNavigation(0);
    for (const uint16_t key : {9, 34})
    {
        Key(key);
        EXPECT_EQ(m_Handler->focusControl.Get(), origin) << key;
    }
    m_Handler->SetKeyboardNavigation(1);
    Key(9);
    EXPECT_EQ(m_Handler->focusControl.Get(), next);
    m_Handler->SetKeyboardNavigation(0);
    m_Handler->SetRootWindow(m_Root);
    EXPECT_EQ(m_Handler->keyboardNavigation, 1);
}

// ---- input windows ----

TEST_F(HandlerTest, ExclusiveWindowsStackAsInputWindows)
{
    ShowRoot();
    auto* w1 = Make<USI_Node_Window>("Window", "W1");
    auto* w2 = Make<USI_Node_Window>("Window", "W2");
    for (auto* w : {w1, w2})
    {
        w->InitiallyVisible = 0;
        Add(m_Root, w);
    }
    w1->Show(1);
    EXPECT_EQ(m_Handler->inputWindow.Get(), w1);
    w2->Show(1);
    EXPECT_EQ(m_Handler->inputWindow.Get(), w2);
    EXPECT_EQ(m_Handler->activeWindow.Get(), w2);
    w2->Hide();
    EXPECT_EQ(m_Handler->inputWindow.Get(), w1);
    EXPECT_EQ(m_Handler->activeWindow.Get(), w1);

    UpdateAt(1.0f);
    ASSERT_EQ(w2->state, USI_Node_Window::STATE_HIDDEN);
    w2->Show(1);
    ASSERT_EQ(m_Handler->inputWindowStack.size(), 2u); // the root, then W1
    w1->Hide();
    EXPECT_EQ(m_Handler->inputWindow.Get(), w2);
    ASSERT_EQ(m_Handler->inputWindowStack.size(), 1u);
    EXPECT_EQ(m_Handler->inputWindowStack[0]->Get(), m_Root);
}

TEST_F(HandlerTest, SettingTheRootResetsEverythingWithoutCallingTheControls)
{
    ShowRoot();
    MoveTo(10, 10);
    m_Handler->SetFocus(AddControl(m_Root, "E", 50, 10, 1));
    Take();
    m_Handler->SetRootWindow(m_Root);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m_Handler->activeControl.Get(), nullptr);
    EXPECT_EQ(m_Handler->focusControl.Get(), nullptr);
    EXPECT_EQ(m_Handler->lastFocusControl.Get(), nullptr);
    EXPECT_EQ(m_Handler->inputWindow.Get(), nullptr);
    EXPECT_EQ(m_Handler->pointerNode.Get(), nullptr);
    EXPECT_EQ(m_Handler->pointerPosition.x, 0.0f);
    EXPECT_EQ(m_Root->GetHandler(), m_Handler.get());
}

// ---- notifications ----

TEST_F(HandlerTest, NotificationsClimbThroughTheObserversInnerFirst)
{
    ShowRoot();
    auto* inner = Make<USI_Node_Window>("Window", "Inner");
    Add(m_Root, inner);
    TraceObserver innerObserver("inner");
    inner->observer = &innerObserver;
    auto* source = new TestBitmap();
    source->SetName("S");
    Add(inner, source);
    Listen(m_Handler->WindowShown, m_Handler.get(), "WindowShown", &EventSink::OnNode);
    Listen(m_Handler->LinkEvent, m_Handler.get(), "Link", &EventSink::OnLink);

    m_Handler->SendNotificationEvent(u"ButtonPressed", source);
    EXPECT_EQ((Take()), (Trace{"inner ButtonPressed from S", "root ButtonPressed from S"}));
    innerObserver.m_NotificationAnswer = 0;
    m_Handler->SendNotificationEvent(u"WindowShown", inner);
    EXPECT_EQ((Take()), (Trace{"inner WindowShown from Inner", "event WindowShown Inner"}));
    m_Handler->SendNotificationEvent(u"LinkLeft", source);
    EXPECT_EQ((Take()), (Trace{"inner LinkLeft from S", "event Link 1 ''"}));
    m_Handler->SendNotificationEvent(u"LinkClicked", source);
    EXPECT_EQ((Take()), (Trace{"inner LinkClicked from S"}));
    m_Handler->SendNotificationEvent(u"ButtonPressed", nullptr);
    EXPECT_TRUE(Take().empty());
}

TEST_F(HandlerTest, AnObserverWithoutAHandlerStops)
{
    TraceObserver observer("o");
    ExpectStop([&] { observer.GetHandler(); }, u"USI_Observer::GetHandler()", u"no handler set");
    MOS_CheckFlag = 0;
    EXPECT_EQ(observer.GetHandler(), nullptr);
    MOS_CheckFlag = 1;
    observer.SetHandler(m_Handler.get());
    EXPECT_EQ(observer.GetHandler(), m_Handler.get());
}

} // namespace
