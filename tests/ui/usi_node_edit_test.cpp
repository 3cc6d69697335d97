// Edit fields: the editing lifecycle with focus, Escape and activation, the display with its
// placeholder, bullets and selection marks, validation, typing and moving as one table, words and
// the pointer, the clipboard (the real one of the desktop layer, and one that refuses), the cursor
// and scrolling, the log of a password field and hostile pasted texts.
#include "ui/usi_node_edit.h"

#include "platform/os_windows.h"
#include "support/log_capture.h"
#include "ui/ui_text_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

using namespace ui_test;

namespace
{

// Answers the key state the test sets; the clipboard is the desktop layer's unless the test makes
// it refuse a text or hold none.
class TestPlatform : public OS_Windows
{
public:
    // The arguments are ignored: one field answers for every way of asking about the key.
    int OS_IsShiftDown(int, int) override { return shift; }
    int OS_IsControlDown(int, int) override { return control; }
    int OS_SetClipboardText(MOS_StringTemp text) override
    {
        // The qualified call reaches the desktop layer's version; an unqualified one would call
        // this override again without end.
        return refuse ? 0 : OS_Windows::OS_SetClipboardText(text);
    }
    int OS_GetClipboardText(MOS_StringT<24, 1>& out) override
    {
        // The order decides: noText wins over fake, and fake wins over the desktop's clipboard.
        if (noText) return 0;
        // The length is passed along, so a text with a zero character in the middle arrives whole.
        if (!fake.empty()) out = MOS_StringTemp(fake.data(), int32_t(fake.size()));
        return fake.empty() ? OS_Windows::OS_GetClipboardText(out) : 1;
    }
    std::u16string fake; // answered in place of the desktop's clipboard when not empty
    int shift = 0;
    int control = 0;
    int refuse = 0;
    int noText = 0;
};

// Reads the desktop's clipboard past the overrides of TestPlatform, so refuse, noText and fake
// cannot distort what a test sees.
std::u16string Clipboard()
{
    MOS_StringT<24, 1> text;
    OS_GetInstance()->OS_Windows::OS_GetClipboardText(text);
    return Std(text);
}

// Also goes past the overrides. The fatal check needs a function returning void, and on failure it
// leaves only this function, not the test that called it.
void SetClipboard(const std::u16string& text)
{
    ASSERT_EQ(
        OS_GetInstance()->OS_Windows::OS_SetClipboardText(MOS_StringTemp(text.data(), int32_t(text.size()))),
        1);
}

// Hands every firing of an event to a function.
template <class... A> class FunctionSink : public RTTI_Node
{
public:
    void On(const EVS_RecordT<A...>& record) { function(record); }
    std::function<void(const EVS_RecordT<A...>&)> function;
    EVS_HandlerTemplate<FunctionSink> handler;
};

// Shows one edit under the root and traces what it reports. Time and modifier keys come from the
// test's own clock and platform, so double clicks and shift presses do not depend on the machine.
class EditTest : public TextInputTest
{
protected:
    // Platform and clock are created before the base fixture sets up, so everything it builds
    // already runs on them. The clock stands still until a test moves it.
    void SetUp() override
    {
        m_Os = std::make_unique<TestPlatform>();
        m_Clock = std::make_unique<TestClock>();
        m_Clock->m_Now = 10000;
        TextInputTest::SetUp();
    }
    // The reverse order of SetUp(). The watchers go first, while the handler and nodes they are
    // connected to still exist, and clock and platform go last because the base fixture may use
    // them until its end.
    void TearDown() override
    {
        m_Watchers.clear();
        TextInputTest::TearDown();
        m_Clock.reset();
        m_Os.reset();
    }

    // An edit "edit" at the origin: a frame of the display's size, the display text, a placeholder
    // "Search" at half alpha and a cursor; shown in the root window and observed.
    USI_Node_Edit* Show(const std::u16string& text = u"", int32_t multiline = 0, float width = 300.0f,
                        float height = 40.0f)
    {
        auto* edit = new USI_Node_Edit();
        edit->SetName("edit");
        auto* frame = new TestBitmap();
        frame->SetName("frame");
        // The bitmap gets twice the width and height passed in: the default 300 by 40 gives 600 by
        // 80.
        frame->m_Size = {2.0f * width, 2.0f * height};
        edit->InsertChild(frame, -1);
        USI_Node_Text* display = NewText("display", u"", width, height);
        // The alphas of 1 here and 0.5 for the placeholder let a test tell from the colour which
        // of the two texts the display is showing.
        display->TextColor.a = 1.0f;
        edit->InsertChild(display, -1);
        USI_Node_Text* empty = NewText("empty", u"Search", width, height);
        empty->TextColor.a = 0.5f;
        // Scaled to nothing, so this node does not appear itself. Its text and colour are shown
        // through the display node.
        empty->m_Scale = {0.0f, 0.0f, 0.0f};
        edit->InsertChild(empty, -1);
        auto* cursor = new TestBitmap();
        cursor->SetName("cursor");
        // Without this the cursor could catch a press meant for the edit beneath it.
        cursor->PerformHitTest = 0;
        edit->InsertChild(cursor, -1);
        // The edit refers to its parts by name, so these strings must match the names given above.
        edit->TextDisplay = "display";
        edit->TextEmpty = "empty";
        edit->Cursor = "cursor";
        edit->Multiline = multiline;
        edit->Text = MOS_StringTemp(text.data(), int32_t(text.size()));
        Add(m_Root, edit);
        m_Root->CreateResources(1);
        // Attached after the resources exist, so creating them reports nothing to the observer.
        m_Root->observer = &m_Observer;
        m_Handler->ShowRootWindow(1);
        UpdateAt(1.0f);
        Watch(m_Handler->ShowEditContextMenu, m_Handler.get(),
              [](const EVS_RecordT<USI_Node_Edit*>& r) { Log("event menu " + Narrow(r.Arg<0>()->m_Name)); });
        Take();
        // The helpers below work on the edit shown last; a second Show() in one test redirects
        // them to the new one.
        m_Edit = edit;
        return edit;
    }
    USI_Node_Text* Display() { return m_Edit->DisplayText.Get(); }
    // The UI point over the left part of the character's cell.
    MAT_Vector2 At(int32_t index)
    {
        // The x lies 1 unit inside the cell, so the press falls on this character and not on the
        // border with the one before. The y goes down half a font height and back up half the text
        // area: for an area 40 high and a font height of 16 that is p.y + 8 - 20.
        USI_Node_Text* d = Display();
        const MAT_Vector2 p = d->GetCharacterPosition(index);
        return {p.x + 1.0f + float(d->HorizontalOffset) * 0.0f,
                p.y + float(d->GetFontHeight()) * 0.5f - d->TextAreaSize.y * 0.5f};
    }
    // With release false the button stays down, which is how a test starts a drag.
    void Press(int32_t index, bool release = true)
    {
        const MAT_Vector2 p = At(index);
        Send(Message(OS_InputMessage::MT_MOUSELBUTTONDOWN, p.x, p.y));
        if (release) Send(Message(OS_InputMessage::MT_MOUSELBUTTONUP, p.x, p.y));
    }
    // Sends one character message per UTF-16 unit. The text arrives only in a focused edit that is
    // editing.
    void Type(const std::u16string& text)
    {
        for (char16_t c : text) Send(Message(OS_InputMessage::MT_CHARACTER, 0, 0, c));
    }
    void Do(OS_InputMessage::MESSAGE_TYPE type) { Send(Message(type)); }
    std::u16string Text() { return Std(m_Edit->Text); }
    std::pair<int32_t, int32_t> Selection() { return {m_Edit->SelectionStart, m_Edit->SelectionEnd}; }
    // The type_identity_t keeps the function out of template deduction: A comes from the event
    // alone, and a plain lambda can then convert to the std::function.
    template <class... A>
    void Watch(EVS_EventT<A...>& event, RTTI_Node* sender,
               std::type_identity_t<std::function<void(const EVS_RecordT<A...>&)>> function)
    {
        auto sink = std::make_unique<FunctionSink<A...>>();
        sink->function = std::move(function);
        EVS_Connect(event, sender, sink.get(), sink->handler, &FunctionSink<A...>::On);
        // Moving the unique_ptr does not move the sink, so the pointer given to EVS_Connect stays
        // valid. The sink must be kept here, or it would die at the end of this call.
        m_Watchers.push_back(std::move(sink));
    }
    // Connects the edit's own events to the trace as "event <label> '<text>'".
    void ListenEdit()
    {
        const auto text = [](const char* label)
        {
            // Only the pointer to the label is captured, which is enough because the labels are
            // string literals.
            return [label](const EVS_RecordT<MOS_StringT<24, 1>>& r)
            { Log("event " + std::string(label) + " '" + Narrow(r.Arg<0>()) + "'"); };
        };
        Watch(m_Edit->TextChanged, m_Edit, text("changed"));
        Watch(m_Edit->EnterPressed, m_Edit, text("enter"));
        Watch(m_Edit->EditFinished, m_Edit, text("finished"));
        Listen(m_Edit->ShowContextMenu, m_Edit, "context", &EventSink::On0);
    }

