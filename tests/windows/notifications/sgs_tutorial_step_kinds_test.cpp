// The tutorial's step kinds run by the real handler under a hub, on the scene windows of an
// 800 x 600 screen: what each kind watches and points at, which hub report finishes it and with
// which flags (3 earned, 1 completed only, 0 ended), and the kinds passed at once.
#include "windows/scene_window_world.h"

#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "base/mat_rng_uniform.h"
#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "scene/avatar/sgs_user.h"
#include "support/applet_roles_stand_ins.h"
#include "support/presence_roles_stand_ins.h"
#include "support/test_paths.h"
#include "support/window_layouts.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_button.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/tutorial/sgs_tutorial_handler.h"
#include "windows/notifications/tutorial/sgs_tutorial_menu.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_kinds.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using KAT = SGS_TutorialAppState::APPLET_TYPE;
using KWD = SGS_TutorialStep_WatchDog;
// Outcome answers 0 to 3 for a finished step, so a negative value cannot be mistaken for one.
constexpr int32_t kUnfinished = -1;

// Two buttons with their "CA2" anchors and a bitmap.
std::string KindTargetLayout()
{
    using L = WindowLayouts;
    // The height is passed as text because it is pasted into the position line. Each button gets a
    // bitmap of the same name inside it, so an anchor has to be looked up below its own button and
    // not from the window's root.
    const auto button = [](int index, const char* name, const char* y)
    {
        return L::Node(index, "Button", name,
                       std::string("IsEnabled = 1\nClickArea_String = \"CA2\"\nAction_String = \"press\"\n"
                                   "Position_Vector3 = 0.0,") +
                           y + ",0.0\n",
                       L::Node(0, "Bitmap", "CA2",
                               "FileName_String = \"gui\\\\default\\\\skin\\\\tutorial_goal.tga\"\n"
                               "BitPerPixel_Enum = \"32\"\n"));
    };
    // Three targets at heights 0, 40 and 80. With two buttons at different places a step can be
    // seen to switch from one to the other.
    return L::Root("KindRoot",
                   L::Node(0, "Bitmap", "Picture",
                           "Position_Vector3 = 0.0,0.0,0.0\nFileName_String = "
                           "\"gui\\\\default\\\\skin\\\\tutorial_goal.tga\"\nBitPerPixel_Enum = \"32\"\n") +
                       button(1, "Press", "40.0") + button(2, "Other", "80.0"));
}

// Adds nothing to SGS_Menu but a class name of its own. SetUp registers it with the factory, so
// both Scene_CreateMember and the second row of a step's target can name it.
class KindTargetWindow : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(KindTargetWindow, "TST_KindTarget", SGS_Menu)
};

// Deletes a heap-made node with everything below it, depth first. The node itself must already be
// detached from its parent, as the callers here do.
void KindDeleteTree(DAB_Node* node)
{
    while (node->Node_GetNumOfChildren() > 0)
    {
        // Detaching child 0 moves the rest up, so the loop ends when the count reaches zero. No
        // index is kept that the shrinking list could make wrong.
        DAB_Node* child = node->Node_GetChildAt(0);
        node->Node_ChildDetach(child);
        KindDeleteTree(child);
    }
    delete node;
}

// Widens character by character, so the text must be plain ASCII; multi-byte characters would come
// out as separate units.
MOS_StringT<24, 1> KindText(const std::string& text)
{
    const std::u16string wide(text.begin(), text.end());
    return MOS_StringT<24, 1>(MOS_StringTemp(wide.c_str(), int32_t(wide.size())));
}

// Attaches a string node to the step, one value for each row. The node belongs to the step's tree
// from then on and is freed with it in TearDown.
void KindStrings(DAB_Node* step, const char16_t* name, const std::vector<std::string>& rows)
{
    auto* node = new DAB_String();
    node->Node_SetName(name);
    step->Node_ChildAttach(node);
    // The count is set first so that every index written below exists.
    node->Value_SetCount(int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) node->String_SetValue(KindText(rows[i]), int32_t(i));
}

// Counts StepEarned, which is how Outcome tells an earned step from one that was merely completed.
// One counter serves all steps of a test, so Run sets it back to zero.
class EarnCounter : public RTTI_Node
{
public:
    void OnEarned(const EVS_RecordT<>&) { ++earned; }
    int32_t earned = 0;
    EVS_HandlerTemplate<EarnCounter> h;
};

