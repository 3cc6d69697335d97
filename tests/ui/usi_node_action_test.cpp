// Action nodes: showing a window and switching a state animator on a button's notification,
// origins, nested actions, missing targets and validation.
#include "ui/usi_node_action.h"

#include "ui/ui_text_support.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_state_animator.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

class NotificationObserver : public TraceObserver
{
public:
    using TraceObserver::TraceObserver;
    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
};

class ActionTest : public InputTest
{
protected:
    void SetUp() override
    {
        LogSwitches().m_Values["-USI_Node_Action"] = "w,e";
        InputTest::SetUp();
        m_Root->SetShownState();
        m_Root->observer = &m_Observer;
        m_Window = Make<USI_Node_Window>("Window", "W2");
        m_Window->InitiallyVisible = 0;
        Add(m_Root, m_Window);
        m_Animator = Make<USI_Node_StateAnimator>("StateAnimator", "SA");
        m_Animator->StateName = "Selected";
        Add(m_Root, m_Animator);
    }
    static int32_t EventIndex(USI_Device* device, const char16_t* name)
    {
        const auto& names = device->GetNotificationEventNames();
        for (int32_t i = 0; i < names.Array_GetCount(); ++i)
            if (USI_IsEqual(names[i], name)) return i;
        return -1;
    }
    USI_Node_Action* NewAction(USI_Node* parent, const char* name, int32_t type, const char* target,
                               const char* origin = "")
    {
        auto* action = Make<USI_Node_Action>("Action", name);
        action->EventType = EventIndex(m_Device, u"ButtonPressed");
        action->ActionType = type;
        action->ActionTarget = target;
        action->EventOrigin = origin;
        Add(parent, action);
        return action;
    }
    USI_Node_Button* NewButton(USI_Node* parent, const char* name)
    {
        auto* button = Make<USI_Node_Button>("Button", name);
        Add(parent, button);
        return button;
    }

    NotificationObserver m_Observer{"root"};
    USI_Node_Window* m_Window = nullptr;
    USI_Node_StateAnimator* m_Animator = nullptr;
};

TEST_F(ActionTest, APressShowsTheWindowAndTheEventGoesOn)
{
    USI_Node_Action* action = NewAction(m_Root, "act", USI_Node_Action::SHOW_WINDOW, "W2");
    USI_Node_Button* b = NewButton(action, "B");
    ASSERT_EQ(m_Window->state, USI_Node_Window::STATE_HIDDEN);
    b->Press();
    EXPECT_NE(m_Window->state, USI_Node_Window::STATE_HIDDEN);
    // The window starts showing inside the action, then the press goes on to the observer.
    EXPECT_EQ(Take(), (Trace{"root WindowShowing from W2", "root ButtonPressed from B"}));
    b->Release(1, 0);
    action->ActionType = USI_Node_Action::HIDE_WINDOW;
    m_Window->SetShownState();
    b->Press();
    EXPECT_NE(m_Window->state, USI_Node_Window::STATE_SHOWN);
}

TEST_F(ActionTest, TheOriginMustMatchExactly)
{
    USI_Node_Action* action = NewAction(m_Root, "act", USI_Node_Action::SHOW_WINDOW, "W2", "b");
    USI_Node_Button* b = NewButton(action, "B");
    b->Press();
    EXPECT_EQ(m_Window->state, USI_Node_Window::STATE_HIDDEN);
    b->Release(1, 0);
    action->EventOrigin = "B";
    b->Press();
    EXPECT_NE(m_Window->state, USI_Node_Window::STATE_HIDDEN);
}

TEST_F(ActionTest, EnterAndLeaveStateAndNestedActionsInnerFirst)
{
    USI_Node_Action* outer = NewAction(m_Root, "outer", USI_Node_Action::LEAVE_STATE, "SA");
    USI_Node_Action* inner = NewAction(outer, "inner", USI_Node_Action::ENTER_STATE, "SA");
    USI_Node_Button* b = NewButton(inner, "B");
    // The inner action enters "Selected", then the outer one leaves it.
    b->Press();
    EXPECT_EQ(m_Animator->GetState(), 0);
    b->Release(1, 0);
    outer->ActionType = USI_Node_Action::ENTER_STATE;
    inner->ActionType = USI_Node_Action::LEAVE_STATE;
    b->Press();
    EXPECT_EQ(m_Animator->GetState(), 1);
}

