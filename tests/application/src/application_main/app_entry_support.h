// Starting the program itself as a child process in the tests of the entry.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

struct AppChild
{
    pid_t pid = -1;
    std::string program = TARVO_PROGRAM;
    std::string argv0;  // the name the child is started by; empty: the program's path
    std::string output; // files that take the child's standard output and error; empty: inherited
    std::string errors;
    int exitCode = 0; // once Ended() said so
    bool ended = false;

    // Runs a link to the program (or to another one) in the folder, so that the program's own folder
    // holds no data.big.
    bool UseProgramIn(const std::string& folder, const std::string& source = TARVO_PROGRAM,
                      const std::string& name = "tarvo")
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        program = folder + "/" + name;
        std::filesystem::create_hard_link(source, program, ec);
        if (ec) std::filesystem::copy_file(source, program, ec);
        return !ec || std::filesystem::exists(program);
    }

    // Starts the program in the folder with the arguments and the extra "NAME=value" settings.
    bool Start(const std::string& folder, const std::vector<std::string>& arguments,
               const std::vector<std::string>& extraEnvironment = {})
    {
        std::vector<std::string> args{argv0.empty() ? program : argv0};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (!output.empty())
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ended = false;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }
    // Whether the program ended already; its code is then in exitCode.
    bool Ended()
    {
        int status = 0;
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid)
        {
            ended = true;
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        return ended;
    }
    // The exit code, -signal when killed, or -1000 when it did not end in time (it is killed then).
    int Wait(int seconds = 120)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!Ended())
        {
            if (std::chrono::steady_clock::now() > end)
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                return -1000;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitCode;
    }
    int Run(const std::string& folder, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment = {})
    {
        if (!Start(folder, arguments, extraEnvironment)) return -2000;
        return Wait();
    }
};