// Stands a hub, a handler and a tutorial applet on top of the window scene. A test sets m_Type and
// m_Own, builds a step with Step, starts it with Run, moves time with Heartbeat or Tick, fires a
// hub report and reads the result with Outcome.
class StepKinds : public SceneWindowTest
{
protected:
    int ScreenWidth() const override { return 800; }
    int ScreenHeight() const override { return 600; }
    void SetUp() override
    {
        // The base goes first because the lines below already use the graph's factory.
        SceneWindowTest::SetUp();
        m_Layouts = std::make_unique<WindowLayouts>();
        m_Layouts->Layout("kindtarget", KindTargetLayout());
        SGS_GetSceneServices().sceneWindowClass = SGS_Menu::GetStaticClass();
        m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<KindTargetWindow>();
        // These roles read m_Type, m_Scene and m_Own at each call, so a test changes the applet's
        // answers by assigning the member, with no new role to install.
        TST_GetTutorialApplets().tutorialAppletType = [this](SGX_Applet*) { return int32_t(m_Type); };
        // The cast undoes the one in Applet(), so for that handle the node returned is m_Applet.
        TST_GetTutorialApplets().appletNode = [](SGX_Applet* applet) { return reinterpret_cast<DAB_Node*>(applet); };
        TST_GetTutorialApplets().appletScene = [this](SGX_Applet*) { return m_Scene; };
        TST_GetTutorialApplets().appletUser = [this](SGX_Applet*) { return m_Own; };
        m_Hub = std::make_unique<SGS_TutorialAppState>();
        // The roles are installed by now, so whatever the hub asks about this applet is answered
        // by the fixture.
        m_Hub->TutorialAppState_SetActiveApplet(Applet());
        m_Options = std::make_unique<SGD_Options>();
        for (const char16_t* name : {u"tutorialtouched", u"showminigallery"})
        {
            auto* flag = new DAB_S32();
            flag->Node_SetName(name);
            m_Options->Node_ChildAttach(flag);
            flag->Value_SetCount(1);
            // The first letter picks the value: showminigallery starts with s and gets 1,
            // tutorialtouched gets 0. Another flag added to the list above would follow the same
            // rule.
            flag->S32_SetValue(name[0] == u's' ? 1 : 0, 0);
        }
        // The role lends out the pointer while the fixture stays the owner; TearDown clears the
        // role before it frees the options.
        TST_GetPresenceHost().options = [this] { return m_Options.get(); };
        m_Steps.Node_SetName(u"steps");
    }
    void TearDown() override
    {
        // Stopping comes first: a test may end with a step still running, and its node is deleted
        // in the loop below.
        m_Handler.TutorialHandler_StopStep();
        while (m_Steps.Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = m_Steps.Node_GetChildAt(0);
            m_Steps.Node_ChildDetach(child);
            KindDeleteTree(child);
        }
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        // A member that a test has already removed through Delete reads as null here and is
        // skipped, so nothing is deleted twice.
        for (const auto& made : m_Made)
            if (DAB_Node* node = made->Get()) factory->Factory_DeleteNode(&node, 0, 1);
        m_Made.clear();
        // The hub goes after the running step has been stopped, so that no step is left connected
        // to its events.
        m_Hub.reset();
        TST_GetPresenceHost().options = nullptr;
        while (m_Options->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = m_Options->Node_GetChildAt(0);
            m_Options->Node_ChildDetach(child);
            // The flags have no children, so a plain delete is enough here where steps need
            // KindDeleteTree.
            delete child;
        }
        // The roles outlive the fixture and their lambdas hold this fixture's address; left in
        // place they would reach into a dead object in the next test.
        TST_GetTutorialApplets().tutorialAppletType = nullptr;
        TST_GetTutorialApplets().appletNode = nullptr;
        TST_GetTutorialApplets().appletScene = nullptr;
        TST_GetTutorialApplets().appletUser = nullptr;
        m_Layouts.reset();
        SceneWindowTest::TearDown();
    }
    // A handle for identity only. There is a plain DAB_Node behind it, so no SGX_Applet method may
    // be called through it.
    SGX_Applet* Applet() { return reinterpret_cast<SGX_Applet*>(&m_Applet); }
    // Records a scene member for deletion in TearDown. Null passes through unrecorded, so callers
    // can wrap a creation call directly and check the result afterwards.
    template <class T> T* Keep(T* member)
    {
        if (member) m_Made.push_back(std::make_unique<RTTI_Reference<SGS_Member>>(member));
        return member;
    }
    // The factory is given the address of a local copy, so the caller's pointer keeps its old
    // value and must not be used again.
    void Delete(SGS_Member* member)
    {
        DAB_Node* node = member;
        m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 1);
    }
    // Marking an avatar as own sets just its flag. The applet's user role answers from m_Own, so a
    // test that needs both must assign that as well.
    SGS_User* User(const char16_t* name, bool own = false)
    {
        auto* user = Keep(static_cast<SGS_User*>(m_Scene->Scene_CreateMember(u"SGS_User", name, m_Scene->Scene_GetMemberNode())));
        EXPECT_NE(user, nullptr);
        // The flag is added to those the avatar already has; setting it alone would clear the
        // others.
        if (user && own) user->Visual_SetFlags(user->Visual_GetFlags() | SGS_Visual::VF_OWN);
        return user;
    }
    // The target window, started and shown.
    SGS_Menu* Window(const char16_t* name = u"target")
    {
        auto* window = Keep(static_cast<SGS_Menu*>(
            m_Scene->Scene_CreateMember(u"TST_KindTarget", name, m_Scene->Scene_GetMemberNode())));
        EXPECT_NE(window, nullptr);
        // EXPECT_NE records a failure and carries on, so a null window has to be caught here
        // before it is used.
        if (!window) return nullptr;
        // The child named usi carries the layout's path and is attached before Menu_Start. The
        // path matches the layout that SetUp registers as kindtarget.
        auto* value = static_cast<DAB_String*>(m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_string", u"usi", 1));
        value->Value_SetCount(1);
        value->String_SetValue(MOS_StringTemp(SGS_Menu::Text("gui/kindtarget.usi")), 0);
        window->Node_ChildAttach(value);
        // 400, 300 is the middle of the 800 x 600 screen.
        window->Menu_Start({400, 300}, 0, 0, 1);
        window->Menu_Show(0, 0, 0.0f);
        Beats(2);
        return window;
    }
    // A step of the kind with its menu, pages and completion, and the extra string children.
    template <class T> T* Step(const std::vector<std::pair<const char16_t*, std::vector<std::string>>>& children = {})
    {
        auto* step = new T();
        // The count is taken before the step is attached, so the first is step0 and the next
        // step1. Steps stay below m_Steps until TearDown, which keeps the names distinct within a
        // test; a menu is later looked up in the scene by this name.
        step->Node_SetName(KindText("step" + std::to_string(m_Steps.Node_GetNumOfChildren())));
        m_Steps.Node_ChildAttach(step);
        auto* completed = new DAB_S32();
        completed->Node_SetName(u":completed");
        step->Node_ChildAttach(completed);
        completed->Value_SetCount(1);
        bool hasMenu = false;
        for (const auto& [name, rows] : children)
        {
            KindStrings(step, name, rows);
            // A caller's own menu rows replace the default, so that a step never has two children
            // called menu. The kind that waits for closed windows needs this, because its window
            // names follow the arrow code in the same node.
            hasMenu = hasMenu || std::u16string(name) == u"menu";
        }
        if (!hasMenu) KindStrings(step, u"menu", {"R"});
        KindStrings(step, u"todo", {"Do it"});
        // Connected before Run, so a step that is earned during its own start is counted too.
        EVS_Connect(step->StepEarned, step, &m_Earned, m_Earned.h, &EarnCounter::OnEarned);
        return step;
    }
    // Starts the step through the real handler. A non-negative autoComplete is the number of
    // seconds after which the step completes by itself; the default of -1 leaves that out.
    void Run(SGS_TutorialStep* step, int32_t autoComplete = -1)
    {
        m_Earned.earned = 0;
        // The step takes its applet type from m_Type at this moment, so a test has to set m_Type
        // before Run.
        step->TutorialStep_SetOrder(m_Type, 1, autoComplete, -1, 0);
        m_Handler.TutorialHandler_StartStep(step);
    }
    // -1 while running, else bit 0 completed and bit 1 earned.
    int32_t Outcome(SGS_TutorialStep* step) const
    {
        // A step counts as running for as long as it has no finish deadline, whatever its
        // completed flag says.
        if (step->TutorialStep_GetFinishDeadline() == SGS_TutorialStep::kNever) return kUnfinished;
        // An earned and completed step gives 1 | 2 = 3, one passed or timed out gives 1, and one
        // ended without completion gives 0. The counter belongs to the latest Run, so read the
        // result before starting another step.
        return step->TutorialStep_IsCompleted() | (m_Earned.earned > 0 ? 2 : 0);
    }
    // Takes an absolute time and not a step forward. Tests use it to set the clock to a round
    // value such as 10 s, from which their deadlines can be worked out.
    void Heartbeat(float time)
    {
        m_Time = time;
        m_Hub->TutorialAppState_Heartbeat(time);
    }
    // Frames and a tutorial heartbeat 0.05 s on.
    void Tick(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Beats(1);
            // The time is rounded to whole hundredths before 5 is added, so the error of adding
            // 0.05 in floats does not build up: 10.05 becomes 1005, then 1010, then 10.1. The
            // tests that count ticks to a deadline depend on this.
            Heartbeat(float(std::lround(m_Time * 100.0f) + 5) / 100.0f);
        }
    }
    // Gives null both when the menu has no window and when the window has no node of that name.
    static USI_Node* Find(SGS_Menu* menu, const char16_t* name)
    {
        return menu->Menu_GetWindow() ? menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    // Cuts each character down to one byte, which is right for the ASCII names compared here and
    // for no other text.
    static std::string Narrow(const MOS_StringTemp& text) { return std::string(text.m_Text, text.m_Text + text.m_Length); }

    std::unique_ptr<WindowLayouts> m_Layouts;
    std::unique_ptr<SGS_TutorialAppState> m_Hub;
    std::unique_ptr<SGD_Options> m_Options;
    // Its address is the identity of the active applet; see Applet().
    DAB_Node m_Applet;
    // Parent of every step made by Step, which keeps stopped steps alive until TearDown.
    DAB_Node m_Steps;
    SGS_TutorialHandler m_Handler;
    EarnCounter m_Earned;
    KAT m_Type = KAT::AT_ME;
    SGS_User* m_Own = nullptr;
    // Time of the last heartbeat in seconds. Tick goes on from it, so it changes through Heartbeat
    // alone.
    float m_Time = 1.0f;
    // References and not plain pointers, because a test may delete a member before TearDown gets
    // to it.
    std::vector<std::unique_ptr<RTTI_Reference<SGS_Member>>> m_Made;
};

