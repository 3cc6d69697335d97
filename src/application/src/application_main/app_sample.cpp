/*
 * Carries one sound from loading to release as a small state machine driven by return codes,
 * posted reports and events. A whole sound is read on the loader's thread and handed over in
 * OnSampleLoadedImplementation; a stream opens without blocking and Sample_OnStreamCreated
 * completes it. Sample_Play starts a ready sound or notes that a play is wanted, and
 * Sample_OnChannelEnded goes back to ready or on to the next playlist entry. The layer's callbacks
 * carry only ticket numbers, so a late report cannot reach a sound that has been replaced.
 * Sample_Stop gives the sound back, at once or when an open or a playing channel has ended.
 */
#include "application/src/application_main/app_sample.h"

#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_sound.h"
#include "base/mos_static.h"
#include "base/mos_unicode.h"
#include "base/os_log.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_files.h"

#include <cfloat>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(APP_Sample, "APP_Sample", SGI_SoundSample)
RTTI_DEFINE_CLASS(APP_Sample::SampleLoaderExecutable, "SampleLoaderExecutable", MOS_Executable)

namespace
{
using SampleText = MOS_StringT<24, 1>;

// For the main thread. The loader job takes APP_Sound_GetCurrentSystem under the system lock
// instead.
port::sound::System* SampleSystem()
{
    APP_Sound* sound = APP_GetServices().sound;
    return sound ? sound->Sound_GetSystem() : nullptr;
}

void SampleLog(const char* method, const std::u16string& text)
{
    APP_Sample::GetStaticClass()->Class_Error(method, OS_ToTemp(text));
}

std::u16string SampleNumber(int32_t value)
{
    return OS_Widen(std::to_string(value).c_str());
}

// The view borrows the text's memory, so the text must outlive it and stay unchanged meanwhile.
std::u16string_view SampleView(const SampleText& text)
{
    return std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// "http://" or "https://" at the start, letters A to Z in any case.
bool SampleIsWebAddress(std::u16string_view text)
{
    return APP_StartsWithNoCase(text, u"http://") || APP_StartsWithNoCase(text, u"https://");
}

// A tag's bytes as text: UTF-8 where they decode as such, else one unit per byte.
SampleText SampleTagText(const std::string& bytes)
{
    SampleText text;
    // Example: the bytes 63 61 66 E9 are not valid UTF-8, so they become four units, the last one
    // 00E9.
    if (!bytes.empty() && MOS_StringT_SetFromUTF8(text, bytes.data(), int32_t(bytes.size()))) return text;
    return OS_WidenBytes(bytes);
}

// The pointer only carries the number through the layer's user data and is never dereferenced. The
// callbacks turn it back into a ticket.
void* SampleTicketData(uint64_t ticket)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(ticket));
}
} // namespace

bool APP_StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// ---- loader job ----

APP_Sample::SampleLoaderExecutable::SampleLoaderExecutable(const MOS_FileName& fileName)
    : m_FileName(fileName)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

APP_Sample::SampleLoaderExecutable::~SampleLoaderExecutable()
{
    if (m_Sound)
    {
        // The lock covers both the comparison and the release, so the system cannot change between
        // them under another holder of this lock.
        OS_CriticalSectionGuard<OS_CriticalSection> lock(APP_Sound_GetSystemLock());
        // A released system took its sounds with it.
        if (APP_Sound_GetCurrentSystem() == m_System) m_Sound->Release();
        m_Sound = nullptr;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Reads the file before taking the lock, so that slow file access does not hold up other users of
// the sound system. If the read fails or there is no system, m_Result keeps its initial 13.
int32_t APP_Sample::SampleLoaderExecutable::Executable_Run()
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(m_FileName, bytes)) return EX_FAILED;
    OS_CriticalSectionGuard<OS_CriticalSection> lock(APP_Sound_GetSystemLock());
    port::sound::System* system = APP_Sound_GetCurrentSystem();
    if (!system) return EX_FAILED;
    port::sound::CreateInfo info;
    info.length = uint32_t(bytes.size());
    // An empty file is passed as null with length 0, and the layer's result decides what becomes
    // of it.
    m_Result = system->CreateSound(bytes.empty() ? nullptr : reinterpret_cast<const char*>(bytes.data()),
                                   port::sound::kModeOpenMemory, &info, &m_Sound);
    if (m_Sound) m_System = system;
    return m_Result != port::sound::kOk ? EX_FAILED : EX_SUCCEEDED;
}

