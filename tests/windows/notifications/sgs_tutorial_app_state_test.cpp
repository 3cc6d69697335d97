// The tutorial hub: what each report changes and raises, the applet types by class and name, the
// queries with and without a hub, the DJ station list, and the newest hub being the global one.
// Applets stand in as data nodes whose type the tutorial applets role answers.
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_tutorial_reports.h"
#include "support/presence_roles_stand_ins.h"
#include "support/ui_roles_stand_ins.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using AT = SGS_TutorialAppState::APPLET_TYPE;

// Every event of the hub as one line.
class HubTrace : public RTTI_Node
{
public:
    void Watch(SGS_TutorialAppState& hub)
    {
        EVS_Connect(hub.AppletTarvoSet, &hub, this, h[0], &HubTrace::OnTarvo);
        EVS_Connect(hub.AppletActivated, &hub, this, h[1], &HubTrace::OnActivated);
        EVS_Connect(hub.AppletDragged, &hub, this, h[2], &HubTrace::OnDragged);
        EVS_Connect(hub.AppletRotated, &hub, this, h[3], &HubTrace::OnRotated);
        EVS_Connect(hub.AppletZoomed, &hub, this, h[4], &HubTrace::OnZoomed);
        EVS_Connect(hub.UserRoomChat, &hub, this, h[5], &HubTrace::OnChat);
        EVS_Connect(hub.UserWalked, &hub, this, h[6], &HubTrace::OnWalked);
        EVS_Connect(hub.MenuContextMenuStarted, &hub, this, h[7], &HubTrace::OnContext);
        EVS_Connect(hub.MenuMiniGalleryActivated, &hub, this, h[8], &HubTrace::OnGallery);
        EVS_Connect(hub.MenuMiniGalleryItemSelected, &hub, this, h[9], &HubTrace::OnGalleryItem);
        EVS_Connect(hub.MenuRoomTabOnOff, &hub, this, h[10], &HubTrace::OnRoomTab);
        EVS_Connect(hub.MenuFaceEditorOnOff, &hub, this, h[11], &HubTrace::OnFace);
        EVS_Connect(hub.MenuBrowserOnOff, &hub, this, h[12], &HubTrace::OnBrowser);
        EVS_Connect(hub.DJPartyStarted, &hub, this, h[13], &HubTrace::OnParty);
        EVS_Connect(hub.DJPartyStationChangedState, &hub, this, h[14], &HubTrace::OnStation);
        EVS_Connect(hub.DJPartyUserLockedStation, &hub, this, h[15], &HubTrace::OnLocked);
        EVS_Connect(hub.TutorialHeartbeat, &hub, this, h[16], &HubTrace::OnBeat);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    static std::string Name(const void* p)
    {
        const auto found = names.find(p);
        return found == names.end() ? (p ? "?" : "none") : found->second;
    }
    static std::string V(const MAT_Vector2& v) { return std::to_string(int(v.x)) + "," + std::to_string(int(v.y)); }

    void OnTarvo(const EVS_RecordT<SGX_Applet*>& r) { lines.push_back("tarvo " + Name(r.Arg<0>())); }
    void OnActivated(const EVS_RecordT<SGX_Applet*, AT, AT>& r)
    {
        lines.push_back("activated " + Name(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + ">" +
                        std::to_string(r.Arg<2>()));
    }
    void OnDragged(const EVS_RecordT<AT, MAT_Vector2>& r)
    {
        lines.push_back("dragged " + std::to_string(r.Arg<0>()) + " " + V(r.Arg<1>()));
    }
    void OnRotated(const EVS_RecordT<AT, MAT_Vector2>& r)
    {
        lines.push_back("rotated " + std::to_string(r.Arg<0>()) + " " + V(r.Arg<1>()));
    }
    void OnZoomed(const EVS_RecordT<AT>& r) { lines.push_back("zoomed " + std::to_string(r.Arg<0>())); }
    void OnChat(const EVS_RecordT<AT>& r) { lines.push_back("chat " + std::to_string(r.Arg<0>())); }
    void OnWalked(const EVS_RecordT<AT>& r) { lines.push_back("walked " + std::to_string(r.Arg<0>())); }
    void OnContext(const EVS_RecordT<AT>& r) { lines.push_back("context " + std::to_string(r.Arg<0>())); }
    void OnGallery(const EVS_RecordT<int32_t>& r) { lines.push_back("gallery " + std::to_string(r.Arg<0>())); }
    void OnGalleryItem(const EVS_RecordT<int32_t>& r) { lines.push_back("item " + std::to_string(r.Arg<0>())); }
    void OnRoomTab(const EVS_RecordT<int32_t>& r) { lines.push_back("roomtab " + std::to_string(r.Arg<0>())); }
    void OnFace(const EVS_RecordT<int32_t>& r) { lines.push_back("face " + std::to_string(r.Arg<0>())); }
    void OnBrowser(const EVS_RecordT<int32_t, int32_t>& r)
    {
        lines.push_back("browser " + std::to_string(r.Arg<0>()) + "=" + std::to_string(r.Arg<1>()));
    }
    void OnParty(const EVS_RecordT<SGX_Applet*>& r) { lines.push_back("party " + Name(r.Arg<0>())); }
    void OnStation(const EVS_RecordT<SGS_Visual*, int32_t>& r)
    {
        lines.push_back("station " + Name(r.Arg<0>()) + "=" + std::to_string(r.Arg<1>()));
    }
    void OnLocked(const EVS_RecordT<int32_t>& r) { lines.push_back("locked " + std::to_string(r.Arg<0>())); }
    void OnBeat(const EVS_RecordT<float>& r) { lines.push_back("beat " + std::to_string(int(r.Arg<0>() * 100))); }

    static inline std::map<const void*, std::string> names;
    std::vector<std::string> lines;
    EVS_HandlerTemplate<HubTrace> h[17];
};

// Applets stand in as data nodes; the tutorial applets role answers the type kept for each.
class TutorialHub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TST_GetTutorialApplets().tutorialAppletType = [this](SGX_Applet* applet)
        {
            const auto found = m_Types.find(applet);
            return found == m_Types.end() ? int32_t(SGS_TutorialAppState::AT_NONE) : found->second;
        };
        TST_GetTutorialApplets().appletNode = [](SGX_Applet* applet) { return reinterpret_cast<DAB_Node*>(applet); };
        m_Options = std::make_unique<SGD_Options>();
        m_Gallery = new DAB_S32();
        m_Gallery->Node_SetName(u"showminigallery");
        m_Options->Node_ChildAttach(m_Gallery);
        m_Gallery->Value_SetCount(1);
        m_Gallery->S32_SetValue(1, 0);
        TST_GetPresenceHost().options = [this] { return m_Options.get(); };
    }
    void TearDown() override
    {
        TST_GetTutorialApplets().tutorialAppletType = nullptr;
        TST_GetTutorialApplets().appletNode = nullptr;
        TST_GetPresenceHost().options = nullptr;
        m_Options->Node_ChildDetach(m_Gallery);
        delete m_Gallery;
        HubTrace::names.clear();
    }
    SGX_Applet* Applet(const char* name, int32_t type)
    {
        m_Applets.push_back(std::make_unique<DAB_Node>());
        auto* applet = reinterpret_cast<SGX_Applet*>(m_Applets.back().get());
        m_Types[applet] = type;
        HubTrace::names[applet] = name;
        return applet;
    }

