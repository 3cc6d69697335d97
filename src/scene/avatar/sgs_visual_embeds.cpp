// The visual's embeds: its container, the deferred start and stop, activation, the touch highlight
// and the questions about its interactive embeds.
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_services.h"

namespace
{
// Starts and stops the embeds of a visual and answers what a touch or click can do with them. A
// start or stop with defer 1 waits as a pending flag until the shown or hidden channel is on, and
// Visual_OnShown or Visual_OnHidden then completes it; asking for one cancels the other's wait.
// VF_EMBEDS_STARTED makes repeated starts and stops harmless, while the container in m_Embeds is
// made on demand and deleted when a start leaves it without children or a stop is carried out.
bool VisualEmbedsChannelOn(const SGS_Member* member, int32_t channel)
{
    const uint32_t state = member->Member_GetChannel(channel).state;
    return state == SGS_Member::ST_ENTERED || state == SGS_Member::ST_REPEATED;
}

// Passes 0 as the last argument, where Visual_OnTouched passes 1 to have its embed made. The class
// check turns an embed of another class into null.
template <class T> T* VisualEmbedsFind(EMB_Embeds* embeds)
{
    EMB_Embed* embed = EMB_CreateEmbed(embeds, T::GetStaticClass()->Class_GetName(), 0);
    return RTTI_IsKindOf(embed, T::GetStaticClass()) ? static_cast<T*>(embed) : nullptr;
}
} // namespace

EMB_Embeds* SGS_Visual::Visual_GetEmbeds(int32_t create)
{
    if (EMB_Embeds* embeds = m_Embeds.Get()) return embeds;
    if (!create) return nullptr;
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    DAB_Factory* factory = base ? base->DataBase_GetFactory() : nullptr;
    DAB_Node* node = nullptr;
    int32_t code = 0;
    if (base)
    {
        node = base->DataBase_ReadNodeFromString(MOS_StringTemp(u"scene.template.embeds"), MOS_StringTemp(u"0"), &code);
        // A template of another class leaves the container missing.
        if (node && !RTTI_IsKindOf(node, EMB_Embeds::GetStaticClass()))
        {
            if (factory) factory->Factory_DeleteNode(&node, 0, 1);
            return nullptr;
        }
    }
    // Without a template the factory makes the class.
    if (!node && factory)
    {
        node = factory->Node_Create(EMB_Embeds::GetStaticClass()->Class_GetName(), MOS_StringTemp(u"0"), 0);
        if (node && !RTTI_IsKindOf(node, EMB_Embeds::GetStaticClass()))
        {
            factory->Factory_DeleteNode(&node, 0, 1);
            node = nullptr;
        }
    }
    // Only without a factory is the container made directly, and then it is not attached as a
    // child below. VisualEmbedsDelete tells the two cases apart by the parent.
    if (!node && !factory) node = new EMB_Embeds();
    if (!node) return nullptr;
    auto* embeds = static_cast<EMB_Embeds*>(node);
    m_Embeds = embeds;
    if (factory) Node_ChildAttach(embeds);
    embeds->Embeds_SetOwner(this);
    return embeds;
}

int32_t SGS_Visual::Visual_HasDoor() const
{
    return EMB_Embeds_HasDoor(m_Embeds.Get());
}

int32_t SGS_Visual::Visual_HasNpcEmbed() const
{
    return EMB_Embeds_HasNpc(m_Embeds.Get());
}

EMB_Animation* SGS_Visual::Visual_GetAnimationEmbed() const
{
    return VisualEmbedsFind<EMB_Animation>(m_Embeds.Get());
}

namespace
{
// The reference is cleared first, so m_Embeds no longer counts as a holder when the reference
// count is read. A node with a parent goes through the factory; one without is deleted here only
// if nothing refers to it and it has no children. In the remaining cases it is left alone.
void VisualEmbedsDelete(RTTI_Reference<EMB_Embeds>& reference)
{
    DAB_Node* node = reference.Get();
    reference = nullptr;
    if (!node) return;
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    if (DAB_Factory* factory = base ? base->DataBase_GetFactory() : nullptr; factory && node->Node_GetParent())
        factory->Factory_DeleteNode(&node, 0, 0);
    else if (!node->Node_GetParent() && node->Node_GetReferenceCount() == 0 && node->Node_GetNumOfChildren() == 0)
        delete node;
}

// The waiting part of a start or stop: the other one's pending flag goes, and with defer 1 it waits
// (pending set, answer true) until the channel is on; else pending goes and the answer is false.
bool VisualEmbedsDefer(SGS_Visual* visual, uint32_t& flags, int32_t defer, int32_t channel, uint32_t pending,
                       uint32_t other)
{
    flags &= ~other;
    if (defer == 1 && !VisualEmbedsChannelOn(visual, channel))
    {
        flags |= pending;
        return true;
    }
    flags &= ~pending;
    return false;
}
} // namespace