    // Keeps the traces down to what the edit itself reports: input that reaches the root and the
    // activation of controls are answered with 1 and not logged, and everything else goes to
    // TraceObserver.
    class NotificationObserver : public TraceObserver
    {
    public:
        using TraceObserver::TraceObserver;
        int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
        int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override
        {
            const std::string name = Narrow(event.name);
            if (name == "ControlActivated" || name == "ControlDeactivated") return 1;
            return TraceObserver::ProcessNotificationEvent(event);
        }
    };

    std::vector<std::unique_ptr<RTTI_Node>> m_Watchers;
    std::unique_ptr<TestPlatform> m_Os;
    std::unique_ptr<TestClock> m_Clock;
    NotificationObserver m_Observer{"root"};
    USI_Node_Edit* m_Edit = nullptr;
};

TEST_F(EditTest, FocusBeginsEditingAndLosingItCommits)
{
    USI_Node_Edit* edit = Show(u"abc");
    ListenEdit();
    auto* other = AddControl(m_Root, "other", 1000.0f, 0.0f, 1);
    m_Handler->SetFocus(edit);
    EXPECT_EQ(edit->IsEditing, 1);
    EXPECT_EQ(edit->CursorIndex, 3);
    // Editing begins inside the change of focus, so its start is reported before the focus is.
    EXPECT_EQ(Take(), (Trace{"root EditStarting from edit", "root ControlFocused from edit"}));
    Type(u"d");
    EXPECT_EQ(Take(), (Trace{"root TextChanged from edit", "event changed 'abcd'"}));
    m_Handler->SetFocus(other);
    EXPECT_EQ(edit->IsEditing, 0);
    Trace trace = Take();
    // Guards the two indexed reads. Later entries, such as those of the other control taking the
    // focus, are not compared.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "root EditReleased from edit");
    EXPECT_EQ(trace[1], "event finished 'abcd'");
}

TEST_F(EditTest, EscapeRestoresTheTextAndEnterOrAPressBeginsAgain)
{
    USI_Node_Edit* edit = Show(u"one two");
    ListenEdit();
    m_Handler->SetFocus(edit);
    Type(u"xyz");
    Take();
    Key(27);
    EXPECT_EQ(Text(), u"one two");
    EXPECT_EQ(edit->IsEditing, 0);
    // The finished event fires on Escape too and carries the restored text, not the typed one.
    EXPECT_EQ(Take(), (Trace{"root EditCanceled from edit", "event finished 'one two'"}));
    // Escape ends the editing but leaves the focus, which is why Enter can begin again below.
    EXPECT_EQ(m_Handler->focusControl.Get(), edit);
    // Typing without editing changes nothing.
    Type(u"q");
    EXPECT_EQ(Text(), u"one two");
    Key(13);
    EXPECT_EQ(edit->IsEditing, 1);
    // Ends the editing once more, so that the press has to begin it and does not merely move the
    // cursor.
    Key(27);
    // A press begins again with the cursor at the pointer.
    Press(2);
    EXPECT_EQ(edit->IsEditing, 1);
    EXPECT_EQ(edit->CursorIndex, 2);
}

TEST_F(EditTest, EditingPlaysItsStatesOnTheAnimationsInside)
{
    USI_Node_Edit* edit = Show(u"abc");
    // Each pair is one transition the animation has, from the first state to the second. The pair
    // with the same name twice is a loop and shows up as "(Loop)" in the trace.
    auto* look = new TraceAnimation(
        "look",
        {{"Active", "Editing"}, {"Editing", "Active"}, {"Editing", "Normal"}, {"Editing", "Editing"}});
    edit->InsertChild(look, -1);
    Take();
    m_Handler->SetFocus(edit);
    EXPECT_EQ(Take(), (Trace{"root EditStarting from edit", "look Active->Editing",
                             "root ControlFocused from edit"}));
    // Activation while editing keeps "Editing"; losing the focus goes back to "Active" over it.
    m_Handler->ActivateControl(edit);
    Trace trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "look Editing (Loop)"), trace.end());
    m_Handler->SetFocus(nullptr);
    trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "look Editing->Active"), trace.end());
    m_Handler->SetFocus(edit);
    // Moving the pointer far away leaves no active control while the edit keeps the focus. The end
    // of editing must then lead to "Normal" and not to "Active".
    MoveTo(5000.0f, 5000.0f);
    Take();
    EXPECT_EQ(m_Handler->activeControl.Get(), nullptr);
    m_Handler->SetFocus(nullptr);
    trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "look Editing->Normal"), trace.end());
}

