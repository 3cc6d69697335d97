// Web messages of the session: announcing and reloading, the external address, client settings,
// the login token, logging in and out, the engine state, the asset time slice, the asset host
// and the network type.
#include "asset/sga_asset_data_loader.h"
#include "base/mos_file_name.h"
#include "data/dab_value.h"
#include "net/net_url.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/spa_messages.h"
#include "web/spa_options.h"

#include <algorithm>

namespace
{
using SessionText = SPA_WebInterface::Text;
const char* const kSessionMethod = "SPA_WebInterface::WebInterface_HandleMessageFromSPA";

constexpr int32_t kMaxExternalAddress = 8 * 1024;
constexpr int32_t kMaxFeatureListUnits = 4 * 1024;
constexpr int32_t kMaxFeatureListItems = 64;

// The position is the quality number, 0 for off up to 4 for ultra. SessionConfigSet turns words
// into positions and SessionConfigGet turns them back, so the order must match the stored numbers.
const char16_t* const kRenderQualities[] = {u"off", u"low", u"medium", u"high", u"ultra"};
// Indexed by ENGINE_STATE, so the names must keep the order of the enum. If ES_COUNT grows without
// a name being added, the last entry is a null pointer, which SessionState would then compare
// with.
const char16_t* const kEngineStates[SPA_WebInterface::ES_COUNT] = {
    u"default", u"avatar",      u"closet",        u"face", u"presence", u"scene",    u"userprofile",
    u"model",   u"imageeditor", u"textureeditor", u"shop", u"item",     u"assettool"};

// Also false while there is no presence controller yet.
bool SessionPresenceConnected()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence && presence->Marshaler_IsConnected();
}

// Ignores case, for values and state names. The config keys are compared exactly instead.
bool SessionIsWord(const MOS_StringTemp& text, const char16_t* word)
{
    return text.StringTemp_CompareNoCase(MOS_StringTemp(word)) == 0;
}

// A feature list within its bounds: at most 4 KiB and 64 comma-separated items.
bool SessionFeatureListFits(SPA_WebInterface& bridge, const SessionText& list)
{
    // Items are commas plus one, and empty items count: "a,b," makes three. An empty list has none
    // and fits. With 63 commas a list has 64 items and passes; one more comma refuses it.
    int32_t items = list.StringMemory_IsEmpty() ? 0 : 1;
    for (int32_t i = 0; i < list.StringMemory_GetLength(); ++i)
        if (list[i] == u',') ++items;
    if (list.StringMemory_GetLength() <= kMaxFeatureListUnits && items <= kMaxFeatureListItems) return true;
    bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kSessionMethod, MOS_StringTemp(u"feature list refused"));
    return false;
}

// An absolute "http:" or "https:" address without control characters, at most 8 KiB.
bool SessionIsWebAddress(const SessionText& url)
{
    const int32_t n = url.StringMemory_GetLength();
    if (n == 0 || n > kMaxExternalAddress) return false;
    for (int32_t i = 0; i < n; ++i)
        if (url[i] < 0x20 || url[i] == 0x7F) return false;
    const MOS_StringTemp view(url);
    const auto startsWith = [&view](const char16_t* prefix)
    {
        const MOS_StringTemp p(prefix);
        return view.m_Length > p.m_Length &&
               MOS_StringTemp(view.m_Text, p.m_Length).StringTemp_CompareNoCase(p) == 0;
    };
    return startsWith(u"http://") || startsWith(u"https://");
}

// Fires BrowserReady once for each page load: later hellos find the flag set and do nothing until
// SessionReload clears it.
int32_t SessionHello(SPA_WebInterface& bridge, JSN_Json*, const SessionText&)
{
    if (bridge.WebInterface_GetFlags() & SPA_WebInterface::FLAG_BROWSER_READY) return 1;
    // Set before the event, so a hello that comes in while listeners run does not fire it a second
    // time.
    bridge.WebInterface_SetFlags(bridge.WebInterface_GetFlags() | SPA_WebInterface::FLAG_BROWSER_READY);
    bridge.BrowserReady.Event_Fire();
    return 1;
}

int32_t SessionReload(SPA_WebInterface& bridge, JSN_Json*, const SessionText&)
{
    // Clears both flags, so the next hello announces the browser again and the next login may
    // again release a held message. This happens before the event, so listeners already see the
    // cleared state.
    bridge.WebInterface_SetFlags(
        bridge.WebInterface_GetFlags() &
        ~uint32_t(SPA_WebInterface::FLAG_BROWSER_READY | SPA_WebInterface::FLAG_WEB_LOGIN));
    bridge.BrowserReload.Event_Fire();
    return 1;
}

