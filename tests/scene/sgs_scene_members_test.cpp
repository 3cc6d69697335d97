// A scene's members: keys and templates, one member per class and name, the typed lists, deletion
// during a walk, the renderer's member filter and the report of members left at the end.
#include "scene_world.h"
#include "windows/sgs_menu.h"

#include <algorithm>

namespace
{
using MemberWorld = SceneWorld;

// A list that Scene_GetGraphList does not hand out counts as not holding the node, so a false
// answer covers both a list that was not made and one the node has left.
bool InList(SGS_Scene* scene, int32_t list, RTTI_Node* node)
{
    RTTI_List* nodes = scene->Scene_GetGraphList(list, 0);
    return nodes && nodes->List_Contains(node);
}
} // namespace

TEST_F(MemberWorld, KeysNameTheTemplateAndTheMember)
{
    // The rows fix the shape of a key: the first four characters of the class name go, the rest is
    // lower-cased, then come a hyphen and the member's name with its case and dots kept.
    // SGS_Visual with door gives visual-door; ABCD has nothing left behind its four characters and
    // gives -x.
    const struct
    {
        const char16_t* className;
        const char16_t* name;
        const char* key;
    } rows[] = {
        {u"SGS_Visual", u"door", "visual-door"},
        {u"SGS_User", u"Anna.B", "user-Anna.B"},
        {u"ABCD", u"x", "-x"},
        {u"SGX_ChatScene", u"", "chatscene-"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(Narrow(SGS_Scene::Scene_GetMemberKey(row.className, row.name)), row.key);
    }

    SGS_Scene* scene = MakeScene(14);
    SGS_Member* door = scene->Scene_CreateMember(u"SGS_Visual", u"door", scene->Scene_GetMemberNode());
    ASSERT_TRUE(RTTI_IsKindOf(door, SGS_Visual::GetStaticClass()));
    EXPECT_EQ(Narrow(door->Node_GetName()), "visual-door");
    EXPECT_NE(door->FindNode<DAB_S32>(u"fromtemplate"), nullptr); // made from "scene.template.visual"
    EXPECT_EQ(door->Member_GetScene(), scene);
    EXPECT_EQ(scene->FindMember<SGS_Visual>(u"door"), door);
    // The class is part of a member's identity: the same name asked for as SGS_User means the key
    // user-door, which no member here bears.
    EXPECT_EQ(scene->FindMember<SGS_User>(u"door"), nullptr);
    // A dotted key is a path below the parent.
    EXPECT_EQ(scene->Scene_FindMember(u"SGS_Visual", u"door.fromtemplate"), nullptr);
    // Creation answers null when it refuses. The door exists by now, yet a null parent still gives
    // null and not the existing member. The next two lines ask for a class that is no SGS_Member
    // and for a name that yields no member.
    EXPECT_EQ(scene->Scene_CreateMember(u"SGS_Visual", u"door", nullptr), nullptr);
    EXPECT_EQ(scene->Scene_CreateMember(u"DAB_Node", u"plain", scene->Scene_GetMemberNode()), nullptr);
    EXPECT_EQ(scene->Scene_CreateMember(u"SGS_Nothing", u"x", scene->Scene_GetMemberNode()), nullptr);
}

TEST_F(MemberWorld, OneMemberPerClassAndNameWithOrWithoutATemplate)
{
    SGS_Scene* scene = MakeScene(14);
    DAB_Node* members = scene->Scene_GetMemberNode();
    for (const char16_t* className : {u"SGS_Logic", u"SGS_Body"})
    {
        SCOPED_TRACE(Narrow(className));
        SGS_Member* first = scene->Scene_CreateMember(className, u"one", members);
        ASSERT_NE(first, nullptr);
        // Counted after the first creation. Comparing pointers alone would miss a second call that
        // returns the first member and still leaves a stray node below the parent.
        const int32_t children = members->Node_GetNumOfChildren();
        EXPECT_EQ(scene->Scene_CreateMember(className, u"one", members), first);
        EXPECT_EQ(members->Node_GetNumOfChildren(), children);
        EXPECT_EQ(scene->Scene_FindMember(className, u"one"), first);
    }

    // The typed creation hands an existing member to deletion when asked to replace it.
    SGS_Visual* lamp = scene->CreateMember<SGS_Visual>(u"lamp", nullptr, 0);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(scene->CreateMember<SGS_Visual>(u"lamp", nullptr, 0), lamp);
    // The last argument decides: 0 above gave the existing lamp back, 1 makes a new one. Later
    // lookups must find the new member under the shared name. The old pointer is compared as an
    // address and not followed, since its member is on the way to deletion.
    SGS_Visual* fresh = scene->CreateMember<SGS_Visual>(u"lamp", nullptr, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, lamp);
    EXPECT_EQ(scene->FindMember<SGS_Visual>(u"lamp"), fresh);
}

TEST_F(MemberWorld, VisualsAndUsersJoinTheirListsByClass)
{
    SGS_Scene* scene = MakeScene(14);
    DAB_Node* members = scene->Scene_GetMemberNode();
    SGS_Member* logic = scene->Scene_CreateMember(u"SGS_Logic", u"l", members);
    SGS_Member* visual = scene->Scene_CreateMember(u"SGS_Visual", u"v", members);
    SGS_Member* user = scene->Scene_CreateMember(u"SGS_User", u"u", members);
    ASSERT_TRUE(logic && visual && user);
    const struct
    {
        SGS_Member* member;
        // Expected presence in the visual and the user list. The classes nest, so a user stands in
        // both, a visual in the first and a logic member in neither, while the member list holds
        // all three.
        bool visual, user;
    } rows[] = {{logic, false, false}, {visual, true, false}, {user, true, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(row.member->Node_GetName()));
        EXPECT_TRUE(InList(scene, SGS_Scene::SCENE_LIST::SL_MEMBER, row.member));
        EXPECT_EQ(InList(scene, SGS_Scene::SCENE_LIST::SL_VISUAL, row.member), row.visual);
        EXPECT_EQ(InList(scene, SGS_Scene::SCENE_LIST::SL_USER, row.member), row.user);
        // Creation alone does not put a member on the simulate list. That takes
        // Member_StartSimulation, which this test does not call.
        EXPECT_FALSE(InList(scene, SGS_Scene::SCENE_LIST::SL_SIMULATE, row.member));
    }
}

// Covers deferred deletion: the member handed over must be off the lists straight away, before the
// walk gets to it and before its memory is collected.
TEST_F(MemberWorld, AMemberDeletedDuringTheSimulateWalkLeavesEveryListAndTheWalkGoesOn)
{
    SGS_Scene* scene = MakeScene(14);
    TST_Probe* a = MakeProbe(scene, u"a");
    TST_Probe* b = MakeProbe(scene, u"b");
    TST_Probe* c = MakeProbe(scene, u"c");
    for (TST_Probe* probe : {a, b, c})
    {
        // The walk follows the order in which simulation was started, so a runs before b and can
        // delete it ahead of its turn. The probes join the render list too, which gives b a second
        // list to leave.
        probe->Member_StartSimulation();
        scene->Scene_SetRendered(probe, 1);
    }
    a->m_OnSimulate = [&] { DeleteLater(b); };
    Beat(scene, 0);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"simulate probe-a", "simulate probe-c"}));
    for (int32_t list = 0; list <= SGS_Scene::SCENE_LIST::SL_MENU_ORDERED; ++list)
        EXPECT_FALSE(InList(scene, list, b)) << list;
    // The key is gone as well, although the garbage collection comes after this line.
    EXPECT_EQ(scene->Scene_FindMember(u"TST_Probe", u"b"), nullptr);
    m_Factory.Factory_GarbageCollect();
    // The callback would hand b to deletion once more in the next beat, when the collector has
    // already run. It has to go before that beat.
    a->m_OnSimulate = nullptr;
    m_Calls.clear();
    Beat(scene, 1);
    // The second beat shows that the simulate list is still linked properly after the collection:
    // a and c run once each, in their old order.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"simulate probe-a", "simulate probe-c"}));
}

