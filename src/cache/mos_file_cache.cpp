#include "cache/mos_file_cache.h"

#include "base/mat_rng_uniform.h"
#include "base/mos_date_time.h"
#include "data/jsn_file_access.h"
#include "data/jsn_json.h"
#include "files/mos_file_crc.h"
#include "files/mos_shuffle.h"
#include "files/mos_stream.h"
#include "platform/os_windows.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_set>

RTTI_DEFINE_CLASS(MOS_FileCache, "MOS_FileCache", MOS_Executor)
RTTI_DEFINE_CLASS(MOS_FileCache::FileRequest, "FileRequest", MOS_Executable)

namespace
{
constexpr uint64_t kMiB = 1048576;

// The folder part of a canonical name, for the "inside the cache folder" test.
std::u16string CanonicalFolder(const MOS_FileName& name)
{
    MOS_FileName copy = name.FileName_MakeAbsolute(1);
    copy.FileName_MakeCanonical();
    return OS_ToStd(copy.FileName_GetDirectory());
}

bool IsInside(const MOS_FileName& file, const std::u16string& folder)
{
    if (folder.empty()) return false;
    MOS_FileName copy = file.FileName_MakeAbsolute(1);
    copy.FileName_MakeCanonical();
    const std::u16string full = OS_FullName(copy);
    return full.size() > folder.size() && full.compare(0, folder.size(), folder) == 0;
}

// Disk names compare as the file names do: canonical, without regard to ASCII case.
std::u16string DiskKey(const MOS_FileName& name)
{
    MOS_FileName copy = name.FileName_MakeAbsolute(1);
    copy.FileName_MakeCanonical();
    std::u16string key = OS_FullName(copy);
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return key;
}

bool FileExists(const MOS_FileName& name)
{
    return name.FileName_MakeAbsolute(1).FileName_ExistsInFileSystem(0);
}

void DeleteIfExists(const MOS_FileName& name)
{
    if (OS_FullName(name).empty()) return;
    if (MOS_FileName_Exists(name, 0)) MOS_FileBase::File_Delete(name, false);
}

// A name can be written when nobody has it yet or it opens for writing (which empties it).
bool CanBeWritten(const MOS_FileName& name)
{
    if (OS_FullName(name).empty()) return false;
    if (!MOS_FileName_Exists(name, 0)) return true;
    MOS_File file;
    return file.File_OpenForWrite(name, MOS_FileBase::FLAG_BINARY) && file.File_Close();
}

class FileAccess final : public JSN_FileAccess
{
public:
    int FileAccess_ReadContent(const MOS_FileName& name, JSN_Bytes& out) override
    {
        return MOS_File::File_ReadContent(name, out) ? 1 : 0;
    }
    int FileAccess_WriteContent(const MOS_FileName& name, const uint8_t* data, int32_t size) override
    {
        const std::vector<uint8_t> bytes(data, data + (size > 0 ? size : 0));
        return MOS_FileName_WriteArray(name, bytes, 0, MOS_FileBase::kInvalidSize) ? 1 : 0;
    }
    int FileAccess_Decode(JSN_Bytes&) override { return 0; }
};
} // namespace

MOS_FileName MOS_FileCache_Companion(const MOS_FileName& name, const char16_t* extension)
{
    return OS_ToFileName(OS_ToStd(name.FileName_GetDirectory()) + OS_ToStd(name.FileName_GetName()) +
                         extension);
}

int MOS_FileCache_BeginIndexLoad(const MOS_FileName& indexName, const MOS_FileName& marker)
{
    if (MOS_FileName_Exists(marker, 0))
    {
        MOS_FileBase::File_Delete(marker, false);
        MOS_FileBase::File_Delete(indexName, false);
        return 0;
    }
    if (!MOS_FileName_Exists(indexName, 0)) return 1;
    MOS_FileBase create;
    create.File_OpenForWrite(marker, MOS_FileBase::FLAG_BINARY);
    create.File_Close();
    return 2;
}

