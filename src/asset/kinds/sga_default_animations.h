// A visual's default animations: the animation names an avatar plays when nothing else is asked
// for, by target (any, male, female avatar) and type ("default", "walk", "sit", "face", "active"),
// each with its run time range and blend time, read from the sections "animation", "animation-m"
// and "animation-f" of a visual description. Owned by the description that read it. Main thread.
#pragma once

#include "asset/kinds/sga_animation.h"

#include <cstdint>
#include <memory>
#include <vector>

class DES_Section;

class SGA_DefaultAnimations
{
public:
    using Text = MOS_StringT<24, 1>;

    struct DEFAULT_ANIMATION_TYPE : MOS_StaticEnum<DEFAULT_ANIMATION_TYPE, 5>
    {
        enum ITEM
        {
            DEFAULT,
            WALK,
            SIT,
            FACE,
            ACTIVE,
            NONE, // outside the table: no default type
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
        DEFAULT_ANIMATION_TYPE(ITEM value = DEFAULT) { m_Value = value; }
    };

    struct DEFAULT_ANIMATION_TARGET : MOS_StaticEnum<DEFAULT_ANIMATION_TARGET, 3>
    {
        enum ITEM
        {
            ANY,
            MALE,
            FEMALE,
        };
        using Table = CON_EnumByString<ITEM, 3>;
        static Table* GetStaticEnumByString();
        DEFAULT_ANIMATION_TARGET(ITEM value = ANY) { m_Value = value; }
    };

    static constexpr int32_t NUM_OF_TYPES = 5;
    static constexpr int32_t NUM_OF_TARGETS = 3;
    static constexpr int32_t NUM_OF_LOCAL_EXTENSIONS = 3;

    class TypeList;
    class Target;

    class Entry
    {
    public:
        // The folder prefix, the name and the local extension joined.
        Text Entry_GetFileName() const;
        // 1 with both ends when neither is negative, else 0.
        int32_t Entry_GetRunTime(float& minimum, float& maximum) const;
        // 1 with the blend time when it is not negative, else 0.
        int32_t Entry_GetBlendTime(float& out) const;
        // Sets the local extension to the first of "", ".bab", ".bah" that names an existing file
        // in the folder; 0 when none does.
        void Entry_FindLocalFile(const Text& folder);

        TypeList* m_Owner = nullptr;
        int32_t m_Position = 0;
        Text m_Name;
        int32_t m_LocalExtension = 0;
        RTTI_Reference<SGA_Animation> m_Animation;
        float m_RunTimeMin = -1.0f;
        float m_RunTimeMax = -1.0f;
        float m_BlendTime = -1.0f;
    };

    class TypeList
    {
    public:
        // The first entry whose file name is the text (case counts); null for the empty text.
        Entry* TypeList_FindEntry(const Text& fileName) const;

        Target* m_Owner = nullptr;
        DEFAULT_ANIMATION_TYPE m_Type;
        std::vector<std::unique_ptr<Entry>> m_Entries;
    };

    class Target
    {
    public:
        // 1 added; 0 for a type out of range or a name the type's list already holds.
        int32_t Target_AddEntry(int32_t type, const Text& name, float runTimeMin, float runTimeMax, float blendTime);

        SGA_DefaultAnimations* m_Owner = nullptr;
        DEFAULT_ANIMATION_TARGET m_Target;
        std::unique_ptr<TypeList> m_Types[NUM_OF_TYPES];
    };

    SGA_DefaultAnimations() = default;
    SGA_DefaultAnimations(const SGA_DefaultAnimations&) = delete;
    SGA_DefaultAnimations& operator=(const SGA_DefaultAnimations&) = delete;

    // The local extensions: "", ".bab", ".bah".
    static const Text* GetLocalExtensions();

    // Reads the three target sections of the description's root; true when a name was read.
    bool DefaultAnimations_ReadFromDES(DES_Section& root);
    // The list of the target and type; null out of range or when it has no entry.
    TypeList* DefaultAnimations_GetTypeList(const DEFAULT_ANIMATION_TARGET& target,
                                            const DEFAULT_ANIMATION_TYPE& type) const;
    // Whether any list of any target holds an entry.
    bool DefaultAnimations_HasEntries() const;
    // Requests the animation asset of every named entry from the asset controller.
    void DefaultAnimations_RequestAnimations(int32_t priority);
    // Sets every entry's local extension from the files in the folder.
    void DefaultAnimations_FindLocalFiles(const Text& folder);

    Text m_FolderPrefix; // a local asset's folder and a backslash; empty for server assets
    MOS_FileName m_FolderName;
    std::unique_ptr<Target> m_Targets[NUM_OF_TARGETS];

private:
    template <class F> void DefaultAnimations_ForEachEntry(F&& visit);
};
