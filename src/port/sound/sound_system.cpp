// The system: output through SDL2 audio, channels, channel groups and the mixer.
#include "port/sound/sound_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

SND_SystemImpl* sysOf(SND_System* s)
{
    return static_cast<SND_SystemImpl*>(s);
}
SND_GroupImpl* grp(SND_ChannelGroup* g)
{
    return static_cast<SND_GroupImpl*>(g);
}
const SND_GroupImpl* grp(const SND_ChannelGroup* g)
{
    return static_cast<const SND_GroupImpl*>(g);
}

void sdlCallback(void* user, Uint8* stream, int len)
{
    static_cast<SND_SystemImpl*>(user)->mixAndDeliver(reinterpret_cast<float*>(stream),
                                                      static_cast<size_t>(len) / (2 * sizeof(float)));
}

// Mixes src (C interleaved channels, srcFrames frames) from position pos with step into the
// stereo out. Stops where frame idx+1 is missing, unless final (then the last frame stands
// alone). Returns the output frames made.
template <int C>
size_t mixSpan(const int16_t* src, size_t srcFrames, bool final, double& pos, double step, float gain,
               float* out, size_t outFrames)
{
    const float k = gain * (1.0f / 32768.0f);
    size_t i = 0;
    if (step == 1.0 && pos == std::floor(pos))
    {
        // Same rate: no interpolation.
        size_t idx = static_cast<size_t>(pos);
        size_t n = idx < srcFrames ? std::min(outFrames, srcFrames - idx) : 0;
        const int16_t* p = src + idx * C;
        for (; i < n; ++i, p += C)
        {
            float l = p[0] * k;
            float r = C == 2 ? p[1] * k : l;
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
            if (!final || idx >= srcFrames) break;
            next = idx;
        }
        float f = static_cast<float>(pos - static_cast<double>(idx));
        const int16_t* a = src + idx * C;
        const int16_t* b = src + next * C;
        float l = (a[0] + (b[0] - a[0]) * f) * k;
        float r = C == 2 ? (a[1] + (b[1] - a[1]) * f) * k : l;
        out[2 * i] += l;
        out[2 * i + 1] += r;
        pos += step;
    }
    return i;
}

size_t mixAny(int channels, const int16_t* src, size_t srcFrames, bool final, double& pos, double step,
              float gain, float* out, size_t outFrames)
{
    if (channels == 2) return mixSpan<2>(src, srcFrames, final, pos, step, gain, out, outFrames);
    return mixSpan<1>(src, srcFrames, final, pos, step, gain, out, outFrames);
}

} // namespace

// ---- system ----

SND_SystemImpl::SND_SystemImpl() = default;
SND_SystemImpl::~SND_SystemImpl() = default;

SND_Result SND_System_Create(SND_System** system)
{
    if (!system) return SND_ERR_INVALID_PARAM;
    *system = new SND_SystemImpl();
    return SND_OK;
}

SND_Result SND_System::init(int maxChannels, uint32_t flags, void* extraDriverData)
{
    (void)extraDriverData;
    auto* s = sysOf(this);
    if (maxChannels < 1 || maxChannels > 4096) return SND_ERR_INVALID_PARAM;
    {
        std::lock_guard lk(s->m);
        if (s->initialized) return SND_ERR_INVALID_PARAM;
        s->slots.assign(static_cast<size_t>(maxChannels), SND_ChannelSlot{});
        auto master = std::make_unique<SND_GroupImpl>();
        master->sys = s;
        master->name = "Master";
        s->master = master.get();
        s->groups.push_back(std::move(master));
        s->manual = (flags & SND_INIT_MANUAL_MIX) != 0;
        s->initialized = true;
    }
    if (s->manual) return SND_OK;

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        std::lock_guard lk(s->m);
        s->initialized = false;
        s->groups.clear();
        s->master = nullptr;
        return SND_ERR_OUTPUT_INIT;
    }
    SDL_AudioSpec want{};
    want.freq = s->outputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &sdlCallback;
    want.userdata = s;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard lk(s->m);
        s->initialized = false;
        s->groups.clear();
        s->master = nullptr;
        return SND_ERR_OUTPUT_INIT;
    }
    s->device = dev;
    SDL_PauseAudioDevice(dev, 0);
    return SND_OK;
}