int MOS_FileCache_WriteJsonIndex(const MOS_FileName& index, uint32_t loaded, uint32_t newest, uint32_t option,
                                 const std::function<void(JSN_Json&)>& fill)
{
    const std::u16string indexName = OS_FullName(index);
    if (indexName.empty()) return 0;
    JSN_Json json;
    json.Section_GetValue(JSN_View(u"version_loaded"), 1)->Value_SetInteger(loaded);
    json.Section_GetValue(JSN_View(u"version_newest"), 1)->Value_SetInteger(newest);
    fill(json);
    FileAccess files;
    return json.Json_WriteToFile(OS_ToFileName(indexName + u".json"), option != 0 ? 1 : 0, 0, files) ? 1 : 0;
}

JSN_Array* MOS_FileCache_JsonFiles(JSN_Json& json, int32_t count)
{
    json.Section_GetValue(JSN_View(u"num_of_files"), 1)->Value_SetInteger(count);
    return json.Section_GetArray(JSN_View(u"files"), count);
}

JSN_Section* MOS_FileCache_JsonEntry(JSN_Array* files, int32_t index, const MOS_StringT<24, 1>& name)
{
    JSN_Section* entry = files->Array_GetSection(index);
    entry->Section_GetValue(JSN_View(u"name"), 1)->Value_SetString(JSN_ToView(name));
    return entry;
}

int MOS_FileCache_SaveIndex(const MOS_FileName& index, const std::function<void(MOS_WriteFile&)>& write)
{
    const MOS_FileName temporary = MOS_FileCache_Companion(index, u".tmp");
    {
        MOS_WriteFile out(temporary, 1, 1);
        write(out);
        if (!out.WriteFile_Close())
        {
            MOS_FileBase::File_Delete(temporary, false);
            return 0;
        }
    }
    // rename() replaces the index atomically: a reader sees the old or the new one, never none.
    if (MOS_FileBase::File_Rename(temporary, index, true)) return 1;
    MOS_FileBase::File_Delete(temporary, false);
    return 0;
}

void MOS_FileCache_WriteKey(MOS_WriteFile& out, const MOS_StringT<24, 1>& key)
{
    out.File_WriteString(MOS_Shuffle::Shuffle_ApplyCache(OS_ToStd(key), 0));
}

// ---- MOS_FileCache::File ----

MOS_FileCache::File::File(MOS_FileCache* cache, const std::u16string& name) : m_Cache(cache)
{
    NodeKeyString_SetKey(OS_ToString(name));
}

MOS_FileCache::File::~File()
{
    if (m_Tree) m_Tree->TreeAVL_Remove(this);
}

void MOS_FileCache::File::File_SetSize(uint32_t size)
{
    if (m_Size != kInvalidSize) m_Cache->m_Total -= m_Size;
    m_Size = size;
    if (m_Size != kInvalidSize) m_Cache->m_Total += m_Size;
}

// ---- MOS_FileCache::FileRequest ----

MOS_FileCache::FileRequest::FileRequest()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_FileCache::FileRequest::~FileRequest()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t MOS_FileCache::FileRequest::Executable_Execute()
{
    const bool hasSource = !OS_FullName(m_SourceName).empty();
    if (hasSource)
    {
        bool valid;
        if (m_Cache->m_Flags & (1u << CF_IGNORE_FILE_MANIPULATIONS))
            valid = MOS_FileName_Exists(m_SourceName, 0);
        else
            valid = m_ExpectedSize != kInvalidSize &&
                    MOS_FileName_GetFileSize(m_SourceName, kInvalidSize) == m_ExpectedSize;
        if (valid)
        {
            m_DiskName = m_SourceName;
            m_Result = FR_CACHED;
            return EX_SUCCEEDED;
        }
    }
    m_DiskName = m_Cache->FileCache_MakeDiskName(m_TargetName);
    if (hasSource) DeleteIfExists(m_SourceName);
    m_Result = FR_NOT_CACHED;
    return EX_SUCCEEDED;
}

// ---- MOS_FileCache ----

MOS_FileCache::MOS_FileCache(const MOS_StringT<24, 1>& name, int32_t threads, float option,
                             const MOS_FileName& indexName, uint32_t budgetMiB, uint32_t cacheFlags)
    : MOS_Executor(name, FLAG_OWNS_JOBS, threads, option, 0, FLT_MAX), m_Flags(cacheFlags),
      m_IndexName(indexName), m_Budget(uint64_t(budgetMiB) * kMiB)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // One draw, rounded to single precision, scaled to the upper half of the counter.
    const float d = float(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next());
    const double scaled = double(d) * 0x1p-32 * 0x1p64;
    m_Counter = scaled >= 0x1p64 ? 0x8000000000000000ull : uint64_t(scaled);
    FileCache_Load(m_IndexName);
}

