// The backslash escapes that quoted texts share (DES strings, the registry file, protocol lines).
#pragma once

// The escape that stands for unit: "\\\\", "\\n", "\\r", "\\t", and "\\\"" when quotes are
// escaped; null for every other unit, which the caller writes (or replaces) in its own way.
inline const char16_t* MOS_StringEscapeOf(char16_t unit, bool escapeQuote)
{
    switch (unit)
    {
    case u'\\':
        return u"\\\\";
    case u'"':
        return escapeQuote ? u"\\\"" : nullptr;
    case u'\n':
        return u"\\n";
    case u'\r':
        return u"\\r";
    case u'\t':
        return u"\\t";
    default:
        return nullptr;
    }
}
