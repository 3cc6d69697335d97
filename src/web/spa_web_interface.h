// The web-application bridge "base.webinterface": the named JSON messages between the client and
// the web application in the large browser panels. It owns both name tables, the outgoing queue
// (the one state shared between threads, under its lock), the queue of messages that wait for the
// presence connection, the ready and web-login flags, the held presence-connection message, the
// client key and the events through which the client learns what the web application asked for.
// Page messages are taken only from an own page (NET_URL_IsOwnSite) and go out only to one.
// Everything but the send operations runs on the main thread.
#pragma once

#include "base/con_list_dll.h"
#include "base/mat_vector.h"
#include "base/os_critical_section.h"
#include "data/dab_node.h"
#include "render/material/dob_screen.h"
#include "runtime/con_enum_by_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ANW_Marshaler_Base;
class JSN_Json;
class JSN_Section;
class NET_WebBrowserCef;
class RTTI_HeartBeat;

namespace EVS_Tag
{
template <int N> struct SpaWebEvent;
} // namespace EVS_Tag

class SPA_WebInterface : public DAB_Node
{
    RTTI_DECLARE_CLASS(SPA_WebInterface)

public:
    using Text = MOS_StringT<24, 1>;
    using Orientation = DOB_Screen::SCREEN_ORIENTATION;

