#include "render/scene/ren_coarsener.h"

#include "base/mos_terminate.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "render/dre_device.h"
#include "render/dre_fragment.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_manager.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material.h"

#include <algorithm>
#include <string>

RTTI_DEFINE_CLASS(REN_Coarsener, "REN_Coarsener", RTTI_Node)

namespace
{
DRE_TextureManager* CoarsenerAccounts()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    return device ? device->Device_GetTextureManager() : nullptr;
}

// One main-memory drop: every chain with more than four levels loses its largest one.
uint64_t CoarsenerDropTopLevel(DRE_Texture* texture)
{
    if (texture->Texture_GetChainCount() == 0 || !texture->Texture_GetChain(0)) return 0;
    const int32_t levels = texture->Texture_GetChain(0)->MipMapChain_GetLevelCount();
    return texture->Texture_Coarsen(std::max(4, levels - 1), 0);
}
} // namespace

void REN_Visual::Visual_CoarseningExportTextures(const MAT_Vector3& camera, std::vector<DRE_Texture*>& out)
{
    DRE_Mesh* mesh = Visual_GetMesh();
    if (!mesh) return;
    const float f = m_Scale * m_Scale / std::max(0.0001f, (m_Centre.origin - camera).Vector3_GetLengthSquared());
    const DRE_Substitution* substitutions = m_Instance.m_Substitution.Get();
    for (int32_t i = 0, n = mesh->Mesh_GetFragmentCount(); i < n; ++i)
    {
        DRE_Fragment* fragment = mesh->Mesh_GetFragment(i);
        if (!fragment)
        {
            if (MOS_CheckFlag)
            {
                MOS_CheckFlag = 0;
                MOS_Terminate("REN_Visual::Visual_CoarseningExportTextures", "fragment is null");
            }
            continue;
        }
        DRE_Material* material = fragment->Fragment_GetMaterial();
        if (!material) continue;
        const DRE_MaterialProperties& properties = material->m_Properties;
        DRE_Texture* texture = properties.Diffuse.m_Value.Diffuse_GetTexture(substitutions);
        if (!texture || (texture->m_Flags & DRE_Texture::FLAG_RELEASED)) continue;
        const DRE_MaterialDimension& dimension = properties.Dimension.m_Value;
        if (!dimension.DimensionIsValid.m_Value || texture->Texture_GetChainCount() == 0 || !texture->Texture_GetChain(0))
            continue;
        const float key = float(texture->Texture_GetChain(0)->m_PixelCount) * dimension.DimensionAreaTexel.m_Value /
                          (dimension.DimensionAreaModel.m_Value * f);
        if (!(texture->m_Flags & DRE_Texture::FLAG_COARSEN_METRIC))
        {
            texture->m_Flags |= DRE_Texture::FLAG_COARSEN_METRIC;
            texture->m_CoarseningMetric = key;
            out.push_back(texture);
        }
        else if (key < texture->m_CoarseningMetric)
            texture->m_CoarseningMetric = key;
    }
}

int32_t REN_Coarsener::HeapTexture::HeapTexture_Init(DRE_Texture* texture, int32_t startLevel, uint64_t& required,
                                                     uint64_t& actual)
{
    if (!texture || !(texture->m_Flags & DRE_Texture::FLAG_COARSEN_METRIC)) return 0;
    texture->m_Flags &= ~DRE_Texture::FLAG_COARSEN_METRIC;
    m_Key = texture->m_CoarseningMetric;
    if (!texture->Texture_IsValidFirstLevel(1)) return 0;
    m_Texture = texture;
    // A start level above 0 steps down to one the texture may start at and is applied at once.
    m_Level = std::max(startLevel, 0);
    while (m_Level > 0 && !texture->Texture_IsValidFirstLevel(m_Level)) --m_Level;
    if (m_Level > 0) texture->Texture_SetFirstLevel(m_Level, 1);
    m_Bytes = texture->Texture_ComputeBytes(m_Level);
    required += m_Bytes;
    m_CurrentBytes = texture->Texture_ComputeBytes(texture->m_FirstLevel);
    actual += m_CurrentBytes;
    return 1;
}

REN_Coarsener::REN_Coarsener(int32_t startLevel)
    : REN_Coarsener(startLevel, OS_GetInstance() ? &OS_GetInstance()->OS_GetCommandLine() : nullptr,
                    OS_GetDoNotTellFlag())
{
}

REN_Coarsener::REN_Coarsener(int32_t startLevel, const OS_CommandLine* commandLine, int32_t doNotTell)
    : m_StartLevel(startLevel)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Tell = doNotTell && commandLine && commandLine->CommandLine_HasParameter(u"-texturecoarser") ? 1 : 0;
}

