/*
 * Reads the JSON description of a test world into a WorldDescription and composes the text lines
 * that speak of its users, items and templates. World_ReadDescription takes users first, then
 * templates, rooms, residents and buddies, because the later parts are checked against the earlier
 * ones through the lookup methods. World_ReadyText and World_ReadReady are the two ends of a small
 * text format that hands over the addresses of the services. World_MaskSecrets blanks out
 * credentials in a line of text. The functions after it keep no state between calls and build
 * their lines from their arguments alone, or from a fixed unit of text.
 */
#include "world.h"

#include "support/protocol_test_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

// Scans the list in order. The pointer leads into the users vector, so it holds only until that
// vector grows or changes. An unknown id gives nullptr, which the reader uses to tell a new id
// from a repeated one.
const worldtest::User* WorldDescription::user(int32_t id) const
{
    for (const worldtest::User& u : users)
        if (u.id == id) return &u;
    return nullptr;
}

// A room without a resident has 0 in its resident field, so id 0 is ruled out here. Otherwise it
// would match each empty room.
bool WorldDescription::isResident(int32_t id) const
{
    for (const WorldRoom& room : rooms)
        if (id != 0 && room.resident == id) return true;
    return false;
}

// The pointer leads into the templates vector and is good only while that vector is unchanged. The
// reader calls this both to refuse a repeated template id and to check that an inventory item's
// template exists.
const WorldTemplate* WorldDescription::itemTemplate(int32_t id) const
{
    for (const WorldTemplate& t : templates)
        if (t.id == id) return &t;
    return nullptr;
}

// The language code must match exactly. With texts for "en" and "de", asking for "fr" gives the
// plain name field. The result is a reference into the template, so it must not outlive it.
const std::string& WorldTemplate::nameIn(std::string_view language) const
{
    const auto own = names.find(std::string(language));
    return own == names.end() ? name : own->second;
}

// A user without items has no entry in the map, so the entry is looked up with find and its
// absence is an ordinary nullptr result, the same as for an unknown item id.
const worldtest::Item* WorldDescription::inventoryItem(int32_t user, int32_t id) const
{
    const auto it = inventories.find(user);
    if (it == inventories.end()) return nullptr;
    for (const worldtest::Item& item : it->second)
        if (item.id == id) return &item;
    return nullptr;
}

