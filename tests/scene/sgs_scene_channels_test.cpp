// A scene's input channels (touched, hovered, picked, selected, dragged), the pick of the member
// under the pointer, the order of its scene windows and its drag label.
#include "data/dab_value.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene_controller.h"
#include "scene_world.h"
#include "support/scene_host_stand_ins.h"
#include "support/window_layouts.h"
#include "windows/notifications/sgs_drag_label.h"
#include "windows/sgs_menu.h"

namespace
{
constexpr uint32_t kAllInput = SGS_Member::MF_SIMULATION_DEFAULT;

// Records the picks it is offered and the entries that its capture swallows.
class ChannelsProbe : public SGS_Member
{
    RTTI_DECLARE_CLASS_INLINE(ChannelsProbe, "TST_ChanProbe", SGS_Member)

public:
    int32_t Member_Pick(SGS_ScenePick&) override
    {
        ++m_Picks;
        return 0;
    }
    void Member_OnCapturedChannel(SGS_Member* member, int32_t channel) override
    {
        m_Captured.push_back(Narrow(member->Node_GetName()) + " " + std::to_string(channel));
    }

    int m_Picks = 0;
    std::vector<std::string> m_Captured;
};

// A visual that is hit while its flag says so.
class ChannelsVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(ChannelsVisual, "TST_ChanVisual", SGS_Visual)

public:
    int32_t Member_Pick(SGS_ScenePick& pick) override
    {
        ++m_Picks;
        if (!m_Hit) return 0;
        pick.ScenePick_SetVisualCandidate(this);
        return 1;
    }

    int m_Picks = 0;
    bool m_Hit = false;
};

// A scene window with a settable hit, precedence and layer.
class ChannelsWindow : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(ChannelsWindow, "TST_ChanWindow", SGS_Menu)

public:
    int32_t Menu_GetLayer() override { return m_Layer; }
    int32_t SceneWindow_TakesPrecedence() override { return m_Precedence; }
    int32_t Menu_HitTest(SGS_ScenePick& pick) override
    {
        if (!m_Hit) return 0;
        pick.ScenePick_SetMenuCandidate(this);
        return 1;
    }

    bool m_Hit = false;
    int32_t m_Precedence = 1;
    int32_t m_Layer = kLayer;
};

// A dragged item that takes the label or not.
class ChannelsItem : public SGS_DragItem
{
public:
    explicit ChannelsItem(int32_t accepts) : m_Accepts(accepts) {}
    int32_t DragItem_AcceptsLabel(RTTI_Node*) override { return m_Accepts; }
    int32_t DragItem_GetPullType() override { return 3; }
    int32_t DragItem_GetPullData(SGS_PullRecord& record) override
    {
        record.m_Id = 4;
        return 1;
    }
    int32_t m_Accepts;
};

// A window stand-in that only names the window a render-side record shows.
class ChannelsMenuWindow : public REN_MenuWindow
{
public:
    void MenuWindow_Render(int32_t, int32_t, MODE, std::vector<REN_WindowQuad>*) override {}
    MAT_Vector4 MenuWindow_GetColor() const override { return {1, 1, 1, 1}; }
    void MenuWindow_SetColor(const MAT_Vector4&) override {}
};

class ChannelsTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Factory.Factory_RegisterClass<ChannelsProbe>();
        m_Factory.Factory_RegisterClass<ChannelsVisual>();
        m_Factory.Factory_RegisterClass<ChannelsWindow>();
        m_Factory.Factory_RegisterClass<SGS_DragLabel>();
    }

    template <class T>
    T* Make(SGS_Scene* scene, const char16_t* cls, const char16_t* name, uint32_t flags = kAllInput)
    {
        auto* member = static_cast<T*>(scene->Scene_CreateMember(cls, name, scene->Scene_GetMemberNode()));
        EXPECT_NE(member, nullptr);
        if (member) member->Member_SetFlags(flags);
        return member;
    }

    SGS_SceneController* m_Controller = nullptr;

    // Steps the scene's clock to the time (a first beat starts it at 0).
    static void StepTo(SGS_Scene* scene, float time)
    {
        const uint32_t beat = uint32_t(std::lround(time * 30.0f)) + 1000;
        if (scene->Scene_GetStepCount() == 0) scene->Scene_Step(0, 1000, 30, 1000.0f / 30.0f);
        scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
    }

    void TearDown() override
    {
        if (m_Controller) DeleteNode(m_Controller);
        SceneWorld::TearDown();
    }

    // A scene with a viewport that is the controller's pointer scene.
    SGS_Scene* StartPointerScene()
    {
        StartRenderer();
        m_Controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"sgs_scenecontroller", u"controller", 0));
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        SGS_Scene* scene = MakeScene(14);
        m_Controller->SceneController_SetPointerScene(scene);
        return scene;
    }

    static uint32_t State(SGS_Member* member, int32_t channel)
    {
        return member->Member_GetChannel(channel).state;
    }
};

TEST_F(ChannelsTest, TouchingStartsHoverAfterRestingAndMovingOnLeavesBoth)
{
    SGS_Scene* scene = StartPointerScene();
    auto* a = Make<ChannelsVisual>(scene, u"TST_ChanVisual", u"a");
    auto* b = Make<ChannelsVisual>(scene, u"TST_ChanVisual", u"b");
    scene->Scene_SetRendered(a, 1);
    scene->Scene_SetRendered(b, 1);
    StepTo(scene, 0.0f);

    // Each step enters touched for the member under the pointer.
    const struct
    {
        float time;
        ChannelsVisual* member;
        uint32_t aTouched, aHovered, bTouched, bHovered;
        SGS_Member* hovered;
    } rows[] = {
        {0.1f, a, 1, 0, 0, 0, nullptr}, {0.3f, a, 2, 0, 0, 0, nullptr}, // held: the entry time stays
        {0.5f, a, 2, 1, 0, 0, a},                                       // more than 0.3 s after the entry
        {0.6f, a, 2, 2, 0, 0, a},       {0.7f, b, 3, 3, 1, 0, nullptr}, // B is new: its own 0.3 s start now
        {0.9f, b, 3, 3, 2, 0, nullptr}, {1.1f, b, 3, 3, 2, 1, b},
    };
    float x = 0.0f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.time);
        a->m_Hit = row.member == a;
        b->m_Hit = row.member == b;
        ASSERT_EQ(scene->Scene_PickMember({x += 1.0f, 10}, 0), row.member);
        StepTo(scene, row.time);
        EXPECT_EQ(State(a, SGS_Member::CH_TOUCHED), row.aTouched);
        EXPECT_EQ(State(a, SGS_Member::CH_HOVERED), row.aHovered);
        EXPECT_EQ(State(b, SGS_Member::CH_TOUCHED), row.bTouched);
        EXPECT_EQ(State(b, SGS_Member::CH_HOVERED), row.bHovered);
        EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), row.member);
        EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_HOVERED), row.hovered);
    }
    // Null leaves the channel, and touched takes hovered with it.
    scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, nullptr);
    EXPECT_EQ(State(b, SGS_Member::CH_TOUCHED), 3u);
    EXPECT_EQ(State(b, SGS_Member::CH_HOVERED), 3u);
    EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_HOVERED), nullptr);
}

