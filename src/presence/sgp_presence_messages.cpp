// The presence client's handlers of the messages that fill its data tree: roster and users, cache
// transfers, the inventory and object templates, purchases and gifts, buddies in rooms, observing,
// room lists, notifications, invitations, pokes and random chat.
#include "presence/sgp_presence_controller.h"

#include "asset/sga_asset_controller.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "protocol/anw_message_params.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"

namespace
{
using Text = SGP_PresenceController::Text;

// A word and its code, compared without regard to the case of A to Z.
struct PresenceWord
{
    const char* word;
    int32_t code;
};

// The code of the word in the table; -1 when none matches.
template <size_t N> int32_t PresenceLookUp(const PresenceWord (&table)[N], const Text& word)
{
    for (const PresenceWord& entry : table)
        if (ANW_EqualsNoCase(word, entry.word)) return entry.code;
    return -1;
}

// The text followed by the number's decimal text, or by the word.
Text PresenceJoin(const char16_t* text, int64_t number)
{
    Text line(text);
    line += SGD_Decimal(number);
    return line;
}
Text PresenceJoin(const char16_t* text, const Text& word)
{
    Text line(text);
    line += word;
    return line;
}

// The interface controller's integer GUI event by name.
void PresenceFireIntegerEvent(const char16_t* name, int32_t value)
{
    if (SGA_InterfaceEvents* ui = SGA_GetAssetServices().interfaceController)
        ui->InterfaceEvents_FireIntegerEvent(MOS_StringTemp(name), value);
}

// The small thumbnail address of the asset (kind 0 animation, 1 item); empty without asset controller.
Text PresenceThumbnail(int32_t kind, const Text& name)
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    return assets ? assets->AssetController_MakeThumbURL(kind, name, false) : Text();
}
} // namespace

// ---- the lists' records ----

namespace
{
// A new record from the template, named by the name and attached to the client's list; null
// (logged under the method) when the list or the template is missing.
template <class T>
T* PresenceAddRecord(SGP_PresenceController& presence, const char16_t* list, const char16_t* templatePath,
                     const Text& name, const char* method)
{
    DAB_Node* parent = presence.FindNode<DAB_Node>(MOS_StringTemp(list));
    T* node = parent ? SGD_CreateFromTemplate<T>(&presence, MOS_StringTemp(templatePath), MOS_StringTemp(name)) : nullptr;
    if (!node)
    {
        SGD_LogWarning(presence.GetClass(), method, MOS_StringTemp(u"could not create data node"));
        return nullptr;
    }
    parent->Node_ChildAttach(node);
    return node;
}
} // namespace

// ---- roster and users ----

void SGP_PresenceController::OnEventRosterUpdate(int32_t id, const String& name, int32_t fstate, int32_t tstate,
                                                 const String& dname)
{
    SGP_Roster* roster = Presence_GetRoster();
    int32_t ignored = 0;
    if (fstate != 0 || tstate != 0)
    {
        if (roster) roster->Roster_UpdateBuddy(id, name, fstate, tstate, dname);
        ignored = fstate == 3 || tstate == 3 ? 1 : 0;
    }
    else if (roster && SGP_Roster::Roster_FindBuddy(roster, id))
        roster->Roster_RemoveBuddy(id);
    BuddyIgnoreStateChanged.Event_Fire(id, ignored);
}

void SGP_PresenceController::OnEventSync(int32_t)
{
    RosterSyncCompleted.Event_Fire();
}

void SGP_PresenceController::OnEventUserUpdate(const UserUpdate& u)
{
    if (u.fstate > 0 || u.tstate > 0) OnEventRosterUpdate(u.id, u.n, u.fstate, u.tstate, u.dname);
    SGD_User* own = Presence_GetUser();
    if (own && own->m_UserId == u.id)
    {
        own->User_Update(u.aid, u.atid, u.img, u.qx, u.qz, u.acg, u.acp, u.g, u.c, u.m, u.afid, u.djl, u.xpl, u.xp,
                         u.dname);
        return;
    }
    if (SGP_Roster* roster = Presence_GetRoster())
        roster->Roster_UpdateBuddyData(u.id, u.aid, u.atid, u.img, u.acg, u.acp, u.g, u.c, u.m, u.afid, u.djl, u.xpl,
                                       u.xp, u.dname);
}

