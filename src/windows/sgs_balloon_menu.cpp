/*
 * Decides which entries of a chat message's menu can be picked and turns the picked entry's action
 * word into an event or a call. BalloonMenu_Start keeps the message in m_Message and
 * ContextMenu_HandleMenuItem reads it back at the click. The entries are set in two passes, by
 * message type and then by balloon layout, and the later pass overrides the earlier one. The
 * user's own message takes a shorter path that skips both.
 */
#include "windows/sgs_balloon_menu.h"

#include "asset/sga_file.h"
#include "chat/sgc_chat_message.h"
#include "platform/os_windows.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"

RTTI_DEFINE_CLASS(SGS_BalloonMenu, "SGS_BalloonMenu", SGS_ContextMenu)

namespace
{

// Tests a range, so it depends on the enum's order: a type placed between MT_TEXT and
// MT_TEXT_WHISPERED counts as text.
bool BalloonMenuIsText(SGC_ChatMessage::MESSAGE_TYPE type)
{
    return type >= SGC_ChatMessage::MT_TEXT && type <= SGC_ChatMessage::MT_TEXT_WHISPERED;
}
} // namespace

SGS_BalloonMenu::SGS_BalloonMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BalloonMenu::~SGS_BalloonMenu()
{
    m_Message.Reference_Assign(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_BalloonMenu::BalloonMenu_Start(SGC_ChatMessage* message)
{
    ContextMenu_Start();
    // Assigned even when null, so a message from an earlier start is dropped and a later action
    // finds nothing to work on.
    m_Message.Reference_Assign(message);
    if (!message) return;
    ContextMenu_SetWildcard(0, message->m_SenderName);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // The id goes through int64_t to keep its sign: -1 would become 2^64 - 1 and match a sender id
    // widened the same way.
    const bool ownMessage = own && message->m_SenderId == uint64_t(int64_t(own->m_UserId));
    if (ownMessage)
    {
        ContextMenu_DisableItem(u"TranslateTextItem");
        ContextMenu_DisableItem(u"SaveFileItem");
        ContextMenu_DisableItem(u"ReportAbuseItem");
        ContextMenu_ShowAtPointer();
        return;
    }
    if (BalloonMenuIsText(message->m_Type))
    {
        ContextMenu_EnableItem(u"CopyTextItem");
        ContextMenu_EnableItem(u"TranslateTextItem");
        // A time after the server's, and every time before the clock is synchronised, wraps to a
        // large age.
        const uint64_t serverTime =
            presence ? uint64_t(presence->Presence_GetServerTime()) : uint64_t(INT64_MAX);
        // The limit is inclusive: at server time 10000 a message from 6400 is 3600 seconds old and
        // can be reported, one from 6399 cannot.
        if (serverTime - message->m_Time <= kReportWindowSeconds)
            ContextMenu_EnableItem(u"ReportAbuseItem");
        else
            ContextMenu_DisableItem(u"ReportAbuseItem");
    }
    else
    {
        ContextMenu_DisableItem(u"CopyTextItem");
        ContextMenu_DisableItem(u"TranslateTextItem");
        ContextMenu_DisableItem(u"ReportAbuseItem");
    }
    // Must follow the type test, because the layout has the last word: a message that is not text
    // lost ReportAbuseItem above and gets it back here when its balloon shows an image.
    switch (message->m_BalloonLayout)
    {
    case MIME_TEXT:
        ContextMenu_DisableItem(u"SaveFileItem");
        break;
    case MIME_IMAGE:
        ContextMenu_DisableItem(u"CopyTextItem");
        ContextMenu_DisableItem(u"TranslateTextItem");
        ContextMenu_EnableItem(u"ReportAbuseItem");
        break;
    case MIME_SOUND:
        ContextMenu_DisableItem(u"CopyTextItem");
        ContextMenu_DisableItem(u"TranslateTextItem");
        ContextMenu_DisableItem(u"ReportAbuseItem");
        break;
    default:
        SGS_BalloonMenu::GetStaticClass()->Class_Warn("SGS_BalloonMenu::BalloonMenu_Start",
                                                      "unhandled balloon type");
        return;
    }
    ContextMenu_ShowAtPointer();
}

void SGS_BalloonMenu::ContextMenu_HandleMenuItem(const Text& action)
{
    SGC_ChatMessage* message = m_Message.Get();
    if (!message) return;
    const MOS_StringTemp word(action);
    auto is = [&word](const char* key) { return word.StringTemp_CompareNoCaseChars(key) == 0; };
    // The report events carry a 32-bit sender id, so the 64-bit id is narrowed once here for both.
    const int32_t sender = int32_t(message->m_SenderId);
    if (is("info"))
    {
        if (SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance())
            ui->FireStringEvent(u"ShowNickPage", MOS_StringTemp(message->m_SenderName));
    }
    else if (is("copy"))
    {
        if (OS_Windows* os = OS_GetInstance())
            os->OS_SetClipboardText(MOS_StringTemp(message->m_DisplayText));
    }
    else if (is("translate"))
        TranslateText.Event_Fire(message->m_MessageId, message->m_DisplayText);
    else if (is("save"))
    {
        // Only a message that carries its downloaded file can be saved.
        const auto* file = RTTI_IsKindOf(message->m_Asset.Get(), SGA_File::GetStaticClass())
                               ? static_cast<const SGA_File*>(message->m_Asset.Get())
                               : nullptr;
        const Text source = file ? file->File_GetLocalFileName().FileName_GetFullName() : Text();
        if (source.StringMemory_IsEmpty()) return;
        // A file message with a secondary text passes that as the file name; in the other cases
        // the display text takes its place.
        const bool shown =
            message->m_Type == SGC_ChatMessage::MT_FILE && !message->m_SecondaryText.StringMemory_IsEmpty();
        SaveFile.Event_Fire(source, shown ? message->m_SecondaryText : message->m_DisplayText,
                            message->m_SenderName);
    }
    else if (is("report"))
    {
        // The three open text types report with flag 0 and a whisper with 1, while a file goes to
        // the picture event, which has no such flag.
        switch (message->m_Type)
        {
        case SGC_ChatMessage::MT_TEXT:
        case SGC_ChatMessage::MT_TEXT_SHOUTED:
        case SGC_ChatMessage::MT_TEXT_ROOM:
            ReportTextAbuse.Event_Fire(sender, message->m_Time, 0);
            break;
        case SGC_ChatMessage::MT_TEXT_WHISPERED:
            ReportTextAbuse.Event_Fire(sender, message->m_Time, 1);
            break;
        case SGC_ChatMessage::MT_FILE:
            ReportPictureAbuse.Event_Fire(sender, message->m_Time);
            break;
        default:
            SGS_BalloonMenu::GetStaticClass()->Class_Warn("SGS_BalloonMenu::ContextMenu_HandleMenuItem",
                                                          "unhandled case");
            break;
        }
    }
}
