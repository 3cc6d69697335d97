// Reading RAR archives entry by entry and extracting entries into a folder, backed by libarchive.
// The result codes are the archive library codes the program expects (0 success, 10 end of the
// archive, 11 no memory, 12 bad data, 13 bad archive, 14 unknown format, 15 open error, 16 create
// error, 17 close error, 18 read error, 19 write error, 22 missing password).
//
// One Archive object is used by one thread at a time; separate objects share nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace port::kernel
{

enum ArchiveResult : int
{
    kArchiveSuccess = 0,
    kArchiveEnd = 10,
    kArchiveNoMemory = 11,
    kArchiveBadData = 12,
    kArchiveBadArchive = 13,
    kArchiveUnknownFormat = 14,
    kArchiveOpenError = 15,
    kArchiveCreateError = 16,
    kArchiveCloseError = 17,
    kArchiveReadError = 18,
    kArchiveWriteError = 19,
    kArchiveMissingPassword = 22,
};

struct ArchiveEntry
{
    std::u16string name; // the path as stored, "\" separators
    bool folder = false;
    bool encrypted = false;
};

class Archive
{
public:
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Opens an archive file (program form name). Null with the result when it cannot be opened;
    // an unknown format gives kArchiveUnknownFormat.
    static std::unique_ptr<Archive> Open(std::u16string_view name, int& result);

    // The next entry's header: kArchiveSuccess, kArchiveEnd, or kArchiveBadData for a damaged header.
    int ReadHeader(ArchiveEntry& entry);

    // Extracts the entry of the last header below the folder. Names that are absolute or leave the
    // folder are refused with kArchiveCreateError; encrypted entries give kArchiveMissingPassword.
    int Extract(std::u16string_view folder);

private:
    Archive() = default;
    struct State;
    std::unique_ptr<State> m_State;
};

// True when an entry name stays inside the destination: not empty, not absolute (no leading
// separator, no drive colon) and no ".." component, with either separator.
bool IsSafeEntryName(std::u16string_view name);

} // namespace port::kernel
