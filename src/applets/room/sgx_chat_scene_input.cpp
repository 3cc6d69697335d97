// The room's input commands from the main menu, the item filters, the name completion, typed
// lines with their animation shortcuts, smileys and shouts, whisper mode and the pick-all box.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_presence_chat.h"
#include "base/mos_wide_format.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_message_params.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_message_box.h"

#include <cstdint>

namespace
{
using Text = SGX_ChatScene::Text;
constexpr const char* kHandleInput = "SGX_ChatScene::ChatScene_HandleInput";
constexpr float kSmileyInterval = 3.0f;
constexpr int32_t kPickAllMessage = 26;

// An optional sign and decimal digits making up the whole text; anything else, and a value outside
// 32 bits, is 0.
int32_t ChatSceneReadNumber(const Text& text)
{
    return ANW_IsInt32Text(text, 0)
               ? MOS_WideToInt32(text.StringMemory_GetText(), text.StringMemory_GetLength())
               : 0;
}

// The letters a to z turned into A to Z; every other unit stays.
Text ChatSceneUpperLatin(const Text& line)
{
    std::u16string units(line.StringMemory_GetText(), size_t(line.StringMemory_GetLength()));
    for (char16_t& c : units)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return Text(MOS_StringTemp(units.data(), int32_t(units.size())));
}

SGP_AnimationList* ChatSceneAnimations()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? presence->FindNode<SGP_AnimationList>(MOS_StringTemp(u"animationlist")) : nullptr;
}

void ChatSceneShow(SGS_Visual* visual, bool show)
{
    if (show)
        visual->Member_Show(1.0f, 0.0f);
    else
        visual->Member_Hide(1.0f, 0.0f);
}
} // namespace

uint64_t SGX_GetParticipantId(DAB_Node* node, int32_t row)
{
    const DAB_U64* participants = node ? node->FindNode<DAB_U64>(MOS_StringTemp(u"participants")) : nullptr;
    return participants ? participants->U64_GetValue(row) : 0;
}

int32_t SGX_ChatScene::ChatScene_IsOnline()
{
    SGD_ChatSceneController* session = m_Session.Get();
    return (m_Flags & CS_SYNCHRONISED) && session && session->Marshaler_IsConnected() &&
                   session->Marshaler_IsLoggedIn()
               ? 1
               : 0;
}

