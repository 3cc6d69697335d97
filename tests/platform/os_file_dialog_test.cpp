#include "base/mos_terminate.h"
#include "platform/os_file_dialog.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_dialogs.h"
#include "port/kernel/kernel_thread.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The dialog the tests answer: it waits until the test gives the answer.
struct Answer
{
    std::mutex mutex;
    std::condition_variable cv;
    bool given = false;
    bool confirmed = false;
    std::u16string path;
    std::vector<port::desktop::FileDialogRequest> requests;
} g_Answer;

bool AnswerDialog(const port::desktop::FileDialogRequest& request, port::desktop::FileDialogResult& result)
{
    std::unique_lock<std::mutex> lock(g_Answer.mutex);
    g_Answer.requests.push_back(request);
    g_Answer.cv.wait(lock, [] { return g_Answer.given; });
    g_Answer.given = false;
    result.path = g_Answer.path;
    return g_Answer.confirmed;
}

void Give(bool confirmed, std::u16string path)
{
    std::lock_guard<std::mutex> lock(g_Answer.mutex);
    g_Answer.given = true;
    g_Answer.confirmed = confirmed;
    g_Answer.path = std::move(path);
    g_Answer.cv.notify_all();
}

class Requester : public RTTI_Node
{
public:
    void OnDone(const EVS_RecordT<RTTI_Node*, MOS_StringT<24, 1>>& r)
    {
        done.push_back({r.Arg<0>(), OS_ToStd(r.Arg<1>())});
    }
    void OnCanceled(const EVS_RecordT<RTTI_Node*>& r) { canceled.push_back(r.Arg<0>()); }
    std::vector<std::pair<RTTI_Node*, std::u16string>> done;
    std::vector<RTTI_Node*> canceled;
    EVS_HandlerTemplate<Requester> doneHandler, canceledHandler;
};

uint32_t State()
{
    return OS_GlobalEvents::GetInstance()->GlobalEvents_GetDialogState();
}

bool DialogIdle()
{
    return WaitUntil([] { return !(State() & OS_GlobalEvents::DIALOG_RUNNING); });
}

class FileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OS_Thread::Thread_SetMainThread();
        port::desktop::SetFileDialogFunction(&AnswerDialog);
        std::lock_guard<std::mutex> lock(g_Answer.mutex);
        g_Answer.requests.clear();
        g_Answer.given = false;
        OS_GlobalEvents* hub = OS_GlobalEvents::GetInstance();
        EVS_Connect(hub->FileDialogDone, hub, &listener, listener.doneHandler, &Requester::OnDone, 0);
        EVS_Connect(hub->FileDialogCanceled, hub, &listener, listener.canceledHandler, &Requester::OnCanceled,
                    0);
    }
    void TearDown() override
    {
        ASSERT_TRUE(DialogIdle());
        Deliver();
        OS_Thread::Thread_DeleteFinished();
        port::desktop::SetFileDialogFunction(nullptr);
    }
    static void Deliver() { OS_GlobalEvents::GetInstance()->GlobalEvents_DeliverFileDialogResult(); }
    static int Open(RTTI_Node* requester)
    {
        return OS_GlobalEvents::GetInstance()->GlobalEvents_OpenFileDialog(requester);
    }

    Requester listener;
};
} // namespace

TEST_F(FileDialogTest, OneDialogAtATimeAndItsResult)
{
    Requester a, b;
    ASSERT_EQ(Open(&a), 1);
    EXPECT_TRUE(State() & OS_GlobalEvents::DIALOG_RUNNING); // set by the opener, at once
    EXPECT_EQ(Open(&b), 0);                                 // ignored while it runs
    Give(true, u"\\home\\user\\picture.png");
    ASSERT_TRUE(DialogIdle());
    Deliver();
    ASSERT_EQ(listener.done.size(), 1u);
    EXPECT_EQ(listener.done[0].first, &a);
    EXPECT_EQ(listener.done[0].second, u"\\home\\user\\picture.png");
    Deliver(); // taken already
    EXPECT_EQ(listener.done.size(), 1u);

    // The default description: open mode, all files, then image files.
    ASSERT_EQ(g_Answer.requests.size(), 1u);
    const auto& request = g_Answer.requests[0];
    EXPECT_FALSE(request.save);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, u"All Files (*.*)");
    EXPECT_EQ(request.filters[1].second, u"*.png;*.jpg;*.jpeg;*.tga");

    // After it closed a new request opens a new dialog; a cancel reaches its requester.
    ASSERT_EQ(Open(&b), 1);
    Give(false, u"");
    ASSERT_TRUE(DialogIdle());
    Deliver();
    EXPECT_EQ(listener.canceled, (std::vector<RTTI_Node*>{&b}));
}