MOS_FileCache::~MOS_FileCache()
{
    Executor_StopThreads();
    FileCache_Save();
    DeleteAllEntries();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

MOS_FileCache::File* MOS_FileCache::CreateEntry(const std::u16string& name)
{
    File* file = new File(this, name);
    if (!m_Tree.TreeAVL_Insert(file))
    {
        delete file;
        return nullptr;
    }
    m_UseList.ListDLL_AppendNode(&file->m_UseNode);
    return file;
}

void MOS_FileCache::DeleteEntry(File* file)
{
    file->File_SetSize(kInvalidSize);
    m_Tree.TreeAVL_Remove(file);
    delete file; // the use node leaves the list
}

void MOS_FileCache::DeleteAllEntries()
{
    // Every entry goes: the tree is let go of as a whole instead of node by node.
    for (auto* node = m_UseList.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        File* file = node->Node_GetItem();
        file->m_Tree = nullptr;
        file->m_Left = file->m_Right = nullptr;
    }
    m_Tree.m_Root = nullptr;
    m_Tree.m_Count = 0;
    while (CON_ListDLL<File>::Node* node = m_UseList.ListDLL_GetFirst()) delete node->Node_GetItem();
    m_Total = 0;
}

MOS_FileCache::File* MOS_FileCache::FileCache_Find(const std::u16string& name) const
{
    if (name.empty()) return nullptr;
    return static_cast<File*>(m_Tree.TreeAVL_FindByString(OS_ToTemp(name)));
}

MOS_Executable::Identifier MOS_FileCache::FileCache_Request(MOS_Executable::Identifier& out,
                                                            const std::u16string& name,
                                                            const MOS_FileName& target)
{
    auto* job = new FileRequest;
    job->m_Cache = this;
    job->m_CacheName = name;
    job->m_TargetName = target;
    if (File* file = FileCache_Find(name))
    {
        m_UseList.ListDLL_AppendNode(&file->m_UseNode);
        job->m_SourceName = file->m_DiskName;
        job->m_ExpectedSize = file->m_Size;
    }
    out = Executor_ExecutableRun(job, 0, 1, 1, 0.0f);
    return out;
}

void MOS_FileCache::Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT /*result*/,
                                               MOS_Executable* job)
{
    if (!RTTI_IsKindOf(job, FileRequest::GetStaticClass())) return;
    auto* request = static_cast<FileRequest*>(job);
    if (request->m_Result == FR_NOT_CACHED)
        if (File* file = FileCache_Find(request->m_CacheName)) DeleteEntry(file);
    const MOS_Executable::Identifier id = request->Executable_GetIdentifier();
    const uint32_t result = request->m_Result;
    const MOS_FileName* target = &request->m_TargetName;
    const MOS_FileName* disk = &request->m_DiskName;
    FileState.Event_Fire(id, result, target, disk);
}

int MOS_FileCache::FileCache_Add(const std::u16string& name, const MOS_FileName& diskName)
{
    // A download is a new entry as a rule: one walk down the tree inserts it.
    File* file = CreateEntry(name);
    if (!file) file = FileCache_Find(name);
    if (!file) return 0;
    m_UseList.ListDLL_AppendNode(&file->m_UseNode);
    MOS_FileTime times;
    uint32_t size = kInvalidSize;
    // A downloaded file has an absolute name: its size and times come from one look-up.
    bool found = MOS_FileName_GetFileInfo(diskName, size, times);
    if (!found && !MOS_FileName_IsAbsoluteName(diskName))
        found = !OS_FullName(diskName).empty() &&
                (size = MOS_FileName_GetFileSize(diskName, kInvalidSize)) != kInvalidSize &&
                MOS_FileName_GetFileTimes(times, diskName.FileName_MakeAbsolute(1), 7);
    if (found)
    {
        if (!OS_FullName(file->m_DiskName).empty() && !file->m_DiskName.FileName_IsEqual(diskName))
        {
            DeleteIfExists(file->m_DiskName);
            file->m_DiskName.FileName_Clear();
        }
        file->m_DiskName = diskName;
        file->File_SetSize(size);
        file->m_Times = times;
        return 1;
    }
    FileCache_Remove(name);
    return 0;
}

