/*
 * Signs outgoing lines, verifies received ones, unpacks compressed or coded messages and masks
 * secrets in text. A received line goes through ANW_Line_Verify, which checks the tag and decodes
 * UTF-8, and its message then through ANW_Line_Unpack, which opens a container or reports an
 * ordinary message. Lines hold one byte per UTF-16 unit, while messages hold real UTF-16. Signing
 * and verifying share one process-wide key behind a lock, and the inflater is kept per thread.
 * Failures on the receiving side are logged and drop the line.
 */
#include "protocol/anw_protocol_line.h"

#include "base/mos_unicode.h"
#include "protocol/anw_coded_payload.h"
#include "protocol/anw_marshaler_base.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr const char* kHeartbeat = "ANW_Marshaler_Base::Heartbeat";
// DEFLATE cannot inflate more than about 1032 bytes from one input byte.
constexpr int64_t kMaxInflateRatio = 1032;
// Largest inflated size accepted for one ZIP message, whether or not the caller passes a budget.
constexpr int64_t kMaxInflatedBytes = ANW_LINE_CONTAINER_BUDGET;

// Test key; the real one comes from the settings.
constexpr std::string_view kDefaultKey = "TestKey0TestKey1TestKey2TestKey3TestKey4TestKey5TestKey6TestKey7";

// Guards the pointer g_Key; the key object behind it is const and is used without the lock.
std::mutex g_KeyLock;
std::shared_ptr<const ANW_MessageKey> g_Key;

const char kHex[] = "0123456789abcdef";

// Sixteen bytes widened to sixteen units in one step (the compiler's vector extension).
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Units16 __attribute__((vector_size(32)));

