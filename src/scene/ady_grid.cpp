/*
 * Counts, for each cell of a 3D grid, how many object footprints cover it, and marks cells with a
 * nonzero count solid for the path and spot searches. Changing an object only drops its
 * footprint's valid flag and the map's up-to-date flag. GridMap_Update later takes the old cells
 * off the counters, computes the new ones, adds them, and rebuilds the solid bits. The old cell
 * list must therefore survive until it has been subtracted. Searches read the bits as last rebuilt
 * and do not update them. The grid owns its map but not its objects, which are linked through
 * nodes inside themselves.
 */
#include "scene/ady_grid.h"

#include "render/mesh/msh_vertex.h"
#include "runtime/rtti_class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Start values for an empty bounding box: the minimum starts at the largest int32 and the maximum
// at the smallest, so the first covered cell replaces both.
constexpr int32_t kAdyGridMaxCount = 2147483647;
// Written as a subtraction because 2147483648 does not fit an int before the minus sign applies.
constexpr int32_t kAdyGridMinCount = -2147483647 - 1;

bool AdyGridPositive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

bool AdyGridFinite(const MAT_Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// ceil(extent / cell) as a count of at least 1 and at most the voxel grid's cell limit; -1 when
// the quotient is not in that range (compared as a float before the conversion).
int64_t AdyGridAxisCount(float extent, float cell)
{
    // Extent 10 over cell 4 gives 2.5 and so 3 cells. The range test is phrased to accept, so a
    // NaN, an infinity or a quotient that underflowed to 0 all end at -1.
    const float q = std::ceil(extent / cell);
    if (!(q >= 1.0f && q <= float(VOX_Grid::kMaxCells))) return -1;
    return static_cast<int64_t>(q);
}
} // namespace

// ---- grid object ----

ADY_GridObject::ADY_GridObject() : m_ListNode(this)
{
    m_Placement.CoordinateSystem_SetIdentity();
}

ADY_GridObject::~ADY_GridObject()
{
    // The list node lies inside this object and its cells are still on the counters, so it must
    // leave the grid before its memory goes.
    if (m_Grid) m_Grid->Grid_RemoveObject(this);
}

void ADY_GridObject::GridObject_SetShape(const Shape* shape)
{
    // The shape is read when the footprint is next computed, not here; null gives a footprint with
    // no cells. Editing the same shape in place goes unnoticed until GridObject_Invalidate is
    // called.
    m_Shape = shape;
    GridObject_Invalidate();
}

void ADY_GridObject::GridObject_SetCoordinateSystem(const MAT_CoordinateSystem& placement)
{
    m_Placement = placement;
    GridObject_Invalidate();
}

void ADY_GridObject::GridObject_Invalidate()
{
    // Only the flags drop. The cell lists stay, because they record what this object has on the
    // counters and GridMap_Update needs them to take it off.
    for (Footprint& f : m_Footprints) f.valid = 0;
    if (m_Grid) m_Grid->Grid_MarkDirty();
}

// Forgets the cells without touching the counters. They must already be subtracted, or the
// counters reset as well; otherwise those cells stay counted with nothing left to release them.
void ADY_GridObject::GridObject_ClearFootprint(int32_t mapIndex)
{
    Footprint& f = m_Footprints[mapIndex];
    f.valid = 0;
    f.cells.clear();
    f.coverage = 0.0f;
}

