/*
 * Keeps the animations of the visuals chained to an avatar in step with the avatar's own, working
 * on the records in their animation embeds. When the avatar's latest record starts, the visual
 * that supplied its entry gets a record of the same type, the other descendants choose from their
 * own lists, and the autounequip visuals are then shown or hidden. When a child is chained or
 * unchained, the avatar's entry is resolved again and the avatar replays if the child changes the
 * outcome. The visitors near the top do the per-visual work of the graph walks.
 */
#include "scene/avatar/sgs_user.h"

#include "asset/kinds/sga_default_animations.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_visual_graph.h"

#include <vector>

namespace
{
using UserAnimType = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;
using UserAnimTarget = SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET;
using UserAnimEntry = SGA_DefaultAnimations::Entry;
using UserAnimRequest = EMB_AnimationRequest;

// Every record the avatar builds: by type, looping, at once, the avatar's time and blend defaults.
UserAnimRequest UserAnimRecord(const UserAnimType& type)
{
    return UserAnimRequest::Animation_ByType(type, UserAnimRequest::MODE_LOOP, UserAnimRequest::START_AT_ONCE,
                                             0, 1.0f, SGS_User::kAnimationTime, SGS_User::kAnimationBlend,
                                             UserAnimRequest::Text());
}

// A record chosen by name carries type NONE together with a name. NONE with an empty name does not
// count, so an empty record is not mistaken for a named one.
bool UserAnimIsNamed(const UserAnimRequest& record)
{
    return record.m_Type.m_Value == UserAnimType::NONE && !record.m_Name.StringMemory_IsEmpty();
}

// The description of the visual's current asset; null without one.
const SGA_VisFile* UserAnimVisFile(const SGS_Visual* visual)
{
    const SGA_Visual* asset = visual->Visual_GetCurrentAsset();
    return asset ? asset->Visual_GetVisFile() : nullptr;
}

bool UserAnimHasDefaults(const SGS_Visual* visual)
{
    const SGA_VisFile* file = UserAnimVisFile(visual);
    return file && file->m_DefaultAnimations;
}

// The first entry of the visual's own list for the target and type, when its asset is loaded.
const UserAnimEntry* UserAnimEntryOf(SGS_Visual* visual, const UserAnimTarget& target,
                                     const UserAnimType& type)
{
    // The asset check comes first, so a visual whose asset is not loaded counts as having no entry
    // and the finder passes over it.
    if (!visual->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0)) return nullptr;
    const SGA_VisFile* file = UserAnimVisFile(visual);
    if (!file || !file->m_DefaultAnimations) return nullptr;
    const SGA_DefaultAnimations::TypeList* list =
        file->m_DefaultAnimations->DefaultAnimations_GetTypeList(target, type);
    return list && !list->m_Entries.empty() ? list->m_Entries.front().get() : nullptr;
}

// Walks each chained child's group post-order, children in chaining order; the avatar itself is
// not visited.
void UserAnimWalkDescendants(SGS_Visual* avatar, SGS_VisualGraph::Visitor& visitor)
{
    CON_ListDLL<SGS_VisualGraph>::Iterator it;
    for (SGS_VisualGraph* child = it.Iterator_First(avatar->Visual_GetGraph()->VisualGraph_GetChildren());
         child; child = it.Iterator_Next())
        SGS_VisualGraph::VisualGraph_Walk(child, visitor, 1);
}

// Makes the embeds container and the animation embed when missing and plays the latest record again.
void UserAnimReplay(SGS_User* avatar)
{
    avatar->Visual_GetEmbeds(1);
    if (EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 1)) embed->Animation_Replay();
}
} // namespace

