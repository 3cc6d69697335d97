// Sounds and streams: creation, decoding, the stream's loading thread, the sound's queries.
#include "port/sound/sound_internal.h"
#include "port/kernel/kernel_crash.h"

#include <algorithm>
#include <cstring>

namespace port::sound
{

// Decodes audio into 16-bit samples, either all at once on the caller's thread for a whole sound,
// or piece by piece on a worker thread for a stream. The worker opens the source, publishes the
// stream's description under the sound's mutex, then keeps a ring of frames filled, from which the
// mixer takes them through PopLocked. Seeks travel the other way: RequestSeekLocked empties the
// ring and leaves a target and a new generation number for the worker. The queries answer only
// once the sound has finished opening.
thread_local int t_callbackDepth = 0;

namespace
{

SoundImpl* Impl(Sound* s)
{
    return static_cast<SoundImpl*>(s);
}
const SoundImpl* Impl(const Sound* s)
{
    return static_cast<const SoundImpl*>(s);
}

// Largest whole sound: 64 Mi samples (128 MiB), about 11 minutes of 48 kHz stereo.
constexpr size_t kMaxWholeSamples = size_t(64) << 20;
constexpr size_t kRingFrames = 16384;
// Frames per decoder read. It must not exceed kRingFrames, because the worker reads only when a
// whole chunk fits in the ring.
constexpr size_t kDecodeChunk = 4096;

void CopyInfo(SoundImpl& s, const Decoder& d)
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

// A null info is allowed. Otherwise the caller must have set size to the size of the structure, or
// the call is refused.
bool InfoValid(const CreateInfo* info)
{
    return !info || info->size == sizeof(CreateInfo);
}

} // namespace

Result System::CreateSound(const char* nameOrData, uint32_t mode, const CreateInfo* info, Sound** sound)
{
    auto* sys = static_cast<SystemImpl*>(this);
    if (!sound) return kErrInvalidParam;
    *sound = nullptr;
    if (!InfoValid(info) || (mode & kModeNonBlocking)) return kErrInvalidParam;
    {
        std::lock_guard lk(sys->m);
        if (!sys->initialized) return kErrUninitialized;
    }
    std::unique_ptr<ByteSource> src;
    std::string hint;
    if (mode & kModeOpenMemory)
    {
        // A null pointer is accepted only together with a length of 0, which gives an empty
        // source.
        if (!info || (!nameOrData && info->length > 0)) return kErrInvalidParam;
        std::vector<uint8_t> bytes;
        // The bytes are copied, so the caller may free its buffer as soon as the call returns.
        if (info->length) bytes.assign(nameOrData, nameOrData + info->length);
        src = std::make_unique<MemorySource>(std::move(bytes));
    }
    else
    {
        if (!nameOrData) return kErrInvalidParam;
        hint = nameOrData;
        auto f = std::make_unique<FileSource>();
        if (Result r = f->Open(hint); r != kOk) return r;
        src = std::move(f);
    }
    // Declared after src, so it is destroyed first: the decoder reads from the source.
    std::unique_ptr<Decoder> dec;
    if (Result r = OpenDecoder(*src, hint, &dec); r != kOk) return r;

    auto s = std::make_shared<SoundImpl>();
    s->sys = sys;
    s->name = hint;
    CopyInfo(*s, *dec);
    if (info) s->userData = info->userData;
    if (dec->outChannels > 0)
    {
        const size_t ch = static_cast<size_t>(dec->outChannels);
        size_t frames = 0;
        if (dec->lengthFrames >= 0)
        {
            // Known length: decode straight into place, then look for more below.
            if (static_cast<uint64_t>(dec->lengthFrames) * ch > kMaxWholeSamples) return kErrMemory;
            const size_t length = static_cast<size_t>(dec->lengthFrames);
            s->pcm.resize(length * ch);
            while (frames < length)
            {
                size_t got = dec->Read(s->pcm.data() + frames * ch, length - frames);
                // The data can end before the declared length; the resize below then cuts off the
                // unfilled tail.
                if (got == 0) break;
                frames += got;
            }
        }
        s->pcm.resize(frames * ch);
        // Unknown length, or more data than declared: append chunk by chunk.
        std::vector<int16_t> chunk(kDecodeChunk * ch);
        for (;;)
        {
            size_t got = dec->Read(chunk.data(), kDecodeChunk);
            if (got == 0) break;
            // Tested before appending, so the buffer never grows past the limit. For stereo that
            // is 33554432 frames.
            if ((frames + got) * ch > kMaxWholeSamples) return kErrMemory;
            s->pcm.insert(s->pcm.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got * ch));
            frames += got;
        }
        // An error after some frames were decoded is tolerated and the sound keeps what it has.
        // Only a sound without a single frame fails.
        if (src->Error() != kOk && frames == 0) return src->Error();
        // Gives memory back when the slack exceeds an eighth: 8000 samples in a buffer with room
        // for more than 9000 are shrunk.
        if (s->pcm.capacity() > s->pcm.size() + s->pcm.size() / 8) s->pcm.shrink_to_fit();
        // Replaces the declared length with the counted one, so that GetLength agrees with the
        // samples held.
        s->lengthFrames = static_cast<int64_t>(frames);
    }
    else
        s->lengthFrames = 0;
    s->openState = kOpenStateReady;
    // Locked only now, because the mixer needs the same mutex and would stall during a long
    // decode.
    std::lock_guard lk(sys->m);
    if (!sys->initialized) return kErrUninitialized;
    // The map holds the owning reference; the caller gets the bare pointer, which is also the key
    // PlaySound looks up.
    sys->sounds.emplace(s.get(), s);
    *sound = s.get();
    return kOk;
}