TEST_F(ChannelsTest, RefusalsCapturesAndDragsOfTheChannels)
{
    SGS_Scene* scene = MakeScene(14);
    auto* a = Make<ChannelsProbe>(scene, u"TST_ChanProbe", u"a");
    auto* b = Make<ChannelsProbe>(scene, u"TST_ChanProbe", u"b");
    auto* shy = Make<ChannelsProbe>(scene, u"TST_ChanProbe", u"shy", kAllInput & ~SGS_Member::MF_PICKABLE);
    auto* capturing = Make<ChannelsProbe>(scene, u"TST_ChanProbe", u"capturing");
    StepTo(scene, 0.0f);

    // A member that may not be picked changes nothing, not even the holder.
    scene->Scene_SetInputFocus(SGS_Member::CH_PICKED, a);
    scene->Scene_SetInputFocus(SGS_Member::CH_PICKED, shy);
    EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_PICKED), a);
    EXPECT_EQ(State(a, SGS_Member::CH_PICKED), 1u);
    EXPECT_EQ(State(shy, SGS_Member::CH_PICKED), 0u);

    // A capture swallows picked, selected and dragged entries of others, not touched.
    SGS_Member::GetStaticCapturingMember().Reference_Assign(capturing);
    scene->Scene_SetInputFocus(SGS_Member::CH_PICKED + 1, b);
    scene->Scene_SetInputFocus(SGS_Member::CH_SELECTED, b);
    scene->Scene_SetInputFocus(SGS_Member::CH_DRAGGED + 2, b);
    scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, b);
    EXPECT_EQ(capturing->m_Captured,
              (std::vector<std::string>{"chanprobe-b 4", "chanprobe-b 6", "chanprobe-b 11"}));
    EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_SELECTED), nullptr);
    EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), b);
    SGS_Member::GetStaticCapturingMember().Reference_Assign(nullptr);

    // Dragged channels name the drag member of their button; leaving keeps it.
    for (int32_t button = 0; button < 3; ++button)
    {
        SCOPED_TRACE(button);
        scene->Scene_SetInputFocus(SGS_Member::CH_DRAGGED + button, button == 1 ? b : a);
        EXPECT_EQ(scene->Scene_GetPick().m_DraggedMembers[button].Get(), button == 1 ? b : a);
    }
    scene->Scene_ReleaseInputChannel(SGS_Member::CH_DRAGGED);
    EXPECT_EQ(State(a, SGS_Member::CH_DRAGGED), 3u);
    EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_DRAGGED), nullptr);

    // A deleted holder reads as none; a new member enters without a leave on the dead one.
    DeleteNode(a);
    EXPECT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_PICKED), nullptr);
    scene->Scene_SetInputFocus(SGS_Member::CH_PICKED, b);
    EXPECT_EQ(State(b, SGS_Member::CH_PICKED), 1u);
}

TEST_F(ChannelsTest, TheStepTouchesOnlyInThePointerScene)
{
    SGS_Scene* scene = StartPointerScene();
    SGS_SceneController* controller = m_Controller;
    controller->SceneController_SetPointerScene(nullptr);
    auto* visual = Make<ChannelsVisual>(scene, u"TST_ChanVisual", u"v");
    scene->Scene_SetRendered(visual, 1);
    visual->m_Hit = true;
    StepTo(scene, 0.0f);
    ASSERT_EQ(scene->Scene_PickMember({10, 10}, 0), visual);

    controller->SceneController_SetPointerScene(scene);
    StepTo(scene, 0.5f);
    EXPECT_EQ(State(visual, SGS_Member::CH_HIT), 1u);
    EXPECT_EQ(State(visual, SGS_Member::CH_TOUCHED), 1u);
    EXPECT_FLOAT_EQ(scene->Scene_GetLastUserActivity(), scene->Scene_GetTime());
    StepTo(scene, 1.0f);
    EXPECT_EQ(State(visual, SGS_Member::CH_HOVERED), 1u);

    // Not under the pointer any more: touched and hovered are left, hit is held.
    controller->SceneController_SetPointerScene(nullptr);
    StepTo(scene, 1.5f);
    EXPECT_EQ(State(visual, SGS_Member::CH_HIT), 2u);
    EXPECT_EQ(State(visual, SGS_Member::CH_TOUCHED), 3u);
    EXPECT_EQ(State(visual, SGS_Member::CH_HOVERED), 3u);
    EXPECT_FLOAT_EQ(scene->Scene_GetLastUserActivity(), 1.0f);

    // Nothing under the pointer: hit is left too.
    scene->Scene_PickMember({10, 10}, 2);
    StepTo(scene, 2.0f);
    EXPECT_EQ(State(visual, SGS_Member::CH_HIT), 3u);
}

