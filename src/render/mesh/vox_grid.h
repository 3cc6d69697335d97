// Voxel grids: one bit per cell of a box-shaped region (set = solid), the ".vox" file reader, and
// the tests on it: solid and free cells, segment clipping, fixed-point line walks for sight and for
// runs of free cells.
#pragma once

#include "base/geo_box.h"

#include <algorithm>
#include <cstdlib>

#include <cstdint>
#include <string>
#include <vector>

struct VOX_Cell
{
    int32_t x, y, z;
};

inline bool operator==(const VOX_Cell& a, const VOX_Cell& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

class VOX_Grid
{
public:
    enum : int32_t
    {
        INSET_TINY = 0,      // 2^-11 on every side
        INSET_CELL = 1,      // one cell
        INSET_CELL_TINY = 2, // one cell plus 2^-11
        INSET_HALF_CELL = 3, // half a cell: the box of the cell centres
    };
    // Grids of more cells are refused (files and set-up alike).
    static constexpr int64_t kMaxCells = int64_t(1) << 27;

    // 1 loaded; 0 when the file does not exist, cannot be read or is malformed (logged), leaving the
    // grid as it was.
    int32_t Grid_Load(const std::u16string& fileName);
    // Sets every field and clears all bits. Dimensions below 1, more than kMaxCells cells or a size
    // that is not a positive finite number give an empty grid (no cells) and false.
    bool Grid_Setup(int32_t dimX, int32_t dimY, int32_t dimZ, const MAT_Vector3& minimum,
                    const MAT_Vector3& size, int32_t outside);

    static int32_t Grid_GetOutcode(const GEO_Box& box, const MAT_Vector3& p);
    // Cuts the segment to the box inset by 2^-11 (inner) or by a cell plus 2^-11; false when it
    // misses the box or is too short.
    bool Grid_ClipSegment(MAT_Vector3& p0, MAT_Vector3& p1, int32_t inner) const;

    // Cell of a point; coordinates far outside saturate (and stay outside).
    VOX_Cell Grid_GetCell(const MAT_Vector3& p) const;
    MAT_Vector3 Grid_GetCellCentre(const VOX_Cell& c) const;
    bool Grid_IsInside(const VOX_Cell& c) const
    {
        return uint32_t(c.x) < uint32_t(m_Dim[0]) && uint32_t(c.y) < uint32_t(m_Dim[1]) &&
               uint32_t(c.z) < uint32_t(m_Dim[2]);
    }
    int32_t Grid_GetIndex(const VOX_Cell& c) const { return c.x + m_Dim[0] * c.y + m_Slice * c.z; }
    VOX_Cell Grid_GetCellOfIndex(int32_t i) const
    {
        return {(i % m_Slice) % m_Dim[0], (i % m_Slice) / m_Dim[0], i / m_Slice};
    }
    bool Grid_GetBit(int32_t i) const { return (m_Bits[size_t(i) >> 3] >> (i & 7)) & 1; }
    void Grid_SetSolid(const VOX_Cell& c, bool solid);

    // Inside: the cell's bit (or its negation); outside: the outside value for both.
    int32_t Grid_IsSolid(const VOX_Cell& c) const;
    int32_t Grid_IsFree(const VOX_Cell& c) const;
    // 1 when nothing blocks the segment; with clip a segment missing the grid is free.
    int32_t Grid_IsLineFree(const MAT_Vector3& p0, const MAT_Vector3& p1, int32_t clip) const;
    // 1 with the cell where count consecutive free cells along the line end; else 0.
    int32_t Grid_FindFreeRun(const MAT_Vector3& p0, const MAT_Vector3& p1, int32_t count,
                             VOX_Cell* out) const;

    const int32_t* Grid_GetDimensions() const { return m_Dim; }
    int32_t Grid_GetSlice() const { return m_Slice; }
    int32_t Grid_GetTotal() const { return m_Total; }
    int32_t Grid_GetOutside() const { return m_Outside; }
    const MAT_Vector3& Grid_GetMinimum() const { return m_Minimum; }
    const MAT_Vector3& Grid_GetMaximum() const { return m_Maximum; }
    const MAT_Vector3& Grid_GetCellSize() const { return m_CellSize; }
    const GEO_Box& Grid_GetInset(int32_t k) const { return m_Inset[k]; }
    const std::vector<uint8_t>& Grid_GetBits() const { return m_Bits; }

    // The cell walk from p0 to p1: calls visit(index) for every cell entered after the first (the
    // index may lie outside the bit array); stops early when visit returns true.
    template <class Visit>
    void Grid_WalkLine(const MAT_Vector3& p0, const MAT_Vector3& p1, Visit visit) const;

private:
    MAT_Vector3 m_CellsPerUnit = {0, 0, 0};
    MAT_Vector3 m_CellSize = {0, 0, 0};
    MAT_Vector3 m_HalfCell = {0, 0, 0};
    std::vector<uint8_t> m_Bits;
    MAT_Vector3 m_Size = {0, 0, 0};
    MAT_Vector3 m_Centre = {0, 0, 0};
    MAT_Vector3 m_Minimum = {0, 0, 0};
    MAT_Vector3 m_Maximum = {0, 0, 0};
    GEO_Box m_Inset[4] = {};
    int32_t m_Outside = 0;
    int32_t m_Dim[3] = {0, 0, 0};
    int32_t m_Slice = 0;
    int32_t m_Total = 0;
};

namespace VOX_Fixed
{
constexpr int32_t kOne = 715827883;    // fixed-point image of t = 1 (0x2AAAAAAB)
constexpr int32_t kDone = 715827882;   // a walk ends when the smallest tMax exceeds this
constexpr float kScale = 715827904.0f; // the float nearest to kOne
inline int32_t ToFixed(float t)
{
    if (!(t <= 1.0f)) return kOne;
    if (t < -1.0f) return -kOne;
    return static_cast<int32_t>(t * kScale);
}
} // namespace VOX_Fixed

template <class Visit>
void VOX_Grid::Grid_WalkLine(const MAT_Vector3& p0, const MAT_Vector3& p1, Visit visit) const
{
    if (m_Total <= 0) return;
    const VOX_Cell c0 = Grid_GetCell(p0);
    const VOX_Cell c1 = Grid_GetCell(p1);
    int64_t i = int64_t(c0.x) + int64_t(m_Dim[0]) * c0.y + int64_t(m_Slice) * c0.z;
    const float d[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float o[3] = {p0.x, p0.y, p0.z};
    const float mn[3] = {m_Minimum.x, m_Minimum.y, m_Minimum.z};
    const float cs[3] = {m_CellSize.x, m_CellSize.y, m_CellSize.z};
    const int32_t c[3] = {c0.x, c0.y, c0.z};
    const int64_t unit[3] = {1, m_Dim[0], m_Slice};
    int64_t step[3];
    int32_t tMax[3], tDelta[3];
    for (int k = 0; k < 3; ++k)
    {
        float tm, td;
        if (d[k] < -MAT_kEpsilon)
        {
            step[k] = -unit[k];
            td = -cs[k] / d[k];
            tm = (float(c[k]) * cs[k] + mn[k] - o[k]) / d[k];
        }
        else if (d[k] > MAT_kEpsilon)
        {
            step[k] = unit[k];
            td = cs[k] / d[k];
            tm = ((float(c[k]) * cs[k] + mn[k]) + cs[k] - o[k]) / d[k];
        }
        else
        {
            step[k] = 0;
            tm = td = 3.4028235e38f;
        }
        tMax[k] = VOX_Fixed::ToFixed(tm);
        // A step too small for the fixed point still advances, so every walk ends.
        tDelta[k] = std::max(VOX_Fixed::ToFixed(td), 1);
    }
    // Bound on the steps, so that segments reaching far outside end soon after leaving the grid:
    // the cells between the end cells (each brought to within one cell of the grid) plus the
    // grid's extent. A segment inside the grid never reaches it.
    auto near = [&](int32_t v, int k) { return int64_t(std::clamp(v, -1, m_Dim[k])); };
    const int64_t limit = std::abs(near(c1.x, 0) - near(c0.x, 0)) + std::abs(near(c1.y, 1) - near(c0.y, 1)) +
                          std::abs(near(c1.z, 2) - near(c0.z, 2)) + m_Dim[0] + m_Dim[1] + m_Dim[2] + 4;
    for (int64_t n = 0; n < limit; ++n)
    {
        int k;
        if (tMax[0] < tMax[1] && tMax[0] < tMax[2])
            k = 0;
        else if (tMax[1] < tMax[2])
            k = 1;
        else
            k = 2;
        if (tMax[k] > VOX_Fixed::kDone) return;
        tMax[k] += tDelta[k];
        i += step[k];
        if (visit(i)) return;
    }
}
