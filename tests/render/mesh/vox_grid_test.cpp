/*
 * Builds small voxel grids and checks cell lookup, file loading, line walks, clipping and free-run
 * search against values worked out by hand. Flat makes grids of unit cells at the origin, so a
 * point's cell is the whole part of its coordinates and a cell's index is x + width * (y + height
 * * z). Walk turns the visitor-style line walk into a list that can be compared. The load tests go
 * through real files in the temporary directory and also check that a refused file leaves the grid
 * as it was.
 */
#include "render/mesh/vox_grid.h"

#include "render/mesh/mesh_builders.h"
#include "support/log_capture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using mesh_builders::VoxBytes;

namespace
{
VOX_Grid Flat(int32_t x, int32_t y, int32_t z = 1, int32_t outside = 0)
{
    VOX_Grid g;
    EXPECT_TRUE(g.Grid_Setup(x, y, z, {0, 0, 0}, {float(x), float(y), float(z)}, outside));
    return g;
}

// The stream is a temporary, so it is flushed and closed at the end of its statement, before the
// caller opens the file by the returned name. The path is widened char by char, which holds for
// ASCII names.
std::u16string WriteTemp(const std::string& name, const std::string& bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return std::u16string(path.begin(), path.end());
}

// The visitor returns false so that the walk carries on to the end; the list then holds the cells
// in the order they are entered, without the start cell.
std::vector<int64_t> Walk(const VOX_Grid& g, MAT_Vector3 a, MAT_Vector3 b)
{
    std::vector<int64_t> out;
    g.Grid_WalkLine(a, b,
                    [&](int64_t i)
                    {
                        out.push_back(i);
                        return false;
                    });
    return out;
}
} // namespace

TEST(VoxGrid, SetupSizesAndBitLayout)
{
    VOX_Grid g = Flat(3, 2);
    EXPECT_EQ(g.Grid_GetTotal(), 6);
    // Six cells need one byte, but the bits are stored in whole 32-bit words: 6 cells take 4 bytes
    // and the 33 cells below take 8.
    EXPECT_EQ(g.Grid_GetBits().size(), 4u);
    g.Grid_SetSolid({2, 1, 0}, true);
    // Cell (2, 1, 0) has index 2 + 3 * 1 = 5, and the lowest bit of a byte belongs to the lowest
    // index.
    EXPECT_EQ(g.Grid_GetBits()[0], 1 << 5);
    EXPECT_EQ(Flat(33, 1).Grid_GetBits().size(), 8u);
    EXPECT_EQ(g.Grid_GetCell({2.5f, 1.5f, 0.5f}), (VOX_Cell{2, 1, 0}));
    EXPECT_EQ(g.Grid_GetCellCentre({2, 1, 0}), (MAT_Vector3{2.5f, 1.5f, 0.5f}));
    EXPECT_EQ(g.Grid_GetInset(VOX_Grid::INSET_HALF_CELL).minimum, (MAT_Vector3{0.5f, 0.5f, 0.5f}));
}

// Outside the grid both questions get the same stored value, so there IsFree is not the opposite
// of IsSolid. Code that needs a definite answer has to ask Grid_IsInside first.
TEST(VoxGrid, OutsideCellsAnswerTheOutsideValue)
{
    for (int32_t outside : {0, 1})
    {
        SCOPED_TRACE(outside);
        VOX_Grid g = Flat(3, 2, 1, outside);
        g.Grid_SetSolid({0, 0, 0}, true);
        for (VOX_Cell c : {VOX_Cell{-1, 0, 0}, VOX_Cell{3, 0, 0}, VOX_Cell{0, 2, 0}, VOX_Cell{0, 0, 1}})
        {
            EXPECT_EQ(g.Grid_IsSolid(c), outside);
            EXPECT_EQ(g.Grid_IsFree(c), outside);
        }
        EXPECT_EQ(g.Grid_IsSolid({0, 0, 0}), 1);
        EXPECT_EQ(g.Grid_IsFree({1, 0, 0}), 1);
    }
}

