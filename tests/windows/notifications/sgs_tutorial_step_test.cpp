// The tutorial's step list over a data tree (order rows, their integers and timing, completion per
// applet type, malformed and oversized data) and a step's run in the handler as traces over the
// hub's heartbeats: OK, earned, lost target, timers, early stops and arrow texts.
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/tutorial/sgs_tutorial_handler.h"
#include "windows/notifications/tutorial/sgs_tutorial_step.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

#include "data/dab_value.h"
#include "platform/os_windows.h"
#include "support/process_switch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using AT = SGS_TutorialAppState::APPLET_TYPE;

// Widens one char at a time, which is right for ASCII only. The length is passed along, so an
// empty string and the 64 KB rows go through the same way.
MOS_StringT<24, 1> StepText(const std::string& text)
{
    const std::u16string wide(text.begin(), text.end());
    return MOS_StringT<24, 1>(MOS_StringTemp(wide.c_str(), int32_t(wide.size())));
}

// Goes by m_Length and not by a terminator, and cuts each UTF-16 unit down to a char, so it undoes
// StepText for ASCII names.
std::string StepNarrow(const MOS_StringTemp& text)
{
    return std::string(text.m_Text, text.m_Text + text.m_Length);
}

// Frees a heap-made node and everything below it. The caller must detach the node from its own
// parent first, as this only unlinks the children.
void StepDeleteTree(DAB_Node* node)
{
    while (node->Node_GetNumOfChildren() > 0)
    {
        DAB_Node* child = node->Node_GetChildAt(0);
        // Detaching before the recursion shrinks the child count, which ends the loop, and leaves
        // no parent pointing at a deleted child.
        node->Node_ChildDetach(child);
        StepDeleteTree(child);
    }
    delete node;
}

// Builds a string node with one value per row and hands it to the parent. The returned pointer is
// only borrowed: StepDeleteTree frees the node with the rest of the tree.
DAB_String* StepStrings(DAB_Node* parent, const char16_t* name, const std::vector<std::string>& rows)
{
    auto* node = new DAB_String();
    node->Node_SetName(name);
    parent->Node_ChildAttach(node);
    // The count is set before the values, since row i is written to index i.
    node->Value_SetCount(int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) node->String_SetValue(StepText(rows[i]), int32_t(i));
    return node;
}

// A step list as the data holds it: "steps" with named steps and one list per applet type.
class StepListTree
{
public:
    StepListTree()
    {
        list.Node_SetName(u"steplist");
        steps = new DAB_Node();
        steps->Node_SetName(u"steps");
        list.Node_ChildAttach(steps);
    }
    // The list is a member and not a heap node, so StepDeleteTree must not be called on it. Only
    // its children, "steps" and the lists per applet type, are detached and deleted here.
    ~StepListTree()
    {
        while (list.Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = list.Node_GetChildAt(0);
            list.Node_ChildDetach(child);
            StepDeleteTree(child);
        }
    }
    // Without a folder the step goes directly under "steps", and with one its name in a row
    // becomes dotted, as in "room.chair". Passing false for withCompleted leaves out the
    // ":completed" child, so the step has nowhere to keep its flag.
    SGS_TutorialStep* Step(const char16_t* name, bool withCompleted = true, DAB_Node* under = nullptr)
    {
        auto* step = new SGS_TutorialStep();
        step->Node_SetName(name);
        (under ? under : steps)->Node_ChildAttach(step);
        if (withCompleted)
        {
            auto* completed = new DAB_S32();
            completed->Node_SetName(u":completed");
            step->Node_ChildAttach(completed);
            // One integer, left unset; the tests count on it reading as not completed.
            completed->Value_SetCount(1);
        }
        return step;
    }
    // Puts a node named after the applet type beside "steps" and the rows in its "order" child. A
    // row reads name, action, a third field that may not be empty, auto-complete delay, hide delay
    // and finish delay: "drag,1,-,-1,-1,0". The tests add their lists before they call
    // TutorialStepList_Resolve.
    DAB_String* Order(const char16_t* type, const std::vector<std::string>& rows)
    {
        auto* node = new DAB_Node();
        node->Node_SetName(type);
        list.Node_ChildAttach(node);
        return StepStrings(node, u"order", rows);
    }

