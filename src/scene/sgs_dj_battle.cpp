/*
 * Opens the DJ page's panel for a room and links the two while the room lives. Starting stores the
 * scene to search for the panel and connects the handlers; after that the call once per second
 * drives everything. Without a panel it decides whether to open one, and a failed attempt is
 * repeated a second later; with a panel it renews the session key. Room messages go to the panel,
 * its pictures come back as this object's own events, and deletion asks the interface to remove
 * the panel.
 */
#include "scene/sgs_dj_battle.h"

#include "asset/sga_asset_controller.h"
#include "data/dab_value.h"
#include "scene/behaviors/sgs_station.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_panels.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_tutorial_reports.h"
#include "scene/sgs_web_pages.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_DJBattle, "SGS_DJBattle", SGS_Logic)

using DJText = SGS_DJBattle::Text;

// SGS_DJPanel is not derived from RTTI_Node, so this casts across to another base of the same
// object, which needs dynamic_cast. A null node gives null.
SGS_DJPanel* SGS_DJPanel::DJPanel_Of(RTTI_Node* node)
{
    return dynamic_cast<SGS_DJPanel*>(node);
}

SGS_DJBattle::SGS_DJBattle()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DJBattle::~SGS_DJBattle()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_DJBattle::DJBattle_SetPanel(SGS_Member* panel)
{
    m_Panel.Reference_Assign(panel);
}

// A panel already marked as garbage counts as none, so the call once per second can open a new one
// while the old reference still exists.
SGS_Member* SGS_DJBattle::DJBattle_GetPanel() const
{
    SGS_Member* member = m_Panel.Get();
    return member && !member->Node_IsGarbage() ? member : nullptr;
}

SGS_DJPanel* SGS_DJBattle::DJBattle_GetPanelView() const
{
    return SGS_DJPanel::DJPanel_Of(DJBattle_GetPanel());
}

DJText SGS_DJBattle::DJBattle_GetDJName() const
{
    const SGS_DJPanel* panel = DJBattle_GetPanelView();
    return panel ? panel->DJPanel_GetDJName() : DJText();
}

SGS_Scene* SGS_DJBattle::DJBattle_GetPanelScene() const
{
    return m_PanelScene.Get();
}

namespace
{
bool DJLowBandwidth()
{
    return SGA_AssetController::AssetController_IsLowBandwidth(SGS_SceneHost::SceneHost_Options());
}
} // namespace

void SGS_DJBattle::DJBattle_Start(RTTI_Node* panelScene)
{
    Member_StartSimulation();
    // Anything but a scene leaves the reference null, and OnSceneCallsPerSecondImplementation then
    // returns at once: no panel is opened.
    m_PanelScene.Reference_Assign(RTTI_IsKindOf(panelScene, SGS_Scene::GetStaticClass())
                                      ? static_cast<SGS_Scene*>(panelScene)
                                      : nullptr);
    m_LoadRequested = 0;
    EVS_Connect(NodeGetsDeleted, this, this, m_DeletedHandler, &SGS_DJBattle::OnNodeGetsDeletedImplementation);
    // In low bandwidth the panel waits for the user, so the load event is connected and the button
    // shown. The call that returns the event also fills in its sender, so it must come before the
    // connection.
    if (DJLowBandwidth())
    {
        RTTI_Node* sender = nullptr;
        if (SGS_RoomPanels* panels = SGS_RoomPanels::Role_Get())
        {
            if (EVS_EventT<>* load = panels->RoomPanels_GetLoadDjBrowser(sender))
                EVS_Connect(*load, sender, this, m_LoadHandler, &SGS_DJBattle::OnLoadDjBrowserImplementation,
                            1);
            panels->RoomPanels_ShowHideDjBrowserButton(1);
        }
    }
    if (SGS_Scene* scene = Member_GetScene())
    {
        DAB_Node* room = scene->Scene_GetRoomController();
        if (SGS_RoomSession* session = SGS_RoomSession::RoomSession_Of(room))
            EVS_Connect(session->RoomSession_GetApiMessageReceived(), room, this, m_ApiMessageHandler,
                        &SGS_DJBattle::OnApiMessageReceivedImplementation);
        EVS_Connect(scene->SceneCallsPerSecond1, scene, this, m_SecondHandler,
                    &SGS_DJBattle::OnSceneCallsPerSecondImplementation);
    }
    if (SGS_TutorialReports* tutorial = SGS_TutorialReports::Role_Get()) tutorial->TutorialReports_Refresh();
}

int32_t SGS_DJBattle::DJBattle_GetRoomValue(const char16_t* name) const
{
    return SGS_StationPanel::StationPanel_GetRoomValue(Member_GetScene(), name);
}

DJText SGS_DJBattle::DJBattle_MakeAddress() const
{
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    return SGS_StationPanel::StationPanel_MakeAddress(
        Member_GetScene(), pages ? pages->WebPages_GetDjRoomAddress() : DJText(), true);
}