void ADY_GridObject::GridObject_ComputeFootprint(const ADY_GridMap& map)
{
    Footprint& f = m_Footprints[map.GridMap_GetIndex()];
    if (f.valid) return;
    // Set before the early exits, so an object without a shape, or a map without cells, also
    // counts as computed and is not tried again at every update.
    f.valid = 1;
    f.cells.clear();
    if (!m_Shape) return;
    const VOX_Grid& space = map.m_Space;
    const int32_t total = space.Grid_GetTotal();
    if (total <= 0) return;
    // One byte per map cell, used to list each cell once. The buffer is shared by the objects of
    // this map and must be all zero between calls.
    std::vector<uint8_t>& marks = map.m_Marks;
    if (marks.size() != size_t(total)) marks.assign(size_t(total), 0);
    const GEO_HeightField& field = map.m_HeightField;
    const bool floor = !field.HeightField_IsEmpty();
    int64_t occupied = 0, inside = 0;
    for (const VOX_Grid& voxels : *m_Shape)
    {
        if (voxels.Grid_GetTotal() <= 0) continue;
        const int32_t* dim = voxels.Grid_GetDimensions();
        const MAT_Vector3& lo = voxels.Grid_GetMinimum();
        const MAT_Vector3& cell = voxels.Grid_GetCellSize();
        // The loops run one past the last voxel because they sample voxel corners: 2 voxels have 3
        // corner planes. With i = 0, 1, 2 the solid test reads voxels 0, 1, 1, while the positions
        // reach the far face of the shape.
        for (int32_t k = 0; k <= dim[2]; ++k)
            for (int32_t j = 0; j <= dim[1]; ++j)
                for (int32_t i = 0; i <= dim[0]; ++i)
                {
                    const VOX_Cell c = {std::min(i, dim[0] - 1), std::min(j, dim[1] - 1),
                                        std::min(k, dim[2] - 1)};
                    if (!voxels.Grid_IsSolid(c)) continue;
                    ++occupied;
                    const MAT_Vector3 local = {float(i) * cell.x + lo.x, float(j) * cell.y + lo.y,
                                               float(k) * cell.z + lo.z};
                    MAT_Vector3 p = m_Placement.CoordinateSystem_Transform(local);
                    // Over a height field the map's z counts from the ground below the point:
                    // height 5 above ground at 4 is looked up at 1.
                    if (floor) p.z -= field.HeightField_GetHeight(p.x, p.y, 0, 0.0f);
                    const VOX_Cell w = space.Grid_GetCell(p);
                    if (!space.Grid_IsInside(w)) continue;
                    // Counted before the duplicate test, so coverage is a share of samples, not of
                    // cells: 6 of 8 samples inside give 0.75 even when all 6 fall in one cell.
                    ++inside;
                    const int32_t index = space.Grid_GetIndex(w);
                    if (marks[size_t(index)]) continue;
                    marks[size_t(index)] = 1;
                    f.cells.push_back(w);
                }
    }
    // Clears just the marks set above, so the cost follows the footprint's size and not the map's.
    for (const VOX_Cell& c : f.cells) marks[size_t(space.Grid_GetIndex(c))] = 0;
    if (occupied > 0) f.coverage = float(inside) / float(occupied);
}

// ---- grid map ----

RTTI_DEFINE_CLASS(ADY_GridMap, "ADY_GridMap", RTTI_Node)

ADY_GridMap::ADY_GridMap(int32_t mapIndex) : m_MapIndex(mapIndex)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (int k = 0; k < 3; ++k)
    {
        m_BoundsMin[k] = kAdyGridMaxCount;
        m_BoundsMax[k] = kAdyGridMinCount;
    }
}

