/*
 * Loads one sound as an asset: an optional description gives file, group, blocking and volume, and
 * the installed SGA_SoundSamples makes the sample from them. Loading first reads the description,
 * then creates the sample, connects to its load event and repeats the step until that event has
 * arrived. SGA_SoundSampleHolder owns the sample and deletes it through the same installed object,
 * which therefore has to be set before loading.
 */
#include "asset/kinds/sga_sound.h"

#include "asset/kinds/sga_kind_files.h"
#include "data/des_file.h"

#include <utility>

RTTI_DEFINE_CLASS(SGA_Sound, "SGA_Sound", SGA_Asset)

namespace
{
SGA_SoundSamples* g_SoundSamples = nullptr;
} // namespace

SGA_SoundSamples* SGA_GetSoundSamples()
{
    return g_SoundSamples;
}

SGA_SoundSamples* SGA_SetSoundSamples(SGA_SoundSamples* samples)
{
    // Handing back the previous pointer lets the caller restore or delete it; nothing is deleted
    // here.
    return std::exchange(g_SoundSamples, samples);
}

// ---- the held sample ----

int32_t SGA_SoundSampleHolder::SampleHolder_Create(const SGA_AssetFiles& files, const Text& soundFile, float volume,
                                                   const Text& group, float blocking, RTTI_Class* cls,
                                                   const char* method)
{
    // Stays empty when no name is given and no listed file has a fitting extension, which ends in
    // the return of 0 below.
    MOS_FileName file;
    if (!soundFile.StringMemory_IsEmpty())
        file = SGA_KindFiles_Join(files, MOS_StringTemp(soundFile), cls, method);
    else if (m_Sample.Get())
        return 1;
    else
    {
        for (int32_t i = 0; i < files.AssetFiles_GetCount(); ++i)
        {
            const MOS_FileName& candidate = files.AssetFiles_GetFile(i);
            // The extension is compared with its dot and without case, so "A.OGG" fits as well.
            const MOS_StringTemp extension(candidate.FileName_GetExtension());
            if (extension.StringTemp_CompareNoCase(MOS_StringTemp(u".ogg")) == 0 ||
                extension.StringTemp_CompareNoCase(MOS_StringTemp(u".mp3")) == 0)
            {
                file = MOS_FileName(SGA_KindFiles_GetPath(files, candidate));
                break;
            }
        }
    }
    SGA_SoundSamples* samples = SGA_GetSoundSamples();
    if (SGA_KindFiles_IsEmpty(file) || !samples) return 0;
    DAB_Node* made =
        samples->SoundSamples_Create(files.m_MainFile.FileName_GetFullName(), file, volume, group, blocking);
    // The new sample is made before the old one goes, so a failed attempt leaves a held sample in
    // place. If the same node comes back it must not be released, as that would delete the sample
    // just obtained.
    if (made && made != m_Sample.Get())
    {
        SampleHolder_Release();
        m_Sample = made;
    }
    return made ? 1 : 0;
}

void SGA_SoundSampleHolder::SampleHolder_Release()
{
    DAB_Node* sample = m_Sample.Get();
    if (!sample) return;
    // Cleared before the deletion, so the holder no longer refers to the node while it is deleted,
    // and a second release finds nothing to do.
    m_Sample = nullptr;
    if (SGA_SoundSamples* samples = SGA_GetSoundSamples()) samples->SoundSamples_Delete(sample);
}

// ---- the asset ----

SGA_Sound::SGA_Sound() = default;

SGA_Sound::~SGA_Sound() = default;

SGA_Sound::Data* SGA_Sound::Sound_GetData() const
{
    return static_cast<Data*>(Asset_GetLoadData());
}

DAB_Node* SGA_Sound::Sound_GetSample() const
{
    const Data* data = Sound_GetData();
    return data ? data->m_Sample.SampleHolder_Get() : nullptr;
}

// ---- the load data ----

SGA_Sound::Data::Data() = default;

SGA_Sound::Data::~Data()
{
    // Disconnected first, so the load event can't call into data that is being destroyed.
    m_SampleHandler.Handler_DisconnectAll();
    m_Sample.SampleHolder_Release();
}

int32_t SGA_Sound::Data::LoadData_Load(int32_t step, SGA_AssetFiles& files)
{
    if (step == 0)
    {
        Data_ReadDescription(files);
        return STEP_CONTINUE;
    }
    if (m_Sample.SampleHolder_Get())
    {
        // The handler's connection serves as the waiting flag. The first call of this step
        // creates, connects and returns STEP_AGAIN; later calls repeat that until
        // OnSampleLoadFinished disconnects, and then the stored result decides.
        if (m_SampleHandler.Handler_GetEventCount() > 0) return STEP_AGAIN;
        return m_LoadResult != 0 ? STEP_CONTINUE : STEP_FAILED;
    }
    if (!Data_CreateSample(files)) return STEP_FAILED;
    if (!m_Sample.SampleHolder_Connect(this, m_SampleHandler, &Data::OnSampleLoadFinished)) return STEP_FAILED;
    return STEP_AGAIN;
}

void SGA_Sound::Data::Data_ReadDescription(const SGA_AssetFiles& files)
{
    // The defaults go in before the description is read, so a sound without a "group" item uses
    // its main file's full name as group.
    m_Group = files.m_MainFile.FileName_GetFullName();
    m_Blocking = 0.1f;
    m_Volume = 1.0f;
    DES_File des;
    DES_Section sound;
    if (SGA_KindFiles_FindDescription(files, u"sound", des, sound)) Data_ReadSection(sound);
}

void SGA_Sound::Data::Data_ReadSection(DES_Section& sound)
{
    DES_String text;
    // Without this item m_SoundFile stays empty, and SampleHolder_Create searches the asset's
    // files instead.
    if (sound.Section_GetString(MOS_StringTemp(u"sound"), text, 0)) m_SoundFile = text;
    if (sound.Section_GetString(MOS_StringTemp(u"group"), text, 0)) m_Group = text;
    sound.Section_GetF32(MOS_StringTemp(u"blocking"), m_Blocking, 0);
    sound.Section_GetF32(MOS_StringTemp(u"volume"), m_Volume, 0);
}

int32_t SGA_Sound::Data::Data_CreateSample(const SGA_AssetFiles& files)
{
    return m_Sample.SampleHolder_Create(files, m_SoundFile, m_Volume, m_Group, m_Blocking, SGA_Sound::GetStaticClass(),
                                        "SGA_Sound::Data::Data_CreateSample");
}

void SGA_Sound::Data::OnSampleLoadFinished(const EVS_RecordT<int32_t>& record)
{
    // This brings the event count that LoadData_Load checks to zero; a stored result of 0 then
    // makes the load fail.
    m_SampleHandler.Handler_DisconnectAll();
    m_LoadResult = record.Arg<0>();
}
