// Voxel grid files (".vox"): a grid that loads is then walked: the line tests and a path search
// between opposite corners of its box.
#include "fuzz_common.h"
#include "render/mesh/vox_grid.h"
#include "render/mesh/vox_path_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch::Get().Clear();
    const std::string path = FuzzScratch::Get().Write("fuzz.vox", data, size);
    VOX_Grid grid;
    if (grid.Grid_Load(FuzzWiden(path)) != 1) return 0;
    const MAT_Vector3 lo = grid.Grid_GetMinimum();
    const MAT_Vector3 hi = grid.Grid_GetMaximum();
    grid.Grid_IsLineFree(lo, hi, 1);
    MAT_Vector3 a = lo, b = hi;
    grid.Grid_ClipSegment(a, b, 1);
    const VOX_Cell cell = grid.Grid_GetCell(hi);
    grid.Grid_IsSolid(cell);
    if (grid.Grid_GetTotal() <= 4096)
    {
        VOX_PathSearch search;
        search.PathSearch_Reconstruct(4096);
        VOX_Path found;
        if (search.PathSearch_FindPath(grid, found, lo, hi)) found.Path_Smooth(grid);
    }
    return 0;
}
