/*
 * Builds the sign-in, problem and disconnect pages and answers shop, tutorial and upload requests,
 * all as strings and without sending anything itself. Form values come through FormField and
 * World_UrlDecoded, page texts through PageTexts in the language World_PageLanguage finds, and
 * Page wraps the finished body. Nothing is kept between calls: world, sessions and the spending
 * callback come in as arguments, and results besides the reply leave through reference parameters.
 * World_SoldTo takes a reply of World_ShopBuy together with its form and tells who bought what.
 */
#include "world.h"

#include "support/net_test_servers.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cctype>
#include <cstdio>

// Both quote signs are replaced too, since results also go into attributes. Apply it once per
// value: a second pass would escape the '&' of the entities and make them visible.
std::string World_HtmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) switch (c)
        {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    return out;
}

namespace
{
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A field of an URL-encoded form ("+" a blank, "%XX" a byte; a broken escape stays as it is).
std::string FormField(std::string_view form, std::string_view name)
{
    // The first pair of the name wins, and names are compared undecoded. In "id=7&curr=1" the
    // field "curr" gives "1"; a missing field and an empty one both give an empty text.
    size_t at = 0;
    while (at <= form.size())
    {
        size_t end = form.find('&', at);
        if (end == std::string_view::npos) end = form.size();
        const std::string_view pair = form.substr(at, end - at);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return World_UrlDecoded(pair.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

std::string Css(const WorldBox& box)
{
    return "position:absolute;box-sizing:border-box;margin:0;left:" + std::to_string(box.left) +
           "px;top:" + std::to_string(box.top) + "px;width:" + std::to_string(box.width) +
           "px;height:" + std::to_string(box.height) + "px;";
}

// A name or value of an upload's form as the log keeps it.
std::string UploadWord(std::string_view text)
{
    // At most 64 bytes are kept, and blanks and line breaks become '?', so a form cannot add words
    // or lines to the log.
    std::string out;
    for (char c : text.substr(0, 64))
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '?';
    return out;
}

} // namespace

// "%41" becomes 4 * 16 + 1 = 65, the letter A. An escape needs two hex digits, so "100%" and "%zz"
// come through unchanged. There is one pass only: "%2541" gives "%41".
std::string World_UrlDecoded(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '+')
            out += ' ';
        else if (value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0)
        {
            out += char(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
            i += 2;
        }
        else
            out += value[i];
    }
    return out;
}

std::string World_Md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    std::string out;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

namespace
{
// Language and title are escaped here, the body is not: callers build it as HTML and escape the
// texts they put in.
std::string Page(std::string_view language, std::string_view title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"" + World_HtmlEscaped(language) +
           "\"><head><meta charset=\"utf-8\"><title>" + World_HtmlEscaped(title) +
           "</title></head>\n<body style=\"margin:0;font:16px sans-serif;background:#fff;color:#000\">\n" +
           body + "</body></html>\n";
}

// The page texts of one language, English where the language lacks a key.
struct PageTexts
{
    // Held by reference, so the pages have to outlive this object. The texts it returns are
    // unescaped.
    const WorldPages& pages;
    std::string language;
    std::string operator()(const char* key) const { return World_PageText(pages, language, key); }
};
} // namespace

std::string World_SignInPage(const WorldPages& pages, std::string_view target, std::string_view line)
{
    const PageTexts say{pages, World_PageLanguage(pages, target)};
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", kWorldButtonColour[0], kWorldButtonColour[1],
                  kWorldButtonColour[2]);
    const WorldSignInLayout& l = kWorldSignInLayout;
    std::string body;
    if (!line.empty())
        body += "<p id=\"line\" style=\"position:absolute;margin:0;left:20px;top:20px\">" +
                World_HtmlEscaped(line) + "</p>\n";
    // The language travels in the form's address because World_SignIn works it out from its own
    // target again.
    body += "<form method=\"post\" action=\"/login?lang=" + World_HtmlEscaped(say.language) +
            "\">\n"
            "<input id=\"user\" name=\"user\" type=\"text\" autocomplete=\"off\" placeholder=\"" +
            World_HtmlEscaped(say("user")) + "\" style=\"" + Css(l.user) +
            "\">\n"
            "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"off\" "
            "placeholder=\"" +
            World_HtmlEscaped(say("password")) + "\" style=\"" + Css(l.password) +
            "\">\n"
            "<button id=\"signin\" type=\"submit\" style=\"" +
            Css(l.button) + "border:none;background:" + colour + ";color:#fff\">" +
            World_HtmlEscaped(say("signin")) +
            "</button>\n"
            "</form>\n";
    return Page(say.language, say("signin"), body);
}

// Signing in needs a known name, the right password and a token for the user; any other case gives
// the sign-in page again, with the same line for all of them. user is set as soon as the name is
// known, even with a wrong password, so callers have to go by signedIn.
std::string World_SignIn(const WorldDescription& world, const WorldPages& pages, std::string_view target,
                         std::string_view form, int32_t& user, bool& signedIn)
{
    const PageTexts say{pages, World_PageLanguage(pages, target)};
    user = 0;
    signedIn = false;
    const std::string name = FormField(form, "user");
    const std::string password = FormField(form, "password");
    for (const worldtest::User& u : world.users)
        if (!name.empty() && u.name == name) user = u.id;
    const auto known = world.passwords.find(user);
    std::string token;
    // The map leads from token to user id, so it is searched by value; if a user has several
    // tokens, the last one in the map's order is taken.
    for (const auto& [t, id] : world.tokens)
        if (id == user) token = t;
    if (user == 0 || known == world.passwords.end() || known->second != password || token.empty())
        return World_SignInPage(pages, target, say("wrong"));
    signedIn = true;
    // The token as a script string that cannot end the script.
    std::string literal = nlohmann::json(token).dump();
    for (size_t at = literal.find('<'); at != std::string::npos; at = literal.find('<', at))
        literal.replace(at, 1, "\\u003c");
    return Page(say.language, say("signed_in"),
                "<p>" + World_HtmlEscaped(say("signed_in")) +
                    "</p>\n<script>if (window.qxClient) qxClient.w2c(\"auth.autologin\", "
                    "JSON.stringify({\"token\": " +
                    literal + "}));</script>\n");
}

std::string World_ProblemPage(const WorldPages& pages, std::string_view target, const char* key)
{
    const PageTexts say{pages, World_PageLanguage(pages, target)};
    return Page(say.language, say(key), "<h1>" + World_HtmlEscaped(say(key)) + "</h1>\n");
}

std::string World_DisconnectPage(const WorldPages& pages, std::string_view target)
{
    const PageTexts say{pages, World_PageLanguage(pages, target)};
    const std::string title = say("lost");
    std::string body = "<h1>" + World_HtmlEscaped(title) + "</h1>\n";
    const size_t query = target.find('?');
    std::string_view coded;
    // at stands on the '?' first and then on each '&', so a field begins one byte further on. For
    // the last field find gives npos, and substr cuts the oversized length to what is left.
    for (size_t at = query; at != std::string_view::npos && at + 1 < target.size(); at = target.find('&', at + 1))
    {
        const std::string_view field = target.substr(at + 1, target.find('&', at + 1) - at - 1);
        // Taken undecoded, since World_UrlDecoded would turn '+', a Base64 digit, into a blank. If
        // the field appears twice, the last one counts.
        if (field.rfind("error=", 0) == 0) coded = field.substr(6);
    }
    // Base64 with its padding: the decoded length is three bytes a group less the padding.
    if (!coded.empty() && coded.size() % 4 == 0 && coded.size() < 4096)
    {
        std::string reason(coded.size() / 4 * 3 + 1, '\0');
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(reason.data()),
                                      reinterpret_cast<const unsigned char*>(coded.data()), int(coded.size()));
        if (n > 0)
        {
            size_t length = size_t(n);
            for (size_t k = coded.size(); k > 0 && coded[k - 1] == '='; --k) --length;
            reason.resize(length);
            body += "<p id=\"reason\">" + World_HtmlEscaped(reason) + "</p>\n";
        }
    }
    return Page(say.language, title, body);
}

