// Shared pieces of the fuzz targets that run a worker job on its own thread as the program runs it:
// the application clock the harness sets (and counts the job's reads of, so that each step is
// taken while the job waits), a line transport that keeps the transaction id of the last web-API
// call sent, and the "api ?" placeholder of an input line that stands for "api" and that id (such
// a line waits, the clock running on, until the job has sent a call it can answer).
#pragma once

#include "fuzz_connection.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"
#include "protocol/anw_message_params.h"

#include <atomic>
#include <cstdint>
#include <thread>

// The application clock: milliseconds the harness sets, and the reads of the job thread.
class FuzzJobTicks : public port::kernel::TickSource
{
public:
    std::int64_t Ticks() override
    {
        if (std::this_thread::get_id() != main) jobReads.fetch_add(1);
        return now.load();
    }

    std::atomic<std::int64_t> now{0};
    std::atomic<std::int64_t> jobReads{0};
    std::thread::id main = std::this_thread::get_id();
};

// The clock installed as the application's, once; the one it replaces (a platform object's) is kept.
struct FuzzJobClock
{
    FuzzJobTicks ticks;
    OS_Time_Windows clock{0, 0.0, &ticks};
    OS_Time* replaced = nullptr;

    FuzzJobClock()
    {
        replaced = OS_ApplicationTime.exchange(&clock);
        clock.Time_GetSeconds();
    }
};

// The transaction id of the last web-API call sent.
inline std::atomic<uint64_t> g_FuzzLastApiCall{0};

class FuzzApiTransport : public FuzzLineTransport
{
public:
    // A sent line is "<tag> <sequence> <message>".
    void Transport_QueueLine(const MOS_StringT<24, 1>& line) override
    {
        const char16_t* t = line.StringMemory_GetText();
        const int32_t n = line.StringMemory_GetLength();
        int32_t i = 0;
        for (int blanks = 0; i < n && blanks < 2; ++i)
            if (t[i] == u' ') ++blanks;
        if (n - i < 5 || t[i] != u'a' || t[i + 1] != u'p' || t[i + 2] != u'i' || t[i + 3] != u' ') return;
        uint64_t id = 0;
        for (int32_t k = i + 4; k < n && k < i + 24 && t[k] >= u'0' && t[k] <= u'9'; ++k)
            id = id * 10 + uint64_t(t[k] - u'0');
        g_FuzzLastApiCall.store(id);
    }
};

// Whether the line may go now: a line with a leading "api ?" waits until the job has sent a call
// since the last such line (the one it answers is then remembered).
inline bool FuzzApiLineReady(const MOS_StringT<24, 1>& line, uint64_t& answered)
{
    if (line.StringMemory_GetLength() < 5 ||
        !MOS_StringTemp(line.StringMemory_GetText(), 5).StringTemp_EqualsChars("api ?"))
        return true;
    const uint64_t last = g_FuzzLastApiCall.load();
    if (last == answered) return false;
    answered = last;
    return true;
}

// The line with a leading "api ?" replaced by "api" and the last call's transaction id.
inline MOS_StringT<24, 1> FuzzWithLastApiCall(const MOS_StringT<24, 1>& line)
{
    if (line.StringMemory_GetLength() < 5 ||
        !MOS_StringTemp(line.StringMemory_GetText(), 5).StringTemp_EqualsChars("api ?"))
        return line;
    MOS_StringT<24, 1> replaced(u"api ");
    replaced += ANW_DecimalUnsigned(g_FuzzLastApiCall.load());
    replaced += MOS_StringTemp(line.StringMemory_GetText() + 5, line.StringMemory_GetLength() - 5);
    return replaced;
}
