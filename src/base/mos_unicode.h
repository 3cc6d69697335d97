// UTF-8 / UTF-16 code-point coding and Base64 on plain buffers.
#pragma once

#include "base/con_array.h"
#include "base/mos_string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Single code points of NUL-terminated text: MOS_StringT<24, 1>::StringT_DecodeUTF8, StringT_DecodeUTF16
// and StringT_EncodeUTF16 (mos_string.h).

// One UTF-8 code point of a text of known length: never reads at or past end. Bytes used, 0 on an error.
int MOS_UTF8_DecodeCharN(const unsigned char* p, const unsigned char* end, uint32_t* cp);
// One UTF-16 code point of a text of known length.
int MOS_UTF16_DecodeCharN(const char16_t* p, const char16_t* end, uint32_t* cp);
// Writes one value as 1 to 6 bytes into out[0..5]; returns the bytes written, 0 when the top bit is set.
int MOS_UTF8_EncodeChar(char* out, uint32_t cp);

// Whole-text conversions. dst needs room for n units (UTF-8 to UTF-16) or 3 * n bytes (UTF-16 to UTF-8).
// Return the count written, or -1 on a broken sequence (logged once).
ptrdiff_t MOS_UTF8ToUTF16(const char* src, size_t n, char16_t* dst);
ptrdiff_t MOS_UTF16ToUTF8(const char16_t* src, size_t n, char* dst);
// UTF-8 of UTF-16 text where a surrogate without its partner becomes U+FFFD (unlogged); stops
// before the code point whose bytes would pass maxBytes.
std::string MOS_UTF16ToUTF8Replacing(std::u16string_view text, size_t maxBytes = SIZE_MAX);

// Base64 with the standard alphabet and '=' padding.
size_t MOS_Base64_EncodedSize(size_t n);
void MOS_Base64_EncodeTo(const unsigned char* src, size_t n, char* dst);
// Largest number of bytes that n characters can decode to.
size_t MOS_Base64_DecodedBound(const char* src, size_t n);
size_t MOS_Base64_DecodedBound(const char16_t* src, size_t n);
// Decodes into dst (room for MOS_Base64_DecodedBound bytes). Characters outside the alphabet are skipped.
// Returns the bytes written, or -1 when the text is malformed (padding inside a group or followed by data,
// a lone character at the end).
ptrdiff_t MOS_Base64_DecodeTo(const char* src, size_t n, unsigned char* dst);
// The same over 16-bit units, one character each; units above 0x7F are skipped.
ptrdiff_t MOS_Base64_DecodeTo(const char16_t* src, size_t n, unsigned char* dst);

// ---- strings ----

// Replaces the string with decoded UTF-8 (length -1: up to the first NUL byte); a broken sequence
// or an empty input leaves it empty. Returns 1 when the text was decoded.
int MOS_StringT_SetFromUTF8(MOS_StringT<24, 1>& out, const char* bytes, int32_t length);
// Appends one code point: 1 or 2 units, or 1 to 6 bytes (nothing for values with the top bit set).
void DynamicAllocator_AppendCodePoint(CON_Array1D<char16_t, 1>& units, uint32_t codePoint);
void DynamicAllocator_AppendUTF8(CON_Array1D<char, 1>& bytes, uint32_t codePoint);

// Base64 of the bytes into out (no terminating zero).
void MOS_Base64_Encode(const unsigned char* bytes, int32_t length, CON_Array1D<char, 1>& out);
// Decodes Base64 text into out. Characters outside the alphabet are skipped; malformed text
// (padding inside a group, data after padding) is rejected with a logged error: 0 and out emptied.
int MOS_Base64_Decode(const char* text, int32_t length, CON_Array1D<unsigned char, 1>& out);
