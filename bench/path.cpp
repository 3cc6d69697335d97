// Path search on generated voxel grids with obstacles (searches per second at two grid sizes), and
// ray picking on a 100,000-triangle mesh: the collision tree against a test of every triangle.
#include "render/mesh/obb_tree.h"
#include "render/mesh/vox_path_search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// A grid of dim x dim x 8 with random blocks and walls with gaps in every layer.
struct PathCase
{
    VOX_Grid grid;
    // Sized for its grid by MakePathCase before the first search, and reused by every later one.
    VOX_PathSearch search;
    // Start and end points for which a search has already succeeded once.
    std::vector<std::pair<MAT_Vector3, MAT_Vector3>> queries;
};

// The generator is seeded with dim, so a given size yields the same grid and queries on every run.
// That also depends on the order in which random numbers are drawn: reordering the loops changes
// the case. The caller takes the pointer; PathSearch keeps it for the life of the process.
PathCase* MakePathCase(int32_t dim)
{
    auto* c = new PathCase;
    VOX_Grid& g = c->grid;
    g.Grid_Setup(dim, dim, 8, {0, 0, 0}, {float(dim) * 0.25f, float(dim) * 0.25f, 2.0f}, 1);
    std::mt19937 rng{uint32_t(dim)};
    std::uniform_int_distribution<int> u(0, dim - 1);
    std::bernoulli_distribution b(0.12);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < dim; ++y)
            for (int x = 0; x < dim; ++x)
                if (b(rng)) g.Grid_SetSolid({x, y, z}, true);
    // Size 128 gets 8 walls of 42 cells, size 512 gets 32 walls of 170. Even ones run along x, odd
    // ones along y. Each fills all 8 layers, so a path has to go round it rather than over it.
    for (int w = 0; w < dim / 16; ++w)
    {
        const int x0 = u(rng), y0 = u(rng), len = dim / 3;
        const bool alongX = w % 2 == 0;
        for (int i = 0; i < len; ++i)
            for (int z = 0; z < 8; ++z)
                g.Grid_SetSolid({alongX ? x0 + i : x0, alongX ? y0 : y0 + i, z}, true);
    }
    c->search.PathSearch_Reconstruct(g.Grid_GetTotal());
    const float h = 1.0f; // the middle height of the grid
    // Candidates are drawn until 64 pass: both cells must be free and a trial search must find a
    // path. The timed searches therefore measure successful paths, not quick failures.
    while (c->queries.size() < 64)
    {
        const VOX_Cell s = {u(rng), u(rng), 4}, t = {u(rng), u(rng), 4};
        if (!g.Grid_IsFree(s) || !g.Grid_IsFree(t)) continue;
        MAT_Vector3 a = g.Grid_GetCellCentre(s), e = g.Grid_GetCellCentre(t);
        a.z = e.z = h;
        VOX_Path path;
        if (c->search.PathSearch_FindPath(g, path, a, e) && path.m_Status == VOX_Path::STATUS_FOUND)
            c->queries.push_back({a, e});
    }
    return c;
}

void PathSearch(benchmark::State& state)
{
    // The library calls this function several times to settle on an iteration count. The cache
    // builds each grid once, outside the timed loop.
    static PathCase* cases[2] = {nullptr, nullptr};
    const int which = int(state.range(0));
    if (!cases[which]) cases[which] = MakePathCase(which == 0 ? 128 : 512);
    PathCase& c = *cases[which];
    VOX_Path path;
    size_t i = 0;
    int64_t cells = 0;
    for (auto _ : state)
    {
        // Walks round the queries, so iteration 64 uses query 0 again.
        const auto& q = c.queries[i++ % c.queries.size()];
        c.search.PathSearch_FindPath(c.grid, path, q.first, q.second);
        cells += int64_t(path.m_Cells.size());
        benchmark::DoNotOptimize(path.m_Cells.data());
    }
    state.SetItemsProcessed(state.iterations());
    // The mean path length, reported beside the speed; max guards against dividing by zero
    // iterations.
    state.counters["cells_per_path"] = double(cells) / double(std::max<int64_t>(state.iterations(), 1));
}

// A height field of 224 x 224 quads (100,352 triangles) and pick rays from above at random points.
struct PickCase
{
    // Kept in the same order as planes, and the tree is given the same index for each triangle, so
    // a triangle number means the same thing on both sides.
    std::vector<std::array<MAT_Vector3, 3>> triangles;
    std::vector<GEO_Triangle> planes;
    OBB_Tree tree;
    std::vector<GEO_Ray> rays;
};

