// The scene controller's beat over scenes made from the small template database: beat rate and
// registration, scene order and its change event, F9, the frame-rate samples, deletion, duplicate
// names, the choice of the coarsened scene, and the grow-in of a scene's visuals.
#include "platform/app_memorys.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_body.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_timer.h"
#include "scene/sgs_scene_window.h"
#include "scene_world.h"
#include "support/frame_reports_stand_in.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_events_log.h"
#include "support/scene_host_stand_ins.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Stands in for the operating system with a processor count the test can change at run time, which
// makes the power class choosable. A test just constructs it in scope; it is never passed to the
// controller.
class ControllerOs : public SceneTestOs
{
public:
    int OS_GetNumberOfProcessors() override { return m_Processors; }
    int m_Processors = 8;
};

class ControllerWorld : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        // The name is the node's place in the database, so the "scenes" child attached below has
        // to sit under this very node before a test creates a scene.
        m_Controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"sgs_scenecontroller", u"scenecontroller", 0));
        ASSERT_NE(m_Controller, nullptr);
        m_DataBase.DataBase_GetRoot()->Node_ChildAttach(m_Controller);
        m_Controller->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"scenes", 0));
        // Set before a test calls SceneController_Start, since the rate test expects that call to
        // leave its registration in this heart beat.
        SGS_GetSceneServices().heartBeat = &m_HeartBeat;
        // The samples the controller reports land in m_Samples. The lambda holds this, so it is of
        // use only as long as the fixture lives.
        m_Reports.frameRateSample = [this](float sample) { m_Samples.push_back(sample); };
    }
    void TearDown() override
    {
        // The controller goes before the base fixture takes down the world it was created in. It
        // is null when SetUp stopped at its assertion.
        if (m_Controller) DeleteNode(m_Controller);
        m_Controller = nullptr;
        SceneWorld::TearDown();
    }

    // Goes through the controller as an applet's start would, not through MakeScene. The owner is
    // stored first and stays in m_Owners even when the controller refuses the scene and null comes
    // back, as it does for a second scene of the same name.
    SGS_Scene* Create(const char16_t* name, int32_t type = 14)
    {
        m_Owners.push_back(std::make_unique<SceneTestOwner>(m_Factory, name, type));
        return m_Controller->SceneController_SceneCreate(m_Owners.back().get());
    }
    // Calls the handler directly at 30 beats a second, so beat 3 means 0.1 s and no real time
    // passes. Tests that need 60 a second or a later clock call the handler themselves.
    void Beat(uint32_t beat)
    {
        m_Controller->RTTI_HeartBeatHandler(beat, beat, 30, float(beat) / 30.0f, 1.0f / 30.0f);
    }
    // With 0 the front scene comes first, with 1 the back one. The result shows the order as of
    // the last beat, so a test changes layers, beats and then asks.
    std::vector<std::string> Order(int32_t reversed)
    {
        CON_Array1D<SGS_Scene*> order;
        m_Controller->SceneController_GetOrderedScenes(reversed, order);
        std::vector<std::string> names;
        for (SGS_Scene* scene : order) names.push_back(Narrow(scene->Node_GetName()));
        return names;
    }

    RTTI_HeartBeat m_HeartBeat;
    SGS_SceneController* m_Controller = nullptr;
    std::vector<float> m_Samples;
    TST_FrameReports m_Reports;
};
} // namespace

TEST_F(ControllerWorld, TheBeatRateFollowsThePowerClassAndRegistersTheLatestMode)
{
    // One processor gives the low rate, two already the high one; eight shows that the rate does
    // not rise further.
    const struct
    {
        int processors;
        int32_t rate;
    } cases[] = {{1, 30}, {2, 60}, {8, 60}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.processors);
        ControllerOs os;
        os.m_Processors = k.processors;
        // Each row needs a new controller because the rate is settled once per controller and
        // would otherwise carry over from the row before.
        auto* controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"sgs_scenecontroller", u"other", 0));
        controller->SceneController_Start();
        EXPECT_EQ(controller->SceneController_GetBeatRate(), k.rate);
        // The count drops after the rate was read. For the rows with 2 and 8 processors a fresh
        // decision would now give 30, so an answer of 60 proves that the first one was stored.
        os.m_Processors = 1;
        EXPECT_EQ(controller->SceneController_GetBeatRate(), k.rate); // kept
        // The search matches node and rate together, so a registration at the wrong rate fails
        // here as well as a missing one.
        EXPECT_NE(RTTI_HeartBeat::HeartBeat_FindNodeRate(m_HeartBeat.HeartBeat_GetPending(RTTI_HeartBeat::MODE_LATEST),
                                                         controller, k.rate),
                  nullptr);
        // Deleting the controller has to take its registration along; otherwise the heart beat
        // would go on to call a node that is gone.
        DeleteNode(controller);
        EXPECT_EQ(RTTI_HeartBeat::HeartBeat_FindNode(m_HeartBeat.HeartBeat_GetPending(RTTI_HeartBeat::MODE_LATEST),
                                                     controller),
                  nullptr);
    }
}

TEST_F(ControllerWorld, ScenesAreOrderedByTopmostLayerAndFocusAndTheChangeIsReported)
{
    StartRenderer();
    m_Controller->SceneController_Start();
    int changes = 0;
    // Counts the firings of SceneOrderChanged. The event carries no arguments, so the new order
    // has to be read from the controller.
    struct Counter : RTTI_Node
    {
        int* count;
        EVS_HandlerTemplate<Counter> handler;
        void On(const EVS_RecordT<>&) { ++*count; }
    } counter;
    counter.count = &changes;
    EVS_Connect(m_Controller->SceneOrderChanged, m_Controller, &counter, counter.handler, &Counter::On);

    // The first beat turns the empty order into a single scene and fires once; the second finds
    // the same order and stays silent.
    SGS_Scene* a = Create(u"a");
    Beat(1);
    Beat(2);
    EXPECT_EQ(changes, 1) << "one scene: only the first beat differs from the empty order";

    // No beat runs between these two creations and the first row, so both arrivals and the new
    // layers reach the controller as one change and count as one event.
    SGS_Scene* b = Create(u"b");
    SGS_Scene* c = Create(u"c");
    ASSERT_TRUE(a && b && c);
    VIS_Viewport* va = a->Scene_GetViewport();
    VIS_Viewport* vb = b->Scene_GetViewport();
    VIS_Viewport* vc = c->Scene_GetViewport();
    ASSERT_TRUE(va && vb && vc);

    // The rows build on each other. After the second the layers are c 0, a 1, b 2. Maximizing b
    // puts it ahead of c in spite of its layer. In the last row a joins c in layer 0, and a wins
    // because it was raised after c.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> frontFirst;
    } cases[] = {
        {"layers", [&] { va->Viewport_SetLayer(1), vb->Viewport_SetLayer(2), vc->Viewport_SetLayer(3); },
         {"a", "b", "c"}},
        {"lower layer first", [&] { vc->Viewport_SetLayer(0); }, {"c", "a", "b"}},
        {"topmost first", [&] { vb->Viewport_Maximize(); }, {"b", "c", "a"}},
        {"focus within a layer", [&] { va->Viewport_SetLayer(0), vc->Viewport_Raise(0), va->Viewport_Raise(0); },
         {"b", "a", "c"}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        k.change();
        // Taken per row, since the counter runs on through the test. Each row must really alter
        // the order, or the expected extra event would not come.
        const int before = changes;
        Beat(3);
        EXPECT_EQ(Order(0), k.frontFirst);
        std::vector<std::string> backFirst(k.frontFirst.rbegin(), k.frontFirst.rend());
        EXPECT_EQ(Order(1), backFirst);
        EXPECT_EQ(changes, before + 1);
        // A second beat with nothing altered separates an event fired on change from one fired on
        // each beat.
        Beat(4);
        EXPECT_EQ(changes, before + 1) << "no change, no event";
    }
    // The third row maximized b and the fourth relied on it, so the state is undone only after the
    // loop.
    vb->Viewport_Unmaximize();
}

