// What the chat layer needs of the layers above it (the interface controller, windows, applets,
// the web bridge, the application's switches): each member is filled by its owner at start-up and
// answers nothing while it is empty. Main thread.
#pragma once

#include "base/mos_string.h"

#include <cstdint>
#include <functional>

struct SGC_ChatServices
{
    // ---- message updates: the interface controller's pair-animation events ----
    // Accepted, rejected and canceled carry the JSON payload text; the status change the message id.
    std::function<void(const MOS_StringT<24, 1>& payload)> pairAnimationAccepted;
    std::function<void(const MOS_StringT<24, 1>& payload)> pairAnimationRejected;
    std::function<void(const MOS_StringT<24, 1>& payload)> pairAnimationCanceled;
    std::function<void(uint64_t messageId)> pairAnimationStatusChanged;

    // The interface controller's GUI events by name, without and with an integer.
    std::function<void(const MOS_StringTemp& name)> fireEvent;
    std::function<void(const MOS_StringTemp& name, int32_t value)> fireIntegerEvent;
    // The root applet's display of a room's "show_text" text (text, transaction id).
    std::function<void(const MOS_StringT<24, 1>& text, uint64_t transactionId)> showText;
    // Whether the program runs without its user interface ("-nogui" or stealth mode).
    std::function<int()> isNoGui;
};

// The one hook block of the process.
SGC_ChatServices& SGC_GetChatServices();
