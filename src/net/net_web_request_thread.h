// The web API's request thread. Here only its text unescaping, which needs no thread; the
// thread itself is built on the platform's threads.
#pragma once

#include "base/mos_string.h"

class NET_WebRequestThread
{
public:
    // Resolves "\uXXXX" escapes and the XML and numeric character entities of a reply value.
    // Any thread; uses no state. Never reads beyond the text; a value that is no Unicode
    // scalar value (a lone surrogate, above U+10FFFF, negative) becomes U+FFFD.
    static MOS_StringT<24, 1> WebRequestThread_UnescapeText(MOS_StringTemp text);
};
