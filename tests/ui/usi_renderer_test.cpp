// The UI renderer without a render device: its state stack, the frame set-up, pointer conversion
// and the upload options.
#include "ui/usi_renderer.h"

#include "render/dre_texture.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace ui_test;

namespace
{

class RendererTest : public UiTest
{
protected:
    USI_Renderer& Renderer() { return *m_Device->Device_GetRenderer(); }
};

TEST_F(RendererTest, PushedColoursMultiplyAndClampAtZero)
{
    USI_Renderer& r = Renderer();
    const MAT_CoordinateSystem& identity = MAT_CoordinateSystem::GetStaticIdentity();
    r.PushState(identity, {0.5f, 0.5f, 0.5f, 0.5f});
    r.PushState(identity, {2, 2, 2, 2});
    const PIG_Color::RGBA_F32 c = r.GetState().colour;
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    r.PushState(identity, {-1.0f, 1e30f, 1e30f, 1.0f});
    EXPECT_EQ(r.GetState().colour.r, 0.0f);
    EXPECT_EQ(r.GetState().colour.g, 1e30f);
    r.PushState(identity, {1.0f, 1e30f, 1.0f, 1.0f});
    EXPECT_EQ(r.GetState().colour.g, FLT_MAX);
    for (int i = 0; i < 4; ++i) r.PopState();
    EXPECT_EQ(r.GetState().colour.r, 1.0f);
    EXPECT_EQ(r.GetStackDepth(), 0);
    r.PopState(); // nothing saved: nothing happens
    EXPECT_EQ(r.GetState().colour.r, 1.0f);
}

TEST_F(RendererTest, ADeepChainPushesAndPopsEveryLevel)
{
    USI_Renderer& r = Renderer();
    MAT_CoordinateSystem step = MAT_CoordinateSystem::GetStaticIdentity();
    step.origin = {1, 0, 0};
    for (int i = 0; i < 200; ++i) r.PushState(step, {1, 1, 1, 0.99f});
    EXPECT_EQ(r.GetStackDepth(), 200);
    EXPECT_EQ(r.GetState().transform.origin.x, 200.0f);
    for (int i = 199; i >= 0; --i)
    {
        r.PopState();
        EXPECT_EQ(r.GetState().transform.origin.x, float(i));
    }
    EXPECT_EQ(r.GetState().colour.a, 1.0f);

    // A chain of 200 groups renders and leaves the stack as it found it.
    auto root = Own(Make("Group", "0"));
    USI_Node_Group* at = static_cast<USI_Node_Group*>(root.get());
    for (int i = 1; i < 200; ++i)
    {
        USI_Node_Group* next = Make("Group", "n");
        at->InsertChild(next, -1);
        at = next;
    }
    r.BeginFrame({800, 600});
    root->Render();
    EXPECT_EQ(r.GetStackDepth(), 0);
}

// A pushed transform is the product of the state's and the local one, bit for bit, for locals that
// only move (whose axes the push keeps where it can), scale or turn, under states whose axes hold -0
// (a mirrored parent), infinities, NaN or subnormal numbers, and positions that hold such values.
TEST_F(RendererTest, APushedTransformIsTheProductBitForBit)
{
    USI_Renderer& r = Renderer();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    MAT_CoordinateSystem turned = MAT_CoordinateSystem::GetStaticIdentity();
    turned.axes = {{{0.8f, 0.6f, 0.0f}, {-0.6f, 0.8f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    turned.origin = {5.0f, -3.0f, 0.0f};
    MAT_CoordinateSystem mirrored = MAT_CoordinateSystem::GetStaticIdentity();
    mirrored.axes.row[0] = {-1.0f, -0.0f, -0.0f};
    mirrored.origin = {400.0f, 300.0f, 0.0f};
    std::vector<MAT_CoordinateSystem> parents = {MAT_CoordinateSystem::GetStaticIdentity(), turned, mirrored};
    for (float special : {inf, -inf, nan, tiny, -tiny, -0.0f})
        for (int at = 0; at < 9; ++at) // every component: the axes are read in parts
        {
            MAT_CoordinateSystem parent = turned;
            (&parent.axes.row[0].x)[at] = special;
            parents.push_back(parent);
        }
    MAT_CoordinateSystem moved = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem scaled = moved;
    scaled.axes.Matrix3_ScaleRows({0.5f, 2.0f, 1.0f});
    MAT_CoordinateSystem flipped = moved;
    flipped.axes.row[0].y = -0.0f;
    std::vector<MAT_CoordinateSystem> locals;
    for (const MAT_Vector3& position : {MAT_Vector3{12.5f, -7.0f, 0.0f}, MAT_Vector3{-0.0f, 0.0f, -0.0f},
                                        MAT_Vector3{inf, 1.0f, 0.0f}, MAT_Vector3{nan, 2.0f, -1.0f}})
        for (MAT_CoordinateSystem local : {moved, scaled, turned, flipped})
        {
            local.origin = position;
            locals.push_back(local);
        }
    const MAT_CoordinateSystem root = r.GetState().transform;
    for (size_t i = 0; i < parents.size(); ++i)
        for (size_t j = 0; j < locals.size(); ++j)
        {
            r.PushState(parents[i], {1.0f, 1.0f, 1.0f, 1.0f});
            const MAT_CoordinateSystem state = r.GetState().transform;
            r.PushState(locals[j], {1.0f, 1.0f, 1.0f, 1.0f});
            const MAT_CoordinateSystem got = r.GetState().transform;
            r.PopState();
            r.PopState();
            const MAT_CoordinateSystem want =
                root.CoordinateSystem_Multiply(parents[i]).CoordinateSystem_Multiply(locals[j]);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "parent " << i << ", local " << j;
            // The mirrored parent's state holds the -0 that a kept axis would get wrong.
            if (i == 2)
            {
                EXPECT_TRUE(std::signbit(state.axes.row[0].y) && state.axes.row[0].y == 0.0f);
            }
        }
    EXPECT_EQ(r.GetStackDepth(), 0);
}

TEST_F(RendererTest, ScreenPointsConvertToTheUi)
{
    USI_Renderer& r = Renderer();
    // Before any frame the sizes are 0: the screen point stays.
    MAT_Vector2 p = r.ScreenToUI({100, 50});
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 50.0f);
    struct Case
    {
        PIG_Point target, screen;
        MAT_Vector2 offset;
        float scale;
        PIG_Point point;
        MAT_Vector2 ui;
    };
    const Case cases[] = {
        {{800, 600}, {800, 600}, {0, 0}, 1.0f, {100, 50}, {100, 50}},
        {{800, 600}, {400, 300}, {0, 0}, 1.0f, {100, 50}, {200, 100}},
        {{800, 600}, {800, 600}, {20, 10}, 2.0f, {100, 50}, {40, 20}},
        {{800, 600}, {800, 0}, {0, 0}, 1.0f, {100, 50}, {100, 50}},
        {{800, 600}, {800, 600}, {0, 0}, 0.0f, {7, 9}, {7, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen.y);
        r.m_TargetSize = c.target;
        r.m_ScreenSize = c.screen;
        r.m_Offset = c.offset;
        r.m_Scale = c.scale;
        p = r.ScreenToUI(c.point);
        EXPECT_EQ(p.x, c.ui.x);
        EXPECT_EQ(p.y, c.ui.y);
    }
    // Without a render device the frame set-up leaves the sizes at 0.
    r.BeginFrame({800, 600});
    EXPECT_EQ(r.m_ScreenSize, (PIG_Point{0, 0}));
    EXPECT_EQ(r.GetState().transform.origin.x, 0.5f);
    EXPECT_EQ(r.GetState().transform.origin.y, 0.5f);
    p = r.ScreenToUI({100, 50});
    EXPECT_EQ(p.x, 100.0f);
}

TEST_F(RendererTest, UploadOptionsAndEmptyRecords)
{
    struct Case
    {
        int32_t a, b;
        uint32_t options;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 16}, {0, 1, 128}, {1, 1, 144}};
    for (const Case& c : cases) EXPECT_EQ(USI_Renderer::GetUploadOptions(c.a, c.b), c.options);
    EXPECT_EQ(uint32_t(DRE_Texture::FLAG_FLIP), 16u);
    EXPECT_EQ(uint32_t(DRE_Texture::FLAG_OPAQUE), 128u);

    // Without a render device records stay empty and nothing is locked.
    USI_Renderer& r = Renderer();
    USI_Renderer::BitmapRef record = r.LoadBitmapRef({4, 2}, MOS_FileName("gui\\a.tga"));
    EXPECT_EQ(record.size, (PIG_Point{0, 0}));
    EXPECT_EQ(record.bitmap.Get(), nullptr);
    EXPECT_EQ(r.LockBitmap(record, USI_Renderer::PIXEL_4444), nullptr);
    PIG_Bitmap16 picture;
    r.UploadBitmap(record, picture, nullptr, 1, 1, PIG_Point::GetStaticUndefined());
    r.UnlockBitmap(record, nullptr);
}

} // namespace
