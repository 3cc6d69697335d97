/*
 * Turns the JSON payload of a chat line into a typed message, follows the data it links to, and
 * builds such payloads for sending. ChatMessage_ReadData maps a payload to a type and a display
 * text, ChatMessage_Init stores them, and ChatMessage_ExtractMessageData then resolves the display
 * text to a user, room, template or asset. The setters it calls request a picture and subscribe to
 * later changes of the linked node. An asset event ends the loading through Finish, which raises
 * UpdateRequired. The display text is the link between the steps: its token order must stay the
 * same where it is written and where it is split. The SGC_ChatMessage_Make functions write
 * payloads that ChatMessage_ReadData understands.
 */
#include "chat/sgc_chat_message.h"

#include "asset/kinds/sga_smiley.h"
#include "asset/kinds/ugt_user_texture_meta.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "base/mos_file_name.h"
#include "base/mos_string_tokenizer.h"
#include "chat/sgc_chat_controller.h"
#include "data/jsn_json.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_clock.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user_info.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_room_list.h"
#include "protocol/anw_marshaler_base.h"
#include "protocol/presence/anw_connection_presence.h"
#include "scene/avatar/sgs_visual_data.h"

#include <string>

RTTI_DEFINE_CLASS(SGC_ChatMessage, "SGC_ChatMessage", DAB_Node)

namespace
{
using Text = SGC_ChatMessage::Text;

// Method names for the warnings. RequestTemplateThumbnail takes one as an argument because it
// serves both template methods.
constexpr const char* kExtractMethod = "SGC_ChatMessage::ChatMessage_ExtractMessageData";
constexpr const char* kSetTemplateMethod = "SGC_ChatMessage::ChatMessage_SetObjectTemplateData";
constexpr const char* kTemplateChangedMethod = "SGC_ChatMessage::OnObjectTemplateDataChangedImplementation";
// Thumbnail file name size "_large".
constexpr int32_t kThumbSizeLarge = 3;

Text ChatDecimal(uint64_t value)
{
    return Text(std::to_string(value).c_str());
}

// The section's member of that name; null without section or member.
const JSN_Node* ChatMember(const JSN_Section* section, const char16_t* name)
{
    const JSN_Section::Connector* member = section ? section->Section_FindMember(name) : nullptr;
    return member ? static_cast<const JSN_Node*>(member->Connector_GetChild()) : nullptr;
}

// The member when it is a JSON value of that section; null otherwise.
const JSN_Value* ChatValue(const JSN_Section* section, const char16_t* name)
{
    const JSN_Node* member = ChatMember(section, name);
    return member ? JSN_Node::Node_AsValue(member) : nullptr;
}

// A string member; empty when missing or of another type.
Text ChatString(const JSN_Section* section, const char16_t* name)
{
    const JSN_Value* value = ChatValue(section, name);
    const JSN_String* text = value ? value->Value_GetStringPointer() : nullptr;
    return text ? Text(*text) : Text();
}

// An object member; null when missing or of another type.
const JSN_Section* ChatObject(const JSN_Section* section, const char16_t* name)
{
    const JSN_Node* member = ChatMember(section, name);
    return member ? JSN_Node::Node_AsSection(member) : nullptr;
}

// The record's sender as that class; null, with a warning of the method, when it is another.
template <class T> T* ChatSenderAs(const EVS_Record& record, const char* method)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // The class check has to come before the static_cast, which checks nothing itself.
    if (RTTI_IsKindOf(sender, T::GetStaticClass())) return static_cast<T*>(sender);
    SGC_ChatMessage::GetStaticClass()->Class_Warn(method, MOS_StringTemp(Text("cast failed")));
    return nullptr;
}

// A boolean true or a non-zero number.
bool ChatIsTrue(const JSN_Section* section, const char16_t* name)
{
    const JSN_Value* value = ChatValue(section, name);
    if (!value) return false;
    switch (value->Value_GetKind())
    {
    case JSN_Value::KIND_BOOLEAN: return value->Value_GetFlag() != 0;
    case JSN_Value::KIND_INTEGER: return value->Value_GetInteger() != 0;
    case JSN_Value::KIND_NUMBER: return value->Value_GetNumber() != 0.0;
    // A string counts as false here, even "true".
    default: return false;
    }
}

// The tokens of a display text: blank-separated, a double-quoted run is one token.
Text ChatToken(const Text& text, int32_t index)
{
    MOS_StringTokenizer tokenizer(text, 1, u' ');
    Text token;
    // Runs index + 1 times, so index 0 gives the first token. A text with too few tokens gives an
    // empty result instead of its last token.
    for (int32_t i = 0; i <= index; ++i)
        if (!tokenizer.GetNextToken(token, Text())) return Text();
    return token;
}

