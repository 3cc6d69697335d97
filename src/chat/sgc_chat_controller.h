// The chat controller "chat.chatcontroller": the open chat sessions ("active"), the sessions kept
// for reuse ("history"), the message tags and the file rules of its definition, and the chat keys
// that name private sessions. Main thread.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "data/dab_node.h"
#include "platform/mos_executor.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <vector>

class PIG_PictureSequence;
class SGC_Chat;

namespace EVS_Tag
{
struct IsFileFormatAllowed;
} // namespace EVS_Tag

class SGC_ChatController : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGC_ChatController)

public:
    using Text = MOS_StringT<24, 1>;
    using Participants = std::vector<uint64_t>;

    SGC_ChatController();
    ~SGC_ChatController() override;

    // The controller made last that still lives, or null.
    static SGC_ChatController* GetInstance();

    // The participants' ids sorted ascending in decimal, joined by "-"; the list is not changed.
    static Text ChatController_MakeChatKey(const Participants& participants);
    // The numbers of the pieces between "-", up to the first empty piece; out is emptied first.
    static void ChatController_ParseChatKey(const Text& key, Participants& out);

    // "active.<name>" when it is a session.
    SGC_Chat* ChatController_GetActiveChat(const MOS_StringTemp& name) const;
    // None for no ids. By key: the active session of the chat key; else the first active session
    // whose participants hold every id.
    SGC_Chat* ChatController_FindChat(const Participants& participants, int32_t byKey) const;
    // Reopens the session of the chat key from "history", or makes it; participants written and,
    // for two, the partner id set.
    SGC_Chat* ChatController_CreateChat(const Participants& participants);
    SGC_Chat* ChatController_CreateChatFromKey(const Text& key);
    // A room session named by the decimal scene id, without participants.
    SGC_Chat* ChatController_CreateRoomChat(uint64_t sceneId);
    // Fills (1) or empties (0) the presence client's hooks for private lines: the chat-data decoder,
    // the filing into the private sessions of the controller made last, and the interface
    // controller's pair-animation request. At start-up.
    static void ChatController_PublishToPresenceLayer(int32_t publish);
    // The text of the string child of the name or dotted path; the shared empty text when none.
    const Text& ChatController_GetText(const MOS_StringTemp& name) const;

    // 1 when the file name's extension equals a row of the kind's list (case of A-Z ignored): 1
    // pictures, 2 sounds, 3 texts, 4 other files, 0 any of them; 0 otherwise.
    int32_t ChatController_IsFileFormatAllowed(const MOS_FileName& file, int32_t kind) const;
    // Whether the file may be sent to the chat: the verdict comes through IsFileFormatAllowed, at
    // once or, for a picture that is scaled down and saved again first, when its conversion ends.
    // Several checks may run at once; each is answered for its own conversion only.
    void ChatController_CheckFile(const MOS_FileName& file, RTTI_Node* requester);
    void OnPictureSequenceEndedImplementation(
        const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*>& record);
    int32_t ChatController_GetPendingConversionCount() const { return static_cast<int32_t>(m_Conversions.size()); }

    // The requesting node, the file and the verdict: -1 the kind may not be sent, 0 allowed, else
    // the size limit that the file exceeds.
    EVS_Event3<const RTTI_Node*, MOS_FileName, int32_t, SGC_ChatController, EVS_Tag::IsFileFormatAllowed>
        IsFileFormatAllowed;
    EVS_HandlerTemplate<SGC_ChatController> m_PictureHandler;

private:
    // A conversion started by a check, until its sequence ends.
    struct Conversion
    {
        const PIG_PictureSequence* sequence = nullptr;
        MOS_FileName target;
    };

    // The list node of the kind (1 to 4) when it is a text list; null otherwise.
    const DAB_Node* FileFormatList(int32_t kind) const;
    // The kind's "maxsize", 0 when missing.
    uint32_t FileFormatMaxSize(int32_t kind) const;
    // 0 when the file's size is within the kind's limit, else the limit.
    int32_t FileVerdict(const MOS_FileName& file, int32_t kind) const;

    // A new session from "chat.template.chat" named so; null when it cannot be made.
    SGC_Chat* MakeChat(const MOS_StringTemp& name);
    DAB_Node* List(const char16_t* name) const;

    std::vector<Conversion> m_Conversions;
};
