// Visuals bound to item data, their assets loaded on the whole road from the loopback host, their
// render visuals in the render scene on Mesa.
#include "scene/avatar/visual_world.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "scene/ady_body.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene_services.h"
#include "support/room_editing_stand_in.h"

namespace
{
using Events = std::vector<std::string>;
} // namespace

using VisualBinding = VisualWorld;

TEST_F(VisualBinding, TheItemTypeGivesTheKindAndResetParksTheVisual)
{
    ServePlain("thing");
    const struct
    {
        const char16_t* type;
        const char16_t* meta;
        int32_t kind;
    } cases[] = {
        {u"floor", u"", 3},          {u"seat", u"", 5},     {u"obstacle", u"", 6},
        {u"wear", u"{\"pet_ki\":{}}", 7}, {u"anim", u"", 0}, {u"Floor", u"", 0},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        const std::u16string name = u"v" + std::u16string(1, char16_t(u'0' + n++));
        SGD_Visual* data = MakeItem(name.c_str(), c.type, u"thing", 1, c.meta);
        SGS_Visual* v = MakeVisual(name.c_str());
        ASSERT_NE(v, nullptr);
        v->Visual_SetData(data, 1, 0);
        EXPECT_EQ(v->Visual_GetKind(), c.kind);
        EXPECT_EQ(v->Visual_GetDataNode(), data);
        // The reset state: enabled and registered, show waiting for the first rendering.
        // (The parked scale moved the world: the render state is dirty.)
        EXPECT_EQ(v->Visual_GetFlags(), SGS_Visual::VF_ENABLED | SGS_Visual::VF_GRID_REGISTERED |
                                            SGS_Visual::VF_SHOW_PENDING | SGS_Visual::VF_TRANSFORM_DIRTY);
        EXPECT_EQ(v->Visual_GetDropKindsWord(), 0u);
        EXPECT_EQ(v->Visual_GetStepStamp(), -1);
        EXPECT_EQ(v->Visual_GetLightCollectorIndex(), -1);
        EXPECT_EQ(v->Visual_GetCachedBoneIndex(), -1);
        EXPECT_EQ(v->Visual_GetAnimatedBoxStamp(), -1);
        EXPECT_EQ(v->Visual_GetWorldBox(0).minimum.x, SGS_Visual::kEmptyBoxBound);
        EXPECT_EQ(v->Visual_GetWorldBox(1).maximum.z, -SGS_Visual::kEmptyBoxBound);
        // Obstacles grow at once; the others are parked at 0.01.
        EXPECT_EQ(v->Body_GetScale(0).x, c.kind == 6 ? 1.0f : SGS_Visual::kParkedScale);
        ADY_Body* dynamics = v->Body_FindDynamics();
        ASSERT_NE(dynamics, nullptr);
        EXPECT_EQ(dynamics->Body_GetScaleChannels(1).y, 1.0f);
        EXPECT_EQ(v->Body_GetFlags() & SGS_Body::BF_HAS_COORDINATES, 0u);
        EXPECT_NE(v->Visual_GetRenderVisual(), nullptr);
        EXPECT_NE(v->Visual_GetRequestedAsset(), nullptr);
        EXPECT_EQ(v->Member_IsMarked(), 1);
    }
    // An avatar-typed visual takes kind 1 whatever its item; an empty asset name asks nothing.
    SGS_Visual* empty = MakeVisual(u"empty");
    EXPECT_EQ(empty->Visual_RequestAsset(MOS_StringTemp(u""), 0, 1, 0), 0);
    EXPECT_EQ(empty->Visual_GetRequestedAsset(), nullptr);
}

