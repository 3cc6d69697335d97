/*
 * Finds a route between two points through the free cells of a voxel grid, and turns the result
 * into text and back. PathSearch_FindPath clips the segment, moves ends out of solid cells, tries
 * the straight line and, when that is blocked, runs A* and traces the recorded moves back from the
 * goal. Nodes live in a store sized by PathSearch_Reconstruct, which must run before a search can
 * succeed. A search maps a box of grid cells onto that store and marks visited nodes with a fresh
 * stamp, so node indices and neighbour offsets hold only for the latest window.
 */
#include "render/mesh/vox_path_search.h"

#include "render/mesh/msh_vertex.h"

#include <charconv>
#include <cmath>
#include <string>

// ---- search space ----

void VOX_SearchSpace::Reconstruct(int32_t capacity)
{
    if (capacity < 0) capacity = 0;
    // Stamp 0 reads as not visited: searches run with stamps 1 to 511, so a zeroed node matches
    // none of them.
    m_Nodes.assign(static_cast<size_t>(capacity), VOX_Node{0, 0, 0.0f, 0.0f});
    m_Capacity = capacity;
    m_NodeCount = 0;
    m_Stamp = 1;
}

bool VOX_SearchSpace::SearchSpace_SetWindow(const VOX_Cell& start, const VOX_Cell& goal,
                                            const int32_t dims[3])
{
    // 64-bit bounds let count go past the int32 range before it is compared with the capacity.
    int64_t lo[3] = {std::min(start.x, goal.x), std::min(start.y, goal.y), std::min(start.z, goal.z)};
    int64_t hi[3] = {std::max(start.x, goal.x), std::max(start.y, goal.y), std::max(start.z, goal.z)};
    auto count = [&](const int64_t* a, const int64_t* b)
    { return (b[0] - a[0] + 1) * (b[1] - a[1] + 1) * (b[2] - a[2] + 1); };
    if (count(lo, hi) > m_Capacity) return false;
    // Passes over the six sides (low x, y, z, then high x, y, z) repeat until none can grow. With
    // capacity 27 and start equal to goal deep inside the grid, one pass gives 2, 4, 8, 12, 18, 27
    // cells; the next layer would need 36, so the window stays 3x3x3.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int side = 0; side < 6; ++side)
        {
            const int k = side % 3;
            int64_t a[3] = {lo[0], lo[1], lo[2]}, b[3] = {hi[0], hi[1], hi[2]};
            if (side < 3)
            {
                if (lo[k] <= 0) continue;
                --a[k];
            }
            else
            {
                if (hi[k] >= dims[k] - 1) continue;
                ++b[k];
            }
            // Only the trial copy was enlarged, so a layer that does not fit leaves lo and hi
            // alone and the other sides still get their turn.
            if (count(a, b) > m_Capacity) continue;
            lo[k] = a[k];
            hi[k] = b[k];
            changed = true;
        }
    }
    for (int k = 0; k < 3; ++k)
    {
        m_Min[k] = static_cast<int32_t>(lo[k]);
        m_Max[k] = static_cast<int32_t>(hi[k]);
        m_Size[k] = static_cast<int32_t>(hi[k] - lo[k] + 1);
    }
    // Slice and total fit int32 because the box was held to m_Capacity cells.
    m_Slice = m_Size[0] * m_Size[1];
    m_Total = m_Slice * m_Size[2];
    m_NodeCount = m_Total;
    // The stamp has 9 bits in a node. On reaching 512 the counter would repeat values that old
    // nodes may still carry, so these are wiped and counting restarts at 1; otherwise no node has
    // to be cleared between searches.
    if (++m_Stamp % 512 == 0)
    {
        for (VOX_Node& n : m_Nodes) n.state &= ~uint32_t(VOX_Node::STAMP_MASK);
        m_Stamp = 1;
    }
    return true;
}

// ---- path search ----

VOX_PathSearch::VOX_PathSearch()
{
    PathSearch_SetNeighbours(0, 2);
}