// A seed whose first draw modulo the count is the index.
uint32_t KindSeedPicking(uint32_t index, uint32_t count)
{
    // Tries seeds from 1 upward, each with a fresh generator, and returns the first that fits; for
    // index 1 of 3 that is the first seed whose draw leaves remainder 1. The index must be below
    // the count, or no seed ever fits and the loop does not end.
    for (uint32_t seed = 1;; ++seed)
        if (MAT_RNG_Uniform(seed).RNG_Uniform_Next() % count == index) return seed;
}
} // namespace

// The rows sit on both sides of the thresholds. A drag is measured by its length: (3, 4) is 5 and
// earns the step, (3, 3.9) is about 4.92 and does not. A rotation needs a length of 2.
TEST_F(StepKinds, GesturesOfTheOwnAvatarFinishOnTheirHubReports)
{
    m_Own = User(u"own", true);
    ASSERT_NE(m_Own, nullptr);
    SGS_TutorialAppState& hub = *m_Hub;
    struct Row
    {
        const char* what;
        // Steps are built by a function so that each one is created in its own turn, and not all
        // together when the table is set up.
        std::function<SGS_TutorialStep*()> make;
        std::function<void()> report;
        int32_t outcome;
    } rows[] = {
        {"drag (3, 4)", [&] { return Step<SGS_TutorialStep_UserDrag>(); },
         [&] { hub.AppletDragged.Event_Fire(KAT::AT_ME, MAT_Vector2{3.0f, 4.0f}); }, 3},
        {"drag (3, 3.9)", [&] { return Step<SGS_TutorialStep_UserDrag>(); },
         [&] { hub.AppletDragged.Event_Fire(KAT::AT_ME, MAT_Vector2{3.0f, 3.9f}); }, kUnfinished},
        {"drag of another applet type", [&] { return Step<SGS_TutorialStep_UserDrag>(); },
         [&] { hub.AppletDragged.Event_Fire(KAT::AT_ROOM, MAT_Vector2{30.0f, 40.0f}); }, kUnfinished},
        {"rotate (2, 0)", [&] { return Step<SGS_TutorialStep_UserRotate>(); },
         [&] { hub.AppletRotated.Event_Fire(KAT::AT_ME, MAT_Vector2{2.0f, 0.0f}); }, 3},
        {"rotate (1.9, 0)", [&] { return Step<SGS_TutorialStep_UserRotate>(); },
         [&] { hub.AppletRotated.Event_Fire(KAT::AT_ME, MAT_Vector2{1.9f, 0.0f}); }, kUnfinished},
        {"a drag is no rotation", [&] { return Step<SGS_TutorialStep_UserRotate>(); },
         [&] { hub.AppletDragged.Event_Fire(KAT::AT_ME, MAT_Vector2{20.0f, 0.0f}); }, kUnfinished},
        {"zoom of the step's type", [&] { return Step<SGS_TutorialStep_UserZoom>(); },
         [&] { hub.AppletZoomed.Event_Fire(KAT::AT_ME); }, 3},
        {"zoom of another type", [&] { return Step<SGS_TutorialStep_UserZoom>(); },
         [&] { hub.AppletZoomed.Event_Fire(KAT::AT_CHAT); }, kUnfinished},
        {"walk", [&] { return Step<SGS_TutorialStep_UserWalk>(); }, [&] { hub.UserWalked.Event_Fire(KAT::AT_ME); }, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        SGS_TutorialStep* step = row.make();
        Run(step);
        KWD& dog = step->TutorialStep_GetWatchDog();
        // Before the avatar is on screen a report does nothing.
        row.report();
        EXPECT_EQ(Outcome(step), kUnfinished);
        // The watch dog looks up its avatar on a heartbeat, not when the step starts.
        Heartbeat(m_Time + 0.05f);
        EXPECT_EQ(dog.WatchDog_GetUser(), m_Own);
        // The same state is reported twice. The second report must not connect the step again,
        // which the handler count of 1 below would reveal.
        dog.WatchDog_SetState(KWD::TARGET_VISIBLE);
        dog.WatchDog_SetState(KWD::TARGET_VISIBLE);
        ASSERT_NE(step->TutorialStep_GetMenu(), nullptr);
        EXPECT_EQ(m_Scene->FindMember<SGS_TutorialMenu>(step->Node_GetName()), step->TutorialStep_GetMenu());
        // The sum over all four events is 1, so the step listens to the one report of its kind and
        // the previous row has left nothing connected.
        EXPECT_EQ(hub.AppletDragged.Event_GetHandlerCount() + hub.AppletRotated.Event_GetHandlerCount() +
                      hub.AppletZoomed.Event_GetHandlerCount() + hub.UserWalked.Event_GetHandlerCount(),
                  1);
        row.report();
        EXPECT_EQ(Outcome(step), row.outcome);
        m_Handler.TutorialHandler_StopStep();
    }
}

// The earlier walk does not count at the start or when the avatar is found, but when the target
// becomes visible. The step is then completed without being earned and makes no menu.
TEST_F(StepKinds, AWalkStepOfAUserWhoWalkedBeforeIsPassedOnceTheAvatarShows)
{
    m_Own = User(u"own", true);
    m_Hub->TutorialAppState_UserWalked();
    ASSERT_EQ(m_Hub->TutorialAppState_GetWalkCount(), 1);
    SGS_TutorialStep* step = Step<SGS_TutorialStep_UserWalk>();
    Run(step);
    Heartbeat(m_Time + 0.05f);
    EXPECT_EQ(Outcome(step), kUnfinished);
    step->TutorialStep_GetWatchDog().WatchDog_SetState(KWD::TARGET_VISIBLE);
    EXPECT_EQ(Outcome(step), 1);
    EXPECT_EQ(step->TutorialStep_GetMenu(), nullptr);
}

// The draw picks an index in the room's user list. If that is the own avatar, the choice moves to
// the next one, or to the previous one at the end of the list: of three, drawing 1 gives 2, and
// drawing 2 gives 1.
TEST_F(StepKinds, TheContextMenuStepPicksARandomAvatarOtherThanTheOwn)
{
    struct Row
    {
        const char* what;
        std::vector<bool> own; // the room's avatars in list order
        uint32_t drawn;        // the generator's next value modulo the count
        int32_t watched;
    } rows[] = {
        {"the second of three", {false, false, false}, 1, 1},
        {"the own avatar drawn: the next", {false, true, false}, 1, 2},
        {"the own avatar drawn last: the previous", {false, false, true}, 2, 1},
        {"only the own avatar", {true}, 0, 0},
    };
    m_Type = KAT::AT_ROOM;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<SGS_User*> users;
        for (size_t i = 0; i < row.own.size(); ++i)
        {
            // One digit makes the name, so this serves for up to ten avatars.
            const std::u16string name = u"avatar" + std::u16string(1, char16_t(u'0' + i));
            users.push_back(User(name.c_str(), row.own[i]));
        }
        RTTI_List* list = m_Scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_USER, 0);
        ASSERT_NE(list, nullptr);
        // The pick is a draw modulo this count, so an avatar left over from the row before would
        // change the result.
        ASSERT_EQ(list->ListDLL_GetCount(), int(row.own.size()));
        // The generator is shared by the whole process. It is seeded just before the step runs,
        // because any other draw in between would shift the pick.
        MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(KindSeedPicking(row.drawn, uint32_t(row.own.size())));
        SGS_TutorialStep* step = Step<SGS_TutorialStep_UserContextMenu>();
        Run(step);
        KWD& dog = step->TutorialStep_GetWatchDog();
        EXPECT_EQ(dog.WatchDog_GetKind(), KWD::TK_USER);
        Heartbeat(m_Time + 0.05f);
        EXPECT_EQ(dog.WatchDog_GetUser(), users[size_t(row.watched)]);
        // The right report, but too early: the target is not visible yet, so it must be ignored.
        m_Hub->MenuContextMenuStarted.Event_Fire(KAT::AT_ROOM);
        EXPECT_EQ(Outcome(step), kUnfinished);
        dog.WatchDog_SetState(KWD::TARGET_VISIBLE);
        EXPECT_NE(step->TutorialStep_GetMenu(), nullptr);
        m_Hub->MenuContextMenuStarted.Event_Fire(KAT::AT_ME);
        EXPECT_EQ(Outcome(step), kUnfinished);
        m_Hub->MenuContextMenuStarted.Event_Fire(KAT::AT_ROOM);
        EXPECT_EQ(Outcome(step), 3);
        m_Handler.TutorialHandler_StopStep();
        // Empties the room for the next row. The references in m_Made then read as null, and
        // TearDown passes over them.
        for (SGS_User* user : users) Delete(user);
    }
    // No applet, then an applet without avatars: passed at once.
    m_Hub->TutorialAppState_SetActiveApplet(nullptr);
    SGS_TutorialStep* step = Step<SGS_TutorialStep_UserContextMenu>();
    Run(step);
    EXPECT_EQ(Outcome(step), 1);
}

