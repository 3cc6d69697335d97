/*
 * Plays named sound samples on request and keeps the samples of a group from starting too close
 * together. Sound_Start brings the sound system up, prepares the samples found under "samples",
 * applies the options and only then connects the global sound requests. A request finds its sample
 * by name, and the sample climbs back to its sound node to ask about its group before it plays.
 * The group list in the sound node is the state the samples share. Sound assets reach the same
 * node through a static adapter, which makes samples at run time and deletes them again.
 */
#include "application/src/application_main/sgb_sound.h"

#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_sound.h"
#include "asset/kinds/sga_sound.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "base/mos_static.h"
#include "base/mos_zero_float.h"
#include "base/mos_wide_format.h"
#include "base/os_string_conversion.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "platform/os_global_events.h"
#include "platform/os_time.h"
#include "presence/sgd_options.h"
#include "runtime/rtti_heart_beat.h"

#include <string>

RTTI_DEFINE_CLASS(SGB_Sound, "SGB_Sound", DAB_Node)
RTTI_DEFINE_CLASS(SGB_Sample, "SGB_Sample", DAB_String)

namespace
{
using SoundText = MOS_StringT<24, 1>;

// The view points into the text's own memory, so the text must outlive it and stay unchanged
// meanwhile.
std::u16string_view SoundView(const SoundText& text)
{
    return std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

bool SoundSameText(const SoundText& a, const SoundText& b)
{
    return SoundView(a) == SoundView(b);
}

// The row as a decimal number; an empty row gives 0.
float SoundRowNumber(const SoundText& text)
{
    // The conversion takes a bare character pointer, so the row is copied into a string that
    // surely ends with a zero.
    const std::u16string copy(SoundView(text));
    return float(MOS_WideToDouble(copy.c_str(), nullptr));
}

// Group start times and the blocking test both use this clock, so they can be compared directly.
float SoundNow()
{
    return float(OS_GetApplicationSeconds());
}

// The run-time samples of the sound assets, made and deleted by the sound node that started.
class SoundAssetSamples : public SGA_SoundSamples
{
public:
    // Gives null while no sound node is registered. If the name is already taken, the existing
    // sample comes back and the file, volume, group and blocking time given here are ignored.
    DAB_Node* SoundSamples_Create(const Text& name, const MOS_FileName& file, float volume, const Text& group,
                                  float blocking) override
    {
        return m_Sound ? m_Sound->Sound_CreateSample(name, file, volume, group, blocking) : nullptr;
    }
    // The event is a member of the sample, so the pointer is good only as long as the sample
    // lives.
    EVS_EventT<int32_t>* SoundSamples_GetLoadFinished(DAB_Node* sample) override
    {
        return RTTI_IsKindOf(sample, SGB_Sample::GetStaticClass()) ? &static_cast<SGB_Sample*>(sample)->SampleLoadFinished
                                                                  : nullptr;
    }
    void SoundSamples_Play(DAB_Node* sample, int64_t startStamp, float volume) override
    {
        if (RTTI_IsKindOf(sample, SGB_Sample::GetStaticClass()))
            static_cast<SGB_Sample*>(sample)->Sample_Play(startStamp, volume);
    }
    void SoundSamples_Stop(DAB_Node* sample) override
    {
        if (RTTI_IsKindOf(sample, SGB_Sample::GetStaticClass())) static_cast<SGB_Sample*>(sample)->Sample_StopChannel();
    }
    void SoundSamples_Delete(DAB_Node* sample) override
    {
        if (!RTTI_IsKindOf(sample, SGB_Sample::GetStaticClass())) return;
        // The channel is stopped while the sample still exists; afterwards the node may be gone.
        static_cast<SGB_Sample*>(sample)->Sample_StopChannel();
        APP_SceneGraph* graph = APP_GetServices().sceneGraph;
        DAB_DataBase* base = graph ? graph->SceneGraph_GetDataBase() : nullptr;
        if (DAB_Factory* factory = base ? base->DataBase_GetFactory() : nullptr)
            factory->Factory_DeleteNode(&sample, 0, 0);
    }

    // Set by Sound_Start and cleared by the destructor of that same node; null means that no
    // sample can be made.
    SGB_Sound* m_Sound = nullptr;
};

// The one adapter is built on first use and lives until the program ends, so the pointer given to
// the asset layer does not dangle when a sound node goes.
SoundAssetSamples& SoundGetAssetSamples()
{
    static SoundAssetSamples samples;
    return samples;
}
} // namespace

// ---- SGB_Sound ----

SGB_Sound::SGB_Sound()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGB_Sound::~SGB_Sound()
{
    SoundAssetSamples& samples = SoundGetAssetSamples();
    // Only the node that registered last withdraws the adapter. If another node has started since,
    // its registration stays.
    if (samples.m_Sound == this)
    {
        samples.m_Sound = nullptr;
        if (SGA_GetSoundSamples() == &samples) SGA_SetSoundSamples(nullptr);
    }
    if (APP_Sound* sound = APP_GetServices().sound) sound->Sound_Shutdown();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// A missing options node or a missing "enablesound" counts as off.
int SGB_Sound::Sound_GetEnableSoundOption(DAB_Node* options)
{
    const DAB_S32* node = options ? options->FindNode<DAB_S32>(u"enablesound") : nullptr;
    return node && node->S32_GetValue(0) != 0 ? 1 : 0;
}

// The row is the sound category. Without a "volume" node the result is zero, which is silence and
// not full volume.
float SGB_Sound::Sound_GetVolumeOption(DAB_Node* options, int32_t row)
{
    const DAB_F32* node = options ? options->FindNode<DAB_F32>(u"volume") : nullptr;
    return node ? node->F32_GetValue(row) : MOS_GetZeroFloat();
}

void SGB_Sound::Sound_Start()
{
    const APP_Services& services = APP_GetServices();
    APP_Sound* sound = services.sound;
    if (sound) sound->Sound_Init();
    // Every later search, creation and group stop goes through this reference. Without a "samples"
    // child they find nothing and return quietly.
    m_Samples = Node_FindNode(u"samples");
    // The sound assets make their samples here.
    SoundGetAssetSamples().m_Sound = this;
    SGA_SetSoundSamples(&SoundGetAssetSamples());
    if (DAB_Node* samples = m_Samples.Get())
        for (int32_t i = 0; i < samples->Node_GetNumOfChildren(); ++i)
        {
            DAB_Node* child = samples->Node_GetChildAt(i);
            // Children of another kind are passed over, so the list may hold other nodes as well.
            if (RTTI_IsKindOf(child, SGB_Sample::GetStaticClass())) static_cast<SGB_Sample*>(child)->Sample_Prepare(this);
        }
    const int enabled = Sound_GetEnableSoundOption(services.options);
    // The beat drives Sound_Update ten times a second. It is registered only if sound is enabled
    // in the options at this moment.
    if (enabled && services.heartBeat) services.heartBeat->HeartBeat_AddNode(this, 10, RTTI_HeartBeat::MODE_LATEST);
    if (sound)
    {
        // Rows 0, 1 and 2 of the "volume" option belong to the categories with the same numbers.
        for (int32_t category = 0; category < 3; ++category)
            sound->Sound_SetVolume(category, Sound_GetVolumeOption(services.options, category));
        sound->Sound_SetEnabled(enabled);
    }
    // The requests are connected last, so none can reach this node before its samples are prepared
    // and the volumes set.
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestSoundWithOffsetAndVolume, events, this, m_RequestWithOffsetHandler,
                &SGB_Sound::OnRequestSoundWithOffsetAndVolumeImplementation);
    EVS_Connect(events->RequestSound, events, this, m_RequestHandler, &SGB_Sound::OnRequestSoundImplementation);
    EVS_Connect(events->StopSound, events, this, m_StopHandler, &SGB_Sound::OnStopSoundImplementation);
}

void SGB_Sound::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t, float, float)
{
    if (APP_Sound* sound = APP_GetServices().sound) sound->Sound_Update();
}

