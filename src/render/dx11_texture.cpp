#include "render/dx11_texture.h"

#include "render/dx11_device.h"
#include "render/dx11_resource_manager.h"

#include <algorithm>
#include <string>

using namespace port::gpu;

RTTI_DEFINE_CLASS(DX11_Texture, "DX11_Texture", DRE_Texture)

namespace
{
DX11_ResourceManager* DeviceTextureManager()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    return RTTI_IsKindOf(manager, DX11_ResourceManager::GetStaticClass()) ? static_cast<DX11_ResourceManager*>(manager)
                                                                          : nullptr;
}

bool DeviceTextureIsBlock(int32_t format)
{
    return format == int32_t(Format::BC1_UNORM) || format == int32_t(Format::BC2_UNORM) ||
           format == int32_t(Format::BC3_UNORM);
}

// Bytes per pixel of raw rows (per block for block formats); 0 for a format raw data cannot have.
uint32_t DeviceTextureRawBytes(int32_t format)
{
    switch (format)
    {
    case int32_t(Format::BC1_UNORM): return 8;
    case int32_t(Format::BC2_UNORM):
    case int32_t(Format::BC3_UNORM): return 16;
    case int32_t(Format::R8G8B8A8_UNORM): return 4;
    case int32_t(Format::R16G16B16A16_FLOAT): return 8;
    default: return 0;
    }
}
} // namespace

