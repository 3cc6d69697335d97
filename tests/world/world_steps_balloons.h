// The room's chat balloons: the overlay of the entered room is shown and holds the answer's balloon.
#pragma once

#include "applets/room/sgx_chat_scene.h"
#include "chat/sgc_chat_message.h"
#include "ui/observers/aui_balloon.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_chat_scene.h"

#include <gtest/gtest.h>

#include <string_view>

namespace worldsteps
{
inline void TheAnswerStandsInAShownBalloon(SGX_ChatScene* applet, SGC_ChatMessage* answer)
{
    SGS_ChatScene* overlay = applet->ChatScene_GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Menu_IsHidden(), 0);
    const AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    ASSERT_NE(observer, nullptr);
    const AUI_Balloon* found = nullptr;
    for (const AUI_Balloon* balloon : observer->ChatSceneObserver_GetBalloons())
        if (balloon->Balloon_GetMessage() == answer) found = balloon;
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->Balloon_GetWindow(), nullptr);
    EXPECT_NE(found->Balloon_GetWindow()->state, USI_Node_Window::STATE_HIDDEN);
    // The sender's name and the line, with no second line under it (the answer has no translation).
    const AUI_Balloon::Text& text = found->Balloon_GetText();
    EXPECT_EQ(std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())),
              u"rowan: hello Alice");
}
} // namespace worldsteps
