// The room item menu's entries (information, use, pick up, settings, buy with its confirmation
// box), inventory items dropped on a floor tile, and the stations' limit reports.
#include "applets/room/sgx_chat_scene.h"

#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "render/material/dob_screen.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_leave.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_chat_scene_item_menu.h"
#include "windows/sgs_message_box.h"

#include <cmath>
#include <functional>

namespace
{

void ItemActionWarn(const char* method, const char16_t* text)
{
    SGX_ChatScene::ChatScene_Log(RTTI_Class::LOG_WARN, method, SGX_ChatScene::Text(text));
}

// The own user's role; -1 without one.
int32_t ItemActionOwnRole()
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    return user ? user->m_Acg : -1;
}

bool ItemActionOwnIsVip()
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    return user && user->m_Acp == 1;
}

// Tells a refused seat check (answers 2 to 6) through the interface controller; false for the
// answers 0 and 1. The limit's value is 1 when a VIP user would get more than the own user.
bool ItemActionTellSeatRefusal(int32_t answer, const char16_t* limitEvent, int32_t station,
                               const std::function<void(int32_t&, int32_t&)>& limits)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    switch (answer)
    {
    case 2:
        if (ui) ui->FireEvent(MOS_StringTemp(u"LevelUnauthorized"));
        return true;
    case 3:
    {
        int32_t limit = 0, vipLimit = 0;
        limits(limit, vipLimit);
        if (ui)
            ui->FireIntegerEvent(MOS_StringTemp(limitEvent),
                                 !ItemActionOwnIsVip() && vipLimit > limit ? 1 : 0);
        return true;
    }
    case 4:
        if (ui) ui->FireIntegerEvent(MOS_StringTemp(u"StationForcedTimeout"), station);
        return true;
    case 5:
        if (ui) ui->FireEvent(MOS_StringTemp(u"ItemAccessUnauthorized"));
        return true;
    case 6:
        return true;
    default:
        return false;
    }
}
} // namespace

int32_t SGX_IsConfirmItemPurchase(DAB_Node* options)
{
    return RTTI_IsKindOf(options, SGD_Options::GetStaticClass())
               ? static_cast<SGD_Options*>(options)->Options_GetConfirmItemPurchase()
               : 0;
}

SGS_MessageBox* SGX_ChatScene::ChatScene_GetPurchaseBox() const
{
    return m_PurchaseBox.Get();
}

SGD_ObjectTemplate* SGX_ChatScene::ChatScene_GetPurchaseTemplate() const
{
    return m_PurchaseTemplate.Get();
}

