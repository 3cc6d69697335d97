// The animation asset (kind 0): one animation file, or the variants of a pair animation unpacked
// from one archive, with an optional description (speed range, pose offset, blending time, skeleton
// modification). The load data reads every animation file, names the skeleton modification its
// tracks are made for, and puts the variants of a pair animation into a table of 16 slots indexed
// by the partners' genders, the animated part and the mirror state.
// The load runs on a data-loader thread; every other operation on the main thread.
#pragma once

#include "asset/sga_asset.h"
#include "runtime/rtti_instance_count.h"

#include <cstdint>
#include <memory>
#include <vector>

class DES_Section;
class KIN_Tree_DataByIndex;

class SGA_Animation : public SGA_Asset, private RTTI_InstanceCount<SGA_Animation>
{
    RTTI_DECLARE_CLASS(SGA_Animation)

public:
    // Bits of the load data's flags (bit n stands for item n of ANIMATION_FLAG).
    enum : uint32_t
    {
        FLAG_GLOBAL_ORIGIN = 1u << 0,
        FLAG_PAIR_ANIMATION = 1u << 1,
    };

    struct ANIMATION_FLAG : MOS_StaticEnum<ANIMATION_FLAG, 2>
    {
        enum ITEM
        {
            globalorigin,
            pairanimation,
        };
        using Table = CON_EnumByString<ITEM, 2>;
        static Table* GetStaticEnumByString();
        ANIMATION_FLAG(ITEM value = globalorigin) { m_Value = value; }
    };

    // Any value other than 0 counts as the second item.
    struct ANIM_GENDER : MOS_StaticEnum<ANIM_GENDER, 2>
    {
        enum ITEM
        {
            male,
            female,
        };
        using Table = CON_EnumByString<ITEM, 2>;
        static Table* GetStaticEnumByString();
        ANIM_GENDER(ITEM value = male) { m_Value = value; }
    };

    struct PAIR_PART : MOS_StaticEnum<PAIR_PART, 2>
    {
        enum ITEM
        {
            active,
            passive,
        };
        using Table = CON_EnumByString<ITEM, 2>;
        static Table* GetStaticEnumByString();
        PAIR_PART(ITEM value = active) { m_Value = value; }
    };

    struct PAIR_MIRROR : MOS_StaticEnum<PAIR_MIRROR, 2>
    {
        enum ITEM
        {
            mirrored,
            not_mirrored,
        };
        using Table = CON_EnumByString<ITEM, 2>;
        static Table* GetStaticEnumByString();
        PAIR_MIRROR(ITEM value = mirrored) { m_Value = value; }
    };

    static constexpr int32_t NUM_OF_PAIR_INDEXES = 16;

    // The loaded animations of the asset.
    class Data : public OneStepLoadData
    {
    public:
        struct Entry
        {
            Text name;                                      // the file's name without folder and extension
            std::unique_ptr<KIN_Tree_DataByIndex> animation; // null when the file did not load
            int32_t pairIndex = -1;
        };

        Data();
        ~Data() override;

        // 0 when at least one animation loaded, 2 when none did.
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;

        void Data_Clear();
        // Loads the file (path: where it lies; file: its listed name) into the entry; false when
        // it does not load.
        bool Data_LoadAnimationFile(Entry& entry, const MOS_FileName& file, const Text& path);
        // Resets the description's values, then takes those the section "animation" gives (null:
        // no description).
        void Data_ReadDescription(DES_Section* animation);
        // Gives the animations the skeleton modifications the section "animation" names (null: no
        // description); without a usable name each keeps the one from its file name.
        void Data_ReadSkeletonModifiers(DES_Section* animation);
        // Points the 16 slots at the entries of their pair index, later entries winning.
        void Data_FillPairTable();
        // Hands every animation with a skeleton-modification name to the animation converter.
        void Data_RequestConversions(const SGA_AssetFiles& files);

        uint32_t m_Flags = 0;
        float m_SpeedMin = 1.0f;
        float m_SpeedMax = 1.0f;
        float m_PoseOffset = 0.0f;
        float m_BlendingTime = -1.0f; // negative: none
        std::vector<std::unique_ptr<Entry>> m_Animations;
        std::vector<Entry*> m_PairTable; // 16 slots for a pair animation, else empty; not owning
    };

    SGA_Animation();
    ~SGA_Animation() override;

    int32_t Asset_GetKind() const override { return KIND_ANIMATION; }
    LoadData* Asset_CreateLoadData() override { return new Data; }

    // The load data, or null while the asset is not loaded.
    Data* Animation_GetData() const;
    // The animation of the entry at the index, in file order; null when there is none.
    KIN_Tree_DataByIndex* Animation_GetAnimation(int32_t index) const;
    // The load data's flags; 0 without load data.
    uint32_t Animation_GetFlags() const;
    // -1.0 without load data.
    float Animation_GetBlendingTime() const;
    // The variant for one partner; when it is missing, the variant of the other mirror state; null
    // when neither exists. With warnings on, each miss is logged (WARN).
    KIN_Tree_DataByIndex* Animation_GetPairAnimation(ANIM_GENDER active, ANIM_GENDER passive, PAIR_PART part,
                                                     PAIR_MIRROR mirror, uint32_t warnings);
    // The variant of exactly these values, or null.
    KIN_Tree_DataByIndex* Animation_FindPairAnimation(ANIM_GENDER active, ANIM_GENDER passive, PAIR_PART part,
                                                      PAIR_MIRROR mirror) const;

    // The name suffixes of the 16 variants, by pair index.
    static const Text* GetPairSuffixes();
    // The pair index of the four values: bit 0 active male, bit 1 passive male, bit 2 the active
    // part, bit 3 mirrored; each bit is set when its value is 0.
    static int32_t GetPairIndex(int32_t active, int32_t passive, int32_t part, int32_t mirror);
    // The pair index of the longest suffix in the name (case of A to Z ignored); -1 for none.
    static int32_t FindPairIndex(const Text& name);
    // The gender (ANIM_GENDER value) of the partner that the variant of a pair index animates.
    static int32_t GetPartGender(int32_t pairIndex);
    // The skeleton modification made for a gender's tracks.
    static const char16_t* GetTransformerName(int32_t gender);

private:
    void Animation_WarnMissing(const ANIM_GENDER& active, const ANIM_GENDER& passive, const PAIR_PART& part,
                               const char16_t* mirror);
    void Animation_Warn(const MOS_StringTemp& text);
};
