// Web messages of the avatar, its face and animations, and of item instances: try-ons, face
// elements, animations to equip, play or stop, and item meta data, inspection and dragging.
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/spa_messages.h"

namespace
{
using AvatarText = SPA_WebInterface::Text;
// Warnings carry the name of the interface's dispatch method, not of the handler, so the text of
// the line has to say which message was at fault.
const char* const kAvatarMethod = "SPA_WebInterface::WebInterface_HandleMessageFromSPA";

// The event is a template argument, a pointer to a member of the bridge, so each instantiation is
// a plain function that fits the table while the body is written once. A message without an
// element still fires, with an empty string.
template <auto Event> int32_t AvatarElement(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText&)
{
    // The reader returns a reference; the handler makes its own string object before it calls
    // listeners.
    const AvatarText element = SPA_ReadString(*document, u"element");
    (bridge.*Event).Event_Fire(element);
    return 1;
}

// Hands on the raw message text instead of members of the document, so reading the value is left
// to the listeners.
int32_t AvatarFaceUpdateValue(SPA_WebInterface& bridge, JSN_Json*, const AvatarText& text)
{
    bridge.UserFaceUpdateValueReceived.Event_Fire(text);
    return 1;
}

int32_t AvatarFaceSubmit(SPA_WebInterface& bridge, JSN_Json*, const AvatarText&)
{
    bridge.UserFaceSubmitReceived.Event_Fire();
    return 1;
}

// Nothing is refused here: a missing id or type reaches the listeners as 0 and a missing asset as
// an empty string.
int32_t AvatarEquipAnim(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText&)
{
    // Only the low 32 bits of the number survive the read, so 4294967297 arrives as 1.
    const int32_t id = SPA_ReadInt(*document, u"id", 0);
    const AvatarText asset = SPA_ReadString(*document, u"asset");
    const int32_t type = SPA_ReadInt(*document, u"type", 0);
    bridge.UserAnimEquip.Event_Fire(id, asset, type);
    return 1;
}

// Like the equip message this checks nothing, so a missing userId is passed on as 0.
int32_t AvatarPlayAnim(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText&)
{
    const int32_t userId = SPA_ReadInt(*document, u"userId", 0);
    const AvatarText asset = SPA_ReadString(*document, u"asset");
    bridge.UserAnimPlay.Event_Fire(userId, asset);
    return 1;
}

int32_t AvatarTryAnim(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText&)
{
    bridge.UserAnimTry.Event_Fire(SPA_ReadInt(*document, u"id", 0));
    return 1;
}

// Calls the interface controller directly instead of firing an event on the bridge. Without a
// controller nothing happens, and the message still counts as handled.
int32_t AvatarStopAnim(SPA_WebInterface&, JSN_Json*, const AvatarText&)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->InterfaceController_StopAnimation(-1);
    return 1;
}

// The slots and meta members go out as the text they came in; unlike AvatarItemMeta, this handler
// does not try to parse meta.
int32_t AvatarTryItem(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText&)
{
    const int32_t id = SPA_ReadInt(*document, u"id", 0);
    const AvatarText asset = SPA_ReadString(*document, u"asset");
    const AvatarText slots = SPA_ReadString(*document, u"slots");
    const AvatarText meta = SPA_ReadString(*document, u"meta");
    bridge.UserItemTry2.Event_Fire(id, asset, slots, meta);
    return 1;
}

int32_t AvatarTryReset(SPA_WebInterface& bridge, JSN_Json*, const AvatarText&)
{
    bridge.UserItemTryReset.Event_Fire();
    return 1;
}

// Passes the whole parsed document on as a read-only pointer. The handler neither copies nor frees
// it.
int32_t AvatarGrab(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText&)
{
    const JSN_Json* parsed = document;
    bridge.GrabAvatar.Event_Fire(parsed);
    return 1;
}

// The item instance id, or false (with the warning) when it is -1 or missing.
bool AvatarItemId(SPA_WebInterface& bridge, const JSN_Json& document, const AvatarText& text, const char16_t* what,
                  int64_t& id)
{
    // The fallback doubles as the mark for a missing id, so an explicit -1 is refused too, while 0
    // passes. An id sent as text, such as "12" in quotes, is a member of another kind and is
    // refused as well.
    id = SPA_ReadS64(document, u"id", -1);
    if (id != -1) return true;
    // The line is made of the message's name, the reason and the complete message text, for
    // example S2C_ITEM_DRAG_START, then the reason, then the text.
    AvatarText line(what);
    line += u": item instance id not found: ";
    line += text;
    bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kAvatarMethod, line);
    return false;
}

