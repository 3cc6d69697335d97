// A particle-system resource.
#pragma once

#include "render/dre_resource.h"

DRE_DECLARE_RESOURCE_CLASS(DRE_Particle, DRE_Resource)