    enum CLIENT_TO_SPA : int32_t
    {
        C2W_VERSION = 16,
        C2W_CKEY = 17,
        C2W_PRESENCE_CONNECTION = 18,
        C2W_CONFIG_SET = 12,
        C2W_CONTEXT_ITEMI = 34,
        C2W_UNNAMED = 46,
        C2W_COUNT = 54,
    };
    enum SPA_TO_CLIENT : int32_t
    {
        W2C_HELLO = 0,
        W2C_RELOAD = 1,
        W2C_EXTERNAL_URL = 2,
        W2C_REQUEST_GARBAGE_COLLECTION = 3,
        W2C_CONFIG_SET = 4,
        W2C_CONFIG_GET = 5,
        W2C_AUTH_LOGIN = 6,
        W2C_AUTH_LOGOUT = 7,
        W2C_STATE = 8,
        W2C_BROWSER_OFFSET = 9,
        W2C_SCENE_EDIT = 10,
        W2C_SCENE_OPTIONS = 11,
        W2C_SCENE_INVITE = 12,
        W2C_FACE_ELEMENT = 13,
        W2C_FACE_VIEW = 14,
        W2C_FACE_UPDATE_VALUE = 15,
        W2C_FACE_SUBMIT = 16,
        W2C_FACE_RESET = 17,
        W2C_EQUIP_ANIM = 18,
        W2C_PLAY_ANIM = 19,
        W2C_STOP_ANIM = 20,
        W2C_TRY_ANIM = 21,
        W2C_EQUIP_ITEM = 22,
        W2C_TRY_ITEM2 = 23,
        W2C_TRY_RESET = 24,
        W2C_OBSERVE_ITEM = 25,
        W2C_USERMARKER_SET = 26,
        W2C_USERMARKER_CLR = 27,
        W2C_INPUT_EVENT = 28,
        W2C_INPUT_TOUCHSENSITIVITY = 29,
        W2C_INPUT_CAMERAROTATION = 30,
        W2C_INPUT_DRAG_SETUP = 31,
        W2C_INPUT_CONTROLS_SETUP = 32,
        W2C_INPUT_CONTROLS_SETUP_AR = 33,
        W2C_INPUT_CONTROLS_SETUP_AUTORESET = 34,
        W2C_INPUT_SNIPER_SETUP = 35,
        W2C_INPUT_SNIPER_CANCEL = 36,
        W2C_DJ_STATE = 37,
        W2C_DJ_VIEW_REGION = 38,
        W2C_DJ_TICKER = 39,
        W2C_QUIZ_STATE = 40,
        W2C_DEVICE_ORIENTATION = 41,
        W2C_POKE_SIZE = 42,
        W2C_RENDER_SELECTED_USER = 43,
        W2C_RENDER_SUSPEND = 44,
        W2C_RENDER_RESUME = 45,
        W2C_RENDER_TIMESLICE = 46,
        W2C_POINTER_SIZE = 47,
        W2C_RENDER_AVATAR_TRANSFORM = 48,
        W2C_IMAGEEDITOR_SELECTMEDIA = 49,
        W2C_IMAGEEDITOR_SET_MEDIA = 50,
        W2C_IMAGEEDITOR_SET_CANVAS = 51,
        W2C_IMAGEEDITOR_SET_AUTO_ADJUSTMENT = 52,
        W2C_IMAGEEDITOR_SET_CONTROLS = 53,
        W2C_IMAGEEDITOR_CROP = 54,
        W2C_IMAGEEDITOR_RESET = 55,
        W2C_IMAGEEDITOR_FILTER = 56,
        W2C_TEXTUREEDITOR_PREVIEW_STATE = 57,
        W2C_TEXTUREEDITOR_SET_TEXTURE = 58,
        W2C_TEXTUREEDITOR_BLEND_TEXTURE = 59,
        W2C_TEXTUREEDITOR_PRINT = 60,
        W2C_GRAB_AVATAR = 61,
        W2C_MEDIA_UPLOAD_IMAGE = 62,
        W2C_UPLOAD_FILE = 63,
        W2C_API = 64,
        W2C_TUNNEL = 65,
        W2C_GENERIC_CALLBACK = 66,
        W2C_ITEMI_META = 67,
        W2C_ITEMI_INSPECT = 68,
        W2C_ITEMI_ACTIVE = 69,
        W2C_ITEMI_DRAG_START = 70,
        W2C_HOST = 71,
        C2W_NETWORK_STATE = 72,
        C2W_KEYBOARD_DEBUG_CMD = 73,
        P2C_AR_STATE = 74,
        W2C_PLAY_SOUND = 75,
        W2C_STOP_SOUND = 76,
        P2C_SCRAPE = 77,
        W2C_PETPARTY_AUTO_AIM = 78,
        W2C_CANVAS_WATERMARK = 79,
        W2C_ASSETTOOL = 80,
        W2C_COUNT = 81,
    };
    enum ENGINE_STATE : int32_t
    {
        ES_DEFAULT = 0,
        ES_AVATAR,
        ES_CLOSET,
        ES_FACE,
        ES_PRESENCE,
        ES_SCENE,
        ES_USERPROFILE,
        ES_MODEL,
        ES_IMAGEEDITOR,
        ES_TEXTUREEDITOR,
        ES_SHOP,
        ES_ITEM,
        ES_ASSETTOOL,
        ES_COUNT,
    };
    enum : uint32_t
    {
        FLAG_BROWSER_READY = 1,
        FLAG_WEB_LOGIN = 2,
    };

    struct MessageToSPA
    {
        int32_t value = C2W_COUNT;
        Text name;
        Text text;
        CON_ListDLL<MessageToSPA>::Node link{this};
    };
    struct MessageFromSPA
    {
        int32_t value = 0;
        Text text;
        CON_ListDLL<MessageFromSPA>::Node link{this};
    };

    using ClientToSpaNames = CON_EnumByString<CLIENT_TO_SPA, C2W_COUNT>;
    using SpaToClientNames = CON_EnumByString<SPA_TO_CLIENT, W2C_COUNT>;
    static ClientToSpaNames* GetClientToSpaNames();
    static SpaToClientNames* GetSpaToClientNames();

    // One message's handler: the bridge, the parsed document (null for a handler without members)
    // and the message text; 1 handled, 0 refused.
    using Handler = int32_t (*)(SPA_WebInterface& bridge, JSN_Json* document, const Text& text);
    // The dispatch table by message value. Each family of messages registers its handlers here;
    // parses: the text is read as JSON first and a text that is no JSON refuses the message.
    static void RegisterHandler(SPA_TO_CLIENT value, Handler handler, int32_t parses);

