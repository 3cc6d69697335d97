#include "platform/os_command_line.h"

#include "port/kernel/kernel_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
std::string Narrow(MOS_StringTemp s)
{
    return port::kernel::Utf16ToUtf8(std::u16string_view(s.m_Text, std::size_t(s.m_Length)));
}
bool Equal(MOS_StringTemp a, MOS_StringTemp b)
{
    return a.StringTemp_Compare(b) == 0;
}

// "name=value" per parameter in list order; "name" alone without a value.
std::string Dump(const OS_CommandLine& line)
{
    std::string out;
    for (const auto* p : line.CommandLine_GetParameters())
    {
        if (!out.empty()) out += " | ";
        out += Narrow(p->Parameter_GetKey());
        if (!p->Parameter_GetValue().StringMemory_IsEmpty()) out += "=" + Narrow(p->Parameter_GetValue());
    }
    return out;
}
} // namespace

TEST(OS_CommandLine, ParseTable)
{
    struct Case
    {
        const char16_t* text;
        int added;
        const char* parameters;
    } cases[] = {
        {u"prog.exe -a 1 -b -c \"x y\"", 4, "prog.exe | -a=1 | -b | -c=x y"},
        {u"a b c", 2, "a=b | c"},
        {u"-x 1 -x 2", 1, "-x=1"},
        {u"-name\"two words\"", 1, "-name=two words"},
        {u"", 0, ""},
        {u" \t\r\n  ", 0, ""},
        {u"-level -3", 2, "-level | -3"},
        {u"\"\" -a", 1, "-a"},
        {u"-p \"a\"\"b\"", 2, "-p=a | b"}, // the second quoted run is a token of its own
        {u"-q \"unterminated text", 1, "-q=unterminated text"},
        {u"-DoNotTell -donottell", 2, "-DoNotTell | -donottell"}, // names are case-sensitive
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        OS_CommandLine line;
        EXPECT_EQ(line.CommandLine_ParseText(c.text), c.added);
        EXPECT_EQ(Dump(line), c.parameters);
    }
}

TEST(OS_CommandLine, QueriesAndWholeText)
{
    OS_CommandLine line;
    line.CommandLine_ParseText(u"prog.exe -a 1 -b -c \"x y\" -f 2.5");
    EXPECT_EQ(Narrow(MOS_StringTemp(line.CommandLine_GetText())), "prog.exe -a 1 -b -c x y -f 2.5");
    std::int32_t i = 77;
    EXPECT_EQ(line.CommandLine_GetInt(u"-b", i), 1);
    EXPECT_EQ(i, 0); // present without value
    i = 77;
    EXPECT_EQ(line.CommandLine_GetInt(u"-missing", i), 0);
    EXPECT_EQ(i, 77);
    float f = 0;
    EXPECT_EQ(line.CommandLine_GetFloat(u"-f", f), 1);
    EXPECT_EQ(f, 2.5f);
    MOS_StringT<24, 1> s(u"keep");
    EXPECT_EQ(line.CommandLine_GetString(u"-zz", s), 0);
    EXPECT_TRUE(Equal(s, u"keep"));
    EXPECT_EQ(line.CommandLine_GetString(u"-c", s), 1);
    EXPECT_TRUE(Equal(s, u"x y"));
    EXPECT_TRUE(line.CommandLine_GetValue(u"-zz").StringMemory_IsEmpty());
    EXPECT_TRUE(line.CommandLine_HasParameter(u"-b"));
    EXPECT_FALSE(line.CommandLine_HasParameter(u"-B"));
    // Adding empties the cached text.
    EXPECT_EQ(line.CommandLine_AddParameter(u"-new", u""), 1);
    EXPECT_EQ(line.CommandLine_AddParameter(u"", u"v"), 0);
    EXPECT_EQ(Narrow(MOS_StringTemp(line.CommandLine_GetText())), "prog.exe -a 1 -b -c x y -f 2.5 -new");
    // Removing takes the switch out of the look-up and the text; the others keep their order.
    EXPECT_EQ(line.CommandLine_RemoveParameter(u"-b"), 1);
    EXPECT_EQ(line.CommandLine_RemoveParameter(u"-b"), 0);
    EXPECT_FALSE(line.CommandLine_HasParameter(u"-b"));
    EXPECT_EQ(Narrow(MOS_StringTemp(line.CommandLine_GetText())), "prog.exe -a 1 -c x y -f 2.5 -new");
    EXPECT_EQ(line.CommandLine_AddParameter(u"-b", u"2"), 1);
    EXPECT_EQ(line.CommandLine_GetValue(u"-b").StringT_ToInt(0), 2);
}

TEST(OS_CommandLine, IntegerValues)
{
    struct Case
    {
        const char16_t* value;
        std::int32_t expected;
    } cases[] = {{u"12abc", 12}, {u"x-7", -7}, {u"--5", 5}, {u"-a5", 5},
                 {u"4 2", 4},    {u"abc", 0},  {u" -9", -9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.value));
        OS_CommandLine::Parameter p(u"-v", c.value);
        EXPECT_EQ(p.Parameter_GetInt(), c.expected);
    }
}

TEST(OS_CommandLine, SeparatorSetsAndCmdMemoryFile)
{
    CON_Array1D<MOS_StringT<24, 1>> tokens;
    // With the space alone quotes are ordinary and line breaks stay inside tokens.
    EXPECT_EQ(OS_CommandLine::CommandLine_SplitText(u"-a \"b c\"\r\n", tokens, u" "), 3);
    EXPECT_TRUE(Equal(tokens[1], u"\"b"));
    EXPECT_TRUE(Equal(tokens[2], u"c\"\r\n"));

    char path[] = "/tmp/cmd_memory_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const unsigned char content[] = {'-', 'a', ' ', '1', '\r', '\n', '-', 'b', ' ', 0xE9, 'x'};
    ASSERT_TRUE(port::kernel::WriteWholeFile(port::kernel::ProgramPath(path), content, sizeof content));
    OS_CommandLine line;
    const std::u16string file = port::kernel::ProgramPath(path);
    EXPECT_EQ(line.CommandLine_ParseFile(MOS_StringTemp(file.data(), int32_t(file.size())), u" "), 2);
    EXPECT_TRUE(Equal(line.CommandLine_GetValue(u"-a"), u"1\r\n-b"));
    EXPECT_TRUE(line.CommandLine_HasParameter(u"\u00e9x")); // bytes widen as unsigned values
    std::remove(path);
    EXPECT_EQ(line.CommandLine_ParseFile(u"\\nonexistent\\cmd_memory.txt", u" "), 0);
    MOS_FileName name;
    name.FileName_Set(u"\\nonexistent\\cmd_memory.txt");
    EXPECT_EQ(line.CommandLine_ParseFile(name, u" "), 0);
}