ADY_GridMap::~ADY_GridMap()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// All checks run before any member changes, so a refused size leaves the previous grid working.
// After a success, objects whose footprint is still valid are skipped by GridMap_Update; their
// footprints must be cleared for them to be counted on the new grid.
bool ADY_GridMap::GridMap_Reconstruct(const MAT_Vector3& origin, const MAT_Vector3& extent,
                                      const MAT_Vector3& cellSize, const MAT_Vector3& fourth)
{
    static const char* const kMethod = "ADY_GridMap::GridMap_Reconstruct";
    char line[200];
    // The sum is tested too, since two finite floats can add up to infinity, for example 3e38 and
    // 3e38.
    if (!AdyGridFinite(origin) || !AdyGridPositive(extent.x) || !AdyGridPositive(extent.y) ||
        !AdyGridPositive(extent.z) || !AdyGridPositive(cellSize.x) || !AdyGridPositive(cellSize.y) ||
        !AdyGridPositive(cellSize.z) || !AdyGridFinite(origin + extent))
    {
        std::snprintf(line, sizeof line,
                      "grid size refused (origin %g %g %g, extent %g %g %g, cell %g %g %g)", double(origin.x),
                      double(origin.y), double(origin.z), double(extent.x), double(extent.y),
                      double(extent.z), double(cellSize.x), double(cellSize.y), double(cellSize.z));
        MSH_LogError(kMethod, line);
        return false;
    }
    const int64_t nx = AdyGridAxisCount(extent.x, cellSize.x);
    const int64_t ny = AdyGridAxisCount(extent.y, cellSize.y);
    const int64_t nz = AdyGridAxisCount(extent.z, cellSize.z);
    // The product of two counts is tested first, so the product of three is formed only when it is
    // at most the cell limit times one axis count and cannot overflow 64 bits on the way.
    if (nx < 0 || ny < 0 || nz < 0 || nx * ny > ADY_GridMap::kMaxCells ||
        nx * ny * nz > ADY_GridMap::kMaxCells)
    {
        std::snprintf(line, sizeof line, "grid of too many cells refused (extent %g %g %g, cell %g %g %g)",
                      double(extent.x), double(extent.y), double(extent.z), double(cellSize.x),
                      double(cellSize.y), double(cellSize.z));
        MSH_LogError(kMethod, line);
        return false;
    }
    // Set up in a local, so that a failure here still leaves m_Space as it was.
    VOX_Grid space;
    if (!space.Grid_Setup(int32_t(nx), int32_t(ny), int32_t(nz), origin, extent, 0))
    {
        MSH_LogError(kMethod, "grid size refused by the search space");
        return false;
    }
    m_Origin = origin;
    m_Extent = extent;
    m_CellSize = cellSize;
    m_Fourth = fourth;
    m_Space = std::move(space);
    // Reads the total from m_Space, because space has been moved from.
    m_Search.PathSearch_Reconstruct(m_Space.Grid_GetTotal());
    m_Counters.Reconstruct(int32_t(nx), int32_t(ny), int32_t(nz));
    m_Marks.clear();
    m_UpToDate = 0;
    return true;
}

void ADY_GridMap::GridMap_Update(CON_ListDLL<ADY_GridObject>& objects)
{
    if (m_UpToDate) return;
    m_UpToDate = 1;
    bool changed = false;
    CON_ListDLL<ADY_GridObject>::Iterator it;
    for (ADY_GridObject* object = it.Iterator_First(objects); object; object = it.Iterator_Next())
    {
        ADY_GridObject::Footprint& f = object->GridObject_GetFootprint(m_MapIndex);
        if (f.valid) continue;
        // The order matters: f is the same footprint that GridObject_ComputeFootprint refills, so
        // the old cells must come off first. An object moving from cells A, B to B, C takes A and
        // B down by one, then puts B and C up by one, and B ends unchanged.
        GridMap_AddFootprint(f.cells, -1);
        object->GridObject_ComputeFootprint(*this);
        GridMap_AddFootprint(f.cells, 1);
        changed = true;
    }
    // One rebuild serves all changed objects, as it passes over every cell of the map.
    if (changed) GridMap_RebuildBlocked();
}

void ADY_GridMap::GridMap_AddFootprint(const std::vector<VOX_Cell>& cells, int32_t delta)
{
    if (!m_Counters.Array3D_GetData()) return;
    for (const VOX_Cell& c : cells)
    {
        // A list made for an earlier grid may hold cells that the present one does not have.
        if (!m_Space.Grid_IsInside(c)) continue;
        uint16_t& n = m_Counters.At(c.x, c.y, c.z);
        // Counts stay within 0..65535: a stray removal never makes a cell look covered.
        n = static_cast<uint16_t>(std::clamp(int32_t(n) + delta, 0, 65535));
    }
}