// Keeps the entry of the visual with the highest graph serial, so with m_GoOn at 1 the result does
// not hang on the order of the walk. With entries on serials 4, 9 and 7 in that order, 9 replaces
// 4 and 7 changes nothing. On equal serials the earlier find stays.
int32_t SGS_VisualGraph::DefaultAnimationFinder::Visitor_Visit(SGS_Visual* visual)
{
    const UserAnimEntry* entry = UserAnimEntryOf(visual, m_Target, m_Type);
    if (!entry) return 1;
    if (!m_FoundVisual || m_FoundVisual->Visual_GetGraph()->VisualGraph_GetSerial() <
                              visual->Visual_GetGraph()->VisualGraph_GetSerial())
    {
        m_FoundVisual = visual;
        m_FoundAnimation = entry;
    }
    return m_GoOn;
}

// Builds the list of types to try, in order and without doubles, adding DEFAULT at the end unless
// the caller passed it. ACTIVE twice gives ACTIVE, DEFAULT; DEFAULT twice gives one entry. m_Types
// therefore needs room for three.
SGS_VisualGraph::DefaultAnimationApplier::DefaultAnimationApplier(const AnimationType& first,
                                                                  const AnimationType& second,
                                                                  SGS_Visual* skip)
{
    m_Types[m_TypeCount++] = first;
    if (second.m_Value != first.m_Value) m_Types[m_TypeCount++] = second;
    if (first.m_Value != UserAnimType::DEFAULT && second.m_Value != UserAnimType::DEFAULT)
        m_Types[m_TypeCount++] = UserAnimType(UserAnimType::DEFAULT);
    if (skip) m_Skip.push_back(skip);
}

// Gives a visual the first listed type it has an entry for. Visuals on the skip list, without an
// animation embed, or with a next or current record chosen by name stay as they are, so a default
// does not replace a named animation.
int32_t SGS_VisualGraph::DefaultAnimationApplier::Visitor_Visit(SGS_Visual* visual)
{
    for (const SGS_Visual* skipped : m_Skip)
        if (skipped == visual) return 1;
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(visual, 0);
    if (!embed) return 1;
    const UserAnimRequest& next = embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT);
    const UserAnimRequest& current = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
    if (UserAnimIsNamed(next) || UserAnimIsNamed(current)) return 1;
    for (int32_t i = 0; i < m_TypeCount; ++i)
    {
        const UserAnimType& type = m_Types[i];
        // The visual's own entries, not those of the visuals chained to an avatar.
        if (!visual->SGS_Visual::Visual_GetDefaultAnimation(type, nullptr)) continue;
        // A type that is already next or current is not requested a second time.
        if (type.m_Value != next.m_Type.m_Value && type.m_Value != current.m_Type.m_Value)
        {
            m_Started.push_back(visual);
            embed->Animation_Play(UserAnimRecord(type), 1);
        }
        // The first type with an entry settles the matter even when nothing was played: a visual
        // already running ACTIVE keeps it and does not move on to ITEM or DEFAULT.
        break;
    }
    return 1;
}

// Mode 1 gathers the visuals whose loaded asset has the AutoUnequip flag. Mode 0 reduces the walk
// to a single visual, the one with the highest graph serial. Other modes collect nothing and
// return 0.
int32_t SGS_VisualGraph::FlaggedVisualCollector::Visitor_Visit(SGS_Visual* visual)
{
    if (m_Mode == 1)
    {
        if (!visual->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0)) return 1;
        const SGA_Visual* asset = visual->Visual_GetCurrentAsset();
        // AutoUnequip is a bit position, not a mask, hence the shift.
        if (asset && (asset->Visual_GetVisualFlags() & (1u << SGA_VisFile::VISUAL_FLAG::AutoUnequip)))
            m_Visuals.push_back(visual);
        return 1;
    }
    if (m_Mode != 0) return 0;
    if (m_Visuals.empty())
        m_Visuals.push_back(visual);
    else if (m_Visuals.front()->Visual_GetGraph()->VisualGraph_GetSerial() <
             visual->Visual_GetGraph()->VisualGraph_GetSerial())
        m_Visuals.front() = visual;
    return 1;
}

