#include "app_sound_test.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "application/src/application_main/sgb_sound.h"
#include "asset/kinds/sga_sound.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "platform/mos_file_threaded.h"
#include "platform/os_global_events.h"
#include "platform/thread_test_util.h"
#include "runtime/rtti_heart_beat.h"
#include "support/asset_host_stand_in.h"
#include "support/net_test_servers.h"
#include "support/role_stand_in.h"
#include "support/test_paths.h"
#include "ui/observers/sgi_interface_controller.h"
#include "web/spa_web_interface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

Text SoundT(const std::string& s)
{
    return OS_ToString(port::kernel::Utf8ToUtf16(s));
}

class NamedSounds : public SoundShellTest
{
protected:
    void SetUp() override
    {
        SoundShellTest::SetUp();
        m_Graph = new APP_SceneGraph();
        m_Graph->SceneGraph_Create(u"tarvo");
        APP_Services& s = APP_GetServices();
        s.sceneGraph = m_Graph;
        s.heartBeat = &m_Beat;
        DAB_Node* root = m_Graph->SceneGraph_GetRoot();
        // The asset controller with the file kind's list node and template.
        DAB_Node* asset = Add(root, "dab_node", "asset");
        Add(Add(asset, "dab_node", "template"), "SGA_File", "file");
        m_Assets = static_cast<SGA_AssetController*>(Add(asset, "SGA_AssetController", "assetcontroller"));
        m_FileList = Add(Add(m_Assets, "dab_node", "assets"), "dab_node", "files");
        if (m_WithLoader) Add(m_Assets, "SGA_AssetLoader", "assetloader");
        SGA_AssetServices& a = SGA_GetAssetServices();
        a.dataBase = m_Graph->SceneGraph_GetDataBase();
        a.assetController = m_Assets;
        m_Assets->AssetController_Start();
        m_Options = Add(root, "dab_node", "options");
        auto* enable = static_cast<DAB_S32*>(Add(m_Options, "dab_s32", "enablesound", 1));
        enable->S32_SetValue(1, 0);
        auto* volume = static_cast<DAB_F32*>(Add(m_Options, "dab_f32", "volume", 4));
        const float volumes[] = {0.5f, 1.0f, 0.25f, 0.9f};
        for (int i = 0; i < 4; ++i) volume->F32_SetValue(volumes[i], i);
        s.options = m_Options;
        DAB_Node* base = Add(root, "dab_node", "base");
        Add(base, "SGB_Sample", "sample", 4); // the template of run-time samples
        m_Node = static_cast<SGB_Sound*>(Add(base, "SGB_Sound", "sound"));
        m_Samples = Add(m_Node, "dab_node", "samples");
        const std::string wav = WriteWav("s.wav", 48000);
        const std::vector<std::vector<std::string>> rows = {
            {"TarvoStart", wav, "0.5", "", ""}, {"quiet", wav, "", "", ""},
            {"hitA", wav, "1", "grp", "2"},     {"hitB", wav, "1", "grp", "2"},
            {"cutA", wav, "1", "cut", "0"},     {"cutB", wav, "1", "cut", "0"},
            {"web", m_WebAddress, "1", "grp", "5"}};
        for (const auto& r : rows) Sample(r);
        Add(m_Samples, "dab_node", "divider");
        Sample({"after", wav, "1", "", ""});
    }
    void TearDown() override
    {
        m_Options = nullptr;
        if (System())
        {
            m_Sound->Sound_GetMasterGroup()->Stop();
            MixOnOtherThread(16);
        }
        delete m_Graph; // the sound node shuts the sound system down
        SGA_GetAssetServices() = SGA_AssetServices();
        SoundShellTest::TearDown();
    }
    DAB_Node* Add(DAB_Node* parent, const char* type, const char* name, int32_t rows = 0)
    {
        DAB_Node* node = m_Graph->SceneGraph_GetFactory()->Node_Create(SoundT(type), SoundT(name), rows);
        parent->Node_ChildAttach(node);
        return node;
    }
    void Sample(const std::vector<std::string>& r)
    {
        auto* s = static_cast<SGB_Sample*>(Add(m_Samples, "SGB_Sample", r[0].c_str(), 4));
        for (int i = 0; i < 4; ++i) s->String_SetValue(SoundT(r[size_t(i) + 1]), i);
    }
    APP_Sample* Of(const char* name)
    {
        SGB_Sample* s = m_Node->Sound_FindSample(SoundT(name));
        return s ? s->Sample_GetSample() : nullptr;
    }
    bool AllLoaded()
    {
        return Frames(
            [&]
            {
                for (const char* n : {"TarvoStart", "quiet", "hitA", "hitB", "cutA", "cutB", "after"})
                    if (!Of(n) || Of(n)->Sample_GetState() != APP_Sample::STATE_READY) return false;
                return true;
            });
    }
    static void Request(const char* name) { OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(SoundT(name)); }
    bool Playing(const char* name) { return Of(name)->Sample_GetState() == APP_Sample::STATE_PLAYING; }

