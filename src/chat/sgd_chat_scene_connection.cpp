/*
 * Links a room connection to the room controller it serves. The controller sets itself as the
 * session, and behaviour lines dispatched by the base connection are handed to it unchanged; while
 * no session is set, they are dropped.
 */
#include "chat/sgd_chat_scene_connection.h"

#include "chat/sgd_chat_scene_controller.h"

RTTI_DEFINE_CLASS(SGD_ChatSceneConnection, "SGD_ChatSceneConnection", ANW_Connection_Scene)

SGD_ChatSceneConnection::SGD_ChatSceneConnection(NET_TransportFactory transportFactory)
    : ANW_Connection_Scene(std::move(transportFactory))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_ChatSceneConnection::~SGD_ChatSceneConnection()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGD_ChatSceneController* SGD_ChatSceneConnection::ChatSceneConnection_GetSession() const
{
    return m_Session.Get();
}

void SGD_ChatSceneConnection::ChatSceneConnection_SetSession(SGD_ChatSceneController* session)
{
    m_Session.Reference_Assign(session);
}

void SGD_ChatSceneConnection::OnEventBehavior(Subject& subject, int32_t tid, const String& value)
{
    // The session may be null, so it is fetched and tested for each line.
    if (SGD_ChatSceneController* session = m_Session.Get()) session->OnEventBehavior(subject, tid, value);
}