// ---- sample ----

APP_Sample* APP_Sample_Create()
{
    APP_Sound* sound = APP_GetServices().sound;
    return sound && sound->Sound_GetSystem() ? sound->Sound_CreateSample() : nullptr;
}

MOS_Executor* APP_Sample_GetSampleLoader()
{
    // The node supplies static storage and the lambda constructs the executor in it, so all
    // samples share one loader and hear the end of each other's jobs.
    static MOS_Static::Node<MOS_Executor, 1> node;
    return node.Node_GetInstance(
        [](MOS_Executor* p) {
            new (p) MOS_Executor(SampleText(u"SampleLoader"), MOS_Executor::FLAG_OWNS_JOBS, 1, 1.0f, 100,
                                 FLT_MAX);
        });
}

APP_Sample::APP_Sample()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// Does not release m_Sound; Sample_Stop has to give it back before the sample is destroyed.
APP_Sample::~APP_Sample()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void APP_Sample::Sample_FireGuiEvent(const char16_t* name)
{
    const APP_Services& services = APP_GetServices();
    if (services.fireEvent) services.fireEvent(name);
}

// Drops the handle without stopping the channel. With the ticket cleared, an end report still on
// its way no longer finds this sample.
void APP_Sample::Sample_ForgetChannel()
{
    m_Channel = port::sound::Channel();
    m_ChannelTicket = 0;
}

void APP_Sample::Sample_ReleaseSound()
{
    if (m_Sound) m_Sound->Release(); // its channels end; their reports no longer match
    m_Sound = nullptr;
    m_StreamTicket = 0;
    Sample_ForgetChannel();
}

// Returns 0 as soon as the job is queued; the outcome arrives in OnSampleLoadedImplementation. A
// sound already held stays until then, but FLAG_LOADING makes Sample_Play wait.
int32_t APP_Sample::Sample_LoadSound(const MOS_FileName& fileName)
{
    m_FileName = fileName;
    m_StreamName = SampleText();
    m_Flags |= FLAG_LOADING;
    MOS_Executor* loader = APP_Sample_GetSampleLoader();
    // Connected before the job is handed over, so that its end cannot be missed.
    EVS_Connect(loader->ExecutableEnded, loader, this, m_LoaderHandler,
                &APP_Sample::OnSampleLoadedImplementation);
    m_PendingJob = loader->Executor_ExecutableRun(new SampleLoaderExecutable(m_FileName), 0, 1, 1, 0.0f);
    return 0;
}

