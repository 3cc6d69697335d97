// A scene's viewport made on first use, its view of the input focus, and its queries on a scene
// without visuals: loading progress, bounding box, users and the centre.
#include "platform/app_memorys.h"
#include "presence/sgd_user.h"
#include "scene/sgs_grid.h"
#include "scene_world.h"

namespace
{
// Fixture for the scene queries. The user data nodes that a test makes through the factory are
// listed in m_UserData, and TearDown deletes them.
class QueriesTest : public SceneWorld
{
protected:
    // The pressure answer is set through a static call and would reach the next test, so it is put
    // back to -1 here. The data nodes go before the base class tears down the world.
    void TearDown() override
    {
        APP_MemoryS::MemoryS_SetMemoryPressureAnswer(-1);
        for (DAB_Node* node : m_UserData) DeleteNode(node);
        SceneWorld::TearDown();
    }

    // Makes a grid of 10 by 8 cells whose box runs from origin to origin + size. The checks before
    // the return are EXPECT because a function that returns a value cannot use ASSERT; a failed
    // creation is recorded and answered with null.
    SGS_Grid* MakeGrid(SGS_Scene* scene, const MAT_Vector3& origin, const MAT_Vector3& size)
    {
        auto* grid = static_cast<SGS_Grid*>(
            scene->Scene_CreateMember(u"SGS_Grid", u"grid", scene->Scene_GetMemberNode()));
        EXPECT_NE(grid, nullptr);
        if (!grid) return nullptr;
        grid->Grid_SetCells(10, 8, 1.0f, 1.0f);
        EXPECT_EQ(grid->Grid_SetBox(origin, size), 1);
        return grid;
    }

    // An empty box is an inverted one. Only x is compared, and strictly, so a box of a single
    // point does not count as empty.
    static bool IsEmpty(const GEO_Box& box) { return box.minimum.x > box.maximum.x; }

