// Texture assets on their whole road from a loopback web server: texture sets that report each
// arrival and the first time all have arrived, the manager's list of sets, and a particle emitter
// that draws with a texture asset.
#include "asset/kinds/sga_texture_manager.h"

#include "asset/asset_road.h"
#include "asset/kinds/texture_test_world.h"
#include "data/jsn_json.h"
#include "render/dre_texture.h"
#include "render/dx11_particle.h"
#include "render/scene/ren_emitter.h"
#include "support/net_test_servers.h"

namespace
{
using SetText = MOS_StringT<24, 1>;

// Records a set's events.
class SetWatcher : public RTTI_Node
{
public:
    // Connects both events to handlers that are members of the watcher. The tests declare the
    // watcher after its set, so it's destroyed first.
    explicit SetWatcher(SGA_TextureManager::TextureSet& set)
    {
        EVS_Connect(set.TextureAssetUpdated, &set, this, m_Updated, &SetWatcher::OnUpdated);
        EVS_Connect(set.TextureSetInitiallyLoaded, &set, this, m_Loaded, &SetWatcher::OnLoaded);
    }
    // The event's argument is the entry's name, not its value or the URL. Names are kept in order
    // of arrival.
    void OnUpdated(const EVS_RecordT<SetText>& record) { updated.push_back(Narrow(record.Arg<0>())); }
    void OnLoaded(const EVS_RecordT<>&) { ++loaded; }

    std::vector<std::string> updated;
    // A count rather than a flag, so that a second report would show.
    int loaded = 0;
    EVS_HandlerTemplate<SetWatcher> m_Updated, m_Loaded;
};

std::vector<uint8_t> SetSpark()
{
    // Plain white and opaque, so whatever tints the texture appears in its own colour, which the
    // emitter test relies on.
    return TextureTestPicture(2, 4, 4, [](int32_t, int32_t) { return PIG_Color::BGRA_U8{255, 255, 255, 255}; });
}
} // namespace

// Serves texture files from a loopback server and drives the asset loader frame by frame, so that
// a test goes through request, download and data job. Nothing advances unless a test pumps frames.
class TextureRoad : public TextureWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        AssetRoadPrepare(m_Server.url("/int/"), m_Presence);
        TextureWorld::SetUp();
        // A failed ASSERT in the base class returns only from the base's SetUp, so it has to be
        // checked here before the loader is used.
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(AssetRoadReleasePreloadWait(m_Presence, m_Clock, Loader()));
    }
    void TearDown() override
    {
        // The path is static and outlives the fixture. It's emptied so that no later test inherits
        // an address of this server.
        SGA_AssetLoader::GetStaticAssetPathInternal() = SetText();
        TextureWorld::TearDown();
    }
    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }
    template <class F> bool PumpUntil(F done) { return AssetRoadPumpUntil(m_Clock, Loader(), done); }
    // Runs a fixed number of frames, used where a test wants to show that nothing further happens.
    void Pump(int frames)
    {
        for (int i = 0; i < frames; ++i) AssetRoadFrame(m_Clock, Loader());
    }
    void Serve(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        m_Server.serveFile(path, std::string(bytes.begin(), bytes.end()));
    }
    // Ends in a slash, since a set puts the entry's name directly behind it: "a.png" is requested
    // as ".../tex/a.png".
    SetText Prefix() const { return SetText(m_Server.url("/tex/").c_str()); }
    size_t Requests(const std::string& path)
    {
        size_t n = 0;
        // The query is cut off before comparing, so "/tex/a.png?x=1" counts as "/tex/a.png".
        // Without a question mark find gives npos and substr keeps the whole target.
        for (const auto& r : m_Server.requests())
            if (r.target.substr(0, r.target.find('?')) == path) ++n;
        return n;
    }

    nettest::LoopbackHttpServer m_Server;
    AssetRoadPresence m_Presence;
};

