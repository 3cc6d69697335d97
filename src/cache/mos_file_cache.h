// The download cache: an index (entry tree plus least-recently-used list) of downloaded files kept
// on disk between runs, saved as a binary index with a CRC-32 trailer. Lookups run as jobs on the
// cache's executor thread and are reported on the main thread through FileState; every other
// operation runs on the main thread.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_file_name.h"
#include "base/os_critical_section.h"
#include "files/mos_file.h"
#include "platform/mos_executor.h"
#include "runtime/con_tree_avl.h"

#include <cstdint>
#include <functional>
#include <string>

class JSN_Array;
class JSN_Json;
class JSN_Section;

namespace MOS_FileCacheTag
{
struct FileState;
}

class MOS_FileCache : public MOS_Executor
{
    RTTI_DECLARE_CLASS(MOS_FileCache)

public:
    enum CACHE_FLAG : uint32_t
    {
        CF_CRYPT_FILE_NAMES = 0,
        CF_IGNORE_FILE_MANIPULATIONS = 1, // a copy counts when it exists; its size is not compared
    };
    enum LOCK_FLAG : uint32_t
    {
        LF_PERMANENT = 0,
        LF_TEMPORARY = 1, // cleared when the index is loaded
    };
    enum FILE_RESULT : uint32_t
    {
        FR_NOT_CACHED = 0,
        FR_CACHED = 1,
    };
    static constexpr uint32_t kIndexVersion = 5;
    static constexpr uint32_t kInvalidSize = 0xFFFFFFFFu;

    class File : public CON_TreeAVL::NodeKeyString
    {
    public:
        File(MOS_FileCache* cache, const std::u16string& name);
        ~File() override;

        // Keeps the cache's total right: a known old size leaves it, a known new one joins it.
        void File_SetSize(uint32_t size);
        uint32_t File_GetSize() const { return m_Size; }

        MOS_FileCache* m_Cache;
        uint32_t m_Size = kInvalidSize;
        MOS_FileTime m_Times;
        uint32_t m_LockFlags = 0;
        MOS_FileName m_DiskName;
        CON_ListDLL<File>::Node m_UseNode{this};
    };

    class FileRequest : public MOS_Executable
    {
        RTTI_DECLARE_CLASS(FileRequest)

    public:
        FileRequest();
        ~FileRequest() override;
        // Worker thread: answers from the job's own copies and the constant cache flags.
        int32_t Executable_Execute() override;

        MOS_FileCache* m_Cache = nullptr;
        std::u16string m_CacheName;
        MOS_FileName m_TargetName;
        MOS_FileName m_SourceName;
        uint32_t m_ExpectedSize = kInvalidSize;
        MOS_FileName m_DiskName;
        uint32_t m_Result = FR_NOT_CACHED;
    };

    // Arguments: job, FILE_RESULT, target name, disk name.
    EVS_Event4<MOS_Executable::Identifier, uint32_t, const MOS_FileName*, const MOS_FileName*, MOS_FileCache,
               MOS_FileCacheTag::FileState>
        FileState;

    MOS_FileCache(const MOS_StringT<24, 1>& name, int32_t threads, float option,
                  const MOS_FileName& indexName, uint32_t budgetMiB, uint32_t cacheFlags);
    // Saves the index, then deletes every entry.
    ~MOS_FileCache() override;

    MOS_Executable::Identifier FileCache_Request(MOS_Executable::Identifier& out, const std::u16string& name,
                                                 const MOS_FileName& target);
    int FileCache_Add(const std::u16string& name, const MOS_FileName& diskName);
    int FileCache_Remove(const std::u16string& name);
    int FileCache_Touch(const std::u16string& name);
    void FileCache_SetLockFlag(const std::u16string& name, LOCK_FLAG flag);
    void FileCache_ClearLockFlag(const std::u16string& name, LOCK_FLAG flag);
    File* FileCache_Find(const std::u16string& name) const;
    int FileCache_IsOverBudget() const { return m_Budget < m_Total ? 1 : 0; }
    uint64_t FileCache_Trim(uint32_t mibBelowBudget);
    void FileCache_Dump(int32_t level, int onlyIfChanged);
    int FileCache_Load(const MOS_FileName& indexName);
    int FileCache_Save();
    int FileCache_WriteJson(uint32_t option);

