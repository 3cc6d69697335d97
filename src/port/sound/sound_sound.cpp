// Sounds and streams: creation, decoding, the stream's loading thread, the sound's queries.
#include "port/sound/sound_internal.h"

#include <algorithm>
#include <cstring>

namespace snd
{
thread_local int t_callbackDepth = 0;
} // namespace snd

namespace
{

SND_SoundImpl* impl(SND_Sound* s)
{
    return static_cast<SND_SoundImpl*>(s);
}
const SND_SoundImpl* impl(const SND_Sound* s)
{
    return static_cast<const SND_SoundImpl*>(s);
}

// Largest whole sound: 64 Mi samples (128 MiB), about 11 minutes of 48 kHz stereo.
constexpr size_t kMaxWholeSamples = size_t(64) << 20;
constexpr size_t kRingFrames = 16384;
constexpr size_t kDecodeChunk = 4096;

void copyInfo(SND_SoundImpl& s, const snd::Decoder& d)
{
    s.type = d.type;
    s.format = d.format;
    s.channels = d.channels;
    s.outChannels = d.outChannels;
    s.bits = d.bits;
    s.rate = d.rate;
    s.lengthFrames = d.lengthFrames;
    s.tags = d.tags;
}

bool infoValid(const SND_CreateInfo* info)
{
    return !info || info->size == sizeof(SND_CreateInfo);
}

} // namespace

SND_Result SND_System::createSound(const char* nameOrData, uint32_t mode, const SND_CreateInfo* info,
                                   SND_Sound** sound)
{
    auto* sys = static_cast<SND_SystemImpl*>(this);
    if (!sound) return SND_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!infoValid(info) || (mode & SND_MODE_NONBLOCKING)) return SND_ERR_INVALID_PARAM;
    {
        std::lock_guard lk(sys->m);
        if (!sys->initialized) return SND_ERR_UNINITIALIZED;
    }
    std::unique_ptr<snd::ByteSource> src;
    std::string hint;
    if (mode & SND_MODE_OPENMEMORY)
    {
        if (!info || (!nameOrData && info->length > 0)) return SND_ERR_INVALID_PARAM;
        std::vector<uint8_t> bytes;
        if (info->length) bytes.assign(nameOrData, nameOrData + info->length);
        src = std::make_unique<snd::MemorySource>(std::move(bytes));
    }
    else
    {
        if (!nameOrData) return SND_ERR_INVALID_PARAM;
        hint = nameOrData;
        auto f = std::make_unique<snd::FileSource>();
        if (SND_Result r = f->open(hint); r != SND_OK) return r;
        src = std::move(f);
    }
    std::unique_ptr<snd::Decoder> dec;
    if (SND_Result r = snd::openDecoder(*src, hint, &dec); r != SND_OK) return r;

    auto s = std::make_shared<SND_SoundImpl>();
    s->sys = sys;
    s->name = hint;
    copyInfo(*s, *dec);
    if (info) s->userData = info->userData;
    if (dec->outChannels > 0)
    {
        const size_t ch = static_cast<size_t>(dec->outChannels);
        size_t frames = 0;
        if (dec->lengthFrames >= 0)
        {
            // Known length: decode straight into place, then look for more below.
            if (static_cast<uint64_t>(dec->lengthFrames) * ch > kMaxWholeSamples) return SND_ERR_MEMORY;
            const size_t length = static_cast<size_t>(dec->lengthFrames);
            s->pcm.resize(length * ch);
            while (frames < length)
            {
                size_t got = dec->read(s->pcm.data() + frames * ch, length - frames);
                if (got == 0) break;
                frames += got;
            }
        }
        s->pcm.resize(frames * ch);
        // Unknown length, or more data than declared: append chunk by chunk.
        std::vector<int16_t> chunk(kDecodeChunk * ch);
        for (;;)
        {
            size_t got = dec->read(chunk.data(), kDecodeChunk);
            if (got == 0) break;
            if ((frames + got) * ch > kMaxWholeSamples) return SND_ERR_MEMORY;
            s->pcm.insert(s->pcm.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got * ch));
            frames += got;
        }
        if (src->error() != SND_OK && frames == 0) return src->error();
        if (s->pcm.capacity() > s->pcm.size() + s->pcm.size() / 8) s->pcm.shrink_to_fit();
        s->lengthFrames = static_cast<int64_t>(frames);
    }
    else
        s->lengthFrames = 0;
    s->openState = SND_OPENSTATE_READY;
    std::lock_guard lk(sys->m);
    if (!sys->initialized) return SND_ERR_UNINITIALIZED;
    sys->sounds.emplace(s.get(), s);
    *sound = s.get();
    return SND_OK;
}