// The counterpart with DeleteNode in place of DeleteLater: the nodes go while the walk stands on
// a, so any pointer it had fetched ahead must not be followed.
TEST_F(MemberWorld, MembersDeletedAtOnceAheadOfTheSimulateWalkAreSkipped)
{
    // The walk looks a few members ahead while the current one runs; those may be gone by then.
    const struct
    {
        const char* name;
        std::vector<int> deleted; // indexes into b, c, d, deleted by a
        std::vector<std::string> calls;
    } cases[] = {
        {"the next one", {0}, {"simulate probe-a", "simulate probe-c", "simulate probe-d"}},
        {"the one after the next", {1}, {"simulate probe-a", "simulate probe-b", "simulate probe-d"}},
        {"all that follow", {0, 1, 2}, {"simulate probe-a"}},
    };
    // One scene serves all the cases. A probe left over from one round would still simulate and
    // add its call to the next, so each round clears up after itself.
    SGS_Scene* scene = MakeScene(14);
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TST_Probe* a = MakeProbe(scene, u"a");
        TST_Probe* rest[] = {MakeProbe(scene, u"b"), MakeProbe(scene, u"c"), MakeProbe(scene, u"d")};
        a->Member_StartSimulation();
        // Started after a, in the order b, c, d, so that all three are still ahead of the walk
        // when a's callback runs.
        for (TST_Probe* probe : rest) probe->Member_StartSimulation();
        a->m_OnSimulate = [&]
        {
            // Index 1, for example, deletes c, and the beat then records a, b and d.
            for (int i : row.deleted) DeleteNode(rest[i]);
        };
        m_Calls.clear();
        Beat(scene, 0);
        EXPECT_EQ(m_Calls, row.calls);
        // The callback refers to this round's row and local array, so it is taken off before they
        // go out of scope.
        a->m_OnSimulate = nullptr;
        DeleteNode(a);
        // Deletes what a's callback left standing. With {1} these are b and d; c is skipped,
        // because its pointer is dead by now.
        for (int i = 0; i < 3; ++i)
            if (std::find(row.deleted.begin(), row.deleted.end(), i) == row.deleted.end()) DeleteNode(rest[i]);
        m_Factory.Factory_GarbageCollect();
    }
}

