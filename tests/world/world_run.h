// The local world as a child process of a test: started in a temporary folder on free (or given)
// ports, with its ready file read back once it is there, and stopped by SIGTERM at the end.
#pragma once

#include "application/src/application_main/app_entry_support.h"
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
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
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