SND_Result SND_System::createStream(const char* name, uint32_t mode, const SND_CreateInfo* info,
                                    SND_Sound** sound)
{
    auto* sys = static_cast<SND_SystemImpl*>(this);
    if (!sound) return SND_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!name || !infoValid(info) || (mode & SND_MODE_OPENMEMORY)) return SND_ERR_INVALID_PARAM;
    bool other = false;
    bool net = snd::isNetworkName(name, &other);
    if (other) return SND_ERR_NET_URL;

    auto s = std::make_shared<SND_SoundImpl>();
    s->sys = sys;
    s->stream = true;
    s->name = name;
    s->openState = net ? SND_OPENSTATE_CONNECTING : SND_OPENSTATE_LOADING;
    if (info)
    {
        s->info = *info;
        s->userData = info->userData;
    }
    if (!(mode & SND_MODE_NONBLOCKING)) s->info.openCallback = nullptr;
    {
        std::lock_guard lk(sys->m);
        if (!sys->initialized) return SND_ERR_UNINITIALIZED;
        sys->sounds.emplace(s.get(), s);
        sys->workers.push_back({std::thread([s] { s->runWorker(); }), s});
    }
    if (!(mode & SND_MODE_NONBLOCKING))
    {
        std::unique_lock lk(s->m);
        s->cv.wait(lk,
                   [&]
                   {
                       int st = s->openState.load();
                       return st != SND_OPENSTATE_LOADING && st != SND_OPENSTATE_CONNECTING;
                   });
        SND_Result r = s->openResult;
        lk.unlock();
        if (r != SND_OK)
        {
            s->release();
            return r;
        }
    }
    *sound = s.get();
    return SND_OK;
}

void SND_SoundImpl::runWorker()
{
    std::unique_ptr<snd::ByteSource> src;
    SND_Result r = SND_OK;
    bool other = false;
    if (snd::isNetworkName(name, &other))
    {
        auto h = std::make_unique<snd::HttpSource>(cancel);
        r = h->open(name);
        if (r == SND_OK) openState = SND_OPENSTATE_LOADING;
        src = std::move(h);
    }
    else
    {
        auto f = std::make_unique<snd::FileSource>();
        r = f->open(name);
        src = std::move(f);
    }
    std::unique_ptr<snd::Decoder> dec;
    if (r == SND_OK) r = snd::openDecoder(*src, name, &dec);
    if (r == SND_OK && cancel.load()) r = SND_ERR_NET_CONNECT;
    {
        std::lock_guard lk(m);
        if (r == SND_OK)
        {
            copyInfo(*this, *dec);
            seekable = src->seekable();
            ringFrames = kRingFrames;
            ring.assign(ringFrames * std::max(outChannels, 1), 0);
            decoder = std::move(dec);
            source = std::move(src);
        }
        openResult = r;
        openState = r == SND_OK ? SND_OPENSTATE_READY : SND_OPENSTATE_ERROR;
    }
    cv.notify_all();
    if (info.openCallback && !cancel.load())
    {
        snd::CallbackScope scope;
        info.openCallback(this, r);
    }
    if (r != SND_OK || outChannels == 0)
    {
        workerDone = true;
        return;
    }

    std::vector<int16_t> tmp(kDecodeChunk * outChannels);
    std::unique_lock lk(m);
    while (!cancel.load())
    {
        if (seekTarget >= 0)
        {
            int64_t target = seekTarget;
            uint64_t gen = seekGen;
            seekTarget = -1;
            lk.unlock();
            bool ok = decoder->seek(target);
            lk.lock();
            if (gen == seekGen && !ok) eof = true;
            continue;
        }
        if (eof || ringFrames - ringCount < kDecodeChunk)
        {
            cv.wait(lk);
            continue;
        }
        uint64_t gen = seekGen;
        lk.unlock();
        size_t got = decoder->read(tmp.data(), kDecodeChunk);
        lk.lock();
        if (gen != seekGen) continue; // a seek came in: these frames are stale
        if (got == 0)
        {
            eof = true;
            continue;
        }
        const size_t ch = static_cast<size_t>(outChannels);
        for (size_t i = 0; i < got; ++i)
        {
            size_t at = (ringHead + ringCount + i) % ringFrames;
            std::memcpy(&ring[at * ch], &tmp[i * ch], ch * sizeof(int16_t));
        }
        ringCount += got;
    }
    // Close files and connections on this thread, not the caller's.
    decoder.reset();
    source.reset();
    lk.unlock();
    workerDone = true;
}

void SND_SoundImpl::requestSeekLocked(int64_t frame)
{
    ringHead = 0;
    ringCount = 0;
    eof = false;
    consumed = false;
    seekTarget = frame;
    ++seekGen;
    cv.notify_all();
}

size_t SND_SoundImpl::popLocked(std::vector<int16_t>& out, size_t n)
{
    n = std::min(n, ringCount);
    if (n == 0) return 0;
    const size_t ch = static_cast<size_t>(outChannels);
    size_t old = out.size();
    out.resize(old + n * ch);
    size_t first = std::min(n, ringFrames - ringHead);
    std::memcpy(&out[old], &ring[ringHead * ch], first * ch * sizeof(int16_t));
    if (n > first) std::memcpy(&out[old + first * ch], &ring[0], (n - first) * ch * sizeof(int16_t));
    ringHead = (ringHead + n) % ringFrames;
    ringCount -= n;
    consumed = true;
    cv.notify_all();
    return n;
}

