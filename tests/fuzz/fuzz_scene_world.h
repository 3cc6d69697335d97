// The scene of the fuzz targets that drive a scene: the real factory and a database with the scene
// template, one scene "room" begun without an owner, stepped at 30 beats a second. A target with a
// database of its own loads the template into it and begins its scenes with the two functions.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "fuzz_common.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <cstdlib>
#include <string>

// The scene template "scene.template.scene" and the list "scene.scenes", loaded into the database,
// which becomes the scene layer's.
inline void FuzzLoadSceneTemplate(DAB_DataBase& base)
{
    const std::string des = "[n0]\n{\nt = \"dab_node\"\nn = \"scene\"\n[n0]\n{\nt = \"dab_node\"\nn = \"template\"\n"
                            "[n0]\n{\nt = \"sgs_scene\"\nn = \"scene\"\n[n0]\n{\nt = \"dab_node\"\nn = \"members\"\n}\n}\n}\n"
                            "[n1]\n{\nt = \"dab_node\"\nn = \"scenes\"\n}\n}\n";
    const std::string file =
        FuzzScratch::Get().Write("scene.des", reinterpret_cast<const uint8_t*>(des.data()), des.size());
    if (base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(file).c_str()), 1, base.DataBase_GetRoot(), 0) != 1)
        std::abort();
    SGS_GetSceneServices().dataBase = &base;
}

// A scene of the template under "scene.scenes", begun without an owner.
inline SGS_Scene* FuzzBeginScene(DAB_DataBase& base, const char16_t* name)
{
    int32_t code = 0;
    DAB_Node* node = base.DataBase_ReadNodeFromString(u"scene.template.scene", name, &code);
    if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass())) std::abort();
    auto* scene = static_cast<SGS_Scene*>(node);
    base.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes")->Node_ChildAttach(scene);
    scene->Scene_Begin(nullptr);
    return scene;
}

// One beat of the scene.
inline void FuzzStepScene(SGS_Scene* scene, uint32_t& beat)
{
    scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
    scene->Scene_Step(1, beat, 30, float(beat) / 30.0f);
    ++beat;
}

struct FuzzSceneWorld
{
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    SGS_Scene* scene = nullptr;
    uint32_t beat = 0;

    FuzzSceneWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        FuzzLoadSceneTemplate(base);
        scene = FuzzBeginScene(base, u"room");
    }

    void Step() { FuzzStepScene(scene, beat); }
};