void APP_Sample::OnSampleLoadedImplementation(
    const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, MOS_Executable*>& record)
{
    MOS_Executable* job = record.Arg<1>();
    // The loader is shared, so ends of other samples' jobs arrive here too. A second
    // Sample_LoadSound overwrites m_PendingJob, so the first job's end is ignored and its
    // destructor releases the sound nobody took.
    if (!job || job->Executable_GetIdentifier() != m_PendingJob) return;
    m_PendingJob = MOS_Executable::GetInvalidIdentifier();
    m_LoaderHandler.Handler_DisconnectAll();

    const int32_t result = record.Arg<0>();
    if ((result == MOS_Executable::ER_SUCCEEDED || result == MOS_Executable::ER_FAILED) &&
        RTTI_IsKindOf(job, SampleLoaderExecutable::GetStaticClass()))
    {
        auto* loaded = static_cast<SampleLoaderExecutable*>(job);
        Sample_ReleaseSound(); // a reload replaces the former sound
        m_Sound = loaded->m_Sound;
        m_LoadResult = loaded->m_Result;
        // Ownership has moved to the sample. Were the pointer left in the job, its destructor
        // would release the sound in use here.
        loaded->m_Sound = nullptr;
        loaded->m_Result = 13;
        const std::u16string name = OS_LogAddress(OS_FullName(m_FileName));
        const char* method = "APP_Sample::OnSampleLoadedImplementation";
        if (m_LoadResult == port::sound::kOk)
        {
            m_State = STATE_READY;
            port::sound::SoundType type = port::sound::kSoundTypeUnknown;
            if (m_Sound) m_Sound->GetFormat(&type, nullptr, nullptr, nullptr);
            if (type == port::sound::kSoundTypePlaylist)
            {
                m_Playlist = Sample_ReadPlaylist(*m_Sound);
                if (!m_Playlist.empty())
                {
                    m_PlaylistIndex = 0;
                    // The names were copied out first because opening an entry releases the
                    // playlist sound they came from. From here m_LoadResult is that of the stream,
                    // so the code below reports on the first entry.
                    Sample_LoadStream(m_Playlist[0]);
                }
                else
                {
                    SampleLog(method, u"no playlist item found: " + name);
                    Sample_FireGuiEvent(u"StreamFileFormatError");
                    // Turns the successful load into a failure, so that SampleLoadFinished carries
                    // 0 and no waiting play starts.
                    m_LoadResult = 13;
                }
            }
        }
        else if (m_LoadResult == port::sound::kErrFormat)
        {
            SampleLog(method, u"illegal sound file format: " + name);
            Sample_FireGuiEvent(u"StreamFileFormatError");
        }
        else
        {
            SampleLog(method,
                      u"Failed to load sound file: " + name + u" result = " + SampleNumber(m_LoadResult));
            Sample_FireGuiEvent(u"StreamFileLoadError");
        }
    }
    if (m_LoadResult == port::sound::kOk)
    {
        // Must be cleared before the waiting play is started, or Sample_Play would only note the
        // wish again and return 2.
        m_Flags &= ~uint32_t(FLAG_LOADING);
        if (m_Flags & FLAG_PLAY_WHEN_LOADED)
        {
            m_Flags &= ~uint32_t(FLAG_PLAY_WHEN_LOADED);
            Sample_Play(m_StartTime);
        }
        SampleReady.Event_Fire();
    }
    SampleLoadFinished.Event_Fire(m_LoadResult == port::sound::kOk ? 1 : 0);
}

// A return of 0 means that the open has begun, not that it succeeded. The final result comes later
// through Sample_OnStreamCreated, and until then the state is STATE_OPENING.
int32_t APP_Sample::Sample_LoadStream(const MOS_StringT<24, 1>& name)
{
    m_FileName.FileName_Set(name);
    m_StreamName = name;
    port::sound::System* system = SampleSystem();
    if (!system) return 5;
    Sample_ReleaseSound(); // a stream that replaces another releases it

    // Names reach the layer as UTF-8: web addresses as they are, file names as native paths.
    const std::u16string_view text = SampleView(name);
    const std::string native =
        SampleIsWebAddress(text) ? port::kernel::Utf16ToUtf8(text) : port::kernel::NativePath(text);
    // Each open gets a new ticket, set before CreateStream because the callback may report at any
    // moment after that.
    m_StreamTicket = APP_Sound_NewTicket();
    port::sound::CreateInfo info;
    info.openCallback = &APP_Sample::StreamCreatedCallback;
    info.userData = SampleTicketData(m_StreamTicket);
    port::sound::Sound* sound = nullptr;
    m_LoadResult = system->CreateStream(native.c_str(), port::sound::kModeNonBlocking, &info, &sound);
    m_Sound = sound;
    if (m_LoadResult != port::sound::kOk)
    {
        SampleLog("APP_Sample::Sample_LoadStream", u"Failed to load sound file: " + OS_LogAddress(text) +
                                                       u" result = " + SampleNumber(m_LoadResult));
        Sample_ReleaseSound();
        m_PendingAction = ACTION_RELEASE;
        Sample_FireGuiEvent(u"StreamFileLoadError");
        return 8;
    }
    m_State = STATE_OPENING;
    m_Flags |= FLAG_STREAM;
    // Fires while the stream is still opening; Sample_OnStreamCreated fires it again once the
    // stream can be played.
    SampleReady.Event_Fire();
    return 0;
}

