// One chat session: a room's or a private conversation's messages in running order (the delivered
// history, then the own lines that wait for the server's confirmation), its participants, the
// update in place of a stored message (pair-animation answers), and its export as a text file.
// Main thread.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "chat/sgc_chat_message.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>

class ANW_Marshaler_Base;

namespace EVS_Tag
{
struct ChatMessageAppended;
struct ChatUpdateRequired;
struct DimBalloons;
struct FileAppended;
struct ChatPairAnimationAccepted;
struct ChatPairAnimationRejected;
} // namespace EVS_Tag

class SGC_Chat : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGC_Chat)

public:
    using Text = MOS_StringT<24, 1>;
    using Sender = SGC_ChatMessage::Sender;

    SGC_Chat();
    ~SGC_Chat() override;

    // Which 0 "messages", 1 "local_messages", else none.
    DAB_Node* Chat_GetMessageList(int32_t which);
    static SGC_ChatMessage* Chat_GetListMessage(DAB_Node* list, int32_t index);
    static SGC_ChatMessage* Chat_FindListMessage(DAB_Node* list, const MOS_StringTemp& name);
    SGC_ChatMessage* Chat_FindMessage(uint64_t messageId);
    int32_t Chat_GetMessageCount();
    // The message at a running index, or none; private histories are made on demand from the store.
    SGC_ChatMessage* Chat_GetMessage(int32_t index);
    int32_t Chat_GetMessageIndex(uint64_t messageId);
    // The next (previous) text line of the sender after (before) the position, which receives its
    // index; none when a missing message or the end comes first.
    SGC_ChatMessage* Chat_FindNextMessageOfUser(uint64_t senderId, int32_t& position);
    SGC_ChatMessage* Chat_FindPreviousMessageOfUser(uint64_t senderId, int32_t& position);
    // A new message: an own line sent through the connection waits in "local_messages"; a
    // delivered one replaces its local echo and goes to "messages". None when it cannot be made.
    SGC_ChatMessage* Chat_AppendMessage(uint64_t messageId, const Sender& sender, uint64_t receiverId, uint64_t sceneId,
                                        SGC_ChatMessage::MESSAGE_TYPE kind, const Text& displayText, uint64_t time,
                                        int32_t senderRole, int32_t highlight, int32_t nameColour,
                                        ANW_Marshaler_Base* connection);
    // Applies a line that repeats the id of a stored message to that message (pair-animation
    // answers); none when no message of the id is stored.
    SGC_ChatMessage* Chat_UpdateMessage(uint64_t messageId, const Sender& sender, uint64_t receiverId,
                                        const Text& otherName, uint64_t sceneId, SGC_ChatMessage::MESSAGE_TYPE kind,
                                        const Text& displayText, uint64_t time, int32_t senderRole, int32_t highlight,
                                        int32_t nameColour);
    void Chat_AddParticipant(uint64_t userId);
    void Chat_RemoveParticipant(uint64_t userId);
    // The rows of "participants"; 0 without the list.
    int32_t Chat_GetParticipantCount();
    // The user id of a row of "participants"; 0 outside the rows.
    uint64_t Chat_GetParticipantId(int32_t row);
    // The export line of a message ("\r\n" at its end), empty for kinds without a line.
    Text Chat_FormatChatMessage(SGC_ChatMessage* message);
    // The user's page on the web site: "users/view/" and the name as one encoded path segment;
    // empty for a name that cannot be one ("", ".", ".." or no valid text).
    static Text Chat_UserProfilePath(const Text& name);
    // The page's address after the asset controller's website path (localised for the language
    // when localized is set); empty as the path is.
    static Text Chat_UserProfileLink(const Text& name, int32_t localized);
    // Writes every line as UTF-8 through a temporary file renamed over the target: 1 when written;
    // 0 leaves any earlier file as it was.
    int32_t Chat_SaveToFile(const MOS_FileName& fileName);

    void OnUpdateRequiredImplementation(const EVS_RecordT<>& record);

    EVS_Event2<SGC_ChatMessage*, int32_t, SGC_Chat, EVS_Tag::ChatMessageAppended> ChatMessageAppended;
    EVS_Event1<SGC_ChatMessage*, SGC_Chat, EVS_Tag::ChatUpdateRequired> UpdateRequired;
    EVS_Event3<PIG_Color::RGBA_F32, uint64_t, float, SGC_Chat, EVS_Tag::DimBalloons> DimBalloons;
    EVS_Event1<uint64_t, SGC_Chat, EVS_Tag::FileAppended> FileAppended;
    EVS_Event1<SGC_ChatMessage*, SGC_Chat, EVS_Tag::ChatPairAnimationAccepted> PairAnimationAccepted;
    EVS_Event2<SGC_ChatMessage*, Text, SGC_Chat, EVS_Tag::ChatPairAnimationRejected> PairAnimationRejected;
    EVS_HandlerTemplate<SGC_Chat> m_MessageHandler;

    uint64_t m_PartnerId = 0;
    RTTI_Reference<DAB_Node> m_Messages;
    RTTI_Reference<DAB_Node> m_LocalMessages;

private:
    void Follow(SGC_ChatMessage* message);
};