// Chooses between two events by whether meta parses as JSON. Parsed meta goes out with the slot
// and both forms of the text; any other meta goes to ItemInstanceString, which gets no slot.
// Without an id neither fires and the result is 0.
int32_t AvatarItemMeta(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText& text)
{
    int64_t id = -1;
    if (!AvatarItemId(bridge, *document, text, u"S2C_ITEM_INSTANCE_META", id)) return 0;
    const AvatarText slot = SPA_ReadString(*document, u"slot");
    const AvatarText meta = SPA_ReadString(*document, u"meta");
    const AvatarText* metaText = &meta;
    // Both this document and the meta string are locals, so the pointers given to the listeners
    // are valid only until the handler returns. A listener that needs the data later has to copy
    // it.
    JSN_Json metaDocument;
    if (metaDocument.Json_ReadFromString(JSN_ToView(meta), 0))
    {
        const JSN_Json* parsed = &metaDocument;
        bridge.ItemInstanceMeta.Event_Fire(id, slot, parsed, metaText);
    }
    else
        bridge.ItemInstanceString.Event_Fire(id, metaText);
    return 1;
}

// One body for two messages, chosen by the event as in AvatarElement. The id is not checked with
// AvatarItemId, so listeners receive -1 for a missing one and no warning is written.
template <auto Event> int32_t AvatarItemTransaction(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText&)
{
    const int64_t id = SPA_ReadS64(*document, u"id", -1);
    const AvatarText transaction = SPA_ReadString(*document, u"txid");
    (bridge.*Event).Event_Fire(id, transaction);
    return 1;
}

// Needs an id like AvatarItemMeta, then passes the document along with it, so listeners can read
// further members themselves.
int32_t AvatarItemDragStart(SPA_WebInterface& bridge, JSN_Json* document, const AvatarText& text)
{
    int64_t id = -1;
    if (!AvatarItemId(bridge, *document, text, u"S2C_ITEM_DRAG_START", id)) return 0;
    const JSN_Json* parsed = document;
    bridge.ItemDragStarted.Event_Fire(id, parsed);
    return 1;
}
} // namespace

// The handlers dereference the document without a null check, and each one that does so is
// registered with 1; those registered with 0 ignore it. Keep that pairing when a handler starts to
// read members.
void SPA_RegisterAvatarMessages()
{
    using W = SPA_WebInterface;
    W::RegisterHandler(W::W2C_FACE_ELEMENT, &AvatarElement<&W::UserFaceElementReceived>, 1);
    W::RegisterHandler(W::W2C_FACE_VIEW, &AvatarElement<&W::UserFaceViewReceived>, 1);
    W::RegisterHandler(W::W2C_FACE_RESET, &AvatarElement<&W::UserFaceResetReceived>, 1);
    W::RegisterHandler(W::W2C_FACE_UPDATE_VALUE, &AvatarFaceUpdateValue, 1);
    W::RegisterHandler(W::W2C_FACE_SUBMIT, &AvatarFaceSubmit, 0);
    W::RegisterHandler(W::W2C_EQUIP_ANIM, &AvatarEquipAnim, 1);
    W::RegisterHandler(W::W2C_PLAY_ANIM, &AvatarPlayAnim, 1);
    W::RegisterHandler(W::W2C_TRY_ANIM, &AvatarTryAnim, 1);
    W::RegisterHandler(W::W2C_STOP_ANIM, &AvatarStopAnim, 0);
    W::RegisterHandler(W::W2C_TRY_ITEM2, &AvatarTryItem, 1);
    W::RegisterHandler(W::W2C_TRY_RESET, &AvatarTryReset, 0);
    W::RegisterHandler(W::W2C_GRAB_AVATAR, &AvatarGrab, 1);
    W::RegisterHandler(W::W2C_ITEMI_META, &AvatarItemMeta, 1);
    W::RegisterHandler(W::W2C_ITEMI_INSPECT, &AvatarItemTransaction<&W::ItemInstanceInspect>, 1);
    W::RegisterHandler(W::W2C_ITEMI_ACTIVE, &AvatarItemTransaction<&W::ItemInstanceActive>, 1);
    W::RegisterHandler(W::W2C_ITEMI_DRAG_START, &AvatarItemDragStart, 1);
}
