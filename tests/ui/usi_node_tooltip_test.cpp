// Tooltip nodes as timelines of pointer moves and frame updates: untimed and timed showing and
// hiding, deactivation before the fade-in, controls without tooltips, changing from one control to
// another, event mode with relayed tooltips, and validation.
#include "ui/usi_node_tooltip.h"

#include "ui/ui_text_support.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// Receives the tooltip node's two events and writes them to the same trace the root observer uses,
// so a test can check the order of events against notifications.
class TipSink : public RTTI_Node
{
public:
    void OnShow(const EVS_RecordT<MOS_StringT<24, 1>, PIG_Point>& r)
    {
        Log("show '" + Narrow(r.Arg<0>()) + "' " + std::to_string(r.Arg<1>().x) + "," +
            std::to_string(r.Arg<1>().y));
    }
    void OnHide(const EVS_RecordT<>&) { Log("hide"); }
    EVS_HandlerTemplate<TipSink> m_Show;
    EVS_HandlerTemplate<TipSink> m_Hide;
};

// Answers 1 to every input event and records nothing for it, so pointer moves add no lines of
// their own and the traces hold notifications.
class TooltipNotificationObserver : public TraceObserver
{
public:
    using TraceObserver::TraceObserver;
    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
};

class ToolTipTest : public InputTest
{
protected:
    // The tooltip node "tip" in the shown root, holding control A at (10, 10) with the text "hello",
    // B at (30, 10) with "second" and C at (50, 10) without one.
    void Build()
    {
        // The controls are children of the tooltip node, so their notifications pass through it on
        // the way to the root.
        m_Tip = new USI_Node_ToolTip();
        m_Tip->SetName("tip");
        Add(m_Root, m_Tip);
        m_A = AddControl(m_Tip, "A", 10, 10);
        m_A->ToolTipText = "hello";
        m_B = AddControl(m_Tip, "B", 30, 10);
        m_B->ToolTipText = "second";
        m_C = AddControl(m_Tip, "C", 50, 10);
        m_Root->observer = &m_Observer;
        m_Handler->ShowRootWindow(1);
        // The first update runs before the sink is connected, and the Take at the end drops
        // whatever the set-up logged; each test starts with an empty trace.
        UpdateAt(0.5f);
        EVS_Connect(m_Tip->ShowToolTip, m_Tip, &m_Sink, m_Sink.m_Show, &TipSink::OnShow);
        EVS_Connect(m_Tip->HideToolTip, m_Tip, &m_Sink, m_Sink.m_Hide, &TipSink::OnHide);
        Take();
    }
    // The tooltip lines of the trace (notifications at the root and events), each with its time.
    Trace Tips(float time)
    {
        Trace out;
        // Take also empties the trace, so each call sees only the lines since the last one. The
        // event lines are matched at their start or whole, the notifications by a word anywhere in
        // the line.
        for (const std::string& line : Take())
            if (line.find("ToolTip") != std::string::npos || line.rfind("show", 0) == 0 || line == "hide" ||
                line.find("Control") != std::string::npos)
            {
                char stamp[16];
                std::snprintf(stamp, sizeof stamp, "%.2f ", double(time));
                out.push_back(stamp + line);
            }
        return out;
    }
    // Moves at the time, then updates every 1/100 s up to the end, collecting the tooltip lines.
    void Run(float from, float to, Trace& into)
    {
        // Steps are counted in whole hundredths, so rounding errors don't add up and both ends are
        // included: 1.01 to 1.02 gives exactly two updates.
        for (int k = int(std::lround(from * 100)); k <= int(std::lround(to * 100)); ++k)
        {
            const float t = float(k / 100.0);
            UpdateAt(t);
            for (std::string& line : Tips(t)) into.push_back(line);
        }
    }
    void MoveAt(float time, float x, float y, Trace& into)
    {
        // No update runs here: lines stamped with this time come from the move itself, and
        // whatever waits for an update shows up in the following Run.
        SetTime(time);
        MoveTo(x, y);
        for (std::string& line : Tips(time)) into.push_back(line);
    }

