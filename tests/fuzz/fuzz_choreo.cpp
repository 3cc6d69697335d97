// Choreography sections of item meta (UTF-8 JSON in the input): the tracks and events read from the
// section, each kept track with a positive cycle and its lists in time order, and a few ticks on
// the server clock; the input as a duration text, never beyond the 31-bit range.
#include "data/jsn_json.h"
#include "fuzz_common.h"
#include "platform/os_time.h"
#include "scene/embeds/emb_choreo.h"

#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    const int32_t duration = EMB_Choreo::Choreo_ReadDuration(MOS_StringTemp(text));
    if (duration < -1) std::abort();

    JSN_Json document;
    if (!document.Json_ReadFromString(MOS_StringTemp(text), 0)) return 0;
    const JSN_Section::Connector* c = document.Section_FindMember(MOS_StringTemp(u"choreo"));
    const JSN_Section* section =
        c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : &document;
    if (!section) return 0;
    EMB_Choreo choreo;
    choreo.Choreo_ReadTracks(*section);
    for (const auto& track : choreo.m_Tracks)
    {
        if (track->m_Duration <= 0) std::abort();
        bool any = false;
        for (const auto& list : track->m_Lists)
            for (size_t i = 0; i < list.size(); ++i)
            {
                any = true;
                if (i > 0 && list[i - 1]->m_Time > list[i]->m_Time) std::abort();
            }
        if (!any) std::abort();
    }
    for (int64_t now : {int64_t(0), int64_t(1700000000000), std::numeric_limits<int64_t>::max() - 1})
    {
        OS_SetServerTime(now);
        choreo.Embed_Handle();
    }
    OS_SetServerTime(std::numeric_limits<int64_t>::max());
    return 0;
}