    std::vector<std::unique_ptr<DAB_Node>> m_Applets;
    std::map<SGX_Applet*, int32_t> m_Types;
    std::unique_ptr<SGD_Options> m_Options;
    DAB_S32* m_Gallery = nullptr;
};

class HubVisual : public SGS_Visual
{
};
} // namespace

TEST_F(TutorialHub, ReportsChangeTheStateAndRaiseTheirEvents)
{
    SGS_TutorialAppState hub;
    HubTrace trace;
    trace.Watch(hub);
    SGX_Applet* own = Applet("own", 1);
    SGX_Applet* chat = Applet("chat", 4);
    SGX_Applet* room = Applet("room", 2);
    SGX_Applet* party = Applet("party", 6);
    SGX_Applet* other = Applet("other", 7);
    SGX_Applet* root = Applet("root", 7);

    struct Row
    {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> raised;
    };
    const Row rows[] = {
        // Without an active applet drags, turns and zooms are not told; walks and chats are, type 7.
        {"drag, none", [&] { hub.TutorialAppState_AppletDragged({3, 4}); }, {}},
        {"rotate, none", [&] { hub.TutorialAppState_AppletRotated({1, 0}); }, {}},
        {"zoom, none", [&] { hub.TutorialAppState_AppletZoomed(); }, {}},
        {"walk, none", [&] { hub.TutorialAppState_UserWalked(); }, {"walked 7"}},
        {"chat, none", [&] { hub.TutorialAppState_UserRoomChat(); }, {"chat 7"}},
        {"main", [&] { hub.TutorialAppState_SetMainApplet(root); }, {"tarvo root"}},
        {"own avatar", [&] { hub.TutorialAppState_SetActiveApplet(own); }, {"activated own 7>1"}},
        {"own again", [&] { hub.TutorialAppState_SetActiveApplet(own); }, {}},
        {"private chat", [&] { hub.TutorialAppState_SetActiveApplet(chat); }, {"activated chat 1>4"}},
        {"room", [&] { hub.TutorialAppState_SetActiveApplet(room); }, {"activated room 4>2"}},
        {"drag", [&] { hub.TutorialAppState_AppletDragged({3, 4}); }, {"dragged 2 3,4"}},
        {"rotate", [&] { hub.TutorialAppState_AppletRotated({-5, 2}); }, {"rotated 2 -5,2"}},
        {"zoom", [&] { hub.TutorialAppState_AppletZoomed(); }, {"zoomed 2"}},
        {"context", [&] { hub.TutorialAppState_ContextMenuStarted(); }, {"context 2"}},
        // The room's scene gained the DJ battle: 2 becomes 6 and the party starts.
        {"dj battle", [&] { m_Types[room] = 6; hub.TutorialAppState_UpdateActiveAppletType(); },
         {"activated room 2>6", "party room"}},
        {"unchanged", [&] { hub.TutorialAppState_UpdateActiveAppletType(); }, {}},
        {"another party", [&] { hub.TutorialAppState_SetActiveApplet(party); }, {"activated party 6>6"}},
        {"another class", [&] { hub.TutorialAppState_SetActiveApplet(other); }, {"activated other 6>7"}},
        {"none", [&] { hub.TutorialAppState_SetActiveApplet(nullptr); }, {"activated none 7>7"}},
        {"room tab", [&] { hub.TutorialAppState_RoomTabOnOff(1); }, {"roomtab 1"}},
        {"room tab unchanged", [&] { hub.TutorialAppState_RoomTabOnOff(1); }, {}},
        {"face opened", [&] { hub.TutorialAppState_FaceEditorOnOff(1); }, {"face 1"}},
        {"face opened again", [&] { hub.TutorialAppState_FaceEditorOnOff(1); }, {"face 1"}},
        {"face closed", [&] { hub.TutorialAppState_FaceEditorOnOff(0); }, {"face 0"}},
        {"browser", [&] { hub.TutorialAppState_SetBrowserState(4, 1); }, {"browser 4=1"}},
        {"browser of no kept type", [&] { hub.TutorialAppState_SetBrowserState(5, 1); }, {}},
        {"locked", [&] { hub.TutorialAppState_SetUserLockedStation(1); }, {"locked 1"}},
        {"locked unchanged", [&] { hub.TutorialAppState_SetUserLockedStation(1); }, {}},
        {"gallery", [&] { hub.TutorialAppState_MiniGalleryActivated(2); }, {"gallery 2"}},
        {"gallery off", [&] { m_Gallery->S32_SetValue(0, 0); hub.TutorialAppState_MiniGalleryActivated(0); },
         {"gallery 6"}},
        {"item, gallery off", [&] { hub.TutorialAppState_MiniGalleryItemSelected(3); }, {"item 6"}},
        {"heartbeat", [&] { hub.TutorialAppState_Heartbeat(2.5f); }, {"beat 250"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.call();
        EXPECT_EQ(trace.Take(), row.raised);
    }
    EXPECT_EQ(hub.TutorialAppState_GetWalkCount(), 1);
    EXPECT_EQ(hub.TutorialAppState_GetRoomChatCount(), 1);
    EXPECT_EQ(hub.TutorialAppState_GetTutorialTime(), 2.5f);
    EXPECT_EQ(hub.TutorialAppState_GetUserLockedStation(), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsFaceEditorOpen(), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsRoomTabOff(), 0);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_GetBrowserState(4), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsBrowserClosed(4), 0);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsBrowserClosed(5), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_GetBrowserState(5), 0);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsMiniGalleryType(u"outfit"), 0);
    EXPECT_EQ(hub.TutorialAppState_GetApplet(SGS_TutorialAppState::AT_TARVO), root);
    EXPECT_EQ(hub.TutorialAppState_GetApplet(SGS_TutorialAppState::AT_NONE), nullptr);
}

