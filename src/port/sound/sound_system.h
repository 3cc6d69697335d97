// Sound layer: a sound system with sounds, streams, channels, channel groups and channel
// callbacks, mixed by our own mixer and played through SDL2 audio.
//
// Objects
//   System        one per program; owns the output, the channels and the groups.
//   Sound         a whole sound (decoded into memory) or a stream (decoded while it plays,
//                     from a file or an http(s) address); created by the system, released by
//                     the caller with Sound::Release.
//   Channel       a handle (value type) to one playing instance of a sound; it stops being
//                     valid once the channel has ended and its end callback has run.
//   ChannelGroup  a named volume node; owned by the system, valid until it is released.
//
// Formats: WAV (PCM 8 and 16 bit), Ogg Vorbis, MP3; playlists (M3U, PLS) load as sounds of type
// kSoundTypePlaylist whose entries are the tags named "FILE" (and "TITLE" where given).
//
// Threads
//   Every operation below is thread-safe unless it says otherwise.
//   Channel callbacks run on the mixer's thread (SDL's audio thread, or the thread that calls
//   System::mix in manual mode). Open callbacks of non-blocking streams run on the stream's
//   own loading thread. No internal lock is held while a callback runs, so a callback may call
//   any operation except System::PlaySound and System::Release, which answer
//   kErrInvalidThread there. A callback that races with a release on another thread may
//   still run once; the object it receives stays valid for the callback's duration.
//
// Results: every operation returns an Result; outputs are written only on kOk unless
// the operation says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace port::sound
{

enum Result : int32_t
{
    kOk = 0,
    kErrChannelAlloc = 2,      // every channel is busy
    kErrFileBad = 13,          // data could not be read or is damaged; the mark of "not loaded"
    kErrFileCouldNotSeek = 14, // a stream cannot go back (network stream played before)
    kErrFileEof = 16,          // the data ended before the sound could be opened
    kErrFileNotFound = 18,     // no such file, or the server answered with an error status
    kErrFormat = 19,           // not a sound format we read
    kErrOutputInit = 28,       // the audio device could not be opened
    kErrInvalidHandle = 30,    // stale channel, or a callback's object is no longer alive
    kErrInvalidParam = 31,
    kErrInvalidPosition = 32, // position beyond the end of the sound
    kErrInvalidThread = 35,   // not allowed from a callback's thread
    kErrMemory = 38,          // decoded sound larger than the whole-sound limit
    kErrNetConnect = 42,      // connection refused, host not found, TLS check failed
    kErrNetUrl = 44,          // address with a scheme other than http or https
    kErrNotReady = 46,        // the stream is still opening
    kErrUninitialized = 67,   // the system is not initialised
};

// Modes of CreateSound / CreateStream (bits).
enum : uint32_t
{
    kModeDefault = 0,
    kModeOpenMemory = 0x800,    // nameOrData points at info->length bytes (copied)
    kModeNonBlocking = 0x10000, // streams only: open on the loading thread, report by callback
};

// Flags of System::init.
enum : uint32_t
{
    kInitNormal = 0,
    kInitManualMix = 0x100000, // no audio device: output is made only by System::mix
};

enum OpenState : int32_t
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
    kOpenStateConnecting = 3,
    kOpenStatePlaying = 6, // a stream that a channel is playing
};

enum SoundType : int32_t
{
    kSoundTypeUnknown = 0,
    kSoundTypeWav = 1,
    kSoundTypeOggVorbis = 2,
    kSoundTypeMpeg = 3,
    kSoundTypePlaylist = 11,
};

enum SoundFormat : int32_t
{
    kSoundFormatNone = 0,
    kSoundFormatPcm8 = 1,
    kSoundFormatPcm16 = 2,
    kSoundFormatCompressed = 3, // Vorbis, MPEG (decoded to 16 bit)
};

enum TimeUnit : uint32_t
{
    kTimeUnitMs = 1,
    kTimeUnitPcm = 2,      // frames
    kTimeUnitPcmBytes = 4, // frames * channels * 2
};

