#include "data/des_parser.h"

#include "des_test_util.h"
#include "support/test_paths.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <iterator>
#include <set>

using namespace std::string_view_literals;

namespace
{
struct ParseCase
{
    std::string_view text;
    const char* expected; // tree dump, or the error text
};

std::string ParseToText(const std::string& text)
{
    DES_File file; // for its default delimiter pair
    DES_Parser parser;
    auto data = parser.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                             file.File_GetStringDelimiters());
    if (!data)
    {
        std::string out;
        DES_String error = parser.Parser_GetErrorText();
        for (char16_t c : DES_View(error)) out += char(c);
        return out;
    }
    return DesDump(data.get());
}

const ParseCase kCases[] = {
    {"[A]\n{\nx = 1\n}\n", "ROOT{A{x:S32=1}}"},
    {"[A]\r\n{\r\n\tx = 1\r\n}\r\n", "ROOT{A{x:S32=1}}"},
    {"[A]\n{\nx = 1\n}\n[A]\n{\n}\n", "ROOT{A{x:S32=1};A{}}"},
    {"[A]\nx = 1\n[B]\n{\n}\n{\n}\n", "ROOT{A{x:S32=1;B{}}}"},
    {"[A]\n{\n[B]\n{\ny = 2\n}\nz = 3\n}\n", "ROOT{A{z:S32=3;B{y:S32=2}}}"},
    {"[]\n{\n}\n", "ROOT{{}}"},
    {"x = 1\n", "Parse error: 'TEXT' detected in line 1."},
    {"{\n", "Parse error: 'SECTION_BEGIN' detected in line 1."},
    {"[A]\n{\nx = 1\n", "Parse error: 'END_OF_FILE' detected in line 4."},
    {"[A]\n{\nx = 1", "Parse error: 'END_OF_FILE' detected in line 3."},
    {"[A]\n{\n}\n// end", "Parse error: 'END_OF_FILE' detected in line 4."},
    {"[A]\n{\n}\n/* open", "Parse error: 'END_OF_FILE' detected in line 4."},
    {"// only\n\n/* comments */\n", "Parse error: 'ERROR_CORRUPT_MEMORY' detected in line 4."},
    // values
    {"[A]\n{\nv = 1, 2.5, 3\n}\n", "ROOT{A{v:V3=1,2.5,3}}"},
    {"[A]\n{\nv = 1 2\n}\n", "ROOT{A{v:V2=1,2}}"},
    {"[A]\n{\nv = - 5\n}\n", "ROOT{A{v:V2=0,5}}"},
    {"[A]\n{\nv = 1,2,3,4\n}\n", "ROOT{A{v:V4=1,2,3,4}}"},
    {"[A]\n{\nv = 1,2,3,4,5\n}\n", "Parse error: 'VALUE_INTEGER' detected in line 3."},
    {"[A]\n{\nv = 1,2,3,4,5.0\n}\n", "Parse error: 'VALUE_FLOAT' detected in line 3."},
    {"[A]\n{\nv 1.5\nw = 2,\n}\n", "ROOT{A{v:F32=1.5;w:S32=2}}"},
    {"[A]\n{\nv = ,1\n}\n", "Parse error: 'SEPARATOR_COMMA' detected in line 3."},
    {"[A]\n{\nv = 1,,2\n}\n", "Parse error: 'SEPARATOR_COMMA' detected in line 3."},
    {"[A]\n{\nv = = 1\n}\n", "Parse error: 'OPERATOR_ASSIGNMENT' detected in line 3."},
    {"[A]\n{\nv =\n}\n", "Parse error: 'END_OF_LINE' detected in line 4."},
    {"[A]\n{\nv = 1.2.3\n}\n", "Parse error: 'ERROR_ILLEGAL_NUMBER_FORMAT' detected in line 3."},
    {"[A]\n{\nv = 1e5\n}\n", "Parse error: 'TEXT' detected in line 3."},
    {"[A]\n{\na = -5\nb = --5\nc = +-5\nd = -+5\ne = 12-3\nf = 4294967297\n}\n",
     "ROOT{A{a:S32=-5;b:S32=5;c:S32=-5;d:S32=5;e:S32=12;f:S32=1}}"},
    {"[A]\n{\na = .5\nb = -2.\nc = +1.25\nd = -.\n}\n", "ROOT{A{a:F32=0.5;b:F32=-2;c:F32=1.25;d:F32=0}}"},
    {"[A]\n{\nx = 1 }\n", "Parse error: 'SECTION_END' detected in line 3."},
    {"[A]\n{\n{\n}\n", "Parse error: 'SECTION_BEGIN' detected in line 3."},
    {"[A]\n}\n", "Parse error: 'SECTION_END' detected in line 2."},
    {"[a b]\n{\n}\n", "Parse error: 'ERROR_ILLEGAL_SECTION_NAME' detected in line 1."},
    {"[A]\r{\rx\r}\r", "Parse error: 'END_OF_LINE' detected in line 1."},
    // strings
    {"[A]\n{\ns = \"a\\\\b\"\n}\n", "ROOT{A{s:STR=a\\b}}"},
    {"[A]\n{\ns = \"a\\\"b\"\n}\n", "ROOT{A{s:STR=a\"b}}"},
    {"[A]\n{\ns = \"a\\nb\\t\"\n}\n", "ROOT{A{s:STR=a\\nb\\t}}"},
    {"[A]\n{\ns = \"\"\n}\n", "ROOT{A{s:STR=}}"},
    {"[A]\n{\ns = \"a\\qb\"\n}\n", "Parse error: 'ERROR_ILLEGAL_STRING' detected in line 3."},
    // "\u" and four hex digits: a control unit as the writer escapes it; nothing else after "\u"
    {"[A]\n{\ns = \"a\\u000Ab\\u001f\"\n}\n", "ROOT{A{s:STR=a\nb\x1f}}"},
    {"[A]\n{\ns = \"\\u0041\\\\u0041\"\n}\n", "ROOT{A{s:STR=A\\u0041}}"},
    {"[A]\n{\ns = \"a\\u00\"\n}\n", "Parse error: 'ERROR_ILLEGAL_STRING' detected in line 3."},
    {"[A]\n{\ns = \"a\\u0000\"\n}\n", "Parse error: 'ERROR_ILLEGAL_STRING' detected in line 3."},
    {"[A]\n{\ns = \"a\\uZZZZ\"\n}\n", "Parse error: 'ERROR_ILLEGAL_STRING' detected in line 3."},
    {"[A]\n{\ns = \"a\tb\"\n}\n", "Parse error: 'ERROR_ILLEGAL_STRING' detected in line 3."},
    {"[A]\n{\ns = \"open\n}\n", "Parse error: 'ERROR_ILLEGAL_STRING' detected in line 3."},
    {"[A]\n{\ns = \"a\", \"b\"\n}\n", "Parse error: 'SEPARATOR_COMMA' detected in line 3."},
    {"[A]\n{\ns = \"a\" 1\n}\n", "Parse error: 'VALUE_INTEGER' detected in line 3."},
    {"[A]\n{\ns = 1 \"a\"\n}\n", "Parse error: 'STRING' detected in line 3."},
    {"[A]\n{\ns = \"a\xE4\"\n}\n", "ROOT{A{s:STR=a<U+00E4>}}"},
    // comments
    {"[A]\n{\n/* word*/ x = 1 */\n}\n", "ROOT{A{}}"},
    {"[A]\n{\nx = 1 /* c */ , 2 // tail\n}\n", "ROOT{A{x:V2=1,2}}"},
    {"[A]\n{\n// say \"hi\nx = 1\n}\n", "ROOT{A{}}"},
    {"[A]\n{\n// say \"hi\r\nx = 1\n}\n", "ROOT{A{x:S32=1}}"},
    {"[A]\n{\n}\n\0[B]\n{\n}\n"sv, "ROOT{A{}}"},
};
} // namespace

