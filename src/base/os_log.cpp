#include "base/os_log.h"

#include "base/mos_unicode.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace
{
class StandardErrorSink : public OS_LogSink
{
public:
    int LogSink_IsActive() override { return 1; }
    void LogSink_Write(const char16_t* text, size_t length) override
    {
        std::string line(length * 3 + 1, '\0');
        ptrdiff_t n = MOS_UTF16ToUTF8(text, length, line.data());
        if (n < 0)
        {
            // Broken UTF-16: keep the low byte of each unit.
            for (size_t i = 0; i < length; ++i) line[i] = static_cast<char>(text[i]);
            n = static_cast<ptrdiff_t>(length);
        }
        line[n] = '\n';
        std::lock_guard<std::mutex> guard(lock);
        std::fwrite(line.data(), 1, static_cast<size_t>(n) + 1, stderr);
    }

private:
    std::mutex lock;
};

StandardErrorSink& DefaultSink()
{
    static StandardErrorSink sink;
    return sink;
}

std::atomic<OS_LogSink*> g_sink{nullptr};
std::atomic<OS_LogClock> g_clock{nullptr};
std::atomic<OS_LogSwitchSource*> g_switches{nullptr};

OS_LogSink* CurrentSink()
{
    OS_LogSink* sink = g_sink.load(std::memory_order_acquire);
    return sink ? sink : &DefaultSink();
}

double SteadySeconds()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

OS_LogSink* OS_SetLogSink(OS_LogSink* sink)
{
    return g_sink.exchange(sink);
}

int OS_IsLogFileActiveStatic()
{
    return CurrentSink()->LogSink_IsActive();
}

void MOS_LogWrite(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    MOS_LogWriteN(text ? text : u"", n);
}

void MOS_LogWriteN(const char16_t* text, size_t length)
{
    CurrentSink()->LogSink_Write(text, length);
}

void MOS_LogWriteString(const MOS_StringT<24, 1>& text)
{
    MOS_LogWriteN(text.StringMemory_GetText(), static_cast<size_t>(text.StringMemory_GetLength()));
}

void MOS_LogWriteConcat(const MOS_StringConcat& concat)
{
    std::u16string line(static_cast<size_t>(concat.m_TotalLength), u'\0');
    concat.Concat_Write(line.data());
    MOS_LogWriteN(line.data(), line.size());
}

OS_LogClock OS_SetLogClock(OS_LogClock clock)
{
    return g_clock.exchange(clock);
}

double OS_GetLogSeconds()
{
    OS_LogClock clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock() : SteadySeconds();
}

OS_LogSwitchSource* OS_SetLogSwitchSource(OS_LogSwitchSource* source)
{
    return g_switches.exchange(source);
}

OS_LogSwitchSource* OS_GetLogSwitchSource()
{
    return g_switches.load(std::memory_order_acquire);
}