TEST_F(EditTest, TheArchiveAndClonesCarryTheSettingsButNotTheEditing)
{
    USI_Node_Edit* edit = Show(u"abc");
    edit->ClickArea = "frame";
    edit->EditOnActivate = 1;
    edit->ReadOnly = 1;
    edit->MaxChars = 12;
    edit->BlindMode = 1;
    edit->Multiline = 1;
    USI_Node_Edit read;
    RoundTrip(edit, read);
    // The same checks run on the node read from the archive and on a clone.
    for (USI_Node_Edit* copy : {&read, USI_Node_Edit::DynamicCast(edit->Clone())})
    {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Std(copy->ClickArea), u"frame");
        EXPECT_EQ(Std(copy->TextDisplay), u"display");
        EXPECT_EQ(Std(copy->TextEmpty), u"empty");
        EXPECT_EQ(Std(copy->Cursor), u"cursor");
        EXPECT_EQ(copy->EditOnActivate, 1);
        EXPECT_EQ(copy->ReadOnly, 1);
        EXPECT_EQ(copy->MaxChars, 12);
        EXPECT_EQ(copy->Multiline, 1);
        EXPECT_EQ(copy->BlindMode, 1);
        EXPECT_EQ(copy->IsEditing, 0);
        // Only the clone is checked for the text. It also belongs to the test and has to be
        // deleted, while the other copy lives on the stack.
        if (copy != &read)
        {
            EXPECT_EQ(Std(copy->Text), u"abc");
            delete copy;
        }
    }
}

TEST_F(EditTest, EditsNeverBeginReadOnlyDisabledOrWithoutAHandler)
{
    USI_Node_Edit* edit = Show(u"abc");
    edit->ReadOnly = 1;
    m_Handler->SetFocus(edit);
    EXPECT_EQ(edit->IsEditing, 0);
    // Each obstacle is removed before the next is set, so that being disabled is the only thing
    // left to prevent editing.
    edit->ReadOnly = 0;
    m_Handler->SetFocus(nullptr);
    edit->Disable();
    USI_InputEvent event;
    event.type = USI_InputEvent::CHARACTER;
    event.keyCode = u'x';
    // A disabled edit answers 0; the edit without a handler below answers 1 to the same event.
    EXPECT_EQ(edit->ProcessInputEvent(event), 0);
    EXPECT_EQ(edit->OnFocusChanged(1), 0);
    EXPECT_EQ(edit->IsEditing, 0);

    USI_Node_Edit loose;
    loose.BeginEditing();
    EXPECT_EQ(loose.IsEditing, 0);
    EXPECT_EQ(loose.ProcessInputEvent(event), 1);
}

TEST_F(EditTest, ActivationBeginsEditingOnlyWithEditOnActivateAndDeactivationKeepsIt)
{
    USI_Node_Edit* edit = Show(u"abc");
    edit->Activate();
    EXPECT_EQ(edit->IsEditing, 0);
    // Makes the edit inactive again, so the second Activate() starts from the same state and
    // differs only in EditOnActivate.
    edit->Deactivate(0);
    edit->EditOnActivate = 1;
    edit->Activate();
    EXPECT_EQ(edit->IsEditing, 1);
    edit->Deactivate(0);
    EXPECT_EQ(edit->IsEditing, 1);
}

TEST_F(EditTest, TabAndPageKeysMoveTheFocusAndEndEditing)
{
    USI_Node_Edit* edit = Show(u"abc");
    auto* other = AddControl(m_Root, "other", 1000.0f, 0.0f, 1);
    // Both directions lead to the same control, so the loop can expect one target for Tab (9),
    // Page Up (33) and Page Down (34).
    edit->NextControlDown = "other";
    edit->NextControlUp = "other";
    for (uint16_t key : {uint16_t(9), uint16_t(33), uint16_t(34)})
    {
        SCOPED_TRACE(key);
        m_Handler->SetFocus(edit);
        ASSERT_EQ(edit->IsEditing, 1);
        Take();
        Key(key);
        EXPECT_EQ(m_Handler->focusControl.Get(), other);
        EXPECT_EQ(edit->IsEditing, 0);
        const Trace trace = Take();
        EXPECT_NE(std::find(trace.begin(), trace.end(), "root EditReleased from edit"), trace.end());
    }
}

TEST_F(EditTest, PlaceholderBulletsAndSelectionMarksInTheDisplay)
{
    USI_Node_Edit* edit = Show();
    // With no text and no editing, the display node itself carries the placeholder's text and its
    // half alpha. Typing one character replaces both.
    EXPECT_EQ(Std(Display()->Text), u"Search");
    EXPECT_FLOAT_EQ(Display()->m_Color.a, 0.5f);
    m_Handler->SetFocus(edit);
    Type(u"a");
    EXPECT_EQ(Std(Display()->Text), u"a");
    EXPECT_FLOAT_EQ(Display()->m_Color.a, 1.0f);
    EXPECT_EQ(Display()->WrapText, 0);
    EXPECT_EQ(Display()->RenderURI, 0);

    edit->BlindMode = 1;
    edit->SetText(u"abc", 1);
    EXPECT_EQ(Text(), u"abc");
    // The bullets exist only in the output. The display's Text still holds the real characters, so
    // anything that shows or logs the text has to use the output text.
    EXPECT_EQ(Std(Display()->GetOutputText()), u"\u2022\u2022\u2022");
    EXPECT_EQ(Std(Display()->Text), u"abc");
    // Multiline overrides BlindMode: the field is still blind by its flag, yet the output now
    // reads "abc". The change shows after CreateResources().
    edit->Multiline = 1;
    edit->CreateResources(0);
    EXPECT_EQ(Std(Display()->GetOutputText()), u"abc");
    EXPECT_EQ(Display()->WrapText, 1);

    edit->SetSelection(1, 3);
    edit->CreateResources(0);
    // Inversion is switched at both ends of the selection, so characters 1 to 3 give one command
    // at 1 and another at 3.
    ASSERT_EQ(Display()->ExtraCommands.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Display()->ExtraCommands[size_t(i)]->m_Type, PIG_TextOutput::COMMAND_INVERT);
        EXPECT_EQ(Display()->ExtraCommands[size_t(i)]->m_Position, i == 0 ? 1 : 3);
    }
}

