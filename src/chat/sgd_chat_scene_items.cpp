// The room's items: their update, menu and delete lines with the placement JSON, the counts, the
// senders that place, move and pick up items, and the room rights with their tests.
#include "chat/sgd_chat_scene_controller.h"

#include "data/jsn_json.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_message_params.h"

#include <cmath>
#include <string>

namespace
{
using Text = SGD_ChatSceneController::Text;

const char* const kItemUpdate = "SGD_ChatSceneController::OnEventItemUpdate";

// A placement number: integers as they are, true/false as 1/0, every other kind 0.
int64_t PlacementNumber(const JSN_Node* node)
{
    // A null node, or one that is not a plain value (an array, say), gives 0. Senders in this file
    // therefore write whole numbers, with fractions scaled up beforehand.
    const JSN_Value* value = JSN_Node::Node_AsValue(node);
    if (!value) return 0;
    if (value->Value_GetKind() == JSN_Value::KIND_INTEGER) return value->Value_GetInteger();
    if (value->Value_GetKind() == JSN_Value::KIND_BOOLEAN) return value->Value_GetFlag();
    return 0;
}

// A missing member and a member holding 0 both come out as 0, so a caller that must tell them
// apart has to look the member up itself, as ChatSceneController_ReadPlacement does with "pX".
float PlacementMember(const JSN_Section& section, const char16_t* name)
{
    const JSN_Section::Connector* c = section.Section_FindMember(name);
    return c ? float(PlacementNumber(c->Connector_GetChild())) : 0.0f;
}

// The array's element (0 when missing), or null when the member is no array.
const JSN_Array* PlacementArray(const JSN_Section& section, const char16_t* name)
{
    // An absent member also gives null, which lets the caller use the result as its test for
    // whether this form of the placement was sent.
    const JSN_Section::Connector* c = section.Section_FindMember(name);
    return c ? JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

// The array must not be null. Elements past its end count as 0, so a "posH" of [65536] reads as
// the position 1, 0, 0.
float PlacementElement(const JSN_Array* array, int32_t index)
{
    return index < array->Node_GetCount() ? float(PlacementNumber(array->Node_GetChildConst(index))) : 0.0f;
}

// A float as the item lines carry it: x 65536, plus 0.5, rounded down.
std::string PlacementFixed(float value)
{
    // 1.5 becomes 98304.5 after the half is added and is cut to 98304;
    // ChatSceneController_ReadPlacement divides by 65536 and gets 1.5 back. Computing in double
    // keeps the product exact before rounding.
    const double scaled = std::floor(double(value) * 65536.0 + 0.5);
    // Only NaN differs from itself. It is caught here because converting it to an integer is
    // undefined in C++.
    if (!(scaled == scaled)) return "0";
    // The limit lies just under the largest int64_t, about 9.22e18, so the cast stays in range
    // even for an infinite value.
    const double limit = 9.0e18;
    return std::to_string(int64_t(scaled > limit ? limit : scaled < -limit ? -limit : scaled));
}

// The comma depends on whether anything follows the opening bracket yet: {1, 0.5} gives
// "[65536,32768]" and an empty list gives "[]".
std::string PlacementList(std::initializer_list<float> values)
{
    std::string out = "[";
    for (float v : values) out += (out.size() > 1 ? "," : "") + PlacementFixed(v);
    return out + "]";
}

Text PlacementText(const std::string& ascii)
{
    Text text;
    text.StringMemory_SetChars(ascii.data(), int32_t(ascii.size()), 0);
    return text;
}
} // namespace

// Returns false only when the text can't be read as JSON. The reset at the top means that even
// then the caller holds a default placement, which OnEventItemUpdate goes on to use.
bool SGD_ChatSceneController::ChatSceneController_ReadPlacement(const Text& data, Placement& out)
{
    out = Placement();
    JSN_Json json;
    if (!json.Json_ReadFromString(MOS_StringTemp(data), 0)) return false;
    // The scalar form whenever "pX" is there, also at x = 0.
    if (json.Section_FindMember(u"pX"))
    {
        // Positions and angles of this form are in hundredths: a "pX" of 150 gives 1.5. Members
        // left out count as 0.
        out.position = {PlacementMember(json, u"pX") / 100.0f, PlacementMember(json, u"pY") / 100.0f,
                        PlacementMember(json, u"pZ") / 100.0f};
        out.angles = {PlacementMember(json, u"rX") / 100.0f, PlacementMember(json, u"rY") / 100.0f,
                      PlacementMember(json, u"rZ") / 100.0f};
        // Leaving here means the array members are ignored whenever the scalar form is present.
        return true;
    }
    // "pos" is in hundredths and "posH" in 1/65536 steps. "posH" is read second, so it replaces
    // "pos" when a line carries both.
    if (const JSN_Array* pos = PlacementArray(json, u"pos"))
        out.position = {PlacementElement(pos, 0) / 100.0f, PlacementElement(pos, 1) / 100.0f,
                        PlacementElement(pos, 2) / 100.0f};
    if (const JSN_Array* posH = PlacementArray(json, u"posH"))
        out.position = {PlacementElement(posH, 0) / 65536.0f, PlacementElement(posH, 1) / 65536.0f,
                        PlacementElement(posH, 2) / 65536.0f};
    // One rotation form is taken, in the order "rotQ", "rotH", "rot".
    // ChatSceneController_MoveItemTo sends the first two together, and the quaternion then wins
    // while the angles keep their defaults. "rotH" is divided by 65536 and "rot" by 57.29578, so a
    // "rot" element of 90 becomes about 1.571.
    if (const JSN_Array* rotQ = PlacementArray(json, u"rotQ"))
    {
        out.quaternion = {PlacementElement(rotQ, 0) / 65536.0f, PlacementElement(rotQ, 1) / 65536.0f,
                          PlacementElement(rotQ, 2) / 65536.0f, PlacementElement(rotQ, 3) / 65536.0f};
        // The flag tells OnEventItemUpdate which of the two rotation members to apply.
        out.hasQuaternion = true;
    }
    else if (const JSN_Array* rotH = PlacementArray(json, u"rotH"))
        out.angles = {PlacementElement(rotH, 0) / 65536.0f, PlacementElement(rotH, 1) / 65536.0f,
                      PlacementElement(rotH, 2) / 65536.0f};
    else if (const JSN_Array* rot = PlacementArray(json, u"rot"))
        out.angles = {PlacementElement(rot, 0) / 57.29578f, PlacementElement(rot, 1) / 57.29578f,
                      PlacementElement(rot, 2) / 57.29578f};
    // JSON without a known member also ends here, so true means the text was readable, not that it
    // held a position or a rotation.
    return true;
}

// Gives 1 when the item's meta text is JSON with a top-level member named like one of the
// features. The member's value is not looked at, so {"lamp":0} still matches the feature "lamp". A
// null or empty list, an empty meta text and unreadable JSON give 0.
int32_t SGD_ChatSceneController::ChatSceneController_FeatureTest(const Text& meta, const std::vector<Text>* features)
{
    if (!features || features->empty() || meta.StringMemory_IsEmpty()) return 0;
    JSN_Json json;
    if (!json.Json_ReadFromString(MOS_StringTemp(meta), 0)) return 0;
    for (const Text& name : *features)
        if (json.Section_FindMember(MOS_StringTemp(name))) return 1;
    return 0;
}

// ---- the item lines ----

int32_t SGD_ChatSceneController::OnEventItemUpdate(const ItemUpdate& item, const std::vector<Text>* features)
{
    // The id is noted before anything can fail and without a check for duplicates, so a repeated
    // update adds it again. OnEventUserUpdate appends user ids to the same list.
    m_IdsDuringCache.push_back(item.id);
    Placement placement;
    // Unreadable placement data is only logged. The item is still updated or created, with the
    // default placement.
    if (!ChatSceneController_ReadPlacement(item.data, placement))
        SGD_LogWarning(GetStaticClass(), kItemUpdate, MOS_StringTemp(u"could not read JSN_Json data"));
    // A known item gets a new owner, placement, meta text and menu text. The remaining values of
    // the line are used only when the item is created, and the item counts don't change on this
    // path.
    SGD_Object* object = ChatSceneController_GetItem(item.id);
    if (object)
    {
        if (object->m_OwnerId != item.oid) object->m_OwnerId = item.oid;
        object->Object_SetPosition(placement.position, 1);
        if (placement.hasQuaternion)
            object->Object_SetRotationQuaternion(placement.quaternion, 1);
        else
            object->Object_SetRotationAngles(placement.angles, 1);
        object->Object_SetMetaText(item.meta);
        object->m_MenuText = item.menu;
        // Fired after the fields are set, so a handler reads the new state.
        ItemChanged.Event_Fire(item.id);
    }
    else
    {
        // A missing items node and a failed template both leave object null and share the warning
        // below.
        DAB_Node* items = ChatSceneController_GetItems();
        object = items ? SGD_CreateFromTemplate<SGD_Object>(this, u"data.template.object",
                                                            MOS_StringTemp(SGD_Decimal(item.id)))
                       : nullptr;
        if (!object)
        {
            SGD_LogWarning(GetStaticClass(), kItemUpdate,
                           MOS_StringTemp(u"template missing or of another class: data.template.object"));
            // No count has changed and no event has fired at this point.
            return 0;
        }
        object->Object_CreateVisual();
        // Both the angles and the quaternion are handed to Object_Set; the second flag records
        // that the quaternion was the form received.
        const int32_t flags = (item.der ? SGD_Object::SET_DER : 0) |
                              (placement.hasQuaternion ? SGD_Object::SET_ROTATION_FROM_QUATERNION : 0);
        object->Object_Set(item.id, item.tid, item.tt, item.ta, Text(u"noname"), item.ts, item.oid,
                           ChatSceneController_GetInteger(u"sceneid"), 0, placement.position, placement.angles,
                           placement.quaternion, item.meta, item.metat, 0, item.de, item.sp, item.acg, item.acp, flags,
                           item.menu, item.image);
        object->Object_SyncVisual(item.ta);
        // The item is filled, attached and counted before ItemAdded fires, so a handler finds the
        // room complete.
        items->Node_ChildAttach(object);
        // Floor items stay out of "itemcount". The last argument is 0 for the own user's item and
        // 1 for anyone else's. OnEventItemDelete repeats the same tests with -1, so both places
        // must change together or the counts drift.
        if (object->VisualItem_GetType() != kChatSceneKindFloor)
            ChatSceneController_AddInteger(u"itemcount", 1, item.oid == ChatSceneController_GetOwnUserId() ? 0 : 1);
        // Here the floor kind is not left out: an item with nonzero m_De adds to this count
        // whatever its kind or owner.
        if (item.de != 0) ChatSceneController_AddInteger(u"decoitemcount", 1, 0);
        ItemAdded.Event_Fire(item.id);
    }
    // Both paths meet here, so the caller learns of a listed feature for new and changed items
    // alike. The item's stored meta text is what gets tested.
    return ChatSceneController_FeatureTest(object->m_Meta, features);
}

void SGD_ChatSceneController::OnEventItemMenuUpdate(int32_t id, const Text& menu)
{
    // An unknown id is skipped without a warning, and ItemChanged does not fire for a change of
    // the menu alone.
    if (SGD_Object* object = ChatSceneController_GetItem(id)) object->m_MenuText = menu;
}

int32_t SGD_ChatSceneController::OnEventItemDelete(int32_t id, const std::vector<Text>* features)
{
    SGD_Object* object = ChatSceneController_GetItem(id);
    if (!object) return 0;
    // Worked out first, because the meta text disappears with the node. The result tells the
    // caller whether the deleted item had one of the features.
    const int32_t result = ChatSceneController_FeatureTest(object->m_Meta, features);
    // The counts drop before the event: with five counted items, a handler of ItemRemoved already
    // reads 4 although the item is still in the room.
    if (object->VisualItem_GetType() != kChatSceneKindFloor)
        ChatSceneController_AddInteger(u"itemcount", -1, object->m_OwnerId == ChatSceneController_GetOwnUserId() ? 0 : 1);
    if (object->m_De != 0) ChatSceneController_AddInteger(u"decoitemcount", -1, 0);
    // The item still exists while handlers run, so they can look up its data by id.
    ItemRemoved.Event_Fire(id);
    // A handler may have taken the item already.
    if (SGD_Object* still = ChatSceneController_GetItem(id)) SGD_DeleteNode(still);
    return result;
}

// ---- rights ----

void SGD_ChatSceneController::OnEventPermissionChange(int32_t id, const Text& r, int32_t c, const Text& t, int32_t pm)
{
    const char* method = "SGD_ChatSceneController::OnEventPermissionChange";
    SGD_User* user = ChatSceneController_GetUser(id);
    if (!user)
    {
        SGD_LogWarning(GetStaticClass(), method, MOS_StringTemp(u"user data not found"));
        return;
    }
    // These two values are kept for whichever user the line names. Everything after the own-user
    // test below changes the room's own settings.
    user->m_RoomPermissions = c;
    user->User_SetPermissionText(t);
    // Another user's rights must not overwrite "putmax" and "permissions", which describe what the
    // own user may do here.
    if (id != ChatSceneController_GetOwnUserId()) return;
    ChatSceneController_SetInteger(u"putmax", pm, 0);
    // A keyword's place in this table is its bit number: "ban" is 1, "put" 2, "pick" 4, "mod" 8,
    // up to "modo" with 512. The text "put,pick" thus gives 6. The tests below apply the
    // PERMISSION_ masks to this number, so reordering or inserting words would shift the rights.
    static const char* const kKeywords[] = {"ban", "put", "pick", "mod", "pickm", "modm", "linkm", "djm", "picko", "modo"};
    int32_t bits = 0;
    const char16_t* text = r.StringMemory_GetText();
    const int32_t length = r.StringMemory_GetLength();
    for (int32_t begin = 0; begin < length;)
    {
        int32_t end = begin;
        while (end < length && text[end] != u',') ++end;
        // With "put,,mod" only "put" is taken, and a leading comma leaves no rights.
        if (end == begin) break; // an empty piece ends the list
        // The piece is cut out exactly between the commas, with blanks left in; the comparison
        // ignores case.
        const MOS_StringTemp piece(text + begin, end - begin);
        int32_t matched = -1;
        for (int32_t bit = 0; bit < 10 && matched < 0; ++bit)
            if (piece.StringTemp_CompareNoCaseChars(MOS_CStringTemp(kKeywords[bit])) == 0) matched = bit;
        // An unknown word is logged and skipped, and the words around it still count.
        if (matched >= 0)
            bits |= 1 << matched;
        else
            SGD_LogWarning(GetStaticClass(), method, MOS_StringTemp(u"unrecognized permission"));
        // Steps over the comma. After a trailing comma, as in "put,", begin equals the length and
        // the loop ends normally.
        begin = end + 1;
    }
    // The bits were built up from 0, so a right that the new text doesn't name is dropped, and an
    // empty text removes them all.
    ChatSceneController_SetInteger(u"permissions", bits, 0);
    // Comes last so that handlers read the new "putmax" and "permissions" together.
    PermissionsChanged.Event_Fire();
}

// The presence client's user is asked first and the room's own user stands in for it. With neither
// of them the answer is false. Only the m_Acg values 1 and 5 pass.
bool SGD_ChatSceneController::ChatSceneController_MayHandleDecoration() const
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own) own = ChatSceneController_GetOwnUser();
    return own && (own->m_Acg == 1 || own->m_Acg == 5);
}

