// An off-screen render target resource; the device-independent part.
#pragma once

#include "picture/pig_bitmap.h"
#include "render/dre_resource.h"

class DRE_FrameBuffer : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_FrameBuffer)

public:
    explicit DRE_FrameBuffer(const MOS_StringT<24, 1>& name);
    ~DRE_FrameBuffer() override;

    // Reads the rectangle between the corners (inclusive) into the bitmap; 1 done, 0 not.
    virtual int32_t FrameBuffer_ReadRect(PIG_Point first, PIG_Point last, PIG_Bitmap32* bitmap);
};
