/*
 * Loads the animation files of an asset and picks among them the variant for two partners by
 * gender, animated part and mirroring. Loading turns the files into entries, derives a pair index
 * and a transformer name from each file name, builds the pair table, lets the description replace
 * the transformer names and then asks the converter to adapt the animations. The order matters,
 * because later steps read what earlier ones left in the entries. The lookups return raw pointers
 * into the load data, which end when that data is cleared, loaded again or destroyed.
 */
#include "asset/kinds/sga_animation.h"

#include "asset/sga_animation_converter.h"
#include "base/mos_static.h"
#include "data/des_file.h"
#include "render/mesh/kin_tree_data_by_index.h"

#include <iterator>
#include <string>

RTTI_DEFINE_CLASS(SGA_Animation, "SGA_Animation", SGA_Asset)

namespace
{
// Warnings carry this method's name even though helpers write them.
constexpr const char* kAnimationPairMethod = "SGA_Animation::Animation_GetPairAnimation";

// The extensions of animation files and whether each is the binary form.
const struct
{
    const char16_t* extension;
    bool binary;
} kAnimationFileKinds[] = {{u".bob", true}, {u".bab", true}, {u".boa", false}, {u".bah", false}};

// By pair index: "-a", the active partner's gender letter, "p", the passive partner's, "-", the
// animated part ("a" or "p") and its gender letter, then "-m" for the mirrored variant.
const char* const kAnimationPairSuffixes[SGA_Animation::NUM_OF_PAIR_INDEXES] = {
    "-afpf-pf",   "-ampf-pf",   "-afpm-pm",   "-ampm-pm",   "-afpf-af",   "-ampf-am",   "-afpm-af",   "-ampm-am",
    "-afpf-pf-m", "-ampf-pf-m", "-afpm-pm-m", "-ampm-pm-m", "-afpf-af-m", "-ampf-am-m", "-afpm-af-m", "-ampm-am-m",
};

std::u16string AnimationToU16(const SGA_Asset::Text& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// Where a listed file lies: the files of an archive are listed below its extraction folder.
SGA_Asset::Text AnimationFilePath(const SGA_AssetFiles& files, const MOS_FileName& file)
{
    // Outside archive mode the listed name is used as it stands. In an archive, the base folder
    // "x" and the listed file "a.bob" give "x\a.bob"; the separator is added only when the folder
    // does not end in one.
    if (files.m_Mode != SGA_AssetFiles::MODE_RAR) return file.FileName_GetFullName();
    SGA_Asset::Text path(files.m_BaseFolder.FileName_GetFullName());
    if (!files.m_BaseFolder.FileName_EndsWithSeparator(1)) path += u"\\";
    path += file.FileName_GetFullName();
    return path;
}

// The text of an enumeration value; the empty text for a value outside its table.
template <class E> const SGA_Asset::Text& AnimationEnumText(const E& value)
{
    static const SGA_Asset::Text empty;
    // The cast turns negative values into large ones, so one comparison rejects both ends of the
    // range. The limit of 2 fits the gender and part tables, which have two values each.
    if (uint32_t(value.m_Value) >= 2u) return empty;
    return E::GetStaticEnumByString()->EnumByString_GetString(uint32_t(value.m_Value));
}
} // namespace

SGA_Animation::ANIMATION_FLAG::Table* SGA_Animation::ANIMATION_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_Animation::ANIMATION_FLAG::ITEM",
                                      {{globalorigin, "globalorigin"}, {pairanimation, "pairanimation"}});
}

SGA_Animation::ANIM_GENDER::Table* SGA_Animation::ANIM_GENDER::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_Animation::ANIM_GENDER::ITEM", {{male, "male"}, {female, "female"}});
}

SGA_Animation::PAIR_PART::Table* SGA_Animation::PAIR_PART::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_Animation::PAIR_PART::ITEM",
                                      {{active, "active"}, {passive, "passive"}});
}

SGA_Animation::PAIR_MIRROR::Table* SGA_Animation::PAIR_MIRROR::GetStaticEnumByString()
{
    // The text of not_mirrored has a space where the identifier has an underscore.
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_Animation::PAIR_MIRROR::ITEM",
                                      {{mirrored, "mirrored"}, {not_mirrored, "not mirrored"}});
}

// ---- pair variants ----

const SGA_Asset::Text* SGA_Animation::GetPairSuffixes()
{
    static MOS_Static::Node<Text, NUM_OF_PAIR_INDEXES> node;
    return SGA_GetStaticTexts(node, kAnimationPairSuffixes);
}

