/*
 * Holds the record of one download, prepares it for a new attempt and builds the query text that
 * makes its address differ from a cached one.
 */
#include "net/net_remote_file.h"

#include "base/mos_static.h"
#include "base/os_log.h"

#include <cmath>

NET_RemoteFile::NET_RemoteFile() : sourceIndex(MOS_GetInvalidIndex()) {}

void NET_RemoteFile::RemoteFile_Set(const MOS_StringT<24, 1>& name, const MOS_FileName& local)
{
    remoteName = name;
    localFile = local;
}

void NET_RemoteFile::RemoteFile_SetVersion(int32_t v)
{
    version = v;
}

int32_t NET_RemoteFile::RemoteFile_Reset()
{
    // The local file counts as missing only when directory, name and extension are all empty. The
    // test comes first, so a refused reset changes nothing.
    if (remoteName.StringMemory_IsEmpty() || (localFile.FileName_GetDirectory().StringMemory_IsEmpty() &&
                                              localFile.FileName_GetName().StringMemory_IsEmpty() &&
                                              localFile.FileName_GetExtension().StringMemory_IsEmpty()))
        return 0;
    sourceIndex = MOS_GetInvalidIndex();
    // Only the low byte is cleared; 0x0164 becomes 0x0100.
    progress &= 0xFF00;
    failureCount &= 0xFF00;
    return 1;
}

MOS_StringT<24, 1> NET_RemoteFile::RemoteFile_GetCacheBustingSuffix() const
{
    MOS_StringT<24, 1> out;
    if (cacheBusting != CACHE_BUSTING_VERSION && cacheBusting != CACHE_BUSTING_TIME) return out;
    // Both separators are built once, on first use, and shared by later calls.
    static MOS_Static::Node<MOS_StringT<24, 1>, 2> separators;
    MOS_StringT<24, 1>* sep = separators.Node_GetInstance(
        [](MOS_StringT<24, 1>* s)
        {
            new (s) MOS_StringT<24, 1>(u"?nocache=");
            new (s + 1) MOS_StringT<24, 1>(u"&nocache=");
        });
    // An address that already has a query must go on with "&".
    out = sep[remoteName.StringMemory_ContainsChar(u'?', 0) ? 1 : 0];
    uint64_t value;
    // The product wraps modulo 2^64, and version 0 gives 0 for any name.
    if (cacheBusting == CACHE_BUSTING_VERSION)
        value = MOS_StringT<24, 1>::StringT_Hash(remoteName.StringMemory_GetText(),
                                                 remoteName.StringMemory_GetLength(), 0) *
                static_cast<uint64_t>(static_cast<int64_t>(version));
    else
        value = static_cast<uint64_t>(std::llround(OS_GetLogSeconds() * 1000.0));
    // A 64-bit value has at most 20 decimal digits, so 24 suffice.
    char digits[24];
    int32_t n = MOS_FormatDecimal(value, digits);
    out.StringMemory_SetChars(digits, n, 1);
    return out;
}
