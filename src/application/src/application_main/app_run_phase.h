// The spine of the process: the entry's start-up and shutdown, the phase driver through which it
// reaches the application object, and the main loop that pumps messages and runs a frame whenever
// the queue is empty. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NET_WebBrowserCefInstance;

enum APP_PHASE : int32_t
{
    APP_PHASE_START = 0,
    APP_PHASE_FRAME = 1,
    APP_PHASE_NOTHING = 2,
    APP_PHASE_END = 5,
};

// The message the loop ends on.
constexpr uint32_t APP_WM_QUIT = 0x0012;

// 1 when the main loop must end, 0 to go on; phase 5 always answers 1.
int32_t APP_RunPhase(int32_t phase);

// Pumps messages until the quit flag is 1 and returns after the end phase. runPhase runs the
// phases (APP_RunPhase in the program). quit: the flag as phase 0 left it.
// browser: the embedded browser's process object, given its message-loop work each round (may be null).
void APP_RunMainLoop(const std::function<int32_t(int32_t)>& runPhase, int32_t quit,
                     NET_WebBrowserCefInstance* browser = nullptr);

// The program's arguments as main received them; a restart hands them on unchanged. Setting them
// also records the program file, which an update may replace while the program runs.
void APP_SetArguments(std::vector<std::string> arguments);
const std::vector<std::string>& APP_GetArguments();
// The program file recorded with the arguments (program form); empty before.
const std::u16string& APP_GetProgramFile();
// Starts the program again: the recorded program file, then the stored arguments after the first,
// each one argument. The process id, or -1 (logged). The entry then waits for it and ends with its
// exit code.
int APP_Restart();

// How long the entry's end waits for open browsers to close before it ends them, and the pause
// between its looks (5 s in looks of 50 ms unless set).
struct APP_BrowserCloseWait
{
    int32_t timeoutMs = 5000;
    int32_t passMs = 50;
};
APP_BrowserCloseWait& APP_GetBrowserCloseWait();

// The whole entry; its result is the process's exit code. runPhase runs the phases (tests wrap
// APP_RunPhase).
int APP_Main(int argc, char** argv, const std::function<int32_t(int32_t)>& runPhase = &APP_RunPhase);