int MOS_FileCache::FileCache_Remove(const std::u16string& name)
{
    File* file = FileCache_Find(name);
    if (!file) return 0;
    DeleteIfExists(file->m_DiskName);
    file->m_DiskName.FileName_Clear();
    DeleteEntry(file);
    return 1;
}

int MOS_FileCache::FileCache_Touch(const std::u16string& name)
{
    File* file = FileCache_Find(name);
    if (!file) return 0;
    m_UseList.ListDLL_AppendNode(&file->m_UseNode);
    return 1;
}

void MOS_FileCache::FileCache_SetLockFlag(const std::u16string& name, LOCK_FLAG flag)
{
    File* file = FileCache_Find(name);
    if (!file) return;
    m_UseList.ListDLL_AppendNode(&file->m_UseNode);
    file->m_LockFlags |= 1u << flag;
}

void MOS_FileCache::FileCache_ClearLockFlag(const std::u16string& name, LOCK_FLAG flag)
{
    File* file = FileCache_Find(name);
    if (!file) return;
    m_UseList.ListDLL_AppendNode(&file->m_UseNode);
    file->m_LockFlags &= ~(1u << flag);
}

uint64_t MOS_FileCache::FileCache_Trim(uint32_t mibBelowBudget)
{
    if (m_Total <= m_Budget) return 0;
    const uint64_t half = m_Budget / 2;
    const uint64_t less = uint64_t(mibBelowBudget) * kMiB;
    const uint64_t goal = less > m_Budget || m_Budget - less < half ? half : m_Budget - less;
    const uint64_t before = m_Total;
    CON_ListDLL<File>::Iterator it;
    for (File* file = it.Iterator_First(m_UseList); file && m_Total > goal; file = it.Iterator_Next())
    {
        if (file->m_LockFlags != 0) continue;
        FileCache_Remove(OS_ToStd(file->NodeKeyString_GetKey()));
    }
    return before - m_Total;
}

void MOS_FileCache::FileCache_Dump(int32_t level, int onlyIfChanged)
{
    if (onlyIfChanged && m_Total == m_TotalAtDump) return;
    RTTI_Class* cls = MOS_FileCache::GetStaticClass();
    if (cls->Class_IsLogEnabled(level, GetClass()))
    {
        char a[24], b[24], c[24];
        a[MOS_StringT<24, 1>::StringT_FormatDecimal(uint64_t(FileCache_GetCount()), a)] = 0;
        b[MOS_StringT<24, 1>::StringT_FormatDecimal(m_Total >> 10, b)] = 0;
        c[MOS_StringT<24, 1>::StringT_FormatDecimal(m_Budget >> 10, c)] = 0;
        const std::string text =
            std::string("Number of cached files/actual/budget: #") + a + "/" + b + "/" + c + " kB";
        cls->Class_Log(level, "MOS_FileCache::FileCache_Dump", MOS_StringT<24, 1>(text.c_str()));
    }
    m_TotalAtDump = m_Total;
}