// Seconds since 1970 by the application clock: its start time plus the whole seconds elapsed.
int64_t ChatNowSeconds()
{
    OS_Time* clock = OS_ApplicationTime.load();
    // Without an application clock the kernel's Unix time is used, so callers get the same unit
    // either way.
    if (!clock) return port::kernel::UnixTimeSeconds();
    return clock->Time_GetCreationTime() + static_cast<int64_t>(clock->Time_GetSeconds());
}

SGA_AssetController* ChatAssets()
{
    return SGA_GetAssetServices().assetController;
}

// Reads the leading number of a blank-separated text as a 32-bit integer. The ids of items,
// animations and rooms are taken from display texts this way.
int32_t ChatNumber(const Text& text)
{
    MOS_StringTokenizer tokenizer(text, 0, u' ');
    return tokenizer.Tokenizer_NextS32(0);
}
} // namespace

SGC_ChatMessage::SGC_ChatMessage()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// The handlers are disconnected first, so that no event can call into a message that is being
// taken apart. The asset is released only after its handler is gone.
SGC_ChatMessage::~SGC_ChatMessage()
{
    m_AssetHandler.Handler_DisconnectAll();
    m_UserInfoHandler.Handler_DisconnectAll();
    m_TemplateHandler.Handler_DisconnectAll();
    m_RoomHandler.Handler_DisconnectAll();
    m_ApiReplyHandler.Handler_DisconnectAll();
    UpdateRequired.Event_DisconnectAll();
    m_Asset.Reference_Set(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGC_ChatMessage::Warn(const char* method, const char* text) const
{
    GetStaticClass()->Class_Warn(method, MOS_StringTemp(Text(text)));
}

// ---- chat data ----

SGC_ChatMessage::MESSAGE_TYPE SGC_ChatMessage::ChatMessage_ReadData(Text& displayText, const Text& data, int32_t room,
                                                                    int32_t whisper)
{
    // The members are tried in a fixed order and the first one that fits decides, so a payload
    // with both "t" and "smiley" is a text. displayText is written only for types that have
    // something to show: MT_NONE and MT_TYPING leave it as the caller passed it.
    if (data.StringMemory_IsEmpty()) return MT_NONE;
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_ToView(data), 0)) return MT_NONE;
    const JSN_Section* root = &document;

    const Text text = ChatString(root, u"t");
    if (!text.StringMemory_IsEmpty())
    {
        displayText = text;
        // Outside a room, shout and whisper have no effect; in a room a shout wins over a whisper.
        // The payload {"t":"hi","td":{"shout":true}} with room 1 and whisper 1 is MT_TEXT_SHOUTED,
        // with room 0 it is MT_TEXT.
        if (!room) return MT_TEXT;
        if (ChatIsTrue(ChatObject(root, u"td"), u"shout")) return MT_TEXT_SHOUTED;
        return whisper ? MT_TEXT_WHISPERED : MT_TEXT_ROOM;
    }
    const Text smiley = ChatString(root, u"smiley");
    if (!smiley.StringMemory_IsEmpty())
    {
        displayText = smiley;
        // The shout flag is not read for a smiley, and whisper counts only in a room.
        return room && whisper ? MT_SMILEY_WHISPERED : MT_SMILEY;
    }
    const Text file = ChatString(root, u"file");
    if (!file.StringMemory_IsEmpty())
    {
        displayText = file;
        return MT_FILE;
    }
    if (const JSN_Section* file2 = ChatObject(root, u"file2"))
    {
        // Both parts are quoted so that blanks inside them do not split a token:
        // ExtractMessageData reads token 0 as the file and token 1 as the secondary text. A
        // missing part leaves empty quotes, and the line is still MT_FILE.
        Text shown(u"\"");
        shown += ChatString(file2, u"url");
        shown += u"\" \"";
        shown += ChatString(file2, u"name");
        shown += u"\"";
        displayText = shown;
        return MT_FILE;
    }
    static const struct
    {
        const char16_t* key;
        MESSAGE_TYPE type;
    } kLinks[] = {{u"linka", MT_LINK_ANIMATION}, {u"linki", MT_LINK_ITEM}, {u"links", MT_LINK_ROOM}, {u"linku", MT_LINK_USER}};
    // The first row with a non-empty string wins. A link given as a JSON number is passed over,
    // because ChatString gives an empty text for it.
    for (const auto& link : kLinks)
    {
        const Text value = ChatString(root, link.key);
        if (value.StringMemory_IsEmpty()) continue;
        displayText = value;
        return link.type;
    }
    if (MOS_StringTemp(ChatString(root, u"info")).StringTemp_EqualsChars("typi")) return MT_TYPING;
    // A non-empty "anim" string yields no message, even when a "pairanim" object stands beside it.
    if (!ChatString(root, u"anim").StringMemory_IsEmpty()) return MT_NONE;
    if (const JSN_Section* pair = ChatObject(root, u"pairanim"))
    {
        const Text asset = ChatString(pair, u"asset");
        const int64_t id = pair->Section_GetInt(u"id", 0, 1);
        // "default" stands in only when the state is missing or no string. A state that is a
        // string is kept as it is, even an empty one, which without a reply then counts as
        // rejected below.
        const bool hasState = ChatValue(root, u"state") && ChatValue(root, u"state")->Value_GetStringPointer();
        const Text state = hasState ? ChatString(root, u"state") : Text(u"default");
        Text info(u"default");
        MESSAGE_TYPE type;
        if (const JSN_Section* reply = ChatObject(root, u"anim_reply"))
        {
            // With a reply, acceptance needs both a positive reply id and a state other than
            // "timeout"; anything else is a rejection, and only then is the reply's "info" taken
            // as the reason.
            if (reply->Section_GetInt(u"id", 0, 1) > 0 && !MOS_StringTemp(state).StringTemp_EqualsChars("timeout"))
            {
                type = MT_PAIR_ANIM_ACCEPTED;
            }
            else
            {
                type = MT_PAIR_ANIM_REJECTED;
                const Text reason = ChatString(reply, u"info");
                if (!reason.StringMemory_IsEmpty()) info = reason;
            }
        }
        else
        {
            // Without a reply the line is an open request only while its state is "default"; any
            // other state closes it as rejected.
            type = MOS_StringTemp(state).StringTemp_EqualsChars("default") ? MT_PAIR_ANIM_REQUEST : MT_PAIR_ANIM_REJECTED;
        }
        // The text is id, asset, info and state in this order, and ExtractMessageData reads the id
        // back from token 0. For example, pairanim id 7 with asset "dance" and a reply of id 0
        // with info "busy" gives "7 dance busy default" and MT_PAIR_ANIM_REJECTED.
        Text shown(std::to_string(id).c_str());
        shown += u" ";
        shown += asset;
        shown += u" ";
        shown += info;
        shown += u" ";
        shown += state;
        displayText = shown;
        return type;
    }
    return MT_NONE;
}