// Buyer, template and price are checked before spend is called, so a request refused by those
// checks charges nothing. refuse appends its reason to line, so it may be used only once line has
// been assigned.
std::string World_ShopBuy(const WorldDescription& world, const std::map<std::string, int32_t>& sessions,
                          std::string_view form, std::string& line, const WorldSpend& spend)
{
    const auto refuse = [&line](const std::string& reason)
    {
        line += " refused: " + reason;
        return nlohmann::json{{"error", true}, {"msg", {{"reason", reason}}}}.dump();
    };
    const std::string id = FormField(form, "id"), currency = FormField(form, "curr");
    const auto number = [](const std::string& text)
    {
        // Nine digits, at most 999999999, fit an int, so stoi cannot overflow. Signs, blanks and
        // longer numbers give -1, which the log shows as '?'.
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(text);
    };
    const int32_t templateId = number(id), curr = number(currency);
    line = "/api3/shop_buy_item id=" + (templateId < 0 ? std::string("?") : id) +
           " curr=" + (curr < 0 ? std::string("?") : currency);
    // The token is tried first, the session key only if the token is unknown. World_SoldTo keeps
    // the same order, so both arrive at the same buyer.
    int32_t buyer = 0;
    if (const auto token = world.tokens.find(FormField(form, "token")); token != world.tokens.end())
        buyer = token->second;
    else if (const auto session = sessions.find(FormField(form, "psessionkey")); session != sessions.end())
        buyer = session->second;
    const worldtest::User* user = world.user(buyer);
    line += std::string(" by ") + (user ? user->name : "an unknown user");
    if (!user) return refuse("unknown_user");
    const WorldTemplate* offer = world.itemTemplate(templateId);
    if (!offer || (curr != 0 && curr != 1)) return refuse("illegal_template");
    const int32_t price = curr == 1 ? offer->priceQX : offer->priceQZ;
    // A price of 0 means not sold in this currency, in line with the shop page, which shows no
    // button for it.
    if (price <= 0) return refuse("illegal_template");
    if (!spend || !spend(buyer, curr, price)) return refuse("not_enough_credits");
    return nlohmann::json{{"error", false}, {"msg", {{"id", templateId}}}}.dump();
}

