#include "base/mos_string.h"

#include "base/mos_terminate.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Str = MOS_StringT<24, 1>;

std::u16string TempText16(const MOS_StringTemp& v)
{
    return std::u16string(v.m_Text, size_t(v.m_Length));
}
TEST(StringOps, SearchAndEnds)
{
    Str s(u"file.TXT");
    EXPECT_EQ(s.StringMemory_FindChar(u'.', 0), 4);
    EXPECT_EQ(s.StringMemory_FindChar(u'.', 5), -1);
    EXPECT_EQ(s.StringMemory_FindChar(u'f', 8), -1);
    EXPECT_EQ(s.StringMemory_FindChar(u'f', -1), -1);
    EXPECT_EQ(Str().StringMemory_FindChar(u'f', 0), -1);
    EXPECT_EQ(s.StringMemory_ContainsChar(u'T', 6), 1);

    struct Case
    {
        const char* end;
        int chars;
        int noCase;
    };
    const Case cases[] = {{".txt", 0, 1}, {".TXT", 1, 1}, {"", 1, 1}, {"xfile.TXT", 0, 0}, {"e.TX", 0, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.end);
        EXPECT_EQ(s.StringMemory_EndsWithChars(k.end), k.chars);
        EXPECT_EQ(s.StringMemory_EndsWithCharsNoCase(k.end), k.noCase);
        const std::u16string wide(k.end, k.end + std::strlen(k.end));
        EXPECT_EQ(s.StringMemory_EndsWith(MOS_StringTemp(wide.c_str())), k.chars);
    }
    EXPECT_EQ(s.StringMemory_ContainsCharsNoCase("LE.t", 0), 1);
    EXPECT_EQ(s.StringMemory_ContainsCharsNoCase("LE.t", 3), 0);
    EXPECT_EQ(s.StringMemory_ContainsCharsNoCase("f", -1), 0);
}

TEST(StringOps, FindText)
{
    Str s(u"girl_face_face");
    struct Case
    {
        const char16_t* text;
        int32_t start;
        int32_t expected;
    };
    const Case cases[] = {{u"face", 0, 5},  {u"face", 6, 10}, {u"face", 11, -1}, {u"Face", 0, -1},
                          {u"", 3, 3},      {u"", 14, 14},    {u"g", 15, -1},    {u"girl", -1, -1},
                          {u"face_face_", 0, -1}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.start);
        EXPECT_EQ(s.FindText(MOS_StringTemp(k.text), k.start), k.expected);
    }
    EXPECT_EQ(Str().FindText(MOS_StringTemp(u"a"), 0), -1);
}

TEST(StringOps, TrimAndRange)
{
    EXPECT_EQ(TempText16(Str(u"\t a b\r\n").StringMemory_GetTrimmed()), u"a b");
    EXPECT_EQ(TempText16(Str(u"   ").StringMemory_GetTrimmed()), u"");
    EXPECT_EQ(TempText16(Str(u"abcdef").StringMemory_GetRange(1, 4)), u"bcd");
    EXPECT_EQ(TempText16(Str(u"abcdef").StringMemory_GetRange(4, 99)), u"ef");
    EXPECT_EQ(TempText16(Str(u"abcdef").StringMemory_GetRange(4, 2)), u"");
}

TEST(StringOps, AppendCharGrowth)
{
    Str s(MOS_StringTemp(std::u16string(23, u'x').c_str()));
    s.StringT_AppendChar(u'y');
    EXPECT_EQ(s.StringMemory_IsOnHeap(), 0);
    EXPECT_EQ(s.StringMemory_GetLength(), 24);
    EXPECT_EQ(s[24], 0);
    const struct
    {
        int length;
        int capacity;
    } steps[] = {{25, 32}, {32, 32}, {33, 64}, {65, 128}};
    for (const auto& st : steps)
    {
        while (s.StringMemory_GetLength() < st.length) s.StringT_AppendChar(u'z');
        EXPECT_EQ(s.StringMemory_GetCapacity(), st.capacity) << st.length;
    }
    EXPECT_EQ(TempText16(s), std::u16string(23, u'x') + u"y" + std::u16string(65 - 24, u'z'));
}

