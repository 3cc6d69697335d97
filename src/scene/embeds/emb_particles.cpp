/*
 * Creates render emitters from the numbered "emitter" sections of the object's meta and drives
 * them while the object lives. Embed_Start makes the emitters, binds them to mesh fragments and
 * subscribes to animation and chaining events. Those events change only whether an emitter may
 * spawn, while Embed_Handle decides whether it is drawn and simulates it from a skeleton or a
 * slot. The render scene owns the emitters and m_Emitters only refers to them, so Node_OnGarbage
 * has to hand them back to the scene.
 */
#include "scene/embeds/emb_particles.h"

#include "asset/kinds/sga_visual.h"
#include "data/jsn_json.h"
#include "data/jsn_writer.h"
#include "render/dre_fragment.h"
#include "render/dre_mesh.h"
#include "render/material/dre_material.h"
#include "render/mesh/kin_tree.h"
#include "render/scene/ren_emitter.h"
#include "render/scene/ren_scene.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_palette_color.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(EMB_Particles, "EMB_Particles", EMB_Embed)

namespace
{
bool ParticlesOwnerHidden(const SGS_Visual* v)
{
    const int32_t s = v->Member_GetChannel(SGS_Member::CH_HIDDEN).state;
    return s == SGS_Member::ST_ENTERED || s == SGS_Member::ST_REPEATED;
}

void ParticlesWarn(const char* where, const MOS_StringTemp& text)
{
    EMB_Particles::GetStaticClass()->Class_Warn(where, text);
}

int32_t ParticlesCurrentType(const EMB_Animation* animation)
{
    // A visual without an animation embed counts as playing type NONE, so the permission test
    // needs no separate null case.
    return animation ? int32_t(animation->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Type.m_Value)
                     : int32_t(EMB_Animation::Animation::Type::NONE);
}

EMB_Animation* ParticlesAnimationOf(SGS_Visual* visual)
{
    EMB_Embeds* embeds = visual ? visual->Visual_GetEmbeds(1) : nullptr;
    EMB_Embed* embed =
        embeds ? EMB_CreateEmbed(embeds, EMB_Animation::GetStaticClass()->Class_GetName(), 1) : nullptr;
    // The kind is checked before the cast, so a missing embed or one of another class gives null.
    return RTTI_IsKindOf(embed, EMB_Animation::GetStaticClass()) ? static_cast<EMB_Animation*>(embed)
                                                                 : nullptr;
}

// The skinning source of a visual: its tree, its render object's modification, its placement.
void ParticlesSkin(REN_Emitter* emitter, SGS_Visual* source, float time)
{
    REN_Visual* render = source->Visual_GetRenderVisual();
    const KIN_Tree_Skeleton_Modification* modification =
        render ? render->m_Instance.m_SkeletonModification : nullptr;
    // The skeleton source is set before simulating, so the step uses the skeleton and the world
    // placement of the same visual. The modification is null when the visual has no render object.
    emitter->Emitter_SetSkeletonSource(source->Visual_GetSkeleton(),
                                       const_cast<KIN_Tree_Skeleton_Modification*>(modification));
    emitter->Emitter_Simulate(time, source->Body_GetWorld());
}
} // namespace

