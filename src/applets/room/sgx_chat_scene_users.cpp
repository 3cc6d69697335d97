// The room's users: the room chat's participants, the entry sound, the other users' avatars, the
// readiness flags, the item progress, the last door and the item highlight keys.
#include "applets/room/sgx_chat_scene.h"

#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/sgs_scene_services.h"

namespace
{
// Looks the chat up by the room id written as text. The result is null without a controller or a
// matching chat, so callers must test it.
SGC_Chat* ChatSceneRoomChat(int32_t sceneId)
{
    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    return chats ? chats->ChatController_GetActiveChat(MOS_StringTemp(SGX_ChatScene::Text(sceneId)))
                 : nullptr;
}
} // namespace

void SGX_ChatScene::OnUserAddedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t userId = record.Arg<0>();
    SGS_Scene* scene = Applet_GetScene();
    // Arrivals are silent until the room is synchronised and more than 5 units of scene time have
    // passed since the base. With a base of 12, an arrival at 17.0 makes no sound and one at 17.1
    // does.
    if ((m_Flags & CS_SYNCHRONISED) && scene && scene->Scene_GetTime() > m_EntrySoundBase + 5.0f)
        OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(Text(u"UserEnteredRoom"));
    // The id goes through uint32_t before it is widened, so -1 becomes 4294967295 and is not
    // sign-extended to 64 bits. The removal below must convert the same way to match the
    // participant.
    if (SGC_Chat* chat = ChatSceneRoomChat(m_Entry.roomId))
        chat->Chat_AddParticipant(uint64_t(uint32_t(userId)));
    else
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnUserAddedImplementation",
                      Text(u"no chat data found"));
}

void SGX_ChatScene::OnUserRemovedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t userId = record.Arg<0>();
    if (SGC_Chat* chat = ChatSceneRoomChat(m_Entry.roomId))
        chat->Chat_RemoveParticipant(uint64_t(uint32_t(userId)));
    else
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnUserRemovedImplementation",
                      Text(u"no chat data found"));
    // The avatar, named by the user id, is removed even when no chat was found.
    SGS_Scene* scene = Applet_GetScene();
    if (SGS_User* avatar = scene ? scene->FindMember<SGS_User>(MOS_StringTemp(Text(userId))) : nullptr)
        ChatScene_DeleteNode(avatar);
    // Id 0 is excluded, so a whisper partner of 0 never ends the whisper mode.
    if (userId == m_WhisperPartner && userId != 0) ChatScene_WhisperModeEnd();
}

void SGX_ChatScene::OnUserVisualAddedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t userId = record.Arg<0>();
    // The own user only raises a flag here; ChatScene_EnterAtLastDoor waits for it and creates the
    // avatar at the door. Other users get theirs at once, with an empty position.
    if (userId == ChatScene_GetOwnUserId())
        m_Flags |= CS_OWN_VISUAL;
    else
        ChatScene_CreateUser(userId, Text());
}

void SGX_ChatScene::OnVisualCanBeRenderedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // The connection is dropped before the sender is checked, so a sender of the wrong kind uses
    // it up too.
    m_Handlers[RH_RENDERABLE].Handler_DisconnectAll();
    if (!RTTI_IsKindOf(sender, SGS_Visual::GetStaticClass()))
    {
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnVisualCanBeRenderedImplementation",
                      Text(u"could not cast node"));
        return;
    }
    if (sender == m_OwnAvatar.Get()) m_Flags |= CS_OWN_AVATAR_DRAWN;
}

void SGX_ChatScene::OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>&)
{
    // The kind of event is not read; each one counts. The third event with ten items announced
    // reports 3 and 10.
    ++m_AssetEvents;
    SetItemProgress.Event_Fire(m_AssetEvents, m_ItemsAnnounced);
}

void SGX_ChatScene::OnVisualObstacleFailedImplementation(const EVS_RecordT<>&)
{
    // Only a request is noted here; ChatScene_DeleteIfRequested carries it out later.
    m_Flags |= CS_DELETE_REQUESTED;
}

void SGX_ChatScene::OnRoomLinkActivatedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    DAB_Node* child = Node_GetChild(MOS_StringTemp(u"lastdoor"), 0);
    // Both kinds must match before the reference is moved; otherwise the last door stays as it
    // was.
    if (RTTI_IsKindOf(child, DAB_Ref::GetStaticClass()) &&
        RTTI_IsKindOf(sender, SGS_Visual::GetStaticClass()))
        static_cast<DAB_Ref*>(child)->Ref_SetTarget(sender, 0);
}

void SGX_ChatScene::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message ||
        (message->m_Type != OS_InputMessage::MT_KEYDOWN && message->m_Type != OS_InputMessage::MT_KEYUP))
        return;
    if (message->m_Code != 0x71 && message->m_Code != 0x72) return;
    // Code 0x71 addresses the user's own items and 0x72 all the others.
    const bool own = message->m_Code == 0x71;
    const bool on = message->m_Type == OS_InputMessage::MT_KEYDOWN;
    CON_Array1D<SGS_Visual*> items;
    // The items are collected anew for every key message, so one that joins between press and
    // release receives only the switch-off.
    ChatScene_GetFilterItems(items, 0);
    for (SGS_Visual* visual : items)
    {
        // The answer is reduced to true or false first, so any non-zero value counts as own.
        if ((visual->Visual_IsOwnItem() != 0) != own) continue;
        EMB_Embed* embed =
            EMB_CreateEmbed(visual->Visual_GetEmbeds(1), EMB_Color::GetStaticClass()->Class_GetName(), 1);
        if (!RTTI_IsKindOf(embed, EMB_Color::GetStaticClass())) continue;
        static_cast<EMB_Color*>(embed)->Color_PulseEndless(on ? 1 : 0, on ? 0.8f : 0.4f, 0.5f);
    }
}
