/*
 * Sends log lines to one current sink and supplies the log clock, the switch source and the
 * masking of web addresses. The MOS_LogWrite variants reduce their input to a pointer and a length
 * and meet in MOS_LogWriteN, which passes the line to the installed sink or, with none installed,
 * to standard error. Sink, clock and switch source are atomic pointers that can be swapped while
 * other threads log. Masking is a separate step: callers run an address through OS_LogAddress
 * before they log it.
 */
#include "base/os_log.h"

#include "base/mos_unicode.h"

#include <algorithm>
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
        // One UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair takes 4 for two units);
        // the extra byte holds the line end.
        std::string line(length * 3 + 1, '\0');
        ptrdiff_t n = MOS_UTF16ToUTF8(text, length, line.data());
        if (n < 0)
        {
            // Broken UTF-16: keep the low byte of each unit.
            for (size_t i = 0; i < length; ++i) line[i] = static_cast<char>(text[i]);
            n = static_cast<ptrdiff_t>(length);
        }
        line[n] = '\n';
        // Conversion runs outside the lock; text and line end then go out in one write, so lines
        // from several threads don't mix.
        std::lock_guard<std::mutex> guard(lock);
        std::fwrite(line.data(), 1, static_cast<size_t>(n) + 1, stderr);
    }

private:
    std::mutex lock;
};

// Never destroyed: threads that outlive the static destructors at exit may still log.
StandardErrorSink& DefaultSink()
{
    static StandardErrorSink* const sink = new StandardErrorSink;
    return *sink;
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
    // Set on the first call, so the count starts near 0 there and not at program start.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

OS_LogSink* OS_SetLogSink(OS_LogSink* sink)
{
    // A thread that loaded the former sink just before the swap may still be writing to it, so
    // that sink must outlive such calls.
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

namespace
{
bool IsSchemeChar(char16_t c, bool first)
{
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return first ? letter : letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}
} // namespace

std::u16string OS_LogAddress(std::u16string_view address)
{
    // A scheme has two characters at least, so that a drive letter is none.
    std::size_t colon = 0;
    while (colon < address.size() && IsSchemeChar(address[colon], colon == 0)) ++colon;
    // The scan must stop on a colon after two or more scheme characters: "C:\a" stops at 1 and
    // comes back as it is.
    if (colon < 2 || colon >= address.size() || address[colon] != u':') return std::u16string(address);

    std::u16string out(address.substr(0, colon + 1));
    std::size_t at = colon + 1;
    if (address.substr(at, 2) == u"//")
    {
        const std::size_t end = std::min(address.find_first_of(u"/?#", at + 2), address.size());
        const std::u16string_view authority = address.substr(at + 2, end - at - 2);
        // The last @ ends the user part, so an @ inside a password is masked too.
        const std::size_t user = authority.rfind(u'@');
        out += u"//";
        if (user != std::u16string_view::npos) out += u"***@";
        out += authority.substr(user == std::u16string_view::npos ? 0 : user + 1);
        at = end;
    }
    const std::size_t pathEnd = std::min(address.find_first_of(u"?#", at), address.size());
    out += address.substr(at, pathEnd - at);
    const std::size_t hash = std::min(address.find(u'#', pathEnd), address.size());
    // Without a query, hash equals pathEnd and nothing is added; a bare "?" stays bare, since
    // there is nothing to mask.
    if (hash > pathEnd + 1) out += u"?***";
    else if (hash == pathEnd + 1) out += u'?';
    if (hash < address.size()) out += hash + 1 < address.size() ? u"#***" : u"#";
    return out;
}

MOS_StringT<24, 1> OS_LogAddress(const MOS_StringT<24, 1>& address)
{
    const std::u16string shown = OS_LogAddress(
        std::u16string_view(address.StringMemory_GetText(), static_cast<size_t>(address.StringMemory_GetLength())));
    return MOS_StringT<24, 1>(MOS_StringTemp(shown.data(), static_cast<int32_t>(shown.size())));
}