    SGS_TutorialStepList list;
    DAB_Node* steps = nullptr;
};

// The step's and the handler's events as lines.
class StepTrace : public RTTI_Node
{
public:
    // Slots 0 to 2 belong to the step and slots 3 and 4 to the handler. A test that deletes a step
    // has to disconnect the first three itself.
    void Watch(SGS_TutorialStep* step, SGS_TutorialHandler* handler)
    {
        EVS_Connect(step->StepCanceled, step, this, h[0], &StepTrace::OnCanceled);
        EVS_Connect(step->StepCompleted, step, this, h[1], &StepTrace::OnCompleted);
        EVS_Connect(step->StepEarned, step, this, h[2], &StepTrace::OnEarned);
        EVS_Connect(handler->StepEarned, handler, this, h[3], &StepTrace::OnHandlerEarned);
        EVS_Connect(handler->StepStopped, handler, this, h[4], &StepTrace::OnStopped);
    }
    void OnCanceled(const EVS_RecordT<>&) { lines.push_back(Now() + " canceled"); }
    void OnCompleted(const EVS_RecordT<>&) { lines.push_back(Now() + " completed"); }
    void OnEarned(const EVS_RecordT<>&) { lines.push_back(Now() + " earned"); }
    void OnHandlerEarned(const EVS_RecordT<MOS_StringT<24, 1>>& r)
    {
        lines.push_back(Now() + " handler earned " + StepNarrow(r.Arg<0>()));
    }
    void OnStopped(const EVS_RecordT<MOS_StringT<24, 1>, SGS_TutorialHandler::STOP_REASON>& r)
    {
        // The reason is printed as its number: in the traces below 1 follows a completed step and
        // 0 a canceled one.
        lines.push_back(Now() + " stopped " + StepNarrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    // Gives the hub's time in whole hundredths of a second, so 3.5 s becomes "350", or 0 when
    // there is no hub. Rounding rather than truncating keeps a float just under 2.05 from printing
    // as 204.
    static std::string Now()
    {
        const SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
        return std::to_string(int(std::lround((hub ? hub->TutorialAppState_GetTutorialTime() : 0.0f) * 100)));
    }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<StepTrace> h[5];
};

// A step and its handler under a hub whose heartbeats the test gives.
class StepRun : public ::testing::Test
{
protected:
    // Takes an absolute time, not a step forward, and notes it in hundredths so that BeatTo knows
    // where to go on.
    void Beat(float time)
    {
        m_Centi = int32_t(std::lround(time * 100.0f));
        m_Hub.TutorialAppState_Heartbeat(time);
    }
    // Heartbeats every 0.05 s from the last one up to the time.
    void BeatTo(float time)
    {
        while (m_Centi + 5 <= int32_t(std::lround(time * 100.0f))) Beat(float(m_Centi + 5) / 100.0f);
    }
    // Time of the last beat in hundredths. Counting in integers keeps BeatTo from piling up float
    // error: from 100, BeatTo(1.5f) gives exactly the beats 105, 110 and so on up to 150, the end
    // included.
    int32_t m_Centi = 0;
    // The order fields are set directly, without a step list. The trace is connected before the
    // handler starts the step, so an event raised during the start would be recorded too.
    void Start(SGS_TutorialStep* step, int32_t action, int32_t autoComplete, int32_t hide, int32_t finish)
    {
        step->TutorialStep_SetOrder(AT::AT_SCENE, action, autoComplete, hide, finish);
        m_Trace.Watch(step, &m_Handler);
        m_Handler.TutorialHandler_StartStep(step);
    }

    // Members are destroyed in reverse order: first the trace, then the handler, then the tree
    // with its steps, and the hub last. Moving them would let a listener or the handler outlive
    // the steps it was connected to.
    SGS_TutorialAppState m_Hub;
    StepListTree m_Tree;
    SGS_TutorialHandler m_Handler;
    StepTrace m_Trace;
};
} // namespace

// The rows fix the rule: text before the first digit is skipped, a minus counts only right before
// that digit ("a-3" is -3, "-a3" is 3) and not after another minus ("--7" is 7). Reading ends at
// the next non-digit, no digits give 0, and values out of range are clamped to the int32 limits.
TEST(TutorialStepList, OrderFieldsReadAsIntegers)
{
    const struct
    {
        const char* text;
        int32_t value;
    } rows[] = {
        {" -3", -3},      {"a-3", -3},      {"-a3", 3},         {"abc", 0},
        {"", 0},          {"--7", 7},       {"  12x4", 12},     {"999999999999", INT32_MAX},
        {"-999999999999", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SGS_TutorialStepList_ReadInteger(StepText(row.text)), row.value) << '"' << row.text << '"';
}

TEST(TutorialStepList, TheNextStepIsTheFirstWellFormedUncompletedRow)
{
    StepListTree tree;
    SGS_TutorialStep* done = tree.Step(u"done");
    SGS_TutorialStep* drag = tree.Step(u"drag");
    tree.Step(u"later");
    // A node that exists under "steps" but is not a step, for the "counter" row: finding the name
    // is not enough.
    auto* other = new DAB_S32();
    other->Node_SetName(u"counter");
    tree.steps->Node_ChildAttach(other);
    done->TutorialStep_SetCompleted();
    // Each row before the good one fails for one reason, and none of them ends the search. The two
    // malformed "drag" rows also show that a step is not ruled out by an earlier bad row that
    // names it.
    tree.Order(u"scene", {
                             ",1,-,1,1,1",        // empty name
                             "missing,1,-,1,1,1", // no such step
                             "counter,1,-,1,1,1", // not a step
                             "drag,1,,1,1,1",     // empty third field
                             "drag,1,-,1,1",      // five fields
                             "done,1,-,1,1,1",    // completed
                             "drag, 1,x,-2,a-5,7",
                             "later,0,-,1,1,1",
                         });
    tree.list.TutorialStepList_Resolve();
    // This call also copies the fields of the chosen row into the step, so it has to come before
    // the getters below. From "drag, 1,x,-2,a-5,7" they read 1, -2, -5 and 7; the "x" only has to
    // be there.
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_SCENE), drag);
    EXPECT_EQ(drag->TutorialStep_GetAppletType(), AT::AT_SCENE);
    EXPECT_EQ(drag->TutorialStep_GetAction(), 1);
    EXPECT_EQ(drag->TutorialStep_GetAutoCompleteDelay(), -2);
    EXPECT_EQ(drag->TutorialStep_GetHideDelay(), -5);
    EXPECT_EQ(drag->TutorialStep_GetFinishDelay(), 7);
    EXPECT_EQ(tree.list.TutorialStepList_IsCompleted(AT::AT_SCENE), 0);

