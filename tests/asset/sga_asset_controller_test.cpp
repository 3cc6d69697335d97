#include "asset_test_world.h"

#include "application/src/application_main/app_scene_graph.h"
#include "support/asset_host_stand_in.h"
#include "support/test_paths.h"

#include <algorithm>

namespace
{
bool ControllerLogHas(const LogCapture& log, const std::string& line)
{
    return std::find(log.m_Lines.begin(), log.m_Lines.end(), line) != log.m_Lines.end();
}

const std::string kRequestInfo = "[INFO]  SGA_AssetController::AssetController_RequestAsset() - ";
} // namespace

using AssetController = AssetWorld;

TEST_F(AssetController, KeysAndIdentity)
{
    const struct
    {
        int kind;
        const char16_t* name;
        const char* key;
    } cases[] = {
        {3, u"foo", "Zm9v"},
        {1, u"chair", "Y2hhaXI="},
        {1, u"Chair", "Q2hhaXI="},
        {7, u"a/b.png", "YS9iLnBuZw=="},
        {8, u"kl\u00e4nge", "a2zDpG5nZQ=="},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        SGA_Asset* asset = Request(c.kind, c.name);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(Narrow(asset->Node_GetName()), c.key);
        EXPECT_EQ(asset->Node_GetParent(), List(c.kind)); // a direct child, also with "/" and "."
        EXPECT_EQ(asset->Asset_GetKind(), c.kind);
        EXPECT_EQ(Request(c.kind, c.name), asset); // the same name again: the same object
    }
    EXPECT_NE(Request(1, u"chair"), Request(1, u"Chair"));
    EXPECT_EQ(List(1)->Node_GetNumOfChildren(), 2);

    // An empty name: null with the INFO line. A name that is not valid text (a lone surrogate) has
    // no key: null as a failed creation, never an asset under an empty name.
    EXPECT_EQ(Request(3, u""), nullptr);
    EXPECT_TRUE(ControllerLogHas(m_Log, kRequestInfo + "no file name given!"));
    const char16_t broken[] = {u'a', char16_t(0xD800), u'b', 0};
    EXPECT_EQ(Request(3, broken), nullptr);
    EXPECT_TRUE(ControllerLogHas(m_Log, kRequestInfo + "asset could not be created"));
    EXPECT_EQ(List(3)->Node_GetChild(u"", 0), nullptr);

    // By class name: exact names only; the file and smiley requests check the class of the result.
    const char16_t* classes[] = {u"SGA_Animation", u"SGA_Visual", u"SGA_Avatar", u"SGA_File", u"SGA_Face",
                                 u"SGA_Smiley",    u"SGA_Poke",   u"SGA_Texture", u"SGA_Sound"};
    for (int kind = 0; kind < 9; ++kind)
    {
        SCOPED_TRACE(kind);
        SGA_Asset* asset = m_Controller->AssetController_RequestAssetByClassName(MOS_StringTemp(classes[kind]),
                                                                                 MOS_StringTemp(u"x"), 0, 1);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->Asset_GetKind(), kind);
    }
    const size_t lines = m_Log.m_Lines.size();
    for (const char16_t* other : {u"SGA_Asset", u"sga_file", u"SGA_File ", u""})
        EXPECT_EQ(m_Controller->AssetController_RequestAssetByClassName(MOS_StringTemp(other), MOS_StringTemp(u"x"),
                                                                        0, 1),
                  nullptr);
    EXPECT_EQ(m_Log.m_Lines.size(), lines); // without a message
    EXPECT_EQ(m_Controller->AssetController_RequestFile(MOS_StringTemp(u"x"), 0, 1), Request(3, u"x"));
    EXPECT_EQ(m_Controller->AssetController_RequestSmiley(MOS_StringTemp(u"x"), 0, 1), Request(5, u"x"));
}

