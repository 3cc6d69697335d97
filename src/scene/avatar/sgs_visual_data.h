// What a visual reads of the data that drives it: the data node that names its asset and carries
// its behaviour text, and the placed item that node stands for. The presence data fills both.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>

class DAB_Node;

// A placed or carried item as a visual sees it.
class SGS_VisualItem
{
public:
    // Item kinds of the type word.
    enum : int32_t
    {
        TYPE_OTHER = 0,
        TYPE_WEAR = 1,
        TYPE_FLOOR = 2,
        TYPE_SEAT = 3,
        TYPE_SMILEY = 4,
        TYPE_POKE = 5,
        TYPE_OBSTACLE = 6,
        TYPE_ANIMATION = 7,
        TYPE_BACKGROUND = 8,
    };
    // Slot kinds asked by the visuals.
    enum : int32_t
    {
        SLOT_DJ_SEAT = 5,
        SLOT_QUIZ_SEAT = 7,
        SLOT_PET = 10,
        SLOT_NPC = 13,
    };

    virtual ~SGS_VisualItem() = default;
    virtual DAB_Node* VisualItem_GetNode() = 0;
    virtual int32_t VisualItem_GetId() const = 0;
    // The id of the user who owns the item (-1 when unknown).
    virtual int32_t VisualItem_GetOwnerId() const = 0;
    // The mode value that item updates set.
    virtual int32_t VisualItem_GetMode() const = 0;
    // The kind of the item's type word.
    virtual int32_t VisualItem_GetType() const = 0;
    // 1 when the item declares the slot kind.
    virtual int32_t VisualItem_HasSlot(int32_t kind) = 0;
    // The item's embed meta as JSON text (empty when none): the template's meta ("metat").
    virtual const MOS_StringT<24, 1>& VisualItem_GetEmbedMeta() const = 0;
    // The owner's settings of the item as JSON text ("meta"; empty when none).
    virtual const MOS_StringT<24, 1>& VisualItem_GetMeta() const = 0;
    // The scene time at which the room reported the own user's song or answer limit on the item;
    // 0 when never.
    virtual float VisualItem_GetLimitReachedTime() const = 0;
    // The item's template number (-1 when unknown).
    virtual int32_t VisualItem_GetTemplateId() const = 0;
    // The avatar model number the item is made for (0 or less: any).
    virtual int32_t VisualItem_GetModelNumber() const = 0;
    // Fired when the item is moved or turned in the room; the sender is VisualItem_GetNode().
    virtual EVS_EventT<>& VisualItem_GetPositionChanged() = 0;
    virtual EVS_EventT<>& VisualItem_GetRotationChanged() = 0;
    // Fired when the item's meta text changes; the sender is VisualItem_GetNode().
    virtual EVS_EventT<>& VisualItem_GetMetaTextChanged() = 0;
    // The item's access permission ("acp").
    virtual int32_t VisualItem_GetAccessPermission() const = 0;
    // The avatar number set with the item's other values; 0 for items placed in a room.
    virtual int32_t VisualItem_GetAvatarNumber() const = 0;
};

// A shop template as the avatar's gift checks read it. The presence data fills it.
class SGS_ShopTemplate
{
public:
    virtual ~SGS_ShopTemplate() = default;
    virtual DAB_Node* ShopTemplate_GetNode() = 0;
    // The price in the first currency.
    virtual int32_t ShopTemplate_GetPrice() const = 0;
    // The avatar model number the template is made for (0 or less: any).
    virtual int32_t ShopTemplate_GetModelNumber() const = 0;
    // The access level a buyer and a receiver need at least.
    virtual int32_t ShopTemplate_GetMinimumLevel() const = 0;
    // The template's meta text (JSON; empty when none).
    virtual const MOS_StringT<24, 1>& ShopTemplate_GetMeta() const = 0;
};