// Derives the solid bits and the box of covered cells from the counters. With nothing covered the
// box stays inverted, its minimum above its maximum.
void ADY_GridMap::GridMap_RebuildBlocked()
{
    for (int k = 0; k < 3; ++k)
    {
        m_BoundsMin[k] = kAdyGridMaxCount;
        m_BoundsMax[k] = kAdyGridMinCount;
    }
    // When either side is empty the loop does not run, so plane and row are not used as divisors.
    const int32_t total = std::min(m_Counters.Array3D_GetTotal(), m_Space.Grid_GetTotal());
    const int32_t plane = m_Counters.Array3D_GetPlane();
    const int32_t row = m_Counters.Array3D_GetSizeX();
    for (int32_t i = 0; i < total; ++i)
    {
        // With rows of 4 and planes of 12, index 17 is z = 17 / 12 = 1, remainder 5, so x = 5 % 4
        // = 1 and y = 5 / 4 = 1.
        const VOX_Cell c = {(i % plane) % row, (i % plane) / row, i / plane};
        const bool covered = m_Counters[i] != 0;
        // Written for uncovered cells as well, which is what frees a cell once its last object has
        // left.
        m_Space.Grid_SetSolid(c, covered);
        if (!covered) continue;
        const int32_t v[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; ++k)
        {
            m_BoundsMin[k] = std::min(m_BoundsMin[k], v[k]);
            m_BoundsMax[k] = std::max(m_BoundsMax[k], v[k]);
        }
    }
}

// Leaves the up-to-date flag alone, so the footprints are computed anew only once something else
// drops it, as GridMap_Reconstruct does.
void ADY_GridMap::GridMap_ClearFootprints(CON_ListDLL<ADY_GridObject>& objects)
{
    CON_ListDLL<ADY_GridObject>::Iterator it;
    for (ADY_GridObject* object = it.Iterator_First(objects); object; object = it.Iterator_Next())
        object->GridObject_ClearFootprint(m_MapIndex);
}

// Adds one to every counter of a column whose floor lies above level. This count belongs to no
// footprint, so GridMap_Update does not take it back, and a second call adds another.
void ADY_GridMap::GridMap_BlockByFloorHeight(float level)
{
    const int32_t nx = m_Counters.Array3D_GetSizeX(), ny = m_Counters.Array3D_GetSizeY();
    const int32_t nz = m_Counters.Array3D_GetSizeZ();
    const GEO_HeightField& field = m_HeightField;
    const bool empty = field.HeightField_IsEmpty();
    for (int32_t y = 0; y < ny; ++y)
        for (int32_t x = 0; x < nx; ++x)
        {
            const MAT_Vector3 centre = m_Space.Grid_GetCellCentre({x, y, 0});
            bool higher;
            if (empty)
                higher = 0.0f > level;
            else
            {
                const float du =
                    (centre.x - field.HeightField_GetOriginX()) * field.HeightField_GetInverseCellX();
                const float dv =
                    (centre.y - field.HeightField_GetOriginY()) * field.HeightField_GetInverseCellY();
                // Left of or below the origin (and positions that are not finite): higher than any
                // level. Otherwise the nearest sample, its indexes taken modulo the field's size.
                if (!(du >= 0.0f && dv >= 0.0f && std::isfinite(du) && std::isfinite(dv)))
                    higher = true;
                else
                {
                    // Adding 0.5 and flooring picks the nearest sample: 2.6 becomes 3, and in a
                    // field 3 samples wide the modulo turns that into 0. The modulo comes before
                    // the conversion to int32 because a far position can exceed that type's range.
                    const double u = std::floor(double(du) + 0.5), v = std::floor(double(dv) + 0.5);
                    const auto i = static_cast<int32_t>(std::fmod(u, double(field.HeightField_GetCountX())));
                    const auto j = static_cast<int32_t>(std::fmod(v, double(field.HeightField_GetCountY())));
                    higher = field.HeightField_GetSampleHeight(i, j) > level;
                }
            }
            if (!higher) continue;
            for (int32_t z = 0; z < nz; ++z)
            {
                uint16_t& n = m_Counters.At(x, y, z);
                // Stops at the top, because wrapping round to 0 would make a covered cell look
                // free.
                if (n < 65535) ++n;
            }
        }
    m_UpToDate = 0;
    // Needed here because GridMap_Update rebuilds only when it finds an invalid footprint.
    GridMap_RebuildBlocked();
}