Result System::CreateStream(const char* name, uint32_t mode, const CreateInfo* info, Sound** sound)
{
    auto* sys = static_cast<SystemImpl*>(this);
    if (!sound) return kErrInvalidParam;
    *sound = nullptr;
    if (!name || !InfoValid(info) || (mode & kModeOpenMemory)) return kErrInvalidParam;
    bool other = false;
    bool net = IsNetworkName(name, &other);
    if (other) return kErrNetUrl;

    auto s = std::make_shared<SoundImpl>();
    s->sys = sys;
    s->stream = true;
    s->name = name;
    s->openState = net ? kOpenStateConnecting : kOpenStateLoading;
    if (info)
    {
        s->info = *info;
        s->userData = info->userData;
    }
    // A blocking caller learns the outcome from the return value, so the callback is dropped.
    if (!(mode & kModeNonBlocking)) s->info.openCallback = nullptr;
    {
        std::lock_guard lk(sys->m);
        if (!sys->initialized) return kErrUninitialized;
        sys->sounds.emplace(s.get(), s);
        // The thread and its worker entry each hold a reference, so the sound outlives its release
        // until the thread has been joined.
        sys->workers.push_back({std::thread([s] {
                                  kernel::PrepareThreadCrashStack();
                                  s->RunWorker();
                              }), s});
    }
    if (!(mode & kModeNonBlocking))
    {
        std::unique_lock lk(s->m);
        // The worker changes openState under the same mutex, so a result that arrives before this
        // wait is not missed.
        s->cv.wait(lk,
                   [&]
                   {
                       int st = s->openState.load();
                       return st != kOpenStateLoading && st != kOpenStateConnecting;
                   });
        Result r = s->openResult;
        // ReleaseSound locks this mutex again for a stream, so it must be free by then.
        lk.unlock();
        if (r != kOk)
        {
            s->Release();
            return r;
        }
    }
    *sound = s.get();
    return kOk;
}

