// The descriptor of a short list of 32-bit floats read from and written to DES and JSON.
#pragma once

#include <bit>
#include <cstdint>

struct MOS_FloatList
{
    const float* m_Current; // the values now held, or null
    float* m_Target;        // where values read are stored
    int32_t m_Count;
};

// The finite range that colour components read are clamped into: the largest float below 2^123.
constexpr float MOS_COLOR_BOUND = std::bit_cast<float>(0x7CFFFFFFu); // 1.0633823e37
