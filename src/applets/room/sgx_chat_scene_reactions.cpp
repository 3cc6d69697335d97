// What the room does when others act on it: received pokes, the music items' streams, a pending
// purchase, the photo overlay of the own avatar's pair animations, the end of edit mode with the
// room image prompt, lost edit permissions and files uploaded for the room.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_root_view.h"
#include "asset/kinds/sga_poke.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_static.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_animation_request.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_overlay.h"

#include <string>
#include <string_view>

namespace
{
using ReactText = SGX_ChatScene::Text;

constexpr int32_t kRoomImageMessage = 20;
constexpr int32_t kAnyMusicItem = -2;
constexpr int32_t kLargestTarget = 2147483647;
constexpr float kDegree = 0.017453292f;
constexpr float kMaximumTilt = 15.0f * kDegree;
constexpr const char16_t* kPhotoBorder = u"gui/default/overlay/polaroid-border.png";
constexpr const char16_t* kPhotoSound = u"PhotoSoundEvent";
constexpr float kPhotoFade = 0.2f;

int32_t ReactOwnRole()
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    return user ? user->UserData_GetRole() : -1;
}


// Pokes of the DJ, quiz, daze and all-room kinds raise no notice.
bool ReactIsSilentPoke(const ReactText& name)
{
    const std::u16string_view text(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength()));
    for (const char16_t* part : {u"poke-dj-", u"poke-quiz-", u"poke-daze-", u"poke-all-"})
        if (text.find(part) != std::u16string_view::npos) return true;
    return false;
}

int32_t ReactS32(DAB_Node* node, const char16_t* name)
{
    const DAB_S32* value = node ? node->FindNode<DAB_S32>(MOS_StringTemp(name)) : nullptr;
    return value && value->Value_GetCount() > 0 ? value->S32_GetValue(0) : 0;
}
} // namespace

// ---- options ----

int32_t SGX_GetRoomImageNagScreenCount(DAB_Node* options)
{
    return ReactS32(options, u"roomimagenagscreencount");
}

void SGX_SetRoomImageNagScreenCount(DAB_Node* options, int32_t value)
{
    if (DAB_S32* node =
            options ? options->FindNode<DAB_S32>(MOS_StringTemp(u"roomimagenagscreencount")) : nullptr)
        node->S32_SetValue(value, 0);
}

// ---- pokes ----

void SGX_ChatScene::OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (!m_Overlay.Get()) return;
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_Poke* poke = session ? session->ChatSceneController_GetPoke(record.Arg<0>()) : nullptr;
    SGA_Poke* asset = poke ? poke->Poke_GetAsset() : nullptr;
    if (!asset)
    {
        // A poke node without its asset can never be shown: it goes too.
        if (poke) ChatScene_DeleteNode(poke);
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnPokeReceivedImplementation",
                      Text(u"poke data not found"));
        return;
    }
    if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
    {
        ChatScene_ShowPoke(poke);
        return;
    }
    EVS_Connect(poke->PokeAssetTransferred, poke, this, m_Handlers[RH_POKE_ASSET],
                &SGX_ChatScene::OnPokeAssetTransferredImplementation);
}

void SGX_ChatScene::OnPokeAssetTransferredImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, SGD_Poke::GetStaticClass())) return;
    auto* poke = static_cast<SGD_Poke*>(sender);
    poke->PokeAssetTransferred.Event_Disconnect(&m_Handlers[RH_POKE_ASSET]);
    if (!m_Overlay.Get())
    {
        ChatScene_DeleteNode(poke);
        return;
    }
    ChatScene_ShowPoke(poke);
}

void SGX_ChatScene::ChatScene_ShowPoke(SGD_Poke* poke)
{
    if (!poke) return;
    SGA_Poke* asset = poke->Poke_GetAsset();
    SGD_ChatSceneController* session = m_Session.Get();
    SGS_ChatScene* overlay = m_Overlay.Get();
    if (asset && asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded && session && overlay)
    {
        const SGD_ChatSceneController::Subject sender{poke->m_Sender.userId, poke->m_Sender.itemId};
        const SGD_ChatSceneController::Subject target{poke->m_Target.userId, poke->m_Target.itemId};
        if (session->ChatSceneController_GetTargetVisual(sender) &&
            session->ChatSceneController_GetTargetVisual(target))
        {
            const SGA_Poke::Data* data = asset->Poke_GetData();
            overlay->ChatScene_CreatePoke(asset, poke->m_Factor, {sender.userId, sender.itemId},
                                          data ? data->m_SourceSlot : Text(), {target.userId, target.itemId},
                                          data ? data->m_TargetSlot : Text());
            SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
            if (presence && target.userId == ChatScene_GetOwnUserId() && sender.userId != 0 &&
                !ReactIsSilentPoke(poke->m_AssetName))
            {
                const Text name = session->ChatSceneController_GetUserName(sender.userId);
                Text pattern;
                if (const DAB_String* text = FindNode<DAB_String>(MOS_StringTemp(u"poketext")))
                    if (text->Value_GetCount() > 0) pattern = Text(text->String_GetValue(0));
                const Text message = SGX_FillPlaceholders(pattern, name, poke->m_AssetName);
                // The name goes into the address as one encoded path segment; a name that cannot be
                // one gives no link.
                const Text link = SGC_Chat::Chat_UserProfileLink(name, 1);
                presence->Presence_AddLocalNotification(Text(u"generic-info"), message, link, 0, 0);
            }
        }
    }
    ChatScene_DeleteNode(poke);
}