struct ZipInflaterFree
{
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor per thread: it holds only its tables, rebuilt for every block.
libdeflate_decompressor* ZipThreadInflater()
{
    // Made on a thread's first use and freed when that thread ends, so no lock is needed. The
    // result is null if the allocation failed, which the caller has to check.
    thread_local std::unique_ptr<libdeflate_decompressor, ZipInflaterFree> inflater(
        libdeflate_alloc_decompressor());
    return inflater.get();
}

bool IsWhite(char16_t u)
{
    // Blank and the control characters from tab (9) to carriage return (13).
    return u == 0x20 || (u >= 9 && u <= 13);
}

int HexValue(char16_t u)
{
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    // Differs from every digit value, so a character that is not hexadecimal can't match a digit
    // of a computed tag.
    return -1;
}

// Only the text is folded, so word must be given in lower case. More text may follow the word.
bool StartsNoCase(const char16_t* text, int32_t length, const char* word)
{
    int32_t n = static_cast<int32_t>(std::strlen(word));
    if (length < n) return false;
    for (int32_t i = 0; i < n; ++i)
    {
        char16_t u = text[i];
        if (u >= 'A' && u <= 'Z') u = static_cast<char16_t>(u + 32);
        if (u != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
}

// Decodes UTF-8 bytes into a string; false on a broken sequence.
bool SetFromUTF8(MOS_StringT<24, 1>& out, const char* bytes, size_t n)
{
    if (n == 0)
    {
        out = MOS_StringT<24, 1>();
        return true;
    }
    // One unit per byte is enough room: sequences of one to three bytes give one unit, and those
    // of four bytes give two.
    char16_t* buffer = out.StringMemory_SetLength(static_cast<int32_t>(n), 0, 0);
    // Plain ASCII is widened directly; the converter takes over at the first other byte.
    size_t ascii = 0;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(bytes);
    while (ascii + 32 <= n)
    {
        Bytes16 low, high;
        std::memcpy(&low, u + ascii, 16);
        std::memcpy(&high, u + ascii + 16, 16);
        // A byte outside ASCII has its top bit set. Joining both blocks with OR lets one test
        // cover all 32 bytes; on a hit the shorter loops below find the exact place.
        const Bytes16 either = low | high;
        uint64_t halves[2];
        std::memcpy(halves, &either, 16);
        if ((halves[0] | halves[1]) & 0x8080808080808080ull) break;
        const Units16 first = __builtin_convertvector(low, Units16);
        const Units16 second = __builtin_convertvector(high, Units16);
        // memcpy is used because neither the bytes nor the string buffer need be aligned for
        // vector access.
        std::memcpy(buffer + ascii, &first, sizeof first);
        std::memcpy(buffer + ascii + 16, &second, sizeof second);
        ascii += 32;
    }
    while (ascii + 16 <= n)
    {
        Bytes16 block;
        std::memcpy(&block, u + ascii, 16);
        uint64_t halves[2];
        std::memcpy(halves, &block, 16);
        if ((halves[0] | halves[1]) & 0x8080808080808080ull) break;
        Units16 wide = __builtin_convertvector(block, Units16);
        std::memcpy(buffer + ascii, &wide, sizeof wide);
        ascii += 16;
    }
    while (ascii < n && u[ascii] < 0x80)
    {
        buffer[ascii] = u[ascii];
        ++ascii;
    }
    // From the first other byte on, the converter takes the whole remainder, later ASCII included.
    ptrdiff_t rest = ascii < n ? MOS_UTF8ToUTF16(bytes + ascii, n - ascii, buffer + ascii) : 0;
    ptrdiff_t written = rest < 0 ? -1 : static_cast<ptrdiff_t>(ascii) + rest;
    if (written < 0)
    {
        out = MOS_StringT<24, 1>();
        return false;
    }
    // Cuts the string to the units really written: the bytes C3 A9 reserved two units but make
    // one.
    out.StringMemory_SetLength(static_cast<int32_t>(written), 1, 0);
    return true;
}

// Decodes Base64 held one character per unit (units above 0x7F are skipped like blanks).
struct DecodedBytes
{
    // Owns a buffer sized by an upper bound; only the first count bytes are data.
    std::unique_ptr<unsigned char[]> bytes;
    size_t count = 0;
    const unsigned char* data() const { return bytes.get(); }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
};

bool DecodeBase64(const char16_t* text, int32_t length, DecodedBytes& out)
{
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    out.bytes.reset(new unsigned char[MOS_Base64_DecodedBound(text, n) + 1]);
    ptrdiff_t written = MOS_Base64_DecodeTo(text, n, out.bytes.get());
    // count is left alone here, so a fresh object still reads as empty after a failure.
    if (written < 0) return false;
    out.count = static_cast<size_t>(written);
    return true;
}
} // namespace

// Prepares HMAC-MD5. A key over 64 bytes is replaced by its 16-byte digest, a shorter one is
// filled up with zeros. Both padded blocks are hashed here once, and MessageKey_Tag continues from
// copies of the two states.
ANW_MessageKey::ANW_MessageKey(std::string_view key)
{
    unsigned char block[64] = {};
    if (key.size() > 64)
    {
        NET_MD5_Context context;
        NET_MD5_Digest digest = NET_MD5_DigestBytes(context, key.data(), key.size());
        NET_MD5_DigestToBytes(digest, block);
    }
    else
        std::memcpy(block, key.data(), key.size());
    unsigned char pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    NET_MD5_Init(m_Inner);
    NET_MD5_Update(m_Inner, pad, 64);
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5c;
    NET_MD5_Init(m_Outer);
    NET_MD5_Update(m_Outer, pad, 64);
    std::memset(block, 0, sizeof block);
    std::memset(pad, 0, sizeof pad);
}

void ANW_MessageKey::MessageKey_Tag(const char* bytes, size_t length, char tag[8]) const
{
    // Works on a copy, so the stored state stays reusable and several threads can tag with one key
    // object.
    NET_MD5_Context context = m_Inner;
    NET_MD5_Update(context, bytes, length);
    uint8_t inner[16];
    NET_MD5_DigestToBytes(NET_MD5_Final(context), inner);
    context = m_Outer;
    NET_MD5_Update(context, inner, 16);
    uint8_t outer[16];
    NET_MD5_DigestToBytes(NET_MD5_Final(context), outer);
    // Keeps the first four digest bytes as eight lower-case digits: 0x3f becomes "3f". No
    // terminating zero is written.
    for (int i = 0; i < 4; ++i)
    {
        tag[2 * i] = kHex[outer[i] >> 4];
        tag[2 * i + 1] = kHex[outer[i] & 15];
    }
}

std::shared_ptr<const ANW_MessageKey> ANW_GetMessageKey()
{
    // Until a key has been set, the first call installs the default. The returned pointer shares
    // ownership, so a key in use survives a replacement by another thread.
    std::lock_guard<std::mutex> lock(g_KeyLock);
    if (!g_Key) g_Key = std::make_shared<const ANW_MessageKey>(kDefaultKey);
    return g_Key;
}

void ANW_SetMessageKey(std::string_view key)
{
    // The hashing is done before the lock is taken, so readers wait just for the pointer swap.
    auto made = std::make_shared<const ANW_MessageKey>(key);
    std::lock_guard<std::mutex> lock(g_KeyLock);
    g_Key = std::move(made);
}

std::string_view ANW_GetDefaultMessageKey()
{
    return kDefaultKey;
}

int ANW_Line_Sign(const MOS_StringT<24, 1>& message, uint32_t& sequence, MOS_StringT<24, 1>& line,
                  MOS_StringT<24, 1>& body)
{
    // Counted up before use, so a counter at 0 gives "1" to the first line. It stays advanced even
    // when the conversion below fails.
    ++sequence;
    char digits[16];
    int32_t nd = MOS_StringT<24, 1>::StringT_FormatDecimal(sequence, digits);
    const int32_t length = message.StringMemory_GetLength();
    std::string bytes;
    // A UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair takes four for its two
    // units. The spare room is cut off after the conversion.
    bytes.resize(static_cast<size_t>(nd) + 1 + 3 * static_cast<size_t>(length));
    std::memcpy(bytes.data(), digits, static_cast<size_t>(nd));
    bytes[static_cast<size_t>(nd)] = ' ';
    ptrdiff_t n = length ? MOS_UTF16ToUTF8(message.StringMemory_GetText(), static_cast<size_t>(length),
                                           bytes.data() + nd + 1)
                         : 0;
    if (n < 0) return 0;
    bytes.resize(static_cast<size_t>(nd) + 1 + static_cast<size_t>(n));
    char tag[8];
    ANW_GetMessageKey()->MessageKey_Tag(bytes.data(), bytes.size(), tag);
    const int32_t bodyLength = static_cast<int32_t>(bytes.size());
    // The layout is eight tag digits, a blank, then the body. The message "hello" signed as number
    // 7 gives the body "7 hello", and the tag covers exactly those bytes, the number included.
    char16_t* out = line.StringMemory_SetLength(9 + bodyLength, 0, 0);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(tag[i]);
    out[8] = u' ';
    char16_t* b = body.StringMemory_SetLength(bodyLength, 0, 0);
    for (int32_t i = 0; i < bodyLength; ++i)
    {
        char16_t u = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
        out[9 + i] = u;
        b[i] = u;
    }
    return 1;
}

int ANW_Line_IsStatusLine(const MOS_StringT<24, 1>& line)
{
    const char16_t* t = line.StringMemory_GetText();
    int32_t n = line.StringMemory_GetLength();
    // Only the start of the line is compared, so words may follow, as in "quit now".
    return StartsNoCase(t, n, "connected") || StartsNoCase(t, n, "notconnected") ||
           StartsNoCase(t, n, "quit");
}

int ANW_Line_Verify(const MOS_StringT<24, 1>& line, MOS_StringT<24, 1>& message)
{
    const char16_t* t = line.StringMemory_GetText();
    const int32_t length = line.StringMemory_GetLength();
    int32_t begin = 0;
    int32_t end = length;
    // Status lines are read without a tag and go straight to the decoding at the end.
    if (!ANW_Line_IsStatusLine(line))
    {
        int32_t space = 0;
        while (space < length && t[space] != u' ') ++space;
        // The first word must have exactly eight characters. A line of eight characters without a
        // blank also gets through and is checked as an empty body.
        if (space != 8)
        {
            ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"illegal MAC string length");
            return ANW_LINE_DROPPED;
        }
        begin = space < length ? space + 1 : length;
        while (begin < end && IsWhite(t[begin])) ++begin;
        while (end > begin && IsWhite(t[end - 1])) --end;
        std::string bytes(static_cast<size_t>(end - begin), '\0');
        // Each unit stands for one byte, so the low eight bits are taken. The tag is computed over
        // the trimmed body, before the UTF-8 is decoded.
        for (int32_t i = begin; i < end; ++i) bytes[static_cast<size_t>(i - begin)] = static_cast<char>(t[i]);
        char tag[8];
        ANW_GetMessageKey()->MessageKey_Tag(bytes.data(), bytes.size(), tag);
        // Comparing digit values accepts a tag written in upper or lower case.
        for (int i = 0; i < 8; ++i)
            if (HexValue(t[i]) != HexValue(static_cast<unsigned char>(tag[i])))
            {
                ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"illegal MAC string");
                return ANW_LINE_DROPPED;
            }
        // The tag covered all bytes, but the message ends at the first zero byte.
        size_t n = 0;
        while (n < bytes.size() && bytes[n] != 0) ++n;
        if (!SetFromUTF8(message, bytes.data(), n))
        {
            ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"character conversion failed!");
            return ANW_LINE_DROPPED;
        }
        return ANW_LINE_MESSAGE;
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    size_t n = 0;
    // The same cut at a zero byte as for tagged lines.
    while (n < static_cast<size_t>(length) && static_cast<char>(t[n]) != 0)
    {
        bytes[n] = static_cast<char>(t[n]);
        ++n;
    }
    if (!SetFromUTF8(message, bytes.data(), n))
    {
        ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"character conversion failed!");
        return ANW_LINE_DROPPED;
    }
    return ANW_LINE_MESSAGE;
}

