// The system: output through SDL2 audio, channels, channel groups and the mixer.
#include "port/sound/sound_internal.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace port::sound
{

namespace
{

// Mixes the playing channels into stereo float output, called by SDL's audio thread or, in manual
// mode, by Mix(). A channel handle is an id that is looked up on each call, and a slot goes from
// Free to Playing to Ended and back to Free. EndLocked only marks a slot and queues its id;
// MixAndDeliver then runs the end callback without a lock and frees the slot. The system's mutex
// guards slots, groups and the sound map, and where a stream's own mutex is needed too, it is
// taken second.
SystemImpl* SysOf(System* s)
{
    return static_cast<SystemImpl*>(s);
}
GroupImpl* Grp(ChannelGroup* g)
{
    return static_cast<GroupImpl*>(g);
}
const GroupImpl* Grp(const ChannelGroup* g)
{
    return static_cast<const GroupImpl*>(g);
}

// Separate from a system's mutex, because the text is shared by all systems and read without one.
std::mutex g_OutputErrorLock;
std::string g_OutputError;

void SetOutputError(std::string text)
{
    std::lock_guard lk(g_OutputErrorLock);
    g_OutputError = std::move(text);
}

// The ALSA library writes every failed open of a device ("ALSA lib ... Unknown PCM default") to
// standard error itself; SDL loads it and tries it where no sound server answers. Its messages go
// nowhere: a failed open reaches the caller as kErrOutputInit with SDL's text.
void AlsaQuiet(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa()
{
    // A static initialiser runs once per process, even when several threads arrive together.
    static const bool once = []
    {
        // Kept loaded: SDL's own load of the library then finds this one, handler set.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set) set(&AlsaQuiet);
        return set != nullptr;
    }();
    (void)once;
}

void SdlCallback(void* user, Uint8* stream, int len)
{
    // len is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    static_cast<SystemImpl*>(user)->MixAndDeliver(reinterpret_cast<float*>(stream),
                                                  static_cast<size_t>(len) / (2 * sizeof(float)));
}

// Mixes src (C interleaved channels, srcFrames frames) from position pos with step into the
// stereo out. Stops where frame idx+1 is missing, unless final (then the last frame stands
// alone). Returns the output frames made.
template <int C>
size_t MixSpan(const int16_t* src, size_t srcFrames, bool final, double& pos, double step, float gain,
               float* out, size_t outFrames)
{
    // Scales 16-bit samples to the range -1 to 1: -32768 becomes -1.0 at a gain of 1.
    const float k = gain * (1.0f / 32768.0f);
    size_t i = 0;
    // Needs a whole position as well as a step of 1: a channel at 2.5 still has to be
    // interpolated.
    if (step == 1.0 && pos == std::floor(pos))
    {
        // Same rate: no interpolation.
        size_t idx = static_cast<size_t>(pos);
        // A position at or past the end gives 0 frames; without the test the unsigned subtraction
        // would wrap round.
        size_t n = idx < srcFrames ? std::min(outFrames, srcFrames - idx) : 0;
        const int16_t* p = src + idx * C;
        for (; i < n; ++i, p += C)
        {
            float l = p[0] * k;
            float r = C == 2 ? p[1] * k : l;
            // Added, not assigned, because each channel is mixed on top of those before it.
            out[2 * i] += l;
            out[2 * i + 1] += r;
        }
        pos += static_cast<double>(n);
        return n;
    }
    for (; i < outFrames; ++i)
    {
        size_t idx = static_cast<size_t>(pos);
        size_t next = idx + 1;
        if (next >= srcFrames)
        {
            // With 4 frames and idx 3, frame 4 is missing. A stream that still expects data stops
            // here and resumes later at the same position.
            if (!final || idx >= srcFrames) break;
            next = idx;
        }
        float f = static_cast<float>(pos - static_cast<double>(idx));
        const int16_t* a = src + idx * C;
        const int16_t* b = src + next * C;
        // Linear interpolation: at position 2.25, values of 100 in frame 2 and 200 in frame 3 give
        // 125.
        float l = (a[0] + (b[0] - a[0]) * f) * k;
        float r = C == 2 ? (a[1] + (b[1] - a[1]) * f) * k : l;
        out[2 * i] += l;
        out[2 * i + 1] += r;
        pos += step;
    }
    return i;
}

// Settles the channel count once per call, so the sample loops are compiled for a fixed one.
size_t MixAny(int channels, const int16_t* src, size_t srcFrames, bool final, double& pos, double step,
              float gain, float* out, size_t outFrames)
{
    if (channels == 2) return MixSpan<2>(src, srcFrames, final, pos, step, gain, out, outFrames);
    return MixSpan<1>(src, srcFrames, final, pos, step, gain, out, outFrames);
}

} // namespace

// ---- system ----

SystemImpl::SystemImpl() = default;
SystemImpl::~SystemImpl() = default;

// The new system still needs Init. System::Release deletes it.
Result CreateSystem(System** system)
{
    if (!system) return kErrInvalidParam;
    *system = new SystemImpl();
    return kOk;
}

Result System::Init(int maxChannels, uint32_t flags, void* extraDriverData)
{
    (void)extraDriverData;
    auto* s = SysOf(this);
    if (maxChannels < 1 || maxChannels > 4096) return kErrInvalidParam;
    {
        std::lock_guard lk(s->m);
        if (s->initialized) return kErrInvalidParam;
        // Sized once here, so slots do not move while channels are in use.
        s->slots.assign(static_cast<size_t>(maxChannels), ChannelSlot{});
        auto master = std::make_unique<GroupImpl>();
        master->sys = s;
        master->name = "Master";
        // A plain pointer into groups, which owns the master like the other groups.
        s->master = master.get();
        s->groups.push_back(std::move(master));
        s->manual = (flags & kInitManualMix) != 0;
        s->initialized = true;
    }
    // No device is opened in manual mode; sound is made only when Mix() is called.
    if (s->manual) return kOk;

    // Must come before SDL starts its audio, which may already try ALSA devices.
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        // SDL's text is copied at once, before another SDL call can replace it.
        SetOutputError(SDL_GetError());
        std::lock_guard lk(s->m);
        // Undoes the set-up above, so that Init can be tried again after a failure.
        s->initialized = false;
        s->groups.clear();
        s->master = nullptr;
        return kErrOutputInit;
    }
    SDL_AudioSpec want{};
    want.freq = s->outputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // Frames per callback: 1024 at 48 kHz are about 21 ms.
    want.samples = 1024;
    want.callback = &SdlCallback;
    want.userdata = s;
    SDL_AudioSpec have{};
    // The 0 for allowed changes makes SDL convert to the device's own format, so the callback can
    // rely on stereo floats whatever the hardware uses.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0)
    {
        SetOutputError(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard lk(s->m);
        s->initialized = false;
        s->groups.clear();
        s->master = nullptr;
        return kErrOutputInit;
    }
    s->device = dev;
    // SDL opens devices paused; mixing starts with this call, after the system is fully set up.
    SDL_PauseAudioDevice(dev, 0);
    return kOk;
}

std::string OutputInitError()
{
    std::lock_guard lk(g_OutputErrorLock);
    return g_OutputError;
}

Result System::Release()
{
    auto* s = SysOf(this);
    // Release waits for the audio thread and the workers. Called from a callback on one of them,
    // it would wait for itself.
    if (t_callbackDepth > 0) return kErrInvalidThread;
    // Each call uses up one unit of the count set by SetReleaseBusyFault: with 2, two releases
    // fail and the third goes through. A failed exchange reloads busy and the loop tries again.
    for (int busy = s->releaseBusyCalls.load(); busy > 0;)
        if (s->releaseBusyCalls.compare_exchange_weak(busy, busy - 1)) return kErrInvalidThread;
    if (s->device)
    {
        SDL_CloseAudioDevice(s->device); // waits for a running mix
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s->device = 0;
    }
    // Collects references so that the sounds can be cancelled and let go without holding the
    // system's mutex.
    std::vector<std::shared_ptr<SoundImpl>> sounds;
    {
        std::lock_guard lk(s->m);
        s->initialized = false;
        for (auto& [p, sound] : s->sounds) sounds.push_back(sound);
        s->sounds.clear();
        for (ChannelSlot& slot : s->slots) slot = ChannelSlot{};
        // Ends still waiting are discarded, so no end callback is made for them.
        s->pendingEnds.clear();
    }
    for (auto& sound : sounds)
    {
        std::lock_guard lk(sound->m);
        // Set under the sound's mutex; otherwise the worker could test the flag, miss the
        // notification and then sleep on.
        sound->cancel = true;
        sound->cv.notify_all();
    }
    sounds.clear();
    // The threads must be finished before the system is deleted, since an open callback may still
    // be using it.
    s->JoinWorkers(true);
    delete s;
    return kOk;
}

// Joins all workers, or only those that have finished. The second form does not hold up the caller
// for a stream still running.
void SystemImpl::JoinWorkers(bool all)
{
    std::vector<Worker> done;
    {
        std::lock_guard lk(m);
        for (size_t i = 0; i < workers.size();)
        {
            if (all || workers[i].sound->workerDone.load())
            {
                done.push_back(std::move(workers[i]));
                // The last entry fills the gap and i stays put, so the entry moved in is tested
                // next.
                workers[i] = std::move(workers.back());
                workers.pop_back();
            }
            else
                ++i;
        }
    }
    // Joined without the mutex, because a worker's open callback may need it to finish.
    for (Worker& w : done)
        if (w.thread.joinable()) w.thread.join();
}

Result System::Update()
{
    // Only collects finished stream threads; mixing and end callbacks do not depend on it.
    SysOf(this)->JoinWorkers(false);
    return kOk;
}

Result System::GetMasterChannelGroup(ChannelGroup** group)
{
    auto* s = SysOf(this);
    if (!group) return kErrInvalidParam;
    std::lock_guard lk(s->m);
    if (!s->initialized) return kErrUninitialized;
    *group = s->master;
    return kOk;
}

Result System::CreateChannelGroup(const char* name, ChannelGroup** group)
{
    auto* s = SysOf(this);
    if (!group) return kErrInvalidParam;
    std::lock_guard lk(s->m);
    if (!s->initialized) return kErrUninitialized;
    auto g = std::make_unique<GroupImpl>();
    g->sys = s;
    g->name = name ? name : "";
    // A new group starts directly below the master. It belongs to the system, so the caller does
    // not free it.
    g->parent = s->master;
    *group = g.get();
    s->groups.push_back(std::move(g));
    return kOk;
}

Result System::GetChannelsPlaying(int* channels) const
{
    auto* s = static_cast<const SystemImpl*>(this);
    if (!channels) return kErrInvalidParam;
    std::lock_guard lk(s->m);
    *channels = static_cast<int>(std::count_if(
        s->slots.begin(), s->slots.end(), [](const auto& c) { return c.state == ChannelSlot::Playing; }));
    return kOk;
}

// Counts sounds not yet released, including streams that are still opening or have failed in
// non-blocking mode.
Result System::GetSoundCount(int* count) const
{
    auto* s = static_cast<const SystemImpl*>(this);
    if (!count) return kErrInvalidParam;
    std::lock_guard lk(s->m);
    *count = static_cast<int>(s->sounds.size());
    return kOk;
}

void System::SetReleaseBusyFault(int calls)
{
    SysOf(this)->releaseBusyCalls.store(calls > 0 ? calls : 0);
}

void System::SetPlaySoundFault(Result result)
{
    SysOf(this)->playSoundFault.store(result);
}

int System::GetOutputRate() const
{
    return static_cast<const SystemImpl*>(this)->outputRate;
}

// Checks the sound, rewinds a used stream, then fills a free slot and returns its id. The system's
// mutex is held from the lookup to the end, so the mixer does not see a half-filled slot.
Result System::PlaySound(Sound* sound, ChannelGroup* group, bool paused, Channel* channel)
{
    auto* s = SysOf(this);
    // Cleared first, so a failed call leaves the caller with an empty handle.
    if (channel) *channel = Channel();
    if (t_callbackDepth > 0) return kErrInvalidThread;
    if (!sound) return kErrInvalidParam;
    // Taking the fault also clears it, so it hits a single call.
    if (const int fault = s->playSoundFault.exchange(kOk); fault != kOk) return static_cast<Result>(fault);
    std::lock_guard lk(s->m);
    if (!s->initialized) return kErrUninitialized;
    // Looked up by address without touching the object, so a pointer already released gives an
    // error.
    auto it = s->sounds.find(sound);
    if (it == s->sounds.end()) return kErrInvalidHandle;
    // The slot gets its own reference, which keeps the samples alive until the slot is freed.
    std::shared_ptr<SoundImpl> snd = it->second;
    int st = snd->openState.load();
    if (st == kOpenStateLoading || st == kOpenStateConnecting) return kErrNotReady;
    if (st == kOpenStateError) return snd->openResult;
    if (snd->type == kSoundTypePlaylist || snd->outChannels == 0) return kErrFormat;
    if (group && Grp(group)->sys != s) return kErrInvalidParam;

    auto freeSlot = std::find_if(s->slots.begin(), s->slots.end(),
                                 [](const ChannelSlot& c) { return c.state == ChannelSlot::Free; });
    if (snd->stream)
    {
        std::lock_guard sl(snd->m);
        // Frames have been taken or a channel still plays it, so the stream must go back to the
        // start. A source that cannot seek can therefore be played only once.
        if (snd->consumed || snd->streamChannel)
        {
            if (!snd->seekable) return kErrFileCouldNotSeek;
            snd->RequestSeekLocked(0);
        }
    }
    if (snd->stream && snd->streamChannel)
    {
        // A stream plays on one channel: the old one ends.
        size_t old = snd->streamChannel & 0xFFFF;
        // The old slot becomes Ended, not Free, so its end callback still runs and the new play
        // goes to another slot.
        if (s->SlotLocked(snd->streamChannel)) s->EndLocked(old);
        snd->streamChannel = 0;
    }
    if (freeSlot == s->slots.end()) return kErrChannelAlloc;
    ChannelSlot& c = *freeSlot;
    size_t index = static_cast<size_t>(freeSlot - s->slots.begin());
    c.state = ChannelSlot::Playing;
    c.sound = snd;
    c.group = group ? Grp(group) : s->master;
    c.volume = 1.0f;
    c.paused = paused;
    c.pos = 0.0;
    // For a stream, the source frame at the front of sbuf; together with pos it gives the
    // channel's position.
    c.base = 0;
    c.sbuf.clear();
    c.callback = nullptr;
    c.userData = nullptr;
    uint64_t id = SystemImpl::MakeId(index, c.gen);
    if (snd->stream) snd->streamChannel = id;
    if (channel) *channel = Channel(this, id);
    return kOk;
}

// The low 16 bits of an id are the slot and the bits above are its generation: 0x50003 is slot 3,
// generation 5. Once that slot is freed its generation is 6 and the old id finds nothing. An Ended
// slot is still found, so the end callback can use its channel.
ChannelSlot* SystemImpl::SlotLocked(uint64_t id)
{
    size_t index = id & 0xFFFF;
    if (index >= slots.size()) return nullptr;
    ChannelSlot& c = slots[index];
    if (c.gen != static_cast<uint32_t>(id >> 16) || c.state == ChannelSlot::Free) return nullptr;
    return &c;
}

void SystemImpl::EndLocked(size_t index)
{
    ChannelSlot& c = slots[index];
    // A second stop is ignored, so each play queues a single end.
    if (c.state != ChannelSlot::Playing) return;
    c.state = ChannelSlot::Ended;
    uint64_t id = MakeId(index, c.gen);
    // Cleared only if the stream still belongs to this channel and has not moved to a newer one.
    if (c.sound && c.sound->streamChannel == id) c.sound->streamChannel = 0;
    c.sbuf.clear();
    // The callback comes from the next MixAndDeliver, even when a caller stopped the channel.
    pendingEnds.push_back(id);
}

Result SystemImpl::ReleaseSound(SoundImpl* sound)
{
    // Declared outside the block, so that a last reference is dropped after the system's mutex is
    // free.
    std::shared_ptr<SoundImpl> keep;
    {
        std::lock_guard lk(m);
        auto it = sounds.find(sound);
        if (it == sounds.end()) return kErrInvalidHandle;
        keep = std::move(it->second);
        sounds.erase(it);
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].state == ChannelSlot::Playing && slots[i].sound.get() == sound) EndLocked(i);
    }
    if (keep->stream)
    {
        std::lock_guard sl(keep->m);
        // The worker is only told to stop. Update or System::Release joins its thread later, so
        // this call does not wait for it.
        keep->cancel = true;
        keep->cv.notify_all();
    }
    return kOk;
}