namespace
{
// 0 own item, 1 the room owner's, 2 another user's.
int32_t ChatSceneItemOwner(const SGD_Object& item, int32_t ownId, int32_t roomOwnerId)
{
    // The own-item test must come first, since in the user's own room both ids are equal. For own
    // id 7 and room owner 9, items of 7, 9 and 12 give 0, 1 and 2.
    if (item.m_OwnerId == ownId) return 0;
    return item.m_OwnerId == roomOwnerId ? 1 : 2;
}
} // namespace

int32_t SGD_ChatSceneController::ChatSceneController_CanLinkItem(int32_t itemId) const
{
    const SGD_Object* item = ChatSceneController_GetItem(itemId);
    // An unknown item or a "sceneid" of -1 refuses before rights are considered; the move and
    // pick-up tests begin the same way.
    if (!item || ChatSceneController_GetInteger(u"sceneid") == -1) return 0;
    const int32_t rights = ChatSceneController_GetInteger(u"permissions");
    switch (ChatSceneItemOwner(*item, ChatSceneController_GetOwnUserId(), ChatSceneController_GetOwnerId()))
    {
    // An own item needs the same right as moving it, the room owner's item has a link right of its
    // own, and a third user's item can't be linked with any right.
    case 0: return (rights & PERMISSION_MOD) ? 1 : 0;
    case 1: return (rights & PERMISSION_LINKM) ? 1 : 0;
    default: return 0;
    }
}

