// Render visuals in their tree, their colour, mesh and light selection, and the merging of unchanging
// visuals of one key into groups, driven frame by frame through a small scene host.
#include "render/scene/ren_mesh.h"
#include "render/scene/ren_test_scene.h"

#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/material/dob_transformation.h"
#include "render/mesh/mesh_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
using VisTestHost = RenTestScene;

DRE_Mesh* VisTestMesh(DRE_ResourceManager& manager, const char16_t* name)
{
    return RenTestMesh(manager, name);
}

MAT_CoordinateSystem VisTestAt(float x)
{
    return RenTestAt(x);
}

constexpr uintptr_t kVisKey = 0x1234;
} // namespace

TEST(RenderVisuals, ColourQuantumAndTransparency)
{
    struct Case
    {
        float value, alpha, quantum, stored;
        bool transparent;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f / 511.0f, 256.0f / 511.0f, false},
        {0.5f, 1.0f, 0.0f, 0.5f, false},
        {0.3f, 0.005f, 0.0f, 0.3f, true},
        {0.3f, 2.0f / 255.0f, 0.0f, 0.3f, false},
    };
    VisTestHost host;
    DRE_Mesh* mesh = VisTestMesh(host.m_Manager, u"ball");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quantum);
        REN_Visual parent;
        REN_Visual child;
        parent.Visual_AddChild(&child);
        child.Visual_SetVisible(1);
        child.Visual_SetMesh(kVisKey, mesh, 2147483647);
        EXPECT_EQ(child.Visual_SetColor({c.value, c.value, c.value, c.alpha}, c.quantum), 1);
        EXPECT_FLOAT_EQ(child.m_Instance.m_Color.r, c.stored);
        EXPECT_EQ((child.m_Flags & REN_Visual::FLAG_TRANSPARENT) != 0, c.transparent);
        std::vector<REN_Visual*> drawn;
        REN_Visual::Visual_CollectDrawableChildren(&parent, drawn);
        EXPECT_EQ(drawn.size(), c.transparent ? 0u : 1u);
        // The stored colour set again is no change.
        EXPECT_EQ(child.Visual_SetColor(child.m_Instance.m_Color, c.quantum == 0.0f ? 0.0f : 1.0f), 0);
    }
}

// Unchanged visibility or mesh leaves the stamp alone; a real change stamps the scene's count.
TEST(RenderVisuals, ChangesStampTheSceneCount)
{
    VisTestHost host;
    DRE_Mesh* mesh = VisTestMesh(host.m_Manager, u"ball");
    REN_Visual* v = host.Create();
    EXPECT_EQ(v->m_ChangeStamp, -1);
    host.m_Count = 7;
    v->Visual_SetVisible(1);
    EXPECT_EQ(v->m_ChangeStamp, 7);
    EXPECT_NE(v->m_Flags & REN_Visual::FLAG_CHANGED, 0u);
    host.m_Count = 9;
    v->Visual_SetVisible(1);
    EXPECT_EQ(v->m_ChangeStamp, 7);
    v->Visual_SetMesh(kVisKey, mesh, 2147483647);
    EXPECT_EQ(v->m_ChangeStamp, 9);
    host.m_Count = 11;
    v->Visual_SetMesh(kVisKey, mesh, 2147483647);
    EXPECT_EQ(v->m_ChangeStamp, 9);
    // Something other than a mesh clears the reference.
    DRE_Texture* texture = host.m_Manager.ResourceManager_GetTexture(u"wood", 1);
    v->Visual_SetMesh(kVisKey, texture, 2147483647);
    EXPECT_EQ(v->Visual_GetMesh(), nullptr);
    EXPECT_EQ(v->m_ChangeStamp, 11);
    // The centre of a meshed visual is the world centre of the mesh's box.
    v->Visual_SetMesh(kVisKey, mesh, 2147483647);
    v->Visual_SetPlacement(VisTestAt(10.0f), MAT_CoordinateSystem::GetStaticIdentity());
    EXPECT_FLOAT_EQ(v->m_Centre.origin.x, 11.5f);
    EXPECT_EQ(v->m_Flags & REN_Visual::FLAG_MODEL_TRANSFORMATION, 0u);
}

