// The room popups: notifications a room sends while the user is in it, as balloons stacked upward
// from an anchor near the bottom of the screen. Each closes after its notification's delay and
// follows its link when clicked; all shrink to nothing while another applet is current. An
// invisible member of the main menu's scene. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <cstdint>
#include <vector>

class DAB_Node;
class SGP_Notification;
class SGS_SystemEventBalloon;

class SGS_RoomPopups : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_RoomPopups)

public:
    using Text = MOS_StringT<24, 1>;

    // One popup and its balloon window.
    class RoomPopup : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(RoomPopup)

    public:
        enum STATE : int32_t
        {
            STATE_ACTIVE = 0,
            STATE_CLICKED = 1,
            STATE_CLOSED = 2,
            STATE_ILLEGAL = 3,
        };

        RoomPopup(SGS_RoomPopups* owner, int32_t type, int32_t id, const Text& text, DAB_Node* notification);
        ~RoomPopup() override;

        void OnBalloonStartedImplementation(const EVS_RecordT<>& record);
        void OnBalloonClickedImplementation(const EVS_RecordT<Text>& record);
        void OnBalloonClosedImplementation(const EVS_RecordT<>& record);
        void OnBalloonShownImplementation(const EVS_RecordT<>& record);
        void OnBalloonHiddenImplementation(const EVS_RecordT<>& record);

        EVS_HandlerTemplate<RoomPopup> startedHandler;
        EVS_HandlerTemplate<RoomPopup> clickedHandler;
        EVS_HandlerTemplate<RoomPopup> closedHandler;
        EVS_HandlerTemplate<RoomPopup> shownHandler;
        EVS_HandlerTemplate<RoomPopup> hiddenHandler;
        RTTI_Reference<SGS_RoomPopups> owner;
        int32_t type = 0;
        int32_t state = STATE_ILLEGAL;
        int32_t id = -1;
        Text text;
        RTTI_Reference<SGS_SystemEventBalloon> balloon;
        RTTI_Reference<SGP_Notification> notification;

    private:
        void Warn(const char* method, const char16_t* text) const;
        // Clicked or closed: the handlers of a started balloon go, then the owner's update.
        void Finish(int32_t newState);
    };

    SGS_RoomPopups();
    ~SGS_RoomPopups() override;

    void RoomPopups_Start(const PIG_Point& anchor);
    void RoomPopups_SetAnchor(const PIG_Point& anchor);
    // Room mode (the current applet is a room) and the mode of every other applet.
    void RoomPopups_ShowAll();
    void RoomPopups_HideAll();
    void RoomPopups_CreateGenericEvent(DAB_Node* notification);
    void RoomPopups_CreateEvent(int32_t type, int32_t id, const Text& text, DAB_Node* notification);
    void RoomPopups_UpdateEvents();
    void RoomPopups_UpdatePositions(const PIG_Point& anchor);
    void RoomPopups_HandleBalloonClick(int32_t index);

    const PIG_Point& RoomPopups_GetAnchor() const { return m_Anchor; }
    int32_t RoomPopups_IsVisible() const { return m_Visible; }
    int32_t RoomPopups_GetCount() const { return int32_t(m_Popups.size()); }
    RoomPopup* RoomPopups_GetPopup(int32_t index) const;
    // The caption of "generic" (row 0 without a link, 1 with one); empty without the texts.
    Text RoomPopups_GetCaption(int32_t row) const;

    // The process's balloon counter: the number of the next balloon, one up per popup built.
    static int32_t& SGS_RoomPopups_NextBalloonNumber();

    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);

private:
    void Warn(const char* method, const char16_t* text) const;
    void DeleteAll();

    EVS_HandlerTemplate<SGS_RoomPopups> m_DeletedHandler;
    // Owned, in creation order (newest last); a slot is null while its popup is being deleted.
    std::vector<RoomPopup*> m_Popups;
    PIG_Point m_Anchor{0, 0};
    int32_t m_Visible = 1;
};