int32_t SGA_Animation::GetPairIndex(int32_t active, int32_t passive, int32_t part, int32_t mirror)
{
    // One bit per choice, set when the value is 0: male active partner 1, male passive partner 2,
    // active part 4, mirrored 8. A mirrored active part with a male active and a female passive
    // partner gives 1 + 4 + 8 = 13, the suffix "-ampf-am-m". The suffix table must keep this
    // order.
    return (active == 0 ? 1 : 0) | (passive == 0 ? 2 : 0) | (part == 0 ? 4 : 0) | (mirror == 0 ? 8 : 0);
}

// The suffix may stand anywhere in the name and in any case; a name without one gives -1.
int32_t SGA_Animation::FindPairIndex(const Text& name)
{
    int32_t found = -1;
    size_t foundLength = 0;
    for (int32_t index = 0; index < NUM_OF_PAIR_INDEXES; ++index)
    {
        const MOS_CStringTemp suffix(kAnimationPairSuffixes[index]);
        // The longest match wins, because each plain suffix is also the start of its mirrored
        // form. "kiss-ampf-am-m" first matches index 5 with 8 characters and then index 13 with
        // 10, which replaces it.
        if (found >= 0 && size_t(suffix.m_Length) <= foundLength) continue;
        if (!name.StringMemory_ContainsCharsNoCase(suffix, 0)) continue;
        found = index;
        foundLength = size_t(suffix.m_Length);
    }
    return found;
}

int32_t SGA_Animation::GetPartGender(int32_t pairIndex)
{
    // Bit 4 tells whose gender counts: the active partner's (bit 1) when set, otherwise the
    // passive partner's (bit 2). Index 13 has bits 4 and 1, so the part is male; index 9 lacks bit
    // 4 and bit 2, so it is female.
    const bool male = (pairIndex & 4) ? (pairIndex & 1) != 0 : (pairIndex & 2) != 0;
    return male ? ANIM_GENDER::male : ANIM_GENDER::female;
}

const char16_t* SGA_Animation::GetTransformerName(int32_t gender)
{
    // Any value other than male gets the female transformer.
    return gender == ANIM_GENDER::male ? u"avatar-transformer-male-000" : u"avatar-transformer-female-000";
}

// ---- load data ----

SGA_Animation::Data::Data() = default;

SGA_Animation::Data::~Data()
{
    Data_Clear();
}

void SGA_Animation::Data::Data_Clear()
{
    // The table holds plain pointers to entries that m_Animations owns, so it is emptied before
    // they are destroyed.
    m_PairTable.clear();
    m_Animations.clear();
}

int32_t SGA_Animation::Data::LoadData_Load(int32_t /*step*/, SGA_AssetFiles& files)
{
    Data_Clear();
    const int32_t count = files.AssetFiles_GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const MOS_FileName& file = files.AssetFiles_GetFile(i);
        auto entry = std::make_unique<Entry>();
        // A file that is no animation or fails to load is skipped and leaves no gap. The files
        // "a.bob", "a.des" and "b.bob" give animations 0 and 1, so an animation's index can differ
        // from its file's.
        if (Data_LoadAnimationFile(*entry, file, AnimationFilePath(files, file)))
            m_Animations.push_back(std::move(entry));
    }
    // Cleared before the early return, so a failed reload does not keep the flag of an earlier
    // one.
    m_Flags &= ~FLAG_PAIR_ANIMATION;
    if (m_Animations.empty()) return STEP_FAILED;
    // A single animation gets no pair table, whatever its name.
    if (m_Animations.size() > 1)
    {
        // The flag follows the number of animations alone: it is set even when no name holds a
        // pair suffix and the table stays full of nulls.
        m_Flags |= FLAG_PAIR_ANIMATION;
        Data_FillPairTable();
    }

    // The description is read once for both of its uses.
    DES_File description;
    DES_Section root, animation;
    // Stays null unless the file exists, loads and has an "animation" section; both readers accept
    // null and then use their defaults.
    DES_Section* section = nullptr;
    const MOS_FileName des = files.AssetFiles_FindByExtension(MOS_StringTemp(u".des"));
    if (!des.FileName_GetFullName().StringMemory_IsEmpty() &&
        description.Load(MOS_StringTemp(AnimationFilePath(files, des)), &root, 0, 0) && root.Section_IsValid() &&
        root.Section_FindSection(MOS_StringTemp(u"animation"), animation, 0))
        section = &animation;
    Data_ReadDescription(section);
    // Needs the filled pair table and must come before the conversions, which go by the names set
    // here.
    Data_ReadSkeletonModifiers(section);
    Data_RequestConversions(files);
    return STEP_CONTINUE;
}

void SGA_Animation::Data::Data_RequestConversions(const SGA_AssetFiles& files)
{
    // An animation the converter cannot adapt yet stays as loaded.
    for (const auto& entry : m_Animations)
        if (entry->animation && !entry->animation->m_Name.empty())
            SGA_AnimationConverter::GetInstance()->AnimationConverter_Apply(
                MOS_StringTemp(files.m_AssetFileName), entry->animation.get());
}

