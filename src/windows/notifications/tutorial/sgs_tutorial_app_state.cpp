/*
 * Takes reports of what the user does, stores what has to last and then raises the matching event,
 * so a handler that asks the hub already finds the new value. Scene reports arrive through one
 * static receiver that looks up the current hub on each call; the static queries do the same and
 * have a fixed answer without a hub. An applet is held as a raw pointer next to a reference to its
 * data node, and the pointer is given out only while that reference is live. Applet switches all
 * run through TutorialAppStateActivate.
 */
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include "data/dab_node.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_tutorial_reports.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

#include <iterator>

RTTI_DEFINE_CLASS(SGS_TutorialAppState, "SGS_TutorialAppState", SGS_Member)

namespace
{
// Built at first use, so static initialisation order doesn't matter. It doesn't own the hub and
// reads null once the hub is gone.
RTTI_Reference<SGS_TutorialAppState>& TutorialAppStateGlobal()
{
    static RTTI_Reference<SGS_TutorialAppState> global;
    return global;
}

// The index is the APPLET_TYPE value, so the order must follow the enum: "room" sits at 3, which
// is AT_ROOM. AT_NONE has no name.
const char16_t* const kAppletTypeNames[] = {u"tarvo", u"me", u"scene", u"room", u"chat", u"floating", u"djparty"};
// The index is the mini-gallery type, "smiley" being 2. Type 6, none open, lies past the end and
// matches no name.
const char16_t* const kMiniGalleryNames[] = {u"outfit", u"anim", u"smiley", u"item", u"room"};

// The arguments are copies, so a handler that changes the hub's members doesn't alter what is
// being sent.
template <class E, class... A> void FireWhenHeard(E& event, A... args)
{
    if (event.Event_GetHandlerCount() > 0) event.Event_Fire(args...);
}
} // namespace

SGS_TutorialAppState::DJStation& SGS_TutorialAppState::DJStation::operator=(const DJStation& other)
{
    m_Visual.Reference_Assign(other.m_Visual.Reference_Get());
    m_State = other.m_State;
    return *this;
}

int32_t SGS_GetShowMiniGalleryOption(const SGD_Options* options)
{
    return options && options->Options_IsMiniGalleryShown() ? 1 : 0;
}

SGS_TutorialAppState::SGS_TutorialAppState()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Displaces an earlier hub at once. The destructor leaves the global reference alone, so an
    // older hub that goes later doesn't unset a newer one.
    TutorialAppStateGlobal().Reference_Assign(this);
}

SGS_TutorialAppState::~SGS_TutorialAppState()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_TutorialAppState* SGS_TutorialAppState::GetInstance()
{
    return TutorialAppStateGlobal().Get();
}

namespace
{
// The scene's reports, each handed to the hub of the moment (none: dropped).
class TutorialReports final : public SGS_TutorialReports
{
public:
    void TutorialReports_AppletRotated(const MAT_Vector2& amount) override
    {
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            hub->TutorialAppState_AppletRotated(amount);
    }
    void TutorialReports_AppletZoomed() override
    {
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            hub->TutorialAppState_AppletZoomed();
    }
    void TutorialReports_UserWalked() override
    {
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            hub->TutorialAppState_UserWalked();
    }
    void TutorialReports_DJStationLocked(int32_t locked) override
    {
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            hub->TutorialAppState_SetUserLockedStation(locked);
    }
    void TutorialReports_Refresh() override
    {
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            hub->TutorialAppState_UpdateActiveAppletType();
    }
};
} // namespace

void SGS_TutorialAppState::TutorialAppState_InstallReports(int32_t install)
{
    // Static, so the pointer given to the role stays valid while installed, and removal passes the
    // same address as the install.
    static TutorialReports reports;
    if (install)
        SGS_TutorialReports::Role_Install(&reports);
    else
        SGS_TutorialReports::Role_Remove(&reports);
}

