// The web site's pages: the HTML templates and texts of content/world/web, filled from the world.
#include "world.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <tuple>
#include <utility>

namespace
{
// Each code is also a table that World_ReadPages demands of texts.json, so a language added here
// without its texts makes loading fail. "en" has to stay, as World_PageText and World_PageLanguage
// fall back to it.
const char* const kLanguages[] = {"en", "de", "fr", "es", "pt", "tr"};

bool IsLanguage(const std::string& segment)
{
    return std::find(std::begin(kLanguages), std::end(kLanguages), segment) != std::end(kLanguages);
}

std::string Escaped(std::string_view text)
{
    return World_HtmlEscaped(text);
}

// Every "{{key}}" of the text replaced by its value, in one pass: a value is put in as it stands and
// never read for marks of its own. A mark of no key stays.
std::string Filled(const std::string& text, const std::map<std::string, std::string>& values)
{
    // Values go in unescaped, so callers hand over finished HTML or text that has been through
    // Escaped. Keys must match exactly, blanks included: "{{ title }}" looks up " title ", not
    // "title".
    std::string out;
    size_t at = 0;
    for (size_t open = text.find("{{"); open != std::string::npos; open = text.find("{{", at))
    {
        const size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) break;
        const auto value = values.find(text.substr(open + 2, close - open - 2));
        out += text.substr(at, open - at);
        out += value == values.end() ? text.substr(open, close + 2 - open) : value->second;
        at = close + 2;
    }
    return out + text.substr(at);
}

// A query value of the target; the query's pairs may be parted by '&' or by a further '?' (the
// client appends its login proof with "?" to an address that has a query already).
std::string QueryValue(std::string_view target, std::string_view key)
{
    const size_t query = target.find('?');
    if (query == std::string_view::npos) return {};
    // The first pair of the key wins. In "/users/my?lang=de?lu=Ann" the rest is "lang=de?lu=Ann",
    // and the cut at '?' gives "lang=de", then "lu=Ann". An absent key and an empty value both
    // come back as an empty string.
    std::string_view rest = target.substr(query + 1);
    while (!rest.empty())
    {
        const size_t end = rest.find_first_of("&?");
        const std::string_view pair = rest.substr(0, end);
        if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=')
            return World_UrlDecoded(pair.substr(key.size() + 1));
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }
    return {};
}

