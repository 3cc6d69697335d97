// Anchor nodes rendered in a shown window: the recorded transform, colour and projection, the
// "Anchor3DRendered" notification, invisible ancestors, and an anchor that is never hit or boxed.
#include "ui/usi_node_anchor3d.h"

#include "ui/ui_input_support.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// Root at (100, 50) and anchor at (10, 20) differ on both axes, so a swapped axis or a forgotten
// parent shows up in the recorded origin.
class AnchorTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        m_Root->m_Position = {100.0f, 50.0f, 0.0f};
        m_Root->observer = &m_Observer;
        m_Anchor = Make<USI_Node_Anchor3D>("Anchor3D", "anchor");
        m_Anchor->m_Position = {10.0f, 20.0f, 0.0f};
    }
    void Draw()
    {
        m_Device->Device_GetRenderer()->BeginFrame({800, 600});
        // Drops what showing and updating have traced so far, so that the next Take in a test
        // holds just what Render sent.
        Take();
        m_Handler->Render(0, 0, 1, nullptr);
    }
    // Shows the root holding the anchor below the given parent (the root itself when null).
    void Show(USI_Node_Group* parent = nullptr)
    {
        if (parent)
        {
            Add(m_Root, parent);
            parent->InsertChild(m_Anchor, -1);
        }
        else
            Add(m_Root, m_Anchor);
        m_Handler->ShowRootWindow(1);
        UpdateAt(0.5f);
    }

    TraceObserver m_Observer{"root"};
    USI_Node_Anchor3D* m_Anchor = nullptr;
};

TEST_F(AnchorTest, ARenderRecordsTheFullTransformAndTellsTheObserver)
{
    Show();
    EXPECT_EQ(m_Anchor->RenderFlags, 0u);
    Draw();
    // 100 from the root plus 10 from the anchor, plus the half unit that the rendered transform
    // carries in x and y but not in z.
    EXPECT_EQ(m_Anchor->RenderedTransform.origin.x, 110.5f);
    EXPECT_EQ(m_Anchor->RenderedTransform.origin.y, 70.5f);
    EXPECT_EQ(m_Anchor->RenderedTransform.origin.z, 0.0f);
    EXPECT_EQ(m_Anchor->RenderFlags, uint32_t(USI_Node_Anchor3D::RENDERED));
    const MAT_Matrix4& projection = m_Device->Device_GetRenderer()->GetProjectionMatrix();
    // The matrices are compared bit for bit, so the recorded one has to be a copy of the
    // renderer's and not a recomputed near match.
    EXPECT_EQ(std::memcmp(&m_Anchor->RenderedProjection, &projection, sizeof projection), 0);
    EXPECT_EQ(Take(), Trace{"root Anchor3DRendered from anchor"});
    // A depth of 0 means that the transforms pushed while rendering were popped again.
    EXPECT_EQ(m_Device->Device_GetRenderer()->GetStackDepth(), 0);

    // The window moves: the next frame follows it.
    m_Root->m_Position = {200.0f, 50.0f, 0.0f};
    UpdateAt(0.6f);
    // The update clears RENDERED, so the flag tells whether the anchor was drawn since the last
    // update.
    EXPECT_EQ(m_Anchor->RenderFlags, 0u);
    Draw();
    EXPECT_EQ(m_Anchor->RenderedTransform.origin.x, 210.5f);
}

TEST_F(AnchorTest, TheRecordedAlphaIsTheCombinedOneAndAnOwnAlphaOfZeroStillRecords)
{
    USI_Node_Group* group = Make("Group", "half");
    group->m_Color.a = 0.5f;
    Show(group);
    for (float own : {0.8f, 0.0f})
    {
        SCOPED_TRACE(own);
        m_Anchor->m_Color.a = own;
        // An impossible alpha is planted before drawing. Without it the second round, which
        // expects 0, could pass on a value that the draw never wrote.
        m_Anchor->RenderedColour.a = -1.0f;
        Draw();
        EXPECT_EQ(m_Anchor->RenderedColour.a, 0.5f * own);
        EXPECT_EQ(Take(), Trace{"root Anchor3DRendered from anchor"});
    }
}

TEST_F(AnchorTest, UnderAnInvisibleParentNothingIsRecordedOrSent)
{
    USI_Node_Group* group = Make("Group", "faint");
    // One step of an 8-bit channel is already too faint: the parent counts as invisible although
    // its alpha is above 0.
    group->m_Color.a = 1.0f / 255.0f;
    Show(group);
    // Set by hand, so that the 0 below proves both that the update cleared it and that the draw
    // did not set it again.
    m_Anchor->RenderFlags = USI_Node_Anchor3D::RENDERED;
    UpdateAt(0.6f);
    Draw();
    EXPECT_EQ(m_Anchor->RenderFlags, 0u);
    EXPECT_EQ(m_Anchor->RenderedTransform.origin.x, 0.0f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AnchorTest, AnAnchorIsNeverHitBoxedOrMeasured)
{
    Show();
    for (uint32_t flags : {0u, 1u}) EXPECT_EQ(m_Anchor->PickNode({0, 0, 0}, flags), nullptr);
    GEO_Box box;
    EXPECT_EQ(m_Anchor->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 0);
    MAT_Vector2 offset{7, 7}, size{7, 7};
    EXPECT_EQ(m_Anchor->GetExtent(offset, size), 0);
    EXPECT_EQ(m_Anchor->Validate(1), 1);
    // A clone keeps the defaults of the recorded fields.
    Draw();
    // Cloned after a draw, when the source holds recorded values: the copy takes over the position
    // of 10 but not the flag or the transform.
    auto clone = Own(m_Anchor->Clone());
    auto* copy = USI_Node_Anchor3D::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RenderFlags, 0u);
    EXPECT_EQ(copy->RenderedTransform.origin.x, 0.0f);
    EXPECT_EQ(copy->m_Position.x, 10.0f);
}

} // namespace