SND_Result SND_System::release()
{
    auto* s = sysOf(this);
    if (snd::t_callbackDepth > 0) return SND_ERR_INVALID_THREAD;
    if (s->device)
    {
        SDL_CloseAudioDevice(s->device); // waits for a running mix
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s->device = 0;
    }
    std::vector<std::shared_ptr<SND_SoundImpl>> sounds;
    {
        std::lock_guard lk(s->m);
        s->initialized = false;
        for (auto& [p, sound] : s->sounds) sounds.push_back(sound);
        s->sounds.clear();
        for (SND_ChannelSlot& slot : s->slots) slot = SND_ChannelSlot{};
        s->pendingEnds.clear();
    }
    for (auto& sound : sounds)
    {
        std::lock_guard lk(sound->m);
        sound->cancel = true;
        sound->cv.notify_all();
    }
    sounds.clear();
    s->joinWorkers(true);
    delete s;
    return SND_OK;
}

void SND_SystemImpl::joinWorkers(bool all)
{
    std::vector<Worker> done;
    {
        std::lock_guard lk(m);
        for (size_t i = 0; i < workers.size();)
        {
            if (all || workers[i].sound->workerDone.load())
            {
                done.push_back(std::move(workers[i]));
                workers[i] = std::move(workers.back());
                workers.pop_back();
            }
            else
                ++i;
        }
    }
    for (Worker& w : done)
        if (w.thread.joinable()) w.thread.join();
}

SND_Result SND_System::update()
{
    sysOf(this)->joinWorkers(false);
    return SND_OK;
}

SND_Result SND_System::getMasterChannelGroup(SND_ChannelGroup** group)
{
    auto* s = sysOf(this);
    if (!group) return SND_ERR_INVALID_PARAM;
    std::lock_guard lk(s->m);
    if (!s->initialized) return SND_ERR_UNINITIALIZED;
    *group = s->master;
    return SND_OK;
}

SND_Result SND_System::createChannelGroup(const char* name, SND_ChannelGroup** group)
{
    auto* s = sysOf(this);
    if (!group) return SND_ERR_INVALID_PARAM;
    std::lock_guard lk(s->m);
    if (!s->initialized) return SND_ERR_UNINITIALIZED;
    auto g = std::make_unique<SND_GroupImpl>();
    g->sys = s;
    g->name = name ? name : "";
    g->parent = s->master;
    *group = g.get();
    s->groups.push_back(std::move(g));
    return SND_OK;
}

SND_Result SND_System::getChannelsPlaying(int* channels) const
{
    auto* s = static_cast<const SND_SystemImpl*>(this);
    if (!channels) return SND_ERR_INVALID_PARAM;
    std::lock_guard lk(s->m);
    *channels = static_cast<int>(std::count_if(
        s->slots.begin(), s->slots.end(), [](const auto& c) { return c.state == SND_ChannelSlot::Playing; }));
    return SND_OK;
}

int SND_System::getOutputRate() const
{
    return static_cast<const SND_SystemImpl*>(this)->outputRate;
}

SND_Result SND_System::playSound(SND_Sound* sound, SND_ChannelGroup* group, bool paused, SND_Channel* channel)
{
    auto* s = sysOf(this);
    if (channel) *channel = SND_Channel();
    if (snd::t_callbackDepth > 0) return SND_ERR_INVALID_THREAD;
    if (!sound) return SND_ERR_INVALID_PARAM;
    std::lock_guard lk(s->m);
    if (!s->initialized) return SND_ERR_UNINITIALIZED;
    auto it = s->sounds.find(sound);
    if (it == s->sounds.end()) return SND_ERR_INVALID_HANDLE;
    std::shared_ptr<SND_SoundImpl> snd = it->second;
    int st = snd->openState.load();
    if (st == SND_OPENSTATE_LOADING || st == SND_OPENSTATE_CONNECTING) return SND_ERR_NOTREADY;
    if (st == SND_OPENSTATE_ERROR) return snd->openResult;
    if (snd->type == SND_SOUND_TYPE_PLAYLIST || snd->outChannels == 0) return SND_ERR_FORMAT;
    if (group && grp(group)->sys != s) return SND_ERR_INVALID_PARAM;

    auto freeSlot = std::find_if(s->slots.begin(), s->slots.end(),
                                 [](const SND_ChannelSlot& c) { return c.state == SND_ChannelSlot::Free; });
    if (snd->stream)
    {
        std::lock_guard sl(snd->m);
        if (snd->consumed || snd->streamChannel)
        {
            if (!snd->seekable) return SND_ERR_FILE_COULDNOTSEEK;
            snd->requestSeekLocked(0);
        }
    }
    if (snd->stream && snd->streamChannel)
    {
        // A stream plays on one channel: the old one ends.
        size_t old = snd->streamChannel & 0xFFFF;
        if (s->slotLocked(snd->streamChannel)) s->endLocked(old);
        snd->streamChannel = 0;
    }
    if (freeSlot == s->slots.end()) return SND_ERR_CHANNEL_ALLOC;
    SND_ChannelSlot& c = *freeSlot;
    size_t index = static_cast<size_t>(freeSlot - s->slots.begin());
    c.state = SND_ChannelSlot::Playing;
    c.sound = snd;
    c.group = group ? grp(group) : s->master;
    c.volume = 1.0f;
    c.paused = paused;
    c.pos = 0.0;
    c.base = 0;
    c.sbuf.clear();
    c.callback = nullptr;
    c.userData = nullptr;
    uint64_t id = SND_SystemImpl::makeId(index, c.gen);
    if (snd->stream) snd->streamChannel = id;
    if (channel) *channel = SND_Channel(this, id);
    return SND_OK;
}

