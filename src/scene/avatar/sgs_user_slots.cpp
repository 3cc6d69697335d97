// The avatar's slots and attachments: the slot list, the queue of attachment changes fed by the
// visual data's events, the dress-code answer and the attachment operations of the editors.
#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_scene.h"

namespace
{
const PIG_Color::RGBA_F32 kUserSlotsWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// These slots are admitted by the scene's applet type, not by whether the user is activated; see
// User_QueueAttachmentChange.
bool UserSlotsIsSharedSlot(const MOS_StringTemp& name)
{
    return name.StringTemp_IsEqual(MOS_StringTemp(u"background")) || name.StringTemp_IsEqual(MOS_StringTemp(u"userfloor"));
}
} // namespace

void SGS_User::User_BuildSlots(int32_t rebuild)
{
    if (!rebuild && m_Slots.Slots_IsBuilt()) return;
    // A rebuild comes through here again, so the handler is connected only when it is empty. It is
    // connected before Slots_Build so that changes made by the build can be heard.
    if (m_SlotHandler.Handler_GetEventCount() == 0)
        EVS_Connect(m_Slots.SlotModified, &m_Slots, this, m_SlotHandler, &SGS_User::OnSlotModifiedImplementation);
    m_Slots.Slots_Build(1);
}

void SGS_User::User_ConnectAttachmentEvents()
{
    // Dropped before the data is looked up, so events of a former data node cannot reach this user
    // any more.
    m_AttachmentAddedHandler.Handler_DisconnectAll();
    m_AttachmentRemovedHandler.Handler_DisconnectAll();
    SGS_VisualData* data = User_GetVisualData();
    if (!data) return;
    DAB_Node* node = data->VisualData_GetNode();
    EVS_Connect(data->VisualData_GetAttachmentAdded(), node, this, m_AttachmentAddedHandler,
                &SGS_User::OnAttachmentAddedImplementation);
    EVS_Connect(data->VisualData_GetAttachmentRemoved(), node, this, m_AttachmentRemovedHandler,
                &SGS_User::OnAttachmentRemovedImplementation);
}

void SGS_User::OnAttachmentAddedImplementation(const EVS_RecordT<MOS_StringT<24, 1>>& record)
{
    const MOS_StringT<24, 1>& slot = record.Arg<0>();
    AttachmentChange change;
    change.add = 1;
    change.slotName = slot;
    // Option 4 is used for the own visual and for slot names that contain "marker", option 0 for
    // the rest.
    change.requestOption = (Visual_GetFlags() & VF_OWN) || slot.FindText(MOS_StringTemp(u"marker"), 0) >= 0 ? 4 : 0;
    User_QueueAttachmentChange(change);
}

void SGS_User::OnAttachmentRemovedImplementation(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& record)
{
    // Only removals whose second argument is 0 are queued.
    if (record.Arg<1>() != 0) return;
    AttachmentChange change;
    change.add = 0;
    change.slotName = record.Arg<0>();
    change.requestOption = 6;
    User_QueueAttachmentChange(change);
}

// Returns 1 only when the change was queued. Dropped are changes the slots don't need, those not
// allowed for the slot at present, and repeats.
int32_t SGS_User::User_QueueAttachmentChange(const AttachmentChange& change)
{
    const MOS_StringTemp slot(change.slotName);
    if (change.add ? !m_Slots.Slots_NeedsChange(slot, SGS_Slots::SOURCE_ATTACHMENT, MOS_StringTemp(), kUserSlotsWhite)
                   : !m_Slots.Slots_IsWorn(slot))
        return 0;
    if (UserSlotsIsSharedSlot(slot))
    {
        const SGS_Scene* scene = Member_GetScene();
        const int32_t type = scene ? scene->Scene_GetAppletType() : -1;
        // The shared slots are accepted in applets 1, 2, 3 and 9 only; without a scene the type is
        // -1 and the change is dropped.
        if (type != 1 && type != 2 && type != 3 && type != 9) return 0;
    }
    else if (!(m_UserFlags & UF_ACTIVATED))
        return 0;
    // A repeat is the same slot with the same direction. Adding "hat" twice queues one entry and
    // keeps the first request option, while an add and a removal of "hat" can both wait.
    for (const AttachmentChange& queued : m_PendingChanges)
        if ((queued.add != 0) == (change.add != 0) && MOS_StringTemp(queued.slotName).StringTemp_IsEqual(slot)) return 0;
    m_UserFlags &= ~uint32_t(UF_SLOT_CHANGED | UF_SCREENSHOT_FIRED);
    m_PendingChanges.push_back(change);
    return 1;
}

