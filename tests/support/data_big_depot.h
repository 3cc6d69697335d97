// The build's data.big as a depot of the pack, opened once per test program: reading and checking
// its whole content again for every test was a good part of the drawing and window tests' set-up.
// While a test has it mounted the pack owns it; between two tests it is kept here, out of the pack.
#pragma once

#include "files/mos_pack_file.h"
#include "support/test_paths.h"

#include <string>
#include <utility>

namespace test_data_big
{

inline MOS_FileName Name()
{
    return MOS_FileName((std::string(TARVO_GENERATED_CONTENT) + "/../data.big").c_str());
}

// Out of the pack between two tests; reachable from here, so never a leak.
inline MOS_PackFile::Depot*& Kept()
{
    static MOS_PackFile::Depot* kept = nullptr;
    return kept;
}

// Adds data.big to the pack: the depot that an earlier test released, else a newly opened one.
// False when it does not open.
inline bool Mount()
{
    MOS_PackFile::Depot* depot = std::exchange(Kept(), nullptr);
    if (!depot) depot = new MOS_PackFile::Depot(Name(), 0x22);
    if (!depot->Depot_IsOpen())
    {
        delete depot;
        return false;
    }
    if (MOS_PackFile::GetInstance().PackFile_AddDepot(depot)) return true;
    // Already mounted: this one waits for the next test.
    if (!Kept())
        Kept() = depot;
    else
        delete depot;
    return false;
}

// Deletes the pack's depots but data.big, which is kept for the next test. A test that deleted
// the depots itself deleted data.big too; the next mount opens it again.
inline void DeleteDepots()
{
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    MOS_PackFile::Depot* depot = pack.PackFile_FindDepotByName(Name());
    if (depot && depot->Depot_IsOpen() && !Kept() && pack.PackFile_RemoveDepot(depot)) Kept() = depot;
    pack.PackFile_DeleteAllDepots();
}

} // namespace test_data_big