// Returns 7 for an index outside the playlist and leaves the current sound alone; otherwise the
// result is that of Sample_LoadStream.
int32_t APP_Sample::Sample_OpenPlaylistEntry(int32_t index)
{
    if (index < 0 || index >= int32_t(m_Playlist.size())) return 7;
    m_PlaylistIndex = index;
    const SampleText entry = m_Playlist[size_t(index)]; // the open may clear the playlist
    return Sample_LoadStream(entry);
}

port::sound::Result APP_Sample::StreamCreatedCallback(port::sound::Sound* sound, port::sound::Result result)
{
    void* data = nullptr;
    if (sound) sound->GetUserData(&data);
    APP_Sound_Post(APP_Sound::POST_STREAM_CREATED, uint64_t(reinterpret_cast<uintptr_t>(data)), result);
    return port::sound::kOk;
}

port::sound::Result APP_Sample::ChannelCallback(port::sound::Channel channel, port::sound::CallbackType type,
                                                void* /*data1*/, void* /*data2*/)
{
    // Other channel events are ignored; only the end is posted.
    if (type != port::sound::kCallbackEnd) return port::sound::kOk;
    void* data = nullptr;
    channel.GetUserData(&data);
    APP_Sound_Post(APP_Sound::POST_CHANNEL_ENDED, uint64_t(reinterpret_cast<uintptr_t>(data)), 0);
    return port::sound::kOk;
}

void APP_Sample::Sample_OnStreamCreated(int32_t result)
{
    // Only an open in progress can be completed, so a report that comes in another state changes
    // nothing.
    if (m_State != STATE_OPENING) return;
    if (result != port::sound::kOk)
    {
        Sample_ReleaseSound();
        const char* method = "APP_Sample::Sample_OnStreamCreated";
        if (result == port::sound::kErrFileEof)
            SampleLog(method, u"stream creation failed: FMOD_ERR_FILE_EOF");
        else if (result == port::sound::kErrNetConnect)
            SampleLog(method, u"stream creation failed: FMOD_ERR_NET_CONNECT");
        else
            SampleLog(method, u"stream creation failed: " + SampleNumber(result));
        // With a play waiting, a broken entry is skipped and ACTION_PLAY stays pending for the
        // next. Of three entries, a failure at index 1 opens index 2; a failure at index 2 ends
        // with PlaylistStopped. There is no wrap here, so a list of dead entries cannot go round
        // forever. A single stream has no next entry and ends the same way.
        if (m_PendingAction == ACTION_PLAY && m_PlaylistIndex + 1 < int32_t(m_Playlist.size()))
        {
            Sample_OpenPlaylistEntry(m_PlaylistIndex + 1);
            return;
        }
        Sample_FireGuiEvent(u"StreamFileLoadError");
        PlaylistStopped.Event_Fire();
        return;
    }
    m_State = STATE_READY;
    SampleReady.Event_Fire();
    // Carries out a Sample_Stop that came while the stream was opening and could only be noted.
    if (m_PendingAction == ACTION_RELEASE) Sample_Stop(0, 1);
}

