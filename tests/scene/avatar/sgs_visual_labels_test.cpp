// A visual's grid object in the room's placement grid, its labels and the placed-item queries, on
// visuals with real assets from the loopback host.
#include "scene/avatar/visual_world.h"

#include "presence/sgd_object.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_services.h"
#include "support/presence_view_stand_in.h"
#include "windows/sgs_label.h"
#include "windows/sgs_object_info_label.h"

namespace
{
// The static_cast checks nothing at run time, so this holds only for data whose item node really
// is an SGD_Object. The tests use it to change owner, mode and meta behind a visual that is
// already bound.
SGD_Object* LabelsTestItem(SGD_Visual* data)
{
    return static_cast<SGD_Object*>(data->Visual_GetItem()->VisualItem_GetNode());
}

// A solid block 0.5 wide and high in 4 x 4 cells, standing on the visual's origin.
std::string LabelsTestBlock()
{
    // The box starts at -0.25 and is 0.5 wide, so it runs to 0.25 in x and y and is centred on the
    // origin, with its foot at z 0. Placed at x 3.0 it therefore covers 2.75 to 3.25.
    return mesh_builders::VoxBytes(4, 4, 1, {-0.25f, -0.25f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0xff, 0xff, 0, 0});
}
} // namespace

// Fixture for tests that need a placement grid. SetUp adds the grid to the base's scene, Placed
// puts loaded obstacles into it, and Blocked and ObjectCount read the result back from the two
// sides that must agree: the map's solid cells and the grid's object list.
class VisualPlacement : public VisualWorld
{
protected:
    void SetUp() override
    {
        // The base goes first because m_Scene is used right after it. A failed ASSERT in SetUp
        // keeps the test body from running, so the tests may use m_Grid without checking it again.
        VisualWorld::SetUp();
        m_Grid = m_Scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        ASSERT_NE(m_Grid, nullptr);
        m_Grid->Grid_SetCells(8, 8, 1.0f, 1.0f);
        // The box spans 0 to 8 in x and y. The tests of this fixture keep their points inside it,
        // which matters because Blocked does no range check of its own.
        ASSERT_EQ(m_Grid->Grid_SetBox({0, 0, 0}, {8, 8, 4}), 1);
    }
    void TearDown() override
    {
        // The hook lives in an object shared between tests, and PlacedItemQueries installs a
        // lambda that refers to a local of its body. Clearing it here keeps a later test from
        // calling into a dead stack frame.
        TST_GetPresenceView().ownUserId = nullptr;
        VisualWorld::TearDown();
    }
    // An obstacle item asking for its grid object (as the room grid marks placed visuals), at the
    // point, loaded.
    SGS_Visual* Placed(const char16_t* name, const char16_t* asset, MAT_Vector3 at, bool wantsGridObject = true)
    {
        // The name serves both the visual and its item, so it should differ for each visual a test
        // places.
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(MakeItem(name, u"obstacle", asset), 1, 0);
        // The flag has to stand before the load is waited for: without it the voxels are let go
        // once loaded and no grid object is made. It is OR-ed in so that the flags already set
        // survive.
        if (wantsGridObject) v->Visual_SetFlags(v->Visual_GetFlags() | SGS_Visual::VF_WANTS_GRID_OBJECT);
        v->Body_SetPosition(at, 0);
        // A failed load is recorded but does not stop the test here, since ASSERT cannot be used
        // in a function that returns a value. Callers that need the grid object check it
        // themselves.
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    // Any cell of the map's column over the point is blocked (the floor lifts what stands on it).
    bool Blocked(MAT_Vector3 p)
    {
        // The map is fetched anew on each call, so that moves and removals made since the last
        // call show in it. Keeping the pointer between calls would risk reading the state before
        // the change.
        ADY_GridMap* map = m_Grid->Grid_GetUpdatedMap();
        const VOX_Grid& space = map->GridMap_GetSpace();
        VOX_Cell c = map->GridMap_GetCell(p);
        // The z found for the point is overwritten and the scan starts at the bottom layer, so
        // only x and y of p count. A block that the floor has lifted by some layers is still
        // found.
        for (c.z = 0; c.z < space.Grid_GetDimensions()[2]; ++c.z)
            if (space.Grid_IsSolid(c)) return true;
        return false;
    }
    // Walks the placement grid's own list, so it counts the objects of all visuals in the grid and
    // gives 0 for an empty list. Tests use it to catch an object that stays registered after its
    // visual has dropped it.
    int ObjectCount()
    {
        int n = 0;
        for (auto* node = m_Grid->Grid_GetPlacementGrid().Grid_GetObjects().ListDLL_GetFirst(); node;
             node = node->Node_GetNext())
            ++n;
        return n;
    }

    SGS_Grid* m_Grid = nullptr;
};

TEST_F(VisualPlacement, WhoMayHaveAGridObject)
{
    ServePlain("thing");
    const struct
    {
        const char16_t* type;
        int32_t may;
    } items[] = {{u"wear", 0}, {u"smiley", 0}, {u"poke", 0}, {u"obstacle", 1}, {u"seat", 1}, {u"floor", 1}, {u"anim", 1}};
    int n = 0;
    for (const auto& c : items)
    {
        SCOPED_TRACE(n);
        // The trace above shows the index before this increment, so trace 3 belongs to "i3". One
        // digit is enough for the seven rows; a table of more than ten would need another scheme.
        const std::u16string name = u"i" + std::u16string(1, char16_t(u'0' + n++));
        SGS_Visual* v = MakeVisual(name.c_str());
        v->Visual_SetData(MakeItem(name.c_str(), c.type, u"thing"), 1, 0);
        // No load is awaited: the answer must be right as soon as the item data is bound.
        EXPECT_EQ(v->Visual_CanHaveGridObject(), c.may);
    }
    // Without item data the kind decides: avatars, viewer dummies and attachments never.
    for (int32_t kind = 0; kind <= 10; ++kind)
    {
        SCOPED_TRACE(kind);
        // Letters instead of digits, because the kinds run to 10 and u'0' + 10 would be a colon.
        // Kind 10 gives "kk".
        const std::u16string name = u"k" + std::u16string(1, char16_t(u'a' + kind));
        SGS_Visual* v = MakeVisual(name.c_str());
        v->Visual_Reset(kind, 0);
        // The conditional binds weaker than ||, so the three comparisons together form its
        // condition: kinds 1, 2 and 4 expect 0, the others 1.
        EXPECT_EQ(v->Visual_CanHaveGridObject(), kind == 1 || kind == 2 || kind == 4 ? 0 : 1);
    }
    // A visual hanging on a parent never.
    SGS_Visual* parent = MakeVisual(u"parent");
    SGS_Visual* child = MakeVisual(u"child");
    parent->Visual_Reset(0, 0);
    child->Visual_Reset(0, 0);
    // Both visuals are of kind 0, which the loop above found allowed, so the chain alone turns the
    // child's answer to 0. The parent's answer must not change by having a child.
    child->Visual_GetGraph()->VisualGraph_ChainTo(parent->Visual_GetGraph(), 0);
    EXPECT_EQ(child->Visual_CanHaveGridObject(), 0);
    EXPECT_EQ(parent->Visual_CanHaveGridObject(), 1);
}

TEST_F(VisualPlacement, TheGridObjectBlocksTheCellsItStandsOnAndGoesWithTheVoxels)
{
    Serve("block", {{"m.msh", mesh_builders::MeshText()}, {"m.vox", LabelsTestBlock()}});
    // The same files under a second asset name. Voxels are held by the asset, so the loose visual
    // can lose its own without touching those of the placed one.
    Serve("loose", {{"m.msh", mesh_builders::MeshText()}, {"m.vox", LabelsTestBlock()}});
    SGS_Visual* placed = Placed(u"placed", u"block", {3.0f, 3.0f, 0.0f});
    ADY_GridObject* object = placed->Visual_GetGridObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GridObject_GetGrid(), &m_Grid->Grid_GetPlacementGrid());
    EXPECT_EQ(object->GridObject_GetCoordinateSystem().origin.x, placed->Body_GetWorld().origin.x);
    EXPECT_EQ(object->GridObject_GetCoordinateSystem().origin.y, 3.0f);
    EXPECT_TRUE(Blocked({3.0f, 3.0f, 0.0f}));
    // The counterpart to the check before it: a map that was solid throughout would pass that one.
    // The point is also where the loose visual is put next.
    EXPECT_FALSE(Blocked({5.0f, 5.0f, 0.0f}));

