#include "presence/sgp_presence_controller.h"

#include "data/jsn_json.h"
#include "net/net_md5.h"
#include "platform/os_time.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_roster.h"

#include <climits>

RTTI_DEFINE_CLASS(SGP_PresenceController, "SGP_PresenceController", ANW_Connection_Presence)

namespace
{
// A signed decimal: leading blanks skipped, an optional minus, digits up to the first other unit;
// 0 without digits. Values beyond 32 bits saturate.
int32_t PresenceParseDecimal(const MOS_StringT<24, 1>& text)
{
    const char16_t* s = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    while (i < n && s[i] == u' ') ++i;
    bool negative = false;
    if (i < n && s[i] == u'-')
    {
        negative = true;
        ++i;
    }
    int64_t value = 0;
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i)
        if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (s[i] - u'0');
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}
} // namespace

SGP_PresenceController::SGP_PresenceController(NET_TransportFactory transportFactory)
    : ANW_Connection_Presence(std::move(transportFactory)), m_User(std::make_unique<SGD_User>())
{
    m_User->Node_SetName(u"user");
    GetStaticClass()->Class_IncreaseInstanceCount();
    SGA_GetAssetServices().presence = this;
    SGA_GetAssetServices().presenceController = this;

    // Uploads: the signed-in user, the session key and private messages.
    SGA_AssetServices& uploads = SGA_GetAssetServices();
    uploads.signedInUser = [this](int32_t& out) { return Presence_GetUserNumber(out); };
    uploads.sessionKey = [this] { return m_SessionKey; };
    uploads.sendTextMessage = [this](int32_t user, const Text& data) { Presence_SendTextMessage(user, data); };
}