int32_t SGD_ChatSceneController::ChatSceneController_CanMoveItem(int32_t itemId) const
{
    const SGD_Object* item = ChatSceneController_GetItem(itemId);
    if (!item || ChatSceneController_GetInteger(u"sceneid") == -1) return 0;
    const int32_t rights = ChatSceneController_GetInteger(u"permissions");
    // Indexed by the result of ChatSceneItemOwner, so the order must stay own, room owner, other
    // user.
    static const int32_t kBits[] = {PERMISSION_MOD, PERMISSION_MODM, PERMISSION_MODO};
    return (rights & kBits[ChatSceneItemOwner(*item, ChatSceneController_GetOwnUserId(), ChatSceneController_GetOwnerId())])
               ? 1
               : 0;
}

int32_t SGD_ChatSceneController::ChatSceneController_CanPickUpItem(int32_t itemId) const
{
    const SGD_Object* item = ChatSceneController_GetItem(itemId);
    if (!item || ChatSceneController_GetInteger(u"sceneid") == -1) return 0;
    // Stands before the test for items without an owner, so decoration needs its permission even
    // when nobody owns it.
    if (item->m_De != 0 && !ChatSceneController_MayHandleDecoration()) return 0;
    // An item with owner id 0 can be picked up without any of the pick rights.
    if (item->m_OwnerId == 0) return 1;
    const int32_t rights = ChatSceneController_GetInteger(u"permissions");
    // The same owner order as in ChatSceneController_CanMoveItem, with the pick masks.
    static const int32_t kBits[] = {PERMISSION_PICK, PERMISSION_PICKM, PERMISSION_PICKO};
    return (rights & kBits[ChatSceneItemOwner(*item, ChatSceneController_GetOwnUserId(), ChatSceneController_GetOwnerId())])
               ? 1
               : 0;
}

