// The visual data of a user or an item: the asset name and the behaviour text a scene visual
// follows. Only what the scene's visuals read lives here until the presence data comes whole.
// Main thread only.
#pragma once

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

    // Stores the asset name and fires VisualChanged when it differs.
    void Visual_SetAssetName(const Text& name);
    // The item this node is the "visual" child of; null for other data.
    SGS_VisualItem* Visual_GetItem() const;

    DAB_Node* VisualData_GetNode() override { return this; }
    int32_t VisualData_GetId() const override { return m_OwnerId; }
    const Text& VisualData_GetAssetName() const override { return m_AssetName; }
    SGS_VisualItem* VisualData_GetItem() override { return Visual_GetItem(); }
    EVS_EventT<Text, int64_t>& VisualData_GetBehaviorChanged() override { return BehaviorChanged; }
    EVS_EventT<>& VisualData_GetVisualChanged() override { return VisualChanged; }

    // ---- attachments ----
    // The worn item of the slot: the SGD_Object child of "attachments" named by it; null when none.
    SGD_Object* Visual_GetSlotAttachment(const MOS_StringTemp& slotName) const;
    // The asset name of the slot's worn item; empty when none.
    Text Visual_GetAttachmentAsset(const MOS_StringTemp& slotName) const;
    // 1 when the slot's item shows that asset and keeps exactly that meta text.
    int32_t Visual_FindAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& metaText,
                                  const MOS_StringTemp& assetName) const;
    // Sets or clears one slot: an empty asset name takes the item off (AttachmentRemoved (slot, 0));
    // another asset or item id replaces it (AttachmentRemoved (slot, 1)); then AttachmentAdded (slot).
    // An empty slot name is refused with a warning.
    void Visual_SetAttachment(const MOS_StringTemp& slotName, int32_t itemId, const MOS_StringTemp& metaText,
                              const MOS_StringTemp& templateMetaText, const MOS_StringTemp& assetName);
    // AttachmentAdded once for every child of "attachments", in attach order.
    void Visual_AnnounceAttachments();
    // The node's "visual" child; null when absent.
    static SGD_Visual* Visual_GetVisual(DAB_Node* node);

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

    EVS_Event1<Text, SGD_Visual, EVS_Tag::AttachmentAdded> AttachmentAdded;
    EVS_Event2<Text, int32_t, SGD_Visual, EVS_Tag::AttachmentRemoved> AttachmentRemoved;

    // The id of the user or item the visual belongs to.
    int32_t m_OwnerId = -1;
    Text m_AssetName;

    EVS_Event0<SGD_Visual, EVS_Tag::VisualChanged> VisualChanged;
    EVS_Event2<Text, int64_t, SGD_Visual, EVS_Tag::BehaviorChanged> BehaviorChanged;

    // ---- face ----
    // Stores the face text and fires FaceChanged when it differs.
    void Visual_SetFaceText(const Text& text);
    const Text& VisualData_GetFaceText() const override { return m_FaceText; }
    EVS_EventT<>& VisualData_GetFaceChanged() override { return FaceChanged; }

    Text m_FaceText;
    EVS_Event0<SGD_Visual, EVS_Tag::FaceChanged> FaceChanged;
};
