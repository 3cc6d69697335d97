// Path texts of other clients, with and without a grid to check the cells against. A text that
// reads must read again from its own written form with the same cells.
#include "fuzz_common.h"
#include "render/mesh/vox_grid.h"
#include "render/mesh/vox_path_search.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static const VOX_Grid* grid = []
    {
        auto* g = new VOX_Grid();
        g->Grid_Setup(8, 8, 4, MAT_Vector3{-4, -4, 0}, MAT_Vector3{8, 8, 4}, 1);
        g->Grid_SetSolid(VOX_Cell{3, 3, 0}, true);
        return g;
    }();
    if (size == 0) return 0;
    const char16_t separator = (data[0] & 1) ? u',' : u' ';
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data + 1), int32_t(size - 1));
    VOX_Path free;
    free.Path_FromText(text, separator, nullptr);
    VOX_Path checked;
    if (!checked.Path_FromText(text, separator, grid)) return 0;
    MOS_StringT<24, 1> written;
    checked.Path_ToText(written, separator, 1);
    VOX_Path back;
    if (!back.Path_FromText(written, separator, grid) || back.m_Cells.size() != checked.m_Cells.size() ||
        back.m_Status != checked.m_Status)
        std::abort();
    checked.Path_Smooth(*grid);
    return 0;
}
