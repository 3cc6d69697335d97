// The room applet's small readers and the helpers it adds at their homes: the room node's values,
// the position text and its reader in the walk behaviour, the reachable point of the grid map
// and the NPC's gender from its visual name.
#include "applets/room/sgx_chat_scene.h"

#include "data/dab_value.h"
#include "scene/ady_grid.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/sgs_scene.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A node with value children; the children go with it.
struct RoomValueNode
{
    // The children come from new in the build steps while the node itself is a plain member, so
    // they have to be taken out and freed here. Each child is detached before its delete, so the
    // parent never holds a freed pointer, and its own children go first. The loops ask for index 0
    // again until the count is zero, because every detach shortens the list.
    ~RoomValueNode()
    {
        while (node.Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = node.Node_GetChildAt(0);
            node.Node_ChildDetach(child);
            while (child->Node_GetNumOfChildren() > 0)
            {
                DAB_Node* inner = child->Node_GetChildAt(0);
                child->Node_ChildDetach(inner);
                delete inner;
            }
            delete child;
        }
    }
    // Takes over a heap node: once attached, it is freed by the destructor and not by the caller.
    // The same pointer is returned, which lets S32 cast it back to the class it has just created.
    DAB_Node* Add(DAB_Node* parent, DAB_Node* child, const char16_t* name)
    {
        child->Node_SetName(name);
        parent->Node_ChildAttach(child);
        return child;
    }
    void S32(DAB_Node* parent, const char16_t* name, std::vector<int32_t> rows)
    {
        auto* value = static_cast<DAB_S32*>(Add(parent, new DAB_S32(), name));
        // The rows must exist before they are written by index: {12, 9} makes two rows, row 0 with
        // 12 and row 1 with 9.
        value->Value_SetCount(int32_t(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) value->S32_SetValue(rows[i], int32_t(i));
    }
    DAB_Node node;
};

std::string RoomPositionText(const MAT_Vector3& p, float heading)
{
    SGX_ChatScene::Text text;
    SGS_Scene::Scene_FormatPosition(text, p, heading);
    return Narrow(text);
}
} // namespace

// Every case gets a fresh node, so values from one cannot leak into the next. A value of the right
// name but another class answers zero just like a missing one, so the readers must check the class
// before they read a row.
TEST(RoomAppletValues, TheRoomNodeValuesAreReadOrAnswerZero)
{
    struct Case
    {
        const char* what;
        std::function<void(RoomValueNode&)> build;
        int32_t permissions, sceneId, first, second;
    };
    const std::vector<Case> cases = {
        {"present",
         [](RoomValueNode& n)
         {
             n.S32(&n.node, u"permissions", {6});
             n.S32(&n.node, u"sceneid", {31});
             n.S32(&n.node, u"dimension", {12, 9});
         },
         6, 31, 12, 9},
        {"missing", [](RoomValueNode&) {}, 0, 0, 0, 0},
        {"of another class",
         [](RoomValueNode& n)
         {
             n.Add(&n.node, new DAB_String(), u"permissions");
             n.Add(&n.node, new DAB_Node(), u"sceneid");
             n.Add(&n.node, new DAB_String(), u"dimension");
         },
         0, 0, 0, 0},
        {"one row of two", [](RoomValueNode& n) { n.S32(&n.node, u"dimension", {7}); }, 0, 0, 7, 0},
    };
    for (const Case& c : cases)
    {
        RoomValueNode n;
        c.build(n);
        EXPECT_EQ(SGX_GetScenePermissions(&n.node), c.permissions) << c.what;
        EXPECT_EQ(SGX_GetSceneId(&n.node), c.sceneId) << c.what;
        // Neither -5 is an expected answer, so the checks also prove that both outputs are written
        // when the value is missing. With the single row {7} the first output becomes 7 and the
        // second 0.
        int32_t first = -5, second = -5;
        SGX_GetSceneDimension(&n.node, first, second);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(second, c.second) << c.what;
    }
    EXPECT_EQ(SGX_GetSceneId(nullptr), 0);
}

// The order is x, y, z, heading. A whole number keeps one decimal (4 becomes "4.0") while further
// digits stay as they are (10.125, 3.25). The default entry must equal the formatted text of the
// same four numbers, so the two cannot drift apart.
TEST(RoomAppletValues, ThePositionTextIsFourNumbersJoinedByCommas)
{
    EXPECT_EQ(Narrow(SGX_ChatScene::GetStaticDefaultEntry()), "1.5,1.5,0.0,-0.7854");
    EXPECT_EQ(RoomPositionText({1.5f, 1.5f, 0.0f}, -0.7854f), "1.5,1.5,0.0,-0.7854");
    EXPECT_EQ(RoomPositionText({5.5f, 4.0f, 0.0f}, 3.25f), "5.5,4.0,0.0,3.25");
    EXPECT_EQ(RoomPositionText({-2.0f, 10.125f, 0.5f}, 0.0f), "-2.0,10.125,0.5,0.0");
}