SGB_Sample* SGB_Sound::Sound_FindSample(const Text& name)
{
    DAB_Node* samples = m_Samples.Get();
    if (!samples) return nullptr;
    // Run-time samples are named by their file, which holds a ".": the exact name comes first.
    DAB_Node* found = samples->Node_GetChild(name, 0);
    // A name such as "door.open" is first taken as one child's full name; only if there is none is
    // it read as a path.
    if (!found && name.StringMemory_ContainsChar(u'.', 0)) found = samples->Node_GetChildByPath(name, 0);
    return RTTI_IsKindOf(found, SGB_Sample::GetStaticClass()) ? static_cast<SGB_Sample*>(found) : nullptr;
}

// Makes a sample from "base.sample" under the new name, initialises it and attaches it to the
// list. Null means that the list, the database or the node was missing, or that Sample_Init
// failed.
SGB_Sample* SGB_Sound::Sound_CreateSample(const Text& name, const MOS_FileName& file, float volume, const Text& group,
                                          float interval)
{
    DAB_Node* samples = m_Samples.Get();
    if (!samples) return nullptr;
    if (SGB_Sample* existing = Sound_FindSample(name)) return existing;
    APP_SceneGraph* graph = APP_GetServices().sceneGraph;
    DAB_DataBase* base = graph ? graph->SceneGraph_GetDataBase() : nullptr;
    if (!base) return nullptr;
    int32_t result = 0;
    DAB_Node* copy = base->DataBase_ReadNodeFromString(u"base.sample", name, &result);
    if (!copy) return nullptr;
    DAB_Factory* factory = base->DataBase_GetFactory();
    // The copy has no place in the list yet, so Sample_GetSoundNode could not find the owner; that
    // is why the sound node is passed in.
    if (!RTTI_IsKindOf(copy, SGB_Sample::GetStaticClass()) ||
        !static_cast<SGB_Sample*>(copy)->Sample_Init(this, file, volume, group, interval))
    {
        // A copy that failed is not attached to the list, so it has to be deleted here.
        if (factory) factory->Factory_DeleteNode(&copy, 0, 1);
        return nullptr;
    }
    // From here on the sample can be found by name and can climb to its sound node, which
    // Sample_Play needs.
    samples->Node_ChildAttach(copy);
    return static_cast<SGB_Sample*>(copy);
}

