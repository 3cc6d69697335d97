/*
 * Answers lookups of named resources with the device's classes and creates empty textures and
 * buffers on the current device. The named lookups pass a class, a name, a mode and a maker
 * function to ResourceManager_FindOrCreate and cast what comes back. The creation operations fill
 * in a description and go through CreateTextureDesc or CreateBuffer, which log a failure with its
 * code. Both ask CurrentDevice anew on each call and keep no device pointer, so a replaced device
 * is picked up by the next creation.
 */
#include "render/dx11_resource_manager.h"

#include "render/dx11_bitmap.h"
#include "render/dx11_debug.h"
#include "render/dx11_device.h"
#include "render/dx11_frame_buffer.h"
#include "render/dx11_mesh.h"
#include "render/dx11_particle.h"
#include "render/dx11_shader.h"
#include "render/dx11_shadow_buffer.h"
#include "render/dx11_sky_box.h"
#include "render/dx11_texture.h"
#include "render/dx11_vertex_buffer.h"
#include "render/dx11_vertex_declaration.h"

#include <string>

using namespace port::gpu;

RTTI_DEFINE_CLASS(DX11_ResourceManager, "DX11_ResourceManager", DRE_ResourceManager)

DX11_ResourceManager::DX11_ResourceManager()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// A device whose context is absent counts as no device, so callers need to test only the one
// pointer.
Device* DX11_ResourceManager::CurrentDevice()
{
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    return owner && owner->GetContextD3D() ? owner->GetDeviceD3D() : nullptr;
}

DX11_ResourceManager::~DX11_ResourceManager()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Fixed figures, not asked of the device. CreateTexture and CreateCubeTexture refuse by them, so a
// change here moves their limits too.
void DX11_ResourceManager::ResourceManager_GetMaxTextureSize(int32_t& width, int32_t& height) const
{
    width = 16384;
    height = 16384;
}

// The class and the maker must name the same type: the cast back from the common base is a
// static_cast, which checks nothing at run time. The same holds for the lookups below.
DRE_Texture* DX11_ResourceManager::ResourceManager_GetTexture(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Texture*>(
        ResourceManager_FindOrCreate(DX11_Texture::GetStaticClass(), name, mode, &Make<DX11_Texture>));
}

DRE_Shader* DX11_ResourceManager::ResourceManager_GetShader(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Shader*>(
        ResourceManager_FindOrCreate(DX11_Shader::GetStaticClass(), name, mode, &Make<DX11_Shader>));
}

DRE_Mesh* DX11_ResourceManager::ResourceManager_GetMesh(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Mesh*>(
        ResourceManager_FindOrCreate(DX11_Mesh::GetStaticClass(), name, mode, &Make<DX11_Mesh>));
}

DRE_FrameBuffer* DX11_ResourceManager::ResourceManager_GetFrameBuffer(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_FrameBuffer*>(
        ResourceManager_FindOrCreate(DX11_FrameBuffer::GetStaticClass(), name, mode, &Make<DX11_FrameBuffer>));
}

// Looked up under its own class but handed out as a frame buffer, so users test the class before
// casting down, as DX11_Shader::Shader_SetShadowMap does.
DRE_FrameBuffer* DX11_ResourceManager::ResourceManager_GetShadowBuffer(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_FrameBuffer*>(
        ResourceManager_FindOrCreate(DX11_ShadowBuffer::GetStaticClass(), name, mode, &Make<DX11_ShadowBuffer>));
}

DRE_VertexBuffer* DX11_ResourceManager::ResourceManager_GetVertexBuffer(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_VertexBuffer*>(
        ResourceManager_FindOrCreate(DX11_VertexBuffer::GetStaticClass(), name, mode, &Make<DX11_VertexBuffer>));
}

DRE_TriangleBuffer* DX11_ResourceManager::ResourceManager_GetTriangleBuffer(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_TriangleBuffer*>(
        ResourceManager_FindOrCreate(DX11_TriangleBuffer::GetStaticClass(), name, mode, &Make<DX11_TriangleBuffer>));
}

DRE_VertexDeclaration* DX11_ResourceManager::ResourceManager_GetVertexDeclaration(const MOS_StringT<24, 1>& name,
                                                                                  int32_t mode)
{
    return static_cast<DRE_VertexDeclaration*>(ResourceManager_FindOrCreate(
        DX11_VertexDeclaration::GetStaticClass(), name, mode, &Make<DX11_VertexDeclaration>));
}

DRE_Bitmap* DX11_ResourceManager::ResourceManager_GetBitmap(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Bitmap*>(
        ResourceManager_FindOrCreate(DX11_Bitmap::GetStaticClass(), name, mode, &Make<DX11_Bitmap>));
}

DRE_SkyBox* DX11_ResourceManager::ResourceManager_GetSkyBox(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_SkyBox*>(
        ResourceManager_FindOrCreate(DX11_SkyBox::GetStaticClass(), name, mode, &Make<DX11_SkyBox>));
}

DRE_Debug* DX11_ResourceManager::ResourceManager_GetDebug(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Debug*>(
        ResourceManager_FindOrCreate(DX11_Debug::GetStaticClass(), name, mode, &Make<DX11_Debug>));
}

