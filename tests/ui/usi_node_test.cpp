// The node base: its properties and defaults, paths, visibility, transforms, render records, the
// debug switches and the node's life.
#include "ui/usi_node.h"

#include "files/rti_archive.h"
#include "platform/os_windows.h"
#include "ui/ui_test_support.h"
#include "ui/usi_handler.h"
#include "ui/usi_property.h"
#include "ui/usi_node_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace ui_test;

namespace
{

// Adds nothing to UiTest and only gives these tests a suite name of their own.
class NodeTest : public UiTest
{
};

TEST_F(NodeTest, SavesTheSixBaseKeysInOrderAndStartsWithItsDefaults)
{
    auto group = Own(Make("Group", "Root"));
    // The group is saved as text and parsed again, so the item names come back in the order in
    // which they were written.
    DesText doc(SaveTree(group.get()));
    DES_Section file = doc.Section(u"UIFile");
    DES_Section properties;
    ASSERT_EQ(file.Section_FindSection(u"Properties", properties, 0), 1);
    // Only the type stands directly in the node's section; the six base keys belong to its
    // Properties section.
    EXPECT_EQ(ItemNames(file), std::vector<std::string>{"Type"});
    EXPECT_EQ(ItemNames(properties),
              (std::vector<std::string>{"Name_String", "Position_Vector3", "Rotation_Rotation",
                                        "Scale_Vector3", "Color_RGBA", "_EditorData__String"}));

    TestBitmap bitmap;
    // 12 is 4 + 8: bit 4 is the content flag and bit 8 the marked flag, which is why SetMarked(0)
    // further down leaves 4.
    EXPECT_EQ(bitmap.m_RenderRecord.flags, 12u);
    EXPECT_EQ(bitmap.m_RenderRecord.passNumber, -1);
    EXPECT_EQ(bitmap.m_DrawTint.x, 0.5f);
    EXPECT_EQ(bitmap.m_DrawTint.z, 0.5f);
    EXPECT_EQ(bitmap.m_DrawTint.w, 1.0f);
    EXPECT_EQ(bitmap.m_DrawVector.w, 0.0f);
    EXPECT_EQ(bitmap.m_Rotation.axis.z, 1.0f);
    EXPECT_EQ(bitmap.m_Scale.y, 1.0f);
    EXPECT_EQ(bitmap.m_Color.a, 1.0f);
    EXPECT_EQ(bitmap.PerformHitTest, 1);
    // The six base properties take the indices 0 to 5, so the bitmap's own property comes last, at
    // 6.
    EXPECT_EQ(bitmap.GetPropertyList().GetNumOfProperties(), 7);
    EXPECT_EQ(Std(bitmap.GetPropertyList().GetProperty(6)->GetName()), u"PerformHitTest");
    // Marked is set from the start: on changes nothing, off leaves only the content flag.
    EXPECT_EQ(bitmap.SetMarked(1), 12u);
    EXPECT_EQ(bitmap.SetMarked(0), 4u);
}

TEST_F(NodeTest, PathsNameEveryLevelAndArchivedUnderscoreNamesAreShortened)
{
    auto root = Own(Make("Group", "Root"));
    USI_Node_Group* group = static_cast<USI_Node_Group*>(root.get());
    USI_Node* a = Make("Group", "A");
    USI_Node* unnamed = Make("Group", "");
    group->InsertChild(a, -1);
    group->InsertChild(unnamed, -1);
    MOS_StringT<24, 1> path;
    a->GetPath(path);
    EXPECT_EQ(Std(path), u"Root/A");
    // GetPath replaces what the string held, so one variable serves for every call. A node with an
    // empty name still gets a level of its own in the path.
    unnamed->GetPath(path);
    EXPECT_EQ(Std(path), u"Root/UNNAMED");

    const std::string file = ::testing::TempDir() + "ui_node_name.bin";
    // The leading underscore is what matters here: after the round trip "_EditorHint" has become
    // "_Ed". The three dots appear only when a path is built and are not part of the stored name.
    a->SetName("_EditorHint");
    {
        // The block ends the writing archive's life before the same file is opened for reading.
        RTI_Archive out(MOS_FileName(file.c_str()), RTI_Archive::MODE_WRITE);
        a->RTI_Serialize(out);
    }
    // A different name in between proves that "_Ed" came from the archive and was not left over in
    // the node.
    a->SetName("X");
    {
        RTI_Archive in(MOS_FileName(file.c_str()), RTI_Archive::MODE_READ);
        a->RTI_Serialize(in);
    }
    std::remove(file.c_str());
    EXPECT_EQ(Std(a->m_Name), u"_Ed");
    a->GetPath(path);
    EXPECT_EQ(Std(path), u"Root/_Ed...");

    // A consistency failure names the type and the path; with checks off it is nothing.
    ExpectStop([&] { a->ReportConsistencyFailure(u"Bad child."); },
               u"Group [Root/_Ed...] Consistency Failure", u"Bad child.");
    // The flag is global, so it is switched off for this one call and back on straight after.
    MOS_CheckFlag = 0;
    a->ReportConsistencyFailure(u"Bad child.");
    MOS_CheckFlag = 1;
}

TEST_F(NodeTest, AStateEntryIsListedOnce)
{
    USI_Node::StateList list;
    // Two entries are equal only if both names match in the same order. The reversed pair is
    // therefore a second entry, while the third call repeats the first and adds nothing.
    USI_Node::AddStateEntry(list, u"BeforeAppear", u"Normal");
    USI_Node::AddStateEntry(list, u"Normal", u"BeforeAppear");
    USI_Node::AddStateEntry(list, u"BeforeAppear", u"Normal");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Std(list[1].stateLeft), u"Normal");
    EXPECT_EQ(Std(list[1].stateEntered), u"BeforeAppear");
}

