// The smiley-pack asset (kind 5): the pictures of "pack.des" with their texts in the current
// language and their trigger words, which chat looks up. The pack loads once on a data-loader
// thread; the getters run on the main thread.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"

#include <memory>
#include <vector>

class DES_Section;

class SGA_Smiley : public SGA_Asset
{
    RTTI_DECLARE_CLASS(SGA_Smiley)

public:
    class Data : public OneStepLoadData
    {
    public:
        struct SmileyEntry
        {
            PIG_Bitmap32 m_Picture;
            Text m_FileName; // the full name of the picture file
            Text m_Text;     // in the current language
            Text m_Triggers; // words separated by spaces
        };

        // languageCode: the code whose section "loca-" holds the texts ("en", "de", ...).
        explicit Data(const Text& languageCode);
        ~Data() override;

        // 0, also when no picture could be read; 2 without "pack.des" or its section "bitmap".
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;

        // Reads the pack from the root of "pack.des"; the result as LoadData_Load's.
        int32_t Data_LoadPack(DES_Section& root, const SGA_AssetFiles& files);
        // Appends a smiley whose picture reads from the file; false (nothing kept) when it does not.
        bool Data_AddPicture(const MOS_FileName& file);
        // Whether one of the entry's trigger words equals the text, A to Z compared without case.
        static bool Data_MatchesTrigger(const SmileyEntry& entry, const MOS_StringTemp& text);

        Text m_LanguageCode;
        std::vector<std::unique_ptr<SmileyEntry>> m_Smileys;
    };

    SGA_Smiley();
    ~SGA_Smiley() override;

    int32_t Asset_GetKind() const override { return KIND_SMILEY; }
    // The data takes the code of the current language.
    LoadData* Asset_CreateLoadData() override;

    Data* Smiley_GetData() const;
    // The number of the first smiley with the trigger word, or -1.
    int32_t Smiley_FindByTrigger(const MOS_StringTemp& text) const;
    int32_t Smiley_GetCount() const;
    // Null (the empty text) without data or for a number outside the pack.
    const Data::SmileyEntry* Smiley_GetEntry(int32_t number) const;
    const PIG_Bitmap32* Smiley_GetPicture(int32_t number) const;
    const Text& Smiley_GetText(int32_t number) const;
};