char ANW_Line_CodedCheck(const unsigned char* bytes, size_t length)
{
    // For the bytes 65 and 66 the sum is 131; 131 + 2 + 16 = 149, and 149 % 16 = 5 gives 'f'. The
    // result lies between 'a' and 'p', and no bytes at all give 'a'.
    uint32_t s = 0;
    for (size_t i = 0; i < length; ++i) s += bytes[i];
    return static_cast<char>('a' + ((s + s / 64 + s / 8) % 16));
}

int ANW_Line_UnpackZip(const char16_t* t, int32_t length, MOS_StringT<24, 1>& text, int64_t* budget)
{
    // Length word: blanks skipped, an optional minus sign, digits up to the first non-digit.
    int32_t i = 0;
    while (i < length && t[i] == u' ') ++i;
    bool negative = false;
    if (i < length && t[i] == u'-')
    {
        negative = true;
        ++i;
    }
    int64_t size = 0;
    while (i < length && t[i] >= u'0' && t[i] <= u'9')
    {
        // Stops adding digits once the limit is passed. The value then stays too large and is
        // refused below, and a long row of digits can't overflow it.
        if (size <= kMaxInflatedBytes) size = size * 10 + (t[i] - u'0');
        ++i;
    }
    while (i < length && t[i] != u' ') ++i; // rest of the length word
    // Steps over one blank; the data begins after it.
    if (i < length) ++i;
    DecodedBytes data;
    // The stated size is checked against what the data can inflate to before anything is sized.
    const bool overBudget = budget && size > *budget;
    // The order saves work: the Base64 is decoded only after the stated size has passed. Ten
    // characters of data allow at most 10320 bytes, a generous bound because Base64 carries fewer
    // bytes than characters.
    if (negative || size <= 0 || size > kMaxInflatedBytes || size > (length - i) * kMaxInflateRatio ||
        overBudget || !DecodeBase64(t + i, length - i, data) || data.empty())
    {
        // Marks the budget as exceeded. Every positive size is larger than -1, so later containers
        // on the same budget are refused as well.
        if (overBudget) *budget = -1;
        ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"failed to uncompress data");
        return 0;
    }
    // The stated size is charged before inflating, so a container that fails afterwards has still
    // used its share.
    if (budget) *budget -= size;
    std::unique_ptr<unsigned char[]> inflated(new unsigned char[static_cast<size_t>(size)]);
    // A zlib stream inflated whole: header and Adler-32 checked, data after the stream ignored, an
    // output shorter than stated taken with its own length, a longer one refused. Unlike zlib, the
    // inflater reads a few malformed block headers that zlib refuses (a code-length repeat running
    // past the last length, for one) as their lengths describe; the Adler-32 must still hold.
    size_t produced = 0;
    libdeflate_decompressor* inflater = ZipThreadInflater();
    if (!inflater || libdeflate_zlib_decompress(inflater, data.data(), data.size(), inflated.get(),
                                                static_cast<size_t>(size), &produced) != LIBDEFLATE_SUCCESS)
    {
        ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"failed to uncompress data");
        return 0;
    }
    if (!SetFromUTF8(text, reinterpret_cast<const char*>(inflated.get()), produced))
    {
        ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"character conversion failed!");
        return 0;
    }
    return 1;
}

