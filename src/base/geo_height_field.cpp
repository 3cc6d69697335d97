/*
 * Fills a lattice of stored samples and turns an x/y point into a height. Setup clears first and
 * sets its members only after the checks, so a refused call leaves counts of 0, which the lookup
 * answers with the fallback. A lookup scales the point to cell units, splits it into index and
 * fraction, and interpolates over one of the cell's two triangles.
 */
#include "base/geo_height_field.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int64_t kGeoHeightFieldMaxSamples = int64_t(1) << 27;

bool GeoHeightFieldPositive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// The cell index of a lattice coordinate: false when it is not finite or lies beyond the 32-bit
// range (the float is compared before it is converted).
bool GeoHeightFieldIndex(float u, int32_t* index)
{
    // Rounding down rather than toward zero puts -0.25 in cell -1, which keeps the fraction from
    // going negative. A NaN fails the comparison below and is refused.
    const float f = std::floor(u);
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return false;
    *index = static_cast<int32_t>(f);
    return true;
}
} // namespace

bool GEO_HeightField::HeightField_Setup(int32_t countX, int32_t countY, float originX, float originY,
                                        float base, float cellX, float cellY, float scale)
{
    HeightField_Clear();
    if (countX < 2 || countY < 2 || int64_t(countX) * countY > kGeoHeightFieldMaxSamples) return false;
    if (!GeoHeightFieldPositive(cellX) || !GeoHeightFieldPositive(cellY) || !GeoHeightFieldPositive(scale))
        return false;
    if (!std::isfinite(originX) || !std::isfinite(originY) || !std::isfinite(base)) return false;
    const int32_t count = countX * countY;
    m_Heights.Array_GetStorage().Reconstruct(count);
    m_Heights.Resize(count, 0);
    std::memset(m_Heights.Array_GetItems(), 0, size_t(count) * sizeof(float));
    m_CountX = countX;
    m_CountY = countY;
    // Cell i reads samples i and i + 1, so the last cell is count - 2. With 5 samples it is 3, and
    // a point exactly on the far edge (u = 4) is off the field unless wrapped.
    m_LastCellX = countX - 2;
    m_LastCellY = countY - 2;
    m_OriginX = originX;
    m_OriginY = originY;
    m_Base = base;
    m_CellX = cellX;
    m_CellY = cellY;
    m_Scale = scale;
    m_InverseCellX = 1.0f / cellX;
    m_InverseCellY = 1.0f / cellY;
    m_InverseScale = 1.0f / scale;
    m_ExtentX = float(countX - 1) * cellX;
    m_ExtentY = float(countY - 1) * cellY;
    return true;
}

void GEO_HeightField::HeightField_Clear()
{
    m_Heights.Array_GetStorage().Reconstruct(0);
    m_Heights.Resize(0, 0);
    m_CountX = m_CountY = 0;
    m_LastCellX = m_LastCellY = 0;
}

float GEO_HeightField::HeightField_GetHeight(float x, float y, int32_t wrap, float fallback) const
{
    if (m_CountX < 2 || m_CountY < 2) return fallback;
    const float u = (x - m_OriginX) * m_InverseCellX;
    const float v = (y - m_OriginY) * m_InverseCellY;
    int32_t i, j;
    if (!GeoHeightFieldIndex(u, &i) || !GeoHeightFieldIndex(v, &j)) return fallback;
    const float fu = u - float(i);
    const float fv = v - float(j);
    if (wrap)
    {
        // The mask is a true wrap only if the number of cells is a power of two: 17 samples give
        // last cell 15, so -1 becomes 15 and 16 becomes 0. The fractions were taken before this
        // and stay valid.
        i &= m_LastCellX;
        j &= m_LastCellY;
    }
    else if (i < 0 || i > m_LastCellX || j < 0 || j > m_LastCellY)
        return fallback;
    const float* row0 = m_Heights.Array_GetItems() + int64_t(j) * m_CountX;
    const float* row1 = row0 + m_CountX;
    const float h00 = row0[i], h10 = row0[i + 1], h01 = row1[i], h11 = row1[i + 1];
    float g;
    // Odd cells are split along the diagonal h10 to h01 (fu + fv = 1), even cells along h00 to h11
    // (fu = fv).
    if (uint8_t(i + j) & 1)
    {
        if (fu + fv < 1.0f)
            g = h00 + (h10 - h00) * fu + (h01 - h00) * fv;
        else
            g = h11 + (h01 - h11) * (1.0f - fu) + (h10 - h11) * (1.0f - fv);
    }
    else if (fu > fv)
        g = h10 + (h00 - h10) * (1.0f - fu) + (h11 - h10) * fv;
    else
        g = h01 + (h00 - h01) * (1.0f - fv) + (h11 - h01) * fu;
    return m_Base + m_Scale * g;
}
