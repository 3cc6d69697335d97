// The visual description of a visual asset. For now only its process-wide no-shadow-caster list:
// object names that cast no shadow, read once from the shadow set-up file.
#pragma once

#include "base/mos_string.h"
#include "base/mos_file_name.h"

#include <cstdint>
#include <vector>

class DES_Section;

class SGA_VisFile
{
public:
    using Text = MOS_StringT<24, 1>;
    using NameList = std::vector<Text>;

    // Fills the list from the root section "noshadowcaster" of the DES file (texts "n0", "n1", ...
    // up to the first missing index) and publishes it whole. 1 when the list is filled or was
    // filled already; 0 when the file cannot be read or has no such section. Main thread.
    static int32_t VisFile_LoadNoShadowCasters(const MOS_FileName& file);
    // The published list, or null before it is filled; never changes once published. Any thread.
    static const NameList* VisFile_GetNoShadowCasters();
    // Appends the names of the root's section "noshadowcaster" to out; 0 without that section.
    static int32_t VisFile_ReadNoShadowCasters(DES_Section& root, NameList& out);
};