REN_Coarsener::~REN_Coarsener()
{
    Coarsener_Reset(0);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void REN_Coarsener::Coarsener_ReleaseEntries()
{
    for (int32_t i = 0; i < m_EntryCount; ++i) m_Entries[size_t(i)].m_Texture = nullptr;
}

void REN_Coarsener::Coarsener_Reset(int32_t keepLists)
{
    Coarsener_ReleaseEntries();
    m_Entries.reset();
    m_EntryCount = 0;
    if (keepLists) return;
    m_Candidates.clear();
    m_Changes.clear();
    m_Front = 0;
    m_Back = -1;
    for (int32_t i = 0; i < kBucketCount - 1; ++i) m_Buckets[i].clear();
    m_Flags &= ~FLAG_FROM_BACK;
}

uint64_t REN_Coarsener::Coarsener_AdjustTextureMemoryVideo(REN_VisualHost* scene, int32_t maxChanges,
                                                           int32_t recollect, int32_t sceneChanged)
{
    DRE_TextureManager* accounts = CoarsenerAccounts();
    if (!accounts) return 0;
    const uint64_t budget = accounts->TextureManager_GetBytes(DRE_TextureManager::VIDEO_BUDGET);
    if (sceneChanged || scene != m_Scene || (recollect && m_Back < m_Front))
    {
        m_Scene = scene;
        if (!Coarsener_Collect(budget)) return 0;
        m_Front = 0;
        m_Back = int32_t(m_Changes.size()) - 1;
        m_Flags &= ~FLAG_FROM_BACK;
    }
    int32_t changes = 0;
    while (changes < maxChanges && m_Back >= m_Front)
    {
        HeapTexture* entry;
        if (m_Flags & FLAG_FROM_BACK)
        {
            entry = Coarsener_GetChange(m_Back--);
            m_Flags &= ~FLAG_FROM_BACK;
        }
        else
        {
            entry = Coarsener_GetChange(m_Front++);
            m_Flags |= FLAG_FROM_BACK;
        }
        if (DRE_Texture* texture = entry->m_Texture.Get())
        {
            m_ActualBytes = m_ActualBytes + entry->m_Bytes - entry->m_CurrentBytes;
            if (texture->Texture_SetFirstLevel(entry->m_Level, 1)) ++changes;
        }
        entry->m_Texture = nullptr;
    }
    if (changes > 0 && m_Tell) Coarsener_LogChanges(budget, changes);
    return m_ActualBytes;
}

uint64_t REN_Coarsener::Coarsener_AdjustTextureMemoryVideoForFrame(REN_VisualHost* scene, int32_t viewportMode,
                                                                   int32_t sceneFrameCount, int32_t& sceneChanged)
{
    const int32_t changed = sceneChanged ? 1 : 0;
    sceneChanged = 0;
    const int32_t maxChanges = (viewportMode == 1 || viewportMode == 2) ? 10 : 20;
    return Coarsener_AdjustTextureMemoryVideo(scene, maxChanges, sceneFrameCount % kRecollectFrames == 0 ? 1 : 0,
                                              changed);
}

void REN_Coarsener::Coarsener_LogChanges(uint64_t budget, int32_t changes)
{
    RTTI_Class* cls = GetClass();
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_INFO, cls)) return;
    const char* method = "REN_Coarsener::Coarsener_AdjustTextureMemoryVideo";
    const std::string bytes = "maximum/required/actual vid-mem: " + std::to_string(budget) + " / " +
                              std::to_string(m_RequiredBytes) + " / " + std::to_string(m_ActualBytes);
    const std::string count = "number of modified textures: " + std::to_string(changes);
    cls->Class_Log(RTTI_Class::LOG_INFO, method, MOS_StringT<24, 1>(bytes.c_str()));
    cls->Class_Log(RTTI_Class::LOG_INFO, method, MOS_StringT<24, 1>(count.c_str()));
}

uint64_t REN_Coarsener::Coarsener_Collect(uint64_t budget)
{
    Coarsener_Reset(0);
    m_RequiredBytes = 0;
    m_ActualBytes = 0;
    if (!m_Scene) return 0;
    CON_ListDLL<REN_Visual>* visuals = m_Scene->VisualHost_GetAllVisuals();
    DOB_Transformation* transformation = m_Scene->VisualHost_GetTransformation();
    if (!visuals || !visuals->ListDLL_GetFirst() || !transformation) return 0;
    const MAT_Vector3 camera = transformation->Transformation_GetCameraCoordinateSystem().origin;
    CON_ListDLL<REN_Visual>::Iterator it;
    for (REN_Visual* visual = it.Iterator_First(*visuals); visual; visual = it.Iterator_Next())
        visual->Visual_CoarseningExportTextures(camera, m_Candidates);
    if (m_Candidates.empty()) return 0;

    m_Entries = std::make_unique<HeapTexture[]>(m_Candidates.size());
    for (DRE_Texture* texture : m_Candidates)
        if (m_Entries[size_t(m_EntryCount)].HeapTexture_Init(texture, m_StartLevel, m_RequiredBytes, m_ActualBytes))
            ++m_EntryCount;
    std::span<HeapTexture> entries(m_Entries.get(), size_t(m_EntryCount));
    if (!entries.empty() && (budget < m_ActualBytes || m_RequiredBytes != m_ActualBytes))
    {
        Coarsener_Distribute(m_RequiredBytes, budget, entries);
        for (HeapTexture& entry : entries)
            if (entry.m_Texture && entry.m_Texture->m_FirstLevel != entry.m_Level)
                m_Changes.push_back({&entry, entry.m_Key});
        if (m_Changes.size() >= 2) REN_SortByKey(&m_Changes.front(), &m_Changes.back());
        if (m_Changes.empty()) Coarsener_ReleaseEntries();
    }
    else
        Coarsener_ReleaseEntries();
    return m_ActualBytes;
}