    // Without list, of type 7, or before the resolve: none, and completed.
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_ME), nullptr);
    EXPECT_EQ(tree.list.TutorialStepList_IsCompleted(AT::AT_ME), 1);
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_NONE), nullptr);
    EXPECT_EQ(tree.list.TutorialStepList_IsCompleted(AT::AT_NONE), 1);
    SGS_TutorialStepList unresolved;
    EXPECT_EQ(unresolved.TutorialStepList_GetNextStep(AT::AT_SCENE), nullptr);

    // "-tutorialfast": no finish delay, the rest as written.
    const ProcessSwitch tutorialFast(u"-tutorialfast");
    // The same row is chosen again, but its finish delay now reads 0 instead of 7.
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_SCENE), drag);
    EXPECT_EQ(drag->TutorialStep_GetFinishDelay(), 0);
    EXPECT_EQ(drag->TutorialStep_GetHideDelay(), -5);
}

TEST(TutorialStepList, CompletionCoversTheNamedStepsOfEachType)
{
    StepListTree tree;
    SGS_TutorialStep* one = tree.Step(u"one");
    SGS_TutorialStep* two = tree.Step(u"two");
    // Has no ":completed" child, so marking it completed cannot take effect.
    SGS_TutorialStep* loose = tree.Step(u"loose", false);
    auto* folder = new DAB_Node();
    folder->Node_SetName(u"room");
    tree.steps->Node_ChildAttach(folder);
    SGS_TutorialStep* nested = tree.Step(u"chair", true, folder);
    tree.Order(u"me", {"one,1,-,1,1,1"});
    // "norow" has no fields at all and must not keep the type from counting as completed.
    tree.Order(u"djparty", {"two,1,-,1,1,1", "room.chair,0,-,1,1,1", "norow"});
    tree.Order(u"chat", {"ghost,1,-,1,1,1", "room.none.deeper,1,-,1,1,1"});
    tree.Order(u"floating", {"loose,1,-,1,1,1"});
    tree.list.TutorialStepList_Resolve();

    // Dotted names reach below "steps"; steps that do not exist hold nothing back.
    EXPECT_EQ(tree.list.TutorialStepList_IsCompleted(AT::AT_CHAT), 1);
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_CHAT), nullptr);
    tree.list.TutorialStepList_SetAllCompleted(1);
    EXPECT_EQ(one->TutorialStep_IsCompleted() + two->TutorialStep_IsCompleted() + nested->TutorialStep_IsCompleted(), 3);
    // Type 5 is the one whose list names "loose", so it alone stays open. Types without a list
    // count as completed.
    for (int32_t type = 0; type <= 6; ++type)
        EXPECT_EQ(tree.list.TutorialStepList_IsCompleted(AT(type)), type == 5 ? 0 : 1) << type;
    // A step without its "completed" child never counts as completed.
    EXPECT_EQ(loose->TutorialStep_IsCompleted(), 0);
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_FLOATING), loose);

    // Clears only the steps named in this type's rows: "two" opens again while "one", listed under
    // "me", keeps its flag.
    tree.list.TutorialStepList_SetCompleted(AT::AT_DJPARTY, 0);
    EXPECT_EQ(one->TutorialStep_IsCompleted(), 1);
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_DJPARTY), two);
    tree.list.TutorialStepList_SetAllCompleted(0);
    EXPECT_EQ(one->TutorialStep_IsCompleted() + two->TutorialStep_IsCompleted() + nested->TutorialStep_IsCompleted(), 0);
}