    // Without flag 0x8 the asset lets its voxels go and no object is made.
    SGS_Visual* loose = Placed(u"loose", u"loose", {5.0f, 5.0f, 0.0f}, false);
    EXPECT_EQ(loose->Visual_GetGridObject(), nullptr);
    EXPECT_EQ(loose->Visual_GetCurrentAsset()->Visual_GetVoxels(), nullptr);
    // The one object left is that of the placed visual, so the loose one has not slipped into the
    // grid unseen by its own getter.
    EXPECT_EQ(ObjectCount(), 1);

    // Flushed voxels take the grid object with them, and its cells come free.
    placed->Visual_GetCurrentAsset()->Visual_FlushVoxels();
    // The flush is called on the asset, yet the visual must drop its object too. The local object
    // pointer is not read from here on, as what it points to may be gone.
    EXPECT_EQ(placed->Visual_GetGridObject(), nullptr);
    EXPECT_EQ(ObjectCount(), 0);
    EXPECT_FALSE(Blocked({3.0f, 3.0f, 0.0f}));
    // A second set-up finds no voxels: nothing.
    placed->Visual_SetupGridObject();
    // The visual still asks for a grid object, so it is the missing voxels alone that make the
    // set-up do nothing.
    EXPECT_EQ(placed->Visual_GetGridObject(), nullptr);
}