SND_ChannelSlot* SND_SystemImpl::slotLocked(uint64_t id)
{
    size_t index = id & 0xFFFF;
    if (index >= slots.size()) return nullptr;
    SND_ChannelSlot& c = slots[index];
    if (c.gen != static_cast<uint32_t>(id >> 16) || c.state == SND_ChannelSlot::Free) return nullptr;
    return &c;
}

void SND_SystemImpl::endLocked(size_t index)
{
    SND_ChannelSlot& c = slots[index];
    if (c.state != SND_ChannelSlot::Playing) return;
    c.state = SND_ChannelSlot::Ended;
    uint64_t id = makeId(index, c.gen);
    if (c.sound && c.sound->streamChannel == id) c.sound->streamChannel = 0;
    c.sbuf.clear();
    pendingEnds.push_back(id);
}

SND_Result SND_SystemImpl::releaseSound(SND_SoundImpl* sound)
{
    std::shared_ptr<SND_SoundImpl> keep;
    {
        std::lock_guard lk(m);
        auto it = sounds.find(sound);
        if (it == sounds.end()) return SND_ERR_INVALID_HANDLE;
        keep = std::move(it->second);
        sounds.erase(it);
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].state == SND_ChannelSlot::Playing && slots[i].sound.get() == sound) endLocked(i);
    }
    if (keep->stream)
    {
        std::lock_guard sl(keep->m);
        keep->cancel = true;
        keep->cv.notify_all();
    }
    return SND_OK;
}

// ---- mixer ----

namespace
{
// Volume of a group with its parents; false when one of them is paused.
bool groupGain(const SND_GroupImpl* g, float* gain)
{
    float v = 1.0f;
    for (int depth = 0; g && depth < 64; g = g->parent, ++depth)
    {
        if (g->paused) return false;
        v *= g->volume;
    }
    *gain = v;
    return true;
}
} // namespace