TEST_F(VisualBinding, ScalingDurationAndRequestFlags)
{
    ServePlain("a");
    SGS_Visual* v = MakeVisual(u"v");
    const struct
    {
        int32_t kind;
        uint32_t sceneFlags;
        float expected;
    } durations[] = {{0, 0, 86400.0f}, {6, 0, 0.0f}, {10, 0, 0.0f}, {0, SGS_Scene::FLAG_ASSET_VIEWER, 0.0f}, {3, 0, 86400.0f}};
    for (const auto& d : durations)
    {
        SCOPED_TRACE(d.kind);
        m_Scene->Scene_SetFlags(d.sceneFlags);
        v->Visual_Reset(d.kind, 0);
        EXPECT_EQ(v->Visual_GetScalingDuration(86400.0f), d.expected);
        EXPECT_EQ(v->Member_IsMarked(), 0);
    }
    m_Scene->Scene_SetFlags(0);

    // 0x100 unless the visual may take a grid object; 0x2 for floors in a room (applet 4) and for
    // every kind in applets 1 to 3.
    SGS_Scene* viewer = MakeScene(2, u"scene-2");
    const struct
    {
        SGS_Scene* scene;
        int32_t kind;
        uint32_t flags;
    } requests[] = {
        {m_Scene, 0, 0x0}, {m_Scene, 3, 0x2}, {m_Scene, 4, 0x100}, {m_Scene, 1, 0x100},
        {viewer, 0, 0x2},  {viewer, 2, 0x102},
    };
    int n = 0;
    for (const auto& r : requests)
    {
        SCOPED_TRACE(n);
        const std::u16string name = u"r" + std::u16string(1, char16_t(u'0' + n++));
        SGS_Visual* w = MakeVisual(name.c_str(), r.scene);
        w->Visual_Reset(r.kind, 0);
        const std::u16string asset = u"asset-" + name;
        ASSERT_EQ(w->Visual_RequestAsset(MOS_StringTemp(asset.c_str()), 0, 1, 0), 1);
        ASSERT_NE(w->Visual_GetRequestedAsset(), nullptr);
        EXPECT_EQ(w->Visual_GetRequestedAsset()->m_RequestFlags & 0x102u, r.flags);
    }
}

TEST_F(VisualBinding, EditPermissionsByKindModeAndItem)
{
    ServePlain("a");
    auto* room = static_cast<SGD_ChatSceneController*>(m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
    m_DataNodes.push_back(room);
    m_Scene->Scene_SetRoomController(room);
    TST_RoomEditing editing;
    editing.mayEditItem = SGD_ChatSceneController::ChatSceneController_CanMoveItemOf;
    editing.hasEditPermission = [](DAB_Node*) { return 1; };
    // The room 3 of the own user 40 holds the items 7 and 8; the user may move own items.
    for (const auto& [name, value] : {std::pair{u"sceneid", 3}, std::pair{u"userid", 40}, std::pair{u"ownerid", 41},
                                      std::pair{u"permissions", int(SGD_ChatSceneController::PERMISSION_MOD)}})
    {
        auto* node = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 1));
        node->S32_SetValue(value, 0);
        room->Node_ChildAttach(node);
    }
    DAB_Node* items = m_Factory.Node_Create(u"dab_node", u"items", 0);
    room->Node_ChildAttach(items);
    SGD_Object* roomItems[2] = {};
    for (int32_t id : {7, 8})
    {
        const std::u16string name = id == 7 ? u"7" : u"8";
        roomItems[id - 7] = static_cast<SGD_Object*>(m_Factory.Node_Create(u"SGD_Object", name.c_str(), 0));
        roomItems[id - 7]->m_ObjectId = id;
        roomItems[id - 7]->m_OwnerId = 99;
        items->Node_ChildAttach(roomItems[id - 7]);
    }

    SGD_Visual* npcData = MakeItem(u"npc", u"anim", u"a", 7, u"{\"npc\":{\"name\":\"bob\"}}");
    SGD_Visual* plainData = MakeItem(u"plain", u"anim", u"a", 8);
    SGS_Visual* npc = MakeVisual(u"npc");
    SGS_Visual* hat = MakeVisual(u"hat");
    SGS_Visual* plain = MakeVisual(u"plain");
    npc->Visual_SetData(npcData, 1, 0);
    plain->Visual_SetData(plainData, 1, 0);
    hat->Visual_Reset(SGS_Visual::VK_ATTACHMENT, 0);
    hat->Visual_GetGraph()->VisualGraph_ChainTo(npc->Visual_GetGraph(), 0);

    EXPECT_EQ(plain->Visual_IsEditable(), 1); // not in edit mode
    m_Scene->Scene_SetEditMode(1);
    ASSERT_TRUE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    EXPECT_EQ(plain->Visual_IsEditable(), 1);
    EXPECT_EQ(hat->Visual_IsEditable(), 1);
    roomItems[0]->m_OwnerId = 40;
    roomItems[1]->m_OwnerId = 40;
    EXPECT_EQ(hat->Visual_IsEditable(), 0);   // attachment of an editable NPC
    EXPECT_EQ(plain->Visual_IsEditable(), 0); // the user's editable item
    EXPECT_EQ(plain->Member_IsEditable(), 0);
    // Floors always, viewer dummies never.
    plain->Visual_Reset(SGS_Visual::VK_FLOOR, 0);
    EXPECT_EQ(plain->Visual_IsEditable(), 1);
    plain->Visual_Reset(SGS_Visual::VK_VIEWER_DUMMY, 0);
    roomItems[1]->m_OwnerId = 99; // another user's: no right to move it
    EXPECT_EQ(plain->Visual_IsEditable(), 0);
}

