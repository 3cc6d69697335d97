// The shadow and colour passes of one scene frame: each binds the scene's view, lights and maps,
// builds the scene's draw list and draws it through the mesh draws. Short-lived; own nothing.
#pragma once

#include "render/dre_render_pass.h"
#include "render/scene/ren_render_queue.h"
#include "render/scene/ren_visual.h"

#include <cstdint>
#include <vector>

// What a pass needs of the scene it draws, beyond what its visuals need.
class REN_PassScene : public REN_VisualHost
{
public:
    virtual int32_t PassScene_IsEnabled() const = 0;
    virtual DOB_Illumination* PassScene_GetIllumination() const = 0;
    // Environment, irradiance, specular and BRDF table; each may be null.
    virtual DRE_Texture* PassScene_GetMap(int32_t which) const = 0;
    virtual float PassScene_GetShadowIntensity() const = 0;
    virtual REN_RenderQueue& PassScene_GetQueue() = 0;
    // The merged visuals of the mesh groups, collected once per frame.
    virtual void PassScene_CollectMeshVisuals(std::vector<REN_Visual*>& out) = 0;
};

class REN_RenderPass : public DRE_RenderPass
{
public:
    enum : uint32_t
    {
        BUILD_QUEUE = 0x1,
    };

    REN_RenderPass(int32_t kind, uint32_t build) : DRE_RenderPass(kind), m_Build(build) {}

    virtual void Pass_Bind(REN_PassScene* scene);
    virtual void Pass_Finish() {}
    // Draws at most limit items; a limit of 0 neither builds nor draws.
    virtual void Pass_Draw(int32_t limit);
    // Builds the scene's queue from its top-level and merged visuals; the number of items.
    int32_t Pass_BuildQueue(const MAT_Vector3& camera);
    void Pass_DrawItem(REN_RenderQueue::DrawItem& item);
    // Draws the items first to end of the queue, those of one fragment that differ only in their
    // placements together (the colour pass, unless its options switch it off). Items drawn with
    // the depth test and depth writes and without blending come out alike in any order, so within
    // a run of such items each group draws where its first item stands; any other item keeps its
    // place.
    void Pass_DrawItems(int32_t first, int32_t end);

    uint32_t m_Build;
    REN_PassScene* m_Scene = nullptr;
    REN_RenderQueue* m_Queue = nullptr;

private:
    // Draws the run of order-free items first to end, grouped.
    void Pass_DrawRun(int32_t first, int32_t end);

protected:
    // The number of items to draw, building first when asked; 0 for a disabled scene.
    int32_t Pass_Prepare();
};

class REN_RenderPassColor : public REN_RenderPass
{
public:
    explicit REN_RenderPassColor(uint32_t build = BUILD_QUEUE) : REN_RenderPass(KIND_COLOR, build) {}
    void Pass_Bind(REN_PassScene* scene) override;
};

class REN_RenderPassShadow : public REN_RenderPass
{
public:
    explicit REN_RenderPassShadow(uint32_t build = BUILD_QUEUE) : REN_RenderPass(KIND_SHADOW, build) {}
    void Pass_Bind(REN_PassScene* scene) override;
    void Pass_Finish() override;
    // Builds even for a limit of 0; skips items whose material casts no shadow.
    void Pass_Draw(int32_t limit) override;
};