TEST(VoxGrid, InvalidSetupGivesAnEmptyGrid)
{
    const float nan = std::nanf("");
    // The large cases aim at the cell count: 65536 cubed is 2^48, the cube of 0x7FFFFFFF does not
    // fit in 64 bits, and 2^14 * 2^14 = 2^28 fits in an int32_t but is still refused.
    const struct
    {
        int32_t x, y, z;
        MAT_Vector3 size;
    } cases[] = {{0, 1, 1, {1, 1, 1}},
                 {-4, 1, 1, {1, 1, 1}},
                 {1, 1, 1, {0, 1, 1}},
                 {1, 1, 1, {-1, 1, 1}},
                 {1, 1, 1, {nan, 1, 1}},
                 {1, 1, 1, {INFINITY, 1, 1}},
                 {65536, 65536, 65536, {1, 1, 1}},
                 {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, {1, 1, 1}},
                 {-0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF, {1, 1, 1}},
                 {1 << 14, 1 << 14, 1, {1, 1, 1}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "x" << c.y << "x" << c.z);
        VOX_Grid g;
        EXPECT_FALSE(g.Grid_Setup(c.x, c.y, c.z, {0, 0, 0}, c.size, 1));
        EXPECT_EQ(g.Grid_GetTotal(), 0);
        EXPECT_TRUE(g.Grid_GetBits().empty());
        // An empty grid has no inside, so cell (0, 0, 0) answers the outside value 1. That makes
        // the start of a line solid, hence 0 below, and also free, hence a run of one.
        EXPECT_EQ(g.Grid_IsSolid({0, 0, 0}), 1);
        EXPECT_EQ(g.Grid_IsLineFree({0, 0, 0}, {5, 5, 5}, 0), 0);
        VOX_Cell out;
        EXPECT_EQ(g.Grid_FindFreeRun({0, 0, 0}, {5, 5, 5}, 1, &out), 1);
    }
}

TEST(VoxGrid, LoadsAFile)
{
    // 0x21 sets bits 0 and 5, which are the cells (0, 0, 0) and (2, 1, 0) of a grid three cells
    // wide.
    const std::vector<uint8_t> bits = {0x21, 0, 0, 0};
    const std::u16string name = WriteTemp("ok.vox", VoxBytes(3, 2, 1, {-1, -2, 0}, {6, 4, 1}, bits));
    VOX_Grid g = Flat(1, 1, 1, 1);
    ASSERT_EQ(g.Grid_Load(name), 1);
    EXPECT_EQ(g.Grid_GetTotal(), 6);
    // The grid held outside value 1 before; loading puts it back to 0.
    EXPECT_EQ(g.Grid_GetOutside(), 0);
    EXPECT_EQ(g.Grid_GetMinimum(), (MAT_Vector3{-1, -2, 0}));
    // The file gives a corner and a size, not two corners: -1 + 6 = 5 and -2 + 4 = 2. The cell
    // size is the size over the count, 6 / 3 = 2.
    EXPECT_EQ(g.Grid_GetMaximum(), (MAT_Vector3{5, 2, 1}));
    EXPECT_EQ(g.Grid_GetCellSize(), (MAT_Vector3{2, 2, 1}));
    EXPECT_EQ(g.Grid_IsSolid({0, 0, 0}), 1);
    EXPECT_EQ(g.Grid_IsSolid({2, 1, 0}), 1);
    EXPECT_EQ(g.Grid_IsSolid({1, 0, 0}), 0);
}

