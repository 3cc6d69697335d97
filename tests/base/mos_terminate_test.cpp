#include "base/mos_terminate.h"

#include "base/mos_string.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

struct Box
{
    int kind, icon;
    std::u16string caption, text;
};
std::vector<Box> g_boxes;
std::vector<std::u16string> g_lines;
std::vector<std::string> g_crash;

struct TerminateFixture : ::testing::Test
{
    void SetUp() override
    {
        g_boxes.clear();
        g_lines.clear();
        g_crash.clear();
        MOS_TerminateHooks hooks{};
        hooks.writeCrashInfo = [](const char* w, const char* m)
        { g_crash.push_back(std::string(w) + "|" + m); };
        hooks.log = [](const char16_t* method, const char16_t* line)
        { g_lines.push_back(std::u16string(method) + u": " + line); };
        hooks.showMessageBox = [](int kind, int icon, const char16_t* c, const char16_t* t) {
            g_boxes.push_back({kind, icon, c, t});
        };
        MOS_Terminate_SetHooks(hooks);
        MOS_Terminate_ClearTexts();
        MOS_RecoveryPoint_Set();
    }
    void TearDown() override
    {
        MOS_RecoveryPoint_Clear();
        MOS_Terminate_SetHooks(MOS_TerminateHooks{});
        MOS_CheckFlag = 1;
    }
};

TEST_F(TerminateFixture, UnwindsToRecoveryPointRunningDestructors)
{
    bool destroyed = false;
    struct Sentinel
    {
        bool* flag;
        ~Sentinel() { *flag = true; }
    };
    try
    {
        Sentinel s{&destroyed};
        MOS_Terminate("CON_Array1::Resize()", "Negative size not allowed");
    }
    catch (const MOS_TerminateException& e)
    {
        EXPECT_EQ(e.onMainThread, 1);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"CON_Array1::Resize()");
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Negative size not allowed");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], u"MOS_Terminate: [TERMINATION] CON_Array1::Resize() - Negative size not allowed");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].kind, 1);
    EXPECT_EQ(g_boxes[0].icon, 3);
    EXPECT_EQ(g_boxes[0].caption, u"CON_Array1::Resize()");
    EXPECT_EQ(g_crash, std::vector<std::string>{"CON_Array1::Resize()|Negative size not allowed"});
    // The entry learns that the box was shown, so that it does not show it again at its end.
    EXPECT_EQ(MOS_Terminate_IsBoxShown(), 1);
    MOS_Terminate_ClearTexts();
    EXPECT_EQ(MOS_Terminate_IsBoxShown(), 0);
}

TEST_F(TerminateFixture, LongTextsAreCutTo511)
{
    const std::string where(600, 'w');
    EXPECT_THROW(MOS_Terminate(where.c_str(), "m"), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), std::u16string(511, u'w'));
    EXPECT_EQ(g_boxes.at(0).caption.size(), 511u);
    EXPECT_EQ(g_lines.at(0), u"MOS_Terminate: [TERMINATION] " + std::u16string(511, u'w') + u" - m");
}

TEST_F(TerminateFixture, OverloadsKeepTheLowByteOfEachUnit)
{
    MOS_StringT<24, 1> method(u"SGA_Loader::Load()");
    const std::u16string big(1100, u'\u20AC');
    struct Case
    {
        void (*call)(const MOS_StringT<24, 1>&, const std::u16string&);
        const char16_t* where;
        std::u16string message;
    };
    const Case cases[] = {
        {[](const MOS_StringT<24, 1>& m, const std::u16string&)
         { MOS_Terminate_StringConcat(m, MOS_StringTemp(u"no ") + "file"); },
         u"SGA_Loader::Load()", u"no file"},
        {[](const MOS_StringT<24, 1>& m, const std::u16string&)
         { MOS_Terminate_ConcatString(m + "#2", u"caf\u00E9"); },
         u"SGA_Loader::Load()#2", u"caf\u00E9"},
        {[](const MOS_StringT<24, 1>& m, const std::u16string&) { MOS_Terminate_ConcatText(m + "", "text"); },
         u"SGA_Loader::Load()", u"text"},
        {[](const MOS_StringT<24, 1>&, const std::u16string& b)
         { MOS_Terminate_TextString("W", MOS_StringTemp(b.c_str())); },
         u"W", std::u16string(511, u'\u00AC')},
        {[](const MOS_StringT<24, 1>&, const std::u16string&)
         { MOS_Terminate_TextConcat("W", MOS_StringTemp(u"\u20AC") + "x"); },
         u"W", u"\u00ACx"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::u16string(k.where).size());
        EXPECT_THROW(k.call(method, big), MOS_TerminateException);
        EXPECT_EQ(std::u16string(MOS_TerminateWhereText), k.where);
        EXPECT_EQ(std::u16string(MOS_TerminateMessageText), k.message);
    }
}

TEST_F(TerminateFixture, OtherThreadHandsTheStopToTheMainThread)
{
    int onMain = -1;
    std::thread worker(
        [&]
        {
            try
            {
                MOS_Terminate("Worker::Run()", "broken");
            }
            catch (const MOS_TerminateException& e)
            {
                onMain = e.onMainThread;
            }
        });
    worker.join();
    EXPECT_EQ(onMain, 0);
    EXPECT_EQ(MOS_Terminate_IsPending(), 1);
    EXPECT_THROW(MOS_Terminate_CheckPending(), MOS_TerminateException);
    EXPECT_EQ(MOS_Terminate_IsPending(), 0);
    EXPECT_NO_THROW(MOS_Terminate_CheckPending());
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"Worker::Run()");
}

TEST_F(TerminateFixture, WithoutRecoveryPointShowsBoxTwiceAndExitsWith4)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MOS_RecoveryPoint_Clear();
    EXPECT_EXIT(
        {
            MOS_TerminateHooks hooks{};
            hooks.showMessageBox = [](int, int, const char16_t*, const char16_t*)
            { fprintf(stderr, "box\n"); };
            MOS_Terminate_SetHooks(hooks);
            MOS_Terminate("Where()", "What");
        },
        ::testing::ExitedWithCode(4), "box\nbox\n");
}

} // namespace