// A placement or model that differs in any bit is a change (stamp, scale, model flag); the same bits,
// a NaN included, are none. Negative zero differs from zero. The entry with the identity object as
// model answers as the general one given that object.
TEST(RenderVisuals, PlacementChangesBitForBit)
{
    const float nan = std::nanf("");
    const float nearOne = 1.0f + 1.0f / 2097152.0f; // within 2^-20 of the identity's 1
    struct Case
    {
        const char* name;
        MAT_CoordinateSystem placement, model;
        bool changed;
        bool modelFlag;
        float scale;
    };
    MAT_CoordinateSystem start = VisTestAt(0.0f);
    start.origin.y = nan;
    const MAT_CoordinateSystem id = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem negativeZero = start, moved = start, stretched = start, lifted = id, nearly = id;
    negativeZero.origin.x = -0.0f;
    moved.origin.z += 1.0f;
    stretched.axes.row[0] = {2.0f, 0.0f, 0.0f};
    stretched.axes.row[1] = {0.0f, 0.0f, 3.0f};
    stretched.axes.row[2] = {0.0f, -4.0f, 0.0f};
    lifted.origin.z = 0.5f;
    nearly.axes.row[1].y = nearOne;
    const Case cases[] = {
        {"same bits with a NaN", start, id, false, false, 1.0f},
        {"negative zero", negativeZero, id, true, false, 1.0f},
        {"moved", moved, id, true, false, 1.0f},
        {"stretched axes", stretched, id, true, false, 4.0f},
        {"lifted model", start, lifted, true, true, 1.0f},
        {"model within the tolerance", start, nearly, true, false, 1.0f},
    };
    for (const bool identityEntry : {false, true})
        for (const Case& c : cases)
        {
            if (identityEntry && std::memcmp(&c.model, &id, sizeof id) != 0) continue;
            SCOPED_TRACE(testing::Message() << c.name << (identityEntry ? ", identity entry" : ""));
            VisTestHost host;
            REN_Visual* v = host.Create();
            host.m_Count = 3;
            v->Visual_SetPlacement(start, id);
            v->m_Flags &= ~uint32_t(REN_Visual::FLAG_CHANGED);
            host.m_Count = 4;
            if (identityEntry)
                v->Visual_SetPlacementIdentityModel(c.placement);
            else
                v->Visual_SetPlacement(c.placement, c.model);
            EXPECT_EQ(v->m_ChangeStamp, c.changed ? 4 : 3);
            EXPECT_EQ((v->m_Flags & REN_Visual::FLAG_CHANGED) != 0, c.changed);
            EXPECT_EQ((v->m_Flags & REN_Visual::FLAG_MODEL_TRANSFORMATION) != 0, c.modelFlag);
            EXPECT_EQ(v->m_Scale, c.scale);
            EXPECT_EQ(std::memcmp(&v->m_Instance.m_Placement, &c.placement, sizeof c.placement), 0);
            EXPECT_EQ(std::memcmp(&v->m_ModelTransformation, &c.model, sizeof c.model), 0);
        }
}

