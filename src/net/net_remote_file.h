// One file fetched from a server: its address, local file, version, cache-busting mode and the
// download loader's state. Copied field by field; not thread-safe (each job holds its copy).
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"

#include <cstdint>

class NET_RemoteFile
{
public:
    enum CacheBusting : uint8_t
    {
        CACHE_BUSTING_NONE = 0,
        CACHE_BUSTING_VERSION = 1,
        CACHE_BUSTING_TIME = 2,
    };

    NET_RemoteFile();
    NET_RemoteFile(const NET_RemoteFile& other) = default;
    NET_RemoteFile& operator=(const NET_RemoteFile& other) = default;
    virtual ~NET_RemoteFile() = default;

    void RemoteFile_Set(const MOS_StringT<24, 1>& remoteName, const MOS_FileName& localFile);
    // Stores the version; a negative one is stored too.
    void RemoteFile_SetVersion(int32_t version);
    // 0 when there is no remote name or no local file name; else clears the source index and the
    // low bytes of progress and failure count and returns 1.
    int32_t RemoteFile_Reset();
    // What callers append to remoteName to get past caches: empty, "?nocache=" or "&nocache="
    // followed by the name's hash times the version, or by the application time in milliseconds.
    MOS_StringT<24, 1> RemoteFile_GetCacheBustingSuffix() const;

    uint32_t loadFlags = 0; // bit 0: a failed download ends as cancelled
    int32_t version = 0;
    uint32_t sourceIndex; // MOS_GetInvalidIndex() when none
    uint8_t priority = 0;
    uint8_t cacheBusting = CACHE_BUSTING_NONE;
    uint16_t progress = 0;     // percent, low byte used
    uint16_t failureCount = 0; // low byte used
    int32_t loadResult = 8;
    int32_t httpStatus = 0; // -1 nothing received, -2 incomplete body
    MOS_StringT<24, 1> statusText;
    MOS_StringT<24, 1> remoteName;
    MOS_FileName localFile;
};