// ---- public operations ----

SND_Result SND_Sound::release()
{
    return impl(this)->sys->releaseSound(impl(this));
}

SND_Result SND_Sound::getOpenState(SND_OpenState* state) const
{
    if (!state) return SND_ERR_INVALID_PARAM;
    const SND_SoundImpl* s = impl(this);
    int st = s->openState.load();
    if (s->stream && st == SND_OPENSTATE_READY)
    {
        std::lock_guard lk(s->sys->m);
        if (s->streamChannel) st = SND_OPENSTATE_PLAYING;
    }
    *state = static_cast<SND_OpenState>(st);
    return SND_OK;
}

namespace
{
// Whether the sound's description may be read: a stream must have finished opening.
SND_Result described(const SND_SoundImpl* s)
{
    int st = s->openState.load();
    if (st == SND_OPENSTATE_LOADING || st == SND_OPENSTATE_CONNECTING) return SND_ERR_NOTREADY;
    if (st == SND_OPENSTATE_ERROR) return s->openResult;
    return SND_OK;
}
} // namespace

SND_Result SND_Sound::getFormat(SND_SoundType* type, SND_SoundFormat* format, int* channels, int* bits) const
{
    const SND_SoundImpl* s = impl(this);
    if (SND_Result r = described(s); r != SND_OK) return r;
    if (type) *type = s->type;
    if (format) *format = s->format;
    if (channels) *channels = s->channels;
    if (bits) *bits = s->bits;
    return SND_OK;
}

SND_Result SND_Sound::getDefaults(float* frequency) const
{
    const SND_SoundImpl* s = impl(this);
    if (SND_Result r = described(s); r != SND_OK) return r;
    if (frequency) *frequency = static_cast<float>(s->rate);
    return SND_OK;
}

SND_Result SND_Sound::getLength(uint32_t* length, SND_TimeUnit unit) const
{
    const SND_SoundImpl* s = impl(this);
    if (!length) return SND_ERR_INVALID_PARAM;
    if (SND_Result r = described(s); r != SND_OK) return r;
    if (s->lengthFrames < 0)
    {
        *length = SND_LENGTH_UNKNOWN;
        return SND_OK;
    }
    uint64_t v;
    switch (unit)
    {
    case SND_TIMEUNIT_MS:
        v = s->rate ? uint64_t(s->lengthFrames) * 1000 / uint64_t(s->rate) : 0;
        break;
    case SND_TIMEUNIT_PCM:
        v = uint64_t(s->lengthFrames);
        break;
    case SND_TIMEUNIT_PCMBYTES:
        v = uint64_t(s->lengthFrames) * uint64_t(s->outChannels) * 2;
        break;
    default:
        return SND_ERR_INVALID_PARAM;
    }
    *length = static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFEu));
    return SND_OK;
}

SND_Result SND_Sound::getNumTags(int* count) const
{
    const SND_SoundImpl* s = impl(this);
    if (!count) return SND_ERR_INVALID_PARAM;
    if (SND_Result r = described(s); r != SND_OK) return r;
    *count = static_cast<int>(s->tags.size());
    return SND_OK;
}

SND_Result SND_Sound::getTag(const char* name, int index, SND_Tag* tag) const
{
    const SND_SoundImpl* s = impl(this);
    if (!tag || index < 0) return SND_ERR_INVALID_PARAM;
    if (SND_Result r = described(s); r != SND_OK) return r;
    int seen = 0;
    for (const SND_Tag& t : s->tags)
    {
        if (name && t.name != name) continue;
        if (seen++ == index)
        {
            *tag = t;
            return SND_OK;
        }
    }
    return SND_ERR_INVALID_PARAM;
}

SND_Result SND_Sound::setUserData(void* data)
{
    impl(this)->userData = data;
    return SND_OK;
}

SND_Result SND_Sound::getUserData(void** data) const
{
    if (!data) return SND_ERR_INVALID_PARAM;
    *data = impl(this)->userData.load();
    return SND_OK;
}

SND_Result SND_Sound::readPcm(uint32_t offset, std::span<int16_t> out, uint32_t* frames) const
{
    const SND_SoundImpl* s = impl(this);
    if (s->stream || s->outChannels == 0 || !frames) return SND_ERR_INVALID_PARAM;
    const size_t ch = static_cast<size_t>(s->outChannels);
    size_t total = s->pcm.size() / ch;
    if (offset > total) return SND_ERR_INVALID_POSITION;
    size_t n = std::min(out.size() / ch, total - offset);
    std::copy_n(s->pcm.begin() + static_cast<ptrdiff_t>(offset * ch), n * ch, out.begin());
    *frames = static_cast<uint32_t>(n);
    return SND_OK;
}

bool SND_Sound::isStream() const
{
    return impl(this)->stream;
}
