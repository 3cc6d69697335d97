// What the presence layer needs of the layers above it (the application controller and its web
// requester, the chat layer's private-chat store): each member is filled by its owner at start-up
// and answers nothing while it is empty. Event sources are the events themselves with their sender
// node; they must outlive the presence client's set-up or be cleared before they die. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>

class ANW_Marshaler_Base;
class JSN_Array;
class RTTI_Node;
class SGD_Options;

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
    // lock), and its two answers: the "host:port" text, and the failure (reason).
    std::function<void(const MOS_StringT<24, 1>& userId)> requestPresenceRouting;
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
