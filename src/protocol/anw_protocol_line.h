// One protocol line in both directions: the signing tag, the sequence number of outgoing lines,
// the status lines of the transport, and the "ZIP " and "c " containers of incoming lines.
//
// Between transport and marshaller a line is a wide string holding one byte per unit.
#pragma once

#include "base/mos_string.h"
#include "net/net_md5.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The message-authentication key, shared by both directions and both connections. It is a
// setting (the connection database or a switch gives it); the default is a test key. Never logged.
class ANW_MessageKey
{
public:
    explicit ANW_MessageKey(std::string_view key);

    // The first 8 lower-case hex digits of HMAC-MD5 of the bytes.
    void MessageKey_Tag(const char* bytes, size_t length, char tag[8]) const;

private:
    NET_MD5_Context m_Inner; // state after the inner pad block
    NET_MD5_Context m_Outer; // state after the outer pad block
};

// The process-wide key; any thread. A key set later does not disturb holders of the former one.
std::shared_ptr<const ANW_MessageKey> ANW_GetMessageKey();
void ANW_SetMessageKey(std::string_view key);
// The test key that stands in until a setting gives the real one.
std::string_view ANW_GetDefaultMessageKey();

// Signing: increments sequence and forms tag, space, body; body is the sequence number, a space
// and the message as UTF-8. 0 when the message holds a broken UTF-16 sequence (nothing formed,
// the sequence number stays incremented).
int ANW_Line_Sign(const MOS_StringT<24, 1>& message, uint32_t& sequence, MOS_StringT<24, 1>& line,
                  MOS_StringT<24, 1>& body);

// A line that begins with "connected", "notconnected" or "quit" (A-Z in any case).
int ANW_Line_IsStatusLine(const MOS_StringT<24, 1>& line);

enum ANW_LINE_RESULT : int
{
    ANW_LINE_DROPPED = 0,
    ANW_LINE_MESSAGE = 1,   // the text is one message
    ANW_LINE_CONTAINER = 2, // the text holds the lines of a container
};

// Checks a line from the transport: status lines pass unsigned; otherwise the tag is checked and
// the body is decoded from UTF-8 into message. Rejections are logged at WARN.
int ANW_Line_Verify(const MOS_StringT<24, 1>& line, MOS_StringT<24, 1>& message);

// Bytes that all containers of one incoming line may unpack to together.
constexpr int64_t ANW_LINE_CONTAINER_BUDGET = 64 * 1024 * 1024;

// Unpacks a message that may be a container: ANW_LINE_CONTAINER with the container's text,
// ANW_LINE_MESSAGE when it is none, ANW_LINE_DROPPED (logged) when a container is refused.
// With a budget, what the container unpacks to is taken from it; a container beyond it is
// refused and the budget set to -1.
int ANW_Line_Unpack(const MOS_StringT<24, 1>& message, MOS_StringT<24, 1>& text, int64_t* budget = nullptr);

// The body of a "ZIP " container after the word: length word, data. 0 on refusal (logged).
int ANW_Line_UnpackZip(const char16_t* rest, int32_t length, MOS_StringT<24, 1>& text,
                       int64_t* budget = nullptr);

// The check letter of coded bytes: 'a' + ((s + s / 64 + s / 8) mod 16), s the sum of the bytes.
char ANW_Line_CodedCheck(const unsigned char* bytes, size_t length);

// The message with login tokens, session keys, machine keys and the values of the JSON members
// "password" and "token" (also inside a quoted api body) replaced by "****", for log lines.
MOS_StringT<24, 1> ANW_MaskSecrets(const MOS_StringT<24, 1>& message);