TEST_F(ControllerWorld, F9DownMinimizesAndMouseInputIsForwarded)
{
    m_Controller->SceneController_Start();
    SGS_Scene* scene = Create(u"a");
    ASSERT_NE(scene, nullptr);
    std::vector<int32_t> minimized;
    // The host receives the request to minimize. A key that does nothing leaves the list empty,
    // while F9 leaves exactly one call with the argument 0.
    TST_GetSceneHost().setMinimized = [&](int32_t state) { minimized.push_back(state); };
    // 0x78 is the Windows key code of F9 and 0x77 that of F8. The second row has the right key but
    // the wrong direction, the third the right direction but the wrong key.
    const struct
    {
        OS_InputMessage::MESSAGE_TYPE type;
        uint8_t key;
        bool minimizes;
    } cases[] = {{OS_InputMessage::MT_KEYDOWN, 0x78, true},
                 {OS_InputMessage::MT_KEYUP, 0x78, false},
                 {OS_InputMessage::MT_KEYDOWN, 0x77, false}};
    for (const auto& k : cases)
    {
        minimized.clear();
        OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, k.type);
        message.m_Character = k.key;
        // Comparing whole lists also catches a second call for a single key press.
        scene->UserInputKeyboard.Event_Fire(&message);
        EXPECT_EQ(minimized, k.minimizes ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    }

    // Keeps what the controller's own UserInput event hands on: the scene that got the input,
    // which the scene's event does not carry, and the message.
    struct Receiver : RTTI_Node
    {
        SGS_Scene* scene = nullptr;
        const OS_InputMessage* message = nullptr;
        EVS_HandlerTemplate<Receiver> handler;
        void On(const EVS_RecordT<SGS_Scene*, const OS_InputMessage*>& r)
        {
            scene = r.Arg<0>();
            message = r.Arg<1>();
        }
    } receiver;
    EVS_Connect(m_Controller->UserInput, m_Controller, &receiver, receiver.handler, &Receiver::On);
    OS_InputMessage move(MAT_Vector2{3.0f, 4.0f}, OS_InputMessage::MT_MOUSEMOVE);
    scene->UserInputMouse.Event_Fire(&move);
    EXPECT_EQ(receiver.scene, scene);
    // The address is compared, so the controller must pass on the very message and not a copy. The
    // pointer is good only during the firing.
    EXPECT_EQ(receiver.message, &move);
}

TEST_F(ControllerWorld, TheFrameRateIsSampledEveryQuarterSecond)
{
    StartRenderer();
    m_Controller->SceneController_Start();
    Create(u"a");
    // The count is process-wide: the first sample closes whatever ran before.
    for (uint32_t frame = 1; frame <= 16; ++frame)
        m_Controller->RTTI_HeartBeatHandler(frame, frame, 60, 1000.0f + float(frame) / 60.0f, 1.0f / 60.0f);
    m_Samples.clear();
    // Frames 17 to 136 are 120 frames at 60 a second, thus 2 s or eight quarters of 15 frames
    // each.
    for (uint32_t frame = 17; frame <= 16 + 15 * 8; ++frame)
        m_Controller->RTTI_HeartBeatHandler(frame, frame, 60, 1000.0f + float(frame) / 60.0f, 1.0f / 60.0f);
    // The clock is a float near 1000, where neighbouring values lie about 0.00006 s apart. A
    // quarter can therefore end a frame early or late, and the last sample may fall just outside
    // the loop, so seven are accepted too.
    ASSERT_GE(m_Samples.size(), 7u);
    ASSERT_LE(m_Samples.size(), 8u);
    for (float sample : m_Samples) EXPECT_NEAR(sample, 60.0f, 0.5f);
}

