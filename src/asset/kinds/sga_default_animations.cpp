/*
 * Keeps the animation names a description lists, grouped by target and type in the order read, and
 * turns them into asset requests and local file names. Groups are created when their first name
 * arrives, so a null slot means that nothing was listed for it. Each level owns the next and is
 * pointed back to by it, which lets an entry reach the folder prefix of the set. Requests and the
 * file search visit the entries present at that moment, so the description has to be read first.
 */
#include "asset/kinds/sga_default_animations.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_static.h"
#include "data/des_file.h"
#include "files/mos_file.h"

// These strings are also the keys of the description: "walk" leads to the keys "walk",
// "walkruntime" and "walkblendtime". Changing one changes what DefaultAnimations_ReadFromDES
// finds.
SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE::Table* SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(
        node, "SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE::ITEM",
        {{DEFAULT, "default"}, {WALK, "walk"}, {SIT, "sit"}, {FACE, "face"}, {ACTIVE, "active"}});
}

// The strings are appended to "animation" to form section names, as in "animation-m" for MALE.
SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET::Table*
SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET::ITEM",
                                      {{ANY, ""}, {MALE, "-m"}, {FEMALE, "-f"}});
}

// An entry's m_LocalExtension indexes this table. Index 0 stands for the bare name:
// Entry_GetFileName appends nothing for it.
const SGA_DefaultAnimations::Text* SGA_DefaultAnimations::GetLocalExtensions()
{
    static MOS_Static::Node<Text, NUM_OF_LOCAL_EXTENSIONS> node;
    static const char* const kExtensions[NUM_OF_LOCAL_EXTENSIONS] = {nullptr, ".bab", ".bah"};
    return SGA_GetStaticTexts(node, kExtensions);
}

// ---- entries ----

SGA_DefaultAnimations::Text SGA_DefaultAnimations::Entry::Entry_GetFileName() const
{
    Text name;
    // The prefix belongs to the set, three owners up: type list, target, set. An entry not linked
    // all the way gives its name without the prefix.
    if (m_Owner && m_Owner->m_Owner && m_Owner->m_Owner->m_Owner) name = m_Owner->m_Owner->m_Owner->m_FolderPrefix;
    name += m_Name;
    if (m_LocalExtension > 0 && m_LocalExtension < NUM_OF_LOCAL_EXTENSIONS)
        name += GetLocalExtensions()[m_LocalExtension];
    return name;
}

int32_t SGA_DefaultAnimations::Entry::Entry_GetRunTime(float& minimum, float& maximum) const
{
    // A negative value means not given. One negative bound is enough to reject the pair, and the
    // caller's variables then stay untouched.
    if (m_RunTimeMin < 0.0f || m_RunTimeMax < 0.0f) return 0;
    minimum = m_RunTimeMin;
    maximum = m_RunTimeMax;
    return 1;
}

int32_t SGA_DefaultAnimations::Entry::Entry_GetBlendTime(float& out) const
{
    if (m_BlendTime < 0.0f) return 0;
    out = m_BlendTime;
    return 1;
}

void SGA_DefaultAnimations::Entry::Entry_FindLocalFile(const Text& folder)
{
    const Text* extensions = GetLocalExtensions();
    // The first file that exists wins, so the bare name goes before ".bab" and that before ".bah".
    // The folder is joined without a separator and must bring its own.
    for (int32_t i = 0; i < NUM_OF_LOCAL_EXTENSIONS; ++i)
    {
        Text path(folder);
        path += m_Name;
        path += extensions[i];
        if (MOS_FileName_Exists(MOS_MakeFileName(MOS_StringTemp(path)), 0))
        {
            m_LocalExtension = i;
            return;
        }
    }
    m_LocalExtension = 0;
}

SGA_DefaultAnimations::Entry* SGA_DefaultAnimations::TypeList::TypeList_FindEntry(const Text& fileName) const
{
    if (fileName.StringMemory_IsEmpty()) return nullptr;
    // Compares whole file names, with the set's prefix and the local extension, so the outcome can
    // change once either of them is set.
    for (const std::unique_ptr<Entry>& entry : m_Entries)
        if (MOS_StringTemp(entry->Entry_GetFileName()).StringTemp_IsEqual(MOS_StringTemp(fileName)))
            return entry.get();
    return nullptr;
}

int32_t SGA_DefaultAnimations::Target::Target_AddEntry(int32_t type, const Text& name, float runTimeMin,
                                                       float runTimeMax, float blendTime)
{
    if (type < 0 || type >= NUM_OF_TYPES) return 0;
    std::unique_ptr<TypeList>& list = m_Types[type];
    // An empty name is never found by TypeList_FindEntry, so it can be added repeatedly; such
    // entries keep their position but are skipped when animations are requested.
    if (list && list->TypeList_FindEntry(name)) return 0;
    if (!list)
    {
        list = std::make_unique<TypeList>();
        list->m_Owner = this;
        list->m_Type.m_Value = type;
    }
    auto entry = std::make_unique<Entry>();
    entry->m_Owner = list.get();
    // Taken before the entry is added, so the first one gets position 0.
    entry->m_Position = int32_t(list->m_Entries.size());
    entry->m_Name = name;
    entry->m_RunTimeMin = runTimeMin;
    entry->m_RunTimeMax = runTimeMax;
    entry->m_BlendTime = blendTime;
    list->m_Entries.push_back(std::move(entry));
    return 1;
}