int ANW_Line_Unpack(const MOS_StringT<24, 1>& message, MOS_StringT<24, 1>& text, int64_t* budget)
{
    const char16_t* t = message.StringMemory_GetText();
    const int32_t length = message.StringMemory_GetLength();
    // Both container prefixes are case-sensitive. Without either of them the text is left
    // untouched, and the caller goes on with message itself.
    if (length >= 4 && t[0] == u'Z' && t[1] == u'I' && t[2] == u'P' && t[3] == u' ')
        return ANW_Line_UnpackZip(t + 4, length - 4, text, budget) ? ANW_LINE_CONTAINER : ANW_LINE_DROPPED;
    if (length >= 2 && t[0] == u'c' && t[1] == u' ')
    {
        // Words: data, check.
        int32_t i = 2;
        while (i < length && t[i] == u' ') ++i;
        int32_t dataBegin = i;
        while (i < length && t[i] != u' ') ++i;
        int32_t dataEnd = i;
        while (i < length && t[i] == u' ') ++i;
        int32_t checkBegin = i;
        while (i < length && t[i] != u' ') ++i;
        int32_t checkLength = i - checkBegin;
        DecodedBytes data;
        // Expected form is "c", the data word and one check character. The check is made over the
        // decoded bytes, before they reach the payload decoder.
        if (!DecodeBase64(t + dataBegin, dataEnd - dataBegin, data))
        {
            ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"message checksum is wrong");
            return ANW_LINE_DROPPED;
        }
        char check = ANW_Line_CodedCheck(data.data(), data.size());
        if (checkLength != 1 || t[checkBegin] != static_cast<char16_t>(check))
        {
            ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"message checksum is wrong");
            return ANW_LINE_DROPPED;
        }
        int ok = 0;
        text = ANW_CodedPayload_Decode(std::span<const unsigned char>(data.data(), data.size()), ok);
        if (!ok)
        {
            ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"no coding model installed");
            return ANW_LINE_DROPPED;
        }
        if (budget)
        {
            // The size is known only after decoding here, so the charge comes last, at two bytes
            // per unit: 100 units cost 200, and a budget of 150 refuses them.
            const int64_t size = int64_t(text.StringMemory_GetLength()) * 2;
            if (size > *budget)
            {
                *budget = -1;
                ANW_Log(RTTI_Class::LOG_WARN, kHeartbeat, u"failed to uncompress data");
                return ANW_LINE_DROPPED;
            }
            *budget -= size;
        }
        return ANW_LINE_CONTAINER;
    }
    return ANW_LINE_MESSAGE;
}

