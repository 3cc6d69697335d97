/*
 * Checks the budgets and byte accounts a texture manager starts with and how they move. Budgets
 * come in as mebibytes through the constructor, may be replaced by command-line switches given in
 * bytes, and are reported in the log as mebibytes. The log is compared line by line, so the
 * capture has to exist before the manager is constructed.
 */
#include "render/dre_texture_manager.h"

#include "platform/os_command_line.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace
{

// Entries 1 and 3 are the video and main bytes in use; entries 0 and 2 are the budgets.
std::vector<uint64_t> Accounts(DRE_TextureManager& m)
{
    return {m.TextureManager_GetBytes(0), m.TextureManager_GetBytes(1), m.TextureManager_GetBytes(2),
            m.TextureManager_GetBytes(3)};
}

// Ends in a space, and the main memory text starts with another, so that line has two spaces where
// the video line has one.
const std::string kMethod = "DRE_TextureManager::DRE_TextureManager() - ";

TEST(TextureManager, BudgetsFromMebibytesAndTheDebugLines)
{
    LogCapture log;
    DRE_TextureManager manager(1024, 1024, nullptr, 0);
    // 1024 mebibytes are 1024 * 1048576 = 1073741824 bytes.
    EXPECT_EQ(Accounts(manager), (std::vector<uint64_t>{1073741824, 0, 1073741824, 0}));
    EXPECT_EQ(log.m_Lines, (std::vector<std::string>{"[DEBUG] " + kMethod + " main memory budget: 1024",
                                                     "[DEBUG] " + kMethod + "video memory budget: 1024"}));

    manager.TextureManager_AddBytes(DRE_TextureManager::MAIN_BYTES, 300);
    manager.TextureManager_AddBytes(DRE_TextureManager::MAIN_BYTES, 0);
    manager.TextureManager_AddBytes(DRE_TextureManager::VIDEO_BYTES, 7);
    manager.TextureManager_SubtractBytes(DRE_TextureManager::MAIN_BYTES, 100);
    manager.TextureManager_SubtractBytes(DRE_TextureManager::VIDEO_BYTES, 0);
    EXPECT_EQ(Accounts(manager), (std::vector<uint64_t>{1073741824, 7, 1073741824, 200}));
    manager.TextureManager_SubtractBytes(DRE_TextureManager::VIDEO_BYTES, 8); // no floor
    // The account is unsigned, so 7 - 8 wraps round to the largest 64-bit value.
    EXPECT_EQ(manager.TextureManager_GetBytes(DRE_TextureManager::VIDEO_BYTES), UINT64_MAX);
}

TEST(TextureManager, BudgetSwitches)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* value;
        int doNotTell;
        uint64_t video, main;
        const char* mainLogged;
        const char* videoLogged;
        const char* warning;
    };
    const uint64_t G = 1073741824;
    // A switch value counts bytes: 536870912 is logged as 512, and 512 bytes round down to 0. The
    // main memory switch has no effect when doNotTell is 0. Empty or wordy values keep the
    // constructor's budget. "-x300" and "--300" are read as 300, while "- 300" is read as -300 and
    // refused with a warning.
    const Case cases[] = {
        {u"-maxtexvideomem", u"536870912", 1, 536870912, G, "1024", "512", nullptr},
        {u"-maxtexmainmem", u"512", 1, G, 512, "0", "1024", nullptr},
        {u"-maxtexmainmem", u"512", 0, G, G, "1024", "1024", nullptr},
        {u"-maxtexmainmem", u"-x300", 1, G, 300, "0", "1024", nullptr},
        {u"-maxtexmainmem", u"--300", 1, G, 300, "0", "1024", nullptr},
        {u"-maxtexmainmem", u"", 1, G, G, "1024", "1024", nullptr},
        {u"-maxtexmainmem", u"lots", 1, G, G, "1024", "1024", nullptr},
        {u"-maxtexmainmem", u"- 300", 1, G, G, "1024", "1024",
         "[WARN]  DRE_TextureManager::DRE_TextureManager() - -maxtexmainmem: a negative budget is refused: -300"},
        {u"-maxtexvideomem", u"-1", 1, G, G, "1024", "1024",
         "[WARN]  DRE_TextureManager::DRE_TextureManager() - -maxtexvideomem: a negative budget is refused: -1"},
    };
    for (const Case& c : cases)
    {
        // Fifteen is the length of the longer switch name. The shorter one has 14 characters and
        // its terminator, so the range stays inside both literals; a still shorter name would need
        // another bound.
        SCOPED_TRACE(std::string(c.name, c.name + 15) + " " + std::to_string(c.doNotTell));
        OS_CommandLine commandLine;
        commandLine.CommandLine_AddParameter(c.name, c.value);
        LogCapture log;
        DRE_TextureManager manager(1024, 1024, &commandLine, c.doNotTell);
        EXPECT_EQ(manager.TextureManager_GetBytes(DRE_TextureManager::VIDEO_BUDGET), c.video);
        EXPECT_EQ(manager.TextureManager_GetBytes(DRE_TextureManager::MAIN_BUDGET), c.main);
        std::vector<std::string> expected;
        if (c.warning) expected.push_back(c.warning);
        expected.push_back("[DEBUG] " + kMethod + " main memory budget: " + c.mainLogged);
        expected.push_back("[DEBUG] " + kMethod + "video memory budget: " + c.videoLogged);
        // Comparing the whole list also fixes the order, with the warning ahead of both budget
        // lines, and rules out extra lines.
        EXPECT_EQ(log.m_Lines, expected);
    }
}

} // namespace
