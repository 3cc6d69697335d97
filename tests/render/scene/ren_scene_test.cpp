// The render scene's visuals and mesh records: creation and deletion through the scene, record
// lookup and removal, the once-per-frame collection of merged visuals, releasing shared meshes and
// the destruction of everything the scene owns.
#include "render/scene/ren_scene.h"
#include "render/scene/ren_test_scene.h"

#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/render_drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr uintptr_t kSceneKey = 0x51, kSceneOtherKey = 0x52;

int32_t SceneLive(RTTI_Class* cls)
{
    return cls->Class_GetInstanceCount(1);
}

int32_t SceneCountMeshes(REN_Scene& scene)
{
    return scene.Scene_GetMeshes().ListDLL_GetCount();
}
} // namespace

TEST(RenderScene, VisualsAndMeshRecords)
{
    RenCountingManager manager;
    DRE_Mesh* mesh = RenTestMesh(manager, u"crate");
    REN_Scene scene;
    EXPECT_EQ(scene.Scene_DeleteVisual(nullptr), 0);
    REN_Visual* v[4];
    for (REN_Visual*& visual : v) visual = scene.Scene_CreateVisual();
    EXPECT_EQ(scene.Scene_GetVisuals().ListDLL_GetCount(), 4);
    EXPECT_EQ(scene.Scene_GetTopLevelVisuals().ListDLL_GetCount(), 4);
    EXPECT_EQ(scene.Scene_GetVisuals().ListDLL_GetLast()->Node_GetItem(), v[3]);
    EXPECT_EQ(v[0]->Visual_GetHost(), static_cast<REN_VisualHost*>(&scene));
    // The coarsener reaches every visual of the scene through its host.
    EXPECT_EQ(static_cast<REN_VisualHost&>(scene).VisualHost_GetAllVisuals(), &scene.Scene_GetVisuals());

    // Thresholds 2 to 2147483646 enter the record of the key; the first threshold stays.
    v[0]->Visual_SetMesh(kSceneKey, mesh, 3);
    v[1]->Visual_SetMesh(kSceneKey, mesh, 5);
    v[2]->Visual_SetMesh(kSceneOtherKey, mesh, 2147483647); // stays out of records
    ASSERT_EQ(SceneCountMeshes(scene), 1);
    REN_Mesh* record = scene.Scene_GetMesh(kSceneKey, 9);
    EXPECT_EQ(record->m_Threshold, 3);
    EXPECT_EQ(record->Mesh_GetVisualCount(), 2);
    EXPECT_EQ(record->Mesh_GetHost(), static_cast<REN_VisualHost*>(&scene));
    EXPECT_EQ(SceneCountMeshes(scene), 1);

    // Removal paths: no key touches nothing; a key without a record leaves none behind.
    scene.Scene_RemoveVisualFromMesh(nullptr);
    scene.Scene_RemoveVisualFromMesh(v[3]);
    scene.Scene_RemoveVisualFromMesh(v[2]);
    EXPECT_EQ(SceneCountMeshes(scene), 1);
    scene.Scene_AddVisualToMesh(v[3], 4); // key -1: nothing
    EXPECT_EQ(record->Mesh_GetVisualCount(), 2);

    // A child leaves the top level and is deleted through the scene with the rest.
    v[0]->Visual_AddChild(v[3]);
    EXPECT_EQ(scene.Scene_GetTopLevelVisuals().ListDLL_GetCount(), 3);
    EXPECT_EQ(scene.Scene_DeleteVisual(v[0]), 1);
    EXPECT_EQ(SceneCountMeshes(scene), 1);
    EXPECT_EQ(scene.Scene_GetTopLevelVisuals().ListDLL_GetCount(), 3); // the child is top level again
    const int32_t records = SceneLive(REN_Mesh::GetStaticClass());
    EXPECT_EQ(scene.Scene_DeleteVisual(v[1]), 1); // the last of the record
    EXPECT_EQ(SceneCountMeshes(scene), 0);
    EXPECT_EQ(SceneLive(REN_Mesh::GetStaticClass()), records - 1);
    EXPECT_EQ(scene.Scene_GetVisuals().ListDLL_GetCount(), 2);

    // Deleting a record by key leaves its visuals to the scene.
    v[2]->Visual_SetMesh(kSceneOtherKey, mesh, 2);
    scene.Scene_DeleteMesh(kSceneOtherKey);
    EXPECT_EQ(SceneCountMeshes(scene), 0);
    EXPECT_EQ(v[2]->m_MeshNode.Node_GetList(), nullptr);
}

