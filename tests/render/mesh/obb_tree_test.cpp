/*
 * Tests the tree of oriented boxes used for ray picking, from the moments that orient a box up to
 * meshes with one tree per bone. A tree is fed in two passes over the same triangles,
 * Tree_CountTriangle and then Tree_AddTriangle, and can be queried after Tree_Build; the helper
 * Build keeps to that order. The value stored with a triangle is its input position, which ties
 * results back to the input even if the tree reorders triangles. Ray hits are compared with
 * BruteHits, which tries the triangles one after another, and boxes with the vertices they must
 * enclose.
 */
#include "render/mesh/msh_mesh.h"
#include "render/mesh/obb_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace
{
using ObbTri = std::array<MAT_Vector3, 3>;

// Builds a tree from triangles whose vertex numbers are 3i, 3i+1, 3i+2 (none shared).
void Build(OBB_Tree& tree, const std::vector<ObbTri>& tris)
{
    // The counting pass has to see the same triangles as the adding pass, so both loops pass
    // identical arguments.
    for (size_t i = 0; i < tris.size(); ++i)
        tree.Tree_CountTriangle(tris[i][0], tris[i][1], tris[i][2], 3 * i, 3 * i + 1, 3 * i + 2);
    for (size_t i = 0; i < tris.size(); ++i)
        tree.Tree_AddTriangle(tris[i][0], tris[i][1], tris[i][2], 3 * i, 3 * i + 1, 3 * i + 2, int32_t(i % 7),
                              int32_t(i));
    tree.Tree_Build();
}

std::vector<ObbTri> RandomSoup(std::mt19937& rng, int n, float spread, float size)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<ObbTri> out;
    for (int i = 0; i < n; ++i)
    {
        // Braces evaluate from left to right, so x, y and z take their random numbers in a fixed
        // order. The same call with plain function arguments could mix them up.
        const MAT_Vector3 c = {u(rng) * spread, u(rng) * spread, u(rng) * spread};
        ObbTri t;
        for (auto& p : t) p = c + MAT_Vector3{u(rng) * size, u(rng) * size, u(rng) * size};
        out.push_back(t);
    }
    return out;
}

// A height field: rows x cols quads of two triangles each.
std::vector<ObbTri> Terrain(std::mt19937& rng, int rows, int cols)
{
    std::uniform_real_distribution<float> u(0.0f, 0.5f);
    // One more vertex than quads in both directions. Quads look their heights up here, so
    // neighbours meet without gaps.
    std::vector<float> h((rows + 1) * (cols + 1));
    for (float& v : h) v = u(rng);
    auto at = [&](int r, int c) { return MAT_Vector3{float(c), float(r), h[r * (cols + 1) + c]}; };
    std::vector<ObbTri> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            out.push_back({at(r, c), at(r, c + 1), at(r + 1, c + 1)});
            out.push_back({at(r, c), at(r + 1, c + 1), at(r + 1, c)});
        }
    return out;
}

GEO_Triangle Geo(const ObbTri& t)
{
    GEO_Triangle g;
    for (int i = 0; i < 3; ++i) g.corner[i] = t[i];
    // The second edge comes first in the product, so (0,0,0), (1,0,0), (0,1,0) gets the normal (0,
    // 0, -1). The division below needs a triangle with area; BruteHits filters out the others
    // before calling.
    const MAT_Vector3 n = MAT_Cross(t[2] - t[0], t[1] - t[0]);
    g.normal = n * (1.0f / std::sqrt(n.Vector3_GetLengthSquared()));
    // Chosen so that dot(normal, p) + d is 0 for points p on the plane.
    g.d = -MAT_Dot(g.normal, t[0]);
    return g;
}

