#include "application/src/application_main/app_sound.h"

#include "application/src/application_main/app_sample.h"
#include "base/os_string_conversion.h"
#include "platform/os_thread.h"
#include "platform/os_time.h"
#include "port/sound/sound_system.h"
#include "runtime/rtti_graph.h"

#include <atomic>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(APP_Sound, "APP_Sound", RTTI_Node)

namespace
{
struct SoundPosted
{
    int32_t m_Kind;
    uint64_t m_Ticket;
    int32_t m_Result;
};

struct SoundPostQueue
{
    OS_CriticalSection m_Lock;
    std::vector<SoundPosted> m_Items;
};

SoundPostQueue& SoundQueue()
{
    static SoundPostQueue* queue = new SoundPostQueue(); // outlives every callback thread
    return *queue;
}

std::atomic<uint64_t> g_SoundTickets{0};
port::sound::System* g_SoundCurrentSystem = nullptr;

void SoundLog(int32_t level, const char* method, const MOS_StringTemp& text)
{
    APP_Sound::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}
} // namespace

void APP_Sound_Post(int32_t kind, uint64_t ticket, int32_t result)
{
    SoundPostQueue& q = SoundQueue();
    OS_CriticalSectionGuard<OS_CriticalSection> lock(q.m_Lock);
    q.m_Items.push_back({kind, ticket, result});
}

uint64_t APP_Sound_NewTicket()
{
    return g_SoundTickets.fetch_add(1) + 1;
}

OS_CriticalSection& APP_Sound_GetSystemLock()
{
    static OS_CriticalSection* lock = new OS_CriticalSection(); // used by loader threads to the end
    return *lock;
}

port::sound::System* APP_Sound_GetCurrentSystem()
{
    return g_SoundCurrentSystem;
}

APP_Sound::APP_Sound()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

APP_Sound::~APP_Sound()
{
    // Samples still alive after a shutdown that gave up waiting; their sounds went with the system.
    if (m_Graph)
        while (Sound_GetListCount(SAMPLES_ALIVE) > 0)
            delete Sound_GetList(SAMPLES_ALIVE)->ListDLL_GetFirst()->Node_GetItem();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void APP_Sound::Sound_Init()
{
    if (m_System) return;
    port::sound::System* system = nullptr;
    if (port::sound::CreateSystem(&system) != port::sound::kOk || !system) return;
    if (system->Init(32, m_InitFlags) != port::sound::kOk)
    {
        system->Release();
        const std::u16string text = u"no audio device could be opened (" +
                                    OS_Widen(port::sound::OutputInitError().c_str()) +
                                    u"): sound stays silent";
        SoundLog(RTTI_Class::LOG_WARN, "APP_Sound::Sound_Init", OS_ToTemp(text));
        return;
    }
    system->GetMasterChannelGroup(&m_Master);
    system->CreateChannelGroup("fx", &m_Effects);
    m_Master->AddGroup(m_Effects, true);
    system->CreateChannelGroup("music", &m_Music);
    m_Master->AddGroup(m_Music, true);
    m_System = system;
    {
        OS_CriticalSectionGuard<OS_CriticalSection> lock(APP_Sound_GetSystemLock());
        g_SoundCurrentSystem = system;
    }
    m_Flags |= FLAG_ENABLED;
}

void APP_Sound::Sound_SetEnabled(int on)
{
    if (on)
        m_Flags |= FLAG_ENABLED;
    else
        m_Flags &= ~uint32_t(FLAG_ENABLED);
    if (!on && m_Master) m_Master->Stop();
}

float APP_Sound::Sound_VolumeCurve(float volume)
{
    if (!(volume > 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    return std::pow(volume, 2.25f);
}

void APP_Sound::Sound_SetVolume(int32_t category, float volume)
{
    if (!m_System) return;
    port::sound::ChannelGroup* group = category == 0   ? m_Master
                                       : category == 1 ? m_Effects
                                       : category == 2 ? m_Music
                                                       : nullptr;
    if (group) group->SetVolume(Sound_VolumeCurve(volume));
}

RTTI_Graph* APP_Sound::Sound_GetSampleGraph()
{
    if (!m_Graph) m_Graph = RTTI_Graph::Graph_Create(this);
    return m_Graph;
}

RTTI_List* APP_Sound::Sound_GetList(SOUND_SAMPLE_LIST list)
{
    return Sound_GetSampleGraph()->Graph_GetList(list, 1);
}

int32_t APP_Sound::Sound_GetListCount(SOUND_SAMPLE_LIST list)
{
    return Sound_GetList(list)->ListDLL_GetCount();
}

APP_Sample* APP_Sound::Sound_CreateSample()
{
    if (!m_System) return nullptr;
    auto* sample = new APP_Sample();
    Sound_GetList(SAMPLES_ALIVE)->List_AddNode(sample);
    EVS_Connect(sample->SampleToBeReleased, sample, this, m_ToBeReleasedHandler,
                &APP_Sound::OnSampleToBeReleasedImplementation);
    EVS_Connect(sample->SampleReleased, sample, this, m_ReleasedHandler,
                &APP_Sound::OnSampleReleasedImplementation);
    return sample;
}

int APP_Sound::Sound_HasSample(const APP_Sample* sample)
{
    return sample && Sound_GetList(SAMPLES_ALIVE)->List_Contains(sample) ? 1 : 0;
}

APP_Sample* APP_Sound::Sound_FindSampleByTicket(int32_t kind, uint64_t ticket)
{
    if (ticket == 0) return nullptr;
    RTTI_List::Iterator it;
    for (RTTI_Node* node = it.Iterator_First(*Sound_GetList(SAMPLES_ALIVE)); node; node = it.Iterator_Next())
    {
        auto* sample = static_cast<APP_Sample*>(node);
        const uint64_t own = kind == POST_STREAM_CREATED ? sample->Sample_GetStreamTicket()
                                                         : sample->Sample_GetChannelTicket();
        if (own == ticket) return sample;
    }
    return nullptr;
}

void APP_Sound::OnSampleToBeReleasedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event->Event_GetSender();
    if (sender) Sound_GetList(SAMPLES_TO_BE_RELEASED)->List_AddNode(sender);
}

void APP_Sound::OnSampleReleasedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event->Event_GetSender();
    if (!sender) return;
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, sender);
    Sound_GetList(SAMPLES_RELEASED)->List_AddNode(sender);
}

