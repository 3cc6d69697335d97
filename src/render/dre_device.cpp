#include "render/dre_device.h"

#include "base/mos_file_name.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_manager.h"

#include <cstring>

RTTI_DEFINE_CLASS(DRE_Device, "DRE_Device", RTTI_Node)

namespace
{
RTTI_Reference<DRE_Device>& StaticDevice()
{
    static RTTI_Reference<DRE_Device> reference;
    return reference;
}
} // namespace

DRE_Device::DRE_Device(uint32_t mainMemoryMiB, uint32_t videoMemoryMiB)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    StaticDevice() = this;
    {
        OS_CriticalSectionGuard<OS_CriticalSection> guard(m_ReportLock);
        m_ReportsEnabled = 1;
    }
    m_TextureManager = new DRE_TextureManager(mainMemoryMiB, videoMemoryMiB);
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_StateLock);
    m_State = STATE_USABLE;
}

DRE_Device::~DRE_Device()
{
    DRE_TextureManager* textures = m_TextureManager.Get();
    m_TextureManager = nullptr;
    delete textures;
    {
        OS_CriticalSectionGuard<OS_CriticalSection> guard(m_ReportLock);
        m_ReportsEnabled = 0;
        m_Reports.clear();
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

DRE_Device* DRE_Device::GetStaticDevice()
{
    return StaticDevice().Get();
}

DRE_ResourceManager* DRE_Device::Device_GetResourceManager() const
{
    return m_ResourceManager.Get();
}

DRE_TextureManager* DRE_Device::Device_GetTextureManager() const
{
    return m_TextureManager.Get();
}

void DRE_Device::Device_SetResourceManager(DRE_ResourceManager* manager)
{
    m_ResourceManager = manager;
}

int32_t DRE_Device::Device_IsType(int32_t) const
{
    return 0;
}

DRE_ResourceManager* DRE_Device::Device_CreateResourceManager()
{
    return nullptr;
}

void DRE_Device::Device_ResourceManagerDelete(DRE_ResourceManager** holder)
{
    if (!holder || !*holder) return;
    (*holder)->ResourceManager_CheckThread("DRE_Device::Device_ResourceManagerDelete");
    MOS_DeleteObjectPointer(*holder);
}

void DRE_Device::Device_NextFrame()
{
    if (DRE_ResourceManager* manager = m_ResourceManager.Get()) manager->ResourceManager_CollectGarbage();
    ++m_FrameNumber;
}

int32_t DRE_Device::Device_GetState()
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_StateLock);
    return m_State;
}

void DRE_Device::Device_SetLost()
{
    {
        OS_CriticalSectionGuard<OS_CriticalSection> guard(m_StateLock);
        if (m_State == STATE_LOST) return;
        m_State = STATE_LOST;
    }
    if (DeviceLost.Event_IsFireable()) DeviceLost.Event_Fire();
}

void DRE_Device::Device_SetRestored()
{
    {
        OS_CriticalSectionGuard<OS_CriticalSection> guard(m_StateLock);
        if (m_State != STATE_LOST) return;
        m_State = STATE_USABLE;
    }
    if (DRE_ResourceManager* manager = m_ResourceManager.Get())
        manager->ResourceManager_RestoreDeviceObjects();
    if (DeviceRestored.Event_IsFireable()) DeviceRestored.Event_Fire();
}

int32_t DRE_Device::Device_AddReport(int32_t kind, const MOS_StringT<24, 1>& a, const MOS_StringT<24, 1>& b,
                                     const MOS_StringT<24, 1>& c, int32_t skipEqual)
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_ReportLock);
    if (!m_ReportsEnabled) return 0;
    auto same = [](const MOS_StringT<24, 1>& x, const MOS_StringT<24, 1>& y)
    { return MOS_StringTemp(x).StringTemp_Compare(MOS_StringTemp(y)) == 0; };
    if (skipEqual)
        for (const auto& r : m_Reports)
            if (r->kind == kind && same(r->texts[0], a) && same(r->texts[1], b) && same(r->texts[2], c))
                return 0;
    auto report = std::make_unique<Report>();
    report->kind = kind;
    report->texts[0] = a;
    report->texts[1] = b;
    report->texts[2] = c;
    m_Reports.push_back(std::move(report));
    return 1;
}

int32_t DRE_Device::Device_GetReportCount()
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_ReportLock);
    return int32_t(m_Reports.size());
}

int32_t DRE_Device::Device_GetReport(int32_t index, Report& out)
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_ReportLock);
    if (index < 0 || size_t(index) >= m_Reports.size()) return 0;
    out = *m_Reports[size_t(index)];
    return 1;
}

int32_t DRE_Device::Device_CaptureBitmap(const MOS_FileName& file, PIG_Point first, PIG_Point last,
                                         int32_t flip, int32_t crop, PIG_Bitmap32* bitmap)
{
    PIG_Bitmap32 temporary;
    PIG_Bitmap32* target = bitmap ? bitmap : &temporary;
    if (!Device_ReadRectangle(first, last, target))
    {
        target->Bitmap_ReleasePixels();
        return 0;
    }
    if (crop)
    {
        const PIG_Color::BGRA_U8 threshold{0, 0, 0, 4};
        PIG_Point from, to;
        if (!target->Bitmap_FindContentBounds(threshold, from, to))
        {
            target->Bitmap_ReleasePixels();
            return 0;
        }
        if (from.x != 0 || from.y != 0 || to.x != target->Bitmap_GetWidth() - 1 ||
            to.y != target->Bitmap_GetHeight() - 1)
        {
            PIG_Bitmap32 cropped;
            cropped.Reconstruct(to.x - from.x + 1, to.y - from.y + 1);
            for (int32_t y = 0; y < cropped.Bitmap_GetHeight(); ++y)
                std::memcpy(cropped.Bitmap_GetRow(y), target->Bitmap_GetRow(from.y + y) + from.x,
                            size_t(cropped.Bitmap_GetWidth()) * sizeof(PIG_Color::BGRA_U8));
            *target = cropped;
        }
    }
    if (flip) target->Bitmap_FlipVertical();
    if (!file.FileName_GetDirectory().StringMemory_IsEmpty() ||
        !file.FileName_GetName().StringMemory_IsEmpty() ||
        !file.FileName_GetExtension().StringMemory_IsEmpty())
        PIG_SaveBitmapToFile(file, *target, 0, MOS_StringTemp(), 80);
    return 1;
}
