// A scene's state: what its begin sets up, the dress code, music, arc and edit mode, and its
// visibility from the viewport's window state and its own active flag.
#include "platform/os_input_message.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene_world.h"
#include "support/room_editing_stand_in.h"
#include "support/scene_events_log.h"
#include "support/scene_host_stand_ins.h"
#include "scene/sgs_scene_switches.h"

namespace
{

// Records the scene's state events.
class SceneStateLog : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(SceneStateLog, "SceneStateLog", RTTI_Node)

public:
    // Call this after MakeScene, as the tests do, so that events raised while the scene begins
    // stay out of the log. All five events append to one list, which makes their order relative to
    // each other testable.
    void Watch(SGS_Scene* scene)
    {
        EVS_Connect(scene->MusicStopped, scene, this, m_Handlers[0], &SceneStateLog::OnMusicStopped);
        EVS_Connect(scene->MusicStarted, scene, this, m_Handlers[1], &SceneStateLog::OnMusicStarted);
        EVS_Connect(scene->SceneEditModeOnOff, scene, this, m_Handlers[2], &SceneStateLog::OnEditMode);
        EVS_Connect(scene->SceneVisibilityChanged, scene, this, m_Handlers[3], &SceneStateLog::OnVisibility);
        EVS_Connect(scene->SceneArcModeOnOff, scene, this, m_Handlers[4], &SceneStateLog::OnArcMode);
    }
    void OnMusicStopped(const EVS_RecordT<>&) { m_Lines.push_back("music stopped"); }
    void OnMusicStarted(const EVS_RecordT<int32_t>& r)
    {
        m_Lines.push_back("music " + std::to_string(r.Arg<0>()));
    }
    void OnEditMode(const EVS_RecordT<int32_t>& r)
    {
        m_Lines.push_back("edit " + std::to_string(r.Arg<0>()));
    }
    void OnVisibility(const EVS_RecordT<int32_t>& r)
    {
        m_Lines.push_back("visible " + std::to_string(r.Arg<0>()));
    }
    void OnArcMode(const EVS_RecordT<int32_t>& r) { m_Lines.push_back("arc " + std::to_string(r.Arg<0>())); }

    // The tests compare the whole list, so a missing, extra or reordered event fails as well as a
    // wrong value.
    std::vector<std::string> m_Lines;

private:
    // One handler per event, in the order Watch connects them.
    EVS_HandlerTemplate<SceneStateLog> m_Handlers[5];
};

class SceneStateTest : public SceneWorld
{
protected:
    // A room controller node with an optional "dresscode" child of the given type.
    DAB_Node* MakeController(const char16_t* type, const char16_t* value)
    {
        DAB_Node* controller = m_Factory.Node_Create(u"dab_node", u"controller", 0);
        // Listed at once so that TearDown deletes it. The child made below is not listed, it hangs
        // on the controller.
        m_Controllers.push_back(controller);
        if (type)
        {
            DAB_Node* code = m_Factory.Node_Create(type, u"dresscode", 1);
            // The value is given as text so that the same call fills a dab_s32 and a dab_string.
            // With a type set, the value must not be null.
            code->Value_SetFromText(0, DAB_Text(value));
            controller->Node_ChildAttach(code);
        }
        return controller;
    }
    void TearDown() override
    {
        // Runs before the base teardown, because deleting a node still needs the factory.
        for (DAB_Node* node : m_Controllers) DeleteNode(node);
        SceneWorld::TearDown();
    }

    // Nodes that TearDown must delete. The edit mode test also puts its user data nodes here.
    std::vector<DAB_Node*> m_Controllers;
    SceneStateLog m_Events;
};

} // namespace

