// The room's items as scene members: the item cache, one member per item (an avatar for an item
// that looks like one, an NPC), their moves and removal, the item progress counters and the room
// options that depend on which items are present.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_root_view.h"
#include "base/mos_string.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_quiz_show.h"

#include <cctype>
#include <string>

namespace
{
// Seconds a changed item glides to its new place.
constexpr float kItemGlide = 0.15f;

std::string ChatSceneLower(const SGX_ChatScene::Text& text)
{
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i)
    {
        const char16_t c = text.StringMemory_GetText()[i];
        out.push_back(c >= u'A' && c <= u'Z' ? char(c - u'A' + 'a') : c < 0x80 ? char(c) : '?');
    }
    return out;
}

int32_t ChatSceneItemType(SGD_Object* item)
{
    return SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type));
}

// Rows 0 (other owners) and 1 (own items) of the session's "itemcount".
int32_t ChatSceneItemCount(SGD_ChatSceneController* session, int32_t row)
{
    DAB_S32* count = session ? session->FindNode<DAB_S32>(MOS_StringTemp(u"itemcount")) : nullptr;
    return count ? count->S32_GetValue(row) : 0;
}

SGX_ChatScene::Text ChatSceneNpcDataName(int32_t id)
{
    SGX_ChatScene::Text name(u"npcdata-");
    name += SGX_ChatScene::Text(id);
    return name;
}
} // namespace

int32_t SGX_ChatScene_NpcGender(const SGX_ChatScene::Text& visualName)
{
    const std::string name = ChatSceneLower(visualName);
    if (name.find("-male-") != std::string::npos) return 0;
    if (name.find("-female-") != std::string::npos) return 1;
    return -1;
}

void SGX_ChatScene::OnCacheItemBeginImplementation(const EVS_RecordT<int32_t>& record)
{
    m_CacheNumber = record.Arg<0>();
}

void SGX_ChatScene::OnCacheItemEndImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t stamp = record.Arg<0>();
    if (stamp != m_CacheNumber)
    {
        Text line(u"version mismatch: ");
        line += Text(stamp);
        line += Text(u" - ");
        line += Text(m_CacheNumber);
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnCacheItemEndImplementation", line);
    }
    m_Flags |= CS_SYNCHRONISED;
    SGS_Scene* scene = Applet_GetScene();
    m_EntrySoundBase = scene ? scene->Scene_GetTime() : 0.0f;
    if (SGS_Grid* grid = m_Grid.Get())
        grid->Grid_SetState(grid->Grid_GetState() | SGS_Grid::GS_ITEMS_COMPLETE);
    SGD_ChatSceneController* session = m_Session.Get();
    const int32_t own = session && session->ChatSceneController_IsOwnRoom() ? 1 : 0;
    if (own && ChatSceneItemCount(session, 0) > 0) EnableRoomOption.Event_Fire(10, 1);
    if (own) EnableRoomOption.Event_Fire(7, 1);
    EnableRoomOption.Event_Fire(6, own);
    ChatSceneSyncCompleteEvent.Event_Fire();
    if (m_AnnounceConnection)
    {
        m_AnnounceConnection = 0;
        SceneConnectionEstablished.Event_Fire();
    }
}

SGD_Object* SGX_ChatScene::ChatScene_GetRoomItem(int32_t id) const
{
    SGD_ChatSceneController* session = m_Session.Get();
    return session ? session->ChatSceneController_GetItem(id) : nullptr;
}