TEST_F(MemberWorld, ListTextsAndTheWarningOutsideTheirRange)
{
    // The position in this array is the list's number, so the test fixes the order of SCENE_LIST
    // as well as the texts.
    const char* names[] = {"Simulate", "Render", "Member", "Visual", "User", "MenuOrdered", "Timer"};
    for (int32_t list = 0; list < 7; ++list)
        EXPECT_EQ(Narrow(SGS_Scene::Scene_GetListName(list)), names[list]);
    // Emptied so that the single line expected below can come from the call with 7 and from
    // nothing earlier.
    m_Log.m_Lines.clear();
    // 7 is the first number behind the last list. It yields an empty text and one warning, not a
    // failure.
    EXPECT_EQ(Narrow(SGS_Scene::Scene_GetListName(7)), "");
    ASSERT_EQ(m_Log.m_Lines.size(), 1u);
    // The warning spells out the template with its enum and its count, so renaming the enum or
    // adding a list changes this text too.
    EXPECT_NE(m_Log.m_Lines[0].find(
                  "CON_EnumByString<enum SGS_Scene::SCENE_LIST::ITEM,7>::EnumByString_GetEnumIndex"),
              std::string::npos);
    EXPECT_NE(m_Log.m_Lines[0].find("enum does not fit range (num): 7"), std::string::npos);
    SGS_Scene* scene = MakeScene(14);
    EXPECT_EQ(scene->Scene_GetGraphList(7, 1), nullptr);
}

