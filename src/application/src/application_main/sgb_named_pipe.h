// The receiver of "tarvo:" command strings: from a second start of the program through the local
// pipe, or handed over directly for links the user follows. Main thread.
#pragma once

#include "applets/sgx_applet_services.h"
#include "base/con_array.h"
#include "data/dab_node.h"
#include "protocol/anw_named_pipe.h"

namespace EVS_Tag
{
struct ChatRequestReceived;
struct ShopRequestReceived;
struct TryItemRequestReceived;
struct TryAnimRequestReceived;
struct ChatItemRequestReceived;
struct ChatAnimRequestReceived;
struct EquipItemRequestReceived;
struct PlayAnimRequestReceived;
struct ToFrontReceived;
struct ToggleFullscreen;
struct CloseBrowserReceived;
struct ViewerCommandReceived;
} // namespace EVS_Tag

// It is the applet layer's pipe requests (SGX_PipeRequests), which the application controller installs.
class SGB_NamedPipe : public DAB_Node, public SGX_PipeRequests
{
    RTTI_DECLARE_CLASS(SGB_NamedPipe)

public:
    using Text = MOS_StringT<24, 1>;

    // Creates the pipe server (the viewer's pipe with "-viewer"), whose thread starts at once.
    SGB_NamedPipe();
    ~SGB_NamedPipe() override;

    // Registers with the heart-beat at 10 beats per second (latest beat).
    void NamedPipe_Start();
    // Handles every queued command, oldest first.
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;
    // How far a command is trusted: the command line and a second instance run every command;
    // a link the user clicked runs only the harmless ones.
    enum Mode
    {
        MODE_FULL = 0,
        MODE_LINK = 1
    };
    // Runs one command. In link mode "url(" goes to the internal browser's safe road and the
    // commands that change the user's things or the client are refused.
    void HandleCommand(const Text& command, int32_t mode = MODE_FULL);

    // The text between the first "(" and the first ")"; empty when either is missing or out of order.
    static Text NamedPipe_GetArgument(const Text& command);
    // The argument split at ",", up to the first empty item; true when the list is not empty.
    static bool NamedPipe_GetArguments(const Text& command, CON_Array1D<Text>& out);

    EVS_Event1<Text, SGB_NamedPipe, EVS_Tag::ChatRequestReceived> ChatRequestReceived;
    EVS_Event1<int32_t, SGB_NamedPipe, EVS_Tag::ShopRequestReceived> ShopRequestReceived;
    EVS_Event1<int32_t, SGB_NamedPipe, EVS_Tag::TryItemRequestReceived> TryItemRequestReceived;
    EVS_Event1<int32_t, SGB_NamedPipe, EVS_Tag::TryAnimRequestReceived> TryAnimRequestReceived;
    EVS_Event1<int32_t, SGB_NamedPipe, EVS_Tag::ChatItemRequestReceived> ChatItemRequestReceived;
    EVS_Event1<int32_t, SGB_NamedPipe, EVS_Tag::ChatAnimRequestReceived> ChatAnimRequestReceived;
    EVS_Event1<int32_t, SGB_NamedPipe, EVS_Tag::EquipItemRequestReceived> EquipItemRequestReceived;
    EVS_Event3<int32_t, Text, int32_t, SGB_NamedPipe, EVS_Tag::PlayAnimRequestReceived>
        PlayAnimRequestReceived;
    EVS_Event0<SGB_NamedPipe, EVS_Tag::ToFrontReceived> ToFrontReceived;
    EVS_Event0<SGB_NamedPipe, EVS_Tag::ToggleFullscreen> ToggleFullscreen;
    EVS_Event0<SGB_NamedPipe, EVS_Tag::CloseBrowserReceived> CloseBrowserReceived;
    EVS_Event1<Text, SGB_NamedPipe, EVS_Tag::ViewerCommandReceived> ViewerCommandReceived;

    // ---- the applet layer's pipe requests: the events above ----
    RTTI_Node* PipeRequests_GetSender() override { return this; }
    SGX_PipeRequests::Events PipeRequests_GetEvents() override;

    ANW_NamedPipe m_Server;

private:
    void OpenAddress(const Text& encoded);
};