TEST_F(ChannelsTest, ThePickDecidesBetweenWindowAndVisual)
{
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    ASSERT_EQ(scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE, 0u);
    auto* visual = Make<ChannelsVisual>(scene, u"TST_ChanVisual", u"v");
    auto* window = Make<ChannelsWindow>(scene, u"TST_ChanWindow", u"w");
    auto* untouchable =
        Make<ChannelsProbe>(scene, u"TST_ChanProbe", u"u", kAllInput & ~SGS_Member::MF_TOUCHABLE);
    for (SGS_Member* member : {static_cast<SGS_Member*>(visual), static_cast<SGS_Member*>(window),
                               static_cast<SGS_Member*>(untouchable)})
        scene->Scene_SetRendered(member, 1);

    const struct
    {
        const char* name;
        bool visualHit, windowHit;
        int32_t precedence;
        SGS_Member* picked;
    } rows[] = {
        {"nothing hit", false, false, 1, nullptr},     {"visual only", true, false, 1, visual},
        {"window only", false, true, 0, window},       {"both, window first", true, true, 1, window},
        {"both, visual first", true, true, 0, visual},
    };
    float x = 1.0f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        visual->m_Hit = row.visualHit;
        window->m_Hit = row.windowHit;
        window->m_Precedence = row.precedence;
        const MAT_Vector2 point{x += 1.0f, 20.0f};
        EXPECT_EQ(scene->Scene_PickMember(point, 0), row.picked);
        const SGS_ScenePick& pick = scene->Scene_GetPick();
        EXPECT_EQ(pick.m_Member.Get(), row.picked);
        // Only the winner's candidate stays.
        EXPECT_EQ(pick.m_Menu.Get(), row.picked == window ? window : nullptr);
        EXPECT_EQ(pick.m_Visual.Get(), row.picked == visual ? visual : nullptr);
        EXPECT_EQ(pick.m_PickPoint, (PIG_Point{int32_t(point.x), 20}));
        EXPECT_EQ(untouchable->m_Picks, 0);
    }
    // Without a camera the ray starts at the world origin and looks along +y.
    MAT_Vector3 origin{9, 9, 9}, direction{9, 9, 9};
    EXPECT_EQ(scene->Scene_GetPickedVisual(origin, direction), visual);
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(direction.y, 1.0f);
    window->m_Precedence = 1;
    ASSERT_EQ(scene->Scene_PickMember({50, 50}, 0), window);
    EXPECT_EQ(scene->Scene_GetPickedVisual(origin, direction), nullptr);
}

TEST_F(ChannelsTest, AnUnchangedPointKeepsThePickUnlessTheMemberVanished)
{
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    auto* visual = Make<ChannelsVisual>(scene, u"TST_ChanVisual", u"v");
    scene->Scene_SetRendered(visual, 1);
    visual->m_Hit = true;
    ASSERT_EQ(scene->Scene_PickMember({5, 5}, 0), visual);
    ASSERT_EQ(visual->m_Picks, 1);

    // Same point and origin: modes 0 and 1 answer without asking the members.
    visual->m_Hit = false;
    EXPECT_EQ(scene->Scene_PickMember({5, 5}, 1), visual);
    EXPECT_EQ(scene->Scene_PickMember({5.0000001f, 5}, 0), visual);
    EXPECT_EQ(visual->m_Picks, 1);
    // A member faded out is picked anew in mode 0, kept in mode 1.
    visual->Member_SetColor({1, 1, 1, 0}, 0);
    EXPECT_EQ(scene->Scene_PickMember({5, 5}, 1), visual);
    EXPECT_EQ(scene->Scene_PickMember({5, 5}, 0), nullptr);
    EXPECT_EQ(visual->m_Picks, 2);
    // Without a previous member an unchanged point is picked again: what is hit there now is found.
    visual->m_Hit = true;
    EXPECT_EQ(scene->Scene_PickMember({5, 5}, 1), visual);
    EXPECT_EQ(visual->m_Picks, 3);
    // A moved scene origin picks again.
    scene->Scene_MoveScreenPosition({3, 0}, 0);
    EXPECT_EQ(scene->Scene_PickMember({5, 5}, 0), visual);
    EXPECT_EQ(visual->m_Picks, 4);

    // Mode 2 and a hidden scene clear the result.
    EXPECT_EQ(scene->Scene_PickMember({5, 5}, 2), nullptr);
    EXPECT_EQ(scene->Scene_GetPick().m_PickPoint, (PIG_Point{INT32_MAX, INT32_MAX}));
    scene->Scene_SetActive(0);
    EXPECT_EQ(scene->Scene_PickMember({6, 6}, 0), nullptr);
    EXPECT_EQ(visual->m_Picks, 4);
}

