#include "scene/embeds/emb_animation.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mat_rng_uniform.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"

#include <cmath>

RTTI_DEFINE_CLASS(EMB_Animation, "EMB_Animation", EMB_Embed)

namespace
{
SGA_Animation* EmbAnimationRequestAsset(const MOS_StringTemp& name, int32_t priority)
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        MOS_StringTemp(u"SGA_Animation"), name, 0, priority)
                                  : nullptr;
    return RTTI_IsKindOf(asset, SGA_Animation::GetStaticClass()) ? static_cast<SGA_Animation*>(asset) : nullptr;
}

bool EmbAnimationSameRequest(const EMB_AnimationRequest& a, const EMB_AnimationRequest& b)
{
    if (!a.m_Name.StringMemory_IsEmpty())
        return MOS_StringTemp(a.m_Name).StringTemp_IsEqual(MOS_StringTemp(b.m_Name));
    return b.m_Name.StringMemory_IsEmpty() && a.m_Type.m_Value == b.m_Type.m_Value;
}
} // namespace

EMB_Animation::EMB_Animation()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Animation::~EMB_Animation()
{
    m_AssetHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t EMB_Animation::Embed_CollectAssets(CON_Array1D<SGA_Asset*>& list)
{
    int32_t added = 0;
    for (const Animation& record : m_Records)
        if (SGA_Animation* asset = record.m_Asset.Get())
        {
            list.Array_Append(asset);
            ++added;
        }
    return added;
}

int32_t EMB_Animation::Animation_Play(const Animation& record, int32_t fallback)
{
    if (record.m_Mode == Animation::MODE_NONE)
    {
        if (fallback) Animation_PlayDefault(record.m_Target);
        return 2;
    }
    m_AssetHandler.Handler_DisconnectAll();
    Animation& next = m_Records[ORDER_NEXT];
    next = record;
    m_Priority = 1;
    if (!(m_AnimationFlags & FLAG_REQUESTED))
    {
        m_AnimationFlags |= FLAG_REQUESTED;
        if (Embed_GetUser()) m_Priority = 4;
    }
    const int32_t result = Animation_Resolve(next);
    if (result == 0)
    {
        if (SGA_Animation* asset = next.m_Asset.Get())
            EVS_Connect(asset->AssetEvent, asset, this, m_AssetHandler, &EMB_Animation::OnAssetEventImplementation);
        return 0;
    }
    if (result == 1) return 1;
    if (fallback) Animation_PlayDefault(next.m_Target);
    return 2;
}

int32_t EMB_Animation::Animation_Resolve(Animation& record)
{
    SGS_Visual* visual = Embed_GetVisual();
    if (!record.Animation_IsValid() || !visual) return 2;
    const int32_t priority = m_Priority;
    if (record.m_Type.m_Value >= Animation::Type::NONE)
    {
        SGA_Animation* asset = EmbAnimationRequestAsset(MOS_StringTemp(record.m_Name), priority);
        if (asset != record.m_Asset.Get()) record.m_Asset = asset;
        record.m_DefaultEntry = nullptr;
        return record.m_Asset ? 0 : 2;
    }
    if (!visual->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0)) return 1;
    const SGA_DefaultAnimations::Entry* entry = visual->Visual_GetDefaultAnimation(record.m_Type, nullptr);
    if (!entry || entry->m_Name.StringMemory_IsEmpty()) return 2;
    SGA_Animation* asset = EmbAnimationRequestAsset(MOS_StringTemp(entry->m_Name), priority);
    if (asset != record.m_Asset.Get()) record.m_Asset = asset;
    if (!record.m_Asset) return 2;
    record.m_DefaultEntry = entry;
    return 0;
}

void EMB_Animation::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    Animation& next = m_Records[ORDER_NEXT];
    if (!sender || sender != next.m_Asset.Get()) return;
    m_AssetHandler.Handler_DisconnectAll();
    if (record.Arg<0>() == SGA_Asset::ASSET_LOADED)
        Animation_StartNext();
    else
        next.m_Asset = nullptr;
}

void EMB_Animation::Animation_StartNext()
{
    Animation& next = m_Records[ORDER_NEXT];
    Animation& current = m_Records[ORDER_CURRENT];
    SGA_Animation* asset = next.m_Asset.Get();
    if (!asset) return;
    KIN_Tree_DataByIndex* animation = asset->Animation_GetAnimation(0);
    const bool repeat = next.m_Target.StringMemory_IsEmpty() && next.m_Mode != Animation::MODE_ONCE &&
                        current.m_Mode != Animation::MODE_ONCE && EmbAnimationSameRequest(next, current) &&
                        (!current.m_Asset || current.m_Asset.Get() == asset);
    if (!next.Animation_IsValid() || !animation || repeat)
    {
        next.Animation_Reset();
        return;
    }
    m_AnimationFlags &= ~uint32_t(FLAG_WAIT_CYCLE | FLAG_WAIT_BLEND);
    if (current.m_Asset)
    {
        if (next.m_Start == Animation::START_AFTER_CYCLE && current.m_Mode == Animation::MODE_ONCE &&
            !Animation_CycleDone())
            m_AnimationFlags |= FLAG_WAIT_CYCLE;
        if (next.m_Start == Animation::START_AFTER_BLEND && !Animation_BlendEnded()) m_AnimationFlags |= FLAG_WAIT_BLEND;
        if (m_AnimationFlags & (FLAG_WAIT_CYCLE | FLAG_WAIT_BLEND)) return;
    }
    const bool hadSource = (m_AnimationFlags & FLAG_ACTIVE) != 0;
    m_Records[ORDER_PREVIOUS] = current;
    current = next;
    next.Animation_Reset();
    m_AnimationFlags |= FLAG_ACTIVE | FLAG_RESET_PREVIOUS | FLAG_FIRE_BLENDED | FLAG_FIRE_STARTED;
    if (current.m_Mode == Animation::MODE_ONCE)
        m_AnimationFlags |= FLAG_FIRE_PASSED;
    else
        m_AnimationFlags &= ~uint32_t(FLAG_FIRE_PASSED);
    m_StartedAt = Animation_GetSceneTime();
    m_StartedStamp = m_Ticks;
    m_BlendTime = hadSource && current.m_BlendTime > 0.0f ? current.m_BlendTime : 0.0f;
    const float speed = current.m_Speed > 0.0f ? current.m_Speed : 1.0f;
    m_CycleLength = animation->m_Duration / speed;
    AnimationChanged.Event_Fire();
}

