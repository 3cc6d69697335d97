// The reference node: include files loaded once and cloned per reference, replaced when the name
// changes, its path, saving, archiving, its checks and include cycles.
#include "ui/usi_node_reference.h"

#include "ui/layout_test_support.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// The cast is unchecked: the caller must know that the node is a group. Ref below does check its
// result and gives null for a child of another type.
USI_Node_Group* AsGroup(USI_Node* node)
{
    return static_cast<USI_Node_Group*>(node);
}

USI_Node_Reference* Ref(USI_Node* root, int index)
{
    return USI_Node_Reference::DynamicCast(AsGroup(root)->GetChild(index));
}

// Writes small layouts and their text files to disk and loads them through the normal path.
class ReferenceTest : public LayoutTest
{
protected:
    // An include file with one label, and its English texts.
    void WriteInclude(const std::string& name, const std::string& label)
    {
        // The number 1 ties the label to its text in the .loc file, so a label "shared" ends up
        // showing "shared text".
        Write("gui/" + name + ".usi", LayoutText({{label, 1}}));
        Write("gui/en/" + name + ".loc", TextsText({{1, label + " text"}}));
    }
    void WriteMain(const std::string& children)
    {
        Write("gui/main.usi", WindowText(children));
        // The text file is written even when it is empty, because a layout without one can fail
        // its checks.
        Write("gui/en/main.loc", TextsText({}));
    }
};

// Counts the nodes a load visitor reaches.
class LoadCountingVisitor : public USI_File::LoadVisitor
{
public:
    // Returning 1 lets the walk go on, so the count covers whatever the walk offers.
    int32_t VisitNode(USI_Node*) override
    {
        ++m_Count;
        return 1;
    }
    int m_Count = 0;
};

TEST_F(ReferenceTest, TwoReferencesToOneFileEachHoldTheirOwnClone)
{
    WriteInclude("inc", "shared");
    WriteMain(ReferenceChild(0, "A", "gui/inc.usi") + ReferenceChild(1, "B", "gui/inc.usi"));
    // Every node read from layout text is logged at debug level 2.
    USI_Node::Debug_Level = 2;
    LogCapture log;
    auto root = Own(Load("gui/main.usi"));
    // The level is a static shared by all tests, so it goes back to 0 right after the load.
    USI_Node::Debug_Level = 0;
    // One line for two references means the file was parsed once and both trees were cloned from
    // that master.
    EXPECT_EQ(std::count_if(log.m_Lines.begin(), log.m_Lines.end(),
                            [](const std::string& line)
                            { return line.find("ascii node read: shared") != std::string::npos; }),
              1);
    ASSERT_NE(root, nullptr);
    USI_Node_Reference* a = Ref(root.get(), 0);
    USI_Node_Reference* b = Ref(root.get(), 1);
    // The counts are asserted, not just expected, because GetChild(0) below needs a child.
    ASSERT_EQ(a->GetNumOfChildren(), 1);
    ASSERT_EQ(b->GetNumOfChildren(), 1);
    USI_Node* master = USI_File::FindMaster(MOS_FileName("gui/inc.usi"));
    ASSERT_NE(master, nullptr);
    EXPECT_NE(a->GetChild(0), b->GetChild(0));
    EXPECT_NE(a->GetChild(0), master);
    EXPECT_EQ(a->GetChild(0)->m_Parent, a);
    EXPECT_TRUE(a->LoadedFileName.FileName_IsEqual(a->IncludeFileName));
    auto* label = static_cast<TestLabel*>(AsGroup(b->GetChild(0))->GetChild(0));
    EXPECT_EQ(Std(label->m_Text), u"shared text");
    // The included master was made without resources; the clones in the tree have them.
    EXPECT_EQ(static_cast<TestLabel*>(AsGroup(master)->GetChild(0))->m_Resources, 0);
    EXPECT_GE(label->m_Resources, 1);
}

TEST_F(ReferenceTest, TheLoadVisitorLoadsReferencesWithoutEnteringThem)
{
    WriteInclude("inc", "inner");
    auto root = Own(Make("Group", "Root"));
    auto* reference = Make<USI_Node_Reference>("Reference", "Inc");
    reference->IncludeFileName = MOS_FileName("gui/inc.usi");
    // This child stands for an earlier tree. The walk must replace it with the included one, which
    // the single child named "inner" shows.
    reference->InsertChild(Make<TestLabel>("TestLabel", "stale"), -1);
    AsGroup(root.get())->InsertChild(reference, -1);
    AsGroup(root.get())->InsertChild(Make<TestLabel>("TestLabel", "sibling"), -1);
    LoadCountingVisitor visitor;
    root->VisitSubtree(visitor, 0);
    // The root and the sibling; neither the reference nor anything below it.
    EXPECT_EQ(visitor.m_Count, 2);
    ASSERT_EQ(reference->GetNumOfChildren(), 1);
    EXPECT_EQ(ui_test::Narrow(AsGroup(reference->GetChild(0))->GetChild(0)->m_Name), "inner");
}

