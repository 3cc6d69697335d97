#include "render/dx11_vertex_buffer.h"

#include "render/dx11_device.h"
#include "render/dx11_resource_manager.h"
#include "render/dx11_vertex_declaration.h"

#include <limits>
#include <string>

RTTI_DEFINE_CLASS(DX11_VertexBuffer, "DX11_VertexBuffer", DRE_VertexBuffer)
RTTI_DEFINE_CLASS(DX11_TriangleBuffer, "DX11_TriangleBuffer", DRE_TriangleBuffer)

using namespace port::gpu;

namespace
{
DX11_ResourceManager* UploadManager(const DRE_Resource* resource)
{
    DRE_ResourceManager* manager = resource->Resource_GetResourceManager();
    return RTTI_IsKindOf(manager, DX11_ResourceManager::GetStaticClass())
               ? static_cast<DX11_ResourceManager*>(manager)
               : nullptr;
}

DeviceContext* UploadContext()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    return device ? device->GetContextD3D() : nullptr;
}
} // namespace

DX11_VertexBuffer::DX11_VertexBuffer(const MOS_StringT<24, 1>& name) : DRE_VertexBuffer(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DX11_VertexBuffer::~DX11_VertexBuffer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t DX11_VertexBuffer::Resource_Prepare()
{
    if (!DRE_Resource::Resource_Prepare()) return 0;
    const int64_t size = VertexBuffer_GetExportSize();
    if (size > std::numeric_limits<int32_t>::max()) return 0;
    if (size != m_UploadedSize)
    {
        m_UploadedSize = static_cast<int32_t>(size);
        m_Buffer.reset();
    }
    if (VertexBuffer_GetCount() == 0 || size == 0) return 0;
    DX11_ResourceManager* manager = UploadManager(this);
    DeviceContext* context = UploadContext();
    if (!manager || !context) return 0;
    if (!m_Buffer)
    {
        *m_Buffer.put() = manager->CreateVertexBuffer(m_UploadedSize);
        if (!m_Buffer)
        {
            m_UploadedSize = 0;
            return 0;
        }
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    VertexBuffer_ExportVertices(bytes.data());
    context->UpdateSubresource(m_Buffer.get(), 0, bytes.data(), 0, 0);
    m_ResourceState &= ~RESOURCE_MODIFIED;
    return 1;
}

int32_t DX11_VertexBuffer::Resource_ReleaseDeviceObjects()
{
    m_Buffer.reset();
    m_UploadedSize = 0;
    return DRE_VertexBuffer::Resource_ReleaseDeviceObjects();
}

void DX11_VertexBuffer::VertexBuffer_OnVertexChanged(int32_t index)
{
    if (index == 1 && m_Declaration) m_Declaration = nullptr;
}

DX11_VertexDeclaration* DX11_VertexBuffer::VertexBuffer_GetVertexDeclaration()
{
    if (!m_Declaration)
    {
        const DRE_Vertex* exported = VertexBuffer_GetExportPrototype();
        const std::string key = std::to_string(static_cast<uint32_t>(exported->Vertex_GetFormat()));
        if (DRE_ResourceManager* manager = Resource_GetResourceManager())
            m_Declaration = manager->ResourceManager_GetVertexDeclaration(MOS_StringT<24, 1>(key.c_str()), 2);
        if (m_Declaration) m_Declaration->VertexDeclaration_SetVertex(exported);
    }
    return m_Declaration.Get();
}

DX11_TriangleBuffer::DX11_TriangleBuffer(const MOS_StringT<24, 1>& name) : DRE_TriangleBuffer(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DX11_TriangleBuffer::~DX11_TriangleBuffer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t DX11_TriangleBuffer::Resource_Prepare()
{
    if (!DRE_Resource::Resource_Prepare()) return 0;
    if (m_UploadedCount != TriangleBuffer_GetCount()) m_Buffer.reset();
    m_UploadedCount = TriangleBuffer_GetCount();
    if (m_UploadedCount == 0) return 0;
    DX11_ResourceManager* manager = UploadManager(this);
    DeviceContext* context = UploadContext();
    if (!manager || !context) return 0;
    if (!m_Buffer)
    {
        *m_Buffer.put() = manager->CreateIndexBuffer(m_UploadedCount * 12);
        if (!m_Buffer)
        {
            m_UploadedCount = 0;
            return 0;
        }
    }
    context->UpdateSubresource(m_Buffer.get(), 0, TriangleBuffer_GetData(), 0, 0);
    m_ResourceState &= ~RESOURCE_MODIFIED;
    return 1;
}

int32_t DX11_TriangleBuffer::Resource_ReleaseDeviceObjects()
{
    m_Buffer.reset();
    m_UploadedCount = 0;
    return DRE_TriangleBuffer::Resource_ReleaseDeviceObjects();
}
