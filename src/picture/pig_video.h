// Animated pictures (".vid"): a key frame and frames of run-length coded changes, with clips.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

class PIG_Video
{
public:
    struct Frame
    {
        Frame();
        std::vector<uint16_t> m_Codes;
        std::vector<uint16_t> m_Pixels16;
        std::vector<uint32_t> m_Pixels32;
        PIG_Rectangle m_Update;
    };
    struct FrameRange
    {
        int32_t m_First = 0;
        int32_t m_End = 0;
    };

    PIG_Video() = default;
    // False when the file cannot be opened or is not a valid video (logged).
    bool Load(const MOS_FileName& file);
    void Reconstruct(PIG_Point size, int32_t is16Bit);
    // Frame 0 copies the key frame; frame n applies its changes to a destination holding frame n - 1.
    // False for a frame number beyond the frames, the other pixel size, or a frame that leaves the picture.
    bool DecompressFrame(int32_t frame, PIG_Bitmap16& destination) const;
    bool DecompressFrame_2(int32_t frame, PIG_Bitmap32& destination) const;
    PIG_Rectangle GetUpdateRectangle(int32_t frame) const;
    int32_t GetFrameCount() const { return int32_t(m_Frames.size()); }

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Is16Bit = 0;
    PIG_Bitmap16 m_Key16;
    PIG_Bitmap32 m_Key32;
    std::vector<std::unique_ptr<Frame>> m_Frames;
    std::vector<FrameRange> m_Ranges;

private:
    template <class P, class Fn>
    bool Apply(int32_t frame, PIG_Bitmap<P>& destination, const PIG_Bitmap<P>& key, Fn pixels) const;
};
