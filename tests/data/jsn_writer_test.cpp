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
        ASSERT_TRUE(again.Json_ReadFromString(json.Json_WriteToString(0), 0));
        EXPECT_EQ(A(again.Json_WriteToString(1)), c.compact);
    }
}

TEST(JsnWriter, BuiltTrees)
{
    JSN_Json json;
    JSN_Array* a = json.Section_GetArray(u"a", 0);
    a->Array_GetValue(0, 1)->Value_SetInteger(1);
    a->Array_GetValue(2, 1)->Value_SetInteger(2);
    json.Section_GetValue(u"none", 1); // kind 5
    json.Section_GetValue(u"inf", 1)->Value_SetNumber(std::numeric_limits<double>::infinity());
    json.Section_GetValue(u"nan", 1)->Value_SetNumber(std::nan(""));
    json.Section_GetValue(u"big", 1)->Value_SetNumber(1e20);
    EXPECT_EQ(A(json.Json_WriteToString(0)),
              "{\r\n\t\"a\": [\r\n\t\t1,\r\n\t\t,\r\n\t\t2\r\n\t],\r\n\t\"none\": null,\r\n\t\"inf\": "
              "null,\r\n\t\"nan\": null,"
              "\r\n\t\"big\": 100000000000000000000.0\r\n}");
    JSN_String out = u"old";
    EXPECT_EQ(json.Json_WriteText(out, 1), 1);
    EXPECT_EQ(A(out),
              "{\"a\":[1,,2],\"none\":null,\"inf\":null,\"nan\":null,\"big\":100000000000000000000.0}");
}

TEST(JsnWriter, Files)
{
    MemoryFiles files;
    JSN_Json json;
    json.Section_GetValue(u"s", 1)->Value_SetString(u"\u20AC\u00E9");
    EXPECT_EQ(json.Json_WriteToFile(u"dir.x\\cache", 1, 0, files), 1);
    ASSERT_EQ(files.files.count(u"dir.x\\cache.json"), 1u);
    const JSN_Bytes& narrow = files.files[u"dir.x\\cache.json"];
    EXPECT_EQ(std::string(narrow.begin(), narrow.end()), "{\"s\":\"\xAC\xE9\"}");

    EXPECT_EQ(json.Json_WriteToFile(u"wide.txt", 1, 1, files), 1);
    const JSN_Bytes& wide = files.files[u"wide.txt"];
    ASSERT_EQ(wide.size(), 2u + 2u * 10u);
    EXPECT_EQ(wide[0], 0xFF);
    EXPECT_EQ(wide[1], 0xFE);
    EXPECT_EQ(wide[2], '{');
    EXPECT_EQ(wide[3], 0);
    JSN_Json back; // the wide file reads back whole
    ASSERT_TRUE(back.Json_ReadFromFile(u"wide.txt", 0, files, 0));
    EXPECT_EQ(W(back.Section_GetStringOrDefault(u"s", u"")), u"\u20AC\u00E9");

    EXPECT_EQ(json.Json_WriteToFile(u"", 1, 0, files), 0);
    EXPECT_EQ(json.Json_WriteToFile(u"  ", 1, 0, files), 0);
    EXPECT_EQ(json.Json_WriteToFile(u"readonly.json", 1, 0, files), 0);
}

TEST(JsnWriter, DepthReturnsToZero)
{
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromString(U("{\"a\":[[{\"b\":[]}]]}"), 0));
    JSN_Writer writer(0);
    EXPECT_EQ(json.Node_Write(writer), 1);
    EXPECT_EQ(writer.Writer_GetDepth(), 0);
}

} // namespace
