// The geometry buffers on the GPU device: the vertices exported into a vertex buffer and the
// triangles into a 32-bit index buffer, uploaded when modified. Main thread only; both must be held
// by the device's resource manager.
#pragma once

#include "port/gpu/gpu_device.h"
#include "render/dre_vertex_buffer.h"
#include "runtime/rtti_instance_count.h"

class DX11_VertexDeclaration;

class DX11_VertexBuffer : public DRE_VertexBuffer, private RTTI_InstanceCount<DX11_VertexBuffer>
{
    RTTI_DECLARE_CLASS(DX11_VertexBuffer)

public:
    explicit DX11_VertexBuffer(const MOS_StringT<24, 1>& name);
    ~DX11_VertexBuffer() override;

    // Uploads the vertices in the export format; 1 uploaded, 0 without a usable device, without
    // vertices or when the buffer could not be made.
    int32_t Resource_Prepare() override;
    int32_t Resource_ReleaseDeviceObjects() override;
    void VertexBuffer_OnVertexChanged(int32_t index) override;

    // The declaration of the export format, shared by format; null when none could be had.
    DX11_VertexDeclaration* VertexBuffer_GetVertexDeclaration();
    port::gpu::Buffer* VertexBuffer_GetBufferD3D() const { return m_Buffer.get(); }
    int32_t VertexBuffer_GetUploadedSize() const { return m_UploadedSize; }

private:
    int32_t m_UploadedSize = 0;
    port::gpu::Ref<port::gpu::Buffer> m_Buffer;
    RTTI_Reference<DX11_VertexDeclaration> m_Declaration;
};

class DX11_TriangleBuffer : public DRE_TriangleBuffer
{
    RTTI_DECLARE_CLASS(DX11_TriangleBuffer)

public:
    explicit DX11_TriangleBuffer(const MOS_StringT<24, 1>& name);
    ~DX11_TriangleBuffer() override;

    int32_t Resource_Prepare() override;
    int32_t Resource_ReleaseDeviceObjects() override;

    port::gpu::Buffer* TriangleBuffer_GetBufferD3D() const { return m_Buffer.get(); }
    int32_t TriangleBuffer_GetUploadedCount() const { return m_UploadedCount; }

private:
    port::gpu::Ref<port::gpu::Buffer> m_Buffer;
    int32_t m_UploadedCount = 0;
};
