// The behaviour tests' world: the avatar world's chat-room scene with a room grid of 8 x 8 cells,
// the room session over the in-memory transport (its queued lines are what the own avatar sends),
// avatars of the room bound to the session's visual data, a wall and a door item that take cells of
// the grid, and readers of the behaviour texts in the lines.
#pragma once

#include "chat/sgd_chat_scene_controller.h"
#include "protocol/connection_test_support.h"
#include "scene/avatar/avatar_world.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_services.h"
#include "support/presence_view_stand_in.h"
#include "support/room_session.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// What a behaviour text carries, read back through the message reader.
struct BehaviorLine
{
    std::string behavior; // CHUNK_BEHAVIOR
    int32_t state = -1;   // -1: no state chunk
    int32_t pathKind = 5; // the movement text's kind, 5 without one
    EMB_AnimationRequest animation;
    EMB_AnimationRequest lasting;
    bool localOrigin = false;
    std::string text;
};

inline BehaviorLine BehaviorRead(const std::string& text)
{
    BehaviorLine out;
    out.text = text;
    SGS_Behavior::Message message(MOS_StringTemp(W(text)), 0.0f, 0.0f);
    out.behavior = U8(message.Message_GetBehaviorType(SGS_Behavior::Text()));
    if (const auto* state = message.Message_GetChunk(SGS_Behavior::CHUNK_STATE)) out.state = state->m_Int;
    if (const auto* path = message.Message_GetChunk(SGS_Behavior::CHUNK_PATH))
        out.pathKind = SGS_Body::Body_GetMovementTextKind(path->m_Text);
    out.animation = message.Message_GetAnimation(SGS_Behavior::CHUNK_ANIMATION);
    out.lasting = message.Message_GetAnimation(SGS_Behavior::CHUNK_LASTING_ANIMATION);
    out.localOrigin = message.Message_HasChunk(SGS_Behavior::CHUNK_LOCAL_ORIGIN);
    return out;
}

// A text of the remote user's walk behaviour in the scene "scene-1": state (-1 none), movement text
// (empty: none) and animation.
inline std::string BehaviorWalkText(int32_t state, const std::string& path,
                                    const EMB_AnimationRequest& animation)
{
    std::string text = "|0,0,scene-1|1,0,UserWalk";
    if (state >= 0) text += "|2,1," + std::to_string(state);
    if (!path.empty()) text += "|6,0," + path;
    if (animation.Animation_IsValid()) text += "|4,0," + U8(animation.Animation_ToText());
    return text;
}

// The walk animation by type at the speed.
inline EMB_AnimationRequest BehaviorWalkByType(float speed)
{
    return EMB_AnimationRequest::Animation_ByType(EMB_AnimationRequest::Type::WALK,
                                                  EMB_AnimationRequest::MODE_LOOP, 0, 0, speed, 0.0f, 0.2f,
                                                  EMB_AnimationRequest::Text());
}

// The body's walk text to the target at the walk speed, on the floor; empty when it cannot walk there.
inline std::string BehaviorWalkPath(SGS_Body* body, const MAT_Vector3& target)
{
    SGS_Behavior::Text text;
    if (body->Body_WriteWalkText(target, SGS_UserWalk::kWalkSpeed, 1, 1, text, nullptr) != 1) return {};
    return U8(text);
}

// A solid block 0.5 wide and high in 4 x 4 cells, standing on the visual's origin.
inline std::string BehaviorBlock()
{
    return mesh_builders::VoxBytes(4, 4, 1, {-0.25f, -0.25f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0xff, 0xff, 0, 0});
}

