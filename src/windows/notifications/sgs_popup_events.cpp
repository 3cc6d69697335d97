#include "windows/notifications/sgs_popup_events.h"

#include "data/dab_value.h"

RTTI_DEFINE_CLASS(SGS_PopupEvents, "SGS_PopupEvents", SGS_Logic)

SGS_PopupEvents::SGS_PopupEvents()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_PopupEvents::~SGS_PopupEvents()
{
    m_SystemEvents.clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_PopupEvents::Text SGS_PopupEvents::PopupEvents_GetText(const char16_t* key, int32_t row) const
{
    DAB_Node* child = Node_GetChild(MOS_StringTemp(key), 0);
    if (!RTTI_IsKindOf(child, DAB_String::GetStaticClass())) return Text();
    return Text(static_cast<DAB_String*>(child)->String_GetValue(row));
}