namespace
{
using Json = nlohmann::json;

// A word without blanks, quotes or backslashes: it travels unquoted in a line.
bool Word(const std::string& text)
{
    // The empty text is refused too. Text() returns an empty string for a missing field, so one
    // call to Word catches both a missing and a malformed value.
    return !text.empty() && text.find_first_of(" \t\r\n\"\\") == std::string::npos;
}

// A count of credits: an integer from 0 to INT32_MAX.
bool Credits(const Json& value, int32_t& out)
{
    // 5 passes, while 5.0 and "5" do not. The number is read as 64 bits before the range test, so
    // 3000000000 is refused instead of wrapping to a negative count.
    if (!value.is_number_integer()) return false;
    const int64_t v = value.get<int64_t>();
    if (v < 0 || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

// Reads a required id from 1 to INT32_MAX. Zero is refused because it stands for "none" elsewhere,
// as in a room's resident. On failure out is left untouched, so a caller with an optional id can
// ignore the result and keep the default.
bool Id(const Json& object, const char* name, int32_t& out)
{
    auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return false;
    const int64_t v = it->get<int64_t>();
    if (v <= 0 || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

// A missing field and one that is no string both give an empty text. Callers that need a value
// therefore test for empty, and callers that must tell the two cases apart ask contains() first.
std::string Text(const Json& object, const char* name)
{
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An absent field counts as success and leaves out at the caller's default. A present one must be
// exactly three numbers. With [1, 2, "x"] the first two are already stored when false is returned,
// so out is not to be used after a failure.
bool Spot(const Json& object, const char* name, std::array<float, 3>& out)
{
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (!it->is_array() || it->size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
    {
        if (!(*it)[i].is_number()) return false;
        out[i] = (*it)[i].get<float>();
    }
    return true;
}

// A template's "name": one text (English), or the texts by language code {"en": ..., "de": ...},
// English where the object has none. False for anything else.
bool Names(const Json& object, WorldTemplate& out)
{
    const auto it = object.find("name");
    // The name stays empty here, and the caller puts the asset's name in its place.
    if (it == object.end()) return true;
    if (it->is_string())
    {
        out.name = it->get<std::string>();
        return true;
    }
    if (!it->is_object()) return false;
    for (auto name = it->begin(); name != it->end(); ++name)
    {
        const std::string& code = name.key();
        // A code is one to eight lower-case ASCII letters: "de" passes, "DE" and "pt-br" do not.
        // An empty text is refused as well, since nameIn would return it instead of falling back.
        if (!name.value().is_string() || name.value().get<std::string>().empty() || code.empty() ||
            code.size() > 8 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            return false;
        out.names[code] = name.value().get<std::string>();
    }
    // Without an "en" text the name stays empty and the caller fills in the asset. So {"de":
    // "Stuhl"} on an asset "chair" reads "Stuhl" in German and "chair" in any other language.
    if (out.names.count("en")) out.name = out.names["en"];
    return true;
}
} // namespace

// Stops at the first mistake, with error saying what it was. By then out holds the parts read so
// far, so it is of use only when the result is true. On success error is not touched.
bool World_ReadDescription(std::string_view text, WorldDescription& out, std::string& error)
{
    out = WorldDescription();
    // The last two arguments mean no callback and no exceptions: broken JSON comes back as a
    // discarded value, which the next test turns into an ordinary error.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
    {
        error = "the world is no JSON object";
        return false;
    }
    // A missing list counts as an empty one, so {} is a valid world with nobody in it. A list that
    // is present with another type, null included, fails the test below.
    const Json users = doc.value("users", Json::array());
    const Json rooms = doc.value("rooms", Json::array());
    if (!users.is_array() || !rooms.is_array())
    {
        error = "\"users\" and \"rooms\" must be arrays";
        return false;
    }
    for (const Json& u : users)
    {
        worldtest::User user;
        // The order matters: the fields are read only once u is known to be an object, and the
        // name is stored and tested in one step.
        if (!u.is_object() || !Id(u, "id", user.id) || (user.name = Text(u, "name")).empty())
        {
            error = "a user needs a positive id and a name";
            return false;
        }
        // The user is added to out.users only at the end of this loop's body, so a hit here is an
        // earlier user with the same id.
        if (out.user(user.id))
        {
            error = "user " + std::to_string(user.id) + " is there twice";
            return false;
        }
        user.dname = Text(u, "dname");
        // Assigned only when given, so that the default avatar of worldtest::User survives an
        // absent field.
        if (u.contains("avatar")) user.avatar = Text(u, "avatar");
        user.slots = Text(u, "slots");
        user.face = Text(u, "face");
        const std::string token = Text(u, "token");
        if (!token.empty())
        {
            // The token begins with its user's id and a dash. For user 12, "12-abc" passes, "12-"
            // fails for having nothing after the dash, and "1-abc" fails on the prefix. A user
            // without a token gets no entry in tokens.
            const std::string prefix = std::to_string(user.id) + "-";
            if (token.size() <= prefix.size() || token.compare(0, prefix.size(), prefix) != 0 ||
                token.find_first_of(" \t\r\n\"\\") != std::string::npos || out.tokens.count(token))
            {
                error = "the token of user " + std::to_string(user.id) + " is not \"<id>-<secret>\"";
                return false;
            }
            out.tokens[token] = user.id;
        }
        // Presence is tested apart from content: without the field the user has no entry in
        // passwords, while an empty or non-text password is an error.
        if (u.contains("password"))
        {
            const std::string password = Text(u, "password");
            if (password.empty())
            {
                error = "the password of user " + std::to_string(user.id) + " is no text";
                return false;
            }
            out.passwords[user.id] = password;
        }
        // "balance": [first, second currency]; "inventory": items of no room, owned by the user.
        if (u.contains("balance"))
        {
            // The const operator[] requires the key to exist, which the contains() test has just
            // settled. A user without a balance gets no entry in balances, rather than a pair of
            // zeros.
            const Json& b = u["balance"];
            std::array<int32_t, 2> balance{};
            if (!b.is_array() || b.size() != 2 || !Credits(b[0], balance[0]) || !Credits(b[1], balance[1]))
            {
                error = "the balance of user " + std::to_string(user.id) + " is not [first, second]";
                return false;
            }
            out.balances[user.id] = balance;
        }
        const Json inventory = u.value("inventory", Json::array());
        if (!inventory.is_array())
        {
            error = "the inventory of user " + std::to_string(user.id) + " must be an array";
            return false;
        }
        for (const Json& i : inventory)
        {
            worldtest::Item item;
            // An id and an asset are required. The other fields are tested only when present and
            // otherwise keep the defaults of worldtest::Item. For "template" only the number's
            // form is checked here, because the templates are not read yet; whether it exists is
            // checked once they are.
            if (!i.is_object() || !Id(i, "id", item.id) || !Word(item.asset = Text(i, "asset")) ||
                (i.contains("kind") && !Word(item.kind = Text(i, "kind"))) ||
                (i.contains("slots") && !Word(item.slots = Text(i, "slots"))) ||
                (i.contains("template") && !Id(i, "template", item.tid)))
            {
                error = "an inventory item of user " + std::to_string(user.id) + " needs an id and an asset";
                return false;
            }
            // The owner is the user the list belongs to, whatever the JSON item says, and the data
            // starts as an empty JSON object.
            item.owner = user.id;
            item.data = "{}";
            out.inventories[user.id].push_back(std::move(item));
        }
        out.users.push_back(std::move(user));
    }
    // The shop's item templates: {"id", "asset", "name" (a text, or the texts by language), "kind",
    // "shop", "price": [first, second], "slots" (a wearable's slot) and "meta" (its meta text), each
    // one word}.
    const Json templates = doc.value("templates", Json::array());
    if (!templates.is_array())
    {
        error = "\"templates\" must be an array";
        return false;
    }
    for (const Json& t : templates)
    {
        WorldTemplate entry;
        // value() throws on anything but an object, so a null stands in for the price when t is
        // none, and the next test refuses it. A template without a price costs [0, 0].
        const Json price = t.is_object() ? t.value("price", Json::array({0, 0})) : Json();
        if (!t.is_object() || !Id(t, "id", entry.id) || !Word(entry.asset = Text(t, "asset")) ||
            (t.contains("kind") && !Word(entry.kind = Text(t, "kind"))) || !price.is_array() ||
            price.size() != 2 || !Credits(price[0], entry.priceQX) || !Credits(price[1], entry.priceQZ) ||
            (t.contains("shop") && !Id(t, "shop", entry.shop)) ||
            (t.contains("slots") && !Word(entry.slots = Text(t, "slots"))) ||
            (t.contains("meta") && !Word(entry.meta = Text(t, "meta"))) || out.itemTemplate(entry.id))
        {
            error = "a template needs a new id, an asset and a price [first, second]";
            return false;
        }
        if (!Names(t, entry))
        {
            error = "template " + std::to_string(entry.id) + ": \"name\" is a text or {\"<language>\": \"<text>\"}";
            return false;
        }
        if (entry.name.empty()) entry.name = entry.asset;
        out.templates.push_back(std::move(entry));
    }
    // An inventory item's "template" names one of the shop's (without it: template 1).
    for (const Json& u : users)
        for (const Json& i : u.value("inventory", Json::array()))
            if (i.contains("template") && !out.itemTemplate(i["template"].get<int32_t>()))
            {
                // Reading both numbers with get is sound at this point, as the inventory loop has
                // already accepted them through Id.
                error = "inventory item " + std::to_string(i["id"].get<int32_t>()) + " names no template of the world";
                return false;
            }
    for (const Json& r : rooms)
    {
        // WorldRoom wraps the server's own room, in room.room, and adds what the world needs
        // around it: the entry spot, the resident, the items that wait for a spoken line and the
        // stations at their song limit.
        WorldRoom room;
        if (!r.is_object() || !Id(r, "id", room.room.id) || (room.room.name = Text(r, "name")).empty() ||
            room.room.name.find_first_of(" \t\r\n\"\\") != std::string::npos)
        {
            error = "a room needs a positive id and a name of one word";
            return false;
        }
        // Ids must be unique because the residents below are matched to their rooms by id alone.
        for (const WorldRoom& other : out.rooms)
            if (other.room.id == room.room.id)
            {
                error = "room " + std::to_string(room.room.id) + " is there twice";
                return false;
            }
        // The result is ignored on purpose: a missing or unfit owner leaves the field at its
        // default.
        Id(r, "owner", room.room.owner);
        // A room without a size is 10 by 10. A missing entry is accepted by Spot and keeps the
        // default.
        const Json size = r.value("size", Json::array({10, 10}));
        if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() || !size[1].is_number_integer() ||
            !Spot(r, "entry", room.entry))
        {
            error = "room " + std::to_string(room.room.id) + ": size is [x, y] and entry [x, y, z]";
            return false;
        }
        room.room.dx = size[0].get<int32_t>();
        room.room.dy = size[1].get<int32_t>();
        // The rights of users in the room: {"<user id>": "put,pick,mod"}, one word each.
        const Json rights = r.value("rights", Json::object());
        if (!rights.is_object())
        {
            error = "room " + std::to_string(room.room.id) + ": \"rights\" must be an object";
            return false;
        }
        for (auto it = rights.begin(); it != rights.end(); ++it)
        {
            const std::string& key = it.key();
            // At most nine digits keeps the value at or below 999999999, so std::stoi cannot
            // overflow. Refusing a leading zero rules out user 0 and prevents "7" and "07" from
            // naming the same user twice.
            const bool digits = !key.empty() && key.size() < 10 &&
                                key.find_first_not_of("0123456789") == std::string::npos && key[0] != '0';
            if (!digits || !it.value().is_string() ||
                it.value().get<std::string>().find_first_of(" \t\r\n\"\\") != std::string::npos)
            {
                error = "room " + std::to_string(room.room.id) + ": rights are {\"<user id>\": \"<list>\"}";
                return false;
            }
            room.room.rights[std::stoi(key)] = it.value().get<std::string>();
        }
        const Json items = r.value("items", Json::array());
        if (!items.is_array())
        {
            error = "room " + std::to_string(room.room.id) + ": \"items\" must be an array";
            return false;
        }
        for (const Json& i : items)
        {
            worldtest::Item item;
            // The asset only has to be non-empty here, a looser rule than the single word an
            // inventory item needs.
            if (!i.is_object() || !Id(i, "id", item.id) || (item.asset = Text(i, "asset")).empty())
            {
                error = "room " + std::to_string(room.room.id) + ": an item needs an id and an asset";
                return false;
            }
            Id(i, "owner", item.owner);
            if (i.contains("kind")) item.kind = Text(i, "kind");
            // A string is taken as it stands, and any other JSON is stored as its compact text:
            // {"a": 1} becomes {"a":1}. The same holds for meta and metat.
            if (i.contains("data")) item.data = i["data"].is_string() ? i["data"].get<std::string>() : i["data"].dump();
            if (i.contains("meta")) item.meta = i["meta"].is_string() ? i["meta"].get<std::string>() : i["meta"].dump();
            if (i.contains("metat"))
                item.metat = i["metat"].is_string() ? i["metat"].get<std::string>() : i["metat"].dump();
            const auto limit = i.find("songLimitReached");
            // Stations are remembered by item id, so the entry stays right when the item itself is
            // moved into a list below. Only a literal true counts.
            if (limit != i.end() && limit->is_boolean() && limit->get<bool>()) room.songLimitStations.insert(item.id);
            if (i.contains("putWhenSaid"))
            {
                const std::string said = Text(i, "putWhenSaid");
                if (said.empty())
                {
                    error = "room " + std::to_string(room.room.id) + ": \"putWhenSaid\" must be a line";
                    return false;
                }
                // The item is held back under the line that calls for it and is not among the
                // room's items. Several items may share one line, and they keep their order. The
                // continue is needed because the item has been moved from.
                room.putWhenSaid[said].push_back(std::move(item));
                continue;
            }
            room.room.items.push_back(std::move(item));
        }
        out.rooms.push_back(std::move(room));
    }
    if (doc.contains("resident"))
    {
        const Json& listed = doc["resident"];
        // One resident may be given as a bare object, which is wrapped here so that the loop
        // handles both forms.
        const Json residents = listed.is_array() ? listed : Json::array({listed});
        for (const Json& resident : residents)
        {
            int32_t user = 0, roomId = 0;
            std::array<float, 3> spot{};
            // The pointer leads into out.rooms, which no longer grows at this point, so it stays
            // valid.
            WorldRoom* home = nullptr;
            if (resident.is_object() && Id(resident, "room", roomId))
                for (WorldRoom& room : out.rooms)
                    if (room.room.id == roomId) home = &room;
            // A resident already set in the room makes the second one an error. Nothing here stops
            // one user from being the resident of several rooms.
            if (!resident.is_object() || !Id(resident, "user", user) || !out.user(user) || !home ||
                home->resident != 0 || !Spot(resident, "spot", spot))
            {
                error = "a resident must be a user of the world in one of its rooms, one to a room";
                return false;
            }
            home->resident = user;
            home->residentSpot = spot;
            // The first resident listed is also kept in the world's own fields. Later ones are
            // found only through their rooms.
            if (out.residentUser == 0)
            {
                out.residentUser = user;
                out.residentRoom = roomId;
                out.residentSpot = spot;
            }
        }
    }
    // The users every user has as buddies.
    const Json buddies = doc.value("buddies", Json::array());
    // A value that is no array is replaced by a list holding one null. The null fails the integer
    // test, so a wrong type ends in the same error as a wrong entry.
    for (const Json& b : buddies.is_array() ? buddies : Json::array({nullptr}))
    {
        if (!b.is_number_integer() || !out.user(b.get<int32_t>()))
        {
            error = "\"buddies\" lists users of the world";
            return false;
        }
        out.buddies.push_back(b.get<int32_t>());
    }
    return true;
}

// One service to a line, its name and its address parted by a blank: the form World_ReadReady
// takes apart.
std::string World_ReadyText(const WorldAddresses& a)
{
    return "web " + a.web + "\npresence " + a.presence + "\nroom " + a.room + "\nassets " + a.assets + "\n";
}

// Reads pairs of words, so blanks and line ends count the same and the order of services is free.
// A repeated service keeps its last address, and an unknown one is skipped. The result is true
// only when all four are there, so a text cut off after "presence" reads as not ready.
bool World_ReadReady(std::string_view text, WorldAddresses& out)
{
    out = WorldAddresses();
    std::istringstream in{std::string(text)};
    std::string service, address;
    while (in >> service >> address)
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. It applies to unknown services too.
        if (address.rfind("127.0.0.1:", 0) != 0) return false;
        if (service == "web")
            out.web = address;
        else if (service == "presence")
            out.presence = address;
        else if (service == "room")
            out.room = address;
        else if (service == "assets")
            out.assets = address;
    }
    return !out.web.empty() && !out.presence.empty() && !out.room.empty() && !out.assets.empty();
}

namespace
{
bool SameLetters(std::string_view a, std::string_view b)
{
    // Equal length is required, which also settles names near the end of a line: SecretName's
    // substr is cut short there and cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The length of the secret's name at the position, or 0.
size_t SecretName(std::string_view text, size_t at)
{
    // "lu", "lt", "ls" and "lm": the login proof the client appends to its own site's pages.
    for (std::string_view name : {"sessionkey", "password", "secret", "token", "pass", "key", "lu", "lt", "ls", "lm"})
        if (SameLetters(text.substr(at, name.size()), name)) return name.size();
    return 0;
}

// The end of a value that starts at the position: a quoted one to its closing quote (escapes
// skipped), a plain one to the next blank or separator.
size_t ValueEnd(std::string_view text, size_t at, bool escapedQuote)
{
    if (escapedQuote)
    {
        // Inside a quoted JSON text the value ends at the next \".
        const size_t end = text.find("\\\"", at);
        // Without a closing quote the value runs to the end of the text.
        return end == std::string_view::npos ? text.size() : end;
    }
    size_t i = at;
    while (i < text.size() && text[i] != '"')
    {
        // A backslash takes the next character with it, so in a\"b" the value ends at the last
        // quote and not at the escaped one.
        if (text[i] == '\\') ++i;
        ++i;
    }
    // A backslash as the very last character moves i one past the end, hence the bound. The result
    // is the position of the closing quote itself, not the one behind it.
    return std::min(i, text.size());
}
} // namespace

// Copies the line and puts *** in place of the values it recognises, keeping their names:
// "a=1&token=5-xyz&b=2" becomes "a=1&token=***&b=2". Login lines are dealt with first and lose
// everything behind the command word.
std::string World_MaskSecrets(std::string_view line)
{
    // The login lines carry the token (and the machine's key) as plain words: all of it goes.
    std::string_view message = line;
    // A blank at index 8 is taken as the end of an eight-character stamp, with one more word after
    // it. "12:30:45 in auth 7-abc" is compared from "auth" on and comes out as "12:30:45 in auth
    // ***".
    if (message.size() > 9 && message[8] == ' ')
    {
        const size_t space = message.find(' ', 9);
        if (space != std::string_view::npos) message.remove_prefix(space + 1);
    }
    for (std::string_view login : {"authsa ", "auths3 ", "auth "})
        if (message.substr(0, login.size()) == login)
            return std::string(line.substr(0, line.size() - message.size())) + std::string(login) + "***";

    std::string out;
    size_t i = 0;
    while (i < line.size())
    {
        // A name counts only at the start of the line or behind one of these characters, so the
        // "key" in "monkey=3" is left alone.
        const bool boundary = i == 0 || std::strchr(" \t&?;,{\"", line[i - 1]) != nullptr;
        // SecretName returns the first name in its list that fits, so "password" has to stand
        // before "pass": the shorter one would match first and leave "word" where the = is
        // expected.
        const size_t name = boundary ? SecretName(line, i) : 0;
        if (name == 0)
        {
            out += line[i++];
            continue;
        }
        size_t at = i + name;
        out.append(line.substr(i, name));
        if (at < line.size() && line[at] == '=')
        {
            // name=value or name="value"
            size_t end = at + 1;
            // The closing quote goes with the value, so token="a b" becomes token=***. The bound
            // covers a quote that is never closed.
            if (end < line.size() && line[end] == '"')
                end = std::min(ValueEnd(line, end + 1, false) + 1, line.size());
            else
                while (end < line.size() && !std::strchr(" \t&;,", line[end])) ++end;
            out += "=***";
            i = end;
            continue;
        }
        // "name": "value" in JSON, or \"name\":\"value\" inside a quoted JSON text.
        const bool escaped = line.substr(at, 2) == "\\\"";
        // The name is followed by neither = nor a quote, as in "tokens". It has already been
        // copied, so the scan goes on right behind it.
        if (!escaped && (at >= line.size() || line[at] != '"'))
        {
            i = at;
            continue;
        }
        size_t p = at + (escaped ? 2 : 1);
        while (p < line.size() && line[p] == ' ') ++p;
        if (p >= line.size() || line[p] != ':')
        {
            i = at;
            continue;
        }
        ++p;
        while (p < line.size() && line[p] == ' ') ++p;
        const std::string_view quote = escaped ? "\\\"" : "\"";
        if (line.substr(p, quote.size()) != quote)
        {
            i = at;
            continue;
        }
        p += quote.size();
        // The stretch from the name to the value's opening quote is copied unchanged, so the line
        // keeps its JSON form.
        out.append(line.substr(at, p - at));
        out += "***";
        // The scan resumes on the closing quote, which the next round copies: {"token": "5-xyz"}
        // becomes {"token": "***"}.
        i = ValueEnd(line, p, escaped);
    }
    return out;
}

// The credits come as a separate argument, not from the user record. A user without a display name
// is shown under the plain name.
std::string World_OwnUserLine(const worldtest::User& user, const std::array<int32_t, 2>& credits)
{
    return "usru id=" + std::to_string(user.id) + " n=" + user.name + " qx=" + std::to_string(credits[0]) +
           " qz=" + std::to_string(credits[1]) + " acg=" + std::to_string(user.acg) +
           " acp=" + std::to_string(user.acp) +
           " dname=" + prototest::Quote(user.dname.empty() ? user.name : user.dname);
}

// The fields tn and ts are left out altogether when their value is empty, instead of being sent as
// empty words.
std::string World_InventoryLine(const worldtest::Item& item, std::string_view templateName, int32_t room)
{
    // Room 0: in no room.
    return "itmu id=" + std::to_string(item.id) + " tid=" + std::to_string(item.tid) + " tt=" + item.kind + " ta=" + item.asset +
           (templateName.empty() ? std::string() : " tn=" + prototest::Quote(std::string(templateName))) +
           " oid=" + std::to_string(item.owner) + " sid=" + std::to_string(room) + " data=" + prototest::Quote(item.data) +
           " de=" + std::to_string(item.de) + (item.slots.empty() ? std::string() : " ts=" + item.slots) +
           // A wearable fits every avatar (an absent avatar template reads -1: fits none).
           (item.kind == "wear" ? " atid=0" : "");
}

// The name is quoted because it may hold blanks. Asset, kind, slots and meta go in bare, which is
// why the reader accepts them only as single words.
std::string World_TemplateLine(const WorldTemplate& t, std::string_view language)
{
    return "itti id=" + std::to_string(t.id) + " type=" + t.kind + " asset=" + t.asset +
           " name=" + prototest::Quote(t.nameIn(language)) + " shopid=" + std::to_string(t.shop) +
           " qx=" + std::to_string(t.priceQX) + " qz=" + std::to_string(t.priceQZ) + " acg=0 acp=0" +
           (t.slots.empty() ? std::string() : " slots=" + t.slots) + (t.meta.empty() ? std::string() : " meta=" + t.meta);
}

std::string World_VisualLine(int32_t user, const std::string& avatar, const std::string& slots,
                             const std::string& face)
{
    return "visu id=" + std::to_string(user) + " atn=" + avatar + " slots=" + slots + " face=" + face;
}

// Differs from Word above: it also refuses single quotes and control characters but lets a
// backslash pass. The cast matters where char is signed: the bytes of UTF-8 letters would be
// negative there and fail the comparison with a blank.
bool World_IsPlainWord(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == 0x7f) return false;
    return true;
}

// Gives exactly 10240 bytes of quotes, backslashes, control characters and multi-byte letters.
// Only whole units are appended, so no UTF-8 sequence is cut: 232 units of 44 bytes make 10208,
// and 32 times 'x' fills the rest.
std::string World_StressLine()
{
    static const std::string unit = "say \"hi\" \\ back\\slash \x01\x1b\x1f \xc3\xa9\xc3\xbc \xe6\xbc\xa2 "
                                    "\xf0\x9f\x99\x82 'q' ";
    std::string line;
    while (line.size() + unit.size() <= 10240) line += unit;
    line.append(10240 - line.size(), 'x');
    return line;
}

// Exactly 65536 bytes: 4681 units of 14 bytes make 65534, and two 'n' complete it.
std::string World_StressNotificationText()
{
    static const std::string unit = "a long notice ";
    std::string text;
    while (text.size() + unit.size() <= 65536) text += unit;
    text.append(65536 - text.size(), 'n');
    return text;
}

// The sender's id goes out twice, as id and as sender. Only the text is quoted, so the name and
// the url must hold no blanks.
std::string World_NotificationLine(int32_t sender, const std::string& senderName, const std::string& url,
                                   const std::string& text)
{
    return "noti hide=never user=" + senderName + " id=" + std::to_string(sender) + " text=" + prototest::Quote(text) +
           " url=" + url + " icon=generic-info type=1 sender=" + std::to_string(sender);
}