// The identity object itself and copies of models, one after the other on one visual: each is a
// change exactly when its bits differ from the model stored before, whichever way that came; the
// identity object given through either entry.
TEST(RenderVisuals, ModelChangesBitForBitAfterTheIdentityObject)
{
    const MAT_CoordinateSystem& identity = MAT_CoordinateSystem::GetStaticIdentity();
    const MAT_CoordinateSystem copy = identity;
    MAT_CoordinateSystem lifted = identity, negativeZero = identity;
    lifted.origin.z = 0.5f;
    negativeZero.axes.row[0].y = -0.0f;
    struct Step
    {
        const char* name;
        const MAT_CoordinateSystem* model;
        bool changed;
    };
    const Step steps[] = {
        {"the identity object on a new visual", &identity, false},
        {"a copy of the identity on a new visual", &copy, false},
        {"a lifted model", &lifted, true},
        {"the identity object after it", &identity, true},
        {"the identity object again", &identity, false},
        {"a copy of the identity", &copy, false},
        {"the identity object after the copy", &identity, false},
        {"negative zero", &negativeZero, true},
        {"the identity object after negative zero", &identity, true},
        {"a lifted model again", &lifted, true},
        {"a copy of the identity after it", &copy, true},
        {"the identity object after the copy of it", &identity, false},
    };
    for (const bool identityEntry : {false, true})
    {
        SCOPED_TRACE(identityEntry ? "identity entry" : "general entry");
        VisTestHost host;
        REN_Visual* v = host.Create();
        const MAT_CoordinateSystem placement = identity;
        for (int32_t i = 0; i < int32_t(std::size(steps)); ++i)
        {
            const Step& step = steps[i];
            SCOPED_TRACE(step.name);
            const int32_t before = v->m_ChangeStamp;
            host.m_Count = i + 1;
            if (identityEntry && step.model == &identity)
                v->Visual_SetPlacementIdentityModel(placement);
            else
                v->Visual_SetPlacement(placement, *step.model);
            EXPECT_EQ(v->m_ChangeStamp, step.changed ? i + 1 : before);
            EXPECT_EQ(std::memcmp(&v->m_ModelTransformation, step.model, sizeof *step.model), 0);
            EXPECT_EQ((v->m_Flags & REN_Visual::FLAG_MODEL_TRANSFORMATION) != 0, step.model == &lifted);
        }
    }
}

TEST(RenderVisuals, TreeDetachAndCollectOrder)
{
    VisTestHost host;
    DRE_Mesh* mesh = VisTestMesh(host.m_Manager, u"ball");
    REN_Visual* v[5];
    for (REN_Visual*& p : v)
    {
        p = host.Create();
        p->Visual_SetVisible(1);
        p->Visual_SetMesh(kVisKey, mesh, 2147483647);
    }
    // 0 -> 1 -> 2, 0 -> 3 -> 4; 1 hidden, its child still collected.
    v[0]->Visual_AddChild(v[1]);
    v[1]->Visual_AddChild(v[2]);
    v[0]->Visual_AddChild(v[3]);
    v[3]->Visual_AddChild(v[4]);
    v[1]->Visual_SetVisible(0);
    EXPECT_EQ(host.m_Top.ListDLL_GetCount(), 1);
    EXPECT_EQ(v[4]->m_Root, v[0]);
    std::vector<REN_Visual*> drawn;
    REN_Visual::Visual_CollectDrawableChildren(v[0], drawn);
    EXPECT_EQ(drawn, (std::vector<REN_Visual*>{v[2], v[3], v[4]}));

    EXPECT_EQ(v[0]->Visual_Detach(1), 0);
    EXPECT_EQ(host.m_Top.ListDLL_GetCount(), 5);
    for (REN_Visual* p : v) EXPECT_EQ(p->m_Root, p);

    // A deleted parent leaves its children at the top level.
    v[0]->Visual_AddChild(v[1]);
    v[1]->Visual_AddChild(v[2]);
    v[0]->Visual_Delete();
    EXPECT_EQ(host.m_Top.ListDLL_GetCount(), 4);
    EXPECT_EQ(v[2]->m_Root, v[2]);
    EXPECT_EQ(v[1]->Visual_GetParent(), nullptr);
}

// Without a mesh the light selection covers a person-sized box; with one, the mesh's box.
TEST(RenderVisuals, LightHandleBox)
{
    VisTestHost host;
    DOB_Illumination lights(8, 8, 64);
    REN_Visual* v = host.Create();
    DOB_Illumination::Handle* handle = v->Visual_GetIlluminationHandle(&lights);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(v->m_Flags & REN_Visual::FLAG_CHANGED, 0u);
    EXPECT_EQ(handle->m_Wanted, 32);
    EXPECT_EQ(handle->m_LocalBox.minimum.x, -1.0f);
    EXPECT_EQ(handle->m_LocalBox.minimum.y, -0.5f);
    EXPECT_EQ(handle->m_LocalBox.minimum.z, 0.0f);
    EXPECT_EQ(handle->m_LocalBox.maximum.x, 1.0f);
    EXPECT_EQ(handle->m_LocalBox.maximum.y, 0.5f);
    EXPECT_EQ(handle->m_LocalBox.maximum.z, 2.0f);
    EXPECT_EQ(v->Visual_GetIlluminationHandle(&lights), handle);
    v->Visual_SetMesh(kVisKey, VisTestMesh(host.m_Manager, u"ball"), 2147483647);
    v->Visual_GetIlluminationHandle(&lights);
    EXPECT_EQ(handle->m_LocalBox.maximum.x, 3.0f);
    v->Visual_Delete();
}