// ---- the message ----

void SGC_ChatMessage::ChatMessage_Init(uint64_t messageId, const Sender& sender, uint64_t receiverId, uint64_t sceneId,
                                       MESSAGE_TYPE type, const Text& displayText, uint64_t time, int32_t senderRole,
                                       int32_t highlight, int32_t nameColour)
{
    // Only stores the values: nothing is requested and no update is raised. ExtractMessageData
    // works from the type and display text set here, so it has to be called afterwards.
    m_MessageId = messageId;
    m_SenderId = sender.id;
    m_SenderName = sender.name;
    // A sender without a display name is shown by the plain name, so the shown name is empty only
    // when both are.
    m_SenderDisplayName = sender.displayName.StringMemory_IsEmpty() ? sender.name : sender.displayName;
    m_ReceiverId = receiverId;
    m_SceneId = sceneId;
    m_Type = type;
    m_DisplayText = displayText;
    m_Time = time;
    m_SenderRole = senderRole;
    m_Highlight = static_cast<uint32_t>(highlight);
    m_NameColour = nameColour;
    m_BalloonLayout = 6;
}

// The flag is set before the event fires, so a handler that reads m_StateFlags already sees the
// change.
void SGC_ChatMessage::ChatMessage_RaiseUpdate()
{
    m_StateFlags |= FLAG_CHANGED;
    UpdateRequired.Event_Fire();
}

// Ends the loading for good: FLAG_FINAL makes later calls of ExtractMessageData return at once.
// FLAG_READY is cleared in the same step, so after Finish a message is final and not ready.
void SGC_ChatMessage::Finish()
{
    m_StateFlags |= FLAG_FINAL;
    m_StateFlags &= ~FLAG_READY;
    ChatMessage_RaiseUpdate();
}