TEST_F(EditTest, BlindEditRefusesCopyAndCutButPastes)
{
    USI_Node_Edit* edit = Show();
    edit->BlindMode = 1;
    m_Handler->SetFocus(edit);
    // A known content, so that a copy or cut that got through would be seen as "abc" in the
    // clipboard.
    SetClipboard(u"before");
    Type(u"abc");
    Do(OS_InputMessage::MT_SELECTALL);
    Do(OS_InputMessage::MT_COPY);
    Do(OS_InputMessage::MT_CUT);
    EXPECT_EQ(Clipboard(), u"before");
    EXPECT_EQ(Text(), u"abc");
    Do(OS_InputMessage::MT_PASTE);
    // The paste replaces everything, which also shows that the refused cut left the selection in
    // place.
    EXPECT_EQ(Text(), u"before");
}

TEST_F(EditTest, ValidateReportsTheFirstFailingCheck)
{
    struct Row
    {
        const char* clickArea;
        const char* display;
        const char* empty;
        const char* cursor;
        std::u16string message;
    };
    // Every row breaks one name and keeps the others valid. An empty ClickArea or TextEmpty is
    // accepted, while TextDisplay and Cursor are required. The names with an underscore belong to
    // nodes that do exist, so the underscore alone is the reason for the failure. "cursor" is a
    // bitmap and so serves as a node of the wrong type for both texts.
    const Row rows[] = {
        {"nope", "display", "", "cursor", u"ClickArea object 'nope' not found"},
        {"_frame", "display", "", "cursor", u"ClickArea name must not begin with underscore ('_')."},
        {"", "", "", "cursor", u"TextDisplay object not specified"},
        {"", "nope", "", "cursor", u"TextDisplay object 'nope' not found"},
        {"", "cursor", "", "cursor", u"TextDisplay object must be a text or a group"},
        {"", "_group", "", "cursor", u"TextDisplay name must not begin with underscore ('_')."},
        {"", "display", "nope", "cursor", u"TextEmpty object 'nope' not found"},
        {"", "display", "cursor", "cursor", u"TextEmpty object must be a text or a group"},
        {"", "display", "_group", "cursor", u"TextEmpty name must not begin with underscore ('_')."},
        {"", "display", "", "", u"Cursor object not specified"},
        {"", "display", "", "nope", u"Cursor object 'nope' not found"},
        {"", "display", "", "_frame", u"Cursor name must not begin with underscore ('_')."},
    };
    auto* edit = Make<USI_Node_Edit>("Edit", "edit");
    auto owned = Own(edit);
    auto* group = Make<USI_Node_Group>("Group", "_group");
    group->InsertChild(NewText("inner", u""), -1);
    edit->InsertChild(group, -1);
    edit->InsertChild(NewText("display", u""), -1);
    auto* frame = new TestBitmap();
    frame->SetName("_frame");
    edit->InsertChild(frame, -1);
    auto* cursor = new TestBitmap();
    cursor->SetName("cursor");
    edit->InsertChild(cursor, -1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(MOS_StringTemp(row.message.data(), int32_t(row.message.size()))));
        edit->ClickArea = row.clickArea;
        edit->TextDisplay = row.display;
        edit->TextEmpty = row.empty;
        edit->Cursor = row.cursor;
        ExpectStop([&] { edit->Validate(1); }, u"Edit [edit] Consistency Failure", row.message);
    }
    // The two optional names may stay empty, and the edit then passes.
    edit->ClickArea = "";
    edit->TextDisplay = "display";
    edit->TextEmpty = "";
    edit->Cursor = "cursor";
    EXPECT_EQ(edit->Validate(1), 1);
}