// Levels add up: 0 gives the 4 side moves, 1 adds the diagonals within a plane, 2 the cube
// corners. The z moves and the corners need vertical == 1, so (0, 2) yields 8 neighbours and (1,
// 2) yields 26. Offsets stay 0 until PathSearch_Search knows the window.
void VOX_PathSearch::PathSearch_SetNeighbours(int32_t vertical, int32_t diagonalLevel)
{
    m_Vertical = vertical;
    m_DiagonalLevel = diagonalLevel;
    m_NeighbourCount = 0;
    auto add = [&](int dx, int dy, int dz) { m_Neighbours[m_NeighbourCount++] = {dx, dy, dz, 0.0f, 0}; };
    if (diagonalLevel >= 2 && vertical == 1)
        for (int dx : {-1, 1})
            for (int dy : {-1, 1})
                for (int dz : {-1, 1}) add(dx, dy, dz);
    if (diagonalLevel >= 1)
        for (int dx : {-1, 1})
            for (int dy : {-1, 1}) add(dx, dy, 0);
    if (diagonalLevel >= 1 && vertical == 1)
    {
        add(-1, 0, -1);
        add(-1, 0, 1);
        add(0, -1, -1);
        add(0, -1, 1);
        add(0, 1, -1);
        add(0, 1, 1);
        add(1, 0, -1);
        add(1, 0, 1);
    }
    if (diagonalLevel >= 0)
    {
        add(-1, 0, 0);
        add(0, -1, 0);
        add(0, 1, 0);
        add(1, 0, 0);
    }
    if (diagonalLevel >= 0 && vertical == 1)
    {
        add(0, 0, -1);
        add(0, 0, 1);
    }
    for (int32_t i = 0; i < m_NeighbourCount; ++i)
    {
        VOX_Neighbour& n = m_Neighbours[i];
        const float x = float(n.dx) * m_Scale.x, y = float(n.dy) * m_Scale.y, z = float(n.dz) * m_Scale.z;
        // The cost is the scaled length of the move: with scale (1, 1, 2) the move (1, 0, 1) costs
        // sqrt(5), about 2.24.
        n.cost = std::sqrt(x * x + y * y + z * z);
    }
}

void VOX_PathSearch::PathSearch_SetScale(const MAT_Vector3& scale)
{
    if (std::fabs(scale.x - m_Scale.x) <= MAT_kZero && std::fabs(scale.y - m_Scale.y) <= MAT_kZero &&
        std::fabs(scale.z - m_Scale.z) <= MAT_kZero)
        return;
    m_Scale = scale;
    // Costs are stored in the table, so a new scale has to rebuild it; otherwise costs and
    // Estimate would measure in different units.
    PathSearch_SetNeighbours(m_Vertical, m_DiagonalLevel);
}

void VOX_PathSearch::PathSearch_Reconstruct(int32_t capacity)
{
    m_Space.Reconstruct(capacity);
    // One heap slot per node is enough, since the OPEN bit keeps a node from being queued twice.
    m_Open.assign(static_cast<size_t>(std::max(capacity, 0)), 0);
    m_OpenCount = 0;
}

