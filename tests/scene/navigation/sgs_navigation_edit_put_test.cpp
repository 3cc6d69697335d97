// Putting a dragged inventory item into the room: where it may land, and the three phases of the
// put drag with the room session's "put" line.
#include "scene/navigation/navigation_edit_world.h"

#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene_controller.h"
#include "support/scene_host_stand_ins.h"

namespace
{
// Each test drags one inventory item, id 777 of kind "deco", over a room that starts out belonging
// to someone else. The tests never move a real pointer: they write the scene's pick directly
// through Under, set the room's counters and rights, and then ask the edit logic for the landing
// point or fire the pan gesture. The edit logic finds that pick through the scene controller
// hooked in by SetUp, so the hook, the pointer scene and the pick all have to be in place before a
// landing is asked for.
class NavEditPut : public NavigationEditWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NavigationEditWorld::SetUp());
        // The switch has to hold its value before the class reads it on the next line, because the
        // refusal cases look for lines this class logs.
        m_Assets->Switches().m_Values["-SGS_NavigationEdit"] = "i,w,e";
        SGS_NavigationEdit::GetStaticClass()->Class_ReadLogSwitch();
        Rights("put,pick,mod");
        m_Controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"sgs_scenecontroller", u"controller", 0));
        ASSERT_NE(m_Controller, nullptr);
        // The hook captures the fixture, so TearDown resets it before the controller is deleted;
        // otherwise the host could still hand out a deleted node.
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        m_Controller->SceneController_SetPointerScene(m_Scene);
        // Value 0 counts the user's own items and value 1 those of others, the order Counts writes
        // them in.
        auto* count = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"itemcount", 0));
        count->Value_SetCount(2);
        count->S32_SetValue(0, 0);
        count->S32_SetValue(0, 1);
        m_Room->Node_ChildAttach(count);
        m_Target = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
        ASSERT_NE(m_Target, nullptr);
        Under(m_Target, m_Target);
        // The landing rules depend on the kind in text slot 1, and the index is the number that
        // the put line carries at the end.
        Controls()->m_SelectionIndex = 777;
        Controls()->m_SelectionTexts[1] = SGS_NavigationEditControlsBase::Text(u"deco");
    }
    void TearDown() override
    {
        TST_GetSceneHost().sceneController = nullptr;
        if (m_Controller) DeleteNode(m_Controller);
        NavigationEditWorld::TearDown();
    }
    SGS_NavigationEditControlsBase* Controls() { return m_Edit->NavigationEdit_GetControls(); }
    // What the scene's pick leaves under the pointer: the member and the visual hit at (2.5, 2.5).
    void Under(SGS_Member* member, SGS_Visual* picked)
    {
        SGS_ScenePick& pick = m_Scene->Scene_GetPick();
        pick.m_Member.Reference_Assign(member);
        pick.m_Visual.Reference_Assign(picked);
        pick.m_HitPoint = {2.5f, 2.5f, 0.0f};
    }
    void Counts(int32_t own, int32_t others)
    {
        auto* count = static_cast<DAB_S32*>(m_Room->Node_GetChild(u"itemcount", 0));
        count->S32_SetValue(own, 0);
        count->S32_SetValue(others, 1);
    }
    void PutMax(int32_t value)
    {
        // The line replaces the rights as well as the limit, so calling this also gives back a put
        // right that an earlier case took away.
        m_Room->ProcessMessage(W("sjob id=" + std::to_string(kOwnId) +
                                 " r=put,pick,mod c=1 t=\"\" pm=" + std::to_string(value)));
    }
    // A linked item of the kind in the room's list, without a visual.
    void Linked(int32_t id, const char16_t* type)
    {
        auto* object = static_cast<SGD_Object*>(
            m_Factory.Node_Create(u"SGD_Object", MOS_StringTemp(W(std::to_string(id))), 0));
        object->m_Type = MOS_StringTemp(type);
        object->m_ObjectId = id;
        object->m_De = 1;
        // Nothing here takes the object out again, so a linked item stays until the test ends.
        // Both tests that use it therefore do so in their last step.
        m_Room->Node_GetChild(u"items", 0)->Node_ChildAttach(object);
    }
    void Pan(int32_t type)
    {
        OS_InputMessage message;
        message.m_Type = static_cast<OS_InputMessage::MESSAGE_TYPE>(type);
        // Only the message type is filled in; the place of the drag comes from the pick set by
        // Under.
        m_Scene->GesturePan.Event_Fire(&message);
    }

    SGS_SceneController* m_Controller = nullptr;
    SGS_Visual* m_Target = nullptr;
};

// What the selection held each time the picked item changed.
struct NavPutPickedWatch : RTTI_Node
{
    SGS_NavigationEdit::VisualSet* set = nullptr;
    std::vector<std::pair<SGS_Visual*, int32_t>> fired;
    EVS_HandlerTemplate<NavPutPickedWatch> handler;
    void On(const EVS_RecordT<SGS_Visual*>& r)
    {
        // The count is read while the event fires, which shows whether the selection was already
        // empty at that moment.
        fired.emplace_back(r.Arg<0>(), set->VisualSet_CountVisuals());
    }
};
} // namespace

