// The root applet "tarvo-0": the applet of the client's main scene. Its template's string item
// "skybox" names the six faces of that scene's sky. Main thread only.
#pragma once

#include "applets/service/sgx_active_applet.h"
#include "applets/sgx_applet.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <vector>

class SGS_ChatScene;
class SGS_Menu;
class SGX_AppletController;
class SGX_PresenceChat;

class SGX_Tarvo : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Tarvo)

public:
    enum : uint32_t
    {
        TARVO_NEW_USER = 0x1,
    };

    SGX_Tarvo();
    ~SGX_Tarvo() override;

    // Starts the applet and dresses its scene.
    void Tarvo_Start();
    int32_t Applet_GetType() const override { return 0; }
    int32_t Applet_GetDeleteOrder() const override { return 2; }

    // The applet the user is in now (null: none marked); the interface controller's current applet
    // too.
    void Tarvo_SetCurrentApplet(SGX_Applet* applet);
    SGX_Applet* Tarvo_GetCurrentApplet() const { return m_CurrentApplet.Get(); }
    // The current applet's scene glides to the offset (canvas units), every other applet's scene
    // to (0, 0), over 0.1 s; nothing without a current applet.
    void Tarvo_SetSceneOffset(const MAT_Vector2& offset);

    // A room's "show_text" text with the transaction id of its api push: recorded for the text
    // display that comes with the root applet's windows.
    void Tarvo_ShowText(const MOS_StringT<24, 1>& text, uint64_t transactionId);
    struct ShownText
    {
        MOS_StringT<24, 1> text;
        uint64_t transactionId = 0;
    };
    std::vector<ShownText> m_ShownTexts;

    // ---- private chats ----
    // Listens to the presence client's ObserveUserStart (at the start).
    void Tarvo_ConnectPresence();
    // Creates and starts the private chat applet of the buddy ("presencechat-<id>"), or reopens
    // the one that exists and is not being deleted; null when none could be made.
    SGX_PresenceChat* Tarvo_CreatePresenceChat(int32_t buddyId, int32_t closeOnQuit,
                                               const PIG_Point* position);
    // A request to show a buddy's avatar with its set-up text: kept for the buddy's chat (dropped
    // when that chat is the current applet), then the presence client observes the user.
    void Tarvo_ShowBuddyAvatar(int32_t userId, const MOS_StringT<24, 1>& setupText);
    // The chat tab of a buddy clicked (scrolls the chat to its end and makes it current) or closed.
    void Tarvo_ChatTabClicked(int32_t buddyId);
    void Tarvo_ChatTabClosed(int32_t buddyId);
    // The overlay's ScrollButtonsNeedUpdate refreshes the chat scroll buttons' states.
    void Tarvo_ConnectScrollButtons(SGS_ChatScene* overlay);
    void Tarvo_DisconnectScrollButtons(SGS_ChatScene* overlay);
    // The current private chat's three scroll states, as the main menu's buttons show them.
    int32_t m_ChatScrollButtons[3] = {0, 0, 0};
    // The one context menu of the root applet, of the kind (0 the avatar menu, 1 the buddy menu,
    // 2 the room buddy menu, 3 the room item menu, 4 the balloon menu, 5 the generic menu): the
    // current one is deleted, then the window "0" of the kind's class is made anew in this applet's
    // scene and becomes the current one. Null for another kind, without scene, or for a kind whose
    // class is not registered.
    SGS_Menu* Tarvo_CreateContextMenu(int32_t kind);
    SGS_Menu* Tarvo_GetCurrentContextMenu() const;

    void OnObserveUserStartImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowBuddyAvatarImplementation(const EVS_RecordT<int32_t, MOS_StringT<24, 1>>& record);
    void OnChatSessionStartedImplementation(const EVS_RecordT<int32_t>& record);
    void OnChatSessionStoppedImplementation(const EVS_RecordT<>& record);
    void OnSceneInputFocusSetImplementation(const EVS_RecordT<>& record);
    void OnScrollButtonsNeedUpdateImplementation(const EVS_RecordT<>& record);

    // Bit 0: the user is new (the application controller resets the option "newuser" at shutdown).
    uint32_t m_TarvoFlags = 0;
    // The main menu window; null until the login completion builds it.
    SGS_Menu* Tarvo_GetMainMenu() const;
    RTTI_Reference<SGS_Menu> _MainMenu;
    // The main view's choice.
    SGX_ActiveApplet* Tarvo_GetActiveApplet() { return &_ActiveApplet; }
    SGX_ActiveApplet _ActiveApplet;

private:
    enum : int32_t
    {
        TH_OBSERVE_USER_START,
        TH_SHOW_BUDDY_AVATAR,
        TH_CHAT_SESSION_STARTED,
        TH_CHAT_SESSION_STOPPED,
        TH_SCENE_INPUT_FOCUS_SET,
        TH_SCROLL_BUTTONS,
        TARVO_HANDLER_COUNT,
    };
    // The private chat applet of the buddy; null when there is none.
    SGX_PresenceChat* FindPresenceChat(int32_t buddyId);

    RTTI_Reference<SGX_Applet> m_CurrentApplet;
    RTTI_Reference<SGS_Menu> m_ContextMenu;
    EVS_HandlerTemplate<SGX_Tarvo> m_TarvoHandlers[TARVO_HANDLER_COUNT];
};