TEST_F(MemberWorld, TheRendererFilterLeavesOutWhatIsNotDrawn)
{
    StartRenderer();
    // The filter tells windows from other members by this class, so it is set before the members
    // are made. The factory must know SGS_Menu as well, or the two windows cannot be created by
    // name.
    SGS_GetSceneServices().sceneWindowClass = SGS_Menu::GetStaticClass();
    m_Factory.Factory_RegisterClass<SGS_Menu>();
    SGS_Scene* scene = MakeScene(14);
    DAB_Node* members = scene->Scene_GetMemberNode();
    SGS_Member* logic = scene->Scene_CreateMember(u"SGS_Logic", u"l", members);
    SGS_Member* marked = scene->Scene_CreateMember(u"SGS_Logic", u"m", members);
    SGS_Member* visual = scene->Scene_CreateMember(u"SGS_Visual", u"v", members);
    SGS_Member* window = scene->Scene_CreateMember(u"SGS_Menu", u"w", members);
    SGS_Member* always = scene->Scene_CreateMember(u"SGS_Menu", u"a", members);
    ASSERT_TRUE(logic && marked && visual && window && always);
    // The two flags set these members apart from their plain twins: MF_MARKED carries a member
    // through a screenshot, MF_ALWAYS_SHOWN_WINDOW carries a window through the row without
    // windows but not through the screenshot.
    marked->Member_SetFlags(SGS_Member::MF_MARKED);
    always->Member_SetFlags(SGS_Member::MF_ALWAYS_SHOWN_WINDOW);

    // Which of logic, marked, visual, window, always-shown window pass.
    const struct
    {
        const char* name;
        int32_t menus, visuals, screenshot;
        // One entry per member in the order of the loop below, 1 for drawn and 0 for filtered. The
        // screenshot row {0, 1, 0, 0, 0} lets the marked member pass alone.
        std::vector<int> passes;
    } rows[] = {
        {"everything drawn", 1, 1, 0, {1, 1, 1, 1, 1}},
        {"no visuals", 1, 0, 0, {1, 1, 0, 1, 1}},
        {"no windows", 0, 1, 0, {1, 1, 1, 0, 1}},
        {"screenshot", 1, 1, 1, {0, 1, 0, 0, 0}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Glue->Renderer_SetScreenShotMode(row.screenshot, 1);
        m_Glue->Renderer_SetRenderAcceptance(row.menus, row.visuals);
        // Runs after both renderer settings are in place, so that the flags read below belong to
        // this row and not to the one before.
        scene->Scene_ApplyMemberFilter();
        std::vector<int> passes;
        for (SGS_Member* member : {logic, marked, visual, window, always})
            passes.push_back((member->Member_GetFlags() & SGS_Member::MF_FILTERED) ? 0 : 1);
        EXPECT_EQ(passes, row.passes);
    }
    // A new member is filtered as it is made.
    SGS_Member* late = scene->Scene_CreateMember(u"SGS_Visual", u"late", members);
    // The renderer is still in the state of the last row, the screenshot, and nobody calls
    // Scene_ApplyMemberFilter here. A last row that lets visuals pass would break this check.
    EXPECT_NE(late->Member_GetFlags() & SGS_Member::MF_FILTERED, 0u);
}

TEST_F(MemberWorld, AShotLeavesOutUnmarkedVisualsInTheFrameItTurnsOnIn)
{
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    DAB_Node* members = scene->Scene_GetMemberNode();
    auto* plain = static_cast<SGS_Visual*>(scene->Scene_CreateMember(u"SGS_Visual", u"plain", members));
    auto* marked = static_cast<SGS_Visual*>(scene->Scene_CreateMember(u"SGS_Visual", u"marked", members));
    ASSERT_TRUE(plain && marked);
    for (SGS_Visual* visual : {plain, marked})
    {
        visual->Member_StartSimulation();
        // Apart from the name, the second argument is the one difference between the two visuals,
        // so it is what carries marked through the shot.
        visual->Visual_Reset(0, visual == marked ? 1 : 0);
        // Ready to be drawn without assets.
        visual->Visual_SetFlags(visual->Visual_GetFlags() | SGS_Visual::VF_CAN_BE_RENDERED);
    }
    // A frame renders the scene's members; a frame without a beat keeps the scene's step.
    const auto frame = [&]
    {
        // Renders both visuals directly and reports, plain first, whether each wants to be shown.
        plain->Member_Render();
        marked->Member_Render();
        std::vector<int> shown;
        for (SGS_Visual* visual : {plain, marked})
            shown.push_back((visual->Visual_GetFlags() & SGS_Visual::VF_WANTS_SHOWN) ? 1 : 0);
        return shown;
    };
    Beat(scene, 0);
    EXPECT_EQ(frame(), (std::vector<int>{1, 1}));
    // Kept to prove that the filter takes effect without a beat: the count must be the same after
    // the shot's first frame.
    const uint32_t step = scene->Scene_GetStepCount();

    // The shot turns on within the step: its first frame already leaves out the unmarked visual.
    // (A scene with a viewport filters its members as the renderer's acceptance changes.)
    m_Glue->Renderer_SetScreenShotMode(1, 1);
    scene->Scene_ApplyMemberFilter();
    EXPECT_EQ(frame(), (std::vector<int>{0, 1}));
    EXPECT_EQ(scene->Scene_GetStepCount(), step);
    // VF_WANTS_SHOWN, read by the frame helper, is the wish; VF_SHOWN is the outcome. Both have to
    // change within the same frame.
    EXPECT_EQ(plain->Visual_GetFlags() & SGS_Visual::VF_SHOWN, 0u);
    EXPECT_NE(marked->Visual_GetFlags() & SGS_Visual::VF_SHOWN, 0u);
    // And every beat of the shot.
    for (uint32_t beat = 1; beat < 3; ++beat)
    {
        Beat(scene, beat);
        EXPECT_EQ(frame(), (std::vector<int>{0, 1})) << beat;
    }
    // The shot's end shows the unmarked visual again in the same step.
    m_Glue->Renderer_SetScreenShotMode(0, 1);
    scene->Scene_ApplyMemberFilter();
    EXPECT_EQ(frame(), (std::vector<int>{1, 1}));
    EXPECT_NE(plain->Visual_GetFlags() & SGS_Visual::VF_SHOWN, 0u);
}

TEST_F(MemberWorld, ASceneEndingWithMembersReportsThem)
{
    SGS_Scene* scene = MakeScene(14);
    // Members below the scene leave its lists as the scene's node is deleted; one kept elsewhere
    // is still listed when the scene dies.
    MakeProbe(scene, u"inside")->Member_StartSimulation();
    // The parent is m_Scenes and not the scene's member node, so deleting the scene does not
    // delete this member with it.
    auto* probe = static_cast<TST_Probe*>(scene->Scene_CreateMember(u"TST_Probe", u"left", m_Scenes));
    ASSERT_NE(probe, nullptr);
    probe->Member_StartSimulation();
    m_Made.clear();
    m_Log.m_Lines.clear();
    DeleteNode(scene);
    std::vector<std::string> reports;
    // Keeps the text from "Member: " on. A destructor line without that text would make substr
    // throw and so fail the test.
    for (const std::string& line : m_Log.m_Lines)
        if (line.find("SGS_Scene::~SGS_Scene") != std::string::npos)
            reports.push_back(line.substr(line.find("Member: ")));
    // The same member is reported once for each list it is still on: the member list, joined at
    // creation, and the simulate list. The probe named inside has left both and does not appear.
    EXPECT_EQ(reports, (std::vector<std::string>{"Member: probe-left", "Member: probe-left"}));
    // The member left behind no longer reaches the dead scene.
    EXPECT_EQ(probe->Member_GetScene(), nullptr);
    // Showing the member must still succeed without a scene to refer to.
    EXPECT_EQ(probe->Member_Show(0.5f, 0.0f), 1);
    EXPECT_EQ(probe->Member_GetRenderScene(), nullptr);
    DeleteNode(probe);
}

TEST_F(MemberWorld, TheRenderWalkFollowsChangesOfTheRenderListMadeDuringIt)
{
    SGS_Scene* scene = MakeScene(14);
    TST_Probe* a = MakeProbe(scene, u"a");
    TST_Probe* b = MakeProbe(scene, u"b");
    TST_Probe* c = MakeProbe(scene, u"c");
    TST_Probe* d = MakeProbe(scene, u"d");
    // The order of these calls is the order of the list, and so of the letters the walk collects.
    for (TST_Probe* probe : {a, b, c, d}) scene->Scene_SetRendered(probe, 1);
    // Walks the render list, gathers the last letter of each name (probe-a gives a) and runs the
    // action while the iterator stands on the given node. With nullptr no node matches, so the
    // empty function is not called.
    const auto walk = [&](TST_Probe* at, const std::function<void()>& action)
    {
        std::string seen;
        RTTI_List::Iterator it;
        for (RTTI_Node* node = it.Iterator_First(*scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_RENDER, 0));
             node; node = it.Iterator_Next())
        {
            seen += Narrow(static_cast<SGS_Member*>(node)->Node_GetName()).back();
            if (node == at) action();
        }
        return seen;
    };
    EXPECT_EQ(walk(nullptr, {}), "abcd");
    // At b: b leaves, c (next) is deleted, a (seen) is listed again and goes to the tail.
    EXPECT_EQ(walk(b,
                   [&]
                   {
                       // The list turns from a b c d into d a while the walk stands on b, which is
                       // no longer in it. The walk goes on with d and then meets a again at the
                       // tail, hence abda.
                       scene->Scene_SetRendered(b, 0);
                       DeleteLater(c);
                       scene->Scene_SetRendered(a, 1);
                   }),
              "abda");
    EXPECT_EQ(walk(nullptr, {}), "da");
    // At d: a new member joins and b comes back, both behind a, and the walk reaches both.
    TST_Probe* e = nullptr;
    EXPECT_EQ(walk(d,
                   [&]
                   {
                       // The list grows from d a to d a e b. The iterator has to look up its
                       // successor as the list is now, or it would stop after a.
                       e = MakeProbe(scene, u"e");
                       scene->Scene_SetRendered(e, 1);
                       scene->Scene_SetRendered(b, 1);
                   }),
              "daeb");
    EXPECT_EQ(walk(nullptr, {}), "daeb");
    // Takes one node from the middle and one from the head; the two that stay keep their order.
    scene->Scene_SetRendered(e, 0);
    scene->Scene_SetRendered(d, 0);
    EXPECT_EQ(walk(nullptr, {}), "ab");
}