TEST_F(SceneStateTest, BeginSetsUpTheSceneForItsApplet)
{
    const struct
    {
        // Type -1 makes a scene without an owner, which is expected to report type 14.
        int32_t type;
        bool coarsened;
    } rows[] = {{-1, false}, {0, false}, {1, true}, {2, true},   {3, true},  {4, true},
                {5, false},  {8, true},  {9, true}, {11, false}, {14, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        // The letter comes from the type plus one, so -1 gives "scene-a" and 14 gives "scene-p",
        // and no two rows share a name.
        SGS_Scene* scene =
            MakeScene(row.type, (u"scene-" + std::u16string(1, char16_t(u'a' + row.type + 1))).c_str());
        EXPECT_EQ(scene->Scene_GetAppletType(), row.type < 0 ? 14 : row.type);
        const uint32_t flags = scene->Scene_GetFlags();
        EXPECT_EQ((flags & SGS_Scene::FLAG_COARSENED) != 0, row.coarsened);
        // Five flags are masked and exactly two may be set, so this also proves that the other
        // three start cleared. FLAG_COARSENED is left out of the mask because it differs by row
        // and is checked above.
        EXPECT_EQ(flags & (SGS_Scene::FLAG_ACTIVE | SGS_Scene::FLAG_BACKGROUND_FOLLOWS |
                           SGS_Scene::FLAG_KEEP_ON_CANVAS | SGS_Scene::FLAG_ASSET_VIEWER |
                           SGS_Scene::FLAG_EDIT_MODE),
                  uint32_t(SGS_Scene::FLAG_ACTIVE | SGS_Scene::FLAG_BACKGROUND_FOLLOWS));
        EXPECT_EQ(scene->Scene_GetPick().m_DragThreshold, 4.0f);
        for (float interval : scene->Scene_GetPick().m_DoubleClickIntervals) EXPECT_EQ(interval, 0.0f);
        // The largest int32_t, so in practice the limit cuts nothing off until a render-order
        // switch is on.
        EXPECT_EQ(scene->Scene_GetDrawLimit(), 2147483647);
        // -1 means that no music plays, the same value Scene_SetMusicPlaying takes to stop it.
        EXPECT_EQ(scene->Scene_GetMusicPlaying(), -1);
        EXPECT_EQ(scene->Scene_GetLastHeartBeatTime(), -1.0f);
        EXPECT_EQ(SGS_Member::Member_GetUserNavigationMode(), 2);
    }

    // A render-order switch starts the display at step 1.
    TST_GetSceneSwitches().isSwitchOn = [](int32_t which)
    { return which == SGS_SceneSwitches::SWITCH_SHOW_RENDER_ORDER_MOUSE ? 1 : 0; };
    SGS_Scene* ordered = MakeScene(14, u"ordered");
    EXPECT_EQ(ordered->Scene_GetDrawLimit(), 1);
    // The mask covers bits 22 and 24 to 26. Comparing the masked value with a single flag proves
    // that the wheel flag is set and the other bits are not.
    EXPECT_EQ(ordered->Scene_GetFlags() & 0x7400000u, uint32_t(SGS_Scene::FLAG_RENDER_ORDER_WHEEL));
}

// The applet type decides first: type 8 is active without any controller, and type 1 stays
// inactive even with dress code 2. For a room, type 4, the controller decides: none at all counts
// as active, while one without a "dresscode" child counts as inactive.
TEST_F(SceneStateTest, TheDressCodeFollowsTheAppletAndTheRoom)
{
    const struct
    {
        const char* name;
        int32_t type;
        bool controller;
        // Node type of the "dresscode" child, null for none. The text "2" in a dab_string row
        // gives 0 where the same text in a dab_s32 gives 1, so the node's type matters and not
        // just its content.
        const char16_t* valueType;
        const char16_t* value;
        int32_t active;
    } rows[] = {
        {"screenshot applet", 8, false, nullptr, nullptr, 1},
        {"room without a controller", 4, false, nullptr, nullptr, 1},
        {"room without a dress code", 4, true, nullptr, nullptr, 0},
        {"room with dress code 0", 4, true, u"dab_s32", u"0", 0},
        {"room with dress code 2", 4, true, u"dab_s32", u"2", 1},
        {"room with a dress code text", 4, true, u"dab_string", u"2", 0},
        {"user applet", 1, true, u"dab_s32", u"2", 0},
        {"no owner", -1, false, nullptr, nullptr, 0},
    };
    // Scenes are named by a counter here, because type 4 occurs in several rows and would repeat a
    // name.
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SGS_Scene* scene =
            MakeScene(row.type, (u"dress-" + std::u16string(1, char16_t(u'a' + index++))).c_str());
        // The controller arrives after the scene has begun, so the answer has to reflect the
        // current controller and not a value fixed at the beginning.
        if (row.controller) scene->Scene_SetRoomController(MakeController(row.valueType, row.value));
        EXPECT_EQ(scene->Scene_IsDressCodeActive(), row.active);
    }
}

