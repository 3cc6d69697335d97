// Movement texts of other clients applied to a body in a room with a grid: the first byte is the
// text's age in tenths of a second, the rest the text (UTF-8). A text is applied or refused, the
// body stays finite either way, and a few ticks of the scene follow.
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "fuzz_common.h"
#include "scene/ady_body.h"
#include "scene/sgs_body.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace
{
struct FuzzMovementWorld
{
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    SGS_Scene* scene = nullptr;
    SGS_Body* body = nullptr;
    uint32_t beat = 0;

    FuzzMovementWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        const std::string des = "[n0]\n{\nt = \"dab_node\"\nn = \"scene\"\n[n0]\n{\nt = \"dab_node\"\nn = \"template\"\n"
                                "[n0]\n{\nt = \"sgs_scene\"\nn = \"scene\"\n[n0]\n{\nt = \"dab_node\"\nn = \"members\"\n}\n}\n}\n"
                                "[n1]\n{\nt = \"dab_node\"\nn = \"scenes\"\n}\n}\n";
        const std::string file = FuzzScratch::Get().Write(
            "scene.des", reinterpret_cast<const uint8_t*>(des.data()), des.size());
        if (base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(file).c_str()), 1, base.DataBase_GetRoot(), 0) != 1)
            std::abort();
        SGS_GetSceneServices().dataBase = &base;
        int32_t code = 0;
        DAB_Node* node = base.DataBase_ReadNodeFromString(u"scene.template.scene", u"room", &code);
        if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass())) std::abort();
        scene = static_cast<SGS_Scene*>(node);
        base.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes")->Node_ChildAttach(scene);
        scene->Scene_Begin(nullptr);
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

    void Step()
    {
        scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
        scene->Scene_Step(1, beat, 30, float(beat) / 30.0f);
        ++beat;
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