TEST_F(VisualBinding, AssetEventsRebuildOnceAndKeepWaitingOnFailure)
{
    ServePlain("lamp", "[visual]\n{\nrenderorder = 3\nnotpickable = 1\n}\n");
    SGD_Visual* data = MakeItem(u"lamp", u"anim", u"lamp");
    SGS_Visual* v = MakeVisual(u"lamp");
    v->Visual_SetData(data, 1, 0);
    SGA_Visual* asset = v->Visual_GetRequestedAsset();
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(LoadFor(v));
    EXPECT_EQ(m_Trace.Take(), (Events{"lamp asset 0"}));
    EXPECT_EQ(v->Visual_GetCurrentAsset(), asset);
    REN_Visual* render = v->Visual_GetRenderVisual();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->Visual_GetMesh(), asset->Visual_GetMesh());
    EXPECT_EQ(render->m_RenderOrder, 3);
    EXPECT_EQ(render->m_CollisionMesh.Get(), asset->Visual_GetCollisionMesh());
    EXPECT_TRUE(v->Visual_GetFlags() & SGS_Visual::VF_NOT_PICKABLE_DESCRIPTION);
    EXPECT_TRUE(v->Visual_GetFlags() & SGS_Visual::VF_TRANSFORM_DIRTY);

    // A second event of the same request does not reach the visual.
    asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    EXPECT_TRUE(m_Trace.Take().empty());

    // The same asset again: the event comes, the rebuild only with the reload bit.
    render->m_RenderOrder = 9;
    ASSERT_EQ(v->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0), 1);
    ASSERT_EQ(v->Visual_GetRequestedAsset(), asset);
    asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    EXPECT_EQ(m_Trace.Take(), (Events{"lamp asset 0"}));
    EXPECT_EQ(render->m_RenderOrder, 9);
    v->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0);
    asset->m_RequestFlags |= SGA_Asset::REQUEST_RELOAD;
    asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    asset->m_RequestFlags &= ~uint32_t(SGA_Asset::REQUEST_RELOAD);
    EXPECT_EQ(m_Trace.Take(), (Events{"lamp asset 0"}));
    EXPECT_EQ(render->m_RenderOrder, 3);

    // A loaded event of an asset no longer requested: nothing.
    v->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0);
    SGA_Visual* other = static_cast<SGA_Visual*>(m_Assets->Controller()->AssetController_RequestAssetByClassName(
        MOS_StringTemp(u"SGA_Visual"), MOS_StringTemp(u"other"), 0, 1));
    ASSERT_NE(other, nullptr);
    v->Visual_RequestAsset(MOS_StringTemp(u"other"), 0, 1, 0);
    asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    EXPECT_TRUE(m_Trace.Take().empty());

    // Canceled and corrupted: the event, no rebuild, still waiting on the request.
    for (SGA_Asset::ASSET_EVENT e : {SGA_Asset::ASSET_CANCELED, SGA_Asset::ASSET_CORRUPTED})
    {
        v->Visual_RequestAsset(MOS_StringTemp(u"other"), 0, 1, 0);
        other->AssetEvent.Event_Fire(e);
        EXPECT_EQ(m_Trace.Take(), (Events{"lamp asset " + std::to_string(int(e))}));
        EXPECT_EQ(v->Visual_GetRequestedAsset(), other);
        EXPECT_EQ(v->Visual_GetCurrentAsset(), asset);
    }

    // An obstacle tells its failure first.
    SGD_Visual* wallData = MakeItem(u"wall", u"obstacle", u"wall");
    SGS_Visual* wall = MakeVisual(u"wall");
    wall->Visual_SetData(wallData, 1, 0);
    ASSERT_TRUE(FrameUntil([&] { return !m_Trace.m_Events.empty(); }, 3000, false));
    EXPECT_EQ(m_Trace.Take(), (Events{"wall obstacle", "wall asset 2"}));
    EXPECT_EQ(wall->Visual_GetCurrentAsset(), nullptr);
}