namespace
{
// Declared ahead because ANW_MaskSecrets, which calls it, stands before its definition.
MOS_StringT<24, 1> MaskWords(const MOS_StringT<24, 1>& message);

// The JSON members "password" and "token" anywhere in the text, as plain JSON or inside a quoted
// body (quotes written as \"): their values become "****".
MOS_StringT<24, 1> MaskJsonSecrets(const MOS_StringT<24, 1>& message)
{
    static const char16_t* const kMembers[] = {u"password", u"token"};
    const char16_t* t = message.StringMemory_GetText();
    const int32_t n = message.StringMemory_GetLength();
    MOS_StringT<24, 1> out;
    // End of the part of t already written to out; text is copied over when a value is masked and
    // once at the end.
    int32_t copied = 0;
    int32_t i = 0;
    while (i < n)
    {
        // A member name opens with a quote, plain (level 0) or escaped once (level 1).
        if (t[i] != u'"')
        {
            ++i;
            continue;
        }
        // The level decides how the closing quote and the value's quotes must look: "token" is
        // level 0, \"token\" is level 1.
        const int32_t level = i > 0 && t[i - 1] == u'\\' ? 1 : 0;
        const int32_t nameBegin = i + 1;
        int32_t nameEnd = -1;
        int32_t after = -1;
        for (const char16_t* member : kMembers)
        {
            int32_t k = 0;
            while (member[k] && nameBegin + k < n && t[nameBegin + k] == member[k]) ++k;
            // Not all of the member name matched. The closing quote is tested next, so "tokens" is
            // not taken for "token".
            if (member[k]) continue;
            const int32_t close = nameBegin + k;
            if (level == 0 && close < n && t[close] == u'"')
                after = close + 1;
            else if (level == 1 && close + 1 < n && t[close] == u'\\' && t[close + 1] == u'"')
                after = close + 2;
            else
                continue;
            nameEnd = close;
            break;
        }
        if (nameEnd < 0)
        {
            ++i;
            continue;
        }
        int32_t j = after;
        while (j < n && t[j] == u' ') ++j;
        // A name without a colon is itself a value, as in {"kind":"token"}, and is passed over.
        if (j >= n || t[j] != u':')
        {
            i = after;
            continue;
        }
        ++j;
        while (j < n && t[j] == u' ') ++j;
        int32_t valueBegin = j;
        int32_t valueEnd = j;
        if (level == 0 && j < n && t[j] == u'"')
        {
            // A backslash takes the next character with it, so \" does not end the value. That
            // step can go past the end of the text, hence the min below.
            valueBegin = ++j;
            while (j < n && t[j] != u'"') j += t[j] == u'\\' ? 2 : 1;
            valueEnd = std::min(j, n);
        }
        else if (level == 1 && j + 1 < n && t[j] == u'\\' && t[j + 1] == u'"')
        {
            // Inside, \\ is a backslash of the body and \" its quote.
            valueBegin = j += 2;
            // Two layers of escapes are followed. A quote inside the body's value arrives as \\\":
            // the first pair sets escaped, the second is then a quote that does not end the value.
            // The closing \" itself stays in the output.
            bool escaped = false;
            while (j < n)
            {
                char16_t c = t[j];
                int32_t step = 1;
                if (c == u'\\' && j + 1 < n)
                {
                    c = t[j + 1];
                    step = 2;
                }
                if (c == u'"' && !escaped) break;
                escaped = c == u'\\' && !escaped;
                j += step;
            }
            valueEnd = std::min(j, n);
        }
        else
        {
            // A value without quotes, such as a number or null, runs to the next delimiter:
            // {"token":12} becomes {"token":****}.
            while (j < n && t[j] != u',' && t[j] != u'}' && t[j] != u']' && t[j] != u' ' && t[j] != u'\\' &&
                   t[j] != u'"')
                ++j;
            valueEnd = j;
        }
        // An empty value is left as it is, so the masked text still shows that nothing was given.
        if (valueEnd > valueBegin)
        {
            out += MOS_StringTemp(t + copied, valueBegin - copied);
            out += u"****";
            copied = valueEnd;
        }
        i = std::max(valueEnd, after);
    }
    // A masked value always ends past position 0, so zero means nothing was replaced.
    if (copied == 0) return message;
    out += MOS_StringTemp(t + copied, n - copied);
    return out;
}
} // namespace