// A pointer that rests while the view moves: another part of the scene lies under it, so the point
// is picked again and the member it held is not kept.
TEST_F(ChannelsTest, AnUnchangedPointIsPickedAgainOnceTheCameraMoved)
{
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    SGS_Camera* camera = scene->Scene_GetCamera(u"cam-main", 1);
    ASSERT_NE(camera, nullptr);
    scene->Scene_SetCamera(camera);
    auto* visual = Make<ChannelsVisual>(scene, u"TST_ChanVisual", u"v");
    scene->Scene_SetRendered(visual, 1);
    const auto place = [&](float x)
    {
        camera->Body_SetPlacementXYZ({x, -10.0f, 2.0f});
        camera->Body_UpdateWorld();
        scene->Scene_UpdateCamera();
    };
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        place(0.0f);
        visual->m_Hit = true;
        ASSERT_EQ(scene->Scene_PickMember({5, 5}, mode), visual);
        visual->m_Hit = false;
        const int32_t picks = visual->m_Picks;
        EXPECT_EQ(scene->Scene_PickMember({5, 5}, mode), visual) << "the view unchanged";
        EXPECT_EQ(visual->m_Picks, picks);
        place(1.0f);
        EXPECT_EQ(scene->Scene_PickMember({5, 5}, mode), nullptr) << "the camera moved";
        EXPECT_EQ(visual->m_Picks, picks + 1);
    }
}

// A pointer that rests while the windows under it change (a window made anew where one was
// deleted, a window made where there was none, the window deleted, a window drawn there after it was
// made): each mode picks the unchanged point again and finds what lies there now.
TEST_F(ChannelsTest, AnUnchangedPointFindsWhatTheMadeAndDeletedWindowsLeaveThere)
{
    StartRenderer();
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        SGS_Scene* scene = MakeScene(14, mode == 0 ? u"scene-1" : u"scene-2");
        const auto make = [&](const char16_t* name)
        {
            auto* window = Make<ChannelsWindow>(scene, u"TST_ChanWindow", name);
            scene->Scene_SetRendered(window, 1);
            window->m_Hit = true;
            return window;
        };
        ChannelsWindow* old = make(u"old");
        ASSERT_EQ(scene->Scene_PickMember({40, 40}, mode), old);
        DeleteNode(old);
        ChannelsWindow* made = make(u"made");
        EXPECT_EQ(scene->Scene_PickMember({40, 40}, mode), made);
        EXPECT_EQ(scene->Scene_GetPick().m_Member.Get(), made);

        // Nothing at the point, then a window made over it.
        made->m_Hit = false;
        ASSERT_EQ(scene->Scene_PickMember({70, 70}, mode), nullptr);
        ChannelsWindow* over = make(u"over");
        EXPECT_EQ(scene->Scene_PickMember({70, 70}, mode), over);
        // That window deleted: nothing is there again.
        DeleteNode(over);
        EXPECT_EQ(scene->Scene_PickMember({70, 70}, mode), nullptr);
        // A window made before it is drawn there is not hit at first, and found once it is.
        ChannelsWindow* late = make(u"late");
        late->m_Hit = false;
        EXPECT_EQ(scene->Scene_PickMember({70, 70}, mode), nullptr);
        late->m_Hit = true;
        EXPECT_EQ(scene->Scene_PickMember({70, 70}, mode), late);
    }
}

