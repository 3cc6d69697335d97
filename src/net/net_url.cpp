#include "net/net_url.h"

#include "base/mos_locale.h"
#include "net/net_net_code.h"
#include "port/net/net_http.h"

#include <string>
#include <string_view>

namespace
{
// Hosts and paths of the classes the tests use.
constexpr std::string_view kMainDomain = "tarvoland.com";
constexpr std::string_view kMainWebHost = "www.tarvoland.com";
constexpr std::string_view kSecondDomain = "tarvoland.de";
constexpr std::string_view kSupportHost = "tarvoland.zendesk.com";
constexpr std::string_view kDevelopmentDomain = "tarvoland.local";
constexpr std::string_view kForumHost = "forum.tarvoland.com";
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
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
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
    for (auto& u : wide) u = static_cast<char16_t>(static_cast<unsigned char>(u));
    MOS_StringT<24, 1> d = NET_NetCode_Decode(MOS_StringTemp(wide.data(), static_cast<int32_t>(wide.size())));
    return narrow(d);
}

std::string languageHost(std::string_view code)
{
    return std::string(code) + "." + std::string(kMainDomain);
}

// An address without scheme that begins with the main web host or a language host.
bool startsWithMakerHost(std::string_view address)
{
    if (startsWithWhole(address, kMainWebHost)) return true;
    const MOS_StringT<24, 1>* codes = MOS_Locale::Locale_GetLanguageCodes();
    for (int32_t i = 0; i < MOS_Locale::LANGUAGE_COUNT; ++i)
        if (startsWithWhole(address, languageHost(narrow(codes[i])))) return true;
    return false;
}
} // namespace

bool NET_URL_HasQuery(MOS_StringTemp address, bool& hasLogin)
{
    hasLogin = false;
    port::net::UrlParts parts = port::net::ParseUrl(narrow(address));
    const std::string& p = parts.pathAndQuery;
    if (p.find('?') == std::string::npos) return false;
    hasLogin = p.find("lu=") != std::string::npos && p.find("lt=") != std::string::npos &&
               p.find("ls=") != std::string::npos && p.find("lm=") != std::string::npos;
    return true;
}

bool NET_URL_IsTrusted(MOS_StringTemp address, bool allowDevelopment, MOS_StringTemp languageCode)
{
    std::string text = narrow(address);
    port::net::UrlParts parts = port::net::ParseUrl(text);
    const std::string& host = parts.host;
    const std::string& path = parts.pathAndQuery;
    if (host.empty()) return startsWithMakerHost(text);
    if (inDomain(host, kMainDomain) || equalNoCase(host, kSecondDomain)) return true;
    if (inDomain(host, kSupportHost)) return true;
    if (allowDevelopment && inDomain(host, kDevelopmentDomain)) return true;
    if (inDomain(host, kSocialDomain) && equalNoCase(path, kSocialPagePath)) return true;
    if (equalNoCase(host, kPhotoDomain) && startsWithWhole(path, kPhotoAccountPath)) return true;
    std::string shared = "https://" + languageHost(narrow(languageCode)) + "/";
    if (host == kSocialWebHost && startsNoCase(decoded(path), std::string(kSocialSharePath) + shared))
        return true;
    if (host == kMessageHost &&
        startsNoCase(decoded(path), std::string(kMessageSharePath) + shared + "signup/s/"))
        return true;
    for (std::string_view v : kVideoHosts)
        if (host == v) return true;
    return host == kVideoHelpHost && path.compare(0, kVideoHelpPath.size(), kVideoHelpPath) == 0;
}

bool NET_URL_IsInternalPage(MOS_StringTemp address, bool allowDevelopment)
{
    std::string text = narrow(address);
    port::net::UrlParts parts = port::net::ParseUrl(text);
    const std::string& host = parts.host;
    const std::string& path = parts.pathAndQuery;
    if (host.empty()) return startsWithMakerHost(text);
    if (!inDomain(host, kMainDomain) && !(allowDevelopment && inDomain(host, kDevelopmentDomain)))
        return false;
    if (startsNoCase(path, "/fbShareImage/")) return false;
    if (startsNoCase(path, "/pay") || startsNoCase(path, "/credits") || startsNoCase(path, "/mp"))
        return false;
    return !equalNoCase(host, kForumHost);
}
