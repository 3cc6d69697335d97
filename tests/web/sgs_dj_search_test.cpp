// The DJ panel's look-up engine on its own: groups, empty matches, backslash stripping, bad
// patterns, the limits on hostile patterns and texts, and the worker that supersedes a search.
#include "web/sgs_dj_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Matches = std::vector<std::vector<std::u16string>>;

TEST(DjSearch, MatchesGiveTheirGroupsInOrder)
{
    const struct
    {
        const char* what;
        std::u16string text;
        std::u16string pattern;
        bool strip;
        Matches matches;
    } cases[] = {
        {"two groups, the second left out", u"a1 b", u"([a-z])(\\d)?", false,
         {{u"a", u"1"}, {u"b", u""}}},
        {"no groups: an empty list per match", u"xx", u"x", false, {{}, {}}},
        {"the empty match, one per position", u"abc", u"z*", false, {{}, {}, {}, {}}},
        {"empty matches step over whole code points", u"\u00e9\U0001F600", u"()", false,
         {{u""}, {u""}, {u""}}},
        {"backslashes stripped before a quote", u"say \\\"hi\\\"", u"\"(\\w+)\"", true, {{u"hi"}}},
        {"backslashes kept without the flag", u"a\\b", u"(a\\\\b)", false, {{u"a\\b"}}},
        {"text outside the basic plane", u"\U0001F600x", u"(.)x", false, {{u"\U0001F600"}}},
        {"a unicode escape", u"caf\u00e9", u"(\\u00e9)", false, {{u"\u00e9"}}},
        {"no match", u"abc", u"(q)", false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SGS_DjSearch::Result r = SGS_DjSearch::Search_Run(7, c.text, c.pattern, c.strip);
        EXPECT_EQ(r.id, 7u);
        EXPECT_TRUE(r.error.empty());
        EXPECT_EQ(r.matches, c.matches);
    }
}

TEST(DjSearch, ABadPatternGivesTheEnginesText)
{
    const SGS_DjSearch::Result r = SGS_DjSearch::Search_Run(1, u"abc", u"(", false);
    EXPECT_TRUE(r.matches.empty());
    EXPECT_EQ(r.error, u"missing closing parenthesis");
}

TEST(DjSearch, HostilePatternsAndTextsAreBounded)
{
    const std::u16string many(4u * 1024u * 1024u, u'a');
    // Backtracking without end: the match limit ends it as an engine error.
    std::u16string bad = many.substr(0, 20000) + u"b";
    SGS_DjSearch::Result r = SGS_DjSearch::Search_Run(1, bad, u"(a+)+$", false);
    EXPECT_EQ(r.error, u"match limit exceeded");
    r = SGS_DjSearch::Search_Run(1, many, u"(a+)+$", false);
    EXPECT_TRUE(r.error.empty());
    ASSERT_EQ(r.matches.size(), 1u);
    EXPECT_EQ(r.matches[0][0].size(), many.size());
    r = SGS_DjSearch::Search_Run(1, many, u"(x*)*y", false);
    EXPECT_TRUE(r.matches.empty());
    // A text of 64 MiB is searched over its first 4 MiB only.
    const std::u16string huge(64u * 1024u * 1024u / 2u, u'b');
    r = SGS_DjSearch::Search_Run(1, huge, u"(b+)", false);
    ASSERT_EQ(r.matches.size(), 1u);
    EXPECT_EQ(r.matches[0][0].size(), SGS_DjSearch::kMaxText);
    // A pattern beyond 4 Ki units is cut: what is left still compiles here.
    r = SGS_DjSearch::Search_Run(1, u"aaa", std::u16string(10000, u'a'), false);
    EXPECT_TRUE(r.error.empty());
    EXPECT_TRUE(r.matches.empty());
}

TEST(DjSearch, ANewerSearchSupersedesTheRunningOne)
{
    SGS_DjSearch search;
    const std::u16string many(4u * 1024u * 1024u, u'a');
    for (uint64_t id = 1; id <= 50; ++id) search.Search_Start(id, many, u"(x*)*y", false);
    search.Search_Start(51, u"k1 k2", u"k(\\d)", false);
    search.Search_WaitIdle();
    auto result = search.Search_TakeResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->id, 51u);
    EXPECT_EQ(result->matches, (Matches{{u"1"}, {u"2"}}));
    EXPECT_FALSE(search.Search_TakeResult().has_value());
}
} // namespace