void APP_Sound::Sound_DeliverPosted()
{
    std::vector<SoundPosted> items;
    {
        SoundPostQueue& q = SoundQueue();
        OS_CriticalSectionGuard<OS_CriticalSection> lock(q.m_Lock);
        items.swap(q.m_Items);
    }
    for (const SoundPosted& item : items)
    {
        // A report for a sample that is gone, or for a sound or channel it no longer has, is dropped.
        APP_Sample* sample = Sound_FindSampleByTicket(item.m_Kind, item.m_Ticket);
        if (!sample) continue;
        if (item.m_Kind == POST_STREAM_CREATED)
            sample->Sample_OnStreamCreated(item.m_Result);
        else
            sample->Sample_OnChannelEnded();
    }
}

void APP_Sound::Sound_Update()
{
    if (!m_System) return;
    Sound_DeliverPosted();
    RTTI_List::Iterator it;
    for (RTTI_Node* node = it.Iterator_First(*Sound_GetList(SAMPLES_ALIVE)); node; node = it.Iterator_Next())
    {
        auto* sample = static_cast<APP_Sample*>(node);
        if (sample->Sample_GetState() == APP_Sample::STATE_READY &&
            sample->Sample_GetPendingAction() == APP_Sample::ACTION_PLAY)
        {
            sample->Sample_Play(-1);
            sample->Sample_ClearPendingAction();
        }
    }
    RTTI_List::Iterator release;
    for (RTTI_Node* node = release.Iterator_First(*Sound_GetList(SAMPLES_TO_BE_RELEASED)); node;
         node = release.Iterator_Next())
        static_cast<APP_Sample*>(node)->Sample_Stop(0, 1);
    m_System->Update();
    Sound_DeleteReleasedSamples();
}

void APP_Sound::Sound_DeleteReleasedSamples()
{
    RTTI_List* released = Sound_GetList(SAMPLES_RELEASED);
    while (released->ListDLL_GetCount() > 0)
    {
        RTTI_Node* node = released->ListDLL_GetFirst()->Node_GetItem();
        delete node; // leaves every list
    }
}

void APP_Sound::Sound_Shutdown()
{
    if (!m_System) return;
    RTTI_List::Iterator it;
    for (RTTI_Node* node = it.Iterator_First(*Sound_GetList(SAMPLES_ALIVE)); node; node = it.Iterator_Next())
        static_cast<APP_Sample*>(node)->Sample_Stop(0, 0);

    const double deadline = OS_GetApplicationSeconds() + 4.0;
    for (;;)
    {
        if (OS_GetApplicationSeconds() >= deadline) break;
        OS_Thread::Thread_Sleep(SHUTDOWN_WAIT_MS);
        Sound_Update();
        if (Sound_GetListCount(SAMPLES_ALIVE) == 0 && Sound_GetListCount(SAMPLES_TO_BE_RELEASED) == 0 &&
            Sound_GetListCount(SAMPLES_RELEASED) == 0)
            break;
    }

    {
        // Loader jobs that still run finish their sound first; later ones find no system.
        OS_CriticalSectionGuard<OS_CriticalSection> lock(APP_Sound_GetSystemLock());
        g_SoundCurrentSystem = nullptr;
    }
    // A busy answer is retried within the same 4 s, a bounded number of times.
    port::sound::Result result = m_System->Release();
    for (int32_t tries = 1; result != port::sound::kOk && tries < RELEASE_MAXIMUM_TRIES; ++tries)
    {
        if (OS_GetApplicationSeconds() >= deadline) break;
        OS_Thread::Thread_Sleep(RELEASE_RETRY_MS);
        result = m_System->Release();
    }
    if (result != port::sound::kOk)
        SoundLog(RTTI_Class::LOG_ERROR, "APP_Sound::Sound_Shutdown",
                 OS_ToTemp(u"sound system not released: result = " +
                           OS_Widen(std::to_string(int32_t(result)).c_str())));
    m_System = nullptr;
    m_Effects = m_Music = m_Master = nullptr;
    {
        SoundPostQueue& q = SoundQueue();
        OS_CriticalSectionGuard<OS_CriticalSection> lock(q.m_Lock);
        q.m_Items.clear();
    }
}
