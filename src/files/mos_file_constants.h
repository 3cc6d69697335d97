// Fixed values of the program's file formats: the seeds of the data envelope, the text that mixes
// the names of cached files, and the alphabet and seed of name substitution. They only make the
// stored bytes unreadable at a glance; they obfuscate and never protect anything. Changing one
// makes every file written with the old value unreadable.
#pragma once

#include <cstdint>

namespace MOS_FileConstants
{
// Key stream seeds of the envelope types 1 and 2 (index 0 is unused).
inline constexpr uint32_t kEnvelopeSeeds[3] = {0u, 0x5A17C3E9u, 0x2D94B07Fu};

// 64 printable characters mixed into the names of cached files.
inline constexpr char kNameMixText[] = "Tq7#Lw2pXe9ZrV4mHs8KdN1cYb6JuG3oFi5AaPn0BxRtEk_SjQhWl-CgDvMz+OfU";

// The 72 characters that name substitution replaces, and its seed.
inline constexpr char16_t kShuffleAlphabet[] =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/=\\:._-~ ";
inline constexpr int32_t kShuffleSeed = 0x3C6EF372;
} // namespace MOS_FileConstants
