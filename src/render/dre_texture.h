// A texture resource.
#pragma once

#include "render/dre_resource.h"

DRE_DECLARE_RESOURCE_CLASS(DRE_Texture, DRE_Resource)