TEST_F(SceneStateTest, MusicAndArcModeAnnounceThemselves)
{
    SGS_Scene* scene = MakeScene(4);
    m_Events.Watch(scene);
    scene->Scene_SetMusicPlaying(-1); // stopped even when nothing played
    scene->Scene_SetMusicPlaying(7);
    // Has the same effect as setting -1: the event fires and the playing music reads -1 again.
    scene->Scene_StopMusic();
    scene->Scene_SetArcMode(1);
    // Arc mode announces changes only, so this repeated 1 adds no line. Music differs: the stop
    // above is announced although nothing played.
    scene->Scene_SetArcMode(1);
    scene->Scene_SetArcMode(0);
    EXPECT_EQ(m_Events.m_Lines,
              (std::vector<std::string>{"music stopped", "music 7", "music stopped", "arc 1", "arc 0"}));
    EXPECT_EQ(scene->Scene_GetMusicPlaying(), -1);
}

TEST_F(SceneStateTest, EditModeNeedsTheRoomsPermission)
{
    // Type 4 is the room applet, whose edit mode depends on the room controller.
    SGS_Scene* scene = MakeScene(4);
    m_Events.Watch(scene);
    DAB_Node* members = scene->Scene_GetMemberNode();
    auto* item = static_cast<SGS_Visual*>(scene->Scene_CreateMember(u"SGS_Visual", u"item", members));
    ASSERT_NE(item, nullptr);
    auto* npc = static_cast<SGS_User*>(scene->Scene_CreateMember(u"SGS_User", u"npc", members));
    auto* person = static_cast<SGS_User*>(scene->Scene_CreateMember(u"SGS_User", u"person", members));
    ASSERT_TRUE(npc && person);
    // Both data nodes have the same class and both users start with the same arguments. What tells
    // the character from the real user is the name of the data node, "NPCData-7" against
    // "userdata-8".
    DAB_Node* npcData = m_Factory.Node_Create(u"SGD_User", u"NPCData-7", 0);
    DAB_Node* personData = m_Factory.Node_Create(u"SGD_User", u"userdata-8", 0);
    m_Controllers.push_back(npcData);
    m_Controllers.push_back(personData);
    npc->User_Start(nullptr, npcData, 1, -1, 0, 0);
    person->User_Start(nullptr, personData, 1, -1, 0, 0);

    // Each visual has its animation embed; "name:frozen" of each, in member order.
    m_Factory.Factory_RegisterClass<EMB_Embeds>();
    // Registered before the loop below, because Node_Create finds the class by its name.
    m_Factory.Factory_RegisterClass<EMB_Animation>();
    std::vector<SGS_Visual*> visuals = {item, npc, person};
    for (SGS_Visual* visual : visuals)
        visual->Visual_GetEmbeds(1)->Node_ChildAttach(
            m_Factory.Node_Create(u"EMB_Animation", u"Animation", 0));
    // Reads the visuals anew on each call, so the same lambda serves before, during and after edit
    // mode.
    const auto frozenStates = [&]
    {
        std::string states;
        for (SGS_Visual* visual : visuals)
        {
            const EMB_Animation* animation = visual->Visual_GetEmbeds(0)->Embeds_FindAnimation();
            // A visual without an animation prints 0, just like one that is not frozen. The later
            // expectation of 1 for item and npc shows that their animations are really found.
            states += Narrow(visual->Node_GetName()) + ":" +
                      (animation && (animation->m_AnimationFlags & EMB_Animation::FLAG_FROZEN) ? "1 " : "0 ");
        }
        return states;
    };

    bool granted = false;
    TST_RoomEditing editing;
    editing.hasEditPermission = [&](DAB_Node*) { return granted ? 1 : 0; };

    // Without a room controller, and without the controller's permission, nothing happens.
    scene->Scene_SetEditMode(1);
    // The first attempt above had no controller to ask. From here on there is one, but it still
    // refuses.
    scene->Scene_SetRoomController(MakeController(nullptr, nullptr));
    scene->Scene_SetEditMode(1);
    EXPECT_TRUE(m_Events.m_Lines.empty());
    // A refused attempt must leave no partial effect: no event, no frozen animation and the drag
    // threshold still at its starting 4.
    EXPECT_EQ(frozenStates(), "visual-item:0 user-npc:0 user-person:0 ");
    EXPECT_EQ(scene->Scene_GetPick().m_DragThreshold, 4.0f);

    granted = true;
    scene->Scene_SetEditMode(1);
    // Edit mode lowers the drag threshold from 4 to 0.5, and leaving it must bring back the 4.
    EXPECT_EQ(scene->Scene_GetPick().m_DragThreshold, 0.5f);
    EXPECT_NE(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE, 0u);
    // Avatars of real users keep their animations; items and characters freeze.
    EXPECT_EQ(frozenStates(), "visual-item:1 user-npc:1 user-person:0 ");
    // Already on, so nothing is announced: the list at the end holds a single "edit 1".
    scene->Scene_SetEditMode(1);
    scene->Scene_SetEditMode(0);
    EXPECT_EQ(frozenStates(), "visual-item:0 user-npc:0 user-person:0 ");
    EXPECT_EQ(scene->Scene_GetPick().m_DragThreshold, 4.0f);
    EXPECT_EQ(m_Events.m_Lines, (std::vector<std::string>{"edit 1", "edit 0"}));
}

