// The local world's web pages and its login-proof check, over page targets as a client sends them:
// the first byte picks the signed-in user (0 none, 1 alice, 2 rowan), the rest is the target.
#include "world.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte is read below, and size - 1 would wrap around for an empty input.
    if (size < 1) return 0;
    // Built at the first input and constant afterwards, so one input cannot change the world for
    // the next.
    static const WorldDescription world = []
    {
        WorldDescription out;
        std::string error;
        World_ReadDescription(
            R"({"users": [{"id": 17, "name": "alice", "dname": "Alice", "token": "17-a"},
                          {"id": 18, "name": "rowan", "token": "18-r"}],
                "templates": [{"id": 30, "kind": "wear", "asset": "hat", "name": {"en": "<hat>", "de": "H\u00fct"},
                               "price": [20, 5]}],
                "rooms": [{"id": 1, "name": "Meadow", "owner": 17}],
                "buddies": [18], "resident": {"user": 18, "room": 1, "spot": [0, 0, 0]}})",
            out, error);
        return out;
    }();
    static const WorldPages pages = []
    {
        WorldPages out;
        // Each template holds the same eight placeholders, whichever page the target asks for.
        for (const char* name : {"frame", "start", "shop", "friends", "plain"})
            out.templates[name] = "<{{title}}|{{body}}|{{lang}}|{{greeting}}|{{rooms}}|{{items}}|{{buddies}}|{{text}}>";
        // Each text is its own key with a "%s" behind it, so "buy" becomes "buy %s" in all six
        // languages.
        for (const char* language : {"en", "de", "fr", "es", "pt", "tr"})
            for (const char* key : {"greeting", "guest", "rooms", "enter", "buy", "first", "second", "buying", "bought",
                                    "poor", "failed", "category", "all", "furniture", "cloth", "online", "offline",
                                    "chat", "page", "missing"})
                out.texts[language][key] = std::string(key) + " %s";
        return out;
    }();
    const std::string target(reinterpret_cast<const char*>(data + 1), size - 1);
    WorldPageContext context;
    // The remainder by 3 decides: byte 4 gives 1 and so user 17, byte 5 gives user 18, byte 3
    // nobody.
    context.user = data[0] % 3 == 1 ? 17 : data[0] % 3 == 2 ? 18 : 0;
    // Only rowan counts as online, who is also the listed buddy and the resident.
    context.online = [](int32_t user) { return user == 18; };
    World_Page(world, pages, target, context);
    // The same text serves a second time, now as the proof to check, with "key" paired with
    // alice's id.
    World_PageUser(world, {{"key", 17}}, "salt", target);
    return 0;
}
