// The tutorial applet over the program's template with the real applet and scene controllers: when
// the next step is looked up (two seconds after another applet is placed, at once after a step
// stopped), the hub's heartbeat, earned steps to the web service, the test keys, and the hub's
// AppletActivated through the applet types.
#include "applets/presence_chat_world.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_avatar.h"
#include "applets/service/sgx_tutorial.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "net/net_web_request_thread.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "support/applet_roles_stand_ins.h"
#include "support/process_switch.h"
#include "scene/sgs_dj_battle.h"
#include "support/net_test_servers.h"
#include "support/ui_roles_stand_ins.h"
#include "data/dab_value.h"
#include "windows/notifications/tutorial/sgs_tutorial_step.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using TutorialType = SGS_TutorialAppState::APPLET_TYPE;

// Records the hub's AppletActivated as "old>new".
class TutorialActivations : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TutorialActivations, "TutorialActivations", RTTI_Node)

public:
    void Watch(SGS_TutorialAppState& hub)
    {
        EVS_Connect(hub.AppletActivated, &hub, this, m_Handler, &TutorialActivations::OnActivated);
    }
    void OnActivated(const EVS_RecordT<SGX_Applet*, TutorialType, TutorialType>& record)
    {
        m_Lines.push_back(std::to_string(record.Arg<1>()) + ">" + std::to_string(record.Arg<2>()));
        m_Applets.push_back(record.Arg<0>());
    }
    EVS_HandlerTemplate<TutorialActivations> m_Handler;
    std::vector<std::string> m_Lines;
    std::vector<SGX_Applet*> m_Applets;
};

class TutorialApplet : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        TST_GetTutorialApplets().tutorialAppletType = [](SGX_Applet* applet)
        { return SGX_Tutorial::Tutorial_GetAppletType(applet); };
        TST_GetTutorialApplets().appletNode = [](SGX_Applet* applet) -> DAB_Node* { return applet; };
        m_Web.sendTutorialStep = [this](const MOS_StringT<24, 1>& step) { m_Sent.push_back(Narrow(step)); };
    }
    void TearDown() override
    {
        TST_GetTutorialApplets().tutorialAppletType = nullptr;
        TST_GetTutorialApplets().appletNode = nullptr;
        RemoveStepList();
        PresenceChatWorld::TearDown();
    }
    // A step below the list's "steps", with its saved "completed" flag.
    SGS_TutorialStep* AddStep(const char16_t* name)
    {
        DAB_Node* steps = m_List->Node_FindNode(MOS_StringTemp(u"steps"));
        auto* step = new SGS_TutorialStep();
        step->Node_SetName(name);
        steps->Node_ChildAttach(step);
        auto* completed = new DAB_S32();
        completed->Node_SetName(u":completed");
        step->Node_ChildAttach(completed);
        completed->Value_SetCount(1);
        return step;
    }
    // The order of the room applets' list: one row per step, an action step each.
    void SetSceneOrder(std::initializer_list<const char16_t*> names)
    {
        auto* list = new DAB_Node();
        list->Node_SetName(u"scene");
        m_List->Node_ChildAttach(list);
        auto* order = new DAB_String();
        order->Node_SetName(u"order");
        list->Node_ChildAttach(order);
        order->Value_SetCount(int32_t(names.size()));
        int32_t row = 0;
        for (const char16_t* name : names)
        {
            const std::u16string text = std::u16string(name) + u",1,-,-1,-1,0";
            order->String_SetValue(MOS_StringTemp(text.c_str(), int32_t(text.size())), row++);
        }
    }
    // "scene.tutorial.steplist" of the given node (a step list, or a node of another class).
    template <class T> T* AddStepList()
    {
        // The program's data holds "scene.tutorial" (with the hub) already.
        m_Folder = Root()->Node_FindNode(MOS_StringTemp(u"scene.tutorial"));
        EXPECT_NE(m_Folder, nullptr);
        // The program's own step list makes way for the test's.
        if (DAB_Node* own = m_Folder->Node_FindNode(MOS_StringTemp(u"steplist")))
        {
            m_Folder->Node_ChildDetach(own);
            DeleteTree(own);
        }
        T* list = new T();
        list->Node_SetName(u"steplist");
        m_Folder->Node_ChildAttach(list);
        auto* steps = new DAB_Node();
        steps->Node_SetName(u"steps");
        list->Node_ChildAttach(steps);
        m_List = list;
        return list;
    }
    static void DeleteTree(DAB_Node* node)
    {
        while (node->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = node->Node_GetChildAt(0);
            node->Node_ChildDetach(child);
            DeleteTree(child);
        }
        delete node;
    }
    void RemoveStepList()
    {
        if (!m_Folder) return;
        m_Folder->Node_ChildDetach(m_List);
        DeleteTree(m_List);
        m_Folder = nullptr;
    }
    SGX_Tutorial* MadeTutorial()
    {
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(u"SGX_Tutorial", u"0");
        EXPECT_TRUE(RTTI_IsKindOf(applet, SGX_Tutorial::GetStaticClass()));
        return RTTI_IsKindOf(applet, SGX_Tutorial::GetStaticClass()) ? static_cast<SGX_Tutorial*>(applet)
                                                                     : nullptr;
    }
    // Steps the scene's beats at 40 a second (the tick every tenth beat) up to the scene time.
    void RunTo(SGS_Scene* scene, float seconds)
    {
        while (m_Beat == 0 || float(m_Beat - m_FirstBeat) / 40.0f < seconds - 1e-4f)
        {
            if (m_Beat == 0)
                m_FirstBeat = m_Beat = 400;
            else
                ++m_Beat;
            scene->Scene_Step(0, m_Beat, 40, float(m_Beat) / 40.0f);
            scene->Scene_Step(1, m_Beat, 40, float(m_Beat) / 40.0f);
        }
    }
    static std::string StepName(const SGS_TutorialHandler* handler)
    {
        const SGS_TutorialStep* step = handler ? handler->TutorialHandler_GetStep() : nullptr;
        return step ? Narrow(step->Node_GetName()) : "";
    }

    DAB_Node* m_Folder = nullptr;
    DAB_Node* m_List = nullptr;
    uint32_t m_Beat = 0, m_FirstBeat = 0;
    std::vector<std::string> m_Sent;
    TST_AppletWeb m_Web;
};

} // namespace

