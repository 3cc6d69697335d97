// One chat line, in a room or a private chat: its chat data (the small JSON object a line carries),
// the reader that turns it into a kind and a display text, the writers that build it for sending,
// and the message node that resolves what the data points to (smiley packs, files, users, item and
// animation templates, rooms) and follows those objects as they load or change. Main thread.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_date_time.h"
#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>

class ANW_Marshaler_Base;
class SGD_ObjectTemplate;
class SGD_UserInfo;
class SGP_Room;

using SGA_AssetEvent = SGA_Asset::ASSET_EVENT;

namespace EVS_Tag
{
struct UpdateRequired;
} // namespace EVS_Tag

class SGC_ChatMessage : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGC_ChatMessage)

public:
    using Text = MOS_StringT<24, 1>;

    enum MESSAGE_TYPE : int32_t
    {
        MT_TEXT = 0,
        MT_TEXT_SHOUTED = 1,
        MT_TEXT_ROOM = 2,
        MT_TEXT_WHISPERED = 3,
        MT_SMILEY = 4,
        MT_SMILEY_WHISPERED = 5,
        MT_FILE = 6,
        MT_LINK_USER = 7,
        MT_LINK_ITEM = 8,
        MT_LINK_ANIMATION = 9,
        MT_LINK_ROOM = 10,
        MT_PAIR_ANIM_REQUEST = 11,
        MT_PAIR_ANIM_ACCEPTED = 12,
        MT_PAIR_ANIM_REJECTED = 13,
        MT_TYPING = 14,
        MT_NONE = 15,
    };

    // State flags: the message must be laid out again; the data was resolved; nothing further
    // will be resolved.
    enum : uint32_t
    {
        FLAG_CHANGED = 1,
        FLAG_READY = 2,
        FLAG_FINAL = 4,
    };

    // The author of a line.
    struct Sender
    {
        uint64_t id = 0;
        Text name;
        Text displayName;
    };

    SGC_ChatMessage();
    ~SGC_ChatMessage() override;

    // The kind of the chat data and its display text; text that is not JSON or says nothing
    // known gives MT_NONE and leaves the display text as it was. The room flag marks lines of a
    // room, the whisper flag lines addressed to one user.
    static MESSAGE_TYPE ChatMessage_ReadData(Text& displayText, const Text& data, int32_t room, int32_t whisper);

    // Fills the line's values (balloon layout back to 6); flags, links and asset stay.
    void ChatMessage_Init(uint64_t messageId, const Sender& sender, uint64_t receiverId, uint64_t sceneId,
                          MESSAGE_TYPE type, const Text& displayText, uint64_t time, int32_t senderRole,
                          int32_t highlight, int32_t nameColour);
    // Resolves what the display text points to and requests what is missing; harmless to repeat,
    // nothing once final.
    void ChatMessage_ExtractMessageData();
    // Learns the server's id from the reply to the own send through the connection (none: nothing).
    void ChatMessage_WatchApiReply(ANW_Marshaler_Base* connection);
    // The chat controller's "shouttag" or "whispertag" for shouted and whispered kinds, else empty.
    Text ChatMessage_GetTag() const;
    // The time as local date and time.
    MOS_DateTime ChatMessage_GetDateTime() const;
    bool ChatMessage_IsPairAnimationExpired() const;
    // The current time in seconds since 1970 by the application clock (the system's without one).
    static int64_t ChatMessage_GetNowSeconds();

    void ChatMessage_SetObjectTemplateData(SGD_ObjectTemplate* objectTemplate);
    void ChatMessage_SetRoomData(SGP_Room* room);
    void ChatMessage_SetUserInfoData(SGD_UserInfo* userInfo);
    // Requests the file asset of the name (attachment: request flag 8, else 0) as the message's asset;
    // raise also marks the message changed.
    void ChatMessage_SetFileAsset(const Text& name, int32_t raise, int32_t attachment);
    // Keeps the node only when it is an asset, and follows its load event.
    void ChatMessage_SetAsset(RTTI_Node* asset);
    // Sets the changed flag and raises UpdateRequired.
    void ChatMessage_RaiseUpdate();

    void OnAssetEventImplementation(const EVS_RecordT<SGA_AssetEvent>& record);
    void OnUserInfoDataChangedImplementation(const EVS_RecordT<>& record);
    void OnObjectTemplateDataChangedImplementation(const EVS_RecordT<>& record);
    void OnRoomDataChangedImplementation(const EVS_RecordT<>& record);
    void OnGenericAPICallBackImplementation(const EVS_RecordT<Text*, Text*, uint64_t>& record);

    EVS_Event0<SGC_ChatMessage, EVS_Tag::UpdateRequired> UpdateRequired;
    EVS_HandlerTemplate<SGC_ChatMessage> m_AssetHandler;
    EVS_HandlerTemplate<SGC_ChatMessage> m_UserInfoHandler;
    EVS_HandlerTemplate<SGC_ChatMessage> m_TemplateHandler;
    EVS_HandlerTemplate<SGC_ChatMessage> m_RoomHandler;
    EVS_HandlerTemplate<SGC_ChatMessage> m_ApiReplyHandler;

    uint32_t m_StateFlags = 0;
    uint64_t m_MessageId = 0;
    uint64_t m_SenderId = 0;
    Text m_SenderName = Text(u"default");
    Text m_SenderDisplayName;
    uint64_t m_ReceiverId = 0;
    uint64_t m_SceneId = 0;
    MESSAGE_TYPE m_Type = MT_NONE;
    Text m_DisplayText = Text(u"default");
    uint64_t m_Time = 784111778;
    Text m_SecondaryText = Text(u"default");
    int32_t m_SenderRole = -1;
    int32_t m_NameColour = 0;
    uint32_t m_BalloonLayout = 6;
    Text m_AlternativeText;
    float m_PairAnimationTime = 0.0f;
    RTTI_Reference<SGA_Asset> m_Asset;
    Text m_LinkPictureName = Text(u"empty");
    Text m_LinkTitle;
    Text m_LinkKey;
    int32_t m_LinkedUserNumber = -1;
    uint32_t m_Highlight = 0;

private:
    void Warn(const char* method, const char* text) const;
    // Masks a template available only in the future: true when masked.
    bool MaskFutureTemplate(const SGD_ObjectTemplate* objectTemplate);
    // Renews the link picture name and the thumbnail of a linked template; false for a template
    // type without thumbnails (logged under the method).
    bool RequestTemplateThumbnail(const SGD_ObjectTemplate* objectTemplate, const char* method);
    // Final, not ready, changed, and UpdateRequired.
    void Finish();
};

// The one-member JSON text whose member named by the key holds the text; empty for an empty text.
MOS_StringT<24, 1> SGC_ChatMessage_MakeData(const MOS_StringT<24, 1>& key, const MOS_StringT<24, 1>& text);
// A shouted room line; empty for an empty text.
MOS_StringT<24, 1> SGC_ChatMessage_MakeShoutData(const MOS_StringT<24, 1>& text);
// A smiley by its pack code ("<pack name> <index>"); empty for an empty text.
MOS_StringT<24, 1> SGC_ChatMessage_MakeSmileyData(const MOS_StringT<24, 1>& smiley);
// A typing notification.
MOS_StringT<24, 1> SGC_ChatMessage_MakeTypingData();
// A file by remote name and shown name.
MOS_StringT<24, 1> SGC_ChatMessage_MakeFileData(const MOS_StringT<24, 1>& url, const MOS_StringT<24, 1>& name);
// A pair-animation request of the animation template id.
MOS_StringT<24, 1> SGC_ChatMessage_MakePairAnimationData(int64_t id);
