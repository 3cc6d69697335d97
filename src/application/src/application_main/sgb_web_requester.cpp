#include "application/src/application_main/sgb_web_requester.h"

#include "application/src/application_main/app_locale.h"
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_switch.h"
#include "asset/sga_asset_services.h"
#include "base/mos_unicode.h"
#include "base/os_log.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "net/net_net_code.h"
#include "platform/os_windows.h"
#include "port/net/net_http.h"
#include "runtime/rtti_heart_beat.h"
#include "web/spa_options.h"

#include <initializer_list>
#include <utility>

RTTI_DEFINE_CLASS(SGB_WebRequester, "SGB_WebRequester", DAB_Node)

namespace
{
using Text = SGB_WebRequester::Text;

Text Number(int64_t value)
{
    return Text(std::to_string(value).c_str());
}

bool IsHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A value as it goes into the form: kept when it is already URL-encoded (only unreserved
// characters and "%XX"), else encoded, so that no value can add a parameter.
Text FormValue(const Text& value)
{
    const char16_t* t = value.StringMemory_GetText();
    const int32_t n = value.StringMemory_GetLength();
    bool encoded = true;
    for (int32_t i = 0; i < n && encoded; ++i)
    {
        const char16_t c = t[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
            c == u'_' || c == u'.' || c == u'~')
            continue;
        if (c == u'%' && i + 2 < n && IsHex(t[i + 1]) && IsHex(t[i + 2]))
        {
            i += 2;
            continue;
        }
        encoded = false;
    }
    return encoded ? value : NET_NetCode_Encode(value);
}

const JSN_Node* Member(const JSN_Section* section, const char16_t* name)
{
    if (!section) return nullptr;
    const JSN_Section::Connector* member = section->Section_FindMember(name);
    return member ? member->Connector_GetChild() : nullptr;
}

const JSN_Section* SectionMember(const JSN_Section* section, const char16_t* name)
{
    const JSN_Node* member = Member(section, name);
    return member ? JSN_Node::Node_AsSection(member) : nullptr;
}

const JSN_Value* ValueMember(const JSN_Section* section, const char16_t* name)
{
    const JSN_Node* member = Member(section, name);
    return member ? JSN_Node::Node_AsValue(member) : nullptr;
}

Text TextMember(const JSN_Section* section, const char16_t* name)
{
    const JSN_Value* value = ValueMember(section, name);
    const JSN_String* text = value ? value->Value_GetStringPointer() : nullptr;
    return text ? Text(*text) : Text();
}

int32_t IntMember(const JSN_Section* section, const char16_t* name)
{
    const JSN_Value* value = ValueMember(section, name);
    if (!value) return 0;
    if (value->Value_GetKind() == JSN_Value::KIND_INTEGER) return int32_t(value->Value_GetInteger());
    if (value->Value_GetKind() == JSN_Value::KIND_BOOLEAN) return value->Value_GetFlag() ? 1 : 0;
    return 0;
}

// Signed decimal of a text; 0 without digits.
int32_t TextNumber(const Text& text)
{
    uint64_t value = 0;
    int32_t negative = 0;
    if (!text.StringT_ParseInteger(0, -1, value, negative)) return 0;
    if (value > 0x7FFFFFFFu) value = 0x7FFFFFFFu;
    return negative ? -int32_t(value) : int32_t(value);
}

void Replace(Text& text, const Text& secret)
{
    if (secret.StringMemory_GetLength() >= 1) text.Replace(secret, MOS_StringTemp(u"****"), 0x7FFFFFFF);
}

bool IsPrivateAddress(const std::string& host)
{
    if (host == "localhost" || host.ends_with(".localhost") || host.find(':') != std::string::npos)
        return true; // IPv6 literals are not used by the search hosts
    unsigned a, b, c, d;
    char rest;
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4) return false;
    return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168) || (a == 100 && b >= 64 && b <= 127) || a >= 224;
}
} // namespace