enum CallbackType : int32_t
{
    kCallbackEnd = 0, // the channel ended: played out, stopped, or its sound was released
};

// Length of a network stream whose end is not known.
inline constexpr uint32_t kLengthUnknown = 0xFFFFFFFFu;

class System;
class Sound;
class ChannelGroup;

// Handle of a playing channel. Cheap to copy; operations on a stale handle answer
// kErrInvalidHandle and change nothing.
class Channel
{
public:
    Channel() = default;
    explicit operator bool() const { return m_system != nullptr; }
    bool operator==(const Channel&) const = default;

    Result Stop(); // ends the channel; its end callback follows
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    Result SetVolume(float volume); // linear, 0..; clamped below at 0
    Result GetVolume(float* volume) const;
    // *playing is written even on failure (false for a stale or ended channel).
    Result IsPlaying(bool* playing) const;
    Result SetPosition(uint32_t position, TimeUnit unit);
    Result GetPosition(uint32_t* position, TimeUnit unit) const;
    Result SetChannelGroup(ChannelGroup* group); // null: the master group
    Result GetChannelGroup(ChannelGroup** group) const;
    // The end callback runs once per channel on the mixer's thread; null removes it.
    using Callback = Result (*)(Channel channel, CallbackType type, void* data1, void* data2);
    Result SetCallback(Callback callback);
    Result SetUserData(void* data);
    Result GetUserData(void** data) const;
    Result GetCurrentSound(Sound** sound) const;

private:
    friend class System;
    friend class SystemImpl;
    Channel(System* system, uint64_t id) : m_system(system), m_id(id) {}
    System* m_system = nullptr;
    uint64_t m_id = 0;
};

// Open callback of a non-blocking stream; runs on the stream's loading thread once the open
// ended (result kOk or the failure). Its return value is ignored.
using OpenCallback = Result (*)(Sound* sound, Result result);

// Extra information for CreateSound / CreateStream. size must be sizeof(CreateInfo).
struct CreateInfo
{
    uint32_t size = sizeof(CreateInfo);
    uint32_t length = 0;                 // bytes at nameOrData with kModeOpenMemory
    OpenCallback openCallback = nullptr; // non-blocking streams
    void* userData = nullptr;            // set as the sound's user data before any callback
};

struct Tag
{
    std::string name; // "FILE", "TITLE", or a Vorbis comment's field name in upper case
    std::string data; // bytes as stored (UTF-8 for Vorbis comments)
};

class Sound
{
public:
    // Stops every channel that plays it (their end callbacks follow), ends a stream's loading
    // (a pending open callback may still run once) and frees the sound; the pointer is invalid
    // afterwards. Allowed from any thread, callbacks included.
    Result Release();
    Result GetOpenState(OpenState* state) const;
    Result GetFormat(SoundType* type, SoundFormat* format, int* channels, int* bits) const;
    Result GetDefaults(float* frequency) const; // sample rate in Hz
    // kLengthUnknown for a network stream; kErrNotReady while a stream opens.
    Result GetLength(uint32_t* length, TimeUnit unit) const;
    Result GetNumTags(int* count) const;
    // The index-th tag with that name (name null: the index-th tag of all); the caller owns
    // the copy. kErrInvalidParam when there is no such tag.
    Result GetTag(const char* name, int index, Tag* tag) const;
    Result SetUserData(void* data);
    Result GetUserData(void** data) const;
    // Whole sounds only: copies 16-bit interleaved frames from frame offset into out (its size
    // a multiple of the channel count); *frames gets the number of frames copied.
    Result ReadPcm(uint32_t offset, std::span<int16_t> out, uint32_t* frames) const;
    bool IsStream() const;

protected:
    Sound() = default;
    ~Sound() = default;
};

