/*
 * Keeps users and rooms in two maps by id. Each method holds the one mutex for its whole body, and
 * lookups copy records out, so callers on different threads never hold references into the maps.
 * Tokens that issueToken stores in a room are what admit looks up.
 */
#include "support/test_world.h"

namespace worldtest
{

void World::addUser(User user)
{
    std::lock_guard<std::mutex> lock(m_);
    users_[user.id] = std::move(user);
}

// A room with a known id is replaced whole, its issued tokens included.
void World::addRoom(Room room)
{
    std::lock_guard<std::mutex> lock(m_);
    rooms_[room.id] = std::move(room);
}

bool World::user(int32_t id, User& out)
{
    std::lock_guard<std::mutex> lock(m_);
    auto it = users_.find(id);
    if (it == users_.end()) return false;
    out = it->second;
    return true;
}

bool World::room(int32_t id, Room& out)
{
    std::lock_guard<std::mutex> lock(m_);
    auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    out = it->second;
    return true;
}

void World::setRoomServer(int32_t roomId, const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_);
    // An unknown id creates a room here, whose own id field stays 0.
    rooms_[roomId].server = address;
}

std::string World::issueToken(int32_t roomId, int32_t userId)
{
    std::lock_guard<std::mutex> lock(m_);
    auto room = rooms_.find(roomId);
    if (room == rooms_.end() || !users_.count(userId)) return {};
    // The first token, for room 7 and user 3, is "tok-7-3-1".
    const std::string token = "tok-" + std::to_string(roomId) + "-" + std::to_string(userId) + "-" +
                              std::to_string(++tokenCounter_);
    room->second.tokens[token] = userId;
    return token;
}

int32_t World::admit(int32_t roomId, const std::string& token)
{
    std::lock_guard<std::mutex> lock(m_);
    auto room = rooms_.find(roomId);
    if (room == rooms_.end()) return 0;
    auto it = room->second.tokens.find(token);
    return it == room->second.tokens.end() ? 0 : it->second;
}

} // namespace worldtest