TEST_F(NodeTest, VisibilityByAlphaAndScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float alpha;
        MAT_Vector3 scale;
        int32_t invisible;
    };
    // The alpha limit lies between 0.005, which is invisible, and 2/255, about 0.0078, which is
    // visible. A zero scale component hides the node even at full alpha. NaN and negative
    // components do not: {-1, 2, 1} is a mirrored node that still shows.
    const Case cases[] = {
        {0.005f, {1, 1, 1}, 1}, {2.0f / 255, {1, 1, 1}, 0}, {1.0f, {1, 0, 1}, 1},
        {1.0f, {nan, 1, 1}, 0}, {1.0f, {-1, 2, 1}, 0},      {0.0f, {1, 1, 1}, 1},
    };
    TestBitmap node;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        // One node serves all rows, so each row must set both alpha and scale or it would inherit
        // values from the row before.
        node.m_Color.a = c.alpha;
        node.m_Scale = c.scale;
        EXPECT_EQ(node.IsInvisible(), c.invisible);
    }
}

TEST_F(NodeTest, TransformsComposeThroughThreeLevelsAndInvert)
{
    auto root = Own(Make("Group", "Root"));
    USI_Node_Group* middle = Make("Group", "Middle");
    auto* leaf = new TestBitmap();
    static_cast<USI_Node_Group*>(root.get())->InsertChild(middle, -1);
    middle->InsertChild(leaf, -1);
    // Uniform power-of-two scales keep the float products of three levels within 2^-20 there and back.
    root->m_Position = {1, 0.5f, 0.25f};
    // The axes used here have unit length, for example 0.36 + 0.64 = 1, so the rotations bring in
    // no scale of their own.
    root->m_Rotation = {0.7f, {0.6f, 0, 0.8f}};
    root->m_Scale = {2, 2, 2};
    middle->m_Position = {-0.5f, 0.25f, 0};
    middle->m_Rotation = {-2.5f, {0, 0.6f, 0.8f}};
    middle->m_Scale = {0.5f, 0.5f, 0.5f};
    leaf->m_Position = {0.25f, -0.5f, 0.125f};
    leaf->m_Rotation = {9.0f, {0.8f, 0, 0.6f}}; // wrapped into [-pi, pi)
    leaf->m_Scale = {1, 1, 1};

    MAT_CoordinateSystem world, inverse, local, parentWorld;
    leaf->GetWorldTransform(world);
    leaf->GetInverseWorldTransform(inverse);
    leaf->GetLocalTransform(local);
    middle->GetWorldTransform(parentWorld);
    // The origin checks the translation alone; the other two points bring in the axes as well.
    for (MAT_Vector3 p : {MAT_Vector3{0, 0, 0}, MAT_Vector3{1, 0.5f, -0.25f}, MAT_Vector3{-0.75f, 0.5f, 1}})
    {
        // The world transform is the local one followed by the parent's.
        const MAT_Vector3 w = world.CoordinateSystem_Transform(p);
        const MAT_Vector3 stepwise =
            parentWorld.CoordinateSystem_Transform(local.CoordinateSystem_Transform(p));
        // The tolerance is 2^-20, the bound given above for three levels.
        EXPECT_NEAR(w.x, stepwise.x, 9.5367431640625e-7f);
        EXPECT_NEAR(w.y, stepwise.y, 9.5367431640625e-7f);
        EXPECT_NEAR(w.z, stepwise.z, 9.5367431640625e-7f);
        // There and back.
        const MAT_Vector3 back = inverse.CoordinateSystem_Transform(w);
        EXPECT_NEAR(back.x, p.x, 9.5367431640625e-7f);
        EXPECT_NEAR(back.y, p.y, 9.5367431640625e-7f);
        EXPECT_NEAR(back.z, p.z, 9.5367431640625e-7f);
    }
    // The local transform scales first, then rotates, then moves; a non-uniform scale inverts too.
    TestBitmap plain;
    // Traced for the point (1, 0, 0): scaling gives (2, 0, 0), the quarter turn about z gives (0,
    // 2, 0) and the move gives (10, 22, 0). Turning before scaling would use the y scale of 3 and
    // end at y 23, so the unequal scales expose a wrong order.
    plain.m_Position = {10, 20, 0};
    plain.m_Rotation = {1.5707964f, {0, 0, 1}};
    plain.m_Scale = {2, 3, 1};
    plain.GetLocalTransform(local);
    const MAT_Vector3 q = local.CoordinateSystem_Transform({1, 0, 0});
    EXPECT_NEAR(q.x, 10.0f, 1e-5f);
    EXPECT_NEAR(q.y, 22.0f, 1e-5f);
    // The inverse has to undo the steps backwards: move, turn, scale. Dividing by the scale before
    // turning back would give 2/3 instead of 1 for x.
    plain.GetInverseLocalTransform(inverse);
    const MAT_Vector3 r = inverse.CoordinateSystem_Transform(q);
    EXPECT_NEAR(r.x, 1.0f, 9.5367431640625e-7f);
    EXPECT_NEAR(r.y, 0.0f, 9.5367431640625e-7f);

    // A scale component of at most 2^-20 inverts to 1e20.
    plain.m_Rotation = {};
    plain.m_Position = {};
    plain.m_Scale = {4.76837158203125e-7f, 1, 1}; // 2^-21
    // The true reciprocal of 2^-21 would be 2097152, so 1e20 is a fixed substitute that avoids
    // dividing by a tiny number. With rotation and position cleared, the diagonal shows each
    // reciprocal by itself, and the y axis is not affected by the tiny x scale.
    plain.GetInverseLocalTransform(inverse);
    EXPECT_EQ(inverse.axes.row[0].x, 1e20f);
    EXPECT_EQ(inverse.axes.row[1].y, 1.0f);
}