TEST_F(ControllerWorld, DeletingASceneClearsItsReferencesAndStoresItsPosition)
{
    m_Controller->SceneController_Start();
    SGS_Scene* scene = Create(u"a");
    ASSERT_NE(scene, nullptr);
    auto* stored = static_cast<DAB_Vector3*>(m_Factory.Node_Create(u"dab_vector3", u"screenposition", 1));
    ASSERT_NE(stored, nullptr);
    // This child named screenposition is where the deletion writes the scene's position. It is
    // attached before the scene is deleted, since the test expects the values in this very node.
    scene->Node_ChildAttach(stored);
    scene->m_Flags &= ~uint32_t(DAB_Node::FLAG_CONFIG);
    // Both numbers are exact in binary, so storing and reading them back adds no rounding.
    scene->Scene_SetScreenPosition({0.25f, 0.75f}, 1);
    m_Controller->SceneController_SetPointerScene(scene);
    SGS_Member* member = scene->Scene_GetMemberNode() ? MakeProbe(scene, u"m") : nullptr;
    // The controller learns of a drag through the scene's event alone; no drag channel is entered
    // here. The right button's event that follows must not take the scene away again.
    scene->MemberDragged.Event_Fire(member, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Controller->SceneController_GetDragScene(), scene);
    scene->MemberDragged.Event_Fire(member, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    EXPECT_EQ(m_Controller->SceneController_GetDragScene(), scene);

    // The controller's references have to be gone as soon as this call returns, before any beat or
    // garbage collection, because the next beat would use them.
    m_Controller->SceneController_SceneDelete(scene);
    EXPECT_EQ(m_Controller->SceneController_GetPointerScene(), nullptr);
    EXPECT_EQ(m_Controller->SceneController_GetDragScene(), nullptr);
    EXPECT_EQ(Order(0), std::vector<std::string>{});
    // Read before the garbage collection below, which may free the vector together with the scene
    // it is attached to.
    EXPECT_FLOAT_EQ(float(stored->Vector3_GetValue(0).x), 0.25f);
    EXPECT_FLOAT_EQ(float(stored->Vector3_GetValue(0).y), 0.75f);
    // Deleting no scene is allowed and does nothing.
    m_Controller->SceneController_SceneDelete(nullptr);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(m_Controller->SceneController_FindScene(u"a"), nullptr);
}

TEST_F(ControllerWorld, ASecondSceneOfOneNameIsRefusedAndTheFirstStays)
{
    m_Controller->SceneController_Start();
    SGS_Scene* first = Create(u"a");
    ASSERT_NE(first, nullptr);
    // Taken with the first scene alive. The same number after the refusal, a beat and a garbage
    // collection shows that nothing of the second scene is left behind.
    const int32_t scenesAlive = SGS_Scene::GetStaticClass()->Class_GetInstanceCount(1);
    // Emptied so that the search below sees just the lines of the refused creation.
    m_Log.m_Lines.clear();
    EXPECT_EQ(Create(u"a"), nullptr);
    bool logged = false;
    for (const std::string& line : m_Log.m_Lines)
        logged = logged || line.find("SceneController_SceneCreate(): scene already existing: a") != std::string::npos;
    EXPECT_TRUE(logged);
    Beat(1);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(SGS_Scene::GetStaticClass()->Class_GetInstanceCount(1), scenesAlive);
    // The refusal must not disturb the name lookup: the name still leads to the first scene, and
    // the order lists it once.
    EXPECT_EQ(m_Controller->SceneController_FindScene(u"a"), first);
    EXPECT_EQ(Order(0), std::vector<std::string>{"a"});
}

TEST_F(ControllerWorld, OnlyAnAtRestCoarsenedSceneWithALocalUserAndNoGrowInIsCoarsened)
{
    StartRenderer();
    m_Controller->SceneController_Start();
    SGS_Scene* scene = Create(u"room", 4);
    ASSERT_NE(scene, nullptr);
    auto* user = scene->CreateMember<SGS_User>(u"me", nullptr, 0);
    ASSERT_NE(user, nullptr);
    // The second row fulfils all conditions and each other row breaks exactly one of them, so a
    // failing row points at its condition. The user flag 0x1 is what makes the user the local one
    // here.
    const struct
    {
        const char* what;
        uint32_t flags;
        uint32_t userFlags;
        bool coarsened;
    } cases[] = {
        {"no local user", SGS_Scene::FLAG_COARSENED, 0x0, false},
        {"all conditions", SGS_Scene::FLAG_COARSENED, 0x1, true},
        {"not a coarsened applet", 0, 0x1, false},
        {"invisible", SGS_Scene::FLAG_COARSENED | SGS_Scene::FLAG_NOT_VISIBLE, 0x1, false},
        {"grow-in", SGS_Scene::FLAG_COARSENED | SGS_Scene::FLAG_GROW_IN, 0x1, false},
        {"grow-in, second flag", SGS_Scene::FLAG_COARSENED | SGS_Scene::FLAG_GROW_IN_2, 0x1, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        user->Visual_SetFlags(k.userFlags);
        // The mask takes out the bits of the row before, so the rows do not add up. FLAG_RECOARSEN
        // is set anew each time because the coarsened row clears it and the check below reads just
        // that bit.
        scene->Scene_SetFlags((scene->Scene_GetFlags() & ~uint32_t(0x40000 | 0x2000 | 0x800 | 0x8000)) | k.flags |
                              SGS_Scene::FLAG_RECOARSEN);
        CON_Array1D<SGS_Scene*> order;
        order.Array_Append(scene);
        // Called directly with a list of one scene, so neither a beat nor the scene order has a
        // say in the choice.
        m_Controller->SceneController_CoarsenTextures(order);
        // A coarsened scene takes the re-evaluation mark.
        EXPECT_EQ((scene->Scene_GetFlags() & SGS_Scene::FLAG_RECOARSEN) == 0, k.coarsened);
    }
}

namespace
{
// A visual that counts its world-changed calls.
class GrowVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(GrowVisual, "TST_GrowVisual", SGS_Visual)

public:
    // Counts without calling the base class, so the number is that of the notifications and
    // nothing else follows from them here.
    void Body_OnWorldChanged() override { ++m_WorldChanged; }
    // Sets the protected kind from outside. The test below uses kind 6 for a visual that does not
    // take part in the growing.
    void SetKind(int32_t kind) { m_Kind = kind; }
    int m_WorldChanged = 0;
};
} // namespace

TEST_F(ControllerWorld, GrowInHoldsTheFlagsUntilItsTimerEndsIt)
{
    m_Factory.Factory_RegisterClass<GrowVisual>();
    SGS_Scene* scene = MakeScene(4, u"grow");
    ASSERT_NE(scene, nullptr);
    auto* plain = scene->CreateMember<GrowVisual>(u"plain", nullptr, 0);
    auto* obstacle = scene->CreateMember<GrowVisual>(u"obstacle", nullptr, 0);
    ASSERT_TRUE(plain && obstacle);
    obstacle->SetKind(6);
    // Named with its class because the fixture's own Beat hides the one of SceneWorld. This one
    // steps a single scene and leaves the controller out. After it the test expects the visuals to
    // have their dynamics.
    SceneWorld::Beat(scene, 1);

    const uint32_t growing = SGS_Scene::FLAG_GROW_IN | SGS_Scene::FLAG_GROW_IN_2;
    scene->Scene_ScaleVisuals({0.01f, 0.01f, 0.01f}, 0.0f, 0);
    ASSERT_TRUE(plain->Body_FindDynamics() && obstacle->Body_FindDynamics());
    // Channel 0 is the scale the visual has now and channel 1 the one it is heading for.
    const float shrunk = plain->Body_FindDynamics()->Body_GetScaleChannels(0).x;
    scene->Scene_ScaleVisuals({2.0f, 2.0f, 2.0f}, 1.0f, 1);
    // The vector is a factor and not a final size: with a shrunk scale of 0.01, a factor of 2
    // heads for 0.02 and not for 2.
    EXPECT_NEAR(plain->Body_FindDynamics()->Body_GetScaleChannels(1).x, 2.0f * shrunk, 1e-5f);
    // Both flags stand for the whole growth. They also keep the scene from being coarsened, as the
    // coarsening test shows for each of them alone.
    EXPECT_EQ(scene->Scene_GetFlags() & growing, growing);
    EXPECT_TRUE(plain->Visual_GetFlags() & 0x4);
    // A second grow-in replaced the first timer.
    int timers = 0;
    for (auto* n = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_TIMER, 1)->ListDLL_GetFirst(); n;
         n = n->Node_GetNext())
        ++timers;
    EXPECT_EQ(timers, 1);
    // Period 1 and value 1 are those of the second call, which passed 1 as its last argument where
    // the first passed 0. So the timer that is left is the newer one.
    auto* timer = static_cast<SGS_Scene::ScaleTimer*>(scene->Scene_FindTimer(MOS_StringT<24, 1>(u"scaletimer")));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->m_Value, 1);
    EXPECT_FLOAT_EQ(timer->SceneTimer_GetPeriod(), 1.0f);

    // Beats 10 and 20 fall within the timer's one second and 45 lies past it, so the end is
    // handled in that last beat.
    SceneWorld::Beat(scene, 10);
    EXPECT_EQ(scene->Scene_GetFlags() & growing, growing) << "still growing";
    SceneWorld::Beat(scene, 20);
    // Taken just before the beat that ends the growth, to leave out world changes from the
    // creation and the earlier beats.
    const int obstacleBefore = obstacle->m_WorldChanged;
    SceneWorld::Beat(scene, 45);
    EXPECT_EQ(scene->Scene_GetFlags() & growing, 0u);
    EXPECT_TRUE(scene->Scene_GetFlags() & SGS_Scene::FLAG_GROW_IN_DONE);
    // Coarsening was held back during the growth, so its end asks for a new evaluation; without
    // the mark the scene would keep its old state.
    EXPECT_TRUE(scene->Scene_GetFlags() & SGS_Scene::FLAG_RECOARSEN);
    EXPECT_FALSE(plain->Visual_GetFlags() & 0x4);
    // The obstacle stood still: its one world change is the end's.
    EXPECT_EQ(obstacle->m_WorldChanged, obstacleBefore + 1);

    // A negative duration starts no timer.
    scene->Scene_ScaleVisuals({1.0f, 1.0f, 1.0f}, -1.0f, 0);
    // The flags are set as in a timed growth, but with no timer there is nothing that clears them
    // after a while.
    EXPECT_EQ(scene->Scene_GetFlags() & growing, growing);
    EXPECT_EQ(scene->Scene_FindTimer(MOS_StringT<24, 1>(u"scaletimer")), nullptr);
}

