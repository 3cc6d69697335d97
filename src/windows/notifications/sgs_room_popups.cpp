/*
 * Turns room notifications into balloon windows and keeps them stacked at an anchor.
 * RoomPopups_CreateEvent builds a RoomPopup, whose constructor opens a balloon, and the balloon's
 * events then drive the popup's state. Clicks, closes and hides meet in Finish, which calls
 * RoomPopups_UpdateEvents to follow links, delete finished popups and restack the rest. The
 * manager owns the popups through m_Popups, and each popup deletes its own balloon. Since balloon
 * calls can run handlers that delete objects, links between them are RTTI_Reference and are read
 * again after such calls.
 */
#include "windows/notifications/sgs_room_popups.h"

#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "presence/sgp_list_records.h"
#include "scene/sgs_scene.h"
#include "windows/notifications/sgs_notification_link.h"
#include "windows/sgs_system_event_balloon.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_RoomPopups, "SGS_RoomPopups", SGS_Logic)
RTTI_DEFINE_CLASS(SGS_RoomPopups::RoomPopup, "RoomPopup", RTTI_Node)

namespace
{
constexpr int32_t kRoomPopupBalloonType = 1;
constexpr int32_t kRoomPopupIconInfo = 7;
constexpr int32_t kRoomPopupIconLink = 8;
constexpr float kRoomPopupScaleTime = 0.1f;
constexpr float kRoomPopupShowTime = 0.2f;
constexpr float kRoomPopupFadeTime = 1.0f;
// Used in place of the notification's own delay when its node is gone by the time the balloon is
// shown, so the balloon still goes away.
constexpr float kRoomPopupNoNodeDelay = 15.0f;

void RoomPopupsLog(RTTI_Class* cls, const char* method, const char16_t* text)
{
    cls->Class_Warn(method, MOS_StringTemp(text));
}

void RoomPopupsDeleteNode(DAB_Node* node)
{
    // Deletion goes through the factory that lists the node; a node with no list owner is left
    // alone. The cast is unchecked, so the owner must be a DAB_Factory.
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

void RoomPopupsPlace(SGS_SystemEventBalloon* balloon, float x, float y)
{
    balloon->Menu_SetPosition(MAT_Vector2{x, y}, 1, 0.0f, MAT_Vector2{0.0f, 0.0f});
}
} // namespace

// ---- RoomPopup ----

SGS_RoomPopups::RoomPopup::RoomPopup(SGS_RoomPopups* owner_, int32_t type_, int32_t id_, const Text& text_,
                                     DAB_Node* notification_)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    if (RTTI_IsKindOf(owner_, SGS_RoomPopups::GetStaticClass())) owner.Reference_Assign(owner_);
    type = type_;
    id = id_;
    text = text_;
    if (RTTI_IsKindOf(notification_, SGP_Notification::GetStaticClass()))
        notification.Reference_Assign(static_cast<SGP_Notification*>(notification_));
    // Every early return below leaves this state in place, and RoomPopups_CreateEvent takes it as
    // failure and deletes the popup. The destructor then also removes a balloon that was already
    // created.
    state = STATE_ILLEGAL;
    SGS_RoomPopups* manager = owner.Get();
    SGS_Scene* scene = manager ? manager->Member_GetScene() : nullptr;
    if (!scene) return;