int32_t SGD_ChatSceneController::ChatSceneController_HasEditPermission() const
{
    // One of these bits is enough. PERMISSION_LINKM is not among them, so a user holding that
    // right alone gets 0.
    const int32_t editing = PERMISSION_PUT | PERMISSION_PICK | PERMISSION_MOD | PERMISSION_PICKM | PERMISSION_MODM |
                            PERMISSION_PICKO | PERMISSION_MODO;
    return (ChatSceneController_GetInteger(u"permissions") & editing) ? 1 : 0;
}

int32_t SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf(DAB_Node* room)
{
    // The caller passes a plain node. The kind is tested before the cast, and a node of another
    // class is answered with 0, as if there were no rights.
    return RTTI_IsKindOf(room, GetStaticClass())
               ? static_cast<SGD_ChatSceneController*>(room)->ChatSceneController_HasEditPermission()
               : 0;
}

int32_t SGD_ChatSceneController::ChatSceneController_CanMoveItemOf(DAB_Node* room, int32_t itemId)
{
    return RTTI_IsKindOf(room, GetStaticClass())
               ? static_cast<SGD_ChatSceneController*>(room)->ChatSceneController_CanMoveItem(itemId)
               : 0;
}

bool SGD_ChatSceneController::ChatSceneController_GetDropAnswers(DAB_Node* room, SGS_RoomDropAnswers& out)
{
    // On false, out is left untouched, so the caller must check the result before reading it.
    if (!RTTI_IsKindOf(room, GetStaticClass())) return false;
    const auto* controller = static_cast<SGD_ChatSceneController*>(room);
    out.permissions = controller->ChatSceneController_GetInteger(u"permissions");
    out.itemCount = controller->ChatSceneController_GetItemCount(1);
    out.putMax = controller->ChatSceneController_GetInteger(u"putmax");
    out.ownRoom = controller->ChatSceneController_IsOwnRoom();
    out.hasFloorItem = controller->ChatSceneController_HasDecoFloor();
    out.hasBackgroundItem = controller->ChatSceneController_HasDecoBackground();
    return true;
}