TEST_F(EditTest, TypingDeletingAndMovingAsATable)
{
    using M = OS_InputMessage;
    struct Row
    {
        std::u16string text;
        // A selection of -1 to -1 means none. The cursor is given apart from it, so a row can
        // place it inside the selection.
        int32_t cursor, selStart, selEnd, maxChars;
        M::MESSAGE_TYPE type;
        uint16_t code;
        int ctrl, shift;
        std::u16string outText;
        // The end of a selection follows the cursor and may lie before its start: Shift and Left
        // from 4 gives 4 to 3.
        int32_t outCursor, outStart, outEnd;
        bool changed;
    };
    // The codes are Backspace 8, Delete 46, Left 37, Right 39, End 35 and Home 36. At the limit of
    // 5 a character typed at the end is dropped, but one typed at 2 is inserted and pushes the
    // last one out: "abcde" becomes "abxcd". Left and Right without Shift collapse a selection of
    // 2 to 5 to its near end, 2 or 5, wherever the cursor was. With Control the cursor stops at
    // ends and starts of words: 0, 3, 5, 8 in "one, two".
    const Row rows[] = {
        {u"abcde", 5, -1, -1, 5, M::MT_CHARACTER, u'x', 0, 0, u"abcde", 5, -1, -1, false},
        {u"abcde", 2, -1, -1, 5, M::MT_CHARACTER, u'x', 0, 0, u"abxcd", 3, -1, -1, true},
        {u"ab", 1, -1, -1, 256, M::MT_CHARACTER, 0x1F, 0, 0, u"ab", 1, -1, -1, false},
        {u"ab", 1, -1, -1, 256, M::MT_CHARACTER, 0x20, 0, 0, u"a b", 2, -1, -1, true},
        {u"ab", 0, -1, -1, 256, M::MT_KEYDOWN, 8, 0, 0, u"ab", 0, -1, -1, false},
        {u"ab", 2, -1, -1, 256, M::MT_KEYDOWN, 46, 0, 0, u"ab", 2, -1, -1, false},
        {u"ab", 0, -1, -1, 256, M::MT_KEYDOWN, 37, 0, 0, u"ab", 0, -1, -1, false},
        {u"abc", 2, -1, -1, 256, M::MT_KEYDOWN, 8, 0, 0, u"ac", 1, -1, -1, true},
        {u"abc", 1, -1, -1, 256, M::MT_KEYDOWN, 46, 0, 0, u"ac", 1, -1, -1, true},
        {u"abcdef", 3, 2, 5, 256, M::MT_KEYDOWN, 37, 0, 0, u"abcdef", 2, -1, -1, false},
        {u"abcdef", 3, 2, 5, 256, M::MT_KEYDOWN, 39, 0, 0, u"abcdef", 5, -1, -1, false},
        {u"abcdef", 4, -1, -1, 256, M::MT_KEYDOWN, 37, 0, 1, u"abcdef", 3, 4, 3, false},
        {u"abcdef", 4, -1, -1, 256, M::MT_KEYDOWN, 39, 0, 1, u"abcdef", 5, 4, 5, false},
        {u"abcdef", 3, 1, 3, 256, M::MT_KEYDOWN, 8, 0, 0, u"adef", 1, -1, -1, true},
        {u"abcdef", 3, 1, 3, 256, M::MT_KEYDOWN, 46, 0, 0, u"adef", 1, -1, -1, true},
        {u"abcdef", 3, 1, 3, 256, M::MT_CHARACTER, u'x', 0, 0, u"axdef", 2, -1, -1, true},
        // An empty selection, as a plain press leaves it, counts as none.
        {u"abcd", 2, 2, 2, 256, M::MT_KEYDOWN, 46, 0, 0, u"abd", 2, -1, -1, true},
        {u"abcd", 2, 2, 2, 256, M::MT_KEYDOWN, 37, 0, 0, u"abcd", 1, -1, -1, false},
        {u"abcd", 2, 2, 2, 256, M::MT_KEYDOWN, 39, 0, 0, u"abcd", 3, -1, -1, false},
        {u"one, two", 0, -1, -1, 256, M::MT_KEYDOWN, 39, 1, 0, u"one, two", 3, -1, -1, false},
        {u"one, two", 3, -1, -1, 256, M::MT_KEYDOWN, 39, 1, 0, u"one, two", 5, -1, -1, false},
        {u"one, two", 5, -1, -1, 256, M::MT_KEYDOWN, 39, 1, 0, u"one, two", 8, -1, -1, false},
        {u"one, two", 8, -1, -1, 256, M::MT_KEYDOWN, 37, 1, 0, u"one, two", 5, -1, -1, false},
        {u"one, two", 5, -1, -1, 256, M::MT_KEYDOWN, 37, 1, 0, u"one, two", 3, -1, -1, false},
        {u"one, two", 3, -1, -1, 256, M::MT_KEYDOWN, 37, 1, 0, u"one, two", 0, -1, -1, false},
        {u"abc", 2, -1, -1, 256, M::MT_KEYDOWN, 36, 0, 0, u"abc", 0, -1, -1, false},
        {u"abc", 1, -1, -1, 256, M::MT_KEYDOWN, 35, 0, 0, u"abc", 3, -1, -1, false},
        {u"abc", 1, -1, -1, 256, M::MT_KEYDOWN, 35, 0, 1, u"abc", 3, 1, 3, false},
        {u"abc", 1, -1, -1, 256, M::MT_KEYDOWN, 36, 1, 0, u"abc", 0, -1, -1, false},
        // A negative limit counts as 0.
        {u"", 0, -1, -1, -3, M::MT_CHARACTER, u'x', 0, 0, u"", 0, -1, -1, false},
    };
    USI_Node_Edit* edit = Show();
    m_Handler->SetFocus(edit);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(MOS_StringTemp(row.text.data(), int32_t(row.text.size()))) + " cursor " +
                     std::to_string(row.cursor) + " code " + std::to_string(row.code));
        // The limit has to be set before the text, because SetText() cuts to it.
        edit->MaxChars = row.maxChars;
        edit->SetText(MOS_StringTemp(row.text.data(), int32_t(row.text.size())), 0);
        edit->SetCursorPosition(row.cursor);
        // Written straight into the fields after the cursor is placed, so the row's selection is
        // what the key meets.
        edit->SelectionStart = row.selStart;
        edit->SelectionEnd = row.selEnd;
        Take();
        m_Os->control = row.ctrl;
        m_Os->shift = row.shift;
        Send(Message(row.type, 0, 0, row.code));
        // The modifiers are held only for this one message, so they cannot leak into the next row.
        m_Os->control = m_Os->shift = 0;
        EXPECT_EQ(Text(), row.outText);
        EXPECT_EQ(edit->CursorIndex, row.outCursor);
        EXPECT_EQ(Selection(), std::make_pair(row.outStart, row.outEnd));
        const Trace trace = Take();
        // Counted rather than searched for, since a change must be reported exactly once;
        // replacing a selection by a character is one change, not two.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "root TextChanged from edit"), row.changed ? 1 : 0);
    }
}

TEST_F(EditTest, SelectAllThenACharacterReplacesTheText)
{
    USI_Node_Edit* edit = Show(u"hello");
    m_Handler->SetFocus(edit);
    Do(OS_InputMessage::MT_SELECTALL);
    EXPECT_EQ(Selection(), std::make_pair(0, 5));
    Type(u"x");
    EXPECT_EQ(Text(), u"x");
    EXPECT_EQ(edit->CursorIndex, 1);
}

TEST_F(EditTest, SetTextKeepsTheFirstMaxCharsAndReportsNothing)
{
    USI_Node_Edit* edit = Show();
    ListenEdit();
    edit->MaxChars = 4;
    edit->SetText(u"abcdefgh", 1);
    EXPECT_EQ(Text(), u"abcd");
    EXPECT_EQ(edit->CursorIndex, 4);
    // A text set by code is not an edit by the user, so neither the observer nor the changed event
    // hears of it.
    EXPECT_EQ(Take(), Trace{});
}

TEST_F(EditTest, EnterReportsInOneLineAndBreaksTheLineInMultiline)
{
    USI_Node_Edit* edit = Show(u"ab");
    ListenEdit();
    m_Handler->SetFocus(edit);
    Take();
    Key(13);
    EXPECT_EQ(Take(), (Trace{"root EnterPressed from edit", "event enter 'ab'"}));
    // In a single line Enter only reports and the editing goes on. In multiline the same key
    // inserts a line break and reports a change instead.
    EXPECT_EQ(edit->IsEditing, 1);
    edit->Multiline = 1;
    Key(13);
    EXPECT_EQ(Text(), u"ab\n");
    EXPECT_EQ(Take(), (Trace{"root TextChanged from edit", "event changed 'ab\n'"}));
}