    // The number is read here but raised only at the end, once the popup is active. With the
    // counter at 4 the balloon is "roompopup-4"; if building fails, the next attempt uses 4 again.
    const std::string number = std::to_string(SGS_RoomPopups_NextBalloonNumber());
    Text name(u"roompopup-");
    name.StringT_AppendAnsi(number.c_str());
    const MOS_StringTemp className(u"SGS_SystemEventBalloon");
    SGS_Member* window = scene->Scene_FindMember(className, MOS_StringTemp(name), manager);
    if (!window) window = scene->Scene_CreateMember(className, MOS_StringTemp(name), manager);
    if (RTTI_IsKindOf(window, SGS_SystemEventBalloon::GetStaticClass()))
        balloon.Reference_Assign(static_cast<SGS_SystemEventBalloon*>(window));
    SGS_SystemEventBalloon* b = balloon.Get();
    if (!b)
    {
        Warn("SGS_RoomPopups::RoomPopup::RoomPopup", u"could not create balloon scene");
        return;
    }
    // Connected before the balloon is started, because the start event can arrive inside the start
    // call. The click, shown and hidden handlers follow in OnBalloonStartedImplementation.
    EVS_Connect(b->BalloonStarted, b, this, startedHandler, &RoomPopup::OnBalloonStartedImplementation);
    EVS_Connect(b->BalloonClosed, b, this, closedHandler, &RoomPopup::OnBalloonClosedImplementation);
    if (type != 0)
    {
        Warn("SGS_RoomPopups::RoomPopup::RoomPopup", u"illegal event type");
        return;
    }
    SGP_Notification* n = notification.Get();
    if (!n)
    {
        Warn("SGS_RoomPopups::RoomPopup::RoomPopup", u"notification data node not found");
        return;
    }
    // The balloon may report its start at once; the state must already say built by then.
    RTTI_Reference<RoomPopup> alive(this);
    // Everything needed from the notification is taken before the start call, so nothing after it
    // reads the node again.
    const Text image(n->m_Image);
    const Text message(n->m_Text);
    const bool link = !n->m_URL.StringMemory_IsEmpty();
    const Text icon(n->m_Icon);
    state = STATE_ACTIVE;
    if (!image.StringMemory_IsEmpty())
    {
        // An image balloon has no room for the message, which becomes its tooltip; a text balloon
        // shows the message itself and takes a caption as tooltip.
        b->SystemEventBalloon_StartImage(kRoomPopupBalloonType, image);
        if (SGS_SystemEventBalloon* still = balloon.Get()) still->SystemEventBalloon_SetToolTip(message);
    }
    else
    {
        b->SystemEventBalloon_StartText(kRoomPopupBalloonType, message);
        int32_t iconType = SGS_SystemEventBalloon::SystemEventBalloon_GetIconType(MOS_StringTemp(icon));
        // An icon type of 0 counts as no icon given: a notification with a URL then gets 8, one
        // without gets 7.
        if (iconType == 0) iconType = link ? kRoomPopupIconLink : kRoomPopupIconInfo;
        if (SGS_SystemEventBalloon* still = balloon.Get())
        {
            still->SystemEventBalloon_SetIcon(iconType);
            SGS_RoomPopups* m = owner.Get();
            still->SystemEventBalloon_SetToolTip(m ? m->RoomPopups_GetCaption(link ? 1 : 0) : Text());
        }
    }
    if (alive.Get() && state == STATE_ACTIVE) ++SGS_RoomPopups_NextBalloonNumber();
}