// GridMap_FindPath and the spot and reach searches replace the z of their points with this, so
// both ends lie at one height whatever the caller passes. A space from z 0 to 4 gives 2.
float ADY_GridMap::GridMap_GetMiddleHeight() const
{
    return (m_Space.Grid_GetMinimum().z + m_Space.Grid_GetMaximum().z) * 0.5f;
}

int32_t ADY_GridMap::GridMap_GetCounter(const VOX_Cell& c) const
{
    if (!m_Counters.Array3D_GetData() || !m_Space.Grid_IsInside(c)) return 0;
    return m_Counters.At(c.x, c.y, c.z);
}

int32_t ADY_GridMap::GridMap_FindPath(const MAT_Vector3& start, const MAT_Vector3& target, VOX_Path& path)
{
    if (m_Space.Grid_GetTotal() <= 0) return 0;
    const float middle = GridMap_GetMiddleHeight();
    const MAT_Vector3 a = {start.x, start.y, middle};
    const MAT_Vector3 b = {target.x, target.y, middle};
    m_Search.PathSearch_FindPath(m_Space, path, a, b);
    if (path.m_Status == VOX_Path::STATUS_DIRECT)
    {
        // A direct connection is handed out as its two end cells, which need not be neighbours, so
        // a caller cannot assume that each path cell touches the next.
        path.m_Cells = {path.m_StartCell, path.m_GoalCell};
        return 1;
    }
    return path.m_Status == VOX_Path::STATUS_FOUND && !path.m_Cells.empty() ? 1 : 0;
}

bool ADY_GridMap::Centroid(const ADY_GridObject& object, VOX_Cell* out) const
{
    // Takes the list as it stands: after GridObject_Invalidate this is still the old place until
    // the next GridMap_Update.
    const std::vector<VOX_Cell>& cells = object.GridObject_GetFootprint(m_MapIndex).cells;
    if (cells.empty()) return false;
    int64_t sum[3] = {0, 0, 0};
    for (const VOX_Cell& c : cells)
    {
        sum[0] += c.x;
        sum[1] += c.y;
        sum[2] += c.z;
    }
    // Integer division drops the fraction: x of 2, 3 and 3 sum to 8 and give 2. The mean of a bent
    // or hollow footprint can be a cell it does not cover.
    const int64_t n = int64_t(cells.size());
    *out = {int32_t(sum[0] / n), int32_t(sum[1] / n), int32_t(sum[2] / n)};
    return true;
}

// Starts from the middle of the object's footprint, or from its placement origin when it has no
// cells, and searches towards the centre of the space. out is written only when the answer is 1.
int32_t ADY_GridMap::GridMap_FindFreeSpot(const ADY_GridObject& object, MAT_Vector3& out) const
{
    if (m_Space.Grid_GetTotal() <= 0) return 0;
    const float middle = GridMap_GetMiddleHeight();
    MAT_Vector3 from;
    VOX_Cell centroid;
    if (Centroid(object, &centroid))
    {
        if (!m_Space.Grid_IsInside(centroid)) return 0;
        from = m_Space.Grid_GetCellCentre(centroid);
    }
    else
        from = object.GridObject_GetCoordinateSystem().origin;
    from.z = middle;
    const MAT_Vector3 centre = (m_Space.Grid_GetMinimum() + m_Space.Grid_GetMaximum()) * 0.5f;
    VOX_Cell reached;
    if (!m_Space.Grid_FindFreeRun(from, centre, 3, &reached)) return 0;
    out = m_Space.Grid_GetCellCentre(reached);
    return 1;
}