TEST(RenderVisuals, SubstitutionListAndBatchingBlock)
{
    VisTestHost host;
    REN_Visual* v = host.Create();
    host.m_Count = 30;
    EXPECT_EQ(v->Visual_GetSubstitution(0), nullptr);
    DRE_Substitution* list = v->Visual_GetSubstitution(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(v->Visual_GetSubstitution(0), nullptr);
    EXPECT_EQ(v->Visual_GetSubstitution(1), list);
    EXPECT_EQ(v->Visual_IsBatchingBlocked(20), 0);
    // Age: unchanged for exactly 20 frames is still blocked.
    host.m_Count = 19;
    EXPECT_EQ(v->Visual_IsBatchingBlocked(20), 1);
    host.m_Count = 30;
    DRE_Texture* texture = host.m_Manager.ResourceManager_GetTexture(u"wood", 1);
    list->Substitution_Set(u"Bark", texture);
    EXPECT_EQ(v->Visual_GetSubstitution(0), list);
    // The lookup ignores the case of A-Z; setting keeps exact names apart.
    EXPECT_EQ(list->Substitution_FindTexture(u"bark"), texture);
    list->Substitution_Set(u"bark", host.m_Manager.ResourceManager_GetTexture(u"stone", 1));
    EXPECT_EQ(list->Substitution_GetCount(), 2);
    EXPECT_EQ(list->Substitution_FindTexture(u"BARK"), texture);
    EXPECT_EQ(list->Substitution_FindTexture(u"barks"), nullptr);
    EXPECT_EQ(v->Visual_IsBatchingBlocked(20), 1);
    EXPECT_EQ(v->Visual_IsBatchingBlocked(20), 1); // the remembered count stays above 0
}

TEST(RenderVisuals, ClipRectAndSortByKey)
{
    struct Case
    {
        float in[4];
        int32_t margin;
        int32_t result;
        float out[4];
    };
    const Case cases[] = {
        {{10, 10, 20, 20}, 1, 1, {9, 9, 21, 21}},
        {{-5, 590, 30, 700}, 0, 1, {0, 590, 30, 599}},
        {{900, 10, 950, 20}, 0, 0, {900, 10, 799, 20}},
        {{20, 10, 10, 20}, 5, 0, {20, 10, 10, 20}},
    };
    for (const Case& c : cases)
    {
        float rect[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(REN_ClipRect(rect, {0, 0}, {799, 599}, c.margin), c.result);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], c.out[i]) << i;
    }

    const std::vector<std::vector<float>> keys = {{3, 1, 2}, {5, 5, 5, 1}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {1}};
    for (const std::vector<float>& k : keys)
    {
        std::vector<REN_KeyRecord> records;
        for (size_t i = 0; i < k.size(); ++i) records.push_back({&records, k[i]});
        REN_SortByKey(records.data(), records.data() + records.size() - 1);
        for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(records[i - 1].key, records[i].key);
    }
}

// Thresholds 1 and 2147483647 keep visuals out of mesh records; 2 adds them.
TEST(RenderMeshes, ThresholdsEnterMeshRecords)
{
    struct Case
    {
        int32_t threshold;
        bool entered;
    };
    for (const Case& c : {Case{1, false}, Case{2147483647, false}, Case{2, true}, Case{2147483646, true}})
    {
        SCOPED_TRACE(c.threshold);
        VisTestHost host;
        DRE_Mesh* mesh = VisTestMesh(host.m_Manager, u"ball");
        REN_Visual* v = host.Create();
        v->Visual_SetMesh(kVisKey, mesh, c.threshold);
        EXPECT_EQ(host.Find(kVisKey) != nullptr, c.entered);
        EXPECT_EQ(v->m_MeshNode.Node_GetList() != nullptr, c.entered);
        v->Visual_Delete();
        EXPECT_EQ(host.Find(kVisKey), nullptr);
    }
}

