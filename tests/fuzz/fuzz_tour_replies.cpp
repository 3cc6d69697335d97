// The unattended workers' reading of web-API replies: the room of a "scene_search" reply and the
// template ids of an "itemtemplatesearch" reply, both read from the same body.
#include "fuzz_common.h"
#include "presence/tht_presence_workers.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> body;
    MOS_StringT_SetFromUTF8(body, reinterpret_cast<const char*>(data), int32_t(size));
    THT_SpectatorMode::Room room;
    THT_SpectatorMode::SpectatorMode_ReadRoom(body, room);
    std::vector<int64_t> templates;
    if (THT_ItemProcessing::ItemProcessing_ReadTemplates(body, templates))
        for (const int64_t id : templates) THT_ItemProcessing::ItemProcessing_GetFileName(MOS_StringT<24, 1>(), id);
    return 0;
}