// Reads the index data (without the trailer). With salvage, a damaged index gives up what can be
// verified instead: entries whose files still exist with their recorded size come back, and
// files of the cache folder that cannot be verified are deleted so that nothing stays unknown.
int MOS_FileCache::ReadIndex(const std::vector<uint8_t>& data, bool salvage)
{
    MOS_ReadFile in;
    in.ReadFile_SetData(data);
    uint32_t version = 0, flags = 0, count = 0;
    uint64_t counter = 0;
    if (!in.File_ReadU32(version)) return 0;
    if (!salvage) m_IndexVersion = version;
    if (version != kIndexVersion && !salvage) return 0;
    if (!in.File_ReadU32(flags) || !in.File_ReadU32(count) || !in.File_ReadU64(counter)) return 0;
    // A salvage keeps nothing of an index written with the other naming; its files are deleted.
    const bool keep = (flags & 1u) == (m_Flags & 1u);
    if (!keep && !salvage) return 0;
    if (!salvage) m_Counter = counter;
    const std::u16string folder = CanonicalFolder(m_IndexName);
    // Files of records not kept are deleted at the end, and only when no kept entry names them.
    std::vector<MOS_FileName> rejected;
    std::unordered_set<std::u16string> keptDisks;
    auto finish = [&](int result)
    {
        for (const MOS_FileName& disk : rejected)
            if (!keptDisks.count(DiskKey(disk))) DeleteIfExists(disk);
        return result;
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        if (in.File_GetBytesLeft() == 0) return finish(1); // fewer entries than announced
        std::u16string encoded;
        MOS_FileName disk;
        uint32_t size = 0, lockFlags = 0;
        MOS_FileTime times;
        const bool read = in.File_Read(encoded) && in.File_ReadFileName(disk) && in.File_ReadU32(size) &&
                          in.File_ReadU64(times.created) && in.File_ReadU64(times.accessed) &&
                          in.File_ReadU64(times.written) && in.File_ReadU32(lockFlags);
        if (!read) return finish(0);
        if (encoded.empty() || OS_FullName(disk).empty())
        {
            if (!salvage) return 0;
            // Never touch a file outside the cache folder on the word of a damaged index.
            if (!OS_FullName(disk).empty() && IsInside(disk, folder)) rejected.push_back(disk);
            continue;
        }
        const std::u16string name = MOS_Shuffle::Shuffle_ApplyCache(encoded, 1);
        if (salvage)
        {
            const bool verified = keep && size != kInvalidSize && !FileCache_Find(name) &&
                                  !keptDisks.count(DiskKey(disk)) && FileExists(disk) &&
                                  MOS_FileName_GetFileSize(disk, kInvalidSize) == size;
            if (!verified)
            {
                if (IsInside(disk, folder)) rejected.push_back(disk);
                continue;
            }
        }
        File* file = CreateEntry(name);
        if (!file) return 0; // a duplicate name
        file->File_SetSize(size);
        file->m_Times = times;
        file->m_DiskName = disk;
        file->m_LockFlags = lockFlags & ~(1u << LF_TEMPORARY);
        if (salvage) keptDisks.insert(DiskKey(disk));
    }
    return finish(in.File_GetBytesLeft() == 0 && !in.ReadFile_HasFailed() ? 1 : 0);
}

int MOS_FileCache::FileCache_Load(const MOS_FileName& indexName)
{
    DeleteAllEntries();
    const MOS_FileName marker = MOS_FileCache_Companion(indexName, u".err");
    if (const int ready = MOS_FileCache_BeginIndexLoad(indexName, marker); ready != 2) return ready;
    std::vector<uint8_t> raw;
    const bool readable = MOS_File::File_ReadContent(indexName, raw) && !raw.empty();
    const bool crc = readable && raw.size() >= 4 && MOS_FileCRC::FileCRC_ValidateCheckSum(raw);
    int ok = 0;
    if (crc)
    {
        raw.resize(raw.size() - 4);
        ok = ReadIndex(raw, false);
    }
    if (!ok)
    {
        // The index is rejected; what its entries name is checked one by one.
        DeleteAllEntries();
        if (readable && raw.size() >= 4)
        {
            if (!crc) raw.resize(raw.size() - 4);
            ReadIndex(raw, true);
        }
        MOS_FileBase::File_Delete(indexName, false);
    }
    MOS_FileBase::File_Delete(marker, false);
    return ok;
}

