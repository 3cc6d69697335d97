// An item: in the inventory, placed in a room, or worn by an avatar. It keeps the item's identity
// and template data as the server sent them, its placement, its two JSON meta texts with the slots
// they declare, the numbers of its locked slots and its "visual" child. Changes of placement, meta
// text and slot locks raise events. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>
#include <memory>
#include <vector>

class JSN_Json;

namespace EVS_Tag
{
struct ObjectMetaTextChanged;
struct PositionChanged;
struct RotationChanged;
struct SlotLocked;
struct SlotUnlocked;
} // namespace EVS_Tag

class SGD_Visual;

class SGD_Object : public DAB_Node, public SGS_VisualItem
{
    RTTI_DECLARE_CLASS(SGD_Object)

public:
    using Text = MOS_StringT<24, 1>;

    // The slot kinds of Object_HasSlot.
    enum SLOT_KIND : int32_t
    {
        SLOT_LABEL = 0,
        SLOT_DOOR = 1,
        SLOT_WEB = 2,
        SLOT_MUSIC = 3,
        SLOT_VIDEO = 4,
        SLOT_DJ_SEAT = 5,
        SLOT_SCREEN = 6,
        SLOT_QUIZ_SEAT = 7,
        SLOT_PICKUP = 8,
        SLOT_PET = 9,
        SLOT_PET_KI = 10,
        SLOT_LIGHT = 11,
        SLOT_USER_TEXTURE = 12,
        SLOT_NPC = 13,
    };
    // The meta texts a document is parsed from.
    enum DOCUMENT : int32_t
    {
        DOCUMENT_TEMPLATE_META = 0,
        DOCUMENT_META = 1,
    };
    // Bits of Object_Set's flags.
    enum : int32_t
    {
        SET_DER = 1 << 0,
        SET_ROTATION_FROM_QUATERNION = 1 << 1,
    };

    SGD_Object();
    ~SGD_Object() override;

    // The kind of a type word ("wear" 1 ... "background" 8); 0 for the empty word and any other,
    // letter case included.
    static int32_t Object_GetTypeFromString(const MOS_StringTemp& word);
    // The type word of a kind 1 to 8; null for any other.
    static const char16_t* Object_GetTypeWord(int32_t kind);
    // 1 when the slot kind is declared: a top-level member of its name whose value is an object,
    // "slotpet" (9) in the meta text, every other kind in the template meta text. 0 for other kinds
    // and texts that are not JSON.
    int32_t Object_HasSlot(int32_t kind);
    // False with a screen; else true with a door, web link, music, video, DJ seat or pet slot.
    bool Object_HasEditableSlots();
    // The parsed document of the meta text or the template meta text; parsed again only after the
    // text changed; null for an empty text or one that is not JSON.
    JSN_Json* Object_GetDocument(int32_t which);
    // Splits the slot names at commas into out (cleared first; a leading comma is skipped, an empty
    // name ends the list); the count.
    int32_t Object_GetSlotNames(MOS_StringArray& out) const;

    // ---- the "visual" child ----
    // The child "visual" when it is an SGD_Visual.
    SGD_Visual* Object_GetVisual() const;
    // Makes the child "visual" from "data.template.visual"; the one there when it exists.
    SGD_Visual* Object_CreateVisual();
    // Hands the visual the item id and the asset name when it belongs to another owner.
    void Object_SyncVisual(const Text& assetName);

    // ---- filling and changing ----
    // Fills a new node; the rotation comes from the quaternion with SET_ROTATION_FROM_QUATERNION,
    // else from the angles; der is SET_DER. Events for a changed position, rotation and meta text.
    void Object_Set(int32_t itemId, int32_t templateId, const Text& kindWord, const Text& assetName, const Text& name,
                    const Text& slotNames, int32_t ownerId, int32_t roomId, int32_t aid, const MAT_Vector3& position,
                    const MAT_Vector3& angles, const MAT_Quaternion& quaternion, const Text& metaText,
                    const Text& templateMetaText, int32_t avatarTemplateId, int32_t de, int32_t sp, int32_t acg,
                    int32_t acp, int32_t flags, const Text& menuText, const Text& image);
    // Stores a different text and raises ObjectMetaTextChanged.
    void Object_SetMetaText(const Text& text);
    void Object_SetTemplateMetaText(const Text& text) { m_TemplateMeta = text; }
    // Placement, compared per component within 2^-20; the events only with their flags.
    void Object_SetPosition(const MAT_Vector3& position, int32_t raise);
    // Angles in radians (x, y, z); the axes are rebuilt from them.
    void Object_SetRotationAngles(const MAT_Vector3& angles, int32_t raise);
    // The stored angles stay as they were.
    void Object_SetRotationQuaternion(const MAT_Quaternion& quaternion, int32_t raise);
    // New axes also give new angles.
    void Object_SetTransform(const MAT_CoordinateSystem& transform, int32_t raisePosition, int32_t raiseRotation);
    // The lock events are raised also when nothing changed.
    void Object_LockSlot(int32_t slot);
    void Object_UnlockSlot(int32_t slot);
    void Object_UnlockAllSlots();

