#include "render/dre_texture.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_Texture, "DRE_Texture", DRE_Resource)
