#include "ui/observers/sgi_interface_controller.h"

#include "chat/sgc_chat_services.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene_services.h"

RTTI_DEFINE_CLASS(SGI_InterfaceController, "SGI_InterfaceController", DAB_Node)

namespace
{
// The GUI events fired by name.
const char* const kInterfaceGuiEvents[] = {"FileUploadStart",       "FileUploadSuccess",
                                           "FileUploadFailure",     "CrashDumpUploadFailure",
                                           "CrashDumpUploadSuccess", "TextureUploadFailure",
                                           "FileSaveSuccess",       "NotEnoughTarvoCash",
                                           // the room's seat-lock results
                                           "LevelUnauthorized",     "ItemAccessUnauthorized",
                                           "QuizInProgress",        "SongLimitReached",
                                           "AnswerLimitReached",
                                           // a room could not be entered
                                           "RoomError",
                                           // the chat overlay's links, visited rooms and files
                                           "ShowNickPage", "ShowRoomInfo", "ChatSceneHistoryUpdate",
                                           "FileSaveError", "FileFormatIllegal", "FileSizeExceeded",
                                           // the private chat's menus
                                           "ShowSnapshotMenu"};
// The GUI events that carry a node.
const char* const kInterfaceNodeEvents[] = {"PresenceChatStateChanged"};
SGI_InterfaceController* g_InterfaceController = nullptr;
} // namespace

SGI_InterfaceController::SGI_InterfaceController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    g_InterfaceController = this;
}

SGI_InterfaceController* SGI_InterfaceController::GetInstance()
{
    return g_InterfaceController;
}

SGI_InterfaceController::~SGI_InterfaceController()
{
    if (m_PublishedToScenes) InterfaceController_PublishToSceneLayer(0);
    if (m_PublishedToChats) InterfaceController_PublishToChatLayer(0);
    if (g_InterfaceController == this) g_InterfaceController = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGI_InterfaceController::HasEvent(const MOS_StringTemp& name)
{
    for (const char* event : kInterfaceGuiEvents)
        if (name.StringTemp_EqualsChars(event)) return true;
    return false;
}

bool SGI_InterfaceController::HasNodeEvent(const MOS_StringTemp& name)
{
    for (const char* event : kInterfaceNodeEvents)
        if (name.StringTemp_EqualsChars(event)) return true;
    return false;
}

bool SGI_InterfaceController::Fire(const MOS_StringTemp& name, const Text& argument)
{
    if (!HasEvent(name))
    {
        RTTI_Class* record = GetStaticClass();
        if (record->Class_IsLogEnabled(RTTI_Class::LOG_WARN, record))
            record->Class_Log(RTTI_Class::LOG_WARN, "SGI_InterfaceController::FireEvent",
                              MOS_StringTemp(Text(u"event not found: ") += Text(name)));
        return false;
    }
    m_Fired.push_back({Text(name), argument});
    return true;
}

bool SGI_InterfaceController::FireEvent(const MOS_StringTemp& name)
{
    return Fire(name, Text());
}

bool SGI_InterfaceController::FireIntegerEvent(const MOS_StringTemp& name, int32_t value)
{
    return Fire(name, Text(std::to_string(value).c_str()));
}

bool SGI_InterfaceController::FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text)
{
    return Fire(name, Text(text));
}

bool SGI_InterfaceController::FireNodeEvent(const MOS_StringTemp& name, RTTI_Node* node)
{
    if (!HasNodeEvent(name))
    {
        RTTI_Class* record = GetStaticClass();
        if (record->Class_IsLogEnabled(RTTI_Class::LOG_WARN, record))
            record->Class_Log(RTTI_Class::LOG_WARN, "SGI_InterfaceController::FireNodeEvent",
                              MOS_StringTemp(Text(u"event not found: ") += Text(name)));
        return false;
    }
    Text argument;
    if (RTTI_IsKindOf(node, DAB_Node::GetStaticClass())) argument = Text(static_cast<DAB_Node*>(node)->Node_GetName());
    m_Fired.push_back({Text(name), argument});
    return true;
}

void SGI_InterfaceController::InterfaceController_SetAnimationInterface(SGI_AnimationInterface* animationInterface)
{
    m_AnimationInterface.Reference_Assign(animationInterface);
}

SGI_AnimationInterface* SGI_InterfaceController::InterfaceController_GetAnimationInterface() const
{
    return m_AnimationInterface.Get();
}

int32_t SGI_InterfaceController::InterfaceController_CheckAnimation(int32_t animationId, int32_t& looping) const
{
    SGI_AnimationInterface* animations = m_AnimationInterface.Get();
    SGS_User* avatar = animations ? animations->AnimationInterface_GetUser() : nullptr;
    EMB_Animation* embed = avatar ? SGS_User::User_GetAnimationEmbed(avatar, 0) : nullptr;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_AnimationList* list = presence ? presence->Presence_GetAnimationList() : nullptr;
    SGP_Animation* animation = list ? list->AnimationList_FindAnimation(animationId) : nullptr;
    if (!embed || !animation) return 0;
    bool loops = false;
    if (!embed->Animation_IsPlaying(EMB_Animation::Animation::Text(animation->m_AssetName), loops)) return 2;
    looping = loops ? 1 : 0;
    return 1;
}