// Built on the first call and kept, so both ray benchmarks use the same mesh and rays.
PickCase& GetPickCase()
{
    static PickCase* c = nullptr;
    if (c) return *c;
    c = new PickCase;
    const int n = 224;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> h(0.0f, 0.6f), u(0.0f, float(n));
    // 225 x 225 = 50,625 corner heights for 224 x 224 quads.
    std::vector<float> height((n + 1) * (n + 1));
    for (int r = 0; r <= n; ++r)
        for (int k = 0; k <= n; ++k)
            height[r * (n + 1) + k] = 2.0f * std::sin(float(r) * 0.05f) * std::cos(float(k) * 0.07f) + h(rng);
    auto at = [&](int r, int k) { return MAT_Vector3{float(k), float(r), height[r * (n + 1) + k]}; };
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k)
        {
            // The two triangles of a quad share the diagonal from (r, k) to (r + 1, k + 1).
            c->triangles.push_back({at(r, k), at(r, k + 1), at(r + 1, k + 1)});
            c->triangles.push_back({at(r, k), at(r + 1, k + 1), at(r + 1, k)});
        }
    // Numbers the corners row by row, so triangles that meet use equal numbers for the shared
    // corner: r = 1, k = 2 gives 225 + 2 = 227.
    auto number = [&](int r, int k) { return uint32_t(r * (n + 1) + k); };
    std::vector<std::array<uint32_t, 3>> numbers;
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k)
        {
            numbers.push_back({number(r, k), number(r, k + 1), number(r + 1, k + 1)});
            numbers.push_back({number(r, k), number(r + 1, k + 1), number(r + 1, k)});
        }
    // The tree is fed in two passes, first counting and then adding the same triangles with the
    // same numbers, and is built after both.
    for (size_t i = 0; i < c->triangles.size(); ++i)
    {
        const auto& t = c->triangles[i];
        c->tree.Tree_CountTriangle(t[0], t[1], t[2], numbers[i][0], numbers[i][1], numbers[i][2]);
    }
    for (size_t i = 0; i < c->triangles.size(); ++i)
    {
        const auto& t = c->triangles[i];
        c->tree.Tree_AddTriangle(t[0], t[1], t[2], numbers[i][0], numbers[i][1], numbers[i][2], 0,
                                 int32_t(i));
        GEO_Triangle g;
        for (int k = 0; k < 3; ++k) g.corner[k] = t[k];
        // In plan each triangle is half a unit square, so this vector has a length of at least 1
        // and the division below can't meet zero.
        const MAT_Vector3 nn = MAT_Cross(t[2] - t[0], t[1] - t[0]);
        g.normal = nn * (1.0f / std::sqrt(nn.Vector3_GetLengthSquared()));
        // With this d, a point p of the plane satisfies dot(normal, p) + d = 0.
        g.d = -MAT_Dot(g.normal, t[0]);
        c->planes.push_back(g);
    }
    c->tree.Tree_Build();
    for (int i = 0; i < 256; ++i)
    {
        // The surface reaches 2 + 0.6 = 2.6 at most, so each eye at height 40 is well above it and
        // the rays run downwards.
        const MAT_Vector3 eye = {u(rng), u(rng), 40.0f}, target = {u(rng), u(rng), 0.0f};
        c->rays.push_back({eye, (target - eye).Vector3_GetNormalized()});
    }
    return *c;
}

void Ours_RayPick(benchmark::State& state)
{
    PickCase& c = GetPickCase();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const auto& result = c.tree.Tree_IntersectRay(c.rays[i++ % c.rays.size()], 1);
        // Summing the hits uses each result, so the searches can't be optimised away.
        hits += result.size();
        benchmark::DoNotOptimize(result.data());
    }
    benchmark::DoNotOptimize(hits);
}

// Tests all 100,352 triangles for each ray. clear keeps the vector's capacity, so repeated rays
// seldom allocate.
void Peer_RayPick(benchmark::State& state)
{
    PickCase& c = GetPickCase();
    std::vector<std::pair<float, int32_t>> result;
    size_t i = 0;
    for (auto _ : state)
    {
        const GEO_Ray& ray = c.rays[i++ % c.rays.size()];
        result.clear();
        for (size_t t = 0; t < c.planes.size(); ++t)
        {
            GEO_RayHit hit;
            if (ray.Ray_IntersectTriangle(c.planes[t], &hit)) result.push_back({hit.t, int32_t(t)});
        }
        // Orders hits by distance along the ray; equal distances fall back to the triangle number.
        std::sort(result.begin(), result.end());
        benchmark::DoNotOptimize(result.data());
    }
}
} // namespace

// The argument is an index, not a size: 0 selects the 128 grid, 1 the 512 grid.
BENCHMARK(PathSearch)->Arg(0)->Name("path_search_128x128x8");
BENCHMARK(PathSearch)->Arg(1)->Name("path_search_512x512x8");
BENCHMARK(Ours_RayPick)->Name("ours:ray_pick_100k");
BENCHMARK(Peer_RayPick)->Name("peer:ray_pick_100k");

BENCHMARK_MAIN();