void SGX_ChatScene::ChatScene_HandleInput(SGS_MenuCommand command, const Text& argument)
{
    if (!(m_Flags & CS_SYNCHRONISED))
    {
        ChatScene_Log(RTTI_Class::LOG_WARN, kHandleInput, Text(u"scene sync not completed!"));
        return;
    }
    SGS_ChatScene* overlay = m_Overlay.Get();
    SGD_ChatSceneController* session = m_Session.Get();
    SGS_NavigationEdit* edit = m_EditNavigation.Get();
    SGS_Scene* scene = Applet_GetScene();
    const auto editing = [&] { return scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE); };
    switch (command)
    {
    case SGS_MenuCommand::ROOM_SCROLL_UP:
        if (overlay) overlay->ChatScene_Scroll(0);
        break;
    case SGS_MenuCommand::ROOM_SCROLL_DOWN:
        if (overlay) overlay->ChatScene_Scroll(1);
        break;
    case SGS_MenuCommand::ROOM_SCROLL_END:
        if (overlay) overlay->ChatScene_Scroll(2);
        break;
    case SGS_MenuCommand::PICK_OWN_ITEMS:
    {
        DAB_GarbageReferencedNode(m_PickAllBox);
        SGS_MessageBox* box = ChatScene_OpenFrontBox(ChatScene_GetWindowScene(), u"pickallownitems",
                                                     kPickAllMessage, m_PickAllBox);
        if (!box) return;
        EVS_Connect(box->Selected, box, this, m_Handlers[RH_PICK_ALL],
                    &SGX_ChatScene::OnPickAllOwnItemsSelectedImplementation);
        break;
    }
    case SGS_MenuCommand::REMOVE_FOREIGN_ITEMS:
        if (session) session->ChatSceneController_PickAllItems(0);
        break;
    case SGS_MenuCommand::BEGIN_ROOM_EDIT:
        if (!editing() && edit) edit->NavigationEdit_SwitchEditMode();
        if (editing())
            if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->HideQuizBrowser.Event_Fire();
        break;
    case SGS_MenuCommand::END_ROOM_EDIT:
        if (editing() && edit) edit->NavigationEdit_SwitchEditMode();
        break;
    case SGS_MenuCommand::EDIT_PICK:
        if (edit) edit->NavigationEdit_PickItem();
        break;
    case SGS_MenuCommand::EDIT_LINK:
        if (edit) edit->NavigationEdit_EditItem();
        break;
    case SGS_MenuCommand::TALK_MESSAGE:
        ChatScene_SendChatMessage(argument, 0);
        break;
    case SGS_MenuCommand::SHOUT_MESSAGE:
        ChatScene_SendChatMessage(ChatSceneUpperLatin(argument), 1);
        break;
    case SGS_MenuCommand::SEND_SMILEY:
    {
        std::vector<Text> recipients;
        if (m_WhisperPartner > 0) recipients.emplace_back(m_WhisperPartner);
        if (session)
            session->ChatSceneController_SendChatMessageTo(recipients,
                                                           SGC_ChatMessage_MakeSmileyData(argument));
        break;
    }
    case SGS_MenuCommand::SEND_PAIR_ANIM:
    {
        SGP_AnimationList* list = ChatSceneAnimations();
        SGP_Animation* animation =
            list ? list->AnimationList_FindAnimation(ChatSceneReadNumber(argument)) : nullptr;
        if (animation && m_WhisperPartner > 0 && session)
            session->ChatSceneController_SendPairAnimation(&m_WhisperPartner, animation->m_AnimationId);
        break;
    }
    case SGS_MenuCommand::SEND_CAMERA:
    case SGS_MenuCommand::SEND_FILE:
        if (overlay) overlay->ChatScene_SendFile(ChatSceneReadNumber(argument), m_Entry.roomId);
        break;
    case SGS_MenuCommand::START_DISCUSSION:
        if (session) session->ChatSceneController_SendDisc(argument);
        break;
    case SGS_MenuCommand::TYPING_NOTIFICATION:
    {
        std::vector<Text> recipients;
        if (m_WhisperPartner > 0 && session && session->ChatSceneController_GetUser(m_WhisperPartner))
            recipients.emplace_back(m_WhisperPartner);
        if (session)
            session->ChatSceneController_SendChatMessageTo(recipients, SGC_ChatMessage_MakeTypingData());
        break;
    }
    case SGS_MenuCommand::SAVE_ROOM_CHAT_LOG:
        if (overlay) overlay->ChatScene_SaveChatLog();
        break;
    case SGS_MenuCommand::SHOW_ALL_ITEMS:
        ChatScene_FilterItems(0);
        break;
    case SGS_MenuCommand::SHOW_OWN_ITEMS:
        ChatScene_FilterItems(1);
        break;
    case SGS_MenuCommand::SHOW_FOREIGN_ITEMS:
        ChatScene_FilterItems(2);
        break;
    case SGS_MenuCommand::SHOW_DECO_ITEMS:
    {
        if (argument.StringMemory_IsEmpty())
            m_Flags ^= CS_DECO_SHOWN;
        else if (MOS_StringTemp(argument).StringTemp_EqualsChars("FALSE"))
            m_Flags &= ~uint32_t(CS_DECO_SHOWN);
        else
            m_Flags |= CS_DECO_SHOWN;
        const bool shown = (m_Flags & CS_DECO_SHOWN) != 0;
        if (SGS_Grid* grid = m_Grid.Get()) grid->Grid_ShowFloor(shown ? 1 : 0);
        CON_Array1D<SGS_Visual*> items;
        ChatScene_GetFilterItems(items, 1);
        for (SGS_Visual* visual : items) ChatSceneShow(visual, shown);
        break;
    }
    case SGS_MenuCommand::USER_NAME_AUTO_COMPLETE:
        ChatScene_AutoCompleteUserName(argument);
        break;
    case SGS_MenuCommand::NONE: // the private chat's commands are not the room's
    case SGS_MenuCommand::CHAT_INFO:
    case SGS_MenuCommand::CHAT_SCROLL_UP:
    case SGS_MenuCommand::CHAT_SCROLL_DOWN:
    case SGS_MenuCommand::CHAT_SCROLL_END:
    case SGS_MenuCommand::SAVE_CHAT_LOG:
    case SGS_MenuCommand::SEND_PM:
    case SGS_MenuCommand::CHAT_MESSAGE:
    case SGS_MenuCommand::QUIT_CHAT:
        break;
    }
}