    APP_SceneGraph* m_Graph = nullptr;
    RTTI_HeartBeat m_Beat;
    DAB_Node* m_Options = nullptr;
    SGB_Sound* m_Node = nullptr;
    DAB_Node* m_Samples = nullptr;
    SGA_AssetController* m_Assets = nullptr;
    DAB_Node* m_FileList = nullptr;
    // Set before the set-up: the asset controller gets a loader, the web sample its address.
    bool m_WithLoader = false;
    std::string m_WebAddress = "WwW.example.org/x.wav";
};

TEST_F(NamedSounds, RowsOfASample)
{
    const struct
    {
        std::vector<std::string> rows;
        float volume;
        const char* group;
        float interval;
        bool web;
    } cases[] = {
        {{"a.wav", "0.75", "grp", "2.5"}, 0.75f, "grp", 2.5f, false},
        {{"a.wav", "", "", ""}, 0.0f, "", 0.0f, false},
        {{"a.wav", " 1e-1x", "g", "junk"}, 0.1f, "g", 0.0f, false},
        {{"WWW.host/a.wav", "1", "grp", "3"}, 1.0f, "", 0.0f, true},
        {{"HtTpS://host/a.wav", "1", "grp", "3"}, 1.0f, "", 0.0f, true},
        {{"http:/host", "1", "grp", "3"}, 1.0f, "grp", 3.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rows[0] + " " + c.rows[1]);
        SGB_Sample sample;
        sample.Value_SetCount(4);
        for (int i = 0; i < 4; ++i) sample.String_SetValue(SoundT(c.rows[size_t(i)]), i);
        const SGB_Sample::Rows r = sample.Sample_ReadRows();
        EXPECT_NEAR(r.volume, c.volume, 1e-6);
        EXPECT_EQ(AppNarrow(r.group), c.group);
        EXPECT_NEAR(r.interval, c.interval, 1e-6);
        EXPECT_EQ(r.web, c.web);
    }
    // Options that are missing give 0 (the shared zero).
    EXPECT_EQ(SGB_Sound::Sound_GetVolumeOption(nullptr, 1), 0.0f);
    EXPECT_EQ(SGB_Sound::Sound_GetEnableSoundOption(nullptr), 0);
}