// Each text breaks the format in one way: too few or too many fields, an empty field, a letter,
// nan or inf, a trailing comma, a leading space, another separator or hexadecimal. 1e39 is well
// formed but exceeds the largest float, about 3.4e38, so an overflow is refused too.
TEST(RoomAppletValues, TheWalkBehaviourRefusesEveryOtherPositionText)
{
    SGS_UserWalk walk;
    for (const char* text : {"", "1,2,3", "1,2,3,4,5", "1,,3,4", "a,2,3,4", "1,2,3,nan", "1,2,3,inf",
                             "1e39,2,3,4", "1,2,3,4,", " 1,2,3,4", "1;2;3;4", "0x10,2,3,4"})
        EXPECT_EQ(walk.UserWalk_SetStartPosition(SGX_ChatScene::Text(text)), 0) << text;
}

namespace
{
// A grid map of 8 x 8 one-unit cells from (0, 0) with the listed cells blocked.
struct ReachableMap
{
    explicit ReachableMap(std::vector<VOX_Cell> blocked)
    {
        // The check is an EXPECT because a fatal ASSERT returns from its function, which a
        // constructor does not allow. The blocked cells are added to the finished map and the
        // rebuild comes last, before a test asks for a point.
        EXPECT_TRUE(map.GridMap_Reconstruct({0, 0, 0}, {8, 8, 1}, {1, 1, 1}, {0, 0, 0}));
        map.GridMap_AddFootprint(blocked, 1);
        map.GridMap_RebuildBlocked();
    }
    ADY_GridMap map;
};

// Both ends are included: RoomRow(1, 0, 7) gives the eight cells (0, 1) to (7, 1), a full row of
// the map.
std::vector<VOX_Cell> RoomRow(int32_t y, int32_t from, int32_t to)
{
    std::vector<VOX_Cell> out;
    for (int32_t x = from; x <= to; ++x) out.push_back({x, y, 0});
    return out;
}
} // namespace

// The direction is the whole way to go, not a unit vector: from y 1.5 with 2.0 the end is 3.5, and
// from 5.5 with 4.0 it is 9.5, beyond the map's edge at 8. A start outside the map, a way without
// a free cell and a direction that is not finite answer 0.
TEST(RoomAppletValues, TheReachablePointIsTheEndOrTheLastFreeCellBeforeIt)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<VOX_Cell> blocked;
        MAT_Vector3 start, direction;
        int32_t answer;
        MAT_Vector3 point;
    };
    const std::vector<Case> cases = {
        {"free end", {}, {1.5f, 1.5f, 0.0f}, {0.0f, 2.0f, 0.0f}, 1, {1.5f, 3.5f, 0.0f}},
        // The end's cell (1, 3) is blocked: walking back the first free cell is (1, 2).
        {"blocked end", {{1, 3, 0}}, {1.5f, 1.5f, 0.0f}, {0.0f, 2.0f, 0.0f}, 1, {1.5f, 2.5f, 0.0f}},
        // The end lies outside the map: the last free cell inside, (1, 7).
        {"end outside", {}, {1.5f, 5.5f, 0.0f}, {0.0f, 4.0f, 0.0f}, 1, {1.5f, 7.5f, 0.0f}},
        {"start outside", {}, {-3.0f, 1.5f, 0.0f}, {2.0f, 0.0f, 0.0f}, 0, {}},
        {"every cell blocked", RoomRow(1, 0, 7), {1.5f, 1.5f, 0.0f}, {3.0f, 0.0f, 0.0f}, 0, {}},
        {"not finite", {}, {1.5f, 1.5f, 0.0f}, {nan, 1.0f, 0.0f}, 0, {}},
        {"infinite", {}, {1.5f, 1.5f, 0.0f}, {inf, 0.0f, 0.0f}, 0, {}},
    };
    for (const Case& c : cases)
    {
        ReachableMap grid(c.blocked);
        MAT_Vector3 out = {-9, -9, -9};
        EXPECT_EQ(grid.map.GridMap_FindReachablePoint(c.start, c.direction, out), c.answer) << c.what;
        // After a refusal the point is not compared, so the test promises callers nothing about
        // its content when the answer is 0.
        if (!c.answer) continue;
        EXPECT_NEAR(out.x, c.point.x, 1e-4f) << c.what;
        EXPECT_NEAR(out.y, c.point.y, 1e-4f) << c.what;
        EXPECT_NEAR(out.z, c.point.z, 1e-4f) << c.what;
    }
}

// 1 is female, 0 male and -1 undecided. The word counts in either case but needs a dash on both
// sides: in "npc-male-female" the last word has no closing dash, so "-male-" decides, and
// "npc-males-" matches neither.
TEST(RoomAppletValues, AnNpcsGenderComesFromItsVisualName)
{
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"npc-FEMALE-x", 1}, {"npc-male-female", 0}, {"npc-x", -1}, {"-Male-", 0}, {"", -1},
        {"npc-males-", -1}};
    for (const auto& [name, gender] : cases)
        EXPECT_EQ(SGX_ChatScene_NpcGender(SGX_ChatScene::Text(name)), gender) << name;
}
