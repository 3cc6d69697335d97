// What the chat layer needs of the layers above it (the interface controller, windows, applets,
// the web bridge): each member is filled by its owner at start-up and answers nothing while it is
// empty. Main thread.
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
};

// The one hook block of the process.
SGC_ChatServices& SGC_GetChatServices();
