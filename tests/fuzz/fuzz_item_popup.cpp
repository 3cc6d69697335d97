// A room item's popup description (room data), as UTF-8 text after a two-byte item id: turned into
// the generic menu's description, which must read back as a JSON object whose every entry has an
// "Action" text that reads back too and carries the item's id; each action and the input itself go
// through the reader of the menu's actions.
#include "applets/room/sgx_chat_scene.h"
#include "data/jsn_json.h"
#include "fuzz_common.h"

#include <cstdlib>

namespace
{
void FuzzReadAction(const JSN_Section* action)
{
    const SGX_GenericAction read = SGX_ChatScene_ReadGenericAction(action);
    if (read.kind == SGX_GenericAction::GA_SEND_API && *read.refusal) std::abort();
    if (read.kind == SGX_GenericAction::GA_SEND_API &&
        (read.command == u"chat_scene_send" || read.command == u"chat_edit" ||
         read.command.StringMemory_IsEmpty()))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 2) return 0;
    const int32_t itemId = int32_t(data[0]) | (int32_t(data[1]) << 8);
    MOS_StringT<24, 1> popup;
    MOS_StringT_SetFromUTF8(popup, reinterpret_cast<const char*>(data + 2), int32_t(size - 2));

    JSN_Json input;
    if (input.Json_ReadFromString(JSN_ToView(popup), 0)) FuzzReadAction(&input);

    MOS_StringT<24, 1> menu;
    if (!SGX_ChatScene_MakeItemPopupMenu(popup, itemId, menu)) return 0;
    JSN_Json description;
    if (!description.Json_ReadFromString(JSN_ToView(menu), 0)) std::abort();
    JSN_Section::Connector* member = description.Section_FindMember(u"Points");
    const JSN_Array* points =
        member ? JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(member->Connector_GetChild())) : nullptr;
    if (!points) std::abort();
    for (int32_t i = 0; i < points->Node_GetCount(); ++i)
    {
        const JSN_Node* node = points->Array_GetNode(i);
        const JSN_Section* point = node ? JSN_Node::Node_AsSection(node) : nullptr;
        if (!point) std::abort();
        JSN_Json action;
        if (!action.Json_ReadFromString(
                JSN_ToView(point->Section_GetStringOrDefault(u"Action", JSN_GetEmptyString())), 0))
            std::abort();
        const JSN_Section* actionData = action.Section_GetSection(u"data", 0);
        if (!actionData || actionData->Section_GetInt(u"object_id", -1, 0) != itemId) std::abort();
        FuzzReadAction(&action);
    }
    return 0;
}
