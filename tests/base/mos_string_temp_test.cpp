#include "base/mos_string.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Str = MOS_StringT<24, 1>;

std::u16string TempText(const Str& s)
{
    return std::u16string(s.StringMemory_GetText(), size_t(s.StringMemory_GetLength()));
}

TEST(StringViews, NullTextGivesEmptyView)
{
    MOS_StringTemp w(static_cast<const char16_t*>(nullptr));
    MOS_CStringTemp c(static_cast<const char*>(nullptr));
    EXPECT_EQ(w.m_Length, 0);
    ASSERT_NE(w.m_Text, nullptr);
    EXPECT_EQ(w.m_Text[0], 0);
    EXPECT_EQ(c.m_Length, 0);
    ASSERT_NE(c.m_Text, nullptr);
    EXPECT_EQ(MOS_StringTemp::StringTemp_GetEmpty().m_Length, 0);
    EXPECT_EQ(MOS_CStringTemp::CStringTemp_GetEmpty().m_Length, 0);
}

TEST(StringViews, Comparisons)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int compare;
        int noCase;
    };
    const Case cases[] = {
        {u"abc", u"abd", -1, -1},
        {u"ab", u"abc", -1, -1},
        {u"abc", u"ab", 1, 1},
        {u"ABC", u"abc", -32, 0},
        {u"[", u"a", -6, -6},
        {u"", u"", 0, 0},
        {u"\uFFFF", u"a", 0xFFFF - 0x61, 0xFFFF - 0x61},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.a, k.a + MOS_WStringLength(k.a)));
        EXPECT_EQ(MOS_StringTemp(k.a).StringTemp_Compare(k.b), k.compare);
        EXPECT_EQ(MOS_StringTemp(k.a).StringTemp_CompareNoCase(k.b), k.noCase);
    }
    EXPECT_EQ(MOS_StringTemp(u"FILE").StringTemp_CompareNoCaseChars("file"), 0);
    EXPECT_EQ(MOS_StringTemp(u"\u00E9").StringTemp_EqualsChars("\xE9"), 1);
    EXPECT_EQ(MOS_StringTemp(u"\u00E9").StringTemp_EqualsChars("\xE9x"), 0);
    EXPECT_EQ(MOS_StringTemp(u"\u0100").StringTemp_EqualsChars("\x01"), 0);
}

TEST(StringViews, EqualityWithConcatenations)
{
    Str abc(u"abc");
    const MOS_StringTemp abcdef(u"abcdef");
    EXPECT_EQ(abcdef.StringTemp_EqualsConcat(abc + "def"), 1);
    EXPECT_EQ(abcdef.StringTemp_EqualsConcat(abc + "de"), 0);
    EXPECT_EQ(abcdef.StringTemp_EqualsConcat(MOS_StringTemp(u"ab") + abc + u"def"), 0);
    EXPECT_EQ(abcdef.StringTemp_EqualsConcat(MOS_StringTemp(u"a") + "b" + u"c" + MOS_CStringTemp("def")), 1);
    EXPECT_EQ(MOS_StringTemp(u"ABCdef").StringTemp_EqualsConcatNoCase(abc + u"DEF"), 1);
    EXPECT_TRUE(abcdef == abc + "def");
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(MOS_CStringTemp("ab\xE9") == MOS_StringTemp(u"a") + u"b\u00E9");
    EXPECT_FALSE(MOS_CStringTemp("ab") == MOS_StringTemp(u"a") + u"c");
    EXPECT_FALSE(abc == u"abd");
}

TEST(StringConcat, EvaluatedIntoOneExactBlock)
{
    const std::u16string a(300, u'a'), b(500, u'b');
    Str sa(MOS_StringTemp(a.c_str())), sb(MOS_StringTemp(b.c_str()));
    Str s = sa + sb + "ccc" + u"dd";
    EXPECT_EQ(TempText(s), a + b + u"cccdd");
    EXPECT_EQ(s.StringMemory_GetCapacity(), 805);
}

TEST(StringConcat, LongAndSelfReferencingSums)
{
    const std::u16string big(1500, u'x');
    Str s(u"start-");
    s = s + MOS_StringTemp(big.c_str()) + s;
    EXPECT_EQ(TempText(s), u"start-" + big + u"start-");

    Str t(u"ab");
    t.StringMemory_AppendConcat(t + u"-" + t);
    EXPECT_EQ(TempText(t), u"abab-ab");

    // A 8-bit target narrows the evaluated text.
    MOS_StringMemory<char, 1024, 1> n;
    n.StringMemory_SetConcat(MOS_StringTemp(u"\u00E9a") + "bc");
    EXPECT_EQ(std::string(n.StringMemory_GetText()), "\xE9"
                                                     "abc");
}

TEST(StringHash, KnownValues)
{
    struct Case
    {
        const char16_t* text;
        int count;
        int flag;
        uint64_t hash;
    };
    const Case cases[] = {
        {u"abc", 3, 0, 7906}, {u"abc", 3, 1, 2946}, {u"A", 1, 0, 688856422},
        {u"", 0, 0, 0},       {nullptr, 5, 0, 0},   {u"abc", -1, 0, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(Str::StringT_Hash(k.text, k.count, k.flag), k.hash);

    // Long mixed texts against the formula step by step (units below 96 wrap).
    std::u16string mixed;
    for (int i = 0; i < 3000; ++i)
        mixed += char16_t(i % 7 == 0 ? u'A' + i % 26 : i % 11 == 0 ? 0xFFFF - i : u'a' + i % 26);
    for (int flag : {0, 1})
    {
        uint64_t h = 0, w = 1;
        for (char16_t u : mixed)
        {
            h = (h + (uint64_t(u) - 96u) * w) % 1000000009ull;
            w = (w * (flag ? 31 : 51)) % 1000000009ull;
        }
        EXPECT_EQ(Str::StringT_Hash(mixed.c_str(), int(mixed.size()), flag), h);
    }
}

} // namespace
