/*
 * Stores a box of equal cells as one bit each, a set bit meaning solid, and answers questions
 * about cells and lines in it. Grid_Setup derives the scales and insets from dimensions, corner
 * and size, and Grid_Load goes through it before reading the bits. Queries turn points into cells
 * with Grid_GetCell, and m_Outside answers for cells beyond the dimensions. The line queries give
 * Grid_WalkLine a callback that receives linear cell indices.
 */
#include "render/mesh/vox_grid.h"

#include "data/des_text.h"
#include "files/mos_file.h"
#include "render/mesh/msh_vertex.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kTinyInset = 0.00048828125f; // 2^-11
// Three dimensions, three floats of the minimum corner and three of the size, 4 bytes each: 9 * 4
// = 36.
constexpr int64_t kHeaderBytes = 36;

bool Finite(const MAT_Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int32_t ReadS32(const uint8_t* p)
{
    // Assembled lowest byte first, so neither alignment nor the host's byte order matters.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

float ReadF32(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(ReadS32(p));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Floor of a cell coordinate, saturated so that points far away stay outside without overflow.
int32_t CellCoordinate(float v)
{
    // Floor rather than a plain cast: -0.25 has to give -1, outside, while truncation would put it
    // in cell 0.
    const float f = std::floor(v);
    if (!(f >= -1073741824.0f)) return f > 0.0f ? 1073741824 : -1073741824; // also NaN
    if (f > 1073741824.0f) return 1073741824;
    return static_cast<int32_t>(f);
}

int64_t ByteCount(int64_t total)
{
    // Rounded up to whole 32-bit words, in the file as in memory: 33 cells take 8 bytes.
    return (total + 31) / 32 * 4;
}

// The number of cells, or -1 for a dimension below 1 or more than kMaxCells cells; the product is
// bounded step by step so that it cannot overflow.
int64_t CellCount(int32_t x, int32_t y, int32_t z)
{
    if (x < 1 || y < 1 || z < 1) return -1;
    const int64_t slice = int64_t(x) * y;
    if (slice > VOX_Grid::kMaxCells) return -1;
    const int64_t total = slice * z;
    return total > VOX_Grid::kMaxCells ? -1 : total;
}
} // namespace

bool VOX_Grid::Grid_Setup(int32_t dimX, int32_t dimY, int32_t dimZ, const MAT_Vector3& minimum,
                          const MAT_Vector3& size, int32_t outside)
{
    *this = VOX_Grid();
    // Set ahead of the checks, so a refused setup leaves a default grid that still has its outside
    // answer.
    m_Outside = outside;
    const int64_t total = CellCount(dimX, dimY, dimZ);
    const bool sizeOk = Finite(minimum) && Finite(size) && size.x > 0.0f && size.y > 0.0f && size.z > 0.0f;
    if (total < 0 || !sizeOk) return false;
    const MAT_Vector3 dim = {float(dimX), float(dimY), float(dimZ)};
    const MAT_Vector3 perUnit = {dim.x / size.x, dim.y / size.y, dim.z / size.z};
    const MAT_Vector3 cell = {size.x / dim.x, size.y / dim.y, size.z / dim.z};
    // A positive, finite size can still fail: the quotients may overflow to infinity or underflow
    // to zero, and the far corner may leave the float range.
    if (!Finite(perUnit) || !(cell.x > 0.0f && cell.y > 0.0f && cell.z > 0.0f) || !Finite(minimum + size))
        return false;
    m_Minimum = minimum;
    m_Size = size;
    m_Centre = minimum + size * 0.5f;
    m_Maximum = minimum + size;
    m_CellsPerUnit = perUnit;
    m_CellSize = cell;
    m_HalfCell = cell * 0.5f;
    const MAT_Vector3 tiny = {kTinyInset, kTinyInset, kTinyInset};
    const MAT_Vector3 insets[4] = {tiny, cell, cell + tiny, m_HalfCell};
    // Grid_ClipSegment picks from these boxes by INSET_ constant, so their order has to match
    // those. With 8 cells over a size of 4 from 0, the cell inset runs from 0.5 to 3.5.
    for (int k = 0; k < 4; ++k) m_Inset[k] = {m_Minimum + insets[k], m_Maximum - insets[k]};
    m_Dim[0] = dimX;
    m_Dim[1] = dimY;
    m_Dim[2] = dimZ;
    m_Slice = dimX * dimY;
    m_Total = static_cast<int32_t>(total);
    m_Bits.assign(static_cast<size_t>(ByteCount(total)), 0);
    return true;
}

int32_t VOX_Grid::Grid_Load(const std::u16string& fileName)
{
    const MOS_FileName name = MOS_MakeFileName(DES_Temp(fileName));
    // A missing file returns 0 without a log entry, unlike the failures after it.
    if (!MOS_FileName_Exists(name, MOS_FileBase::MODE_READ)) return 0;
    auto reject = [](const char* why)
    {
        MSH_LogError("VOX_Grid::Grid_Load", why);
        return 0;
    };
    MOS_File file;
    if (!file.File_OpenForRead(name, MOS_FileBase::FLAG_BINARY)) return reject("file could not be opened");
    const int64_t fileSize = file.File_GetSize();
    uint8_t header[kHeaderBytes];
    uint32_t read = 0;
    if (fileSize < kHeaderBytes || !file.File_Read(header, kHeaderBytes, true, &read) || read != kHeaderBytes)
        return reject("file shorter than its header");
    const int32_t dim[3] = {ReadS32(header), ReadS32(header + 4), ReadS32(header + 8)};
    const MAT_Vector3 minimum = {ReadF32(header + 12), ReadF32(header + 16), ReadF32(header + 20)};
    const MAT_Vector3 size = {ReadF32(header + 24), ReadF32(header + 28), ReadF32(header + 32)};
    if (dim[0] < 1 || dim[1] < 1 || dim[2] < 1) return reject("dimension below 1");
    const int64_t total = CellCount(dim[0], dim[1], dim[2]);
    if (total < 0) return reject("too many cells");
    const int64_t bytes = ByteCount(total);
    // Checked before Grid_Setup allocates, so a large header on a short file costs no memory.
    // Extra bytes at the end are accepted.
    if (fileSize - kHeaderBytes < bytes) return reject("file shorter than its voxel bits");
    // Filled on the side and moved over at the end, so a failed load leaves the current grid as it
    // was.
    VOX_Grid grid;
    if (!grid.Grid_Setup(dim[0], dim[1], dim[2], minimum, size, 0))
        return reject("size not a positive number");
    read = 0;
    if (!file.File_Read(grid.m_Bits.data(), static_cast<uint32_t>(bytes), true, &read) ||
        read != uint64_t(bytes))
        return reject("voxel bits could not be read");
    *this = std::move(grid);
    return 1;
}

void VOX_Grid::Grid_SetSolid(const VOX_Cell& c, bool solid)
{
    if (!Grid_IsInside(c)) return;
    const int32_t i = Grid_GetIndex(c);
    // Cell 13 is bit 5 of byte 1, mask 32.
    const uint8_t mask = uint8_t(1u << (i & 7));
    if (solid)
        m_Bits[size_t(i) >> 3] |= mask;
    else
        m_Bits[size_t(i) >> 3] &= uint8_t(~mask);
}

int32_t VOX_Grid::Grid_GetOutcode(const GEO_Box& box, const MAT_Vector3& p)
{
    // Two bits per axis, above and below; 0 means inside or on the border. Above in x and below in
    // z gives 1 + 32 = 33.
    int32_t code = 0;
    if (p.x > box.maximum.x)
        code |= 1;
    else if (p.x < box.minimum.x)
        code |= 2;
    if (p.y > box.maximum.y)
        code |= 4;
    else if (p.y < box.minimum.y)
        code |= 8;
    if (p.z > box.maximum.z)
        code |= 16;
    else if (p.z < box.minimum.z)
        code |= 32;
    return code;
}

bool VOX_Grid::Grid_ClipSegment(MAT_Vector3& p0, MAT_Vector3& p1, int32_t inner) const
{
    const GEO_Box& box = m_Inset[inner ? INSET_TINY : INSET_CELL_TINY];
    if (Grid_GetOutcode(box, p0) == 0 && Grid_GetOutcode(box, p1) == 0) return true;
    const MAT_Vector3 d = p1 - p0;
    const float length = std::sqrt(d.Vector3_GetLengthSquared());
    if (!(length > MAT_kZero)) return false;
    const GEO_Ray ray = {p0, d * (1.0f / length)};
    float tIn, tOut;
    if (!ray.Ray_IntersectBox(box, &tIn, &tOut)) return false;
    bool moved = false;
    // p1 goes first because both ends are measured from the old p0. Along one axis, with the box
    // from 0 to 4 and a segment from -2 to 10, tIn is 2 and tOut is 6: p1 becomes 4, then p0
    // becomes 0. If neither end moves, the segment does not reach the box and the result is false.
    if (tOut > 0.0f && tOut < length)
    {
        p1 = p0 + ray.direction * tOut;
        moved = true;
    }
    if (tIn > 0.0f && tIn < length)
    {
        p0 = p0 + ray.direction * tIn;
        return true;
    }
    return moved;
}

VOX_Cell VOX_Grid::Grid_GetCell(const MAT_Vector3& p) const
{
    return {CellCoordinate((p.x - m_Minimum.x) * m_CellsPerUnit.x),
            CellCoordinate((p.y - m_Minimum.y) * m_CellsPerUnit.y),
            CellCoordinate((p.z - m_Minimum.z) * m_CellsPerUnit.z)};
}

MAT_Vector3 VOX_Grid::Grid_GetCellCentre(const VOX_Cell& c) const
{
    return {float(c.x) * m_CellSize.x + (m_Minimum.x + m_HalfCell.x),
            float(c.y) * m_CellSize.y + (m_Minimum.y + m_HalfCell.y),
            float(c.z) * m_CellSize.z + (m_Minimum.z + m_HalfCell.z)};
}

int32_t VOX_Grid::Grid_IsSolid(const VOX_Cell& c) const
{
    if (!Grid_IsInside(c)) return m_Outside;
    return Grid_GetBit(Grid_GetIndex(c)) ? 1 : 0;
}

int32_t VOX_Grid::Grid_IsFree(const VOX_Cell& c) const
{
    // Outside, this is the same m_Outside that Grid_IsSolid returns, so with 0 such a cell is
    // neither solid nor free.
    if (!Grid_IsInside(c)) return m_Outside;
    return Grid_GetBit(Grid_GetIndex(c)) ? 0 : 1;
}

int32_t VOX_Grid::Grid_IsLineFree(const MAT_Vector3& p0, const MAT_Vector3& p1, int32_t clip) const
{
    MAT_Vector3 a = p0, b = p1;
    // A segment that misses the box has nothing to hit and counts as free.
    if (clip && !Grid_ClipSegment(a, b, 1)) return 1;
    if (Grid_IsSolid(Grid_GetCell(a)) || Grid_IsSolid(Grid_GetCell(b))) return 0;
    int32_t result = 1;
    Grid_WalkLine(a, b,
                  [&](int64_t i)
                  {
                      const bool blocked = (i < 0 || i >= m_Total) ? m_Outside != 0 : Grid_GetBit(int32_t(i));
                      if (blocked) result = 0;
                      return blocked;
                  });
    return result;
}

int32_t VOX_Grid::Grid_FindFreeRun(const MAT_Vector3& p0, const MAT_Vector3& p1, int32_t count,
                                   VOX_Cell* out) const
{
    *out = Grid_GetCell(p0);
    // The start cell counts towards the run ahead of the walk. With count 3, a free start followed
    // by solid, free, free, free makes run 1, 0, 1, 2, 3, and *out is the last of these cells. If
    // no run is long enough, *out stays the start cell.
    int32_t run = Grid_IsFree(*out) ? 1 : 0;
    if (run >= count) return 1;
    int32_t found = 0;
    Grid_WalkLine(p0, p1,
                  [&](int64_t i)
                  {
                      const bool free = (i < 0 || i >= m_Total) ? m_Outside != 0 : !Grid_GetBit(int32_t(i));
                      if (!free)
                      {
                          run = 0;
                          return false;
                      }
                      if (++run < count) return false;
                      if (i >= 0 && i < m_Total)
                          *out = Grid_GetCellOfIndex(int32_t(i));
                      else
                      {
                          const int64_t slice = m_Slice, row = m_Dim[0];
                          // Splits an index beyond the grid by hand: with 8 x 4 x 2 cells, 77
                          // gives z = 77 / 32 = 2 and rest 13, so x = 5 and y = 1.
                          const int64_t z = i / slice, rest = i % slice;
                          *out = {int32_t(rest % row), int32_t(rest / row), int32_t(z)};
                      }
                      found = 1;
                      return true;
                  });
    return found;
}
