// The stored rows of a camera navigation's "navchannel" node: heading, pitch and zoom rows as 8-bit
// text, one a line; each is loaded, written back and moved once on a camera of no scene.
#include "data/dab_value.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_nav_channel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DAB_String rows;
    rows.Value_SetCount(3);
    MOS_StringT<24, 1> row;
    int32_t index = 0;
    for (size_t i = 0; i < size && index < 3; ++i)
    {
        if (data[i] == '\n')
        {
            rows.String_SetValue(row, index++);
            row = MOS_StringT<24, 1>();
        }
        else
            row.StringT_AppendChar(char16_t(data[i]));
    }
    if (index < 3) rows.String_SetValue(row, index);
    SGS_Camera camera;
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        SGS_NavChannel channel;
        channel.NavChannel_Load(&rows, kind, 0.0f, 0.1f, 0.3f, -1.0f, 1.0f);
        const MOS_StringT<24, 1> text = channel.NavChannel_ToText();
        (void)text;
        channel.NavChannel_Apply(2, &camera, 1.0f, 0, -SGS_NavChannel::kNoLimit, SGS_NavChannel::kNoLimit);
        channel.NavChannel_SetZoom(&camera, 3.0f);
    }
    return 0;
}
