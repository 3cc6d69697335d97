#include "web/spa_web_interface.h"

#include "base/mat_rng_uniform.h"
#include "chat/chat_proxy.h"
#include "data/jsn_json.h"
#include "files/mos_shuffle.h"
#include "net/net_md5.h"
#include "net/net_url.h"
#include "platform/os_time.h"
#include "presence/sgd_object.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_marshaler_base.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_scene_services.h"
#include "web/net_web_browser_cef.h"

#include <algorithm>

RTTI_DEFINE_CLASS(SPA_WebInterface, "SPA_WebInterface", DAB_Node)

namespace
{
using SpaText = SPA_WebInterface::Text;

SPA_WebInterface* g_SpaInstance = nullptr;

const char* const kSpaToClientNames[SPA_WebInterface::W2C_COUNT] = {
    "w2c_hello",
    "w2c_reload",
    "w2c_external_url",
    "w2c_request_garbage_collection",
    "w2c_config_set",
    "w2c_config_get",
    "w2c_auth_login",
    "w2c_auth_logout",
    "w2c_state",
    "w2c_browser_offset",
    "w2c_scene_edit",
    "w2c_scene_options",
    "w2c_scene_invite",
    "w2c_face_element",
    "w2c_face_view",
    "w2c_face_update_value",
    "w2c_face_submit",
    "w2c_face_reset",
    "w2c_equip_anim",
    "w2c_play_anim",
    "w2c_stop_anim",
    "w2c_try_anim",
    "w2c_equip_item",
    "w2c_try_item2",
    "w2c_try_reset",
    "w2c_observe_item",
    "w2c_usermarker_set",
    "w2c_usermarker_clr",
    "w2c_input_event",
    "w2c_input_touchsensitivity",
    "w2c_input_camerarotation",
    "w2c_input_drag_setup",
    "w2c_input_controls_setup",
    "w2c_input_controls_setup_ar",
    "w2c_input_controls_setup_autoreset",
    "w2c_input_sniper_setup",
    "w2c_input_sniper_cancel",
    "w2c_dj_state",
    "w2c_dj_view_region",
    "w2c_dj_ticker",
    "w2c_quiz_state",
    "w2c_device_orientation",
    "w2c_poke_size",
    "w2c_render_selected_user",
    "w2c_render_suspend",
    "w2c_render_resume",
    "w2c_render_timeslice",
    "w2c_pointer_size",
    "w2c_render_avatar_transform",
    "w2c_imageeditor_selectmedia",
    "w2c_imageeditor_set_media",
    "w2c_imageeditor_set_canvas",
    "w2c_imageeditor_set_auto_adjustment",
    "w2c_imageeditor_set_controls",
    "w2c_imageeditor_crop",
    "w2c_imageeditor_reset",
    "w2c_imageeditor_filter",
    "w2c_textureeditor_preview_state",
    "w2c_textureeditor_set_texture",
    "w2c_textureeditor_blend_texture",
    "w2c_textureeditor_print",
    "w2c_grab_avatar",
    "w2c_media_upload_image",
    "w2c_upload_file",
    "w2c_api",
    "w2c_tunnel",
    "w2c_generic_callback",
    "w2c_itemi_meta",
    "w2c_itemi_inspect",
    "w2c_itemi_active",
    "w2c_itemi_drag_start",
    "w2c_host",
    "c2w_network_state",
    "c2w_keyboard_debug_cmd",
    "p2c_ar_state",
    "w2c_play_sound",
    "w2c_stop_sound",
    "p2c_scrape",
    "w2c_petparty_auto_aim",
    "w2c_canvas_watermark",
    "w2c_assettool",
};

// Value 46 has no name.
const char* const kClientToSpaNames[SPA_WebInterface::C2W_COUNT] = {
    "c2p_application_load",
    "c2p_screenshot",
    "c2w_external_url",
    "c2w_console",
    "c2w_console_static",
    "c2w_fps",
    "c2w_hud_watch",
    "c2w_event_noti",
    "c2w_noti",
    "c2w_tunnel",
    "c2w_upload_file",
    "c2w_breadcrumb",
    "c2w_config_set",
    "c2w_memory_status",
    "c2w_ping",
    "c2w_state",
    "c2w_version",
    "c2w_ckey",
    "c2w_presence_connection",
    "c2w_presence_connection_info",
    "c2w_scene_connection",
    "c2w_scene_enter",
    "c2w_scene_error",
    "c2w_scene_leave",
    "c2w_scene_state",
    "c2w_scene_edit",
    "c2w_scene_edit_cursor",
    "c2w_scene_edit_options",
    "c2w_scene_invite",
    "c2w_context_user",
    "c2w_item_equip",
    "c2w_face_init",
    "c2w_face_element",
    "c2w_face_view",
    "c2w_context_itemi",
    "c2w_observe_item",
    "c2w_imageeditor_selectmedia",
    "c2w_imageeditor_crop",
    "c2w_imageeditor_filtering",
    "c2w_textureeditor_item_ready",
    "c2w_textureeditor_preview_state",
    "c2w_textureeditor_set_texture",
    "c2w_textureeditor_blend_texture",
    "c2w_textureeditor_print",
    "c2w_item_item_ready",
    "c2w_grab_avatar",
    nullptr,
    "c2w_generic_menu",
    "c2w_itemi_put",
    "c2w_itemi_picked",
    "c2w_itemi_active",
    "c2w_itemi_inspect",
    "c2p_scrape",
    "c2w_assettool",
};

// A name for a log line: at most 64 units.
SpaText SpaCut(const SpaText& name)
{
    const int32_t n = std::min<int32_t>(name.StringMemory_GetLength(), 64);
    return SpaText(MOS_StringTemp(name.StringMemory_GetText(), n));
}

// "scheme://host[:port]" of an address, without user, path, query or fragment.
SpaText SpaOrigin(const SpaText& address)
{
    const MOS_StringTemp view(address);
    const int32_t scheme = address.FindText(MOS_StringTemp(u"://"), 0);
    if (scheme < 0) return SpaCut(address);
    int32_t end = scheme + 3;
    int32_t hostStart = end;
    while (end < view.m_Length && view.m_Text[end] != u'/' && view.m_Text[end] != u'?' &&
           view.m_Text[end] != u'#')
    {
        if (view.m_Text[end] == u'@') hostStart = end + 1;
        ++end;
    }
    SpaText out(MOS_StringTemp(view.m_Text, scheme + 3));
    out += MOS_StringTemp(view.m_Text + hostStart, std::min<int32_t>(end - hostStart, 256));
    return out;
}

int SpaTakeReply(ANW_Marshaler_Base* connection, uint64_t transactionId, const SpaText& name,
                 const SpaText& body)
{
    SPA_WebInterface* bridge = g_SpaInstance;
    return bridge ? bridge->WebInterface_TakeApiReply(connection, transactionId, name, body) : 0;
}

// ---- the client key ----

struct SpaClientKeyState
{
    OS_CriticalSection lock;
    int64_t lastBuild = 0;
    SpaText key;
    SpaText scrambled;
    int64_t (*now)() = nullptr;
};

SpaClientKeyState& SpaKeyState()
{
    static SpaClientKeyState state;
    return state;
}

const MOS_Shuffle& SpaKeyShuffle()
{
    static const MOS_Shuffle shuffle(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 0);
    return shuffle;
}

int64_t SpaKeyNow(SpaClientKeyState& state)
{
    if (state.now) return state.now();
    OS_Time* clock = OS_ApplicationTime.load();
    if (!clock) return 0;
    return clock->Time_GetCreationTime() + static_cast<int64_t>(clock->Time_GetSeconds());
}
} // namespace