TEST_F(ControllerWorld, GrowInToFullScaleTakesAParkedVisualToItsFullSize)
{
    m_Factory.Factory_RegisterClass<GrowVisual>();
    SGS_Scene* scene = MakeScene(4, u"parked");
    ASSERT_NE(scene, nullptr);
    auto* parked = scene->CreateMember<GrowVisual>(u"parked", nullptr, 0);
    ASSERT_NE(parked, nullptr);
    // A reset visual starts small and heads for its full size over a long time.
    parked->Visual_Reset(0, 1);
    SceneWorld::Beat(scene, 1);
    ADY_Body* dynamics = parked->Body_FindDynamics();
    ASSERT_NE(dynamics, nullptr);
    // The visual is far below its full size now although its target is already 1. The two channels
    // must differ for the test to tell which one the scaling starts from.
    EXPECT_LT(dynamics->Body_GetScaleChannels(0).x, 0.1f);
    EXPECT_NEAR(dynamics->Body_GetScaleChannels(1).x, 1.0f, 1e-5f);

    // Full scale at once: the scale it was heading for, not the small one it has now.
    scene->Scene_ScaleVisuals({1.0f, 1.0f, 1.0f}, 0.0f, 0);
    // Were the factor 1 applied to the present scale, the visual would stay below 0.1 for good.
    // Both channels are read afterwards, since a duration of 0 has to move the present scale along
    // with the target.
    SceneWorld::Beat(scene, 1);
    for (int32_t target : {0, 1})
    {
        const MAT_Vector3 scale = dynamics->Body_GetScaleChannels(target);
        EXPECT_NEAR(scale.x, 1.0f, 1e-5f) << target;
        EXPECT_NEAR(scale.y, 1.0f, 1e-5f) << target;
        EXPECT_NEAR(scale.z, 1.0f, 1e-5f) << target;
    }
}

namespace
{
// A visual that the pick hits while its hit flag is set; it answers a cursor and drop kinds.
class PointerVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(PointerVisual, "TST_PointerVisual", SGS_Visual)

public:
    // Counts the call even when it misses, so a test can tell a pick that asked the visual from
    // one answered out of the stored result.
    int32_t Member_Pick(SGS_ScenePick& pick) override
    {
        ++m_Picks;
        if (m_Hit) pick.ScenePick_SetVisualCandidate(this);
        return m_Hit;
    }
    // A value unlike the fallback of 1, so the cursor test can see whether the member was asked.
    int32_t Member_GetCursor(const MAT_Vector2&) override { return 5; }
    int32_t Member_GetDropKinds(const MAT_Vector2&) override { return 3; }
    // Sets the hit, touch and hover flags in both cases, because a visual without them could be
    // left out of the pick or the touched channel. The remaining flags stay as they were.
    void SetBackground(bool on)
    {
        const uint32_t flags = Member_GetFlags() | MF_HITTABLE | MF_TOUCHABLE | MF_HOVERABLE;
        Member_SetFlags(on ? (flags | MF_BACKGROUND) : (flags & ~uint32_t(MF_BACKGROUND)));
    }
    int32_t m_Hit = 0;
    int m_Picks = 0;
};

// Three started scenes, each with one visual the pick can hit. Index 0 is the back scene and index
// 2 the front one, and the tests name scenes by that index.
class PointerWorld : public ControllerWorld
{
protected:
    void SetUp() override
    {
        ControllerWorld::SetUp();
        m_Factory.Factory_RegisterClass<PointerVisual>();
        StartRenderer();
        // The scenes ask the host for the controller to learn whether they are the pointer scene,
        // so it is set before the first beat.
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        m_Controller->SceneController_Start();
        // Back to front: a, b, c.
        const char16_t* names[] = {u"a", u"b", u"c"};
        for (int i = 0; i < 3; ++i)
        {
            m_Scene[i] = Create(names[i]);
            ASSERT_NE(m_Scene[i], nullptr);
            // A lower layer lies further in front: a gets 3, b gets 2 and c gets 1.
            m_Scene[i]->Scene_GetViewport()->Viewport_SetLayer(3 - i);
            m_Visual[i] = m_Scene[i]->CreateMember<PointerVisual>(u"v", nullptr, 0);
            ASSERT_NE(m_Visual[i], nullptr);
            m_Scene[i]->Scene_SetRendered(m_Visual[i], 1);
            m_Visual[i]->SetBackground(false);
        }
        // This beat puts the new layers into the controller's order. m_Beat starts at 2 because
        // beat 1 is used up here.
        Beat(1);
    }
    // Queues the move and no more; it takes effect in the next beat. Only the scene given here
    // gets a position, which is how a test decides where the pointer is.
    void Move(SGS_Scene* scene, float x, float y)
    {
        OS_InputMessage move(MAT_Vector2{x, y}, OS_InputMessage::MT_MOUSEMOVE);
        const uint32_t header = 0;
        scene->Scene_GetInput().SceneInput_Enqueue(&move, &header);
    }
    SGS_Scene* m_Scene[3] = {};
    PointerVisual* m_Visual[3] = {};
    uint32_t m_Beat = 2;
};
} // namespace