TEST_F(NamedSounds, StartAndTheGlobalRequests)
{
    m_Node->Sound_Start();
    // Volumes from the option's rows master, fx, music; the heart-beat runs the update.
    float v = -1;
    m_Sound->Sound_GetMasterGroup()->GetVolume(&v);
    EXPECT_NEAR(v, APP_Sound::Sound_VolumeCurve(0.5f), 1e-6);
    m_Sound->Sound_GetEffectsGroup()->GetVolume(&v);
    EXPECT_NEAR(v, 1.0f, 1e-6);
    m_Sound->Sound_GetMusicGroup()->GetVolume(&v);
    EXPECT_NEAR(v, APP_Sound::Sound_VolumeCurve(0.25f), 1e-6);
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(m_Node, 10, RTTI_HeartBeat::MODE_LATEST), 0); // already there
    ASSERT_TRUE(AllLoaded());

    // The web sample: requested as a file asset of the asset controller (keyed by the address),
    // no group, loaded from the asset's local file.
    SGB_Sample* web = m_Node->Sound_FindSample(u"web");
    SGA_File* asset = web->Sample_GetFile();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->Node_GetParent(), m_FileList);
    EXPECT_EQ(AppNarrow(asset->Node_GetName()), "V3dXLmV4YW1wbGUub3JnL3gud2F2");
    EXPECT_FALSE(m_Assets->AssetController_IsListed(asset)); // referenced by the sample
    EXPECT_EQ(web->Sample_GetGroup().StringMemory_GetLength(), 0);
    asset->m_RemoteFile.localFile = FileOf(WriteWav("downloaded.wav", 480));
    asset->AssetEvent.Event_Fire(SGA_File::ASSET_LOADED);
    ASSERT_TRUE(Frames([&] { return Of("web")->Sample_GetState() == APP_Sample::STATE_READY; }));

    ManualClock clock; // the loader's work is done: the clock may stand still
    clock.SetSeconds(10.0);
    Request("TarvoStart");
    EXPECT_TRUE(Playing("TarvoStart"));
    EXPECT_EQ(Of("TarvoStart")->Sample_GetVolume(), 0.5f);
    EXPECT_EQ(Of("quiet")->Sample_GetVolume(), 0.0f); // empty row
    OS_GlobalEvents::GetInstance()->RequestSoundWithOffsetAndVolume.Event_Fire(SoundT("quiet"), -1, 0.25f);
    EXPECT_TRUE(Playing("quiet"));
    EXPECT_EQ(Of("quiet")->Sample_GetVolume(), 0.25f);
    Request("nothing by that name");

    // A group with interval 2: a second start within 2 s is ignored.
    Request("hitA");
    clock.Advance(1.0);
    Request("hitB");
    EXPECT_TRUE(Playing("hitA"));
    EXPECT_FALSE(Playing("hitB"));
    clock.Advance(1.5);
    Request("hitB");
    EXPECT_TRUE(Playing("hitB"));
    // Interval 0: the second stops the first and starts.
    Request("cutA");
    Request("cutB");
    EXPECT_EQ(Of("cutA")->Sample_GetPendingAction(), APP_Sample::ACTION_STOP);
    EXPECT_TRUE(Playing("cutB"));
    ASSERT_TRUE(Frames(
        [&]
        {
            MixOnOtherThread(16);
            return !Playing("cutA");
        }));

    // StopSound with a name, then with none: every sample up to the first node that is not one.
    Request("after");
    OS_GlobalEvents::GetInstance()->StopSound.Event_Fire(SoundT("TarvoStart"));
    EXPECT_EQ(Of("TarvoStart")->Sample_GetPendingAction(), APP_Sample::ACTION_STOP);
    OS_GlobalEvents::GetInstance()->StopSound.Event_Fire(Text());
    for (const char* n : {"quiet", "hitA", "hitB", "cutB"})
        EXPECT_EQ(Of(n)->Sample_GetPendingAction(), APP_Sample::ACTION_STOP) << n;
    EXPECT_EQ(Of("after")->Sample_GetPendingAction(), APP_Sample::ACTION_NONE);

    // A run-time sample is named by its file: a second request finds it and loads nothing.
    const MOS_FileName file = FileOf(WriteWav("rt.wav", 480));
    const Text name = file.FileName_GetFullName();
    SGB_Sample* first = m_Node->Sound_CreateSample(name, file, 0.7f, u"poke", 3.0f);
    ASSERT_NE(first, nullptr);
    APP_Sample* loaded = first->Sample_GetSample();
    EXPECT_EQ(m_Node->Sound_CreateSample(name, FileOf(Path("other.wav")), 0.1f, u"x", 0.0f), first);
    EXPECT_EQ(first->Sample_GetSample(), loaded);
    EXPECT_EQ(loaded->Sample_GetVolume(), 0.7f);
    EXPECT_EQ(AppNarrow(first->Sample_GetGroup()), "poke");
    clock.Advance(1.0);
    ASSERT_TRUE(Frames(
        [&]
        {
            clock.Advance(0.01);
            return loaded->Sample_GetState() == APP_Sample::STATE_READY;
        }));
}