// The local transform's axes are the turn about the node's axis, scaled, bit for bit, whether the
// node is turned or not (signed zeros of the axis and of the scale included).
TEST_F(NodeTest, TheLocalAxesAreTheScaledTurnBitForBit)
{
    // The angles straddle the limit below which a node counts as not turned. The odd axes
    // (negative zeros, length 2, length 0) are there because a shortcut for unturned nodes must
    // give exactly what the full computation gives for them too.
    const struct
    {
        float angle;
        MAT_Vector3 axis;
        MAT_Vector3 scale;
    } rows[] = {
        {0.0f, {0, 0, 1}, {1, 1, 1}},
        {-0.0f, {0, 0, 1}, {2, 3, 1}},
        {5e-7f, {0, 0, 1}, {-1, 1, 1}},   // below 2^-20: no turn
        {2e-6f, {0, 0, 1}, {1, 1, 1}},    // above it: turned
        {0.0f, {-0.0f, 0, 1}, {1, 1, 1}}, // a negative zero in the axis
        {0.0f, {0, -0.0f, 1}, {-2, 1, 1}},
        {0.0f, {0, 0, -1}, {1, 1, 1}},
        {0.0f, {0, 0, 2}, {1, 1, 1}}, // normalised
        {0.0f, {0, 0, 0}, {1, 1, 1}},
        {0.0f, {0.6f, 0, 0.8f}, {1, -1, 1}},
        {6.2831855f, {0, 0, 1}, {1, 1, 1}}, // a whole turn, wrapped
        {1.5707964f, {0, 0, 1}, {0.5f, 0.5f, 1}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.angle << " about " << row.axis.x << "," << row.axis.y << ","
                                          << row.axis.z);
        TestBitmap node;
        node.m_Position = {3, -4, 0.5f};
        node.m_Rotation = {row.angle, row.axis};
        node.m_Scale = row.scale;
        MAT_Angle angle;
        angle.Angle_Set(row.angle);
        // The reference result always takes the full path, axis and angle first and then the row
        // scale, with no special case for a zero angle.
        MAT_Matrix3 expected = MAT_Matrix3::Matrix3_SetAxisAngle(angle, row.axis);
        expected.Matrix3_ScaleRows(row.scale);
        MAT_CoordinateSystem local;
        node.GetLocalTransform(local);
        // The bytes are compared because == treats 0.0 and -0.0 as equal and would miss a changed
        // sign of zero.
        EXPECT_EQ(std::memcmp(&local.axes, &expected, sizeof expected), 0);
        // The position becomes the origin untouched: neither the turn nor the scale may alter its
        // bits.
        EXPECT_EQ(std::memcmp(&local.origin, &node.m_Position, sizeof local.origin), 0);
    }
}

