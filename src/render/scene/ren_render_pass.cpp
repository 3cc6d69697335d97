#include "render/scene/ren_render_pass.h"

#include "render/dre_device.h"
#include "render/dre_mesh.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material_properties.h"

#include <algorithm>

void REN_RenderPass::Pass_Bind(REN_PassScene* scene)
{
    m_Scene = scene;
    m_Transformation = scene->VisualHost_GetTransformation();
    m_Illumination = scene->PassScene_GetIllumination();
    m_EnvironmentMap = scene->PassScene_GetMap(0);
    m_IrradianceMap = scene->PassScene_GetMap(1);
    m_SpecularMap = scene->PassScene_GetMap(2);
    m_BrdfLookup = scene->PassScene_GetMap(3);
    // The mesh draw hands the shader the scene's intensity as the strength of a full shadow.
    m_ShadowStrength = scene->PassScene_GetShadowIntensity();
    m_ShadowSetting = int32_t(m_ShadowStrength);
    m_Queue = &scene->PassScene_GetQueue();
}

int32_t REN_RenderPass::Pass_Prepare()
{
    if (!m_Scene || !m_Queue || !m_Scene->PassScene_IsEnabled()) return 0;
    if (!(m_Build & BUILD_QUEUE)) return m_Queue->Queue_GetCount();
    const MAT_Vector3 camera =
        m_Transformation ? m_Transformation->Transformation_GetCameraCoordinateSystem().origin : MAT_Vector3{0, 0, 0};
    return Pass_BuildQueue(camera);
}

void REN_RenderPass::Pass_Draw(int32_t limit)
{
    if (limit == 0) return;
    const int32_t n = Pass_Prepare();
    if (n <= 0 || limit < 0) return;
    for (int32_t i = 0, end = std::min(n, limit); i < end; ++i) Pass_DrawItem(*m_Queue->Queue_GetItem(i));
}

int32_t REN_RenderPass::Pass_BuildQueue(const MAT_Vector3& camera)
{
    m_Queue->Queue_Begin(m_Transformation ? m_Transformation->Transformation_GetFar() : 1.0f);
    CON_ListDLL<REN_Visual>& top = m_Scene->VisualHost_GetTopLevelVisuals();
    if (top.ListDLL_GetCount() == 0) return 0;
    std::vector<REN_Visual*> merged;
    m_Scene->PassScene_CollectMeshVisuals(merged);
    const float scale = m_Queue->m_DepthScale;
    for (auto* node = top.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        REN_Visual* visual = node->Node_GetItem();
        if (visual->m_Flags & REN_Visual::FLAG_BATCHED) continue;
        m_Queue->Queue_AddVisual(*m_Queue->Queue_TakeEntry(), visual, camera, scale);
    }
    for (REN_Visual* visual : merged) m_Queue->Queue_AddVisual(*m_Queue->Queue_TakeEntry(), visual, camera, scale);
    m_Queue->Queue_Sort();
    return m_Queue->Queue_GetCount();
}

void REN_RenderPass::Pass_DrawItem(REN_RenderQueue::DrawItem& item)
{
    if (!item.m_Mesh) return;
    if (m_Kind == KIND_SHADOW)
    {
        item.m_Mesh->Mesh_DrawShadow(*this, item.m_Parameters);
        return;
    }
    DOB_Illumination::Handle* handle =
        m_Illumination ? item.m_Visual->Visual_GetIlluminationHandle(m_Illumination) : nullptr;
    item.m_Mesh->Mesh_Draw(*this, handle, item.m_Parameters);
}

void REN_RenderPassColor::Pass_Bind(REN_PassScene* scene)
{
    REN_RenderPass::Pass_Bind(scene);
    if (DRE_Device* device = DRE_Device::GetStaticDevice()) device->Device_BeginPass(0);
}

void REN_RenderPassShadow::Pass_Bind(REN_PassScene* scene)
{
    REN_RenderPass::Pass_Bind(scene);
    if (DRE_Device* device = DRE_Device::GetStaticDevice()) device->Device_BeginPass(1);
}

void REN_RenderPassShadow::Pass_Finish()
{
    if (DRE_Device* device = DRE_Device::GetStaticDevice()) device->Device_FinishPass(1);
}

void REN_RenderPassShadow::Pass_Draw(int32_t limit)
{
    const int32_t n = Pass_Prepare();
    if (n <= 0 || limit <= 0) return;
    const uint32_t noCaster = 1u << DRE_MaterialBase::MATERIAL_FLAG::NoShadowCaster;
    for (int32_t i = 0, end = std::min(n, limit); i < end; ++i)
    {
        REN_RenderQueue::DrawItem& item = *m_Queue->Queue_GetItem(i);
        const DRE_MaterialProperties* material = item.m_Parameters.m_Material;
        if (material && (uint32_t(material->Base.m_Value.BaseFlags.m_Value) & noCaster)) continue;
        Pass_DrawItem(item);
    }
}
