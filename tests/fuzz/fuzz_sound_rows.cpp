// The rows of a named sample from the sound database: file or web address, volume, group and
// interval, as UTF-16LE bytes with the rows separated by a zero unit.
#include "application/src/application_main/sgb_sound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SGB_Sample sample;
    sample.Value_SetCount(4);
    MOS_StringT<24, 1> row;
    int32_t index = 0;
    for (size_t i = 0; i + 1 < size && index < 4; i += 2)
    {
        const char16_t unit = char16_t(data[i] | data[i + 1] << 8);
        if (unit == 0)
        {
            sample.String_SetValue(row, index++);
            row = MOS_StringT<24, 1>();
        }
        else
            row.StringT_AppendChar(unit);
    }
    if (index < 4) sample.String_SetValue(row, index);
    const SGB_Sample::Rows rows = sample.Sample_ReadRows();
    (void)rows;
    return 0;
}