SGP_PresenceController::~SGP_PresenceController()
{
    SGA_AssetServices& services = SGA_GetAssetServices();
    if (services.presence == this)
    {
        services.presence = nullptr;
        services.signedInUser = nullptr;
        services.sessionKey = nullptr;
        services.sendTextMessage = nullptr;
    }
    if (services.presenceController == this) services.presenceController = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGP_PresenceController::Presence_RequestCache(int32_t version)
{
    SendCache(2, Text(version));
}

void SGP_PresenceController::Presence_ReportProblem(const Text& title, int32_t number, const Text& text,
                                                   const Text& address)
{
    if (Marshaler_IsConnected())
        SendCrashInfo(title, number, text, address);
    else if (m_SendCrashInfoByWeb)
        m_SendCrashInfoByWeb(title, number, text, address);
}

void SGP_PresenceController::OnCacheAssetDataReceivedImplementation(
    const EVS_RecordT<uint32_t, const JSN_Array*>& record)
{
    const int32_t count = int32_t(record.Arg<0>());
    CacheBegin.Event_Fire(CACHE_ASSETS, count);
    const JSN_Array* array = record.Arg<1>();
    if (!array)
    {
        RTTI_Class* cls = GetStaticClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
            cls->Class_Log(RTTI_Class::LOG_WARN, "SGP_PresenceController::OnCacheAssetDataReceivedImplementation",
                           Text("no cache data received!"));
        CacheEnd.Event_Fire(CACHE_ASSETS, 0);
        return;
    }
    const Text empty;
    for (int32_t i = 0; i < array->Node_GetCount(); ++i)
    {
        const JSN_Section* section = JSN_Node::Node_AsSection(array->Array_GetNode(i));
        if (!section) continue;
        const Text name(section->Section_GetStringOrDefault(JSN_View(u"N"), empty));
        const int32_t t = PresenceParseDecimal(section->Section_GetStringOrDefault(JSN_View(u"T"), empty));
        const int32_t v = PresenceParseDecimal(section->Section_GetStringOrDefault(JSN_View(u"V"), empty));
        const int32_t c = PresenceParseDecimal(section->Section_GetStringOrDefault(JSN_View(u"C"), empty));
        AssetCacheData.Event_Fire(name, c, t, v);
    }
    CacheEnd.Event_Fire(CACHE_ASSETS, count);
}

void SGP_PresenceController::OnCacheAssetDataFailedImplementation(const EVS_RecordT<Text>&)
{
    CacheEnd.Event_Fire(CACHE_ASSETS, 0);
}

bool SGP_PresenceController::Presence_GetUserNumber(int32_t& out) const
{
    if (!m_UserNumber) return false;
    out = *m_UserNumber;
    return true;
}

void SGP_PresenceController::Presence_SetUser(std::optional<int32_t> userNumber)
{
    m_UserNumber = userNumber;
    m_User->m_UserId = userNumber ? *userNumber : -1;
}

void SGP_PresenceController::Presence_SendTextMessage(int32_t userNumber, const Text& data)
{
    if (data.StringMemory_IsEmpty()) return;
    m_SentMessages.emplace_back(userNumber, data);
}

uint64_t SGP_PresenceController::Presence_GetLocalMs()
{
    const double seconds = OS_GetApplicationSeconds();
    return seconds > 0.0 ? uint64_t(seconds * 1000.0) : 0u;
}

uint64_t SGP_PresenceController::Presence_GetServerTimeMs() const
{
    const uint64_t local = Presence_GetLocalMs();
    if (!m_SyncServerMs) return local;
    return *m_SyncServerMs + (local >= m_SyncLocalMs ? local - m_SyncLocalMs : 0u);
}

void SGP_PresenceController::Presence_SynchroniseServerTime(uint64_t serverMs)
{
    m_SyncServerMs = serverMs;
    m_SyncLocalMs = Presence_GetLocalMs();
}

// ---- behaviours ----

void SGP_PresenceController::Presence_SendBehavior(int32_t userId, const Text& text)
{
    if (userId == m_User->m_UserId)
        OnEventBehavior(userId, 0, text);
    else
        SendBehavior(userId, text);
}

void SGP_PresenceController::Presence_SetAvatarVisuals(DAB_Node* list)
{
    m_AvatarVisuals = list;
}

SGD_Visual* SGP_PresenceController::Presence_GetAvatarVisual(int32_t userId) const
{
    const DAB_Node* list = m_AvatarVisuals.Get();
    DAB_Node* node = list ? list->Node_GetChild(MOS_StringTemp(Text(std::to_string(userId).c_str())), 0) : nullptr;
    return RTTI_IsKindOf(node, SGD_Visual::GetStaticClass()) ? static_cast<SGD_Visual*>(node) : nullptr;
}

void SGP_PresenceController::OnEventBehavior(int32_t fid, int32_t, const String& val)
{
    if (SGD_Visual* visual = Presence_GetAvatarVisual(fid)) visual->BehaviorChanged.Event_Fire(val, int64_t(-1));
}

// ---- presence data ----

SGP_Roster* SGP_PresenceController::Presence_GetRoster() const
{
    DAB_Node* node = m_Roster.Get();
    return RTTI_IsKindOf(node, SGP_Roster::GetStaticClass()) ? static_cast<SGP_Roster*>(node) : nullptr;
}

SGP_Inventory* SGP_PresenceController::Presence_GetInventory() const
{
    DAB_Node* node = m_Inventory.Get();
    return RTTI_IsKindOf(node, SGP_Inventory::GetStaticClass()) ? static_cast<SGP_Inventory*>(node) : nullptr;
}

void SGP_PresenceController::Presence_SetData(SGP_Roster* roster, SGP_Inventory* inventory)
{
    m_Roster = roster;
    m_Inventory = inventory;
}

SGP_AnimationList* SGP_PresenceController::Presence_GetAnimationList() const
{
    DAB_Node* node = m_AnimationList.Get();
    return RTTI_IsKindOf(node, SGP_AnimationList::GetStaticClass()) ? static_cast<SGP_AnimationList*>(node)
                                                                    : nullptr;
}

void SGP_PresenceController::Presence_SetAnimationList(SGP_AnimationList* list)
{
    m_AnimationList = list;
}

int32_t SGP_PresenceController::Presence_GetBuddyStatus(int32_t userId) const
{
    const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), userId);
    if (!buddy) return 0;
    const char16_t* warning = nullptr;
    int32_t status = 10;
    switch (buddy->m_Relation)
    {
    case 0:
        status = buddy->m_ReverseRelation == 1 ? 2 : 0;
        break;
    case 1:
    {
        static const int32_t kByReverse[] = {3, 1, 5, 8, 9};
        const int32_t reverse = buddy->m_ReverseRelation;
        if (reverse >= 0 && reverse <= 4)
            status = kByReverse[reverse];
        else
            warning = u"illegal reverse relation";
        break;
    }
    case 2:
        status = 4;
        break;
    case 3:
        status = 6;
        break;
    case 4:
        status = 7;
        break;
    default:
        warning = u"illegal user relation";
        break;
    }
    if (warning)
    {
        RTTI_Class* cls = GetClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
            cls->Class_Log(RTTI_Class::LOG_WARN, "SGP_PresenceController::Presence_GetBuddyStatus",
                           MOS_StringTemp(warning));
    }
    return status;
}

void SGP_PresenceController::Presence_SendRequest(int32_t userId, int32_t roomId)
{
    SendInvitation(userId, roomId);
}

SGP_PresenceController::Text SGP_PresenceController::Presence_GetAutoLoginString(int32_t first)
{
    if (m_SessionKey.StringMemory_IsEmpty())
    {
        RTTI_Class* cls = GetClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
            cls->Class_Log(RTTI_Class::LOG_WARN, "SGP_PresenceController::Presence_GetAutoLoginString",
                           MOS_StringTemp(u"not yet available!"));
        return Text();
    }
    const Text lt(std::to_string(Presence_GetServerTimeMs() / 1000u).c_str());
    const Text ls(std::to_string(++m_AutoLoginSequence).c_str());
    Text mixed(m_AutoLoginSalt);
    mixed += m_SessionKey;
    mixed += lt;
    mixed += ls;
    NET_MD5_Context context;
    const Text lm = NET_MD5_DigestToHex(NET_MD5_DigestString(context, MOS_StringTemp(mixed)));
    Text out(first ? u"?lu=" : u"&lu=");
    out += m_LoginName;
    out += u"&lt=";
    out += lt;
    out += u"&ls=";
    out += ls;
    out += u"&lm=";
    out += lm;
    return out;
}

// ---- ignoring ----

bool SGP_PresenceController::Presence_IsIgnored(int32_t userId) const
{
    const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(Presence_GetRoster(), userId);
    return buddy && (buddy->m_Relation == 3 || buddy->m_ReverseRelation == 3);
}