// ---- music, purchases ----

void SGX_ChatScene::OnMusicItemAddedImplementation(const EVS_RecordT<int32_t, Text>& record)
{
    const int32_t stream = ReactS32(this, u"streamitem");
    const bool plays = stream == record.Arg<0>() ||
                       (stream == kAnyMusicItem && !SGA_AssetController::AssetController_IsLowBandwidth(
                                                       SGP_PresenceHost::PresenceHost_Options()));
    if (!plays) return;
    if (SGS_Scene* scene = Applet_GetScene()) scene->Scene_RequestMusic(record.Arg<0>(), record.Arg<1>());
}

void SGX_ChatScene::OnMusicItemRemovedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (ReactS32(this, u"streamitem") != record.Arg<0>()) return;
    if (SGS_Scene* scene = Applet_GetScene()) scene->Scene_RequestMusic(-1, Text());
}

void SGX_ChatScene::OnPurchasePendingImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>() == 0) return;
    DAB_Node* box = m_PurchaseBox.Get();
    if (!box || !box->Node_GetListOwner()) return;
    m_MenuHandlers[MH_BUY_SELECTED].Handler_DisconnectAll();
    m_PurchaseBox.Reference_Assign(nullptr);
    ChatScene_DeleteNode(box);
}

// ---- the photo overlay ----

uint32_t& SGX_ChatScene::ChatScene_GetPhotoCounter()
{
    static MOS_Static::Node<uint32_t> node;
    return *node.Node_GetInstance([](uint32_t* first) { *first = 0; });
}

SGS_Overlay* SGX_ChatScene::ChatScene_GetPhotoOverlay() const
{
    return m_PhotoOverlay.Get();
}

void SGX_ChatScene::OnAnimationStartedImplementation(
    const EVS_RecordT<const EMB_AnimationRequest*, const EMB_AnimationRequest*>& record)
{
    if (SGS_Overlay* held = m_PhotoOverlay.Get())
    {
        held->Menu_Hide(kPhotoFade, 0.0f);
        m_PhotoOverlay.Reference_Assign(nullptr);
    }
    const EMB_AnimationRequest* started = record.Arg<1>();
    if (!started || !started->Animation_MatchesFilter(EMB_AnimationRequest::MATCH_PAIR)) return;
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    uint32_t& counter = ChatScene_GetPhotoCounter();
    const uint32_t n = counter++;
    auto* photo =
        scene->CreateMember<SGS_Overlay>(MOS_StringTemp(Text(std::to_string(n).c_str())), nullptr, 0);
    m_PhotoOverlay.Reference_Assign(photo);
    if (!photo) return;
    photo->Menu_Start();
    if (!photo->Overlay_Start(started->Animation_GetActiveUser(scene),
                              started->Animation_GetPassiveUser(scene), kMaximumTilt, Text(kPhotoBorder),
                              Text(kPhotoSound)))
    {
        photo->Menu_Hide(kPhotoFade, 0.0f);
        m_PhotoOverlay.Reference_Assign(nullptr);
        return;
    }
    EVS_Connect(photo->OverlayClicked, photo, this, m_Handlers[RH_OVERLAY],
                &SGX_ChatScene::OnOverlayClickedImplementation);
    EVS_Connect(photo->OverlaySnapshotCreated, photo, this, m_Handlers[RH_OVERLAY_SNAPSHOT],
                &SGX_ChatScene::OnOverlaySnapshotCreatedImplementation);
}

void SGX_ChatScene::OnOverlaySnapshotCreatedImplementation(const EVS_RecordT<MOS_FileName>& record)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (ui && ui->ShowSnapshotMenuWithImage.Event_GetHandlerCount() > 0)
        ui->ShowSnapshotMenuWithImage.Event_Fire(record.Arg<0>());
}

// ---- edit mode and the room image prompt ----

SGS_MessageBox* SGX_ChatScene::ChatScene_GetRoomImageBox() const
{
    return m_RoomImageBox.Get();
}