TEST(TutorialStepList, LargeAndMalformedDataStillFindsTheStepOrNone)
{
    StepListTree tree;
    // Plain nodes that the rows can find by name but that are not steps.
    for (int32_t i = 0; i < 1000; ++i)
    {
        auto* node = new DAB_Node();
        node->Node_SetName(StepText("n" + std::to_string(i)));
        tree.steps->Node_ChildAttach(node);
    }
    SGS_TutorialStep* last = tree.Step(u"last");
    std::vector<std::string> rows;
    // Rows 7, 1007 and so on up to 9007 are 64 KB each. The other odd rows follow dotted paths
    // that lead nowhere, and the even rows name plain nodes, so none of the 10000 rows yields a
    // step.
    for (int32_t i = 0; i < 10000; ++i)
        rows.push_back(i % 1000 == 7 ? std::string(64 * 1024, i % 2 ? ',' : 'x') // rows of 64 KB
                       : i % 2 == 0  ? "n" + std::to_string(i % 1000) + ",1,-,1,1,1"
                                     : "a.b.c.d.e" + std::to_string(i) + ",1,-,1,1,1");
    DAB_String* order = tree.Order(u"scene", rows);
    tree.list.TutorialStepList_Resolve();
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_SCENE), nullptr);
    EXPECT_EQ(tree.list.TutorialStepList_IsCompleted(AT::AT_SCENE), 1);
    // The list is already resolved, yet the row added now is found below: the order node is read
    // at each call. The 60000 nines in its last field end as INT32_MAX.
    order->Value_SetCount(10001);
    order->String_SetValue(StepText("last,1,-,1,1," + std::string(60000, '9')), 10000);
    EXPECT_EQ(tree.list.TutorialStepList_GetNextStep(AT::AT_SCENE), last);
    EXPECT_EQ(last->TutorialStep_GetFinishDelay(), INT32_MAX);
}

