/*
 * Checks the path search over voxel grids, the smoothing of its paths and their text form. A
 * search object is first given a node window with PathSearch_Reconstruct; then FindPath does the
 * whole job from world points, or Search followed by TracePath does it from cells. Found paths are
 * judged by two independent helpers: Cheapest works out the lowest cost with a plain Dijkstra
 * search, and CheckPath proves that the path is connected and free and adds up its cost. The text
 * tests write a path, read it back and check that bad input leaves the target path unchanged.
 */
#include "render/mesh/vox_path_search.h"

#include "support/log_capture.h"
#include "support/narrow.h"

#include <cmath>
#include <gtest/gtest.h>
#include <queue>
#include <random>

namespace
{
// Unit cells at the origin with outside value 0, so cell (x, y, z) has its centre at (x + 0.5, y +
// 0.5, z + 0.5).
VOX_Grid VoxFlat(int32_t x, int32_t y, int32_t z = 1)
{
    VOX_Grid g;
    EXPECT_TRUE(g.Grid_Setup(x, y, z, {0, 0, 0}, {float(x), float(y), float(z)}, 0));
    return g;
}

MAT_Vector3 Centre(const VOX_Grid& g, VOX_Cell c)
{
    return g.Grid_GetCellCentre(c);
}

MOS_StringT<24, 1> VoxWide(const std::string& s)
{
    MOS_StringT<24, 1> out;
    out += s.c_str();
    return out;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Cost of the cheapest 8-connected path in one layer (Dijkstra), or -1.
double Cheapest(const VOX_Grid& g, VOX_Cell s, VOX_Cell t)
{
    const int32_t* d = g.Grid_GetDimensions();
    // One layer only: the index is x + width * y and z stays that of the start. The result can
    // therefore be compared only with searches whose neighbours keep to the layer.
    std::vector<double> dist(size_t(d[0] * d[1]), 1e30);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    dist[s.x + d[0] * s.y] = 0;
    q.push({0, s.x + d[0] * s.y});
    while (!q.empty())
    {
        auto [c, i] = q.top();
        q.pop();
        // The queue cannot lower a cost already queued, so a cell is queued again for each
        // improvement. Entries costlier than the best known distance are leftovers and are dropped
        // here.
        if (c > dist[i]) continue;
        const int x = i % d[0], y = i / d[0];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const VOX_Cell m = {x + dx, y + dy, s.z};
                // A diagonal step looks only at the cell it enters, not at the two cells beside
                // it, so it may pass between solid corners. The expected costs depend on this
                // matching the search.
                if ((!dx && !dy) || !g.Grid_IsInside(m) || g.Grid_IsSolid(m)) continue;
                const double nc = c + ((dx && dy) ? std::sqrt(2.0) : 1.0);
                if (nc < dist[m.x + d[0] * m.y])
                {
                    dist[m.x + d[0] * m.y] = nc;
                    q.push({nc, m.x + d[0] * m.y});
                }
            }
    }
    const double r = dist[t.x + d[0] * t.y];
    // 1e30 marks a cell that was not reached; real costs on these small grids stay far below the
    // limit.
    return r > 1e29 ? -1 : r;
}

// Connected by single moves, inside, free; returns the cost.
double CheckPath(const VOX_Grid& g, const VOX_Path& p)
{
    double cost = 0;
    for (size_t i = 0; i < p.m_Cells.size(); ++i)
    {
        const VOX_Cell c = p.m_Cells[i];
        EXPECT_TRUE(g.Grid_IsInside(c));
        EXPECT_EQ(g.Grid_IsFree(c), 1);
        if (i == 0) continue;
        const VOX_Cell b = p.m_Cells[i - 1];
        const int dx = std::abs(c.x - b.x), dy = std::abs(c.y - b.y), dz = std::abs(c.z - b.z);
        // No coordinate may change by more than one, and the next check demands that at least one
        // does, so neither gaps nor repeated cells get through.
        EXPECT_LE(std::max({dx, dy, dz}), 1);
        EXPECT_GT(dx + dy + dz, 0);
        // Each difference is 0 or 1 and so equals its own square: the sum gives 1, the square root
        // of 2 or the square root of 3 for a face, edge or corner move.
        cost += std::sqrt(double(dx + dy + dz));
    }
    return cost;
}
} // namespace

