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
struct FaceChanged;
} // namespace EVS_Tag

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