TEST_F(TutorialHub, AppletsAreLookedUpByTypeAndForgottenWhenTheyGo)
{
    SGS_TutorialAppState hub;
    SGX_Applet* root = Applet("root", 7);
    SGX_Applet* room = Applet("room", 2);
    hub.TutorialAppState_SetMainApplet(root);
    hub.TutorialAppState_SetActiveApplet(room);
    // Every type but 0 and 7 answers the active applet, whatever its own type.
    EXPECT_EQ(hub.TutorialAppState_GetApplet(SGS_TutorialAppState::AT_ME), room);
    EXPECT_EQ(hub.TutorialAppState_GetApplet(SGS_TutorialAppState::AT_DJPARTY), room);
    EXPECT_EQ(hub.TutorialAppState_GetApplet(SGS_TutorialAppState::AT_TARVO), root);
    m_Applets.clear();
    EXPECT_EQ(hub.TutorialAppState_GetActiveApplet(), nullptr);
    EXPECT_EQ(hub.TutorialAppState_GetApplet(SGS_TutorialAppState::AT_TARVO), nullptr);
    EXPECT_EQ(hub.TutorialAppState_GetActiveType(), SGS_TutorialAppState::AT_SCENE);

    // Names: exact and case-sensitive; the default otherwise.
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_GetAppletTypeByName(u"Scene", SGS_TutorialAppState::AT_NONE),
              SGS_TutorialAppState::AT_NONE);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_GetAppletTypeByName(u"djparty", SGS_TutorialAppState::AT_NONE),
              SGS_TutorialAppState::AT_DJPARTY);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_GetAppletTypeByName(u"tarvo", SGS_TutorialAppState::AT_ME),
              SGS_TutorialAppState::AT_TARVO);

    // Mini galleries by name, while galleries are shown.
    hub.TutorialAppState_MiniGalleryActivated(4);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsMiniGalleryType(u"room"), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsMiniGalleryType(u"item"), 0);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsMiniGalleryType(u"Room"), 0);
}