TEST_F(NodeTest, CompareRenderRecordReportsWhatChangedSinceTheLastPass)
{
    // A new node starts with the content flag set, which is why its first comparison must report a
    // change even though there is nothing to compare with yet.
    TestBitmap node;
    const PIG_Color::RGBA_F32 white{1, 1, 1, 1};
    const MAT_Matrix4& identity = MAT_Matrix4::GetStaticIdentity();
    MAT_Vector3 corners[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    // The first comparison always reports a change (content flag set); then pass by pass.
    EXPECT_EQ(node.CompareRenderRecord(1, 0, white, corners, identity), 0);
    // The comparison clears the content flag and stores the pass number, so a change of content is
    // reported once and not again in each later pass.
    EXPECT_EQ(node.m_RenderRecord.flags & 4u, 0u);
    EXPECT_EQ(node.m_RenderRecord.passNumber, 1);
    // A result of 1 means that nothing changed, and it requires a record from the pass directly
    // before.
    EXPECT_EQ(node.CompareRenderRecord(2, 0, white, corners, identity), 1);
    // All values are the same as before, but the record dates from pass 2. A node that missed a
    // pass counts as changed.
    EXPECT_EQ(node.CompareRenderRecord(4, 0, white, corners, identity), 0); // pass 3 skipped
    // Setting the content flag forces a change report in pass 5 although every argument is the
    // same. That call clears the flag, so pass 6 reports no change again.
    node.m_RenderRecord.flags |= 4u;
    EXPECT_EQ(node.CompareRenderRecord(5, 0, white, corners, identity), 0);
    EXPECT_EQ(node.m_RenderRecord.flags & 4u, 0u);
    EXPECT_EQ(node.CompareRenderRecord(6, 0, white, corners, identity), 1);
    // Another flag, then a corner moved within and beyond 1/32 of a pixel.
    EXPECT_EQ(node.CompareRenderRecord(7, 1, white, corners, identity), 0);
    // The caller's flag is kept in the record. The later calls therefore have to pass 1 as well,
    // or the flag itself would count as a change.
    EXPECT_EQ(node.m_RenderRecord.flags & 1u, 1u);
    // 0.03125 is exactly 1/32, so this step also shows that the limit itself still counts as
    // unchanged.
    corners[2].x += 0.03125f;
    EXPECT_EQ(node.CompareRenderRecord(8, 1, white, corners, identity), 1);
    // A further 0.04 is more than 1/32, whether it is measured from the first position or from the
    // one just moved to.
    corners[2].x += 0.04f;
    EXPECT_EQ(node.CompareRenderRecord(9, 1, white, corners, identity), 0);
    // Colours within 2^-8.
    EXPECT_EQ(node.CompareRenderRecord(10, 1, {1, 1, 1, 1 - 0.00390625f}, corners, identity), 1);
    // An alpha of 0.99 is beyond the tolerance of 2^-8, about 0.0039, from both earlier values:
    // 0.01 away from 1 and about 0.006 away from 0.996.
    EXPECT_EQ(node.CompareRenderRecord(11, 1, {1, 1, 1, 0.99f}, corners, identity), 0);

    // A w within 2^-20 of 0 leaves the corner undivided; another w divides it.
    MAT_Matrix4 flat = MAT_Matrix4::GetStaticIdentity();
    flat.row[0].w = 0.0f;
    flat.row[3].w = 0.0f;
    flat.row[2].w = 0.0f;
    flat.row[1].w = 0.0f;
    // The colour's return from 0.99 to 1 is enough for a change here. What matters is the recorded
    // corner, which must equal the input because its w of 0 is not used as a divisor.
    EXPECT_EQ(node.CompareRenderRecord(12, 1, white, corners, flat), 0);
    EXPECT_EQ(node.m_RenderRecord.corners[2].x, corners[2].x);
    MAT_Matrix4 half = MAT_Matrix4::GetStaticIdentity();
    half.row[0].w = 2.0f;
    EXPECT_EQ(node.CompareRenderRecord(13, 1, white, corners, half), 0);
    // Corner 1 goes in with y 10 and is recorded with 5, halved by the 2 in the matrix. The record
    // thus holds corners after the transform and the division, not the ones passed in.
    EXPECT_EQ(node.m_RenderRecord.corners[1].y, 5.0f);
}

TEST_F(NodeTest, DebugSwitchesAreReadWhenTheNodeCountWasZero)
{
    USI_Node::GetStaticClass()->Class_ReadLogSwitch();
    auto os = std::make_unique<OS_Windows>();
    LogCapture log;
    OS_CommandLine& line = os->OS_GetCommandLine();
    // Both level switches are given: the higher one decides the level, yet each of them writes its
    // own log line.
    line.CommandLine_AddParameter(u"-usi_dbg1", u"");
    line.CommandLine_AddParameter(u"-usi_dbg2", u"");
    line.CommandLine_AddParameter(u"-usi_nobmp", u"");
    {
        // This node raises the count from 0 to 1, and that is the moment when the command line is
        // read. The switches therefore have to be added before it is built.
        TestBitmap first;
        EXPECT_EQ(USI_Node::GetDebugLevel(), 2);
        EXPECT_EQ(USI_Node::Debug_NoBitmap, 1);
        EXPECT_EQ(USI_Node::Debug_NoText, 0);
        EXPECT_TRUE(log.Has("debug level 1 activated"));
        EXPECT_TRUE(log.Has("debug level 2 activated"));
        EXPECT_TRUE(log.Has("no bitmap activated, all bitmaps are now: gui\\picture\\dbg_nobmp.tga"));
        EXPECT_TRUE(log.Has("node created (1)"));
        // While a node lives, a new node reads nothing.
        line.CommandLine_AddParameter(u"-usi_notxt", u"");
        {
            // The count goes from 1 to 2 here, so the text switch added just before has no effect
            // yet.
            TestBitmap second;
            EXPECT_TRUE(log.Has("node created (2)"));
        }
        // The number is the count before the node leaves it, so the second node is logged as 2
        // both when created and when deleted.
        EXPECT_TRUE(log.Has("node deleted (2)"));
        EXPECT_EQ(USI_Node::Debug_NoText, 0);
    }
    EXPECT_TRUE(log.Has("node deleted (1)"));
    {
        // The first node's end brought the count back to 0, so this node reads the command line
        // again and now finds the text switch.
        TestBitmap again;
        EXPECT_EQ(USI_Node::Debug_NoText, 1);
        EXPECT_TRUE(log.Has("no text activated, all text boxes are now 8x8"));
    }
    // These are static values that outlive the nodes. Without the reset the debug modes would leak
    // into the tests that follow.
    USI_Node::Debug_Level = USI_Node::Debug_NoBitmap = USI_Node::Debug_NoText = 0;
}

TEST_F(NodeTest, AbstractClassesMakeNoInstance)
{
    // Creating an instance through the class definition has to stop with the name of the class's
    // own creation function, so each abstract class needs one of its own instead of its parent's.
    ExpectStop([] { USI_Node::GetStaticClassDefinition()->ClassDefinition_Create(); },
               u"USI_Node::BaseNewInstance()", u"Abstract class instantiation");
    ExpectStop([] { USI_Node_Primitive::GetStaticClassDefinition()->ClassDefinition_Create(); },
               u"USI_Node_Primitive::BaseNewInstance()", u"Abstract class instantiation");
    MOS_CheckFlag = 0;
    // With checks off the same request returns null instead of stopping, so code that creates
    // objects by class must be ready for a null result.
    EXPECT_EQ(USI_Node::GetStaticClassDefinition()->ClassDefinition_Create(), nullptr);
    EXPECT_EQ(USI_Node_Primitive::GetStaticClassDefinition()->ClassDefinition_Create(), nullptr);
    EXPECT_EQ(USI_Node::GetStaticClassDefinition()->ClassDefinition_GetParent(),
              RTI_Class::GetStaticClassDefinition());
    EXPECT_EQ(USI_Node_Primitive::GetStaticClassDefinition()->ClassDefinition_GetParent(),
              USI_Node::GetStaticClassDefinition());
}

TEST_F(NodeTest, TheRegistryKnowsTheUiClassesByName)
{
    // Walks the linked list of registered definitions and returns the first with that name, or
    // null if the class was never registered.
    auto find = [](const std::string& name) -> const RTI_ClassDefinition*
    {
        for (const RTI_ClassDefinition* d = RTI_ClassDefinition::ClassDefinition_GetFirst(); d;
             d = d->ClassDefinition_GetNext())
            if (Narrow(d->ClassDefinition_GetName()) == name) return d;
        return nullptr;
    };
    struct Row
    {
        const char* name;
        const char* parent;
        bool abstract;
    };
    // The parent column names the direct parent only. PropertyBool, for example, stands below
    // PropertyEnum and reaches USI_Property through it.
    const Row rows[] = {
        {"USI_Node", "RTI_Class", true},
        {"USI_Node_Group", "USI_Node", false},
        {"USI_Node_Window", "USI_Node_Group", false},
        {"USI_Node_Switch", "USI_Node_Group", false},
        {"USI_Node_Animation", "USI_Node_Group", false},
        {"USI_Property::PropertyBool", "USI_Property::PropertyEnum", false},
        {"USI_Property::PropertyColor", "USI_Property", false},
        {"USI_Property::PropertyDirectory", "USI_Property", false},
        {"USI_Property::PropertyEnum", "USI_Property", false},
        {"USI_Property::PropertyF32", "USI_Property", false},
        {"USI_Property::PropertyFile", "USI_Property::PropertyDirectory", false},
        {"USI_Property::PropertyPosition", "USI_Property::PropertyVector3", false},
        {"USI_Property::PropertyRotation", "USI_Property", false},
        {"USI_Property::PropertyS32", "USI_Property", false},
        {"USI_Property::PropertyString", "USI_Property", false},
        {"USI_Property::PropertySublist", "USI_Property", false},
        {"USI_Property::PropertyText", "USI_Property::PropertyString", false},
        {"USI_Property::PropertyTime", "USI_Property::PropertyF32", false},
        {"USI_Property::PropertyVector2", "USI_Property", false},
        {"USI_Property::PropertyVector3", "USI_Property", false},
        {"USI_Property::PropertyVector4", "USI_Property", false},
        {"USI_Property", "RTI_Class", true},
        {"USI_Node_Primitive", "USI_Node", true},
    };
    // With checks on, the abstract rows would stop at the attempt to create an instance; with
    // checks off they return null, which the loop can test.
    MOS_CheckFlag = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const RTI_ClassDefinition* definition = find(row.name);
        ASSERT_NE(definition, nullptr);
        ASSERT_NE(definition->ClassDefinition_GetParent(), nullptr);
        EXPECT_EQ(Narrow(definition->ClassDefinition_GetParent()->ClassDefinition_GetName()), row.parent);
        // The table covers one step up, so this climb checks the rest of the chain: following the
        // parents from any row must end at RTI_Class.
        const RTI_ClassDefinition* top = definition;
        while (top->ClassDefinition_GetParent()) top = top->ClassDefinition_GetParent();
        EXPECT_EQ(top, RTI_Class::GetStaticClassDefinition());
        // The object is held through its RTI_Class base and deleted at the end of each round.
        std::unique_ptr<RTI_Class> made(definition->ClassDefinition_Create());
        if (row.abstract)
        {
            EXPECT_EQ(made, nullptr);
        }
        else
        {
            ASSERT_NE(made, nullptr);
            // The object must report the very definition that made it. This fails for a class that
            // inherits its parent's GetClassDefinition or registers another class's creation
            // function.
            EXPECT_EQ(made->GetClassDefinition(), definition);
        }
    }
    MOS_CheckFlag = 1;

    // The run-time class records of the nodes, the handler and the device.
    const std::pair<RTTI_Class*, const char*> records[] = {
        {USI_Node::GetStaticClass(), "RTTI_Node"},
        {USI_Node_Group::GetStaticClass(), "USI_Node"},
        {USI_Node_Window::GetStaticClass(), "USI_Node_Group"},
        {USI_Node_Primitive::GetStaticClass(), "USI_Node"},
        {USI_Handler::GetStaticClass(), "RTTI_Node"},
        {USI_Device::GetStaticClass(), "RTTI_Node"},
    };
    for (const auto& [record, parent] : records)
    {
        SCOPED_TRACE(Narrow(record->Class_GetName()));
        ASSERT_NE(record->Class_GetParent(), nullptr);
        EXPECT_EQ(Narrow(record->Class_GetParent()->Class_GetName()), parent);
    }
    EXPECT_EQ(Narrow(USI_Handler::GetStaticClass()->Class_GetName()), "USI_Handler");
}