// The sound assets' samples, through which a choreography's sound events play: a start stamp some
// time back starts the sound that far in, a volume of -1 keeps the sample's, another sets it, and
// the stop ends the channel.
TEST_F(NamedSounds, TheSoundAssetsSamplesPlayFromTheirStartStampAndStop)
{
    m_Node->Sound_Start();
    SGA_SoundSamples* samples = SGA_GetSoundSamples();
    ASSERT_NE(samples, nullptr);
    // Three seconds of silence, then one of sound.
    std::vector<int16_t> pcm(size_t(48000) * 4, 0);
    std::fill(pcm.begin() + 48000 * 3, pcm.end(), int16_t(16000));
    WriteText(Path("late.wav"), soundtest::makeWav(48000, 1, 16, pcm));
    const MOS_FileName file = FileOf(Path("late.wav"));
    DAB_Node* node = samples->SoundSamples_Create(file.FileName_GetFullName(), file, 0.7f, Text(), 0.0f);
    ASSERT_TRUE(RTTI_IsKindOf(node, SGB_Sample::GetStaticClass()));
    APP_Sample* sample = static_cast<SGB_Sample*>(node)->Sample_GetSample();
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(Frames([&] { return sample->Sample_GetState() == APP_Sample::STATE_READY; }));

    ManualClock clock; // the load is done: the clock may stand still
    clock.SetSeconds(100.0);
    const int64_t now = 100000;
    const struct
    {
        int64_t back; // ms before now
        float volume;
        float kept;
        bool heard;
    } cases[] = {
        {3000, -1.0f, 0.7f, true},
        {2900, 0.25f, 0.25f, false},
        {0, 0.5f, 0.5f, false},
        {3500, -1.0f, 0.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.back);
        samples->SoundSamples_Play(node, now - c.back, c.volume);
        EXPECT_EQ(sample->Sample_GetState(), APP_Sample::STATE_PLAYING);
        EXPECT_EQ(sample->Sample_GetVolume(), c.kept);
        const std::vector<float> out = MixOnOtherThread(16);
        EXPECT_EQ(std::any_of(out.begin(), out.end(), [](float v) { return std::fabs(v) > 1e-3f; }), c.heard);
        samples->SoundSamples_Stop(node);
        ASSERT_TRUE(Frames(
            [&]
            {
                MixOnOtherThread(16);
                return sample->Sample_GetState() != APP_Sample::STATE_PLAYING;
            }));
    }
}

// The presence controller's side of the asset loader, installed while it lives; the test ends the
// wait for the server's versions.
class SoundWebPresence : public RTTI_Node, public TST_RoleStandIn<SGA_PresenceEvents>
{
public:
    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    void Presence_RequestCacheAssets(int32_t) override {}
    void Presence_SendCrashInfo(const Text&, int32_t, const Text&, const Text&) override {}
};

