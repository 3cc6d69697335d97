// The context menu of a chat balloon: translate, save the file, report the text or the picture.
// Its entries are its events; its layout comes with the windows' own layouts. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct TranslateText;
struct SaveFile;
struct ReportTextAbuse;
struct ReportPictureAbuse;
} // namespace EVS_Tag
class SGC_ChatMessage;

class SGS_BalloonMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_BalloonMenu)

public:
    using Text = MOS_StringT<24, 1>;

    SGS_BalloonMenu();
    ~SGS_BalloonMenu() override;

    // Starts the window for the balloon's message.
    void BalloonMenu_Start(SGC_ChatMessage* message);

    // The message id and its text.
    EVS_Event2<uint64_t, Text, SGS_BalloonMenu, EVS_Tag::TranslateText> TranslateText;
    // Source file, target name, sub-folder.
    EVS_Event3<Text, Text, Text, SGS_BalloonMenu, EVS_Tag::SaveFile> SaveFile;
    // (value, message id, value) and (value, message id), as the abuse report takes them.
    EVS_Event3<int32_t, uint64_t, int32_t, SGS_BalloonMenu, EVS_Tag::ReportTextAbuse> ReportTextAbuse;
    EVS_Event2<int32_t, uint64_t, SGS_BalloonMenu, EVS_Tag::ReportPictureAbuse> ReportPictureAbuse;

    RTTI_Reference<SGC_ChatMessage> m_Message;
};