SGS_TutorialAppState::APPLET_TYPE SGS_TutorialAppState::TutorialAppState_GetAppletType(SGX_Applet* applet)
{
    const int32_t answered =
        applet ? SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetType(applet) : AT_NONE;
    // The role answers a plain integer; one outside 0 to 7, say 9, becomes AT_NONE before the cast
    // to the enum.
    return answered >= AT_TARVO && answered <= AT_NONE ? APPLET_TYPE(answered) : AT_NONE;
}

void SGS_TutorialAppState::TutorialAppStateActivate(SGX_Applet* applet)
{
    const APPLET_TYPE type = TutorialAppState_GetAppletType(applet);
    // Compares with the live applet: once a room applet's node has gone, an update passes null,
    // gets AT_NONE and raises AppletActivated(null, 3, 7).
    if (type == m_ActiveType && applet == TutorialAppState_GetActiveApplet()) return;
    const APPLET_TYPE old = m_ActiveType;
    m_ActiveType = type;
    DAB_Node* node = applet ? SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetNode(applet) : nullptr;
    m_ActiveAppletNode.Reference_Assign(node);
    // Without a node the applet's life can't be followed, so the pointer is dropped; the type is
    // kept and the events still carry the applet.
    m_ActiveApplet = node ? applet : nullptr;
    FireWhenHeard(AppletActivated, applet, old, type);
    // Tests the local copies, since a handler of the event above may have activated another
    // applet. A switch from one DJ party applet to another doesn't count as a start.
    if (old != AT_DJPARTY && type == AT_DJPARTY) FireWhenHeard(DJPartyStarted, applet);
}

void SGS_TutorialAppState::TutorialAppState_SetMainApplet(SGX_Applet* applet)
{
    // No comparison with the kept applet: AppletTarvoSet goes out on each call, also for null.
    DAB_Node* node = applet ? SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetNode(applet) : nullptr;
    m_MainAppletNode.Reference_Assign(node);
    m_MainApplet = node ? applet : nullptr;
    FireWhenHeard(AppletTarvoSet, applet);
}

void SGS_TutorialAppState::TutorialAppState_SetActiveApplet(SGX_Applet* applet)
{
    TutorialAppStateActivate(applet);
}

void SGS_TutorialAppState::TutorialAppState_UpdateActiveAppletType()
{
    TutorialAppStateActivate(TutorialAppState_GetActiveApplet());
}

SGX_Applet* SGS_TutorialAppState::TutorialAppState_GetMainApplet() const
{
    return m_MainAppletNode.Get() ? m_MainApplet : nullptr;
}

SGX_Applet* SGS_TutorialAppState::TutorialAppState_GetActiveApplet() const
{
    return m_ActiveAppletNode.Get() ? m_ActiveApplet : nullptr;
}

SGX_Applet* SGS_TutorialAppState::TutorialAppState_GetApplet(APPLET_TYPE type) const
{
    // Types 1 to 6 all give the active applet, whatever its own type: asking for AT_CHAT while a
    // room is active yields the room's applet.
    if (type == AT_NONE) return nullptr;
    return type == AT_TARVO ? TutorialAppState_GetMainApplet() : TutorialAppState_GetActiveApplet();
}

void SGS_TutorialAppState::TutorialAppState_AppletDragged(const MAT_Vector2& move)
{
    // The kept type can outlast the applet until the next update, so the test is on the live
    // applet and not on m_ActiveType.
    if (TutorialAppState_GetActiveApplet()) FireWhenHeard(AppletDragged, m_ActiveType, move);
}

void SGS_TutorialAppState::TutorialAppState_AppletRotated(const MAT_Vector2& amount)
{
    if (TutorialAppState_GetActiveApplet()) FireWhenHeard(AppletRotated, m_ActiveType, amount);
}

void SGS_TutorialAppState::TutorialAppState_AppletZoomed()
{
    if (TutorialAppState_GetActiveApplet()) FireWhenHeard(AppletZoomed, m_ActiveType);
}

