/*
 * Loads a smiley pack from "pack.des" and answers lookups by number or by trigger word.
 * LoadData_Load opens the document in the asset's base folder and hands its root to Data_LoadPack,
 * which first builds the entries from the pictures and then fills trigger words and texts into
 * those entries. The lookups reach the entries through Smiley_GetData and answer -1, 0, null or an
 * empty text while there is no data.
 */
#include "asset/kinds/sga_smiley.h"

#include "asset/kinds/sga_kind_files.h"
#include "asset/sga_asset_services.h"
#include "base/mos_locale.h"
#include "data/des_file.h"
#include "picture/pig_picture.h"

RTTI_DEFINE_CLASS(SGA_Smiley, "SGA_Smiley", SGA_Asset)

namespace
{
// The indexed item name, "b0", "trig12" and so on.
MOS_StringT<24, 1> SmileyItemName(const char16_t* prefix, int32_t index)
{
    MOS_StringT<24, 1> name(prefix);
    name += MOS_StringT<24, 1>(index);
    return name;
}

// The text item of the section, when it is there and a text.
bool SmileyGetText(DES_Section& section, const char16_t* prefix, int32_t index, MOS_StringT<24, 1>& out)
{
    DES_String text;
    if (!section.Section_GetString(MOS_StringTemp(SmileyItemName(prefix, index)), text, 0)) return false;
    // Written only on success, so a missing item leaves the caller's text as it was.
    out = text;
    return true;
}
} // namespace

// ---- the load data ----

SGA_Smiley::Data::Data(const Text& languageCode) : m_LanguageCode(languageCode)
{
}

SGA_Smiley::Data::~Data() = default;

int32_t SGA_Smiley::Data::LoadData_Load(int32_t /*step*/, SGA_AssetFiles& files)
{
    const MOS_StringT<24, 1>& folder = files.m_BaseFolder.FileName_GetFullName();
    MOS_StringT<24, 1> path(folder);
    if (!files.m_BaseFolder.FileName_EndsWithSeparator(1)) path += u"\\";
    path += u"pack.des";
    DES_File file;
    DES_Section root;
    if (!file.Load(MOS_StringTemp(path), &root, 0, 0) || !root.Section_IsValid()) return STEP_FAILED;
    return Data_LoadPack(root, files);
}

int32_t SGA_Smiley::Data::Data_LoadPack(DES_Section& root, const SGA_AssetFiles& files)
{
    // Data_AddPicture appends, so a repeated call would otherwise add to the earlier entries.
    m_Smileys.clear();
    DES_Section bitmap;
    if (!root.Section_FindSection(MOS_StringTemp(u"bitmap"), bitmap, 0)) return STEP_FAILED;
    // Counting stops at the first gap: with "b0", "b1" and "b3" the count is 2 and "b3" is not
    // read.
    int32_t count = 0;
    while (bitmap.Section_HasData(MOS_StringTemp(SmileyItemName(u"b", count)))) ++count;
    for (int32_t i = 0; i < count; ++i)
    {
        Text name;
        if (!SmileyGetText(bitmap, u"b", i, name)) continue;
        Data_AddPicture(SGA_KindFiles_Join(files, MOS_StringTemp(name), SGA_Smiley::GetStaticClass(),
                                           "SGA_Smiley::Data::LoadData_Load"));
    }

    const int32_t entries = int32_t(m_Smileys.size());
    DES_Section trigger;
    if (root.Section_FindSection(MOS_StringTemp(u"trigger"), trigger, 0))
        for (int32_t i = 0; i < entries; ++i) SmileyGetText(trigger, u"trig", i, m_Smileys[size_t(i)]->m_Triggers);

    // The code "de" selects the section "loca-de". Without that section the texts stay empty and
    // the words from "trigger" stand alone.
    Text locaName(u"loca-");
    locaName += m_LanguageCode;
    DES_Section loca;
    if (root.Section_FindSection(MOS_StringTemp(locaName), loca, 0))
        for (int32_t i = 0; i < entries; ++i)
        {
            SmileyEntry& entry = *m_Smileys[size_t(i)];
            SmileyGetText(loca, u"text", i, entry.m_Text);
            Text more;
            if (SmileyGetText(loca, u"trig", i, more))
            {
                // The space keeps the last common word apart from the first localized one: ":)"
                // and "smile" become ":) smile". With no common words the text starts with a
                // space, which Data_MatchesTrigger skips.
                entry.m_Triggers += u" ";
                entry.m_Triggers += more;
            }
        }
    return STEP_CONTINUE;
}