TEST_F(NavEditPut, WhereADraggedItemMayLand)
{
    // Starting from zero proves that the 2.5 read below was written by the call.
    MAT_Vector3 p{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(m_Edit->NavigationEdit_GetDragItemHitPosition(p), 1);
    EXPECT_EQ(p.x, 2.5f);
    EXPECT_EQ(p.y, 2.5f);

    SGS_Visual* other = Item(102, kOwnId, {5.0f, 2.0f, 0.0f});
    SGS_User* avatar = MakeAvatar(u"avatar");
    ASSERT_TRUE(other && avatar);
    struct Case
    {
        const char* name;
        std::function<void()> set;
        int32_t allowed;
        std::string logged; // "" for no line
    };
    // Every case starts from a limit of 5 and no counted items. Others' items at 5 reach the limit
    // and refuse, while 9 own and 4 others pass although they add up to 13. A limit of -1 lets
    // even 400 through. With the limit at 2147483647 and 2147483646 others, one place is left, and
    // the sum must not overflow 32 bits. The background case with a linked item has to stay last,
    // since the reset in the loop does not remove that item.
    const Case cases[] = {
        {"no pointer scene", [&] { m_Controller->SceneController_SetPointerScene(nullptr); }, 0,
         "no hit scene found!"},
        {"a member that is no visual", [&] { Under(m_Edit, m_Target); }, 0, "hit member is NO SGS_Visual!"},
        {"an avatar", [&] { Under(avatar, avatar); }, 0, ""},
        {"another visual picked", [&] { Under(m_Target, other); }, 0,
         "picked visual does not match hit visual! " + Narrow(other->Node_GetName()) + " - " +
             Narrow(m_Target->Node_GetName())},
        {"no put right", [&] { m_Room->ProcessMessage(W("sjob id=42 r=pick,mod c=1 t=\"\" pm=5")); }, 0, ""},
        {"others' items at putmax", [&] { Counts(0, 5); }, 0, ""},
        {"own items do not count", [&] { Counts(9, 4); }, 1, ""},
        {"putmax -1", [&] { Counts(0, 400), PutMax(-1); }, 1, ""},
        {"putmax 2^31 - 1", [&] { Counts(0, 2147483646), PutMax(2147483647); }, 1, ""},
        {"a floor in another's room", [&] { Controls()->m_SelectionTexts[1] = u"floor"; }, 0, ""},
        {"a background", [&] { Controls()->m_SelectionTexts[1] = u"background"; }, 1, ""},
        {"a background with one linked",
         [&] { Controls()->m_SelectionTexts[1] = u"background", Linked(301, u"background"); }, 0, ""},
    };
    for (const Case& c : cases)
    {
        // Each case changes shared state, so all of it is put back first. The log is cleared after
        // the reset and before the change, so the lines checked come from this case alone.
        m_Controller->SceneController_SetPointerScene(m_Scene);
        Under(m_Target, m_Target);
        Counts(0, 0);
        PutMax(5);
        Controls()->m_SelectionTexts[1] = u"deco";
        ClearLog();
        c.set();
        EXPECT_EQ(m_Edit->NavigationEdit_GetDragItemHitPosition(p), c.allowed) << c.name;
        // A case without a text demands complete silence, which keeps the quiet refusals apart
        // from the logged ones.
        if (c.logged.empty())
            EXPECT_TRUE(m_Assets->Lines().empty())
                << c.name << ": " << testing::PrintToString(m_Assets->Lines());
        else
            EXPECT_TRUE(Logged("NavigationEdit_GetDragItemHitPosition() - " + c.logged))
                << c.name << ": " << testing::PrintToString(m_Assets->Lines());
    }
}

TEST_F(NavEditPut, AFloorNeedsTheOwnRoomWithoutALinkedFloor)
{
    MAT_Vector3 p{0.0f, 0.0f, 0.0f};
    // Giving the room's owner and the user the same id is what makes this the own room.
    for (const char16_t* name : {u"ownerid", u"userid"})
        static_cast<DAB_S32*>(m_Room->Node_GetChild(MOS_StringTemp(name), 0))->S32_SetValue(kOwnId, 0);
    static_cast<DAB_S32*>(m_Room->Node_GetChild(u"sceneid", 0))->S32_SetValue(31, 0);
    // In the own room "putmax" does not count.
    Counts(0, 50);
    EXPECT_EQ(m_Edit->NavigationEdit_GetDragItemHitPosition(p), 1);
    Controls()->m_SelectionTexts[1] = u"floor";
    EXPECT_EQ(m_Edit->NavigationEdit_GetDragItemHitPosition(p), 1);
    Linked(301, u"floor");
    EXPECT_EQ(m_Edit->NavigationEdit_GetDragItemHitPosition(p), 0);
}

TEST_F(NavEditPut, APutDragShowsThePreviewWhereAllowedAndSendsThePutAtItsEnd)
{
    auto* camera = m_Scene->CreateMember<SGS_CameraNavigation>(u"cameranavigation", nullptr, 0);
    ASSERT_NE(camera, nullptr);
    m_Scene->Scene_GetCurrentCamera()->Camera_SetNavigation(camera);
    SGS_Visual* preview = Item(501, kOwnId, {6.0f, 6.0f, 0.0f}, 0, u"deco", false);
    SGS_Visual* marker = Item(502, kOwnId, {6.0f, 1.0f, 0.0f}, 0, u"deco", false);
    ASSERT_TRUE(preview && marker);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Click(m_Target, false);
    ASSERT_EQ(Set().VisualSet_CountVisuals(), 1);
    Under(m_Target, m_Target);
    // Without the preview and the marker nothing happens.
    Pan(OS_InputMessage::MT_GESTURE_PAN_BEGIN);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 1);
    Pan(OS_InputMessage::MT_GESTURE_PAN_END);
    // Set again so that the drag below starts with an item, whatever the pan above left behind.
    Controls()->m_SelectionIndex = 777;
    m_Edit->NavigationEdit_SetPutVisuals(preview, marker);
    // Takes the session lines so far, so the put lines counted later belong to this drag.
    Lines();

    NavPutPickedWatch watch;
    // The handler reads the set through this pointer, so it is assigned before connecting.
    watch.set = &Set();
    EVS_Connect(Set().PickedVisualChanged, &Set(), &watch, watch.handler, &NavPutPickedWatch::On);
    Pan(OS_InputMessage::MT_GESTURE_PAN_BEGIN);
    watch.handler.Handler_DisconnectAll();
    // The item is unpicked while still selected, then the selection is cleared.
    EXPECT_EQ(watch.fired, (std::vector<std::pair<SGS_Visual*, int32_t>>{{nullptr, 1}}));
    EXPECT_EQ(Set().VisualSet_GetSelectionCounter(), 0);
    EXPECT_EQ(m_Edit->NavigationEdit_IsPutDragActive(), 1);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(3), preview);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(9), preview);
    EXPECT_TRUE(camera->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_DISABLED);
    EXPECT_EQ(Set().VisualSet_CountVisuals(), 0);
    // Over an allowed point: the preview there, the marker turned by pi.
    Pan(OS_InputMessage::MT_GESTURE_PAN_HANDLE);
    EXPECT_EQ(preview->Body_GetCoordinateSystem(0).origin.x, 2.5f);
    EXPECT_EQ(preview->Body_GetCoordinateSystem(0).origin.y, 2.5f);
    // A turn by pi about z makes the first axis (cos pi, sin pi, 0), so its x is -1 within float
    // rounding.
    EXPECT_NEAR(marker->Body_GetCoordinateSystem(0).axes.row[0].x, -1.0f, 1e-5f);
    EXPECT_EQ(marker->Body_GetCoordinateSystem(0).origin.x, 2.5f);
    // Over a refused one both hide.
    Under(m_Edit, m_Target);
    Pan(OS_InputMessage::MT_GESTURE_PAN_HANDLE);
    // The hide is still pending here, so the request is checked and not the visible state.
    EXPECT_EQ(preview->Member_GetShowHide()->ShowHide_GetPending().kind, 1);
    EXPECT_EQ(marker->Member_GetShowHide()->ShowHide_GetPending().kind, 1);
    // Back over an allowed point, because the end of the drag takes its landing place from the
    // pick as well.
    Under(m_Target, m_Target);
    EXPECT_TRUE(LinesOf("put").empty());
    // The end: the camera back, the marker gone, the put line with the point and (0, 0, pi), and the
    // controls' item emptied.
    RTTI_Reference<SGS_Visual> markerAlive(marker);
    Pan(OS_InputMessage::MT_GESTURE_PAN_END);
    EXPECT_EQ(m_Edit->NavigationEdit_IsPutDragActive(), 0);
    EXPECT_FALSE(camera->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_DISABLED);
    const std::vector<std::string> puts = LinesOf("put");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts[0].find("put 777"), std::string::npos) << puts[0];
    // The point kept inside the room (the room's floor lifts it a little) and the angles (0, 0, pi).
    EXPECT_NE(puts[0].find("posH\\\":[163840,163840,"), std::string::npos) << puts[0];
    // Both are fixed point with 65536 to the unit: 2.5 gives 163840, and pi gives 205887.4,
    // written as 205887. The quotes are escaped because the placement is text nested inside the
    // line.
    EXPECT_NE(puts[0].find("rotH\\\":[0,0,205887]"), std::string::npos) << puts[0];
    // An index of -1 means no item, which is why the last pan of this test starts nothing.
    EXPECT_EQ(Controls()->m_SelectionIndex, -1);
    EXPECT_TRUE(Controls()->m_SelectionTexts[1].StringMemory_GetLength() == 0);
    Frames(2);
    // Deletion may be finished or still waiting for garbage collection, so an emptied reference
    // and a node marked as garbage both count.
    EXPECT_TRUE(!markerAlive.Get() || markerAlive.Get()->Node_IsGarbage());
    // Another pan without an item does nothing.
    Pan(OS_InputMessage::MT_GESTURE_PAN_BEGIN);
    EXPECT_EQ(m_Edit->NavigationEdit_IsPutDragActive(), 0);
}
