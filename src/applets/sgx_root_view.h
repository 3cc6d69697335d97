// What the applets beside the root applet (the rooms and the private chats) ask of it: its scene
// (the shared windows' scene), its main menu, the applet in front, a shared context menu of a kind,
// and the main menu's scroll buttons. SGX_Tarvo implements it; the applet controller hands it out
// (AppletController_GetRootView). Main thread.
#pragma once

#include <cstdint>

class SGS_ChatScene;
class SGS_Menu;
class SGS_Scene;
class SGX_Applet;

class SGX_RootView
{
public:
    virtual SGS_Scene* RootView_GetScene() const = 0;
    virtual SGS_Menu* RootView_GetMainMenu() const = 0;
    virtual SGX_Applet* RootView_GetCurrentApplet() const = 0;
    // The shared context menu of the kind (0 avatar, 2 buddy, 3 item, 4 popup, 5 room …); null
    // when it cannot be made.
    virtual SGS_Menu* RootView_CreateContextMenu(int32_t kind) = 0;
    // The scroll buttons follow the applet in front again, or the chat overlay's.
    virtual void RootView_UpdateScrollButtons() = 0;
    virtual void RootView_ConnectScrollButtons(SGS_ChatScene* overlay) = 0;
    virtual void RootView_DisconnectScrollButtons(SGS_ChatScene* overlay) = 0;

protected:
    ~SGX_RootView() = default;
};
