// The poke asset (kind 6): what a poke passed between two avatars needs: its timings, a picture
// with its texture, a sound and optionally a model visual. Step 0 reads the description and the
// picture on a data-loader thread; step 1 makes the sound sample and requests the model on the
// main thread and waits for both.
#pragma once

#include "asset/kinds/sga_sound.h"
#include "asset/sga_asset.h"
#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_instance_count.h"

class DES_Section;
class DRE_Texture;
class SGA_Visual;

class SGA_Poke : public SGA_Asset, private RTTI_InstanceCount<SGA_Poke>
{
    RTTI_DECLARE_CLASS(SGA_Poke)

public:
    class Data : public TwoStepLoadData
    {
    public:
        enum : uint32_t
        {
            FLAG_DESCRIPTION = 1u << 0,
            FLAG_BILLBOARD = 1u << 1,
            FLAG_3D = 1u << 2,
            FLAG_SOUND_STARTED = 1u << 3,
            FLAG_SOUND_PENDING = 1u << 4,
            FLAG_SOUND_LOADED = 1u << 5,
            FLAG_MODEL_REQUESTED = 1u << 6,
            FLAG_MODEL_PENDING = 1u << 7,
            FLAG_MODEL_LOADED = 1u << 8,
        };
        // The durations in their order, and their defaults.
        enum DURATION : int32_t
        {
            DURATION_AIM,
            DURATION_FLIGHT,
            DURATION_HOVER,
            DURATION_TOTAL,
            DURATION_REORDER,
            DURATION_SHRINK,
            NUM_OF_DURATIONS,
        };
        static constexpr float kDefaultDurations[NUM_OF_DURATIONS] = {0.0f, 0.75f, 9.25f, 10.0f, 0.4f, 0.3f};
        // The flag word of the picture's texture.
        static constexpr uint32_t kTextureFlags = 0x80739;

        Data();
        ~Data() override;

        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;
        bool LoadData_Finish() override;

        // Defaults, then the first description with a section "poke"; 1.
        int32_t Data_ReadDescription(const SGA_AssetFiles& files);
        // The items of a section "poke" (durations included).
        void Data_ReadSection(DES_Section& poke);
        // The six durations from the section's keys and the rules that complete them.
        void Data_ReadDurations(DES_Section& poke);
        // 1, or 0 when a named picture does not read or a poke without description has none.
        int32_t Data_LoadPicture(const SGA_AssetFiles& files);
        // The picture's texture, made on the first call; null for an empty picture.
        DRE_Texture* Data_GetTexture();
        // 1 when the data holds a sample afterwards.
        int32_t Data_CreateSample(const SGA_AssetFiles& files);
        // The main-thread part of step 1.
        int32_t Data_Update(const SGA_AssetFiles& files);

        void OnSampleLoadFinished(const EVS_RecordT<int32_t>& record);
        void OnModelEvent(const EVS_RecordT<ASSET_EVENT>& record);

        EVS_HandlerTemplate<Data> m_SampleHandler;
        EVS_HandlerTemplate<Data> m_ModelHandler;
        uint32_t m_Flags = 0;
        Text m_PictureFile;
        PIG_Bitmap32 m_Picture;
        RTTI_Reference<DRE_Texture> m_Texture;
        Text m_SoundFile;
        SGA_SoundSampleHolder m_Sample;
        Text m_Group;
        float m_Blocking = 0.1f;
        float m_Volume = 1.0f;
        float m_Size[2] = {0.0f, 0.0f};
        float m_Durations[NUM_OF_DURATIONS] = {0.0f, 0.75f, 9.25f, 10.0f, 0.4f, 0.3f};
        Text m_ModelName;
        RTTI_Reference<SGA_Visual> m_Model;
        Text m_SourceSlot;
        Text m_TargetSlot;
        // Set once the load moved the data's own resources into the device's manager.
        bool m_Finished = false;
    };

    SGA_Poke();
    ~SGA_Poke() override;

    int32_t Asset_GetKind() const override { return KIND_POKE; }
    LoadData* Asset_CreateLoadData() override { return new Data; }

    Data* Poke_GetData() const;
    // The model's name, or the empty text while the asset is not loaded.
    const Text& Poke_GetModelName() const;
    // The size, or (0, 0) while the asset is not loaded.
    MAT_Vector2 Poke_GetSize() const;
    // The picture of the loaded data; null while the asset has none.
    const PIG_Bitmap32* Poke_GetPicture() const;
    // The model visual the loaded data refers to; null when none.
    SGA_Visual* Poke_GetVisualAsset() const;
    // The sound sample node the loaded data holds; null when none.
    DAB_Node* Poke_GetSound() const;
    // True with a picture of some pixels, with a model name and its visual, or with a sound.
    bool Poke_HasContent() const;
};
