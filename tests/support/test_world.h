// The world the end-to-end tests run against: users, rooms (id, name, owner, size, dress code,
// password, entry fees, the tokens a room accepts and the users they admit) and the items placed in
// them. The presence test server answers "scene_get_token" from it, the room test server keeps one
// of its rooms, and the local world reads it. Free of the test framework and of the client's code.
// The bodies are in test_world.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace worldtest
{

struct User
{
    int32_t id = 0;
    std::string name;
    std::string avatar = "avatar-f";
    int32_t acg = 0, acp = 0, xpl = 0, xp = 0;
    std::string slots; // the attachment string of the avatar visual
    std::string dname = {}; // the display name (empty: the name)
    std::string face = {};  // the face of the avatar visual
};

struct Item
{
    int32_t id = 0;
    int32_t owner = 0;
    std::string kind = "deco";
    std::string asset = "lamp";
    std::string data = "{\"posH\":[0,0,0],\"rotH\":[0,0,0]}";
    std::string meta;
    int32_t de = 0;
    std::string metat{}; // the template's meta (not sent when empty)
    std::string slots{}; // an inventory item's slot names ("scene" for room decoration; not sent when empty)
    int32_t tid = 1;   // the item's template
};

struct Room
{
    int32_t id = 0;
    std::string name;
    int32_t owner = 0;
    int32_t dx = 10, dy = 10;
    int32_t dressCode = 0;
    std::string password;
    int32_t entryFee = 0;
    // Login tokens and the user each admits.
    std::map<std::string, int32_t> tokens;
    // The rights list ("put,pick,mod") and the placing limit of each user; others have none.
    std::map<int32_t, std::string> rights;
    std::map<int32_t, int32_t> putMax;
    std::vector<Item> items;
    // What "scene_get_token" answers for the room: the room server's "host:port", the entry prices
    // in the two currencies (an offer of either price admits), the access warning, and a reason that
    // refuses every request (empty: none).
    std::string server;
    int32_t accessQx = 0, accessQz = 0;
    bool warnAccess = false;
    std::string refusal;
};

class World
{
public:
    void addUser(User user);
    void addRoom(Room room);
    bool user(int32_t id, User& out);
    bool room(int32_t id, Room& out);
    // The room server's address of the room.
    void setRoomServer(int32_t roomId, const std::string& address);
    // A new token of the room for the user ("" without such a room or user): what "scene_get_token"
    // hands out.
    std::string issueToken(int32_t roomId, int32_t userId);
    // The user a token admits to the room; 0 for none.
    int32_t admit(int32_t roomId, const std::string& token);

private:
    std::mutex m_;
    std::map<int32_t, User> users_;
    std::map<int32_t, Room> rooms_;
    int tokenCounter_ = 0;
};

} // namespace worldtest
