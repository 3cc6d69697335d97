#include "files/mos_pack_file.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "files/mos_file.h"
#include "files/mos_file_crc.h"
#include "files/mos_file_crypt.h"
#include "files/mos_stream.h"
#include "platform/mos_file_threaded.h"
#include "platform/os_windows.h"

#include <algorithm>
#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(MOS_PackFile, "MOS_PackFile", RTTI_Node)
RTTI_DEFINE_CLASS(MOS_AssetDepot, "MOS_AssetDepot", RTTI_Node)

namespace
{
std::u16string Number(uint32_t v)
{
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

void PackLog(int32_t level, const char* method, const std::u16string& text)
{
    MOS_PackFile::GetStaticClass()->Class_LogIfEnabled(level, method, OS_ToTemp(text));
}

void OpenError(const std::u16string& text)
{
    PackLog(RTTI_Class::LOG_ERROR, "MOS_PackFile::Depot::Depot_Open", text);
}

// A reversed NUL-terminated string of the table at offset; false when it leaves the table.
bool ReadReversed(const std::vector<uint8_t>& table, uint32_t offset, std::u16string& out)
{
    if (offset >= table.size()) return false;
    const uint8_t* begin = table.data() + offset;
    const void* end = std::memchr(begin, 0, table.size() - offset);
    if (!end) return false;
    const size_t n = size_t(static_cast<const uint8_t*>(end) - begin);
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = char16_t(begin[n - 1 - i]);
    return true;
}

// Name and extension of the depot that holds the program's own files.
bool IsProgramPack(const MOS_FileName& name)
{
    const MOS_FileName plain = MOS_MakeFileName(u"data.big");
    MOS_FileName copy(name);
    return MOS_StringTemp(copy.FileName_GetName()).StringTemp_CompareNoCase(plain.FileName_GetName()) == 0 &&
           MOS_StringTemp(copy.FileName_GetExtension())
                   .StringTemp_CompareNoCase(plain.FileName_GetExtension()) == 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Depot

MOS_PackFile::Depot::Depot(const MOS_FileName& name, uint32_t flags) : m_Flags(flags), m_FileName(name)
{
    if (MOS_FileName_Exists(name, 0))
        m_Flags |= FLAG_EXISTS;
    else
        m_Flags &= ~FLAG_EXISTS;
    m_ServesProgramFiles = (m_Flags & FLAG_ASSET) == 0 && IsProgramPack(name);
    if (m_Flags & FLAG_OPEN_NOW) Depot_Open();
}

MOS_PackFile::Depot::~Depot()
{
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    pack.m_Lock.CriticalSection_Enter();
    auto it = std::find(pack.m_Depots.begin(), pack.m_Depots.end(), this);
    if (it != pack.m_Depots.end()) pack.m_Depots.erase(it);
    MOS_FileLookup_Forget();
    pack.m_Lock.CriticalSection_Leave();
}

std::u16string MOS_PackFile::Depot::Depot_MakeKey(const MOS_FileName& name)
{
    std::u16string key = OS_FullName(name);
    for (char16_t& c : key)
    {
        if (c == u'/') c = u'\\';
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    }
    return key;
}

bool MOS_PackFile::Depot::Depot_ReadDataAndEncryption()
{
    const char* method = "MOS_PackFile::Depot::Depot_ReadDataAndEncryption";
    if (!m_Data)
    {
        if (!MOS_FileName_Exists(m_FileName, 0))
        {
            PackLog(RTTI_Class::LOG_ERROR, method, u"depot file does not exist: " + OS_FullName(m_FileName));
            return false;
        }
        m_Data = std::make_unique<std::vector<uint8_t>>();
        if (!MOS_File::File_ReadContent(m_FileName, *m_Data, 0, MOS_FileBase::kInvalidSize))
        {
            m_Data.reset();
            PackLog(RTTI_Class::LOG_ERROR, method,
                    u"error loading depot file content: " + OS_FullName(m_FileName));
            return false;
        }
    }
    m_EnvelopeTag = MOS_FileCrypt::FileCrypt_GetType(*m_Data);
    if (m_EnvelopeTag == 0) return true;
    if (MOS_FileCrypt::FileCrypt_Decrypt(*m_Data, 0)) return true;
    m_Data.reset();
    return false;
}

bool MOS_PackFile::Depot::Depot_Open()
{
    if (m_Flags & FLAG_OPEN) return true;
    MOS_File file;
    uint32_t contentSize = 0;
    if (m_Data || MOS_FileCrypt::FileCrypt_GetFileNameType(m_FileName) != 0 ||
        !(m_Flags & FLAG_READ_FROM_DISK))
    {
        if (!Depot_ReadDataAndEncryption())
        {
            OpenError(u"error reading file data of depot.");
            return false;
        }
        if (m_Data->empty())
        {
            OpenError(u"size of depot is 0 bytes: " + OS_FullName(m_FileName));
            return false;
        }
        if (!file.File_Open(*m_Data, MOS_FileName(),
                            MOS_FileBase::FLAG_BINARY | MOS_FileBase::FLAG_BORROWED_BUFFER, 0,
                            MOS_FileBase::kInvalidSize))
        {
            OpenError(u"error opening depot file on data array.");
            return false;
        }
    }
    else
    {
        if (!MOS_FileName_Exists(m_FileName, 0))
        {
            OpenError(u"depot file does not exist: " + OS_FullName(m_FileName));
            return false;
        }
        if (!file.File_OpenForRead(m_FileName, MOS_FileBase::FLAG_BINARY, 0, MOS_FileBase::kInvalidSize))
        {
            OpenError(u"error opening depot file.");
            return false;
        }
    }
    contentSize = file.File_GetSize();
    if (contentSize == MOS_FileBase::kInvalidSize || !file.File_Read(m_Header, kHeaderSize, true, nullptr))
    {
        OpenError(u"error reading packfile header");
        return false;
    }
    const uint16_t version = MOS_LoadU16(m_Header), subVersion = MOS_LoadU16(m_Header + 2);
    if (version != 5 || subVersion > 1)
    {
        OpenError(u"version of depot is wrong: " + OS_FullName(m_FileName) + u" - " + Number(version) + u" " +
                  Number(subVersion));
        return false;
    }
    const int32_t count = int32_t(MOS_LoadU32(m_Header + 76));
    if (count <= 0)
    {
        OpenError(u"no items in depot");
        return false;
    }
    // Counts and offsets come from the file: check them against its size before allocating.
    const uint64_t recordsEnd = uint64_t(kHeaderSize) + uint64_t(count) * kRecordSize;
    const uint32_t dataStart = MOS_LoadU32(m_Header + 84), dataEnd = MOS_LoadU32(m_Header + 88);
    const uint64_t contentEnd = subVersion == 1 && contentSize >= 4 ? contentSize - 4 : contentSize;
    if (recordsEnd > contentSize)
    {
        OpenError(u"error reading items");
        return false;
    }
    if (dataStart < recordsEnd || dataStart > dataEnd || dataEnd > contentEnd)
    {
        OpenError(u"error reading strings");
        return false;
    }
    MOS_StoreU32(m_Header + 68, 0xFFFFFFFFu);
    std::vector<uint8_t> records(size_t(count) * kRecordSize);
    if (!file.File_Read(records.data(), uint32_t(records.size()), true, nullptr))
    {
        OpenError(u"error reading items");
        return false;
    }
    std::vector<uint8_t> strings(size_t(dataStart - recordsEnd));
    if (!strings.empty() && !file.File_Read(strings.data(), uint32_t(strings.size()), true, nullptr))
    {
        OpenError(u"error reading strings");
        return false;
    }
    const uint32_t stored = MOS_LoadU32(m_Header + 72);
    MOS_StoreU32(m_Header + 72, 0xFFFFFFFFu);
    uint32_t crc = MOS_FileCRC::FileCRC_Compute(m_Header, kHeaderSize);
    crc = MOS_FileCRC::FileCRC_Update(records.data(), records.size(), crc);
    crc = MOS_FileCRC::FileCRC_Update(strings.data(), strings.size(), crc);
    if (crc != stored)
    {
        OpenError(u"header CRC error");
        return false;
    }
    if (m_Data && subVersion == 1 && !(m_Flags & FLAG_READ_FROM_DISK))
    {
        crc = MOS_FileCRC::FileCRC_Update(m_Data->data() + dataStart, dataEnd - dataStart, crc);
        if (m_Data->size() < 4 || crc != MOS_LoadU32(m_Data->data() + m_Data->size() - 4))
        {
            OpenError(u"header CRC error");
            return false;
        }
    }
    if (!Depot_BuildItems(records.data(), strings, dataStart, dataEnd))
    {
        OpenError(u"no item tree created.");
        return false;
    }
    m_Flags |= FLAG_OPEN;
    return true;
}

bool MOS_PackFile::Depot::Depot_BuildItems(const uint8_t* records, const std::vector<uint8_t>& strings,
                                           uint32_t dataStart, uint32_t dataEnd)
{
    const uint32_t count = MOS_LoadU32(m_Header + 76);
    std::vector<Item> items;
    items.reserve(count);
    std::unordered_map<std::u16string, uint32_t> tree;
    tree.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* r = records + size_t(i) * kRecordSize;
        const uint32_t size = MOS_LoadU32(r), offset = MOS_LoadU32(r + 4);
        const uint32_t nameOffset = MOS_LoadU32(r + 8) & 0xFFFFFF,
                       folderOffset = MOS_LoadU32(r + 12) & 0xFFFFFF;
        std::u16string name, folder;
        // A damaged record (string outside the table, item outside the data area) fails the depot.
        if (!ReadReversed(strings, nameOffset + 2, name)) return false;
        if (folderOffset != 0)
        {
            if (!ReadReversed(strings, folderOffset, folder)) return false;
            folder += u'\\';
        }
        if (uint64_t(offset) + size > uint64_t(dataEnd - dataStart)) return false;
        std::u16string key = folder + name;
        for (char16_t& c : key)
        {
            if (c == u'/') c = u'\\';
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        }
        tree.emplace(key, i);
        items.push_back({std::move(key), dataStart + offset, size});
    }
    m_Items = std::move(items);
    m_Tree = std::move(tree);
    return count > 0;
}

int32_t MOS_PackFile::Depot::Depot_FindKey(const std::u16string& key) const
{
    if (!(m_Flags & FLAG_OPEN)) return -1;
    auto it = m_Tree.find(key);
    return it == m_Tree.end() ? -1 : int32_t(it->second);
}

int32_t MOS_PackFile::Depot::Depot_FindItem(const MOS_FileName& name) const
{
    if (!(m_Flags & FLAG_OPEN)) return -1;
    return Depot_FindKey(Depot_MakeKey(name));
}

const std::u16string& MOS_PackFile::Depot::Depot_GetItemName(int32_t index) const
{
    static const std::u16string empty;
    if (!(m_Flags & FLAG_OPEN) || index < 0 || size_t(index) >= m_Items.size()) return empty;
    return m_Items[size_t(index)].key;
}

bool MOS_PackFile::Depot::Depot_FileOpen(const MOS_FileName& name, uint32_t flags, uint32_t offset, uint32_t,
                                         MOS_File* file) const
{
    const char* method = "MOS_PackFile::Depot::Depot_FileOpen";
    if (!file)
    {
        PackLog(RTTI_Class::LOG_WARN, method,
                u"NULL file given: " + OS_FullName(m_FileName) + u", File: " + OS_FullName(name));
        return false;
    }
    file->File_Close();
    const int32_t index = Depot_FindItem(name);
    if (index < 0)
    {
        PackLog(RTTI_Class::LOG_WARN, method,
                u"name not found in depot: " + OS_FullName(m_FileName) + u", File: " + OS_FullName(name));
        return false;
    }
    const Item& item = m_Items[size_t(index)];
    if ((m_Flags & FLAG_IN_MEMORY) && m_Data)
    {
        return file->MOS_FileBase::File_Open(*m_Data, name, flags & ~MOS_FileBase::FLAG_BORROWED_BUFFER,
                                             item.offset + offset,
                                             offset >= item.size ? 0 : item.size - offset);
    }
    return file->File_OpenForRead(m_FileName.FileName_MakeAbsolute(0), flags, item.offset + offset,
                                  item.size);
}

// ---------------------------------------------------------------------------------------------
// MOS_PackFile

MOS_PackFile::MOS_PackFile() = default;

MOS_PackFile::~MOS_PackFile()
{
    PackFile_DeleteAllDepots();
}

MOS_PackFile& MOS_PackFile::GetInstance()
{
    static MOS_Static::Node<MOS_PackFile, 1> node;
    if (MOS_PackFile* pack = node.Node_PeekInstance()) return *pack;
    return *node.Node_GetInstance(
        [](MOS_PackFile* pack)
        {
            new (pack) MOS_PackFile();
            // Threaded copies find their sources like every other open: depot items too.
            MOS_FileThreaded::FileThreaded_SetCopyFunction(
                [](const MOS_FileName& source, const MOS_FileName& destination)
                { return MOS_File::File_Copy(source, destination, false); });
        });
}

void MOS_PackFile::PackFile_SetFlags(uint32_t flags)
{
    if ((flags & 3) == 3 && MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("MOS_PackFile::MOS_PackFile()",
                      "only one flag could be set at once. "
                      "(PFF_SCAN_FILESYSTEM_BEFORE_DEPOTS or PFF_SCAN_FILESYSTEM_AFTER_DEPOTS)");
    }
    m_ScanFlags = flags;
    MOS_FileLookup_Forget();
}

int32_t MOS_PackFile::PackFile_GetDepotCount()
{
    OS_CriticalSectionGuard guard(m_Lock);
    return int32_t(m_Depots.size());
}

bool MOS_PackFile::PackFile_AddDepot(Depot* depot)
{
    if (!depot) return false;
    OS_CriticalSectionGuard guard(m_Lock);
    for (Depot* d : m_Depots)
        if (d->m_FileName.FileName_IsEqual(depot->m_FileName)) return false;
    m_Depots.push_back(depot);
    MOS_FileLookup_Forget();
    return true;
}

bool MOS_PackFile::PackFile_RemoveDepot(Depot* depot)
{
    if (!depot) return false;
    OS_CriticalSectionGuard guard(m_Lock);
    for (auto it = m_Depots.begin(); it != m_Depots.end(); ++it)
    {
        if ((*it)->m_FileName.FileName_IsEqual(depot->m_FileName))
        {
            m_Depots.erase(it);
            MOS_FileLookup_Forget();
            return true;
        }
    }
    return false;
}

void MOS_PackFile::PackFile_DeleteAllDepots()
{
    m_Lock.CriticalSection_Enter();
    std::vector<Depot*> depots;
    depots.swap(m_Depots);
    m_Lock.CriticalSection_Leave();
    MOS_FileLookup_Forget();
    for (Depot* d : depots) delete d;
}

MOS_PackFile::Depot* MOS_PackFile::PackFile_FindDepotByName(const MOS_FileName& name)
{
    OS_CriticalSectionGuard guard(m_Lock);
    for (Depot* d : m_Depots)
        if (d->m_FileName.FileName_IsEqual(name)) return d;
    return nullptr;
}

MOS_PackFile::Depot* MOS_PackFile::PackFile_FindDepotOfItem(const MOS_FileName& name)
{
    const std::u16string key = Depot::Depot_MakeKey(name);
    OS_CriticalSectionGuard guard(m_Lock);
    Depot* found = nullptr;
    Depot* newestProgramDepot = nullptr;
    bool inProgramPack = false;
    for (auto it = m_Depots.rbegin(); it != m_Depots.rend(); ++it)
    {
        Depot* d = *it;
        if (d->Depot_FindKey(key) < 0) continue;
        if (!found) found = d;
        if (!(found->m_Flags & Depot::FLAG_ASSET)) return found;
        if (!(d->m_Flags & Depot::FLAG_ASSET) && !newestProgramDepot) newestProgramDepot = d;
        if (d->m_ServesProgramFiles) inProgramPack = true;
    }
    // Downloaded archives never replace what "data.big" holds.
    return inProgramPack ? newestProgramDepot : found;
}

bool MOS_PackFile::PackFile_Contains(const MOS_FileName& name, Depot* depot)
{
    if (depot) return depot->Depot_FindItem(name) >= 0;
    return PackFile_FindDepotOfItem(name) != nullptr;
}

bool MOS_PackFile::File_Open(const MOS_FileName& name, uint32_t flags, uint32_t offset, uint32_t size,
                             MOS_File* file, Depot* depot)
{
    if (!file)
    {
        PackLog(RTTI_Class::LOG_WARN, "MOS_PackFile::File_Open", u"NULL file given: " + OS_FullName(name));
        return false;
    }
    file->File_Close();
    if (depot)
    {
        if (depot->Depot_FindItem(name) < 0) return false;
    }
    else if (!(depot = PackFile_FindDepotOfItem(name)))
    {
        PackLog(RTTI_Class::LOG_WARN, "MOS_PackFile::File_Open",
                u"name not found in any depot: " + OS_FullName(name));
        return false;
    }
    return depot->Depot_FileOpen(name, flags, offset, size, file);
}

// ---------------------------------------------------------------------------------------------
// MOS_AssetDepot

MOS_AssetDepot::MOS_AssetDepot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_AssetDepot::~MOS_AssetDepot()
{
    if (m_Depot)
    {
        MOS_PackFile::GetInstance().PackFile_RemoveDepot(m_Depot);
        delete m_Depot;
        m_Depot = nullptr;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool MOS_AssetDepot::AssetDepot_Create(const MOS_FileName& name)
{
    if (!m_Depot)
        m_Depot = new MOS_PackFile::Depot(name, MOS_PackFile::Depot::FLAG_ASSET |
                                                    MOS_PackFile::Depot::FLAG_IN_MEMORY);
    return true;
}

bool MOS_AssetDepot::AssetDepot_Open()
{
    if (!m_Depot || !m_Depot->Depot_Open()) return false;
    return MOS_PackFile::GetInstance().PackFile_AddDepot(m_Depot);
}

int32_t MOS_AssetDepot::AssetDepot_ListItems(const std::u16string& prefix, std::vector<MOS_FileName>& names)
{
    names.clear();
    if (!m_Depot || !m_Depot->Depot_IsOpen()) return 0;
    const int32_t count = m_Depot->Depot_GetItemCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const std::u16string& key = m_Depot->Depot_GetItemName(i);
        const MOS_StringTemp head(key.data(), int32_t(std::min(key.size(), prefix.size())));
        if (key.size() < prefix.size() ||
            head.StringTemp_CompareNoCase(MOS_StringTemp(prefix.data(), int32_t(prefix.size()))) != 0)
        {
            names.clear();
            return -1;
        }
        names.push_back(MOS_MakeFileName(OS_ToTemp(key)));
    }
    return count;
}
