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
        {"de.tarvoland.com/x?a=1", true, false},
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

TEST(UrlClassifier, TrustedAndInternal)
{
    struct Case
    {
        const char* url;
        bool trusted, internal;       // without development
        bool trustedDev, internalDev; // with development
    } cases[] = {
        {"https://www.tarvoland.com/rooms", true, true, true, true},
        {"https://TarvoLand.com/", true, true, true, true},
        {"fr.tarvoland.com/profile", true, true, true, true},
        {"www.tarvoland.com/pay", true, true, true, true}, // no scheme: any path
        {"https://www.tarvoland.com/pay/now", true, false, true, false},
        {"https://www.tarvoland.com/credits", true, false, true, false},
        {"https://www.tarvoland.com/mp/1", true, false, true, false},
        {"https://www.tarvoland.com/fbShareImage/a.png", true, false, true, false},
        {"https://forum.tarvoland.com/", true, false, true, false},
        {"https://tarvoland.de/", true, false, true, false},
        {"https://tarvoland.zendesk.com/hc", true, false, true, false},
        {"https://dev.tarvoland.local/", false, false, true, true},
        {"https://www.youtube.com/watch?v=1", true, false, true, false},
        {"https://youtu.be/1", true, false, true, false},
        {"https://support.google.com/youtube/answer/1", true, false, true, false},
        {"https://support.google.com/YouTube/answer/1", false, false, false, false},
        {"https://www.facebook.com/tarvoland", true, false, true, false},
        {"https://instagram.com/tarvoland/p/1", true, false, true, false},
        // Lookalikes: whole labels only, and the host a browser would see.
        {"https://badtarvoland.com/", false, false, false, false},
        {"https://www.tarvoland.com.evil.example/", false, false, false, false},
        {"https://eviltarvoland.zendesk.com/", false, false, false, false},
        {"https://evilfacebook.com/tarvoland", false, false, false, false},
        {"https://instagram.com/tarvolandfake", false, false, false, false},
        {"www.tarvoland.com.evil.example/", false, false, false, false},
        {"https://www.tarvoland.com@evil.example/", false, false, false, false},
        {"https://evil.example\\@www.tarvoland.com/", false, false, false, false},
        {"https://evil.example/?www.tarvoland.com", false, false, false, false},
        {"javascript:alert(1)//www.tarvoland.com", false, false, false, false},
    };
    const std::u16string de = u"de";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        std::u16string u = wide(c.url);
        EXPECT_EQ(NET_URL_IsTrusted(view(u), false, view(de)), c.trusted);
        EXPECT_EQ(NET_URL_IsInternalPage(view(u), false), c.internal);
        EXPECT_EQ(NET_URL_IsTrusted(view(u), true, view(de)), c.trustedDev);
        EXPECT_EQ(NET_URL_IsInternalPage(view(u), true), c.internalDev);
    }
}

TEST(UrlClassifier, ShareLinksOnlyForTheCurrentLanguage)
{
    const std::u16string de = u"de", en = u"en";
    std::u16string fb =
        wide("https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fde.tarvoland.com%2Froom%2F1");
    EXPECT_TRUE(NET_URL_IsTrusted(view(fb), false, view(de)));
    EXPECT_FALSE(NET_URL_IsTrusted(view(fb), false, view(en)));
    std::u16string tw =
        wide("https://twitter.com/intent/tweet?url=https%3A%2F%2Fde.tarvoland.com%2Fsignup%2Fs%2Fab");
    EXPECT_TRUE(NET_URL_IsTrusted(view(tw), false, view(de)));
    std::u16string other =
        wide("https://twitter.com/intent/tweet?url=https%3A%2F%2Fde.tarvoland.com%2Fother");
    EXPECT_FALSE(NET_URL_IsTrusted(view(other), false, view(de)));
    std::u16string elsewhere = wide("https://twitter.com/intent/tweet?url=https%3A%2F%2Fevil.example%2F");
    EXPECT_FALSE(NET_URL_IsTrusted(view(elsewhere), false, view(de)));
}
