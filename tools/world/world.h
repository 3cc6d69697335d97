// The local world: a world description (users, rooms, the resident) read from JSON, the addresses
// of its four services, the masking of its log lines and the client's data.big for a run against
// it. The servers themselves are the test servers of tests/support/.
#pragma once

#include "assetconv.h"
#include "support/test_world.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct WorldRoom
{
    worldtest::Room room;
    std::array<float, 3> entry{}; // the spot where a user who enters stands
    // DJ stations at their song limit: the lock of a seat is granted, then given back with
    // "song_limit_reached" (an item's "songLimitReached": true).
    std::set<int32_t> songLimitStations;
    // Items the resident puts into the room when a user says their line (an item's "putWhenSaid"),
    // not in the room before.
    std::map<std::string, std::vector<worldtest::Item>> putWhenSaid;
    // The user who lives in the room and answers what is said to him there (0: none), and his spot.
    int32_t resident = 0;
    std::array<float, 3> residentSpot{};
};

// An item template of the world's shop: what the presence server answers for its id and what a
// purchase of it costs (0: not sold in that currency).
struct WorldTemplate
{
    int32_t id = 0;
    std::string kind = "deco";
    std::string asset;
    std::string name;                         // in English
    std::map<std::string, std::string> names; // language code -> the name in that language
    std::string slots; // the attachment slot a wearable goes to ("hat"); empty for other things
    std::string meta;  // the template's meta text
    int32_t shop = 1;
    int32_t priceQX = 0, priceQZ = 0;

    // The name in the language ("de"); the English one where the template has none in it.
    const std::string& nameIn(std::string_view language) const;
};

struct WorldDescription
{
    std::vector<worldtest::User> users;
    std::map<int32_t, std::array<int32_t, 2>> balances;          // user -> first and second currency
    std::map<int32_t, std::vector<worldtest::Item>> inventories; // user -> the items in no room
    std::vector<WorldTemplate> templates;
    std::map<std::string, int32_t> tokens;    // login token -> user
    std::map<int32_t, std::string> passwords; // user -> the password of the web host's sign-in form
    std::vector<WorldRoom> rooms;
    // The first resident ("resident" is one or a list of {"user", "room", "spot"}, one per room).
    int32_t residentUser = 0;
    int32_t residentRoom = 0;
    std::array<float, 3> residentSpot{};
    std::vector<int32_t> buddies; // the users on every user's buddy list

    // Whether the user lives in a room of the world.
    bool isResident(int32_t user) const;

    const worldtest::User* user(int32_t id) const;
    const WorldTemplate* itemTemplate(int32_t id) const;
    // The user's inventory item of the id; null when the user holds none.
    const worldtest::Item* inventoryItem(int32_t user, int32_t id) const;
};

// Reads world.json; false with a message when it is no JSON or breaks a rule (ids positive and
// unique, tokens "<id>-<secret>" of their own user, the resident a user in a room of the world).
bool World_ReadDescription(std::string_view text, WorldDescription& out, std::string& error);

// "host:port" of each service.
struct WorldAddresses
{
    std::string web, presence, room, assets;
};

// The ready file's text: one line "<service> <host:port>" per service.
std::string World_ReadyText(const WorldAddresses& addresses);
// Reads a ready file's text; false when a service is missing or not on 127.0.0.1.
bool World_ReadReady(std::string_view text, WorldAddresses& out);

// The line with its tokens, keys and passwords replaced by "***".
std::string World_MaskSecrets(std::string_view line);

// Sets the values of the DES nodes whose dotted path ends with path ("connection.webapiurl"):
// their d0, d1... lines are replaced by the values. False when no node has the path.
bool World_SetDesValues(std::string& text, std::string_view path, const std::vector<std::string>& values);

// Writes <folder>/data.big: content (without its "world" folder) and generated packed as the build
// packs them, with the connection settings, the asset hosts and the remote folders pointing at the
// world. False with a message on failure.
bool World_WritePack(const WorldAddresses& addresses, const std::string& content, const std::string& generated,
                     const std::string& folder, std::string& error);

// The avatars' skin tone (their skin texture and the colour of their faces): nothing else in the world
// shows it.
inline constexpr std::array<uint8_t, 3> kWorldSkinColour{224, 172, 138};
// The flat colours of the world's two figures (content/world/assets/models.txt): skin, then each
// figure's shirt, trousers and shoes. With the hair colours they are the figures on screen.
inline constexpr std::array<uint8_t, 3> kWorldFemaleShirt{38, 128, 118};
inline constexpr std::array<uint8_t, 3> kWorldMaleShirt{70, 88, 168};
inline const std::vector<std::array<uint8_t, 3>> kWorldClothesColours{
    kWorldFemaleShirt, {46, 58, 112}, {92, 52, 36}, kWorldMaleShirt, {64, 64, 70}, {44, 32, 26}};
