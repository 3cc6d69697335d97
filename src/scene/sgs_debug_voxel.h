// The room grid's voxel view: one cube for every cell of the grid map's search space, a blocked
// cell's cube of the cell's size standing on the floor height, a free cell's collapsed to a point;
// refreshed four times per second. Cube n uses vertices 8n ... 8n + 7 and triangles 12n ... 12n + 11.
// Main thread only.
#pragma once

#include "scene/navigation/sgs_debug.h"

#include <cstdint>

class SGS_Grid;

class SGS_DebugVoxel : public SGS_Debug
{
    RTTI_DECLARE_CLASS(SGS_DebugVoxel)

public:
    SGS_DebugVoxel();
    ~SGS_DebugVoxel() override;

    // Keeps the member when it is a grid, brings its map up to date and makes one cube per cell;
    // refreshed from then on. Logs "could not create grid debug cubes!" when the cubes cannot be made.
    void DebugVoxel_Create(SGS_Member* grid);
    // The geometry of the cubes, all at the origin: filled (faces) or as edges, in the colour, or in
    // the default corner colours for (0, 0, 0, 0). 0 when the geometry cannot be made.
    int32_t DebugVoxel_CreateCubes(int32_t count, int32_t filled, const MAT_Vector4& colour);
    // Places every cube on its cell; logs "grid not set!" without a grid.
    void DebugVoxel_Update();
    // Corners of the cube around the centre; an index not below the cube count logs "illegal index!".
    void DebugVoxel_UpdateCube(int32_t index, const MAT_Vector3& centre, const MAT_Vector3& size);

    int32_t DebugVoxel_GetCubeCount() const { return m_CubeCount; }
    SGS_Grid* DebugVoxel_GetGrid() const;

    void OnSceneCallsPerSecond4Implementation(const EVS_RecordT<>& record);

private:
    EVS_HandlerTemplate<SGS_DebugVoxel> m_RefreshHandler;
    RTTI_Reference<SGS_Grid> m_Grid;
    int32_t m_CubeCount = 0;
};
