// The room edit logic's selection set (picked item, colours, undo history), its groups and the
// batching of item moves to the room server, with the capability run of a room owner's edit.
#include "scene/navigation/navigation_edit_world.h"

#include <cmath>

namespace
{
class NavEditSet : public NavigationEditWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NavigationEditWorld::SetUp());
        Rights("put,pick,mod");
        // Above the floor: keeping them inside the room moves nothing.
        m_A = Item(101, kOwnId, {1.0f, 1.0f, 0.5f});
        m_B = Item(102, kOwnId, {3.0f, 1.0f, 0.5f});
        m_C = Item(103, kOwnId, {5.0f, 1.0f, 0.5f});
        ASSERT_TRUE(m_A && m_B && m_C);
        ASSERT_NO_FATAL_FAILURE(EditModeOn());
    }
    // Moves the item's body at once and commits the selection's move.
    void MoveAndCommit(SGS_Visual* v, const MAT_Vector3& to)
    {
        v->Body_GetDynamics()->Body_SetTargetPosition(to, 0, 0.0f);
        v->Body_UpdateWorld();
        m_Edit->NavigationEdit_CommitMove();
    }
    static bool NavEditColorIs(SGS_Visual* v, float r, float g, float b, float a)
    {
        const PIG_Color::RGBA_F32& c = v->Member_GetColor(0);
        return c.r == r && c.g == g && c.b == b && c.a == a;
    }
    // The "posH" numbers of the line.
    static std::string NavEditPosition(const std::string& line)
    {
        const size_t at = line.find("posH");
        if (at == std::string::npos) return {};
        const size_t open = line.find('[', at);
        return line.substr(open, line.find(']', open) - open + 1);
    }

    SGS_Visual* m_A = nullptr;
    SGS_Visual* m_B = nullptr;
    SGS_Visual* m_C = nullptr;
};

struct NavEditPickedWatch : RTTI_Node
{
    std::vector<SGS_Visual*> fired;
    EVS_HandlerTemplate<NavEditPickedWatch> handler;
    void On(const EVS_RecordT<SGS_Visual*>& r) { fired.push_back(r.Arg<0>()); }
};
} // namespace

TEST_F(NavEditSet, ThePickedItemIsTheLastSelectedAndReselectingTheOnlyOneRecordsNothing)
{
    Set().VisualSet_Select(m_A, 1);
    Set().VisualSet_Select(m_B, 0);
    EXPECT_EQ(Set().VisualSet_GetPickedVisual(), m_B);
    Set().VisualSet_Select(m_A, 0);
    EXPECT_EQ(Set().VisualSet_GetPickedVisual(), m_A);
    Set().VisualSet_Deselect(m_A);
    // The last selected one went: nothing is picked until the next selection.
    EXPECT_EQ(Set().VisualSet_GetPickedVisual(), nullptr);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 1);

    Set().VisualSet_Select(m_C, 1);
    SGS_NavigationEdit::UndoHistory& history = m_Edit->NavigationEdit_GetUndoHistory();
    const int32_t end = history.UndoHistory_GetEnd();
    Set().VisualSet_Select(m_C, 1);
    EXPECT_EQ(history.UndoHistory_GetEnd(), end);
    EXPECT_EQ(Set().VisualSet_GetPickedVisual(), m_C);
}