// The pointer goes into the vector, and Sound_AddGroup may move the vector's memory. Don't keep it
// across a call that can add a group.
SGB_Sound::SampleGroup* SGB_Sound::Sound_FindGroup(const Text& name)
{
    for (SampleGroup& group : m_Groups)
        if (SoundSameText(group.name, name)) return &group;
    return nullptr;
}

void SGB_Sound::Sound_AddGroup(const Text& name)
{
    // An empty name means "no group" and is not stored; a known name keeps its entry and its
    // times. A new entry starts with both times at 0, so it blocks nothing until its first play.
    if (name.StringMemory_IsEmpty() || Sound_FindGroup(name)) return;
    SampleGroup group;
    group.name = name;
    m_Groups.push_back(group);
}

int SGB_Sound::Sound_IsGroupBlocked(const Text& name)
{
    if (name.StringMemory_IsEmpty()) return 0;
    const SampleGroup* group = Sound_FindGroup(name);
    // A group started at 10.0 with an interval of 0.5 blocks at 10.3, because 10.5 is later, and
    // is free again at 10.5. An unknown group does not block.
    return group && group->lastStart + group->interval > SoundNow() ? 1 : 0;
}

// The interval is that of the sample which has just played, so it may change from play to play.
// After a sample with interval 2, the whole group waits 2 seconds, even for a member whose own
// interval is 0.5.
void SGB_Sound::Sound_SetGroupTimes(const Text& name, float lastStart, float interval)
{
    if (name.StringMemory_IsEmpty()) return;
    if (SampleGroup* group = Sound_FindGroup(name))
    {
        group->lastStart = lastStart;
        group->interval = interval;
    }
}

