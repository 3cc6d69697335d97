#include "render/dre_bitmap.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_Bitmap, "DRE_Bitmap", DRE_Resource)
