// The sound options node "base.sound" with its named samples: it starts the sound system,
// applies "enablesound" and "volume", plays and stops samples by name for the global sound
// requests, and limits how often the samples of one group start. Main thread.
#pragma once

#include "application/src/application_main/app_sample.h"
#include "asset/sga_file.h"
#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "data/dab_value.h"

#include <cstdint>
#include <vector>

class SGB_Sample;

namespace EVS_Tag
{
struct SampleLoadFinished;
}

class SGB_Sound : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGB_Sound)

public:
    using Text = MOS_StringT<24, 1>;

    struct SampleGroup
    {
        Text name;
        float interval = 0.0f;  // seconds between two starts
        float lastStart = 0.0f; // application seconds
    };

    SGB_Sound();
    // Shuts the sound system down (waiting up to 4 s for the samples).
    ~SGB_Sound() override;

    void Sound_Start();
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // The child of "samples" of that exact name, else (for a name with a ".") the node at that
    // dotted path; only an SGB_Sample counts.
    SGB_Sample* Sound_FindSample(const Text& name);
    SGB_Sample* Sound_CreateSample(const Text& name, const MOS_FileName& file, float volume, const Text& group,
                                   float interval);

    void Sound_AddGroup(const Text& name);
    SampleGroup* Sound_FindGroup(const Text& name);
    int Sound_IsGroupBlocked(const Text& name);
    void Sound_StopGroup(const Text& name);
    void Sound_SetGroupTimes(const Text& name, float lastStart, float interval);

    static int Sound_GetEnableSoundOption(DAB_Node* options);
    static float Sound_GetVolumeOption(DAB_Node* options, int32_t row);

    void OnRequestSoundWithOffsetAndVolumeImplementation(const EVS_RecordT<Text, int32_t, float>& record);
    void OnRequestSoundImplementation(const EVS_RecordT<Text>& record);
    void OnStopSoundImplementation(const EVS_RecordT<Text>& record);

    DAB_Node* Sound_GetSamples() const { return m_Samples.Get(); }
    const std::vector<SampleGroup>& Sound_GetGroups() const { return m_Groups; }

private:
    EVS_HandlerTemplate<SGB_Sound> m_RequestWithOffsetHandler;
    EVS_HandlerTemplate<SGB_Sound> m_RequestHandler;
    EVS_HandlerTemplate<SGB_Sound> m_StopHandler;
    RTTI_Reference<DAB_Node> m_Samples;
    std::vector<SampleGroup> m_Groups;
};

// One named sample. Rows: 0 the sound file or web address, 1 the volume, 2 the group, 3 the
// minimum interval in seconds.
class SGB_Sample : public DAB_String
{
    RTTI_DECLARE_CLASS(SGB_Sample)

public:
    using Text = MOS_StringT<24, 1>;

    // What the rows say.
    struct Rows
    {
        Text file;
        float volume = 0.0f;
        Text group;
        float interval = 0.0f;
        bool web = false; // row 0 begins with "http://", "https://" or "www." (any case)
    };

    SGB_Sample();
    ~SGB_Sample() override;

    Rows Sample_ReadRows() const;
    // Loads the sample of a database row into a new sound sample (sound: the owning sound node).
    void Sample_Prepare(SGB_Sound* sound);
    // A run-time sample: 1 when its load started.
    int Sample_Init(SGB_Sound* sound, const MOS_FileName& file, float volume, const Text& group, float interval);
    void Sample_Play(int64_t startTime, float volume);
    void Sample_StopChannel();
    void Sample_Release();
    // The sound node that owns the sample list this sample is in, or null.
    SGB_Sound* Sample_GetSoundNode() const;

    // The garbage hook: stops and releases the sound sample.
    void Node_OnGarbage() override;

    void OnAssetEventImplementation(const EVS_RecordT<SGA_File::ASSET_EVENT>& record);
    void OnSampleLoadFinishedImplementation(const EVS_RecordT<int32_t>& record);

    APP_Sample* Sample_GetSample() const { return m_Sample.Get(); }
    SGA_File* Sample_GetFile() const { return m_File.Get(); }
    const Text& Sample_GetGroup() const { return m_Group; }
    float Sample_GetInterval() const { return m_Interval; }

    EVS_Event1<int32_t, SGB_Sample, EVS_Tag::SampleLoadFinished> SampleLoadFinished;

private:
    EVS_HandlerTemplate<SGB_Sample> m_AssetHandler;
    EVS_HandlerTemplate<SGB_Sample> m_LoadFinishedHandler;
    RTTI_Reference<APP_Sample> m_Sample;
    RTTI_Reference<SGA_File> m_File;
    Text m_Group;
    float m_Interval = 0.0f;
};
