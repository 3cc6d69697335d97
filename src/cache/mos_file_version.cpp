/*
 * Keeps a tree of named entries, each with a version number, in step with an index file. The
 * constructor fills the tree from the file and the destructor writes it back, so a version changed
 * through an entry pointer reaches the disk without a separate save. Loading uses the same
 * find-or-create call as callers do, while the binary save and the JSON export walk the tree in
 * its iteration order.
 */
#include "cache/mos_file_version.h"

#include "cache/mos_file_cache.h"
#include "data/jsn_json.h"
#include "files/mos_shuffle.h"
#include "files/mos_stream.h"
#include "platform/os_windows.h"

RTTI_DEFINE_CLASS(MOS_FileVersion, "MOS_FileVersion", RTTI_Node)

MOS_FileVersion::File::File(const std::u16string& name)
{
    NodeKeyString_SetKey(OS_ToString(name));
}

MOS_FileVersion::File::~File()
{
    // An entry can be deleted while it is still linked, so it unlinks itself first; otherwise the
    // tree would keep a pointer to freed memory.
    if (m_Tree) m_Tree->TreeAVL_Remove(this);
}

MOS_FileVersion::MOS_FileVersion(const MOS_FileName& indexName) : m_IndexName(indexName)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    FileVersion_Load(m_IndexName);
}

MOS_FileVersion::~MOS_FileVersion()
{
    // The save has to run while the entries still exist, or an index without entries would be
    // written.
    FileVersion_Save(m_IndexName);
    m_Tree.TreeAVL_DeleteAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

MOS_FileVersion::File* MOS_FileVersion::FileVersion_Find(const std::u16string& name) const
{
    if (name.empty()) return nullptr;
    return static_cast<File*>(m_Tree.TreeAVL_FindByString(OS_ToTemp(name)));
}

MOS_FileVersion::File* MOS_FileVersion::FileVersion_Get(const std::u16string& name)
{
    if (name.empty()) return nullptr;
    if (File* file = FileVersion_Find(name)) return file;
    File* file = new File(name);
    m_Tree.TreeAVL_Insert(file);
    return file;
}

uint32_t MOS_FileVersion::FileVersion_GetMaxVersion() const
{
    uint32_t best = 0;
    CON_TreeAVL::Iterator it = m_Tree.TreeAVL_Begin();
    while (CON_TreeAVL::Node* node = CON_TreeAVL::TreeAVL_IteratorNext(it))
        best = std::max(best, static_cast<File*>(node)->m_Version);
    return best;
}

int MOS_FileVersion::FileVersion_Load(const MOS_FileName& indexName)
{
    if (OS_FullName(indexName).empty()) return 0;
    m_Tree.TreeAVL_DeleteAll();
    const MOS_FileName marker = MOS_FileCache_Companion(indexName, u".err");
    if (const int ready = MOS_FileCache_BeginIndexLoad(indexName, marker); ready != 2) return ready;
    MOS_ReadFile in;
    uint32_t version = 0;
    // The number read is stored before it is compared, so after a mismatch m_IndexVersion holds
    // the file's value: a file with 2 leaves 2 there, fails against 3 and is deleted below.
    const bool ok = in.ReadFile_Open(indexName, 1) && in.File_GetBytesLeft() != 4 &&
                    in.File_ReadU32(version) && (m_IndexVersion = version) == kIndexVersion;
    if (ok)
    {
        while (in.File_GetBytesLeft() > 0)
        {
            std::u16string encoded;
            uint32_t value = 0;
            if (!in.File_Read(encoded) || !in.File_ReadU32(value)) break; // a truncated last entry is dropped
            // Version 0 is what a new entry starts with, so nothing is lost by not recreating it:
            // FileVersion_Get gives 0 for that name again.
            if (value == 0) continue;
            // A name that occurs twice keeps the later value, since the second lookup returns the
            // entry made by the first.
            if (File* file = FileVersion_Get(MOS_Shuffle::Shuffle_ApplyCache(encoded, 1)))
                file->m_Version = value;
        }
    }
    else
    {
        MOS_FileBase::File_Delete(indexName, false);
        m_Tree.TreeAVL_DeleteAll();
    }
    MOS_FileBase::File_Delete(marker, false);
    return ok ? 1 : 0;
}

int MOS_FileVersion::FileVersion_Save(const MOS_FileName& indexName)
{
    if (OS_FullName(indexName).empty()) return 0;
    const auto write = [this](MOS_WriteFile& out)
    {
        out.File_WriteU32(kIndexVersion);
        CON_TreeAVL::Iterator it = m_Tree.TreeAVL_Begin();
        while (CON_TreeAVL::Node* node = CON_TreeAVL::TreeAVL_IteratorNext(it))
        {
            const File* file = static_cast<File*>(node);
            MOS_FileCache_WriteKey(out, file->NodeKeyString_GetKey());
            out.File_WriteU32(file->m_Version);
        }
    };
    return MOS_FileCache_SaveIndex(indexName, write);
}

int MOS_FileVersion::FileVersion_WriteJson(uint32_t option)
{
    const auto fill = [this](JSN_Json& json)
    {
        JSN_Array* files = MOS_FileCache_JsonFiles(json, m_Tree.TreeAVL_GetCount());
        int32_t index = 0;
        CON_TreeAVL::Iterator it = m_Tree.TreeAVL_Begin();
        while (CON_TreeAVL::Node* node = CON_TreeAVL::TreeAVL_IteratorNext(it))
        {
            const File* file = static_cast<File*>(node);
            JSN_Section* entry = MOS_FileCache_JsonEntry(files, index++, file->NodeKeyString_GetKey());
            entry->Section_GetValue(JSN_View(u"version"), 1)->Value_SetInteger(file->m_Version);
        }
    };
    return MOS_FileCache_WriteJsonIndex(m_IndexName, m_IndexVersion, kIndexVersion, option, fill);
}
