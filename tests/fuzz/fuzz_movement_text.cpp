// Movement texts of other clients applied to a body in a room with a grid: the first byte is the
// text's age in tenths of a second, the rest the text (UTF-8). A text is applied or refused, the
// body stays finite either way, and a few ticks of the scene follow.
#include "fuzz_scene_world.h"
#include "scene/ady_body.h"
#include "scene/sgs_body.h"
#include "scene/sgs_grid.h"

#include <cmath>
#include <cstdlib>

namespace
{
struct FuzzMovementWorld : FuzzSceneWorld
{
    SGS_Body* body = nullptr;

    FuzzMovementWorld()
    {
        SGS_Grid* grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        if (!grid) std::abort();
        grid->Grid_SetCells(8, 8, 1.0f, 1.0f);
        grid->Grid_SetBox({0.0f, 0.0f, 0.0f}, {8.0f, 8.0f, 2.0f});
        grid->Grid_GetPlacementGrid().Grid_GetMap()->GridMap_GetHeightField().HeightField_Setup(
            4, 4, -1.0f, -1.0f, 0.0f, 4.0f, 4.0f, 0.25f);
        body = scene->CreateMember<SGS_Body>(u"walker", nullptr, 0);
        if (!body) std::abort();
        body->Body_ResetCoordinateSystems();
        Step();
    }
};

bool FuzzMovementFinite(const MAT_CoordinateSystem& s)
{
    const float* f = &s.origin.x;
    for (int i = 0; i < 12; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzMovementWorld* world = new FuzzMovementWorld();
    if (size == 0) return 0;
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data + 1), int32_t(size - 1));
    SGS_Body* body = world->body;
    body->Body_ApplyMovementText(text, float(data[0]) / 10.0f);
    for (int i = 0; i < 4; ++i) world->Step();
    if (!FuzzMovementFinite(body->Body_GetCoordinateSystem(0)) || !FuzzMovementFinite(body->Body_GetWorld()))
        std::abort();
    // Start the next input from a known place.
    MOS_StringT<24, 1> home;
    home = "0,1.0,1.0,0.0,0.0";
    body->Body_ApplyMovementText(home, 0.0f);
    world->Step();
    return 0;
}