TEST_F(VisualPlacement, RegistrationAndMovesKeepTheGridObjectInPlace)
{
    Serve("block", {{"m.msh", mesh_builders::MeshText()}, {"m.vox", LabelsTestBlock()}});
    SGS_Visual* v = Placed(u"placed", u"block", {3.0f, 3.0f, 0.0f});
    ADY_GridObject* object = v->Visual_GetGridObject();
    ASSERT_NE(object, nullptr);

    // Unregistering detaches the object but does not destroy it: the same pointer is read below,
    // first with no grid, then back in the placement grid.
    v->Visual_SetGridRegistration(0);
    EXPECT_EQ(v->Visual_GetFlags() & SGS_Visual::VF_GRID_REGISTERED, 0u);
    EXPECT_EQ(object->GridObject_GetGrid(), nullptr);
    EXPECT_FALSE(Blocked({3.0f, 3.0f, 0.0f}));
    // Out of the grid a move leaves the object where it was; registration places it again.
    v->Body_SetPosition({6.0f, 3.0f, 0.0f}, 0);
    EXPECT_EQ(object->GridObject_GetCoordinateSystem().origin.x, 3.0f);
    v->Visual_SetGridRegistration(1);
    EXPECT_NE(v->Visual_GetFlags() & SGS_Visual::VF_GRID_REGISTERED, 0u);
    EXPECT_EQ(object->GridObject_GetGrid(), &m_Grid->Grid_GetPlacementGrid());
    // Registration must take the body's present position, 6.0, and not the 3.0 at which the object
    // left the grid.
    EXPECT_EQ(object->GridObject_GetCoordinateSystem().origin.x, 6.0f);
    EXPECT_TRUE(Blocked({6.0f, 3.0f, 0.0f}));

    // In the grid the object follows every move ...
    v->Body_SetPosition({2.0f, 5.0f, 0.0f}, 0);
    EXPECT_TRUE(Blocked({2.0f, 5.0f, 0.0f}));
    // A move has to free the old cells as well as block the new ones, or each move would leave a
    // ghost obstacle behind.
    EXPECT_FALSE(Blocked({6.0f, 3.0f, 0.0f}));
    // ... unless the scene's scaling switch froze it (0x4).
    v->Visual_SetFlags(v->Visual_GetFlags() | SGS_Visual::VF_GRID_FROZEN);
    v->Body_SetPosition({5.0f, 5.0f, 0.0f}, 0);
    // Frozen differs from unregistered: the object stays in the grid and goes on blocking its old
    // place, while the body already stands at 5, 5.
    EXPECT_TRUE(Blocked({2.0f, 5.0f, 0.0f}));
    EXPECT_FALSE(Blocked({5.0f, 5.0f, 0.0f}));

    // A rebuild makes a new object; the visual's end takes it out of the grid.
    DeleteNode(v);
    // The scene held this one object, so the count falls to 0. Neither v nor object may be used
    // after the deletion.
    EXPECT_EQ(ObjectCount(), 0);
}