void SGS_Visual::Visual_StartEmbeds(int32_t defer)
{
    if (VisualEmbedsDefer(this, m_VisualFlags, defer, CH_SHOWN, VF_EMBEDS_START_PENDING,
                          VF_EMBEDS_STOP_PENDING))
        return;
    if (m_VisualFlags & VF_EMBEDS_STARTED) return;
    // Set before the container exists and kept even when no embed results, so further starts do
    // nothing until a stop clears it.
    m_VisualFlags |= VF_EMBEDS_STARTED;
    Visual_ApplyChainTransform();
    EMB_Embeds* embeds = Visual_GetEmbeds(1);
    if (!embeds) return;
    embeds->Embeds_StartStandard();
    if (embeds->Node_GetNumOfChildren() == 0)
    {
        VisualEmbedsDelete(m_Embeds);
        return;
    }
    if (EMB_Animation* animation = embeds->Embeds_FindAnimation())
    {
        // In this case the method ends before Visual_UpdateInfoLabel; every other start that keeps
        // its container reaches the label update.
        if (animation->Animation_Replay() == 2 && SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_VIEWER))
        {
            m_VisualFlags |= VF_ANIMATION_VALID;
            return;
        }
    }
    Visual_UpdateInfoLabel();
}

void SGS_Visual::Visual_StopEmbeds(int32_t defer)
{
    if (VisualEmbedsDefer(this, m_VisualFlags, defer, CH_HIDDEN, VF_EMBEDS_STOP_PENDING,
                          VF_EMBEDS_START_PENDING))
        return;
    if (!(m_VisualFlags & VF_EMBEDS_STARTED)) return;
    m_VisualFlags &= ~uint32_t(VF_EMBEDS_STARTED);
    VisualEmbedsDelete(m_Embeds);
}

int32_t SGS_Visual::Visual_ActivateEmbeds()
{
    EMB_Embeds* embeds = m_Embeds.Get();
    return embeds ? embeds->Embeds_Activate() : 0;
}

int32_t SGS_Visual::Visual_HasActiveEmbed()
{
    // In edit mode no embed counts as active. Otherwise the first kind found decides alone: with a
    // door that has no action and a music embed that has one, the answer is the door's 0.
    const SGS_Scene* scene = Member_GetScene();
    if (scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return 0;
    EMB_Embeds* embeds = m_Embeds.Get();
    if (!embeds) return 0;
    if (EMB_Door* door = VisualEmbedsFind<EMB_Door>(embeds)) return door->Embed_HasAction();
    if (EMB_WebLink* link = VisualEmbedsFind<EMB_WebLink>(embeds)) return link->Embed_HasAction();
    if (EMB_Music* music = VisualEmbedsFind<EMB_Music>(embeds)) return music->Embed_HasAction();
    if (EMB_Video* video = VisualEmbedsFind<EMB_Video>(embeds)) return video->Embed_HasAction();
    if (EMB_Pickup* pickup = VisualEmbedsFind<EMB_Pickup>(embeds)) return pickup->Embed_HasAction();
    return 0;
}

int32_t SGS_Visual::Visual_IsInteractive()
{
    // A visual without data is never interactive. A seat is interactive without any embed, and
    // also in edit mode, because the edit check sits in Visual_HasActiveEmbed.
    if (!m_Data) return 0;
    if (m_Kind == VK_SEAT) return 1;
    return Visual_HasActiveEmbed();
}

void SGS_Visual::Visual_OnTouched(STATE_TRANSITION state)
{
    if (state != ST_ENTERED) return;
    if (EMB_Embeds* embeds = Visual_GetEmbeds(1)) EMB_CreateEmbed(embeds, EMB_Color::GetStaticClass()->Class_GetName(), 1);
}

void SGS_Visual::Visual_OnSelected(STATE_TRANSITION state, SGS_ScenePick::BUTTON_TYPE button)
{
    if (button != 0 || (state != ST_ENTERED && state != ST_REPEATED)) return;
    if (Visual_IsInteractive() != 1) return;
    // Doors and background members are left out here, although Visual_IsInteractive may have
    // answered 1 for them.
    if (!EMB_Embeds_HasDoor(m_Embeds.Get()) && !Member_IsBackground()) Visual_ActivateEmbeds();
}

void SGS_Visual::Visual_OnShown()
{
    if (m_VisualFlags & VF_EMBEDS_START_PENDING) Visual_StartEmbeds(0);
}

void SGS_Visual::Visual_OnHidden()
{
    // A hide without a waiting stop leaves the embeds running. The teardown repeats the end of
    // Visual_StopEmbeds, after dropping both pending flags.
    if (!(m_VisualFlags & VF_EMBEDS_STOP_PENDING)) return;
    m_VisualFlags &= ~uint32_t(VF_EMBEDS_START_PENDING | VF_EMBEDS_STOP_PENDING);
    if (!(m_VisualFlags & VF_EMBEDS_STARTED)) return;
    m_VisualFlags &= ~uint32_t(VF_EMBEDS_STARTED);
    VisualEmbedsDelete(m_Embeds);
}