TEST(DesParser, TableOfTexts)
{
    for (const ParseCase& c : kCases)
    {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(ParseToText(std::string(c.text)), c.expected);
    }
}

TEST(DesParser, NestingBeyondTheLimitFails)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "[a]\n{\n";
    // Section 257 below the root is refused where its name stands.
    EXPECT_EQ(ParseToText(deep), "Parse error: 'SECTION_NAME' detected in line 513.");

    std::string ok;
    for (int i = 0; i < DES_Data::MAX_SECTION_DEPTH; ++i) ok += "[a]\n{\n";
    for (int i = 0; i < DES_Data::MAX_SECTION_DEPTH; ++i) ok += "}\n";
    EXPECT_EQ(ParseToText(ok).substr(0, 8), "ROOT{a{a");
}

TEST(DesParser, Utf16AndEightBitGiveTheSameTree)
{
    std::string text = "[A]\r\n{\r\n\tname = \"caf\xE9\"\r\n\tv = 1,2\r\n}\r\n";
    std::string wide = "\xFF\xFE";
    for (unsigned char c : text)
    {
        wide += char(c);
        wide += '\0';
    }
    wide += 'x'; // a trailing odd byte is ignored
    EXPECT_EQ(ParseToText(wide), ParseToText(text));
    EXPECT_EQ(ParseToText(text), "ROOT{A{name:STR=caf<U+00E9>;v:V2=1,2}}");
}