// A refused address is logged without being repeated in the line, and the message still counts as
// handled.
int32_t SessionExternalUrl(SPA_WebInterface& bridge, JSN_Json* document, const SessionText&)
{
    const SessionText url = SPA_ReadString(*document, u"url");
    if (!SessionIsWebAddress(url))
    {
        bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kSessionMethod,
                                MOS_StringTemp(u"external address refused"));
        return 1;
    }
    SGI_Role<SGI_Commands>().Commands_OpenDocument(url);
    return 1;
}

// Needs the interface controller, since the event is a member of it; without one the request is
// dropped.
int32_t SessionGarbageCollection(SPA_WebInterface&, JSN_Json*, const SessionText&)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->RequestGarbageCollection.Event_Fire();
    return 1;
}

// Exactly one key is handled for each message. A key that matches none changes nothing and is not
// logged, unlike in SessionConfigGet. For test_server only the word "on", in any case, switches it
// on; "true" or "1" switch it off.
int32_t SessionConfigSet(SPA_WebInterface& bridge, JSN_Json* document, const SessionText&)
{
    const SessionText key = SPA_ReadString(*document, u"key");
    const SessionText value = SPA_ReadString(*document, u"value");
    const bool flush = SPA_ReadBool(*document, u"flush", false);
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const MOS_StringTemp keyView(key);
    if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"render_quality")))
    {
        // Starts at off, so an unknown word selects 0 instead of keeping the current quality.
        // "HIGH" gives 3, "best" gives 0.
        int32_t quality = 0;
        // The bound is the number of entries in kRenderQualities, and the range test in
        // SessionConfigGet depends on the same number. A new quality has to change all three.
        for (int32_t i = 0; i < 5; ++i)
            if (SessionIsWord(MOS_StringTemp(value), kRenderQualities[i])) quality = i;
        if (options) options->Options_SetRenderQuality(quality);
    }
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"web_url")))
    {
        // Changes the node only if it is already there; without options or without the node the
        // address is dropped.
        if (auto* node = options ? options->FindNode<DAB_String>(MOS_StringTemp(u"webmenuurl")) : nullptr)
            node->String_SetValue(MOS_StringTemp(value), 0);
    }
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"tunnel_presence")))
    {
        // Checked before anything is stored, so a refused list reaches neither the options nor the
        // connection. The early return also skips the flush.
        if (!SessionFeatureListFits(bridge, value)) return 1;
        SPA_SetTunnelPresence(options, MOS_StringTemp(value));
        // The stored list alone would not reach a controller that already exists, so that one is
        // told directly as well.
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            presence->Marshaler_SetFeatureList(value);
    }
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"tunnel_scene")))
    {
        if (!SessionFeatureListFits(bridge, value)) return 1;
        SPA_SetTunnelScene(options, MOS_StringTemp(value));
        // -1 picks the first room connection, so only that room hears of the new list at once.
        if (ANW_Marshaler_Base* room = SGI_Role<SGI_UiHost>().UiHost_FindConnection(-1))
            room->Marshaler_SetFeatureList(value);
    }
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"test_server")))
        SPA_SetTestServer(options, SessionIsWord(MOS_StringTemp(value), u"on") ? 1 : 0);
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"token")))
    {
        // The token lives only in the token file, written at once.
        SGI_Role<SGI_UserSettings>().UserSettings_SaveToken(MOS_StringTemp(value));
    }
    // Comes after the branches so that the saved configuration includes the value just set. It
    // runs for an unknown key too, which lets the page ask for a save alone.
    if (flush) SGI_Role<SGI_UserSettings>().UserSettings_SaveConfiguration();
    return 1;
}