void SGP_PresenceController::OnEventStatusChange(int32_t id, int32_t stat, const String& name, const String& img,
                                                 const String& dname)
{
    SGD_User* own = Presence_GetUser();
    if (own && own->m_UserId == id)
    {
        own->User_SetPresenceState(stat);
        if (SGD_Options* options = stat >= 0 ? SGP_PresenceHost::PresenceHost_Options() : nullptr)
            options->Options_SetLastOnlineState(stat);
        UserPresenceChanged.Event_Fire();
        return;
    }
    SGP_Roster* roster = Presence_GetRoster();
    if (!roster) return;
    if (!SGP_Roster::Roster_FindBuddy(roster, id)) roster->Roster_AddMutualBuddy(id, name, img, dname);
    int32_t previous = -1;
    if (roster->Roster_SetBuddyPresence(id, stat, previous) && (stat == 1 || previous == 0))
        BuddyPresenceChanged.Event_Fire(id);
}

void SGP_PresenceController::OnEventEquip(int32_t trid, int32_t)
{
    if (trid == m_PendingEquip) m_PendingEquip = 0;
}

void SGP_PresenceController::OnEventAvatarUpdate(int32_t id, int32_t tid, const String& ta, const String& tn,
                                                 int32_t oid)
{
    DAB_Node* list = Presence_GetAvatarList();
    const Text name = SGD_Decimal(id);
    SGD_Avatar* avatar = SGD_FindChild<SGD_Avatar>(list, MOS_StringTemp(name));
    const bool created = !avatar;
    if (created)
        avatar = PresenceAddRecord<SGD_Avatar>(*this, u"avatarlist", u"data.template.avatar", name,
                                               "SGP_PresenceController::OnEventAvatarUpdate");
    if (!avatar) return;
    avatar->Avatar_Set(id, tid, ta, tn, oid, Text());
    AvatarEntryReceived.Event_Fire();
}

void SGP_PresenceController::OnEventVisualUpdate(int32_t id, const String& atn, const String& slots,
                                                 const String& face)
{
    bool created = false;
    if (!SGD_UpdateAvatarVisual(FindNode<DAB_Node>(MOS_StringTemp(u"avatarvisuals")), this, id, atn, slots, face,
                                created))
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventVisualUpdate",
                       MOS_StringTemp(u"could not create data node"));
        return;
    }
    UserVisualChanged.Event_Fire(id);
}

void SGP_PresenceController::OnEventUserInfo(const UserInfo& info)
{
    if (info.id == 0)
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventUserInfo", MOS_StringTemp(u"illegal search result"));
        return;
    }
    for (SGD_UserInfo* node : {Presence_GetUserInfoByName(info.name), Presence_GetUserInfoById(info.id)})
        if (node)
            node->UserInfo_Set(info.id, info.name, info.motto, info.gender, info.imageurl, info.acg, info.acp,
                               info.country);
}

// ---- cache transfers ----

namespace
{
// The transfer kind of the word, after the timing line of an inventory transfer; -1 (logged) for an
// unknown word.
int32_t PresenceCacheKind(RTTI_Class* cls, const char* method, const char16_t* timing, const Text& word)
{
    if (ANW_EqualsExact(word, "inventory") && cls->Class_IsLogEnabled(RTTI_Class::LOG_TIME, cls))
        cls->Class_Log(RTTI_Class::LOG_TIME, method, MOS_StringTemp(PresenceJoin(timing, word)));
    static const char* const kWords[] = {"inventory", "pokes", "send", "assets"};
    for (int32_t kind = 0; kind < 4; ++kind)
        if (ANW_EqualsExact(word, kWords[kind])) return kind;
    SGD_LogWarning(cls, method, MOS_StringTemp(PresenceJoin(u"unhandled type: ", word)));
    return -1;
}
} // namespace