MOS_StringT<24, 1> ANW_MaskSecrets(const MOS_StringT<24, 1>& message)
{
    // The word pass handles command arguments and name=value words; the JSON pass then looks
    // through its result for members inside words left standing.
    return MaskJsonSecrets(MaskWords(message));
}

namespace
{
MOS_StringT<24, 1> MaskWords(const MOS_StringT<24, 1>& message)
{
    const char16_t* t = message.StringMemory_GetText();
    const int32_t length = message.StringMemory_GetLength();
    // Word boundaries, double-quoted spans kept whole.
    struct Word
    {
        // Half-open range of positions in the message.
        int32_t begin, end;
    };
    std::vector<Word> words;
    int32_t i = 0;
    while (i < length)
    {
        while (i < length && t[i] == u' ') ++i;
        if (i >= length) break;
        int32_t begin = i;
        bool quoted = false;
        // A blank inside quotes does not end the word: name="a b" key=x gives two words.
        // Backslashes count only inside quotes.
        while (i < length && (quoted || t[i] != u' '))
        {
            if (t[i] == u'\\' && quoted)
                ++i;
            else if (t[i] == u'"')
                quoted = !quoted;
            ++i;
        }
        // A backslash as the last character steps one past the end.
        if (i > length) i = length;
        words.push_back({begin, i});
    }
    if (words.empty()) return message;
    // Whole-word comparison without regard to case; text must be in lower case.
    auto wordIs = [&](const Word& w, const char* text)
    {
        int32_t n = static_cast<int32_t>(std::strlen(text));
        return w.end - w.begin == n && StartsNoCase(t + w.begin, n, text);
    };
    std::vector<bool> mask(words.size(), false);
    // Where the masked part begins, or -1 to mask the word from its start.
    std::vector<int32_t> valueStart(words.size(), -1);
    const Word& command = words[0];
    if (wordIs(command, "authsa"))
        for (size_t w = 1; w < words.size() && w <= 3; ++w) mask[w] = true;
    else if (wordIs(command, "auths3"))
    {
        if (words.size() > 1) mask[1] = true;
    }
    else if (wordIs(command, "server_move") && words.size() > 2)
        mask[2] = true;
    static const char* const kSecretNames[] = {"key",        "token",    "session",
                                               "sessionkey", "password", "login_token"};
    for (size_t w = 1; w < words.size(); ++w)
    {
        // Splits at the first '=', so further ones belong to the value. The name must match as a
        // whole: "mykey=1" is left alone.
        int32_t eq = words[w].begin;
        while (eq < words[w].end && t[eq] != u'=') ++eq;
        if (eq >= words[w].end) continue;
        Word name{words[w].begin, eq};
        for (const char* secret : kSecretNames)
            if (wordIs(name, secret))
            {
                mask[w] = true;
                // Also applies to a word already masked by position, so its name stays readable:
                // key=abc gives key=****.
                valueStart[w] = eq + 1;
            }
    }
    MOS_StringT<24, 1> out;
    int32_t copied = 0;
    for (size_t w = 0; w < words.size(); ++w)
    {
        if (!mask[w]) continue;
        // Words are visited from left to right, so start is not before copied. "login user=joe
        // key=abc" becomes "login user=joe key=****"; quotes around a value are replaced with it.
        int32_t start = valueStart[w] >= 0 ? valueStart[w] : words[w].begin;
        out += MOS_StringTemp(t + copied, start - copied);
        out += u"****";
        copied = words[w].end;
    }
    // Adds the text after the last masked word, or the whole message when no word was masked.
    out += MOS_StringTemp(t + copied, length - copied);
    return out;
}
} // namespace
