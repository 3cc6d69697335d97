/*
 * Builds a box hierarchy from a stream of triangles in steps that share m_Build. Admission drops
 * slivers and merges corners by vertex number; the hierarchy step splits the set again and again
 * at its area-weighted mean; the final step reorders triangles, cuts off small subtrees, renumbers
 * nodes and picks the narrowest index type. Boxes are computed in tree space and become
 * parent-relative on the way back up. Counting has to come first, since its vertex range sizes the
 * remap table that admission uses.
 */
#include "render/mesh/obb_tree.h"

#include <cmath>
#include <unordered_map>

namespace
{
constexpr float kDegenerateArea = 9.999999e-9f;
// Vertex-number ranges up to this size are remapped through a table, wider ones through a map.
constexpr uint64_t kMaxRemapTable = 1u << 24;

// The frame of child re-expressed in the frame of parent (both in the same space).
void MakeRelative(OBB_Node& child, const OBB_Node& parent)
{
    // The offset is projected on the parent's orthonormal axes, which undoes its rotation. With a
    // parent at (1, 0, 0) and identity axes, a child at (3, 0, 0) ends at (2, 0, 0). Half extents
    // keep their values, as lengths survive the change of frame.
    const MAT_Vector3 d = child.origin - parent.origin;
    child.origin = {MAT_Dot(parent.axes.row[0], d), MAT_Dot(parent.axes.row[1], d),
                    MAT_Dot(parent.axes.row[2], d)};
    MAT_Matrix3 axes;
    for (int i = 0; i < 3; ++i)
        axes.row[i] = {MAT_Dot(child.axes.row[i], parent.axes.row[0]),
                       MAT_Dot(child.axes.row[i], parent.axes.row[1]),
                       MAT_Dot(child.axes.row[i], parent.axes.row[2])};
    child.axes = axes;
}

// Sets centre and half extents from per-axis projection ranges.
void SetBox(OBB_Node& node, const float lo[3], const float hi[3])
{
    // The ranges are measured from the origin of the space, so the axes times their midpoints add
    // up to the centre itself. A range of -1 to 3 gives 1 along that axis and a half extent of 2.
    MAT_Vector3 centre = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) centre = centre + node.axes.row[k] * (0.5f * (lo[k] + hi[k]));
    node.origin = centre;
    node.halfExtents = {0.5f * (hi[0] - lo[0]), 0.5f * (hi[1] - lo[1]), 0.5f * (hi[2] - lo[2])};
}

// lo and hi must already hold the projection of a real corner, or the box would reach to an
// arbitrary start value.
void Widen(float lo[3], float hi[3], const MAT_Matrix3& axes, const MAT_Vector3& p)
{
    for (int k = 0; k < 3; ++k)
    {
        const float v = MAT_Dot(axes.row[k], p);
        if (v < lo[k]) lo[k] = v;
        if (v > hi[k]) hi[k] = v;
    }
}
} // namespace

// Working storage that lives from the first admitted triangle to the end of Tree_Finalize.
struct OBB_Tree::BuildData
{
    std::vector<OBB_TriangleTemplate<uint32_t>> triangles;
    std::vector<MAT_Vector3> vertices;
    std::vector<OBB_Moments> moments;
    std::vector<int32_t> table; // vertex remapping during admission, then the triangle order
    std::unordered_map<uint32_t, int32_t> wideRemap;
    std::vector<OBB_Node> nodes;
    bool useTable = true;
};

MAT_Vector3 OBB_Triangle::Triangle_GetNormal(const MAT_Vector3* positions) const
{
    const MAT_Vector3& p0 = Triangle_GetVertex(0, positions);
    return MAT_Cross(Triangle_GetVertex(2, positions) - p0, Triangle_GetVertex(1, positions) - p0);
}

OBB_Tree::OBB_Tree() = default;
OBB_Tree::~OBB_Tree() = default;