EMB_Particles::EMB_Particles()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Particles::~EMB_Particles()
{
    // Both handlers are disconnected first so that no event can call into an object being
    // destroyed.
    m_GraphHandler.Handler_DisconnectAll();
    m_AnimationHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_Particles::GetStaticEmitterName()
{
    static const Text name(u"emitter");
    return name;
}

void EMB_Particles::Node_OnGarbage()
{
    // The emitters are removed from the scene before the list is cleared, because the list holds
    // the references needed to name them. Without a render scene only the references are dropped.
    if (REN_Scene* scene = Embed_GetRenderScene())
        for (auto& emitter : m_Emitters) scene->Scene_RemoveEmitter(emitter->Get());
    m_Emitters.clear();
    EMB_Embed::Node_OnGarbage();
}

int32_t EMB_Particles::Particles_IsPermitted(uint32_t mask, int32_t type)
{
    // Only the low four bits limit anything, and a mask with none of them set permits every type.
    // The bits do not follow the order of the types: 1, 2, 4 and 8 stand for types 0, 4, 1 and 2.
    // Mask 5 thus permits 0 and 1 and refuses 2 and 4, while type 3, which has no bit, is
    // permitted.
    mask &= 15u;
    if (mask == 0) return 1;
    switch (type)
    {
    case 0:
        return (mask & 1u) ? 1 : 0;
    case 1:
        return (mask & 4u) ? 1 : 0;
    case 2:
        return (mask & 8u) ? 1 : 0;
    case 4:
        return (mask & 2u) ? 1 : 0;
    default:
        return 1;
    }
}

void EMB_Particles::Particles_UpdateAnimationConditions(int32_t type)
{
    // Emitters with an empty mask are visited too and simply stay enabled. Only spawning is
    // switched here; drawing is left to Embed_Handle.
    for (auto& ref : m_Emitters)
        if (REN_Emitter* emitter = ref->Get())
            emitter->m_SpawningEnabled = Particles_IsPermitted(emitter->m_AnimationMask, type);
}

void EMB_Particles::Particles_ConnectAnimation(EMB_Animation* animation)
{
    if (animation)
        EVS_Connect(animation->AnimationStarted, animation, this, m_AnimationHandler,
                    &EMB_Particles::OnAnimationStartedImplementation);
}

int32_t EMB_Particles::Embed_Start()
{
    JSN_Json* document = Embed_GetMetaJson();
    const JSN_Section::Connector* member =
        document ? document->Section_FindMember(JSN_ToView(GetStaticEmitterName())) : nullptr;
    // The bare "emitter" member must be an object even though the numbered walk prefers emitter0
    // for the first place. A meta with emitter0 alone therefore starts nothing.
    if (!member || !EMB_AsSection(member->Connector_GetChild())) return 0;
    // Without a render scene no emitter can be made.
    REN_Scene* scene = Embed_GetRenderScene();
    if (!scene) return 0;
    SGS_Visual* visual = Embed_GetVisual();
    const uint32_t id = uint32_t(Embed_GetObjectId());
    const std::vector<const JSN_Section*> sections = EMB_NumberedSections(document, u"emitter", 1);
    for (size_t n = 0; n < sections.size(); ++n)
    {
        // The emitter reads its definition without changing it.
        auto* section = const_cast<JSN_Section*>(sections[n]);
        REN_Emitter* emitter = scene->Scene_CreateEmitter();
        // The multiplication is unsigned so that a large object id wraps instead of overflowing a
        // signed value. It uses the section's position, not the number of emitters made: for
        // object id 7 the third section gets 21 even if the second failed.
        if (!emitter->Emitter_Initialize(section, int32_t(id * uint32_t(n + 1u))))
        {
            Text line(u"could not start emitter for: ");
            JSN_Writer writer(1);
            section->Section_WriteText(writer);
            line += writer.Writer_GetText();
            ParticlesWarn("EMB_Particles::Embed_Start", MOS_StringTemp(line));
            // The emitter already belongs to the scene, so a failed one must be taken out again.
            // The loop then goes on, and one bad section does not stop those after it.
            scene->Scene_RemoveEmitter(emitter);
            continue;
        }
        m_Emitters.push_back(std::make_unique<RTTI_Reference<REN_Emitter>>(emitter));
        if (emitter->m_AnimationMask != 0 && visual)
        {
            EMB_Animation* animation = ParticlesAnimationOf(visual);
            // Permission is set at once from the current animation, because otherwise it would
            // stay as initialized until the next AnimationStarted event.
            emitter->m_SpawningEnabled =
                Particles_IsPermitted(emitter->m_AnimationMask, ParticlesCurrentType(animation));
            Particles_ConnectAnimation(animation);
            SGS_VisualGraph* graph = visual->Visual_GetGraph();
            EVS_Connect(graph->ChainedToParent, graph, this, m_GraphHandler,
                        &EMB_Particles::OnChainedToParentImplementation);
        }
        SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
        DRE_Mesh* mesh = asset ? asset->Visual_GetMesh() : nullptr;
        // An emitter with a material name is bound to the first drawable fragment whose material
        // name matches, ignoring case. Comparing lengths first skips the text comparison for most
        // mismatches. When nothing matches, m_MeshFragment is not touched.
        if (!emitter->m_MaterialName.StringMemory_IsEmpty() && mesh)
            for (int32_t i = 0; i < mesh->Mesh_GetFragmentCount(); ++i)
            {
                DRE_Fragment* fragment = mesh->Mesh_GetFragment(i);
                DRE_Material* material = fragment ? fragment->Fragment_GetMaterial() : nullptr;
                if (!material || !(fragment->m_Flags & DRE_Fragment::IS_DRAWABLE)) continue;
                const MOS_StringT<24, 1> name = DRE_Fragment::GetMaterialName(material->m_Properties);
                if (name.StringMemory_GetLength() != emitter->m_MaterialName.StringMemory_GetLength() ||
                    MOS_StringTemp(name).StringTemp_CompareNoCase(MOS_StringTemp(emitter->m_MaterialName)) !=
                        0)
                    continue;
                emitter->m_MeshFragment = fragment;
                break;
            }
    }
    // The start succeeds when at least one emitter was made.
    return Embed_IsValid();
}

void EMB_Particles::OnAnimationStartedImplementation(
    const EVS_RecordT<const Animation*, const Animation*>& record)
{
    // The second event argument is taken as the animation now running; null is treated as type
    // NONE.
    const Animation* current = record.Arg<1>();
    Particles_UpdateAnimationConditions(current ? int32_t(current->m_Type.m_Value)
                                                : int32_t(Animation::Type::NONE));
}

void EMB_Particles::OnChainedToParentImplementation(
    const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record)
{
    // Other chain states are ignored and leave the subscription in place. The first CHAINED state
    // drops it, so the root is looked up once.
    if (record.Arg<1>() != SGS_VisualGraph::CS_CHAINED) return;
    m_GraphHandler.Handler_DisconnectAll();
    SGS_Visual* visual = Embed_GetVisual();
    SGS_VisualGraph* root = visual ? visual->Visual_GetGraph()->VisualGraph_GetRoot(0) : nullptr;
    SGS_Visual* top = root ? root->VisualGraph_GetOwner() : nullptr;
    // This adds the animation of the chain's root. m_AnimationHandler is not disconnected here,
    // and permissions change only with the next animation event.
    Particles_ConnectAnimation(top ? ParticlesAnimationOf(top) : nullptr);
}

int32_t EMB_Particles::Embed_Handle()
{
    REN_Scene* scene = Embed_GetRenderScene();
    SGS_Visual* visual = Embed_GetVisual();
    // When the scene is disabled or the visual is missing, the emitters keep their last drawing
    // state and are not simulated.
    if (!scene || !scene->Scene_IsEnabled() || !visual) return 1;
    const bool on = !ParticlesOwnerHidden(visual);
    SGS_Scene* owner = Embed_GetScene();
    const float time = owner ? owner->Scene_GetTime() : 0.0f;
    for (auto& ref : m_Emitters)
    {
        REN_Emitter* emitter = ref->Get();
        if (!emitter) continue;
        emitter->m_DrawingEnabled = on ? 1 : 0;
        // Emitters of a hidden object are not simulated either; when it is shown again, the next
        // step receives the scene time of that moment.
        if (!on) continue;
        // A material name takes precedence: the slot name is used only when no material is named.
        if (!emitter->m_MaterialName.StringMemory_IsEmpty())
        {
            SGS_VisualGraph* graph = visual->Visual_GetGraph();
            SGS_VisualGraph* parentGraph = graph->VisualGraph_GetParent();
            SGS_Visual* parent = parentGraph ? parentGraph->VisualGraph_GetOwner() : nullptr;
            SGS_Visual* source = visual;
            if (parent && parent->Visual_GetSkeleton())
            {
                // A pending graph is chained before its slot link is read, since the link decides
                // whose skeleton is used. The parent becomes the source only if it has a skeleton
                // and the link is 2; otherwise the object's own visual is used.
                if (graph->VisualGraph_GetState() == SGS_VisualGraph::CS_PENDING)
                    graph->VisualGraph_ChainToParent();
                if (parent->Visual_GetSlotLink(graph->VisualGraph_GetSlotIndex()) == 2) source = parent;
            }
            ParticlesSkin(emitter, source, time);
        }
        else if (!emitter->m_SlotName.StringMemory_IsEmpty())
        {
            MAT_CoordinateSystem placement;
            // If the slot cannot be found, the emitter is not simulated in this call, though
            // drawing stays enabled.
            if (visual->Visual_GetSlotTransformByType(MOS_StringTemp(emitter->m_SlotName), -1, 1, placement,
                                                      nullptr))
                emitter->Emitter_Simulate(time, placement);
        }
        else
            ParticlesWarn("EMB_Particles::Embed_Handle",
                          MOS_StringTemp(u"neither material nor slot name set!"));
    }
    return 1;
}
