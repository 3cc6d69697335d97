// The room edit logic: switching edit mode with its permission, what a press or release hit and
// what it selects, the keys and modifier keys, the item information, picking up and editing items,
// the item visuals, and the room server's lines mid-edit.
#include "scene/navigation/navigation_edit_world.h"

#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene_timer.h"

namespace
{
class NavEditMode : public NavigationEditWorld
{
};

int32_t NavEditHandlerCount(EVS_Event& event)
{
    return event.Event_GetHandlerCount();
}
} // namespace

TEST_F(NavEditMode, SwitchingNeedsThePermissionAndEndingClearsTheSelectionAndSendsAtOnce)
{
    // Without rights the switch does nothing.
    m_Edit->NavigationEdit_SwitchEditMode();
    EXPECT_FALSE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    EXPECT_EQ(NavEditHandlerCount(m_Scene->MemberPicked), 0);
    EXPECT_EQ(NavEditHandlerCount(m_Scene->UserInputKeyboard), 0);
    EXPECT_TRUE(TakeControls().empty());

    Rights("put,pick,mod");
    SGS_Visual* lamp = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(lamp, nullptr);
    std::vector<int32_t> fired;
    struct Watch : RTTI_Node
    {
        std::vector<int32_t>* out = nullptr;
        EVS_HandlerTemplate<Watch> handler;
        void On(const EVS_RecordT<int32_t>& r) { out->push_back(r.Arg<0>()); }
    } watch;
    watch.out = &fired;
    EVS_Connect(m_Scene->SceneEditModeOnOff, m_Scene, &watch, watch.handler, &Watch::On);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    EXPECT_EQ(fired, std::vector<int32_t>{1});
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetPick().m_DragThreshold, 0.5f);
    EXPECT_TRUE(HasLine(TakeControls(), "mode 1"));
    EXPECT_GT(NavEditHandlerCount(m_Scene->MemberPicked), 0);
    EXPECT_GT(NavEditHandlerCount(m_Scene->MemberSelected), 0);

    // A selected item moved and committed: its move waits for the pause.
    Click(lamp, false);
    ASSERT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), lamp);
    lamp->Body_GetDynamics()->Body_SetTargetPosition({3.0f, 2.0f, 0.0f}, 0, 0.0f);
    lamp->Body_UpdateWorld();
    EXPECT_EQ(m_Edit->NavigationEdit_CommitMove(), 1);
    EXPECT_EQ(m_Edit->NavigationEdit_CountPendingMoves(), 1);
    Lines();

    m_Edit->NavigationEdit_SwitchEditMode();
    EXPECT_FALSE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    EXPECT_EQ(fired, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_CLEAR);
    const std::vector<std::string> controls = TakeControls();
    EXPECT_TRUE(HasLine(controls, "actions 0,0,0")) << testing::PrintToString(controls);
    EXPECT_TRUE(HasLine(controls, "mode 0"));
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetPick().m_DragThreshold, 4.0f);
    EXPECT_EQ(m_Edit->NavigationEdit_CountPendingMoves(), 0);
    EXPECT_EQ(LinesOf("itma").size(), 1u);
    EXPECT_EQ(NavEditHandlerCount(m_Scene->MemberPicked), 0);
    watch.handler.Handler_DisconnectAll();
}

TEST_F(NavEditMode, EditModeEndsWhenTheRightsWentMeanwhile)
{
    Rights("put,pick,mod");
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Rights("");
    m_Edit->NavigationEdit_SwitchEditMode();
    EXPECT_FALSE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    EXPECT_EQ(NavEditHandlerCount(m_Scene->MemberPicked), 0);
    // And it does not come back on without them.
    m_Edit->NavigationEdit_SwitchEditMode();
    EXPECT_FALSE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
}