void SGS_TutorialAppState::TutorialAppState_Heartbeat(float time)
{
    // Stored first, so handlers of the event read the same time from the hub as they are passed.
    m_TutorialTime = time;
    FireWhenHeard(TutorialHeartbeat, time);
}

void SGS_TutorialAppState::TutorialAppState_UserRoomChat()
{
    ++m_RoomChatCount;
    FireWhenHeard(UserRoomChat, m_ActiveType);
}

void SGS_TutorialAppState::TutorialAppState_UserWalked()
{
    ++m_WalkCount;
    FireWhenHeard(UserWalked, m_ActiveType);
}

void SGS_TutorialAppState::TutorialAppState_ContextMenuStarted()
{
    FireWhenHeard(MenuContextMenuStarted, m_ActiveType);
}

int32_t SGS_TutorialAppState::TutorialAppStateMiniGalleryType(int32_t type) const
{
    // The option is read on each report, so switching it takes effect with the next one. Missing
    // options count as off.
    return SGS_GetShowMiniGalleryOption(SGP_PresenceHost::PresenceHost_Options()) ? type : kNoMiniGallery;
}

void SGS_TutorialAppState::TutorialAppState_MiniGalleryActivated(int32_t type)
{
    m_MiniGalleryType = TutorialAppStateMiniGalleryType(type);
    FireWhenHeard(MenuMiniGalleryActivated, m_MiniGalleryType);
}

void SGS_TutorialAppState::TutorialAppState_MiniGalleryItemSelected(int32_t type)
{
    m_MiniGalleryType = TutorialAppStateMiniGalleryType(type);
    FireWhenHeard(MenuMiniGalleryItemSelected, m_MiniGalleryType);
}

void SGS_TutorialAppState::TutorialAppState_RoomTabOnOff(int32_t on)
{
    if (on == m_RoomTab) return;
    m_RoomTab = on;
    FireWhenHeard(MenuRoomTabOnOff, on);
}

void SGS_TutorialAppState::TutorialAppState_FaceEditorOnOff(int32_t on)
{
    // A count and not a flag: on, on, off leaves 1, which still reads as open. The event goes out
    // each time with the plain argument.
    m_FaceEditorCount += on ? 1 : -1;
    FireWhenHeard(MenuFaceEditorOnOff, on);
}

void SGS_TutorialAppState::TutorialAppState_SetBrowserState(int32_t contentType, int32_t state)
{
    if (contentType < 0 || contentType >= kBrowserTypes) return;
    m_BrowserStates[contentType] = state;
    FireWhenHeard(MenuBrowserOnOff, contentType, state);
}

void SGS_TutorialAppState::TutorialAppState_SetDJStationState(SGS_Visual* visual, int32_t state)
{
    RTTI_Node* node = visual;
    DJStation* found = nullptr;
    // An entry whose visual is gone reads null and is passed over, so a null argument doesn't
    // match it.
    for (DJStation& entry : m_DJStations)
        if (entry.m_Visual.Reference_Get() && entry.m_Visual.Reference_Get() == node)
        {
            found = &entry;
            break;
        }
    if (found)
    {
        if (found->m_State == state) return;
        found->m_State = state;
    }
    else
    {
        DJStation entry;
        entry.m_Visual.Reference_Assign(node);
        entry.m_State = state;
        m_DJStations.Array_Append(entry);
    }
    FireWhenHeard(DJPartyStationChangedState, visual, state);
}

