// A mesh resource.
#pragma once

#include "render/dre_resource.h"

DRE_DECLARE_RESOURCE_CLASS(DRE_Mesh, DRE_Resource)
