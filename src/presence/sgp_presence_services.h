// What the presence layer needs of the layers above it, one role per owner: the chat layer's
// private-chat store, the chat controller's private sessions, the applet controller's screenshot
// applet, the application controller's host and its web requester. Event sources are the events
// themselves with their sender node; they must outlive the presence client's set-up or be removed
// before they die. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

#include <cstdint>
#include <type_traits>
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

// What the presence layer asks of the application controller: its options node, the application's
// switches (spectator mode 0 off, 1 or 2; stealth, item processing and "-nogui" non-zero on), the two
// machine keys a login carries and a room asked for by a worker, which goes the named pipe's road
// (text, room id). The application controller is the one owner: it installs its host while it
// publishes to the presence layer. Without an owner: no options, every switch off, empty keys, and
// a room request goes nowhere.
class SGP_PresenceHost : public RTTI_Role<SGP_PresenceHost>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGP_PresenceHost() = default;
    virtual SGD_Options* PresenceHost_GetOptions() { return nullptr; }
    virtual int PresenceHost_GetSpectatorMode() { return 0; }
    virtual int PresenceHost_IsStealthMode() { return 0; }
    virtual int PresenceHost_IsItemProcessingMode() { return 0; }
    virtual int PresenceHost_IsNoGui() { return 0; }
    virtual Text PresenceHost_GetMachineId() { return Text(); }
    virtual Text PresenceHost_GetMachineKey() { return Text(); }
    virtual void PresenceHost_SceneRequestReceived(const Text& text, int32_t roomId)
    {
        (void)text, (void)roomId;
    }

    // The installed owner's answers, or those without one.
    static SGD_Options* PresenceHost_Options()
    {
        return Ask(&SGP_PresenceHost::PresenceHost_GetOptions, nullptr);
    }
    static int PresenceHost_SpectatorMode()
    {
        return Ask(&SGP_PresenceHost::PresenceHost_GetSpectatorMode, 0);
    }
    static int PresenceHost_StealthMode() { return Ask(&SGP_PresenceHost::PresenceHost_IsStealthMode, 0); }
    static int PresenceHost_ItemProcessingMode()
    {
        return Ask(&SGP_PresenceHost::PresenceHost_IsItemProcessingMode, 0);
    }
    static int PresenceHost_NoGui() { return Ask(&SGP_PresenceHost::PresenceHost_IsNoGui, 0); }

private:
    template <class Answer>
    static Answer Ask(Answer (SGP_PresenceHost::*question)(), std::type_identity_t<Answer> none)
    {
        SGP_PresenceHost* host = Role_Get();
        return host ? (host->*question)() : none;
    }
};

// The web requester's endpoints and events that the presence client uses. The events: the
// asset-cache data (count, JSON array), its failure (reason), the reply to an item purchase
// (transaction), and the two answers of the routing request: the presence server's "host:port" text
// and the failure (reason). The routing request is asked by the login thread (under the application
// lock) and answers its id (0 when it has none); while an answer is fired, the reply id names the
// request it answers. The web requester is the one owner: the application controller installs it
// while it publishes to the presence layer, and a requester that ends first removes itself. Without
// an owner nothing is requested and no event is there.
class SGP_PresenceWeb : public RTTI_Role<SGP_PresenceWeb>
{
public:
    using Text = MOS_StringT<24, 1>;
    struct Events
    {
        EVS_EventT<uint32_t, const JSN_Array*>* cacheAssetDataReceived = nullptr;
        EVS_EventT<Text>* cacheAssetDataFailed = nullptr;
        EVS_EventT<uint64_t>* itemBuyReceived = nullptr;
        EVS_EventT<Text>* presenceServerAddressReceived = nullptr;
        EVS_EventT<Text>* presenceServerAddressFailed = nullptr;
    };

    virtual ~SGP_PresenceWeb() = default;
    // The sender of the events, and the events.
    virtual RTTI_Node* PresenceWeb_GetSender() = 0;
    virtual Events PresenceWeb_GetEvents() = 0;
    virtual uint64_t PresenceWeb_RequestPresenceRouting(const Text& userId)
    {
        (void)userId;
        return 0;
    }
    virtual uint64_t PresenceWeb_GetRoutingReplyId() { return 0; }
    // The shop purchase (transaction, template id, currency).
    virtual void PresenceWeb_RequestItemBuy(uint64_t transaction, int32_t templateId, int32_t currency)
    {
        (void)transaction, (void)templateId, (void)currency;
    }
    // The crash report (text, type, first key, second key).
    virtual void PresenceWeb_SendCrashInfo(const Text& text, int32_t type, const Text& key1, const Text& key2)
    {
        (void)text, (void)type, (void)key1, (void)key2;
    }
};