// (input position, t) of every hit, in position order.
std::vector<std::pair<int32_t, float>> TreeHits(const OBB_Tree& tree, const GEO_Ray& ray)
{
    std::vector<std::pair<int32_t, float>> out;
    // The 0 asks for hits without sorting by distance, so the list is put in order of input
    // position here to make it comparable with BruteHits.
    for (const auto& hit : tree.Tree_IntersectRay(ray, 0))
        out.push_back({hit.triangle->Triangle_GetValue(), hit.distance});
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<int32_t, float>> BruteHits(const std::vector<ObbTri>& tris, const GEO_Ray& ray)
{
    std::vector<std::pair<int32_t, float>> out;
    for (size_t i = 0; i < tris.size(); ++i)
    {
        // Has to be the same area limit as in the tree; otherwise a sliver would be hit here and
        // be absent there.
        if (OBB_TriangleArea(tris[i][0], tris[i][1], tris[i][2]) < 9.999999e-9f) continue;
        GEO_RayHit hit;
        if (ray.Ray_IntersectTriangle(Geo(tris[i]), &hit)) out.push_back({int32_t(i), hit.t});
    }
    return out;
}

// Composes the relative frames down to node i: every triangle of a leaf must lie in its box.
void CheckBoxesHoldTriangles(const OBB_Tree& tree)
{
    // A node stores its origin and axes relative to its parent, so positions in tree space need
    // the whole chain from the root.
    struct Frame
    {
        MAT_Vector3 origin;
        MAT_Matrix3 axes; // rows in tree space
    };
    std::vector<Frame> frames(tree.Tree_GetNodeCount());
    std::vector<int32_t> parent(tree.Tree_GetNodeCount(), -1);
    for (int32_t i = 0; i < tree.Tree_GetNodeCount(); ++i)
    {
        const OBB_Node& n = tree.Tree_GetNode(i);
        if (!n.Node_IsLeaf())
        {
            // Children come after their parent, and the right one directly follows the left. The
            // second loop relies on this: a single forward pass finds the frame of the parent
            // already computed.
            ASSERT_GT(n.left, i);
            ASSERT_EQ(n.right, n.left + 1);
            parent[n.left] = parent[n.right] = i;
        }
    }
    const MAT_Vector3* v = tree.Tree_GetVertices();
    for (int32_t i = 0; i < tree.Tree_GetNodeCount(); ++i)
    {
        const OBB_Node& n = tree.Tree_GetNode(i);
        if (parent[i] < 0)
            frames[i] = {n.origin, n.axes};
        else
        {
            const Frame& p = frames[parent[i]];
            Frame f;
            // Each coordinate of the node's origin runs along one axis row of the parent; the axis
            // rows below are turned in the same way, but without the offset.
            f.origin = p.origin + p.axes.row[0] * n.origin.x + p.axes.row[1] * n.origin.y +
                       p.axes.row[2] * n.origin.z;
            for (int r = 0; r < 3; ++r)
                f.axes.row[r] = p.axes.row[0] * n.axes.row[r].x + p.axes.row[1] * n.axes.row[r].y +
                                p.axes.row[2] * n.axes.row[r].z;
            frames[i] = f;
        }
        // The range of an inner node covers the triangles below it, so its box is checked as well
        // and not just those of the leaves.
        for (uint32_t t = 0; t < n.count; ++t)
            for (int c = 0; c < 3; ++c)
            {
                const MAT_Vector3 d =
                    tree.Tree_GetTriangle(n.first + t).Triangle_GetVertex(c, v) - frames[i].origin;
                const float e[3] = {n.halfExtents.x, n.halfExtents.y, n.halfExtents.z};
                // Projects the offset from the box centre onto the box axes. The extra 1e-3
                // absorbs rounding that builds up along the chain of frames.
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::fabs(MAT_Dot(frames[i].axes.row[k], d)), e[k] + 1e-3f) << "node " << i;
            }
    }
}
} // namespace