// Runs on the stream's own thread in three steps: open the source and decoder, publish the
// outcome, then serve seeks and refill the ring until cancelled. The mutex is held in the last
// step except during decoder calls.
void SoundImpl::RunWorker()
{
    std::unique_ptr<ByteSource> src;
    Result r = kOk;
    bool other = false;
    if (IsNetworkName(name, &other))
    {
        // The source keeps a reference to the cancel flag, so closing the stream also ends a wait
        // for the network.
        auto h = std::make_unique<HttpSource>(cancel);
        r = h->Open(name);
        if (r == kOk) openState = kOpenStateLoading;
        src = std::move(h);
    }
    else
    {
        auto f = std::make_unique<FileSource>();
        r = f->Open(name);
        src = std::move(f);
    }
    std::unique_ptr<Decoder> dec;
    if (r == kOk) r = OpenDecoder(*src, name, &dec);
    // A stream cancelled while opening ends as a failed one and is not reported as ready.
    if (r == kOk && cancel.load()) r = kErrNetConnect;
    {
        std::lock_guard lk(m);
        if (r == kOk)
        {
            CopyInfo(*this, *dec);
            seekable = src->Seekable();
            ringFrames = kRingFrames;
            // At least one channel is assumed, so the ring is not empty even for a source that
            // yields no audio.
            ring.assign(ringFrames * std::max(outChannels, 1), 0);
            decoder = std::move(dec);
            source = std::move(src);
        }
        openResult = r;
        // Written after the other fields, because described() tests it without the lock and the
        // queries then read those fields.
        openState = r == kOk ? kOpenStateReady : kOpenStateError;
    }
    cv.notify_all();
    // Called without the mutex, so the callback may use the sound. It can run before CreateStream
    // has returned, and a cancelled stream gets no callback.
    if (info.openCallback && !cancel.load())
    {
        CallbackScope scope;
        info.openCallback(this, r);
    }
    if (r != kOk || outChannels == 0)
    {
        // Nothing to decode, so the thread ends and JoinWorkers may collect it.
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
            // Marks the request as taken. A newer one arriving during the unlocked Seek sets it
            // again and is served on the next pass.
            seekTarget = -1;
            lk.unlock();
            bool ok = decoder->Seek(target);
            lk.lock();
            // A failed seek ends the stream, unless a newer request has replaced it.
            if (gen == seekGen && !ok) eof = true;
            continue;
        }
        // Sleeps at the end of the data or without room for a full chunk: with 12288 frames queued
        // 4096 are free and it reads, with 12289 it waits. The thread also stays after the end,
        // since a seek can restart it.
        if (eof || ringFrames - ringCount < kDecodeChunk)
        {
            // Needs no predicate, as the loop tests cancel, seek and free space afresh after each
            // wake-up.
            cv.wait(lk);
            continue;
        }
        uint64_t gen = seekGen;
        lk.unlock();
        size_t got = decoder->Read(tmp.data(), kDecodeChunk);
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
            // Wraps past the end: head 16000 plus 1000 queued gives 17000, which lands on slot
            // 616. The room found before decoding still exists, since in the meantime the mixer
            // can only take frames.
            size_t at = (ringHead + ringCount + i) % ringFrames;
            std::memcpy(&ring[at * ch], &tmp[i * ch], ch * sizeof(int16_t));
        }
        ringCount += got;
    }
    // Close files and connections on this thread, not the caller's.
    decoder.reset();
    source.reset();
    lk.unlock();
    // Set last, so that a join in JoinWorkers hardly has to wait.
    workerDone = true;
}

// The caller holds the sound's mutex. Old frames vanish from the ring at once, while the seek
// itself happens later on the worker.
void SoundImpl::RequestSeekLocked(int64_t frame)
{
    ringHead = 0;
    ringCount = 0;
    eof = false;
    consumed = false;
    seekTarget = frame;
    // Lets the worker recognise a read or seek already under way as outdated.
    ++seekGen;
    cv.notify_all();
}

// Appends up to n frames to out and returns how many there were; it does not wait for more. The
// caller holds the sound's mutex.
size_t SoundImpl::PopLocked(std::vector<int16_t>& out, size_t n)
{
    n = std::min(n, ringCount);
    if (n == 0) return 0;
    const size_t ch = static_cast<size_t>(outChannels);
    size_t old = out.size();
    out.resize(old + n * ch);
    // Copies in two parts when the frames wrap: with the head at 16000, 1000 frames are 384 up to
    // the end and 616 from the start.
    size_t first = std::min(n, ringFrames - ringHead);
    std::memcpy(&out[old], &ring[ringHead * ch], first * ch * sizeof(int16_t));
    if (n > first) std::memcpy(&out[old + first * ch], &ring[0], (n - first) * ch * sizeof(int16_t));
    ringHead = (ringHead + n) % ringFrames;
    ringCount -= n;
    // Tells PlaySound that the stream must be rewound before it is played again.
    consumed = true;
    cv.notify_all();
    return n;
}

// ---- public operations ----

Result Sound::Release()
{
    // Channels playing the sound are ended. The caller must not use the pointer afterwards.
    return Impl(this)->sys->ReleaseSound(Impl(this));
}

Result Sound::GetOpenState(OpenState* state) const
{
    if (!state) return kErrInvalidParam;
    const SoundImpl* s = Impl(this);
    int st = s->openState.load();
    if (s->stream && st == kOpenStateReady)
    {
        // Playing is not a stored state but follows from streamChannel, which the system's mutex
        // guards. A whole sound is reported as ready even while it plays.
        std::lock_guard lk(s->sys->m);
        if (s->streamChannel) st = kOpenStatePlaying;
    }
    *state = static_cast<OpenState>(st);
    return kOk;
}

