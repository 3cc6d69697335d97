// A sky box resource.
#pragma once

#include "render/dre_resource.h"

DRE_DECLARE_RESOURCE_CLASS(DRE_SkyBox, DRE_Resource)