void SGP_PresenceController::OnEventCacheBegin(const String& kind, int32_t count)
{
    const int32_t type = PresenceCacheKind(GetClass(), "SGP_PresenceController::OnEventCacheBegin",
                                           u"start receiving cached data. type = ", kind);
    if (type < 0) return;
    if (type == CACHE_INVENTORY) m_Flags |= FLAG_INVENTORY_TRANSFER;
    if (type == CACHE_POKES) m_Flags &= ~uint32_t(FLAG_POKESHOP_COMPLETE);
    CacheBegin.Event_Fire(type, count);
}

void SGP_PresenceController::OnEventCacheEnd(const String& kind, int32_t count)
{
    const int32_t type = PresenceCacheKind(GetClass(), "SGP_PresenceController::OnEventCacheEnd",
                                           u"finished receiving cached data. type = ", kind);
    if (type < 0) return;
    if (type == CACHE_INVENTORY) m_Flags &= ~uint32_t(FLAG_INVENTORY_TRANSFER);
    if (type == CACHE_POKES) m_Flags |= FLAG_POKESHOP_COMPLETE;
    CacheEnd.Event_Fire(type, count);
}

void SGP_PresenceController::OnEventAsset(const String& n, int32_t c, int32_t t, int32_t v)
{
    AssetCacheData.Event_Fire(n, c, t, v);
}

void SGP_PresenceController::OnEventAssetHost(const String& type, const String& host, int32_t recoveryDelay,
                                              int32_t reset)
{
    AssetHostSet.Event_Fire(&type, &host, recoveryDelay, reset);
}

// ---- inventory and owned animations ----

void SGP_PresenceController::OnEventAnimationUpdate(int32_t id, int32_t tid, const String& ta, const String& tn,
                                                    int32_t atid, int32_t atype)
{
    if (SGP_AnimationList* animations = Presence_GetAnimationList())
        animations->AnimationList_UpdateAnimation(id, tid, ta, tn, atid, atype);
    if (!(m_Flags & FLAG_INVENTORY_TRANSFER)) SendCache(CACHE_POKES, Text(u"1"));
}

void SGP_PresenceController::OnEventItemUpdate(const ItemUpdate& item)
{
    const SGD_User* own = Presence_GetUser();
    if (!own || own->m_UserId != item.oid)
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventItemUpdate", MOS_StringTemp(u"illegal owner id"));
        return;
    }
    if (SGP_Inventory* inventory = Presence_GetInventory())
        inventory->Inventory_UpdateItem(item.id, item.tid, item.tt, item.ta, item.tn, item.ts, item.oid, item.sid,
                                        item.aid, item.meta, item.metat, item.atid, item.de, item.sp, item.acg,
                                        item.acp, item.der, item.menu, item.image);
}

void SGP_PresenceController::OnEventItemDelete(int32_t id)
{
    if (SGP_AnimationList* animations = Presence_GetAnimationList()) animations->AnimationList_RemoveAnimation(id);
    if (SGP_Inventory* inventory = Presence_GetInventory()) inventory->Inventory_RemoveItem(id);
}

// ---- object templates ----

void SGP_PresenceController::OnEventObjectTemplate(TEMPLATE_TYPE type, const ObjectTemplate& t)
{
    static const char* const kMethod = "SGP_PresenceController::OnEventObjectTemplate";
    if (t.shopid == -1)
    {
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"illegal shop id"));
        return;
    }
    const int32_t objectKind = SGD_Object::Object_GetTypeFromString(MOS_StringTemp(t.type));
    if (objectKind == SGS_VisualItem::TYPE_POKE || objectKind == SGS_VisualItem::TYPE_ANIMATION)
    {
        if (!(m_Flags & FLAG_POKESHOP_COMPLETE))
            if (SGD_Shop* shop = Presence_GetPokeShop())
                shop->Shop_AddObjectTemplate(type, t.id, objectKind, t.asset, t.name, t.slots, t.info, t.shopid, t.qx,
                                             t.qz, t.qxo, t.qzo, t.dimx, t.dimy, t.atid, t.acg, t.acp, t.ts, t.te,
                                             t.de, t.sp, t.mi, t.ugt, t.ownerid, t.meta, t.der, t.atype, t.cat,
                                             t.catsub, t.image);
        if (objectKind == SGS_VisualItem::TYPE_POKE) return;
    }
    static const char16_t* const kPrefixes[] = {u"anim", u"item", u"room"};
    SGD_ObjectTemplate* node = Presence_GetObjectTemplate(type, t.id);
    if (!node)
    {
        if (type < TEMPLATE_ANIMATION || type > TEMPLATE_ROOM) return; // logged by the look-up
        node = PresenceAddRecord<SGD_ObjectTemplate>(*this, u"objecttemplates", u"data.template.objecttemplate",
                                                     PresenceJoin(kPrefixes[type], t.id), kMethod);
        if (!node) return;
    }
    node->ObjectTemplate_Set(t.id, type, objectKind, t.asset, t.name, t.slots, t.info, t.shopid, t.qx, t.qz, t.qxo,
                             t.qzo, MAT_Vector2{float(t.dimx), float(t.dimy)}, t.atid, t.acg, t.acp, t.ts, t.te, t.de,
                             t.sp, t.mi, t.ugt, t.ownerid, t.meta, t.der, t.atype, t.cat, t.catsub, t.image);
}

