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

    MOS_StringT& StringT_AppendAnsi(const MOS_CStringTemp& view)
    {
        Base::StringMemory_AppendChars(view);
        return *this;
    }
};

extern template class MOS_StringT<24, 1>;

// String arrays start with room for two strings.
template <int N, int G> struct CON_ArrayTraits<MOS_StringT<N, G>>
{
    static constexpr int32_t MinCapacity = 2;
};

// The application title "Tarvo Land", built before the entry.
const MOS_StringT<24, 1>& MOS_GetApplicationTitle();