// An answer of 1 does not mean a free cell was found: without one, out is the starting point at
// the map's middle height. The answer is 0, with out untouched, only when the object's centroid
// lies outside the space.
int32_t ADY_GridMap::GridMap_FindDropPosition(const MAT_Vector3& point, float offsetX, float offsetY,
                                              MAT_Vector3& out, const ADY_GridObject* object) const
{
    MAT_Vector3 from = point;
    VOX_Cell centroid;
    if (object && Centroid(*object, &centroid))
    {
        if (!m_Space.Grid_IsInside(centroid)) return 0;
        from = m_Space.Grid_GetCellCentre(centroid);
    }
    from.z = GridMap_GetMiddleHeight();
    out = from;
    if (m_Space.Grid_GetTotal() <= 0 || !m_Space.Grid_IsInside(m_Space.Grid_GetCell(from))) return 1;
    // The walk stays within the cell centres: a line leaving the space would go on in the next row.
    const GEO_Box& inner = m_Space.Grid_GetInset(VOX_Grid::INSET_HALF_CELL);
    // In a space from 0 to 10 with cells of 1 the inset runs from 0.5 to 9.5, so starting at 8
    // with an offset of 4 ends at 9.5 instead of 12.
    const MAT_Vector3 to = {std::clamp(from.x + offsetX, inner.minimum.x, inner.maximum.x),
                            std::clamp(from.y + offsetY, inner.minimum.y, inner.maximum.y), from.z};
    VOX_Cell reached;
    if (m_Space.Grid_FindFreeRun(from, to, 1, &reached)) out = m_Space.Grid_GetCellCentre(reached);
    return 1;
}

int32_t ADY_GridMap::GridMap_FirstBlockedPathIndex(const VOX_Path& path) const
{
    for (size_t i = 0; i < path.m_Cells.size(); ++i)
        if (m_Space.Grid_IsSolid(path.m_Cells[i]) || !m_Space.Grid_IsInside(path.m_Cells[i]))
            return int32_t(i);
    // Also the answer for an empty path.
    return -1;
}

int32_t ADY_GridMap::GridMap_NearestPathIndex(const MAT_Vector3& point, const VOX_Path& path) const
{
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < path.m_Cells.size(); ++i)
    {
        const float d = (m_Space.Grid_GetCellCentre(path.m_Cells[i]) - point).Vector3_GetLengthSquared();
        // On a tie the later cell wins: a point midway between cells 3 and 4 gives 4, further
        // along the path. An empty path leaves -1.
        if (best < 0 || d <= bestDistance)
        {
            best = int32_t(i);
            bestDistance = d;
        }
    }
    return best;
}

// ---- grid ----

ADY_Grid::ADY_Grid() : m_Map(new ADY_GridMap(0)), m_Objects(this) {}

ADY_Grid::~ADY_Grid()
{
    // Each object is unlinked and loses its grid pointer, so its own destructor will not call into
    // a deleted grid. The objects themselves are not deleted.
    while (CON_ListDLL<ADY_GridObject>::Node* node = m_Objects.ListDLL_GetFirst())
    {
        ADY_GridObject* object = node->Node_GetItem();
        m_Map->GridMap_AddFootprint(object->GridObject_GetFootprint(0).cells, -1);
        m_Objects.ListBase_Remove(node);
        object->m_Grid = nullptr;
        object->GridObject_ClearFootprint(0);
    }
    m_Map->GridMap_RebuildBlocked();
    delete m_Map;
}

