#include "data/des_writer.h"

#include "data/des_file.h"
#include "data/des_parser.h"
#include "des_test_util.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ParseFile(const DES_String& name)
{
    DES_File file;
    DES_Section root;
    if (!file.Load(name, &root, 0, 1)) return "<failed>";
    return DesDump(file.File_GetData());
}
} // namespace

TEST(DesWriter, HeaderOnly)
{
    DesTempDir dir;
    DES_Writer writer;
    ASSERT_EQ(writer.Writer_Open(dir.File("h.des"), 0, 1), 1);
    EXPECT_EQ(writer.Writer_Close(), 1);
    EXPECT_EQ(writer.Writer_Close(), 0);
    EXPECT_EQ(ReadBytes(dir.Path("h.des")), "// TARVO CONFIGURATION FILE '" + dir.Path("h.des") +
                                                "'.\r\n// This is a generated file. Don't edit!\r\n\r\n");
}

TEST(DesWriter, GoldenLayout)
{
    DesTempDir dir;
    DES_Writer writer;
    EXPECT_EQ(writer.Writer_WriteS32(u"x", 1), 0); // not open
    ASSERT_EQ(writer.Writer_Open(dir.File("g.des"), 0, 0), 1);
    EXPECT_EQ(writer.Writer_EndSection(), 0);
    EXPECT_EQ(writer.Writer_BeginSection(u"s", 0), 1);
    EXPECT_EQ(writer.Writer_WriteS32(u"i", -7), 1);
    EXPECT_EQ(writer.Writer_WriteF32(u"f", 3.0f), 1);
    float v[4] = {1.5f, -0.0000004f, 0.1f, 2.0f};
    EXPECT_EQ(writer.Writer_WriteVector4(u"v", v), 1);
    EXPECT_EQ(writer.Writer_BeginSection(u"t", -1), 1);
    EXPECT_EQ(writer.Writer_WriteString(u"s", u"a\\\"b"), 1);
    EXPECT_EQ(writer.Writer_WriteIndexedString(u"n", 12, u"\x0141"), 1);
    EXPECT_EQ(writer.Writer_BeginSection(u""), 0);
    EXPECT_EQ(writer.Writer_Close(), 1);
    EXPECT_EQ(ReadBytes(dir.Path("g.des")), "[s0]\r\n{\r\n"
                                            "\ti = -7\r\n"
                                            "\tf = 3.0\r\n"
                                            "\tv = 1.5,-0.0,0.1,2.0\r\n"
                                            "\t[t]\r\n\t{\r\n"
                                            "\t\ts = \"a\\\\\\\"b\"\r\n"
                                            "\t\tn12 = \"A\"\r\n"
                                            "\t}\r\n"
                                            "}\r\n");
    EXPECT_EQ(ParseFile(dir.File("g.des")),
              "ROOT{s0{i:S32=-7;f:F32=3;v:V4=1.5,-0,0.100000001,2;t{s:STR=a\\\"b;n12:STR=A}}}");
}

TEST(DesWriter, WideOutput)
{
    DesTempDir dir;
    DES_Writer writer;
    ASSERT_EQ(writer.Writer_Open(dir.File("w.des"), 1, 0), 1);
    writer.Writer_BeginSection(u"A");
    writer.Writer_WriteString(u"s", u"\x0141");
    writer.Writer_Close();
    std::string expected = "\xFF\xFE";
    for (char c : std::string("[A]\r\n{\r\n\ts = \"A\"\r\n}\r\n"))
    {
        expected += c == 'A' && expected.size() > 20 ? '\x41' : c;
        expected += c == 'A' && expected.size() > 20 ? '\x01' : '\0';
    }
    EXPECT_EQ(ReadBytes(dir.Path("w.des")), expected);
    EXPECT_EQ(ParseFile(dir.File("w.des")), "ROOT{A{s:STR=<U+0141>}}");
}

