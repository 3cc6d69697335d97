/*
 * Reads the slot sections of a description file into a table and answers lookups by type and
 * index, by text and by animation name. Sections whose required keys are missing or malformed are
 * logged and dropped, and the remaining slots then get their group numbers and their indexes
 * within each type. The assets named by the slots are requested in a separate pass, which needs
 * the names read before. Lookups by type depend on the numbering, so they are useful only once
 * Slots_Read has finished.
 */
#include "asset/kinds/sga_slots.h"

#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_static.h"
#include "base/os_critical_section.h"
#include "data/des_file.h"
#include "render/mesh/kin_tree.h"
#include "runtime/rtti_class.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace
{
constexpr const char* kSlotsLoadMethod = "SGA_Slots::Slot::Slot_LoadThreaded";
constexpr float kSlotsTolerance = 1.0f / 1048576.0f; // 2^-20

// The view borrows the text's memory, so the text must stay alive and unchanged while the view is
// in use.
std::u16string_view SlotsView(const SGA_Slots::Text& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

std::u16string_view SlotsView(const MOS_StringTemp& text)
{
    return {text.m_Text, size_t(text.m_Length)};
}

char16_t SlotsLower(char16_t c)
{
    // Only A to Z are folded; other letters have to match exactly.
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool SlotsEqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (SlotsLower(a[i]) != SlotsLower(b[i])) return false;
    return true;
}

bool SlotsContainsNoCase(std::u16string_view text, std::u16string_view part)
{
    // An empty part counts as contained in any text, since the loop matches it at position 0.
    if (part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (SlotsEqualsNoCase(text.substr(i, part.size()), part)) return true;
    return false;
}

void SlotsLogError(const MOS_StringConcat& text)
{
    SGA_Slots::Slots_GetLogClass()->Class_Error(kSlotsLoadMethod, text);
}

void SlotsLogDrop(const MOS_StringTemp& fileName, DES_Section& section, const char16_t* key,
                  const char16_t* what)
{
    SlotsLogError(MOS_StringTemp(u"Slot ") + MOS_StringTemp(section.Section_GetName()) +
                  MOS_StringTemp(u" of file: ") + fileName + MOS_StringTemp(u" dropped: key \"") +
                  MOS_StringTemp(key) + MOS_StringTemp(u"\" ") + MOS_StringTemp(what));
}

// A required text: false (logged) when it is missing or not a text.
bool SlotsReadRequiredText(DES_Section& section, const MOS_StringTemp& fileName, const char16_t* key,
                           SGA_Slots::Text& out)
{
    DES_String value;
    if (section.Section_GetString(MOS_StringTemp(key), value, 0))
    {
        out = value;
        return true;
    }
    // Section_HasData separates a key that holds something else from one that is absent, so the
    // log names the right cause.
    SlotsLogDrop(fileName, section, key,
                 section.Section_HasData(MOS_StringTemp(key)) ? u"is not a text" : u"is missing");
    return false;
}

void SlotsReadText(DES_Section& section, const char16_t* key, SGA_Slots::Text& out)
{
    DES_String value;
    if (section.Section_GetString(MOS_StringTemp(key), value, 0))
        out = value;
    else
        out.StringMemory_ClearWide();
}

// Compares origin and axes with a tolerance, so small rounding from the angle conversion does not
// cost a slot its identity flag.
bool SlotsIsIdentity(const MAT_CoordinateSystem& s)
{
    const MAT_Vector3 unit[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    if (!MAT_Vector3::Vector3_IsNearlyEqual(s.origin, MAT_Vector3::GetStaticZero(), kSlotsTolerance))
        return false;
    for (int32_t i = 0; i < 3; ++i)
        if (!MAT_Vector3::Vector3_IsNearlyEqual(s.axes.row[i], unit[i], kSlotsTolerance)) return false;
    return true;
}

MAT_Angle SlotsDegrees(float degrees)
{
    MAT_Angle angle;
    angle.Angle_Set(degrees * (std::numbers::pi_v<float> / 180.0f));
    return angle;
}

// The type and index a name stands for: trailing digits after at least one other unit are the
// index (one "." before them dropped); no digits: index 0. False for a name of digits only.
bool SlotsSplitName(std::u16string_view name, std::u16string_view& type, int32_t& index)
{
    // Both "seat12" and "seat.12" give type "seat" and index 12, "seat" gives index 0, and "12" is
    // refused for lack of a type.
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9') --digits;
    if (digits == name.size())
    {
        type = name;
        index = 0;
        return true;
    }
    if (digits == 0) return false;
    int64_t value = 0;
    for (size_t i = digits; i < name.size(); ++i)
    {
        value = value * 10 + (name[i] - u'0');
        // Checked after every digit, so the 64-bit value cannot overflow however many digits
        // follow.
        if (value > INT32_MAX) return false;
    }
    type = name.substr(0, digits);
    if (type.back() == u'.') type.remove_suffix(1);
    index = int32_t(value);
    return true;
}
} // namespace

// ---- one slot ----

SGA_Slots::Slot::Slot() = default;
SGA_Slots::Slot::~Slot() = default;

SGA_Slots::Slot::Slot(const Slot& other)
{
    *this = other;
}

// Members are copied one by one, so a new member of Slot must be added here or copies lose it. The
// copy constructor goes through this operator as well. Both references end up on the same assets
// as the source's, and nothing is requested again.
SGA_Slots::Slot& SGA_Slots::Slot::operator=(const Slot& other)
{
    if (this == &other) return *this;
    m_Flags = other.m_Flags;
    m_Type = other.m_Type;
    m_SubType = other.m_SubType;
    m_Index = other.m_Index;
    m_Text = other.m_Text;
    m_Link = other.m_Link;
    m_Bone = other.m_Bone;
    m_BoneIndex = other.m_BoneIndex;
    m_Group = other.m_Group;
    m_Transformation = other.m_Transformation;
    m_Asset = other.m_Asset;
    m_Equip = other.m_Equip;
    m_AssetReference = other.m_AssetReference.Get();
    m_EquipReference = other.m_EquipReference.Get();
    m_Snap = other.m_Snap;
    m_FemaleAnimations = other.m_FemaleAnimations;
    m_MaleAnimations = other.m_MaleAnimations;
    m_CommonAnimations = other.m_CommonAnimations;
    return *this;
}

// Fills the slot from one section and stops with false at the first required key that fails: type,
// text, link or trans. The object may then be half filled, and Slots_Read uses it again for the
// next section. Optional keys must therefore reset their field when absent, or values of a dropped
// section would leak into the next slot.
bool SGA_Slots::Slot::Slot_LoadThreaded(DES_Section& section, const MOS_StringTemp& fileName,
                                        const KIN_Tree_DataStatic* skeleton)
{
    m_FemaleAnimations.clear();
    m_MaleAnimations.clear();
    m_CommonAnimations.clear();
    m_Flags = FLAG_VISIBLE;

    if (!SlotsReadRequiredText(section, fileName, u"type", m_Type)) return false;
    SlotsReadText(section, u"subtype", m_SubType);
    // -1 means not numbered yet; Slots_NumberIndexes gives the final value once it is known which
    // slots remain.
    m_Index = -1;
    m_BoneIndex = -1;
    if (!SlotsReadRequiredText(section, fileName, u"text", m_Text)) return false;
    // A group of -1, whether missing or written in the file, is replaced later by
    // Slots_NumberGroups.
    if (!section.Section_GetS32(MOS_StringTemp(u"group"), m_Group, 0)) m_Group = -1;

    Text link;
    if (!SlotsReadRequiredText(section, fileName, u"link", link)) return false;
    static const char16_t* const kLinks[] = {u"rc", u"rp", u"ps", u"inf"};
    m_Link = LINK_NONE;
    // The position in kLinks is the stored value, so "rc" is 0 and "inf" is 3, and reordering the
    // array would change the meaning of m_Link. The comparison respects case.
    for (int32_t i = 0; i < 4; ++i)
        if (SlotsView(link) == kLinks[i]) m_Link = i;
    if (m_Link == LINK_NONE)
    {
        SlotsLogDrop(fileName, section, u"link", u"is none of rc, rp, ps and inf");
        return false;
    }
    // A background slot ends up with LINK_INF whatever its link key says, but the key must still
    // be a valid one to get this far.
    if (SlotsView(m_Type) == u"background") m_Link = LINK_INF;

    DES_String bone;
    if (section.Section_GetString(MOS_StringTemp(u"bone"), bone, 0))
    {
        m_Bone = bone;
        // Without a skeleton the bone name is kept as written and m_BoneIndex stays -1. With one,
        // "parent" and "origin" mean no particular bone, so the name is cleared instead of being
        // looked up.
        if (skeleton)
        {
            if (SlotsEqualsNoCase(SlotsView(m_Bone), u"parent") ||
                SlotsEqualsNoCase(SlotsView(m_Bone), u"origin"))
                m_Bone.StringMemory_ClearWide();
            if (!m_Bone.StringMemory_IsEmpty())
            {
                m_BoneIndex = skeleton->DataStatic_FindBone(std::u16string(SlotsView(m_Bone)), 0);
                // An unknown bone is logged but does not drop the slot, which keeps the name and
                // the index -1.
                if (m_BoneIndex < 0)
                {
                    m_BoneIndex = -1;
                    SlotsLogError(MOS_StringTemp(u"Bone with name: ") + MOS_StringTemp(m_Bone) +
                                  MOS_StringTemp(u" could not be found in skeleton of asset: ") + fileName);
                }
            }
        }
    }
    else
        m_Bone.StringMemory_ClearWide();

    float trans[3] = {0.0f, 0.0f, 0.0f};
    if (!section.Section_GetVector3(MOS_StringTemp(u"trans"), trans, 0))
    {
        SlotsLogDrop(fileName, section, u"trans",
                     section.Section_HasData(MOS_StringTemp(u"trans")) ? u"is not three numbers"
                                                                       : u"is missing");
        return false;
    }
    // Starting from the identity gives a defined result when rot and scale are absent, as both are
    // optional.
    m_Transformation = MAT_CoordinateSystem::GetStaticIdentity();
    m_Transformation.origin = {trans[0], trans[1], trans[2]};
    float rot[3] = {0.0f, 0.0f, 0.0f};
    // The file holds degrees. They are passed as third, first and second element, an order that
    // must be kept or the slot turns about other axes.
    if (section.Section_GetVector3(MOS_StringTemp(u"rot"), rot, 0))
        m_Transformation.axes = MAT_Matrix3::Matrix3_SetEulerAngles(
            SlotsDegrees(rot[2]), SlotsDegrees(rot[0]), SlotsDegrees(rot[1]));
    float scale[3] = {1.0f, 1.0f, 1.0f};
    // Scaling has to follow the rotation, because the assignment above replaces the axes and would
    // wipe out an earlier scale.
    if (section.Section_GetVector3(MOS_StringTemp(u"scale"), scale, 0) &&
        !(scale[0] == 1.0f && scale[1] == 1.0f && scale[2] == 1.0f))
        m_Transformation.axes.Matrix3_ScaleRows({scale[0], scale[1], scale[2]});
    // Decided last, when origin, rotation and scale are all in the transformation.
    if (SlotsIsIdentity(m_Transformation))
        m_Flags |= FLAG_IDENTITY;
    else
        m_Flags &= ~FLAG_IDENTITY;

    SlotsReadText(section, u"asset", m_Asset);
    SlotsReadText(section, u"equip", m_Equip);
    if (!section.Section_GetF32(MOS_StringTemp(u"snap"), m_Snap, 0)) m_Snap = 4.0f;

    // Reads entries until the first index without a string, so a gap ends the list. A name with
    // both markers goes to the female list, because "-fa-" is tested first.
    for (int32_t i = 0;; ++i)
    {
        DES_String name;
        if (!section.Section_GetIndexedString(MOS_StringTemp(u"anim"), i, name, 0)) break;
        const Text text(name);
        if (SlotsContainsNoCase(SlotsView(text), u"-fa-"))
            m_FemaleAnimations.push_back(text);
        else if (SlotsContainsNoCase(SlotsView(text), u"-ma-"))
            m_MaleAnimations.push_back(text);
        else
            m_CommonAnimations.push_back(text);
    }

    // The marker text may stand anywhere in the type but must match in case; such slots start out
    // invisible.
    if (SlotsView(m_Type).find(u"marker_") != std::u16string_view::npos) m_Flags &= ~FLAG_VISIBLE;
    return true;
}

bool SGA_Slots::Slot::Slot_RequestAssets()
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    // Without a controller nothing is requested and the references stay as they are; this is not
    // treated as an error.
    if (!controller) return true;
    // Pairs each name with the reference it fills. Both are C++ references, so the loop writes
    // straight into the members.
    const struct
    {
        const Text& name;
        RTTI_Reference<SGA_Asset>& reference;
    } requests[] = {{m_Asset, m_AssetReference}, {m_Equip, m_EquipReference}};
    for (const auto& request : requests)
    {
        if (request.name.StringMemory_IsEmpty()) continue;
        SGA_Asset* asset = controller->AssetController_RequestAssetByClassName(
            MOS_StringTemp(u"SGA_Visual"), MOS_StringTemp(request.name), 0, 2);
        // The reference is left alone when the same asset comes back, so repeating the request
        // changes nothing.
        if (asset != request.reference.Get()) request.reference = asset;
    }
    return true;
}

const SGA_Slots::TextList& SGA_Slots::Slot::Slot_GetAnimationList(std::u16string_view name) const
{
    // Must use the same markers in the same order as Slot_LoadThreaded, otherwise a name would be
    // searched for in a list it was not put into.
    if (SlotsContainsNoCase(name, u"-fa-")) return m_FemaleAnimations;
    if (SlotsContainsNoCase(name, u"-ma-")) return m_MaleAnimations;
    return m_CommonAnimations;
}

// Walks once round the list that name belongs to, starting behind it, and returns the first entry
// the filter accepts. In a list A, B, C the search from B looks at C and then at A. The text is
// empty when the list has fewer than two entries, when name is not in it or when nothing fits.
SGA_Slots::Text SGA_Slots::Slot::Slot_GetNextAnimation(const Text& name, uint32_t filter) const
{
    const TextList& list = Slot_GetAnimationList(SlotsView(name));
    const size_t count = list.size();
    if (count < 2) return Text();
    size_t position = count;
    for (size_t i = 0; i < count && position == count; ++i)
        if (SlotsView(list[i]) == SlotsView(name)) position = i;
    if (position == count) return Text();
    const bool looped = (filter & NEXT_LOOPED) != 0, notLooped = (filter & NEXT_NOT_LOOPED) != 0;
    for (size_t step = 1; step < count; ++step)
    {
        const Text& candidate = list[(position + step) % count];
        const bool isLooped = SlotsContainsNoCase(SlotsView(candidate), u"looped-");
        // With both filter bits any entry will do; with neither, none is accepted and the result
        // is empty.
        if ((looped && notLooped) || (looped && isLooped) || (notLooped && !isLooped)) return candidate;
    }
    return Text();
}

// ---- the table ----

SGA_Slots::SGA_Slots() = default;
SGA_Slots::~SGA_Slots() = default;

int32_t SGA_Slots::Slots_LoadThreaded(const MOS_StringTemp& fileName, const KIN_Tree_DataStatic* skeleton)
{
    // Cleared before the file is opened, so a failed load leaves an empty table rather than the
    // previous one.
    m_Slots.clear();
    m_Count = 0;
    DES_File des;
    DES_Section root;
    if (!des.Load(fileName, &root, 0, 1) || !root.Section_IsValid()) return 0;
    return Slots_Read(root, fileName, skeleton);
}

int32_t SGA_Slots::Slots_Read(DES_Section& root, const MOS_StringTemp& fileName,
                              const KIN_Tree_DataStatic* skeleton)
{
    m_Slots.clear();
    m_Count = 0;
    // The sections are counted first so that the table is sized once; the slots are then filled in
    // place.
    int32_t sections = 0;
    DES_Section probe;
    while (root.Section_GetIndexedSection(MOS_StringTemp(u"slot"), sections, probe, 0)) ++sections;
    m_Slots.resize(size_t(sections));

    int32_t kept = 0;
    for (int32_t i = 0; i < sections; ++i)
    {
        DES_Section section;
        root.Section_GetIndexedSection(MOS_StringTemp(u"slot"), i, section, 0);
        // kept moves on only after a success, so the next section overwrites a dropped one. Of
        // sections 0, 1 and 2 with 1 dropped, 0 and 2 end up at positions 0 and 1, and the resize
        // below cuts off the rest.
        if (m_Slots[size_t(kept)].Slot_LoadThreaded(section, fileName, skeleton)) ++kept;
    }
    m_Slots.resize(size_t(kept));
    m_Count = kept;
    // Numbering comes after the drop, so that dropped sections leave no holes in the indexes.
    Slots_NumberGroups();
    Slots_NumberIndexes();
    return m_Count;
}

void SGA_Slots::Slots_NumberGroups()
{
    // Slots without a group are numbered in table order, beginning with the highest group found:
    // 2, -1, 5, -1 becomes 2, 5, 5, 6.
    int32_t value = INT32_MIN;
    for (const Slot& slot : m_Slots) value = std::max(value, slot.m_Group);
    for (Slot& slot : m_Slots)
        if (slot.m_Group == -1)
        {
            slot.m_Group = value;
            // Wraps like the 32-bit counter it is.
            value = int32_t(uint32_t(value) + 1u);
        }
}

void SGA_Slots::Slots_NumberIndexes()
{
    // Clearing all indexes first lets -1 mark the slots not yet reached by the loop below.
    for (Slot& slot : m_Slots) slot.m_Index = -1;
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        if (m_Slots[i].m_Index != -1) continue;
        // The first slot of a type gets 0 and later ones of the same type count up from 1: seat,
        // table, seat become 0, 0, 1. Types must agree in case to be counted together.
        m_Slots[i].m_Index = 0;
        int32_t next = 1;
        for (size_t j = i + 1; j < m_Slots.size(); ++j)
            if (m_Slots[j].m_Index == -1 && SlotsView(m_Slots[j].m_Type) == SlotsView(m_Slots[i].m_Type))
                m_Slots[j].m_Index = next++;
    }
}

bool SGA_Slots::Slots_RequestAssets()
{
    for (Slot& slot : m_Slots) slot.Slot_RequestAssets();
    return true;
}

int32_t SGA_Slots::Slots_FindSlotIndex(const MOS_StringTemp& name, int32_t index) const
{
    std::u16string_view type = SlotsView(name);
    // An index of 0 or more takes the name as the whole type, digits included. A negative one has
    // the index split off the name, so "seat2" finds the slot of type "seat" with index 2, the
    // third of them.
    if (index < 0 && !SlotsSplitName(SlotsView(name), type, index)) return -1;
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].m_Index == index && SlotsEqualsNoCase(SlotsView(m_Slots[i].m_Type), type))
            return int32_t(i);
    return -1;
}