// The try-on hat's flat colour: nothing else in the world shows it.
inline constexpr std::array<uint8_t, 3> kWorldHatColour{200, 20, 40};
// The face's two hair items, one flat colour each (picture and preview).
inline const std::vector<std::array<uint8_t, 3>> kWorldHairColours{{200, 120, 20}, {20, 90, 220}};
// Every colour a figure shows (its skin, clothes and hair): an avatar on screen is one region of them.
inline const std::vector<std::array<uint8_t, 3>> kWorldFigureColours = []
{
    std::vector<std::array<uint8_t, 3>> all{kWorldSkinColour};
    all.insert(all.end(), kWorldClothesColours.begin(), kWorldClothesColours.end());
    all.insert(all.end(), kWorldHairColours.begin(), kWorldHairColours.end());
    return all;
}();
// The colour of the welcome notice's picture.
inline constexpr std::array<uint8_t, 3> kWorldWelcomeColour{30, 210, 60};
// The flat colour of the inventory items' small pictures (48 x 48): nothing else in the world shows it.
inline constexpr std::array<uint8_t, 3> kWorldItemPictureColour{250, 240, 10};

// The presence server's lines for the logged-in user: the own user's record with her balance (first and
// second currency), an inventory record (the item with its template's name, in the room it lies in, 0
// for none), and the answer to a template request ("itti <id>", the template named in the language).
std::string World_OwnUserLine(const worldtest::User& user, const std::array<int32_t, 2>& credits);
std::string World_InventoryLine(const worldtest::Item& item, std::string_view templateName, int32_t room = 0);
std::string World_TemplateLine(const WorldTemplate& itemTemplate, std::string_view language = "en");

// The presence server's "visu" line of the user's visual: avatar, worn slots (the attachment string,
// "<slot>=<asset>,<slot>Id=<item id>" per slot) and face, as the room server writes them.
std::string World_VisualLine(int32_t user, const std::string& avatar, const std::string& slots,
                             const std::string& face);
// True for a text that stands in a line as one word: not empty, no blank, quote or control character.
bool World_IsPlainWord(std::string_view text);

// The resident's answer to "stress": one line of 10240 bytes of quotes, backslashes, control
// characters (no line break or tab) and UTF-8 beyond ASCII.
std::string World_StressLine();
// The text of the notification that follows it: 65536 bytes.
std::string World_StressNotificationText();
// The generic notification from the sender with the url and the text, with the client's own
// "generic-info" picture (a balloon shows once its picture is loaded); it stays until clicked or closed.
std::string World_NotificationLine(int32_t sender, const std::string& senderName, const std::string& url,
                                   const std::string& text);

// The web API's answer to a purchase ("/api3/shop_buy_item", the form "id=..&curr=..&token=..&
// psessionkey=..", curr 1 the first currency, 0 the second): an error unless the buyer (the token's
// user, else the user of the presence session key) is known, the template is sold in that currency
// and spend takes the price from the buyer's balance (false where the balance does not cover it).
// line: what the log records of it (the template, the currency and the buyer, no secret).
using WorldSpend = std::function<bool(int32_t buyer, int32_t currency, int32_t price)>;
std::string World_ShopBuy(const WorldDescription& world, const std::map<std::string, int32_t>& sessions,
                          std::string_view form, std::string& line, const WorldSpend& spend);
// The buyer and the template of a sold purchase answer and form; false for a refused one.
bool World_SoldTo(const WorldDescription& world, const std::map<std::string, int32_t>& sessions,
                  std::string_view form, const std::string& reply, int32_t& buyer, int32_t& templateId);

// The web API's record of a tutorial step the user earned ("/api3/tutorial", the form
// "type=..&token=.."): line names the step (letters, digits and '_' kept, any other character as
// '?') and the token's user, no secret. The answer is always a success.
std::string World_TutorialStep(const WorldDescription& world, std::string_view form, std::string& line);

// The web host's record of a picture posted below "/upload/" (a multipart form): the category (the
// address's last part), the form's fields in their order with "sessionID" as "***", and the posted
// file's name, length and MD5. Names and values are kept to letters, digits and ".-_" (any other
// byte as '?') and to 64 bytes. False, with line naming the fault, for a form that cannot be read
// or holds no file.
bool World_UploadLine(std::string_view target, const std::string& body, const std::string& contentType,
                      std::string& line);

struct WorldPages;
// The web host's pages, each in the language that the target names (see World_PageLanguage). The
// sign-in form: a user-name field, a password field and a button "Sign in" at fixed places
// (kWorldSignInLayout), posting to "/login" with the language; line (text, empty: none) stands
// above it. It never signs in on load.
std::string World_SignInPage(const WorldPages& pages, std::string_view target, std::string_view line);
// The answer to a posted form ("user=...&password=...", URL-encoded): on a pair of the world the page
// that hands the user's token to the client by qxClient.w2c("auth.autologin", ...), else the form
// with "wrong user name or password". user: the world's user whose name was given (0: none).
std::string World_SignIn(const WorldDescription& world, const WorldPages& pages, std::string_view target,
                         std::string_view form, int32_t& user, bool& signedIn);
