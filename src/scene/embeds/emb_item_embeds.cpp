#include "scene/embeds/emb_item_embeds.h"

#include "scene/avatar/sgs_visual.h"

RTTI_DEFINE_CLASS(EMB_Color, "EMB_Color", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Door, "EMB_Door", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_WebLink, "EMB_WebLink", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Music, "EMB_Music", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Video, "EMB_Video", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Pickup, "EMB_Pickup", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Label, "EMB_Label", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_SlotPet, "EMB_SlotPet", EMB_Embed)

#define EMB_ITEM_EMBED_COUNTED(Cls)                                                                              \
    Cls::Cls() { GetStaticClass()->Class_IncreaseInstanceCount(); }                                            \
    Cls::~Cls() { GetStaticClass()->Class_DecreaseInstanceCount(); }

EMB_ITEM_EMBED_COUNTED(EMB_Color)
EMB_ITEM_EMBED_COUNTED(EMB_Door)
EMB_ITEM_EMBED_COUNTED(EMB_WebLink)
EMB_ITEM_EMBED_COUNTED(EMB_Music)
EMB_ITEM_EMBED_COUNTED(EMB_Video)
EMB_ITEM_EMBED_COUNTED(EMB_Pickup)
EMB_ITEM_EMBED_COUNTED(EMB_Label)
EMB_ITEM_EMBED_COUNTED(EMB_SlotPet)

int32_t EMB_Door::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    if (SGS_Visual* visual = Embed_GetVisual()) visual->RoomLinkActivated.Event_Fire();
    return 1;
}