TEST_F(TutorialApplet, AppletTypesForTheHub)
{
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"71");
    SGX_Applet* dj = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"72");
    SGX_Applet* chat = Start(5, 0);
    SGX_User own; // no template yet: the class test alone
    SGX_Applet* user = &own;
    SGX_Applet* avatar = m_Applets->AppletController_AppletCreate(u"SGX_Avatar", u"31");
    ASSERT_TRUE(room && dj && chat && user && avatar);
    room->Applet_Start(nullptr);
    dj->Applet_Start(nullptr);
    SGS_Scene* djScene = dj->Applet_GetScene();
    ASSERT_NE(djScene, nullptr);
    ASSERT_NE(djScene->Scene_CreateMember(SGS_DJBattle::GetStaticClass()->Class_GetName(), u"0",
                                          djScene->Scene_GetMemberNode()),
              nullptr);
    const struct
    {
        SGX_Applet* applet;
        int32_t type;
    } rows[] = {{user, 1}, {chat, 4}, {room, 2}, {dj, 6}, {avatar, 7}, {nullptr, 7}};
    for (const auto& row : rows)
        EXPECT_EQ(SGX_Tutorial::Tutorial_GetAppletType(row.applet), row.type)
            << (row.applet ? Narrow(row.applet->Node_GetName()) : "none");

    // The hub raises AppletActivated (applet, old, new) once per change; the same applet again
    // raises nothing, a deleted applet is no longer the active one.
    SGS_TutorialAppState hub;
    TutorialActivations log;
    log.Watch(hub);
    hub.TutorialAppState_SetActiveApplet(room);
    hub.TutorialAppState_SetActiveApplet(room);
    hub.TutorialAppState_SetActiveApplet(chat);
    hub.TutorialAppState_SetActiveApplet(dj);
    hub.TutorialAppState_SetActiveApplet(avatar);
    EXPECT_EQ(log.m_Lines, (std::vector<std::string>{"7>2", "2>4", "4>6", "6>7"}));
    EXPECT_EQ(log.m_Applets, (std::vector<SGX_Applet*>{room, chat, dj, avatar}));
    EXPECT_EQ(hub.TutorialAppState_GetActiveType(), SGS_TutorialAppState::AT_NONE);
    hub.TutorialAppState_SetActiveApplet(room);
    EXPECT_EQ(hub.TutorialAppState_GetActiveApplet(), room);
    m_Applets->AppletController_AppletDelete(room);
    Frame();
    EXPECT_EQ(hub.TutorialAppState_GetActiveApplet(), nullptr);
}

