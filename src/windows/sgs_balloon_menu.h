// The context menu of a chat balloon: the sender's page, copying the text, translating the message,
// saving a received file and reporting the message within an hour. Entries are enabled by who sent
// the message, its type, its age and what its balloon shows; the menu raises events that its owner
// carries out. Main thread only.
#pragma once

#include "windows/sgs_context_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct TranslateText;
struct SaveFile;
struct ReportTextAbuse;
struct ReportPictureAbuse;
} // namespace EVS_Tag
class SGC_ChatMessage;

class SGS_BalloonMenu : public SGS_ContextMenu
{
    RTTI_DECLARE_CLASS(SGS_BalloonMenu)

public:
    // What the balloon shows, as it stores it in the message.
    enum MIME_TYPE : uint32_t
    {
        MIME_TEXT = 0,
        MIME_IMAGE = 1,
        MIME_SOUND = 2,
    };
    // A message may be reported up to this many seconds after it was sent.
    static constexpr uint64_t kReportWindowSeconds = 3600;

    SGS_BalloonMenu();
    ~SGS_BalloonMenu() override;

    // Fills and shows the menu for the message; a balloon that shows neither text, picture nor sound
    // leaves the menu hidden.
    void BalloonMenu_Start(SGC_ChatMessage* message);
    void ContextMenu_HandleMenuItem(const Text& action) override;

    // The message id and its text.
    EVS_Event2<uint64_t, Text, SGS_BalloonMenu, EVS_Tag::TranslateText> TranslateText;
    // The attached file's full local name, the message's file name and the sender's name.
    EVS_Event3<Text, Text, Text, SGS_BalloonMenu, EVS_Tag::SaveFile> SaveFile;
    // The sender's user id, the message time and the whisper flag (1 for a whispered message).
    EVS_Event3<int32_t, uint64_t, int32_t, SGS_BalloonMenu, EVS_Tag::ReportTextAbuse> ReportTextAbuse;
    // The sender's user id and the message time.
    EVS_Event2<int32_t, uint64_t, SGS_BalloonMenu, EVS_Tag::ReportPictureAbuse> ReportPictureAbuse;

    RTTI_Reference<SGC_ChatMessage> m_Message;
};
