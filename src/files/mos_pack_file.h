// The pack file: the process-wide registry of open depots (archives of named items such as
// "data.big"), and the asset depots of downloaded archives.
//
// Depot format (little-endian, after the data envelope is removed): a 92-byte header (u16 version 5,
// u16 sub-version 0 or 1, 64 free bytes, u32 free, u32 header CRC, i32 item count n, u32 free,
// u32 data start, u32 data end), n item records of 16 bytes (size, offset from data start, name
// offset, directory offset), the string table (reversed NUL-terminated 8-bit strings) up to the
// data start, the data area, and for sub-version 1 a data CRC in the last 4 bytes.
#pragma once

#include "base/mos_file_name.h"
#include "base/os_critical_section.h"
#include "runtime/rtti_instance_count.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MOS_File;

class MOS_PackFile : public RTTI_Node, private RTTI_InstanceCount<MOS_PackFile>
{
    RTTI_DECLARE_CLASS(MOS_PackFile)

public:
    enum : uint32_t
    {
        PFF_SCAN_FILESYSTEM_BEFORE_DEPOTS = 1,
        PFF_SCAN_FILESYSTEM_AFTER_DEPOTS = 2,
    };
    static constexpr uint32_t kHeaderSize = 92;
    static constexpr uint32_t kRecordSize = 16;

    class Depot
    {
    public:
        enum : uint32_t
        {
            FLAG_ASSET = 0x1,
            FLAG_OPEN_NOW = 0x2,
            FLAG_READ_FROM_DISK = 0x4,
            FLAG_EXISTS = 0x8,
            FLAG_OPEN = 0x10,
            FLAG_IN_MEMORY = 0x20,
        };
        struct Item
        {
            std::u16string key; // normalised path: "\" separators, A-Z lowered
            uint32_t offset;    // in the depot content
            uint32_t size;
        };

        Depot(const MOS_FileName& name, uint32_t flags);
        ~Depot();
        Depot(const Depot&) = delete;
        Depot& operator=(const Depot&) = delete;

        bool Depot_Open();
        bool Depot_ReadDataAndEncryption();
        // Index of the item, or -1 (also when the depot is not open).
        int32_t Depot_FindItem(const MOS_FileName& name) const;
        int32_t Depot_FindKey(const std::u16string& key) const;
        bool Depot_HasFile(const MOS_FileName& name) const { return Depot_FindItem(name) >= 0; }
        const std::u16string& Depot_GetItemName(int32_t index) const;
        int32_t Depot_GetItemCount() const { return int32_t(m_Items.size()); }
        bool Depot_FileOpen(const MOS_FileName& name, uint32_t flags, uint32_t offset, uint32_t size,
                            MOS_File* file) const;
        bool Depot_IsOpen() const { return (m_Flags & FLAG_OPEN) != 0; }
        uint32_t Depot_GetFlags() const { return m_Flags; }
        const MOS_FileName& Depot_GetFileName() const { return m_FileName; }
        int32_t Depot_GetEnvelopeTag() const { return m_EnvelopeTag; }

        // The lookup key of a name: its full text with "/" turned into "\" and A-Z lowered.
        static std::u16string Depot_MakeKey(const MOS_FileName& name);

    private:
        friend class MOS_PackFile;
        bool Depot_BuildItems(const uint8_t* records, const std::vector<uint8_t>& strings, uint32_t dataStart,
                              uint32_t dataEnd);

        uint32_t m_Flags;
        MOS_FileName m_FileName;
        std::unique_ptr<std::vector<uint8_t>> m_Data;
        int32_t m_EnvelopeTag = 3;
        uint8_t m_Header[kHeaderSize] = {};
        std::vector<Item> m_Items;
        std::unordered_map<std::u16string, uint32_t> m_Tree; // first item of each key
        bool m_ServesProgramFiles = false; // "data.big": asset depots may not hide its items
    };

    MOS_PackFile();
    ~MOS_PackFile() override;

    static MOS_PackFile& GetInstance();

    void PackFile_SetFlags(uint32_t flags);
    uint32_t PackFile_GetFlags() const { return m_ScanFlags; }
    int32_t PackFile_GetDepotCount();
    // Takes ownership when it returns true.
    bool PackFile_AddDepot(Depot* depot);
    // Hands the depot back to the caller.
    bool PackFile_RemoveDepot(Depot* depot);
    void PackFile_DeleteAllDepots();
    Depot* PackFile_FindDepotByName(const MOS_FileName& name);
    // Newest depot first; an asset depot never hides an item of "data.big".
    Depot* PackFile_FindDepotOfItem(const MOS_FileName& name);
    bool PackFile_Contains(const MOS_FileName& name, Depot* depot);
    bool File_Open(const MOS_FileName& name, uint32_t flags, uint32_t offset, uint32_t size, MOS_File* file,
                   Depot* depot);

private:
    uint32_t m_ScanFlags = PFF_SCAN_FILESYSTEM_AFTER_DEPOTS;
    std::vector<Depot*> m_Depots; // in the order of registration
    OS_CriticalSection m_Lock;
};

// One depot of a downloaded asset archive.
class MOS_AssetDepot : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_AssetDepot)

public:
    MOS_AssetDepot();
    ~MOS_AssetDepot() override;

    bool AssetDepot_Create(const MOS_FileName& name);
    bool AssetDepot_Open();
    // Item names in record order; -1 and an empty list when one lies outside the prefix.
    int32_t AssetDepot_ListItems(const std::u16string& prefix, std::vector<MOS_FileName>& names);
    MOS_PackFile::Depot* AssetDepot_GetDepot() const { return m_Depot; }

private:
    MOS_PackFile::Depot* m_Depot = nullptr;
};
