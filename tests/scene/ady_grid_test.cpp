#include "scene/ady_grid.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// A voxel space of the given cells, every one solid.
VOX_Grid GridTestSolidBlock(const MAT_Vector3& minimum, const MAT_Vector3& size, int32_t x, int32_t y,
                            int32_t z)
{
    VOX_Grid g;
    EXPECT_TRUE(g.Grid_Setup(x, y, z, minimum, size, 0));
    for (int32_t k = 0; k < z; ++k)
        for (int32_t j = 0; j < y; ++j)
            for (int32_t i = 0; i < x; ++i) g.Grid_SetSolid({i, j, k}, true);
    return g;
}

// A small block whose lattice points all fall into the map cell (x, y, 0) of a map with unit cells.
ADY_GridObject::Shape GridTestCellShape()
{
    return {GridTestSolidBlock({0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}, 1, 1, 1)};
}

MAT_CoordinateSystem GridTestAt(float x, float y, float z = 0.0f)
{
    MAT_CoordinateSystem s = MAT_CoordinateSystem::GetStaticIdentity();
    s.origin = {x, y, z};
    return s;
}

void GridTestExpectNear(const MAT_Vector3& a, const MAT_Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A grid whose map has w by h by 1 unit cells from (0, 0, 0).
struct PlacementGrid : ::testing::Test
{
    void Build(int32_t w, int32_t h)
    {
        ASSERT_TRUE(Map()->GridMap_Reconstruct({0, 0, 0}, {float(w), float(h), 1.0f}, {1, 1, 1}, {0, 0, 0}));
    }
    ADY_GridMap* Map() { return grid.Grid_GetMap(); }
    bool Blocked(int32_t x, int32_t y)
    {
        Map()->GridMap_Update(grid.Grid_GetObjects());
        return Map()->GridMap_GetSpace().Grid_IsSolid({x, y, 0}) != 0;
    }
    // An object of the shape standing at (x, y), added to the grid.
    ADY_GridObject* Place(const ADY_GridObject::Shape* shape, float x, float y)
    {
        objects.push_back(std::make_unique<ADY_GridObject>());
        ADY_GridObject* o = objects.back().get();
        o->GridObject_SetShape(shape);
        o->GridObject_SetCoordinateSystem(GridTestAt(x, y));
        grid.Grid_AddObject(o);
        return o;
    }

    const ADY_GridObject::Shape cell = GridTestCellShape();
    ADY_Grid grid;
    std::vector<std::unique_ptr<ADY_GridObject>> objects;
};

TEST(HeightField, HeightQueryTable)
{
    // 3 x 3 samples from (10, 20), spacing 2, base 1, scale 0.5: cells (0, 0) even and (1, 0) odd.
    GEO_HeightField field;
    ASSERT_TRUE(field.HeightField_Setup(3, 3, 10.0f, 20.0f, 1.0f, 2.0f, 2.0f, 0.5f));
    const float stored[9] = {0, 1, 2, 3, 5, 4, 6, 7, 9};
    std::copy(stored, stored + 9, field.HeightField_GetValues());
    EXPECT_EQ(field.HeightField_GetLastCellX(), 1);
    EXPECT_FLOAT_EQ(field.HeightField_GetExtentX(), 4.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, y;
        int32_t wrap;
        float expected;
    } cases[] = {
        {11.5f, 20.5f, 0, 1.875f}, // even cell, fu > fv
        {10.5f, 21.5f, 0, 2.375f}, // even cell, fu <= fv
        {12.5f, 20.5f, 0, 2.125f}, // odd cell, fu + fv < 1
        {13.5f, 21.5f, 0, 2.875f}, // odd cell, fu + fv >= 1
        {12.0f, 22.0f, 0, 3.5f},   // exactly on sample (1, 1)
        {9.99f, 21.0f, 0, -7.0f},  // just left of the field
        {14.0f, 21.0f, 0, -7.0f},  // just past the last cell
        {11.0f, 24.5f, 0, -7.0f},  // beyond the last row
        {14.5f, 20.5f, 1, 1.625f}, // wrapped onto cell (0, 0)
        {8.5f, 20.5f, 1, 2.125f},  // wrapped from the left onto cell (1, 0)
        {nan, 21.0f, 1, -7.0f},    // not a position
        {1e30f, 21.0f, 1, -7.0f},  // too far to wrap
        {-1e30f, 21.0f, 0, -7.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " wrap " << c.wrap);
        EXPECT_FLOAT_EQ(field.HeightField_GetHeight(c.x, c.y, c.wrap, -7.0f), c.expected);
    }
    // An empty field answers the default everywhere.
    field.HeightField_Clear();
    EXPECT_EQ(field.HeightField_GetHeight(11.0f, 21.0f, 1, -7.0f), -7.0f);
    EXPECT_FALSE(field.HeightField_Setup(1, 5, 0, 0, 0, 1, 1, 1));
    EXPECT_FALSE(field.HeightField_Setup(3, 3, 0, 0, 0, nan, 1, 1));
}

TEST_F(PlacementGrid, ObjectsCountPerCell)
{
    Build(4, 4);
    ADY_GridObject* shapeless = Place(nullptr, 1.0f, 1.0f);
    EXPECT_FALSE(Blocked(1, 1));
    EXPECT_EQ(shapeless->GridObject_GetFootprint(0).valid, 1);
    EXPECT_TRUE(shapeless->GridObject_GetFootprint(0).cells.empty());

    ADY_GridObject* a = Place(&cell, 2.0f, 1.0f);
    ADY_GridObject* b = Place(&cell, 2.0f, 1.0f);
    EXPECT_TRUE(Blocked(2, 1));
    EXPECT_EQ(Map()->GridMap_GetCounter({2, 1, 0}), 2);
    EXPECT_EQ(a->GridObject_GetFootprint(0).cells, (std::vector<VOX_Cell>{{2, 1, 0}}));
    EXPECT_FLOAT_EQ(a->GridObject_GetFootprint(0).coverage, 1.0f);
    EXPECT_EQ(Map()->GridMap_GetBoundsMinimum()[0], 2);

    grid.Grid_RemoveObject(a);
    EXPECT_TRUE(Blocked(2, 1));
    // Taken out and put back, an object adds its cell once and takes nothing from the other one.
    grid.Grid_AddObject(a);
    EXPECT_TRUE(Blocked(2, 1));
    EXPECT_EQ(Map()->GridMap_GetCounter({2, 1, 0}), 2);
    grid.Grid_RemoveObject(a);
    EXPECT_EQ(Map()->GridMap_GetCounter({2, 1, 0}), 1);

    // Moving the other one follows it; deleting it frees its cell.
    b->GridObject_SetCoordinateSystem(GridTestAt(3.0f, 3.0f));
    EXPECT_FALSE(Blocked(2, 1));
    EXPECT_TRUE(Blocked(3, 3));
    objects[2].reset();
    EXPECT_FALSE(Blocked(3, 3));
    EXPECT_EQ(Map()->GridMap_GetBoundsMinimum()[0], 2147483647);

    // Points off the map do not count; the share inside is the coverage.
    ADY_GridObject* half = Place(&cell, 3.0f, 3.6f);
    EXPECT_TRUE(Blocked(3, 3));
    EXPECT_FLOAT_EQ(half->GridObject_GetFootprint(0).coverage, 0.5f);
}

TEST_F(PlacementGrid, FootprintsStandOnTheFloor)
{
    Build(4, 4);
    ASSERT_TRUE(Map()->GridMap_GetHeightField().HeightField_Setup(5, 5, 0, 0, 5.0f, 1, 1, 1));
    // Five units up, on a floor five units high, the object covers the bottom layer.
    ADY_GridObject* o = Place(&cell, 1.0f, 2.0f);
    o->GridObject_SetCoordinateSystem(GridTestAt(1.0f, 2.0f, 5.0f));
    EXPECT_TRUE(Blocked(1, 2));
}

TEST_F(PlacementGrid, PathIndexes)
{
    Build(4, 4);
    Place(&cell, 2.0f, 0.0f);
    Map()->GridMap_Update(grid.Grid_GetObjects());
    VOX_Path path;
    EXPECT_EQ(Map()->GridMap_NearestPathIndex({0, 0, 0}, path), -1);
    EXPECT_EQ(Map()->GridMap_FirstBlockedPathIndex(path), -1);
    // (1.0, 0.5) lies as near to cell 0 as to cell 1: the later one wins.
    path.m_Cells = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(Map()->GridMap_NearestPathIndex({1.0f, 0.5f, 0.5f}, path), 3);
    EXPECT_EQ(Map()->GridMap_NearestPathIndex({1.6f, 1.4f, 0.5f}, path), 2);
    EXPECT_EQ(Map()->GridMap_FirstBlockedPathIndex(path), -1);
    path.m_Cells = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    EXPECT_EQ(Map()->GridMap_FirstBlockedPathIndex(path), 2);
    path.m_Cells = {{0, 0, 0}, {0, 4, 0}, {2, 0, 0}};
    EXPECT_EQ(Map()->GridMap_FirstBlockedPathIndex(path), 1);
}

TEST_F(PlacementGrid, PathsGoAroundAnObstacle)
{
    Build(8, 8);
    // A wall in column 4 from row 0 to row 6.
    const ADY_GridObject::Shape wall = {
        GridTestSolidBlock({4.25f, 0.25f, 0.25f}, {0.5f, 6.5f, 0.5f}, 1, 7, 1)};
    Place(&wall, 0.0f, 0.0f);
    Map()->GridMap_Update(grid.Grid_GetObjects());
    VOX_Path path;
    ASSERT_EQ(Map()->GridMap_FindPath({1.5f, 3.5f, 9.0f}, {6.5f, 3.5f, -3.0f}, path), 1);
    EXPECT_EQ(path.m_Status, VOX_Path::STATUS_FOUND);
    EXPECT_EQ(Map()->GridMap_FirstBlockedPathIndex(path), -1);
    bool passedTheEnd = false;
    for (const VOX_Cell& c : path.m_Cells) passedTheEnd |= c.y == 7;
    EXPECT_TRUE(passedTheEnd);
    // A free straight line is a path of its two end cells.
    ASSERT_EQ(Map()->GridMap_FindPath({0.5f, 7.5f, 0}, {7.5f, 7.5f, 0}, path), 1);
    EXPECT_EQ(path.m_Status, VOX_Path::STATUS_DIRECT);
    EXPECT_EQ(path.m_Cells, (std::vector<VOX_Cell>{{0, 7, 0}, {7, 7, 0}}));
    // Nowhere near the map: no path.
    EXPECT_EQ(Map()->GridMap_FindPath({-50, -50, 0}, {-60, -50, 0}, path), 0);
}

TEST_F(PlacementGrid, FreeSpotAndDropPosition)
{
    Build(9, 9); // centre (4.5, 4.5)
    ADY_GridObject* obstacle = Place(&cell, 0.0f, 4.0f);
    ADY_GridObject* shapeless = Place(nullptr, 0.0f, 0.0f);
    shapeless->GridObject_SetCoordinateSystem(GridTestAt(2.5f, 4.5f));
    Map()->GridMap_Update(grid.Grid_GetObjects());
    MAT_Vector3 out;
    // From the obstacle's cell towards the centre: where three free cells in a row end.
    ASSERT_EQ(Map()->GridMap_FindFreeSpot(*obstacle, out), 1);
    GridTestExpectNear(out, {3.5f, 4.5f, 0.5f});
    // Without cells the walk starts at the origin (a free cell that counts).
    ASSERT_EQ(Map()->GridMap_FindFreeSpot(*shapeless, out), 1);
    GridTestExpectNear(out, {4.5f, 4.5f, 0.5f});
    shapeless->GridObject_SetCoordinateSystem(GridTestAt(4.2f, 4.5f));
    EXPECT_EQ(Map()->GridMap_FindFreeSpot(*shapeless, out), 0);

    // A drop on the obstacle moves to the first free cell towards the offset.
    ASSERT_EQ(Map()->GridMap_FindDropPosition({0.5f, 4.5f, 3.0f}, 3.0f, 0.0f, out, nullptr), 1);
    GridTestExpectNear(out, {1.5f, 4.5f, 0.5f});
    ASSERT_EQ(Map()->GridMap_FindDropPosition({9.0f, 9.0f, 0.0f}, 3.0f, 0.0f, out, obstacle), 1);
    GridTestExpectNear(out, {1.5f, 4.5f, 0.5f});
    // A free spot stays; a walk that finds nothing (here: one leading off the map) keeps the start.
    ASSERT_EQ(Map()->GridMap_FindDropPosition({5.2f, 1.7f, 3.0f}, 1.0f, 1.0f, out, nullptr), 1);
    GridTestExpectNear(out, {5.5f, 1.5f, 0.5f});
    ASSERT_EQ(Map()->GridMap_FindDropPosition({0.5f, 4.5f, 3.0f}, -3.0f, 0.0f, out, nullptr), 1);
    GridTestExpectNear(out, {0.5f, 4.5f, 0.5f});
}

TEST_F(PlacementGrid, BlockByFloorHeight)
{
    ASSERT_TRUE(Map()->GridMap_Reconstruct({0, 0, 0}, {4, 4, 2}, {1, 1, 1}, {0, 0, 0}));
    GEO_HeightField& field = Map()->GridMap_GetHeightField();
    // Samples from x = 1: column 0 lies left of the field. Nearest samples are taken modulo 3.
    ASSERT_TRUE(field.HeightField_Setup(3, 3, 1.0f, 0.0f, 0.0f, 1, 1, 1));
    field.HeightField_GetValues()[2 + 3 * 2] = 150.0f;
    Map()->GridMap_BlockByFloorHeight(100.0f);
    int32_t blocked = 0;
    for (int32_t z = 0; z < 2; ++z)
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
            {
                const bool expected = x == 0 || (x == 2 && y == 1);
                SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
                EXPECT_EQ(Map()->GridMap_GetSpace().Grid_IsSolid({x, y, z}) != 0, expected);
                blocked += expected;
            }
    EXPECT_EQ(blocked, 10);
    EXPECT_EQ(Map()->GridMap_IsUpToDate(), 0);
}

TEST_F(PlacementGrid, RefusedSizesKeepTheMap)
{
    Build(4, 3);
    Place(&cell, 1.0f, 1.0f);
    EXPECT_TRUE(Blocked(1, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        MAT_Vector3 origin, extent, cell;
    } cases[] = {
        {{0, 0, 0}, {nan, 4, 1}, {1, 1, 1}},    {{0, 0, 0}, {4, 4, 1}, {0, 1, 1}},
        {{0, 0, 0}, {4, -4, 1}, {1, 1, 1}},     {{0, 0, 0}, {4, 4, 1}, {1, 1, -1}},
        {{0, 0, 0}, {inf, 4, 1}, {1, 1, 1}},    {{nan, 0, 0}, {4, 4, 1}, {1, 1, 1}},
        {{0, 0, 0}, {4, 4, 1}, {1e-30f, 1, 1}}, {{0, 0, 0}, {1e5f, 1e5f, 1}, {0.01f, 0.01f, 1}},
        {{0, 0, 0}, {4, 4, 1}, {1, 1, 1e-9f}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.extent.x << " " << c.cell.x << " " << c.cell.z);
        EXPECT_FALSE(Map()->GridMap_Reconstruct(c.origin, c.extent, c.cell, {0, 0, 0}));
        EXPECT_EQ(Map()->GridMap_GetSpace().Grid_GetDimensions()[0], 4);
        EXPECT_EQ(Map()->GridMap_GetSpace().Grid_GetDimensions()[1], 3);
        EXPECT_TRUE(Blocked(1, 1));
    }
    int32_t errors = 0;
    for (const std::string& line : log.m_Lines)
        errors += line.find("ADY_GridMap::GridMap_Reconstruct") != std::string::npos;
    EXPECT_EQ(errors, int32_t(std::size(cases)));
}
} // namespace
