/*
 * Checks that the character substitution can be undone, leaves a character outside its alphabet
 * alone, and is the same for equal alphabet and seed. The third argument of Shuffle_Apply is 0 to
 * apply and 1 to undo; the fourth adds a Base64 step over UTF-8.
 */
#include "files/mos_shuffle.h"

#include "files/mos_file_constants.h"

#include <gtest/gtest.h>

TEST(Shuffle, RoundTripsAndPassThrough)
{
    const MOS_Shuffle& s = MOS_Shuffle::GetCacheInstance();
    const std::u16string texts[] = {
        u"", u"cache\\Some_File-1.png", u"a#b", u"http://x.y/z?q=1&r=~2",
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\\:._-~ "};
    for (const auto& text : texts)
    {
        std::u16string there, back;
        s.Shuffle_Apply(there, text, 0, 0);
        EXPECT_EQ(text.size(), there.size());
        s.Shuffle_Apply(back, there, 1, 0);
        EXPECT_EQ(text, back);
        // A short text may map to itself by chance, so only a longer one must change.
        if (text.size() > 20)
        {
            EXPECT_NE(text, there);
        }
    }
    std::u16string out;
    EXPECT_EQ(u"#", s.Shuffle_Apply(out, u"#", 0, 0));
    EXPECT_EQ(u"#", s.Shuffle_Apply(out, u"#", 1, 0));
    // Every alphabet character maps into the alphabet.
    const std::u16string alphabet(MOS_FileConstants::kShuffleAlphabet);
    s.Shuffle_Apply(out, alphabet, 0, 0);
    for (char16_t c : out) EXPECT_NE(std::u16string::npos, alphabet.find(c));
}

TEST(Shuffle, EncodeStep)
{
    const MOS_Shuffle& s = MOS_Shuffle::GetCacheInstance();
    std::u16string there, back;
    s.Shuffle_Apply(there, u"\u00e4", 0, 1);
    EXPECT_EQ(4u, there.size()); // the Base64 of its two UTF-8 bytes
    EXPECT_EQ(u"\u00e4", s.Shuffle_Apply(back, there, 1, 1));
    EXPECT_EQ(u"", s.Shuffle_Apply(back, u"", 1, 1));
    // Base64 of the bytes FF FE, substituted: not UTF-8.
    std::u16string bad;
    // The encode step is off here, so the ready Base64 text is only substituted. Undoing it with
    // the step on decodes to bytes that are not UTF-8 and gives an empty string.
    s.Shuffle_Apply(bad, u"//4=", 0, 0);
    EXPECT_EQ(u"", s.Shuffle_Apply(back, bad, 1, 1));
}

TEST(Shuffle, SameAlphabetAndSeedSamePermutation)
{
    MOS_Shuffle a(u"abc", 7), b(u"abc", 7);
    std::u16string x, y;
    EXPECT_EQ(a.Shuffle_Apply(x, u"abcabc", 0, 0), b.Shuffle_Apply(y, u"abcabc", 0, 0));
}
