// Update bundles: gzip-compressed tar archives of files relative to the program folder, unpacked
// into a staging folder and swapped into place with undo. Backed by libarchive and POSIX. Any
// thread; separate calls share nothing.
#pragma once

#include "port/kernel/kernel_archive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace port::kernel
{

struct BundleLimits
{
    std::uint64_t maxEntries = 100000;
    std::uint64_t maxBytes = std::uint64_t(4) << 30;
};

// Unpacks the bundle (program form name) below the folder, which must exist. Only regular files and
// folders are written; names must pass IsSafeEntryName; links, devices, pipes and sockets refuse the
// bundle; permission bits become 0755 for entries executable by their owner, else 0644. The limits
// are checked before each entry is written. names receives the regular files written, in program form
// relative to the folder. A refusal deletes everything written and answers kArchiveBadData (a refused
// entry or damaged data), kArchiveOpenError (no such archive) or kArchiveWriteError (a write failed).
int ExtractBundle(std::u16string_view archive, std::u16string_view folder, const BundleLimits& limits,
                  std::vector<std::u16string>* names = nullptr);

// Moves each named file of staging to the same name in folder, in name order: a current file is
// first renamed to "<name>.previous", missing subfolders are made. On the first failure every step
// taken is undone in reverse order and false is answered (errno of the failure kept). On success the
// ".previous" files are removed.
bool ReplaceFiles(std::u16string_view folder, std::u16string_view staging, std::vector<std::u16string> names);

// Makes a fresh staging folder ".update-<process id>" inside the folder (one left by an earlier run
// of the same process id is removed first); its program form name, empty on failure.
std::u16string CreateStagingFolder(std::u16string_view folder);

// Removes a folder and everything below it without following links; true when it is gone.
bool RemoveTree(std::u16string_view name);

// True when name is a folder in which this process may create, rename and delete files. A folder
// without any write permission bit counts as not writable, also for the superuser.
bool IsWritableFolder(std::u16string_view name);

} // namespace port::kernel
