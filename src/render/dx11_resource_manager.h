// The resource manager of the GPU device: answers the device's resource classes and creates the
// port's textures and buffers for them. The creation operations keep no state and take no lock.
#pragma once

#include "port/gpu/gpu_device.h"
#include "render/dre_resource_manager.h"

#include <string>

class DX11_ResourceManager : public DRE_ResourceManager
{
    RTTI_DECLARE_CLASS(DX11_ResourceManager)

public:
    enum USAGE : int32_t
    {
        USAGE_SHADER_RESOURCE = 0,
        USAGE_DYNAMIC = 1,
        USAGE_RENDER_TARGET = 2,
    };

    // Resources are made on the render device's current port device (a lost device is replaced).
    DX11_ResourceManager();
    ~DX11_ResourceManager() override;

    void ResourceManager_GetMaxTextureSize(int32_t& width, int32_t& height) const override;
    int32_t ResourceManager_GetMaxTriangles() const override { return 2147483647; }
    int32_t ResourceManager_GetMaxVertices() const override { return 2147483647; }
    DRE_Texture* ResourceManager_GetTexture(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_Shader* ResourceManager_GetShader(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_Mesh* ResourceManager_GetMesh(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_FrameBuffer* ResourceManager_GetFrameBuffer(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_FrameBuffer* ResourceManager_GetShadowBuffer(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_VertexBuffer* ResourceManager_GetVertexBuffer(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_TriangleBuffer* ResourceManager_GetTriangleBuffer(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_VertexDeclaration* ResourceManager_GetVertexDeclaration(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_Bitmap* ResourceManager_GetBitmap(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_SkyBox* ResourceManager_GetSkyBox(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_Debug* ResourceManager_GetDebug(const MOS_StringT<24, 1>& name, int32_t mode) override;
    DRE_Particle* ResourceManager_GetParticle(const MOS_StringT<24, 1>& name, int32_t mode) override;

    // Empty resources for their owners to fill; the caller owns the result (one reference), null
    // when refused or failed. The sample count counts for render targets (kind 2) only.
    port::gpu::Texture2D* CreateTexture(int32_t width, int32_t height, int32_t mipLevels, port::gpu::Format format,
                                        int32_t usage, int32_t sampleCount);
    port::gpu::Texture2D* CreateCubeTexture(int32_t edge, int32_t mipLevels, port::gpu::Format format, int32_t usage);
    port::gpu::Buffer* CreateIndexBuffer(int32_t bytes);
    port::gpu::Buffer* CreateVertexBuffer(int32_t bytes);

private:
    // The render device's port device; null before it exists.
    static port::gpu::Device* CurrentDevice();
    port::gpu::Texture2D* CreateTextureDesc(port::gpu::Texture2DDesc& desc, int32_t usage, int32_t sampleCount,
                                            const char* method, const char* failure);
    port::gpu::Buffer* CreateBuffer(int32_t bytes, uint32_t bind, const char* method, const char* failure);
    void Warn(const char* method, const std::string& text);
};
