// The client's one sound system: the sound layer's system with the groups "fx" and "music", the
// sample lists, the on/off switch and the volumes, and the per-frame sound work. Main thread,
// except APP_Sound_Post (any thread).
#pragma once

#include "base/os_critical_section.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

namespace port::sound
{
class System;
class ChannelGroup;
} // namespace port::sound

class APP_Sample;
class RTTI_Graph;

class APP_Sound : public RTTI_Node
{
    RTTI_DECLARE_CLASS(APP_Sound)

public:
    enum SOUND_SAMPLE_LIST : int32_t
    {
        SAMPLES_ALIVE = 0,
        SAMPLES_TO_BE_RELEASED = 1,
        SAMPLES_RELEASED = 2,
    };
    enum : uint32_t
    {
        FLAG_ENABLED = 1,
    };
    // What a sound-layer callback reports to the main thread.
    enum POST_KIND : int32_t
    {
        POST_STREAM_CREATED = 0,
        POST_CHANNEL_ENDED = 1,
    };
    enum : int32_t
    {
        SHUTDOWN_WAIT_MS = 100,
        RELEASE_RETRY_MS = 10,
        RELEASE_MAXIMUM_TRIES = 100,
    };

    APP_Sound();
    // Does not touch the sound layer (the shutdown does).
    ~APP_Sound() override;

    // Creates the system (32 channels, the init flags) and the groups; without success the
    // client runs without sound.
    void Sound_Init();
    void Sound_SetEnabled(int on);
    int Sound_IsEnabled() const { return (m_Flags & FLAG_ENABLED) ? 1 : 0; }
    // Category 0 master, 1 "fx", 2 "music": the clamped volume raised to the power 2.25.
    void Sound_SetVolume(int32_t category, float volume);
    static float Sound_VolumeCurve(float volume);

    // A new sample in the live list, or null without a system. The sound object deletes it after
    // its release.
    APP_Sample* Sound_CreateSample();
    int Sound_HasSample(const APP_Sample* sample);
    // The live sample whose current stream (POST_STREAM_CREATED) or channel ticket it is, or null.
    APP_Sample* Sound_FindSampleByTicket(int32_t kind, uint64_t ticket);

    // Delivers the callbacks' reports, starts deferred plays, releases, updates the layer and
    // deletes released samples.
    void Sound_Update();
    // Runs the reports that the callbacks posted, oldest first.
    void Sound_DeliverPosted();
    void Sound_DeleteReleasedSamples();
    // Stops every sample, waits up to 4 s of application time for their release, then releases
    // the system, retrying a busy answer until that deadline.
    void Sound_Shutdown();

    RTTI_Graph* Sound_GetSampleGraph();
    RTTI_List* Sound_GetList(SOUND_SAMPLE_LIST list);
    int32_t Sound_GetListCount(SOUND_SAMPLE_LIST list);

    void OnSampleToBeReleasedImplementation(const EVS_RecordT<>& record);
    void OnSampleReleasedImplementation(const EVS_RecordT<>& record);

    port::sound::System* Sound_GetSystem() const { return m_System; }
    port::sound::ChannelGroup* Sound_GetEffectsGroup() const { return m_Effects; }
    port::sound::ChannelGroup* Sound_GetMusicGroup() const { return m_Music; }
    port::sound::ChannelGroup* Sound_GetMasterGroup() const { return m_Master; }

    // Init flags of the sound layer (tests: manual mixing).
    uint32_t m_InitFlags = 0;

private:
    EVS_HandlerTemplate<APP_Sound> m_ToBeReleasedHandler;
    EVS_HandlerTemplate<APP_Sound> m_ReleasedHandler;
    port::sound::System* m_System = nullptr;
    port::sound::ChannelGroup* m_Effects = nullptr;
    port::sound::ChannelGroup* m_Music = nullptr;
    port::sound::ChannelGroup* m_Master = nullptr;
    uint32_t m_Flags = 0;
};

// A report of a sound-layer callback: kind, ticket (the stream's or channel's user data) and
// result. Any thread; the sound object runs it on the main thread at its next update.
void APP_Sound_Post(int32_t kind, uint64_t ticket, int32_t result);
// A new ticket, never 0. Any thread.
uint64_t APP_Sound_NewTicket();

// The sound layer's system in use, under its lock: loader jobs create and release their sounds
// while holding it, and the shutdown clears it before the system is released.
OS_CriticalSection& APP_Sound_GetSystemLock();
port::sound::System* APP_Sound_GetCurrentSystem(); // hold the lock