TEST(VoxPathSearch, NeighbourTables)
{
    const struct
    {
        // A full 3 x 3 x 3 block has 26 neighbours, 18 without its eight corners and 6 with faces
        // only. Without vertical moves the levels 2 and 1 come to the same 8.
        int vertical, level, count;
    } cases[] = {{1, 2, 26}, {1, 1, 18}, {1, 0, 6}, {0, 2, 8}, {0, 1, 8}, {0, 0, 4}, {1, -1, 0}, {0, -1, 0}};
    VOX_PathSearch search;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertical << "/" << c.level);
        search.PathSearch_SetNeighbours(c.vertical, c.level);
        EXPECT_EQ(search.PathSearch_GetNeighbourCount(), c.count);
    }
    VOX_PathSearch defaults;
    // The order is checked as well as the contents: the diagonals come first, then the straight
    // moves, and the scale check below relies on index 4 being (-1, 0, 0).
    const int expected[8][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0},
                                {-1, 0, 0},  {0, -1, 0}, {0, 1, 0},  {1, 0, 0}};
    ASSERT_EQ(defaults.PathSearch_GetNeighbourCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const VOX_Neighbour& n = defaults.PathSearch_GetNeighbour(i);
        EXPECT_EQ(n.dx, expected[i][0]);
        EXPECT_EQ(n.dy, expected[i][1]);
        EXPECT_EQ(n.dz, expected[i][2]);
        EXPECT_FLOAT_EQ(n.cost, i < 4 ? 1.4142135f : 1.0f);
    }
    // Changing the scale recomputes the costs of the table already built: a step along x now
    // covers 2 units.
    defaults.PathSearch_SetScale({2, 1, 1});
    EXPECT_FLOAT_EQ(defaults.PathSearch_GetNeighbour(4).cost, 2.0f);
}

