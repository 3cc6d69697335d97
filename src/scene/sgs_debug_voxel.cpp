/*
 * Shows a grid map's cells as one batch of debug cubes, drawn as edges. Creation sizes a single
 * geometry for the map's total cell count, writes colours and triangles once and connects the
 * scene's refresh event. A refresh then rewrites just the vertex positions, so a cell appears or
 * vanishes through the size of its cube. Cube numbers run through the cells with x fastest, then
 * y, then z, and the stored cube count bounds them.
 */
#include "scene/sgs_debug_voxel.h"

#include "render/dre_debug.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"

#include <cmath>
#include <limits>

RTTI_DEFINE_CLASS(SGS_DebugVoxel, "SGS_DebugVoxel", SGS_Debug)

namespace
{
constexpr float kVoxelEqual = 9.536743e-7f; // 2^-20

// Corners: 0 (-,-,-), 1 (-,+,-), 2 (+,+,-), 3 (+,-,-), then the same four on top.
constexpr int32_t kVoxelFaces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                                        {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};
// Bottom ring, top ring, then the four uprights. Twelve edges match the twelve face triangles, so
// a cube takes 12 triangles in either mode.
constexpr int32_t kVoxelEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const MAT_Vector4 kVoxelCornerColours[8] = {{1, 0, 0, 0.66f}, {0, 1, 0, 0.66f}, {0, 0, 1, 0.66f},
                                            {1, 0, 1, 0.66f}, {0, 0, 1, 0.66f}, {1, 0, 1, 0.66f},
                                            {1, 0, 0, 0.66f}, {0, 1, 0, 0.66f}};

void VoxelWarn(const char* method, const char16_t* text)
{
    SGS_DebugVoxel::GetStaticClass()->Class_Warn(method, MOS_StringTemp(text));
}

// Alpha counts too: (0, 0, 0, 1) is a colour of its own, while (0, 0, 0, 0) selects the corner
// colours.
bool VoxelIsZero(const MAT_Vector4& k)
{
    return std::fabs(k.x) <= kVoxelEqual && std::fabs(k.y) <= kVoxelEqual && std::fabs(k.z) <= kVoxelEqual &&
           std::fabs(k.w) <= kVoxelEqual;
}
} // namespace

SGS_DebugVoxel::SGS_DebugVoxel()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DebugVoxel::~SGS_DebugVoxel()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_DebugVoxel::DebugVoxel_Create(SGS_Member* grid)
{
    m_Grid = RTTI_IsKindOf(grid, SGS_Grid::GetStaticClass()) ? static_cast<SGS_Grid*>(grid) : nullptr;
    ADY_GridMap* map = m_Grid ? m_Grid->Grid_GetUpdatedMap() : nullptr;
    SGS_Scene* scene = Member_GetScene();
    // A member that is no grid ends here as well, through the null map. Returning before the
    // connection below means that no refresh runs without cubes.
    if (!map || !DebugVoxel_CreateCubes(map->GridMap_GetSpace().Grid_GetTotal(), 1, MAT_Vector4{0, 0, 0, 0}))
    {
        VoxelWarn("SGS_DebugVoxel::DebugVoxel_Create", u"could not create grid debug cubes!");
        return;
    }
    // Nothing is placed yet: the cubes stay at the origin until the first event, or without a
    // scene until DebugVoxel_Update is called directly.
    if (scene)
        EVS_Connect(scene->SceneCallsPerSecond4, scene, this, m_RefreshHandler,
                    &SGS_DebugVoxel::OnSceneCallsPerSecond4Implementation);
}