TEST_F(ChannelsTest, WindowsKeepTheirOrderAndTheFrontOneIsFound)
{
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    ChannelsMenuWindow shared, other;
    // The windows start with a small layout of their own.
    WindowLayouts layouts;
    layouts.Layout("chanwindow", WindowLayouts::Root("ChanRoot"));
    std::vector<ChannelsWindow*> windows;
    for (const char16_t* name : {u"a", u"b", u"c"})
    {
        windows.push_back(Make<ChannelsWindow>(scene, u"TST_ChanWindow", name));
        auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
        usi->String_SetValue(MOS_StringTemp(u"gui/chanwindow.usi"), 0);
        windows.back()->Node_ChildAttach(usi);
        windows.back()->Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
        ASSERT_NE(windows.back()->SceneWindow_GetRenderMenu(), nullptr);
    }
    ChannelsWindow* unstarted = Make<ChannelsWindow>(scene, u"TST_ChanWindow", u"none");
    REN_Menu* records[3];
    for (int i = 0; i < 3; ++i) records[i] = windows[size_t(i)]->SceneWindow_GetRenderMenu();
    records[0]->Menu_SetWindow(&shared);
    records[1]->Menu_SetWindow(&shared);
    records[2]->Menu_SetWindow(&other);

    auto listed = [&]
    {
        std::string names;
        RTTI_List* list = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_MENU_ORDERED, 0);
        for (auto* link = list ? list->ListDLL_GetFirst() : nullptr; link; link = link->Node_GetNext())
        {
            const std::string name = Narrow(static_cast<SGS_Member*>(link->Node_GetItem())->Node_GetName());
            names += name.substr(name.rfind('-') + 1);
        }
        return names;
    };
    const struct
    {
        const char* name;
        std::function<void()> action;
        std::string order; // head to tail: drawn first to drawn last
        int32_t stamps[3];
    } rows[] = {
        {"a to front", [&] { scene->Scene_BringMenuToFront(windows[0]); }, "a", {-1, 0, 0}},
        {"b to front", [&] { scene->Scene_BringMenuToFront(windows[1]); }, "ab", {-1, -2, 0}},
        {"c to back", [&] { scene->Scene_SendMenuToBack(windows[2]); }, "cab", {-1, -2, 1}},
        {"a to front again", [&] { scene->Scene_BringMenuToFront(windows[0]); }, "cba", {-3, -2, 1}},
        {"c rises a layer",
         [&]
         {
             windows[2]->m_Layer = 40;
             scene->Scene_SortMenu(windows[2]);
         },
         "bac",
         {-3, -2, 1}},
        {"nothing for no record", [&] { scene->Scene_BringMenuToFront(unstarted); }, "bac", {-3, -2, 1}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.action();
        EXPECT_EQ(listed(), row.order);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i]->Menu_GetOrderStamp(), row.stamps[i]);
    }
    EXPECT_EQ(records[2]->Menu_GetOrder(), 40);
    EXPECT_EQ(records[0]->Menu_GetOrder(), SGS_Menu::kLayer);

    // Two windows show the same window: the one nearer the tail (drawn last) answers.
    EXPECT_EQ(scene->Scene_FindMenuByWindow(windows[1]), windows[0]);
    EXPECT_EQ(scene->Scene_FindMenuByWindow(windows[2]), windows[2]);
    EXPECT_EQ(scene->Scene_FindMenuByWindow(unstarted), nullptr);
    EXPECT_EQ(scene->Scene_FindMenuByWindow(nullptr), nullptr);
    windows[0]->m_Flags |= DAB_Node::FLAG_GARBAGE;
    EXPECT_EQ(scene->Scene_FindMenuByWindow(windows[1]), windows[1]);
    EXPECT_EQ(scene->Scene_FindMenuByWindow(windows[0]), nullptr);
    windows[0]->m_Flags &= ~uint32_t(DAB_Node::FLAG_GARBAGE);
    // A deleted window leaves the list and its record leaves the render scene.
    const int menusBefore = scene->Scene_GetRenderScene()->Scene_GetMenus().ListDLL_GetCount();
    DeleteNode(windows[0]);
    EXPECT_EQ(listed(), "bc");
    EXPECT_EQ(scene->Scene_GetRenderScene()->Scene_GetMenus().ListDLL_GetCount(), menusBefore - 1);
}

