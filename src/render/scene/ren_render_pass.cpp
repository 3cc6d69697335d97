#include "render/scene/ren_render_pass.h"

#include "render/dre_device.h"
#include "render/dre_mesh.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material_properties.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using PassItem = REN_RenderQueue::DrawItem;

// Whether the item's pixels come out alike wherever it stands in the list: drawn without blending,
// with the depth test and depth writes, writing colour. (Of two such items at exactly one depth the
// later one wins, so only surfaces that meet exactly may change with the order.)
bool PassIsOrderFree(const PassItem& item)
{
    const DRE_MaterialProperties* material = item.m_Parameters.m_Material;
    if (!item.m_Mesh || !material || item.m_Parameters.m_Blended) return false;
    const uint32_t depth = (1u << DRE_MaterialBase::MATERIAL_FLAG::DepthRead) |
                           (1u << DRE_MaterialBase::MATERIAL_FLAG::DepthWrite);
    if ((uint32_t(material->Base.m_Value.BaseFlags.m_Value) & depth) != depth) return false;
    const REN_Visual::RenderParameters* parameters = item.m_Parameters.m_Parameters;
    return !parameters || (parameters->m_RenderFlags & REN_Visual::RenderParameters::FLAG_SOLID_WRITES_COLOR);
}

// Whether one draw may take both items' copies: a rigid fragment alike in everything the draw
// binds but the placement.
bool PassDrawsAlike(const PassItem& a, DOB_Illumination::Handle* lightsA, const PassItem& b,
                    DOB_Illumination::Handle* lightsB)
{
    const REN_DrawItem &x = a.m_Parameters, &y = b.m_Parameters;
    if (a.m_Mesh != b.m_Mesh || x.m_Fragment != y.m_Fragment || x.m_Material != y.m_Material ||
        x.m_Blending != y.m_Blending || std::memcmp(&x.m_Color, &y.m_Color, sizeof x.m_Color) != 0)
        return false;
    const REN_Visual::RenderParameters *p = x.m_Parameters, *q = y.m_Parameters;
    if (!p || !q || p->m_Pose || q->m_Pose || p->m_RenderFlags != q->m_RenderFlags || p->m_Value != q->m_Value ||
        std::memcmp(&p->m_Color, &q->m_Color, sizeof p->m_Color) != 0 ||
        p->m_Substitution.Get() != q->m_Substitution.Get())
        return false;
    if (!lightsA || !lightsB) return lightsA == lightsB;
    if (lightsA->Handle_GetIllumination() != lightsB->Handle_GetIllumination()) return false;
    const int32_t n = lightsA->m_Selection.Array_GetCount();
    if (n != lightsB->m_Selection.Array_GetCount()) return false;
    for (int32_t i = 0; i < n; ++i)
        if (lightsA->m_Selection[i] != lightsB->m_Selection[i]) return false;
    return true;
}

// The scratch of one run's grouping; shared because passes draw one at a time.
struct PassRunScratch
{
    std::vector<DOB_Illumination::Handle*> lights; // by run index
    std::vector<int32_t> head;                     // by run index: the group's first index
    std::vector<int32_t> size;                     // by run index: of the group it heads
    std::vector<uint8_t> drawn;                    // by run index
    std::vector<int32_t> order;                    // run indices by fragment, material, index
    std::vector<REN_DrawItem*> members;
};

PassRunScratch& PassScratch()
{
    static PassRunScratch scratch;
    return scratch;
}
} // namespace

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
    Pass_DrawItems(0, std::min(n, limit));
}

void REN_RenderPass::Pass_DrawItems(int32_t first, int32_t end)
{
    if (m_Kind != KIND_COLOR || (m_Options & OPTION_NO_INSTANCING))
    {
        for (int32_t i = first; i < end; ++i) Pass_DrawItem(*m_Queue->Queue_GetItem(i));
        return;
    }
    for (int32_t i = first; i < end;)
    {
        if (!PassIsOrderFree(*m_Queue->Queue_GetItem(i)))
        {
            Pass_DrawItem(*m_Queue->Queue_GetItem(i++));
            continue;
        }
        int32_t j = i + 1;
        while (j < end && PassIsOrderFree(*m_Queue->Queue_GetItem(j))) ++j;
        Pass_DrawRun(i, j);
        i = j;
    }
}

void REN_RenderPass::Pass_DrawRun(int32_t first, int32_t end)
{
    const size_t n = size_t(end - first);
    if (n < 2)
    {
        for (int32_t i = first; i < end; ++i) Pass_DrawItem(*m_Queue->Queue_GetItem(i));
        return;
    }
    PassRunScratch& s = PassScratch();
    s.lights.assign(n, nullptr);
    s.head.assign(n, -1);
    s.size.assign(n, 0);
    s.drawn.assign(n, 0);
    s.order.clear();
    const auto item = [&](size_t k) -> PassItem& { return *m_Queue->Queue_GetItem(first + int32_t(k)); };
    for (size_t k = 0; k < n; ++k)
    {
        PassItem& it = item(k);
        const REN_Visual::RenderParameters* parameters = it.m_Parameters.m_Parameters;
        if (!parameters || parameters->m_Pose || !it.m_Visual) continue;
        if (m_Illumination) s.lights[k] = it.m_Visual->Visual_GetIlluminationHandle(m_Illumination);
        s.order.push_back(int32_t(k));
    }
    std::sort(s.order.begin(), s.order.end(),
              [&](int32_t a, int32_t b)
              {
                  const REN_DrawItem &x = item(size_t(a)).m_Parameters, &y = item(size_t(b)).m_Parameters;
                  if (x.m_Fragment != y.m_Fragment) return std::less<>()(x.m_Fragment, y.m_Fragment);
                  if (x.m_Material != y.m_Material) return std::less<>()(x.m_Material, y.m_Material);
                  return a < b;
              });
    // Within each stretch of one fragment and material, every item not yet taken heads a group
    // of the later ones alike.
    for (size_t b = 0; b < s.order.size();)
    {
        size_t e = b + 1;
        const REN_DrawItem& key = item(size_t(s.order[b])).m_Parameters;
        while (e < s.order.size() && item(size_t(s.order[e])).m_Parameters.m_Fragment == key.m_Fragment &&
               item(size_t(s.order[e])).m_Parameters.m_Material == key.m_Material)
            ++e;
        for (size_t h = b; h < e; ++h)
        {
            const size_t k = size_t(s.order[h]);
            if (s.head[k] >= 0) continue;
            s.head[k] = int32_t(k);
            s.size[k] = 1;
            for (size_t m = h + 1; m < e; ++m)
            {
                const size_t other = size_t(s.order[m]);
                if (s.head[other] < 0 && PassDrawsAlike(item(k), s.lights[k], item(other), s.lights[other]))
                {
                    s.head[other] = int32_t(k);
                    ++s.size[k];
                }
            }
        }
        b = e;
    }
    for (size_t k = 0; k < n; ++k)
    {
        if (s.drawn[k]) continue;
        if (s.head[k] == int32_t(k) && s.size[k] >= 2)
        {
            s.members.clear();
            for (size_t m = k; m < n; ++m)
                if (s.head[m] == int32_t(k)) s.members.push_back(&item(m).m_Parameters);
            if (item(k).m_Mesh->Mesh_DrawInstanced(*this, s.lights[k], s.members.data(), int32_t(s.members.size())))
            {
                for (size_t m = k; m < n; ++m)
                    if (s.head[m] == int32_t(k)) s.drawn[m] = 1;
                continue;
            }
        }
        Pass_DrawItem(item(k));
        s.drawn[k] = 1;
    }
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