// ---- senders ----

void SGD_ChatSceneController::ChatSceneController_SendPlacement(int32_t itemId, const Text& json, int32_t put)
{
    // A nonzero put sends the placement of an item newly put into the room.
    // ChatSceneController_MoveItem and ChatSceneController_MoveItemTo pass 0, so moves travel as
    // SendItemAdd.
    if (put)
        SendItemPut(ANW_Decimal(itemId), json);
    else
        SendItemAdd(ANW_Decimal(itemId), json);
}

void SGD_ChatSceneController::ChatSceneController_PutItem(int32_t itemId, float x, float y, float z, float a, float b,
                                                          float c)
{
    // The item is not looked up here, unlike in the move senders. The position 1.5, 0, 0 without
    // rotation is sent as {"posH":[98304,0,0],"rotH":[0,0,0]}, a form that
    // ChatSceneController_ReadPlacement understands.
    ChatSceneController_SendPlacement(
        itemId, PlacementText("{\"posH\":" + PlacementList({x, y, z}) + ",\"rotH\":" + PlacementList({a, b, c}) + "}"),
        1);
}

void SGD_ChatSceneController::ChatSceneController_MoveItem(int32_t itemId, float x, float y, float z, float a, float b,
                                                           float c)
{
    const SGD_Object* item = ChatSceneController_GetItem(itemId);
    // Returns without a warning. An m_De of exactly 1 needs the decoration permission here,
    // whereas ChatSceneController_PickItem asks for it with every nonzero value. The room's rights
    // bits are not consulted; ChatSceneController_CanMoveItem answers that question.
    if (!item || (item->m_De == 1 && !ChatSceneController_MayHandleDecoration())) return;
    ChatSceneController_SendPlacement(
        itemId, PlacementText("{\"posH\":" + PlacementList({x, y, z}) + ",\"rotH\":" + PlacementList({a, b, c}) + "}"),
        0);
}