void SGB_Sound::Sound_StopGroup(const Text& name)
{
    DAB_Node* samples = m_Samples.Get();
    if (!samples) return;
    for (int32_t i = 0; i < samples->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = samples->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGB_Sample::GetStaticClass())) continue;
        auto* sample = static_cast<SGB_Sample*>(child);
        // Names must match exactly, including case. An empty name would match the samples without
        // a group, so Sample_Play tests for it before calling. The group's times are left alone.
        if (SoundSameText(sample->Sample_GetGroup(), name))
            if (APP_Sample* playing = sample->Sample_GetSample()) playing->Sample_StopChannel();
    }
}

void SGB_Sound::OnRequestSoundWithOffsetAndVolumeImplementation(const EVS_RecordT<Text, int32_t, float>& record)
{
    if (SGB_Sample* sample = Sound_FindSample(record.Arg<0>())) sample->Sample_Play(int64_t(record.Arg<1>()), record.Arg<2>());
}

void SGB_Sound::OnRequestSoundImplementation(const EVS_RecordT<Text>& record)
{
    // The negative volume makes Sample_Play leave the sample's current volume as it is.
    if (SGB_Sample* sample = Sound_FindSample(record.Arg<0>())) sample->Sample_Play(-1, -1.0f);
}

void SGB_Sound::OnStopSoundImplementation(const EVS_RecordT<Text>& record)
{
    const Text& name = record.Arg<0>();
    // With a name, one sample at most is stopped and the work ends here; an empty name leads on to
    // the walk through the list.
    if (!name.StringMemory_IsEmpty())
    {
        if (SGB_Sample* sample = Sound_FindSample(name)) sample->Sample_StopChannel();
        return;
    }
    DAB_Node* samples = m_Samples.Get();
    if (!samples) return;
    for (int32_t i = 0; i < samples->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = samples->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGB_Sample::GetStaticClass())) break;
        static_cast<SGB_Sample*>(child)->Sample_StopChannel();
    }
}

// ---- SGB_Sample ----

SGB_Sample::SGB_Sample()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGB_Sample::~SGB_Sample()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGB_Sample::Rows SGB_Sample::Sample_ReadRows() const
{
    Rows rows;
    rows.file = String_GetValue(0);
    rows.volume = SoundRowNumber(String_GetValue(1));
    const std::u16string_view file = SoundView(rows.file);
    rows.web = APP_StartsWithNoCase(file, u"http://") || APP_StartsWithNoCase(file, u"https://") ||
               APP_StartsWithNoCase(file, u"www.");
    // For a web address rows 2 and 3 are not read. Such a sample has no group, so it is never
    // blocked and never blocks or stops others.
    if (!rows.web)
    {
        rows.group = String_GetValue(2);
        rows.interval = SoundRowNumber(String_GetValue(3));
    }
    return rows;
}

// Expects the sample two levels below the sound node: sample, list, sound. A sample that is not
// attached there gets null and so cannot play.
SGB_Sound* SGB_Sample::Sample_GetSoundNode() const
{
    DAB_Node* samples = Node_GetParent();
    DAB_Node* sound = samples ? samples->Node_GetParent() : nullptr;
    return RTTI_IsKindOf(sound, SGB_Sound::GetStaticClass()) ? static_cast<SGB_Sound*>(sound) : nullptr;
}

// A local file is loaded at once. A web file is requested from the asset controller first, and its
// sound is loaded in OnAssetEventImplementation when the file has arrived.
void SGB_Sample::Sample_Prepare(SGB_Sound* sound)
{
    if (!sound) return;
    APP_Sample* sample = APP_Sample_Create();
    m_Sample = sample;
    if (!sample) return;
    const Rows rows = Sample_ReadRows();
    sample->Sample_SetVolume(rows.volume);
    if (rows.web)
    {
        SGA_AssetController* assets = SGA_GetAssetServices().assetController;
        m_File = assets ? assets->AssetController_RequestFile(rows.file, 0, 1) : nullptr;
        if (SGA_File* file = m_File.Get())
            EVS_Connect(file->AssetEvent, file, this, m_AssetHandler, &SGB_Sample::OnAssetEventImplementation);
        return;
    }
    MOS_FileName name;
    name.FileName_Set(rows.file);
    sample->Sample_LoadSound(name);
    // Group and interval are copied once. Sample_Play uses these copies, so a later change to the
    // rows has no effect until the sample is prepared again.
    m_Group = rows.group;
    m_Interval = rows.interval;
    sound->Sound_AddGroup(m_Group);
}