TEST_F(NodeTest, AChildDeletedDirectlyLeavesNoDanglingSlot)
{
    auto root = Own(Make("Group", "Root"));
    USI_Node_Group* group = static_cast<USI_Node_Group*>(root.get());
    auto* a = new TestBitmap();
    auto* b = new TestBitmap();
    group->InsertChild(a, -1);
    group->InsertChild(b, -1);
    // The node is deleted without RemoveChild. Its slot is set to null but stays in the list, so
    // the count is still 2 and GetChild can return null until the list is compacted.
    delete a;
    ASSERT_EQ(group->GetNumOfChildren(), 2);
    EXPECT_EQ(group->GetChild(0), nullptr);
    // The walks compact the slot away before they read it.
    group->Update();
    GEO_Box box;
    box.Box_SetEmpty();
    // The result 1 comes from the remaining child alone, and the deleted one must not be touched
    // on the way.
    EXPECT_EQ(group->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 1);
    ASSERT_EQ(group->GetNumOfChildren(), 1);
    // Compacting moves the survivors forward: this child was at index 1 before. An index kept
    // across a deletion may point to another node or past the end.
    EXPECT_EQ(group->GetChild(0), b);
    // A later deletion is compacted away as well.
    auto* c = new TestBitmap();
    group->InsertChild(c, -1);
    delete b;
    group->Update();
    ASSERT_EQ(group->GetNumOfChildren(), 1);
    EXPECT_EQ(group->GetChild(0), c);
}

