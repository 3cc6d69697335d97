// The presence fuzz target's world and seeds in the test build: every seed (dispatcher lines, the
// lines of the message tables, chat lines) goes through the presence client as the target feeds it,
// the first table seed leaves the data tree its lines describe, and the first chat seed's private
// lines reach the chat of the own user and their sender.
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "fuzz/fuzz_presence_client.h"
#include "presence/sgd_user.h"
#include "presence/sgp_roster.h"
#include "support/fuzz_seed_checks.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(PresenceClientSeeds, EverySeedRunsAndTheRosterSeedFillsTheTree)
{
    const std::filesystem::path folder =
        std::filesystem::path(TARVO_TEST_FIXTURES) / "../fuzz/seeds/fuzz_presence";
    const auto read = [](const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    FuzzPresenceWorld world;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> bytes = read(entry.path());
        FuzzPresenceInput(world, bytes.data(), bytes.size());
        ++seeds;
    }
    EXPECT_GE(seeds, 20);
    // "rosu" adds and removes 5, "usru" gives the own user 7 its credits and 8 none.
    const std::vector<uint8_t> bytes = read(folder / "client_00");
    FuzzPresenceInput(world, bytes.data(), bytes.size());
    SGP_PresenceController* presence = world.presence;
    EXPECT_EQ(presence->Presence_GetUser()->m_CreditsQX, 150);
    EXPECT_EQ(SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), 5), nullptr);
    EXPECT_EQ(presence->Presence_GetUser()->m_CreditsQZ, 25);
}

TEST(PresenceClientSeeds, ChatLinesOfApiRepliesReachTheChatOfTheirSender)
{
    const std::vector<uint8_t> bytes = FuzzSeedBytes("fuzz_presence", "chat_00");
    ASSERT_FALSE(bytes.empty());
    FuzzPresenceWorld world;
    FuzzPresenceInput(world, bytes.data(), bytes.size());
    // "api 0 chat_presence_send" lines from user 12 to the own user 7, the first "hi there".
    SGC_Chat* chat = world.chats->ChatController_GetActiveChat(MOS_StringTemp(u"7-12"));
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(ChatHoldsMessage(chat, u"hi there"));
}
