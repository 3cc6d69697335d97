#include "base/mos_unicode.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;
using String = MOS_StringT<24, 1>;

TEST(MosUnicode, DecodeUTF8)
{
    LogCapture log;
    struct Case
    {
        Bytes bytes;
        int used;
        uint32_t cp;
    } cases[] = {
        {{0x41, 0}, 1, 0x41},
        {{0xC3, 0xBC, 0}, 2, 0xFC},
        {{0xE2, 0x82, 0xAC, 0}, 3, 0x20AC},
        {{0xF0, 0x9F, 0x98, 0x80, 0}, 4, 0x1F600},
        {{0xC0, 0x80, 0}, 2, 0}, // overlong forms are accepted
        {{0xC3, 0}, 0, 0},
        {{0xED, 0xA0, 0x80, 0}, 0, 0},       // an encoded surrogate
        {{0xF4, 0x90, 0x80, 0x80, 0}, 0, 0}, // above U+10FFFF
        {{0x80, 0}, 0, 0},
        {{0xF8, 0x80, 0x80, 0x80, 0x80, 0}, 0, 0},
        {{0xE2, 0x28, 0xA1, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes[0]);
        uint32_t cp = 0xDEAD;
        EXPECT_EQ(c.used, String::StringT_DecodeUTF8(c.bytes.data(), &cp));
        if (c.used)
        {
            EXPECT_EQ(c.cp, cp);
        }
        EXPECT_EQ(c.used, MOS_UTF8_DecodeCharN(c.bytes.data(), c.bytes.data() + c.bytes.size() - 1, nullptr));
    }
    EXPECT_EQ("wrong utf 8 encoding", log.m_Lines.front());
    // A sequence cut by the end of a counted text.
    const unsigned char cut[] = {0xE2, 0x82, 0xAC};
    EXPECT_EQ(0, MOS_UTF8_DecodeCharN(cut, cut + 2, nullptr));
}

TEST(MosUnicode, DecodeAndEncodeUTF16)
{
    LogCapture log;
    uint32_t cp = 0;
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(2, String::StringT_DecodeUTF16(pair, &cp));
    EXPECT_EQ(0x1F600u, cp);
    const char16_t broken[] = {0xD83D, 0x41, 0};
    EXPECT_EQ(0, String::StringT_DecodeUTF16(broken, &cp));
    const char16_t lone[] = {0xDE00, 0};
    EXPECT_EQ(0, String::StringT_DecodeUTF16(lone, &cp));
    EXPECT_EQ(0, MOS_UTF16_DecodeCharN(pair, pair + 1, &cp));
    EXPECT_EQ("wrong utf 16 encoding", log.m_Lines.front());

    char16_t out[2];
    ASSERT_EQ(2, String::StringT_EncodeUTF16(out, 0x1F600));
    EXPECT_EQ(0xD83D, out[0]);
    EXPECT_EQ(0xDE00, out[1]);
    ASSERT_EQ(1, String::StringT_EncodeUTF16(out, 0x20AC));
    EXPECT_EQ(0x20AC, out[0]);
}

TEST(MosUnicode, EncodeUTF8)
{
    struct Case
    {
        uint32_t cp;
        Bytes bytes;
    } cases[] = {
        {0x41, {0x41}},
        {0x7FF, {0xDF, 0xBF}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x80000000, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cp);
        CON_Array1D<char, 1> bytes;
        DynamicAllocator_AppendUTF8(bytes, c.cp);
        Bytes got(bytes.begin(), bytes.end());
        EXPECT_EQ(c.bytes, got);
    }
    CON_Array1D<char16_t, 1> units;
    DynamicAllocator_AppendCodePoint(units, 0x1F600);
    DynamicAllocator_AppendCodePoint(units, 0x41);
    EXPECT_EQ((std::u16string{0xD83D, 0xDE00, 0x41}), std::u16string(units.begin(), units.end()));
}

TEST(MosUnicode, WholeTextsBothWays)
{
    LogCapture log;
    // Long enough to use the word-wise paths, with every sequence length.
    std::string utf8 = "Gr\xC3\xBC\xC3\x9F"
                       "e, \xE2\x82\xAC 5 \xF0\x9F\x98\x80 und viel mehr Text dahinter!";
    std::u16string utf16 = u"Gr\u00fc\u00dfe, \u20ac 5 \U0001F600 und viel mehr Text dahinter!";
    MOS_StringT<24, 1> s;
    ASSERT_EQ(1, MOS_StringT_SetFromUTF8(s, utf8.c_str(), -1));
    EXPECT_EQ(utf16, std::u16string(s.StringMemory_GetText(), s.StringMemory_GetLength()));
    MOS_StringMemory<char, 1024, 1> back;
    ASSERT_EQ(1, s.StringT_ToUTF8(back));
    EXPECT_EQ(utf8, std::string(back.StringMemory_GetText(), back.StringMemory_GetLength()));

    // A broken sequence empties the string; a broken UTF-16 string leaves the target unchanged.
    std::string bad = utf8 + "\xC3";
    EXPECT_EQ(0, MOS_StringT_SetFromUTF8(s, bad.c_str(), static_cast<int32_t>(bad.size())));
    EXPECT_EQ(0, s.StringMemory_GetLength());
    const char16_t lone[] = {u'a', 0xD800, 0};
    MOS_StringT<24, 1> broken(lone);
    EXPECT_EQ(0, broken.StringT_ToUTF8(back));
    EXPECT_EQ(utf8, std::string(back.StringMemory_GetText(), back.StringMemory_GetLength()));
}

TEST(MosUnicode, ReplacingConversionMendsLoneSurrogatesAndStopsAtTheCap)
{
    const struct
    {
        std::u16string text;
        size_t maxBytes;
        std::string bytes;
    } cases[] = {
        {u"Gr\u00fc\u00dfe \u20ac", SIZE_MAX, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {u"\U0001F600!", SIZE_MAX, "\xF0\x9F\x98\x80!"},
        // A high surrogate at the end, one before a non-surrogate and a low one alone: U+FFFD each.
        {std::u16string{u'a', 0xD800}, SIZE_MAX, "a\xEF\xBF\xBD"},
        {std::u16string{0xD83D, u'b'}, SIZE_MAX, "\xEF\xBF\xBD" "b"},
        {std::u16string{0xDE00, u'c'}, SIZE_MAX, "\xEF\xBF\xBD" "c"},
        // The cap keeps whole code points only.
        {u"ab\u20ac", 4, "ab"},
        {u"ab\u20ac", 5, "ab\xE2\x82\xAC"},
        {u"\U0001F600", 3, ""},
        {u"", 10, ""},
    };
    LogCapture log;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n++);
        EXPECT_EQ(MOS_UTF16ToUTF8Replacing(c.text, c.maxBytes), c.bytes);
    }
}

