/*
 * Plays animations on a visual's skeleton through three records: next, current and previous.
 * Animation_Play stores a request as next and resolves it to an asset by name or by default type;
 * the asset's event then leads to Animation_StartNext, which makes it current and blends from one
 * of two data sources to the other. Embed_Handle must be called regularly: it advances the pose,
 * starts records that waited for a cycle or blend to end, and fires the started, blended and
 * passed events once per animation. It also changes between the default animations of a type when
 * their run time is over.
 */
#include "scene/embeds/emb_animation.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mat_rng_uniform.h"
#include "files/mos_file.h"
#include "platform/os_command_line.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"
#include "render/scene/ren_frame_pacer.h"

#include <cmath>
#include <initializer_list>
#include <string>

RTTI_DEFINE_CLASS(EMB_Animation, "EMB_Animation", EMB_Embed)

namespace
{
// Blend times and pose offsets up to this size, about 0.000001, count as zero.
constexpr float kEmbAnimationTiny = 0x1p-20f;
// In seconds; used as a switch time so far off that the default animation in effect stays.
constexpr float kEmbAnimationWeek = 604800.0f;
// The applet type of the asset viewer's scenes, the only ones where the local-file mode counts.
constexpr int32_t kEmbAnimationViewerApplet = 1;
// Scenes of this applet type are posed even while not shown.
constexpr int32_t kEmbAnimationPosedHidden = 8;

int32_t s_EmbAnimationLocalFileMode = 0;

SGA_Animation* EmbAnimationRequestAsset(const MOS_StringTemp& name, uint32_t flags, int32_t priority)
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        MOS_StringTemp(u"SGA_Animation"), name, flags, priority)
                                  : nullptr;
    // An asset of another class is turned into null here, so callers need to test for null only.
    return RTTI_IsKindOf(asset, SGA_Animation::GetStaticClass()) ? static_cast<SGA_Animation*>(asset)
                                                                 : nullptr;
}

bool EmbAnimationSameRequest(const EMB_AnimationRequest& a, const EMB_AnimationRequest& b)
{
    // A name outweighs the type: if the first record has one, just the names count. If only the
    // second has one, the two differ.
    if (!a.m_Name.StringMemory_IsEmpty())
        return MOS_StringTemp(a.m_Name).StringTemp_IsEqual(MOS_StringTemp(b.m_Name));
    return b.m_Name.StringMemory_IsEmpty() && a.m_Type.m_Value == b.m_Type.m_Value;
}

// A draw of the shared generator in [0, 1).
float EmbAnimationUniform()
{
    return float(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next()) * 0x1p-32f;
}

const SGA_DefaultAnimations* EmbAnimationSetOf(const SGA_DefaultAnimations::Entry& entry)
{
    // The way up goes from the entry through its type list and target to the set. A missing owner
    // at any step gives null.
    const SGA_DefaultAnimations::TypeList* list = entry.m_Owner;
    const SGA_DefaultAnimations::Target* target = list ? list->m_Owner : nullptr;
    return target ? target->m_Owner : nullptr;
}

// The name part of an animation name (no folder, no extension).
EMB_AnimationRequest::Text EmbAnimationNamePart(const EMB_AnimationRequest::Text& name)
{
    MOS_FileName file;
    file.FileName_Set(MOS_StringTemp(name));
    return file.FileName_GetName();
}

EMB_AnimationRequest::Text EmbAnimationJoin(std::initializer_list<EMB_AnimationRequest::Text> parts)
{
    std::u16string joined;
    for (const EMB_AnimationRequest::Text& part : parts)
        joined.append(part.StringMemory_GetText(), size_t(part.StringMemory_GetLength()));
    return EMB_AnimationRequest::Text(joined.c_str());
}

int32_t EmbAnimationGender(SGS_User* user)
{
    const int32_t gender = user ? user->User_GetGender() : -1;
    // No user and any gender other than 0 or 1 become -1, on which Animation_GetKinAnimation gives
    // up.
    return gender == 0 || gender == 1 ? gender : -1;
}
} // namespace