// Resolves the display text according to the type. The range tests here and further down depend on
// the order of MESSAGE_TYPE: links must come before the pair animations, and the three pair types
// must stay together at the end of the range. When a lookup fails, neither FLAG_READY nor
// FLAG_FINAL is set, so a later call tries again.
void SGC_ChatMessage::ChatMessage_ExtractMessageData()
{
    if ((m_StateFlags & FLAG_FINAL) || m_Type < MT_SMILEY || m_Type > MT_PAIR_ANIM_REJECTED) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const Text first = ChatToken(m_DisplayText, 0);
    // The presence's data node: looked up, else asked for and looked up again; a warning when absent.
    auto findOrRequest = [&](auto find, auto request, const char* missing)
    {
        // The second lookup catches a node that exists as soon as it has been requested. Without a
        // presence controller neither lookup nor request runs, and only the warning is given.
        auto* found = presence ? find() : nullptr;
        if (!found && presence)
        {
            request();
            found = find();
        }
        if (!found) Warn(kExtractMethod, missing);
        return found;
    };
    // A user or room link: keyed by its text, ready at once when it has a picture.
    auto keyLink = [this](const Text& imageURL)
    {
        m_LinkKey = m_DisplayText;
        if (!imageURL.StringMemory_IsEmpty()) m_StateFlags |= FLAG_READY;
    };
    switch (m_Type)
    {
    case MT_SMILEY:
    case MT_SMILEY_WHISPERED:
        if (SGA_AssetController* assets = ChatAssets())
            ChatMessage_SetAsset(assets->AssetController_RequestSmiley(MOS_StringTemp(first), 0, 0));
        m_SecondaryText = ChatToken(m_DisplayText, 1);
        // The message becomes ready even without an asset controller; it then simply has no asset
        // from here.
        m_StateFlags |= FLAG_READY;
        return;
    case MT_FILE:
    {
        const bool lowBandwidth = SGA_AssetController::AssetController_IsLowBandwidth(SGA_GetAssetServices().options);
        // On low bandwidth only a ".txt" file is fetched. Any other file keeps its name and
        // secondary text and is marked ready without a download.
        if (!lowBandwidth || first.StringMemory_EndsWithCharsNoCase(".txt")) ChatMessage_SetFileAsset(first, 0, 1);
        m_LinkPictureName = first;
        m_SecondaryText = ChatToken(m_DisplayText, 1);
        m_StateFlags |= FLAG_READY;
        return;
    }
    case MT_LINK_USER:
    {
        // The whole display text is the user's name, blanks included, so it is not split into
        // tokens as for a file.
        SGD_UserInfo* info = findOrRequest(
            [&] { return presence->Presence_GetUserInfoByName(m_DisplayText); },
            [&] { presence->Presence_RequestUserInfoByName(m_DisplayText); }, "user data node not found");
        if (!info) return;
        ChatMessage_SetUserInfoData(info);
        keyLink(info->m_ImageURL);
        return;
    }
    case MT_LINK_ITEM:
    case MT_LINK_ANIMATION:
    case MT_PAIR_ANIM_REQUEST:
    case MT_PAIR_ANIM_ACCEPTED:
    case MT_PAIR_ANIM_REJECTED:
    {
        const bool item = m_Type == MT_LINK_ITEM;
        // A pair animation's text starts with the id, as in "7 dance default default", so only the
        // first token is read; a link's text is the number itself.
        const int32_t id = ChatNumber(m_Type >= MT_PAIR_ANIM_REQUEST ? first : m_DisplayText);
        const int32_t kind =
            item ? ANW_Connection_Presence::TEMPLATE_ITEM : ANW_Connection_Presence::TEMPLATE_ANIMATION;
        SGD_ObjectTemplate* found =
            findOrRequest([&] { return presence->Presence_GetObjectTemplate(kind, id); },
                          [&]
                          {
                              if (item)
                                  presence->Presence_RequestItemTemplate(id);
                              else
                                  presence->Presence_RequestAnimationTemplate(id);
                          },
                          m_Type >= MT_PAIR_ANIM_REQUEST ? "pair anim data node not found"
                          : item                         ? "item data node not found"
                                                         : "anim data node not found");
        if (!found) return;
        ChatMessage_SetObjectTemplateData(found);
        // Taken after the template call on purpose: when that call masks the template, the display
        // text is already "default", and so the key is "default" instead of the id.
        if (m_Type < MT_PAIR_ANIM_REQUEST) m_LinkKey = m_DisplayText;
        // A masked template has already finished the message, and FLAG_READY must not come back
        // after that.
        if (!(m_StateFlags & FLAG_FINAL)) m_StateFlags |= FLAG_READY;
        return;
    }
    case MT_LINK_ROOM:
    {
        const int32_t id = ChatNumber(m_DisplayText);
        SGP_Room* room = findOrRequest(
            [&]() -> SGP_Room*
            {
                SGP_RoomList* rooms = presence->Presence_GetRoomInfoList();
                // A missing room list counts as a room not found, so the room is still requested.
                return rooms ? rooms->RoomList_FindRoom(id) : nullptr;
            },
            [&] { presence->Presence_RequestRoomInfo(id); }, "room data node not found");
        if (!room) return;
        ChatMessage_SetRoomData(room);
        keyLink(room->m_ImageURL);
        return;
    }
    default: return;
    }
}

