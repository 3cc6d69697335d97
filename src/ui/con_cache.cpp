/*
 * Resolves a name to a file, loads its video once and hands out a counted handle. Allocate
 * normalises the name, looks for a live entry with that key, and only on a miss goes to
 * ResolveFileName and the loader; Unlock counts down and frees. The key is the normalised name as
 * asked for, not the path found, and a null data pointer is what marks an entry as free.
 */
#include "ui/con_cache.h"

#include "base/mos_terminate.h"
#include "base/os_log.h"
#include "files/mos_file.h"
#include "picture/pig_video.h"

CON_Cache::CON_Cache()
{
    m_Entries.reserve(16);
}

CON_Cache::~CON_Cache()
{
    Clear();
}

void CON_Cache::Clear()
{
    // Only the data goes: the entries keep their positions, and the null pointer makes GetData
    // answer null for handles given out earlier.
    for (Entry& entry : m_Entries) entry.data.reset();
}

int32_t CON_Cache::ResolveFileName(const MOS_FileName& normalized, MOS_FileName& found) const
{
    if (m_VerbatimNames)
    {
        found = normalized;
        return 1;
    }
    // Base folder "v/", name "clip" and extension "avi" give first = "v/clip" and second =
    // "v/clip.avi". Nothing puts a separator between folder and name here. The first is tried
    // first unless m_SearchFlag is set, which swaps the two.
    MOS_StringT<24, 1> joined = m_BaseFolder.FileName_GetFullName();
    joined += normalized.FileName_GetFullName();
    const MOS_FileName first(joined);
    MOS_FileName second = first;
    const bool hasSecond =
        !m_DefaultExtension.StringMemory_IsEmpty() &&
        !first.FileName_HasExtension(MOS_StringTemp(m_DefaultExtension.StringMemory_GetText(),
                                                    m_DefaultExtension.StringMemory_GetLength()),
                                     1);
    if (hasSecond)
    {
        MOS_StringT<24, 1> name = first.FileName_GetDirectory();
        name += first.FileName_GetName();
        name += ".";
        name += m_DefaultExtension;
        second = MOS_FileName(name);
    }
    const MOS_FileName* order[2] = {&first, hasSecond ? &second : nullptr};
    if (hasSecond && m_SearchFlag) std::swap(order[0], order[1]);
    for (const MOS_FileName* candidate : order)
        if (candidate && MOS_FileName_Exists(*candidate, 0))
        {
            found = *candidate;
            return 1;
        }
    return 0;
}

int32_t CON_Cache::Allocate(const MOS_FileName& fileName)
{
    if (m_Disabled) return 0;
    MOS_FileName normalized = fileName;
    normalized.FileName_Normalize(1);
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].data && m_Entries[i].fileName.FileName_IsEqual(normalized))
        {
            ++m_Entries[i].referenceCount;
            return int32_t(i) + 1;
        }
    MOS_FileName found;
    if (!ResolveFileName(normalized, found))
    {
        if (OS_IsLogFileActiveStatic())
        {
            MOS_StringT<24, 1> line("CON_Cache::Allocate() file not found: ");
            line += fileName.FileName_GetFullName();
            MOS_LogWriteString(line);
        }
        return 0;
    }
    // The lowest free entry is taken before the vector grows; entries are never erased, so a
    // handle keeps its position. The reference below is taken after emplace_back, which may move
    // the entries.
    size_t slot = 0;
    while (slot < m_Entries.size() && m_Entries[slot].data) ++slot;
    if (slot == m_Entries.size()) m_Entries.emplace_back();
    Entry& entry = m_Entries[slot];
    entry.referenceCount = 1;
    entry.data = std::make_unique<PIG_Video>();
    entry.fileName = normalized;
    if (entry.data->Load(found)) return int32_t(slot) + 1;
    // A failed load hands the entry back as free, so a later Allocate can use it and the failed
    // video is not found by name.
    entry.data.reset();
    entry.referenceCount = 0;
    entry.fileName.FileName_Clear();
    if (OS_IsLogFileActiveStatic())
    {
        MOS_StringT<24, 1> line("CON_Cache::Allocate() error at loading file \"");
        line += m_BaseFolder.FileName_GetFullName();
        line += normalized.FileName_GetFullName();
        line += "\"";
        MOS_LogWriteString(line);
    }
    return 0;
}

PIG_Video* CON_Cache::GetData(int32_t handle) const
{
    if (m_Disabled || handle < 1 || handle > int32_t(m_Entries.size())) return nullptr;
    return m_Entries[size_t(handle - 1)].data.get();
}

int32_t CON_Cache::GetReferenceCount(int32_t handle) const
{
    if (handle < 1 || handle > int32_t(m_Entries.size())) return 0;
    return m_Entries[size_t(handle - 1)].referenceCount;
}

int32_t CON_Cache::Unlock(int32_t handle)
{
    if (m_Disabled || handle == 0) return 0;
    if (handle < 1 || handle > int32_t(m_Entries.size()) || !m_Entries[size_t(handle - 1)].data)
    {
        if (MOS_CheckFlag)
        {
            // Cleared before the stop, so a further bad handle met while stopping does not stop
            // again here.
            MOS_CheckFlag = 0;
            MOS_Terminate("CON_Cache::Unlock()", "tried to unlock data which has not been allocated before");
        }
        return 0;
    }
    Entry& entry = m_Entries[size_t(handle - 1)];
    if (--entry.referenceCount > 0) return entry.referenceCount;
    entry.data.reset();
    entry.referenceCount = 0;
    return 0;
}
