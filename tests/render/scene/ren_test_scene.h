// A small scene for visual, mesh and pass tests: lists of all and top-level visuals, mesh records
// by key, a frame count, a queue, lights and a resource manager whose meshes count their draws.
#pragma once

#include "render/dre_mesh.h"
#include "render/material/dre_material.h"
#include "render/dre_resource_manager.h"
#include "render/material/dob_transformation.h"
#include "render/mesh/mesh_parts.h"
#include "render/scene/ren_mesh.h"
#include "render/scene/ren_render_pass.h"

#include <gtest/gtest.h>

#include <vector>

// A mesh that records the fragments it was asked to draw, in order.
class RenCountingMesh : public DRE_Mesh
{
public:
    using DRE_Mesh::DRE_Mesh;
    int32_t Mesh_Draw(DRE_RenderPass&, DOB_Illumination::Handle* handle, REN_DrawItem& item) override
    {
        Log().push_back({this, item.m_Fragment, 0, handle != nullptr, item.m_Blending});
        return 1;
    }
    int32_t Mesh_DrawShadow(DRE_RenderPass&, REN_DrawItem& item) override
    {
        Log().push_back({this, item.m_Fragment, 1, false, item.m_Blending});
        return 1;
    }
    int32_t Mesh_Release() override
    {
        ++m_Releases;
        return DRE_Mesh::Mesh_Release();
    }
    int32_t m_Releases = 0;
    struct Draw
    {
        const DRE_Mesh* mesh;
        const DRE_Fragment* fragment;
        int kind;
        bool lit;
        int32_t blending;
    };
    static std::vector<Draw>& Log()
    {
        static std::vector<Draw> draws;
        return draws;
    }
};

class RenCountingManager : public DRE_ResourceManager
{
public:
    DRE_Mesh* ResourceManager_GetMesh(const MOS_StringT<24, 1>& name, int32_t mode) override
    {
        return static_cast<DRE_Mesh*>(
            ResourceManager_FindOrCreate(DRE_Mesh::GetStaticClass(), name, mode, Make<RenCountingMesh>));
    }
};

class RenTestScene : public REN_PassScene
{
public:
    RenTestScene()
    {
        m_Transformation.Transformation_SetCameraCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
        const MAT_Matrix4 projection{{{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}}};
        m_Transformation.Transformation_SetProjection(projection, 0.1f, 1000.0f);
    }
    ~RenTestScene() override
    {
        while (auto* node = m_All.ListDLL_GetFirst()) VisualHost_DeleteVisual(node->Node_GetItem());
        while (auto* node = m_Meshes.ListDLL_GetFirst()) delete node->Node_GetItem();
    }

    REN_Visual* Create()
    {
        auto* visual = new REN_Visual();
        m_All.ListDLL_AppendNode(&visual->m_SceneNode);
        m_Top.ListDLL_AppendNode(&visual->m_TopLevelNode);
        return visual;
    }
    REN_Mesh* Find(uintptr_t key) const
    {
        for (auto* node = m_Meshes.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            if (node->Node_GetItem()->m_Key == key) return node->Node_GetItem();
        return nullptr;
    }
    std::vector<REN_Visual*> Collect(int32_t age = 20)
    {
        std::vector<REN_Visual*> out;
        for (auto* node = m_Meshes.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            node->Node_GetItem()->Mesh_CollectBatches(age, out);
        return out;
    }

    int32_t VisualHost_GetChangeCount() const override { return m_Count; }
    CON_ListDLL<REN_Visual>& VisualHost_GetTopLevelVisuals() override { return m_Top; }
    DOB_Transformation* VisualHost_GetTransformation() const override { return m_Camera; }
    DRE_ResourceManager* VisualHost_GetResourceManager() const override { return &m_Manager; }
    void VisualHost_AddVisualToMesh(REN_Visual* visual, int32_t threshold) override
    {
        REN_Mesh* mesh = Find(visual->m_BatchingKey);
        if (!mesh)
        {
            mesh = new REN_Mesh(visual->m_BatchingKey, threshold);
            m_Meshes.ListDLL_AppendNode(&mesh->m_SceneNode);
        }
        mesh->Mesh_AddVisual(visual);
    }
    void VisualHost_RemoveVisualFromMesh(REN_Visual* visual) override
    {
        REN_Mesh* mesh = Find(visual->m_BatchingKey);
        if (!mesh) return;
        mesh->Mesh_RemoveVisual(visual);
        if (mesh->Mesh_GetVisualCount() == 0) delete mesh;
    }
    void VisualHost_DeleteVisual(REN_Visual* visual) override
    {
        VisualHost_RemoveVisualFromMesh(visual);
        delete visual;
    }
    int32_t PassScene_IsEnabled() const override { return m_Enabled; }
    DOB_Illumination* PassScene_GetIllumination() const override { return m_Lights; }
    DRE_Texture* PassScene_GetMap(int32_t) const override { return nullptr; }
    float PassScene_GetShadowIntensity() const override { return 0.0f; }
    REN_RenderQueue& PassScene_GetQueue() override { return m_Queue; }
    void PassScene_CollectMeshVisuals(std::vector<REN_Visual*>& out) override
    {
        for (auto* node = m_Meshes.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            node->Node_GetItem()->Mesh_CollectBatches(20, out);
    }

    int32_t m_Count = 0;
    int32_t m_Enabled = 1;
    DOB_Transformation m_Transformation;
    DOB_Transformation* m_Camera = nullptr;
    DOB_Illumination* m_Lights = nullptr;
    mutable RenCountingManager m_Manager;
    REN_RenderQueue m_Queue;
    CON_ListDLL<REN_Visual> m_All{static_cast<REN_VisualHost*>(this)};
    CON_ListDLL<REN_Visual> m_Top{static_cast<REN_VisualHost*>(this)};
    CON_ListDLL<REN_Mesh> m_Meshes{static_cast<REN_VisualHost*>(this)};
};

// A shared mesh of the given number of parts, each a strip of four vertices from x = 0 to 3.
inline DRE_Mesh* RenTestMesh(DRE_ResourceManager& manager, const char16_t* name, int parts = 1)
{
    MSH_Mesh file(name);
    const char16_t* names[] = {u"body", u"trim", u"glass"};
    for (int i = 0; i < parts && i < 3; ++i) mesh_parts::AddParts(file, mesh_parts::Part(names[i], 4, 2));
    DRE_Mesh* mesh = manager.ResourceManager_GetMesh(name, 1);
    EXPECT_EQ(mesh->Mesh_Create(file, nullptr), 1);
    // Drawn with their diffuse colour.
    for (int32_t i = 0; i < mesh->Mesh_GetMaterialCount(); ++i)
        if (DRE_Material* material = mesh->Mesh_GetMaterial(i))
            material->m_Properties.Diffuse.m_Value.PropertyFlags.m_Value |= 1u << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
    return mesh;
}

inline MAT_CoordinateSystem RenTestAt(float x)
{
    MAT_CoordinateSystem s = MAT_CoordinateSystem::GetStaticIdentity();
    s.origin = {x, 0.0f, 0.0f};
    return s;
}