EMB_Animation::EMB_Animation()
    : m_Sources{new KIN_DataSource_Animation, new KIN_DataSource_Animation},
      m_Blender(new KIN_DataSource_TimeBlender)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Animation::~EMB_Animation()
{
    // The handler goes first so that no asset event reaches a half-destroyed object. The blender
    // follows before the sources, because its target refers to one of them.
    m_AssetHandler.Handler_DisconnectAll();
    delete m_Blender;
    delete m_Sources[0];
    delete m_Sources[1];
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Animation::Animation_SetLocalFileMode(int32_t value)
{
    s_EmbAnimationLocalFileMode = value;
}

int32_t EMB_Animation::Animation_GetLocalFileMode()
{
    return s_EmbAnimationLocalFileMode;
}

int32_t EMB_Animation::Embed_CollectAssets(CON_Array1D<SGA_Asset*>& list)
{
    int32_t added = 0;
    // An asset used by two records is appended and counted twice. The previous record is included,
    // as its animation may still be blending out.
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
    // An empty record leaves the stored next record alone unless the fallback replaces it. The
    // results are 0 when an asset was found and its event is awaited, 1 when the visual's own
    // asset is not ready, and 2 when the request cannot be played.
    if (record.m_Mode == Animation::MODE_NONE)
    {
        if (fallback) Animation_PlayDefault(record.m_Target);
        return 2;
    }
    // The connection to an earlier request's asset ends here, so its late event cannot start the
    // new record.
    m_AssetHandler.Handler_DisconnectAll();
    Animation& next = m_Records[ORDER_NEXT];
    next = record;
    m_Priority = 1;
    // The first request of an embed with a user gets priority 4, later ones 1. The flag is set
    // even without a user, so the raised priority is not made up for later.
    if (!(m_AnimationFlags & FLAG_REQUESTED))
    {
        m_AnimationFlags |= FLAG_REQUESTED;
        if (Embed_GetUser()) m_Priority = 4;
    }
    const Animation& current = m_Records[ORDER_CURRENT];
    // Only requests by type qualify, as named records have a type value of NONE or above.
    // Animation_Resolve uses this to adapt the blend time.
    const bool sameType = record.m_Type.m_Value < Animation::Type::NONE && current.Animation_IsValid() &&
                          current.m_Type.m_Value == record.m_Type.m_Value;
    const int32_t result = Animation_Resolve(next, sameType);
    if (result == 0)
    {
        if (SGA_Animation* asset = next.m_Asset.Get())
            EVS_Connect(asset->AssetEvent, asset, this, m_AssetHandler,
                        &EMB_Animation::OnAssetEventImplementation);
        return 0;
    }
    // The record stays in next without an asset, where Animation_Replay finds it first and can try
    // again.
    if (result == 1) return 1;
    if (fallback) Animation_PlayDefault(next.m_Target);
    return 2;
}

bool EMB_Animation::Animation_IsLocalFile(const Animation& record) const
{
    if (record.m_Flags & Animation::FLAG_LOCAL_FILE) return true;
    if (!s_EmbAnimationLocalFileMode) return false;
    // The mode belongs to the asset viewer: elsewhere names from other users stay downloads.
    const SGS_Scene* scene = Embed_GetScene();
    return scene && scene->Scene_GetAppletType() == kEmbAnimationViewerApplet;
}

SGA_Animation* EMB_Animation::Animation_RequestLocalDefault(const SGA_DefaultAnimations::Entry& entry)
{
    const SGA_DefaultAnimations* set = EmbAnimationSetOf(entry);
    const Animation::Text name = EmbAnimationNamePart(entry.m_Name);
    Animation::Text candidates[3];
    if (set)
    {
        // The first existing file wins: the archive in the set's folder, then the packed file
        // there, then the one in the cache folder. Without a set the first two stay empty and are
        // passed over.
        candidates[0] =
            EmbAnimationJoin({set->m_FolderName.FileName_GetFullName(), name, Animation::Text(u".rar")});
        candidates[1] =
            EmbAnimationJoin({set->m_FolderName.FileName_GetFullName(), name, Animation::Text(u".pakc")});
    }
    if (OS_Windows* os = OS_GetInstance())
        candidates[2] =
            EmbAnimationJoin({os->OS_GetDataStorageLocation(2).FileName_GetFullName(),
                              Animation::Text(u"Cache/animation/"), name, Animation::Text(u".pakc")});
    for (const Animation::Text& candidate : candidates)
    {
        if (candidate.StringMemory_IsEmpty() || name.StringMemory_IsEmpty()) continue;
        if (!MOS_FileName_Exists(MOS_FileName(candidate), 0)) continue;
        // 0x81 combines the bits Animation_Resolve uses for a local file (0x80) and for a reload
        // (1).
        return EmbAnimationRequestAsset(MOS_StringTemp(candidate), 0x81, m_Priority);
    }
    return nullptr;
}

int32_t EMB_Animation::Animation_Resolve(Animation& record, bool sameType)
{
    SGS_Visual* visual = Embed_GetVisual();
    if (!record.Animation_IsValid() || !visual) return 2;
    const int32_t priority = m_Priority;
    const bool local = Animation_IsLocalFile(record);
    if (record.m_Type.m_Value >= Animation::Type::NONE)
    {
        // A local file gives 0x80, or 0x81 with the reload flag; a download gives 0, whatever the
        // reload flag says.
        const uint32_t flags = local ? 0x80u | ((record.m_Flags & Animation::FLAG_RELOAD) ? 1u : 0u) : 0u;
        SGA_Animation* asset = EmbAnimationRequestAsset(MOS_StringTemp(record.m_Name), flags, priority);
        if (asset != record.m_Asset.Get()) record.m_Asset = asset;
        // A copied record may still carry the entry of an earlier default animation, and
        // Animation_StartNext would set a switch time from it.
        record.m_DefaultEntry = nullptr;
        return record.m_Asset ? 0 : 2;
    }
    // The default animations belong to the visual's asset, so a request by type cannot be resolved
    // before that is valid.
    if (!visual->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0)) return 1;
    const SGA_DefaultAnimations::Entry* first = visual->Visual_GetDefaultAnimation(record.m_Type, nullptr);
    const SGA_DefaultAnimations::TypeList* list = first ? first->m_Owner : nullptr;
    const size_t count = list ? list->m_Entries.size() : (first ? 1 : 0);
    if (count == 0) return 2;
    uint32_t& counter = m_PickCounters[record.m_Type.m_Value];
    // The step lies between 1 and count - 1, so the same entry is not picked twice in a row. With
    // three entries and the counter at 1, the step is 1 or 2 and the counter becomes 2 or 0. With
    // one entry nothing is drawn, which also avoids a remainder by zero.
    if (count > 1)
        counter += 1 + MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next() % uint32_t(count - 1);
    counter %= uint32_t(count);
    const SGA_DefaultAnimations::Entry* entry = list ? list->m_Entries[counter].get() : first;
    if (!entry || entry->m_Name.StringMemory_IsEmpty()) return 2;
    const SGA_DefaultAnimations* set = EmbAnimationSetOf(*entry);
    SGA_Animation* asset = nullptr;
    // Only a download whose set has no folder prefix is requested by the entry's name. The rest
    // must exist as a file on this machine, or the request fails with 2.
    if (!local && (!set || set->m_FolderPrefix.StringMemory_IsEmpty()))
        asset = EmbAnimationRequestAsset(MOS_StringTemp(entry->m_Name), 0, priority);
    else if (!(asset = Animation_RequestLocalDefault(*entry)))
        return 2;
    if (asset != record.m_Asset.Get()) record.m_Asset = asset;
    if (sameType)
    {
        if (std::fabs(record.m_BlendTime) <= kEmbAnimationTiny)
            record.m_BlendTime = 0.0f;
        else if (record.m_DefaultEntry)
        {
            float blend = -1.0f;
            if (entry->Entry_GetBlendTime(blend))
                record.m_BlendTime = blend;
            else if (asset && asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded &&
                     asset->Animation_GetBlendingTime() >= 0.0f)
                record.m_BlendTime = asset->Animation_GetBlendingTime();
        }
    }
    if (!record.m_Asset) return 2;
    // The entry is stored last because the blend time above depends on whether the record already
    // had one.
    record.m_DefaultEntry = entry;
    return 0;
}

