/*
 * Counts each timer on its class record; a callback timer adds to its own too.
 */
#include "scene/sgs_scene_timer.h"

RTTI_DEFINE_CLASS(SGS_SceneTimer, "SGS_SceneTimer", RTTI_Node)

SGS_SceneTimer::SGS_SceneTimer(uint32_t flags) : m_TimerFlags(flags)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_SceneTimer::~SGS_SceneTimer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
