// Sound layer: a sound system with sounds, streams, channels, channel groups and channel
// callbacks, mixed by our own mixer and played through SDL2 audio.
//
// Objects
//   SND_System        one per program; owns the output, the channels and the groups.
//   SND_Sound         a whole sound (decoded into memory) or a stream (decoded while it plays,
//                     from a file or an http(s) address); created by the system, released by
//                     the caller with SND_Sound::release.
//   SND_Channel       a handle (value type) to one playing instance of a sound; it stops being
//                     valid once the channel has ended and its end callback has run.
//   SND_ChannelGroup  a named volume node; owned by the system, valid until it is released.
//
// Formats: WAV (PCM 8 and 16 bit), Ogg Vorbis, MP3; playlists (M3U, PLS) load as sounds of type
// SND_SOUND_TYPE_PLAYLIST whose entries are the tags named "FILE" (and "TITLE" where given).
//
// Threads
//   Every operation below is thread-safe unless it says otherwise.
//   Channel callbacks run on the mixer's thread (SDL's audio thread, or the thread that calls
//   SND_System::mix in manual mode). Open callbacks of non-blocking streams run on the stream's
//   own loading thread. No internal lock is held while a callback runs, so a callback may call
//   any operation except SND_System::playSound and SND_System::release, which answer
//   SND_ERR_INVALID_THREAD there. A callback that races with a release on another thread may
//   still run once; the object it receives stays valid for the callback's duration.
//
// Results: every operation returns an SND_Result; outputs are written only on SND_OK unless
// the operation says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum SND_Result : int32_t
{
    SND_OK = 0,
    SND_ERR_CHANNEL_ALLOC = 2,      // every channel is busy
    SND_ERR_FILE_BAD = 13,          // data could not be read or is damaged; the mark of "not loaded"
    SND_ERR_FILE_COULDNOTSEEK = 14, // a stream cannot go back (network stream played before)
    SND_ERR_FILE_EOF = 16,          // the data ended before the sound could be opened
    SND_ERR_FILE_NOTFOUND = 18,     // no such file, or the server answered with an error status
    SND_ERR_FORMAT = 19,            // not a sound format we read
    SND_ERR_OUTPUT_INIT = 28,       // the audio device could not be opened
    SND_ERR_INVALID_HANDLE = 30,    // stale channel, or a callback's object is no longer alive
    SND_ERR_INVALID_PARAM = 31,
    SND_ERR_INVALID_POSITION = 32, // position beyond the end of the sound
    SND_ERR_INVALID_THREAD = 35,   // not allowed from a callback's thread
    SND_ERR_MEMORY = 38,           // decoded sound larger than the whole-sound limit
    SND_ERR_NET_CONNECT = 42,      // connection refused, host not found, TLS check failed
    SND_ERR_NET_URL = 44,          // address with a scheme other than http or https
    SND_ERR_NOTREADY = 46,         // the stream is still opening
    SND_ERR_UNINITIALIZED = 67,    // the system is not initialised
};

// Modes of createSound / createStream (bits).
enum : uint32_t
{
    SND_MODE_DEFAULT = 0,
    SND_MODE_OPENMEMORY = 0x800,    // nameOrData points at info->length bytes (copied)
    SND_MODE_NONBLOCKING = 0x10000, // streams only: open on the loading thread, report by callback
};

// Flags of SND_System::init.
enum : uint32_t
{
    SND_INIT_NORMAL = 0,
    SND_INIT_MANUAL_MIX = 0x100000, // no audio device: output is made only by SND_System::mix
};

enum SND_OpenState : int32_t
{
    SND_OPENSTATE_READY = 0,
    SND_OPENSTATE_LOADING = 1,
    SND_OPENSTATE_ERROR = 2,
    SND_OPENSTATE_CONNECTING = 3,
    SND_OPENSTATE_PLAYING = 6, // a stream that a channel is playing
};

enum SND_SoundType : int32_t
{
    SND_SOUND_TYPE_UNKNOWN = 0,
    SND_SOUND_TYPE_WAV = 1,
    SND_SOUND_TYPE_OGGVORBIS = 2,
    SND_SOUND_TYPE_MPEG = 3,
    SND_SOUND_TYPE_PLAYLIST = 11,
};

enum SND_SoundFormat : int32_t
{
    SND_SOUND_FORMAT_NONE = 0,
    SND_SOUND_FORMAT_PCM8 = 1,
    SND_SOUND_FORMAT_PCM16 = 2,
    SND_SOUND_FORMAT_COMPRESSED = 3, // Vorbis, MPEG (decoded to 16 bit)
};

