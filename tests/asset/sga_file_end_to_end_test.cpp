// File assets on their whole road: requested from the asset controller of a test database, downloaded
// from a loopback web server into the download cache (or read from disk), decoded by the data loaders
// and announced from the loader's pump.
#include "asset_road.h"

#include "asset/sga_asset_file_loader.h"
#include "base/os_string_conversion.h"
#include "picture/picture_test_util.h"
#include "picture/png_test_util.h"
#include "support/net_test_servers.h"

namespace
{
using E2EText = MOS_StringT<24, 1>;

std::string E2EPng(int32_t w, int32_t h)
{
    const std::vector<uint8_t> bytes =
        EncodePNG(uint32_t(w), uint32_t(h), PNG_FORMAT_BGRA, PatternBitmap(w, h).Bitmap_GetPixels());
    return std::string(bytes.begin(), bytes.end());
}

class E2EWatcher : public RTTI_Node
{
public:
    void Watch(SGA_Asset* asset) { EVS_Connect(asset->AssetEvent, asset, this, handler, &E2EWatcher::OnEvent); }
    void OnEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record) { events.push_back(record.Arg<0>()); }

    std::vector<int32_t> events;
    EVS_HandlerTemplate<E2EWatcher> handler;
};

// Another asset controller from the same database text, on the same data folder; the services name
// it while it lives.
class E2ESecondWorld
{
public:
    explicit E2ESecondWorld(const std::filesystem::path& text)
        : m_DataBase(std::make_unique<DAB_DataBase>(u"tarvo", &m_Factory))
    {
        m_Factory.m_DataBase.Reference_Assign(m_DataBase.get());
        SGA_AssetServices& services = SGA_GetAssetServices();
        m_First = services.assetController;
        DAB_Node* root = m_DataBase->DataBase_GetRoot();
        EXPECT_EQ(m_DataBase->DataBase_Load(E2EText(text.u16string().c_str()), 1, root, 0), 1);
        m_Controller = root->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        services.assetController = m_Controller;
        if (m_Controller) m_Controller->AssetController_Start();
    }
    ~E2ESecondWorld()
    {
        if (m_Controller) m_Controller->AssetController_Shutdown();
        m_DataBase.reset(); // its assets leave while the services still name their controller
        SGA_GetAssetServices().assetController = m_First;
    }
    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }

    AssetTestFactory m_Factory;
    std::unique_ptr<DAB_DataBase> m_DataBase;
    SGA_AssetController* m_Controller = nullptr;
    SGA_AssetController* m_First = nullptr;
};
} // namespace

class FileAssetRoad : public AssetWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        AssetRoadPrepare(m_Server.url("/int/"), m_Presence);
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_Asset"] = "w,e";
        ASSERT_NE(m_Controller->AssetController_GetAssetLoader(), nullptr);
        ReleasePreloadWait(m_Controller->AssetController_GetAssetLoader());
    }
    void TearDown() override
    {
        SGA_AssetLoader::GetStaticAssetPathInternal() = E2EText();
        AssetWorld::TearDown();
    }

    void ReleasePreloadWait(SGA_AssetLoader* loader)
    {
        AssetRoadReleasePreloadWait(m_Presence, m_Clock, loader);
    }
    template <class F> bool PumpUntil(SGA_AssetLoader* loader, F done)
    {
        return AssetRoadPumpUntil(m_Clock, loader, done);
    }
    // Requests the file and pumps until its announcement; the events seen.
    std::vector<int32_t> Load(SGA_AssetController* controller, SGA_File*& file, const std::string& name,
                              uint32_t flags = 0)
    {
        const E2EText text(name.c_str());
        file = controller->AssetController_RequestFile(MOS_StringTemp(text), flags, 1);
        if (!file) return {};
        E2EWatcher watcher;
        watcher.Watch(file);
        m_AnnouncedAtOnce = !watcher.events.empty();
        PumpUntil(controller->AssetController_GetAssetLoader(), [&] { return !watcher.events.empty(); });
        return watcher.events;
    }
    size_t Requests(const std::string& path)
    {
        size_t n = 0;
        for (const auto& r : m_Server.requests())
            if (r.target.substr(0, r.target.find('?')) == path) ++n;
        return n;
    }

    nettest::LoopbackHttpServer m_Server;
    AssetRoadPresence m_Presence;
    bool m_AnnouncedAtOnce = false;
};