// Action 0 makes it an information step. OK comes at 1.5 s and the finish delay is 2, hence "350
// completed" and the stop at 360.
TEST_F(StepRun, AnInformationStepEndsCompletedOnOkWithoutEarning)
{
    SGS_TutorialStep* step = m_Tree.Step(u"hello");
    Beat(1.0f);
    Start(step, 0, -1, -1, 2);
    BeatTo(1.5f);
    step->TutorialStep_OnOk(EVS_RecordT<>());
    // The flag is set at once on OK, long before the StepCompleted event, so a step cut short
    // during its finish delay is already saved as seen.
    EXPECT_EQ(step->TutorialStep_IsCompleted(), 1);
    BeatTo(4.0f);
    // Completed 2 s after OK, stopped 0.1 s later; nothing earned.
    EXPECT_EQ(m_Trace.lines, (std::vector<std::string>{"350 completed", "360 stopped hello 1"}));
    EXPECT_EQ(m_Handler.TutorialHandler_GetStep(), nullptr);
}

TEST_F(StepRun, AnEarnedActionStepWaitsTheGoalPauseBeforeItCompletes)
{
    SGS_TutorialStep* step = m_Tree.Step(u"drag");
    Beat(1.0f);
    Start(step, 1, -1, -1, 1);
    // Finishing with both flags at 1.0 s raises the step's event first and then the handler's.
    // Completion comes 2.25 s later: the finish delay of 1 s plus a goal pause of 1.25 s.
    step->TutorialStep_Finish(SGS_TutorialStep::FF_COMPLETED | SGS_TutorialStep::FF_EARNED);
    BeatTo(4.0f);
    EXPECT_EQ(m_Trace.lines, (std::vector<std::string>{"100 earned", "100 handler earned drag", "325 completed",
                                                       "335 stopped drag 1"}));
}

TEST_F(StepRun, ALostTargetCancelsAndTheHandlerStopsAtTheNextBeat)
{
    SGS_TutorialStep* step = m_Tree.Step(u"button");
    Beat(1.0f);
    Start(step, 1, -1, -1, 1);
    // The loss is reported at 1.0 s but the step cancels only at 2.0 s, so a target has a second
    // before the step gives up. The flag stays 0, which keeps the step on offer.
    step->TutorialStep_GetWatchDog().WatchDog_SetState(SGS_TutorialStep_WatchDog::TARGET_LOST);
    BeatTo(3.0f);
    EXPECT_EQ(m_Trace.lines, (std::vector<std::string>{"200 canceled", "205 stopped button 0"}));
    EXPECT_EQ(step->TutorialStep_IsCompleted(), 0);
}

// StepCompleted follows one beat after the timer is due: delay 0 is due at the first beat, 1.05 s,
// and traces 110, while delay 2 is due at 3.00 s and traces 305. No "earned" line appears although
// these are action steps.
TEST_F(StepRun, TimersOfDelayZeroFireAtTheFirstBeatAndNegativeOnesNever)
{
    const struct
    {
        int32_t autoComplete;
        std::vector<std::string> lines;
    } rows[] = {
        {0, {"110 completed", "120 stopped timed 1"}},
        {2, {"305 completed", "315 stopped timed 1"}},
        {-1, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.autoComplete);
        m_Trace.lines.clear();
        SGS_TutorialStep* step = m_Tree.Step(u"timed");
        Beat(1.0f);
        Start(step, 1, row.autoComplete, -1, 0);
        BeatTo(4.0f);
        EXPECT_EQ(m_Trace.lines, row.lines);
        // With delay -1 the step is still running here, so the handler has to let go of it before
        // it is deleted.
        m_Handler.TutorialHandler_StopStep();
        // The step's three events are disconnected before the step goes. The handler's two can
        // stay, since the handler lives through all rows.
        m_Trace.h[0].Handler_DisconnectAll();
        m_Trace.h[1].Handler_DisconnectAll();
        m_Trace.h[2].Handler_DisconnectAll();
        m_Tree.steps->Node_ChildDetach(step);
        StepDeleteTree(step);
        // Puts the hub's clock and m_Centi back to 0, so the next row can start at 1.0 s again.
        Beat(0.0f);
    }
}

