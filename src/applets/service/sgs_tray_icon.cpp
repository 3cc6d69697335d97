/*
 * Turns connection, presence, chat and window events into an icon id, a tip and a window title.
 * TrayIcon_Start makes the lasting connections and shows the connecting state; the window state
 * events are added on a presence change and cut again when the connection closes. m_IconId keeps
 * the picture last chosen and m_Busy tells whether the scene's periodic event blinks it. Handlers
 * therefore only set these two, and the blinking follows by itself.
 */
#include "applets/service/sgs_tray_icon.h"

#include "applets/sgx_applet_services.h"
#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "window/vis_app_window.h"
#include "window/vis_tray_icon.h"

#include <limits>

RTTI_DEFINE_CLASS(SGS_TrayIcon, "SGS_TrayIcon", SGS_Logic)

namespace
{
// The application window's state; 1 (restored) without one.
int32_t TrayIconWindowState()
{
    // The callers act on 0 only: in that state a chat message changes the icon and a left click on
    // the icon has an effect.
    return SGX_AppletHost::AppletHost_Get().AppletHost_GetWindowState();
}
} // namespace

SGS_TrayIcon::SGS_TrayIcon()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TrayIcon::~SGS_TrayIcon()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Asked anew on each use and null without a window, so callers test the result.
VIS_TrayIcon* SGS_TrayIcon::TrayIcon_GetWindowIcon()
{
    const VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    return window ? window->AppWindow_GetTrayIcon() : nullptr;
}

SGS_TrayIcon::Text SGS_TrayIcon::TrayIcon_GetText(const char16_t* child, int32_t row) const
{
    const auto* text = FindNode<DAB_String>(child);
    return text ? Text(text->String_GetValue(row)) : Text();
}

int32_t SGS_TrayIcon::TrayIcon_GetHandlerEventCount(TRAY_HANDLER which) const
{
    return m_Handlers[which].Handler_GetEventCount();
}

// Phase 1 means that the picture is showing, so the first blink blanks it. Without a window icon
// the two icon events stay unconnected, but the presence and scene events are connected and the
// title is still posted.
void SGS_TrayIcon::TrayIcon_Start()
{
    Member_StartSimulation();
    m_IconId = 0;
    m_Busy = 0;
    m_BlinkPhase = 1;
    VIS_TrayIcon* icon = TrayIcon_GetWindowIcon();
    if (icon)
    {
        EVS_Connect(icon->TrayIconButtonDown, icon, this, m_Handlers[TH_BUTTON_DOWN],
                    &SGS_TrayIcon::OnTrayIconButtonDownImplementation);
        EVS_Connect(icon->TrayIconBalloonClick, icon, this, m_Handlers[TH_BALLOON_CLICK],
                    &SGS_TrayIcon::OnTrayIconBalloonClickImplementation);
    }
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
    {
        EVS_Connect(presence->ConnectionClosed, presence, this, m_Handlers[TH_CONNECTION_CLOSED],
                    &SGS_TrayIcon::OnConnectionClosedImplementation);
        EVS_Connect(presence->UserPresenceChanged, presence, this, m_Handlers[TH_PRESENCE_CHANGED],
                    &SGS_TrayIcon::OnUserPresenceChangedImplementation);
        EVS_Connect(presence->ChatMessageReceived, presence, this, m_Handlers[TH_CHAT_MESSAGE],
                    &SGS_TrayIcon::OnChatMessageReceivedImplementation);
    }
    // Stays connected while nothing blinks; m_Busy decides whether a tick does anything.
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->SceneCallsPerSecond3, scene, this, m_Handlers[TH_BLINK],
                    &SGS_TrayIcon::OnSceneCallsPerSecond3Implementation);

    const Text text = TrayIcon_GetText(u"connecting");
    m_IconId = ICON_CONNECTING;
    // The icon is added once in slot 0, and later changes modify that slot.
    if (icon) icon->TrayIcon_Add(0, ICON_CONNECTING, text);
    VIS_SetWindowTitle_Post(text);
}

// The id is stored even without a window icon, because TrayIcon_Blink takes the picture from
// m_IconId. The blink phase is left alone: a picture set during the blank phase shows at once and
// is set again by the next tick.
void SGS_TrayIcon::TrayIcon_SetIcon(int32_t slot, int32_t iconId, const Text& tip)
{
    m_IconId = iconId;
    if (VIS_TrayIcon* icon = TrayIcon_GetWindowIcon()) icon->TrayIcon_Modify(slot, iconId, tip);
}

// Uses the same picture as the connecting state; only the text differs. m_Busy is not touched.
void SGS_TrayIcon::TrayIcon_ShowLogin()
{
    const Text text = TrayIcon_GetText(u"login");
    TrayIcon_SetIcon(0, ICON_CONNECTING, text);
    VIS_SetWindowTitle_Post(text);
}

void SGS_TrayIcon::TrayIcon_ShowConnecting()
{
    const Text text = TrayIcon_GetText(u"connecting");
    TrayIcon_SetIcon(0, ICON_CONNECTING, text);
    VIS_SetWindowTitle_Post(text);
}

// Alternates between icon id 0 and the stored picture. With m_IconId 110, phase 1 becomes 0 and id
// 0 is set; the next call turns phase 0 into 1 and sets 110 again.
void SGS_TrayIcon::TrayIcon_Blink()
{
    const int32_t old = m_BlinkPhase;
    m_BlinkPhase = old ? 0 : 1;
    if (VIS_TrayIcon* icon = TrayIcon_GetWindowIcon())
        icon->TrayIcon_Modify(0, old == 0 ? m_IconId : 0, Text());
}

