/*
 * Compares the exact text that the JSON writer gives for documents parsed from a string or built
 * value by value. An argument of 1 asks for the compact form and 0 for the indented one, and
 * several tests parse the output again to show that nothing was lost. The tests cover layout,
 * escapes, number rounding, large output and the bytes put into files, which MemoryFiles keeps in
 * memory. The last one drives a JSN_Writer directly to look at its nesting depth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/jsn_json.h"
#include "data/jsn_writer.h"
#include "jsn_test_util.h"

namespace
{

TEST(JsnWriter, Table)
{
    // A null indented text leaves out only the comparison of the indented layout; the compact form
    // and the second reading are checked for each case.
    struct Case
    {
        const char* text;
        const char* compact;
        const char* indented;
    } cases[] = {
        {"{}", "{}", "{\r\n\t\r\n}"},
        {"{\"e\":[]}", "{\"e\":[]}", "{\r\n\t\"e\": []\r\n}"},
        {"{\"a\":1,\"b\":{\"c\":\"x\"}}", "{\"a\":1,\"b\":{\"c\":\"x\"}}",
         "{\r\n\t\"a\": 1,\r\n\t\"b\": {\r\n\t\t\"c\": \"x\"\r\n\t}\r\n}"},
        {"{\"f\":[1,2,3,4]}", "{\"f\":[1,2,3,4]}", "{\r\n\t\"f\": [1,2,3,4]\r\n}"},
        {"{\"f\":[1,2,3,4,5]}", "{\"f\":[1,2,3,4,5]}",
         "{\r\n\t\"f\": [\r\n\t\t1,\r\n\t\t2,\r\n\t\t3,\r\n\t\t4,\r\n\t\t5\r\n\t]\r\n}"},
        {"{\"o\":[{},{}]}", "{\"o\":[{},{}]}",
         "{\r\n\t\"o\": [\r\n\t\t{\r\n\t\t\t\r\n\t\t},\r\n\t\t{\r\n\t\t\t\r\n\t\t}\r\n\t]\r\n}"},
        {"{\"s\":\"q\\\"b\\\\n\\n/\\u0001\\u001f\\u0000\\b\\t\"}",
         "{\"s\":\"q\\\"b\\\\n\\n/\\u0001\\u001f\\u0000\\b\\t\"}", nullptr},
        {"{\"n\\\"a\\u0002me\":1}", "{\"n\\\"a\\u0002me\":1}", nullptr},
        {"{\"d\":3.25,\"e\":100.0,\"f\":0.0000001,\"g\":-2.5,\"h\":0.00001}",
         "{\"d\":3.25,\"e\":100.0,\"f\":0.0,\"g\":-2.5,\"h\":0.00001}", nullptr},
        {"{\"i\":0,\"j\":-42,\"k\":-9223372036854775808,\"t\":true,\"u\":false,\"n\":null}",
         "{\"i\":0,\"j\":-42,\"k\":-9223372036854775808,\"t\":true,\"u\":false,\"n\":null}", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        JSN_Json json;
        ASSERT_TRUE(json.Json_ReadFromString(U(c.text), 0));
        EXPECT_EQ(A(json.Json_WriteToString(1)), c.compact);
        if (c.indented)
        {
            EXPECT_EQ(A(json.Json_WriteToString(0)), c.indented);
        }
        // What is written reads back to the same document.
        JSN_Json again;
        // The second document is parsed from the indented form and written compactly, so line
        // breaks and tabs must not alter the content. The result is compared with c.compact and
        // not with c.text, since writing can cut a number: 0.0000001 comes out as 0.0 and stays
        // so.
        ASSERT_TRUE(again.Json_ReadFromString(json.Json_WriteToString(0), 0));
        EXPECT_EQ(A(again.Json_WriteToString(1)), c.compact);
    }
}

TEST(JsnWriter, BuiltTrees)
{
    JSN_Json json;
    JSN_Array* a = json.Section_GetArray(u"a", 0);
    a->Array_GetValue(0, 1)->Value_SetInteger(1);
    // Index 1 is skipped, which leaves a hole. The writer keeps the place but puts nothing in it,
    // giving [1,,2]. In the indented form each of the three places gets its own line, although
    // Table shows four plain numbers kept on a single line.
    a->Array_GetValue(2, 1)->Value_SetInteger(2);
    json.Section_GetValue(u"none", 1); // kind 5
    // JSON has no notation for infinity or NaN, so both are expected as null, just like the value
    // that was never set.
    json.Section_GetValue(u"inf", 1)->Value_SetNumber(std::numeric_limits<double>::infinity());
    json.Section_GetValue(u"nan", 1)->Value_SetNumber(std::nan(""));
    json.Section_GetValue(u"big", 1)->Value_SetNumber(1e20);
    EXPECT_EQ(A(json.Json_WriteToString(0)),
              "{\r\n\t\"a\": [\r\n\t\t1,\r\n\t\t,\r\n\t\t2\r\n\t],\r\n\t\"none\": null,\r\n\t\"inf\": "
              "null,\r\n\t\"nan\": null,"
              "\r\n\t\"big\": 100000000000000000000.0\r\n}");
    // The old content must be gone afterwards: the text is replaced, not appended to.
    JSN_String out = u"old";
    EXPECT_EQ(json.Json_WriteText(out, 1), 1);
    EXPECT_EQ(A(out),
              "{\"a\":[1,,2],\"none\":null,\"inf\":null,\"nan\":null,\"big\":100000000000000000000.0}");
}

// Every unit that JSON escapes, at every place of strings of up to 24 units, among plain units
// above 0x7F too; a name is escaped like a value.
TEST(JsnWriter, EscapesAtEveryPlace)
{
    const std::pair<char16_t, std::u16string> escapes[] = {
        {u'"', u"\\\""}, {u'\\', u"\\\\"}, {8, u"\\b"},       {9, u"\\t"},       {10, u"\\n"},
        {12, u"\\f"},    {13, u"\\r"},     {0, u"\\u0000"},   {1, u"\\u0001"},   {0x1f, u"\\u001f"},
    };
    // The lengths 1 to 24 give 300 places, and with ten escapes 3000 documents, so an escape meets
    // every offset within a string of this size.
    for (size_t length = 1; length <= 24; ++length)
        for (size_t at = 0; at < length; ++at)
            for (const auto& [unit, escaped] : escapes)
            {
                std::u16string text(length, u'a');
                for (size_t i = 0; i < length; i += 3) text[i] = u'\u00e9';
                // Set after the loop above, which would otherwise overwrite the escaped unit at
                // the places 0, 3, 6 and so on.
                text[at] = unit;
                // For length 4, place 1 and a quote, the text is é"aé and both name and value must
                // come out as é\"aé. Only the one unit grows; those around it stay as they are.
                std::u16string expected = u"{\"" + text.substr(0, at) + escaped + text.substr(at + 1) + u"\":\"";
                expected += text.substr(0, at) + escaped + text.substr(at + 1) + u"\"}";
                JSN_Json json;
                // The views carry their length because one of the units tried is 0, which would
                // end a text measured by its terminator.
                json.Section_GetValue(JSN_View(text.data(), int32_t(text.size())), 1)
                    ->Value_SetString(JSN_View(text.data(), int32_t(text.size())));
                ASSERT_EQ(W(json.Json_WriteToString(1)), expected) << length << " " << at << " " << int(unit);
            }
    // Several escapes in a row and at both ends.
    JSN_Json json;
    json.Section_GetValue(u"s", 1)->Value_SetString(u"\"\"x\\\n\n\n\n\n\n\n\n\n\ty\"");
    EXPECT_EQ(A(json.Json_WriteToString(1)), "{\"s\":\"\\\"\\\"x\\\\\\n\\n\\n\\n\\n\\n\\n\\n\\n\\ty\\\"\"}");
}

// Numbers with six decimals, rounded to the nearest and on a tie to the even digit, the zeros at
// the end cut but for the first after the point.
TEST(JsnWriter, Numbers)
{
    // The ties are exact because these fractions are sums of powers of two: 1/128 is 7812.5
    // millionths and goes to the even 7812, 3/128 is 23437.5 and goes to 23438. A negative value
    // that rounds to nothing keeps its sign, so -0.00000049 becomes -0.0. Large values are written
    // out with all their digits, without an exponent, and the digits are those of the double
    // itself: 9007199254740993 has no double of its own and shows as ...992.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {0.1, "0.1"},
        {0.0078125, "0.007812"},     // 1/128: a tie, the even digit stays
        {0.0234375, "0.023438"},     // 3/128: a tie, rounded up to the even digit
        {-0.0234375, "-0.023438"},
        {0.0000005, "0.0"},          // the double lies just below half a millionth
        {0.00000051, "0.000001"},
        {0.00000049, "0.0"},
        {-0.00000049, "-0.0"},
        {123.456789, "123.456789"},
        {static_cast<double>(123.456789f), "123.456787"},
        {1e-300, "0.0"},
        {4.9e-324, "0.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {9223372036854.775, "9223372036854.775391"},
        {18446744073709.55, "18446744073709.550781"},
        {1e20, "100000000000000000000.0"},
        {-1.5e21, "-1500000000000000000000.0"},
        {3.4028234663852886e38, "340282346638528859811704183484516925440.0"},
    };
    for (const auto& [value, text] : cases)
    {
        SCOPED_TRACE(text);
        JSN_Json json;
        json.Section_GetValue(u"n", 1)->Value_SetNumber(value);
        EXPECT_EQ(A(json.Json_WriteToString(1)), std::string("{\"n\":") + text + "}");
    }
}

// A text longer than the writer's first buffer: long strings, a string longer than any buffer, and
// many small values, in the order written.
TEST(JsnWriter, LargeTexts)
{
    JSN_Json json;
    JSN_Array* a = json.Section_GetArray(u"a", 0);
    std::string expected = "{\"a\":[";
    for (int32_t i = 0; i < 60000; ++i)
    {
        // The run of 0 to 36 letters changes the length from item to item, so their ends fall at
        // irregular offsets of the output. The quotes make every item need escapes as well.
        const std::string s = "item " + std::to_string(i) + " \"q\" " + std::string(size_t(i % 37), 'z');
        a->Array_GetValue(i, 1)->Value_SetString(U(s));
        if (i) expected += ',';
        expected += "\"item " + std::to_string(i) + " \\\"q\\\" " + std::string(size_t(i % 37), 'z') + "\"";
    }
    // 3 * 2^20 = 3145728 units in a single string without anything to escape.
    const std::string huge(3u << 20, 'h');
    json.Section_GetValue(u"huge", 1)->Value_SetString(U(huge));
    json.Section_GetValue(u"end", 1)->Value_SetInteger(7);
    expected += "],\"huge\":\"" + huge + "\",\"end\":7}";
    JSN_String out = u"old";
    ASSERT_EQ(json.Json_WriteText(out, 1), 1);
    // The length is asserted first, so a cut or doubled part stops the test here. The texts are
    // then compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes on a mismatch.
    ASSERT_EQ(out.StringMemory_GetLength(), int32_t(expected.size()));
    EXPECT_TRUE(A(out) == expected);
    JSN_Json back;
    ASSERT_TRUE(back.Json_ReadFromString(out, 0));
    EXPECT_TRUE(A(back.Json_WriteToString(1)) == expected);
}

TEST(JsnWriter, Files)
{
    MemoryFiles files;
    JSN_Json json;
    json.Section_GetValue(u"s", 1)->Value_SetString(u"\u20AC\u00E9");
    // The dot in the directory does not count as an extension: the name still gets .json added,
    // while wide.txt below keeps its own.
    EXPECT_EQ(json.Json_WriteToFile(MOS_FileName("dir.x\\cache"), 1, 0, files), 1);
    ASSERT_EQ(files.files.count(u"dir.x\\cache.json"), 1u);
    // The reference stays valid while later writes add other names, as a std::map does not move
    // its elements.
    const JSN_Bytes& narrow = files.files[u"dir.x\\cache.json"];
    // The narrow form keeps just the low byte of a unit: U+20AC becomes AC and loses its 20,
    // U+00E9 becomes E9. Text beyond one byte therefore survives only in the wide form.
    EXPECT_EQ(std::string(narrow.begin(), narrow.end()), "{\"s\":\"\xAC\xE9\"}");

    EXPECT_EQ(json.Json_WriteToFile(MOS_FileName("wide.txt"), 1, 1, files), 1);
    const JSN_Bytes& wide = files.files[u"wide.txt"];
    // Two bytes of byte order mark, FF FE, then the ten units of {"s":"€é"} with the low byte
    // first.
    ASSERT_EQ(wide.size(), 2u + 2u * 10u);
    EXPECT_EQ(wide[0], 0xFF);
    EXPECT_EQ(wide[1], 0xFE);
    EXPECT_EQ(wide[2], '{');
    EXPECT_EQ(wide[3], 0);
    JSN_Json back; // the wide file reads back whole
    ASSERT_TRUE(back.Json_ReadFromFile(MOS_FileName("wide.txt"), 0, files, 0));
    EXPECT_EQ(W(back.Section_GetStringOrDefault(u"s", u"")), u"\u20AC\u00E9");

    // An empty name and a write refused by the file layer both answer 0.
    EXPECT_EQ(json.Json_WriteToFile(MOS_FileName(""), 1, 0, files), 0);
    EXPECT_EQ(json.Json_WriteToFile(MOS_FileName("readonly.json"), 1, 0, files), 0);
}

TEST(JsnWriter, DepthReturnsToZero)
{
    JSN_Json json;
    // Five levels are open at the innermost point: object, array, array, object, array. Each must
    // be closed again for the depth to end at 0, the empty array included.
    ASSERT_TRUE(json.Json_ReadFromString(U("{\"a\":[[{\"b\":[]}]]}"), 0));
    JSN_Writer writer(0);
    EXPECT_EQ(json.Node_Write(writer), 1);
    EXPECT_EQ(writer.Writer_GetDepth(), 0);
}

} // namespace