TEST_F(TextureRoad, TheManagerListsItsSetsWithoutOwningThem)
{
    SGA_TextureManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    // Constructing a set is enough to list it with the manager. The pointers let the test choose
    // when each set dies.
    auto first = std::make_unique<SGA_TextureManager::TextureSet>();
    auto second = std::make_unique<SGA_TextureManager::TextureSet>();
    EXPECT_EQ(manager->m_TextureSets.ListDLL_GetCount(), 2);
    // The older set stays at the front, so new sets are appended.
    EXPECT_EQ(manager->m_TextureSets.ListDLL_GetFirst()->Node_GetItem(), first.get());
    // A dying set takes itself off the list; otherwise the manager would keep a link to freed
    // memory.
    first.reset();
    EXPECT_EQ(manager->m_TextureSets.ListDLL_GetCount(), 1);
    // The manager goes first: the set lives on, unlisted.
    DAB_Node* node = manager;
    m_Factory.Factory_DeleteNode(&node, 0, 1);
    EXPECT_EQ(second->m_ManagerLink.Node_GetList(), nullptr);
    // Destroying a set after its manager must work too, since its link no longer belongs to a
    // list.
    second.reset();
    // Without a manager a set stays unlisted.
    SGA_TextureManager::TextureSet alone;
    EXPECT_EQ(alone.m_ManagerLink.Node_GetList(), nullptr);
}

TEST_F(TextureRoad, EntriesByNameIgnoringCase)
{
    SGA_TextureManager::TextureSet set;
    set.TextureSet_AddEntry(MOS_StringTemp(u"Wood"), MOS_StringTemp(u"oak"), 3);
    // The same name in other capitals is a duplicate, and the first entry wins: "oak" with
    // priority 3 stays. The entry with an empty name below is refused, while "stone" with an empty
    // value is kept, which makes two entries.
    set.TextureSet_AddEntry(MOS_StringTemp(u"WOOD"), MOS_StringTemp(u"pine"), 1);
    set.TextureSet_AddEntry(MOS_StringTemp(u""), MOS_StringTemp(u"none"), 1);
    set.TextureSet_AddEntry(MOS_StringTemp(u"stone"), MOS_StringTemp(u""), 2);
    EXPECT_EQ(set.TextureSet_GetCount(), 2);
    ASSERT_NE(set.TextureSet_FindEntry(MOS_StringTemp(u"wOOd")), nullptr);
    EXPECT_EQ(set.TextureSet_FindEntry(MOS_StringTemp(u"wOOd"))->priority, 3);
    EXPECT_EQ(Narrow(set.TextureSet_GetValue(MOS_StringTemp(u"WOOD"))), "oak");
    // An unknown name yields an empty text, just as an entry with an empty value would.
    EXPECT_EQ(Narrow(set.TextureSet_GetValue(MOS_StringTemp(u"glass"))), "");
    // The entry exists, but textures are attached by TextureSet_RequestTextures, which hasn't run
    // yet.
    EXPECT_EQ(set.TextureSet_GetTexture(MOS_StringTemp(u"wood")), nullptr);
    // With two entries the valid indexes are 0 and 1. Both 2 and -1 give nullptr instead of
    // reading outside the list.
    EXPECT_EQ(set.TextureSet_GetTextureAt(2), nullptr);
    EXPECT_EQ(set.TextureSet_GetTextureAt(-1), nullptr);
    // Entries without textures are not loaded; an empty set is, yet never reports.
    EXPECT_FALSE(set.TextureSet_IsLoaded(true));
    SGA_TextureManager::TextureSet empty;
    SetWatcher watcher(empty);
    empty.TextureSet_RequestTextures(MOS_StringTemp(Prefix()));
    // Gives an unwanted report ten frames in which to turn up.
    Pump(10);
    EXPECT_TRUE(empty.TextureSet_IsLoaded(false));
    EXPECT_TRUE(empty.TextureSet_IsLoaded(true));
    EXPECT_EQ(watcher.loaded, 0);
    EXPECT_TRUE(watcher.updated.empty());
}