    // Disk name for a target (worker thread; the name counter advances under the lock).
    MOS_FileName FileCache_MakeDiskName(const MOS_FileName& target);
    // The 16 hexadecimal digits of a counter value in crypt mode.
    static std::u16string FileCache_MakeCryptName(uint64_t counter);

    uint32_t FileCache_GetFlags() const { return m_Flags; }
    uint32_t FileCache_GetIndexVersion() const { return m_IndexVersion; }
    uint64_t FileCache_GetBudget() const { return m_Budget; }
    uint64_t FileCache_GetTotal() const { return m_Total; }
    uint64_t FileCache_GetCounter() const { return m_Counter; }
    void FileCache_SetCounter(uint64_t counter) { m_Counter = counter; }
    int32_t FileCache_GetCount() const { return m_Tree.TreeAVL_GetCount(); }
    const MOS_FileName& FileCache_GetIndexName() const { return m_IndexName; }
    // The use list, head = least recently used.
    CON_ListDLL<File>& FileCache_GetUseList() { return m_UseList; }

    void Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job) override;

private:
    friend class File;
    File* CreateEntry(const std::u16string& name);
    void DeleteEntry(File* file);
    void DeleteAllEntries();
    int ReadIndex(const std::vector<uint8_t>& data, bool salvage);

    uint32_t m_Flags;
    MOS_FileName m_IndexName;
    uint32_t m_IndexVersion = kIndexVersion;
    CON_TreeAVL m_Tree;
    CON_ListDLL<File> m_UseList;
    uint64_t m_Budget;
    uint64_t m_Total = 0;
    uint64_t m_TotalAtDump = 0;
    OS_CriticalSection m_Lock;
    uint64_t m_Counter = 0;
};

class MOS_WriteFile;

// The name with its extension replaced (".tmp", ".err").
MOS_FileName MOS_FileCache_Companion(const MOS_FileName& name, const char16_t* extension);
// The opening of an index load: a marker left by a load that did not finish deletes the index
// and the marker (0); no index is an empty load (1); otherwise the marker is written and the
// index is to be read (2).
int MOS_FileCache_BeginIndexLoad(const MOS_FileName& indexName, const MOS_FileName& marker);
// Writes an index's JSON copy beside it (the index's name with ".json" added) through the file
// objects (option 0 indented, else compact): "version_loaded" and "version_newest", then what
// fill adds. 0 for an index without a name or a failed write, else 1.
int MOS_FileCache_WriteJsonIndex(const MOS_FileName& index, uint32_t loaded, uint32_t newest, uint32_t option,
                                 const std::function<void(JSN_Json&)>& fill);
// The parts that fill adds: "num_of_files" and the array "files" of count sections (returned);
// then each entry's section with its "name".
JSN_Array* MOS_FileCache_JsonFiles(JSN_Json& json, int32_t count);
JSN_Section* MOS_FileCache_JsonEntry(JSN_Array* files, int32_t index, const MOS_StringT<24, 1>& name);
// Saves a binary index: write fills a temporary companion (".tmp"), which is then renamed over
// the index (atomic replace); a failed write or rename deletes nothing of the old index (the
// temporary file goes). 1 on success.
int MOS_FileCache_SaveIndex(const MOS_FileName& index, const std::function<void(MOS_WriteFile&)>& write);
// A file's key as the binary indexes store it (shuffled).
void MOS_FileCache_WriteKey(MOS_WriteFile& out, const MOS_StringT<24, 1>& key);
