#include "base/mos_terminate.h"
#include "platform/os_file_dialog.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_dialogs.h"
#include "port/kernel/kernel_thread.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <condition_variable>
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
