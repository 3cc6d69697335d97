// The presence client's requests to the server: login and logout, purchases, sales, gifts, pokes,
// templates, equipment, user and room information, random chat, private lines, invitations,
// behaviours, crash reports and local notifications; and the auto-login query.
#include "presence/sgp_presence_controller.h"

#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_visual.h"
#include "base/mos_unicode.h"
#include "net/net_md5.h"
#include "platform/os_windows.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"

#include <atomic>
#include <climits>
#include <string>

namespace
{
using Text = SGP_PresenceController::Text;

// Counts the auto-login queries of the process; never reset.
std::atomic<int32_t> g_AutoLoginSequence{0};

Text Decimal(int64_t value)
{
    return Text(std::to_string(value).c_str());
}

// Letters, digits and "-", "_", "." and "~" as they are; every other UTF-8 byte as %XX.
Text PercentEncode(const Text& text)
{
    MOS_StringMemory<char, 1024, 1> utf8;
    text.StringT_ToUTF8(utf8);
    static const char kHex[] = "0123456789ABCDEF";
    Text out;
    const char* bytes = utf8.StringMemory_GetText();
    for (int32_t i = 0, n = utf8.StringMemory_GetLength(); i < n; ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain)
        {
            out.StringMemory_AppendChar(char16_t(c));
            continue;
        }
        out.StringMemory_AppendChar(u'%');
        out.StringMemory_AppendChar(char16_t(kHex[c >> 4]));
        out.StringMemory_AppendChar(char16_t(kHex[c & 15]));
    }
    return out;
}
} // namespace

// ---- session ----

void SGP_PresenceController::Presence_RequestLogin(const Text& loginText)
{
    if (m_LoginThread.Thread_IsRunning() || Marshaler_IsConnected()) return;
    m_LoginThread.StartLogin(loginText);
}

void SGP_PresenceController::Presence_Logout(int32_t reset, int32_t reason)
{
    m_LoginThread.Thread_Cancel();
    Marshaler_Disconnect(reason);
    if (reset) Presence_ResetDataTree();
}

void SGP_PresenceController::Presence_SendLogin(const Text& loginText)
{
    // The login sender writes the text as UTF-8 once; handing it bytes would encode them twice.
    const Text fingerprint = Presence_GetHardwareFingerprint();
    Marshaler_SendType(0, 1);
    SGP_PresenceHost* host = SGP_PresenceHost::Role_Get();
    const Text machineId = host ? host->PresenceHost_GetMachineId() : Text();
    const Text machineKey = host ? host->PresenceHost_GetMachineKey() : Text();
    SendAutoLogin(loginText, machineId, machineKey, fingerprint);
}

void SGP_PresenceController::Presence_RequestSync()
{
    SendSync(Text(u"1"));
}

void SGP_PresenceController::Presence_SendLanguage(const Text& text)
{
    SendLanguage(text);
}

void SGP_PresenceController::Presence_RequestCacheInventory(int32_t number)
{
    RTTI_Class* cls = GetClass();
    cls->Class_LogIfEnabled(RTTI_Class::LOG_TIME, "SGP_PresenceController::Presence_RequestCacheInventory",
                            MOS_StringTemp(u"reached"));
    SendCache(0, Decimal(number));
}

void SGP_PresenceController::Presence_RequestCachePokes(int32_t number)
{
    SendCache(1, Decimal(number));
}

void SGP_PresenceController::Presence_RequestCacheAssets(int32_t number)
{
    SendCache(2, Decimal(number));
}

// ---- purchases, sales, gifts, pokes ----

void SGP_PresenceController::Presence_RequestPurchase(const char* where, int32_t templateId, int32_t currency)
{
    Presence_CheckPendingPurchase();
    if (m_PendingPurchase != 0)
    {
        SGD_LogWarning(GetClass(), where, MOS_StringTemp(u"purchase already in progress"));
        return;
    }
    m_PendingPurchase = uint32_t(++m_PurchaseCounter);
    m_PurchaseStartMs = uint64_t(Presence_GetLocalClockMs());
    PurchasePending.Event_Fire(1);
    if (SGP_PresenceWeb* web = SGP_PresenceWeb::Role_Get())
        web->PresenceWeb_RequestItemBuy(m_PendingPurchase, templateId, currency);
}

