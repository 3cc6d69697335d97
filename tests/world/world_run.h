// The local world as a child process of a test: started in a temporary folder on free (or given)
// ports, with its ready file read back once it is there, and stopped by SIGTERM at the end.
#pragma once

#include "application/src/application_main/app_entry_support.h"
#include "protocol/anw_protocol_line.h"
#include "support/protocol_test_server.h"
#include "world.h"

#include <fstream>
#include <sstream>

class WorldRun
{
public:
    WorldRun()
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/tarvo_world_XXXXXX";
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        child_.program = TARVO_WORLD_PROGRAM;
    }
    ~WorldRun()
    {
        Stop();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // Starts the world with the arguments (after the ready and log files of the folder); false when
    // it could not be started.
    bool Start(const std::vector<std::string>& more = {})
    {
        child_.output = Path("world.out");
        child_.errors = Path("world.err");
        std::vector<std::string> args{"--ready", Path("world.ready"), "--log", Path("world.log")};
        args.insert(args.end(), more.begin(), more.end());
        return child_.Start(folder_, args);
    }
    // Waits at most 10 s for the ready file; false when the world ended or did not get ready.
    bool WaitReady()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && !child_.Ended())
        {
            if (World_ReadReady(Read("world.ready"), addresses_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    const WorldAddresses& Addresses() const { return addresses_; }
    // SIGTERM and the exit code (-1000 when it took longer than the seconds).
    int Stop(int seconds = 10)
    {
        if (child_.pid <= 0 || child_.Ended()) return child_.exitCode;
        ::kill(child_.pid, SIGTERM);
        return child_.Wait(seconds);
    }
    AppChild& Child() { return child_; }
    // The room servers drop their connections and refuse new ones (true), or take clients again.
    bool SetRoomsRefusing(bool refusing)
    {
        return child_.pid > 0 && !child_.Ended() && ::kill(child_.pid, refusing ? SIGUSR1 : SIGUSR2) == 0;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A path of the source tree and a file there.
    static std::string SourcePath(const std::string& path) { return std::string(TARVO_SOURCE_DIR) + "/" + path; }
    static std::string ReadSource(const std::string& path)
    {
        std::ifstream in(SourcePath(path), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The log's lines so far.
    std::string Log() const { return Read("world.log"); }
    // Packs the run's data.big into the folder (empty: the world's); the world's exit code.
    int Pack(const std::string& folder = {})
    {
        AppChild pack;
        pack.program = TARVO_WORLD_PROGRAM;
        pack.errors = Path("pack.err");
        return pack.Run(folder_, {"--pack", folder.empty() ? folder_ : folder, "--ready", Path("world.ready")});
    }

private:
    std::string folder_;
    AppChild child_;
    WorldAddresses addresses_;
};

inline uint16_t WorldPort(const std::string& address)
{
    return uint16_t(std::atoi(address.substr(address.rfind(':') + 1).c_str()));
}

// A plain TCP client of the loopback services.
class LineClient
{
public:
    explicit LineClient(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LineClient()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    // Hangs up, as a client that quits does.
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool Connected() const { return fd_ >= 0; }
    // Whether the other side hangs up (within 10 s) without the client sending anything; what it
    // sent before goes to the pending bytes.
    bool HungUp()
    {
        char buf[4096];
        for (pollfd p{fd_, POLLIN, 0}; fd_ >= 0 && ::poll(&p, 1, nettest::kWaitMs) > 0;)
        {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return true;
            pending_.append(buf, size_t(n));
        }
        return false;
    }
    bool Send(std::string_view bytes) { return fd_ >= 0 && nettest::sendAll(fd_, bytes); }
    // A signed line with the next sequence number.
    bool SendLine(const std::string& message)
    {
        const std::string body = std::to_string(++sequence_) + " " + message;
        return Send(prototest::Tag(ANW_GetDefaultMessageKey(), body) + " " + body + "\n");
    }
    // The next line (without "\n"); empty after 10 s or at the end.
    std::string ReadLine()
    {
        for (;;)
        {
            const size_t e = pending_.find('\n');
            if (e != std::string::npos)
            {
                std::string line = pending_.substr(0, e);
                pending_.erase(0, e + 1);
                return line;
            }
            if (!ReadMore()) return {};
        }
    }
    // The next line whose message starts with the word.
    std::string ReadUntil(const std::string& word)
    {
        for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
            if (line.size() > 9 && line.compare(9, word.size() + 1, word + " ") == 0) return line.substr(9);
        return {};
    }
    bool ReadMore()
    {
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&p, 1, nettest::kWaitMs) <= 0) return false;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        pending_.append(buf, size_t(n));
        return true;
    }
    std::string& Pending() { return pending_; }

private:
    int fd_ = -1;
    uint64_t sequence_ = 0;
    std::string pending_;
};

// The body of the answer to a request of the target (a POST when form is given, URL-encoded).
inline std::string HttpAsk(uint16_t port, const std::string& target, const std::string* form,
                           const std::string& contentType = "application/x-www-form-urlencoded",
                           int* status = nullptr)
{
    LineClient client(port);
    const std::string request =
        form ? "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
                   "\r\nContent-Length: " +
                   std::to_string(form->size()) + "\r\n\r\n" + *form
             : "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (!client.Send(request)) return {};
    std::string& in = client.Pending();
    size_t head;
    while ((head = in.find("\r\n\r\n")) == std::string::npos)
        if (!client.ReadMore()) return {};
    if (status) *status = in.size() > 12 ? std::atoi(in.c_str() + 9) : 0;
    const size_t at = in.find("Content-Length: ");
    if (at == std::string::npos || at > head) return {};
    const size_t length = std::strtoul(in.c_str() + at + 16, nullptr, 10);
    while (in.size() < head + 4 + length)
        if (!client.ReadMore()) return {};
    return in.substr(head + 4, length);
}

inline std::string HttpGet(uint16_t port, const std::string& target)
{
    return HttpAsk(port, target, nullptr);
}
inline std::string HttpPost(uint16_t port, const std::string& target, const std::string& form)
{
    return HttpAsk(port, target, &form);
}