// ---- purchases, sales and gifts ----

void SGP_PresenceController::OnItemBuyReceivedImplementation(const EVS_RecordT<uint64_t>& record)
{
    if (record.Arg<0>() != m_PendingPurchase)
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnItemBuyReceivedImplementation",
                       MOS_StringTemp(u"transaction id mismatch"));
        return;
    }
    m_PendingPurchase = 0;
    PurchasePending.Event_Fire(0);
}

void SGP_PresenceController::OnEventItemBuy(int32_t, int32_t id, int32_t success)
{
    if (!success)
    {
        GiveFailure.Event_Fire(TEMPLATE_ITEM);
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventItemBuy", MOS_StringTemp(u"transaction failed"));
        return;
    }
    PurchaseSuccess.Event_Fire(TEMPLATE_ITEM, id);
    const SGP_Inventory* inventory = Presence_GetInventory();
    const SGD_Object* item = inventory ? inventory->Inventory_FindItem(id) : nullptr;
    if (item &&
        SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type)) == SGS_VisualItem::TYPE_SMILEY)
        PresenceFireIntegerEvent(u"SelectSmileyPack", id);
}

void SGP_PresenceController::OnEventItemSell(int32_t, int32_t success)
{
    if (success)
        SaleSuccess.Event_Fire(TEMPLATE_ITEM);
    else
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventItemSell", MOS_StringTemp(u"transaction failed"));
}

void SGP_PresenceController::OnEventRoomBuy(int32_t, int32_t id, int32_t success)
{
    if (success)
        PurchaseSuccess.Event_Fire(TEMPLATE_ROOM, id);
    else
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventRoomBuy", MOS_StringTemp(u"transaction failed"));
}

void SGP_PresenceController::OnEventObjectGive(TEMPLATE_TYPE type, int32_t, const String& result)
{
    enum
    {
        SUCCESS,
        FAILURE,
        FORBIDDEN
    };
    static const PresenceWord kResults[] = {
        {"ok", SUCCESS},           {"failed", FAILURE},           {"not_allowed", FORBIDDEN},
        {"illegal_id", FAILURE},   {"illegal_template", FAILURE}, {"access_denied", FAILURE},
        {"unknown_receiver", FAILURE}, {"not_enough_credits", FAILURE}};
    switch (PresenceLookUp(kResults, result))
    {
    case SUCCESS:
        GiveSuccess.Event_Fire(type);
        break;
    case FAILURE:
        GiveFailure.Event_Fire(type);
        break;
    case FORBIDDEN:
        GiveForbidden.Event_Fire(type);
        break;
    default:
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventObjectGive", MOS_StringTemp(u"unhandled result"));
        break;
    }
}