class BehaviorWorld : public AvatarWorld
{
protected:
    static constexpr int32_t kOwnId = 42;
    static constexpr int32_t kOtherId = 5;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        // Animations run on the server clock: it moves on with every frame.
        OS_SetServerTime(1000000);
        m_ServerStep = 34;
        ConnectionLogSwitches();
        // Visuals make their behaviour manager from its template.
        DAB_Node* templates = m_DataBase.DataBase_GetRoot()->Node_GetChildByPath(u"scene.template", 0);
        ASSERT_NE(templates, nullptr);
        templates->Node_ChildAttach(m_Factory.Node_Create(u"sgs_behaviormanager", u"behaviormanager", 0));
        Serve("wall", VisualWallFiles());
        // Turned towards the camera, which looks down on the room.
        Serve("block", {{"m.msh", mesh_builders::MeshTextTurned()}, {"m.vox", BehaviorBlock()}});
        SetOwnUserId(kOwnId);
        m_Grid = MakeGrid(m_Scene);
        ASSERT_NE(m_Grid, nullptr);
        m_Room = MakeRoom(m_Scene, u"room");
        m_Connection = m_Room;
    }
    void TearDown() override
    {
        TST_GetPresenceView().ownUserId = nullptr;
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        AvatarWorld::TearDown();
    }

    // The room grid of 8 x 8 cells of 1, 4 high.
    SGS_Grid* MakeGrid(SGS_Scene* scene)
    {
        SGS_Grid* grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        if (!grid) return nullptr;
        grid->Grid_SetCells(8, 8, 1.0f, 1.0f);
        EXPECT_EQ(grid->Grid_SetBox({0, 0, 0}, {8, 8, 4}), 1);
        return grid;
    }
    // A room session over the in-memory transport, connected and logged in, with its visual-data
    // lists, the scene's room controller, clock set.
    TestRoomSession* MakeRoom(SGS_Scene* scene, const char16_t* name)
    {
        TestRoomSession* room = MakeTestRoomSession(m_Factory, name, 1);
        room->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"avatarvisuals", 0));
        room->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"items", 0));
        room->ChatSceneController_SetServerTime(1700000000000);
        m_DataNodes.push_back(room);
        scene->Scene_SetRoomController(room);
        return room;
    }

    // An avatar of the user bound to the room's visual data "avatarvisuals.<id>", placed and loaded
    // until it is drawn; withLabel gives it its name label.
    SGS_User* RoomAvatar(const char16_t* name, int32_t id, const MAT_Vector3& at, SGS_Scene* scene = nullptr,
                         SGD_ChatSceneController* room = nullptr, int32_t withLabel = 0)
    {
        if (!scene) scene = m_Scene;
        if (!room) room = m_Room;
        SGD_User* user = MakeUserData(id);
        user->m_Gender = 0; // the avatar's walk is the male body's
        const std::string key = std::to_string(id);
        auto* visual =
            static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", MOS_StringTemp(W(key)), 0));
        visual->m_AssetName = MOS_StringTemp(kAvatarAsset);
        visual->m_OwnerId = id;
        room->Node_GetChild(u"avatarvisuals", 0)->Node_ChildAttach(visual);
        SGS_User* avatar = MakeAvatar(name, scene);
        if (!avatar) return nullptr;
        avatar->User_Start(visual, user, 1, -1, withLabel, 0);
        avatar->Body_SetPosition(at, 0);
        avatar->Body_UpdateWorld();
        EXPECT_TRUE(FrameUntil(
            [&]
            {
                if (scene != m_Scene) Beat(scene, m_Beat);
                return avatar->Visual_CanBeRendered() != 0;
            },
            3000, false));
        return avatar;
    }

    // An obstacle item of the asset asking for its grid object, at the point, loaded.
    SGS_Visual* PlacedItem(const char16_t* name, const char16_t* asset, const MAT_Vector3& at, int32_t id,
                           SGS_Scene* scene = nullptr)
    {
        SGS_Visual* v = MakeVisual(name, scene);
        v->Visual_SetData(MakeItem(name, u"obstacle", asset, id), 1, 0);
        v->Visual_SetFlags(v->Visual_GetFlags() | SGS_Visual::VF_WANTS_GRID_OBJECT);
        v->Body_SetPosition(at, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }

    // The behaviour texts the room connection sent since the last call.
    std::vector<BehaviorLine> Sent(TestRoomSession* connection = nullptr)
    {
        std::vector<BehaviorLine> out;
        for (const std::string& line : (connection ? connection : m_Connection)->Queue_Take())
        {
            const std::string prefix = "beha 0 " + std::to_string(kOwnId) + " ";
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            if (line.rfind(prefix, 0) == 0) out.push_back(BehaviorRead(line.substr(prefix.size())));
        }
        return out;
    }
    // The room server hands a text of the user on to this client.
    void Receive(int32_t id, const std::string& text, TestRoomSession* connection = nullptr)
    {
        (connection ? connection : m_Connection)
            ->ProcessMessage(W("beha type=0 fid=" + std::to_string(id) + " tid=0 val=" + text));
    }

    // The behaviour texts of the user among the lines, with their prefix taken off.
    static std::vector<std::string> BehaviorTexts(const std::vector<std::string>& lines, int32_t id)
    {
        const std::string prefix = "beha 0 " + std::to_string(id) + " ";
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }
    static bool Holds(const std::vector<std::string>& lines, const std::string& text)
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    static SGS_BehaviorManager* ManagerOf(SGS_Visual* v) { return v->Visual_GetBehaviorManager(); }
    static SGS_Behavior* ActiveOf(SGS_Visual* v)
    {
        SGS_BehaviorManager* manager = v->Visual_GetBehaviorManager();
        return manager ? manager->BehaviorManager_GetActiveBehavior() : nullptr;
    }
    static std::string ActiveName(SGS_Visual* v)
    {
        SGS_Behavior* active = ActiveOf(v);
        return active ? Narrow(active->Node_GetName()) : "-";
    }
    // The record the avatar's embed shows: the next one while it waits, else the current one.
    static EMB_AnimationRequest Shown(SGS_Visual* v)
    {
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(v, 0);
        if (!embed) return EMB_AnimationRequest();
        const EMB_AnimationRequest& next = embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT);
        return next.Animation_IsValid() ? next : embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
    }
    static MAT_Vector3 Where(SGS_Body* body) { return body->Body_GetWorld().origin; }
    static bool Near(const MAT_Vector3& a, const MAT_Vector3& b, float eps = 1e-2f)
    {
        return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
    }
    // Frames (not drawn) until the condition holds, at most ten seconds of scene time.
    template <class F> bool Until(F done, int frames = 300) { return FrameUntil(done, frames, false); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame(false);
    }

    SGS_Grid* m_Grid = nullptr;
    TestRoomSession* m_Room = nullptr;
    // The same session: its outgoing queue.
    TestRoomSession* m_Connection = nullptr;
};

