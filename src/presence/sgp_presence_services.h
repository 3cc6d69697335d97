// What the presence layer needs of the layers above it (the application controller and its web
// requester, the chat layer's private-chat store): each member is filled by its owner at start-up
// and answers nothing while it is empty. Event sources are the events themselves with their sender
// node; they must outlive the presence client's set-up or be cleared before they die. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>
#include <vector>

class ANW_Marshaler_Base;
struct ANW_ChatSender;
class JSN_Array;
class RTTI_Node;
class SGD_Options;
class SGP_ScreenShotApplet;

struct SGP_PresenceServices
{
    // Application controller: its options node (null when none).
    std::function<SGD_Options*()> options;
    // Application switches: the spectator mode (0 off, 1 or 2), the stealth mode and the
    // item-processing mode (non-zero on).
    std::function<int()> spectatorMode;
    std::function<int()> stealthMode;
    std::function<int()> itemProcessingMode;
    // Application switches: running without a user interface ("-nogui", non-zero on).
    std::function<int()> noGui;

    // The web requester and its events that the presence client handles: the asset-cache data
    // (count, JSON array), its failure (reason) and the reply to an item purchase (transaction).
    RTTI_Node* webRequester = nullptr;
    EVS_EventT<uint32_t, const JSN_Array*>* cacheAssetDataReceived = nullptr;
    EVS_EventT<MOS_StringT<24, 1>>* cacheAssetDataFailed = nullptr;
    EVS_EventT<uint64_t>* itemBuyReceived = nullptr;
    // The presence server's address for a user id, asked by the login thread (under the application
    // lock), and its two answers: the "host:port" text, and the failure (reason). The request
    // answers its id (0 when it has none); while an answer is fired, the reply id names the request
    // it answers.
    std::function<uint64_t(const MOS_StringT<24, 1>& userId)> requestPresenceRouting;
    std::function<uint64_t()> presenceRoutingReplyId;
    EVS_EventT<MOS_StringT<24, 1>>* presenceServerAddressReceived = nullptr;
    EVS_EventT<MOS_StringT<24, 1>>* presenceServerAddressFailed = nullptr;

    // The process-wide private-chat store of the chat layer: made and registered once when none
    // exists; its own user (id, name, display name, image address) and its start on the presence
    // connection after a login; whether its thread with the partner holds unread entries (0
    // without a store).
    std::function<void()> createChatStore;
    std::function<void(int64_t userId, const MOS_StringT<24, 1>& name, const MOS_StringT<24, 1>& displayName,
                       const MOS_StringT<24, 1>& imageURL)>
        setChatStoreOwnUser;
    std::function<void(ANW_Marshaler_Base* connection)> startChatStore;
    std::function<int32_t(int64_t partnerId)> chatStoreHasUnread;

    // The chat controller's private sessions. The decoder reads a line's chat data into its display
    // text and answers the message kind (receiver id as the whisper argument, outside a room).
    // The filing finds the active session of the participants (opened when none), applies the line
    // to a stored one of its id or appends it, and fires the session's ChatMessageAppended (line,
    // notify): 1 updated, 2 appended, 0 nothing stored.
    struct PrivateLine
    {
        uint64_t messageId = 0;
        const ANW_ChatSender* sender = nullptr;
        int32_t receiverId = 0;
        MOS_StringT<24, 1> otherName;
        int32_t kind = 0;
        MOS_StringT<24, 1> text;
        uint64_t time = 0;
        int32_t acg = 0;
        int32_t acpIsOne = 0;
        // The own connection for the local echo, else null.
        ANW_Marshaler_Base* connection = nullptr;
        int32_t notify = 0;
    };
    std::function<int32_t(MOS_StringT<24, 1>& text, const MOS_StringT<24, 1>& data, int32_t receiverId)>
        decodeChatData;
    std::function<int32_t(const std::vector<int64_t>& participants, const PrivateLine& line)> filePrivateLine;
    // The interface controller's pair-animation request of a private line (message id, sender id,
    // sender name, receiver id).
    std::function<void(uint64_t messageId, int64_t senderId, const MOS_StringT<24, 1>& senderName,
                       int64_t receiverId)>
        pairAnimationRequest;

    // The applet controller: its first automatic-screenshot applet (null when none).
    std::function<SGP_ScreenShotApplet*()> screenShotApplet;
    // The application: a room asked for as the named pipe asks for it, the interface controller's
    // SceneRequestReceived (text, room id, no position).
    std::function<void(const MOS_StringT<24, 1>& text, int32_t roomId)> sceneRequestReceived;

    // Application: the two machine keys a login carries (machine identifier, second key).
    std::function<MOS_StringT<24, 1>()> machineId;
    std::function<MOS_StringT<24, 1>()> machineKey;
    // Web requester: the shop purchase (transaction, template id, currency) and the crash report
    // (text, type, first key, second key).
    std::function<void(uint64_t transaction, int32_t templateId, int32_t currency)> requestItemBuy;
    std::function<void(const MOS_StringT<24, 1>& text, int32_t type, const MOS_StringT<24, 1>& key1,
                       const MOS_StringT<24, 1>& key2)>
        sendCrashInfoByWeb;
};

// The one hook block of the process.
SGP_PresenceServices& SGP_GetPresenceServices();