TEST_F(TutorialHub, TheSceneReportsReachTheHubOfTheMoment)
{
    SGS_TutorialAppState::TutorialAppState_InstallReports(1);
    SGS_TutorialReports* reports = SGS_TutorialReports::Role_Get();
    ASSERT_NE(reports, nullptr);
    // No hub: the reports do nothing.
    std::make_unique<SGS_TutorialAppState>().reset();
    reports->TutorialReports_AppletRotated({1, 1});
    reports->TutorialReports_UserWalked();

    SGS_TutorialAppState hub;
    HubTrace trace;
    trace.Watch(hub);
    hub.TutorialAppState_SetActiveApplet(Applet("room", 2));
    trace.Take();
    reports->TutorialReports_AppletRotated({7, -1});
    reports->TutorialReports_AppletZoomed();
    reports->TutorialReports_UserWalked();
    reports->TutorialReports_DJStationLocked(1);
    reports->TutorialReports_DJStationLocked(0);
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"rotated 2 7,-1", "zoomed 2", "walked 2", "locked 1", "locked 0"}));
    EXPECT_EQ(hub.TutorialAppState_GetWalkCount(), 1);

    // Removed: the scene reports to nobody.
    SGS_TutorialAppState::TutorialAppState_InstallReports(0);
    EXPECT_EQ(SGS_TutorialReports::Role_Get(), nullptr);
}