void SGX_ChatScene::OnItemAddedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_Object* item = ChatScene_GetRoomItem(id);
    SGS_Scene* scene = Applet_GetScene();
    if (!item || !scene) return;
    const Text name(id);
    SGD_Visual* data = item->Object_GetVisual();
    int32_t type = ChatSceneItemType(item);
    SGS_Visual* member = nullptr;
    if (item->Object_HasSlot(SGD_Object::SLOT_NPC))
    {
        const int32_t gender = SGX_ChatScene_NpcGender(data ? data->VisualData_GetAssetName() : Text());
        auto* npc = SGD_CreateFromTemplate<SGD_User>(this, MOS_StringTemp(u"data.template.user"),
                                                     MOS_StringTemp(ChatSceneNpcDataName(id)));
        if (npc)
        {
            npc->User_Set(id, Text(u"NPC"), 0, 0, 0, Text(), -1, -1, gender, Text(u"--"), Text(), 0, 0, 0, 0,
                          Text(u"NPC"));
            DAB_Node* npcs = Node_GetChild(MOS_StringTemp(u"npcs"), 0);
            if (!npcs)
            {
                // Without a container the data stays with its avatar and goes with it.
                ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnItemAddedImplementation",
                              Text(u"no \"npcs\" node: the NPC data stays with its avatar"));
                npcs = this;
            }
            npcs->Node_ChildAttach(npc);
        }
        auto* avatar = scene->CreateMember<SGS_User>(MOS_StringTemp(name), nullptr, 0);
        if (avatar && data) avatar->User_Start(data, npc, 0, -1, 0, 1);
        member = avatar;
    }
    else
    {
        auto* visual = scene->CreateMember<SGS_Visual>(MOS_StringTemp(name), nullptr, 0);
        if (visual && data)
            visual->Visual_SetData(data, type == SGS_VisualItem::TYPE_FLOOR ? 4 : 1,
                                   type == SGS_VisualItem::TYPE_OBSTACLE ? 0 : 1);
        member = visual;
    }
    if (member && type == SGS_VisualItem::TYPE_OBSTACLE)
        EVS_Connect(member->VisualObstacleFailed, member, this, m_Handlers[RH_OBSTACLE],
                    &SGX_ChatScene::OnVisualObstacleFailedImplementation);
    if (member)
        EVS_Connect(member->VisualAssetEvent, member, this, m_Handlers[RH_ASSET_EVENT],
                    &SGX_ChatScene::OnVisualAssetEventImplementation);
    ++m_ItemsAnnounced;
    SetItemProgress.Event_Fire(m_AssetEvents, m_ItemsAnnounced);
    if (type == SGS_VisualItem::TYPE_OBSTACLE)
    {
        item->m_Type = Text();
        type = 0;
    }
    const int32_t ownRoom = session->ChatSceneController_IsOwnRoom();
    if (type != SGS_VisualItem::TYPE_FLOOR)
    {
        if (item->m_OwnerId == ChatScene_GetOwnUserId())
        {
            if (member && type != SGS_VisualItem::TYPE_SEAT && item->Object_HasEditableSlots())
                member->Member_SetMarkerFlags(member->Member_GetMarkerFlags() | 0x2u);
            EnableRoomOption.Event_Fire(9, 1);
            EnableRoomOption.Event_Fire(8, 1);
            EnableRoomOption.Event_Fire(4, 1);
        }
        else
        {
            if (ownRoom) EnableRoomOption.Event_Fire(10, 1);
            EnableRoomOption.Event_Fire(5, 1);
        }
    }
    if ((m_Flags & CS_SYNCHRONISED) && ownRoom)
    {
        if (type == SGS_VisualItem::TYPE_FLOOR) session->ChatSceneController_PickOtherFloors(id);
        if (type == SGS_VisualItem::TYPE_BACKGROUND ||
            ChatSceneLower(item->m_Name).rfind("background-scene", 0) == 0)
            session->ChatSceneController_PickOtherBackgrounds(id);
    }
    if (member && type == SGS_VisualItem::TYPE_SEAT)
        EVS_Connect(member->VisualCanBeRendered, member, this, m_Handlers[RH_RENDERABLE],
                    &SGX_ChatScene::OnVisualCanBeRenderedImplementation);
    if (member && item->Object_HasSlot(SGD_Object::SLOT_DOOR))
        EVS_Connect(member->RoomLinkActivated, member, this, m_Handlers[RH_ROOM_LINK],
                    &SGX_ChatScene::OnRoomLinkActivatedImplementation);
    SGX_AppletController* controller = Applet_GetController();
    SGX_RootView* root = controller ? controller->AppletController_GetRootView() : nullptr;
    SGS_Scene* rootScene = root ? root->RootView_GetScene() : nullptr;
    if (item->Object_HasSlot(SGD_Object::SLOT_DJ_SEAT) &&
        !scene->FindMember<SGS_DJBattle>(MOS_StringTemp(u"0")))
        if (auto* battle = scene->CreateMember<SGS_DJBattle>(MOS_StringTemp(u"0"), nullptr, 0))
            battle->DJBattle_Start(rootScene);
    if (item->Object_HasSlot(SGD_Object::SLOT_QUIZ_SEAT) &&
        !scene->FindMember<SGS_QuizShow>(MOS_StringTemp(u"0")))
        if (auto* quiz = scene->CreateMember<SGS_QuizShow>(MOS_StringTemp(u"0"), nullptr, 0))
            quiz->QuizShow_Start(rootScene);
    if (member)
    {
        // At once at the item's own placement, which the room server's lines keep.
        member->Body_SetCoordinateSystem(item->m_Transform, 0);
        if (SGS_NavigationEdit* edit = m_EditNavigation.Get())
            edit->NavigationEdit_PlaceItemVisual(member, item->m_Transform);
    }
}