TEST_F(ActionTest, AMissingTargetStopsWithChecksOnAndIsLoggedWithoutThem)
{
    USI_Node_Action* action = NewAction(m_Root, "act", USI_Node_Action::SHOW_WINDOW, "W9");
    USI_Node_Button* b = NewButton(action, "B");
    ExpectStop([&] { b->Press(); }, u"USI_Node_Action::ProcessNotificationEvent",
               u"Action target window not found: W9");
    b->pressed = 0;
    action->ActionType = USI_Node_Action::ENTER_STATE;
    ExpectStop([&] { b->Press(); }, u"USI_Node_Action::ProcessNotificationEvent",
               u"Action target state animator not found: W9");
    b->pressed = 0;
    MOS_CheckFlag = 0;
    LogCapture log;
    Take();
    b->Press();
    MOS_CheckFlag = 1;
    EXPECT_TRUE(log.Has("Action target state animator not found: W9"));
    EXPECT_EQ(Take(), (Trace{"root ButtonPressed from B"}));
}

TEST_F(ActionTest, ValidateReportsTheFirstProblem)
{
    USI_Node_Action* action = NewAction(m_Root, "act", USI_Node_Action::SHOW_WINDOW, "W2");
    NewButton(action, "B");
    NewButton(action, "_B");
    auto* underscored = Make<USI_Node_Window>("Window", "_W");
    Add(m_Root, underscored);
    struct Row
    {
        int32_t eventType;
        const char* origin;
        int32_t actionType;
        const char* target;
        std::u16string message;
    };
    const Row rows[] = {
        {37, "", 0, "W2", u"Invalid EventType."},
        {-1, "", 0, "W2", u"Invalid EventType."},
        {3, "W2", 0, "W2", u"Cannot find EventOrigin node below the action node."},
        {3, "_B", 0, "W2", u"EventOrigin name must not begin with underscore ('_')."},
        {3, "B", 4, "W2", u"Invalid ActionType."},
        {3, "B", 0, "", u"ActionTarget not set."},
        {3, "B", 1, "SA", u"Cannot find ActionTarget or it is not a window."},
        {3, "B", 2, "W2", u"Cannot find ActionTarget or it is not a state animator."},
        {3, "B", 0, "_W", u"ActionTarget name must not begin with underscore ('_')."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(MOS_StringTemp(row.message.data(), int32_t(row.message.size()))));
        action->EventType = row.eventType;
        action->EventOrigin = row.origin;
        action->ActionType = row.actionType;
        action->ActionTarget = row.target;
        ExpectStop([&] { action->Validate(1); }, u"Action [Root/act] Consistency Failure", row.message);
    }
    action->EventType = 3;
    action->EventOrigin = "B";
    action->ActionType = 3;
    action->ActionTarget = "SA";
    EXPECT_EQ(action->Validate(1), 1);
}

TEST_F(ActionTest, ALayoutNamesItsEventAndActionByText)
{
    const std::string text = "[UIFile]\n{\nType = \"Action\"\n[Properties]\n{\nName_String = \"act\"\n"
                             "EventType_Enum = \"ButtonPressed\"\nActionType_Enum = \"LeaveState\"\n"
                             "ActionTarget_String = \"SA\"\n}\n}\n";
    auto node = Own(LoadTree(m_Device, text));
    auto* action = USI_Node_Action::DynamicCast(node.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->EventType, 3);
    EXPECT_EQ(action->ActionType, 3);
    auto clone = Own(action->Clone());
    auto* copy = USI_Node_Action::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Std(copy->ActionTarget), u"SA");
    USI_Node_Action read;
    RoundTrip(action, read);
    EXPECT_EQ(read.ActionType, 3);
    EXPECT_EQ(Std(read.ActionTarget), u"SA");
}

} // namespace
