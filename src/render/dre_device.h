// The render engine's device: the one process-wide object that owns the texture manager and the
// main resource manager, counts frames, draw calls and triangles, knows whether the device is
// lost, and defines the interface through which the renderer reaches the graphics API.
// Main thread only, except the report list and the device state, each under its own lock.
#pragma once

#include "base/con_array.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "base/os_critical_section.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class DRE_FrameBuffer;
class DRE_ResourceManager;
class DRE_TextureManager;
class MOS_FileName;

namespace EVS_Tag
{
struct DeviceLost;
struct DeviceRestored;
} // namespace EVS_Tag

class DRE_Device : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DRE_Device)

public:
    enum : int32_t
    {
        STATE_USABLE = 0,
        STATE_LOST = 1,
    };
    enum : int32_t
    {
        TYPE_D3D11 = 1,
    };

    struct Report
    {
        int32_t kind = 0;
        MOS_StringT<24, 1> texts[3];
    };

    // Texture budgets in MiB.
    DRE_Device(uint32_t mainMemoryMiB, uint32_t videoMemoryMiB);
    ~DRE_Device() override;

    // The device of the process, or null.
    static DRE_Device* GetStaticDevice();

    virtual int32_t Device_IsType(int32_t type) const;
    virtual DRE_ResourceManager* Device_CreateResourceManager();
    // Takes the manager out of its holder and deletes it.
    virtual void Device_ResourceManagerDelete(DRE_ResourceManager** holder);
    virtual void Device_SetFrameBuffer(DRE_FrameBuffer* frameBuffer) = 0;
    virtual DRE_FrameBuffer* Device_GetFrameBuffer() = 0;
    // Corners are inclusive pixels of the current frame; the bitmap's first row is the bottom one.
    virtual int32_t Device_ReadRectangle(PIG_Point first, PIG_Point last, PIG_Bitmap32* bitmap) = 0;
    virtual void Device_SetShadowBuffer(DRE_FrameBuffer* shadowBuffer) = 0;
    virtual DRE_FrameBuffer* Device_GetShadowBuffer() = 0;
    virtual int32_t Device_IsOccluded() const { return 0; }
    virtual void Device_BeginPass(int32_t) {}
    virtual void Device_FinishPass(int32_t) {}

    // Once per heart-beat: the main manager's deferred deletions, then the next frame number.
    void Device_NextFrame();
    // Reads a rectangle of the current frame into the bitmap (a temporary one when null), crops it to
    // its content, flips it and saves it when asked. 0 when nothing was read (the bitmap is then empty).
    int32_t Device_CaptureBitmap(const MOS_FileName& file, PIG_Point first, PIG_Point last, int32_t flip,
                                 int32_t crop, PIG_Bitmap32* bitmap);

    // 0 usable, 1 lost; read under the state lock. Any thread.
    int32_t Device_GetState();
    // Marks the device lost under the state lock; DeviceLost fires on the first call only.
    void Device_SetLost();
    // After a loss, once the device objects can be made again: marks the device usable, has the
    // main resource manager's resources make theirs again, then fires DeviceRestored. Nothing
    // while the device is usable.
    void Device_SetRestored();

    // Appends a report record while reports are enabled; with skipEqual, not when an equal one is
    // listed. 1 when appended. Any thread.
    int32_t Device_AddReport(int32_t kind, const MOS_StringT<24, 1>& a, const MOS_StringT<24, 1>& b,
                             const MOS_StringT<24, 1>& c, int32_t skipEqual);
    int32_t Device_GetReportCount();
    // A copy of report i; 0 when there is none. Any thread.
    int32_t Device_GetReport(int32_t index, Report& out);

    DRE_ResourceManager* Device_GetResourceManager() const;
    DRE_TextureManager* Device_GetTextureManager() const;

    EVS_Event0<DRE_Device, EVS_Tag::DeviceLost> DeviceLost;
    EVS_Event0<DRE_Device, EVS_Tag::DeviceRestored> DeviceRestored;

    uint32_t m_FrameNumber = 0;
    uint32_t m_DrawCalls = 0;
    uint32_t m_LastDrawCalls = 0;
    uint32_t m_Triangles = 0;
    uint32_t m_LastTriangles = 0;

protected:
    void Device_SetResourceManager(DRE_ResourceManager* manager);

private:
    uint32_t m_ReportsEnabled = 0;
    std::vector<std::unique_ptr<Report>> m_Reports;
    OS_CriticalSection m_ReportLock;
    RTTI_Reference<DRE_ResourceManager> m_ResourceManager;
    RTTI_Reference<DRE_TextureManager> m_TextureManager;
    int32_t m_State = STATE_USABLE;
    OS_CriticalSection m_StateLock;
};
