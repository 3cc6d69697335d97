/*
 * Runs UrlEncode and UrlDecode against each other over a table, then gives UrlDecode input that
 * the encoder's table never yields, such as plus signs and broken escapes.
 */
#include "port/net/net_url_code.h"

#include <gtest/gtest.h>

TEST(UrlCode, EncodeTable)
{
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"", ""},         {"AZaz09-_.~", "AZaz09-_.~"}, {"a b&c=d/e?f", "a%20b%26c%3Dd%2Fe%3Ff"},
        {"%+", "%25%2B"}, {"\xC3\xA9", "%C3%A9"},       {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(port::net::UrlEncode(c.in), c.out);
        // Each row must also run backwards; the last one holds a NUL byte, hence its explicit
        // length.
        EXPECT_EQ(port::net::UrlDecode(c.out), c.in);
    }
}

TEST(UrlCode, DecodeTable)
{
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"a+b", "a b"},     {"%c3%A9", "\xC3\xA9"}, // bytes, not characters
        {"100%", "100%"},                           // nothing after the sign
        {"%4", "%4"},                               // one digit at the end
        {"%zz%41", "%zzA"},                         // not hex
        {"%%41", "%A"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        // In "%%41" the first sign is kept alone and scanning resumes at the second, which gives
        // "%A".
        EXPECT_EQ(port::net::UrlDecode(c.in), c.out);
    }
}