void SGD_ChatSceneController::ChatSceneController_MoveItemTo(int32_t itemId, const MAT_CoordinateSystem& transform)
{
    const SGD_Object* item = ChatSceneController_GetItem(itemId);
    if (!item || (item->m_De == 1 && !ChatSceneController_MayHandleDecoration())) return;
    // The quaternion and the Euler angles come from the same axes, so the two rotation members
    // sent below describe one orientation.
    const MAT_Quaternion q = transform.axes.Matrix3_ToQuaternion();
    MAT_Angle heading, pitch, roll;
    transform.axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    const MAT_Vector3& p = transform.origin;
    // Readers such as ChatSceneController_ReadPlacement prefer "rotQ"; "rotH" serves those that
    // know angles only. Its order is pitch, roll, heading, which is not the order in which the
    // angles were fetched. The node itself is not moved here.
    ChatSceneController_SendPlacement(
        itemId,
        PlacementText("{\"posH\":" + PlacementList({p.x, p.y, p.z}) + ",\"rotQ\":" + PlacementList({q.x, q.y, q.z, q.w}) +
                      ",\"rotH\":" + PlacementList({pitch.angle, roll.angle, heading.angle}) + "}"),
        0);
}

// Only sends the request. The node and the counts stay as they are until OnEventItemDelete runs
// for the id.
void SGD_ChatSceneController::ChatSceneController_PickItem(int32_t itemId)
{
    const SGD_Object* item = ChatSceneController_GetItem(itemId);
    if (!item || (item->m_De != 0 && !ChatSceneController_MayHandleDecoration())) return;
    SendPick(ANW_Decimal(itemId));
}

