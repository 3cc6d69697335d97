// Chat message data: the JSON texts that ride in a chat message beside its text. Main thread.
#pragma once

#include "base/mos_string.h"

// The one-member JSON text whose member named by the key holds the text; empty for an empty text.
MOS_StringT<24, 1> SGC_ChatMessage_MakeData(const MOS_StringT<24, 1>& key, const MOS_StringT<24, 1>& text);
