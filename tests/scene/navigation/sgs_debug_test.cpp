// The debug drawing members on the real render device: index checks of the vertex operations, the
// drawing taken out of the render scene when a member goes, and the members made by class name.
#include "scene/navigation/sgs_debug.h"

#include "render/dre_debug.h"
#include "render/dx11_device.h"
#include "render/material/dob_screen.h"
#include "render/render_drawing.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "scene/scene_world.h"
#include "window/vis_render_host.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Brings up a real device and one scene for the debug members. SetUp goes from canvas to window
// host, data pack, renderer and finally scene, each being ready before what comes after it.
// TearDown removes the scenes first and the pack and canvases last.
class DebugMemberWorld : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Os = new SceneTestOs();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, 64, 64}, {0, 0, 64, 64}, 32, 0.0f, 1.0f);
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        m_Renderer = std::make_unique<REN_Renderer_WinOS>();
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a scene that was not made.
        ASSERT_NE(DX11_Device::GetStaticDevice(), nullptr);
        StartGlue();
        m_Renderer->Renderer_UpdateScreenSize();
        m_Scene = MakeScene(4);
        ASSERT_NE(m_Scene, nullptr);
    }
    void TearDown() override
    {
        // The scenes go while the renderer and the data pack still exist. Clearing the list
        // afterwards leaves no pointers to deleted nodes.
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Factory.Factory_GarbageCollect();
        SceneWorld::TearDown();
        REN_SetWindowHost(nullptr);
        // Released only after the base class has finished its own teardown.
        m_Pack.reset();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }

    std::unique_ptr<render_test::DataBigScope> m_Pack;
    SGS_Scene* m_Scene = nullptr;
};
} // namespace

TEST_F(DebugMemberWorld, VerticesBeyondTheCountAreIgnoredAndTheDrawingGoesWithTheMember)
{
    auto* member = m_Scene->CreateMember<SGS_DebugPrimitive>(u"primitive", nullptr, 0);
    ASSERT_NE(member, nullptr);
    // Ten vertices, so 0 to 9 are the valid indices.
    ASSERT_EQ(member->Debug_CreateGeometry(10, 4, DRE_Debug::Vertex_P1C1N1::GetStaticPrototype()), 1);
    DRE_Geometry* geometry = member->Debug_GetGeometry();
    ASSERT_NE(geometry, nullptr);
    DRE_VertexBuffer* vertices = geometry->Geometry_GetVertexBuffer();
    ASSERT_NE(vertices, nullptr);
    // Clears the modified mark that creating the buffer may have left, so that a mark seen later
    // must come from a vertex call.
    vertices->m_ResourceState &= ~uint32_t(DRE_Resource::RESOURCE_MODIFIED);
    const MAT_Vector3 before = geometry->Geometry_GetVertex(9)->Vertex_GetPosition();
    // Index 10 is the first one past the end and -1 lies before the start. Neither may write to a
    // vertex or mark the buffer as modified, which would cause a needless upload.
    member->Debug_SetVertexPosition(10, {5.0f, 6.0f, 7.0f});
    member->Debug_SetVertexColour(10, {1.0f, 0.0f, 0.0f, 1.0f});
    member->Debug_SetVertexPosition(-1, {5.0f, 6.0f, 7.0f});
    EXPECT_EQ(vertices->m_ResourceState & DRE_Resource::RESOURCE_MODIFIED, 0u);
    EXPECT_EQ(geometry->Geometry_GetVertex(9)->Vertex_GetPosition().x, before.x);
    // The last valid index does both, which shows that the checks above did not pass merely
    // because nothing is ever written.
    member->Debug_SetVertexPosition(9, {5.0f, 6.0f, 7.0f});
    EXPECT_NE(vertices->m_ResourceState & DRE_Resource::RESOURCE_MODIFIED, 0u);
    EXPECT_EQ(geometry->Geometry_GetVertex(9)->Vertex_GetPosition().y, 6.0f);

    REN_Scene* scene = m_Scene->Scene_GetRenderScene();
    ASSERT_NE(scene, nullptr);
    // The drawing is listed in the render scene, which outlives the member. Deleting the member
    // must take the entry out, or the list would keep a drawing whose owner is gone.
    EXPECT_EQ(scene->Scene_GetDebugs().ListDLL_GetCount(), 1);
    DeleteNode(member);
    EXPECT_EQ(scene->Scene_GetDebugs().ListDLL_GetCount(), 0);
}

TEST_F(DebugMemberWorld, TheMembersAreMadeByClassName)
{
    const char16_t* names[] = {u"SGS_DebugPrimitive", u"SGS_DebugGrid", u"SGS_DebugSkeleton",
                               u"SGS_DebugWireframe", u"SGS_DebugNormals"};
    for (const char16_t* name : names)
    {
        SCOPED_TRACE(Narrow(name));
        SGS_Member* member = m_Scene->Scene_CreateMember(name, u"made", m_Scene->Scene_GetMemberNode());
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(Narrow(member->GetClass()->Class_GetName()), Narrow(name));
        EXPECT_TRUE(RTTI_IsKindOf(member, SGS_Debug::GetStaticClass()));
        // The kind-of check would also accept a deeper descent. This one demands SGS_Debug as the
        // direct parent.
        EXPECT_EQ(member->GetClass()->Class_GetParent(), SGS_Debug::GetStaticClass());
        // The cast gives null for the other classes, so the default values are checked only on the
        // type that has them.
        if (auto* grid = dynamic_cast<SGS_DebugGrid*>(member))
        {
            EXPECT_FLOAT_EQ(grid->DebugGrid_GetValue(), 2.0f);
        }
        if (auto* skeleton = dynamic_cast<SGS_DebugSkeleton*>(member))
        {
            EXPECT_EQ(skeleton->DebugSkeleton_GetPrimitive(), nullptr);
            EXPECT_EQ(skeleton->DebugSkeleton_GetBoneCount(), 0);
            EXPECT_EQ(skeleton->DebugSkeleton_GetJointCount(), 0);
        }
        // A new member has no drawing until geometry is made for it, so the deletion below also
        // covers a member with nothing to take out of the scene.
        EXPECT_EQ(static_cast<SGS_Debug*>(member)->Debug_GetDrawing(), nullptr);
        DeleteNode(member);
    }
}