// Every way a name or a child list changes, and the end of any node, advances the tree stamp: the
// users of name searches keep an answer only while it stands still.
TEST_F(NodeTest, EveryNameChildListAndNodeChangeAdvancesTheTreeStamp)
{
    auto root = Own(Make("Group", "Root"));
    USI_Node_Group* group = static_cast<USI_Node_Group*>(root.get());
    USI_Node* a = Make("Group", "A");
    group->InsertChild(a, -1);
    // The archive is written while the node is still called "A", so that reading it later changes
    // the name back from "Copied".
    const std::string file = ::testing::TempDir() + "ui_node_stamp.bin";
    {
        RTI_Archive out(MOS_FileName(file.c_str()), RTI_Archive::MODE_WRITE);
        a->RTI_Serialize(out);
    }
    DesText layout("[UIFile]\n{\n[Properties]\n{\nName_String = \"Loaded\"\n}\n}\n");
    // A free-standing property that belongs to no node, used as the source of the copy below.
    USI_Property::PropertyString copied;
    copied.GetValue() = u"Copied";
    auto* child = new TestBitmap();
    // The order of the rows matters, since each works on what the one before left behind. The
    // child has to be inserted before it can be removed, it is deleted while it sits in the group,
    // and only that leaves the empty slot for CompactChildren to close.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"renamed", [&] { a->SetName("B"); }},
        {"name loaded",
         [&]
         {
             DES_Section section = layout.Section(u"UIFile");
             a->Load(section, nullptr);
             EXPECT_EQ(Std(a->m_Name), u"Loaded");
         }},
        {"name property copied",
         [&]
         {
             // The copy writes to the name through the property and does not call SetName, so this
             // path has to advance the stamp by itself.
             a->FindProperty(u"Name")->AssignData(copied);
             EXPECT_EQ(Std(a->m_Name), u"Copied");
         }},
        {"name read from an archive",
         [&]
         {
             // Reading an archive also sets the name without SetName. A new way of changing a name
             // needs its own step of the stamp and a row in this table.
             RTI_Archive in(MOS_FileName(file.c_str()), RTI_Archive::MODE_READ);
             a->RTI_Serialize(in);
             EXPECT_EQ(Std(a->m_Name), u"A");
         }},
        {"child inserted", [&] { group->InsertChild(child, 0); }},
        {"child removed", [&] { group->RemoveChild(child); }},
        {"child put back", [&] { group->InsertChild(child, -1); }},
        {"child deleted in its group", [&] { delete child; }},
        {"empty slot compacted", [&] { group->CompactChildren(); }},
        {"node outside a tree deleted", [&] { delete new TestBitmap(); }},
    };
    for (const auto& [label, change] : changes)
    {
        SCOPED_TRACE(label);
        // The stamp is read again for every row, because a comparison with one early value would
        // hide a later change that failed to advance it. Only a difference is required, not a step
        // of a certain size.
        const uint64_t before = USI_Node::GetTreeStamp();
        change();
        EXPECT_NE(USI_Node::GetTreeStamp(), before);
    }
    std::remove(file.c_str());
    // Only the first group is left: the bitmap was deleted and its slot closed.
    EXPECT_EQ(group->GetNumOfChildren(), 1);
}

