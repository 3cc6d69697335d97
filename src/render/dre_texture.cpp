#include "render/dre_texture.h"

#include "render/dre_device.h"
#include "render/dre_texture_manager.h"

RTTI_DEFINE_CLASS(DRE_Texture, "DRE_Texture", DRE_Resource)

namespace
{
DRE_TextureManager* TextureAccounts()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    return device ? device->Device_GetTextureManager() : nullptr;
}
} // namespace

DRE_Texture::DRE_Texture(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    if (DRE_Device* device = DRE_Device::GetStaticDevice()) m_CreationFrame = int32_t(device->m_FrameNumber);
}

DRE_Texture::~DRE_Texture()
{
    m_Flags |= FLAG_RELEASED;
    Texture_DropData();
    m_Location.reset();
}

int32_t DRE_Texture::Resource_Prepare()
{
    if (m_Flags & FLAG_MEMORY_CHANGED)
    {
        m_Flags = (m_Flags & ~FLAG_MEMORY_CHANGED) | FLAG_OUT_OF_DATE;
        return 1;
    }
    if (!DRE_Resource::Resource_Prepare()) return 0;
    if (m_Flags & FLAG_RELEASED) m_Flags = (m_Flags & ~FLAG_RELEASED) | FLAG_OUT_OF_DATE;
    return 1;
}

int32_t DRE_Texture::Resource_ReleaseDeviceObjects()
{
    DRE_Resource::Resource_ReleaseDeviceObjects();
    m_Flags |= FLAG_RELEASED;
    return 1;
}

int32_t DRE_Texture::Texture_AllocateMipMapChains(int32_t count)
{
    if (count > 0)
    {
        m_Chains.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            m_Chains.push_back(std::make_unique<DRE_MipMapChain>());
            m_Chains.back()->m_Owner = this;
        }
    }
    if (count == 6)
        m_Flags |= FLAG_CUBE;
    else
        m_Flags &= ~FLAG_CUBE;
    return 1;
}

void DRE_Texture::Texture_DropData()
{
    m_Chains.clear();
    Texture_Account(ACCOUNT_MAIN, 1);
}

void DRE_Texture::Texture_RecordLoadFrame()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    m_LoadFrame = device ? int32_t(device->m_FrameNumber) : -1;
}

void DRE_Texture::Texture_Reset()
{
    Texture_RecordLoadFrame();
    Texture_DropData();
}

int32_t DRE_Texture::Texture_UpdateMemoryUsage(int32_t release)
{
    if (release)
    {
        Texture_DropData();
        return 1;
    }
    Texture_Account(ACCOUNT_MAIN, 0);
    m_Flags |= FLAG_MEMORY_CHANGED;
    return 0;
}

uint64_t DRE_Texture::Texture_ComputeBytes(int32_t startLevel) const
{
    if (m_Chains.empty() || !m_Chains[0]) return 0;
    const bool coarsen = (m_Flags & FLAG_COARSENABLE) != 0;
    if (!coarsen) startLevel = 0;
    const int32_t highest = std::max(m_Chains[0]->MipMapChain_GetLevelCount() - 3, 0);
    if (startLevel < 0 || (coarsen && startLevel > highest)) return 0;
    uint64_t bytes = 0;
    for (const std::unique_ptr<DRE_MipMapChain>& chain : m_Chains)
        if (chain) bytes += chain->MipMapChain_ComputeBytes(startLevel);
    return bytes;
}