TEST(DesParser, ErrorTextsAndTokenNames)
{
    EXPECT_STREQ(DES_Parser::Parser_GetTokenName(0), "SECTION_NAME");
    EXPECT_STREQ(DES_Parser::Parser_GetTokenName(21), "ERROR_MEMORY_ILLEGAL");
    EXPECT_STREQ(DES_Parser::Parser_GetTokenName(22), "NUMOF");
    EXPECT_STREQ(DES_Parser::Parser_GetTokenName(23), "ILLEGAL TOKEN TYPE");
    EXPECT_STREQ(DES_Parser::Parser_GetTokenName(-1), "ILLEGAL TOKEN TYPE");

    DES_File file;
    DES_Parser parser;
    uint8_t byte = 0;
    EXPECT_EQ(parser.Parse(&byte, 0, file.File_GetStringDelimiters()), nullptr);
    EXPECT_EQ(parser.Parser_GetError(), DES_Parser::TT_ERROR_MEMORY_ILLEGAL);

    DesTempDir dir;
    EXPECT_EQ(parser.Parse(dir.File("missing.des"), file.File_GetStringDelimiters()), nullptr);
    EXPECT_EQ(parser.Parser_GetErrorText(), u"File not found.");
    std::ofstream(dir.Path("empty.des"), std::ios::binary).flush();
    EXPECT_EQ(parser.Parse(dir.File("empty.des"), file.File_GetStringDelimiters()), nullptr);
    EXPECT_EQ(parser.Parser_GetErrorText(), u"File not found.");
    std::ofstream(dir.Path("comments.des"), std::ios::binary) << "// nothing\n\n";
    EXPECT_EQ(parser.Parse(dir.File("comments.des"), file.File_GetStringDelimiters()), nullptr);
    EXPECT_EQ(parser.Parser_GetErrorText(), u"Corrupt file.");
    std::ofstream(dir.Path("a.des"), std::ios::binary) << "[A]\n{\nx = 1\n}\n";
    auto data = parser.Parse(dir.File("a.des"), file.File_GetStringDelimiters());
    EXPECT_EQ(DesDump(data.get()), "ROOT{A{x:S32=1}}");
}

TEST(DesParser, ExtraDelimiterPairs)
{
    DES_File file;
    file.File_SetStringDelimiters(1, u"<{", u"}>");
    std::string text = "[A]\n{\na = <{say \"x\"}>\nb = \"q\"\nc = <{x\"}>\n}\n";
    DES_Parser parser;
    auto data = parser.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                             file.File_GetStringDelimiters());
    ASSERT_NE(data, nullptr) << DesNarrow(parser.Parser_GetErrorText().StringMemory_GetText());
    EXPECT_EQ(DesDump(data.get()), "ROOT{A{a:STR=say \"x\";b:STR=q;c:STR=x\"}}");
}

// Texts stitched from pieces of the grammar: every parse ends with a tree or an error, never
// reads outside the text, and an error names a kind of the table.
TEST(DesParser, StitchedTextsNeverMisbehave)
{
    static const char* const pieces[] = {"[a]",      "[",     "]",  "{",  "}",     "\n", "\r", "\r\n",
                                         " ",        "\t",    "x",  "=",  ",",     "1",  "-",  "2.5",
                                         "1.2.3",    "\"s\"", "\"", "\\", "\\\"",  "//", "/*", "*/",
                                         "\xFF\xFE", "\0",    "<{", "}>", "word*/"};
    DES_File file;
    file.File_SetStringDelimiters(1, u"<{", u"}>");
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round)
    {
        std::string text = round % 2 ? "[s]\n{\n" : "";
        for (int i = int(rng() % 40); i > 0; --i)
        {
            size_t k = rng() % (sizeof pieces / sizeof *pieces);
            text.append(pieces[k], k == 25 ? 1 : std::strlen(pieces[k]));
        }
        DES_Parser parser;
        auto data = parser.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 file.File_GetStringDelimiters());
        if (data)
            EXPECT_NE(data->Data_GetRoot(), nullptr);
        else
        {
            EXPECT_GE(parser.Parser_GetError(), 0);
            EXPECT_LT(parser.Parser_GetError(), DES_Parser::TT_NUMOF);
            EXPECT_GE(parser.Parser_GetLine(), 1);
        }
    }
}

// Records are read by their keys ("n0", "n1", ...): a second record under a key that its parent
// already holds is never read, so the program's own files hold each key once per parent.
TEST(DesParser, ProgramContentHoldsEachKeyOncePerParent)
{
    namespace fs = std::filesystem;
    const fs::path content = fs::path(TARVO_TEST_FIXTURES) / ".." / ".." / "content";
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(content))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".des") continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DES_File defaults;
        DES_Parser parser;
        auto data = parser.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 defaults.File_GetStringDelimiters());
        ASSERT_NE(data, nullptr);
        std::vector<const DES_Data::SectionNode*> open{data->Data_GetRoot()};
        while (!open.empty())
        {
            const DES_Data::SectionNode* section = open.back();
            open.pop_back();
            std::set<std::string> keys;
            for (const DES_Data::SectionNode* child = section->firstChild; child; child = child->nextSibling)
            {
                EXPECT_TRUE(keys.insert(DesNarrow(child->name)).second)
                    << "[" << DesNarrow(child->name) << "] twice in " << DesNarrow(section->name);
                open.push_back(child);
            }
        }
    }
    EXPECT_GE(files, 5u);
}
