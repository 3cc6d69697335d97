// Station settings of room items, texts other users wrote: the input is split at its first NUL
// into a template meta and a meta text, and every DJ and quiz station check and getter reads them.
#include "fuzz_common.h"
#include "presence/sgd_object.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    std::u16string texts[2];
    FuzzSplitAtNul(data, size, texts);
    SGD_Object item;
    item.m_ObjectId = 4711;
    item.m_OwnerId = 40;
    item.m_LimitReachedTime = 10.0f;
    item.Object_SetTemplateMetaText(MOS_StringT<24, 1>(texts[0].c_str()));
    item.Object_SetMetaText(MOS_StringT<24, 1>(texts[1].c_str()));
    int32_t a = 0, b = 0;
    SGS_UserDJ::UserDJ_CheckSeat(&item, nullptr, 20.0f);
    SGS_UserDJ::UserDJ_GetAccessPermission(&item);
    SGS_UserDJ::UserDJ_GetMinMaxLevel(&item, a, b);
    SGS_UserDJ::UserDJ_GetRankedState(&item);
    SGS_UserDJ::UserDJ_GetSongLength(&item, a, b);
    SGS_UserDJ::UserDJ_GetSongLimits(&item, a, b);
    SGS_UserQuiz::UserQuiz_CheckSeat(&item, nullptr, 20.0f);
    SGS_UserQuiz::UserQuiz_GetMaxAnswers(&item, a, b);
    item.Object_HasSlot(5);
    return 0;
}
