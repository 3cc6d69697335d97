// What the main menu reads of the applets one layer above: their kind, scene and own avatar, the
// private chat's input and log, the room's state, log and session, and the events the menu follows.
// The applets implement it; the menu finds it on an applet node with dynamic_cast. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>

class DAB_Node;
class RTTI_Node;
class SGD_ChatSceneController;
class SGS_CameraNavigation;
class SGS_Scene;
class SGS_Visual;

// An applet's events that the menu follows, each with its sender; null where the applet has none.
struct SGS_MainMenuAppletEvents
{
    using Text = MOS_StringT<24, 1>;

    RTTI_Node* sender = nullptr;
    // Private chat.
    EVS_EventT<int32_t>* participantStateUpdate = nullptr;
    EVS_EventT<>* chatMessageAppended = nullptr;
    // Room.
    EVS_EventT<>* chatSceneSyncComplete = nullptr;
    EVS_EventT<Text>* whisperModeStart = nullptr;
    EVS_EventT<>* whisperModeEnd = nullptr;
    EVS_EventT<int32_t, int32_t>* enableMenuButton = nullptr;
    EVS_EventT<int32_t, int32_t>* enableRoomOption = nullptr;
    EVS_EventT<int32_t, int32_t>* setItemProgress = nullptr;
    EVS_EventT<>* setItemFilterOptionShowAll = nullptr;
    EVS_EventT<>* chatMessageReceived = nullptr;
    EVS_EventT<int32_t>* notificationReceived = nullptr;
    EVS_EventT<Text, Text>* replaceInputText = nullptr;
};

// The commands that the main menu hands to the room or the private chat applet. Their names (the
// layouts' action names and the callers' texts) map to them in one table; a name that is not in
// it is NONE, which every applet ignores.
enum class SGS_MenuCommand : int32_t
{
    NONE = 0,
    // private chat
    CHAT_INFO,
    CHAT_SCROLL_UP,
    CHAT_SCROLL_DOWN,
    CHAT_SCROLL_END,
    SAVE_CHAT_LOG,
    SEND_PM,
    CHAT_MESSAGE,
    QUIT_CHAT,
    // room
    ROOM_SCROLL_UP,
    ROOM_SCROLL_DOWN,
    ROOM_SCROLL_END,
    SAVE_ROOM_CHAT_LOG,
    PICK_OWN_ITEMS,
    REMOVE_FOREIGN_ITEMS,
    BEGIN_ROOM_EDIT,
    END_ROOM_EDIT,
    EDIT_PICK,
    EDIT_LINK,
    TALK_MESSAGE,
    SHOUT_MESSAGE,
    START_DISCUSSION,
    SHOW_ALL_ITEMS,
    SHOW_OWN_ITEMS,
    SHOW_FOREIGN_ITEMS,
    SHOW_DECO_ITEMS,
    USER_NAME_AUTO_COMPLETE,
    // both
    SEND_SMILEY,
    SEND_PAIR_ANIM,
    SEND_CAMERA,
    SEND_FILE,
    TYPING_NOTIFICATION,
};

// The command of a name ("TalkMessage" -> TALK_MESSAGE); NONE for a name not in the table.
SGS_MenuCommand SGS_MenuCommand_FromName(const MOS_StringTemp& name);
// The command's name in the table; "" for NONE.
const char16_t* SGS_MenuCommand_GetName(SGS_MenuCommand command);

class SGS_MainMenuApplet
{
public:
    using Text = MOS_StringT<24, 1>;

    enum KIND : int32_t
    {
        KIND_OTHER = 0,
        KIND_USER = 1,
        KIND_PREVIEW = 2,
        KIND_PRESENCE_CHAT = 3,
        KIND_CHAT_SCENE = 4,
    };
    // Bit of a room's flags that asks for one camera reset on the next edit mode.
    static constexpr uint32_t kOneShotCamera = 0x10;

    virtual ~SGS_MainMenuApplet() = default;

    // ---- every applet ----
    // From the class name: "SGX_User", "SGX_Preview", "SGX_PresenceChat", "SGX_ChatScene", other.
    virtual KIND MainMenuApplet_GetKind() const = 0;
    virtual DAB_Node* MainMenuApplet_GetNode() = 0;
    virtual SGS_Scene* MainMenuApplet_GetScene() const = 0;
    virtual void MainMenuApplet_SetSceneFocus(int32_t focus) = 0;
    // Camera navigation 0; null without one.
    virtual SGS_CameraNavigation* MainMenuApplet_GetCameraNavigation() const = 0;
    virtual SGS_Visual* MainMenuApplet_GetOwnAvatar() = 0;
    // The room's or the private chat's command; nothing for other applets.
    virtual void MainMenuApplet_HandleCommand(SGS_MenuCommand, const Text&) {}
    virtual void MainMenuApplet_GetEvents(SGS_MainMenuAppletEvents& out) { out = SGS_MainMenuAppletEvents(); }

    // ---- chats (private chat and room) ----
    // 1 while the chat's log holds lines.
    virtual int32_t MainMenuApplet_HasLogLines() const { return 0; }
    // Whether the log can scroll up (0), down (1) or to its end (2).
    virtual int32_t MainMenuApplet_CanScroll(int32_t) const { return 0; }
    // The next older (1) or newer (0) own line; empty when none.
    virtual Text MainMenuApplet_RecallOwnLine(int32_t) { return Text(); }

    // ---- private chat ----
    virtual Text MainMenuApplet_GetUnsentInput() const { return Text(); }
    virtual void MainMenuApplet_SetUnsentInput(const Text&) {}
    virtual uint32_t MainMenuApplet_GetStateFlags() const { return 0; }
    // Scene time of the private chat's last typing notice.
    virtual float MainMenuApplet_GetLastTypingTime() const { return 0.0f; }
    virtual void MainMenuApplet_SetLastTypingTime(float) {}

    // ---- room ----
    virtual int32_t MainMenuApplet_IsRoomReady() const { return 0; }
    // 1 while the room takes lines: synchronised, its connection up and logged in.
    virtual int32_t MainMenuApplet_TakesRoomLines() { return 0; }
    virtual int32_t MainMenuApplet_GetControlPermission() { return 0; }
    virtual int32_t MainMenuApplet_GetRoomId() const { return -1; }
    virtual int32_t MainMenuApplet_HasOneShotCamera() const { return 0; }
    virtual void MainMenuApplet_ClearOneShotCamera() {}
    virtual void MainMenuApplet_EndWhisper() {}
    virtual SGD_ChatSceneController* MainMenuApplet_GetRoomSession() const { return nullptr; }
};

// The interface of an applet node; null for a node of another class.
SGS_MainMenuApplet* SGS_GetMainMenuApplet(RTTI_Node* node);