int32_t SGS_DebugVoxel::DebugVoxel_CreateCubes(int32_t count, int32_t filled, const MAT_Vector4& colour)
{
    // 12 triangles per cube must stay countable in 32 bits.
    if (count < 0 || int64_t(count) * 12 > std::numeric_limits<int32_t>::max()) return 0;
    // From here on a failure leaves the count at 0, so DebugVoxel_UpdateCube rejects every index.
    // The range test above lets up to 178956970 cubes through and, when it fails, keeps the
    // earlier count.
    m_CubeCount = 0;
    if (!Debug_CreateGeometry(count * 8, count * 12, DRE_Debug::Vertex_P1C1N1::GetStaticPrototype())) return 0;
    Debug_SetLineMode(filled ? 0 : 1);
    Debug_SetSwitch(1);
    m_CubeCount = count;
    const bool ownColour = !VoxelIsZero(colour);
    for (int32_t n = 0; n < count; ++n)
    {
        for (int32_t i = 0; i < 8; ++i)
        {
            Debug_SetVertexPosition(8 * n + i, MAT_Vector3{0, 0, 0});
            Debug_SetVertexColour(8 * n + i, ownColour ? colour : kVoxelCornerColours[i]);
        }
        for (int32_t t = 0; t < 12; ++t)
        {
            const int32_t base = 8 * n;
            // An edge becomes a triangle that repeats its second corner, which line mode shows as
            // a single line. For cube 2 the base is 16, so its first edge is triangle 24 with
            // vertices (16, 17, 17).
            if (filled)
                Debug_SetTriangle(12 * n + t, base + kVoxelFaces[t][0], base + kVoxelFaces[t][1],
                                  base + kVoxelFaces[t][2]);
            else
                Debug_SetTriangle(12 * n + t, base + kVoxelEdges[t][0], base + kVoxelEdges[t][1],
                                  base + kVoxelEdges[t][1]);
        }
    }
    if (Debug_BuildBuffers(count)) return 1;
    m_CubeCount = 0;
    return 0;
}

void SGS_DebugVoxel::DebugVoxel_UpdateCube(int32_t index, const MAT_Vector3& centre, const MAT_Vector3& size)
{
    if (index < 0 || index >= m_CubeCount)
    {
        VoxelWarn("SGS_DebugVoxel::DebugVoxel_UpdateCube", u"illegal index!");
        return;
    }
    // A size of zero puts all eight corners on the centre, which is how a free cell disappears.
    const MAT_Vector3 h = {size.x / 2.0f, size.y / 2.0f, size.z / 2.0f};
    const MAT_Vector3 corners[8] = {
        {centre.x - h.x, centre.y - h.y, centre.z - h.z}, {centre.x - h.x, centre.y + h.y, centre.z - h.z},
        {centre.x + h.x, centre.y + h.y, centre.z - h.z}, {centre.x + h.x, centre.y - h.y, centre.z - h.z},
        {centre.x - h.x, centre.y - h.y, centre.z + h.z}, {centre.x - h.x, centre.y + h.y, centre.z + h.z},
        {centre.x + h.x, centre.y + h.y, centre.z + h.z}, {centre.x + h.x, centre.y - h.y, centre.z + h.z},
    };
    for (int32_t i = 0; i < 8; ++i) Debug_SetVertexPosition(8 * index + i, corners[i]);
}

void SGS_DebugVoxel::DebugVoxel_Update()
{
    SGS_Grid* grid = m_Grid.Get();
    if (!grid)
    {
        VoxelWarn("SGS_DebugVoxel::DebugVoxel_Update", u"grid not set!");
        return;
    }
    ADY_GridMap* map = grid->Grid_GetUpdatedMap();
    const VOX_Grid& space = map->GridMap_GetSpace();
    const GEO_HeightField& floor = map->GridMap_GetHeightField();
    const bool hasFloor = !floor.HeightField_IsEmpty();
    const int32_t* dims = space.Grid_GetDimensions();
    const MAT_Vector3& origin = space.Grid_GetMinimum();
    const MAT_Vector3& cell = space.Grid_GetCellSize();
    const MAT_Vector3 none = {0, 0, 0};
    for (int32_t z = 0; z < dims[2]; ++z)
        for (int32_t y = 0; y < dims[1]; ++y)
            for (int32_t x = 0; x < dims[0]; ++x)
            {
                MAT_Vector3 position = {float(x) * cell.x + origin.x, float(y) * cell.y + origin.y,
                                        float(z) * cell.z + origin.z};
                // The height is taken at the cell's own x and y and added to its z, so every layer
                // of cells follows the floor.
                if (hasFloor) position.z += floor.HeightField_GetHeight(position.x, position.y, 0, 0.0f);
                const VOX_Cell c = {x, y, z};
                // With dimensions (4, 3, 2), cell (1, 2, 1) is cube 1 + 4 * (2 + 3 * 1) = 21. Free
                // cells are written too, since a cell that was blocked at the last refresh must
                // collapse again.
                DebugVoxel_UpdateCube(x + dims[0] * (y + dims[1] * z), position,
                                      space.Grid_IsSolid(c) ? cell : none);
            }
}

void SGS_DebugVoxel::OnSceneCallsPerSecond4Implementation(const EVS_RecordT<>&)
{
    DebugVoxel_Update();
}

SGS_Grid* SGS_DebugVoxel::DebugVoxel_GetGrid() const
{
    return m_Grid.Get();
}
