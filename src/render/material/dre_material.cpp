#include "render/material/dre_material.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_Material, "DRE_Material", DRE_Resource)
