// How a user or an item looks: the visual asset, the placement offset, an avatar's face, the current
// behaviour, and for avatars the items worn in the body slots (the "attachments" child: one item
// node per slot, named by the slot). The server describes all worn items in one attachment string.
// Scene avatars and objects subscribe to the events. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>

namespace EVS_Tag
{
struct VisualChanged;
struct BehaviorChanged;
struct AttachmentAdded;
struct AttachmentRemoved;
struct FaceChanged;
} // namespace EVS_Tag

class SGD_Object;

class SGD_Visual : public DAB_Node, public SGS_VisualData
{
    RTTI_DECLARE_CLASS(SGD_Visual)

public:
    SGD_Visual();
    ~SGD_Visual() override;

    // Stores both and raises VisualChanged, then resets the transform to the identity.
    void Visual_SetOwner(int32_t ownerId, const Text& assetName);
    // Stores the name and raises VisualChanged, also when the name is unchanged: callers that must
    // not raise it compare first.
    void Visual_SetAsset(const Text& assetName);
    // Stores the text and raises FaceChanged when it differs, or always with the force flag.
    void Visual_SetFace(const Text& faceText, int32_t force);
    // Stores a new behaviour name and raises BehaviorChanged (name, value); an unchanged name raises
    // nothing, whatever the value. The value is not stored.
    void Visual_SetBehavior(const Text& behavior, uint64_t value);
    // Position, the three angles in degrees from the axes, and the length of each axis as its scale;
    // no event.
    void Visual_SetTransform(const MAT_CoordinateSystem& transform);
    // Position and the axes of the stored angles, each scaled unless the scale is exactly one.
    void Visual_GetTransform(MAT_CoordinateSystem& out) const;
    // Copies another visual (nothing for itself): owner, asset, transform, face and the worn items;
    // the behaviour stays. The old worn items go without AttachmentRemoved.
    void Visual_Assign(const SGD_Visual* other);
    // The item this node is the "visual" child of; null for other data.
    SGS_VisualItem* Visual_GetItem() const;

    // ---- attachments ----
    // The worn item of the slot: the SGD_Object child of "attachments" named by it; null when none.
    SGD_Object* Visual_GetAttachment(const MOS_StringTemp& slotName) const;
    // The asset name of the slot's worn item; empty when none.
    Text Visual_GetAttachmentAsset(const MOS_StringTemp& slotName) const;
    // 1 when the slot's item shows that asset and keeps exactly that meta text.
    int32_t Visual_FindAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& metaText,
                                  const MOS_StringTemp& assetName) const;
    // Sets or clears one slot: an empty asset name takes the item off (AttachmentRemoved (slot, 0));
    // another asset or item id replaces it (AttachmentRemoved (slot, 1)); then AttachmentAdded (slot),
    // also when nothing changed. A slot name that cannot name one child (empty, holding "." or
    // beginning with "#" or ":") is refused with a warning.
    void Visual_SetAttachment(const MOS_StringTemp& slotName, int32_t itemId, const MOS_StringTemp& metaText,
                              const MOS_StringTemp& templateMetaText, const MOS_StringTemp& assetName);
    // Replaces all attachments by those of the server's attachment string: comma-separated items
    // "<slot>=<asset>", "<slot>Id=<item id>", "<slot>M=<base64 meta>", "<slot>T=<base64 template
    // meta>". Slots the string gives no asset are removed.
    void Visual_SetAttachmentString(const Text& attachments);
    // AttachmentAdded once for every child of "attachments", in attach order.
    void Visual_AnnounceAttachments();

    // ---- what the scene layer reads ----
    DAB_Node* VisualData_GetNode() override { return this; }
    int32_t VisualData_GetId() const override { return m_OwnerId; }
    const Text& VisualData_GetAssetName() const override { return m_AssetName; }
    SGS_VisualItem* VisualData_GetItem() override { return Visual_GetItem(); }
    EVS_EventT<Text, int64_t>& VisualData_GetBehaviorChanged() override { return BehaviorChanged; }
    SGS_VisualItem* VisualData_GetSlotAttachment(const MOS_StringTemp& slotName) override;
    Text VisualData_GetAttachmentAsset(const MOS_StringTemp& slotName) override
    {
        return Visual_GetAttachmentAsset(slotName);
    }
    int32_t VisualData_FindAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& metaText,
                                      const MOS_StringTemp& assetName) override
    {
        return Visual_FindAttachment(slotName, metaText, assetName);
    }
    void VisualData_SetAttachment(const MOS_StringTemp& slotName, int32_t itemId, const MOS_StringTemp& metaText,
                                  const MOS_StringTemp& templateMetaText, const MOS_StringTemp& assetName) override
    {
        Visual_SetAttachment(slotName, itemId, metaText, templateMetaText, assetName);
    }
    void VisualData_AnnounceAttachments() override { Visual_AnnounceAttachments(); }
    EVS_EventT<Text>& VisualData_GetAttachmentAdded() override { return AttachmentAdded; }
    EVS_EventT<Text, int32_t>& VisualData_GetAttachmentRemoved() override { return AttachmentRemoved; }
    EVS_EventT<>& VisualData_GetVisualChanged() override { return VisualChanged; }
    const Text& VisualData_GetFaceText() const override { return m_FaceText; }
    EVS_EventT<>& VisualData_GetFaceChanged() override { return FaceChanged; }
    void VisualData_SetFace(const Text& faceText, int32_t force) override { Visual_SetFace(faceText, force); }
    void VisualData_SetAttachmentString(const Text& attachments) override
    {
        Visual_SetAttachmentString(attachments);
    }

    // ---- events, in their order ----
    EVS_Event0<SGD_Visual, EVS_Tag::VisualChanged> VisualChanged;
    // The slot name.
    EVS_Event1<Text, SGD_Visual, EVS_Tag::AttachmentAdded> AttachmentAdded;
    // The slot name; 0 when the slot was emptied, 1 when its item is being replaced.
    EVS_Event2<Text, int32_t, SGD_Visual, EVS_Tag::AttachmentRemoved> AttachmentRemoved;
    EVS_Event0<SGD_Visual, EVS_Tag::FaceChanged> FaceChanged;
    // The behaviour name and the value (all ones: none).
    EVS_Event2<Text, int64_t, SGD_Visual, EVS_Tag::BehaviorChanged> BehaviorChanged;

    // ---- fields, in their order ----
    // The user id of an avatar visual, the item id of an item visual.
    int32_t m_OwnerId = -1;
    Text m_AssetName = Text(u"default");
    MAT_Vector3 m_Position = {0.0f, 0.0f, 0.0f};
    // Degrees, in the order the Euler construction takes them (heading, pitch, roll).
    MAT_Vector3 m_Rotation = {0.0f, 0.0f, 0.0f};
    MAT_Vector3 m_Scale = {1.0f, 1.0f, 1.0f};
    // The face description (template name first, ";"-separated).
    Text m_FaceText;
    Text m_Behavior;
};

// The server's avatar visual of a user, kept below the list node ("avatarvisuals") by the decimal
// user id: an existing one takes a changed asset name, the attachment string and the face; a
// missing one is made from "data.template.visual" through the context's data base, owned by the
// user, given both and attached. Null without the list or the template; created tells which
// happened.
SGD_Visual* SGD_UpdateAvatarVisual(DAB_Node* list, const DAB_Node* context, int32_t userId,
                                   const SGD_Visual::Text& assetName, const SGD_Visual::Text& attachments,
                                   const SGD_Visual::Text& face, bool& created);
