// The change count of the file layer, for caches of what was read from files.
#pragma once

#include <cstdint>

// Counts the changes that make lookup scopes ask again (see MOS_FileLookup_Forget): while it keeps
// its value, no file was written, deleted or renamed and no depot mounted or unmounted through the
// file layer, so what was read from a file may be used again. Any thread.
uint64_t MOS_FileLookup_GetGeneration();