// ---- mixer ----

namespace
{
// Volume of a group with its parents; false when one of them is paused.
bool GroupGain(const GroupImpl* g, float* gain)
{
    float v = 1.0f;
    // Multiplies up the parent chain: 0.5 in a group of 0.8 gives 0.4. The depth limit bounds the
    // work done for each channel.
    for (int depth = 0; g && depth < 64; g = g->parent, ++depth)
    {
        if (g->paused) return false;
        v *= g->volume;
    }
    *gain = v;
    return true;
}
} // namespace

void SystemImpl::MixAndDeliver(float* out, size_t frames)
{
    // Cleared first because the channels are added in; where nothing plays, the output stays
    // silent.
    std::memset(out, 0, frames * 2 * sizeof(float));
    std::vector<uint64_t> ends;
    {
        std::lock_guard lk(m);
        for (size_t index = 0; index < slots.size(); ++index)
        {
            ChannelSlot& c = slots[index];
            // A paused channel keeps its slot and its position.
            if (c.state != ChannelSlot::Playing || c.paused) continue;
            float gain = 0.0f;
            if (!GroupGain(c.group, &gain)) continue;
            gain *= c.volume;
            SoundImpl& snd = *c.sound;
            // Source frames per output frame: a 44100 Hz sound on 48000 Hz output advances by
            // 0.91875.
            double step = static_cast<double>(snd.rate) / outputRate;
            if (!snd.stream)
            {
                size_t total = snd.pcm.size() / snd.outChannels;
                size_t made =
                    MixAny(snd.outChannels, snd.pcm.data(), total, true, c.pos, step, gain, out, frames);
                // Fewer frames than asked means the sound is over. One that ends exactly with a
                // block is ended in the next, where it makes 0.
                if (made < frames) EndLocked(index);
                continue;
            }
            // Stream: keep the frame under pos, top up from the ring, mix.
            const size_t ch = static_cast<size_t>(snd.outChannels);
            // Drops the frames already passed: at 2.6, two go, pos becomes 0.6 and base grows by
            // 2, so their sum is unchanged. The limit covers a position that has run past the
            // buffer.
            size_t drop = std::min(static_cast<size_t>(c.pos), c.sbuf.size() / ch);
            if (drop)
            {
                c.sbuf.erase(c.sbuf.begin(), c.sbuf.begin() + static_cast<ptrdiff_t>(drop * ch));
                c.pos -= static_cast<double>(drop);
                c.base += static_cast<int64_t>(drop);
            }
            // Covers the whole block plus the neighbour needed for interpolation: from 0.6, 1024
            // frames at a step of 0.91875 reach 941.4, so 942 + 2 = 944 are wanted.
            size_t need = static_cast<size_t>(std::ceil(c.pos + frames * step)) + 2;
            bool final;
            {
                std::lock_guard sl(snd.m);
                size_t have = c.sbuf.size() / ch;
                if (have < need) snd.PopLocked(c.sbuf, need - have);
                // Read after the pop under the same lock: the decoder is done, the ring is empty
                // and no seek is waiting, so nothing more will come.
                final = snd.eof && snd.ringCount == 0 && snd.seekTarget < 0;
            }
            size_t made = MixAny(snd.outChannels, c.sbuf.data(), c.sbuf.size() / ch, final, c.pos, step, gain,
                                 out, frames);
            // A short block without final means that the worker is behind. The rest stays silent
            // and the channel goes on.
            if (made < frames && final) EndLocked(index);
        }
        // Also takes ends queued since the last mix by Stop, ReleaseSound or PlaySound.
        ends.swap(pendingEnds);
    }
    // Several loud channels can add up beyond full scale.
    for (float* p = out; p != out + frames * 2; ++p) *p = std::clamp(*p, -1.0f, 1.0f);

    // End callbacks, with no lock held; then the slots are free.
    for (uint64_t id : ends)
    {
        Channel::Callback cb = nullptr;
        {
            std::lock_guard lk(m);
            if (ChannelSlot* c = SlotLocked(id)) cb = c->callback;
        }
        if (cb)
        {
            CallbackScope scope;
            cb(Channel(this, id), kCallbackEnd, nullptr, nullptr);
        }
        std::lock_guard lk(m);
        // Looked up again, because the mutex was free during the callback.
        if (ChannelSlot* c = SlotLocked(id))
        {
            // If the sound was released meanwhile, this can be the last reference and destroy it
            // here.
            c->sound.reset();
            c->sbuf.clear();
            c->callback = nullptr;
            c->userData = nullptr;
            c->state = ChannelSlot::Free;
            // Makes handles to the finished play invalid before the slot is used again.
            ++c->gen;
        }
    }
}

