// The room's grid member: found by the scene, its box and the grid map built around it, the offset
// that moves a box into it, and the placement grid it owns.
#include "scene/sgs_grid.h"

#include "scene_world.h"

#include <limits>

namespace
{
using GridWorld = SceneWorld;

class GridEventCount : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(GridEventCount, "GridEventCount", RTTI_Node)

public:
    // The event carries no arguments, so a plain count is enough to tell a box that was accepted
    // from one that was refused.
    void Watch(SGS_Grid* grid)
    {
        EVS_Connect(grid->GridSizeChanged, grid, this, m_Handler, &GridEventCount::OnSize);
    }
    void OnSize(const EVS_RecordT<>&) { ++m_Count; }

    int32_t m_Count = 0;
    EVS_HandlerTemplate<GridEventCount> m_Handler;
};

// Each axis is compared on its own, so a failure names the component that is off.
void GridWorldExpectNear(const MAT_Vector3& a, const MAT_Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST_F(GridWorld, TheSceneFindsItsGridButNeverMakesOne)
{
    SGS_Scene* scene = MakeScene(4);
    EXPECT_EQ(scene->Scene_GetGrid(), nullptr);
    EXPECT_EQ(scene->FindMember<SGS_Grid>(u"grid"), nullptr);
    // A grid under another name must not be taken for the scene's grid: the name counts as well as
    // the type.
    scene->CreateMember<SGS_Grid>(u"other", nullptr, 0);
    EXPECT_EQ(scene->Scene_GetGrid(), nullptr);
    auto* grid =
        static_cast<SGS_Grid*>(scene->Scene_CreateMember(u"SGS_Grid", u"grid", scene->Scene_GetMemberNode()));
    // The member was created by its class name and then cast without a check, so its kind is
    // verified before the pointer is relied on.
    ASSERT_TRUE(RTTI_IsKindOf(grid, SGS_Logic::GetStaticClass()));
    EXPECT_EQ(scene->Scene_GetGrid(), grid);
    // The lookup is repeated because a second call must give the same member. After the deletion
    // below it has to answer null and not a stale pointer.
    EXPECT_EQ(scene->Scene_GetGrid(), grid);
    DeleteNode(grid);
    EXPECT_EQ(scene->Scene_GetGrid(), nullptr);
}

TEST_F(GridWorld, SetBoxRebuildsTheMapOnlyWhenTheBoxMoves)
{
    SGS_Scene* scene = MakeScene(4);
    SGS_Grid* grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
    ASSERT_NE(grid, nullptr);
    GridEventCount events;
    events.Watch(grid);
    // The cells must be set before the box, since the map's cells are derived from both. With a
    // cell size of 0 the box is refused, as the end of this test shows.
    grid->Grid_SetCells(10, 8, 1.0f, 1.0f);
    // The second argument is a size, not a corner: 10 x 8 x 8 from (1, 1, 0) ends at (11, 9, 8).
    ASSERT_EQ(grid->Grid_SetBox({1, 1, 0}, {10, 8, 8}), 1);
    ADY_GridMap* map = grid->Grid_GetPlacementGrid().Grid_GetMap();
    GridWorldExpectNear(map->GridMap_GetOrigin(), {0, 0, 0.2f});
    // The map reaches one cell beyond the box on each side in x and y: 1 + 10 + 1 = 12 and 1 + 8 +
    // 1 = 10. At 0.125 per map cell that makes 96 and 80 cells, with a single layer in height.
    GridWorldExpectNear(map->GridMap_GetExtent(), {12, 10, 1.5f});
    GridWorldExpectNear(map->GridMap_GetCellSize(), {0.125f, 0.125f, 1.75f});
    GridWorldExpectNear(map->GridMap_GetFourth(), {0.5f, 0.5f, 0});
    const int32_t* dims = map->GridMap_GetSpace().Grid_GetDimensions();
    EXPECT_EQ(dims[0], 96);
    EXPECT_EQ(dims[1], 80);
    EXPECT_EQ(dims[2], 1);
    // Setting the box leaves the map out of date. Grid_GetUpdatedMap brings it up to date, so
    // callers that need current cells must go through it and not through Grid_GetMap.
    EXPECT_EQ(map->GridMap_IsUpToDate(), 0);
    EXPECT_EQ(grid->Grid_GetUpdatedMap(), map);
    EXPECT_EQ(map->GridMap_IsUpToDate(), 1);

    // The same box (within 2^-20) rebuilds nothing but fires again.
    ASSERT_EQ(grid->Grid_SetBox({1, 1, 0}, {10, 8, 8.0000005f}), 1);
    EXPECT_EQ(map->GridMap_IsUpToDate(), 1);
    EXPECT_EQ(events.m_Count, 2);

    // Room data that is not finite, or cells the map cannot hold, changes nothing and fires nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first box has no valid corner. The other two are finite, but at 0.125 per cell they
    // would need about 8e30 cells, or a count that overflows float altogether, and neither fits a
    // 32-bit dimension.
    const MAT_Vector3 refused[][2] = {
        {{nan, 1, 0}, {10, 8, 8}}, {{1, 1, 0}, {1e30f, 8, 8}}, {{1, 1, 0}, {3e38f, 8, 8}}};
    for (const auto& box : refused)
    {
        EXPECT_EQ(grid->Grid_SetBox(box[0], box[1]), 0);
        GridWorldExpectNear(grid->Grid_GetBox().maximum, {11, 9, 8.0000005f});
        EXPECT_EQ(map->GridMap_GetSpace().Grid_GetDimensions()[0], 96);
    }
    grid->Grid_SetCells(10, 8, 0.0f, 1.0f);
    // The box itself is good and differs from the current one, so the refusal comes from the zero
    // cell width and not from the check for an unchanged box.
    EXPECT_EQ(grid->Grid_SetBox({2, 1, 0}, {10, 8, 8}), 0);
    EXPECT_EQ(events.m_Count, 2);
    int32_t errors = 0;
    for (const std::string& line : m_Log.m_Lines)
        errors += line.find("SGS_Grid::Grid_SetBox") != std::string::npos;
    // Three refused boxes and the refused cell size each have to leave an error that names the
    // method.
    EXPECT_GE(errors, 4);
}

TEST_F(GridWorld, BoxOffsetMovesABoxIntoTheGrid)
{
    SGS_Scene* scene = MakeScene(4);
    SGS_Grid* grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
    grid->Grid_SetCells(10, 8, 1.0f, 1.0f);
    ASSERT_EQ(grid->Grid_SetBox({1, 1, 0}, {10, 8, 8}), 1); // (1, 1, 0) to (11, 9, 8)
    const struct
    {
        GEO_Box box;
        MAT_Vector3 offset;
    } cases[] = {
        {{{2, 2, 1}, {3, 3, 2}}, {0, 0, 0}},
        {{{0.5f, 2, 1}, {1.5f, 3, 2}}, {0.5001f, 0, 0}},  // over the low edge
        {{{2, 8.5f, 1}, {3, 9.5f, 2}}, {0, -0.5001f, 0}}, // over the high edge
        {{{0.5f, 2, 1}, {12, 3, 2}}, {-0.25f, 0, 0}},     // both edges: their mean
        {{{2, 2, -1}, {3, 3, 0.5f}}, {0, 0, 1.0001f}},    // below the floor
        {{{2, 2, -0.5f}, {3, 3, 9}}, {0, 0, 0.5001f}},    // the mean would sink it: on the floor
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.box.minimum.x << "," << c.box.minimum.z);
        GridWorldExpectNear(grid->Grid_GetBoxOffset(c.box), c.offset);
    }
}