namespace
{
// The ids of the room's items, in child order.
std::vector<const SGD_Object*> ChatSceneItems(const DAB_Node* items)
{
    // The pointers are borrowed from the tree and hold only while the items live. A null node
    // gives an empty list.
    std::vector<const SGD_Object*> out;
    for (int32_t i = 0; items && i < items->Node_GetNumOfChildren(); ++i)
    {
        const DAB_Node* child = items->Node_GetChildAt(i);
        // Children of another class are passed over, which keeps the cast valid.
        if (RTTI_IsKindOf(child, SGD_Object::GetStaticClass())) out.push_back(static_cast<const SGD_Object*>(child));
    }
    return out;
}
} // namespace

void SGD_ChatSceneController::ChatSceneController_PickAllItems(int32_t ownOnly)
{
    const int32_t own = ChatSceneController_GetOwnUserId();
    // A nonzero ownOnly is allowed in every room; clearing out other people's items is reserved
    // for the room's owner.
    if (!ownOnly && !ChatSceneController_IsOwnRoom())
    {
        SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::ChatSceneController_PickAllItems",
                       MOS_StringTemp(u"user is not room's owner"));
        return;
    }
    for (const SGD_Object* item : ChatSceneItems(ChatSceneController_GetItems()))
    {
        // With own id 7 and items of owners 7, 9 and 0, a nonzero ownOnly picks the first and zero
        // picks the second. The item without an owner stays in both cases.
        const bool pick = ownOnly ? item->m_OwnerId == own : item->m_OwnerId != own && item->m_OwnerId != 0;
        // Goes through ChatSceneController_PickItem, so decoration is still skipped for a user who
        // may not handle it.
        if (pick) ChatSceneController_PickItem(item->m_ObjectId);
    }
}

void SGD_ChatSceneController::ChatSceneController_PickOtherBackgrounds(int32_t keptItemId)
{
    const int32_t own = ChatSceneController_GetOwnUserId();
    for (const SGD_Object* item : ChatSceneItems(ChatSceneController_GetItems()))
    {
        // Other users' backgrounds stay, and so does the one that is to be kept.
        if (item->m_OwnerId != own || item->m_ObjectId == keptItemId) continue;
        const MOS_StringTemp asset(item->m_AssetName);
        const MOS_StringTemp prefix(u"background-scene");
        // The length is compared first so that the cut to the prefix's 16 characters can't run
        // past a shorter name. Case is ignored: "Background-Scene-2" matches.
        const bool named =
            asset.m_Length >= prefix.m_Length &&
            MOS_StringTemp(asset.m_Text, prefix.m_Length).StringTemp_CompareNoCase(prefix) == 0;
        // Either sign is enough, so an item of another kind is picked as well if its asset name
        // has the prefix.
        if (item->VisualItem_GetType() == kChatSceneKindBackground || named) ChatSceneController_PickItem(item->m_ObjectId);
    }
}

// Works like ChatSceneController_PickOtherBackgrounds, but goes by the kind alone; the asset name
// plays no part.
void SGD_ChatSceneController::ChatSceneController_PickOtherFloors(int32_t keptItemId)
{
    const int32_t own = ChatSceneController_GetOwnUserId();
    for (const SGD_Object* item : ChatSceneItems(ChatSceneController_GetItems()))
        if (item->m_OwnerId == own && item->m_ObjectId != keptItemId && item->VisualItem_GetType() == kChatSceneKindFloor)
            ChatSceneController_PickItem(item->m_ObjectId);
}
