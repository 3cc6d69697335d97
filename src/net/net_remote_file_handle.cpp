/*
 * Sorts HTTP status codes, socket statuses and component error codes into the few failure classes
 * that a download job acts on. A constant list is copied once into a shared table, which the
 * lookups search by number or by finding a code's digits in a text. The functions for errors and
 * statuses build on these lookups and add a fallback for what the table does not settle.
 * NET_FAILURE_NONE is the neutral answer, so callers can tell "no failure" from a class to record.
 */
#include "net/net_remote_file_handle.h"

#include "base/mos_static.h"

namespace
{
struct Entry
{
    int32_t code;
    const char16_t* reason;
    int32_t failureClass;
};

// In table order.
constexpr Entry kEntries[] = {
    {100, u"Continue", 5},
    {101, u"Switching Protocols", 5},
    {102, u"Processing", 5},
    {200, u"OK", 5},
    {201, u"Created", 5},
    {202, u"Accepted", 5},
    {203, u"Non-Authoritative Information", 5},
    {204, u"No Content", 5},
    {205, u"Reset Content", 5},
    {206, u"Partial Content", 5},
    {207, u"Multi-Status", 5},
    {208, u"Already Reported", 5},
    {226, u"IM Used", 5},
    {300, u"Multiple Choices", 3},
    {301, u"Moved Permanently", 5},
    {302, u"Found (Moved Temporarily)", 5},
    {303, u"See Other", 5},
    {304, u"Not Modified", 5},
    {305, u"Use Proxy", 5},
    {306, u"(reserviert)", 5},
    {307, u"Temporary Redirect", 5},
    {308, u"Permanent Redirect", 5},
    {400, u"Bad Request", 1},
    {401, u"Unauthorized", 1},
    {402, u"Payment Required", 1},
    {403, u"Forbidden", 3},
    {404, u"Not Found", 3},
    {405, u"Method Not Allowed", 1},
    {406, u"Not Acceptable", 3},
    {407, u"Proxy Authentication Required", 1},
    {408, u"Request Timeout", 4},
    {409, u"Conflict", 1},
    {410, u"Gone", 3},
    {411, u"Length Required", 1},
    {412, u"Precondition Failed", 1},
    {413, u"Request Entity Too Large", 1},
    {414, u"URI Too Long", 1},
    {415, u"Unsupported Media Type", 1},
    {416, u"Requested range not satisfiable", 3},
    {417, u"Expectation Failed", 1},
    {420, u"Policy Not Fulfilled", 1},
    {421, u"Misdirected Request", 4},
    {422, u"Unprocessable Content", 1},
    {423, u"Locked", 1},
    {424, u"Failed Dependency", 1},
    {426, u"Upgrade Required", 1},
    {428, u"Precondition Required", 1},
    {429, u"Too Many Requests", 1},
    {431, u"Request Header Fields Too Large", 1},
    {451, u"Unavailable For Legal Reasons", 1},
    {418, u"I\u2019m a teapot", 1},
    {425, u"Unordered Collection", 1},
    {444, u"No Response", 4},
    {449, u"The request should be retried after doing the appropriate action", 1},
    {499, u"Client Closed Request", 1},
    {500, u"Internal Server Error", 4},
    {501, u"Not Implemented", 3},
    {502, u"Bad Gateway", 4},
    {503, u"Service Unavailable", 4},
    {504, u"Gateway Timeout", 4},
    {505, u"HTTP Version not supported", 4},
    {506, u"Variant Also Negotiates", 1},
    {507, u"Insufficient Storage", 4},
    {508, u"Loop Detected", 1},
    {509, u"Bandwidth Limit Exceeded", 3},
    {510, u"Not Extended", 1},
    {511, u"Network Authentication Required", 1},
};

using Table = CON_Array1D<NET_RemoteFileHandleBase::HTTP_StatusCode, 0>;

// Plain substring search at each start position, the last possible one included. An empty part
// matches nothing, so an entry without code text could not claim every text.
bool contains(MOS_StringTemp text, const MOS_StringT<24, 1>& part)
{
    const int32_t n = part.StringMemory_GetLength();
    if (n == 0 || n > text.m_Length) return false;
    const char16_t* p = part.StringMemory_GetText();
    for (int32_t i = 0; i + n <= text.m_Length; ++i)
    {
        int32_t k = 0;
        while (k < n && text.m_Text[i + k] == p[k]) ++k;
        if (k == n) return true;
    }
    return false;
}
} // namespace