TEST_F(GridWorld, TheGridLetsGoOfItsObjectsWhenItGoes)
{
    SGS_Scene* scene = MakeScene(4);
    SGS_Grid* grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
    grid->Grid_SetCells(2, 2, 1.0f, 1.0f);
    ASSERT_EQ(grid->Grid_SetBox({1, 1, 0}, {2, 2, 8}), 1);
    VOX_Grid block;
    ASSERT_TRUE(block.Grid_Setup(1, 1, 1, {0, 0, 0}, {0.1f, 0.1f, 0.1f}, 0));
    block.Grid_SetSolid({0, 0, 0}, true);
    // The shape is handed over by pointer below. It is declared before the object and therefore
    // outlives it.
    const ADY_GridObject::Shape shape = {block};
    auto object = std::make_unique<ADY_GridObject>();
    object->GridObject_SetShape(&shape);
    MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
    at.origin = {2.0f, 2.0f, 0.5f};
    object->GridObject_SetCoordinateSystem(at);
    // The grid gets a plain pointer and the test keeps the ownership, so grid and object can go in
    // either order. This test lets the grid go first.
    grid->Grid_GetPlacementGrid().Grid_AddObject(object.get());
    ADY_GridMap* map = grid->Grid_GetUpdatedMap();
    // The block is a 0.1 cube whose corner sits at (2, 2, 0.5), so the point asked for is its
    // centre. This proves that the object really was in the map before the grid is deleted.
    EXPECT_NE(map->GridMap_GetSpace().Grid_IsSolid(map->GridMap_GetCell({2.05f, 2.05f, 0.55f})), 0);
    DeleteNode(grid);
    EXPECT_EQ(scene->Scene_GetGrid(), nullptr);
    // The grid clears the object's link to it while it goes.
    EXPECT_EQ(object->GridObject_GetGrid(), nullptr);
    // The object is destroyed explicitly while no grid exists any more, which would fail if it
    // still tried to leave one.
    object.reset();
}