TEST_F(FileAssetRoad, APictureIsDownloadedOnceThenServedFromTheCache)
{
    m_Server.serveFile("/pics/face.png", E2EPng(128, 96));
    const std::string url = m_Server.url("/pics/face.png");
    SGA_File* file = nullptr;
    EXPECT_EQ(Load(m_Controller, file, url), std::vector<int32_t>{SGA_Asset::ASSET_LOADED});
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(m_AnnouncedAtOnce); // announced in a later frame
    EXPECT_EQ(file->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    PIG_Bitmap32* picture = file->File_GetPicture(0, {64, 64});
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Bitmap_GetSize(), PIG_Point(64, 64));
    EXPECT_EQ(file->File_GetPicture(0, {0, 0})->Bitmap_GetSize(), PIG_Point(128, 96));
    EXPECT_EQ(Requests("/pics/face.png"), 1u);
    m_Controller->AssetController_GetAssetLoader()->AssetLoader_SaveIndexes(0.0f);

    // Another controller on the same data folder finds the file in the download cache.
    E2ESecondWorld second(m_Folder / "assets.des");
    ASSERT_NE(second.m_Controller, nullptr);
    ASSERT_NE(second.Loader(), nullptr);
    ReleasePreloadWait(second.Loader());
    SGA_File* again = nullptr;
    EXPECT_EQ(Load(second.m_Controller, again, url), std::vector<int32_t>{SGA_Asset::ASSET_LOADED});
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, file);
    ASSERT_NE(again->File_GetPicture(0, {0, 0}), nullptr);
    EXPECT_TRUE(SameBitmap(*again->File_GetPicture(0, {0, 0}), *file->File_GetPicture(0, {0, 0})));
    EXPECT_EQ(Requests("/pics/face.png"), 1u);
}

// The download ran on a file loader's worker thread; the shutdown ends those threads, which read
// the asset services that their owner clears after it.
TEST_F(FileAssetRoad, TheShutdownEndsTheFileLoadersThreads)
{
    m_Server.serveFile("/pics/face.png", E2EPng(16, 16));
    SGA_File* file = nullptr;
    EXPECT_EQ(Load(m_Controller, file, m_Server.url("/pics/face.png")), std::vector<int32_t>{SGA_Asset::ASSET_LOADED});
    SGA_AssetLoader* loader = m_Controller->AssetController_GetAssetLoader();
    const auto threads = [&]
    {
        int32_t n = 0;
        for (SGA_AssetFileLoader* fileLoader : loader->AssetLoader_GetFileLoaders())
            n += fileLoader->Executor_GetThreadCount(-1);
        return n;
    };
    EXPECT_GT(threads(), 0);
    m_Controller->AssetController_Shutdown();
    EXPECT_EQ(threads(), 0);
}