TEST_F(NavEditMode, TheControlsComeFromTheHookOrTheBaseIsMadeAndDeletedWithTheLogic)
{
    EXPECT_TRUE(RTTI_IsKindOf(m_Edit->NavigationEdit_GetControls(), TST_EditControls::GetStaticClass()));
    DeleteNode(m_Edit);
    m_Edit = nullptr;
    m_Factory.Factory_GarbageCollect();

    m_RecordControls = false;
    const int32_t before = SGS_NavigationEditControlsBase::GetStaticClass()->Class_GetInstanceCount(0);
    ASSERT_NO_FATAL_FAILURE(StartEdit());
    SGS_NavigationEditControlsBase* controls = m_Edit->NavigationEdit_GetControls();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->GetClass(), SGS_NavigationEditControlsBase::GetStaticClass());
    EXPECT_EQ(controls->m_SelectionIndex, -1);
    // The base drives no button.
    EXPECT_EQ(controls->NavigationEditControls_SetButtonState(3, 0), 0);
    EXPECT_EQ(controls->NavigationEditControls_ItemPicked(5), 1);
    EXPECT_EQ(controls->NavigationEditControls_UpdateUndoRedoButtons(), 0);
    // Its edit-mode refresh runs as a scene timer.
    EXPECT_EQ(controls->NavigationEditControls_OnEditModeChanged(1), 1);
    EXPECT_NE(m_Scene->Scene_FindTimer(MOS_StringT<24, 1>(u"editmode_on")), nullptr);
    Frames(2);
    EXPECT_EQ(m_Scene->Scene_FindTimer(MOS_StringT<24, 1>(u"editmode_on")), nullptr);
    DeleteNode(m_Edit);
    m_Edit = nullptr;
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(SGS_NavigationEditControlsBase::GetStaticClass()->Class_GetInstanceCount(0), before);
}

TEST_F(NavEditMode, HitsAndEditabilityFollowTheRightsTheRoleAndTheKind)
{
    Rights("put,pick,mod");
    SGS_Visual* own = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* owners = Item(102, kRoomOwnerId, {3.0f, 1.0f, 0.0f});
    SGS_Visual* others = Item(103, kOtherId, {5.0f, 1.0f, 0.0f});
    SGS_Visual* deco = Item(104, kOwnId, {1.0f, 5.0f, 0.0f}, 1);
    SGS_Visual* floor = Item(105, kOwnId, {5.0f, 5.0f, 0.0f}, 0, u"floor");
    SGS_User* avatar = RoomAvatar(u"other", kOtherId, {3.0f, 5.0f, 0.0f});
    ASSERT_TRUE(own && owners && others && deco && floor && avatar);
    ASSERT_EQ(floor->Visual_GetKind(), SGS_Visual::VK_FLOOR);

    // Out of edit mode nothing is editable.
    EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_IsEditable(own), 0);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());

    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(nullptr), SGS_NavigationEdit::HK_NOTHING);
    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(m_Grid), SGS_NavigationEdit::HK_NOTHING);
    PointAt(own);
    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(own), SGS_NavigationEdit::HK_ITEM);
    PointAt(MAT_Vector3{7.5f, 7.5f, 0.0f});
    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(own), SGS_NavigationEdit::HK_NOTHING);
    PointAt(floor);
    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(floor), SGS_NavigationEdit::HK_FLOOR);
    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(others), SGS_NavigationEdit::HK_NOT_EDITABLE);
    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(avatar), SGS_NavigationEdit::HK_NOT_EDITABLE);

    // A scene window: the class the windows layer names.
    SGS_GetSceneServices().sceneWindowClass = SGS_Visual::GetStaticClass();
    EXPECT_EQ(m_Edit->NavigationEdit_ClassifyHit(own), SGS_NavigationEdit::HK_WINDOW);
    SGS_GetSceneServices().sceneWindowClass = nullptr;

    struct Case
    {
        const char* rights;
        int32_t role;
        int32_t own, owners, others, deco;
    };
    const Case cases[] = {
        {"mod", 3, 1, 0, 0, 0},           {"modm", 3, 0, 1, 0, 0}, {"modo", 3, 0, 0, 1, 0},
        {"mod,modm,modo", 3, 1, 1, 1, 0}, {"mod", 1, 1, 0, 0, 1},  {"mod", 5, 1, 0, 0, 1},
        {"put", 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.rights) + " role " + std::to_string(c.role));
        Rights(c.rights);
        m_Own->m_Acg = c.role;
        EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_IsEditable(own), c.own);
        EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_IsEditable(owners), c.owners);
        EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_IsEditable(others), c.others);
        EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_IsEditable(deco), c.deco);
        EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_IsEditable(avatar), 0);
    }
}