Result System::Mix(std::span<float> out)
{
    auto* s = SysOf(this);
    {
        std::lock_guard lk(s->m);
        if (!s->initialized) return kErrUninitialized;
        // With a device open, the audio thread does the mixing, so a second mixer is refused.
        if (!s->manual) return kErrInvalidParam;
    }
    // Two floats make a frame: 2048 floats are 1024 frames, and a last odd float is left
    // untouched.
    s->MixAndDeliver(out.data(), out.size() / 2);
    return kOk;
}

// ---- channels ----

namespace
{
// Runs f on the channel's slot with the system's mutex held, or returns kErrInvalidHandle for an
// empty or outdated handle. f must therefore not call anything that locks the same mutex.
template <typename F> Result WithSlot(System* system, uint64_t id, F&& f)
{
    if (!system) return kErrInvalidHandle;
    auto* s = SysOf(system);
    std::lock_guard lk(s->m);
    ChannelSlot* c = s->SlotLocked(id);
    if (!c) return kErrInvalidHandle;
    return f(*s, *c);
}
} // namespace

Result Channel::Stop()
{
    return WithSlot(m_system, m_id,
                    [&](SystemImpl& s, ChannelSlot&)
                    {
                        // Only queues the end; the slot remains in use until the next mix has
                        // delivered it.
                        s.EndLocked(m_id & 0xFFFF);
                        return kOk;
                    });
}