float OBB_Tree::Tree_CountTriangle(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2,
                                   uint32_t k0, uint32_t k1, uint32_t k2)
{
    const float a = OBB_TriangleArea(p0, p1, p2);
    // Negated so that a NaN area is refused too. The caller still gets the area of a triangle that
    // was not counted.
    if (!(a >= kDegenerateArea)) return a;
    m_LowestVertex = std::min({m_LowestVertex, k0, k1, k2});
    m_HighestVertex = std::max({m_HighestVertex, k0, k1, k2});
    ++m_TriangleCount;
    return a;
}

int32_t OBB_Tree::Tree_AddTriangle(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2,
                                   uint32_t k0, uint32_t k1, uint32_t k2, int32_t material, int32_t value)
{
    const float a = OBB_TriangleArea(p0, p1, p2);
    if (!(a >= kDegenerateArea)) return 0;
    if (!m_Build)
    {
        m_Build = std::make_unique<BuildData>();
        const size_t n = static_cast<size_t>(std::max(m_TriangleCount, 1));
        m_Build->nodes.reserve(2 * n);
        m_Build->vertices.reserve(3 * n);
        m_Build->triangles.reserve(n);
        // Taken in 64 bits, since the full 32-bit range would wrap to 0. Numbers 10 to 12 give 3
        // entries; if nothing was counted, lowest is still above highest and the range is 0.
        const uint64_t range =
            m_HighestVertex >= m_LowestVertex ? uint64_t(m_HighestVertex) - m_LowestVertex + 1 : 0;
        m_Build->useTable = range <= kMaxRemapTable;
        if (m_Build->useTable) m_Build->table.assign(static_cast<size_t>(range), -1);
        // Starts at a real corner, because the default box would pull the origin into the bounds.
        m_Bounds.minimum = m_Bounds.maximum = p0;
    }
    BuildData& b = *m_Build;
    m_Bounds.Box_ExtendByPoint(p0);
    m_Bounds.Box_ExtendByPoint(p1);
    m_Bounds.Box_ExtendByPoint(p2);
    const MAT_Vector3* p[3] = {&p0, &p1, &p2};
    const uint32_t k[3] = {k0, k1, k2};
    OBB_TriangleTemplate<uint32_t> t;
    t.Triangle_SetValue(value);
    t.Triangle_SetMaterial(static_cast<uint8_t>(material));
    // Corners with equal numbers share one stored vertex, at the position seen first. If the
    // lowest number is 10, number 12 looks at table[2]: -1 there means new, so the vertex is
    // appended and its index kept for later triangles.
    for (int i = 0; i < 3; ++i)
    {
        int32_t* slot;
        // A number outside the counted range (the passes disagree) gets a vertex of its own.
        int32_t spare = -1;
        if (b.useTable)
            slot = k[i] >= m_LowestVertex && k[i] - m_LowestVertex < b.table.size()
                       ? &b.table[k[i] - m_LowestVertex]
                       : &spare;
        else
            slot = &b.wideRemap.try_emplace(k[i], -1).first->second;
        if (*slot == -1)
        {
            *slot = static_cast<int32_t>(b.vertices.size());
            b.vertices.push_back(*p[i]);
        }
        t.Triangle_SetIndex(i, static_cast<uint32_t>(*slot));
    }
    b.triangles.push_back(t);
    return 1;
}

void OBB_Tree::Tree_Build()
{
    // Does nothing without admitted triangles, or when called again, as Tree_Finalize releases the
    // build data.
    if (!Tree_BuildHierarchy()) return;
    Tree_Finalize();
}

bool OBB_Tree::Tree_BuildHierarchy()
{
    if (!m_Build) return false;
    BuildData& b = *m_Build;
    const int32_t n = static_cast<int32_t>(b.triangles.size());
    // Remapping is over once all triangles are in, so the table now holds a permutation of
    // triangle numbers. Node_Split reorders that while the triangles stay put.
    b.table.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) b.table[i] = i;
    b.wideRemap.clear();
    b.moments.resize(static_cast<size_t>(n));
    OBB_Moments sum;
    sum.Moments_Reset();
    for (int32_t i = 0; i < n; ++i)
    {
        const OBB_TriangleTemplate<uint32_t>& t = b.triangles[i];
        b.moments[i].Moments_SetFromTriangle(b.vertices[t.m_Index[0]], b.vertices[t.m_Index[1]],
                                             b.vertices[t.m_Index[2]]);
        sum.Moments_Add(b.moments[i]);
    }
    b.nodes.assign(1, OBB_Node());
    // For now the origin holds the mean, through which Node_Split lays the dividing plane; SetBox
    // later replaces it by the box centre.
    b.nodes[0].origin = sum.Moments_GetMean();
    OBB_ComputePrincipalAxes(&b.nodes[0].axes, sum.Moments_GetCovariance(), 50);
    Node_Split(0, n);
    return true;
}