TEST_F(EditTest, MultilineHomeEndUpAndDownFollowTheLines)
{
    // Index 6 is the line break, so the second line runs from 7 to 13. Index 10 is column 3 of
    // that line, and Up leads to column 3 of the first line, index 3.
    USI_Node_Edit* edit = Show(u"abcdef\nabcdef", 1, 300.0f, 80.0f);
    m_Handler->SetFocus(edit);
    edit->SetCursorPosition(10);
    Key(36);
    EXPECT_EQ(edit->CursorIndex, 7);
    edit->SetCursorPosition(10);
    Key(38);
    EXPECT_EQ(edit->CursorIndex, 3);
    Key(40);
    EXPECT_EQ(edit->CursorIndex, 10);
    Key(35);
    EXPECT_EQ(edit->CursorIndex, 13);
    m_Os->control = 1;
    Key(36);
    // With Control, Home goes to the start of the whole text instead of the line.
    EXPECT_EQ(edit->CursorIndex, 0);
    m_Os->control = 0;
    // Shift with Down starts a selection.
    m_Os->shift = 1;
    Key(40);
    m_Os->shift = 0;
    EXPECT_EQ(edit->CursorIndex, 7);
    EXPECT_EQ(Selection(), std::make_pair(0, 7));
}

TEST_F(EditTest, DoubleClicksSelectWordsAndShiftClicksExtend)
{
    USI_Node_Edit* edit = Show(u"one two three");
    m_Handler->SetFocus(edit);
    Press(5);
    // The clock counts milliseconds: 200 after the first press makes the second one a double
    // click.
    m_Clock->m_Now += 200;
    Press(5);
    // The word takes the space after it along: "two " is 4 to 8.
    EXPECT_EQ(Selection(), std::make_pair(4, 8));
    EXPECT_EQ(edit->CursorIndex, 8);
    // A third press in time is a plain press.
    m_Clock->m_Now += 200;
    Press(5);
    EXPECT_EQ(Selection(), std::make_pair(5, 5));
    // A full second keeps the next press from pairing with the last one.
    m_Clock->m_Now += 1000;
    Press(4);
    m_Clock->m_Now += 200;
    Press(4);
    // A double click at 4, just where "two" starts, takes the word before that place: "one " is 0
    // to 4.
    EXPECT_EQ(Selection(), std::make_pair(0, 4));
    // 0.5 s apart but 6 units apart: two plain presses.
    m_Clock->m_Now += 1000;
    Press(1);
    m_Clock->m_Now += 500;
    const MAT_Vector2 p = At(1);
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONDOWN, p.x + 6.0f, p.y));
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONUP, p.x + 6.0f, p.y));
    // Equal ends mean that no word was selected; the exact index depends on the width of the
    // glyphs.
    EXPECT_EQ(edit->SelectionStart, edit->SelectionEnd);
    // Shift-click extends from the last plain press.
    m_Clock->m_Now += 1000;
    Press(2);
    m_Clock->m_Now += 1000;
    m_Os->shift = 1;
    Press(9);
    m_Os->shift = 0;
    // The press at 2 stays the anchor although a second has passed, so no time limit applies to
    // extending.
    EXPECT_EQ(Selection(), std::make_pair(2, 9));
}

TEST_F(EditTest, DragsSelectAndWordDragsExtendByWords)
{
    USI_Node_Edit* edit = Show(u"one two three");
    m_Handler->SetFocus(edit);
    // The button stays down, so the move that follows is a drag from index 1.
    Press(1, false);
    const MAT_Vector2 p = At(6);
    Send(Message(OS_InputMessage::MT_MOUSEMOVE, p.x, p.y, 0, 1));
    EXPECT_EQ(Selection(), std::make_pair(1, 6));
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONUP, p.x, p.y));
    EXPECT_EQ(edit->Dragging, 0);

    m_Clock->m_Now += 1000;
    Press(5);
    m_Clock->m_Now += 200;
    Press(5, false);
    const MAT_Vector2 q = At(10);
    Send(Message(OS_InputMessage::MT_MOUSEMOVE, q.x, q.y, 0, 1));
    // The double click took "two ", 4 to 8. Dragging to 10, inside "three", takes that word whole,
    // so the end jumps to 13 and not to 10.
    EXPECT_EQ(Selection(), std::make_pair(4, 13));
    EXPECT_EQ(edit->CursorIndex, 13);
}

TEST_F(EditTest, PressOutsideGoesOnAndRightClickAsksForTheContextMenu)
{
    USI_Node_Edit* edit = Show(u"abc");
    ListenEdit();
    m_Handler->SetFocus(edit);
    USI_InputEvent outside;
    outside.type = USI_InputEvent::LEFT_DOWN;
    outside.position = {5000.0f, 5000.0f};
    // Handed to the edit directly, so only its own decision counts: it answers 1 to a press
    // outside its area and goes on editing.
    EXPECT_EQ(edit->ProcessInputEvent(outside), 1);
    EXPECT_EQ(edit->IsEditing, 1);
    Take();
    const MAT_Vector2 p = At(1);
    Send(Message(OS_InputMessage::MT_MOUSERBUTTONDOWN, p.x, p.y));
    Send(Message(OS_InputMessage::MT_MOUSERBUTTONUP, p.x, p.y));
    // Press and release of the right button together ask once. The observer hears it first, then
    // the listeners of the handler, then those of the edit.
    EXPECT_EQ(Take(), (Trace{"root ShowContextMenu from edit", "event menu edit", "event context"}));
}

TEST_F(EditTest, PointerShapeFollowsThePointerOverTheActiveEdit)
{
    Show(u"abc");
    std::vector<int32_t> shapes;
    Watch(m_Handler->ChangeMouseCursor, m_Handler.get(),
          [&](const EVS_RecordT<int32_t>& r) { shapes.push_back(r.Arg<0>()); });
    MoveTo(1.0f, 0.0f);
    MoveTo(2.0f, 0.0f);
    ASSERT_FALSE(shapes.empty());
    // While the pointer is over the edit, shape 0 may be sent more than once, so the test checks
    // that nothing else was sent.
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), 0), int(shapes.size()));
    MoveTo(5000.0f, 0.0f);
    EXPECT_EQ(shapes.back(), 1);
    // The shape for leaving, 1, has to be sent exactly once.
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), 1), 1);
}