TEST_F(PointerWorld, ThePointerSceneIsTheFrontMostWithAPositionAndDecidesTheBackground)
{
    // In the fourth row the front scene has the pointer and hits nothing, yet a is hit behind it,
    // so the pointer is not over the background. In the first and last rows every visual is hit:
    // from scene 1 the next one behind is 0, from scene 0 there is none.
    const struct
    {
        const char* what;
        int pointer;       // scene whose queue has the move
        int32_t hits[3];   // which visuals the pick hits
        bool background[3];
        int next;          // the next scene behind that hits, -1 none
        bool overBackground;
    } cases[] = {
        {"hit in the pointer scene", 1, {1, 1, 1}, {false, false, false}, 0, false},
        {"background member", 1, {0, 1, 0}, {false, true, false}, -1, true},
        {"nothing hit", 2, {0, 0, 0}, {false, false, false}, -1, true},
        {"hit behind only", 2, {1, 0, 0}, {false, false, false}, 0, false},
        {"front scene's hit is cleared", 0, {1, 1, 1}, {false, false, false}, -1, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        for (int i = 0; i < 3; ++i)
        {
            m_Visual[i]->m_Hit = k.hits[i];
            m_Visual[i]->SetBackground(k.background[i]);
        }
        // Each row needs a point of its own. At an unchanged point a scene may answer from its
        // stored pick and would miss the new hit flags. Whole numbers also let the position be
        // compared exactly.
        const float x = 10.0f + float(m_Beat);
        Move(m_Scene[k.pointer], x, 20.0f);
        Beat(m_Beat++);
        EXPECT_EQ(m_Controller->SceneController_GetPointerScene(), m_Scene[k.pointer]);
        EXPECT_EQ(m_Controller->SceneController_GetPointerPosition().x, x);
        EXPECT_EQ(m_Controller->SceneController_GetNextPointerScene(), k.next < 0 ? nullptr : m_Scene[k.next]);
        EXPECT_EQ((m_Controller->SceneController_GetState() & SGS_SceneController::STATE_BACKGROUND) != 0,
                  k.overBackground);
        // Scenes in front of the pointer scene hold no pick result.
        for (int i = k.pointer + 1; i < 3; ++i) EXPECT_EQ(m_Scene[i]->Scene_GetPick().m_Member.Get(), nullptr);
    }

    // Without a new position every scene picks again at the stored one; the references stay.
    SGS_Scene* pointer = m_Controller->SceneController_GetPointerScene();
    const int picks = m_Visual[2]->m_Picks;
    m_Visual[2]->m_Hit = 0; // becomes invisible to the pick: mode 0 picks anew
    // No move is queued before this beat, so the pointer scene has to come from the beats before.
    Beat(m_Beat++);
    EXPECT_EQ(m_Controller->SceneController_GetPointerScene(), pointer);
    EXPECT_GE(m_Visual[2]->m_Picks, picks);
}

TEST_F(PointerWorld, TheBackgroundPickNeedsTheRightButtonAConnectionAndComesOncePerBeat)
{
    int connected = 1;
    TST_SceneEventsLog interface;
    TST_GetPresenceView().isPresenceConnected = [&] { return connected; };
    Move(m_Scene[2], 5.0f, 5.0f);
    Beat(m_Beat++);
    ASSERT_TRUE(m_Controller->SceneController_GetState() & SGS_SceneController::STATE_BACKGROUND);
    const MAT_Vector2 at{5.0f, 5.0f};
    m_Scene[2]->MouseReleased.Event_Fire(SGS_ScenePick::BT_LEFT, at);
    EXPECT_TRUE(interface.Starting("picked").empty()) << "left button";
    // The refused release must not use up the beat's one pick: after the connection is back, the
    // next release in the same beat still counts.
    connected = 0;
    m_Scene[2]->MouseReleased.Event_Fire(SGS_ScenePick::BT_RIGHT, at);
    EXPECT_TRUE(interface.Starting("picked").empty()) << "not connected";
    connected = 1;
    m_Scene[2]->MouseReleased.Event_Fire(SGS_ScenePick::BT_RIGHT, at);
    m_Scene[2]->MouseReleased.Event_Fire(SGS_ScenePick::BT_RIGHT, at);
    EXPECT_EQ(interface.Starting("picked"),
              std::vector<std::string>{"picked " + std::to_string(SGS_ScenePick::BT_RIGHT)})
        << "once per beat";
    // The allowance comes back with a beat, not with the passing of time or a release. The log is
    // not emptied, so the total grows from 1 to 2.
    Move(m_Scene[2], 6.0f, 5.0f);
    Beat(m_Beat++);
    m_Scene[2]->MouseReleased.Event_Fire(SGS_ScenePick::BT_RIGHT, at);
    EXPECT_EQ(interface.Starting("picked").size(), 2u) << "the next beat allows one more";

    // A release over a member that is not background: the member took the button.
    m_Visual[2]->m_Hit = 1;
    Move(m_Scene[2], 7.0f, 5.0f);
    Beat(m_Beat++);
    // The visual under the pointer is hit and not background, so the state is off and the count
    // stays at 2, although the beat's pick is unused.
    m_Scene[2]->MouseReleased.Event_Fire(SGS_ScenePick::BT_RIGHT, at);
    EXPECT_EQ(interface.Starting("picked").size(), 2u);
}

TEST_F(PointerWorld, ARightDragOverTheBackgroundIsNoBackgroundPickButARightClickIs)
{
    TST_SceneEventsLog interface;
    TST_GetPresenceView().isPresenceConnected = [] { return 1; };
    // One message per beat, so press, moves and release are handled in separate beats, as with a
    // real mouse.
    const auto send = [&](OS_InputMessage::MESSAGE_TYPE type, float x)
    {
        OS_InputMessage message(MAT_Vector2{x, 5.0f}, type);
        const uint32_t header = 0;
        m_Scene[2]->Scene_GetInput().SceneInput_Enqueue(&message, &header);
        Beat(m_Beat++);
    };
    send(OS_InputMessage::MT_MOUSEMOVE, 5.0f);
    ASSERT_TRUE(m_Controller->SceneController_GetState() & SGS_SceneController::STATE_BACKGROUND);
    // The first two rows press and release over the background just like the click. Only the
    // distance differs, so a release alone cannot decide; 10 pixels already count as a drag.
    const struct
    {
        const char* what;
        float to; // where the button goes up; the press is at 5
        size_t picks;
    } cases[] = {
        {"a drag of 300 pixels (the camera's turn)", 305.0f, 0},
        {"a drag of 10 pixels", 15.0f, 0},
        {"a click", 5.0f, 1},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        interface.Clear();
        // Brings the pointer back to 5 with no button down, since the row before may have ended at
        // 305 or 15.
        send(OS_InputMessage::MT_MOUSEMOVE, 5.0f);
        send(OS_InputMessage::MT_MOUSERBUTTONDOWN, 5.0f);
        // For 305 this sends moves at 5, 30 and so on up to 280; for 15 just the one at 5. For the
        // click it sends none, and the move after the loop stays on the spot.
        for (float x = 5.0f; x < k.to; x += 25.0f) send(OS_InputMessage::MT_MOUSEMOVE, x);
        send(OS_InputMessage::MT_MOUSEMOVE, k.to);
        send(OS_InputMessage::MT_MOUSERBUTTONUP, k.to);
        // One more beat without input, so a pick reported a beat after the release would be
        // counted too.
        Beat(m_Beat++);
        EXPECT_EQ(interface.Starting("picked").size(), k.picks);
        if (k.picks)
        {
            EXPECT_EQ(interface.Starting("picked")[0], "picked " + std::to_string(SGS_ScenePick::BT_RIGHT));
        }
    }
}

TEST_F(PointerWorld, TheCursorFollowsTheTouchedMemberAndFallsBack)
{
    ASSERT_NE(m_Window, nullptr);
    // The first beat lets the visual be touched. The second, with a new position, is the one whose
    // cursor is checked.
    m_Visual[2]->m_Hit = 1;
    Move(m_Scene[2], 5.0f, 5.0f);
    Beat(m_Beat++);
    Move(m_Scene[2], 6.0f, 5.0f); // the cursor is set while the input holds a position
    Beat(m_Beat++);
    EXPECT_EQ(m_Scene[2]->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), m_Visual[2]);
    EXPECT_EQ(m_Window->AppWindow_GetCursorKind(), 5);
    m_Visual[2]->m_Hit = 0;
    Move(m_Scene[2], 7.0f, 5.0f);
    Beat(m_Beat++);
    EXPECT_EQ(m_Scene[2]->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), nullptr);
    // The fallback comes in the same beat in which the touched channel is left, so the old
    // member's cursor does not linger.
    EXPECT_EQ(m_Window->AppWindow_GetCursorKind(), 1);
}