SGB_WebRequester::SGB_WebRequester()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGB_WebRequester::~SGB_WebRequester()
{
    // Installed by the application controller; a requester that ends first takes itself out.
    SGA_WebRequests::Role_Remove(this);
    SGP_PresenceWeb::Role_Remove(this);
    SGC_ChatTranslations::Role_Remove(this);
    SGX_AppletWeb::Role_Remove(this);
    if (m_RequestThread)
    {
        m_RequestThread->WebRequestThread_Stop();
        delete m_RequestThread;
        m_RequestThread = nullptr;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGB_WebRequester::WebRequester_Start()
{
    if (!m_RequestThread) m_RequestThread = new NET_WebRequestThread(APP_GetServices().webRequestSettings);
    if (RTTI_HeartBeat* beat = APP_GetServices().heartBeat)
        beat->HeartBeat_AddNode(this, 10, RTTI_HeartBeat::MODE_LATEST);
}

void SGB_WebRequester::WebRequester_Stop()
{
    if (RTTI_HeartBeat* beat = APP_GetServices().heartBeat) beat->HeartBeat_RemoveNode(this);
    if (m_RequestThread)
    {
        m_RequestThread->WebRequestThread_Stop();
        delete m_RequestThread;
        m_RequestThread = nullptr;
    }
}

Text SGB_WebRequester::Setting(const char16_t* path) const
{
    DAB_Node* root = const_cast<SGB_WebRequester*>(this)->Node_GetRoot();
    const auto* node = root ? root->FindNode<DAB_String>(path) : nullptr;
    return node ? Text(node->String_GetValue(0)) : Text();
}

Text SGB_WebRequester::WebRequester_MaskSecrets(const Text& text) const
{
    Text out(text);
    Replace(out, m_Token);
    Replace(out, m_LastSessionKey);
    Replace(out, m_LastClientKey);
    return out;
}

void SGB_WebRequester::Warn(const char* method, const Text& text) const
{
    GetStaticClass()->Class_Warn(method, MOS_StringTemp(WebRequester_MaskSecrets(text)));
}

Text SGB_WebRequester::WebRequester_GetCommonParameters()
{
    APP_Services& services = APP_GetServices();
    m_LastSessionKey = services.sessionKey ? services.sessionKey() : Text();
    m_LastClientKey = services.clientKey ? services.clientKey(1) : Text();
    Text time, zone, offset, minutes, version;
    if (OS_Windows* os = OS_GetInstance())
    {
        os->OS_GetLocalTimeAndZone(&time, &zone, &offset, &minutes);
        version = os->OS_GetVersionText(0);
    }
    Text out(u"&psessionkey=");
    out += FormValue(m_LastSessionKey);
    out += u"&ckey=";
    out += FormValue(m_LastClientKey);
    out += u"&client=";
    out += version;
    out += u"&timestamp=";
    out += time;
    out += u"&tzn=";
    out += NET_NetCode_Encode(zone);
    out += u"&tzop=";
    out += NET_NetCode_Encode(offset);
    out += u"&tzo=";
    out += NET_NetCode_Encode(minutes);
    return out;
}

void SGB_WebRequester::Send(WebRequest& request, const char16_t* path, const Text& own, const char16_t* tail)
{
    request.url = Setting(u"connection.webapiurl");
    if (!request.url.StringMemory_IsEmpty()) request.url += path;
    request.parameters = own;
    request.parameters += WebRequester_GetCommonParameters();
    if (tail) request.parameters += tail;
    if (m_RequestThread) m_RequestThread->SendRequest(request);
}

namespace
{
SGB_WebRequester::WebRequest NewRequest(int32_t type, uint64_t value = 0)
{
    SGB_WebRequester::WebRequest request;
    request.WebRequest_Reset();
    request.requestType = type;
    request.userValue = value;
    return request;
}

// Keys (each with its "=" and, but for the first, its "&") followed by their values.
Text Pairs(std::initializer_list<std::pair<const char16_t*, Text>> pairs)
{
    Text out;
    for (const auto& [key, value] : pairs)
    {
        out += key;
        out += value;
    }
    return out;
}
} // namespace

uint64_t SGB_WebRequester::WebRequester_RequestPresenceRouting(const Text& userId)
{
    const uint64_t id = ++m_RoutingRequests;
    WebRequest request = NewRequest(RT_PRESENCE_ROUTING, id);
    DAB_Node* options = APP_GetServices().options;
    const bool test = APP_Switch_IsTestServer() || SPA_GetTestServer(options) != 0;
    Send(request, u"/api2j/do/get_routing",
         Pairs({{test ? u"group=2&user_id=" : u"user_id=", FormValue(userId)}}));
    return id;
}

void SGB_WebRequester::WebRequester_RequestConfigCache(int32_t version)
{
    WebRequest request = NewRequest(RT_CONFIG_CACHE);
    Send(request, u"/api3/config_cache2", Pairs({{u"type=asset&version=", Number(version)}}));
}

void SGB_WebRequester::WebRequester_RequestTranslation(const Text& userText, uint64_t value, const Text& text)
{
    WebRequest request = NewRequest(RT_TRANSLATE, value);
    request.userText = userText;
    const Text language = APP_Locale ? APP_Locale->Locale_GetCode() : MOS_Locale::GetLanguageCode(0);
    Send(
        request, u"/api3/translate",
        Pairs({{u"q=", NET_NetCode_Encode(text)}, {u"&target=", language}, {u"&token=", FormValue(m_Token)}}));
}

bool SGB_WebRequester::IsAllowedDJAddress(const Text& url) const
{
    const std::string address = OS_NarrowBytes(url);
    if (address.compare(0, 8, "https://") != 0) return false;
    const std::string host = port::net::ParseUrl(address).host;
    if (host.empty() || IsPrivateAddress(host)) return false;
    DAB_Node* root = const_cast<SGB_WebRequester*>(this)->Node_GetRoot();
    const auto* hosts = root ? root->FindNode<DAB_String>(u"connection.djsearchhosts") : nullptr;
    for (int32_t row = 0; hosts && row < hosts->Value_GetCount(); ++row)
    {
        std::string allowed = OS_NarrowBytes(hosts->String_GetValue(row));
        for (char& c : allowed)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (!allowed.empty() && allowed == host) return true;
    }
    return false;
}

void SGB_WebRequester::WebRequester_RequestDJSearch(uint64_t value, const Text& url, const Text& parameters)
{
    WebRequest request = NewRequest(RT_DJ_SEARCH, value);
    request.method = NET_WebRequestThread::METHOD_GET;
    request.url = url;
    request.parameters = parameters;
    if (!IsAllowedDJAddress(url))
    {
        Text line(u"RT_DJ_SEARCH: address refused: ");
        line += OS_LogAddress(url);
        Warn("SGB_WebRequester::WebRequester_RequestDJSearch", line);
        return;
    }
    if (m_RequestThread) m_RequestThread->SendRequest(request);
}

void SGB_WebRequester::WebRequester_SendTutorial(const Text& type)
{
    WebRequest request = NewRequest(RT_TUTORIAL);
    Send(request, u"/api3/tutorial", Pairs({{u"type=", FormValue(type)}, {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_AddWishlistItem(int32_t itemId)
{
    WebRequest request = NewRequest(RT_WISHLIST_ADD);
    Send(request, u"/api3/wishes_add_item",
         Pairs({{u"id=", Number(itemId)}, {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_SendAnalytics(const Text& data)
{
    WebRequest request = NewRequest(RT_ANALYTICS);
    Send(request, u"/api3/analytics", Pairs({{u"dat=", FormValue(data)}, {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_RequestXPProgress()
{
    WebRequest request = NewRequest(RT_XP_PROGRESS);
    Send(request, u"/api3/xp_progress", Pairs({{u"token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_RequestItemBuy(uint64_t value, int32_t itemId, int32_t currency)
{
    WebRequest request = NewRequest(RT_SHOP_BUY, value);
    Send(request, u"/api3/shop_buy_item",
         Pairs({{u"id=", Number(itemId)}, {u"&curr=", Number(currency)}, {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_RequestTransferSignature(uint64_t value, const Text& fileName,
                                                             int32_t fileSize, const Text& fileHash)
{
    WebRequest request = NewRequest(RT_XFER_SIGNATURE, value);
    Send(request, u"/api3/xfer_signature",
         Pairs({{u"filename=", NET_NetCode_Encode(fileName)},
                {u"&filesize=", Number(fileSize)},
                {u"&filehash=", FormValue(fileHash)},
                {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_SendTransferSuccess(uint64_t value, int32_t transactionId,
                                                        const Text& policy)
{
    WebRequest request = NewRequest(RT_XFER_SUCCESS, value);
    Send(request, u"/api3/xfer_success",
         Pairs({{u"txid=", Number(transactionId)},
                {u"&policy=", FormValue(policy)},
                {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_RequestCrashSignature(uint64_t value, const Text& fileName,
                                                          int32_t fileSize, const Text& fileHash,
                                                          const Text& version)
{
    WebRequest request = NewRequest(RT_CRASH_SIGNATURE, value);
    Send(request, u"/api3/crash_signature",
         Pairs({{u"filename=", NET_NetCode_Encode(fileName)},
                {u"&filesize=", Number(fileSize)},
                {u"&filehash=", FormValue(fileHash)},
                {u"&version=", FormValue(version)},
                {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_SendCrashInfo(const Text& text, int32_t type, const Text& hardwareKey1,
                                                  const Text& hardwareKey2)
{
    WebRequest request = NewRequest(RT_CRASH_INFO);
    const auto& fingerprint = APP_GetServices().hardwareFingerprint;
    Send(request, u"/api3/crash_info",
         Pairs({{u"type=", Number(type)},
                {u"&text=", FormValue(text)},
                {u"&fingerprint=", NET_NetCode_Encode(fingerprint ? fingerprint() : Text())},
                {u"&hardwarekey1=", FormValue(hardwareKey1)},
                {u"&hardwarekey2=", FormValue(hardwareKey2)},
                {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_VerifyTransferSuccess(uint64_t value, int32_t transactionId,
                                                          const Text& policy)
{
    WebRequest request = NewRequest(RT_TEXTURE_VERIFY, value);
    Send(request, u"/api3/xfer_success",
         Pairs({{u"txid=", Number(transactionId)},
                {u"&policy=", FormValue(policy)},
                {u"&token=", FormValue(m_Token)}}),
         u"&check=1");
}

void SGB_WebRequester::WebRequester_RequestTextureSignature(uint64_t value, const Text& fileName,
                                                            int32_t fileSize)
{
    WebRequest request = NewRequest(RT_TEXTURE_SIGNATURE, value);
    Send(request, u"/api3/texture_signature",
         Pairs({{u"filename=", NET_NetCode_Encode(fileName)},
                {u"&filesize=", Number(fileSize)},
                {u"&token=", FormValue(m_Token)}}));
}

void SGB_WebRequester::WebRequester_SendTextureSuccess(uint64_t value, int32_t transactionId,
                                                       const Text& policy, const Text& meta)
{
    WebRequest request = NewRequest(RT_TEXTURE_SUCCESS, value);
    Send(request, u"/api3/texture_success",
         Pairs({{u"txid=", Number(transactionId)},
                {u"&policy=", FormValue(policy)},
                {u"&meta=", FormValue(meta)},
                {u"&token=", FormValue(m_Token)}}));
}

int SGB_WebRequester::WebRequester_DecodeResultString(const Text& reply, int32_t type, JSN_Json& document)
{
    static const char* const kMethod = "SGB_WebRequester::WebRequester_DecodeResultString";
    const Text typeText = Number(type);
    if (reply.StringMemory_IsEmpty())
    {
        Text line(u"empty result received (type ");
        line += typeText;
        line += u")";
        Warn(kMethod, line);
        return 0;
    }
    if (!document.Json_ReadFromString(JSN_ToView(reply), 0))
    {
        Text line(u"error decoding result (type ");
        line += typeText;
        line += u"): ";
        line += reply;
        Warn(kMethod, line);
        return 0;
    }
    const JSN_Value* flag = ValueMember(&document, u"error");
    const bool failed =
        flag && ((flag->Value_GetKind() == JSN_Value::KIND_BOOLEAN && flag->Value_GetFlag()) ||
                 (flag->Value_GetKind() == JSN_Value::KIND_INTEGER && flag->Value_GetInteger() != 0));
    if (!failed) return 1;
    const Text message = TextMember(&document, u"msg");
    const JSN_Section* messageSection = SectionMember(&document, u"msg");
    Text line;
    if (!message.StringMemory_IsEmpty())
    {
        line = u"request failed, reply msg = ";
        line += message;
        line += u", type = ";
        line += typeText;
    }
    else if (messageSection)
    {
        line = u"request failed. type = ";
        line += typeText;
        line += u", reason = ";
        line += TextMember(messageSection, u"reason");
        line += u", info = ";
        line += TextMember(messageSection, u"info");
    }
    else
    {
        line = u"request failed (no reply msg). type = ";
        line += typeText;
    }
    Warn(kMethod, line);
    return 0;
}

void SGB_WebRequester::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t, float, float)
{
    if (!m_RequestThread) return;
    WebRequest result;
    while (m_RequestThread && m_RequestThread->WebRequestThread_PopResult(result))
        if (!WebRequester_HandleResult(result)) return;
}

int SGB_WebRequester::WebRequester_HandleResult(const WebRequest& result)
{
    const int32_t type = result.requestType;
    const Text& reply = result.response;
    const uint64_t value = result.userValue;
    auto decode = [&](JSN_Json& document) { return WebRequester_DecodeResultString(reply, type, document); };
    switch (type)
    {
    case RT_PRESENCE_ROUTING:
    {
        // The answers below name this reply's request while they are fired.
        m_RoutingReplyId = value;
        JSN_Json document;
        if (decode(document))
        {
            const JSN_Section* message = SectionMember(&document, u"msg");
            if (!message)
            {
                PresenceServerAddressFailed.Event_Fire(Text(u"msg_not_found"));
                return 0;
            }
            const Text address = TextMember(message, u"presense_connection");
            if (address.StringMemory_IsEmpty())
            {
                PresenceServerAddressFailed.Event_Fire(Text(u"address_not_found"));
                return 0;
            }
            m_LastPresenceAddress = address;
            PresenceServerAddressReceived.Event_Fire(address);
            return 1;
        }
        if (reply.StringMemory_IsEmpty())
        {
            // The world's own address outlives an unreachable web API; the default host stands in
            // only until one was given.
            Text address = m_LastPresenceAddress;
            if (address.StringMemory_IsEmpty())
            {
                address = Setting(u"connection.presencehost");
                address += u":";
                address += Number(PRESENCE_PORT);
            }
            PresenceServerAddressReceived.Event_Fire(address);
        }
        else
            PresenceServerAddressFailed.Event_Fire(Text(u"decode_result"));
        return 0;
    }
    case RT_CONFIG_CACHE:
    {
        JSN_Json document;
        if (!decode(document))
        {
            CacheAssetDataFailed.Event_Fire(
                Text(reply.StringMemory_IsEmpty() ? u"empty_result" : u"decode_result"));
            return 0;
        }
        const JSN_Section* message = SectionMember(&document, u"msg");
        if (!message)
        {
            CacheAssetDataFailed.Event_Fire(Text(u"msg_not_found"));
            return 0;
        }
        const Text kind = TextMember(message, u"type");
        const int32_t version = TextNumber(TextMember(message, u"version"));
        const JSN_Node* assetsMember = Member(message, u"assets");
        const JSN_Array* assets = assetsMember ? JSN_Node::Node_AsArray(assetsMember) : nullptr;
        if (MOS_StringTemp(kind).StringTemp_CompareNoCase(MOS_StringTemp(u"asset")) != 0)
        {
            CacheAssetDataFailed.Event_Fire(Text(u"illegal_type"));
            return 0;
        }
        if (!assets)
        {
            CacheAssetDataFailed.Event_Fire(Text(u"no_data"));
            return 0;
        }
        CacheAssetDataReceived.Event_Fire(uint32_t(version), assets);
        return 1;
    }
    case RT_TRANSLATE:
    {
        JSN_Json document;
        const Text translated =
            decode(document) ? TextMember(SectionMember(&document, u"msg"), u"translatedText") : Text();
        if (translated.StringMemory_IsEmpty()) return 0;
        TranslationReceived.Event_Fire(result.userText, value,
                                       NET_WebRequestThread::WebRequestThread_UnescapeText(translated));
        return 1;
    }
    case RT_DJ_SEARCH:
    {
        Text error = result.error;
        std::string bytes = OS_NarrowBytes(reply);
        if (bytes.size() > size_t(MAX_DJ_REPLY))
        {
            bytes.clear();
            if (error.StringMemory_IsEmpty()) error = u"reply too large";
        }
        if (bytes.empty() || !error.StringMemory_IsEmpty())
        {
            Text line(u"RT_DJ_SEARCH: empty or error result received: ");
            line += error;
            Warn("SGB_WebRequester::RTTI_HeartBeatHandler", line);
        }
        Text text;
        MOS_StringT_SetFromUTF8(text, bytes.data(), int32_t(bytes.size()));
        DJSearchReceived.Event_Fire(value, text, error);
        return 1;
    }
    case RT_TUTORIAL:
    case RT_ANALYTICS:
        return 1;
    case RT_WISHLIST_ADD:
    {
        JSN_Json document;
        if (!decode(document)) return 0;
        WishlistItemAdded.Event_Fire(reply);
        return 1;
    }
    case RT_XP_PROGRESS:
    {
        JSN_Json document;
        const JSN_Section* message = decode(document) ? SectionMember(&document, u"msg") : nullptr;
        if (!message) return 0;
        m_LevelCurrXp = IntMember(message, u"level_curr_xp");
        m_LevelNextXp = IntMember(message, u"level_next_xp");
        m_LevelUpXp = IntMember(message, u"level_up_xp");
        m_LevelPercent = IntMember(message, u"level_percent");
        XPProgressUpdateReceived.Event_Fire();
        return 1;
    }
    case RT_SHOP_BUY:
    {
        JSN_Json document;
        if (!decode(document)) return 0;
        ItemBuyReceived.Event_Fire(value);
        return 1;
    }
    case RT_XFER_SIGNATURE:
    {
        JSN_Json document;
        FileTransferDataReceived.Event_Fire(value, decode(document) ? reply : Text());
        return 1;
    }
    case RT_XFER_SUCCESS:
    {
        JSN_Json document;
        const JSN_Section* message = decode(document) ? SectionMember(&document, u"msg") : nullptr;
        if (!message) return 0;
        FileTransferSuccessReceived.Event_Fire(value, TextMember(message, u"url"));
        return 1;
    }
    case RT_CRASH_SIGNATURE:
    {
        JSN_Json document;
        if (!decode(document)) return 0;
        CrashDumpUploadDataReceived.Event_Fire(value, reply);
        return 1;
    }
    case RT_CRASH_INFO:
    {
        JSN_Json document;
        return decode(document);
    }
    case RT_TEXTURE_VERIFY:
    {
        JSN_Json document;
        if (decode(document))
        {
            TextureUploadVerifyReceived.Event_Fire(value, Text(u"ok"));
            return 1;
        }
        const JSN_Section* message = SectionMember(&document, u"msg");
        Text reason;
        if (message)
        {
            reason = TextMember(message, u"reason");
            if (!Member(message, u"reason")) reason = u"unknown";
        }
        TextureUploadVerifyReceived.Event_Fire(value, reason);
        return 1;
    }
    case RT_TEXTURE_SIGNATURE:
    {
        JSN_Json document;
        TextureUploadDataReceived.Event_Fire(value, decode(document) ? reply : Text());
        return 1;
    }
    case RT_TEXTURE_SUCCESS:
    {
        JSN_Json document;
        TextureUploadFinishReceived.Event_Fire(value, decode(document) ? reply : Text());
        return 1;
    }
    default:
    {
        Text line(u"unhandled request type: ");
        if (type == RT_NUMOF)
            line += u"RT_NUMOF";
        else
            line += Number(type);
        Warn("SGB_WebRequester::RTTI_HeartBeatHandler", line);
        return 1;
    }
    }
}

SGP_PresenceWeb::Events SGB_WebRequester::PresenceWeb_GetEvents()
{
    SGP_PresenceWeb::Events events;
    events.cacheAssetDataReceived = &CacheAssetDataReceived;
    events.cacheAssetDataFailed = &CacheAssetDataFailed;
    events.itemBuyReceived = &ItemBuyReceived;
    events.presenceServerAddressReceived = &PresenceServerAddressReceived;
    events.presenceServerAddressFailed = &PresenceServerAddressFailed;
    return events;
}

uint64_t SGB_WebRequester::PresenceWeb_RequestPresenceRouting(const Text& userId)
{
    return WebRequester_RequestPresenceRouting(userId);
}

void SGB_WebRequester::PresenceWeb_RequestItemBuy(uint64_t transaction, int32_t templateId, int32_t currency)
{
    WebRequester_RequestItemBuy(transaction, templateId, currency);
}

void SGB_WebRequester::PresenceWeb_SendCrashInfo(const Text& text, int32_t type, const Text& key1,
                                                 const Text& key2)
{
    WebRequester_SendCrashInfo(text, type, key1, key2);
}

RTTI_Node* SGB_WebRequester::WebRequests_GetSender()
{
    return this;
}

SGA_WebRequests::ReplyEvent* SGB_WebRequester::WebRequests_GetReply(Reply which)
{
    switch (which)
    {
    case REPLY_FILE_TRANSFER_DATA:
        return &FileTransferDataReceived;
    case REPLY_FILE_TRANSFER_SUCCESS:
        return &FileTransferSuccessReceived;
    case REPLY_CRASH_DUMP_UPLOAD_DATA:
        return &CrashDumpUploadDataReceived;
    case REPLY_TEXTURE_UPLOAD_VERIFY:
        return &TextureUploadVerifyReceived;
    case REPLY_TEXTURE_UPLOAD_DATA:
        return &TextureUploadDataReceived;
    case REPLY_TEXTURE_UPLOAD_FINISH:
        return &TextureUploadFinishReceived;
    }
    return nullptr;
}
