// WAV reader, Ogg Vorbis and MP3 through their libraries, M3U and PLS playlists.
#include "port/sound/sound_decoder.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace port::sound
{

namespace
{

uint32_t Le32(const uint8_t* p)
{
    // The top byte is widened before its shift, since 0x80 or more moved up 24 bits as an int
    // would reach the sign bit. The bytes 10 27 00 00 (hex) give 0x2710, which is 10000.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Failure of a header read: the end of the data, or the source's own error.
Result ShortOrBad(const ByteSource& src, Result otherwise)
{
    if (src.Error() != kOk) return src.Error();
    return src.AtEnd() ? kErrFileEof : otherwise;
}

// Keeps the first two of n interleaved channels.
void KeepTwo(const int16_t* in, int16_t* out, size_t frames, int n)
{
    // Needs n of at least 2. With n = 6, output frame 1 is taken from in[6] and in[7].
    for (size_t i = 0; i < frames; ++i)
    {
        out[2 * i] = in[i * n];
        out[2 * i + 1] = in[i * n + 1];
    }
}

// ---- WAV ----

class WavDecoder final : public Decoder
{
public:
    // Only a reference is kept, so the source must outlive the decoder.
    explicit WavDecoder(ByteSource& src) : m_src(src) {}

    // Walks the chunks in stream order and stops at the data chunk with the source on its first
    // sample byte, where Read goes on. The fmt chunk has to come first because the frame size is
    // taken from it.
    Result Open()
    {
        uint8_t head[12];
        if (m_src.Read(head, 12) != 12) return ShortOrBad(m_src, kErrFormat);
        if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return kErrFormat;
        bool haveFmt = false;
        int blockAlign = 0;
        for (;;)
        {
            uint8_t ch[8];
            if (m_src.Read(ch, 8) != 8) return ShortOrBad(m_src, kErrFormat);
            // The size field does not count the pad byte that follows a body of odd length, so the
            // skips add size & 1: a size of 5 moves on by 6 bytes.
            uint32_t size = Le32(ch + 4);
            if (std::memcmp(ch, "fmt ", 4) == 0)
            {
                if (size < 16) return kErrFormat;
                uint8_t f[16];
                if (m_src.Read(f, 16) != 16) return ShortOrBad(m_src, kErrFormat);
                uint16_t tag = Le16(f);
                channels = Le16(f + 2);
                rate = static_cast<int>(Le32(f + 4));
                blockAlign = Le16(f + 12);
                bits = Le16(f + 14);
                // The size is at least 16 here, so the subtraction cannot wrap; a size of 18 skips
                // the 2 extra bytes.
                if (!Skip(size - 16 + (size & 1))) return ShortOrBad(m_src, kErrFormat);
                if (tag != 1 && tag != 0xFFFE) return kErrFormat;
                if (channels < 1 || channels > 8 || (bits != 8 && bits != 16)) return kErrFormat;
                // Pins blockAlign to the exact frame size, so it is at least 1 and can be divided
                // by, and Read can find each channel at a fixed offset. Stereo at 16 bits must
                // give 2 * 16 / 8 = 4.
                if (rate < 1000 || rate > 384000 || blockAlign != channels * bits / 8) return kErrFormat;
                haveFmt = true;
            }
            else if (std::memcmp(ch, "data", 4) == 0)
            {
                if (!haveFmt) return kErrFormat;
                m_dataStart = m_src.Tell();
                uint64_t bytes = size;
                // Sizes left at 0 or at the largest value by streaming writers mean "to the end".
                bool open = size == 0 || size == 0xFFFFFFFFu;
                // A known source size caps a chunk that claims more than is there: size 1000 with
                // 600 bytes left gives 600, or 150 frames of 4 bytes. If the source size is
                // unknown and the chunk size is open, lengthFrames stays -1 and Read runs until
                // the source ends.
                if (m_src.Size() >= 0)
                {
                    uint64_t left = static_cast<uint64_t>(m_src.Size() - m_dataStart);
                    if (open || bytes > left) bytes = left;
                    open = false;
                }
                m_frameBytes = blockAlign;
                if (!open) lengthFrames = static_cast<int64_t>(bytes / blockAlign);
                break;
            }
            else if (!Skip(static_cast<uint64_t>(size) + (size & 1)))
                return ShortOrBad(m_src, kErrFormat);
        }
        type = kSoundTypeWav;
        format = bits == 8 ? kSoundFormatPcm8 : kSoundFormatPcm16;
        outChannels = std::min(channels, 2);
        return kOk;
    }

    size_t Read(int16_t* out, size_t frames) override
    {
        // Stops at the end of the data chunk, so that chunks behind it are not played as samples.
        // With 250 frames in all and m_frame at 200, a request for 100 becomes 50.
        if (lengthFrames >= 0)
            frames = static_cast<size_t>(std::min<int64_t>(frames, lengthFrames - m_frame));
        size_t done = 0;
        uint8_t buf[4096];
        // Whole frames only: 8 channels of 16 bits take 16 bytes, so 256 frames fit.
        size_t perChunk = sizeof(buf) / m_frameBytes;
        while (done < frames)
        {
            size_t want = std::min(perChunk, frames - done);
            // The division drops an incomplete frame at the end of the source.
            size_t got = m_src.Read(buf, want * m_frameBytes) / m_frameBytes;
            if (got == 0) break;
            for (size_t i = 0; i < got; ++i)
            {
                const uint8_t* fr = buf + i * m_frameBytes;
                int16_t* o = out + (done + i) * outChannels;
                // Samples of 8 bits are unsigned with silence at 128, so 0 becomes -32768 and 255
                // becomes 32512; samples of 16 bits are already signed. Channels past outChannels
                // are passed over, since fr advances by the full source frame.
                for (int c = 0; c < outChannels; ++c)
                    o[c] = bits == 8 ? static_cast<int16_t>((fr[c] - 128) << 8)
                                     : static_cast<int16_t>(Le16(fr + 2 * c));
            }
            done += got;
            if (got < want) break;
        }
        m_frame += static_cast<int64_t>(done);
        return done;
    }

    bool Seek(int64_t frame) override
    {
        // A target equal to lengthFrames is allowed; the next Read then returns 0.
        if (!m_src.Seekable() || frame < 0 || (lengthFrames >= 0 && frame > lengthFrames)) return false;
        if (!m_src.Seek(m_dataStart + frame * m_frameBytes, SEEK_SET)) return false;
        // Has to follow the source position, because Read works out the remaining frames from it.
        m_frame = frame;
        return true;
    }

private:
    // False means that the source ended or failed before n bytes; Open then picks the result
    // through ShortOrBad. With a known size the shortage is tested before moving, and the one-byte
    // read at the end lets AtEnd() report it.
    bool Skip(uint64_t n)
    {
        if (m_src.Seekable() && m_src.Size() >= 0)
        {
            if (static_cast<uint64_t>(m_src.Size() - m_src.Tell()) < n)
            {
                m_src.Seek(0, SEEK_END);
                uint8_t b;
                m_src.Read(&b, 1); // marks the end
                return false;
            }
            return m_src.Seek(static_cast<int64_t>(n), SEEK_CUR);
        }
        // Without a usable seek the bytes are read and thrown away.
        uint8_t buf[1024];
        while (n > 0)
        {
            size_t k = static_cast<size_t>(std::min<uint64_t>(n, sizeof(buf)));
            if (m_src.Read(buf, k) != k) return false;
            n -= k;
        }
        return true;
    }

    ByteSource& m_src;
    int64_t m_dataStart = 0;
    int m_frameBytes = 1;
    int64_t m_frame = 0;
};

// ---- Ogg Vorbis ----

size_t OvRead(void* ptr, size_t size, size_t n, void* ds)
{
    // Follows fread: the result counts items, not bytes, and a size of 0 must not be divided by.
    return static_cast<ByteSource*>(ds)->Read(ptr, size * n) / (size ? size : 1);
}
int OvSeek(void* ds, ogg_int64_t off, int whence)
{
    // vorbisfile expects the fseek convention, 0 for success.
    return static_cast<ByteSource*>(ds)->Seek(off, whence) ? 0 : -1;
}
long OvTell(void* ds)
{
    return static_cast<long>(static_cast<ByteSource*>(ds)->Tell());
}

class OggDecoder final : public Decoder
{
public:
    explicit OggDecoder(ByteSource& src) : m_src(src) {}
    ~OggDecoder() override
    {
        // After a failed open vorbisfile has already cleaned up m_vf, so only a successful open is
        // cleared here.
        if (m_open) ov_clear(&m_vf);
    }

    Result Open()
    {
        // close_func stays null, so ov_clear leaves the source to its owner. Without seek_func
        // vorbisfile treats the data as a stream that is read forward only.
        ov_callbacks cb{};
        cb.read_func = &OvRead;
        if (m_src.Seekable())
        {
            cb.seek_func = &OvSeek;
            cb.tell_func = &OvTell;
        }
        int r = ov_open_callbacks(&m_src, &m_vf, nullptr, 0, cb);
        // OV_EFAULT is a fault inside the library; the other codes concern the data, so ShortOrBad
        // tells a failed or ended source from a wrong format.
        if (r != 0) return r == OV_EFAULT ? kErrFileBad : ShortOrBad(m_src, kErrFormat);
        m_open = true;
        vorbis_info* vi = ov_info(&m_vf, -1);
        if (!vi || vi->channels < 1 || vi->rate < 1000 || vi->rate > 384000) return kErrFormat;
        channels = vi->channels;
        rate = static_cast<int>(vi->rate);
        outChannels = std::min(channels, 2);
        bits = 16;
        type = kSoundTypeOggVorbis;
        format = kSoundFormatCompressed;
        if (m_src.Seekable())
        {
            ogg_int64_t total = ov_pcm_total(&m_vf, -1);
            // A negative total is an error code; the length then stays at -1, unknown.
            if (total >= 0) lengthFrames = total;
        }
        if (vorbis_comment* vc = ov_comment(&m_vf, -1))
        {
            for (int i = 0; i < vc->comments; ++i)
            {
                std::string c(vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i]));
                // Splits at the first "=", so "artist=A=B" becomes the tag ARTIST with the value
                // "A=B". Vorbis comment names ignore case, and upper case gives them one spelling.
                // Repeated names stay as separate tags.
                size_t eq = c.find('=');
                if (eq == std::string::npos) continue;
                Tag t{c.substr(0, eq), c.substr(eq + 1)};
                for (char& ch : t.name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                tags.push_back(std::move(t));
            }
        }
        return kOk;
    }

    size_t Read(int16_t* out, size_t frames) override
    {
        // ov_read often returns less than was asked for, so the loop goes on until the request is
        // filled or the stream ends.
        size_t done = 0;
        while (done < frames)
        {
            int bitstream = 0;
            long got;
            if (channels <= 2)
            {
                // With one or two channels outChannels equals channels, so the library can write
                // straight into out. The cap keeps the byte count within an int.
                size_t bytes = std::min<size_t>((frames - done) * channels * 2, 1 << 20);
                got = ov_read(&m_vf, reinterpret_cast<char*>(out + done * channels), static_cast<int>(bytes),
                              0, 2, 1, &bitstream);
            }
            else
            {
                int16_t tmp[4096];
                // Rounds the temporary buffer down to whole frames: at 6 channels a frame has 12
                // bytes, so 8192 becomes 8184.
                size_t bytes =
                    std::min((frames - done) * channels * 2, sizeof(tmp) / (channels * 2) * channels * 2);
                got = ov_read(&m_vf, reinterpret_cast<char*>(tmp), static_cast<int>(bytes), 0, 2, 1,
                              &bitstream);
                if (got > 0)
                    KeepTwo(tmp, out + done * 2, static_cast<size_t>(got) / (channels * 2), channels);
            }
            // A hole is a gap in the data after which decoding can go on. The code is negative, so
            // it must be tested before the check for the end.
            if (got == OV_HOLE) continue;
            if (got <= 0) break;
            // A chained stream that changes its layout ends here.
            vorbis_info* vi = ov_info(&m_vf, bitstream);
            // Tested before done grows, so frames already written in the other layout are not
            // counted in the result.
            if (!vi || vi->channels != channels) break;
            done += static_cast<size_t>(got) / (channels * 2);
        }
        return done;
    }

    bool Seek(int64_t frame) override
    {
        if (!m_src.Seekable()) return false;
        return ov_pcm_seek(&m_vf, frame) == 0;
    }

private:
    ByteSource& m_src;
    OggVorbis_File m_vf{};
    bool m_open = false;
};

// ---- MP3 ----

mpg123_ssize_t MpRead(void* ds, void* buf, size_t n)
{
    auto* s = static_cast<ByteSource*>(ds);
    size_t k = s->Read(buf, n);
    // mpg123 takes 0 as the end of the data and a negative value as a failure, so an empty read
    // has to be told apart by the source's error.
    if (k == 0 && s->Error() != kOk) return -1;
    return static_cast<mpg123_ssize_t>(k);
}
off_t MpSeek(void* ds, off_t off, int whence)
{
    auto* s = static_cast<ByteSource*>(ds);
    if (!s->Seekable() || !s->Seek(off, whence)) return -1;
    // Follows lseek: the new absolute position, or -1 on failure.
    return static_cast<off_t>(s->Tell());
}

class Mp3Decoder final : public Decoder
{
public:
    explicit Mp3Decoder(ByteSource& src) : m_src(src) {}
    ~Mp3Decoder() override
    {
        // The handle exists from mpg123_new on, so this also cleans up after an Open that failed
        // halfway.
        if (m_mh)
        {
            mpg123_close(m_mh);
            mpg123_delete(m_mh);
        }
    }

    Result Open()
    {
        static std::once_flag once;
        // Runs the library's setup once per process, even when several threads open sounds at the
        // same time.
        std::call_once(once, [] { mpg123_init(); });
        int err = 0;
        m_mh = mpg123_new(nullptr, &err);
        if (!m_mh) return kErrFileBad;
        mpg123_param(m_mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted output formats, then allows signed 16-bit mono and stereo at every
        // rate the library lists. Read relies on this when it counts 2 bytes per sample.
        mpg123_format_none(m_mh);
        const long* rates = nullptr;
        size_t nrates = 0;
        mpg123_rates(&rates, &nrates);
        for (size_t i = 0; i < nrates; ++i)
            mpg123_format(m_mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The callbacks must be in place before the handle is opened. The cleanup callback is
        // null, so closing leaves the source to its owner.
        if (mpg123_replace_reader_handle(m_mh, &MpRead, &MpSeek, nullptr) != MPG123_OK) return kErrFileBad;
        if (mpg123_open_handle(m_mh, &m_src) != MPG123_OK) return ShortOrBad(m_src, kErrFormat);
        long r = 0;
        int ch = 0, enc = 0;
        if (mpg123_getformat(m_mh, &r, &ch, &enc) != MPG123_OK) return ShortOrBad(m_src, kErrFormat);
        rate = static_cast<int>(r);
        channels = ch;
        outChannels = std::min(ch, 2);
        bits = 16;
        type = kSoundTypeMpeg;
        format = kSoundFormatCompressed;
        // The scan parses every frame to get an exact length instead of an estimate, which costs a
        // pass over the whole source. It needs seeking to return to the start, so other sources
        // keep the length -1.
        if (m_src.Seekable() && mpg123_scan(m_mh) == MPG123_OK)
        {
            off_t len = mpg123_length(m_mh);
            if (len >= 0) lengthFrames = len;
        }
        return kOk;
    }

    size_t Read(int16_t* out, size_t frames) override
    {
        size_t done = 0;
        while (done < frames)
        {
            size_t got = 0;
            int r = mpg123_read(m_mh, reinterpret_cast<unsigned char*>(out + done * outChannels),
                                (frames - done) * outChannels * 2, &got);
            // Counted before the result code is looked at, because mpg123 can deliver the last
            // samples together with a code other than MPG123_OK.
            done += got / (outChannels * 2);
            if (r == MPG123_NEW_FORMAT)
            {
                long nr = 0;
                int nc = 0, ne = 0;
                mpg123_getformat(m_mh, &nr, &nc, &ne);
                if (nc != channels) break; // a layout change ends the sound
                continue;
            }
            if (r != MPG123_OK || got == 0) break;
        }
        return done;
    }

    bool Seek(int64_t frame) override
    {
        if (!m_src.Seekable()) return false;
        return mpg123_seek(m_mh, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    ByteSource& m_src;
    mpg123_handle* m_mh = nullptr;
};

// ---- playlists ----

class PlaylistDecoder final : public Decoder
{
public:
    // A playlist has no samples; its entries are found in tags.
    size_t Read(int16_t*, size_t) override { return 0; }
    bool Seek(int64_t) override { return false; }
};

std::string Lower(std::string s)
{
    // The cast matters for bytes above 0x7F: tolower is undefined for negative values other than
    // EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string Trim(const std::string& s)
{
    // Carriage returns are trimmed too, so lines ending in "\r\n" need no special handling in
    // SplitLines.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // The comparison includes the size itself, so text after the last newline still forms a line,
    // and "a\n" gives "a" and an empty line. The last step sets at to size + 1, which ends the
    // loop.
    while (at <= text.size())
    {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(Trim(text.substr(at, nl - at)));
        at = nl + 1;
    }
    return lines;
}

bool LooksLikeEntry(const std::string& line)
{
    // Serves text that has neither an M3U header nor a playlist name. Every entry line must pass
    // then, so one line such as "hello world" rejects the whole text.
    std::string l = Lower(line);
    if (l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0) return true;
    for (const char* ext : {".ogg", ".mp3", ".wav", ".m3u", ".pls"})
        if (EndsWith(l, ext)) return true;
    return false;
}

// Tags of a playlist text, or false when the text is no playlist.
bool ParsePlaylist(std::string text, const std::string& nameHint, std::vector<Tag>* tags)
{
    // Left in place, these bytes would keep the first line from matching a playlist header.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // Control characters other than tab and line ends mark binary data.
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
    std::vector<std::string> lines = SplitLines(text);
    std::string first;
    for (const std::string& l : lines)
        if (!l.empty())
        {
            first = Lower(l);
            break;
        }
    std::string hint = Lower(nameHint);
    if (first == "[playlist]" || EndsWith(hint, ".pls"))
    {
        // Keyed by entry number, so File2 comes before File10 whatever their order in the text. A
        // repeated number keeps its last value.
        std::map<long, std::string> files, titles;
        for (const std::string& l : lines)
        {
            size_t eq = l.find('=');
            if (eq == std::string::npos) continue;
            std::string key = Lower(Trim(l.substr(0, eq)));
            std::string value = Trim(l.substr(eq + 1));
            // strtol gives 0 when no digits follow the prefix.
            auto number = [&](size_t from) { return std::strtol(key.c_str() + from, nullptr, 10); };
            if (key.rfind("file", 0) == 0 && key.size() > 4)
                files[number(4)] = value;
            else if (key.rfind("title", 0) == 0 && key.size() > 5)
                titles[number(5)] = value;
        }
        for (auto& [n, f] : files)
        {
            // Each FILE tag is directly followed by its TITLE, if there is one; a title without a
            // file of the same number is dropped.
            tags->push_back({"FILE", f});
            auto t = titles.find(n);
            if (t != titles.end()) tags->push_back({"TITLE", t->second});
        }
        // The header alone makes an empty list valid, while a match by name only needs at least
        // one file entry.
        return first == "[playlist]" || !files.empty();
    }
    bool extended = first == "#extm3u";
    bool named = EndsWith(hint, ".m3u") || EndsWith(hint, ".m3u8");
    std::string title;
    for (const std::string& l : lines)
    {
        if (l.empty()) continue;
        if (l[0] == '#')
        {
            if (Lower(l).rfind("#extinf:", 0) == 0)
            {
                // Takes the text after the first comma: "#EXTINF:123,Artist - Song" gives "Artist
                // - Song". The title waits for the next entry line.
                size_t comma = l.find(',');
                if (comma != std::string::npos) title = Trim(l.substr(comma + 1));
            }
            continue;
        }
        // Tags pushed before this return are discarded by OpenDecoder together with its decoder.
        if (!extended && !named && !LooksLikeEntry(l)) return false;
        tags->push_back({"FILE", l});
        if (!title.empty()) tags->push_back({"TITLE", title});
        // Keeps the title from being given to the next entry as well.
        title.clear();
    }
    return extended || named || !tags->empty();
}

} // namespace

// Writes *decoder only on success. The audio decoders keep a reference to the source, so it must
// live as long as they do.
Result OpenDecoder(ByteSource& source, const std::string& nameHint, std::unique_ptr<Decoder>* decoder)
{
    uint8_t head[12] = {};
    // Has to leave the bytes unread, since each decoder's Open reads the header again from the
    // start.
    size_t n = source.Peek(head, sizeof(head));
    if (source.Error() != kOk) return source.Error();
    if (n >= 4 && std::memcmp(head, "RIFF", 4) == 0)
    {
        if (n < 12) return kErrFileEof;
        auto d = std::make_unique<WavDecoder>(source);
        if (Result r = d->Open(); r != kOk) return r;
        *decoder = std::move(d);
        return kOk;
    }
    if (n >= 4 && std::memcmp(head, "OggS", 4) == 0)
    {
        auto d = std::make_unique<OggDecoder>(source);
        if (Result r = d->Open(); r != kOk) return r;
        *decoder = std::move(d);
        return kOk;
    }
    // Either a leading ID3 tag or an MPEG frame header, whose first 11 bits are all set: FF FB
    // passes because 0xFB & 0xE0 is 0xE0.
    if ((n >= 3 && std::memcmp(head, "ID3", 3) == 0) ||
        (n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0))
    {
        auto d = std::make_unique<Mp3Decoder>(source);
        if (Result r = d->Open(); r != kOk) return r;
        *decoder = std::move(d);
        return kOk;
    }
    // Comes after the MP3 test, which can already decide on 2 or 3 bytes.
    if (n < 4) return kErrFileEof;
    // Text: perhaps a playlist. Playlists are small; longer text is no playlist.
    constexpr size_t kMaxPlaylist = 1 << 20;
    std::string text;
    char buf[4096];
    // The text may grow past the limit by up to one buffer, which is how the check below
    // recognizes text that is too long. A short read means the end or a failure, so Error() is
    // asked afterwards.
    while (text.size() <= kMaxPlaylist)
    {
        size_t k = source.Read(buf, sizeof(buf));
        text.append(buf, k);
        if (k < sizeof(buf)) break;
    }
    if (source.Error() != kOk) return source.Error();
    if (text.size() > kMaxPlaylist) return kErrFormat;
    auto d = std::make_unique<PlaylistDecoder>();
    if (!ParsePlaylist(std::move(text), nameHint, &d->tags)) return kErrFormat;
    d->type = kSoundTypePlaylist;
    *decoder = std::move(d);
    return kOk;
}

} // namespace port::sound