void SGP_PresenceController::Presence_CheckPendingPurchase()
{
    if (m_PendingPurchase == 0) return;
    const uint64_t now = uint64_t(Presence_GetLocalClockMs());
    if (now < m_PurchaseStartMs || now - m_PurchaseStartMs <= PURCHASE_GIVE_UP_MS) return;
    m_PendingPurchase = 0;
    SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_CheckPendingPurchase",
                   MOS_StringTemp(u"no reply to the purchase, given up"));
    PurchasePending.Event_Fire(0);
}

void SGP_PresenceController::Presence_RequestItemBuy(int32_t templateId, int32_t currency)
{
    Presence_RequestPurchase("SGP_PresenceController::Presence_RequestItemBuy", templateId, currency);
}

void SGP_PresenceController::Presence_RequestAnimationBuy(int32_t templateId, int32_t currency)
{
    Presence_RequestPurchase("SGP_PresenceController::Presence_RequestAnimationBuy", templateId, currency);
}

void SGP_PresenceController::Presence_RequestRoomBuy(int32_t templateId, int32_t currency)
{
    Presence_RequestPurchase("SGP_PresenceController::Presence_RequestRoomBuy", templateId, currency);
}

void SGP_PresenceController::Presence_RequestItemSell(int32_t itemId)
{
    const int32_t transaction = ++m_PurchaseCounter;
    const SGP_Inventory* inventory = Presence_GetInventory();
    const SGD_Object* item = inventory ? inventory->Inventory_FindItem(itemId) : nullptr;
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (item && options && SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type)) == 4 &&
        item->m_TemplateId == options->Options_GetSmileyPackId())
        options->Options_SetS32(MOS_StringTemp(u"smileypackid"), -1);
    SendItemSell(Decimal(transaction), Decimal(itemId));
}

void SGP_PresenceController::Presence_RequestItemGive(int32_t itemId, int32_t receiverId)
{
    SendItemGive(Decimal(++m_PurchaseCounter), Decimal(itemId), Decimal(receiverId));
}

void SGP_PresenceController::Presence_RequestTemplateGift(int32_t templateId, int32_t receiverId)
{
    SendItemPresent(Decimal(++m_PurchaseCounter), Decimal(templateId), Decimal(receiverId));
}

void SGP_PresenceController::Presence_RequestRoomGift(int32_t roomTemplateId, int32_t receiverId)
{
    SendRoomPresent(Decimal(++m_PurchaseCounter), Decimal(roomTemplateId), Decimal(receiverId));
}

void SGP_PresenceController::Presence_RequestPoke(int32_t userId, int32_t pokeId)
{
    SendPoke(Decimal(++m_PurchaseCounter), Decimal(userId), Decimal(pokeId));
}

// ---- templates ----

void SGP_PresenceController::Presence_RequestTemplate(int32_t kind, const char* where, int32_t templateId)
{
    if (templateId <= 0)
    {
        SGD_LogWarning(GetClass(), where, MOS_StringTemp(u"Illegal template id!"));
        return;
    }
    if (!Presence_GetObjectTemplate(kind, templateId))
    {
        Text name(kind == TEMPLATE_ITEM ? u"item" : u"anim");
        name += Decimal(templateId);
        DAB_Node* list = FindNode<DAB_Node>(MOS_StringTemp(u"objecttemplates"));
        auto* placeholder =
            list ? SGD_CreateFromTemplate<SGD_ObjectTemplate>(
                       this, MOS_StringTemp(u"data.template.objecttemplate"), MOS_StringTemp(name))
                 : nullptr;
        if (placeholder)
        {
            const Text empty;
            placeholder->ObjectTemplate_Set(-1, kind, 0, empty, empty, empty, empty, -1, -1, -1, -1, -1,
                                            MAT_Vector2{0.0f, 0.0f}, 0, -1, -1, -1, -1, 0, 0, -1, 0, -1,
                                            empty, 0, -1, -1, -1, empty);
            list->Node_ChildAttach(placeholder);
        }
    }
    SendItemTemplateRequest(Decimal(templateId));
}