enum SND_TimeUnit : uint32_t
{
    SND_TIMEUNIT_MS = 1,
    SND_TIMEUNIT_PCM = 2,      // frames
    SND_TIMEUNIT_PCMBYTES = 4, // frames * channels * 2
};

enum SND_CallbackType : int32_t
{
    SND_CALLBACK_END = 0, // the channel ended: played out, stopped, or its sound was released
};

// Length of a network stream whose end is not known.
inline constexpr uint32_t SND_LENGTH_UNKNOWN = 0xFFFFFFFFu;

class SND_System;
class SND_Sound;
class SND_ChannelGroup;

// Handle of a playing channel. Cheap to copy; operations on a stale handle answer
// SND_ERR_INVALID_HANDLE and change nothing.
class SND_Channel
{
public:
    SND_Channel() = default;
    explicit operator bool() const { return m_system != nullptr; }
    bool operator==(const SND_Channel&) const = default;

    SND_Result stop(); // ends the channel; its end callback follows
    SND_Result setPaused(bool paused);
    SND_Result getPaused(bool* paused) const;
    SND_Result setVolume(float volume); // linear, 0..; clamped below at 0
    SND_Result getVolume(float* volume) const;
    // *playing is written even on failure (false for a stale or ended channel).
    SND_Result isPlaying(bool* playing) const;
    SND_Result setPosition(uint32_t position, SND_TimeUnit unit);
    SND_Result getPosition(uint32_t* position, SND_TimeUnit unit) const;
    SND_Result setChannelGroup(SND_ChannelGroup* group); // null: the master group
    SND_Result getChannelGroup(SND_ChannelGroup** group) const;
    // The end callback runs once per channel on the mixer's thread; null removes it.
    using Callback = SND_Result (*)(SND_Channel channel, SND_CallbackType type, void* data1, void* data2);
    SND_Result setCallback(Callback callback);
    SND_Result setUserData(void* data);
    SND_Result getUserData(void** data) const;
    SND_Result getCurrentSound(SND_Sound** sound) const;

private:
    friend class SND_System;
    friend class SND_SystemImpl;
    SND_Channel(SND_System* system, uint64_t id) : m_system(system), m_id(id) {}
    SND_System* m_system = nullptr;
    uint64_t m_id = 0;
};

// Open callback of a non-blocking stream; runs on the stream's loading thread once the open
// ended (result SND_OK or the failure). Its return value is ignored.
using SND_OpenCallback = SND_Result (*)(SND_Sound* sound, SND_Result result);

// Extra information for createSound / createStream. size must be sizeof(SND_CreateInfo).
struct SND_CreateInfo
{
    uint32_t size = sizeof(SND_CreateInfo);
    uint32_t length = 0;                     // bytes at nameOrData with SND_MODE_OPENMEMORY
    SND_OpenCallback openCallback = nullptr; // non-blocking streams
    void* userData = nullptr;                // set as the sound's user data before any callback
};

struct SND_Tag
{
    std::string name; // "FILE", "TITLE", or a Vorbis comment's field name in upper case
    std::string data; // bytes as stored (UTF-8 for Vorbis comments)
};

class SND_Sound
{
public:
    // Stops every channel that plays it (their end callbacks follow), ends a stream's loading
    // (a pending open callback may still run once) and frees the sound; the pointer is invalid
    // afterwards. Allowed from any thread, callbacks included.
    SND_Result release();
    SND_Result getOpenState(SND_OpenState* state) const;
    SND_Result getFormat(SND_SoundType* type, SND_SoundFormat* format, int* channels, int* bits) const;
    SND_Result getDefaults(float* frequency) const; // sample rate in Hz
    // SND_LENGTH_UNKNOWN for a network stream; SND_ERR_NOTREADY while a stream opens.
    SND_Result getLength(uint32_t* length, SND_TimeUnit unit) const;
    SND_Result getNumTags(int* count) const;
    // The index-th tag with that name (name null: the index-th tag of all); the caller owns
    // the copy. SND_ERR_INVALID_PARAM when there is no such tag.
    SND_Result getTag(const char* name, int index, SND_Tag* tag) const;
    SND_Result setUserData(void* data);
    SND_Result getUserData(void** data) const;
    // Whole sounds only: copies 16-bit interleaved frames from frame offset into out (its size
    // a multiple of the channel count); *frames gets the number of frames copied.
    SND_Result readPcm(uint32_t offset, std::span<int16_t> out, uint32_t* frames) const;
    bool isStream() const;

protected:
    SND_Sound() = default;
    ~SND_Sound() = default;
};