Result Channel::SetPaused(bool paused)
{
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        c.paused = paused;
                        return kOk;
                    });
}

Result Channel::GetPaused(bool* paused) const
{
    if (!paused) return kErrInvalidParam;
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        *paused = c.paused;
                        return kOk;
                    });
}

Result Channel::SetVolume(float volume)
{
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        // NaN, infinity and negative values become 0, so they cannot spoil the
                        // mix. There is no upper limit, so values above 1 amplify.
                        c.volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
                        return kOk;
                    });
}

Result Channel::GetVolume(float* volume) const
{
    if (!volume) return kErrInvalidParam;
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        *volume = c.volume;
                        return kOk;
                    });
}

Result Channel::IsPlaying(bool* playing) const
{
    if (!playing) return kErrInvalidParam;
    *playing = false;
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        *playing = c.state == ChannelSlot::Playing;
                        return kOk;
                    });
}

Result Channel::SetPosition(uint32_t position, TimeUnit unit)
{
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        // An ended channel accepts the call without effect.
                        if (c.state != ChannelSlot::Playing) return kOk;
                        SoundImpl& snd = *c.sound;
                        int64_t frame;
                        switch (unit)
                        {
                        case kTimeUnitMs:
                            // Calculated in 64 bits, as position times rate can exceed 32: 1500 ms
                            // at 44100 Hz is frame 66150.
                            frame = int64_t(position) * snd.rate / 1000;
                            break;
                        case kTimeUnitPcm:
                            frame = position;
                            break;
                        case kTimeUnitPcmBytes:
                            // Rounds down to a whole frame: byte 10 in 16-bit stereo, at 4 bytes a
                            // frame, is frame 2.
                            frame = position / (2 * snd.outChannels);
                            break;
                        default:
                            return kErrInvalidParam;
                        }
                        // The length itself is a valid target, and a stream of unknown length is
                        // not checked.
                        if (snd.lengthFrames >= 0 && frame > snd.lengthFrames) return kErrInvalidPosition;
                        if (!snd.stream)
                        {
                            c.pos = static_cast<double>(frame);
                            return kOk;
                        }
                        std::lock_guard sl(snd.m);
                        // Already there with nothing taken yet, so no seek is needed. This lets a
                        // source that cannot seek accept position 0 right after PlaySound.
                        if (frame == c.base + static_cast<int64_t>(c.pos) && c.sbuf.empty() && !snd.consumed)
                            return kOk;
                        if (!snd.seekable) return kErrFileCouldNotSeek;
                        snd.RequestSeekLocked(frame);
                        // These frames belong to the old position and would be heard before the
                        // new ones.
                        c.sbuf.clear();
                        c.pos = 0.0;
                        // GetPosition reports the target at once, even before the worker has
                        // carried out the seek.
                        c.base = frame;
                        return kOk;
                    });
}