void SGX_ChatScene::OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>& record)
{
    static const char* const kMethod = "SGX_ChatScene::OnSceneEditModeOnOffImplementation";
    if (record.Arg<0>() != 0) return;
    SGD_ChatSceneController* session = m_Session.Get();
    if (!session || !session->ChatSceneController_IsOwnRoom()) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_RoomList* list = presence ? presence->Presence_GetRoomList() : nullptr;
    SGP_Room* room = nullptr;
    for (int32_t i = 0; list && i < list->Node_GetNumOfChildren() && !room; ++i)
    {
        DAB_Node* child = list->Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, SGP_Room::GetStaticClass()) &&
            static_cast<SGP_Room*>(child)->m_RoomId == m_Entry.roomId)
            room = static_cast<SGP_Room*>(child);
    }
    if (!room)
    {
        ChatScene_Log(RTTI_Class::LOG_WARN, kMethod, Text(u"room data not found"));
        return;
    }
    if (!room->m_ImageURL.StringMemory_IsEmpty()) return;
    const int32_t role = ReactOwnRole();
    if (role == 1 || role == 5) return;
    DAB_Node* options = SGP_PresenceHost::PresenceHost_Options();
    if (const int32_t left = SGX_GetRoomImageNagScreenCount(options))
    {
        SGX_SetRoomImageNagScreenCount(options, left - 1);
        return;
    }
    SGX_SetRoomImageNagScreenCount(options, 2);
    DAB_GarbageReferencedNode(m_RoomImageBox);
    m_RoomImageBox.Reference_Assign(nullptr);
    SGS_MessageBox* box = ChatScene_OpenFrontBox(ChatScene_GetRootScene(), u"roomimagenotset",
                                                 kRoomImageMessage, m_RoomImageBox);
    if (!box) return;
    EVS_Connect(box->Selected, box, this, m_Handlers[RH_ROOM_IMAGE],
                &SGX_ChatScene::OnRoomImageNotSetSelectedImplementation);
}

SGS_MessageBox* SGX_ChatScene::ChatScene_OpenFrontBox(SGS_Scene* scene, const char16_t* name, int32_t type,
                                                      RTTI_Reference<SGS_MessageBox>& box)
{
    SGS_MessageBox* made = SGS_MessageBox::MessageBox_Create(scene, MOS_StringTemp(name));
    box.Reference_Assign(made);
    if (!made) return nullptr;
    made->MessageBox_Start(PIG_Point{0, 0}, 1, type, nullptr);
    made->Menu_BringToFront(1, 0);
    return made;
}

void SGX_ChatScene::OnRoomImageNotSetSelectedImplementation(const EVS_RecordT<int32_t>& record)
{
    m_Handlers[RH_ROOM_IMAGE].Handler_DisconnectAll();
    DAB_Node* box = m_RoomImageBox.Get();
    m_RoomImageBox.Reference_Assign(nullptr);
    ChatScene_DeleteNode(box);
    Applet_OfferSnapshotMenu(record.Arg<0>(), u"room");
}

void SGX_ChatScene::OnPermissionsChangedImplementation(const EVS_RecordT<>&)
{
    SGD_ChatSceneController* session = m_Session.Get();
    const int32_t allowed = session && session->ChatSceneController_HasEditPermission() ? 1 : 0;
    EnableMenuButton.Event_Fire(7, allowed);
    if (!allowed) ChatScene_HandleInput(SGS_MenuCommand::END_ROOM_EDIT, Text());
}

// ---- files uploaded for the room ----

namespace
{
// The recipients of an upload for the target; false (logged under the method) when the target left.
bool ReactUploadTargets(SGD_ChatSceneController* session, int32_t sceneId, int32_t target, const char* method,
                        std::vector<ReactText>& out)
{
    if (!session || sceneId != SGX_GetSceneId(session)) return false;
    if (target < 1) return true;
    if (target != kLargestTarget && !session->ChatSceneController_GetUser(target))
    {
        SGX_ChatScene::ChatScene_Log(RTTI_Class::LOG_WARN, method, ReactText(u"target user data not found"));
        return false;
    }
    out.push_back(ReactText(target));
    return true;
}
} // namespace

void SGX_ChatScene::OnSceneFileUploadCompletedImplementation(
    const EVS_RecordT<int32_t, int32_t, Text>& record)
{
    SGD_ChatSceneController* session = m_Session.Get();
    std::vector<Text> targets;
    if (!ReactUploadTargets(session, record.Arg<0>(), record.Arg<1>(),
                            "SGX_ChatScene::OnSceneFileUploadCompletedImplementation", targets))
        return;
    const Text data = SGC_ChatMessage_MakeData(Text(u"file"), record.Arg<2>());
    if (data.StringMemory_IsEmpty()) return;
    session->ChatSceneController_SendChatMessageTo(targets, data);
}

void SGX_ChatScene::OnSceneFileUploadCompleted2Implementation(
    const EVS_RecordT<int32_t, int32_t, Text, Text>& record)
{
    SGD_ChatSceneController* session = m_Session.Get();
    std::vector<Text> targets;
    if (!ReactUploadTargets(session, record.Arg<0>(), record.Arg<1>(),
                            "SGX_ChatScene::OnSceneFileUploadCompleted2Implementation", targets))
        return;
    session->ChatSceneController_SendChatMessageTo(
        targets, SGC_ChatMessage_MakeFileData(record.Arg<2>(), record.Arg<3>()));
}