void SGX_ChatScene::ChatScene_GetFilterItems(CON_Array1D<SGS_Visual*>& out, int32_t decorationOnly)
{
    out.Array_Clear();
    out.EnsureCapacity(32, 1);
    SGD_ChatSceneController* session = m_Session.Get();
    DAB_Node* items = session ? session->ChatSceneController_GetItems() : nullptr;
    SGS_Scene* scene = Applet_GetScene();
    for (int32_t i = 0; items && i < items->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = items->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGD_Object::GetStaticClass()))
        {
            ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::ChatScene_GetFilterItems",
                          Text(u"cast failed"));
            continue;
        }
        auto* item = static_cast<SGD_Object*>(child);
        if (decorationOnly ? !item->VisualItem_IsDecoration() : item->VisualItem_GetType() == 2) continue;
        if (SGS_Visual* visual =
                scene ? scene->FindMember<SGS_Visual>(MOS_StringTemp(Text(item->m_ObjectId))) : nullptr)
            out.Array_Append(visual);
    }
}

void SGX_ChatScene::ChatScene_FilterItems(int32_t kind)
{
    CON_Array1D<SGS_Visual*> items;
    ChatScene_GetFilterItems(items, 0);
    if (items.Array_GetCount() == 0) return;
    if (kind < 0 || kind > 2)
    {
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::ChatScene_FilterItems", Text(u"unhandled case"));
        return;
    }
    for (SGS_Visual* visual : items)
        ChatSceneShow(visual, kind == 0 || (visual->Visual_IsOwnItem() != 0) == (kind == 1));
}

void SGX_ChatScene::ChatScene_AutoCompleteUserName(const Text& typed)
{
    SGS_ChatScene* overlay = m_Overlay.Get();
    SGC_Chat* chat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    SGD_ChatSceneController* session = m_Session.Get();
    if (!chat || !session) return;
    const DAB_U64* participants = chat->FindNode<DAB_U64>(MOS_StringTemp(u"participants"));
    const int32_t rows = participants ? participants->Value_GetCount() : 0;
    const int32_t length = typed.StringMemory_GetLength();
    SGD_User* found = nullptr;
    for (int32_t row = 0; row < rows && !found; ++row)
    {
        SGD_User* user = session->ChatSceneController_GetUser(int32_t(SGX_GetParticipantId(chat, row)));
        if (!user || user->m_Name.StringMemory_GetLength() < length) continue;
        if (MOS_StringTemp(user->m_Name.StringMemory_GetText(), length)
                .StringTemp_CompareNoCase(MOS_StringTemp(typed)) == 0)
            found = user;
    }
    if (!found) return;
    ReplaceInputText.Event_Fire(typed, found->m_Name);
    SGS_Scene* scene = Applet_GetScene();
    SGS_User* avatar = scene ? scene->FindMember<SGS_User>(MOS_StringTemp(Text(found->m_UserId))) : nullptr;
    if (!avatar) return;
    EMB_Embed* embed =
        EMB_CreateEmbed(avatar->Visual_GetEmbeds(1), EMB_Color::GetStaticClass()->Class_GetName(), 1);
    if (RTTI_IsKindOf(embed, EMB_Color::GetStaticClass()))
        static_cast<EMB_Color*>(embed)->Color_Pulse(5, 1.0f, 0.33f);
}