// Answers with a C2W_CONFIG_SET message that repeats the key, by which the page can match the
// reply to its request. An unknown key is logged and gets no reply.
int32_t SessionConfigGet(SPA_WebInterface& bridge, JSN_Json* document, const SessionText&)
{
    const SessionText key = SPA_ReadString(*document, u"key");
    const MOS_StringTemp keyView(key);
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    SessionText value;
    if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"web_url")))
    {
        // If the node is missing the value stays empty and the reply is sent all the same.
        if (const auto* node =
                options ? options->FindNode<DAB_String>(MOS_StringTemp(u"webmenuurl")) : nullptr)
            value = node->String_GetValue(0);
    }
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"render_quality")))
    {
        const int32_t quality = SPA_GetRenderQuality(options);
        // The range test guards the array index; a stored number outside 0 to 4 is reported as
        // "off".
        value = quality >= 0 && quality <= 4 ? kRenderQualities[quality] : u"off";
    }
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"test_server")))
        value = SPA_GetTestServer(options) ? u"on" : u"off";
    else if (keyView.StringTemp_IsEqual(MOS_StringTemp(u"token")))
    {
        // The token from the user settings comes first, and the one from the options is used only
        // when that is empty.
        value = SGI_Role<SGI_UserSettings>().UserSettings_LoadToken();
        if (value.StringMemory_IsEmpty()) value = SPA_GetSpaToken(options);
    }
    else
    {
        SessionText line(u"unhandled request: ");
        line += key;
        bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kSessionMethod, line);
        return 1;
    }
    JSN_Json reply;
    reply.Section_SetString(u"key", key);
    reply.Section_SetString(u"value", value);
    bridge.WebInterface_SendJson(SPA_WebInterface::C2W_CONFIG_SET, reply);
    return 1;
}

// An empty token is refused before any flag changes. Otherwise the first login after a page load
// releases the message held on the bridge, and then the token goes to the interface controller.
int32_t SessionAuthLogin(SPA_WebInterface& bridge, JSN_Json* document, const SessionText&)
{
    const SessionText token = SPA_ReadString(*document, u"token");
    if (token.StringMemory_IsEmpty())
    {
        bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kSessionMethod, MOS_StringTemp(u"illegal token"));
        return 0;
    }
    // The flag limits the release to the first login; a later one only passes on its token until
    // SessionReload clears the flag.
    if (!(bridge.WebInterface_GetFlags() & SPA_WebInterface::FLAG_WEB_LOGIN))
    {
        bridge.WebInterface_SetFlags(bridge.WebInterface_GetFlags() | SPA_WebInterface::FLAG_WEB_LOGIN);
        const SPA_WebInterface::MessageToSPA& held = bridge.WebInterface_GetHeld();
        // A held message is known by its number or by its name, so the slot is empty only when the
        // number is C2W_COUNT and the name is empty too.
        if (held.value != SPA_WebInterface::C2W_COUNT || !held.name.StringMemory_IsEmpty())
        {
            // held refers to the bridge's own slot, so its contents are copied before the slot is
            // cleared. Clearing before sending means that a message held anew during the send is
            // not wiped afterwards.
            SPA_WebInterface::MessageToSPA pending;
            pending.value = held.value;
            pending.name = held.name;
            pending.text = held.text;
            bridge.WebInterface_ClearHeld();
            bridge.WebInterface_SendPending(pending);
        }
    }
    // Fires for each login with a token, not just the first. Without a controller the token is
    // dropped, though the flag is already set.
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->AutoLoginReceived.Event_Fire(token);
    return 1;
}

// The logout is requested through the global events and leaves FLAG_WEB_LOGIN as it is; only
// SessionReload clears that flag here.
int32_t SessionAuthLogout(SPA_WebInterface&, JSN_Json*, const SessionText&)
{
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance()) events->RequestLogout.Event_Fire();
    return 1;
}

// Turns the state's name into its number and fires StateEvent with the whole document, so
// listeners can read further members. An empty name is logged and returns 0; an unknown one is
// ignored and returns 1.
int32_t SessionState(SPA_WebInterface& bridge, JSN_Json* document, const SessionText& text)
{
    const SessionText name = SPA_ReadString(*document, u"state");
    if (name.StringMemory_IsEmpty())
    {
        bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kSessionMethod, MOS_StringTemp(u"illegal state name"));
        return 0;
    }
    int32_t state = -1;
    // The search stops at the first match because the condition also asks that no state has been
    // found. "Closet" matches entry 2 whatever its case.
    for (int32_t i = 0; i < SPA_WebInterface::ES_COUNT && state < 0; ++i)
        if (SessionIsWord(MOS_StringTemp(name), kEngineStates[i])) state = i;
    if (state < 0) return 1;
    // The presence state needs a connected presence. Until then the raw text is queued under the
    // same message number, and StateEvent does not fire for this pass.
    if (state == SPA_WebInterface::ES_PRESENCE && !SessionPresenceConnected())
    {
        bridge.WebInterface_QueueMessageFromSPA(SPA_WebInterface::W2C_STATE, text);
        return 1;
    }
    const JSN_Json* parsed = document;
    bridge.StateEvent.Event_Fire(static_cast<SPA_WebInterface::ENGINE_STATE>(state), parsed);
    return 1;
}

