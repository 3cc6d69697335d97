#include "render/dre_mesh.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_Mesh, "DRE_Mesh", DRE_Resource)