class SND_ChannelGroup
{
public:
    SND_Result setVolume(float volume); // linear, clamped below at 0
    SND_Result getVolume(float* volume) const;
    SND_Result setPaused(bool paused);
    SND_Result getPaused(bool* paused) const;
    SND_Result stop(); // stops every channel of this group and its children
    // Makes child a child of this group (moving it from its old parent). propagateClock is
    // accepted for shape and has no effect: all groups share the mixer's clock.
    SND_Result addGroup(SND_ChannelGroup* child, bool propagateClock = true);
    SND_Result getName(std::string* name) const;

protected:
    SND_ChannelGroup() = default;
    ~SND_ChannelGroup() = default;
};

// Creates a system; the caller owns it and ends it with release(). Never fails but for memory.
SND_Result SND_System_Create(SND_System** system);

class SND_System
{
public:
    // Opens the output (48 kHz stereo float through SDL2 audio, any driver SDL picks; headless
    // with SDL_AUDIODRIVER=dummy) with up to maxChannels channels (1..4096). Main thread.
    // SND_ERR_OUTPUT_INIT when SDL cannot open a device; the system then stays uninitialised.
    SND_Result init(int maxChannels, uint32_t flags, void* extraDriverData = nullptr);
    // Stops the output (waiting for a running mix and its end callbacks), ends every stream's
    // loading thread (waiting for running open callbacks to return), frees every sound, group
    // and channel, and deletes the system; end callbacks of the channels it drops do not run.
    // Non-zero means nothing was done and the call may be repeated (SND_ERR_INVALID_THREAD
    // from a callback). Callbacks must therefore not wait for the thread that calls release.
    SND_Result release();
    // Frees the loading threads of released streams. Main thread; callbacks never come from here.
    SND_Result update();

    // Whole sound: decodes all of it now, on the calling thread. nameOrData is a file path, or
    // with SND_MODE_OPENMEMORY info->length bytes of data (copied; a null pointer with length 0
    // is an empty file). The caller owns *sound until it calls SND_Sound::release.
    // Failures: SND_ERR_FORMAT, SND_ERR_FILE_EOF (data ends inside the header),
    // SND_ERR_FILE_NOTFOUND, SND_ERR_FILE_BAD, SND_ERR_MEMORY; *sound is then null.
    SND_Result createSound(const char* nameOrData, uint32_t mode, const SND_CreateInfo* info,
                           SND_Sound** sound);
    // Stream from a file path or an http(s) address (certificates and host names are checked).
    // With SND_MODE_NONBLOCKING it returns SND_OK and a sound in state LOADING or CONNECTING at
    // once; the open ends on the stream's loading thread, which then calls info->openCallback.
    // Without it the call blocks until the open ends and returns its result. Open failures:
    // SND_ERR_NET_CONNECT, SND_ERR_FILE_EOF, SND_ERR_FORMAT, SND_ERR_FILE_NOTFOUND,
    // SND_ERR_NET_URL. A failed non-blocking stream stays in state ERROR until released.
    SND_Result createStream(const char* name, uint32_t mode, const SND_CreateInfo* info, SND_Sound** sound);

    // Starts a channel for the sound in the group (null: master), paused or not. A whole sound
    // may play on many channels at once; a stream plays on one (a new play ends the old
    // channel and starts again from the beginning). SND_ERR_NOTREADY while a stream opens,
    // SND_ERR_FILE_COULDNOTSEEK for a network stream that already played, SND_ERR_FORMAT for
    // a playlist, SND_ERR_CHANNEL_ALLOC when every channel is busy, SND_ERR_INVALID_THREAD
    // from a callback.
    SND_Result playSound(SND_Sound* sound, SND_ChannelGroup* group, bool paused, SND_Channel* channel);

    SND_Result getMasterChannelGroup(SND_ChannelGroup** group);
    // The group starts as a child of the master group; owned by the system.
    SND_Result createChannelGroup(const char* name, SND_ChannelGroup** group);
    SND_Result getChannelsPlaying(int* channels) const;

    // Output rate in Hz (48000).
    int getOutputRate() const;
    // Manual mode (SND_INIT_MANUAL_MIX) only: mixes out.size() / 2 stereo frames of float
    // samples into out and delivers the end callbacks on this thread. One mixing thread at a time.
    SND_Result mix(std::span<float> out);

protected:
    SND_System() = default;
    ~SND_System() = default;
};
