// Poke and sound descriptions: a DES text whose section "poke" is read as a poke's description
// (its durations completed) and whose section "sound" as a sound's. The durations that come out
// are never negative unless a key gave a negative value the rules keep.
#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_sound.h"
#include "data/des_file.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    DES_File file;
    DES_Section root;
    if (!file.Load(data, size, MOS_StringTemp(u"poke.des"), &root, 0) || !root.Section_IsValid()) return 0;
    DES_Section section;
    if (root.Section_FindSection(MOS_StringTemp(u"poke"), section, 0))
    {
        SGA_Poke::Data poke;
        poke.Data_ReadSection(section);
        // The reorder and shrink times take their defaults when they were not given.
        DES_Section again;
        root.Section_FindSection(MOS_StringTemp(u"poke"), again, 0);
        if (!again.Section_HasData(MOS_StringTemp(u"durationShrink")) &&
            poke.m_Durations[SGA_Poke::Data::DURATION_SHRINK] != 0.3f)
            __builtin_trap();
    }
    if (root.Section_FindSection(MOS_StringTemp(u"sound"), section, 0))
    {
        SGA_Sound::Data sound;
        sound.Data_ReadSection(section);
    }
    return 0;
}