// A short page with the text of the key as its title and heading.
std::string World_ProblemPage(const WorldPages& pages, std::string_view target, const char* key);
// The page of a lost or failed connection for the page's target: the heading, then the client's
// reason (the Base64 "error" of the query) as a line of its own when it has one.
std::string World_DisconnectPage(const WorldPages& pages, std::string_view target);

// The text with the characters that HTML gives a meaning (<>&"') written as references.
std::string World_HtmlEscaped(std::string_view text);
// An URL-encoded value decoded ("+" a blank, "%XX" a byte; a broken escape stays as it is).
std::string World_UrlDecoded(std::string_view value);
// The MD5 digest of the bytes in lower-case hex.
std::string World_Md5Hex(const std::string& bytes);

// The pages of the web site the client opens: HTML templates with "{{key}}" marks and their texts
// in the six languages (content/world/web).
struct WorldPages
{
    std::map<std::string, std::string> templates;                      // "frame", "start", ... -> text
    std::map<std::string, std::map<std::string, std::string>> texts;  // language -> key -> text
};
// Reads the folder's templates and texts.json; false with the error when one is missing or a
// language lacks a text that English has.
bool World_ReadPages(const std::string& folder, WorldPages& out, std::string& error);
// The text of the key in the language: the English one where the language lacks it, else the key
// itself. found (when given): whether the language has it.
std::string World_PageText(const WorldPages& pages, std::string_view language, std::string_view key,
                           bool* found = nullptr);
// The language of a page's target: its first segment where that is a language's code ("/de/...";
// "/www/..." names none), else its query's "lang", where the pages have texts for it; "en" otherwise.
std::string World_PageLanguage(const WorldPages& pages, std::string_view target);

// What a page shows of the running world.
struct WorldPageContext
{
    int32_t user = 0;                      // the user the address's login proof names (0: a guest)
    std::function<bool(int32_t)> online;   // whether a user is in the world now
};
struct WorldPage
{
    int status = 200;
    std::string title, body;
    std::vector<std::string> lacking; // the text keys the page's language lacks (English or the key stands in)
};
// The page of a target (path and query, the language as the path's first segment or "lang=", else
// English): the start page greets the user and links into the rooms, the shop lists the templates on
// sale with both prices and buys through the client's bridge, the friends page lists the buddies
// with their state and a chat link; the other pages of the client's table say what they are; any
// other address, an unknown user's profile and an unknown room's page are the 404 page.
WorldPage World_Page(const WorldDescription& world, const WorldPages& pages, std::string_view target,
                     const WorldPageContext& context);
// The user that the target's login proof ("lu" name, "lt", "ls", "lm" the MD5 of the salt, the
// user's presence session key, lt and ls) names; 0 when there is none or it does not hold.
int32_t World_PageUser(const WorldDescription& world, const std::map<std::string, int32_t>& sessions,
                       std::string_view salt, std::string_view target);

// The sign-in button's flat colour: nothing else on the page shows it.
inline constexpr std::array<uint8_t, 3> kWorldButtonColour{32, 168, 96};
// The shop's category list's flat colour: nothing else on the page shows it.
inline constexpr std::array<uint8_t, 3> kWorldChoiceColour{120, 210, 230};
// Where the form's parts stand on the page, in CSS pixels from its top left corner.
struct WorldBox
{
    int32_t left, top, width, height;
};
struct WorldSignInLayout
{
    WorldBox user, password, button;
};
inline constexpr WorldSignInLayout kWorldSignInLayout{
    {20, 60, 240, 32}, {20, 110, 240, 32}, {20, 160, 120, 36}};

// The version file the world announces and how it signs it.
struct WorldUpdate
{
    std::string latest;     // empty: the client's own build version
    std::string minimum;    // empty: the latest version
    std::string bundle;     // a folder packed into the update bundle; empty: none
    std::string thenLatest; // announced once the bundle was served; empty: no change
    std::vector<std::pair<std::string, std::string>> paths; // "path_*" keys and their values
    bool badSignature = false;
};

// The address of the update bundle on the asset host, relative to the client's internal path.
inline constexpr const char* kWorldBundleAddress = "updates/bundle.tar.gz";

// The bundle of the folder's files (a gzip-compressed tar archive); false with the error.
bool World_PackBundle(const std::string& folder, std::string& out, std::string& error);
// The version file announcing latest; with a bundle its address and digest for both kinds.
std::string World_VersionFile(const WorldUpdate& update, const std::string& latest,
                              const std::string& bundle);
// The signature file of the bytes (the signature of other bytes with bad).
std::string World_SignatureFile(const std::string& bytes, bool bad);