// Follows a button step from start to click: the menu exists at once but stays hidden until the
// watch dog finds the button visible, then points at the anchor and not at the button as a whole.
TEST_F(StepKinds, AButtonStepPointsAtTheButtonsAnchorAndIsEarnedByAClick)
{
    SGS_Menu* window = Window();
    ASSERT_NE(window, nullptr);
    SGS_TutorialStep* step =
        Step<SGS_TutorialStep_ButtonClick>({{u"button", {"me", "TST_KindTarget", "target", "Press"}}});
    Run(step);
    KWD& dog = step->TutorialStep_GetWatchDog();
    EXPECT_EQ(dog.WatchDog_GetKind(), KWD::TK_BUTTON);
    EXPECT_EQ(Narrow(dog.WatchDog_GetAnchorName()), "CA2");
    SGS_TutorialMenu* menu = step->TutorialStep_GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Menu_IsHidden(), 1);
    Tick(2);
    ASSERT_EQ(dog.WatchDog_GetState(), KWD::TARGET_VISIBLE);
    EXPECT_EQ(menu->Menu_IsHidden(), 0);
    // Aimed at the anchor inside the button.
    PIG_Rectangle anchor;
    // Searched from the button down, since the other button has an anchor of the same name.
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(dog.WatchDog_GetButton()->FindNodeByName(MOS_StringTemp(u"CA2")), anchor));
    EXPECT_EQ(menu->TutorialMenu_GetTargetRect().left, anchor.left);
    EXPECT_EQ(menu->TutorialMenu_GetTargetRect().top, anchor.top);
    EXPECT_EQ(Outcome(step), kUnfinished);
    dog.WatchDog_GetButton()->ButtonClicked.Event_Fire(MOS_StringT<24, 1>());
    EXPECT_EQ(Outcome(step), 3);
}

// A button target needs exactly four rows. With three, five or none at all the step watches
// nothing and gets no menu, and only the automatic completion ends it.
TEST_F(StepKinds, WindowTargetsWithMalformedRowsOnlyEndByTheirTimers)
{
    ASSERT_NE(Window(), nullptr);
    struct Row
    {
        const char* what;
        std::function<SGS_TutorialStep*()> make;
    } rows[] = {
        {"button of 3 rows", [&] { return Step<SGS_TutorialStep_ButtonClick>({{u"button", {"me", "TST_KindTarget", "target"}}}); }},
        {"button of 5 rows",
         [&] { return Step<SGS_TutorialStep_ButtonClick>({{u"button", {"me", "TST_KindTarget", "target", "Press", "x"}}}); }},
        {"no bitmap", [&] { return Step<SGS_TutorialStep_BitmapShow>(); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        SGS_TutorialStep* step = row.make();
        // Sets the clock back to the same start for each row, so the tick counts below hold every
        // time.
        Heartbeat(10.0f);
        Run(step, 2);
        EXPECT_EQ(step->TutorialStep_GetWatchDog().WatchDog_GetKind(), KWD::TK_NONE);
        EXPECT_EQ(step->TutorialStep_GetMenu(), nullptr);
        // 39 ticks of 0.05 s lead to 11.95, just short of the deadline at 10 + 2 = 12 s.
        Tick(39);
        EXPECT_EQ(Outcome(step), kUnfinished);
        // The fortieth tick reaches 12 s. The result is 1 and not 3, as time completes a step
        // without earning it.
        Tick(1);
        EXPECT_EQ(Outcome(step), 1);
        m_Handler.TutorialHandler_StopStep();
    }
}

// A first row that names an applet type sets the type the watch dog looks for, even against the
// step's own. A word it does not know falls back to the step's type, here AT_ME.
TEST_F(StepKinds, TheFirstRowNamesTheAppletTypeOrTheStepsOwn)
{
    ASSERT_NE(Window(), nullptr);
    const struct
    {
        const char* row0;
        KAT type;
    } rows[] = {{"room", KAT::AT_ROOM}, {"djparty", KAT::AT_DJPARTY}, {"nonsense", KAT::AT_ME}, {"", KAT::AT_ME}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.row0);
        SGS_TutorialStep* step =
            Step<SGS_TutorialStep_ButtonClick>({{u"button", {row.row0, "TST_KindTarget", "target", "Press"}}});
        Run(step);
        EXPECT_EQ(step->TutorialStep_GetWatchDog().WatchDog_GetAppletType(), row.type);
        m_Handler.TutorialHandler_StopStep();
    }
}

TEST_F(StepKinds, BitmapAndRoomChatSteps)
{
    SGS_Menu* window = Window();
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> bitmap{"me", "TST_KindTarget", "target", "Picture"};
    // A bitmap is shown at; nothing but the timers ends it.
    SGS_TutorialStep* show = Step<SGS_TutorialStep_BitmapShow>({{u"bitmap", bitmap}});
    Heartbeat(10.0f);
    Run(show, 3);
    KWD& dog = show->TutorialStep_GetWatchDog();
    EXPECT_EQ(dog.WatchDog_GetKind(), KWD::TK_BITMAP);
    Tick(2);
    ASSERT_NE(show->TutorialStep_GetMenu(), nullptr);
    EXPECT_EQ(show->TutorialStep_GetMenu()->Menu_IsHidden(), 0);
    PIG_Rectangle picture;
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(Find(window, u"Picture"), picture));
    EXPECT_EQ(show->TutorialStep_GetMenu()->TutorialMenu_GetTargetRect().left, picture.left);
    // A step that only shows a bitmap does not listen for chat, so this report must leave it
    // running.
    m_Hub->UserRoomChat.Event_Fire(KAT::AT_ME);
    EXPECT_EQ(Outcome(show), kUnfinished);
    // With the two ticks above this makes 60, or 3 s: the deadline at 13 s is reached exactly.
    Tick(58);
    EXPECT_EQ(Outcome(show), 1);
    m_Handler.TutorialHandler_StopStep();

    // Room chat: earned by a line of the step's type, passed when the user chatted before.
    SGS_TutorialStep* chat = Step<SGS_TutorialStep_RoomChat>({{u"bitmap", bitmap}});
    Run(chat);
    EXPECT_EQ(chat->TutorialStep_GetWatchDog().WatchDog_GetKind(), KWD::TK_BITMAP);
    // Unlike the gestures, a chat line counts without a heartbeat or a visible target; only its
    // applet type has to match.
    m_Hub->UserRoomChat.Event_Fire(KAT::AT_ROOM);
    EXPECT_EQ(Outcome(chat), kUnfinished);
    m_Hub->UserRoomChat.Event_Fire(KAT::AT_ME);
    EXPECT_EQ(Outcome(chat), 3);
    m_Handler.TutorialHandler_StopStep();
    // This goes through the hub's own method, which also raises its chat count. Firing the event
    // directly, as above, did not: the step before this one still started unfinished.
    m_Hub->TutorialAppState_UserRoomChat();
    ASSERT_GT(m_Hub->TutorialAppState_GetRoomChatCount(), 0);
    chat = Step<SGS_TutorialStep_RoomChat>({{u"bitmap", bitmap}});
    Run(chat);
    EXPECT_EQ(Outcome(chat), 1);
}

