#include "chat/sgc_chat_message.h"

#include "data/jsn_json.h"

MOS_StringT<24, 1> SGC_ChatMessage_MakeData(const MOS_StringT<24, 1>& key, const MOS_StringT<24, 1>& text)
{
    if (text.StringMemory_IsEmpty()) return MOS_StringT<24, 1>();
    JSN_Json document;
    JSN_Value* value = document.Section_GetValue(JSN_ToView(key), 1);
    if (!value) return MOS_StringT<24, 1>();
    value->Value_SetString(JSN_ToView(text));
    return document.Json_WriteToString(1);
}
