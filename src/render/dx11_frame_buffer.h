// The frame buffer on the GPU device.
#pragma once

#include "render/dre_frame_buffer.h"

DRE_DECLARE_RESOURCE_CLASS(DX11_FrameBuffer, DRE_FrameBuffer)