DRE_Particle* DX11_ResourceManager::ResourceManager_GetParticle(const MOS_StringT<24, 1>& name, int32_t mode)
{
    return static_cast<DRE_Particle*>(
        ResourceManager_FindOrCreate(DX11_Particle::GetStaticClass(), name, mode, &Make<DX11_Particle>));
}

void DX11_ResourceManager::Warn(const char* method, const std::string& text)
{
    GetClass()->Class_Warn(method, text.c_str());
}

// Finishes a description whose size, format and array size the caller has set: the usage picks the
// bind flags and the CPU access. An unknown usage is warned about and gives null; a missing device
// gives null without a warning.
Texture2D* DX11_ResourceManager::CreateTextureDesc(Texture2DDesc& desc, int32_t usage, int32_t sampleCount,
                                                   const char* method, const char* failure)
{
    switch (usage)
    {
    case USAGE_SHADER_RESOURCE:
        desc.usage = Usage::Default;
        desc.bindFlags = Bind::ShaderResource;
        break;
    case USAGE_DYNAMIC:
        desc.usage = Usage::Dynamic;
        desc.bindFlags = Bind::ShaderResource;
        // Dynamic usage goes with CPU write access; without the flag the texture could not be
        // mapped for writing.
        desc.cpuAccessFlags = CpuAccess::Write;
        break;
    case USAGE_RENDER_TARGET:
        desc.usage = Usage::Default;
        desc.bindFlags = Bind::ShaderResource | Bind::RenderTarget;
        // A count of 0 or less keeps the single sample that the callers put into the description.
        if (sampleCount > 0) desc.sampleDesc.count = uint32_t(sampleCount);
        break;
    default:
        Warn(method, "Illegal texture usage specified.");
        return nullptr;
    }
    Texture2D* texture = nullptr;
    Device* device = CurrentDevice();
    if (!device) return nullptr;
    Result r = device->CreateTexture2D(desc, &texture);
    // The failure texts end in "error = ", so the code can be appended as it is.
    if (Failed(r)) Warn(method, failure + std::to_string(ResultCode(r)));
    return texture;
}

// Width and height must be positive: they are converted to unsigned and only their upper limit is
// tested here.
Texture2D* DX11_ResourceManager::CreateTexture(int32_t width, int32_t height, int32_t mipLevels, Format format,
                                               int32_t usage, int32_t sampleCount)
{
    int32_t maxW = 0, maxH = 0;
    ResourceManager_GetMaxTextureSize(maxW, maxH);
    // Refused without a warning: 16384 x 16384 passes, 16385 x 1 gives null.
    if (width > maxW || height > maxH) return nullptr;
    Texture2DDesc desc;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.mipLevels = uint32_t(mipLevels);
    desc.arraySize = 1;
    desc.format = format;
    desc.sampleDesc = {1, 0};
    return CreateTextureDesc(desc, usage, sampleCount, "DX11_ResourceManager::CreateTexture",
                             "could not create texture, error = ");
}

// The six faces are the six slices of a texture array, and one edge length serves as width and
// height because cube faces are square. The sample count handed on is 1, so a cube used as a
// render target is not multisampled.
Texture2D* DX11_ResourceManager::CreateCubeTexture(int32_t edge, int32_t mipLevels, Format format, int32_t usage)
{
    int32_t maxW = 0, maxH = 0;
    ResourceManager_GetMaxTextureSize(maxW, maxH);
    if (edge > maxW || edge > maxH) return nullptr;
    Texture2DDesc desc;
    desc.width = desc.height = uint32_t(edge);
    desc.mipLevels = uint32_t(mipLevels);
    desc.arraySize = 6;
    desc.format = format;
    desc.sampleDesc = {1, 0};
    // Without this flag the six slices would be a plain array, over which no cube view can be
    // made.
    desc.miscFlags = ResourceMisc::TextureCube;
    return CreateTextureDesc(desc, usage, 1, "DX11_ResourceManager::CreateCubeTexture",
                             "could not create cube texture, error = ");
}

// The buffer is made without initial data, so its owner must fill it before a draw reads it.
// Default usage means that it is filled through the context, not by mapping.
Buffer* DX11_ResourceManager::CreateBuffer(int32_t bytes, uint32_t bind, const char* method, const char* failure)
{
    BufferDesc desc;
    desc.byteWidth = uint32_t(bytes);
    desc.usage = Usage::Default;
    desc.bindFlags = bind;
    Buffer* buffer = nullptr;
    Device* device = CurrentDevice();
    if (!device) return nullptr;
    Result r = device->CreateBuffer(desc, nullptr, &buffer);
    if (Failed(r)) Warn(method, failure + std::to_string(ResultCode(r)));
    return buffer;
}

// DX11_Shader draws with 32-bit indices, so a triangle takes 12 bytes: 100 triangles need 1200.
Buffer* DX11_ResourceManager::CreateIndexBuffer(int32_t bytes)
{
    return CreateBuffer(bytes, Bind::IndexBuffer, "DX11_ResourceManager::CreateIndexBuffer",
                        "could not create index buffer, error = ");
}

// DX11_Shader steps through it by the data size of the buffer's export vertex, so the bytes needed
// are that size times the number of vertices.
Buffer* DX11_ResourceManager::CreateVertexBuffer(int32_t bytes)
{
    return CreateBuffer(bytes, Bind::VertexBuffer, "DX11_ResourceManager::CreateVertexBuffer",
                        "could not create vertex buffer, error = ");
}