float EMB_Animation::Animation_GetSceneTime() const
{
    SGS_Scene* scene = Embed_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

bool EMB_Animation::Animation_BlendEnded() const
{
    if (!(m_AnimationFlags & FLAG_ACTIVE)) return false;
    return m_Ticks >= m_StartedStamp + 2 && Animation_GetSceneTime() - m_StartedAt >= m_BlendTime;
}

bool EMB_Animation::Animation_CycleDone() const
{
    if (!(m_AnimationFlags & FLAG_ACTIVE) || !m_Records[ORDER_CURRENT].m_Asset) return false;
    return m_Ticks > m_StartedStamp && Animation_GetSceneTime() - m_StartedAt >= m_CycleLength;
}

int32_t EMB_Animation::Embed_Handle()
{
    ++m_Ticks;
    if (!(m_AnimationFlags & FLAG_ACTIVE)) return 1;
    if ((m_AnimationFlags & FLAG_WAIT_CYCLE) && Animation_CycleDone())
    {
        m_AnimationFlags &= ~uint32_t(FLAG_WAIT_CYCLE);
        Animation_StartNext();
    }
    if ((m_AnimationFlags & FLAG_WAIT_BLEND) && Animation_BlendEnded())
    {
        m_AnimationFlags &= ~uint32_t(FLAG_WAIT_BLEND);
        Animation_StartNext();
    }
    if (m_AnimationFlags & FLAG_FIRE_STARTED)
    {
        m_AnimationFlags &= ~uint32_t(FLAG_FIRE_STARTED);
        const Animation previous = m_Records[ORDER_PREVIOUS];
        const Animation current = m_Records[ORDER_CURRENT];
        AnimationStarted.Event_Fire(&previous, &current);
    }
    if ((m_AnimationFlags & FLAG_FIRE_BLENDED) && Animation_BlendEnded())
    {
        m_AnimationFlags &= ~uint32_t(FLAG_FIRE_BLENDED);
        const Animation current = m_Records[ORDER_CURRENT];
        AnimationBlended.Event_Fire(&current);
    }
    if ((m_AnimationFlags & FLAG_FIRE_PASSED) && Animation_CycleDone())
    {
        m_AnimationFlags &= ~uint32_t(FLAG_FIRE_PASSED);
        const Animation current = m_Records[ORDER_CURRENT];
        AnimationPassed.Event_Fire(&current);
    }
    if ((m_AnimationFlags & FLAG_RESET_PREVIOUS) && Animation_BlendEnded())
    {
        m_AnimationFlags &= ~uint32_t(FLAG_RESET_PREVIOUS);
        m_Records[ORDER_PREVIOUS].Animation_Reset();
    }
    return 1;
}

int32_t EMB_Animation::Animation_PlayDefault(const Animation::Text& target)
{
    MAT_RNG_Uniform random{uint32_t(Embed_GetObjectId())};
    const float phase = float(random.RNG_Uniform_Next()) * 0x1p-32f;
    const Animation record = Animation::Animation_ByType(Animation::Type::DEFAULT, Animation::MODE_LOOP,
                                                         Animation::START_AFTER_BLEND, 0, 1.0f, phase,
                                                         Animation::kDefaultBlendTime, target);
    return Animation_Play(record, 0);
}

int32_t EMB_Animation::Animation_Replay()
{
    for (ANIMATION_ORDER order : {ORDER_NEXT, ORDER_CURRENT})
        if (m_Records[order].Animation_IsValid())
        {
            const Animation record = m_Records[order];
            return Animation_Play(record, 1);
        }
    return Animation_PlayDefault(Animation::Text());
}

int32_t EMB_Animation::Animation_SetFrozen(int32_t on)
{
    if (on)
        m_AnimationFlags |= FLAG_FROZEN;
    else
        m_AnimationFlags &= ~uint32_t(FLAG_FROZEN);
    return 0;
}

const EMB_Animation::Animation* EMB_Animation::Animation_GetLatest() const
{
    if (m_Records[ORDER_NEXT].Animation_IsValid()) return &m_Records[ORDER_NEXT];
    if (m_Records[ORDER_CURRENT].Animation_IsValid()) return &m_Records[ORDER_CURRENT];
    return nullptr;
}

bool EMB_Animation::Animation_IsPairPlaying() const
{
    return m_Records[ORDER_NEXT].Animation_IsPair() || m_Records[ORDER_CURRENT].Animation_IsPair();
}

bool EMB_Animation::Animation_IsPlaying(const Animation::Text& name, bool& looping) const
{
    const Animation& current = m_Records[ORDER_CURRENT];
    if (!MOS_StringTemp(current.m_Name).StringTemp_IsEqual(MOS_StringTemp(name))) return false;
    looping = current.m_Mode == Animation::MODE_LOOP;
    return looping || (m_AnimationFlags & FLAG_FIRE_PASSED) != 0;
}

const EMB_Embed::Text& EMB_Animation::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_ANIMATION);
}
