// Animation request texts of other clients (UTF-8 in the input). A text either reads, and then its
// written form reads back and is written again unchanged, or leaves the default record. A read
// record never names a local file.
#include "fuzz_common.h"
#include "scene/embeds/emb_animation_request.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    EMB_AnimationRequest record;
    if (!record.Animation_Parse(text))
    {
        if (record.m_Mode != EMB_AnimationRequest::MODE_NONE || record.Animation_IsValid()) std::abort();
        return 0;
    }
    if (record.m_Mode == EMB_AnimationRequest::MODE_NONE) std::abort();
    if (!std::isfinite(record.m_Speed) || !std::isfinite(record.m_Phase) ||
        !std::isfinite(record.m_BlendTime))
        std::abort();
    if (record.m_Flags & (EMB_AnimationRequest::FLAG_LOCAL_FILE | EMB_AnimationRequest::FLAG_RELOAD))
        std::abort();
    if (record.m_Type.m_Value < 0 || record.m_Type.m_Value > 5) std::abort();
    const MOS_StringT<24, 1> written = record.Animation_ToText();
    if (!record.Animation_IsValid()) return 0;
    EMB_AnimationRequest again;
    if (!again.Animation_Parse(written)) std::abort();
    const MOS_StringT<24, 1> rewritten = again.Animation_ToText();
    if (!MOS_StringTemp(rewritten).StringTemp_IsEqual(MOS_StringTemp(written)) ||
        again.m_Serial != record.m_Serial)
        std::abort();
    return 0;
}
