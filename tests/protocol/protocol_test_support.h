// Shared helpers of the protocol tests: log switches, signed lines, payload makers.
#pragma once

#include "base/mos_unicode.h"
#include "net/net_md5.h"
#include "protocol/anw_protocol_line.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include <zlib.h>

#include <climits>
#include <string>
#include <vector>

inline void ProtocolLogSwitches()
{
    static SwitchTable* table = []
    {
        auto* t = new SwitchTable();
        t->m_Values["-ANW_Marshaler_Base"] = "t,i,w,e,n";
        t->m_Values["-ANW_NamedPipe"] = "i,w,e";
        return t;
    }();
    (void)table;
}

// One byte per unit, as the transport hands lines over.
inline MOS_StringT<24, 1> Bytes(const std::string& bytes)
{
    MOS_StringT<24, 1> s;
    s.StringMemory_SetChars(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    return s;
}

inline MOS_StringT<24, 1> Utf8(const std::string& text)
{
    MOS_StringT<24, 1> s;
    MOS_StringT_SetFromUTF8(s, text.data(), static_cast<int32_t>(text.size()));
    return s;
}

// The tag computed with the library's HMAC-MD5, independent of the line code.
inline std::string ReferenceTag(const std::string& body, std::string_view key = ANW_GetDefaultMessageKey())
{
    NET_MD5_Context context;
    NET_MD5_Digest digest = NET_HMAC_MD5(context, body, key.data(), key.size());
    return Narrow(NET_MD5_DigestToHex(digest)).substr(0, 8);
}

inline std::string SignedLine(const std::string& body)
{
    return ReferenceTag(body) + " " + body;
}

inline std::string Base64(const std::vector<unsigned char>& bytes)
{
    std::string out(MOS_Base64_EncodedSize(bytes.size()), '\0');
    MOS_Base64_EncodeTo(bytes.data(), bytes.size(), out.data());
    return out;
}

inline std::string ZipContainer(const std::string& text, long statedLength = LONG_MIN)
{
    uLongf n = compressBound(text.size());
    std::vector<unsigned char> packed(n);
    compress(packed.data(), &n, reinterpret_cast<const Bytef*>(text.data()), text.size());
    packed.resize(n);
    return "ZIP " + std::to_string(statedLength == LONG_MIN ? static_cast<long>(text.size()) : statedLength) +
           " " + Base64(packed);
}

// A small context model: root with its children on the previous byte; counts make the coder
// reach every symbol. Encoder mirrors the decoder's interval arithmetic.
struct TestModel
{
    // Root: symbols 'a','b','\n',256 listed; child for key 256 (start) favours 'h'; child for 'a'.
    static std::vector<int32_t> Table()
    {
        std::vector<int32_t> t;
        // node 0 (root)
        t = {0, 0};
        std::vector<std::pair<int32_t, int32_t>> rootSymbols = {
            {10, 40}, {97, 300}, {98, 200}, {104, 100}, {256, 60}};
        int32_t total = 0;
        for (auto& s : rootSymbols) total += s.second;
        total += 257 - static_cast<int32_t>(rootSymbols.size());
        t[1] = total;
        for (auto& s : rootSymbols)
        {
            t.push_back(s.first);
            t.push_back(s.second);
        }
        t.push_back(-1);
        // child list
        int32_t list = static_cast<int32_t>(t.size());
        t[0] = list;
        t.insert(t.end(), {97, 0, 256, 0, -1});
        // node for key 'a': favours 'b'
        int32_t nodeA = static_cast<int32_t>(t.size());
        t[static_cast<size_t>(list) + 1] = nodeA;
        t.insert(t.end(), {0, 0, 98, 1000, -1});
        t[static_cast<size_t>(nodeA) + 1] = 1000 + 256;
        // node for the start: favours 'h'
        int32_t nodeStart = static_cast<int32_t>(t.size());
        t[static_cast<size_t>(list) + 3] = nodeStart;
        t.insert(t.end(), {0, 0, 104, 500, -1});
        t[static_cast<size_t>(nodeStart) + 1] = 500 + 256;
        return t;
    }
};
