// A cache of videos loaded from files, keyed by normalised file name and reference counted: a file
// is read once however many users show it, and its video is deleted when the last reference is
// given back. A handle is an entry's position + 1 (0: none); free entries are reused.
// Main thread only; the cache has no lock of its own.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"

#include <cstdint>
#include <memory>
#include <vector>

class PIG_Video;

class CON_Cache
{
public:
    struct Entry
    {
        std::unique_ptr<PIG_Video> data; // null: the entry is free
        int32_t referenceCount = 0;
        MOS_FileName fileName; // the normalised name the entry was loaded for
    };

    CON_Cache();
    CON_Cache(const CON_Cache&) = delete;
    CON_Cache& operator=(const CON_Cache&) = delete;
    ~CON_Cache();

    // A handle of the file's video with one more reference; 0 when the file is missing or unreadable
    // (logged while the log file is active) or the cache is disabled.
    int32_t Allocate(const MOS_FileName& fileName);
    // The entry's video; null for a disabled cache, a handle outside the entries or a free entry.
    PIG_Video* GetData(int32_t handle) const;
    // Gives back one reference and answers the references left; the last deletes the video. A handle
    // that holds nothing is the fatal stop with checks on, and does nothing with checks off.
    int32_t Unlock(int32_t handle);
    // Deletes every entry's data.
    void Clear();

    int32_t GetNumOfEntries() const { return int32_t(m_Entries.size()); }
    int32_t GetReferenceCount(int32_t handle) const;

    int32_t m_Disabled = 0;
    MOS_FileName m_BaseFolder;
    MOS_StringT<24, 1> m_DefaultExtension;
    int32_t m_SearchFlag = 0;
    // Nonzero: the normalised name is loaded as it is, without base folder and lookup.
    int32_t m_VerbatimNames = 0;

private:
    // The name to load for the normalised name; 0 when no candidate exists.
    int32_t ResolveFileName(const MOS_FileName& normalized, MOS_FileName& found) const;

    std::vector<Entry> m_Entries;
};