TEST_F(NavEditMode, PressAndReleaseSelectByTheRules)
{
    Rights("put,pick,mod");
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {3.0f, 1.0f, 0.0f});
    // A floor item the grid has not taken.
    SGS_Visual* floor = Item(105, kOwnId, {5.0f, 5.0f, 0.0f}, 0, u"floor", false);
    ASSERT_TRUE(a && b && floor);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    const auto selected = [&] { return Set().VisualSet_GetVisuals(); };

    // Release on an unselected item replaces the selection; Control adds.
    Click(a, false);
    EXPECT_EQ(selected(), std::vector<SGS_Visual*>{a});
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    Click(b, false);
    EXPECT_EQ(selected(), std::vector<SGS_Visual*>{b});
    HoldControl(true);
    ASSERT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & SGS_NavigationEdit::EF_CONTROL);
    Click(a, false);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 2);
    EXPECT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), a);

    // Control-press on an item: threshold 4; on a selected one it stays selected.
    Click(b, true);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetPick().m_DragThreshold, 4.0f);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 2);
    // Control-release on a selected item (coloured, no box gizmo, left button) removes it.
    Click(b, false);
    EXPECT_EQ(selected(), std::vector<SGS_Visual*>{a});
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 6);
    // Control-press on an unselected item changes nothing.
    const int32_t counter = Set().VisualSet_GetSelectionCounter();
    Click(b, true);
    EXPECT_EQ(selected(), std::vector<SGS_Visual*>{a});
    EXPECT_EQ(Set().VisualSet_GetSelectionCounter(), counter);
    HoldControl(false);

    // A press without Control: threshold 0.
    Click(a, true);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetPick().m_DragThreshold, 0.0f);

    // Release on a floor item that is not the room's floor selects it alone with gizmo mode 5.
    Click(floor, false);
    EXPECT_EQ(m_Edit->NavigationEdit_GetHitKind(), SGS_NavigationEdit::HK_FLOOR);
    EXPECT_EQ(selected(), std::vector<SGS_Visual*>{floor});
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    // Floors leave the selection when an item is taken.
    Click(a, false);
    EXPECT_EQ(selected(), std::vector<SGS_Visual*>{a});
    // A release on a not-editable visual clears the selection.
    Click(a, false);
    Rights("put");
    Click(b, false);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetHitKind(), SGS_NavigationEdit::HK_NOT_EDITABLE);
}

TEST_F(NavEditMode, ADragIsArmedOnlyForASelectedItemWithAKeyboard)
{
    Rights("put,pick,mod");
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {3.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Click(a, false);
    const uint32_t armed = SGS_NavigationEdit::EF_DRAG_ARMED;
    m_Edit->NavigationEdit_ArmDrag(b, 1);
    EXPECT_FALSE(m_Edit->NavigationEdit_GetEditFlags() & armed);
    m_Edit->NavigationEdit_ArmDrag(a, 1);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & armed);
    m_Edit->NavigationEdit_ArmDrag(b, 1);
    m_Edit->NavigationEdit_ArmDrag(b, 0);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & armed);
    AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT & ~AIO_Input::DEVICE_KEYBOARD);
    m_Edit->NavigationEdit_ArmDrag(b, 1);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & armed);
}

TEST_F(NavEditMode, KeysFlipOnlyTheirOptionAndModifiersShowTheirButtons)
{
    Rights("put,pick,mod");
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    TakeControls();
    // Control and G or M: only that option flips; the snap buttons follow.
    HoldControl(true);
    EXPECT_TRUE(HasLine(TakeControls(), "button 9 2"));
    Key('G');
    EXPECT_EQ(Option(u"snaptogrid"), 1);
    EXPECT_EQ(Option(u"snaptoitem"), 0);
    EXPECT_TRUE(HasLine(TakeControls(), "snap"));
    Key('M');
    EXPECT_EQ(Option(u"snaptogrid"), 1);
    EXPECT_EQ(Option(u"snaptoitem"), 1);
    Key('G');
    EXPECT_EQ(Option(u"snaptogrid"), 0);
    EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_IsSnapToItem(), 1);
    // Control+Z undoes, Control+Y redoes.
    Click(a, false);
    ASSERT_EQ(Set().VisualSet_CountVisuals(), 1);
    Key('Z');
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 0);
    Key('Y');
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 1);
    HoldControl(false);
    EXPECT_TRUE(HasLine(TakeControls(), "button 9 3"));
    // Without Control the letters do nothing.
    Key('G');
    EXPECT_EQ(Option(u"snaptogrid"), 0);

    // The left Alt held and let go toggles the box gizmo twice.
    const uint32_t box = SGS_NavigationEdit::EF_BOX_GIZMO;
    HoldAlt(true);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & box);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & SGS_NavigationEdit::EF_ALT);
    EXPECT_TRUE(HasLine(TakeControls(), "button 10 2"));
    HoldAlt(false);
    EXPECT_FALSE(m_Edit->NavigationEdit_GetEditFlags() & box);
    EXPECT_TRUE(HasLine(TakeControls(), "button 10 3"));
}

