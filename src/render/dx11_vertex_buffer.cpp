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

// Makes the resource's buffer when it has none (create asks the manager for it), uploads the data
// (asked of data once the buffer exists) into it and marks the device copy current: 1. 0 without a
// device, or when the buffer cannot be made (the uploaded amount is then cleared).
template <class Data, class Create>
int32_t UploadBuffer(DRE_Resource* resource, Ref<Buffer>& buffer, int32_t& uploaded, Data data, Create create)
{
    DX11_ResourceManager* manager = UploadManager(resource);
    DeviceContext* context = UploadContext();
    if (!manager || !context) return 0;
    if (!buffer)
    {
        *buffer.put() = create(*manager);
        if (!buffer)
        {
            uploaded = 0;
            return 0;
        }
    }
    context->UpdateSubresource(buffer.get(), 0, data(), 0, 0);
    resource->m_ResourceState &= ~DRE_Resource::RESOURCE_MODIFIED;
    return 1;
}
} // namespace

DX11_VertexBuffer::DX11_VertexBuffer(const MOS_StringT<24, 1>& name) : DRE_VertexBuffer(name) {}

DX11_VertexBuffer::~DX11_VertexBuffer() = default;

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
    std::vector<uint8_t> bytes;
    const auto exported = [&]
    {
        bytes.resize(static_cast<size_t>(size));
        VertexBuffer_ExportVertices(bytes.data());
        return static_cast<const void*>(bytes.data());
    };
    return UploadBuffer(this, m_Buffer, m_UploadedSize, exported,
                        [this](DX11_ResourceManager& manager)
                        { return manager.CreateVertexBuffer(m_UploadedSize); });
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
    return UploadBuffer(this, m_Buffer, m_UploadedCount, [this] { return TriangleBuffer_GetData(); },
                        [this](DX11_ResourceManager& manager)
                        { return manager.CreateIndexBuffer(m_UploadedCount * 12); });
}

int32_t DX11_TriangleBuffer::Resource_ReleaseDeviceObjects()
{
    m_Buffer.reset();
    m_UploadedCount = 0;
    return DRE_TriangleBuffer::Resource_ReleaseDeviceObjects();
}