// Two clients in one chat room: a second chat-room scene of the same name with its camera, grid,
// room and its own room connection over the in-memory transport.
class TwoClients : public BehaviorWorld
{
protected:
    // The other client's chat-room scene of the same name, with its camera, grid and room.
    void SetUpSecondClient()
    {
        DAB_Node* client = m_Factory.Node_Create(u"dab_node", u"clientb", 0);
        m_DataBase.DataBase_GetRoot()->Node_ChildAttach(client);
        m_DataNodes.push_back(client);
        int32_t code = 0;
        DAB_Node* node = m_DataBase.DataBase_ReadNodeFromString(u"scene.template.scene", u"scene-1", &code);
        ASSERT_TRUE(RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()));
        m_SceneB = static_cast<SGS_Scene*>(node);
        client->Node_ChildAttach(m_SceneB);
        m_Owners.push_back(std::make_unique<SceneTestOwner>(m_Factory, u"scene-1", 4));
        m_SceneB->Scene_Begin(m_Owners.back().get());
        m_Made.push_back(m_SceneB);
        m_SceneB->Scene_SetCamera(m_SceneB->Scene_GetCamera(u"camera", 1));
        ASSERT_NE(MakeGrid(m_SceneB), nullptr);
        m_RoomB = MakeRoom(m_SceneB, u"roomb");
        m_ConnectionB = m_RoomB;
    }
    // A frame of both clients, drawn.
    void BothFrame()
    {
        Frame();
        Beat(m_SceneB, m_Beat);
        m_SceneB->Scene_Render(1);
    }

    SGS_Scene* m_SceneB = nullptr;
    TestRoomSession* m_RoomB = nullptr;
    TestRoomSession* m_ConnectionB = nullptr;
};