SGS_Visual* SGS_TutorialAppState::TutorialAppState_FindDJStation(int32_t state)
{
    int32_t i = 0;
    while (i < m_DJStations.Array_GetCount())
    {
        DJStation& entry = m_DJStations[i];
        // A dead entry is replaced by the last one, so the order isn't kept. With [dead, B, C]
        // index 0 gets C, the count falls to 2, and the loop looks at index 0 again, as C hasn't
        // been tested yet.
        if (!entry.m_Visual.Reference_Get())
        {
            const int32_t last = m_DJStations.Array_GetCount() - 1;
            if (i != last) entry = m_DJStations[last];
            m_DJStations[last].m_Visual.Reference_Assign(nullptr);
            m_DJStations.Resize(last, 1);
            continue;
        }
        if (entry.m_State == state) return entry.m_Visual.Get();
        ++i;
    }
    return nullptr;
}

void SGS_TutorialAppState::TutorialAppState_SetUserLockedStation(int32_t locked)
{
    if (locked == m_UserLockedStation) return;
    m_UserLockedStation = locked;
    FireWhenHeard(DJPartyUserLockedStation, locked);
}

void SGS_TutorialAppState::TutorialAppState_SetStepList(DAB_Node* list)
{
    m_StepList.Reference_Assign(list);
}

SGS_TutorialStepList* SGS_TutorialAppState::TutorialAppState_GetStepList() const
{
    return m_StepList.Get();
}

SGS_TutorialAppState::APPLET_TYPE
SGS_TutorialAppState::TutorialAppState_GetAppletTypeByName(const MOS_StringTemp& name, APPLET_TYPE fallback)
{
    // Without a hub even a known name gives AT_NONE; the fallback is for an unknown name while a
    // hub exists.
    if (!GetInstance()) return AT_NONE;
    for (int32_t i = 0; i < int32_t(std::size(kAppletTypeNames)); ++i)
        if (name.StringTemp_Compare(MOS_StringTemp(kAppletTypeNames[i])) == 0) return APPLET_TYPE(i);
    return fallback;
}

int32_t SGS_TutorialAppState::TutorialAppState_IsActiveTutorialCompleted()
{
    SGS_TutorialAppState* hub = GetInstance();
    SGS_TutorialStepList* list = hub ? hub->TutorialAppState_GetStepList() : nullptr;
    // No hub or no step list counts as completed.
    return list ? list->TutorialStepList_IsCompleted(hub->m_ActiveType) : 1;
}

int32_t SGS_TutorialAppState::TutorialAppState_GetBrowserState(int32_t contentType)
{
    SGS_TutorialAppState* hub = GetInstance();
    // An index out of range reads as 0, so TutorialAppState_IsBrowserClosed answers 1 for it, as
    // it does without a hub.
    return hub && contentType >= 0 && contentType < kBrowserTypes ? hub->m_BrowserStates[contentType] : 0;
}

int32_t SGS_TutorialAppState::TutorialAppState_IsBrowserClosed(int32_t contentType)
{
    return TutorialAppState_GetBrowserState(contentType) == 0 ? 1 : 0;
}

int32_t SGS_TutorialAppState::TutorialAppState_IsFaceEditorOpen()
{
    SGS_TutorialAppState* hub = GetInstance();
    return hub && hub->m_FaceEditorCount > 0 ? 1 : 0;
}

int32_t SGS_TutorialAppState::TutorialAppState_IsRoomTabOff()
{
    SGS_TutorialAppState* hub = GetInstance();
    return !hub || hub->m_RoomTab == 0 ? 1 : 0;
}

int32_t SGS_TutorialAppState::TutorialAppState_IsMiniGalleryType(const MOS_StringTemp& name)
{
    SGS_TutorialAppState* hub = GetInstance();
    if (!hub) return 0;
    // The matching name's index is compared with the kept type: "smiley" gives 1 while that is 2.
    // A report made with mini galleries switched off keeps 6, for which each name gives 0.
    for (int32_t i = 0; i < int32_t(std::size(kMiniGalleryNames)); ++i)
        if (name.StringTemp_Compare(MOS_StringTemp(kMiniGalleryNames[i])) == 0)
            return hub->m_MiniGalleryType == i ? 1 : 0;
    return 0;
}
