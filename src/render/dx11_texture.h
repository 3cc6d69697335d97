// The texture on the GPU port: creates its 2D or cube texture through the device's resource
// manager, uploads the chains' levels from the first used level on, refills an unchanged layout in
// place, and makes the shader-resource view. Main thread only.
#pragma once

#include "port/gpu/gpu_device.h"
#include "render/dre_texture.h"

class DX11_Texture : public DRE_Texture
{
    RTTI_DECLARE_CLASS(DX11_Texture)

public:
    enum : int32_t
    {
        LAYOUT_CREATE = 0,
        LAYOUT_REFILL = 1,
        LAYOUT_NOTHING = 2,
    };

    explicit DX11_Texture(const MOS_StringT<24, 1>& name);
    ~DX11_Texture() override;

    // Creates or refills the device texture when it is missing or out of date; 0 while the device
    // cannot be used or the texture cannot be made.
    int32_t Resource_Prepare() override;
    int32_t Resource_ReleaseDeviceObjects() override;
    int32_t Texture_HasView() override { return Texture_GetView() ? 1 : 0; }
    port::gpu::ShaderResourceView* Texture_GetShaderView() override { return Texture_GetView(); }
    // Each side lowered to the resource manager's largest texture side.
    void Texture_LimitSize(PIG_Point& out, PIG_Point size) override;

    int32_t Texture_CreateTexture();
    int32_t Texture_CreateCubeTexture();
    // The view, made when needed; null when there is none. The texture keeps the reference.
    port::gpu::ShaderResourceView* Texture_GetView();
    int32_t Texture_CheckLayout();
    // The device format of a chain's levels (-1 for none or a format the device does not take).
    static int32_t Texture_GetDeviceFormat(const DRE_MipMapChain* chain);

    port::gpu::Ref<port::gpu::Texture2D> m_Texture;
    port::gpu::Ref<port::gpu::Texture2D> m_CubeTexture;
    port::gpu::Ref<port::gpu::ShaderResourceView> m_View;
    int32_t m_Format = -1;
    PIG_Point m_Size;
    int32_t m_MipCount = 0;
    int32_t m_SampleCount = 1;

private:
    int32_t CreateAndFill(bool cube);
    int32_t UploadLevels(port::gpu::Texture2D* texture, int32_t faces, const char* method);
    void LogError(const char* method, const MOS_StringT<24, 1>& text);
};