SGS_RoomPopups::RoomPopup::~RoomPopup()
{
    // Handlers go first, so that deleting the balloon below cannot call back into a popup that is
    // being destroyed.
    startedHandler.Handler_DisconnectAll();
    clickedHandler.Handler_DisconnectAll();
    closedHandler.Handler_DisconnectAll();
    shownHandler.Handler_DisconnectAll();
    hiddenHandler.Handler_DisconnectAll();
    SGS_SystemEventBalloon* window = balloon.Get();
    balloon.Reference_Assign(nullptr);
    RoomPopupsDeleteNode(window);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_RoomPopups::RoomPopup::Warn(const char* method, const char16_t* message) const
{
    RoomPopupsLog(GetClass(), method, message);
}

void SGS_RoomPopups::RoomPopup::OnBalloonStartedImplementation(const EVS_RecordT<>&)
{
    startedHandler.Handler_DisconnectAll();
    SGS_RoomPopups* manager = owner.Get();
    SGS_SystemEventBalloon* b = balloon.Get();
    if (!manager || !b) return;
    // Connected ahead of Menu_Show, so a shown event raised by that call already finds its
    // handler.
    EVS_Connect(b->BalloonClicked, b, this, clickedHandler, &RoomPopup::OnBalloonClickedImplementation);
    EVS_Connect(b->MemberShown, b, this, shownHandler, &RoomPopup::OnBalloonShownImplementation);
    EVS_Connect(b->MemberHidden, b, this, hiddenHandler, &RoomPopup::OnBalloonHiddenImplementation);
    b->Menu_Show(1, 0, kRoomPopupShowTime);
    // A balloon that starts while the popups are hidden is set to scale 0 at once;
    // RoomPopups_ShowAll later brings it to full size.
    const float scale = manager->RoomPopups_IsVisible() ? 1.0f : 0.0f;
    b->Menu_ScaleTo(MAT_Vector2{scale, scale}, 0.0f);
    b->SystemEventBalloon_SetTail(false);
    // A provisional place. During construction the popup is not yet in m_Popups, so the update
    // below does not move it; RoomPopups_CreateEvent restacks once it has been added.
    const PIG_Point& anchor = manager->RoomPopups_GetAnchor();
    RoomPopupsPlace(b, float(anchor.x), float(anchor.y));
    // The update can delete popups, possibly this one, and following a link may end the manager.
    // The lines after it therefore use only this local reference and no member.
    RTTI_Reference<SGS_RoomPopups> keep(manager);
    manager->RoomPopups_UpdateEvents();
    if (SGS_RoomPopups* still = keep.Get())
        if (SGS_Scene* scene = still->Member_GetScene()) scene->Scene_MarkUserActivity();
}

void SGS_RoomPopups::RoomPopup::OnBalloonShownImplementation(const EVS_RecordT<>&)
{
    SGS_SystemEventBalloon* b = balloon.Get();
    if (type != 0)
    {
        Warn("SGS_RoomPopups::RoomPopup::OnBalloonShownImplementation", u"unhandled type");
        return;
    }
    SGP_Notification* n = notification.Get();
    if (!n)
    {
        Warn("SGS_RoomPopups::RoomPopup::OnBalloonShownImplementation", u"notification data node not found");
        if (b) b->Menu_Hide(kRoomPopupFadeTime, kRoomPopupNoNodeDelay);
        return;
    }
    // A delay below 1 schedules no hide, so the balloon stays until something else closes it. A
    // delay of 5 gives Menu_Hide(1.0, 5.0), counted from when the balloon is shown.
    if (n->m_HidingDelay < 1 || !b) return;
    b->Menu_Hide(kRoomPopupFadeTime, float(n->m_HidingDelay));
}

void SGS_RoomPopups::RoomPopup::Finish(int32_t newState)
{
    // Set before the update, which decides by this state whether to follow the link and whether to
    // delete the popup.
    state = newState;
    clickedHandler.Handler_DisconnectAll();
    shownHandler.Handler_DisconnectAll();
    hiddenHandler.Handler_DisconnectAll();
    // The update may delete this record: nothing of it is touched after.
    if (SGS_RoomPopups* manager = owner.Get()) manager->RoomPopups_UpdateEvents();
}

void SGS_RoomPopups::RoomPopup::OnBalloonClickedImplementation(const EVS_RecordT<Text>&)
{
    Finish(STATE_CLICKED);
}

void SGS_RoomPopups::RoomPopup::OnBalloonClosedImplementation(const EVS_RecordT<>&)
{
    Finish(STATE_CLOSED);
}

void SGS_RoomPopups::RoomPopup::OnBalloonHiddenImplementation(const EVS_RecordT<>&)
{
    // A balloon whose hide delay has run out ends here, so expiry removes the popup in the same
    // way as a close.
    Finish(STATE_CLOSED);
}

// ---- SGS_RoomPopups ----

SGS_RoomPopups::SGS_RoomPopups()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_RoomPopups::~SGS_RoomPopups()
{
    m_DeletedHandler.Handler_DisconnectAll();
    DeleteAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t& SGS_RoomPopups::SGS_RoomPopups_NextBalloonNumber()
{
    static int32_t number = 0;
    return number;
}

void SGS_RoomPopups::Warn(const char* method, const char16_t* text) const
{
    RoomPopupsLog(GetClass(), method, text);
}

void SGS_RoomPopups::DeleteAll()
{
    // The list is emptied before the first delete, so code that runs during a popup's destruction
    // finds no pointer to a deleted one.
    std::vector<RoomPopup*> popups;
    popups.swap(m_Popups);
    for (RoomPopup* popup : popups) delete popup;
}

SGS_RoomPopups::RoomPopup* SGS_RoomPopups::RoomPopups_GetPopup(int32_t index) const
{
    return index >= 0 && index < int32_t(m_Popups.size()) ? m_Popups[size_t(index)] : nullptr;
}

SGS_RoomPopups::Text SGS_RoomPopups::RoomPopups_GetCaption(int32_t row) const
{
    DAB_Node* child = Node_GetChild(u"generic", 0);
    if (!RTTI_IsKindOf(child, DAB_String::GetStaticClass())) return Text();
    auto* texts = static_cast<DAB_String*>(child);
    if (row < 0 || row >= texts->Value_GetCount()) return Text();
    return Text(texts->String_GetValue(row));
}

void SGS_RoomPopups::RoomPopups_Start(const PIG_Point& anchor)
{
    Member_StartSimulation();
    DeleteAll();
    m_Visible = 1;
    m_Anchor = anchor;
    // Lets the popups and their balloons go as soon as this node's deletion is announced, ahead of
    // the destructor.
    EVS_Connect(NodeGetsDeleted, this, this, m_DeletedHandler, &SGS_RoomPopups::OnNodeGetsDeletedImplementation);
}

void SGS_RoomPopups::RoomPopups_SetAnchor(const PIG_Point& anchor)
{
    // Stored even with no popups, since the next one is placed from it.
    m_Anchor = anchor;
    if (!m_Popups.empty()) RoomPopups_UpdatePositions(anchor);
}

void SGS_RoomPopups::RoomPopups_ShowAll()
{
    m_Visible = 1;
    for (RoomPopup* popup : m_Popups)
        if (SGS_SystemEventBalloon* b = popup ? popup->balloon.Get() : nullptr)
            b->Menu_ScaleTo(MAT_Vector2{1.0f, 1.0f}, kRoomPopupScaleTime);
}

void SGS_RoomPopups::RoomPopups_HideAll()
{
    // Also read when a balloon starts, so later arrivals stay hidden too. Only the scale changes
    // here: the popups remain in the list with their state, ready for RoomPopups_ShowAll.
    m_Visible = 0;
    for (RoomPopup* popup : m_Popups)
        if (SGS_SystemEventBalloon* b = popup ? popup->balloon.Get() : nullptr)
            b->Menu_ScaleTo(MAT_Vector2{0.0f, 0.0f}, kRoomPopupScaleTime);
}

void SGS_RoomPopups::RoomPopups_CreateGenericEvent(DAB_Node* notification)
{
    if (!notification)
    {
        Warn("SGS_RoomPopups::RoomPopups_CreateGenericEvent", u"no data node passed");
        return;
    }
    // Another kind of node gets id -1; the RoomPopup constructor then stores no notification and
    // the popup is dropped with a warning.
    const int32_t id = RTTI_IsKindOf(notification, SGP_Notification::GetStaticClass())
                           ? static_cast<SGP_Notification*>(notification)->m_Id
                           : -1;
    RoomPopups_CreateEvent(0, id, Text(), notification);
}

void SGS_RoomPopups::RoomPopups_CreateEvent(int32_t type, int32_t id, const Text& text, DAB_Node* notification)
{
    // A repeated notification replaces its predecessor. If id 42 is on screen and arrives again,
    // the old popup is only marked here; the update run when the new balloon starts deletes it.
    for (RoomPopup* popup : m_Popups)
        if (popup && popup->type == type && popup->id == id) popup->state = RoomPopup::STATE_CLOSED;
    // The constructor can run handlers that delete this manager. The new popup is in no list at
    // that point, so it has to be deleted here.
    RTTI_Reference<SGS_RoomPopups> alive(this);
    auto* popup = new RoomPopup(this, type, id, text, notification);
    if (!alive.Get())
    {
        delete popup;
        return;
    }
    // Also false when the balloon was closed during its own start: Finish changed the state, but
    // the update could not delete a popup outside m_Popups.
    if (popup->state == RoomPopup::STATE_ACTIVE)
    {
        m_Popups.push_back(popup);
        if (SGS_Scene* scene = Member_GetScene()) scene->Scene_MarkUserActivity();
        if (!m_Popups.empty()) RoomPopups_UpdatePositions(m_Anchor);
        return;
    }
    Warn("SGS_RoomPopups::RoomPopups_CreateEvent", u"could not create room popup");
    delete popup;
}

void SGS_RoomPopups::RoomPopups_UpdateEvents()
{
    RTTI_Reference<SGS_RoomPopups> alive(this);
    // Removed popups leave null slots until the loop is over, so this pass does not shift the
    // indexes it is walking.
    for (size_t i = 0; i < m_Popups.size(); ++i)
    {
        RoomPopup* popup = m_Popups[i];
        if (!popup) continue;
        bool remove = true;
        switch (popup->state)
        {
        case RoomPopup::STATE_ACTIVE:
            remove = false;
            break;
        case RoomPopup::STATE_CLICKED:
            RoomPopups_HandleBalloonClick(int32_t(i));
            // Opening the link may have deleted the manager, and m_Popups with it.
            if (!alive.Get()) return;
            break;
        case RoomPopup::STATE_CLOSED:
            break;
        case RoomPopup::STATE_ILLEGAL:
            Warn("SGS_RoomPopups::RoomPopups_UpdateEvents", u"illegal event state");
            break;
        default:
            Warn("SGS_RoomPopups::RoomPopups_UpdateEvents", u"unhandled event state");
            remove = false;
            break;
        }
        // The slot is compared again because a nested update may have compacted the list. If B at
        // index 1 was removed meanwhile and C moved there, C is not B and must not be deleted in
        // its place.
        if (!remove || i >= m_Popups.size() || m_Popups[i] != popup) continue;
        // Cleared before the delete, so a handler that walks the list meanwhile skips the slot.
        m_Popups[i] = nullptr;
        delete popup;
    }
    std::erase(m_Popups, nullptr);
    if (!m_Popups.empty()) RoomPopups_UpdatePositions(m_Anchor);
}

void SGS_RoomPopups::RoomPopups_HandleBalloonClick(int32_t index)
{
    RoomPopup* popup = RoomPopups_GetPopup(index);
    if (!popup) return;
    if (popup->type != 0)
    {
        Warn("SGS_RoomPopups::RoomPopups_HandleBalloonClick", u"illegal event type");
        return;
    }
    SGP_Notification* notification = popup->notification.Get();
    if (!notification)
    {
        Warn("SGS_RoomPopups::RoomPopups_HandleBalloonClick", u"notification data node not found");
        return;
    }
    const Text url(notification->m_URL);
    // Without a link a click just dismisses the popup, which RoomPopups_UpdateEvents deletes after
    // this returns.
    if (url.StringMemory_IsEmpty()) return;
    // Room popups open every page of the own site inside the client, "/mp" pages included.
    SGS_NotificationLink_Open(url, 0);
}

void SGS_RoomPopups::RoomPopups_UpdatePositions(const PIG_Point& anchor)
{
    m_Anchor = anchor;
    const float x = float(anchor.x);
    int32_t y = anchor.y;
    // Walks from newest to oldest, so the newest sits nearest the anchor. With anchor y 600 and
    // heights 40 (newest) and 60, the first goes to 600 - 20 = 580, y becomes 568, and the second
    // goes to 568 - 30 = 538.
    for (size_t i = m_Popups.size(); i-- > 0;)
    {
        RoomPopup* popup = m_Popups[i];
        if (!popup) continue;
        SGS_SystemEventBalloon* b = popup->balloon.Get();
        // The balloon is a scene member that may be deleted on its own; its popup goes at the
        // next update and the others keep their places.
        if (!b)
        {
            Warn("SGS_RoomPopups::RoomPopups_UpdatePositions", u"balloon scene not set");
            // Only marked, not deleted, because RoomPopups_UpdateEvents and RoomPopups_CreateEvent
            // call this while working with the list. y is unchanged, so the missing balloon leaves
            // no gap.
            popup->state = RoomPopup::STATE_CLOSED;
            continue;
        }
        const int32_t h = b->m_Height / 2;
        y -= h;
        RoomPopupsPlace(b, x, float(y));
        y += 8 - h;
    }
}

void SGS_RoomPopups::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    m_DeletedHandler.Handler_DisconnectAll();
    // Leaves the list empty, so the destructor's own DeleteAll has nothing left to free.
    DeleteAll();
}
