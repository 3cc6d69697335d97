/*
 * Feeds text, files and stored data blocks to the reader and compares the compact text written
 * back, the result flag and the captured log. A successful read replaces a document's members,
 * while a failed one must leave them as they were. Numbers are also compared by kind and exact
 * value, since the text could hide a rounding error. The file tests run against files held in
 * memory that record each name asked for, so they can prove that a file was never opened. Log
 * capture is started before a read and stopped before anything is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/jsn_json.h"
#include "data/jsn_reader.h"
#include "jsn_test_util.h"

namespace
{

struct ReadCase
{
    const char* text;
    const char* compact; // the document written compact after the read; null when the read fails
    // Matched as a substring, so a row can give just the position or the message. Null is
    // stricter: the log must then be empty.
    const char* logged;  // a part of the logged line, or null when nothing is logged
};

// Reads the text into a document that holds {"old":0}; the failed reads must leave it so.
std::string ReadAndWrite(const std::string& text, int* ok, std::string* log)
{
    JSN_Json json;
    json.Section_GetValue(u"old", 1)->Value_SetInteger(0);
    // Capture covers just the read, so whatever the write below may log can't end up in the
    // result.
    StartLog();
    *ok = json.Json_ReadFromString(U(text), 0);
    *log = StopLog();
    return A(json.Json_WriteToString(1));
}

TEST(JsnReader, Table)
{
    // Missing values read as null, but a comma before a closing bracket adds no element: [1,,2,]
    // gives three. A repeated name, even one spelled with an escape, replaces the earlier member
    // and moves last, and a member with an empty name is dropped. Integers wrap at 64 bits:
    // 12345678901234567890 less 2^64 is -6101065172474983726. An unknown escape is logged and
    // keeps its backslash, yet the read succeeds.
    const ReadCase cases[] = {
        {"{}", "{}", nullptr},
        {" \t\r\n\f{ } trailing text", "{}", nullptr},
        {"{\"a\":[]}", "{\"a\":[]}", nullptr},
        {"{\"a\":1,}", "{\"a\":1}", nullptr},
        {"{\"a\":null,\"b\":2}", "{\"a\":null,\"b\":2}", nullptr},
        {"{\"a\":}", "{\"a\":null}", nullptr},
        {"{\"a\":[1,,2,]}", "{\"a\":[1,null,2]}", nullptr},
        {"{\"a\":TRUE,\"b\":fAlSe}", "{\"a\":true,\"b\":false}", nullptr},
        {"{\"a\":1.5,\"b\":15,\"c\":1e3,\"d\":-7,\"e\":e,\"f\":-,\"g\":--5,\"h\":+2.5,\"i\":0.1}",
         "{\"a\":1.5,\"b\":15,\"c\":1000.0,\"d\":-7,\"e\":0.0,\"f\":-1,\"g\":5,\"h\":2.5,\"i\":0.1}",
         nullptr},
        {"{\"w\":12345678901234567890}", "{\"w\":-6101065172474983726}", nullptr},
        {"{\"s\":\"\\u0041\\u00e9\\\"\\\\\\/\\b\\f\\n\\r\\t\"}", "{\"s\":\"A?\\\"\\\\/\\b\\f\\n\\r\\t\"}",
         nullptr},
        {"{\"s\":\"\\q\"}", "{\"s\":\"\\\\q\"}", "at 6 near <{\"s\":\"\\q\"}>: Unknown escape sequence."},
        {"{\"a\":1,\"b\":2,\"a\":3}", "{\"b\":2,\"a\":3}", nullptr},
        {"{\"a\":1,\"b\":2,\"\\u0061\":3,\"b\\\"\":4}", "{\"b\":2,\"a\":3,\"b\\\"\":4}", nullptr},
        {"{\"s\":\"a run of more than sixteen characters\\n and on\",\"t\":\"\\u0022\"}",
         "{\"s\":\"a run of more than sixteen characters\\n and on\",\"t\":\"\\\"\"}", nullptr},
        {"{\"\":1,\"b\":2}", "{\"b\":2}", nullptr},
        {" { \"a\" : [ {\"b\":\"x\"} , 2 ] } ", "{\"a\":[{\"b\":\"x\"},2]}", nullptr},
        {"{\"a\":{\"b\":{}},\"c\":[[1],[2,[3]]]}", "{\"a\":{\"b\":{}},\"c\":[[1],[2,[3]]]}", nullptr},
        // failures: the document keeps its old member
        {"", nullptr, nullptr},
        {"[1,2]", nullptr, nullptr},
        {"{\"a\":truex}", nullptr,
         "Parse error at 9 near <{\"a\":truex}>: Next member (',') or end of section ('}') expected."},
        {"{1:2}", nullptr, "at 2 near <{1:2}>: ':' expected (error:2)."},
        {"{{}:2}", nullptr, "at 3 near <{{}:2}>: ':' expected (error:1)."},
        {"{\"a\" 1}", nullptr, "at 5 near <{\"a\" 1}>: ':' expected."},
        {"{\"a\":[1,2}", nullptr, "at 5 near <{\"a\":[1,2}>: Next member"},
        {"{\"a\":nul}", nullptr, "at 5 near"},
        {"{\"a\":1", nullptr, "Next member"},
        {"{\"s\":\"abc", nullptr, "Next member"},
        {"{\"s\":\"\\q\\w\" \"t\":1}", nullptr,
         ">: Unknown escape sequence.\n[WARN]  JSN_Section::Node_Read() - Parse error at 12 near"},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        int ok = 0;
        std::string log;
        const std::string out = ReadAndWrite(c.text, &ok, &log);
        EXPECT_EQ(ok, c.compact ? 1 : 0);
        // On success the old member must be gone as well, since the expected text doesn't contain
        // it. On failure it has to be there unchanged, even when the error comes after several
        // good members.
        EXPECT_EQ(out, c.compact ? c.compact : "{\"old\":0}");
        if (c.logged)
        {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            // The last row has two unknown escapes followed by a missing comma, yet it may log
            // just two lines: one for the escapes and one for the failed read.
            EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 2) << "a line of each kind per read: " << log;
        }
        else
        {
            EXPECT_EQ(log, "");
        }
    }
}

TEST(JsnReader, ValueKinds)
{
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromString(
        U("{\"n\":null,\"e\":,\"i\":15,\"f\":1.5,\"b\":true,\"s\":\"\",\"t\":0.1}"), 0));
    // Looks up without creating, so the name must be in the text above; a missing one would give
    // null.
    auto kind = [&](const char16_t* name) { return json.Section_GetValue(name, 0)->Value_GetKind(); };
    EXPECT_EQ(kind(u"n"), JSN_Value::KIND_NULL);
    EXPECT_EQ(kind(u"e"), JSN_Value::KIND_NULL);
    EXPECT_EQ(kind(u"i"), JSN_Value::KIND_INTEGER);
    EXPECT_EQ(kind(u"f"), JSN_Value::KIND_NUMBER);
    EXPECT_EQ(kind(u"b"), JSN_Value::KIND_BOOLEAN);
    EXPECT_EQ(kind(u"s"), JSN_Value::KIND_STRING);
    // A real is rounded to float and then widened, so 0.1 is stored as the double nearest to 0.1f
    // and doesn't equal the double 0.1.
    EXPECT_EQ(json.Section_GetValue(u"t", 0)->Value_GetNumber(), static_cast<double>(0.1f));
    JSN_Json big;
    ASSERT_TRUE(big.Json_ReadFromString(
        U("{\"x\":1e39,\"y\":-3.4028235e38,\"z\":-1e999,\"u\":1e-999,\"v\":-0.5e-400,\"w\":12e307}"), 0));
    auto number = [&](const char16_t* name) { return big.Section_GetValue(name, 0)->Value_GetNumber(); };
    // The limits are those of a float: 12e307 would fit a double but still becomes infinite, and
    // -3.4028235e38 is the largest finite negative float.
    EXPECT_EQ(number(u"x"), HUGE_VAL);
    EXPECT_EQ(number(u"y"), -static_cast<double>(FLT_MAX));
    EXPECT_EQ(number(u"z"), -HUGE_VAL);
    EXPECT_EQ(number(u"u"), 0.0);
    EXPECT_EQ(number(u"v"), 0.0);
    // A value too small for a float becomes zero but keeps its minus sign. The sign bit has to be
    // tested separately because -0.0 compares equal to 0.0.
    EXPECT_TRUE(std::signbit(number(u"v")));
    EXPECT_EQ(number(u"w"), HUGE_VAL);
}

// Numbers are read as the nearest float (integers as 64-bit integers that wrap), whichever form the
// digits take: short decimals, the limits of exact double arithmetic and the forms beyond them.
TEST(JsnReader, NumbersRoundAsFloats)
{
    struct NumberCase
    {
        const char* text;
        // The float literals in the table are widened to double here, so the comparison with the
        // value read is exact and a result one float step off fails.
        double number; // the real read; integers in integer
        int64_t integer;
        bool isInteger;
    };
    // A number stops at the first character that can't continue it and the rest is passed over:
    // 1.2.3 reads as 1.2, and 1-2 as the integer 1. A decimal point or an exponent makes a real,
    // as 5. and 1e23 show. 18446744073709551617 is 2^64 + 1 and wraps to 1.
    const NumberCase cases[] = {
        {"0.1", 0.1f, 0, false},
        {"123.250000", 123.25f, 0, false},
        {"-12.5", -12.5f, 0, false},
        {"5.", 5.0f, 0, false},
        {"16777217.0", 16777216.0f, 0, false},                 // halfway between floats: to even
        {"9007199254740992.0", 9007199254740992.0f, 0, false}, // 2^53, the largest exact digits
        {"9007199254740993.0", 9007199254740992.0f, 0, false}, // 2^53 + 1
        {"0.30000000000000004", 0.30000000000000004f, 0, false},
        {"0.1234567890123456789", 0.1234567890123456789f, 0, false},   // nineteen digits
        {"0.12345678901234567891", 0.12345678901234567891f, 0, false}, // twenty
        {"1234567890123456789012.5", 1234567890123456789012.5f, 0, false},
        {"0.000000000000000000001", 1e-21f, 0, false},
        {"0.000000000000000000000000000000000000000000001", 1e-45f, 0, false}, // the smallest subnormal
        {"0.0000000000000000000000000000000000000000000001", 0.0, 0, false},
        {"1e23", 1e23f, 0, false},
        {"1.5e3", 1500.0f, 0, false},
        {".5", 0.5f, 0, false},
        {"-.5", -0.5f, 0, false},
        {"1.2.3", 1.2f, 0, false},
        {"1-2", 0.0, 1, true},
        {"-9223372036854775808", 0.0, INT64_MIN, true},
        {"18446744073709551617", 0.0, 1, true},
        {"007", 0.0, 7, true},
    };
    for (const NumberCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The digits are followed in turn by a brace, a space and a comma, so finding the end of a
        // number is tested with each character that can follow it in an object.
        for (const char* tail : {"}", " }", ",\"b\":1}"})
        {
            JSN_Json json;
            ASSERT_TRUE(json.Json_ReadFromString(U(std::string("{\"a\":") + c.text + tail), 0));
            const JSN_Value* v = json.Section_GetValue(u"a", 0);
            ASSERT_NE(v, nullptr);
            if (c.isInteger)
            {
                ASSERT_EQ(v->Value_GetKind(), JSN_Value::KIND_INTEGER);
                EXPECT_EQ(v->Value_GetInteger(), c.integer);
            }
            else
            {
                ASSERT_EQ(v->Value_GetKind(), JSN_Value::KIND_NUMBER);
                EXPECT_EQ(v->Value_GetNumber(), c.number);
            }
        }
    }
    JSN_Json zeros;
    ASSERT_TRUE(zeros.Json_ReadFromString(U("{\"n\":-0.0,\"p\":0.0,\"i\":-0}"), 0));
    EXPECT_TRUE(std::signbit(zeros.Section_GetValue(u"n", 0)->Value_GetNumber()));
    EXPECT_FALSE(std::signbit(zeros.Section_GetValue(u"p", 0)->Value_GetNumber()));
    // An integer zero has no sign to keep, so -0 is read as a plain integer, while -0.0 stays a
    // negative real.
    EXPECT_EQ(zeros.Section_GetValue(u"i", 0)->Value_GetKind(), JSN_Value::KIND_INTEGER);
}

// Large objects look names up through an index: the result is the same as member by member.
TEST(JsnReader, RepeatedNamesInLargeObjects)
{
    // The same checks run for small and large objects, so a lookup by index that treats repeats
    // differently from a plain walk would show.
    for (int count : {10, 40, 1000})
    {
        SCOPED_TRACE(count);
        std::string text = "{";
        for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // k5 comes back twice, the second time with its digit escaped, so names must be compared
        // after decoding. The empty name is dropped, which is why the count doesn't change.
        text += "\"k5\":-5,\"k1\":-1,\"k\\u0035\":-55,\"\":0}";
        JSN_Json json;
        ASSERT_TRUE(json.Json_ReadFromString(U(text), 0));
        EXPECT_EQ(json.Node_GetCount(), count);
        EXPECT_EQ(json.Section_GetInt(u"k5", 0, 0), -55);
        std::string order;
        // Collects the names of the last two members: a connector qualifies when it has no
        // successor or its successor has none. k5 moved last, then k1, then k5 again, which leaves
        // "k1 k5 ".
        for (auto* c = json.Section_GetFirst(); c; c = c->Connector_GetNext())
            if (!c->Connector_GetNext() || !c->Connector_GetNext()->Connector_GetNext())
                order += A(c->ConnectorBase_GetName()) + " ";
        EXPECT_EQ(order, "k1 k5 ");
        // With k1 moved to the end, the member after k0 is k2.
        EXPECT_EQ(A(json.Node_GetChild(1)->Node_GetConnector()->ConnectorBase_GetName()), "k2");
    }
}

// A section read that finds members there already replaces those of the same name, whatever their
// number.
TEST(JsnReader, ReadIntoASectionWithMembers)
{
    for (int count : {2, 40})
    {
        SCOPED_TRACE(count);
        JSN_Section s;
        for (int i = 0; i < count; ++i)
            s.Section_GetValue(U("k" + std::to_string(i)), 1)->Value_SetInteger(i);
        // Two names replace members that are there, and "new" comes twice. The second "new"
        // replaces the first, so the section grows by one and ends in k1, k0, new.
        const JSN_String text = U("{\"k1\":-1,\"new\":\"x\",\"k0\":-2,\"new\":\"y\"}");
        JSN_Reader reader(text.StringMemory_GetText(), text.StringMemory_GetLength());
        // Unlike a document read, a section read keeps the members it already has, as the count +
        // 1 below shows.
        ASSERT_EQ(s.Node_Read(reader), 1);
        EXPECT_EQ(s.Node_GetCount(), count + 1);
        EXPECT_EQ(s.Section_GetInt(u"k1", 0, 0), -1);
        EXPECT_EQ(s.Section_GetInt(u"k0", 0, 0), -2);
        std::vector<std::string> names;
        for (auto* c = s.Section_GetFirst(); c; c = c->Connector_GetNext()) names.push_back(A(c->ConnectorBase_GetName()));
        // The index arithmetic below is unsigned and would wrap with fewer than three names. With
        // a count of 2 there are exactly three.
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(names[names.size() - 3] + " " + names[names.size() - 2] + " " + names.back(), "k1 k0 new");
        EXPECT_EQ(A(s.Section_GetStringOrDefault(u"new", JSN_String())), "y");
    }
}

// A read string value takes other kinds and strings of any length, and copies and clones keep it.
TEST(JsnReader, ReadStringValuesChangeAndCopy)
{
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromString(U("{\"s\":\"short\",\"l\":\"a string long enough for the heap\",\"n\":1}"), 0));
    JSN_Value* s = json.Section_GetValue(u"s", 0);
    JSN_Value* l = json.Section_GetValue(u"l", 0);
    JSN_Value* n = json.Section_GetValue(u"n", 0);
    // Replaces a short text with one meant for the heap, and the integer set afterwards must drop
    // that text. The string pointer is then null, so a caller can't read the old characters.
    s->Value_SetString(u"now a string long enough for the heap as well");
    EXPECT_EQ(A(*s->Value_GetStringPointer()), "now a string long enough for the heap as well");
    s->Value_SetInteger(7);
    EXPECT_EQ(s->Value_GetStringPointer(), nullptr);
    s->Value_SetString(u"again");
    l->Value_SetNumber(2.5);
    // The target was a string, then a number, and now takes a string again, so the copy has to
    // work whatever the value held before. The copy into n below starts from this one, which makes
    // it a copy of a copy.
    l->Value_CopyFrom(*s);
    n->Value_SetString(u"was a number");
    // A clone belongs to the caller and not to the document, so it needs an owner of its own.
    std::unique_ptr<JSN_Node> clone(s->Node_Clone());
    EXPECT_EQ(A(JSN_Node::Node_AsValue(clone.get())->Value_GetString(JSN_String())), "again");
    n->Value_CopyFrom(*l);
    EXPECT_EQ(A(json.Json_WriteToString(1)), "{\"s\":\"again\",\"l\":\"again\",\"n\":\"again\"}");
}

TEST(JsnReader, UnterminatedStringTakesTheRest)
{
    // Seven characters: two spaces, a quote, abc and a single backslash. With no closing quote the
    // string takes everything up to the end, and the backslash, having nothing to escape, is kept
    // as text.
    const JSN_String text = U("  \"abc\\");
    JSN_Reader reader(text.StringMemory_GetText(), text.StringMemory_GetLength());
    JSN_Value value;
    ASSERT_EQ(value.Node_Read(reader), 1);
    EXPECT_EQ(A(*value.Value_GetStringPointer()), "abc\\");
    EXPECT_EQ(reader.Reader_GetPosition(), text.StringMemory_GetLength());
}

TEST(JsnReader, ErrorLogShowsPositionNotWholeText)
{
    // The 200 characters of padding separate the token from the error, so an excerpt taken around
    // the error can't reach it. The error is at the 1, the last character but one, hence the size
    // less 2 below.
    const std::string secret =
        "{\"token\":\"SECRET-0123456789abcdef\",\"pad\":\"" + std::string(200, 'x') + "\",\"a\" 1}";
    int ok = 0;
    std::string log;
    ReadAndWrite(secret, &ok, &log);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(log.find("at " + std::to_string(secret.size() - 2) + " near <"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
    // The text alone is longer than 200 characters, so this limit also fails if the message quotes
    // all of it.
    EXPECT_LT(log.size(), 160u);
}

TEST(JsnReader, KeepsSourceText)
{
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromString(U("{\"a\":1}"), 1));
    ASSERT_NE(json.Json_GetSourceText(), nullptr);
    EXPECT_EQ(A(*json.Json_GetSourceText()), "{\"a\":1}");
    // A read without the keep flag drops the text kept earlier, even though this one fails because
    // its text isn't an object. The members are still those of the first read.
    EXPECT_FALSE(json.Json_ReadFromString(U("[]"), 0));
    EXPECT_EQ(json.Json_GetSourceText(), nullptr);
    EXPECT_EQ(json.Section_GetInt(u"a", 0, 0), 1);
}

TEST(JsnReader, CreateAndMergeFromString)
{
    EXPECT_EQ(JSN_Json::Json_CreateFromString(u""), nullptr);
    EXPECT_EQ(JSN_Json::Json_CreateFromString(U("[1]")), nullptr);
    JSN_Json* json = JSN_Json::Json_CreateFromString(U("{\"a\":1,\"b\":{\"c\":2}}"));
    ASSERT_NE(json, nullptr);
    // Mode 0 goes down into b and adds d beside c, and e is added at the end.
    json->Json_MergeFromString(U("{\"b\":{\"d\":3},\"e\":4}"), 0);
    json->Json_MergeFromString(U("{\"a\":"), 0); // fails: nothing changes
    EXPECT_EQ(A(json->Json_WriteToString(1)), "{\"a\":1,\"b\":{\"c\":2,\"d\":3},\"e\":4}");
    delete json;
}

// Nesting deeper than the limit fails the read instead of exhausting the stack.
TEST(JsnReader, DeepNesting)
{
    // Repeats the opening text and then the closing text inside one object. An opening such as
    // {"x":[ adds two levels at each repeat.
    auto nested = [](int arrays, const char* open, const char* close)
    {
        std::string s = "{\"a\":";
        for (int i = 0; i < arrays; ++i) s += open;
        for (int i = 0; i < arrays; ++i) s += close;
        return s + "}";
    };
    const int limit = JSN_Reader::MAX_DEPTH - 1; // the document's own object is one level
    // The pairs of rows sit on both sides of the limit, for arrays and for objects. The rows with
    // hundreds of thousands of levels would overflow the stack if the reader went down without
    // counting.
    struct Case
    {
        std::string text;
        int ok;
    } cases[] = {
        {nested(limit, "[", "]"), 1},       {nested(limit + 1, "[", "]"), 0},
        {nested(limit, "{\"x\":", "}"), 1}, {nested(limit + 1, "{\"x\":", "}"), 0},
        {nested(200000, "[", "]"), 0},      {nested(200000, "{\"x\":[", "]}"), 0},
        {std::string(300000, '{'), 0},
    };
    for (const Case& c : cases)
    {
        // Traces the length and not the text, which has up to a million characters or more.
        SCOPED_TRACE(c.text.size());
        JSN_Json json;
        StartLog();
        EXPECT_EQ(json.Json_ReadFromString(U(c.text), 0), c.ok);
        const std::string log = StopLog();
        if (!c.ok && c.text[0] == '{')
        {
            EXPECT_NE(log.find("Nesting too deep."), std::string::npos) << log;
        }
    }
}

// The test framework builds a new fixture for each test, so files and recorded reads never carry
// over from one test to the next.
class JsnReaderFiles : public testing::Test
{
protected:
    MemoryFiles files;
    // Returns what the document holds after the read. Both pointers are optional; the log is
    // captured in any case, so expected warnings don't clutter the test output.
    std::string ReadFile(const char* name, int includes, int* ok = nullptr, std::string* log = nullptr)
    {
        JSN_Json json;
        StartLog();
        const int r = json.Json_ReadFromFile(MOS_FileName(name), 0, files, includes);
        const std::string l = StopLog();
        if (ok) *ok = r;
        if (log) *log = l;
        return A(json.Json_WriteToString(1));
    }
    // Counts how often exactly this name was asked for, so 0 proves that a file was never opened
    // and a larger number shows repeated includes.
    int Reads(const char* name)
    {
        int n = 0;
        for (const std::u16string& r : files.reads) n += r == W(U(name));
        return n;
    }
};

TEST_F(JsnReaderFiles, IncludeInsertsMembers)
{
    // The name is matched without regard to case, and the colon after it may be missing. The path
    // holds a single backslash, which must be taken as it stands and not be logged as an unknown
    // escape.
    files.Put("main.json", "{\"x\":1,\"#include\":\"parts\\part.json\",\"y\":2,\"#INCLUDE\" \"none.json\"}");
    // An included file holds bare members without braces. They are inserted where the include
    // stood, so b and c come between x and y.
    files.Put("parts\\part.json", "\"b\":2,\"c\":3");
    std::string log;
    EXPECT_EQ(ReadFile("main.json", 1, nullptr, &log), "{\"x\":1,\"b\":2,\"c\":3,\"y\":2}");
    EXPECT_EQ(log, ""); // a missing included file is no error
    // The missing file leaves no trace in the result or the log, so the recorded read is the proof
    // that the second include was noticed and tried.
    EXPECT_EQ(Reads("none.json"), 1);
}

TEST_F(JsnReaderFiles, IncludesOnlyForOwnDescriptionFiles)
{
    files.Put("main.json", "{\"#include\":\"part.json\"}");
    files.Put("part.json", "\"b\":2");
    // With includes off, the name is an ordinary member and is written back like any other.
    // Reading from a string, which has no include argument, behaves the same way.
    EXPECT_EQ(ReadFile("main.json", 0), "{\"#include\":\"part.json\"}");
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromString(U("{\"#include\":\"part.json\"}"), 0));
    EXPECT_EQ(A(json.Json_WriteToString(1)), "{\"#include\":\"part.json\"}");
    EXPECT_EQ(Reads("part.json"), 0);
}

TEST_F(JsnReaderFiles, IncludeRefusesNamesOutsideTheData)
{
    // Covers absolute paths, steps to a parent, a drive, a web address and an empty name. Even
    // a\..\b.json is refused, although it would lead back inside the data.
    const char* names[] = {"/etc/passwd",   "\\abs.json", "../up.json",         "a/../../up.json",
                           "a\\..\\b.json", "c:\\x.json", "http://host/x.json", ""};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        files.reads.clear();
        // The file exists under the refused name, so an include that was followed would add b to
        // the result. Without it, a refused include would look the same as a missing file.
        files.Put(name, "\"b\":2");
        files.Put("main.json", std::string("{\"a\":1,\"#include\":\"") + name + "\"}");
        std::string log;
        EXPECT_EQ(ReadFile("main.json", 1, nullptr, &log), "{\"a\":1}");
        EXPECT_EQ(files.reads.size(), 1u); // only main.json
        EXPECT_NE(log.find("Include refused"), std::string::npos);
    }
}

TEST_F(JsnReaderFiles, IncludeDepthIsLimited)
{
    files.Put("main.json", "{\"#include\":\"self.json\"}");
    // The file includes itself, and each level reads p again, which replaces the earlier one, so a
    // single p is left. Reaching the limit ends the including but doesn't fail the read.
    files.Put("self.json", "\"p\":0,    \"#include\":\"self.json\"");
    std::string log;
    EXPECT_EQ(ReadFile("main.json", 1, nullptr, &log), "{\"p\":0}");
    EXPECT_EQ(Reads("self.json"), JSN_Reader::MAX_INCLUDE_DEPTH);
    EXPECT_NE(log.find("nested too deep"), std::string::npos);
}

TEST_F(JsnReaderFiles, IncludeSizeIsLimited)
{
    // One copy is a little over a third of the limit, so a single include fits but three together
    // don't. The limit therefore has to count the text of all includes in a read and not each one
    // alone.
    const size_t part = JSN_Reader::MAX_INCLUDE_TEXT / 3 + 1000;
    files.Put("main.json", "{\"#include\":\"big.json\",\"#include\":\"big.json\",\"#include\":\"big.json\"}");
    files.Put("big.json", "\"k\":\"" + std::string(part, 'x') + "\"");
    JSN_Json json;
    StartLog();
    ASSERT_TRUE(json.Json_ReadFromFile(MOS_FileName("main.json"), 0, files, 1));
    const std::string log = StopLog();
    EXPECT_NE(log.find("text too long"), std::string::npos);
    // The document is still read, and k holds the whole text of an accepted copy, so going over
    // the limit doesn't cut a text in the middle.
    EXPECT_EQ(json.Section_GetStringOrDefault(u"k", u"").StringMemory_GetLength(),
              static_cast<int32_t>(part));
}

TEST_F(JsnReaderFiles, MissingFileAndByteOrderMarks)
{
    // Starts at 1 so that the check passes just when the failed read has really stored a 0.
    int ok = 1;
    ReadFile("missing.json", 1, &ok);
    EXPECT_EQ(ok, 0);
    // Without a byte order mark each byte is one character, so the byte E9 reads as U+00E9. It
    // would not be valid as UTF-8 in this place.
    files.Put("latin.json", "{\"s\":\"\xE9\"}");
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromFile(MOS_FileName("latin.json"), 0, files, 0));
    EXPECT_EQ(W(json.Section_GetStringOrDefault(u"s", u"")), u"\u00E9");
    files.Put("utf8.json", "\xEF\xBB\xBF{\"s\":\"\xE2\x82\xAC\"}");
    ASSERT_TRUE(json.Json_ReadFromFile(MOS_FileName("utf8.json"), 0, files, 0));
    EXPECT_EQ(W(json.Section_GetStringOrDefault(u"s", u"")), u"\u20AC");
    // The length is given because the text contains zero bytes, which would end an ordinary
    // literal. The 20 bytes are a two-byte mark and nine characters of two bytes, low byte first,
    // so AC 20 reads as U+20AC.
    files.Put("wide.json", std::string("\xFF\xFE{\0\"\0s\0\"\0:\0\"\0\xAC\x20\"\0}\0", 20));
    ASSERT_TRUE(json.Json_ReadFromFile(MOS_FileName("wide.json"), 0, files, 0));
    EXPECT_EQ(W(json.Section_GetStringOrDefault(u"s", u"")), u"\u20AC");
}

// Stored data blocks: count (32-bit little-endian), width, characters.
TEST(JsnReaderData, Blocks)
{
    // Writes the count byte by byte, low byte first, so the block is the same on any machine: 7
    // becomes 07 00 00 00. The count is passed separately from the characters so that it can be
    // made to disagree with them.
    auto block = [](int32_t count, uint8_t width, const std::string& chars)
    {
        JSN_Bytes b = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                       static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24), width};
        b.insert(b.end(), chars.begin(), chars.end());
        return b;
    };
    const std::string narrow = "{\"a\":1}";
    std::string wide;
    // Puts a zero byte after each character, which gives the two-byte form with the low byte
    // first.
    for (char c : narrow) wide += std::string{c, '\0'};
    // The count is in characters and must fit in the block: 8 with seven present fails, while
    // extra bytes at the end are ignored. 0x7FFFFFFF characters of two bytes don't fit a signed
    // 32-bit size, so a product that wraps must not make such a count look small.
    struct Case
    {
        const char* what;
        JSN_Bytes data;
        int ok;
    } cases[] = {
        {"one byte", block(7, 1, narrow), 1},
        {"two bytes", block(7, 2, wide), 1},
        {"other width is two bytes", block(7, 0, wide), 1},
        {"trailing bytes", block(7, 1, narrow + "zzz"), 1},
        {"count beyond the block", block(8, 1, narrow), 0},
        {"huge count", block(0x7FFFFFFF, 2, wide), 0},
        {"negative count", block(-1, 1, narrow), 0},
        {"short header", JSN_Bytes{1, 0, 0}, 0},
        {"empty text", block(0, 1, ""), 0},
    };
    MemoryFiles files;
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JSN_Json json;
        StartLog();
        EXPECT_EQ(json.Json_ReadFromData(c.data, 0, files), c.ok);
        StopLog();
        if (c.ok)
        {
            EXPECT_EQ(json.Section_GetInt(u"a", 0, 0), 1);
        }
    }
    JSN_Bytes good = block(7, 1, narrow);
    // The block itself is good, so the failure of this read can come just from the decoding step
    // that reports 0.
    files.decodeResult = 0;
    JSN_Json json;
    EXPECT_EQ(json.Json_ReadFromData(good, 0, files), 0);
}

// Applying the same XOR twice gives back the original bytes, so one operation can both prepare the
// coded block and decode it. The change is visible in the bytes, which lets the test see whose
// buffer was decoded.
class XorFiles : public MemoryFiles
{
public:
    int FileAccess_Decode(JSN_Bytes& block) override
    {
        for (uint8_t& b : block) b ^= 0x5A;
        return 1;
    }
};

TEST(JsnReaderData, InPlaceFlag)
{
    const std::string narrow = "{\"a\":2}";
    // The header is a count of 7, low byte first, and a width of 1, matching the seven characters
    // appended below. It is coded along with the text, so it can't be read before decoding.
    JSN_Bytes plain = {7, 0, 0, 0, 1};
    plain.insert(plain.end(), narrow.begin(), narrow.end());
    JSN_Bytes coded = plain;
    for (uint8_t& b : coded) b ^= 0x5A;
    XorFiles files;
    JSN_Bytes copy = coded;
    JSN_Json json;
    // With 0 the read must decode a copy of its own, and the caller's block stays coded. With 1
    // the caller's block is decoded itself. This order matters: after the second read the block is
    // plain, and decoding it again would scramble it.
    ASSERT_TRUE(json.Json_ReadFromData(copy, 0, files));
    EXPECT_EQ(copy, coded);
    ASSERT_TRUE(json.Json_ReadFromData(copy, 1, files));
    EXPECT_EQ(copy, plain);
    EXPECT_EQ(json.Section_GetInt(u"a", 0, 0), 2);
}

} // namespace