void SGP_PresenceController::OnEventObjectReceive(TEMPLATE_TYPE type, int32_t, const String& fname, int32_t id)
{
    static const char* const kMethod = "SGP_PresenceController::OnEventObjectReceive";
    Notification n{Text(u"never"), fname, id, Text(), Text(), Text(), Text(), Text(u"object-get"), 0, 0};
    const char16_t* kind = nullptr;
    int32_t submitterItem = 0;
    if (type == TEMPLATE_ITEM)
    {
        const SGP_Inventory* inventory = Presence_GetInventory();
        const SGP_AnimationList* animations = Presence_GetAnimationList();
        if (SGD_Object* item = inventory ? inventory->Inventory_FindItem(id) : nullptr)
        {
            kind = u"item_receive";
            n.text = item->m_Name;
            n.image = PresenceThumbnail(1, item->m_Image.StringMemory_IsEmpty() ? item->m_AssetName : item->m_Image);
            int32_t canUpload = 0;
            Text preview;
            if (EMB_GetUserTextureSubmitter(item, canUpload, preview) && canUpload != 0) submitterItem = id;
        }
        else if (const SGP_Animation* animation = animations ? animations->AnimationList_FindAnimation(id) : nullptr)
        {
            kind = u"anim_receive";
            n.text = animation->m_Name;
            n.image = PresenceThumbnail(0, animation->m_AssetName);
        }
        else
        {
            SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"item & anim not found"));
            return;
        }
    }
    else if (type == TEMPLATE_ROOM)
    {
        const SGP_RoomList* rooms = Presence_GetRoomList();
        const SGP_Room* room = rooms ? rooms->RoomList_FindRoom(id) : nullptr;
        if (!room)
        {
            SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"room not found"));
            return;
        }
        kind = u"room_receive";
        n.text = room->m_RoomName;
    }
    else
    {
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"unhandled template type"));
        return;
    }
    OnEventNotification(Text(kind), n);
    if (submitterItem != 0) PresenceFireIntegerEvent(u"UGTItemPresent", submitterItem);
}

// ---- buddies in rooms ----

namespace
{
// The own user or the buddy of the id, and whether it is a buddy; null (logged) for anyone else.
SGD_User* PresenceFindPerson(const SGP_PresenceController& presence, int32_t id, bool& buddy, const char* method)
{
    buddy = false;
    SGD_User* own = presence.Presence_GetUser();
    if (own && own->m_UserId == id) return own;
    SGD_User* user = SGP_Roster::Roster_FindBuddy(presence.Presence_GetRoster(), id);
    if (user)
        buddy = true;
    else
        SGD_LogWarning(presence.GetClass(), method, MOS_StringTemp(PresenceJoin(u"could not find buddy data, id = ", id)));
    return user;
}
} // namespace

void SGP_PresenceController::OnEventBuddyJoinRoom(int32_t id, int32_t sid, const String& sname)
{
    bool buddy = false;
    SGD_User* user = PresenceFindPerson(*this, id, buddy, "SGP_PresenceController::OnEventBuddyJoinRoom");
    if (!user) return;
    user->m_RoomId = sid;
    user->m_RoomName = sname;
    if (buddy) user->RoomChanged.Event_Fire();
}

void SGP_PresenceController::OnEventBuddyLeaveRoom(int32_t id, int32_t)
{
    bool buddy = false;
    SGD_User* user = PresenceFindPerson(*this, id, buddy, "SGP_PresenceController::OnEventBuddyLeaveRoom");
    if (!user) return;
    user->m_RoomId = 0;
    user->m_RoomName = Text();
    if (buddy) user->RoomChanged.Event_Fire();
}

// ---- observing ----

void SGP_PresenceController::OnEventObserveStart(int32_t id, const String& rc)
{
    static const char* const kMethod = "SGP_PresenceController::OnEventObserveStart";
    if (!ANW_EqualsExact(rc, "ok"))
    {
        SGP_ChatStore* store = SGP_ChatStore::Role_Get();
        const bool unread = store && store->ChatStore_HasUnread(id) != 0;
        Text line(unread ? u"can not observe user, but we have chat entries, so allow presence chat: "
                         : u"an error occurred while starting to observe user: ");
        line += SGD_Decimal(id);
        line += u" result = ";
        line += rc;
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(line));
        if (!unread) return;
    }
    SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), id);
    if (!buddy)
    {
        SGD_LogWarning(GetClass(), kMethod,
                       MOS_StringTemp(PresenceJoin(u"cannot observe! user data node not found for: ", id)));
        return;
    }
    buddy->m_UserFlags |= SGD_User::UF_OBSERVED;
    ObserveUserStart.Event_Fire(id);
}