TEST_F(VisualBinding, MovementKeepsTheVisualSimulatedAndTheDestructorCleansUp)
{
    ServePlain("lamp");
    const int32_t renderVisuals = REN_Visual::GetStaticClass()->Class_GetInstanceCount(0);
    const int32_t skeletons = KIN_Tree::GetStaticClass()->Class_GetInstanceCount(0);
    SGD_Visual* data = MakeItem(u"lamp", u"anim", u"lamp");
    SGS_Visual* v = MakeVisual(u"lamp");
    v->Visual_SetData(data, 1, 0);
    RTTI_List* simulate = m_Scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_SIMULATE, 1);
    const auto simulated = [&]
    {
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*simulate); node; node = walk.Iterator_Next())
            if (node == v) return true;
        return false;
    };
    ADY_Body* dynamics = v->Body_FindDynamics();
    ASSERT_NE(dynamics, nullptr);
    // Moving: in the list; stopping while it cannot be rendered yet: stays.
    dynamics->MovementOnOff.Event_Fire(0);
    EXPECT_TRUE(simulated());
    v->Visual_SetFlags(v->Visual_GetFlags() | SGS_Visual::VF_CAN_BE_RENDERED);
    dynamics->MovementOnOff.Event_Fire(0);
    EXPECT_FALSE(simulated());
    dynamics->MovementOnOff.Event_Fire(1);
    EXPECT_TRUE(simulated());

    EXPECT_EQ(REN_Visual::GetStaticClass()->Class_GetInstanceCount(0), renderVisuals + 1);
    ASSERT_TRUE(LoadFor(v));
    DeleteNode(v);
    EXPECT_EQ(REN_Visual::GetStaticClass()->Class_GetInstanceCount(0), renderVisuals);
    EXPECT_EQ(KIN_Tree::GetStaticClass()->Class_GetInstanceCount(0), skeletons);
    // No handler is left on the data node.
    data->BehaviorChanged.Event_Fire(SGS_Visual::Text(), 0);
    m_Trace.m_Watches.erase(v);
}

TEST_F(VisualBinding, TheRenderVisualIsFollowedThroughItsDeletionAndReplacement)
{
    SGS_Visual* v = MakeVisual(u"v");
    v->Visual_Reset(0, 0);
    REN_Visual* first = v->Visual_GetRenderVisual();
    ASSERT_NE(first, nullptr);
    // Deleted on the render side: the visual has none and renders without it.
    first->Visual_Delete();
    EXPECT_EQ(v->Visual_GetRenderVisual(), nullptr);
    v->Member_Render();
    v->Visual_SetRenderMark(1);
    // A reset makes a new one (wherever it lies), and the mark reaches it.
    v->Visual_Reset(0, 0);
    REN_Visual* second = v->Visual_GetRenderVisual();
    ASSERT_NE(second, nullptr);
    v->Visual_SetRenderMark(0);
    v->Visual_SetRenderMark(1);
    EXPECT_NE(second->m_Instance.m_RenderFlags & 16u, 0u);
    v->Member_Render();
}
