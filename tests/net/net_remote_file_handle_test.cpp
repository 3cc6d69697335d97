#include "net/net_remote_file_handle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
std::u16string handleUnits(const MOS_StringT<24, 1>& s)
{
    return std::u16string(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}
} // namespace

TEST(StatusTable, EntriesInOrderWithTheirClasses)
{
    const int32_t order[] = {100, 101, 102, 200, 201, 202, 203, 204, 205, 206, 207, 208, 226, 300,
                             301, 302, 303, 304, 305, 306, 307, 308, 400, 401, 402, 403, 404, 405,
                             406, 407, 408, 409, 410, 411, 412, 413, 414, 415, 416, 417, 420, 421,
                             422, 423, 424, 426, 428, 429, 431, 451, 418, 425, 444, 449, 499, 500,
                             501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511};
    const std::set<int32_t> notFound = {300, 403, 404, 406, 410, 416, 501, 509};
    const std::set<int32_t> connection = {408, 421, 444, 500, 502, 503, 504, 505, 507};
    const auto& t = NET_RemoteFileHandleBase::StatusTable_Get();
    ASSERT_EQ(t.Array_GetCount(), 67);
    EXPECT_GE(t.Array_GetCapacity(), 256);
    for (int32_t i = 0; i < 67; ++i)
    {
        int32_t c = order[i];
        SCOPED_TRACE(c);
        EXPECT_EQ(t[i].code, c);
        EXPECT_EQ(handleUnits(t[i].codeText), handleUnits(MOS_StringT<24, 1>(c)));
        int32_t want = notFound.count(c)                     ? 3
                       : connection.count(c)                 ? 4
                       : (c < 300 || (c >= 301 && c <= 308)) ? 5
                                                             : 1;
        EXPECT_EQ(t[i].failureClass, want);
    }
    EXPECT_EQ(handleUnits(t[15].reason), u"Found (Moved Temporarily)");
    EXPECT_EQ(handleUnits(t[50].reason), u"I\u2019m a teapot");
    EXPECT_EQ(handleUnits(t[60].reason), u"HTTP Version not supported");
}

TEST(StatusTable, Lookups)
{
    EXPECT_EQ(NET_RemoteFileHandleBase::StatusTable_ClassOfCode(404), 3);
    EXPECT_EQ(NET_RemoteFileHandleBase::StatusTable_ClassOfCode(503), 4);
    EXPECT_EQ(NET_RemoteFileHandleBase::StatusTable_ClassOfCode(302), 5);
    EXPECT_EQ(NET_RemoteFileHandleBase::StatusTable_ClassOfCode(599), 5);
    EXPECT_EQ(NET_RemoteFileHandleBase::StatusTable_ClassOfText(u"HTTP protocol error. 410 Gone"), 3);
    EXPECT_EQ(NET_RemoteFileHandleBase::StatusTable_ClassOfText(u"no code here"), 5);
    EXPECT_EQ(NET_RemoteFileHandleBase::StatusTable_ClassOfText(u""), 5);
}

TEST(FailureClasses, ConnectionStatuses)
{
    struct Case
    {
        int32_t status, cls;
    } cases[] = {{0, 5},     {10060, 4}, {10054, 3}, {10061, 4}, {10053, 3}, {11003, 1}, {11001, 4},
                 {11004, 3}, {10035, 3}, {10049, 3}, {10050, 4}, {10091, 4}, {10000, 1}, {10004, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(NET_IpworksHTTP_ClassOfConnectionStatus(c.status), c.cls);
    }
}

TEST(FailureClasses, ErrorsAndStatusesNeverLeaveAFailedReplyAsData)
{
    EXPECT_EQ(NET_IpworksHTTP_ClassOfError(200, u"Interrupted"), 5);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfError(155, u""), 3);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfError(143, u""), 4);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfError(270, u"TLS"), 1);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfError(151, u"HTTP protocol error. 410 Gone"), 3);
    // An error status whose line holds no failing code is still a failure.
    EXPECT_EQ(NET_IpworksHTTP_ClassOfError(151, u"HTTP protocol error. 304 Not Modified"), 1);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfError(151, u"HTTP protocol error"), 1);

    EXPECT_EQ(NET_IpworksHTTP_ClassOfStatus(200), 5);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfStatus(299), 5);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfStatus(302), 5);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfStatus(404), 3);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfStatus(503), 4);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfStatus(599), 1);
    EXPECT_EQ(NET_IpworksHTTP_ClassOfStatus(399), 1);
}