// Returns 0 when started, 1 when the stream is already playing, 2 when the play waits for a load
// or open, 5 when there is nothing usable to play or sound is off, and 7 when the load did not
// succeed. The codes 9, 12 and 13 mean that the start failed and Sample_Stop was called, keeping
// the playlist.
int32_t APP_Sample::Sample_Play(int64_t startTime)
{
    m_StartTime = startTime;
    if (m_Flags & FLAG_LOADING)
    {
        m_Flags |= FLAG_PLAY_WHEN_LOADED;
        return 2;
    }
    if (m_LoadResult != port::sound::kOk) return 7;
    APP_Sound* sound = APP_GetServices().sound;
    port::sound::System* system = sound ? sound->Sound_GetSystem() : nullptr;
    if (!system || !m_Sound || !sound->Sound_IsEnabled()) return 5;
    switch (m_State)
    {
    case STATE_OPENING:
        m_PendingAction = ACTION_PLAY;
        return 2;
    case STATE_PLAYING:
        // A stream plays once at a time, but a whole sound may start again over itself. The new
        // channel then replaces m_Channel and its ticket, so the end of the earlier one goes
        // unnoticed.
        if (m_Flags & FLAG_STREAM) return 1;
        break;
    case STATE_READY:
        break;
    default:
        return 5;
    }

    port::sound::Channel channel;
    // Starts paused, so that ticket, callback, volume, position and group are in place before
    // anything is heard.
    const port::sound::Result result = system->PlaySound(m_Sound, nullptr, true, &channel);
    // The names are passed as copies because the called methods assign to the members they come
    // from.
    if (result == port::sound::kErrFileCouldNotSeek)
    {
        // Reopen and retry: the play then waits for the open or the load.
        if (!m_Playlist.empty())
            Sample_OpenPlaylistEntry(m_PlaylistIndex);
        else if (m_Flags & FLAG_STREAM)
            Sample_LoadStream(SampleText(m_StreamName));
        else
            Sample_LoadSound(MOS_FileName(m_FileName));
        // Does not loop: a reopened stream is in STATE_OPENING and a reload has FLAG_LOADING set,
        // so this call returns 2, or 7 if the reopen failed.
        return Sample_Play(m_StartTime);
    }
    if (result == port::sound::kErrInvalidThread)
    {
        SampleLog("APP_Sample::Sample_Play", u"Not allowed from callback thread.");
        Sample_Stop(1, 1);
        return 13;
    }
    if (result != port::sound::kOk)
    {
        Sample_Stop(1, 1);
        return 9;
    }
    if (!channel)
    {
        Sample_Stop(1, 1);
        return 12;
    }
    m_ChannelTicket = APP_Sound_NewTicket();
    // Set before the callback, which reads the ticket from the user data.
    channel.SetUserData(SampleTicketData(m_ChannelTicket));
    channel.SetCallback(&APP_Sample::ChannelCallback);
    channel.SetVolume(m_Volume);
    int64_t position = 0;
    // A positive start time is a moment on the application's clock in milliseconds, and a late
    // start skips what has passed. With the clock at 12.5 s and a start time of 10000, playing
    // begins at 2500 ms. Zero or -1 begins at the start.
    if (startTime > 0) position = int64_t(std::floor(OS_GetApplicationSeconds() * 1000.0)) - startTime;
    channel.SetPosition(uint32_t(position), port::sound::kTimeUnitMs);
    channel.SetChannelGroup((m_Flags & FLAG_STREAM) ? sound->Sound_GetMusicGroup()
                                                    : sound->Sound_GetEffectsGroup());
    m_Channel = channel;
    if (channel.SetPaused(false) != port::sound::kOk)
    {
        Sample_Stop(1, 1);
        return 9;
    }
    m_State = STATE_PLAYING;
    m_PendingAction = ACTION_NONE;
    SampleStarted.Event_Fire();
    return 0;
}

// Ends the playing but keeps the sound loaded. It also cancels a play that waits for a load or an
// open, and ACTION_STOP keeps Sample_OnChannelEnded from moving on to the next entry. The state
// changes only when the end is reported. Returns 10 if the layer refuses to stop.
int32_t APP_Sample::Sample_StopChannel()
{
    m_Flags &= ~uint32_t(FLAG_PLAY_WHEN_LOADED);
    m_PendingAction = ACTION_STOP;
    if (Sample_IsPlaying() && m_Channel.Stop() != port::sound::kOk) return 10;
    return 0;
}

int APP_Sample::Sample_IsPlaying() const
{
    bool playing = false;
    if (m_Channel) m_Channel.IsPlaying(&playing);
    return playing ? 1 : 0;
}