    // Limits of what the deferred queue and the receive road take.
    static constexpr int32_t kMaxDeferred = 64;
    static constexpr int32_t kMaxNameUnits = 128;
    static constexpr int32_t kMaxTextUnits = 1 << 20;
    static constexpr size_t kMaxRememberedCalls = 256;

    SPA_WebInterface();
    ~SPA_WebInterface() override;

    // The bridge made last that still lives, or null.
    static SPA_WebInterface* GetInstance();

    // Registers with the heart-beat at 60 and at 1 beat per second (null: the scene layer's), and
    // sets the private-chat store's answer sink.
    void WebInterface_Start(RTTI_HeartBeat* heartBeat = nullptr);
    void WebInterface_Stop();
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // Sending; 1 queued, 0 not.
    int32_t WebInterface_SendMessageToSPA(const Text& name, const Text& text);
    int32_t WebInterface_SendMessage(int32_t value, const Text& text);
    int32_t WebInterface_SendJson(int32_t value, const JSN_Json& document);
    void WebInterface_SendPending(const MessageToSPA& record);
    // "c2w_context_itemi" for an item (an SGD_Object node or null), the scene id and the action.
    int32_t WebInterface_SendItemContext(DAB_Node* item, int64_t sceneId, const Text& action);
    void WebInterface_QueueMessageFromSPA(int32_t value, const Text& text);
    int32_t WebInterface_HandleMessageFromSPA(int32_t value, const Text& text);

    void WebInterface_PumpMessagesToSPA();
    void WebInterface_PumpMessagesFromSPA();
    void WebInterface_SendClientKey();

    // The browsers whose pages may speak to the bridge (the large browser panels).
    void WebInterface_AttachBrowser(NET_WebBrowserCef* browser);
    void WebInterface_DetachBrowser(NET_WebBrowserCef* browser);
    // One page call of an attached browser, checked for the page that speaks; the text's value
    // is handled when the caller is an own page. 1 handled.
    int32_t WebInterface_ReceiveFromPage(NET_WebBrowserCef* browser, const Text& name, const Text& text);
    NET_WebBrowserCef* WebInterface_GetHost() const { return m_Host; }
    // An api call sent by the web application itself: its reply goes back to the page.
    void WebInterface_RememberApiCall(ANW_Marshaler_Base* connection, uint64_t transactionId,
                                      int64_t sceneId);

    uint32_t WebInterface_GetFlags() const { return m_Flags; }
    void WebInterface_SetFlags(uint32_t flags) { m_Flags = flags; }
    const MessageToSPA& WebInterface_GetHeld() const { return m_Held; }
    void WebInterface_ClearHeld();
    int32_t WebInterface_GetOutgoingCount();
    int32_t WebInterface_GetDeferredCount() const { return m_Deferred.ListDLL_GetCount(); }

    void OnPageCallImplementation(const EVS_RecordT<const Text*, const Text*>& record);
    void OnSendToSPAImplementation(const EVS_RecordT<const Text*, const Text*>& record);
    // A server's reply to a call of the web application: 1 when it was one, then it goes to the host.
    int32_t WebInterface_TakeApiReply(ANW_Marshaler_Base* connection, uint64_t transactionId,
                                      const Text& name, const Text& body);