int64_t SGC_ChatMessage::ChatMessage_GetNowSeconds()
{
    return ChatNowSeconds();
}

// Hides a linked template that is not available yet. True tells the caller to stop, since the
// message is then finished. Because the template handler is disconnected and FLAG_FINAL is set,
// the message stays masked even after the start time has passed.
bool SGC_ChatMessage::MaskFutureTemplate(const SGD_ObjectTemplate* objectTemplate)
{
    // Pair animations are exempt and are shown whatever the start time.
    if (m_Type >= MT_PAIR_ANIM_REQUEST && m_Type <= MT_PAIR_ANIM_REJECTED) return false;
    // A start time of 0 or less means no restriction. With a start time of 2000, the template is
    // masked at 1999 and shown from 2000 on.
    if (objectTemplate->m_AvailableFrom <= 0 || objectTemplate->m_AvailableFrom <= ChatNowSeconds()) return false;
    m_LinkTitle = Text(u"????????");
    m_DisplayText = Text(u"default");
    m_TemplateHandler.Handler_DisconnectAll();
    Finish();
    return true;
}

// Picks the asset kind and name of the thumbnail and requests it. False is returned only for a
// template that is neither animation nor item, and SetObjectTemplateData then does not subscribe.
bool SGC_ChatMessage::RequestTemplateThumbnail(const SGD_ObjectTemplate* objectTemplate, const char* method)
{
    // Without an asset name there is nothing to request yet, but the result is true so that the
    // caller still subscribes and can fetch the picture when the data changes.
    if (objectTemplate->m_AssetName.StringMemory_IsEmpty()) return true;
    // Remembered so that the change handler can tell a new picture from the one already requested.
    m_LinkPictureName =
        objectTemplate->m_Image.StringMemory_IsEmpty() ? objectTemplate->m_AssetName : objectTemplate->m_Image;
    int32_t kind = SGA_Asset::KIND_VISUAL;
    Text name = m_LinkPictureName;
    bool large = false;
    if (objectTemplate->m_TemplateType == ANW_Connection_Presence::TEMPLATE_ANIMATION)
    {
        kind = SGA_Asset::KIND_ANIMATION;
        large = m_Type >= MT_PAIR_ANIM_REQUEST && m_Type <= MT_PAIR_ANIM_REJECTED;
    }
    else if (objectTemplate->m_TemplateType == ANW_Connection_Presence::TEMPLATE_ITEM)
    {
        if (objectTemplate->m_ObjectKind == SGS_VisualItem::TYPE_SMILEY)
        {
            kind = SGA_Asset::KIND_SMILEY;
        }
        else
        {
            UGT_UserTextureMeta meta;
            const UGT_Meta::Text texts[UGT_Meta::NUM_OF_TEXTS] = {objectTemplate->m_Meta};
            meta.Meta_AssignTexts(texts);
            // When the meta text yields a preview file, that file replaces both kind and name;
            // otherwise the item's own picture is used. m_LinkPictureName keeps the template's
            // picture in either case, because later changes are compared with it.
            const Text preview = meta.UserTextureMeta_Update()
                                     ? UGT_UserTextureMeta::UserTextureMeta_MakePreviewFileName(meta.m_PreviewFirst,
                                                                                                meta.m_PreviewSecond)
                                     : Text();
            if (!preview.StringMemory_IsEmpty())
            {
                kind = SGA_Asset::KIND_TEXTURE;
                name = preview;
            }
        }
    }
    else
    {
        Warn(method, "unhandled case");
        return false;
    }
    SGA_AssetController* assets = ChatAssets();
    if (!assets) return true;
    // No update is raised here; the asset's event does that through Finish.
    ChatMessage_SetFileAsset(assets->AssetController_MakeThumbURL(kind, name, large), 0, 0);
    return true;
}

// The mask check comes first, so that neither the real name nor the picture of a template still to
// come reaches the message.
void SGC_ChatMessage::ChatMessage_SetObjectTemplateData(SGD_ObjectTemplate* objectTemplate)
{
    if (!objectTemplate || MaskFutureTemplate(objectTemplate)) return;
    m_LinkTitle = objectTemplate->m_Name;
    if (!RequestTemplateThumbnail(objectTemplate, kSetTemplateMethod)) return;
    // The old connection is dropped before the new one is made, so a repeated call leaves one
    // subscription and one call per change.
    m_TemplateHandler.Handler_DisconnectAll();
    EVS_Connect(objectTemplate->DataChanged, objectTemplate, this, m_TemplateHandler,
                &SGC_ChatMessage::OnObjectTemplateDataChangedImplementation);
}