// With threshold 3: two members collect, the third merges all three, removing one separates the rest.
TEST(RenderMeshes, ThresholdThreeMergesAndSeparates)
{
    VisTestHost host;
    DRE_Mesh* mesh = VisTestMesh(host.m_Manager, u"ball");
    auto make = [&](float x) {
        REN_Visual* v = host.Create();
        v->Visual_SetVisible(1);
        v->Visual_SetPlacement(VisTestAt(x), MAT_CoordinateSystem::GetStaticIdentity());
        v->Visual_SetMesh(kVisKey, mesh, 3);
        return v;
    };
    REN_Visual* a = make(0.0f);
    REN_Visual* b = make(10.0f);
    REN_Mesh* record = host.Find(kVisKey);
    ASSERT_NE(record, nullptr);

    // Frame 20 has seen them unchanged for only 20 frames.
    host.m_Count = 20;
    EXPECT_TRUE(host.Collect().empty());
    EXPECT_EQ(a->m_Group, nullptr);
    // Frame 39 is past the age but not a multiple of it.
    host.m_Count = 39;
    EXPECT_TRUE(host.Collect().empty());
    EXPECT_EQ(a->m_Group, nullptr);
    host.m_Count = 40;
    EXPECT_TRUE(host.Collect().empty());
    ASSERT_NE(a->m_Group, nullptr);
    EXPECT_EQ(a->m_Group, b->m_Group);
    EXPECT_EQ(a->m_Flags & REN_Visual::FLAG_BATCHED, 0u);
    EXPECT_EQ(record->m_Grouped.ListDLL_GetCount(), 2);

    REN_Visual* c = make(20.0f);
    host.m_Count = 60;
    EXPECT_TRUE(host.Collect().empty());
    EXPECT_EQ(c->m_Group, nullptr);
    host.m_Count = 80;
    std::vector<REN_Visual*> merged = host.Collect();
    ASSERT_EQ(merged.size(), 1u);
    for (REN_Visual* v : {a, b, c}) EXPECT_NE(v->m_Flags & REN_Visual::FLAG_BATCHED, 0u);
    REN_MeshVisuals* group = a->m_Group;
    EXPECT_EQ(merged[0], &group->m_MergedVisual);
    ASSERT_NE(merged[0]->Visual_GetMesh(), nullptr);
    // The merged mesh holds three placed copies; its visual sits at the mean of the centres.
    EXPECT_FLOAT_EQ(merged[0]->Visual_GetMesh()->Mesh_GetBoundingBox().maximum.x, 23.0f);
    EXPECT_FLOAT_EQ(merged[0]->m_Centre.origin.x, 11.5f);

    b->Visual_Delete();
    EXPECT_EQ(a->m_Group, group);
    for (REN_Visual* v : {a, c}) EXPECT_EQ(v->m_Flags & REN_Visual::FLAG_BATCHED, 0u);
    EXPECT_EQ(group->MeshVisuals_GetCount(), 2);
    EXPECT_EQ(c->m_GroupIndex, 1);
    EXPECT_TRUE(host.Collect().empty());

    // A moved member leaves its group at the next collection; the emptied group stays for reuse.
    host.m_Count = 81;
    a->Visual_SetPlacement(VisTestAt(1.0f), MAT_CoordinateSystem::GetStaticIdentity());
    c->Visual_SetPlacement(VisTestAt(2.0f), MAT_CoordinateSystem::GetStaticIdentity());
    host.m_Count = 82;
    host.Collect();
    EXPECT_EQ(a->m_Group, nullptr);
    EXPECT_EQ(record->m_Groups.ListDLL_GetCount(), 1);
    EXPECT_EQ(record->m_Unbatched.ListDLL_GetCount(), 2);
}