void SGX_ChatScene::OnChatSceneItemMenuItemInfoImplementation(const EVS_RecordT<int32_t>& record)
{
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_Object* item = ChatScene_GetRoomItem(record.Arg<0>());
    if (!item)
    {
        ItemActionWarn("SGX_ChatScene::OnChatSceneItemMenuItemInfoImplementation", u"item data not found");
        return;
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->ShowObjectInfo.Event_Fire(item, session, nullptr);
}

void SGX_ChatScene::OnChatSceneItemMenuItemInteractImplementation(const EVS_RecordT<int32_t>& record)
{
    static const char* const kMethod = "SGX_ChatScene::OnChatSceneItemMenuItemInteractImplementation";
    const int32_t id = record.Arg<0>();
    SGD_Object* item = ChatScene_GetRoomItem(id);
    if (!item)
    {
        ItemActionWarn(kMethod, u"item data not found");
        return;
    }
    SGS_Scene* scene = Applet_GetScene();
    SGS_Visual* visual = scene ? scene->FindMember<SGS_Visual>(MOS_StringTemp(Text(id))) : nullptr;
    if (!visual)
    {
        ItemActionWarn(kMethod, u"item visual not found");
        return;
    }
    SGS_User* avatar = scene->FindMember<SGS_User>(MOS_StringTemp(Text(ChatScene_GetOwnUserId())));
    if (!avatar)
    {
        ItemActionWarn(kMethod, u"user visual not found");
        return;
    }
    RTTI_Reference<SGS_Visual> visualAlive(visual);
    if (item->VisualItem_GetType() != SGS_VisualItem::TYPE_SEAT)
    {
        if (visual->Visual_HasDoor())
        {
            auto* leave = static_cast<SGS_UserLeave*>(
                avatar->Visual_CreateBehavior(SGS_UserLeave::GetStaticClass()->Class_GetName(), 0));
            if (RTTI_IsKindOf(leave, SGS_UserLeave::GetStaticClass()) && visualAlive.Get() &&
                leave->UserLeave_WalkToTarget(visual))
                return;
        }
        if (visualAlive.Get()) visual->Visual_ActivateEmbeds();
        return;
    }

    // A seat: taken at the point of the seat's meshes under the press of the menu's button.
    SGS_Scene* seatScene = visual->Member_GetScene();
    if (!seatScene) return;
    MAT_Vector2 press{0.0f, 0.0f};
    seatScene->Scene_GetPick().ScenePick_GetPressPosition(press, SGS_ScenePick::BT_RIGHT, 0);
    SGS_Visual::PickHit hit;
    if (!visual->Visual_PickRay(seatScene->Scene_ScreenToWorldRay(press, 0), hit, nullptr,
                                MOS_StringTemp(u"")))
        return;
    RTTI_Reference<SGS_User> avatarAlive(avatar);
    // Gives the avatar the seat behaviour of that class and sits it down at the point.
    auto sitDown = [&]<class Seat>(int32_t (Seat::*sit)(SGS_Visual*, const MAT_Vector3&))
    {
        auto* behavior =
            static_cast<Seat*>(avatar->Visual_CreateBehavior(Seat::GetStaticClass()->Class_GetName(), 0));
        if (RTTI_IsKindOf(behavior, Seat::GetStaticClass()) && visualAlive.Get())
            (behavior->*sit)(visual, hit.point);
    };
    const float time = scene->Scene_GetTime();
    const int32_t dj = SGS_UserDJ::UserDJ_CheckSeat(item, scene, time);
    if (dj == SGS_UserDJ::CHECK_ALLOWED) return sitDown(&SGS_UserDJ::UserDJ_SitDown);
    if (ItemActionTellSeatRefusal(dj, u"SongLimitReached", 1,
                                  [&](int32_t& limit, int32_t& vipLimit)
                                  { SGS_UserDJ::UserDJ_GetSongLimits(item, limit, vipLimit); }))
        return;
    const int32_t quiz = SGS_UserQuiz::UserQuiz_CheckSeat(item, scene, time);
    if (quiz == SGS_UserQuiz::CHECK_ALLOWED) return sitDown(&SGS_UserQuiz::UserQuiz_SitDown);
    if (ItemActionTellSeatRefusal(quiz, u"AnswerLimitReached", 0,
                                  [&](int32_t& limit, int32_t& vipLimit)
                                  { SGS_UserQuiz::UserQuiz_GetMaxAnswers(item, limit, vipLimit); }))
        return;
    if (!visualAlive.Get() || !avatarAlive.Get()) return;
    sitDown(&SGS_UserSlot::UserSlot_SitDown);
}

void SGX_ChatScene::OnItemLimitReachedImplementation(const EVS_RecordT<int32_t>& record)
{
    SGD_Object* item = ChatScene_GetRoomItem(record.Arg<0>());
    SGS_Scene* scene = Applet_GetScene();
    if (item && scene) item->m_LimitReachedTime = scene->Scene_GetTime();
}

void SGX_ChatScene::OnChatSceneItemMenuItemPickupImplementation(const EVS_RecordT<int32_t>& record)
{
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_Object* item = ChatScene_GetRoomItem(record.Arg<0>());
    if (!item)
    {
        ItemActionWarn("SGX_ChatScene::OnChatSceneItemMenuItemPickupImplementation", u"item data not found");
        return;
    }
    const int32_t role = ItemActionOwnRole();
    if (item->m_De != 0 && role != 1 && role != 5) return;
    session->ChatSceneController_PickItem(item->m_ObjectId);
}

void SGX_ChatScene::OnItemSettingsClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    SGD_Object* item = ChatScene_GetRoomItem(id);
    if (!item)
    {
        ItemActionWarn("SGX_ChatScene::OnItemSettingsClickedImplementation", u"item data not found");
        return;
    }
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (!ui) return;
    int32_t canUpload = 0;
    Text preview;
    if (EMB_GetUserTextureSubmitter(item, canUpload, preview))
    {
        if (canUpload != 0) ui->FireNodeEvent(MOS_StringTemp(u"ShowImageEditor"), item);
        return;
    }
    if (!item->Object_HasSlot(SGD_Object::SLOT_DJ_SEAT) || SGS_UserDJ::UserDJ_GetRankedState(item) != 0)
    {
        ui->ShowLinkEdit.Event_Fire(item);
        return;
    }
    if (ItemActionOwnRole() != 1) return;
    Text path(u"ap/djEditSlot/");
    path += Text(id);
    ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(path, 0);
}