// A result not yet taken when the next dialog opens still goes to its own requester.
TEST_F(FileDialogTest, QuickRequestsKeepTheirRequesters)
{
    Requester a, b;
    ASSERT_EQ(Open(&a), 1);
    Give(true, u"a.png");
    ASSERT_TRUE(DialogIdle());
    ASSERT_EQ(Open(&b), 1); // before the main thread took a's result
    Deliver();
    ASSERT_EQ(listener.done.size(), 1u);
    EXPECT_EQ(listener.done[0].first, &a);
    EXPECT_EQ(listener.done[0].second, u"a.png");
    Give(true, u"b.png");
    ASSERT_TRUE(DialogIdle());
    Deliver();
    ASSERT_EQ(listener.done.size(), 2u);
    EXPECT_EQ(listener.done[1].first, &b);
    EXPECT_EQ(listener.done[1].second, u"b.png");
}

TEST_F(FileDialogTest, GoneRequesterAndSaveDescription)
{
    auto gone = std::make_unique<Requester>();
    OS_FileDialogInfo info;
    info.title = u"Save";
    info.initialFileName = u"name.des";
    static const char16_t filter[] = u"Asset Files\0*.des\0\0";
    info.filter = filter;
    ASSERT_EQ(OS_GlobalEvents::GetInstance()->GlobalEvents_OpenFileDialog(gone.get(), &info, 1), 1);
    gone.reset();
    Give(true, u"x.des");
    ASSERT_TRUE(DialogIdle());
    Deliver();
    ASSERT_EQ(listener.done.size(), 1u);
    EXPECT_EQ(listener.done[0].first, nullptr);
    ASSERT_EQ(g_Answer.requests.size(), 1u);
    EXPECT_TRUE(g_Answer.requests[0].save);
    EXPECT_EQ(g_Answer.requests[0].title, u"Save");
    EXPECT_EQ(g_Answer.requests[0].initial_file, u"name.des");
    ASSERT_EQ(g_Answer.requests[0].filters.size(), 1u);
}

TEST_F(FileDialogTest, DialogThreadThatCannotStartCancels)
{
    MOS_CheckFlag = 0;
    Requester a;
    port::kernel::SetThreadStartFault(1, 11);
    EXPECT_EQ(Open(&a), 0);
    MOS_CheckFlag = 1;
    EXPECT_FALSE(State() & OS_GlobalEvents::DIALOG_RUNNING);
    Deliver();
    EXPECT_EQ(listener.canceled, (std::vector<RTTI_Node*>{&a}));
}

namespace
{
// zenity as a user who never answers: a program of that name first on the search path, which
// writes its process id into a file of the test's folder and then waits until it is ended.
class UnansweredZenity
{
public:
    UnansweredZenity()
    {
        const char* old = std::getenv("PATH");
        m_Path = old ? old : "";
        m_Folder = std::filesystem::temp_directory_path() / ("tarvo_zenity_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const std::filesystem::path program = m_Folder / "zenity";
        std::ofstream(program) << "#!/bin/sh\necho $$ > \"" << (m_Folder / "pid").string() << ".new\"\nmv \""
                               << (m_Folder / "pid").string() << ".new\" \"" << (m_Folder / "pid").string()
                               << "\"\nexec sleep 600\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ::setenv("PATH", (m_Folder.string() + ":" + m_Path).c_str(), 1);
    }
    ~UnansweredZenity()
    {
        ::setenv("PATH", m_Path.c_str(), 1);
        if (const pid_t pid = Pid(); pid > 0) ::kill(pid, SIGKILL);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // Its process id once it runs, else 0.
    pid_t Pid() const
    {
        std::ifstream in(m_Folder / "pid");
        long pid = 0;
        return in >> pid ? pid_t(pid) : 0;
    }

private:
    std::string m_Path;
    std::filesystem::path m_Folder;
};
} // namespace

// The program ends (OS_Windows' end ends the dialog) while the system's dialog still waits for the
// user: the end takes the dialog down and waits for its thread, which has then reported a cancel;
// nothing of it runs on.
TEST_F(FileDialogTest, TheProgramsEndTakesDownTheDialogThatStillWaits)
{
    port::desktop::SetFileDialogFunction(nullptr);
    UnansweredZenity zenity;
    Requester a;
    ASSERT_EQ(Open(&a), 1);
    ASSERT_TRUE(WaitUntil([&] { return zenity.Pid() > 0; }));
    const pid_t dialog = zenity.Pid();
    OS_GlobalEvents::GetInstance()->GlobalEvents_EndFileDialog();
    EXPECT_FALSE(State() & OS_GlobalEvents::DIALOG_RUNNING);
    EXPECT_NE(::kill(dialog, 0), 0) << "the dialog is still shown";
    Deliver();
    EXPECT_EQ(listener.canceled, (std::vector<RTTI_Node*>{&a}));
    EXPECT_TRUE(listener.done.empty());
}
