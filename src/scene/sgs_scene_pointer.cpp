// A scene's pointer input: mouse, touch and gesture messages.
#include "scene/sgs_scene.h"

void SGS_Scene::Scene_InputProcessMouse(const SGS_SceneInput::Input&) {}
void SGS_Scene::Scene_InputProcessTouch(const SGS_SceneInput::Input&) {}