TEST_F(SceneStateTest, VisibilityFollowsTheViewportAndTheActiveFlag)
{
    // Comes before MakeScene, as the test needs a scene that has a viewport.
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    VIS_Viewport* viewport = scene->Scene_GetViewport();
    ASSERT_NE(viewport, nullptr);
    m_Events.Watch(scene);
    EXPECT_EQ(scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE, 0u);

    // The rows are one sequence, not separate cases. Each action starts from the state the row
    // before it left, and every hiding step is undone by the next row, so reordering them would
    // break the expectations.
    const struct
    {
        const char* name;
        std::function<void()> act;
        bool visible;
    } rows[] = {
        {"minimized", [&] { viewport->Viewport_Minimize(); }, false},
        {"restored", [&] { viewport->Viewport_Restore(); }, true},
        {"inactive", [&] { scene->Scene_SetActive(0); }, false},
        {"active", [&] { scene->Scene_SetActive(1); }, true},
        {"hidden", [&] { viewport->Viewport_Hide(0.0f); }, false},
        {"shown", [&] { viewport->Viewport_Show(0.0f); }, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Emptied for each row, so the check below demands exactly one event per action.
        m_Events.m_Lines.clear();
        row.act();
        // The flag states the opposite of the column: visible means that FLAG_NOT_VISIBLE is
        // clear.
        EXPECT_EQ((scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE) == 0, row.visible);
        EXPECT_EQ(m_Events.m_Lines, (std::vector<std::string>{row.visible ? "visible 1" : "visible 0"}));
    }
}

TEST_F(SceneStateTest, TheInputFocusFollowsTheViewportAndSparesTheLinkedScene)
{
    StartRenderer();
    TST_SceneEventsLog interface;
    SGS_Scene* a = MakeScene(14, u"a");
    SGS_Scene* b = MakeScene(14, u"b");
    SGS_Scene* c = MakeScene(14, u"c");
    // A single call links both directions, which is why raising b later also counts for a. Scene c
    // stays outside the pair.
    a->Scene_SetParentScene(b);
    std::vector<std::string> log;
    struct Watcher : RTTI_Node
    {
        // All three watchers write to the same list, which shows the order of events across
        // scenes.
        std::vector<std::string>* log = nullptr;
        std::string name;
        EVS_HandlerTemplate<Watcher> handlers[2];
        void OnSet(const EVS_RecordT<>&) { log->push_back(name + " set"); }
        void OnLost(const EVS_RecordT<>&) { log->push_back(name + " lost"); }
    } watchers[3];
    // Same order as the letters given below, so index 0 is "a", 1 is "b" and 2 is "c".
    SGS_Scene* scenes[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        watchers[i].log = &log;
        watchers[i].name = std::string(1, char('a' + i));
        EVS_Connect(scenes[i]->UserInputFocusSet, scenes[i], &watchers[i], watchers[i].handlers[0],
                    &Watcher::OnSet);
        EVS_Connect(scenes[i]->UserInputFocusLost, scenes[i], &watchers[i], watchers[i].handlers[1],
                    &Watcher::OnLost);
    }
    const auto focused = [&](SGS_Scene* s)
    { return (s->Scene_GetFlags() & SGS_Scene::FLAG_INPUT_FOCUS) != 0; };

    a->Scene_GetViewport()->Viewport_Raise(1); // the linked scene shares the focus
    EXPECT_EQ(log, (std::vector<std::string>{"a set", "b set"}));
    // Two scenes gained the focus, yet the tooltip is hidden once.
    EXPECT_EQ(interface.Starting("hide tooltip").size(), 1u);
    log.clear();
    b->Scene_GetViewport()->Viewport_Raise(1); // passing it within the pair changes nothing
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(focused(a) && focused(b));
    c->Scene_GetViewport()->Viewport_Raise(1);
    // The losses come before the gain. The scene raised last, b, loses first and then its linked
    // scene a.
    EXPECT_EQ(log, (std::vector<std::string>{"b lost", "a lost", "c set"}));
    EXPECT_TRUE(!focused(a) && !focused(b) && focused(c));
    // Dissolves the link so that teardown starts with unlinked scenes.
    a->Scene_SetParentScene(nullptr);
}

// Scene_InitInput is static, so this test needs neither a scene nor the fixture's world.
TEST(SceneInput, AMadeUpMessageHoldsOnlyItsTypeAndPoint)
{
    // Starts with another type and point and fills several fields, so that values left over from
    // an earlier use would show up below.
    OS_InputMessage message({1.0f, 2.0f}, OS_InputMessage::MESSAGE_TYPE(3));
    message.m_Text = MOS_StringT<24, 1>(u"typed");
    message.m_Strings.Array_Append(MOS_StringT<24, 1>(u"dropped"));
    message.m_Value64 = 9;
    message.m_PanPoints[2] = {7.0f, 7.0f};
    SGS_Scene::Scene_InitInput(message, 5, {40.0f, 30.0f});
    EXPECT_EQ(message.m_Type, 5);
    EXPECT_EQ(message.m_Text.StringMemory_GetLength(), 0);
    EXPECT_EQ(message.m_Strings.Array_GetCount(), 0);
    EXPECT_EQ(message.m_Value64, 0u);
    // Takes one element of each point array as a sample. PanPoints[2] held (7, 7) before, so it
    // proves overwriting and not just a lucky start value.
    for (const MAT_Vector2* p : {&message.m_Position, &message.m_PointerPoints[5], &message.m_PanPoints[2],
                                 &message.m_PinchPoints[0]})
        EXPECT_TRUE(p->x == 40.0f && p->y == 30.0f);
}
