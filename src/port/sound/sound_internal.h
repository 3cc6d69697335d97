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

namespace snd
{

// Nesting depth of callbacks on this thread; playSound and the system's release refuse there.
extern thread_local int t_callbackDepth;

struct CallbackScope
{
    CallbackScope() { ++t_callbackDepth; }
    ~CallbackScope() { --t_callbackDepth; }
};

} // namespace snd

class SND_SystemImpl;

class SND_GroupImpl final : public SND_ChannelGroup
{
public:
    SND_SystemImpl* sys = nullptr;
    std::string name;
    // Guarded by the system's lock.
    float volume = 1.0f;
    bool paused = false;
    SND_GroupImpl* parent = nullptr;
};

class SND_SoundImpl final : public SND_Sound, public std::enable_shared_from_this<SND_SoundImpl>
{
public:
    SND_SystemImpl* sys = nullptr;
    bool stream = false;
    std::string name;
    std::atomic<void*> userData{nullptr};
    std::atomic<int> openState{SND_OPENSTATE_READY};

    // Set once before the sound is handed out (whole) or before openState leaves
    // LOADING/CONNECTING (stream); read-only afterwards.
    SND_SoundType type = SND_SOUND_TYPE_UNKNOWN;
    SND_SoundFormat format = SND_SOUND_FORMAT_NONE;
    int channels = 0;
    int outChannels = 0;
    int bits = 0;
    int rate = 0;
    int64_t lengthFrames = -1;
    std::vector<SND_Tag> tags;
    std::vector<int16_t> pcm; // whole sounds: interleaved frames
    SND_Result openResult = SND_OK;

    // Streams: guarded by m.
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> cancel{false};
    std::atomic<bool> workerDone{false};
    SND_CreateInfo info{};
    std::unique_ptr<snd::ByteSource> source;
    std::unique_ptr<snd::Decoder> decoder;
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

    void runWorker(); // the stream's loading thread
    // Drops buffered frames and lets the worker restart at frame. Holds m.
    void requestSeekLocked(int64_t frame);
    // Moves up to n frames from the ring into out (appended). Holds m.
    size_t popLocked(std::vector<int16_t>& out, size_t n);
};

struct SND_ChannelSlot
{
    enum State
    {
        Free,
        Playing,
        Ended, // awaiting its end callback on the mixer's thread
    };
    uint32_t gen = 1;
    State state = Free;
    std::shared_ptr<SND_SoundImpl> sound;
    SND_GroupImpl* group = nullptr;
    float volume = 1.0f;
    bool paused = false;
    double pos = 0.0;          // frame position (whole: in the sound; stream: in sbuf)
    int64_t base = 0;          // stream: absolute frame of sbuf's first frame
    std::vector<int16_t> sbuf; // stream: frames taken from the ring
    SND_Channel::Callback callback = nullptr;
    void* userData = nullptr;
};

class SND_SystemImpl final : public SND_System
{
public:
    SND_SystemImpl();
    ~SND_SystemImpl();

    mutable std::mutex m;
    bool initialized = false;
    bool manual = false;
    uint32_t device = 0;
    int outputRate = 48000;
    std::vector<SND_ChannelSlot> slots;
    std::vector<uint64_t> pendingEnds; // channel ids whose end callback is due
    std::vector<std::unique_ptr<SND_GroupImpl>> groups;
    SND_GroupImpl* master = nullptr;
    std::unordered_map<SND_Sound*, std::shared_ptr<SND_SoundImpl>> sounds;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<SND_SoundImpl> sound;
    };
    std::vector<Worker> workers;
    std::vector<float> scratch;

    static uint64_t makeId(size_t slot, uint32_t gen) { return (uint64_t(gen) << 16) | slot; }
    // The live slot of an id (Playing or Ended), null when stale. Holds m.
    SND_ChannelSlot* slotLocked(uint64_t id);
    // Ends a playing channel: its callback is queued for the mixer's thread. Holds m.
    void endLocked(size_t index);
    SND_Result releaseSound(SND_SoundImpl* sound);
    void mixAndDeliver(float* out, size_t frames);
    void joinWorkers(bool all);
};
