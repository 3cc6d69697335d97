// The tests' stand-ins of the scene's reach upward: the application controller's parts, the
// command line's switches, the applets and the clock. Each answer comes from its entry, and an
// empty entry answers as no owner does. Each has one instance that installs itself whenever a test
// reaches it (an owner installed since, such as an application controller, is replaced);
// TST_ClearSceneHostStandIns empties them all.
#pragma once

#include "scene/sgs_scene_applets.h"
#include "scene/sgs_scene_clock.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_switches.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_SceneHost final : public SGS_SceneHost
{
public:
    TST_SceneHost() = default;
    TST_SceneHost& operator=(const TST_SceneHost&) = default;
    ~TST_SceneHost() override { Role_Remove(this); }

    std::function<SGS_Renderer*()> renderer;
    std::function<SGS_SceneController*()> sceneController;
    std::function<DAB_Node*()> options;
    std::function<void(int32_t state)> setMinimized;
    std::function<void()> cycleVideoModeLevel;

    SGS_Renderer* SceneHost_GetRenderer() override { return renderer ? renderer() : nullptr; }
    SGS_SceneController* SceneHost_GetSceneController() override
    {
        return sceneController ? sceneController() : nullptr;
    }
    DAB_Node* SceneHost_GetOptions() override { return options ? options() : nullptr; }
    void SceneHost_SetMinimized(int32_t state) override
    {
        if (setMinimized) setMinimized(state);
    }
    void SceneHost_CycleVideoModeLevel() override
    {
        if (cycleVideoModeLevel) cycleVideoModeLevel();
    }
};

class TST_SceneSwitches final : public SGS_SceneSwitches
{
public:
    TST_SceneSwitches() = default;
    TST_SceneSwitches& operator=(const TST_SceneSwitches&) = default;
    ~TST_SceneSwitches() override { Role_Remove(this); }

    std::function<int32_t(int32_t which)> isSwitchOn;
    std::function<MOS_StringT<24, 1>(int32_t which)> switchText;

    int32_t SceneSwitches_IsOn(int32_t which) override { return isSwitchOn ? isSwitchOn(which) : 0; }
    MOS_StringT<24, 1> SceneSwitches_GetText(int32_t which) override
    {
        return switchText ? switchText(which) : MOS_StringT<24, 1>();
    }
};

class TST_SceneApplets final : public SGS_SceneApplets
{
public:
    TST_SceneApplets() = default;
    TST_SceneApplets& operator=(const TST_SceneApplets&) = default;
    ~TST_SceneApplets() override { Role_Remove(this); }

    std::function<SGS_SceneBackgroundApplet*()> backgroundApplet;
    std::function<int32_t(SGS_Scene* scene, int32_t& partnerId)> presenceChatPartner;
    std::function<void(const MAT_Vector2& offset)> setRootSceneOffset;
    // The event with its sender.
    RTTI_Node* appletController = nullptr;
    EVS_EventT<SGS_Scene*>* appletSceneGetsDeleted = nullptr;

    SGS_SceneBackgroundApplet* SceneApplets_GetBackgroundApplet() override
    {
        return backgroundApplet ? backgroundApplet() : nullptr;
    }
    int32_t SceneApplets_GetPresenceChatPartner(SGS_Scene* scene, int32_t& partnerId) override
    {
        return presenceChatPartner ? presenceChatPartner(scene, partnerId) : 0;
    }
    void SceneApplets_SetRootSceneOffset(const MAT_Vector2& offset) override
    {
        if (setRootSceneOffset) setRootSceneOffset(offset);
    }
    EVS_EventT<SGS_Scene*>* SceneApplets_GetAppletSceneGetsDeleted(RTTI_Node*& sender) override
    {
        sender = appletController;
        return appletSceneGetsDeleted;
    }
};

class TST_SceneClock final : public SGS_SceneClock
{
public:
    TST_SceneClock() = default;
    TST_SceneClock& operator=(const TST_SceneClock&) = default;
    ~TST_SceneClock() override { Role_Remove(this); }

    // Empty entries leave the platform's clock and sleep.
    std::function<double()> clock;
    std::function<void(uint32_t milliseconds)> sleep;

    bool SceneClock_GetSeconds(double& seconds) override
    {
        if (!clock) return false;
        seconds = clock();
        return true;
    }
    bool SceneClock_Sleep(uint32_t milliseconds) override
    {
        if (!sleep) return false;
        sleep(milliseconds);
        return true;
    }
};

inline TST_SceneHost& TST_GetSceneHost() { return TST_GetStandIn<TST_SceneHost>(); }
inline TST_SceneSwitches& TST_GetSceneSwitches() { return TST_GetStandIn<TST_SceneSwitches>(); }
inline TST_SceneApplets& TST_GetSceneApplets() { return TST_GetStandIn<TST_SceneApplets>(); }
inline TST_SceneClock& TST_GetSceneClock() { return TST_GetStandIn<TST_SceneClock>(); }

// Empties every entry of the four stand-ins (where a test empties the scene's hooks).
inline void TST_ClearSceneHostStandIns()
{
    TST_StandInInstance<TST_SceneHost>() = TST_SceneHost();
    TST_StandInInstance<TST_SceneSwitches>() = TST_SceneSwitches();
    TST_StandInInstance<TST_SceneApplets>() = TST_SceneApplets();
    TST_StandInInstance<TST_SceneClock>() = TST_SceneClock();
}