void SGC_ChatMessage::OnObjectTemplateDataChangedImplementation(const EVS_RecordT<>& record)
{
    auto* objectTemplate = ChatSenderAs<SGD_ObjectTemplate>(record, kTemplateChangedMethod);
    if (!objectTemplate) return;
    if (MaskFutureTemplate(objectTemplate)) return;
    m_LinkTitle = objectTemplate->m_Name;
    const Text& candidate =
        objectTemplate->m_Image.StringMemory_IsEmpty() ? objectTemplate->m_AssetName : objectTemplate->m_Image;
    // An unchanged picture is not requested twice. A picture that is gone is ignored here, whereas
    // for rooms and users it finishes the message.
    if (candidate.StringMemory_IsEmpty() || MOS_StringTemp(candidate).StringTemp_IsEqual(m_LinkPictureName)) return;
    RequestTemplateThumbnail(objectTemplate, kTemplateChangedMethod);
}

namespace
{
// The large thumbnail of a picture address.
Text ChatLargeThumb(const Text& imageURL)
{
    SGA_AssetController* assets = ChatAssets();
    // The empty name makes ChatMessage_SetFileAsset skip the request.
    if (!assets) return Text();
    MOS_FileName file;
    file.FileName_Set(MOS_StringTemp(imageURL));
    return assets->AssetController_MakeThumbFileName(file, kThumbSizeLarge, Text());
}
} // namespace

void SGC_ChatMessage::ChatMessage_SetRoomData(SGP_Room* room)
{
    if (!room) return;
    m_LinkTitle = room->m_RoomName;
    // Without a picture nothing is requested, but the subscription below is still made, so a
    // picture added later is fetched by the change handler.
    if (!room->m_ImageURL.StringMemory_IsEmpty())
    {
        m_LinkPictureName = room->m_ImageURL;
        ChatMessage_SetFileAsset(ChatLargeThumb(room->m_ImageURL), 0, 0);
    }
    m_RoomHandler.Handler_DisconnectAll();
    EVS_Connect(room->RoomDataChanged, room, this, m_RoomHandler, &SGC_ChatMessage::OnRoomDataChangedImplementation);
}

void SGC_ChatMessage::ChatMessage_SetUserInfoData(SGD_UserInfo* userInfo)
{
    if (!userInfo) return;
    m_LinkTitle = userInfo->m_Name;
    // The number kept for a linked user is its m_Gender value; the change handler refreshes it
    // too.
    m_LinkedUserNumber = userInfo->m_Gender;
    if (!userInfo->m_ImageURL.StringMemory_IsEmpty())
    {
        m_LinkPictureName = userInfo->m_ImageURL;
        ChatMessage_SetFileAsset(ChatLargeThumb(userInfo->m_ImageURL), 0, 0);
    }
    m_UserInfoHandler.Handler_DisconnectAll();
    EVS_Connect(userInfo->DataChanged, userInfo, this, m_UserInfoHandler,
                &SGC_ChatMessage::OnUserInfoDataChangedImplementation);
}

namespace
{
// The shared change rule of linked rooms and users: a new picture is requested, a picture gone
// ends the message. True when the message must be finished.
bool ChatPictureChanged(SGC_ChatMessage& message, const Text& imageURL)
{
    if (MOS_StringTemp(imageURL).StringTemp_IsEqual(message.m_LinkPictureName)) return false;
    // Stored before the empty test, so that a further event without a picture compares equal and
    // does not finish the message again.
    message.m_LinkPictureName = imageURL;
    if (imageURL.StringMemory_IsEmpty()) return true;
    message.ChatMessage_SetFileAsset(ChatLargeThumb(imageURL), 0, 0);
    return false;
}
} // namespace

void SGC_ChatMessage::OnRoomDataChangedImplementation(const EVS_RecordT<>& record)
{
    auto* room = ChatSenderAs<SGP_Room>(record, "SGC_ChatMessage::OnRoomDataChangedImplementation");
    if (!room) return;
    m_LinkTitle = room->m_RoomName;
    if (ChatPictureChanged(*this, room->m_ImageURL)) Finish();
}

void SGC_ChatMessage::OnUserInfoDataChangedImplementation(const EVS_RecordT<>& record)
{
    auto* userInfo =
        ChatSenderAs<SGD_UserInfo>(record, "SGC_ChatMessage::OnUserInfoDataChangedImplementation");
    if (!userInfo) return;
    m_LinkTitle = userInfo->m_Name;
    m_LinkedUserNumber = userInfo->m_Gender;
    if (ChatPictureChanged(*this, userInfo->m_ImageURL)) Finish();
}