void DRE_Texture::Texture_Account(int32_t which, int32_t release)
{
    DRE_TextureManager* accounts = TextureAccounts();
    if (!accounts) return;
    if (which == ACCOUNT_MAIN)
    {
        accounts->TextureManager_SubtractBytes(DRE_TextureManager::MAIN_BYTES, m_MainBytes);
        m_MainBytes = 0;
        m_Flags |= FLAG_MEMORY_CHANGED;
        if (release) return;
        m_MainBytes = Texture_ComputeBytes(0);
        accounts->TextureManager_AddBytes(DRE_TextureManager::MAIN_BYTES, m_MainBytes);
        return;
    }
    accounts->TextureManager_SubtractBytes(DRE_TextureManager::VIDEO_BYTES, m_VideoBytes);
    m_VideoBytes = 0;
    if (release) return;
    m_VideoBytes = Texture_ComputeBytes(m_FirstLevel);
    accounts->TextureManager_AddBytes(DRE_TextureManager::VIDEO_BYTES, m_VideoBytes);
}

int32_t DRE_Texture::Texture_IsValidFirstLevel(int32_t level) const
{
    if (m_Chains.empty() || !m_Chains[0] || level < 0) return 0;
    if (!(m_Flags & FLAG_COARSENABLE)) return level == 0 ? 1 : 0;
    return level <= std::max(m_Chains[0]->MipMapChain_GetLevelCount() - 3, 0) ? 1 : 0;
}

int32_t DRE_Texture::Texture_SetFirstLevel(int32_t level, int32_t mark)
{
    if (m_Chains.empty() || !m_Chains[0]) return 0;
    const uint32_t entry = m_Flags;
    const int32_t count = m_Chains[0]->MipMapChain_GetLevelCount();
    if (!(m_Flags & FLAG_FIRST_LEVEL_SET))
    {
        m_Flags |= FLAG_FIRST_LEVEL_SET;
        if (!(m_Flags & FLAG_OWNER_FIRST_LEVEL)) level = (count - 1) / 4;
    }
    if (!(entry & FLAG_COARSENABLE) || level < 0)
        level = 0;
    else if (level > count - 1)
        level = std::max(count - 1, 0);
    if (level != m_FirstLevel)
    {
        m_FirstLevel = uint8_t(level);
        if (mark) m_Flags |= FLAG_OUT_OF_DATE;
    }
    return 1;
}

int32_t DRE_Texture::Texture_SetCoarsenable(int32_t coarsenable)
{
    if (coarsenable)
        m_Flags |= FLAG_COARSENABLE;
    else
        m_Flags &= ~FLAG_COARSENABLE;
    Texture_SetFirstLevel(m_FirstLevel, 0);
    return 1;
}

uint64_t DRE_Texture::Texture_Coarsen(int32_t minimumLevels, int32_t mark)
{
    if ((m_Flags & (FLAG_COARSENABLE | FLAG_POWER_OF_TWO)) != (FLAG_COARSENABLE | FLAG_POWER_OF_TWO) ||
        m_Chains.empty())
        return 0;
    uint64_t freed = 0;
    for (std::unique_ptr<DRE_MipMapChain>& chain : m_Chains)
        if (chain)
            while (chain->MipMapChain_GetLevelCount() > minimumLevels)
            {
                const uint64_t bytes = chain->MipMapChain_DropTopLevel(minimumLevels);
                if (!bytes) break;
                freed += bytes;
            }
    if (!freed) return 0;
    ++m_CoarseningCount;
    Texture_SetFirstLevel(int32_t(m_FirstLevel) - 1, mark);
    Texture_Account(ACCOUNT_MAIN, 0);
    m_Flags |= FLAG_MEMORY_CHANGED;
    return freed;
}

int32_t DRE_Texture::Texture_TakeOutOfDate()
{
    if (!(m_Flags & FLAG_OUT_OF_DATE)) return 0;
    m_Flags &= ~FLAG_OUT_OF_DATE;
    return 1;
}

const DRE_Alpha::ALPHA_STATE& DRE_Texture::Texture_GetAlphaState() const
{
    if (m_Chains.empty() || !m_Chains[0]) return DRE_Alpha::GetStaticDefault()->m_State;
    return m_Chains[0]->m_AlphaState;
}

void DRE_Texture::Texture_LogWarn(const char* method, const MOS_StringT<24, 1>& text)
{
    DRE_Texture::GetStaticClass()->Class_Warn(method, text);
}