TEST_F(AssetController, FailedCreations)
{
    // Kind 9 and above have no asset class.
    for (int kind : {9, 12})
    {
        SCOPED_TRACE(kind);
        m_Log.m_Lines.clear();
        EXPECT_EQ(m_Controller->AssetController_CreateAssetByType(kind, MOS_StringTemp(u"Zm9v")), nullptr);
        EXPECT_EQ(m_Log.m_Lines, std::vector<std::string>{"[ERROR] SGA_AssetController::"
                                                          "AssetController_CreateAssetByType() - illegal asset type"});
    }
    // A request whose creation fails: null with the key. Kind 9 (no list node, no class), a missing
    // list node, a template that is not an asset, a missing template.
    m_Log.m_Lines.clear();
    EXPECT_EQ(Request(9, u"foo"), nullptr);
    EXPECT_EQ(m_Log.m_Lines, (std::vector<std::string>{
                                 "[ERROR] SGA_AssetController::AssetController_CreateAssetByType() - illegal asset type",
                                 kRequestInfo + "asset could not be createdZm9v"}));
    DAB_Node* textures = List(7);
    m_Factory.Factory_DeleteNode(&textures, 0, 1);
    m_Log.m_Lines.clear();
    EXPECT_EQ(Request(7, u"foo"), nullptr);
    EXPECT_EQ(m_Log.m_Lines, std::vector<std::string>{kRequestInfo + "asset could not be createdZm9v"});

    DAB_Node* templates = Root()->Node_GetChildByPath(u"asset.template", 0);
    DAB_Node* poke = templates->Node_GetChild(u"poke", 0);
    m_Factory.Factory_DeleteNode(&poke, 0, 1);
    Add(templates, u"dab_string", u"poke");
    DAB_Node* sound = templates->Node_GetChild(u"sound", 0);
    m_Factory.Factory_DeleteNode(&sound, 0, 1);
    const int32_t before = m_Factory.m_Live.ListDLL_GetCount();
    for (int kind : {6, 8})
    {
        SCOPED_TRACE(kind);
        m_Log.m_Lines.clear();
        EXPECT_EQ(Request(kind, u"bar"), nullptr);
        EXPECT_EQ(m_Log.m_Lines, std::vector<std::string>{kRequestInfo + "asset could not be createdYmFy"});
        EXPECT_EQ(List(kind)->Node_GetNumOfChildren(), 0);
    }
    EndFrame();
    EXPECT_EQ(m_Factory.m_Live.ListDLL_GetCount(), before); // the refused copy is gone
}

TEST_F(AssetController, GarbageCollection)
{
    m_Clock.SetSeconds(10.0);
    RTTI_Reference<SGA_Asset> held;
    SGA_Asset* idle = Request(3, u"idle");
    SGA_Asset* again = Request(3, u"again");
    SGA_Asset* kept = Request(3, u"kept", SGA_Asset::REQUEST_KEEP);
    kept->m_RequestFlags |= SGA_Asset::REQUEST_KEEP; // what the loader stores of the request
    SGA_Asset* avatar = Request(2, u"avatar");
    EXPECT_FLOAT_EQ(idle->m_ReleaseTime, 11.0f);
    EXPECT_TRUE(m_Controller->AssetController_IsListed(idle));

    // Referenced again within the second: out of the list, release time -1.
    held = again;
    EXPECT_FALSE(m_Controller->AssetController_IsListed(again));
    EXPECT_EQ(again->m_ReleaseTime, -1.0f);

    m_Clock.SetSeconds(10.999);
    EXPECT_EQ(m_Controller->AssetController_GarbageCollect(), 0);
    m_Clock.SetSeconds(11.0);
    EXPECT_EQ(m_Controller->AssetController_GarbageCollect(), 1);
    // The deleted asset has left its list node at once; it is destroyed with the frame's deletions.
    EXPECT_EQ(List(3)->Node_GetChild(u"aWRsZQ==", 0), nullptr);
    const int32_t files = SGA_File::GetStaticClass()->Class_GetInstanceCount(0);
    EndFrame();
    EXPECT_EQ(SGA_File::GetStaticClass()->Class_GetInstanceCount(0), files - 1);
    EXPECT_EQ(Request(3, u"again"), again);

    // Released again: one more second from now.
    m_Clock.SetSeconds(20.0);
    held.Reference_Set(nullptr);
    EXPECT_FLOAT_EQ(again->m_ReleaseTime, 21.0f);
    m_Clock.SetSeconds(100.0);
    EXPECT_EQ(m_Controller->AssetController_GarbageCollect(), 1); // "again"; kept and avatar stay
    EXPECT_EQ(Request(3, u"kept"), kept);
    EXPECT_EQ(Request(2, u"avatar"), avatar);

    // Stress level 2: everything unreferenced goes, the kept one too, but never an avatar.
    m_Memory.m_Level = 1;
    EXPECT_EQ(m_Controller->AssetController_GarbageCollect(), 0);
    m_Memory.m_Level = 2;
    SGA_Asset* fresh = Request(7, u"fresh");
    EXPECT_EQ(m_Controller->AssetController_GarbageCollect(), 2); // kept and fresh (not yet due)
    EXPECT_EQ(List(7)->Node_GetNumOfChildren(), 0);
    (void)fresh;
    EXPECT_EQ(Request(2, u"avatar"), avatar);
    m_Memory.m_Level = 3;
    EXPECT_EQ(m_Controller->AssetController_GarbageCollect(), 0);
    EndFrame();
}