    // Events, in member order.
    EVS_Event2<ENGINE_STATE, const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<0>> StateEvent;
    EVS_Event2<const Text*, const Text*, SPA_WebInterface, EVS_Tag::SpaWebEvent<1>> MessageSendToSPA;
    EVS_Event4<int64_t, uint64_t, Text, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<2>>
        SendTunnelAPICallToWeb;
    EVS_Event1<JSN_Section*, SPA_WebInterface, EVS_Tag::SpaWebEvent<3>> GenericCallback;
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<4>> BrowserLoadUrl;
    EVS_Event0<SPA_WebInterface, EVS_Tag::SpaWebEvent<5>> BrowserReady;
    EVS_Event0<SPA_WebInterface, EVS_Tag::SpaWebEvent<6>> BrowserReload;
    EVS_Event2<Text, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<7>> BrowserLoadingFailed;
    EVS_Event5<Text, Orientation, MAT_Vector2, float, float, SPA_WebInterface, EVS_Tag::SpaWebEvent<8>>
        SceneOffset;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<9>> SceneEdit;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<10>> SceneOptions;
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<11>> UserFaceElementReceived;
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<12>> UserFaceViewReceived;
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<13>> UserFaceUpdateValueReceived;
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<14>> UserFaceResetReceived;
    EVS_Event0<SPA_WebInterface, EVS_Tag::SpaWebEvent<15>> UserFaceSubmitReceived;
    EVS_Event4<int32_t, Text, Text, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<16>> UserItemTry2;
    EVS_Event0<SPA_WebInterface, EVS_Tag::SpaWebEvent<17>> UserItemTryReset;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<18>> UserMarkerSet;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<19>> UserMarkerClr;
    EVS_Event1<int32_t, SPA_WebInterface, EVS_Tag::SpaWebEvent<20>> UserAnimTry;
    EVS_Event2<int32_t, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<21>> UserAnimPlay;
    EVS_Event3<int32_t, Text, int32_t, SPA_WebInterface, EVS_Tag::SpaWebEvent<22>> UserAnimEquip;
    EVS_Event5<Text, Orientation, MAT_Vector2, MAT_Vector2, MAT_Vector2, SPA_WebInterface,
               EVS_Tag::SpaWebEvent<23>>
        InputCameraRotationSetup;
    EVS_Event3<Text, Orientation, float, SPA_WebInterface, EVS_Tag::SpaWebEvent<24>> InputDragSetup;
    EVS_Event10<Text, Orientation, int32_t, float, float, int32_t, float, float, int32_t, int32_t,
                SPA_WebInterface, EVS_Tag::SpaWebEvent<25>>
        InputControlsSetup;
    EVS_Event7<Text, Orientation, float, float, float, float, int32_t, SPA_WebInterface,
               EVS_Tag::SpaWebEvent<26>>
        InputControlsSetupArc;
    EVS_Event6<Text, Orientation, int32_t, int32_t, float, float, SPA_WebInterface, EVS_Tag::SpaWebEvent<27>>
        InputControlsSetupAutoReset;
    EVS_Event5<Text, Orientation, int32_t, float, float, SPA_WebInterface, EVS_Tag::SpaWebEvent<28>>
        InputSniperSetup;
    EVS_Event0<SPA_WebInterface, EVS_Tag::SpaWebEvent<29>> InputSniperCancel;
    EVS_Event1<Orientation, SPA_WebInterface, EVS_Tag::SpaWebEvent<30>> RenderWebOrientation;
    EVS_Event2<int32_t, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<31>> RenderSelectedUser;
    EVS_Event1<float, SPA_WebInterface, EVS_Tag::SpaWebEvent<32>> RenderSuspend;
    EVS_Event0<SPA_WebInterface, EVS_Tag::SpaWebEvent<33>> RenderResume;
    EVS_Event2<Text, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<34>> RenderAvatarTransform;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<35>> ImageEditorSelectMedia;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<36>> ImageEditorSetMedia;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<37>> ImageEditorSetCanvas;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<38>> ImageEditorSetAutoAdjustment;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<39>> ImageEditorSetControls;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<40>> ImageEditorCrop;
    EVS_Event1<float, SPA_WebInterface, EVS_Tag::SpaWebEvent<41>> ImageEditorReset;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<42>> ImageEditorFilter;
    EVS_Event0<SPA_WebInterface, EVS_Tag::SpaWebEvent<43>> ClientRequestGarbageCollection;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<44>> DJBattleState;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<45>> DJBattleTicker;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<46>> GrabAvatar;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<47>> QuizShowState;
    EVS_Event2<int64_t, const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<48>> ItemDragStarted;
    EVS_Event4<int64_t, Text, const JSN_Json*, const Text*, SPA_WebInterface, EVS_Tag::SpaWebEvent<49>>
        ItemInstanceMeta;
    EVS_Event2<int64_t, const Text*, SPA_WebInterface, EVS_Tag::SpaWebEvent<50>> ItemInstanceString;
    EVS_Event2<int64_t, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<51>> ItemInstanceInspect;
    EVS_Event2<int64_t, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<52>> ItemInstanceActive;
    EVS_Event4<const Text*, const Text*, int32_t, int32_t, SPA_WebInterface, EVS_Tag::SpaWebEvent<53>>
        AssetHostSet;
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<54>> DebugCommand;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<55>> ArcState;
    // The message's JSON text, as the pet behaviours take it.
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<56>> PetPartyRequestAutoAim;
    EVS_Event1<const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<57>> ShowHideWatermark;
    EVS_Event1<Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<58>> UgcItemPreviewState;
    EVS_Event2<Text, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<59>> UgcItemSetTexture;
    EVS_Event6<Text, Text, float, float, float, float, SPA_WebInterface, EVS_Tag::SpaWebEvent<60>>
        UgcItemBlendTexture;
    EVS_Event2<Text, Text, SPA_WebInterface, EVS_Tag::SpaWebEvent<61>> UgcItemSubmit;
    EVS_Event2<Text, const JSN_Json*, SPA_WebInterface, EVS_Tag::SpaWebEvent<62>> AssetTool;

