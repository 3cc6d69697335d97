// The picture viewer of a chat: shows one message's picture and offers to save it. Its drawing
// comes with the windows' own layouts. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct SaveFile;
} // namespace EVS_Tag
class SGC_Chat;
class SGC_ChatMessage;

class SGS_ImageViewer : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ImageViewer)

public:
    using Text = MOS_StringT<24, 1>;

    SGS_ImageViewer();
    ~SGS_ImageViewer() override;

    // Starts the window on the chat, showing the message's picture.
    void ImageViewer_Start(SGC_Chat* chat, SGC_ChatMessage* message);
    // Shows another message's picture.
    void ImageViewer_ShowMessage(SGC_ChatMessage* message);

    // Source file, target name, sub-folder.
    EVS_Event3<Text, Text, Text, SGS_ImageViewer, EVS_Tag::SaveFile> SaveFile;

    RTTI_Reference<SGC_Chat> m_Chat;
    RTTI_Reference<SGC_ChatMessage> m_Message;
};