namespace
{
// A drag label the pick can hit like any pointer visual.
class PointerLabel : public PointerVisual, public SGS_SceneDragLabel
{
    RTTI_DECLARE_CLASS_INLINE(PointerLabel, "TST_PointerLabel", PointerVisual)

public:
    void DragLabel_Start() override {}
    int32_t DragLabel_Fill(SGS_DragItem*) override { return 1; }
    int32_t DragLabel_GetKind() const override { return 3; }
    int32_t DragLabel_GetId() const override { return 201; }
    void DragLabel_SetDropIcon(int32_t) override {}
};
} // namespace

// The button went down in the front scene, so only it hears the moves (its viewport holds the pointer).
TEST_F(PointerWorld, ACarriedDragLabelIsOverTheSceneBehindWhereItsOwnSceneHasNothing)
{
    m_Factory.Factory_RegisterClass<PointerLabel>();
    SGS_Scene* menus = m_Scene[2];
    auto* label = menus->CreateMember<PointerLabel>(u"label", nullptr, 0);
    ASSERT_NE(label, nullptr);
    menus->Scene_SetRendered(label, 1);
    label->SetBackground(false);
    PointerVisual* strip = m_Visual[2];
    // Each of the two is carried in some row, so both get the drag flag before one is put on the
    // drag channel.
    for (SGS_Member* m : {static_cast<SGS_Member*>(label), static_cast<SGS_Member*>(strip)})
        m->Member_SetFlags(m->Member_GetFlags() | SGS_Member::MF_DRAGGABLE);
    PointerVisual* floor = m_Visual[1];
    PointerVisual* room = m_Visual[0];

    // A carried label lets the pointer through to scene 1 when its own scene has nothing there but
    // the label itself or a background. A window there holds the pointer in scene 2. With no hit
    // behind either, it also stays in 2, and without a label the front scene keeps it whatever
    // lies behind.
    const struct
    {
        const char* what;
        SGS_Member* carried;  // member on the drag channel of the front scene, none for no drag
        int32_t labelHit, stripHit, stripBackground, floorHit;
        int pointer;          // expected scene under the pointer
    } cases[] = {
        {"label over the room", label, 0, 0, 0, 1, 1},
        {"label over itself only", label, 1, 0, 0, 1, 1},
        {"label over a background of its scene", label, 0, 1, 1, 1, 1},
        {"label over a window of its scene", label, 0, 1, 0, 1, 2},
        {"label over nothing anywhere", label, 0, 0, 0, 0, 2},
        {"no drag", nullptr, 0, 0, 0, 1, 2},
        {"a window dragged, not a label", strip, 0, 0, 0, 1, 2},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        // Ends the carrying of the row before. The controller's drag scene follows from the
        // channel's events, which the assertion two lines on checks for both directions.
        menus->Scene_ReleaseInputChannel(SGS_Member::CH_DRAGGED);
        if (k.carried) menus->Scene_SetInputFocus(SGS_Member::CH_DRAGGED, k.carried);
        ASSERT_EQ(m_Controller->SceneController_GetDragScene(), k.carried ? menus : nullptr);
        label->m_Hit = k.labelHit;
        strip->m_Hit = k.stripHit;
        strip->SetBackground(k.stripBackground != 0);
        strip->Member_SetFlags(strip->Member_GetFlags() | SGS_Member::MF_DRAGGABLE);
        floor->m_Hit = k.floorHit;
        room->m_Hit = 0;
        const float x = 10.0f + float(m_Beat);
        // The front scene alone receives the move, whatever scene is expected. Where that is scene
        // 1, the controller has to pass the position on, and the x checked below is still the one
        // sent here.
        Move(menus, x, 20.0f);
        Beat(m_Beat++);
        EXPECT_EQ(m_Controller->SceneController_GetPointerScene(), m_Scene[k.pointer]);
        EXPECT_EQ(m_Controller->SceneController_GetPointerPosition().x, x);
        // Being the pointer scene is not enough: the scene behind must also have picked at the
        // handed-on point.
        if (k.pointer == 1) { EXPECT_EQ(m_Scene[1]->Scene_GetPick().m_Member.Get(), floor); }
    }
}

TEST(MemoryPressure, LevelsFollowTheAvailableMemoryAndTestsCanSetTheAnswer)
{
    // The levels are not in order of severity: falling memory gives 0, 1, 3 and then 2. The bounds
    // 300000000 and 200000000 belong to the lower side, while 150000000 still gives 3. A failed
    // query gives 0 even with 0 bytes reported.
    const struct
    {
        bool queried;
        uint64_t available;
        int32_t level;
    } cases[] = {{false, 0, 0},          {true, 300000001, 0}, {true, 300000000, 1}, {true, 200000001, 1},
                 {true, 200000000, 3},   {true, 150000000, 3}, {true, 149999999, 2}, {true, 0, 2}};
    for (const auto& k : cases)
        EXPECT_EQ(APP_MemoryS::MemoryS_MemoryPressureFor(k.queried, k.available), k.level) << k.available;
    APP_MemoryS::MemoryS_SetMemoryPressureAnswer(3);
    EXPECT_EQ(APP_MemoryS::MemoryS_GetMemoryPressure(), 3);
    // A negative answer switches back to measuring. The result then depends on the machine, so
    // just its range can be checked. It must be reset, as the answer is static and would reach
    // later tests.
    APP_MemoryS::MemoryS_SetMemoryPressureAnswer(-1);
    const int32_t measured = APP_MemoryS::MemoryS_GetMemoryPressure();
    EXPECT_TRUE(measured >= 0 && measured <= 3);
}

namespace
{
// A scene window whose drawn geometry the test sets.
class PacedMenuWindow : public REN_MenuWindow
{
public:
    void MenuWindow_Render(int32_t, int32_t, MODE, std::vector<REN_WindowQuad>*) override {}
    void MenuWindow_AddSignature(int32_t, int32_t, REN_Signature& signature) override
    {
        signature.Signature_Add(m_Corner);
    }
    MAT_Vector4 MenuWindow_GetColor() const override { return {1, 1, 1, 1}; }
    void MenuWindow_SetColor(const MAT_Vector4&) override {}
    MAT_Vector2 m_Corner{10.0f, 10.0f};
};

// The pacer is switched on as the program does at its start, and back off afterwards.
struct PacerSwitchedOn
{
    PacerSwitchedOn()
    {
        REN_FramePacer::GetInstance().Pacer_Reset();
        REN_FramePacer::GetInstance().Pacer_SetEnabled(1);
    }
    ~PacerSwitchedOn() { REN_FramePacer::GetInstance().Pacer_Reset(); }
};
} // namespace

