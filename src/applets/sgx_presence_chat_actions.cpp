// The private chat's commands, menus, image viewer, pokes, links, translations and photo overlay.
#include "applets/sgx_presence_chat.h"

// ---- commands ----

void SGX_PresenceChat::PresenceChat_HandleOverlayCommand(const Text&, const Text&) {}

void SGX_PresenceChat::PresenceChat_SendChatMessage(const Text&) {}

SGX_PresenceChat::Text SGX_PresenceChat::PresenceChat_GetSmileyCode(const Text&)
{
    return Text();
}

void SGX_PresenceChat::PresenceChat_SendTypingNotification() {}

void SGX_PresenceChat::PresenceChat_CloseMenus() {}

void SGX_PresenceChat::PresenceChat_DeleteImageViewer() {}

void SGX_PresenceChat::PresenceChat_FireStateChanged() {}

// ---- menus and the image viewer ----

void SGX_PresenceChat::OnMemberSelectedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>&)
{
}

void SGX_PresenceChat::OnBalloonMenuRootClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>&) {}

void SGX_PresenceChat::OnBrowseImagesImplementation(const EVS_RecordT<SGC_ChatMessage*>&) {}

void SGX_PresenceChat::OnPokeButtonClickedImplementation(const EVS_RecordT<int32_t>&) {}

void SGX_PresenceChat::OnAutoTranslateToggledImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnSendFileImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnStopAnimationImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnShowCameraNavigationImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnStartChatImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnCloseBuddyImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnTranslateTextImplementation(const EVS_RecordT<uint64_t, Text>&) {}

void SGX_PresenceChat::OnSaveFileImplementation(const EVS_RecordT<Text, Text, Text>&) {}

void SGX_PresenceChat::OnReportTextAbuseImplementation(const EVS_RecordT<int32_t, uint64_t, int32_t>&) {}

void SGX_PresenceChat::OnReportPictureAbuseImplementation(const EVS_RecordT<int32_t, uint64_t>&) {}

// ---- pokes, links, translations, photos and set-up ----

void SGX_PresenceChat::OnLinkDroppedImplementation(const EVS_RecordT<SGS_Member::PULL_TYPE, Text>&) {}

void SGX_PresenceChat::OnPokeReceivedImplementation(const EVS_RecordT<int32_t>&) {}

void SGX_PresenceChat::OnPokeAssetTransferredImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnCheckAutoTranslationImplementation(const EVS_RecordT<Text, SGC_ChatMessage*>&) {}

void SGX_PresenceChat::OnTranslationReceivedImplementation(const EVS_RecordT<Text, uint64_t, Text>&) {}

void SGX_PresenceChat::OnAnimationStartedImplementation(
    const EVS_RecordT<const EMB_Animation::Animation*, const EMB_Animation::Animation*>&)
{
}

void SGX_PresenceChat::OnOverlayClickedImplementation(const EVS_RecordT<>&) {}

void SGX_PresenceChat::OnOverlaySnapshotCreatedImplementation(const EVS_RecordT<MOS_FileName>&) {}

void SGX_PresenceChat::OnAppletLoadingImplementation(const EVS_RecordT<float, float, APPLET_LOADING_USAGE>&)
{
}

int32_t SGX_PresenceChat::PresenceChat_ShowOverlayMenu(const MAT_Vector2&, float, const Text&, const Text&)
{
    return 0;
}

void SGX_PresenceChat::PresenceChat_HideOverlayMenu() {}