    // Logging under the bridge's class (the level's switch decides).
    void WebInterface_Log(int32_t level, const char* method, const MOS_StringTemp& text);

private:
    // Queues one outgoing message once the browser is ready; 0 before.
    int32_t WebInterface_QueueOutgoing(int32_t value, const Text& name, const Text& text);

    struct Attached
    {
        NET_WebBrowserCef* browser = nullptr;
        EVS_HandlerTemplate<SPA_WebInterface> callHandler;
    };
    struct RememberedCall
    {
        ANW_Marshaler_Base* connection = nullptr;
        uint64_t transactionId = 0;
        int64_t sceneId = 0;
    };

    // Whether a refusal of this caller and name was logged within the last second.
    bool RefusalLoggedRecently(const Text& caller, const Text& name);
    void DeliverTunnel(int64_t sceneId, uint64_t requestId, const Text& command, const Text& answer);

    uint32_t m_Flags = 0;
    MessageToSPA m_Held;
    CON_ListDLL<MessageToSPA> m_Outgoing;
    CON_ListDLL<MessageFromSPA> m_Deferred;
    OS_CriticalSection m_OutgoingLock;

    RTTI_HeartBeat* m_HeartBeat = nullptr;
    EVS_HandlerTemplate<SPA_WebInterface> m_SendHandler;
    std::vector<std::unique_ptr<Attached>> m_Attached;
    NET_WebBrowserCef* m_Host = nullptr;
    std::map<std::pair<std::u16string, std::u16string>, double> m_Refusals;
    std::deque<RememberedCall> m_Calls;
};

// The client key: MD5 of the secret, the seconds and a random number, then "-" seconds "-" number.
// Unforced, the empty text within 300 s of the last build. Any thread.
MOS_StringT<24, 1> SPA_GetClientKey(int32_t force);
// The scrambled secret (the setting "connection.clientkeysecret"); without it no key is built.
void SPA_SetClientKeySecret(const MOS_StringT<24, 1>& scrambled);
// The seconds the key is built from (null: the application clock's start time plus its elapsed
// whole seconds); and a fresh period for the next unforced build.
void SPA_SetClientKeyClock(int64_t (*now)());
void SPA_ResetClientKey();