void SGX_ChatScene::ChatScene_SendChatMessage(const Text& line, int32_t shout)
{
    SGD_ChatSceneController* session = m_Session.Get();
    const MOS_StringTemp view(line);
    if (view.m_Length > 0 && view.m_Text[0] == u'/')
    {
        if (view.StringTemp_CompareNoCaseChars("/stop") == 0)
        {
            SGS_User* own = m_OwnAvatar.Get();
            if (SGS_BehaviorManager* manager = own ? own->Visual_GetBehaviorManager() : nullptr)
                manager->BehaviorManager_PlayIdleDefault(0);
            return;
        }
        if (Applet_ToggleShortcutAnimation(line)) return;
    }
    if (!session) return;
    if (shout)
    {
        session->ChatSceneController_SendChatMessage(SGC_ChatMessage_MakeShoutData(line));
        return;
    }
    if (m_WhisperPartner != 0)
    {
        if (!session->ChatSceneController_GetUser(m_WhisperPartner))
        {
            ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::ChatScene_SendChatMessage",
                          Text(u"whispered user data not found"));
            return;
        }
        const std::vector<Text> recipients{Text(m_WhisperPartner)};
        if (!ChatScene_SendSmileyText(recipients, line))
            session->ChatSceneController_SendChatMessageTo(recipients,
                                                           SGC_ChatMessage_MakeData(Text(u"t"), line));
        return;
    }
    if (!ChatScene_SendSmileyText({}, line))
        session->ChatSceneController_SendChatMessage(SGC_ChatMessage_MakeData(Text(u"t"), line));
}

int32_t SGX_ChatScene::ChatScene_SendSmileyText(const std::vector<Text>& recipients, const Text& line)
{
    if (!m_Overlay.Get()) return 0;
    const Text smiley = SGX_PresenceChat::PresenceChat_GetSmileyCode(line);
    if (smiley.StringMemory_IsEmpty()) return 0;
    if (!Applet_TakeActionTime(m_LastSmileyTime, kSmileyInterval)) return 1;
    if (SGD_ChatSceneController* session = m_Session.Get())
        session->ChatSceneController_SendChatMessageTo(recipients, SGC_ChatMessage_MakeSmileyData(smiley));
    return 1;
}

void SGX_ChatScene::ChatScene_WhisperModeStart(int32_t userId)
{
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_User* user = session ? session->ChatSceneController_GetUser(userId) : nullptr;
    if (!user)
    {
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::ChatScene_WhisperModeStart",
                      Text(u"user data not found"));
        ChatScene_WhisperModeEnd();
        return;
    }
    SGS_Scene* scene = Applet_GetScene();
    SGS_User* avatar = scene ? scene->FindMember<SGS_User>(MOS_StringTemp(Text(userId))) : nullptr;
    m_WhisperAvatar.Reference_Assign(avatar);
    if (!avatar)
    {
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::ChatScene_WhisperModeStart",
                      Text(u"user not found"));
        ChatScene_WhisperModeEnd();
        return;
    }
    m_WhisperPartner = userId;
    Applet_UpdateVisuals();
    WhisperModeStart.Event_Fire(user->m_Name);
}

void SGX_ChatScene::ChatScene_WhisperModeEnd()
{
    const int32_t partner = m_WhisperPartner;
    m_WhisperPartner = 0;
    m_WhisperAvatar.Reference_Assign(nullptr);
    Applet_UpdateVisuals();
    if (partner != 0) WhisperModeEnd.Event_Fire();
}

SGS_MessageBox* SGX_ChatScene::ChatScene_GetPickAllBox() const
{
    return m_PickAllBox.Get();
}

void SGX_ChatScene::OnPickAllOwnItemsSelectedImplementation(const EVS_RecordT<int32_t>& record)
{
    m_Handlers[RH_PICK_ALL].Handler_DisconnectAll();
    DAB_Node* box = m_PickAllBox.Get();
    m_PickAllBox.Reference_Assign(nullptr);
    ChatScene_DeleteNode(box);
    if (record.Arg<0>() != 0) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // Every role may ask; the room server checks the rights.
    ChatScene_Log(RTTI_Class::LOG_INFO, "SGX_ChatScene::OnPickAllOwnItemsSelectedImplementation",
                  Text(Text(u"picking up all own items, role ") += Text(own ? own->UserData_GetRole() : -1)));
    if (SGD_ChatSceneController* session = m_Session.Get()) session->ChatSceneController_PickAllItems(1);
}
