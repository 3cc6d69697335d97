// A debug-drawing resource.
#pragma once

#include "render/dre_resource.h"

DRE_DECLARE_RESOURCE_CLASS(DRE_Debug, DRE_Resource)
