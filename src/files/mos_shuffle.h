// Name substitution: every character of an alphabet is replaced by another of the same alphabet,
// following a permutation derived from the alphabet and a seed. It hides names in index files from a
// casual look; it protects nothing. Tables index by the low 8 bits of a unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class MOS_Shuffle
{
public:
    MOS_Shuffle(std::u16string_view alphabet, int32_t seed);

    // direction 0 substitutes, 1 undoes. With encode the text goes through UTF-8 and Base64 first
    // (and back after undoing); an undo that meets invalid data gives the empty text.
    std::u16string& Shuffle_Apply(std::u16string& result, std::u16string_view source, int direction,
                                  int encode) const;

    // The instance of the download cache and the file version index.
    static const MOS_Shuffle& GetCacheInstance();
    // Shuffle_Apply of the cache instance, without encoding.
    static std::u16string Shuffle_ApplyCache(std::u16string_view source, int direction)
    {
        std::u16string result;
        return GetCacheInstance().Shuffle_Apply(result, source, direction, 0);
    }

private:
    char16_t m_Forward[256];
    char16_t m_Backward[256];
};
