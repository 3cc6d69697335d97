// The particle embed ("emitter", emitter1, ... sections of the meta, with a member "emitter"):
// emitters in the object's render scene, at slots of the object or emitting from materials of its
// mesh, switched with the object's visibility and limited to the animation types their "anim"
// lists name, as the object's (and its chain root's) animation embed reports them. Main thread.
#pragma once

#include "runtime/evs_event.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embed.h"
#include "scene/sgs_visual_graph.h"

#include <cstdint>
#include <memory>
#include <vector>

class REN_Emitter;

class EMB_Particles : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Particles)

public:
    using Animation = EMB_Animation::Animation;

    EMB_Particles();
    ~EMB_Particles() override;

    static const Text& GetStaticEmitterName();

    void Node_OnGarbage() override;
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Emitters.empty() ? 0 : 1; }
    int32_t Embed_Handle() override;
    int32_t Embed_IsReady() override { return 1; }

    // Sets every emitter's permission for the animation type.
    void Particles_UpdateAnimationConditions(int32_t type);
    // 1 when an emitter of the animation mask may emit during the animation type.
    static int32_t Particles_IsPermitted(uint32_t mask, int32_t type);

    void OnAnimationStartedImplementation(const EVS_RecordT<const Animation*, const Animation*>& record);
    void OnChainedToParentImplementation(
        const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record);

    int32_t Particles_GetCount() const { return int32_t(m_Emitters.size()); }
    REN_Emitter* Particles_Get(int32_t i) const { return m_Emitters[size_t(i)]->Get(); }

private:
    void Particles_ConnectAnimation(EMB_Animation* animation);

    EVS_HandlerTemplate<EMB_Particles> m_GraphHandler;
    EVS_HandlerTemplate<EMB_Particles> m_AnimationHandler;
    std::vector<std::unique_ptr<RTTI_Reference<REN_Emitter>>> m_Emitters; // owned by the render scene
};
