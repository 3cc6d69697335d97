// A persistent map from file names to version numbers, saved as a binary index with a CRC-32
// trailer. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "runtime/con_tree_avl.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <string>

class MOS_FileVersion : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_FileVersion)

public:
    static constexpr uint32_t kIndexVersion = 3;

    class File : public CON_TreeAVL::NodeKeyString
    {
    public:
        explicit File(const std::u16string& name);
        ~File() override;
        uint32_t m_Version = 0;
    };

    // Loads the index; the result of the load is not reported.
    explicit MOS_FileVersion(const MOS_FileName& indexName);
    // Saves to the index name, then deletes every entry.
    ~MOS_FileVersion() override;

    File* FileVersion_Find(const std::u16string& name) const;
    // The entry, created with version 0 when missing; null only for an empty name.
    File* FileVersion_Get(const std::u16string& name);
    uint32_t FileVersion_GetMaxVersion() const;
    int FileVersion_Load(const MOS_FileName& indexName);
    int FileVersion_Save(const MOS_FileName& indexName);
    int FileVersion_WriteJson(uint32_t option);

    uint32_t FileVersion_GetIndexVersion() const { return m_IndexVersion; }
    int32_t FileVersion_GetCount() const { return m_Tree.TreeAVL_GetCount(); }

private:
    MOS_FileName m_IndexName;
    uint32_t m_IndexVersion = kIndexVersion;
    CON_TreeAVL m_Tree;
};
