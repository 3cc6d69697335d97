/*
 * Builds the one shared set of hooks on first use.
 */
#include "scene/sgs_scene_services.h"

SGS_SceneServices& SGS_GetSceneServices()
{
    static SGS_SceneServices services;
    return services;
}
