// Where log lines go, and where the per-class log switches come from.
//
// The log file of the platform object installs itself as the sink; until then lines go to standard
// error. The command line installs the switch source; until then no class has a switch.
#pragma once

#include "base/mos_string.h"

#include <cstddef>
#include <string>
#include <string_view>

class OS_LogSink
{
public:
    virtual ~OS_LogSink() = default;
    // 1 when lines are written at all (the log file is active).
    virtual int LogSink_IsActive() = 0;
    // One whole line, without its line end.
    virtual void LogSink_Write(const char16_t* text, size_t length) = 0;
};

// Installs a sink (not owned); null restores the standard-error sink. Returns the former sink.
OS_LogSink* OS_SetLogSink(OS_LogSink* sink);

int OS_IsLogFileActiveStatic();
// Writes the terminated text as one line.
void MOS_LogWrite(const char16_t* text);
void MOS_LogWriteN(const char16_t* text, size_t length);
void MOS_LogWriteString(const MOS_StringT<24, 1>& text);
// Evaluates the concatenation and writes it as one line.
void MOS_LogWriteConcat(const MOS_StringConcat& concat);

// Application time in seconds for TIME lines; steady clock since first use until the clock is installed.
using OS_LogClock = double (*)();
OS_LogClock OS_SetLogClock(OS_LogClock clock);
double OS_GetLogSeconds();

// The per-class log switches: "-" + class name looked up first in the default argument list, then in the
// process command line. Answers 1 with the value copied out when the switch is present.
class OS_LogSwitchSource
{
public:
    virtual ~OS_LogSwitchSource() = default;
    // 1 with the value copied out (empty when the switch has none) when the switch is present, else 0.
    virtual int LogSwitchSource_GetString(const MOS_StringT<24, 1>& name, MOS_StringT<24, 1>& value) = 0;
};

OS_LogSwitchSource* OS_SetLogSwitchSource(OS_LogSwitchSource* source);
OS_LogSwitchSource* OS_GetLogSwitchSource();

// A web address as log lines show it: scheme, host and path as they are; the user part, the query
// and the fragment masked ("***"), since they may carry a login. Text that does not begin with a
// scheme (a file name, a plain word) comes back unchanged.
std::u16string OS_LogAddress(std::u16string_view address);
MOS_StringT<24, 1> OS_LogAddress(const MOS_StringT<24, 1>& address);
