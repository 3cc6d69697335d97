// The slot table of a visual asset, read from its ".slt" file: named points on an object or avatar
// where things attach, avatars sit and lights stand, with the animations that belong there.
// Built on a data-loader thread while the visual's data loads; read on the main thread afterwards.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <string_view>
#include <vector>

class DES_Section;
class KIN_Tree_DataStatic;
class RTTI_Class;
class SGA_Asset;

class SGA_Slots
{
public:
    using Text = MOS_StringT<24, 1>;
    using TextList = std::vector<Text>;

    enum : uint32_t
    {
        FLAG_IDENTITY = 1u << 0, // the transformation is the identity within 2^-20
        FLAG_VISIBLE = 1u << 2,  // the type holds no "marker_"
    };

    // Chaining modes of "link"; LINK_NONE only in a record that was never loaded.
    enum LINK : int32_t
    {
        LINK_RC = 0,
        LINK_RP = 1,
        LINK_PS = 2,
        LINK_INF = 3,
        LINK_NONE = 4,
    };

    // Filter bits of Slot_GetNextAnimation.
    enum : uint32_t
    {
        NEXT_LOOPED = 1u << 0,
        NEXT_NOT_LOOPED = 1u << 1,
    };

    class Slot
    {
    public:
        Slot();
        ~Slot();
        // Copies texts and numbers; the references point at the same assets.
        Slot(const Slot& other);
        Slot& operator=(const Slot& other);

        // Reads one "slot<N>" section. False when the slot is unusable and must be dropped: a
        // required key ("type", "text", "link", "trans") missing or of the wrong type, or a link
        // other than "rc", "rp", "ps" and "inf". Each drop is logged with the file and the key.
        bool Slot_LoadThreaded(DES_Section& section, const MOS_StringTemp& fileName,
                               const KIN_Tree_DataStatic* skeleton);
        // Requests the visuals named by "asset" and "equip" and keeps references on them. Main thread.
        bool Slot_RequestAssets();
        // The next name after the given one in the list it belongs to, cyclically (see the filter
        // bits); the empty text when the name is not listed or nothing qualifies.
        Text Slot_GetNextAnimation(const Text& name, uint32_t filter) const;
        // The list the name belongs to: female ("-fa-"), male ("-ma-") or common.
        const TextList& Slot_GetAnimationList(std::u16string_view name) const;

        uint32_t m_Flags = 0;
        Text m_Type;
        Text m_SubType;
        int32_t m_Index = -1;
        Text m_Text;
        int32_t m_Link = LINK_NONE;
        Text m_Bone;
        int32_t m_BoneIndex = -1;
        int32_t m_Group = -1;
        MAT_CoordinateSystem m_Transformation = MAT_CoordinateSystem::GetStaticIdentity();
        Text m_Asset;
        Text m_Equip;
        RTTI_Reference<SGA_Asset> m_AssetReference;
        RTTI_Reference<SGA_Asset> m_EquipReference;
        float m_Snap = 1.0f;
        TextList m_FemaleAnimations;
        TextList m_MaleAnimations;
        TextList m_CommonAnimations;
    };

    SGA_Slots();
    ~SGA_Slots();
    SGA_Slots(const SGA_Slots&) = delete;
    SGA_Slots& operator=(const SGA_Slots&) = delete;

    // Reads the sections "slot0", "slot1", ... up to the first missing number, drops unusable
    // slots, numbers groups and indexes. The number of slots kept; 0 when the file does not load
    // or has no "slot0".
    int32_t Slots_LoadThreaded(const MOS_StringTemp& fileName, const KIN_Tree_DataStatic* skeleton);
    // The same from a loaded document's root; the file name only labels the log lines.
    int32_t Slots_Read(DES_Section& root, const MOS_StringTemp& fileName,
                       const KIN_Tree_DataStatic* skeleton);
    bool Slots_RequestAssets();

    // By type (case of A to Z ignored) and index; a negative index takes it from the name's
    // trailing digits ("light.2", "light2"; none: 0). Null when nothing matches.
    Slot* Slots_FindSlot(const MOS_StringTemp& name, int32_t index);
    int32_t Slots_FindSlotIndex(const MOS_StringTemp& name, int32_t index) const;
    // The first slot whose text equals the given one, case of A to Z ignored; -1 when none.
    int32_t Slots_FindSlotIndexByText(const MOS_StringTemp& text) const;
    // Whether any slot lists exactly this animation name.
    bool Slots_HasAnimation(const MOS_StringTemp& name) const;

    int32_t Slots_GetCount() const { return m_Count; }
    // The slot at the position, or null outside the table.
    Slot* Slots_GetSlot(int32_t position)
    {
        return position >= 0 && position < m_Count ? &m_Slots[size_t(position)] : nullptr;
    }
    const Slot* Slots_GetSlot(int32_t position) const
    {
        return position >= 0 && position < m_Count ? &m_Slots[size_t(position)] : nullptr;
    }

    // The class whose ERROR switch governs the slot lines: the visual's.
    static RTTI_Class* Slots_GetLogClass();

    // The process-wide empty table, for assets without slots.
    static SGA_Slots* GetInstance();

private:
    void Slots_NumberGroups();
    void Slots_NumberIndexes();

    int32_t m_Count = 0;
    std::vector<Slot> m_Slots;
};
