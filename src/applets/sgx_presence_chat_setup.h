// The set-up text of a private chat: a JSON object {"receiver": number or boolean, "asset": string}
// naming the user whose avatar plays an animation when the chat has loaded, and the animation's
// asset. The text comes from the web application. Any thread.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

struct SGX_PresenceChatSetup
{
    // A number's integer value (limited to the int range), 1 and 0 for true and false, else -1.
    int32_t receiver = -1;
    // Empty when missing or not a string.
    MOS_StringT<24, 1> asset;
};

// False when the text is empty or no JSON object (the set-up is then left as it was made).
bool SGX_PresenceChat_ReadSetup(const MOS_StringTemp& text, SGX_PresenceChatSetup& setup);