// Empty pieces are dropped, so "//users/my/" and "users/my" both give "users" and "my". Nothing is
// URL-decoded here; World_Page decodes the last segment itself, after the matching.
std::vector<std::string> Segments(std::string_view path)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < path.size())
    {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        if (end > at) out.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The pages of the site by their path's segments; "*" stands for one segment, and one at the end
// may be left out.
enum class PageKind
{
    PLAIN,
    START,
    SHOP,
    FRIENDS,
    PROFILE,
    ROOM,
    ITEM,
};
struct PageRow
{
    const char* path;
    const char* title;
    PageKind kind;
};
// World_Page takes the first row that matches, so where two rows fit, the upper one decides. No
// row has an empty path, so the site's root is answered as not found. A title is also part of a
// text key: "Shop" is looked up as "title Shop".
const PageRow kPages[] = {
    {"client/start", "Start", PageKind::START},
    {"market/shop", "Shop", PageKind::SHOP},
    {"market/itemListings", "Marketplace", PageKind::PLAIN},
    {"market/itemView/*", "Item", PageKind::ITEM},
    {"users/myfriends", "Friends", PageKind::FRIENDS},
    {"users/myFriendRequests", "Friend requests", PageKind::PLAIN},
    {"users/recent", "Search friends", PageKind::FRIENDS},
    {"users/my", "My home", PageKind::PLAIN},
    {"users/view/*", "Profile", PageKind::PROFILE},
    {"users/avatar/*", "Avatar", PageKind::PLAIN},
    {"users/scenes/*", "Rooms of a user", PageKind::PLAIN},
    {"users/badges/*", "Badges", PageKind::PLAIN},
    {"invite", "Invite friends", PageKind::PLAIN},
    {"invite/info", "Earn coins", PageKind::PLAIN},
    {"inbox/compose/*", "New message", PageKind::PLAIN},
    {"scenes/show", "Rooms", PageKind::START},
    {"scenes/show/filter/*", "Rooms", PageKind::START},
    {"scenes/show/filter/*/*", "Rooms", PageKind::START},
    {"scenes/my", "My rooms", PageKind::START},
    {"scenes/view/*", "Room", PageKind::ROOM},
    {"scenes/edit/*", "Edit room", PageKind::PLAIN},
    {"item/*/edit/*", "Edit item", PageKind::PLAIN},
    {"ap/djEditSlot/*", "DJ slot", PageKind::PLAIN},
    {"dj/room2", "DJ", PageKind::PLAIN},
    {"quiz/room", "Quiz", PageKind::PLAIN},
    {"events", "Events", PageKind::PLAIN},
    {"faq", "Help", PageKind::PLAIN},
    {"feedback", "Feedback", PageKind::PLAIN},
    {"settings", "Settings", PageKind::PLAIN},
    {"settings/status", "Status", PageKind::PLAIN},
    {"credits", "Buy credits", PageKind::PLAIN},
    {"credits/vip", "VIP", PageKind::PLAIN},
    {"credits/plus", "PLUS", PageKind::PLAIN},
    {"charts/xp/alltime", "Charts", PageKind::PLAIN},
    {"report", "Report", PageKind::PLAIN},
    {"pages/premium", "Premium", PageKind::PLAIN},
    {"pages/conduct", "Code of conduct", PageKind::PLAIN},
    {"welcome", "Welcome", PageKind::PLAIN},
};

bool Matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path)
{
    if (path.size() != pattern.size() && !(path.size() + 1 == pattern.size() && pattern.back() == "*"))
        return false;
    for (size_t i = 0; i < path.size(); ++i)
        if (pattern[i] != "*" && pattern[i] != path[i]) return false;
    return true;
}

// The text's "%s" replaced by the value (escaped).
std::string With(const std::string& text, std::string_view value)
{
    // The text is split before anything is escaped, and only its first "%s" counts, so a "%s"
    // inside the value stays as it is. A text without the mark drops the value.
    const size_t at = text.find("%s");
    return at == std::string::npos ? Escaped(text)
                                   : Escaped(text.substr(0, at)) + Escaped(value) + Escaped(text.substr(at + 2));
}

std::string DisplayName(const worldtest::User& user)
{
    return user.dname.empty() ? user.name : user.dname;
}

// The text inside a script's single-quoted string: letters, digits and "-_.:/()," as they stand,
// every other byte as an escape.
std::string ScriptText(std::string_view text)
{
    std::string out;
    char escape[8];
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-_.:/(),").find(c) != std::string_view::npos)
            out += c;
        else
        {
            // The cast keeps bytes above 127 from being sign-extended, which would print more than
            // two digits. A single quote becomes \x27 and so cannot close the string.
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
            out += escape;
        }
    return out;
}

// A link that hands a command of the client's own scheme to the client.
std::string CommandLink(const std::string& command, const std::string& label, const std::string& id)
{
    // The command sits in a script string inside an HTML attribute. The browser undoes the HTML
    // escapes before it parses the script, so ScriptText is applied first and Escaped around it.
    // Label and id are escaped here, so callers pass them raw. Returning false stops the browser
    // from following "#".
    return "<a class=\"action\" id=\"" + Escaped(id) +
           "\" href=\"#\" onclick=\"if (window.qxClient) qxClient.w2c('navigate.exec', JSON.stringify({target: '" +
           Escaped(ScriptText(command)) + "'})); return false\">" + Escaped(label) + "</a>";
}
} // namespace