bool SGA_Smiley::Data::Data_AddPicture(const MOS_FileName& file)
{
    if (SGA_KindFiles_IsEmpty(file)) return false;
    // The entry joins the list only after its picture has loaded; on failure the unique_ptr frees
    // it. Holding entries by pointer also keeps their addresses stable while the vector grows.
    auto entry = std::make_unique<SmileyEntry>();
    if (!PIG_Bitmap32::Bitmap_LoadFromFile(file, entry->m_Picture, 0, PIG_Picture::NO_PIXEL_LIMIT, 0)) return false;
    entry->m_FileName = file.FileName_GetFullName();
    m_Smileys.push_back(std::move(entry));
    return true;
}

bool SGA_Smiley::Data::Data_MatchesTrigger(const SmileyEntry& entry, const MOS_StringTemp& text)
{
    const char16_t* words = entry.m_Triggers.StringMemory_GetText();
    const int32_t length = entry.m_Triggers.StringMemory_GetLength();
    int32_t i = 0;
    while (i < length)
    {
        while (i < length && words[i] == u' ') ++i;
        const int32_t start = i;
        while (i < length && words[i] != u' ') ++i;
        // Only whole words match, so the lengths are compared first. For ":) smile" and the text
        // "smile", the first word has length 2 and fails; the second runs from 3 to 8, has length
        // 5 and is compared. The start check drops the empty word left by trailing spaces, so an
        // empty text never matches.
        if (i > start && i - start == text.m_Length &&
            MOS_StringTemp(words + start, i - start).StringTemp_CompareNoCase(text) == 0)
            return true;
    }
    return false;
}

// ---- the asset ----

SGA_Smiley::SGA_Smiley()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_Smiley::~SGA_Smiley()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGA_Asset::LoadData* SGA_Smiley::Asset_CreateLoadData()
{
    // The language is read when the data is created and its code is stored there, so a later
    // language change does not alter this data.
    const int32_t language = SGA_AssetHost::AssetHost_LanguageIndex();
    return new Data(MOS_Locale::GetLanguageCode(language));
}

SGA_Smiley::Data* SGA_Smiley::Smiley_GetData() const
{
    // The cast relies on Asset_CreateLoadData making no other type than Data; a null pointer stays
    // null.
    return static_cast<Data*>(Asset_GetLoadData());
}

int32_t SGA_Smiley::Smiley_FindByTrigger(const MOS_StringTemp& text) const
{
    const Data* data = Smiley_GetData();
    if (!data) return -1;
    for (size_t i = 0; i < data->m_Smileys.size(); ++i)
        if (Data::Data_MatchesTrigger(*data->m_Smileys[i], text)) return int32_t(i);
    return -1;
}

int32_t SGA_Smiley::Smiley_GetCount() const
{
    const Data* data = Smiley_GetData();
    return data ? int32_t(data->m_Smileys.size()) : 0;
}

const SGA_Smiley::Data::SmileyEntry* SGA_Smiley::Smiley_GetEntry(int32_t number) const
{
    const Data* data = Smiley_GetData();
    if (!data || number < 0 || number >= int32_t(data->m_Smileys.size())) return nullptr;
    return data->m_Smileys[size_t(number)].get();
}

const PIG_Bitmap32* SGA_Smiley::Smiley_GetPicture(int32_t number) const
{
    const Data::SmileyEntry* entry = Smiley_GetEntry(number);
    return entry ? &entry->m_Picture : nullptr;
}

const SGA_Asset::Text& SGA_Smiley::Smiley_GetText(int32_t number) const
{
    // Static, so that the returned reference outlives the call.
    static const Text empty;
    const Data::SmileyEntry* entry = Smiley_GetEntry(number);
    return entry ? entry->m_Text : empty;
}