const SGA_DefaultAnimations::Entry*
SGS_User::User_GetDefaultAnimation(const SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE& type,
                                   SGS_Visual** out)
{
    // Cleared first, so a caller asking for NONE reads null instead of an old pointer.
    if (out) *out = nullptr;
    if (type.m_Value == UserAnimType::NONE) return nullptr;
    if (!User_GetUserData()) return SGS_Visual::Visual_GetDefaultAnimation(type, out);
    // Any gender value but 0 selects the female lists, including the -1 of a user whose gender is
    // not found.
    const UserAnimTarget target(User_GetGender() != 0 ? UserAnimTarget::FEMALE : UserAnimTarget::MALE);
    SGS_VisualGraph::DefaultAnimationFinder finder;
    finder.m_Mode = 0;
    finder.m_Type = type;
    finder.m_Target = target;
    finder.m_GoOn = 1;
    // The walk starts at the avatar's own graph node, so the avatar's entry competes by serial
    // with those of the visuals chained to it.
    SGS_VisualGraph::VisualGraph_Walk(Visual_GetGraph(), finder, 1);
    if (!finder.m_FoundVisual) return SGS_Visual::Visual_GetDefaultAnimation(type, out);
    if (out) *out = finder.m_FoundVisual;
    return finder.m_FoundAnimation;
}

void SGS_User::User_OnAnimationStarted(EMB_AnimationRequest* started)
{
    if (!started) return;
    EMB_Animation* own = User_GetAnimationEmbed(this, 0);
    const UserAnimRequest* latest = own ? own->Animation_GetLatest() : nullptr;
    // Reacts to the newest request alone: if record 11 starts while 12 is already the latest, the
    // descendants are left for 12.
    if (!latest || latest->m_Serial != started->m_Serial) return;
    const UserAnimType latestType = latest->m_Type;

    SGS_Visual* provider = nullptr;
    const UserAnimEntry* entry = User_GetDefaultAnimation(started->m_Type, &provider);
    // The avatar is excluded as provider because playing on it here would restart the animation
    // that has just begun.
    if (entry && provider && provider != this)
        if (EMB_Animation* embed = User_GetAnimationEmbed(provider, 1))
            embed->Animation_Play(UserAnimRecord(latestType), 1);

    // A named animation has type NONE. The lookup above then returns null, provider stays null and
    // no visual is skipped, and DEFAULT stands in as the argument of ITEM.
    const int32_t chosen =
        latestType.m_Value == UserAnimType::NONE ? int32_t(UserAnimType::DEFAULT) : latestType.m_Value;
    // The provider is skipped because it has just received its record; the applier could otherwise
    // replace it with ACTIVE.
    SGS_VisualGraph::DefaultAnimationApplier applier(UserAnimType(UserAnimType::ACTIVE),
                                                     UserAnimType(UserAnimType::ITEM(chosen)), provider);
    UserAnimWalkDescendants(this, applier);
    User_UpdateAutoUnequip();
}

void SGS_User::User_OnChildChained(SGS_Visual* child)
{
    // A seated avatar keeps its seat's animation: only the autounequip visuals change.
    if (RTTI_IsKindOf(Visual_GetActiveBehavior(), SGS_UserSlot::GetStaticClass()))
    {
        User_UpdateAutoUnequip();
        return;
    }
    EMB_Animation* own = User_GetAnimationEmbed(this, 0);
    const UserAnimRequest* latest = own ? own->Animation_GetLatest() : nullptr;
    // With no record yet there is nothing to match the child against, so the avatar itself
    // replays.
    if (!latest)
    {
        UserAnimReplay(this);
        User_UpdateAutoUnequip();
        return;
    }
    const UserAnimType latestType = latest->m_Type;
    // While the avatar plays a named animation, the child has no type to copy and gets ACTIVE,
    // provided its asset has default animations.
    if (latestType.m_Value == UserAnimType::NONE)
    {
        if (child && UserAnimHasDefaults(child))
            if (EMB_Animation* embed = User_GetAnimationEmbed(child, 1))
                embed->Animation_Play(UserAnimRecord(UserAnimType(UserAnimType::ACTIVE)), 1);
    }
    else
    {
        SGS_Visual* provider = nullptr;
        // If the new child now supplies the avatar's entry, the avatar has to replay to take it
        // up. Otherwise the avatar goes on undisturbed and only the child is started with the same
        // type. A null child matches neither branch.
        if (User_GetDefaultAnimation(latestType, &provider) && provider && provider == child)
            UserAnimReplay(this);
        else if (child && UserAnimHasDefaults(child))
            if (EMB_Animation* embed = User_GetAnimationEmbed(child, 1))
                embed->Animation_Play(UserAnimRecord(latestType), 1);
    }
    User_UpdateAutoUnequip();
}

