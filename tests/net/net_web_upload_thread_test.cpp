/*
 * Sends files through a running NET_WebUploadThread to a loopback HTTP server and checks both
 * ends: the result the thread hands back and the request the server recorded. A test fixes the
 * server's answer with Reply, creates a file with Write, joins address and file with Order, and
 * lets Upload block until the result arrives. Server, thread and folder belong to the fixture and
 * are set up anew for each test.
 */
#include "net/net_web_upload_thread.h"

#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "support/net_test_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
using Info = NET_WebUploadThread::FileInfo;

class UploadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        m_Dir = std::filesystem::temp_directory_path() / ("net_upload_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
        ASSERT_TRUE(m_Server.ok());
        m_Thread.Start("NET_WebUploadThread");
    }
    void TearDown() override
    {
        // The thread is stopped first, so it no longer reads from the folder when that is removed.
        // The error_code overload reports a failed removal without throwing.
        m_Thread.WebUploadThread_Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

    MOS_FileName Write(const std::string& name, const std::string& bytes)
    {
        const std::string p = (m_Dir / name).string();
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before the name is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return MOS_MakeFileName(OS_ToTemp(std::u16string(p.begin(), p.end())));
    }
    Info Order(const std::string& path, const MOS_FileName& file)
    {
        Info info;
        info.url = MOS_StringT<24, 1>(m_Server.url(path).c_str());
        info.file = file;
        return info;
    }
    // Hands the order over once the thread is idle and waits for its result.
    bool Upload(const Info& info, Info* result)
    {
        // One deadline covers both waits, the one for the idle thread and the one for the result.
        // False means the time ran out.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
        while (m_Thread.WebUploadThread_IsBusy())
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_Thread.UploadFile(info);
        while (!m_Thread.WebUploadThread_PopResult(*result))
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
    void Reply(const std::string& path, const std::string& body, int status = 200)
    {
        nettest::HttpReply r;
        r.status = status;
        r.body = body;
        m_Server.route(path, r);
    }

    std::filesystem::path m_Dir;
    nettest::LoopbackHttpServer m_Server;
    NET_WebUploadThread m_Thread;
};
} // namespace

TEST_F(UploadFixture, SendsFieldsThenTheFileAsMultipart)
{
    Reply("/up", "OK stored");
    // The length is passed because the bytes hold a zero: without it the string would end after
    // four of the six.
    Info info = Order("/up", Write("pic.png", std::string("\x89PNG\0\x01", 6)));
    info.userValues[0] = 77;
    info.formFields.emplace_back(MOS_StringT<24, 1>("key"), MOS_StringT<24, 1>("a/b"));
    info.formFields.emplace_back(MOS_StringT<24, 1>("acl"), MOS_StringT<24, 1>("public"));
    Info result;
    ASSERT_TRUE(Upload(info, &result));
    EXPECT_EQ(1u, result.success);
    EXPECT_EQ(77u, result.userValues[0]);

    std::vector<nettest::HttpRequestRecord> seen = m_Server.requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ("tarvo", seen[0].header("User-Agent"));
    auto parts = nettest::parseMultipart(seen[0].body, seen[0].header("Content-Type"));
    // Two form fields and the file make three parts. The user value is not among them; it only
    // travels from the order to the result.
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ("key", parts[0].name);
    EXPECT_EQ("a/b", parts[0].data);
    EXPECT_EQ("acl", parts[1].name);
    EXPECT_EQ("public", parts[1].data);
    EXPECT_EQ("file", parts[2].name);
    EXPECT_TRUE(parts[2].hasFileName);
    EXPECT_EQ("pic.png", parts[2].fileName);
    EXPECT_EQ(std::string("\x89PNG\0\x01", 6), parts[2].data);
}

TEST_F(UploadFixture, ResponseDecidesSuccess)
{
    // With status 200 an empty body counts as success, and so does the word "ok" in either case
    // when it ends there or a space follows; "okay" does not. Status 500 fails even with "ok".
    struct Case
    {
        std::string body;
        int status;
        uint32_t success;
    } cases[] = {
        {"", 200, 1},     {"ok", 200, 1},           {"oK and more", 200, 1},
        {"okay", 200, 0}, {"error denied", 200, 0}, {"ok", 500, 0},
    };
    MOS_FileName file = Write("empty.bin", "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body + " " + std::to_string(c.status));
        Reply("/r", c.body, c.status);
        Info result;
        ASSERT_TRUE(Upload(Order("/r", file), &result));
        EXPECT_EQ(c.success, result.success);
    }
    // The empty file went as a file part without data.
    auto seen = m_Server.requests();
    auto parts = nettest::parseMultipart(seen.back().body, seen.back().header("Content-Type"));
    ASSERT_EQ(1u, parts.size());
    EXPECT_EQ("empty.bin", parts[0].fileName);
    EXPECT_EQ("", parts[0].data);
}

TEST_F(UploadFixture, RefusedOrdersGiveNoResult)
{
    Reply("/x", "ok");
    // The file is created before it is removed, so the order carries a well-formed name with
    // nothing behind it.
    MOS_FileName gone = Write("gone.txt", "x");
    std::filesystem::remove(m_Dir / "gone.txt");
    m_Thread.UploadFile(Order("/x", MOS_FileName())); // no file name
    Info noAddress = Order("/x", Write("a.txt", "x"));
    noAddress.url = MOS_StringT<24, 1>();
    m_Thread.UploadFile(noAddress);
    m_Thread.UploadFile(Order("/x", gone)); // does not exist
    // The three orders are turned down inside UploadFile itself, so the thread is idle right after
    // the calls.
    EXPECT_EQ(0, m_Thread.WebUploadThread_IsBusy());
    Info result;
    // A good order afterwards shows that the refusals left the thread usable. Its request is the
    // only one the server saw, and after its result the queue is empty.
    ASSERT_TRUE(Upload(Order("/x", Write("b.txt", "y")), &result));
    EXPECT_EQ(1u, result.success);
    EXPECT_EQ(1u, m_Server.requests().size());
    EXPECT_FALSE(m_Thread.WebUploadThread_PopResult(result));
}
