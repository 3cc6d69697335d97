// A room's dimensions into its grid: the input is a sequence of 24-byte records, each the room
// data that starts the grid (cell counts as two int32, cell sizes as two float32) and a point
// (two float32) whose offset into the grid box is asked, followed by a beat of the scene. Room
// data that cannot make a grid is refused; the box offset of any point is computed without a stop.
#include "fuzz_scene_world.h"
#include "scene/sgs_grid.h"

#include <cstdlib>
#include <cstring>

namespace
{
struct FuzzRoomGridWorld : FuzzSceneWorld
{
    SGS_Grid* grid = nullptr;

    FuzzRoomGridWorld()
    {
        grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        if (!grid) std::abort();
    }
};

template <class T> T FuzzRoomGridRead(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzRoomGridWorld* world = new FuzzRoomGridWorld();
    SGS_Grid* grid = world->grid;
    for (size_t at = 0; at + 24 <= size; at += 24)
    {
        const uint8_t* r = data + at;
        grid->Grid_Start(FuzzRoomGridRead<int32_t>(r), FuzzRoomGridRead<int32_t>(r + 4),
                         FuzzRoomGridRead<float>(r + 8), FuzzRoomGridRead<float>(r + 12), MOS_StringTemp(u"floor"));
        const MAT_Vector3 point = {FuzzRoomGridRead<float>(r + 16), FuzzRoomGridRead<float>(r + 20), 0.0f};
        GEO_Box box;
        box.minimum = point;
        box.maximum = point;
        (void)grid->Grid_GetBoxOffset(box);
        world->Step();
    }
    return 0;
}