TEST(ObbMoments, DiagonalCovarianceGivesAxesAtOnce)
{
    struct Case
    {
        MAT_Vector3 diagonal;
        MAT_Matrix3 expected;
    };
    const MAT_Vector3 X = {1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1};
    // Only the largest value is brought to the front, by a swap with row 0; the other rows are not
    // sorted. Thus (1, 3, 2) gives Y, X, Z although Z has the larger value of the last two.
    const Case cases[] = {
        {{3, 2, 1}, {{X, Y, Z}}}, {{1, 2, 3}, {{Z, Y, X}}},
        {{1, 3, 2}, {{Y, X, Z}}}, {{2, 2, 1}, {{X, Y, Z}}}, // equal largest: row 0 stays
        {{1, 2, 2}, {{Y, X, Z}}},                           // lambda2 = lambda1 > lambda0: rows 0 and 1 swap
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.diagonal.x << " " << c.diagonal.y << " " << c.diagonal.z);
        MAT_Matrix3 m = {{{c.diagonal.x, 0, 0}, {0, c.diagonal.y, 0}, {0, 0, c.diagonal.z}}};
        MAT_Matrix3 axes = MAT_Matrix3::GetStaticIdentity();
        // The result counts sweeps, and a diagonal matrix needs none.
        EXPECT_EQ(OBB_ComputePrincipalAxes(&axes, m, 50), 0);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(axes.row[r], c.expected.row[r]) << "row " << r;
    }
}

TEST(ObbMoments, FlatSetHasNormalAsLastAxisAndLongSpreadFirst)
{
    // Triangles spread along the direction (1, 1, 0) in the plane z = 0.
    OBB_Moments sum, t;
    // A sum has to be cleared before the first Moments_Add, while t is set anew by
    // Moments_SetFromTriangle in each round.
    sum.Moments_Reset();
    for (int i = 0; i < 10; ++i)
    {
        const float s = float(i);
        t.Moments_SetFromTriangle({s, s, 0}, {s + 1, s + 0.8f, 0}, {s + 0.2f, s + 0.7f, 0});
        sum.Moments_Add(t);
    }
    MAT_Matrix3 axes = MAT_Matrix3::GetStaticIdentity();
    MAT_Vector3 lambda;
    const int32_t sweeps = OBB_ComputeEigenSystem(sum.Moments_GetCovariance(), &axes, &lambda, 50);
    // Fewer than the limit of 50 means that the iteration converged and did not just run out of
    // sweeps.
    EXPECT_LT(sweeps, 50);
    OBB_ComputePrincipalAxes(&axes, sum.Moments_GetCovariance(), 50);
    // The loose 0.05 allows for the triangles themselves, whose shape tilts the spread slightly
    // off the diagonal.
    EXPECT_NEAR(std::fabs(axes.row[0].x), std::sqrt(0.5f), 0.05f);
    EXPECT_NEAR(std::fabs(axes.row[0].y), std::sqrt(0.5f), 0.05f);
    EXPECT_NEAR(std::fabs(axes.row[2].z), 1.0f, 1e-4f);
    // Rows stay orthonormal.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(MAT_Dot(axes.row[a], axes.row[b]), a == b ? 1.0f : 0.0f, 1e-4f);
    // The mean is the area-weighted centroid.
    const MAT_Vector3 mean = sum.Moments_GetMean();
    EXPECT_NEAR(mean.z, 0.0f, 1e-6f);
    // The triangles are shifted copies with equal area, so the weighted mean is the plain one: s
    // averages 4.5, and the corner offsets 0, 1 and 0.2 average 0.4.
    EXPECT_NEAR(mean.x, 4.5f + 0.4f, 1e-3f);
}

TEST(ObbTree, LeafCollapseAndShapes)
{
    std::mt19937 rng(7);
    struct Case
    {
        int triangles;
        bool rootIsLeaf;
    };
    // 32 triangles still fit in one leaf and 33 do not, so this pair brackets the limit.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{32, true}, Case{33, false}, Case{500, false}})
    {
        SCOPED_TRACE(c.triangles);
        OBB_Tree tree;
        Build(tree, RandomSoup(rng, c.triangles, 5.0f, 1.0f));
        ASSERT_EQ(tree.Tree_GetTriangleCount(), c.triangles);
        const OBB_Node& root = tree.Tree_GetNode(0);
        EXPECT_EQ(root.Node_IsLeaf(), c.rootIsLeaf);
        EXPECT_EQ(root.first, 0);
        EXPECT_EQ(root.count, uint32_t(c.triangles));
        // Leaves hold at most 32, inner nodes more; children split the parent's range.
        for (int32_t i = 0; i < tree.Tree_GetNodeCount(); ++i)
        {
            const OBB_Node& n = tree.Tree_GetNode(i);
            if (n.Node_IsLeaf()) continue;
            EXPECT_GT(n.count, 32u);
            const OBB_Node &l = tree.Tree_GetNode(n.left), &r = tree.Tree_GetNode(n.right);
            // The left child takes the start of the parent's range and the right child the rest,
            // without gap or overlap. With first 0 and count 33, a left count of 20 would put the
            // right child at 20 with 13.
            EXPECT_EQ(l.first, n.first);
            EXPECT_EQ(uint32_t(r.first), l.first + l.count);
            EXPECT_EQ(l.count + r.count, n.count);
        }
        CheckBoxesHoldTriangles(tree);
        // Every input triangle appears exactly once.
        std::vector<int> seen(c.triangles, 0);
        // The tree holds as many triangles as went in, so a lost one would mean a duplicate
        // elsewhere, and the number of ones would fall short.
        for (int32_t i = 0; i < tree.Tree_GetTriangleCount(); ++i)
            ++seen[tree.Tree_GetTriangle(i).Triangle_GetValue()];
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), c.triangles);
    }
}

