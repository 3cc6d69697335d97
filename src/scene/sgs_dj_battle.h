// The DJ battle: the logic member "0" of a room with DJ stations. It asks the interface for the DJ
// room page in the DJ panel of the root applet's scene, decides whether the panel starts slid in,
// keeps the panel's room session key current, passes the room's "dj_" messages to the page, relays
// the page's pictures and removes the panel when the room goes. The panel lives above the scene
// layer and fills the panel interface; the DJ stations read the name of the DJ whose music the room
// plays. The page address carries session keys: it is never logged. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <cstdint>

class RTTI_Node;
class SGS_Scene;

namespace EVS_Tag
{
struct DJVideoUpdated;
struct DJTitleUpdated;
struct DJThumbNailUpdated;
struct DJTickerImageUpdated;
} // namespace EVS_Tag

// The DJ web panel as the battle needs it.
class SGS_DJPanel
{
public:
    using Picture = PIG_Bitmap<uint32_t>;
    using Text = MOS_StringT<24, 1>;

    virtual ~SGS_DJPanel() = default;
    // The "name" of the page's last "dj.state" message; empty before one.
    virtual Text DJPanel_GetDJName() const = 0;
    // The room session key the page is sent as "sskey"; a secret, never logged.
    virtual void DJPanel_SetSessionKey(const Text&) {}
    // Passes a room web-API message to the page.
    virtual void DJPanel_TunnelApiCall(int64_t, uint64_t, const Text&, const Text&) {}
    // Places the panel at once at the window position and shows it at once.
    virtual void DJPanel_PlaceAndShow(const MAT_Vector2&) {}
    // The page's video and ticker pictures; null when the panel has none.
    virtual EVS_EventT<Picture*>* DJPanel_GetVideoUpdated() { return nullptr; }
    virtual EVS_EventT<Picture*>* DJPanel_GetTitleUpdated() { return nullptr; }

    // The node as a DJ panel; null when it is none.
    static SGS_DJPanel* DJPanel_Of(RTTI_Node* node);
};

class SGS_DJBattle : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_DJBattle)

public:
    using Picture = PIG_Bitmap<uint32_t>;
    using Text = MOS_StringT<24, 1>;
    // Member flag bit 0: a screen listens to the battle.
    static constexpr uint32_t kScreenConnectedFlag = 0x1;
    // The panel's class name and browser number.
    static constexpr const char16_t* kPanelClass = u"SGS_DjBrowser";
    static constexpr int32_t kPanelNumber = 1;
    // Scene seconds after which the page is asked for by itself.
    static constexpr float kOpenDelay = 10.0f;
    // Names of room messages passed to the page are at most this long.
    static constexpr int32_t kMaxTunnelledName = 64;
    // The owner whose rooms open the panel slid in, when the setting is missing.
    static constexpr int32_t kDefaultAutoShowOwner = 669312;

    SGS_DJBattle();
    ~SGS_DJBattle() override;

    // The panel the battle refers to (a member that is a DJ panel; null: none).
    void DJBattle_SetPanel(SGS_Member* panel);
    SGS_Member* DJBattle_GetPanel() const;
    // The panel's current DJ name; empty without a panel.
    Text DJBattle_GetDJName() const;
    // Starts the battle with the scene its panel shows in (the root applet's): listens to the room's
    // messages and seconds and to its own deletion, and in a low-bandwidth setting waits for the
    // user's load request.
    void DJBattle_Start(RTTI_Node* panelScene);
    SGS_Scene* DJBattle_GetPanelScene() const;
    // Asks for the panel unless there is one; 1 when there is one afterwards.
    int32_t DJBattle_OpenDJRoom();
    // The page address: the DJ room page, the scene id, the auto-login query and the session keys.
    Text DJBattle_MakeAddress() const;
    int32_t DJBattle_IsLoadRequested() const { return m_LoadRequested; }

    void OnApiMessageReceivedImplementation(const EVS_RecordT<uint64_t, const Text*, const Text*>& record);
    void OnSceneCallsPerSecondImplementation(const EVS_RecordT<>& record);
    void OnLoadDjBrowserImplementation(const EVS_RecordT<>& record);
    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnPanelVideoUpdatedImplementation(const EVS_RecordT<Picture*>& record);
    void OnPanelTitleUpdatedImplementation(const EVS_RecordT<Picture*>& record);

    // The video and title pictures, the thumbnail's file name and the ticker's data URL.
    EVS_Event1<Picture*, SGS_DJBattle, EVS_Tag::DJVideoUpdated> VideoUpdated;
    EVS_Event1<Picture*, SGS_DJBattle, EVS_Tag::DJTitleUpdated> TitleUpdated;
    EVS_Event1<const Text*, SGS_DJBattle, EVS_Tag::DJThumbNailUpdated> ThumbNailUpdated;
    EVS_Event1<const Text*, SGS_DJBattle, EVS_Tag::DJTickerImageUpdated> TickerImageUpdated;

private:
    // The room's "sceneid" and "ownerid" (0 when missing).
    int32_t DJBattle_GetRoomValue(const char16_t* name) const;
    SGS_DJPanel* DJBattle_GetPanelView() const;

    RTTI_Reference<SGS_Scene> m_PanelScene;
    EVS_HandlerTemplate<SGS_DJBattle> m_ApiMessageHandler;
    EVS_HandlerTemplate<SGS_DJBattle> m_SecondHandler;
    EVS_HandlerTemplate<SGS_DJBattle> m_VideoHandler;
    EVS_HandlerTemplate<SGS_DJBattle> m_TitleHandler;
    EVS_HandlerTemplate<SGS_DJBattle> m_LoadHandler;
    EVS_HandlerTemplate<SGS_DJBattle> m_DeletedHandler;
    RTTI_Reference<SGS_Member> m_Panel;
    int32_t m_LoadRequested = 0;
};