TEST_F(AssetController, HeartBeatAndRequestedCollections)
{
    Request(0, u"first");
    m_Clock.SetSeconds(0.5);
    Request(0, u"second");
    // The heart-beat collects at 60 beats per second.
    m_Beat.HeartBeat_Tick(0.5f); // the first tick starts the beat
    m_Clock.SetSeconds(1.2);
    m_Beat.HeartBeat_Tick(1.2f);
    EXPECT_EQ(List(0)->Node_GetNumOfChildren(), 1);

    // RequestGarbageCollection: two passes; the second collects what became due in between.
    struct Ui : RTTI_Node, SGA_InterfaceEvents
    {
        RTTI_Node* InterfaceEvents_GetSender() override { return this; }
    };
    {
        Ui ui;
        SGA_GetAssetServices().interfaceController = &ui;
        m_Controller->AssetController_Start(); // now with the interface controller's events
        SGA_GetAssetServices().interfaceController = nullptr;

        SGA_Asset* a = Request(4, u"a");
        SGA_Asset* b = Request(4, u"b");
        m_Controller->m_CollectionLists[4].ListDLL_AppendNode(&a->m_ControllerLink);
        m_Controller->m_CollectionLists[4].ListDLL_AppendNode(&b->m_ControllerLink);
        a->m_ReleaseTime = 0.0f;
        b->m_ReleaseTime = 3.0f;
        m_Clock.SetSeconds(2.0);
        ui.RequestGarbageCollection.Event_Fire();
        EXPECT_EQ(List(4)->Node_GetNumOfChildren(), 1);
        EXPECT_EQ(List(0)->Node_GetNumOfChildren(), 0); // "second", due at 1.5
        m_Clock.SetSeconds(3.0);
        ui.RequestGarbageCollection.Event_Fire();
        EXPECT_EQ(List(4)->Node_GetNumOfChildren(), 0);
    }

    // "-showgarbage" with "-donottell": one INFO line per deleted asset.
    Request(6, u"shown")->m_FileName = MOS_StringTemp(u"shown.pok");
    m_Clock.SetSeconds(10.0);
    m_Log.m_Lines.clear();
    m_Controller->AssetController_GarbageCollect();
    EXPECT_TRUE(m_Log.m_Lines.empty());
    Request(6, u"shown")->m_FileName = MOS_StringTemp(u"shown.pok");
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-showgarbage"), MOS_StringTemp());
    m_Clock.SetSeconds(20.0);
    m_Controller->AssetController_GarbageCollect();
    EXPECT_TRUE(m_Log.m_Lines.empty());
    Request(6, u"shown")->m_FileName = MOS_StringTemp(u"shown.pok");
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-donottell"), MOS_StringTemp());
    m_Clock.SetSeconds(30.0);
    m_Controller->AssetController_GarbageCollect();
    EXPECT_EQ(m_Log.m_Lines,
              std::vector<std::string>{"[INFO]  SGA_AssetController::AssetController_GarbageCollect() - asset "
                                       "deleted, type: AssetTestPoke, name: shown.pok"});
    EndFrame();
}