TEST(ObbTree, DegenerateTrianglesAreSkippedButKeepTheirPosition)
{
    OBB_Tree tree;
    const ObbTri good = {MAT_Vector3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Area 9.9e-9: below the threshold.
    const ObbTri tiny = {MAT_Vector3{0, 0, 0}, {1.98e-4f, 0, 0}, {0, 1e-4f, 0}};
    Build(tree, {tiny, good});
    ASSERT_EQ(tree.Tree_GetTriangleCount(), 1);
    // The skipped triangle still uses up input position 0, so hits can be mapped back to the
    // caller's list without a correction.
    EXPECT_EQ(tree.Tree_GetTriangle(0).Triangle_GetValue(), 1);
    // The vertices of the skipped triangle are not stored either.
    EXPECT_EQ(tree.Tree_GetVertexCount(), 3);

    OBB_Tree empty;
    Build(empty, {tiny, tiny});
    // With nothing above the area limit there is no root node, so Tree_GetNode(0) must not be
    // used. Ray and centroid queries still work and give no hits and the zero vector.
    EXPECT_EQ(empty.Tree_GetNodeCount(), 0);
    EXPECT_EQ(empty.Tree_GetIndexBits(), 0);
    EXPECT_TRUE(empty.Tree_IntersectRay({{0, 0, 1}, {0, 0, -1}}, 1).empty());
    EXPECT_EQ(empty.Tree_GetCentroid(1), (MAT_Vector3{0, 0, 0}));
}

TEST(ObbTree, IndexWidthFollowsVertexCount)
{
    // The limits follow from the highest index: 256 vertices end at 255, which fits in 8 bits, and
    // 65536 end at 65535, which fits in 16.
    const struct
    {
        int vertices;
        int bits;
    } cases[] = {{256, 8}, {257, 16}, {65536, 16}, {65537, 32}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        // A strip of triangles: triangle i uses vertex numbers i, i+1, i+2.
        OBB_Tree tree;
        // Points alternate between y = 0 and y = 1 while x advances by one every second point.
        // Three in a row are never on one line, so no triangle falls below the area limit and the
        // vertex count comes out exact.
        auto p = [](uint32_t k) { return MAT_Vector3{float(k / 2), float(k % 2), float(k % 3) * 0.1f}; };
        const uint32_t n = uint32_t(c.vertices) - 2;
        for (uint32_t i = 0; i < n; ++i) tree.Tree_CountTriangle(p(i), p(i + 1), p(i + 2), i, i + 1, i + 2);
        for (uint32_t i = 0; i < n; ++i)
            tree.Tree_AddTriangle(p(i), p(i + 1), p(i + 2), i, i + 1, i + 2, 0, int32_t(i));
        tree.Tree_Build();
        EXPECT_EQ(tree.Tree_GetVertexCount(), c.vertices);
        EXPECT_EQ(tree.Tree_GetIndexBits(), c.bits);
        // Index round trip through the chosen width.
        const OBB_Triangle& last = tree.Tree_GetTriangle(tree.Tree_GetTriangleCount() - 1);
        for (int k = 0; k < 3; ++k) EXPECT_LT(last.Triangle_GetIndex(k), uint32_t(c.vertices));
    }
}

TEST(ObbTree, WideVertexNumbersDoNotNeedATable)
{
    // Vertex numbers far apart (a hostile or odd mesh) share positions by number all the same.
    OBB_Tree tree;
    const ObbTri a = {MAT_Vector3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const ObbTri b = {MAT_Vector3{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The triangles share 4000000000 and 7, so six corners give four vertices. A table indexed by
    // vertex number would need billions of entries for them.
    const uint32_t ka[3] = {0, 4000000000u, 7}, kb[3] = {4000000000u, 12, 7};
    tree.Tree_CountTriangle(a[0], a[1], a[2], ka[0], ka[1], ka[2]);
    tree.Tree_CountTriangle(b[0], b[1], b[2], kb[0], kb[1], kb[2]);
    tree.Tree_AddTriangle(a[0], a[1], a[2], ka[0], ka[1], ka[2], 0, 0);
    tree.Tree_AddTriangle(b[0], b[1], b[2], kb[0], kb[1], kb[2], 0, 1);
    tree.Tree_Build();
    EXPECT_EQ(tree.Tree_GetVertexCount(), 4);
}

TEST(ObbTree, RayPickingMatchesBruteForce)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    struct Mesh
    {
        const char* name;
        std::vector<ObbTri> tris;
    };
    const Mesh meshes[] = {{"soup", RandomSoup(rng, 3000, 20.0f, 1.5f)},
                           {"terrain", Terrain(rng, 40, 40)},
                           {"small", RandomSoup(rng, 40, 2.0f, 1.0f)}};
    for (const Mesh& m : meshes)
    {
        SCOPED_TRACE(m.name);
        OBB_Tree tree;
        Build(tree, m.tris);
        int hits = 0;
        // The rays rotate through three kinds: straight down, with a normalised direction, and
        // with a direction of arbitrary length, where t counts in lengths of that direction.
        for (int r = 0; r < 300; ++r)
        {
            GEO_Ray ray = {{u(rng) * 25.0f, u(rng) * 25.0f, u(rng) * 25.0f}, {u(rng), u(rng), u(rng)}};
            if (r % 3 == 0) ray.direction = {0, 0, -1}; // straight down: parallel to two axes
            if (r % 3 == 1) ray.direction = ray.direction.Vector3_GetNormalized();
            const auto expected = BruteHits(m.tris, ray);
            // The comparison is exact, floats included, so the tree has to compute t just as the
            // brute-force test does. A tolerance would hide a box test that drops a grazing hit
            // less than a wrong distance, but neither is accepted here.
            ASSERT_EQ(TreeHits(tree, ray), expected) << "ray " << r;
            hits += int(expected.size());
        }
        // Guards against a run in which both sides agree because nothing was hit.
        EXPECT_GT(hits, m.tris.size() > 100 ? 50 : 0);
    }
}

TEST(ObbTree, SortedHitsOfAClosedMesh)
{
    // A tetrahedron around the origin; a ray along x from outside crosses it twice.
    const MAT_Vector3 a = {-1, -1, -1}, b = {3, -1, -1}, c = {-1, 3, -1}, d = {-1, -1, 3};
    OBB_Tree tree;
    // The first three faces lie in the planes z = -1, y = -1 and x = -1, the last one in x + y + z
    // = 1. Along the x axis that gives crossings at x = -1 and x = 1.
    Build(tree, {{a, b, c}, {a, b, d}, {a, c, d}, {b, c, d}});
    const GEO_Ray ray = {{-5, 0, 0}, {1, 0, 0}};
    const auto& hits = tree.Tree_IntersectRay(ray, 1);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FLOAT_EQ(hits[0].distance, 4.0f);    // enters at x = -1
    EXPECT_NEAR(hits[1].distance, 6.0f, 1e-5f); // leaves through the slanted face at x = 1
    // From inside: the crossing behind the origin is negative and sorts first.
    const auto& inside = tree.Tree_IntersectRay({{0, 0, 0}, {1, 0, 0}}, 1);
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_FLOAT_EQ(inside[0].distance, -1.0f);
    EXPECT_GT(inside[1].distance, 0.0f);
    // Parallel to the face z = -1, in its plane: that face is never hit.
    for (const auto& h : tree.Tree_IntersectRay({{-5, 0, -1}, {1, 0, 0}}, 0))
        EXPECT_NE(h.triangle->Triangle_GetValue(), 0);
}

TEST(ObbTree, EdgeSharedByTwoTrianglesGivesBoth)
{
    OBB_Tree tree;
    // Both triangles lie in z = 0 and share the edge from (2, 0) to (0, 2). The ray at (1, 1)
    // meets its middle, so each triangle reports distance 5, and a caller that counts crossings
    // gets two.
    Build(tree, {{MAT_Vector3{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {MAT_Vector3{2, 0, 0}, {2, 2, 0}, {0, 2, 0}}});
    const auto& hits = tree.Tree_IntersectRay({{1, 1, 5}, {0, 0, -1}}, 0);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].distance, hits[1].distance);
}

TEST(ObbTree, CentroidWeightedAndPlain)
{
    // Areas 1 and 3 (right triangles with legs sqrt2 / sqrt6), centroids far apart along x.
    const float s1 = std::sqrt(2.0f), s3 = std::sqrt(6.0f);
    const ObbTri t1 = {MAT_Vector3{0, 0, 0}, {s1, 0, 0}, {0, s1, 0}};
    const ObbTri t3 = {MAT_Vector3{10, 0, 0}, {10 + s3, 0, 0}, {10, s3, 0}};
    OBB_Tree tree;
    Build(tree, {t1, t3});
    auto centroid = [](const ObbTri& t) { return (t[0] + t[1] + t[2]) * (1.0f / 3.0f); };
    const MAT_Vector3 c1 = centroid(t1), c3 = centroid(t3);
    // The argument 1 weights by area, so the result lies 3 / (1 + 3) = 0.75 of the way towards the
    // larger triangle: about 8.23 in x, against 5.64 for the plain average with argument 0.
    const MAT_Vector3 w = tree.Tree_GetCentroid(1), p = tree.Tree_GetCentroid(0);
    EXPECT_NEAR(w.x, c1.x + 0.75f * (c3.x - c1.x), 1e-4f);
    EXPECT_NEAR(w.y, c1.y + 0.75f * (c3.y - c1.y), 1e-4f);
    EXPECT_NEAR(p.x, 0.5f * (c1.x + c3.x), 1e-4f);
}

namespace
{
MSH_Vertex Vertex(MAT_Vector3 p, int32_t source, std::initializer_list<std::pair<int32_t, float>> bones = {})
{
    MSH_Vertex v;
    v.m_Position = p;
    v.m_SourceIndex = source;
    // Goes around BoneInfluences_Add, which can refuse small weights, so that a test can place
    // tiny and negative ones. Nothing checks the limit of 12 entries here.
    for (auto [bone, weight] : bones) v.m_Influences.entries[v.m_Influences.count++] = {bone, weight};
    return v;
}

MSH_Fragment& AddFragment(MSH_Mesh& mesh)
{
    // The list starts out null and is created on first use. Fragments are held by pointer, so the
    // returned reference stays valid when a later call makes the vector grow.
    if (!mesh.m_Fragments) mesh.m_Fragments = std::make_unique<std::vector<std::unique_ptr<MSH_Fragment>>>();
    mesh.m_Fragments->push_back(std::make_unique<MSH_Fragment>());
    return *mesh.m_Fragments->back();
}

void AddTriangle(MSH_Fragment& f, int32_t a, int32_t b, int32_t c, int32_t material)
{
    // Sets just the indices and the material; the corner data of the triangle stays at its
    // defaults, and positions come from the vertex list.
    MSH_Triangle t;
    t.m_Indices[0] = a;
    t.m_Indices[1] = b;
    t.m_Indices[2] = c;
    t.m_Material = material;
    f.m_Geometry.m_Triangles.push_back(t);
}
} // namespace

TEST(ObbMesh, WithoutBonesOneTreeSharesVerticesAcrossFragments)
{
    MSH_Mesh mesh(u"m");
    OBB_Mesh empty;
    // A mesh whose fragment list is still null yields no trees, and the result says so.
    EXPECT_FALSE(empty.Mesh_Build(mesh));
    MSH_Fragment& f0 = AddFragment(mesh);
    // The second argument is the source index, which is the identity the tree shares vertices by.
    // Fragment 0 brings 0, 1, 2 and fragment 1 brings 1, 3, 2, so two triangles end up with four
    // vertices.
    f0.m_Geometry.m_Vertices = {Vertex({0, 0, 0}, 0), Vertex({1, 0, 0}, 1), Vertex({0, 1, 0}, 2)};
    AddTriangle(f0, 0, 1, 2, 3);
    MSH_Fragment& f1 = AddFragment(mesh);
    // Vertex numbers 1 and 2 again: the tree keeps the first positions.
    f1.m_Geometry.m_Vertices = {Vertex({1, 0, 0}, 1), Vertex({1, 1, 0}, 3), Vertex({0, 1, 0}, 2)};
    AddTriangle(f1, 0, 1, 2, 260);
    AddTriangle(f1, 0, 1, 7, 0); // corner outside the vertex list: ignored
    OBB_Mesh collision;
    ASSERT_TRUE(collision.Mesh_Build(mesh));
    ASSERT_EQ(collision.Mesh_GetTreeCount(), 1);
    OBB_Tree& tree = collision.Mesh_GetTree(0);
    EXPECT_TRUE(tree.Tree_GetName().empty());
    EXPECT_EQ(tree.Tree_GetTriangleCount(), 2);
    EXPECT_EQ(tree.Tree_GetVertexCount(), 4);
    EXPECT_EQ(tree.Tree_GetTriangle(1).Triangle_GetMaterial(), 4); // low 8 bits of 260
    // The inner parentheses are needed: without them the preprocessor would split the argument at
    // the comma in the template list.
    EXPECT_TRUE((OBB_Mesh::GetStaticClass()->Class_GetName() == MOS_StringT<24, 1>("OBB_Mesh")));
}

TEST(ObbMesh, SkinnedTrianglesGoToEveryWeightedBone)
{
    MSH_Mesh mesh(u"m");
    for (int i = 0; i < 6; ++i) mesh.m_BoneNames.push_back(u"b" + std::u16string(1, char16_t(u'0' + i)));
    MSH_Fragment& f = AddFragment(mesh);
    // This is 2^-20. At this weight, of either sign, a bone does not yet pull the triangle into
    // its tree.
    const float tiny = 9.536743e-7f;
    f.m_Geometry.m_Vertices = {
        Vertex({0, 0, 0}, 0, {{3, 1.0f}}), Vertex({1, 0, 0}, 1, {{5, 0.5f}, {3, 0.5f}}),
        Vertex({0, 1, 0}, 2, {{5, 1.0f}, {1, tiny}}), Vertex({1, 1, 0}, 3, {{2, tiny}}),
        Vertex({2, 2, 0}, 4, {{4, -tiny}, {9, 1.0f}})};
    // One weighted corner is enough to put the whole triangle into the tree of a bone. Bone 3 has
    // weight at two of these corners, but the triangle enters its tree once.
    AddTriangle(f, 0, 1, 2, 0); // bones 3 and 5
    AddTriangle(f, 1, 3, 4, 0); // bones 5 and 3 from vertex 1 only
    AddTriangle(f, 2, 3, 4, 0); // bone 5 only (weights of 2^-20 and a bone beyond the list count for nothing)
    OBB_Mesh collision;
    ASSERT_TRUE(collision.Mesh_Build(mesh));
    ASSERT_EQ(collision.Mesh_GetTreeCount(), 6);
    // Tree 3 gets the first two triangles and tree 5 gets all three. The other bones still have a
    // tree, empty but named, so tree numbers equal bone numbers.
    const int expected[6] = {0, 0, 0, 2, 0, 3};
    for (int b = 0; b < 6; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_EQ(collision.Mesh_GetTree(b).Tree_GetTriangleCount(), expected[b]);
        EXPECT_EQ(collision.Mesh_GetTree(b).Tree_GetName(), mesh.m_BoneNames[b]);
    }
}
