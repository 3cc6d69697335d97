// The palette description of a visual (".pal"): named colour strips taken from the first row of a
// picture and played over time at a sampling rate, which lights, halos and materials sample.
#pragma once

#include "base/mos_file_name.h"
#include "data/mos_member_visitors.h"
#include "runtime/int_data_by_index.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SGA_ColorPalette
{
    using Text = MOS_StringT<24, 1>;

    // The reflected settings: each a member with one key that serves DES and JSON.
    class ColorPaletteNameClass : public MOS_MemberSingle<Text>
    {
    public:
        const char* Member_GetTypeName() const override { return "MOS_String"; }
        const char* Member_GetClassName() const override { return "ColorPaletteName"; }
        const Tags& Member_GetTags() const override;
    };
    class ColorPalettePictureFileNameClass : public MOS_MemberSingle<Text>
    {
    public:
        const char* Member_GetTypeName() const override { return "MOS_String"; }
        const char* Member_GetClassName() const override { return "ColorPalettePictureFileName"; }
        const Tags& Member_GetTags() const override;
    };
    class ColorPaletteAddressModeClass : public MOS_MemberSingle<INT_DataByIndexBase::ADDRESS_MODE>
    {
    public:
        ColorPaletteAddressModeClass() { m_Value.m_Value = INT_DataByIndexBase::ADDRESS_MODE::Wrap; }
        const char* Member_GetTypeName() const override { return "INT_DataByIndexBase::ADDRESS_MODE"; }
        const char* Member_GetClassName() const override { return "ColorPaletteAddressMode"; }
        const Tags& Member_GetTags() const override;
    };
    class ColorPaletteSamplingModeClass : public MOS_MemberSingle<INT_DataByIndexBase::SAMPLING_MODE>
    {
    public:
        ColorPaletteSamplingModeClass() { m_Value.m_Value = INT_DataByIndexBase::SAMPLING_MODE::Linear; }
        const char* Member_GetTypeName() const override { return "INT_DataByIndexBase::SAMPLING_MODE"; }
        const char* Member_GetClassName() const override { return "ColorPaletteSamplingMode"; }
        const Tags& Member_GetTags() const override;
    };
    class ColorPaletteSamplingRateClass : public MOS_MemberSingle<float>
    {
    public:
        ColorPaletteSamplingRateClass() { m_Value = 3.4028235e38f; } // the largest float: no rate given
        const char* Member_GetTypeName() const override { return "f32"; }
        const char* Member_GetClassName() const override { return "ColorPaletteSamplingRate"; }
        const Tags& Member_GetTags() const override;
    };

    // A palette of its own registers nothing; one made as a member's value registers its five
    // members with that member: name, picture, sampling mode, address mode, rate.
    SGA_ColorPalette() = default;
    explicit SGA_ColorPalette(MOS_Member* owner);
    SGA_ColorPalette(const SGA_ColorPalette& other);
    SGA_ColorPalette& operator=(const SGA_ColorPalette& other);

    // Reads the picture named relative to the directory (which ends in its separator); 1 when the
    // palette is loaded.
    int32_t ColorPalette_LoadPicture(const Text& directory);
    // The samples from the picture's first row; 1, or 0 when it cannot be read or is empty.
    int32_t ColorPalette_ReadSamples(const MOS_FileName& path);
    // The colour at t - t0 seconds over the palette's duration; the fallback while not loaded.
    MAT_Vector4 ColorPalette_GetColor(float t, float t0, const MAT_Vector4& fallback) const;
    // The same over count / rate seconds; a rate that is not a finite number above 0 keeps the
    // palette's own duration.
    MAT_Vector4 ColorPalette_GetColorAtRate(float t, float t0, float rate, const MAT_Vector4& fallback) const;

    ColorPaletteNameClass ColorPaletteName;
    ColorPalettePictureFileNameClass ColorPalettePictureFileName;
    ColorPaletteAddressModeClass ColorPaletteAddressMode;
    ColorPaletteSamplingModeClass ColorPaletteSamplingMode;
    ColorPaletteSamplingRateClass ColorPaletteSamplingRate;

    int32_t m_Loaded = 0;
    float m_Duration = 1.0f;       // seconds: samples / rate
    int32_t m_DurationMs = 1000;   // samples x 1000 / rate, truncated
    float m_PeakColorLength = 0.0f; // the longest (red, green, blue) of any sample
    INT_DataByIndex<MAT_Vector4> m_Samples;
};

class SGA_ColorPalettes : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGA_ColorPalettes)

public:
    // The temporary member that the description's sections are read into.
    class paletteMemberClass : public MOS_Member
    {
    public:
        const char* Member_GetTypeName() const override { return "SGA_ColorPalette"; }
        const char* Member_GetClassName() const override { return "paletteMember"; }
        // The palette's own members hold the values: nothing to read or write here.
        int Member_ReadJson(JSN_Node*, const MOS_StringTemp&) override { return 1; }
        int Member_ReadDes(DES_Section&, const MOS_StringTemp&) override { return 1; }
        int Member_WriteJson(JSN_Node*) override { return 1; }
        int Member_WriteDes(DES_Writer&) override { return 1; }

        SGA_ColorPalette m_Value{this};
    };

    SGA_ColorPalettes();
    ~SGA_ColorPalettes() override;

    // Reads the description into the empty set: palette0, palette1, ... up to the first section
    // that is missing or leaves every value at its default. The number of palettes held.
    int32_t ColorPalettes_Load(const MOS_FileName& file);
    // The first loaded palette of that exact name (index written when found); null for none.
    SGA_ColorPalette* ColorPalettes_FindPalette(const MOS_StringTemp& name, int32_t* index = nullptr) const;
    int32_t ColorPalettes_GetCount() const { return int32_t(m_Palettes.size()); }
    // Null outside the array.
    SGA_ColorPalette* ColorPalettes_Get(int32_t index) const;

    std::vector<std::unique_ptr<SGA_ColorPalette>> m_Palettes;
};
