// The room fuzz target's world and seeds in the test build: every seed (lines of the room test
// server, hostile lines) goes through the started session as the target feeds it, and the full
// session seed leaves the room the server described.
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "fuzz/fuzz_room_session.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "support/fuzz_seed_checks.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(RoomSessionSeeds, EverySeedRunsAndTheSessionSeedFillsTheRoom)
{
    const std::filesystem::path folder =
        std::filesystem::path(TARVO_TEST_FIXTURES) / "../fuzz/seeds/fuzz_room";
    FuzzRoomWorld world;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        FuzzRoomInput(world, bytes.data(), bytes.size());
        ++seeds;
    }
    EXPECT_GE(seeds, 10);
    std::ifstream in(folder / "session_00", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FuzzRoomInput(world, bytes.data(), bytes.size());
    SGD_ChatSceneController* room = world.room;
    EXPECT_NE(room->ChatSceneController_GetUser(5), nullptr);
    EXPECT_EQ(room->ChatSceneController_GetUser(6), nullptr);
    ASSERT_NE(room->ChatSceneController_GetItem(40), nullptr);
    EXPECT_EQ(room->ChatSceneController_GetItem(41), nullptr);
    EXPECT_EQ(room->ChatSceneController_GetInteger(u"sceneid"), 31);
    EXPECT_EQ(room->ChatSceneController_GetInteger(u"permissions"), 2 | 4 | 8);
    EXPECT_NE(room->ChatSceneController_GetPoke(1), nullptr);
    room->ChatSceneController_Stop();
}

TEST(RoomSessionSeeds, ChatLinesOfApiRepliesReachTheRoomChat)
{
    const std::vector<uint8_t> bytes = FuzzSeedBytes("fuzz_room", "chat_00");
    ASSERT_FALSE(bytes.empty());
    FuzzRoomWorld world;
    FuzzRoomInput(world, bytes.data(), bytes.size());
    // "api 0 chat_scene_send" lines in room 55, the first "hi there" of the own user 5.
    SGC_Chat* chat = world.chats->ChatController_GetActiveChat(MOS_StringTemp(u"55"));
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(ChatHoldsMessage(chat, u"hi there"));
    world.room->ChatSceneController_Stop();
}