// The menu is made at the start but stays hidden for a lead of a little over 1.3 s, and the
// automatic completion is counted from the moment it appears.
TEST_F(StepKinds, ABannerShowsAfterItsLeadAndCountsItsDelayFromThen)
{
    auto* banner = Step<SGS_TutorialStep_Banner>();
    auto* offset = new DAB_S32();
    offset->Node_SetName(u"offset");
    banner->Node_ChildAttach(offset);
    // Two values, x and then y, of the point the banner is placed at.
    offset->Value_SetCount(2);
    offset->S32_SetValue(120, 0);
    offset->S32_SetValue(80, 1);
    Heartbeat(10.0f);
    Run(banner, 4);
    SGS_TutorialMenu* menu = banner->TutorialStep_GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->TutorialMenu_GetTargetPoint(), (PIG_Point{120, 80}));
    Heartbeat(10.0f);
    // The lead runs from the first heartbeat after the start.
    EXPECT_EQ(static_cast<SGS_TutorialStep_Banner*>(banner)->TutorialStep_GetLeadStart(), 10.0f);
    // The bound lies between two ticks, so the comparison does not hang on float rounding. The
    // last pass goes from 11.25 to 11.30 and still finds the menu hidden.
    while (m_Time < 11.29f)
    {
        Tick();
        ASSERT_EQ(menu->Menu_IsHidden(), 1) << m_Time;
    }
    Tick(); // 11.35
    EXPECT_EQ(menu->Menu_IsHidden(), 0);
    // Not at 14 s (four seconds after the start), but at 15.35 s.
    while (m_Time < 15.29f)
    {
        Tick();
        ASSERT_EQ(Outcome(banner), kUnfinished) << m_Time;
    }
    // The menu appeared at 11.35, and four seconds later is 15.35.
    Tick();
    EXPECT_EQ(Outcome(banner), 1);
    m_Handler.TutorialHandler_StopStep();

    // Without "offset" the point is (0, 0) of the same scene.
    auto* plain = Step<SGS_TutorialStep_Banner>();
    Run(plain, 4);
    ASSERT_NE(plain->TutorialStep_GetMenu(), nullptr);
    EXPECT_EQ(plain->TutorialStep_GetMenu()->TutorialMenu_GetTargetPoint(), (PIG_Point{0, 0}));
}

// button0 is the target while the room tab is off and button1 while it is on. The switch takes
// effect at once in the running step, without a heartbeat.
TEST_F(StepKinds, TheRoomTabStepFollowsTheTabsButton)
{
    ASSERT_NE(Window(), nullptr);
    SGS_TutorialStep* step = Step<SGS_TutorialStep_ScenePlusButton>(
        {{u"button0", {"me", "TST_KindTarget", "target", "Press"}}, {u"button1", {"me", "TST_KindTarget", "target", "Other"}}});
    Run(step);
    KWD& dog = step->TutorialStep_GetWatchDog();
    EXPECT_EQ(Narrow(dog.WatchDog_GetButtonName()), "Press");
    m_Hub->TutorialAppState_RoomTabOnOff(1);
    EXPECT_EQ(Narrow(dog.WatchDog_GetButtonName()), "Other");
    m_Hub->TutorialAppState_RoomTabOnOff(0);
    EXPECT_EQ(Narrow(dog.WatchDog_GetButtonName()), "Press");
    // Left on the second button for the click, which shows that the step listens to the new target
    // and not just points at it.
    m_Hub->TutorialAppState_RoomTabOnOff(1);
    Tick(2);
    ASSERT_EQ(dog.WatchDog_GetState(), KWD::TARGET_VISIBLE);
    EXPECT_EQ(step->TutorialStep_GetMenu()->Menu_IsHidden(), 0);
    dog.WatchDog_GetButton()->ButtonClicked.Event_Fire(MOS_StringT<24, 1>());
    EXPECT_EQ(Outcome(step), 3);
}