TEST(VoxGrid, RejectsMissingTruncatedAndHostileFiles)
{
    const std::vector<uint8_t> four(4, 0xFF);
    const std::string good = VoxBytes(3, 2, 1, {0, 0, 0}, {3, 2, 1}, four);
    const float nan = std::nanf("");
    // The four bytes of bits are just what 3 x 2 x 1 cells need. 4096 x 4096 x 4 cells would need
    // 8 MiB of bits, which a file this small cannot hold.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", good.substr(0, 20)},
        {"short bits", good.substr(0, 38)},
        {"zero dimension", VoxBytes(0, 2, 1, {0, 0, 0}, {3, 2, 1}, four)},
        {"negative dimension", VoxBytes(3, -2, 1, {0, 0, 0}, {3, 2, 1}, four)},
        {"product overflows", VoxBytes(65536, 65536, 2, {0, 0, 0}, {3, 2, 1}, four)},
        {"product overflows 64 bits", VoxBytes(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, {0, 0, 0}, {3, 2, 1}, four)},
        {"too many cells", VoxBytes(1 << 28, 1, 1, {0, 0, 0}, {3, 2, 1}, four)},
        {"huge claims, small file", VoxBytes(4096, 4096, 4, {0, 0, 0}, {3, 2, 1}, four)},
        {"zero size", VoxBytes(3, 2, 1, {0, 0, 0}, {3, 0, 1}, four)},
        {"nan size", VoxBytes(3, 2, 1, {0, 0, 0}, {3, nan, 1}, four)},
        {"infinite corner", VoxBytes(3, 2, 1, {INFINITY, 0, 0}, {3, 2, 1}, four)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        VOX_Grid g = Flat(2, 2, 1, 1);
        EXPECT_EQ(g.Grid_Load(WriteTemp("bad.vox", c.bytes)), 0);
        EXPECT_EQ(g.Grid_GetTotal(), 4); // unchanged
        EXPECT_EQ(g.Grid_GetOutside(), 1);
        EXPECT_FALSE(log.m_Lines.empty());
    }
    VOX_Grid g = Flat(2, 2);
    EXPECT_EQ(g.Grid_Load(u"/nonexistent/none.vox"), 0);
    EXPECT_EQ(g.Grid_GetTotal(), 4);
}

TEST(VoxGrid, FixedPointOfWalkParameters)
{
    // Parameters past the end saturate at 0x2AAAAAAB, and not-a-number goes the same way. 1.0
    // gives a slightly larger number, 715827904, because floats of that size are 64 apart.
    EXPECT_EQ(VOX_Fixed::ToFixed(2.0f), 0x2AAAAAAB);
    EXPECT_EQ(VOX_Fixed::ToFixed(1.0f), 715827904); // just past the end mark
    EXPECT_GT(VOX_Fixed::ToFixed(1.0f), VOX_Fixed::kDone);
    EXPECT_EQ(VOX_Fixed::ToFixed(0.5f), 357913952);
    EXPECT_EQ(VOX_Fixed::ToFixed(3.4028235e38f), 0x2AAAAAAB);
    EXPECT_EQ(VOX_Fixed::ToFixed(std::nanf("")), 0x2AAAAAAB);
}