uint64_t REN_Coarsener::Coarsener_Distribute(uint64_t required, uint64_t budget, std::span<HeapTexture> entries)
{
    m_Heap.Heap_SetOrder(0);
    m_Heap.Heap_Reset(int32_t(entries.size()));
    for (HeapTexture& entry : entries) m_Heap.Heap_Push(&entry);
    if (required <= budget) return required;
    uint64_t total = required;
    while (HeapTexture* entry = m_Heap.Heap_Pop())
    {
        DRE_Texture* texture = entry->m_Texture.Get();
        if (texture && texture->Texture_IsValidFirstLevel(entry->m_Level + 1))
        {
            entry->m_Key *= 0.25f;
            ++entry->m_Level;
            const uint64_t bytes = texture->Texture_ComputeBytes(entry->m_Level);
            total -= entry->m_Bytes - bytes;
            const bool changed = bytes != entry->m_Bytes;
            entry->m_Bytes = bytes;
            if (changed && texture->Texture_IsValidFirstLevel(entry->m_Level + 1)) m_Heap.Heap_Push(entry);
        }
        if (total <= budget) break;
    }
    return total;
}

int32_t REN_Coarsener::Coarsener_IsMainMemoryExceeded() const
{
    DRE_TextureManager* accounts = CoarsenerAccounts();
    if (!accounts) return 0;
    return accounts->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES) >
                   accounts->TextureManager_GetBytes(DRE_TextureManager::MAIN_BUDGET)
               ? 1
               : 0;
}

void REN_Coarsener::Coarsener_AdjustTextureMemoryMain(int32_t marginMiB, std::span<DRE_Texture* const> protectedTextures)
{
    DRE_TextureManager* accounts = CoarsenerAccounts();
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    if (!accounts || !manager) return;
    const uint64_t budget = accounts->TextureManager_GetBytes(DRE_TextureManager::MAIN_BUDGET);
    if (budget >= accounts->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES)) return;
    const uint64_t margin = uint64_t(std::max(marginMiB, 0)) << 20;
    const uint64_t target = margin <= budget / 2 ? budget - margin : budget / 2;

    std::vector<DRE_Texture*>& all = m_Buckets[kBucketCount - 1];
    all.clear();
    CON_Array1D<RTTI_Node*, 0> nodes;
    manager->Manager_CollectNodes(DRE_Texture::GetStaticClass(), nodes);
    for (int32_t i = 0; i < nodes.Array_GetCount(); ++i) all.push_back(static_cast<DRE_Texture*>(nodes[i]));
    for (DRE_Texture* texture : all) texture->m_Flags &= ~DRE_Texture::FLAG_KEEP;
    for (DRE_Texture* texture : protectedTextures)
        if (texture) texture->m_Flags |= DRE_Texture::FLAG_KEEP;
    for (int32_t i = 0; i < kBucketCount - 1; ++i) m_Buckets[i].clear();
    for (DRE_Texture* texture : all)
        if (!(texture->m_Flags & DRE_Texture::FLAG_KEEP))
            m_Buckets[std::min<int32_t>(texture->m_FirstLevel, kBucketCount - 2)].push_back(texture);
    for (DRE_Texture* texture : protectedTextures)
        if (texture) texture->m_Flags &= ~DRE_Texture::FLAG_KEEP;

    for (int32_t round = 1;; ++round)
    {
        int32_t dropped = 0;
        for (int32_t b = kBucketCount - 2; b >= 0; --b)
        {
            std::vector<DRE_Texture*>& bucket = m_Buckets[b];
            for (size_t i = 0; i < bucket.size(); ++i)
            {
                DRE_Texture* texture = bucket[i];
                if (!texture || texture->m_CoarseningCount >= round) continue;
                bucket[i] = nullptr;
                if (!CoarsenerDropTopLevel(texture)) continue;
                dropped = 1;
                if (accounts->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES) <= target) return;
                if (b > 0) m_Buckets[b - 1].push_back(texture);
            }
        }
        if (!dropped) return;
    }
}