// ---- name tables and dispatch registration ----

SPA_WebInterface::ClientToSpaNames* SPA_WebInterface::GetClientToSpaNames()
{
    static ClientToSpaNames table("SPA_WebInterface::CLIENT_TO_SPA", {});
    return &table;
}

SPA_WebInterface::SpaToClientNames* SPA_WebInterface::GetSpaToClientNames()
{
    static SpaToClientNames table("SPA_WebInterface::SPA_TO_CLIENT", {});
    return &table;
}

SPA_WebInterface::SPA_WebInterface()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Held.value = C2W_COUNT;
    SpaToClientNames* in = GetSpaToClientNames();
    for (int32_t i = 0; i < W2C_COUNT; ++i)
        in->EnumByString_SetString(static_cast<uint32_t>(i), MOS_StringTemp(SpaText(kSpaToClientNames[i])));
    ClientToSpaNames* out = GetClientToSpaNames();
    for (int32_t i = 0; i < C2W_COUNT; ++i)
        if (kClientToSpaNames[i])
            out->EnumByString_SetString(static_cast<uint32_t>(i),
                                        MOS_StringTemp(SpaText(kClientToSpaNames[i])));
    EVS_Connect(MessageSendToSPA, this, this, m_SendHandler, &SPA_WebInterface::OnSendToSPAImplementation);
    g_SpaInstance = this;
    ANW_SetWebReplyHook(&SpaTakeReply);
}