TEST(StringOps, Delete)
{
    struct Case
    {
        const char16_t* text;
        int position, count;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"abcdefg", 2, 3, u"abfg"},     {u"abcdefg", 2, 10, u"ab"}, {u"abcdefg", 7, 1, u"abcdefg"},
        {u"abcdefg", -1, 1, u"abcdefg"}, {u"", 0, 1, u""},           {u"abc", 0, -2, u"abc"},
    };
    for (const Case& k : cases)
    {
        Str s(k.text);
        s.StringT_Delete(k.position, k.count);
        EXPECT_EQ(TempText16(s), k.result) << k.position << "," << k.count;
    }
    // A heap text cut below the inline size returns inline; above it the block stays.
    Str h(MOS_StringTemp(std::u16string(100, u'h').c_str()));
    h.StringT_Delete(60, 30);
    EXPECT_EQ(h.StringMemory_GetCapacity(), 100);
    h.StringT_Delete(10, 60);
    EXPECT_EQ(h.StringMemory_IsOnHeap(), 0);
    EXPECT_EQ(TempText16(h), std::u16string(10, u'h'));
}

TEST(StringOps, Replace)
{
    std::u16string many;
    std::u16string manyReplaced;
    for (int i = 0; i < 600; ++i)
    {
        many += u"ab-";
        manyReplaced += u"X-";
    }
    struct Case
    {
        std::u16string text;
        const char16_t* search;
        const char16_t* with;
        int max;
        int count;
        std::u16string result;
    };
    const Case cases[] = {
        {u"banana", u"a", u"xy", 2147483647, 3, u"bxynxynxy"},
        {u"banana", u"a", u"xy", 1, 1, u"bxynana"},
        {u"aaaa", u"aa", u"b", 2147483647, 2, u"bb"},
        {u"banana", u"na", u"", 2147483647, 2, u"ba"},
        {u"ban", u"banana", u"x", 5, 0, u"ban"},
        {u"banana", u"a", u"x", 0, 0, u"banana"},
        {many, u"ab", u"X", 2147483647, 600, manyReplaced},
        {many, u"ab", u"X", 300, 300, manyReplaced.substr(0, 600) + many.substr(900)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(Narrow(k.text.substr(0, 10)) + " " + std::to_string(k.max));
        Str s(MOS_StringTemp(k.text.c_str()));
        EXPECT_EQ(s.Replace(k.search, k.with, k.max), k.count);
        EXPECT_EQ(TempText16(s), k.result);
    }
    Str self(u"abab");
    EXPECT_EQ(self.Replace(self, u"x", 1), 1);
    EXPECT_EQ(TempText16(self), u"x");
}

TEST(StringOps, ReplaceEmptySearchIsAConsistencyFailure)
{
    MOS_CheckFlag = 1;
    MOS_RecoveryPoint_Set();
    Str s(u"abc");
    EXPECT_THROW(s.Replace(u"", u"x", 1), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Empty string replacement not allowed");
    EXPECT_EQ(s.Replace(u"", u"x", 1), 0);
    EXPECT_EQ(TempText16(s), u"abc");
    MOS_RecoveryPoint_Clear();
    MOS_CheckFlag = 1;
}

TEST(StringOps, NumbersFromText)
{
    struct Parse
    {
        const char16_t* text;
        int found;
        uint64_t value;
        int negative;
    };
    const Parse parses[] = {
        {u" -42", 1, 42, 1}, {u"--7", 1, 7, 0}, {u"x-3", 1, 3, 1},
        {u"a3b", 1, 3, 0},   {u"abc", 0, 0, 0}, {u"", 0, 0, 0},
    };
    for (const Parse& k : parses)
    {
        SCOPED_TRACE(Narrow(k.text));
        uint64_t value = 0;
        int32_t negative = 0;
        EXPECT_EQ(Str(k.text).StringT_ParseInteger(0, -1, value, negative), k.found);
        EXPECT_EQ(value, k.value);
        EXPECT_EQ(negative, k.negative);
    }
    EXPECT_EQ(Str(u"abc").StringT_ToInt(99), 99);
    EXPECT_EQ(Str(u" -12").StringT_ToInt(0), -12);
    EXPECT_EQ(Str(u"4294967297").StringT_ToInt(0), 1);
    EXPECT_EQ(Str(u"12345").StringT_ToInt(0, 1, 3), 23);
    EXPECT_FLOAT_EQ(Str(u"x 1.5e2").StringT_ToFloat(7.0f, 1), 150.0f);
    EXPECT_FLOAT_EQ(Str(u"1.5").StringT_ToFloat(7.0f, 3), 7.0f);
    EXPECT_FLOAT_EQ(Str(u"abc").StringT_ToFloat(7.0f, 0), 0.0f);
}

TEST(StringOps, FloatText)
{
    struct Case
    {
        double value;
        const char16_t* text;
    };
    const Case cases[] = {{0.25, u"0.25"}, {3, u"3.0"},    {-1.5, u"-1.5"},          {1.5, u"1.5"},
                          {2, u"2.0"},     {1e-7, u"0.0"}, {123456.75, u"123456.75"}};
    for (const Case& k : cases) EXPECT_EQ(TempText16(Str().StringT_SetFloat(k.value)), k.text) << k.value;
    EXPECT_EQ(TempText16(Str(2.5f)), u"2.5");
}

TEST(StringOps, FormatTexts)
{
    const char16_t* wide = u"Tarvo";
    struct Case
    {
        Str s;
        std::u16string text;
    };
    const Case cases[] = {
        {Str().StringT_Format("%d:%02d:%02d", 1, 2, 3), u"1:02:03"},
        {Str().StringT_Format("ID%03i", 7), u"ID007"},
        {Str().StringT_Format("%04i-%02i-%02i %02i:%02i", 2026, 12, 13, 9, 5), u"2026-12-13 09:05"},
        {Str().StringT_Format("Flags: 0x%08x Addr: 0x%08x", 255u, 0xABCDu),
         u"Flags: 0x000000ff Addr: 0x0000abcd"},
        {Str().StringT_Format("%.2X-%.3f|%-6s|%6S|%c", 10u, 1.5, wide, "ab", int(u'\u20AC')),
         u"0A-1.500|Tarvo |    ab|\u20AC"},
        {Str().StringT_Format("%s and %hs", u"\u00E9t\u00E9", "caf\xE9"), u"\u00E9t\u00E9 and caf\u00E9"},
        {Str().StringT_Format("%I64d %lld %5.1f%%", int64_t(-1) << 40, 3ll, 2.25),
         u"-1099511627776 3   2.2%"},
        {Str().StringT_Format("%p", reinterpret_cast<void*>(uintptr_t(0x12FF7C))), u"000000000012FF7C"},
        {Str().StringT_Format("%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(TempText16(k.s), k.text);
        EXPECT_EQ(k.s.StringMemory_GetText()[k.text.size()], 0);
    }
    // Inline up to 22 units, otherwise a block of length + 1 units of capacity.
    Str a;
    a.StringT_Format("%s", std::u16string(22, u'a').c_str());
    EXPECT_EQ(a.StringMemory_IsOnHeap(), 0);
    a.StringT_Format("%s", std::u16string(23, u'a').c_str());
    EXPECT_EQ(a.StringMemory_GetCapacity(), 24);
    a.StringT_Format("%s+%s", a.StringMemory_GetText(), a.StringMemory_GetText());
    EXPECT_EQ(TempText16(a), std::u16string(23, u'a') + u"+" + std::u16string(23, u'a'));
    const std::u16string big(3000, u'q');
    a.StringT_Format("<%s>", big.c_str());
    EXPECT_EQ(TempText16(a), u"<" + big + u">");
}

TEST(StringOps, FailedFormatLeavesEmptyString)
{
    Str s(u"previous");
    s.StringT_Format("bad %n", nullptr);
    EXPECT_EQ(TempText16(s), u"");
    EXPECT_EQ(s.StringMemory_GetLength(), 0);
    Str t(u"previous");
    t.StringT_Format("cut %", 1);
    EXPECT_EQ(TempText16(t), u"");
}

TEST(StringOps, FormatToBuffer)
{
    char16_t buffer[8];
    EXPECT_EQ(MOS_FormatToBuffer(buffer, 8, -1, u"%d", 1234567), 7);
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    EXPECT_EQ(MOS_FormatToBuffer(buffer, 8, -1, u"%d", 12345678), -1);
    EXPECT_EQ(buffer[7], 0);
    EXPECT_EQ(MOS_FormatToBuffer(buffer, 8, 3, u"%d", 1234), -1);
}

TEST(StringOps, Scan)
{
    float a = 0, c = 0;
    int b = 0;
    EXPECT_EQ(Str(u"1.5,42,-2.25").ScanF(u"%f,%d,%f", &a, &b, &c), 3);
    EXPECT_FLOAT_EQ(a, 1.5f);
    EXPECT_EQ(b, 42);
    EXPECT_FLOAT_EQ(c, -2.25f);

    unsigned x = 0;
    char16_t word[16] = {};
    int used = 0;
    EXPECT_EQ(Str(u"ff  caf\u00E9 rest").ScanF(u"%x %15s%n", &x, word, &used), 2);
    EXPECT_EQ(x, 255u);
    EXPECT_EQ(std::u16string(word), u"caf\u00E9");
    EXPECT_EQ(used, 8);

    int d = 5;
    EXPECT_EQ(Str(u"abc").ScanF(u"%d", &d), 0);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(Str(u"").ScanF(u"%d", &d), -1);
    EXPECT_EQ(Str(u"7 %").ScanF(u"%d %%", &d), 1);
    EXPECT_EQ(Str(u"1 2").ScanF(u"%*d %d", &d), 1);
    EXPECT_EQ(d, 2);
}

TEST(StringOps, ScanWithMoreThanTwentyConversionsStops)
{
    MOS_CheckFlag = 1;
    MOS_RecoveryPoint_Set();
    int v[21] = {};
    Str s(u"1");
    std::u16string format;
    for (int i = 0; i < 21; ++i) format += u"%d";
    EXPECT_THROW(s.ScanF(MOS_StringTemp(format.c_str()), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                         &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17],
                         &v[18], &v[19], &v[20]),
                 MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Too many arguments for scanf");
    MOS_RecoveryPoint_Clear();
    MOS_CheckFlag = 1;
}

TEST(StringOps, ArraysAndEmpty)
{
    MOS_StringArray a, b;
    MOS_StringArray_Append(a, Str(u"one"));
    MOS_StringArray_Append(a, Str(u"two that is long enough for a heap block"));
    MOS_StringArray_Append(a, a[1]);
    MOS_StringArray_Assign(b, a);
    ASSERT_EQ(b.Array_GetCount(), 3);
    EXPECT_TRUE(b[2] == u"two that is long enough for a heap block");
    MOS_StringArray_Assign(b, b);
    EXPECT_TRUE(b[0] == u"one");

    Str* block = MOS_StringT_NewArray(MEM_Allocator::GetInstance(), 3);
    block[2] = MOS_StringTemp(std::u16string(40, u'k').c_str());
    MOS_StringT_DeleteArray(MEM_Allocator::GetInstance(), &block);
    EXPECT_EQ(block, nullptr);
    MOS_StringT_DeleteArray(MEM_Allocator::GetInstance(), &block);

    EXPECT_EQ(MOS_StringT_GetEmpty().StringMemory_GetLength(), 0);
    EXPECT_EQ(&MOS_StringT_GetEmpty(), &MOS_StringT_GetEmpty());
    EXPECT_TRUE(MOS_GetApplicationTitle() == "Tarvo Land");
}

} // namespace