void SND_SystemImpl::mixAndDeliver(float* out, size_t frames)
{
    std::memset(out, 0, frames * 2 * sizeof(float));
    std::vector<uint64_t> ends;
    {
        std::lock_guard lk(m);
        for (size_t index = 0; index < slots.size(); ++index)
        {
            SND_ChannelSlot& c = slots[index];
            if (c.state != SND_ChannelSlot::Playing || c.paused) continue;
            float gain = 0.0f;
            if (!groupGain(c.group, &gain)) continue;
            gain *= c.volume;
            SND_SoundImpl& snd = *c.sound;
            double step = static_cast<double>(snd.rate) / outputRate;
            if (!snd.stream)
            {
                size_t total = snd.pcm.size() / snd.outChannels;
                size_t made =
                    mixAny(snd.outChannels, snd.pcm.data(), total, true, c.pos, step, gain, out, frames);
                if (made < frames) endLocked(index);
                continue;
            }
            // Stream: keep the frame under pos, top up from the ring, mix.
            const size_t ch = static_cast<size_t>(snd.outChannels);
            size_t drop = std::min(static_cast<size_t>(c.pos), c.sbuf.size() / ch);
            if (drop)
            {
                c.sbuf.erase(c.sbuf.begin(), c.sbuf.begin() + static_cast<ptrdiff_t>(drop * ch));
                c.pos -= static_cast<double>(drop);
                c.base += static_cast<int64_t>(drop);
            }
            size_t need = static_cast<size_t>(std::ceil(c.pos + frames * step)) + 2;
            bool final;
            {
                std::lock_guard sl(snd.m);
                size_t have = c.sbuf.size() / ch;
                if (have < need) snd.popLocked(c.sbuf, need - have);
                final = snd.eof && snd.ringCount == 0 && snd.seekTarget < 0;
            }
            size_t made = mixAny(snd.outChannels, c.sbuf.data(), c.sbuf.size() / ch, final, c.pos, step, gain,
                                 out, frames);
            if (made < frames && final) endLocked(index);
        }
        ends.swap(pendingEnds);
    }
    for (float* p = out; p != out + frames * 2; ++p) *p = std::clamp(*p, -1.0f, 1.0f);

    // End callbacks, with no lock held; then the slots are free.
    for (uint64_t id : ends)
    {
        SND_Channel::Callback cb = nullptr;
        {
            std::lock_guard lk(m);
            if (SND_ChannelSlot* c = slotLocked(id)) cb = c->callback;
        }
        if (cb)
        {
            snd::CallbackScope scope;
            cb(SND_Channel(this, id), SND_CALLBACK_END, nullptr, nullptr);
        }
        std::lock_guard lk(m);
        if (SND_ChannelSlot* c = slotLocked(id))
        {
            c->sound.reset();
            c->sbuf.clear();
            c->callback = nullptr;
            c->userData = nullptr;
            c->state = SND_ChannelSlot::Free;
            ++c->gen;
        }
    }
}

SND_Result SND_System::mix(std::span<float> out)
{
    auto* s = sysOf(this);
    {
        std::lock_guard lk(s->m);
        if (!s->initialized) return SND_ERR_UNINITIALIZED;
        if (!s->manual) return SND_ERR_INVALID_PARAM;
    }
    s->mixAndDeliver(out.data(), out.size() / 2);
    return SND_OK;
}

// ---- channels ----

namespace
{
template <typename F> SND_Result withSlot(SND_System* system, uint64_t id, F&& f)
{
    if (!system) return SND_ERR_INVALID_HANDLE;
    auto* s = sysOf(system);
    std::lock_guard lk(s->m);
    SND_ChannelSlot* c = s->slotLocked(id);
    if (!c) return SND_ERR_INVALID_HANDLE;
    return f(*s, *c);
}
} // namespace

SND_Result SND_Channel::stop()
{
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl& s, SND_ChannelSlot&)
                    {
                        s.endLocked(m_id & 0xFFFF);
                        return SND_OK;
                    });
}