TEST_F(AssetController, RequestFlagsAndQuality)
{
    // A kept asset carries the keep flag into a later request that does not ask for it.
    // The loader takes a request of an asset on its way only once the asset is back at created.
    const auto restart = [&](SGA_Asset* asset)
    {
        m_Controller->AssetController_GetAssetLoader()->AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::created);
    };
    SGA_Asset* kept = Request(7, u"kept", SGA_Asset::REQUEST_KEEP | SGA_Asset::REQUEST_URGENT);
    EXPECT_EQ(kept->m_RequestFlags, SGA_Asset::REQUEST_KEEP | SGA_Asset::REQUEST_URGENT);
    restart(kept);
    Request(7, u"kept", SGA_Asset::REQUEST_NO_CACHE_BUSTING);
    EXPECT_EQ(kept->m_RequestFlags, SGA_Asset::REQUEST_KEEP | SGA_Asset::REQUEST_NO_CACHE_BUSTING);
    EXPECT_EQ(kept->m_RemoteFile.priority, 1);
    restart(kept);
    Request(7, u"kept", 0, 5);
    EXPECT_EQ(kept->m_RemoteFile.priority, 5);

    // "-reload": every request carries 0x1, also one of an asset that exists already.
    SGA_Asset* old = Request(1, u"old");
    EXPECT_EQ(old->m_RequestFlags, 0u);
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-reload"), MOS_StringTemp());
    restart(old);
    EXPECT_EQ(Request(1, u"old")->m_RequestFlags, SGA_Asset::REQUEST_RELOAD);
    EXPECT_EQ(Request(1, u"new", SGA_Asset::REQUEST_URGENT)->m_RequestFlags,
              SGA_Asset::REQUEST_RELOAD | SGA_Asset::REQUEST_URGENT);

    // The low-bandwidth decision becomes the quality level of the request.
    bool videoMode = false;
    TST_AssetHost host;
    host.videoMode = [&] { return videoMode; };
    const struct
    {
        const char16_t* option; // type of "lowbandwidth" (null: none)
        int32_t value;
        bool video;
        uint32_t flags;
        int32_t level;
    } cases[] = {
        {u"dab_s32", 1, false, 0, 1},
        {u"dab_s32", -3, false, 0, 1},
        {u"dab_s32", 0, false, 0, 0},
        {nullptr, 0, false, 0, 0},
        {u"dab_string", 1, false, 0, 0},
        {u"dab_s32", 1, true, 0, 0},
        {u"dab_s32", 1, false, SGA_Asset::REQUEST_FULL_QUALITY, 0},
        {u"dab_s32", 1, false, SGA_Asset::REQUEST_LOCAL_FILE, 0},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index);
        if (DAB_Node* option = m_Options->Node_GetChild(u"lowbandwidth", 0)) m_Factory.Factory_DeleteNode(&option, 0, 1);
        if (c.option)
        {
            DAB_Node* option = Add(m_Options, c.option, u"lowbandwidth");
            if (auto* number = dynamic_cast<DAB_S32*>(option)) number->S32_SetValue(c.value, 0);
            if (auto* text = dynamic_cast<DAB_String*>(option)) text->String_SetValue(MOS_StringTemp(u"1"), 0);
        }
        videoMode = c.video;
        const std::u16string name = u"q" + std::u16string(1, char16_t(u'a' + index++));
        SGA_Asset* asset = Request(1, name.c_str(), c.flags);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->m_QualityLevel, c.level);
        // The level decides the visual's cache name.
        EXPECT_EQ(Narrow(asset->Asset_GetCacheName()).find("_sd") != std::string::npos, c.level == 1);
    }
}