TEST_F(EditTest, CopyCutAndPasteThroughTheClipboard)
{
    USI_Node_Edit* edit = Show(u"one two three");
    m_Handler->SetFocus(edit);
    SetClipboard(u"keep");
    // An empty selection must not overwrite the clipboard with an empty text, nor may the cut
    // remove anything.
    edit->SetSelection(4, 4);
    Do(OS_InputMessage::MT_COPY);
    Do(OS_InputMessage::MT_CUT);
    EXPECT_EQ(Clipboard(), u"keep");
    EXPECT_EQ(Text(), u"one two three");

    edit->SetSelection(4, 8);
    Do(OS_InputMessage::MT_COPY);
    EXPECT_EQ(Clipboard(), u"two ");
    Do(OS_InputMessage::MT_CUT);
    EXPECT_EQ(Text(), u"one three");
    // The cursor stands where the cut text began. Pasting the four characters of "two " at 0 then
    // leaves it at 4 as well.
    EXPECT_EQ(edit->CursorIndex, 4);
    edit->SetCursorPosition(0);
    Do(OS_InputMessage::MT_PASTE);
    EXPECT_EQ(Text(), u"two one three");
    EXPECT_EQ(edit->CursorIndex, 4);

    // A clipboard without text leaves text and selection; a refused cut keeps the text.
    edit->SetSelection(0, 3);
    m_Os->noText = 1;
    Do(OS_InputMessage::MT_PASTE);
    EXPECT_EQ(Text(), u"two one three");
    EXPECT_EQ(Selection(), std::make_pair(0, 3));
    m_Os->noText = 0;
    // The cut may delete only after the clipboard has accepted the text; otherwise the selected
    // words would be lost.
    m_Os->refuse = 1;
    Do(OS_InputMessage::MT_CUT);
    EXPECT_EQ(Text(), u"two one three");
    EXPECT_EQ(Selection(), std::make_pair(0, 3));
}

TEST_F(EditTest, TheCursorSitsAtItsCharacterAndReportsItsScreenPosition)
{
    USI_Node_Edit* edit = Show(u"abcdef");
    std::vector<PIG_Point> points;
    Watch(m_Handler->ChangeCursorPos, m_Handler.get(),
          [&](const EVS_RecordT<USI_Node_Edit*, PIG_Point>& r) { points.push_back(r.Arg<1>()); });
    // Moved before the focus is set, so that every reported position already includes this offset.
    edit->m_Position = {100.0f, 50.0f, 0.0f};
    m_Handler->SetFocus(edit);
    edit->SetCursorPosition(3);
    const MAT_Vector2 p = Display()->GetCharacterPosition(3);
    // The cursor node is placed relative to the edit, while the handler's event adds the edit's
    // own position and drops the fraction.
    EXPECT_EQ(edit->CursorNode->m_Position.x, p.x);
    EXPECT_EQ(edit->CursorNode->m_Position.y, p.y);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back().x, int32_t(100.0f + p.x));
    EXPECT_EQ(points.back().y, int32_t(50.0f + p.y));
}