void SGP_PresenceController::Presence_RequestItemTemplate(int32_t templateId)
{
    Presence_RequestTemplate(TEMPLATE_ITEM, "SGP_PresenceController::Presence_RequestItemTemplate",
                             templateId);
}

void SGP_PresenceController::Presence_RequestAnimationTemplate(int32_t templateId)
{
    Presence_RequestTemplate(TEMPLATE_ANIMATION, "SGP_PresenceController::Presence_RequestAnimationTemplate",
                             templateId);
}

// ---- equipment ----

bool SGP_PresenceController::Presence_RequestEquip(int32_t itemId)
{
    if (m_PendingEquip != 0)
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_RequestEquip",
                       MOS_StringTemp(u"equip in progress"));
        return false;
    }
    const SGP_Inventory* inventory = Presence_GetInventory();
    const SGD_Object* item = inventory ? inventory->Inventory_FindItem(itemId) : nullptr;
    if (!item) return false;
    if (item->m_AvatarTemplateId != 0 && item->m_AvatarTemplateId != Presence_GetCurrentAvatarTemplateId())
        return false;

    const SGD_User* own = Presence_GetUser();
    if (!own) return false;
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    SGS_Scene* scene =
        controller ? controller->SceneController_FindScene(MOS_StringTemp(u"user-0")) : nullptr;
    SGS_User* member = scene ? scene->FindMember<SGS_User>(MOS_StringTemp(Decimal(own->m_UserId))) : nullptr;
    SGA_Visual* asset = member ? member->Visual_GetCurrentAsset() : nullptr;
    if (!asset) return false;
    const SGD_Visual* visual = Presence_GetAvatarVisual(own->m_UserId);
    if (!visual) return false;

    MOS_StringArray names;
    item->Object_GetSlotNames(names);
    const SGA_Slots* slots = asset->Visual_GetSlots();
    std::vector<Text> usable;
    for (int32_t i = 0; i < names.Array_GetCount(); ++i)
        if (slots && slots->Slots_FindSlotIndex(MOS_StringTemp(names[i]), -1) >= 0)
            usable.push_back(names[i]);
    if (usable.empty()) return false;

    const Text* holding = nullptr;
    for (const Text& slot : usable)
    {
        const SGD_Object* attachment = visual->Visual_GetAttachment(MOS_StringTemp(slot));
        if (!attachment) continue;
        bool same = false;
        if (attachment->m_ObjectId > 0)
            same = attachment->m_ObjectId == item->m_ObjectId;
        else if (const SGD_Visual* attached = attachment->Object_GetVisual())
            same = MOS_StringTemp(attached->m_AssetName).StringTemp_IsEqual(item->m_AssetName);
        if (same)
        {
            holding = &slot;
            break;
        }
    }
    m_PendingEquip = ++m_PurchaseCounter;
    if (holding)
        SendEquip(Decimal(m_PendingEquip), *holding, Text(u"0"));
    else
        SendEquip(Decimal(m_PendingEquip), usable.front(), Decimal(item->m_ObjectId));
    return true;
}

void SGP_PresenceController::Presence_RequestUnequipSlot(const Text& slotName)
{
    m_PendingEquip = ++m_PurchaseCounter;
    SendEquip(Decimal(m_PendingEquip), slotName, Text(u"0"));
}

// ---- information ----

