// The room entry: the doors of the room, the entry position in front of one of them, and the
// avatars of the room's users with the own avatar's extra wiring.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_services.h"
#include "base/mat_rng_uniform.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "scene/ady_grid.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_chat_scene.h"

namespace
{
// The kind of the visuals that the door count waits for.
constexpr int32_t kChatSceneWaitedKind = 3;

// A door is recognised by slot 1 of its item data; a visual without item data is no door. This
// test is separate from the one for a door embed, so a visual can be counted as a door and still
// yield no embed.
bool ChatSceneIsDoor(SGS_Visual* visual)
{
    SGS_VisualItem* item = visual->Visual_GetObjectData();
    return item && item->VisualItem_HasSlot(1);
}

// The visitor returns true to go on and false to stop the walk. A null scene or a missing list
// means that it is not called at all, which callers see as a room without visuals.
template <class F> void ChatSceneForEachVisual(SGS_Scene* scene, F&& visit)
{
    RTTI_List* visuals = scene ? scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_VISUAL, 0) : nullptr;
    if (!visuals) return;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
        if (RTTI_IsKindOf(node, SGS_Visual::GetStaticClass()))
            if (!visit(static_cast<SGS_Visual*>(node))) return;
}

EMB_Door* ChatSceneDoorEmbed(SGS_Visual* door)
{
    SGS_VisualItem* item = door->Visual_GetObjectData();
    // Tested before the embed is created, so that asking an item without a door embed does not
    // create one.
    if (!item || !EMB_Embeds_HasDoor(item->VisualItem_GetNode())) return nullptr;
    EMB_Embed* embed =
        EMB_CreateEmbed(door->Visual_GetEmbeds(0), EMB_Door::GetStaticClass()->Class_GetName(), 0);
    return RTTI_IsKindOf(embed, EMB_Door::GetStaticClass()) ? static_cast<EMB_Door*>(embed) : nullptr;
}
} // namespace

// Returns 1 and sets the count only when each door and each visual of the waited kind can be
// rendered. The first one that cannot ends the walk with 0 and leaves the count untouched, even if
// two doors were already counted. A null scene gives 1 with a count of 0, so the caller tests the
// scene first.
int32_t SGX_ChatScene::ChatScene_CountDoors(int32_t& count)
{
    int32_t doors = 0;
    bool ready = true;
    ChatSceneForEachVisual(Applet_GetScene(),
                           [&](SGS_Visual* visual)
                           {
                               const bool door = ChatSceneIsDoor(visual);
                               if ((door || visual->Visual_GetKind() == kChatSceneWaitedKind) &&
                                   !visual->Visual_CanBeRendered())
                               {
                                   ready = false;
                                   return false;
                               }
                               if (door) ++doors;
                               return true;
                           });
    if (!ready) return 0;
    count = doors;
    return 1;
}

// The number starts at 0 and follows the same list and door test as the count, so 0 to count - 1
// are the valid values as long as the scene does not change in between. Others give null.
SGS_Visual* SGX_ChatScene::ChatScene_GetDoor(int32_t n)
{
    SGS_Visual* found = nullptr;
    int32_t index = 0;
    ChatSceneForEachVisual(Applet_GetScene(),
                           [&](SGS_Visual* visual)
                           {
                               if (!ChatSceneIsDoor(visual)) return true;
                               // The index advances on doors only. For n = 1 the first door
                               // compares 0 and is passed over, the second compares 1 and ends the
                               // walk.
                               if (index++ == n) found = visual;
                               return found == nullptr;
                           });
    return found;
}