TEST(VoxGrid, LineWalkVisitsCellsInCrossingOrder)
{
    const VOX_Grid g = Flat(4, 4, 2);
    // Indices are x + 4 * (y + 4 * z). The shallow line rises 0.7 over 3 units and crosses y = 1
    // at x = 2.64, so it leaves cell 2 upwards into 6 and then enters 7.
    const struct
    {
        const char* name;
        MAT_Vector3 a, b;
        std::vector<int64_t> cells;
    } cases[] = {
        {"same cell", {0.2f, 0.2f, 0.5f}, {0.8f, 0.7f, 0.5f}, {}},
        {"along x", {0.5f, 0.5f, 0.5f}, {3.5f, 0.5f, 0.5f}, {1, 2, 3}},
        {"backwards along y", {1.5f, 3.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {9, 5, 1}},
        {"up a layer", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 1.5f}, {16}},
        // Through the exact corner of four cells: y before x.
        {"diagonal through corners", {0.5f, 0.5f, 0.5f}, {2.5f, 2.5f, 0.5f}, {4, 5, 9, 10}},
        {"shallow", {0.5f, 0.5f, 0.5f}, {3.5f, 1.2f, 0.5f}, {1, 2, 6, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walk(g, c.a, c.b), c.cells);
    }
}

TEST(VoxGrid, LineOfSight)
{
    // The wall fills column 3 from y = 0 to 4, which leaves y = 5 as the only gap. The last
    // argument of Grid_IsLineFree asks for the line to be clipped to the grid first.
    VOX_Grid g = Flat(6, 6);
    for (int y = 0; y < 5; ++y) g.Grid_SetSolid({3, y, 0}, true);
    EXPECT_EQ(g.Grid_IsLineFree({0.5f, 0.5f, 0.5f}, {5.5f, 0.5f, 0.5f}, 1), 0); // through the wall
    EXPECT_EQ(g.Grid_IsLineFree({0.5f, 5.5f, 0.5f}, {5.5f, 5.5f, 0.5f}, 1), 1); // past its end
    EXPECT_EQ(g.Grid_IsLineFree({3.5f, 0.5f, 0.5f}, {3.5f, 0.5f, 0.5f}, 0), 0); // start solid
    EXPECT_EQ(g.Grid_IsLineFree({1.2f, 1.2f, 0.5f}, {1.7f, 1.9f, 0.5f}, 0), 1); // same free cell
    EXPECT_EQ(g.Grid_IsLineFree({-5, -5, 0.5f}, {-1, -9, 0.5f}, 1), 1);         // misses the box
    EXPECT_EQ(g.Grid_IsLineFree({-5, 0.5f, 0.5f}, {2.5f, 0.5f, 0.5f}, 1), 1);   // clipped to the inside
    // A very long unclipped segment with steps too small for the fixed point still ends.
    EXPECT_EQ(g.Grid_IsLineFree({0.5f, 5.5f, 0.5f}, {1e12f, 5.5f, 0.5f}, 0), 1);
    EXPECT_EQ(g.Grid_IsLineFree({0.5f, 5.5f, 0.5f}, {1e30f, -1e30f, std::nanf("")}, 0), 0); // meets the wall
}

TEST(VoxGrid, ClipSegment)
{
    const VOX_Grid g = Flat(4, 4);
    // Clipped ends land 2^-11 inside the faces. An end at exactly x = 4 would fall into cell 4,
    // outside a grid four cells wide; 4 - e still falls into cell 3.
    const float e = 0.00048828125f;
    MAT_Vector3 a = {-2, 1.5f, 0.5f}, b = {6, 1.5f, 0.5f};
    ASSERT_TRUE(g.Grid_ClipSegment(a, b, 1));
    EXPECT_FLOAT_EQ(a.x, e);
    EXPECT_FLOAT_EQ(b.x, 4 - e);
    MAT_Vector3 c = {5, 5, 0.5f}, d = {7, 7, 0.5f};
    EXPECT_FALSE(g.Grid_ClipSegment(c, d, 1)); // wholly outside, in front
    MAT_Vector3 f = {1, 1, 0.5f}, h = {2, 2, 0.5f};
    EXPECT_TRUE(g.Grid_ClipSegment(f, h, 1));
    EXPECT_EQ(f, (MAT_Vector3{1, 1, 0.5f}));
}

TEST(VoxGrid, FreeRun)
{
    VOX_Grid g = Flat(8, 1);
    g.Grid_SetSolid({2, 0, 0}, true);
    VOX_Cell out;
    const MAT_Vector3 a = {0.5f, 0.5f, 0.5f}, b = {7.5f, 0.5f, 0.5f};
    ASSERT_EQ(g.Grid_FindFreeRun(a, b, 1, &out), 1);
    // The start cell counts towards the run, although the line walk itself does not report it.
    EXPECT_EQ(out, (VOX_Cell{0, 0, 0}));
    // Cells 0, 1 free, 2 solid, then 3, 4, 5: the third consecutive free cell is 5.
    ASSERT_EQ(g.Grid_FindFreeRun(a, b, 3, &out), 1);
    EXPECT_EQ(out, (VOX_Cell{5, 0, 0}));
    // The line ends in cell 4, so after the solid cell only 3 and 4 are free. On failure the
    // output is set to (0, 0, 0) and does not keep the 5 from the call before.
    EXPECT_EQ(g.Grid_FindFreeRun(a, {4.5f, 0.5f, 0.5f}, 3, &out), 0);
    EXPECT_EQ(out, (VOX_Cell{0, 0, 0}));
}