Result Channel::GetPosition(uint32_t* position, TimeUnit unit) const
{
    if (!position) return kErrInvalidParam;
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        // An ended channel keeps its sound until it is freed, so its last position
                        // can still be read.
                        if (!c.sound) return kErrInvalidHandle;
                        const SoundImpl& snd = *c.sound;
                        // For a whole sound base stays 0 and pos alone counts. The fraction is
                        // dropped.
                        uint64_t frame = static_cast<uint64_t>(c.base + static_cast<int64_t>(c.pos));
                        uint64_t v;
                        switch (unit)
                        {
                        case kTimeUnitMs:
                            v = frame * 1000 / uint64_t(snd.rate);
                            break;
                        case kTimeUnitPcm:
                            v = frame;
                            break;
                        case kTimeUnitPcmBytes:
                            v = frame * 2 * uint64_t(snd.outChannels);
                            break;
                        default:
                            return kErrInvalidParam;
                        }
                        *position = static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu));
                        return kOk;
                    });
}

Result Channel::SetChannelGroup(ChannelGroup* group)
{
    return WithSlot(m_system, m_id,
                    [&](SystemImpl& s, ChannelSlot& c)
                    {
                        if (group && Grp(group)->sys != &s) return kErrInvalidParam;
                        // Null returns the channel to the master group.
                        c.group = group ? Grp(group) : s.master;
                        return kOk;
                    });
}