SGA_Slots::Slot* SGA_Slots::Slots_FindSlot(const MOS_StringTemp& name, int32_t index)
{
    return Slots_GetSlot(Slots_FindSlotIndex(name, index));
}

int32_t SGA_Slots::Slots_FindSlotIndexByText(const MOS_StringTemp& text) const
{
    // Texts need not be unique; the first match in table order wins.
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (SlotsEqualsNoCase(SlotsView(m_Slots[i].m_Text), SlotsView(text))) return int32_t(i);
    return -1;
}

bool SGA_Slots::Slots_HasAnimation(const MOS_StringTemp& name) const
{
    // An empty name is refused at once, even if a list should hold an empty entry. Unlike the
    // lookups by type and text, the comparison below respects case.
    if (name.m_Length == 0) return false;
    for (const Slot& slot : m_Slots)
        for (const TextList* list :
             {&slot.m_FemaleAnimations, &slot.m_MaleAnimations, &slot.m_CommonAnimations})
            for (const Text& entry : *list)
                if (SlotsView(entry) == SlotsView(name)) return true;
    return false;
}

RTTI_Class* SGA_Slots::Slots_GetLogClass()
{
    return SGA_Visual::GetStaticClass();
}

SGA_Slots* SGA_Slots::GetInstance()
{
    // The node is a function-local static, built on the first call, and each later call asks the
    // same node for the table.
    static MOS_Static::Node<SGA_Slots, 1> node;
    return node.Node_GetInstance();
}
