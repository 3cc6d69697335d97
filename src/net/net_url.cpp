/*
 * Sorts web addresses into own site, trusted and internal by comparing their parsed host and path
 * with the maker's domain and a fixed list of third-party entries. NET_URL_SetOwnDomain has to run
 * first: while the domain is empty no host counts as the maker's, though third-party entries that
 * don't depend on it still match. The domain is shared under a lock, and each check that needs it
 * works on its own copy. Addresses are narrowed to one byte per unit before any comparison.
 */
#include "net/net_url.h"

#include "base/mos_locale.h"
#include "net/net_net_code.h"
#include "port/net/net_http.h"

#include <mutex>
#include <string>
#include <string_view>

namespace
{
// Third-party hosts and paths that are trusted; the maker's own hosts follow the set domain.
constexpr std::string_view kSupportHost = "tarvoland.zendesk.com";
constexpr std::string_view kSocialDomain = "facebook.com";
constexpr std::string_view kSocialWebHost = "www.facebook.com";
constexpr std::string_view kSocialPagePath = "/tarvoland";
constexpr std::string_view kSocialSharePath = "/sharer/sharer.php?u=";
constexpr std::string_view kPhotoDomain = "instagram.com";
constexpr std::string_view kPhotoAccountPath = "/tarvoland";
constexpr std::string_view kMessageHost = "twitter.com";
constexpr std::string_view kMessageSharePath = "/intent/tweet?url=";
constexpr std::string_view kVideoHosts[] = {"www.youtube.com", "youtu.be"};
constexpr std::string_view kVideoHelpHost = "support.google.com";
constexpr std::string_view kVideoHelpPath = "/youtube";

char lower(char c)
{
    // ASCII letters only and independent of the locale; other bytes pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    // Besides deciding unequal lengths early, this keeps b[i] in range in the loop.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool startsNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalNoCase(s.substr(0, prefix.size()), prefix);
}

// The host is the domain or one of its subdomains (whole labels only).
bool inDomain(std::string_view host, std::string_view domain)
{
    if (equalNoCase(host, domain)) return true;
    // The character before the suffix must be a dot. For the domain example.com (11 characters),
    // forum.example.com (17) has its dot at index 17 - 11 - 1 = 5 and matches, while
    // notexample.com (14) has a 't' at index 2 and doesn't.
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
           equalNoCase(host.substr(host.size() - domain.size()), domain);
}

// The text begins with the prefix followed by its end or a separator.
bool startsWithWhole(std::string_view s, std::string_view prefix)
{
    if (!startsNoCase(s, prefix)) return false;
    if (s.size() == prefix.size()) return true;
    char next = s[prefix.size()];
    return next == '/' || next == '?' || next == '#' || next == ':';
}

std::string narrow(MOS_StringTemp text)
{
    std::string s(static_cast<size_t>(text.m_Length), '\0');
    for (int32_t i = 0; i < text.m_Length; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(text.m_Text[i] & 0xFF);
    return s;
}

std::string decoded(const std::string& path)
{
    std::u16string wide(path.begin(), path.end());
    // Plain char may be signed, so the byte 0xE9 could have been widened to 0xFFE9; the cast
    // through unsigned char brings it back to 0x00E9 before decoding.
    for (auto& u : wide) u = static_cast<char16_t>(static_cast<unsigned char>(u));
    MOS_StringT<24, 1> d = NET_NetCode_Decode(MOS_StringTemp(wide.data(), static_cast<int32_t>(wide.size())));
    return narrow(d);
}

std::mutex& domainLock()
{
    // Built on first use, so the lock is ready even for a call made during static initialisation.
    static std::mutex lock;
    return lock;
}

std::string& domainStore()
{
    // Callers get a reference to the shared string and must hold domainLock while they use it.
    static std::string domain;
    return domain;
}

// The maker's domain as set at start, lower case; empty: no host is the maker's.
std::string ownDomain()
{
    std::lock_guard<std::mutex> guard(domainLock());
    // The copy is made before the guard releases the lock, so the caller can go on using it while
    // another thread sets a new domain.
    return domainStore();
}

std::string languageHost(std::string_view code, const std::string& domain)
{
    return std::string(code) + "." + domain;
}

// An address without scheme that begins with the main web host or a language host.
bool startsWithMakerHost(std::string_view address, const std::string& domain)
{
    if (domain.empty()) return false;
    if (startsWithWhole(address, "www." + domain)) return true;
    const MOS_StringT<24, 1>* codes = MOS_Locale::Locale_GetLanguageCodes();
    for (int32_t i = 0; i < MOS_Locale::LANGUAGE_COUNT; ++i)
        if (startsWithWhole(address, languageHost(narrow(codes[i]), domain))) return true;
    return false;
}

bool isMakerHost(std::string_view host, const std::string& domain)
{
    // The empty domain must be ruled out here, because inDomain would accept any host ending in a
    // dot for it.
    return !domain.empty() && !host.empty() && inDomain(host, domain);
}

// The scheme before "://", lower case; empty when the address has none.
std::string schemeOf(const std::string& text)
{
    size_t sep = text.find("://");
    // An address that starts with "://" has no scheme either.
    if (sep == std::string::npos || sep == 0) return std::string();
    std::string scheme = text.substr(0, sep);
    for (char& c : scheme)
    {
        c = lower(c);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return std::string();
    }
    return scheme;
}

bool isLoopback(std::string_view host)
{
    // Literal addresses only: the name localhost is not matched.
    return host == "127.0.0.1" || host == "::1";
}

// check(host, path and query, own domain) of the address; an address without a host counts when it
// starts with the maker's host.
template <class Check> bool WithAddressParts(MOS_StringTemp address, Check&& check)
{
    const std::string domain = ownDomain();
    const std::string text = narrow(address);
    const port::net::UrlParts parts = port::net::ParseUrl(text);
    // With no host to pass on, the prefix alone decides and check isn't called.
    if (parts.host.empty()) return startsWithMakerHost(text, domain);
    return check(parts.host, parts.pathAndQuery, domain);
}
} // namespace

void NET_URL_SetOwnDomain(MOS_StringTemp domain)
{
    std::string d = narrow(domain);
    // Stored in lower case because some comparisons with the domain, such as the http case of
    // NET_URL_IsOwnSite, are exact.
    for (char& c : d) c = lower(c);
    std::lock_guard<std::mutex> guard(domainLock());
    domainStore() = d;
}

bool NET_URL_IsOwnSite(MOS_StringTemp address)
{
    const std::string domain = ownDomain();
    if (domain.empty()) return false;
    std::string text = narrow(address);
    const std::string scheme = schemeOf(text);
    const std::string host = port::net::ParseUrl(text).host;
    if (host.empty()) return false;
    if (scheme == "https") return isMakerHost(host, domain);
    return scheme == "http" && isLoopback(host) && host == domain;
}

bool NET_URL_HasQuery(MOS_StringTemp address, bool& hasLogin)
{
    // Written first, so the caller gets a defined value when there is no query.
    hasLogin = false;
    port::net::UrlParts parts = port::net::ParseUrl(narrow(address));
    const std::string& p = parts.pathAndQuery;
    if (p.find('?') == std::string::npos) return false;
    // All four names must be present, in any order.
    hasLogin = p.find("lu=") != std::string::npos && p.find("lt=") != std::string::npos &&
               p.find("ls=") != std::string::npos && p.find("lm=") != std::string::npos;
    return true;
}

bool NET_URL_IsTrusted(MOS_StringTemp address, MOS_StringTemp languageCode)
{
    return WithAddressParts(
        address,
        [&](const std::string& host, const std::string& path, const std::string& domain)
        {
            if (isMakerHost(host, domain)) return true;
            if (inDomain(host, kSupportHost)) return true;
            // The path must be exactly the page, so a query or a further segment after it fails
            // this test. The photo account below allows both.
            if (inDomain(host, kSocialDomain) && equalNoCase(path, kSocialPagePath)) return true;
            if (equalNoCase(host, kPhotoDomain) && startsWithWhole(path, kPhotoAccountPath)) return true;
            std::string shared = "https://" + languageHost(narrow(languageCode), domain) + "/";
            if (!domain.empty() && host == kSocialWebHost &&
                startsNoCase(decoded(path), std::string(kSocialSharePath) + shared))
                return true;
            // The path is decoded before comparing because the expected prefix is spelled out in
            // plain characters. This form also requires signup/s/ after the language host.
            if (!domain.empty() && host == kMessageHost &&
                startsNoCase(decoded(path), std::string(kMessageSharePath) + shared + "signup/s/"))
                return true;
            for (std::string_view v : kVideoHosts)
                if (host == v) return true;
            // compare stops at the end of a shorter path and reports it as unequal, so a path
            // under 8 characters needs no length check.
            return host == kVideoHelpHost && path.compare(0, kVideoHelpPath.size(), kVideoHelpPath) == 0;
        });
}

bool NET_URL_IsInternalPage(MOS_StringTemp address)
{
    return WithAddressParts(address,
                            [](const std::string& host, const std::string& path, const std::string& domain)
                            {
                                if (!isMakerHost(host, domain)) return false;
                                if (startsNoCase(path, "/fbShareImage/")) return false;
                                // These are plain prefixes, so "/pay" also takes out "/payment".
                                if (startsNoCase(path, "/pay") || startsNoCase(path, "/credits") ||
                                    startsNoCase(path, "/mp"))
                                    return false;
                                // Among the maker's hosts the forum is the one left out by name,
                                // whatever the path.
                                return !equalNoCase(host, "forum." + domain);
                            });
}