// The web sample on the real road: its file asset is downloaded from a loopback server by the
// asset loader, and the sample loads the asset's local file.
class WebNamedSounds : public NamedSounds
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        m_Server.serveFile("/snd/x.wav", soundtest::makeWav(48000, 1, 16, std::vector<int16_t>(4800, 12000)));
        m_WithLoader = true;
        m_WebAddress = m_Server.url("/snd/x.wav");
        SGA_AssetLoader::GetStaticAssetPathInternal() = Text(m_Server.url("/int/").c_str());
        m_Host.machinePowerClass = [] { return 0; };
        NamedSounds::SetUp();
    }
    void TearDown() override
    {
        NamedSounds::TearDown();
        SGA_AssetLoader::GetStaticAssetPathInternal() = Text();
    }

    nettest::LoopbackHttpServer m_Server;
    SoundWebPresence m_Presence;
    TST_AssetHost m_Host;
};

TEST_F(WebNamedSounds, AWebSamplePlaysThroughTheFileAsset)
{
    m_Node->Sound_Start();
    SGB_Sample* web = m_Node->Sound_FindSample(u"web");
    ASSERT_NE(web, nullptr);
    SGA_File* asset = web->Sample_GetFile();
    ASSERT_NE(asset, nullptr);
    SGA_AssetLoader* loader = m_Assets->AssetController_GetAssetLoader();
    ASSERT_NE(loader, nullptr);
    m_Presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    ASSERT_TRUE(Frames(
        [&]
        {
            MOS_FileThreaded::GetInstance().Executor_Update(FLT_MAX);
            for (int32_t rate : {20, 60}) loader->RTTI_HeartBeatHandler(0, 0, rate, 0.0f, 0.0f);
            return Of("web") && Of("web")->Sample_GetState() == APP_Sample::STATE_READY;
        }));
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    size_t downloads = 0;
    for (const auto& r : m_Server.requests()) downloads += r.target.rfind("/snd/x.wav", 0) == 0;
    EXPECT_EQ(downloads, 1u);
    Request("web");
    EXPECT_TRUE(Playing("web"));
}

// The interface controller's "Beep" by name asks for the sample "Beep"; a name of another case
// asks for nothing.
TEST_F(NamedSounds, TheInterfaceControllersBeepPlaysTheBeepSample)
{
    Sample({"Beep", WriteWav("beep.wav", 480), "1", "", ""});
    m_Node->Sound_Start();
    ASSERT_TRUE(
        Frames([&] { return Of("Beep") && Of("Beep")->Sample_GetState() == APP_Sample::STATE_READY; }));
    SGI_InterfaceController ui;
    ui.FireEvent(u"beep");
    EXPECT_FALSE(Playing("Beep"));
    ui.FireEvent(u"Beep");
    EXPECT_TRUE(Playing("Beep"));
}

// The sound node on SDL's dummy audio device, asked for sounds by a page through the web bridge.
class PageSounds : public NamedSounds
{
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        NamedSounds::SetUp();
        m_Sound->m_InitFlags = port::sound::kInitNormal;
    }
    int32_t Page(int32_t message, const char* text)
    {
        return m_Bridge.WebInterface_HandleMessageFromSPA(message, SoundT(text));
    }
    int Starts(const SampleRecorder& recorder) const
    {
        return int(std::count(recorder.m_Lines.begin(), recorder.m_Lines.end(), "started"));
    }

    SPA_WebInterface m_Bridge;
};