namespace
{
// Whether the sound's description may be read: a stream must have finished opening.
Result described(const SoundImpl* s)
{
    int st = s->openState.load();
    if (st == kOpenStateLoading || st == kOpenStateConnecting) return kErrNotReady;
    // Each later query on a failed stream repeats the error of its opening.
    if (st == kOpenStateError) return s->openResult;
    return kOk;
}
} // namespace

Result Sound::GetFormat(SoundType* type, SoundFormat* format, int* channels, int* bits) const
{
    const SoundImpl* s = Impl(this);
    if (Result r = described(s); r != kOk) return r;
    if (type) *type = s->type;
    if (format) *format = s->format;
    if (channels) *channels = s->channels;
    if (bits) *bits = s->bits;
    return kOk;
}

Result Sound::GetDefaults(float* frequency) const
{
    const SoundImpl* s = Impl(this);
    if (Result r = described(s); r != kOk) return r;
    if (frequency) *frequency = static_cast<float>(s->rate);
    return kOk;
}

Result Sound::GetLength(uint32_t* length, TimeUnit unit) const
{
    const SoundImpl* s = Impl(this);
    if (!length) return kErrInvalidParam;
    if (Result r = described(s); r != kOk) return r;
    if (s->lengthFrames < 0)
    {
        *length = kLengthUnknown;
        return kOk;
    }
    uint64_t v;
    switch (unit)
    {
    case kTimeUnitMs:
        // 441000 frames at 44100 Hz give 10000 ms; a rate of 0 gives 0 instead of a division by
        // zero.
        v = s->rate ? uint64_t(s->lengthFrames) * 1000 / uint64_t(s->rate) : 0;
        break;
    case kTimeUnitPcm:
        v = uint64_t(s->lengthFrames);
        break;
    case kTimeUnitPcmBytes:
        // Counts decoded 16-bit output, not bytes in the file: 1000 stereo frames are 4000 bytes.
        // Results too large for the parameter are capped below.
        v = uint64_t(s->lengthFrames) * uint64_t(s->outChannels) * 2;
        break;
    default:
        return kErrInvalidParam;
    }
    *length = static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFEu));
    return kOk;
}

Result Sound::GetNumTags(int* count) const
{
    const SoundImpl* s = Impl(this);
    if (!count) return kErrInvalidParam;
    if (Result r = described(s); r != kOk) return r;
    *count = static_cast<int>(s->tags.size());
    return kOk;
}

Result Sound::GetTag(const char* name, int index, Tag* tag) const
{
    const SoundImpl* s = Impl(this);
    if (!tag || index < 0) return kErrInvalidParam;
    if (Result r = described(s); r != kOk) return r;
    // Without a name the index is the tag's place, found at once.
    if (!name)
    {
        if (static_cast<size_t>(index) >= s->tags.size()) return kErrInvalidParam;
        *tag = s->tags[static_cast<size_t>(index)];
        return kOk;
    }
    // With a name, the index counts only tags of that name: for title, artist, artist, the pair
    // "artist" and 1 finds the third tag.
    int seen = 0;
    for (const Tag& t : s->tags)
    {
        if (t.name != name) continue;
        if (seen++ == index)
        {
            *tag = t;
            return kOk;
        }
    }
    return kErrInvalidParam;
}

Result Sound::SetUserData(void* data)
{
    Impl(this)->userData = data;
    return kOk;
}

Result Sound::GetUserData(void** data) const
{
    if (!data) return kErrInvalidParam;
    *data = Impl(this)->userData.load();
    return kOk;
}

Result Sound::ReadPcm(uint32_t offset, std::span<int16_t> out, uint32_t* frames) const
{
    const SoundImpl* s = Impl(this);
    if (s->stream || s->outChannels == 0 || !frames) return kErrInvalidParam;
    const size_t ch = static_cast<size_t>(s->outChannels);
    size_t total = s->pcm.size() / ch;
    // An offset equal to the length is valid and yields 0 frames.
    if (offset > total) return kErrInvalidPosition;
    // Only whole frames are copied: a span of 5 samples takes 2 stereo frames and the fifth stays
    // untouched.
    size_t n = std::min(out.size() / ch, total - offset);
    std::copy_n(s->pcm.begin() + static_cast<ptrdiff_t>(offset * ch), n * ch, out.begin());
    *frames = static_cast<uint32_t>(n);
    return kOk;
}

bool Sound::IsStream() const
{
    return Impl(this)->stream;
}

} // namespace port::sound