// Returns 1 once loading has been requested, which does not mean that it succeeded; the outcome
// comes through SampleLoadFinished.
int SGB_Sample::Sample_Init(SGB_Sound* sound, const MOS_FileName& file, float volume, const Text& group,
                            float interval)
{
    if (!sound) return 0;
    APP_Sample* sample = APP_Sample_Create();
    if (!sample) return 0;
    m_Sample = sample;
    sample->Sample_SetVolume(volume);
    sound->Sound_AddGroup(group);
    m_Group = group;
    m_Interval = interval;
    // Connected before the load begins, so that a load which finishes within the call is reported
    // too.
    EVS_Connect(sample->SampleLoadFinished, sample, this, m_LoadFinishedHandler,
                &SGB_Sample::OnSampleLoadFinishedImplementation);
    sample->Sample_LoadSound(file);
    return 1;
}

void SGB_Sample::OnAssetEventImplementation(const EVS_RecordT<SGA_File::ASSET_EVENT>& record)
{
    // Only the first event counts, whatever it says. If it is not ASSET_LOADED, nothing is loaded.
    m_AssetHandler.Handler_DisconnectAll();
    APP_Sample* sample = m_Sample.Get();
    SGA_File* file = m_File.Get();
    if (record.Arg<0>() == SGA_File::ASSET_LOADED && sample && file)
        sample->Sample_LoadSound(file->File_GetLocalFileName());
}

void SGB_Sample::OnSampleLoadFinishedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t result = record.Arg<0>();
    // Disconnected before the event goes out, so a listener that starts another load does not get
    // this report twice.
    m_LoadFinishedHandler.Handler_DisconnectAll();
    SampleLoadFinished.Event_Fire(result);
}

void SGB_Sample::Sample_Play(int64_t startTime, float volume)
{
    SGB_Sound* sound = Sample_GetSoundNode();
    if (!sound) return;
    // A blocked play is dropped, not postponed, and leaves the group's times unchanged.
    if (sound->Sound_IsGroupBlocked(m_Group)) return;
    // With interval 0 the members of a group replace each other: the new one cuts off those still
    // playing. With an interval above 0 they may overlap once the wait is over.
    if (!m_Group.StringMemory_IsEmpty() && m_Interval == 0.0f) sound->Sound_StopGroup(m_Group);
    APP_Sample* sample = m_Sample.Get();
    if (!sample) return;
    // A volume given here stays set on the sample, so a later play with a negative volume uses it
    // again.
    if (volume >= 0.0f) sample->Sample_SetVolume(volume);
    sample->Sample_Play(startTime);
    // Noted only after the start, so the wait counts from a real play. Without a group the call
    // does nothing.
    sound->Sound_SetGroupTimes(m_Group, SoundNow(), m_Interval);
}

void SGB_Sample::Sample_StopChannel()
{
    if (APP_Sample* sample = m_Sample.Get()) sample->Sample_StopChannel();
}

void SGB_Sample::Sample_Release()
{
    if (APP_Sample* sample = m_Sample.Get())
    {
        sample->Sample_StopChannel();
        sample->Sample_Stop(0, 1);
    }
}

void SGB_Sample::Node_OnGarbage()
{
    if (APP_Sample* sample = m_Sample.Get())
    {
        DAB_Node* options = APP_GetServices().options;
        // The options node may itself be garbage already when the tree is torn down, so its flag
        // is checked before the option is read; in that case the stop is not forced.
        const int force = options && !(options->m_Flags & DAB_Node::FLAG_GARBAGE) ? APP_GetForceShutdownOption(options) : 0;
        sample->Sample_Stop(0, force);
    }
    DAB_String::Node_OnGarbage();
}