SND_Result SND_Channel::setPaused(bool paused)
{
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        c.paused = paused;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::getPaused(bool* paused) const
{
    if (!paused) return SND_ERR_INVALID_PARAM;
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        *paused = c.paused;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::setVolume(float volume)
{
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        c.volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::getVolume(float* volume) const
{
    if (!volume) return SND_ERR_INVALID_PARAM;
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        *volume = c.volume;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::isPlaying(bool* playing) const
{
    if (!playing) return SND_ERR_INVALID_PARAM;
    *playing = false;
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        *playing = c.state == SND_ChannelSlot::Playing;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::setPosition(uint32_t position, SND_TimeUnit unit)
{
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        if (c.state != SND_ChannelSlot::Playing) return SND_OK;
                        SND_SoundImpl& snd = *c.sound;
                        int64_t frame;
                        switch (unit)
                        {
                        case SND_TIMEUNIT_MS:
                            frame = int64_t(position) * snd.rate / 1000;
                            break;
                        case SND_TIMEUNIT_PCM:
                            frame = position;
                            break;
                        case SND_TIMEUNIT_PCMBYTES:
                            frame = position / (2 * snd.outChannels);
                            break;
                        default:
                            return SND_ERR_INVALID_PARAM;
                        }
                        if (snd.lengthFrames >= 0 && frame > snd.lengthFrames)
                            return SND_ERR_INVALID_POSITION;
                        if (!snd.stream)
                        {
                            c.pos = static_cast<double>(frame);
                            return SND_OK;
                        }
                        std::lock_guard sl(snd.m);
                        if (frame == c.base + static_cast<int64_t>(c.pos) && c.sbuf.empty() && !snd.consumed)
                            return SND_OK;
                        if (!snd.seekable) return SND_ERR_FILE_COULDNOTSEEK;
                        snd.requestSeekLocked(frame);
                        c.sbuf.clear();
                        c.pos = 0.0;
                        c.base = frame;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::getPosition(uint32_t* position, SND_TimeUnit unit) const
{
    if (!position) return SND_ERR_INVALID_PARAM;
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        if (!c.sound) return SND_ERR_INVALID_HANDLE;
                        const SND_SoundImpl& snd = *c.sound;
                        uint64_t frame = static_cast<uint64_t>(c.base + static_cast<int64_t>(c.pos));
                        uint64_t v;
                        switch (unit)
                        {
                        case SND_TIMEUNIT_MS:
                            v = frame * 1000 / uint64_t(snd.rate);
                            break;
                        case SND_TIMEUNIT_PCM:
                            v = frame;
                            break;
                        case SND_TIMEUNIT_PCMBYTES:
                            v = frame * 2 * uint64_t(snd.outChannels);
                            break;
                        default:
                            return SND_ERR_INVALID_PARAM;
                        }
                        *position = static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu));
                        return SND_OK;
                    });
}

SND_Result SND_Channel::setChannelGroup(SND_ChannelGroup* group)
{
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl& s, SND_ChannelSlot& c)
                    {
                        if (group && grp(group)->sys != &s) return SND_ERR_INVALID_PARAM;
                        c.group = group ? grp(group) : s.master;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::getChannelGroup(SND_ChannelGroup** group) const
{
    if (!group) return SND_ERR_INVALID_PARAM;
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        *group = c.group;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::setCallback(Callback callback)
{
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        c.callback = callback;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::setUserData(void* data)
{
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        c.userData = data;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::getUserData(void** data) const
{
    if (!data) return SND_ERR_INVALID_PARAM;
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        *data = c.userData;
                        return SND_OK;
                    });
}

SND_Result SND_Channel::getCurrentSound(SND_Sound** sound) const
{
    if (!sound) return SND_ERR_INVALID_PARAM;
    return withSlot(m_system, m_id,
                    [&](SND_SystemImpl&, SND_ChannelSlot& c)
                    {
                        *sound = c.sound.get();
                        return SND_OK;
                    });
}

// ---- channel groups ----

SND_Result SND_ChannelGroup::setVolume(float volume)
{
    std::lock_guard lk(grp(this)->sys->m);
    grp(this)->volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
    return SND_OK;
}

SND_Result SND_ChannelGroup::getVolume(float* volume) const
{
    if (!volume) return SND_ERR_INVALID_PARAM;
    std::lock_guard lk(grp(this)->sys->m);
    *volume = grp(this)->volume;
    return SND_OK;
}

SND_Result SND_ChannelGroup::setPaused(bool paused)
{
    std::lock_guard lk(grp(this)->sys->m);
    grp(this)->paused = paused;
    return SND_OK;
}

SND_Result SND_ChannelGroup::getPaused(bool* paused) const
{
    if (!paused) return SND_ERR_INVALID_PARAM;
    std::lock_guard lk(grp(this)->sys->m);
    *paused = grp(this)->paused;
    return SND_OK;
}

SND_Result SND_ChannelGroup::stop()
{
    SND_SystemImpl* s = grp(this)->sys;
    std::lock_guard lk(s->m);
    for (size_t i = 0; i < s->slots.size(); ++i)
    {
        if (s->slots[i].state != SND_ChannelSlot::Playing) continue;
        for (const SND_GroupImpl* g = s->slots[i].group; g; g = g->parent)
            if (g == this)
            {
                s->endLocked(i);
                break;
            }
    }
    return SND_OK;
}

SND_Result SND_ChannelGroup::addGroup(SND_ChannelGroup* child, bool propagateClock)
{
    (void)propagateClock;
    if (!child || child == this) return SND_ERR_INVALID_PARAM;
    SND_SystemImpl* s = grp(this)->sys;
    std::lock_guard lk(s->m);
    if (grp(child)->sys != s || child == s->master) return SND_ERR_INVALID_PARAM;
    for (const SND_GroupImpl* g = grp(this); g; g = g->parent)
        if (g == child) return SND_ERR_INVALID_PARAM; // would make a cycle
    grp(child)->parent = grp(this);
    return SND_OK;
}

SND_Result SND_ChannelGroup::getName(std::string* name) const
{
    if (!name) return SND_ERR_INVALID_PARAM;
    *name = grp(this)->name;
    return SND_OK;
}