    // ---- what the scene layer reads ----
    DAB_Node* VisualItem_GetNode() override { return this; }
    int32_t VisualItem_GetId() const override { return m_ObjectId; }
    int32_t VisualItem_GetOwnerId() const override { return m_OwnerId; }
    int32_t VisualItem_GetMode() const override { return m_Mode; }
    int32_t VisualItem_GetType() const override { return Object_GetTypeFromString(MOS_StringTemp(m_Type)); }
    int32_t VisualItem_HasSlot(int32_t kind) override { return Object_HasSlot(kind); }
    const Text& VisualItem_GetEmbedMeta() const override { return m_TemplateMeta; }
    int32_t VisualItem_GetTemplateId() const override { return m_TemplateId; }
    int32_t VisualItem_GetModelNumber() const override { return m_AvatarTemplateId; }
    const Text& VisualItem_GetMeta() const override { return m_Meta; }
    float VisualItem_GetLimitReachedTime() const override { return m_LimitReachedTime; }
    EVS_EventT<>& VisualItem_GetPositionChanged() override { return PositionChanged; }
    EVS_EventT<>& VisualItem_GetRotationChanged() override { return RotationChanged; }
    EVS_EventT<>& VisualItem_GetMetaTextChanged() override { return ObjectMetaTextChanged; }
    int32_t VisualItem_GetAccessPermission() const override { return m_Acp; }
    int32_t VisualItem_GetAvatarNumber() const override { return m_Aid; }
    int32_t VisualItem_IsDecoration() const override { return m_De != 0 ? 1 : 0; }
    int32_t VisualItem_HasEditableSlots() override { return Object_HasEditableSlots() ? 1 : 0; }
    void VisualItem_SetCoordinateSystem(const MAT_CoordinateSystem& placement) override
    {
        Object_SetTransform(placement, 1, 1);
    }

    // ---- events, in their order ----
    EVS_Event0<SGD_Object, EVS_Tag::ObjectMetaTextChanged> ObjectMetaTextChanged;
    EVS_Event0<SGD_Object, EVS_Tag::PositionChanged> PositionChanged;
    EVS_Event0<SGD_Object, EVS_Tag::RotationChanged> RotationChanged;
    // The slot number.
    EVS_Event1<int32_t, SGD_Object, EVS_Tag::SlotLocked> SlotLocked;
    EVS_Event1<int32_t, SGD_Object, EVS_Tag::SlotUnlocked> SlotUnlocked;

    // ---- fields, in their order ----
    // Ids of the identical copies the inventory's grouped listing folds into this entry.
    std::vector<int32_t> m_GroupedIds;
    int32_t m_ObjectId = -1;
    int32_t m_TemplateId = -1;
    // The kind word ("tt").
    Text m_Type = Text(u"default");
    // The item's visual asset ("ta").
    Text m_AssetName = Text(u"default");
    Text m_Image;
    // The display name ("tn").
    Text m_Name = Text(u"default");
    // The comma-separated avatar slots a wearable takes ("ts").
    Text m_SlotNames = Text(u"default");
    int32_t m_OwnerId = -1;
    // The room the item is placed in ("sid"); 0 when not placed.
    int32_t m_RoomId = -1;
    int32_t m_Aid = -1;
    MAT_CoordinateSystem m_Transform = MAT_CoordinateSystem::GetStaticIdentity();
    // Radians (x, y, z) of the rotation when it was last set from angles.
    MAT_Vector3 m_RotationAngles = {0.0f, 0.0f, 0.0f};
    // The instance's JSON meta text ("meta") and the template's ("metat").
    Text m_Meta;
    Text m_TemplateMeta;
    // For wearables the avatar template the item fits ("atid"); 0 fits every avatar.
    int32_t m_AvatarTemplateId = -1;
    int32_t m_GroupCount = -1;
    int32_t m_De = 0;
    int32_t m_Sp = 0;
    int32_t m_Acg = -1;
    int32_t m_Acp = -1;
    int32_t m_Der = 0;
    Text m_MenuText;
    std::vector<int32_t> m_LockedSlots;
    // The mode value that item updates set.
    int32_t m_Mode = 0;
    // The scene time at which the room reported the own user's song or answer limit here; 0 never.
    float m_LimitReachedTime = 0.0f;

private:
    std::unique_ptr<JSN_Json> m_Documents[2];
    // The text each document was made from, and whether that text has been read.
    Text m_DocumentTexts[2];
    bool m_DocumentRead[2] = {false, false};
};
