#include "base/mos_string_tokenizer.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Tokens until the text is used up; the default token shows as "-".
std::vector<std::string> Tokens(const char* text, int quotation)
{
    MOS_StringTokenizer tokenizer(MOS_StringT<24, 1>(text), quotation, u',');
    MOS_StringT<24, 1> token;
    MOS_StringT<24, 1> dash("-");
    std::vector<std::string> out;
    while (tokenizer.GetNextToken(token, dash) && out.size() < 20) out.push_back(Narrow(token));
    return out;
}

using Strings = std::vector<std::string>;

TEST(MosStringTokenizer, Fields)
{
    const std::pair<const char*, Strings> plain[] = {
        {"a,b", {"a", "b"}}, {"a,,b", {"a", "-", "b"}}, {"a,", {"a", "-"}}, {"a,,", {"a", "-"}},
        {",a", {"a"}},       {",,a", {"-", "a"}},       {",", {"-"}},       {"", {}},
    };
    for (const auto& [text, tokens] : plain)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(tokens, Tokens(text, 0));
    }
    const std::pair<const char*, Strings> quoted[] = {
        {"\"x,y\",z", {"x,y", "z"}}, {"ab\"c,d\"e,f", {"ab\"c,d\"e", "f"}},
        {"\"a\\\"b\"", {"a\\\"b"}},  {"\"\",x", {"", "x"}},
        {"a,\"b\"", {"a", "b"}},
    };
    for (const auto& [text, tokens] : quoted)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(tokens, Tokens(text, 1));
    }
}

TEST(MosStringTokenizer, UnterminatedQuoteIsAParseErrorNotAStop)
{
    LogCapture log;
    // Opening the token, inside a token, and a closing quote that is escaped.
    const std::pair<const char*, Strings> cases[] = {
        {"a,\"bc,d", {"a", ""}},
        {"a,b\"c,d", {"a", "b\"c,d"}},
        {"\"a\\\"", {""}},
        {"x,\"", {"x", ""}},
    };
    for (const auto& [text, tokens] : cases)
    {
        SCOPED_TRACE(text);
        log.m_Lines.clear();
        EXPECT_EQ(tokens, Tokens(text, 1));
        ASSERT_EQ(1u, log.m_Lines.size());
        EXPECT_EQ("[ERROR] MOS_StringTokenizer::GetNextToken() - missing quotation end", log.m_Lines[0]);
    }
}

TEST(MosStringTokenizer, Integers)
{
    const std::tuple<const char*, int32_t, int> cases[] = {
        {" -42", -42, 1}, {"--5", 5, 1}, {"x-5", -5, 1}, {"-x5", 5, 1},
        {"12ab", 12, 1},  {"abc", 0, 1}, {"", 77, 0},
    };
    for (const auto& [token, value, result] : cases)
    {
        SCOPED_TRACE(token);
        std::string text = std::string(token) + ",";
        // An empty field needs a separator in front of it to be a field.
        if (!*token) text = ",,";
        MOS_StringTokenizer tokenizer(MOS_StringT<24, 1>(text.c_str()), 0, u',');
        int32_t out = 0;
        EXPECT_EQ(result, tokenizer.Tokenizer_GetNextS32(out, 77));
        EXPECT_EQ(value, out);
    }
    MOS_StringTokenizer t(MOS_StringT<24, 1>("9000000000,-1.5,7"), 0, u',');
    EXPECT_EQ(9000000000LL, t.Tokenizer_NextS64(0));
    EXPECT_FLOAT_EQ(-1.5f, t.Tokenizer_NextF32(0.0f));
    EXPECT_EQ(7, t.Tokenizer_NextS32(0));
    EXPECT_EQ(3, t.Tokenizer_NextS32(3));
}

TEST(MosStringTokenizer, RestAndAllTokens)
{
    MOS_StringTokenizer t(MOS_StringT<24, 1>("a,b,c"), 0, u',');
    EXPECT_EQ("a", Narrow(t.Tokenizer_NextToken(MOS_StringT_GetEmpty())));
    MOS_StringT<24, 1> rest;
    t.Tokenizer_GetRest(rest, 0);
    EXPECT_EQ(",b,c", Narrow(rest));
    t.Tokenizer_GetRestSkipSeparators(rest, 1);
    EXPECT_EQ("b,c", Narrow(rest));
    EXPECT_EQ(0, t.Tokenizer_NextToken(MOS_StringT_GetEmpty()).StringMemory_GetLength());

    CON_Array1D<MOS_StringT<24, 1>> all;
    EXPECT_EQ(3, t.Tokenizer_GetAllTokens(all));
    EXPECT_EQ("c", Narrow(all[2]));
    MOS_StringTokenizer empty(MOS_StringT<24, 1>(), 0, u',');
    EXPECT_EQ(0, empty.Tokenizer_GetAllTokens(all));
    EXPECT_EQ(3, all.Array_GetCount());
}
} // namespace
