// The placement grid of a room: objects with voxel shapes (ADY_GridObject), the grid map that counts
// per cell how many objects cover it and derives the blocked cells of its voxel search space
// (ADY_GridMap), with the floor's height field, and the grid that lists the objects (ADY_Grid).
// Footprints and blocked cells are brought up to date lazily. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/con_list_dll.h"
#include "base/geo_height_field.h"
#include "base/mat_coordinate_system.h"
#include "render/mesh/vox_grid.h"
#include "render/mesh/vox_path_search.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class ADY_Grid;
class ADY_GridMap;

class ADY_GridObject
{
public:
    // The voxel spaces that make up an object (not owned by it).
    using Shape = std::vector<VOX_Grid>;
    struct Footprint
    {
        int32_t valid = 0;
        std::vector<VOX_Cell> cells;
        float coverage = 0.0f;
    };
    static constexpr int32_t kMapCount = 1;

    ADY_GridObject();
    // Leaves its grid first.
    virtual ~ADY_GridObject();
    ADY_GridObject(const ADY_GridObject&) = delete;
    ADY_GridObject& operator=(const ADY_GridObject&) = delete;

    void GridObject_SetShape(const Shape* shape);
    void GridObject_SetCoordinateSystem(const MAT_CoordinateSystem& placement);
    // Marks the footprint invalid and the object's grid dirty.
    void GridObject_Invalidate();
    // Recomputes the footprint for the map when it is invalid (cells only with a shape).
    void GridObject_ComputeFootprint(const ADY_GridMap& map);
    void GridObject_ClearFootprint(int32_t mapIndex);

    const Footprint& GridObject_GetFootprint(int32_t mapIndex) const { return m_Footprints[mapIndex]; }
    Footprint& GridObject_GetFootprint(int32_t mapIndex) { return m_Footprints[mapIndex]; }
    const MAT_CoordinateSystem& GridObject_GetCoordinateSystem() const { return m_Placement; }
    const Shape* GridObject_GetShape() const { return m_Shape; }
    ADY_Grid* GridObject_GetGrid() const { return m_Grid; }
    int32_t GridObject_GetState() const { return m_State; }

private:
    friend class ADY_Grid;
    CON_ListDLL<ADY_GridObject>::Node m_ListNode;
    ADY_Grid* m_Grid = nullptr;
    MAT_CoordinateSystem m_Placement;
    const Shape* m_Shape = nullptr;
    int32_t m_State = 1;
    Footprint m_Footprints[kMapCount];
};

class ADY_GridMap : public RTTI_Node
{
public:
    RTTI_DECLARE_CLASS(ADY_GridMap)

    explicit ADY_GridMap(int32_t mapIndex = 0);
    ~ADY_GridMap() override;

    // Each cell carries path-search nodes and counters (over 20 bytes), so a map holds far fewer
    // cells than a bare voxel grid: 4M cells are about 100 MB, a room of 256 x 256 cells.
    static constexpr int64_t kMaxCells = int64_t(1) << 22;

    // Counts per axis ceil(extent / cell size); the search space, its path-search data and the zeroed
    // counters are built for them and the map is marked not up to date. Sizes that are not finite
    // and positive, or more than kMaxCells cells, are refused with a logged error and leave the map
    // as it was (false).
    bool GridMap_Reconstruct(const MAT_Vector3& origin, const MAT_Vector3& extent,
                             const MAT_Vector3& cellSize, const MAT_Vector3& fourth);
    void GridMap_Update(CON_ListDLL<ADY_GridObject>& objects);
    void GridMap_AddFootprint(const std::vector<VOX_Cell>& cells, int32_t delta);
    void GridMap_RebuildBlocked();
    void GridMap_ClearFootprints(CON_ListDLL<ADY_GridObject>& objects);
    // Every column whose floor is higher than the level gets one count in each layer.
    void GridMap_BlockByFloorHeight(float level);
    // 1 with a usable path between the two points (lifted to the middle height).
    int32_t GridMap_FindPath(const MAT_Vector3& start, const MAT_Vector3& target, VOX_Path& path);
    // The end start + direction when its cell lies in the map and is free; else the centre of the
    // last free cell met walking back from the end towards the start. 0 when no cell of the
    // segment is free, the start lies outside the map or a value is not finite.
    int32_t GridMap_FindReachablePoint(const MAT_Vector3& start, const MAT_Vector3& direction,
                                       MAT_Vector3& out) const;
    int32_t GridMap_FindFreeSpot(const ADY_GridObject& object, MAT_Vector3& out) const;
    int32_t GridMap_FindDropPosition(const MAT_Vector3& point, float offsetX, float offsetY, MAT_Vector3& out,
                                     const ADY_GridObject* object) const;
    int32_t GridMap_FirstBlockedPathIndex(const VOX_Path& path) const;
    int32_t GridMap_NearestPathIndex(const MAT_Vector3& point, const VOX_Path& path) const;