void SGS_User::User_ApplyAttachmentChanges()
{
    // Changes queued while these apply wait for the next tick.
    std::vector<AttachmentChange> changes;
    changes.swap(m_PendingChanges);
    // Applied in the order of arrival, so an add followed by a removal of the same slot ends with
    // the slot cleared.
    for (const AttachmentChange& change : changes)
    {
        if (change.add)
            m_Slots.Slots_SetSlotVisual(change.slotName, SGS_Slots::SOURCE_ATTACHMENT, change.requestOption,
                                        MOS_StringTemp(), kUserSlotsWhite);
        else
            m_Slots.Slots_ClearWorn(change.slotName);
    }
}

// Returns 0 only without visual data; an attachment that is already set the same way also counts
// as success.
int32_t SGS_User::User_SetAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& text,
                                     const MOS_StringTemp& assetName)
{
    SGS_VisualData* data = User_GetVisualData();
    if (!data) return 0;
    // An identical attachment is not written again.
    if (!data->VisualData_FindAttachment(slotName, text, assetName))
        data->VisualData_SetAttachment(slotName, -1, text, MOS_StringTemp(), assetName);
    return 1;
}

MOS_StringT<24, 1> SGS_User::User_GetAttachment(const MOS_StringTemp& slotName) const
{
    SGS_VisualData* data = User_GetVisualData();
    return data ? data->VisualData_GetAttachmentAsset(slotName) : MOS_StringT<24, 1>();
}

int32_t SGS_User::User_ClearAttachment(const MOS_StringTemp& slotName)
{
    SGS_VisualData* data = User_GetVisualData();
    if (!data) return 0;
    // Clearing means writing the slot with empty text and an empty asset name.
    data->VisualData_SetAttachment(slotName, -1, MOS_StringTemp(), MOS_StringTemp(), MOS_StringTemp());
    return 1;
}

// A user who is not activated is answered with 1 before the scene is asked. Otherwise the scene's
// dress code holds unless one worn item switches it off.
int32_t SGS_User::User_IsDressCodeActive() const
{
    if (!(m_UserFlags & UF_ACTIVATED)) return 1;
    if (!SGS_Visual::Visual_IsDressCodeActive()) return 0;
    // The enum value is a bit number, so it has to be shifted before it can be tested against the
    // asset's flags.
    const uint32_t disables = 1u << SGA_VisFile::VISUAL_FLAG::DisableDressCode;
    for (int32_t i = 0; i < m_Slots.Slots_GetCount(); ++i)
    {
        SGS_Slot* slot = m_Slots.Slots_GetSlot(i);
        // A slot that has not settled is passed over, so an item still loading has no say yet.
        if (!slot || !slot->Slot_IsSettled()) continue;
        SGS_Visual* worn = slot->Slot_GetVisual(SGS_Slot::SV_WORN);
        SGA_Visual* asset = worn ? worn->Visual_GetCurrentAsset() : nullptr;
        if (asset && (asset->Visual_GetVisualFlags() & disables)) return 0;
    }
    return 1;
}

void SGS_User::OnSlotModifiedImplementation(const EVS_RecordT<MOS_StringT<24, 1>, SGS_Slot::SLOT_VISUAL>& record)
{
    // The head, skin, dress code and covered slot results were worked out for the former slot
    // contents, so their done bits are cleared even if the slot has not settled.
    m_UserFlags &= ~uint32_t(UF_HEAD_TEXTURE | UF_SKIN_TEXTURE | UF_DRESS_CODE | UF_COVERED_SLOTS);
    m_UserFlags |= UF_SLOT_CHANGED;
    SGS_Slot* slot = m_Slots.Slots_FindSlot(record.Arg<0>());
    if (!slot || !slot->Slot_IsSettled()) return;
    SGS_Visual* visual = slot->Slot_GetVisual(record.Arg<1>());
    // Fired for a settled slot only; the last argument tells listeners whether the slot set as a
    // whole has settled too.
    AttachmentEvent.Event_Fire(visual, SGA_Asset::ASSET_LOADED, m_Slots.Slots_IsSettled());
}
