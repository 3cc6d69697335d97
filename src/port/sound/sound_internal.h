// Internal state of the sound layer: the objects behind the public classes.
#pragma once

#include "port/sound/sound_decoder.h"
#include "port/sound/sound_system.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace port::sound
{

// Nesting depth of callbacks on this thread; PlaySound and the system's Release refuse there.
extern thread_local int t_callbackDepth;

struct CallbackScope
{
    CallbackScope() { ++t_callbackDepth; }
    ~CallbackScope() { --t_callbackDepth; }
};

class SystemImpl;

class GroupImpl final : public ChannelGroup
{
public:
    SystemImpl* sys = nullptr;
    std::string name;
    // Guarded by the system's lock.
    float volume = 1.0f;
    bool paused = false;
    GroupImpl* parent = nullptr;
};

class SoundImpl final : public Sound, public std::enable_shared_from_this<SoundImpl>
{
public:
    SystemImpl* sys = nullptr;
    bool stream = false;
    std::string name;
    std::atomic<void*> userData{nullptr};
    std::atomic<int> openState{kOpenStateReady};

    // Set once before the sound is handed out (whole) or before openState leaves
    // LOADING/CONNECTING (stream); read-only afterwards.
    SoundType type = kSoundTypeUnknown;
    SoundFormat format = kSoundFormatNone;
    int channels = 0;
    int outChannels = 0;
    int bits = 0;
    int rate = 0;
    int64_t lengthFrames = -1;
    std::vector<Tag> tags;
    std::vector<int16_t> pcm; // whole sounds: interleaved frames
    Result openResult = kOk;

    // Streams: guarded by m.
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> cancel{false};
    std::atomic<bool> workerDone{false};
    CreateInfo info{};
    std::unique_ptr<ByteSource> source;
    std::unique_ptr<Decoder> decoder;
    std::vector<int16_t> ring; // ringFrames * outChannels
    size_t ringFrames = 0;
    size_t ringHead = 0;  // first frame
    size_t ringCount = 0; // frames held
    bool eof = false;
    bool seekable = false;
    bool consumed = false; // the mixer took frames since the last seek
    int64_t seekTarget = -1;
    uint64_t seekGen = 0;

    // Guarded by the system's lock: the channel id playing this stream, 0 when none.
    uint64_t streamChannel = 0;

    void RunWorker(); // the stream's loading thread
    // Drops buffered frames and lets the worker restart at frame. Holds m.
    void RequestSeekLocked(int64_t frame);
    // Moves up to n frames from the ring into out (appended). Holds m.
    size_t PopLocked(std::vector<int16_t>& out, size_t n);
};

struct ChannelSlot
{
    enum State
    {
        Free,
        Playing,
        Ended, // awaiting its end callback on the mixer's thread
    };
    uint32_t gen = 1;
    State state = Free;
    std::shared_ptr<SoundImpl> sound;
    GroupImpl* group = nullptr;
    float volume = 1.0f;
    bool paused = false;
    double pos = 0.0;          // frame position (whole: in the sound; stream: in sbuf)
    int64_t base = 0;          // stream: absolute frame of sbuf's first frame
    std::vector<int16_t> sbuf; // stream: frames taken from the ring
    Channel::Callback callback = nullptr;
    void* userData = nullptr;
};

class SystemImpl final : public System
{
public:
    SystemImpl();
    ~SystemImpl();

    mutable std::mutex m;
    bool initialized = false;
    bool manual = false;
    uint32_t device = 0;
    int outputRate = 48000;
    std::vector<ChannelSlot> slots;
    std::vector<uint64_t> pendingEnds; // channel ids whose end callback is due
    std::vector<std::unique_ptr<GroupImpl>> groups;
    GroupImpl* master = nullptr;
    std::unordered_map<Sound*, std::shared_ptr<SoundImpl>> sounds;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<SoundImpl> sound;
    };
    std::vector<Worker> workers;
    std::vector<float> scratch;
    std::atomic<int> releaseBusyCalls{0};
    std::atomic<int> playSoundFault{kOk};

    static uint64_t MakeId(size_t slot, uint32_t gen) { return (uint64_t(gen) << 16) | slot; }
    // The live slot of an id (Playing or Ended), null when stale. Holds m.
    ChannelSlot* SlotLocked(uint64_t id);
    // Ends a playing channel: its callback is queued for the mixer's thread. Holds m.
    void EndLocked(size_t index);
    Result ReleaseSound(SoundImpl* sound);
    void MixAndDeliver(float* out, size_t frames);
    void JoinWorkers(bool all);
};

} // namespace port::sound