    // Null until Build has run, so each test calls it first.
    USI_Node_ToolTip* m_Tip = nullptr;
    TraceControl* m_A = nullptr;
    TraceControl* m_B = nullptr;
    TraceControl* m_C = nullptr;
    TooltipNotificationObserver m_Observer{"root"};
    TipSink m_Sink;
};

TEST_F(ToolTipTest, UntimedShowsAtTheNextUpdateAndHidesAfterTheFadeOut)
{
    Build();
    Trace trace;
    MoveAt(1.0f, 10, 10, trace);
    Run(1.01f, 1.02f, trace);
    MoveAt(2.0f, 100, 100, trace);
    Run(2.01f, 2.2f, trace);
    // The pointer leaves at 2.00 and the update at 2.10 is still too early; the hide comes with
    // the one at 2.11. Without event mode the node notifies the root and the sink gets nothing.
    EXPECT_EQ(trace, (Trace{"1.01 root ToolTipShow from tip", "2.11 root ToolTipHide from tip"}));
    EXPECT_EQ(Std(m_Tip->CurrentText), u"");
}

TEST_F(ToolTipTest, TimedStaysAtMostItsShowDuration)
{
    Build();
    m_Tip->MinimumShowDuration = 2.0f;
    m_Tip->ToolTip_SetEventMode(1);
    const struct
    {
        int units;
        // The 50 unit text stays longer than MinimumShowDuration, the 10 unit text exactly that
        // minimum of 2.0.
        float longest;
    } rows[] = {{50, 3.5f}, {10, 2.0f}};
    float start = 1.0f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.units);
        m_A->ToolTipText = MOS_StringT<24, 1>(std::string(size_t(row.units), 'x').c_str());
        Trace trace;
        MoveAt(start, 10, 10, trace);
        // The pointer rests on A for the whole run, so the hide comes from the elapsed duration
        // alone.
        Run(start + 0.01f, start + 5.0f, trace);
        ASSERT_EQ(trace.size(), 2u);
        // Shown once the fade-in delay has passed, hidden after the show duration.
        const float shown = std::stof(trace[0]), hidden = std::stof(trace[1]);
        EXPECT_NEAR(shown - start, 0.11f, 0.011f);
        EXPECT_GT(hidden - shown, row.longest);
        // Hiding happens at the first update past the duration, so one step of 0.01 is allowed on
        // top, with a little room for rounding.
        EXPECT_LE(hidden - shown, row.longest + 0.015f);
        EXPECT_NE(trace[0].find("show '" + std::string(size_t(row.units), 'x') + "' 0,0"), std::string::npos);
        EXPECT_NE(trace[1].find("hide"), std::string::npos);
        // Leaves A and lets the fade-out finish, so the next row starts with nothing shown.
        MoveAt(start + 5.5f, 100, 100, trace);
        Run(start + 5.51f, start + 6.0f, trace);
        start += 10.0f;
    }
}

TEST_F(ToolTipTest, TimedDeactivatedBeforeTheFadeInIsNeverShown)
{
    Build();
    // A duration of 0 still selects timed showing: the tooltip waits for the fade-in delay instead
    // of appearing at 1.01.
    m_Tip->MinimumShowDuration = 0.0f;
    Trace trace;
    MoveAt(1.0f, 10, 10, trace);
    Run(1.01f, 1.05f, trace);
    // 0.06 after the activation, before the delay of about 0.1 has passed.
    MoveAt(1.06f, 100, 100, trace);
    Run(1.07f, 2.0f, trace);
    for (const std::string& line : trace) EXPECT_EQ(line.find("ToolTipShow"), std::string::npos) << line;
}

TEST_F(ToolTipTest, ControlsWithoutTooltipPassTheirNotificationsOn)
{
    Build();
    // A keeps its text "hello", unlike C, which has none; the two cases differ on deactivation.
    m_A->DisableToolTip();
    Trace trace;
    MoveAt(1.0f, 10, 10, trace);
    Run(1.01f, 1.5f, trace);
    EXPECT_EQ(trace, (Trace{"1.00 root ControlActivated from A"}));
    trace.clear();
    MoveAt(2.0f, 50, 10, trace);
    Run(2.01f, 2.5f, trace);
    MoveAt(3.0f, 100, 100, trace);
    Run(3.01f, 3.5f, trace);
    // A's deactivation is taken (it has a text; its flag is not asked) and its hide announced.
    EXPECT_EQ(trace, (Trace{"2.00 root ControlActivated from C", "2.11 root ToolTipHide from tip",
                            "3.00 root ControlDeactivated from C"}));
}

