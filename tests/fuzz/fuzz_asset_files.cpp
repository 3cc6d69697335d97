// The files of a downloaded archive as the kinds read them: the input is a RAR archive, extracted as
// a data job extracts one (the listed names below the archive's folder). The poke's and the sound's
// descriptions are read from the files, and the visual's skeleton, voxel spaces, slots and palettes
// are loaded from them (the steps that need no mesh made on a device).
#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_sound.h"
#include "asset/kinds/sga_visual.h"
#include "base/os_string_conversion.h"
#include "files/cpr_rar.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch& scratch = FuzzScratch::Get();
    scratch.Clear();
    const std::string archive = scratch.Write("fuzz.rar", data, size);
    SGA_AssetFiles files;
    files.m_Mode = SGA_AssetFiles::MODE_RAR;
    files.m_MainFile = FuzzFileName(archive);
    files.m_BaseFolder.FileName_SetDirectory(MOS_StringTemp(OS_ToTemp(scratch.Folder().u16string() + u"/fuzz/")));
    CON_Array1D<MOS_FileName> names;
    CPR_RAR::ExtractArchive(files.m_MainFile, files.m_BaseFolder, &names);
    for (int32_t i = 0; i < names.Array_GetCount(); ++i) files.AssetFiles_GetExtraFiles().push_back(names[i]);

    SGA_Poke::Data poke;
    poke.Data_ReadDescription(files);
    SGA_Sound::Data sound;
    sound.Data_ReadDescription(files);
    SGA_Visual::Data visual;
    if (visual.Data_LoadSkeleton(files))
    {
        visual.Data_LoadVoxels(files);
        visual.Data_LoadSlots(files);
    }
    visual.Data_LoadPalettes(files);
    return 0;
}