Result Channel::GetChannelGroup(ChannelGroup** group) const
{
    if (!group) return kErrInvalidParam;
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        *group = c.group;
                        return kOk;
                    });
}

Result Channel::SetCallback(Callback callback)
{
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        // Read only when the end is delivered, so a callback set before then still
                        // counts.
                        c.callback = callback;
                        return kOk;
                    });
}

Result Channel::SetUserData(void* data)
{
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        // Belongs to this play only; it is cleared when the slot is freed and
                        // again when it is reused.
                        c.userData = data;
                        return kOk;
                    });
}

Result Channel::GetUserData(void** data) const
{
    if (!data) return kErrInvalidParam;
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        *data = c.userData;
                        return kOk;
                    });
}

Result Channel::GetCurrentSound(Sound** sound) const
{
    if (!sound) return kErrInvalidParam;
    return WithSlot(m_system, m_id,
                    [&](SystemImpl&, ChannelSlot& c)
                    {
                        *sound = c.sound.get();
                        return kOk;
                    });
}

// ---- channel groups ----

Result ChannelGroup::SetVolume(float volume)
{
    // The mixer reads group volumes under this mutex, so a change takes effect between blocks, not
    // within one.
    std::lock_guard lk(Grp(this)->sys->m);
    Grp(this)->volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
    return kOk;
}

