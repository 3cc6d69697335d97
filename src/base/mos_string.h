// MOS_StringT<N,G>: the everyday UTF-16 string (MOS_StringT<24, 1>) on MOS_StringMemory, with the
// string operations, the hash of texts, string arrays and the shared empty string.
#pragma once

#include "base/con_array.h"
#include "base/mos_string_memory.h"

#include <cstdarg>
#include <cstdint>

template <int N, int G> class MOS_StringT : public MOS_StringMemory<char16_t, N, G>
{
    using Base = MOS_StringMemory<char16_t, N, G>;

public:
    using Base::Base;
    using Base::operator=;
    MOS_StringT() = default;
    MOS_StringT(const MOS_StringT& other) = default;
    MOS_StringT& operator=(const MOS_StringT& other)
    {
        Base::StringMemory_Assign(other);
        return *this;
    }
    ~MOS_StringT() override = default;

    // Polynomial hash modulo 1,000,000,009 with base 31 (flag set) or 51 (flag 0); 0 for no text.
    static uint64_t StringT_Hash(const char16_t* text, int32_t count, int32_t baseFlag);

    explicit MOS_StringT(float value) { StringT_SetFloat(value); }

    MOS_StringT& StringT_AppendAnsi(const MOS_CStringTemp& view)
    {
        Base::StringMemory_AppendChars(view);
        return *this;
    }

    // Appends one unit (inline up to N units, then heap growth by powers of two).
    MOS_StringT& StringT_AppendChar(char16_t unit)
    {
        Base::StringMemory_AppendChar(unit);
        return *this;
    }
    // Removes count units at position; nothing when position is not inside the text.
    void StringT_Delete(int32_t position, int32_t count);
    // Index of the first occurrence of text at or after start (exact units), -1 when absent. An
    // empty text is found at start when start lies inside or at the end of the string.
    int32_t FindText(const MOS_StringTemp& text, int32_t start) const;
    // Replaces up to maxCount non-overlapping occurrences of search, left to right; returns how many.
    int32_t Replace(const MOS_StringTemp& search, const MOS_StringTemp& replacement, int32_t maxCount);
    // "%f" text of the value without trailing zeros, keeping one digit behind the point.
    MOS_StringT& StringT_SetFloat(double value);

    static int32_t StringT_FormatDecimal(uint64_t value, char* buffer)
    {
        return MOS_FormatDecimal(value, buffer);
    }
    // Finds the first run of digits in [start, end) (end < 0: the whole text); '-' before it toggles
    // negative, any other non-digit but a space resets it. Returns 1 when digits were found.
    int32_t StringT_ParseInteger(int32_t start, int32_t end, uint64_t& value, int32_t& negative) const;
    float StringT_ToFloat(float defaultValue, int32_t start = 0) const;
    int32_t StringT_ToInt(int32_t defaultValue, int32_t start = 0, int32_t end = -1) const;

    // One code point of NUL-terminated UTF-8 or UTF-16 (the unit after a high surrogate is read):
    // the bytes or units used, or 0 on a broken sequence (logged). cp may be null.
    static int StringT_DecodeUTF8(const unsigned char* p, uint32_t* cp);
    static int StringT_DecodeUTF16(const char16_t* p, uint32_t* cp);
    // Writes one code point as UTF-16 into out[0..1]; returns the units written.
    static int StringT_EncodeUTF16(char16_t* out, uint32_t cp);
    // The text as UTF-8 into out: 1, or 0 on a broken UTF-16 sequence (out unchanged).
    int StringT_ToUTF8(MOS_StringMemory<char, 1024, 1>& out) const;

    // Reads values out of this text as the wide scanf does; at most 20 pointers.
    int ScanF(const MOS_StringTemp format, ...) const;
    int ScanFV(const char16_t* format, va_list args) const;

    // Sets the text from an 8-bit format and the arguments (UTF-16 conversions, see mos_wide_format.h).
    MOS_StringT& StringT_Format(const MOS_CStringTemp format, ...);
    // 1 on success; 0 and an empty string when the format cannot be printed.
    int32_t StringT_VFormat(const char16_t* format, va_list args)
    {
        return Base::StringMemory_VFormat(format, args);
    }
};

// The UTF coding members live in mos_unicode.cpp.
template <> int MOS_StringT<24, 1>::StringT_DecodeUTF8(const unsigned char* p, uint32_t* cp);
template <> int MOS_StringT<24, 1>::StringT_DecodeUTF16(const char16_t* p, uint32_t* cp);
template <> int MOS_StringT<24, 1>::StringT_EncodeUTF16(char16_t* out, uint32_t cp);
template <> int MOS_StringT<24, 1>::StringT_ToUTF8(MOS_StringMemory<char, 1024, 1>& out) const;

extern template class MOS_StringT<24, 1>;

// String arrays start with room for two strings.
template <int N, int G> struct CON_ArrayTraits<MOS_StringT<N, G>>
{
    static constexpr int32_t MinCapacity = 2;
};

// The shared empty string; must not be modified.
const MOS_StringT<24, 1>& MOS_StringT_GetEmpty();

// Bounded wide print into a caller's buffer of size units writing at most maxCount units
// (maxCount < 0: as many as fit); the units written, or -1 when the print fails or the text is cut.
int32_t MOS_FormatToBuffer(char16_t* buffer, int32_t size, int32_t maxCount, const char16_t* format, ...);

// String arrays.
using MOS_StringArray = CON_Array1D<MOS_StringT<24, 1>>;
MOS_StringT<24, 1>* MOS_StringT_NewArray(MEM_Allocator* allocator, int32_t count);
void MOS_StringT_DeleteArray(MEM_Allocator* allocator, MOS_StringT<24, 1>** field);
void MOS_StringArray_Assign(MOS_StringArray& target, const MOS_StringArray& source);
void MOS_StringArray_Append(MOS_StringArray& array, const MOS_StringT<24, 1>& string);

class MOS_FileName;
// The name of the per-user data folder, "Tarvoland" (no directory, no extension), built before the
// entry.
const MOS_FileName& MOS_GetApplicationFolderName();
// The application title "Tarvo Land", built before the entry.
const MOS_StringT<24, 1>& MOS_GetApplicationTitle();