// An activate step is passed when its gallery is open already or another one opens instead. A
// select step is passed as soon as its gallery is not the active one. Only a click on the button
// or an item of the right gallery earns them.
TEST_F(StepKinds, GalleryStepsFollowTheActiveGallery)
{
    ASSERT_NE(Window(), nullptr);
    const std::vector<std::string> button{"me", "TST_KindTarget", "target", "Press"};
    // The numbers the hub uses for two galleries. Both kinds of step below ask for the outfit one
    // by its word in the mgt row.
    constexpr int32_t outfit = 0, anim = 1;
    const auto activate = [&]() { return Step<SGS_TutorialStep_MiniGalleryActivate>({{u"button", button}, {u"mgt", {"outfit"}}}); };
    const auto select = [&]() { return Step<SGS_TutorialStep_MiniGalleryItemSelect>({{u"button", button}, {u"mgt", {"outfit"}}}); };
    struct Row
    {
        const char* what;
        std::function<SGS_TutorialStep*()> make;
        int32_t galleryAtStart;
        std::function<void(SGS_TutorialStep*)> act;
        int32_t outcome;
    } rows[] = {
        {"activate: already open", activate, outfit, [](SGS_TutorialStep*) {}, 1},
        {"activate: another opened", activate, SGS_TutorialAppState::kNoMiniGallery,
         [&](SGS_TutorialStep*) { m_Hub->TutorialAppState_MiniGalleryActivated(anim); }, 1},
        {"activate: its button clicked", activate, SGS_TutorialAppState::kNoMiniGallery,
         [&](SGS_TutorialStep* s)
         {
             // The watch dog needs these ticks to find the button; before that there is nothing to
             // click.
             Tick(2);
             s->TutorialStep_GetWatchDog().WatchDog_GetButton()->ButtonClicked.Event_Fire(MOS_StringT<24, 1>());
         },
         3},
        {"select: not open", select, anim, [](SGS_TutorialStep*) {}, 1},
        {"select: an item chosen", select, outfit,
         [&](SGS_TutorialStep*) { m_Hub->TutorialAppState_MiniGalleryItemSelected(outfit); }, 3},
        {"select: an item of another gallery", select, outfit,
         [&](SGS_TutorialStep*) { m_Hub->TutorialAppState_MiniGalleryItemSelected(anim); }, 1},
        {"select: the gallery switched", select, outfit,
         [&](SGS_TutorialStep*) { m_Hub->TutorialAppState_MiniGalleryActivated(anim); }, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Set before the step runs, because the step checks the active gallery on starting.
        m_Hub->TutorialAppState_MiniGalleryActivated(row.galleryAtStart);
        SGS_TutorialStep* step = row.make();
        Run(step);
        row.act(step);
        EXPECT_EQ(Outcome(step), row.outcome);
        m_Handler.TutorialHandler_StopStep();
    }
}

// These steps wait for a state and not for an action, so reaching it gives 1 and never 3, even
// when it happens while the step is running.
TEST_F(StepKinds, WindowsAndBrowserPanelsInTheWantedState)
{
    // Menus: only the face editor is known; it is waited for while open.
    SGS_TutorialStep* other = Step<SGS_TutorialStep_MenuClosed>({{u"menu", {"R", "shop", "inventory"}}});
    m_Hub->TutorialAppState_FaceEditorOnOff(1);
    Run(other);
    EXPECT_EQ(Outcome(other), 1);
    SGS_TutorialStep* face = Step<SGS_TutorialStep_MenuClosed>({{u"menu", {"R", "faceeditor"}}});
    Run(face);
    EXPECT_EQ(Outcome(face), kUnfinished);
    m_Hub->TutorialAppState_FaceEditorOnOff(0);
    EXPECT_EQ(Outcome(face), 1);
    m_Handler.TutorialHandler_StopStep();

    constexpr int32_t login = 0, welcome = 1, music = 2, quiz = 3, maxi = 4;
    const auto closeAll = [&]
    {
        for (int32_t type = 0; type < SGS_TutorialAppState::kBrowserTypes; ++type) m_Hub->TutorialAppState_SetBrowserState(type, 0);
    };
    // Closing "all": only when all five are closed.
    for (int32_t type : {login, music, maxi}) m_Hub->TutorialAppState_SetBrowserState(type, 1);
    SGS_TutorialStep* all = Step<SGS_TutorialStep_CloseBrowser>({{u"browser", {"all"}}});
    Run(all);
    // Closes two of the three open panels. The step must hold on while the last is open.
    for (int32_t type : {login, music})
    {
        m_Hub->TutorialAppState_SetBrowserState(type, 0);
        EXPECT_EQ(Outcome(all), kUnfinished);
    }
    m_Hub->TutorialAppState_SetBrowserState(maxi, 0);
    EXPECT_EQ(Outcome(all), 1);
    m_Handler.TutorialHandler_StopStep();
    // Closing either of two.
    for (int32_t type : {music, quiz, welcome}) m_Hub->TutorialAppState_SetBrowserState(type, 1);
    SGS_TutorialStep* either = Step<SGS_TutorialStep_CloseBrowser>({{u"browser", {"musicbrowser", "quizbrowser"}}});
    Run(either);
    // The welcome panel is open too but is not named by the step, so closing it changes nothing.
    m_Hub->TutorialAppState_SetBrowserState(welcome, 0);
    EXPECT_EQ(Outcome(either), kUnfinished);
    // One named panel is enough: the music panel is still open when the step completes.
    m_Hub->TutorialAppState_SetBrowserState(quiz, 0);
    EXPECT_EQ(Outcome(either), 1);
    m_Handler.TutorialHandler_StopStep();
    // The music panel would otherwise stay open, and the next step, which accepts any panel, would
    // not depend on the one opened for it.
    closeAll();

    // Opening "any" with a panel open: passed at once and still pointing at its button.
    ASSERT_NE(Window(), nullptr);
    m_Hub->TutorialAppState_SetBrowserState(maxi, 1);
    SGS_TutorialStep* any = Step<SGS_TutorialStep_OpenBrowser>(
        {{u"browser", {"any"}}, {u"button", {"me", "TST_KindTarget", "target", "Press"}}});
    Run(any);
    EXPECT_EQ(Outcome(any), 1);
    // Completion does not stop the step. The handler keeps it running, so the watch dog still
    // finds the button and the menu still appears.
    Tick(2);
    EXPECT_EQ(any->TutorialStep_GetWatchDog().WatchDog_GetState(), KWD::TARGET_VISIBLE);
    ASSERT_NE(any->TutorialStep_GetMenu(), nullptr);
    EXPECT_EQ(any->TutorialStep_GetMenu()->Menu_IsHidden(), 0);
    m_Handler.TutorialHandler_StopStep();
    closeAll();
    // Opening the welcome panel: another panel does not count.
    SGS_TutorialStep* open = Step<SGS_TutorialStep_OpenBrowser>({{u"browser", {"welcomebrowser"}}});
    Run(open);
    m_Hub->TutorialAppState_SetBrowserState(music, 1);
    EXPECT_EQ(Outcome(open), kUnfinished);
    m_Hub->TutorialAppState_SetBrowserState(welcome, 1);
    EXPECT_EQ(Outcome(open), 1);
}

// Stations are known to the step only through the hub, so a plain visual will do for one here.
// With none reported the step ends at once and is not completed.
TEST_F(StepKinds, TheDJStepPointsAtAStationAndIsEarnedByTakingOne)
{
    m_Type = KAT::AT_DJPARTY;
    auto* taken = Keep(static_cast<SGS_Visual*>(m_Scene->Scene_CreateMember(u"SGS_Visual", u"taken", m_Scene->Scene_GetMemberNode())));
    auto* free = Keep(static_cast<SGS_Visual*>(m_Scene->Scene_CreateMember(u"SGS_Visual", u"free", m_Scene->Scene_GetMemberNode())));
    ASSERT_TRUE(taken && free);

    // No station: ended without completion.
    SGS_TutorialStep* step = Step<SGS_TutorialStep_UserDJStation>();
    Run(step);
    EXPECT_EQ(Outcome(step), 0);
    m_Handler.TutorialHandler_StopStep();

    // A station in state 1 is preferred; selecting it earns the step.
    m_Hub->TutorialAppState_SetDJStationState(taken, 0);
    m_Hub->TutorialAppState_SetDJStationState(free, 1);
    step = Step<SGS_TutorialStep_UserDJStation>();
    Run(step);
    KWD& dog = step->TutorialStep_GetWatchDog();
    EXPECT_EQ(dog.WatchDog_GetKind(), KWD::TK_VISUAL);
    Heartbeat(m_Time + 0.05f);
    EXPECT_EQ(dog.WatchDog_GetVisual(), free);
    dog.WatchDog_SetState(KWD::TARGET_VISIBLE);
    EXPECT_NE(step->TutorialStep_GetMenu(), nullptr);
    // Selecting comes from the scene's own event and not from the hub. It is fired for the watched
    // station after it became visible.
    m_Scene->MemberSelected.Event_Fire(free, SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(Outcome(step), 3);
    m_Handler.TutorialHandler_StopStep();

    // The hub's lock report: 0 nothing, 1 earned.
    step = Step<SGS_TutorialStep_UserDJStation>();
    Run(step);
    // The lock report is heard without a heartbeat or a visible target, so a user who finds a
    // station without help still earns the step.
    m_Hub->DJPartyUserLockedStation.Event_Fire(0);
    EXPECT_EQ(Outcome(step), kUnfinished);
    m_Hub->DJPartyUserLockedStation.Event_Fire(1);
    EXPECT_EQ(Outcome(step), 3);
    m_Handler.TutorialHandler_StopStep();

    // Already locked: earned at the start, and the station is still watched.
    m_Hub->TutorialAppState_SetUserLockedStation(1);
    step = Step<SGS_TutorialStep_UserDJStation>();
    Run(step);
    EXPECT_EQ(Outcome(step), 3);
    EXPECT_EQ(step->TutorialStep_GetWatchDog().WatchDog_GetKind(), KWD::TK_VISUAL);
}

namespace
{
// Reads a file of the content folder, found relative to the test fixtures. A file that cannot be
// opened gives an empty text, which the callers notice as a missing node name.
std::string KindContentSource(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content" / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of each string node of a DES text, by the node's name.
std::map<std::string, std::vector<std::string>> KindDesStrings(const std::string& text)
{
    std::map<std::string, std::vector<std::string>> out;
    // Matches a node name and the run of numbered rows right after it, with nothing but white
    // space between. Group 1 is the name and group 2 the whole run, which is empty for a node
    // without string rows.
    const std::regex node("n = \"([^\"]+)\"((?:\\s*d[0-9]+ = \"(?:[^\"\\\\]|\\\\.)*\")*)");
    // Takes one row out of such a run. A backslash consumes the character after it, so an escaped
    // quote does not end the value; escapes are kept as written.
    const std::regex row("d[0-9]+ = \"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), node); it != std::sregex_iterator(); ++it)
    {
        // Kept in a named string because the inner iterator points into it and needs it alive for
        // the whole loop.
        const std::string rows = (*it)[2].str();
        // The entry is made even if no row follows, so a node without rows can be told from an
        // absent one. A name that occurs twice has its rows joined.
        auto& kept = out[(*it)[1].str()];
        for (auto r = std::sregex_iterator(rows.begin(), rows.end(), row); r != std::sregex_iterator(); ++r)
            kept.push_back((*r)[1].str());
    }
    return out;
}

// The check against this list goes both ways: a step of a class not named here fails, and so does
// a class here that no step uses. A new kind has to be added both here and to the client's list.
const char* const kKindClasses[] = {
    "SGS_TutorialStep_UserDrag",       "SGS_TutorialStep_UserRotate",         "SGS_TutorialStep_UserZoom",
    "SGS_TutorialStep_ButtonClick",    "SGS_TutorialStep_UserWalk",           "SGS_TutorialStep_UserContextMenu",
    "SGS_TutorialStep_BitmapShow",     "SGS_TutorialStep_RoomChat",           "SGS_TutorialStep_Banner",
    "SGS_TutorialStep_ScenePlusButton", "SGS_TutorialStep_MiniGalleryItemSelect", "SGS_TutorialStep_MiniGalleryActivate",
    "SGS_TutorialStep_MenuClosed",     "SGS_TutorialStep_UserDJStation",      "SGS_TutorialStep_OpenBrowser",
    "SGS_TutorialStep_CloseBrowser"};
// The child names under which a step may hold a window target of four rows.
const char16_t* const kKindTargets[] = {u"button", u"bitmap", u"button0", u"button1"};
} // namespace

// Checks the client's real step list instead of steps built here: every kind is used, targets and
// order rows are well formed, and each page text is translated.
TEST_F(StepKinds, TheClientsStepListUsesEveryKindAndWellFormedRows)
{
    DAB_Node* root = m_Graph.SceneGraph_GetRoot();
    auto* list = root->FindNode<SGS_TutorialStepList>(u"scene.tutorial.steplist");
    ASSERT_NE(list, nullptr);
    DAB_Node* steps = list->Node_FindNode(MOS_StringTemp(u"steps"));
    ASSERT_NE(steps, nullptr);
    std::set<std::string> used;
    for (int32_t i = 0; i < steps->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = steps->Node_GetChildAt(i);
        const std::string name = Narrow(MOS_StringTemp(child->Node_GetName()));
        SCOPED_TRACE(name);
        const std::string cls = Narrow(MOS_StringTemp(child->GetClass()->Class_GetName()));
        // This has to stay ahead of the cast below, which is unchecked; a failure here leaves the
        // test.
        ASSERT_TRUE(std::find(std::begin(kKindClasses), std::end(kKindClasses), cls) != std::end(kKindClasses)) << cls;
        used.insert(cls);
        auto* step = static_cast<SGS_TutorialStep*>(child);
        const auto* menu = step->FindNode<DAB_String>(u"menu");
        ASSERT_NE(menu, nullptr);
        // A negative code means that the first menu row is no known arrow word.
        EXPECT_GE(SGS_TutorialStep::TutorialStep_GetArrowCode(MOS_StringTemp(menu->String_GetValue(0))), 0);
        const auto* todo = step->FindNode<DAB_String>(u"todo");
        ASSERT_NE(todo, nullptr);
        EXPECT_GE(todo->Value_GetCount(), 1);
        EXPECT_LE(todo->Value_GetCount(), 3);
        EXPECT_NE(step->FindNode<DAB_S32>(u"completed"), nullptr);
        EXPECT_EQ(step->TutorialStep_IsCompleted(), 0);
        for (const char16_t* target : kKindTargets)
            if (const auto* rows = step->FindNode<DAB_Node>(target))
            {
                // The child is looked up as a plain node and its class tested afterwards. Asking
                // for a DAB_String straight away would pass over a target of the wrong class in
                // silence.
                ASSERT_TRUE(RTTI_IsKindOf(rows, DAB_String::GetStaticClass()));
                const auto* strings = static_cast<const DAB_String*>(rows);
                ASSERT_EQ(strings->Value_GetCount(), 4);
                // Creates an object of the window's class just to prove that the factory knows the
                // name; it is freed at the end of this pass.
                std::unique_ptr<RTTI_Node> made(m_Graph.SceneGraph_GetFactory()->Factory_CreateNode(
                    MOS_StringT<24, 1>(strings->String_GetValue(1)), 0));
                EXPECT_NE(made, nullptr) << Narrow(MOS_StringTemp(strings->String_GetValue(1)));
            }
    }
    // Every class found was in the list, so equal counts mean that none of the list is missing.
    EXPECT_EQ(used.size(), std::size(kKindClasses));

    // Every order row names a step and has six fields.
    for (const char16_t* type : {u"me", u"scene", u"chat", u"djparty"})
    {
        DAB_Node* node = list->Node_FindNode(MOS_StringTemp(type));
        ASSERT_NE(node, nullptr);
        const auto* order = node->FindNode<DAB_String>(u"order");
        ASSERT_NE(order, nullptr);
        ASSERT_GT(order->Value_GetCount(), 0);
        for (int32_t row = 0; row < order->Value_GetCount(); ++row)
        {
            const std::string text = Narrow(MOS_StringTemp(order->String_GetValue(row)));
            SCOPED_TRACE(text);
            std::vector<std::string> fields;
            std::stringstream in(text);
            // getline yields no field after a final comma, so a row whose sixth field is left
            // blank counts five and fails below.
            for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
            ASSERT_EQ(fields.size(), 6u);
            for (const std::string& field : fields) EXPECT_FALSE(field.empty());
            EXPECT_NE(steps->FindNode<SGS_TutorialStep>(KindText(fields[0])), nullptr);
        }
    }
    // The first room step is the walk.
    list->TutorialStepList_Resolve();
    SGS_TutorialStep* first = list->TutorialStepList_GetNextStep(KAT::AT_SCENE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Narrow(MOS_StringTemp(first->Node_GetName())), "room_walk");

    // Every page text has its rows in the five other languages.
    for (const char* lang : {"de", "es", "fr", "pt", "tr"})
    {
        SCOPED_TRACE(lang);
        const auto loca = KindDesStrings(KindContentSource(std::string("gui/") + lang + "/dab-loca-" + lang + ".des"));
        for (int32_t i = 0; i < steps->Node_GetNumOfChildren(); ++i)
        {
            const std::string name = Narrow(MOS_StringTemp(steps->Node_GetChildAt(i)->Node_GetName()));
            const auto* todo = steps->Node_GetChildAt(i)->FindNode<DAB_String>(u"todo");
            // The translation files name a node by its full path, so the step's name is set into
            // the path of the list.
            const auto found = loca.find("scene.tutorial.steplist.steps." + name + ".todo");
            ASSERT_NE(found, loca.end()) << name;
            // The same number of pages as in the original is needed, so that each page has its
            // text in every language.
            EXPECT_EQ(int32_t(found->second.size()), todo->Value_GetCount()) << name;
            for (const std::string& page : found->second) EXPECT_FALSE(page.empty()) << name;
        }
    }
}

// For each step with a window target, follows the class name to the window's template, from there
// to its layout file, and looks for the wanted node in the file's text.
TEST_F(StepKinds, TheStepsTargetsExistInTheirWindowsLayouts)
{
    DAB_Node* root = m_Graph.SceneGraph_GetRoot();
    DAB_Node* steps = root->Node_FindNode(MOS_StringTemp(u"scene.tutorial.steplist.steps"));
    ASSERT_NE(steps, nullptr);
    // Counts the targets really compared, so that the test cannot pass by skipping all of them.
    int32_t checked = 0;
    std::set<std::string> missingLayouts;
    for (int32_t i = 0; i < steps->Node_GetNumOfChildren(); ++i)
        for (const char16_t* target : kKindTargets)
        {
            const auto* rows = steps->Node_GetChildAt(i)->FindNode<DAB_String>(target);
            // Targets without four rows are left out here; their form is checked by the test
            // before this one.
            if (!rows || rows->Value_GetCount() != 4) continue;
            // The window's template: the class without its prefix, lower-cased.
            std::string key = Narrow(MOS_StringTemp(rows->String_GetValue(1)));
            // TST_KindTarget would become KindTarget and then kindtarget. For a name without an
            // underscore, find gives npos, and adding 1 wraps to 0, so the name stays whole.
            key = key.substr(key.find('_') + 1);
            for (char& c : key) c = char(std::tolower(c));
            const auto* usi = root->FindNode<DAB_String>(KindText("scene.template." + key + ".usi"));
            if (!usi || usi->Value_GetCount() == 0)
            {
                // Gathered and reported after the loop, so one window without a layout does not
                // hide the results of the others.
                missingLayouts.insert(key);
                continue;
            }
            const std::string layout = KindContentSource(Narrow(MOS_StringTemp(usi->String_GetValue(0))));
            const std::string node = Narrow(MOS_StringTemp(rows->String_GetValue(3)));
            // A plain text search: it shows that something of this name is in the layout, not of
            // which type it is or where it sits.
            EXPECT_NE(layout.find("Name_String = \"" + node + "\""), std::string::npos)
                << Narrow(MOS_StringTemp(steps->Node_GetChildAt(i)->Node_GetName())) << ": " << node;
            ++checked;
        }
    EXPECT_GT(checked, 0);
    // The text after the check is built only on failure, when the set has a first element to read.
    EXPECT_TRUE(missingLayouts.empty()) << "no layout for the window template " << *missingLayouts.begin();
}

// Runs the real tutorial applet over the client's step list, from the own avatar's view into the
// room, and records which steps are sent to the web service.
TEST_F(StepKinds, TheClientsTutorialLeadsFromTheOwnAvatarIntoTheRoom)
{
    m_Own = User(u"own", true);
    ASSERT_NE(m_Own, nullptr);
    // Declared before the web role, whose lambda writes into it, so that it is destroyed later.
    std::vector<std::string> sent;
    TST_AppletWeb web;
    web.sendTutorialStep = [&sent](const MOS_StringT<24, 1>& step)
    { sent.push_back(std::string(step.StringMemory_GetText(), step.StringMemory_GetText() + step.StringMemory_GetLength())); };
    SGX_Applet* applet = m_Applets->AppletController_AppletCreate(u"SGX_Tutorial", u"0");
    ASSERT_TRUE(RTTI_IsKindOf(applet, SGX_Tutorial::GetStaticClass()));
    auto* tutorial = static_cast<SGX_Tutorial*>(applet);
    tutorial->Tutorial_Start();
    ASSERT_NE(tutorial->Tutorial_GetStepList(), nullptr);
    SGS_Scene* own = tutorial->Applet_GetScene();
    ASSERT_NE(own, nullptr);
    const auto runFor = [&](float seconds)
    {
        // Waits by the scene's own clock and not by a number of frames, so it needs the scene time
        // to advance with each beat.
        const float until = own->Scene_GetTime() + seconds;
        while (own->Scene_GetTime() < until) Beats(1);
    };
    // Null while the tutorial has no handler, so a caller must check the result before using it.
    const auto running = [&]() -> SGS_TutorialStep*
    { return tutorial->Tutorial_GetHandler() ? tutorial->Tutorial_GetHandler()->TutorialHandler_GetStep() : nullptr; };

    // The first step of the own-avatar view watches the own avatar; a drag far enough earns it.
    runFor(2.6f);
    SGS_TutorialStep* drag = running();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(Narrow(MOS_StringTemp(drag->Node_GetName())), "me_drag");
    EXPECT_EQ(drag->TutorialStep_GetWatchDog().WatchDog_GetUser(), m_Own);
    drag->TutorialStep_GetWatchDog().WatchDog_SetState(KWD::TARGET_VISIBLE);
    ASSERT_NE(drag->TutorialStep_GetMenu(), nullptr);
    // A length of about 2.83, below the 5 that a drag needs. The list of sent steps further down
    // shows that it was not reported either.
    m_Hub->TutorialAppState_AppletDragged(MAT_Vector2{2.0f, 2.0f});
    EXPECT_EQ(drag->TutorialStep_IsCompleted(), 0);
    m_Hub->TutorialAppState_AppletDragged(MAT_Vector2{3.0f, 4.0f});
    EXPECT_EQ(drag->TutorialStep_IsCompleted(), 1);
    EXPECT_EQ(sent, std::vector<std::string>{"me_drag"});
    runFor(3.0f);
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(Narrow(MOS_StringTemp(running()->Node_GetName())), "me_turn");

    // In the room the walk comes first and is earned by the hub's walk.
    m_Type = KAT::AT_SCENE;
    m_Hub->TutorialAppState_UpdateActiveAppletType();
    runFor(2.6f);
    SGS_TutorialStep* walk = running();
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(Narrow(MOS_StringTemp(walk->Node_GetName())), "room_walk");
    walk->TutorialStep_GetWatchDog().WatchDog_SetState(KWD::TARGET_VISIBLE);
    m_Hub->TutorialAppState_UserWalked();
    EXPECT_EQ(walk->TutorialStep_IsCompleted(), 1);
    // The turn step was running but not finished when the view changed, so it is not among those
    // sent.
    EXPECT_EQ(sent, (std::vector<std::string>{"me_drag", "room_walk"}));
}