TEST(DesWriter, NeverWritesWhatTheParserRejects)
{
    DesTempDir dir;
    DES_Writer writer;
    ASSERT_EQ(writer.Writer_Open(dir.File("r.des"), 0, 1), 1);
    writer.Writer_BeginSection(u"A");
    EXPECT_EQ(writer.Writer_WriteString(u"lines", u"one\r\ntwo\tthree\x01"), 1);
    // U+010A and U+0122 keep only their low byte in 8-bit output: a line feed and a quote.
    EXPECT_EQ(writer.Writer_WriteString(u"low", u"a\x010A"
                                                u"b\x0122"),
              1);
    EXPECT_EQ(writer.Writer_WriteF32(u"nan", std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(writer.Writer_WriteF32(u"inf", -std::numeric_limits<float>::infinity()), 1);
    // Names the parser would not read back are refused.
    for (const char16_t* bad :
         {u"", u"1x", u"-x", u"a b", u"a=b", u"[x", u"\"x", u"//x", u"/*x", u"*/x", u",x",
          u"\x013D"
          u"x"})
        EXPECT_EQ(writer.Writer_WriteS32(bad, 1), 0);
    EXPECT_EQ(writer.Writer_BeginSection(u"a]"), 0);
    EXPECT_EQ(writer.Writer_BeginSection(u"a b"), 0);
    EXPECT_EQ(writer.Writer_WriteS32(u"*x", 1), 1);
    writer.Writer_Close();
    EXPECT_EQ(ParseFile(dir.File("r.des")),
              "ROOT{A{lines:STR=one\r\ntwo\tthree\x01;low:STR=a\nb\";nan:F32=0;inf:F32=-inf;*x:S32=1}}");
}

// Writes a random document with the writer and the same tree through the model's build
// operations, then parses the file and compares both trees.
TEST(DesWriter, RoundTripOfGeneratedDocuments)
{
    DesTempDir dir;
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto name = [&](bool section)
    {
        static const char16_t first[] = u"abcXYZ_*/!?";
        static const char16_t rest[] = u"abcXYZ_09.-+{}\",/*!\x00E4[]";
        std::u16string s(1, first[pick(11)]);
        for (int i = pick(6); i > 0; --i) s += rest[pick(section ? 20 : 22)];
        if (s[0] == '/' || s[0] == '*') s.insert(s.begin() + 1, u'a');
        return s;
    };
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        int32_t wide = round % 2;
        DES_String fileName = dir.File("rt" + std::to_string(round) + ".des");
        DES_Writer writer;
        ASSERT_EQ(writer.Writer_Open(fileName, wide, round % 3 == 0), 1);
        DES_Data expected;
        int depth = 0;
        for (int step = 0; step < 300; ++step)
        {
            int what = pick(10);
            if (depth == 0 || what == 0)
            {
                std::u16string n = name(true);
                ASSERT_EQ(writer.Writer_BeginSection(DES_Temp(n)), 1);
                expected.Data_OpenSection(DES_Temp(n));
                ++depth;
                continue;
            }
            if (what == 1)
            {
                writer.Writer_EndSection();
                expected.Data_CloseSection();
                --depth;
                continue;
            }
            std::u16string n = name(false);
            float v[4];
            for (float& f : v) f = float(int(rng() % 200001) - 100000) / 64.0f;
            switch (what)
            {
            case 2:
            {
                int32_t i = int32_t(rng());
                ASSERT_EQ(writer.Writer_WriteS32(DES_Temp(n), i), 1);
                expected.Data_AddS32(DES_Temp(n), i);
                break;
            }
            case 3:
                ASSERT_EQ(writer.Writer_WriteF32(DES_Temp(n), v[0]), 1);
                expected.Data_AddF32(DES_Temp(n), v[0]);
                break;
            case 4:
                ASSERT_EQ(writer.Writer_WriteVector2(DES_Temp(n), v), 1);
                expected.Data_AddVector2(DES_Temp(n), v);
                break;
            case 5:
                ASSERT_EQ(writer.Writer_WriteVector3(DES_Temp(n), v), 1);
                expected.Data_AddVector3(DES_Temp(n), v);
                break;
            case 6:
                ASSERT_EQ(writer.Writer_WriteVector4(DES_Temp(n), v), 1);
                expected.Data_AddVector4(DES_Temp(n), v);
                break;
            default:
            {
                std::u16string text;
                for (int i = pick(12); i > 0; --i)
                    text += u"ab \\\"/*[]{},=\x00FC\x0416"[pick(wide ? 15 : 14)];
                ASSERT_EQ(writer.Writer_WriteString(DES_Temp(n), DES_Temp(text)), 1);
                expected.Data_AddString(DES_Temp(n), DES_Temp(text));
            }
            }
        }
        writer.Writer_Close();
        DES_File file;
        DES_Section root;
        ASSERT_EQ(file.Load(fileName, &root, 0, 1), 1);
        EXPECT_EQ(DesDump(file.File_GetData()), DesDump(&expected));
    }
}

// Every value text without a zero unit reads back as written, in both encodings (8-bit output
// keeps only the low byte, so those texts stay below U+0100).
TEST(DesWriter, StringValuesRoundTrip)
{
    const std::u16string kTexts[] = {
        u"x\ny",   u"x\\ny",    u"\r\n",    u"tab\there", u"\\",          u"\\\\n",
        u"\"\\\"", u"\x01\x1F", u"\\u000A", u"end\\",     u"a\x7F\x00E4", u"",
    };
    DesTempDir dir;
    for (int wide = 0; wide < 2; ++wide)
    {
        SCOPED_TRACE(wide);
        DES_String fileName = dir.File("s" + std::to_string(wide) + ".des");
        DES_Writer writer;
        ASSERT_EQ(writer.Writer_Open(fileName, wide, 1), 1);
        writer.Writer_BeginSection(u"A");
        int index = 0;
        for (const std::u16string& t : kTexts) writer.Writer_WriteIndexedString(u"s", index++, DES_Temp(t));
        writer.Writer_Close();
        DES_File file;
        DES_Section root;
        ASSERT_TRUE(file.Load(fileName, &root, 0, 1));
        DES_Section a;
        ASSERT_TRUE(root.Section_FindSection(u"A", a, 1));
        index = 0;
        for (const std::u16string& t : kTexts)
        {
            SCOPED_TRACE(DesNarrow(t.c_str()));
            DES_String back;
            ASSERT_TRUE(a.Section_GetIndexedString(u"s", index++, back, 0));
            EXPECT_EQ(std::u16string(DES_View(back)), t);
        }
    }
}
