#include "ui/observers/aui_chat_scene_observer.h"

#include "chat/sgc_chat.h"
#include "scene/sgs_scene.h"

#include <cstdio>

RTTI_DEFINE_CLASS(AUI_ChatSceneObserver, "AUI_ChatSceneObserver", RTTI_Node)

AUI_ChatSceneObserver::AUI_ChatSceneObserver()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AUI_ChatSceneObserver::~AUI_ChatSceneObserver()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void AUI_ChatSceneObserver::Observer_Init(RTTI_Node* uiHandler, int32_t ownUserId, int32_t isPrivate, SGS_Scene* scene,
                                          SGC_Chat* chat, int32_t balloonCount, float hideDelay, int32_t placement,
                                          float scale)
{
    m_Initialised = 1;
    m_UiHandler.Reference_Assign(uiHandler);
    m_OwnUserId = ownUserId;
    m_Private = isPrivate;
    m_Scene.Reference_Assign(scene);
    m_Chat.Reference_Assign(chat);
    m_BalloonCount = balloonCount;
    m_HideDelay = hideDelay;
    m_Placement = placement;
    m_Scale = scale;
    char line[160];
    std::snprintf(line, sizeof line, "init %d %d %d %g %d %g", ownUserId, isPrivate, balloonCount, double(hideDelay),
                  placement, double(scale));
    m_Calls.emplace_back(line);
}

SGC_Chat* AUI_ChatSceneObserver::Observer_GetChat() const
{
    RTTI_Node* chat = m_Chat.Get();
    return RTTI_IsKindOf(chat, SGC_Chat::GetStaticClass()) ? static_cast<SGC_Chat*>(chat) : nullptr;
}

void AUI_ChatSceneObserver::Observer_Update(int32_t newMessage, int32_t ownMessage)
{
    m_Calls.push_back("update " + std::to_string(newMessage) + " " + std::to_string(ownMessage));
    SGC_Chat* chat = Observer_GetChat();
    if (!chat) return;
    const int32_t count = chat->Chat_GetMessageCount();
    for (int32_t i = 0; i < count; ++i)
    {
        SGC_ChatMessage* message = chat->Chat_GetMessage(i);
        if (!message || !(message->m_StateFlags & SGC_ChatMessage::FLAG_CHANGED)) continue;
        message->m_StateFlags &= ~SGC_ChatMessage::FLAG_CHANGED;
        message->ChatMessage_ExtractMessageData();
    }
}

void AUI_ChatSceneObserver::Observer_SetSceneTime(float time, const MAT_Vector2& position)
{
    m_SceneTime = time;
    m_Position = position;
}

void AUI_ChatSceneObserver::Observer_Scroll(int32_t step, float time)
{
    m_SceneTime = time;
    m_Calls.push_back("scroll " + std::to_string(step));
}

void AUI_ChatSceneObserver::Observer_Wheel(float amount, float time)
{
    m_SceneTime = time;
    char line[64];
    std::snprintf(line, sizeof line, "wheel %g", double(amount));
    m_Calls.emplace_back(line);
}

void AUI_ChatSceneObserver::Observer_SetPlacement(int32_t placement)
{
    m_Placement = placement;
    m_Calls.push_back("placement " + std::to_string(placement));
}

void AUI_ChatSceneObserver::Observer_Clear()
{
    m_Calls.emplace_back("clear");
    m_Scene.Reference_Assign(nullptr);
    m_Chat.Reference_Assign(nullptr);
    m_Pokes.clear();
}

void AUI_ChatSceneObserver::Observer_SetBalloonArea(float left, float top, float right, float bottom)
{
    m_Area[0] = left;
    m_Area[1] = top;
    m_Area[2] = right;
    m_Area[3] = bottom;
}

int32_t AUI_ChatSceneObserver::Observer_IsInBalloonArea(const MAT_Vector2& point) const
{
    return point.x >= m_Area[0] && point.x < m_Area[2] && point.y >= m_Area[1] && point.y < m_Area[3] ? 1 : 0;
}