// The typed text's caret stands at the measured width of the text before it, counted from the
// display's left edge inside the field's padding, scrolled with the display.
TEST_F(EditTest, TheCaretStandsAtTheWidthOfTheTextBeforeItInsideThePadding)
{
    struct Case
    {
        const char* what;
        std::u16string typed;
        int32_t lefts; // Left presses after typing
        float width;
    };
    const Case cases[] = {
        {"empty", u"", 0, 300.0f},
        {"after abc", u"abc", 0, 300.0f},
        {"in the middle", u"abcdef", 3, 300.0f},
        {"after a wide glyph", u"Wi", 1, 300.0f},
        {"before a wide glyph", u"iiWM", 2, 300.0f},
        {"at the end of a scrolled long line", u"a long line that does not fit in the field", 0, 60.0f},
        {"inside a scrolled long line", u"a long line that does not fit in the field", 4, 60.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        USI_Node_Edit* edit = Show(u"", 0, c.width, 20.0f);
        // Set-up: the field at (100, 50) with its display 4 in from the left, as the chat field lays it out.
        edit->m_Position = {100.0f, 50.0f, 0.0f};
        Display()->m_Position = {4.0f, 0.0f, 0.0f};
        m_Handler->SetFocus(edit);
        Type(c.typed);
        for (int32_t i = 0; i < c.lefts; ++i) Key(37);
        // Each Left goes back by one: "abcdef" with three presses leaves the cursor at 3, and
        // "abc" is then the text to measure.
        const int32_t index = int32_t(c.typed.size()) - c.lefts;
        ASSERT_EQ(edit->CursorIndex, index);

        // A separate text, 2000 wide, measures the part before the cursor without being scrolled
        // or cut by the narrow field.
        USI_Node_Text* measure = NewText("measure", c.typed.substr(0, size_t(index)), 2000.0f, 40.0f);
        auto owner = Own(measure);
        measure->CreateResources(0);
        const float before = float(measure->GetTextWidth());
        if (index > 0) { ASSERT_GT(before, 0.0f); }
        const float offset = float(Display()->HorizontalOffset);
        // Only the narrow cases have to be scrolled. Without this check a field that never scrolls
        // could pass them unnoticed.
        if (c.width < 100.0f) { EXPECT_LT(offset, 0.0f); }
        EXPECT_GE(before + offset, 0.0f);
        EXPECT_LE(before + offset, c.width);
        MAT_CoordinateSystem caret;
        edit->CursorNode->GetWorldTransform(caret);
        // The sum of the field's 100, the display's 4, the measured width and the offset. A width
        // of 90 scrolled by -30 would put the caret at 164.
        EXPECT_EQ(caret.origin.x, 100.0f + 4.0f + before + offset);
        // Ends the editing before the next case shows another edit and gives it the focus.
        m_Handler->SetFocus(nullptr);
    }
}

TEST_F(EditTest, LongLinesScrollSidewaysAndLongTextsDown)
{
    USI_Node_Edit* edit = Show(u"", 0, 60.0f, 40.0f);
    m_Handler->SetFocus(edit);
    Type(u"a long line that does not fit");
    EXPECT_LT(Display()->HorizontalOffset, 0);
    EXPECT_GE(edit->CursorNode->m_Position.x, 0.0f);
    EXPECT_LE(edit->CursorNode->m_Position.x, 60.0f);
    Key(36);
    // Going back to the start has to undo the scroll completely.
    EXPECT_EQ(Display()->HorizontalOffset, 0);

    // Without the focus the edit leaves its editing, so setting the focus again begins anew with
    // the multiline setting in place.
    m_Handler->SetFocus(nullptr);
    USI_Node_Edit* multi = m_Edit;
    multi->Multiline = 1;
    m_Handler->SetFocus(multi);
    multi->SetText(u"1\n2\n3\n4\n5\n6\n7\n8", 1);
    EXPECT_GT(Display()->VerticalOffset, 0);
    const float y = multi->CursorNode->m_Position.y;
    EXPECT_GE(y, 0.0f);
    // The whole line of the cursor has to be visible, so its height is added to the upper edge
    // before comparing with the 40 of the display.
    EXPECT_LE(y + float(Display()->GetFontHeight()), 40.0f);
}

// A display 60 wide scrolls by 30 a pass until the cursor lies inside: to the end of a long line
// by the whole passes that bring its place to 60 or less, back by those that bring it to 0 or more,
// never past the start.
TEST_F(EditTest, SidewaysScrollsTakeWholeHalfWidthPassesToTheCursor)
{
    USI_Node_Edit* edit = Show(u"", 0, 60.0f, 40.0f);
    m_Handler->SetFocus(edit);
    const std::u16string text = u"abcdefghijklmnopqrstuvwxyz 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    edit->SetText(MOS_StringTemp(text.data(), int32_t(text.size())), 0);
    // The positions read next count as unscrolled, which holds only while the offset is 0.
    ASSERT_EQ(Display()->HorizontalOffset, 0);
    std::vector<int32_t> unscrolled;
    // Runs to text.size() inclusive, because the cursor can also stand behind the last character.
    for (size_t i = 0; i <= text.size(); ++i)
        unscrolled.push_back(int32_t(Display()->GetCharacterPosition(int32_t(i)).x));
    ASSERT_GT(unscrolled.back(), 300);
    // Rounds up to whole passes of 30: a distance of 1 or 30 takes one pass, 31 takes two.
    const auto passes = [](int32_t distance) { return (distance + 29) / 30; };

    // Each move scrolls: the end, back into the middle, on to its right, near the start, the end
    // again and the start.
    const int32_t end = int32_t(text.size());
    int32_t offset = 0;
    for (const int32_t index : {end, 40, 50, 3, end, 0})
    {
        SCOPED_TRACE(index);
        const int32_t at = unscrolled[size_t(index)];
        const int32_t before = offset;
        // Place 400 with offset 0 lies 340 too far right, which takes 12 passes: the offset
        // becomes -360 and the cursor stands at 40.
        if (at + offset > 60) offset -= 30 * passes(at + offset - 60);
        // Going on to place 250 gives 250 - 360 = -110, which takes 4 passes back: the offset
        // becomes -240 and the cursor stands at 10. The minimum with 0 keeps the text from being
        // pushed to the right of its start.
        if (at + offset < 0) offset = std::min(0, offset + 30 * passes(-(at + offset)));
        // Every index in the list has to cause a scroll, or the step would prove nothing. A font
        // with very different widths would fail here first.
        ASSERT_NE(offset, before);
        edit->SetCursorPosition(index);
        EXPECT_EQ(Display()->HorizontalOffset, offset);
        EXPECT_EQ(edit->CursorNode->m_Position.x, float(at + offset));
        EXPECT_EQ(Display()->GetCharacterPosition(index).x, float(at + offset));
    }
}

TEST_F(EditTest, ADisplayOnePixelWideEndsEveryCursorUpdate)
{
    // In whole pixels half of 1 is 0, and a loop scrolling by such a step would never bring the
    // cursor inside. A failure here would show as a test that does not end.
    USI_Node_Edit* edit = Show(u"", 0, 1.0f, 40.0f);
    m_Handler->SetFocus(edit);
    Type(u"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
    EXPECT_EQ(Text().size(), 40u);
    Key(36);
    EXPECT_EQ(edit->CursorIndex, 0);
}

TEST_F(EditTest, ABlindEditNeverLogsItsPassword)
{
    SwitchTable switches;
    // Class_ReadLogSwitch() reads the table, so the entry has to be in it before the call.
    switches.m_Values["-USI_Node"] = "i,w,e";
    USI_Node::GetStaticClass()->Class_ReadLogSwitch();
    LogCapture log;
    USI_Node::Debug_Level = 2;
    USI_Node_Edit* edit = Show();
    edit->BlindMode = 1;
    edit->SetText(u"hunter2", 1);
    // Releasing and creating the resources again runs the code that logs the nodes' texts at this
    // debug level.
    m_Root->ReleaseResources();
    m_Root->CreateResources(1);
    edit->CreateResources(0);
    m_Root->ReleaseResources();
    // The level is static and would otherwise go on logging in the tests that follow.
    USI_Node::Debug_Level = 0;
    EXPECT_FALSE(log.Has("hunter2"));
    // Seven bullets for the seven characters prove that the text was logged at all. Without this
    // the check above would also pass on an empty log.
    EXPECT_TRUE(log.Has("\u2022\u2022\u2022\u2022\u2022\u2022\u2022"));
}

TEST_F(EditTest, HostilePastesAreCutToTheLimitInOneChange)
{
    USI_Node_Edit* edit = Show();
    ListenEdit();
    m_Handler->SetFocus(edit);
    Take();
    // A text of 1048576 characters, answered by the platform without touching the real clipboard.
    // It is cut to the default limit of 256.
    m_Os->fake = std::u16string(1u << 20, u'z');
    Do(OS_InputMessage::MT_PASTE);
    EXPECT_EQ(Text().size(), 256u);
    EXPECT_EQ(edit->CursorIndex, 256);
    const Trace trace = Take();
    // The paste counts as one change, not as one for each character.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "root TextChanged from edit"), 1);

    edit->SetText(u"", 1);
    // A control character, two unpaired surrogates, a zero and a tab. The braces keep the zero as
    // a character, so the text is 8 long.
    m_Os->fake = std::u16string{u'a', 0x0001, 0xD800, u'b', 0x0000, 0xDC00, u'\t', u'c'};
    Do(OS_InputMessage::MT_PASTE);
    // Pasting keeps every unit as it is, unlike typing, which drops control characters such as
    // 0x1F.
    EXPECT_EQ(Text(), m_Os->fake);
    EXPECT_EQ(edit->CursorIndex, 8);
    Do(OS_InputMessage::MT_SELECTALL);
    // Backspace has to remove the odd characters like any others, including the part behind the
    // zero.
    Key(8);
    EXPECT_EQ(Text(), u"");
}

} // namespace
