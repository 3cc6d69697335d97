// A tiled 2D bitmap resource.
#pragma once

#include "render/dre_resource.h"

DRE_DECLARE_RESOURCE_CLASS(DRE_Bitmap, DRE_Resource)