TEST_F(AssetController, StartAndInterfaceEvents)
{
    // The remote path options reach the loader; an absent one sets an empty folder.
    SGA_AssetLoader* loader = m_Controller->AssetController_GetAssetLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(Narrow(loader->AssetLoader_GetRemoteFolder(7)), "http://t.example.org/tex/");
    EXPECT_EQ(loader->AssetLoader_GetRemoteFolder(0).StringMemory_GetLength(), 0);
    EXPECT_EQ(Narrow(m_Controller->AssetController_GetTextureFolder()), "dds/");
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(m_Controller, 60, RTTI_HeartBeat::MODE_LATEST), 0); // registered

    struct Ui : RTTI_Node, SGA_InterfaceEvents
    {
        RTTI_Node* InterfaceEvents_GetSender() override { return this; }
    } ui;
    SGA_GetAssetServices().interfaceController = &ui;
    m_Controller->AssetController_Start();
    ui.SetAssetPath.Event_Fire(1, MOS_StringT<24, 1>(u"http://v.example.org/"));
    EXPECT_EQ(Narrow(loader->AssetLoader_GetRemoteFolder(1)), "http://v.example.org/");

    // Smiley packs: -1 clears the selection, and so does a number no inventory item has.
    for (int32_t pack : {-1, 7})
    {
        SCOPED_TRACE(pack);
        m_Controller->m_SelectedSmileyPack = Request(5, u"pack");
        ASSERT_NE(m_Controller->AssetController_GetSelectedSmileyPack(), nullptr);
        ui.SelectSmileyPack.Event_Fire(pack);
        EXPECT_EQ(m_Controller->AssetController_GetSelectedSmileyPack(), nullptr);
    }
    SGA_GetAssetServices().interfaceController = nullptr;

    // Look-ups by job identifier: the first match in kind order.
    SGA_Asset* a = Request(3, u"a");
    SGA_Asset* b = Request(6, u"b");
    a->m_FileJob.m_Value = 5;
    b->m_FileJob.m_Value = 5;
    b->m_DataJob.m_Value = 9;
    a->m_CacheRequest.m_Value = 11;
    EXPECT_EQ(m_Controller->AssetController_GetAssetByFileJob({5}), a);
    EXPECT_EQ(m_Controller->AssetController_GetAssetByDataJob({9}), b);
    EXPECT_EQ(m_Controller->AssetController_GetAssetByCacheRequest({11}), a);
    EXPECT_EQ(m_Controller->AssetController_GetAssetByCacheRequest({12}), nullptr);

    // The texture submitter loses its children and stays; the shutdown takes the loader off the
    // heart-beat.
    DAB_Node* submitter = Add(m_Controller, u"dab_node", u"texturesubmitter");
    Add(submitter, u"dab_node", u"one");
    Add(submitter, u"dab_node", u"two");
    m_Controller->AssetController_ClearTextureSubmitter();
    EXPECT_EQ(submitter->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_Controller->Node_GetChild(u"texturesubmitter", 0), submitter);
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(loader, 60, RTTI_HeartBeat::MODE_LATEST), 0); // the set-up added it
    m_Controller->AssetController_Shutdown();
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(loader, 60, RTTI_HeartBeat::MODE_LATEST), 1); // it had left
    EndFrame();
}

// The program's own configuration: the controller, its kind lists, its loader and the templates
// of the kinds that exist.
TEST(AssetControllerContent, ProgramDatabase)
{
    CachePlatform platform;
    const std::string content = std::string(TARVO_TEST_FIXTURES) + "/../../content/dab-tarvo.des";
    APP_SceneGraph graph;
    graph.SceneGraph_Create(u"tarvo");
    DAB_Node* root = graph.SceneGraph_GetRoot();
    ASSERT_NE(graph.Append(MOS_StringT<24, 1>(std::filesystem::path(content).u16string().c_str()), 1, root, -1), 0);
    auto* controller = root->FindNode<SGA_AssetController>(u"asset.assetcontroller");
    ASSERT_NE(controller, nullptr);
    SGA_AssetServices& services = SGA_GetAssetServices();
    services.dataBase = graph.SceneGraph_GetDataBase();
    services.assetController = controller;
    controller->AssetController_Start();
    EXPECT_NE(controller->AssetController_GetAssetLoader(), nullptr);
    for (int kind = 0; kind < 9; ++kind) EXPECT_NE(controller->AssetController_GetKindList(kind), nullptr) << kind;
    SGA_File* file = controller->AssetController_RequestFile(MOS_StringTemp(u"http://h.example.org/a.png"), 0, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Narrow(file->m_FileName), "a.png");
    EXPECT_NE(controller->AssetController_RequestSmiley(MOS_StringTemp(u"pack1"), 0, 1), nullptr);
    // Every service node of the definition is made and found.
    EXPECT_NE(controller->AssetController_GetFileUploader(), nullptr);
    EXPECT_NE(controller->AssetController_GetMediaSelector(), nullptr);
    EXPECT_NE(controller->AssetController_GetTextureManager(), nullptr);
    EXPECT_NE(controller->FindNode<DAB_String>(u"PathAnimation"), nullptr);
    // The deployment's hosts are settings, empty here: no kind has a host.
    EXPECT_NE(controller->Node_GetChild(u"texturesubmitter", 0), nullptr);
    for (int kind = 0; kind < SGA_AssetFileHosts::KIND_COUNT; ++kind)
        EXPECT_EQ(controller->AssetController_GetAssetLoader()->AssetLoader_GetFileHosts().FileHosts_GetHosts(kind).m_List.ListDLL_GetCount(), 0);
    controller->AssetController_Shutdown();
    services = SGA_AssetServices();
}