void OBB_Tree::Node_SetFromTriangle(OBB_Node& node, int32_t t) const
{
    const BuildData& b = *m_Build;
    const OBB_TriangleTemplate<uint32_t>& tri = b.triangles[t];
    const MAT_Vector3& p0 = b.vertices[tri.m_Index[0]];
    const MAT_Vector3& p1 = b.vertices[tri.m_Index[1]];
    const MAT_Vector3& p2 = b.vertices[tri.m_Index[2]];
    node.left = node.right = -1;
    // Still a number into the build triangles; Tree_Finalize turns it into a position in the
    // gathered list.
    node.first = t;
    node.count = 1;
    const MAT_Vector3 e1 = p1 - p0, e2 = p2 - p1, e3 = p0 - p2;
    const float l1 = e1.Vector3_GetLengthSquared(), l2 = e2.Vector3_GetLengthSquared(),
                l3 = e3.Vector3_GetLengthSquared();
    MAT_Vector3 a0;
    // The longest edge gives the first axis; on ties the later edge wins. The area limit at
    // admission keeps its length above zero.
    if (l1 > l2 && l1 > l3)
        a0 = e1 * (1.0f / std::sqrt(l1));
    else if (l2 >= l1 && l2 > l3)
        a0 = e2 * (1.0f / std::sqrt(l2));
    else
        a0 = e3 * (1.0f / std::sqrt(l3));
    MAT_Vector3 a2 = MAT_Cross(p2 - p0, p1 - p0);
    const float nl = std::sqrt(a2.Vector3_GetLengthSquared());
    if (nl > MAT_kZero) a2 = a2 * (1.0f / nl);
    node.axes.row[0] = a0;
    // Completes a right-handed frame within the triangle's plane. For (0,0,0), (4,0,0), (0,3,0)
    // the squared lengths are 16, 25 and 9, so e2 leads and the half extents become 2.5, 1.2 and
    // 0.
    node.axes.row[1] = MAT_Cross(a2, a0);
    node.axes.row[2] = a2;
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = MAT_Dot(node.axes.row[k], p0);
    Widen(lo, hi, node.axes, p1);
    Widen(lo, hi, node.axes, p2);
    SetBox(node, lo, hi);
}

