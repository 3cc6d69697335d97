// One playable sound: a whole sound loaded on the "SampleLoader" executor, a stream opened from a
// file or a web address, or a playlist whose entries stream one after the other. Main thread;
// the sound layer's callbacks only post to the main thread (APP_Sound_Post).
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "platform/mos_executor.h"
#include "port/sound/sound_system.h"
#include "runtime/rtti_node.h"
#include "ui/observers/sgi_sound_sample.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace EVS_Tag
{
struct SampleLoadFinished;
struct SampleReady;
struct SampleStarted;
struct SampleStopped;
struct SampleReleased;
struct SampleToBeReleased;
struct PlaylistStopped;
} // namespace EVS_Tag

class APP_Sample : public SGI_SoundSample
{
    RTTI_DECLARE_CLASS(APP_Sample)

public:
    enum : uint32_t
    {
        FLAG_STREAM = 1,
        FLAG_LOADING = 4,
        FLAG_PLAY_WHEN_LOADED = 8,
    };
    enum SAMPLE_STATE : int32_t
    {
        STATE_EMPTY = 0,
        STATE_OPENING = 1,
        STATE_READY = 2,
        STATE_PLAYING = 3,
        STATE_RELEASED = 5,
    };
    enum PENDING_ACTION : int32_t
    {
        ACTION_NONE = 0,
        ACTION_PLAY = 1,
        ACTION_INITIAL = 2,
        ACTION_STOP = 3,
        ACTION_RELEASE = 4,
    };

    // The whole-sound load job; runs on the loader's thread and touches only itself and the
    // sound layer.
    class SampleLoaderExecutable : public MOS_Executable
    {
        RTTI_DECLARE_CLASS(SampleLoaderExecutable)

    public:
        explicit SampleLoaderExecutable(const MOS_FileName& fileName);
        // Releases a sound that nobody took.
        ~SampleLoaderExecutable() override;
        int32_t Executable_Execute() override { return Executable_Run(); }
        // 1 done, 2 failed.
        int32_t Executable_Run();

        MOS_FileName m_FileName;
        int32_t m_Result = 13;
        port::sound::Sound* m_Sound = nullptr;
        port::sound::System* m_System = nullptr; // the system that made m_Sound
    };

    APP_Sample();
    // Never touches the sound layer.
    ~APP_Sample() override;

    int32_t Sample_LoadSound(const MOS_FileName& fileName);
    // 0 opening, 5 no sound system, 8 failed.
    int32_t Sample_LoadStream(const MOS_StringT<24, 1>& name) override;
    int32_t Sample_OpenPlaylistEntry(int32_t index);
    int32_t Sample_Play(int64_t startTime) override;
    int32_t Sample_StopChannel() override;
    int32_t Sample_Stop(int keepPlaylist, int force) override;
    int Sample_IsPlaying() const override;
    // The balloons' sound: a whole sound loaded from the file.
    int32_t Sample_LoadFile(const MOS_FileName& fileName) override { return Sample_LoadSound(fileName); }
    EVS_EventT<>& Sample_GetStoppedEvent() override { return SampleStopped; }
    EVS_EventT<>& Sample_GetPlaylistStoppedEvent() override { return PlaylistStopped; }
    int32_t Sample_GetFileTagCount() const;
    MOS_FileName Sample_GetFileTag(int32_t index) const;
    // The entries of a playlist sound, its "FILE" tags in order as full file names, read in one
    // pass. A tag's bytes are taken as UTF-8 where they decode as such, else one unit per byte.
    static std::vector<MOS_StringT<24, 1>> Sample_ReadPlaylist(const port::sound::Sound& sound);

    void OnSampleLoadedImplementation(
        const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, MOS_Executable*>& record);
    // The reports of the callbacks, on the main thread.
    void Sample_OnStreamCreated(int32_t result);
    void Sample_OnChannelEnded();

    // The callbacks given to the sound layer: they post their report and return.
    static port::sound::Result StreamCreatedCallback(port::sound::Sound* sound, port::sound::Result result);
    static port::sound::Result ChannelCallback(port::sound::Channel channel, port::sound::CallbackType type,
                                               void* data1, void* data2);

    int32_t Sample_GetState() const { return m_State; }
    int32_t Sample_GetPendingAction() const { return m_PendingAction; }
    void Sample_ClearPendingAction() { m_PendingAction = ACTION_NONE; }
    int32_t Sample_GetLoadResult() const { return m_LoadResult; }
    uint32_t Sample_GetFlags() const { return m_Flags; }
    uint64_t Sample_GetStreamTicket() const { return m_StreamTicket; }
    uint64_t Sample_GetChannelTicket() const { return m_ChannelTicket; }
    float Sample_GetVolume() const { return m_Volume; }
    void Sample_SetVolume(float volume) { m_Volume = volume; }
    const MOS_FileName& Sample_GetFileName() const { return m_FileName; }
    int32_t Sample_GetPlaylistCount() const { return int32_t(m_Playlist.size()); }
    int32_t Sample_GetPlaylistIndex() const { return m_PlaylistIndex; }
    port::sound::Sound* Sample_GetSound() const { return m_Sound; }

    EVS_Event1<int32_t, APP_Sample, EVS_Tag::SampleLoadFinished> SampleLoadFinished;
    EVS_Event0<APP_Sample, EVS_Tag::SampleReady> SampleReady;
    EVS_Event0<APP_Sample, EVS_Tag::SampleStarted> SampleStarted;
    EVS_Event0<APP_Sample, EVS_Tag::SampleStopped> SampleStopped;
    EVS_Event0<APP_Sample, EVS_Tag::SampleReleased> SampleReleased;
    EVS_Event0<APP_Sample, EVS_Tag::SampleToBeReleased> SampleToBeReleased;
    EVS_Event0<APP_Sample, EVS_Tag::PlaylistStopped> PlaylistStopped;

private:
    void Sample_FireGuiEvent(const char16_t* name);
    void Sample_ReleaseSound();
    void Sample_ForgetChannel();

    EVS_HandlerTemplate<APP_Sample> m_LoaderHandler;
    uint32_t m_Flags = 0;
    MOS_FileName m_FileName;
    MOS_StringT<24, 1> m_StreamName; // the stream's name or address as given
    MOS_Executable::Identifier m_PendingJob;
    std::vector<MOS_StringT<24, 1>> m_Playlist;
    port::sound::Sound* m_Sound = nullptr;
    port::sound::Channel m_Channel;
    int32_t m_LoadResult = 13;
    int32_t m_State = STATE_EMPTY;
    int32_t m_PendingAction = ACTION_INITIAL;
    float m_Volume = 1.0f;
    int64_t m_StartTime = -1;
    int32_t m_PlaylistIndex = 0;
    // User data of the current stream and channel: their reports are matched to the sample by
    // these, so a report of a replaced sound or an ended channel finds nothing.
    uint64_t m_StreamTicket = 0;
    uint64_t m_ChannelTicket = 0;
};

// A new sample, or null without a sound system.
APP_Sample* APP_Sample_Create();
// The process-wide "SampleLoader" executor (one thread), built on first use.
MOS_Executor* APP_Sample_GetSampleLoader();
// Does the text begin with the prefix (given in lower case), letters A to Z in any case.
bool APP_StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);