SGP_PresenceController::Text SGP_PresenceController::Presence_GetUserInfoKey(const Text& name)
{
    MOS_StringMemory<char, 1024, 1> utf8;
    name.StringT_ToUTF8(utf8);
    CON_Array1D<char, 1> encoded;
    MOS_Base64_Encode(reinterpret_cast<const unsigned char*>(utf8.StringMemory_GetText()),
                      utf8.StringMemory_GetLength(), encoded);
    Text key;
    for (int32_t i = 0; i < encoded.Array_GetCount(); ++i) key.StringT_AppendChar(char16_t(encoded[i]));
    return key;
}

SGD_UserInfo* SGP_PresenceController::Presence_GetUserInfoByName(const Text& name) const
{
    Text path(u"userinfos.");
    path += Presence_GetUserInfoKey(name);
    return FindNode<SGD_UserInfo>(MOS_StringTemp(path));
}

void SGP_PresenceController::Presence_RequestUserInfoByName(const Text& name)
{
    DAB_Node* list = FindNode<DAB_Node>(MOS_StringTemp(u"userinfos"));
    if (list && !Presence_GetUserInfoByName(name))
        if (auto* info = SGD_CreateFromTemplate<SGD_UserInfo>(this, MOS_StringTemp(u"data.template.userinfo"),
                                                              MOS_StringTemp(Presence_GetUserInfoKey(name))))
            list->Node_ChildAttach(info);
    SendUserInfoRequest(name);
}

void SGP_PresenceController::Presence_RequestUserInfoById(int32_t userId)
{
    DAB_Node* list = FindNode<DAB_Node>(MOS_StringTemp(u"userinfos2"));
    if (list && !Presence_GetUserInfoById(userId))
        if (auto* info = SGD_CreateFromTemplate<SGD_UserInfo>(this, MOS_StringTemp(u"data.template.userinfo"),
                                                              MOS_StringTemp(Decimal(userId))))
            list->Node_ChildAttach(info);
    SendUserInfoRequestById(uint32_t(userId));
}

void SGP_PresenceController::Presence_RequestRoomInfo(int32_t roomId)
{
    if (SGP_RoomList* rooms = Presence_GetRoomInfoList(); rooms && !rooms->RoomList_FindRoom(roomId))
    {
        const Text empty;
        rooms->RoomList_UpdateRoom(roomId, 0, 0, empty, empty, empty, empty, empty, 0, 0, empty, 0, -1, 0, 0,
                                   0, 0, 0, empty);
    }
    SendSceneInfoRequest(Decimal(roomId));
}

void SGP_PresenceController::Presence_RequestVisualInfo(int32_t userId)
{
    SendVisualInfoRequest(Decimal(userId));
}

void SGP_PresenceController::Presence_SendVisualUpdate()
{
    SendVisualRequest();
}

void SGP_PresenceController::Presence_SendFace(const Text& face)
{
    SendFace(face);
}

// ---- social and chat ----

void SGP_PresenceController::Presence_SendTextMessage(int32_t receiverId, const Text& data)
{
    if (data.StringMemory_IsEmpty()) return;
    const SGD_User* own = Presence_GetUser();
    ANW_ChatSender sender;
    if (own)
    {
        sender.m_Id = own->m_UserId;
        sender.m_Name = own->m_Name;
        sender.m_DisplayName = own->m_DisplayName;
        sender.m_ImageURL = own->m_ImageURL;
    }
    const uint64_t transaction = SendChatMessageViaAPI(
        data, uint64_t(sender.m_Id), uint64_t(int64_t(receiverId)), uint64_t(Presence_GetServerTime()), 0);
    OnEventTextReceive(transaction, uint64_t(Presence_GetServerTime()), &sender, receiverId, data, 1, 1, 0);
}