void ADY_Grid::Grid_AddObject(ADY_GridObject* object)
{
    if (!object) return;
    // The other grid must release the object while the node is still in its list and the cells
    // still match its counters.
    if (object->m_Grid && object->m_Grid != this) object->m_Grid->Grid_RemoveObject(object);
    if (m_Objects.ListDLL_GetLast() != &object->m_ListNode) m_Objects.ListDLL_AppendNode(&object->m_ListNode);
    object->m_Grid = this;
    // Comes after m_Grid is set, since the invalidation marks the map dirty through that pointer.
    // The object's cells reach the counters at the next GridMap_Update.
    object->GridObject_Invalidate();
}

void ADY_Grid::Grid_RemoveObject(ADY_GridObject* object)
{
    if (!object || object->m_Grid != this) return;
    ADY_GridObject::Footprint& f = object->GridObject_GetFootprint(0);
    // Taken off at once, unlike an addition: GridMap_Update walks only listed objects and would
    // not meet this one again.
    m_Map->GridMap_AddFootprint(f.cells, -1);
    m_Map->GridMap_RebuildBlocked();
    m_Objects.ListBase_Remove(&object->m_ListNode);
    object->m_Grid = nullptr;
    // Its cells are off the counters; a later grid computes them anew.
    object->GridObject_ClearFootprint(0);
}

void ADY_Grid::Grid_MarkDirty()
{
    // Just drops a flag, so any number of moves between two updates costs a single rebuild.
    m_Map->GridMap_SetUpToDate(0);
}

int32_t ADY_GridMap::GridMap_FindReachablePoint(const MAT_Vector3& start, const MAT_Vector3& direction,
                                                MAT_Vector3& out) const
{
    for (float v : {start.x, start.y, start.z, direction.x, direction.y, direction.z})
        if (!std::isfinite(v)) return 0;
    if (m_Space.Grid_GetTotal() <= 0) return 0;
    // The cells are looked up at the map's middle height, as the path search does.
    const float middle = GridMap_GetMiddleHeight();
    const MAT_Vector3 a = {start.x, start.y, middle};
    const MAT_Vector3 b = {start.x + direction.x, start.y + direction.y, middle};
    // Finite inputs can still add up to infinity.
    if (!std::isfinite(b.x) || !std::isfinite(b.y)) return 0;
    const VOX_Cell first = m_Space.Grid_GetCell(a);
    if (!m_Space.Grid_IsInside(first)) return 0;
    const VOX_Cell last = m_Space.Grid_GetCell(b);
    // Only the end cell decides here, not the cells between. The exact end point is returned, with
    // its own z.
    if (m_Space.Grid_IsInside(last) && m_Space.Grid_IsFree(last))
    {
        out = {start.x + direction.x, start.y + direction.y, start.z + direction.z};
        return 1;
    }
    // Walking back from the end: the first free cell met is the last free one seen from the start.
    int64_t found = -1;
    const int64_t total = m_Space.Grid_GetTotal();
    m_Space.Grid_WalkLine(b, a,
                          [&](int64_t i)
                          {
                              // Indexes outside the map are passed over, because the end of the
                              // line may lie beyond the space. With the end cell and the one
                              // before it covered, the walk passes both and stops at the next free
                              // cell towards the start.
                              if (i < 0 || i >= total || m_Space.Grid_GetBit(int32_t(i))) return false;
                              found = i;
                              return true;
                          });
    // The start's own cell is the last resort; if it is covered too, the answer is 0 and out is
    // not written.
    if (found < 0 && m_Space.Grid_IsFree(first)) found = m_Space.Grid_GetIndex(first);
    if (found < 0) return 0;
    const MAT_Vector3 centre = m_Space.Grid_GetCellCentre(m_Space.Grid_GetCellOfIndex(int32_t(found)));
    // A shortened move lands on a cell centre and keeps the start's z, not the middle height used
    // for the lookup.
    out = {centre.x, centre.y, start.z};
    return 1;
}
