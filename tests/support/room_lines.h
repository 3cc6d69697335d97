// The lines a room session reported through its network callback, read by command, and the room
// login's steps driven by a test against them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

struct RoomLines
{
    std::vector<std::string> lines;

    // Lines of the command, with arguments or alone.
    size_t Count(const std::string& command) const
    {
        size_t n = 0;
        for (const std::string& line : lines) n += line.rfind(command + " ", 0) == 0 || line == command;
        return n;
    }
    // The value of "key=" in the last line of the command; empty when none.
    std::string Last(const std::string& command, const std::string& key) const
    {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        {
            if (it->rfind(command + " ", 0) != 0) continue;
            const size_t at = it->find(" " + key + "=");
            if (at == std::string::npos) return {};
            const size_t begin = at + key.size() + 2;
            return it->substr(begin, it->find(' ', begin) - begin);
        }
        return {};
    }
};

// The login thread's steps: greeting clock, three "time" lines, login, user id, cache. `until`
// waits (bounded) for a condition while the session runs.
template <class Room, class Text, class Until>
void RoomLinesEnter(Room* room, const RoomLines& seen, const Text& address, const Text& token, Until until)
{
    room->ChatSceneController_RequestConnection(address);
    ASSERT_TRUE(until([&] { return seen.Count("hello") == 1; }));
    room->ChatSceneController_SetServerTime(std::stoull(seen.Last("hello", "t")));
    for (size_t i = 1; i <= 3; ++i)
    {
        room->ChatSceneController_SendTime();
        ASSERT_TRUE(until([&] { return seen.Count("time") == i; }));
    }
    room->ChatSceneController_Login(token);
    ASSERT_TRUE(until([&] { return seen.Count("auths") == 1; }));
    ASSERT_EQ(seen.Last("auths", "rc"), "ok");
    room->ChatSceneController_SetUserId(std::stoi(seen.Last("auths", "id")));
    room->ChatSceneController_RequestCache(0);
    ASSERT_TRUE(until([&] { return seen.Count("visu") >= 1; }));
}