TEST_F(NodeTest, TheHandlerIsFoundUpTheTreeAndCachedUntilTheNodeMoves)
{
    auto root = Own(Make("Window", "Root"));
    USI_Node_Group* window = static_cast<USI_Node_Group*>(root.get());
    USI_Node_Group* inner = Make("Group", "Inner");
    auto* leaf = new TestBitmap();
    window->InsertChild(inner, -1);
    inner->InsertChild(leaf, -1);
    USI_Handler handler;
    // Only the root is given the handler, so the leaf can find it only by climbing through the
    // inner group.
    root->m_HandlerReference.Reference_Assign(&handler);
    EXPECT_EQ(leaf->GetHandler(), &handler);
    // The search leaves its result in the leaf's own reference, so later calls need not climb
    // again. This cache is what has to be dropped when the node moves.
    EXPECT_EQ(leaf->m_HandlerReference.Get(), &handler);
    EXPECT_EQ(leaf->GetWindow(), root.get());
    EXPECT_EQ(leaf->HasAncestor(root.get()), 1);
    // The class of the argument decides what is searched for: the nearest group above the leaf is
    // the inner one, while the nearest window is the root. Both calls therefore succeed.
    EXPECT_EQ(leaf->HasNearestAncestorOfClass(inner), 1);
    EXPECT_EQ(leaf->HasNearestAncestorOfClass(root.get()), 1);
    // Moving the node clears the cache.
    inner->RemoveChild(leaf);
    window->InsertChild(leaf, 0);
    EXPECT_EQ(leaf->m_HandlerReference.Get(), nullptr);
    // The leaf now hangs directly below the window, so the inner group is no longer among its
    // ancestors.
    EXPECT_EQ(leaf->HasNearestAncestorOfClass(inner), 0);
}

