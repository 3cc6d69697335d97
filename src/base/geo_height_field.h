// Height field of a floor: samples on a regular x/y lattice, each a stored value s meaning the
// height base + scale * s, read back through triangles that alternate like a checkerboard.
#pragma once

#include "base/con_array.h"

#include <cstdint>

class GEO_HeightField
{
public:
    GEO_HeightField() = default;
    virtual ~GEO_HeightField() = default;
    GEO_HeightField(const GEO_HeightField&) = delete;
    GEO_HeightField& operator=(const GEO_HeightField&) = delete;

    // Sizes the field to countX by countY samples (all stored values 0) with sample (0, 0) at
    // origin, the given spacing and height base and scale; the last cells, inverses and extents
    // follow. Counts below 2, more than 2^27 samples, or spacings and scale that are not finite and
    // positive leave the field empty and give false.
    bool HeightField_Setup(int32_t countX, int32_t countY, float originX, float originY, float base,
                           float cellX, float cellY, float scale);
    // Counts 0, no samples.
    void HeightField_Clear();
    bool HeightField_IsEmpty() const { return m_CountX <= 0 || m_CountY <= 0; }

    // Height at (x, y). With wrap the cell indexes are masked with the last cells; without, a point
    // off the field (or not finite) gives the default.
    float HeightField_GetHeight(float x, float y, int32_t wrap, float fallback) const;
    // The height of a stored sample (no range check).
    float HeightField_GetSampleHeight(int32_t i, int32_t j) const
    {
        return m_Base + m_Scale * m_Heights[i + m_CountX * j];
    }

    float* HeightField_GetValues() { return m_Heights.Array_GetItems(); }
    int32_t HeightField_GetCountX() const { return m_CountX; }
    int32_t HeightField_GetCountY() const { return m_CountY; }
    int32_t HeightField_GetLastCellX() const { return m_LastCellX; }
    int32_t HeightField_GetLastCellY() const { return m_LastCellY; }
    float HeightField_GetOriginX() const { return m_OriginX; }
    float HeightField_GetOriginY() const { return m_OriginY; }
    float HeightField_GetBase() const { return m_Base; }
    float HeightField_GetCellX() const { return m_CellX; }
    float HeightField_GetCellY() const { return m_CellY; }
    float HeightField_GetScale() const { return m_Scale; }
    float HeightField_GetInverseCellX() const { return m_InverseCellX; }
    float HeightField_GetInverseCellY() const { return m_InverseCellY; }
    float HeightField_GetExtentX() const { return m_ExtentX; }
    float HeightField_GetExtentY() const { return m_ExtentY; }

private:
    CON_Array1D<float> m_Heights;
    int32_t m_CountX = 0;
    int32_t m_CountY = 0;
    int32_t m_LastCellX = 0;
    int32_t m_LastCellY = 0;
    float m_OriginX = 0.0f;
    float m_OriginY = 0.0f;
    float m_Base = 0.0f;
    float m_CellX = 0.0f;
    float m_CellY = 0.0f;
    float m_Scale = 0.0f;
    float m_InverseCellX = 0.0f;
    float m_InverseCellY = 0.0f;
    float m_InverseScale = 0.0f;
    float m_ExtentX = 0.0f;
    float m_ExtentY = 0.0f;
};