// ---- assets ----

void SGC_ChatMessage::ChatMessage_SetFileAsset(const Text& name, int32_t raise, int32_t attachment)
{
    // An empty name or a missing asset controller leaves the former asset and its handler in
    // place. The update is raised even then, if the caller asked for it.
    SGA_AssetController* assets = ChatAssets();
    if (assets && !name.StringMemory_IsEmpty())
        ChatMessage_SetAsset(assets->AssetController_RequestFile(MOS_StringTemp(name), attachment ? 8u : 0u, 0));
    if (raise) ChatMessage_RaiseUpdate();
}

void SGC_ChatMessage::ChatMessage_SetAsset(RTTI_Node* asset)
{
    // The former asset is disconnected first, so that a late event of it cannot finish the message
    // while the new asset is loading.
    m_AssetHandler.Handler_DisconnectAll();
    m_Asset = asset;
    if (SGA_Asset* kept = m_Asset.Get())
        EVS_Connect(kept->AssetEvent, kept, this, m_AssetHandler, &SGC_ChatMessage::OnAssetEventImplementation);
}

// Whatever the event is, the first one ends the wait: the handler is disconnected and the message
// finished, so each asset set is answered once.
void SGC_ChatMessage::OnAssetEventImplementation(const EVS_RecordT<SGA_AssetEvent>& record)
{
    m_AssetHandler.Handler_DisconnectAll();
    const int32_t event = record.Arg<0>();
    if (event == SGA_Asset::ASSET_CANCELED || event == SGA_Asset::ASSET_CORRUPTED)
    {
        // A failed download leaves "default" as the display text in place of the file or link
        // text.
        Warn("SGC_ChatMessage::OnAssetEventImplementation", "error downloading file");
        m_DisplayText = Text(u"default");
    }
    if (SGA_Asset* asset = m_Asset.Get())
    {
        // For a sound the display text becomes the asset's file name, with the case of the
        // extension ignored, so "beep.WAV" counts. Other files keep their display text.
        const Text& file = asset->m_FileName;
        if (file.StringMemory_EndsWithCharsNoCase(".wav") || file.StringMemory_EndsWithCharsNoCase(".mp3") ||
            file.StringMemory_EndsWithCharsNoCase(".ogg") || file.StringMemory_EndsWithCharsNoCase(".wma"))
            m_DisplayText = file;
    }
    Finish();
}

// ---- the server's id ----

void SGC_ChatMessage::ChatMessage_WatchApiReply(ANW_Marshaler_Base* connection)
{
    // Waits for the reply that brings the server's id for this message. A new call replaces the
    // earlier wait, so one connection at most is watched.
    if (!connection) return;
    m_ApiReplyHandler.Handler_DisconnectAll();
    EVS_Connect(connection->GenericAPICallBack, connection, this, m_ApiReplyHandler,
                &SGC_ChatMessage::OnGenericAPICallBackImplementation);
}

void SGC_ChatMessage::OnGenericAPICallBackImplementation(const EVS_RecordT<Text*, Text*, uint64_t>& record)
{
    // The connection reports replies for other messages too; those are passed over and the wait
    // goes on.
    if (record.Arg<2>() != m_MessageId) return;
    // The matching reply ends the wait before it is parsed, so an empty, unreadable or refused
    // reply also ends it, and the message keeps its present id and name.
    m_ApiReplyHandler.Handler_DisconnectAll();
    const Text* reply = record.Arg<1>();
    if (!reply) return;
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_ToView(*reply), 0)) return;
    if (ChatIsTrue(&document, u"error")) return;
    const JSN_Section* message = ChatObject(&document, u"msg");
    const int64_t id = message ? message->Section_GetInt(u"id", 0, 1) : 0;
    m_MessageId = static_cast<uint64_t>(id);
    // The node's name has to follow the id: a reply with {"msg":{"id":42}} sets the id to 42 and
    // renames the node to "42".
    Node_SetName(MOS_StringTemp(ChatDecimal(m_MessageId)));
}

// ---- reading ----

SGC_ChatMessage::Text SGC_ChatMessage::ChatMessage_GetTag() const
{
    // Shouted texts take the definition's "shouttag", whispered texts and smileys its
    // "whispertag"; other types have no tag. The result is also empty while no chat controller
    // lives.
    const char16_t* name = m_Type == MT_TEXT_SHOUTED                                   ? u"shouttag"
                           : m_Type == MT_TEXT_WHISPERED || m_Type == MT_SMILEY_WHISPERED ? u"whispertag"
                                                                                          : nullptr;
    if (!name) return Text();
    SGC_ChatController* controller = SGC_ChatController::GetInstance();
    return controller ? Text(controller->ChatController_GetText(MOS_StringTemp(name))) : Text();
}

