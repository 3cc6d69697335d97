// The file asset: a file the asset controller downloads from a web address. This is the part of
// it that its users rely on until the asset layer is built: the asset fires AssetEvent once when
// its load ends (0 loaded, 1 canceled, 2 corrupted) and then names its local copy. Main thread.
#pragma once

#include "base/mos_file_name.h"
#include "data/dab_node.h"

namespace EVS_Tag
{
struct AssetEvent;
}

class SGA_File : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_File)

public:
    enum ASSET_EVENT : int32_t
    {
        ASSET_LOADED = 0,
        ASSET_CANCELED = 1,
        ASSET_CORRUPTED = 2,
    };

    SGA_File();
    ~SGA_File() override;

    // The downloaded file; empty before the load ended.
    const MOS_FileName& File_GetLocalFileName() const { return m_LocalFileName; }

    EVS_Event1<ASSET_EVENT, SGA_File, EVS_Tag::AssetEvent> AssetEvent;
    MOS_FileName m_LocalFileName;
};