TEST_F(TutorialApplet, StepsAreLookedUpTwoSecondsAfterAnotherAppletAndAtOnceAfterAStop)
{
    SGS_TutorialAppState hub;
    SGS_TutorialStepList* list = AddStepList<SGS_TutorialStepList>();
    SGS_TutorialStep* first = AddStep(u"drag_view");
    SGS_TutorialStep* second = AddStep(u"chat_sent");
    SetSceneOrder({u"drag_view", u"chat_sent"});
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"71");
    SGX_Applet* other = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"72");
    ASSERT_TRUE(room && other);
    hub.TutorialAppState_SetActiveApplet(room);

    SGX_Tutorial* tutorial = MadeTutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->Applet_GetType(), 6);
    tutorial->Tutorial_Start();
    SGS_Scene* scene = tutorial->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    SGS_TutorialHandler* handler = tutorial->Tutorial_GetHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(scene->FindMember<SGS_TutorialHandler>(u"0"), handler);
    EXPECT_EQ(tutorial->Tutorial_GetStepList(), list);
    EXPECT_EQ(hub.TutorialAppState_GetStepList(), list);
    EXPECT_NE(list->TutorialStepList_GetList(SGS_TutorialStepList::kSteps), nullptr);

    // Started at scene time 0: the ticks at 0.25 s steps beat the hub; the step starts at 2.0 s.
    RunTo(scene, 1.75f);
    EXPECT_EQ(StepName(handler), "");
    EXPECT_NEAR(hub.TutorialAppState_GetTutorialTime(), 1.75f, 1e-3f);
    RunTo(scene, 2.0f);
    EXPECT_EQ(StepName(handler), "drag_view");
    EXPECT_FLOAT_EQ(tutorial->Tutorial_GetNextStepTime(), -1.0f);

    // Another applet placed at 2.6 s: the step stops; the next look-up is at the first tick from
    // 4.6 s on, which is 4.75 s.
    RunTo(scene, 2.6f);
    hub.TutorialAppState_SetActiveApplet(other);
    EXPECT_EQ(StepName(handler), "");
    EXPECT_NEAR(tutorial->Tutorial_GetNextStepTime(), 4.6f, 1e-3f);
    RunTo(scene, 4.5f);
    EXPECT_EQ(StepName(handler), "");
    RunTo(scene, 4.75f);
    EXPECT_EQ(StepName(handler), "drag_view");

    // Earned: reported by name. Stopped (completed): the next step at the very next tick.
    handler->StepEarned.Event_Fire(OS_ToString(u"drag_view"));
    EXPECT_EQ(m_Sent, (std::vector<std::string>{"drag_view"}));
    RunTo(scene, 4.8f);
    first->TutorialStep_SetCompleted();
    handler->StepStopped.Event_Fire(OS_ToString(u"drag_view"), SGS_TutorialHandler::SR_COMPLETED);
    EXPECT_EQ(StepName(handler), "");
    RunTo(scene, 5.0f);
    EXPECT_EQ(StepName(handler), "chat_sent");
    handler->StepEarned.Event_Fire(OS_ToString(u"chat_sent"));
    EXPECT_EQ(m_Sent, (std::vector<std::string>{"drag_view", "chat_sent"}));

    // After another applet the handler's events no longer reach the applet; when no step is due
    // nothing starts and nothing is scheduled.
    hub.TutorialAppState_SetActiveApplet(room);
    handler->StepEarned.Event_Fire(OS_ToString(u"chat_sent"));
    EXPECT_EQ(m_Sent.size(), 2u);
    second->TutorialStep_SetCompleted();
    const int32_t starts = handler->TutorialHandler_GetStartCount();
    RunTo(scene, 7.5f);
    EXPECT_EQ(handler->TutorialHandler_GetStartCount(), starts);
    EXPECT_FLOAT_EQ(tutorial->Tutorial_GetNextStepTime(), -1.0f);
}

