#include "render/dx11_frame_buffer.h"

DRE_DEFINE_RESOURCE_CLASS(DX11_FrameBuffer, "DX11_FrameBuffer", DRE_FrameBuffer)
