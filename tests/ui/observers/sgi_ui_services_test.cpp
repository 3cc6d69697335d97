// The ui layer's roles above it: what a caller gets with no owner installed, and the language the
// program runs in, which comes from the running application before the interface files.
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_file.h"

#include <gtest/gtest.h>

namespace
{
// Takes the shared stand-ins out for the test and puts them back empty after it.
class UiRolesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TST_ClearUiStandIns();
        SGI_UiHost::Role_Remove(&TST_StandInInstance<TST_UiHost>());
        SGI_UiWeb::Role_Remove(&TST_StandInInstance<TST_UiWeb>());
        SGI_TutorialApplets::Role_Remove(&TST_StandInInstance<TST_TutorialApplets>());
        SGI_SessionApplets::Role_Remove(&TST_StandInInstance<TST_SessionApplets>());
        m_Files = USI_File::LanguageIndex;
    }
    void TearDown() override
    {
        USI_File::LanguageIndex = m_Files;
        TST_ClearUiStandIns();
    }

    int32_t (*m_Files)() = nullptr;
};

TEST_F(UiRolesTest, WithoutAnOwnerEveryAnswerIsNone)
{
    ASSERT_EQ(SGI_UiHost::Role_Get(), nullptr);
    EXPECT_EQ(SGI_GetInterfaceController(), nullptr);
    EXPECT_EQ(SGI_Role<SGI_UiHost>().UiHost_FindConnection(-1), nullptr);
    EXPECT_TRUE(SGI_Role<SGI_UiHost>().UiHost_GetCountryName(MOS_StringTemp(u"de")).StringMemory_IsEmpty());
    // The tutorial hub's "another class", no private chat, no main menu.
    EXPECT_EQ(SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetType(nullptr), 7);
    EXPECT_EQ(SGI_Role<SGI_SessionApplets>().SessionApplets_GetPresenceChatState(5), 0);
    EXPECT_EQ(SGI_Role<SGI_SessionApplets>().SessionApplets_GetTarvoMenu(), nullptr);
    // An event asked for leaves no sender behind.
    RTTI_Node* sender = reinterpret_cast<RTTI_Node*>(&sender);
    EXPECT_EQ(SGI_Role<SGI_UiWeb>().UiWeb_GetDJSearchReceived(sender), nullptr);
    EXPECT_EQ(sender, nullptr);
    int32_t levelUpXp = 3;
    int32_t levelPercent = 4;
    SGI_Role<SGI_UiWeb>().UiWeb_GetXPProgress(levelUpXp, levelPercent);
    EXPECT_EQ(levelUpXp, 0);
    EXPECT_EQ(levelPercent, 0);
}

// The running application's index wins; where it has none (-1, or no application) the interface
// files' counts; an index outside the six languages is English (0).
TEST_F(UiRolesTest, TheLanguageComesFromTheApplicationThenTheInterfaceFiles)
{
    static int32_t files = 0;
    USI_File::LanguageIndex = [] { return files; };
    struct Case
    {
        bool host;
        int32_t hostIndex;
        int32_t filesIndex;
        int32_t expected;
    };
    const Case cases[] = {
        {true, 2, 4, 2}, {true, -1, 4, 4}, {false, 0, 3, 3},
        {true, 6, 4, 0}, {true, -1, 9, 0}, {false, 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "host " << c.host << " " << c.hostIndex << ", files " << c.filesIndex);
        files = c.filesIndex;
        TST_UiHost host;
        if (c.host) SGI_UiHost::Role_Install(&host);
        host.languageIndex = [&] { return c.hostIndex; };
        EXPECT_EQ(SGI_GetLanguageIndex(), c.expected);
    }
}
} // namespace