TEST_F(NavEditSet, TheColoursFollowTheModeAndTheGroups)
{
    Set().VisualSet_Select(m_A, 1);
    Set().VisualSet_Select(m_B, 0);
    m_Edit->NavigationEdit_GroupSelection();
    Set().VisualSet_Select(m_C, 0);
    Set().VisualSet_SetColorMode(1);
    EXPECT_TRUE(NavEditColorIs(m_A, 0.0f, 0.5f, 0.5f, 0.9f));
    EXPECT_TRUE(NavEditColorIs(m_C, 0.0f, 1.0f, 0.0f, 0.5f));
    // The blocked colour is shown but never stored.
    Set().VisualSet_SetColorMode(3);
    EXPECT_TRUE(NavEditColorIs(m_C, 1.0f, 0.0f, 0.0f, 0.7f));
    EXPECT_EQ(Set().VisualSet_GetColorMode(), 1);
    // Mode 5 colours nothing.
    Set().VisualSet_SetColorMode(5);
    EXPECT_TRUE(NavEditColorIs(m_C, 1.0f, 0.0f, 0.0f, 0.7f));
    Set().VisualSet_Clear();
    EXPECT_TRUE(NavEditColorIs(m_A, 1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(NavEditSet, TheGuardFiresOnceFromTheOutermostAndUndoRedoPickNothing)
{
    NavEditPickedWatch watch;
    EVS_Connect(Set().PickedVisualChanged, &Set(), &watch, watch.handler, &NavEditPickedWatch::On);
    // Selecting alone clears the set inside and selects: one firing.
    Set().VisualSet_Select(m_A, 1);
    EXPECT_EQ(watch.fired, std::vector<SGS_Visual*>{m_A});
    Set().VisualSet_Select(m_B, 1);
    EXPECT_EQ(watch.fired, (std::vector<SGS_Visual*>{m_A, m_B}));

    // Undo of a kind-2 step selects the items before it; redo the chosen one only.
    Set().VisualSet_Select(m_C, 0);
    Set().VisualSet_Select(m_A, 1);
    ASSERT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_SELECT_ALONE);
    watch.fired.clear();
    m_Edit->NavigationEdit_UndoRedo(0);
    std::vector<SGS_Visual*> now = Set().VisualSet_GetVisuals();
    std::sort(now.begin(), now.end());
    std::vector<SGS_Visual*> before{m_B, m_C};
    std::sort(before.begin(), before.end());
    EXPECT_EQ(now, before);
    // The step's own guard reports the reselected item, the second one that nothing is picked.
    EXPECT_EQ(Set().VisualSet_GetPickedVisual(), nullptr);
    ASSERT_EQ(watch.fired.size(), 2u);
    EXPECT_EQ(watch.fired.back(), nullptr);
    m_Edit->NavigationEdit_UndoRedo(1);
    EXPECT_EQ(Set().VisualSet_GetVisuals(), std::vector<SGS_Visual*>{m_A});
    EXPECT_EQ(Set().VisualSet_GetPickedVisual(), nullptr);
    watch.handler.Handler_DisconnectAll();
}

TEST_F(NavEditSet, PurgingDropsRecordsOfDeletedVisualsAndHandsTheKindOn)
{
    Set().VisualSet_Select(m_A, 1);
    Set().VisualSet_Select(m_B, 0); // kind 1: records a, b
    SGS_NavigationEdit::UndoHistory& history = m_Edit->NavigationEdit_GetUndoHistory();
    ASSERT_EQ(history.UndoHistory_GetEnd(), 3);
    m_Edit->NavigationEdit_RemoveItemVisual(m_A);
    DeleteNode(m_A);
    m_A = nullptr;
    m_Factory.Factory_GarbageCollect();
    history.UndoHistory_Purge();
    // The select-alone step of a lost its only record; b's record takes the add step's kind.
    ASSERT_EQ(history.UndoHistory_GetEnd(), 1);
    EXPECT_EQ(history.records[0]->kind, SGS_NavigationEdit::STEP_ADD);
    EXPECT_EQ(history.position, 1);
    EXPECT_EQ(history.UndoHistory_GetLastUndoKind(nullptr), SGS_NavigationEdit::STEP_ADD);
}

TEST_F(NavEditSet, UndoOfAMoveMovesTheBodiesBackAndSendsTheOldPlacements)
{
    Set().VisualSet_Select(m_A, 1);
    Set().VisualSet_Select(m_B, 0);
    const MAT_Vector3 a0 = Where(m_A);
    MoveAndCommit(m_B, {3.0f, 3.0f, 0.5f});
    ASSERT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_MOVE);
    EXPECT_EQ(m_Edit->NavigationEdit_CountPendingMoves(), 2);
    m_Edit->NavigationEdit_UndoRedo(0);
    // The old placements are queued and the bodies glide back over 0.15 s.
    EXPECT_EQ(m_Edit->NavigationEdit_CountPendingMoves(), 2);
    Frames(6);
    EXPECT_TRUE(Near(Where(m_B), {3.0f, 1.0f, 0.5f}));
    EXPECT_TRUE(Near(Where(m_A), a0));
    auto* object = static_cast<SGD_Object*>(m_B->Visual_GetObjectData()->VisualItem_GetNode());
    EXPECT_NEAR(object->m_Transform.origin.y, 1.0f, 1e-5f);
    Frames(40);
    const std::vector<std::string> moves = LinesOf("itma");
    ASSERT_EQ(moves.size(), 2u);
    for (const std::string& line : moves)
        if (line.rfind("itma 102 ", 0) == 0) { EXPECT_EQ(NavEditPosition(line), "[196608,65536,32768]") << line; }
}

TEST_F(NavEditSet, GroupsNestUngroupFreesTheTopLevelAndTheEventsSelectWholeGroups)
{
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupState(), 0);
    Set().VisualSet_Select(m_A, 1);
    Set().VisualSet_Select(m_B, 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupState(), 1);
    m_Edit->NavigationEdit_GroupSelection();
    const int32_t inner = m_Edit->NavigationEdit_GetGroupIdOf(m_A);
    EXPECT_GT(inner, 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(m_B), inner);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupState(), 2);
    EXPECT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_GROUP);

    // The selection holds the whole group and c: the group is nested under the new one.
    Set().VisualSet_Select(m_C, 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupState(), 1);
    m_Edit->NavigationEdit_GroupSelection();
    const int32_t outer = m_Edit->NavigationEdit_GetGroupIdOf(m_C);
    EXPECT_NE(outer, inner);
    EXPECT_EQ(m_Edit->NavigationEdit_GetTopGroupId(m_A), outer);
    EXPECT_EQ(m_Edit->NavigationEdit_FindGroup(inner)->parentId, outer);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupState(), 2);

    // The events: removing a's group deselects a, b and c; inserting selects them all.
    Set().RemoveGroup.Event_Fire(m_A);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 0);
    Set().InsertGroup.Event_Fire(m_B, 1);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 3);

    // Ungrouping frees the top level only.
    m_Edit->NavigationEdit_UngroupSelection(0);
    EXPECT_EQ(m_Edit->NavigationEdit_FindGroup(outer), nullptr);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(m_C), 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetTopGroupId(m_A), inner);
    EXPECT_EQ(m_Edit->NavigationEdit_FindGroup(inner)->parentId, 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupState(), 1);

    // Grouping three loose items gives them one id.
    m_Edit->NavigationEdit_UngroupSelection(inner);
    Set().VisualSet_Select(m_A, 1);
    Set().VisualSet_Select(m_B, 0);
    Set().VisualSet_Select(m_C, 0);
    m_Edit->NavigationEdit_GroupSelection();
    const int32_t all = m_Edit->NavigationEdit_GetGroupIdOf(m_A);
    EXPECT_GT(all, 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(m_B), all);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(m_C), all);
}