// A playlist moves on only if the end came by itself, not through a stop or a pending release, and
// while sound is enabled. Otherwise the sample becomes ready again.
void APP_Sample::Sample_OnChannelEnded()
{
    APP_Sound* sound = APP_GetServices().sound;
    if (!m_Playlist.empty() && m_State == STATE_PLAYING && sound && sound->Sound_IsEnabled() &&
        m_PendingAction != ACTION_STOP && m_PendingAction != ACTION_RELEASE)
    {
        // Wraps at the end: three entries play as 0, 1, 2, 0, and a single entry repeats.
        m_PlaylistIndex = m_PlaylistIndex + 1 < int32_t(m_Playlist.size()) ? m_PlaylistIndex + 1 : 0;
        Sample_OpenPlaylistEntry(m_PlaylistIndex);
        Sample_Play(-1); // waits for the open; the sound object's update starts it
        return;
    }
    // An unforced Sample_Stop left this action while the channel was playing; listeners now learn
    // that the release is due.
    if (m_PendingAction == ACTION_RELEASE) SampleToBeReleased.Event_Fire();
    Sample_ForgetChannel();
    m_State = STATE_READY;
    SampleStopped.Event_Fire();
}

// Returns 0 when released, 1 when the release waits for the playing channel, 5 without a sound
// system, and 11 when already released or the sound is not ready yet. force cuts off a playing
// channel but does not override the wait for an open.
int32_t APP_Sample::Sample_Stop(int keepPlaylist, int force)
{
    if (!SampleSystem()) return 5;
    if (m_State == STATE_RELEASED) return 11;
    if (m_Sound)
    {
        port::sound::OpenState state = port::sound::kOpenStateReady;
        m_Sound->GetOpenState(&state);
        if (state != port::sound::kOpenStateReady && state != port::sound::kOpenStatePlaying)
        {
            // Repeated calls during the same open announce the release only once.
            if (m_PendingAction != ACTION_RELEASE)
            {
                m_PendingAction = ACTION_RELEASE;
                SampleToBeReleased.Event_Fire();
            }
            return 11;
        }
    }
    if (Sample_IsPlaying() && !force)
    {
        m_PendingAction = ACTION_RELEASE;
        return 1;
    }
    if (m_Sound)
    {
        m_PendingAction = ACTION_RELEASE;
        Sample_ReleaseSound();
    }
    if (!keepPlaylist) m_Playlist.clear();
    Sample_ForgetChannel();
    m_StreamTicket = 0;
    // State and action are settled before the event, so listeners see a sample that is fully
    // released.
    m_State = STATE_RELEASED;
    m_PendingAction = ACTION_NONE;
    SampleReleased.Event_Fire();
    return 0;
}

// Returns -1 without a sound and 0 if the tags cannot be counted. Tags TITLE, FILE, FILE give 2.
int32_t APP_Sample::Sample_GetFileTagCount() const
{
    if (!m_Sound) return -1;
    int all = 0;
    if (m_Sound->GetNumTags(&all) != port::sound::kOk) return 0;
    int32_t count = 0;
    port::sound::Tag tag;
    for (int i = 0; i < all; ++i)
        if (m_Sound->GetTag(nullptr, i, &tag) == port::sound::kOk && tag.name == "FILE") ++count;
    return count;
}

// The index counts only the "FILE" tags, from 0. Without a sound or such a tag the name comes back
// as constructed.
MOS_FileName APP_Sample::Sample_GetFileTag(int32_t index) const
{
    MOS_FileName name;
    port::sound::Tag tag;
    if (m_Sound && index >= 0 && m_Sound->GetTag("FILE", index, &tag) == port::sound::kOk)
        name.FileName_Set(SampleTagText(tag.data));
    return name;
}

std::vector<MOS_StringT<24, 1>> APP_Sample::Sample_ReadPlaylist(const port::sound::Sound& sound)
{
    std::vector<SampleText> entries;
    int count = 0;
    if (sound.GetNumTags(&count) != port::sound::kOk) return entries;
    entries.reserve(size_t(count));
    port::sound::Tag tag;
    MOS_FileName name;
    for (int i = 0; i < count; ++i)
    {
        // Unreadable tags are skipped like foreign ones, so the list can be shorter than the tag
        // count, or empty.
        if (sound.GetTag(nullptr, i, &tag) != port::sound::kOk || tag.name != "FILE") continue;
        name.FileName_Set(SampleTagText(tag.data));
        entries.push_back(name.FileName_GetFullName());
    }
    return entries;
}
