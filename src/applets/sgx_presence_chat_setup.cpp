/*
 * Parses the set-up text into a receiver number and an asset name; both fields are reset once the
 * parse has succeeded, then filled from whichever members have a usable kind.
 */
#include "applets/sgx_presence_chat_setup.h"

#include "data/jsn_json.h"

#include <cmath>
#include <limits>

namespace
{
int32_t SetupClampToInt(double value)
{
    // NaN fails both comparisons below and its cast to an integer is undefined, so it takes the
    // no-receiver value first.
    if (std::isnan(value)) return -1;
    // The limits are tested before the cast, which is undefined outside the range: 3e9 gives
    // 2147483647.
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
} // namespace

bool SGX_PresenceChat_ReadSetup(const MOS_StringTemp& text, SGX_PresenceChatSetup& setup)
{
    if (text.m_Length <= 0) return false;
    JSN_Json json;
    if (!json.Json_ReadFromString(text, 0)) return false;
    // Without this reset, a reused struct would keep old values for members the new text lacks.
    setup.receiver = -1;
    setup.asset = MOS_StringT<24, 1>();
    if (const JSN_Section::Connector* member = json.Section_FindMember(u"receiver"))
        if (const JSN_Value* value = JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(member->Connector_GetChild())))
        {
            switch (value->Value_GetKind())
            {
            case JSN_Value::KIND_INTEGER: setup.receiver = SetupClampToInt(double(value->Value_GetInteger())); break;
            case JSN_Value::KIND_NUMBER: setup.receiver = SetupClampToInt(value->Value_GetNumber()); break;
            case JSN_Value::KIND_BOOLEAN: setup.receiver = value->Value_GetFlag() ? 1 : 0; break;
            default: break;
            }
        }
    if (const JSN_Section::Connector* member = json.Section_FindMember(u"asset"))
        if (const JSN_Value* value = JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(member->Connector_GetChild())))
            if (const JSN_String* asset = value->Value_GetStringPointer()) setup.asset = *asset;
    return true;
}