// Has to succeed before World_Page is called, which reads the templates with at() and would throw
// on a missing one. After a failure, error names the first problem found and out may hold part of
// the content.
bool World_ReadPages(const std::string& folder, WorldPages& out, std::string& error)
{
    for (const char* name : {"frame", "start", "shop", "friends", "plain"})
    {
        std::ifstream in(folder + "/" + name + ".html", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.empty())
        {
            error = "cannot read " + folder + "/" + name + ".html";
            return false;
        }
        out.templates[name] = std::move(text);
    }
    std::ifstream in(folder + "/texts.json", std::ios::binary);
    // With exceptions off, a missing or broken file gives a discarded value. That is no object, so
    // the loop below reports it as having no texts for "en", the first language.
    const nlohmann::json texts = nlohmann::json::parse(in, nullptr, false);
    for (const char* language : kLanguages)
    {
        const auto table = texts.is_object() ? texts.find(language) : texts.end();
        if (!texts.is_object() || table == texts.end() || !table->is_object())
        {
            error = folder + "/texts.json has no texts for \"" + language + "\"";
            return false;
        }
        for (auto it = table->begin(); it != table->end(); ++it)
            if (it.value().is_string()) out.texts[language][it.key()] = it.value().get<std::string>();
    }
    // The check goes one way: every English key must exist in each language, but a language may
    // have keys that English lacks.
    for (const auto& [language, table] : out.texts)
        for (const auto& [key, text] : out.texts["en"])
            if (!table.count(key))
            {
                error = folder + "/texts.json: \"" + language + "\" has no \"" + key + "\"";
                return false;
            }
    return true;
}

// Looks in the language's own table, then in English, and at last returns the key itself, so an
// unknown key shows up on the page. found tells about the first step only: it is false when
// English stood in. The result is unescaped.
std::string World_PageText(const WorldPages& pages, std::string_view language, std::string_view key, bool* found)
{
    const auto in = [&pages, &key](std::string_view code) -> const std::string*
    {
        const auto table = pages.texts.find(std::string(code));
        if (table == pages.texts.end()) return nullptr;
        const auto text = table->second.find(std::string(key));
        return text == table->second.end() ? nullptr : &text->second;
    };
    const std::string* own = in(language);
    if (found) *found = own != nullptr;
    if (own) return *own;
    const std::string* english = in("en");
    return english ? *english : std::string(key);
}

// A language as the first path segment beats the "lang" value: "/de/users/my?lang=fr" gives "de".
// Whatever has no table of texts ends as "en".
std::string World_PageLanguage(const WorldPages& pages, std::string_view target)
{
    const std::vector<std::string> path = Segments(target.substr(0, target.find('?')));
    std::string language = QueryValue(target, "lang");
    if (!path.empty() && IsLanguage(path.front())) language = path.front();
    return pages.texts.count(language) ? language : "en";
}

// Finds the session behind a login proof. For each session it hashes the salt, the session key,
// "lt" and "ls", in that order, and compares the digest with "lm". The session key is not read
// from the address, so the sessions are tried one by one. Returns 0 when none fits.
int32_t World_PageUser(const WorldDescription& world, const std::map<std::string, int32_t>& sessions,
                       std::string_view salt, std::string_view target)
{
    const std::string name = QueryValue(target, "lu");
    std::string proof = QueryValue(target, "lm");
    // World_Md5Hex writes lower-case digits, so a proof in upper case has to be lowered to match.
    for (char& c : proof) c = char(std::tolower(static_cast<unsigned char>(c)));
    // World_Md5Hex gives an empty text when it fails; turning away an empty proof here keeps the
    // two from comparing equal.
    if (name.empty() || proof.empty()) return 0;
    const std::string mixed = QueryValue(target, "lt") + QueryValue(target, "ls");
    for (const auto& [key, user] : sessions)
    {
        const worldtest::User* known = world.user(user);
        if (known && known->name == name && World_Md5Hex(std::string(salt) + key + mixed) == proof) return user;
    }
    return 0;
}

