// The fatal stop.
#include "base/mos_terminate.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

std::atomic<int> MOS_CheckFlag{1};
char16_t MOS_TerminateWhereText[512];
char16_t MOS_TerminateMessageText[512];

namespace
{
std::mutex g_hooksMutex;
MOS_TerminateHooks g_hooks{};
std::atomic<int> g_recoverySet{0};
std::thread::id g_mainThread;
std::atomic<int> g_pending{0};
std::atomic<int> g_boxShown{0};

void Widen(char16_t* out, const char* text)
{
    int n = 0;
    if (text)
        for (; n < 511 && text[n]; ++n) out[n] = static_cast<unsigned char>(text[n]);
    out[n] = 0;
}

void ShowBox(const MOS_TerminateHooks& hooks)
{
    if (!hooks.showMessageBox) return;
    hooks.showMessageBox(1, 3, MOS_TerminateWhereText, MOS_TerminateMessageText);
    g_boxShown.store(1, std::memory_order_release);
}
} // namespace

void MOS_Terminate_SetHooks(const MOS_TerminateHooks& hooks)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_hooks = hooks;
}

MOS_TerminateHooks MOS_Terminate_GetHooks()
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    return g_hooks;
}

void MOS_RecoveryPoint_Set()
{
    g_mainThread = std::this_thread::get_id();
    g_recoverySet.store(1, std::memory_order_release);
}

void MOS_RecoveryPoint_Clear()
{
    g_recoverySet.store(0, std::memory_order_release);
}

int MOS_RecoveryPoint_IsSet()
{
    return g_recoverySet.load(std::memory_order_acquire);
}

void MOS_Terminate_ClearTexts()
{
    MOS_TerminateWhereText[0] = 0;
    MOS_TerminateMessageText[0] = 0;
    g_pending.store(0, std::memory_order_release);
    g_boxShown.store(0, std::memory_order_release);
}

int MOS_Terminate_IsBoxShown()
{
    return g_boxShown.load(std::memory_order_acquire);
}

int MOS_Terminate_IsPending()
{
    return g_pending.load(std::memory_order_acquire);
}

void MOS_Terminate_CheckPending()
{
    if (g_pending.exchange(0, std::memory_order_acq_rel)) throw MOS_TerminateException{1};
}

void MOS_Terminate(const char* where, const char* message)
{
    const MOS_TerminateHooks hooks = MOS_Terminate_GetHooks();
    if (hooks.writeCrashInfo) hooks.writeCrashInfo(where ? where : "", message ? message : "");

    Widen(MOS_TerminateWhereText, where);
    Widen(MOS_TerminateMessageText, message);

    static const char16_t prefix[] = u"[TERMINATION] ";
    char16_t line[14 + 511 + 3 + 511 + 1];
    int n = 0;
    for (const char16_t* p = prefix; *p; ++p) line[n++] = *p;
    for (const char16_t* p = MOS_TerminateWhereText; *p; ++p) line[n++] = *p;
    line[n++] = u' ';
    line[n++] = u'-';
    line[n++] = u' ';
    for (const char16_t* p = MOS_TerminateMessageText; *p; ++p) line[n++] = *p;
    line[n] = 0;
    if (hooks.log)
        hooks.log(u"MOS_Terminate", line);
    else
    {
        // No log yet: the line goes to standard error, one byte per unit.
        char narrow[sizeof(line) / sizeof(line[0])];
        for (int i = 0; i <= n; ++i) narrow[i] = static_cast<char>(line[i]);
        std::fprintf(stderr, "%s\n", narrow);
    }

    if (hooks.debugBreak) hooks.debugBreak();
    ShowBox(hooks);

    if (g_recoverySet.load(std::memory_order_acquire))
    {
        if (std::this_thread::get_id() == g_mainThread) throw MOS_TerminateException{1};
        g_pending.store(1, std::memory_order_release);
        throw MOS_TerminateException{0};
    }
    ShowBox(hooks);
    std::exit(4);
}
