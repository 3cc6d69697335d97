#include "render/dre_sky_box.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_SkyBox, "DRE_SkyBox", DRE_Resource)
