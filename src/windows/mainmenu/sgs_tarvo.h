// The main menu window; for now its class record, which the applet placement holds.
#pragma once

#include "windows/sgs_menu.h"

class SGX_Applet;

namespace EVS_Tag
{
struct TarvoMenuUserTabClicked;
struct TarvoMenuSceneTabClicked;
struct TarvoMenuSceneTabClosed;
struct TarvoMenuChatTabClicked;
struct TarvoMenuChatTabClosed;
} // namespace EVS_Tag

class SGS_Tarvo : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_Tarvo)

public:
    SGS_Tarvo();
    ~SGS_Tarvo() override;

    // ---- least forms until the menu's own work lands ----
    void Tarvo_StartMenu() {}
    void Tarvo_SetCurrentApplet(SGX_Applet* applet) { m_CurrentApplet = applet; }
    void Tarvo_SetCurrentRoom(int32_t roomId) { m_CurrentRoom = roomId; }
    void Tarvo_SetNavigationMode(int32_t mode) { m_NavigationMode = mode; }
    void Tarvo_ShowBrowserControls(int32_t show) { m_BrowserControls = show; }
    void Tarvo_UpdateBrowserControls(int32_t, int32_t, int32_t) {}
    SGX_Applet* Tarvo_GetCurrentApplet() const { return m_CurrentApplet; }
    int32_t Tarvo_GetNavigationMode() const { return m_NavigationMode; }
    int32_t Tarvo_GetBrowserControls() const { return m_BrowserControls; }

    EVS_Event0<SGS_Tarvo, EVS_Tag::TarvoMenuUserTabClicked> TarvoMenuUserTabClicked;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuSceneTabClicked> TarvoMenuSceneTabClicked;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuSceneTabClosed> TarvoMenuSceneTabClosed;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuChatTabClicked> TarvoMenuChatTabClicked;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuChatTabClosed> TarvoMenuChatTabClosed;

private:
    // A key, never followed.
    SGX_Applet* m_CurrentApplet = nullptr;
    int32_t m_CurrentRoom = 0;
    int32_t m_NavigationMode = -1;
    int32_t m_BrowserControls = 0;
};
