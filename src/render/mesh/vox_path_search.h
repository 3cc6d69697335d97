// A* path search over voxel grids: the node store with its search window and stamps, the open
// list as a binary heap, the neighbour table, paths with smoothing and their text form.
#pragma once

#include "base/mos_string.h"
#include "render/mesh/vox_grid.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct VOX_Neighbour
{
    int32_t dx, dy, dz;
    float cost;
    int32_t offset; // node offset in the current window
};

struct VOX_Node
{
    enum : uint32_t
    {
        STAMP_MASK = 0x1FF,
        MOVE_SHIFT = 9,
        MOVE_MASK = 0x3F << 9,
        OPEN = 1u << 15,
    };
    uint32_t state;
    int32_t openPosition;
    float g;
    float f;
};

class VOX_SearchSpace
{
public:
    // Frees the nodes and allocates capacity zeroed nodes; node count 0, stamp 1.
    void Reconstruct(int32_t capacity);
    // The window around both cells, grown layer by layer while it fits; false when even the
    // smallest box does not fit. Starts a new search (stamp).
    bool SearchSpace_SetWindow(const VOX_Cell& start, const VOX_Cell& goal, const int32_t dims[3]);

    int32_t SearchSpace_GetIndex(const VOX_Cell& c) const
    {
        return (c.z - m_Min[2]) * m_Slice + (c.y - m_Min[1]) * m_Size[0] + (c.x - m_Min[0]);
    }
    VOX_Cell SearchSpace_GetCell(int32_t i) const
    {
        const int32_t rest = i % m_Slice;
        return {rest % m_Size[0] + m_Min[0], rest / m_Size[0] + m_Min[1], i / m_Slice + m_Min[2]};
    }
    bool SearchSpace_Contains(const VOX_Cell& c) const
    {
        return c.x >= m_Min[0] && c.x <= m_Max[0] && c.y >= m_Min[1] && c.y <= m_Max[1] && c.z >= m_Min[2] &&
               c.z <= m_Max[2];
    }

    int32_t m_NodeCount = 0;
    std::vector<VOX_Node> m_Nodes;
    int32_t m_Capacity = 0;
    int32_t m_Size[3] = {0, 0, 0};
    int32_t m_Slice = 0;
    int32_t m_Total = 0;
    int32_t m_Min[3] = {0, 0, 0};
    int32_t m_Max[3] = {0, 0, 0};
    int32_t m_Stamp = 1;
};

class VOX_Path
{
public:
    enum STATUS : int32_t
    {
        STATUS_OUTSIDE = 1, // the segment does not touch the grid
        STATUS_NO_PATH = 2,
        STATUS_DIRECT = 3, // the straight line is free; no cells
        STATUS_FOUND = 4,
    };
    // Longest path a search can trace.
    static constexpr int32_t kMaxCells = 5001;

    // Keeps fewer cells joined by free straight lines; the first and the goal cell stay.
    void Path_Smooth(const VOX_Grid& grid);
    void Path_ToText(MOS_StringT<24, 1>& text, char16_t separator, int32_t clearFirst) const;
    // Reads a path text (of another client). A malformed text, a cell count below 0, above
    // kMaxCells or beyond the tokens present, a number that is not finite, or a cell outside the
    // grid (when one is given) is rejected with a logged error; the path then stays unchanged.
    bool Path_FromText(const MOS_StringT<24, 1>& text, char16_t separator, const VOX_Grid* grid);

    int32_t m_Status = 0;
    int32_t m_StartMoved = 0;
    int32_t m_GoalMoved = 0;
    MAT_Vector3 m_StartPoint = {0, 0, 0};
    MAT_Vector3 m_GoalPoint = {0, 0, 0};
    VOX_Cell m_StartCell = {0, 0, 0};
    VOX_Cell m_GoalCell = {0, 0, 0};
    std::vector<VOX_Cell> m_Cells;
};

// A decimal number of a text from outside: spaces, an optional "+", then what reads as a number (a
// missing or unreadable one gives 0); false when it is not finite or out of range.
bool VOX_ReadNumber(std::u16string_view token, float* out);

// Appends the "%f" text of value without trailing zeros (one decimal kept).
void VOX_FormatFloat(MOS_StringT<24, 1>& text, float value);

class VOX_PathSearch
{
public:
    VOX_PathSearch();

    void PathSearch_SetNeighbours(int32_t vertical, int32_t diagonalLevel);
    void PathSearch_SetScale(const MAT_Vector3& scale);
    void PathSearch_Reconstruct(int32_t capacity);

    // True for status 3 and 4.
    bool PathSearch_FindPath(const VOX_Grid& grid, VOX_Path& path, const MAT_Vector3& start,
                             const MAT_Vector3& goal);
    bool PathSearch_Search(const VOX_Grid& grid, int32_t nearestFree, const VOX_Cell& start,
                           const VOX_Cell& goal, VOX_Cell* out);
    bool PathSearch_TracePath(const VOX_Cell& start, const VOX_Cell& goal, VOX_Path& path) const;

    int32_t PathSearch_GetNeighbourCount() const { return m_NeighbourCount; }
    const VOX_Neighbour& PathSearch_GetNeighbour(int32_t i) const { return m_Neighbours[i]; }
    const VOX_SearchSpace& PathSearch_GetSpace() const { return m_Space; }

private:
    float Estimate(const VOX_Cell& c, const VOX_Cell& goal) const;
    void ExpandNeighbour(const VOX_Grid& grid, int32_t nearestFree, int32_t node, const VOX_Cell& goal,
                         const VOX_Neighbour& n);
    void PushOpen(int32_t node);
    int32_t PopOpen();
    void MoveUp(int32_t position);

    MAT_Vector3 m_Scale = {1.0f, 1.0f, 1.0f};
    int32_t m_Vertical = 0;
    int32_t m_DiagonalLevel = 2;
    VOX_SearchSpace m_Space;
    int32_t m_OpenCount = 0;
    std::vector<int32_t> m_Open;
    int32_t m_NeighbourCount = 0;
    VOX_Neighbour m_Neighbours[27] = {};
};