TEST_F(NavEditSet, TwoMovesHalfASecondApartGoOutAsOneLineAfterThePause)
{
    Set().VisualSet_Select(m_A, 1);
    MoveAndCommit(m_A, {2.0f, 1.0f, 0.5f});
    Frames(15); // 0.5 s at 30 ticks a second
    MoveAndCommit(m_A, {2.5f, 1.25f, 0.5f});
    const float second = m_Scene->Scene_GetTime();
    Lines();
    std::vector<std::string> sent;
    float at = 0.0f;
    for (int i = 0; i < 60 && sent.empty(); ++i)
    {
        Frame(false);
        sent = LinesOf("itma");
        at = m_Scene->Scene_GetTime();
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_GE(at - second, 1.0f - 1e-3f);
    EXPECT_LE(at - second, 1.25f + 1e-3f);
    // 2.5, 1.25 and 0.5 as the room session writes them: x 65536, + 0.5, floored.
    EXPECT_EQ(NavEditPosition(sent[0]), "[163840,81920,32768]");
    EXPECT_EQ(sent[0].rfind("itma 101 ", 0), 0u);
}

TEST_F(NavEditSet, TheVisualsPartFadeReadsTheSelectionAndTheDragMode)
{
    Set().VisualSet_Select(m_A, 1);
    EXPECT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_NO_PLANE);
    EXPECT_GT(m_A->Visual_GetPartFadeRate(), 0.0f);
}

TEST_F(NavEditSet, ARoomOwnerGroupsUndoesRedoesMovesAndPicksUpWithNothingLeftPending)
{
    // Two own items selected by clicks and grouped.
    Click(m_A, false);
    HoldControl(true);
    Click(m_B, false);
    HoldControl(false);
    ASSERT_EQ(Set().VisualSet_CountVisuals(), 2);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGroupState(), 1);
    m_Edit->NavigationEdit_GroupSelection();
    const int32_t group = m_Edit->NavigationEdit_GetGroupIdOf(m_A);
    ASSERT_GT(group, 0);
    m_Edit->NavigationEdit_UndoRedo(0);
    EXPECT_EQ(m_Edit->NavigationEdit_CountGroups(), 0);
    m_Edit->NavigationEdit_UndoRedo(1);
    EXPECT_EQ(m_Edit->NavigationEdit_CountGroups(), 1);
    EXPECT_GT(m_Edit->NavigationEdit_GetGroupIdOf(m_B), 0);

    // Both, still selected, moved by the set's commit: one line per item after the pause.
    ASSERT_EQ(Set().VisualSet_CountVisuals(), 2);
    Lines();
    m_A->Body_GetDynamics()->Body_SetTargetPosition({1.0f, 2.0f, 0.5f}, 0, 0.0f);
    m_B->Body_GetDynamics()->Body_SetTargetPosition({3.0f, 2.0f, 0.5f}, 0, 0.0f);
    EXPECT_EQ(Set().VisualSet_CommitMove(m_Room), 2);
    Frames(45);
    std::vector<std::string> moves = LinesOf("itma");
    std::sort(moves.begin(), moves.end());
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].rfind("itma 101 ", 0), 0u);
    EXPECT_EQ(moves[1].rfind("itma 102 ", 0), 0u);

    // Picking one up, then leaving edit mode with nothing pending.
    Click(m_A, false);
    m_Edit->NavigationEdit_PickItem();
    EXPECT_EQ(Lines(), std::vector<std::string>{"pick 101"});
    m_Edit->NavigationEdit_SwitchEditMode();
    EXPECT_EQ(m_Edit->NavigationEdit_CountPendingMoves(), 0);
    EXPECT_TRUE(LinesOf("itma").empty());
}