TEST_F(ControllerWorld, ABeatDrawsOnlyWhenItsFrameWouldDifferFromTheLastOne)
{
    StartRenderer();
    m_Controller->SceneController_Start();
    SGS_Scene* scene = Create(u"a");
    ASSERT_NE(scene, nullptr);
    auto* body = static_cast<SGS_Body*>(scene->Scene_CreateMember(u"SGS_Body", u"b", scene->Scene_GetMemberNode()));
    ASSERT_NE(body, nullptr);
    PacedMenuWindow window;
    REN_Menu* menu = scene->Scene_GetRenderScene()->Scene_CreateMenu();
    // The menu keeps a pointer to a local window, which is why it is taken off again at the end of
    // the test: the scene outlives the window and goes in TearDown.
    menu->Menu_SetWindow(&window);
    menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
    PacerSwitchedOn pacer;
    uint32_t beat = 0;
    // The scenes drawn over the beats at 60 a second, the action run before each.
    const auto drawn = [&](int beats, const std::function<void(int)>& before)
    {
        const uint32_t start = scene->Scene_GetRenderCount();
        for (int i = 0; i < beats; ++i)
        {
            before(i);
            ++beat;
            // Later than any beat before: the frame-rate count is process-wide.
            m_Controller->RTTI_HeartBeatHandler(beat, beat, 60, 3000.0f + float(beat) / 60.0f, 1.0f / 60.0f);
        }
        return int(scene->Scene_GetRenderCount() - start);
    };
    const auto nothing = [](int) {};
    EXPECT_GE(drawn(10, nothing), 3) << "the first frames";
    // Dropped because the first sample may span the jump to this test's clock and would not be
    // near 60.
    m_Samples.clear();

    EXPECT_EQ(drawn(60, nothing), 0) << "nothing changed";
    EXPECT_EQ(drawn(60, [&](int i) { body->Body_SetPlacementXYZ({float(i + 1), 0.0f, 0.0f}); }), 60)
        << "a member moves";
    // Two places in turn still differ from one frame to the next. The last step, 59, is odd and
    // leaves the body at 8, so the line below places it where it already is and nothing is drawn.
    EXPECT_EQ(drawn(60, [&](int i) { body->Body_SetPlacementXYZ({float(i % 2 ? 8 : 7), 0.0f, 0.0f}); }), 60);
    EXPECT_EQ(drawn(60, [&](int) { body->Body_SetPlacementXYZ({8.0f, 0.0f, 0.0f}); }), 0) << "placed where it is";
    EXPECT_EQ(drawn(60, [&](int i) { window.m_Corner.x = float(i); }), 60) << "a window moves";
    // The flag starts at 1 and the first step sets 0, so each of the 30 beats flips it. The last
    // sets 1 and leaves the window shown.
    EXPECT_EQ(drawn(30, [&](int i) { menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, i % 2); }), 30) << "it shows and hides";
    // A pose that advances in each beat is drawn in one of four, so 60 beats give 15 frames, while
    // the moves above are drawn in full.
    EXPECT_EQ(drawn(60, [](int) { REN_FramePacer::GetInstance().Pacer_MarkPoseAdvanced(); }), 15) << "an idle pose";
    // The frame-rate samples stay the timer's rate, drawn or not.
    ASSERT_FALSE(m_Samples.empty());
    for (float sample : m_Samples) EXPECT_NEAR(sample, 60.0f, 0.5f);

    VIS_AppWindow* app = VIS_AppWindow::AppWindow_GetInstance();
    ASSERT_NE(app, nullptr);
    app->Deactivated.Event_Fire();
    // Without focus the body still moves in each beat, but one beat in six is drawn, so 60 beats
    // give 10 frames.
    EXPECT_EQ(drawn(60, [&](int i) { body->Body_SetPlacementXYZ({float(i), 1.0f, 0.0f}); }), 10) << "unfocused";
    app->Minimized.Event_Fire();
    EXPECT_EQ(drawn(60, [&](int i) { body->Body_SetPlacementXYZ({float(i), 2.0f, 0.0f}); }), 0) << "minimized";
    app->Restored.Event_Fire();
    app->Activated.Event_Fire();
    // The action does nothing, but the body moved while the window was minimized and none of that
    // was drawn. The first beat afterwards has to catch up at once.
    EXPECT_EQ(drawn(1, nothing), 1) << "restored";
    menu->Menu_SetWindow(nullptr);
}

namespace
{
// A member that, like a window sliding into place, moves its window on in its render step only.
class SlidingMember : public SGS_Member
{
    RTTI_DECLARE_CLASS_INLINE(SlidingMember, "TST_SlidingMember", SGS_Member)

public:
    // Moves the corner by one pixel per call until it reaches the target and then leaves it alone.
    // Calls are counted before the test for a window, so the resting steps count too.
    void Member_Render() override
    {
        ++m_Steps;
        if (m_Window && m_Window->m_Corner.x < m_Target) m_Window->m_Corner.x += 1.0f;
    }
    PacedMenuWindow* m_Window = nullptr;
    float m_Target = 0.0f;
    int m_Steps = 0;
};
} // namespace

// The frame the pacer leaves out still brings the members' render state up to the beat: a window
// that moves on only there keeps moving, each of its steps is drawn, and it rests once in place.
TEST_F(ControllerWorld, AWindowMovedOnlyByItsRenderStepKeepsMovingWhileNothingElseChanges)
{
    m_Factory.Factory_RegisterClass<SlidingMember>();
    StartRenderer();
    m_Controller->SceneController_Start();
    SGS_Scene* scene = Create(u"a");
    ASSERT_NE(scene, nullptr);
    // A scene draws its members through its camera.
    scene->Scene_SetCamera(scene->Scene_GetCamera(u"cam-main", 1));
    ASSERT_TRUE(scene->Scene_HasCamera());
    auto* sliding = scene->CreateMember<SlidingMember>(u"s", nullptr, 0);
    ASSERT_NE(sliding, nullptr);
    scene->Scene_SetRendered(sliding, 1);
    PacedMenuWindow window;
    REN_Menu* menu = scene->Scene_GetRenderScene()->Scene_CreateMenu();
    menu->Menu_SetWindow(&window);
    menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
    PacerSwitchedOn pacer;
    uint32_t beat = 0;
    // The beat number runs on from call to call, so the clock does not jump between the phases of
    // the test.
    const auto drawn = [&](int beats)
    {
        const uint32_t start = scene->Scene_GetRenderCount();
        for (int i = 0; i < beats; ++i, ++beat)
            m_Controller->RTTI_HeartBeatHandler(beat, beat, 60, 5000.0f + float(beat) / 60.0f, 1.0f / 60.0f);
        return int(scene->Scene_GetRenderCount() - start);
    };
    // The first frames, and the camera taking its place.
    drawn(120);
    ASSERT_EQ(drawn(30), 0) << "at rest";

    sliding->m_Window = &window;
    // The corner starts at x 10, so the target is 30 and the way takes 20 steps of one pixel.
    sliding->m_Target = window.m_Corner.x + 20.0f;
    const int steps = sliding->m_Steps;
    // 40 beats are twice what the slide needs: 20 that move the window and 20 at rest, in which
    // the render step must go on without a frame being drawn.
    const int frames = drawn(40);
    EXPECT_EQ(sliding->m_Steps - steps, 40) << "the render step runs every beat";
    EXPECT_FLOAT_EQ(window.m_Corner.x, sliding->m_Target) << "the window reached its place";
    // Each of the 20 steps is drawn, the first one beat after it was made.
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(drawn(30), 0) << "in place";
    menu->Menu_SetWindow(nullptr);
}

