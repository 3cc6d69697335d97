// Helpers of the sound tests: a sound system mixed by hand, WAV files, waits on frames, and a
// recorder of sample events with the thread each ran on.
#pragma once

#include "app_test_support.h"
#include "application/src/application_main/app_sample.h"
#include "application/src/application_main/app_sound.h"
#include "port/kernel/kernel_clock.h"
#include "port/sound/sound_test_util.h"

#include <cfloat>
#include <functional>
#include <thread>

// Records the events of samples as "name" lines and notes any that ran off the main thread.
class SampleRecorder : public RTTI_Node
{
public:
    void Watch(APP_Sample* s)
    {
        EVS_Connect(s->SampleLoadFinished, s, this, m_Finished, &SampleRecorder::OnFinished);
        EVS_Connect(s->SampleReady, s, this, m_Ready, &SampleRecorder::OnReady);
        EVS_Connect(s->SampleStarted, s, this, m_Started, &SampleRecorder::OnStarted);
        EVS_Connect(s->SampleStopped, s, this, m_Stopped, &SampleRecorder::OnStopped);
        EVS_Connect(s->SampleReleased, s, this, m_Released, &SampleRecorder::OnReleased);
        EVS_Connect(s->PlaylistStopped, s, this, m_Playlist, &SampleRecorder::OnPlaylist);
    }
    void OnFinished(const EVS_RecordT<int32_t>& r) { Add("finished " + std::to_string(r.Arg<0>())); }
    void OnReady(const EVS_RecordT<>&) { Add("ready"); }
    void OnStarted(const EVS_RecordT<>&) { Add("started"); }
    void OnStopped(const EVS_RecordT<>&) { Add("stopped"); }
    void OnReleased(const EVS_RecordT<>&) { Add("released"); }
    void OnPlaylist(const EVS_RecordT<>&) { Add("playliststopped"); }
    void Add(const std::string& line)
    {
        if (std::this_thread::get_id() != m_Main) ++m_OffMain;
        m_Lines.push_back(line);
    }
    std::string Text() const
    {
        std::string out;
        for (const auto& l : m_Lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
    bool Has(const std::string& line) const
    {
        return std::find(m_Lines.begin(), m_Lines.end(), line) != m_Lines.end();
    }

    std::thread::id m_Main = std::this_thread::get_id();
    int m_OffMain = 0;
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<SampleRecorder> m_Finished, m_Ready, m_Started, m_Stopped, m_Released, m_Playlist;
};

// A clock that moves on by a step at every reading (for waits that must end without sleeping long).
class SteppingTicks : public port::kernel::TickSource
{
public:
    std::int64_t Ticks() override { return m_Now += m_Step; }
    std::int64_t m_Now = 0;
    std::int64_t m_Step = 0;
};

class SoundShellTest : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        m_Os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-APP_Sample t,i,w,e,n -APP_Sound t,i,w,e,n");
        APP_Services& s = APP_GetServices();
        s.fireEvent = [this](const char16_t* name) { m_GuiEvents.push_back(AppNarrow(name)); };
        m_Sound = new APP_Sound();
        m_Sound->m_InitFlags = port::sound::kInitManualMix;
        s.sound = m_Sound;
    }
    void TearDown() override
    {
        if (m_Sound)
        {
            // Channels that still play would hold the shutdown for its whole wait.
            if (System())
            {
                m_Sound->Sound_GetMasterGroup()->Stop();
                MixOnOtherThread(16);
            }
            m_Sound->Sound_Shutdown();
            delete m_Sound;
        }
        m_Recorder.reset();
        AppShellTest::TearDown();
    }
    port::sound::System* System() const { return m_Sound->Sound_GetSystem(); }

    // Mixes frames (stereo floats) on another thread, as the audio device would.
    std::vector<float> MixOnOtherThread(size_t frames)
    {
        std::vector<float> out(frames * 2);
        std::thread([&] { System()->Mix(out); }).join();
        return out;
    }
    // Frames until the condition holds: each runs the loader's and the sound object's updates.
    bool Frames(const std::function<bool()>& condition, int limitMs = 10000)
    {
        for (int waited = 0; waited < limitMs; waited += 2)
        {
            APP_Sample_GetSampleLoader()->Executor_Update(FLT_MAX);
            m_Sound->Sound_Update();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // A WAV file of a constant value in the test's folder; its program name.
    std::string WriteWav(const std::string& name, int frames, int16_t value = 16000)
    {
        WriteText(Path(name), soundtest::makeWav(48000, 1, 16, std::vector<int16_t>(size_t(frames), value)));
        return Path(name);
    }
    static MOS_FileName FileOf(const std::string& path)
    {
        return OS_ToFileName(port::kernel::ProgramPath(path));
    }
    APP_Sample* NewSample()
    {
        APP_Sample* s = APP_Sample_Create();
        if (s)
        {
            if (!m_Recorder) m_Recorder = std::make_unique<SampleRecorder>();
            m_Recorder->Watch(s);
        }
        return s;
    }
    bool GuiEvent(const std::string& name) const
    {
        return std::find(m_GuiEvents.begin(), m_GuiEvents.end(), name) != m_GuiEvents.end();
    }
    int LiveSounds() const
    {
        int n = -1;
        System()->GetSoundCount(&n);
        return n;
    }

    APP_Sound* m_Sound = nullptr;
    std::unique_ptr<SampleRecorder> m_Recorder;
    std::vector<std::string> m_GuiEvents;
};
