// The application's sound manager over a sound system mixed by hand (no audio device: the tests
// run on SDL's dummy driver), switched on at full volume. It makes the chat balloons' samples
// through the sound system role, as the application controller answers it; with StartNamedSounds also
// the sound node with the program's named sounds from the mounted data.big, whose plays it counts
// by name. Main thread; Stop (or the destructor) shuts everything down again.
#pragma once

#include "application/src/application_main/app_sample.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_sound.h"
#include "application/src/application_main/sgb_sound.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "port/sound/sound_system.h"
#include "support/ui_roles_stand_ins.h"

#include <cfloat>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ManualMixSound
{
public:
    ManualMixSound() = default;
    ManualMixSound(const ManualMixSound&) = delete;
    ManualMixSound& operator=(const ManualMixSound&) = delete;
    ~ManualMixSound() { Stop(); }

    // The sound system; false when it could not be made.
    bool Start()
    {
        m_Sound = new APP_Sound();
        m_Sound->m_InitFlags = port::sound::kInitManualMix;
        APP_GetServices().sound = m_Sound;
        m_Sound->Sound_Init();
        if (!m_Sound->Sound_GetSystem()) return false;
        for (int32_t category = 0; category < 3; ++category) m_Sound->Sound_SetVolume(category, 1.0f);
        m_Sound->Sound_SetEnabled(1);
        TST_GetSoundSystem().createSample = []() -> SGI_SoundSample*
        {
            APP_Sound* sound = APP_GetServices().sound;
            return sound ? sound->Sound_CreateSample() : nullptr;
        };
        return true;
    }
    // The sound node of a graph of its own with the program's sound database ("dab-sound.des" of
    // the mounted data.big) and the sound enabled in its options; every named sample loaded and
    // its plays counted. False when a sample did not load (m_Unloaded tells which); the sample
    // loader reads the files through the platform object, which must be in place.
    bool StartNamedSounds()
    {
        if (!m_Sound && !Start()) return false;
        m_Graph = std::make_unique<APP_SceneGraph>();
        m_Graph->SceneGraph_Create(u"sounds");
        APP_Services& services = APP_GetServices();
        services.sceneGraph = m_Graph.get();
        DAB_Node* root = m_Graph->SceneGraph_GetRoot();
        DAB_Node* options = Add(root, u"dab_node", u"options");
        static_cast<DAB_S32*>(Add(options, u"dab_s32", u"enablesound", 1))->S32_SetValue(1, 0);
        auto* volume = static_cast<DAB_F32*>(Add(options, u"dab_f32", u"volume", 4));
        for (int32_t i = 0; i < 4; ++i) volume->F32_SetValue(1.0f, i);
        services.options = options;
        DAB_Node* base = Add(root, u"dab_node", u"base");
        Add(base, u"SGB_Sample", u"sample", 4);
        m_Node = static_cast<SGB_Sound*>(Add(base, u"SGB_Sound", u"sound"));
        if (m_Graph->Append(MOS_StringTemp(u"dab-sound.des"), 0, m_Node, -1) != 1) return false;
        m_Node->Sound_Start();
        DAB_Node* samples = m_Node->Node_FindNode(u"samples");
        if (!samples) return false;
        for (int32_t i = 0; i < samples->Node_GetNumOfChildren(); ++i)
        {
            DAB_Node* child = samples->Node_GetChildAt(i);
            if (!RTTI_IsKindOf(child, SGB_Sample::GetStaticClass())) continue;
            auto* named = static_cast<SGB_Sample*>(child);
            APP_Sample* sample = named->Sample_GetSample();
            if (!sample) continue;
            auto counter = std::make_unique<PlayCounter>();
            EVS_Connect(sample->SampleStarted, sample, counter.get(), counter->m_Handler, &PlayCounter::On);
            const DAB_Text& name = named->Node_GetName();
            std::string key;
            for (int32_t c = 0; c < name.StringMemory_GetLength(); ++c)
                key += char(name.StringMemory_GetText()[c]);
            m_Samples[key] = sample;
            m_Plays[key] = std::move(counter);
        }
        if (m_Samples.empty()) return false;
        const bool loaded = Frames(
            [&]
            {
                for (const auto& [key, sample] : m_Samples)
                    if (sample->Sample_GetState() != APP_Sample::STATE_READY &&
                        sample->Sample_GetState() != APP_Sample::STATE_PLAYING)
                        return false;
                return true;
            });
        if (!loaded)
            for (const auto& [key, sample] : m_Samples)
                m_Unloaded += key + " (state " + std::to_string(sample->Sample_GetState()) +
                              ", load result " + std::to_string(sample->Sample_GetLoadResult()) + ") ";
        return loaded;
    }
    void Stop()
    {
        if (!m_Sound) return;
        if (m_Sound->Sound_GetSystem())
        {
            m_Sound->Sound_GetMasterGroup()->Stop();
            Mix(16);
        }
        TST_GetSoundSystem().createSample = nullptr;
        m_Plays.clear();
        m_Samples.clear();
        APP_Services& services = APP_GetServices();
        if (m_Graph)
        {
            m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
            m_Graph.reset(); // the sound node shuts the sound system down
            services.sceneGraph = nullptr;
            services.options = nullptr;
        }
        else
            m_Sound->Sound_Shutdown();
        services.sound = nullptr;
        delete m_Sound;
        m_Sound = nullptr;
        m_Node = nullptr;
    }

    // The times the named sample started playing.
    int Plays(const std::string& name) const
    {
        const auto found = m_Plays.find(name);
        return found == m_Plays.end() ? -1 : found->second->m_Plays;
    }
    // The plays of every named sample but the one.
    int PlaysOfOthers(const std::string& name) const
    {
        int plays = 0;
        for (const auto& [key, counter] : m_Plays)
            if (key != name) plays += counter->m_Plays;
        return plays;
    }
    bool Playing(const std::string& name) const
    {
        const auto found = m_Samples.find(name);
        return found != m_Samples.end() && found->second->Sample_IsPlaying() != 0;
    }
    // Frames of the sample loader and the sound manager until the condition holds; false after 10 s.
    bool Frames(const std::function<bool()>& done)
    {
        for (int waited = 0; waited < 10000; waited += 2)
        {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void Frame()
    {
        APP_Sample_GetSampleLoader()->Executor_Update(FLT_MAX);
        m_Sound->Sound_Update();
    }
    // Mixes the stereo frames on another thread, as the audio device would.
    void Mix(size_t frames)
    {
        std::vector<float> out(frames * 2);
        std::thread([&] { m_Sound->Sound_GetSystem()->Mix(out); }).join();
    }

    APP_Sound* m_Sound = nullptr;
    // The named samples' states when they did not all load.
    std::string m_Unloaded;

private:
    struct PlayCounter : RTTI_Node
    {
        void On(const EVS_RecordT<>&) { ++m_Plays; }
        int m_Plays = 0;
        EVS_HandlerTemplate<PlayCounter> m_Handler;
    };
    DAB_Node* Add(DAB_Node* parent, const char16_t* type, const char16_t* name, int32_t rows = 0)
    {
        DAB_Node* node =
            m_Graph->SceneGraph_GetFactory()->Node_Create(MOS_StringTemp(type), MOS_StringTemp(name), rows);
        parent->Node_ChildAttach(node);
        return node;
    }

    std::unique_ptr<APP_SceneGraph> m_Graph;
    SGB_Sound* m_Node = nullptr;
    std::map<std::string, APP_Sample*> m_Samples;
    std::map<std::string, std::unique_ptr<PlayCounter>> m_Plays;
};
