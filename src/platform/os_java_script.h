// Texts for page script.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

// out = the text as a single-quoted script string: letters and digits kept, every other UTF-16
// unit written as \uXXXX (lower-case hexadecimal). Answers 1.
int32_t OS_QuoteJavaScriptString(MOS_StringT<24, 1>& out, MOS_StringTemp text);
