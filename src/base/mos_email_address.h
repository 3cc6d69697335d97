// E-mail addresses and domain names with their validation status.
#pragma once

#include "base/con_array.h"
#include "base/mos_string.h"

#include <cstdint>

class MOS_DomainName
{
public:
    enum : uint8_t
    {
        LABEL_TOP = 1,
        LABEL_NAME = 2,
        LABEL_SUB = 3,
    };
    struct Label
    {
        uint8_t m_Kind;
        uint8_t m_Start;
        uint8_t m_Length;
    };

    // Longest top-level label accepted (the longest a DNS label may be).
    static constexpr int32_t MAX_TOP_LEVEL = 63;

    // Validates the text; returns the status (1 valid).
    int32_t DomainName_Set(const MOS_StringTemp& text);
    bool DomainName_Equals(const MOS_DomainName& other) const;

    MOS_StringT<24, 1> m_Text;
    CON_Array1D<Label> m_Labels;
    int32_t m_Status = 0;
};

class MOS_EMailAddress
{
public:
    MOS_EMailAddress() = default;
    MOS_EMailAddress(const MOS_EMailAddress& other) { *this = other; }
    MOS_EMailAddress& operator=(const MOS_EMailAddress& other);

    // Validates the text; returns the status (1 valid).
    int32_t EMailAddress_Set(const MOS_StringTemp& text);
    // Same status, same domain and the same address with "A"-"Z" folded.
    bool EMailAddress_Equals(const MOS_EMailAddress& other) const;

    MOS_StringT<24, 1> m_Text;
    MOS_DomainName m_Domain;
    int32_t m_Status = 0;
};