// Picks a row of kPages by the path, sets title and body as for a plain page, lets the branch of
// the row's kind replace them, and puts the result into the "frame" template at the end. A known
// path can still end with status 404 if its argument names nothing.
WorldPage World_Page(const WorldDescription& world, const WorldPages& pages, std::string_view target,
                     const WorldPageContext& context)
{
    std::vector<std::string> path = Segments(target.substr(0, target.find('?')));
    const std::string language = World_PageLanguage(pages, target);
    // "/de/market/shop" and "/www/market/shop" both become market/shop for the matching. The
    // language has been read from the target by now, so removing its segment loses nothing.
    if (!path.empty() && (IsLanguage(path.front()) || path.front() == "www")) path.erase(path.begin());
    WorldPage page;
    // A text of the language; a key it lacks is noted on the page.
    const auto raw = [&](const char* key)
    {
        bool found = true;
        std::string text = World_PageText(pages, language, key, &found);
        if (!found && std::find(page.lacking.begin(), page.lacking.end(), key) == page.lacking.end())
            page.lacking.emplace_back(key);
        return text;
    };
    // say is for text that goes straight into HTML; raw is for text handed to With or CommandLink,
    // which escape it themselves and would otherwise escape it twice.
    const auto say = [&raw](const char* key) { return Escaped(raw(key)); };

    const PageRow* row = nullptr;
    for (const PageRow& candidate : kPages)
        if (Matches(Segments(candidate.path), path))
        {
            row = &candidate;
            break;
        }
    // The page's title in the language, by its English title.
    const auto titled = [&pages, &language](const std::string& english)
    {
        const auto table = pages.texts.find(language);
        if (table == pages.texts.end()) return english;
        const auto found = table->second.find("title " + english);
        return found == table->second.end() ? english : found->second;
    };
    std::string title = titled(row ? row->title : "Page not found");
    std::string body = Filled(pages.templates.at("plain"), {{"text", say(row ? "page" : "missing")}});
    // Empty when the row's last star was left out: "users/view/Ann" has three segments like its
    // row and gives "Ann", "users/view" has two and gives nothing. Profile and item pages then
    // keep the plain body, while the room page answers 404.
    const std::string argument = row && path.size() == Segments(row->path).size() ? World_UrlDecoded(path.back()) : "";
    // An argument that names nothing of the world: the 404 page.
    const auto notFound = [&]
    {
        page.status = 404;
        title = titled("Page not found");
        body = Filled(pages.templates.at("plain"), {{"text", say("missing")}});
    };
    const worldtest::User* own = world.user(context.user);
    // The callback may be unset; everybody then counts as offline.
    const auto online = [&context](int32_t user) { return context.online && context.online(user); };
    if (!row)
        page.status = 404;
    else if (row->kind == PageKind::START)
    {
        std::string rooms;
        for (const WorldRoom& room : world.rooms)
            rooms += "<li>" + Escaped(room.room.name) + " " +
                     CommandLink("tarvo://EnterScene(" + std::to_string(room.room.id) + ",1)", raw("enter"),
                                 "room-" + std::to_string(room.room.id)) +
                     "</li>\n";
        body = Filled(pages.templates.at("start"),
                      {{"greeting", own ? With(raw("greeting"), DisplayName(*own)) : say("guest")},
                       {"rooms_line", say("rooms")},
                       {"rooms", rooms}});
    }
    else if (row->kind == PageKind::SHOP)
    {
        // The category the client asks for: furniture, clothes; the others the world does not sell.
        const std::string category = QueryValue(target, "cat");
        std::string items;
        for (const WorldTemplate& t : world.templates)
        {
            const bool wearable = t.kind == "wear";
            // Templates with shop 0 or with no price in either currency are left out. An empty
            // category shows both sorts; one that is neither "cloth" nor "furniture" equals
            // nothing and leaves the table empty.
            if (t.shop == 0 || (t.priceQX == 0 && t.priceQZ == 0) ||
                (!category.empty() && category != (wearable ? "cloth" : "furniture")))
                continue;
            std::string buttons;
            // 1 and 0 are the currency codes World_ShopBuy expects: 1 charges priceQX, 0 charges
            // priceQZ. An item 7 with priceQX 5 and priceQZ 0 gets one button, "buy-7-1".
            for (const auto& [price, currency, unit] :
                 {std::tuple{t.priceQX, 1, "first"}, std::tuple{t.priceQZ, 0, "second"}})
                if (price > 0)
                    buttons += "<button id=\"buy-" + std::to_string(t.id) + "-" + std::to_string(currency) +
                               "\" onclick=\"buy(" + std::to_string(t.id) + ", " + std::to_string(currency) + ")\">" +
                               With(raw("buy"), std::to_string(price) + " " + raw(unit)) + "</button> ";
            items += "<tr id=\"item-" + std::to_string(t.id) + "\"><td>" + Escaped(t.nameIn(language)) + "</td><td>" +
                     std::to_string(t.priceQX) + " " + say("first") + "</td><td>" + std::to_string(t.priceQZ) + " " +
                     say("second") + "</td><td>" + buttons + "</td></tr>\n";
        }
        // The category list shows the one asked for as chosen.
        std::string categories;
        for (const auto& [value, key] : {std::pair{"", "all"}, {"cloth", "cloth"}, {"furniture", "furniture"}})
            categories += std::string("<option value=\"") + value + "\"" + (category == value ? " selected" : "") +
                          ">" + say(key) + "</option>\n";
        body = Filled(pages.templates.at("shop"), {{"category_line", say("category")},
                                                   {"categories", categories},
                                                   {"items", items},
                                                   {"buying", say("buying")},
                                                   {"bought", say("bought")},
                                                   {"poor", say("poor")},
                                                   {"failed", say("failed")}});
    }
    else if (row->kind == PageKind::FRIENDS)
    {
        std::string buddies;
        for (int32_t id : world.buddies)
        {
            const worldtest::User* buddy = world.user(id);
            // The buddies are one list of the world, not of a user, so the asking user may be in
            // it and is left out, as are ids without a user.
            if (!buddy || id == context.user) continue;
            const bool on = online(id);
            buddies += "<tr id=\"buddy-" + Escaped(buddy->name) + "\"><td>" + Escaped(DisplayName(*buddy)) +
                       "</td><td class=\"" + (on ? "online" : "offline") + "\">" + say(on ? "online" : "offline") +
                       "</td><td>" +
                       CommandLink("tarvo://StartChat(" + buddy->name + ")", raw("chat"), "chat-" + buddy->name) +
                       "</td></tr>\n";
        }
        body = Filled(pages.templates.at("friends"), {{"buddies", buddies}});
    }
    else if (row->kind == PageKind::PROFILE && !argument.empty())
    {
        const auto user = std::find_if(world.users.begin(), world.users.end(),
                                       [&](const worldtest::User& u) { return u.name == argument; });
        if (user == world.users.end())
        {
            notFound();
        }
        else
        {
            title = DisplayName(*user);
            body = Filled(pages.templates.at("plain"), {{"text", say(online(user->id) ? "online" : "offline")}});
        }
    }
    else if (row->kind == PageKind::ITEM && !argument.empty())
    {
        // An item template's page names it in the page's language.
        const WorldTemplate* shown = nullptr;
        // Ids are compared as text, so an argument that is no number simply matches nothing, and
        // "007" does not find item 7.
        for (const WorldTemplate& t : world.templates)
            if (std::to_string(t.id) == argument) shown = &t;
        if (!shown)
        {
            notFound();
        }
        else
            body = Filled(pages.templates.at("plain"), {{"text", Escaped(shown->nameIn(language))}});
    }
    else if (row->kind == PageKind::ROOM)
    {
        const auto room = std::find_if(world.rooms.begin(), world.rooms.end(), [&](const WorldRoom& r)
                                       { return !argument.empty() && std::to_string(r.room.id) == argument; });
        if (room == world.rooms.end())
        {
            notFound();
        }
        else
        {
            title = room->room.name;
            // The "start" template is shared with the room list. The empty greeting is there
            // because Filled would leave the mark standing if the key were missing.
            body = Filled(pages.templates.at("start"),
                          {{"greeting", ""},
                           {"rooms_line", say("rooms")},
                           {"rooms", "<li>" + Escaped(room->room.name) + " " +
                                         CommandLink("tarvo://EnterScene(" + std::to_string(room->room.id) + ",1)",
                                                     raw("enter"), "room-" + std::to_string(room->room.id)) +
                                         "</li>\n"}});
        }
    }
    // page.title keeps the raw title, while the frame gets it escaped. body is HTML by now and
    // goes in as it stands.
    page.title = title;
    page.body = Filled(pages.templates.at("frame"), {{"lang", language}, {"title", Escaped(title)}, {"body", body}});
    return page;
}