void SGX_ChatScene::OnItemChangedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    SGD_Object* item = ChatScene_GetRoomItem(id);
    SGS_Scene* scene = Applet_GetScene();
    if (!item || !scene) return;
    const Text name(id);
    SGS_Visual* member = scene->FindMember<SGS_Visual>(MOS_StringTemp(name));
    if (!member) member = scene->FindMember<SGS_User>(MOS_StringTemp(name));
    if (!member) return;
    member->Visual_UpdateInfoLabel();
    if (ChatSceneItemType(item) == SGS_VisualItem::TYPE_FLOOR)
    {
        member->Body_SetCoordinateSystem(item->m_Transform, 0);
        if (SGS_NavigationEdit* edit = m_EditNavigation.Get())
            edit->NavigationEdit_PlaceItemVisual(member, item->m_Transform);
        return;
    }
    if (ADY_Body* body = member->Body_GetDynamics())
        body->Body_SetTargetCoordinateSystem(item->m_Transform, 0, kItemGlide);
}

void SGX_ChatScene::OnItemRemovedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    SGS_Scene* scene = Applet_GetScene();
    DAB_S32* stream = FindNode<DAB_S32>(MOS_StringTemp(u"streamitem"));
    if (scene && stream && stream->S32_GetValue(0) == id) scene->Scene_RequestMusic(-1, Text());
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_Object* item = ChatScene_GetRoomItem(id);
    if (!item || !scene) return;
    if (ChatSceneItemType(item) != SGS_VisualItem::TYPE_FLOOR)
    {
        if (item->m_OwnerId == ChatScene_GetOwnUserId())
        {
            if (ChatSceneItemCount(session, 1) == 0)
            {
                EnableRoomOption.Event_Fire(9, 0);
                EnableRoomOption.Event_Fire(8, 0);
                SetItemFilterOptionShowAll.Event_Fire();
                EnableRoomOption.Event_Fire(4, 0);
            }
        }
        else if (ChatSceneItemCount(session, 0) == 0)
        {
            EnableRoomOption.Event_Fire(10, 0);
            SetItemFilterOptionShowAll.Event_Fire();
            EnableRoomOption.Event_Fire(5, 0);
        }
    }
    const Text name(id);
    SGS_Visual* member = scene->FindMember<SGS_Visual>(MOS_StringTemp(name));
    DAB_Node* npc = nullptr;
    if (!member)
    {
        member = scene->FindMember<SGS_User>(MOS_StringTemp(name));
        if (member)
        {
            DAB_Node* npcs = Node_GetChild(MOS_StringTemp(u"npcs"), 0);
            npc = (npcs ? npcs : this)->Node_GetChild(MOS_StringTemp(ChatSceneNpcDataName(id)), 0);
        }
    }
    if (!member) return;
    if (m_ItemsAnnounced > 0) --m_ItemsAnnounced;
    if (member->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0) && m_AssetEvents > 0) --m_AssetEvents;
    SetItemProgress.Event_Fire(m_AssetEvents, m_ItemsAnnounced);
    if (SGS_NavigationEdit* edit = m_EditNavigation.Get()) edit->NavigationEdit_RemoveItemVisual(member);
    ChatScene_DeleteNode(member);
    ChatScene_DeleteNode(npc);
}