TEST_F(NavEditMode, ItemInformationShowsWhatTheRightsAllow)
{
    Rights("put,pick,mod");
    SGS_Visual* own = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* others = Item(103, kOtherId, {5.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    TakeControls();
    Click(own, false);
    EXPECT_TRUE(HasLine(TakeControls(), "actions 1,0,0 item"));

    // A foreign item the rights let the user pick up: may not change it, shown as foreign.
    Rights("put,pick,mod,picko,modo");
    Set().VisualSet_Select(others, 1);
    EXPECT_TRUE(HasLine(TakeControls(), "actions 0,1,0 item"));

    // A changed meta text of the shown item shows it again.
    auto* object = static_cast<SGD_Object*>(others->Visual_GetObjectData()->VisualItem_GetNode());
    object->ObjectMetaTextChanged.Event_Fire();
    EXPECT_TRUE(HasLine(TakeControls(), "actions 0,1,0 item"));

    // An item whose data has no object: the warning names the item id.
    SGS_Visual* loose = MakeVisual(u"loose");
    SGD_Visual* data = MakeItem(u"loosedata", u"deco", u"block", 42);
    data->Node_GetParent()->Node_ChildDetach(data);
    m_DataNodes.push_back(data);
    loose->Visual_SetData(data, 1, 0);
    ClearLog();
    Set().VisualSet_Select(loose, 1);
    EXPECT_TRUE(Logged("SGS_NavigationEdit::NavigationEdit_SelectItem() - visual has no parent: 42"));

    // A scene that lost its room shows nothing.
    m_Scene->Scene_SetRoomController(nullptr);
    TakeControls();
    Set().VisualSet_Select(own, 1);
    EXPECT_TRUE(Logged("SGS_NavigationEdit::NavigationEdit_SelectItem() - server not found"));
    EXPECT_FALSE(HasLine(TakeControls(), "actions 1,0,0 item"));
}

TEST_F(NavEditMode, PickingUpSendsPickAndEditingOpensTheLinkEditor)
{
    Rights("put,pick,mod");
    SGS_Visual* own = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* deco = Item(104, kOwnId, {1.0f, 5.0f, 0.0f}, 1);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Lines();
    ClearLog();
    m_Edit->NavigationEdit_PickItem();
    EXPECT_TRUE(Logged("SGS_NavigationEdit::NavigationEdit_PickItem() - no navigated item"));

    // A decoration of a user of role 3: nothing.
    m_Own->m_Acg = 5;
    Click(deco, false);
    ASSERT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), deco);
    m_Own->m_Acg = 3;
    m_Edit->NavigationEdit_PickItem();
    EXPECT_TRUE(Lines().empty());

    Click(own, false);
    TakeControls();
    m_Edit->NavigationEdit_PickItem();
    EXPECT_EQ(Lines(), std::vector<std::string>{"pick 101"});
    const std::vector<std::string> controls = TakeControls();
    EXPECT_TRUE(HasLine(controls, "picked 101"));
    EXPECT_TRUE(HasLine(controls, "actions 0,0,0"));

    // An item without editable slots and without the NPC privilege opens no editor; a door item
    // opens the link editor with its object.
    Click(own, false);
    m_Edit->NavigationEdit_EditItem();
    EXPECT_TRUE(m_UiLog.m_Events.empty());
    auto* object = static_cast<SGD_Object*>(own->Visual_GetObjectData()->VisualItem_GetNode());
    object->Object_SetTemplateMetaText(MOS_StringT<24, 1>(u"{\"door\":{\"scene\":\"lobby\"}}"));
    ASSERT_TRUE(object->Object_HasEditableSlots());
    m_Edit->NavigationEdit_EditItem();
    EXPECT_EQ(m_UiLog.m_Events, std::vector<std::string>{"link item"});

    // An own item with a user picture that may still take uploads opens the image editor.
    m_UiLog.m_Events.clear();
    object->m_Meta = MOS_StringT<24, 1>(u"{\"ugt\":{\"tex\":[\"1,2,0,png\"],\"maxups\":3}}");
    int32_t canUpload = 0;
    MOS_StringT<24, 1> preview;
    ASSERT_EQ(EMB_GetUserTextureSubmitter(object, canUpload, preview), 1);
    ASSERT_EQ(canUpload, 1);
    m_Edit->NavigationEdit_EditItem();
    EXPECT_EQ(m_UiLog.m_Events, std::vector<std::string>{"image item"});
}

