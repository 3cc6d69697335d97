// The client's application object: the start-up of phase 0, the frame step, the end and the
// quit, the run flags, the autostart entry and the wrappers of the configuration and token files.
// It holds the scene graph, the heart-beat, the sound system, the single-instance lock, the
// identifiers and the configuration holder. Main thread.
#pragma once

#include "application/src/application_main/app_application.h"
#include "application/src/application_main/app_config.h"
#include "base/mos_string.h"
#include "port/kernel/kernel_instance.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>
#include <string>

class APP_SceneGraph;
class APP_Sound;
class RTTI_HeartBeat;

namespace APP_EventTag
{
struct ConfigFileGetsSaved;
}

class APP_Tarvo : public APP_Application
{
    RTTI_DECLARE_CLASS(APP_Tarvo)

public:
    enum RUN_FLAGS : int32_t
    {
        RUN_QUIT = 1,
        RUN_RESTART = 2,
        RUN_FLAG4 = 4,
    };
    enum : int32_t
    {
        END_WAIT_MS = 2500,
        CONFIG_MAX_AGE_SECONDS = 1209600,
    };

    APP_Tarvo();
    // Releases the single-instance lock; the scene graph, heart-beat and sound are the end's.
    ~APP_Tarvo() override;

    static APP_Tarvo* GetTarvo();

    // 1 started; 2 stop (exit code 2 another instance, 3 no render device).
    int32_t App_Begin() override;
    // 2 when the quit flag is set, else one frame and 1.
    int32_t App_FrameStep() override;
    void App_End() override;
    int32_t App_TakeFlag4(int32_t take) override;
    int32_t App_CanContinue() override { return 1; }
    int32_t App_IsRestartRequested() const override { return (m_RunFlags & RUN_RESTART) ? 1 : 0; }
    virtual void App_OnFrame() {}
    // Sets the quit flag and announces "TarvoQuit".
    virtual void App_Quit();

    void App_SetFlag4() { m_RunFlags |= RUN_FLAG4; }
    void App_SetRestart() { m_RunFlags |= RUN_RESTART; }
    int32_t App_GetRunFlags() const { return m_RunFlags; }

    // Writes (on) or removes the autostart value; non-zero on success.
    int32_t App_SetApplicationAutostart(int32_t on);
    int32_t App_IsAutostartSet();
    MOS_StringT<24, 1> App_LoadToken();
    void App_SaveToken(const MOS_StringTemp& token);
    void App_SaveConfiguration();

    APP_SceneGraph* App_GetSceneGraph() const { return m_SceneGraph; }
    RTTI_HeartBeat* App_GetHeartBeat() const { return m_HeartBeat; }
    APP_Sound* App_GetSound() const { return m_Sound; }
    APP_Config& App_GetConfig() { return m_Config; }
    const MOS_StringT<24, 1>& App_GetCommandLineParameters() const { return m_CommandLineParameters; }
    const MOS_StringT<24, 1>& App_GetMachineId() const { return m_MachineId; }
    const MOS_StringT<24, 1>& App_GetVolumeId() const { return m_VolumeId; }

    // The "already running" text for the registry's language value ("1031": German).
    static std::u16string App_GetAlreadyRunningText(const MOS_StringTemp& language, const MOS_StringTemp& address);
    // 32 lower-case hex digits: MD5 of the first adapter address of the list (";"-separated) and the salt.
    static MOS_StringT<24, 1> App_MakeMachineId(const MOS_StringTemp& adapters, const MOS_StringTemp& salt);
    // A setting of the node "connection" of the program's database ("dab-tarvo.des", or its packed
    // form from "data.big" when no pack is open yet), read before the databases are loaded; empty
    // when missing.
    static MOS_StringT<24, 1> App_GetConnectionSetting(const char16_t* name);

    EVS_Event0<APP_Tarvo, APP_EventTag::ConfigFileGetsSaved> ConfigFileGetsSaved;

    // The single-instance check, done once: start-up runs it unless the entry did, before anything
    // touched the files that a running copy shares. 2: another copy runs; it was sent
    // "tarvo://ToFront()" and then this copy's "tarvo:" links (or, when its pipe does not answer,
    // the box said so), and the exit code is 2. 1: go on. A lock that cannot be had is the fatal
    // stop, or with mayStop 0 is left for a later call.
    int32_t App_CheckSingleInstance(int32_t mayStop = 1);

    // Tests: how the pipe's commands are sent (pipe name, text) -> delivered.
    std::function<int(std::u16string_view, std::u16string_view)> m_SendPipeMessage;

    // One frames-per-second sample replaces the oldest of the ring; the average is the ring's sum / 16.
    void App_AddFrameRateSample(float sample);
    float App_GetFrameRate() const { return m_FpsAverage; }
    // The sample added last.
    float App_GetLatestFrameRate() const
    {
        return m_FpsSamples[(m_FpsFill + int32_t(m_FpsSampleCount) - 1) % int32_t(m_FpsSampleCount)];
    }

    // Frames-per-second ring, kept by the scene controller's render step.
    float m_FpsSamples[16] = {};
    float m_FpsAverage = 0.0f;
    float m_FpsSum = 0.0f;
    uint32_t m_FpsSampleCount = 16;
    int32_t m_FpsFill = 0;

private:
    void Log(int32_t level, const char* method, const std::u16string& text);
    // The fatal stop of start-up while checks are on.
    void Stop(const std::u16string& message);
    int32_t App_OpenPack();
    void App_LoadConfiguration();
    void App_LoadDatabases();
    int32_t App_StartControllers();

    APP_SceneGraph* m_SceneGraph = nullptr;
    RTTI_HeartBeat* m_HeartBeat = nullptr;
    APP_Sound* m_Sound = nullptr;
    port::kernel::InstanceLock m_Mutex;
    int32_t m_InstanceChecked = 0;
    int32_t m_RunFlags = 0;
    MOS_StringT<24, 1> m_CommandLineParameters;
    MOS_StringT<24, 1> m_MachineId;
    MOS_StringT<24, 1> m_VolumeId;
    APP_Config m_Config;
};

// The start-up crash marker (data folder of kind 2).
MOS_FileName APP_GetStartupCrashMarker();
MOS_FileName APP_GetConfigCrashMarker();