// Splits depth first, left before right, with an explicit stack so that lopsided sets cannot
// exhaust the call stack. A child's frame is made relative to its parent once its subtree is done.
void OBB_Tree::Node_Split(int32_t root, int32_t n)
{
    BuildData& b = *m_Build;
    std::vector<int32_t>& order = b.table;
    struct Frame
    {
        // Stage 0 splits the node and goes left, stage 1 finishes the left child and goes right,
        // stage 2 finishes the right child. start and n mark the node's slice of order.
        int32_t node, start, n, stage;
        int32_t child[2], childStart[2], childCount[2];
    };
    std::vector<Frame> stack;
    stack.push_back({root, 0, n, 0, {-1, -1}, {0, 0}, {0, 0}});
    while (!stack.empty())
    {
        Frame& f = stack.back();
        if (f.stage == 0)
        {
            if (f.n == 1)
            {
                Node_SetFromTriangle(b.nodes[f.node], order[f.start]);
                stack.pop_back();
                continue;
            }
            OBB_Node& node = b.nodes[f.node];
            const MAT_Matrix3 axes = node.axes;
            // Places the plane through the mean, across row 0, the axis of largest spread. Has to
            // be read before SetBox overwrites the origin.
            const float s = MAT_Dot(axes.row[0], node.origin);
            float lo[3], hi[3];
            {
                const OBB_TriangleTemplate<uint32_t>& t0 = b.triangles[order[f.start]];
                for (int k = 0; k < 3; ++k) lo[k] = hi[k] = MAT_Dot(axes.row[k], b.vertices[t0.m_Index[0]]);
            }
            OBB_Moments sums[2];
            sums[0].Moments_Reset();
            sums[1].Moments_Reset();
            int32_t leftCount = 0;
            for (int32_t j = 0; j < f.n; ++j)
            {
                const int32_t t = order[f.start + j];
                const OBB_TriangleTemplate<uint32_t>& tri = b.triangles[t];
                for (int c = 0; c < 3; ++c) Widen(lo, hi, axes, b.vertices[tri.m_Index[c]]);
                // The second triangle of a pair goes right regardless. If the first went right as
                // well, the fallback below divides them, so a pair ends as one and one.
                const bool left =
                    !(f.n == 2 && j == 1) && MAT_Dot(axes.row[0], b.moments[t].Moments_GetCentroid()) < s;
                if (left)
                {
                    std::swap(order[f.start + j], order[f.start + leftCount]);
                    ++leftCount;
                    sums[0].Moments_Add(b.moments[t]);
                }
                else
                    sums[1].Moments_Add(b.moments[t]);
            }
            if (leftCount == 0 || leftCount == f.n)
            {
                // One side came out empty, as when all centroids lie on the plane. Cutting the
                // slice in the middle, 5 into 2 and 3, leaves both children non-empty; without
                // that the splitting would not end. The sums are gathered again to match.
                leftCount = f.n / 2;
                sums[0].Moments_Reset();
                sums[1].Moments_Reset();
                for (int32_t j = 0; j < f.n; ++j)
                    sums[j < leftCount ? 0 : 1].Moments_Add(b.moments[order[f.start + j]]);
            }
            SetBox(node, lo, hi);
            const int32_t first = static_cast<int32_t>(b.nodes.size());
            // May move the nodes, so from here on they are reached by index and no longer through
            // the reference above.
            b.nodes.resize(b.nodes.size() + 2);
            b.nodes[f.node].left = first;
            b.nodes[f.node].right = first + 1;
            f.child[0] = first;
            f.child[1] = first + 1;
            f.childStart[0] = f.start;
            f.childCount[0] = leftCount;
            f.childStart[1] = f.start + leftCount;
            f.childCount[1] = f.n - leftCount;
            for (int side = 0; side < 2; ++side)
            {
                OBB_Node& child = b.nodes[f.child[side]];
                if (f.childCount[side] < 2) continue; // set from its triangle when it is visited
                child.origin = sums[side].Moments_GetMean();
                MAT_Matrix3 childAxes = MAT_Matrix3::GetStaticIdentity();
                // The limit of 30 also catches an unfinished solve, which returns 50.
                if (OBB_ComputePrincipalAxes(&childAxes, sums[side].Moments_GetCovariance(), 50) > 30)
                    childAxes = MAT_Matrix3::GetStaticIdentity();
                child.axes = childAxes;
            }
            f.stage = 1;
            // Composed before the push, which may reallocate the stack and leave f dangling; the
            // stage is set ahead of it for the same reason.
            const Frame next = {f.child[0], f.childStart[0], f.childCount[0], 0, {-1, -1}, {0, 0}, {0, 0}};
            stack.push_back(next);
        }
        else if (f.stage == 1)
        {
            // The grandchildren were converted against this child's tree-space frame, so it may
            // become relative only now. The parent is still in tree space, as its own turn comes
            // after both children.
            MakeRelative(b.nodes[f.child[0]], b.nodes[f.node]);
            f.stage = 2;
            const Frame next = {f.child[1], f.childStart[1], f.childCount[1], 0, {-1, -1}, {0, 0}, {0, 0}};
            stack.push_back(next);
        }
        else
        {
            MakeRelative(b.nodes[f.child[1]], b.nodes[f.node]);
            stack.pop_back();
        }
    }
}