// The page proposes the interval, 8 when it names none, but the power class of the machine can
// overrule it.
int32_t SessionRenderTimeSlice(SPA_WebInterface&, JSN_Json* document, const SessionText&)
{
    int32_t milliseconds = SPA_ReadInt(*document, u"time_ms", 8);
    OS_Windows* os = OS_GetInstance();
    // From class 2 on the page's value is replaced by 0: a request for 20 gives 0 on class 2 and
    // stays 20 on class 1. Without an OS object the page's value is used.
    if (os && os->OS_GetMachinePowerClass() >= 2) milliseconds = 0;
    SGA_AssetData::AssetData_SetSchedulerInterval(milliseconds);
    return 1;
}

// Accepts only a bare host name on one of the program's own sites. A missing type or host ends
// quietly; a host that fails the check is logged. A missing reset counts as true and a missing
// recovery_delay as 60.
int32_t SessionHost(SPA_WebInterface& bridge, JSN_Json* document, const SessionText&)
{
    const SessionText type = SPA_ReadString(*document, u"type");
    const SessionText host = SPA_ReadString(*document, u"host");
    const bool reset = SPA_ReadBool(*document, u"reset", true);
    const int32_t delay = SPA_ReadInt(*document, u"recovery_delay", 60);
    if (type.StringMemory_IsEmpty() || host.StringMemory_IsEmpty()) return 1;
    // NET_URL_IsOwnSite judges a whole address, so the host is wrapped in one for the test. The
    // listeners get the host as it was sent.
    SessionText address(u"https://");
    address += host;
    address += u"/";
    bool hostOnly = true;
    for (int32_t i = 0; i < host.StringMemory_GetLength(); ++i)
        if (host[i] <= 0x20 || host[i] == u'/' || host[i] == u'@' || host[i] == u'?' || host[i] == u'#' ||
            host[i] == u'\\' || host[i] == 0x7F)
            hostOnly = false;
    if (!hostOnly || !NET_URL_IsOwnSite(MOS_StringTemp(address)))
    {
        SessionText line(u"asset host refused: ");
        // The text comes from the page, so at most 256 units of it go into the log.
        line += MOS_StringTemp(host.StringMemory_GetText(),
                               std::min<int32_t>(host.StringMemory_GetLength(), 256));
        bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kSessionMethod, line);
        return 1;
    }
    // Both pointers refer to locals and are valid only until this handler returns; listeners have
    // to copy what they keep.
    const SessionText* typePointer = &type;
    const SessionText* hostPointer = &host;
    bridge.AssetHostSet.Event_Fire(typePointer, hostPointer, delay, reset ? 1 : 0);
    return 1;
}

// The type is a text that OS_NetworkConnection translates itself; a missing one is passed to it as
// an empty string.
int32_t SessionNetworkState(SPA_WebInterface&, JSN_Json* document, const SessionText&)
{
    const SessionText type = SPA_ReadString(*document, u"type");
    if (OS_NetworkConnection* network = OS_NetworkConnection::GetInstance())
        network->NetworkConnection_SetType(OS_NetworkConnection::NetworkConnection_GetTypeFromText(type));
    return 1;
}
} // namespace

// The handlers that read members are registered with 1, and those with 0 take nothing from the
// message. SessionHello has 1 although it ignores its document. The network state is registered
// under a C2W constant, while the others use W2C ones.
void SPA_RegisterSessionMessages()
{
    using W = SPA_WebInterface;
    W::RegisterHandler(W::W2C_HELLO, &SessionHello, 1);
    W::RegisterHandler(W::W2C_RELOAD, &SessionReload, 0);
    W::RegisterHandler(W::W2C_EXTERNAL_URL, &SessionExternalUrl, 1);
    W::RegisterHandler(W::W2C_REQUEST_GARBAGE_COLLECTION, &SessionGarbageCollection, 0);
    W::RegisterHandler(W::W2C_CONFIG_SET, &SessionConfigSet, 1);
    W::RegisterHandler(W::W2C_CONFIG_GET, &SessionConfigGet, 1);
    W::RegisterHandler(W::W2C_AUTH_LOGIN, &SessionAuthLogin, 1);
    W::RegisterHandler(W::W2C_AUTH_LOGOUT, &SessionAuthLogout, 0);
    W::RegisterHandler(W::W2C_STATE, &SessionState, 1);
    W::RegisterHandler(W::W2C_RENDER_TIMESLICE, &SessionRenderTimeSlice, 1);
    W::RegisterHandler(W::W2C_HOST, &SessionHost, 1);
    W::RegisterHandler(W::C2W_NETWORK_STATE, &SessionNetworkState, 1);
}