MOS_DateTime SGC_ChatMessage::ChatMessage_GetDateTime() const
{
    MOS_DateTime result;
    const auto seconds = static_cast<std::int64_t>(m_Time);
    if (OS_Windows* os = OS_GetInstance())
    {
        os->OS_GetSecondsAsDateTime(seconds, &result, 1);
        return result;
    }
    // Without the OS object the kernel converts to local time. If that fails as well, the date is
    // returned as it was constructed.
    std::tm local{};
    if (port::kernel::LocalTime(seconds, local)) result.DateTime_SetFromTm(local, 0);
    return result;
}

bool SGC_ChatMessage::ChatMessage_IsPairAnimationExpired() const
{
    // Only pair animations can expire. A time of 0 means that no deadline was set and counts as
    // expired.
    if (m_Type < MT_PAIR_ANIM_REQUEST || m_Type > MT_PAIR_ANIM_REJECTED) return false;
    if (m_PairAnimationTime == 0.0f) return true;
    // The deadline is in application seconds, not Unix time, and is itself still valid: with a
    // deadline of 120 the animation is open at 120 and expired at 120.5.
    return OS_GetApplicationSeconds() > double(m_PairAnimationTime);
}

// ---- writers ----

MOS_StringT<24, 1> SGC_ChatMessage_MakeData(const MOS_StringT<24, 1>& key, const MOS_StringT<24, 1>& text)
{
    // An empty text gives an empty result, not a payload with an empty member. Key "t" with text
    // "hi" gives an object that ReadData reads back as a text.
    if (text.StringMemory_IsEmpty()) return MOS_StringT<24, 1>();
    JSN_Json document;
    JSN_Value* value = document.Section_GetValue(JSN_ToView(key), 1);
    if (!value) return MOS_StringT<24, 1>();
    value->Value_SetString(JSN_ToView(text));
    return document.Json_WriteToString(1);
}

MOS_StringT<24, 1> SGC_ChatMessage_MakeShoutData(const MOS_StringT<24, 1>& text)
{
    // Adds the flag as "shout" inside the "td" object, where ReadData looks for it. The line reads
    // back as shouted only in a room, elsewhere as plain MT_TEXT.
    if (text.StringMemory_IsEmpty()) return MOS_StringT<24, 1>();
    JSN_Json document;
    document.Section_GetValue(u"t", 1)->Value_SetString(JSN_ToView(text));
    document.Section_GetSection(u"td", 1)->Section_GetValue(u"shout", 1)->Value_SetBoolean(true);
    return document.Json_WriteToString(1);
}

MOS_StringT<24, 1> SGC_ChatMessage_MakeSmileyData(const MOS_StringT<24, 1>& smiley)
{
    return SGC_ChatMessage_MakeData(MOS_StringT<24, 1>(u"smiley"), smiley);
}

// ReadData recognises this payload by "info" alone and returns MT_TYPING without a display text;
// it does not look at "archive".
MOS_StringT<24, 1> SGC_ChatMessage_MakeTypingData()
{
    JSN_Json document;
    document.Section_GetValue(u"info", 1)->Value_SetString(u"typi");
    document.Section_GetValue(u"archive", 1)->Value_SetBoolean(false);
    return document.Json_WriteToString(1);
}

// Both members are written even when empty. The url "a.png" with the name "my cat.png" reads back
// as the display text "a.png" "my cat.png", quotes included.
MOS_StringT<24, 1> SGC_ChatMessage_MakeFileData(const MOS_StringT<24, 1>& url, const MOS_StringT<24, 1>& name)
{
    JSN_Json document;
    JSN_Section* file = document.Section_GetSection(u"file2", 1);
    file->Section_GetValue(u"url", 1)->Value_SetString(JSN_ToView(url));
    file->Section_GetValue(u"name", 1)->Value_SetString(JSN_ToView(name));
    return document.Json_WriteToString(1);
}

// Carries only the id, with no asset, state or reply, so ReadData takes it as a request: the state
// falls back to "default" and the type is MT_PAIR_ANIM_REQUEST.
MOS_StringT<24, 1> SGC_ChatMessage_MakePairAnimationData(int64_t id)
{
    JSN_Json document;
    document.Section_GetSection(u"pairanim", 1)->Section_GetValue(u"id", 1)->Value_SetInteger(id);
    return document.Json_WriteToString(1);
}