// Returns 1 with a usable position, or 0 when the scene is not ready or no point in front of the
// door was found. The door is chosen in a fixed order: previous room, last door used, random.
int32_t SGX_ChatScene::ChatScene_GetEntryPosition(Text& position, float distance)
{
    SGS_Scene* scene = Applet_GetScene();
    if (!scene || !Applet_IsLoaded() || (scene->Scene_GetFlags() & 0x8000)) return 0;
    int32_t count = 0;
    if (!ChatScene_CountDoors(count)) return 0;
    // Written before a door is looked for, so a room without doors succeeds with this default. It
    // also means that a later return of 0 leaves the default in the caller's text.
    position = GetStaticDefaultEntry();
    if (count == 0) return 1;

    // The door to the room the user came from.
    SGS_Visual* door = nullptr;
    // An id of -1 stands for no previous room and skips the search.
    const int32_t previous = SGS_ChatScene::History::GetStaticInstance()->History_PeekPrevious().id;
    if (previous != -1)
        for (int32_t i = 0; i < count && !door; ++i)
        {
            SGS_Visual* candidate = ChatScene_GetDoor(i);
            EMB_Door* embed = candidate ? ChatSceneDoorEmbed(candidate) : nullptr;
            // Door ids of 0 or below never match, even if the previous id is 0 as well. The first
            // door that matches ends the loop.
            if (embed && embed->Embed_IsValid() && embed->Door_GetId() > 0 && embed->Door_GetId() == previous)
                door = candidate;
        }
    // Else the last door used, else one at random.
    if (!door)
    {
        // The child has to be a reference with at least one entry, and its target a visual; if any
        // of this fails, the choice falls to the random door.
        DAB_Node* child = Node_GetChild(MOS_StringTemp(u"lastdoor"), 0);
        if (RTTI_IsKindOf(child, DAB_Ref::GetStaticClass()))
        {
            auto* ref = static_cast<DAB_Ref*>(child);
            DAB_Node* target = ref->Value_GetCount() > 0 ? ref->Ref_Get(0) : nullptr;
            if (RTTI_IsKindOf(target, SGS_Visual::GetStaticClass())) door = static_cast<SGS_Visual*>(target);
        }
    }
    // The remainder keeps the draw within the doors: with 3 doors a draw of 7 gives 1, the second
    // door. The count cannot be 0 here because that case has returned above.
    if (!door)
        door = ChatScene_GetDoor(
            int32_t(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next() % uint32_t(count)));
    if (!door) return 0;

    const MAT_CoordinateSystem& placed = door->Body_GetWorld();
    const MAT_Vector3 start = placed.origin;
    const MAT_Vector3 facing = placed.axes.row[1];
    // Brings the door's facing axis to the wanted length whatever its own length is: an axis of 0,
    // 2, 0 and a distance of 3 give a scale of 3 / 2 = 1.5 and a direction of 0, 3, 0.
    const float scale =
        MAT_DivideBySquareRoot(distance, facing.x * facing.x + facing.y * facing.y + facing.z * facing.z);
    const MAT_Vector3 direction = {facing.x * scale, facing.y * scale, facing.z * scale};
    SGS_Grid* grid = scene->Scene_GetGrid();
    ADY_GridMap* map = grid ? grid->Grid_GetUpdatedMap() : nullptr;
    MAT_Vector3 point;
    if (!map || !map->GridMap_FindReachablePoint(start, direction, point)) return 0;
    point.z = 0.0f;
    // The heading runs from the door to the point found, so it leads away from the door into the
    // room.
    const float heading = MAT_Vector2{point.x - start.x, point.y - start.y}.Vector2_GetHeading();
    SGS_Scene::Scene_FormatPosition(position, point, heading);
    return 1;
}

