// Decoders: WAV (our reader), Ogg Vorbis (libvorbisfile), MP3 (libmpg123), and the playlist
// reader (M3U, PLS). All give 16-bit interleaved frames of at most two channels.
#pragma once

#include "port/sound/sound_source.h"

#include <memory>
#include <string>
#include <vector>

namespace port::sound
{

class Decoder
{
public:
    virtual ~Decoder() = default;
    // Up to frames frames into out (frames * outChannels values); 0 at the end.
    virtual size_t Read(int16_t* out, size_t frames) = 0;
    // To an absolute frame; false when the source cannot seek.
    virtual bool Seek(int64_t frame) = 0;

    SoundType type = kSoundTypeUnknown;
    SoundFormat format = kSoundFormatNone;
    int channels = 0;    // of the source
    int outChannels = 0; // 1 or 2; 0 for a playlist
    int bits = 0;
    int rate = 0;
    int64_t lengthFrames = -1; // -1 unknown
    std::vector<Tag> tags;
};

// Finds the format by the first bytes (and by the name's extension for playlists) and opens
// its decoder. kErrFileEof when the data ends before that is possible, kErrFormat when
// the data is none of ours, the source's own error when it failed.
Result OpenDecoder(ByteSource& source, const std::string& nameHint, std::unique_ptr<Decoder>* decoder);

} // namespace port::sound
