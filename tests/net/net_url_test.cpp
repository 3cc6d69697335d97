#include "net/net_url.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string wide(const char* s)
{
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

MOS_StringTemp view(const std::u16string& s)
{
    return MOS_StringTemp(s.data(), static_cast<int32_t>(s.size()));
}

// Sets the maker's domain for one test and clears it after.
class UrlOwnDomain : public ::testing::Test
{
protected:
    void SetUp() override { SetDomain("tarvo.example.org"); }
    void TearDown() override { SetDomain(""); }
    static void SetDomain(const char* domain)
    {
        std::u16string d = wide(domain);
        NET_URL_SetOwnDomain(view(d));
    }
};
} // namespace

TEST(UrlClassifier, HasQuery)
{
    struct Case
    {
        const char* url;
        bool result, login;
    } cases[] = {
        {"https://www.tarvoland.com/page?lu=1&lt=2&ls=3&lm=4", true, true},
        {"https://www.tarvoland.com/page?lu=1&lt=2&ls=3", true, false},
        {"https://www.tarvoland.com/page", false, false},
        {"https://www.tarvoland.com", false, false},
        {"de.tarvo.example.org/x?a=1", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        bool login = true;
        std::u16string u = wide(c.url);
        EXPECT_EQ(NET_URL_HasQuery(view(u), login), c.result);
        EXPECT_EQ(login, c.login);
    }
}

TEST_F(UrlOwnDomain, TrustedAndInternal)
{
    struct Case
    {
        const char* url;
        bool trusted, internal;
    } cases[] = {
        {"https://www.tarvo.example.org/rooms", true, true},
        {"https://Tarvo.Example.org/", true, true},
        {"fr.tarvo.example.org/profile", true, true},
        {"www.tarvo.example.org/pay", true, true}, // no scheme: any path
        {"https://www.tarvo.example.org/pay/now", true, false},
        {"https://www.tarvo.example.org/credits", true, false},
        {"https://www.tarvo.example.org/mp/1", true, false},
        {"https://www.tarvo.example.org/fbShareImage/a.png", true, false},
        {"https://forum.tarvo.example.org/", true, false},
        {"https://tarvoland.zendesk.com/hc", true, false},
        {"https://www.youtube.com/watch?v=1", true, false},
        {"https://youtu.be/1", true, false},
        {"https://support.google.com/youtube/answer/1", true, false},
        {"https://support.google.com/YouTube/answer/1", false, false},
        {"https://www.facebook.com/tarvoland", true, false},
        {"https://instagram.com/tarvoland/p/1", true, false},
        // The former built-in hosts are nobody's own any more.
        {"https://www.tarvoland.com/", false, false},
        {"https://tarvoland.de/", false, false},
        {"https://dev.tarvoland.local/", false, false},
        // Lookalikes: whole labels only, and the host a browser would see.
        {"https://badtarvo.example.org/", false, false},
        {"https://www.tarvo.example.org.evil.example/", false, false},
        {"https://eviltarvoland.zendesk.com/", false, false},
        {"https://evilfacebook.com/tarvoland", false, false},
        {"https://instagram.com/tarvolandfake", false, false},
        {"www.tarvo.example.org.evil.example/", false, false},
        {"https://www.tarvo.example.org@evil.example/", false, false},
        {"https://evil.example\\@www.tarvo.example.org/", false, false},
        {"https://evil.example/?www.tarvo.example.org", false, false},
        {"javascript:alert(1)//www.tarvo.example.org", false, false},
    };
    const std::u16string de = u"de";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        std::u16string u = wide(c.url);
        EXPECT_EQ(NET_URL_IsTrusted(view(u), view(de)), c.trusted);
        EXPECT_EQ(NET_URL_IsInternalPage(view(u)), c.internal);
    }
}

TEST_F(UrlOwnDomain, OwnSiteAndInsidePagesFollowTheDomainSetting)
{
    struct Case
    {
        const char* domain;
        const char* url;
        bool own, inside;
    } cases[] = {
        {"tarvo.example.org", "https://www.tarvo.example.org/x", true, true},
        {"tarvo.example.org", "https://tarvo.example.org.evil.example/", false, false},
        {"tarvo.example.org", "https://eviltarvo.example.org/", false, false},
        {"tarvo.example.org", "http://www.tarvo.example.org/", false, true},
        {"tarvo.example.org", "https://www.tarvo.example.org/credits", true, false},
        {"tarvo.example.org", "https://forum.tarvo.example.org/", true, false},
        {"tarvo.example.org", "https://www.tarvoland.com/", false, false},
        {"tarvo.example.org", "HTTPS://WWW.TARVO.EXAMPLE.ORG/", true, true},
        {"tarvo.example.org", "www.tarvo.example.org/x", false, true},
        {"127.0.0.1", "http://127.0.0.1:8080/login", true, true},
        {"127.0.0.1", "https://127.0.0.1:8080/login", true, true},
        {"127.0.0.1", "http://127.0.0.2:8080/login", false, false},
        {"::1", "http://[::1]:8080/login", true, true},
        {"tarvo.example.org", "http://127.0.0.1:8080/login", false, false},
        {"", "https://www.tarvo.example.org/x", false, false},
        {"", "http://127.0.0.1:8080/login", false, false},
        {"", "www.tarvo.example.org/x", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.domain) + " " + c.url);
        SetDomain(c.domain);
        std::u16string u = wide(c.url);
        EXPECT_EQ(NET_URL_IsOwnSite(view(u)), c.own);
        EXPECT_EQ(NET_URL_IsInternalPage(view(u)), c.inside);
    }
}

TEST_F(UrlOwnDomain, ShareLinksOnlyForTheCurrentLanguage)
{
    const std::u16string de = u"de", en = u"en";
    std::u16string fb =
        wide("https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fde.tarvo.example.org%2Froom%2F1");
    EXPECT_TRUE(NET_URL_IsTrusted(view(fb), view(de)));
    EXPECT_FALSE(NET_URL_IsTrusted(view(fb), view(en)));
    std::u16string tw =
        wide("https://twitter.com/intent/tweet?url=https%3A%2F%2Fde.tarvo.example.org%2Fsignup%2Fs%2Fab");
    EXPECT_TRUE(NET_URL_IsTrusted(view(tw), view(de)));
    std::u16string other =
        wide("https://twitter.com/intent/tweet?url=https%3A%2F%2Fde.tarvo.example.org%2Fother");
    EXPECT_FALSE(NET_URL_IsTrusted(view(other), view(de)));
    std::u16string elsewhere = wide("https://twitter.com/intent/tweet?url=https%3A%2F%2Fevil.example%2F");
    EXPECT_FALSE(NET_URL_IsTrusted(view(elsewhere), view(de)));
}
