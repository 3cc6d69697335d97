// The sound asset (kind 8): one sound file with an optional description of its group, blocking
// time and volume. Its load data reads the description on a data-loader thread and makes a sound
// sample on the main thread through the sound samples that the application installs; the sample
// lives as long as the data.
#pragma once

#include "asset/sga_asset.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_instance_count.h"

class DES_Section;

// The application's sound samples, which sit above the asset pipeline: the application installs
// them at start-up. Main thread.
class SGA_SoundSamples
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGA_SoundSamples() = default;
    // A sample of the name loading from the file; null when none could be made. The sound owns it.
    virtual DAB_Node* SoundSamples_Create(const Text& name, const MOS_FileName& file, float volume,
                                          const Text& group, float blocking) = 0;
    // The sample's load event: one value, not 0 when the sound loaded.
    virtual EVS_EventT<int32_t>* SoundSamples_GetLoadFinished(DAB_Node* sample) = 0;
    // Stops the sample's sound, then deletes its node through the data factory.
    virtual void SoundSamples_Delete(DAB_Node* sample) = 0;
    // Plays the sample as if it had started at the stamp (milliseconds of the application clock;
    // 0 or less: from its beginning); a volume of -1 keeps the sample's. Nothing for another node.
    virtual void SoundSamples_Play(DAB_Node*, int64_t, float) {}
    // Stops the sample's sound.
    virtual void SoundSamples_Stop(DAB_Node*) {}
};

SGA_SoundSamples* SGA_GetSoundSamples();
// The previous one is returned; the caller keeps ownership.
SGA_SoundSamples* SGA_SetSoundSamples(SGA_SoundSamples* samples);

// A sample held by an asset's data: made from the asset's files, its load event awaited, stopped
// and deleted with the holder.
class SGA_SoundSampleHolder
{
public:
    using Text = MOS_StringT<24, 1>;

    SGA_SoundSampleHolder() = default;
    SGA_SoundSampleHolder(const SGA_SoundSampleHolder&) = delete;
    SGA_SoundSampleHolder& operator=(const SGA_SoundSampleHolder&) = delete;
    ~SGA_SoundSampleHolder() { SampleHolder_Release(); }

    // 1 when a sample is held afterwards. A named file (base folder plus name) is asked for
    // first; without a name a held sample stays; otherwise the first ".ogg" or ".mp3" file.
    int32_t SampleHolder_Create(const SGA_AssetFiles& files, const Text& soundFile, float volume,
                                const Text& group, float blocking, RTTI_Class* cls, const char* method);
    // Connects the receiver's handler to the held sample's load event; 0 without a sample.
    template <class T>
    int32_t SampleHolder_Connect(T* receiver, EVS_HandlerTemplate<T>& handler,
                                 void (T::*function)(const EVS_RecordT<int32_t>&))
    {
        SGA_SoundSamples* samples = SGA_GetSoundSamples();
        EVS_EventT<int32_t>* event =
            samples && m_Sample.Get() ? samples->SoundSamples_GetLoadFinished(m_Sample.Get()) : nullptr;
        return event ? EVS_Connect(*event, m_Sample.Get(), receiver, handler, function) : 0;
    }
    // Stops the sound and deletes the sample's node.
    void SampleHolder_Release();
    DAB_Node* SampleHolder_Get() const { return m_Sample.Get(); }

private:
    RTTI_Reference<DAB_Node> m_Sample;
};

class SGA_Sound : public SGA_Asset, private RTTI_InstanceCount<SGA_Sound>
{
    RTTI_DECLARE_CLASS(SGA_Sound)

public:
    class Data : public TwoStepLoadData
    {
    public:
        Data();
        ~Data() override;

        // Step 0 reads the description; step 1 makes the sample and waits for its load.
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;

        // The defaults, then the first description with a section "sound".
        void Data_ReadDescription(const SGA_AssetFiles& files);
        // The items of a section "sound".
        void Data_ReadSection(DES_Section& sound);
        // 1 when the data holds a sample afterwards.
        int32_t Data_CreateSample(const SGA_AssetFiles& files);
        void OnSampleLoadFinished(const EVS_RecordT<int32_t>& record);

        EVS_HandlerTemplate<Data> m_SampleHandler;
        Text m_SoundFile;
        Text m_Group;
        float m_Blocking = 0.1f;
        float m_Volume = 1.0f;
        SGA_SoundSampleHolder m_Sample;
        int32_t m_LoadResult = 0;
    };

    SGA_Sound();
    ~SGA_Sound() override;

    int32_t Asset_GetKind() const override { return KIND_SOUND; }
    LoadData* Asset_CreateLoadData() override { return new Data; }

    Data* Sound_GetData() const;
    // The data's sample (the sound's node of it), or null while the asset is not loaded.
    DAB_Node* Sound_GetSample() const;
};