TEST_F(TextureRoad, ASetReportsEachArrivalAndOnceWhenAllHaveArrived)
{
    Serve("/tex/a.png", SetSpark());
    Serve("/tex/b.pngc", TextureTestEnvelope(SetSpark()));
    SGA_TextureManager::TextureSet set;
    SetWatcher watcher(set);
    set.TextureSet_AddEntry(MOS_StringTemp(u"a.png"), MOS_StringTemp(u"first"), 2);
    set.TextureSet_AddEntry(MOS_StringTemp(u"b.pngc"), MOS_StringTemp(u"second"), 1);
    set.TextureSet_RequestTextures(MOS_StringTemp(Prefix()));
    // The lookup ignores case, yet the request keeps the entry's own spelling, as the next check
    // shows.
    SGA_Texture* a = set.TextureSet_GetTexture(MOS_StringTemp(u"A.PNG"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Narrow(a->m_RequestedName), m_Server.url("/tex/a.png"));
    // The entry's priority is passed on to the download.
    EXPECT_EQ(a->m_RemoteFile.priority, 2);
    EXPECT_FALSE(set.TextureSet_IsLoaded(false));
    ASSERT_TRUE(PumpUntil([&] { return watcher.loaded > 0; }));
    // Further frames after the first report, so that a repeated one would raise the count above 1.
    Pump(10);
    // The two downloads may finish in either order, so the names are sorted before comparing.
    std::sort(watcher.updated.begin(), watcher.updated.end());
    EXPECT_EQ(watcher.updated, (std::vector<std::string>{"a.png", "b.pngc"}));
    EXPECT_EQ(watcher.loaded, 1);
    EXPECT_TRUE(set.TextureSet_IsLoaded(false));
    for (int32_t i = 0; i < 2; ++i)
    {
        SGA_Texture* texture = set.TextureSet_GetTextureAt(i);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->Texture_GetData(), nullptr);
        EXPECT_NE(texture->Texture_GetTexture(false, 0, {0, 0}, false), nullptr);
    }

    // Loaded textures still report to another set through their re-announcement.
    SGA_TextureManager::TextureSet again;
    SetWatcher second(again);
    again.TextureSet_AddEntry(MOS_StringTemp(u"a.png"), MOS_StringTemp(u""), 1);
    again.TextureSet_RequestTextures(MOS_StringTemp(Prefix()));
    // Both sets share one asset for the same address. That is why the host sees a single request
    // for a.png, and why the first watcher's count stays at 1.
    EXPECT_EQ(again.TextureSet_GetTextureAt(0), a);
    ASSERT_TRUE(PumpUntil([&] { return second.loaded > 0; }));
    EXPECT_EQ(second.updated, std::vector<std::string>{"a.png"});
    EXPECT_EQ(Requests("/tex/a.png"), 1u);
    EXPECT_EQ(watcher.loaded, 1);

    // A cleared set starts over.
    set.TextureSet_Clear();
    EXPECT_EQ(set.TextureSet_GetCount(), 0);
    set.TextureSet_AddEntry(MOS_StringTemp(u"a.png"), MOS_StringTemp(u""), 1);
    // The asset itself is loaded, but the new entry has no texture until it's requested again.
    EXPECT_FALSE(set.TextureSet_IsLoaded(true));
    set.TextureSet_RequestTextures(MOS_StringTemp(Prefix()));
    // The watcher stays connected through TextureSet_Clear, so the second round raises its count
    // from 1 to 2.
    ASSERT_TRUE(PumpUntil([&] { return watcher.loaded > 1; }));
    EXPECT_EQ(watcher.loaded, 2);
}

TEST_F(TextureRoad, ACorruptedTextureKeepsTheSetFromEverBeingInitiallyLoaded)
{
    Serve("/tex/a.png", SetSpark());
    // The ending .pngc calls for an envelope, which these bytes aren't.
    Serve("/tex/bad.pngc", {'P', 'K', 3, 4, 1, 2, 3, 4, 5, 6, 7, 8});
    SGA_TextureManager::TextureSet set;
    SetWatcher watcher(set);
    set.TextureSet_AddEntry(MOS_StringTemp(u"a.png"), MOS_StringTemp(u""), 1);
    set.TextureSet_AddEntry(MOS_StringTemp(u"bad.pngc"), MOS_StringTemp(u""), 1);
    set.TextureSet_RequestTextures(MOS_StringTemp(Prefix()));
    // With false, the set counts as loaded even though one of its textures ended corrupted. The
    // event is stricter: the corrupted texture isn't reported as an arrival, and the report for
    // the whole set stays out.
    ASSERT_TRUE(PumpUntil([&] { return set.TextureSet_IsLoaded(false); }));
    Pump(10);
    EXPECT_EQ(watcher.updated, std::vector<std::string>{"a.png"});
    EXPECT_EQ(watcher.loaded, 0);
    SGA_Texture* bad = set.TextureSet_GetTexture(MOS_StringTemp(u"bad.pngc"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->m_State.m_Value, SGA_Asset::ASSET_STATE::corrupted);
    EXPECT_TRUE(HasLine(m_Log, "decryption failed: "));
    // The broken download left no copy behind in the cache.
    EXPECT_FALSE(std::filesystem::exists(Narrow(bad->m_RemoteFile.localFile.FileName_GetFullName())));

    // The same file of the user's own stays where it is.
    const std::filesystem::path own = m_Folder / "own.pngc";
    std::ofstream(own, std::ios::binary) << "PK\3\4 not an envelope";
    // Kept in a variable because the request below is given a pointer into it.
    const std::u16string ownName = own.u16string();
    // The local-file flag makes the difference: the failure and its log line are the same as for a
    // download, but the file on disk is kept.
    SGA_Asset* local = Request(SGA_Asset::KIND_TEXTURE, ownName.c_str(), SGA_Asset::REQUEST_LOCAL_FILE);
    ASSERT_NE(local, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return local->m_State.m_Value == SGA_Asset::ASSET_STATE::corrupted; }));
    EXPECT_TRUE(std::filesystem::exists(own));
    EXPECT_TRUE(HasLine(m_Log, "decryption failed: own.pngc"));
}