TEST_F(ToolTipTest, MovingToAnotherTooltipShowsItAtOnce)
{
    Build();
    m_Tip->ToolTip_SetEventMode(1);
    m_Tip->Offset = {0, -60};
    Trace trace;
    MoveAt(1.0f, 10, 10, trace);
    Run(1.01f, 1.02f, trace);
    MoveAt(1.5f, 30, 10, trace);
    Run(1.51f, 1.52f, trace);
    // No hide stands between the two shows, and the second doesn't wait for a fade-out.
    EXPECT_EQ(trace, (Trace{"1.01 show 'hello' 0,-60", "1.51 show 'second' 0,-60"}));
    // While a relayed tooltip shows, hiding fires nothing.
    m_Tip->RelayedShown = 1;
    trace.clear();
    MoveAt(2.0f, 100, 100, trace);
    Run(2.01f, 2.5f, trace);
    EXPECT_EQ(trace, Trace{});
    // The node's own state is still cleared, although no event was fired.
    EXPECT_EQ(m_Tip->IsShown, 0);
}

TEST_F(ToolTipTest, RelaysTheTooltipsOfInnerTooltipNodes)
{
    Build();
    auto* inner = new USI_Node_ToolTip();
    inner->SetName("inner");
    Add(m_Tip, inner);
    inner->Offset = {3, 4};
    inner->SetText(u"inside");
    // Sent by hand in the inner node's name. The outer node fires its own event with the inner
    // text and offset first, even without event mode, and the notification still reaches the root.
    m_Handler->SendNotificationEvent(u"ToolTipShow", inner);
    m_Handler->SendNotificationEvent(u"ToolTipHide", inner);
    EXPECT_EQ(Take(), (Trace{"show 'inside' 3,4", "root ToolTipShow from inner", "hide",
                             "root ToolTipHide from inner"}));
    EXPECT_EQ(m_Tip->RelayedShown, 0);
}

TEST_F(ToolTipTest, ValidateReportsTheFirstProblem)
{
    Build();
    struct Row
    {
        float in, out;
        const char *window, *background, *text;
        std::u16string message;
    };
    // Each row repairs the problem of the row before and leaves a later one in place, which pins
    // the order of the checks. A delay of 0.0 passes.
    const Row rows[] = {
        {-0.1f, -1.0f, "x", "", "", u"FadeInDelay must be positive."},
        {0.0f, -1.0f, "x", "", "", u"FadeOutDelay must be positive."},
        {0.0f, 0.0f, "x", "", "", u"ToolTipWindow 'x' not found."},
        {0.0f, 0.0f, "_A", "", "", u"ToolTipWindow name must not begin with underscore ('_')."},
        {0.0f, 0.0f, "A", "y", "", u"ToolTipBackground 'y' not found."},
        {0.0f, 0.0f, "A", "_A", "", u"ToolTipBackground name must not begin with underscore ('_')."},
        {0.0f, 0.0f, "A", "B", "z", u"TextObject 'z' not found."},
        {0.0f, 0.0f, "A", "B", "_A", u"TextObject name must not begin with underscore ('_')."},
    };
    // With "_A" present in the tree, the underscore rows fail on the name's form and not on a
    // missing node; the new control takes over the plain name "A".
    m_A->SetName("_A");
    auto* a = new TraceControl("A");
    Add(m_Tip, a);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(MOS_StringTemp(row.message.data(), int32_t(row.message.size()))));
        m_Tip->FadeInDelay = row.in;
        m_Tip->FadeOutDelay = row.out;
        m_Tip->ToolTipWindow = row.window;
        m_Tip->ToolTipBackground = row.background;
        m_Tip->TextObject = row.text;
        ExpectStop([&] { m_Tip->Validate(1); }, u"ToolTip [Root/tip] Consistency Failure", row.message);
    }
    // The last row left valid delays, window and background, so an existing text object completes
    // the settings.
    m_Tip->TextObject = "C";
    EXPECT_EQ(m_Tip->Validate(1), 1);
}

} // namespace
