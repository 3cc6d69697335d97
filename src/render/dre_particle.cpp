#include "render/dre_particle.h"

DRE_DEFINE_RESOURCE_CLASS(DRE_Particle, "DRE_Particle", DRE_Resource)
