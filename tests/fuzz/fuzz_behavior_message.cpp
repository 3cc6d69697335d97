// Behaviour message texts of other clients (UTF-8): read into a message, looked up, aged and
// written back. The written text reads back to the same number of chunks that lookups find, and
// the room session's copy without the local-origin chunk reads without harm.
#include "fuzz_common.h"
#include "scene/behaviors/sgs_behavior_message.h"

#include <cmath>
#include <cstdlib>

namespace
{
int32_t FuzzBehaviorFoundChunks(const SGS_Behavior::Message& message)
{
    int32_t found = 0;
    for (auto* node = message.m_Chunks.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        const int32_t key = node->Node_GetItem()->m_Key;
        if (key >= 0 && key < SGS_Behavior::CHUNK_INVALID) ++found;
    }
    return found;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    SGS_Behavior::Message message(MOS_StringTemp(text), 1.0f, 0.5f);
    for (int32_t key = 0; key < SGS_Behavior::CHUNK_INVALID; ++key)
        message.Message_HasChunk(static_cast<SGS_Behavior::CHUNK_NAME>(key));
    for (SGS_Behavior::CHUNK_NAME key : {SGS_Behavior::CHUNK_ANIMATION, SGS_Behavior::CHUNK_DEFAULT_ANIMATION,
                                         SGS_Behavior::CHUNK_PAIR_ANIMATION, SGS_Behavior::CHUNK_LASTING_ANIMATION})
        message.Message_GetAnimation(key);
    message.Message_GetBehaviorType(MOS_StringT<24, 1>());
    message.Message_IsLocalOnly();
    for (int64_t now : {INT64_MIN, int64_t(-1), int64_t(0), int64_t(1700000000000), INT64_MAX})
        if (!std::isfinite(message.Message_GetStampAge(now))) std::abort();

    const MOS_StringT<24, 1> written = message.Message_ToText();
    SGS_Behavior::Message again(MOS_StringTemp(written), 0.0f, 0.0f);
    if (FuzzBehaviorFoundChunks(again) != FuzzBehaviorFoundChunks(message)) std::abort();
    again.Message_RemoveChunk(SGS_Behavior::CHUNK_LOCAL_ORIGIN);
    again.Message_ToText();
    return 0;
}