TEST_F(StepRun, StepsStoppedFromOutsideRaiseNothing)
{
    SGS_TutorialStep* info = m_Tree.Step(u"info");
    SGS_TutorialStep* action = m_Tree.Step(u"action");
    Beat(1.0f);
    // An information step stopped before its OK counts as seen.
    Start(info, 0, 1, -1, 0);
    m_Handler.TutorialHandler_StopStep();
    EXPECT_EQ(info->TutorialStep_IsCompleted(), 1);
    EXPECT_EQ(m_Handler.TutorialHandler_GetStep(), nullptr);
    // An action step restarted: stopped and started again, its timer from the restart on.
    Start(action, 1, 1, -1, 0);
    BeatTo(1.5f);
    m_Handler.TutorialHandler_StartStep(action);
    // Counts every start: "info" once and "action" twice, the restart included.
    EXPECT_EQ(m_Handler.TutorialHandler_GetStartCount(), 3);
    EXPECT_EQ(action->TutorialStep_IsCompleted(), 0);
    // The first timer would have completed the step at about 2.05 s, so an empty trace at 2.25 s
    // shows that the restart dropped it. The new one is due at 1.5 + 1 = 2.5 s and traces 255.
    BeatTo(2.25f);
    EXPECT_TRUE(m_Trace.lines.empty());
    BeatTo(3.0f);
    EXPECT_EQ(m_Trace.lines, (std::vector<std::string>{"255 completed", "265 stopped action 1"}));
}

TEST(TutorialStep, ArrowTextsAreExactAndMenusNeedAnAppletAndTexts)
{
    const struct
    {
        const char* text;
        int32_t code;
    } rows[] = {{"R", 0},  {"L", 1},  {"T", 2},   {"B", 3},  {"RT", 4},  {"LT", 5},
                {"RB", 6}, {"LB", 7}, {"rt", -1}, {"", -1},  {"RTX", -1}, {" R", -1}};
    // Unlike the order fields, arrow texts are not trimmed or searched: lower case, a leading
    // space or an extra letter gives -1.
    for (const auto& row : rows)
        EXPECT_EQ(SGS_TutorialStep::TutorialStep_GetArrowCode(StepText(row.text)), row.code) << row.text;

    SGS_TutorialAppState hub;
    StepListTree tree;
    SGS_TutorialStep* step = tree.Step(u"hint");
    // No applet of the type: no menu.
    EXPECT_EQ(step->TutorialStep_ShowMenu(AT::AT_SCENE), 0);
    // With a text present the missing applet alone must still be enough to refuse the menu.
    StepStrings(step, u"menu", {"R"});
    EXPECT_EQ(step->TutorialStep_ShowMenu(AT::AT_SCENE), 0);
    EXPECT_EQ(step->TutorialStep_GetMenu(), nullptr);
}

#include "application/src/application_main/app_config.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_factory.h"
#include "files/mos_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// A step kind made by name from the data, as the step kinds are.
class CompletionStep : public SGS_TutorialStep
{
    // The quoted name is what the data file uses as the node's type. The file writes it in lower
    // case, so the match does not depend on case.
    RTTI_DECLARE_CLASS_INLINE(CompletionStep, "TST_CompletionStep", SGS_TutorialStep)
};