DX11_Texture::DX11_Texture(const MOS_StringT<24, 1>& name) : DRE_Texture(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DX11_Texture::~DX11_Texture()
{
    DX11_Texture::Resource_ReleaseDeviceObjects();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DX11_Texture::LogError(const char* method, const MOS_StringT<24, 1>& text)
{
    GetClass()->Class_Error(method, text);
}

void DX11_Texture::Texture_LimitSize(PIG_Point& out, PIG_Point size)
{
    int32_t w = 16384, h = 16384;
    if (DX11_ResourceManager* manager = DeviceTextureManager()) manager->ResourceManager_GetMaxTextureSize(w, h);
    out = {std::min(size.x, w), std::min(size.y, h)};
}

int32_t DX11_Texture::Texture_GetDeviceFormat(const DRE_MipMapChain* chain)
{
    switch (chain ? chain->m_TexelFormat : int32_t(DRE_MipMapChain::TF_NONE))
    {
    case DRE_MipMapChain::TF_BGRX8:
    case DRE_MipMapChain::TF_BGRA8: return int32_t(Format::B8G8R8A8_UNORM);
    case DRE_MipMapChain::TF_DXT1: return int32_t(Format::BC1_UNORM);
    // Blocks made by the encoder for format 3 are BC3 blocks; BC2 is for blocks read from files.
    case DRE_MipMapChain::TF_DXT3: return int32_t(chain->m_Encoded ? Format::BC3_UNORM : Format::BC2_UNORM);
    case DRE_MipMapChain::TF_DXT5: return int32_t(Format::BC3_UNORM);
    case DRE_MipMapChain::TF_RGBA8: return int32_t(Format::R8G8B8A8_UNORM);
    case DRE_MipMapChain::TF_RGBA16F: return int32_t(Format::R16G16B16A16_FLOAT);
    default: return -1;
    }
}

int32_t DX11_Texture::Resource_Prepare()
{
    if (!DRE_Texture::Resource_Prepare()) return 0;
    if (m_Flags & FLAG_CUBE)
        return !m_CubeTexture || Texture_TakeOutOfDate() ? Texture_CreateCubeTexture() : 1;
    return !m_Texture || Texture_TakeOutOfDate() ? Texture_CreateTexture() : 1;
}

int32_t DX11_Texture::Resource_ReleaseDeviceObjects()
{
    m_View.reset();
    m_Texture.reset();
    m_CubeTexture.reset();
    Texture_Account(ACCOUNT_VIDEO, 1);
    m_Format = -1;
    m_Size = {};
    m_MipCount = 0;
    return DRE_Texture::Resource_ReleaseDeviceObjects();
}

int32_t DX11_Texture::Texture_CheckLayout()
{
    const bool cube = (m_Flags & FLAG_CUBE) != 0;
    if (Texture_GetChainCount() != (cube ? 6 : 1)) return LAYOUT_NOTHING;
    const bool rightKind = cube ? (m_CubeTexture && !m_Texture) : (m_Texture && !m_CubeTexture);
    const DRE_MipMapChain* chain = Texture_GetChain(0);
    const int32_t format = Texture_GetDeviceFormat(chain);
    const int32_t levels = chain->MipMapChain_GetLevelCount();
    const int32_t first = m_FirstLevel;
    const int32_t mipCount = levels == 0 ? 0 : levels - first <= 0 ? 1 : std::min(levels, levels - first);
    const PIG_Point size =
        levels == 0 ? PIG_Point{} : chain->MipMapChain_GetLevel(std::min(first, levels - 1))->m_StorageSize;
    if (rightKind && format == m_Format && size == m_Size && mipCount == m_MipCount) return LAYOUT_REFILL;
    DX11_Texture::Resource_ReleaseDeviceObjects();
    m_Flags &= ~FLAG_RELEASED;
    Texture_TakeOutOfDate();
    m_Size = size;
    m_Format = format;
    m_MipCount = mipCount;
    return LAYOUT_CREATE;
}

int32_t DX11_Texture::UploadLevels(Texture2D* texture, int32_t faces, const char* method)
{
    DeviceContext* context = DX11_Device::GetStaticDevice()->GetContextD3D();
    for (int32_t face = 0; face < faces; ++face)
    {
        const DRE_MipMapChain* chain = Texture_GetChain(face);
        const int32_t levels = chain->MipMapChain_GetLevelCount();
        for (int32_t i = 0; i < m_MipCount; ++i)
        {
            const int32_t source = std::clamp(i + int32_t(m_FirstLevel), 0, std::max(levels - 1, 0));
            if (levels == 0) break;
            const DRE_MipMapChain::MipLevel* level = chain->MipMapChain_GetLevel(source);
            const int32_t w = std::max(1, m_Size.x >> i), h = std::max(1, m_Size.y >> i);
            const uint32_t subresource = uint32_t(i + face * m_MipCount);
            if (level->m_Bitmap && m_Format == int32_t(Format::B8G8R8A8_UNORM))
            {
                const PIG_Bitmap32& bitmap = *level->m_Bitmap;
                if (bitmap.Bitmap_GetWidth() != w || bitmap.Bitmap_GetHeight() != h)
                {
                    MOS_StringT<24, 1> text(m_Name);
                    text += " - level bitmap does not match the level size: ";
                    text += std::to_string(source).c_str();
                    LogError(method, text);
                    return 0;
                }
                context->UpdateSubresource(texture, subresource, bitmap.Bitmap_GetPixels(),
                                           uint32_t(bitmap.Bitmap_GetStride()), 0);
                continue;
            }
            if (!level->m_Data) continue;
            const uint32_t unit = DeviceTextureRawBytes(m_Format);
            if (!unit)
            {
                MOS_StringT<24, 1> text(m_Name);
                text += " - unhandled texture format: ";
                text += std::to_string(m_Format).c_str();
                LogError(method, text);
                return 0;
            }
            const bool block = DeviceTextureIsBlock(m_Format);
            const uint64_t pitch = block ? uint64_t((w + 3) / 4) * unit : uint64_t(w) * unit;
            const uint64_t rows = block ? uint64_t((h + 3) / 4) : uint64_t(h);
            if (level->m_Data->size() < pitch * rows)
            {
                MOS_StringT<24, 1> text(m_Name);
                text += " - level data shorter than the level: ";
                text += std::to_string(source).c_str();
                LogError(method, text);
                return 0;
            }
            context->UpdateSubresource(texture, subresource, level->m_Data->data(), uint32_t(pitch), 0);
        }
    }
    return 1;
}

int32_t DX11_Texture::Texture_CreateTexture()
{
    return CreateAndFill(false);
}

int32_t DX11_Texture::Texture_CreateCubeTexture()
{
    return CreateAndFill(true);
}

int32_t DX11_Texture::CreateAndFill(bool cube)
{
    const char* method = cube ? "DX11_Texture::Texture_CreateCubeTexture" : "DX11_Texture::Texture_CreateTexture";
    if (!DX11_Device::GetStaticDevice()) return 0;
    const int32_t state = Texture_CheckLayout();
    if (state == LAYOUT_NOTHING || m_Size == PIG_Point{} || m_Format < 0) return 0;
    Ref<Texture2D>& held = cube ? m_CubeTexture : m_Texture;
    if (state == LAYOUT_CREATE)
    {
        DX11_ResourceManager* manager = DeviceTextureManager();
        const bool target = !cube && Texture_GetSourceFormat() == SOURCE_RENDER_TARGET;
        Texture2D* created = nullptr;
        if (manager && cube && m_Size.x == m_Size.y)
            created = manager->CreateCubeTexture(m_Size.x, m_MipCount, Format(m_Format),
                                                 DX11_ResourceManager::USAGE_SHADER_RESOURCE);
        else if (manager && !cube)
            created = manager->CreateTexture(m_Size.x, m_Size.y, m_MipCount, Format(m_Format),
                                             target ? DX11_ResourceManager::USAGE_RENDER_TARGET
                                                    : DX11_ResourceManager::USAGE_SHADER_RESOURCE,
                                             target ? m_SampleCount : 1);
        if (!created)
        {
            MOS_StringT<24, 1> text(cube ? "cube texture creation failed for: " : "texture creation failed for: ");
            text += m_Name;
            LogError(method, text);
            return 0;
        }
        m_View.reset();
        *held.put() = created;
        Texture_Account(ACCOUNT_VIDEO, 0);
    }
    return UploadLevels(held.get(), cube ? 6 : 1, method);
}

ShaderResourceView* DX11_Texture::Texture_GetView()
{
    Resource_Prepare();
    if (m_View) return m_View.get();
    Texture2D* texture = m_Texture ? m_Texture.get() : m_CubeTexture.get();
    DX11_Device* device = DX11_Device::GetStaticDevice();
    if (!texture || !device) return nullptr;
    ShaderResourceViewDesc desc;
    desc.format = Format(m_Format);
    desc.viewDimension = m_Texture ? ViewDimension::Texture2D : ViewDimension::TextureCube;
    desc.mostDetailedMip = 0;
    desc.mipLevels = uint32_t(m_MipCount);
    if (Failed(device->GetDeviceD3D()->CreateShaderResourceView(texture, &desc, m_View.put()))) m_View.reset();
    return m_View.get();
}