// Answers with success whatever the form holds, an unknown user included; the step only goes into
// the log line.
std::string World_TutorialStep(const WorldDescription& world, std::string_view form, std::string& line)
{
    std::string type = FormField(form, "type");
    if (type.size() > 64) type.resize(64);
    for (char& c : type)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '?';
    int32_t user = 0;
    if (const auto token = world.tokens.find(FormField(form, "token")); token != world.tokens.end())
        user = token->second;
    const worldtest::User* known = world.user(user);
    line = "/api3/tutorial type=" + type + " by " + (known ? known->name : "an unknown user");
    // The explicit object is needed because a default JSON value would be written as null.
    return nlohmann::json{{"error", false}, {"msg", nlohmann::json::object()}}.dump();
}

bool World_SoldTo(const WorldDescription& world, const std::map<std::string, int32_t>& sessions,
                  std::string_view form, const std::string& reply, int32_t& buyer, int32_t& templateId)
{
    const nlohmann::json answer = nlohmann::json::parse(reply, nullptr, false);
    // An answer without "error" counts as refused. The final test below can still fail after buyer
    // and templateId are written, so they hold only if true is returned.
    if (!answer.is_object() || answer.value("error", true) || !answer.contains("msg") ||
        !answer["msg"].is_object() || !answer["msg"].contains("id") || !answer["msg"]["id"].is_number_integer())
        return false;
    templateId = answer["msg"]["id"].get<int32_t>();
    buyer = 0;
    if (const auto token = world.tokens.find(FormField(form, "token")); token != world.tokens.end())
        buyer = token->second;
    else if (const auto session = sessions.find(FormField(form, "psessionkey")); session != sessions.end())
        buyer = session->second;
    return buyer != 0 && world.itemTemplate(templateId) != nullptr;
}

bool World_UploadLine(std::string_view target, const std::string& body, const std::string& contentType,
                      std::string& line)
{
    std::string_view path = target.substr(0, target.find('?'));
    const size_t slash = path.rfind('/');
    line = "/upload/" + UploadWord(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (contentType.rfind("multipart/form-data", 0) != 0)
    {
        line += " refused: not a multipart form";
        return false;
    }
    const std::vector<nettest::MultipartPart> parts = nettest::parseMultipart(body, contentType);
    const nettest::MultipartPart* file = nullptr;
    std::string fields;
    for (const nettest::MultipartPart& part : parts)
    {
        if (part.hasFileName)
        {
            // The first file counts; further ones are neither logged nor hashed.
            if (!file) file = &part;
            continue;
        }
        // The session's value is masked, so the log shows that the field was sent but not what it
        // held.
        fields += " " + UploadWord(part.name) + "=" + (part.name == "sessionID" ? "***" : UploadWord(part.data));
    }
    if (!file)
    {
        line += parts.empty() ? " refused: the form cannot be read" : " refused: no file";
        return false;
    }
    line += fields + " file=" + UploadWord(file->fileName) + " length=" + std::to_string(file->data.size()) +
            " md5=" + World_Md5Hex(file->data);
    return true;
}