TEST_F(TutorialApplet, TestKeysActOncePerPress)
{
    SGS_TutorialAppState hub;
    AddStepList<SGS_TutorialStepList>();
    SGS_TutorialStep* first = AddStep(u"one");
    SGS_TutorialStep* second = AddStep(u"two");
    SetSceneOrder({u"one", u"two"});
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"71");
    ASSERT_NE(room, nullptr);
    hub.TutorialAppState_SetActiveApplet(room);
    SGX_Tutorial* tutorial = MadeTutorial();
    ASSERT_NE(tutorial, nullptr);
    tutorial->Tutorial_Start();
    SGS_Scene* scene = tutorial->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    SGS_TutorialHandler* handler = tutorial->Tutorial_GetHandler();
    ASSERT_NE(handler, nullptr);
    RunTo(scene, 2.0f);
    ASSERT_EQ(StepName(handler), "one");

    // Left Alt: (left, right) per simulation step → starts of the running step.
    struct Row
    {
        int32_t left, right;
        int32_t starts;
    };
    const Row rows[] = {{1, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 0, 2}, {1, 0, 3}, {0, 0, 3}};
    for (const Row& row : rows)
    {
        tutorial->Tutorial_CheckTestKeys(row.left, row.right);
        EXPECT_EQ(handler->TutorialHandler_GetStartCount(), row.starts) << row.left << row.right;
    }
    EXPECT_EQ(StepName(handler), "one");

    // Right Alt clears the current type's steps once per press.
    first->TutorialStep_SetCompleted();
    second->TutorialStep_SetCompleted();
    tutorial->Tutorial_CheckTestKeys(0, 1);
    EXPECT_EQ(first->TutorialStep_IsCompleted() + second->TutorialStep_IsCompleted(), 0);
    first->TutorialStep_SetCompleted();
    tutorial->Tutorial_CheckTestKeys(0, 1);
    EXPECT_EQ(first->TutorialStep_IsCompleted(), 1);
    tutorial->Tutorial_CheckTestKeys(0, 0);
    tutorial->Tutorial_CheckTestKeys(0, 1);
    EXPECT_EQ(first->TutorialStep_IsCompleted(), 0);
}

// With "-tutorialtest" on the command line the steps done before are due again.
TEST_F(TutorialApplet, TheTestSwitchMakesEveryStepDueAgain)
{
    const ProcessSwitch tutorialTest(u"-tutorialtest");
    SGS_TutorialAppState hub;
    AddStepList<SGS_TutorialStepList>();
    SGS_TutorialStep* first = AddStep(u"one");
    SGS_TutorialStep* second = AddStep(u"two");
    SetSceneOrder({u"one", u"two"});
    first->TutorialStep_SetCompleted();
    second->TutorialStep_SetCompleted();
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"71");
    ASSERT_NE(room, nullptr);
    hub.TutorialAppState_SetActiveApplet(room);
    SGX_Tutorial* tutorial = MadeTutorial();
    ASSERT_NE(tutorial, nullptr);
    tutorial->Tutorial_Start();
    EXPECT_EQ(first->TutorialStep_IsCompleted() + second->TutorialStep_IsCompleted(), 0);
    RunTo(tutorial->Applet_GetScene(), 2.0f);
    EXPECT_EQ(StepName(tutorial->Tutorial_GetHandler()), "one");
    m_Applets->AppletController_AppletDelete(tutorial);
    Frame();
}