void SGP_PresenceController::OnEventObserveStart(const String& name, const String& rc)
{
    static const char* const kMethod = "SGP_PresenceController::OnEventObserveStart";
    if (!ANW_EqualsExact(rc, "ok"))
    {
        Text line(u"an error occurred while starting to observe user: ");
        line += name;
        line += u" result = ";
        line += rc;
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(line));
        return;
    }
    const SGP_Roster* roster = Presence_GetRoster();
    SGD_User* buddy = roster ? roster->Roster_FindBuddyByName(MOS_StringTemp(name)) : nullptr;
    if (!buddy)
    {
        SGD_LogWarning(GetClass(), kMethod,
                       MOS_StringTemp(PresenceJoin(u"cannot observe! user data node not found for: ", name)));
        return;
    }
    buddy->m_UserFlags |= SGD_User::UF_OBSERVED;
    const int32_t id = buddy->m_UserId;
    if (Presence_GetBuddyStatus(id) == 1)
        ObserveUserStart.Event_Fire(id);
    else
        SendObserveEnd(id);
}

void SGP_PresenceController::OnEventObserveEnd(int32_t id, const String& rc)
{
    if (!ANW_EqualsExact(rc, "ok")) return;
    SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), id);
    if (!buddy)
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::OnEventObserveEnd",
                       MOS_StringTemp(u"user data node not found!"));
        return;
    }
    buddy->m_UserFlags &= ~uint32_t(SGD_User::UF_OBSERVED);
    ObserveUserEnd.Event_Fire(id);
}

// ---- rooms ----

void SGP_PresenceController::OnEventSceneTicket(int32_t id)
{
    RoomEnterAdvice.Event_Fire(id);
}

void SGP_PresenceController::OnEventSceneInfo(const SceneInfo& s)
{
    SGP_RoomList* rooms = Presence_GetRoomInfoList();
    if (!rooms || !rooms->RoomList_FindRoom(s.id)) return;
    rooms->RoomList_UpdateRoom(s.id, 0, s.oid, s.oname, s.name, s.tags, s.imageurl, s.ac, s.users, s.maxusers,
                               s.country, s.visits, s.pu, s.aa, s.ap, s.tqx, s.tqz, s.p, s.meta);
}

void SGP_PresenceController::OnEventSceneUpdate(const SceneUpdate& s)
{
    const SGD_User* own = Presence_GetUser();
    SGP_RoomList* rooms = Presence_GetRoomList();
    if (!own || !rooms || own->m_UserId != s.oid) return;
    rooms->RoomList_UpdateRoom(s.id, s.tid, s.oid, Text(), s.name, Text(), s.imageurl, s.ac, 0, 0, s.country, 0, s.pu,
                               s.aa, s.ap, s.tqx, s.tqz, s.p, Text());
}

// ---- notifications, invitations and pokes ----

void SGP_PresenceController::OnEventNotification(const String& kind, const Notification& n)
{
    static const char* const kMethod = "SGP_PresenceController::OnEventNotification";
    if (SGP_PresenceHost::PresenceHost_NoGui() || SGP_PresenceHost::PresenceHost_StealthMode()) return;
    static const PresenceWord kKinds[] = {{"generic", SGP_Notification::KIND_GENERIC},
                                          {"item_receive", SGP_Notification::KIND_ITEM_RECEIVE},
                                          {"anim_receive", SGP_Notification::KIND_ANIM_RECEIVE},
                                          {"room_receive", SGP_Notification::KIND_ROOM_RECEIVE}};
    static const PresenceWord kDelays[] = {
        {"veryshort", 2}, {"short", 5}, {"normal", 15}, {"long", 30}, {"never", 0}};
    const int32_t code = PresenceLookUp(kKinds, kind);
    if (code < 0)
    {
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"unhandled notification type"));
        return;
    }
    int32_t delay = PresenceLookUp(kDelays, n.hide);
    if (delay < 0)
    {
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"unhandled hiding delay"));
        delay = 0;
    }
    const int32_t number = ++m_NodeCounter;
    SGP_Notification* node = PresenceAddRecord<SGP_Notification>(*this, u"notifications",
                                                                  u"presence.template.notification",
                                                                  SGD_Decimal(number), kMethod);
    if (!node) return;
    node->Notification_Set(number, code, delay, n.user, n.id, n.text, n.name, n.url, n.image, n.icon, n.type, n.sender);
    NotificationReceived.Event_Fire(number);
}

