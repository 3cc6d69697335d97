#include "render/dx11_shadow_buffer.h"

DRE_DEFINE_RESOURCE_CLASS(DX11_ShadowBuffer, "DX11_ShadowBuffer", DRE_FrameBuffer)