int32_t SGX_ChatScene::ChatScene_CreateUser(int32_t userId, const Text& position)
{
    static const char* const kMethod = "SGX_ChatScene::ChatScene_CreateUser";
    SGD_ChatSceneController* session = m_Session.Get();
    SGS_Scene* scene = Applet_GetScene();
    // The id as text is the key in two places: user 42 has its visual under "42" in the session
    // and its scene member is created with the same name.
    const Text name(userId);
    DAB_Node* visuals = session ? session->FindNode<DAB_Node>(MOS_StringTemp(u"avatarvisuals")) : nullptr;
    DAB_Node* visual = visuals ? visuals->Node_GetChild(MOS_StringTemp(name), 0) : nullptr;
    // Also the way out when there is no session, as the visual is then null. The session is used
    // without a test below, so this check has to stay ahead of it.
    if (!RTTI_IsKindOf(visual, SGD_Visual::GetStaticClass()))
    {
        ChatScene_Log(RTTI_Class::LOG_ERROR, kMethod, Text(u"avatar visual not found."));
        return 0;
    }
    SGD_User* user = session->ChatSceneController_GetUser(userId);
    if (!user)
    {
        ChatScene_Log(RTTI_Class::LOG_ERROR, kMethod, Text(u"avatar data not found."));
        return 0;
    }
    if (!scene) return 0;
    auto* avatar = scene->CreateMember<SGS_User>(MOS_StringTemp(name), nullptr, 0);
    if (!avatar) return 0;
    avatar->User_Start(visual, user, 1, 0, 1, 0);
    // The file kind is added to the present ones, so the drop kinds already set are kept.
    avatar->Visual_SetDropKinds(avatar->Visual_GetDropKindsWord() | SGS_Visual::DROP_FILE);
    Applet_UpdateVisuals();
    // Avatars of other users are finished here; everything below belongs to the own avatar.
    if (userId != ChatScene_GetOwnUserId()) return 1;

    // Has to come before the placing further down, which reads the avatar from this reference and
    // returns 0 without it.
    m_OwnAvatar.Reference_Assign(avatar);
    if (SGS_NavigationUser* navigation = m_UserNavigation.Get()) navigation->NavigationUser_SetUser(avatar);
    EVS_Connect(avatar->LinkDropped, avatar, this, m_Handlers[RH_LINK_DROPPED],
                &SGX_ChatScene::OnLinkDroppedImplementation);
    EMB_Embed* animation =
        EMB_CreateEmbed(avatar->Visual_GetEmbeds(1), EMB_Animation::GetStaticClass()->Class_GetName(), 1);
    if (RTTI_IsKindOf(animation, EMB_Animation::GetStaticClass()))
    {
        auto* embed = static_cast<EMB_Animation*>(animation);
        EVS_Connect(embed->AnimationStarted, embed, this, m_Handlers[RH_ANIMATION_STARTED],
                    &SGX_ChatScene::OnAnimationStartedImplementation);
    }
    // The result is not passed on, so a return of 1 from this method says that the avatar exists,
    // not that it was placed.
    ChatScene_PlaceOwnAvatar(position);
    EVS_Connect(avatar->VisualCanBeRendered, avatar, this, m_Handlers[RH_RENDERABLE],
                &SGX_ChatScene::OnVisualCanBeRenderedImplementation);
    return 1;
}

int32_t SGX_ChatScene::ChatScene_PlaceOwnAvatar(const Text& position)
{
    SGS_User* avatar = m_OwnAvatar.Get();
    if (!avatar) return 0;
    const int64_t animation = SGX_AppletSwitches::AppletSwitches_Get().AppletSwitches_GetRoomStartAnimation();
    // Zero or a negative number means no start animation. A missing interface controller skips it
    // too, and the placing goes on in both cases.
    if (animation > 0)
        if (SGI_InterfaceController* interface = SGI_GetInterfaceController())
            interface->InterfaceController_StartAnimation(int32_t(animation), Text(), -1, 0, Text());
    SGS_Behavior* behavior =
        avatar->Visual_CreateBehavior(SGS_UserWalk::GetStaticClass()->Class_GetName(), 0);
    // The behavior is created by class name and comes back as the base type, so its class is
    // checked before the cast. Otherwise the result is that of setting the start position.
    if (!RTTI_IsKindOf(behavior, SGS_UserWalk::GetStaticClass())) return 0;
    return static_cast<SGS_UserWalk*>(behavior)->UserWalk_SetStartPosition(position);
}
