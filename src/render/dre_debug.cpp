#include "render/dre_debug.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_Debug, "DRE_Debug", DRE_Resource)