// Replays only if the departed child matters to the avatar: a named animation does not depend on
// chained visuals, and a typed one is replayed when its type now resolves to another entry.
void SGS_User::User_OnChildUnchained(SGS_Visual*)
{
    EMB_Animation* own = User_GetAnimationEmbed(this, 0);
    if (const UserAnimRequest* latest = own ? own->Animation_GetLatest() : nullptr)
    {
        if (latest->m_Type.m_Value == UserAnimType::NONE) return;
        // The entry the record was resolved to is compared by address with a fresh lookup, so
        // equal contents at another address count as a change.
        const UserAnimEntry* resolved = latest->m_DefaultEntry;
        if (resolved == User_GetDefaultAnimation(latest->m_Type, nullptr)) return;
    }
    UserAnimReplay(this);
}

// With two flagged visuals A and B, an idling avatar whose latest type resolves to B shows B and
// hides A. When it does not idle, or has no record, shown stays null and both are hidden.
void SGS_User::User_UpdateAutoUnequip()
{
    // While the avatar idles, the visual that provides its latest animation stays; the others go.
    SGS_Visual* shown = nullptr;
    if (RTTI_IsKindOf(Visual_GetActiveBehavior(), SGS_UserIdle::GetStaticClass()))
        if (EMB_Animation* embed = User_GetAnimationEmbed(this, 0))
            if (const EMB_AnimationRequest* latest = embed->Animation_GetLatest())
            {
                SGS_Visual* provider = nullptr;
                const SGA_Visual* asset = nullptr;
                if (User_GetDefaultAnimation(latest->m_Type, &provider) && provider)
                    asset = provider->Visual_GetCurrentAsset();
                if (asset && (asset->Visual_GetVisualFlags() & (1u << SGA_VisFile::VISUAL_FLAG::AutoUnequip)))
                    shown = provider;
            }
    SGS_VisualGraph::FlaggedVisualCollector collect;
    collect.m_Mode = 1;
    UserAnimWalkDescendants(this, collect);
    // The visuals are gathered before any is changed, so showing and hiding does not happen in the
    // middle of the graph walk.
    for (SGS_Visual* visual : collect.m_Visuals)
        if (visual == shown)
        {
            visual->Visual_StartEmbeds(1);
            visual->Member_Show(0.2f, 0.4f);
        }
        else
        {
            visual->Visual_StopEmbeds(1);
            visual->Member_Hide(0.2f, 0.0f);
        }
}

// With create 0 this is a pure lookup that returns null when the container or the embed is
// missing; create 1 is passed on at both levels to have them made.
EMB_Animation* SGS_User::User_GetAnimationEmbed(SGS_Visual* visual, int32_t create)
{
    if (!visual) return nullptr;
    EMB_Embeds* embeds = visual->Visual_GetEmbeds(create);
    if (!embeds) return nullptr;
    EMB_Embed* embed = EMB_CreateEmbed(embeds, EMB_Animation::GetStaticClass()->Class_GetName(), create);
    return RTTI_IsKindOf(embed, EMB_Animation::GetStaticClass()) ? static_cast<EMB_Animation*>(embed)
                                                                 : nullptr;
}