int32_t SGS_TrayIcon::TrayIcon_IsMinimizedBalloonOn() const
{
    DAB_Node* options = SGS_SceneHost::SceneHost_Options();
    const auto* option = options ? options->FindNode<DAB_S32>(u"showminimizedballoon") : nullptr;
    return option && option->S32_GetValue(0) != 0 ? 1 : 0;
}

// Without this, maximizing or activating the window while offline would run
// OnUserPresenceChangedImplementation, which stops the blinking and replaces the connection lost
// tip by a presence one.
void SGS_TrayIcon::TrayIcon_DisconnectWindowState()
{
    m_Handlers[TH_MAXIMIZED].Handler_DisconnectAll();
    m_Handlers[TH_ACTIVATED].Handler_DisconnectAll();
    m_Handlers[TH_MINIMIZED].Handler_DisconnectAll();
}

void SGS_TrayIcon::OnConnectionClosedImplementation(const EVS_RecordT<>&)
{
    TrayIcon_DisconnectWindowState();
    // Blinks from the next tick on, until a presence change or TrayIcon_SetBusy clears it.
    m_Busy = 1;
    // The tip and the window's title say that the connection went, until the client is back online.
    const Text text = TrayIcon_GetText(u"connectionlost");
    TrayIcon_SetIcon(0, ICON_CONNECTING, text);
    VIS_SetWindowTitle_Post(text);
}

// Also the handler for the maximized and activated events, so bringing the window back ends the
// blinking of a chat message and restores the presence picture. Does nothing without a window
// icon.
void SGS_TrayIcon::OnUserPresenceChangedImplementation(const EVS_RecordT<>&)
{
    if (!TrayIcon_GetWindowIcon()) return;
    SGX_AppletHost& host = SGX_AppletHost::AppletHost_Get();
    if (RTTI_Node* sender = host.AppletHost_GetSender())
    {
        const SGX_AppletHost::Events applets = host.AppletHost_GetEvents();
        if (applets.applicationMaximized)
            EVS_Connect(*applets.applicationMaximized, sender, this, m_Handlers[TH_MAXIMIZED],
                        &SGS_TrayIcon::OnUserPresenceChangedImplementation);
        if (applets.applicationActivated)
            EVS_Connect(*applets.applicationActivated, sender, this, m_Handlers[TH_ACTIVATED],
                        &SGS_TrayIcon::OnUserPresenceChangedImplementation);
    }
    const SGS_SceneServices& scenes = SGS_GetSceneServices();
    if (scenes.applicationController && scenes.applicationMinimized)
        EVS_Connect(*scenes.applicationMinimized, scenes.applicationController, this,
                    m_Handlers[TH_MINIMIZED], &SGS_TrayIcon::OnApplicationMinimizedImplementation);
    // Cleared before the user is looked up, so the blinking ends even when there is no own user.
    m_Busy = 0;

    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own) return;
    struct Row
    {
        int32_t status;
        const char16_t* child;
        int32_t icon;
    };
    static constexpr Row kRows[] = {{0, u"invisible", ICON_INVISIBLE},
                                    {1, u"visible", ICON_VISIBLE},
                                    {2, u"away", ICON_AWAY},
                                    {3, u"occupied", ICON_OCCUPIED}};
    // Matched by the status field, not by position: presence state 2 finds "away" and sets icon
    // 106. A state without a row leaves picture and tip as they are.
    for (const Row& row : kRows)
        if (row.status == own->m_PresenceState)
        {
            TrayIcon_SetIcon(0, row.icon, TrayIcon_GetText(row.child));
            return;
        }
}

// Only window state 0 gets the message picture; in any other state the event is dropped. The
// window title stays as it is.
void SGS_TrayIcon::OnChatMessageReceivedImplementation(const EVS_RecordT<int32_t>&)
{
    if (TrayIconWindowState() != 0 || !TrayIcon_GetWindowIcon()) return;
    m_Busy = 1;
    TrayIcon_SetIcon(0, ICON_MESSAGE, TrayIcon_GetText(u"message"));
}

void SGS_TrayIcon::OnSceneCallsPerSecond3Implementation(const EVS_RecordT<>&)
{
    if (m_Busy) TrayIcon_Blink();
}

// Row 0 of "minimized" is the balloon's title and row 1 its body.
void SGS_TrayIcon::OnApplicationMinimizedImplementation(const EVS_RecordT<>&)
{
    if (!TrayIcon_IsMinimizedBalloonOn()) return;
    Text text = TrayIcon_GetText(u"minimized", 1);
    // The stored text spells a line break as a backslash followed by the letter n; the balloon
    // needs the real character.
    text.Replace(MOS_StringTemp(u"\\n"), MOS_StringTemp(u"\n"), std::numeric_limits<int32_t>::max());
    if (VIS_TrayIcon* icon = TrayIcon_GetWindowIcon())
        icon->TrayIcon_ShowBalloon(TrayIcon_GetText(u"minimized", 0), text, kBalloonTimeout, 0);
}

// A click on the balloon switches the option off, so TrayIcon_IsMinimizedBalloonOn returns 0 at
// the next minimize and no balloon appears.
void SGS_TrayIcon::OnTrayIconBalloonClickImplementation(const EVS_RecordT<PIG_Point>&)
{
    DAB_Node* options = SGS_SceneHost::SceneHost_Options();
    if (auto* option = options ? options->FindNode<DAB_S32>(u"showminimizedballoon") : nullptr)
        option->S32_SetValue(0, 0);
}

void SGS_TrayIcon::OnTrayIconButtonDownImplementation(const EVS_RecordT<int, PIG_Point>& record)
{
    // Other buttons, and clicks in any window state but 0, are ignored.
    if (record.Arg<0>() != 1 || TrayIconWindowState() != 0) return;
    SGS_SceneHost::SceneHost_RequestMinimized(1);
}