void SGP_PresenceController::Presence_RequestRandomChatSession(const Text& language, int32_t roomId,
                                                               int32_t age, int32_t gender)
{
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (options && !options->Options_GetAllowChatNow()) options->Options_SetAllowChatNow(1);
    if (Presence_GetRandomChat(0))
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_RequestRandomChatSession",
                       MOS_StringTemp(u"request already exists"));
        return;
    }
    DAB_Node* list = FindNode<DAB_Node>(MOS_StringTemp(u"randomchats"));
    if (auto* chat = list ? SGD_CreateFromTemplate<SGP_RandomChat>(
                                this, MOS_StringTemp(u"presence.template.randomchat"), MOS_StringTemp(u"0"))
                          : nullptr)
    {
        chat->RandomChat_Set(0, 0);
        list->Node_ChildAttach(chat);
    }
    SendRandomChatRequest(language, roomId, age, gender);
}

void SGP_PresenceController::Presence_AnswerRandomChatRequest(int32_t accept)
{
    SendRandomChatAnswer(accept != 0 ? 1 : 0);
}

void SGP_PresenceController::Presence_SendRandomChatLanguage(const Text& text)
{
    SendRandomChatLanguage(text);
}

void SGP_PresenceController::Presence_SendRequest(int32_t userId, int32_t roomId)
{
    SendInvitation(userId, roomId);
}

void SGP_PresenceController::Presence_SendRequestByName(const Text& text, int32_t roomId)
{
    SendInvitation2(text, roomId);
}

void SGP_PresenceController::Presence_SendBehavior(int32_t userId, const Text& text)
{
    const SGD_User* user = Presence_GetUser();
    if (user && userId == user->m_UserId)
        OnEventBehavior(userId, 0, text);
    else
        SendBehavior(userId, text);
}

void SGP_PresenceController::Presence_AddLocalNotification(const Text& icon, const Text& text,
                                                           const Text& url, int32_t id, int32_t quick)
{
    Notification notification;
    notification.hide = Text(quick ? u"veryshort" : u"long");
    notification.id = id;
    notification.text = text;
    notification.url = url;
    notification.icon = icon;
    notification.type = 0;
    notification.sender = 0;
    OnEventNotification(Text(u"generic"), notification);
}

// ---- problem reports ----

void SGP_PresenceController::Presence_SendCrashInfo(const Text& text, int32_t type, const Text& key1,
                                                    const Text& key2)
{
    if (Marshaler_IsConnected())
    {
        SendCrashInfo(text, type, key1, key2);
        return;
    }
    if (SGP_PresenceWeb* web = SGP_PresenceWeb::Role_Get())
        web->PresenceWeb_SendCrashInfo(text, type, key1, key2);
}

void SGP_PresenceController::Presence_SendStoredCrashInfo()
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return;
    for (int index = 0; index < 2; ++index)
    {
        Text where, message, versionAndTime;
        int32_t kind = 0;
        if (os->OS_ReadCrashInfo(index, where, kind, message, versionAndTime))
            Presence_SendCrashInfo(where, kind, message, versionAndTime);
    }
}

// ---- auto-login query ----

SGP_PresenceController::Text SGP_PresenceController::Presence_GetAutoLoginString(int32_t first)
{
    if (m_SessionKey.StringMemory_IsEmpty())
    {
        SGD_LogWarning(GetClass(), "SGP_PresenceController::Presence_GetAutoLoginString",
                       MOS_StringTemp(u"not yet available!"));
        return Text();
    }
    const Text lt(std::to_string(Presence_GetServerClockMs() / 1000u).c_str());
    const Text ls = Decimal(++g_AutoLoginSequence);
    Text mixed(m_AutoLoginSalt);
    mixed += m_SessionKey;
    mixed += lt;
    mixed += ls;
    NET_MD5_Context context;
    const Text lm = NET_MD5_DigestToHex(NET_MD5_DigestString(context, MOS_StringTemp(mixed)));
    const SGD_User* own = Presence_GetUser();
    Text out(first ? u"?lu=" : u"&lu=");
    if (own) out += PercentEncode(own->m_Name);
    out += u"&lt=";
    out += lt;
    out += u"&ls=";
    out += ls;
    out += u"&lm=";
    out += lm;
    return out;
}