    std::vector<DAB_Node*> m_UserData;
};

TEST_F(QueriesTest, EachSceneMakesOneViewportOnFirstUse)
{
    // Without the renderer glue there is none and the scene works without input.
    SGS_Scene* lone = MakeScene(14, u"lone");
    // These queries have to come before StartRenderer, which gives the scenes made later their
    // viewports.
    EXPECT_EQ(lone->Scene_GetViewport(), nullptr);
    EXPECT_EQ(lone->Scene_HasViewportFocus(1), 0);
    EXPECT_EQ(lone->Scene_PickMember({1, 1}, 0), nullptr);
    lone->Scene_SetViewportFocus(1);

    StartRenderer();
    // The list is static and may already hold viewports, so the test compares with a count taken
    // here. The three Scene_GetViewport calls below add two entries, one per scene.
    const int before = VIS_Viewport::Viewport_GetList().ListDLL_GetCount();
    SGS_Scene* scene = MakeScene(14, u"first");
    SGS_Scene* other = MakeScene(14, u"second");
    VIS_Viewport* viewport = scene->Scene_GetViewport();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(scene->Scene_GetViewport(), viewport);
    EXPECT_NE(other->Scene_GetViewport(), viewport);
    EXPECT_EQ(VIS_Viewport::Viewport_GetList().ListDLL_GetCount(), before + 2);
    // The viewport asks the scene for its time; the scene follows the renderer's acceptance.
    Beat(scene, 30);
    // The first beat only starts the clock at zero. The second one gives a time other than zero,
    // so that the comparison below means something.
    Beat(scene, 45);
    EXPECT_FLOAT_EQ(viewport->Viewport_GetCallBack()->CallBack_GetTime(), scene->Scene_GetTime());
    SGS_Member* visual = scene->Scene_CreateMember(u"SGS_Visual", u"v", scene->Scene_GetMemberNode());
    ASSERT_NE(visual, nullptr);
    // The visual exists before the acceptance changes, so its filtered flag has to follow the
    // change and cannot just be set at creation.
    m_Glue->Renderer_SetRenderAcceptance(1, 0);
    EXPECT_NE(visual->Member_GetFlags() & SGS_Member::MF_FILTERED, 0u);
    m_Glue->Renderer_SetRenderAcceptance(1, 1);
    EXPECT_EQ(visual->Member_GetFlags() & SGS_Member::MF_FILTERED, 0u);
}

TEST_F(QueriesTest, FocusPassesThroughTheParentByLayer)
{
    StartRenderer();
    SGS_Scene* parent = MakeScene(14, u"parent");
    SGS_Scene* child = MakeScene(14, u"child");
    VIS_Viewport* up = parent->Scene_GetViewport();
    VIS_Viewport* down = child->Scene_GetViewport();
    ASSERT_TRUE(up && down);

    // Focus on the parent: the child has it only when asked with its parent.
    parent->Scene_SetViewportFocus(1);
    EXPECT_EQ(VIS_Viewport::Viewport_IsFocused(up), 1);
    EXPECT_EQ(VIS_Viewport::Viewport_IsFocused(nullptr), 0);
    EXPECT_EQ(child->Scene_HasViewportFocus(1), 0); // not linked yet
    child->Scene_SetParentScene(parent);
    // Argument 0 asks for the child's own viewport only; 1 also accepts the focus of the linked
    // parent.
    EXPECT_EQ(child->Scene_HasViewportFocus(0), 0);
    EXPECT_EQ(child->Scene_HasViewportFocus(1), 1);
    EXPECT_EQ(child->Scene_MarkUserActivity(), parent);

    const struct
    {
        // Focusing the child raises the parent too unless the parent's layer is the lower one: 2
        // over 1 and 1 beside 1 raise it, 0 under 1 does not.
        int32_t parentLayer, childLayer;
        bool parentRaised;
    } rows[] = {{2, 1, true}, {1, 1, true}, {0, 1, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.parentLayer);
        up->Viewport_SetLayer(row.parentLayer);
        down->Viewport_SetLayer(row.childLayer);
        parent->Scene_SetViewportFocus(1);
        // Taken after the parent got the focus, so a later difference can only come from focusing
        // the child.
        const int32_t parentStamp = up->Viewport_GetFocusStamp();
        child->Scene_SetViewportFocus(1);
        EXPECT_EQ(up->Viewport_GetFocusStamp() != parentStamp, row.parentRaised);
        // The child ends with the smaller stamp in each row, even in the last one, where the
        // parent's stamp stays as it was.
        EXPECT_LT(down->Viewport_GetFocusStamp(), up->Viewport_GetFocusStamp());
        EXPECT_EQ(VIS_Viewport::Viewport_GetFocused(), down);
        EXPECT_EQ(child->Scene_HasViewportFocus(0), 1);
        EXPECT_EQ(parent->Scene_HasViewportFocus(0), 0);
    }
    // Flag 0 orders the viewport without taking the focus.
    parent->Scene_SetViewportFocus(0);
    EXPECT_EQ(VIS_Viewport::Viewport_GetFocused(), down);
    child->Scene_SetParentScene(nullptr);
}

TEST_F(QueriesTest, AnEmptySceneIsLoadedAndHasNoBoxOrUsers)
{
    SGS_Scene* scene = MakeScene(14);
    for (int32_t pressure : {0, 2})
    {
        SCOPED_TRACE(pressure);
        APP_MemoryS::MemoryS_SetMemoryPressureAnswer(pressure);
        EXPECT_EQ(scene->Scene_GetVisualsLoadedFraction(0), 1.0f);
        EXPECT_EQ(scene->Scene_GetVisualsLoadedFraction(1), 1.0f);
    }
    // Starts as a valid box, so the first query must overwrite it to make it empty.
    GEO_Box box{{1, 2, 3}, {4, 5, 6}};
    for (uint32_t options : {0u, 0x2u, 0x7u})
    {
        SCOPED_TRACE(options);
        scene->Scene_GetVisualsBoundingBox(box, options);
        EXPECT_TRUE(IsEmpty(box));
    }
    EXPECT_EQ(scene->Scene_FindUserById(7), nullptr);
    EXPECT_EQ(scene->Scene_FindUserById(-1), nullptr);

    // The grid's box with option 0x2, even without any visual loaded.
    MakeGrid(scene, {1, 1, 0}, {10, 8, 4});
    // Maximum is origin plus size: 1 + 10 = 11, 1 + 8 = 9, 0 + 4 = 4.
    scene->Scene_GetVisualsBoundingBox(box, 0x2);
    EXPECT_EQ(box.minimum, (MAT_Vector3{1, 1, 0}));
    EXPECT_EQ(box.maximum, (MAT_Vector3{11, 9, 4}));
    // The box still holds the grid's extent here. Without option 0x2 the query has to reset it to
    // empty, not merge into it.
    scene->Scene_GetVisualsBoundingBox(box, 0x1);
    EXPECT_TRUE(IsEmpty(box));
}

TEST_F(QueriesTest, UsersAreFoundByTheirId)
{
    SGS_Scene* scene = MakeScene(14);
    auto* first =
        static_cast<SGS_User*>(scene->Scene_CreateMember(u"SGS_User", u"a", scene->Scene_GetMemberNode()));
    auto* second =
        static_cast<SGS_User*>(scene->Scene_CreateMember(u"SGS_User", u"b", scene->Scene_GetMemberNode()));
    ASSERT_TRUE(first && second);
    for (SGS_User* user : {first, second})
    {
        auto* data = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", u"user", 0));
        // Both users get the same id, so the lookup has two matches and must answer the one
        // created first.
        data->m_UserId = 5;
        m_UserData.push_back(data);
        user->User_Start(nullptr, data, 1, -1, 0, 0);
    }
    EXPECT_EQ(scene->Scene_FindUserById(5), first);
    EXPECT_EQ(scene->Scene_FindUserById(6), nullptr);
    // Only the user goes; its data node stays in m_UserData until TearDown. The lookup must then
    // fall through to the second match.
    DeleteNode(first);
    EXPECT_EQ(scene->Scene_FindUserById(5), second);
}

TEST_F(QueriesTest, TheCentreComesFromTheGridOrTheVisuals)
{
    SGS_Scene* scene = MakeScene(14);
    MAT_Vector3 centre{9, 9, 9};
    scene->Scene_GetCentre(centre, 0);
    EXPECT_EQ(centre, (MAT_Vector3{0, 0, 0}));

    DAB_Node* members = scene->Scene_GetMemberNode();
    auto* a = static_cast<SGS_Visual*>(scene->Scene_CreateMember(u"SGS_Visual", u"a", members));
    auto* b = static_cast<SGS_Visual*>(scene->Scene_CreateMember(u"SGS_Visual", u"b", members));
    ASSERT_TRUE(a && b);
    a->Body_SetPosition({2, 4, 0}, 0);
    b->Body_SetPosition({4, 0, 2}, 0);
    // Brings the new positions into the world coordinates, which the assertion below confirms
    // before the average relies on them.
    a->Body_UpdateWorld();
    b->Body_UpdateWorld();
    ASSERT_EQ(b->Body_GetWorld().origin, (MAT_Vector3{4, 0, 2}));

    // The average is (2+4)/2 = 3, (4+0)/2 = 2, (0+2)/2 = 1. The grid's centre is 1 + 10/2 = 6, 1 +
    // 8/2 = 5, 0 + 4/2 = 2.
    const struct
    {
        const char* name;
        bool grid;
        int32_t zeroWithoutGrid;
        MAT_Vector3 centre;
    } rows[] = {
        {"average of the visuals", false, 0, {3, 2, 1}},
        {"zero asked without grid", false, 1, {0, 0, 0}},
        {"grid box centre", true, 1, {6, 5, 2}},
        {"grid wins over visuals", true, 0, {6, 5, 2}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The grid is made once and stays in the scene, so the rows without a grid must stand
        // before those with one.
        if (row.grid && !scene->Scene_GetGrid()) MakeGrid(scene, {1, 1, 0}, {10, 8, 4});
        scene->Scene_GetCentre(centre, row.zeroWithoutGrid);
        EXPECT_EQ(centre, row.centre);
    }
}
} // namespace