namespace
{
// A scene window drawn as one 10 by 10 pixel box at its corner, which takes clicks.
class BoxMenuWindow : public PacedMenuWindow
{
public:
    // Answers only the collecting pass and leaves others without quads. The corners go round from
    // the top left by way of the top right, and the area flag makes the quad count for clicks. The
    // signature comes from the base class, so moving the box also counts as a change of the frame.
    void MenuWindow_Render(int32_t, int32_t, MODE mode, std::vector<REN_WindowQuad>* quads) override
    {
        if (mode != MODE_COLLECT || !quads) return;
        REN_WindowQuad quad;
        quad.m_Flags = REN_RenderArea::QUAD_AREA_FLAG;
        const MAT_Vector2 a = m_Corner, b{m_Corner.x + 10.0f, m_Corner.y + 10.0f};
        quad.m_Corners[0] = a;
        quad.m_Corners[1] = {b.x, a.y};
        quad.m_Corners[2] = b;
        quad.m_Corners[3] = {a.x, b.y};
        quads->push_back(quad);
    }
};

// A member that reads its window's screen areas in its render step, as a window kept on screen does.
class AreaReadingMember : public SGS_Member
{
    RTTI_DECLARE_CLASS_INLINE(AreaReadingMember, "TST_AreaReadingMember", SGS_Member)

public:
    // Asks for the areas during the scene's render step, in each beat and before the test reads
    // them. An area worked out there must not stand for geometry that has changed since.
    void Member_Render() override
    {
        if (m_Menu) m_Menu->Menu_UpdateRenderArea(0);
    }
    REN_Menu* m_Menu = nullptr;
};
} // namespace

// The areas a click is tested against follow the window's drawn geometry at the beat it changed,
// whether the pacer draws that beat (focused) or leaves it out (unfocused, just after a frame).
TEST_F(ControllerWorld, AWindowsClickAreasFollowItsGeometryOnTheBeatItChangesDrawnOrNot)
{
    m_Factory.Factory_RegisterClass<AreaReadingMember>();
    StartRenderer();
    m_Controller->SceneController_Start();
    SGS_Scene* scene = Create(u"a");
    ASSERT_NE(scene, nullptr);
    scene->Scene_SetCamera(scene->Scene_GetCamera(u"cam-main", 1));
    auto* reader = scene->CreateMember<AreaReadingMember>(u"r", nullptr, 0);
    ASSERT_NE(reader, nullptr);
    scene->Scene_SetRendered(reader, 1);
    BoxMenuWindow window;
    REN_Menu* menu = scene->Scene_GetRenderScene()->Scene_CreateMenu();
    menu->Menu_SetWindow(&window);
    menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
    reader->m_Menu = menu;
    PacerSwitchedOn pacer;
    VIS_AppWindow* app = VIS_AppWindow::AppWindow_GetInstance();
    ASSERT_NE(app, nullptr);
    uint32_t beat = 0;
    const auto beats = [&](int count)
    {
        const uint32_t start = scene->Scene_GetRenderCount();
        for (int i = 0; i < count; ++i, ++beat)
            m_Controller->RTTI_HeartBeatHandler(beat, beat, 60, 6000.0f + float(beat) / 60.0f, 1.0f / 60.0f);
        return int(scene->Scene_GetRenderCount() - start);
    };
    // Focused, the changed beat is drawn at once. Unfocused, a frame was drawn one beat earlier
    // and the next is not due yet, so the change is left out of the picture but not out of the
    // areas.
    const struct
    {
        bool focused;
        float x;
        int drawn; // frames drawn in the beat of the change
    } cases[] = {{true, 100.0f, 1}, {true, 200.0f, 1}, {false, 300.0f, 0}, {false, 50.0f, 0}};
    beats(120);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.focused ? "focused" : "unfocused") << ", box at " << c.x);
        if (c.focused)
            app->Activated.Event_Fire();
        else
            app->Deactivated.Event_Fire();
        // At rest, and, unfocused, just after a frame.
        window.m_Corner.x += 1.0f;
        beats(30);
        ASSERT_EQ(beats(30), 0) << "at rest";
        if (!c.focused)
        {
            // After the long rest a frame is due, so this shift is drawn in a single beat. That
            // starts the wait in which the row's own change falls.
            window.m_Corner.x += 1.0f;
            ASSERT_EQ(beats(1), 1);
        }
        window.m_Corner = {c.x, 40.0f};
        EXPECT_EQ(beats(1), c.drawn);
        // The rectangle holds left, top, right and bottom. For a corner at 300, 40 it must be 300,
        // 40, 310, 50 right after the beat, although that beat drew nothing.
        const float* box = menu->Menu_GetBounds().m_Rect;
        EXPECT_FLOAT_EQ(box[0], c.x);
        EXPECT_FLOAT_EQ(box[1], 40.0f);
        EXPECT_FLOAT_EQ(box[2], c.x + 10.0f);
        EXPECT_FLOAT_EQ(box[3], 50.0f);
    }
    // The last row leaves the application window unfocused, so the focus is given back.
    app->Activated.Event_Fire();
    // Reader and menu both stay in the scene until TearDown, so the links to the menu and to the
    // local window are cut before the window goes.
    reader->m_Menu = nullptr;
    menu->Menu_SetWindow(nullptr);
}

TEST_F(ControllerWorld, WithoutAColourClearAFrameInWhichNoSceneDrawsIsNeitherDrawnNorShown)
{
    StartRenderer();
    m_Controller->SceneController_Start();
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(renderer, nullptr);
    uint32_t beat = 0;
    // Counts the renderer's frames and not those of a scene, since the first two phases have none.
    // The pacer is not switched on here, so it holds back no beat.
    const auto frames = [&](int beats)
    {
        const int32_t start = renderer->m_FrameCount;
        for (int i = 0; i < beats; ++i, ++beat)
            m_Controller->RTTI_HeartBeatHandler(beat, beat, 60, 4000.0f + float(beat) / 60.0f, 1.0f / 60.0f);
        return renderer->m_FrameCount - start;
    };
    EXPECT_EQ(frames(5), 5) << "a cleared frame is the frame drawn, scenes or not";
    // While a background applet draws the backdrop, frames are not cleared first.
    renderer->m_FrameFlags &= ~uint32_t(REN_Renderer::FRAME_CLEAR_COLOR);
    EXPECT_EQ(frames(5), 0) << "no scene to draw";
    ASSERT_NE(Create(u"a"), nullptr);
    EXPECT_EQ(frames(5), 5) << "a scene draws";
    // The flag belongs to the renderer reached through a static call, so it is put back for
    // whatever uses that renderer next.
    renderer->m_FrameFlags |= REN_Renderer::FRAME_CLEAR_COLOR;
}