TEST(VoxPathSearch, FindPathCases)
{
    VOX_Grid g = VoxFlat(10, 10);
    // A wall at x = 5 from y = 0 to 8; a sealed box around (8, 8).
    for (int y = 0; y <= 8; ++y) g.Grid_SetSolid({5, y, 0}, true);
    VOX_PathSearch search;
    search.PathSearch_Reconstruct(g.Grid_GetTotal());
    VOX_Path path;

    // Both points lie in cell (1, 1, 0). This counts as success with an empty cell list, so a true
    // result does not promise that there is a first cell.
    EXPECT_TRUE(search.PathSearch_FindPath(g, path, {1.2f, 1.2f, 0.5f}, {1.7f, 1.4f, 0.5f}));
    EXPECT_EQ(path.m_Status, VOX_Path::STATUS_DIRECT);
    EXPECT_TRUE(path.m_Cells.empty());

    EXPECT_FALSE(search.PathSearch_FindPath(g, path, {-5, -5, 0.5f}, {-1, -9, 0.5f}));
    EXPECT_EQ(path.m_Status, VOX_Path::STATUS_OUTSIDE);
    // The points asked for are stored even when the search fails before it begins.
    EXPECT_EQ(path.m_StartPoint, (MAT_Vector3{-5, -5, 0.5f}));

    ASSERT_TRUE(search.PathSearch_FindPath(g, path, {1.5f, 1.5f, 0.5f}, {8.5f, 1.5f, 0.5f}));
    EXPECT_EQ(path.m_Status, VOX_Path::STATUS_FOUND);
    EXPECT_EQ(path.m_Cells.front(), (VOX_Cell{1, 1, 0}));
    EXPECT_EQ(path.m_Cells.back(), (VOX_Cell{8, 1, 0}));
    // The only gap is (5, 9). Getting there takes 4 diagonal and 4 straight moves, and going on to
    // (8, 1) takes 3 and 5, about 18.9 in all.
    EXPECT_NEAR(CheckPath(g, path), Cheapest(g, {1, 1, 0}, {8, 1, 0}), 1e-4);

    // Start inside the wall: moved to the centre of a free neighbour.
    ASSERT_TRUE(search.PathSearch_FindPath(g, path, {5.5f, 4.5f, 0.5f}, {1.5f, 4.5f, 0.5f}));
    EXPECT_EQ(path.m_StartMoved, 1);
    EXPECT_EQ(path.m_GoalMoved, 0);
    // The cells above and below the start belong to the wall too, so a free neighbour can only lie
    // in column 4 or 6.
    EXPECT_EQ(std::abs(path.m_StartCell.x - 5), 1);
    EXPECT_EQ(path.m_StartPoint, Centre(g, path.m_StartCell));

    // A goal sealed in by solid cells (the grid's border and a wall) has no way in.
    VOX_Grid sealed = VoxFlat(10, 10);
    for (int i = 0; i < 10; ++i) sealed.Grid_SetSolid({i, 7, 0}, true);
    search.PathSearch_Reconstruct(sealed.Grid_GetTotal());
    EXPECT_FALSE(search.PathSearch_FindPath(sealed, path, {1.5f, 1.5f, 0.5f}, {4.5f, 9.5f, 0.5f}));
    EXPECT_EQ(path.m_Status, VOX_Path::STATUS_NO_PATH);
    // The same path object held a found path earlier; a failed search has to empty it.
    EXPECT_TRUE(path.m_Cells.empty());
}

TEST(VoxPathSearch, RandomGridsGiveValidOptimalPaths)
{
    std::mt19937 rng(99);
    VOX_PathSearch search;
    int found = 0, none = 0;
    // More than 511 searches on one search object: the stamps wrap and stale nodes must not leak in.
    for (int round = 0; round < 700; ++round)
    {
        SCOPED_TRACE(round);
        VOX_Grid g = VoxFlat(12, 9, 2);
        std::bernoulli_distribution solid(0.3);
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 12; ++x) g.Grid_SetSolid({x, y, z}, solid(rng));
        if (round == 0 || round % 50 == 0) search.PathSearch_Reconstruct(g.Grid_GetTotal());
        std::uniform_int_distribution<int> ux(0, 11), uy(0, 8), uz(0, 1);
        const int z = uz(rng);
        // Both ends share a layer because the default neighbours cannot change z. They may also be
        // the same cell, for which the search must succeed with cost 0 and a path of one cell.
        VOX_Cell s = {ux(rng), uy(rng), z}, t = {ux(rng), uy(rng), z};
        // The random fill may have made either end solid, so both are cleared before the two
        // searches are compared.
        g.Grid_SetSolid(s, false);
        g.Grid_SetSolid(t, false);
        VOX_Cell out;
        VOX_Path path;
        const bool ok = search.PathSearch_Search(g, 0, s, t, &out);
        const double best = Cheapest(g, s, t);
        ASSERT_EQ(ok, best >= 0);
        if (!ok)
        {
            ++none;
            continue;
        }
        ++found;
        ASSERT_TRUE(search.PathSearch_TracePath(s, t, path));
        EXPECT_EQ(path.m_Cells.front(), s);
        EXPECT_EQ(path.m_Cells.back(), t);
        for (const VOX_Cell& c : path.m_Cells) EXPECT_EQ(c.z, z); // default neighbours keep the layer
        EXPECT_NEAR(CheckPath(g, path), best, 1e-3);
    }
    // These guard the test itself: both outcomes must really occur. The bounds are loose because
    // the standard fixes the generator's numbers but not those of the distributions.
    EXPECT_GT(found, 300);
    EXPECT_GT(none, 0);
}