// Colour and render order split groups; skeletons and substitutions keep visuals out.
TEST(RenderMeshes, IneligibleAndDifferentVisualsStayApart)
{
    VisTestHost host;
    DRE_Mesh* mesh = VisTestMesh(host.m_Manager, u"ball");
    std::vector<REN_Visual*> v;
    for (int i = 0; i < 5; ++i)
    {
        REN_Visual* p = host.Create();
        p->Visual_SetVisible(1);
        p->Visual_SetMesh(kVisKey, mesh, 2);
        v.push_back(p);
    }
    v[1]->Visual_SetColor({1.0f, 1.0f - 1e-6f, 1.0f, 1.0f}, 0.0f);
    v[2]->m_Instance.m_Pose = reinterpret_cast<KIN_Tree*>(&host); // never read here
    v[3]->Visual_GetSubstitution(1)->Substitution_Set(u"bark", host.m_Manager.ResourceManager_GetTexture(u"w", 1));
    v[4]->m_RenderOrder = 5;
    host.m_Count = 40;
    EXPECT_TRUE(host.Collect().empty());
    REN_Mesh* record = host.Find(kVisKey);
    EXPECT_EQ(record->m_Groups.ListDLL_GetCount(), 3); // v0, v1, v4 each alone
    EXPECT_NE(v[0]->m_Group, v[1]->m_Group);
    EXPECT_NE(v[0]->m_Group, v[4]->m_Group);
    EXPECT_EQ(v[2]->m_Group, nullptr);
    EXPECT_EQ(v[3]->m_Group, nullptr);
    host.m_Count = 60;
    host.Collect();
    EXPECT_EQ(v[3]->m_Group, nullptr);
    v[2]->m_Instance.m_Pose = nullptr;
}

// Every rebuild and every dissolved group gives its merged mesh back: meshes do not pile up.
TEST(RenderMeshes, MergedMeshesAreGivenBack)
{
    VisTestHost host;
    DRE_Mesh* mesh = VisTestMesh(host.m_Manager, u"ball");
    DOB_Transformation camera;
    camera.Transformation_SetCameraCoordinateSystem(VisTestAt(100.0f));
    host.m_Camera = &camera;
    std::vector<REN_Visual*> v;
    for (float x : {0.0f, 90.0f, 50.0f})
    {
        REN_Visual* p = host.Create();
        p->Visual_SetVisible(1);
        p->Visual_SetPlacement(VisTestAt(x), MAT_CoordinateSystem::GetStaticIdentity());
        p->Visual_SetMesh(kVisKey, mesh, 2);
        v.push_back(p);
    }
    host.m_Manager.ResourceManager_CollectGarbage();
    const int32_t before = DRE_Mesh::GetStaticMeshCount();
    host.m_Count = 40;
    ASSERT_EQ(host.Collect().size(), 1u);
    // Nearest to the camera first.
    EXPECT_EQ(v[1]->m_GroupIndex, 0);
    EXPECT_EQ(v[2]->m_GroupIndex, 1);
    EXPECT_EQ(v[0]->m_GroupIndex, 2);
    host.m_Manager.ResourceManager_CollectGarbage();
    const int32_t built = DRE_Mesh::GetStaticMeshCount();
    EXPECT_GT(built, before);
    for (int i = 0; i < 5; ++i)
    {
        host.Find(kVisKey)->Mesh_InvalidateBatches();
        ASSERT_EQ(host.Collect().size(), 1u);
        host.m_Manager.ResourceManager_CollectGarbage();
        EXPECT_EQ(DRE_Mesh::GetStaticMeshCount(), built);
    }
    host.Collect(-1);
    host.m_Manager.ResourceManager_CollectGarbage();
    EXPECT_EQ(DRE_Mesh::GetStaticMeshCount(), before);
    host.m_Count = 80;
    ASSERT_EQ(host.Collect().size(), 1u);
    for (REN_Visual* p : v) p->Visual_Delete();
    host.m_Manager.ResourceManager_CollectGarbage();
    EXPECT_LT(DRE_Mesh::GetStaticMeshCount(), before);
}
