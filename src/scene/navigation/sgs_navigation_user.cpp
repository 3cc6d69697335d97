#include "scene/navigation/sgs_navigation_user.h"

#include "scene/avatar/sgs_user.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

RTTI_DEFINE_CLASS(SGS_NavigationUser, "SGS_NavigationUser", SGS_Logic)

SGS_NavigationUser::SGS_NavigationUser() : m_PairAnimQueues(kRequestLifetime)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_NavigationUser::~SGS_NavigationUser()
{
    m_PairAnimHandler.Handler_DisconnectAll();
    m_StepHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_NavigationUser::NavigationUser_SetUser(SGS_Member* member)
{
    m_User = member;
}

SGS_User* SGS_NavigationUser::NavigationUser_GetUser() const
{
    return m_User.Get();
}

void SGS_NavigationUser::NavigationUser_Start()
{
    Member_StartSimulation();
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    EVS_Connect(scene->SceneCallsPerSecond8, scene, this, m_StepHandler,
                &SGS_NavigationUser::OnSceneStepImplementation);
    SGS_RoomSession* room = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController());
    if (room && room->RoomSession_GetPairAnimChatMessageReceived() && room->RoomSession_GetNode())
        EVS_Connect(*room->RoomSession_GetPairAnimChatMessageReceived(), room->RoomSession_GetNode(), this,
                    m_PairAnimHandler, &SGS_NavigationUser::OnPairAnimChatMessageReceivedImplementation);
}

SGS_NavigationUser* SGS_NavigationUser::NavigationUser_Of(SGS_Scene* scene)
{
    return scene ? scene->FindMember<SGS_NavigationUser>(MOS_StringTemp(u"navigationuser")) : nullptr;
}

uint32_t& SGS_NavigationUser::GetStaticPickCount()
{
    static uint32_t count = 0;
    return count;
}

void SGS_SetNavigationPickCount(SGS_Scene*, int32_t flag)
{
    SGS_NavigationUser::GetStaticPickCount() = flag ? 0u : 2u;
}

void SGS_NavigationUser::OnPairAnimChatMessageReceivedImplementation(
    const EVS_RecordT<uint64_t, int32_t, int32_t, int32_t, int32_t, Text>& record)
{
    if (!m_User.Get()) return;
    const SGS_SceneServices& services = SGS_GetSceneServices();
    int32_t ownId = 0;
    if (!services.ownUserId || !services.ownUserId(ownId) || record.Arg<2>() != ownId) return;
    const uint64_t chatMessageId = record.Arg<0>();
    switch (record.Arg<1>())
    {
    case 11:
        if (!m_PairAnimQueues.PairAnimQueues_AddAnswer(Member_GetScene(), chatMessageId, record.Arg<3>()))
            GetStaticClass()->Class_Log(
                RTTI_Class::LOG_WARN, "SGS_NavigationUser::OnPairAnimChatMessageReceived",
                MOS_StringTemp(
                    u"A pair animation asked by a user not in the room, or beyond the queue's limit"));
        break;
    case 12:
        if (!m_PairAnimQueues.PairAnimQueues_SetAnswerAnimation(chatMessageId, record.Arg<5>()))
            GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN,
                                        "SGS_NavigationUser::OnPairAnimChatMessageReceived",
                                        MOS_StringTemp(u"A pair animation name for an unknown chat message"));
        break;
    case 13:
        m_PairAnimQueues.PairAnimQueues_DropAnswer(chatMessageId);
        break;
    default:
        break;
    }
}

void SGS_NavigationUser::OnSceneStepImplementation(const EVS_RecordT<>&)
{
    m_PairAnimQueues.PairAnimQueues_Update(m_User.Get());
}
