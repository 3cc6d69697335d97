#include "base/mos_string.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Str = MOS_StringT<24, 1>;

std::u16string Text(const Str& s)
{
    return std::u16string(s.StringMemory_GetText(), size_t(s.StringMemory_GetLength()));
}

std::u16string Units(int n, char16_t first = u'a')
{
    std::u16string t;
    for (int i = 0; i < n; ++i) t += char16_t(first + i % 26);
    return t;
}

struct Flagged : Str
{
    using Str::operator=;
    void Mark() { SetFlagBits(0x60000000u); }
};

TEST(StringStorage, FormFollowsLengthOfSets)
{
    struct Step
    {
        int length;
        int heap;
        int capacity;
    };
    // Each row sets a text of the given length on the same string.
    const Step steps[] = {
        {23, 0, 24}, {24, 1, 24}, {11, 0, 24}, {100, 1, 100}, {50, 1, 100}, {49, 1, 49}, {0, 0, 24},
    };
    Str s;
    for (const Step& st : steps)
    {
        SCOPED_TRACE(st.length);
        const std::u16string t = Units(st.length);
        s.StringMemory_SetWide(t.c_str(), st.length, 0);
        EXPECT_EQ(Text(s), t);
        EXPECT_EQ(s.StringMemory_IsOnHeap(), st.heap);
        EXPECT_EQ(s.StringMemory_GetCapacity(), st.capacity);
        EXPECT_EQ(s.StringMemory_GetText()[st.length], 0);
    }
}

TEST(StringStorage, CopiesBetweenShortAndLongTexts)
{
    // Every pair of source and target lengths around the inline limit of 24 units (23 inline, 24 on
    // the heap), by copy construction and by assignment onto a marked target.
    const int lengths[] = {0, 1, 22, 23, 24, 25, 60};
    for (int from : lengths)
        for (int to : lengths)
        {
            SCOPED_TRACE(std::to_string(from) + " onto " + std::to_string(to));
            const std::u16string source = Units(from, u'a');
            const Str original(MOS_StringTemp(source.c_str(), from));
            const Str copied(original);
            EXPECT_EQ(Text(copied), source);
            EXPECT_EQ(copied.StringMemory_IsOnHeap(), from >= 24 ? 1 : 0);
            EXPECT_EQ(copied.StringMemory_GetText()[from], 0);

            Flagged target;
            target = Str(MOS_StringTemp(Units(to, u'A').c_str(), to));
            target.Mark();
            target = original;
            EXPECT_EQ(Text(target), source);
            EXPECT_EQ(target.StringMemory_GetText()[from], 0);
            EXPECT_EQ(target.StringMemory_GetLengthWord(),
                      0x60000000u | uint32_t(from) | (from >= 24 ? 0x80000000u : 0u));
            // The source is left as it was.
            EXPECT_EQ(Text(original), source);
        }
}

TEST(StringStorage, SetLengthRules)
{
    struct Case
    {
        int from; // length set first (exact block)
        int to;   // SetLength target
        int keep;
        int pow2;
        int capacity; // expected capacity afterwards (24 = inline)
        int kept;     // units expected to survive from the old text
    };
    const Case cases[] = {
        {100, 50, 1, 0, 100, 50}, {100, 49, 1, 0, 49, 49}, {30, 33, 1, 1, 64, 30}, {24, 25, 1, 1, 32, 24},
        {40, 10, 1, 0, 24, 10},   {40, 10, 0, 0, 24, 0},   {5, 30, 1, 0, 30, 5},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.from) + "->" + std::to_string(k.to));
        Str s;
        const std::u16string t = Units(k.from);
        s.StringMemory_SetWide(t.c_str(), k.from, 0);
        char16_t* b = s.StringMemory_SetLength(k.to, k.keep, k.pow2);
        EXPECT_EQ(b, s.StringMemory_GetText());
        EXPECT_EQ(s.StringMemory_GetLength(), k.to);
        EXPECT_EQ(s.StringMemory_GetCapacity(), k.capacity);
        EXPECT_EQ(b[k.to], 0);
        EXPECT_EQ(std::u16string(b, size_t(k.kept)), t.substr(0, size_t(k.kept)));
    }
}

TEST(StringStorage, NullAndEmptySources)
{
    Str s(u"abc");
    s.StringMemory_SetWide(nullptr, 5, 1);
    s.StringMemory_SetChars("", -1, 1);
    EXPECT_EQ(Text(s), u"abc");
    s.StringMemory_SetChars(nullptr, 3, 0);
    EXPECT_EQ(Text(s), u"");
    s = u"abc";
    s.StringMemory_SetWide(u"xyz", 0, 0);
    EXPECT_EQ(Text(s), u"");
}

TEST(StringStorage, WideningAndNarrowing)
{
    Str w;
    w.StringMemory_SetChars("\xE9", -1, 0);
    EXPECT_EQ(Text(w), u"\u00E9");

    MOS_StringMemory<char, 1024, 1> n;
    const char16_t units[] = {0x00E9, 0x20AC, 0};
    n.StringMemory_SetWide(units, -1, 0);
    ASSERT_EQ(n.StringMemory_GetLength(), 2);
    EXPECT_EQ(static_cast<unsigned char>(n[0]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(n[1]), 0xAC);
}

TEST(StringStorage, SelfAssignAndSelfAppend)
{
    for (int len : {5, 20, 40})
    {
        SCOPED_TRACE(len);
        Str s(MOS_StringTemp(Units(len).c_str()));
        Str& same = s;
        s = same;
        EXPECT_EQ(Text(s), Units(len));
        MOS_StringTemp view;
        s.StringMemory_ToTemp(view);
        s.StringMemory_AppendTemp(view);
        EXPECT_EQ(Text(s), Units(len) + Units(len));
        // A set from the middle of its own text.
        s.StringMemory_SetWide(s.StringMemory_GetText() + 1, len - 1, 0);
        EXPECT_EQ(Text(s), Units(len).substr(1));
    }
}

TEST(StringStorage, SpareBitsSurviveEveryOperation)
{
    Flagged s;
    s.Mark();
    s = u"short";
    s = Str(MOS_StringTemp(Units(60).c_str()));
    s.StringMemory_SetLength(200, 1, 1);
    s.StringMemory_AppendChars("x");
    s.StringMemory_SetLength(3, 1, 0);
    s.StringMemory_ClearWide();
    EXPECT_EQ(s.StringMemory_GetLengthWord(), 0x60000000u);
}

TEST(StringStorage, DecimalConstructors)
{
    struct Case
    {
        Str s;
        const char16_t* text;
    };
    const Case cases[] = {
        {Str(int32_t(0)), u"0"},
        {Str(int32_t(-1)), u"-1"},
        {Str(int32_t(2147483647)), u"2147483647"},
        {Str(int32_t(-2147483647 - 1)), u"-2147483648"},
        {Str(int64_t(INT64_MIN)), u"-9223372036854775808"},
        {Str(uint32_t(4294967295u)), u"4294967295"},
    };
    for (const Case& k : cases) EXPECT_EQ(Text(k.s), k.text);
}

TEST(StringStorage, AssignIfDifferent)
{
    Str a(u"same"), b(u"same"), c(u"other");
    EXPECT_EQ(a.StringMemory_AssignIfDifferent(b), 0);
    EXPECT_EQ(a.StringMemory_AssignIfDifferent(c), 1);
    EXPECT_EQ(Text(a), u"other");
}

} // namespace
