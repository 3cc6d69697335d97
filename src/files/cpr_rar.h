// Extraction of RAR asset archives into a folder. Each call opens its own archive and shares
// nothing, so calls may run on several threads at once.
#pragma once

#include "base/con_array.h"
#include "base/mos_file_name.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class CPR_RAR : public RTTI_Node
{
    RTTI_DECLARE_CLASS(CPR_RAR)

public:
    // Result codes of ExtractArchive.
    enum : int
    {
        RR_OK = 0,
        RR_NO_MEMORY = 1,
        RR_UNKNOWN_FORMAT = 2,
        RR_BAD_ARCHIVE = 3,
        RR_BAD_DATA_OPEN = 4,
        RR_BAD_DATA_EXTRACT = 5,
        RR_BAD_DATA_HEADER = 6,
        RR_CREATE = 7,
        RR_OPEN = 8,
        RR_CLOSE = 9,
        RR_READ = 10,
        RR_WRITE = 11,
        RR_OTHER = 12,
    };

    // Extracts every entry below the destination folder; names, when given, receive each entry's
    // stored name in archive order (appended). Entries whose names are absolute or leave the
    // folder are refused (result 7); encrypted entries end with 12.
    static int ExtractArchive(const MOS_FileName& archive, const MOS_FileName& destination,
                              CON_Array1D<MOS_FileName>* names);
};