// ---- the set ----

bool SGA_DefaultAnimations::DefaultAnimations_ReadFromDES(DES_Section& root)
{
    bool read = false;
    for (int32_t target = 0; target < NUM_OF_TARGETS; ++target)
    {
        Text sectionName("animation");
        sectionName += DEFAULT_ANIMATION_TARGET::GetStaticEnumByString()->EnumByString_GetString(uint32_t(target));
        DES_Section section;
        if (!root.Section_FindSection(MOS_StringTemp(sectionName), section, 0)) continue;
        for (int32_t type = 0; type < NUM_OF_TYPES; ++type)
        {
            const Text& typeName = DEFAULT_ANIMATION_TYPE::GetStaticEnumByString()->EnumByString_GetString(uint32_t(type));
            float runTime[2] = {-1.0f, -1.0f};
            Text key(typeName);
            key += "runtime";
            // Run time and blend time are read once per type and shared by all its names. A failed
            // read puts both bounds back to -1, the mark for not given.
            if (!section.Section_GetVector2(MOS_StringTemp(key), runTime, 0)) runTime[0] = runTime[1] = -1.0f;
            float blendTime = -1.0f;
            key = typeName;
            key += "blendtime";
            if (!section.Section_GetF32(MOS_StringTemp(key), blendTime, 0)) blendTime = -1.0f;
            DES_String name;
            for (int32_t index = 0;; ++index)
            {
                // The first name has the plain key, later ones an index from 1 up. The first
                // missing index ends the list, so with 1 and 3 given but not 2, the name at 3 is
                // not read.
                const bool found = index == 0
                                       ? section.Section_GetString(MOS_StringTemp(typeName), name, 0) != 0
                                       : section.Section_GetIndexedString(MOS_StringTemp(typeName), index, name, 0) != 0;
                if (!found) break;
                if (!m_Targets[target])
                {
                    m_Targets[target] = std::make_unique<Target>();
                    m_Targets[target]->m_Owner = this;
                    m_Targets[target]->m_Target.m_Value = target;
                }
                m_Targets[target]->Target_AddEntry(type, name, runTime[0], runTime[1], blendTime);
                // Set for each name found, even when Target_AddEntry turns it down, so true does
                // not prove that an entry was added.
                read = true;
            }
        }
    }
    return read;
}

bool SGA_DefaultAnimations::DefaultAnimations_HasEntries() const
{
    for (const auto& target : m_Targets)
        if (target)
            for (const auto& list : target->m_Types)
                if (list && !list->m_Entries.empty()) return true;
    return false;
}

SGA_DefaultAnimations::TypeList* SGA_DefaultAnimations::DefaultAnimations_GetTypeList(
    const DEFAULT_ANIMATION_TARGET& target, const DEFAULT_ANIMATION_TYPE& type) const
{
    // The unsigned comparison also rejects negative values: -1 becomes 4294967295. There is no
    // switch to another target when the given one has no list.
    if (uint32_t(target.m_Value) >= uint32_t(NUM_OF_TARGETS) || uint32_t(type.m_Value) >= uint32_t(NUM_OF_TYPES))
        return nullptr;
    const Target* holder = m_Targets[target.m_Value].get();
    return holder ? holder->m_Types[type.m_Value].get() : nullptr;
}

// The visitor must not add entries, targets or lists: growing the vector being walked would
// invalidate the loop.
template <class F> void SGA_DefaultAnimations::DefaultAnimations_ForEachEntry(F&& visit)
{
    for (const std::unique_ptr<Target>& target : m_Targets)
    {
        if (!target) continue;
        for (const std::unique_ptr<TypeList>& list : target->m_Types)
        {
            if (!list) continue;
            for (const std::unique_ptr<Entry>& entry : list->m_Entries) visit(*entry);
        }
    }
}

void SGA_DefaultAnimations::DefaultAnimations_RequestAnimations(int32_t priority)
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    DefaultAnimations_ForEachEntry(
        [&](Entry& entry)
        {
            // An entry without a name keeps its m_Animation as it was, while a named one is set to
            // null when there is no controller.
            if (entry.m_Name.StringMemory_IsEmpty()) return;
            // The request uses the bare m_Name; the folder prefix and the local extension matter
            // only for file names.
            SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                                MOS_StringTemp(u"SGA_Animation"), MOS_StringTemp(entry.m_Name), 0,
                                                priority)
                                          : nullptr;
            entry.m_Animation = asset; // kept only when it is an animation
        });
}

void SGA_DefaultAnimations::DefaultAnimations_FindLocalFiles(const Text& folder)
{
    DefaultAnimations_ForEachEntry([&](Entry& entry) { entry.Entry_FindLocalFile(folder); });
}