bool SGA_Animation::Data::Data_LoadAnimationFile(Entry& entry, const MOS_FileName& file, const Text& path)
{
    entry.animation.reset();
    entry.name.StringMemory_ClearWide();
    entry.pairIndex = 0;
    const MOS_StringTemp extension(file.FileName_GetExtension());
    int32_t kind = -1;
    for (int32_t i = 0; i < int32_t(std::size(kAnimationFileKinds)); ++i)
        if (extension.StringTemp_CompareNoCase(MOS_StringTemp(kAnimationFileKinds[i].extension)) == 0) kind = i;
    // This is also how the description file, listed among the others, is passed over.
    if (kind < 0) return false;

    entry.animation = std::make_unique<KIN_Tree_DataByIndex>(1);
    const std::u16string name = AnimationToU16(path);
    const bool loaded = kAnimationFileKinds[kind].binary ? entry.animation->Animation_LoadBinary(name)
                                                         : entry.animation->Animation_LoadFromDES(name);
    if (!loaded)
    {
        entry.animation.reset();
        return false;
    }
    // The pair index and the checks below use the bare file name, so a folder that happens to
    // contain "-fa-" has no influence.
    entry.name = file.FileName_GetName();
    entry.pairIndex = FindPairIndex(entry.name);
    // An explicit "-fa-" or "-ma-" goes before the gender taken from the pair suffix, and "-fa-"
    // goes before "-ma-". Without any of these the animation gets no transformer.
    const char16_t* modification = nullptr;
    if (entry.name.StringMemory_ContainsCharsNoCase(MOS_CStringTemp("-fa-"), 0))
        modification = GetTransformerName(ANIM_GENDER::female);
    else if (entry.name.StringMemory_ContainsCharsNoCase(MOS_CStringTemp("-ma-"), 0))
        modification = GetTransformerName(ANIM_GENDER::male);
    else if (entry.pairIndex >= 0)
        modification = GetTransformerName(GetPartGender(entry.pairIndex));
    // m_Name holds the transformer's name here, not the animation's own.
    entry.animation->m_Name = modification ? modification : u"";
    return true;
}

void SGA_Animation::Data::Data_ReadDescription(DES_Section* animation)
{
    // The defaults are set before the null check, so an asset without a description does not keep
    // values from an earlier load: speed 1 to 1, no pose offset and a blending time of -1.
    m_Flags &= ~FLAG_GLOBAL_ORIGIN;
    m_SpeedMin = 1.0f;
    m_SpeedMax = 1.0f;
    m_PoseOffset = 0.0f;
    m_BlendingTime = -1.0f;
    if (!animation) return;
    int32_t globalOrigin = 0;
    if (animation->Section_GetBool(MOS_StringTemp(u"globalorigin"), globalOrigin, 0))
        m_Flags = globalOrigin ? (m_Flags | FLAG_GLOBAL_ORIGIN) : (m_Flags & ~FLAG_GLOBAL_ORIGIN);
    animation->Section_GetF32(MOS_StringTemp(u"speedmin"), m_SpeedMin, 0);
    animation->Section_GetF32(MOS_StringTemp(u"speedmax"), m_SpeedMax, 0);
    animation->Section_GetF32(MOS_StringTemp(u"poseoffset"), m_PoseOffset, 0);
    animation->Section_GetF32(MOS_StringTemp(u"blendingtime"), m_BlendingTime, 0);
}

// Replaces the transformer names derived from the file names. The common key "skeletonmodifier"
// wins; the keys for each gender are read only without it.
void SGA_Animation::Data::Data_ReadSkeletonModifiers(DES_Section* animation)
{
    DES_String male, female;
    if (animation)
    {
        if (animation->Section_GetString(MOS_StringTemp(u"skeletonmodifier"), male, 0))
            female = male;
        else
        {
            animation->Section_GetString(MOS_StringTemp(u"skeletonmodifier_m"), male, 0);
            animation->Section_GetString(MOS_StringTemp(u"skeletonmodifier_f"), female, 0);
        }
    }
    // Different texts also arise when just one gender is given. Variants of the other gender then
    // get an empty name, which takes them out of the conversion. Without a pair table the loop
    // does nothing, so a single animation keeps the name from its file.
    if (!MOS_StringTemp(male).StringTemp_IsEqual(MOS_StringTemp(female)))
    {
        // By the gender of each variant's animated part; animations outside the table keep theirs.
        for (int32_t index = 0; index < int32_t(m_PairTable.size()); ++index)
        {
            Entry* entry = m_PairTable[size_t(index)];
            if (!entry || !entry->animation) continue;
            entry->animation->m_Name = AnimationToU16(GetPartGender(index) == ANIM_GENDER::male ? male : female);
        }
        return;
    }
    // Neither gender names a modifier, so the names from the files stay.
    if (male.StringMemory_IsEmpty()) return;
    for (const std::unique_ptr<Entry>& entry : m_Animations)
        if (entry->animation) entry->animation->m_Name = AnimationToU16(male);
}

