// What the presence layer needs of the layers above it. The chat layer's private-chat store, the chat
// controller's private sessions and the applet controller's screenshot applet are roles; the block
// holds the application controller's and its web requester's entries: each member is filled at
// start-up and answers nothing while it is empty. Event sources are the events themselves with their sender
// node; they must outlive the presence client's set-up or be cleared before they die. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

#include <cstdint>
#include <functional>
#include <vector>

class ANW_Marshaler_Base;
struct ANW_ChatSender;
class JSN_Array;
class RTTI_Node;
class SGD_Options;
class SGP_ScreenShotApplet;

// The process-wide private-chat store of the chat layer: made and registered once when none exists;
// its own user (id, name, display name, image address) and its start on the presence connection
// after a login (on the login thread, under the application lock); whether its thread with the
// partner holds unread entries. The chat proxy is the one owner: it installs itself while it is
// published to the presence layer. Without an owner there is no store and nothing is unread.
class SGP_ChatStore : public RTTI_Role<SGP_ChatStore>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGP_ChatStore() = default;
    virtual void ChatStore_Create() {}
    virtual void ChatStore_SetOwnUser(int64_t userId, const Text& name, const Text& displayName, const Text& imageURL)
    {
        (void)userId, (void)name, (void)displayName, (void)imageURL;
    }
    virtual void ChatStore_Start(ANW_Marshaler_Base* connection) { (void)connection; }
    virtual int32_t ChatStore_HasUnread(int64_t partnerId)
    {
        (void)partnerId;
        return 0;
    }
};

// The chat controller's private sessions. The decoder reads a line's chat data into its display text
// and answers the message kind (receiver id as the whisper argument, outside a room). The filing
// finds the active session of the participants (opened when none), applies the line to a stored one
// of its id or appends it, and fires the session's ChatMessageAppended (line, notify): 1 updated,
// 2 appended, 0 nothing stored. The pair-animation request of a private line goes to the interface
// controller (message id, sender id, sender name, receiver id). The chat controller is the one
// owner: it installs its sessions while it is published to the presence layer. Without an owner
// no line is decoded or filed.
class SGP_PrivateChats : public RTTI_Role<SGP_PrivateChats>
{
public:
    using Text = MOS_StringT<24, 1>;
    struct PrivateLine
    {
        uint64_t messageId = 0;
        const ANW_ChatSender* sender = nullptr;
        int32_t receiverId = 0;
        Text otherName;
        int32_t kind = 0;
        Text text;
        uint64_t time = 0;
        int32_t acg = 0;
        int32_t acpIsOne = 0;
        // The own connection for the local echo, else null.
        ANW_Marshaler_Base* connection = nullptr;
        int32_t notify = 0;
    };

    virtual ~SGP_PrivateChats() = default;
    virtual int32_t PrivateChats_DecodeData(Text& text, const Text& data, int32_t receiverId) = 0;
    virtual int32_t PrivateChats_FileLine(const std::vector<int64_t>& participants, const PrivateLine& line) = 0;
    virtual void PrivateChats_PairAnimationRequest(uint64_t messageId, int64_t senderId, const Text& senderName,
                                                   int64_t receiverId) = 0;
};

// The applet controller's first automatic-screenshot applet (null when none); asked by the presence
// workers under the application lock. The applet controller is the one owner: it installs itself
// while it is published to the presence layer.
class SGP_ScreenShotApplets : public RTTI_Role<SGP_ScreenShotApplets>
{
public:
    virtual ~SGP_ScreenShotApplets() = default;
    virtual SGP_ScreenShotApplet* ScreenShotApplets_GetFirst() = 0;

    // The installed owner's applet; null without one.
    static SGP_ScreenShotApplet* ScreenShotApplets_First()
    {
        SGP_ScreenShotApplets* applets = Role_Get();
        return applets ? applets->ScreenShotApplets_GetFirst() : nullptr;
    }
};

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