class ChannelGroup
{
public:
    Result SetVolume(float volume); // linear, clamped below at 0
    Result GetVolume(float* volume) const;
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    Result Stop(); // stops every channel of this group and its children
    // Makes child a child of this group (moving it from its old parent). propagateClock is
    // accepted for shape and has no effect: all groups share the mixer's clock.
    Result AddGroup(ChannelGroup* child, bool propagateClock = true);
    Result GetName(std::string* name) const;

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

// Creates a system; the caller owns it and ends it with Release(). Never fails but for memory.
Result CreateSystem(System** system);
// Why the last Init that answered kErrOutputInit failed (SDL's text); empty before any. Nothing of
// a failed open is written to standard error. Thread-safe.
std::string OutputInitError();

class System
{
public:
    // Opens the output (48 kHz stereo float through SDL2 audio, any driver SDL picks; headless
    // with SDL_AUDIODRIVER=dummy) with up to maxChannels channels (1..4096). Main thread.
    // kErrOutputInit when SDL cannot open a device; the system then stays uninitialised.
    Result Init(int maxChannels, uint32_t flags, void* extraDriverData = nullptr);
    // Stops the output (waiting for a running mix and its end callbacks), ends every stream's
    // loading thread (waiting for running open callbacks to return), frees every sound, group
    // and channel, and deletes the system; end callbacks of the channels it drops do not run.
    // Non-zero means nothing was done and the call may be repeated (kErrInvalidThread
    // from a callback). Callbacks must therefore not wait for the thread that calls Release.
    Result Release();
    // Frees the loading threads of released streams. Main thread; callbacks never come from here.
    Result Update();

    // Whole sound: decodes all of it now, on the calling thread. nameOrData is a file path, or
    // with kModeOpenMemory info->length bytes of data (copied; a null pointer with length 0
    // is an empty file). The caller owns *sound until it calls Sound::Release.
    // Failures: kErrFormat, kErrFileEof (data ends inside the header),
    // kErrFileNotFound, kErrFileBad, kErrMemory; *sound is then null.
    Result CreateSound(const char* nameOrData, uint32_t mode, const CreateInfo* info, Sound** sound);
    // Stream from a file path or an http(s) address (certificates and host names are checked).
    // With kModeNonBlocking it returns kOk and a sound in state LOADING or CONNECTING at
    // once; the open ends on the stream's loading thread, which then calls info->openCallback.
    // Without it the call blocks until the open ends and returns its result. Open failures:
    // kErrNetConnect, kErrFileEof, kErrFormat, kErrFileNotFound,
    // kErrNetUrl. A failed non-blocking stream stays in state ERROR until released.
    Result CreateStream(const char* name, uint32_t mode, const CreateInfo* info, Sound** sound);

    // Starts a channel for the sound in the group (null: master), paused or not. A whole sound
    // may play on many channels at once; a stream plays on one (a new play ends the old
    // channel and starts again from the beginning). kErrNotReady while a stream opens,
    // kErrFileCouldNotSeek for a network stream that already played, kErrFormat for
    // a playlist, kErrChannelAlloc when every channel is busy, kErrInvalidThread
    // from a callback.
    Result PlaySound(Sound* sound, ChannelGroup* group, bool paused, Channel* channel);

    Result GetMasterChannelGroup(ChannelGroup** group);
    // The group starts as a child of the master group; owned by the system.
    Result CreateChannelGroup(const char* name, ChannelGroup** group);
    Result GetChannelsPlaying(int* channels) const;
    // Sounds created and not yet released (whole sounds, streams and playlists).
    Result GetSoundCount(int* count) const;

    // Faults for tests of the callers. Release answers kErrInvalidThread for the next calls
    // (from any thread) and does nothing; the next PlaySound answers result (not kOk) and
    // starts nothing. Any thread.
    void SetReleaseBusyFault(int calls);
    void SetPlaySoundFault(Result result);

    // Output rate in Hz (48000).
    int GetOutputRate() const;
    // Manual mode (kInitManualMix) only: mixes out.Size() / 2 stereo frames of float
    // samples into out and delivers the end callbacks on this thread. One mixing thread at a time.
    Result Mix(std::span<float> out);

protected:
    System() = default;
    ~System() = default;
};

} // namespace port::sound