TEST_F(TextureRoad, AParticleEmitterDrawsWithATextureAssetFromTheHost)
{
    // The emitter's settings name just "spark.png" and the remote folder ends at /itemt/, so the
    // dds/ part is added on the way by the code under test.
    Serve("/itemt/dds/spark.png", SetSpark());
    Loader()->AssetLoader_SetRemoteFolder(1, SetText(m_Server.url("/itemt/").c_str()));
    REN_Emitter emitter;
    JSN_Json json;
    ASSERT_EQ(json.Json_ReadFromString(
                  SetText(R"({"slt":"s","tex":"spark.png","pps":1,"lt":[3,3],"vel":[0,0],"cone":0,"mode":0})"), 0),
              1);
    ASSERT_EQ(emitter.Emitter_Initialize(&json, 1), 1);
    // Initialising only starts the request; the particle resource appears some frames later, once
    // the texture has arrived.
    ASSERT_TRUE(PumpUntil([&] { return emitter.m_ParticleResource.Get() != nullptr; }));
    EXPECT_EQ(Requests("/itemt/dds/spark.png"), 1u);
    EXPECT_TRUE(RTTI_IsKindOf(emitter.m_ParticleResource.Get(), DX11_Particle::GetStaticClass()));

    // One living particle ahead, red over a blue background.
    emitter.Emitter_Simulate(0.0f, MAT_CoordinateSystem::GetStaticIdentity());
    emitter.Emitter_Simulate(1.5f, MAT_CoordinateSystem::GetStaticIdentity());
    int32_t alive = 0;
    for (auto* node = emitter.Emitter_GetParticles().ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        REN_Emitter::Particle& p = *node->Node_GetItem();
        // Dead particles remain in the list, so they have to be skipped.
        if (!p.m_Alive) continue;
        // Position, colour and size are overwritten so that the picture doesn't depend on what the
        // simulation chose. The particle sits 10 units along y, the direction the view looks.
        p.m_Motion.placement.origin = {0, 10, 0};
        p.m_Color = {1, 0, 0, 1};
        p.m_Size = 2.0f;
        ++alive;
    }
    // Without a living particle the colour check below would fail without showing why.
    ASSERT_GT(alive, 0);
    DOB_Transformation view;
    render_test::LookAlongY(view);
    const uint8_t blue[4] = {0, 0, 255, 255};
    // Clearing after the simulation and before drawing leaves blue wherever the particle doesn't
    // reach, as at the corner checked below.
    m_Device->ClearBuffers(blue, 1);
    emitter.Emitter_Render(view);
    PIG_Bitmap32 screen;
    ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &screen), 1);
    const PIG_Color::BGRA_U8 centre = screen.Bitmap_At(16, 16);
    // The white texture leaves the particle's red unchanged, so the centre is exactly 255, 0, 0.
    // Channels are compared by name because the bitmap stores them as BGRA.
    EXPECT_EQ((std::array<int, 3>{centre.r, centre.g, centre.b}), (std::array<int, 3>{255, 0, 0}));
    const PIG_Color::BGRA_U8 corner = screen.Bitmap_At(1, 1);
    EXPECT_EQ((std::array<int, 3>{corner.r, corner.g, corner.b}), (std::array<int, 3>{0, 0, 255}));
}