TEST_F(VisualPlacement, APlacedObstacleMakesAWalkingBodyGoRoundIt)
{
    Serve("wall", VisualWallFiles());
    // The class is chosen by its name as text, so the cast is right only as long as that text and
    // the cast type agree.
    SGS_Body* walker = static_cast<SGS_Body*>(
        m_Scene->Scene_CreateMember(u"SGS_Body", u"walker", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(walker, nullptr);
    walker->Body_ResetCoordinateSystems();
    walker->Body_SetPosition({1.0f, 1.0f, 0.0f}, 0);
    const MAT_Vector3 target = {1.0f, 7.0f, 0.0f};
    MOS_StringT<24, 1> text;
    VOX_Path direct;
    // Taken before the wall exists, as the measure for the detour: from y 1 to y 7 straight along
    // x 1.
    ASSERT_EQ(walker->Body_WriteWalkText(target, 4.0f, 0, 1, text, &direct), 1);

    // The wall from the map's west edge to x 6 at y 3.5..4.5: the way leads round its east end.
    SGS_Visual* wall = Placed(u"wall", u"wall", {2.5f, 4.0f, 0.0f});
    // Without a grid object the wall would not be in the map and the path check below would fail
    // for a reason that is hard to see.
    ASSERT_NE(wall->Visual_GetGridObject(), nullptr);
    VOX_Path path;
    ASSERT_EQ(walker->Body_WriteWalkText(target, 4.0f, 0, 1, text, &path), 1);
    // The wall covers x 1 at y 3.5 to 4.5, so the straight way is shut and a way through the gap
    // between x 6 and the box's edge at x 8 must take more cells.
    EXPECT_GT(path.m_Cells.size(), direct.m_Cells.size());
    ASSERT_EQ(walker->Body_ApplyMovementText(text, 0.0f), 1);
    // The lambda lets the helper advance the world by frames while it watches the walker.
    VisualWalkRoundWall(walker, target, [&] { Frame(false); });
}

TEST_F(VisualPlacement, PlacedItemQueries)
{
    ServePlain("thing");
    SGD_Visual* data = MakeItem(u"item", u"anim", u"thing", 7);
    SGD_Object* item = LabelsTestItem(data);
    SGS_Visual* v = MakeVisual(u"item");
    SGS_Visual* bare = MakeVisual(u"bare");
    bare->Visual_Reset(0, 0);
    v->Visual_SetData(data, 1, 0);
    // The cast brings the item to the type the getter is compared in. With several base classes
    // that address may differ from the one held in item.
    EXPECT_EQ(v->Visual_GetObjectData(), static_cast<SGS_VisualItem*>(item));
    EXPECT_EQ(bare->Visual_GetObjectData(), nullptr);

    item->m_OwnerId = 42;
    int32_t signedIn = 0;
    // signedIn is captured by reference, so the loop below changes who is signed in without
    // installing a new hook. With 0 the hook returns 0, which stands for nobody.
    TST_GetPresenceView().ownUserId = [&](int32_t& id) -> int32_t
    {
        id = signedIn;
        return signedIn ? 1 : 0;
    };
    const struct
    {
        int32_t user;
        int32_t own;
    } owners[] = {{42, 1}, {43, 0}, {0, 0}};
    for (const auto& c : owners)
    {
        SCOPED_TRACE(c.user);
        signedIn = c.user;
        EXPECT_EQ(v->Visual_IsOwnItem(), c.own);
        // A visual without an item has no owner to compare, so it is never the user's own, whoever
        // is signed in.
        EXPECT_EQ(bare->Visual_IsOwnItem(), 0);
    }
    // An unknown owner is nobody's, even while nobody is signed in.
    item->m_OwnerId = -1;
    TST_GetPresenceView().ownUserId = nullptr;
    EXPECT_EQ(v->Visual_IsOwnItem(), 0);

    for (int32_t mode : {0, 1, 2})
    {
        item->m_Mode = mode;
        EXPECT_EQ(v->Visual_IsItemMode1(), mode == 1 ? 1 : 0) << mode;
    }
    EXPECT_EQ(bare->Visual_IsItemMode1(), 0);
}

using VisualLabels = VisualWorld;

TEST_F(VisualLabels, ALoadingLabelOnlyForLabelMode2AndNeverOverFloorsObstaclesAttachmentsOrDummies)
{
    ServePlain("thing");
    const struct
    {
        const char16_t* type;
        int32_t mode;
        bool label;
    } bound[] = {{u"anim", 2, true},     {u"seat", 2, true},  {u"anim", 1, false},
                 {u"floor", 2, false},   {u"obstacle", 2, false}, {u"anim", 0, false}};
    int n = 0;
    for (const auto& c : bound)
    {
        SCOPED_TRACE(n);
        const std::u16string name = u"b" + std::u16string(1, char16_t(u'0' + n++));
        SGS_Visual* v = MakeVisual(name.c_str());
        v->Visual_SetData(MakeItem(name.c_str(), c.type, u"thing"), 1, c.mode);
        // The lookup is limited to members under v. The label has the same name for each visual,
        // so a search without the parent could find that of an earlier row.
        SGS_Label* label = m_Scene->FindMember<SGS_Label>(u"loadinglabel", v);
        ASSERT_EQ(label != nullptr, c.label);
        // Rows that expect no label end here; the checks below would dereference null.
        if (!label) continue;
        EXPECT_EQ(label->Label_GetTypeMask(), uint64_t(SGS_SceneLabel::TYPE_LOADING));
        EXPECT_EQ(label->Label_GetVisual(), v);
        EXPECT_EQ(label->Label_GetUser(), nullptr);
    }
    // Callers' own sequences: reset to the kind, then the request with its label mode.
    for (int32_t kind : {0, 2, 3, 4, 6})
    {
        SCOPED_TRACE(kind);
        const std::u16string name = u"k" + std::u16string(1, char16_t(u'0' + kind));
        SGS_Visual* v = MakeVisual(name.c_str());
        v->Visual_Reset(kind, 0);
        // The return value and the scene are checked separately, so that the call cannot report a
        // label it did not make, or make one it does not report.
        EXPECT_EQ(v->Visual_UpdateLoadingLabel(2), kind == 0 ? 1 : 0);
        EXPECT_EQ(m_Scene->FindMember<SGS_Label>(u"loadinglabel", v) != nullptr, kind == 0);
    }
}

TEST_F(VisualLabels, TheLoadingLabelGoesWhenTheVisualCanBeRenderedOrTheNextRequestAsks)
{
    ServePlain("thing");
    ServePlain("other");
    SGS_Visual* v = MakeVisual(u"item");
    v->Visual_SetData(MakeItem(u"item", u"anim", u"thing"), 1, 2);
    SGS_Label* first = m_Scene->FindMember<SGS_Label>(u"loadinglabel", v);
    ASSERT_NE(first, nullptr);
    // A request without a label mode leaves the label; one with a mode makes it anew.
    v->Visual_RequestAsset(MOS_StringTemp(u"thing"), 0, 1, 0);
    EXPECT_EQ(m_Scene->FindMember<SGS_Label>(u"loadinglabel", v), first);
    v->Visual_RequestAsset(MOS_StringTemp(u"thing"), 0, 1, 2);
    SGS_Label* second = m_Scene->FindMember<SGS_Label>(u"loadinglabel", v);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    // The asset being loaded is not what is waited for, but the flag that marks the visual as
    // ready to be rendered, since the label is to bridge the time until then.
    ASSERT_TRUE(FrameUntil([&] { return (v->Visual_GetFlags() & SGS_Visual::VF_CAN_BE_RENDERED_FIRED) != 0; }));
    EXPECT_EQ(m_Scene->FindMember<SGS_Label>(u"loadinglabel", v), nullptr);
    // A request with mode 1 only removes.
    v->Visual_RequestAsset(MOS_StringTemp(u"other"), 0, 1, 2);
    // Makes sure there is a label to remove; without this the check after the mode 1 request would
    // pass on an empty scene.
    ASSERT_NE(m_Scene->FindMember<SGS_Label>(u"loadinglabel", v), nullptr);
    v->Visual_RequestAsset(MOS_StringTemp(u"other"), 0, 1, 1);
    EXPECT_EQ(m_Scene->FindMember<SGS_Label>(u"loadinglabel", v), nullptr);
}

TEST_F(VisualLabels, SeatsGetTheirStationPointerLabels)
{
    ServePlain("thing");
    const struct
    {
        const char16_t* type;
        const char16_t* meta;
        bool dj, quiz;
    } cases[] = {
        {u"seat", u"{\"djSeat\":{}}", true, false},
        {u"seat", u"{\"quizSeat\":{}}", false, true},
        {u"seat", u"{\"djSeat\":{},\"quizSeat\":{}}", true, true},
        {u"seat", u"", false, false},
        {u"anim", u"{\"djSeat\":{}}", false, false}, // not a seat
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        const std::u16string name = u"s" + std::u16string(1, char16_t(u'0' + n++));
        SGS_Visual* v = MakeVisual(name.c_str());
        SGD_Visual* data = MakeItem(name.c_str(), c.type, u"thing", 1, c.meta);
        v->Visual_SetData(data, 1, 0);
        SGS_Label* dj = m_Scene->FindMember<SGS_Label>(u"djstationpointerlabel", v);
        SGS_Label* quiz = m_Scene->FindMember<SGS_Label>(u"quizstationpointerlabel", v);
        ASSERT_EQ(dj != nullptr, c.dj);
        ASSERT_EQ(quiz != nullptr, c.quiz);
        if (dj)
        {
            // 1024 is 1 << 10 and 2048 is 1 << 11: each station label has its own bit in the type
            // mask, so a filter can pick one without the other.
            EXPECT_EQ(dj->Label_GetTypeMask(), 1024u);
        }
        if (quiz)
        {
            EXPECT_EQ(quiz->Label_GetTypeMask(), 2048u);
        }
        for (SGS_Label* label : {dj, quiz})
            if (label)
            {
                EXPECT_EQ(label->Label_GetVisual(), v);
            }
        // Every binding finds the same label and starts it again.
        v->Visual_SetData(data, 1, 0);
        // In rows without a DJ label both sides are null, so the check also shows that binding
        // again does not bring one up.
        EXPECT_EQ(m_Scene->FindMember<SGS_Label>(u"djstationpointerlabel", v), dj);
    }
}

TEST_F(VisualLabels, AnInfoLabelWhileTheItemHasAHint)
{
    ServePlain("thing");
    SGD_Visual* data = MakeItem(u"station", u"seat", u"thing", 1, u"{\"djSeat\":{}}");
    SGS_Visual* v = MakeVisual(u"station");
    v->Visual_SetData(data, 1, 0);
    EXPECT_EQ(v->Visual_HasInfoHint(), 1);
    SGS_ObjectInfoLabel* label = m_Scene->FindMember<SGS_ObjectInfoLabel>(u"0", v);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->ObjectInfoLabel_IsStarted(), 1);
    EXPECT_EQ(label->ObjectInfoLabel_GetVisual(), v);
    // This hint comes from the seat's meta and not from an embed, so the label appears without an
    // icon.
    EXPECT_EQ(label->ObjectInfoLabel_GetIconKind(), 0);
    EXPECT_EQ(label->ObjectInfoLabel_ShowsIcon(), 0);
    // An update keeps the label; the hint gone, the label goes.
    v->Visual_UpdateInfoLabel();
    EXPECT_EQ(m_Scene->FindMember<SGS_ObjectInfoLabel>(u"0", v), label);
    // Replacing the meta changes what Visual_HasInfoHint answers, as it goes by the item's present
    // meta. Visual_UpdateInfoLabel is then what brings the label into line.
    LabelsTestItem(data)->Object_SetTemplateMetaText(MOS_StringT<24, 1>(MOS_StringTemp(u"{}")));
    EXPECT_EQ(v->Visual_HasInfoHint(), 0);
    v->Visual_UpdateInfoLabel();
    EXPECT_EQ(m_Scene->FindMember<SGS_ObjectInfoLabel>(u"0", v), nullptr);

    // The embeds decide the hint and the icon: the first link kind present, a video only when
    // active, then the pet slot. Each embed comes from its member of the item's meta, read as it
    // starts.
    struct Setup
    {
        std::u16string member; // of the item's meta
        const char16_t* cls;   // the embed made
    };
    const auto door = [](int32_t id)
    { return Setup{u"\"door\":{\"id\":" + std::u16string(1, char16_t(u'0' + id)) + u"}", u"EMB_Door"}; };
    // A kind other than "web" or "video" falls through to music. The address goes into the JSON
    // unescaped, so it must hold no quotes or backslashes.
    const auto link = [](const char* kind, const char16_t* address)
    {
        const std::string k(kind);
        const std::u16string member = k == "web" ? u"web" : k == "video" ? u"video" : u"music";
        return Setup{u"\"" + member + u"\":{\"url\":\"" + address + u"\"}",
                     k == "web" ? u"EMB_WebLink" : k == "video" ? u"EMB_Video" : u"EMB_Music"};
    };
    const Setup pet{u"\"slotpet\":{\"movepos\":[0,0,1],\"lookpos\":[1,0,1]}", u"EMB_SlotPet"};
    const auto text = [](const char16_t* t)
    { return Setup{u"\"label\":{\"text\":\"" + std::u16string(t) + u"\"}", u"EMB_Label"}; };
    // The rows show that hint and icon are settled separately. door(0) alone gives no hint; with a
    // music link beside it the hint is 1, yet the icon stays 0 and does not become the 2 of music
    // alone.
    const struct
    {
        std::vector<Setup> embeds;
        int32_t hint, icon;
        const char* text;
    } cases[] = {
        {{door(5)}, 1, 1, ""},
        {{link("web", u"http://a")}, 1, 4, ""},
        {{link("music", u"http://m")}, 1, 2, ""},
        {{link("video", u"http://v")}, 1, 5, ""},
        {{pet}, 1, 8, ""},
        {{link("video", u""), pet}, 1, 8, ""},         // an idle video leaves it to the pet slot
        {{door(0), link("music", u"http://m")}, 1, 0, ""}, // an idle door still decides
        {{text(u"Hello")}, 1, 0, "Hello"},
        {{text(u"")}, 0, 0, ""},
        {{door(0)}, 0, 0, ""},
        {{}, 0, 0, ""},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        // The eleven rows run from "ea" to "ek"; digits would run out after ten.
        const std::u16string name = u"e" + std::u16string(1, char16_t(u'a' + n++));
        SGS_Visual* item = MakeVisual(name.c_str());
        item->Visual_SetData(MakeItem(name.c_str(), u"anim", u"thing"), 1, 0);
        std::u16string meta;
        // A comma goes in only once there is text before it, so the row of idle video and pet
        // becomes {"video":{...},"slotpet":{...}} and a row without embeds becomes {}.
        for (const Setup& setup : c.embeds)
            if (!setup.member.empty()) meta += (meta.empty() ? u"" : u",") + setup.member;
        // This has to come before the embeds are created below, because they take their settings
        // from the meta when they start.
        LabelsTestItem(static_cast<SGD_Visual*>(item->Visual_GetDataNode()))->m_Meta =
            MOS_StringT<24, 1>(MOS_StringTemp((u"{" + meta + u"}").c_str()));
        EMB_Embeds* embeds = item->Visual_GetEmbeds(1);
        for (const Setup& setup : c.embeds)
        {
            EMB_Embed* made = EMB_CreateEmbed(embeds, MOS_StringTemp(setup.cls), 1);
            ASSERT_NE(made, nullptr);
        }
        EXPECT_EQ(item->Visual_HasInfoHint(), c.hint);
        item->Visual_UpdateInfoLabel();
        SGS_ObjectInfoLabel* info = m_Scene->FindMember<SGS_ObjectInfoLabel>(u"0", item);
        ASSERT_EQ(info != nullptr, c.hint == 1);
        // Without a hint there must be no label, which the ASSERT has just confirmed, so nothing
        // is left to check in this row.
        if (!info) continue;
        EXPECT_EQ(info->ObjectInfoLabel_GetIconKind(), c.icon);
        EXPECT_EQ(Narrow(info->ObjectInfoLabel_GetText()), c.text);
    }

    // No item, no hint.
    SGS_Visual* bare = MakeVisual(u"bare");
    bare->Visual_Reset(0, 0);
    EXPECT_EQ(bare->Visual_HasInfoHint(), 0);
    // An update on a visual without an item must pass quietly and make no label.
    bare->Visual_UpdateInfoLabel();
    EXPECT_EQ(m_Scene->FindMember<SGS_ObjectInfoLabel>(u"0", bare), nullptr);
}

TEST_F(VisualLabels, CursorAndDropKindsComeFromTheRootOfAChain)
{
    Serve("holder", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "rc", "rc", "0, 0, 0")}});
    SGS_Visual* root = MakeVisual(u"root");
    SGS_Visual* child = MakeVisual(u"child");
    for (SGS_Visual* v : {root, child})
    {
        v->Visual_Reset(0, 0);
        v->Visual_RequestAsset(MOS_StringTemp(u"holder"), 0, 1, 0);
        ASSERT_TRUE(LoadFor(v));
    }
    const MAT_Vector2 point = {0.0f, 0.0f};
    EXPECT_EQ(root->Visual_GetCursor(point), 1);
    EXPECT_EQ(root->Visual_GetDropKinds(point), 0);
    root->Visual_SetDropKinds(SGS_Visual::DROP_FILE);
    EXPECT_EQ(child->Visual_GetDropKinds(point), 0); // not chained yet
    child->Visual_GetGraph()->VisualGraph_ChainTo(root->Visual_GetGraph(), 0);
    // Asserted first, because a child that is not chained answers 0, as seen above, and the next
    // check would then fail without showing why.
    ASSERT_EQ(child->Visual_GetGraph()->VisualGraph_GetState(), SGS_VisualGraph::CS_CHAINED);
    EXPECT_EQ(child->Visual_GetDropKinds(point), int32_t(SGS_Visual::DROP_FILE));
    child->Visual_SetDropKinds(SGS_Visual::DROP_URL);
    // The value set last through the child counts by itself; it is not joined with the DROP_FILE
    // set on the root.
    EXPECT_EQ(child->Visual_GetDropKinds(point), int32_t(SGS_Visual::DROP_URL));
    EXPECT_EQ(child->Visual_GetCursor(point), 1);

    // A seat is interactive: the hand cursor (13), for what hangs on it too.
    SGS_Visual* seat = MakeVisual(u"seat");
    SGS_Visual* rider = MakeVisual(u"rider");
    seat->Visual_SetData(MakeItem(u"seat", u"seat", u"holder"), 1, 0);
    rider->Visual_Reset(0, 0);
    rider->Visual_RequestAsset(MOS_StringTemp(u"holder"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(seat));
    ASSERT_TRUE(LoadFor(rider));
    rider->Visual_GetGraph()->VisualGraph_ChainTo(seat->Visual_GetGraph(), 0);
    EXPECT_EQ(seat->Visual_GetCursor(point), 13);
    // The rider is of kind 0, which by itself gives cursor 1 as for the root above, so the 13 can
    // only come through the chain.
    EXPECT_EQ(rider->Visual_GetCursor(point), 13);
}