void SGA_Animation::Data::Data_FillPairTable()
{
    m_PairTable.assign(NUM_OF_PAIR_INDEXES, nullptr);
    for (const std::unique_ptr<Entry>& entry : m_Animations)
        if (entry->pairIndex >= 0 && entry->pairIndex < NUM_OF_PAIR_INDEXES)
            m_PairTable[size_t(entry->pairIndex)] = entry.get();
}

// ---- asset ----

SGA_Animation::SGA_Animation() = default;

SGA_Animation::~SGA_Animation() = default;

SGA_Animation::Data* SGA_Animation::Animation_GetData() const
{
    // Null when there is no load data or it is of another type, so callers must check.
    return dynamic_cast<Data*>(Asset_GetLoadData());
}

KIN_Tree_DataByIndex* SGA_Animation::Animation_GetAnimation(int32_t index) const
{
    const Data* data = Animation_GetData();
    if (!data || index < 0 || size_t(index) >= data->m_Animations.size()) return nullptr;
    return data->m_Animations[size_t(index)]->animation.get();
}

uint32_t SGA_Animation::Animation_GetFlags() const
{
    const Data* data = Animation_GetData();
    return data ? data->m_Flags : 0;
}

float SGA_Animation::Animation_GetBlendingTime() const
{
    const Data* data = Animation_GetData();
    // The same -1 that a description without a blending time leaves, so callers cannot tell the
    // two cases apart.
    return data ? data->m_BlendingTime : -1.0f;
}

KIN_Tree_DataByIndex* SGA_Animation::Animation_FindPairAnimation(ANIM_GENDER active, ANIM_GENDER passive,
                                                                 PAIR_PART part, PAIR_MIRROR mirror) const
{
    const Data* data = Animation_GetData();
    if (!data) return nullptr;
    const int32_t index = GetPairIndex(active.m_Value, passive.m_Value, part.m_Value, mirror.m_Value);
    // The table is empty for a single animation, so this check answers null for it.
    if (size_t(index) >= data->m_PairTable.size()) return nullptr;
    const Data::Entry* entry = data->m_PairTable[size_t(index)];
    return entry ? entry->animation.get() : nullptr;
}

// Falls back on the other mirror state when the wanted variant is missing. The result does not
// show which one was found; only the warnings, when asked for, tell of the switch.
KIN_Tree_DataByIndex* SGA_Animation::Animation_GetPairAnimation(ANIM_GENDER active, ANIM_GENDER passive,
                                                                PAIR_PART part, PAIR_MIRROR mirror,
                                                                uint32_t warnings)
{
    if (KIN_Tree_DataByIndex* found = Animation_FindPairAnimation(active, passive, part, mirror)) return found;
    // The other mirror state, once; any value other than 0 counts as "not mirrored".
    const bool mirrored = mirror.m_Value == PAIR_MIRROR::mirrored;
    const char16_t* asked = mirrored ? u"mirrored" : u"not mirrored";
    const char16_t* other = mirrored ? u"not mirrored" : u"mirrored";
    // These warnings come before the second search, so they appear even when the fallback
    // succeeds.
    if (warnings)
    {
        Animation_WarnMissing(active, passive, part, asked);
        Animation_Warn(MOS_StringTemp(mirrored ? u"try not-mirrored instead" : u"try mirrored instead"));
    }
    const PAIR_MIRROR flipped(mirrored ? PAIR_MIRROR::not_mirrored : PAIR_MIRROR::mirrored);
    if (KIN_Tree_DataByIndex* found = Animation_FindPairAnimation(active, passive, part, flipped)) return found;
    // Reached only when both states are missing; this second message names the state tried last.
    if (warnings) Animation_WarnMissing(active, passive, part, other);
    return nullptr;
}

void SGA_Animation::Animation_WarnMissing(const ANIM_GENDER& active, const ANIM_GENDER& passive,
                                          const PAIR_PART& part, const char16_t* mirror)
{
    Text text("pair animation animation not found in asset (");
    text += m_FileName;
    text += "): active gender: ";
    text += AnimationEnumText(active);
    text += ", passive gender: ";
    text += AnimationEnumText(passive);
    text += ", part to return: ";
    text += AnimationEnumText(part);
    text += ", mirror state: ";
    text += MOS_StringTemp(mirror);
    Animation_Warn(MOS_StringTemp(text));
}

void SGA_Animation::Animation_Warn(const MOS_StringTemp& text)
{
    SGA_Animation::GetStaticClass()->Class_Warn(kAnimationPairMethod, text, GetClass());
}