TEST_F(TutorialApplet, WithoutStepListOrHubNothingStarts)
{
    // No hub: the newest one made has gone (the data's own is not the hub then).
    std::make_unique<SGS_TutorialAppState>().reset();
    ASSERT_EQ(SGS_TutorialAppState::GetInstance(), nullptr);
    // A node of another class at the step list's place: no list.
    AddStepList<DAB_Node>();
    SGX_Tutorial* tutorial = MadeTutorial();
    ASSERT_NE(tutorial, nullptr);
    tutorial->Tutorial_Start();
    EXPECT_EQ(tutorial->Tutorial_GetStepList(), nullptr);
    SGS_Scene* scene = tutorial->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    // Without a hub the tick does nothing at all: the look-up due at 2 s stays due.
    RunTo(scene, 3.0f);
    EXPECT_NEAR(tutorial->Tutorial_GetNextStepTime(), 2.0f, 1e-3f);
    // With a hub the next tick looks up, finds no list and only beats the hub.
    SGS_TutorialAppState hub;
    RunTo(scene, 3.25f);
    EXPECT_EQ(tutorial->Tutorial_GetHandler()->TutorialHandler_GetStartCount(), 0);
    EXPECT_FLOAT_EQ(tutorial->Tutorial_GetNextStepTime(), -1.0f);
    EXPECT_NEAR(hub.TutorialAppState_GetTutorialTime(), 3.25f, 1e-3f);
}

TEST_F(TutorialApplet, AnEarnedStepReachesTheWebApi)
{
    nettest::LoopbackHttpServer server;
    NET_WebRequestThread::WebRequestThread_SetPassMs(1);
    DAB_Node root;
    auto* connection = new DAB_Node();
    connection->Node_SetName(u"connection");
    root.Node_ChildAttach(connection);
    for (const auto& [name, value] : {std::pair<const char16_t*, std::string>{u"webapiurl", server.url("")},
                                      {u"presencehost", "p.example.org"}})
    {
        auto* text = new DAB_String();
        text->Node_SetName(name);
        connection->Node_ChildAttach(text);
        text->Value_SetCount(1);
        text->String_SetValue(OS_ToString(port::kernel::Utf8ToUtf16(value)), 0);
    }
    auto* requester = new SGB_WebRequester();
    root.Node_ChildAttach(requester);
    requester->m_Token = u"TOK-7";
    requester->WebRequester_Start();
    // As the application controller installs it.
    SGX_AppletWeb::Role_Install(requester);

    SGS_TutorialAppState hub;
    AddStepList<SGS_TutorialStepList>();
    AddStep(u"chat_sent");
    SetSceneOrder({u"chat_sent"});
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"71");
    ASSERT_NE(room, nullptr);
    hub.TutorialAppState_SetActiveApplet(room);
    SGX_Tutorial* tutorial = MadeTutorial();
    ASSERT_NE(tutorial, nullptr);
    tutorial->Tutorial_Start();
    RunTo(tutorial->Applet_GetScene(), 2.0f);
    ASSERT_EQ(StepName(tutorial->Tutorial_GetHandler()), "chat_sent");
    tutorial->Tutorial_GetHandler()->StepEarned.Event_Fire(OS_ToString(u"chat_sent"));
    EXPECT_TRUE(server.waitForRequests(1));
    if (!server.requests().empty())
    {
        const nettest::HttpRequestRecord request = server.requests().back();
        EXPECT_EQ(request.target, "/api3/tutorial");
        EXPECT_EQ(request.body.rfind("type=chat_sent&token=TOK-7&", 0), 0u) << request.body;
    }
    requester->WebRequester_Stop();
    root.Node_ChildDetach(requester);
    delete requester;
    root.Node_ChildDetach(connection);
    while (connection->Node_GetNumOfChildren() > 0)
    {
        DAB_Node* child = connection->Node_GetChildAt(0);
        connection->Node_ChildDetach(child);
        delete child;
    }
    delete connection;
    NET_WebRequestThread::WebRequestThread_SetPassMs(0);
}
