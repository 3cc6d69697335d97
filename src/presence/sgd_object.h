// An item of the inventory or of a room: its ids, type word, meta texts and its "visual" child.
// Only what the scene's visuals read lives here until the item data comes whole. Main thread only.
#pragma once

#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>
#include <memory>

class JSN_Json;

namespace EVS_Tag
{
struct PositionChanged;
struct RotationChanged;
} // namespace EVS_Tag

class SGD_Visual;

class SGD_Object : public DAB_Node, public SGS_VisualItem
{
    RTTI_DECLARE_CLASS(SGD_Object)

public:
    using Text = MOS_StringT<24, 1>;

    SGD_Object();
    ~SGD_Object() override;

    // The kind of a type word ("wear" 1 ... "background" 8); 0 for the empty word and any other,
    // letter case included.
    static int32_t Object_GetTypeFromString(const MOS_StringTemp& word);
    // Slot kinds 0 to 13: a top-level member of that name whose value is an object; "slotpet" (9)
    // in the meta text, every other in the template meta text. 0 for other kinds and bad JSON.
    int32_t Object_HasSlot(int32_t kind);
    // The child "visual" when it is an SGD_Visual.
    SGD_Visual* Object_GetVisual() const;
    void Object_SetMetaText(const Text& text) { m_Meta = text; }
    void Object_SetTemplateMetaText(const Text& text) { m_TemplateMeta = text; }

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

    // Fired by the item updates that move or turn the item in the room.
    EVS_Event0<SGD_Object, EVS_Tag::PositionChanged> PositionChanged;
    EVS_Event0<SGD_Object, EVS_Tag::RotationChanged> RotationChanged;

    int32_t m_ObjectId = -1;
    int32_t m_OwnerId = -1;
    int32_t m_TemplateId = -1;
    // For wearables the avatar template the item fits ("atid"); 0 fits every avatar.
    int32_t m_AvatarTemplateId = -1;
    // Set by item updates.
    int32_t m_Mode = 0;
    Text m_Type;
    Text m_Meta;
    Text m_TemplateMeta;
    // The scene time at which the room reported the own user's song or answer limit here; 0 never.
    float m_LimitReachedTime = 0.0f;

private:
    // The parsed document of the text, parsed again only when the text changed; null when empty
    // or not JSON.
    JSN_Json* Object_GetDocument(int32_t which);

    std::unique_ptr<JSN_Json> m_Documents[2];
    Text m_DocumentTexts[2];
};