const CON_Array1D<NET_RemoteFileHandleBase::HTTP_StatusCode, 0>& NET_RemoteFileHandleBase::StatusTable_Get()
{
    // The node constructs the table on the first call and hands out the same object afterwards, so
    // the returned reference can be kept between calls.
    static MOS_Static::Node<Table, 1> node;
    return *node.Node_GetInstance(
        [](Table* table)
        {
            new (table) Table();
            table->EnsureCapacity(256, 0);
            for (const Entry& e : kEntries)
            {
                HTTP_StatusCode record;
                record.code = e.code;
                record.reason = e.reason;
                // The decimal form is stored with the entry so that a text search need not format
                // each code again.
                record.codeText = MOS_StringT<24, 1>(e.code);
                record.failureClass = e.failureClass;
                table->Array_Append(record);
            }
        });
}

int32_t NET_RemoteFileHandleBase::StatusTable_ClassOfCode(int32_t code)
{
    const Table& t = StatusTable_Get();
    // The test reads i before lowering it, so three entries are visited as 2, 1, 0 and an empty
    // table not at all.
    for (int32_t i = t.Array_GetCount(); i-- > 0;)
        if (t[i].code == code) return t[i].failureClass;
    return NET_FAILURE_NONE;
}

int32_t NET_RemoteFileHandleBase::StatusTable_ClassOfText(MOS_StringTemp text)
{
    const Table& t = StatusTable_Get();
    // Runs from the end, so the entry order decides when a text holds several codes: with both
    // "404" and "500" in it, 500 is met first and class 4 is returned.
    for (int32_t i = t.Array_GetCount(); i-- > 0;)
        if (contains(text, t[i].codeText)) return t[i].failureClass;
    return NET_FAILURE_NONE;
}

int32_t NET_RemoteFileHandleBase::StatusTable_HasCode(int32_t code)
{
    const Table& t = StatusTable_Get();
    for (int32_t i = t.Array_GetCount(); i-- > 0;)
        if (t[i].code == code) return 1;
    return 0;
}

int32_t NET_IpworksHTTP_ClassOfConnectionStatus(int32_t s)
{
    if (s == 0) return NET_FAILURE_NONE;
    // The ranges leave out 10050, 10051, 10060 and 10061 on purpose, as the next test gives those
    // the connection class. A code added to a range here would never reach that test.
    if (s == 10009 || s == 10013 || s == 10014 || s == 10022 || s == 10024 || (s >= 10035 && s <= 10049) ||
        (s >= 10052 && s <= 10059) || s == 10062 || s == 10063 || s == 10066 || (s >= 10069 && s <= 10071) ||
        s == 11004)
        return NET_FAILURE_NOT_FOUND;
    if (s == 10050 || s == 10051 || s == 10060 || s == 10061 || s == 10064 || s == 10065 || s == 10091 ||
        s == 11001 || s == 11002)
        return NET_FAILURE_CONNECTION;
    // A nonzero status in neither list still counts as a failure.
    return NET_FAILURE_DOWNLOAD;
}

int32_t NET_IpworksHTTP_ClassOfError(int32_t e, MOS_StringTemp description)
{
    switch (e)
    {
    case 200:
        return NET_FAILURE_NONE;
    case 118:
    case 152:
    case 153:
    case 155:
        return NET_FAILURE_NOT_FOUND;
    case 143:
        return NET_FAILURE_CONNECTION;
    case 151:
    {
        // The lookup can answer NET_FAILURE_NONE, for a text without a known code or for one like
        // "302", and a caller would then ignore the error. It is turned into a download error;
        // "404 Not Found" keeps class 3.
        int32_t c = NET_RemoteFileHandleBase::StatusTable_ClassOfText(description);
        return c == NET_FAILURE_NONE ? NET_FAILURE_DOWNLOAD : c;
    }
    default:
        return NET_FAILURE_DOWNLOAD;
    }
}

int32_t NET_IpworksHTTP_ClassOfStatus(int32_t code)
{
    // The code's presence is asked first because ClassOfCode gives NET_FAILURE_NONE both for a
    // listed success and for an unlisted code. Unlisted codes go by range: 250 is no failure, 599
    // is a download error.
    if (NET_RemoteFileHandleBase::StatusTable_HasCode(code))
        return NET_RemoteFileHandleBase::StatusTable_ClassOfCode(code);
    return code >= 200 && code < 300 ? NET_FAILURE_NONE : NET_FAILURE_DOWNLOAD;
}