void SGP_PresenceController::OnEventRoomInvitation(const RoomInvitation& invitation)
{
    const int32_t number = ++m_InvitationCounter;
    SGP_Invitation* node =
        PresenceAddRecord<SGP_Invitation>(*this, u"invitations", u"presence.template.invitation", SGD_Decimal(number),
                                          "SGP_PresenceController::OnEventRoomInvitation");
    if (node)
        node->Invitation_Set(number, invitation.fid, invitation.tid, invitation.id, invitation.name, invitation.ticket,
                             invitation.ac);
    const SGD_User* own = Presence_GetUser();
    if (own && own->m_UserId == invitation.fid)
        RoomInvitationConfirmed.Event_Fire(invitation.tid, number, invitation.tname);
    else
        RoomInvitationReceived.Event_Fire(invitation.fid, number, invitation.fname);
}

void SGP_PresenceController::OnEventPoke(int64_t& first, int64_t& second, const String& asset, const String& text,
                                         float scale)
{
    // Each number is a user id in its low half and an item id in its high half.
    const auto subject = [](int64_t value)
    { return SGD_Poke::Subject{int32_t(uint32_t(uint64_t(value))), int32_t(uint32_t(uint64_t(value) >> 32))}; };
    const int32_t number = ++m_NodeCounter;
    SGD_Poke* node = PresenceAddRecord<SGD_Poke>(*this, u"pokes", u"data.template.poke", SGD_Decimal(number),
                                                 "SGP_PresenceController::OnEventPoke");
    if (!node) return;
    node->Poke_Set(number, subject(first), subject(second), asset, text, scale);
    PokeReceived.Event_Fire(number);
}

// ---- random chat ----

void SGP_PresenceController::OnEventRandomChatStatus(const String& state)
{
    static const char* const kMethod = "SGP_PresenceController::OnEventRandomChatStatus";
    SGP_RandomChat* request = Presence_GetRandomChat(0);
    if (!request)
    {
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"data node not found"));
        return;
    }
    if (ANW_EqualsNoCase(state, "pending"))
    {
        request->m_State = 2;
        RandomChatRequestSent.Event_Fire();
    }
    else if (ANW_EqualsNoCase(state, "ok"))
    {
        request->m_State = 3;
        SGD_DeleteNode(request);
    }
    else if (ANW_EqualsNoCase(state, "failed"))
    {
        request->m_State = 4;
        RandomChatRequestFailed.Event_Fire();
        // A listener may have taken the request away already.
        if (Presence_GetRandomChat(0) == request) SGD_DeleteNode(request);
    }
    else
        SGD_LogWarning(GetClass(), kMethod, MOS_StringTemp(u"unhandled status"));
}

void SGP_PresenceController::OnEventRandomChatQuery(int32_t ttl)
{
    if (SGP_RandomChat* request = Presence_GetRandomChat(1))
    {
        if (ttl == 0)
        {
            RandomChatRequestTimeout.Event_Fire();
            if (Presence_GetRandomChat(1) == request) SGD_DeleteNode(request);
            return;
        }
        request->RandomChat_Set(1, ttl);
        RandomChatRequestReceived.Event_Fire();
        return;
    }
    if (ttl == 0) return;
    SGP_RandomChat* request = PresenceAddRecord<SGP_RandomChat>(*this, u"randomchats", u"presence.template.randomchat",
                                                                Text(u"1"), "SGP_PresenceController::OnEventRandomChatQuery");
    if (!request) return;
    request->RandomChat_Set(1, ttl);
    RandomChatRequestReceived.Event_Fire();
}
