// The room server's refusals, the entries of the menus about people (ignore, automatic
// translation, kicks and bans, files, snapshots, reports), buddies invited by a drop on the floor,
// translations of chat lines, saved files and the main menu's scroll buttons.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_root_view.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgc_chat_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_chat_scene.h"

#include <string>

namespace
{
using ModText = SGX_ChatScene::Text;

// Report types of ReportViolation.
constexpr int32_t kReportUser = 0;
constexpr int32_t kReportText = 0;
constexpr int32_t kReportTranslatedText = 10;
constexpr int32_t kReportPicture = 2;

// Kick and ban lengths in seconds.
constexpr int32_t kKick = 0;
constexpr int32_t kBanShort = 300;
constexpr int32_t kBanLong = 1800;
constexpr int32_t kBanVeryLong = 7200;

void ModerationWarn(const char* method, const char16_t* text)
{
    SGX_ChatScene::ChatScene_Log(RTTI_Class::LOG_WARN, method, ModText(text));
}

void ModerationReport(int32_t type, uint64_t messageId, int32_t userId, int32_t sceneId)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (ui && ui->ReportViolation.Event_GetHandlerCount() > 0)
        ui->ReportViolation.Event_Fire(SGI_InterfaceController::ABUSE_REPORT_TYPE(type), messageId, userId,
                                       sceneId);
}
} // namespace

MOS_StringT<24, 1> SGX_ChatScene_MakeErrorLine(int32_t code, const MOS_StringT<24, 1>& text)
{
    std::u16string line;
    for (char c : std::to_string(code)) line += char16_t(c);
    line += u' ';
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    static const char16_t kHex[] = u"0123456789ABCDEF";
    for (int32_t i = 0; i < n && int32_t(line.size()) < kErrorLineLimit; ++i)
    {
        const char16_t c = t[i];
        if (c == u'\n')
            line += u"\\n";
        else if (c == u'\r')
            line += u"\\r";
        else if (c == u'\t')
            line += u"\\t";
        else if (c < 0x20 || c == 0x7F)
        {
            line += u"\\x";
            line += kHex[(c >> 4) & 0xF];
            line += kHex[c & 0xF];
        }
        else
            line += c;
    }
    if (line.size() > size_t(kErrorLineLimit)) line.resize(size_t(kErrorLineLimit));
    return MOS_StringT<24, 1>(MOS_StringTemp(line.data(), int32_t(line.size())));
}

// ---- the room server's errors ----

void SGX_ChatScene::OnErrorReceivedImplementation(const EVS_RecordT<int32_t, Text>& record)
{
    const int32_t code = record.Arg<0>();
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    const char16_t* event = nullptr;
    switch (code)
    {
    case 209:
        if (ui) ui->FireStringEvent(MOS_StringTemp(u"RoomBanned"), MOS_StringTemp(m_Entry.roomName));
        return;
    case 217:
        event = u"BanUnauthorized";
        break;
    case 220:
        event = u"PickUnauthorized";
        break;
    case 263:
    case 264:
        event = u"ModifyUnauthorized";
        break;
    case 265:
        event = u"RoomIdleKick";
        break;
    default:
        ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnErrorReceivedImplementation",
                      SGX_ChatScene_MakeErrorLine(code, record.Arg<1>()));
        return;
    }
    if (ui) ui->FireEvent(MOS_StringTemp(event));
}

// ---- people ----

void SGX_ChatScene::OnIgnoreUserClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t userId = record.Arg<0>();
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_User* user = session ? session->ChatSceneController_GetUser(userId) : nullptr;
    if (!user)
    {
        ModerationWarn("SGX_ChatScene::OnIgnoreUserClickedImplementation", u"user data not found");
        return;
    }
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
    {
        // Only the own user's relation counts: being ignored by the other user is no reason to
        // send an unignore.
        if (presence->Presence_IsIgnoredByOwnUser(userId))
            presence->Presence_RequestUnignoreUser(userId, true);
        else
            presence->Presence_RequestIgnoreUser(userId, true);
    }
    user->IgnoreChanged.Event_Fire();
}

void SGX_ChatScene::OnBuddyIgnoreStateChangedImplementation(const EVS_RecordT<int32_t, int32_t>& record)
{
    SGD_ChatSceneController* session = m_Session.Get();
    if (SGD_User* user = session ? session->ChatSceneController_GetUser(record.Arg<0>()) : nullptr)
        user->IgnoreChanged.Event_Fire();
}

void SGX_ChatScene::OnAutoTranslateToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    SGD_ChatSceneController* session = m_Session.Get();
    SGD_User* user = session ? session->ChatSceneController_GetUser(record.Arg<0>()) : nullptr;
    if (!user)
    {
        ModerationWarn("SGX_ChatScene::OnAutoTranslateToggledImplementation", u"user data not found");
        return;
    }
    user->m_UserFlags ^= SGD_User::UF_AUTO_TRANSLATE;
}