int MOS_FileCache::FileCache_Save()
{
    if (OS_FullName(m_IndexName).empty()) return 0;
    const auto write = [this](MOS_WriteFile& out)
    {
        out.File_WriteU32(kIndexVersion);
        out.File_WriteU32(m_Flags);
        out.File_WriteU32(uint32_t(m_UseList.ListDLL_GetCount()));
        out.File_WriteU64(m_Counter);
        for (auto* node = m_UseList.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        {
            const File* file = node->Node_GetItem();
            MOS_FileCache_WriteKey(out, file->NodeKeyString_GetKey());
            out.File_WriteString(OS_FullName(file->m_DiskName));
            out.File_WriteU32(file->m_Size);
            out.File_WriteU64(file->m_Times.created);
            out.File_WriteU64(file->m_Times.accessed);
            out.File_WriteU64(file->m_Times.written);
            out.File_WriteU32(file->m_LockFlags);
        }
    };
    return MOS_FileCache_SaveIndex(m_IndexName, write);
}

int MOS_FileCache::FileCache_WriteJson(uint32_t option)
{
    const auto fill = [this](JSN_Json& json)
    {
        json.Section_GetSection(JSN_View(u"cache_flags"), 1)
            ->Section_GetValue(JSN_View(u"crypt_file_names"), 1)
            ->Value_SetInteger((m_Flags >> CF_CRYPT_FILE_NAMES) & 1);
        JSN_Array* files = MOS_FileCache_JsonFiles(json, m_UseList.ListDLL_GetCount());
        OS_Windows* os = OS_GetInstanceReference().Get();
        int32_t index = 0;
        for (auto* node = m_UseList.ListDLL_GetFirst(); node; node = node->Node_GetNext(), ++index)
        {
            const File* file = node->Node_GetItem();
            JSN_Section* entry = MOS_FileCache_JsonEntry(files, index, file->NodeKeyString_GetKey());
            const std::u16string disk = OS_FullName(file->m_DiskName);
            entry->Section_GetValue(JSN_View(u"name_on_disk"), 1)->Value_SetString(OS_ToTemp(disk));
            entry->Section_GetValue(JSN_View(u"size"), 1)->Value_SetInteger(file->m_Size);
            const std::pair<const char16_t*, uint64_t> times[3] = {
                {u"time_creation", file->m_Times.created},
                {u"time_last_access", file->m_Times.accessed},
                {u"time_last_write", file->m_Times.written}};
            for (const auto& [key, value] : times)
            {
                MOS_DateTime date(0);
                if (!os || !os->OS_FileTimeToDateTime(value, date)) continue;
                MOS_StringT<24, 1> text;
                date.DateTime_Format(0, text);
                entry->Section_GetValue(JSN_View(key), 1)->Value_SetString(JSN_ToView(text));
            }
            JSN_Section* flags = entry->Section_GetSection(JSN_View(u"flags"), 1);
            flags->Section_GetValue(JSN_View(u"permanent"), 1)
                ->Value_SetBoolean((file->m_LockFlags & 1u) != 0);
            flags->Section_GetValue(JSN_View(u"temporary"), 1)
                ->Value_SetBoolean((file->m_LockFlags & 2u) != 0);
        }
    };
    return MOS_FileCache_WriteJsonIndex(m_IndexName, m_IndexVersion, kIndexVersion, option, fill);
}

std::u16string MOS_FileCache::FileCache_MakeCryptName(uint64_t counter)
{
    uint32_t lo = uint32_t(counter), hi = uint32_t(counter >> 32);
    MOS_MixNameWord(13, lo);
    MOS_MixNameWord(17, hi);
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string name;
    for (int i = 0; i < 8; ++i)
    {
        name += digits[(lo >> (4 * i)) & 15];
        name += digits[(hi >> (4 * i)) & 15];
    }
    return name;
}

MOS_FileName MOS_FileCache::FileCache_MakeDiskName(const MOS_FileName& target)
{
    MOS_FileName result;
    if (!(m_Flags & (1u << CF_CRYPT_FILE_NAMES)) && CanBeWritten(target))
        result = target;
    else
    {
        const std::u16string folder = OS_ToStd(target.FileName_GetDirectory());
        const std::u16string extension = OS_ToStd(target.FileName_GetExtension());
        OS_CriticalSectionGuard guard(m_Lock);
        for (;;)
        {
            std::u16string name;
            if (m_Flags & (1u << CF_CRYPT_FILE_NAMES))
                name = FileCache_MakeCryptName(m_Counter);
            else
            {
                char digits[24];
                digits[MOS_StringT<24, 1>::StringT_FormatDecimal(m_Counter, digits)] = 0;
                name.assign(digits, digits + std::strlen(digits));
                name += u"-" + OS_ToStd(target.FileName_GetName());
            }
            result = OS_ToFileName(folder + name + extension);
            ++m_Counter;
            if (CanBeWritten(result)) break;
        }
    }
    result.FileName_MakeCanonical();
    // The canonical form drops a leading separator; a target below the root stays there.
    const std::u16string full = OS_ToStd(target.FileName_GetFullName());
    if (!full.empty() && (full[0] == u'\\' || full[0] == u'/') &&
        !OS_ToStd(result.FileName_GetFullName()).empty() &&
        OS_ToStd(result.FileName_GetFullName())[0] != u'\\')
        result = OS_ToFileName(u"\\" + OS_ToStd(result.FileName_GetFullName()));
    return result;
}
