// The popup manager: an invisible member of the root applet's scene that keeps one system event
// record per notification balloon, in order of creation. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/sgs_member.h"
#include "windows/notifications/sgs_notification.h"

#include "picture/pig_bitmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SGS_Notification;

class SGS_PopupEvents : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_PopupEvents)

public:
    using Text = MOS_StringT<24, 1>;

    enum SYSTEM_EVENT_TYPE : int32_t
    {
        SE_NEWCHATMESSAGE = 0,
        SE_PAIRANIMATIONREQUEST,
        SE_PAIRANIMATIONACCEPTED,
        SE_PAIRANIMATIONREJECTED,
        SE_PAIRANIMATIONCANCELED,
        SE_BUDDYPRESENCECHANGED,
        SE_NUMOFONLINEBUDDYS,
        SE_INVITATIONSENT,
        SE_INVITATIONRECEIVED,
        SE_NUMOFINVITATIONSRECEIVED,
        SE_INVITATIONACCEPTED,
        SE_INVITATIONREJECTED,
        SE_ROOMINVITATIONRECEIVED,
        SE_ROOMINVITATIONSENT,
        SE_NOTIFICATION,
        SE_NOTENOUGHCASH,
        SE_PURCHASESUCCESS_ANIM,
        SE_PURCHASESUCCESS_ITEM,
        SE_PURCHASESUCCESS_ROOM,
        SE_SALESUCCESS,
        SE_FILEUPLOAD_START,
        SE_FILEUPLOAD_SUCCESS,
        SE_FILEUPLOAD_FAILURE,
        SE_FILEFORMATILLEGAL,
        SE_STREAMDOWNLOADERROR,
        SE_STREAMFILEERROR,
        SE_STREAMFORMATERROR,
        SE_ROOMLOCKED,
        SE_ROOMFULL,
        SE_OFFICIALROOMFULL,
        SE_ROOMBANNED,
        SE_ROOMERROR,
        SE_ROOMENTRANCEFEEERROR,
        SE_FILESIZEEXCEEDED,
        SE_RANDOMCHATREQUESTSENT,
        SE_RANDOMCHATREQUESTFAILED,
        SE_RANDOMCHATREQUESTRECEIVED,
        SE_PERMISSIONERROR_BAN,
        SE_PERMISSIONERROR_PICK,
        SE_PERMISSIONERROR_MODIFY,
        SE_PERMISSIONERROR_LEVEL,
        SE_PERMISSIONERROR_ITEMACCESS,
        SE_QUIZINPROGRESS,
        SE_SONGLIMITREACHED,
        SE_SONGLIMITREACHED_ROW1,
        SE_STATIONTIMEOUT,
        SE_ANSWERLIMITREACHED,
        SE_ANSWERLIMITREACHED_ROW1,
        SE_ROOMIDLEKICK,
        SE_FILESAVESUCCESS,
        SE_FILESAVEERROR,
        SE_GIVESUCCESS,
        SE_GIVEFAILURE,
        SE_GIVEFORBIDDEN,
        SE_WISHLISTITEMADDSUCCESS,
        SE_WISHLISTITEMADDFAILURE,
        SE_WISHLISTITEMLISTFULL,
        SE_WISHLISTITEMLISTFULL_ROW1,
        SE_WISHLISTITEMEXISTING,
        SE_UGTITEMFILEFORMATERROR,
        SE_UGTITEMUPLOADSTART,
        SE_UGTITEMUPLOADFAILURE,
        SE_UGTITEMCANBEPRINTED,
        SE_GENERIC,
        SE_COUNT,
    };

    // One notification: it makes its balloon window in the manager's scene, looks up the presence
    // data its type speaks of, composes text, caption and picture from the manager's rows and
    // starts the balloon.
    class SystemEvent : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(SystemEvent)

    public:
        enum : uint32_t
        {
            FLAG_PLACED = 1,
            FLAG_STARTED = 2,
            FLAG_PREPARED = 4,
        };

        SystemEvent(SGS_PopupEvents* owner, SYSTEM_EVENT_TYPE type, int32_t id, const Text& data,
                    int32_t count, const Text& name);
        ~SystemEvent() override;

        // Removes the balloon window when it exists.
        void SystemEvent_DeleteBalloon();

        void OnBalloonStartedImplementation(const EVS_RecordT<>& record);
        void OnBalloonClosedImplementation(const EVS_RecordT<>& record);
        void OnBalloonShownImplementation(const EVS_RecordT<>& record);
        void OnBalloonClickedImplementation(const EVS_RecordT<Text>& record);
        void OnBalloonReportedImplementation(const EVS_RecordT<>& record);

        EVS_HandlerTemplate<SystemEvent> startedHandler;
        EVS_HandlerTemplate<SystemEvent> clickedHandler;
        EVS_HandlerTemplate<SystemEvent> closedHandler;
        EVS_HandlerTemplate<SystemEvent> reportedHandler;
        EVS_HandlerTemplate<SystemEvent> shownHandler;
        uint32_t flags = 0;
        RTTI_Reference<SGS_PopupEvents> popupEvents;
        RTTI_Reference<SGS_Notification> balloon;
        SYSTEM_EVENT_TYPE type = SE_GENERIC;
        int32_t id = 0;
        Text data;
        Text name;
        int32_t count = 0;
        float creationTime = 0.0f;

    private:
        void Warn(const char16_t* message) const;
        // Composes and starts the balloon; false when it stopped without one.
        bool Compose();
    };

    // Handler slots: 0 the one-shot expansion, 1 to 63 one subscription each.
    enum : int32_t
    {
        SLOT_EXPAND = 0,
        SLOT_COUNT = 64,
    };

    SGS_PopupEvents();
    ~SGS_PopupEvents() override;

    // Row of the text key among the manager's data; empty when either is missing.
    Text PopupEvents_GetText(const char16_t* key, int32_t row) const;

    // Registers for simulation and connects slots 1, 2, 9, 3 to 7 and 24 to 63.
    void PopupEvents_Start();
    // Drops finished records, those never prepared and those waiting for their start 180 s.
    void PopupEvents_Purge();
    // The general add of server notifications and purchases.
    void PopupEvents_AddEvent(SYSTEM_EVENT_TYPE type, int32_t id, const Text& data, const Text& name);
    // A text balloon; a newer text of the same key replaces the older one.
    void PopupEvents_ShowText(int32_t key, const Text& text);
    // Stacks the balloons in the top-right corner of the main canvas, the newest on top, below the
    // kept-clear box where that reaches into the balloons' column.
    void PopupEvents_UpdatePositions();
    // The screen box of controls that the balloons must not cover, asked at every layout; an empty
    // box (or no function) keeps nothing clear.
    void PopupEvents_SetKeepClear(std::function<PIG_Rectangle()> box) { m_KeepClear = std::move(box); }
    // Fades out the shown chat-message balloons of the user.
    void PopupEvents_HideChatBalloons(int32_t userId);
    // Deletes every record with its balloon, the newest first.
    void PopupEvents_Clear();
    // What a click on the record's balloon announces.
    void PopupEvents_HandleBalloonClick(SystemEvent* event);

    // The records, the newest last; removing one deletes it and its balloon.
    std::vector<std::unique_ptr<SystemEvent>> m_SystemEvents;
    EVS_HandlerTemplate<SGS_PopupEvents> m_Handlers[SLOT_COUNT];

    // ---- handlers ----
    void OnExpandOnlineBuddiesImplementation(const EVS_RecordT<>& record);
    void OnUpdatePositionsImplementation(const EVS_RecordT<>& record);
    void OnDisplayResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnRosterSyncCompletedImplementation(const EVS_RecordT<>& record);
    void OnConnectionClosedImplementation(const EVS_RecordT<>& record);
    void OnRoomInvitationReceivedImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record);
    void OnRoomInvitationConfirmedImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record);
    void OnUserPresenceChangedImplementation(const EVS_RecordT<>& record);
    void OnBuddyPresenceChangedImplementation(const EVS_RecordT<int32_t>& record);
    void OnChatMessageReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnNotificationReceivedImplementation(const EVS_RecordT<int32_t>& record);
    template <class A> void OnPurchaseSuccessImplementation(const EVS_RecordT<A, int32_t>& record)
    {
        PopupEvents_Purchase(int32_t(record.template Arg<0>()), record.template Arg<1>());
    }
    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnPairAnimationRequestImplementation(
        const EVS_RecordT<uint64_t, int64_t, Text, int64_t, int64_t>& record);
    void OnPairAnimationStatusChangedImplementation(const EVS_RecordT<uint64_t>& record);
    void OnWishlistItemAddedImplementation(const EVS_RecordT<Text>& record);
    void OnUGTItemPresentImplementation(const EVS_RecordT<int32_t>& record);

    // The rows of the slot table that only add a balloon: a fixed type with id 0, the event's
    // integer as the id, its text as the data.
    template <SYSTEM_EVENT_TYPE T> void OnPlainImplementation(const EVS_RecordT<>&) { PopupEvents_Add(T, 0, Text()); }
    template <SYSTEM_EVENT_TYPE T, class A = int32_t> void OnIdImplementation(const EVS_RecordT<A>& record)
    {
        PopupEvents_Add(T, int32_t(record.template Arg<0>()), Text());
    }
    template <SYSTEM_EVENT_TYPE T> void OnDataImplementation(const EVS_RecordT<Text>& record)
    {
        PopupEvents_Add(T, 0, record.template Arg<0>());
    }
    // Two types by a flag: the second when it is not 0.
    template <SYSTEM_EVENT_TYPE T0, SYSTEM_EVENT_TYPE T1> void OnFlagImplementation(const EVS_RecordT<int32_t>& record)
    {
        PopupEvents_Add(record.template Arg<0>() != 0 ? T1 : T0, 0, Text());
    }
    void OnRandomChatRequestReceivedImplementation(const EVS_RecordT<>& record);
    void OnNumOfInvitationsReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnNumOfOnlineBuddysImplementation(const EVS_RecordT<int32_t>& record);
    void OnFileSizeExceededImplementation(const EVS_RecordT<int32_t>& record);
    void OnPairAnimationAcceptedImplementation(const EVS_RecordT<Text>& record);
    void OnPairAnimationRejectedImplementation(const EVS_RecordT<Text>& record);
    void OnPairAnimationCanceledImplementation(const EVS_RecordT<Text>& record);

    // The handlers' bodies; those that touch windows run on the main thread.
    void PopupEvents_Add(SYSTEM_EVENT_TYPE type, int32_t id, const Text& data, int32_t count = 1);
    void PopupEvents_ChatMessage(int32_t userId);
    void PopupEvents_BuddyPresence(int32_t userId);
    void PopupEvents_Purchase(int32_t templateType, int32_t id);
    void PopupEvents_PairAnimationResult(SYSTEM_EVENT_TYPE type, const Text& json, const char* method);
    void PopupEvents_Wishlist(const Text& json);
    // Fades out the visible room-invitation balloons (types 12 and 13).
    void PopupEvents_HideRoomInvitations();
    // Deletes every record (the connection loss, the own deletion).
    void PopupEvents_Empty();

private:
    // Connects slots 8 and 10 to 23 (the roster sync).
    void PopupEvents_ConnectAfterSync();
    template <class... A, class F>
    void PopupEvents_Connect(int32_t slot, RTTI_Node* sender, EVS_EventT<A...>& event, F function)
    {
        if (sender) EVS_Connect(event, sender, this, m_Handlers[slot], function);
    }
    void PopupEvents_Replace(SYSTEM_EVENT_TYPE type, int32_t id, int32_t* lastCount);
    void PopupEvents_Append(SYSTEM_EVENT_TYPE type, int32_t id, const Text& data, int32_t count, const Text& name);
    // The presence handlers fired off the main thread post their call to it; true when posted.
    bool PopupEvents_Defer(std::function<void(SGS_PopupEvents*)> call);
    void PopupEvents_EnterRoom(int32_t roomId);
    void PopupEvents_NotificationClick(int32_t number);
    // The credits page in the system's browser; the login proof only for the own site.
    void PopupEvents_OpenCredits();

    uint32_t m_MainThread = 0;
    std::function<PIG_Rectangle()> m_KeepClear;
};
