// Reading the named and positional values of received connection messages into the marshaller's
// parameter table, and making the lines they send; shared by the presence and the room connections.
#pragma once

#include "protocol/anw_marshaler_base.h"

#include <cstdint>
#include <initializer_list>

struct ANW_ParamSpec
{
    const char* name;
    int32_t kind; // ANW_Marshaler_Base::Parameter::KIND_TEXT or KIND_INT
};

constexpr int32_t ANW_TEXT = ANW_Marshaler_Base::Parameter::KIND_TEXT;
constexpr int32_t ANW_INT = ANW_Marshaler_Base::Parameter::KIND_INT;

// Sizes the parameter table to the specs, declares them in order and reads rest into it.
void ANW_ReadParameters(ANW_Marshaler_Base& marshaler, std::initializer_list<ANW_ParamSpec> specs,
                        const MOS_StringT<24, 1>& rest);

// 1 when the integer parameter at index holds a value: not -1, and the text it was read from (the
// last word of that name in rest) is a decimal number inside the 32-bit range.
int ANW_HasIntParameter(const ANW_Marshaler_Base& marshaler, int32_t index, const MOS_StringT<24, 1>& rest);

// One named command being dispatched, after ANW_ReadParameters: its parameters by index and its
// command word. The presence and the room connections read their commands through it.
struct ANW_NamedCommand
{
    ANW_Marshaler_Base& marshaler;
    const MOS_StringT<24, 1>& command;
    const MOS_StringT<24, 1>& rest;

    int32_t I(int32_t i) const { return marshaler.m_Parameters[static_cast<size_t>(i)].m_Int; }
    MOS_StringT<24, 1>& T(int32_t i) const { return marshaler.m_Parameters[static_cast<size_t>(i)].m_Text; }
    int Has(int32_t i) const { return ANW_HasIntParameter(marshaler, i, rest); }
    void Unquote(std::initializer_list<int32_t> indices) const;
    int Is(const char* word) const;
};

// 1 when the units from start on are a decimal number (optional sign) inside the 32-bit range.
int ANW_IsInt32Text(const MOS_StringT<24, 1>& text, int32_t start);

// The values of a "noti" message, which the presence and the room connections both receive.
struct ANW_Notification
{
    MOS_StringT<24, 1> hide, user;
    int32_t id;
    MOS_StringT<24, 1> text, name, url, image, icon;
    int32_t type, sender;
};

// Reads the parameters of a "noti" message (rest: the text after the command).
ANW_Notification ANW_ReadNotification(ANW_Marshaler_Base& marshaler, const MOS_StringT<24, 1>& rest);

// Unquotes the text parameter at index.
void ANW_UnquoteParameter(ANW_Marshaler_Base& marshaler, int32_t index);

// Removes every carriage return, line feed and tab, in that order.
void ANW_RemoveLineBreaks(MOS_StringT<24, 1>& text);

// Whole-word comparison of A to Z without regard to case; lengths must be equal.
int ANW_EqualsNoCase(const MOS_StringT<24, 1>& text, const char* word);
// Exact comparison.
int ANW_EqualsExact(const MOS_StringT<24, 1>& text, const char* word);

MOS_StringT<24, 1> ANW_Decimal(int64_t value);
MOS_StringT<24, 1> ANW_DecimalUnsigned(uint64_t value);

// A command followed by its words, each after one blank.
template <class... Words> MOS_StringT<24, 1> ANW_CommandLine(const char* command, const Words&... words)
{
    MOS_StringT<24, 1> line(command);
    ((line.StringMemory_AppendChar(u' '), line += words), ...);
    return line;
}