TEST(RenderScene, ReleaseMeshesReleasesEachSharedMeshOnce)
{
    RenCountingManager manager;
    auto* shared = static_cast<RenCountingMesh*>(RenTestMesh(manager, u"shared"));
    auto* single = static_cast<RenCountingMesh*>(RenTestMesh(manager, u"single"));
    REN_Scene scene;
    for (int i = 0; i < 3; ++i) scene.Scene_CreateVisual()->Visual_SetMesh(kSceneKey, shared, 1);
    scene.Scene_CreateVisual(); // without a mesh
    scene.Scene_CreateVisual()->Visual_SetMesh(kSceneOtherKey, single, 1);
    scene.Scene_ReleaseMeshes();
    EXPECT_EQ(shared->m_Releases, 1);
    EXPECT_EQ(single->m_Releases, 1);
    scene.Scene_ReleaseMeshes();
    EXPECT_EQ(shared->m_Releases, 2);
    EXPECT_EQ(single->m_Releases, 2);
}

namespace
{
// A scene on the real device, whose resource manager makes the merged meshes.
class RenderSceneOnDevice : public render_test::DrawingTest
{
protected:
    void SetUp() override { Open(32, 32); }
};
} // namespace

TEST_F(RenderSceneOnDevice, MeshVisualsAreCollectedOncePerFrame)
{
    const int32_t visualsBefore = SceneLive(REN_Visual::GetStaticClass());
    const int32_t meshesBefore = SceneLive(DRE_Mesh::GetStaticClass());
    DRE_Mesh* mesh = RenTestMesh(*Manager(), u"crate");
    RTTI_Reference<DRE_Mesh> keep(mesh);
    auto scene = std::make_unique<REN_Scene>();
    REN_Visual* v[3];
    for (int i = 0; i < 3; ++i)
    {
        v[i] = scene->Scene_CreateVisual();
        v[i]->Visual_SetVisible(1);
        v[i]->Visual_SetPlacement(RenTestAt(float(4 * i)), MAT_CoordinateSystem::GetStaticIdentity());
        v[i]->Visual_SetMesh(kSceneKey, mesh, 3);
    }
    EXPECT_TRUE(scene->Scene_CollectMeshVisuals().empty()); // all changed this frame
    for (int i = 0; i < 40; ++i) scene->Scene_IncrementChangeCount();

    const std::vector<REN_Visual*>& merged = scene->Scene_CollectMeshVisuals();
    ASSERT_EQ(merged.size(), 1u);
    ASSERT_NE(merged[0]->Visual_GetMesh(), nullptr);
    EXPECT_NE(v[1]->m_Flags & REN_Visual::FLAG_BATCHED, 0u);
    // A change within the frame is seen only by the next frame's collection.
    v[1]->Visual_MarkChanged();
    EXPECT_EQ(&scene->Scene_CollectMeshVisuals(), &merged);
    EXPECT_EQ(merged.size(), 1u);
    EXPECT_NE(v[1]->m_Group, nullptr);
    std::vector<REN_Visual*> passCopy;
    scene->PassScene_CollectMeshVisuals(passCopy);
    EXPECT_EQ(passCopy, merged);
    scene->Scene_IncrementChangeCount();
    EXPECT_TRUE(scene->Scene_CollectMeshVisuals().empty()); // two members are under the threshold
    EXPECT_EQ(v[1]->m_Group, nullptr);

    // The scene takes its records, groups and visuals with it; the merged meshes go back.
    scene.reset();
    keep = nullptr;
    m_Device->Device_NextFrame();
    EXPECT_EQ(SceneLive(REN_Visual::GetStaticClass()), visualsBefore);
    EXPECT_EQ(SceneLive(REN_Mesh::GetStaticClass()), 0);
    EXPECT_EQ(SceneLive(DRE_Mesh::GetStaticClass()), meshesBefore);
}