TEST_F(ChannelsTest, TheFrontWindowOfALayerIsTheSmallestStampOfThatLayer)
{
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    WindowLayouts layouts;
    layouts.Layout("chanwindow", WindowLayouts::Root("ChanRoot"));
    std::vector<ChannelsWindow*> windows; // a, b, c in the default layer, d in layer 40
    for (const char16_t* name : {u"a", u"b", u"c", u"d"})
    {
        windows.push_back(Make<ChannelsWindow>(scene, u"TST_ChanWindow", name));
        auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
        usi->String_SetValue(MOS_StringTemp(u"gui/chanwindow.usi"), 0);
        windows.back()->Node_ChildAttach(usi);
        windows.back()->Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
        ASSERT_NE(windows.back()->SceneWindow_GetRenderMenu(), nullptr);
    }
    ChannelsWindow *a = windows[0], *b = windows[1], *c = windows[2], *d = windows[3];
    d->m_Layer = 40;
    for (ChannelsWindow* window : windows) scene->Scene_SortMenu(window);
    ChannelsWindow* unstarted = Make<ChannelsWindow>(scene, u"TST_ChanWindow", u"none");

    const struct
    {
        const char* name;
        std::function<void()> action;
        ChannelsWindow* asked;
        ChannelsWindow* front;
    } rows[] = {
        {"b to front", [&] { scene->Scene_BringMenuToFront(b); }, a, b},
        {"then a", [&] { scene->Scene_BringMenuToFront(a); }, c, a},
        {"asked by the front one itself", [] {}, a, a},
        {"a to back passes the front to b", [&] { scene->Scene_SendMenuToBack(a); }, a, b},
        {"another layer has its own front", [] {}, d, d},
        {"a front window in another layer counts not",
         [&]
         {
             scene->Scene_BringMenuToFront(d);
             scene->Scene_BringMenuToFront(d);
         },
         c, b},
        {"a window marked as garbage is skipped", [&] { b->m_Flags |= DAB_Node::FLAG_GARBAGE; }, c, c},
        {"and answers none itself", [] {}, b, nullptr},
        {"none without a render menu", [] {}, unstarted, nullptr},
        {"none for none", [] {}, nullptr, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.action();
        EXPECT_EQ(scene->Scene_GetFrontMenuOfLayer(row.asked), row.front);
    }
    b->m_Flags &= ~uint32_t(DAB_Node::FLAG_GARBAGE);
}

TEST_F(ChannelsTest, TheDragLabelIsMadeOnceAndFilledFromAcceptingItems)
{
    StartRenderer();
    SGS_Scene* scene = MakeScene(14);
    // The label's template names a small layout that the test writes.
    WindowLayouts layouts;
    layouts.Layout("draglabel", WindowLayouts::Root("DragLabelRoot"));
    ASSERT_EQ(layouts.Template(m_DataBase, "sgs_draglabel", "draglabel", "gui/draglabel.usi"), 1);
    SGS_SceneDragLabel* label = scene->Scene_GetDragLabel();
    ASSERT_NE(label, nullptr);
    auto* dragLabel = static_cast<SGS_DragLabel*>(label);
    EXPECT_EQ(Narrow(dragLabel->Node_GetName()), "draglabel-0");
    EXPECT_EQ(dragLabel->DragLabel_IsStarted(), 1);
    EXPECT_NE(dragLabel->SceneWindow_GetRenderMenu(), nullptr);
    EXPECT_EQ(scene->Scene_GetDragLabel(), label);

    ChannelsItem taking(1), refusing(0);
    EXPECT_EQ(scene->Scene_FillDragLabel(&taking, label), 1);
    EXPECT_EQ(scene->Scene_FillDragLabel(&refusing, label), 0);
    EXPECT_EQ(scene->Scene_FillDragLabel(nullptr, label), 0);
    EXPECT_EQ(scene->Scene_FillDragLabel(&taking, nullptr), 0);
    EXPECT_EQ(dragLabel->DragLabel_GetFillCount(), 1);
}

} // namespace