void EMB_Animation::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    Animation& next = m_Records[ORDER_NEXT];
    // An event from an asset that is no longer the next record's is ignored.
    if (!sender || sender != next.m_Asset.Get()) return;
    m_AssetHandler.Handler_DisconnectAll();
    if (record.Arg<0>() == SGA_Asset::ASSET_LOADED)
        Animation_StartNext();
    else
        next.m_Asset = nullptr;
}

KIN_Tree_DataByIndex* EMB_Animation::Animation_GetKinAnimation(const Animation& record, SGS_Visual* visual)
{
    SGA_Animation* asset = record.m_Asset.Get();
    if (!visual || record.m_Mode == Animation::MODE_NONE || !asset) return nullptr;
    const bool pair = record.Animation_IsPair();
    // An ordinary asset has one animation for everyone, so neither gender nor partner matters.
    if (!pair && !(asset->Animation_GetFlags() & SGA_Animation::FLAG_PAIR_ANIMATION))
        return asset->Animation_GetAnimation(0);
    SGS_Scene* scene = visual->Member_GetScene();
    SGS_User* self =
        RTTI_IsKindOf(visual, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(visual) : nullptr;
    // A single avatar playing a pair asset takes the active part.
    SGS_User* active = pair ? record.Animation_GetActiveUser(scene) : self;
    SGS_User* passive = pair ? record.Animation_GetPassiveUser(scene) : nullptr;
    const int32_t activeGender = EmbAnimationGender(active);
    if (activeGender < 0) return nullptr;
    // A single avatar has no partner to ask, so the other gender is assumed: 1 for 0 and 0 for 1.
    int32_t passiveGender = 1 - activeGender;
    int32_t mirror = 0;
    if (pair)
    {
        passiveGender = EmbAnimationGender(passive);
        // A valid gender also proves that the user exists, so both can be dereferenced below.
        if (passiveGender < 0 || !scene) return nullptr;
        const MAT_Vector3 a = scene->Scene_WorldToScreen(active->Body_GetWorld().origin);
        const MAT_Vector3 p = scene->Scene_WorldToScreen(passive->Body_GetWorld().origin);
        // The side is chosen by screen position: with the active user at x = 300 and the passive
        // one at 200 the mirrored form is taken, as it is at equal x.
        mirror = p.x <= a.x ? 1 : 0;
    }
    else
        mirror = int32_t(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next() & 1u);
    const int32_t part = visual != active ? 1 : 0;
    return asset->Animation_GetPairAnimation(
        SGA_Animation::ANIM_GENDER(SGA_Animation::ANIM_GENDER::ITEM(activeGender)),
        SGA_Animation::ANIM_GENDER(SGA_Animation::ANIM_GENDER::ITEM(passiveGender)),
        SGA_Animation::PAIR_PART(SGA_Animation::PAIR_PART::ITEM(part)),
        SGA_Animation::PAIR_MIRROR(SGA_Animation::PAIR_MIRROR::ITEM(mirror)),
        uint32_t(OS_GetDoNotTellFlag()));
}

float EMB_Animation::Animation_GetSpeed(const Animation& record, const SGA_Animation& asset)
{
    const SGA_Animation::Data* data = asset.Animation_GetData();
    const float a = data ? data->m_SpeedMin : 1.0f;
    const float b = data ? data->m_SpeedMax : 1.0f;
    // Animations with a global origin must run equally fast everywhere, so the middle of the range
    // is taken instead of a random value: 0.8 and 1.2 give 1.0. For others a draw of 0.25 gives
    // 0.9. Both are multiplied by the record's speed.
    if (asset.Animation_GetFlags() & SGA_Animation::FLAG_GLOBAL_ORIGIN)
        return (a + b) / 2.0f * record.m_Speed;
    return (a + EmbAnimationUniform() * (b - a)) * record.m_Speed;
}

float EMB_Animation::Animation_GetPhase(const Animation& record, const SGA_Animation& asset) const
{
    if (asset.Animation_GetFlags() & SGA_Animation::FLAG_GLOBAL_ORIGIN) return 0.0f;
    const SGA_Animation::Data* data = asset.Animation_GetData();
    const float offset = data ? data->m_PoseOffset : 0.0f;
    // The order of the tests is the order of precedence: a one-time animation or an asset with its
    // own offset ignores the record's phase. A looping pair takes its phase from the active user's
    // id, so both partners get the same one.
    if (record.m_Mode == Animation::MODE_ONCE || std::fabs(offset) > kEmbAnimationTiny) return offset;
    if (record.m_Mode == Animation::MODE_LOOP && record.Animation_IsPair())
        return EMB_GetRandomForSeed(uint32_t(record.m_ActiveUserId));
    if (record.m_Phase != Animation::kUnsetPhase) return record.m_Phase;
    return Embed_GetRandom(0.5f);
}

void EMB_Animation::Animation_StartNext()
{
    Animation& next = m_Records[ORDER_NEXT];
    Animation& current = m_Records[ORDER_CURRENT];
    SGA_Animation* asset = next.m_Asset.Get();
    if (!asset) return;
    // Asking again for a loop that already plays must not restart it. A record of the same type
    // with another asset is no repeat, which is what lets a default animation change to a
    // different one of its type.
    const bool repeat = next.m_Target.StringMemory_IsEmpty() && next.m_Mode != Animation::MODE_ONCE &&
                        current.m_Mode != Animation::MODE_ONCE && EmbAnimationSameRequest(next, current) &&
                        (!current.m_Asset || current.m_Asset.Get() == asset);
    if (!next.Animation_IsValid() || !asset->Animation_GetData() || !asset->Animation_GetAnimation(0) ||
        repeat)
    {
        next.Animation_Reset();
        return;
    }
    SGS_Visual* visual = Embed_GetVisual();
    KIN_Tree_DataByIndex* animation = Animation_GetKinAnimation(next, visual);
    if (!animation)
    {
        next.Animation_Reset();
        return;
    }
    // Both waits are judged afresh on each call, because Embed_Handle calls again when one of them
    // has ended.
    m_AnimationFlags &= ~uint32_t(FLAG_WAIT_CYCLE | FLAG_WAIT_BLEND);
    if (current.m_Asset)
    {
        // Waiting for the cycle makes sense only behind a one-time animation; a loop is replaced
        // without it.
        if (next.m_Start == Animation::START_AFTER_CYCLE && current.m_Mode == Animation::MODE_ONCE &&
            !Animation_CycleDone())
            m_AnimationFlags |= FLAG_WAIT_CYCLE;
        if (next.m_Start == Animation::START_AFTER_BLEND && !Animation_BlendEnded())
            m_AnimationFlags |= FLAG_WAIT_BLEND;
        // The record stays in next until Embed_Handle sees the end of the cycle or blend.
        if (m_AnimationFlags & (FLAG_WAIT_CYCLE | FLAG_WAIT_BLEND)) return;
    }
    m_Records[ORDER_PREVIOUS] = current;
    current = next;
    next.Animation_Reset();
    // These are one-shot marks: Embed_Handle clears each of the fire and reset marks when it acts
    // on it.
    m_AnimationFlags |= FLAG_ACTIVE | FLAG_RESET_PREVIOUS | FLAG_FIRE_BLENDED | FLAG_FIRE_STARTED;
    if (current.m_Mode == Animation::MODE_ONCE)
        m_AnimationFlags |= FLAG_FIRE_PASSED;
    else
        m_AnimationFlags &= ~uint32_t(FLAG_FIRE_PASSED);

    const bool globalOrigin = (asset->Animation_GetFlags() & SGA_Animation::FLAG_GLOBAL_ORIGIN) != 0;
    int64_t offset = 0;
    // A looping animation starts as far in as the time since its start, so someone who comes later
    // sees the same point of it. A start time in the future gives 0. With a global origin and no
    // start time the server time itself is the offset.
    if (visual && visual->Member_GetScene() && current.m_Mode != Animation::MODE_ONCE &&
        (globalOrigin || current.m_StartTime > 0))
        offset = std::max<int64_t>(0, OS_GetServerTime() - current.m_StartTime);
    // The two sources take turns: the old one goes on feeding the blend while the other starts the
    // new animation.
    m_InUse = 1 - m_InUse;
    KIN_DataSource_Animation* source = m_Sources[m_InUse];
    source->DataSource_Start(animation, offset, Animation_GetPhase(current, *asset),
                             Animation_GetSpeed(current, *asset), current.m_Mode == Animation::MODE_LOOP,
                             globalOrigin);
    // This must be read before the new target is set. The first animation has nothing to blend
    // from, so its blend time becomes 0.
    const bool hadSource = m_Blender->m_To.Get() != nullptr;
    m_Blender->DataSource_SetTarget(source, hadSource ? current.m_BlendTime : 0.0f);
    if (const SGA_DefaultAnimations::Entry* entry = current.m_DefaultEntry)
    {
        const size_t count = entry->m_Owner ? entry->m_Owner->m_Entries.size() : 1;
        // -1 means that the run time has still to be drawn, which Animation_UpdateDefaultSwitch
        // does. A single entry has no alternative and gets the far-off time.
        m_SwitchTime = count > 1 ? -1.0f : Animation_GetSceneTime() + kEmbAnimationWeek;
    }
    AnimationChanged.Event_Fire();
}

float EMB_Animation::Animation_GetSceneTime() const
{
    SGS_Scene* scene = Embed_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

bool EMB_Animation::Animation_BlendEnded() const
{
    return m_Blender->m_State > 1;
}

bool EMB_Animation::Animation_CycleDone() const
{
    return m_Sources[m_InUse]->DataSource_Animation_IsCycleDone();
}

int32_t EMB_Animation::Embed_Handle()
{
    if (!(m_AnimationFlags & FLAG_ACTIVE)) return 1;
    SGS_Visual* visual = Embed_GetVisual();
    KIN_Tree* skeleton = visual ? visual->Visual_GetSkeleton() : nullptr;
    if (!skeleton) return 1;
    const SGS_Scene* scene = visual->Member_GetScene();
    const bool hidden = scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE) &&
                        scene->Scene_GetAppletType() != kEmbAnimationPosedHidden;
    if (!(m_AnimationFlags & FLAG_FROZEN) && !hidden)
    {
        // The pose advances before the checks below, so these see the cycle and blend state of
        // this call.
        skeleton->Tree_Update(m_Blender);
        REN_FramePacer::GetInstance().Pacer_MarkPoseAdvanced();
    }
    else
        // The sources and the blend go on, so that records and events do; the bones stay.
        m_Blender->DataSource_Update(skeleton->m_Skeleton.Get());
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
        // Handlers get copies, because a handler that plays something new would change the records
        // under the pointers. The mark is cleared before firing for the same reason: it may be set
        // again meanwhile.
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
    // The reset comes after the blended event, so its handlers can still find the previous record.
    if ((m_AnimationFlags & FLAG_RESET_PREVIOUS) && Animation_BlendEnded())
    {
        m_AnimationFlags &= ~uint32_t(FLAG_RESET_PREVIOUS);
        m_Records[ORDER_PREVIOUS].Animation_Reset();
    }
    Animation_UpdateDefaultSwitch();
    return 1;
}

void EMB_Animation::Animation_UpdateDefaultSwitch()
{
    const Animation& next = m_Records[ORDER_NEXT];
    const Animation& current = m_Records[ORDER_CURRENT];
    // Only a looping default animation that is no pair is exchanged, and only while nothing else
    // is pending; a waiting request must not be overwritten.
    if (next.Animation_IsPair() || current.Animation_IsPair() || next.Animation_IsValid() ||
        current.m_Mode != Animation::MODE_LOOP || current.m_Type.m_Value >= Animation::Type::NONE ||
        (m_AnimationFlags & FLAG_WAIT_CYCLE))
        return;
    const float now = Animation_GetSceneTime();
    if (m_SwitchTime < 0.0f)
    {
        float minimum = 0.0f, maximum = 0.0f;
        const SGA_DefaultAnimations::Entry* entry = current.m_DefaultEntry;
        // With a run time of 10 to 20 seconds, a draw of 0.5 at scene time 100 sets the switch to
        // 115. An entry without run time stays.
        if (entry && entry->Entry_GetRunTime(minimum, maximum))
            m_SwitchTime = now + minimum + EmbAnimationUniform() * (maximum - minimum);
        else
            m_SwitchTime = now + kEmbAnimationWeek;
    }
    if (now >= m_SwitchTime)
    {
        m_SwitchTime = -1.0f;
        // The copy takes its default entry along, by which Animation_Resolve knows to replace the
        // blend time.
        const Animation again = current;
        Animation_Play(again, 1);
    }
}

int32_t EMB_Animation::Animation_ResetToDefault(const Animation::Text& target)
{
    // This one cuts over at once and without a blend, while Animation_PlayDefault waits for the
    // running blend to end.
    const Animation record =
        Animation::Animation_ByType(Animation::Type::DEFAULT, Animation::MODE_LOOP, Animation::START_AT_ONCE,
                                    0, 1.0f, 0.0f, 0.0f, target);
    return Animation_Play(record, 1);
}

int32_t EMB_Animation::Animation_PlayDefault(const Animation::Text& target)
{
    // The seed is the object's id, so one object gets the same phase each time while different
    // objects are out of step.
    MAT_RNG_Uniform random{uint32_t(Embed_GetObjectId())};
    const float phase = float(random.RNG_Uniform_Next()) * 0x1p-32f;
    const Animation record = Animation::Animation_ByType(Animation::Type::DEFAULT, Animation::MODE_LOOP,
                                                         Animation::START_AFTER_BLEND, 0, 1.0f, phase,
                                                         Animation::kDefaultBlendTime, target);
    // The fallback is off here, since Animation_Play's fallback is this very method and a missing
    // default would recurse without end.
    return Animation_Play(record, 0);
}

int32_t EMB_Animation::Animation_Replay()
{
    // The next record comes first because it is the newer request. It is copied, as Animation_Play
    // overwrites the place it comes from.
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
    // The pointer leads into the embed's own records, so its content changes with the next request
    // or start.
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
    // looping is written only when the name matches; otherwise the caller's value stays.
    looping = current.m_Mode == Animation::MODE_LOOP;
    // A one-time animation counts as playing until its passed event is due, since that mark is set
    // at its start and cleared just before the event fires.
    return looping || (m_AnimationFlags & FLAG_FIRE_PASSED) != 0;
}

const EMB_Embed::Text& EMB_Animation::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_ANIMATION);
}
