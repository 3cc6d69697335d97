#include "net/net_remote_file_loader.h"

#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "platform/thread_test_util.h"
#include "support/log_capture.h"
#include "support/net_test_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
struct Seen
{
    int32_t result;
    int32_t httpStatus;
    uint16_t failureCount;
};

class Receiver : public RTTI_Node
{
public:
    void OnFile(const EVS_RecordT<const NET_RemoteFile*, const MOS_Executable::Identifier>& record)
    {
        const NET_RemoteFile* file = record.Arg<0>();
        events.push_back({file->loadResult, file->httpStatus, file->failureCount});
        last = *file;
    }
    std::vector<Seen> events;
    NET_RemoteFile last;
    EVS_HandlerTemplate<Receiver> handler;
};

class Downloads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OS_Thread::Thread_SetMainThread();
        m_Dir = std::filesystem::temp_directory_path() / ("net_download_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
        ASSERT_TRUE(m_Server.ok());
        EVS_Connect(m_Loader.RemoteFileEvent, &m_Loader, &m_Receiver, m_Receiver.handler, &Receiver::OnFile);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    NET_RemoteFile Record(const std::string& url, const std::string& local)
    {
        NET_RemoteFile file;
        const std::string p = (m_Dir / local).string();
        file.RemoteFile_Set(MOS_StringT<24, 1>(url.c_str()),
                            MOS_MakeFileName(OS_ToTemp(std::u16string(p.begin(), p.end()))));
        return file;
    }
    // Runs the download and updates the loader until its final event arrived.
    bool Load(const NET_RemoteFile& file)
    {
        m_Receiver.events.clear();
        MOS_Executable::Identifier id;
        m_Loader.RemoteFileLoader_LoadFile(id, file, MOS_Executable::GetInvalidIdentifier(), 0.0f);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Clock.Advance(0.001);
            m_Loader.Executor_Update(FLT_MAX);
            if (!m_Receiver.events.empty() && m_Receiver.events.back().result > 2) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::string Read(const std::string& local)
    {
        std::ifstream in(m_Dir / local, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ManualClock m_Clock;
    std::filesystem::path m_Dir;
    nettest::LoopbackHttpServer m_Server;
    Receiver m_Receiver;
    NET_RemoteFileLoader m_Loader{MOS_StringT<24, 1>("Downloads"), 1, 86400.0f};
};

std::vector<int32_t> Results(const std::vector<Seen>& events)
{
    std::vector<int32_t> out;
    for (const Seen& e : events) out.push_back(e.result);
    return out;
}
} // namespace

TEST_F(Downloads, FailsOverToTheSecondHost)
{
    uint16_t closedPort = 0;
    {
        nettest::LoopbackLineServer gone;
        closedPort = gone.port();
    }
    m_Server.serveFile("/a/model.bin", std::string(5000, 'm'));
    NET_RemoteFile first =
        Record("http://127.0.0.1:" + std::to_string(closedPort) + "/a/model.bin", "model.bin");
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(NET_LOAD_NO_CONNECTION, m_Receiver.events.back().result);
    EXPECT_EQ(1, m_Receiver.events.front().result);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "model.bin"));

    // The owner tries the other host with the record the events carried.
    NET_RemoteFile second = m_Receiver.last;
    second.remoteName = MOS_StringT<24, 1>(m_Server.url("/a/model.bin").c_str());
    second.failureCount = 1; // a retry: no started event
    ASSERT_TRUE(Load(second));
    std::vector<int32_t> results = Results(m_Receiver.events);
    EXPECT_EQ(2, results.front());
    EXPECT_EQ(NET_LOAD_FINISHED, results.back());
    EXPECT_EQ(std::count(results.begin(), results.end(), 1), 0);
    EXPECT_EQ(100, m_Receiver.last.progress);
    EXPECT_EQ(200, m_Receiver.last.httpStatus);
    EXPECT_EQ(std::string(5000, 'm'), Read("model.bin"));
}

TEST_F(Downloads, ErrorBodiesAreNeverStoredAsFiles)
{
    struct Case
    {
        int status;
        uint32_t loadFlags;
        int32_t result;
    } cases[] = {
        {404, 0, NET_LOAD_NOT_FOUND},     {404, 1, NET_LOAD_CANCELLED}, {503, 0, NET_LOAD_NO_CONNECTION},
        {500, 0, NET_LOAD_NO_CONNECTION}, {299, 0, NET_LOAD_FINISHED},  {418, 0, NET_LOAD_FAILED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.status) + " flags " + std::to_string(c.loadFlags));
        nettest::HttpReply reply;
        reply.status = c.status;
        reply.reason = "Status";
        reply.body = "error page";
        const std::string path = "/s" + std::to_string(c.status) + "_" + std::to_string(c.loadFlags);
        m_Server.route(path, reply);
        NET_RemoteFile file = Record(m_Server.url(path), path.substr(1));
        file.loadFlags = c.loadFlags;
        ASSERT_TRUE(Load(file));
        EXPECT_EQ(c.result, m_Receiver.events.back().result);
        EXPECT_EQ(c.status, m_Receiver.events.back().httpStatus);
        EXPECT_EQ(c.result == NET_LOAD_FINISHED, std::filesystem::exists(m_Dir / path.substr(1)));
    }
}

TEST_F(Downloads, FailedStatusIsLoggedWithTheAddress)
{
    nettest::HttpReply reply;
    reply.status = 404;
    reply.reason = "Gone Away";
    m_Server.route("/missing", reply);
    m_Server.route("/here", nettest::HttpReply{});
    RTTI_Class* jobs = NET_RemoteFileHandle::GetStaticClass();
    {
        // The lines go to the class log of the download jobs, here with its errors switched on.
        SwitchTable switches;
        switches.m_Values["-NET_RemoteFileHandle"] = "e";
        jobs->Class_ReadLogSwitch();
        LogCapture log;
        ASSERT_TRUE(Load(Record(m_Server.url("/missing"), "missing.bin")));
        EXPECT_EQ(NET_LOAD_NOT_FOUND, m_Receiver.events.back().result);
        EXPECT_TRUE(log.Has("NET_IpworksHTTP::FireStatus() - file: " + m_Server.url("/missing") +
                            " status: 404 desc: Gone Away"))
            << ::testing::PrintToString(log.m_Lines);
        // A good reply logs no status line.
        LogCapture quiet;
        ASSERT_TRUE(Load(Record(m_Server.url("/here"), "here.bin")));
        EXPECT_FALSE(quiet.Has("NET_IpworksHTTP::FireStatus()"));
    }
    jobs->Class_ReadLogSwitch(); // back to the program's switches
}

TEST_F(Downloads, CutBodyIsIncomplete)
{
    nettest::HttpReply cut;
    cut.body = std::string(2500, 'x');
    cut.cutAfter = 1000;
    m_Server.route("/cut", cut);
    ASSERT_TRUE(Load(Record(m_Server.url("/cut"), "cut.bin")));
    EXPECT_EQ(NET_LOAD_NOT_FOUND, m_Receiver.events.back().result);
    EXPECT_EQ(1, m_Receiver.events.back().failureCount);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "cut.bin"));
}