void SGX_ChatScene::OnItemBuyClickedImplementation(
    const EVS_RecordT<SGD_ObjectTemplate*, SGS_ItemInfo::PAYMENT_TYPE>& record)
{
    SGD_ObjectTemplate* offer = record.Arg<0>();
    const int32_t payment = record.Arg<1>();
    if (!offer) return;
    m_PurchaseTemplate.Reference_Assign(offer);
    if (DAB_Node* open = m_PurchaseBox.Get())
    {
        m_MenuHandlers[MH_BUY_SELECTED].Handler_DisconnectAll();
        m_PurchaseBox.Reference_Assign(nullptr);
        ChatScene_DeleteNode(open);
    }
    // The payment is checked before either branch: any other value buys nothing.
    if (payment != SGS_ItemInfo::PAYMENT_FIRST_CURRENCY && payment != SGS_ItemInfo::PAYMENT_SECOND_CURRENCY)
    {
        ItemActionWarn("SGX_ChatScene::OnItemBuyClickedImplementation", u"unhandled payment type");
        return;
    }
    const bool first = payment == SGS_ItemInfo::PAYMENT_FIRST_CURRENCY;
    if (!SGX_IsConfirmItemPurchase(SGP_PresenceHost::PresenceHost_Options()))
    {
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            presence->Presence_RequestItemBuy(offer->m_TemplateId, first ? 1 : 0);
        return;
    }
    SGS_Scene* scene = ChatScene_GetRootScene();
    SGS_MessageBox* box = SGS_MessageBox::MessageBox_Create(scene, MOS_StringTemp(u"buyitem"));
    m_PurchaseBox.Reference_Assign(box);
    if (!box) return;
    m_PurchaseBoxType =
        first ? SGS_MessageBox::kTypeBuyFirstCurrency : SGS_MessageBox::kTypeBuySecondCurrency;
    const SGS_MessageBox::Arguments arguments{offer->m_Name,
                                              Text(first ? offer->m_PriceQX : offer->m_PriceQZ)};
    PIG_Point centre{0, 0};
    if (const DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
    {
        const PIG_Point& origin = screen->Screen_GetOrigin();
        const PIG_Point& size = screen->Screen_GetSize();
        centre = PIG_Point{int32_t((int64_t(origin.x) * 2 + size.x) / 2),
                           int32_t((int64_t(origin.y) * 2 + size.y) / 2)};
    }
    box->MessageBox_Start(centre, 0, m_PurchaseBoxType, &arguments);
    if (SGA_AssetController* assets = SGA_GetAssetServices().assetController)
        box->MessageBox_SetPreviewImage(assets->AssetController_MakeThumbURL(
            SGA_Asset::KIND_VISUAL,
            offer->m_Image.StringMemory_IsEmpty() ? offer->m_AssetName : offer->m_Image, true));
    box->MessageBox_GetObserver().MessageBoxObserver_SetCheckbox(AUI_MessageBoxObserver::CHECKBOX_CONFIRM_BUY,
                                                                 0);
    EVS_Connect(box->Selected, box, this, m_MenuHandlers[MH_BUY_SELECTED],
                &SGX_ChatScene::OnBuyItemSelectedImplementation);
}

void SGX_ChatScene::OnBuyItemSelectedImplementation(const EVS_RecordT<int32_t>& record)
{
    m_MenuHandlers[MH_BUY_SELECTED].Handler_DisconnectAll();
    if (record.Arg<0>() != 0) return;
    if (SGD_ObjectTemplate* offer = m_PurchaseTemplate.Get())
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            presence->Presence_RequestItemBuy(
                offer->m_TemplateId, m_PurchaseBoxType == SGS_MessageBox::kTypeBuyFirstCurrency ? 1 : 0);
    DAB_GarbageReferencedNode(m_PurchaseBox);
}

void SGX_ChatScene::OnItemDroppedOnTileImplementation(
    const EVS_RecordT<int32_t, MAT_Vector3, MAT_Vector3>& record)
{
    static const char* const kMethod = "SGX_ChatScene::OnItemDroppedOnTileImplementation";
    const int32_t id = record.Arg<0>();
    MAT_Vector3 position = record.Arg<1>();
    const MAT_Vector3& rotation = record.Arg<2>();
    for (float v : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z})
        if (!std::isfinite(v))
        {
            ItemActionWarn(kMethod, u"tile position refused (not finite)");
            return;
        }
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    SGD_Object* item = inventory ? inventory->Inventory_FindItem(id) : nullptr;
    if (!item)
    {
        ItemActionWarn(kMethod, u"item data not found");
        return;
    }
    if (item->m_OwnerId > 0 && item->m_OwnerId != ChatScene_GetOwnUserId())
    {
        ItemActionWarn(kMethod, u"owner id mismatch");
        return;
    }
    SGD_ChatSceneController* session = m_Session.Get();
    if (!session) return;
    if (item->m_RoomId != 0)
    {
        session->ChatSceneController_MoveItem(id, position.x, position.y, position.z, rotation.x, rotation.y,
                                              rotation.z);
        return;
    }
    const int32_t role = ItemActionOwnRole();
    OS_Windows* os = OS_GetInstance();
    if (os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-donottell") && (role == 1 || role == 5) &&
        os->OS_IsControlDown(1, 1))
        position = MAT_Vector3{0.0f, 0.0f, 0.0f};
    session->ChatSceneController_PutItem(id, position.x, position.y, position.z, rotation.x, rotation.y,
                                         rotation.z);
    SGS_Scene* scene = Applet_GetScene();
    if (scene && !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) &&
        (SGX_GetScenePermissions(session) & 2))
        ChatScene_HandleInput(SGS_MenuCommand::BEGIN_ROOM_EDIT, Text());
}
