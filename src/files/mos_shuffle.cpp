/*
 * Builds a seeded permutation of an alphabet and uses it to substitute the characters of a text or
 * to undo that. The constructor fills two lookup tables, one the inverse of the other, and
 * Shuffle_Apply picks one by direction. An undo needs the alphabet and seed of the substitution,
 * since together they fix the permutation.
 */
#include "files/mos_shuffle.h"

#include "base/mat_rng_uniform.h"
#include "base/mos_static.h"
#include "base/mos_unicode.h"
#include "files/mos_file_constants.h"

#include <vector>

MOS_Shuffle::MOS_Shuffle(std::u16string_view alphabet, int32_t seed)
{
    MAT_RNG_Uniform rng;
    rng.RNG_Uniform_Seed(uint32_t(seed));
    std::u16string work(alphabet), shuffled;
    shuffled.reserve(work.size());
    // Draws without replacement, so shuffled holds each unit of the alphabet once more. For "abc"
    // and picks k = 2, 0, 0 it becomes "cab": a maps to c, b to a and c to b.
    while (!work.empty())
    {
        const size_t k = rng.RNG_Uniform_Next() % uint32_t(work.size());
        shuffled += work[k];
        work.erase(k, 1);
    }
    // Zero marks a unit without a substitute, which Shuffle_Apply leaves as it is.
    for (int i = 0; i < 256; ++i) m_Forward[i] = m_Backward[i] = 0;
    for (size_t i = 0; i < alphabet.size(); ++i)
    {
        m_Forward[alphabet[i] & 0xFF] = shuffled[i];
        m_Backward[shuffled[i] & 0xFF] = alphabet[i];
    }
}

std::u16string& MOS_Shuffle::Shuffle_Apply(std::u16string& result, std::u16string_view source, int direction,
                                           int encode) const
{
    std::u16string input;
    if (direction == 0 && encode)
    {
        // One UTF-16 unit needs at most 3 UTF-8 bytes; a surrogate pair takes 4 for its two units.
        std::string utf8(source.size() * 3, '\0');
        const ptrdiff_t n = MOS_UTF16ToUTF8(source.data(), source.size(), utf8.data());
        utf8.resize(n < 0 ? 0 : size_t(n));
        std::string base64(MOS_Base64_EncodedSize(utf8.size()), '\0');
        MOS_Base64_EncodeTo(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), base64.data());
        input.assign(base64.begin(), base64.end());
    }
    else
        input.assign(source);
    const char16_t* table = direction == 0 ? m_Forward : m_Backward;
    for (char16_t& c : input)
        if (const char16_t t = table[c & 0xFF]) c = t;
    if (direction == 1 && encode)
    {
        std::string base64(input.size(), '\0');
        // A question mark is no Base64 character, so a unit from 0x80 up is not cut down to a
        // valid one.
        for (size_t i = 0; i < input.size(); ++i) base64[i] = input[i] < 0x80 ? char(input[i]) : '?';
        std::vector<unsigned char> bytes(MOS_Base64_DecodedBound(base64.data(), base64.size()) + 1);
        const ptrdiff_t n = MOS_Base64_DecodeTo(base64.data(), base64.size(), bytes.data());
        result.clear();
        if (n < 0) return result;
        size_t length = 0;
        while (length < size_t(n) && bytes[length] != 0) ++length;
        // Decoded apart from result, which is already cleared, so bad UTF-8 midway gives the empty
        // text and not a part of it.
        std::u16string text;
        const unsigned char* p = bytes.data();
        const unsigned char* end = p + length;
        while (p < end)
        {
            uint32_t cp = 0;
            const int used = MOS_UTF8_DecodeCharN(p, end, &cp);
            if (used <= 0) return result;
            char16_t units[2];
            text.append(units, size_t(MOS_StringT<24, 1>::StringT_EncodeUTF16(units, cp)));
            p += used;
        }
        result = std::move(text);
        return result;
    }
    result = std::move(input);
    return result;
}

const MOS_Shuffle& MOS_Shuffle::GetCacheInstance()
{
    static MOS_Static::Node<MOS_Shuffle, 1> node;
    if (MOS_Shuffle* s = node.Node_PeekInstance()) return *s;
    return *node.Node_GetInstance(
        [](MOS_Shuffle* s)
        { new (s) MOS_Shuffle(MOS_FileConstants::kShuffleAlphabet, MOS_FileConstants::kShuffleSeed); });
}
