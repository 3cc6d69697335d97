#include "scene/avatar/sgs_user.h"

void SGS_User::User_BuildSlots() {}

int32_t SGS_User::User_QueueAttachmentChange(const AttachmentChange&)
{
    return 0;
}

void SGS_User::User_ApplyAttachmentChanges() {}

int32_t SGS_User::User_SetAttachment(const MOS_StringTemp&, const MOS_StringTemp&, const MOS_StringTemp&)
{
    return 0;
}

MOS_StringT<24, 1> SGS_User::User_GetAttachment(const MOS_StringTemp&) const
{
    return {};
}

int32_t SGS_User::User_ClearAttachment(const MOS_StringTemp&)
{
    return 0;
}

int32_t SGS_User::User_IsDressCodeActive() const
{
    return SGS_Visual::Visual_IsDressCodeActive();
}

void SGS_User::OnSlotModifiedImplementation(const EVS_RecordT<MOS_StringT<24, 1>, SGS_Slot::SLOT_VISUAL>&) {}
