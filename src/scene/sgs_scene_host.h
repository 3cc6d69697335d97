// What the scene reaches of the application controller, which sits above it: its renderer glue and
// scene controller, its options node, the window's minimize request and the video-mode level. The
// application controller is the one owner: it installs itself while it is published to the scene
// layer. Without an owner each answer is null and each request is dropped. Main thread.
#pragma once

#include "runtime/rtti_role.h"

#include <cstdint>

class DAB_Node;
class SGS_Renderer;
class SGS_SceneController;

class SGS_SceneHost : public RTTI_Role<SGS_SceneHost>
{
public:
    virtual ~SGS_SceneHost() = default;

    virtual SGS_Renderer* SceneHost_GetRenderer() { return nullptr; }
    virtual SGS_SceneController* SceneHost_GetSceneController() { return nullptr; }
    virtual DAB_Node* SceneHost_GetOptions() { return nullptr; }
    // 0 minimized, 1 restored, 2 toggle.
    virtual void SceneHost_SetMinimized(int32_t state) { (void)state; }
    // The video-mode level 0 -> 1 -> 2 -> 0.
    virtual void SceneHost_CycleVideoModeLevel() {}

    // The installed owner's answers; null without one.
    static SGS_Renderer* SceneHost_Renderer()
    {
        SGS_SceneHost* host = Role_Get();
        return host ? host->SceneHost_GetRenderer() : nullptr;
    }
    static SGS_SceneController* SceneHost_SceneController()
    {
        SGS_SceneHost* host = Role_Get();
        return host ? host->SceneHost_GetSceneController() : nullptr;
    }
    static DAB_Node* SceneHost_Options()
    {
        SGS_SceneHost* host = Role_Get();
        return host ? host->SceneHost_GetOptions() : nullptr;
    }
    static void SceneHost_RequestMinimized(int32_t state)
    {
        if (SGS_SceneHost* host = Role_Get()) host->SceneHost_SetMinimized(state);
    }
};