// A host that takes the request and does not answer holds up its own download only: a request to
// another host that falls to the same file loader is taken by an idle one.
TEST_F(FileAssetRoad, AHostThatDoesNotAnswerHoldsUpNoRequestToAnotherHost)
{
    nettest::LoopbackHttpServer silent;
    ASSERT_TRUE(silent.ok());
    nettest::HttpReply never;
    never.hold = true;
    never.body = E2EPng(4, 4);
    silent.route("/pics/stuck.png", never);
    SGA_AssetLoader* loader = m_Controller->AssetController_GetAssetLoader();
    SGA_File* stuck =
        m_Controller->AssetController_RequestFile(MOS_StringTemp(E2EText(silent.url("/pics/stuck.png").c_str())), 0, 1);
    ASSERT_NE(stuck, nullptr);
    ASSERT_TRUE(PumpUntil(loader, [&] { return !silent.requests().empty(); }));

    // Pictures from the answering host until one falls to the stuck picture's file loader. A file's
    // loader follows its node id; each request takes a run of ids whose length may be a multiple
    // of the loaders' count, so set-up nodes made between two requests move the next file's id
    // onto the stuck one's loader.
    const uint64_t loaders = SGA_AssetLoader::NUM_OF_FILE_LOADERS;
    SGA_File* behind = nullptr;
    uint64_t previous = 0;
    uint64_t spacers = 0;
    for (uint64_t i = 0; i < 4 * loaders && !behind; ++i)
    {
        const std::string path = "/pics/p" + std::to_string(i) + ".png";
        m_Server.serveFile(path, E2EPng(8, 8));
        SGA_File* file =
            m_Controller->AssetController_RequestFile(MOS_StringTemp(E2EText(m_Server.url(path).c_str())), 0, 1);
        ASSERT_NE(file, nullptr);
        const uint64_t id = file->Node_GetId();
        if (id % loaders == stuck->Node_GetId() % loaders) behind = file;
        // The ids one request took, and the spacers that bring the next file to the stuck loader.
        const uint64_t taken = i ? id - previous - spacers : 0;
        spacers = (stuck->Node_GetId() % loaders + 2 * loaders - (id + taken) % loaders) % loaders;
        for (uint64_t k = 0; k < spacers; ++k) RTTI_Node spacer;
        previous = id;
        ASSERT_TRUE(AssetRoadPumpUntilFinal(m_Clock, loader, file)) << path << " did not load in time";
        EXPECT_EQ(file->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded) << path;
    }
    ASSERT_NE(behind, nullptr);
    EXPECT_NE(stuck->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded) << "the silent host still holds its answer";
    silent.release();
    EXPECT_TRUE(AssetRoadPumpUntilFinal(m_Clock, loader, stuck));
}

TEST_F(FileAssetRoad, MissingAndOversizedFilesEndCorrupted)
{
    DAB_Node* limit = Add(m_Options, u"dab_s32", u"maxfileassetsize");
    static_cast<DAB_S32*>(limit)->S32_SetValue(1, 0);
    m_Server.serveFile("/files/big.txt", std::string((1u << 20) + 1, 'x'));
    m_Server.serveFile("/files/fine.txt", "fine");
    const struct
    {
        const char* name;
        int32_t event;
        int32_t state;
        const char* line;
    } cases[] = {
        {"files/gone.png", SGA_Asset::ASSET_CORRUPTED, SGA_Asset::ASSET_STATE::corrupted,
         "file not found, status: 404"},
        {"files/big.txt", SGA_Asset::ASSET_CORRUPTED, SGA_Asset::ASSET_STATE::corrupted,
         "error loading binary file: "},
        {"files/fine.txt", SGA_Asset::ASSET_LOADED, SGA_Asset::ASSET_STATE::loaded, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.m_Lines.clear();
        SGA_File* file = nullptr;
        EXPECT_EQ(Load(m_Controller, file, m_Server.url(std::string("/") + c.name)), std::vector<int32_t>{c.event});
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->m_State.m_Value, c.state);
        if (c.line)
        {
            EXPECT_TRUE(HasLine(m_Log, c.line)) << c.line;
        }
    }
}

TEST_F(FileAssetRoad, LocalOnlyServesFilesFromDisk)
{
    const std::filesystem::path path = m_Folder / "disk.png";
    {
        std::ofstream out(path, std::ios::binary);
        out << E2EPng(20, 10);
    }
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-local"), MOS_StringTemp());
    E2ESecondWorld local(m_Folder / "assets.des");
    ASSERT_NE(local.Loader(), nullptr);
    EXPECT_TRUE(local.Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_LOCAL_ONLY);
    ReleasePreloadWait(local.Loader());
    const size_t before = m_Server.requests().size();
    SGA_File* file = nullptr;
    EXPECT_EQ(Load(local.m_Controller, file, path.string()), std::vector<int32_t>{SGA_Asset::ASSET_LOADED});
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->File_GetScaledPicture(0, {10, 10}), nullptr);
    EXPECT_EQ(file->File_GetScaledPicture(0, {10, 10})->Bitmap_GetSize(), PIG_Point(10, 4));
    EXPECT_EQ(m_Server.requests().size(), before);
}