TEST_F(NavEditMode, ALoadedItemThatLeftTheRoomIsSelectedAndItsPositionCommitted)
{
    Rights("put,pick,mod");
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Serve("keepin", {{"m.msh", mesh_builders::MeshText()}, {"m.vis", "[Visual]\n{\nFlags = 64\n}\n"}});
    // An item put outside the room's box.
    SGS_Visual* v = Item(106, kOwnId, {9.5f, 2.0f, 0.0f});
    ASSERT_NE(v, nullptr);
    auto* data = static_cast<SGD_Visual*>(v->Visual_GetDataNode());
    data->m_AssetName = MOS_StringTemp(u"keepin");
    // Placing a loaded item again leaves it an item: the grid takes only floors.
    m_Edit->NavigationEdit_PlaceItemVisual(v, v->Body_GetCoordinateSystem(0));
    EXPECT_NE(m_Grid->Grid_GetFloorCandidate(), v);
    EXPECT_TRUE(v->Visual_GetFlags() & SGS_Visual::VF_WANTS_GRID_OBJECT);
    v->Visual_RequestAsset(MOS_StringTemp(u"keepin"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(v));
    const SGA_Visual* asset = v->Visual_GetCurrentAsset();
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(asset->Visual_GetVisualFlags() & 0x40) << "the vis file gives flag 0x40";
    EXPECT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), v);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    EXPECT_EQ(m_Edit->NavigationEdit_CountPendingMoves(), 1);
}

TEST_F(NavEditMode, RemovingAGroupedVisualDissolvesGroupsLeftWithOneMember)
{
    Rights("put,pick,mod");
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {3.0f, 1.0f, 0.0f});
    SGS_Visual* c = Item(103, kOwnId, {5.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    // (a b) nested in ((a b) c).
    Set().VisualSet_Select(a, 1);
    Set().VisualSet_Select(b, 0);
    m_Edit->NavigationEdit_GroupSelection();
    Set().VisualSet_Select(c, 0);
    m_Edit->NavigationEdit_GroupSelection();
    ASSERT_EQ(m_Edit->NavigationEdit_CountGroups(), 2);
    m_Edit->NavigationEdit_RemoveItemVisual(a);
    // The inner group is left with b alone and goes; the outer one, left with c alone, goes too.
    EXPECT_EQ(m_Edit->NavigationEdit_CountGroups(), 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(b), 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(c), 0);
}

TEST_F(NavEditMode, RoomLinesMidEditLeaveNoDanglingItemsAndSendNothingForGoneOnes)
{
    Rights("put,pick,mod");
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {3.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Set().VisualSet_Select(a, 1);
    Set().VisualSet_Select(b, 0);
    m_Edit->NavigationEdit_GroupSelection();
    a->Body_GetDynamics()->Body_SetTargetPosition({1.5f, 1.0f, 0.0f}, 0, 0.0f);
    m_Edit->NavigationEdit_CommitMove();
    Lines();
    // The room takes item 101 away and the rights: no line for the gone item.
    m_Room->ProcessMessage(W("itmd id=101"));
    Rights("put");
    m_Edit->NavigationEdit_UndoRedo(0);
    m_Edit->NavigationEdit_UndoRedo(1);
    m_Edit->NavigationEdit_SwitchEditMode();
    for (const std::string& line : Lines()) EXPECT_EQ(line.find("itma 101 "), std::string::npos) << line;
    // The scene's visuals go while grouped; a new edit logic starts clean.
    DeleteNode(a);
    DeleteNode(b);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupState(), 0);
    m_Edit->NavigationEdit_UngroupSelection(1);
    DeleteNode(m_Edit);
    m_Edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartEdit());
    EXPECT_EQ(m_Edit->NavigationEdit_CountGroups(), 0);
}

