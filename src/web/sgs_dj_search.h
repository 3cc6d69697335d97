// The DJ panel's page look-ups: a page-given pattern run over a fetched page text on a worker
// thread of its own, one search at a time, bounded in time and memory. A newer search supersedes
// the running one, which stops at its next match; results are taken on the main thread. The
// worker touches no window, member or page.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SGS_DjSearch
{
public:
    // Page text kept after the backslash stripping, in UTF-8 bytes; pattern length in units.
    static constexpr size_t kMaxText = 4u * 1024u * 1024u;
    static constexpr size_t kMaxPattern = 4u * 1024u;
    static constexpr uint32_t kMatchLimit = 10000000u;
    static constexpr uint32_t kHeapLimitKiB = 64u * 1024u;

    struct Result
    {
        uint64_t id = 0;
        // Per match the texts of groups 1 to n (a group that took no part: empty).
        std::vector<std::vector<std::u16string>> matches;
        // The engine's error text; empty when the search ran to the end.
        std::u16string error;
    };

    SGS_DjSearch() = default;
    ~SGS_DjSearch();
    SGS_DjSearch(const SGS_DjSearch&) = delete;
    SGS_DjSearch& operator=(const SGS_DjSearch&) = delete;

    // Queues the search (superseding a queued or running one); starts the worker on first use.
    void Search_Start(uint64_t id, std::u16string text, std::u16string pattern, bool stripBackslashes);
    // A finished search's result, once; none while nothing has finished. Main thread.
    std::optional<Result> Search_TakeResult();
    // Waits until no search is queued or running (tests and shutdown).
    void Search_WaitIdle();
    // Runs one search on the calling thread; stop, when set, ends it at the next match.
    static Result Search_Run(uint64_t id, const std::u16string& text, const std::u16string& pattern,
                             bool stripBackslashes, const std::atomic<bool>* stop = nullptr);

private:
    struct Job
    {
        uint64_t id = 0;
        std::u16string text;
        std::u16string pattern;
        bool strip = false;
    };
    void Search_Loop();

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::optional<Job> m_Queued;
    std::optional<Result> m_Done;
    std::atomic<bool> m_Superseded{false};
    bool m_Running = false;
    bool m_Quit = false;
    std::thread m_Thread;
};