// The data of a user as an avatar reads it. The presence data fills it.
class SGS_UserData
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGS_UserData() = default;
    virtual DAB_Node* UserData_GetNode() = 0;
    // -1 until known.
    virtual int32_t UserData_GetId() const = 0;
    // -1 until known; 0 offline, 1 or more online.
    virtual int32_t UserData_GetPresenceState() const = 0;
    // ---- name and gender ----
    virtual const Text& UserData_GetName() const = 0;
    // 0 male, 1 female, -1 until known.
    virtual int32_t UserData_GetGender() const = 0;
    // ---- gifts ----
    // The first currency balance.
    virtual int32_t UserData_GetCredits() const = 0;
    // The avatar model number the user wears.
    virtual int32_t UserData_GetModelNumber() const = 0;
    // 1 when the user may give own items and animations.
    virtual int32_t UserData_GetGivePermission() const = 0;
    virtual int32_t UserData_GetAccessLevel() const = 0;
    // ---- level and seat lock ----
    virtual int32_t UserData_GetLevel() const = 0;
    // The seat key the user holds; empty when none.
    virtual const Text& UserData_GetSlotLockKey() const = 0;
    // The room server granted, released or refused the own user's seat lock; the sender is the
    // user's node.
    virtual EVS_EventT<>& UserData_GetLockedSlot() = 0;
    virtual EVS_EventT<>& UserData_GetUnlockedSlot() = 0;
    virtual EVS_EventT<>& UserData_GetSlotLockFailed() = 0;
};

// A received poke as the seats read it. The presence data fills it.
class SGS_PokeData
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGS_PokeData() = default;
    // The poke's name: the name of its poke asset.
    virtual const Text& PokeData_GetName() const = 0;
    // The poked user's id; 0 when an item was poked.
    virtual int32_t PokeData_GetReceiverId() const = 0;
};

// The data node of a visual.
class SGS_VisualData
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGS_VisualData() = default;
    virtual DAB_Node* VisualData_GetNode() = 0;
    // The id the room knows the data by (its item's id; -1 when none).
    virtual int32_t VisualData_GetId() const = 0;
    virtual const Text& VisualData_GetAssetName() const = 0;
    // The placed item the node stands for; null for other data.
    virtual SGS_VisualItem* VisualData_GetItem() = 0;
    // Behaviour text and server time in milliseconds (-1, all ones: no time).
    virtual EVS_EventT<Text, int64_t>& VisualData_GetBehaviorChanged() = 0;

    // ---- attachments ----
    // The worn item of the slot (the child of "attachments" named by it); null when none.
    virtual SGS_VisualItem* VisualData_GetSlotAttachment(const MOS_StringTemp& slotName) = 0;
    // The asset name of the slot's worn item; empty when none.
    virtual Text VisualData_GetAttachmentAsset(const MOS_StringTemp& slotName) = 0;
    // 1 when the slot holds an item showing that asset with exactly that meta text.
    virtual int32_t VisualData_FindAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& metaText,
                                              const MOS_StringTemp& assetName) = 0;
    // Sets the slot's worn item; an empty asset name takes it off.
    virtual void VisualData_SetAttachment(const MOS_StringTemp& slotName, int32_t itemId,
                                          const MOS_StringTemp& metaText, const MOS_StringTemp& templateMetaText,
                                          const MOS_StringTemp& assetName) = 0;
    // AttachmentAdded once for every worn item, in attach order.
    virtual void VisualData_AnnounceAttachments() = 0;
    // Slot name.
    virtual EVS_EventT<Text>& VisualData_GetAttachmentAdded() = 0;
    // Slot name; 0 when the slot was emptied, 1 when its item is being replaced.
    virtual EVS_EventT<Text, int32_t>& VisualData_GetAttachmentRemoved() = 0;
    // ---- avatar ----
    // Fires when the asset name changes.
    virtual EVS_EventT<>& VisualData_GetVisualChanged() = 0;
    // ---- face ----
    // The face description text (template name first, ";"-separated).
    virtual const Text& VisualData_GetFaceText() const = 0;
    // Fired when the face text changes.
    virtual EVS_EventT<>& VisualData_GetFaceChanged() = 0;
    // Sets the face text (its change event also for an equal text with force).
    virtual void VisualData_SetFace(const Text& faceText, int32_t force) = 0;
    // Replaces the worn items by those of the attachment text.
    virtual void VisualData_SetAttachmentString(const Text& attachments) = 0;
};
