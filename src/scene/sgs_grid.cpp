#include "scene/sgs_grid.h"

#include "render/mesh/msh_vertex.h"
#include "scene/avatar/sgs_visual.h"

#include <cmath>
#include <cstdio>

RTTI_DEFINE_CLASS(SGS_Grid, "SGS_Grid", SGS_Logic)

namespace
{
constexpr float kSgsGridMoved = 9.536743e-7f; // 2^-20
constexpr float kSgsGridInset = 0.0001f;

bool SgsGridFinite(const MAT_Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SgsGridMoved(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::fabs(a.x - b.x) > kSgsGridMoved || std::fabs(a.y - b.y) > kSgsGridMoved ||
           std::fabs(a.z - b.z) > kSgsGridMoved;
}
} // namespace

SGS_Grid::SGS_Grid()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Box.Box_SetEmpty();
}

SGS_Grid::~SGS_Grid()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Grid::Grid_SetCells(int32_t countX, int32_t countY, float cellX, float cellY)
{
    m_CountX = countX;
    m_CountY = countY;
    m_CellX = cellX;
    m_CellY = cellY;
}

int32_t SGS_Grid::Grid_SetBox(const MAT_Vector3& origin, const MAT_Vector3& size)
{
    const MAT_Vector3 minimum = origin;
    const MAT_Vector3 maximum = origin + size;
    if (!SgsGridFinite(origin) || !SgsGridFinite(size) || !SgsGridFinite(maximum))
    {
        char line[160];
        std::snprintf(line, sizeof line, "grid box refused (origin %g %g %g, size %g %g %g)",
                      double(origin.x), double(origin.y), double(origin.z), double(size.x), double(size.y),
                      double(size.z));
        MSH_LogError("SGS_Grid::Grid_SetBox", line);
        return 0;
    }
    if (SgsGridMoved(minimum, m_Box.minimum) || SgsGridMoved(maximum, m_Box.maximum))
    {
        const MAT_Vector3 mapOrigin = {minimum.x - 1.0f, minimum.y - 1.0f, 0.2f};
        const MAT_Vector3 extent = {maximum.x + 1.0f - mapOrigin.x, maximum.y + 1.0f - mapOrigin.y, 1.5f};
        const MAT_Vector3 cell = {m_CellX / 8.0f, m_CellY / 8.0f, 1.75f};
        const MAT_Vector3 fourth = {m_CellX / 2.0f, m_CellY / 2.0f, 0.0f};
        if (!m_Placement.Grid_GetMap()->GridMap_Reconstruct(mapOrigin, extent, cell, fourth))
        {
            MSH_LogError("SGS_Grid::Grid_SetBox", "grid box refused: the grid map keeps its size");
            return 0;
        }
    }
    m_Box.minimum = minimum;
    m_Box.maximum = maximum;
    GridSizeChanged.Event_Fire();
    return 1;
}

MAT_Vector3 SGS_Grid::Grid_GetBoxOffset(const GEO_Box& box) const
{
    const float gridMin[3] = {m_Box.minimum.x, m_Box.minimum.y, m_Box.minimum.z};
    const float gridMax[3] = {m_Box.maximum.x, m_Box.maximum.y, m_Box.maximum.z};
    const float boxMin[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
    const float boxMax[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
    float offset[3];
    for (int k = 0; k < 3; ++k)
    {
        const float low = boxMin[k] <= gridMin[k] ? gridMin[k] + kSgsGridInset - boxMin[k] : 0.0f;
        const float high = boxMax[k] >= gridMax[k] ? gridMax[k] - kSgsGridInset - boxMax[k] : 0.0f;
        if (high == 0.0f)
            offset[k] = low;
        else if (low == 0.0f)
            offset[k] = high;
        else
            offset[k] = (low + high) / 2.0f;
    }
    if (gridMin[2] >= boxMin[2] + offset[2]) offset[2] = gridMin[2] - boxMin[2] + kSgsGridInset;
    return {offset[0], offset[1], offset[2]};
}

ADY_GridMap* SGS_Grid::Grid_GetUpdatedMap()
{
    ADY_GridMap* map = m_Placement.Grid_GetMap();
    map->GridMap_Update(m_Placement.Grid_GetObjects());
    return map;
}