int32_t SGS_DJBattle::DJBattle_OpenDJRoom()
{
    // This early return also keeps the picture handlers below from being connected again while the
    // panel exists.
    if (DJBattle_GetPanelView()) return 1;
    SGS_RoomPanels* panels = SGS_RoomPanels::Role_Get();
    // OnNodeGetsDeletedImplementation passes the same 2 and kPanelNumber to delete the panel;
    // change both places together.
    if (panels)
        SGS_StationPanel::StationPanel_ShowBrowser(*panels, DJBattle_MakeAddress(), 500, 404, 2,
                                                   kPanelNumber);
    SGS_Scene* panelScene = m_PanelScene.Get();
    SGS_Member* member =
        panelScene ? panelScene->Scene_FindMember(MOS_StringTemp(kPanelClass), MOS_StringTemp(u"1"), nullptr)
                   : nullptr;
    SGS_DJPanel* panel = SGS_DJPanel::DJPanel_Of(member);
    // The member is kept only if it really is a DJ panel. Otherwise the reference is cleared and 0
    // returned, and the next second asks for the browser again.
    m_Panel.Reference_Assign(panel ? member : nullptr);
    if (!panel) return 0;
    panel->DJPanel_PlaceAndShow({-500.0f, 0.0f});
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    const int32_t owner = pages ? pages->WebPages_GetDjAutoShowOwner(kDefaultAutoShowOwner) : kDefaultAutoShowOwner;
    // A load request shows the panel whoever owns the room; without one, only a matching owner
    // does.
    if (panels && (DJBattle_GetRoomValue(u"ownerid") == owner || m_LoadRequested))
        panels->RoomPanels_ShowDjBrowser();
    else if (panels)
        panels->RoomPanels_HideDjBrowser();
    if (EVS_EventT<Picture*>* video = panel->DJPanel_GetVideoUpdated())
        EVS_Connect(*video, member, this, m_VideoHandler, &SGS_DJBattle::OnPanelVideoUpdatedImplementation);
    if (EVS_EventT<Picture*>* title = panel->DJPanel_GetTitleUpdated())
        EVS_Connect(*title, member, this, m_TitleHandler, &SGS_DJBattle::OnPanelTitleUpdatedImplementation);
    return 1;
}

void SGS_DJBattle::OnApiMessageReceivedImplementation(
    const EVS_RecordT<uint64_t, const DJText*, const DJText*>& record)
{
    if (!record.Arg<1>() || !record.Arg<2>()) return;
    const DJText& name = *record.Arg<1>();
    const int32_t length = name.StringMemory_GetLength();
    // The length test comes first so that the three characters read below exist. "dj_" alone
    // passes, "dj" is too short, and a name of 65 characters is dropped.
    if (length < 3 || length > kMaxTunnelledName) return;
    const char16_t* text = name.StringMemory_GetText();
    if (text[0] != u'd' || text[1] != u'j' || text[2] != u'_') return;
    // Messages are not queued: one that arrives before the panel exists is lost to the page.
    if (SGS_DJPanel* panel = DJBattle_GetPanelView())
        panel->DJPanel_TunnelApiCall(DJBattle_GetRoomValue(u"sceneid"), record.Arg<0>(), name, *record.Arg<2>());
}

void SGS_DJBattle::OnSceneCallsPerSecondImplementation(const EVS_RecordT<>&)
{
    if (!m_PanelScene.Get()) return;
    SGS_Scene* scene = Member_GetScene();
    if (SGS_DJPanel* panel = DJBattle_GetPanelView())
    {
        SGS_RoomSession* session = scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr;
        // Sent every second, so a changed session id reaches the panel within about a second;
        // without a session the key becomes empty.
        panel->DJPanel_SetSessionKey(session ? session->RoomSession_GetSessionId() : DJText());
        return;
    }
    if (DJLowBandwidth() && !m_LoadRequested) return;
    // A request skips the delay. Without one the time must exceed kOpenDelay: at exactly 10.0
    // seconds nothing opens yet.
    if (m_LoadRequested || (scene && scene->Scene_GetTime() > kOpenDelay)) DJBattle_OpenDJRoom();
}

void SGS_DJBattle::OnLoadDjBrowserImplementation(const EVS_RecordT<>&)
{
    // Only a note for the next call once per second, which does the opening. It stays set until
    // DJBattle_Start, so a panel opened again later also skips the delay and is shown.
    m_LoadRequested = 1;
}

void SGS_DJBattle::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    SGS_RoomPanels* panels = SGS_RoomPanels::Role_Get();
    if (!panels) return;
    panels->RoomPanels_DeletePanel(2, kPanelNumber);
    panels->RoomPanels_ShowHideDjBrowserButton(0);
}

void SGS_DJBattle::OnPanelVideoUpdatedImplementation(const EVS_RecordT<Picture*>& record)
{
    // The picture pointer is passed on as received, without a copy made here.
    if (VideoUpdated.Event_IsFireable()) VideoUpdated.Event_Fire(record.Arg<0>());
}

void SGS_DJBattle::OnPanelTitleUpdatedImplementation(const EVS_RecordT<Picture*>& record)
{
    if (TitleUpdated.Event_IsFireable()) TitleUpdated.Event_Fire(record.Arg<0>());
}
