// UTF-16 forms of the C run-time's wide formatted print, scan and number conversion, with the
// conversions of the wide Windows run time: in a wide format %s and %c take UTF-16 text and units,
// %S, %hs, %C and %hc take 8-bit ones; %p prints 16 upper-case hex digits.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Prints into buffer (at most size - 1 units and a NUL when size > 0); buffer may be null when size
// is 0. Returns the length of the whole text, or -1 for a format it cannot print.
int MOS_WideVPrint(char16_t* buffer, size_t size, const char16_t* format, va_list args);
int MOS_WidePrint(char16_t* buffer, size_t size, const char16_t* format, ...);

// Reads fields of source as format says into the pointers, taken in order (a null pointer ends the
// scan). Returns the fields assigned, or -1 (EOF) when the input ends before the first conversion.
int MOS_WideScanPointers(const char16_t* source, const char16_t* format, void* const* pointers, int count);
// The conversions of a scan format that store a value, each taking one pointer.
int MOS_WideScanCount(const char16_t* format);
int MOS_WideScan(const char16_t* source, const char16_t* format, ...);

// String to double as the wide run time's wcstod: leading white space, sign, decimal or hex digits,
// exponent, inf and nan; 0 when no number stands there. end (optional) gets the first unused unit.
double MOS_WideToDouble(const char16_t* text, const char16_t** end);

// The decimal number at the start of the length units of text as the wide run time's integer
// conversion reads it: leading blanks and tabs, one sign, digits; 0 without digits or where the
// number does not fit 32 bits.
int32_t MOS_WideToInt32(const char16_t* text, int32_t length);