namespace
{
void ModerationBan(SGD_ChatSceneController* session, int32_t userId, int32_t seconds)
{
    if (session) session->ChatSceneController_Ban(userId, seconds);
}
} // namespace

void SGX_ChatScene::OnKickUserClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    ModerationBan(m_Session.Get(), record.Arg<0>(), kKick);
}

void SGX_ChatScene::OnBanUserShortClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    ModerationBan(m_Session.Get(), record.Arg<0>(), kBanShort);
}

void SGX_ChatScene::OnBanUserLongClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    ModerationBan(m_Session.Get(), record.Arg<0>(), kBanLong);
}

void SGX_ChatScene::OnBanUserVeryLongClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    ModerationBan(m_Session.Get(), record.Arg<0>(), kBanVeryLong);
}

void SGX_ChatScene::OnBuddyMenuSendFileImplementation(const EVS_RecordT<int32_t>& record)
{
    if (SGS_ChatScene* overlay = m_Overlay.Get())
        overlay->ChatScene_SendFile(record.Arg<0>(), m_Entry.roomId);
}

void SGX_ChatScene::OnAvatarMenuSendFileImplementation(const EVS_RecordT<>&)
{
    if (SGS_ChatScene* overlay = m_Overlay.Get()) overlay->ChatScene_SendFile(0, m_Entry.roomId);
}

void SGX_ChatScene::OnShowCameraNavigationImplementation(const EVS_RecordT<>&)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireStringEvent(MOS_StringTemp(u"ShowSnapshotMenu"), MOS_StringTemp());
}

void SGX_ChatScene::OnBuddyDroppedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        presence->Presence_SendRequest(record.Arg<0>(), m_Entry.roomId);
}

// ---- translations, saved files and reports ----

void SGX_ChatScene::OnTranslateTextImplementation(const EVS_RecordT<uint64_t, Text>& record)
{
    SGS_ChatScene* overlay = m_Overlay.Get();
    SGC_Chat* chat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    if (!chat) return;
    SGC_ChatTranslations::ChatTranslations_Ask(Text(chat->Node_GetName()), record.Arg<0>(), record.Arg<1>());
}

void SGX_ChatScene::OnTranslationReceivedImplementation(const EVS_RecordT<Text, uint64_t, Text>& record)
{
    static const char* const kMethod = "SGX_ChatScene::OnTranslationReceivedImplementation";
    SGS_ChatScene* overlay = m_Overlay.Get();
    if (!overlay)
    {
        ModerationWarn(kMethod, u"menu not found");
        return;
    }
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    if (!chat || !MOS_StringTemp(chat->Node_GetName()).StringTemp_IsEqual(MOS_StringTemp(record.Arg<0>())))
        return;
    SGC_ChatMessage* message = chat->Chat_FindMessage(record.Arg<1>());
    if (!message)
    {
        ModerationWarn(kMethod, u"message node not found");
        return;
    }
    const Text& translated = record.Arg<2>();
    if (&message->m_AlternativeText != &translated) message->m_AlternativeText = translated;
    message->m_StateFlags |= SGC_ChatMessage::FLAG_CHANGED;
    if (message->UpdateRequired.Event_GetHandlerCount() > 0) message->UpdateRequired.Event_Fire();
}

void SGX_ChatScene::OnSaveFileImplementation(const EVS_RecordT<Text, Text, Text>& record)
{
    if (SGS_ChatScene* overlay = m_Overlay.Get())
        overlay->ChatScene_SaveFile(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

void SGX_ChatScene::OnImageViewerSaveFileImplementation(const EVS_RecordT<Text, Text, Text>& record)
{
    if (SGS_ChatScene* overlay = m_Overlay.Get())
        overlay->ChatScene_SaveFile(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

void SGX_ChatScene::OnReportUserClickedImplementation(const EVS_RecordT<int32_t, uint64_t>& record)
{
    ModerationReport(kReportUser, record.Arg<1>(), record.Arg<0>(), m_Entry.roomId);
}

void SGX_ChatScene::OnReportTextAbuseImplementation(const EVS_RecordT<int32_t, uint64_t, int32_t>& record)
{
    ModerationReport(record.Arg<2>() ? kReportTranslatedText : kReportText, record.Arg<1>(), record.Arg<0>(),
                     m_Entry.roomId);
}

void SGX_ChatScene::OnReportPictureAbuseImplementation(const EVS_RecordT<int32_t, uint64_t>& record)
{
    ModerationReport(kReportPicture, record.Arg<1>(), record.Arg<0>(), m_Entry.roomId);
}

// The scroll buttons show the current applet's states; they live with the root applet until the
// main menu takes them.
void SGX_ChatScene::OnScrollButtonsNeedUpdateImplementation(const EVS_RecordT<>&)
{
    SGX_AppletController* controller = Applet_GetController();
    SGX_RootView* root = controller ? controller->AppletController_GetRootView() : nullptr;
    if (root && root->RootView_GetCurrentApplet() == this) root->RootView_UpdateScrollButtons();
}