// Straight scaled distance to the goal. It uses the same scale as the move costs, so apart from
// rounding it never exceeds the cost of a chain of moves, which A* needs to find the cheapest
// path.
float VOX_PathSearch::Estimate(const VOX_Cell& c, const VOX_Cell& goal) const
{
    const float x = float(goal.x - c.x) * m_Scale.x, y = float(goal.y - c.y) * m_Scale.y,
                z = float(goal.z - c.z) * m_Scale.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Restores heap order after the entry at position was added or its f dropped. Larger parents slide
// down into the gap and the node is written once at the end; openPosition follows each shift,
// because ExpandNeighbour uses it to find a queued node.
void VOX_PathSearch::MoveUp(int32_t position)
{
    std::vector<VOX_Node>& nodes = m_Space.m_Nodes;
    const int32_t node = m_Open[position];
    const float f = nodes[node].f;
    while (position > 0)
    {
        const int32_t parent = (position - 1) / 2;
        const int32_t other = m_Open[parent];
        if (!(f < nodes[other].f)) break;
        m_Open[position] = other;
        nodes[other].openPosition = position;
        position = parent;
    }
    m_Open[position] = node;
    nodes[node].openPosition = position;
}

void VOX_PathSearch::PushOpen(int32_t node)
{
    m_Open[m_OpenCount] = node;
    MoveUp(m_OpenCount++);
    m_Space.m_Nodes[node].state |= VOX_Node::OPEN;
}

// Takes the node with the smallest f; the heap must not be empty. The last leaf fills the gap at
// the root and sinks while a child has a smaller f. The OPEN bit of the returned node stays set
// until PathSearch_Search has expanded it.
int32_t VOX_PathSearch::PopOpen()
{
    std::vector<VOX_Node>& nodes = m_Space.m_Nodes;
    const int32_t top = m_Open[0];
    const int32_t last = m_Open[--m_OpenCount];
    if (m_OpenCount > 0)
    {
        const float f = nodes[last].f;
        int32_t position = 0;
        for (;;)
        {
            int32_t child = 2 * position + 1;
            if (child >= m_OpenCount) break;
            // Picks the smaller child; the right one exists only if its index is below
            // m_OpenCount.
            if (child + 1 < m_OpenCount && nodes[m_Open[child + 1]].f < nodes[m_Open[child]].f) ++child;
            if (!(nodes[m_Open[child]].f < f)) break;
            m_Open[position] = m_Open[child];
            nodes[m_Open[position]].openPosition = position;
            position = child;
        }
        m_Open[position] = last;
        nodes[last].openPosition = position;
    }
    return top;
}

void VOX_PathSearch::ExpandNeighbour(const VOX_Grid& grid, int32_t nearestFree, int32_t node,
                                     const VOX_Cell& goal, const VOX_Neighbour& n)
{
    const VOX_Cell c = m_Space.SearchSpace_GetCell(node);
    const VOX_Cell m = {c.x + n.dx, c.y + n.dy, c.z + n.dz};
    // Both tests must precede any lookup: the grid index and the node index are meaningful only
    // for cells inside.
    if (!grid.Grid_IsInside(m) || !m_Space.SearchSpace_Contains(m)) return;
    // A search for the nearest free cell starts in a solid one and has to pass through solid
    // cells, so the bit counts only in a normal search.
    if (!nearestFree && grid.Grid_GetBit(grid.Grid_GetIndex(m))) return;
    std::vector<VOX_Node>& nodes = m_Space.m_Nodes;
    const int32_t q = node + n.offset;
    const float g = nodes[node].g + n.cost;
    // Packs the move into 6 bits, two per axis, each stored plus 1. The move (1, 0, -1) becomes 2
    // | 1 << 2 | 0 << 4 = 6.
    const uint32_t move = uint32_t((n.dx + 1) | (n.dy + 1) << 2 | (n.dz + 1) << 4) << VOX_Node::MOVE_SHIFT;
    VOX_Node& target = nodes[q];
    const uint32_t stamp = uint32_t(m_Space.m_Stamp);
    // An older stamp means this search has not reached the node, so its g, f and OPEN bit are
    // leftovers and get overwritten.
    if ((target.state & VOX_Node::STAMP_MASK) != stamp)
    {
        target.state = stamp | move;
        target.g = g;
        target.f = g + Estimate(m, goal);
        PushOpen(q);
        return;
    }
    if (g >= target.g) return;
    // A cheaper way in replaces the recorded move but must keep the stamp and the OPEN bit, which
    // the next test reads.
    target.state = (target.state & ~uint32_t(VOX_Node::MOVE_MASK)) | move;
    target.g = g;
    target.f = g + Estimate(m, goal);
    // A queued node can only rise, as its f went down; an already expanded one is queued again so
    // that its neighbours see the lower cost.
    if (target.state & VOX_Node::OPEN)
        MoveUp(target.openPosition);
    else
        PushOpen(q);
}

// Runs A* within one window, so false means that nothing was found in that window, or that the
// window did not fit the capacity. With nearestFree, PathSearch_FindPath passes the same cell as
// start and goal; the estimate is then the distance back to the start, and the search spreads
// outwards.
bool VOX_PathSearch::PathSearch_Search(const VOX_Grid& grid, int32_t nearestFree, const VOX_Cell& start,
                                       const VOX_Cell& goal, VOX_Cell* out)
{
    if (!m_Space.SearchSpace_SetWindow(start, goal, grid.Grid_GetDimensions())) return false;
    for (int32_t i = 0; i < m_NeighbourCount; ++i)
    {
        VOX_Neighbour& n = m_Neighbours[i];
        // Offsets depend on the window's row and slice sizes, so they are set again after each
        // SearchSpace_SetWindow.
        n.offset = n.dz * m_Space.m_Slice + n.dy * m_Space.m_Size[0] + n.dx;
    }
    m_OpenCount = 0;
    const int32_t first = m_Space.SearchSpace_GetIndex(start);
    VOX_Node& s = m_Space.m_Nodes[first];
    // 0x15 is the packed move (0, 0, 0): 1 in each of the three axis fields.
    s.state = uint32_t(m_Space.m_Stamp) | (0x15u << VOX_Node::MOVE_SHIFT);
    s.g = 0.0f;
    s.f = Estimate(start, goal);
    PushOpen(first);
    const int32_t goalIndex = nearestFree ? -1 : m_Space.SearchSpace_GetIndex(goal);
    for (;;)
    {
        const int32_t node = PopOpen();
        if (nearestFree)
        {
            if (grid.Grid_IsFree(m_Space.SearchSpace_GetCell(node)))
            {
                *out = m_Space.SearchSpace_GetCell(node);
                // The test is made on taking a node off the heap, not on reaching it, because a
                // cheaper way to it may still turn up while it is queued.
                return true;
            }
        }
        else if (node == goalIndex)
        {
            *out = m_Space.SearchSpace_GetCell(node);
            return true;
        }
        for (int32_t i = 0; i < m_NeighbourCount; ++i)
            ExpandNeighbour(grid, nearestFree, node, goal, m_Neighbours[i]);
        m_Space.m_Nodes[node].state &= ~uint32_t(VOX_Node::OPEN);
        if (m_OpenCount == 0) return false;
    }
}

// Reads the moves left by the latest PathSearch_Search, so it must run before another search
// reuses the nodes. The first walk only counts steps and the second fills the cells from the back,
// so a failed trace leaves path unchanged.
bool VOX_PathSearch::PathSearch_TracePath(const VOX_Cell& start, const VOX_Cell& goal, VOX_Path& path) const
{
    auto moveOf = [&](const VOX_Cell& c, VOX_Cell* d)
    {
        if (!m_Space.SearchSpace_Contains(c)) return false;
        const uint32_t state = m_Space.m_Nodes[m_Space.SearchSpace_GetIndex(c)].state >> VOX_Node::MOVE_SHIFT;
        *d = {int32_t(state & 3) - 1, int32_t(state >> 2 & 3) - 1, int32_t(state >> 4 & 3) - 1};
        return true;
    };
    int32_t steps = 0;
    VOX_Cell c = goal, d = {0, 0, 0};
    while (!(c == start))
    {
        // The limit allows 5000 steps, thus 5001 cells with both ends, and also ends a walk that
        // never meets the start.
        if (++steps > VOX_Path::kMaxCells - 1 || !moveOf(c, &d)) return false;
        c = {c.x - d.x, c.y - d.y, c.z - d.z};
    }
    path.m_Cells.resize(static_cast<size_t>(steps) + 1);
    c = goal;
    for (int32_t i = steps; i >= 0; --i)
    {
        path.m_Cells[i] = c;
        if (i > 0)
        {
            moveOf(c, &d);
            c = {c.x - d.x, c.y - d.y, c.z - d.z};
        }
    }
    return true;
}

bool VOX_PathSearch::PathSearch_FindPath(const VOX_Grid& grid, VOX_Path& path, const MAT_Vector3& start,
                                         const MAT_Vector3& goal)
{
    path.m_Cells.clear();
    path.m_StartPoint = start;
    path.m_GoalPoint = goal;
    if (!grid.Grid_ClipSegment(path.m_StartPoint, path.m_GoalPoint, 1))
    {
        path.m_Status = VOX_Path::STATUS_OUTSIDE;
        return false;
    }
    // A clipped point can round onto the far border; its cell is kept inside the grid.
    const int32_t* dims = grid.Grid_GetDimensions();
    auto clamp = [&](VOX_Cell c)
    {
        return VOX_Cell{std::clamp(c.x, 0, dims[0] - 1), std::clamp(c.y, 0, dims[1] - 1),
                        std::clamp(c.z, 0, dims[2] - 1)};
    };
    path.m_StartCell = clamp(grid.Grid_GetCell(path.m_StartPoint));
    path.m_GoalCell = clamp(grid.Grid_GetCell(path.m_GoalPoint));
    VOX_Cell found;
    // An end in a solid cell moves to the nearest free cell's centre; false when there is none.
    const auto leaveSolid = [&](VOX_Cell& cell, MAT_Vector3& point, int32_t& moved)
    {
        moved = 0;
        // Runs for the start first; when that fails, the goal is not examined. On a move, cell and
        // point change together, so the line test below begins at the new centre.
        if (!grid.Grid_IsSolid(cell)) return true;
        moved = 1;
        if (!PathSearch_Search(grid, 1, cell, cell, &found))
        {
            path.m_Status = VOX_Path::STATUS_NO_PATH;
            return false;
        }
        cell = found;
        point = grid.Grid_GetCellCentre(found);
        return true;
    };
    if (!leaveSolid(path.m_StartCell, path.m_StartPoint, path.m_StartMoved) ||
        !leaveSolid(path.m_GoalCell, path.m_GoalPoint, path.m_GoalMoved))
        return false;
    // A free line needs no cells, so m_Cells stays empty here.
    if (grid.Grid_IsLineFree(path.m_StartPoint, path.m_GoalPoint, 0))
    {
        path.m_Status = VOX_Path::STATUS_DIRECT;
        return true;
    }
    // The trace can fail on its own when the route has more than kMaxCells cells; that too ends as
    // STATUS_NO_PATH.
    if (PathSearch_Search(grid, 0, path.m_StartCell, path.m_GoalCell, &found) &&
        PathSearch_TracePath(path.m_StartCell, path.m_GoalCell, path))
    {
        path.m_Status = VOX_Path::STATUS_FOUND;
        return true;
    }
    path.m_Cells.clear();
    path.m_Status = VOX_Path::STATUS_NO_PATH;
    return false;
}

// ---- paths ----

void VOX_Path::Path_Smooth(const VOX_Grid& grid)
{
    const int32_t count = static_cast<int32_t>(m_Cells.size());
    if (count < 3) return;
    const int32_t last = count - 1;
    int32_t kept = 1;
    int32_t i = 0;
    // Each round bisects for a far cell visible from cell i. Visibility need not change just once
    // along the path, so the result is a visible cell but not always the farthest. On an open line
    // of 5 cells, the cells 0, 2, 3 and 4 are kept.
    while (i < last)
    {
        const MAT_Vector3 from = grid.Grid_GetCellCentre(m_Cells[i]);
        int32_t lo = i, hi = last;
        do
        {
            const int32_t mid = (lo + hi) / 2;
            if (grid.Grid_IsLineFree(grid.Grid_GetCellCentre(m_Cells[mid]), from, 0))
                lo = mid;
            else
                hi = mid;
        } while (hi - lo > 2);
        // With nothing farther seen, the next cell is taken, which the search already joined by a
        // single move. This guarantees progress up to the last cell.
        if (lo == i) lo = i + 1;
        // Writing in place is fine because kept never gets ahead of lo, so no cell is overwritten
        // before it is read.
        m_Cells[kept++] = m_Cells[lo];
        i = lo;
    }
    m_Cells.resize(static_cast<size_t>(kept));
}

void VOX_FormatFloat(MOS_StringT<24, 1>& text, float value)
{
    MOS_StringT<24, 1> number;
    number.StringT_SetFloat(value);
    text += number;
}

namespace
{
void AppendInteger(MOS_StringT<24, 1>& text, int64_t value)
{
    const std::string s = std::to_string(value);
    text += s.c_str();
}
} // namespace

// Writes 16 fixed fields and then three per cell, so 2 cells make 22 fields. Path_FromText reads
// them in the same order; change both together. With clearFirst 0 the first field follows the
// existing text without a separator.
void VOX_Path::Path_ToText(MOS_StringT<24, 1>& text, char16_t separator, int32_t clearFirst) const
{
    if (clearFirst) text.StringMemory_ClearWide();
    auto integer = [&](int64_t v)
    {
        AppendInteger(text, v);
        text.StringT_AppendChar(separator);
    };
    auto number = [&](float v)
    {
        VOX_FormatFloat(text, v);
        text.StringT_AppendChar(separator);
    };
    integer(m_Status);
    integer(m_StartMoved);
    integer(m_GoalMoved);
    for (const MAT_Vector3* p : {&m_StartPoint, &m_GoalPoint})
    {
        number(p->x);
        number(p->y);
        number(p->z);
    }
    for (const VOX_Cell* c : {&m_StartCell, &m_GoalCell})
    {
        integer(c->x);
        integer(c->y);
        integer(c->z);
    }
    integer(static_cast<int64_t>(m_Cells.size()));
    for (const VOX_Cell& c : m_Cells)
    {
        integer(c.x);
        integer(c.y);
        integer(c.z);
    }
    // The last separator goes again.
    const int32_t length = text.StringMemory_GetLength();
    if (length > 0) text.StringT_Delete(length - 1, 1);
}

bool VOX_ReadNumber(std::u16string_view token, float* out)
{
    std::string chars;
    for (char16_t u : token)
    {
        // Parsing stops at the first character beyond ASCII; what stands before it still counts.
        if (u > 0x7F) break;
        chars += static_cast<char>(u);
    }
    size_t i = chars.find_first_not_of(' ');
    if (i == std::string::npos)
    {
        *out = 0.0f;
        return true;
    }
    // std::from_chars accepts neither leading spaces nor a plus sign, so both are skipped by hand.
    if (chars[i] == '+') ++i;
    float v = 0.0f;
    const auto r = std::from_chars(chars.data() + i, chars.data() + chars.size(), v);
    if (r.ec == std::errc::result_out_of_range) return false;
    if (r.ec != std::errc()) v = 0.0f;
    *out = v;
    // std::from_chars also reads "inf" and "nan"; these are turned down here, after out has been
    // written.
    return std::isfinite(v);
}

namespace
{
// Tokens of a path text, read in order; a token past the end reads as empty.
class PathTokens
{
public:
    PathTokens(const MOS_StringT<24, 1>& text, char16_t separator)
    {
        const char16_t* p = text.StringMemory_GetText();
        const int32_t n = text.StringMemory_GetLength();
        int32_t start = 0;
        // The extra round at i == n closes the last token. Neighbouring separators give an empty
        // token, which reads as 0, while an empty text gives no tokens at all.
        for (int32_t i = 0; i <= n; ++i)
            if (i == n || p[i] == separator)
            {
                if (n > 0) m_Tokens.emplace_back(p + start, p + i);
                start = i + 1;
            }
    }

    // Next never moves m_Next past the end, so the difference cannot wrap.
    size_t Left() const { return m_Tokens.size() - m_Next; }

    // Spaces, an optional "-", then the digits up to the first other character (none: 0).
    bool NextInteger(int32_t* out)
    {
        const std::u16string t = Next();
        size_t i = 0;
        while (i < t.size() && t[i] == u' ') ++i;
        const bool negative = i < t.size() && t[i] == u'-';
        if (negative) ++i;
        int64_t v = 0;
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
        {
            v = v * 10 + (t[i] - u'0');
            // 2147483648 has to pass here because "-2147483648" is valid; the range test after the
            // sign rejects the positive one. Stopping this early also keeps v far from
            // overflowing.
            if (v > int64_t(INT32_MAX) + 1) return false;
        }
        if (negative) v = -v;
        if (v > INT32_MAX || v < INT32_MIN) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }

    // A decimal number (a missing or unreadable one: 0); false when it is not finite.
    bool NextNumber(float* out) { return VOX_ReadNumber(Next(), out); }

private:
    std::u16string Next() { return m_Next < m_Tokens.size() ? m_Tokens[m_Next++] : std::u16string(); }

    std::vector<std::u16string> m_Tokens;
    size_t m_Next = 0;
};
} // namespace

bool VOX_Path::Path_FromText(const MOS_StringT<24, 1>& text, char16_t separator, const VOX_Grid* grid)
{
    auto reject = [](const char* why)
    {
        MSH_LogError("VOX_Path::Path_FromText", why);
        return false;
    };
    PathTokens tokens(text, separator);
    // Everything is read into a separate path and moved over at the end, which keeps this one
    // intact on a reject.
    VOX_Path p;
    // && fixes the reading order, as each call consumes one token, and stops at the first bad one.
    bool ok = tokens.NextInteger(&p.m_Status) && tokens.NextInteger(&p.m_StartMoved) &&
              tokens.NextInteger(&p.m_GoalMoved);
    for (MAT_Vector3* v : {&p.m_StartPoint, &p.m_GoalPoint})
        ok = ok && tokens.NextNumber(&v->x) && tokens.NextNumber(&v->y) && tokens.NextNumber(&v->z);
    for (VOX_Cell* c : {&p.m_StartCell, &p.m_GoalCell})
        ok = ok && tokens.NextInteger(&c->x) && tokens.NextInteger(&c->y) && tokens.NextInteger(&c->z);
    int32_t count = 0;
    ok = ok && tokens.NextInteger(&count);
    if (!ok) return reject("malformed number");
    // The count is checked before the resize, so a text cannot request more than kMaxCells cells.
    if (count < 0 || count > kMaxCells) return reject("cell count out of range");
    // Without this test missing tokens would read as 0 and quietly become cells at the origin.
    if (size_t(count) * 3 > tokens.Left()) return reject("fewer cells than the count");
    p.m_Cells.resize(static_cast<size_t>(count));
    for (VOX_Cell& c : p.m_Cells)
        if (!tokens.NextInteger(&c.x) || !tokens.NextInteger(&c.y) || !tokens.NextInteger(&c.z))
            return reject("malformed cell");
    if (grid)
    {
        for (const VOX_Cell& c : p.m_Cells)
            if (!grid->Grid_IsInside(c)) return reject("cell outside the grid");
        // For other statuses the end cells are not checked: PathSearch_FindPath returns
        // STATUS_OUTSIDE before setting them.
        const bool hasCells = p.m_Status == STATUS_DIRECT || p.m_Status == STATUS_FOUND;
        if (hasCells && (!grid->Grid_IsInside(p.m_StartCell) || !grid->Grid_IsInside(p.m_GoalCell)))
            return reject("start or goal cell outside the grid");
    }
    *this = std::move(p);
    return true;
}
