// The kit button from data.big in a shown window on the render device, driven through the input
// handler: the pointer over it, a press and a release play its states (probed in the drawn
// frame), ask for the click sound, fire its click with its action and report the release to the
// window's observer; a tooltip node in event mode shows its tooltip while the pointer rests on it;
// an action node shows a second window on its press; and a text with a link reports the click.
#include "ui/drawing/ui_drawing_support.h"
#include "ui/ui_text_support.h"
#include "ui/usi_file.h"
#include "ui/usi_node_action.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_tooltip.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

class Sinks : public RTTI_Node
{
public:
    void OnClick(const EVS_RecordT<MOS_StringT<24, 1>>& r) { Log("clicked " + Narrow(r.Arg<0>())); }
    void OnShow(const EVS_RecordT<MOS_StringT<24, 1>, PIG_Point>& r)
    {
        Log("tooltip '" + Narrow(r.Arg<0>()) + "'");
    }
    void OnHide(const EVS_RecordT<>&) { Log("tooltip hidden"); }
    void OnLink(const EVS_RecordT<int32_t, MOS_StringT<24, 1>>& r)
    {
        Log("link " + std::to_string(r.Arg<0>()) + " '" + Narrow(r.Arg<1>()) + "'");
    }
    EVS_HandlerTemplate<Sinks> click, show, hide, link;
};

class NotificationObserver : public TraceObserver
{
public:
    using TraceObserver::TraceObserver;
    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
};

class ButtonCapability : public UiHandlerDrawing
{
protected:
    void SetUp() override
    {
        UiHandlerDrawing::SetUp();
        CurrentTrace() = &m_Trace;
    }
    void TearDown() override
    {
        CurrentTrace() = nullptr;
        UiHandlerDrawing::TearDown();
    }
    Trace Take()
    {
        Trace out;
        out.swap(m_Trace);
        return out;
    }
    static bool Has(const Trace& trace, const std::string& line)
    {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }

    Trace m_Trace;
};

TEST_F(ButtonCapability, TheKitButtonPlaysItsStatesClicksAndShowsItsTooltip)
{
    m_Root = Window("root");
    m_Root->SetHiddenState();
    auto* tip = new USI_Node_ToolTip();
    tip->SetName("tip");
    tip->ToolTip_SetEventMode(1);
    m_Root->InsertChild(tip, -1);
    auto* action = new USI_Node_Action();
    action->SetName("act");
    action->EventType = 3; // "ButtonPressed"
    action->ActionTarget = "second";
    tip->InsertChild(action, -1);
    USI_Node* loaded = USI_File().Load(MOS_FileName("gui/kit/button.usi"), 1, 0);
    auto* button = USI_Node_Button::DynamicCast(loaded);
    ASSERT_NE(button, nullptr);
    button->m_Position = {100.0f, 60.0f, 0.0f};
    action->InsertChild(button, -1);
    auto* second = Window("second");
    second->SetHiddenState();
    second->InitiallyVisible = 0;
    m_Root->InsertChild(second, -1);
    USI_Node_Text* link = NewText("link", u"see www.tarvo.example", 160.0f, 20.0f);
    link->m_Position = {20.0f, 125.0f, 0.0f};
    m_Root->InsertChild(link, -1);
    link->CreateResources(1);
    ASSERT_EQ(Std(USI_Node_Text::DynamicCast(button->FindNodeByName(u"caption"))->Text), Std(button->Text));
    ASSERT_FALSE(button->ToolTipText.StringMemory_IsEmpty());

    NotificationObserver observer("root");
    m_Root->observer = &observer;
    Sinks sinks;
    SoundRequests sounds;
    EVS_Connect(button->ButtonClicked, button, &sinks, sinks.click, &Sinks::OnClick);
    EVS_Connect(tip->ShowToolTip, tip, &sinks, sinks.show, &Sinks::OnShow);
    EVS_Connect(tip->HideToolTip, tip, &sinks, sinks.hide, &Sinks::OnHide);
    EVS_Connect(m_Handler.LinkEvent, &m_Handler, &sinks, sinks.link, &Sinks::OnLink);
    m_Handler.SetRootWindow(m_Root);
    m_Handler.ShowRootWindow(1);
    RunTo(0.6f);
    ASSERT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
    // A pixel of the frame's lower edge, below the caption.
    const int px = 100, py = 76;
    const Rgb normal = ScreenRgb(px, py);
    ASSERT_NE(normal, kGrey);

    // The pointer rests on the button: "Active" (the full frame colour) and its tooltip.
    Take();
    Send(OS_InputMessage::MT_MOUSEMOVE, float(px), float(py));
    EXPECT_EQ(m_Handler.activeControl.Get(), button);
    RunTo(0.9f);
    const Rgb active = ScreenRgb(px, py);
    Trace trace = Take();
    EXPECT_TRUE(Has(trace, "tooltip '" + Narrow(button->ToolTipText) + "'"));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(normal[size_t(c)], active[size_t(c)] * 0.8, 3.0) << c;

    // Pressed: half the frame colour, the click sound, the second window shown by the action.
    Send(OS_InputMessage::MT_MOUSELBUTTONDOWN, float(px), float(py));
    RunTo(1.2f);
    const Rgb pressed = ScreenRgb(px, py);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pressed[size_t(c)], active[size_t(c)] * 0.5, 3.0) << c;
    EXPECT_EQ(sounds.Count("ButtonPressed"), 1);
    EXPECT_NE(second->state, USI_Node_Window::STATE_HIDDEN);
    EXPECT_TRUE(Has(Take(), "root ButtonPressed from button"));

    // Released: active again, the click with its action and "ButtonReleased" at the observer.
    Send(OS_InputMessage::MT_MOUSELBUTTONUP, float(px), float(py));
    RunTo(1.5f);
    EXPECT_EQ(ScreenRgb(px, py), active);
    trace = Take();
    EXPECT_TRUE(Has(trace, "clicked press"));
    EXPECT_TRUE(Has(trace, "root ButtonReleased from button"));

    // Leaving: "Normal" again, and the tooltip goes after its fade-out.
    Send(OS_InputMessage::MT_MOUSEMOVE, 190.0f, 10.0f);
    RunTo(1.8f);
    EXPECT_EQ(ScreenRgb(px, py), normal);
    EXPECT_TRUE(Has(Take(), "tooltip hidden"));

    // A click on the link of the text.
    const MAT_Vector2 at = link->GetCharacterPosition(6);
    const float lx = 20.0f + at.x + 1.0f, ly = 125.0f + at.y + float(link->GetFontHeight()) * 0.5f - 10.0f;
    Send(OS_InputMessage::MT_MOUSEMOVE, lx, ly);
    Send(OS_InputMessage::MT_MOUSELBUTTONDOWN, lx, ly);
    Send(OS_InputMessage::MT_MOUSELBUTTONUP, lx, ly);
    trace = Take();
    EXPECT_TRUE(Has(trace, "link 0 'www.tarvo.example'"));
    EXPECT_TRUE(Has(trace, "link 2 'www.tarvo.example'"));
}

} // namespace
