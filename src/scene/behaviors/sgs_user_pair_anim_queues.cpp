#include "scene/behaviors/sgs_user_pair_anim_queues.h"

#include "scene/avatar/sgs_user.h"

RTTI_DEFINE_CLASS(SGS_UserPairAnimQueues, "SGS_UserPairAnimQueues", RTTI_Node)

SGS_UserPairAnimQueues::Request::Request(SGS_Scene*, const Animation& animation) : m_Animation(animation) {}

SGS_UserPairAnimQueues::SGS_UserPairAnimQueues(float requestLifetime) : m_RequestLifetime(requestLifetime)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserPairAnimQueues::~SGS_UserPairAnimQueues()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

float SGS_UserPairAnimQueues::PairAnimQueues_Update(SGS_Visual*)
{
    return 0.0f;
}

void SGS_UserPairAnimQueues::PairAnimQueues_AddRequest(std::unique_ptr<Request>) {}

int32_t SGS_UserPairAnimQueues::PairAnimQueues_FindRequest(const MOS_StringTemp&)
{
    return -1;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_RemoveRequestsFromUser(int32_t)
{
    return false;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_AddAnswer(SGS_Scene*, uint64_t, int32_t)
{
    return false;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_SetAnswerAnimation(uint64_t, const Text&)
{
    return false;
}

void SGS_UserPairAnimQueues::PairAnimQueues_DropAnswer(uint64_t chatMessageId)
{
    PairAnimQueues_SetAnswerAnimation(chatMessageId, Text());
}

void SGS_UserPairAnimQueues::OnAnimationStartedImplementation(
    const EVS_RecordT<const Animation*, const Animation*>&)
{
}