    // The search-space cell of a point; far-away and non-finite points give a cell outside.
    VOX_Cell GridMap_GetCell(const MAT_Vector3& p) const { return m_Space.Grid_GetCell(p); }
    MAT_Vector3 GridMap_GetCellCentre(const VOX_Cell& c) const { return m_Space.Grid_GetCellCentre(c); }
    float GridMap_GetMiddleHeight() const;
    int32_t GridMap_GetCounter(const VOX_Cell& c) const;

    int32_t GridMap_GetIndex() const { return m_MapIndex; }
    const MAT_Vector3& GridMap_GetOrigin() const { return m_Origin; }
    const MAT_Vector3& GridMap_GetExtent() const { return m_Extent; }
    const MAT_Vector3& GridMap_GetCellSize() const { return m_CellSize; }
    const MAT_Vector3& GridMap_GetFourth() const { return m_Fourth; }
    const VOX_Grid& GridMap_GetSpace() const { return m_Space; }
    VOX_PathSearch& GridMap_GetPathSearch() { return m_Search; }
    GEO_HeightField& GridMap_GetHeightField() { return m_HeightField; }
    const GEO_HeightField& GridMap_GetHeightField() const { return m_HeightField; }
    const int32_t* GridMap_GetBoundsMinimum() const { return m_BoundsMin; }
    const int32_t* GridMap_GetBoundsMaximum() const { return m_BoundsMax; }
    int32_t GridMap_IsUpToDate() const { return m_UpToDate; }
    void GridMap_SetUpToDate(int32_t upToDate) { m_UpToDate = upToDate; }

private:
    // The centroid of the object's footprint on this map: false without cells.
    bool Centroid(const ADY_GridObject& object, VOX_Cell* out) const;

    int32_t m_MapIndex;
    MAT_Vector3 m_Origin = {0, 0, 0};
    MAT_Vector3 m_Extent = {0, 0, 0};
    MAT_Vector3 m_CellSize = {0, 0, 0};
    MAT_Vector3 m_Fourth = {0, 0, 0};
    CON_Array3D<uint16_t> m_Counters;
    int32_t m_BoundsMin[3];
    int32_t m_BoundsMax[3];
    VOX_Grid m_Space;
    VOX_PathSearch m_Search;
    GEO_HeightField m_HeightField;
    int32_t m_UpToDate = 0;
    friend class ADY_GridObject;
    mutable std::vector<uint8_t> m_Marks; // one per cell, cleared after each footprint
};

class ADY_Grid
{
public:
    ADY_Grid();
    // Takes every object's cells off map 0 and lets the objects go.
    virtual ~ADY_Grid();
    ADY_Grid(const ADY_Grid&) = delete;
    ADY_Grid& operator=(const ADY_Grid&) = delete;

    // Moves the object to the end of this grid's list (out of any other) and invalidates it.
    void Grid_AddObject(ADY_GridObject* object);
    void Grid_RemoveObject(ADY_GridObject* object);
    void Grid_MarkDirty();

    ADY_GridMap* Grid_GetMap(int32_t index = 0) const { return index == 0 ? m_Map : nullptr; }
    CON_ListDLL<ADY_GridObject>& Grid_GetObjects() { return m_Objects; }

private:
    ADY_GridMap* m_Map;
    std::vector<uint8_t> m_WorkBuffer;
    CON_ListDLL<ADY_GridObject> m_Objects;
};