// A play names the sample by the file's name part; a stop names it by the whole "file" text.
TEST_F(PageSounds, APageStartsAndStopsASampleByItsName)
{
    m_Node->Sound_Start();
    ASSERT_NE(System(), nullptr);
    ASSERT_TRUE(AllLoaded());
    SampleRecorder quiet, start;
    quiet.Watch(Of("quiet"));
    start.Watch(Of("TarvoStart"));
    const int32_t play = SPA_WebInterface::W2C_PLAY_SOUND, stop = SPA_WebInterface::W2C_STOP_SOUND;

    EXPECT_EQ(Page(play, R"({"file":"sounds/fx/quiet.ogg","volume":0.25})"), 1);
    EXPECT_EQ(Starts(quiet), 1);
    EXPECT_TRUE(Playing("quiet"));
    EXPECT_EQ(Of("quiet")->Sample_GetVolume(), 0.25f);
    EXPECT_EQ(Page(play, R"({"file":"C:\\snd\\TarvoStart.wav","volume":1})"), 1);
    EXPECT_EQ(Starts(start), 1);
    EXPECT_EQ(Of("TarvoStart")->Sample_GetVolume(), 1.0f);

    // No volume, a volume below 0.01, a name part that is empty: nothing starts.
    EXPECT_EQ(Page(play, R"({"file":"sounds/fx/quiet.ogg"})"), 0);
    EXPECT_EQ(Page(play, R"({"file":"sounds/fx/quiet.ogg","volume":0.005})"), 0);
    EXPECT_EQ(Page(play, R"({"file":"sounds/quiet/","volume":1})"), 1);
    EXPECT_EQ(Starts(quiet), 1);
    EXPECT_EQ(Starts(start), 1);

    // The path of the play names no sample for the stop; the bare name does.
    EXPECT_EQ(Page(stop, R"({"file":"sounds/fx/quiet.ogg"})"), 1);
    EXPECT_EQ(Of("quiet")->Sample_GetPendingAction(), APP_Sample::ACTION_NONE);
    EXPECT_EQ(Page(stop, R"({"file":"quiet"})"), 1);
    EXPECT_EQ(Of("quiet")->Sample_GetPendingAction(), APP_Sample::ACTION_STOP);
    EXPECT_EQ(Of("TarvoStart")->Sample_GetPendingAction(), APP_Sample::ACTION_NONE);
}

TEST_F(NamedSounds, SoundOffAtStart)
{
    static_cast<DAB_S32*>(m_Options->Node_FindNode(u"enablesound"))->S32_SetValue(0, 0);
    m_Node->Sound_Start();
    EXPECT_NE(Of("TarvoStart"), nullptr); // prepared
    EXPECT_EQ(m_Sound->Sound_IsEnabled(), 0);
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(m_Node, 10, RTTI_HeartBeat::MODE_LATEST), 1); // was not there
    m_Beat.HeartBeat_RemoveNode(m_Node);
}

} // namespace

namespace
{
// The program's own sound database: the start, quit and button sounds under "base.sound", and the
// template.
TEST_F(SoundShellTest, ContentSoundDatabase)
{
    const std::string content = std::string(TARVO_TEST_FIXTURES) + "/../../content/";
    APP_SceneGraph graph;
    graph.SceneGraph_Create(u"tarvo");
    DAB_Node* root = graph.SceneGraph_GetRoot();
    ASSERT_NE(graph.Append(OS_ToTemp(port::kernel::ProgramPath(content + "dab-tarvo.des")), 1, root, -1), 0);
    auto* sound = root->FindNode<SGB_Sound>(u"base.sound");
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(root->FindNode<SGB_Sample>(u"base.sample"), nullptr);
    ASSERT_NE(graph.Append(OS_ToTemp(port::kernel::ProgramPath(content + "dab-sound.des")), 1, sound, -1), 0);
    APP_GetServices().sceneGraph = &graph;
    sound->Sound_Start();
    for (const char* name : {"TarvoStart", "Beep", "TarvoQuit", "ButtonPressed", "XPNoob"})
    {
        SCOPED_TRACE(name);
        SGB_Sample* sample = sound->Sound_FindSample(SoundT(name));
        ASSERT_NE(sample, nullptr);
        std::string file = AppNarrow(sample->Sample_ReadRows().file);
        std::replace(file.begin(), file.end(), '\\', '/');
        port::sound::Sound* decoded = nullptr;
        ASSERT_EQ(System()->CreateSound((content + file).c_str(), 0, nullptr, &decoded), port::sound::kOk);
        decoded->Release();
    }
    APP_GetServices().sceneGraph = nullptr;
}
} // namespace
