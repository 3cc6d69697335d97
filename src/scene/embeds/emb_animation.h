// The animation embed of a visual: it takes animation requests, resolves each to an animation asset
// (by name, or the first entry of the visual's default animations of the type), and moves a request
// from next to current once its asset has loaded and its start condition holds. It reports the
// course of playback on the scene clock: AnimationChanged at the start, AnimationStarted in the
// tick after it, AnimationBlended after the blend time and AnimationPassed after one cycle of a
// play-once request. The skeletal pose, pair variants and default switching are not part of it.
// Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "scene/embeds/emb_animation_request.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>

namespace EVS_Tag
{
struct AnimationChanged;
struct AnimationStarted;
struct AnimationBlended;
struct AnimationPassed;
} // namespace EVS_Tag

class EMB_Animation : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Animation)

public:
    using Animation = EMB_AnimationRequest;

    // State flags.
    enum : uint32_t
    {
        FLAG_FIRE_STARTED = 0x1,
        FLAG_FIRE_BLENDED = 0x2,
        FLAG_FIRE_PASSED = 0x4,
        FLAG_RESET_PREVIOUS = 0x8,
        FLAG_WAIT_CYCLE = 0x10,
        FLAG_WAIT_BLEND = 0x20,
        FLAG_REQUESTED = 0x40,
        FLAG_ACTIVE = 0x80, // playback has started at least once
        FLAG_FROZEN = 0x100,
    };
    enum ANIMATION_ORDER : int32_t
    {
        ORDER_PREVIOUS = 0,
        ORDER_CURRENT = 1,
        ORDER_NEXT = 2,
    };

    EMB_Animation();
    ~EMB_Animation() override;
    // No section: the empty name.
    static const Text& GetStaticSectionName();

    int32_t Embed_Start() override { return 1; }
    int32_t Embed_IsValid() override { return 1; }
    int32_t Embed_Handle() override;
    int32_t Embed_NeedsServerTime() override { return 1; }
    int32_t Embed_CollectAssets(CON_Array1D<SGA_Asset*>& list) override;

    // 0 requested (starts once its asset has loaded), 1 the visual is not ready yet (typed requests),
    // 2 nothing to play; with fallback a 2 plays the default animation.
    int32_t Animation_Play(const Animation& record, int32_t fallback);
    // The visual's "default" type, looping, at the phase the item's id gives.
    int32_t Animation_PlayDefault(const Animation::Text& target);
    // Plays the next, else the current record again (with fallback), else the default animation.
    int32_t Animation_Replay();
    int32_t Animation_SetFrozen(int32_t on);
    // The next record when valid, else the current when valid, else null.
    const Animation* Animation_GetLatest() const;
    bool Animation_IsPairPlaying() const;
    // The active bit: playback has started.
    int32_t Animation_IsPlaying() const { return (m_AnimationFlags & FLAG_ACTIVE) ? 1 : 0; }
    // Whether the current record has the name; looping tells its mode. A play-once record counts
    // until it has run through its cycle.
    bool Animation_IsPlaying(const Animation::Text& name, bool& looping) const;
    const Animation& Animation_GetRecord(ANIMATION_ORDER order) const { return m_Records[order]; }

    EVS_Event0<EMB_Animation, EVS_Tag::AnimationChanged> AnimationChanged;
    EVS_Event2<const Animation*, const Animation*, EMB_Animation, EVS_Tag::AnimationStarted> AnimationStarted;
    EVS_Event1<const Animation*, EMB_Animation, EVS_Tag::AnimationBlended> AnimationBlended;
    EVS_Event1<const Animation*, EMB_Animation, EVS_Tag::AnimationPassed> AnimationPassed;

    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

    uint32_t m_AnimationFlags = 0;

private:
    // 0 the asset is requested, 1 the visual is not ready, 2 not playable.
    int32_t Animation_Resolve(Animation& record);
    void Animation_StartNext();
    float Animation_GetSceneTime() const;
    bool Animation_BlendEnded() const;
    bool Animation_CycleDone() const;

    EVS_HandlerTemplate<EMB_Animation> m_AssetHandler;
    Animation m_Records[3];
    // Scene time of the current start, its blend time and cycle length in seconds.
    float m_StartedAt = 0.0f;
    float m_BlendTime = 0.0f;
    float m_CycleLength = 0.0f;
    uint32_t m_StartedStamp = 0; // the tick of the start, so that the blend ends one tick later at least
    uint32_t m_Ticks = 0;
    int32_t m_Priority = 1; // of the asset requests of the request being resolved
};