void OBB_Tree::Tree_Finalize()
{
    BuildData& b = *m_Build;
    std::vector<OBB_Node>& nodes = b.nodes;
    // Gather: leaves in depth-first order give every node a contiguous triangle range.
    std::vector<OBB_TriangleTemplate<uint32_t>> gathered;
    gathered.reserve(b.triangles.size());
    {
        std::vector<std::pair<int32_t, int>> stack; // node, children done
        stack.push_back({0, 0});
        while (!stack.empty())
        {
            auto& [index, done] = stack.back();
            OBB_Node& node = nodes[index];
            if (node.Node_IsLeaf())
            {
                for (uint32_t i = 0; i < node.count; ++i) gathered.push_back(b.triangles[node.first + i]);
                node.first = static_cast<int32_t>(gathered.size() - node.count);
                stack.pop_back();
            }
            else if (!done)
            {
                // Set before the pushes, which may invalidate the references into the stack. The
                // right child goes in first so that the left one comes out first.
                done = 1;
                const int32_t left = node.left, right = node.right;
                stack.push_back({right, 0});
                stack.push_back({left, 0});
            }
            else
            {
                const OBB_Node& l = nodes[node.left];
                const OBB_Node& r = nodes[node.right];
                // An inner node still has first = -1, which as unsigned is the largest value and
                // loses to its children: -1, 4 and 7 give 4. The two ranges adjoin, because the
                // left subtree was gathered directly before the right one.
                node.first = static_cast<int32_t>(
                    std::min({static_cast<uint32_t>(node.first), static_cast<uint32_t>(l.first),
                              static_cast<uint32_t>(r.first)}));
                node.count += l.count + r.count;
                stack.pop_back();
            }
        }
    }
    // Collapse small subtrees into leaves.
    for (OBB_Node& node : nodes)
        if (node.count <= 32) node.left = node.right = -1;
    // Renumber breadth first.
    std::vector<OBB_Node> ordered;
    // Nodes below a collapsed one stay behind, since nothing links to them any more. A root of 40
    // triangles split into 30 and 10 leaves three nodes.
    ordered.reserve(nodes.size());
    ordered.push_back(nodes[0]);
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        if (ordered[i].Node_IsLeaf()) continue;
        const int32_t left = ordered[i].left, right = ordered[i].right;
        // The list doubles as the queue. A copied node carries its old child numbers until its
        // turn, when they give way to the slots its children get here.
        ordered[i].left = static_cast<int32_t>(ordered.size());
        ordered.push_back(nodes[left]);
        ordered[i].right = static_cast<int32_t>(ordered.size());
        ordered.push_back(nodes[right]);
    }
    m_Nodes = std::move(ordered);
    m_Vertices = std::move(b.vertices);
    const size_t count = gathered.size();
    m_TriangleCount = static_cast<int32_t>(count);
    auto copy = [&](auto& target)
    {
        target.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            target[i].Triangle_SetValue(gathered[i].Triangle_GetValue());
            target[i].Triangle_SetMaterial(gathered[i].Triangle_GetMaterial());
            for (int c = 0; c < 3; ++c) target[i].Triangle_SetIndex(c, gathered[i].m_Index[c]);
        }
    };
    // The largest index is one less than the vertex count, so 256 vertices still fit 8 bits and
    // 65536 fit 16. One of the three arrays is filled, and the readers below tell the type by
    // which one is not empty.
    if (m_Vertices.size() <= 256)
        copy(m_Triangles8);
    else if (m_Vertices.size() > 65536)
        copy(m_Triangles32);
    else
        copy(m_Triangles16);
    m_Build.reset();
}

int32_t OBB_Tree::Tree_GetIndexBits() const
{
    if (!m_Triangles8.empty()) return 8;
    if (!m_Triangles16.empty()) return 16;
    if (!m_Triangles32.empty()) return 32;
    return 0;
}

const OBB_Triangle& OBB_Tree::Tree_GetTriangle(int32_t i) const
{
    // i has to lie below the built triangle count. The order is that of the node ranges, not of
    // the input; Triangle_GetValue leads back to the caller's number.
    if (!m_Triangles8.empty()) return m_Triangles8[i];
    if (!m_Triangles16.empty()) return m_Triangles16[i];
    return m_Triangles32[i];
}
