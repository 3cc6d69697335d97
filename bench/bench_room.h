// Pieces shared by the room benchmarks: a visual handed its asset and render visual directly, the
// database text of a scene template, and one tick of a scene.
#pragma once

#include "scene/sgs_scene.h"
#include "support/given_asset_visual.h"

#include <cstdint>
#include <string>

// A visual whose asset and render visual the bench hands over directly: no loader.
using BenchVisual = TST_GivenAssetVisual;

// "scene.template.scene" (a scene with its members node) and the folder "scene.scenes".
inline std::string BenchRoomSceneText()
{
    auto record = [](int index, const std::string& type, const std::string& name, const std::string& body = "")
    { return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + body + "}\n"; };
    const std::string templates = record(0, "sgs_scene", "scene", record(0, "dab_node", "members"));
    return record(0, "dab_node", "scene", record(0, "dab_node", "template", templates) + record(1, "dab_node", "scenes"));
}

// One tick at 30 a second: the scene's simulation step, then the render preparation of its render
// list.
inline void BenchRoomTick(SGS_Scene* scene, uint32_t& beat)
{
    ++beat;
    const float t = float(beat) * (1.0f / 30.0f);
    scene->Scene_Step(0, beat, 30, t);
    scene->Scene_Step(1, beat, 30, t);
    if (RTTI_List* rendered = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_RENDER, 0))
    {
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*rendered); node; node = walk.Iterator_Next())
            static_cast<SGS_Member*>(node)->Member_Render();
    }
}