TEST_F(ReferenceTest, ANewIncludeFileReplacesTheTreeWhenResourcesAreMade)
{
    // The old layout uses a bitmap because TestBitmap records the names of destroyed nodes.
    Write("gui/old.usi", WindowText("[Child0]\n{\nType = \"TestBitmap\"\n[Properties]\n{\nName_String = "
                                    "\"old\"\n}\n}\n"));
    Write("gui/en/old.loc", TextsText({}));
    WriteInclude("new", "fresh");
    WriteMain(ReferenceChild(0, "Inc", "gui/old.usi"));
    auto root = Own(Load("gui/main.usi"));
    USI_Node_Reference* reference = Ref(root.get(), 0);
    std::vector<std::string> destroyed;
    TestBitmap::Destroyed() = &destroyed;
    USI_Property* include = reference->FindProperty(u"IncludeFileName");
    ASSERT_NE(include, nullptr);
    USI_Property::PropertyFile value(nullptr);
    value.GetValue() = MOS_FileName("gui/new.usi");
    // Assigning through the property changes the wanted file name; CreateResources then compares
    // it with the loaded one and swaps the tree.
    include->AssignData(value);
    reference->CreateResources(1);
    // The recorder is unhooked before the test ends: the vector is declared after the root and
    // dies first, so bitmaps destroyed later would write into a dead object.
    TestBitmap::Destroyed() = nullptr;
    // A single "old" means that only the reference's clone was destroyed; the master of the old
    // file is still there.
    EXPECT_EQ(destroyed, std::vector<std::string>{"old"});
    ASSERT_EQ(reference->GetNumOfChildren(), 1);
    auto* label = static_cast<TestLabel*>(AsGroup(reference->GetChild(0))->GetChild(0));
    EXPECT_EQ(ui_test::Narrow(label->m_Name), "fresh");
    EXPECT_GE(label->m_Resources, 1);
    USI_Node* master = USI_File::FindMaster(MOS_FileName("gui/new.usi"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(static_cast<TestLabel*>(AsGroup(master)->GetChild(0))->m_Resources, 0);
    EXPECT_TRUE(reference->LoadedFileName.FileName_IsEqual(MOS_FileName("gui/new.usi")));
}

TEST_F(ReferenceTest, PathSaveCloneAndArchiveKeepOnlyTheNodesOwnItems)
{
    WriteInclude("inc", "included");
    WriteMain(ReferenceChild(0, "Inc", "gui/inc.usi"));
    auto root = Own(Load("gui/main.usi"));
    USI_Node_Reference* reference = Ref(root.get(), 0);
    MOS_StringT<24, 1> path;
    reference->GetPath(path);
    // The file name is added in braces to the node's own part of the path. A reference without a
    // file, as below, shows just its name.
    EXPECT_EQ(ui_test::Narrow(path), "Root/Inc{File:gui/inc.usi}");
    USI_Node_Reference plain;
    plain.SetName("Plain");
    plain.GetPath(path);
    EXPECT_EQ(ui_test::Narrow(path), "Plain");

    DesOut out;
    reference->Save(out.Writer(), nullptr);
    const std::string saved = out.Text();
    // Saving writes the file name and leaves out the loaded tree, which would otherwise be stored
    // twice, here and in its own file.
    EXPECT_NE(saved.find("IncludeFileName_String = \"gui/inc.usi\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("included"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Child"), std::string::npos) << saved;

    // A clone counts its copied tree as loaded, also of a reference that loaded nothing.
    USI_Node_Reference unloaded;
    unloaded.IncludeFileName = MOS_FileName("gui/inc.usi");
    auto clone = Own(unloaded.Clone());
    auto* cloned = USI_Node_Reference::DynamicCast(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->LoadedFileName.FileName_IsEqual(MOS_FileName("gui/inc.usi")));
    // The names already match, so nothing is loaded and the clone stays without children.
    cloned->CreateResources(1);
    EXPECT_EQ(cloned->GetNumOfChildren(), 0);

    // The archive holds the node's fields and the include file's name, no children.
    RTI_Archive measure(RTI_Archive::MODE_SIZE, nullptr, 0);
    // With no buffer this mode only counts bytes. The sum is 92, with two bytes for each character
    // of "Inc" and "gui/inc.usi"; a serialised child would raise it.
    reference->RTI_Serialize(measure);
    EXPECT_EQ(measure.Archive_GetByteCount(), 4 + 2 * 3 + 56 + 4 + 2 * 11);
}

TEST_F(ReferenceTest, ALayoutWithReferencesComesBackFromItsCache)
{
    WriteInclude("inc", "included");
    WriteMain(ReferenceChild(0, "Inc", "gui/inc.usi"));
    // The switch makes the load write a .bin beside each layout, the included one as well. It is
    // removed again so that the second load only reads.
    AddSwitch(u"-compileusi");
    Own(Load("gui/main.usi"));
    RemoveSwitches();
    EXPECT_TRUE(Exists("gui/main.usi.bin"));
    EXPECT_TRUE(Exists("gui/inc.usi.bin"));
    // The masters in memory must go, and then the source files, or the second load could succeed
    // without the caches. The .loc files stay and still supply the label's text.
    USI_File::DeleteLoadedFiles();
    m_Device->GarbageCollect();
    Remove("gui/main.usi");
    Remove("gui/inc.usi");
    auto root = Own(Load("gui/main.usi"));
    ASSERT_NE(root, nullptr);
    USI_Node_Reference* reference = Ref(root.get(), 0);
    ASSERT_EQ(reference->GetNumOfChildren(), 1);
    auto* label = static_cast<TestLabel*>(AsGroup(reference->GetChild(0))->GetChild(0));
    EXPECT_EQ(Std(label->m_Text), u"included text");
}

TEST_F(ReferenceTest, ValidateNamesTheMissingPiece)
{
    WriteInclude("inc", "x");
    // The layout stays while its text file goes, which sets up the last of the three checks. They
    // run in order: empty name, missing layout, missing text.
    Remove("gui/en/inc.loc");
    USI_Node_Reference reference;
    reference.SetName("Inc");
    ExpectStop([&] { reference.Validate(1); }, u"Reference [Inc] Consistency Failure",
               u"Include file name is an empty string");
    reference.IncludeFileName = MOS_FileName("gui/none.usi");
    ExpectStop([&] { reference.Validate(1); }, u"Reference [Inc{File:gui/none.usi}] Consistency Failure",
               u"Include file 'gui/none.usi' not found.");
    reference.IncludeFileName = MOS_FileName("gui/inc.usi");
    ExpectStop([&] { reference.Validate(0); }, u"Reference [Inc{File:gui/inc.usi}] Consistency Failure",
               u"Include file text resource'gui/en/inc.loc' not found.");
    // With checks off the node stays empty.
    MOS_CheckFlag = 0;
    // The same missing text file now gives a result of 0 instead of a stop, and both ways of
    // loading respect it.
    EXPECT_EQ(reference.Validate(1), 0);
    reference.LoadIncludeFile();
    EXPECT_EQ(reference.GetNumOfChildren(), 0);
    reference.CreateResources(1);
    EXPECT_EQ(reference.GetNumOfChildren(), 0);
    // With the text file back the reference passes, so that file was the only thing missing.
    Write("gui/en/inc.loc", TextsText({}));
    EXPECT_EQ(reference.Validate(1), 1);
}

TEST_F(ReferenceTest, IncludeCyclesStopWithTheChainNamed)
{
    Write("gui/a.usi", WindowText(ReferenceChild(0, "ToB", "gui/b.usi")));
    Write("gui/en/a.loc", TextsText({}));
    Write("gui/b.usi", WindowText(ReferenceChild(0, "ToA", "gui/a.usi")));
    Write("gui/en/b.loc", TextsText({}));
    // The chain lists the files from the outermost to the repeated one. The delete matters only if
    // the load returns, so that a failing test does not leak the tree.
    ExpectStop([] { delete Load("gui/a.usi"); }, u"USI_File::Load()",
               u"include cycle: gui/a.usi -> gui/b.usi -> gui/a.usi");
    m_Device->GarbageCollect();
    // The interrupted load must not leave a half-built master behind that a later load could pick
    // up.
    EXPECT_EQ(USI_File::FindMaster(MOS_FileName("gui/a.usi")), nullptr);

    // With checks off the load succeeds and the cycle is cut where a file would come up again: a
    // holds b, and the reference back to a stays empty.
    MOS_CheckFlag = 0;
    auto root = Own(Load("gui/a.usi"));
    ASSERT_NE(root, nullptr);
    USI_Node_Reference* toB = Ref(root.get(), 0);
    ASSERT_EQ(toB->GetNumOfChildren(), 1);
    USI_Node_Reference* toA = Ref(toB->GetChild(0), 0);
    ASSERT_NE(toA, nullptr);
    EXPECT_EQ(toA->GetNumOfChildren(), 0);
    // A layout that includes itself.
    Write("gui/self.usi", WindowText(ReferenceChild(0, "Me", "gui/self.usi")));
    Write("gui/en/self.loc", TextsText({}));
    // The checks go back on, since the shortest cycle, one file naming itself, is expected to stop
    // as well.
    MOS_CheckFlag = 1;
    ExpectStop([] { delete Load("gui/self.usi"); }, u"USI_File::Load()",
               u"include cycle: gui/self.usi -> gui/self.usi");
}

} // namespace
