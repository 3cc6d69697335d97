// The presence fuzz target's world and seeds in the test build: every seed (dispatcher lines, the
// lines of the message tables) goes through the presence client as the target feeds it, and the
// first table seed leaves the data tree its lines describe.
#include "fuzz/fuzz_presence_client.h"
#include "presence/sgd_user.h"
#include "presence/sgp_roster.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(PresenceClientSeeds, EverySeedRunsAndTheRosterSeedFillsTheTree)
{
    const std::filesystem::path folder = std::filesystem::path(TARVO_TEST_FIXTURES) / "../fuzz/seeds/fuzz_presence";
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