std::string Encode(const std::string& bytes)
{
    CON_Array1D<char, 1> out;
    MOS_Base64_Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int32_t>(bytes.size()), out);
    return std::string(out.begin(), out.end());
}

int Decode(const std::string& text, std::string& bytes)
{
    CON_Array1D<unsigned char, 1> out;
    int ok = MOS_Base64_Decode(text.data(), static_cast<int32_t>(text.size()), out);
    bytes.assign(out.begin(), out.end());
    return ok;
}

TEST(MosBase64, RoundTrips)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\x00\xFE", 3), "/wD+"},
    };
    for (const auto& [bytes, text] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(text, Encode(bytes));
        std::string decoded;
        EXPECT_EQ(1, Decode(text, decoded));
        EXPECT_EQ(bytes, decoded);
    }
    std::string decoded;
    EXPECT_EQ(1, Decode("Zm9v\r\nYmE=\n", decoded));
    EXPECT_EQ("fooba", decoded);
    // Only complete groups count.
    EXPECT_EQ(1, Decode("Zm9vYm", decoded));
    EXPECT_EQ("foo", decoded);
}

// A text of 16-bit units decodes as the same characters held as bytes; units above 0x7F are
// skipped like any other character outside the alphabet.
TEST(MosBase64, SixteenBitUnits)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", ""},
        {u"Zg==", "f"},
        {u"Zm9vYmFy", "foobar"},
        {u"Zm9vYmFyZm9vYmFy", "foobarfoobar"},
        {u"/wD+", std::string("\xFF\x00\xFE", 3)},
        {u"Zm9v\r\nYmE=\n", "fooba"},
        {u"Z\u00e9m9vYmFy", "foobar"},
        {u"Zm9v\u0141Ym\uFF21Fy", "foobar"},
        {u"\u017AZm9vYmFy\u017A", "foobar"},
        {u"Zm9vYm", "foo"},
        {u"Zm9vYmE=\u00e9", "fooba"},
    };
    for (const auto& [text, bytes] : cases)
    {
        SCOPED_TRACE(bytes);
        std::vector<unsigned char> out(MOS_Base64_DecodedBound(text.data(), text.size()) + 1);
        const ptrdiff_t n = MOS_Base64_DecodeTo(text.data(), text.size(), out.data());
        ASSERT_EQ(n, static_cast<ptrdiff_t>(bytes.size()));
        EXPECT_EQ(std::string(out.begin(), out.begin() + n), bytes);
    }
    for (const char16_t* text : {u"QUJD=", u"QUJDRA==QUJD", u"=QUJ", u"QU=D", u"QQ==\u00e9RA=="})
    {
        const std::u16string t(text);
        std::vector<unsigned char> out(MOS_Base64_DecodedBound(t.data(), t.size()) + 1);
        EXPECT_EQ(MOS_Base64_DecodeTo(t.data(), t.size(), out.data()), -1);
    }
}

