/*
 * Checks how description files become a tree of typed nodes and how those nodes are then read and
 * changed. Each test starts with a graph created under the name "tarvo"; Append reads a file and
 * hangs its records below a given node, the factory turns each record's class name into a node,
 * and a typed lookup by dotted path fetches the result. The global check flag decides whether a
 * missing file stops the program or just makes Append return 0.
 */
#include "app_test_support.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "presence/sgd_options.h"

namespace
{
class SceneGraph : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        m_Graph.SceneGraph_Create(u"tarvo");
    }
    APP_SceneGraph m_Graph;
};
} // namespace

TEST_F(SceneGraph, AppendsAFileThatExistsOnlyInItsBinaryForm)
{
    // The pack holds only the name with the trailing "~" while Append is asked for the plain one,
    // so a result of 1 can come only from the binary form.
    AddPack({{"gamedata/dab-extra.des~",
              AppRecord(0, "DAB_Node", "data", "",
                        AppRecord(0, "SGD_Options", "options", "", AppRecord(0, "DAB_S32", "forceshutdown", "d0 = \"1\"\n")))}});
    DAB_Node* root = m_Graph.SceneGraph_GetRoot();
    ASSERT_EQ(m_Graph.Append(u"gamedata/dab-extra.des", 0, root, 0), 1);
    // The path starts below the root: the record "data" became a child of the root and "options" a
    // child of that.
    auto* options = root->FindNode<SGD_Options>(u"data.options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Options_IsForceShutdown(), 1);
}

TEST_F(SceneGraph, AFileThatIsNowhereStopsWhileChecksAreOn)
{
    DAB_Node* root = m_Graph.SceneGraph_GetRoot();
    const std::string stop = AppStopText([&] { m_Graph.Append(u"gamedata/missing.des", 0, root, 0); });
    // rfind with position 0 matches only at the start, so the stop text must begin with the
    // method's name and reason. The path after it is checked by its last part alone.
    EXPECT_EQ(stop.rfind("APP_SceneGraph::Append: file not found: ", 0), 0u) << stop;
    EXPECT_NE(stop.find("missing.des"), std::string::npos);

    // With checks off the same call returns 0 and the program goes on. The flag is global and has
    // to be 1 again afterwards, or later tests in this process would run without checks; the line
    // between is an EXPECT, so a failure there still reaches the reset.
    MOS_CheckFlag = 0;
    EXPECT_EQ(m_Graph.Append(u"gamedata/missing.des", 0, root, 0), 0);
    MOS_CheckFlag = 1;
}

TEST_F(SceneGraph, ClassNamesResolveInAnyCaseAndLowerCaseWithTheExactFlag)
{
    SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
    // With exact 0 the case of the name is ignored. With exact 1 the name is compared as given
    // against the lower-case form, so "SGD_Options" finds nothing while "sgd_options" does. The
    // last row is a name the factory does not know, which gives null and no stop.
    const struct
    {
        const char16_t* name;
        int exact;
        RTTI_Class* expected;
    } cases[] = {
        {u"SGD_Options", 0, SGD_Options::GetStaticClass()},
        {u"sgd_OPTIONS", 0, SGD_Options::GetStaticClass()},
        {u"SGD_Options", 1, nullptr},
        {u"sgd_options", 1, SGD_Options::GetStaticClass()},
        {u"SGB_WebRequester", 0, SGB_WebRequester::GetStaticClass()},
        {u"dab_string", 0, DAB_String::GetStaticClass()},
        {u"RTTI_Node", 0, RTTI_Node::GetStaticClass()},
        {u"SGS_ContextMenu", 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(AppNarrow(c.name));
        RTTI_Node* node = factory->Factory_CreateNode(MOS_StringT<24, 1>(c.name), c.exact);
        EXPECT_EQ(node ? node->GetClass() : nullptr, c.expected);
        // The caller owns the node the factory made; for the rows that expect null the delete does
        // nothing.
        delete node;
    }
}

TEST_F(SceneGraph, RecordsOfUnregisteredClassesAreLoggedAndSkipped)
{
    // The unknown class comes first among three siblings, so the other two are found only if the
    // reader passes over the whole record and carries on behind it. One of them is written in
    // lower case, as the factory is asked without regard to case.
    WriteText(Path("db.des"), AppRecord(0, "DAB_Node", "data", "",
                                        AppRecord(0, "EMB_Embed", "embed") + AppRecord(1, "sgd_options", "options") +
                                            AppRecord(2, "SGB_NamedPipe", "namedpipe")));
    DAB_Node* root = m_Graph.SceneGraph_GetRoot();
    // A skipped record does not make the file fail: the result is still 1.
    ASSERT_EQ(m_Graph.Append(OS_ToString(port::kernel::ProgramPath(Path("db.des"))), 1, root, 0), 1);
    EXPECT_EQ(root->Node_FindNode(u"data.embed"), nullptr);
    EXPECT_TRUE(Logged("node could not be created: EMB_Embed")) << LogText();
    EXPECT_NE(root->FindNode<SGD_Options>(u"data.options"), nullptr);
    EXPECT_NE(root->FindNode<SGB_NamedPipe>(u"data.namedpipe"), nullptr);
}

TEST_F(SceneGraph, CreatingAgainReplacesDatabaseAndFactory)
{
    // Taken while the fixture's graph is alive, so these counts include its factory and database.
    // Equal counts after the second create mean the former pair was deleted; a leak would leave
    // each one higher.
    const int32_t factories = SGB_Factory::GetStaticClass()->Class_GetInstanceCount(0);
    const int32_t bases = DAB_DataBase::GetStaticClass()->Class_GetInstanceCount(0);
    SGB_Factory* first = m_Graph.SceneGraph_GetFactory();
    m_Graph.SceneGraph_Create(u"again");
    EXPECT_NE(m_Graph.SceneGraph_GetFactory(), nullptr);
    // The new factory has to be tied to the new database, not to the one that was just replaced.
    EXPECT_EQ(m_Graph.SceneGraph_GetFactory()->m_DataBase.Get(), m_Graph.SceneGraph_GetDataBase());
    EXPECT_EQ(SGB_Factory::GetStaticClass()->Class_GetInstanceCount(0), factories);
    EXPECT_EQ(DAB_DataBase::GetStaticClass()->Class_GetInstanceCount(0), bases);
    EXPECT_EQ(AppNarrow(m_Graph.SceneGraph_GetRoot()->Node_GetName()), "again");
    (void)first;
}

TEST_F(SceneGraph, OptionsAccessorsReadAndWriteTheirChildren)
{
    // The values are chosen so that each setter below changes something: forceshutdown and
    // minimized start at 0, newuser at 1. The shadow quality is a text node on purpose, and the
    // volume has four parts, d0 to d3.
    WriteText(Path("options.des"),
              AppRecord(0, "SGD_Options", "options", "",
                        AppRecord(0, "DAB_S32", "forceshutdown", "d0 = \"0\"\n") +
                            AppRecord(1, "DAB_S32", "minimized", "d0 = \"0\"\n") +
                            AppRecord(2, "DAB_S32", "newuser", "d0 = \"1\"\n") +
                            AppRecord(3, "DAB_S32", "renderquality", "d0 = \"2\"\n") +
                            AppRecord(4, "DAB_String", "shadowquality", "d0 = \"3\"\n") +
                            AppRecord(5, "DAB_S32", "enablesound", "d0 = \"1\"\n") +
                            AppRecord(6, "DAB_F32", "volume", "d0 = \"1\"\nd1 = \"0.5\"\nd2 = \"0.25\"\nd3 = \"0\"\n") +
                            AppRecord(7, "DAB_String", "appwindowrestoreinfo", "d0 = \"10,20\"\n")));
    DAB_Node* root = m_Graph.SceneGraph_GetRoot();
    ASSERT_EQ(m_Graph.Append(OS_ToString(port::kernel::ProgramPath(Path("options.des"))), 1, root, 0), 1);
    // The record lies directly below the root here, so the path has no "data." in front.
    auto* options = root->FindNode<SGD_Options>(u"options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Options_IsForceShutdown(), 0);
    options->Options_SetForceShutdown(5);
    // Any non-zero value counts as on: 5 was set and 1 is read back.
    EXPECT_EQ(options->Options_IsForceShutdown(), 1);
    EXPECT_EQ(APP_GetForceShutdownOption(options), 1);
    // Without an options node the answer is 0, so a caller may ask before the file is loaded.
    EXPECT_EQ(APP_GetForceShutdownOption(nullptr), 0);
    options->Options_SetMinimized(1);
    EXPECT_EQ(options->Options_IsMinimized(), 1);
    EXPECT_EQ(options->Options_IsNewUser(), 1);
    options->Options_SetNewUser(0);
    EXPECT_EQ(options->Options_IsNewUser(), 0);
    EXPECT_EQ(options->Options_GetRenderQuality(), 2);
    EXPECT_EQ(options->Options_GetShadowQuality(), 0); // a text node is not an integer option
    EXPECT_EQ(options->Options_GetEnableSound(), 1);
    // Index 1 reads d1, which is 0.5. Index 7 lies past the four parts and gives 0 instead of
    // failing.
    EXPECT_FLOAT_EQ(options->Options_GetVolume(1), 0.5f);
    EXPECT_FLOAT_EQ(options->Options_GetVolume(7), 0.0f);
    EXPECT_EQ(AppNarrow(options->Options_GetAppWindowRestoreInfo()), "10,20");
    // An empty text is ignored and "10,20" stays, so this setter cannot clear the stored value;
    // the next call shows that other text replaces it.
    options->Options_SetAppWindowRestoreInfo(u"");
    EXPECT_EQ(AppNarrow(options->Options_GetAppWindowRestoreInfo()), "10,20");
    options->Options_SetAppWindowRestoreInfo(u"1,2,3");
    EXPECT_EQ(AppNarrow(options->Options_GetAppWindowRestoreInfo()), "1,2,3");
    // Events without handlers fire to nobody.
    options->SoundVolumeSet.Event_Fire(0, 1.0f);
    options->AssetToolChanged.Event_Fire(MOS_StringT<24, 1>(u"x"));
}