// One run of the program's data handling: the saved configuration loaded, its mirror set up, the
// step list read, the step's flag changed as asked, the configuration saved.
int32_t CompletionRun(const std::string& stepsFile, int32_t change)
{
    // Graph and configuration are new in each run, so the saved file is the only thing that
    // carries a flag from one run to the next.
    APP_SceneGraph graph;
    graph.SceneGraph_Create(u"tarvo");
    // Must come before the step file is read, or the factory would not know the type of its "drag"
    // node.
    graph.SceneGraph_GetFactory()->Factory_RegisterClass<CompletionStep>();
    DAB_Node* root = graph.SceneGraph_GetRoot();
    APP_Config config;
    MOS_FileName saved = config.Config_GetFileNameToUse(1);
    if (MOS_FileName_Exists(saved, 0)) graph.Append(MOS_StringTemp(saved.FileName_GetFullName()), 0, root, 1209600);
    // The first run has no saved configuration: an empty one, as the packed default is.
    if (!root->Node_FindNode(u"config"))
        root->Node_ChildAttach(graph.SceneGraph_GetFactory()->Node_Create(u"dab_node", u"config", 0));
    // Names the "config" node, which therefore has to exist by now, loaded or just made. The step
    // list is read only after this, so its flags can meet the saved values.
    graph.SceneGraph_GetFactory()->Factory_SetConfigLocation(root, u"config");
    const std::u16string wide(stepsFile.begin(), stepsFile.end());
    EXPECT_EQ(graph.Append(MOS_StringTemp(wide.c_str(), int32_t(wide.size())), 0, root, -1), 1);
    auto* list = root->FindNode<SGS_TutorialStepList>(u"scene.tutorial.steplist");
    EXPECT_NE(list, nullptr);
    // -1 matches neither 0 nor 1, so the caller's check fails too instead of a null pointer being
    // used.
    if (!list) return -1;
    list->TutorialStepList_Resolve();
    // Read before the change, so the result tells what the previous run left behind. A change of 0
    // leaves the flags alone but still saves.
    const int32_t was = list->TutorialStepList_IsCompleted(SGS_TutorialAppState::AT_SCENE);
    if (change > 0) list->TutorialStepList_SetCompleted(SGS_TutorialAppState::AT_SCENE, 1);
    if (change < 0) list->TutorialStepList_SetCompleted(SGS_TutorialAppState::AT_SCENE, 0);
    EXPECT_EQ(config.Config_Save(&graph), 1);
    return was;
}
} // namespace

TEST(TutorialStepList, ACompletedStepStaysCompletedInTheNextRun)
{
    // A writable array, because mkdtemp replaces the XXXXXX in place.
    char pattern[] = "/tmp/tutorial_config_XXXXXX";
    // An ASSERT and not an EXPECT: without a folder of its own the test must not go on to set the
    // environment or delete a directory.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. After that, previous is only
    // tested for null, which tells an unset variable from an empty one.
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::filesystem::create_directories(folder + "/Tarvoland");
    std::unique_ptr<OS_Windows> os;
    // Makes the OS object only if no other test left one, and keeps it alive through all three
    // runs.
    if (!OS_GetInstance()) os = std::make_unique<OS_Windows>();
    const std::string steps = folder + "/steps.des";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the first run reads it. It writes the flag as "0" for every run, so a completed step
    // in the second run can only come from the saved configuration.
    std::ofstream(steps) << "[n0]\n{\nt = \"dab_node\"\nn = \"scene\"\n[n0]\n{\nt = \"dab_node\"\nn = \"tutorial\"\n"
                            "[n0]\n{\nt = \"sgs_tutorialsteplist\"\nn = \"steplist\"\n"
                            "[n0]\n{\nt = \"dab_node\"\nn = \"scene\"\n[n0]\n{\nt = \"dab_string\"\nn = \"order\"\n"
                            "d0 = \"drag,1,-,-1,-1,0\"\n}\n}\n"
                            "[n1]\n{\nt = \"dab_node\"\nn = \"steps\"\n[n0]\n{\nt = \"tst_completionstep\"\n"
                            "n = \"drag\"\n[n0]\n{\nt = \"dab_s32\"\nn = \":completed\"\nd0 = \"0\"\n}\n}\n}\n"
                            "}\n}\n}\n";
    // The three calls depend on their order, as each one reads what the one before saved.
    EXPECT_EQ(CompletionRun(steps, 1), 0);  // first run: offered, then completed
    EXPECT_EQ(CompletionRun(steps, -1), 1); // completed as saved; cleared
    EXPECT_EQ(CompletionRun(steps, 0), 0);  // offered again
    if (previous)
        ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed cleanup does not fail the test.
    std::filesystem::remove_all(folder, ignored);
}
