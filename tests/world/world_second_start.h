// A second start of the program while the client of the test process runs: the build's tarvo,
// started with one link as a user starts it again, finds the running copy (the single-instance lock
// and the pipe live in the test's private runtime folder), hands the link over and ends with 2.
// The test's frames run meanwhile, so the running copy takes the link as it does in the program.
#pragma once

#include "application/src/application_main/app_entry_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

// frame() runs one turn of the client's main loop. The second copy's output goes to the file.
inline void WorldSecondStart(const std::string& link, const std::string& output, const std::function<void()>& frame)
{
    AppChild second;
    second.output = output + ".out";
    second.errors = output;
    // The copy reads nothing of the folder before it hands over; leak reports of a copy that ends at
    // once say nothing of the client.
    ASSERT_TRUE(second.Start(TARVO_BUILD_DIR, {link}, {"ASAN_OPTIONS=detect_leaks=0"})) << link;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!second.Ended() && std::chrono::steady_clock::now() < end)
    {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool ended = second.Ended();
    if (!ended) second.Wait(0);
    std::ifstream in(output, std::ios::binary);
    std::stringstream said;
    said << in.rdbuf();
    ASSERT_TRUE(ended) << link << ": the second copy still ran after 20 s\n" << said.str();
    EXPECT_EQ(second.exitCode, 2) << link << "\n" << said.str();
    EXPECT_NE(said.str().find("Tarvo Land is already running; this start was handed to it."), std::string::npos)
        << said.str();
}