TEST_F(NavEditMode, TheCameraKeepsStillOverThePickedItemAndWhileAHandleIsHeld)
{
    Rights("put,pick,mod");
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {3.0f, 1.0f, 0.0f});
    auto* camera = m_Scene->CreateMember<SGS_CameraNavigation>(u"cameranavigation", nullptr, 0);
    ASSERT_TRUE(a && b && camera);
    // Out of edit mode the edit logic has no say.
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(a), 1);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Click(a, false);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(a), 0);
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(b), 1);
    // Lifting with gizmo mode 5, and an axis button held with its mode, refuse.
    m_Edit->NavigationEdit_ToggleLift();
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(b), 0);
    m_Edit->NavigationEdit_ToggleLift();
    m_Edit->NavigationEdit_SetAxisButton(1, 1);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 1);
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(b), 0);
    m_Edit->NavigationEdit_SetAxisButton(1, 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(b), 1);
    // Without a keyboard only a floor item lets the camera move.
    AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT & ~AIO_Input::DEVICE_KEYBOARD);
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(b), 0);
    EXPECT_EQ(camera->CameraNavigation_MayDragCamera(nullptr), 1);
}

TEST_F(NavEditMode, TheControlsClicksReachTheEditLogic)
{
    Rights("put,pick,mod");
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {3.0f, 1.0f, 0.0f});
    SGS_NavigationEditControlsBase* controls = m_Edit->NavigationEdit_GetControls();
    ASSERT_TRUE(a && b && controls);
    EXPECT_EQ(controls->NavigationEditControls_OnButton(0, 5), 1);
    ASSERT_TRUE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    // Grid and magnet are exclusive when switched on; switching one off leaves the other.
    controls->NavigationEditControls_OnButton(7, 5);
    EXPECT_EQ(Option(u"snaptoitem"), 1);
    controls->NavigationEditControls_OnButton(6, 5);
    EXPECT_EQ(Option(u"snaptogrid"), 1);
    EXPECT_EQ(Option(u"snaptoitem"), 0);
    controls->NavigationEditControls_OnButton(6, 5);
    EXPECT_EQ(Option(u"snaptogrid"), 0);
    EXPECT_EQ(Option(u"snaptoitem"), 0);
    // The group button groups two selected items and then ungroups them.
    Set().VisualSet_Select(a, 1);
    Set().VisualSet_Select(b, 0);
    TakeControls();
    controls->NavigationEditControls_OnButton(8, 5);
    EXPECT_GT(m_Edit->NavigationEdit_GetGroupIdOf(a), 0);
    EXPECT_TRUE(HasLine(TakeControls(), "group"));
    controls->NavigationEditControls_OnButton(8, 5);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(a), 0);
    // Lift, box gizmo and the axis buttons (on only from source 2).
    controls->NavigationEditControls_OnButton(9, 5);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & SGS_NavigationEdit::EF_LIFT);
    controls->NavigationEditControls_OnButton(10, 5);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & SGS_NavigationEdit::EF_BOX_GIZMO);
    controls->NavigationEditControls_OnButton(12, 2);
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & (SGS_NavigationEdit::EF_AXIS_0 << 1));
    controls->NavigationEditControls_OnButton(12, 5);
    EXPECT_FALSE(m_Edit->NavigationEdit_GetEditFlags() & (SGS_NavigationEdit::EF_AXIS_0 << 1));
    // Undo through its control takes the ungrouping back; a control outside the table does nothing.
    controls->NavigationEditControls_OnButton(1, 5);
    EXPECT_GT(m_Edit->NavigationEdit_GetGroupIdOf(a), 0);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGroupIdOf(b), m_Edit->NavigationEdit_GetGroupIdOf(a));
    EXPECT_EQ(controls->NavigationEditControls_OnButton(15, 5), 1);
    controls->NavigationEditControls_OnButton(0, 5);
    EXPECT_FALSE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
}