TEST_F(NodeTest, ARemovedNodeTakesTheCachedHandlersBelowItOnlyWhenItIsAWindow)
{
    // A window type without a class definition of its own.
    struct PlainWindow : USI_Node_Window
    {
    };
    struct Case
    {
        const char* type; // factory name, or null for the plain window
        bool clearsBelow;
    } cases[] = {
        {"Window", true},  {nullptr, true},         {"Group", false},          {"Switch", false},
        {"Button", false}, {"BoundedGroup", false}, {"ScalableBitmap", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type ? c.type : "plain window");
        auto root = Own(Make("Window", "Root"));
        auto* window = static_cast<USI_Node_Group*>(root.get());
        USI_Handler handler;
        root->m_HandlerReference.Reference_Assign(&handler);
        // The plain window cannot be made by the factory, so it is built directly. It shows that a
        // window is recognised even when its class has no definition or type name of its own.
        USI_Node_Group* middle = c.type ? Make(c.type, "Middle") : new PlainWindow();
        auto* leaf = new TestBitmap();
        window->InsertChild(middle, -1);
        middle->InsertChild(leaf, -1);
        // This call is also a needed step: it fills the leaf's cache. Without it the reference
        // would be null from the start, and the rows that expect clearing would pass without
        // proving anything.
        ASSERT_EQ(leaf->GetHandler(), &handler);
        window->RemoveChild(middle);
        // After its removal the node no longer belongs to the tree, so the test has to take
        // ownership of it together with the leaf below.
        auto owned = Own(middle);
        // The removed node loses its own reference whatever its type; only the effect on the nodes
        // below it depends on its being a window.
        EXPECT_EQ(middle->m_HandlerReference.Get(), nullptr);
        // Below a removed group the leaf keeps the handler it had cached, although no path leads
        // there any more. Code that reads the reference of a detached subtree has to expect that.
        EXPECT_EQ(leaf->m_HandlerReference.Get(), c.clearsBelow ? nullptr : &handler);
    }
}

} // namespace