TEST(MosBase64, MalformedTextIsRejected)
{
    LogCapture log;
    for (const char* text :
         {"QUJD=", "QUJDRA=", "QUJDRA==QUJD", "Q===", "=QUJ", "QU=D", "QUJD==", "QQ==RA=="})
    {
        SCOPED_TRACE(text);
        std::string decoded = "previous";
        EXPECT_EQ(0, Decode(text, decoded));
        EXPECT_EQ("", decoded);
    }
    EXPECT_EQ("[ERROR] MOS_Base64_Decode() - malformed base64 text", log.m_Lines.front());
}
} // namespace

namespace
{
// The word-wise whole-text paths must agree with the code-point decoders on every text.
TEST(MosUnicode, WholeTextPathsAgreeWithTheDecoders)
{
    LogCapture log;
    const std::vector<Bytes> pieces = {
        {'a'},
        {'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'},
        {0xC3, 0xBC},
        {0xE2, 0x82, 0xAC},
        {0xF0, 0x9F, 0x98, 0x80},
        {0xC3},             // cut sequence
        {0xED, 0xA0, 0x80}, // encoded surrogate
        {0x80},             // stray continuation
    };
    uint32_t seed = 99;
    for (int round = 0; round < 400; ++round)
    {
        Bytes text;
        int count = 1 + round % 23;
        bool allowBroken = round % 3 == 0;
        for (int i = 0; i < count; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            size_t k = (seed >> 16) % (allowBroken ? pieces.size() : 5);
            text.insert(text.end(), pieces[k].begin(), pieces[k].end());
        }
        // Reference: one code point at a time.
        std::u16string expected;
        bool valid = true;
        for (size_t i = 0; i < text.size();)
        {
            uint32_t cp;
            int used = MOS_UTF8_DecodeCharN(text.data() + i, text.data() + text.size(), &cp);
            if (!used)
            {
                valid = false;
                break;
            }
            char16_t units[2];
            expected.append(units, static_cast<size_t>(String::StringT_EncodeUTF16(units, cp)));
            i += static_cast<size_t>(used);
        }
        SCOPED_TRACE(round);
        std::u16string got(text.size(), u'\0');
        ptrdiff_t n = MOS_UTF8ToUTF16(reinterpret_cast<const char*>(text.data()), text.size(), got.data());
        ASSERT_EQ(valid, n >= 0);
        if (!valid) continue;
        got.resize(static_cast<size_t>(n));
        ASSERT_EQ(expected, got);
        std::string back(expected.size() * 3, '\0');
        ptrdiff_t m = MOS_UTF16ToUTF8(expected.data(), expected.size(), back.data());
        ASSERT_EQ(static_cast<ptrdiff_t>(text.size()), m);
        back.resize(static_cast<size_t>(m));
        EXPECT_EQ(std::string(text.begin(), text.end()), back);
    }
}
} // namespace
