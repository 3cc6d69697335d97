// Consistency-check flag and the fatal stop (MOS_Terminate) with its texts, recovery point and hooks.
//
// A check reads: if (MOS_CheckFlag && failed) { MOS_CheckFlag = 0; MOS_Terminate(where, message); }
// On the main thread, once the entry has set the recovery point, the stop unwinds to it by throwing
// MOS_TerminateException (destructors run, guards leave their locks). On another thread the stop is
// recorded for the main thread, which raises it at its next phase (MOS_Terminate_CheckPending), and
// the same exception ends that thread's work; thread entries catch it.
#pragma once

#include <atomic>
#include <cstdint>

// Process-wide check flag, 1 at start; the first failed check sets it to 0 for the rest of the run.
extern std::atomic<int> MOS_CheckFlag;

// Texts of the latest fatal stop, at most 511 units each.
extern char16_t MOS_TerminateWhereText[512];
extern char16_t MOS_TerminateMessageText[512];

// What a fatal stop throws to reach the recovery point or to end a thread's work.
struct MOS_TerminateException
{
    // 1 when thrown on the thread that set the recovery point.
    int onMainThread;
};

// Services of the platform object that the stop uses; a null entry is skipped.
struct MOS_TerminateHooks
{
    // Crash-information file 0 (written at most once per run by the hook's owner).
    void (*writeCrashInfo)(const char* where, const char* message);
    // Logs line at level ERROR under the method text, when ERROR logging is enabled.
    void (*log)(const char16_t* method, const char16_t* line);
    // Breaks into a debugger when the command line asks for it.
    void (*debugBreak)();
    // Error box: kind 1 (OK button), icon 3 (error); suppressed by its owner with "-nomessagebox".
    void (*showMessageBox)(int kind, int icon, const char16_t* caption, const char16_t* text);
};

void MOS_Terminate_SetHooks(const MOS_TerminateHooks& hooks);
MOS_TerminateHooks MOS_Terminate_GetHooks();

// Entry: the calling thread becomes the main thread and later stops unwind to its handler.
void MOS_RecoveryPoint_Set();
// Forgets the recovery point (end of the entry).
void MOS_RecoveryPoint_Clear();
int MOS_RecoveryPoint_IsSet();
// Clears both texts and a recorded stop (the entry does this at start).
void MOS_Terminate_ClearTexts();

// 1 once a stop has shown its texts in the error box (or on standard error without one); the entry
// then shows them no second time at its end.
int MOS_Terminate_IsBoxShown();

// 1 while a stop of another thread waits for the main thread.
int MOS_Terminate_IsPending();
// Main thread, at each phase: raises a stop recorded by another thread.
void MOS_Terminate_CheckPending();

[[noreturn]] void MOS_Terminate(const char* where, const char* message);

// Overloads with wide texts or pending concatenations; every UTF-16 unit keeps its low byte.
struct MOS_StringTemp;
struct MOS_StringConcat;
[[noreturn]] void MOS_Terminate_StringConcat(const MOS_StringTemp& where, const MOS_StringConcat& message);
[[noreturn]] void MOS_Terminate_ConcatString(const MOS_StringConcat& where, const MOS_StringTemp& message);
[[noreturn]] void MOS_Terminate_ConcatText(const MOS_StringConcat& where, const char* message);
[[noreturn]] void MOS_Terminate_TextString(const char* where, const MOS_StringTemp& message);
[[noreturn]] void MOS_Terminate_TextConcat(const char* where, const MOS_StringConcat& message);