SPA_WebInterface::~SPA_WebInterface()
{
    WebInterface_Stop();
    while (CON_ListDLL<MessageFromSPA>::Node* node = m_Deferred.ListDLL_GetFirst())
        delete node->Node_GetItem();
    {
        OS_CriticalSectionGuard<OS_CriticalSection> guard(&m_OutgoingLock);
        while (CON_ListDLL<MessageToSPA>::Node* node = m_Outgoing.ListDLL_GetFirst())
            delete node->Node_GetItem();
    }
    m_Attached.clear();
    if (g_SpaInstance == this)
    {
        g_SpaInstance = nullptr;
        ANW_SetWebReplyHook(nullptr);
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SPA_WebInterface* SPA_WebInterface::GetInstance()
{
    return g_SpaInstance;
}

void SPA_WebInterface::WebInterface_Log(int32_t level, const char* method, const MOS_StringTemp& text)
{
    GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

// ---- life ----

void SPA_WebInterface::WebInterface_Start(RTTI_HeartBeat* heartBeat)
{
    if (!heartBeat) heartBeat = SGS_GetSceneServices().heartBeat;
    if (heartBeat && !m_HeartBeat)
    {
        heartBeat->HeartBeat_AddNode(this, 60, RTTI_HeartBeat::MODE_LATEST);
        heartBeat->HeartBeat_AddNode(this, 1, RTTI_HeartBeat::MODE_LATEST);
        m_HeartBeat = heartBeat;
    }
    if (ChatProxy* store = ChatProxy::GetInstance())
        store->ChatProxy_SetAnswerSink([this](uint64_t requestId, const Text& command, const Text& answer)
                                       { DeliverTunnel(0, requestId, command, answer); });
}

void SPA_WebInterface::WebInterface_Stop()
{
    if (m_HeartBeat) m_HeartBeat->HeartBeat_RemoveNode(this);
    m_HeartBeat = nullptr;
    if (ChatProxy* store = ChatProxy::GetInstance()) store->ChatProxy_SetAnswerSink(nullptr);
}

void SPA_WebInterface::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float, float)
{
    if (rate == 1)
        WebInterface_SendClientKey();
    else if (rate == 60)
    {
        WebInterface_PumpMessagesToSPA();
        WebInterface_PumpMessagesFromSPA();
    }
}

// ---- sending ----

int32_t SPA_WebInterface::WebInterface_QueueOutgoing(int32_t value, const Text& name, const Text& text)
{
    if (name.StringMemory_IsEmpty()) return 0;
    if (!(m_Flags & FLAG_BROWSER_READY))
    {
        Text line(u"Browser not ready yet for: ");
        line += name;
        WebInterface_Log(RTTI_Class::LOG_DEBUG, "SPA_WebInterface::WebInterface_SendMessageToSPA", line);
        return 0;
    }
    auto* record = new MessageToSPA;
    record->value = value;
    record->name = name;
    record->text = text;
    OS_CriticalSectionGuard<OS_CriticalSection> guard(&m_OutgoingLock);
    m_Outgoing.ListDLL_AppendNode(&record->link);
    return 1;
}

int32_t SPA_WebInterface::WebInterface_SendMessageToSPA(const Text& name, const Text& text)
{
    return WebInterface_QueueOutgoing(C2W_COUNT, name, text);
}

int32_t SPA_WebInterface::WebInterface_SendMessage(int32_t value, const Text& text)
{
    return WebInterface_QueueOutgoing(
        value, GetClientToSpaNames()->EnumByString_GetString(static_cast<uint32_t>(value)), text);
}

int32_t SPA_WebInterface::WebInterface_SendJson(int32_t value, const JSN_Json& document)
{
    return WebInterface_SendMessage(value, document.Json_WriteToString(1));
}

void SPA_WebInterface::WebInterface_SendPending(const MessageToSPA& record)
{
    if (record.value == C2W_COUNT)
        WebInterface_SendMessageToSPA(record.name, record.text);
    else
        WebInterface_SendMessage(record.value, record.text);
}

void SPA_WebInterface::WebInterface_ClearHeld()
{
    m_Held.value = C2W_COUNT;
    m_Held.name = Text();
    m_Held.text = Text();
}

int32_t SPA_WebInterface::WebInterface_GetOutgoingCount()
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(&m_OutgoingLock);
    return m_Outgoing.ListDLL_GetCount();
}

int32_t SPA_WebInterface::WebInterface_SendItemContext(DAB_Node* item, int64_t sceneId, const Text& action)
{
    JSN_Json document;
    document.Section_SetInteger(u"scene_id", sceneId);
    document.Section_SetString(u"action", action);
    auto* object =
        item && RTTI_IsKindOf(item, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(item) : nullptr;
    if (!object)
        document.Section_SetInteger(u"id", 0);
    else
    {
        document.Section_SetInteger(u"id", object->m_ObjectId);
        document.Section_SetString(u"type", object->m_Type);
        document.Section_SetString(u"slots", object->m_SlotNames);
        document.Section_SetString(u"image", object->m_Image);
        document.Section_SetInteger(u"owner_id", object->m_OwnerId);
        document.Section_SetString(u"meta", object->m_Meta);
        document.Section_SetString(u"metat", object->m_TemplateMeta);
        document.Section_SetString(u"name", object->m_Name);
    }
    return WebInterface_SendJson(C2W_CONTEXT_ITEMI, document);
}

void SPA_WebInterface::WebInterface_PumpMessagesToSPA()
{
    CON_ListDLL<MessageToSPA> pass;
    {
        OS_CriticalSectionGuard<OS_CriticalSection> guard(&m_OutgoingLock);
        pass.ListDLL_AppendAll(m_Outgoing);
    }
    while (CON_ListDLL<MessageToSPA>::Node* node = pass.ListDLL_GetFirst())
    {
        MessageToSPA* record = node->Node_GetItem();
        if (record->name.StringMemory_IsEmpty() && record->value != C2W_COUNT)
            record->name =
                GetClientToSpaNames()->EnumByString_GetString(static_cast<uint32_t>(record->value));
        if ((m_Flags & FLAG_WEB_LOGIN) || record->value != C2W_PRESENCE_CONNECTION)
        {
            if (!record->name.StringMemory_IsEmpty())
            {
                const Text* name = &record->name;
                const Text* text = &record->text;
                MessageSendToSPA.Event_Fire(name, text);
            }
        }
        else
        {
            m_Held.value = record->value;
            m_Held.name = record->name;
            m_Held.text = record->text;
        }
        delete record;
    }
}

void SPA_WebInterface::WebInterface_QueueMessageFromSPA(int32_t value, const Text& text)
{
    if (m_Deferred.ListDLL_GetCount() >= kMaxDeferred)
    {
        Text line(u"deferred queue full: ");
        line += GetSpaToClientNames()->EnumByString_GetString(static_cast<uint32_t>(value));
        WebInterface_Log(RTTI_Class::LOG_WARN, "SPA_WebInterface::WebInterface_QueueMessageFromSPA", line);
        return;
    }
    auto* record = new MessageFromSPA;
    record->value = value;
    record->text = text;
    m_Deferred.ListDLL_AppendNode(&record->link);
}

void SPA_WebInterface::WebInterface_PumpMessagesFromSPA()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (!presence || !presence->Marshaler_IsConnected()) return;
    CON_ListDLL<MessageFromSPA> pass;
    pass.ListDLL_AppendAll(m_Deferred);
    while (CON_ListDLL<MessageFromSPA>::Node* node = pass.ListDLL_GetFirst())
    {
        MessageFromSPA* record = node->Node_GetItem();
        WebInterface_HandleMessageFromSPA(record->value, record->text);
        delete record;
    }
}

void SPA_WebInterface::WebInterface_SendClientKey()
{
    if (!(m_Flags & FLAG_BROWSER_READY)) return;
    const Text key = SPA_GetClientKey(0);
    if (key.StringMemory_IsEmpty()) return;
    JSN_Json document;
    document.Section_SetString(u"ckey", key);
    WebInterface_SendJson(C2W_CKEY, document);
}

// ---- the road between pages and the bridge ----

void SPA_WebInterface::WebInterface_AttachBrowser(NET_WebBrowserCef* browser)
{
    if (!browser) return;
    for (const auto& a : m_Attached)
        if (a->browser == browser) return;
    auto attached = std::make_unique<Attached>();
    attached->browser = browser;
    EVS_Connect(browser->CallbackWebToClient, browser, this, attached->callHandler,
                &SPA_WebInterface::OnPageCallImplementation);
    m_Attached.push_back(std::move(attached));
}

void SPA_WebInterface::WebInterface_DetachBrowser(NET_WebBrowserCef* browser)
{
    if (m_Host == browser) m_Host = nullptr;
    std::erase_if(m_Attached,
                  [browser](const std::unique_ptr<Attached>& a) { return a->browser == browser; });
}

void SPA_WebInterface::OnPageCallImplementation(const EVS_RecordT<const Text*, const Text*>& record)
{
    for (const auto& a : m_Attached)
        if (&a->browser->CallbackWebToClient == record.m_Event)
        {
            const Text* name = record.Arg<0>();
            const Text* text = record.Arg<1>();
            if (name && text) WebInterface_ReceiveFromPage(a->browser, *name, *text);
            return;
        }
}

bool SPA_WebInterface::RefusalLoggedRecently(const Text& caller, const Text& name)
{
    const double now = OS_GetApplicationSeconds();
    if (m_Refusals.size() > 256) m_Refusals.clear();
    auto key = std::make_pair(std::u16string(caller.StringMemory_GetText(), caller.StringMemory_GetLength()),
                              std::u16string(name.StringMemory_GetText(), name.StringMemory_GetLength()));
    auto found = m_Refusals.find(key);
    if (found != m_Refusals.end() && now - found->second < 1.0) return true;
    m_Refusals[key] = now;
    return false;
}

int32_t SPA_WebInterface::WebInterface_ReceiveFromPage(NET_WebBrowserCef* browser, const Text& name,
                                                       const Text& text)
{
    static const char* const kMethod = "SPA_WebInterface::WebInterface_ReceiveFromPage";
    if (!browser) return 0;
    if (name.StringMemory_GetLength() > kMaxNameUnits)
    {
        WebInterface_Log(RTTI_Class::LOG_WARN, kMethod,
                         MOS_StringTemp(u"web message refused: name too long"));
        return 0;
    }
    if (text.StringMemory_GetLength() > kMaxTextUnits)
    {
        Text line(u"web message refused: text too long: ");
        line += SpaCut(name);
        WebInterface_Log(RTTI_Class::LOG_WARN, kMethod, line);
        return 0;
    }
    const Text& caller = browser->GetPageCallURL();
    if (!NET_URL_IsOwnSite(MOS_StringTemp(caller)))
    {
        const Text origin = SpaOrigin(caller);
        const Text shortName = SpaCut(name);
        if (!RefusalLoggedRecently(origin, shortName))
        {
            Text line(u"web message refused: ");
            line += shortName;
            line += u" from ";
            line += origin;
            WebInterface_Log(RTTI_Class::LOG_WARN, kMethod, line);
        }
        return 0;
    }
    const int32_t value = GetSpaToClientNames()->EnumByString_GetEnumByString(MOS_StringTemp(name), -1);
    if (value < 0)
    {
        Text line(u"unknown web message: ");
        line += SpaCut(name);
        WebInterface_Log(RTTI_Class::LOG_DEBUG, kMethod, line);
        return 0;
    }
    m_Host = browser;
    return WebInterface_HandleMessageFromSPA(value, text);
}

void SPA_WebInterface::OnSendToSPAImplementation(const EVS_RecordT<const Text*, const Text*>& record)
{
    const Text* name = record.Arg<0>();
    const Text* text = record.Arg<1>();
    if (!name || !text) return;
    if (!m_Host)
    {
        Text line(u"no host for: ");
        line += *name;
        WebInterface_Log(RTTI_Class::LOG_DEBUG, "SPA_WebInterface::OnSendToSPAImplementation", line);
        return;
    }
    if (!NET_URL_IsOwnSite(MOS_StringTemp(m_Host->GetCurrentURL())))
    {
        Text line(u"host is not an own page: ");
        line += *name;
        WebInterface_Log(RTTI_Class::LOG_DEBUG, "SPA_WebInterface::OnSendToSPAImplementation", line);
        return;
    }
    m_Host->CallClientToWeb(*name, *text);
}

void SPA_WebInterface::DeliverTunnel(int64_t sceneId, uint64_t requestId, const Text& command,
                                     const Text& answer)
{
    if (!m_Host || !NET_URL_IsOwnSite(MOS_StringTemp(m_Host->GetCurrentURL())))
    {
        Text line(u"host is not an own page: ");
        line += SpaCut(command);
        WebInterface_Log(RTTI_Class::LOG_DEBUG, "SPA_WebInterface::DeliverTunnel", line);
        return;
    }
    m_Host->TunnelAPICallToWeb(sceneId, requestId, command, answer);
}

void SPA_WebInterface::WebInterface_RememberApiCall(ANW_Marshaler_Base* connection, uint64_t transactionId,
                                                    int64_t sceneId)
{
    if (!connection || transactionId == 0) return;
    if (m_Calls.size() >= kMaxRememberedCalls) m_Calls.pop_front();
    m_Calls.push_back({connection, transactionId, sceneId});
}

int32_t SPA_WebInterface::WebInterface_TakeApiReply(ANW_Marshaler_Base* connection, uint64_t transactionId,
                                                    const Text& name, const Text& body)
{
    for (auto call = m_Calls.begin(); call != m_Calls.end(); ++call)
    {
        if (call->transactionId != transactionId || call->connection != connection) continue;
        const int64_t sceneId = call->sceneId;
        m_Calls.erase(call);
        DeliverTunnel(sceneId, transactionId, name, body);
        return 1;
    }
    return 0;
}

// ---- the client key ----

MOS_StringT<24, 1> SPA_GetClientKey(int32_t force)
{
    SpaClientKeyState& state = SpaKeyState();
    OS_CriticalSectionGuard<OS_CriticalSection> guard(&state.lock);
    if (state.scrambled.StringMemory_IsEmpty()) return SpaText();
    const int64_t now = SpaKeyNow(state);
    if (!force && now - state.lastBuild < 300) return SpaText();
    state.lastBuild = now;
    // The first draw of MT19937 under its standard initialisation of the seed, as the web API
    // draws its numbers: the first word of the first twist, tempered.
    uint32_t words[398];
    words[0] = static_cast<uint32_t>(now);
    for (uint32_t i = 1; i <= 397; ++i) words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
    const uint32_t y = (words[0] & 0x80000000u) | (words[1] & 0x7FFFFFFFu);
    const uint32_t first = words[397] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    const uint32_t random = MAT_RNG_Uniform::Temper(first) % 1000000u + 1u;
    std::u16string secret;
    const std::u16string_view scrambled(state.scrambled.StringMemory_GetText(),
                                        static_cast<size_t>(state.scrambled.StringMemory_GetLength()));
    SpaKeyShuffle().Shuffle_Apply(secret, scrambled, 1, 0);
    const SpaText seconds(now);
    const SpaText number(random);
    SpaText material(MOS_StringTemp(secret.data(), static_cast<int32_t>(secret.size())));
    material += seconds;
    material += number;
    NET_MD5_Context context;
    SpaText key = NET_MD5_DigestToHex(NET_MD5_DigestString(context, MOS_StringTemp(material)));
    key += u"-";
    key += seconds;
    key += u"-";
    key += number;
    state.key = key;
    return key;
}

void SPA_SetClientKeySecret(const MOS_StringT<24, 1>& scrambled)
{
    SpaClientKeyState& state = SpaKeyState();
    OS_CriticalSectionGuard<OS_CriticalSection> guard(&state.lock);
    state.scrambled = scrambled;
}

void SPA_SetClientKeyClock(int64_t (*now)())
{
    SpaClientKeyState& state = SpaKeyState();
    OS_CriticalSectionGuard<OS_CriticalSection> guard(&state.lock);
    state.now = now;
}

void SPA_ResetClientKey()
{
    SpaClientKeyState& state = SpaKeyState();
    OS_CriticalSectionGuard<OS_CriticalSection> guard(&state.lock);
    state.lastBuild = 0;
    state.key = SpaText();
}
