// The world of the sound, poke and smiley tests: the asset tests' world with the real sound, poke,
// smiley and visual classes as templates, a loopback host for their files, and the application's
// sound node over a sound system mixed by hand on SDL's dummy driver, which makes the samples.
#pragma once

#include "application/src/application_main/app_sample.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_sound.h"
#include "application/src/application_main/sgb_factory.h"
#include "application/src/application_main/sgb_sound.h"
#include "asset/asset_road.h"
#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_smiley.h"
#include "asset/kinds/sga_sound.h"
#include "asset/kinds/sga_visual.h"
#include "base/os_string_conversion.h"
#include "data/dab_value.h"
#include "picture/png_test_util.h"
#include "port/kernel/kernel_files.h"
#include "port/sound/sound_system.h"
#include "port/sound/sound_test_util.h"
#include "support/net_test_servers.h"
#include "support/rar_writer.h"

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Hands over the stored length together with the pointer, so the conversion doesn't depend on a
// terminating zero.
inline std::string SoundWorldUtf8(const MOS_StringT<24, 1>& text)
{
    return port::kernel::Utf16ToUtf8(
        std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}

// A PNG of the size, every pixel the colour.
inline std::string SoundWorldPng(uint32_t w, uint32_t h, uint8_t shade = 200)
{
    // Four bytes per pixel, all set to the shade, so alpha takes it too: the default gives 200,
    // 200, 200 with alpha 200, not an opaque grey. A 2 x 2 picture fills 16 bytes.
    std::vector<uint8_t> pixels(size_t(w) * h * 4, shade);
    const std::vector<uint8_t> bytes = EncodePNG(w, h, PNG_FORMAT_RGBA, pixels.data());
    return std::string(bytes.begin(), bytes.end());
}

// Creates missing parent folders first, because an ofstream doesn't. An existing file of that name
// is replaced, and binary mode keeps the bytes unchanged on Windows.
inline void SoundWorldWrite(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The file list of an archive unpacked into the folder: the names below it.
inline SGA_AssetFiles SoundWorldFiles(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    using Text = MOS_StringT<24, 1>;
    SGA_AssetFiles files;
    // Only the names are built here; neither the archive nor the files are created. For the folder
    // /t/unpacked the base folder is "/t/unpacked/" with its closing slash, and the main file is
    // /t/pack.rar beside it.
    files.m_Mode = SGA_AssetFiles::MODE_RAR;
    files.m_BaseFolder.FileName_SetDirectory(OS_ToTemp(folder.u16string() + u"/"));
    files.m_MainFile = MOS_FileName(Text(OS_ToTemp((folder.parent_path() / "pack.rar").u16string())));
    for (const std::string& name : names)
        files.AssetFiles_GetExtraFiles().push_back(MOS_FileName(Text(OS_ToTemp(port::kernel::Utf8ToUtf16(name)))));
    return files;
}

inline std::string SoundWorldOgg()
{
    return soundtest::readFile(soundtest::fixture("tone_44k_stereo.ogg"));
}

inline std::string SoundWorldMp3()
{
    return soundtest::readFile(soundtest::fixture("tone_22k_mono.mp3"));
}

// Owns the sound application object and the scene graph through raw pointers: StartSound creates
// them and StopSound deletes them. The asset nodes live in the base class's world, the sound nodes
// in m_Graph, so the two trees have separate factories and must be taken down in the right order.
class SoundAssetWorld : public AssetWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        // The switches and the internal folder are in place before AssetWorld::SetUp builds the
        // world.
        m_Switches.m_Values.insert({{"-SGA_Sound", "w,e"}, {"-SGA_Poke", "w,e"}, {"-SGA_Smiley", "w,e"}});
        AssetRoadPrepare((std::filesystem::temp_directory_path() / "tarvo_sound_internal").string(), m_Presence);
        AssetWorld::SetUp();
        // The real kinds replace the test kinds.
        DAB_Node* templates = Root()->Node_GetChildByPath(u"asset.template", 0);
        for (const auto& [type, name] : {std::pair{u"SGA_Poke", u"poke"}, std::pair{u"SGA_Sound", u"sound"},
                                         std::pair{u"SGA_Visual", u"visual"}})
        {
            // The old template is deleted before one of the same name is added, so a lookup by
            // name can't meet both.
            DAB_Node* old = templates->Node_GetChild(name, 0);
            m_Factory.Factory_DeleteNode(&old, 0, 1);
            Add(templates, type, name);
        }
        m_Loader = m_Controller->AssetController_GetAssetLoader();
        ASSERT_NE(m_Loader, nullptr);
        for (const auto& [kind, path] : {std::pair{SGA_Asset::KIND_SMILEY, "/smiley/"},
                                         std::pair{SGA_Asset::KIND_POKE, "/poke/"},
                                         std::pair{SGA_Asset::KIND_SOUND, "/sound/"},
                                         std::pair{SGA_Asset::KIND_VISUAL, "/visual/"}})
            m_Loader->AssetLoader_SetRemoteFolder(kind, SGA_Asset::Text(m_Server.url(path).c_str()));
        // Or-ed in, so flags the loader already carries stay set. Both states are declared reached
        // here without going through their steps.
        m_Loader->m_LoaderFlags |= SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE | SGA_AssetLoader::FLAG_VERSIONS_RECEIVED;
        // The converter and the modifier are shared instances that outlive a test, so jobs left by
        // an earlier one are dropped before this one starts.
        SGA_AnimationConverter::GetInstance()->AnimationConverter_DeleteJobs();
        SGA_SkeletonModifier::GetInstance()->SkeletonModifier_DeleteJobs();
        StartSound();
    }

    void TearDown() override
    {
        // The assets go first: their data hands the samples back to the sound node.
        for (int kind : {SGA_Asset::KIND_SMILEY, SGA_Asset::KIND_POKE, SGA_Asset::KIND_SOUND, SGA_Asset::KIND_VISUAL})
            if (DAB_Node* list = List(kind)) m_Factory.Factory_DeleteNode(&list, 1, 1);
        EndFrame();
        // Sound stops before the base world goes, the reverse of SetUp, where it starts last.
        StopSound();
        AssetWorld::TearDown();
    }

    // Builds the smallest scene graph the sound node needs. The services are filled in along the
    // way, and Sound_Start comes last, once the options, the sample template and the samples node
    // exist.
    void StartSound()
    {
        m_Sound = new APP_Sound();
        // Set before Sound_Start below, as a flag for initialisation has to be known by then.
        m_Sound->m_InitFlags = port::sound::kInitManualMix;
        APP_Services& services = APP_GetServices();
        services.sound = m_Sound;
        m_Graph = new APP_SceneGraph();
        m_Graph->SceneGraph_Create(u"tarvo");
        services.sceneGraph = m_Graph;
        DAB_Node* root = m_Graph->SceneGraph_GetRoot();
        DAB_Node* options = AddTo(root, u"dab_node", u"options");
        // The value comes first and the row second: this stores 1 in row 0, while the loop below
        // stores 1.0 in rows 0 to 3.
        static_cast<DAB_S32*>(AddTo(options, u"dab_s32", u"enablesound", 1))->S32_SetValue(1, 0);
        auto* volume = static_cast<DAB_F32*>(AddTo(options, u"dab_f32", u"volume", 4));
        for (int32_t i = 0; i < 4; ++i) volume->F32_SetValue(1.0f, i);
        services.options = options;
        DAB_Node* base = AddTo(root, u"dab_node", u"base");
        AddTo(base, u"SGB_Sample", u"sample", 4); // the template of run-time samples
        m_SoundNode = static_cast<SGB_Sound*>(AddTo(base, u"SGB_Sound", u"sound"));
        m_Samples = AddTo(m_SoundNode, u"dab_node", u"samples");
        m_SoundNode->Sound_Start();
    }

    void StopSound()
    {
        // Without a sound system there is nothing to stop or mix, and only the objects are freed.
        if (m_Sound && m_Sound->Sound_GetSystem())
        {
            m_Sound->Sound_GetMasterGroup()->Stop();
            // One short mix follows the stop. It runs on a thread of its own that is joined in the
            // same statement, so the buffer outlives its use and this mix is over before the graph
            // is deleted.
            std::vector<float> out(32);
            std::thread([&] { m_Sound->Sound_GetSystem()->Mix(out); }).join();
        }
        // Collects the factory's garbage while the graph that owns the factory still exists.
        m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
        delete m_Graph; // the sound node shuts the sound system down
        m_Graph = nullptr;
        // Must come after the graph: the sound node still uses this object while it shuts the
        // system down.
        delete m_Sound;
        m_Sound = nullptr;
        // The services are global. Resetting them keeps the next test from finding pointers to the
        // objects just deleted.
        APP_GetServices() = APP_Services();
        EXPECT_EQ(SGA_GetSoundSamples(), nullptr);
    }

    // Creates the node with the scene graph's own factory, not the asset world's m_Factory, and
    // attaches it to the parent, through which it's later deleted with the graph.
    DAB_Node* AddTo(DAB_Node* parent, const char16_t* type, const char16_t* name, int32_t rows = 0)
    {
        DAB_Node* node = m_Graph->SceneGraph_GetFactory()->Node_Create(MOS_StringTemp(type), MOS_StringTemp(name), rows);
        parent->Node_ChildAttach(node);
        return node;
    }

    // One frame of the asset loader, the sample loader and the sound system.
    void Frame()
    {
        // The asset loader runs first, then the sample loader, then the sound system, so work that
        // one stage passes on can be picked up by the next within the same frame.
        AssetRoadFrame(m_Clock, m_Loader);
        APP_Sample_GetSampleLoader()->Executor_Update(FLT_MAX);
        m_Sound->Sound_Update();
    }
    template <class F> bool Frames(F done)
    {
        // The condition is tested after a frame, so at least one frame runs even if it already
        // holds. With a sleep of 1 ms each, 3000 rounds give up after three seconds or more.
        for (int i = 0; i < 3000; ++i)
        {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Frames until the asset leaves the loader's states; its final state.
    int32_t Settle(SGA_Asset* asset)
    {
        const auto ended = [&]
        {
            const int32_t state = asset->m_State.m_Value;
            return state == SGA_Asset::ASSET_STATE::loaded || state == SGA_Asset::ASSET_STATE::corrupted ||
                   state == SGA_Asset::ASSET_STATE::canceled;
        };
        // -1 marks a timeout, as opposed to the three final states tested above.
        return Frames(ended) ? asset->m_State.m_Value : -1;
    }
    template <class T> T* RequestKind(const char16_t* className, const std::string& name)
    {
        SGA_Asset* asset = m_Controller->AssetController_RequestAssetByClassName(
            MOS_StringTemp(className), MOS_StringTemp(OS_ToTemp(port::kernel::Utf8ToUtf16(name))), 0, 1);
        // An asset of another class is answered as nullptr, so a test can assert on the result
        // instead of using a wrong cast.
        return RTTI_IsKindOf(asset, T::GetStaticClass()) ? static_cast<T*>(asset) : nullptr;
    }
    void ServeRar(const std::string& path, const std::vector<RarEntry>& entries)
    {
        const std::vector<uint8_t> bytes = RarArchive(entries);
        // Built from a pair of iterators, so zero bytes inside the archive don't cut it short.
        m_Server.serveFile(path, std::string(bytes.begin(), bytes.end()));
    }
    // The sound node's run-time sample of that name.
    SGB_Sample* SampleNamed(const MOS_StringT<24, 1>& name) { return m_SoundNode->Sound_FindSample(name); }
    nettest::LoopbackHttpServer m_Server;
    AssetRoadPresence m_Presence;
    // Borrowed from the asset controller, not deleted here.
    SGA_AssetLoader* m_Loader = nullptr;
    APP_Sound* m_Sound = nullptr;
    APP_SceneGraph* m_Graph = nullptr;
    // Belongs to m_Graph, like m_Samples, and is gone after StopSound.
    SGB_Sound* m_SoundNode = nullptr;
    DAB_Node* m_Samples = nullptr;
};