TEST(VoxPathSearch, TraceLimit)
{
    // In a single row the path has exactly as many cells as the grid. The search succeeds for both
    // lengths; it is the trace that takes 5001 cells and refuses 5002.
    for (int32_t length : {5001, 5002})
    {
        SCOPED_TRACE(length);
        VOX_Grid g = VoxFlat(length, 1);
        VOX_PathSearch search;
        search.PathSearch_Reconstruct(g.Grid_GetTotal());
        VOX_Cell out;
        VOX_Path path;
        ASSERT_TRUE(search.PathSearch_Search(g, 0, {0, 0, 0}, {length - 1, 0, 0}, &out));
        EXPECT_EQ(search.PathSearch_TracePath({0, 0, 0}, {length - 1, 0, 0}, path), length == 5001);
        if (length == 5001)
        {
            EXPECT_EQ(path.m_Cells.size(), 5001u);
        }
    }
}

TEST(VoxPathSearch, WindowTooSmallFails)
{
    VOX_Grid g = VoxFlat(10, 10);
    VOX_PathSearch search;
    // Room for 20 nodes against a grid of 100 cells. Corner to corner does not fit, and the
    // failure must leave the object usable for the short search that follows.
    search.PathSearch_Reconstruct(20);
    VOX_Cell out;
    EXPECT_FALSE(search.PathSearch_Search(g, 0, {0, 0, 0}, {9, 9, 0}, &out));
    // A window smaller than the grid still finds paths inside it.
    ASSERT_TRUE(search.PathSearch_Search(g, 0, {2, 2, 0}, {4, 3, 0}, &out));
    VOX_Path path;
    ASSERT_TRUE(search.PathSearch_TracePath({2, 2, 0}, {4, 3, 0}, path));
    EXPECT_EQ(path.m_Cells.size(), 3u);
}

TEST(VoxPathSearch, Smoothing)
{
    VOX_Grid g = VoxFlat(12, 3);
    VOX_Path two;
    two.m_Cells = {{0, 0, 0}, {1, 1, 0}};
    two.Path_Smooth(g);
    EXPECT_EQ(two.m_Cells.size(), 2u);

    VOX_Path straight;
    for (int x = 0; x < 10; ++x) straight.m_Cells.push_back({x, 1, 0});
    straight.Path_Smooth(g);
    // The first cell and the last three stay, and cells 1 to 6 are dropped. Neighbouring entries
    // of a smoothed path can thus lie far apart, so the single-move rule of CheckPath no longer
    // holds.
    const std::vector<VOX_Cell> expected = {{0, 1, 0}, {7, 1, 0}, {8, 1, 0}, {9, 1, 0}};
    EXPECT_EQ(straight.m_Cells, expected);
}

TEST(VoxPathText, WritesTheWalkMessageForm)
{
    VOX_Path p;
    p.m_Status = 3;
    p.m_StartPoint = {1.5f, 2, 0.25f};
    p.m_GoalPoint = {6, 2, 0.25f};
    p.m_StartCell = {1, 2, 0};
    p.m_GoalCell = {6, 2, 0};
    MOS_StringT<24, 1> text = VoxWide("keep");
    p.Path_ToText(text, u',', 1);
    // The order is status, the two moved flags, start point, goal point, start cell, goal cell,
    // cell count and then the cells. Whole numbers in the points keep one decimal, as in 2.0.
    EXPECT_EQ(Narrow(text), "3,0,0,1.5,2.0,0.25,6.0,2.0,0.25,1,2,0,6,2,0,0");
    MOS_StringT<24, 1> appended = VoxWide("x;");
    p.m_Cells = {{-1, 2, 3}};
    // With 0 as the last argument the text is appended to, with 1 it is replaced. Writing does not
    // check the cells: the -1 goes out as it is, although reading against a grid refuses it.
    p.Path_ToText(appended, u';', 0);
    EXPECT_EQ(Narrow(appended), "x;3;0;0;1.5;2.0;0.25;6.0;2.0;0.25;1;2;0;6;2;0;1;-1;2;3");
}

