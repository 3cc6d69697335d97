// URL percent-encoding of texts through the network layer's coder. Any thread.
#pragma once

#include "base/mos_string.h"

// The text's UTF-8 bytes, URL-encoded, one unit per byte; empty when the text is not valid
// UTF-16 or empty.
MOS_StringT<24, 1> NET_NetCode_Encode(const MOS_StringT<24, 1>& text);
// A name as one percent-encoded path segment; empty for a name that must not become a path
// ("", ".", "..") or that is no valid text.
MOS_StringT<24, 1> NET_NetCode_EncodePathSegment(const MOS_StringT<24, 1>& name);
// The text's low byte per unit, URL-decoded, one unit per decoded byte (no UTF-8 decoding).
MOS_StringT<24, 1> NET_NetCode_Decode(MOS_StringTemp text);
