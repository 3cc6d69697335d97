// The popup manager: an invisible member of the root applet's scene that keeps one system event
// record per notification balloon, in order of creation. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/sgs_member.h"
#include "windows/notifications/sgs_notification.h"

#include <algorithm>
#include <cstdint>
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

    SGS_PopupEvents();
    ~SGS_PopupEvents() override;

    // Row of the text key among the manager's data; empty when either is missing.
    Text PopupEvents_GetText(const char16_t* key, int32_t row) const;

    // Least start until the manager's subscriptions land: nothing to connect yet.
    void PopupEvents_Start() {}
    // Deletes every record with its balloon.
    void PopupEvents_Clear() { m_SystemEvents.clear(); }
    // Deletes the records of the type keyed by the id, with their balloons.
    void PopupEvents_CloseBalloons(int32_t type, int32_t id)
    {
        std::erase_if(m_SystemEvents, [&](const std::unique_ptr<SystemEvent>& event)
                      { return event && event->type == type && event->id == id; });
    }

    // The records, the newest last; removing one deletes it and its balloon.
    std::vector<std::unique_ptr<SystemEvent>> m_SystemEvents;
};
