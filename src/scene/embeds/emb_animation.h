// The animation embed of a visual: it takes animation requests, resolves each to an animation asset
// (by name, by a local file, or by an entry of the visual's default animations of the type), and
// once the asset has loaded and the start condition holds it plays the request on one of its two
// pose sources on the server clock, cross-faded from the previous source by its time blender, and
// applies the blended pose to the visual's skeleton on every tick. It reports the course of
// playback through four events, picks the variant of a pair animation for each partner, and
// switches among the visual's default animations after their run times. Main thread only.
#pragma once

#include "render/mesh/kin_data_source.h"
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

    // The default type, looping, at once, with no blend; with fallback.
    int32_t Animation_ResetToDefault(const Animation::Text& target);
    // While not 0 every named request is a local file, in scenes of the asset viewer only.
    static void Animation_SetLocalFileMode(int32_t value);
    static int32_t Animation_GetLocalFileMode();

    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

    // The values a record is played with: speed and start phase from the asset's description.
    static float Animation_GetSpeed(const Animation& record, const SGA_Animation& asset);
    float Animation_GetPhase(const Animation& record, const SGA_Animation& asset) const;
    // The skeletal animation of the record for the visual: the first of the asset, or the pair
    // variant of the partners' genders, part and screen side; null when none fits.
    static KIN_Tree_DataByIndex* Animation_GetKinAnimation(const Animation& record, SGS_Visual* visual);

    const KIN_DataSource_Animation* Animation_GetSourceInUse() const { return m_Sources[m_InUse]; }
    const KIN_DataSource_TimeBlender* Animation_GetBlender() const { return m_Blender; }
    float Animation_GetSwitchTime() const { return m_SwitchTime; }

    uint32_t m_AnimationFlags = 0;

private:
    enum : int32_t
    {
        NUM_OF_TYPES = 5,
    };
    // 0 the asset is requested, 1 the visual is not ready, 2 not playable.
    int32_t Animation_Resolve(Animation& record, bool sameType);
    // The local animation file of the default entry, requested; null when none exists.
    SGA_Animation* Animation_RequestLocalDefault(const SGA_DefaultAnimations::Entry& entry);
    bool Animation_IsLocalFile(const Animation& record) const;
    void Animation_StartNext();
    float Animation_GetSceneTime() const;
    bool Animation_BlendEnded() const;
    bool Animation_CycleDone() const;
    void Animation_UpdateDefaultSwitch();

    EVS_HandlerTemplate<EMB_Animation> m_AssetHandler;
    KIN_DataSource_Animation* m_Sources[2];
    int32_t m_InUse = 0;
    KIN_DataSource_TimeBlender* m_Blender;
    Animation m_Records[3];
    float m_SwitchTime = -1.0f; // scene time of the next default switch; -1 not chosen
    uint32_t m_PickCounters[NUM_OF_TYPES] = {};
    int32_t m_Priority = 1; // of the asset requests of the request being resolved
};