Result ChannelGroup::GetVolume(float* volume) const
{
    if (!volume) return kErrInvalidParam;
    std::lock_guard lk(Grp(this)->sys->m);
    *volume = Grp(this)->volume;
    return kOk;
}

Result ChannelGroup::SetPaused(bool paused)
{
    std::lock_guard lk(Grp(this)->sys->m);
    // Only this group's flag changes. Groups below fall silent because GroupGain checks the
    // parents, and they keep their own setting.
    Grp(this)->paused = paused;
    return kOk;
}

Result ChannelGroup::GetPaused(bool* paused) const
{
    if (!paused) return kErrInvalidParam;
    std::lock_guard lk(Grp(this)->sys->m);
    *paused = Grp(this)->paused;
    return kOk;
}

Result ChannelGroup::Stop()
{
    SystemImpl* s = Grp(this)->sys;
    std::lock_guard lk(s->m);
    for (size_t i = 0; i < s->slots.size(); ++i)
    {
        if (s->slots[i].state != ChannelSlot::Playing) continue;
        // Walks up from the channel's group, so channels in groups below this one end too; on the
        // master this stops them all.
        for (const GroupImpl* g = s->slots[i].group; g; g = g->parent)
            if (g == this)
            {
                s->EndLocked(i);
                break;
            }
    }
    return kOk;
}

Result ChannelGroup::AddGroup(ChannelGroup* child, bool propagateClock)
{
    (void)propagateClock;
    if (!child || child == this) return kErrInvalidParam;
    SystemImpl* s = Grp(this)->sys;
    std::lock_guard lk(s->m);
    // The master stays the root and cannot be put below another group.
    if (Grp(child)->sys != s || child == s->master) return kErrInvalidParam;
    for (const GroupImpl* g = Grp(this); g; g = g->parent)
        if (g == child) return kErrInvalidParam; // would make a cycle
    // A group has one parent, so this also takes the child away from its former one.
    Grp(child)->parent = Grp(this);
    return kOk;
}

Result ChannelGroup::GetName(std::string* name) const
{
    if (!name) return kErrInvalidParam;
    *name = Grp(this)->name;
    return kOk;
}

} // namespace port::sound
