/*
 * Registers the abstract sound sample as a runtime class under RTTI_Node.
 */
#include "ui/observers/sgi_sound_sample.h"

RTTI_DEFINE_CLASS(SGI_SoundSample, "SGI_SoundSample", RTTI_Node)