TEST(VoxPathText, RoundTrip)
{
    VOX_Grid g = VoxFlat(10, 10);
    for (int y = 0; y <= 8; ++y) g.Grid_SetSolid({5, y, 0}, true);
    VOX_PathSearch search;
    search.PathSearch_Reconstruct(g.Grid_GetTotal());
    VOX_Path path;
    // The start lies in wall cell (5, 1, 0) and is moved, so the flags compared below are not all
    // zero.
    ASSERT_TRUE(search.PathSearch_FindPath(g, path, {5.3f, 1.123456789f, 0.5f}, {8.5f, 1.5f, 0.5f}));
    MOS_StringT<24, 1> text;
    path.Path_ToText(text, u',', 1);
    VOX_Path back;
    ASSERT_TRUE(back.Path_FromText(text, u',', &g));
    EXPECT_EQ(back.m_Status, path.m_Status);
    EXPECT_EQ(back.m_StartMoved, path.m_StartMoved);
    EXPECT_EQ(back.m_GoalMoved, path.m_GoalMoved);
    EXPECT_EQ(back.m_StartCell, path.m_StartCell);
    EXPECT_EQ(back.m_GoalCell, path.m_GoalCell);
    EXPECT_EQ(back.m_Cells, path.m_Cells);
    EXPECT_NEAR(back.m_StartPoint.y, path.m_StartPoint.y, 1e-6f);
    EXPECT_NEAR(back.m_GoalPoint.x, path.m_GoalPoint.x, 1e-6f);
}

TEST(VoxPathText, HostileTextsAreRejected)
{
    const VOX_Grid g = VoxFlat(10, 10);
    // Fifteen values up to and including the goal cell; the next one is the cell count, and each
    // case goes on from there.
    const std::string head = "4,0,0,1.5,1.5,0.5,3.5,1.5,0.5,1,1,0,3,1,0,";
    // Missing values read as 0, which is why even an empty text is accepted: its cells are (0, 0,
    // 0) and its count is 0. 5002 is one more than the longest path a trace returns, and 1e39 is
    // too large for a float.
    const struct
    {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"valid", head + "3,1,1,0,2,1,0,3,1,0", true},
        {"missing header tokens read as 0", "3,0,0", true},
        {"empty", "", true},
        {"negative count", head + "-1", false},
        {"huge count", head + "2000000000,1,1,0", false},
        {"count beyond int", head + "99999999999999999999", false},
        {"count above the longest path", head + "5002" + Repeat(",1,1,0", 5002), false},
        {"fewer cells than the count", head + "3,1,1,0,2,1,0", false},
        {"cell outside the grid", head + "2,1,1,0,10,1,0", false},
        {"negative cell", head + "2,1,1,0,-1,1,0", false},
        {"start cell outside", "4,0,0,1.5,1.5,0.5,3.5,1.5,0.5,11,1,0,3,1,0,0", false},
        {"nan point", "3,0,0,nan,1.5,0.5,3.5,1.5,0.5,1,1,0,3,1,0,0", false},
        {"infinite point", "3,0,0,1e39,1.5,0.5,3.5,1.5,0.5,1,1,0,3,1,0,0", false},
        {"status overflows", "99999999999,0,0", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        VOX_Path p;
        // No case contains 77, so finding it afterwards shows that nothing was written before the
        // text was refused.
        p.m_Status = 77;
        EXPECT_EQ(p.Path_FromText(VoxWide(c.text), u',', &g), c.accepted);
        if (!c.accepted)
        {
            EXPECT_EQ(p.m_Status, 77); // unchanged
            EXPECT_FALSE(log.m_Lines.empty());
        }
    }
}
