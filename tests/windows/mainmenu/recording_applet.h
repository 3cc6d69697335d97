// An applet of a chosen kind that stands in for the room or chat applet of the main menu's view and
// records the commands the menu gives it.
#pragma once

#include "data/dab_node.h"
#include "support/narrow.h"
#include "windows/mainmenu/sgs_main_menu_applet.h"

#include <string>
#include <utility>
#include <vector>

// A test sets the public fields to choose the answers the getters give. What the menu sends comes
// back as text lines in m_Commands, in the order of the calls.
class RecordingApplet : public DAB_Node, public SGS_MainMenuApplet
{
public:
    explicit RecordingApplet(KIND kind, const char16_t* name) : m_Kind(kind) { Node_SetName(MOS_StringTemp(name)); }

    KIND MainMenuApplet_GetKind() const override { return m_Kind; }
    DAB_Node* MainMenuApplet_GetNode() override { return this; }
    SGS_Scene* MainMenuApplet_GetScene() const override { return m_AppletScene; }
    void MainMenuApplet_SetSceneFocus(int32_t) override {}
    SGS_CameraNavigation* MainMenuApplet_GetCameraNavigation() const override { return nullptr; }
    SGS_Visual* MainMenuApplet_GetOwnAvatar() override { return nullptr; }
    // Records the command's name, followed by a space and the argument when there is one. An empty
    // argument adds nothing, so the line has no trailing space to match.
    void MainMenuApplet_HandleCommand(SGS_MenuCommand command, const Text& argument) override
    {
        std::string line = Narrow(SGS_MenuCommand_GetName(command));
        if (!argument.StringMemory_IsEmpty()) line += " " + Narrow(argument);
        m_Commands.push_back(line);
    }
    // Resets the structure first, so events this applet does not offer keep their default value.
    // The pointers lead to members of this object, so they hold only while the applet lives.
    void MainMenuApplet_GetEvents(SGS_MainMenuAppletEvents& out) override
    {
        out = SGS_MainMenuAppletEvents();
        out.sender = this;
        out.participantStateUpdate = &m_ParticipantStateUpdate;
        out.whisperModeStart = &m_WhisperModeStart;
        out.whisperModeEnd = &m_WhisperModeEnd;
        out.enableMenuButton = &m_EnableMenuButton;
        out.setItemFilterOptionShowAll = &m_ShowAll;
        out.chatMessageReceived = &m_ChatMessageReceived;
        out.notificationReceived = &m_NotificationReceived;
        out.replaceInputText = &m_ReplaceInputText;
    }
    int32_t MainMenuApplet_GetRoomId() const override { return m_RoomId; }
    int32_t MainMenuApplet_HasLogLines() const override { return m_HasLogLines; }
    int32_t MainMenuApplet_IsRoomReady() const override { return 1; }
    int32_t MainMenuApplet_TakesRoomLines() override { return m_TakesLines; }
    uint32_t MainMenuApplet_GetStateFlags() const override { return 0x2; }
    float MainMenuApplet_GetLastTypingTime() const override { return m_TypingTime; }
    void MainMenuApplet_SetLastTypingTime(float time) override { m_TypingTime = time; }
    // Goes into the same list as the commands, so a test can check its order among them.
    void MainMenuApplet_EndWhisper() override { m_Commands.push_back("end whisper"); }
    // Moves the lines out and leaves an empty list, so a second call returns just what came in
    // since the first.
    std::vector<std::string> Take() { return std::exchange(m_Commands, {}); }

    KIND m_Kind;
    // Starting answers; a test may overwrite them at any time, as the getters read them on each
    // call.
    int32_t m_RoomId = 12;
    int32_t m_TakesLines = 1;
    int32_t m_HasLogLines = 0;
    float m_TypingTime = 0.0f;
    // Null until a test sets it; the applet does not delete it.
    SGS_Scene* m_AppletScene = nullptr;
    std::vector<std::string> m_Commands;
    EVS_EventT<int32_t> m_ParticipantStateUpdate;
    EVS_EventT<Text> m_WhisperModeStart;
    EVS_EventT<> m_WhisperModeEnd;
    EVS_EventT<int32_t, int32_t> m_EnableMenuButton;
    EVS_EventT<> m_ShowAll;
    EVS_EventT<> m_ChatMessageReceived;
    EVS_EventT<int32_t> m_NotificationReceived;
    EVS_EventT<Text, Text> m_ReplaceInputText;
};