TEST_F(TutorialHub, DJStationsKeepTheirLastStateAndDeadOnesAreDropped)
{
    SGS_TutorialAppState hub;
    HubTrace trace;
    trace.Watch(hub);
    std::vector<std::unique_ptr<HubVisual>> stations;
    for (const char* name : {"a", "b", "c", "d"})
    {
        stations.push_back(std::make_unique<HubVisual>());
        HubTrace::names[stations.back().get()] = name;
    }
    const auto& list = hub.TutorialAppState_GetDJStations();
    hub.TutorialAppState_SetDJStationState(stations[0].get(), 1);
    EXPECT_EQ(list.Array_GetCapacity(), 3);
    hub.TutorialAppState_SetDJStationState(stations[0].get(), 1);
    hub.TutorialAppState_SetDJStationState(stations[1].get(), 0);
    hub.TutorialAppState_SetDJStationState(stations[2].get(), 1);
    hub.TutorialAppState_SetDJStationState(stations[3].get(), 0);
    EXPECT_EQ(list.Array_GetCapacity(), 6);
    hub.TutorialAppState_SetDJStationState(stations[0].get(), 0);
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"station a=1", "station b=0", "station c=1", "station d=0",
                                                      "station a=0"}));
    EXPECT_EQ(hub.TutorialAppState_FindDJStation(0), stations[0].get());
    EXPECT_EQ(hub.TutorialAppState_FindDJStation(1), stations[2].get());

    // a goes: d moves into its place and is examined next (it matches state 0 first).
    stations[0].reset();
    EXPECT_EQ(hub.TutorialAppState_FindDJStation(0), stations[3].get());
    EXPECT_EQ(list.Array_GetCount(), 3);
    EXPECT_EQ(list[0].m_Visual.Get(), stations[3].get());
    // Every station of state 1 gone: none, and the list holds only the live ones.
    stations[2].reset();
    EXPECT_EQ(hub.TutorialAppState_FindDJStation(1), nullptr);
    EXPECT_EQ(list.Array_GetCount(), 2);
}

TEST_F(TutorialHub, TheNewestHubIsTheGlobalOneAndTheQueriesAnswerWithoutOne)
{
    auto first = std::make_unique<SGS_TutorialAppState>();
    EXPECT_EQ(SGS_TutorialAppState::GetInstance(), first.get());
    {
        SGS_TutorialAppState second;
        EXPECT_EQ(SGS_TutorialAppState::GetInstance(), &second);
    }
    EXPECT_EQ(SGS_TutorialAppState::GetInstance(), nullptr);
    first.reset();
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_GetAppletTypeByName(u"me", SGS_TutorialAppState::AT_ME),
              SGS_TutorialAppState::AT_NONE);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsActiveTutorialCompleted(), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_GetBrowserState(0), 0);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsBrowserClosed(0), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsFaceEditorOpen(), 0);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsRoomTabOff(), 1);
    EXPECT_EQ(SGS_TutorialAppState::TutorialAppState_IsMiniGalleryType(u"outfit"), 0);
}
