// An invisible primitive that records where the UI renderer put it: its full UI transform, its
// combined colour and the UI projection, then tells its tree's handler with "Anchor3DRendered".
// Code outside the tree reads the record to place 3D content on the anchor. It draws nothing, is
// never hit and adds nothing to bounding boxes. Main thread only.
#pragma once

#include "ui/usi_node_primitive.h"

class USI_Node_Anchor3D : public USI_Node_Primitive
{
    RTTI_DECLARE_CLASS(USI_Node_Anchor3D)
    RTI_DECLARE_CLASS(USI_Node_Anchor3D)

public:
    enum : uint32_t
    {
        RENDERED = 1, // rendered since the last update
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Anchor3D> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Anchor3D>;

    // Clears the rendered bit; answers the other bits (always 0).
    void Update() override;
    // Records the renderer's state for the anchor and sends "Anchor3DRendered".
    void Render() override;
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem&, GEO_Box&) override { return 0; }
    void CreateResources(int32_t) override {}
    int32_t Validate(int32_t) override { return 1; }
    const char16_t* GetClassName() const override { return u"Anchor3D"; }
    USI_Node* PickNode(const MAT_Vector3&, uint32_t) override { return nullptr; }
    int32_t GetExtent(MAT_Vector2&, MAT_Vector2&) override { return 0; }

    // Never saved, archived or cloned.
    uint32_t RenderFlags = 0;
    PIG_Color::RGBA_F32 RenderedColour{1.0f, 1.0f, 1.0f, 1.0f};
    MAT_CoordinateSystem RenderedTransform = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_Matrix4 RenderedProjection = MAT_Matrix4::GetStaticIdentity();
};