int32_t SGI_InterfaceController::InterfaceController_StartAnimation(int32_t animationId, const Text& assetName,
                                                                    int32_t atype, int32_t flags, const Text& text)
{
    SGI_AnimationInterface* animations = m_AnimationInterface.Get();
    return animations ? animations->AnimationInterface_StartAnimation(animationId, assetName, atype, flags, text) : 2;
}

bool SGI_InterfaceController::InterfaceController_StopAnimation(int32_t animationId)
{
    SGI_AnimationInterface* animations = m_AnimationInterface.Get();
    return animations && animations->AnimationInterface_StopAnimation(animationId);
}

void SGI_InterfaceController::InterfaceController_PublishToSceneLayer(int32_t publish)
{
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    m_PublishedToScenes = publish ? 1 : 0;
    if (!publish)
    {
        scenes.backGroundPicked = nullptr;
        scenes.hideToolTip = nullptr;
        scenes.fireStringEvent = nullptr;
        scenes.showWebBrowser = nullptr;
        scenes.deleteWebBrowser = nullptr;
        scenes.showQuizBrowser = nullptr;
        scenes.giveExisting = nullptr;
        scenes.giveNew = nullptr;
        scenes.fireEvent = nullptr;
        return;
    }
    scenes.backGroundPicked = [this](int32_t button)
    { BackGroundPicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(button)); };
    scenes.hideToolTip = [this] { HideToolTip.Event_Fire(nullptr); };
    scenes.fireStringEvent = [this](const MOS_StringTemp& name, const MOS_StringTemp& text)
    { FireStringEvent(name, text); };
    scenes.showWebBrowser = [this](const BrowserParams& parameters) { ShowWebBrowser.Event_Fire(parameters); };
    scenes.deleteWebBrowser = [this](const BrowserParams& parameters) { DeleteWebBrowser.Event_Fire(parameters); };
    scenes.showQuizBrowser = [this] { ShowQuizBrowser.Event_Fire(); };
    // Receivers and templates that are not presence data nodes are not given anything.
    scenes.giveExisting = [this](int32_t kind, int32_t id, SGS_UserData* receiver)
    {
        DAB_Node* node = receiver ? receiver->UserData_GetNode() : nullptr;
        if (RTTI_IsKindOf(node, SGD_User::GetStaticClass()))
            GiveExisting.Event_Fire(kind, id, static_cast<SGD_User*>(node));
    };
    scenes.giveNew = [this](SGS_ShopTemplate* shopTemplate, SGS_UserData* receiver)
    {
        DAB_Node* node = receiver ? receiver->UserData_GetNode() : nullptr;
        DAB_Node* shop = shopTemplate ? shopTemplate->ShopTemplate_GetNode() : nullptr;
        if (RTTI_IsKindOf(node, SGD_User::GetStaticClass()) &&
            RTTI_IsKindOf(shop, SGD_ObjectTemplate::GetStaticClass()))
            GiveNew.Event_Fire(static_cast<SGD_ObjectTemplate*>(shop), static_cast<SGD_User*>(node));
    };
    scenes.fireEvent = [this](const MOS_StringTemp& name) { FireEvent(name); };
}

void SGI_InterfaceController::InterfaceController_PublishToChatLayer(int32_t publish)
{
    SGC_ChatServices& chats = SGC_GetChatServices();
    m_PublishedToChats = publish ? 1 : 0;
    if (!publish)
    {
        chats.pairAnimationAccepted = nullptr;
        chats.pairAnimationRejected = nullptr;
        chats.pairAnimationCanceled = nullptr;
        chats.pairAnimationStatusChanged = nullptr;
        chats.fireEvent = nullptr;
        chats.fireIntegerEvent = nullptr;
        chats.pairAnimationRequest = nullptr;
        chats.roomLocked = nullptr;
        chats.roomFull = nullptr;
        chats.officialRoomFull = nullptr;
        chats.userBanned = nullptr;
        return;
    }
    chats.fireEvent = [this](const MOS_StringTemp& name) { FireEvent(name); };
    chats.fireIntegerEvent = [this](const MOS_StringTemp& name, int32_t value) { FireIntegerEvent(name, value); };
    chats.pairAnimationAccepted = [this](const Text& payload) { PairAnimationAccepted.Event_Fire(payload); };
    chats.pairAnimationRejected = [this](const Text& payload) { PairAnimationRejected.Event_Fire(payload); };
    chats.pairAnimationCanceled = [this](const Text& payload) { PairAnimationCanceled.Event_Fire(payload); };
    chats.pairAnimationStatusChanged = [this](uint64_t messageId) { PairAnimationStatusChanged.Event_Fire(messageId); };
    chats.pairAnimationRequest = [this](uint64_t messageId, int64_t senderId, const Text& senderName,
                                        int64_t receiverId, int64_t roomId)
    { PairAnimationRequest.Event_Fire(messageId, senderId, senderName, receiverId, roomId); };
    chats.roomLocked = [this](const Text& name) { RoomLocked.Event_Fire(name); };
    chats.roomFull = [this](const Text& name) { RoomFull.Event_Fire(name); };
    chats.officialRoomFull = [this](const Text& name) { OfficialRoomFull.Event_Fire(name); };
    chats.userBanned = [this](const Text& name) { UserBanned.Event_Fire(name); };
}
